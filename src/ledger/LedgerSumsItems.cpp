// Reads that need the lines themselves: interest over days, open items and their aging, and
// the current-account balances.

#include "LedgerSums.h"

#include "Caculate.h"
#include "BookCardField.h"
#include "CwPrj.h"
#include "KxDatabase.h"
#include "KxDate.h"
#include "KxNumber.h"
#include "KxRecordset.h"
#include "KxSqlText.h"
#include "KxTabArray.h"
#include "KxText.h"
#include "KxUnitServices.h"

#include <QHash>
#include <QSet>

#include <array>
#include <cmath>

namespace {

// Computes day-weighted interest, open items, current-account balances and aging from the voucher
// lines, using the monthly sums where a whole-month bound allows it. The functions take an
// account's branch in code order, with descendants directly after their parent, and use this order
// to recognise leaves and to roll amounts up. LoadOrderedLines and LoadOpenItems work in the
// shared m_headers and m_lines, which must stay parallel, and so replace what the context held
// before. BuildAgingTable does the open-item walk in SQL for most leaves and calls LoadOpenItems
// for the rest, after setting m_header and m_line as its filter.
int OpenItemSign(double v)
{
    // The tolerance lets the remainder of a floating-point sum count as zero, so a settled account
    // does not look open.
    return v > 1e-7 ? 1 : (v < -1e-7 ? -1 : 0);
}

// The accounts below `code` (all levels or the children), else the code's own branch.
int SumsAccountsBelow(CKxDatabase* db, int book, const QString& code, bool allLevels, CKxTabArray& accounts,
                      int fallbackMode)
{
    CCwPrj chart(book);
    int n = chart.LoadByKey(db, book, code, &accounts, allLevels ? CKxTab::MATCH_DESCENDANTS : CKxTab::MATCH_CHILDREN,
                            nullptr, 0);
    // A leaf has nothing below it, so the second load lets callers treat it like a parent with one
    // account.
    if (n <= 0)
        n = chart.LoadByKey(db, book, code, &accounts, fallbackMode, nullptr, 0);
    return n > 0 ? accounts.size() : 0;
}

} // namespace

