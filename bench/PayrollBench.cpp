// The payroll data of a large book, SQLite (kind 0) and PostgreSQL (kind 2): 5,000 employees ×
// 30 items × 12 months (1.8 million GzBook rows; KX_BENCH_GZ_EMPLOYEES changes the employees).
//   - recomputing a month's sheet beside the bare calculator on the same formulas;
//   - copying and pruning a month beside the raw INSERT … SELECT and DELETEs;
//   - the year's sums per employee and item beside the raw grouped query;
//   - a department change of every employee of a month beside one bare UPDATE;
//   - the accrual voucher lines of a month (150,000 rows, links 600 and 601) beside the raw
//     read of the rows with one LookupAccount per row and kind;
//   - the months of the year by department (1.8 million rows summed by month and item) beside
//     the raw grouped query;
//   - opening December's sheet (style 1 of the 30 items) in the sheet document beside the raw
//     read of its rows, and saving it (150,000 rows, recomputed and checked, under the lock)
//     beside the raw delete and row inserts in one transaction. The saves commit; they run
//     last and rewrite December with the same rows each time.
// Each write runs inside a transaction that is rolled back, so every iteration sees the same
// book.
//
// PostgreSQL: KX_TEST_PGHOST, KX_TEST_PGPORT, KX_TEST_PGUSER, as bench/run sets them; without
// them those cases are skipped.

#include "FormDefinition.h"
#include "GzBatch.h"
#include "GzBookDoc.h"
#include "GzOpenSheet.h"
#include "GzReportDoc.h"
#include "GzBook.h"
#include "GzCaculate.h"
#include "GzLegacy.h"
#include "GzVoucher.h"
#include "GzXm.h"
#include "GzXmc.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxIncomTax.h"
#include "KxNumber.h"
#include "KxTabState.h"
#include "KxTransaction.h"
#include "OperatingEnvironment.h"
#include "SysCsParam.h"
#include "ToZwLink.h"
#include "VoucherBook.h"

#include "BenchSupport.h"
#include "PayrollBenchBook.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <memory>

