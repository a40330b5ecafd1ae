// The inventory reports' figure sets on a book of KX_BENCH_STOCK_MOVES movements (default
// 200,000) over 10,000 items and 2,000 customers, SQLite (kind 0) and PostgreSQL (kind 2),
// each beside the raw grouped statement over the same lines: item balances, the 54-series
// item turnover, customer turnover, grouped period sums, and a 5,000-line item ledger beside
// the raw read of its lines.
//
// Renumbering: 20,000 purchases of one series stored in reverse date order renumbered by the
// engine (read, scratch table, one update per table, strip, under the locks) beside the raw
// updates that give both tables the same numbers.
//
// Carry-forward: the same movements with their warehouses, items and partners in the code
// tables, carried into an empty new-year file by the engine (balances, code checks, copies
// counted, one transaction) beside CopyDatabaseTable of the same rows, the raw grouped
// statements of the two balances and the batched insert of their rows.
//
// PostgreSQL: KX_TEST_PGHOST, KX_TEST_PGPORT, KX_TEST_PGUSER, as bench/run sets them.

#include "AccountingPeriods.h"
#include "ChCatalogue.h"
#include "ChCodeTables.h"
#include "CopyDatabaseTable.h"
#include "InventoryParams.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxRecordset.h"
#include "KxTabState.h"
#include "KxTransaction.h"
#include "NewDataFile.h"
#include "OperatingEnvironment.h"
#include "StockDocEngine.h"
#include "SysCsParam.h"
#include "VoucherRows.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

