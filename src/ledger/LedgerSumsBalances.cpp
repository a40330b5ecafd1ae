// Balances and turnovers: from the period sums for whole months, from the lines for ranges
// that begin or end on a day.

#include "LedgerSums.h"

#include "BalanceAuxRows.h"
#include "CwPrj.h"
#include "KxDatabase.h"
#include "KxNumber.h"
#include "KxRecordset.h"
#include "KxSqlText.h"
#include "KxTabArray.h"
#include "KxText.h"
#include "KxUnitServices.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// The columns of a signed sum, a debit and a credit over the sums table or the lines.
struct CSumColumns
{
    // Chooses between the two layouts: separate D and C columns in the sums table, or one value
    // with the direction F in the lines. It has to match the table named in the same statement, so
    // each user sets it before building any column.
    bool sums = true;
    QString Signed(const QString& v) const
    {
        return sums ? QStringLiteral("sum(D%1-C%1)").arg(v) : QStringLiteral("sum(F*%1)").arg(v);
    }
    // The debit (side 0) or credit (side 1) of the rows that meet `condition`.
    QString Side(int side, const QString& v, const QString& condition) const
    {
        // On the lines the direction is turned into a factor of 1 or 0. For F=1 the debit factor
        // (abs(F)+F)/2 is 1 and the credit factor (abs(F)-F)/2 is 0; for F=-1 it is the other way
        // round.
        const QString value = sums ? (side ? QStringLiteral("C") : QStringLiteral("D")) + v
                                   : v + (side ? QStringLiteral("*((abs(F)-F)/2)") : QStringLiteral("*((abs(F)+F)/2)"));
        return QStringLiteral("sum(case when ") + condition + QStringLiteral(" then ") + value
               + QStringLiteral(" else 0 end)");
    }
};

bool IsWholeMonthCode(const QString& code)
{
    return code.size() == 6;
}

// Each bound picks its own column, so a range may begin with a month and end on a day: 202403 to
// 20240315 gives TT>='202403' and T<='20240315'. Such a mixed range has to be read from the lines.
QString SumsPeriodColumn(const QString& bound)
{
    return bound.size() == 6 ? QStringLiteral("TT") : QStringLiteral("T");
}

// The line sums in account order, so that an account's matches are one run found by search.
void SortByAccount(QList<CBalanceSumRow>& sums)
{
    // The queries here have no Order By, so the order is made in memory. It must be the plain text
    // order that AccountRun searches with, and being stable it keeps rows of one account in the
    // order they were read.
    std::stable_sort(sums.begin(), sums.end(),
                     [](const CBalanceSumRow& a, const CBalanceSumRow& b) { return a.key.KNO < b.key.KNO; });
}

// The run of `sorted` whose accounts begin with `code`.
std::pair<qsizetype, qsizetype> AccountRun(const QList<CBalanceSumRow>& sorted, const QString& code)
{
    // In plain text order all codes with a common prefix stand together, beginning at the first
    // code not less than the prefix. In 1001, 100101, 100102, 1002 the code 1001 gives the
    // positions 0 up to but not including 3. An unsorted list would give a wrong run without any
    // sign of it.
    auto first = std::lower_bound(sorted.begin(), sorted.end(), code,
                                  [](const CBalanceSumRow& r, const QString& c) { return r.key.KNO < c; });
    auto last = first;
    while (last != sorted.end() && last->key.KNO.startsWith(code))
        ++last;
    return {first - sorted.begin(), last - sorted.begin()};
}

// CBalanceSumRow::AddMatching over the run of the row's account only.
int AddMatchingRun(CBalanceSumRow& row, const QList<CBalanceSumRow>& sorted, int valueKind)
{
    const auto [first, last] = AccountRun(sorted, row.key.KNO);
    int added = 0;
    for (qsizetype i = first; i < last; ++i) {
        if (row.AddIfMatches(sorted.at(i), valueKind))
            added = 1;
    }
    return added;
}

} // namespace

