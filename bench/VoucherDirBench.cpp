// The voucher directory on the benchmark book (LedgerBookGenerator.h), SQLite (kind 0) and
// PostgreSQL (kind 2), each beside the raw statements that do the same reading or writing:
//   - the directory list of one month refilled offscreen, beside the bare select of the
//     month's directory rows in the list's order;
//   - the same for the whole year;
//   - 1,000 unreviewed vouchers reviewed one by one as the directory does (each validated and
//     committed on its own), beside the bare updates of their directory rows and lines, one
//     transaction a voucher.
//
// KX_BENCH_ROWS sets the book's lines (default 1,000,000). PostgreSQL: KX_TEST_PGHOST,
// KX_TEST_PGPORT, KX_TEST_PGUSER, as bench/run sets them; without them those cases are skipped.

#include "KxContext.h"
#include "KxDatabase.h"
#include "KxDw.h"
#include "KxOperaters.h"
#include "KxRecordset.h"
#include "KxTabState.h"
#include "KxTransaction.h"
#include "OperatingEnvironment.h"
#include "VoucherBook.h"
#include "VoucherDirDlg.h"

#include "BenchSupport.h"
#include "LedgerBookGenerator.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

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
        // The reviewer is an operator of the book, and may use every unit.
        if ((!db->TableExists(QStringLiteral("OPR")) && !CKxOperaters().CreateTable(db.get(), 0))
            || (db->QueryInt(QStringLiteral("Select Count(*) From OPR Where OPNO='102'")) == 0
                && !db->Execute(QStringLiteral("Insert Into OPR(OPNO,NA) Values('102','复核员')")))) {
            fprintf(stderr, "operator of kind %d: %s\n", kind, qPrintable(db->LastError()));
            return nullptr;
        }
        g_books[kind] = std::move(db);
    }
    KxContext().SetDatabase(g_books[kind].get());
    CKxDw().SelectRecords(g_books[kind].get(), 0, QString(), QString(), &KxTabState().Units());
    return g_books[kind].get();
}

#define KX_BENCH_BOOK(kind)                                    \
    CKxDatabase* db = BookOn(kind);                            \
    if (!db) {                                                 \
        state.SkipWithError("no benchmark book of this kind"); \
        return;                                                \
    }                                                          \
    KxContext().SetDatabase(db);

QString Period(bool year)
{
    const QString y = QString::number(Spec().year);
    return year ? y : y + QStringLiteral("06");
}

void BM_Directory(benchmark::State& state, int kind, bool year)
{
    KX_BENCH_BOOK(kind)
    QStringList params;
    for (int i = 0; i < VOP_KEYS; ++i)
        params.append(QString());
    params[VOP_PERIOD] = Period(year);
    CVoucherDirList list(1, params, 0, true);
    list.m_pDatabase = db;
    list.SetupColumns();
    for (auto _ : state) {
        list.FillRows();
        state.counters["rows"] = list.GetRowCount();
    }
}

void BM_DirectoryRaw(benchmark::State& state, int kind, bool year)
{
    KX_BENCH_BOOK(kind)
    const QString where = year ? QStringLiteral("Left(TT,4)=?") : QStringLiteral("TT=?");
    const QString period = year ? Period(true) : Period(false);
    for (auto _ : state) {
        CKxRecordset rs(3, 0, 7, db);
        int rows = 0;
        if (rs.Open(QStringLiteral("Select PN,MK,bz,rtrim(HDO),rtrim(T),rtrim(TT),rtrim(CER),rtrim(OPP),rtrim(OPN),"
                                   "rtrim(OPC) From CWDIR1 Where ")
                        + where + QStringLiteral(" Order By HDO,TT,CER"),
                    QString(), {period})) {
            for (; !rs.IsEOF(); rs.MoveNext()) {
                benchmark::DoNotOptimize(rs.GetString(3));
                ++rows;
            }
        }
        state.counters["rows"] = rows;
    }
}

