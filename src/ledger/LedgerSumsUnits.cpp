// The account balance summary across accounting units, read from the period sums for a month
// bound and from the lines for a day.

#include "LedgerSums.h"

#include "CwPrj.h"
#include "KxArray.h"
#include "KxCodeList.h"
#include "KxDatabase.h"
#include "KxDw.h"
#include "KxNumber.h"
#include "KxRecordset.h"
#include "KxSqlText.h"
#include "KxTabArray.h"
#include "KxUnitServices.h"

namespace {

// One group of the query in ReadUnitAccountSums: a unit, an account and their net amount. The sign
// is still the raw one of the books; the callers multiply by the direction of the account or
// column.
struct CUnitAccountSum
{
    QString HDO;
    QString KNO;
    double amount = 0;
};

// Rows before `from` were in the list when the caller got it and are left alone. The loop runs
// backwards because removeAt shifts the later rows down, and a forward loop would step over the
// row after each removed one.
void DropEmptyRows(QList<CUnitAmountRow>& rows, qsizetype from)
{
    for (qsizetype i = rows.size() - 1; i >= from; --i) {
        if (IsDoubleArrayAll(rows.at(i).amounts, 0))
            rows.removeAt(i);
    }
}

} // namespace

// The signed sums per unit and account up to `bound`; FALSE when the query failed.
static bool ReadUnitAccountSums(CKxDatabase* db, int book, const QString& lines, const QString& bound,
                                bool includeUnreviewed, const QString& unitPrefix, QList<CUnitAccountSum>& out)
{
    // A bound of six characters such as "202403" reads the period sums by TT; another length, such
    // as the day "20240315", reads the lines by T. Both are cumulative: everything up to and
    // including the bound counts.
    const bool month = bound.size() == 6;
    QString sql = QStringLiteral("Select ") + (month ? QStringLiteral("sum(DMY-CMY)") : QStringLiteral("sum(f*my)"))
                  + QStringLiteral(",rtrim(HDO),rtrim(KNO) From ") + (month ? GetBookSumTable(book) : lines)
                  + QStringLiteral(" Where ") + (month ? QStringLiteral("TT") : QStringLiteral("T")) + QStringLiteral("<=")
                  + KxSqlLiteral(bound, db);
    if (!includeUnreviewed)
        sql += QStringLiteral(" And MK='4'");
    if (!unitPrefix.isEmpty())
        sql += QStringLiteral(" And HDO Like ") + KxLikePrefix(unitPrefix, db);
    sql += QStringLiteral(" Group By HDO,KNO");
    CKxRecordset rs(0, 1, 2, db);
    if (!rs.Open(sql))
        return false;
    // Strings and numbers are indexed separately, so GetString(0) is the unit although the sum
    // stands first in the select list.
    for (; !rs.IsEOF(); rs.MoveNext())
        out.append({rs.GetString(0), rs.GetString(1), rs.GetDouble(0)});
    return true;
}

// Makes one row for each account and one column for each unit pattern. Rows are appended to what
// the caller already has, and the result is the size of the whole list, or 0 when the sums could
// not be read.
int CLedgerBookContext::SumReviewedByUnit(int includeUnreviewed, int allLevels, int dropEmpty, const QString& bound,
                                          const QStringList& columns, QList<CUnitAmountRow>& rows)
{
    CCwPrj chart(m_nBook);
    CKxTabArray accounts;
    const QString root;
    chart.LoadByKey(m_db, m_nBook, root, &accounts, allLevels ? CKxTab::MATCH_DESCENDANTS : CKxTab::MATCH_CHILDREN,
                    nullptr, 0);
    const qsizetype first = rows.size();
    QList<int> directions;
    for (int a = 0; a < accounts.size(); ++a) {
        CUnitAmountRow row(int(columns.size()));
        row.code = accounts[a].CodeValue();
        row.name = accounts[a].NameValue();
        rows.append(row);
        // Runs parallel to the appended rows: the direction of rows[i] is directions[i - first].
        directions.append(accounts[a].IntValue(CCwPrj::kDirection) < 0 ? -1 : 1);
    }
    QList<CUnitAccountSum> sums;
    if (!ReadUnitAccountSums(m_db, m_nBook, m_strLines, bound, includeUnreviewed != 0, QString(), sums))
        return 0;
    const int mode = m_db->GetType();
    for (const CUnitAccountSum& s : sums) {
        // No break after a match: a sum counts for every row whose code begins its account code.
        // With all levels loaded, an amount on 100201 goes into both 1002 and 100201.
        for (qsizetype i = first; i < rows.size(); ++i) {
            if (!s.KNO.startsWith(rows.at(i).code))
                continue;
            for (int j = 0; j < columns.size(); ++j) {
                // A credit account with a raw sum of -500 and direction -1 shows 500. Rounding at
                // each addition keeps binary remainders out, so that a row which cancels out is
                // exactly zero when DropEmptyRows tests it.
                if (MatchAnyPattern(s.HDO, columns.at(j), mode))
                    rows[i].amounts[j] = RoundDouble(rows.at(i).amounts.at(j) + s.amount * directions.at(int(i - first)), 2);
            }
        }
    }
    if (dropEmpty)
        DropEmptyRows(rows, first);
    return int(rows.size());
}

