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

namespace {

QString VdnPad(const QString& text, int width)
{
    const int n = GbkLength(text);
    return n >= width ? text : text + QString(width - n, u' ');
}

QString VdnReportRow(const QString& a, const QString& b, const QString& c, const QString& d)
{
    return VdnPad(a, 12) + u'\t' + VdnPad(b, 12) + u'\t' + VdnPad(c, 10) + u'\t' + VdnPad(d, 10) + u'\n';
}

} // namespace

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
    const bool yearly = ReadLedgerParam(m_nBook, 0, m_db) == 1;
    QStringList units;
    const CKxTabArray& all = KxTabState().Units();
    if (unitScope.isEmpty() && all.GetSize() > 0) {
        for (int i = 0; i < all.GetSize(); ++i)
            units.append(all[i].CodeValue());
    } else {
        units.append(unitScope);
    }
    QStringList periods;
    if (yearly) {
        periods.append(period.left(4));
    } else if (period.size() != 6) {
        for (int m = 1; m <= 12; ++m)
            periods.append(period.left(4) + QString::number(m + 100).right(2));
    } else {
        periods.append(period);
    }
    QString text;
    int total = 0;
    {
        CKxTransaction tx(m_db);
        if (!tx.IsActive())
            return refuse(m_db->LastError());
        for (const QString& w : std::as_const(words)) {
            for (const QString& unit : std::as_const(units)) {
                for (const QString& p : std::as_const(periods)) {
                    const int n = ChangeVoucherNumbers(yearly, yearly ? p + QStringLiteral("01") : p, w, unit, 0,
                                                       &text, message);
                    if (n < 0)
                        return -1;
                    total += n;
                }
            }
        }
        if (!tx.Commit())
            return refuse(m_db->LastError());
    }
    if (report) {
        const QString title = QStringLiteral("重排前后凭证号码对照表(")
                              + FormatDateText(QDate::currentDate().toString(QStringLiteral("yyyyMMdd")), QString())
                              + u')';
        *report += title + u'\n' + QString(GbkLength(title), u'=') + u'\n';
        *report += VdnReportRow(QStringLiteral("单位"), QStringLiteral("会计月"), QStringLiteral("原凭证号"),
                                QStringLiteral("新凭证号"));
        *report += VdnReportRow(QStringLiteral("----"), QStringLiteral("------"), QStringLiteral("--------"),
                                QStringLiteral("--------"));
        *report += text;
    }
    return total;
}
