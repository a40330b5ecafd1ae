// The rows of the account books: the condition of a book's lines, the opening row, detail
// lines with running balances, month totals, year to date and the carry to the next year;
// the general book's month rows. Each book reads its opening sums and its lines with one
// query each.

#include "VoucherRows.h"

#include "AccountingPeriods.h"
#include "KxDatabase.h"
#include "KxNumber.h"
#include "KxRecordset.h"
#include "KxSqlText.h"
#include "KxText.h"
#include "KxUnitServices.h"
#include "OperatingEnvironment.h"

#include <QHash>

#include <cmath>

namespace bookrows {

// Builds the rows of an account page from a book's lines. BuildBookRows steers it: the opening row
// goes first into the row list, then detail rows or month rows are loaded, totals are worked in
// and a closing carry line may follow. The order matters, because the later steps read the first
// row for the start of their query and for the balance they run on. A standard row has 15 amounts
// in three groups of five: debit from 0, credit from 5, balance from 10; the sums of NU, WB and MY
// go to places 0, 2 and 4 of a group. Queries run either on the lines or on a table of period
// sums, with the same filter text.
const QString kMonthTotal = QStringLiteral("    本月合计");
const QString kYearToDate = QStringLiteral("    本年累计");
const QString kCarryToNextYear = QStringLiteral("    结转下年");

// The period is year and month as digits: "202403" gives 3. Text too short to hold a month gives
// 0, which MonthEnd turns into an empty date.
int MonthOf(const QString& period) { return period.mid(4, 2).toInt(); }

QString MonthEnd(const QStringList& dates, const QString& period)
{
    const int m = MonthOf(period);
    // The date list holds the twelve month starts at 0 to 11 and the twelve month ends at 12 to
    // 23, so March is read at 14. A list that has not been loaded yields an empty string through
    // value().
    return m >= 1 && m <= 12 ? dates.value(m + 11) : QString();
}

// Index 0 is the start of the span and 1 its end. Without days that side of the span is bounded by
// whole months.
bool HasDays(const CBookRequest& r, int which) { return !r.days[which].isEmpty(); }

// " And TT<=?" or " And T<=?" of a given span's end.
QString UpperBound(const CBookRequest& r, QVariantList& params)
{
    // A request without a period runs on to the last line there is.
    if (!r.periodGiven)
        return QString();
    if (HasDays(r, 1)) {
        // Each bound adds its parameter together with its question mark, so the callers must
        // append the clauses to the SQL in the order in which they call for them.
        params.append(r.year + r.months[1] + r.days[1]);
        return QStringLiteral(" And T<=?");
    }
    params.append(r.year + r.months[1]);
    return QStringLiteral(" And TT<=?");
}

// The lower bound taken from the opening row, when there is one.
QString LowerBoundFromOpening(const CBookRequest& r, const QList<CBookRow>& rows, QVariantList& params)
{
    // The opening row has already been dated by BuildOpeningRow, so the lines start exactly where
    // its balance stops, and no line is counted twice or left out between the two.
    if (rows.isEmpty() || rows.first().nKind != CBookRow::Opening)
        return QString();
    if (HasDays(r, 0)) {
        params.append(rows.first().strDate);
        return QStringLiteral(" And T>=?");
    }
    params.append(rows.first().strPeriod);
    return QStringLiteral(" And TT>=?");
}

// The period sums of the book (kept beside its lines by the ledger sums), when it has them.
QString PeriodSumsTable(CKxDatabase* db, int book)
{
    const QString table = QStringLiteral("CwBookSum") + QString::number(book);
    bool ok = true;
    // A failed check counts as no table, and the callers then sum the lines instead.
    return db->TableExists(table, &ok) && ok ? table : QString();
}

bool ActivityFiltered(const CBookRequest& r)
{
    // Such a search shows a selection of lines, which no balance brought forward would fit.
    // BuildOpeningRow therefore makes no row, and DetailWhere must take the start of the span from
    // the request.
    return r.mode == 1 && (!r.summaryFilter.isEmpty() || !r.amountRange[0].isEmpty() || !r.amountRange[1].isEmpty());
}

} // namespace bookrows

// ===== Conditions ===============================================================================

