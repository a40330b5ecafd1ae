// Year-begin balances: the year-begin rows (ye '0') of a leaf account and auxiliary combination
// together with the rows of earlier years make its balance at the start of the open year.
// Summing, listing, saving per account and unit, the check of rows that sit on a parent or a
// child, and deletion.

#include "VoucherRows.h"

#include "AccountingPeriods.h"
#include "CwPrj.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxDate.h"
#include "KxDw.h"
#include "KxNumber.h"
#include "KxOperationBackup.h"
#include "KxPrompt.h"
#include "KxRecordset.h"
#include "KxRights.h"
#include "KxSqlText.h"
#include "KxTabArray.h"
#include "KxTabState.h"
#include "KxTransaction.h"
#include "KxUnitServices.h"
#include "OperatingEnvironment.h"

#include <cmath>

namespace yearbegin {

int OpenYear() { return GetAppEnvironment().m_nPY; }
// Six digits, year and month, such as 202401. Periods are compared as text, which gives the right
// order because their width is fixed.
QString FirstPeriod() { return MakeYmdText(OpenYear(), 1); }

} // namespace yearbegin

// Reads the codes from m_line and puts net sums back into it. Rows count as F times the amount:
// 500 with F = 1 and 200 with F = -1 give MY = 300. The answer is the number of rows; 0 also
// stands for a failed query, with the amounts at zero.
int CLedgerBookContext::SumBalance(const QString* unit, const QString& period, bool yearBegin)
{
    m_line.MY = m_line.NU = m_line.WB = 0;
    m_line.F = 1;
    QString sql = QStringLiteral("Select Count(*),Sum(f*my),Sum(f*nu),Sum(f*wb) From ") + m_strLines
                  + QStringLiteral(" Where jc='0'") + BuildAccountWhere(2, unit, &m_line, true, true);
    QVariantList params;
    // For period 202401, yearBegin takes the year-begin rows and rows up to 202312, while the
    // other case takes rows up to and including 202401. An empty period sets no time limit.
    if (period.isEmpty()) {
        if (yearBegin)
            sql += QStringLiteral(" And YE='0'");
    } else {
        sql += yearBegin ? QStringLiteral(" And (YE='0' Or TT<?)") : QStringLiteral(" And TT<=?");
        params.append(period);
    }
    // One integer, three decimal and no text columns. The getters count within their own kind, so
    // GetDouble(0) is the second column of the query.
    CKxRecordset rs(1, 3, 0, m_db);
    if (!rs.Open(sql, QString(), BoundValues(params)) || rs.IsEOF())
        return 0;
    const int count = rs.GetInt(0);
    // In SQL a Sum over no rows is NULL, so the sums are read just when rows were counted.
    if (count != 0) {
        m_line.MY = rs.GetDouble(0);
        m_line.NU = rs.GetDouble(1);
        m_line.WB = rs.GetDouble(2);
    }
    return count;
}

int CLedgerBookContext::SumYearBeginBalance(const QString* unit)
{
    return SumBalance(unit, yearbegin::FirstPeriod(), true);
}

// Finds the stored ye='0' rows alone, so the amounts are those of the row and not the whole
// balance. With several matches the first becomes m_header and m_line. Without one, m_line keeps
// the codes asked for, with zero amounts and F = 1.
int CLedgerBookContext::LoadYearBeginLine(const QString* unit, bool prefix)
{
    const QString where = QStringLiteral("Where ye='0' And jc='0'") + BuildAccountWhere(2, unit, &m_line, prefix, prefix);
    const CVoucherLine asked = m_line;
    const int n = LoadVoucherRows(where, QString(), false);
    if (n > 0) {
        m_header = m_headers.first();
        m_line = m_lines.first();
    } else {
        m_line = asked;
        m_line.MY = m_line.NU = m_line.WB = 0;
        m_line.F = 1;
    }
    return n;
}

