// The ledger's consistency checks: voucher numbers without gaps, unreviewed vouchers, and
// units whose double-entry book does not balance.

#include "LedgerSums.h"
#include "LedgerUnits.h"

#include "CwDataType.h"
#include "KxDatabase.h"
#include "KxDate.h"
#include "KxDw.h"
#include "KxNumber.h"
#include "KxPrompt.h"
#include "KxRecordset.h"
#include "KxSqlText.h"
#include "KxTabArray.h"
#include "KxUnitServices.h"

namespace {

// Three checks each run one grouped query over the selected unit's tree, return 1 when it turns up
// nothing and 0 when there is a finding, and put a short verdict in `status` if the caller passes
// one. The unit comes from the control, or is the current unit when there is no control. A finding
// is collected as text and handed over at the end, to the caller's `detail` or to a message box.
// Both optional outputs are cleared first, so no text of an earlier call remains in them.
QString SelectedUnit(CKxDw* units)
{
    return units ? units->CodeValue() : GetCurrentUnitCode();
}

// Passing `detail` is how a caller keeps a check silent: the text goes there and no box opens.
void ReportCheckFinding(const QString& text, QString* detail)
{
    if (detail)
        *detail = text;
    else
        KxMessageBox(text, MB_OK | MB_ICONSTOP);
}

} // namespace

// Compares, per number class and unit, the last number with the count of vouchers. It also returns
// 0, without a finding, when the parameter or the vouchers cannot be read.
int CLedgerBookContext::CheckNumberContinuity(CKxDw* units, int book, const QString& month, QString* status,
                                              QString* detail)
{
    if (status)
        status->clear();
    if (detail)
        detail->clear();
    const QString word = book == 1 ? QStringLiteral("凭证") : QStringLiteral("单据");
    const QString unit = SelectedUnit(units);
    bool paramRead = true;
    const bool yearly = ReadLedgerParam(book, 0, m_db, &paramRead) != 0;
    if (!paramRead)
        return 0;
    // The class is what stands before the last four characters of the number; those four are the
    // running number.
    const QString cls = QStringLiteral("Left(CER,Len(rtrim(CER))-4)");
    // Distinct numbers are counted too, so that a repeated number cannot hide a gap.
    const QString sql = QStringLiteral("Select count(*),count(distinct CER),") + cls
                        + QStringLiteral(",max(CER),rtrim(HDO) From CwDir") + QString::number(book)
                        + (yearly ? QStringLiteral(" Where Left(TT,4)=") + KxSqlLiteral(month.left(4), m_db)
                                  : QStringLiteral(" Where TT=") + KxSqlLiteral(month, m_db))
                        + AppendUnitTreeCondition(2, &unit) + QStringLiteral(" Group By ") + cls + QStringLiteral(",HDO");
    if (status)
        *status = QStringLiteral("无") + word;
    // The three arguments give the integer, floating and string columns, and each getter counts
    // within its own type: GetString(0) is the class, though it is the third column selected.
    CKxRecordset rs(2, 0, 3, m_db);
    if (!rs.Open(sql))
        return 0;
    if (rs.IsEOF())
        return 1;
    QString text = word + QStringLiteral("号不连续：");
    int broken = 0;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        const int count = rs.GetInt(0);
        const int distinct = rs.GetInt(1);
        const QString cer = rs.GetString(1);
        const int last = TextToInt(cer.right(4));
        // Numbers 1, 2, 4 give last 4 against count 3 and are reported. Numbers 1, 2, 2, 4 give
        // last 4 and count 4, and it is the distinct count of 3 that gives them away.
        if (last == count && distinct == count)
            continue;
        // Adds the vouchers of the whole group, not the size of the gap; later code just asks
        // whether the sum is above zero.
        broken += count;
        text += u'\n';
        const QString hdo = rs.GetString(2);
        if (hdo != unit)
            text += hdo + u' ' + LedgerUnitName(hdo) + u' ';
        text += FormatDateText(yearly ? month.left(4) : month, QString());
        const QString c = rs.GetString(0);
        if (!c.isEmpty())
            text += u' ' + c + QStringLiteral("字");
    }
    if (status)
        *status = (broken > 0 ? QStringLiteral("不") : QString()) + QStringLiteral("连续");
    if (broken == 0)
        return 1;
    ReportCheckFinding(text, detail);
    return 0;
}

