#pragma once
// Interest on account balances: the rate conversions of the interest table and the voucher
// lines that post its interest.
//
// Rates are typed in per mille of a rate unit (0 daily, 1 monthly, 2 annual); the engine
// takes per-mille daily rates, a month counting 30 days and a year 12 such months.

#include "VoucherBook.h"

#include <QList>
#include <QString>

class CKxDatabase;

// The per-mille daily rate of a rate typed in `unit`.
double InterestDailyRate(double rate, int unit);
// A rate typed in `from` expressed in `to`.
double ConvertInterestRate(double rate, int from, int to);

// What an interest voucher is computed from.
struct CInterestVoucherRequest
{
    QString dates[2];  // from and to date, eight digits
    QString account;   // the account whose sub-accounts bear interest
    double rates[2] = {0, 0}; // debit and credit rate as typed
    int rateUnit = 0;
    int thirtyDays = 0;
    int includeUnreviewed = 0;
    // The balancing account of every interest line (a leaf account of no special role).
    QString counterAccount;
};

// The summary of every interest line: the period text followed by "计息".
QString InterestVoucherSummary(const QString dates[2]);

// Appends to `lines` the interest of every account below the request's account (or of the
// account itself when it has none), each side's interest rounded to 2 decimals, with the same
// amount on the opposite side of the counter account: debit interest as a debit of the
// account, credit interest as its credit. Accounts with sub-accounts, accounts that cannot be
// found in the current unit or that carry a special role give no line, nor does an interest
// below 0.0000001. FALSE with the reason in `message` when the counter account is missing, not
// a leaf or of a special role; `lines` then untouched.
bool BuildInterestVoucherLines(CKxDatabase* db, int book, const CInterestVoucherRequest& request,
                               const QString& operatorCode, QList<CVoucherLine>& lines, QString* message);