namespace {

using namespace KxBench;

// The variable is read anew on each call. Unset, non-numeric, zero and negative values all take
// the 200,000 default, because qEnvironmentVariableIntValue gives 0 for text it can't parse.
int Moves()
{
    const int n = qEnvironmentVariableIntValue("KX_BENCH_STOCK_MOVES");
    return n > 0 ? n : 200000;
}
// Besides shaping the data, kLedgerLines is the least row count BM_ItemLedger5000 accepts. A
// KX_BENCH_STOCK_MOVES below 5,000 leaves item L0001 with fewer lines than that.
constexpr int kItems = 10000, kCustomers = 2000, kLedgerLines = 5000;

BookSet g_books;

// Movement s: the first kLedgerLines of item "L0001", the others item s % kItems; customer s %
// kCustomers; every third one a sale, the others purchases; months of 2024 by s.
bool Fill(CKxDatabase* db)
{
    if (!CreateStockDocTable(db, 0, false) || !CSysCsParam::EnsureTables(db)
        || !CAccountingPeriods(db, 7).CreateTable())
        return false;
    const bool pg = db->IsServer();
    // Zero-padded text of an integer expression in each dialect. The inner parentheses matter on
    // PostgreSQL, where ::text binds tighter than + or %; without them only the last operand of
    // 1+s%12 would be cast.
    const auto pad = [pg](const QString& expr, int width) {
        return pg ? QStringLiteral("lpad((") + expr + QStringLiteral(")::text,") + QString::number(width)
                        + QStringLiteral(",'0')")
                  : QStringLiteral("printf('%0") + QString::number(width) + QStringLiteral("d',") + expr + u')';
    };
    // Worked row, s = 5000: 5000%3 = 2 makes it a sale (F -1), 1+5000%12 = 9 gives T 20240915 and
    // TT 202409, the customer is C1000 and the item 05000. NU is 1+5000%7 = 3, MY 3*2 = 6, MYS 3*3
    // = 9 and WLK 3*0 = 0.
    const QString n = QString::number(Moves()), ledger = QString::number(kLedgerLines);
    // Since 3 divides 12, the month also fixes the direction: s%12 of 2, 5, 8 and 11 are the
    // sales, so these fall in months 03, 06, 09 and 12 alone. WLK is zero for even s, which leaves
    // sales with a WLK in 06 and 12. Changing either modulus shifts what the period sums below
    // find.
    const QString month = pad(QStringLiteral("1+s%12"), 2);
    const QString select =
        QStringLiteral("Select '0',Case When s%3=2 Then -1 Else 1 End,'2024'||") + month + QStringLiteral("||'15','2024'||")
        + month + QStringLiteral(",'01','C'||") + pad(QStringLiteral("s%") + QString::number(kCustomers), 4) + u','
        + pad(QStringLiteral("s"), 9) + QStringLiteral(",0,1,Case When s<") + ledger + QStringLiteral(" Then 'L0001' Else ")
        + pad(QStringLiteral("s%") + QString::number(kItems), 5)
        + QStringLiteral(" End,1+s%7,(1+s%7)*(2+s%5),(1+s%7)*0.17,(1+s%7)*(3+s%5),(1+s%7)*(s%2),'','0','101'");
    // The order must match the select list above term by term; the eighteen columns are filled by
    // position.
    const QString columns = QStringLiteral("Insert Into PCH0(YW,F,T,TT,LNO,FNO,DH,RD,RN,KNO,NU,MY,TAX,MYS,WLK,HDO,DOCASE,"
                                           "OPR0) ");
    // Both row sources yield s = 0 to n-1. generate_series includes its upper bound, hence the -1,
    // while the recursive query for SQLite stops once s+1 reaches n.
    const QString from = pg ? QStringLiteral(" From generate_series(0,") + n + QStringLiteral("-1) s")
                            : QStringLiteral(" From g");
    const QString with = pg ? QString()
                            : QStringLiteral("With Recursive g(s) As (Select 0 Union All Select s+1 From g Where s+1<")
                                  + n + QStringLiteral(") ");
    // One statement inserts the whole book within a transaction. Analyze follows the commit, so
    // that the planner's statistics describe the filled table for engine and raw statements alike.
    CKxTransaction tx(db);
    return tx.IsActive() && db->ExecuteNative(with + columns + select + from) && tx.Commit()
           && db->ExecuteNative(QStringLiteral("Analyze"));
}

CKxDatabase* BookOn(int kind)
{
    return g_books.On(kind, QStringLiteral("stockq.vuz"), QStringLiteral("kxbench_stockq"), Fill);
}

constexpr int kRenumbered = 20000;
BookSet g_renumberBooks;

// Five digits hold every number used here, the largest being 20000. The expression is bracketed
// before the cast for the same reason as in Fill.
QString Pad(CKxDatabase* db, const QString& expr)
{
    return db->IsServer() ? QStringLiteral("lpad((") + expr + QStringLiteral(")::text,5,'0')")
                          : QStringLiteral("printf('%05d',") + expr + u')';
}

// Every number the reverse of its place: the numbering a renumbering turns round.
bool Reverse(CKxDatabase* db)
{
    // 20001 is kRenumbered + 1, so RD 1 becomes 20000 and RD 20000 becomes 00001. Another
    // kRenumbered needs this constant changed too, along with the expected numbers in
    // BM_Renumber20000. PCH0 and DCH0 get the same expression, which keeps a document's number
    // equal in both.
    const QString n = Pad(db, QStringLiteral("20001-RD"));
    return db->ExecuteNative(QStringLiteral("Update PCH0 Set DH=") + n)
           && db->ExecuteNative(QStringLiteral("Update DCH0 Set DH=") + n);
}

// Creates the six stock tables, the parameter and lock tables and one parameter row, then writes
// the same 20,000 documents to PCH0 and DCH0. DH goes in empty and is set by Reverse before the
// commit, so a book never commits without its numbers.
bool FillRenumber(CKxDatabase* db)
{
    if (!CreateStockDocTable(db, 0, false) || !CreateStockDocTable(db, 0, true) || !CreateStockDocTable(db, 1, false)
        || !CreateStockDocTable(db, 1, true) || !CreateStockDocTable(db, 2, false) || !CreateStockDocTable(db, 2, true)
        || !CSysCsParam::EnsureTables(db) || !db->CreateLockTable()
        || !db->ExecuteNative(QStringLiteral("Insert Into SysCsTab(Cs,CsN,CsNa,CsVal,LPO) Values (4070,10,'8','1','')")))
        return false;
    const bool pg = db->IsServer();
    // The integer division s/100 puts 100 documents on each day: s = 0 to 99 on 1 January, s =
    // 19999 on day offset 199, which is 18 July in the leap year 2024. July starts at offset 182,
    // so it holds s = 18200 to 19999, 1,800 documents.
    const QString n = QString::number(kRenumbered);
    // Document s: one day each, day sequence s+1 (RD), one line.
    const QString select = QStringLiteral("Select '0',1,'2024'||") + (pg ? QStringLiteral("to_char(date '2024-01-01' + (s/100)::int,'MMDD')")
                                                                         : QStringLiteral("strftime('%m%d',date('2024-01-01','+'||(s/100)||' days'))"))
                           + QStringLiteral(",'2024'||") + (pg ? QStringLiteral("to_char(date '2024-01-01' + (s/100)::int,'MM')")
                                                              : QStringLiteral("strftime('%m',date('2024-01-01','+'||(s/100)||' days'))"))
                           + QStringLiteral(",'01','','','','',s+1,1,'A',1,10,'','0'");
    const QString columns = QStringLiteral("(YW,F,T,TT,LNO,FNO,FNO2,JNO,DH,RD,RN,KNO,NU,MY,HDO,DOCASE) ");
    const QString from = pg ? QStringLiteral(" From generate_series(0,") + n + QStringLiteral("-1) s") : QStringLiteral(" From g");
    const QString with = pg ? QString()
                            : QStringLiteral("With Recursive g(s) As (Select 0 Union All Select s+1 From g Where s+1<") + n
                                  + QStringLiteral(") ");
    CKxTransaction tx(db);
    return tx.IsActive() && db->ExecuteNative(with + QStringLiteral("Insert Into PCH0") + columns + select + from)
           && db->ExecuteNative(with + QStringLiteral("Insert Into DCH0") + columns + select + from) && Reverse(db)
           && tx.Commit();
}

CKxDatabase* RenumberBookOn(int kind)
{
    return g_renumberBooks.On(kind, QStringLiteral("renum.vuz"), QStringLiteral("kxbench_renum"), FillRenumber);
}

void BM_Renumber20000(benchmark::State& state)
{
    // The macro supplies the db used below, from the book expression it is given. The argument is
    // the database kind.
    KX_BENCH_ON_BOOK(RenumberBookOn(int(state.range(0))));
    // The number width of this book's parameters, not of the book read before.
    ResetInventoryParamCache();
    const int layouts[2] = {-1, -1};
    for (auto _ : state) {
        // A run leaves the numbers in date order, so they are turned round again before each one;
        // otherwise later iterations would renumber a book already in order. The pause keeps these
        // two updates out of the figure.
        state.PauseTiming();
        const bool reversed = Reverse(db);
        state.ResumeTiming();
        QString message;
        if (!reversed || !CStockDocEngine::RenumberSides(db, layouts, 1, &message)) {
            state.SkipWithError(qPrintable(message));
            return;
        }
    }
    // The check reads the result of the last iteration, outside the timing. RD 1 is the first
    // document of January and must be 00001. Numbers restart each month, so RD 20000 must be 01800
    // and not 20000. It looks at DCH0, the second of the two tables.
    QStringList lists[1];
    db->QueryStringColumns(QStringLiteral("Select rtrim(DH) From DCH0 Where RD=1 Or RD=20000 Order By RD"), lists, 1);
    // Monthly series (parameter 6): the last document is the 1,800th of July.
    if (lists[0].join(u',') != QStringLiteral("00001,01800"))
        state.SkipWithError(qPrintable(QStringLiteral("not in date order: ") + lists[0].join(u',')));
}

void BM_RawRenumber20000(benchmark::State& state)
{
    KX_BENCH_ON_BOOK(RenumberBookOn(int(state.range(0))));
    // The number is the padded RD itself, running through the whole year: RD 20000 gets 20000
    // where the engine gives 01800. What compares is the work of rewriting 20,000 rows in each
    // table. There is no Where, so every row is rewritten whatever the previous run left, and no
    // reset is needed.
    const QString n = Pad(db, QStringLiteral("RD"));
    for (auto _ : state) {
        CKxTransaction tx(db);
        if (!tx.IsActive() || !db->ExecuteNative(QStringLiteral("Update PCH0 Set DH=") + n)
            || !db->ExecuteNative(QStringLiteral("Update DCH0 Set DH=") + n) || !tx.Commit())
            state.SkipWithError("raw update failed");
    }
}

// Reads every row of a raw statement, as a report would.
int ReadRaw(CKxDatabase* db, const QString& sql, int decimals, int texts)
{
    // The recordset is sized by column type: integers, decimals, texts. A statement passed in must
    // therefore list its decimals first and its texts last, with the counts matching. No integer
    // columns are declared, so a caller that selects F counts it among the texts.
    CKxRecordset rs(0, decimals, texts, db);
    int n = 0;
    if (rs.Open(sql))
        for (; !rs.IsEOF(); rs.MoveNext())
            ++n;
    // A statement that can't be opened gives 0, the same as one without rows. Callers hand the
    // count to DoNotOptimize so that the reading isn't optimised away.
    return n;
}

void BM_ItemBalances(benchmark::State& state)
{
    KX_BENCH_ON_BOOK(BookOn(int(state.range(0))));
    for (auto _ : state) {
        QStringList items;
        QList<double> sums[3];
        // The result must be positive, so an empty answer counts as a failure just as an error
        // does. The lists are declared inside the loop, which gives each run empty ones.
        if (CStockDocEngine::QueryItemBalances(db, QStringLiteral("20241231"), 0, QString(), QString(), QString(),
                                               QString(), &items, sums)
            <= 0)
            state.SkipWithError("no balances");
    }
}

void BM_RawItemBalances(benchmark::State& state)
{
    KX_BENCH_ON_BOOK(BookOn(int(state.range(0))));
    // Multiplying by F (1 or -1) nets sales against purchases. Every row of this book passes the
    // filters, as DOCASE is '0', KNO is filled and all dates lie in 2024. With the default size
    // that makes 10,001 groups: the 10,000 numbered items and L0001.
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadRaw(db, QStringLiteral("Select sum(f*nu),sum(f*my),sum(f*tax),KNO From PCH0 "
                                                            "Where DOCASE<>'4' And KNO<>'' And T<='20241231' Group By KNO"),
                                         3, 1));
}

