// The cash-flow rows on the benchmark book (LedgerBookGenerator.h) on SQLite (kind 0) and
// PostgreSQL (kind 2), with about 300 item-account links and the cash accounts under
// 5001..5004 (so that about a third of the vouchers are receipts or payments):
// The links are on parent accounts, which the link checks refuse: the rebuild after the checks
// is measured (the checks read each link's account once).
//   - the regeneration of CWBOOKC beside the raw read of the book's lines plus a bulk insert of
//     the same rows in one transaction;
//   - the rows of 10,000 chosen vouchers beside the raw read of the lines.
//
// KX_BENCH_ROWS sets the book's lines (default 1,000,000). PostgreSQL: KX_TEST_PGHOST,
// KX_TEST_PGPORT, KX_TEST_PGUSER, as bench/run sets them; without them those cases are skipped.

#include "Cshf.h"
#include "KxContext.h"
#include "KxDatabase.h"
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

#include <memory>

namespace {

using namespace KxBench;

// Indexed directly by database kind, so slots 0 and 2 are used and slot 1 stays empty. An entry is
// set only after BookOn has finished every preparation step; null therefore means that the kind
// cannot be measured.
std::unique_ptr<CKxDatabase> g_books[3];
// Runs parallel to g_rowHeaders: line i belongs to header i, and BM_RawReadAndBulkInsert reads
// both at the same index. Filter or reorder the two lists together.
QList<CVoucherLine> g_rows[3];
QList<CVoucherHeader> g_rowHeaders[3];
QList<CVoucherHeader> g_chosen[3];

// ReadLines picks a column by position (6 is TT), so a change to this select list must be carried
// over there.
const QString kLines = QStringLiteral(
    "Select F,MY,NU,WB,rtrim(HDO),rtrim(T),rtrim(TT),rtrim(CER),rtrim(DH),rtrim(MRY),rtrim(KNO),rtrim(K0),"
    "rtrim(K1),rtrim(K2),rtrim(K3),rtrim(K4),rtrim(OPNO),rtrim(MK),rtrim(LY),rtrim(bz) "
    "From CWBOOK1 Where jc='0' And ye='1' Order By HDO,TT,CER,RN");

// The links: the cash accounts, both sides of every other parent, and both sides of 138 leaves
// in other items (more specific keys inside the general ones).
bool PutLinks(CKxDatabase* db)
{
    // The default items go in only when the CashFlow table is empty, so a book that already has
    // items keeps them.
    CCshf items;
    if (!items.CreateTable(db, 0))
        return false;
    if (db->CountRecords(QStringLiteral("CashFlow")) == 0 && !items.InsertDefaultItems(db))
        return false;
    // The old links are cleared in the same transaction that writes the new ones, so a book that
    // already holds links ends with this set and no duplicates. The set is 4 cash links, 12
    // parents with 2 each and 138 leaves with 2 each: 4 + 24 + 276 = 304.
    CKxTransaction tx(db);
    if (!tx.IsActive() || !db->Execute(QStringLiteral("Delete From CashFlowPrg")))
        return false;
    const QStringList empty;
    // The cash accounts are told apart by item "0" and direction -1; the links further down pass 1
    // with the inflow items and 0 with the outflow items.
    for (int p = 5001; p <= 5004; ++p) {
        if (!CCshf::InsertItemLinks(db, QStringLiteral("0"), -1, QString::number(p), empty))
            return false;
    }
    const QStringList inflows{QStringLiteral("1111"), QStringLiteral("1112"), QStringLiteral("1113"), QStringLiteral("1211")};
    const QStringList outflows{QStringLiteral("1121"), QStringLiteral("1122"), QStringLiteral("1123"), QStringLiteral("1124")};
    QStringList parents{QString::fromLatin1(kCustomerParent)};
    for (int p = 5005; p <= 5015; ++p)
        parents.append(QString::number(p));
    // The items are dealt out in turn by i % 4. Parent 5009 stands at index 5, after the customer
    // parent and 5005..5008, so it gets inflow 1112 and outflow 1122.
    for (int i = 0; i < parents.size(); ++i) {
        if (!CCshf::InsertItemLinks(db, inflows.at(i % 4), 1, parents.at(i), empty)
            || !CCshf::InsertItemLinks(db, outflows.at(i % 4), 0, parents.at(i), empty))
            return false;
    }
    // Indexes 400 to 537 give the 138 leaves. Their items 1215 and 1224 are absent from the two
    // lists above, so a leaf's link names a different item from any parent's.
    for (int i = 400; i < 538; ++i) {
        const QString leaf = LedgerBenchAccount(i);
        if (!CCshf::InsertItemLinks(db, QStringLiteral("1215"), 1, leaf, empty)
            || !CCshf::InsertItemLinks(db, QStringLiteral("1224"), 0, leaf, empty))
            return false;
    }
    return tx.Commit();
}

// Prepares the book of a kind on first use and hands out the same connection afterwards. The
// benchmarks call it before their timing loop, so opening, linking and the first regeneration stay
// out of the figures.
CKxDatabase* BookOn(int kind)
{
    static bool tried[3] = {false, false, false};
    if (!tried[kind]) {
        // Set before the work starts, so a kind that fails is not prepared again for each of its
        // benchmarks: later calls find the null entry in g_books and skip.
        tried[kind] = true;
        auto db = std::make_unique<CKxDatabase>(kind);
        CLedgerBookSpec spec;
        spec.lines = Rows();
        QString message;
        if (!OpenLedgerBenchBook(*db, kind, spec, &message)) {
            fprintf(stderr, "benchmark book of kind %d: %s\n", kind, qPrintable(message));
            return nullptr;
        }
        KxContext().SetDatabase(db.get());
        if (!db->CreateLockTable() || !PutLinks(db.get())) {
            fprintf(stderr, "links of kind %d: %s\n", kind, qPrintable(db->LastError()));
            return nullptr;
        }
        // The rows a regeneration writes, for the bulk insert beside it.
        if (!CCshf::RebuildCashFlowRows(db.get(), &message)) {
            fprintf(stderr, "regeneration of kind %d: %s\n", kind, qPrintable(message));
            return nullptr;
        }
        // Read after the regeneration above, so that these are its rows. Holding them in memory
        // keeps the cost of fetching them out of the timed insert.
        CVoucherBook rows(db.get(), 1);
        rows.LoadVoucherRows(QString(), QStringLiteral("Order By HDO,TT,CER,RN"), true);
        g_rows[kind] = rows.m_lines;
        g_rowHeaders[kind] = rows.m_headers;
        CVoucherBook dir(db.get(), 1);
        // Every tenth voucher is taken, up to 10,000, which spreads the choice over the book. It
        // takes about 100,000 vouchers to reach the limit; a book of 25,000 gives 2,500.
        dir.LoadVouchers(QString(), QStringLiteral("Order By HDO,TT,CER"));
        for (int i = 0; i < dir.m_headers.size() && g_chosen[kind].size() < 10000; i += 10)
            g_chosen[kind].append(dir.m_headers.at(i));
        fprintf(stderr, "kind %d: %lld cash-flow rows, %lld chosen vouchers\n", kind,
                static_cast<long long>(g_rows[kind].size()), static_cast<long long>(g_chosen[kind].size()));
        g_books[kind] = std::move(db);
    }
    // Repeated on every call because the context holds one database at a time and the benchmarks
    // move from one kind to the other.
    KxContext().SetDatabase(g_books[kind].get());
    return g_books[kind].get();
}

// Declares db in the calling function and may return from it, so it belongs at the top level of a
// void function that has a variable named state.
#define KX_BENCH_BOOK(kind)                                                 \
    CKxDatabase* db = BookOn(kind);                                         \
    if (!db) {                                                              \
        state.SkipWithError("no benchmark book of this kind");              \
        return;                                                             \
    }

// Returns -1 when the query cannot be opened, which keeps a failure apart from an empty book (0).
int ReadLines(CKxDatabase* db)
{
    CKxRecordset rs(1, 3, 16, db);
    if (!rs.Open(kLines))
        return -1;
    int n = 0;
    // Fetching a string from each row makes the loop read data and not merely step through the
    // cursor.
    for (; !rs.IsEOF(); rs.MoveNext())
        n += rs.GetString(6).size() > 0 ? 1 : 0;
    return n;
}

void BM_Regenerate(benchmark::State& state, int kind)
{
    KX_BENCH_BOOK(kind);
    // BookOn has already regenerated the rows once, so each timed pass replaces a full CWBOOKC and
    // does not fill an empty one.
    for (auto _ : state) {
        QString message;
        if (!CCshf::RebuildCashFlowRows(db, &message)) {
            state.SkipWithError(qPrintable(message));
            return;
        }
    }
}

void BM_RawReadAndBulkInsert(benchmark::State& state, int kind)
{
    KX_BENCH_BOOK(kind);
    // The 16 placeholders must keep the order of the BoundValues list below. The auxiliary codes
    // K0 to K4 are written empty, and RN receives the row's position in the whole list, not its
    // position in the voucher.
    const QString insert = QStringLiteral(
        "Insert Into CWBOOKC(HDO,T,TT,CER,DZ,DH,MRY,KNO,K0,K1,K2,K3,K4,OPNO,MK,LY,bz,jc,ye,RN,F,MY,NU,WB) "
        "Values(?,?,?,?,'3',?,?,?,'','','','','',?,?,?,?,'0','1',?,?,?,?,?)");
    for (auto _ : state) {
        CKxTransaction tx(db);
        // The && chain stops at the first failure. The delete comes before the inserts so that the
        // second iteration does not double the rows, and the read of the book's lines is timed
        // inside the same transaction.
        bool ok = tx.IsActive() && db->Execute(QStringLiteral("Delete From CWBOOKC")) && ReadLines(db) >= 0;
        const QList<CVoucherLine>& rows = g_rows[kind];
        for (int i = 0; ok && i < rows.size(); ++i) {
            const CVoucherHeader& h = g_rowHeaders[kind].at(i);
            const CVoucherLine& r = rows.at(i);
            ok = db->Execute(insert, QString(),
                             BoundValues({h.HDO, h.T, h.TT, h.CER, h.DH, r.MRY, r.KNO, h.OPP, QString::number(h.MK),
                                          QString::number(h.LY), QString::number(h.bz), i, r.F, r.MY, r.NU, r.WB}));
        }
        if (!ok || !tx.Commit()) {
            state.SkipWithError(qPrintable(db->LastError()));
            return;
        }
    }
}

void BM_ChosenVouchers(benchmark::State& state, int kind)
{
    KX_BENCH_BOOK(kind);
    for (auto _ : state) {
        // Declared inside the loop, so each iteration starts from an empty list and does not add
        // to the last one's rows.
        QList<CVoucherLine> out;
        QString message;
        CCshf::BuildCashFlowForVouchers(db, g_chosen[kind], out, &message);
        benchmark::DoNotOptimize(out.size());
    }
}

void BM_RawRead(benchmark::State& state, int kind)
{
    KX_BENCH_BOOK(kind);
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadLines(db));
}

