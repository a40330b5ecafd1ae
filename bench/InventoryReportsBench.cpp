// The inventory reports' loads on a book of KX_BENCH_STOCK_MOVES movements (default 200,000)
// over 10,000 items, 2,000 customers and 50 warehouses, SQLite (kind 0) and PostgreSQL (kind
// 2): the stock balance, the balance and turnover report, the receivable turnover and the
// stock-level report, an item ledger page, the money detail list, the grouped and column
// summaries of the sales and the purchases' business summary with its year-to-date block, each
// beside the raw grouped statement of the same sums and the raw read
// of the catalogue or customer names the report shows.
//
// PostgreSQL: KX_TEST_PGHOST, KX_TEST_PGPORT, KX_TEST_PGUSER, as bench/run sets them.

#include "AccountingPeriods.h"
#include "ChBookDoc.h"
#include "ChColRptDoc.h"
#include "ChDataType.h"
#include "ChDeshMxbDoc.h"
#include "ChGrpRptDoc.h"
#include "ChNumRptDoc.h"
#include "ChRptDoc.h"
#include "ChWLYeDoc.h"
#include "ChYeDoc.h"
#include "InventoryParams.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxDocTemplate.h"
#include "KxRecordset.h"
#include "KxTabState.h"
#include "KxTransaction.h"
#include "StockDocEngine.h"
#include "OperatingEnvironment.h"
#include "SysCsParam.h"
#include "SystemTables.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <QApplication>