void BM_ItemTurnover54(benchmark::State& state)
{
    KX_BENCH_ON_BOOK(BookOn(int(state.range(0))));
    for (auto _ : state) {
        QStringList items;
        QList<double> table[CStockDocEngine::kItemMovementArrays];
        if (CStockDocEngine::QueryItemBalanceMovements(db, QStringLiteral("20240701"), QStringLiteral("20241231"), 0,
                                                       QString(), QString(), QString(), QString(), &items, table)
            <= 0)
            state.SkipWithError("no turnover");
    }
}

void BM_RawItemTurnover(benchmark::State& state)
{
    KX_BENCH_ON_BOOK(BookOn(int(state.range(0))));
    // This factor turns a sum into a period sum, so that one scan gives both the totals to the end
    // date and the movement since 1 July. A line dated 20240615 adds to the first three sums and 0
    // to the last three; one dated 20240715 adds to all six.
    const QString m = QStringLiteral("*case when T>='20240701' And YW<>'' then 1 else 0 end");
    // Grouping by F and YW keeps purchases and sales of an item in separate rows. The six sums are
    // the decimals, and F, YW and KNO are read as the three texts.
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadRaw(db, QStringLiteral("Select sum(nu),sum(my),sum(tax),sum(nu") + m
                                                 + QStringLiteral("),sum(my") + m + QStringLiteral("),sum(tax") + m
                                                 + QStringLiteral("),F,YW,KNO From PCH0 Where DOCASE<>'4' And KNO<>'' "
                                                                  "And T<='20241231' Group By KNO,YW,F Order By KNO,YW,F"),
                                         6, 3));
}