// The transposed table: one row for each subordinate unit and one column for each account pattern.
// Failure and the returned size work as in SumReviewedByUnit.
int CLedgerBookContext::SumByUnitRows(int includeUnreviewed, int allLevels, int dropEmpty, const QString& bound,
                                      const QStringList& columns, QList<CUnitAmountRow>& rows)
{
    // Column directions: "借" +1, "贷" -1, else the one account's own direction.
    QStringList patterns;
    QList<int> directions;
    // The text is taken by value because the marker is cut out of it before it serves as a
    // pattern: "6001贷" becomes pattern "6001" with direction -1, and a raw sum of -800 then shows
    // as 800. A list with ';', an empty text or a code that is not found keeps +1.
    for (QString text : columns) {
        int direction = 1;
        if (text.contains(QStringLiteral("借"))) {
            text.remove(QStringLiteral("借"));
        } else if (text.contains(QStringLiteral("贷"))) {
            text.remove(QStringLiteral("贷"));
            direction = -1;
        } else if (!text.isEmpty() && !text.contains(u';')) {
            CCwPrj account(m_nBook);
            CKxTabArray found;
            if (account.LoadByKey(m_db, m_nBook, text, &found, CKxTab::MATCH_KEY, nullptr, 0) > 0 && found.size() > 0)
                direction = found[0].IntValue(CCwPrj::kDirection) < 0 ? -1 : 1;
        }
        patterns.append(text);
        directions.append(direction);
    }
    const QString current = GetCurrentUnitCode();
    CKxDw finder;
    CKxTabArray units;
    finder.LookupUnit(current, allLevels ? CKxTab::MATCH_DESCENDANTS : CKxTab::MATCH_CHILDREN, &units, nullptr);
    const qsizetype first = rows.size();
    for (int u = 0; u < units.size(); ++u) {
        CUnitAmountRow row(int(columns.size()));
        row.code = units[u].CodeValue();
        row.name = units[u].NameValue();
        rows.append(row);
    }
    // A unit without subordinates gets a single row for itself, with a blank name if the lookup
    // finds nothing. Without a current unit no row is added.
    if (rows.size() == first && !current.isEmpty()) {
        CUnitAmountRow row(int(columns.size()));
        row.code = current;
        CKxTabArray self;
        if (finder.LookupUnit(current, CKxTab::MATCH_KEY, &self, nullptr) > 0 && self.size() > 0)
            row.name = self[0].NameValue();
        rows.append(row);
    }
    QList<CUnitAccountSum> sums;
    // The current unit's code goes along as a prefix, so the database returns only its own branch.
    if (!ReadUnitAccountSums(m_db, m_nBook, m_strLines, bound, includeUnreviewed != 0, current, sums))
        return 0;
    const int mode = m_db->GetType();
    for (const CUnitAccountSum& s : sums) {
        for (qsizetype r = first; r < rows.size(); ++r) {
            // As with accounts above, a sum enters each row whose unit code is a prefix of its
            // own, so a higher unit includes the units below it.
            if (!s.HDO.startsWith(rows.at(r).code))
                continue;
            for (int j = 0; j < patterns.size(); ++j) {
                if (MatchAnyPattern(s.KNO, patterns.at(j), mode))
                    rows[r].amounts[j] = RoundDouble(rows.at(r).amounts.at(j) + s.amount * directions.at(j), 2);
            }
        }
    }
    if (dropEmpty)
        DropEmptyRows(rows, first);
    return int(rows.size());
}
