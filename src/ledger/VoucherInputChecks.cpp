/*
 * Tests a voucher's date, texts and amounts before they are written and words the refusal for the
 * user. The public checks keep no state and do not depend on each other; only the date check reads
 * the database, for the period table. The text and amount checks go through shared helpers that
 * stop at the first fault, so `message` describes one fault at a time. A null `message` is allowed
 * and drops the text.
 */
#include "VoucherInputChecks.h"

#include "AccountingPeriods.h"
#include "KxSqlText.h"
#include "VoucherBook.h"

#include <QDate>

#include <cmath>

namespace voucherinput {

namespace {

bool Fail(QString* message, const QString& text)
{
    if (message)
        *message = text;
    return false;
}

// Accepts ASCII digits only, so the toInt and mid calls behind it work on a known length and
// cannot meet a sign, a space or a full-width digit.
bool AllDigits(const QString& text, int length)
{
    if (text.size() != length)
        return false;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

// `what` is the caption of the column in the refusal ("%s长度太长！").
bool CheckText(const QString& text, int width, const QString& what, QString* message)
{
    if (!KxIsKeepableText(text))
        return Fail(message, KxUnkeepableTextMessage(what));
    if (KxTextLength(text) > width)
        return Fail(message, what + QStringLiteral("长度太长！"));
    return true;
}

// The amount columns keep 18 digits: 16 before the point for amounts, 12 for quantities.
bool CheckValue(double value, double limit, const QString& what, int row, QString* message)
{
    const QString where = QStringLiteral("第%1行的").arg(row);
    // Must come before the limit: a NaN compares false with everything and would pass the range
    // test below.
    if (!std::isfinite(value))
        return Fail(message, where + what + QStringLiteral("不是有效的数值！"));
    // The limit itself is already refused: with 1e12, a quantity of 999999999999 passes and
    // 1000000000000 does not.
    if (std::fabs(value) >= limit)
        return Fail(message, where + what + QStringLiteral("超出了允许的范围！"));
    return true;
}

} // namespace

bool CheckVoucherDate(CKxDatabase* db, int book, const CVoucherHeader& header, QString* message)
{
    const QString& t = header.T;
    const QString& tt = header.TT;
    if (!AllDigits(tt, 6) || tt.mid(4, 2).toInt() < 1 || tt.mid(4, 2).toInt() > 12)
        return Fail(message, QStringLiteral("凭证的会计期间“") + tt + QStringLiteral("”不正确！"));
    if (!AllDigits(t, 8) || !QDate(t.left(4).toInt(), t.mid(4, 2).toInt(), t.mid(6, 2).toInt()).isValid())
        return Fail(message, QStringLiteral("凭证日期“") + t + QStringLiteral("”不是有效的日期！"));
    // The month's first and last day in one read of the period table.
    QStringList dates;
    CAccountingPeriods periods(db, book);
    if (!periods.GetYearDates(tt, dates)) {
        CKxDatabase* read = periods.GetDatabase();
        return Fail(message, QStringLiteral("读取会计期间失败！") + (read ? read->LastError() : QString()));
    }
    const int month = tt.mid(4, 2).toInt();
    // The list holds twelve first days, then twelve last days. For March (3) the first day is at
    // index 2 and the last at 14. value() gives an empty text for a missing entry, which the next
    // test refuses.
    const QString first = dates.value(month - 1);
    const QString last = dates.value(month + 11);
    // Texts of the form YYYYMMDD sort like the dates they name, so plain string comparison is
    // enough.
    if (first.isEmpty() || last.isEmpty() || t < first || t > last)
        return Fail(message, QStringLiteral("凭证日期“") + t + QStringLiteral("”不在会计期间“") + tt
                                 + QStringLiteral("”之内！"));
    return true;
}

bool CheckVoucherHeaderTexts(const CVoucherHeader& header, QString* message)
{
    return CheckText(header.HDO, 14, QStringLiteral("单位代码"), message)
           && CheckText(header.CER, 11, QStringLiteral("凭证号"), message)
           && CheckText(header.OPP, 3, QStringLiteral("制单人"), message)
           && CheckText(header.OPN, 3, QStringLiteral("复核人"), message)
           && CheckText(header.OPC, 3, QStringLiteral("出纳"), message)
           && CheckText(header.DH, 22, QStringLiteral("单据号"), message);
}

bool CheckVoucherAmounts(const QList<CVoucherLine>& lines, QString* message)
{
    // The row in a refusal counts from 1 through the list as passed; SaveVoucherWithLines passes
    // the main lines followed by the details.
    for (int i = 0; i < lines.size(); ++i) {
        const CVoucherLine& l = lines.at(i);
        if (!CheckValue(l.MY, 1e16, QStringLiteral("金额"), i + 1, message)
            || !CheckValue(l.NU, 1e12, QStringLiteral("数量"), i + 1, message)
            || !CheckValue(l.WB, 1e16, QStringLiteral("外币金额"), i + 1, message))
            return false;
    }
    return true;
}

bool CheckVoucherLineTexts(const QList<CVoucherLine>& lines, QString* message)
{
    for (const CVoucherLine& l : lines) {
        if (!CheckText(l.MRY, 100, QStringLiteral("摘要"), message)
            || !CheckText(l.KNO, 30, QStringLiteral("科目代码"), message)
            || !CheckText(l.OPNO, 3, QStringLiteral("操作员"), message))
            return false;
        for (const QString& k : l.K) {
            if (!CheckText(k, 30, QStringLiteral("辅助核算代码"), message))
                return false;
        }
    }
    return true;
}

} // namespace voucherinput