namespace {

using namespace KxBench;

using namespace KxPayrollBench;

constexpr int kMonths = 12;

// Indexed directly by the database kind, so slot 1 stays empty when only kinds 0 and 2 are used.
// The array owns the books until main resets them.
std::unique_ptr<CKxDatabase> g_books[3];

// Creates and fills the book of a kind on first use, then returns the same one to every benchmark.
// The kind is an array index and must be 0 to 2. The attempt is marked before it starts, so a
// failure at any step leaves the slot null and later calls return null at once instead of
// repeating a long fill.
CKxDatabase* BookOn(int kind)
{
    static bool tried[3] = {false, false, false};
    if (!tried[kind]) {
        tried[kind] = true;
        if (kind != 0 && !HavePg())
            return nullptr;
        auto db = std::make_unique<CKxDatabase>(kind);
        if (kind == 0) {
            if (!db->CreateDatabase(TempDirPath() + QStringLiteral("/2024.vuz")))
                return nullptr;
        } else {
            const QString name = QStringLiteral("kxbench_payroll");
            // A database of this name left on the server is dropped first, so the fill starts from
            // an empty one. If the drop fails, the create is not attempted.
            if ((db->DatabaseExists(name, PgInfo()) && !db->DropDatabase(name, PgInfo()))
                || !db->CreateDatabase(name, PgInfo()))
                return nullptr;
        }
        // The book moves into g_books only after a complete fill. On failure the error text is
        // printed while db still exists, and the local pointer then destroys the half-filled book.
        if (!FillPayrollBook(db.get(), kMonths)) {
            fprintf(stderr, "payroll book of kind %d: %s\n", kind, qPrintable(db->LastError()));
            return nullptr;
        }
        g_books[kind] = std::move(db);
    }
    return g_books[kind].get();
}


// The sheet of December: every employee's row of the 30 items.
CGzSheetCalc LoadSheet(CKxDatabase* db)
{
    CGzSheetCalc sheet;
    sheet.Load(db);
    // Column names are the two-digit item codes 01 to kItems, in the same order as the cell
    // positions used below.
    for (int i = 1; i <= kItems; ++i)
        sheet.m_columns.append(QString::asprintf("%02d", i));
    CGzBookRowArray rows;
    CGzBookRow().SelectRows(db, QStringLiteral("Where T='202412'"), QStringLiteral("Order By KNO,XM"), rows);
    QHash<QString, int> rowOf;
    for (const CGzBookRow& r : rows) {
        // The rows hold one item each, so they are gathered into one line per employee. The hash
        // maps an employee code to its line, and m_employees grows together with m_cells so that
        // the same index fits both.
        auto it = rowOf.find(r.KNO);
        if (it == rowOf.end()) {
            it = rowOf.insert(r.KNO, int(sheet.m_cells.size()));
            sheet.m_cells.append(QStringList(kItems));
            sheet.m_employees.append(r.KNO);
        }
        // The item code gives the column: "07" goes to index 6. Codes must therefore be numbers
        // from 1 to kItems. An item without a row leaves its cell as an empty string.
        sheet.m_cells[*it][r.XM.toInt() - 1] = DoubleToText(r.My);
    }
    return sheet;
}

// Times RecalculateAll over all employees of December. The sheet is read from the database once,
// before the loop, so no query for loading it is in the measurement.
void BM_RecomputeMonth(benchmark::State& state, int kind)
{
    KX_PAYROLL_BOOK(kind)
    const CGzSheetCalc loaded = LoadSheet(db);
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration recalculates its own copy, so that none starts from the results of the
        // one before. The copy is made while the clock is stopped.
        CGzSheetCalc sheet = loaded;
        state.ResumeTiming();
        const QList<KxGzCellFailure> failures = sheet.RecalculateAll();
        if (!failures.isEmpty()) {
            state.SkipWithError(qPrintable(failures.first().message));
            return;
        }
    }
    state.counters["rows"] = double(loaded.m_cells.size());
}

// The same formulas evaluated by the bare calculator over a row's items, each once.
void BM_RecomputeMonthBareCalculator(benchmark::State& state, int kind)
{
    KX_PAYROLL_BOOK(kind)
    const CGzSheetCalc loaded = LoadSheet(db);
    // Items of a computed type take their formula from this table, keyed by type; the others use
    // the formula stored with the item. A type missing from the table gives an empty string, and
    // the item is then skipped in the loop.
    const QHash<int, QString> generated = loaded.GeneratedFormulas();
    QStringList formulas;
    for (const CKxTab& record : loaded.m_items) {
        // The list is declared with the base record type, so this cast relies on every element
        // really being a CGzXm.
        const CGzXm& item = static_cast<const CGzXm&>(record);
        formulas.append(item.IsComputedType() ? generated.value(item.Type()) : item.Formula());
    }
    for (auto _ : state) {
        CGzCaculate calc;
        calc.m_items = loaded.m_items;
        // The index is built after the items are assigned and before the first Calculate. Only the
        // values change from employee to employee, so it is done once per iteration.
        calc.IndexItems();
        for (const QStringList& cells : loaded.m_cells) {
            // All values of the employee are put in place before any formula runs, so nothing is
            // left over from the employee before. Items and cells are matched by position, which
            // needs m_items to be in the order of the columns.
            for (int k = 0; k < kItems; ++k)
                calc.m_items[k].NameValue() = cells[k];
            for (int k = 0; k < kItems; ++k) {
                if (formulas[k].isEmpty())
                    continue;
                QString value;
                int type = 0;
                calc.Calculate(formulas[k], value, type);
                // The result goes back into the item list, where the formulas of later items find
                // it. There is just one pass in item order, so a formula that names a later item
                // works with that item's loaded value.
                calc.m_items[k].NameValue() = value;
            }
        }
    }
}

