// The fixed-asset business list (CGdYwList::Refill), offscreen, on a year of 49,995
// acquisitions (five units of 9,999 numbered businesses) and each unit's twelve monthly
// depreciation businesses of all its assets, SQLite (kind 0) and PostgreSQL (kind 2): the
// list filled on the whole year beside the two raw statements it issues (the grouped
// businesses and the cards), every value fetched.
//
// PostgreSQL: KX_TEST_PGHOST, KX_TEST_PGPORT, KX_TEST_PGUSER, as bench/run sets them; without
// them those cases are skipped.

#include "BenchSupport.h"
#include "GdRawReads.h"

#include "GdBusinessRecord.h"
#include "GdYwList.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxTabState.h"
#include "KxTransaction.h"
#include "KxUnitServices.h"
#include "SysCsParam.h"

#include <benchmark/benchmark.h>

#include <QApplication>

namespace {

using namespace KxBench;

constexpr int kUnits = 5;
constexpr int kPerUnit = 9999;

const char* const kColumns = "HDO,T,DH,yw,MRY,OPR0,OPR1,TT,CER,KNO,LB,GB,REMV,NU,UY0,UY1,UY2,CZ,BULD,MY0,MY1,DEP,FUN,"
                             "US,USEP";

bool Fill(CKxDatabase* db)
{
    if (!CSysCsParam::EnsureTables(db) || !CreateGdBkTable(db, 0) || !CreateGdBkTable(db, 1) ||
        !db->Execute(QStringLiteral("Create Table Gd(HDO Char(14),KNO Char(20),NA Char(100),SPF Char(100),"
                                    "POS Char(100),OWNER Char(100),MAKER Char(100))")))
        return false;
    const QString cols = QLatin1String(kColumns);
    QString series, number, from;
    if (db->IsServer()) {
        number = QStringLiteral("lpad(n::text,4,'0')");
        from = QStringLiteral(" From generate_series(1,") + QString::number(kPerUnit) + QStringLiteral(") n");
    } else {
        series = QStringLiteral("With Recursive a(n) As (Select 1 Union All Select n+1 From a Where n<") +
                 QString::number(kPerUnit) + QStringLiteral(") ");
        number = QStringLiteral("printf('%04d',n)");
        from = QStringLiteral(" From a");
    }
    static const char* const ends[] = {"0131", "0229", "0331", "0430", "0531", "0630",
                                       "0731", "0831", "0930", "1031", "1130", "1231"};
    CKxTransaction tx(db);
    if (!tx.IsActive())
        return false;
    for (int u = 1; u <= kUnits; ++u) {
        const QString unit = QStringLiteral("'010%1'").arg(u);
        // Acquisitions spread over the year's days; then each month's depreciation.
        const QString day = db->IsServer() ? QStringLiteral("lpad((1+n%12)::text,2,'0')||lpad((1+n%28)::text,2,'0')")
                                           : QStringLiteral("printf('%02d%02d',1+n%12,1+n%28)");
        if (!db->ExecuteNative(QStringLiteral("Insert Into Gd(HDO,KNO,NA,SPF,POS,OWNER,MAKER) ") + series +
                               QStringLiteral("Select ") + unit + u',' + number +
                               QStringLiteral(",'车床','C6140','一号车间','自有','机床厂'") + from) ||
            !db->ExecuteNative(QStringLiteral("Insert Into GdBk0(") + cols + QStringLiteral(") ") + series +
                               QStringLiteral("Select ") + unit + QStringLiteral(",'2004'||") + day + u',' + number +
                               QStringLiteral(",'5','购入','101','101','','',") + number +
                               QStringLiteral(",'01','','',1,120,0,0,5,'01',12000,0,'D1','1','01',100") + from))
            return false;
        for (int m = 0; m < 12; ++m) {
            if (!db->ExecuteNative(QStringLiteral("Insert Into GdBk0(") + cols + QStringLiteral(") ") + series +
                                   QStringLiteral("Select ") + unit + QStringLiteral(",'2004") +
                                   QLatin1String(ends[m]) + QStringLiteral("','9%1','3','计提折旧','101','101','','',")
                                                                .arg(m + 100, 3, 10, QLatin1Char('0')) +
                                   number + QStringLiteral(",'01','','',0,0,1,0,0,'01',0,100,'D1','1','01',100") + from))
                return false;
        }
    }
    return tx.Commit() && db->ExecuteNative(QStringLiteral("Analyze"));
}

BookSet g_books;

CKxDatabase* BookOn(int kind)
{
    return g_books.On(kind, QStringLiteral("gdlist.vuz"), QStringLiteral("kxbench_gdlist"), &Fill);
}

void BM_BusinessList(benchmark::State& state, int kind)
{
    KX_BENCH_ON_BOOK(BookOn(kind))
    KxContext().SetDatabase(db);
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

#define KX_LIST_BENCH(fn)                                                          \
    BENCHMARK_CAPTURE(fn, sqlite, 0)->Unit(benchmark::kMillisecond)->Iterations(3); \
    BENCHMARK_CAPTURE(fn, postgres, 2)->Unit(benchmark::kMillisecond)->Iterations(3)

KX_LIST_BENCH(BM_BusinessList);
KX_LIST_BENCH(BM_BusinessListRaw);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("XDG_CONFIG_HOME", TempDirPath().toUtf8());
    qputenv("HOME", TempDirPath().toUtf8());
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tavq"));
    CKxTabState tabs;
    CKxTabState* previous = SetKxTabState(&tabs);
    KxContext().SetOperator(QStringLiteral("101"), QString());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    KxContext().SetDatabase(nullptr);
    g_books.Reset();
    SetKxTabState(previous);
    return 0;
}
