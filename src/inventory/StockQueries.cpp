// Balances and movements of items and counterpart accounts for the inventory reports: one
// grouped statement over the class-0 lines per figure set. A statement that fails is a failure
// (-1), never an empty report.

#include "StockDocEngine.h"
#include "StockLedgerPages.h"

#include "KxDatabase.h"
#include "KxRecordset.h"
#include "KxSqlText.h"
#include "KxText.h"
#include "KxUnitServices.h"
#include "MakeDateCondition.h"

#include <cmath>
#include <iterator>

namespace {

// Sums this close to zero count as zero, so the residue of adding and subtracting floating-point
// amounts does not keep a settled row in a report.
constexpr double kZeroSum = 1e-6;

// The date condition of the stock lines: a month code compares the month column TT itself,
// which holds exactly the six digits, so that a range on it can use an index (its leading
// characters could not); a day or a year as MakeDateCondition has it.
QString StockDateCondition(const QString& op, const QString& date)
{
    const QString code = date.trimmed();
    if (code.size() == 6 && IsDigitsOnly(code))
        return QStringLiteral("TT") + op + KxSqlLiteral(code);
    return MakeDateCondition(op, date);
}

// Gives a clause with a leading " And ", to be appended to a filter that already has its Where.
// When no condition results, the text is empty and the bound drops out. For "<=" and 202403 it is
// " And TT<=" followed by the literal of 202403.
QString DateBound(const char* op, const QString& date)
{
    const QString c = StockDateCondition(QLatin1String(op), date);
    return c.isEmpty() ? QString() : QStringLiteral(" And ") + c;
}

// Tests the values one by one and not their sum: a row with 5 and -5 is kept, although it adds up
// to 0.
bool AllZero(std::initializer_list<double> values)
{
    for (double v : values) {
        if (std::fabs(v) > kZeroSum)
            return false;
    }
    return true;
}

} // namespace

// The text begins with Where, so callers append further conditions with And. Values are written
// into it as literals or prefix patterns, which is why QueryAccountBalances can open its statement
// without parameters. A sign of 0 selects F=-1, as a negative one does.
QString CStockDocEngine::BuildAccountDocFilter(int ledgerKind, int sign, bool keepEmpty, const QString& unit,
                                               const QString& party, const QString& fundAccount, CKxDatabase* db)
{
    QString w = QStringLiteral("Where DOCASE<>'4' And F=") + QString::number(sign > 0 ? 1 : -1);
    if (!keepEmpty)
        w += QStringLiteral(" And FNO<>''");
    w += QStringLiteral(" And (YW='' Or YW='0' Or YW='7')");
    // Kind 0 adds no condition. Kind 1 asks for a filled OPR2, kind 2 for OPR6, a higher kind for
    // OPR7.
    if (ledgerKind > 0)
        w += QStringLiteral(" And OPR") + QString::number(ledgerKind == 1 ? 2 : ledgerKind == 2 ? 6 : 7)
             + QStringLiteral("<>''");
    if (!unit.isEmpty())
        w += AppendUnitTreeCondition(2, &unit);
    if (!party.isEmpty())
        w += QStringLiteral(" And FNO Like ") + KxLikePrefix(party, db);
    if (!fundAccount.isEmpty())
        w += QStringLiteral(" And JNO Like ") + KxLikePrefix(fundAccount, db);
    return w;
}

