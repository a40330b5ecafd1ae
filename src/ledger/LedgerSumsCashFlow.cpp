// The cash-flow statement's sums: the cash-flow rows of the vouchers summed per item, and the
// cash and cash equivalents (item "0") measured on the lines of the accounts linked to it.

#include "LedgerSums.h"

#include "KxDatabase.h"
#include "KxNumber.h"
#include "KxRecordset.h"
#include "KxSqlText.h"
#include "KxTabArray.h"
#include "LedgerSeams.h"

int CLedgerBookContext::SumCashFlow(const QString& unit, const QString& year, const QString& firstMonth,
                                    const QString& lastMonth, const QString& firstDay, const QString& lastDay,
                                    int includeUnreviewed, CKxTabArray& items)
{
    ICashFlowItems* cashFlow = CashFlowItems();
    items.RemoveAll();
    if (cashFlow)
        cashFlow->LoadAllItems(m_db, items);

    const bool wholeMonths = firstDay.isEmpty();
    const QString column = wholeMonths ? QStringLiteral("TT") : QStringLiteral("T");
    const QString from = wholeMonths ? year + firstMonth : year + firstMonth + firstDay;
    const QString to = wholeMonths ? year + lastMonth : year + lastMonth + lastDay;
    const QString period = QStringLiteral(" Where ye<>'0' And ") + column + QStringLiteral(">=")
                           + KxSqlLiteral(from, m_db) + QStringLiteral(" And ") + column + QStringLiteral("<=")
                           + KxSqlLiteral(to, m_db);

    QList<CVoucherLine> sums;
    {
        CKxRecordset rs(0, 1, 1, m_db);
        if (!rs.Open(QStringLiteral("Select sum(f*my),rtrim(KNO) From ") + m_strCashFlow + period
                     + QStringLiteral(" And ") + BuildSumsFilter(CVoucherLine(), includeUnreviewed != 0, -1, &unit)
                     + QStringLiteral(" Group By KNO Order By KNO")))
            return 0;
        for (; !rs.IsEOF(); rs.MoveNext()) {
            CVoucherLine line;
            line.KNO = rs.GetString(0);
            line.F = 1;
            line.MY = rs.GetDouble(0);
            sums.append(line);
        }
    }

    // Cash and cash equivalents: the movements of the linked accounts, from the period sums for
    // whole months. A link that cannot be read fails the whole sum rather than leave it short.
    QList<CVoucherLine> links;
    if (cashFlow && cashFlow->LoadItemLinksFor(m_db, QStringLiteral("0"), links) < 0)
        return 0;
    const QString table = wholeMonths ? GetBookSumTable(m_nBook) : m_strLines;
    const QString amount = wholeMonths ? QStringLiteral("sum(DMY-CMY) From ") : QStringLiteral("sum(f*my) From ");
    double total = 0;
    for (const CVoucherLine& link : links) {
        CVoucherLine key;
        key.KNO = link.KNO;
        for (int i = 0; i < 5; ++i)
            key.K[i] = link.K[i];
        bool ok = false;
        const double v = m_db->QueryDoubleAndCount(amount + table + period + QStringLiteral(" And ")
                                                       + BuildSumsFilter(key, includeUnreviewed != 0, -1, &unit),
                                                   QString(), QVariantList(), nullptr, &ok);
        if (!ok)
            return 0;
        total += v;
    }
    CVoucherLine cash;
    cash.KNO = QStringLiteral("0");
    cash.F = 1;
    cash.MY = RoundDouble(total, 2);
    sums.append(cash);
    m_lines = sums;
    return 1;
}