// Copies December into 202413, a month beyond the twelve that are filled. The rollback empties it
// again, so each iteration copies into the same state; its time is part of the measurement.
void BM_CopyMonth(benchmark::State& state, int kind)
{
    KX_PAYROLL_BOOK(kind)
    for (auto _ : state) {
        CKxTransaction tx(db);
        if (!tx.IsActive() || !CopyGzSheet(db, QStringLiteral("202412"), QStringLiteral("202413"))) {
            state.SkipWithError("copy failed");
            return;
        }
        tx.Rollback();
    }
}

void BM_CopyMonthRaw(benchmark::State& state, int kind)
{
    KX_PAYROLL_BOOK(kind)
    for (auto _ : state) {
        CKxTransaction tx(db);
        // The steps depend on their order: the whole month is copied first, then the items not
        // marked for copying are deleted, then the employees outside their term. Months are
        // compared as text, which works because all have six digits. An employee with TT1 =
        // '202413' is removed, one with TT0 = '202413' stays, and an empty TT0 or TT1 sets no
        // limit.
        if (!tx.IsActive()
            || !db->Execute(QStringLiteral("Insert Into GzBook(T,HDO,KNO,BANK,BNO,DW,XM,XMC,SY,MY) Select '202413',HDO,KNO,BANK,"
                                           "BNO,DW,XM,XMC,SY,MY From GzBook Where T='202412'"))
            || !db->Execute(QStringLiteral("Delete From GzBook Where T='202413' And XM In (Select KNO From GzXm Where "
                                           "bCOPY<>'1')"))
            || !db->Execute(QStringLiteral("Delete From GzBook Where T='202413' And KNO In (Select KNO From GzEmpl Where "
                                           "(TT0<>'' And TT0>'202413') Or (TT1<>'' And TT1<='202413'))"))) {
            state.SkipWithError("copy failed");
            return;
        }
        tx.Rollback();
    }
}

// Both year limits are 2024, so all twelve months are summed. With 5,000 employees and 30 items
// that makes up to 150,000 groups of twelve rows each.
void BM_SumYear(benchmark::State& state, int kind)
{
    KX_PAYROLL_BOOK(kind)
    int n = 0;
    for (auto _ : state) {
        CGzBookRowArray rows;
        n = CGzBookRow().SumByEmployeeAndItem(db, false, QStringLiteral("2024"), QStringLiteral("2024"), QString(),
                                              QString(), QString(), QString(), QString(), rows);
    }
    state.counters["groups"] = n;
}

void BM_SumYearRaw(benchmark::State& state, int kind)
{
    KX_PAYROLL_BOOK(kind)
    int n = 0;
    for (auto _ : state) {
        QStringList c[3];
        // The year is cut from the front of T, so '202401' to '202412' all compare as '2024'. The
        // groups counter should agree with that of BM_SumYear.
        n = db->QueryStringColumns(QStringLiteral("Select sum(my),KNO,XM From GzBook Where Left(T,4)>='2024' And "
                                                  "Left(T,4)<='2024' Group By KNO,XM Order By KNO,XM"),
                                   QString(), QVariantList(), c, 3);
    }
    state.counters["groups"] = n;
}

void BM_DepartmentChange(benchmark::State& state, int kind)
{
    KX_PAYROLL_BOOK(kind)
    QStringList chosen;
    // Names every employee by a five-digit code, 00001 upwards, so that the change covers the
    // whole month like the bare UPDATE it is compared with.
    for (int e = 1; e <= Employees(); ++e)
        chosen.append(QString::asprintf("%05d", e));
    // The lock is taken once, outside the loop, so that its cost does not enter the time of the
    // changes.
    if (!db->LockExclusiveWrite(QStringLiteral("GzBook"), QStringLiteral("修改员工部门"))) {
        state.SkipWithError("no lock");
        return;
    }
    for (auto _ : state) {
        CKxTransaction tx(db);
        QString message;
        if (!tx.IsActive()
            || !ChangeGzDepartment(db, QStringLiteral("202412"), QString(), chosen, QStringLiteral("99"), QString(), &message)) {
            state.SkipWithError(qPrintable(message));
            // Leaves the loop rather than the function, because the lock must still be released
            // below.
            break;
        }
        tx.Rollback();
    }
    db->UnlockExclusiveWrite();
}