// The item list and the three lists of sums run in parallel. They are emptied first, so after -1
// they hold nothing, while 0 means the statement ran and left no non-zero item.
int CStockDocEngine::QueryItemBalances(CKxDatabase* db, const QString& endDate, int ledgerKind, const QString& unit,
                                       const QString& warehouse, const QString& itemClass, const QString& category,
                                       QStringList* items, QList<double> sums[3])
{
    items->clear();
    for (int m = 0; m < 3; ++m)
        sums[m].clear();
    QVariantList params;
    const QString sql = QStringLiteral("Select sum(f*nu),sum(f*my),sum(f*tax),rtrim(KNO) From PCH0 ")
                        + BuildStockLineFilter(&params, ledgerKind, unit, warehouse, itemClass, category, QString(),
                                               QString(), QString(), QString(), db)
                        + DateBound("<=", endDate) + QStringLiteral(" Group By KNO Order By KNO");
    // The three numbers count the integer, floating-point and text columns. The Select list must
    // keep that order, and the getters count from 0 within their own type, so GetString(0) is the
    // fourth column here.
    CKxRecordset rs(0, 3, 1, db);
    if (!rs.Open(sql, QString(), params))
        return -1;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        if (AllZero({rs.GetDouble(0), rs.GetDouble(1), rs.GetDouble(2)}))
            continue;
        items->append(rs.GetString(0));
        for (int m = 0; m < 3; ++m)
            sums[m].append(rs.GetDouble(m));
    }
    return int(items->size());
}

// Open amount per FNO up to endDate: the column chosen by the sign, less WLK. Parties whose
// balance comes to zero are left out.
int CStockDocEngine::QueryAccountBalances(CKxDatabase* db, int sign, const QString& endDate, int ledgerKind,
                                          const QString& unit, const QString& party, QStringList* codes,
                                          QList<double>* amounts)
{
    codes->clear();
    amounts->clear();
    const QString sql = QStringLiteral("Select sum(") + GetAccountAmountColumn(sign)
                        + QStringLiteral("-WLK),rtrim(FNO) From PCH0 ")
                        + BuildAccountDocFilter(ledgerKind, sign, false, unit, party, QString(), db)
                        + DateBound("<=", endDate) + QStringLiteral(" Group By FNO Order By FNO");
    CKxRecordset rs(0, 1, 1, db);
    if (!rs.Open(sql))
        return -1;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        if (AllZero({rs.GetDouble(0)}))
            continue;
        codes->append(rs.GetString(0));
        amounts->append(rs.GetDouble(0));
    }
    return int(codes->size());
}

// Reads the period's two sums and the closing in one pass over the lines up to endDate. The
// opening is worked back from them, so the four figures of a row agree by construction.
int CStockDocEngine::QueryAccountBalanceMovements(CKxDatabase* db, int sign, const QString& startDate,
                                                  const QString& endDate, int ledgerKind, const QString& unit,
                                                  const QString& party, QStringList* codes, QList<double> sums[4])
{
    codes->clear();
    for (int k = 0; k < 4; ++k)
        sums[k].clear();
    const QString a = GetAccountAmountColumn(sign);
    // A factor of 1 or 0 per line. Lines with an empty YW get 0 whatever their date, so they reach
    // the closing but no movement, and thus end up in the opening. Without a start bound the test
    // on YW stands alone.
    const QString inPeriod =
        QStringLiteral("case when YW<>''") + DateBound(">=", startDate) + QStringLiteral(" then 1 else 0 end");
    const QString sql = QStringLiteral("Select sum(") + inPeriod + u'*' + a + QStringLiteral("),sum(WLK*") + inPeriod
                        + QStringLiteral("),sum(") + a + QStringLiteral("-WLK),rtrim(FNO) From PCH0 ")
                        + BuildAccountDocFilter(ledgerKind, sign, false, unit, party, QString(), db)
                        + DateBound("<=", endDate) + QStringLiteral(" Group By FNO Order By FNO");
    CKxRecordset rs(0, 3, 1, db);
    if (!rs.Open(sql))
        return -1;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        const double amount = rs.GetDouble(0), settled = rs.GetDouble(1), closing = rs.GetDouble(2);
        if (AllZero({amount, settled, closing}))
            continue;
        codes->append(rs.GetString(0));
        // The closing includes the period, so taking the period out again leaves the opening. With
        // 100 less 40 settled before the start and 50 less 30 within it, the closing is 80 and the
        // opening 80 - 50 + 30 = 60.
        sums[0].append(closing - amount + settled);
        // The two movements change places with the sign: settled comes first for a positive sign
        // and second otherwise. The opening and closing are worked out the same way for both.
        sums[1].append(sign > 0 ? settled : amount);
        sums[2].append(sign > 0 ? amount : settled);
        sums[3].append(closing);
    }
    return int(codes->size());
}