// Multiplies each balance by the days it stood, from dates[0] up to but not including dates[1],
// and appends one row per account. Index 0 gathers positive balances, index 1 negative ones. The
// return value is the size of `rows`, including rows that were there before the call.
int CLedgerBookContext::LoadOrderedLines(const QString& account, const QString dates[2], const double rates[2],
                                         int thirtyDays, int allLevels, int includeUnreviewed, QList<CInterestRow>& rows)
{
    CKxTabArray accounts;
    SumsAccountsBelow(m_db, m_nBook, account, allLevels != 0, accounts, CKxTab::MATCH_BRANCH);
    // Marks where this call's rows begin, so that the roll-up leaves earlier ones alone.
    const int before = int(rows.size());
    for (int a = 0; a < accounts.size(); ++a) {
        const CKxTab& record = accounts[a];
        CInterestRow row;
        row.code = record.CodeValue();
        row.name = record.NameValue();
        // A parent is added with zero amounts and filled by the roll-up at the end. When just the
        // children were loaded, none is followed by its own descendant, so each is computed from
        // lines directly.
        if (a + 1 < accounts.size() && accounts[a + 1].CodeValue().startsWith(row.code)) {
            rows.append(row);
            continue;
        }
        CVoucherLine key;
        key.KNO = row.code;
        const QString where = QStringLiteral("Where ") + BuildSumsFilter(key, includeUnreviewed != 0, -1)
                              + QStringLiteral(" And T<") + KxSqlLiteral(dates[1], m_db);
        // YE comes first so that the opening lines precede the movements; the walk needs dates
        // that do not go back.
        const QString order = m_nBook == 1 ? QStringLiteral("Order By YE,T,HDO,CER,RN")
                                           : QStringLiteral("Order By YE,T,HDO,KNO,K0,K1,K2,K3,K4,RN");
        if (LoadVoucherRows(where, order, false) > 0) {
            // A closing line at the end date makes the loop count the days of the last balance
            // too. Its YE must be 1, since the loop moves YE 0 lines to the start date.
            CVoucherHeader closing;
            closing.T = dates[1];
            CVoucherLine none;
            none.Clear();
            none.YE = 1;
            m_headers.append(closing);
            m_lines.append(none);
        }
        QString running = dates[0];
        double balance = 0;
        for (int i = 0; i < m_lines.size(); ++i) {
            const CVoucherLine& l = m_lines.at(i);
            QString date = m_headers.at(i).T;
            // Opening lines and earlier movements are moved to the start date, so they build the
            // starting balance without earning any days.
            if (l.YE == 0 || date < dates[0])
                date = dates[0];
            // The days are charged to the balance before this line is added. A balance of 1000
            // that stands 10 days and then 600 for 21 days gives 10000 + 12600 = 22600. Several
            // lines on one date are charged once, with their joint effect.
            if (date > running) {
                const int days = GetDaysBetweenDates(running, date, thirtyDays != 0);
                const int side = balance <= -1e-7 ? 1 : 0;
                row.products[side] = RoundDouble(row.products[side] + days * balance, 2);
                running = date;
            }
            balance = RoundDouble(balance + l.F * l.MY, 2);
        }
        // A leaf without a product on either side gets no row, whereas parents are listed even
        // when they come to zero.
        if (std::fabs(row.products[0]) <= 1e-6 && std::fabs(row.products[1]) <= 1e-6)
            continue;
        // The negative side was summed with its sign; from here on both products are positive
        // amounts.
        row.products[1] = -row.products[1];
        // The rates are per thousand: a product of 22600 at a rate of 0.1 gives 2.26.
        row.interest[0] = row.products[0] * rates[0] * 0.001;
        row.interest[1] = row.products[1] * rates[1] * 0.001;
        rows.append(row);
    }
    // Each parent over its descendants that follow it; a parent below it still holds zero then,
    // so every level takes each leaf once.
    for (int i = before; i < rows.size(); ++i) {
        for (int j = i + 1; j < rows.size() && rows.at(j).code.startsWith(rows.at(i).code); ++j) {
            for (int k = 0; k < 2; ++k) {
                rows[i].products[k] += rows.at(j).products[k];
                rows[i].interest[k] += rows.at(j).interest[k];
            }
        }
    }
    return int(rows.size());
}

