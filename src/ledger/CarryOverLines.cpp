// Balance carry-over: the entry lines a balance template makes for one unit and month, the
// month-end check that every due template has nothing left to carry, and the clearing of
// quantities and foreign amounts that accounts no longer keep. Nothing here writes vouchers.

#include "CarryOver.h"
#include "VoucherBook.h"

#include "CwPrj.h"
#include "KxDatabase.h"
#include "KxDate.h"
#include "KxDw.h"
#include "KxLogTask.h"
#include "KxNumber.h"
#include "KxPrompt.h"
#include "KxRecordset.h"
#include "KxSqlText.h"
#include "KxTabArray.h"
#include "KxText.h"
#include "KxTransaction.h"
#include "KxUnitServices.h"

#include <cmath>

namespace {

// Works out the entry lines that a balance template would make, without storing them. Balances are
// gathered per account as lines on the opposite side, matching lines on the transfer-in account
// are set against them, and entries with nothing in them are dropped. The month-end check runs the
// same steps for each leaf unit and takes any line that comes out as a balance not yet carried.
// Clearing NU and WB where an account does not keep them stands apart from this: it changes the
// book table under a write lock and in one transaction.
constexpr double kTiny = 1e-7;

bool Near(double v, double tolerance) { return std::fabs(v) <= tolerance; }

// Returns FALSE in all cases, so a caller can refuse in one statement. With an error string the
// text goes there and no box appears, which lets a check over many units run through without
// stopping.
bool Refuse(const QString& text, QString* error)
{
    if (error)
        *error = text;
    else
        KxMessageBox(text, MB_OK | MB_ICONHAND);
    return false;
}

QString TrimControls(const QString& text)
{
    QString t = text;
    while (!t.isEmpty() && (t.back() == u' ' || t.back() == u'\t' || t.back() == u'\r' || t.back() == u'\n'))
        t.chop(1);
    while (!t.isEmpty() && (t.front() == u' ' || t.front() == u'\t' || t.front() == u'\r' || t.front() == u'\n'))
        t.remove(0, 1);
    return t;
}

} // namespace

bool CLedgerBookContext::CollectTransferOutBalances(const QString* unit, const QString& month, const QString& pattern,
                                                    QList<CVoucherLine>& lines, QString* error)
{
    // A blank pattern, as left by a semicolon at the end of the list, selects nothing and is no
    // failure.
    if (TrimControls(pattern).isEmpty())
        return true;
    // The first field is the account, the next five go to K0 to K4, and missing or blank ones set
    // no condition. With two backslashes between 6602 and 101, the account must begin with 6602
    // and K1 with 101, while K0 is left open.
    const QStringList fields = pattern.split(u'\\');
    // The upper bound alone makes this a balance: it takes in all periods up to and including the
    // month.
    QString condition = QStringLiteral(" From CwBook1 Where jc='0' And TT<=") + KxSqlLiteral(month, m_db)
                        + QStringLiteral(" And KNO Like ") + KxLikePrefix(fields.at(0), m_db);
    for (int i = 0; i < 5; ++i) {
        const QString aux = TrimControls(fields.value(i + 1));
        if (!aux.isEmpty())
            condition += QStringLiteral(" And K%1 Like ").arg(i) + KxLikePrefix(aux, m_db);
    }
    condition += AppendUnitCondition(2, unit);

    // The earliest unreviewed voucher, period first, then number.
    bool ok = true;
    int count = 0;
    // Unreviewed lines are looked for before any sum is read, because a balance that leaves them
    // out would be carried too early.
    const QString period = m_db->QueryStringAndCount(QStringLiteral("Min(TT)") + condition + QStringLiteral(" And mk<>'4'"),
                                                     QString(), QVariantList(), &count, 255, &ok);
    // A failed query leaves the error text empty. CheckCarryOverTemplates relies on this and then
    // shows the database's own message.
    if (!ok)
        return false;
    if (!period.trimmed().isEmpty()) {
        // The number is sought within the earliest period found; the smallest number over all
        // periods could belong to a later month.
        const QString number = m_db->QueryStringAndCount(QStringLiteral("Min(CER)") + condition
                                                             + QStringLiteral(" And mk<>'4' And TT=?"),
                                                         QString(), QVariantList{period}, &count, 255, &ok);
        if (!ok)
            return false;
        return Refuse(FormatString("还有涉及到科目＜%s＞的凭证未复核，例如：%s第%s号！", pattern,
                                   FormatDateText(period.trimmed().left(6), QString()), number.trimmed()),
                      error);
    }

    CKxRecordset rs(0, 3, 6, m_db);
    if (!rs.Open(QStringLiteral("Select sum(f*my),sum(f*nu),sum(f*wb),rtrim(KNO),rtrim(K0),rtrim(K1),rtrim(K2),rtrim(K3),"
                                "rtrim(K4)")
                 + condition + QStringLiteral(" And mk='4' Group By KNO,K0,K1,K2,K3,K4")))
        return false;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        const double my = rs.GetDouble(0);
        const double nu = rs.GetDouble(1);
        const double wb = rs.GetDouble(2);
        // The account is already settled, so it needs no entry.
        if (Near(my, 1e-6) && Near(nu, 1e-6) && Near(wb, 1e-6))
            continue;
        // The side follows the money amount, then NU, then WB, whichever is first different from
        // zero. The last resort of 1 keeps F from ever being 0.
        int s = CompareToZero(my);
        if (s == 0)
            s = CompareToZero(nu);
        if (s == 0)
            s = CompareToZero(wb);
        if (s == 0)
            s = 1;
        CVoucherLine line;
        line.KNO = rs.GetString(0);
        for (int i = 0; i < 5; ++i)
            line.K[i] = rs.GetString(1 + i);
        line.MY = my * s;
        line.NU = nu * s;
        line.WB = wb * s;
        // The entry goes to the opposite side of the balance and so clears it. A credit balance of
        // 250 arrives as -250: s is -1, MY becomes 250 and F becomes 1, a debit of 250.
        line.F = -s;
        bool merged = false;
        for (CVoucherLine& other : lines) {
            if (other.IsSameAccount(line)) {
                other.AddSigned(line);
                merged = true;
                break;
            }
        }
        if (!merged)
            lines.append(line);
    }
    return true;
}

