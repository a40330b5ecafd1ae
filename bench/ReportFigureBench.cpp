// Ledger figures of report formulas on the benchmark book (LedgerBookGenerator.h), SQLite
// (kind 0) and PostgreSQL (kind 2): 200 figure cells over 60 accounts and three periods, as one
// calculation run evaluates them (the sums of the accounts a cell names, the rest from the run's
// cache), beside the raw grouped SQL over the period sums of the named accounts that gives the
// same figures.
//
// KX_BENCH_ROWS sets the book's lines (default 1,000,000). PostgreSQL: KX_TEST_PGHOST,
// KX_TEST_PGPORT, KX_TEST_PGUSER, as bench/run sets them; without them those cases are skipped.

#include "CaculateChild.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxNumber.h"
#include "KxRecordset.h"
#include "KxTabState.h"
#include "LedgerSums.h"
#include "OperatingEnvironment.h"
#include "ReportFigures.h"
#include "ReportLedgerFigures.h"

#include "BenchSupport.h"
#include "LedgerBookGenerator.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QHash>

#include <cmath>
#include <memory>

namespace {

using namespace KxBench;

// BookOn() opens one benchmark book per kind and keeps it in g_books. Cells() makes the list of
// figures, which ReportFigures() gets through the report function and RawFigures() from three
// grouped queries. BM_ReportFigures compares the two results before it times the first, so a wrong
// figure ends the benchmark and no time is reported for it. main installs the ledger sums, the
// figure source, the operator and the year 2024 that these calls work with.
std::unique_ptr<CKxDatabase> g_books[3];

// The kind is marked as tried before the book is opened, so a book that fails is reported once on
// stderr and later calls return null at once.
CKxDatabase* BookOn(int kind)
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
        g_books[kind] = std::move(db);
    }
    return g_books[kind].get();
}

// Year and month in fixed width, so comparing them as texts gives the order in time.
const char* const kPeriods[3] = {"202403", "202406", "202409"};
const char* const kKinds[5] = {"y", "yc", "f", "fd", "n"};

// Cell i: the figure kind, the account and the period.
struct FigureCell
{
    QString kind;
    QString account;
    QString period;
};

// Both 5 and 3 divide 60, so the combinations repeat after 60 cells: cell 137 has account 17, kind
// f and period 202409, the same as cells 17 and 77. The 200 cells therefore name 60 different
// figures.
QList<FigureCell> Cells()
{
    QList<FigureCell> cells;
    for (int i = 0; i < 200; ++i)
        cells.append({QString::fromLatin1(kKinds[i % 5]), LedgerBenchAccount(i % 60),
                      QString::fromLatin1(kPeriods[i % 3])});
    return cells;
}

// y is the closing balance, yc the opening one, f the debit and fd the credit of the period. With
// opening 100, debit 30 and credit 10, y gives 120. Any other kind falls through to the year's
// debit.
double Figure(const QString& kind, double opening, double debit, double credit, double yearDebit)
{
    if (kind == QLatin1String("y"))
        return opening + debit - credit;
    if (kind == QLatin1String("yc"))
        return opening;
    if (kind == QLatin1String("f"))
        return debit;
    if (kind == QLatin1String("fd"))
        return credit;
    return yearDebit;
}

