// The item ledger and the supplier and customer account ledgers: opening balance, the period's
// lines or month rows and the ledger engine's totals. A statement that fails fails the ledger:
// without its opening query the lines would run unbounded from the first record.

#include "StockDocEngine.h"
#include "StockLedgerPages.h"

#include "AccountingPeriods.h"
#include "KxDatabase.h"
#include "KxRecordset.h"
#include "KxSqlText.h"
#include "KxUnitServices.h"
#include "OperatingEnvironment.h"
#include "VoucherBook.h"
#include "VoucherRows.h"

#include <QHash>

namespace {

// The inventory's accounting months.
constexpr int kInventoryPeriods = 7;

// Puts the values of its own conditions into params. Callers append theirs afterwards, in the
// order in which their question marks follow this text.
QString LedgerFilter(const CStockLedgerRequest& r, QVariantList* params, CKxDatabase* db)
{
    return BuildStockLineFilter(params, r.ledgerKind, r.unit, r.warehouse, QString(), QString(), r.item, r.batch,
                                r.expiry, r.identity, db);
}

// " And TT>=?" or " And T>=?" from the opening row, then the upper bound of a dated ledger.
QString PeriodBounds(const CStockLedgerRequest& r, const QList<CBookRow>& output, QVariantList* params)
{
    // The lower bound is read from the opening row, so the opening must be loaded before the rows.
    // An empty output means that nothing precedes the period, and the rows may then start at the
    // first record.
    QString text;
    if (!output.isEmpty()) {
        // The two ends are independent: a ledger may begin with a whole month, compared by TT, and
        // end on a day, compared by T.
        const bool byMonth = r.days[0].isEmpty();
        text += byMonth ? QStringLiteral(" And TT>=?") : QStringLiteral(" And T>=?");
        params->append(byMonth ? output.first().strPeriod : output.first().strDate);
    }
    if (r.dated) {
        const bool byMonth = r.days[1].isEmpty();
        text += byMonth ? QStringLiteral(" And TT<=?") : QStringLiteral(" And T<=?");
        // Year 2024, month 06 and no day give TT<=202406; with day 15 the bound is T<=20240615.
        params->append(r.year + r.months[1] + (byMonth ? QString() : r.days[1]));
    }
    return text;
}

// Passes on only the period, which is what the carry line is given to work with.
CBookRequest CarryRequest(const CStockLedgerRequest& r)
{
    CBookRequest c;
    c.periodGiven = r.dated;
    c.year = r.year;
    for (int i = 0; i < 2; ++i) {
        c.months[i] = r.months[i];
        c.days[i] = r.days[i];
    }
    return c;
}

using OpeningLoader = int (*)(CKxDatabase*, const CStockLedgerRequest&, const QStringList&, CBookRow*);
using RowsLoader = int (*)(CKxDatabase*, const CStockLedgerRequest&, QStringList, QList<CBookRow>*);

// The skeleton of both ledgers: year dates, the opening row when there is one, then the rows.
int BuildLedger(CKxDatabase* db, const CStockLedgerRequest& r, QList<CBookRow>* output, OpeningLoader opening,
                RowsLoader rows)
{
    // The dates stay empty for an undated ledger; MakeOpeningRow then looks up the first day by
    // itself.
    QStringList dates;
    if (r.dated)
        CAccountingPeriods(db, kInventoryPeriods).GetYearDates(r.year, dates);
    output->clear();
    CBookRow row;
    // The loaders of the opening return a negative number on failure, 0 when there is no opening
    // and 1 when the row is filled. Only a filled row enters the book, which PeriodBounds relies
    // on.
    const int found = opening(db, r, dates, &row);
    if (found < 0)
        return -1;
    if (found > 0) {
        row.nKind = CBookRow::Opening;
        output->append(row);
    }
    // The rows loader gets its own copy of the dates and appends to the output behind the opening
    // row. If it fails, the opening row is removed too, so no half ledger is shown.
    const int n = rows(db, r, dates, output);
    if (n < 0)
        output->clear();
    return n;
}

// The opening row's start and summary: 年初 or 期初, or the text of an opening record dated on
// the first day. FALSE when that text could not be read.
bool StartOpeningRow(CKxDatabase* db, const CStockLedgerRequest& r, const QStringList& dates, const QString& filter,
                     const QVariantList& params, CBookRow* row)
{
    *row = CStockDocEngine::MakeOpeningRow(db, r, dates);
    // The period is year and month, so characters 4 and 5 are the month: 202401 gives the text for
    // the start of the year, 202403 the one for the start of a period.
    row->strSummary = row->strPeriod.mid(4, 2) == QStringLiteral("01") ? QStringLiteral("    年初余额")
                                                                        : QStringLiteral("    期初余额");
    bool ok = true;
    int count = 0;
    // The records with an empty yw are the opening records. The date is added to a copy of the
    // values, so the caller's list still fits its own statement afterwards.
    const QString named = db->QueryStringAndCount(
        QStringLiteral("max(MRY) From PCH0 ") + filter + QStringLiteral(" And yw='' And T=?"), QString(),
        QVariantList(params) << row->strDate, &count, 255, &ok);
    // A blank text keeps the default summary set above.
    if (ok && !named.trimmed().isEmpty())
        row->strSummary = named;
    return ok;
}

// Detail rows (or with `months` month rows) into the book after the opening row, with the
// month and year totals and the carry to the next year.
int FinishLedger(CKxDatabase* db, const CStockLedgerRequest& r, QStringList& dates, QList<CBookRow>* output,
                 QList<CBookRow>& work, bool months)
{
    // work holds the rows of the period and output so far at most the opening row. The carry line
    // comes last, after the totals are in the book. The returned count covers all rows of the
    // output, not just the records read.
    CLedgerBookContext book(db, kInventoryPeriods);
    if (months)
        book.AddMonthTotals(r.dated, dates, -1, *output, work);
    else
        book.AddBookTotals(r.dated, dates, -1, *output, work);
    book.AddCarryToNextYearLine(CarryRequest(r), dates, *output);
    return int(output->size());
}

} // namespace

