// Auxiliary-ledger sums and the bank reconciliation statement.

#include "LedgerSums.h"

#include "AccountingPeriods.h"
#include "KxDatabase.h"
#include "KxNumber.h"
#include "KxRecordset.h"
#include "KxSqlText.h"
#include "KxText.h"
#include "KxUnitServices.h"
#include "OperatingEnvironment.h"

#include <algorithm>
#include <cmath>

namespace {

// Turns a query on the auxiliary ledger into SQL and shapes the results into sums, code
// combinations and a bank reconciliation statement. BuildAuxLedgerWhere is the shared base:
// SumAuxLedger and ListAuxCombinations both put its clause behind their own select lists, so a
// filter changed there changes both. The clause has just an upper date bound; the period and year
// conditions come back separately for use inside the sums. Code lists are split at semicolons and
// empty pieces dropped, so ";101;;" means 101 alone. The reconciliation and the usage check build
// their own statements.
QStringList AuxCodeList(const QString& list)
{
    QStringList out;
    for (const QString& c : list.split(u';')) {
        if (!c.isEmpty())
            out.append(c);
    }
    return out;
}

} // namespace

// The returned clause has no lower date bound on purpose: a balance needs every row up to the last
// date. The lower bound is in the period condition, which a caller puts into a "case when" so that
// turnover and balance come from one pass over the table. Either output pointer may be null.
QString CLedgerBookContext::BuildAuxLedgerWhere(const CAuxLedgerQuery& q, QString* yearCondition,
                                                QString* periodCondition) const
{
    const QString& first = q.dates[0];
    const QString& last = q.dates[1];
    QString year;
    QString period;
    QString upTo;
    // The length of the first bound picks the column for both: six characters are a month,
    // compared with TT, and anything else is a day, compared with T. The bounds are compared as
    // text, which gives date order as long as both have the same form.
    if (first.size() == 6) {
        // The year condition has no end of its own. Together with the upper bound in the clause it
        // gives the year to date: for 202403 to 202405 it takes the rows of 2024 up to 202405.
        year = QStringLiteral("Left(TT,4)=") + KxSqlLiteral(first.left(4), m_db);
        period = first == last ? QStringLiteral("TT=") + KxSqlLiteral(first, m_db)
                               : QStringLiteral("TT>=") + KxSqlLiteral(first, m_db) + QStringLiteral(" And TT<=")
                                     + KxSqlLiteral(last, m_db);
        upTo = QStringLiteral("TT<=") + KxSqlLiteral(last, m_db);
    } else {
        period = first == last ? QStringLiteral("T=") + KxSqlLiteral(first, m_db)
                               : QStringLiteral("T>=") + KxSqlLiteral(first, m_db) + QStringLiteral(" And T<=")
                                     + KxSqlLiteral(last, m_db);
        upTo = QStringLiteral("T<=") + KxSqlLiteral(last, m_db);
        // A range that begins after the open year's last day belongs to the next year.
        int y = GetAppEnvironment().m_nPY;
        const QString yearEnd = CAccountingPeriods(m_db, m_nBook).GetMonthDate(y, 12, 1);
        // If the year end cannot be found the open year is kept. With 2024 open and ending on
        // 20241231, a range from 20250110 is counted under 2025, while one from 20241220 stays
        // under 2024 even if it runs on into January.
        if (!yearEnd.isEmpty() && first > yearEnd)
            ++y;
        year = QStringLiteral("Left(TT,4)=") + KxSqlLiteral(QString::number(y), m_db);
    }
    if (yearCondition)
        *yearCondition = year;
    if (periodCondition)
        *periodCondition = period;
    QString where = QStringLiteral("Where ") + upTo;
    // Equal flags, both set or both clear, put no condition on JC. Just when one of the two is set
    // are the rows narrowed to that kind.
    if (q.ownLines != q.externalLines)
        where += q.ownLines ? QStringLiteral(" And JC='0'") : QStringLiteral(" And JC='1'");
    if (!q.includeUnreviewed)
        where += QStringLiteral(" And MK='4'");
    // An item column holds the group digit followed by the item code. With groups[1] = 3 and
    // codes[1] = "01;02" the condition is K1 beginning with 301 or with 302. A negative group
    // leaves the column unfiltered.
    for (int j = 0; j < 5; ++j) {
        if (q.groups[j] < 0)
            continue;
        const QString column = QStringLiteral("K") + QString::number(j);
        const QString group = QString::number(q.groups[j]);
        const QStringList codes = AuxCodeList(q.codes[j]);
        // A group without codes means the whole group, so the digit alone is the prefix. Rows with
        // an empty column still drop out.
        if (codes.isEmpty()) {
            where += QStringLiteral(" And ") + column + QStringLiteral(" Like ") + KxLikePrefix(group, m_db);
            continue;
        }
        QStringList parts;
        for (const QString& c : codes)
            parts.append(column + QStringLiteral(" Like ") + KxLikePrefix(group + c, m_db));
        where += QStringLiteral(" And (") + parts.join(QStringLiteral(" Or ")) + u')';
    }
    // The sixth list holds account prefixes, not item codes, so it has no group digit in front and
    // goes against KNO.
    const QStringList accounts = AuxCodeList(q.codes[5]);
    if (!accounts.isEmpty()) {
        QStringList parts;
        // Each prefix also as a range, which the file kind's index on KNO can seek (a LIKE alone
        // it cannot); the LIKE keeps the exact meaning.
        for (const QString& c : accounts)
            parts.append(QStringLiteral("(KNO>=") + KxSqlLiteral(c, m_db) + QStringLiteral(" And KNO<")
                         + KxSqlLiteral(c + QStringLiteral("\U0010FFFF"), m_db) + QStringLiteral(" And KNO Like ")
                         + KxLikePrefix(c, m_db) + u')');
        where += QStringLiteral(" And (") + parts.join(QStringLiteral(" Or ")) + u')';
    }
    where += AppendUnitTreeCondition(2, nullptr);
    // The first list of units includes, the second excludes. Both are prefixes joined by Or, so
    // the parentheses are needed for the Not to cover the whole list and for the And before it to
    // bind correctly.
    for (int k = 0; k < 2; ++k) {
        const QStringList units = AuxCodeList(q.units[k]);
        if (units.isEmpty())
            continue;
        QStringList parts;
        for (const QString& c : units)
            parts.append(QStringLiteral("HDO Like ") + KxLikePrefix(c, m_db));
        where += QStringLiteral(" And ") + (k ? QStringLiteral("Not") : QString()) + u'('
                 + parts.join(QStringLiteral(" Or ")) + u')';
    }
    return where;
}