// The raw figures: per period one grouped query over the sums of the accounts the cells name,
// each as a range of the sums' index, then the cells from its rows.
bool RawFigures(CKxDatabase* db, const QList<FigureCell>& cells, QList<double>& values)
{
    QStringList named;
    QVariantList bounds;
    for (int i = 0; i < 60; ++i) {
        named.append(QStringLiteral("(KNO>=? And KNO<?)"));
        // The range from the code up to the code followed by the highest code point covers the
        // account and the longer codes beginning with it, in code point order.
        bounds << LedgerBenchAccount(i) << LedgerBenchAccount(i) + QStringLiteral("\U0010FFFF");
    }
    const QString accounts = QStringLiteral(" And (") + named.join(QStringLiteral(" Or ")) + u')';
    QHash<QString, QList<double>> rows[3];
    for (int p = 0; p < 3; ++p) {
        const QString period = QString::fromLatin1(kPeriods[p]);
        // The first sum runs over all rows up to the period and so gives the closing balance;
        // debit and credit count just the period itself, without the YE='0' rows. The year's debit
        // ends at the period too, through TT<=?. The literal 2024 has to match kPeriods.
        const QString sql = QStringLiteral(
                                "Select Sum(DMY-CMY),Sum(case when YE<>'0' And TT=? then DMY else 0 end),"
                                "Sum(case when YE<>'0' And TT=? then CMY else 0 end),"
                                "Sum(case when YE<>'0' And Left(TT,4)='2024' then DMY else 0 end),Rtrim(KNO) From ")
                            + GetBookSumTable(1)
                            + QStringLiteral(" Where TT<=? And JC='0' And MK='4'") + accounts
                            + QStringLiteral(" Group By KNO");
        CKxRecordset rs(0, 4, 1, db);
        // The values follow the order of the question marks: two in the select list, one for TT,
        // then the 60 pairs of bounds.
        if (!rs.Open(sql, QString(), QVariantList{period, period, period} + bounds))
            return false;
        // Text and number columns are counted separately: KNO is text 0 although it stands after
        // the four sums.
        for (; !rs.IsEOF(); rs.MoveNext())
            rows[p].insert(rs.GetString(0), {rs.GetDouble(0), rs.GetDouble(1), rs.GetDouble(2), rs.GetDouble(3)});
    }
    values.clear();
    for (const FigureCell& c : cells) {
        int p = 0;
        // The period has to be one of kPeriods, as the loop has no other end.
        while (QString::fromLatin1(kPeriods[p]) != c.period)
            ++p;
        double closing = 0, debit = 0, credit = 0, year = 0;
        for (auto it = rows[p].cbegin(); it != rows[p].cend(); ++it) {
            if (!it.key().startsWith(c.account))
                continue;
            closing += it.value().at(0);
            debit += it.value().at(1);
            credit += it.value().at(2);
            year += it.value().at(3);
        }
        // The rows of all codes beginning with the account are added up first. The opening balance
        // is worked back from the closing one: 120 - 30 + 10 = 100.
        values.append(Figure(c.kind, closing - debit + credit, debit, credit, year));
    }
    return true;
}

// One run object spans all cells, so a repeated figure can come from its cache. It ends with the
// call, so each timed iteration starts with a new run. The function gets its arguments as formula
// text, "account","period" with the quotes, and any return other than 1 counts as failure.
bool ReportFigures(const QList<FigureCell>& cells, QList<double>& values)
{
    CReportFigureRun run;
    values.clear();
    for (const FigureCell& c : cells) {
        CCaculateChild calc;
        QString result;
        int type = 0;
        if (CallReportFigureFunction(calc, c.kind, QLatin1Char('"') + c.account + QStringLiteral("\",\"") + c.period
                                                        + QLatin1Char('"'),
                                     result, type)
            != 1)
            return false;
        values.append(TextToDouble(result));
    }
    return true;
}

void BM_ReportFigures(benchmark::State& state, int kind)
{
    CKxDatabase* db = BookOn(kind);
    if (!db) {
        state.SkipWithError("no benchmark book of this kind");
        return;
    }
    KxContext().SetDatabase(db);
    const QList<FigureCell> cells = Cells();
    // The figures must be those of the raw query.
    QList<double> figures, raw;
    if (!ReportFigures(cells, figures) || !RawFigures(db, cells, raw)) {
        state.SkipWithError("query");
        return;
    }
    // Both lists hold one value per cell in the same order. Half a cent is allowed for rounding in
    // the floating-point sums.
    for (int i = 0; i < cells.size(); ++i)
        if (std::fabs(figures.at(i) - raw.at(i)) > 0.005) {
            state.SkipWithError("the figures differ from the raw query");
            return;
        }
    for (auto _ : state) {
        if (!ReportFigures(cells, figures)) {
            state.SkipWithError("query");
            return;
        }
        benchmark::DoNotOptimize(figures);
    }
}

void BM_RawGroupedSql(benchmark::State& state, int kind)
{
    CKxDatabase* db = BookOn(kind);
    if (!db) {
        state.SkipWithError("no benchmark book of this kind");
        return;
    }
    KxContext().SetDatabase(db);
    const QList<FigureCell> cells = Cells();
    QList<double> raw;
    for (auto _ : state) {
        if (!RawFigures(db, cells, raw)) {
            state.SkipWithError("query");
            return;
        }
        benchmark::DoNotOptimize(raw);
    }
}

BENCHMARK_CAPTURE(BM_ReportFigures, sqlite, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RawGroupedSql, sqlite, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReportFigures, postgres, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RawGroupedSql, postgres, 2)->Unit(benchmark::kMillisecond);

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
    InstallLedgerFigureSource();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The context lets go of its database before the books are destroyed, so it does not keep a
    // pointer to a freed one.
    KxContext().SetDatabase(nullptr);
    for (auto& book : g_books)
        book.reset();
    SetKxTabState(previous);
    return 0;
}