QString BuildCodeListCondition(int minLength, const QString& column, const QString& values, int kind, bool prefix,
                               CKxDatabase* db)
{
    if (values.isEmpty())
        return QString();
    QStringList parts;
    for (QString v : values.split(u';')) {
        v = v.trimmed();
        // A value must be longer than minLength to count. BuildAccountWhere passes 0 for the
        // account, which drops just the blanks between semicolons, and 1 for the auxiliary
        // columns, where a single character is no condition either.
        if (v.size() <= minLength)
            continue;
        if (!prefix) {
            parts.append(column + u'=' + KxSqlLiteral(v, db));
            continue;
        }
        QString part = column + QStringLiteral(" Like ") + KxLikePrefix(v, db);
        // The account column is indexed: the codes that begin with the value lie between it and
        // the value with its last character raised (both engines compare codes by code point),
        // a range either engine's index can take where it cannot take the LIKE.
        const QChar last = v.back();
        // For "1002" the range is KNO>='1002' And KNO<'1003'; for "1009" the upper end is "100:",
        // as the colon follows 9 in code order. From 0xD7FF on, raising the character would run
        // into the surrogates, so those values keep the LIKE alone.
        if (column == QStringLiteral("KNO") && last.unicode() < 0xD7FF) {
            const QString next = v.left(v.size() - 1) + QChar(char16_t(last.unicode() + 1));
            part = u'(' + part + QStringLiteral(" And KNO>=") + KxSqlLiteral(v, db) + QStringLiteral(" And KNO<")
                   + KxSqlLiteral(next, db) + u')';
        }
        parts.append(part);
    }
    QString text = parts.join(QStringLiteral(" Or "));
    if (parts.size() > 1)
        text = u'(' + text + u')';
    // Kind 0 gives the bare condition, 1 puts Where before it and any other kind And. When all
    // values were dropped the text stays empty, so no lone keyword gets into the SQL. The brackets
    // set above are needed because And binds tighter than Or.
    if (kind != 0 && !text.isEmpty())
        text = (kind == 1 ? QStringLiteral(" Where ") : QStringLiteral(" And ")) + text;
    return text;
}

QString CLedgerBookContext::BuildAccountWhere(int kind, const QString* unit, const CVoucherLine* line,
                                              bool accountPrefix, bool auxPrefix)
{
    // Without a line of the caller's the context's own m_line gives the codes.
    const CVoucherLine& l = line ? *line : m_line;
    QString text;
    if (!l.KNO.isEmpty())
        text = BuildCodeListCondition(0, QStringLiteral("KNO"), l.KNO, 0, accountPrefix, m_db);
    // The first condition that yields text stands bare and the later ones bring their own And,
    // hence the test for empty text on each turn.
    for (int i = 0; i < 5; ++i)
        text += BuildCodeListCondition(1, QStringLiteral("K") + QString::number(i), l.K[i], text.isEmpty() ? 0 : 2,
                                       auxPrefix, m_db);
    text += AppendUnitTreeCondition(text.isEmpty() ? 0 : 2, unit);
    // The keyword is put on once, here, because the parts above were built to stand without one.
    if (kind != 0 && !text.isEmpty())
        text = (kind == 1 ? QStringLiteral(" Where ") : QStringLiteral(" And ")) + text;
    return text;
}

QString CLedgerBookContext::BuildBookFilter(const QString* unit, int carryFlag, const CVoucherLine& line,
                                            bool includeUnreviewed, int mode)
{
    Q_UNUSED(mode);
    // The filter comes without a leading keyword and is never empty, since the jc condition is
    // always in it. Callers can therefore write Where or And around it unchecked. The same text is
    // run against the line table and the period sums, so a column named here has to exist in both.
    QString text = BuildAccountWhere(0, unit, &line, true, true);
    if (!text.isEmpty())
        text += QStringLiteral(" And ");
    text += QStringLiteral("jc='0'");
    // In book 1, lines whose MK is not 4 are unreviewed and stay out unless the request asks for
    // them.
    if (m_nBook == 1 && !includeUnreviewed)
        text += QStringLiteral(" And MK='4'");
    if (m_nBook == 2)
        text += QStringLiteral(" And (DZ='1' Or DZ='3')");
    // A negative carry flag means no condition; BuildBookRows sets it to -1 wherever the flag does
    // not apply.
    if (m_nBook == 1 && carryFlag >= 0)
        text += QStringLiteral(" And BZ='") + QString::number(carryFlag) + u'\'';
    return text;
}

