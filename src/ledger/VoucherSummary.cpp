// The voucher summary's sums: the lines of chosen vouchers totalled by the accounts one level
// below a selector account, with the attachments of those vouchers.

#include "VoucherBook.h"

#include "CwPrj.h"
#include "KxDatabase.h"
#include "KxRecordset.h"
#include "KxSqlText.h"
#include "KxTabArray.h"

#include <QHash>
#include <QMap>

// Works in three passes: it loads the chart's parent links, groups the keys by period and unit,
// then runs two queries per group, one adding lines to their row account and one adding up
// attachments. Returns false with the database's error in `message` when a query fails, leaving
// `rows` empty and the attachment count at 0.
bool CLedgerBookContext::SumByVoucherClass(const QString& keys, const QString& selector, QList<CVoucherSumRow>& rows,
                                           int* attachments, QString* message)
{
    rows.clear();
    if (attachments)
        *attachments = 0;
    auto fail = [&]() {
        if (message)
            *message = m_db->LastError();
        rows.clear();
        return false;
    };
    // The chart: each account's parent, to find the row account of a line's account.
    QHash<QString, QString> parents;
    {
        CCwPrj reader(m_nBook);
        CKxTabArray records;
        reader.SelectRecords(m_db, m_nBook, QString(), QString(), &records);
        for (int i = 0; i < records.GetSize(); ++i)
            parents.insert(records[i].CodeValue(), records[i].ParentValue());
    }
    // Climbs the parent links until the parent is the selector. With 10101 under 101 and 101 at
    // the top, selector 101 gives 10101 and an empty selector gives 101. An empty result means the
    // account is not below the selector, which includes the selector account itself. The limit of
    // 64 steps ends the climb if the links form a loop.
    auto rowAccount = [&](const QString& code) -> QString {
        QString current = code;
        for (int guard = 0; guard < 64; ++guard) {
            const auto it = parents.constFind(current);
            if (it == parents.constEnd())
                return selector.isEmpty() ? current : QString();
            if (it.value() == selector)
                return current;
            if (it.value().isEmpty())
                return QString();
            current = it.value();
        }
        return QString();
    };
    // The keys by period and unit: one read of the lines per group.
    QMap<QPair<QString, QString>, QStringList> groups;
    // A key reads period_number_unit. The unit may be missing and is then empty; a key without a
    // number field or with a period not six characters long is skipped silently.
    for (const QString& key : keys.split(u';', Qt::SkipEmptyParts)) {
        const QStringList fields = key.split(u'_');
        if (fields.size() < 2 || fields.at(0).size() != 6)
            continue;
        groups[qMakePair(fields.at(0), fields.value(2))].append(fields.at(1));
    }
    // Ordered by account code, so the rows come out in that order.
    QMap<QString, CVoucherSumRow> sums;
    int pn = 0;
    for (auto g = groups.constBegin(); g != groups.constEnd(); ++g) {
        const QString& period = g.key().first;
        const QString& unit = g.key().second;
        const QString numbers = KxSqlInList(g.value(), m_db);
        {
            QVariantList params{period};
            // The period must be bound first, since UnitCondition appends its own values for the
            // placeholders that follow.
            const QString sql = QStringLiteral("Select F,MY,KNO From ") + GetLineTable(false)
                                + QStringLiteral(" Where TT=? And CER In ") + numbers + UnitCondition(unit, params);
            CKxRecordset rs(1, 1, 1, m_db);
            if (!rs.Open(sql, QString(), BoundValues(params)))
                return fail();
            for (; !rs.IsEOF(); rs.MoveNext()) {
                const QString code = rowAccount(rs.GetString(0).trimmed());
                const int f = rs.GetInt(0);
                const double my = rs.GetDouble(0);
                if (code.isEmpty())
                    continue;
                CVoucherSumRow& row = sums[code];
                row.code = code;
                // A direction of 0 counts as credit, like a negative one.
                if (f > 0)
                    row.debit += my;
                else
                    row.credit += my;
            }
        }
        QVariantList params{period};
        // Read from the directory, so a voucher's attachments count once however many lines it
        // has, even when none of them falls under the selector.
        const QString sql = QStringLiteral("Select Sum(PN) From ") + m_strDir + QStringLiteral(" Where TT=? And CER In ")
                            + numbers + UnitCondition(unit, params);
        bool ok = true;
        pn += m_db->QueryInt(sql, QString(), BoundValues(params), &ok);
        if (!ok)
            return fail();
    }
    for (const CVoucherSumRow& row : std::as_const(sums))
        rows.append(row);
    if (attachments)
        *attachments = pn;
    return true;
}
