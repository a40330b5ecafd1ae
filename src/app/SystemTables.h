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
    // KxFormList, KxFormFormula, KxFormTopWord and KxFormHeadNote when missing.
    std::function<void(CKxDatabase*)> createFormTables;
    // KXPAGESET, then KXFONT (with FIELDWIDTH), created or upgraded.
    std::function<void(CKxDatabase*)> createPrintTables;
};

class CSystemTables
{
public:
    // The hooks in force.
    static KxSystemTableHooks& Hooks();

    // Creates what is missing, upgrades what is old and stamps the data version (unless a
    // newer program stamped the file). The unit list of the application is reloaded when
    // `db` is the application's database.
    static bool CreateTables(CKxDatabase* db);
    // The defaults of a brand-new data file of `year`: the SysTab row, the administrator
    // "101" and the operator "102" with empty passwords and every right, the default
    // income-tax brackets.
    static bool AddDefaults(CKxDatabase* db, int year);
    // The seven carry-over items: numbers, names and the tables checked in the new file.
    static void GetCarryItems(QList<int>& numbers, QStringList& names, QStringList& tables);
    // Copies one item from the previous year's file into the next one's, in one transaction
    // of the new file; FALSE when a copy or an update failed (nothing of the item is kept).
    static bool CarryItem(int item, CKxDatabase* previous, CKxDatabase* next);
    // The tables that a file made from a template or a copy starts empty.
    static QString GetClearedTables();

    // The year a data file is named after: the last four characters of a server database's
    // name, the file name of a data file.
    static QString GetYearOfDataFile(CKxDatabase* db);
};