void BM_CustomerTurnover(benchmark::State& state)
{
    KX_BENCH_ON_BOOK(BookOn(int(state.range(0))));
    for (auto _ : state) {
        QStringList codes;
        QList<double> sums[4];
        // The -1 is the F value of the sales, the same side the raw statement selects with F=-1.
        if (CStockDocEngine::QueryAccountBalanceMovements(db, -1, QStringLiteral("20240701"), QStringLiteral("20241231"),
                                                          0, QString(), QString(), &codes, sums)
            <= 0)
            state.SkipWithError("no turnover");
    }
}

void BM_RawCustomerTurnover(benchmark::State& state)
{
    KX_BENCH_ON_BOOK(BookOn(int(state.range(0))));
    // Limits the first two sums to the period, while MYS-WLK runs from the start of the book. Sale
    // s = 11 (December, MYS 20, WLK 5) gives 20, 5 and 15. Sale s = 5 (June, MYS 18, WLK 6) gives
    // 0, 0 and 12.
    const QString i = QStringLiteral("case when YW<>'' And T>='20240701' then 1 else 0 end");
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadRaw(db, QStringLiteral("Select sum(") + i + QStringLiteral("*MYS),sum(WLK*") + i
                                                 + QStringLiteral("),sum(MYS-WLK),FNO From PCH0 Where DOCASE<>'4' And "
                                                                  "F=-1 And FNO<>'' And T<='20241231' Group By FNO"),
                                         3, 1));
}