void BM_DepartmentChangeRaw(benchmark::State& state, int kind)
{
    KX_PAYROLL_BOOK(kind)
    for (auto _ : state) {
        CKxTransaction tx(db);
        // Needs no list of employees: the month alone selects the same rows, since the other
        // benchmark chooses all employees.
        if (!tx.IsActive() || !db->Execute(QStringLiteral("Update GzBook Set DW='99' Where T='202412'"))) {
            state.SkipWithError("update failed");
            return;
        }
        tx.Rollback();
    }
}

void BM_AccrualVoucher(benchmark::State& state, int kind)
{
    KX_PAYROLL_BOOK(kind)
    qsizetype n = 0;
    for (auto _ : state) {
        QList<CVoucherLine> lines;
        QString message;
        // Only a result of 1 counts as success; any other value ends the benchmark with the
        // message that was filled in.
        if (BuildGzVoucherLines(db, 0, QString(), QStringLiteral("202412"), lines, &message) != 1) {
            state.SkipWithError(qPrintable(message));
            return;
        }
        n = lines.size();
    }
    state.counters["lines"] = double(n);
}

void BM_AccrualVoucherRaw(benchmark::State& state, int kind)
{
    KX_PAYROLL_BOOK(kind)
    qsizetype n = 0;
    for (auto _ : state) {
        QStringList c[6];
        db->QueryStringColumns(QStringLiteral("Select rtrim(DW),rtrim(XMC),rtrim(XM),rtrim(KNO),rtrim(HDO),my From GzBook Where T='202412'"), QString(),
                               QVariantList(), c, 6);
        // The link sets are made and their lookup run begun in every iteration, so reading the
        // links is part of the time. It is done once per set, before the row loop, and not once
        // per row.
        CToZwLinkSet sets[2] = {MakeGzLinkSet(600), MakeGzLinkSet(601)};
        for (CToZwLinkSet& set : sets) {
            if (!set.BeginLookupRun(db, QString())) {
                state.SkipWithError("links not read");
                return;
            }
        }
        QList<CVoucherLine> lines;
        for (qsizetype r = 0; r < c[0].size(); ++r) {
            // The order of the codes is department, XMC, item, employee, as in the first four
            // columns of the query. HDO, the fifth column, is passed separately, and the sixth is
            // the amount.
            const QString codes[4] = {c[0][r], c[1][r], c[2][r], c[3][r]};
            for (CToZwLinkSet& set : sets) {
                CVoucherLine line;
                // Each row is looked up in both sets and gives no, one or two lines. For 150,000
                // rows that is 300,000 lookups.
                if (set.LookupAccount(db, nullptr, &line, 2, c[4][r], codes)) {
                    line.MY = c[5][r].toDouble();
                    lines.append(line);
                }
            }
        }
        n = lines.size();
    }
    state.counters["lines"] = double(n);
}

