// The period sums on the benchmark book (LedgerBookGenerator.h) on SQLite (kind 0) and
// PostgreSQL (kind 2), each read beside the raw SQL aggregate over CWBOOK1 that gives the
// same figures:
//   - the trial balance of a month (every account);
//   - the turnover of one account over the year;
//   - the aging of "1131" with its 500 customers in three buckets;
// and what the sums cost: their rebuild, a two-line voucher written with and without the
// triggers, and the bulk load of a book a tenth of the size with the triggers or with the sums
// built after it.
//
// KX_BENCH_ROWS sets the book's lines (default 1,000,000). PostgreSQL: KX_TEST_PGHOST,
// KX_TEST_PGPORT, KX_TEST_PGUSER, as bench/run sets them; without them those cases are skipped.

#include "KxContext.h"
#include "KxDatabase.h"
#include "KxDw.h"
#include "KxRecordset.h"
#include "KxTabState.h"
#include "KxTransaction.h"
#include "LedgerSums.h"
#include "OperatingEnvironment.h"
#include "VoucherBook.h"

#include "BenchSupport.h"
#include "LedgerBookGenerator.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>

#include <cmath>
#include <memory>

namespace {

using namespace KxBench;

// Only the line count is set here; the rest keeps the defaults, on which the year, the four units
// and the months written out below rely.
CLedgerBookSpec Spec()
{
    CLedgerBookSpec spec;
    spec.lines = Rows();
    return spec;
}

std::unique_ptr<CKxDatabase> g_books[3];

// Opens or builds the book on first use and adds CWBOOKX, an empty table with the columns of
// CWBOOK1 and three indexes of its own, because CREATE TABLE AS copies neither indexes nor
// triggers. CWBOOKX stays in the stored book, hence the check for it. The flag is set before the
// attempt, so a failure is not retried and later benchmarks of the kind get null.
CKxDatabase* BookOn(int kind)
{
    static bool tried[3] = {false, false, false};
    if (!tried[kind]) {
        tried[kind] = true;
        auto db = std::make_unique<CKxDatabase>(kind);
        QString message;
        if (!OpenLedgerBenchBook(*db, kind, Spec(), &message)) {
            fprintf(stderr, "benchmark book of kind %d: %s\n", kind, qPrintable(message));
            return nullptr;
        }
        // The copy of the line table without triggers, for the cost of a save.
        const bool ok = db->TableExists(QStringLiteral("CWBOOKX"))
                        || (db->ExecuteNative(QStringLiteral("CREATE TABLE CWBOOKX AS SELECT * FROM CWBOOK1 WHERE 1=0"))
                            && db->ExecuteNative(QStringLiteral("CREATE INDEX CWBOOKX_0 ON CWBOOKX(TT,CER)"))
                            && db->ExecuteNative(QStringLiteral("CREATE INDEX CWBOOKX_1 ON CWBOOKX(KNO,T)"))
                            && db->ExecuteNative(QStringLiteral("CREATE INDEX CWBOOKX_2 ON CWBOOKX(KNO,TT)")));
        if (!ok)
            return nullptr;
        g_books[kind] = std::move(db);
    }
    return g_books[kind].get();
}

// A macro because it declares db in the benchmark and can return from it. It comes before the
// timed loop, so a book generated on first use is not measured. The context is set each time, as
// the two engines take turns.
#define KX_BENCH_BOOK(kind)                                                 \
    CKxDatabase* db = BookOn(kind);                                         \
    if (!db) {                                                              \
        state.SkipWithError("no benchmark book of this kind");              \
        return;                                                             \
    }                                                                       \
    KxContext().SetDatabase(db);

const QString kYear = QStringLiteral("2024");

// First and last month are both 06, the same month the raw query picks with its bounds on TT. An
// empty result would time nothing of use, so it counts as an error.
void BM_TrialBalanceFromSums(benchmark::State& state, int kind)
{
    KX_BENCH_BOOK(kind)
    CLedgerBookContext ctx(db, 1);
    const QString months[2] = {QStringLiteral("06"), QStringLiteral("06")};
    const QString days[2];
    const QString aux[5];
    for (auto _ : state) {
        QList<CBalanceSumRow> rows;
        if (ctx.SumBalanceAndTurnover(0, 0, 1, 0, 0, -1, kYear, months, days, QString(), QString(), aux, rows) == 0) {
            state.SkipWithError("no rows");
            return;
        }
        benchmark::DoNotOptimize(rows);
    }
}

// One pass gives three figures an account: the debits and credits of June, and the closing balance
// as sum(F*MY) over everything up to June, year-begin rows included because their empty TT sorts
// first. An opening of 100, a June debit of 50 and a credit of 30 give 50, 30 and 120.
void BM_TrialBalanceRaw(benchmark::State& state, int kind)
{
    KX_BENCH_BOOK(kind)
    const QString sql = QStringLiteral(
        "Select sum(case when TT>='202406' And ye<>'0' And F=1 then MY else 0 end),"
        "sum(case when TT>='202406' And ye<>'0' And F=-1 then MY else 0 end),sum(F*MY),rtrim(KNO) From CWBOOK1 "
        "Where jc='0' And MK='4' And TT<='202406' Group By KNO");
    for (auto _ : state) {
        CKxRecordset rs(0, 3, 1, db);
        if (!rs.Open(sql)) {
            state.SkipWithError("query");
            return;
        }
        int n = 0;
        for (; !rs.IsEOF(); rs.MoveNext())
            ++n;
        benchmark::DoNotOptimize(n);
    }
}

// Checks the figures once before timing, so that the two ways are compared only when they give the
// same result. Account 7 is "5001008", one of those with auxiliary items, so its lines are spread
// over many items.
void BM_AccountYearFromSums(benchmark::State& state, int kind)
{
    KX_BENCH_BOOK(kind)
    CLedgerBookContext ctx(db, 1);
    const QString account = LedgerBenchAccount(7);
    // The figures must be those of the raw aggregate.
    CLedgerFigure f;
    if (!ctx.SumLedgerFigure(account, {}, QString(), -1, QStringLiteral("202401"), QStringLiteral("202412"), false, &f)) {
        state.SkipWithError("query");
        return;
    }
    CKxRecordset rs(0, 3, 0, db);
    // Short-circuiting matters: the figures are read only after Open succeeded. The tolerance is
    // half a cent, as the two sides may add doubles in different orders and differ in the last
    // bits.
    if (!rs.Open(QStringLiteral("Select sum(case when TT>='202401' And ye<>'0' And F=1 then MY else 0 end),"
                                "sum(case when TT>='202401' And ye<>'0' And F=-1 then MY else 0 end),sum(F*MY) From CWBOOK1 "
                                "Where KNO Like '") + account + QStringLiteral("\a*\b' And jc='0' And MK='4' And TT<='202412'"))
        || std::fabs(rs.GetDouble(0) - f.debit) > 0.005 || std::fabs(rs.GetDouble(1) - f.credit) > 0.005
        || std::fabs(rs.GetDouble(2) - f.closing) > 0.005) {
        state.SkipWithError("the sums differ from the lines");
        return;
    }
    for (auto _ : state) {
        if (!ctx.SumLedgerFigure(account, {}, QString(), -1, QStringLiteral("202401"), QStringLiteral("202412"), false, &f)) {
            state.SkipWithError("query");
            return;
        }
        benchmark::DoNotOptimize(f);
    }
}

void BM_AccountYearRaw(benchmark::State& state, int kind)
{
    KX_BENCH_BOOK(kind)
    const QString sql = QStringLiteral("Select sum(case when TT>='202401' And ye<>'0' And F=1 then MY else 0 end),"
                                       "sum(case when TT>='202401' And ye<>'0' And F=-1 then MY else 0 end),sum(F*MY) "
                                       "From CWBOOK1 Where KNO Like '")
                        + LedgerBenchAccount(7) + QStringLiteral("\a*\b' And jc='0' And MK='4' And TT<='202412'");
    for (auto _ : state) {
        CKxRecordset rs(0, 3, 0, db);
        if (!rs.Open(sql)) {
            state.SkipWithError("query");
            return;
        }
        // An aggregate without Group By gives exactly one row, so it is read without a look at
        // IsEOF.
        benchmark::DoNotOptimize(rs.GetDouble(0));
    }
}

void BM_AgingOfCustomers(benchmark::State& state, int kind)
{
    KX_BENCH_BOOK(kind)
    CLedgerBookContext ctx(db, 1);
    for (auto _ : state) {
        // The three conditions on the days meet without gap or overlap at 30 and 60. They and the
        // result lists are made anew in each iteration, so every run starts with empty results.
        QStringList conditions{QStringLiteral("天数<=30"), QStringLiteral("天数>30且天数<=60"), QStringLiteral("天数>60")};
        QStringList dates, summaries, ages, accounts;
        QList<double> amounts;
        const int n = ctx.BuildAgingTable(QString(), QStringLiteral("202412"), QString::fromLatin1(kCustomerParent),
                                          QString(), 0, conditions, dates, summaries, ages, accounts, amounts);
        state.counters["items"] = n;
    }
}

// The cut-off dates are the buckets counted back from 31 December 2024: 1 December is 30 days old,
// 30 November 31, 1 November 60 and 31 October 61. Year-begin debits have an empty T and so fall
// into the oldest bucket. The range from '1131' up to but not including '1132' holds the codes
// that start with 1131.
void BM_AgingRaw(benchmark::State& state, int kind)
{
    KX_BENCH_BOOK(kind)
    // The balance of each customer and its debits in the three buckets, the customers as an index
    // range. (A lighter task than the program's: no open items are matched to the balance.)
    const QString sql = QStringLiteral(
        "Select sum(F*MY),sum(case when F=1 And T>'20241130' then MY else 0 end),"
        "sum(case when F=1 And T>'20241031' And T<='20241130' then MY else 0 end),"
        "sum(case when F=1 And T<='20241031' then MY else 0 end),rtrim(KNO) From CWBOOK1 "
        "Where KNO>='1131' And KNO<'1132' And jc='0' And MK='4' And TT<='202412' Group By KNO");
    for (auto _ : state) {
        CKxRecordset rs(0, 4, 1, db);
        if (!rs.Open(sql)) {
            state.SkipWithError("query");
            return;
        }
        int n = 0;
        for (; !rs.IsEOF(); rs.MoveNext())
            ++n;
        state.counters["accounts"] = n;
    }
}

void BM_SumsRebuild(benchmark::State& state, int kind)
{
    KX_BENCH_BOOK(kind)
    for (auto _ : state) {
        QString message;
        if (!RebuildBookSums(db, 1, &message)) {
            state.SkipWithError(message.toUtf8().constData());
            return;
        }
    }
    state.counters["sum rows"] = db->QueryInt(QStringLiteral("Select Count(*) From CwBookSum1"));
}

// One voucher of two lines written and taken away again, in one transaction.
void SaveVoucher(benchmark::State& state, int kind, const QString& table)
{
    KX_BENCH_BOOK(kind)
    const QString insert = QStringLiteral("Insert Into ") + table
                           + QStringLiteral("(T,HDO,TT,CER,KNO,K0,K1,K2,K3,K4,MK,jc,ye,bz,DZ,RN,F,MY,NU,WB) "
                                            "Values('20240615','01','202406',?,?,?,'','','','','0','0','1','0','3',?,?,?,0,0)");
    int i = 0;
    for (auto _ : state) {
        // The number wraps after 10,000 to keep four digits; it can come back because each voucher
        // is deleted before the next is written. The word is none of the three the generator uses,
        // so the delete below cannot hit a voucher of the book.
        const QString cer = QStringLiteral("测%1").arg(i++ % 10000, 4, 10, QLatin1Char('0'));
        // A debit on an account with auxiliary items and a credit of the same amount on a
        // customer, so the voucher balances. Bound in order: CER, KNO, K0, RN, F and MY.
        if (!db->BeginTrans()
            || !db->Execute(insert, QString(), QVariantList{cer, LedgerBenchAccount(3), LedgerBenchAuxItem(9), 0, 1, 125.5})
            || !db->Execute(insert, QString(), QVariantList{cer, LedgerBenchCustomer(4), QString(), 1, -1, 125.5})
            || !db->CommitTrans()) {
            state.SkipWithError("insert");
            return;
        }
        // Takes the voucher off again so that the book keeps its size and the next benchmark meets
        // the same lines. It is a transaction of its own, so an iteration times two commits.
        if (!db->BeginTrans()
            || !db->Execute(QStringLiteral("Delete From ") + table + QStringLiteral(" Where TT='202406' And CER=?"), QString(),
                            QVariantList{cer})
            || !db->CommitTrans()) {
            state.SkipWithError("delete");
            return;
        }
    }
}

void BM_VoucherSaveWithTriggers(benchmark::State& state, int kind)
{
    SaveVoucher(state, kind, QStringLiteral("CWBOOK1"));
}

void BM_VoucherSaveWithoutTriggers(benchmark::State& state, int kind)
{
    SaveVoucher(state, kind, QStringLiteral("CWBOOKX"));
}

// A tenth of the book loaded into a fresh database: `triggers` with the sums kept by the
// triggers during the load, else built after it.
void BM_BulkLoad(benchmark::State& state, int kind, bool triggers)
{
    if (kind == 2 && !HavePg()) {
        state.SkipWithError("no server");
        return;
    }
    CLedgerBookSpec spec = Spec();
    // The default 1,000,000 gives 100,000 lines; a book under 100,000 lines still loads 10,000.
    spec.lines = qMax(10000, spec.lines / 10);
    spec.withTriggers = triggers;
    for (auto _ : state) {
        CKxDatabase db(kind);
        const QString name = kind == 0 ? TempDirPath() + QStringLiteral("/bulk.vuz") : QStringLiteral("kxbench_ledgerbulk");
        bool ok = true;
        if (kind == 0) {
            QFile::remove(name);
            ok = db.CreateDatabase(name);
        } else {
            ok = (!db.DatabaseExists(name, PgInfo()) || db.DropDatabase(name, PgInfo())) && db.CreateDatabase(name, PgInfo());
        }
        // db lives for one iteration only, so the context is cleared on both ways out and does not
        // keep a pointer to a destroyed database.
        KxContext().SetDatabase(&db);
        double load = 0;
        double sums = 0;
        QString message;
        if (!ok || !GenerateLedgerBook(db, spec, &message, &load, &sums)) {
            KxContext().SetDatabase(nullptr);
            state.SkipWithError(message.toUtf8().constData());
            return;
        }
        KxContext().SetDatabase(nullptr);
        // The generator's own clocks go into counters because the iteration time also holds
        // creating the database, the charts and, on the server, the vacuum. Compare the totals:
        // with triggers the cost of the sums is inside the load.
        state.counters["load s"] = load;
        state.counters["sums s"] = sums;
        state.counters["total s"] = load + sums;
        state.counters["lines"] = spec.lines;
    }
}

// ----- Renumbering a month -------------------------------------------------------------------------
// Every unit and category of June renumbered in date order. Before each run (untimed) the
// month's numbers are put out of date order by one set-based statement per table (sequence s
// becomes 10000-s), so that nearly every voucher moves. The baseline is set-based SQL that
// leaves the same result: the new numbers computed by one window query, the directory moved
// through parked numbers (its unique index), the lines moved in one statement each.

const QString kMonth = QStringLiteral("202406");

// Reverses the numbers within each unit and category in three tables alike, so lines keep matching
// their vouchers: 0001 becomes 9999 and 3465 becomes 6535. While numbers stay below 5,000, the new
// ones lie above all old ones, so the directory's unique index meets no clash partway through the
// update. It is one transaction, rolled back if a table fails.
bool ScrambleMonth(CKxDatabase* db)
{
    const QString set = QStringLiteral(" Set CER=substr(CER,1,1)||cast(10000-cast(substr(CER,2,4) As Integer) As Varchar(4)) "
                                       "Where TT=? And CER<>''");
    if (!db->BeginTrans())
        return false;
    for (const char* table : {"CWDIR1", "CWBOOK1", "CWBOOKC"}) {
        if (!db->ExecuteNative(QStringLiteral("Update ") + QString::fromLatin1(table) + set, {kMonth}, true)) {
            db->Rollback();
            return false;
        }
    }
    return db->CommitTrans();
}

// The month is renumbered: in each unit and category the numbers run 1..n in date order, and
// every line still finds its voucher. An empty text when it holds, else what is wrong.
QString CheckRenumbered(CKxDatabase* db)
{
    bool ok = true;
    // Counts rows that break either rule when read in number order: the number before has a later
    // date (P>T), or a number is not its position (S<>R). Numbers 1, 2, 4 give S = 4 against R = 3
    // and so show the gap. The first row of a group has no P, so only its number is tested.
    const int late = db->QueryInt(
        QStringLiteral("Select Count(*) From (Select T,lag(T) Over (Partition By HDO,substr(CER,1,1) Order By CER) As P,"
                       "cast(substr(CER,2,4) As Integer) As S,row_number() Over (Partition By HDO,substr(CER,1,1) "
                       "Order By CER) As R From CWDIR1 Where TT=? And CER<>'') x Where P>T Or S<>R"),
        QString(), {kMonth}, &ok);
    // ok is looked at as well, because a failed query must not pass for a count of 0.
    if (!ok || late != 0)
        return QStringLiteral("numbers out of date order: %1").arg(late);
    // A line belongs to the directory row with the same TT, HDO and CER; this finds lines whose
    // number was not moved together with it.
    const int lost = db->QueryInt(QStringLiteral("Select Count(*) From CWBOOK1 l Where TT=? And CER<>'' And Not Exists("
                                                 "Select 1 From CWDIR1 d Where d.TT=l.TT And d.HDO=l.HDO And d.CER=l.CER)"),
                                  QString(), {kMonth}, &ok);
    if (!ok || lost != 0)
        return QStringLiteral("lines without their voucher: %1").arg(lost);
    return QString();
}

void BM_RenumberMonth(benchmark::State& state, int kind)
{
    KX_BENCH_BOOK(kind)
    CLedgerBookContext ctx(db, 1);
    // The unit list belongs to the shared tab state, so what the run on the other engine left is
    // cleared first. Four is the default of the spec, which Spec does not change.
    KxTabState().Units().RemoveAll();
    if (CKxDw().SelectRecords(db, 0, QString(), QString(), &KxTabState().Units()) != 4) {
        state.SkipWithError("the book's four units");
        return;
    }
    int moved = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!ScrambleMonth(db)) {
            state.SkipWithError("scramble");
            return;
        }
        state.ResumeTiming();
        // The directory's command for each category: every unit of the month, one transaction each.
        for (const char* word : {"记", "收", "付"}) {
            QString message;
            if (ctx.RenumberVoucherClass(kMonth, QString::fromUtf8(word), QString(), nullptr, &message) < 0) {
                state.SkipWithError(message.toUtf8().constData());
                return;
            }
        }
        // The check and the count are untimed. The counter is the month's vouchers, whether or not
        // each one's number changed.
        state.PauseTiming();
        const QString wrong = CheckRenumbered(db);
        if (!wrong.isEmpty()) {
            state.SkipWithError(wrong.toUtf8().constData());
            return;
        }
        moved = db->QueryInt(QStringLiteral("Select Count(*) From CWDIR1 Where TT=?"), QString(), {kMonth});
        state.ResumeTiming();
    }
    state.counters["vouchers"] = moved;
}