// Reads all sums in one query, then walks the chart and adds the matching sums to each account, so
// no account needs a query of its own. Rows are appended to the caller's list. Zero rows are
// cleared out at the end, when it is known what stands below them.
int CLedgerBookContext::SumBalanceAndTurnover(int noTurnover, int valueKind, int allLevels, int withAux,
                                              int includeUnreviewed, int carryFlag, const QString& year,
                                              const QString months[2], const QString days[2], const QString& account,
                                              const QString& accountList, const QString aux[5],
                                              QList<CBalanceSumRow>& rows)
{
    // With no days the bounds are months, such as 202403; with the day 15 the bound becomes
    // 20240315. One day given on either side is enough to switch from the sums to the lines.
    const QString first = year + months[0] + days[0];
    const QString last = year + months[1] + days[1];
    CSumColumns cols;
    cols.sums = days[0].isEmpty() && days[1].isEmpty();
    const QString table = cols.sums ? GetBookSumTable(m_nBook) : m_strLines;
    const QString start = SumsPeriodColumn(first) + QStringLiteral(">=") + KxSqlLiteral(first, m_db)
                          + QStringLiteral(" And ye<>'0'");
    // The end goes into the Where clause and the start into the turnover columns only, so the
    // signed sums run from the earliest row to the end date.
    const QString end = SumsPeriodColumn(last) + QStringLiteral("<=") + KxSqlLiteral(last, m_db);

    QString select = QStringLiteral("Select ");
    if (noTurnover) {
        // Ten zeros hold the places of the turnover columns, so the rows are read the same way
        // with or without turnover.
        select += QStringLiteral("0,0,0,0,0,0,0,0,0,0");
    } else {
        QStringList turnover;
        for (int side = 0; side < 2; ++side) {
            // Each group of five is NU, 0, WB, 0, MY. The two zeros keep places in the value array
            // that the query does not fill.
            turnover << cols.Side(side, QStringLiteral("NU"), start) << QStringLiteral("0")
                     << cols.Side(side, QStringLiteral("WB"), start) << QStringLiteral("0")
                     << cols.Side(side, QStringLiteral("MY"), start);
        }
        select += turnover.join(u',');
    }
    select += u',' + cols.Signed(QStringLiteral("NU")) + QStringLiteral(",0,") + cols.Signed(QStringLiteral("WB"))
              + QStringLiteral(",0,") + cols.Signed(QStringLiteral("MY")) + QStringLiteral(",rtrim(KNO)");
    QString auxColumns;
    for (int i = 0; i < 5; ++i)
        auxColumns += withAux ? QStringLiteral(",rtrim(K%1)").arg(i) : QStringLiteral(",''");
    CVoucherLine key;
    key.KNO = account;
    for (int i = 0; i < 5; ++i)
        key.K[i] = aux[i];
    QString sql = select + auxColumns + QStringLiteral(" From ") + table + QStringLiteral(" Where ")
                  + BuildSumsFilter(key, includeUnreviewed != 0, carryFlag) + QStringLiteral(" And ") + end
                  + QStringLiteral(" Group by KNO");
    // The item columns must be grouped by exactly when they are selected as real columns rather
    // than as empty constants.
    if (withAux) {
        for (int i = 0; i < 5; ++i)
            sql += QStringLiteral(",K%1").arg(i);
    }

    CKxRecordset rs(0, 15, 6, m_db);
    if (!rs.Open(sql))
        return 0;
    QList<CBalanceSumRow> sums;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        CBalanceSumRow r;
        r.key.KNO = rs.GetString(0);
        for (int i = 0; i < 5; ++i)
            r.key.K[i] = rs.GetString(1 + i);
        // Group 0 is the debit, 1 the credit and 2 the signed balance at the end date. They go to
        // values[1] to values[3], which must all be in place before DeriveOpening is called.
        for (int g = 0; g < 3; ++g) {
            for (int c = 0; c < 5; ++c)
                r.values[1 + g][c] = rs.GetDouble(g * 5 + c);
        }
        r.DeriveOpening();
        sums.append(r);
    }
    rs.Close();
    SortByAccount(sums);

    // The accounts below the given one in chart order; the account itself when it has none.
    CCwPrj chart(m_nBook);
    CKxTabArray accounts;
    int found = chart.LoadByKey(m_db, m_nBook, account, &accounts,
                                allLevels ? CKxTab::MATCH_DESCENDANTS : CKxTab::MATCH_CHILDREN, nullptr, 0);
    if (found <= 0)
        found = chart.LoadByKey(m_db, m_nBook, account, &accounts, CKxTab::MATCH_KEY, nullptr, 0);
    // Both flags are needed for the breakdown by item. With withAux alone the rows stay one per
    // account.
    const bool breakDown = allLevels && withAux;
    CKxTabArray items;
    if (breakDown) {
        CCwPrj auxChart(-1);
        // One-character codes are left out, since an item code is a group digit with something
        // after it.
        auxChart.SelectRecords(m_db, -1, QStringLiteral("Where Len(rtrim(KNO)) > 1") + AppendUnitCondition(2, nullptr),
                               QStringLiteral("Order By KNO"), &items);
    }
    // Read once for every leaf: the items by group and code.
    std::unique_ptr<CBalanceAuxIndex> index;
    if (breakDown)
        index = std::make_unique<CBalanceAuxIndex>(items);
    // An empty list lets all accounts through. Otherwise an account passes if it begins with any
    // one of the listed codes, so 1001 also admits 100101.
    QStringList listed;
    for (const QString& c : accountList.split(u';')) {
        if (!c.isEmpty())
            listed.append(c);
    }
    // Rows that the caller already had are not touched by the clearing below.
    const int before = int(rows.size());
    // Holds pointers into sums, which must therefore not change from here on.
    std::vector<const CBalanceSumRow*> run;
    for (int a = 0; a < accounts.size(); ++a) {
        const CKxTab& record = accounts[a];
        const QString code = record.CodeValue();
        if (!listed.isEmpty()) {
            bool in = false;
            for (const QString& c : listed)
                in = in || code.startsWith(c);
            if (!in)
                continue;
        }
        CBalanceSumRow row;
        row.key.KNO = code;
        row.key.F = record.IntValue(CCwPrj::kDirection);
        row.name = record.NameValue();
        // An account with no matching sum gives no row at all, not even a zero one.
        if (!AddMatchingRun(row, sums, valueKind))
            continue;
        if (!breakDown)
            rows.append(row);
        // In chart order a sub-account comes right after its parent, so a look at the next record
        // is enough. In a breakdown a parent adds nothing itself; 1001 followed by 100101 is
        // passed over and only 100101 is expanded. The last record never counts as a parent.
        const bool parent = a + 1 < accounts.size() && accounts[a + 1].CodeValue().startsWith(code);
        if (!parent && breakDown) {
            const auto [first, last] = AccountRun(sums, code);
            run.clear();
            for (qsizetype i = first; i < last; ++i)
                run.push_back(&sums.at(i));
            ExpandBalanceAuxRows(valueKind, CCwPrj(record), row, -1, *index, run, rows);
        }
    }
    // Rows of nothing go, unless a kept row below them follows. One pass from the end: `next`
    // is the nearest row below that stays.
    std::vector<bool> keep(size_t(rows.size()) - size_t(before), true);
    qsizetype next = -1;
    // Goes backwards because the fate of a zero row depends on the rows after it. With 1001 at
    // zero and 100101 not, 100101 is kept first and then holds its parent.
    for (qsizetype i = rows.size() - 1; i >= before; --i) {
        const bool stays = !rows.at(i).IsAllZero() || (next >= 0 && rows.at(next).key.MatchesKey(rows.at(i).key));
        keep[size_t(i - before)] = stays;
        if (stays)
            next = i;
    }
    // Moves the kept rows forward in place and in order. The target never runs ahead of the
    // source, so no row is overwritten before it has been moved.
    qsizetype to = before;
    for (qsizetype i = before; i < rows.size(); ++i) {
        if (!keep[size_t(i - before)])
            continue;
        if (to != i)
            rows[to] = std::move(rows[i]);
        ++to;
    }
    rows.resize(to);
    // Counts the whole list, including rows that were there before the call.
    return int(rows.size());
}

