#pragma once
// Moving one accounting unit's business data between data files. The export writes a new
// data file of the book's year holding what the unit sees (its private rows and the public
// rows of every table, all made public). The import reads another data file, or one unit of
// it, into a unit of the open data file: the source's units go below the target unit's code,
// the source's operators are added, and each chosen module copies its own data (operation 9)
// once every module has accepted it (operation 8). Both need right "10" of module 0.

#include <QString>
#include <QStringList>

#include <functional>

class CKxDatabase;
class CKxDw;
class CKxTabArray;

// What the import's file dialog gives: the source file, the chosen module numbers (";"-joined)
// and the source unit (empty: the whole file).
struct KxUnitImportChoice
{
    QString path;
    QString modules;
    QString sourceUnit;
};

// The folder the user picks for an export, given the one of the last export; empty: cancelled.
using KxFolderChooser = std::function<QString()>;
using KxImportChooser = std::function<bool(KxUnitImportChoice&)>;

// The export of `unit` (a leaf) into "<folder>/<year>.vuz"; false when nothing was written.
[[nodiscard]] bool ExportUnitData(CKxDw& unit, CKxDatabase* db, const KxFolderChooser& chooseFolder);
// Copies every table's rows that `unit` sees from `source` into `target`, made public.
[[nodiscard]] bool ExportUnitTables(const CKxDw& unit, CKxDatabase* source, CKxDatabase* target);
// The import into `unit`; true when data were imported. Steps that change the open data file
// run in one transaction after a backup: a failure leaves it as it was.
[[nodiscard]] bool ImportUnitData(CKxDw& unit, CKxDatabase* db, const KxImportChooser& choose);
// Removes every row of the unit and its sub-units from the tables that refer to units, in one
// transaction after the question; true when cleared.
[[nodiscard]] bool ClearUnitData(CKxDw& unit, CKxDatabase* db);

// Hands the operation to every module whose type number is among `modules` (";"-joined,
// exact); false at the first refusal.
bool BroadcastModuleOperation(int operation, const QString& text, QString* message, const QString& modules);
// Whether a module's box starts checked for the saved list: the list is empty or the number
// begins with one of its entries.
bool ModuleMatchesSavedList(int type, const QString& saved);
// The checks of a chosen source file against the open data file (year, month, data version
// and the accounting months of the chosen modules); false after a message.
bool CheckUnitImportSource(CKxDatabase* db, const QString& path, const QString& modules);
// Whether the source file holds data of its unit `unit` (empty: of the whole file); false
// after "该单位没有数据！" or the reason it could not be counted.
bool CheckUnitImportSourceData(const QString& path, const QString& unit);

// The first and last days of the twelve accounting months of period type `type` in `year` of
// a data file, as 24 texts (0-11 the first days, 12-23 the last days). The application
// installs the reader of its period table; without one both files keep calendar months.
using KxYearDatesReader = std::function<QStringList(CKxDatabase* db, int type, int year)>;
// Installs `reader` (empty: none); returns the previous one.
KxYearDatesReader SetKxYearDatesReader(KxYearDatesReader reader);
// The accounting months of every module among `modules`, in the open data file's year and the
// next, compared month by month; false after a message at the first difference.
bool CheckUnitImportPeriods(CKxDatabase* db, CKxDatabase* source, const QString& modules);
// The request text of operations 8 and 9 for source unit `code` of `units`.
QString UnitRequestText(const QString& code, const QString& sourceUnit, const QString& target, const QString& path,
                        const CKxTabArray& units);