// Finds the newest movements that make up the balance and leaves them in m_lines and m_headers,
// oldest first. The filter is taken from m_line and m_header.HDO, which the caller must set
// beforehand. It returns 0 both when nothing is open and when the read fails.
int CLedgerBookContext::LoadOpenItems(const QString& limit, int direction, int includeUnreviewed)
{
    Q_UNUSED(direction);
    const QString unit = m_header.HDO;
    // A limit of six characters is compared as a month with TT, any other length as a date with T.
    const QString where = QStringLiteral("Where ") + (limit.size() == 6 ? QStringLiteral("TT") : QStringLiteral("T"))
                          + QStringLiteral("<=") + KxSqlLiteral(limit, m_db) + QStringLiteral(" And ")
                          + BuildSumsFilter(m_line, includeUnreviewed != 0, -1, &unit);
    bool ok = true;
    LoadVoucherRows(where, QStringLiteral("Order By T,CER,RN"), false, QVariantList(), &ok);
    if (!ok)
        return 0;
    double totals[3] = {0, 0, 0};
    for (const CVoucherLine& l : m_lines) {
        totals[0] += l.F * l.MY;
        totals[1] += l.F * l.NU;
        totals[2] += l.F * l.WB;
    }
    // The first of MY, NU and WB with a total other than zero decides what is open. With totals of
    // 0, 5 and 0 the items are measured by NU.
    int measure = -1;
    for (int k = 0; k < 3 && measure < 0; ++k) {
        if (OpenItemSign(totals[k]) != 0)
            measure = k;
    }
    auto value = [](const CVoucherLine& l, int k) { return k == 0 ? l.MY : (k == 1 ? l.NU : l.WB); };
    // Only the movements on the balance's side.
    for (int i = int(m_lines.size()) - 1; i >= 0; --i) {
        if (measure < 0 || OpenItemSign(m_lines.at(i).F * value(m_lines.at(i), measure)) != OpenItemSign(totals[measure])) {
            m_lines.removeAt(i);
            m_headers.removeAt(i);
        }
    }
    if (measure < 0)
        return 0;
    // Newest first, until they make up the balance; the one that reaches it gives only the rest.
    double added[3] = {0, 0, 0};
    // The lines left add up to at least the balance, since the removed ones pulled the other way
    // or added nothing, so the walk finds its end.
    for (int k = int(m_lines.size()) - 1; k >= 0; --k) {
        CVoucherLine& l = m_lines[k];
        added[0] += l.F * l.MY;
        added[1] += l.F * l.NU;
        added[2] += l.F * l.WB;
        if (std::fabs(added[measure]) + 1e-7 >= std::fabs(totals[measure])) {
            // For a balance of 100 with 60 as the newest line and 70 before it, `added` reaches
            // 130 and the older line keeps 70 - 30 = 40. F turns the signed excess into the line's
            // own sign. NU and WB are cut by their own excess, so all three still add up to their
            // totals.
            l.MY = RoundDouble(l.MY - l.F * (added[0] - totals[0]), 2);
            l.NU -= l.F * (added[1] - totals[1]);
            l.WB = RoundDouble(l.WB - l.F * (added[2] - totals[2]), 2);
            // Older lines count as settled and leave both lists together.
            m_lines.erase(m_lines.begin(), m_lines.begin() + k);
            m_headers.erase(m_headers.begin(), m_headers.begin() + k);
            break;
        }
    }
    return int(m_lines.size());
}

// Lists the accounts of the branch with one text cell per card field; `records`, `rows` and
// `levels` run parallel. If no account is found, the outputs stay as the caller passed them.
int CLedgerBookContext::LoadCurrentAccountRows(int mode, const QString& parent, const QString& filter,
                                               const QList<CBookCardField>& fields, CKxTabArray& records,
                                               QList<QStringList>& rows, QList<int>* levels)
{
    CKxTabArray accounts;
    if (SumsAccountsBelow(m_db, m_nBook, parent, true, accounts, CKxTab::MATCH_BRANCH) == 0)
        return 0;
    // A record's level is the number of its ancestors among the records, taken before the
    // filter so that a listed sub-account keeps its place in the tree.
    QList<int> depth(accounts.size(), 0);
    // Codes 1122, 112201 and 11220101 get the levels 0, 1 and 2. In other modes `levels` is filled
    // with zeros.
    if (mode == 3) {
        for (int i = 0; i < accounts.size(); ++i) {
            const QString code = accounts[i].CodeValue();
            for (int k = i + 1; k < accounts.size() && accounts[k].CodeValue().startsWith(code); ++k)
                ++depth[k];
        }
    }
    QStringList listed;
    for (const QString& c : filter.split(u';')) {
        if (!c.isEmpty())
            listed.append(c);
    }
    records.RemoveAll();
    rows.clear();
    if (levels)
        levels->clear();
    for (int a = 0; a < accounts.size(); ++a) {
        const CKxTab& r = accounts[a];
        // The filter is a list of code prefixes separated by semicolons; an empty one lets every
        // account through.
        bool in = listed.isEmpty();
        for (const QString& c : listed)
            in = in || r.CodeValue().startsWith(c);
        if (!in)
            continue;
        records.Add(r);
        rows.append(QStringList(fields.size(), QString()));
        if (levels)
            levels->append(depth.at(a));
    }
    if (fields.isEmpty() || records.size() == 0)
        return records.size();
    QHash<QString, int> index;
    // Filled from the end, so that with a repeated code the first record is the one that stays in
    // the index.
    for (int i = records.size() - 1; i >= 0; --i)
        index.insert(records[i].CodeValue(), i);
    QList<CBookCardValue> values;
    CBookCardValue::LoadForCode(m_db, m_nBook, parent, QString(), &values);
    for (const CBookCardValue& v : values) {
        const int i = index.value(v.KNO, -1);
        // The values are loaded for the parent, so some can belong to accounts that the filter
        // left out.
        if (i < 0)
            continue;
        for (int f = 0; f < fields.size(); ++f) {
            if (fields.at(f).rn != v.rn)
                continue;
            // The order of the type constants matters: above Text are dates, below it are numbers.
            const int type = fields.at(f).lb;
            if (type == CBookCardField::Text)
                rows[i][f] = v.sv;
            else if (type > CBookCardField::Text)
                rows[i][f] = v.sv.isEmpty() ? QString() : FormatDateText(v.sv);
            else
                rows[i][f] = DoubleToText(v.dv);
        }
    }
    return records.size();
}

