/*
 * Sums an account's year-begin balance from the rows of table CWBOOK and turns it into display
 * texts. LoadYearBeginSums reads one grouped result and shares it out among many accounts, while
 * SumYearBeginOfAccount lets the database total a single account. Both use the same row condition
 * and round only the amount. YearBeginTexts takes a sum from either one and applies the account's
 * direction, so the sums themselves stay debit positive.
 */
#include "CwPrjBalances.h"

#include "AccountingPeriods.h"
#include "CwPrj.h"
#include "KxRights.h"
#include "KxDatabase.h"
#include "KxDw.h"
#include "KxOperationBackup.h"
#include "KxPrompt.h"
#include "KxTabArray.h"
#include "KxTabState.h"
#include "KxTransaction.h"
#include "KxNumber.h"
#include "KxSqlText.h"
#include "KxUnitServices.h"

#include <algorithm>
#include <cmath>

bool LoadYearBeginSums(CKxDatabase* db, int book, const QString& prefix, const QString& unit,
                       const QStringList& codes, QHash<QString, CYearBeginSum>* sums)
{
    sums->clear();
    if (!db || book < 1)
        return false;
    // Year-begin rows and rows of years before the open one.
    QVariantList params{QString::number(CAccountingPeriods::GetCurrentAccountingYear()) + QStringLiteral("01")};
    // With 2024 as the open year the bound is 202401: a row of 202312 counts by its period, a row
    // of 202401 only when ye is '0'.
    QString sql = QStringLiteral("Select rtrim(KNO),Sum(F*MY),Sum(F*NU),Sum(F*WB) From CWBOOK%1 Where jc='0'"
                                 " And (TT<? Or ye='0')")
                      .arg(book);
    if (!prefix.isEmpty())
        sql += QStringLiteral(" And KNO Like ") + KxLikePrefix(prefix, db);
    sql += AppendUnitTreeCondition(2, &unit) + QStringLiteral(" Group By KNO Order By KNO");
    QStringList rows[4];
    bool ok = true;
    const int n = db->QueryStringColumns(sql, QString(), params, rows, 4, &ok);
    if (!ok)
        return false;
    // Grouped codes in order: each account adds the run of codes that begin with its own.
    for (const QString& code : codes) {
        CYearBeginSum sum;
        // The search needs the rows in the same order as QString compares. For account 1001 with
        // rows 1001, 100101 and 1002 it adds the first two and stops at 1002; 100101 is added
        // again under its own code if that is listed.
        auto it = std::lower_bound(rows[0].cbegin(), rows[0].cbegin() + n, code);
        for (; it != rows[0].cbegin() + n && it->startsWith(code); ++it) {
            const int r = int(it - rows[0].cbegin());
            sum.amount += TextToDouble(rows[1][r]);
            sum.quantity += TextToDouble(rows[2][r]);
            sum.foreignAmount += TextToDouble(rows[3][r]);
            sum.any = true;
        }
        sum.amount = RoundDouble(sum.amount, 2);
        // An account without rows is entered too, with `any` false.
        sums->insert(code, sum);
    }
    return true;
}

QStringList YearBeginTexts(const CYearBeginSum& sum, int direction, bool quantities, bool foreignAmounts)
{
    // Five empty texts tell an account without rows from one whose rows cancel out to zero.
    if (!sum.any)
        return QStringList(5);
    const double sign = direction < 0 ? -1 : 1;
    const double amount = sum.amount * sign;
    const double quantity = sum.quantity * sign;
    const double foreign = sum.foreignAmount * sign;
    // The sign cancels in the quotient: -500 over -20 on a credit account shows 500, 20 and a
    // price of 25. A quantity near zero gives price 0 instead of a division by zero.
    const double price = std::fabs(quantity) > 1e-7 ? amount / quantity : 0;
    const double rate = std::fabs(foreign) > 1e-7 ? amount / foreign : 0;
    return {quantities ? DoubleToText(quantity) : QString(), foreignAmounts ? DoubleToText(foreign) : QString(),
            DoubleToText(amount), quantities ? DoubleToText(price) : QString(),
            foreignAmounts ? DoubleToText(rate) : QString()};
}

namespace {

QString YearBeginPeriodCondition(CKxDatabase* db, QVariantList& params)
{
    // Year-begin rows and rows of periods before the open year.
    Q_UNUSED(db);
    params.append(QString::number(CAccountingPeriods::GetCurrentAccountingYear()) + QStringLiteral("01"));
    return QStringLiteral("(TT<? Or ye='0')");
}

} // namespace

int SumYearBeginOfAccount(CKxDatabase* db, int book, const QString& code, const QString& unit, CYearBeginSum* sum)
{
    *sum = CYearBeginSum();
    if (!db || code.isEmpty())
        return 0;
    QVariantList params;
    const QString sql = QStringLiteral("Select Count(*),Sum(F*MY),Sum(F*NU),Sum(F*WB) From CWBOOK%1 Where jc='0' And ")
                            .arg(book)
                        + YearBeginPeriodCondition(db, params) + QStringLiteral(" And KNO Like ") + KxLikePrefix(code, db)
                        + AppendUnitTreeCondition(2, &unit);
    QStringList rows[4];
    bool ok = true;
    db->QueryStringColumns(sql, QString(), params, rows, 4, &ok);
    // Without a Group By the query yields one row even when nothing matches, so the count decides
    // whether the sums mean anything.
    const int count = ok && !rows[0].isEmpty() ? rows[0][0].toInt() : 0;
    if (count > 0) {
        sum->amount = RoundDouble(TextToDouble(rows[1][0]), 2);
        sum->quantity = TextToDouble(rows[2][0]);
        sum->foreignAmount = TextToDouble(rows[3][0]);
        sum->any = true;
    }
    return count;
}