// ===== The book =================================================================================

int CLedgerBookContext::BuildBookRows(CBookRequest& request, QList<CBookRow>& rows)
{
    // The carry flag counts only for mode 0 of book 1. The request itself is changed, so the
    // caller sees the reset value afterwards.
    if (request.mode != 0 || m_nBook != 1)
        request.carryFlag = -1;
    QStringList dates;
    // With a given period one year's dates serve the whole page. Otherwise the list stays empty
    // here and the totals load it anew at each change of year.
    if (request.periodGiven)
        CAccountingPeriods(m_db, m_nBook).GetYearDates(request.year, dates);
    rows.clear();
    CBookRow opening(CBookRow::kStandardColumns);
    // Page style 6 has its own column layout and builds all its rows itself, the opening included.
    if (request.mode == 0 && request.pageStyle == 6) {
        BuildColumnRows(request, dates, rows);
        return int(rows.size());
    }
    // The opening row must be in the list before the lines are read: its period or date becomes
    // the lower bound of their query and its balance the start of the running balance.
    if (BuildOpeningRow(request, dates, opening)) {
        opening.nKind = CBookRow::Opening;
        rows.append(opening);
    }
    if (request.monthRowsOnly)
        BuildMonthRows(request, dates, rows);
    else
        BuildDetailRows(request, dates, rows);
    return int(rows.size());
}