// Chooses the amount for SQL: the full amount, the amount without tax, or the tax alone.
// LoadItemLedgerLines makes the same choice in memory, so the two must be changed together. The
// brackets round MY-TAX are needed because the month query multiplies the expression by a factor.
QString CStockDocEngine::GetCostAmountExpr(int amountKind)
{
    if (amountKind <= 0)
        return QStringLiteral("MY");
    return amountKind == 1 ? QStringLiteral("(MY-TAX)") : QStringLiteral("TAX");
}

CBookRow CStockDocEngine::MakeLedgerRowHeader() const
{
    CBookRow row;
    row.nFlag = F;
    row.nTag = YW;
    row.strDate = T;
    row.strPeriod = TT;
    // A record without a number gets neither voucher number nor document key, so the row refers to
    // no document.
    if (!DH.isEmpty()) {
        row.strVoucherNo = GetBusinessTypeShortName(0, YW, F) + DH;
        row.strDocument = GetDocKeyText(0);
    }
    row.strSummary = MRY;
    return row;
}

// The amounts form groups of five, with the quantity in the first place and the amount in the
// last: 0 to 4 incoming, 5 to 9 outgoing, 10 to 14 balance. An outgoing record of 3 pieces worth
// 30 gives 3 and 30 in places 5 and 9, or as a balance -3 and -30 in places 10 and 14.
CBookRow CStockDocEngine::MakeItemLedgerRow(bool balance) const
{
    CBookRow row = MakeLedgerRowHeader();
    row.strOperator = OPR[0];
    if (balance) {
        row.amounts[10] = F * NU;
        row.amounts[14] = F * MY;
    } else {
        const int g = F > 0 ? 0 : 5;
        row.amounts[g] = NU;
        row.amounts[g + 4] = MY;
    }
    // Must come after the quantities and amounts have been set.
    row.CalcUnitPrices(-1);
    return row;
}

CBookRow CStockDocEngine::MakeBookRow(bool balanceColumns) const
{
    return MakeItemLedgerRow(balanceColumns);
}