int CLedgerBookContext::LoadCurrentAccountRows(const QString& parent, const QString& filter,
                                               const QList<CBookCardField>& fields, QStringList& codes,
                                               QStringList& names, QList<int>& directions, QList<QStringList>& rows)
{
    CKxTabArray records;
    QList<QStringList> cells;
    // With no records the lists keep what the caller put in them, so a caller that tests `codes`
    // for emptiness must pass it empty.
    if (LoadCurrentAccountRows(4, parent, filter, fields, records, cells) == 0)
        return 0;
    codes.clear();
    names.clear();
    directions.clear();
    for (int i = 0; i < records.size(); ++i) {
        codes.append(records[i].CodeValue());
        names.append(records[i].NameValue());
        // Anything but a negative direction counts as 1, so the value can be used as a factor.
        directions.append(records[i].IntValue(CCwPrj::kDirection) < 0 ? -1 : 1);
    }
    rows = cells;
    return int(codes.size());
}

// Gives each listed account its balance in its own direction, sub-accounts included. Leaves are
// summed by one query over the parent's branch, then rolled up, and lower levels are dropped last.
int CLedgerBookContext::SumCurrentAccounts(const QString& bound, const QString& parent, const QString& filter,
                                           int includeUnreviewed, int allLevels, QStringList& codes,
                                           QStringList& names, QList<double>& balances,
                                           const QList<CBookCardField>* fields, QList<QStringList>* rows)
{
    const QList<CBookCardField> none;
    const QList<CBookCardField>& cardFields = fields ? *fields : none;
    QList<QStringList> cells;
    QList<int> directions;
    LoadCurrentAccountRows(parent, filter, cardFields, codes, names, directions, cells);
    // Sized before the query, so `balances` matches `codes` even when the query fails.
    balances = QList<double>(codes.size(), 0.0);
    if (rows)
        *rows = cells;
    if (codes.isEmpty())
        return 0;
    CVoucherLine key;
    key.KNO = parent;
    // A month bound can use the monthly sums, which are kept per TT; a date bound needs the lines.
    const bool month = bound.size() == 6;
    const QString sql = QStringLiteral("Select sum(") + (month ? QStringLiteral("DMY-CMY") : QStringLiteral("F*MY"))
                        + QStringLiteral("),rtrim(KNO) From ") + (month ? GetBookSumTable(m_nBook) : m_strLines)
                        + QStringLiteral(" Where ") + BuildSumsFilter(key, includeUnreviewed != 0, -1)
                        + QStringLiteral(" And ") + (month ? QStringLiteral("TT") : QStringLiteral("T"))
                        + QStringLiteral("<=") + KxSqlLiteral(bound, m_db) + QStringLiteral(" Group by KNO");
    CKxRecordset rs(0, 1, 1, m_db);
    if (!rs.Open(sql))
        return 0;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        // The query covers the whole branch, so accounts that the filter left out turn up here and
        // are passed over.
        const int i = int(codes.indexOf(rs.GetString(0)));
        if (i >= 0)
            balances[i] = RoundDouble(balances.at(i) + rs.GetDouble(0) * directions.at(i), 2);
    }
    // Each account over its descendants in order: the ones below it are not yet rolled up then,
    // so each line counts once.
    for (int i = 0; i < codes.size(); ++i) {
        for (int j = i + 1; j < codes.size(); ++j) {
            if (!codes.at(j).startsWith(codes.at(i)))
                continue;
            // Both directions are needed: the child's factor turns its balance back into a signed
            // amount, the parent's turns that into its own direction. A child of direction -1 with
            // 50 lowers a parent of direction 1 by 50.
            balances[i] = RoundDouble(balances.at(i) + directions.at(i) * directions.at(j) * balances.at(j), 2);
            for (int f = 0; rows && f < cardFields.size(); ++f) {
                const CBookCardField& field = cardFields.at(f);
                // Texts, dates and fields not marked for summing keep the account's own value.
                if (field.lb > CBookCardField::Amount || !field.nSumUp)
                    continue;
                const double sum = TextToDouble(rows->at(i).at(f)) + TextToDouble(rows->at(j).at(f));
                (*rows)[i][f] = DoubleToText(RoundDouble(sum, field.GetDigits()));
            }
        }
    }
    // This has to follow the roll-up, which needs the deeper accounts. What stays has the code
    // length of the first account: of 112201, 11220101 and 112202, the middle one goes.
    if (!allLevels) {
        const int length = int(codes.first().size());
        // Backwards, so that the indexes still to come remain valid; the lists must lose the same
        // row.
        for (int i = int(codes.size()) - 1; i >= 0; --i) {
            if (codes.at(i).size() != length) {
                codes.removeAt(i);
                names.removeAt(i);
                balances.removeAt(i);
                if (rows)
                    rows->removeAt(i);
            }
        }
    }
    return int(codes.size());
}