void BM_GroupedSums(benchmark::State& state)
{
    KX_BENCH_ON_BOOK(BookOn(int(state.range(0))));
    const QString dates[2] = {QStringLiteral("202407"), QStringLiteral("202412")};
    // Built once before the loop, so the filter's construction isn't part of the measured time.
    const QString filter =
        CStockDocEngine::BuildDocFilter(0, -1, CStockDocEngine(), nullptr, nullptr, nullptr, QString(), db);
    for (auto _ : state) {
        CStockDocEngineArray period, all;
        if (CStockDocEngine::QueryGroupedPeriodTotals(db, 0, QStringLiteral("FNO"), dates, filter, &period, &all) <= 0)
            state.SkipWithError("no sums");
    }
}

void BM_RawGroupedSums(benchmark::State& state)
{
    KX_BENCH_ON_BOOK(BookOn(int(state.range(0))));
    QString list;
    // Ten sums from 202407 on, then the same ten without a lower limit. Each term ends with a
    // comma, so FNO must follow the list directly in the statement. The twenty sums are the 20
    // decimals passed to ReadRaw and FNO is its one text; adding a column to both lists raises
    // that count by two.
    for (const char* c : {"NU", "MY", "TAX", "MYM", "MYPERCENT", "MYS", "TAXS", "WLK", "KNU0", "KNU1"})
        list += QStringLiteral("sum(case when Left(TT,6)>='202407' then ") + QLatin1String(c) + QStringLiteral(" else 0 end),");
    for (const char* c : {"NU", "MY", "TAX", "MYM", "MYPERCENT", "MYS", "TAXS", "WLK", "KNU0", "KNU1"})
        list += QStringLiteral("sum(") + QLatin1String(c) + QStringLiteral("),");
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadRaw(db, QStringLiteral("Select ") + list + QStringLiteral("FNO From PCH0 Where YW='0' "
                                                                 "And F=-1 And FNO<>'' And Left(TT,6)<='202412' Group By "
                                                                 "FNO Order By FNO"),
                                         20, 1));
}

void BM_ItemLedger5000(benchmark::State& state)
{
    KX_BENCH_ON_BOOK(BookOn(int(state.range(0))));
    CStockLedgerRequest r;
    // The request covers all twelve months of 2024, and so every line Fill gave to L0001.
    r.dated = true;
    r.year = QStringLiteral("2024");
    r.months[0] = QStringLiteral("01");
    r.months[1] = QStringLiteral("12");
    r.item = QStringLiteral("L0001");
    for (auto _ : state) {
        QList<CBookRow> rows;
        // This is a lower limit, not an exact count: a ledger with more rows than the item has
        // movements passes.
        if (CStockDocEngine::LoadItemLedger(db, r, &rows) < kLedgerLines)
            state.SkipWithError("ledger too short");
    }
}

void BM_RawItemLedger5000(benchmark::State& state)
{
    KX_BENCH_ON_BOOK(BookOn(int(state.range(0))));
    // RD is 0 and RN is 1 on every line of this book, so within one date DH decides the order,
    // which is the order of s.
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadRaw(db, QStringLiteral("Select NU,MY,TAX,T,TT,DH,MRY From PCH0 Where DOCASE<>'4' "
                                                            "And KNO='L0001' And YW<>'' Order By T,RD,DH,RN"),
                                         3, 4));
}

BookSet g_carryBooks, g_carryTargets;

