// The conversion of an older inventory book, SQLite (kind 0) and PostgreSQL (kind 2): 10,000
// items in 20 categories (every tenth item one character shorter, so that codes are padded)
// and KX_BENCH_UPGRADE_LINES stock lines (default 200,000) in the older layout, converted by
// the program, beside the raw copy of the same two tables (without and with the line table's
// four indexes). Each iteration rebuilds the older
// book outside the timing.
//
// PostgreSQL: KX_TEST_PGHOST, KX_TEST_PGPORT, KX_TEST_PGUSER, as bench/run sets them.

#include "InventoryUpgrade.h"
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

// Zero, a negative value or text that is no number falls back to the default.
int Lines()
{
    const int n = qEnvironmentVariableIntValue("KX_BENCH_UPGRADE_LINES");
    return n > 0 ? n : 200000;
}

BookSet g_books;

// Prints the statement with the engine's error, since the benchmark's own message says only that
// the step failed. The result lets calls be chained so that the first failure stops the rest.
bool Native(CKxDatabase* db, const QString& sql)
{
    if (db->ExecuteNative(sql))
        return true;
    std::fprintf(stderr, "%s\n%s\n", qPrintable(sql), qPrintable(db->LastError()));
    return false;
}

// Drops what a conversion made and builds the older book again.
bool MakeOlderBook(CKxDatabase* db)
{
    // The list holds the older tables, those a conversion adds and the two copies of the raw
    // benchmark, so any of the benchmarks may have run before. On a new book none exist, hence the
    // check.
    for (const char* t : {"CH", "CHD", "CHZ", "Chx", "Chxj", "Chnum", "ChTaxRate", "CHLB", "PCH0", "DCH0", "PCH1",
                          "DCH1", "PCH2", "DCH2", "CH_COPY", "PCH0_COPY"}) {
        if (db->TableExists(QString::fromLatin1(t)) && !Native(db, QStringLiteral("Drop Table ") + QLatin1String(t)))
            return false;
    }
    // The parameter rows are cleared as well, so that nothing an earlier conversion stored there
    // carries over into the next one.
    if (!CSysCsParam::EnsureTables(db) || !Native(db, QStringLiteral("Delete From SysCsTab")))
        return false;
    const bool pg = db->IsServer();
    // On PostgreSQL real has four bytes, while SQLite's has eight; double precision keeps the two
    // books alike.
    const QString real = pg ? QStringLiteral("double precision") : QStringLiteral("real");
    const auto pad = [pg](const QString& expr, int width) {
        return pg ? QStringLiteral("lpad((") + expr + QStringLiteral(")::text,") + QString::number(width)
                        + QStringLiteral(",'0')")
                  : QStringLiteral("printf('%0") + QString::number(width) + QStringLiteral("d',") + expr + u')';
    };
    const QString n = QString::number(Lines());
    // On SQLite the numbers come from the table g that `with` defines, cut to the count here;
    // PostgreSQL generates exactly the count.
    const auto series = [pg](const QString& count) {
        return pg ? QStringLiteral(" From generate_series(0,") + count + QStringLiteral("-1) s")
                  : QStringLiteral(" From g Where s<") + count;
    };
    // One With prefix serves the inserts of items, categories and lines, so g must reach the
    // largest of them: with 500 lines it still has to give 10,000 items.
    const QString with = pg ? QString()
                            : QStringLiteral("With Recursive g(s) As (Select 0 Union All Select s+1 From g Where s+1<")
                                  + QString::number(qMax(Lines(), 10000)) + QStringLiteral(") ");
    // Item s: code of 6 digits (every tenth of 5), category C01..C20 by s.
    const QString code = QStringLiteral("Case When s%10=0 Then ") + pad(QStringLiteral("s/10"), 5) + QStringLiteral(" Else ")
                         + pad(QStringLiteral("100000+s"), 6) + QStringLiteral(" End");
    const QString codeOfLine = QStringLiteral("Case When (s%10000)%10=0 Then ") + pad(QStringLiteral("(s%10000)/10"), 5)
                               + QStringLiteral(" Else ") + pad(QStringLiteral("100000+s%10000"), 6) + QStringLiteral(" End");
    CKxTransaction tx(db);
    // The categories are rows of CH too, 'C01' to 'C20' with an empty FNO, and an item names its
    // category in FNO by the same two-digit code. CH therefore holds 10,020 rows.
    if (!tx.IsActive() || !Native(db, QStringLiteral("Create Table CHLB(HDO char(14),KNO char(30),NA char(60))"))
        || !Native(db, QStringLiteral("Create Table CH(KNO char(30),NA char(60),FNO char(30),GG char(60),ADR char(60),"
                                      "DW char(10),NUDOT integer,DJDOT integer,TaxRate ")
                           + real + QStringLiteral(",Ben char(1),NT char(255),ZJM char(30),TXM char(30))"))
        || !Native(db, with + QStringLiteral("Insert Into CH(KNO,NA,FNO,DW,NUDOT,DJDOT,TaxRate,Ben) Select ") + code
                           + QStringLiteral(",'物品'||s,'C'||") + pad(QStringLiteral("1+s%20"), 2)
                           + QStringLiteral(",'件',0,2,Case When s%2=0 Then 0.13 Else 0.17 End,'0'")
                           + series(QStringLiteral("10000")))
        || !Native(db, with + QStringLiteral("Insert Into CH(KNO,NA,FNO,DW,NUDOT,DJDOT,TaxRate,Ben) Select 'C'||")
                           + pad(QStringLiteral("1+s"), 2) + QStringLiteral(",'类'||s,'','',0,0,0,'0'")
                           + series(QStringLiteral("20"))))
        return false;
    for (int c = 0; c < 3; ++c) {
        for (const bool directory : {false, true}) {
            const QString t = GetStockDocTableName(c, directory);
            if (!CreateStockDocTable(db, c, directory))
                return false;
            // The tables are created in the present layout and taken back to the older one by
            // dropping these columns. Indexes on a column go first, because SQLite refuses to drop
            // a column that is indexed.
            for (const char* column : {"PNO", "QNO", "CHZ", "CHD", "DW", "WLK", "KNU0", "KNU1"}) {
                if (!db->DropColumnIndexes(t, QString::fromLatin1(column))
                    || !Native(db, QStringLiteral("Alter Table ") + t + QStringLiteral(" Drop Column ") + QLatin1String(column)))
                    return false;
            }
        }
    }
    // Line s: item s % 10,000, every seventh a production line, every hundredth an opening row.
    if (!Native(db, with + QStringLiteral("Insert Into PCH0(YW,F,T,TT,LNO,DH,RN,KNO,NU,MY,MYS,FNO,OPR5,HDO,DOCASE) Select "
                                          "Case When s%100=0 Then '' When s%7=0 Then '1' Else '0' End,"
                                          "Case When s%3=2 Then -1 Else 1 End,'20240115','202401','01',")
                           + pad(QStringLiteral("s"), 8) + QStringLiteral(",1,") + codeOfLine
                           + QStringLiteral(",1+s%7,(1+s%7)*2,0,Case When s%100=0 Then 'K1' Else '' End,'','','0'")
                           + series(n))
        || !tx.Commit())
        return false;
    // Only SQLite is analysed here; on PostgreSQL the condition ends at `pg`.
    return pg || Native(db, QStringLiteral("Analyze"));
}