void BM_RenumberMonthRaw(benchmark::State& state, int kind)
{
    KX_BENCH_BOOK(kind)
    const QString match = QStringLiteral("b.TT=%1.TT And b.HDO=%1.HDO And b.O=%1.CER");
    for (auto _ : state) {
        state.PauseTiming();
        if (!ScrambleMonth(db)) {
            state.SkipWithError("scramble");
            return;
        }
        state.ResumeTiming();
        // Order matters. kxbase first records the old number O and the new N of each voucher, row
        // 7 becoming 10007 and then "0007"; the old numbers are gone once CWDIR1 is updated. The
        // directory goes to N with an 'x' behind it and then drops the x, since a direct move
        // could hit a number another voucher still holds. The lines come last and find their N
        // through O. The temporary table outlives an iteration on the same connection, hence the
        // Drop at the start.
        QStringList statements{
            QStringLiteral("Drop Table If Exists kxbase"),
            QStringLiteral("Create Temp Table kxbase As Select TT,HDO,CER As O,substr(CER,1,1)||substr(cast(10000+row_number() "
                           "Over (Partition By HDO,substr(CER,1,1) Order By T,CER) As Varchar(5)),2,4) As N From CWDIR1 "
                           "Where TT='202406' And CER<>''"),
            QStringLiteral("Create Index kxbase_o On kxbase(TT,O,HDO)"),
            QStringLiteral("Update CWDIR1 Set CER=(Select N From kxbase b Where ") + match.arg(QStringLiteral("CWDIR1"))
                + QStringLiteral(")||'x' Where TT='202406' And CER<>''"),
            // rtrim: on the server CER is a padded CHAR column, which Like '%x' would not match.
            QStringLiteral("Update CWDIR1 Set CER=substr(CER,1,length(CER)-1) Where TT='202406' And rtrim(CER) Like '%x'")};
        for (const char* table : {"CWBOOK1", "CWBOOKC"}) {
            const QString t = QString::fromLatin1(table);
            statements.append(QStringLiteral("Update ") + t + QStringLiteral(" Set CER=(Select N From kxbase b Where ")
                              + match.arg(t) + QStringLiteral(") Where TT='202406' And CER<>''"));
        }
        if (!db->BeginTrans()) {
            state.SkipWithError("begin");
            return;
        }
        // All statements share one transaction, so a failure leaves directory and lines with
        // matching numbers.
        for (const QString& sql : statements) {
            if (!db->ExecuteNative(sql, {}, true)) {
                db->Rollback();
                state.SkipWithError("statement");
                return;
            }
        }
        if (!db->CommitTrans()) {
            state.SkipWithError("commit");
            return;
        }
        state.PauseTiming();
        const QString wrong = CheckRenumbered(db);
        if (!wrong.isEmpty()) {
            state.SkipWithError(wrong.toUtf8().constData());
            return;
        }
        state.ResumeTiming();
    }
}

