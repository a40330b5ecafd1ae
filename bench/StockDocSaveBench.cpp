// Saving one stock document of 1,000 lines on a book of KX_BENCH_STOCK_MOVES movements
// (default 200,000) over 10,000 items in one warehouse, SQLite (kind 0) and PostgreSQL (kind
// 2): a sale with its costs, as the entry document saves it (the header checks, the identity
// pages, the costs on the items' pages, the write with its log row, one transaction under the
// book's save lock), beside the raw insert of its rows (every column the save writes, so
// that both write rows of the same width) and the raw stock sums of its items.
// Each round is rolled back, so every round saves into the same book.
//
// PostgreSQL: KX_TEST_PGHOST, KX_TEST_PGPORT, KX_TEST_PGUSER, as bench/run sets them.

#include "AccountingPeriods.h"
#include "ChDataType.h"
#include "InventoryParams.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxTabState.h"
#include "KxTransaction.h"
#include "OperatingEnvironment.h"
#include "StockDocEngine.h"
#include "StockLedgerPages.h"
#include "SysCsParam.h"
#include "SystemTables.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <QApplication>

namespace {

using namespace KxBench;

// The fallback also covers a setting that is no number, 0 or negative, so Fill has at least one
// movement to write.
int Moves()
{
    const int n = qEnvironmentVariableIntValue("KX_BENCH_STOCK_MOVES");
    return n > 0 ? n : 200000;
}
// kItems should stay a multiple of kLines: the sale takes each (kItems / kLines)th item, here each
// tenth, and so has no item twice.
constexpr int kItems = 10000, kLines = 1000;

BookSet g_books;

// The number expr padded with zeros to width, as SQL text for PostgreSQL or SQLite. On PostgreSQL
// expr is bracketed before the cast, as 1+s%12::text would cast just the 12.
QString Pad(bool pg, const QString& expr, int width)
{
    return pg ? QStringLiteral("lpad((") + expr + QStringLiteral(")::text,") + QString::number(width) + QStringLiteral(",'0')")
              : QStringLiteral("printf('%0") + QString::number(width) + QStringLiteral("d',") + expr + u')';
}

// Movement s: item s % 10,000, every third one a sale, the others purchases, in the months of
// 2024; each its own document (directory rows too, so the number check reads a real series).
bool Fill(CKxDatabase* db)
{
    if (!CSysCsParam::EnsureTables(db) || !CSystemTables::CreateTables(db) || !CChDataType().CreateTables(db)
        || !CAccountingPeriods(db, 7).CreateTable() || !db->CreateLockTable())
        return false;
    // Makes the line table and the directory table of each of the three kinds, though only those
    // of kind 0 are filled below.
    for (int c = 0; c < 3; ++c)
        for (bool d : {false, true})
            if (!CreateStockDocTable(db, c, d))
                return false;
    const bool pg = db->IsServer();
    // Used together with the next lambda, and both need the same count: PostgreSQL takes it from
    // this one and SQLite from the other, each ignoring it in the branch it does not use.
    const auto series = [pg](int count) {
        return pg ? QStringLiteral(" From generate_series(0,") + QString::number(count) + QStringLiteral("-1) s")
                  : QStringLiteral(" From g");
    };
    const auto with = [pg](int count) {
        return pg ? QString()
                  : QStringLiteral("With Recursive g(s) As (Select 0 Union All Select s+1 From g Where s+1<")
                        + QString::number(count) + QStringLiteral(") ");
    };
    const QString month = Pad(pg, QStringLiteral("1+s%12"), 2);
    // Shared by the inserts into PCH0 and DCH0, so the line and the directory row of one movement
    // agree. Movement 17 gets F -1, T 20240610, TT 202406, DH 000017 and RD 1+17/12=2. Movement 5
    // is in the same month with RD 1, so RD counts up without gaps within a month. The text ends
    // in a comma because RN follows.
    const QString header = QStringLiteral("'0',Case When s%3=2 Then -1 Else 1 End,'2024'||") + month
                           + QStringLiteral("||'10','2024'||") + month + QStringLiteral(",'01',")
                           + Pad(pg, QStringLiteral("s"), 6) + QStringLiteral(",1+s/12,");
    CKxTransaction tx(db);
    // Items, lines and directory rows are committed together, or not at all if one insert fails.
    // MY is twice NU and MYS three times: movement 17 has NU 5+3=8, MY 16 and MYS 24. Analyze
    // follows the commit, so that the statistics describe the full tables.
    return tx.IsActive()
           && db->ExecuteNative(with(kItems) + QStringLiteral("Insert Into CH(KNO,NA,GG,DW,DWN,NUDOT,DJDOT,CHZ,Ben) Select 'I'||")
                                + Pad(pg, QStringLiteral("s"), 5) + QStringLiteral(",'品'||s,'规格','个',1,2,2,'1','0'")
                                + series(kItems))
           && db->ExecuteNative(with(Moves()) + QStringLiteral("Insert Into PCH0(YW,F,T,TT,LNO,DH,RD,RN,KNO,NU,MY,TAX,MYS,"
                                                               "TAXS,MYM,HDO,DOCASE,OPR0) Select ")
                                + header + QStringLiteral("0,'I'||") + Pad(pg, QStringLiteral("s%") + QString::number(kItems), 5)
                                + QStringLiteral(",5+s%7,(5+s%7)*2,0,(5+s%7)*3,0,(5+s%7)*3,'','0','101'") + series(Moves()))
           && db->ExecuteNative(with(Moves()) + QStringLiteral("Insert Into DCH0(YW,F,T,TT,LNO,DH,RD,RN,HDO,DOCASE,OPR0) Select ")
                                + header + QStringLiteral("1,'','0','101'") + series(Moves()))
           && tx.Commit() && db->ExecuteNative(QStringLiteral("Analyze"));
}

CKxDatabase* BookOn(int kind)
{
    return g_books.On(kind, QStringLiteral("invsave.vuz"), QStringLiteral("kxbench_invsave"), Fill);
}

// The sale: 1,000 lines, one of each of the items I00000, I00010, ... in December.
CStockDocEngine SaleHeader()
{
    CStockDocEngine head;
    head.YW = 0;
    head.F = -1;
    // Ten days after the last filled movements, which are dated 20241210, so the sale comes after
    // the whole stock history.
    head.T = QStringLiteral("20241220");
    head.TT = QStringLiteral("202412");
    head.LNO = QStringLiteral("01");
    // Clear of the filled numbers, which end at 199999 with the default count.
    head.DH = QStringLiteral("900001");
    head.OPR[0] = QStringLiteral("101");
    return head;
}

CStockDocEngineArray SaleLines()
{
    CStockDocEngineArray lines;
    for (int i = 0; i < kLines; ++i) {
        CStockDocEngine line;
        line.KNO = QStringLiteral("I%1").arg(i * (kItems / kLines), 5, 10, QLatin1Char('0'));
        line.NU = 1;
        // MY is left alone here, as the cost is what CostDocumentLines has to work out.
        line.MYM = line.MYS = 4;
        lines.append(line);
    }
    return lines;
}

void BM_SaveSaleWithCosts(benchmark::State& state)
{
    KX_BENCH_ON_BOOK(BookOn(int(state.range(0))));
    // One entry for each line, at the same index, so its length must follow kLines.
    const QList<int> methods(kLines, 0);
    for (auto _ : state) {
        // The transaction is opened first and the save lock taken inside it, before the header
        // checks, so that the checks and the write run under the same lock.
        CKxTransaction tx(db);
        CStockDocEngine head = SaleHeader(), source;
        // Built anew in each round, because the steps below work on the lines and the next round
        // must not start from costed ones.
        CStockDocEngineArray lines = SaleLines();
        QString message;
        if (!tx.IsActive() || !LockStockBookForSave(db)
            || head.ValidateBeforeSave(db, 0, &source, true, CStockDocEngine(), &message) == 0) {
            state.SkipWithError(qPrintable(QStringLiteral("refused: ") + message));
            return;
        }
        // Copied after the header checks, so that it carries any value they changed in head.
        CStockDocEngine doc(head);
        doc.PrepareLines(lines);
        int failed = -1;
        bool changed = false;
        const CStockDocEngine none;
        // The order is that of a real save: identity pages, then costs, then the write, which
        // takes the lines as the costing left them. The first step to return 0 stops the chain,
        // and message tells why.
        if (CheckIdentityPages(doc, db, &lines, nullptr, true, &none, CStockDocEngine(), &failed, &message) == 0
            || CostDocumentLines(doc, db, lines, methods, true, &none, &failed, &changed, &message) == 0
            || head.SaveDocument(db, 0, lines, source, true, none, &message) == 0) {
            state.SkipWithError(qPrintable(QStringLiteral("refused: ") + message));
            return;
        }
        // Inside the timed loop, as in the raw benchmark, so both figures include the undoing of
        // their rows. It also frees the number 900001 for the next round.
        tx.Rollback();
    }
    state.counters["lines"] = kLines;
}

void BM_RawSaleInsertAndStockSums(benchmark::State& state)
{
    KX_BENCH_ON_BOOK(BookOn(int(state.range(0))));
    const CStockDocEngineArray lines = SaleLines();
    QStringList codes;
    for (const CStockDocEngine& line : lines)
        codes.append(u'\'' + line.KNO + u'\'');
    const QString sums = QStringLiteral("Select KNO,Sum(F*NU),Sum(F*MY),Sum(F*TAX) From PCH0 Where KNO In (")
                         + codes.join(u',') + QStringLiteral(") And DOCASE<>'4' Group By KNO");
    // The rows as the save writes them: every column of a line and of the directory row.
    const auto columns = [](bool directory) {
        // The three field lists in the order 0, 1, 2; the values made by row below must follow the
        // same order.
        return GetStockDocFieldList(directory, 0) + u',' + GetStockDocFieldList(directory, 1) + u','
               + GetStockDocFieldList(directory, 2);
    };
    // One row of literals, 3 whole numbers, 10 amounts and then the texts. The texts are 18 in the
    // opening literal, 17 from the first loop, a '0', 5 for a line or 10 for the directory row,
    // and a closing one: 42 or 47. A column added to a field list needs a value here too, or the
    // insert fails.
    const auto row = [](bool directory, int number, const QString& item, int amount) {
        QString values = QStringLiteral("(-1,1,") + QString::number(number) + QStringLiteral(",1,") + QString::number(amount)
                         + QStringLiteral(",0,4,0,4,0,0,0,0,'0','20241220','202412','01','','','','','900001','") + item
                         + QStringLiteral("','','','','','','','0','101'");
        for (int i = 1; i < 9 + 4 + 5; ++i)
            values += QStringLiteral(",''");
        values += QStringLiteral(",'0'");
        for (int i = 0; i < (directory ? 10 : 5); ++i)
            values += QStringLiteral(",''");
        return values + QStringLiteral(",'')");
    };
    QStringList statements;
    // Ten statements of 100 rows each; the second test in the inner loop would cut the last one
    // short if kLines were no multiple of 100.
    for (int first = 0; first < kLines; first += 100) {
        QStringList rows;
        for (int i = first; i < first + 100 && i < kLines; ++i)
            rows.append(row(false, i, lines[i].KNO, 2));
        statements.append(QStringLiteral("Insert Into PCH0(") + columns(false) + QStringLiteral(") Values ")
                          + rows.join(u','));
    }
    // The directory row has the number of lines where a line has its own number, no item, and 2000
    // as amount, the sum of 1,000 lines at 2.
    const QString directory = QStringLiteral("Insert Into DCH0(") + columns(true) + QStringLiteral(") Values ")
                              + row(true, kLines, QString(), 2000);
    for (auto _ : state) {
        CKxTransaction tx(db);
        QStringList read[4];
        bool ok = tx.IsActive();
        // The sums are read before the inserts, so they cover the stock without the sale. The four
        // columns of the select go into the four lists, and a failed read is reported through ok.
        if (ok)
            db->QueryStringColumns(sums, QString(), QVariantList(), read, 4, &ok);
        ok = ok && db->ExecuteNative(directory);
        // std::as_const keeps the loop from detaching the shared list, which would copy it within
        // the timing.
        for (const QString& statement : std::as_const(statements))
            ok = ok && db->ExecuteNative(statement);
        if (!ok) {
            state.SkipWithError("raw statement failed");
            return;
        }
        tx.Rollback();
    }
    state.counters["lines"] = kLines;
}

BENCHMARK(BM_SaveSaleWithCosts)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawSaleInsertAndStockSums)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Has to be set before the application object is made, as Qt picks its platform plugin then;
    // offscreen lets the benchmark run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tavq"));
    CKxTabState rights;
    rights.SetRightsText(QStringLiteral("0702 0710 0711 0712 0713 0714 0715 0716 0717 0720 0721 0740 0741 0742 0743 "
                                        "0744 0745 0746 0750 0751 0739"));
    // Installed before the benchmarks run and replaced by the previous state at the end, as rights
    // is a local of main.
    CKxTabState* previous = SetKxTabState(&rights);
    KxContext().SetOperator(QStringLiteral("101"), QString());
    // The year of both the filled movements and the sale.
    GetAppEnvironment().m_nPY = 2024;
    GetAppEnvironment().m_nMM = 0;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Done before the books are reset, so that the context holds no database that is about to go.
    KxContext().SetDatabase(nullptr);
    g_books.Reset();
    SetKxTabState(previous);
    return 0;
}