// Fills the table in blocks of three arrays for nu, my and tax, at index block * 3 + measure.
// Block 0 is the opening, 1 the closing, 2 and 3 the period with f above 0 and the rest, and from
// 4 on there is such a pair for each kind 0 to 6. The last index written is (4 + 12 + 1) * 3 + 2 =
// 53, so kItemMovementArrays must be at least 54.
int CStockDocEngine::QueryItemBalanceMovements(CKxDatabase* db, const QString& startDate, const QString& endDate,
                                               int ledgerKind, const QString& unit, const QString& warehouse,
                                               const QString& itemClass, const QString& category, QStringList* items,
                                               QList<double> table[kItemMovementArrays])
{
    items->clear();
    for (int k = 0; k < kItemMovementArrays; ++k)
        table[k].clear();
    const QString start = StockDateCondition(QStringLiteral(">="), startDate);
    // The factor goes behind nu, my and tax in the second set of sums. Without a start condition
    // it is empty, the period sums equal the totals, and with f of 1 or -1 the opening comes out
    // as 0.
    const QString m = start.isEmpty() ? QString()
                                      : QStringLiteral("*case when ") + start
                                            + QStringLiteral(" And YW<>'' then 1 else 0 end");
    QVariantList params;
    // One row comes back per KNO, YW and F. The order by KNO matters: the loop compares an item
    // with the last one listed, and scattered rows would list it twice.
    const QString sql = QStringLiteral("Select F,sum(nu),sum(my),sum(tax),sum(nu") + m + QStringLiteral("),sum(my") + m
                        + QStringLiteral("),sum(tax") + m + QStringLiteral("),rtrim(YW),rtrim(KNO) From PCH0 ")
                        + BuildStockLineFilter(&params, ledgerKind, unit, warehouse, itemClass, category, QString(),
                                               QString(), QString(), QString(), db)
                        + DateBound("<=", endDate) + QStringLiteral(" Group By KNO,YW,F Order By KNO,YW,F");
    CKxRecordset rs(1, 6, 2, db);
    if (!rs.Open(sql, QString(), params))
        return -1;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        const QString item = rs.GetString(1);
        if (items->isEmpty() || items->last() != item) {
            items->append(item);
            for (int k = 0; k < kItemMovementArrays; ++k)
                table[k].append(0.0);
        }
        const int i = int(items->size()) - 1;
        const int f = rs.GetInt(0);
        const int s = f <= 0 ? 1 : 0;
        const QString yw = rs.GetString(0);
        const int kind = yw.isEmpty() ? 0 : yw.toInt();
        for (int measure = 0; measure < 3; ++measure) {
            const double total = rs.GetDouble(measure), period = rs.GetDouble(3 + measure);
            table[3 + measure][i] += f * total;
            table[(2 + s) * 3 + measure][i] += period;
            // Worked out again on each row from the running sums, so it is right once the item's
            // last row is in. A closing of 25 with 10 in and 5 out gives 25 - 10 + 5 = 20; the
            // period sums carry no sign of their own.
            table[measure][i] = table[3 + measure][i] - table[6 + measure][i] + table[9 + measure][i];
            // Other kinds still count in the closing and the period blocks, so the pairs need not
            // add up to blocks 2 and 3.
            if (kind >= 0 && kind <= 6)
                table[(4 + 2 * kind + s) * 3 + measure][i] += period;
        }
    }
    return int(items->size());
}