// Finds the period and first day at which the ledger starts. Both are filled in each case, because
// the later queries compare by one or the other, and the opening text is looked up by the day.
CBookRow CStockDocEngine::MakeOpeningRow(CKxDatabase* db, const CStockLedgerRequest& r, const QStringList& dates)
{
    CBookRow row;
    if (r.dated && !r.days[0].isEmpty()) {
        row.strDate = r.year + r.months[0] + r.days[0];
        QString date = row.strDate;
        // The accounting month is looked up in the year's dates rather than cut from the day,
        // since accounting months need not begin on the first of a calendar month.
        CAccountingPeriods::FindMonthOfDate(date, row.strPeriod, dates);
    } else if (r.dated) {
        row.strPeriod = r.year + r.months[0];
        // The list counts from 0, so month 03 takes entry 2. If the entry is missing, value()
        // gives an empty date instead of failing.
        row.strDate = dates.value(r.months[0].toInt() - 1);
    } else {
        // An undated ledger starts with month 01 of the year in the environment.
        row.strPeriod = QString::number(GetAppEnvironment().m_nPY) + QStringLiteral("01");
        row.strDate = CAccountingPeriods(db, kInventoryPeriods).GetMonthDateByCode(row.strPeriod, 0);
    }
    return row;
}

// Adds up the opening records and all movements before the start. The result holds two things: the
// balance over all years, and the incoming and outgoing totals of the current year up to the
// start.
int CStockDocEngine::LoadItemOpeningBalance(CKxDatabase* db, const CStockLedgerRequest& r, const QStringList& dates,
                                            CBookRow* row)
{
    QVariantList params;
    const QString filter = LedgerFilter(r, &params, db);
    // Has to run before the query, which takes its bound from the period or date set in the row
    // here.
    if (!StartOpeningRow(db, r, dates, filter, params, row))
        return -1;

    const bool byMonth = r.days[0].isEmpty();
    const QString kindOf = QStringLiteral("case when yw='' then '0' else '1' end");
    // The column order follows the recordset's layout of one integer, three decimals and two
    // strings, and each type is read with its own index from 0. The constant 0 fills the second
    // decimal, so the amount is GetDouble(2).
    const QString sql = QStringLiteral("Select F,sum(NU),0,sum(") + GetCostAmountExpr(r.amountKind) + QStringLiteral("),")
                        + kindOf + QStringLiteral(",Left(TT,4) From PCH0 ") + filter
                        + QStringLiteral(" And (yw='' Or ") + (byMonth ? QStringLiteral("TT") : QStringLiteral("T"))
                        + QStringLiteral("<?) Group By ") + kindOf + QStringLiteral(",F,Left(TT,4)");
    params.append(byMonth ? row->strPeriod : row->strDate);
    CKxRecordset rs(1, 3, 2, db);
    if (!rs.Open(sql, QString(), params))
        return -1;
    int groups = 0;
    for (; !rs.IsEOF(); rs.MoveNext(), ++groups) {
        const int f = rs.GetInt(0);
        const double nu = rs.GetDouble(0), my = rs.GetDouble(2);
        // Opening records and movements of earlier years go only into the balance. Say the opening
        // is 10 pieces and this year 5 came in and 3 went out: place 0 gets 5, place 5 gets 3 and
        // the balance in place 10 is 10 + 5 - 3 = 12.
        if (rs.GetString(0) != QStringLiteral("0") && rs.GetString(1) == row->strPeriod.left(4)) {
            const int g = f >= 0 ? 0 : 5;
            row->amounts[g] += nu;
            row->amounts[g + 4] += my;
        }
        row->amounts[10] += f * nu;
        row->amounts[14] += f * my;
    }
    row->CalcUnitPrices(-1);
    // No group means that there is neither an opening record nor an earlier movement, and the book
    // then starts without an opening row.
    return groups > 0 ? 1 : 0;
}

