#pragma once
// Requests that concern every module: the application puts them to each registered module
// descriptor (KxContext().GetModules()) in registration order and combines the answers.

#include <QList>
#include <QString>
#include <QStringList>

class CKxDatabase;

// Every registered module creates or upgrades its tables in `db`, system management first;
// FALSE at the first module that failed (the modules after it are not asked).
[[nodiscard]] bool CreateAllModuleTables(CKxDatabase* db);
// CreateAllModuleTables, then the data-version stamp, which is written only when every
// module's creation and upgrade succeeded: a step that failed is tried again at the next
// opening. FALSE when a module or the stamp failed.
[[nodiscard]] bool UpgradeModules(CKxDatabase* db);
// Every module's carry-over items into a new year: numbers (module number × 1000 + item
// number), names and the tables checked in the new file. The number of items.
int CollectCarryItems(QList<int>& numbers, QStringList& names, QStringList& tables);
// Every module's tables that a copied or example-based data file starts empty, joined by blanks.
QString CollectClearedTables();
// Every module initialises a brand-new first-year data file; FALSE at the first that failed.
[[nodiscard]] bool InitNewDataFile(CKxDatabase* db, int year);
// Puts the numbered request to every registered module in registration order (only those of
// the ";"-separated `types` when given) until one refuses; FALSE then. Modules may add their
// reason or answer to `answer`, which starts empty. With `file` the request is about that
// data file (HandleFileRequest).
bool CheckOperationInModules(int request, const QString& text, QString* answer = nullptr,
                             const QString& types = QString(), CKxDatabase* file = nullptr);
// Whether no module's table refers to the code (`number` given: a numeric code) of the code
// table; the descriptions of the places that do go to `places`, one a line. A place that
// could not be counted counts as a use.
bool CountCodeReferences(CKxDatabase* db, const QString& table, const QString& code, const int* number = nullptr,
                         QString* places = nullptr);
// Every module's references to the old code take the new one, in one transaction: FALSE
// (nothing changed) when a place could not be updated.
[[nodiscard]] bool ReplaceCodeReferences(CKxDatabase* db, const QString& table, const QString& oldCode,
                                         const QString& newCode, const int* oldNumber = nullptr,
                                         const int* newNumber = nullptr);
class CCaculateChild;
// Offers a report-formula function to every module; the first non-zero answer, 0 when none
// handles it.
int CallModuleFunction(CCaculateChild& calc, const QString& name, const QString& arguments, QString& result,
                       int& type);
// Every enabled module's check at the end of a log-in.
void RunLogInChecks(CKxDatabase* db);
