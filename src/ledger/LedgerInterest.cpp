/*
 * Turns interest on account balances into voucher lines. Typed rates are first brought to daily
 * ones, the book context fills one row of debit and credit interest per account, and each usable
 * row becomes pairs of lines that cancel out against the counter account. That account is checked
 * before the balances are read, so a refusal leaves the caller's list as it was. The lines are
 * only appended to the list; storing the voucher is left to the caller.
 */
#include "LedgerInterest.h"

#include "CwPrj.h"
#include "KxDate.h"
#include "KxNumber.h"
#include "KxTabArray.h"
#include "KxUnitServices.h"
#include "LedgerSums.h"

#include <cmath>

// A monthly 3 and an annual 36 both give 0.1 a day; units other than 1 and 2 count as daily.
double InterestDailyRate(double rate, int unit)
{
    switch (unit) {
    case 1: return rate * (1.0 / 30);
    case 2: return rate * (1.0 / 30) * (1.0 / 12);
    default: return rate;
    }
}

// Goes through the daily rate, so two switches cover all pairs: monthly 3 becomes 0.1 and then
// annual 36.
double ConvertInterestRate(double rate, int from, int to)
{
    const double daily = InterestDailyRate(rate, from);
    switch (to) {
    case 1: return daily * 30;
    case 2: return daily * 30 * 12;
    default: return daily;
    }
}

QString InterestVoucherSummary(const QString dates[2])
{
    return FormatDateRangeText(dates[0], dates[1]) + QStringLiteral("计息");
}

namespace {

// 1 a leaf account of no special role, 2 one with sub-accounts, 0 one of a special role, -1
// missing. Nothing is shown: the caller words the refusal.
int InterestAccountState(CKxDatabase* db, int book, const QString& code, CCwPrj& account)
{
    const QString unit = GetCurrentUnitCode();
    QString quiet;
    // An empty code counts as missing without a lookup.
    const int found = code.isEmpty() ? 0 : account.LoadByCode(db, book, &unit, code, false, &quiet);
    if (found != 1 && found != 2)
        return -1;
    if (account.GetProperty(0) != 0)
        return 0;
    return found;
}

} // namespace

bool BuildInterestVoucherLines(CKxDatabase* db, int book, const CInterestVoucherRequest& request,
                               const QString& operatorCode, QList<CVoucherLine>& lines, QString* message)
{
    CCwPrj counter(book);
    const int state = InterestAccountState(db, book, request.counterAccount, counter);
    QString reason;
    // Tested first, because an empty code also yields state -1 and would be reported as not
    // existing.
    if (request.counterAccount.isEmpty())
        reason = QStringLiteral("请输入利息的对方科目！");
    else if (state < 0)
        reason = QStringLiteral("对方科目不存在，请重输!");
    else if (state == 0)
        reason = QStringLiteral("对方科目不能是特殊用途科目！");
    else if (state == 2)
        reason = QStringLiteral("对方科目应为末级科目！");
    if (!reason.isEmpty()) {
        if (message)
            *message = reason;
        return false;
    }

    const double daily[2] = {InterestDailyRate(request.rates[0], request.rateUnit),
                             InterestDailyRate(request.rates[1], request.rateUnit)};
    CLedgerBookContext context(db, book);
    QList<CInterestRow> rows;
    context.LoadOrderedLines(request.account, request.dates, daily, request.thirtyDays, 1, request.includeUnreviewed,
                             rows);
    const QString summary = InterestVoucherSummary(request.dates);
    for (int r = 0; r < rows.size(); ++r) {
        const CInterestRow& row = rows.at(r);
        // A parent's figures are its sub-accounts'; posting them too would count them twice.
        if (r + 1 < rows.size() && rows.at(r + 1).code.startsWith(row.code))
            continue;
        CCwPrj account(book);
        const int usable = InterestAccountState(db, book, row.code, account);
        if (usable != 1 && usable != 2)
            continue;
        CVoucherLine line;
        line.KNO = row.code;
        line.OPNO = operatorCode;
        line.MRY = summary;
        for (int side = 0; side < 2; ++side) {
            // Rounding comes before the test, so 0.004 becomes 0 and gives no line.
            const double interest = RoundDouble(row.interest[side], 2);
            if (std::fabs(interest) < 0.0000001)
                continue;
            CVoucherLine entry = line;
            entry.F = side == 0 ? 1 : -1;
            entry.MY = interest;
            // Debit interest of 12.50 gives F 1 on the account and F -1 on the counter account,
            // both with MY 12.50.
            CVoucherLine balancing = entry;
            balancing.KNO = request.counterAccount;
            balancing.F = -entry.F;
            lines.append(entry);
            lines.append(balancing);
        }
    }
    return true;
}
