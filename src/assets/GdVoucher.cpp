// Vouchers made from fixed-asset businesses: their lines, read again when the voucher is made,
// and the link written back into the businesses inside the voucher's transaction.

#include "GdBusinessRecord.h"

#include "GdLink.h"

#include "KxDatabase.h"
#include "KxSqlText.h"
#include "VoucherBook.h"

#include <QHash>
#include <QSet>

namespace {

bool RefuseVoucher(QString* message, const QString& text)
{
    if (message)
        *message = text;
    return false;
}

// "year/number", the key of a business of one unit.
QString BusinessKey(const QString& date, const QString& number)
{
    return date.left(4) + u'/' + number;
}

// The condition on the listed businesses from `first` on, at most `count` of them, with its
// values: unit exact, each business by its year and number.
QString BusinessesCondition(const QString& unit, const QStringList& dates, const QStringList& numbers, int first,
                            int count, QVariantList& values)
{
    QStringList parts;
    values = {unit};
    for (int i = first; i < qMin(first + count, int(dates.size())); ++i) {
        parts << QStringLiteral("(T>=? And T<? And DH=?)");
        const int year = dates[i].left(4).toInt();
        values << QString::number(year) << QString::number(year + 1) << numbers[i];
    }
    return QStringLiteral(" Where HDO=? And (") + parts.join(QStringLiteral(" Or ")) + u')';
}

} // namespace

bool CGdBusinessRecord::MakeVoucherLines(CKxDatabase* db, const QString& unit, const QString& period,
                                         const QStringList& dates, const QStringList& numbers,
                                         QList<CVoucherLine>& lines, QString* message)
{
    const QString year = period.left(4);
    QString reason;
    if (!CanEditYearData(year, &reason))
        return RefuseVoucher(message, reason);
    QSet<QString> wanted;
    for (int i = 0; i < dates.size(); ++i) {
        if (!dates[i].startsWith(year))
            return RefuseVoucher(message, QStringLiteral("记账凭证和业务不在同一个年度！"));
        wanted.insert(BusinessKey(dates[i], numbers.value(i)));
    }
    // The voucher's year holds every business: the share rows of the listed numbers of that
    // year in one statement.
    QStringList listed;
    for (const QString& number : numbers)
        listed.append(KxSqlLiteral(number, db));
    listed.removeDuplicates();
    if (listed.isEmpty())
        listed.append(QStringLiteral("''"));
    CGdBusinessArray rows;
    bool ok = false;
    CGdBusinessRecord().Query(db, 1,
                              BuildCondition(db, 1, {{gdExactUnit, unit}, {2085, year}}) + QStringLiteral(" And DH In (") +
                                  listed.join(u',') + u')',
                              QStringLiteral("Order By T,DH"), &rows, &ok);
    if (!ok)
        return RefuseVoucher(message, db->LastError());
    QHash<QString, int> found;
    CGdLinkLookup links;
    for (CGdBusinessRecord& row : rows) {
        const QString key = BusinessKey(row.T, row.DH);
        if (!wanted.contains(key))
            continue;
        ++found[key];
        if (row.OPR1.isEmpty())
            return RefuseVoucher(message, QStringLiteral("所选择业务还有未复核的！"));
        if (!row.TT.isEmpty())
            return RefuseVoucher(message, QStringLiteral("所选择业务有些已做记账凭证，有些还没有！"));
        if (row.yw == gdWorkload)
            return RefuseVoucher(message, QStringLiteral("工作量业务不能做记账凭证！"));
        if (!row.AppendVoucherLines(db, lines, message, &links))
            return false;
    }
    for (int i = 0; i < dates.size(); ++i) {
        if (!found.contains(BusinessKey(dates[i], numbers.value(i)))) {
            CGdBusinessRecord gone;
            gone.HDO = unit;
            gone.T = dates[i];
            gone.DH = numbers.value(i);
            return RefuseVoucher(message, gone.Describe() + QStringLiteral("：不存在！"));
        }
    }
    return true;
}

bool CGdBusinessRecord::MarkVoucher(CKxDatabase* db, const QString& unit, const QStringList& dates,
                                    const QStringList& numbers, const QString& period, const QString& number,
                                    int lineCount, QString* message)
{
    // A few hundred businesses a statement keep the statement within every engine's limits.
    const int chunk = 200;
    for (int first = 0; first < dates.size(); first += chunk) {
        for (int table = 0; table < 2; ++table) {
            QVariantList values;
            const QString cond = BusinessesCondition(unit, dates, numbers, first, chunk, values);
            const QString name = GetGdBkTableName(table);
            bool ok = false;
            const int all = db->QueryInt(QStringLiteral("Select Count(*) From ") + name + cond, QString(), values, &ok);
            if (!ok)
                return RefuseVoucher(message, db->LastError());
            QVariantList set = {period};
            QString sql = QStringLiteral("Update ") + name + QStringLiteral(" Set TT=?");
            if (lineCount > 0) {
                sql += QStringLiteral(",CER=?");
                set << number;
            }
            if (!db->Execute(sql + cond + QStringLiteral(" And (TT='' Or TT Is Null)"), QString(), set + values))
                return RefuseVoucher(message, db->LastError());
            // Rows linked meanwhile by another machine are not linked twice: nothing is.
            if (db->GetRecordsAffected() != all)
                return RefuseVoucher(message, QStringLiteral("所选择业务有些已做记账凭证，有些还没有！"));
        }
    }
    return true;
}
