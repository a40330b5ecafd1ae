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
#include "KxRecordset.h"
#include "KxTabState.h"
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

CLedgerBookSpec Spec()
{
    CLedgerBookSpec spec;
    spec.lines = Rows();
    return spec;
}

std::unique_ptr<CKxDatabase> g_books[3];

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

#define KX_BENCH_BOOK(kind)                                                 \
    CKxDatabase* db = BookOn(kind);                                         \
    if (!db) {                                                              \
        state.SkipWithError("no benchmark book of this kind");              \
        return;                                                             \
    }                                                                       \
    KxContext().SetDatabase(db);

const QString kYear = QStringLiteral("2024");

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
        benchmark::DoNotOptimize(rs.GetDouble(0));
    }
}

void BM_AgingOfCustomers(benchmark::State& state, int kind)
{
    KX_BENCH_BOOK(kind)
    CLedgerBookContext ctx(db, 1);
    for (auto _ : state) {
        QStringList conditions{QStringLiteral("天数<=30"), QStringLiteral("天数>30且天数<=60"), QStringLiteral("天数>60")};
        QStringList dates, summaries, ages, accounts;
        QList<double> amounts;
        const int n = ctx.BuildAgingTable(QString(), QStringLiteral("202412"), QString::fromLatin1(kCustomerParent),
                                          QString(), 0, conditions, dates, summaries, ages, accounts, amounts);
        state.counters["items"] = n;
    }
}

void BM_AgingRaw(benchmark::State& state, int kind)
{
    KX_BENCH_BOOK(kind)
    // The balance of each customer and its debits in the three buckets.
    const QString sql = QStringLiteral(
        "Select sum(F*MY),sum(case when F=1 And T>'20241130' then MY else 0 end),"
        "sum(case when F=1 And T>'20241031' And T<='20241130' then MY else 0 end),"
        "sum(case when F=1 And T<='20241031' then MY else 0 end),rtrim(KNO) From CWBOOK1 "
        "Where KNO Like '1131\a*\b' And jc='0' And MK='4' And TT<='202412' Group By KNO");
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
        const QString cer = QStringLiteral("测%1").arg(i++ % 10000, 4, 10, QLatin1Char('0'));
        if (!db->BeginTrans()
            || !db->Execute(insert, QString(), QVariantList{cer, LedgerBenchAccount(3), LedgerBenchAuxItem(9), 0, 1, 125.5})
            || !db->Execute(insert, QString(), QVariantList{cer, LedgerBenchCustomer(4), QString(), 1, -1, 125.5})
            || !db->CommitTrans()) {
            state.SkipWithError("insert");
            return;
        }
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
        state.counters["load s"] = load;
        state.counters["sums s"] = sums;
        state.counters["total s"] = load + sums;
        state.counters["lines"] = spec.lines;
    }
}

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
BENCHMARK_CAPTURE(BM_VoucherSaveWithTriggers, sqlite, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_VoucherSaveWithoutTriggers, sqlite, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_VoucherSaveWithTriggers, postgres, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_VoucherSaveWithoutTriggers, postgres, 2)->Unit(benchmark::kMicrosecond);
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
    GetAppEnvironment().m_nPY = 2024;
    InstallLedgerSums();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    KxContext().SetDatabase(nullptr);
    for (auto& book : g_books)
        book.reset();
    SetKxTabState(previous);
    return 0;
}