// Takes the amounts in m_line as the full opening balance, deletes the old year-begin row and
// inserts a recalculated one. Answers 1 when a row was written, 0 when none was needed and -1 when
// a check or statement failed. The work is done on the copy a, so the caller's m_line stays as
// entered.
int CLedgerBookContext::SaveYearBeginBalance(const QString* unit)
{
    const QString u = unit ? *unit : GetCurrentUnitCode();
    const CVoucherLine entered = m_line;
    CCwPrj chart(m_nBook);
    if (chart.CheckLeafAccount(m_db, m_nBook, &entered.KNO, &u) != 1)
        return -1;
    CCwPrj account(m_nBook);
    if (account.LoadByKey(m_db, m_nBook, entered.KNO, nullptr, CKxTab::MATCH_KEY, &u, 0) <= 0)
        return -1;
    if (account.GetAuxGroupCount() > 0) {
        // The first digit of an auxiliary code is its group and has to equal the group the account
        // sets for that position: with group 3, 3015 passes and 2015 is refused. An empty code
        // gives -1, another first character -2, so the two are told apart.
        for (int i = 0; i < 5; ++i) {
            const QString& code = entered.K[i];
            const int digit = code.isEmpty() ? -1 : (code.at(0).isDigit() ? code.at(0).digitValue() : -2);
            if (digit != account.GetAuxGroup(i))
                return -1;
            if (digit < 0)
                continue;
            CCwPrj aux(-1);
            if (aux.CheckLeafAccount(m_db, -1, &code, &u) != 1)
                return -1;
        }
    }
    const QString first = yearbegin::FirstPeriod();
    CLedgerBookContext a(m_db, m_nBook);
    a.m_line = entered;
    a.m_header = m_header;
    const int found = a.LoadYearBeginLine(&u, false);
    // An existing row stays with the unit it was saved under; a new one goes to u.
    const QString target = found > 0 ? a.m_header.HDO : u;
    if (!CheckLeafUnit(target, nullptr))
        return -1;
    // Delete and insert share one transaction, because between them the account has no year-begin
    // row. An error return after the delete leaves it uncommitted.
    CKxTransaction tx(m_db);
    if (!tx.IsActive())
        return -1;
    CAccountingPeriods periods(m_db, m_nBook);
    if (found > 0) {
        if (!m_db->Execute(QStringLiteral("Delete From ") + m_strLines + QStringLiteral(" Where ye='0' And jc='0'")
                               + BuildAccountWhere(2, &u, &a.m_line, false, false),
                           QString(), QVariantList(), 128, true))
            return -1;
        // A row dated after the first period of the open year is moved back to it; an earlier one
        // keeps its period.
        if (a.m_header.TT > first) {
            a.m_header.TT = first;
            a.m_header.T = periods.GetMonthDate(first.left(4).toInt(), 1, 0);
        }
    } else {
        a.m_header.Clear();
        a.m_line = entered;
        a.m_line.MRY = QStringLiteral("    年初余额");
        a.m_line.DZ = 3;
        a.m_line.F = 1;
        a.m_header.MK = 4;
        a.m_header.TT = first;
        bool ok = true;
        const QString earliest = m_db->QueryStringAndCount(QStringLiteral("Min(TT) From ") + m_strLines
                                                               + BuildAccountWhere(1, &u, &a.m_line, false, false),
                                                           QString(), QVariantList(), nullptr, 255, &ok)
                                     .trimmed();
        if (!ok)
            return -1;
        // If the account has rows from before the open year, the new row goes to the first month
        // of the oldest year: with rows from 202203 on and 2024 open it gets 202201, otherwise
        // 202401.
        if (!earliest.isEmpty() && earliest.left(4) + QStringLiteral("01") < a.m_header.TT)
            a.m_header.TT = earliest.left(4) + QStringLiteral("01");
        a.m_header.T = periods.GetMonthDate(a.m_header.TT.left(4).toInt(), 1, 0);
        a.m_header.HDO = u;
    }
    // The rows of earlier years stay; the year-begin row makes up the rest of the balance.
    CKxRecordset rs(0, 3, 0, m_db);
    if (!rs.Open(QStringLiteral("Select Sum(F*MY),Sum(F*NU),Sum(F*WB) From ") + m_strLines
                     + QStringLiteral(" Where jc='0' And ye<>'0' And TT<?") + BuildAccountWhere(2, &u, &a.m_line, false, false),
                 QString(), BoundValues({first})))
        return -1;
    const double earlierMy = rs.IsEOF() ? 0 : rs.GetDouble(0);
    const double earlierNu = rs.IsEOF() ? 0 : rs.GetDouble(1);
    const double earlierWb = rs.IsEOF() ? 0 : rs.GetDouble(2);
    rs.Close();
    // A direction of 0 counts as 1. Signed values are subtracted and then turned to the direction
    // of the row: 1000 entered with F = 1 and 600 from earlier years leave 400. If the stored row
    // has F = -1, MY becomes -400, and F times MY is 400 again.
    const int f = a.m_line.F == 0 ? 1 : a.m_line.F;
    const int fe = entered.F == 0 ? 1 : entered.F;
    a.m_line.F = f;
    a.m_line.MY = (fe * entered.MY - earlierMy) * f;
    a.m_line.NU = (fe * entered.NU - earlierNu) * f;
    a.m_line.WB = (fe * entered.WB - earlierWb) * f;
    a.m_line.OPNO = KxContext().GetOperatorCode();
    // With nothing left to store, committing the deletion is the whole save. Absolute values keep
    // amounts of opposite sign from cancelling out.
    if (std::fabs(a.m_line.MY) + std::fabs(a.m_line.NU) + std::fabs(a.m_line.WB) < KX_ZERO_TOLERANCE)
        return tx.Commit() ? 0 : -1;
    if (!a.InsertLine(0, 0, 0, false, 128) || !tx.Commit())
        return -1;
    return 1;
}

