// The cashier's journal rows: the rows of one account between two dates with their
// reconciliation marks, every journal row of a date range, the balance of the reconciled
// rows before a date, the check of a journal's range and account; and the sums of a voucher
// selection by account.

#include "VoucherRows.h"

#include "AccountingPeriods.h"
#include "CwPrj.h"
#include "KxDatabase.h"
#include "KxNumber.h"
#include "KxPrompt.h"
#include "KxRecordset.h"
#include "KxSqlText.h"
#include "KxTransaction.h"
#include "KxUnitServices.h"

#include <cmath>

namespace journal {

const QString kCannotDelete = QStringLiteral("保存数据前无法删除旧数据！");
const QString kCannotSave = QStringLiteral("无法保存数据！");
const QString kChangedElsewhere = QStringLiteral("其他人已修改了这段账簿记录，请刷新后再保存！");

// With a `message` the text goes to the caller; without one it is shown to the user at once.
void Report(const QString& text, QString* message)
{
    if (message)
        *message = text;
    else
        KxError(text);
}

} // namespace journal

// Builds the condition shared by loading, saving and fingerprinting a reconciliation span. The two
// dates are appended to `params` in the order of their placeholders, so a new placeholder needs
// its value at the matching place. `ownRowsOnly` narrows the span to LY='0', the rows a save
// deletes and inserts again; loading leaves it off so that the other rows are shown too.
QString CLedgerBookContext::ReconciliationWhere(const QString& account, const QString dates[2], bool all,
                                                bool ownRowsOnly, QVariantList& params)
{
    QString where = QStringLiteral("Where jc='0' ");
    if (ownRowsOnly)
        where += QStringLiteral("And LY='0' ");
    where += QStringLiteral("And ye='1' And ");
    if (!all)
        where += QStringLiteral("(dz='1' Or dz='3') And ");
    where += QStringLiteral("KNO Like ") + KxLikePrefix(account, m_db) + QStringLiteral(" And T>=? And T<=?");
    params << dates[0] << dates[1];
    where += AppendUnitCondition(2, nullptr);
    return where;
}

int CLedgerBookContext::LoadReconciliationLines(const QString& account, const QString dates[2], bool all)
{
    QVariantList params;
    const QString where = ReconciliationWhere(account, dates, all, false, params);
    return LoadVoucherRows(where, QStringLiteral("Order By TT,T,RN"), false, params);
}

// Sums the reconciled rows dated before m_header.T, together with the ye='0' rows whatever their
// date. The caller sets m_header.T and the account in m_line first; the sums replace the values in
// m_line. A failed read returns 0 and leaves m_line alone, while an empty result returns 0 with
// the values cleared.
int CLedgerBookContext::SumReconciled(const QString* unit)
{
    // The first three arguments give the number of integer, real and text columns, and each getter
    // counts within its own type: the count is GetInt(0), the sum after it GetDouble(0).
    CKxRecordset rs(1, 3, 0, m_db);
    const QString sql = QStringLiteral("Select Count(*),sum(f*my),sum(f*nu),sum(f*wb) From ") + m_strLines
                        + QStringLiteral(" Where jc = '0' And (DZ='1' Or DZ='3') And (ye='0' Or T<?)")
                        + BuildAccountWhere(2, unit, &m_line, true, true);
    if (!rs.Open(sql, QString(), BoundValues({m_header.T})) || rs.IsEOF())
        return 0;
    const int count = rs.GetInt(0);
    if (count > 0) {
        m_line.MY = rs.GetDouble(0);
        m_line.NU = rs.GetDouble(1);
        m_line.WB = rs.GetDouble(2);
    } else {
        m_line.MY = m_line.NU = m_line.WB = 0;
    }
    return count;
}

