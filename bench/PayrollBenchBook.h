/*
 * Fills a book whose figures follow from employee, item and month numbers alone, so SQLite and
 * PostgreSQL hold the same payroll rows. The including program supplies BookOn, which hands a new
 * database to FillPayrollBook; KX_PAYROLL_BOOK then makes that book the context's current one for
 * the case. RunPayrollBenchmarks sets the rights, operator and year before any case runs, and
 * clears the database pointer afterwards, so the program can release its books only once it has
 * returned.
 */
#pragma once
// The payroll book the payroll benchmarks share: 30 items (01-24 earnings, 05-24 computed from
// 01-04, 25-27 deductions, 28 应发合计, 29 the tax, 30 实发合计), one sheet style of all of them,
// KX_BENCH_GZ_EMPLOYEES employees (5,000 by default) and a row of every item for every
// employee in each of the first `months` months of 2024.

#include "FormDefinition.h"
#include "GzLegacy.h"
#include "GzXm.h"
#include "GzXmc.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxIncomTax.h"
#include "KxTabState.h"
#include "KxTransaction.h"
#include "OperatingEnvironment.h"
#include "SysCsParam.h"
#include "ToZwLink.h"

#include <benchmark/benchmark.h>

#include <QString>
#include <QStringList>

// The opening of a payroll benchmark: the book of `kind` (the program's BookOn) or the case is
// skipped.
#define KX_PAYROLL_BOOK(kind)                                \
    CKxDatabase* db = BookOn(kind);                          \
    if (!db) {                                               \
        state.SkipWithError("no payroll book of this kind"); \
        return;                                              \
    }                                                        \
    KxContext().SetDatabase(db);

// A benchmark on SQLite and on PostgreSQL, `n` iterations each.
#define KX_PAYROLL_BENCH_N(fn, n)                                                     \
    BENCHMARK_CAPTURE(fn, sqlite, 0)->Unit(benchmark::kMillisecond)->Iterations(n); \
    BENCHMARK_CAPTURE(fn, postgres, 2)->Unit(benchmark::kMillisecond)->Iterations(n)