// Lists the year-begin rows whose codes lie above or below those in m_line, then deletes them by
// the same condition. The list goes into shown or else into a message box; the deletion follows in
// both cases. Answers the number of rows listed, 0 for none, -1 on failure.
int CLedgerBookContext::CheckYearBeginAccounts(const QString* unit, QString* shown)
{
    QString where = QStringLiteral("Where ye='0' And jc='0'");
    for (int c = -1; c < 5; ++c) {
        const QString code = c < 0 ? m_line.KNO : m_line.K[c];
        if (code.isEmpty())
            continue;
        const QString column = QStringLiteral("rtrim(") + (c < 0 ? QStringLiteral("KNO") : QStringLiteral("K") + QString::number(c))
                               + u')';
        const QString n = QString::number(code.size());
        // A row matches if its code is longer and begins with this one, or is shorter and is a
        // beginning of this one. For 1001 that finds 100101 and 10, but neither 1001 nor 1002.
        const QString literal = KxSqlLiteral(code, m_db);
        where += QStringLiteral(" And ((") + column + QStringLiteral(" Like ") + KxLikePrefix(code, m_db)
                 + QStringLiteral(" And Len(") + column + QStringLiteral(")>") + n + QStringLiteral(") Or (Len(") + column
                 + QStringLiteral(")<") + n + QStringLiteral(" And Left(") + literal + QStringLiteral(",Len(") + column
                 + QStringLiteral("))=") + column + QStringLiteral("))");
    }
    where += AppendUnitTreeCondition(2, unit);
    CLedgerBookContext rows(m_db, m_nBook);
    bool ok = true;
    const int n = rows.LoadVoucherRows(where, QString(), false, QVariantList(), &ok);
    if (!ok)
        return -1;
    if (n == 0)
        return 0;
    QString text = QStringLiteral("只有末级科目才有年初余额，下列年初余额记录的科目不正常：\n");
    for (const CVoucherLine& l : std::as_const(rows.m_lines))
        text += l.GetKeyText() + QStringLiteral("\t\t") + FormatNumber(l.MY, 0, 0, 2) + u'\n';
    text += QStringLiteral("系统将强制删除他们，请记住上述科目，并视需要调整年初余额！");
    if (shown)
        *shown = text;
    else
        KxMessageBox(text);
    CKxTransaction tx(m_db);
    if (!tx.IsActive()
        || !m_db->Execute(QStringLiteral("Delete From ") + m_strLines + u' ' + where, QString(), QVariantList(), 128, true)
        || !tx.Commit())
        return -1;
    return n;
}

