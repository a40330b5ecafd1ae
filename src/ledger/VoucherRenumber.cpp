// Renumbering the vouchers of a period in date order, shifting numbers, and stepping to the
// previous or next voucher of a category. A renumbering plans every new number first and
// refuses a plan that would give a number below 1, above 9999 or one already held; then it
// parks the numbers ("...x") and writes the new ones, all in one transaction.

#include "VoucherRows.h"

#include "CwDataType.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxDate.h"
#include "KxDw.h"
#include "KxGbk.h"
#include "KxNumber.h"
#include "KxPrompt.h"
#include "KxRights.h"
#include "KxSqlText.h"
#include "KxTabArray.h"
#include "KxTabState.h"
#include "KxTransaction.h"
#include "KxUnitServices.h"

#include <QDate>
#include <QSet>

namespace renumber {

// Left-aligned in at least `width` GBK bytes, as the comparison report's columns count them.
QString Pad(const QString& text, int width)
{
    const int n = GbkLength(text);
    return n >= width ? text : text + QString(width - n, u' ');
}

QString ReportRow(const QString& a, const QString& b, const QString& c, const QString& d)
{
    return Pad(a, 12) + u'\t' + Pad(b, 12) + u'\t' + Pad(c, 10) + u'\t' + Pad(d, 10) + u'\n';
}

} // namespace renumber

QString CLedgerBookContext::RenumberScope(bool yearly, const QString& period, const QString& unit,
                                          QVariantList& params) const
{
    QString scope = QStringLiteral("Where CER<>'' And ");
    if (yearly) {
        scope += QStringLiteral("Left(TT,4)=?");
        params.append(period.left(4));
    } else {
        scope += QStringLiteral("TT=?");
        params.append(period);
    }
    scope += UnitCondition(unit, params);
    if (m_nBook == 2)
        scope += QStringLiteral(" And bz='2'");
    return scope;
}

bool CLedgerBookContext::MoveVoucherNumber(const QString& scope, const QVariantList& scopeParams,
                                           [[maybe_unused]] const QString& unit, const CVoucherHeader& voucher, const QString& from,
                                           const QString& to)
{
    const int tables = m_nBook == 1 ? 3 : 2;
    for (int t = 0; t < tables; ++t) {
        const QString table = t == 0 ? m_strDir : (t == 1 ? m_strLines : m_strCashFlow);
        QVariantList params{to};
        params += scopeParams;
        params << voucher.TT << from;
        if (!m_db->Execute(QStringLiteral("Update ") + table + QStringLiteral(" Set CER=? ") + scope
                               + QStringLiteral(" And TT=? And CER=?"),
                           QString(), BoundValues(params), 128, true))
            return false;
    }
    m_header = voucher;
    m_header.CER = to;
    return PropagateVoucherNumber(voucher.HDO, voucher.TT, from);
}

int CLedgerBookContext::ChangeVoucherNumbers(bool yearly, const QString& period, const QString& first,
                                             const QString& unit, int shift, QString* report, QString* message)
{
    auto refuse = [&](const QString& text) {
        if (message)
            *message = text;
        return -1;
    };
    if (!RequireRight(m_nBook, QStringLiteral("38"), message))
        return -1;
    QString unitText;
    if (!unit.isEmpty()) {
        CKxTabArray found;
        if (CKxDw().LookupUnit(unit, 0, &found, nullptr) > 0 && found.GetSize() > 0)
            unitText = found[0].TextValue(2003);
    }
    CVoucherHeader pattern;
    const QString word = shift == 0 ? first.trimmed() : pattern.GetClassCode(first).trimmed();
    QVariantList scopeParams;
    QString scope = RenumberScope(yearly, period, unit, scopeParams);
    QVariantList loadParams = scopeParams;
    QString where = scope;
    if (!word.isEmpty())
        where += QStringLiteral(" And CER Like ") + KxLikePrefix(word, m_db);
    bool ok = true;
    LoadVouchers(where, QStringLiteral("Order By T,CER"), loadParams, &ok);
    if (!ok)
        return refuse(m_db->LastError());
    // Only the numbers whose category part is the word: a word that begins a longer one does
    // not take that one's vouchers.
    QList<CVoucherHeader> vouchers;
    for (const CVoucherHeader& h : std::as_const(m_headers)) {
        if (h.GetClassCode() == word)
            vouchers.append(h);
    }
    // The plan.
    QStringList numbers;
    QSet<QString> taken;
    const long start = TextToLong(pattern.GetSequenceText(first));
    for (int i = 0; i < vouchers.size(); ++i) {
        const CVoucherHeader& h = vouchers.at(i);
        long sequence = i + 1;
        if (shift != 0) {
            const long old = TextToLong(h.CER.right(4));
            sequence = old >= start ? old + shift : old;
        }
        if (sequence < 1)
            return refuse(h.CER + QStringLiteral("：凭证序号将小于1，不能移动凭证号！"));
        if (sequence > 9999)
            return refuse(h.CER + QStringLiteral("：凭证序号将超过9999，不能重排凭证号！"));
        CVoucherHeader n;
        n.SetNumber(word, QString::number(sequence));
        if (taken.contains(n.CER))
            return refuse(n.CER + QStringLiteral("：凭证号将重复，不能移动凭证号！"));
        taken.insert(n.CER);
        numbers.append(n.CER);
    }
    CKxTransaction tx(m_db);
    if (!tx.IsActive())
        return refuse(m_db->LastError());
    for (const CVoucherHeader& h : std::as_const(vouchers)) {
        if (!MoveVoucherNumber(scope, scopeParams, unit, h, h.CER, h.CER + u'x'))
            return refuse(m_db->LastError());
    }
    int rows = 0;
    QString text;
    for (int i = 0; i < vouchers.size(); ++i) {
        const CVoucherHeader& h = vouchers.at(i);
        if (!MoveVoucherNumber(scope, scopeParams, unit, h, h.CER + u'x', numbers.at(i)))
            return refuse(m_db->LastError());
        if (numbers.at(i) != h.CER && report) {
            text += renumber::ReportRow(unitText, FormatDateText(h.TT, QString()), h.CER, numbers.at(i));
            ++rows;
        }
    }
    if (!tx.Commit())
        return refuse(m_db->LastError());
    if (report)
        *report += text;
    return rows;
}