// Deletes the span and writes the window's rows in its place, in one transaction, so a failure at
// any step brings the old rows back. The expected fingerprint is compared inside that transaction
// and before the delete; an empty one skips the comparison. `deleteWhere` must leave out rows with
// LY other than 0, because those are updated below and not inserted again.
bool CLedgerBookContext::ReplaceJournalRows(const QString& deleteWhere, const QVariantList& params, bool journalRows,
                                            QString* message)
{
    CKxTransaction tx(m_db);
    if (!tx.IsActive()) {
        journal::Report(journal::kCannotDelete, message);
        return false;
    }
    // The span as the window loaded it, or someone else's rows would go with the rewrite.
    if (!m_strExpectedSpan.isEmpty() && SpanFingerprint(deleteWhere, params) != m_strExpectedSpan) {
        journal::Report(journal::kChangedElsewhere, message);
        return false;
    }
    if (!m_db->Execute(QStringLiteral("Delete From ") + m_strLines + u' ' + deleteWhere, QString(), BoundValues(params), 128,
                       true)) {
        journal::Report(journal::kCannotDelete, message);
        return false;
    }
    // m_headers and m_lines run in parallel by index. value() supplies a default entry where one
    // list is shorter, so an uneven pair does not read past the end.
    const qsizetype n = journalRows ? m_lines.size() : m_headers.size();
    for (int i = 0; i < n; ++i) {
        m_header = m_headers.value(i);
        m_line = m_lines.value(i);
        // Rows saved for a date range get bz 1, which keeps them inside the bz<>'2' condition that
        // loads and replaces them next time.
        if (journalRows) {
            m_header.MK = 4;
            m_header.bz = 1;
        }
        // Rows with LY 0 were removed by the delete above and are inserted anew, with their place
        // in the list as the first argument. The others are still in the table, so inserting them
        // would double them.
        const bool written = m_header.LY == 0 ? InsertLine(i, 1, 0, false, 128) : UpdateGeneratedRow();
        if (!written) {
            journal::Report(journal::kCannotSave, message);
            return false;
        }
    }
    if (!tx.Commit()) {
        journal::Report(journal::kCannotSave, message);
        return false;
    }
    return true;
}

bool CLedgerBookContext::SaveReconciliationLines(const QString& account, const QString dates[2],
                                                 const QString periods[2], bool all, QString* message)
{
    if (!CanEditYearData(periods[1].left(4), message))
        return false;
    QVariantList params;
    // Own rows only, exactly as in ReconciliationSpanFingerprint. The two must use the same
    // condition, or an untouched span would look changed.
    const QString where = ReconciliationWhere(account, dates, all, true, params);
    return ReplaceJournalRows(where, params, false, message);
}

int CLedgerBookContext::LoadRangeLines(const QString dates[2])
{
    const QString where = QStringLiteral("Where jc='0' And ye='1' And bz<>'2' And T>=? And T<=?")
                          + AppendUnitCondition(2, nullptr);
    return LoadVoucherRows(where, QStringLiteral("Order By T,RN"), false, {dates[0], dates[1]});
}

// One condition for both the fingerprint and the save of a date range. It differs from the one in
// LoadRangeLines by LY='0', so rows that are loaded but not replaced stay out of the delete.
QString CLedgerBookContext::RangeSaveWhere(const QString dates[2], QVariantList& params) const
{
    params << dates[0] << dates[1];
    return QStringLiteral("Where jc='0' And LY='0' And ye='1' And bz<>'2' And T>=? And T<=?")
           + AppendUnitCondition(2, nullptr);
}

bool CLedgerBookContext::SaveRangeLines(const QString dates[2], const QString periods[2], QString* message)
{
    if (!CanEditYearData(periods[1].left(4), message))
        return false;
    QVariantList params;
    const QString where = RangeSaveWhere(dates, params);
    return ReplaceJournalRows(where, params, true, message);
}