// Counts the vouchers with an empty OPN per unit, up to and including `month`, or without a bound
// when it is empty. A failed read also returns 0, but leaves `detail` empty.
int CLedgerBookContext::ReportUnreviewed(CKxDw* units, int book, const QString& month, const QString& prefix,
                                         QString* status, QString* detail)
{
    if (status)
        status->clear();
    if (detail)
        detail->clear();
    const QString unit = SelectedUnit(units);
    QString sql = QStringLiteral("Select Count(*),rtrim(HDO) From CwDir") + QString::number(book)
                  + QStringLiteral(" Where OPN=''") + AppendUnitTreeCondition(2, &unit);
    if (!month.isEmpty())
        sql += QStringLiteral(" And TT<=") + KxSqlLiteral(month, m_db);
    sql += QStringLiteral(" Group By HDO Order By HDO");
    if (status)
        *status = QStringLiteral("无");
    CKxRecordset rs(1, 0, 1, m_db);
    if (!rs.Open(sql))
        return 0;
    if (rs.IsEOF())
        return 1;
    if (status)
        *status = QStringLiteral("有");
    QString text = QStringLiteral("截止本月末未复核") + (book == 1 ? QStringLiteral("凭证(复式账)") : QStringLiteral("单据(单式账)"))
                   + QStringLiteral("：");
    for (; !rs.IsEOF(); rs.MoveNext()) {
        const QString hdo = rs.GetString(0);
        // A given prefix takes the place of the unit's code and name. Without one, the selected
        // unit's own count follows the heading on the same line.
        if (!prefix.isEmpty())
            text += u'\n' + prefix + QStringLiteral("  ");
        else if (hdo != unit)
            text += u'\n' + hdo + u' ' + LedgerUnitName(hdo) + QStringLiteral("  ");
        text += QString::number(rs.GetInt(0)) + QStringLiteral("张");
    }
    ReportCheckFinding(text, detail);
    return 0;
}

int CLedgerBookContext::FindUnbalancedUnits(CKxDw* units, const QString& month, const QString& title, int atBeginning,
                                            QString* status, QString* detail)
{
    if (status)
        status->clear();
    if (detail)
        detail->clear();
    const QString unit = SelectedUnit(units);
    QString sql = QStringLiteral("Select rtrim(HDO) From CwBook1 Where jc='0'");
    if (!month.isEmpty()) {
        const QString m = KxSqlLiteral(month, m_db);
        // The brackets keep the Or together; without them And would bind tighter, and YE='0' lines
        // would come in past the other conditions.
        sql += atBeginning ? QStringLiteral(" And (TT<") + m + QStringLiteral(" Or YE='0')") : QStringLiteral(" And TT<=") + m;
    } else if (atBeginning) {
        sql += QStringLiteral(" And YE='0'");
    }
    // The sum is tested per unit, so two units whose differences cancel out are still both found.
    // The tolerance absorbs floating-point remainders, while a difference of 0.01 exceeds it.
    sql += AppendUnitTreeCondition(2, &unit) + QStringLiteral(" Group By HDO Having abs(Sum(F*MY))>0.001 Order By HDO");
    QStringList lists[1];
    bool ok = true;
    const int rows = m_db->QueryStringColumns(sql, QString(), QVariantList(), lists, 1, &ok);
    if (status)
        *status = QStringLiteral("平");
    if (!ok || rows == 0)
        return 1;
    if (status)
        *status = QStringLiteral("不平");
    QString text = (month.isEmpty() ? QString() : FormatDateText(month, QString())) + QStringLiteral("复式账期")
                   + (atBeginning ? QStringLiteral("初") : QStringLiteral("末")) + QStringLiteral("余额不平");
    // With a title the message names no units; the list is added just for the untitled form.
    if (!title.isEmpty()) {
        text = title + QStringLiteral("：\n") + text;
    } else {
        for (const QString& hdo : lists[0]) {
            if (hdo != unit)
                text += u'\n' + hdo + u' ' + LedgerUnitName(hdo);
        }
    }
    ReportCheckFinding(text, detail);
    return 0;
}