// The book of the queries with the code tables of its warehouse, items and partners, and the
// other stock tables the carry copies from.
bool FillCarry(CKxDatabase* db)
{
    // Fill comes first because the code tables below are drawn from its PCH0 rows. It commits on
    // its own, before the second transaction starts. The loop that follows covers the table Fill
    // created as well, so CreateStockDocTable has to succeed on an existing table.
    if (!Fill(db))
        return false;
    for (int c = 0; c < 3; ++c)
        for (bool d : {false, true})
            if (!CreateStockDocTable(db, c, d))
                return false;
    CCh items;
    CChLb warehouses(0);
    CChKh suppliers(0), customers(1);
    if (!items.CreateTable(db, 0) || !warehouses.CreateTable(db, 0) || !suppliers.CreateTable(db, 0)
        || !customers.CreateTable(db, 1))
        return false;
    // The codes come from the movements themselves, so each item, partner and the one warehouse 01
    // has its entry. Partners go into both CHKH0 and CHKH1, because the same FNO codes occur on
    // purchases and on sales.
    CKxTransaction tx(db);
    return tx.IsActive()
           && db->ExecuteNative(QStringLiteral("Insert Into CH(KNO,NA) Select distinct KNO,KNO From PCH0"))
           && db->ExecuteNative(QStringLiteral("Insert Into ChLb(HDO,KNO,NA) Values ('','01','01')"))
           && db->ExecuteNative(QStringLiteral("Insert Into CHKH0(HDO,KNO,NA) Select distinct '',FNO,FNO From PCH0"))
           && db->ExecuteNative(QStringLiteral("Insert Into CHKH1(HDO,KNO,NA) Select distinct '',FNO,FNO From PCH0"))
           && tx.Commit() && db->ExecuteNative(QStringLiteral("Analyze"));
}

// The receiving file has the stock tables without rows, an accounting periods table and a SysTab
// row for 2025, the year after the movements. EmptyTarget later clears the stock tables and leaves
// the other two as they are.
bool FillTarget(CKxDatabase* db)
{
    for (int c = 0; c < 3; ++c)
        for (bool d : {false, true})
            if (!CreateStockDocTable(db, c, d))
                return false;
    return CAccountingPeriods(db, 7).CreateTable() && db->ExecuteNative(QStringLiteral("Create Table SysTab(PY Int,MM Int)"))
           && db->ExecuteNative(QStringLiteral("Insert Into SysTab(PY,MM) Values(2025,0)"));
}

// Each carry run writes into these tables, so they are emptied before the next one. Without this,
// rows of earlier runs would pile up and the row counter would grow with the number of iterations.
bool EmptyTarget(CKxDatabase* db)
{
    for (int c = 0; c < 3; ++c)
        for (bool d : {false, true})
            if (!db->ExecuteNative(QStringLiteral("Delete From ") + GetStockDocTableName(c, d)))
                return false;
    return true;
}

CKxDatabase* CarryBookOn(int kind)
{
    return g_carryBooks.On(kind, QStringLiteral("carry.vuz"), QStringLiteral("kxbench_carry"), FillCarry);
}

CKxDatabase* CarryTargetOn(int kind)
{
    return g_carryTargets.On(kind, QStringLiteral("carry2025.vuz"), QStringLiteral("kxbench_carry2025"), FillTarget);
}

void BM_CarryForward(benchmark::State& state)
{
    KX_BENCH_ON_BOOK(CarryBookOn(int(state.range(0))));
    // Source and target are separate databases of the same kind, and both must exist before the
    // loop starts.
    CKxDatabase* target = CarryTargetOn(int(state.range(0)));
    if (!target) {
        state.SkipWithError("no target");
        return;
    }
    for (auto _ : state) {
        // Clearing the rows of the previous run and the finishers is preparation and stays outside
        // the timing.
        state.PauseTiming();
        const bool empty = EmptyTarget(target);
        ClearCarryForwardFinishers();
        state.ResumeTiming();
        QString message;
        QStringList notices;
        if (!empty || !CStockDocEngine::CarryForwardToNewYear(db, target, &message, &notices)) {
            state.SkipWithError(qPrintable(message));
            return;
        }
    }
    ClearCarryForwardFinishers();
    // The target is emptied before a run and not after it, so the rows of the last run are still
    // there to count.
    state.counters["rows"] = target->QueryInt(QStringLiteral("Select Count(*) From PCH0"));
}

