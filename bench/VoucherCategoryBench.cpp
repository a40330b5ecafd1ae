// The ledger tools on the benchmark book (LedgerBookGenerator.h), SQLite (kind 0) and
// PostgreSQL (kind 2): RenameVoucherCategoryWord putting a first word in front of every voucher
// number of the line, directory and cash-flow tables, beside the bare UPDATEs that do the same
// (each run rolled back, so every iteration sees the same book); and a formula template over the
// auxiliary combinations in use, beside the raw aggregate of those combinations.
//
// KX_BENCH_ROWS sets the book's lines (default 1,000,000). PostgreSQL: KX_TEST_PGHOST,
// KX_TEST_PGPORT, KX_TEST_PGUSER, as bench/run sets them; without them those cases are skipped.

#include "CwPrj.h"
#include "KxContext.h"
#include "KxTabState.h"
#include "KxUnitServices.h"
#include "LedgerSums.h"
#include "OperatingEnvironment.h"
#include "KxDatabase.h"
#include "KxDw.h"
#include "KxTabArray.h"
#include "KxTransaction.h"
#include "VoucherBook.h"
#include "TemplateVouchers.h"
#include "VoucherCategory.h"

#include "BenchSupport.h"
#include "LedgerBookGenerator.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <memory>

namespace {

using namespace KxBench;

std::unique_ptr<CKxDatabase> g_categoryBooks[3];

CKxDatabase* CategoryBookOn(int kind)
{
    static bool tried[3] = {false, false, false};
    if (!tried[kind]) {
        tried[kind] = true;
        if (kind != 0 && !HavePg())
            return nullptr;
        auto db = std::make_unique<CKxDatabase>(kind);
        CLedgerBookSpec spec;
        spec.lines = Rows();
        QString message;
        if (!OpenLedgerBenchBook(*db, kind, spec, &message)) {
            fprintf(stderr, "benchmark book of kind %d: %s\n", kind, qPrintable(message));
            return nullptr;
        }
        CLedgerBookContext ctx(db.get(), 1);
        if (!ctx.CreateVoucherTables() || !ctx.CreateTemplateTables())
            return nullptr;
        // The book's units, so that a unit can be made current.
        CKxDw().SelectRecords(db.get(), 0, QString(), QString(), &KxTabState().Units());
        g_categoryBooks[kind] = std::move(db);
    }
    return g_categoryBooks[kind].get();
}

void BM_FirstCategoryRename(benchmark::State& state, int kind)
{
    CKxDatabase* db = CategoryBookOn(kind);
    if (!db) {
        state.SkipWithError("no benchmark book of this kind");
        return;
    }
    KxContext().SetDatabase(db);
    for (auto _ : state) {
        CKxTransaction tx(db);
        if (!tx.IsActive() || !RenameVoucherCategoryWord(QString(), QStringLiteral("A"), db)) {
            state.SkipWithError("rename failed");
            return;
        }
        tx.Rollback();
    }
}

void BM_FirstCategoryBareUpdates(benchmark::State& state, int kind)
{
    CKxDatabase* db = CategoryBookOn(kind);
    if (!db) {
        state.SkipWithError("no benchmark book of this kind");
        return;
    }
    for (auto _ : state) {
        CKxTransaction tx(db);
        bool ok = tx.IsActive();
        for (const char* table : {"CWBOOK1", "CWDIR1", "CWBOOKC"}) {
            ok = ok
                 && db->Execute(QStringLiteral("Update %1 Set CER='A'+Right(rtrim(CER),4) Where CER<>''")
                                    .arg(QLatin1String(table)));
        }
        if (!ok) {
            state.SkipWithError("update failed");
            return;
        }
        tx.Rollback();
    }
}

// A formula template over the 19 auxiliary accounts 500100x and 500101x in unit 01: each account
// expands over the auxiliary items in use (about 5,000) and each line's summary and formula is
// evaluated in the calculator; beside the raw reading of the same items once per account.
void BM_FormulaTemplate(benchmark::State& state, int kind)
{
    CKxDatabase* db = CategoryBookOn(kind);
    if (!db) {
        state.SkipWithError("no benchmark book of this kind");
        return;
    }
    KxContext().SetDatabase(db);
    CTransferTemplate t;
    t.lb = 2;
    CTransferTemplateLine line;
    line.KNO = QStringLiteral("500100;500101");
    line.F = 1;
    line.MRY = QStringLiteral("pk()");
    line.FML[0] = QStringLiteral("1+1");
    int lines = 0;
    SetCurrentUnit(QStringLiteral("01"));
    for (auto _ : state) {
        CTemplateVoucherBuilder builder(db);
        builder.SetVoucherDate(QStringLiteral("20241231"), QStringLiteral("202412"));
        QString error;
        if (!builder.BuildFormulaLines(t, {line}, &error)) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        lines = int(builder.m_lines.size());
    }
    state.counters["lines"] = lines;
}

void BM_FormulaTemplateRaw(benchmark::State& state, int kind)
{
    CKxDatabase* db = CategoryBookOn(kind);
    if (!db) {
        state.SkipWithError("no benchmark book of this kind");
        return;
    }
    // The items in use (the reading of one expansion) once per leaf account of the two patterns.
    SetCurrentUnit(QStringLiteral("01"));
    const int accounts = CCwPrj::LoadLeafAccounts(db, 1, QStringLiteral("500100;500101"), nullptr);
    int rows = 0;
    for (auto _ : state) {
        rows = 0;
        for (int a = 0; a < accounts; ++a) {
            QStringList lists[1];
            rows += db->QueryStringColumns(QStringLiteral("Select distinct rtrim(K0) From CwBook1 Where K0 Like '3%' "
                                                          "And (HDO='' Or HDO='01') Order By 1"),
                                           QString(), QVariantList(), lists, 1);
        }
        benchmark::DoNotOptimize(rows);
    }
    state.counters["lines"] = rows;
}

} // namespace

BENCHMARK_CAPTURE(BM_FormulaTemplate, sqlite, 0)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_FormulaTemplateRaw, sqlite, 0)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_FormulaTemplate, postgres, 2)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_FormulaTemplateRaw, postgres, 2)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_FirstCategoryRename, sqlite, 0)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_FirstCategoryBareUpdates, sqlite, 0)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_FirstCategoryRename, postgres, 2)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_FirstCategoryBareUpdates, postgres, 2)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tavq"));
    CKxTabState state;
    CKxTabState* previous = SetKxTabState(&state);
    KxContext().SetOperator(QStringLiteral("101"), QString());
    GetAppEnvironment().m_nPY = 2024;
    InstallLedgerSums();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    KxContext().SetDatabase(nullptr);
    for (auto& book : g_categoryBooks)
        book.reset();
    SetKxTabState(previous);
    return 0;
}
