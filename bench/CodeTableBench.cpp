// A coded table of 50,000 leaf records (a large customer list: 50 classes of 10 groups of 100
// customers, 50,550 records in all, with mnemonics) on SQLite (kind 0) and on PostgreSQL
// (kind 2):
//   - load every record into a record array;
//   - look one code up in the table, and in the loaded array;
//   - list the children of a group;
//   - list the leaves of a class;
//   - search by mnemonic;
//   - the checked load of one code (existence and sub-items).
// Each is one statement whatever the table's size; the figures show what that costs.
//
// PostgreSQL: KX_TEST_PGHOST, KX_TEST_PGPORT, KX_TEST_PGUSER (and KX_TEST_PGPASSWORD) of a
// running server, as bench/run sets them; without them the PostgreSQL cases are skipped.
// Built with the layers util, database, calc, ui and codetable.

#include "CopyDatabaseTable.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxTab.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace {

using namespace KxBench;

class CCustomerTab : public CKxTab
{
    KX_DECLARE_TAB(CCustomerTab)

public:
    CCustomerTab() { InitValueArrays(); }
    QString GetTableName(int) const override { return QStringLiteral("KHBENCH"); }
    bool IsUnitRestricted() const override { return true; }
    bool HasMnemonic() const override { return true; }
    QString GetParentColumn() const override { return QStringLiteral("FNO"); }
    int DeclareNumColumns(QStringList* defs) const override
    {
        if (!defs)
            return 1;
        defs->append(QStringLiteral("XY 信用额度 0 14 22 0 80 4 RIGHT"));
        return int(defs->size());
    }
    int DeclareTextColumns(QStringList* defs) const override
    {
        if (!defs)
            return 5;
        defs->append(QStringLiteral("KNO 代码 0 14 0 0 80 0 LEFT"));
        defs->append(QStringLiteral("FNO 上级 0 14 0 0 0 0 LEFT"));
        defs->append(QStringLiteral("NA 名称 0 60 0 0 160 1 LEFT"));
        defs->append(QStringLiteral("TEL 电话 0 25 0 1 100 2 LEFT"));
        defs->append(QStringLiteral("ADR 地址 0 100 0 1 160 3 LEFT"));
        return int(defs->size());
    }
};

constexpr int kClasses = 50;
constexpr int kGroups = 10;
constexpr int kCustomers = 100;

const char16_t* const kWords[] = {u"华", u"东", u"商", u"贸", u"科", u"技", u"实", u"业", u"电", u"器",
                                  u"机", u"械", u"建", u"材", u"食", u"品", u"纺", u"织", u"化", u"工"};

QString NameOf(int n)
{
    QString name;
    for (int k = 0; k < 4; ++k) {
        name += QString::fromUtf16(kWords[n % 20]);
        n = n / 20 + k * 7;
    }
    return name + QStringLiteral("有限公司");
}




// The table filled once on the data file, by the table class's own inserts.
bool FillFile(CKxDatabase& db)
{
    const QString path = TempDirPath() + QStringLiteral("/2024.vuz");
    QFile::remove(path);
    if (!db.CreateDatabase(path))
        return false;
    CCustomerTab t;
    if (!t.CreateTable(&db, 0))
        return false;
    if (!db.BeginTrans())
        return false;
    int n = 0;
    const auto add = [&](const QString& code, const QString& parent) {
        t.ClearValues();
        t.CodeValue() = code;
        t.ParentValue() = parent;
        t.NameValue() = NameOf(n++);
        t.TextValue(2004) = QStringLiteral("0755-%1").arg(n, 8, 10, QLatin1Char('0'));
        t.NumValue(1000) = n * 10.0;
        t.BeforeSave(&db, 0, 0, nullptr, nullptr);
        return t.InsertRecord(&db, 0);
    };
    for (int c = 1; c <= kClasses; ++c) {
        const QString cls = QStringLiteral("%1").arg(c, 2, 10, QLatin1Char('0'));
        if (!add(cls, QString()))
            return false;
        for (int g = 1; g <= kGroups; ++g) {
            const QString group = cls + QStringLiteral("%1").arg(g, 2, 10, QLatin1Char('0'));
            if (!add(group, cls))
                return false;
            for (int k = 0; k < kCustomers; ++k) {
                if (!add(group + QStringLiteral("%1").arg(k, 2, 10, QLatin1Char('0')), group))
                    return false;
            }
        }
    }
    return db.CommitTrans();
}

std::unique_ptr<CKxDatabase> g_file;
std::unique_ptr<CKxDatabase> g_server;

// The database of `kind` with the table, made once for the run.
CKxDatabase* TableOn(int kind)
{
    std::unique_ptr<CKxDatabase>& file = g_file;
    std::unique_ptr<CKxDatabase>& server = g_server;
    static bool tried[3] = {false, false, false};
    if (kind == 0) {
        if (!tried[0]) {
            tried[0] = true;
            file = std::make_unique<CKxDatabase>(0);
            if (!FillFile(*file))
                file.reset();
        }
        return file.get();
    }
    if (!tried[2]) {
        tried[2] = true;
        CKxDatabase* source = TableOn(0);
        if (!source || PgEnv("KX_TEST_PGHOST").isEmpty())
            return nullptr;
        server = std::make_unique<CKxDatabase>(2);
        const QString name = QStringLiteral("kxbench_codetable");
        // A database of an earlier run that cannot be dropped makes the creation below fail.
        if ((server->DatabaseExists(name, PgInfo()) && !server->DropDatabase(name, PgInfo()))
            || !server->CreateDatabase(name, PgInfo())) {
            server.reset();
            return nullptr;
        }
        if (!CCustomerTab().CreateTable(server.get(), 0)
            || !CopyDatabaseTable(source, server.get(), QStringLiteral("KHBENCH"), QString())
            || !server->Execute(QStringLiteral("Analyze KHBENCH"))) {
            server.reset();
            return nullptr;
        }
    }
    return server.get();
}