// The first 1,000 unreviewed vouchers of the year.
QList<CVoucherHeader> Unreviewed(CKxDatabase* db)
{
    CVoucherBook book(db, 1);
    book.LoadVouchers(QStringLiteral("Where Left(TT,4)=? And OPN=''"), QStringLiteral("Order By TT,HDO,CER"),
                      {Period(true)});
    return book.m_headers.mid(0, 1000);
}

void UndoReviews(CKxDatabase* db, const QList<CVoucherHeader>& vouchers)
{
    CKxTransaction tx(db);
    for (const CVoucherHeader& h : vouchers) {
        static_cast<void>(db->Execute(QStringLiteral("Update CWDIR1 Set OPN='',MK='0' Where HDO=? And TT=? And CER=?"),
                                      QString(), {h.HDO, h.TT, h.CER}));
        static_cast<void>(db->Execute(QStringLiteral("Update CWBOOK1 Set MK='0' Where HDO=? And TT=? And CER=?"),
                                      QString(), {h.HDO, h.TT, h.CER}));
    }
    static_cast<void>(tx.Commit());
}

void BM_Review1000(benchmark::State& state, int kind)
{
    KX_BENCH_BOOK(kind)
    const QList<CVoucherHeader> vouchers = Unreviewed(db);
    int reviewed = 0;
    for (auto _ : state) {
        reviewed = 0;
        CLedgerBookContext context(db, 1);
        for (const CVoucherHeader& h : vouchers) {
            QString message;
            if (context.ReviewVoucher(&message, &h.HDO, h.TT, h.CER))
                ++reviewed;
        }
        state.PauseTiming();
        UndoReviews(db, vouchers);
        state.ResumeTiming();
    }
    state.counters["vouchers"] = int(vouchers.size());
    state.counters["reviewed"] = reviewed;
}

void BM_Review1000Raw(benchmark::State& state, int kind)
{
    KX_BENCH_BOOK(kind)
    const QList<CVoucherHeader> vouchers = Unreviewed(db);
    for (auto _ : state) {
        for (const CVoucherHeader& h : vouchers) {
            CKxTransaction tx(db);
            static_cast<void>(db->Execute(
                QStringLiteral("Update CWDIR1 Set OPN='102',MK='4' Where HDO=? And TT=? And CER=? And OPN=''"), QString(),
                {h.HDO, h.TT, h.CER}));
            static_cast<void>(db->Execute(QStringLiteral("Update CWBOOK1 Set MK='4' Where HDO=? And TT=? And CER=?"),
                                          QString(), {h.HDO, h.TT, h.CER}));
            static_cast<void>(tx.Commit());
        }
        state.PauseTiming();
        UndoReviews(db, vouchers);
        state.ResumeTiming();
    }
    state.counters["vouchers"] = int(vouchers.size());
}

BENCHMARK_CAPTURE(BM_Directory, sqlite_month, 0, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DirectoryRaw, sqlite_month, 0, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Directory, sqlite_year, 0, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DirectoryRaw, sqlite_year, 0, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Review1000, sqlite, 0)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_Review1000Raw, sqlite, 0)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_Directory, postgres_month, 2, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DirectoryRaw, postgres_month, 2, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Directory, postgres_year, 2, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DirectoryRaw, postgres_year, 2, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Review1000, postgres, 2)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_Review1000Raw, postgres, 2)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    // The list is a window: offscreen, with settings in a scratch folder.
    QTemporaryDir settings;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("XDG_CONFIG_HOME", settings.path().toLocal8Bit());
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tavq"));
    CKxTabState state;
    CKxTabState* previous = SetKxTabState(&state);
    // The reviewer is not the maker ("101") of the book's vouchers.
    KxContext().SetOperator(QStringLiteral("102"), QString());
    state.SetRightsText(QStringLiteral("0112 0113"));
    GetAppEnvironment().m_nPY = Spec().year;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    KxContext().SetDatabase(nullptr);
    for (auto& book : g_books)
        book.reset();
    SetKxTabState(previous);
    return 0;
}
