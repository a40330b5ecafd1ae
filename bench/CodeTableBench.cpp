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
#include "CustomerTable.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace {

using namespace KxBench;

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