// Dates the opening row, words its summary and sums what lies before that date, from the period
// sums where whole months allow it, else from the lines. FALSE means that there is no opening row:
// the request is a filtered search, a query failed or nothing lies before the start.
bool CLedgerBookContext::BuildOpeningRow(const CBookRequest& r, const QStringList& dates, CBookRow& row)
{
    if (bookrows::ActivityFiltered(r))
        return false;
    row.Reset(-1);
    const QString table = GetLineTable(r.mode == 2);
    const QString filter = BuildBookFilter(nullptr, r.carryFlag, r.account, r.includeUnreviewed, r.mode);
    const bool firstDay = r.periodGiven && bookrows::HasDays(r, 0);
    if (r.periodGiven && !firstDay) {
        row.strPeriod = r.year + r.months[0];
        // The list counts from 0, so a span from month "03" starts on the date at index 2.
        row.strDate = dates.value(r.months[0].toInt() - 1);
    } else if (firstDay) {
        row.strDate = r.year + r.months[0] + r.days[0];
        // The period is looked up among the year's month dates instead of being cut from the date,
        // so it follows the dates set for the accounting months.
        CAccountingPeriods::FindMonthOfDate(row.strDate, row.strPeriod, dates);
    } else {
        // Without a given period the book starts at its latest year-begin line. Period and date
        // are joined so that one maximum finds both: "202401" and "20240101" come back as one
        // text, which is cut after six characters.
        const QString start = m_db->QueryStringAndCount(QStringLiteral("max(rtrim(TT)+rtrim(T)) From ") + table
                                                        + QStringLiteral(" Where ye='0' And ") + filter)
                                  .trimmed();
        // With no year-begin line there is no starting point; the lines are then read without a
        // lower bound.
        if (start.isEmpty())
            return false;
        row.strPeriod = start.left(6);
        row.strDate = start.mid(6);
    }
    // Month 01 is worded as the start of the year, other months as the start of a period.
    row.strSummary = QStringLiteral("    ") + (row.strPeriod.mid(4, 2) == QStringLiteral("01") ? QStringLiteral("年") : QStringLiteral("期"))
                     + QStringLiteral("初余额");
    // A year-begin line of the opening date may bring its own summary.
    auto takeStoredSummary = [&]() {
        const QString stored = m_db->QueryStringAndCount(QStringLiteral("max(MRY) From ") + table
                                                             + QStringLiteral(" Where ye='0' And T=? And ") + filter,
                                                         QString(), BoundValues({row.strDate}));
        // Blanks are cut at the end only, so an indent stored in the summary survives.
        if (!stored.trimmed().isEmpty())
            row.strSummary = TrimTrailingChars(stored, QStringLiteral(" "));
    };
    const QString year = row.strPeriod.left(4);
    // The period sums know no days and belong to the ordinary line table, so a start on a given
    // day and mode 2 both go to the lines.
    const QString sums = r.mode == 2 || firstDay ? QString() : bookrows::PeriodSumsTable(m_db, m_nBook);
    if (sums.isEmpty())
        takeStoredSummary();
    if (!sums.isEmpty()) {
        // The period sums answer for whole months: debit and credit sums per year and kind.
        CKxRecordset rs(0, 6, 2, m_db);
        // The comparison is strict: the opening month itself belongs to the rows below. Year-begin
        // lines are taken whatever their period. Grouping by year separates the opening year's
        // movements from those of earlier years.
        if (!rs.Open(QStringLiteral("Select Sum(DNU),Sum(DWB),Sum(DMY),Sum(CNU),Sum(CWB),Sum(CMY),rtrim(ye),Left(TT,4) From ")
                         + sums + QStringLiteral(" Where (ye='0' Or TT<?) And ") + filter
                         + QStringLiteral(" Group By ye,Left(TT,4)"),
                     QString(), BoundValues({row.strPeriod})))
            return false;
        bool any = false;
        bool yearBegin = false;
        for (; !rs.IsEOF(); rs.MoveNext()) {
            any = true;
            yearBegin = yearBegin || rs.GetString(0) == QStringLiteral("0");
            // Earlier years and year-begin lines count in the balance alone. For an opening in
            // 202403 with 500 debit at year begin and 100 debit and 30 credit in January, MY gives
            // amounts[4]=100, amounts[9]=30 and amounts[14]=500+100-30=570.
            if (TextToInt(rs.GetString(0)) != 0 && rs.GetString(1) == year) {
                for (int i = 0; i < 3; ++i) {
                    row.amounts[i * 2] += rs.GetDouble(i);
                    row.amounts[5 + i * 2] += rs.GetDouble(3 + i);
                }
            }
            for (int i = 0; i < 3; ++i)
                row.amounts[10 + i * 2] += rs.GetDouble(i) - rs.GetDouble(3 + i);
        }
        // The sums hold every year-begin line of the book's filter: without one there is no
        // stored summary to look for among the lines.
        if (yearBegin)
            takeStoredSummary();
        // Only the three money amounts are rounded, which takes out the binary remainders of
        // adding many doubles.
        for (int c : {4, 9, 14})
            row.amounts[c] = RoundDouble(row.amounts[c], 2);
        row.CalcUnitPrices(-1);
        return any;
    }
    // The three counts are the integer, double and text columns, and the getters count within
    // their own type: F is GetInt(0), sum(NU) is GetDouble(0) and ye is GetString(0).
    CKxRecordset rs(1, 3, 2, m_db);
    // For a start on a given day the bound is on T instead of TT, so the earlier days of the same
    // month enter the opening balance as well.
    const QString sql = QStringLiteral("Select F,sum(NU),sum(WB),sum(MY),rtrim(ye),Left(TT,4) From ") + table
                        + QStringLiteral(" Where (ye='0' Or ") + (firstDay ? QStringLiteral("T") : QStringLiteral("TT"))
                        + QStringLiteral("<?) And ") + filter + QStringLiteral(" Group By ye,f,Left(TT,4)");
    if (!rs.Open(sql, QString(), BoundValues({firstDay ? row.strDate : row.strPeriod})))
        return false;
    bool any = false;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        any = true;
        const int f = rs.GetInt(0);
        const double nu = rs.GetDouble(0);
        const double wb = rs.GetDouble(1);
        const double my = rs.GetDouble(2);
        if (TextToInt(rs.GetString(0)) != 0 && rs.GetString(1) == year) {
            // The lines hold plain amounts with the side in F. A group with F=-1 and MY 30 adds 30
            // to the credit at 9 and takes 30 from the balance at 14.
            const int b = f >= 0 ? 0 : 5;
            row.amounts[b] += nu;
            row.amounts[b + 2] += wb;
            row.amounts[b + 4] += my;
        }
        row.amounts[10] += f * nu;
        row.amounts[12] += f * wb;
        row.amounts[14] += f * my;
    }
    row.amounts[4] = RoundDouble(row.amounts[4], 2);
    row.amounts[9] = RoundDouble(row.amounts[9], 2);
    row.amounts[14] = RoundDouble(row.amounts[14], 2);
    row.CalcUnitPrices(-1);
    // When no group came back, nothing lies before the start, so a detail query without a lower
    // bound cannot pick up earlier lines.
    return any;
}