// Condenses a span to count, highest RN, sum of MY and signed sum of MY. Rows of +100, -100 and
// +50 with a highest RN of 12 give "3|12|250.00|50.00". The signed sum notices an amount that
// changed sides, which the plain sum does not. A failed read gives "?", which matches no real
// span.
QString CLedgerBookContext::SpanFingerprint(const QString& where, const QVariantList& params)
{
    QStringList columns[4];
    bool ok = true;
    m_db->QueryStringColumns(QStringLiteral("Select Count(*),Max(RN),Sum(MY),Sum(F*MY) From ") + m_strLines + u' '
                                 + where,
                             QString(), BoundValues(params), columns, 4, &ok);
    if (!ok || columns[0].isEmpty())
        return QStringLiteral("?");
    // Rounding to two fixed decimals gives the same text for 100.5 and 100.50, so the way a sum is
    // delivered does not count as a change.
    auto cents = [](const QString& text) { return QString::number(RoundDouble(TextToDouble(text), 2), 'f', 2); };
    return columns[0].at(0).trimmed() + u'|' + columns[1].at(0).trimmed() + u'|' + cents(columns[2].at(0)) + u'|'
           + cents(columns[3].at(0));
}

QString CLedgerBookContext::ReconciliationSpanFingerprint(const QString& account, const QString dates[2], bool all)
{
    QVariantList params;
    const QString where = ReconciliationWhere(account, dates, all, true, params);
    return SpanFingerprint(where, params);
}

QString CLedgerBookContext::RangeSpanFingerprint(const QString dates[2])
{
    QVariantList params;
    const QString where = RangeSaveWhere(dates, params);
    return SpanFingerprint(where, params);
}

// Writes back only the voucher number and the mark of an LY='1' row, found by period and DH within
// the unit condition. It works on m_header and m_line, which ReplaceJournalRows sets just before
// the call.
bool CLedgerBookContext::UpdateGeneratedRow()
{
    const QString sql = QStringLiteral("Update ") + m_strLines
                        + QStringLiteral(" Set CER=?,DZ=? Where jc='0' And LY='1' And ye='1' And TT=? And DH=?")
                        + AppendUnitTreeCondition(2, nullptr);
    return m_db->Execute(sql, QString(), BoundValues({m_header.CER, QString::number(m_line.DZ), m_header.TT, m_header.DH}),
                         128, true);
}

// Brings a range to dates and periods alike and checks it, then the account if one is given.
// Returns 0 when accepted, -1 for a bad range and -2 for an unusable account. `range` may hold
// months or dates on entry and holds dates afterwards; `periods` is filled in both cases.
int CheckPeriodRange(CKxDatabase* db, int book, QString range[2], QString periods[2], const QString* account,
                     QString* message)
{
    auto fail = [&](int code, const QString& text) {
        if (message)
            *message = text;
        return code;
    };
    CAccountingPeriods table(db, book);
    // The length of the first entry decides for both, so the caller must not mix a month with a
    // date.
    if (range[0].size() == 6) {
        periods[0] = range[0];
        periods[1] = range[1];
        range[0] = table.GetMonthDateByCode(periods[0], 0);
        range[1] = table.GetMonthDateByCode(periods[1], 1);
    } else {
        for (int i = 0; i < 2; ++i) {
            QString date = range[i];
            const int where = table.GetMonthOfDate(date, periods[i]);
            if (where != 0)
                return fail(-1, (i == 0 ? QStringLiteral("起始") : QStringLiteral("终止")) + QStringLiteral("时间向")
                                    + (where > 0 ? QStringLiteral("前") : QStringLiteral("后")) + QStringLiteral("超界！"));
        }
    }
    // The end must lie before the same day a year later: from 20230401, 20240331 is accepted and
    // 20240401 refused. Both are dates by now, so they compare as text.
    const QString yearLater = QString::number(range[0].left(4).toInt() + 1) + range[0].mid(4);
    if (!(yearLater > range[1]))
        return fail(-1, QStringLiteral("起止时间跨度超过一年！"));
    if (account && !account->isEmpty()) {
        CCwPrj chart(book);
        const QString unit = GetCurrentUnitCode();
        const int leaf = chart.CheckLeafAccount(db, book, account, &unit);
        if (leaf == 2)
            return fail(-2, QStringLiteral("科目：") + *account + QStringLiteral("不不是末级科目！"));
        if (leaf != 1)
            return fail(-2, QStringLiteral("科目：") + *account + QStringLiteral("不存在！"));
        CCwPrj found(book);
        // An account that carries auxiliary groups is refused even if it is a last-level one.
        if (found.LoadByKey(db, book, *account, nullptr, CKxTab::MATCH_KEY, &unit, 0) > 0 && found.GetAuxGroupCount() > 0)
            return fail(-2, QStringLiteral("带辅助核算的科目不能在此处录入账簿内容！"));
    }
    return 0;
}