// Adds up to three records for each group the database returns, one for each value kind that is
// not zero. New records go behind those already in sums, which is not cleared here, and a failed
// query leaves it as it was.
bool CLedgerBookContext::SumAuxLedger(const CAuxLedgerQuery& q, QList<CAuxLedgerSum>& sums)
{
    QString year;
    QString period;
    const QString where = BuildAuxLedgerWhere(q, &year, &period);
    // Whole months come from the period sums; a day range from the lines.
    const bool fromSums = q.dates[0].size() == 6 && q.dates[1].size() == 6;
    // The key columns keep their places; those not grouped by are selected empty.
    const int levels = std::clamp(q.groupLevels, 0, 5);
    // The select list and the Group By list must grow together, since a column selected without
    // being grouped by is an error in SQL. An unused level therefore becomes a constant empty
    // text, which keeps the positions read below the same for any number of levels.
    QString keys = QStringLiteral("Rtrim(KNO)");
    QString groupBy = QStringLiteral("KNO");
    for (int i = 0; i < 5; ++i) {
        const QString column = QStringLiteral("K") + QString::number(i);
        keys += i < levels ? QStringLiteral(",Rtrim(") + column + u')' : QStringLiteral(",''");
        if (i < levels)
            groupBy += u',' + column;
    }
    // Just the full breakdown also separates the rows by Jc and bz. With fewer levels these are
    // folded together and both fields come back empty.
    if (levels == 5) {
        keys += QStringLiteral(",Rtrim(Jc),Rtrim(bz)");
        groupBy += QStringLiteral(",Jc,bz");
    } else {
        keys += QStringLiteral(",'',''");
    }
    QStringList columns;
    // The order MY, NU, WB is the kind number 0, 1, 2 in the result. Each kind takes five columns
    // in a row: balance, period debit, period credit, year debit, year credit. The reading loop
    // relies on this order.
    for (const char* v : {"MY", "NU", "WB"}) {
        const QString value = QString::fromLatin1(v);
        // The sums table has separate debit and credit columns, while a line has one value and a
        // direction F. A line with F=-1 and MY=80 gives 0 to the debit, 80 to the credit and -80
        // to the balance.
        const QString d = fromSums ? QStringLiteral("D") + value : QStringLiteral("(case when F=1 then ") + value + QStringLiteral(" else 0 end)");
        const QString c = fromSums ? QStringLiteral("C") + value : QStringLiteral("(case when F=-1 then ") + value + QStringLiteral(" else 0 end)");
        columns << (fromSums ? QStringLiteral("Sum(D%1-C%1)").arg(value) : QStringLiteral("Sum(F*%1)").arg(value));
        for (const QString& condition : {period, year}) {
            // Rows with YE='0' are kept out of the debits and credits but not out of the balance
            // column, so the balance can differ from zero where there is no turnover at all.
            columns << QStringLiteral("Sum(case when YE<>'0' And ") + condition + QStringLiteral(" then ") + d
                           + QStringLiteral(" else 0 end)")
                    << QStringLiteral("Sum(case when YE<>'0' And ") + condition + QStringLiteral(" then ") + c
                           + QStringLiteral(" else 0 end)");
        }
    }
    const QString sql = QStringLiteral("Select ") + columns.join(u',') + u',' + keys + QStringLiteral(" From ")
                        + (fromSums ? GetBookSumTable(m_nBook) : m_strLines) + u' ' + where
                        + QStringLiteral(" Group By ") + groupBy;
    // The recordset is told the column types in order: no integers, fifteen doubles, eight texts.
    // Its getters count within each type, so GetString(0) is the account although fifteen columns
    // stand before it.
    CKxRecordset rs(0, 15, 8, m_db);
    if (!rs.Open(sql))
        return false;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        for (int kind = 0; kind < 3; ++kind) {
            double v[5];
            bool zero = true;
            for (int i = 0; i < 5; ++i) {
                // Kind 1 reads the doubles 5 to 9, kind 2 the doubles 10 to 14.
                v[i] = rs.GetDouble(kind * 5 + i);
                zero = zero && std::fabs(v[i]) <= 1e-6;
            }
            // All five values must be near zero for the kind to be dropped. A balance of 0 with a
            // period debit and credit of 100 each is still reported.
            if (zero)
                continue;
            CAuxLedgerSum s;
            s.KNO = rs.GetString(0);
            for (int i = 0; i < 5; ++i) {
                s.K[i] = rs.GetString(1 + i);
                bool shown = false;
                for (int slot : q.shownSlots)
                    shown = shown || slot == i;
                // A shown slot without a code gets a visible mark. This also reaches a slot beyond
                // the grouping levels, because its column was selected as an empty text.
                if (shown && s.K[i].isEmpty())
                    s.K[i] = QStringLiteral("--");
            }
            s.jc = rs.GetString(6);
            s.bz = rs.GetString(7);
            s.kind = kind;
            s.book = m_nBook == 1 ? 1 : 2;
            s.balance = v[0];
            s.periodDebit = v[1];
            s.periodCredit = v[2];
            s.yearDebit = v[3];
            s.yearCredit = v[4];
            sums.append(s);
        }
    }
    return true;
}