// For callers that have a plain list of items and sums. It builds the item index anew on each call
// and offers all sums instead of one account's run, so for many accounts the way taken in
// SumBalanceAndTurnover is cheaper.
void CLedgerBookContext::ExpandAuxRows(int valueKind, const CCwPrj& account, const CBalanceSumRow& row, int lastSlot,
                                       const CKxTabArray& items, const QList<CBalanceSumRow>& sums,
                                       QList<CBalanceSumRow>& rows)
{
    const CBalanceAuxIndex index(items);
    std::vector<const CBalanceSumRow*> run;
    run.reserve(size_t(sums.size()));
    for (const CBalanceSumRow& s : sums)
        run.push_back(&s);
    ExpandBalanceAuxRows(valueKind, account, row, lastSlot, index, run, rows);
}

// With upTo set this is the balance at the end of the month. Without it, the balance at its
// beginning: all earlier months plus the month's own YE='0' rows, which are not turnover.
double CLedgerBookContext::SumBalanceToPeriod(int upTo, const QString& month, const QString& account)
{
    const QString m = KxSqlLiteral(month, m_db);
    // The parentheses keep the Or from reaching past the conditions that follow it; without them
    // the account and unit filters would apply to one half only.
    const QString condition = upTo ? QStringLiteral("TT<=") + m
                                   : QStringLiteral("(TT<") + m + QStringLiteral(" Or (TT=") + m + QStringLiteral(" And YE='0'))");
    const QString sql = QStringLiteral("sum(DMY-CMY) From ") + GetBookSumTable(m_nBook) + QStringLiteral(" Where ")
                        + condition + QStringLiteral(" And KNO Like ") + KxLikePrefix(account, m_db)
                        + QStringLiteral(" And jc='0'") + AppendUnitCondition(2, nullptr);
    return m_db->QueryDoubleAndCount(sql);
}