int CLedgerBookContext::BuildDetailRows(const CBookRequest& r, QStringList& dates, QList<CBookRow>& rows)
{
    // The details are kept apart from the page until AddBookTotals has set totals between them;
    // the carry line comes last because it looks at the last row.
    QList<CBookRow> details;
    LoadDetailRows(r, rows, details);
    AddBookTotals(r.periodGiven, dates, -1, rows, details);
    AddCarryToNextYearLine(r, dates, rows);
    return int(rows.size());
}

QString CLedgerBookContext::DetailOrder() const
{
    // AddBookTotals closes a month whenever the period changes from one row to the next, so the
    // lines must come sorted by date; otherwise one month would get several totals. The further
    // columns make the order within a day stable.
    return m_nBook == 1 ? QStringLiteral("Order By T,HDO,CER,RN") : QStringLiteral("Order By T,HDO,KNO,K0,K1,K2,K3,K4,RN");
}

QString CLedgerBookContext::DetailWhere(const CBookRequest& r, const QList<CBookRow>& rows, QVariantList& params)
{
    // Year-begin lines are already in the opening balance and would count double as details.
    QString where = QStringLiteral("Where ") + BuildBookFilter(nullptr, r.carryFlag, r.account, r.includeUnreviewed, r.mode)
                    + QStringLiteral(" And ye<>'0'");
    // A filtered search has no opening row to take the start from, so the bound comes straight
    // from the request.
    if (bookrows::ActivityFiltered(r) && r.periodGiven) {
        if (bookrows::HasDays(r, 0)) {
            where += QStringLiteral(" And T>=?");
            params.append(r.year + r.months[0] + r.days[0]);
        } else {
            where += QStringLiteral(" And TT>=?");
            params.append(r.year + r.months[0]);
        }
    } else {
        where += bookrows::LowerBoundFromOpening(r, rows, params);
    }
    where += bookrows::UpperBound(r, params);
    return where;
}

int CLedgerBookContext::LoadDetailRows(const CBookRequest& r, const QList<CBookRow>& rows, QList<CBookRow>& details)
{
    QVariantList params;
    const QString where = DetailWhere(r, rows, params);
    // Replaces m_lines and m_headers, which run side by side: the header at an index belongs to
    // the line at that index. Whatever the context held there before is gone.
    LoadBookDetailLines(where, DetailOrder(), r.mode == 2, params);
    // Must come before the filters below, so that the amount range is tested on the merged amount
    // of a line and not on its parts.
    CompactBookLines(r.auxBook);
    const bool leafUnit = CheckCurrentUnitIsLeaf(nullptr);
    const bool low = r.mode == 1 && !r.amountRange[0].isEmpty();
    const bool high = r.mode == 1 && !r.amountRange[1].isEmpty();
    const double lowest = TextToDouble(r.amountRange[0]);
    const double highest = TextToDouble(r.amountRange[1]);
    details.reserve(details.size() + m_lines.size());
    for (int i = 0; i < m_lines.size(); ++i) {
        CVoucherLine& line = m_lines[i];
        CVoucherHeader& header = m_headers[i];
        if (r.mode == 1) {
            // Tested before the unit's HDO is put in front of the summary, so the filter cannot
            // match on that prefix.
            if (!r.summaryFilter.isEmpty() && !line.MRY.contains(r.summaryFilter))
                continue;
            // The tolerance makes both ends inclusive: with a lowest amount of 100 a line of
            // exactly 100 stays, even if its double lies a hair below.
            if (low && !(lowest - KX_ZERO_TOLERANCE < line.MY))
                continue;
            if (high && !(line.MY < highest + KX_ZERO_TOLERANCE))
                continue;
        }
        if (!leafUnit)
            line.MRY = header.HDO + u' ' + line.MRY;
        CBookRow row;
        row.SetFromVoucherLine(header, line, false);
        if (m_nBook == 2)
            row.strDocument = header.DecodeSourceDocument();
        details.append(std::move(row));
    }
    return int(details.size());
}

