#pragma once
// The system tables of a data file, which belong to no business module: the book's SysTab,
// the parameter tables, the operators and their rights, TABOPR, the formula variables KXVAR,
// the period table, the accounting units, the operation log, the write-lock table, and the
// form-definition, print-setting and income-tax tables. The system-management module creates
// or upgrades them, fills a brand-new file with its defaults and carries them into the next
// year's file through these operations.
//
// The form-definition and print-setting tables belong to the form layer, which sits above
// this one: it installs the hooks below at start-up, and each step runs when its hook is set.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class CKxDatabase;

struct KxSystemTableHooks
{
    // KxFormList, KxFormFormula, KxFormTopWord and KxFormHeadNote when missing; FALSE when
    // one could not be made.
    std::function<bool(CKxDatabase*)> createFormTables;
    // KXPAGESET, then KXFONT (with FIELDWIDTH), created or upgraded; FALSE on a failure.
    std::function<bool(CKxDatabase*)> createPrintTables;
};

// The upgrade steps of the system tables. Each is marked done in the parameter table (Cs
// 9134, CsN the step) in the transaction that does it, and is run while its mark is missing.
enum KxUpgradeStep {
    // The month boundaries an old file kept in parameter group 4 become VRKMONTH rows.
    KxStepConvertPeriods = 1,
    // The unit code and every column that holds unit codes widened to the unit code's width.
    KxStepWidenUnitCodes = 2,
};

class CSystemTables
{
public:
    // The hooks in force.
    static KxSystemTableHooks& Hooks();

    // Creates what is missing and upgrades what is old; FALSE at the first step that failed.
    // The unit list of the application is reloaded when `db` is the application's database.
    // The data version is stamped by the caller once every module succeeded (UpgradeModules).
    [[nodiscard]] static bool CreateTables(CKxDatabase* db);
    // The book table SysTab alone, when missing (report files carry only it).
    [[nodiscard]] static bool CreateBookTable(CKxDatabase* db);
    // Row 1 of the data-version stamp, unless a newer program stamped the file (then it is
    // kept, and TRUE). FALSE when it could not be read or written.
    [[nodiscard]] static bool StampDataVersion(CKxDatabase* db);
    // Runs one upgrade step while its mark is missing: the step's work and its mark commit
    // together, so that a step that failed leaves no mark and runs again at the next opening.
    // `needed` FALSE marks the step done without running it (a file made by this program).
    // Modules number their steps from their module number times 100.
    [[nodiscard]] static bool RunUpgradeStep(CKxDatabase* db, int step, const char* name, bool needed,
                                             const std::function<bool()>& work);
    // Whether upgrade step `step` is marked done; `ok` FALSE when the mark could not be read.
    static bool IsStepDone(CKxDatabase* db, int step, bool* ok);
    // The defaults of a brand-new data file of `year`: the SysTab row, the administrator
    // "101" and the operator "102" with empty passwords and every right, the default
    // income-tax brackets; in one transaction, FALSE when a write failed.
    [[nodiscard]] static bool AddDefaults(CKxDatabase* db, int year);
    // The seven carry-over items: numbers, names and the tables checked in the new file.
    static void GetCarryItems(QList<int>& numbers, QStringList& names, QStringList& tables);
    // Copies one item from the previous year's file into the next one's, in one transaction
    // of the new file; FALSE when a copy or an update failed (nothing of the item is kept).
    [[nodiscard]] static bool CarryItem(int item, CKxDatabase* previous, CKxDatabase* next);
    // The tables that a file made from a template or a copy starts empty.
    static QString GetClearedTables();

    // The year a data file is named after: the last four characters of a server database's
    // name, the file name of a data file.
    static QString GetYearOfDataFile(CKxDatabase* db);
};
