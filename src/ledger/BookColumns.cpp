// The multi-column book: one amount column per sub-account of the book's account (or per item
// of one auxiliary group) and a last total column, in a detail form and a month form.

#include "VoucherRows.h"

#include "AccountingPeriods.h"
#include "KxDatabase.h"
#include "KxNumber.h"
#include "KxRecordset.h"
#include "KxTabArray.h"
#include "KxText.h"
#include "KxUnitServices.h"
#include "OperatingEnvironment.h"

#include <QHash>

#include <cmath>

namespace bookcolumns {

// An auxiliary book without a valid slot gets its columns from sub-accounts, like a plain one.
bool AuxColumns(const CBookRequest& r) { return r.auxBook && r.auxColumn >= 0 && r.auxColumn < 5; }

QString ColumnExpression(const CBookRequest& r)
{
    return AuxColumns(r) ? QStringLiteral("K") + QString::number(r.auxColumn) : QStringLiteral("KNO");
}

// The first column whose account code begins the code; -1 for none.
int FindColumn(const QList<CCwPrj>& columns, const QString& code)
{
    // A column takes the codes below its own as well: with columns 500101 and 500102, code
    // 50010203 goes to index 1. An empty column code is passed over, since every text starts with
    // it.
    for (int i = 0; i < columns.size(); ++i) {
        const QString c = columns.at(i).CodeValue();
        if (!c.isEmpty() && code.startsWith(c))
            return i;
    }
    return -1;
}

} // namespace bookcolumns

// The columns are read first because their number n sizes the rows: n amounts and a total in the
// last place. Amounts stay signed by line direction until FinishColumnRows, so it must run last
// and only once.
int CLedgerBookContext::BuildColumnRows(CBookRequest& r, QStringList& dates, QList<CBookRow>& rows)
{
    const bool aux = bookcolumns::AuxColumns(r);
    CKxTabArray records;
    CCwPrj(aux ? -1 : m_nBook).LoadColumnAccounts(m_db, aux ? -1 : m_nBook, aux ? r.account.K[r.auxColumn] : r.account.KNO, &records);
    r.columnAccounts.clear();
    for (int i = 0; i < records.GetSize(); ++i)
        r.columnAccounts.append(CCwPrj(records[i]));
    const int n = int(r.columnAccounts.size());
    CBookRow opening(n + 1);
    if (BuildColumnOpeningRow(r, dates, opening)) {
        opening.nKind = CBookRow::Opening;
        rows.append(opening);
    }
    if (r.monthRowsOnly)
        BuildColumnMonthRows(r, dates, rows);
    else
        BuildColumnDetailRows(r, dates, rows);
    return FinishColumnRows(r, rows);
}