// Deletes year-begin rows and rows of earlier years for the account prefixes in codes, separated
// by semicolons. Answers 1 after the commit and 0 otherwise, also when the user declines. With
// target set, the texts go there and the deletion runs without the confirmation and the backup
// step.
int CLedgerBookContext::DeleteYearBeginBalances(const QString& unitCode, const QString& codes, QString* target)
{
    if (!RequireRight(m_nBook, QStringLiteral("03"), target))
        return 0;
    QStringList list = codes.split(u';', Qt::SkipEmptyParts);
    for (QString& c : list)
        c = c.trimmed();
    // No codes means all accounts: one empty prefix makes the loops below run once.
    if (list.isEmpty())
        list.append(QString());
    const QString year = QString::number(yearbegin::OpenYear());
    QStringList sets;
    int total = 0;
    for (const QString& code : std::as_const(list)) {
        // Compared as text with the bare year, 202312 sorts before 2024 and 202401 after it. The
        // text starts at From, so that the count and the later deletion use the same condition.
        const QString set = QStringLiteral(" From ") + m_strLines + QStringLiteral(" Where jc='0' And (TT<")
                            + KxSqlLiteral(year, m_db) + QStringLiteral(" Or ye='0') And KNO Like ")
                            + KxLikePrefix(code, m_db) + AppendUnitTreeCondition(2, nullptr);
        bool ok = true;
        total += m_db->QueryInt(QStringLiteral("Select Count(*)") + set, QString(), QVariantList(), &ok);
        if (!ok) {
            if (target)
                *target = m_db->LastError();
            return 0;
        }
        sets.append(set);
    }
    if (total < 1) {
        const QString none = QStringLiteral("没有年初余额可删除！");
        if (target)
            *target = none;
        else
            KxMessageBox(none);
        return 0;
    }
    QString question;
    if (!unitCode.isEmpty()) {
        CKxTabArray found;
        if (CKxDw().LookupUnit(unitCode, 0, &found, nullptr) <= 0 || found.GetSize() == 0)
            return 0;
        question = u'(' + unitCode + u')' + found[0].NameValue() + QStringLiteral("的");
    } else if (KxTabState().Units().GetSize() > 0) {
        question = QStringLiteral("所有单位的");
    }
    if (list.size() > 1)
        question += QStringLiteral("这") + QString::number(list.size()) + QStringLiteral("个科目");
    if (list.first().isEmpty()) {
        question += QStringLiteral("所有科目");
    } else {
        CCwPrj account(m_nBook);
        if (account.LoadByKey(m_db, m_nBook, list.first(), nullptr, CKxTab::MATCH_KEY, nullptr, 0) <= 0)
            return 0;
        question += QStringLiteral("科目“") + account.GetCodeNameText() + QStringLiteral("”");
    }
    question += QStringLiteral("的年初余额(或往年账簿记录)共有") + QString::number(total) + QStringLiteral("条记录。");
    if (target) {
        *target = question;
    } else {
        if (KxMessageBox(question + QStringLiteral("真的要删除吗？"), MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES)
            return 0;
        if (!KxBackupBeforeOperation())
            return 0;
    }
    CKxTransaction tx(m_db);
    if (!tx.IsActive())
        return 0;
    for (const QString& set : std::as_const(sets)) {
        if (!m_db->Execute(QStringLiteral("Delete") + set, QString(), QVariantList(), 128, true))
            return 0;
    }
    return tx.Commit() ? 1 : 0;
}

// Gives m_lines one line per entry of accounts, in the same order, so the two can be paired by
// index. Codes have to match exactly, so a parent gets nothing from its sub-accounts here. m_line
// serves as the work line and is overwritten. A failed query answers 0 with both lists empty.
int CLedgerBookContext::LoadYearBeginTotals(const QString& prefix, const QList<CCwPrj>& accounts)
{
    m_lines.clear();
    m_headers.clear();
    CKxRecordset rs(0, 3, 1, m_db);
    const QString sql = QStringLiteral("Select sum(F*MY),sum(F*NU),sum(F*WB),rtrim(KNO) From ") + m_strLines
                        + QStringLiteral(" Where (TT<? Or ye='0') And jc='0' And KNO Like ") + KxLikePrefix(prefix, m_db)
                        + AppendUnitTreeCondition(2, nullptr) + QStringLiteral(" Group By rtrim(KNO) Order By rtrim(KNO)");
    if (!rs.Open(sql, QString(), BoundValues({QString::number(yearbegin::OpenYear())})))
        return 0;
    QList<CVoucherLine> sums;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        CVoucherLine l;
        l.KNO = rs.GetString(0);
        l.MY = rs.GetDouble(0);
        l.NU = rs.GetDouble(1);
        l.WB = rs.GetDouble(2);
        l.F = 1;
        sums.append(l);
    }
    for (const CCwPrj& account : accounts) {
        m_line.Clear();
        m_line.F = account.Direction();
        for (const CVoucherLine& s : std::as_const(sums)) {
            if (s.KNO == account.CodeValue())
                m_line.AddSigned(s);
        }
        m_lines.append(m_line);
    }
    return int(m_lines.size());
}

