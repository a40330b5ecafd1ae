// The fixed-asset windows offscreen, SQLite (kind 0) and PostgreSQL (kind 2), every value
// fetched on the raw side:
//   - the business list (CGdYwList::Refill) on a year of 49,995 acquisitions (five units of
//     9,999 numbered businesses) and each unit's twelve monthly depreciation businesses of
//     all its assets, filled on the whole year beside the two raw statements it issues (the
//     grouped businesses and the cards);
//   - the asset directory (CGdDirDlg's CGdList refilled) on 50,000 cards of one internal
//     category, each with its acquisition and twelve depreciation months, the navigator on
//     that category so that every card is listed with its figures, beside the three raw
//     statements the refill issues (the workload check of the columns, the cards and their
//     figures grouped by asset).
//
// PostgreSQL: KX_TEST_PGHOST, KX_TEST_PGPORT, KX_TEST_PGUSER, as bench/run sets them; without
// them those cases are skipped.

#include "BenchSupport.h"
#include "GdRawReads.h"

#include "Gd.h"
#include "GdBusinessRecord.h"
#include "GdCategoryPane.h"
#include "GdDirDlg.h"
#include "GdLb.h"
#include "GdYwList.h"
#include "KxApp.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxTabListCtrl.h"
#include "OperatingEnvironment.h"
#include "RegistryKey.h"
#include "KxTabState.h"
#include "KxTransaction.h"
#include "KxUnitServices.h"
#include "SysCsParam.h"

#include <benchmark/benchmark.h>

#include <QApplication>