// The book is created with the parameter tables alone, since MakeOlderBook builds the rest before
// each iteration.
CKxDatabase* BookOn(int kind)
{
    return g_books.On(kind, QStringLiteral("chupgrade.vuz"), QStringLiteral("kxbench_chupgrade"),
                      [](CKxDatabase* db) { return CSysCsParam::EnsureTables(db); });
}

void BM_InventoryUpgrade(benchmark::State& state)
{
    KX_BENCH_ON_BOOK(BookOn(int(state.range(0))));
    for (auto _ : state) {
        // A conversion changes the book, so each iteration needs a new one; the clock stands still
        // while it is built.
        state.PauseTiming();
        if (!MakeOlderBook(db)) {
            state.SkipWithError("no older book");
            return;
        }
        state.ResumeTiming();
        QString message;
        if (!CInventoryUpgrade(db).Upgrade(&message)) {
            state.SkipWithError(qPrintable(message));
            return;
        }
    }
}

// The same two tables copied by the engine, with the class and category of each line's item;
// with `indexed` the copy of the lines then gets the four indexes the schema gives the line
// table (the converted book must have them).
void RawInventoryCopy(benchmark::State& state, bool indexed)
{
    KX_BENCH_ON_BOOK(BookOn(int(state.range(0))));
    for (auto _ : state) {
        state.PauseTiming();
        if (!MakeOlderBook(db)) {
            state.SkipWithError("no older book");
            return;
        }
        state.ResumeTiming();
        // Both copies, the indexes and the commit lie inside the timing.
        CKxTransaction tx(db);
        // CH_COPY comes first because the lines are joined to it. p.* can stand beside c.CHZ and
        // c.CHD only because the older line table has lost its own columns of those names. The
        // left join would keep a line without an item.
        bool done = Native(db, QStringLiteral("Create Table CH_COPY As Select KNO,NA,FNO As CHD,'0' As CHZ,TaxRate,"
                                              "TaxRate As TaxsRate,DW From CH"))
                    && Native(db, QStringLiteral("Create Table PCH0_COPY As Select p.*,c.CHZ,c.CHD From PCH0 p Left "
                                                 "Join CH_COPY c On c.KNO=p.KNO"));
        int n = 0;
        // Without `indexed` the inner condition is already true and no index is made. Otherwise n
        // numbers the names PCH0_COPY_1 to PCH0_COPY_4.
        for (const char* index : {"(HDO,Yw,TT,DH)", "(HDO,LNO,KNO)", "(DH,Yw,HDO)", "(KNO,MNO,TT)"})
            done = done && (!indexed || Native(db, QStringLiteral("Create Index PCH0_COPY_") + QString::number(++n)
                                                       + QStringLiteral(" On PCH0_COPY") + QLatin1String(index)));
        if (!done || !tx.Commit()) {
            state.SkipWithError("copy failed");
            return;
        }
    }
}

void BM_RawInventoryCopy(benchmark::State& state) { RawInventoryCopy(state, false); }
void BM_RawInventoryCopyIndexed(benchmark::State& state) { RawInventoryCopy(state, true); }

// Three fixed iterations: left to itself, the library repeats until enough measured time has
// passed, and every repetition would cost another untimed rebuild.
BENCHMARK(BM_InventoryUpgrade)->Arg(0)->Arg(2)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawInventoryCopy)->Arg(0)->Arg(2)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawInventoryCopyIndexed)->Arg(0)->Arg(2)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // No window is opened here, so the core application is enough and no screen platform is set.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tavq"));
    CKxTabState rights;
    CKxTabState* previous = SetKxTabState(&rights);
    KxContext().SetOperator(QStringLiteral("101"), QString());
    GetAppEnvironment().m_nPY = 2024;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The same order as at the start in reverse: the context drops its database, the books close
    // while the application still exists, and the earlier state returns before `rights` is
    // destroyed.
    KxContext().SetDatabase(nullptr);
    g_books.Reset();
    SetKxTabState(previous);
    return 0;
}
