#pragma once
// The records of the accounting-versus-cashier statement: the lines one book holds on an
// account in a month, with the account's balances around the month, and the rows of the
// statement in which the lines of the double-entry ledger (side 0) and of the cashier's
// single-entry ledger (side 1) stand paired by voucher number.
//
// The engine reads a side (CLedgerBookContext::LoadCashierRecSide) and builds the rows from both
// (CLedgerBookContext::BuildCashierReconciliation); the statement window only writes the texts
// into its columns.

#include <QList>
#include <QString>

// One line of a book: date T, voucher number CER, summary MRY, direction F (1 debit, -1
// credit), amount MY and the row number RN that keeps a voucher's lines in their order.
struct CCashierRecLine
{
    QString date;
    QString number;
    QString summary;
    int direction = 0;
    double amount = 0;
    int rn = 0;
};

// What one book gives the statement: its lines of the month and the signed balances (debit
// positive) before the month and at its end.
struct CCashierRecSide
{
    QList<CCashierRecLine> lines;
    double opening = 0;
    double closing = 0;
};

// One row of the statement. A voucher number makes a group: a summary row, then its detail
// rows (none when each side has at most one line under the number). The first row gives the
// balances before the month, the last those at its end.
class CCashierRecRow
{
public:
    enum Kind { Opening, Summary, Detail, Closing };

    int kind = Detail;
    // Summary rows only: the voucher number.
    QString number;
    // The cashier line's day and whole date (yyyymmdd), where the row shows a cashier line.
    QString day;
    QString date;
    // Per side: summary text, "借"/"贷"/"平", amount text; all empty where the side shows nothing.
    QString summary[2];
    QString direction[2];
    QString amount[2];
    // Per side: the signed amount the row stands for (summary rows the group's total, balance
    // rows the balance, detail rows the line's F x MY), rounded to the cent.
    double total[2] = {0, 0};
    // Summary rows: the number of lines of each side under the number.
    int count[2] = {0, 0};

    bool IsSummary() const { return kind == Summary; }
};

// "借" above zero, "贷" below, "平" for an amount within the zero tolerance once rounded to
// the cent.
QString CashierRecDirectionText(double amount);
// The amount rounded to the cent without thousands separators and without trailing zeros;
// "0" (never "-0") for one within the zero tolerance.
QString CashierRecAmountText(double amount);