namespace {

using namespace KxBench;

// A value that is unset, not a number, zero or negative gives the default. The count is read again
// by the row floors of the ledger page and the money list, so it has to stay the same for the
// whole run.
int Moves()
{
    const int n = qEnvironmentVariableIntValue("KX_BENCH_STOCK_MOVES");
    return n > 0 ? n : 200000;
}
// 50 divides 2,000 and 2,000 divides 10,000, so an item number fixes both its customer and its
// warehouse: item 57 always meets customer 57 and warehouse 07. The code widths in Fill (5, 4 and
// 2 digits) and the ledger's 200 items a warehouse rest on these numbers.
constexpr int kItems = 10000, kCustomers = 2000, kWarehouses = 50;

// Shared by all benchmarks of the program and emptied by main while the application object still
// exists, not left to the destruction of globals.
BookSet g_books;

// Movement s: item s % kItems, customer s % kCustomers, warehouse s % kWarehouses; every third
// one a sale, the others purchases; months of 2024 by s; every odd one paid or received into
// fund account 1 by operator 101. Every item in the catalogue with a lower and an upper level,
// every customer in the receivable table.
bool Fill(CKxDatabase* db)
{
    // The tables come first, before the transaction that fills them; a failure here ends the fill
    // before any row is written.
    if (!CSysCsParam::EnsureTables(db) || !CSystemTables::CreateTables(db) || !CChDataType().CreateTables(db)
        || !CAccountingPeriods(db, 7).CreateTable())
        return false;
    const bool pg = db->IsServer();
    // SQL text that pads a number with zeros to a fixed width: s%50 with width 2 gives '07' for
    // s=57. The inner parentheses matter on PostgreSQL, where ::text binds tighter than % or +.
    // lpad also cuts a longer number to the width, while printf keeps it whole, so a width must
    // hold the largest value.
    const auto pad = [pg](const QString& expr, int width) {
        return pg ? QStringLiteral("lpad((") + expr + QStringLiteral(")::text,") + QString::number(width)
                        + QStringLiteral(",'0')")
                  : QStringLiteral("printf('%0") + QString::number(width) + QStringLiteral("d',") + expr + u')';
    };
    // A source of the numbers 0 to n-1 as column s, in two parts because SQLite needs its
    // recursive With ahead of the Insert while the From ends the statement. PostgreSQL leaves the
    // first part empty.
    const auto series = [pg](int n) {
        const QString count = QString::number(n);
        return pg ? std::pair{QString(), QStringLiteral(" From generate_series(0,") + count + QStringLiteral("-1) s")}
                  : std::pair{QStringLiteral("With Recursive g(s) As (Select 0 Union All Select s+1 From g Where s+1<")
                                  + count + QStringLiteral(") "),
                              QStringLiteral(" From g")};
    };
    // 1+s%12 runs from 01 to 12. With the fixed width, the string comparisons of TT and T in the
    // reports' conditions follow the calendar.
    const QString month = pad(QStringLiteral("1+s%12"), 2);
    // Worked for s=5: a sale (5%3=2, so F=-1) of '20240615', warehouse '05', customer 'C0005',
    // number '000000005', item '00005', NU 6, MY 6*2=12, TAX 1.02, MYS 6*3=18, and WLK 6 with OPR5
    // '101' because s is odd. An even s gets WLK 0 and an empty OPR5. DH differs for every s, so
    // no two movements share a number.
    const QString moves =
        QStringLiteral("Insert Into PCH0(YW,F,T,TT,LNO,FNO,DH,RD,RN,KNO,NU,MY,TAX,MYS,WLK,HDO,DOCASE,OPR0,OPR5,JNO) ")
        + QStringLiteral("Select '0',Case When s%3=2 Then -1 Else 1 End,'2024'||") + month
        + QStringLiteral("||'15','2024'||") + month + u',' + pad(QStringLiteral("s%") + QString::number(kWarehouses), 2)
        + QStringLiteral(",'C'||") + pad(QStringLiteral("s%") + QString::number(kCustomers), 4) + u','
        + pad(QStringLiteral("s"), 9) + QStringLiteral(",0,1,") + pad(QStringLiteral("s%") + QString::number(kItems), 5)
        + QStringLiteral(",1+s%7,(1+s%7)*(2+s%5),(1+s%7)*0.17,(1+s%7)*(3+s%5),(1+s%7)*(s%2),'','0','101',"
                          "Case When s%2=1 Then '101' Else '' End,'1'");
    // The code is padded just as KNO is in the movements; with another width the movements would
    // find no catalogue row.
    const QString items = QStringLiteral("Insert Into CH(KNO,NA,GG,DW,CHZ,NUDOT,DJDOT,DWN) Select ")
                          + pad(QStringLiteral("s"), 5) + QStringLiteral(",'存货'||s,'规格'||(s%9),'个','0',2,2,0");
    // The same 'C' and four digits as FNO in the movements.
    const QString customers = QStringLiteral("Insert Into CHKH1(KNO,NA) Select 'C'||") + pad(QStringLiteral("s"), 4)
                              + QStringLiteral(",'客户'||s");
    // Warehouses of every unit (an empty unit), as their window stores them.
    const QString warehouses = QStringLiteral("Insert Into ChLb(KNO,NA,HDO) Select ") + pad(QStringLiteral("s"), 2)
                               + QStringLiteral(",'仓库'||s,''");
    // Run over 2*kItems numbers: integer division gives each item two rows, the even s a CHX '1'
    // of 5 and the odd s a CHX '2' of 40. So s=14 and s=15 both belong to item '00007'.
    const QString levels = QStringLiteral("Insert Into Chnum(KNO,CHZ,CHD,DW,T,CHX,PR) Select ") + pad(QStringLiteral("s/2"), 5)
                           + QStringLiteral(",'0','',0,'20240101',case when s%2=0 then '1' else '2' end,"
                                            "case when s%2=0 then 5 else 40 end");
    // One transaction around all the inserts, so the rows are not committed statement by
    // statement. If it did not start, ok is false and no insert runs.
    CKxTransaction tx(db);
    bool ok = tx.IsActive() && db->ExecuteNative(QStringLiteral("Insert Into ChDesh(KNO,NA) Values('1','现金')"));
    // Each statement is paired with its row count, and the count goes into the number source, not
    // into the statement. Only the levels need twice the number of items.
    for (const auto& [sql, n] : {std::pair{moves, Moves()}, std::pair{items, kItems}, std::pair{customers, kCustomers},
                                 std::pair{warehouses, kWarehouses}, std::pair{levels, 2 * kItems}}) {
        const auto [with, from] = series(n);
        // After the first failure the remaining statements are skipped, and the result stays false
        // through to the return.
        ok = ok && db->ExecuteNative(with + sql + from);
    }
    // Analyze runs after the commit, so the planner's statistics describe the filled tables; on
    // empty statistics the engines could choose other plans for the same reports.
    return ok && tx.Commit() && db->ExecuteNative(QStringLiteral("Analyze"));
}

// Every benchmark here asks for its book through this function, so reports and raw statements of
// one kind read the same data.
CKxDatabase* BookOn(int kind)
{
    return g_books.On(kind, QStringLiteral("invrep.vuz"), QStringLiteral("kxbench_invrep"), Fill);
}

// Reads every row of a raw statement, as a report would.
int ReadRaw(CKxDatabase* db, const QString& sql, int decimals, int texts)
{
    CKxRecordset rs(0, decimals, texts, db);
    int n = 0;
    if (rs.Open(sql))
        for (; !rs.IsEOF(); rs.MoveNext())
            ++n;
    return n;
}

// A report document as its template opens it, with its format read once.
template <class Doc>
struct OpenReport
{
    // InitDocument and LoadFormat take no arguments, so the modes, numbers, module and database
    // are put in place before them. Both run once, outside the timed loop. The document keeps a
    // pointer to the template beside it, so an OpenReport is passed by reference and not copied.
    OpenReport(CKxDatabase* db, int templateNumber, int form, const QStringList& modes)
        : docTemplate(313, nullptr, nullptr, templateNumber, false)
    {
        docTemplate.m_openModes = modes;
        doc.m_pTemplate = &docTemplate;
        doc.m_nTemplate = templateNumber;
        doc.m_entry.nForm = form;
        doc.m_nModule = 7;
        doc.m_pDb = db;
        doc.InitDocument();
        doc.LoadFormat();
    }
    // Declared before the document: members are destroyed in reverse order, so the template
    // outlives the document that points to it.
    CKxDocTemplate docTemplate;
    Doc doc;
};

// Seven entries, since the reports read them by position: the first and last month, four left
// empty, and a closing "0".
QStringList Modes(const char* from, const char* to)
{
    return {QString::fromLatin1(from), QString::fromLatin1(to), QString(), QString(), QString(), QString(),
            QStringLiteral("0")};
}

// Times LoadData alone, on a document opened by the caller. `least` guards against timing a report
// that found nothing: a smaller result marks the benchmark as failed. A small KX_BENCH_STOCK_MOVES
// leaves items without movements and may miss the floor.
template <class Doc>
void Load(benchmark::State& state, CKxDatabase* db, OpenReport<Doc>& report, int least)
{
    for (auto _ : state) {
        report.doc.LoadData();
        if (report.doc.m_rows.size() < least) {
            state.SkipWithError("too few rows");
            // SkipWithError does not leave the function by itself, so the return has to follow it.
            return;
        }
    }
    Q_UNUSED(db);
}

void BM_StockBalanceReport(benchmark::State& state)
{
    // The argument is the engine kind, 0 or 2, from the registration; the macro brings `db` into
    // scope for the lines below.
    KX_BENCH_ON_BOOK(BookOn(int(state.range(0))));
    OpenReport<CChYeDoc> report(db, 156, 156, Modes("202412", "202412"));
    // Half the items is a floor and not the expected count; it only has to tell a filled report
    // from an empty one.
    Load(state, db, report, kItems / 2);
}

void BM_RawStockBalance(benchmark::State& state)
{
    KX_BENCH_ON_BOOK(BookOn(int(state.range(0))));
    for (auto _ : state) {
        // F is 1 or -1, so sum(f*nu) adds the purchases and takes off the sales: a purchase of 4
        // and a sale of 6 leave -2. DoNotOptimize keeps the row count in use, so the compiler
        // cannot drop the read.
        benchmark::DoNotOptimize(ReadRaw(db, QStringLiteral("Select sum(f*nu),sum(f*my),sum(f*tax),KNO From PCH0 "
                                                            "Where DOCASE<>'4' And KNO<>'' And TT<='202412' "
                                                            "Group By KNO Order By KNO"),
                                         3, 1));
        // The names are read as a second plain statement and not joined to the sums; the measured
        // figure is the cost of the two reads together.
        benchmark::DoNotOptimize(ReadRaw(db, QStringLiteral("Select NUDOT,DJDOT,DWN,KNO,NA,GG,DW From CH"), 3, 4));
    }
}

void BM_StockTurnoverReport(benchmark::State& state)
{
    KX_BENCH_ON_BOOK(BookOn(int(state.range(0))));
    // The first month is July, so the report has a first half-year before its period as well as
    // the period itself.
    OpenReport<CChFseDoc> report(db, 159, 0, Modes("202407", "202412"));
    Load(state, db, report, kItems / 2);
}

void BM_RawStockTurnover(benchmark::State& state)
{
    KX_BENCH_ON_BOOK(BookOn(int(state.range(0))));
    // A factor of 1 inside the period and 0 outside it. One pass then gives both the sums up to
    // December and the part from July on; their difference is what came before. A row of '202403'
    // counts in sum(nu) but adds 0 to the second sum. Rows with an empty YW stay out of the period
    // whatever their month.
    const QString m = QStringLiteral("*case when TT>='202407' And YW<>'' then 1 else 0 end");
    for (auto _ : state) {
        // The sums carry no sign here; F is a group key instead, so incoming and outgoing amounts
        // arrive as separate rows of an item.
        benchmark::DoNotOptimize(ReadRaw(db, QStringLiteral("Select sum(nu),sum(my),sum(tax),sum(nu") + m
                                                 + QStringLiteral("),sum(my") + m + QStringLiteral("),sum(tax") + m
                                                 + QStringLiteral("),F,YW,KNO From PCH0 Where DOCASE<>'4' And KNO<>'' "
                                                                  "And TT<='202412' Group By KNO,YW,F Order By KNO,YW,F"),
                                         6, 3));
        benchmark::DoNotOptimize(ReadRaw(db, QStringLiteral("Select NUDOT,DJDOT,DWN,KNO,NA,GG,DW From CH"), 3, 4));
    }
}

void BM_ReceivableTurnoverReport(benchmark::State& state)
{
    KX_BENCH_ON_BOOK(BookOn(int(state.range(0))));
    OpenReport<CChWLFseDoc> report(db, 160, 161, Modes("202407", "202412"));
    Load(state, db, report, kCustomers / 2);
}

void BM_RawReceivableTurnover(benchmark::State& state)
{
    KX_BENCH_ON_BOOK(BookOn(int(state.range(0))));
    // The period as 1 or 0, as in the stock turnover. The sale s=5 of June, with MYS 18 and WLK 6,
    // adds 0 to both period sums and 12 to sum(MYS-WLK), which runs over everything up to
    // December.
    const QString i = QStringLiteral("case when YW<>'' And TT>='202407' then 1 else 0 end");
    for (auto _ : state) {
        benchmark::DoNotOptimize(ReadRaw(db, QStringLiteral("Select sum(") + i + QStringLiteral("*MYS),sum(WLK*") + i
                                                 + QStringLiteral("),sum(MYS-WLK),FNO From PCH0 Where DOCASE<>'4' And "
                                                                  "F=-1 And FNO<>'' And TT<='202412' Group By FNO "
                                                                  "Order By FNO"),
                                         3, 1));
        benchmark::DoNotOptimize(ReadRaw(db, QStringLiteral("Select KNO,NA From CHKH1"), 0, 2));
    }
}

void BM_StockLevelReport(benchmark::State& state)
{
    KX_BENCH_ON_BOOK(BookOn(int(state.range(0))));
    OpenReport<CChNumRptDoc> report(db, 351, 1, {QStringLiteral("20241231"), QString(), QString(), QStringLiteral("1"),
                                                 QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1")});
    // The floor is the whole catalogue: Fill gives every item a lower and an upper level, so one
    // missing item fails the benchmark.
    Load(state, db, report, kItems);
}

void BM_RawStockLevels(benchmark::State& state)
{
    KX_BENCH_ON_BOOK(BookOn(int(state.range(0))));
    for (auto _ : state) {
        // Three separate reads, catalogue, levels and stock, with no join. The levels return two
        // rows per item, 20,000 in all, since all of them are dated '20240101' and pass the date
        // condition.
        benchmark::DoNotOptimize(ReadRaw(db, QStringLiteral("Select NUDOT,DJDOT,DWN,KNO,NA,GG,DW From CH Order By KNO"), 3, 4));
        benchmark::DoNotOptimize(ReadRaw(db, QStringLiteral("Select PR,KNO,CHX,T From Chnum Where T<='20241231'"), 1, 3));
        benchmark::DoNotOptimize(ReadRaw(db, QStringLiteral("Select sum(f*nu),KNO From PCH0 Where DOCASE<>'4' And "
                                                            "T<='20241231' Group By KNO"),
                                         1, 1));
    }
}

// An item ledger page of warehouse 07 over all its items (each item lies in one warehouse: 200
// items, 4,000 lines of 2024) with its opening, running balance and totals, beside the raw read
// of its lines in order and its opening sums.
void BM_ItemLedgerPage(benchmark::State& state)
{
    KX_BENCH_ON_BOOK(BookOn(int(state.range(0))));
    // Set up by hand and not through OpenReport, because this document is opened by
    // OpenWithParameters, which can fail. The template is again declared first so that it outlives
    // the document.
    CKxDocTemplate docTemplate(313, nullptr, nullptr, 154, false);
    CChBookDoc doc;
    doc.m_pTemplate = &docTemplate;
    doc.m_nTemplate = 154;
    doc.m_nModule = 7;
    doc.m_pDb = db;
    doc.InitDocument();
    // The last day and the warehouse are the only entries filled; the empty item entry leaves the
    // page over all the warehouse's items.
    if (!doc.OpenWithParameters({QStringLiteral("20241231"), QString(), QStringLiteral("07"), QString(), QString(),
                                 QString(), QString()})) {
        state.SkipWithError("not opened");
        return;
    }
    doc.LoadFormat();
    for (auto _ : state) {
        // BeforeLoad is repeated ahead of each LoadData and so belongs to the measured time.
        doc.BeforeLoad();
        doc.LoadData();
        // The lines are spread evenly, so warehouse 07 holds at least the whole quotient:
        // 200,000/50 = 4,000.
        if (doc.m_rows.size() < Moves() / kWarehouses) {
            state.SkipWithError("too few rows");
            return;
        }
    }
}

void BM_RawItemLedgerPage(benchmark::State& state)
{
    KX_BENCH_ON_BOOK(BookOn(int(state.range(0))));
    // Shared by the opening sums and the lines, so both cover the same rows and differ only in
    // their months.
    const QString where = QStringLiteral(" From PCH0 Where DOCASE<>'4' And KNO<>'' And LNO Like '07%'");
    for (auto _ : state) {
        // Fill writes nothing before 2024, so these sums run over no rows; an aggregate without
        // Group By still returns one row.
        benchmark::DoNotOptimize(ReadRaw(db, QStringLiteral("Select sum(f*nu),sum(f*my)") + where
                                                 + QStringLiteral(" And TT<'202401'"),
                                         2, 0));
        benchmark::DoNotOptimize(ReadRaw(db, QStringLiteral("Select F,RD,RN,NU,MY,T,TT,DH,YW,KNO,MRY") + where
                                                 + QStringLiteral(" And TT>='202401' And TT<='202412' "
                                                                  "Order By T,RD,DH,RN"),
                                         5, 6));
    }
}

// Arg is the kind passed to BookOn. Each report is registered next to its raw statement, and since
// the library runs benchmarks in this order by default, the two times stand together in the
// output.
BENCHMARK(BM_StockBalanceReport)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawStockBalance)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StockTurnoverReport)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawStockTurnover)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReceivableTurnoverReport)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawReceivableTurnover)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StockLevelReport)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawStockLevels)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ItemLedgerPage)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawItemLedgerPage)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

