// The fixed-asset month run on a book of 50,000 straight-line assets with two department share
// rows each (KX_BENCH_GD_ASSETS changes the count), SQLite (kind 0) and PostgreSQL (kind 2):
//   - the month's depreciation run beside one raw INSERT … SELECT of the same rows;
//   - the month's preview beside the raw grouped SELECT of the assets' totals;
//   - the balance table of the year's end (two grouped reads and the rows by asset) beside the
//     raw grouped SELECTs it issues, every row fetched;
//   - the change statement's figures by internal category beside the two raw conditional
//     grouped SELECTs it issues;
//   - the report-formula functions gdy (the year's closing value) and gdzjf (the year's
//     depreciation) beside the raw sums they stand for;
//   - the new-year carry (每年不保留: one opening row per asset and share) into an empty new
//     file beside the raw INSERT … SELECT … GROUP BY of the same openings (SQLite: the old
//     file attached to the new one; PostgreSQL: into tables of the old database, as two
//     databases on one server cannot be joined).
// The balances, the change statement and the formula functions also run on a book of the same
// assets with the year's twelve monthly depreciation businesses (about 650,000 GdBk0 and
// 1,300,000 GdBk1 rows at 50,000 assets), marked "year" in the case names.
// Each run is rolled back, so every iteration sees the same book.
//
// PostgreSQL: KX_TEST_PGHOST, KX_TEST_PGPORT, KX_TEST_PGUSER, as bench/run sets them; without
// them those cases are skipped.

#include "CaculateChild.h"
#include "GdBusinessRecord.h"
#include "GdFormula.h"
#include "GdReportData.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxTabState.h"
#include "KxTransaction.h"
#include "NewDataFile.h"
#include "OperatingEnvironment.h"
#include "SysCsParam.h"

#include "BenchSupport.h"
#include "GdRawReads.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>

#include <memory>