// Thins out the loaded lines and their headers together. An auxiliary book loses only its lines
// without amounts; the other books fold detail lines into their main line.
int CLedgerBookContext::CompactBookLines(bool auxBook)
{
    QList<CVoucherLine> lines;
    QList<CVoucherHeader> headers;
    lines.reserve(m_lines.size());
    headers.reserve(m_headers.size());
    if (auxBook) {
        for (int i = 0; i < m_lines.size(); ++i) {
            const CVoucherLine& l = m_lines.at(i);
            if (std::fabs(l.MY) < KX_ZERO_TOLERANCE && std::fabs(l.NU) < KX_ZERO_TOLERANCE
                && std::fabs(l.WB) < KX_ZERO_TOLERANCE)
                continue;
            lines.append(l);
            headers.append(m_headers.at(i));
        }
    } else {
        // Without detail lines nothing merges: the lines stay as they are.
        bool details = false;
        for (const CVoucherLine& l : std::as_const(m_lines)) {
            if (l.HasAuxiliaryCodes()) {
                details = true;
                break;
            }
        }
        if (!details)
            return int(m_lines.size());
        // The first main line of each voucher, account and side takes the detail lines of the
        // same key wherever they stand.
        auto key = [this](int i) {
            const CVoucherHeader& h = m_headers.at(i);
            const CVoucherLine& l = m_lines.at(i);
            // The line feeds keep neighbouring parts apart: without them "1" and "12" would make
            // the same key as "11" and "2".
            return h.HDO + u'\n' + h.TT + u'\n' + h.CER + u'\n' + l.KNO + u'\n' + QString::number(l.F);
        };
        QHash<QString, int> mains;
        // Walked backwards so that the first main line of a key is the one kept.
        for (int i = int(m_lines.size()) - 1; i >= 0; --i) {
            if (!m_lines.at(i).HasAuxiliaryCodes())
                mains[key(i)] = i;
        }
        QList<bool> merged(m_lines.size(), false);
        if (!mains.isEmpty()) {
            for (int i = 0; i < m_lines.size(); ++i) {
                if (!m_lines.at(i).HasAuxiliaryCodes())
                    continue;
                const auto it = mains.constFind(key(i));
                // A detail line without a main line of its key stays as a row of its own.
                if (it == mains.constEnd())
                    continue;
                // The reference stays good because the list does not change its length in this
                // loop. A main line with MY 0 and details of 60 and 40 ends at 100, and both
                // details are marked to be left out.
                CVoucherLine& main = m_lines[it.value()];
                const CVoucherLine& d = m_lines.at(i);
                main.MY += d.MY;
                main.NU += d.NU;
                main.WB += d.WB;
                // An empty summary is filled from the first detail line that has one; a summary of
                // the main line's own is kept.
                if (main.MRY.isEmpty())
                    main.MRY = d.MRY;
                merged[i] = true;
            }
        }
        for (int i = 0; i < m_lines.size(); ++i) {
            if (merged.at(i))
                continue;
            lines.append(m_lines.at(i));
            headers.append(m_headers.at(i));
        }
    }
    // Both lists are exchanged together, which keeps header and line at the same index.
    m_lines.swap(lines);
    m_headers.swap(headers);
    return int(m_lines.size());
}

