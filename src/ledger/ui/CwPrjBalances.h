#pragma once
// Year-begin sums of the accounts a chart window shows: one grouped query over the book's
// year-begin rows, then each account takes the rows of its code and of its sub-accounts.

#include <QHash>
#include <QString>
#include <QStringList>

class CKxDatabase;
class CKxTabArray;

struct CYearBeginSum
{
    // Signed by the voucher direction: a debit balance is positive.
    double amount = 0;
    double quantity = 0;
    double foreignAmount = 0;
    bool any = false;
};

// The sums of every account of `records` (codes) with the year-begin rows of `unit` (and its
// sub-units) under `prefix`; keyed by account code. FALSE when the rows could not be read.
bool LoadYearBeginSums(CKxDatabase* db, int book, const QString& prefix, const QString& unit,
                       const QStringList& codes, QHash<QString, CYearBeginSum>* sums);

// The five display texts (quantity, foreign amount, amount, unit price, rate) of a sum shown
// for an account of `direction`; a credit account shows its balance positive. Quantities
// and foreign amounts only for an account that keeps them.
QStringList YearBeginTexts(const CYearBeginSum& sum, int direction, bool quantities, bool foreign);


// The account's year-begin balance in `unit`, its sub-accounts' rows and earlier years'
// included (debit positive); the number of rows summed, 0 when none or unreadable.
int SumYearBeginOfAccount(CKxDatabase* db, int book, const QString& code, const QString& unit, CYearBeginSum* sum);
