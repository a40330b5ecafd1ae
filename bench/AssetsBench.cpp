// The fixed-asset month run on a book of 50,000 straight-line assets with two department share
// rows each (KX_BENCH_GD_ASSETS changes the count), SQLite (kind 0) and PostgreSQL (kind 2):
//   - the month's depreciation run beside one raw INSERT … SELECT of the same rows;
//   - the month's preview beside the raw grouped SELECT of the assets' totals, and the
//     depreciation table (309) filled with the month computed now (现提, every level) beside
//     that preview;
//   - the balance table of the year's end (two grouped reads and the rows by asset) beside the
//     raw grouped SELECTs it issues, every row fetched;
//   - the change statement's figures by internal category beside the two raw conditional
//     grouped SELECTs it issues;
//   - the report-formula functions gdy (the year's closing value) and gdzjf (the year's
//     depreciation) beside the raw sums they stand for;
//   - the new-year carry (每年不保留: one opening row per asset and share) into an empty new
//     file beside the raw INSERT … SELECT … GROUP BY of the same openings (SQLite: the old
//     file attached to the new one; PostgreSQL: into tables of the old database, as two
//     databases on one server cannot be joined); also on a book with twelve depreciation
//     months (13 and 26 rows per asset in GdBk0 and GdBk1);
//   - the voucher lines of January's depreciation business (100,000 share rows) beside the
//     raw join of its share rows with their depreciation and expense links;
//   - the upgrade of a ledger-era file (KX_BENCH_GD_LEDGER_ASSETS assets, 20,000 by default,
//     kept as sub-accounts of 固定资产 with their AST rows, year-begin balances of value and
//     depreciation, and a March voucher depreciating every asset), linked to the book, beside
//     the raw INSERT … SELECT statements of its cards, openings and March's businesses into
//     both business tables and the raw deletes and updates that fold the sub-accounts.
// Each run is rolled back, so every iteration sees the same book.
//
// PostgreSQL: KX_TEST_PGHOST, KX_TEST_PGPORT, KX_TEST_PGUSER, as bench/run sets them; without
// them those cases are skipped.

#include "CaculateChild.h"
#include "CwPrj.h"
#include "GdBis.h"
#include "GdFun.h"
#include "GdLb.h"
#include "GdUs.h"
#include "KxDep.h"
#include "GdBusinessRecord.h"
#include "GdFormula.h"
#include "GdReportData.h"
#include "GdZjGzlDoc.h"
#include "FormDefinition.h"
#include "Gd.h"
#include "KxDocTemplate.h"
#include "SystemTables.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxTabState.h"
#include "KxTransaction.h"
#include "NewDataFile.h"
#include "OperatingEnvironment.h"
#include "SysCsParam.h"
#include "ToZwLink.h"
#include "VoucherBook.h"

#include "BenchSupport.h"
#include "GdRawReads.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>

#include <memory>
#include <tuple>

