// The accounting-versus-cashier statement on the benchmark book (LedgerBookGenerator.h), on
// SQLite (kind 0) and PostgreSQL (kind 2): the statement of an account with 10,000 lines in one
// month in each book (both sides read with their balances, then merged) beside the two raw
// selects of those lines that the statement cannot do without.
//
// The account ("1001", cash, with a sub-account) lies outside the book's generated chart, so
// the other benchmarks' figures do not see its lines; they are written when the program starts
// and removed when it ends.
//
// KX_BENCH_ROWS sets the book's lines (default 1,000,000). PostgreSQL: KX_TEST_PGHOST,
// KX_TEST_PGPORT, KX_TEST_PGUSER, as bench/run sets them; without them those cases are skipped.

#include "CashierReconciliation.h"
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

#include <memory>

namespace {

using namespace KxBench;

constexpr int kCashRecLines = 10000;
const QString kCashRecMonth = QStringLiteral("202406");
const QString kCashRecAccount = QStringLiteral("1001");

std::unique_ptr<CKxDatabase> g_cashRecBooks[3];

bool RemoveCashRecLines(CKxDatabase& db)
{
    for (const char* table : {"CWBOOK1", "CWBOOK2"}) {
        if (!db.Execute(QStringLiteral("Delete From ") + QString::fromLatin1(table) + QStringLiteral(" Where KNO Like ?"),
                        QString(), {kCashRecAccount + u'%'}))
            return false;
    }
    return true;
}

// Book 1: 5,000 vouchers of two lines on the account; book 2: the cashier's 10,000 lines under
// the same numbers, every fifth voucher with an amount of its own, so that the merge meets
// groups of every kind.
bool WriteCashRecLines(CKxDatabase& db)
{
    CLedgerBookContext cashier(&db, 2);
    if (!cashier.CreateVoucherTables() || !RemoveCashRecLines(db) || !db.BeginTrans())
        return false;
    bool ok = true;
    for (int book = 1; ok && book <= 2; ++book) {
        const QString sql = QStringLiteral("Insert Into CWBOOK%1(T,HDO,TT,CER,DH,MRY,KNO,K0,K1,K2,K3,K4,OPNO,MK,LY,bz,"
                                           "jc,ye,DZ,RN,F,MY,NU,WB) "
                                           "Values(?,'',?,?,'',?,?,'','','','','','101','4','0','0','0','1','3',?,?,?,0,0)")
                                .arg(book);
        for (int i = 0; ok && i < kCashRecLines; ++i) {
            const int voucher = i / 2;
            const QString day = QStringLiteral("%1").arg(1 + voucher % 28, 2, 10, QLatin1Char('0'));
            const QString number = QStringLiteral("记%1").arg(voucher + 1, 4, 10, QLatin1Char('0'));
            const QString account = i % 3 == 0 ? kCashRecAccount + QStringLiteral("01") : kCashRecAccount;
            const int f = i % 2 == 0 ? 1 : -1;
            double amount = 100 + voucher % 97 + (i % 2) * 0.5;
            if (book == 2 && voucher % 5 == 0)
                amount += 1;
            ok = db.Execute(sql, QString(),
                            BoundValues({kCashRecMonth + day, kCashRecMonth, number, QStringLiteral("摘要%1").arg(i),
                                         account, i % 2, f, amount}));
        }
    }
    if (!ok) {
        db.Rollback();
        return false;
    }
    return db.CommitTrans();
}

CKxDatabase* CashRecBookOn(int kind)
{
    static bool tried[3] = {false, false, false};
    if (!tried[kind]) {
        tried[kind] = true;
        auto db = std::make_unique<CKxDatabase>(kind);
        CLedgerBookSpec spec;
        spec.lines = Rows();
        QString message;
        if (!OpenLedgerBenchBook(*db, kind, spec, &message)) {
            fprintf(stderr, "benchmark book of kind %d: %s\n", kind, qPrintable(message));
            return nullptr;
        }
        if (!WriteCashRecLines(*db)) {
            fprintf(stderr, "statement lines of kind %d: %s\n", kind, qPrintable(db->LastError()));
            return nullptr;
        }
        g_cashRecBooks[kind] = std::move(db);
    }
    return g_cashRecBooks[kind].get();
}

#define KX_CASHREC_BOOK(kind)                                               \
    CKxDatabase* db = CashRecBookOn(kind);                                  \
    if (!db) {                                                              \
        state.SkipWithError("no benchmark book of this kind");              \
        return;                                                             \
    }                                                                       \
    KxContext().SetDatabase(db);

void BM_CashierStatement(benchmark::State& state, int kind)
{
    KX_CASHREC_BOOK(kind)
    int rows = 0;
    for (auto _ : state) {
        CCashierRecSide sides[2];
        for (int s = 0; s < 2; ++s) {
            CLedgerBookContext context(db, s + 1);
            if (!context.LoadCashierRecSide(kCashRecMonth, kCashRecAccount, sides[s])) {
                state.SkipWithError("query");
                return;
            }
        }
        QList<CCashierRecRow> statement;
        CLedgerBookContext::BuildCashierReconciliation(sides, false, statement);
        rows = int(statement.size());
        benchmark::DoNotOptimize(statement);
    }
    state.counters["rows"] = rows;
}

// The lines of both books as the statement needs them, in voucher order, read to the end.
void BM_CashierStatementRawSelects(benchmark::State& state, int kind)
{
    KX_CASHREC_BOOK(kind)
    int lines = 0;
    for (auto _ : state) {
        lines = 0;
        for (int book = 1; book <= 2; ++book) {
            CKxRecordset rs(1, 1, 3, db);
            if (!rs.Open(QStringLiteral("Select F,MY,rtrim(T),rtrim(CER),rtrim(MRY) From CWBOOK%1 Where TT='")
                             .arg(book)
                             + kCashRecMonth + QStringLiteral("' And ye<>'0' And jc='0' And KNO Like '") + kCashRecAccount
                             + QStringLiteral("\a*\b' And HDO='' Order By CER,T,RN"))) {
                state.SkipWithError("query");
                return;
            }
            for (; !rs.IsEOF(); rs.MoveNext())
                ++lines;
        }
        benchmark::DoNotOptimize(lines);
    }
    state.counters["lines"] = lines;
}

BENCHMARK_CAPTURE(BM_CashierStatement, sqlite, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CashierStatementRawSelects, sqlite, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CashierStatement, postgres, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CashierStatementRawSelects, postgres, 2)->Unit(benchmark::kMillisecond);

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
    for (auto& book : g_cashRecBooks) {
        if (book && !RemoveCashRecLines(*book))
            fprintf(stderr, "the statement's lines stay in the book: %s\n", qPrintable(book->LastError()));
        book.reset();
    }
    SetKxTabState(previous);
    return 0;
}