// Makes one line per account and auxiliary combination, with the amounts turned to direction: a
// net sum of -500 and direction -1 give MY = 500 with F = -1, and F times MY is still -500.
int CLedgerBookContext::SumByAccount(int direction, const QString& prefix)
{
    m_lines.clear();
    m_headers.clear();
    QString columns = QStringLiteral("rtrim(KNO)");
    for (int i = 0; i < 5; ++i)
        columns += QStringLiteral(",rtrim(K") + QString::number(i) + u')';
    CKxRecordset rs(0, 3, 6, m_db);
    const QString sql = QStringLiteral("Select sum(F*MY),sum(F*NU),sum(F*WB),") + columns + QStringLiteral(" From ")
                        + m_strLines + QStringLiteral(" Where (TT<? Or ye='0') And jc='0' And KNO Like ")
                        + KxLikePrefix(prefix, m_db) + AppendUnitTreeCondition(2, nullptr) + QStringLiteral(" Group By ")
                        + columns + QStringLiteral(" Order By ") + columns;
    if (!rs.Open(sql, QString(), BoundValues({QString::number(yearbegin::OpenYear())})))
        return 0;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        CVoucherLine l;
        l.KNO = rs.GetString(0);
        for (int i = 0; i < 5; ++i)
            l.K[i] = rs.GetString(1 + i);
        l.MY = rs.GetDouble(0) * direction;
        l.NU = rs.GetDouble(1) * direction;
        l.WB = rs.GetDouble(2) * direction;
        l.F = direction;
        m_lines.append(l);
    }
    // A line without auxiliary codes is dropped when the same account also has lines with them.
    // Looking ahead is enough, because the query sorts by account and then by auxiliary code, with
    // empty codes first. After a removal i stays, since the next line has moved into its place.
    for (int i = 0; i < m_lines.size();) {
        bool redundant = false;
        if (!m_lines.at(i).HasAuxiliaryCodes()) {
            for (int j = i + 1; j < m_lines.size() && !redundant; ++j)
                redundant = m_lines.at(j).KNO == m_lines.at(i).KNO && m_lines.at(j).HasAuxiliaryCodes();
        }
        if (redundant)
            m_lines.removeAt(i);
        else
            ++i;
    }
    return int(m_lines.size());
}

