#pragma once
// The payroll data of a book year: table GzBook, one row the value of one payroll item for
// one employee in one payroll month (T, six digits in a column of eight) of one unit. A
// payroll sheet is the rows of one month and unit seen through a sheet style, a paying
// agency and a department; nothing else marks it.
//
// Employee, item and sheet-style codes are flat lists: a filter on them matches the code
// whole, so that employee 01 never reaches the rows of 011. Departments and paying agencies
// are hierarchies and match with their sub-codes. Every value reaches SQL bound or through
// the database layer's quoting helper.

#include <QList>
#include <QString>

class CGzLinkLookup;
class CKxDatabase;
class CKxTabArray;
class CVoucherLine;

class CGzBookRow
{
public:
    CGzBookRow() = default;
    virtual ~CGzBookRow() = default;
    CGzBookRow(const CGzBookRow&) = default;
    CGzBookRow& operator=(const CGzBookRow&) = default;
    // Moved, not copied, when an array of a year's rows grows.
    CGzBookRow(CGzBookRow&&) noexcept = default;
    CGzBookRow& operator=(CGzBookRow&&) noexcept = default;

    void Clear() { *this = CGzBookRow(); }

    // Appends the matching rows (the Where text as BuildGzBookWhere gives it); the array's
    // new size, or 0 when the query cannot be opened (`ok` FALSE).
    int SelectRows(CKxDatabase* db, const QString& where, const QString& order, QList<CGzBookRow>& rows,
                   bool* ok = nullptr);
    // One row a group of `groupColumn` and of T (by period) or XM: the group value in KNO,
    // the second in T or XM, max(BANK), max(BNO), max(SY) and the sum in My. With
    // `agencyOnly` only rows paid through an agency.
    int SumRows(CKxDatabase* db, const QString& groupColumn, bool byPeriod, bool agencyOnly, const QString& where,
                QList<CGzBookRow>& rows, bool* ok = nullptr);
    int SumByEmployeeAndItem(CKxDatabase* db, bool agencyOnly, const QString& from, const QString& to,
                             const QString& unit, const QString& item, const QString& style, const QString& agency,
                             const QString& departments, QList<CGzBookRow>& rows, bool* ok = nullptr);
    // Appends this row's voucher lines of voucher type 0 to 3 for `month` (GzVoucher.h): one
    // line for each link kind the type uses that has an account, none for an amount within
    // 1e-7 of zero. `links` carries the link sets across the rows of a run (null: read here).
    // Returns 1; a missing link leaves its message.
    int AddVoucherLines(CKxDatabase* db, int type, const QString& month, int sign, const QString& itemName,
                        QList<CVoucherLine>& lines, QString* message, CGzLinkLookup* links = nullptr) const;
    // The amount is stored rounded to two decimals.
    [[nodiscard]] bool Insert(CKxDatabase* db, int options = 128);
    // Inserts all the rows in statements of many rows each; FALSE at the first failure.
    [[nodiscard]] static bool InsertAll(CKxDatabase* db, const QList<CGzBookRow>& rows);

    QString T, HDO, KNO, DW, XM, XMC, BANK, BNO;
    double My = 0;
    QString SY;
};
// Its members do not point into the row itself: a year's array grows by moving memory.
Q_DECLARE_TYPEINFO(CGzBookRow, Q_RELOCATABLE_TYPE);
using CGzBookRowArray = QList<CGzBookRow>;

// Creates the table ("GzBook" for an empty name) with its index on (HDO,T) when it is
// missing. FALSE when a statement failed.
[[nodiscard]] bool CreateGzBookTable(CKxDatabase* db, const QString& table = QString());

// " Where ..." of one period, or empty. `prefix`: the period is a year or month prefix.
QString BuildGzBookWhere(bool prefix, const QString& period, const QString& unit, const QString& employee,
                         const QString& departments, const QString& item, const QString& style, const QString& agency,
                         CKxDatabase* db = nullptr);
// " Where ..." of a range of periods, each end compared on its own length (year or month).
QString BuildGzBookRangeWhere(bool prefix, const QString& from, const QString& to, const QString& unit,
                              const QString& employee, const QString& departments, const QString& item,
                              const QString& style, const QString& agency, CKxDatabase* db = nullptr);

// The employees (GzEmpl records) that have at least one matching row; their number.
int SelectEmployeesWithRows(CKxDatabase* db, const QString& from, const QString& to, const QString& unit,
                            const QString& item, const QString& style, const QString& agency,
                            const QString& departments, CKxTabArray* employees);

// Copies every row of month `source` into month `target` and prunes the copy, in one
// transaction: all or nothing.
[[nodiscard]] bool CopyGzSheet(CKxDatabase* db, const QString& source, const QString& target);
// Removes from a copied month the items not copied from month to month (bCOPY clear) and the
// employees whose pay starts after the month or has ended by it. Two set-based statements;
// the caller holds the transaction.
[[nodiscard]] bool PruneGzSheet(CKxDatabase* db, const QString& month);

// Whether the rows of the range may not be changed: the operator lacks payroll right "04",
// the year has a data file of its own, the month is closed, the range is more than one month
// or the current unit is not a leaf unit.
bool IsGzSheetReadOnly(const QString& from, const QString& to);

// Carries the payroll into the new year's file: the employees paid in the new month (with
// their photos) and either the last month of the old year as January, or the rows the old
// file already holds of the new year or later. The target is committed first; moved rows
// leave the source only after that, so a failure leaves every row in the source. FALSE with
// the reason.
[[nodiscard]] bool CarryGzBookIntoNewYear(CKxDatabase* source, CKxDatabase* target, QString* message = nullptr);

// Reorders coded-table records after the runs of KNO in `rows`; records no row names are
// dropped. The new number of records.
int OrderRecordsByRows(CKxTabArray& records, const CGzBookRowArray& rows);

// The title of a sheet kind for the function menu.
QString GetGzSheetTitle(int kind, bool yearKind);