// Unlike QueryItemBalances, this keeps items whose sum is zero. An item without a matching line
// gets no row at all, and no order is asked for, so callers must not rely on one.
int CStockDocEngine::QueryItemStockForLevels(CKxDatabase* db, const QString& endDate, const QString& itemClass,
                                             const QString& category, QStringList* items, QList<double>* quantities)
{
    items->clear();
    quantities->clear();
    // Stock for a level is always stock on a day: without one there is no statement.
    if (endDate.trimmed().isEmpty())
        return -1;
    QVariantList params;
    const QString sql = QStringLiteral("Select sum(f*NU),rtrim(KNO) From PCH0 ")
                        + BuildStockLineFilter(&params, 0, QString(), QString(), itemClass, category, QString(),
                                               QString(), QString(), QString(), db)
                        + DateBound("<=", endDate) + QStringLiteral(" Group By KNO");
    CKxRecordset rs(0, 1, 1, db);
    if (!rs.Open(sql, QString(), params))
        return -1;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        items->append(rs.GetString(0));
        quantities->append(rs.GetDouble(0));
    }
    return int(items->size());
}

// Returns 0 for a failed read as well as for a settled account; ok tells them apart, and
// SettlePaymentLocked refuses the settlement when it is false. A given document is left out of the
// sum.
double CStockDocEngine::QueryAccountOpenAmount(CKxDatabase* db, int sign, const QString& unit, const QString& party,
                                               const CStockDocEngine* document, bool* ok)
{
    // The party's own code only: a prefix would add the debts of codes that begin with it.
    QString where = BuildAccountDocFilter(0, sign, false, unit, QString(), QString(), db) + QStringLiteral(" And FNO=?");
    QVariantList params{party};
    if (document) {
        CStockDocEngine key(*document);
        where += QStringLiteral(" And Not (") + key.GetDocNumberScope(0, true, 0, db) + u')';
    }
    bool read = true;
    const double open = db->QueryDoubleAndCount(QStringLiteral("Sum(") + GetAccountAmountColumn(sign)
                                                    + QStringLiteral("-WLK) From PCH0 ") + where,
                                                QString(), params, nullptr, &read);
    if (ok)
        *ok = read;
    return read ? open : 0;
}

QString CStockDocEngine::BuildDocFilter(int kind, int sign, const CStockDocEngine& pattern, const int* step,
                                        const bool* done, const QString* operatorCode, const QString& unit,
                                        CKxDatabase* db)
{
    QString w = QStringLiteral("Where YW='") + QString::number(kind) + QStringLiteral("' And F=") + QString::number(sign);
    const std::pair<const char*, const QString*> prefixes[] = {
        {"LNO", &pattern.LNO}, {"FDO", &pattern.FDO}, {"FNO", &pattern.FNO}, {"FNO2", &pattern.FNO2}, {"JNO", &pattern.JNO}};
    for (const auto& [column, value] : prefixes) {
        if (!value->isEmpty())
            w += QStringLiteral(" And ") + QLatin1String(column) + QStringLiteral(" Like ") + KxLikePrefix(*value, db);
    }
    // A null or negative step adds no condition. Otherwise done false asks for an empty OPR
    // column, and a null done counts as true: an operator code must then match exactly, and
    // without one a filled column is enough.
    if (step && *step >= 0) {
        const QString c = QStringLiteral(" And OPR") + QString::number(*step);
        if (done && !*done)
            w += c + QStringLiteral("=''");
        else if (!operatorCode || operatorCode->isEmpty())
            w += c + QStringLiteral("<>''");
        else
            w += c + u'=' + KxSqlLiteral(*operatorCode, db);
    }
    if (!unit.isEmpty())
        w += AppendUnitTreeCondition(2, &unit);
    return w;
}

// ----- Grouped summaries and settled documents ------------------------------------------------------

