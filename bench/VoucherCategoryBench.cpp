// The first voucher category on the benchmark book (LedgerBookGenerator.h), SQLite (kind 0)
// and PostgreSQL (kind 2): RenameVoucherCategoryWord putting a word in front of every voucher
// number of the line, directory and cash-flow tables, beside the bare UPDATEs that do the same.
// Each run is rolled back, so every iteration sees the same book.
//
// KX_BENCH_ROWS sets the book's lines (default 1,000,000). PostgreSQL: KX_TEST_PGHOST,
// KX_TEST_PGPORT, KX_TEST_PGUSER, as bench/run sets them; without them those cases are skipped.

#include "KxContext.h"
#include "KxTabState.h"
#include "LedgerSums.h"
#include "OperatingEnvironment.h"
#include "KxDatabase.h"
#include "KxTransaction.h"
#include "VoucherBook.h"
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

} // namespace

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