// Appends the statement to lines only after every sum and both lists have been read, so an early
// return adds nothing. Side 0 is the book's own column, filled from lines with DZ='2', and side 1
// is the other party's, filled from those with DZ='1'.
void CLedgerBookContext::BuildBankReconciliation(const QString dates[2], const QString& account, double otherBalance,
                                                 QList<CReconciliationStatementLine>& lines)
{
    // Every sum and list takes the book's own lines only, so that the listed items add up to
    // the sums above them.
    const QString units = AppendUnitCondition(2, nullptr);
    const QString kno = KxSqlLiteral(account, m_db);
    const QString range = QStringLiteral(" And T>=") + KxSqlLiteral(dates[0], m_db) + QStringLiteral(" And T<=")
                          + KxSqlLiteral(dates[1], m_db) + QStringLiteral(" And YE<>'0' And jc='0'");
    // A sum that cannot be read leaves the statement empty rather than showing it as 0.
    bool read = true;
    auto sum = [&](const QString& expression, const QString& condition) {
        bool ok = false;
        const double value = m_db->QueryDoubleAndCount(expression + QStringLiteral(" From ") + m_strLines
                                                           + QStringLiteral(" Where KNO=") + kno + condition + units,
                                                       QString(), QVariantList(), nullptr, &ok);
        read = read && ok;
        return value;
    };
    // The balance before adjustment has no lower date and no YE condition, unlike the item sums,
    // so it carries everything up to the end date. Lines with DZ='2' are left out here because
    // they are added as adjustments further down.
    const double own = sum(QStringLiteral("Sum(F*MY)"), QStringLiteral(" And T<=") + KxSqlLiteral(dates[1], m_db)
                                                             + QStringLiteral(" And DZ<>'2' And jc='0'"));
    // The first index is the side, the second is 0 for receipts (F=1) and 1 for payments (F=-1).
    const double sideSums[2][2] = {
        {sum(QStringLiteral("Sum(MY)"), range + QStringLiteral(" And F=1 And DZ='2'")),
         sum(QStringLiteral("Sum(MY)"), range + QStringLiteral(" And F=-1 And DZ='2'"))},
        {sum(QStringLiteral("Sum(MY)"), range + QStringLiteral(" And F=1 And DZ='1'")),
         sum(QStringLiteral("Sum(MY)"), range + QStringLiteral(" And F=-1 And DZ='1'"))}};
    if (!read)
        return;

    // Each side's column: its receipts, the heading of its payments, its payments.
    QList<CReconciliationStatementLine> columns[2];
    for (int side = 0; side < 2; ++side) {
        CKxRecordset rs(1, 1, 2, m_db);
        // Sorting by -1*F puts the receipts before the payments, and by date within each. The
        // heading for payments depends on this, as it goes in at the first row that is not a
        // receipt.
        if (!rs.Open(QStringLiteral("Select F,MY,Rtrim(T),Rtrim(MRY) From ") + m_strLines + QStringLiteral(" Where KNO=")
                     + kno + range + QStringLiteral(" And DZ=") + (side ? QStringLiteral("'1'") : QStringLiteral("'2'"))
                     + units + QStringLiteral(" Order By -1*F,T")))
            return;
        bool headed = false;
        auto heading = [&] {
            CReconciliationStatementLine cell;
            cell.ownText = QStringLiteral("减：未达支出");
            cell.ownAmount = sideSums[side][1];
            columns[side].append(cell);
            headed = true;
        };
        for (; !rs.IsEOF(); rs.MoveNext()) {
            if (rs.GetInt(0) != 1 && !headed)
                heading();
            const QString t = rs.GetString(0);
            CReconciliationStatementLine cell;
            // A day such as 20240315 becomes 2024.03.15.
            cell.ownDate = t.left(4) + u'.' + t.mid(4, 2) + u'.' + t.mid(6);
            cell.ownText = rs.GetString(1);
            cell.ownAmount = rs.GetDouble(0);
            columns[side].append(cell);
        }
        // With no payments the loop never reaches the heading, so it is added here. Each column
        // thus holds at least that one cell.
        if (!headed)
            heading();
    }

    CReconciliationStatementLine line;
    line.ownText = QStringLiteral("调节前本账户余额");
    line.ownAmount = own;
    line.otherText = QStringLiteral("调节前对方账户余额");
    line.otherAmount = otherBalance;
    lines.append(line);
    // The heading for receipts is one row shared by both sides, since both lists of receipts begin
    // right below it. The payments begin at different heights, so their headings belong to the
    // columns.
    line.ownText = line.otherText = QStringLiteral("加：未达收入");
    line.ownAmount = sideSums[0][0];
    line.otherAmount = sideSums[1][0];
    lines.append(line);
    // The columns are set side by side by position alone; two items in one row need not have
    // anything to do with each other. The shorter column leaves its cells unset.
    const qsizetype count = qMax(columns[0].size(), columns[1].size());
    for (qsizetype k = 0; k < count; ++k) {
        CReconciliationStatementLine item;
        if (k < columns[0].size()) {
            item.ownDate = columns[0].at(k).ownDate;
            item.ownText = columns[0].at(k).ownText;
            item.ownAmount = columns[0].at(k).ownAmount;
        }
        // Both columns were filled through the own fields, so the second is moved to the other
        // fields here.
        if (k < columns[1].size()) {
            item.otherDate = columns[1].at(k).ownDate;
            item.otherText = columns[1].at(k).ownText;
            item.otherAmount = columns[1].at(k).ownAmount;
        }
        lines.append(item);
    }
    line.Clear();
    line.ownText = QStringLiteral("调节后本账户余额");
    // Receipts are added and payments taken off on both sides. An own balance of 1000 with
    // receipts of 200 and payments of 50 gives 1150, and another party's balance of 1200 with
    // payments of 50 gives 1150 as well, so the two agree.
    line.ownAmount = RoundDouble(own + sideSums[0][0] - sideSums[0][1], 2);
    line.otherText = QStringLiteral("调节后对方账户余额");
    line.otherAmount = RoundDouble(otherBalance + sideSums[1][0] - sideSums[1][1], 2);
    lines.append(line);
}