// Returns true once any sum falls into a column, even a sum of zero; otherwise the caller adds no
// opening row.
bool CLedgerBookContext::BuildColumnOpeningRow(const CBookRequest& r, const QStringList& dates, CBookRow& row)
{
    const int n = int(r.columnAccounts.size());
    row.Reset(n + 1);
    m_line = r.account;
    const QString table = GetLineTable(false);
    const QString filter = BuildBookFilter(nullptr, r.carryFlag, r.account, r.includeUnreviewed, 0);
    const bool firstDay = r.periodGiven && !r.days[0].isEmpty();
    // Three starts are possible: whole months take the first month and its date from `dates`
    // (month 03 is entry 2), a given day looks up its month, and without a period the latest line
    // with ye='0' decides.
    if (r.periodGiven && !firstDay) {
        row.strPeriod = r.year + r.months[0];
        row.strDate = dates.value(r.months[0].toInt() - 1);
    } else if (firstDay) {
        row.strDate = r.year + r.months[0] + r.days[0];
        CAccountingPeriods::FindMonthOfDate(row.strDate, row.strPeriod, dates);
    } else {
        const QString start = m_db->QueryStringAndCount(QStringLiteral("max(rtrim(TT)+rtrim(T)) From ") + table
                                                        + QStringLiteral(" Where ye='0' And ") + filter)
                                  .trimmed();
        if (start.isEmpty())
            return false;
        // TT is six characters and T follows it: 20240120240101 splits into 202401 and 20240101.
        row.strPeriod = start.left(6);
        row.strDate = start.mid(6);
    }
    const bool january = row.strPeriod.mid(4, 2) == QStringLiteral("01");
    row.strSummary = QStringLiteral("    ") + (january ? QStringLiteral("年") : QStringLiteral("期")) + QStringLiteral("初余额");
    const bool yearBegins = firstDay ? row.strDate == dates.value(0) : january;
    // At the start of the year m_nPY the text stored in the ye='0' lines replaces the built one.
    // Only its trailing blanks go, so an indent at the front stays.
    if (row.strPeriod.left(4).toInt() == GetAppEnvironment().m_nPY && yearBegins) {
        const QString stored = m_db->QueryStringAndCount(QStringLiteral("max(MRY) From ") + table
                                                         + QStringLiteral(" Where ye='0' And ") + filter)
                                   ;
        if (!stored.trimmed().isEmpty())
            row.strSummary = TrimTrailingChars(stored, QStringLiteral(" "));
    }
    const QString column = bookcolumns::ColumnExpression(r);
    CKxRecordset rs(0, 1, 1, m_db);
    // Sums the ye='0' lines and the lines before the start, by date when a day is given and by
    // month otherwise. The sums carry the sign of f.
    const QString sql = QStringLiteral("Select sum(f*MY),rtrim(") + column + QStringLiteral(") From ") + table
                        + QStringLiteral(" Where (ye='0' Or ") + (firstDay ? QStringLiteral("T") : QStringLiteral("TT"))
                        + QStringLiteral("<?) And ") + filter + QStringLiteral(" Group By ") + column;
    bool any = false;
    if (rs.Open(sql, QString(), BoundValues({firstDay ? row.strDate : row.strPeriod}))) {
        for (; !rs.IsEOF(); rs.MoveNext()) {
            // The record set counts texts and numbers apart, so GetString(0) is the second column
            // of the select.
            const int j = bookcolumns::FindColumn(r.columnAccounts, rs.GetString(0));
            if (j < 0)
                continue;
            row.amounts[j] = RoundDouble(row.amounts[j] + rs.GetDouble(0), 2);
            any = true;
        }
    }
    row.TotalLastColumn();
    return any;
}

int CLedgerBookContext::BuildColumnDetailRows(const CBookRequest& r, QStringList& dates, QList<CBookRow>& rows)
{
    const int n = int(r.columnAccounts.size());
    CBookRequest plain = r;
    plain.mode = 0;
    QVariantList params;
    const QString where = DetailWhere(plain, rows, params);
    LoadVoucherRows(where, DetailOrder(), false, params);
    CompactBookLines(r.auxBook);
    const bool leafUnit = CheckCurrentUnitIsLeaf(nullptr);
    const bool unitGiven = !GetCurrentUnitCode().isEmpty();
    QList<CBookRow> work;
    QHash<QString, int> voucherRows;
    for (int i = 0; i < m_lines.size(); ++i) {
        CVoucherLine& line = m_lines[i];
        CVoucherHeader& header = m_headers[i];
        const int j = bookcolumns::FindColumn(r.columnAccounts,
                                              bookcolumns::AuxColumns(r) ? line.K[r.auxColumn] : line.KNO);
        if (j < 0)
            continue;
        CBookRow row(n + 1);
        row.strDate = header.T;
        row.strPeriod = header.TT;
        row.strVoucherNo = header.CER;
        if (m_nBook == 2 && header.LY != 0)
            row.strDocument = header.DecodeSourceDocument();
        if (!leafUnit)
            line.MRY = header.HDO + u' ' + line.MRY;
        row.strSummary = line.MRY;
        row.strOperator = line.OPNO;
        row.amounts[j] = line.F * line.MY;
        row.nFlag = header.bz;
        row.TotalLastColumn();
        if (m_nBook == 1) {
            // In book 1 the lines of one voucher in a period share a row, which keeps the date,
            // summary and operator of the first. With a unit given, the key also holds what
            // CutAtBlank leaves of the summary. The stored index stays valid because `work` only
            // grows.
            const QString key = row.strPeriod + u'\n' + row.strVoucherNo
                                + (unitGiven ? u'\n' + CutAtBlank(row.strSummary) : QString());
            const auto it = voucherRows.constFind(key);
            if (it != voucherRows.constEnd()) {
                // Adds the total column along with the rest, so the row needs no new total.
                work[it.value()].AddAmounts(row);
                continue;
            }
            voucherRows.insert(key, int(work.size()));
        }
        work.append(row);
    }
    AddBookTotals(r.periodGiven, dates, n, rows, work);
    CBookRequest carry = r;
    carry.mode = 0;
    carry.pageStyle = 6;
    AddCarryToNextYearLine(carry, dates, rows);
    return int(rows.size());
}

