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
                                          QVariantList& params, bool everyUnit) const
{
    QString scope = QStringLiteral("Where CER<>'' And ");
    if (yearly) {
        scope += QStringLiteral("Left(TT,4)=?");
        params.append(period.left(4));
    } else {
        scope += QStringLiteral("TT=?");
        params.append(period);
    }
    if (!everyUnit)
        scope += UnitCondition(unit, params);
    if (m_nBook == 2)
        scope += QStringLiteral(" And bz='2'");
    return scope;
}

namespace renumber {

// The plan's table: one row per moved voucher, its old, parked and new number.
const char* const kPlanTable = "kxrenumber";

// The rows of `table` whose period, number (and unit, when `unitColumn` is given) are a
// planned voucher's old ones.
QString PlanMatch(const QString& table, const QString& period, const QString& number, const QString& unitColumn,
                  const QString& planColumn = QStringLiteral("O"))
{
    QString m = QStringLiteral("p.TT=") + table + u'.' + period + QStringLiteral(" And p.") + planColumn + u'='
                + table + u'.' + number;
    if (!unitColumn.isEmpty())
        m += QStringLiteral(" And p.HDO=") + table + u'.' + unitColumn;
    return m;
}

QString PlanValue(const QString& column, const QString& match)
{
    return QStringLiteral("(Select p.") + column + QStringLiteral(" From ") + QString::fromLatin1(kPlanTable)
           + QStringLiteral(" p Where ") + match + u')';
}

QString PlanExists(const QString& match)
{
    return QStringLiteral("Exists(Select 1 From ") + QString::fromLatin1(kPlanTable) + QStringLiteral(" p Where ")
           + match + u')';
}

} // namespace renumber