// Leaves its answer in m_line and returns 1 if at least one of the two tables has lines with
// items, otherwise 0.
int CLedgerBookContext::ListAuxUsage()
{
    m_line.Clear();
    bool found = false;
    // Left() gives at most one character: the two-character mark stands for a missing code,
    // which the engine tells apart from an empty one.
    const QString missing = QStringLiteral("~~");
    QString digits;
    for (int k = 0; k < 5; ++k)
        digits += (k ? QStringLiteral(",") : QString()) + QStringLiteral("Coalesce(Left(K") + QString::number(k)
                  + QStringLiteral(",1),'~~')");
    for (int t = 0; t < 2; ++t) {
        const QString table = t ? QStringLiteral("CWBOOK2") : QStringLiteral("CWBOOK1");
        bool exists = true;
        if (!m_db->TableExists(table, &exists) || !exists)
            continue;
        // One pass over the lines with items: the combinations of the five group digits.
        QStringList columns[5];
        bool ok = false;
        const int rows = m_db->QueryStringColumns(QStringLiteral("Select distinct ") + digits + QStringLiteral(" From ")
                                                      + table
                                                      + QStringLiteral(" Where K0<>'' Or K1<>'' Or K2<>'' Or K3<>'' Or K4<>''"),
                                                  QString(), QVariantList(), columns, 5, &ok);
        // A failed read counts the same as a table without items. Going on also ensures that there
        // is a first value to take below.
        if (!ok || rows == 0)
            continue;
        found = true;
        // The account field is used as a mark for the tables: "0" for the first alone, "1" for the
        // second alone, "=" for both.
        m_line.KNO = t == 0 ? QStringLiteral("0") : (m_line.KNO.isEmpty() ? QStringLiteral("1") : QStringLiteral("="));
        for (int column = 0; column < 5; ++column) {
            QString& mark = m_line.K[column];
            // Once a slot is marked as mixed, nothing in the second table can narrow it again.
            if (t == 1 && mark == QStringLiteral("="))
                continue;
            QStringList values = columns[column];
            values.removeDuplicates();
            // One distinct digit is kept as it is and several become "=". A column of 1, 1, 3
            // gives "=", a column of 1, 1 gives "1".
            QString value = values.size() > 1 ? QStringLiteral("=") : values.first();
            if (value == missing)
                value.clear();
            if (t == 0)
                mark = value;
            else if (mark != value)
                mark = QStringLiteral("=");
        }
    }
    return found ? 1 : 0;
}