namespace {

// The columns a summary may be grouped by: a fixed list, never a caller's text.
bool IsGroupingColumn(const QString& column)
{
    // A column name cannot be bound as a parameter, so the callers write it into the statement and
    // must ask here first. The comparison is case-sensitive: "lno" is refused.
    static const QStringList columns{QStringLiteral("LNO"), QStringLiteral("FDO"),  QStringLiteral("FNO"),
                                     QStringLiteral("FNO2"), QStringLiteral("CHZ"), QStringLiteral("CHD"),
                                     QStringLiteral("OPR1"), QStringLiteral("OPR5"), QStringLiteral("KNO"),
                                     QStringLiteral("JNO"), QStringLiteral("PNO"),  QStringLiteral("QNO"),
                                     QStringLiteral("MNO")};
    return columns.contains(column);
}

// The order is fixed by its users: SetFromColumnSums reads places by offset, and the bits of
// QueryItemColumnTotals number the same places, so bit 2 is TAX.
const char* const kSummedColumns[] = {"NU", "MY", "TAX", "MYM", "MYPERCENT", "MYS", "TAXS", "WLK", "KNU0", "KNU1"};
// The summed columns a record takes from its sums (SetFromColumnSums): the first seven.
constexpr int kRecordSums = 7;


} // namespace

// Reads both sets of sums in one statement, so the two lists have the same groups in the same
// order. A group with 100 before the start and 30 from it on gets 30 in periodTotals and 130 in
// allTotals. The filter must already begin with Where.
int CStockDocEngine::QueryGroupedPeriodTotals(CKxDatabase* db, int docClass, const QString& groupColumn,
                                              const QString dates[2], const QString& filter,
                                              CStockDocEngineArray* periodTotals, CStockDocEngineArray* allTotals,
                                              const QVariantList& params)
{
    periodTotals->clear();
    allTotals->clear();
    const QString start = StockDateCondition(QStringLiteral(">="), dates[0]);
    const QString end = StockDateCondition(QStringLiteral("<="), dates[1]);
    if (!IsGroupingColumn(groupColumn) || start.isEmpty() || end.isEmpty())
        return -1;
    QString list;
    for (int i = 0; i < kRecordSums; ++i)
        list += QStringLiteral("sum(case when ") + start + QStringLiteral(" then ") + QLatin1String(kSummedColumns[i])
                + QStringLiteral(" else 0 end),");
    for (int i = 0; i < kRecordSums; ++i)
        list += QStringLiteral("sum(") + QLatin1String(kSummedColumns[i]) + QStringLiteral("),");
    const QString table = GetStockDocTableName(docClass, false);
    CKxRecordset rs(0, 2 * kRecordSums, 1, db);
    if (!rs.Open(QStringLiteral("Select ") + list + QStringLiteral("rtrim(") + groupColumn + QStringLiteral(") From ")
                 + table + u' ' + filter + QStringLiteral(" And ") + groupColumn + QStringLiteral("<>'' And ") + end
                 + QStringLiteral(" Group By ") + groupColumn + QStringLiteral(" Order By ") + groupColumn,
                 QString(), params))
        return -1;
    CStockDocEngine r;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        r.KNO = rs.GetString(0);
        r.SetFromColumnSums(rs.GetDoubleValues(), 0);
        periodTotals->append(r);
        r.SetFromColumnSums(rs.GetDoubleValues(), kRecordSums);
        allTotals->append(r);
    }
    return int(periodTotals->size());
}

