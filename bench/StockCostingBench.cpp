// The monthly outbound costing run on a large book, SQLite (kind 0) and PostgreSQL (kind 2):
// KX_BENCH_COST_LINES stock lines (default 2,000,000) on KX_BENCH_COST_ITEMS items (10,000),
// of which the last KX_BENCH_COST_MOVES (200,000) fall into March 2024, every other one an
// issue. CostOutboundDocumentsFromMonth from 202403 beside the raw aggregate of the same lines
// (sum(F*NU), sum(F*MY) by unit, warehouse and item); and one 50-line issue costed and stored
// by CostDocument beside the raw delete and insert of its 50 lines.
//
// PostgreSQL: KX_TEST_PGHOST, KX_TEST_PGPORT, KX_TEST_PGUSER, as bench/run sets them; without
// them that case is skipped.

#include "KxContext.h"
#include "KxDatabase.h"
#include "KxLogTask.h"
#include "KxRecordset.h"
#include "KxTabState.h"
#include "KxTransaction.h"
#include "StockCosting.h"
#include "StockDocEngine.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <memory>

namespace {

using namespace KxBench;

// Qt returns 0 for a variable that is unset or not a number, so those cases, 0 itself and negative
// values give the fallback. The variable is read again at each call: Fill and the counts checked
// later agree as long as the environment does not change during the run.
int Setting(const char* name, int fallback)
{
    const int n = qEnvironmentVariableIntValue(name);
    return n > 0 ? n : fallback;
}
int Lines() { return Setting("KX_BENCH_COST_LINES", 2000000); }
// Must not exceed Lines(), as Fill starts the month at line Lines() - Moves(), which is 1,800,000
// with the defaults.
int Moves() { return Setting("KX_BENCH_COST_MOVES", 200000); }
// Keep between 50 and 100,000: the 50-line issues step through the items by Items() / 50, which is
// 0 below 50, and the item codes are padded to five digits.
int Items() { return Setting("KX_BENCH_COST_ITEMS", 10000); }

BookSet g_books;

// Line s: item s % items; the lines before the month in 2023, three receipts to an issue; the
// month's lines alternate receipts and issues. Each issue is a document of its own.
bool Fill(CKxDatabase* db)
{
    // The lines go into PCH0 and the directory rows into DCH0. CH is made with two columns and
    // gets no rows here.
    if (!CreateStockDocTable(db, 0, false) || !CreateStockDocTable(db, 0, true) || !db->CreateLockTable()
        || !CreateLogTables(db) || !db->Execute(QStringLiteral("Create Table CH(KNO CHAR(30),Ben CHAR(1))")))
        return false;
    const QString n = QString::number(Lines()), first = QString::number(Lines() - Moves()),
                  items = QString::number(Items());
    const QString columns = QStringLiteral("Insert Into PCH0(YW,F,T,TT,LNO,FDO,FNO,FNO2,JNO,DH,RD,RN,KNO,PNO,QNO,MNO,"
                                           "NU,MY,TAX,MYS,HDO,DOCASE,CER0,fDH,fTT,fLNO,OPR4) ");
    const bool pg = db->IsServer();
    // Zero-padded number in either SQL dialect: for s=14, pad("1+s%12", 2) gives '03'. The inner
    // brackets matter on PostgreSQL, where :: binds tighter than + and % and would otherwise cast
    // just the last operand.
    const auto pad = [pg](const QString& expr, int width) {
        return pg ? QStringLiteral("lpad((") + expr + QStringLiteral(")::text,") + QString::number(width)
                        + QStringLiteral(",'0')")
                  : QStringLiteral("printf('%0") + QString::number(width) + QStringLiteral("d',") + expr + u')';
    };
    const QString sign = QStringLiteral("(Case When s<") + first + QStringLiteral(" Then (Case When s%4=3 Then -1 Else 1 End)"
                                                                               " Else (Case When s%2=1 Then -1 Else 1 End) End)");
    const QString select =
        QStringLiteral("Select '0',") + sign + QStringLiteral(",Case When s<") + first + QStringLiteral(" Then '2023'||")
        + pad(QStringLiteral("1+s%12"), 2) + QStringLiteral("||'15' Else '202403'||") + pad(QStringLiteral("1+s%28"), 2)
        + QStringLiteral(" End,Case When s<") + first + QStringLiteral(" Then '2023'||") + pad(QStringLiteral("1+s%12"), 2)
        + QStringLiteral(" Else '202403' End,'01','','','','',") + pad(QStringLiteral("s"), 9)
        + QStringLiteral(",0,0,") + pad(QStringLiteral("s%") + items, 5)
        + QStringLiteral(",'','','',1+s%7,(1+s%7)*(2+s%5),0,0,'','0','','','','',''");
    const QString from = pg ? QStringLiteral(" From generate_series(0,") + n + QStringLiteral("-1) s")
                            : QStringLiteral(" From g");
    const QString with = pg ? QString()
                            : QStringLiteral("With Recursive g(s) As (Select 0 Union All Select s+1 From g Where s+1<")
                                  + n + QStringLiteral(") ");
    CKxTransaction tx(db);
    // The directory rows are copied from the issues just inserted, so this order is needed;
    // receipts get none. RN becomes 1 there, each issue having one line. Analyze comes after the
    // commit, so that the planner's statistics cover the filled tables.
    return tx.IsActive() && db->ExecuteNative(with + columns + select + from)
           && db->ExecuteNative(QStringLiteral("Insert Into DCH0(YW,F,T,TT,LNO,FDO,FNO,FNO2,JNO,DH,RD,RN,KNO,PNO,QNO,MNO,"
                                               "NU,MY,TAX,MYS,HDO,DOCASE,CER0,fDH,fTT,fLNO,OPR4) Select YW,F,T,TT,LNO,"
                                               "FDO,FNO,FNO2,JNO,DH,RD,1,KNO,PNO,QNO,MNO,NU,MY,TAX,MYS,HDO,DOCASE,CER0,"
                                               "fDH,fTT,fLNO,OPR4 From PCH0 Where F<0"))
           && tx.Commit() && db->ExecuteNative(pg ? QStringLiteral("Analyze") : QStringLiteral("Analyze"));
}

CKxDatabase* BookOn(int kind)
{
    // The benchmarks of one kind share a book through this call, and FiftyLineIssue relies on that
    // when it stores its issue just once.
    return g_books.On(kind, QStringLiteral("cost.vuz"), QStringLiteral("kxbench_cost"), Fill);
}

void BM_CostRun(benchmark::State& state)
{
    KX_BENCH_ON_BOOK(BookOn(int(state.range(0))));
    // Half of the month's lines are issues with one document each, 100,000 by default. The stored
    // 50-line issue can add one more, hence the check for fewer rather than for a different
    // number.
    const int issues = Moves() / 2; // and the 50-line issue when it was stored
    for (auto _ : state) {
        QString msg;
        const int n = CostOutboundDocumentsFromMonth(db, QStringLiteral("202403"), &msg);
        if (n < issues)
            state.SkipWithError(qPrintable(QStringLiteral("not every issue costed: ") + msg.left(200)));
    }
    // Counts the month's receipts and issues alike, not the documents costed.
    state.SetItemsProcessed(state.iterations() * Moves());
}

void BM_RawAggregate(benchmark::State& state)
{
    KX_BENCH_ON_BOOK(BookOn(int(state.range(0))));
    // Fill gives its lines the same HDO and LNO, so the groups come down to one for each item, 200
    // lines apiece with the defaults. That is what the row count below is checked against, and it
    // needs at least as many lines as items.
    const QString sql = QStringLiteral("Select rtrim(HDO),rtrim(LNO),rtrim(KNO),Sum(F*NU),Sum(F*MY) From PCH0 "
                                       "Where DOCASE<>'4' And KNO<>'' Group By HDO,LNO,KNO");
    for (auto _ : state) {
        CKxRecordset rs(0, 2, 3, db);
        double sum = 0;
        int n = 0;
        if (rs.Open(sql))
            for (; !rs.IsEOF(); rs.MoveNext()) {
                sum += rs.GetDouble(1);
                ++n;
            }
        if (n != Items())
            state.SkipWithError("not every item summed");
        benchmark::DoNotOptimize(sum);
    }
    // The aggregate reads the whole book, so its rate is per line of the book while BM_CostRun's
    // is per line of the month; compare the two by time.
    state.SetItemsProcessed(state.iterations() * Lines());
}

// A 50-line issue of 50 items at the end of the month, stored once per book.
CStockDocEngine FiftyLineIssue(CKxDatabase* db, bool* ok)
{
    CStockDocEngine doc;
    doc.YW = 0;
    doc.F = -1;
    doc.T = QStringLiteral("20240328");
    doc.TT = QStringLiteral("202403");
    doc.LNO = QStringLiteral("01");
    doc.DH = QStringLiteral("X00000001");
    // The directory row carries the number of lines, while the lines themselves are numbered 0 to
    // 49.
    doc.RN = 50;
    // The library may call a benchmark function several times to settle its iteration count. The
    // flag, one for each database type, keeps a later call from inserting the same document again.
    // As ok is written just on the storing call, the caller has to set it to true first.
    static bool stored[3] = {false, false, false};
    if (!stored[db->GetType()]) {
        stored[db->GetType()] = true;
        *ok = doc.InsertRecord(db, 0, true);
        for (int i = 0; i < 50 && *ok; ++i) {
            CStockDocEngine line = doc;
            line.RN = i;
            line.KNO = QStringLiteral("%1").arg(i * (Items() / 50), 5, 10, QChar(u'0'));
            line.NU = 1;
            *ok = line.InsertRecord(db, 0, false);
        }
    }
    return doc;
}

void BM_CostDocument50(benchmark::State& state)
{
    KX_BENCH_ON_BOOK(BookOn(int(state.range(0))));
    bool ok = true;
    const CStockDocEngine doc = FiftyLineIssue(db, &ok);
    if (!ok) {
        state.SkipWithError("the document could not be stored");
        return;
    }
    for (auto _ : state) {
        // A fresh copy for each round, so that each costing starts from the same header whatever
        // the one before did to its argument. The copy is timed too.
        CStockDocEngine d = doc;
        QString msg;
        if (CostDocument(d, db, true, &msg) != 1)
            state.SkipWithError(qPrintable(QStringLiteral("not costed: ") + msg.left(200)));
    }
}

// The same 50 lines written raw: the old ones deleted and the new ones inserted in one statement.
void BM_RawInsert50(benchmark::State& state)
{
    KX_BENCH_ON_BOOK(BookOn(int(state.range(0))));
    // Statement and values are built once, outside the timed loop: 15 values for each of 50 rows,
    // 750 in one statement. The order of the values below must follow this column list.
    QString sql = QStringLiteral("Insert Into PCH0(YW,F,T,TT,LNO,DH,RD,RN,KNO,NU,MY,TAX,HDO,DOCASE,CER0) Values ");
    QVariantList params;
    for (int i = 0; i < 50; ++i) {
        sql += i ? QStringLiteral(",(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)") : QStringLiteral("(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
        params << QStringLiteral("0") << -1 << QStringLiteral("20240328") << QStringLiteral("202403") << QStringLiteral("01")
               << QStringLiteral("Y00000001") << 0 << i << QStringLiteral("%1").arg(i * (Items() / 50), 5, 10, QChar(u'0'))
               << 1.0 << 2.5 << 0.0 << QString() << QStringLiteral("0") << QString();
    }
    for (auto _ : state) {
        // Delete and insert share a transaction, and the delete has to come first, or it would
        // take the new rows with it. The first round finds nothing to delete. The number Y00000001
        // keeps the rows apart from the costed issue X00000001.
        CKxTransaction tx(db);
        if (!tx.IsActive() || !db->Execute(QStringLiteral("Delete From PCH0 Where HDO='' And YW='0' And TT='202403' And DH='Y00000001'"))
            || !db->Execute(sql, QString(), params) || !tx.Commit())
            state.SkipWithError("raw insert failed");
    }
}

// Benchmarks run in the order registered here, so in a full run the 50-line issue is already in
// the book when BM_CostRun counts its documents. Arg is the database kind.
BENCHMARK(BM_CostDocument50)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawInsert50)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CostRun)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RawAggregate)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tavq"));
    CKxTabState rights;
    // The state is a local of main, so the previous one is put back before it goes out of scope.
    CKxTabState* previous = SetKxTabState(&rights);
    rights.SetRightsText(QStringLiteral("0770 0710 0751 0744"));
    KxContext().SetOperator(QStringLiteral("101"), QString());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The context lets go of its database before the books are reset, so that it is not left
    // pointing at one of them.
    KxContext().SetDatabase(nullptr);
    g_books.Reset();
    SetKxTabState(previous);
    return 0;
}