// December's sheet of style 1 as the open dialog and template 145 prepare it.
std::unique_ptr<CGzBookDoc> OpenSheet(CKxDatabase* db)
{
    // The order of the steps matters. Database and template are set before InitDocument, the style
    // is loaded before its code is passed to OpenGzSheet, the period is accepted before m_strFrom
    // and m_strTo are read, and OpenGzSheet fills the employees before LoadData runs. A failed
    // step returns null, and the caller must check for it.
    auto doc = std::make_unique<CGzBookDoc>();
    doc->m_pDb = db;
    doc->m_nTemplate = 145;
    doc->InitDocument();
    if (!doc->m_xmc.LoadStyleItems(db, false, QStringLiteral("1"), nullptr))
        return nullptr;
    doc->AcceptSelection(QStringLiteral("2024"), QStringLiteral("12"), QStringLiteral("12"), false);
    if (!OpenGzSheet(db, false, 1, doc->m_strFrom, doc->m_strTo, QString(), doc->m_xmc.CodeValue(), QString(), QString(),
                     &doc->m_employees))
        return nullptr;
    doc->LoadFormat();
    doc->RefreshReadOnly();
    doc->LoadData();
    return doc;
}

void BM_OpenSheet(benchmark::State& state, int kind)
{
    KX_PAYROLL_BOOK(kind)
    qsizetype n = 0;
    // A complete document is built and destroyed in each iteration, so the style, the format and
    // the read-only state are timed along with the rows.
    for (auto _ : state) {
        const std::unique_ptr<CGzBookDoc> doc = OpenSheet(db);
        if (!doc) {
            state.SkipWithError("sheet not opened");
            return;
        }
        n = doc->m_rows.size();
    }
    state.counters["rows"] = double(n);
}

void BM_OpenSheetRaw(benchmark::State& state, int kind)
{
    KX_PAYROLL_BOOK(kind)
    qsizetype n = 0;
    for (auto _ : state) {
        QStringList c[6];
        // The conditions on HDO and XMC pick the same sheet that OpenSheet asks for with an empty
        // HDO and style 1. The counter here is rows of single items, while BM_OpenSheet counts the
        // lines of the sheet.
        n = db->QueryStringColumns(QStringLiteral("Select rtrim(KNO),rtrim(XM),my,rtrim(SY),rtrim(BANK),rtrim(BNO) From GzBook "
                                                  "Where T='202412' And HDO='' And XMC='1' Order By KNO,XM"),
                                   QString(), QVariantList(), c, 6);
    }
    state.counters["rows"] = double(n);
}

// The sheet is opened once, before the clock starts, and the same document is saved again and
// again. Nothing is rolled back here.
void BM_SaveSheet(benchmark::State& state, int kind)
{
    KX_PAYROLL_BOOK(kind)
    const std::unique_ptr<CGzBookDoc> doc = OpenSheet(db);
    if (!doc) {
        state.SkipWithError("sheet not opened");
        return;
    }
    for (auto _ : state) {
        if (!doc->SaveData(0)) {
            state.SkipWithError(qPrintable(db->LastError()));
            return;
        }
    }
    state.counters["employees"] = double(doc->m_rows.size());
    // Counted after the last save and over the whole month, so it shows how many rows the book
    // holds for December once the saves are done.
    state.counters["rows"] = db->QueryDoubleAndCount(QStringLiteral("count(*) From GzBook Where T='202412'"));
}

void BM_SaveSheetRaw(benchmark::State& state, int kind)
{
    KX_PAYROLL_BOOK(kind)
    CGzBookRowArray rows;
    // The rows are read once, untimed, and serve as the source for every rewrite.
    CGzBookRow().SelectRows(db, QStringLiteral("Where T='202412' And XMC='1'"), QStringLiteral("Order By KNO,XM"), rows);
    for (auto _ : state) {
        CKxTransaction tx(db);
        bool ok = tx.IsActive() && db->Execute(QStringLiteral("Delete From GzBook Where T='202412' And HDO='' And XMC='1'"));
        // Stops at the first insert that fails. The values are bound by position and must follow
        // the column list, where BANK, BNO and SY come after XMC.
        for (qsizetype i = 0; ok && i < rows.size(); ++i)
            ok = db->Execute(QStringLiteral("Insert Into GzBook(T,HDO,KNO,DW,XM,XMC,BANK,BNO,SY,my) Values(?,?,?,?,?,?,?,?,?,?)"),
                             QString(),
                             {rows[i].T, rows[i].HDO, rows[i].KNO, rows[i].DW, rows[i].XM, rows[i].XMC, rows[i].BANK,
                              rows[i].BNO, rows[i].SY, rows[i].My});
        // Commit is reached only if the delete and all inserts succeeded, so a half-written month
        // is never committed.
        if (!ok || !tx.Commit()) {
            state.SkipWithError(qPrintable(db->LastError()));
            return;
        }
    }
    state.counters["rows"] = double(rows.size());
}

