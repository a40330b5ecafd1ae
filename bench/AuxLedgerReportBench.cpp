// The auxiliary-ledger detail report's figures on the benchmark book (LedgerBookGenerator.h),
// SQLite (kind 0) and PostgreSQL (kind 2): the engine's auxiliary-ledger sums of January
// grouped by account and item, then one report row per item of group 3 with eleven value
// cells (y() of the row and y(account) of ten accounts) through the report calculator,
// beside the raw grouped SQL that the sums run alone. The calculator finds a row's records
// through its index of the sums, so the rows should add little to the query.
//
// KX_BENCH_ROWS sets the book's lines (default 1,000,000). PostgreSQL: KX_TEST_PGHOST,
// KX_TEST_PGPORT, KX_TEST_PGUSER, as bench/run sets them; without them those cases are skipped.

#include "CkCaculate.h"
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
#include <QSet>

#include <algorithm>
#include <memory>

namespace {

std::unique_ptr<CKxDatabase> g_auxBooks[3];

CKxDatabase* AuxBookOn(int kind)
{
    static bool tried[3] = {false, false, false};
    if (!tried[kind]) {
        tried[kind] = true;
        if (kind == 2 && !KxBench::HavePg())
            return nullptr;
        auto db = std::make_unique<CKxDatabase>(kind);
        CLedgerBookSpec spec;
        spec.lines = KxBench::Rows();
        QString message;
        if (!OpenLedgerBenchBook(*db, kind, spec, &message)) {
            fprintf(stderr, "benchmark book of kind %d: %s\n", kind, qPrintable(message));
            return nullptr;
        }
        g_auxBooks[kind] = std::move(db);
    }
    return g_auxBooks[kind].get();
}

CAuxLedgerQuery AuxQuery()
{
    CAuxLedgerQuery q;
    q.groups[0] = 3;
    q.shownSlots[0] = 0;
    q.dates[0] = q.dates[1] = QStringLiteral("202401");
    return q;
}

void BM_AuxReportRows(benchmark::State& state, int kind)
{
    CKxDatabase* db = AuxBookOn(kind);
    if (!db) {
        state.SkipWithError("no benchmark book of this kind");
        return;
    }
    KxContext().SetDatabase(db);
    CLedgerBookContext ctx(db, 1);
    long cells = 0;
    for (auto _ : state) {
        QList<CAuxLedgerSum> sums;
        if (!ctx.SumAuxLedger(AuxQuery(), sums) || sums.isEmpty()) {
            state.SkipWithError("no sums");
            return;
        }
        // The rows: every item of the sums; the columns: the first ten accounts.
        QStringList items;
        QStringList accounts;
        {
            QSet<QString> seenItems;
            QSet<QString> seenAccounts;
            for (const CAuxLedgerSum& s : sums) {
                if (!seenItems.contains(s.K[0])) {
                    seenItems.insert(s.K[0]);
                    items.append(s.K[0]);
                }
                if (!seenAccounts.contains(s.KNO)) {
                    seenAccounts.insert(s.KNO);
                    accounts.append(s.KNO);
                }
            }
            std::sort(items.begin(), items.end());
            std::sort(accounts.begin(), accounts.end());
            accounts = accounts.mid(0, 10);
        }
        QStringList formulas = {QStringLiteral("y()")};
        for (const QString& a : accounts)
            formulas.append(QStringLiteral("y(\"%1\")").arg(a));
        const int order[6] = {0, -1, -1, -1, -1, -1};
        CCkCaculate calc;
        calc.SetSums(&sums, order);
        calc.m_nWildcardMode = db->GetType();
        cells = 0;
        for (const QString& item : items) {
            calc.SetRowCodes({item, QString(), QString(), QString(), QString(), QString()});
            for (const QString& f : formulas) {
                QString result;
                int type = 0;
                if (!calc.Calculate(f, result, type)) {
                    state.SkipWithError("a formula failed");
                    return;
                }
                ++cells;
            }
        }
        benchmark::DoNotOptimize(cells);
    }
    state.counters["cells"] = double(cells);
}

void BM_AuxReportRawSql(benchmark::State& state, int kind)
{
    CKxDatabase* db = AuxBookOn(kind);
    if (!db) {
        state.SkipWithError("no benchmark book of this kind");
        return;
    }
    KxContext().SetDatabase(db);
    CLedgerBookContext ctx(db, 1);
    QString year;
    QString period;
    const QString where = ctx.BuildAuxLedgerWhere(AuxQuery(), &year, &period);
    QStringList columns;
    for (const char* v : {"MY", "NU", "WB"}) {
        const QString value = QString::fromLatin1(v);
        columns << QStringLiteral("Sum(D%1-C%1)").arg(value);
        for (const QString& condition : {period, year}) {
            columns << QStringLiteral("Sum(case when YE<>'0' And %1 then D%2 else 0 end)").arg(condition, value)
                    << QStringLiteral("Sum(case when YE<>'0' And %1 then C%2 else 0 end)").arg(condition, value);
        }
    }
    const QString sql = QStringLiteral("Select ") + columns.join(u',')
                        + QStringLiteral(",Rtrim(KNO),Rtrim(K0),Rtrim(K1),Rtrim(K2),Rtrim(K3),Rtrim(K4),Rtrim(Jc),Rtrim(bz) From ")
                        + GetBookSumTable(1) + u' ' + where + QStringLiteral(" Group By KNO,K0,K1,K2,K3,K4,Jc,bz");
    for (auto _ : state) {
        CKxRecordset rs(0, 15, 8, db);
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

} // namespace

BENCHMARK_CAPTURE(BM_AuxReportRows, sqlite, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AuxReportRawSql, sqlite, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AuxReportRows, postgres, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AuxReportRawSql, postgres, 2)->Unit(benchmark::kMillisecond);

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
    for (auto& book : g_auxBooks)
        book.reset();
    SetKxTabState(previous);
    return 0;
}