// 实收货款明细表 over the year: one row per received sale (a sixth of the movements) with the
// customer's and the account's names.
void BM_MoneyDetailList(benchmark::State& state)
{
    KX_BENCH_ON_BOOK(BookOn(int(state.range(0))));
    OpenReport<CChDeshMxbDoc> report(db, 162, 163,
                                     {QStringLiteral("202401"), QStringLiteral("202412"), QString(), QString(),
                                      QStringLiteral("0"), QStringLiteral("1"), QString(), QString()});
    // A received sale needs s%3=2 and an odd s, that is s%6=5: 33,333 of 200,000 movements. A
    // seventh, 28,571, lies safely below that.
    Load(state, db, report, Moves() / 7);
}

void BM_RawMoneyDetailList(benchmark::State& state)
{
    KX_BENCH_ON_BOOK(BookOn(int(state.range(0))));
    for (auto _ : state) {
        // F=-1 keeps every third movement and OPR5<>'' the odd ones among them. DH is in the
        // grouping and unique, so each group is a single movement.
        benchmark::DoNotOptimize(
            ReadRaw(db, QStringLiteral("Select sum(WLK),T,DH,YW,F,FNO,JNO,MRY,OPR5,OPR6,HDO,TT,LNO From PCH0 Where "
                                       "DOCASE<>'4' And F=-1 And (YW='0' Or YW='7') And OPR5<>'' And TT>='202401' "
                                       "And TT<='202412' Group By T,RD,DH,YW,F,FNO,JNO,MRY,OPR5,OPR6,HDO,TT,LNO "
                                       "Order By T,RD,DH"),
                    2, 12));
        benchmark::DoNotOptimize(ReadRaw(db, QStringLiteral("Select KNO,NA From CHKH1"), 0, 2));
        benchmark::DoNotOptimize(ReadRaw(db, QStringLiteral("Select KNO,NA From ChDesh"), 0, 2));
    }
}