int CStockDocEngine::LoadItemLedgerLines(CKxDatabase* db, const CStockLedgerRequest& r, QStringList dates,
                                         QList<CBookRow>* output)
{
    QVariantList params;
    // Opening records are excluded, as their amounts are already in the opening row.
    QString where = LedgerFilter(r, &params, db) + QStringLiteral(" And yw<>''");
    where += PeriodBounds(r, *output, &params);
    // A page may hold thousands of lines: only the texts its rows, the merging of identity
    // lines and the document keys need.
    static const QStringList texts{QStringLiteral("YW"),  QStringLiteral("T"),    QStringLiteral("TT"),
                                   QStringLiteral("LNO"), QStringLiteral("FNO"),  QStringLiteral("FNO2"),
                                   QStringLiteral("JNO"), QStringLiteral("DH"),   QStringLiteral("KNO"),
                                   QStringLiteral("PNO"), QStringLiteral("QNO"),  QStringLiteral("MNO"),
                                   QStringLiteral("MRY"), QStringLiteral("OPR0"), QStringLiteral("HDO")};
    CStockDocEngineArray records;
    static const QStringList decimals{QStringLiteral("NU"), QStringLiteral("MY"), QStringLiteral("TAX")};
    if (LoadLineColumns(db, 0, decimals, texts, where, QStringLiteral("Order By T,RD,DH,RN"), &records, params) < 0)
        return -1;
    // When one identity was asked for, its lines are shown as they are; otherwise identity lines
    // are merged before rows are made of them.
    if (r.identity.isEmpty())
        MergeIdentityLines(records);
    // When the requested unit is not a leaf, lines of several units may be mixed, so each summary
    // starts with the unit code from HDO.
    const bool unitPrefix = !CheckLeafUnit(r.unit, nullptr);
    QList<CBookRow> work;
    work.reserve(records.size());
    for (CStockDocEngine& rec : records) {
        if (unitPrefix)
            rec.MRY = rec.HDO + u' ' + rec.MRY;
        // The counterpart of GetCostAmountExpr: a line with MY 113 and TAX 13 shows 100 for kind 1
        // and 13 for kind 2. It works on the loaded copy only.
        if (r.amountKind == 1)
            rec.MY -= rec.TAX;
        else if (r.amountKind >= 2)
            rec.MY = rec.TAX;
        work.append(rec.MakeItemLedgerRow(false));
    }
    return FinishLedger(db, r, dates, output, work, false);
}

int CStockDocEngine::LoadItemLedgerMonths(CKxDatabase* db, const CStockLedgerRequest& r, QStringList dates,
                                          QList<CBookRow>* output)
{
    QString sql = QStringLiteral("Select ");
    for (const char sign : {'+', '-'}) {
        // The factor 0.5*(1+F) is 1 for F=1 and 0 for F=-1, and with the minus sign it is the
        // other way round. One pass thus gives three incoming sums followed by three outgoing
        // ones.
        for (const QString& column : {QStringLiteral("NU"), QStringLiteral("0"), GetCostAmountExpr(r.amountKind)})
            sql += QStringLiteral("0.5*Sum((1") + QLatin1Char(sign) + QStringLiteral("F)*") + column + QStringLiteral("),");
    }
    QVariantList params;
    sql += QStringLiteral("rtrim(TT) From PCH0 ") + LedgerFilter(r, &params, db) + QStringLiteral(" And yw<>''");
    sql += PeriodBounds(r, *output, &params) + QStringLiteral(" GROUP BY TT ORDER BY TT");
    CKxRecordset rs(0, 6, 1, db);
    if (!rs.Open(sql, QString(), params))
        return -1;
    QList<CBookRow> months;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        CBookRow row;
        row.strPeriod = rs.GetString(0);
        for (int c = 0; c < 3; ++c) {
            // The three sums go to places 0, 2 and 4 of the incoming group and to 5, 7 and 9 of
            // the outgoing one. The middle sum is the constant 0, so places 2 and 7 start at zero
            // before CalcUnitPrices.
            row.amounts[c * 2] = rs.GetDouble(c);
            row.amounts[5 + c * 2] = rs.GetDouble(3 + c);
        }
        row.CalcUnitPrices(-1);
        months.append(row);
    }
    return FinishLedger(db, r, dates, output, months, true);
}

int CStockDocEngine::LoadItemLedger(CKxDatabase* db, const CStockLedgerRequest& r, QList<CBookRow>* output)
{
    return BuildLedger(db, r, output, &LoadItemOpeningBalance, r.byMonth ? &LoadItemLedgerMonths : &LoadItemLedgerLines);
}

// ----- The account ledger of a supplier or customer ---------------------------------------------

CBookRow CStockDocEngine::MakeAccountLedgerRow() const
{
    CBookRow row = MakeLedgerRowHeader();
    // For business records the operator is the one who took step 5, the settlement; for kind 0 it
    // is the one of step 0.
    row.strOperator = YW != 0 ? OPR[5] : OPR[0];
    // The settled amount WLK goes to the side opposite the goods. With F above 0, goods of 100 of
    // which 60 are settled give 60 in place 4 and 100 in place 9; otherwise the goods use MYS in
    // place 4 and WLK goes to place 9.
    if (F > 0) {
        row.amounts[4] = WLK;
        row.amounts[5] = NU;
        row.amounts[9] = MY;
    } else {
        row.amounts[0] = NU;
        row.amounts[4] = MYS;
        row.amounts[9] = WLK;
    }
    row.CalcUnitPrices(-1);
    return row;
}

