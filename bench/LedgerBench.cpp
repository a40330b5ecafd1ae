// The chart of accounts at the size of a large book, on SQLite (kind 0) and PostgreSQL
// (kind 2):
//   - CheckLeafAccount and LoadAccountFamily on a chart of 50,550 accounts (50 first-level
//     accounts of 10 sub-accounts of 100 leaves), beside the one raw query each answers;
//   - a swap of two auxiliary groups of a used account carried into its voucher lines
//     (KX_BENCH_ROWS lines, a million by default, all below that account), beside the bare
//     UPDATE of those lines.
//
// PostgreSQL: KX_TEST_PGHOST, KX_TEST_PGPORT, KX_TEST_PGUSER (and KX_TEST_PGPASSWORD) of a
// running server, as bench/run sets them; without them the PostgreSQL cases are skipped.

#include "CwDataType.h"
#include "CwPrj.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxTabState.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>

#include <memory>

namespace {

using namespace KxBench;

constexpr int kTop = 50;
constexpr int kMiddle = 10;
constexpr int kLeaves = 100;

// Turns a running number into the code of an existing leaf, jumping about the chart so that
// neighbouring probes do not hit neighbouring rows. For i = 8 the top is 1001 + 8 = 1009, the
// sub-account 1 + 8 / 7 = 2 and the leaf 8 * 13 % 100 = 4, which gives "10090204".
QString LeafCode(int i)
{
    return QStringLiteral("%1%2%3")
        .arg(1001 + i % kTop)
        .arg(1 + (i / 7) % kMiddle, 2, 10, QLatin1Char('0'))
        .arg((i * 13) % kLeaves, 2, 10, QLatin1Char('0'));
}

// Writes chart, groups and voucher lines in one transaction once the account table is made. It
// stops at the first failure, and ChartOn then throws the half-filled database object away.
bool FillChart(CKxDatabase& db)
{
    CCwPrj a(1);
    if (!a.CreateTable(&db, 1))
        return false;
    if (!db.BeginTrans())
        return false;
    // One record object serves every account, so ClearValues must come first or a field of the
    // previous account could be carried over.
    const auto add = [&](const QString& code, const QString& parent, const QString& ck) {
        a.ClearValues();
        a.CodeValue() = code;
        a.ParentValue() = parent;
        a.NameValue() = QStringLiteral("科目") + code;
        a.Direction() = 1;
        a.Text(CCwPrj::kGroups) = ck;
        return a.InsertRecord(&db, 1);
    };
    for (int t = 0; t < kTop; ++t) {
        const QString top = QString::number(1001 + t);
        // Only 1001 and the accounts below it keep groups 1 and 2, in that order; the swap
        // benchmark turns this "12" into "21" and back.
        const QString ck = t == 0 ? QStringLiteral("12") : QString();
        if (!add(top, QString(), ck))
            return false;
        for (int m = 1; m <= kMiddle; ++m) {
            const QString middle = top + QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0'));
            if (!add(middle, top, ck))
                return false;
            for (int l = 0; l < kLeaves; ++l) {
                if (!add(middle + QStringLiteral("%1").arg(l, 2, 10, QLatin1Char('0')), middle, ck))
                    return false;
            }
        }
    }
    CCwPrj g(-1);
    if (!g.CreateTable(&db, -1))
        return false;
    for (const char* code : {"1", "2"}) {
        g.ClearValues();
        g.CodeValue() = QString::fromLatin1(code);
        g.NameValue() = QStringLiteral("组") + g.CodeValue();
        if (!g.InsertRecord(&db, -1))
            return false;
    }
    if (!db.Execute(QStringLiteral("Create Table CWBOOK1(HDO Char(14),T Char(8),KNO Char(30),K0 Char(30),"
                                   "K1 Char(30),K2 Char(30),K3 Char(30),K4 Char(30),YE Char(1),MY Double)")))
        return false;
    const int rows = Rows();
    for (int i = 0; i < rows; ++i) {
        // Every line falls on one of the 1,000 leaves below 1001, cycling through them: i = 25
        // gives sub-account 06 and leaf 02, so "10010602".
        const QString kno = QStringLiteral("1001%1%2")
                                .arg(1 + i % kMiddle, 2, 10, QLatin1Char('0'))
                                .arg((i / kMiddle) % kLeaves, 2, 10, QLatin1Char('0'));
        // K0 holds an item of group 1 and K1 one of group 2, matching the positions in "12";
        // swapping the groups therefore means exchanging the two columns.
        if (!db.Execute(QStringLiteral("Insert Into CWBOOK1(HDO,T,KNO,K0,K1,YE,MY) Values('','20240105',?,?,?,'1',1)"),
                        QString(), QVariantList{kno, QStringLiteral("1A%1").arg(i % 97), QStringLiteral("2B%1").arg(i % 89)}))
            return false;
    }
    if (!db.Execute(QStringLiteral("Create Index CWBOOK1_KNO On CWBOOK1(KNO)")))
        return false;
    return db.CommitTrans();
}

std::unique_ptr<CKxDatabase> g_file;
std::unique_ptr<CKxDatabase> g_server;

// Builds the chart of a kind on first use and hands out the same database afterwards. The flag is
// set before the attempt, so a failed build is not repeated and later benchmarks of that kind get
// null and are skipped.
CKxDatabase* ChartOn(int kind)
{
    static bool tried[3] = {false, false, false};
    if (kind == 0) {
        if (!tried[0]) {
            tried[0] = true;
            g_file = std::make_unique<CKxDatabase>(0);
            const QString path = TempDirPath() + QStringLiteral("/2024.vuz");
            QFile::remove(path);
            if (!g_file->CreateDatabase(path) || !FillChart(*g_file))
                g_file.reset();
        }
        return g_file.get();
    }
    if (!tried[2]) {
        tried[2] = true;
        if (!HavePg())
            return nullptr;
        g_server = std::make_unique<CKxDatabase>(2);
        const QString name = QStringLiteral("kxbench_ledger");
        // A database left by an earlier run is dropped first. The two Analyze statements give the
        // server's planner figures on the freshly loaded tables before anything is timed.
        if ((g_server->DatabaseExists(name, PgInfo()) && !g_server->DropDatabase(name, PgInfo()))
            || !g_server->CreateDatabase(name, PgInfo()) || !FillChart(*g_server)
            || !g_server->Execute(QStringLiteral("Analyze CWBOOK1")) || !g_server->Execute(QStringLiteral("Analyze CWPRG10"))) {
            g_server.reset();
            return nullptr;
        }
    }
    return g_server.get();
}

// A macro because it declares db in the benchmark and can return from it; the benchmark's
// parameter must be named state. It stands before the timed loop, so building the chart is not
// measured.
#define KX_BENCH_DB(kind)                                                   \
    CKxDatabase* db = ChartOn(kind);                                        \
    if (!db) {                                                              \
        state.SkipWithError("no database of this kind");                    \
        return;                                                             \
    }                                                                       \
    KxContext().SetDatabase(db);

void BM_CheckLeafAccount(benchmark::State& state, int kind)
{
    KX_BENCH_DB(kind)
    CCwPrj chart(1);
    int i = 0, leaves = 0;
    const QString unit;
    for (auto _ : state) {
        const QString code = LeafCode(i++);
        leaves += chart.CheckLeafAccount(db, 1, &code, &unit, false, nullptr) == 1;
    }
    // LeafCode gives existing leaves only, so each call must have returned 1.
    if (leaves != i)
        state.SkipWithError("a leaf was not found");
}

// The count of codes that start with the given one answers the question: 1 for a leaf, more for an
// account with others below it, 0 when nothing starts with the code.
void BM_CheckLeafRaw(benchmark::State& state, int kind)
{
    KX_BENCH_DB(kind)
    int i = 0;
    for (auto _ : state) {
        const QString code = LeafCode(i++);
        const int n = db->QueryInt(QStringLiteral("Select Count(*) From CWPRG10 Where KNO Like ?"), QString(),
                                   QVariantList{code + u'%'});
        benchmark::DoNotOptimize(n);
    }
}

// Six digits of the leaf code name its sub-account: "10090204" becomes "100902", which has 100
// leaves below it and 1009 above.
void BM_LoadAccountFamily(benchmark::State& state, int kind)
{
    KX_BENCH_DB(kind)
    CCwPrj chart(1);
    int i = 0, parents = 0;
    for (auto _ : state) {
        const int r = chart.LoadAccountFamily(db, 1, LeafCode(i++).left(6), true, &parents);
        benchmark::DoNotOptimize(r);
    }
}

// The first Like reaches the sub-account and its leaves, the second the accounts whose code begins
// the given one, so a probe returns 102 rows: 1 top, 1 sub-account and 100 leaves.
void BM_LoadAccountFamilyRaw(benchmark::State& state, int kind)
{
    KX_BENCH_DB(kind)
    int i = 0;
    QStringList lists[2];
    for (auto _ : state) {
        const QString code = LeafCode(i++).left(6);
        const int n = db->QueryStringColumns(
            QStringLiteral("Select KNO,NA From CWPRG10 Where KNO Like ? Or ? Like rtrim(KNO)+'\a*\b' Order By KNO"),
            QString(), QVariantList{code + u'%', code}, lists, 2);
        benchmark::DoNotOptimize(n);
    }
}

// Each iteration reads the account anew and flips its groups, so every DoModify meets a real
// change. An even number of iterations leaves the account at "12" again.
void BM_GroupSwapCarried(benchmark::State& state, int kind)
{
    KX_BENCH_DB(kind)
    bool swapped = false;
    for (auto _ : state) {
        CCwPrj old(1);
        old.CodeValue() = QStringLiteral("1001");
        const QString unit;
        old.SelectWhere(db, 1, nullptr, false, CKxTab::MATCH_KEY, &unit, 0);
        CCwPrj changed(old);
        swapped = !swapped;
        changed.Text(CCwPrj::kGroups) = swapped ? QStringLiteral("21") : QStringLiteral("12");
        QString message;
        if (changed.DoModify(db, 1, old, false, &message) != 1) {
            state.SkipWithError(message.toUtf8().constData());
            return;
        }
    }
}

// SQL evaluates both right-hand sides on the row as it was, so K0 and K1 change places without a
// helper column. The account itself is not touched here.
void BM_GroupSwapBare(benchmark::State& state, int kind)
{
    KX_BENCH_DB(kind)
    for (auto _ : state) {
        if (!db->Execute(QStringLiteral("Update CWBOOK1 Set K0=K1,K1=K0 Where KNO Like '1001%'"))) {
            state.SkipWithError("the update failed");
            return;
        }
    }
}

#define KX_BENCH_BOTH(fn)                                                 \
    BENCHMARK_CAPTURE(fn, sqlite, 0)->Unit(benchmark::kMicrosecond);      \
    BENCHMARK_CAPTURE(fn, postgres, 2)->Unit(benchmark::kMicrosecond)

KX_BENCH_BOTH(BM_CheckLeafAccount);
KX_BENCH_BOTH(BM_CheckLeafRaw);
KX_BENCH_BOTH(BM_LoadAccountFamily);
KX_BENCH_BOTH(BM_LoadAccountFamilyRaw);
// Fixed at four iterations because each rewrites all the lines, and even so that the groups end in
// their starting order.
BENCHMARK_CAPTURE(BM_GroupSwapCarried, sqlite, 0)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK_CAPTURE(BM_GroupSwapCarried, postgres, 2)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK_CAPTURE(BM_GroupSwapBare, sqlite, 0)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK_CAPTURE(BM_GroupSwapBare, postgres, 2)->Unit(benchmark::kMillisecond)->Iterations(4);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tavq"));
    CKxTabState state;
    CKxTabState* previous = SetKxTabState(&state);
    state.SetRightsText(QStringLiteral("0101 0102"));
    KxContext().SetOperator(QStringLiteral("101"), QString());
    // The double-entry ledger lists its book's lines, which the group swap rewrites.
    CZwDataType ledger;
    ledger.Register();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The context lets go of the database before the two owners destroy theirs, and the ledger and
    // the tab state are taken out before these locals go out of scope.
    KxContext().SetDatabase(nullptr);
    g_server.reset();
    g_file.reset();
    KxContext().RemoveModule(&ledger);
    SetKxTabState(previous);
    return 0;
}