BENCHMARK(BM_MoneyDetailList)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawMoneyDetailList)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

// The kept conditions of the sales summaries: July to December, by warehouse, 含税, the
// column summary's default columns at `perPage` 栏.
QStringList SummaryModes(int perPage)
{
    // 26 empty entries to begin with; the positions are the report's own, so an entry moved by one
    // sets a different condition.
    QStringList modes(26);
    modes[4] = QStringLiteral("-1");
    modes[7] = QStringLiteral("202407");
    modes[8] = QStringLiteral("202412");
    modes[11] = QStringLiteral("1");
    modes[12] = QStringLiteral("0");
    modes[13] = QStringLiteral("1");
    modes[15] = QString::number(perPage);
    // The column flags start at entry 16, so these are entries 16, 18, 19, 20 and 22; 17 and 21
    // stay empty and off.
    for (int flag : {0, 2, 3, 4, 6})
        modes[16 + flag] = QStringLiteral("1");
    return modes;
}

// 分类汇总表 of the sales by warehouse: one row per warehouse with the half-year's and the
// year's revenue, cost and margin.
void BM_GroupSummaryByWarehouse(benchmark::State& state)
{
    KX_BENCH_ON_BOOK(BookOn(int(state.range(0))));
    OpenReport<CChGrpRptDoc> report(db, 350, CStockDocEngine::EncodeDocType(-1, 0, 0), SummaryModes(0));
    // All 50 warehouses are required, not a part of them, because the movements reach every one.
    Load(state, db, report, kWarehouses);
}