// Returns 0 when nothing is left to group by and the one combination is taken from the query
// itself, and 1 when the combinations were asked of the database. The result is not a count.
int CLedgerBookContext::ListAuxCombinations(const int levels[6], const CAuxLedgerQuery& q, const int fixedSlots[5],
                                            QStringList lists[6])
{
    QStringList select;
    QStringList group;
    const QString unit = GetCurrentUnitCode();
    if (levels[0]) {
        select.append(QStringLiteral("rtrim(HDO)"));
        group.append(QStringLiteral("HDO"));
    } else {
        select.append(KxSqlLiteral(unit, m_db));
    }
    const QString substring = m_db->GetType() == 0 ? QStringLiteral("Mid") : QStringLiteral("SubString");
    for (int j = 0; j < 5; ++j) {
        bool fixed = false;
        for (int k = 0; k < 5; ++k)
            fixed = fixed || fixedSlots[k] == j;
        // A slot is broken down only if its level is asked for, it has a group and it is not held
        // fixed. Otherwise its code list goes in as a constant, so that each column still lands in
        // its own list.
        if (levels[j + 1] && q.groups[j] >= 0 && !fixed) {
            // Skips the leading group digit, so 301 comes back as 01. No two groups can run
            // together, because the clause admits a single group digit for this slot.
            select.append(substring + QStringLiteral("(K%1,2,40)").arg(j));
            group.append(QStringLiteral("K%1").arg(j));
        } else {
            select.append(KxSqlLiteral(q.codes[j], m_db));
        }
    }
    if (group.isEmpty()) {
        lists[0].append(unit);
        for (int j = 0; j < 5; ++j)
            lists[j + 1].append(q.codes[j]);
        return 0;
    }
    // Reads from the lines even for whole months, which works because the lines carry TT as well
    // as T.
    m_db->QueryStringColumns(QStringLiteral("Select ") + select.join(u',') + QStringLiteral(" From ") + m_strLines + u' '
                                 + BuildAuxLedgerWhere(q) + QStringLiteral(" Group By ") + group.join(u','),
                             QString(), QVariantList(), lists, 6);
    return 1;
}
