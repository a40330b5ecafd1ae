// The stock document lines of a large book, SQLite (kind 0) and PostgreSQL (kind 2): 200,000
// rows of PCH0 (KX_BENCH_STOCK_LINES changes the count), loaded as records by
// CStockDocEngine::LoadRecords beside the raw select of the same columns in the same order;
// and the sales prices of 10,000 items on 12 dates in 3 price kinds, the values around a date
// read by CChxjRecord::ReadAtDate beside the raw ordered select; and the accounting class of a
// catalogue group of 2,000 items changed as dialog 816 saves it (CCh::DoModify), carried into
// 1,000,000 stock lines (KX_BENCH_CLASS_LINES), beside the bare UPDATEs of the same tables.
//
// PostgreSQL: KX_TEST_PGHOST, KX_TEST_PGPORT, KX_TEST_PGUSER, as bench/run sets them; without
// them that case is skipped.

#include "ChCatalogue.h"
#include "ChCodeTables.h"
#include "ChDataType.h"
#include "ChxjRecord.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxRecordset.h"
#include "KxTabState.h"
#include "KxTransaction.h"
#include "StockDocEngine.h"
#include "SysCsParam.h"
#include "UnattendedPrompt.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <memory>

namespace {

using namespace KxBench;

// An unset, non-numeric, zero or negative setting gives 200,000. Fill writes this many lines and
// the benchmarks expect to read the same number back, so the variable must stay unchanged during a
// run.
int Lines()
{
    const int n = qEnvironmentVariableIntValue("KX_BENCH_STOCK_LINES");
    return n > 0 ? n : 200000;
}

BookSet g_books;

// With 12 dates and 3 kinds this makes 360,000 price rows. The item codes have five digits, which
// 10,000 items fit.
constexpr int kPriceItems = 10000;

// Every item has a price in each of 3 kinds on the 15th of every month of 2024.
bool FillPrices(CKxDatabase* db)
{
    if (!CChxjRecord::CreateTable(db, 0))
        return false;
    // The row number s is split into its parts: s/36 is the item, (s/3)%12 the month and s%3 the
    // kind, so no combination comes twice. For s=100 that is item 00002, 20241015, kind 2 and a
    // price of 100*0.5=50.
    const QString n = QString::number(kPriceItems * 12 * 3);
    const QString columns = QStringLiteral("Insert Into Chxj(KNO,CHZ,CHD,DW,T,CHX,PR,OPR0,OPR1) ");
    if (db->IsServer())
        return db->ExecuteNative(columns + QStringLiteral(
                                     "Select lpad((s/36)::text,5,'0'),'','','0','2024'||lpad((1+(s/3)%12)::text,2,'0')||'15',"
                                     "((s%3)+1)::text,(s%997)*0.5,'101','' From generate_series(0,")
                                 + n + QStringLiteral("-1) s"))
               && db->ExecuteNative(QStringLiteral("Analyze Chxj"));
    // The recursive query stands in for generate_series and gives the same numbers, 0 to n-1; the
    // expressions match those of the server branch, with printf in place of lpad.
    return db->ExecuteNative(QStringLiteral("With Recursive g(s) As (Select 0 Union All Select s+1 From g Where s+1<")
                             + n + QStringLiteral(") ") + columns
                             + QStringLiteral("Select printf('%05d',s/36),'','','0','2024'||printf('%02d',1+(s/3)%12)||'15',"
                                              "((s%3)+1),(s%997)*0.5,'101','' From g"))
           && db->ExecuteNative(QStringLiteral("Analyze"));
}

bool Fill(CKxDatabase* db)
{
    // The prices are filled before the transaction below is opened, so they are not part of it.
    if (!CreateStockDocTable(db, 0, false) || !FillPrices(db))
        return false;
    const QString n = QString::number(Lines());
    const QString columns = QStringLiteral("Insert Into PCH0(YW,F,T,TT,LNO,DH,RD,RN,KNO,MRY,NU,MY,MYS,HDO,DOCASE,DW) ");
    CKxTransaction tx(db);
    if (db->IsServer())
        return tx.IsActive()
               && db->ExecuteNative(columns + QStringLiteral(
                                        "Select '0',1,'2024'||lpad((1+s%12)::text,2,'0')||'15','2024'||lpad((1+s%12)::text,2,'0'),"
                                        "'01',lpad((s/10)::text,4,'0'),s/10,s%10,lpad((s%10000)::text,5,'0'),'摘要',"
                                        "1+s%7,round((s*0.37)::numeric,2),0,'','0','0' From generate_series(0,")
                                    + n + QStringLiteral("-1) s"))
               && tx.Commit() && db->ExecuteNative(QStringLiteral("Analyze PCH0"));
    // The transaction is committed before Analyze, which on SQLite covers the whole book, prices
    // included; the server branch names PCH0, as FillPrices has already analysed Chxj.
    return tx.IsActive()
           && db->ExecuteNative(QStringLiteral("With Recursive g(s) As (Select 0 Union All Select s+1 From g Where s+1<")
                                + n + QStringLiteral(") ") + columns
                                + QStringLiteral("Select '0',1,'2024'||printf('%02d',1+s%12)||'15','2024'||printf('%02d',1+s%12),"
                                                 "'01',printf('%04d',s/10),s/10,s%10,printf('%05d',s%10000),'摘要',"
                                                 "1+s%7,round(s*0.37,2),0,'','0','0' From g"))
           && tx.Commit() && db->ExecuteNative(QStringLiteral("Analyze"));
}

CKxDatabase* BookOn(int kind)
{
    return g_books.On(kind, QStringLiteral("2024.vuz"), QStringLiteral("kxbench_stock"), Fill);
}

// Shared by the record loader and the raw select, so that both pay for the same sort. RD and RN
// together identify a filled line, which leaves no ties.
const QString kOrder = QStringLiteral("Order By T,RD,DH,RN");

void BM_LoadRecords(benchmark::State& state)
{
    KX_BENCH_ON_BOOK(BookOn(int(state.range(0))));
    for (auto _ : state) {
        CStockDocEngine r;
        // A new array in each round, so growing it and freeing it belong to the measured time.
        CStockDocEngineArray lines;
        // Fill sets DOCASE to '0' throughout, so the condition drops nothing and the count has to
        // equal Lines().
        const int n = r.LoadRecords(db, 0, false, QStringLiteral("Where DOCASE<>'4'"), kOrder, &lines);
        if (n != Lines())
            state.SkipWithError("not every line loaded");
        benchmark::DoNotOptimize(lines);
    }
    state.SetItemsProcessed(state.iterations() * Lines());
}

// The same columns, trimmed, into a recordset of the same shape; each row read once.
void BM_RawSelect(benchmark::State& state)
{
    KX_BENCH_ON_BOOK(BookOn(int(state.range(0))));
    // Wraps each name by replacing the commas: "A,B" becomes "rtrim(A),rtrim(B)". This holds as
    // long as the list is plain names, with no comma inside an expression.
    const QString texts = QStringLiteral("rtrim(") + GetStockDocFieldList(false, 2).replace(u',', QStringLiteral("),rtrim(")) + u')';
    const QString sql = QStringLiteral("Select ") + GetStockDocFieldList(false, 0) + u',' + GetStockDocFieldList(false, 1)
                        + u',' + texts + QStringLiteral(" From PCH0 Where DOCASE<>'4' ") + kOrder;
    for (auto _ : state) {
        // 3, 10 and 42 are the sizes of the three field lists selected above, in that order; a
        // column added to one of them needs its number raised here.
        CKxRecordset rs(3, 10, 42, db);
        int n = 0;
        double sum = 0;
        if (rs.Open(sql))
            for (; !rs.IsEOF(); rs.MoveNext()) {
                // The sum is there so that each row is really read and the work is not optimised
                // away; its value is not checked.
                sum += rs.GetDouble(0);
                ++n;
            }
        if (n != Lines())
            state.SkipWithError("not every line read");
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * Lines());
}

// Lies between the prices of 15 June and 15 July, so each item and kind has prices on both sides
// of it.
const QString kPriceDate = QStringLiteral("20240701");

void BM_ReadAtDate(benchmark::State& state)
{
    KX_BENCH_ON_BOOK(BookOn(int(state.range(0))));
    for (auto _ : state) {
        CChxjRecord reader;
        CChxjRecordArray around[2];
        reader.ReadAtDate(db, 0, QString(), QString(), kPriceDate, around);
        // One price for each item and kind, 10,000 * 3 = 30,000, however many dates lie on that
        // side.
        if (around[1].size() != kPriceItems * 3)
            state.SkipWithError("not every price found");
        benchmark::DoNotOptimize(around);
    }
}

// The same rows in the same order, each read once.
void BM_RawPriceSelect(benchmark::State& state)
{
    KX_BENCH_ON_BOOK(BookOn(int(state.range(0))));
    // Takes in the six dates from January to June, 180,000 rows, and not just the latest price. T
    // DESC puts the newest first within an item, DW and CHX.
    const QString sql = QStringLiteral("Select PR,rtrim(KNO),rtrim(CHZ),rtrim(CHD),rtrim(DW),rtrim(T),rtrim(CHX),rtrim(OPR0),"
                                       "rtrim(OPR1) From Chxj Where T<='")
                        + kPriceDate + QStringLiteral("' Order By KNO,DW,CHX,T DESC");
    for (auto _ : state) {
        CKxRecordset rs(0, 1, 8, db);
        double sum = 0;
        if (rs.Open(sql))
            for (; !rs.IsEOF(); rs.MoveNext())
                sum += rs.GetDouble(0);
        benchmark::DoNotOptimize(sum);
    }
}

// Best a multiple of 5: the lines are dealt out to five groups in turn, and BM_ClassChange expects
// exactly a fifth of them, 200,000 by default, in the group it changes.
int ClassLines()
{
    const int n = qEnvironmentVariableIntValue("KX_BENCH_CLASS_LINES");
    return n > 0 ? n : 1000000;
}

// Kept apart from g_books because these benchmarks commit changes to their book, while the others
// rely on reading theirs as filled.
BookSet g_classBooks;

// The module's tables; items of five groups "00".."04" of 2,000 each ("01" and its items
// "010000".."011999" the group that changes); the stock lines spread over the 10,000 items.
bool FillClassBook(CKxDatabase* db)
{
    CChDataType module;
    // The group item starts with CHZ '0', as do the stock lines below, so the first change to '1'
    // is a real one for both.
    if (!CSysCsParam::EnsureTables(db) || !module.CreateTables(db) || !CChTaxRate::InsertZeroRate(db)
        || !db->Execute(QStringLiteral("Insert Into CH(KNO,NA,DW,CHZ,CHD,Ben,HS) Values('01','水果','件','0','','0','0')")))
        return false;
    const QString n = QString::number(ClassLines());
    const QString columns =
        QStringLiteral("Insert Into PCH0(YW,F,T,TT,LNO,DH,RD,RN,KNO,MRY,NU,MY,MYS,HDO,DOCASE,DW,CHZ,CHD) ");
    CKxTransaction tx(db);
    if (db->IsServer())
        return tx.IsActive()
               && db->ExecuteNative(columns + QStringLiteral(
                                        "Select '0',1,'2024'||lpad((1+s%12)::text,2,'0')||'15','2024'||lpad((1+s%12)::text,2,'0'),"
                                        "'01',lpad((s/10)::text,6,'0'),s/10,s%10,lpad((s%5)::text,2,'0')||lpad(((s/5)%2000)::text,4,'0'),"
                                        "'摘要',1+s%7,round((s*0.37)::numeric,2),0,'','0','0','0','' From generate_series(0,")
                                    + n + QStringLiteral("-1) s"))
               && tx.Commit() && db->ExecuteNative(QStringLiteral("Analyze PCH0"));
    return tx.IsActive()
           && db->ExecuteNative(QStringLiteral("With Recursive g(s) As (Select 0 Union All Select s+1 From g Where s+1<")
                                + n + QStringLiteral(") ") + columns
                                + QStringLiteral("Select '0',1,'2024'||printf('%02d',1+s%12)||'15','2024'||printf('%02d',1+s%12),"
                                                 "'01',printf('%06d',s/10),s/10,s%10,printf('%02d%04d',s%5,(s/5)%2000),'摘要',"
                                                 "1+s%7,round(s*0.37,2),0,'','0','0','0','' From g"))
           && tx.Commit() && db->ExecuteNative(QStringLiteral("Analyze"));
}

CKxDatabase* ClassBookOn(int kind)
{
    return g_classBooks.On(kind, QStringLiteral("class.vuz"), QStringLiteral("kxbench_class"), FillClassBook);
}

// The catalogue's first item asks whether its code length will do: yes.
class CYesPrompt final : public KxHelperProgram::CUnattendedPrompt
{
public:
    // Gives the same answer whatever the text and buttons, so a question cannot hold up the run.
    int MessageBox(const QString&, const QString&, unsigned) override { return IDYES; }
};

// The operator and right of the catalogue, as the window's user has them.
struct CatalogueUser
{
    // Not used by name; it is a member so that it lives exactly as long as the user does.
    CYesPrompt prompt;
    // Has to be declared before previous, whose initialiser already hands out the address of this
    // state.
    CKxTabState state;
    CKxTabState* previous;
    CatalogueUser() : previous(SetKxTabState(&state))
    {
        state.SetRightsText(QStringLiteral("0704"));
        KxContext().SetOperator(QStringLiteral("101"), QString());
    }
    // Puts the earlier state back while this one still exists, since members are destroyed after
    // the destructor's body. The operator set in the constructor is left as it is.
    ~CatalogueUser() { SetKxTabState(previous); }
    // A copy would restore the state a second time when destroyed, so copying is ruled out.
    CatalogueUser(const CatalogueUser&) = delete;
    CatalogueUser& operator=(const CatalogueUser&) = delete;
};

int ReachedLines(CKxDatabase* db, const QString& itemClass)
{
    // The pattern matches the items 010000 to 011999 and no other group, as the filled codes begin
    // with 00 to 04.
    return db->QueryInt(QStringLiteral("Select Count(*) From PCH0 Where KNO Like '01%' And CHZ=?"), QString(),
                        {itemClass});
}

void BM_ClassChange(benchmark::State& state)
{
    KX_BENCH_ON_BOOK(ClassBookOn(int(state.range(0))));
    const CatalogueUser user;
    int flips = 0;
    for (auto _ : state) {
        CCh item;
        if (item.LoadByKey(db, 0, QStringLiteral("01"), nullptr, 0, nullptr, 0) != 1) {
            state.SkipWithError("the group item is not there");
            return;
        }
        // Copied before the class is changed, so that DoModify gets both the stored and the new
        // values.
        CCh old(item);
        // Odd rounds write '1' and even ones '0', so no round saves the value already there.
        item.TextValue(CCh::kClass) = (++flips % 2) ? QStringLiteral("1") : QStringLiteral("0");
        QString message;
        if (item.DoModify(db, 0, old, false, &message) != 1) {
            state.SkipWithError(qPrintable(message));
            return;
        }
    }
    // Checked once after the loop, outside the timing, and for the last value written: after six
    // rounds that is '0', expected on a fifth of the lines.
    if (ReachedLines(db, (flips % 2) ? QStringLiteral("1") : QStringLiteral("0")) != ClassLines() / 5)
        state.SkipWithError("not every line of the group changed");
    state.SetItemsProcessed(state.iterations() * (ClassLines() / 5));
}

// The same change as bare statements: the item's row and the eight tables of item codes, in
// one transaction.
void BM_RawClassUpdate(benchmark::State& state)
{
    KX_BENCH_ON_BOOK(ClassBookOn(int(state.range(0))));
    QStringList tables{QStringLiteral("CH")};
    // Runs through the three table kinds twice, first with false and then with true, for six
    // names. With CH and the two added below that makes nine updates in a round.
    for (int i = 0; i < 6; ++i)
        tables.append(GetStockDocTableName(i % 3, i >= 3));
    tables << QStringLiteral("Chxj") << QStringLiteral("Chnum");
    int flips = 0;
    for (auto _ : state) {
        const QString now = (++flips % 2) ? QStringLiteral("1") : QStringLiteral("0");
        CKxTransaction tx(db);
        bool ok = tx.IsActive();
        // After a failure the remaining tables are passed over without a statement, and the test
        // below then skips the commit.
        for (const QString& table : tables)
            ok = ok
                 && db->Execute(QStringLiteral("Update ") + table
                                    + (table == QLatin1String("CH") ? QStringLiteral(" Set CHZ=? Where KNO='01'")
                                                                   : QStringLiteral(" Set CHZ=? Where KNO Like '01%'")),
                                QString(), {now});
        if (!ok || !tx.Commit()) {
            state.SkipWithError("the update failed");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * (ClassLines() / 5));
}

// Six rounds, an even number, leave the class at '0' again. BM_RawClassUpdate, next on the same
// book, therefore also starts with a real change; an odd number would make its first round write
// the value already stored.
BENCHMARK(BM_ClassChange)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(BM_RawClassUpdate)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(BM_ReadAtDate)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawPriceSelect)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadRecords)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawSelect)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tavq"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The context is detached first, so that it does not keep a pointer to a book that the next
    // two lines reset.
    KxContext().SetDatabase(nullptr);
    g_books.Reset();
    g_classBooks.Reset();
    return 0;
}