// Sets the running balance in each row and puts month totals and years to date between the months.
// The sum m collects the month and y the year. A lastColumn of 0 or more selects the column
// layout, where the amounts are plain columns without a balance group.
int CLedgerBookContext::AddBookTotals(bool datesGiven, QStringList& dates, int lastColumn, QList<CBookRow>& output,
                                      QList<CBookRow>& input)
{
    const bool columns = lastColumn >= 0;
    const int width = columns ? lastColumn + 1 : CBookRow::kStandardColumns;
    CBookRow y(width);
    if (!output.isEmpty())
        y = output.first();
    // No row's period equals the empty one, so the first input row opens a month even when it
    // falls in the period of the opening row.
    y.strPeriod.clear();
    CBookRow m = y;
    int monthsOfYear = 0;
    int rowsOfMonth = 0;
    // Every input row and, for a year, its month totals and years to date.
    output.reserve(output.size() + input.size() + 26);
    // Runs one step past the end so that the last month is closed by the same branch as the
    // others. With no input nothing is added.
    for (int k = 0; k <= input.size(); ++k) {
        if (k == input.size() || input.at(k).strPeriod != m.strPeriod) {
            m.nKind = CBookRow::MonthTotal;
            y.nKind = CBookRow::YearToDate;
            // A month of one row needs no total, and a year to date appears from the second month
            // on, or after each month in the column layout. With three rows in January and one in
            // February, January gets a month total only and February a year to date only.
            if (rowsOfMonth > 1)
                output.append(m);
            if (rowsOfMonth >= 1 && (columns || monthsOfYear >= 2))
                output.append(y);
            if (k == input.size())
                break;
            const QString period = input.at(k).strPeriod;
            if (columns)
                m.amounts.fill(0.0);
            else
                CBookRow::ClearGroups(m, {0, 1});
            if (period.left(4) != m.strPeriod.left(4)) {
                monthsOfYear = 0;
                if (!columns)
                    CBookRow::ClearGroups(y, {0, 1});
                // Without a given period the rows may span several years, so the dates must be
                // loaded for the new year before MonthEnd reads them below.
                if (!datesGiven)
                    CAccountingPeriods(m_db, m_nBook).GetYearDates(period.left(4), dates);
            }
            y.strPeriod = m.strPeriod = period;
            y.strDate = m.strDate = bookrows::MonthEnd(dates, period);
            m.strSummary = bookrows::kMonthTotal;
            y.strSummary = bookrows::kYearToDate;
            ++monthsOfYear;
            rowsOfMonth = 0;
        }
        CBookRow row = input.at(k);
        if (columns) {
            y.AddAmounts(row);
            m.AddAmounts(row);
        } else {
            m.AddMovement(row);
            y.AddMovement(row);
            // Copied after y has taken the row, so the balance shown includes the row itself.
            for (int c = 10; c < 15; ++c)
                row.amounts[c] = y.amounts.at(c);
        }
        row.nKind = CBookRow::Detail;
        output.append(std::move(row));
        ++rowsOfMonth;
    }
    return int(output.size());
}

int CLedgerBookContext::AddCarryToNextYearLine(const CBookRequest& r, const QStringList& dates, QList<CBookRow>& rows)
{
    COperatingEnvironment& env = GetAppEnvironment();
    const int open = env.m_nPY;
    // The line belongs to a page of reviewed lines in mode 0 whose given span lies in the open
    // year.
    if (r.mode != 0 || r.includeUnreviewed || !r.periodGiven || r.year.toInt() != open)
        return int(rows.size());
    const bool days = bookrows::HasDays(r, 0) || bookrows::HasDays(r, 1);
    // With days, both ends must be the first and last date of the year, at 0 and 23 in the list.
    // If only one side has days, the other is a bare year and month, which equals no date, so the
    // span does not count as a whole year.
    const bool wholeYear = days ? (r.year + r.months[0] + r.days[0] == dates.value(0)
                                   && r.year + r.months[1] + r.days[1] == dates.value(23))
                                : (r.months[0] == QStringLiteral("01") && r.months[1] == QStringLiteral("12"));
    if (!wholeYear)
        return int(rows.size());
    if (env.m_nMM != 12 && env.GetAdjacentYearFile(false).isEmpty())
        return int(rows.size());
    if (rows.isEmpty())
        return 0;
    // A reference into the list, so it must not be used after the append below.
    const CBookRow& last = rows.last();
    const int lastYear = last.strPeriod.left(4).toInt();
    if (lastYear > open)
        return int(rows.size());
    if (r.pageStyle == 6) {
        // Without a balance to carry there is no line. A column page is tested on all its amounts,
        // a standard page on its balance group.
        bool allZero = true;
        for (double v : last.amounts)
            allZero = allZero && std::fabs(v) <= 1e-6;
        if (allZero)
            return int(rows.size());
    } else if (last.IsGroupZero(2, r.pageStyle)) {
        return int(rows.size());
    }
    // As wide as the rows above it, which on a column page differs from the standard width.
    CBookRow carry(int(rows.first().amounts.size()));
    carry.strDate = lastYear == open ? dates.value(23) : CAccountingPeriods(m_db, m_nBook).GetMonthDate(open, 12, 1);
    carry.strPeriod = QString::number(open) + QStringLiteral("12");
    carry.strSummary = bookrows::kCarryToNextYear;
    carry.nKind = CBookRow::CarryToNextYear;
    rows.append(carry);
    return int(rows.size());
}

// ===== The general book =========================================================================