// Raw and program versions are registered side by side, and the benchmarks run in this order: the
// readers come before those that write to the shared book.
BENCHMARK_CAPTURE(BM_TrialBalanceFromSums, sqlite, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TrialBalanceRaw, sqlite, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TrialBalanceFromSums, postgres, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TrialBalanceRaw, postgres, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AccountYearFromSums, sqlite, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_AccountYearRaw, sqlite, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_AccountYearFromSums, postgres, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_AccountYearRaw, postgres, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_AgingOfCustomers, sqlite, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AgingRaw, sqlite, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AgingOfCustomers, postgres, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AgingRaw, postgres, 2)->Unit(benchmark::kMillisecond);
// Three runs each: a lone run of a few seconds meets whatever else the machine does.
BENCHMARK_CAPTURE(BM_VoucherSaveWithTriggers, sqlite, 0)->Unit(benchmark::kMicrosecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_VoucherSaveWithoutTriggers, sqlite, 0)->Unit(benchmark::kMicrosecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_VoucherSaveWithTriggers, postgres, 2)->Unit(benchmark::kMicrosecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_VoucherSaveWithoutTriggers, postgres, 2)->Unit(benchmark::kMicrosecond)->Repetitions(3)->ReportAggregatesOnly(true);
// Fixed at two iterations, as the scramble and the check around each one cost time that the
// library would not count when it looks for enough iterations.
BENCHMARK_CAPTURE(BM_RenumberMonth, sqlite, 0)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_CAPTURE(BM_RenumberMonthRaw, sqlite, 0)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_CAPTURE(BM_RenumberMonth, postgres, 2)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_CAPTURE(BM_RenumberMonthRaw, postgres, 2)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_CAPTURE(BM_SumsRebuild, sqlite, 0)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_SumsRebuild, postgres, 2)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_BulkLoad, sqlite_triggers, 0, true)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_BulkLoad, sqlite_after, 0, false)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_BulkLoad, postgres_triggers, 2, true)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_BulkLoad, postgres_after, 2, false)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tavq"));
    CKxTabState state;
    CKxTabState* previous = SetKxTabState(&state);
    KxContext().SetOperator(QStringLiteral("101"), QString());
    state.SetRightsText(QStringLiteral("0138"));
    // Must be the year of the book, which is 2024 in the spec's defaults and in kYear.
    GetAppEnvironment().m_nPY = 2024;
    InstallLedgerSums();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The context drops its pointer before the books are destroyed, and the books go before app
    // and state, which are locals and would otherwise be gone first.
    KxContext().SetDatabase(nullptr);
    for (auto& book : g_books)
        book.reset();
    SetKxTabState(previous);
    return 0;
}