// The iteration count is fixed at 2, so the library does not repeat these long cases until its
// minimum time is reached.
BENCHMARK_CAPTURE(BM_Regenerate, sqlite, 0)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_CAPTURE(BM_RawReadAndBulkInsert, sqlite, 0)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_CAPTURE(BM_ChosenVouchers, sqlite, 0)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_CAPTURE(BM_RawRead, sqlite, 0)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_CAPTURE(BM_Regenerate, postgres, 2)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_CAPTURE(BM_RawReadAndBulkInsert, postgres, 2)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_CAPTURE(BM_ChosenVouchers, postgres, 2)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_CAPTURE(BM_RawRead, postgres, 2)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tavq"));
    // The operator with the cash-flow right.
    CKxTabState tabState;
    // tabState is a local of main, so the previous state is put back before it goes out of scope.
    CKxTabState* previous = SetKxTabState(&tabState);
    tabState.SetRightsText(QStringLiteral("0140 0141"));
    KxContext().SetOperator(QStringLiteral("101"), QString());
    GetAppEnvironment().m_nPY = 2024;
    // Comes before the benchmarks run, and so before BookOn opens or writes any book.
    InstallLedgerSums();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The context lets go of its database before the books are destroyed, so it never points at a
    // closed one. Resetting the books here also closes them while the QCoreApplication still
    // exists, not during static destruction after main.
    KxContext().SetDatabase(nullptr);
    for (auto& book : g_books)
        book.reset();
    SetKxTabState(previous);
    return 0;
}
