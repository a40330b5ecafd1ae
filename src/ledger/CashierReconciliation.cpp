// The accounting-versus-cashier statement: each book's lines of an account in a month and the
// merge of the two lists by voucher number. The running totals stay numbers, rounded to the
// cent at every step; texts are made from them only for showing.

#include "CashierReconciliation.h"

#include "KxDatabase.h"
#include "KxNumber.h"
#include "KxRecordset.h"
#include "KxUnitServices.h"
#include "LedgerSums.h"
#include "VoucherBook.h"

#include <QByteArray>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// The text just above every code that begins with `prefix`, for "KNO>=? And KNO<?" (which
// the index on KNO can seek); empty when the last character cannot be stepped, and the caller
// then keeps the lower bound alone and matches the codes against the prefix itself.
QString CashierRecPrefixEnd(const QString& prefix)
{
    if (prefix.isEmpty())
        return QString();
    const QChar last = prefix.back();
    if (last.isSurrogate() || last.unicode() == 0xFFFF)
        return QString();
    return prefix.left(prefix.size() - 1) + QChar(char16_t(last.unicode() + 1));
}

// " And KNO>=? And KNO<?" with its values.
QString CashierRecAccountRange(const QString& account, QVariantList& params)
{
    if (account.isEmpty())
        return QString();
    QString where = QStringLiteral(" And KNO>=?");
    params.append(account);
    const QString end = CashierRecPrefixEnd(account);
    if (!end.isEmpty()) {
        where += QStringLiteral(" And KNO<?");
        params.append(end);
    }
    return where;
}

// " And (HDO='' Or HDO=?)" of the current unit; "HDO=''" without one.
QString CashierRecUnitCondition(QVariantList& params)
{
    const QString unit = GetCurrentUnitCode();
    if (unit.isEmpty())
        return QStringLiteral(" And HDO=''");
    params.append(unit);
    return QStringLiteral(" And (HDO='' Or HDO=?)");
}

double CashierRecCents(double amount)
{
    // Amounts read from the books and sums of cents lie on a cent already: the nearest double
    // to that cent is what RoundDouble's text would give, without writing the text.
    const double hundredths = std::round(amount * 100);
    const double rounded = std::fabs(amount * 100 - hundredths) < 1e-6 ? hundredths / 100 : RoundDouble(amount, 2);
    return std::fabs(rounded) <= KX_ZERO_TOLERANCE ? 0.0 : rounded;
}

// The texts of an amount already rounded to the cent.
QString CashierRecDirectionOfCents(double cents)
{
    if (cents > KX_ZERO_TOLERANCE)
        return QStringLiteral("借");
    if (cents < -KX_ZERO_TOLERANCE)
        return QStringLiteral("贷");
    return QStringLiteral("平");
}

QString CashierRecCentsText(double cents)
{
    if (std::fabs(cents) <= KX_ZERO_TOLERANCE)
        return QStringLiteral("0");
    QString text = QString::number(cents, 'f', 2);
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    return text;
}

// A line prepared for the merge: its number as bytes, compared as the merge compares.
struct CashierRecKeyed
{
    QByteArray key;
    const CCashierRecLine* line = nullptr;
};

QList<CashierRecKeyed> CashierRecOrdered(const QList<CCashierRecLine>& lines)
{
    QList<CashierRecKeyed> ordered;
    ordered.reserve(lines.size());
    for (const CCashierRecLine& l : lines)
        ordered.append(CashierRecKeyed{l.number.toUtf8(), &l});
    std::stable_sort(ordered.begin(), ordered.end(), [](const CashierRecKeyed& a, const CashierRecKeyed& b) {
        if (const int c = a.key.compare(b.key))
            return c < 0;
        if (const int c = a.line->date.compare(b.line->date))
            return c < 0;
        return a.line->rn < b.line->rn;
    });
    return ordered;
}

void CashierRecClearSide(CCashierRecRow& row, int side)
{
    if (side == 0)
        row.number.clear();
    else
        row.day.clear();
    row.summary[side].clear();
    row.direction[side].clear();
    row.amount[side].clear();
}

CCashierRecRow CashierRecBalanceRow(int kind, const CCashierRecSide sides[2])
{
    CCashierRecRow row;
    row.kind = kind;
    for (int s = 0; s < 2; ++s) {
        const double balance = CashierRecCents(kind == CCashierRecRow::Opening ? sides[s].opening : sides[s].closing);
        row.summary[s] = kind == CCashierRecRow::Opening ? QStringLiteral("  期初余额") : QStringLiteral("  期末余额");
        row.total[s] = balance;
        row.direction[s] = CashierRecDirectionOfCents(balance);
        row.amount[s] = CashierRecCentsText(std::fabs(balance));
    }
    return row;
}

} // namespace

QString CashierRecDirectionText(double amount)
{
    return CashierRecDirectionOfCents(CashierRecCents(amount));
}

QString CashierRecAmountText(double amount)
{
    return CashierRecCentsText(CashierRecCents(amount));
}

