// The book tree of the log-in dialog: the year files below a book root of 300 books of 10
// years each among 3,000 other files, beside a bare walk of the same folders; and the books of
// a server with 100 books of 3 years, beside the bare pg_database query with one SysTab read
// a book. KX_BENCH_BOOKS changes the number of books of both.
//
// PostgreSQL: KX_TEST_PGHOST, KX_TEST_PGPORT, KX_TEST_PGUSER; without them the server cases
// are left out.

#include "BookDirectory.h"
#include "KxDatabase.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>

namespace {

using namespace KxBench;

int Books(int fallback)
{
    const int n = qEnvironmentVariableIntValue("KX_BENCH_BOOKS");
    return n > 0 ? n : fallback;
}

QString FileRoot()
{
    static QString root;
    if (!root.isEmpty())
        return root;
    root = TempDirPath() + QStringLiteral("/books");
    const int books = Books(300);
    for (int b = 0; b < books; ++b) {
        const QString folder = root + QStringLiteral("/unit%1/book%2").arg(b % 30).arg(b);
        QDir().mkpath(folder);
        for (int y = 0; y < 10; ++y) {
            QFile f(folder + QStringLiteral("/%1.vuz").arg(2000 + y));
            if (!f.open(QIODevice::WriteOnly))
                qFatal("cannot write the book files");
        }
        for (int o = 0; o < 10; ++o) {
            QFile f(folder + QStringLiteral("/note%1.txt").arg(o));
            if (!f.open(QIODevice::WriteOnly))
                qFatal("cannot write the other files");
        }
    }
    return root;
}

void BM_FileTree(benchmark::State& state)
{
    const QString root = FileRoot();
    for (auto _ : state) {
        KxBookFolder folder{root, root, {}, {}};
        benchmark::DoNotOptimize(ListBookFolder(folder));
    }
}
BENCHMARK(BM_FileTree)->Unit(benchmark::kMillisecond);

void BM_FileBareWalk(benchmark::State& state)
{
    const QString root = FileRoot();
    for (auto _ : state) {
        int n = 0;
        QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            ++n;
        }
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_FileBareWalk)->Unit(benchmark::kMillisecond);

bool ServerReady()
{
    static int ready = -1;
    if (ready >= 0)
        return ready == 1;
    ready = 0;
    if (!HavePg())
        return false;
    const CKxConnectInfo info = PgInfo();
    CKxDatabase master(2);
    if (!master.Open(QStringLiteral("master"), info))
        return false;
    // One year database with a named book, then copies of it.
    const QString first = QStringLiteral("vuz00012000");
    CKxDatabase year(2);
    if (!year.CreateDatabase(first, info)
        || !year.Execute(QStringLiteral("Create Table SysTab(NA Char(40),PY Long)"))
        || !year.Execute(QStringLiteral("Insert Into SysTab(NA,PY) Values('bench',2000)")))
        return false;
    year.Close();
    const int books = Books(100);
    for (int b = 1; b <= books; ++b) {
        for (int y = 0; y < 3; ++y) {
            const QString name = QStringLiteral("vuz%1%2").arg(b, 4, 10, QLatin1Char('0')).arg(2000 + y);
            if (name == first)
                continue;
            if (!master.ExecuteNative(QStringLiteral("CREATE DATABASE ") + name + QStringLiteral(" TEMPLATE ") + first))
                return false;
        }
    }
    ready = 1;
    return true;
}

void BM_ServerBooks(benchmark::State& state)
{
    if (!ServerReady()) {
        state.SkipWithError("no server");
        return;
    }
    QStringList codes, names, years;
    for (auto _ : state)
        benchmark::DoNotOptimize(ListServerBooks(2, PgInfo(), codes, names, years));
    state.counters["books"] = double(codes.size());
}
BENCHMARK(BM_ServerBooks)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ServerBareQuery(benchmark::State& state)
{
    if (!ServerReady()) {
        state.SkipWithError("no server");
        return;
    }
    for (auto _ : state) {
        CKxDatabase master(2);
        if (!master.Open(QStringLiteral("master"), PgInfo()))
            return;
        QStringList found[1];
        master.QueryStringColumns(QStringLiteral("Select datname From pg_database Where datname Like 'vuz%' Order By datname"),
                                  QString(), QVariantList(), found, 1);
        // One SysTab read a book: the newest year of each.
        for (qsizetype i = 0; i < found[0].size(); ++i) {
            if (i + 1 < found[0].size() && found[0][i + 1].left(7) == found[0][i].left(7))
                continue;
            CKxConnectInfo info = PgInfo();
            CKxDatabase year(2);
            if (year.Open(found[0][i], info))
                benchmark::DoNotOptimize(year.QueryStringAndCount(QStringLiteral("max(NA) From SysTab")));
        }
    }
}
BENCHMARK(BM_ServerBareQuery)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