namespace KxPayrollBench {

// The row-filling SQL in FillPayrollBook spells this 30 out again in both dialects; change them
// together, or items and book rows no longer match.
inline constexpr int kItems = 30;

// An unset, non-numeric, zero or negative setting gives 5000. Employee codes are five digits wide,
// so counts up to 99999 fit.
inline int Employees()
{
    const int n = qEnvironmentVariableIntValue("KX_BENCH_GZ_EMPLOYEES");
    return n > 0 ? n : 5000;
}

inline CGzXm BenchItem(int i)
{
    CGzXm item;
    item.CodeValue() = QString::asprintf("%02d", i);
    item.NameValue() = QStringLiteral("项目") + item.CodeValue();
    item.Type() = i <= 24 ? 10 : i <= 27 ? 20 : i == 28 ? 30 : i == 29 ? 51 : 70;
    item.Taxable() = i <= 27 ? 1 : 0;
    item.CopyFlag() = i % 3 == 0 ? 0 : 1;
    // Formulas refer only to 01-04, which have none themselves, so no computed item depends on
    // another. Item 5 gives 1 + 5 % 4 = 2, hence "#c02*0.1+#c01_04/5".
    if (i >= 5 && i <= 24)
        item.Formula() = QString::asprintf("#c%02d*0.1+#c01_04/%d", 1 + i % 4, i);
    return item;
}

// Needs a book without a SysTab, which is created unconditionally. Tables come before rows, and
// the first failing step returns false, leaving the earlier steps in place. `months` must be 1 to
// 12 for the periods to be real ones.
inline bool FillPayrollBook(CKxDatabase* db, int months)
{
    const int n = Employees();
    if (!CSysCsParam::EnsureTables(db) || !db->CreateLockTable()
        || !db->Execute(QStringLiteral("Create Table SysTab(PY Long,MM Long)"))
        || !db->Execute(QStringLiteral("Insert Into SysTab(PY,MM) Values(2024,0)")) || !CKxIncomTax().CreateTable(db, 0)
        || !CKxIncomTax::InsertDefaultBrackets(db) || !CreateGzTables(db) || !CreateToZwTable(db)
        || !CreateFormTables(db))
        return false;
    // Public links: wages of every item to 5501 and 2211.
    for (const auto& [kind, account] : {std::pair{600, "5501"}, std::pair{601, "2211"}}) {
        CToZwLink link;
        link.ZNO = QString::fromLatin1(account);
        if (!link.Insert(db, kind))
            return false;
    }
    QStringList styleItems;
    for (int i = 1; i <= kItems; ++i) {
        if (!BenchItem(i).InsertRecord(db, 0))
            return false;
        styleItems.append(QString::asprintf("%02d", i));
    }
    CGzXmc style;
    style.CodeValue() = QStringLiteral("1");
    style.NameValue() = QStringLiteral("全部项目");
    style.Items() = styleItems.join(u';');
    // The style's code "1" is also the XMC written into each GzBook row below, which ties those
    // rows to this style.
    if (!style.InsertRecord(db, 0) || !style.AfterInsert(db, 0))
        return false;
    const QString employees = QString::number(n);
    if (db->IsServer()) {
        // The cross join writes employees × 30 × months rows: 150,000 for 5,000 employees and one
        // month. Employee 1234 gets DW '14' (1234 % 20), BANK '04' (1234 % 5) and, for item 5,
        // 12.34 + 5 = 17.34. Analyze then gives the planner statistics for the new rows.
        return db->ExecuteNative(
                   QStringLiteral("Insert Into GzEmpl(KNO,NA,SEX,TEL,TT0,TT1,PID,MZ,XL,NTV,ADR) Select lpad(e::text,5,'0'),"
                                  "'员工'||e,'男','','','','','汉','','','' From generate_series(1,")
                   + employees + QStringLiteral(") e"))
               && db->ExecuteNative(
                   QStringLiteral("Insert Into GzBook(T,HDO,KNO,DW,XM,XMC,BANK,BNO,My,SY) Select '2024'||lpad(m::text,2,'0'),'',"
                                  "lpad(e::text,5,'0'),lpad((e%20)::text,2,'0'),lpad(i::text,2,'0'),'1',lpad((e%5)::text,2,'0'),"
                                  "'ACC',round((e*0.01+i)::numeric,2),'' From generate_series(1,")
                   + employees
                   + QStringLiteral(") e, generate_series(1,30) i, generate_series(1,")
                   + QString::number(months) + QStringLiteral(") m"))
               && db->ExecuteNative(QStringLiteral("Analyze GzBook"));
    }
    // Recursive counters stand in for generate_series. Each starts at 1 and stops at its limit;
    // the employee insert reads only e.
    const QString series = QStringLiteral("With Recursive e(n) As (Select 1 Union All Select n+1 From e Where n<") + employees
                           + QStringLiteral("), i(n) As (Select 1 Union All Select n+1 From i Where n<30), m(n) As (Select 1 "
                                            "Union All Select n+1 From m Where n<")
                           + QString::number(months) + QStringLiteral(") ");
    // One transaction spans both inserts, and Analyze runs only after its commit succeeds.
    CKxTransaction tx(db);
    return tx.IsActive()
           && db->ExecuteNative(QStringLiteral("Insert Into GzEmpl(KNO,NA,SEX,TEL,TT0,TT1,PID,MZ,XL,NTV,ADR) ") + series
                                + QStringLiteral("Select printf('%05d',n),'员工'||n,'男','','','','','汉','','','' From e"))
           && db->ExecuteNative(QStringLiteral("Insert Into GzBook(T,HDO,KNO,DW,XM,XMC,BANK,BNO,My,SY) ") + series
                                + QStringLiteral("Select printf('2024%02d',m.n),'',printf('%05d',e.n),printf('%02d',e.n%20),"
                                                 "printf('%02d',i.n),'1',printf('%02d',e.n%5),'ACC',round(e.n*0.01+i.n,2),'' "
                                                 "From e,i,m"))
           && tx.Commit() && db->ExecuteNative(QStringLiteral("Analyze"));
}

// Runs the program's benchmarks as operator 101 holding `rights`, in book year 2024.
inline void RunPayrollBenchmarks(int& argc, char** argv, const QString& rights)
{
    CKxTabState state;
    // The pointer refers to a local, so the previous state must be put back before this function
    // returns.
    CKxTabState* previous = SetKxTabState(&state);
    state.SetRightsText(rights);
    KxContext().SetOperator(QStringLiteral("101"), QString());
    GetAppEnvironment().m_nPY = 2024;
    GetAppEnvironment().m_nMM = 0;
    // Removes the benchmark flags it recognises from argc and argv, which is why argc is a
    // reference.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The last case leaves its book set in the context; clearing it keeps the pointer from
    // outliving the books the caller releases next.
    KxContext().SetDatabase(nullptr);
    SetKxTabState(previous);
}

} // namespace KxPayrollBench
