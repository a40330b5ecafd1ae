#pragma once
// The period sums of a book and the figures read from them.
//
// Every book keeps beside its line table CWBOOK<n> a table CwBookSum<n>: one row per unit,
// account, five auxiliary codes, period, year-begin mark, origin, posted mark, carry-over flag
// and reconciliation mark, with the debit and credit sums of amount, quantity and foreign
// amount and the number of lines. Triggers on the line table keep it in the writer's own
// transaction (SQLite row triggers; PostgreSQL statement triggers over the changed rows), so
// every writer, bulk copy or code change keeps it right without knowing of it. It is built
// on opening when missing, and a row-by-row scan of the lines always equals it.
//
// Figures over whole months are read from the sums; the lines are read only where the sums
// cannot answer: ranges with days, lists of lines, interest days, open items.

#include "VoucherBook.h"

#include <QList>
#include <QString>
#include <QStringList>

class CKxDatabase;

// Installs the creation of the sums as a book-table hook (done by InstallVoucherEngine).
void InstallLedgerSums();
// The sums table of `book` with its triggers, filled from the lines, when it or its triggers
// or its mark are missing; one transaction. TRUE when the sums are in place.
[[nodiscard]] bool EnsureBookSums(CKxDatabase* db, int book, QString* message = nullptr);
// Drops the table, its triggers and its mark, then builds all anew from the lines.
[[nodiscard]] bool RebuildBookSums(CKxDatabase* db, int book, QString* message = nullptr);
// For a load into an empty line table inside the caller's transaction: the sums and their
// triggers are taken away (`suspended` TRUE) so that the rows are not summed one by one, and
// ResumeBookSums makes them again from the lines with one grouped insert. A book without built
// sums is left alone (`suspended` FALSE). FALSE when a statement failed.
[[nodiscard]] bool SuspendBookSums(CKxDatabase* db, int book, bool* suspended, QString* message = nullptr);
[[nodiscard]] bool ResumeBookSums(CKxDatabase* db, int book, QString* message = nullptr);
QString GetBookSumTable(int book);
// The year-end statements over many lines of `book`, with its sums kept, in one transaction
// (the caller's when there is one): the lines of the years before `year` marked reviewed
// (MK '4'), then the lines of `year` deleted. When the current triggers keep the sums and every
// line has a period and a mark, the sums are moved on the sums table itself while the line
// table's triggers are held off for the statements (a server disables them, a file drops them
// and makes them again, both inside the transaction); otherwise the triggers move them. FALSE
// when a statement failed.
[[nodiscard]] bool CloseLinesOfYear(CKxDatabase* db, int book, int year, QString* message = nullptr);
// The statement of the balances that the years before `year` leave on every unit, account and
// auxiliary combination of `book` (posted or not; for the single-entry book its DZ 1 and 3
// rows): amount, quantity, foreign amount, then the unit, account and K0-K4, trimmed. Read
// from the sums when they are in place and every line has a period, else from the lines.
QString BalancesBeforeYearSql(CKxDatabase* db, int book, int year);

// One row of the balance and turnover sums: the key (account, auxiliary codes, the chart's
// direction F), the name, the auxiliary slot it breaks down (-1: an account row) and four
// groups (opening, debit, credit, closing) of quantity, unit price, foreign amount, rate and
// amount. A debit balance is positive.
class CBalanceSumRow
{
public:
    enum { Opening = 0, Debit = 1, Credit = 2, Closing = 3 };
    enum { Quantity = 0, Price = 1, Foreign = 2, Rate = 3, Amount = 4 };

    CBalanceSumRow() { Clear(); }
    void Clear();
    // Price and rate of the four groups; rounded to `decimals` places unless -1.
    void RecalcRatios(int decimals);
    // Opening = closing - debit + credit.
    void DeriveOpening();
    // Adds the columns of `valueKind` (0 amount, 1 quantity, 2 both, 3 foreign, 4 foreign and
    // amount, other: all three) of every group; amounts rounded to 2 places.
    void AddSums(const CBalanceSumRow& other, int valueKind);
    bool AddIfMatches(const CBalanceSumRow& other, int valueKind);
    int AddMatching(const QList<CBalanceSumRow>& rows, int valueKind);
    bool IsAllZero() const;

    CVoucherLine key;
    QString name;
    int auxSlot = -1;
    double values[4][5];
};

// One account's balance-by-days products and the interest on them.
class CInterestRow
{
public:
    CInterestRow() { Clear(); }
    void Clear();

    QString code;
    QString name;
    double products[2]; // debit, credit (positive)
    double interest[2];
};

// One line of a bank reconciliation statement: a cell of the own book and one of the other
// party.
class CReconciliationStatementLine
{
public:
    CReconciliationStatementLine() { Clear(); }
    void Clear();

    QString ownDate;
    QString ownText;
    double ownAmount = 0;
    QString otherDate;
    QString otherText;
    double otherAmount = 0;
};

// A row of the cross-unit balance summary: a code, a name and one amount per column.
class CUnitAmountRow
{
public:
    explicit CUnitAmountRow(int columns = 0) { Reset(columns); }
    // Empties both texts; a count of 0 or more resizes the amounts, a negative count keeps the
    // size; every amount becomes 0.
    void Reset(int columns);