namespace {

using namespace KxBench;

int Assets()
{
    const int n = qEnvironmentVariableIntValue("KX_BENCH_GD_ASSETS");
    return n > 0 ? n : 50000;
}

std::unique_ptr<CKxDatabase> g_books[3];
std::unique_ptr<CKxDatabase> g_yearBooks[3];

const char* const kColumns = "HDO,T,DH,yw,MRY,OPR0,OPR1,TT,CER,KNO,LB,GB,REMV,NU,UY0,UY1,UY2,CZ,BULD,MY0,MY1,DEP,FUN,"
                             "US,USEP";

// The twelve reviewed depreciation businesses of 2004, one number each, per asset and share.
bool FillMonths(CKxDatabase* db, const QString& series, const QString& code, const QString& from)
{
    const QString cols = QLatin1String(kColumns);
    static const char* const ends[] = {"0131", "0229", "0331", "0430", "0531", "0630",
                                       "0731", "0831", "0930", "1031", "1130", "1231"};
    for (int m = 0; m < 12; ++m) {
        const QString head = QStringLiteral("Select '01','2004") + QLatin1String(ends[m]) +
                             QStringLiteral("','%1','3','计提折旧','101','101','','',").arg(m + 1, 4, 10, QLatin1Char('0')) +
                             code + QStringLiteral(",'01','','',0,0,1,0,0,'01',0,");
        if (!db->ExecuteNative(QStringLiteral("Insert Into GdBk0(") + cols + QStringLiteral(") ") + series + head +
                               QStringLiteral("100,'D1','1','01',100") + from) ||
            !db->ExecuteNative(QStringLiteral("Insert Into GdBk1(") + cols + QStringLiteral(") ") + series + head +
                               QStringLiteral("50,'D1','1','01',50") + from) ||
            !db->ExecuteNative(QStringLiteral("Insert Into GdBk1(") + cols + QStringLiteral(") ") + series + head +
                               QStringLiteral("50,'D2','1','01',50") + from))
            return false;
    }
    return true;
}

bool Fill(CKxDatabase* db, bool months)
{
    if (!CSysCsParam::EnsureTables(db) || !db->CreateLockTable() || !CreateGdBkTable(db, 0) ||
        !CreateGdBkTable(db, 1) ||
        !db->Execute(QStringLiteral("Create Table Gd(HDO Char(14),KNO Char(20),NA Char(100),LB Char(20),GB Char(20),"
                                    "BT Char(8))")) ||
        !db->Execute(QStringLiteral("Create Table GDLB(KNO Char(20),NA Char(100),FNO Char(20),NT Char(255),MATD Char(1))")) ||
        !db->Execute(QStringLiteral("Create Table GDUS(KNO Char(2),NA Char(100),ZJ Char(1))")) ||
        !db->Execute(QStringLiteral("Insert Into GDLB(KNO,NA,MATD) Values('01','平均年限法','0')")) ||
        !db->Execute(QStringLiteral("Insert Into GDUS(KNO,NA,ZJ) Values('01','使用中','1')")))
        return false;
    const QString n = QString::number(Assets());
    const QString cols = QLatin1String(kColumns);
    QString series, code, from;
    if (db->IsServer()) {
        series = QString();
        code = QStringLiteral("lpad(n::text,6,'0')");
        from = QStringLiteral(" From generate_series(1,") + n + QStringLiteral(") n");
    } else {
        series = QStringLiteral("With Recursive a(n) As (Select 1 Union All Select n+1 From a Where n<") + n +
                 QStringLiteral(") ");
        code = QStringLiteral("printf('%06d',n)");
        from = QStringLiteral(" From a");
    }
    const QString value = QStringLiteral("(12000+n%100)");
    CKxTransaction tx(db);
    return tx.IsActive() &&
           db->ExecuteNative(QStringLiteral("Insert Into Gd(HDO,KNO,LB,BT) ") + series + QStringLiteral("Select '01',") +
                             code + QStringLiteral(",'01','20031215'") + from) &&
           db->ExecuteNative(QStringLiteral("Insert Into GdBk0(") + cols + QStringLiteral(") ") + series +
                             QStringLiteral("Select '01','20040101','','0','    年初余额','101','101','','',") + code +
                             QStringLiteral(",'01','','',1,120,0,0,5,'01',") + value +
                             QStringLiteral(",0,'D1','1','01',100") + from) &&
           db->ExecuteNative(QStringLiteral("Insert Into GdBk1(") + cols + QStringLiteral(") ") + series +
                             QStringLiteral("Select '01','20040101','','0','    年初余额','101','101','','',") + code +
                             QStringLiteral(",'01','','',1,120,0,0,5,'01',") + value +
                             QStringLiteral("/2,0,'D1','1','01',50") + from) &&
           db->ExecuteNative(QStringLiteral("Insert Into GdBk1(") + cols + QStringLiteral(") ") + series +
                             QStringLiteral("Select '01','20040101','','0','    年初余额','101','101','','',") + code +
                             QStringLiteral(",'01','','',1,120,0,0,5,'01',") + value +
                             QStringLiteral("/2,0,'D2','1','01',50") + from) &&
           (!months || FillMonths(db, series, code, from)) && tx.Commit() && db->ExecuteNative(QStringLiteral("Analyze"));
}

CKxDatabase* BookOn(int kind, bool year = false)
{
    static bool tried[2][3] = {{false, false, false}, {false, false, false}};
    std::unique_ptr<CKxDatabase>& book = (year ? g_yearBooks : g_books)[kind];
    if (!tried[year][kind]) {
        tried[year][kind] = true;
        if (kind != 0 && !HavePg())
            return nullptr;
        auto db = std::make_unique<CKxDatabase>(kind);
        if (kind == 0) {
            const QString path = TempDirPath() + (year ? QStringLiteral("/year/2004.vuz") : QStringLiteral("/2004.vuz"));
            QDir().mkpath(QFileInfo(path).absolutePath());
            if (!db->CreateDatabase(path))
                return nullptr;
        } else {
            const QString name = year ? QStringLiteral("kxbench_assets_year") : QStringLiteral("kxbench_assets");
            if ((db->DatabaseExists(name, PgInfo()) && !db->DropDatabase(name, PgInfo())) ||
                !db->CreateDatabase(name, PgInfo()))
                return nullptr;
        }
        if (!Fill(db.get(), year)) {
            fprintf(stderr, "asset book of kind %d: %s\n", kind, qPrintable(db->LastError()));
            return nullptr;
        }
        // The caller's lock, as the month-end dialog holds it; the run neither takes nor frees it.
        if (!db->LockExclusiveWrite(QStringLiteral("GdBk0"), QStringLiteral("计提固定资产折旧")))
            return nullptr;
        book = std::move(db);
    }
    return book.get();
}

#define KX_ASSET_BOOK(kind) KX_ASSET_BOOK_OF(kind, false)
#define KX_YEAR_BOOK(kind) KX_ASSET_BOOK_OF(kind, true)
#define KX_ASSET_BOOK_OF(kind, year)                       \
    CKxDatabase* db = BookOn(kind, year);                  \
    if (!db) {                                             \
        state.SkipWithError("no asset book of this kind"); \
        return;                                            \
    }                                                      \
    KxContext().SetDatabase(db);

CGdBusinessRecord JanuaryRun()
{
    CGdBusinessRecord run;
    run.HDO = QStringLiteral("01");
    run.T = QStringLiteral("20040131");
    run.yw = gdDepreciation;
    run.OPR0 = QStringLiteral("101");
    return run;
}

void BM_MonthRun(benchmark::State& state, int kind)
{
    KX_ASSET_BOOK(kind)
    int n = 0;
    for (auto _ : state) {
        CKxTransaction tx(db);
        CGdBusinessRecord run = JanuaryRun();
        QString message;
        n = run.RunMonthDepreciation(db, &message);
        if (n < 0) {
            state.SkipWithError(qPrintable(message));
            return;
        }
        tx.Rollback();
    }
    state.counters["assets"] = n;
}

void BM_MonthRunRaw(benchmark::State& state, int kind)
{
    KX_ASSET_BOOK(kind)
    const QString cols = QLatin1String(kColumns);
    const QString amount = QStringLiteral("round((MY0-MY0*CZ*0.01)/UY0,2)");
    for (auto _ : state) {
        CKxTransaction tx(db);
        if (!db->Execute(QStringLiteral("Insert Into GdBk1(") + cols +
                         QStringLiteral(") Select HDO,'20040131','0001','3','计提2004年01月折旧','101','','','',KNO,LB,GB,"
                                        "'',0,0,1,0,0,BULD,0,") +
                         amount + QStringLiteral(",DEP,FUN,US,USEP From GdBk1 Where HDO='01' And YW='0'")) ||
            !db->Execute(QStringLiteral("Insert Into GdBk0(") + cols +
                         QStringLiteral(") Select HDO,'20040131','0001','3','计提2004年01月折旧','101','','','',KNO,LB,GB,"
                                        "'',0,0,1,0,0,BULD,0,") +
                         amount + QStringLiteral(",DEP,FUN,US,USEP From GdBk0 Where HDO='01' And YW='0'"))) {
            state.SkipWithError("insert failed");
            return;
        }
        tx.Rollback();
    }
}

void BM_Preview(benchmark::State& state, int kind)
{
    KX_ASSET_BOOK(kind)
    int n = 0;
    for (auto _ : state) {
        CGdBusinessArray rows;
        CGdBusinessRecord month = JanuaryRun();
        n = month.PreviewMonthDepreciation(db, 14, rows);
    }
    state.counters["rows"] = n;
}

void BM_PreviewRaw(benchmark::State& state, int kind)
{
    KX_ASSET_BOOK(kind)
    int n = 0;
    for (auto _ : state) {
        QStringList c[6];
        n = db->QueryStringColumns(QStringLiteral("Select sum(UY0),sum(UY1),sum(MY0),sum(MY1),sum(CZ),KNO From GdBk0 "
                                                  "Where HDO='01' And (YW='0' Or Left(T,6)<'200401') Group By KNO "
                                                  "Order By KNO"),
                                   QString(), QVariantList(), c, 6);
    }
    state.counters["rows"] = n;
}

// An empty file of the next year with the business tables.
std::unique_ptr<CKxDatabase> NewYearOn(int kind)
{
    auto db = std::make_unique<CKxDatabase>(kind);
    bool ok = false;
    if (kind == 0) {
        const QString path = TempDirPath() + QStringLiteral("/2005.vuz");
        QFile::remove(path);
        ok = db->CreateDatabase(path);
    } else {
        const QString name = QStringLiteral("kxbench_assets2005");
        ok = (!db->DatabaseExists(name, PgInfo()) || db->DropDatabase(name, PgInfo())) &&
             db->CreateDatabase(name, PgInfo());
    }
    if (!ok || !CSysCsParam::EnsureTables(db.get()) || !CreateGdBkTable(db.get(), 0) ||
        !CreateGdBkTable(db.get(), 1) || !db->Execute(QStringLiteral("Create Table SysTab(PY Long,MM Long)")) ||
        !db->Execute(QStringLiteral("Insert Into SysTab(PY,MM) Values(2005,0)")))
        return nullptr;
    return db;
}

bool EmptyNewYear(CKxDatabase* db)
{
    return db->Execute(QStringLiteral("Delete From GdBk0")) && db->Execute(QStringLiteral("Delete From GdBk1"));
}

void BM_NewYearCarry(benchmark::State& state, int kind)
{
    KX_ASSET_BOOK(kind)
    const auto target = NewYearOn(kind);
    if (!target) {
        state.SkipWithError("no new-year file");
        return;
    }
    for (auto _ : state) {
        QString message;
        if (!CGdBusinessRecord::CarryForwardYear(db, target.get(), &message)) {
            state.SkipWithError(qPrintable(message));
            return;
        }
        state.PauseTiming();
        ClearCarryForwardFinishers();
        const bool emptied = EmptyNewYear(target.get());
        state.ResumeTiming();
        if (!emptied) {
            state.SkipWithError("could not empty the new year");
            return;
        }
    }
}

void BM_NewYearCarryRaw(benchmark::State& state, int kind)
{
    KX_ASSET_BOOK(kind)
    std::unique_ptr<CKxDatabase> target;
    CKxDatabase* into = db;
    QString prefix = QStringLiteral("Raw");
    if (kind == 0) {
        target = NewYearOn(kind);
        if (!target || !target->ExecuteNative(QStringLiteral("Attach Database ? As old"),
                                              {TempDirPath() + QStringLiteral("/2004.vuz")})) {
            state.SkipWithError("no new-year file");
            return;
        }
        into = target.get();
        prefix.clear();
    } else if (!CreateGdBkTable(db, 0, QStringLiteral("RawGdBk0")) ||
               !CreateGdBkTable(db, 1, QStringLiteral("RawGdBk1"))) {
        state.SkipWithError("no raw tables");
        return;
    }
    const QString from = kind == 0 ? QStringLiteral("old.") : QString();
    const QString cols = QLatin1String(kColumns);
    const QString head = QStringLiteral(" Select HDO,'20050101','','0','    上年结转','101','101','','',KNO,max(LB),"
                                        "max(GB),'',sum(NU),sum(UY0),sum(UY1),sum(UY2),sum(CZ),");
    const QString tail = QStringLiteral(" Where substr(T,1,4)<='2004' Group By ");
    for (auto _ : state) {
        if (!into->ExecuteNative(QStringLiteral("Insert Into ") + prefix + QStringLiteral("GdBk0(") + cols + u')' +
                                 head + QStringLiteral("max(BULD),sum(MY0),sum(MY1),max(DEP),max(FUN),max(US),"
                                                       "max(USEP) From ") +
                                 from + QStringLiteral("GdBk0") + tail + QStringLiteral("HDO,KNO")) ||
            !into->ExecuteNative(QStringLiteral("Insert Into ") + prefix + QStringLiteral("GdBk1(") + cols + u')' +
                                 head + QStringLiteral("BULD,sum(MY0),sum(MY1),DEP,FUN,US,USEP From ") + from +
                                 QStringLiteral("GdBk1") + tail + QStringLiteral("HDO,KNO,BULD,DEP,FUN,US,USEP"))) {
            state.SkipWithError(qPrintable(into->LastError()));
            return;
        }
        state.PauseTiming();
        const bool emptied = into->Execute(QStringLiteral("Delete From ") + prefix + QStringLiteral("GdBk0")) &&
                             into->Execute(QStringLiteral("Delete From ") + prefix + QStringLiteral("GdBk1"));
        state.ResumeTiming();
        if (!emptied) {
            state.SkipWithError("could not empty");
            return;
        }
    }
}

void BM_Balances(benchmark::State& state, int kind, bool year)
{
    KX_ASSET_BOOK_OF(kind, year)
    GdReportFilter filter;
    filter.unit = QStringLiteral("01");
    filter.dateFrom = QStringLiteral("20041231");
    for (auto _ : state) {
        QList<GdBalanceRow> rows;
        if (!LoadGdBalances(db, filter, rows) || rows.size() != Assets()) {
            state.SkipWithError("the balances could not be read");
            return;
        }
    }
}

void BM_BalancesRaw(benchmark::State& state, int kind, bool year)
{
    KX_ASSET_BOOK_OF(kind, year)
    const QString where = QStringLiteral(" Where T<='20041231' And HDO='01' And OPR1<>''");
    const QString numbers = QStringLiteral("sum(UY0),sum(UY1),sum(UY2),sum(NU),sum(CZ),sum(MY0),sum(MY1)");
    const QString statements[2] = {
        QStringLiteral("Select ") + numbers + QStringLiteral(",HDO,KNO From GdBk0") + where +
            QStringLiteral(" Group By HDO,KNO Order By HDO,KNO"),
        QStringLiteral("Select ") + numbers + QStringLiteral(",HDO,KNO,BULD,DEP,FUN,US,USEP From GdBk1") + where +
            QStringLiteral(" Group By HDO,KNO,BULD,DEP,FUN,US,USEP Order By HDO,KNO,BULD,DEP,FUN,US,USEP"),
    };
    RunRawReads(state, db, statements);
}

// The balance table's two statements, every value fetched: as it issues them (the date
// compared whole, its three max() columns and its order), and with the date compared through
// Left(T,8) as it did before, which took twice the time on PostgreSQL over the year's book.
void RunBalanceStatements(benchmark::State& state, CKxDatabase* db, const QString& where)
{
    const QString statements[2] = {
        QStringLiteral("Select HDO,KNO,sum(MY0),sum(MY1),sum(NU),sum(UY0),sum(UY1),sum(CZ) From GdBk0") + where +
            QStringLiteral(" Group By HDO,KNO Order By HDO,KNO"),
        QStringLiteral("Select HDO,KNO,BULD,DEP,FUN,US,max(LB),max(GB),max(REMV),sum(MY0),sum(MY1) From GdBk1") +
            where + QStringLiteral(" Group By HDO,KNO,BULD,DEP,FUN,US,USEP Order By HDO,KNO,BULD,DEP,FUN,US"),
    };
    RunRawReads(state, db, statements);
}

void BM_BalancesIssued(benchmark::State& state, int kind, bool year)
{
    KX_ASSET_BOOK_OF(kind, year)
    RunBalanceStatements(state, db, QStringLiteral(" Where T<='20041231' And HDO='01' And OPR1<>''"));
}

void BM_BalancesLeftDate(benchmark::State& state, int kind, bool year)
{
    KX_ASSET_BOOK_OF(kind, year)
    RunBalanceStatements(state, db,
                         CGdBusinessRecord::BuildCondition(db, 1,
                                                           {{2087, QStringLiteral("20041231")},
                                                            {gdExactUnit, QStringLiteral("01")},
                                                            {80, 1}}));
}

void BM_ChangeFigures(benchmark::State& state, int kind, bool year)
{
    KX_ASSET_BOOK_OF(kind, year)
    GdReportFilter filter;
    filter.unit = QStringLiteral("01");
    filter.dateFrom = QStringLiteral("20040201");
    filter.dateTo = QStringLiteral("20041231");
    for (auto _ : state) {
        QList<GdFseEntry> entries;
        if (!LoadGdChangeFigures(db, filter, 0, entries) || entries.size() != Assets()) {
            state.SkipWithError("the figures could not be read");
            return;
        }
    }
}

void BM_ChangeFiguresRaw(benchmark::State& state, int kind, bool year)
{
    KX_ASSET_BOOK_OF(kind, year)
    QString sums[2];
    const char* const columns[2][2] = {{"NU", "UY1"}, {"MY0", "MY1"}};
    for (int t = 0; t < 2; ++t) {
        for (int g = 0; g < 6; ++g) {
            const QString condition = g == 0 ? QStringLiteral("YW='0' Or Left(T,8)<'20040201'")
                                     : g == 5 ? QString()
                                              : QStringLiteral("Left(T,8)>='20040201' And YW='") +
                                                    QString::number(g + 4) + u'\'';
            for (const char* column : columns[t])
                sums[t] += condition.isEmpty() ? QStringLiteral("sum(%1),").arg(QLatin1String(column))
                                               : QStringLiteral("sum(case when %1 then %2 else 0 end),")
                                                     .arg(condition, QLatin1String(column));
        }
    }
    const QString where = QStringLiteral(" Where YW<>'2' And Left(T,8)<='20041231' And HDO Like '01%' And OPR1<>''");
    const QString statements[2] = {
        QStringLiteral("Select ") + sums[1] + QStringLiteral("KNO,LB From GdBk1") + where +
            QStringLiteral(" Group By LB,KNO Order By LB,KNO"),
        QStringLiteral("Select ") + sums[0] + QStringLiteral("KNO From GdBk0") + where +
            QStringLiteral(" Group By KNO Order By KNO"),
    };
    RunRawReads(state, db, statements);
}

// One formula function per iteration, on the book as the calculator's current data file.
void RunFormula(benchmark::State& state, const char* name, double expected)
{
    CCaculateChild calc;
    calc.m_varList.SetVariable(QStringLiteral("#y"), QStringLiteral("\"200401:200412\""), KX_TYPE_TEXT, QString());
    calc.m_varList.SetVariable(QStringLiteral("#z"), QStringLiteral("\"\""), KX_TYPE_TEXT, QString());
    calc.m_varList.SetVariable(QStringLiteral("#q"), QStringLiteral("\"\""), KX_TYPE_TEXT, QString());
    for (auto _ : state) {
        QString result;
        int type = 0;
        if (CallGdFormulaFunction(calc, QString::fromLatin1(name), QStringLiteral("\"\""), result, type) != 1 ||
            qAbs(result.toDouble() - expected) > 0.01) {
            state.SkipWithError("the formula failed");
            return;
        }
    }
}

double RawSum(CKxDatabase* db, const char* sql)
{
    bool ok = false;
    return db->QueryDoubleAndCount(QString::fromLatin1(sql), QString(), QVariantList(), nullptr, &ok);
}

void BM_FormulaValue(benchmark::State& state, int kind, bool year)
{
    KX_ASSET_BOOK_OF(kind, year)
    RunFormula(state, "gdy", RawSum(db, "sum(MY0) From GdBk1 Where T<='20041231' And OPR1<>''"));
}

void BM_FormulaValueRaw(benchmark::State& state, int kind, bool year)
{
    KX_ASSET_BOOK_OF(kind, year)
    for (auto _ : state)
        benchmark::DoNotOptimize(RawSum(db, "sum(MY0) From GdBk1 Where T<='20041231' And OPR1<>''"));
}

void BM_FormulaDepreciation(benchmark::State& state, int kind, bool year)
{
    KX_ASSET_BOOK_OF(kind, year)
    RunFormula(state, "gdzjf",
               RawSum(db, "sum(MY1) From GdBk1 Where T>='200401' And T<='20041231' And YW<>'0' And OPR1<>''"));
}

void BM_FormulaDepreciationRaw(benchmark::State& state, int kind, bool year)
{
    KX_ASSET_BOOK_OF(kind, year)
    for (auto _ : state)
        benchmark::DoNotOptimize(
            RawSum(db, "sum(MY1) From GdBk1 Where T>='200401' And T<='20041231' And YW<>'0' And OPR1<>''"));
}

#define KX_ASSET_BENCH(fn)                                                                     \
    BENCHMARK_CAPTURE(fn, sqlite, 0)->Unit(benchmark::kMillisecond)->Iterations(2);            \
    BENCHMARK_CAPTURE(fn, postgres, 2)->Unit(benchmark::kMillisecond)->Iterations(2)

// The reports on the book of openings and on the book of the year's months.
#define KX_REPORT_BENCH(fn)                                                                     \
    BENCHMARK_CAPTURE(fn, sqlite, 0, false)->Unit(benchmark::kMillisecond)->Iterations(2);      \
    BENCHMARK_CAPTURE(fn, postgres, 2, false)->Unit(benchmark::kMillisecond)->Iterations(2);    \
    BENCHMARK_CAPTURE(fn, sqlite_year, 0, true)->Unit(benchmark::kMillisecond)->Iterations(2);  \
    BENCHMARK_CAPTURE(fn, postgres_year, 2, true)->Unit(benchmark::kMillisecond)->Iterations(2)

KX_ASSET_BENCH(BM_MonthRun);
KX_ASSET_BENCH(BM_MonthRunRaw);
KX_ASSET_BENCH(BM_Preview);
KX_ASSET_BENCH(BM_PreviewRaw);
KX_REPORT_BENCH(BM_Balances);
KX_REPORT_BENCH(BM_BalancesRaw);
KX_REPORT_BENCH(BM_BalancesIssued);
KX_REPORT_BENCH(BM_BalancesLeftDate);
KX_REPORT_BENCH(BM_ChangeFigures);
KX_REPORT_BENCH(BM_ChangeFiguresRaw);
KX_REPORT_BENCH(BM_FormulaValue);
KX_REPORT_BENCH(BM_FormulaValueRaw);
KX_REPORT_BENCH(BM_FormulaDepreciation);
KX_REPORT_BENCH(BM_FormulaDepreciationRaw);
KX_ASSET_BENCH(BM_NewYearCarry);
KX_ASSET_BENCH(BM_NewYearCarryRaw);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tavq"));
    CKxTabState state;
    CKxTabState* previous = SetKxTabState(&state);
    state.SetRightsText(QStringLiteral("2110"));
    KxContext().SetOperator(QStringLiteral("101"), QString());
    GetAppEnvironment().m_nPY = 2004;
    GetAppEnvironment().m_nMM = 0;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    KxContext().SetDatabase(nullptr);
    for (auto* books : {g_books, g_yearBooks})
        for (int kind = 0; kind < 3; ++kind) {
            if (books[kind])
                books[kind]->UnlockExclusiveWrite();
            books[kind].reset();
        }
    SetKxTabState(previous);
    return 0;
}
