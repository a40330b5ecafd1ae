#pragma once
// The dated per-item tables: sales prices (kind 0, table Chxj: a price per item, unit and
// price kind) and planned stock levels (kind 1, table Chnum: a low and a high level per item).
// The rows of one effective date T form the table of that date; the value in force on a day
// is the row with the latest T not after it. A table has one maker (OPR0) and, once reviewed,
// one reviewer (OPR1), which freezes it. Any kind above 1 is kind 1.
//
// Class and category filters: the accounting-class code (equal) and the category code
// (prefix); empty means no restriction.

#include <QList>
#include <QString>

class CKxDatabase;
class CChxjRecord;

using CChxjRecordArray = QList<CChxjRecord>;

class CChxjRecord
{
public:
    CChxjRecord() = default;
    virtual ~CChxjRecord() = default;
    CChxjRecord(const CChxjRecord&) = default;
    CChxjRecord& operator=(const CChxjRecord&) = default;

    QString KNO, CHZ, CHD;
    int DW = 0;      // 0 the item's unit, 1 its big unit
    QString T, CHX;  // effective date; price kind (kind 0) or level 1 低储量 / 2 高储量 (kind 1)
    double PR = 0;   // price (kind 0) or quantity in the item's unit (kind 1)
    QString OPR[2];  // maker, reviewer

    void Clear();

    static QString GetTableName(int kind);
    static QString GetCaption(int kind, bool withTable);
    static QString GetRightCode(int kind, bool operate);
    static int GetLogOperation(int kind);
    static int GetIconId(int kind);

    [[nodiscard]] static bool CreateTable(CKxDatabase* db, int kind, const QString& table = QString());
    // Inserts the record, its price rounded to 6 decimals; a text wider than its column is
    // refused.
    [[nodiscard]] bool Insert(CKxDatabase* db, int kind, int options = 128) const;
    // `where` and `order` are complete clauses of the program's own. With an array every row
    // (the first into the record) and the count; without, 0, 1 or 2 (more than one). 0 with
    // `ok` FALSE when the rows could not be read.
    int Select(CKxDatabase* db, int kind, const QString& where, const QString& order, CChxjRecordArray* records,
               bool* ok = nullptr);
    // [0] the rows dated `date`, [1] the latest row before it of every group (item, unit for
    // prices, kind), within the class filter. FALSE when they could not be read.
    bool ReadAtDate(CKxDatabase* db, int kind, const QString& itemClass, const QString& category, const QString& date,
                    CChxjRecordArray records[2]);
    // Per kind the value of `item` in force on `date` (any date when empty); the count, 0 with
    // `ok` FALSE when it could not be read.
    int LookupItem(CKxDatabase* db, int kind, const QString& item, int unit, const QString& date, CChxjRecordArray* records,
                   bool* ok = nullptr);
    // Maker and reviewer of the table of `date` into the record; FALSE when it has no rows or
    // could not be read (`ok` tells the two apart).
    bool ReadMakers(CKxDatabase* db, int kind, const QString& date, bool* ok = nullptr);
    // The effective dates with their makers and reviewers (`condition` a clause or empty).
    int ListDates(CKxDatabase* db, int kind, const QString& condition, const QString& order, CChxjRecordArray* records);
    // The latest date; without `includeAll` the latest other than `date`.
    static QString GetLatestDate(CKxDatabase* db, int kind, bool includeAll, const QString& date, bool* ok = nullptr);

    // The writers check the operate right themselves; FALSE with the reason in `message`.
    [[nodiscard]] static bool DeleteDate(CKxDatabase* db, int kind, const QString& itemClass, const QString& category,
                                         const QString& date, QString* message = nullptr);
    [[nodiscard]] static bool ChangeDate(CKxDatabase* db, int kind, const QString& itemClass, const QString& category,
                                         const QString& oldDate, const QString& newDate, QString* message = nullptr);
    [[nodiscard]] static bool SetReviewer(CKxDatabase* db, int kind, const QString& date, bool review,
                                          QString* message = nullptr);
    static bool CheckDate(CKxDatabase* db, const QString& date, QString* message);

    // The effective-date list's operations: each checks again where it runs (the operate right,
    // the date, the table's rows, maker and reviewer) and writes with its log row in one
    // transaction, under the table's write lock (taken here when the caller does not hold it).
    // FALSE with the reason in `message`; the log text in it on success.
    // Deletes the newest table, made by this operator and not reviewed.
    [[nodiscard]] static bool DeleteNewestTable(CKxDatabase* db, int kind, const QString& date, QString* message);
    // Whether `date` may start a new table: a good date after the latest one.
    static bool CheckNewTableDate(CKxDatabase* db, int kind, const QString& date, QString* message);
    // Moves the newest table, made by this operator and not reviewed, to a later `newDate` than
    // any other; the same date writes nothing.
    [[nodiscard]] static bool RedateNewestTable(CKxDatabase* db, int kind, const QString& oldDate,
                                                const QString& newDate, QString* message);
    // Reviews the table of `date`, or (`review` FALSE) takes back this operator's review.
    [[nodiscard]] static bool ReviewTable(CKxDatabase* db, int kind, const QString& date, bool review,
                                          QString* message);
    // Replaces the rows of `date` within the class filter by `rows` and logs it, in one
    // transaction; refused for a reviewed table, a table another operator made, or a date
    // before the latest one.
    [[nodiscard]] static bool SaveTable(CKxDatabase* db, int kind, const QString& itemClass, const QString& category,
                                        const QString& date, const CChxjRecordArray& rows, QString* message);
    // Into the new year's file: the later tables as they are, and one table dated its first
    // day with every value in force then, made and reviewed by "101"; one transaction there.
    [[nodiscard]] static bool CarryForward(CKxDatabase* oldDb, CKxDatabase* newDb, int kind, QString* message = nullptr);

    // " And CHZ=... And CHD Like ..." of the filter; empty without one.
    static QString BuildClassCondition(const QString& itemClass, const QString& category, CKxDatabase* db);
};