// The year's months by department (template 171): every month's sums of the 30 items over
// the whole year's rows.
void BM_DepartmentYear(benchmark::State& state, int kind)
{
    KX_PAYROLL_BOOK(kind)
    qsizetype n = 0;
    for (auto _ : state) {
        // The document is made anew each time, with the same order of steps as in OpenSheet but
        // without OpenGzSheet. The style has to be loaded in every iteration for that reason, and
        // this is part of the time.
        CGzTimeDoc doc(2);
        doc.m_pDb = db;
        doc.m_nTemplate = 171;
        doc.InitDocument();
        if (!doc.m_xmc.LoadStyleItems(db, false, QStringLiteral("1"), nullptr)) {
            state.SkipWithError("no sheet style");
            return;
        }
        doc.AcceptSelection(QStringLiteral("2024"), QStringLiteral("01"), QStringLiteral("12"), true);
        doc.LoadFormat();
        doc.RefreshReadOnly();
        doc.LoadData();
        n = doc.m_rows.size();
    }
    state.counters["months"] = double(n);
}

void BM_DepartmentYearRaw(benchmark::State& state, int kind)
{
    KX_PAYROLL_BOOK(kind)
    qsizetype n = 0;
    for (auto _ : state) {
        QStringList c[3];
        // Twelve months of 30 items give up to 360 sums, each over one row per employee.
        // BM_DepartmentYear counts the rows of its document instead, so the two counters are not
        // meant to be equal.
        n = db->QueryStringColumns(QStringLiteral("Select rtrim(T),rtrim(XM),sum(my) From GzBook Where T Like '2024%' "
                                                  "Group By T,XM Order By T,XM"),
                                   QString(), QVariantList(), c, 3);
    }
    state.counters["sums"] = double(n);
}

} // namespace

#define KX_PAYROLL_BENCH(fn) KX_PAYROLL_BENCH_N(fn, 3)

KX_PAYROLL_BENCH(BM_RecomputeMonth);
KX_PAYROLL_BENCH(BM_RecomputeMonthBareCalculator);
KX_PAYROLL_BENCH(BM_CopyMonth);
KX_PAYROLL_BENCH(BM_CopyMonthRaw);
KX_PAYROLL_BENCH(BM_SumYear);
KX_PAYROLL_BENCH(BM_SumYearRaw);
KX_PAYROLL_BENCH(BM_DepartmentChange);
KX_PAYROLL_BENCH(BM_DepartmentChangeRaw);
KX_PAYROLL_BENCH(BM_AccrualVoucher);
KX_PAYROLL_BENCH(BM_AccrualVoucherRaw);
KX_PAYROLL_BENCH(BM_OpenSheet);
KX_PAYROLL_BENCH(BM_OpenSheetRaw);
KX_PAYROLL_BENCH(BM_DepartmentYear);
KX_PAYROLL_BENCH(BM_DepartmentYearRaw);
// Benchmarks run in the order in which they are registered. The two that commit must stay at the
// end, so that the others work on the book as it was filled.
KX_PAYROLL_BENCH(BM_SaveSheet);
KX_PAYROLL_BENCH(BM_SaveSheetRaw);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tavq"));
    RunPayrollBenchmarks(argc, argv, QStringLiteral("0604 0612"));
    // The books are closed here, while the application object still exists. Left to themselves,
    // these globals would be destroyed only after main has returned.
    for (auto& book : g_books)
        book.reset();
    return 0;
}