namespace {

using namespace KxBench;

// Builds asset books filled by generated SQL and times the application's own list refill on them
// against the bare statements it issues, so the difference is what the lists add. Fill and
// FillCards make the rows inside the engine from a Series, in one transaction followed by Analyze,
// and BookOn and CardsOn hand the resulting book to both benchmarks of a pair. The list benchmarks
// prepare their list or dialog before the timed loop; the raw ones pass their statements to
// RunRawReads. The current database, unit, year and tab state are shared settings, so main
// installs the tab state first and takes the database out of the context before the books go.
constexpr int kUnits = 5;
// 9,999 is the last number that fits the four digits Fill asks of Series.
constexpr int kPerUnit = 9999;

// The inserts below fill these 25 columns by position, so a column added or moved here must be
// added or moved in each of their Select lists too.
const char* const kColumns = "HDO,T,DH,yw,MRY,OPR0,OPR1,TT,CER,KNO,LB,GB,REMV,NU,UY0,UY1,UY2,CZ,BULD,MY0,MY1,DEP,FUN,"
                             "US,USEP";

// The numbers 1 to `count` as a row source for Insert … Select: `with` goes before the Select
// (SQLite's recursive series), `from` after its list, `code` is n as `width` digits.
struct Series
{
    // With count 9999 and width 4 the codes run from '0001' to '9999'. The count must fit the
    // width: PostgreSQL's lpad cuts a longer number, while printf lets it grow.
    Series(CKxDatabase* db, int count, int width)
    {
        const QString w = QString::number(width);
        if (db->IsServer()) {
            code = QStringLiteral("lpad(n::text,") + w + QStringLiteral(",'0')");
            from = QStringLiteral(" From generate_series(1,") + QString::number(count) + QStringLiteral(") n");
        } else {
            // The recursion starts at 1 and stops once n reaches the count. A count below 1 would
            // still give one row here, but none from generate_series.
            with = QStringLiteral("With Recursive a(n) As (Select 1 Union All Select n+1 From a Where n<") +
                   QString::number(count) + QStringLiteral(") ");
            code = QStringLiteral("printf('%0") + w + QStringLiteral("d',n)");
            from = QStringLiteral(" From a");
        }
    }
    QString with, code, from;
};

// The last day of each month of 2004.
const char* const ends[] = {"0131", "0229", "0331", "0430", "0531", "0630",
                            "0731", "0831", "0930", "1031", "1130", "1231"};

bool Fill(CKxDatabase* db)
{
    // The tables are made before the transaction begins. Gd gets just the seven columns that the
    // raw card statement reads.
    if (!CSysCsParam::EnsureTables(db) || !CreateGdBkTable(db, 0) || !CreateGdBkTable(db, 1) ||
        !db->Execute(QStringLiteral("Create Table Gd(HDO Char(14),KNO Char(20),NA Char(100),SPF Char(100),"
                                    "POS Char(100),OWNER Char(100),MAKER Char(100))")))
        return false;
    const QString cols = QLatin1String(kColumns);
    const Series n(db, kPerUnit, 4);
    const QString &series = n.with, &number = n.code, &from = n.from;
    // One transaction spans all units, so the inserts do not each commit on their own. A failed
    // insert returns before Commit.
    CKxTransaction tx(db);
    if (!tx.IsActive())
        return false;
    for (int u = 1; u <= kUnits; ++u) {
        // The code carries its own SQL quotes, '0101' to '0105', because it is spliced into the
        // Select lists as a constant.
        const QString unit = QStringLiteral("'010%1'").arg(u);
        // Acquisitions spread over the year's days; then each month's depreciation.
        const QString day = db->IsServer() ? QStringLiteral("lpad((1+n%12)::text,2,'0')||lpad((1+n%28)::text,2,'0')")
                                           : QStringLiteral("printf('%02d%02d',1+n%12,1+n%28)");
        // Card n gets month 1+n%12 and day 1+n%28: n=1 falls on 20040202, n=12 on 20040113. Days
        // end at 28, so the date exists in each month. The number n serves both as DH and as KNO,
        // so every acquisition is a business of its own with a single card.
        if (!db->ExecuteNative(QStringLiteral("Insert Into Gd(HDO,KNO,NA,SPF,POS,OWNER,MAKER) ") + series +
                               QStringLiteral("Select ") + unit + u',' + number +
                               QStringLiteral(",'车床','C6140','一号车间','自有','机床厂'") + from) ||
            !db->ExecuteNative(QStringLiteral("Insert Into GdBk0(") + cols + QStringLiteral(") ") + series +
                               QStringLiteral("Select ") + unit + QStringLiteral(",'2004'||") + day + u',' + number +
                               QStringLiteral(",'5','购入','101','101','','',") + number +
                               QStringLiteral(",'01','','',1,120,0,0,5,'01',12000,0,'D1','1','01',100") + from))
            return false;
        for (int m = 0; m < 12; ++m) {
            // The months get the numbers '9100' to '9111', and all cards of the unit share the
            // month's number and date, so grouping folds 9,999 rows into one business. Card 9100's
            // acquisition also bears '9100', but yw '5' against '3' keeps the two apart. The arg
            // call applies to its own literal, not to the joined statement.
            if (!db->ExecuteNative(QStringLiteral("Insert Into GdBk0(") + cols + QStringLiteral(") ") + series +
                                   QStringLiteral("Select ") + unit + QStringLiteral(",'2004") +
                                   QLatin1String(ends[m]) + QStringLiteral("','9%1','3','计提折旧','101','101','','',")
                                                                .arg(m + 100, 3, 10, QLatin1Char('0')) +
                                   number + QStringLiteral(",'01','','',0,0,1,0,0,'01',0,100,'D1','1','01',100") + from))
                return false;
        }
    }
    // Analyze follows the commit so that the planner has statistics of the finished rows on either
    // engine.
    return tx.Commit() && db->ExecuteNative(QStringLiteral("Analyze"));
}

BookSet g_books;

CKxDatabase* BookOn(int kind)
{
    // Both business-list benchmarks come through here with the same names and filler, so they are
    // compared on equal data.
    return g_books.On(kind, QStringLiteral("gdlist.vuz"), QStringLiteral("kxbench_gdlist"), &Fill);
}

void BM_BusinessList(benchmark::State& state, int kind)
{
    KX_BENCH_ON_BOOK(BookOn(kind))
    KxContext().SetDatabase(db);
    // The list keeps a pointer to this string, so it is declared before the list and outlives it.
    QString condition = QStringLiteral("2004");
    CGdYwList list;
    list.m_pDatabase = db;
    list.m_psCondition = &condition;
    list.SetupColumns();
    int rows = 0;
    for (auto _ : state) {
        if (!list.Refill()) {
            state.SkipWithError("the list could not be read");
            return;
        }
        rows = list.GetRowCount();
    }
    state.counters["rows"] = rows;
}

void BM_BusinessListRaw(benchmark::State& state, int kind)
{
    KX_BENCH_ON_BOOK(BookOn(kind))
    const QString unit = GetCurrentUnitCode();
    // KNO joins the group just for yw '0', giving one row per card there; other businesses give
    // one row each. On this book that makes 9,999 acquisitions and 12 depreciations, 10,011
    // groups, for each unit the condition admits. The unit condition takes 2 where the statement
    // already has a Where and 1 where it has none.
    const QString statements[2] = {
        QStringLiteral("Select HDO,T,DH,yw,Max(MRY),Min(KNO),Max(OPR0),Max(OPR1),Max(TT),Max(CER) From GdBk0 Where T "
                       "Like '2004%'") +
            AppendUnitTreeCondition(2, &unit) +
            QStringLiteral(" Group By HDO,T,DH,yw,Case When yw='0' Then KNO Else '' End Order By T,DH,HDO,Min(KNO)"),
        QStringLiteral("Select HDO,KNO,NA,SPF,POS,OWNER,MAKER From Gd") + AppendUnitTreeCondition(1, &unit),
    };
    const int rows = RunRawReads(state, db, statements);
    state.counters["rows"] = rows;
}

// --- The asset directory -------------------------------------------------------------

constexpr int kCards = 50000;

bool FillCards(CKxDatabase* db)
{
    // The category must exist for the navigator to stand on it. Its MATD is '0', so the check for
    // MATD='1' counts no rows on this book.
    if (!CSysCsParam::EnsureTables(db) || !db->CreateLockTable() || !CreateGdBkTable(db, 0) ||
        !CreateGdBkTable(db, 1) || !CGd().CreateTable(db, 0) || !CGdLb().CreateTable(db, 0) ||
        !db->Execute(QStringLiteral("Insert Into GDLB(KNO,NA,FNO,NT,MATD) Values('01','机器设备','','','0')")))
        return false;
    const QString cols = QLatin1String(kColumns);
    const Series n(db, kCards, 6);
    const QString &series = n.with, &code = n.code, &from = n.from;
    CKxTransaction tx(db);
    // HDO stays empty to match the empty unit code set by BM_AssetDirectory and the HDO='' of the
    // raw statements. LB '01' puts every card in the navigator's category.
    if (!tx.IsActive() ||
        !db->ExecuteNative(QStringLiteral("Insert Into Gd(HDO,KNO,NA,SPF,POS,OWNER,MAKER,LB,GB,BT,DW,UDW,NT) ") +
                           series + QStringLiteral("Select '',") + code +
                           QStringLiteral(",'车床','C6140','一号车间','自有','机床厂','01','','20040105','台','',''") + from))
        return false;
    // Each card's acquisition (one way, one department) and its twelve months, in both tables.
    for (const char* table : {"GdBk0", "GdBk1"}) {
        const QString into = QStringLiteral("Insert Into ") + QLatin1String(table) + u'(' + cols + QStringLiteral(") ");
        // All cards share the acquisition numbered '0001'. MY0 varies with the card from 12,000 to
        // 12,099, so the figures are not all alike.
        if (!db->ExecuteNative(into + series + QStringLiteral("Select '','20040105','0001','1','购入','101','101','','',") +
                               code + QStringLiteral(",'01','','',1,120,0,0,5,'01',12000+n%100,0,'D1','1','01',100") +
                               from))
            return false;
        // Numbers go on from the acquisition: m=0 gives '0002', m=11 gives '0013'. Each table ends
        // with 13 rows per card, 650,000 in all.
        for (int m = 0; m < 12; ++m)
            if (!db->ExecuteNative(
                    into + series + QStringLiteral("Select '','2004") + QLatin1String(ends[m]) +
                    QStringLiteral("','%1','3','计提折旧','101','101','','',").arg(m + 2, 4, 10, QLatin1Char('0')) +
                    code + QStringLiteral(",'01','','',0,0,1,0,0,'01',0,95,'D1','1','01',100") + from))
                return false;
    }
    return tx.Commit() && db->ExecuteNative(QStringLiteral("Analyze"));
}

BookSet g_cardBooks;

CKxDatabase* CardsOn(int kind)
{
    // The names differ from those in BookOn because both fillers create Gd, GdBk0 and GdBk1 and
    // could not share one database.
    return g_cardBooks.On(kind, QStringLiteral("gddir.vuz"), QStringLiteral("kxbench_gddir"), &FillCards);
}

// The directory opens with its navigator on the internal category 01 of every card.
bool RememberCategory()
{
    const QString key = KxApp().GetAppRegistryKey();
    // Stops at the first value that cannot be stored. The empty values are written as well, so
    // that they replace anything stored earlier.
    return CRegistryKey::SetString(HKEY_CURRENT_USER, key, QStringLiteral("GdDirDlg_Lead"), QStringLiteral("1")) &&
           CRegistryKey::SetString(HKEY_CURRENT_USER, key, QStringLiteral("GdDirDlg_tab"), QStringLiteral("0")) &&
           CRegistryKey::SetString(HKEY_CURRENT_USER, key, QStringLiteral("GdDirDlg_LB"), QStringLiteral("01")) &&
           CRegistryKey::SetString(HKEY_CURRENT_USER, key, QStringLiteral("GdDirDlg_HDO"), QString()) &&
           CRegistryKey::SetString(HKEY_CURRENT_USER, key, QStringLiteral("GdDirDlg_GD"), QString());
}

void BM_AssetDirectory(benchmark::State& state, int kind)
{
    KX_BENCH_ON_BOOK(CardsOn(kind))
    KxContext().SetUnitCode(QString());
    // The rows are all dated 2004, and the raw figures end at 20041231, so the dialog has to work
    // in the same year.
    GetAppEnvironment().m_nPY = 2004;
    // The place must be stored before the dialog is constructed, since the dialog takes it up on
    // opening.
    if (!RememberCategory()) {
        state.SkipWithError("the navigator's place could not be stored");
        return;
    }
    CGdDirDlg dlg(db, 0);
    dlg.show();
    // Handles the events that showing the window queued, so this work is done before the timed
    // loop.
    QCoreApplication::processEvents();
    CKxTabList* list = dlg.GetList();
    // On another category the list would hold other rows, and the time would not compare with the
    // raw statements.
    if (!list || !dlg.GetPane() || dlg.GetPane()->GetCurrentCode() != QStringLiteral("01")) {
        state.SkipWithError("the directory did not open on category 01");
        return;
    }
    int rows = 0;
    for (auto _ : state) {
        list->Refill();
        rows = list->GetRowCount();
    }
    // A refill that listed too few cards would look fast, so a wrong count turns the result into
    // an error.
    if (rows != kCards)
        state.SkipWithError("not every card was listed");
    state.counters["rows"] = rows;
    dlg.hide();
}

void BM_AssetDirectoryRaw(benchmark::State& state, int kind)
{
    KX_BENCH_ON_BOOK(CardsOn(kind))
    QString groupBy;
    // BuildSelectList also fills groupBy, which the rest of the statement uses twice, for grouping
    // and for order. The date limit takes in December's depreciation on 20041231, so all 13 rows
    // of a card enter its figures.
    const QString figures = QStringLiteral("Select ") + CGdBusinessRecord::BuildSelectList(0x2 | 0x4, groupBy) +
                            QStringLiteral(" From GdBk0 Where HDO='' And Left(T,8)<='20041231' Group By ") + groupBy +
                            QStringLiteral(" Order By ") + groupBy;
    // The rtrim calls strip the blanks that pad Char columns on PostgreSQL, so that they are not
    // fetched with each card.
    const QString statements[3] = {
        QStringLiteral("Select Count(*) From GDLB Where MATD='1' And KNO In (Select LB From Gd)"),
        QStringLiteral("Select rtrim(HDO),rtrim(KNO),rtrim(NA),rtrim(SPF),rtrim(POS),rtrim(OWNER),rtrim(MAKER),"
                       "rtrim(LB),rtrim(GB),rtrim(BT),rtrim(DW),rtrim(UDW),rtrim(NT) From Gd Where HDO='' Order By KNO"),
        figures,
    };
    const int rows = RunRawReads(state, db, statements);
    state.counters["rows"] = rows;
}

// Registers a function taking a kind for both engines. The fixed three iterations keep the library
// from choosing its own count. The last registration has no semicolon, so each use supplies it.
#define KX_LIST_BENCH(fn)                                                          \
    BENCHMARK_CAPTURE(fn, sqlite, 0)->Unit(benchmark::kMillisecond)->Iterations(3); \
    BENCHMARK_CAPTURE(fn, postgres, 2)->Unit(benchmark::kMillisecond)->Iterations(3)

KX_LIST_BENCH(BM_BusinessList);
KX_LIST_BENCH(BM_BusinessListRaw);
KX_LIST_BENCH(BM_AssetDirectory);
KX_LIST_BENCH(BM_AssetDirectoryRaw);

} // namespace

int main(int argc, char** argv)
{
    // Qt reads the platform when QApplication is constructed, so it must be set before. A platform
    // given by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Also set ahead of QApplication, so that settings kept under the home or configuration folder
    // land in the temporary folder and not in the user's own.
    qputenv("XDG_CONFIG_HOME", TempDirPath().toUtf8());
    qputenv("HOME", TempDirPath().toUtf8());
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tavq"));
    // The tab state lives on main's stack, so the previous one is put back before main returns and
    // the pointer never outlasts it.
    CKxTabState tabs;
    CKxTabState* previous = SetKxTabState(&tabs);
    KxContext().SetOperator(QStringLiteral("101"), QString());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The context lets go of its database before the books are reset, or it would point to one
    // already gone. The resets run here, and not at static destruction, while the application and
    // the tab state still exist.
    KxContext().SetDatabase(nullptr);
    g_books.Reset();
    g_cardBooks.Reset();
    SetKxTabState(previous);
    return 0;
}