int CLedgerBookContext::RenumberVouchers(const QString& period, const QString& unitScope, QString* report,
                                         QString* message)
{
    auto refuse = [&](const QString& text) {
        if (message)
            *message = text;
        return -1;
    };
    if (!RequireRight(m_nBook, QStringLiteral("38"), message))
        return -1;
    QStringList words;
    if (m_nBook == 1) {
        QList<CVoucherCategory> categories;
        if (CVoucherCategory::LoadVoucherCategories(m_db, &categories) < 0)
            return refuse(m_db->LastError());
        for (const CVoucherCategory& c : categories)
            words.append(c.CNO.trimmed());
    } else {
        words.append(QString());
    }
    const bool yearly = ReadLedgerParam(m_nBook, 0, m_db) == 1;
    QStringList units;
    const CKxTabArray& all = KxTabState().Units();
    if (unitScope.isEmpty() && all.GetSize() > 0) {
        for (int i = 0; i < all.GetSize(); ++i)
            units.append(all[i].CodeValue());
    } else {
        units.append(GetCurrentUnitCode());
    }
    QStringList periods;
    if (!yearly && period.size() != 6) {
        for (int m = 1; m <= 12; ++m)
            periods.append(MakeYmdText(period.left(4).toInt(), m));
    } else {
        periods.append(period);
    }
    // The write lock of the data file: taken here unless the caller holds it already.
    const bool locked = m_db->HoldsWriteLock();
    if (!locked && !m_db->LockExclusiveWrite(m_strDir, QStringLiteral("重排凭证号")))
        return refuse(QStringLiteral("不能锁定数据文件，未重排凭证号！"));
    QString text;
    int total = 0;
    bool done = false;
    {
        CKxTransaction tx(m_db);
        if (tx.IsActive()) {
            done = true;
            for (const QString& word : std::as_const(words)) {
                for (const QString& unit : std::as_const(units)) {
                    for (const QString& p : std::as_const(periods)) {
                        const int n = ChangeVoucherNumbers(yearly, p, word, unit, 0, report ? &text : nullptr, message);
                        if (n < 0) {
                            done = false;
                            break;
                        }
                        total += n;
                    }
                    if (!done)
                        break;
                }
                if (!done)
                    break;
            }
            done = done && tx.Commit();
        }
        if (!done && message && message->isEmpty())
            *message = m_db->LastError();
    }
    if (!locked)
        m_db->UnlockExclusiveWrite();
    if (!done)
        return -1;
    if (report) {
        const QString title = QStringLiteral("重排前后凭证号码对照表(")
                              + FormatDateText(QDate::currentDate().toString(QStringLiteral("yyyyMMdd")), QString())
                              + u')';
        QString rule(GbkLength(title), u'=');
        *report += title + u'\n' + rule + u'\n';
        *report += renumber::ReportRow(QStringLiteral("单位"), QStringLiteral("会计月"), QStringLiteral("原凭证号"),
                                       QStringLiteral("新凭证号"));
        *report += renumber::ReportRow(QStringLiteral("----"), QStringLiteral("------"), QStringLiteral("--------"),
                                       QStringLiteral("--------"));
        *report += text;
    }
    return total;
}

bool CLedgerBookContext::MoveToAdjacentVoucher(CVoucherHeader& header, bool next, QString* message)
{
    const QString op = next ? QStringLiteral(">") : QStringLiteral("<");
    QVariantList params{header.TT, header.TT, header.CER};
    QString where = QStringLiteral("Where (TT") + op + QStringLiteral("? Or (TT=? And CER") + op + QStringLiteral("?))");
    const QString word = header.GetClassCode();
    if (!word.isEmpty())
        where += QStringLiteral(" And CER Like ") + KxLikePrefix(word, m_db);
    where += AppendUnitTreeCondition(2, &header.HDO);
    bool ok = true;
    LoadVouchers(where, QStringLiteral("Order By TT,CER"), params, &ok);
    QList<CVoucherHeader> found;
    for (const CVoucherHeader& h : std::as_const(m_headers)) {
        if (h.GetClassCode() == word)
            found.append(h);
    }
    if (found.isEmpty()) {
        const QString text = ok ? QStringLiteral("已经是最") + (next ? QStringLiteral("后") : QStringLiteral("前"))
                                      + QStringLiteral("一张了！")
                                : m_db->LastError();
        if (message)
            *message = text;
        else
            KxError(text);
        return false;
    }
    header = next ? found.first() : found.last();
    m_headers.clear();
    m_lines.clear();
    return true;
}