// Appends one row per open item and account to the parallel output lists and returns how many it
// added. An item shows under its leaf and again under each listed parent, so amounts must not be
// added across levels. `conditions` is rewritten in place, and m_header, m_line and the loaded
// lines are replaced when LoadOpenItems is used.
int CLedgerBookContext::BuildAgingTable(const QString& unit, const QString& agingDate, const QString& parent,
                                        const QString& filter, int includeUnreviewed, QStringList& conditions,
                                        QStringList& dates, QStringList& summaries, QStringList& ages,
                                        QStringList& accounts, QList<double>& amounts,
                                        const QList<CBookCardField>* fields, QList<QStringList>* rows)
{
    QList<QStringList> cells;
    if (fields) {
        QStringList cardCodes, cardNames;
        QList<int> cardDirections;
        LoadCurrentAccountRows(parent, filter, *fields, cardCodes, cardNames, cardDirections, cells);
        // The code goes in front as a key, because the cards are later looked up by account and
        // not by position.
        for (int i = 0; i < cells.size(); ++i)
            cells[i].prepend(cardCodes.at(i));
    }
    CKxTabArray records;
    SumsAccountsBelow(m_db, m_nBook, parent, true, records, CKxTab::MATCH_BRANCH);
    QStringList listed;
    for (const QString& c : filter.split(u';')) {
        if (!c.isEmpty())
            listed.append(c);
    }
    QStringList codes;
    for (int a = 0; a < records.size(); ++a) {
        const QString code = records[a].CodeValue();
        bool in = listed.isEmpty();
        for (const QString& c : listed)
            in = in || code.startsWith(c);
        if (in)
            codes.append(code);
    }
    QString date = agingDate;
    const int year = date.left(4).toInt();
    const int month = date.mid(4, 2).toInt();
    // A month is taken as its last day, since ages are counted to a date.
    if (date.size() == 6)
        date = MakeYmdText(year, month, GetDaysInMonth(year, month));
    // The calculator gets && and || for the two Chinese words; ageFor reads the changed texts.
    for (QString& c : conditions) {
        c.replace(QStringLiteral("且"), QStringLiteral(" && "));
        c.replace(QStringLiteral("或"), QStringLiteral(" || "));
    }
    if (codes.isEmpty())
        return 0;

    // The open items of every account as LoadOpenItems finds them, in one pass over the
    // parent's lines, newest first, each account's walk stopped at its balance. The balances
    // come from the sums when the date ends its month.
    CVoucherLine key;
    key.KNO = parent;
    // One filter serves the balances and the walk. If they differed, items would be cut against a
    // balance that is not theirs.
    const QString rowFilter = BuildSumsFilter(key, includeUnreviewed != 0, -1, &unit);
    // The monthly sums cannot be split within a month, so they serve just for a date that ends
    // one.
    const bool monthEnd = date == MakeYmdText(year, month, GetDaysInMonth(year, month));
    const QString totalsSql =
        monthEnd ? QStringLiteral("Select sum(DMY-CMY),sum(DNU-CNU),sum(DWB-CWB),rtrim(KNO) From ") + GetBookSumTable(m_nBook)
                       + QStringLiteral(" Where ") + rowFilter + QStringLiteral(" And TT<=")
                       + KxSqlLiteral(date.left(6), m_db) + QStringLiteral(" Group By KNO")
                 : QStringLiteral("Select sum(F*MY),sum(F*NU),sum(F*WB),rtrim(KNO) From ") + m_strLines
                       + QStringLiteral(" Where ") + rowFilter + QStringLiteral(" And T<=") + KxSqlLiteral(date, m_db)
                       + QStringLiteral(" Group By KNO");
    // All three totals are kept because the SQL walk measures by MY alone; the loop over the
    // accounts uses them to find those open in NU or WB.
    QHash<QString, std::array<double, 3>> totals;
    {
        CKxRecordset rs(0, 3, 1, m_db);
        if (!rs.Open(totalsSql))
            return 0;
        for (; !rs.IsEOF(); rs.MoveNext())
            totals.insert(rs.GetString(0), {rs.GetDouble(0), rs.GetDouble(1), rs.GetDouble(2)});
    }
    struct COpenItem
    {
        QString T;
        QString MRY;
        double MY = 0;
    };
    QHash<QString, QList<COpenItem>> open;
    // Only the open rows come back: the movements on the balance's side, newest first, as long
    // as the ones after them have not yet made up the balance.
    const QString sumTable = GetBookSumTable(m_nBook);
    const QString monthText = KxSqlLiteral(date.left(6), m_db);
    const QString dateText = KxSqlLiteral(date, m_db);
    QString totalsTable;
    QString sinceFirstOpen;
    if (monthEnd) {
        // From the monthly sums, the oldest month that may still hold an open item: the one after
        // which the balance's side of the newer months does not yet reach the balance. A month's
        // debits (credits) are at most the positive (negative) movements of its lines, so no open
        // line lies before the first date of the lines from that month on. A line of those months
        // dated after the aging date or without a date would make that bound unsafe: then no line
        // is left out.
        const QString balances = QStringLiteral("Select KNO AS TK,sum(DMY-CMY) AS B From ") + sumTable
                                 + QStringLiteral(" Where ") + rowFilter + QStringLiteral(" And TT<=") + monthText
                                 + QStringLiteral(" Group By KNO");
        // L is the month's amount on the balance's side: DMY for a positive balance, CMY for any
        // other.
        const QString months = QStringLiteral("Select KNO,TT,B,sum(case when B>0 then DMY else CMY end) AS L From ")
                               + sumTable + QStringLiteral(" Join (") + balances
                               + QStringLiteral(") TB On TB.TK=KNO Where ") + rowFilter + QStringLiteral(" And TT<=")
                               + monthText + QStringLiteral(" Group By KNO,TT,B");
        // NEWER is the sum of the months after this one. With a balance of 100 and L of 60, 70 and
        // 90 from the newest month back, NEWER is 0, 60 and 130, so M0 is the second month. The
        // extra 0.01 leans towards an older start, so that rounding cannot cut off an open item.
        const QString cut =
            QStringLiteral("Select KNO AS TK,max(B) AS B,min(TT) AS M0 From (Select KNO,TT,B,sum(L) over (partition by KNO "
                           "order by TT desc rows unbounded preceding)-L AS NEWER From (")
            + months + QStringLiteral(") PM) NW Where NEWER<abs(B)+0.01 Group By KNO");
        totalsTable = QStringLiteral("Select TK,B,Coalesce((Select case when max(T)>") + dateText
                      + QStringLiteral(" Or count(T)<count(*) then '' else min(T) end From ") + m_strLines
                      + QStringLiteral(" Where KNO=CT.TK And TT>=CT.M0 And TT<=") + monthText + QStringLiteral(" And ")
                      + rowFilter + QStringLiteral(" Group By KNO),'') AS T0 From (") + cut + QStringLiteral(") CT");
        sinceFirstOpen = QStringLiteral(" And T>=T0");
    } else {
        // Within a month the balance has to come from the lines themselves, and the walk gets no
        // lower date bound.
        totalsTable = QStringLiteral("Select KNO AS TK,sum(F*MY) AS B From ") + m_strLines + QStringLiteral(" Where ")
                      + rowFilter + QStringLiteral(" And T<=") + dateText + QStringLiteral(" Group By KNO");
    }
    // RUN adds up only rows that pass the inner Where, so the sign test must stay inside, or
    // opposite movements would enter it. RUN-F*MY is what the newer items already cover. For a
    // balance of 100 and movements of 60, 70 and 90, that is 0, 60 and 130, so the first two come
    // back.
    CKxRecordset rs(1, 3, 3, m_db);
    if (!rs.Open(QStringLiteral("Select F,MY,B,RUN,rtrim(KNO),rtrim(T),rtrim(MRY) From (Select F,MY,B,KNO,T,MRY,CER,RN,"
                                "sum(F*MY) over (partition by KNO order by T desc,CER desc,RN desc rows unbounded preceding) "
                                "AS RUN From ")
                 + m_strLines + QStringLiteral(" Join (") + totalsTable + QStringLiteral(") TS On TS.TK=KNO Where ")
                 + rowFilter + QStringLiteral(" And T<=") + dateText + sinceFirstOpen
                 + QStringLiteral(" And ((B>0.0000001 And F*MY>0.0000001) Or (B<-0.0000001 And F*MY<-0.0000001))) X "
                                  "Where abs(RUN-F*MY)<abs(B)-0.0000001 Order By KNO,T Desc,CER Desc,RN Desc")))
        return 0;
    const QSet<QString> listedCodes(codes.cbegin(), codes.cend());
    for (; !rs.IsEOF(); rs.MoveNext()) {
        const QString kno = rs.GetString(0);
        if (!listedCodes.contains(kno))
            continue;
        const int f = rs.GetInt(0);
        const double balance = rs.GetDouble(1);
        const double run = rs.GetDouble(2);
        COpenItem item;
        item.T = rs.GetString(1);
        item.MRY = rs.GetString(2);
        item.MY = rs.GetDouble(0);
        // The item that reaches the balance keeps just the rest: with a running sum of 130 against
        // 100, a movement of 70 becomes 40, as in LoadOpenItems.
        if (std::fabs(run) + 1e-7 >= std::fabs(balance))
            item.MY = RoundDouble(item.MY - f * (run - balance), 2);
        // The lists are newest first, following the query's order.
        open[kno].append(item);
    }
    rs.Close();

    // The buckets depend on the item's date alone: each date is aged once.
    struct CDateResult
    {
        int months = 0;
        int rest = 0;
        QList<bool> hits;
    };
    QHash<QString, CDateResult> ageOf;
    // The reference points into the hash, so it may be used only until the next call, which can
    // insert and move the entries.
    auto ageFor = [&](const QString& itemDate) -> const CDateResult& {
        auto it = ageOf.find(itemDate);
        if (it != ageOf.end())
            return *it;
        CDateResult age;
        int days = 0;
        DateDiff(itemDate, date, age.months, days, age.rest);
        // Each condition is a formula in which the words for days and months become numbers before
        // it is calculated. An age of 2 months and 15 days enters as 2 + 15 / 31, about 2.48
        // months.
        for (const QString& c : conditions) {
            QString text = c;
            text.replace(QStringLiteral("天数"), QString::asprintf("%d", days));
            text.replace(QStringLiteral("月数"), QString::asprintf("%lf", age.months + age.rest / 31.0));
            text.replace(QStringLiteral("年数"), QString::asprintf("%lf", age.months / 12 + age.rest / 365.0));
            CCaculate calculator;
            double result = 0;
            // A true comparison counts as a hit through its non-zero result; a formula that cannot
            // be calculated is a miss.
            age.hits.append(calculator.CalculateNumber(text, result) && std::fabs(result) > 0.1);
        }
        return *ageOf.insert(itemDate, age);
    };
    QHash<QString, QStringList> cellsOf;
    for (const QStringList& r : cells)
        cellsOf.insert(r.first(), r.mid(1));

    int count = 0;
    for (int c = 0; c < codes.size(); ++c) {
        const QString& code = codes.at(c);
        QList<COpenItem> list;
        // An account without sums gets three zeros here, and so takes the ordinary path.
        const std::array<double, 3> total = totals.value(code);
        const bool otherMeasure = OpenItemSign(total[0]) == 0 && (OpenItemSign(total[1]) != 0 || OpenItemSign(total[2]) != 0);
        // The prefix test finds parents, for the query ran per single account and knows no
        // branches. Accounts with a zero MY total but an open NU or WB also need LoadOpenItems,
        // which can measure by those.
        if (otherMeasure || (c + 1 < codes.size() && codes.at(c + 1).startsWith(code))) {
            // A parent's items are those of its whole branch.
            m_header.Clear();
            // LoadOpenItems takes its unit and account from these two members, so they are cleared
            // and set for each account.
            m_header.HDO = unit;
            m_line.Clear();
            m_line.KNO = code;
            const int n = LoadOpenItems(date, 0, includeUnreviewed);
            // Turned round to newest first, so that both sources have the order the loop below
            // expects.
            for (int i = n - 1; i >= 0; --i)
                list.append({m_headers.at(i).T, m_lines.at(i).MRY, m_lines.at(i).MY});
        } else {
            list = open.value(code);
        }
        // Read from the end, so the items of an account come out oldest first.
        for (qsizetype i = list.size() - 1; i >= 0; --i) {
            const COpenItem& item = list.at(i);
            const CDateResult& age = ageFor(item.T);
            // One amount per condition, zero where it does not hold; overlapping conditions put
            // the same item into several buckets.
            QList<double> buckets;
            buckets.reserve(age.hits.size());
            // Without conditions each item is listed, with an empty bucket list. With them, it
            // must have an amount in at least one bucket.
            bool any = conditions.isEmpty();
            for (const bool hit : age.hits) {
                buckets.append(hit ? item.MY : 0);
                any = any || (hit && OpenItemSign(item.MY) != 0);
            }
            if (!any)
                continue;
            dates.append(item.T);
            summaries.append(item.MRY);
            ages.append(FormatAge(age.months, age.rest));
            accounts.append(code);
            amounts.append(buckets);
            if (rows) {
                const auto cell = cellsOf.constFind(code);
                // An account without a card gets blank cells, which keeps `rows` parallel to the
                // other lists and of even width.
                rows->append(cell != cellsOf.constEnd() ? *cell
                                                        : (fields ? QStringList(fields->size(), QString()) : QStringList()));
            }
            ++count;
        }
    }
    return count;
}