// Fills five parallel lists in which one index is one line, so they must go in with equal lengths.
// The count returned is the length of the directions list; it equals the month's lines only if the
// lists were empty before.
int CLedgerBookContext::LoadMonthLines(const QString& month, const QString& account, QStringList& dates,
                                       QStringList& numbers, QStringList& summaries, QList<int>& directions,
                                       QList<double>& amounts)
{
    const QString sql = QStringLiteral("Select F,MY,Rtrim(T),rtrim(CER),Rtrim(MRY) From ") + m_strLines
                        + QStringLiteral(" Where TT=") + KxSqlLiteral(month, m_db)
                        + QStringLiteral(" And ye<>'0' And jc='0' And KNO Like ") + KxLikePrefix(account, m_db)
                        + AppendUnitCondition(2, nullptr) + QStringLiteral(" Order By CER,T,RN");
    // One integer, one double and three texts, in the order selected: F, MY, then date, number and
    // summary.
    CKxRecordset rs(1, 1, 3, m_db);
    if (!rs.Open(sql))
        return 0;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        dates.append(rs.GetString(0));
        numbers.append(rs.GetString(1));
        summaries.append(rs.GetString(2));
        directions.append(rs.GetInt(0));
        amounts.append(rs.GetDouble(0));
    }
    return int(directions.size());
}

// Gives opening, debit, credit and closing from one row of sums. False means that the query
// failed; an account without movements is a success with figures of zero.
bool CLedgerBookContext::SumLedgerFigure(const QString& account, const QStringList& aux, const QString& unit,
                                         int carryFlag, const QString& first, const QString& last,
                                         bool includeUnreviewed, CLedgerFigure* figure)
{
    CSumColumns cols;
    cols.sums = IsWholeMonthCode(first) && IsWholeMonthCode(last);
    CVoucherLine key;
    key.KNO = account;
    // A list shorter than five leaves the remaining item slots of the key as they are.
    for (int i = 0; i < 5 && i < aux.size(); ++i)
        key.K[i] = aux.at(i);
    const QString start = SumsPeriodColumn(first) + QStringLiteral(">=") + KxSqlLiteral(first, m_db)
                          + QStringLiteral(" And ye<>'0'");
    const QString sql = QStringLiteral("Select ") + cols.Side(0, QStringLiteral("MY"), start) + u','
                        + cols.Side(1, QStringLiteral("MY"), start) + u',' + cols.Signed(QStringLiteral("MY"))
                        + QStringLiteral(" From ") + (cols.sums ? GetBookSumTable(m_nBook) : m_strLines)
                        + QStringLiteral(" Where ") + BuildSumsFilter(key, includeUnreviewed, carryFlag, &unit)
                        + QStringLiteral(" And ") + SumsPeriodColumn(last) + QStringLiteral("<=") + KxSqlLiteral(last, m_db);
    CKxRecordset rs(0, 3, 0, m_db);
    if (!rs.Open(sql))
        return false;
    CLedgerFigure f;
    if (!rs.IsEOF()) {
        f.debit = RoundDouble(rs.GetDouble(0), 2);
        f.credit = RoundDouble(rs.GetDouble(1), 2);
        f.closing = RoundDouble(rs.GetDouble(2), 2);
    }
    // Worked back from the rounded figures, so that opening plus debit minus credit equals closing
    // to the cent. A closing of 500 with a debit of 300 and a credit of 100 gives an opening of
    // 300.
    f.opening = RoundDouble(f.closing - f.debit + f.credit, 2);
    if (figure)
        *figure = f;
    return true;
}