// Fills three texts per record, in the order quantity, foreign amount and money, and appends a
// total to records when there are several. If the query fails, the texts stay empty.
int CLedgerBookContext::LoadYearBeginByAccount(const QString& unitCode, const QString& prefix, QList<CCwPrj>& records,
                                               QList<QStringList>& cells)
{
    if (records.size() > 1) {
        CCwPrj total(m_nBook);
        total.CodeValue() = prefix;
        total.NameValue() = QStringLiteral("合计");
        total.Direction() = 1;
        records.append(total);
    }
    // Tested after the append: two accounts have become three records with the total at 2, while a
    // single account gives -1.
    const int totalAt = records.size() > 1 ? int(records.size()) - 1 : -1;
    cells = QList<QStringList>(records.size(), QStringList{QString(), QString(), QString()});
    QString sql = QStringLiteral("Select Sum(F*NU),Sum(F*WB),Sum(F*MY),rtrim(KNO) From ") + m_strLines
                  + QStringLiteral(" Where (TT<? Or ye='0') And jc='0'");
    if (!prefix.isEmpty())
        sql += QStringLiteral(" And KNO Like ") + KxLikePrefix(prefix, m_db);
    sql += AppendUnitTreeCondition(2, &unitCode) + QStringLiteral(" Group By rtrim(KNO)");
    CKxRecordset rs(0, 3, 1, m_db);
    if (!rs.Open(sql, QString(), BoundValues({QString::number(yearbegin::OpenYear())})))
        return int(records.size());
    for (; !rs.IsEOF(); rs.MoveNext()) {
        for (int i = 0; i < records.size(); ++i) {
            const CCwPrj& r = records.at(i);
            // A query row goes to the record with exactly its code and also to the total, even if
            // no record has that code.
            if (i != totalAt && r.CodeValue() != rs.GetString(0))
                continue;
            QStringList& c = cells[i];
            if (r.HasQuantity() && !r.Text(CCwPrj::kQuantityUnit).isEmpty())
                c[0] = QString::asprintf("%lf", TextToDouble(c[0]) + rs.GetDouble(0));
            if (r.HasForeign() && !r.Text(CCwPrj::kCurrency).isEmpty())
                c[1] = QString::asprintf("%lf", TextToDouble(c[1]) + rs.GetDouble(1));
            // Rounding at each step keeps binary fractions from building up over many rows.
            c[2] = QString::asprintf("%.2lf", RoundDouble(RoundDouble(TextToDouble(c[2]), 2) + rs.GetDouble(2), 2));
        }
    }
    if (totalAt >= 0) {
        const QStringList& c = cells[totalAt];
        // The total takes its direction from the first non-zero sum among quantity, foreign amount
        // and money. With money alone at -250.00 the direction is -1 and 250.00 is shown.
        int sign = CompareToZero(TextToDouble(c[0]));
        if (sign == 0)
            sign = CompareToZero(TextToDouble(c[1]));
        if (sign == 0)
            sign = CompareToZero(TextToDouble(c[2]));
        records[totalAt].Direction() = sign;
    }
    // Until here the cells hold signed sums, which the total's sign was taken from; now they
    // become amounts on the side of each record's direction.
    for (int i = 0; i < records.size(); ++i) {
        QStringList& c = cells[i];
        const int f = records.at(i).Direction();
        for (int k = 0; k < 2; ++k) {
            if (!c[k].isEmpty())
                c[k] = FormatNumber(TextToDouble(c[k]) * f, 0, 0, 6);
        }
        if (!c[2].isEmpty())
            c[2] = QString::asprintf("%.2lf", RoundDouble(TextToDouble(c[2]) * f, 2));
    }
    if (totalAt >= 0)
        records[totalAt].CodeValue().clear();
    return int(records.size());
}