void BM_RawGroupSummaryByWarehouse(benchmark::State& state)
{
    KX_BENCH_ON_BOOK(BookOn(int(state.range(0))));
    QString sums;
    // Two rounds over the same four columns: first the sums from July on, then those of the whole
    // year, eight in one pass. Each piece ends in a comma, so the group column can follow
    // directly.
    for (const char* c : {"MY", "TAX", "MYS", "TAXS"})
        sums += QStringLiteral("sum(case when TT>='202407' then ") + QLatin1String(c) + QStringLiteral(" else 0 end),");
    for (const char* c : {"MY", "TAX", "MYS", "TAXS"})
        sums += QStringLiteral("sum(") + QLatin1String(c) + QStringLiteral("),");
    for (auto _ : state) {
        benchmark::DoNotOptimize(ReadRaw(db, QStringLiteral("Select ") + sums
                                                 + QStringLiteral("LNO From PCH0 Where YW='0' And F=-1 And DOCASE<>'4' "
                                                                  "And LNO<>'' And TT<='202412' Group By LNO Order By LNO"),
                                         8, 1));
        benchmark::DoNotOptimize(ReadRaw(db, QStringLiteral("Select KNO,NA From ChLb"), 0, 2));
    }
}

// 栏分类汇总表 of the sales over the 50 warehouses: one row per item, the group columns of
// the first page of 50 栏 and the totals over all warehouses.
void BM_ColumnSummaryOverWarehouses(benchmark::State& state)
{
    KX_BENCH_ON_BOOK(BookOn(int(state.range(0))));
    OpenReport<CChColRptDoc> report(db, 352, CStockDocEngine::EncodeDocType(-1, 0, 0), SummaryModes(50));
    // The group codes decide which columns the report has, so they are loaded before the format.
    // Exactly 50 are expected, as many as SummaryModes puts on a page, so that the first page
    // shows every warehouse.
    if (!report.doc.LoadGroupCodes() || report.doc.m_groupCodes.GetSize() != kWarehouses) {
        state.SkipWithError("no warehouses");
        return;
    }
    // OpenReport has already read the format once, but before the group codes were there; it is
    // read again with them.
    report.doc.LoadFormat();
    Load(state, db, report, kItems / 2);
}

