#pragma once
// Rows of the account books and the operations on voucher-line arrays that sit beside the
// engine object: converting entry lines to their stored form (one main line per account with
// auxiliary items, carrying no values, followed by its detail lines) and back, and the
// helpers that build the conditions of the book queries.

#include "CwPrj.h"
#include "VoucherBook.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <initializer_list>

// One printed row of an account book. The standard layout has 15 amount columns in three
// groups of five (debit, credit, balance; each quantity, unit price, foreign amount, rate,
// amount); a multi-column row has one column per column account and a last total column.
class CBookRow
{
public:
    enum Kind { Detail = 0, Opening = 1, MonthTotal = 2, YearToDate = 3, CarryToNextYear = 4 };
    static constexpr int kStandardColumns = 15;

    explicit CBookRow(int columns = kStandardColumns);
    CBookRow(const CBookRow& other) = default;
    CBookRow& operator=(const CBookRow& other) = default;

    // Kind, flag and texts emptied (the document text stays), tag -1; a count of 0 or more
    // resizes the amounts, -1 keeps their number; every amount 0.
    void Reset(int columns);
    // Column by column, each sum rounded to cents.
    void AddAmounts(const CBookRow& other);
    static void CopyColumns(CBookRow& target, const CBookRow& source, std::initializer_list<int> columns);
    // Groups 0 debit, 1 credit, 2 balance; others are ignored.
    static void ClearGroups(CBookRow& row, std::initializer_list<int> groups);
    // The values a page style (0-5) shows are all zero in the group; -1 tests the ten debit
    // and credit columns; any other test is TRUE.
    bool IsGroupZero(int group, int test) const;
    // Unit prices and rates of the three groups from their amounts; `decimals` -1: unrounded.
    void CalcUnitPrices(int decimals);
    // Debit or credit group by the line's direction, or with `balanceMode` the balance group
    // signed by it.
    void SetFromVoucherLine(const CVoucherHeader& header, const CVoucherLine& line, bool balanceMode);
    // The other row's debit and credit movement, carried into this row's balance.
    void AddMovement(const CBookRow& other);
    // The last column becomes the total of the others, each partial sum at cents.
    void TotalLastColumn();
    // Multiplies the balance (page style 6: the last column) by `factor`.
    void ScaleBalance(int pageStyle, int factor);
    // The first non-zero amount of debit, credit and balance; `sign` -1 for the credit one.
    double* FirstNonZeroAmount(int* sign = nullptr);
    // A running balance into every row; the first row is taken as the starting balance.
    void SetRunningBalances(QList<CBookRow>& rows);
    // Keeps the latest rows that make up the outstanding balance.
    void ReduceToOpenItems(QList<CBookRow>& rows);

    int nKind = 0;
    int nFlag = 0;
    int nTag = -1;
    QString strDate;
    QString strPeriod;
    QString strVoucherNo;
    QString strDocument;
    QString strAux[5];
    QString strSummary;
    QString strOperator;
    QString strExtra;
    QList<double> amounts;
};

// ----- Line arrays ---------------------------------------------------------------------------
// Lines of the same account, auxiliary codes and direction are added into the first of them.
void MergeDuplicateVoucherLines(QList<CVoucherLine>& lines);
// Lines of direction 0 or above first, then the others, each group in its order.
void MoveDebitLinesFirst(QList<CVoucherLine>& lines);
// Removes the main lines of accounts that also have detail lines in the array.
void DropPlainLinesOfDetailedAccounts(QList<CVoucherLine>& lines);
// Entry lines into main lines (plus one summary line per account and side of the details,
// into `summary`) and detail lines (left in `entries`).
void MergeVoucherLinesByAccount(QList<CVoucherLine>& summary, QList<CVoucherLine>& entries);
// The summary lines' values from the detail lines of their account and side.
void SumSummaryLinesFromDetails(QList<CVoucherLine>& summary, const QList<CVoucherLine>& details);
// An empty summary takes the summary of the line before it.
void FillEmptySummaries(QList<CVoucherLine>& lines);
// Amount at most 0.001, quantity and foreign amount at most the engine's tolerance.
bool HasZeroValues(const CVoucherLine& line);

// ----- Conditions ----------------------------------------------------------------------------
// A condition on `column` for the ';'-separated values longer than `minLength`: equalities
// or, with `prefix`, prefix matches, joined by " Or "; kind 1 puts " Where " in front, other
// non-zero kinds " And ". Values are written through the quoting helper.
QString BuildCodeListCondition(int minLength, const QString& column, const QString& values, int kind, bool prefix,
                               CKxDatabase* db = nullptr);

// The journals' check of a date (or period) pair and of their account: 0 passes, -1 a range
// error, -2 an account error, with the reason in `message`. A period pair becomes the first
// and last day; `periods` receives the two periods.
int CheckPeriodRange(CKxDatabase* db, int book, QString range[2], QString periods[2], const QString* account,
                     QString* message);

// What an account book asks of the engine (the book window fills it from its open dialog).
struct CBookRequest
{
    int mode = 0;                 // 0 standard, 1 activity book, 2 cash-flow book
    bool monthRowsOnly = false;   // the general book: month rows instead of detail lines
    int pageStyle = 0;            // 0-5 the account page styles, 6 multi-column
    bool includeUnreviewed = false;
    bool periodGiven = false;
    bool auxBook = false;
    int carryFlag = -1;
    QString year;
    QString months[2];            // two digits each
    QString days[2];              // two digits each; empty: whole months
    CVoucherLine account;         // KNO, K0-K4; F the balance direction
    QList<CCwPrj> columnAccounts; // filled for the multi-column book
    int debitColumnCount = 0;     // out
    int auxColumn = -1;
    bool hideEmptyColumns = false;
    QString summaryFilter;        // activity book
    QString amountRange[2];       // activity book, either may be empty
};

// The open dialog's message for an error code of ResolveBookAccount; `groupName` and `item`
// name the auxiliary group and item of codes 10-14 and 20-24.
QString BookAccountErrorText(int error, const QString& groupName = QString(), const QString& item = QString());
