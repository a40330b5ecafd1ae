// The sales price window (template 169) on a catalogue of 10,000 items (every fifth with a
// big unit) and two price kinds, SQLite (kind 0) and PostgreSQL (kind 2): the table of
// 20240301 loaded as the window loads it (the items of the filter, the prices of the day and
// those in force before it, one row per item and unit) beside the raw reads of the catalogue
// and of the price rows up to that day; and the table of 20241201 saved with two prices of every
// item (20,000 rows) beside the raw delete and inserts of the same rows in one transaction.
//
// PostgreSQL: KX_TEST_PGHOST, KX_TEST_PGPORT, KX_TEST_PGUSER, as bench/run sets them.

#include "ChCatalogue.h"
#include "ChCodeTables.h"
#include "ChxjDoc.h"
#include "AccountingPeriods.h"
#include "ChxjRecord.h"
#include "FormDefinition.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxDocTemplate.h"
#include "KxTabState.h"
#include "KxTransaction.h"
#include "OperatingEnvironment.h"
#include "SysCsParam.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <QApplication>

namespace {

using namespace KxBench;

BookSet g_books;

bool Fill(CKxDatabase* db)
{
    if (!CSysCsParam::EnsureTables(db) || !CreateFormTables(db) || !CCh().CreateTable(db, 0)
        || !CChx().CreateTable(db, 0) || !CChxjRecord::CreateTable(db, 0) || !CAccountingPeriods(db, 7).CreateTable())
        return false;
    const bool pg = db->IsServer();
    const auto pad = [pg](const QString& expr, int width) {
        return pg ? QStringLiteral("lpad((") + expr + QStringLiteral(")::text,") + QString::number(width)
                        + QStringLiteral(",'0')")
                  : QStringLiteral("printf('%0") + QString::number(width) + QStringLiteral("d',") + expr + u')';
    };
    const QString with = pg ? QString()
                            : QStringLiteral("With Recursive g(s) As (Select 0 Union All Select s+1 From g Where s+1<10000) ");
    const QString from = pg ? QStringLiteral(" From generate_series(0,9999) s") : QStringLiteral(" From g");
    const QString code = pad(QStringLiteral("s"), 5);
    CKxTransaction tx(db);
    return tx.IsActive()
           && db->ExecuteNative(QStringLiteral("Insert Into Chx(KNO,NA) Values ('1','批发价'),('2','零售价')"))
           && db->ExecuteNative(with + QStringLiteral("Insert Into CH(KNO,NA,GG,DW,BDW,DWN,CHZ,CHD,Ben,HS,NUDOT,DJDOT) Select ")
                                + code + QStringLiteral(",'物品'||s,'','件',Case When s%5=0 Then '箱' Else '' End,"
                                                        "Case When s%5=0 Then 12 Else 0 End,'0','','0','0',0,2")
                                + from)
           // 20240101: both kinds a piece, and kind 1 a box; 20240301: kind 1 of every other item.
           && db->ExecuteNative(with + QStringLiteral("Insert Into Chxj(KNO,CHZ,CHD,DW,T,CHX,PR,OPR0,OPR1) Select ")
                                + code + QStringLiteral(",'0','',0,'20240101','1',10+s%7,'101','101'") + from)
           && db->ExecuteNative(with + QStringLiteral("Insert Into Chxj(KNO,CHZ,CHD,DW,T,CHX,PR,OPR0,OPR1) Select ")
                                + code + QStringLiteral(",'0','',0,'20240101','2',12+s%7,'101','101'") + from)
           && db->ExecuteNative(with + QStringLiteral("Insert Into Chxj(KNO,CHZ,CHD,DW,T,CHX,PR,OPR0,OPR1) Select ")
                                + code + QStringLiteral(",'0','',1,'20240101','1',110+s%7,'101','101'") + from
                                + QStringLiteral(" Where s%5=0"))
           && db->ExecuteNative(with + QStringLiteral("Insert Into Chxj(KNO,CHZ,CHD,DW,T,CHX,PR,OPR0,OPR1) Select ")
                                + code + QStringLiteral(",'0','',0,'20240301','1',11+s%7,'101',''") + from
                                + QStringLiteral(" Where s%2=0"))
           && tx.Commit() && db->ExecuteNative(QStringLiteral("Analyze"));
}

CKxDatabase* BookOn(int kind)
{
    return g_books.On(kind, QStringLiteral("pricewindow.vuz"), QStringLiteral("kxbench_pricewindow"), Fill);
}

void BM_PriceWindow(benchmark::State& state)
{
    KX_BENCH_ON_BOOK(BookOn(int(state.range(0))));
    CKxDocTemplate docTemplate(313, nullptr, nullptr, 169, false);
    CChxjDoc doc;
    doc.m_pTemplate = &docTemplate;
    doc.m_nTemplate = 169;
    doc.m_entry.nForm = 0;
    doc.m_nModule = 7;
    doc.m_pDb = db;
    doc.InitDocument();
    doc.m_header.T = QStringLiteral("20240301");
    doc.LoadFormat();
    for (auto _ : state) {
        doc.LoadData();
        if (!doc.m_bLoaded || doc.m_rows.size() != 12000)
            state.SkipWithError("not every row");
    }
}

void BM_RawPriceWindow(benchmark::State& state)
{
    KX_BENCH_ON_BOOK(BookOn(int(state.range(0))));
    for (auto _ : state) {
        QStringList items[6], prices[7];
        db->QueryStringColumns(QStringLiteral("Select rtrim(KNO),rtrim(NA),rtrim(GG),rtrim(DW),rtrim(BDW),DWN From CH"),
                               items, 6);
        db->QueryStringColumns(QStringLiteral("Select rtrim(KNO),DW,rtrim(CHX),rtrim(T),PR,rtrim(OPR0),rtrim(OPR1) From "
                                              "Chxj Where T<='20240301' Order By KNO,DW,CHX,T DESC"),
                               prices, 7);
        benchmark::DoNotOptimize(items[0].size() + prices[0].size());
    }
}

// Two prices of every item on the saved date.
CChxjRecordArray SavedRows()
{
    CChxjRecordArray rows;
    for (int s = 0; s < 10000; ++s)
        for (const char* kind : {"1", "2"}) {
            CChxjRecord r;
            r.KNO = QString::asprintf("%05d", s);
            r.CHZ = QStringLiteral("0");
            r.T = QStringLiteral("20241201");
            r.CHX = QString::fromLatin1(kind);
            r.PR = 20 + s % 7 + 0.25;
            r.OPR[0] = QStringLiteral("101");
            rows.append(r);
        }
    return rows;
}

void BM_PriceSave(benchmark::State& state)
{
    KX_BENCH_ON_BOOK(BookOn(int(state.range(0))));
    const CChxjRecordArray rows = SavedRows();
    for (auto _ : state) {
        QString message;
        if (!CChxjRecord::SaveTable(db, 0, QString(), QString(), QStringLiteral("20241201"), rows, &message))
            state.SkipWithError(qPrintable(message));
    }
}

void BM_RawPriceSave(benchmark::State& state)
{
    KX_BENCH_ON_BOOK(BookOn(int(state.range(0))));
    const CChxjRecordArray rows = SavedRows();
    // As many rows a statement as 999 bound values allow.
    constexpr int kPerStatement = 111;
    const QString head = QStringLiteral("Insert Into Chxj(KNO,CHZ,CHD,DW,T,CHX,PR,OPR0,OPR1) Values ");
    const QString mark = QStringLiteral("(?,?,?,?,?,?,?,?,?)");
    const QString full = head + QStringList(kPerStatement, mark).join(u',');
    for (auto _ : state) {
        CKxTransaction tx(db);
        bool done = tx.IsActive() && db->ExecuteNative(QStringLiteral("Delete From Chxj Where T='20241201'"));
        QVariantList values;
        for (int i = 0; done && i < rows.size(); ++i) {
            const CChxjRecord& r = rows[i];
            values << r.KNO << r.CHZ << r.CHD << QStringLiteral("0") << r.T << r.CHX << r.PR << r.OPR[0] << r.OPR[1];
            const int count = i % kPerStatement + 1;
            if (count == kPerStatement || i + 1 == rows.size()) {
                done = db->ExecuteNative(count == kPerStatement ? full : head + QStringList(count, mark).join(u','),
                                         values);
                values.clear();
            }
        }
        if (!done || !tx.Commit())
            state.SkipWithError("raw save failed");
    }
}

BENCHMARK(BM_PriceWindow)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawPriceWindow)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PriceSave)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawPriceSave)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The busy window of a load needs a screen; none is drawn.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tavq"));
    CKxTabState rights;
    CKxTabState* previous = SetKxTabState(&rights);
    // The operate right of the sales prices, for the save.
    rights.SetRightsText(QStringLiteral("0781"));
    KxContext().SetOperator(QStringLiteral("101"), QString());
    GetAppEnvironment().m_nPY = 2024;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    KxContext().SetDatabase(nullptr);
    g_books.Reset();
    SetKxTabState(previous);
    return 0;
}
