// Renumbering for the voucher directory: the vouchers of one category (or of every category)
// of a period or year, in one transaction under the caller's write lock.

#include "VoucherBook.h"

#include "CwDataType.h"
#include "KxDatabase.h"
#include "KxDate.h"
#include "KxGbk.h"
#include "KxRights.h"
#include "KxTabArray.h"
#include "KxTabState.h"
#include "KxTransaction.h"
#include "KxUnitServices.h"

#include <QDate>

// Gathers the words, units and periods to cover, then leaves the numbering to RenumberAll and
// returns its count; -1 stands for a refusal or a failure. `report` is added to after the commit,
// so a run that fails leaves it as it was.
int CLedgerBookContext::RenumberVoucherClass(const QString& period, const QString& word, const QString& unitScope,
                                             QString* report, QString* message)
{
    auto refuse = [&](const QString& text) {
        if (message)
            *message = text;
        return -1;
    };
    if (!RequireRight(m_nBook, QStringLiteral("38"), message))
        return -1;
    QStringList words;
    if (!word.trimmed().isEmpty()) {
        words.append(word.trimmed());
    } else if (m_nBook == 1) {
        QList<CVoucherCategory> categories;
        if (CVoucherCategory::LoadVoucherCategories(m_db, &categories) < 0)
            return refuse(m_db->LastError());
        for (const CVoucherCategory& c : categories)
            words.append(c.CNO.trimmed());
    }
    // A book without categories numbers its vouchers without a word.
    if (words.isEmpty())
        words.append(QString());
    bool paramRead = true;
    // With yearly numbering the year is one run, passed on under its first month: 202405 becomes
    // 202401.
    const bool yearly = ReadLedgerParam(m_nBook, 0, m_db, &paramRead) == 1;
    if (!paramRead)
        return refuse(m_db->LastError());
    QStringList units;
    const CKxTabArray& all = KxTabState().Units();
    // An empty scope means each listed unit. With no units listed, the empty scope itself is
    // passed on as the single entry.
    if (unitScope.isEmpty() && all.GetSize() > 0) {
        for (int i = 0; i < all.GetSize(); ++i)
            units.append(all[i].CodeValue());
    } else {
        units.append(unitScope);
    }
    QStringList periods;
    if (yearly) {
        periods.append(period.left(4) + QStringLiteral("01"));
    } else if (period.size() != 6) {
        // Adding 100 keeps the leading zero: month 3 gives 103 and so "03", month 12 gives 112 and
        // "12".
        for (int m = 1; m <= 12; ++m)
            periods.append(period.left(4) + QString::number(m + 100).right(2));
    } else {
        periods.append(period);
    }
    QString text;
    int total = 0;
    {
        // One transaction spans all words, units and periods. Leaving the block before Commit
        // rolls the whole run back, so no category is left half renumbered.
        CKxTransaction tx(m_db);
        if (!tx.IsActive())
            return refuse(m_db->LastError());
        total = RenumberAll(yearly, words, units, periods, &text, message);
        if (total < 0)
            return -1;
        if (!tx.Commit())
            return refuse(m_db->LastError());
    }
    if (report)
        *report += RenumberReportText(text);
    return total;
}
