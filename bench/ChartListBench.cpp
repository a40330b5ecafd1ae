// The chart list in year-begin mode on the benchmark book (LedgerBookGenerator.h) with 50,000
// accounts, on SQLite (kind 0) and PostgreSQL (kind 2): the list refilled offscreen (every
// account, its year-begin balance over its sub-accounts, its texts), its two reads apart (the
// accounts; the balances), beside the raw grouped query of the year-begin rows alone.
//
// KX_BENCH_ROWS sets the book's lines (default 1,000,000). PostgreSQL: KX_TEST_PGHOST,
// KX_TEST_PGPORT, KX_TEST_PGUSER, as bench/run sets them; without them those cases are skipped.

#include "CwPrj.h"
#include "CwPrjBalances.h"
#include "CwPrjDlg.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxTabArray.h"
#include "KxTabState.h"
#include "OperatingEnvironment.h"

#include "BenchSupport.h"
#include "LedgerBookGenerator.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include <memory>

namespace {

using namespace KxBench;

CLedgerBookSpec Spec()
{
    CLedgerBookSpec spec;
    spec.lines = Rows();
    spec.leafAccounts = 50000;
    return spec;
}

std::unique_ptr<CKxDatabase> g_books[3];

CKxDatabase* BookOn(int kind)
{
    static bool tried[3] = {false, false, false};
    if (!tried[kind]) {
        tried[kind] = true;
        auto db = std::make_unique<CKxDatabase>(kind);
        QString message;
        if (!OpenLedgerBenchBook(*db, kind, Spec(), &message)) {
            fprintf(stderr, "benchmark book of kind %d: %s\n", kind, qPrintable(message));
            return nullptr;
        }
        g_books[kind] = std::move(db);
    }
    return g_books[kind].get();
}

#define KX_BENCH_BOOK(kind)                                    \
    CKxDatabase* db = BookOn(kind);                            \
    if (!db) {                                                 \
        state.SkipWithError("no benchmark book of this kind"); \
        return;                                                \
    }                                                          \
    KxContext().SetDatabase(db);

// The list itself, offscreen: the multi-level page in year-begin mode refilled as the dialog
// refills it (accounts, balances, the empty-column pass, the rows).
void BM_ChartListYearBegin(benchmark::State& state, int kind)
{
    KX_BENCH_BOOK(kind)
    static const CCwPrj cls(1);
    CTableViewTabs tabs;
    tabs.m_pDatabase = db;
    tabs.m_pTableClass = &cls;
    tabs.m_listClass = [] { return new CCwPrjList; };
    tabs.m_nVariant = 1;
    tabs.CreateViews();
    tabs.m_nViewMode = 1;
    tabs.m_nOpeningBalance = 1;
    CCwPrjList* list = static_cast<CCwPrjList*>(tabs.m_pList);
    for (auto _ : state) {
        list->Refill(1);
        state.counters["rows"] = list->GetRowCount();
        state.counters["columns"] = list->columnCount();
    }
}

// The accounts alone, as the list loads them: what the list costs before any balance.
void BM_ChartLoad(benchmark::State& state, int kind)
{
    KX_BENCH_BOOK(kind)
    const QString unit;
    for (auto _ : state) {
        CCwPrj chart(1);
        CKxTabArray records;
        chart.LoadByKey(db, 1, QString(), &records, CKxTab::MATCH_DESCENDANTS, &unit, 0);
        state.counters["accounts"] = records.GetSize();
    }
}

// The balances of every account of the chart, without the chart's loading.
void BM_YearBeginSums(benchmark::State& state, int kind)
{
    KX_BENCH_BOOK(kind)
    const QString unit;
    CCwPrj chart(1);
    CKxTabArray records;
    chart.LoadByKey(db, 1, QString(), &records, CKxTab::MATCH_DESCENDANTS, &unit, 0);
    QStringList codes;
    for (int i = 0; i < records.GetSize(); ++i)
        codes.append(records[i].CodeValue());
    for (auto _ : state) {
        QHash<QString, CYearBeginSum> sums;
        if (!LoadYearBeginSums(db, 1, QString(), unit, codes, &sums)) {
            state.SkipWithError("year-begin sums failed");
            return;
        }
        state.counters["accounts"] = int(sums.size());
    }
}

void BM_RawYearBeginGroupBy(benchmark::State& state, int kind)
{
    KX_BENCH_BOOK(kind)
    for (auto _ : state) {
        QStringList rows[4];
        const int n = db->QueryStringColumns(
            QStringLiteral("Select rtrim(KNO),Sum(F*MY),Sum(F*NU),Sum(F*WB) From CWBOOK1 Where jc='0' And "
                           "(TT<'202401' Or ye='0') Group By KNO Order By KNO"),
            QString(), QVariantList(), rows, 4);
        benchmark::DoNotOptimize(n);
        state.counters["groups"] = n;
    }
}

BENCHMARK_CAPTURE(BM_ChartListYearBegin, sqlite, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ChartLoad, sqlite, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_YearBeginSums, sqlite, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RawYearBeginGroupBy, sqlite, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ChartListYearBegin, postgres, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ChartLoad, postgres, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_YearBeginSums, postgres, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RawYearBeginGroupBy, postgres, 2)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The list is a window: offscreen, with settings in a scratch folder.
    QTemporaryDir settings;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("XDG_CONFIG_HOME", settings.path().toLocal8Bit());
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tavq"));
    CKxTabState state;
    CKxTabState* previous = SetKxTabState(&state);
    KxContext().SetOperator(QStringLiteral("101"), QString());
    GetAppEnvironment().m_nPY = 2024;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    KxContext().SetDatabase(nullptr);
    for (auto& book : g_books)
        book.reset();
    SetKxTabState(previous);
    return 0;
}