void BM_RawColumnSummaryOverWarehouses(benchmark::State& state)
{
    KX_BENCH_ON_BOOK(BookOn(int(state.range(0))));
    for (auto _ : state) {
        // Grouping by item and warehouse gives no more rows than items, up to 10,000, since an
        // item lies in one warehouse only.
        benchmark::DoNotOptimize(ReadRaw(db, QStringLiteral("Select sum(NU),sum(MY),sum(TAX),sum(MYS),sum(TAXS),KNO,LNO "
                                                            "From PCH0 Where YW='0' And F=-1 And DOCASE<>'4' And "
                                                            "LNO<>'' And TT<='202412' Group By KNO,LNO "
                                                            "Order By KNO,LNO"),
                                         5, 2));
        benchmark::DoNotOptimize(ReadRaw(db, QStringLiteral("Select NUDOT,DJDOT,DWN,KNO,NA,GG,DW From CH"), 3, 4));
        benchmark::DoNotOptimize(ReadRaw(db, QStringLiteral("Select KNO,NA From ChLb"), 0, 2));
    }
}

BENCHMARK(BM_GroupSummaryByWarehouse)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawGroupSummaryByWarehouse)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColumnSummaryOverWarehouses)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawColumnSummaryOverWarehouses)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

// 采购单汇总表 of December with the year-to-date block: all 10,000 items, each with its
// December and its year's sums, beside the raw grouped statement of the same sums and the
// catalogue read.
void BM_BusinessSummary(benchmark::State& state)
{
    KX_BENCH_ON_BOOK(BookOn(int(state.range(0))));
    // The entries set below by number reach up to 39, so kFixedOpenItems has to be at least 40.
    QStringList items(CChMxbDoc::kFixedOpenItems, QString());
    items[CChMxbDoc::ShowCost] = items[CChMxbDoc::ShowSales] = items[CChMxbDoc::CostInclTax] = QStringLiteral("1");
    items[CChMxbDoc::ShowYearToDate] = QStringLiteral("1");
    items[35] = QStringLiteral("-1");
    // Whole days here, not months: the report's dates are compared with T and not with TT.
    items[38] = QStringLiteral("20241201");
    items[39] = QStringLiteral("20241231");
    OpenReport<CChRptDoc> report(db, 167, CStockDocEngine::EncodeDocType(1, 0, 0), items);
    // Every item is expected, which the year's sums provide even for an item without a December
    // row.
    Load(state, db, report, kItems);
}

