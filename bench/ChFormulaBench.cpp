// On a book of KX_BENCH_CH_LINES stock lines (default 1,000,000, every tenth an opening line)
// over a catalogue of 50,000 items in 20 categories, SQLite (kind 0) and PostgreSQL (kind 2):
// the inventory formula chslyc (the quantity of one category before a month, opening lines
// included) beside the raw sum of the same lines, and the catalogue with its opening balances
// (the items read, then their opening sums filled in) beside the raw read of the items and the
// raw grouped sum.
//
// PostgreSQL: KX_TEST_PGHOST, KX_TEST_PGPORT, KX_TEST_PGUSER, as bench/run sets them.

#include "CaculateChild.h"
#include "ChCatalogue.h"
#include "ChFormula.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxTabState.h"
#include "KxTransaction.h"
#include "OperatingEnvironment.h"
#include "StockDocEngine.h"
#include "SysCsParam.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

namespace {

using namespace KxBench;

// Unset, unreadable, zero and negative values all fall back to 1,000,000. On SQLite, use at least
// 50,000, because Fill draws the catalogue from the same number series.
int Lines()
{
    const int n = qEnvironmentVariableIntValue("KX_BENCH_CH_LINES");
    return n > 0 ? n : 1000000;
}

BookSet g_books;

// Line s: item s % 50,000 in category 01..20 by the item, month of 2024 by s, every tenth an
// opening line, every third an issue.
bool Fill(CKxDatabase* db)
{
    if (!CreateStockDocTable(db, 0, false) || !CSysCsParam::EnsureTables(db))
        return false;
    const bool pg = db->IsServer();
    // Builds SQL that pads a number with zeros, so 7 at width 2 becomes '07'. PostgreSQL's lpad
    // cuts a longer value while printf leaves it whole, so the width must hold the largest number
    // for both kinds to get the same data.
    const auto pad = [pg](const QString& expr, int width) {
        return pg ? QStringLiteral("lpad((") + expr + QStringLiteral(")::text,") + QString::number(width)
                        + QStringLiteral(",'0')")
                  : QStringLiteral("printf('%0") + QString::number(width) + QStringLiteral("d',") + expr + u')';
    };
    const QString n = QString::number(Lines());
    const QString month = pad(QStringLiteral("1+s%12"), 2);
    // Values follow the column list below. Line s = 20 is an opening line (YW '') and an issue (F
    // -1), dated 20240915 in month 202409, for item 00020 of category 01, with quantity 1+6 = 7
    // and amount 7*2 = 14.
    const QString select = QStringLiteral("Select Case When s%10=0 Then '' Else '0' End,Case When s%3=2 Then -1 Else 1 End,"
                                          "'2024'||")
                           + month + QStringLiteral("||'15','2024'||") + month + QStringLiteral(",'01',")
                           + pad(QStringLiteral("s"), 9) + QStringLiteral(",1,") + pad(QStringLiteral("s%50000"), 5)
                           + u',' + pad(QStringLiteral("1+(s%50000)%20"), 2)
                           + QStringLiteral(",1+s%7,(1+s%7)*(2+s%5),'','0','101','101'");
    const QString columns = QStringLiteral("Insert Into PCH0(YW,F,T,TT,LNO,DH,RN,KNO,CHD,NU,MY,HDO,DOCASE,OPR0,OPR6) ");
    const QString from = pg ? QStringLiteral(" From generate_series(0,") + n + QStringLiteral("-1) s")
                            : QStringLiteral(" From g");
    // SQLite gets its numbers from a recursive query that yields 0 to n-1, the same range that
    // generate_series gives on PostgreSQL.
    const QString with = pg ? QString()
                            : QStringLiteral("With Recursive g(s) As (Select 0 Union All Select s+1 From g Where s+1<")
                                  + n + QStringLiteral(") ");
    // On SQLite the items are the part of g below 50,000, so fewer lines would also mean fewer
    // items, and BM_CatalogueOpening would report an error.
    const QString items = pg ? QStringLiteral(" From generate_series(0,49999) s")
                             : QStringLiteral(" From g Where s<50000");
    CKxTransaction tx(db);
    // Analyze runs after the commit, so the planner's statistics describe the filled tables before
    // anything is timed.
    return tx.IsActive() && CCh().CreateTable(db, 0) && db->ExecuteNative(with + columns + select + from)
           && db->ExecuteNative(with + QStringLiteral("Insert Into CH(KNO,NA,DW,CHZ,CHD,Ben,HS,NUDOT,DJDOT) Select ")
                                + pad(QStringLiteral("s"), 5) + QStringLiteral(",'物品'||s,'件','0',")
                                + pad(QStringLiteral("1+s%20"), 2) + QStringLiteral(",'0','0',2,2") + items)
           && tx.Commit() && db->ExecuteNative(QStringLiteral("Analyze"));
}

CKxDatabase* BookOn(int kind)
{
    return g_books.On(kind, QStringLiteral("chformula.vuz"), QStringLiteral("kxbench_chformula"), Fill);
}

void BM_Chslyc(benchmark::State& state)
{
    KX_BENCH_ON_BOOK(BookOn(int(state.range(0))));
    for (auto _ : state) {
        CCaculateChild calc;
        // Matches the year that Fill writes into T and TT.
        calc.m_nBookYear = 2024;
        QString result;
        int type = 0;
        // "L01" and "202407" correspond to CHD Like '01%' and TT<'202407' in BM_RawChslyc; change
        // the two together. A result other than 1 is treated as failure.
        if (CallChFormulaFunction(calc, QStringLiteral("chslyc"), QStringLiteral("\"L01\",\"202407\",\"\",\"\""), result,
                                  type)
            != 1)
            state.SkipWithError("chslyc failed");
        benchmark::DoNotOptimize(result);
    }
}

void BM_RawChslyc(benchmark::State& state)
{
    // An opening line counts whatever its month. Category 01 holds the lines with s%20 = 0, which
    // are all opening lines, so by default both benchmarks sum 1,000,000/20 = 50,000 lines.
    KX_BENCH_ON_BOOK(BookOn(int(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(db->QueryDoubleAndCount(
            QStringLiteral("sum(f*NU) From PCH0 Where DOCASE<>'4' And KNO<>'' And OPR6<>'' And (TT<'202407' Or "
                           "YW='') And CHD Like '01%'")));
}

void BM_CatalogueOpening(benchmark::State& state)
{
    KX_BENCH_ON_BOOK(BookOn(int(state.range(0))));
    for (auto _ : state) {
        CCh items;
        CKxTabArray rows;
        // Two steps on the same rows: the items are loaded first, then their opening sums are
        // filled in. A count below the 50,000 items means the catalogue is incomplete.
        items.SelectRecords(db, 0, QString(), QStringLiteral("Order By KNO"), &rows);
        if (CStockDocEngine::FillItemOpeningBalances(db, QString(), QString(), QString(), QString(), rows) < 50000)
            state.SkipWithError("no catalogue");
    }
}

void BM_RawCatalogueOpening(benchmark::State& state)
{
    KX_BENCH_ON_BOOK(BookOn(int(state.range(0))));
    for (auto _ : state) {
        // The array sizes must match the column counts passed below, 3 and 4. Only items whose
        // number ends in 0 have opening lines, so the grouped sum returns 5,000 groups against
        // 50,000 items.
        QStringList items[3], sums[4];
        db->QueryStringColumns(QStringLiteral("Select rtrim(KNO),rtrim(NA),rtrim(DW) From CH Order By KNO"), items, 3);
        db->QueryStringColumns(QStringLiteral("Select Sum(F*NU),Sum(F*MY),Sum(F*TAX),rtrim(KNO) From PCH0 Where "
                                              "DOCASE<>'4' And YW='' Group By rtrim(KNO)"),
                               sums, 4);
        benchmark::DoNotOptimize(items[0].size() + sums[0].size());
    }
}

// The argument is the database kind that each benchmark reads through state.range(0).
BENCHMARK(BM_CatalogueOpening)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawCatalogueOpening)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Chslyc)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawChslyc)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tavq"));
    CKxTabState rights;
    CKxTabState* previous = SetKxTabState(&rights);
    KxContext().SetOperator(QStringLiteral("101"), QString());
    GetAppEnvironment().m_nPY = 2024;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The context is cleared before the books are closed, and the books are closed before the
    // previous state returns, while the QCoreApplication and the local rights object still exist.
    KxContext().SetDatabase(nullptr);
    g_books.Reset();
    SetKxTabState(previous);
    return 0;
}