// Joins neighbouring lines of one document, so the records must be sorted with the lines of a
// document together, as the Order By of the ledger query does.
int CStockDocEngine::MergeDocumentLines(CStockDocEngineArray& records)
{
    // Going backwards, a removal does not shift the lines still to be visited, and sums travel
    // forward: of three lines, the third is added to the second and that sum to the first. An
    // empty array does not enter the loop.
    for (int i = int(records.size()) - 1; i > 0; --i) {
        if (records[i - 1].IsSameDocument(records[i], 0)) {
            records[i - 1].Add(records[i]);
            records.removeAt(i);
        }
    }
    return int(records.size());
}

// Replaces the summary of each record by its item's code and name. Records with no item code or an
// unknown one keep their own summary, and false is returned only when the query fails.
bool CStockDocEngine::SetItemSummaries(CKxDatabase* db, CStockDocEngineArray& records)
{
    QStringList codes;
    for (const CStockDocEngine& r : records) {
        if (!r.KNO.isEmpty() && !codes.contains(r.KNO))
            codes.append(r.KNO);
    }
    // Without codes the In list of the query would be empty, so nothing is asked.
    if (codes.isEmpty())
        return true;
    // The names of every item in one statement.
    QStringList lists[3];
    bool ok = true;
    db->QueryStringColumns(QStringLiteral("Select KNO,NA,GG From CH Where KNO In ") + KxSqlInList(codes, db), QString(),
                           QVariantList(), lists, 3, &ok);
    if (!ok)
        return false;
    QHash<QString, QString> names;
    // Code 0101 with NA Bolt and GG M8 becomes (0101)Bolt(M8); with an empty GG the second pair of
    // brackets is left out.
    for (int i = 0; i < lists[0].size(); ++i)
        names.insert(lists[0][i], lists[2][i].isEmpty() ? lists[1][i] : lists[1][i] + u'(' + lists[2][i] + u')');
    for (CStockDocEngine& r : records) {
        const auto found = names.constFind(r.KNO);
        if (found != names.constEnd())
            r.MRY = u'(' + r.KNO + u')' + *found;
    }
    return true;
}

// Fills the opening of an account in one summing query: what was owed and settled this year before
// the start, and the open balance including opening records and earlier years.
int CStockDocEngine::LoadAccountOpeningBalance(CKxDatabase* db, const CStockLedgerRequest& r, const QStringList& dates,
                                               CBookRow* row)
{
    const QString filter = BuildAccountDocFilter(r.ledgerKind, r.sign, false, r.unit, r.party, QString(), db);
    if (!StartOpeningRow(db, r, dates, filter, QVariantList(), row))
        return -1;
    const QString a = GetAccountAmountColumn(r.sign);
    // This condition has a question mark and is used twice in the statement, so the year is passed
    // twice, ahead of the bound.
    const QString thisYear = QStringLiteral("case when yw<>'' And Left(TT,4)=? then 1 else 0 end");
    const bool byMonth = r.days[0].isEmpty();
    const QString year = row->strPeriod.left(4);
    CKxRecordset rs(1, 3, 0, db);
    if (!rs.Open(QStringLiteral("Select Count(*),sum(WLK*") + thisYear + QStringLiteral("),sum(") + a + u'*' + thisYear
                     + QStringLiteral("),sum(") + a + QStringLiteral("-WLK) From PCH0 ") + filter
                     + QStringLiteral(" And (yw='' Or ") + (byMonth ? QStringLiteral("TT") : QStringLiteral("T"))
                     + QStringLiteral("<?)"),
                 QString(), {year, year, byMonth ? row->strPeriod : row->strDate}))
        return -1;
    // A sum without Group By returns a row even when nothing matched, so the count of 0 is what
    // tells that there is no opening.
    if (rs.IsEOF() || rs.GetInt(0) == 0)
        return 0;
    const double settled = rs.GetDouble(0), debt = rs.GetDouble(1), balance = rs.GetDouble(2);
    // The sides match those of MakeAccountLedgerRow: with a positive sign, settled amounts stand
    // in place 4 and debts in place 9, otherwise the reverse.
    row->amounts[r.sign > 0 ? 4 : 9] = settled;
    row->amounts[r.sign > 0 ? 9 : 4] = debt;
    // The balance is kept as place 4 side minus place 9 side. With a debt of 100 and 60 settled,
    // it is -40 for a positive sign and 40 otherwise.
    row->amounts[14] = -(r.sign > 0 ? 1 : -1) * balance;
    row->CalcUnitPrices(-1);
    return 1;
}