// Turns one template line into entries: it checks the transfer-in account, gathers the balances to
// carry out, makes the counter-entries and appends both kinds to out.
bool CLedgerBookContext::BuildTemplateLineEntries(const QString* unit, const QString& month,
                                                  const CTransferTemplate& t, const CTransferTemplateLine& tl,
                                                  QList<CVoucherLine>& out, QString* error)
{
    const QString name = FormatString("分录模板＜(%d)%s＞", t.N, t.NA);
    const QString prefix = name + FormatString("的转入科目＜%s＞", tl.MNO);
    CVoucherLine model;
    model.MRY = tl.MRY;
    CCwPrj target(1);
    if (!tl.MNO.isEmpty()) {
        const QStringList fields = tl.MNO.split(u'\\');
        const QString code = fields.at(0);
        // The check tells 0 for an unknown account and 2 for one that is not a leaf. Entries may
        // go to leaf accounts only, so both end the work before any balance is read.
        const int leaf = target.CheckLeafAccount(m_db, 1, &code, unit, true, nullptr);
        if (leaf == 0)
            return Refuse(prefix + QStringLiteral("不存在!"), error);
        if (leaf == 2)
            return Refuse(prefix + QStringLiteral("不是末级科目!"), error);
        // The loaded account is needed further down as well, where its auxiliary groups decide
        // which codes are taken over from the source.
        if (target.LoadByKey(m_db, 1, code, nullptr, 0, unit, 0) <= 0)
            return Refuse(prefix + QStringLiteral("不存在!"), error);
        model.KNO = code;
        for (int i = 1; i <= 5 && i < fields.size(); ++i) {
            const QString aux = fields.at(i);
            if (aux.isEmpty())
                continue;
            const QString text = prefix + FormatString("的第%d层辅助科目＜%s＞", i, aux);
            // The first character of an auxiliary code is its group. A code "2005" in the first
            // auxiliary field fits only if the account's first group is 2; a first character that
            // is no digit gives -1.
            if (TextToInt(aux.left(1), -1) != target.GetAuxGroup(i - 1))
                return Refuse(text + QStringLiteral("错误!"), error);
            CCwPrj item(-1);
            const int auxLeaf = item.CheckLeafAccount(m_db, -1, &aux, unit, true, nullptr);
            if (auxLeaf == 0)
                return Refuse(text + QStringLiteral("不存在!"), error);
            if (auxLeaf == 2)
                return Refuse(text + QStringLiteral("不是末级科目!"), error);
            model.K[i - 1] = aux;
        }
    }

    QList<CVoucherLine> a;
    QList<CVoucherLine> b;
    // The balances of all patterns are gathered in one list before any counter-entry is made.
    for (const QString& pattern : tl.KNO.split(u';')) {
        if (!CollectTransferOutBalances(unit, month, pattern, a, error))
            return false;
    }
    // Without a transfer-in account there is no counter-entry, and the transfer-out lines stand
    // alone.
    if (!a.isEmpty() && !tl.MNO.isEmpty()) {
        // The index moves on only when the line is kept; after a removal the next line already
        // stands at the same index.
        for (int i = 0; i < a.size();) {
            CVoucherLine& from = a[i];
            CVoucherLine l = model;
            bool dropped = false;
            for (int p = 0; p < 5 && target.GetAuxGroupCount() > 0; ++p) {
                const int g = target.GetAuxGroup(p);
                if (g < 0)
                    continue;
                QString found;
                // Codes are matched by group, not by position: the source may keep the same group
                // in another place than the transfer-in account does.
                for (const QString& k : from.K) {
                    if (!k.isEmpty() && TextToInt(k.left(1), -1) == g) {
                        found = k;
                        break;
                    }
                }
                // The transfer-in account asks for a group that the source line does not have, so
                // the entry could not be completed; the whole template line is refused.
                if (found.isEmpty())
                    return Refuse(name + FormatString("的转出科目%s的", from.KNO)
                                      + FormatString("第%d个辅助核算位上是第%d辅助科目，", p + 1, g)
                                      + FormatString("与转入科目%s的辅助核算模式不一样！", model.KNO),
                                  error);
                // A code fixed in the template also works as a filter. With "2005" fixed, a source
                // line with "2007" in that group is taken out of the transfer altogether, and its
                // balance stays where it is.
                if (!model.K[p].isEmpty() && model.K[p] != found) {
                    dropped = true;
                    break;
                }
                l.K[p] = found;
            }
            if (dropped) {
                a.removeAt(i);
                continue;
            }
            from.MRY = model.MRY;
            // Same amounts on the other side, so each pair balances: a source entry of 250 debit
            // gives 250 credit here.
            l.F = -from.F;
            l.MY = from.MY;
            l.NU = from.NU;
            l.WB = from.WB;
            bool merged = false;
            for (CVoucherLine& other : b) {
                if (other.IsSameAccount(l)) {
                    other.AddSigned(l);
                    // Adding lines of opposite sides can turn the sum negative, so the direction
                    // is set right after each merge.
                    other.NormalizeDirection();
                    merged = true;
                    break;
                }
            }
            if (!merged)
                b.append(l);
            ++i;
        }
    }
    out += a;
    out += b;

    for (int i = 0; i < out.size();) {
        CVoucherLine& l = out[i];
        // An entry with a money amount stays as it is. The steps below concern entries that carry
        // nothing but NU or WB.
        if (!Near(l.MY, kTiny)) {
            ++i;
            continue;
        }
        if (Near(l.NU, kTiny) && Near(l.WB, kTiny)) {
            out.removeAt(i);
            continue;
        }
        l.NU *= l.F;
        l.WB *= l.F;
        CCwPrj account(1);
        if (account.LoadByKey(m_db, 1, l.KNO, nullptr, 0, unit, 0) > 0) {
            // An amount the account does not keep is set to zero, and an entry left empty by this
            // is dropped. If the account cannot be loaded, the entry stays.
            if (account.GetProperty(CCwPrj::P_QUANTITY) == 0)
                l.NU = 0;
            if (account.GetProperty(CCwPrj::P_FOREIGN) == 0)
                l.WB = 0;
            if (Near(l.NU, kTiny) && Near(l.WB, kTiny)) {
                out.removeAt(i);
                continue;
            }
        }
        ++i;
    }
    return true;
}