// Sums per item and group up to dates[1]; dates[0] is not read. Open gets no parameters, so the
// filter must not contain placeholders.
int CStockDocEngine::QueryItemColumnTotals(CKxDatabase* db, int docClass, const QString& groupColumn,
                                           const QString dates[2], const QString& filter, CStockDocEngineArray* out,
                                           int sums)
{
    out->clear();
    const QString end = StockDateCondition(QStringLiteral("<="), dates[1]);
    if (!IsGroupingColumn(groupColumn) || end.isEmpty())
        return -1;
    // Only the chosen columns are summed; each lands on its place among the ten.
    constexpr int kColumns = int(std::size(kSummedColumns));
    QList<int> places;
    QString list;
    for (int c = 0; c < kColumns; ++c) {
        if (sums & (1 << c)) {
            places.append(c);
            list += QStringLiteral("sum(") + QLatin1String(kSummedColumns[c]) + QStringLiteral("),");
        }
    }
    CKxRecordset rs(0, int(places.size()), 2, db);
    if (!rs.Open(QStringLiteral("Select ") + list + QStringLiteral("rtrim(KNO),rtrim(") + groupColumn
                 + QStringLiteral(") From ") + GetStockDocTableName(docClass, false) + u' ' + filter
                 + QStringLiteral(" And ") + groupColumn + QStringLiteral("<>'' And ") + end
                 + QStringLiteral(" Group By KNO,") + groupColumn + QStringLiteral(" Order By KNO,") + groupColumn))
        return -1;
    CStockDocEngine r;
    QList<double> values(kColumns, 0.0);
    for (; !rs.IsEOF(); rs.MoveNext()) {
        r.KNO = rs.GetString(0);
        r.FNO = rs.GetString(1);
        const QList<double>& read = rs.GetDoubleValues();
        // With sums 5, bits 0 and 2 are set and places is {0, 2}: the second value read lands on
        // place 2, and place 1 keeps the 0 it was given before the loop.
        for (int k = 0; k < places.size(); ++k)
            values[places[k]] = read.value(k);
        r.SetFromColumnSums(values, 0);
        out->append(r);
    }
    return int(out->size());
}

// Narrows the shared account filter, which admits three values of YW, to 0 and 7 with OPR5 filled.
// keepEmpty is true, so documents without an FNO are listed too. A failure leaves the list empty.
int CStockDocEngine::LoadSettledDocuments(CKxDatabase* db, int sign, const QString dates[2], int ledgerKind,
                                          const QString& unit, const QString& accountPrefix,
                                          const QString& counterpartPrefix, const QString operators[2],
                                          CStockDocEngineArray* out)
{
    out->clear();
    QString where = BuildAccountDocFilter(ledgerKind, sign, true, unit, counterpartPrefix, accountPrefix, db)
                    + DateBound(">=", dates[0]) + DateBound("<=", dates[1])
                    + QStringLiteral(" And (YW='0' Or YW='7') And OPR5<>''");
    QVariantList params;
    for (int i = 0; i < 2; ++i) {
        if (!operators[i].isEmpty()) {
            where += i == 0 ? QStringLiteral(" And OPR5=?") : QStringLiteral(" And OPR6=?");
            params.append(operators[i]);
        }
    }
    // The texts of the list's rows and of a document's key, which merges its lines.
    static const QStringList texts{QStringLiteral("YW"),   QStringLiteral("T"),    QStringLiteral("TT"),
                                   QStringLiteral("LNO"),  QStringLiteral("FNO"),  QStringLiteral("FNO2"),
                                   QStringLiteral("JNO"),  QStringLiteral("DH"),   QStringLiteral("MRY"),
                                   QStringLiteral("OPR5"), QStringLiteral("OPR6"), QStringLiteral("HDO")};
    // Merged lines add up their amounts: the lists show the settled amount alone.
    static const QStringList decimals{QStringLiteral("WLK")};
    if (LoadLineColumns(db, 0, decimals, texts, where, QStringLiteral("Order By T,RD,DH,RN"), out, params) < 0) {
        out->clear();
        return -1;
    }
    return MergeDocumentLines(*out);
}

void CStockDocEngine::SetFromColumnSums(const QList<double>& sums, int first)
{
    NU = sums.value(first);
    MY = sums.value(first + 1);
    TAX = sums.value(first + 2);
    MYM = sums.value(first + 3);
    MYS = sums.value(first + 5);
    TAXS = sums.value(first + 6);
    // Percentages cannot be added, so place 4 is passed over and the rate comes from the summed
    // amounts. Lines of 100 less 90 and 300 less 210 have 10 and 30 percent; together (400 - 300)
    // * 100 / 400 gives 25, not 40. An MYM near 0 gives 0 instead of a division by it.
    MYPERCENT = std::fabs(MYM) > 0.001 ? (MYM - MYS) * 100 / MYM : 0;
}