int CStockDocEngine::LoadAccountLedgerLines(CKxDatabase* db, const CStockLedgerRequest& r, QStringList dates,
                                            QList<CBookRow>* output)
{
    QVariantList params;
    const QString where = BuildAccountDocFilter(r.ledgerKind, r.sign, false, r.unit, r.party, QString(), db)
                          + QStringLiteral(" And yw<>''") + PeriodBounds(r, *output, &params);
    CStockDocEngineArray records;
    bool ok = true;
    CStockDocEngine().LoadRecords(db, 0, false, where, QStringLiteral("Order By T,RD,DH,RN"), &records, params, &ok);
    if (!ok)
        return -1;
    MergeIdentityLines(records);
    // Identity lines are merged in any case, while the lines of a document stay separate only when
    // the request asks for line rows.
    if (!r.lineRows)
        MergeDocumentLines(records);
    // Must run before the unit prefix is added, because it overwrites the summary and the prefix
    // would be lost.
    if (!SetItemSummaries(db, records))
        return -1;
    const bool unitPrefix = !CheckLeafUnit(r.unit, nullptr);
    QList<CBookRow> work;
    work.reserve(records.size());
    for (CStockDocEngine& rec : records) {
        if (unitPrefix)
            rec.MRY = rec.HDO + u' ' + rec.MRY;
        work.append(rec.MakeAccountLedgerRow());
    }
    // Open items get no month or year totals and no carry line. The opening row takes part in the
    // reduction, and the running balances are set afterwards, so that they cover only the rows
    // that remain.
    if (r.openItems) {
        output->append(work);
        CBookRow scratch;
        scratch.ReduceToOpenItems(*output);
        scratch.SetRunningBalances(*output);
        return int(output->size());
    }
    return FinishLedger(db, r, dates, output, work, false);
}

int CStockDocEngine::LoadAccountLedgerMonths(CKxDatabase* db, const CStockLedgerRequest& r, QStringList dates,
                                             QList<CBookRow>* output)
{
    QVariantList params;
    // The account filter adds no values, so params holds only those of the period bounds.
    const QString sql = QStringLiteral("Select sum(WLK),sum(") + GetAccountAmountColumn(r.sign)
                        + QStringLiteral("),rtrim(TT) From PCH0 ")
                        + BuildAccountDocFilter(r.ledgerKind, r.sign, false, r.unit, r.party, QString(), db)
                        + QStringLiteral(" And yw<>''") + PeriodBounds(r, *output, &params)
                        + QStringLiteral(" GROUP BY TT ORDER BY TT");
    CKxRecordset rs(0, 2, 1, db);
    if (!rs.Open(sql, QString(), params))
        return -1;
    QList<CBookRow> months;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        CBookRow row;
        row.strPeriod = rs.GetString(0);
        // Settled amounts and debts use the same places as in the opening row, so the totals can
        // add both.
        row.amounts[r.sign > 0 ? 4 : 9] = rs.GetDouble(0);
        row.amounts[r.sign > 0 ? 9 : 4] = rs.GetDouble(1);
        row.CalcUnitPrices(-1);
        months.append(row);
    }
    return FinishLedger(db, r, dates, output, months, true);
}

int CStockDocEngine::LoadAccountLedger(CKxDatabase* db, const CStockLedgerRequest& r, QList<CBookRow>* output)
{
    // Line rows and open items need single records, so either of them overrides a request for
    // months.
    const bool months = !r.lineRows && !r.openItems && r.byMonth;
    return BuildLedger(db, r, output, &LoadAccountOpeningBalance,
                       months ? &LoadAccountLedgerMonths : &LoadAccountLedgerLines);
}