namespace {

using namespace KxBench;

// A variable that is unset, not a number, zero or negative reads as 0 or less here and gives the
// default. The count sizes the book and is also compared with the number of rows the reports
// return, so every caller must see the same value for the whole run.
int Assets()
{
    const int n = qEnvironmentVariableIntValue("KX_BENCH_GD_ASSETS");
    return n > 0 ? n : 50000;
}

// The books live here from their first use until main() closes them, and the benchmarks only
// borrow pointers to them. Kind 1 has a slot so that the kind can serve directly as the index, but
// that slot stays null.
std::unique_ptr<CKxDatabase> g_books[2][3]; // [twelve months][kind]

// The selects that feed these 25 columns give their values by position, so a column added, dropped
// or moved here needs the same change in every select list that goes with it. MY0 is the 20th
// value and MY1 the 21st.
const char* const kColumns = "HDO,T,DH,yw,MRY,OPR0,OPR1,TT,CER,KNO,LB,GB,REMV,NU,UY0,UY1,UY2,CZ,BULD,MY0,MY1,DEP,FUN,"
                             "US,USEP";

// Twelve depreciation months of every share row and asset, as the month run writes them.
bool FillMonths(CKxDatabase* db)
{
    // Each month copies only the YW='0' openings, never the months already written, so a pass adds
    // one row per opening although it reads and writes the same table. An opening of MY0 12000
    // gets MY1 = 12000*0.0079 = 94.80 each month, with MY0, NU and UY0 at 0 and UY1 at 1.
    const QString cols = QLatin1String(kColumns);
    // The month ends of 2004, a leap year, hence 29 for February.
    const char* const days[12] = {"31", "29", "31", "30", "31", "30", "31", "31", "30", "31", "30", "31"};
    for (int m = 1; m <= 12; ++m) {
        const QString month = (m < 10 ? QStringLiteral("2004-0") : QStringLiteral("2004-")) + QString::number(m);
        // The dash goes and the last day is added: month 2 gives 20040229, month 10 gives
        // 20041031. The date must stay eight digits, because the queries compare T as text.
        const QString date = QString(month).remove(u'-') + QLatin1String(days[m - 1]);
        // Four digits, so month 1 is 0001 and month 12 is 0012.
        const QString number = QStringLiteral("00") + (m < 10 ? QStringLiteral("0") : QString()) + QString::number(m);
        for (const char* table : {"GdBk0", "GdBk1"}) {
            if (!db->ExecuteNative(QStringLiteral("Insert Into ") + QLatin1String(table) + u'(' + cols +
                                   QStringLiteral(") Select HDO,'") + date + QStringLiteral("','") + number +
                                   QStringLiteral("','3','计提折旧','101','101','','',KNO,LB,GB,'',0,0,1,0,0,BULD,0,"
                                                  "round(MY0*0.0079,2),DEP,FUN,US,USEP From ") +
                                   QLatin1String(table) + QStringLiteral(" Where YW='0'")))
                return false;
        }
    }
    return true;
}

// Parameter 2 at 不保留: the new year starts from one opening row per asset and share, as the
// raw carry writes it.
bool KeepNoHistory(CKxDatabase* db)
{
    CSysCsParam row(db);
    row.Set(4210, 2, QString(), QStringLiteral("0"));
    return row.Insert();
}

// The numbers 1 to `count` as rows n: the statement's head (`series`), n as six digits (`code`)
// and the source (`from`).
void NumberSeries(CKxDatabase* db, int count, QString* series, QString* code, QString* from)
{
    // The caller puts the head directly before its Select and the source after the select list.
    // With a count of 3, SQLite gets a recursive table a holding 1, 2 and 3. Codes stay unique and
    // six wide on both kinds up to 999,999; beyond that lpad cuts a seven-digit number to six
    // while printf keeps it whole.
    const QString n = QString::number(count);
    if (db->IsServer()) {
        // PostgreSQL makes the numbers in the From clause, so the statement needs no head there.
        series->clear();
        *code = QStringLiteral("lpad(n::text,6,'0')");
        *from = QStringLiteral(" From generate_series(1,") + n + QStringLiteral(") n");
    } else {
        *series = QStringLiteral("With Recursive a(n) As (Select 1 Union All Select n+1 From a Where n<") + n +
                  QStringLiteral(") ");
        *code = QStringLiteral("printf('%06d',n)");
        *from = QStringLiteral(" From a");
    }
}

// Creates the tables first and then loads every row in one transaction. GdBk0 gets one opening per
// asset, with department D1 and USEP 100; GdBk1 gets two, D1 and D2 with USEP 50 each. Any failed
// step makes the whole call false, and BookOn() then drops the book.
bool Fill(CKxDatabase* db, bool months)
{
    if (!CSysCsParam::EnsureTables(db) || !db->CreateLockTable() || !CreateGdBkTable(db, 0) ||
        !CreateGdBkTable(db, 1) ||
        !CSystemTables::CreateTables(db) || !CreateFormTables(db) || !CGd().CreateTable(db, 0) ||
        !db->Execute(QStringLiteral("Create Table GDLB(KNO Char(20),NA Char(100),FNO Char(20),NT Char(255),MATD Char(1))")) ||
        !db->Execute(QStringLiteral("Create Table GDUS(KNO Char(2),NA Char(100),ZJ Char(1))")) ||
        !db->Execute(QStringLiteral("Insert Into GDLB(KNO,NA,MATD) Values('01','平均年限法','0')")) ||
        !db->Execute(QStringLiteral("Insert Into GDUS(KNO,NA,ZJ) Values('01','使用中','1')")))
        return false;
    const QString cols = QLatin1String(kColumns);
    QString series, code, from;
    NumberSeries(db, Assets(), &series, &code, &from);
    // The values run from 12000 to 12099 and repeat every hundred assets. Asset 40 has 12040 in
    // GdBk0 and 6020 in each of its two GdBk1 rows.
    const QString value = QStringLiteral("(12000+n%100)");
    CKxTransaction tx(db);
    // The chain stops at the first failure, so its order matters: the months are copied from the
    // openings and must come after them. Analyze runs after the commit and gives the query planner
    // statistics of the loaded tables, without which the timings could rest on poor plans.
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
           (!months || FillMonths(db)) && KeepNoHistory(db) && tx.Commit() &&
           db->ExecuteNative(QStringLiteral("Analyze"));
}

// The book's file (kind 0) or database: the openings alone, or with twelve months.
QString BookName(int kind, bool months)
{
    // BM_NewYearCarryRaw attaches the old file by this same name, so the path must be the one
    // BookOn() created. The two books need different names because both stay open until the end of
    // the run.
    if (kind == 0)
        return TempDirPath() + (months ? QStringLiteral("/2004m.vuz") : QStringLiteral("/2004.vuz"));
    return months ? QStringLiteral("kxbench_assets12") : QStringLiteral("kxbench_assets");
}

// Builds a book on its first request and hands out the same one afterwards. The result is null
// when the book could not be made; the caller does not own it.
CKxDatabase* BookOn(int kind, bool months = false)
{
    // The attempt is marked before the work starts, so a failure is final: later benchmarks get
    // null at once and are skipped, instead of each repeating a slow and hopeless setup.
    static bool tried[2][3] = {};
    if (!tried[months][kind]) {
        tried[months][kind] = true;
        if (kind != 0 && !HavePg())
            return nullptr;
        auto db = std::make_unique<CKxDatabase>(kind);
        if (kind == 0) {
            if (!db->CreateDatabase(BookName(kind, months)))
                return nullptr;
        } else {
            const QString name = BookName(kind, months);
            // A server database outlives the process, so one left by an earlier run is dropped
            // first. If it exists and cannot be dropped, the book counts as failed, since old rows
            // would spoil the row counts.
            if ((db->DatabaseExists(name, PgInfo()) && !db->DropDatabase(name, PgInfo())) ||
                !db->CreateDatabase(name, PgInfo()))
                return nullptr;
        }
        if (!Fill(db.get(), months)) {
            fprintf(stderr, "asset book of kind %d: %s\n", kind, qPrintable(db->LastError()));
            return nullptr;
        }
        // The caller's lock, as the month-end dialog holds it; the run neither takes nor frees it.
        if (!db->LockExclusiveWrite(QStringLiteral("GdBk0"), QStringLiteral("计提固定资产折旧")))
            return nullptr;
        // The book is stored only when it is filled and locked. Every earlier return lets the
        // local pointer destroy the half-made database.
        g_books[months][kind] = std::move(db);
    }
    return g_books[months][kind].get();
}

// Declares db in the calling function and returns from that function on failure, so it fits only a
// void function with a state in scope, and only once per scope. It also makes the book the current
// data file, which code that takes no database argument reads. Its last line ends in a semicolon,
// so the uses have none.
#define KX_ASSET_BOOK_OF(kind, months)                     \
    CKxDatabase* db = BookOn(kind, months);                \
    if (!db) {                                             \
        state.SkipWithError("no asset book of this kind"); \
        return;                                            \
    }                                                      \
    KxContext().SetDatabase(db);
#define KX_ASSET_BOOK(kind) KX_ASSET_BOOK_OF(kind, false)

// The one description of January's run that the run, the preview, the table and the voucher
// benchmarks share, so that all of them measure the same business. OPR0 is the operator that
// main() sets.
CGdBusinessRecord JanuaryRun()
{
    CGdBusinessRecord run;
    run.HDO = QStringLiteral("01");
    run.T = QStringLiteral("20040131");
    run.yw = gdDepreciation;
    run.OPR0 = QStringLiteral("101");
    return run;
}

// A negative result is a failure whose reason is in the message; otherwise the result is shown as
// a counter, so a run that touched too few assets can be seen beside its time.
void BM_MonthRun(benchmark::State& state, int kind)
{
    KX_ASSET_BOOK(kind)
    int n = 0;
    for (auto _ : state) {
        // The transaction opens and rolls back inside the timed part. BM_MonthRunRaw does the
        // same, so both times carry that cost and remain comparable. Without the rollback the
        // second iteration would meet a January already depreciated.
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
    // Straight-line amount of one month, with CZ as a percentage of the value. For MY0 12000, CZ 5
    // and UY0 120 it is (12000-600)/120 = 95.00; for a share of 6000 it is 47.50.
    const QString amount = QStringLiteral("round((MY0-MY0*CZ*0.01)/UY0,2)");
    for (auto _ : state) {
        CKxTransaction tx(db);
        // Only the YW='0' openings are read, so each statement writes one row per opening: two per
        // asset in GdBk1 and one in GdBk0. OPR1 is left empty, which marks the business as not yet
        // reviewed.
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
        // The array is new in each iteration, so filling it from empty is part of the time. The
        // preview runs without a transaction here, as there is nothing to roll back.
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
        // The totals before January. On this book only the YW='0' part matches, because the
        // openings are dated 20040101 and 200401 is not below 200401. One group per asset comes
        // back, each with six values.
        n = db->QueryStringColumns(QStringLiteral("Select sum(UY0),sum(UY1),sum(MY0),sum(MY1),sum(CZ),KNO From GdBk0 "
                                                  "Where HDO='01' And (YW='0' Or Left(T,6)<'200401') Group By KNO "
                                                  "Order By KNO"),
                                   QString(), QVariantList(), c, 6);
    }
    state.counters["rows"] = n;
}

// The depreciation table of January's run with 原单 off and every level on, as the month-end
// opens it and its 现提 shows it: the preview, the cards and the rows of the grid.
void BM_ProposedTable(benchmark::State& state, int kind)
{
    KX_ASSET_BOOK(kind)
    CKxDocTemplate docTemplate{309, nullptr, nullptr, 309, false};
    // Declared before the document that points to it, so it is destroyed after the document.
    CGdZjGzlDoc doc;
    doc.m_pTemplate = &docTemplate;
    doc.m_nTemplate = 309;
    doc.m_nModule = 21;
    doc.m_pDb = db;
    doc.m_unit.CodeValue() = QStringLiteral("01");
    doc.InitDocument();
    // The business is set after InitDocument() and before ToggleStored(), so the switch to the
    // computed month already finds January's date and unit.
    doc.m_Business = JanuaryRun();
    doc.ToggleStored();
    // Checks the state that the switch left. With another mask the loop would time a different
    // table and still look like a valid result.
    if (doc.LevelMask() != 15) {
        state.SkipWithError("the table is not at 现提 of every level");
        return;
    }
    // The format is loaded once, ahead of the loop, so the time covers only the data and the grid
    // rows.
    doc.LoadFormat();
    for (auto _ : state) {
        doc.LoadData();
        doc.Rebuild();
        // One row per asset is expected. An empty or partial table would be quick to build and
        // would give a time that means nothing.
        if (doc.m_rows.size() != Assets()) {
            state.SkipWithError("the table does not hold every asset");
            return;
        }
    }
    state.counters["rows"] = double(doc.m_rows.size());
}

// An empty file of the next year with the business tables.
std::unique_ptr<CKxDatabase> NewYearOn(int kind)
{
    // The caller owns the result, and it is null if any step failed. The benchmarks keep it in a
    // local variable, so the file is closed before the next benchmark asks for a new one.
    auto db = std::make_unique<CKxDatabase>(kind);
    bool ok = false;
    if (kind == 0) {
        const QString path = TempDirPath() + QStringLiteral("/2005.vuz");
        // Several benchmarks use the same path in turn, so the file of the one before is removed
        // first.
        QFile::remove(path);
        ok = db->CreateDatabase(path);
    } else {
        const QString name = QStringLiteral("kxbench_assets2005");
        ok = (!db->DatabaseExists(name, PgInfo()) || db->DropDatabase(name, PgInfo())) &&
             db->CreateDatabase(name, PgInfo());
    }
    // The carry reads and writes a real data file, so besides the two business tables the new year
    // gets its parameter tables and a SysTab row with year 2005 and month 0.
    if (!ok || !CSysCsParam::EnsureTables(db.get()) || !CreateGdBkTable(db.get(), 0) ||
        !CreateGdBkTable(db.get(), 1) || !db->Execute(QStringLiteral("Create Table SysTab(PY Long,MM Long)")) ||
        !db->Execute(QStringLiteral("Insert Into SysTab(PY,MM) Values(2005,0)")))
        return nullptr;
    return db;
}

// Empties both tables by deletion. The carry runs here without a transaction of the benchmark's
// own, so there is no rollback to restore the empty state.
bool EmptyNewYear(CKxDatabase* db)
{
    return db->Execute(QStringLiteral("Delete From GdBk0")) && db->Execute(QStringLiteral("Delete From GdBk1"));
}

void BM_NewYearCarry(benchmark::State& state, int kind, bool months = false)
{
    KX_ASSET_BOOK_OF(kind, months)
    const auto target = NewYearOn(kind);
    if (!target) {
        state.SkipWithError("no new-year file");
        return;
    }
    for (auto _ : state) {
        QString message;
        // The message, not the database's last error, is shown on failure, since two databases are
        // involved and either may have failed.
        if (!CGdBusinessRecord::CarryForwardYear(db, target.get(), &message)) {
            state.SkipWithError(qPrintable(message));
            return;
        }
        // Clearing up is not part of the carry, so the clock stands still. The finishers are
        // cleared along with the rows so that nothing of one iteration is left for the next.
        state.PauseTiming();
        ClearCarryForwardFinishers();
        const bool emptied = EmptyNewYear(target.get());
        state.ResumeTiming();
        // Looked at only after the clock runs again. Rows left over would be added to by the next
        // carry, so the benchmark stops here.
        if (!emptied) {
            state.SkipWithError("could not empty the new year");
            return;
        }
    }
}

void BM_NewYearCarryRaw(benchmark::State& state, int kind, bool months = false)
{
    KX_ASSET_BOOK_OF(kind, months)
    std::unique_ptr<CKxDatabase> target;
    // Two arrangements share one loop. SQLite writes GdBk0 of the new file and reads old.GdBk0;
    // PostgreSQL writes RawGdBk0 and reads GdBk0 in one database. The variables into, prefix and
    // from hold the whole difference.
    CKxDatabase* into = db;
    QString prefix = QStringLiteral("Raw");
    if (kind == 0) {
        target = NewYearOn(kind);
        // The path is bound as a value, so quotes or spaces in the temporary directory need no
        // escaping. The attached name old must match the prefix used for the source tables below.
        if (!target || !target->ExecuteNative(QStringLiteral("Attach Database ? As old"),
                                              {BookName(kind, months)})) {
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
    // Columns outside the grouping need an aggregate on PostgreSQL, so fixed texts go through
    // max() and amounts through sum(). An asset of 12000 with twelve months ends with MY0 12000,
    // UY0 120, UY1 12 and MY1 12*94.80 = 1137.60 in its GdBk0 opening.
    const QString head = QStringLiteral(" Select HDO,'20050101','','0','    上年结转','101','101','','',KNO,max(LB),"
                                        "max(GB),'',sum(NU),sum(UY0),sum(UY1),sum(UY2),sum(CZ),");
    // The year is taken from the first four digits of T, so everything up to the end of 2004 goes
    // into the openings.
    const QString tail = QStringLiteral(" Where substr(T,1,4)<='2004' Group By ");
    for (auto _ : state) {
        // GdBk0 is grouped by unit and asset alone and gives one opening per asset. GdBk1 is also
        // grouped by the share's own fields, which keeps D1 and D2 apart and gives two.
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
        // The emptying is left out of the time, as in BM_NewYearCarry, so that the two figures
        // cover the same work.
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

// The flag picks the book: false has the openings alone, true the twelve months as well. Both must
// give one balance per asset, because months add to an asset's sums and not to the number of its
// rows.
void BM_Balances(benchmark::State& state, int kind, bool year)
{
    KX_ASSET_BOOK_OF(kind, year)
    GdReportFilter filter;
    filter.unit = QStringLiteral("01");
    // The balance has a single date, the day it is drawn up for, and it is passed as dateFrom;
    // dateTo stays unset.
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
    // T holds eight digits, so comparing it as text follows the calendar. OPR1<>'' leaves out
    // businesses that nobody has reviewed.
    KX_ASSET_BOOK_OF(kind, year)
    const QString where = QStringLiteral(" Where T<='20041231' And HDO='01' And OPR1<>''");
    const QString numbers = QStringLiteral("sum(UY0),sum(UY1),sum(UY2),sum(NU),sum(CZ),sum(MY0),sum(MY1)");
    // The first statement gives one row per asset and the second one per share, so the second
    // returns twice as many. In GdBk1 both shares carry the full NU and UY0, so for one asset
    // those two sums come out doubled over its shares.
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
    // The condition goes directly behind the table name in both statements, so it must bring its
    // own leading space and the word Where.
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

// Same statements as BM_BalancesIssued, but with the condition that BuildCondition() makes from
// the date, the exact unit and one further entry. The difference between the two times is
// therefore the cost of the condition's form alone.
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
    // The period starts in February so that the figures have something before it: on the year's
    // book January's depreciation belongs to the opening figures and only eleven months to the
    // period.
    filter.dateFrom = QStringLiteral("20040201");
    filter.dateTo = QStringLiteral("20041231");
    for (auto _ : state) {
        QList<GdFseEntry> entries;
        // All assets share one LB, so each asset yields exactly one entry and the count can be
        // checked against the book.
        if (!LoadGdChangeFigures(db, filter, 0, entries) || entries.size() != Assets()) {
            state.SkipWithError("the figures could not be read");
            return;
        }
    }
}

// Builds six figures for each of two columns, twelve sums per statement. In the year's book an
// asset of 12000 has an opening MY1 of 94.80 from January and a closing MY1 of 1137.60.
void BM_ChangeFiguresRaw(benchmark::State& state, int kind, bool year)
{
    KX_ASSET_BOOK_OF(kind, year)
    QString sums[2];
    const char* const columns[2][2] = {{"NU", "UY1"}, {"MY0", "MY1"}};
    for (int t = 0; t < 2; ++t) {
        for (int g = 0; g < 6; ++g) {
            // Group 0 is the opening: the YW='0' rows and everything before the period. Groups 1
            // to 4 take the period's rows with YW 5 to 8, as g+4 gives. Group 5 has no condition
            // and so sums everything up to the end date, the closing figure.
            const QString condition = g == 0 ? QStringLiteral("YW='0' Or Left(T,8)<'20040201'")
                                     : g == 5 ? QString()
                                              : QStringLiteral("Left(T,8)>='20040201' And YW='") +
                                                    QString::number(g + 4) + u'\'';
            // Every sum ends with a comma, so the statements below can put KNO directly behind the
            // list.
            for (const char* column : columns[t])
                sums[t] += condition.isEmpty() ? QStringLiteral("sum(%1),").arg(QLatin1String(column))
                                               : QStringLiteral("sum(case when %1 then %2 else 0 end),")
                                                     .arg(condition, QLatin1String(column));
        }
    }
    const QString where = QStringLiteral(" Where YW<>'2' And Left(T,8)<='20041231' And HDO Like '01%' And OPR1<>''");
    // The index is crossed on purpose: MY0 and MY1 are read from the shares, NU and UY1 from
    // GdBk0. Each share row repeats NU and UY1 in full, so summing them over two shares would
    // count them twice.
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
    // The calculator and its variables are set up once, outside the time. The values are stored
    // with their quotation marks, as text expressions; #y is the period from January to December
    // 2004.
    CCaculateChild calc;
    calc.m_varList.SetVariable(QStringLiteral("#y"), QStringLiteral("\"200401:200412\""), KX_TYPE_TEXT, QString());
    calc.m_varList.SetVariable(QStringLiteral("#z"), QStringLiteral("\"\""), KX_TYPE_TEXT, QString());
    calc.m_varList.SetVariable(QStringLiteral("#q"), QStringLiteral("\"\""), KX_TYPE_TEXT, QString());
    for (auto _ : state) {
        QString result;
        int type = 0;
        // The call returns 1 on success and gives the result as text. It is compared with the raw
        // sum to within 0.01, so a fast but wrong answer fails instead of being reported as a good
        // time.
        if (CallGdFormulaFunction(calc, QString::fromLatin1(name), QStringLiteral("\"\""), result, type) != 1 ||
            qAbs(result.toDouble() - expected) > 0.01) {
            state.SkipWithError("the formula failed");
            return;
        }
    }
}

// The text starts at the sum, without the word Select.
double RawSum(CKxDatabase* db, const char* sql)
{
    bool ok = false;
    return db->QueryDoubleAndCount(QString::fromLatin1(sql), QString(), QVariantList(), nullptr, &ok);
}

// The expected value is an argument, so its query is finished before the timed loop starts.
void BM_FormulaValue(benchmark::State& state, int kind, bool year)
{
    KX_ASSET_BOOK_OF(kind, year)
    RunFormula(state, "gdy", RawSum(db, "sum(MY0) From GdBk1 Where T<='20041231' And OPR1<>''"));
}

// DoNotOptimize() uses the result, so the compiler cannot drop the work as unused.
void BM_FormulaValueRaw(benchmark::State& state, int kind, bool year)
{
    KX_ASSET_BOOK_OF(kind, year)
    for (auto _ : state)
        benchmark::DoNotOptimize(RawSum(db, "sum(MY0) From GdBk1 Where T<='20041231' And OPR1<>''"));
}

void BM_FormulaDepreciation(benchmark::State& state, int kind, bool year)
{
    // The lower bound has six digits and T eight. As text 20040101 is greater than its own prefix
    // 200401, so all of January is included. YW<>'0' leaves out the openings; a share of 6000
    // contributes 12*47.40 = 568.80 on the year's book.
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

// The links of the voucher benchmarks: value, depreciation and, by department, expense.
bool EnsureLinks(CKxDatabase* db)
{
    bool ok = false;
    // The table is created outside any transaction and stays in the book, so the second voucher
    // benchmark finds it. The flag separates a table that is missing from a check that failed:
    // only the first leads to creating it.
    if (db->TableExists(QStringLiteral("ToZw"), &ok))
        return true;
    if (!ok || !CreateToZwTable(db))
        return false;
    // Each entry is written as a tuple so that all four deduce to the same type, which the braced
    // list needs. D1 is charged to 5101 and D2 to 5102, while value (1601) and depreciation (1602)
    // have one account for every department.
    for (const auto& [kind, department, account] :
         {std::tuple{2100, "", "1601"}, {2101, "", "1602"}, {2102, "D1", "5101"}, {2102, "D2", "5102"}}) {
        if (!db->Execute(QStringLiteral("Insert Into ToZw(LB,HDO,KNO0,KNO1,KNO2,KNO3,ZNO) Values(?,'','',?,'','',?)"),
                         QString(), {kind, QString::fromLatin1(department), QString::fromLatin1(account)}))
            return false;
    }
    return true;
}

// January's depreciation business of the whole book, reviewed, inside the caller's
// transaction; its number.
QString ReviewedJanuaryRun(CKxDatabase* db)
{
    // The run leaves OPR1 empty, and the two updates fill it in both tables. The condition YW='3'
    // is enough because this is used on the book of openings, where January's rows are the only
    // depreciation. An empty result means that the run or an update failed or that nothing was
    // depreciated.
    CGdBusinessRecord run = JanuaryRun();
    if (run.RunMonthDepreciation(db) <= 0 ||
        !db->Execute(QStringLiteral("Update GdBk0 Set OPR1='101' Where YW='3'")) ||
        !db->Execute(QStringLiteral("Update GdBk1 Set OPR1='101' Where YW='3'")))
        return QString();
    // The number is trimmed because fixed-width character columns can come back padded with
    // spaces.
    return db->QueryStringAndCount(QStringLiteral("max(DH) From GdBk0 Where YW='3'")).trimmed();
}

void BM_VoucherLines(benchmark::State& state, int kind)
{
    KX_ASSET_BOOK(kind)
    if (!EnsureLinks(db)) {
        state.SkipWithError("no links");
        return;
    }
    // Kept outside the loop so that the last iteration's count can be shown after it.
    qsizetype n = 0;
    for (auto _ : state) {
        // Making and reviewing the business takes far more writing than the voucher lines need, so
        // it is kept out of the time. It has to be repeated in each iteration because the rollback
        // removes it.
        state.PauseTiming();
        CKxTransaction tx(db);
        const QString number = ReviewedJanuaryRun(db);
        state.ResumeTiming();
        QList<CVoucherLine> lines;
        QString message;
        // An empty number is tested first, so no lines are asked for without a business. The error
        // text then comes from the database; otherwise it is the message of MakeVoucherLines().
        if (number.isEmpty() ||
            !CGdBusinessRecord::MakeVoucherLines(db, QStringLiteral("01"), QStringLiteral("200401"),
                                                 {QStringLiteral("20040131")}, {number}, lines, &message)) {
            state.SkipWithError(qPrintable(number.isEmpty() ? db->LastError() : message));
            return;
        }
        n = lines.size();
        state.PauseTiming();
        // The rollback removes January's rows but not the links, which EnsureLinks() wrote
        // earlier.
        tx.Rollback();
        state.ResumeTiming();
    }
    state.counters["lines"] = double(n);
}

void BM_VoucherLinesRaw(benchmark::State& state, int kind)
{
    KX_ASSET_BOOK(kind)
    if (!EnsureLinks(db)) {
        state.SkipWithError("no links");
        return;
    }
    // Each share row of the business with its depreciation account and its department's
    // expense account.
    const QString join = QStringLiteral(
        "Select b.MY1,b.DEP,d.ZNO,e.ZNO From GdBk1 b Join ToZw d On d.LB=2101 Join ToZw e On e.LB=2102 And "
        "e.KNO1=b.DEP Where b.HDO='01' And b.T>='2004' And b.T<'2005' And b.DH='0001' And b.YW='3'");
    // Each share row meets one 2101 link and the one 2102 link of its department, so the join
    // gives exactly one row per share and multiplies nothing.
    for (auto _ : state) {
        state.PauseTiming();
        CKxTransaction tx(db);
        const QString number = ReviewedJanuaryRun(db);
        state.ResumeTiming();
        // The join names number 0001 outright. With any other number it would find no rows and the
        // time would be that of an empty result.
        if (number != QStringLiteral("0001")) {
            state.SkipWithError("no depreciation business 0001");
            return;
        }
        QSqlQuery q;
        if (!db->OpenQuery(q, join, QVariantList(), true)) {
            state.SkipWithError(qPrintable(db->LastError()));
            return;
        }
        // The lengths are added up so that all four values of each row are really fetched and
        // converted to text, as the real path must do.
        double sum = 0;
        while (q.next()) {
            for (int c = 0; c < 4; ++c)
                sum += q.value(c).toString().size();
        }
        benchmark::DoNotOptimize(sum);
        // Replacing the query drops its open result before the rollback, since a statement still
        // reading can get in the way of ending the transaction. It happens while the clock runs,
        // as part of the read.
        q = QSqlQuery();
        state.PauseTiming();
        tx.Rollback();
        state.ResumeTiming();
    }
}

// ----- The ledger-era file --------------------------------------------------------------------

int LedgerAssets()
{
    const int n = qEnvironmentVariableIntValue("KX_BENCH_GD_LEDGER_ASSETS");
    return n > 0 ? n : 20000;
}

// Indexed by kind and owned like g_books; main() unlocks and closes these as well.
std::unique_ptr<CKxDatabase> g_ledgerBooks[3];

// Creates the tables, then writes for every asset two sub-accounts, an AST row, two opening lines
// and its two March lines. The last six digits are the same throughout: asset 1 has 160101000001
// for its value and 160201000001 for its depreciation.
bool FillLedgerFile(CKxDatabase* db)
{
    CLedgerBookContext book(db, 1);
    if (!CSysCsParam::EnsureTables(db) || !db->CreateLockTable() || !CreateGdBkTable(db, 0) || !CreateGdBkTable(db, 1) ||
        !CGd().CreateTable(db, 0) || !CGdLb().CreateTable(db, 0) || !CGdUs().CreateTable(db, 0) ||
        !CGdBis(0).CreateTable(db, 0) || !CGdBis(1).CreateTable(db, 1) || !CGdFun().CreateTable(db, 0) ||
        !CKxDep().CreateTable(db, 21) || !CreateToZwTable(db) || !CCwPrj(1).CreateTable(db, 1) ||
        !book.CreateVoucherTables() ||
        !db->Execute(QStringLiteral("Create Table AST(KNO Char(20),cfdd Char(40),ggtz Char(40),DW Char(10),BT Char(6),"
                                    "BZ Char(60),ZO Char(60),MO Char(60),UY Long,NU Double,ZY Double)"),
                     QStringLiteral("Create Table AST(KNO Char(20),cfdd Char(40),ggtz Char(40),DW Char(10),BT Char(6),"
                                    "BZ Char(60),ZO Char(60),MO Char(60),UY INT,NU Numeric(16,2),ZY Numeric(16,2))")))
        return false;
    QString series, code, from;
    NumberSeries(db, LedgerAssets(), &series, &code, &from);
    const QString chart = QStringLiteral("Insert Into CWPRG10(KNO,FNO,NA,LB,HDO,NT,CK) ");
    const QString line = QStringLiteral("Insert Into CWBOOK1(T,HDO,TT,CER,DH,MRY,KNO,K0,K1,K2,K3,K4,OPNO,MK,LY,bz,jc,ye,DZ,"
                                        "RN,F,MY,NU,WB) ");
    // A single transaction for all rows, so the load is not slowed by a commit for each statement.
    // The flag ok gathers the results of the parent accounts before the large inserts begin.
    CKxTransaction tx(db);
    bool ok = tx.IsActive();
    // The parents of the assets' sub-accounts, with the expense account. The second value names
    // the account above, so 160101 hangs under 1601.
    for (const char* row : {"'1002','','银行存款','1'", "'1601','','固定资产','1'", "'160101','1601','设备','1'",
                            "'1602','','累计折旧','1'", "'160201','1602','设备折旧','1'", "'5502','','管理费用','05'"})
        ok = ok && db->ExecuteNative(chart + QStringLiteral("Values(") + QString::fromUtf8(row) + QStringLiteral(",'','','')"));
    // F is the sign of a line: the value opens at +1 times 12000 to 12099 and the depreciation at
    // -1 times 1200. Openings have ye '0' and March's lines '1'. In March each asset has 100 on
    // 5502 and -100 on its depreciation account, so the voucher balances; the lines are numbered
    // 2n-1 and 2n, thus 5 and 6 for asset 3.
    return ok &&
           db->ExecuteNative(chart + series + QStringLiteral("Select '160101'||") + code +
                             QStringLiteral(",'160101','设备'||") + code + QStringLiteral(",'1','','',''") + from) &&
           db->ExecuteNative(chart + series + QStringLiteral("Select '160201'||") + code +
                             QStringLiteral(",'160201','折旧'||") + code + QStringLiteral(",'1','','',''") + from) &&
           db->ExecuteNative(QStringLiteral("Insert Into AST(KNO,cfdd,ggtz,DW,BT,BZ,ZO,MO,UY,NU,ZY) ") + series +
                             QStringLiteral("Select '160101'||") + code +
                             QStringLiteral(",'车间','型号','台','200001','','5502','160201'||") + code +
                             QStringLiteral(",10,1,600") + from) &&
           db->ExecuteNative(line + series + QStringLiteral("Select '20040101','','200401','','','','160101'||") + code +
                             QStringLiteral(",'','','','','','101','4','','0','0','0','',0,1,12000+n%100,0,0") + from) &&
           db->ExecuteNative(line + series + QStringLiteral("Select '20040101','','200401','','','','160201'||") + code +
                             QStringLiteral(",'','','','','','101','4','','0','0','0','',0,-1,1200,0,0") + from) &&
           db->ExecuteNative(line + series + QStringLiteral("Select '20040331','','200403','0001','','','5502'") +
                             QStringLiteral(",'','','','','','101','4','','0','0','1','',2*n-1,1,100,0,0") + from) &&
           db->ExecuteNative(line + series + QStringLiteral("Select '20040331','','200403','0001','','','160201'||") + code +
                             QStringLiteral(",'','','','','','101','4','','0','0','1','',2*n,-1,100,0,0") + from) &&
           tx.Commit() && db->ExecuteNative(QStringLiteral("Analyze"));
}

// Works like BookOn(): one attempt per kind, null after a failure, and a file that is kept only
// when it has been filled and locked.
CKxDatabase* LedgerFileOn(int kind)
{
    static bool tried[3] = {};
    if (!tried[kind]) {
        tried[kind] = true;
        if (kind != 0 && !HavePg())
            return nullptr;
        auto db = std::make_unique<CKxDatabase>(kind);
        const QString name = kind == 0 ? TempDirPath() + QStringLiteral("/2004ledger.vuz") : QStringLiteral("kxbench_ledgerassets");
        if (kind == 0) {
            QFile::remove(name);
            if (!db->CreateDatabase(name))
                return nullptr;
        } else if ((db->DatabaseExists(name, PgInfo()) && !db->DropDatabase(name, PgInfo())) ||
                   !db->CreateDatabase(name, PgInfo())) {
            return nullptr;
        }
        if (!FillLedgerFile(db.get())) {
            fprintf(stderr, "ledger-era file of kind %d: %s\n", kind, qPrintable(db->LastError()));
            return nullptr;
        }
        if (!db->LockExclusiveWrite(QStringLiteral("GdBk0"), QStringLiteral("固定资产数据升级")))
            return nullptr;
        g_ledgerBooks[kind] = std::move(db);
    }
    return g_ledgerBooks[kind].get();
}

// The counterpart of KX_ASSET_BOOK for the ledger-era file, with the same conditions on where it
// may be used.
#define KX_LEDGER_FILE(kind)                                   \
    CKxDatabase* db = LedgerFileOn(kind);                      \
    if (!db) {                                                 \
        state.SkipWithError("no ledger-era file of this kind"); \
        return;                                                \
    }                                                          \
    KxContext().SetDatabase(db);

void BM_LedgerUpgrade(benchmark::State& state, int kind)
{
    KX_LEDGER_FILE(kind)
    int cards = 0;
    for (auto _ : state) {
        CKxTransaction tx(db);
        if (!CGdBusinessRecord::UpgradeFromLedgerAssets(db, true)) {
            state.SkipWithError(qPrintable(db->LastError()));
            return;
        }
        state.PauseTiming();
        // Counted before the rollback, which takes the new cards away again. The count and the
        // rollback are both outside the time, and the raw run leaves its rollback out too.
        cards = db->QueryInt(QStringLiteral("Select Count(*) From Gd"));
        tx.Rollback();
        state.ResumeTiming();
    }
    state.counters["cards"] = cards;
}

// Traced for asset 1: the card number is the account from its fifth character, 01000001. The value
// is 12001, UY0 is 12*10 = 120, CZ is 100*600/12001 rounded to 5, and the depreciation is -(-1200)
// = 1200. The accumulated sum comes through a left join on the account named in MO.
void BM_LedgerUpgradeRaw(benchmark::State& state, int kind)
{
    KX_LEDGER_FILE(kind)
    const QString cols = QLatin1String(kColumns);
    // The year-begin value and depreciation of each asset account, and March's depreciation.
    const QString openings =
        QStringLiteral("Insert Into GdBk0(") + cols +
        QStringLiteral(") Select '','20040101','','0','','101','101','','',substr(a.KNO,5),'01','','',a.NU,12*a.UY,"
                       "0,0,round(100*a.ZY/v.s,0),'06',v.s,-d.s,'01','01','01',100 From AST a "
                       "Join (Select KNO,Sum(F*MY) s From CWBOOK1 Where jc='0' And ye='0' Group By KNO) v On v.KNO=a.KNO "
                       "Left Join (Select KNO,Sum(F*MY) s From CWBOOK1 Where jc='0' And ye='0' Group By KNO) d On d.KNO=a.MO");
    // ye<>'0' leaves out the openings, and the join on MO keeps only depreciation accounts, so the
    // 5502 lines take no part. The ledger holds -100 per asset, and the minus sign turns it into
    // an MY1 of 100. Min(b.T) dates the row 20040331.
    const QString march = QStringLiteral("Insert Into GdBk0(") + cols +
                          QStringLiteral(") Select '',Min(b.T),'0001','3','','101','101',b.TT,b.CER,substr(a.KNO,5),'01','','',"
                                         "0,0,1,0,0,'06',0,-Sum(b.F*b.MY),'01','01','01',100 From CWBOOK1 b Join AST a On "
                                         "a.MO=b.KNO Where b.ye<>'0' And b.TT>='2004' Group By a.KNO,b.TT,b.CER");
    for (auto _ : state) {
        CKxTransaction tx(db);
        // The order matters: openings and March read the sub-accounts, so they must run before the
        // deletes and updates fold those into 1601 and 1602. Copying with Select * needs both
        // tables to have the same columns in the same order. The pattern 1601_% asks for at least
        // one more character, so the parent account itself is kept.
        if (!db->Execute(QStringLiteral("Insert Into Gd(HDO,KNO,NA,SPF,POS,OWNER,MAKER,LB,GB,BT,DW,UDW,NT) Select '',"
                                        "substr(KNO,5),'',ggtz,cfdd,'','','01','',BT||'01',DW,'年',BZ From AST")) ||
            !db->Execute(openings) || !db->Execute(march) ||
            !db->Execute(QStringLiteral("Insert Into GdBk1 Select * From GdBk0")) ||
            !db->Execute(QStringLiteral("Delete From CWPRG10 Where KNO Like '1601_%' Or KNO Like '1602_%'")) ||
            !db->Execute(QStringLiteral("Update CWBOOK1 Set KNO='1601' Where KNO Like '1601%'")) ||
            !db->Execute(QStringLiteral("Update CWBOOK1 Set KNO='1602' Where KNO Like '1602%'"))) {
            state.SkipWithError(qPrintable(db->LastError()));
            return;
        }
        state.PauseTiming();
        tx.Rollback();
        state.ResumeTiming();
    }
}

// Two fixed iterations, since a run takes long enough to time on its own and the library would
// otherwise choose the number itself. The last semicolon is left to the place of use. The
// arguments are passed on in a plain call, so the default for months in the carry benchmarks still
// applies.
#define KX_ASSET_BENCH(fn)                                                                     \
    BENCHMARK_CAPTURE(fn, sqlite, 0)->Unit(benchmark::kMillisecond)->Iterations(2);            \
    BENCHMARK_CAPTURE(fn, postgres, 2)->Unit(benchmark::kMillisecond)->Iterations(2)

// The reports on the book of openings and on the book of the year's months.
#define KX_REPORT_BENCH(fn)                                                                     \
    BENCHMARK_CAPTURE(fn, sqlite, 0, false)->Unit(benchmark::kMillisecond)->Iterations(2);      \
    BENCHMARK_CAPTURE(fn, postgres, 2, false)->Unit(benchmark::kMillisecond)->Iterations(2);    \
    BENCHMARK_CAPTURE(fn, sqlite_year, 0, true)->Unit(benchmark::kMillisecond)->Iterations(2);  \
    BENCHMARK_CAPTURE(fn, postgres_year, 2, true)->Unit(benchmark::kMillisecond)->Iterations(2)

// Each benchmark stands next to its raw counterpart, so the two times appear together. A book is
// built by the first benchmark that asks for it, before its timed loop, so the build is in no
// figure.
KX_ASSET_BENCH(BM_MonthRun);
KX_ASSET_BENCH(BM_MonthRunRaw);
KX_ASSET_BENCH(BM_Preview);
KX_ASSET_BENCH(BM_PreviewRaw);
KX_ASSET_BENCH(BM_ProposedTable);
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
// These two use the book of openings alone, through the default of their last parameter.
KX_ASSET_BENCH(BM_NewYearCarry);
KX_ASSET_BENCH(BM_NewYearCarryRaw);
// The carry of a book with twelve depreciation months (650,000 and 1,300,000 rows).
BENCHMARK_CAPTURE(BM_NewYearCarry, sqlite_12months, 0, true)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_CAPTURE(BM_NewYearCarry, postgres_12months, 2, true)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_CAPTURE(BM_NewYearCarryRaw, sqlite_12months, 0, true)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_CAPTURE(BM_NewYearCarryRaw, postgres_12months, 2, true)->Unit(benchmark::kMillisecond)->Iterations(2);
// These add the ToZw table to the book of openings and leave it there, which the benchmarks
// registered above them do not see.
KX_ASSET_BENCH(BM_VoucherLines);
KX_ASSET_BENCH(BM_VoucherLinesRaw);
KX_ASSET_BENCH(BM_LedgerUpgrade);
KX_ASSET_BENCH(BM_LedgerUpgradeRaw);

} // namespace

// Sets up what the application code expects around it, runs the benchmarks, and takes it down in
// reverse order while the QApplication still exists, because Qt's database connections need it.
int main(int argc, char** argv)
{
    // Must be set before the QApplication is created, which loads the platform plugin. A platform
    // chosen by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Settings and home directory point to the temporary directory before Qt starts, so a run
    // neither reads nor changes the user's own configuration.
    qputenv("XDG_CONFIG_HOME", TempDirPath().toUtf8());
    qputenv("HOME", TempDirPath().toUtf8());
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tavq"));
    CKxTabState state;
    // The state is a local object, so the previous one is kept here and put back before this
    // function ends.
    CKxTabState* previous = SetKxTabState(&state);
    state.SetRightsText(QStringLiteral("2110"));
    // The same operator that JanuaryRun() and the filled rows carry.
    KxContext().SetOperator(QStringLiteral("101"), QString());
    // The environment has to agree with the books, whose openings are dated January 2004.
    GetAppEnvironment().m_nPY = 2004;
    GetAppEnvironment().m_nMM = 0;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The context still points to the last book used. It is cleared before the books are
    // destroyed, so it is never left with a dangling pointer.
    KxContext().SetDatabase(nullptr);
    // Each lock is released while its connection is still open, and only then is the book closed.
    // Slots that were skipped or never used are null, and resetting those does nothing.
    for (auto& book : g_ledgerBooks) {
        if (book)
            book->UnlockExclusiveWrite();
        book.reset();
    }
    for (auto& books : g_books) {
        for (auto& book : books) {
            if (book)
                book->UnlockExclusiveWrite();
            book.reset();
        }
    }
    // Comes after the books are closed, so unlocking them still finds the state under which they
    // were locked.
    SetKxTabState(previous);
    return 0;
}