int CLedgerBookContext::BuildMonthRows(const CBookRequest& r, QStringList& dates, QList<CBookRow>& rows)
{
    // Whole months come from the period sums when the book keeps them, else from the lines.
    const QString sums = r.mode == 2 || bookrows::HasDays(r, 0) || bookrows::HasDays(r, 1)
                             ? QString()
                             : bookrows::PeriodSumsTable(m_db, m_nBook);
    QString sql = QStringLiteral("Select ");
    if (!sums.isEmpty()) {
        sql += QStringLiteral("Sum(DNU),Sum(DWB),Sum(DMY),Sum(CNU),Sum(CWB),Sum(CMY),");
    } else {
        // Splits the sides without a condition in SQL: (1+F)/2 is 1 for F=1 and 0 for F=-1, and
        // (1-F)/2 is the reverse. The six results stand in the same order as the columns of the
        // period sums, so the loop below reads either source.
        for (const char sign : {'+', '-'}) {
            for (const char* column : {"NU", "WB", "MY"})
                sql += QStringLiteral("0.5*Sum((1") + QLatin1Char(sign) + QStringLiteral("F)*") + QLatin1String(column)
                       + QStringLiteral("),");
        }
    }
    QVariantList params;
    sql += QStringLiteral("rtrim(TT) From ") + (sums.isEmpty() ? GetLineTable(r.mode == 2) : sums) + QStringLiteral(" Where ")
           + BuildBookFilter(nullptr, r.carryFlag, r.account, r.includeUnreviewed, r.mode) + QStringLiteral(" And ye<>'0'");
    // Lower bound first, then upper bound: the parameters are bound in the order in which these
    // calls add them.
    sql += bookrows::LowerBoundFromOpening(r, rows, params);
    sql += bookrows::UpperBound(r, params);
    sql += QStringLiteral(" GROUP BY TT ORDER BY TT");
    QList<CBookRow> months;
    CKxRecordset rs(0, 6, 1, m_db);
    if (rs.Open(sql, QString(), BoundValues(params))) {
        for (; !rs.IsEOF(); rs.MoveNext()) {
            CBookRow row;
            row.strPeriod = rs.GetString(0);
            row.amounts[0] = rs.GetDouble(0);
            row.amounts[2] = rs.GetDouble(1);
            row.amounts[4] = RoundDouble(rs.GetDouble(2), 2);
            row.amounts[5] = rs.GetDouble(3);
            row.amounts[7] = rs.GetDouble(4);
            row.amounts[9] = RoundDouble(rs.GetDouble(5), 2);
            row.CalcUnitPrices(-1);
            months.append(row);
        }
    }
    AddMonthTotals(r.periodGiven, dates, -1, rows, months);
    AddCarryToNextYearLine(r, dates, rows);
    return int(rows.size());
}

// Does for rows that are already one month each what AddBookTotals does for details: the row
// itself becomes the month total, and only the years to date are added.
int CLedgerBookContext::AddMonthTotals(bool datesGiven, QStringList& dates, int lastColumn, QList<CBookRow>& output,
                                       QList<CBookRow>& input)
{
    const bool columns = lastColumn >= 0;
    CBookRow y(columns ? lastColumn + 1 : CBookRow::kStandardColumns);
    if (!output.isEmpty())
        y = output.first();
    y.strPeriod.clear();
    int monthsOfYear = 0;
    // Works on a copy of the row, so the input list stays as it was.
    for (CBookRow row : input) {
        if (row.strPeriod.left(4) != y.strPeriod.left(4)) {
            monthsOfYear = 0;
            if (!columns)
                CBookRow::ClearGroups(y, {0, 1});
            if (!datesGiven)
                CAccountingPeriods(m_db, m_nBook).GetYearDates(row.strPeriod.left(4), dates);
        }
        y.strPeriod = row.strPeriod;
        row.strDate = y.strDate = bookrows::MonthEnd(dates, row.strPeriod);
        row.strSummary = bookrows::kMonthTotal;
        y.strSummary = bookrows::kYearToDate;
        if (columns) {
            y.AddAmounts(row);
        } else {
            y.AddMovement(row);
            for (int c = 10; c < 15; ++c)
                row.amounts[c] = y.amounts.at(c);
        }
        row.nKind = CBookRow::MonthTotal;
        y.nKind = CBookRow::YearToDate;
        output.append(row);
        // The count is raised after this test, so it is 0 for the first month of a year. January
        // gives its total alone, February its total and a year to date.
        if (lastColumn > 0 || monthsOfYear > 0)
            output.append(y);
        ++monthsOfYear;
    }
    return int(output.size());
}