bool CLedgerBookContext::BuildCarryOverLines(const QString* unit, const QString& month, const CTransferTemplate& t,
                                             const QList<CTransferTemplateLine>* templateLines,
                                             QList<CVoucherLine>* out, QString* error)
{
    // Cleared first, so that text found after a failure comes from this run.
    if (error)
        error->clear();
    QList<CTransferTemplateLine> own;
    // Callers that already hold the template's lines pass them in, as the check does to avoid
    // reading them again for each unit.
    if (!templateLines) {
        bool ok = true;
        LoadTransferLines(t.N, own, &ok);
        if (!ok)
            return Refuse(m_db->LastError(), error);
        templateLines = &own;
    }
    QList<CVoucherLine> local;
    // The result list may be null when just success or failure is wanted.
    QList<CVoucherLine>& lines = out ? *out : local;
    lines.clear();
    for (const CTransferTemplateLine& tl : *templateLines) {
        // Stops at the first template line that fails. The entries of earlier lines are then still
        // in the list, so callers must go by the return value.
        if (!BuildTemplateLineEntries(unit, month, t, tl, lines, error))
            return false;
    }
    return true;
}

bool CLedgerBookContext::CheckCarryOverTemplates(const QString* unit, const QString& month, QString* status,
                                                 QString* report)
{
    if (status)
        status->clear();
    if (report)
        report->clear();
    QString timing = QStringLiteral("usetime='1'");
    // Month-end templates are due in each month; year-end templates join them in December, when
    // the month part of the text is 12.
    if (month.mid(4) == QStringLiteral("12"))
        timing = QStringLiteral("(%1 Or usetime='2')").arg(timing);
    QList<CTransferTemplate> templates;
    bool ok = true;
    LoadTransferTemplatesWhere(QStringLiteral("Where lb='0' And ") + timing, QStringLiteral("Order By N"), templates,
                               QVariantList(), &ok);
    // Stands as the result when no template is due, which counts as passed.
    if (status)
        *status = QStringLiteral("未定义");
    if (!ok) {
        const QString text = m_db->LastError();
        if (report)
            *report = text;
        else
            KxMessageBox(text, MB_OK | MB_ICONHAND);
        return false;
    }
    if (templates.isEmpty())
        return true;

    const QString given = unit ? *unit : GetCurrentUnitCode();
    CKxTabArray leaves;
    CKxDw units;
    units.LookupUnit(given, 4, &leaves, nullptr);
    QStringList codes;
    QStringList names;
    for (int i = 0; i < leaves.GetSize(); ++i) {
        codes.append(leaves[i].CodeValue());
        names.append(leaves[i].NameValue());
    }
    // A unit with no leaves under it is checked itself, without a name.
    if (codes.isEmpty()) {
        codes.append(given);
        names.append(QString());
    }
    QList<QList<CTransferTemplateLine>> lines;
    for (const CTransferTemplate& t : std::as_const(templates)) {
        QList<CTransferTemplateLine> l;
        // Read once here and used for all units below.
        LoadTransferLines(t.N, l, &ok);
        if (!ok) {
            if (report)
                *report = m_db->LastError();
            if (status)
                *status = QStringLiteral("未结平");
            return false;
        }
        lines.append(l);
    }
    QString text;
    for (int u = 0; u < codes.size(); ++u) {
        QString unitText;
        for (int i = 0; i < templates.size(); ++i) {
            QList<CVoucherLine> out;
            QString error;
            // A failure does not end the check; its text is collected, so the report covers all
            // units and templates in one go.
            if (!BuildCarryOverLines(&codes[u], month, templates[i], &lines[i], &out, &error)) {
                unitText += (error.isEmpty() ? m_db->LastError() : error) + u'\n';
            } else if (!out.isEmpty()) {
                unitText += FormatString("分录模板＜(%d)%s＞所指定的科目的余额未结平\n", templates[i].N, templates[i].NA);
            }
        }
        if (!unitText.isEmpty()) {
            // The heading is needed only to tell lower units apart from the one that was asked
            // for.
            if (codes[u] != given)
                text += FormatString("%s %s\n", codes[u], names[u]);
            text += unitText;
        }
    }
    if (status)
        *status = QStringLiteral("已结平");
    if (text.isEmpty())
        return true;
    text = QStringLiteral("应结平的账户未结平\n") + text;
    if (status)
        *status = QStringLiteral("未结平");
    if (report)
        *report = text;
    else
        KxMessageBox(text, MB_OK | MB_ICONHAND);
    return false;
}