// A leaf code spread over the table by `i`.
QString LeafCode(int i)
{
    return QStringLiteral("%1%2%3")
        .arg(1 + i % kClasses, 2, 10, QLatin1Char('0'))
        .arg(1 + (i / 7) % kGroups, 2, 10, QLatin1Char('0'))
        .arg((i * 13) % kCustomers, 2, 10, QLatin1Char('0'));
}

#define KX_BENCH_DB(kind)                                                   \
    CKxDatabase* db = TableOn(kind);                                        \
    if (!db) {                                                              \
        state.SkipWithError("no database of this kind");                    \
        return;                                                             \
    }                                                                       \
    KxContext().SetDatabase(db);                                            \
    const QString unit;

void BM_LoadAll(benchmark::State& state, int kind)
{
    KX_BENCH_DB(kind)
    CCustomerTab t;
    CKxTabArray records;
    for (auto _ : state) {
        const int n = t.LoadByKey(db, 0, QString(), &records, CKxTab::MATCH_BRANCH, &unit, 0);
        benchmark::DoNotOptimize(n);
    }
    state.counters["records"] = records.GetSize();
}

void BM_LookupInTable(benchmark::State& state, int kind)
{
    KX_BENCH_DB(kind)
    CCustomerTab t;
    int i = 0, found = 0;
    for (auto _ : state)
        found += t.LoadByKey(db, 0, LeafCode(i++), nullptr, CKxTab::MATCH_KEY, &unit, 0);
    if (found != i)
        state.SkipWithError("a code was not found");
}

void BM_LookupInArray(benchmark::State& state, int kind)
{
    KX_BENCH_DB(kind)
    CCustomerTab t;
    CKxTabArray records;
    t.LoadByKey(db, 0, QString(), &records, CKxTab::MATCH_BRANCH, &unit, 0);
    int i = 0, found = 0;
    for (auto _ : state)
        found += t.FindInRecords(LeafCode(i++), &records, CKxTab::MATCH_KEY, nullptr);
    if (found != i)
        state.SkipWithError("a code was not found");
}

// The records of a branch by match mode: the children of a group (its code is four long), the
// leaves of a class (two long).
void BrowseBranch(benchmark::State& state, int kind, int mode, int keyLength)
{
    KX_BENCH_DB(kind)
    CCustomerTab t;
    CKxTabArray rows;
    int i = 0;
    for (auto _ : state)
        t.LoadByKey(db, 0, LeafCode(i++).left(keyLength), &rows, mode, &unit, 0);
    state.counters["records"] = rows.GetSize();
}

void BM_Children(benchmark::State& state, int kind)
{
    BrowseBranch(state, kind, CKxTab::MATCH_CHILDREN, 4);
}

void BM_LeavesOfAClass(benchmark::State& state, int kind)
{
    BrowseBranch(state, kind, CKxTab::MATCH_LEAVES, 2);
}

void BM_MnemonicSearch(benchmark::State& state, int kind)
{
    KX_BENCH_DB(kind)
    CCustomerTab t;
    // Three letters from the middle of one customer's mnemonic, typed in lower case.
    t.NameValue() = NameOf(777);
    const QString typed = t.MakeMnemonic().mid(1, 3).toLower();
    CKxTabArray found;
    for (auto _ : state)
        t.SearchByMnemonic(db, 0, typed, &found, &unit, 0);
    state.counters["found"] = found.GetSize();
}

void BM_CheckedLoad(benchmark::State& state, int kind)
{
    KX_BENCH_DB(kind)
    CCustomerTab t;
    int i = 0;
    QString message;
    for (auto _ : state) {
        if (t.LoadByCode(db, 0, &unit, LeafCode(i++), false, &message) != 1) {
            state.SkipWithError("checked load failed");
            break;
        }
    }
}

} // namespace

#define KX_BENCH_BOTH(fn)                                                          \
    BENCHMARK_CAPTURE(fn, sqlite, 0)->Unit(benchmark::kMillisecond);               \
    BENCHMARK_CAPTURE(fn, postgres, 2)->Unit(benchmark::kMillisecond)

KX_BENCH_BOTH(BM_LoadAll);
KX_BENCH_BOTH(BM_LookupInTable);
KX_BENCH_BOTH(BM_LookupInArray);
KX_BENCH_BOTH(BM_Children);
KX_BENCH_BOTH(BM_LeavesOfAClass);
KX_BENCH_BOTH(BM_MnemonicSearch);
KX_BENCH_BOTH(BM_CheckedLoad);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tavq"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    KxContext().SetDatabase(nullptr);
    g_server.reset();
    g_file.reset();
    return 0;
}