bool CLedgerBookContext::MoveVoucherNumbers(const QString& scope, const QVariantList& scopeParams,
                                            const QString& /*unit*/, const QList<CVoucherHeader>& moved,
                                            const QStringList& numbers, QString* message)
{
    using namespace renumber;
    const QString plan = QString::fromLatin1(kPlanTable);
    auto failed = [&] {
        if (message)
            *message = m_db->LastError();
        return false;
    };
    if (!m_db->ExecuteNative(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS ") + plan
                             + QStringLiteral("(TT CHAR(6),HDO CHAR(14),O CHAR(11),X CHAR(12),N CHAR(11),T CHAR(8),"
                                              "OPP CHAR(3))"))
        || !m_db->ExecuteNative(QStringLiteral("CREATE INDEX IF NOT EXISTS ") + plan + QStringLiteral("_o ON ") + plan
                                + QStringLiteral("(TT,O,HDO)"))
        // The directory's second step finds each parked number's plan row: without this index
        // every row scanned the whole plan (a month of 14,000 vouchers took 40 s).
        || !m_db->ExecuteNative(QStringLiteral("CREATE INDEX IF NOT EXISTS ") + plan + QStringLiteral("_x ON ") + plan
                                + QStringLiteral("(TT,X,HDO)"))
        || !m_db->ExecuteNative(QStringLiteral("DELETE FROM ") + plan))
        return failed();
    // The plan in statements of many rows each.
    constexpr int kRowsPerInsert = 200;
    for (int first = 0; first < moved.size(); first += kRowsPerInsert) {
        const int last = std::min<int>(moved.size(), first + kRowsPerInsert);
        QStringList rows;
        QVariantList params;
        for (int i = first; i < last; ++i) {
            const CVoucherHeader& h = moved.at(i);
            rows.append(QStringLiteral("(?,?,?,?,?,?,?)"));
            params << h.TT << h.HDO << h.CER << h.CER + u'x' << numbers.at(i) << h.T << h.OPP;
        }
        if (!m_db->ExecuteNative(QStringLiteral("INSERT INTO ") + plan + QStringLiteral("(TT,HDO,O,X,N,T,OPP) VALUES ")
                                     + rows.join(u','),
                                 BoundValues(params)))
            return failed();
    }
    // The server plans the moves below from the plan's real size, not a guess.
    if (m_db->IsServer() && !m_db->ExecuteNative(QStringLiteral("ANALYZE ") + plan))
        return failed();
    // A new number held by a voucher that stays where it is, in its own unit, or across a public
    // voucher and a unit's, would give one scope the same number twice.
    bool ok = true;
    const QString held = m_db->QueryStringAndCount(
        QStringLiteral("Min(rtrim(p.N)) From ") + plan + QStringLiteral(" p, ") + m_strDir
            + QStringLiteral(" d Where d.TT=p.TT And d.CER=p.N And (d.HDO=p.HDO Or d.HDO='' Or p.HDO='') And Not ")
            + QStringLiteral("Exists(Select 1 From ") + plan
            + QStringLiteral(" q Where q.TT=d.TT And q.O=d.CER And q.HDO=d.HDO)"),
        QString(), QVariantList(), nullptr, 255, &ok);
    if (!ok)
        return failed();
    if (!held.isEmpty()) {
        if (message)
            *message = held + QStringLiteral("：凭证号将重复，不能移动凭证号！");
        return false;
    }
    auto update = [&](const QString& table, const QString& set, const QString& where, const QVariantList& params) {
        return m_db->Execute(QStringLiteral("Update ") + table + QStringLiteral(" Set ") + set + u' ' + where,
                             QString(), BoundValues(params), 128, true);
    };
    // The directory keeps one number per period and unit: it passes through the parked numbers
    // so that no row meets a number another row has not left yet.
    const QString dirMatch = PlanMatch(m_strDir, QStringLiteral("TT"), QStringLiteral("CER"), QStringLiteral("HDO"));
    const QString parkedMatch =
        PlanMatch(m_strDir, QStringLiteral("TT"), QStringLiteral("CER"), QStringLiteral("HDO"), QStringLiteral("X"));
    // "CER In" lets every kind seek the (TT,CER) index for the planned numbers alone.
    const QString planned = QStringLiteral(" And CER In (Select O From ") + plan + QStringLiteral(") And ");
    const QString parked = QStringLiteral(" And CER In (Select X From ") + plan + QStringLiteral(") And ");
    if (!update(m_strDir, QStringLiteral("CER=") + PlanValue(QStringLiteral("X"), dirMatch),
                scope + planned + PlanExists(dirMatch), scopeParams)
        || !update(m_strDir, QStringLiteral("CER=") + PlanValue(QStringLiteral("N"), parkedMatch),
                   scope + parked + PlanExists(parkedMatch), scopeParams))
        return failed();
    for (int t = 1; t < (m_nBook == 1 ? 3 : 2); ++t) {
        const QString table = t == 1 ? m_strLines : m_strCashFlow;
        const QString match = PlanMatch(table, QStringLiteral("TT"), QStringLiteral("CER"), QStringLiteral("HDO"));
        if (!update(table, QStringLiteral("CER=") + PlanValue(QStringLiteral("N"), match),
                    scope + planned + PlanExists(match), scopeParams))
            return failed();
    }
    // The tables that keep a voucher's number follow, as a single voucher's change does.
    QStringList lists[5];
    CollectUpdateList(QStringLiteral("CERDIR_UPDATE_CER_%1").arg(m_nBook), lists);
    for (int r = 0; r < lists[0].size(); ++r) {
        const QStringList cols = lists[1].value(r).split(u',');
        if (cols.size() < 2)
            continue;
        const QString& table = lists[0].at(r);
        const QString period = cols.at(0).trimmed();
        const QString number = cols.at(1).trimmed();
        const QString date = cols.value(2).trimmed();
        const QString maker = cols.value(3).trimmed();
        // A table with a unit column follows each voucher of its own unit exactly; one whose
        // columns could not be read is refused rather than updated without the unit.
        bool read = true;
        const bool hasUnit = m_db->ColumnExists(table, QStringLiteral("HDO"), nullptr, &read);
        if (!read)
            return failed();
        const QString match = PlanMatch(table, period, number, hasUnit ? QStringLiteral("HDO") : QString());
        QString sql = QStringLiteral("Update ") + table + QStringLiteral(" Set ") + number + u'='
                      + PlanValue(QStringLiteral("N"), match);
        if (!date.isEmpty())
            sql += u',' + date + u'=' + PlanValue(QStringLiteral("T"), match);
        if (!maker.isEmpty())
            sql += u',' + maker + u'=' + PlanValue(QStringLiteral("OPP"), match);
        sql += QStringLiteral(" Where ") + PlanExists(match);
        QVariantList params;
        QString fileSql;
        QString serverSql;
        MakeDialectPair(sql, lists[3].value(r), lists[4].value(r), &fileSql, &serverSql);
        if (!m_db->Execute(fileSql, serverSql, BoundValues(params), 128, true))
            return failed();
    }
    if (!moved.isEmpty()) {
        m_header = moved.last();
        m_header.CER = numbers.last();
    }
    return true;
}