void BM_RawBusinessSummary(benchmark::State& state)
{
    KX_BENCH_ON_BOOK(BookOn(int(state.range(0))));
    QString sums;
    // Six columns twice, twelve sums: the first six count rows from 1 December, the other six
    // everything up to 31 December. The count 12 passed to ReadRaw follows from these two lists.
    for (const char* c : {"NU", "MY", "TAX", "MYM", "MYS", "TAXS"})
        sums += QStringLiteral("sum(case when T>='20241201' then ") + QLatin1String(c) + QStringLiteral(" else 0 end),");
    for (const char* c : {"NU", "MY", "TAX", "MYM", "MYS", "TAXS"})
        sums += QStringLiteral("sum(") + QLatin1String(c) + QStringLiteral("),");
    for (auto _ : state) {
        benchmark::DoNotOptimize(ReadRaw(db, QStringLiteral("Select ") + sums
                                                 + QStringLiteral("KNO From PCH0 Where YW='0' And F=1 And DOCASE<>'4' "
                                                                  "And KNO<>'' And T<='20241231' Group By KNO Order By KNO"),
                                         12, 1));
        benchmark::DoNotOptimize(ReadRaw(db, QStringLiteral("Select NUDOT,DJDOT,DWN,KNO,NA,GG,DW From CH"), 3, 4));
    }
}

BENCHMARK(BM_BusinessSummary)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawBusinessSummary)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The busy window of a load needs a screen; none is drawn.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The application object has to exist before any document opens a window, and it outlives the
    // books, which are reset below.
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tavq"));
    // A local object installed as the current state for the run; it is taken out again before main
    // returns, so no pointer to it remains.
    CKxTabState rights;
    CKxTabState* previous = SetKxTabState(&rights);
    // The operator '101' is the one Fill writes into the movements, and 2024 below is the year of
    // all of them.
    KxContext().SetOperator(QStringLiteral("101"), QString());
    GetAppEnvironment().m_nPY = 2024;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The context lets go of its database before the books that own the connections are reset.
    KxContext().SetDatabase(nullptr);
    g_books.Reset();
    SetKxTabState(previous);
    return 0;
}