bool CLedgerBookContext::LoadCashierRecSide(const QString& month, const QString& account, CCashierRecSide& side)
{
    side = CCashierRecSide();
    // One statement after the other: the values must follow the order of their markers.
    QVariantList params{month};
    QString where = CashierRecAccountRange(account, params);
    where += CashierRecUnitCondition(params);
    // Without an upper bound the range alone is not the prefix: the codes are read and checked.
    const bool checkCodes = !account.isEmpty() && CashierRecPrefixEnd(account).isEmpty();
    CKxRecordset rs(2, 1, checkCodes ? 4 : 3, m_db);
    if (!rs.Open(QStringLiteral("Select RN,F,MY,rtrim(T),rtrim(CER),rtrim(MRY)")
                     + (checkCodes ? QStringLiteral(",rtrim(KNO)") : QString()) + QStringLiteral(" From ") + m_strLines
                     + QStringLiteral(" Where TT=? And ye<>'0' And jc='0'") + where,
                 QString(), params))
        return false;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        if (checkCodes && !rs.GetString(3).startsWith(account))
            continue;
        CCashierRecLine line;
        line.rn = rs.GetInt(0);
        line.direction = rs.GetInt(1);
        line.amount = rs.GetDouble(0);
        line.date = rs.GetString(0);
        line.number = rs.GetString(1);
        line.summary = rs.GetString(2);
        side.lines.append(line);
    }
    rs.Close();

    // The balances from the period sums, per account so that the prefix is matched exactly.
    QVariantList sumParams{month, month, month};
    QString sumWhere = CashierRecAccountRange(account, sumParams);
    sumWhere += CashierRecUnitCondition(sumParams);
    CKxRecordset sums(0, 2, 1, m_db);
    if (!sums.Open(QStringLiteral("Select sum(case when TT<? Or (TT=? And YE='0') then DMY-CMY else 0 end),"
                                  "sum(DMY-CMY),rtrim(KNO) From ")
                       + GetBookSumTable(m_nBook) + QStringLiteral(" Where TT<=? And jc='0'") + sumWhere
                       + QStringLiteral(" Group By KNO"),
                   QString(), sumParams)) {
        side = CCashierRecSide();
        return false;
    }
    for (; !sums.IsEOF(); sums.MoveNext()) {
        if (!sums.GetString(0).startsWith(account))
            continue;
        side.opening += sums.GetDouble(0);
        side.closing += sums.GetDouble(1);
    }
    side.opening = RoundDouble(side.opening, 2);
    side.closing = RoundDouble(side.closing, 2);
    return true;
}

void CLedgerBookContext::BuildCashierReconciliation(const CCashierRecSide sides[2], bool onlyDifferences,
                                                    QList<CCashierRecRow>& rows)
{
    rows.clear();
    const QList<CashierRecKeyed> lists[2] = {CashierRecOrdered(sides[0].lines), CashierRecOrdered(sides[1].lines)};
    qsizetype next[2] = {0, 0};
    const auto carries = [&](int s, const QByteArray& key) {
        return next[s] < lists[s].size() && lists[s][next[s]].key == key;
    };

    rows.reserve(sides[0].lines.size() + sides[1].lines.size() + 2);
    rows.append(CashierRecBalanceRow(CCashierRecRow::Opening, sides));
    while (next[0] < lists[0].size() || next[1] < lists[1].size()) {
        // The smaller of the two next numbers opens the group; side 0 on a tie.
        const bool fromZero = next[1] >= lists[1].size()
                              || (next[0] < lists[0].size() && lists[0][next[0]].key.compare(lists[1][next[1]].key) <= 0);
        const CashierRecKeyed& opener = fromZero ? lists[0][next[0]] : lists[1][next[1]];
        const QByteArray key = opener.key;
        CCashierRecRow summary;
        summary.kind = CCashierRecRow::Summary;
        summary.number = opener.line->number;
        QList<CCashierRecRow> details;
        bool has[2] = {false, false};
        do {
            CCashierRecRow detail;
            detail.kind = CCashierRecRow::Detail;
            for (int s = 0; s < 2; ++s) {
                if (!carries(s, key))
                    continue;
                const CCashierRecLine& line = *lists[s][next[s]].line;
                if (s == 1) {
                    detail.date = summary.date = line.date;
                    detail.day = summary.day = line.date.mid(6);
                }
                detail.summary[s] = summary.summary[s] = line.summary;
                // Rounding is symmetric: the line's signed cents are its direction times its cents.
                const double cents = CashierRecCents(line.amount);
                const int sign = line.direction > 0 ? 1 : line.direction < 0 ? -1 : 0;
                summary.total[s] = CashierRecCents(line.direction * cents + summary.total[s]);
                detail.total[s] = sign * cents;
                detail.direction[s] = CashierRecDirectionOfCents(sign);
                detail.amount[s] = CashierRecCentsText(cents);
                ++summary.count[s];
                has[s] = true;
                ++next[s];
            }
            details.append(detail);
        } while (carries(0, key) || carries(1, key));

        // The group's totals as the summary row shows them, once its lines are in.
        for (int s = 0; s < 2; ++s) {
            if (!has[s])
                continue;
            summary.direction[s] = CashierRecDirectionOfCents(summary.total[s]);
            summary.amount[s] = CashierRecCentsText(std::fabs(summary.total[s]));
            if (summary.count[s] > 1)
                summary.summary[s] = QStringLiteral("共%1条记录").arg(summary.count[s]);
        }
        if (summary.count[1] > 1)
            summary.day.clear();
        if (summary.count[0] <= 1 && summary.count[1] <= 1) {
            details.clear();
        } else {
            for (int s = 0; s < 2; ++s) {
                if (summary.count[s] == 1)
                    CashierRecClearSide(details.first(), s);
            }
        }
        if (onlyDifferences && has[0] && has[1]
            && std::fabs(summary.total[0] - summary.total[1]) <= KX_ZERO_TOLERANCE)
            continue;
        rows.append(std::move(summary));
        rows.append(std::move(details));
    }
    rows.append(CashierRecBalanceRow(CCashierRecRow::Closing, sides));
}