int CLedgerBookContext::PlanVoucherNumbers(bool yearly, const QString& period, const QString& first,
                                           const QString& unit, int shift, CNumberPlan& plan, QString* report,
                                           QString* message)
{
    auto refuse = [&](const QString& text) {
        if (message)
            *message = text;
        return -1;
    };
    QString unitText;
    if (report && !unit.isEmpty()) {
        CKxTabArray found;
        if (CKxDw().LookupUnit(unit, 0, &found, nullptr) > 0 && found.GetSize() > 0)
            unitText = found[0].TextValue(2003);
    }
    CVoucherHeader pattern;
    const QString word = shift == 0 ? first.trimmed() : pattern.GetClassCode(first).trimmed();
    QVariantList loadParams;
    QString where = RenumberScope(yearly, period, unit, loadParams);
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
    int rows = 0;
    for (int i = 0; i < vouchers.size(); ++i) {
        const CVoucherHeader& h = vouchers.at(i);
        if (numbers.at(i) == h.CER)
            continue;
        plan.moved.append(h);
        plan.numbers.append(numbers.at(i));
        if (h.HDO.trimmed().isEmpty())
            plan.movesPublic = true;
        if (report)
            *report += renumber::ReportRow(unitText, FormatDateText(h.TT, QString()), h.CER, numbers.at(i));
        ++rows;
    }
    return rows;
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
    CNumberPlan plan;
    QString text;
    const int rows = PlanVoucherNumbers(yearly, period, first, unit, shift, plan, report ? &text : nullptr, message);
    if (rows <= 0)
        return rows;
    QVariantList scopeParams;
    const QString scope = RenumberScope(yearly, period, unit, scopeParams);
    CKxTransaction tx(m_db);
    if (!tx.IsActive())
        return refuse(m_db->LastError());
    QString failure;
    if (!MoveVoucherNumbers(scope, scopeParams, unit, plan.moved, plan.numbers, &failure))
        return refuse(failure.isEmpty() ? m_db->LastError() : failure);
    if (!tx.Commit())
        return refuse(m_db->LastError());
    if (report)
        *report += text;
    return rows;
}

int CLedgerBookContext::RenumberAll(bool yearly, const QStringList& words, const QStringList& units,
                                    const QStringList& periods, QString* report, QString* message)
{
    auto refuse = [&](const QString& text) {
        if (message)
            *message = text;
        return -1;
    };
    // The tables that keep a voucher's number without its unit cannot tell two units' vouchers
    // of one number apart in a shared plan: each unit's plan then moves on its own.
    bool unitsTogether = true;
    {
        QStringList lists[5];
        CollectUpdateList(QStringLiteral("CERDIR_UPDATE_CER_%1").arg(m_nBook), lists);
        for (const QString& table : std::as_const(lists[0])) {
            bool read = true;
            const bool hasUnit = m_db->ColumnExists(table, QStringLiteral("HDO"), nullptr, &read);
            if (!read)
                return refuse(m_db->LastError());
            unitsTogether = unitsTogether && hasUnit;
        }
    }
    // The report keeps the order of one renumbering after another: categories, units, periods.
    QList<QString> texts(words.size() * units.size() * periods.size());
    int total = 0;
    for (int p = 0; p < periods.size(); ++p) {
        const QString& period = periods.at(p);
        CNumberPlan plan;
        auto flush = [&]() {
            if (plan.moved.isEmpty())
                return true;
            QVariantList scopeParams;
            const QString scope = RenumberScope(yearly, period, QString(), scopeParams, true);
            QString failure;
            if (!MoveVoucherNumbers(scope, scopeParams, QString(), plan.moved, plan.numbers, &failure)) {
                if (message)
                    *message = failure.isEmpty() ? m_db->LastError() : failure;
                return false;
            }
            plan = CNumberPlan();
            return true;
        };
        for (int w = 0; w < words.size(); ++w) {
            for (int u = 0; u < units.size(); ++u) {
                // A public voucher belongs to every unit's sequence: the plans before it are moved
                // first, and it is moved before the next unit's plan reads its numbers.
                CNumberPlan next;
                QString* text = report ? &texts[(w * units.size() + u) * periods.size() + p] : nullptr;
                const int n = PlanVoucherNumbers(yearly, period, words.at(w), units.at(u), 0, next, text, message);
                if (n < 0)
                    return -1;
                total += n;
                if (next.movesPublic && !flush())
                    return -1;
                plan.moved += next.moved;
                plan.numbers += next.numbers;
                if ((next.movesPublic || !unitsTogether) && !flush())
                    return -1;
            }
        }
        if (!flush())
            return -1;
    }
    if (report) {
        for (const QString& t : std::as_const(texts))
            *report += t;
    }
    return total;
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
    bool paramRead = true;
    const bool yearly = ReadLedgerParam(m_nBook, 0, m_db, &paramRead) == 1;
    if (!paramRead)
        return refuse(m_db->LastError());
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
            total = RenumberAll(yearly, words, units, periods, report ? &text : nullptr, message);
            done = total >= 0 && tx.Commit();
        }
        if (!done && message && message->isEmpty())
            *message = m_db->LastError();
    }
    if (!locked)
        m_db->UnlockExclusiveWrite();
    if (!done)
        return -1;
    if (report)
        *report += RenumberReportText(text);
    return total;
}

QString CLedgerBookContext::RenumberReportText(const QString& rows)
{
    const QString title = QStringLiteral("重排前后凭证号码对照表(")
                          + FormatDateText(QDate::currentDate().toString(QStringLiteral("yyyyMMdd")), QString()) + u')';
    return title + u'\n' + QString(GbkLength(title), u'=') + u'\n'
           + renumber::ReportRow(QStringLiteral("单位"), QStringLiteral("会计月"), QStringLiteral("原凭证号"),
                                 QStringLiteral("新凭证号"))
           + renumber::ReportRow(QStringLiteral("----"), QStringLiteral("------"), QStringLiteral("--------"),
                                 QStringLiteral("--------"))
           + rows;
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