void BM_RawCarryForward(benchmark::State& state)
{
    KX_BENCH_ON_BOOK(CarryBookOn(int(state.range(0))));
    CKxDatabase* target = CarryTargetOn(int(state.range(0)));
    if (!target) {
        state.SkipWithError("no target");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        const bool empty = EmptyTarget(target);
        state.ResumeTiming();
        CKxTransaction tx(target);
        bool ok = empty && tx.IsActive();
        // The book holds nothing but 2024 rows in PCH0, so neither this copy of the 2025 rows nor
        // the next one, from the tables of class 1, finds a row. They add the cost of their
        // statements; the rows written come from the two balances below.
        for (int c = 0; c < 3 && ok; ++c)
            for (bool d : {false, true})
                ok = ok && CopyDatabaseTable(db, target, GetStockDocTableName(c, d), QStringLiteral("Where Left(TT,4)='2025'"));
        for (bool d : {true, false})
            ok = ok && CopyDatabaseTable(db, target, GetStockDocTableName(1, d),
                                         QStringLiteral("Where Left(TT,4)<'2025' And (DOCASE='0' Or DOCASE='1')"));
        CStockDocEngineArray rows;
        // Three decimals and eight texts, each type numbered from 0: GetString(0) is HDO, 1 is LNO
        // and 4 is KNO. The other grouping columns have one value throughout this book, so the
        // result is one row per item.
        CKxRecordset stock(0, 3, 8, db);
        ok = ok && stock.Open(QStringLiteral("Select Sum(F*NU),Sum(F*MY),Sum(F*TAX),rtrim(HDO),rtrim(LNO),rtrim(CHZ),"
                                             "rtrim(CHD),rtrim(KNO),rtrim(PNO),rtrim(QNO),rtrim(MNO) From PCH0 Where "
                                             "KNO<>'' And DOCASE<>'4' And Left(TT,4)<='2024' Group By HDO,LNO,CHZ,CHD,"
                                             "KNO,PNO,QNO,MNO"));
        for (; ok && !stock.IsEOF(); stock.MoveNext()) {
            CStockDocEngine r;
            r.NU = stock.GetDouble(0);
            r.MY = stock.GetDouble(1);
            r.TAX = stock.GetDouble(2);
            r.LNO = stock.GetString(1);
            r.KNO = stock.GetString(4);
            rows.append(r);
        }
        // One integer, one decimal and two texts, so F is GetInt(0), the sum GetDouble(0) and FNO
        // GetString(1). The sum is WLK less the amount, MY for purchases and MYS for sales: sale s
        // = 11 gives 5-20 = -15. A partner with both directions yields two rows, about 4,000 in
        // the default book.
        CKxRecordset partners(1, 1, 2, db);
        ok = ok && partners.Open(QStringLiteral("Select F,sum(WLK-case when F=1 then MY else MYS end),rtrim(HDO),"
                                                "rtrim(FNO) From PCH0 Where DOCASE<>'4' And FNO<>'' And (YW='' Or "
                                                "YW='0' Or YW='7') And Left(TT,4)<='2024' Group By F,HDO,FNO"));
        for (; ok && !partners.IsEOF(); partners.MoveNext()) {
            CStockDocEngine r;
            r.F = partners.GetInt(0);
            r.WLK = partners.GetDouble(0);
            r.FNO = partners.GetString(1);
            rows.append(r);
        }
        // Both sets of balances are inserted in one call, in the transaction opened at the top. A
        // failure in any earlier step leaves ok false, so neither the insert nor the commit is
        // tried.
        if (!ok || !CStockDocEngine::InsertRecords(target, 0, false, rows) || !tx.Commit()) {
            state.SkipWithError("raw carry failed");
            return;
        }
    }
}

// The argument is the database kind the functions read as state.range(0). Each engine case is
// followed by its raw counterpart, so their figures stand together in the output. The two
// renumberings share one book, which is harmless in either order, because the engine case reverses
// the numbers first and the raw one overwrites them all.
BENCHMARK(BM_Renumber20000)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawRenumber20000)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ItemBalances)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawItemBalances)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ItemTurnover54)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawItemTurnover)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CustomerTurnover)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawCustomerTurnover)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GroupedSums)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawGroupedSums)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ItemLedger5000)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawItemLedger5000)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CarryForward)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawCarryForward)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tavq"));
    // The state lives on main's stack, so the previous pointer is kept and put back before
    // returning; otherwise the global would point to a dead object.
    CKxTabState rights;
    CKxTabState* previous = SetKxTabState(&rights);
    // The same operator code that Fill writes to OPR0. The year set next is the one all generated
    // movements lie in.
    KxContext().SetOperator(QStringLiteral("101"), QString());
    GetAppEnvironment().m_nPY = 2024;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The context lets go of its database before the books are released, so it doesn't keep a
    // pointer to one that is gone. The book sets are globals; resetting them here closes them
    // while the QCoreApplication still exists, not during static destruction after main.
    KxContext().SetDatabase(nullptr);
    g_books.Reset();
    g_renumberBooks.Reset();
    g_carryTargets.Reset();
    g_carryBooks.Reset();
    SetKxTabState(previous);
    return 0;
}