    QString code;
    QString name;
    QList<double> amounts;
};

// What the auxiliary-ledger sums are asked for.
struct CAuxLedgerQuery
{
    // 0-4: item codes (without the group digit) of K0..K4, 5: account codes; each a
    // ";"-separated list, empty for any.
    QString codes[6];
    // The auxiliary group of each slot, negative when the slot is not used.
    int groups[5] = {-1, -1, -1, -1, -1};
    // Slots whose empty codes are shown as "--" (negative: none).
    int shownSlots[5] = {-1, -1, -1, -1, -1};
    // First and last month (yyyymm) or first and last day (yyyymmdd).
    QString dates[2];
    bool includeUnreviewed = false;
    // Take the book's own lines (JC 0) and the lines of external units (JC 1); both or
    // neither: all.
    bool ownLines = true;
    bool externalLines = false;
    // ";"-separated unit codes to include and to exclude (each with its sub-units).
    QString units[2];
    // How many auxiliary slots (0-5) the sums are told apart by; below 5 they are not told apart
    // by origin and carry-over flag either, and the codes, origin and flag left out come empty.
    int groupLevels = 5;
};

// One result of the auxiliary-ledger sums: a combination and one kind of value.
struct CAuxLedgerSum
{
    QString KNO;
    QString K[5];
    QString jc;
    QString bz;
    int kind = 0; // 0 amount, 1 quantity, 2 foreign amount
    int book = 1;
    // Balance up to the last date, debit and credit of the range, of the year.
    double balance = 0;
    double periodDebit = 0;
    double periodCredit = 0;
    double yearDebit = 0;
    double yearCredit = 0;
};

// The four figures of one account for the report designer's ledger functions.
struct CLedgerFigure
{
    double opening = 0;
    double debit = 0;
    double credit = 0;
    double closing = 0;
};

// The positions (0-5) of the non-negative levels in ascending order of their values, -1 for
// the rest: (2,-1,0,1,-1,-1) gives (2,3,0,-1,-1,-1).
void SortLevelIndexes(int levels[6]);

class CBookCardField;

// One stored value of a user-defined card field: unit (empty: public), card code, field
// number, type and the value (text for types 2 and above, number for 0 and 1). The values of
// card set n are in "BookCard<n>" ("BookCard1_" for set -1).
class CBookCardValue
{
public:
    CBookCardValue() { Clear(); }
    // The current unit, everything else empty.
    void Clear();
    static QString GetTableName(int set);
    // The set's field and value tables, when missing.
    [[nodiscard]] static bool CreateTables(CKxDatabase* db, int set);
    // Empties `values` and reads the rows under a clause of the program's own ("Where ..."),
    // values bound in `params`, in field order; the count, 0 with `ok` FALSE when the read
    // failed.
    static int LoadWhere(CKxDatabase* db, int set, const QString& where, QList<CBookCardValue>* values,
                         const QVariantList& params = QVariantList(), bool* ok = nullptr);
    // The values of `code` and every code that begins with it, public or of `unit` (empty:
    // the current unit); `ok` FALSE when they could not be read (0 values is then no answer).
    static int LoadForCode(CKxDatabase* db, int set, const QString& code, const QString& unit,
                           QList<CBookCardValue>* values, bool* ok = nullptr);
    // One value per field definition of the card, in field order: a card shows its own code's
    // values only. The number of fields; 0 and no values with `ok` FALSE when the fields or
    // the values could not be read.
    static int LoadCardValues(CKxDatabase* db, int set, const QString& card, const QString& unit,
                              QList<CBookCardValue>* values, bool* ok = nullptr);
    // Replaces the card's values of `unit` (empty: the current one) in one transaction; FALSE
    // with nothing changed when the field definitions changed since `fields` were read
    // ("主题定义发生了变化，不能保存客户信息！", shown or put in `message`) or a write failed.
    [[nodiscard]] static bool SaveCardValues(CKxDatabase* db, int set, const QString& card,
                                             const QList<CBookCardField>& fields, const QString& unit,
                                             QList<CBookCardValue>& values, QString* message = nullptr);
    [[nodiscard]] bool Insert(CKxDatabase* db, int set) const;

    QString HDO;
    QString KNO;
    int rn = 0;
    int lb = 0;
    QString sv;
    double dv = 0;
};

// Deletes the values of `code` (with `withSubCodes` also of the codes that begin with it) of
// `unit` (null: the current one; with sub-codes also its sub-units), of field `field` (-1: all).
[[nodiscard]] bool DeleteBookCardValues(CKxDatabase* db, int set, const QString& code, const QString* unit, int field,
                                        bool withSubCodes);
// Card topics of a module in SysCsTab (group module × 10 + 4001): the topic's number (0: none)
// and the highest number in use (0: none).
int FindParamNumber(CKxDatabase* db, int module, const QString& topic);
int GetLastParamNumber(CKxDatabase* db, int module);
// Removes the topic's stored form and, with `deleteParam`, its parameter row; one transaction.
[[nodiscard]] bool DeleteCardTopic(CKxDatabase* db, int module, const QString& topic, bool deleteParam);