// The query already sums by month and code; this turns each month's results into one row. Codes
// 500101 with 100 and 500102 with 50 in 202401 give 100, 50 and total 150.
int CLedgerBookContext::BuildColumnMonthRows(const CBookRequest& r, QStringList& dates, QList<CBookRow>& rows)
{
    const int n = int(r.columnAccounts.size());
    const QString column = bookcolumns::ColumnExpression(r);
    QVariantList params;
    CBookRequest plain = r;
    plain.mode = 0;
    QString where = DetailWhere(plain, rows, params);
    const QString sql = QStringLiteral("Select Sum(f*my),rtrim(TT),rtrim(") + column + QStringLiteral(") From ")
                        + GetLineTable(false) + u' ' + where + QStringLiteral(" Group By TT,") + column
                        + QStringLiteral(" Order By TT");
    QList<CBookRow> work;
    CKxRecordset rs(0, 1, 2, m_db);
    if (rs.Open(sql, QString(), BoundValues(params))) {
        for (; !rs.IsEOF(); rs.MoveNext()) {
            const int j = bookcolumns::FindColumn(r.columnAccounts, rs.GetString(1));
            if (j < 0)
                continue;
            CBookRow row(n + 1);
            row.strPeriod = rs.GetString(0);
            row.amounts[j] = RoundDouble(rs.GetDouble(0), 2);
            row.TotalLastColumn();
            // Comparing with the last row alone is enough because the query is ordered by TT.
            if (!work.isEmpty() && work.last().strPeriod == row.strPeriod)
                work.last().AddAmounts(row);
            else
                work.append(row);
        }
    }
    AddMonthTotals(r.periodGiven, dates, n, rows, work);
    CBookRequest carry = r;
    carry.mode = 0;
    carry.pageStyle = 6;
    AddCarryToNextYearLine(carry, dates, rows);
    return int(rows.size());
}

int CLedgerBookContext::FinishColumnRows(CBookRequest& r, QList<CBookRow>& rows)
{
    if (r.hideEmptyColumns) {
        // Goes from the last column down, so a removal does not shift the indexes still to come.
        // `columnAccounts` and the rows lose the same index; the total column lies beyond them and
        // stays. The opening row counts too, and with no rows at all every column is empty and
        // goes.
        for (int i = int(r.columnAccounts.size()) - 1; i >= 0; --i) {
            bool empty = true;
            for (const CBookRow& row : rows)
                empty = empty && std::fabs(row.amounts.value(i)) <= KX_ZERO_TOLERANCE;
            if (!empty)
                continue;
            r.columnAccounts.removeAt(i);
            for (CBookRow& row : rows) {
                if (i < row.amounts.size())
                    row.amounts.removeAt(i);
            }
        }
    }
    const int n = int(r.columnAccounts.size());
    if (r.auxBook) {
        // Items take the direction of the book's account, so their columns are all on one side.
        r.debitColumnCount = r.account.F <= 0 ? 0 : n;
        for (CCwPrj& c : r.columnAccounts)
            c.Direction() = r.account.F;
    } else {
        // Counts only the leading columns: directions 1, 1, -1, 1 give 2.
        r.debitColumnCount = 0;
        while (r.debitColumnCount < n && r.columnAccounts.at(r.debitColumnCount).Direction() >= 0)
            ++r.debitColumnCount;
    }
    // Turns amounts to the side of their column: -200 under direction -1 shows as 200. The last
    // column is left out and keeps the signed sum, so TotalLastColumn must not run again after
    // this.
    for (CBookRow& row : rows) {
        for (int i = 0; i < n && i < row.amounts.size() - 1; ++i)
            row.amounts[i] *= r.columnAccounts.at(i).Direction();
    }
    return int(rows.size());
}