// ===== Sums of a voucher selection ==============================================================

int CLedgerBookContext::SumSelectedVouchersByAccount(const QString& selection, const QString& prefix)
{
    // Totals the selected vouchers by account code cut to n characters, the code length the chart
    // gives for `prefix`. The totals go to m_lines and the PN sum to m_header; the result is the
    // number of totals.
    CCwPrj chart(m_nBook);
    chart.CodeValue() = prefix;
    chart.ParentValue() = prefix;
    chart.UnitValue() = GetCurrentUnitCode();
    const int n = chart.GetLevelCodeLength(m_db, m_nBook, false, false, nullptr);
    // Cleared before the first step that can fail, so an early return of 0 never leaves an older
    // result behind.
    m_lines.clear();
    // The selection lives in a temporary table of this connection inside a transaction that
    // is always rolled back: a sum writes nothing that stays.
    CKxTransaction tx(m_db);
    if (!tx.IsActive())
        return 0;
    if (!m_db->Execute(QStringLiteral("CREATE TEMPORARY TABLE KxCerSel(CsVal CHAR(6),CsNa CHAR(11),LPO CHAR(14))"),
                       QString(), QVariantList(), 128, true))
        return 0;
    // An item reads period_number_unit, with items parted by semicolons: "202403_0001_01" gives
    // 202403, 0001 and 01. These are matched below with TT, CER and HDO.
    for (const QString& item : selection.split(u';', Qt::SkipEmptyParts)) {
        const QStringList fields = item.split(u'_');
        if (!m_db->Execute(QStringLiteral("Insert Into KxCerSel(CsVal,CsNa,LPO) Values(?,?,?)"), QString(),
                           BoundValues({item.left(6), fields.value(1), fields.value(2)}), 128, true))
            return 0;
    }
    const QString group = QStringLiteral("Left(KNO,") + QString::number(n) + u')';
    // The factors split the amounts by side without a second query. With f=1, (abs(f)+f)/2 is 1
    // and (abs(f)-f)/2 is 0; with f=-1 it is the other way round. The debit total lands in MY and
    // the credit total in NU, which holds no quantity here.
    QString sql = QStringLiteral("Select Sum(MY*(abs(f)+f)/2),Sum(MY*(abs(f)-f)/2),") + group + QStringLiteral(" From ")
                  + m_strLines + QStringLiteral(",KxCerSel Where ");
    if (!prefix.isEmpty())
        sql += QStringLiteral("KNO Like ") + KxLikePrefix(prefix, m_db) + QStringLiteral(" And ");
    sql += QStringLiteral("TT=CsVal And CER=CsNa And HDO=LPO Group By ") + group + QStringLiteral(" Order By ") + group;
    CKxRecordset rs(0, 2, 1, m_db);
    if (!rs.Open(sql))
        return 0;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        m_line.MY = rs.GetDouble(0);
        m_line.NU = rs.GetDouble(1);
        m_line.KNO = rs.GetString(0);
        m_lines.append(m_line);
    }
    rs.Close();
    // Read from the directory and not from the lines, where the join would count a voucher's PN
    // once for each of its lines.
    m_header.PN = m_db->QueryInt(QStringLiteral("Select Sum(PN) From ") + m_strDir
                                 + QStringLiteral(",KxCerSel Where TT=CsVal And CER=CsNa And HDO=LPO"));
    return int(m_lines.size());
}