bool CLedgerBookContext::CheckCarryOverTemplates(QString* message)
{
    // The month checked is the first one not yet closed in the context's data (December once
    // the year is closed), which is the month a period change or the year's carry-forward
    // is about to close.
    bool ok = true;
    const int year = m_db->QueryInt(QStringLiteral("Select Max(PY) From SysTab"), QString(), QVariantList(), &ok);
    const int closed =
        ok ? m_db->QueryInt(QStringLiteral("Select Max(MM) From SysTab Where PY=?"), QString(), QVariantList{year}, &ok) : 0;
    if (!ok) {
        if (message)
            *message = m_db->LastError();
        return false;
    }
    // With no month closed the result is 1, with five closed it is 6, and with twelve closed it
    // stays at 12.
    const int month = qBound(1, closed + 1, 12);
    QString status;
    QString report;
    // Passing a report string keeps the inner check from showing a message box; the caller decides
    // what to do with the text.
    const bool passed = CheckCarryOverTemplates(nullptr, FormatString("%04d%02d", year, month), &status, &report);
    if (!passed && message)
        *message = report;
    return passed;
}

// Returns -1 on failure, 0 when there is nothing to clear or the answer is not yes, and 1 after
// clearing. An answer of 0 makes it ask the user; IDYES goes ahead without a question.
int CLedgerBookContext::FixAccountingModes(int answer, int* quantities, int* foreign)
{
    struct Case
    {
        const char16_t* name;
        const char* column;
        // The place of the mode's character in LB, counted from 1 as Mid does.
        int position;
        int count = 0;
        // Kept from the count for the update, so that both work on the same condition.
        QString where;
    } cases[2] = {{u"数量", "NU", 7, 0, QString()}, {u"外币", "WB", 8, 0, QString()}};
    const QString book = GetLineTable(false);
    const QString chart = CCwPrj(m_nBook).GetTableName(m_nBook);
    QString text;
    for (Case& c : cases) {
        c.where = QStringLiteral(" Where abs(%1)>.001").arg(QLatin1String(c.column));
        // Limits the work to lines without auxiliary codes.
        for (int i = 0; i < 5; ++i)
            c.where += QStringLiteral(" And K%1=''").arg(i);
        c.where += QStringLiteral(" And KNO In (Select KNO From %1 Where Mid(LB,%2,1)='0')").arg(chart).arg(c.position);
        bool ok = true;
        c.count = m_db->QueryInt(QStringLiteral("Select Count(*) From ") + book + c.where, QString(), QVariantList(), &ok);
        if (!ok)
            return -1;
        if (c.count > 0) {
            const QString name = QString::fromUtf16(c.name);
            text += FormatString("有些科目未设置%s核算模式，但它却有%s非零的账簿记录，", name, name);
        }
    }
    // Handed out before the question, so a caller can pass an answer other than 0 and IDYES to
    // learn the counts without changing a line.
    if (quantities)
        *quantities = cases[0].count;
    if (foreign)
        *foreign = cases[1].count;
    if (text.isEmpty())
        return 0;
    if (answer == 0)
        answer = KxMessageBox(FormatString("%s式账%s要处理这些记录吗？", m_nBook == 1 ? QStringLiteral("复") : QStringLiteral("单"),
                                           text),
                              MB_YESNOCANCEL | MB_ICONHAND);
    if (answer != IDYES)
        return 0;
    // A lock that the caller already holds is used and left in place; only one taken here is given
    // back below.
    const bool locked = m_db->HoldsWriteLock();
    if (!locked && !m_db->LockExclusiveWrite(book, QStringLiteral("清除未设核算模式的数量外币")))
        return -1;
    bool done = false;
    {
        // The inner block ends the transaction object before the lock is released.
        CKxTransaction tx(m_db);
        done = tx.IsActive();
        for (const Case& c : cases) {
            // After one failed update the next is skipped and the commit is not reached, so the
            // two columns are cleared together or not at all.
            if (done && c.count > 0)
                done = m_db->ExecuteWithOptions(QStringLiteral("Update %1 Set %2=0").arg(book, QLatin1String(c.column)) + c.where,
                                     QString(), 128);
        }
        done = done && tx.Commit();
    }
    if (!locked)
        m_db->UnlockExclusiveWrite();
    if (!done)
        return -1;
    CKxLogTask(m_nBook, 5,
               FormatString("清除未设核算模式的账簿记录：数量%d条，外币%d条", cases[0].count, cases[1].count));
    return 1;
}

bool CLedgerBookContext::FixAccountingModes()
{
    // Declining the question counts as success here; only a failure gives FALSE.
    return FixAccountingModes(0, nullptr, nullptr) >= 0;
}
