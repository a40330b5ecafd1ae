// Figures a document line takes from the stored documents while it is entered: the stock and
// cost of its item in its warehouse, batch balances, average costs and last prices of an
// order's items, the recent sale prices of an item. Voided documents never count; each figure
// set is one statement, and a failed read is a failure, not a zero.

#include "StockDocEngine.h"
#include "StockLedgerPages.h"

#include "ChCatalogue.h"
#include "ChCodeTables.h"
#include "ChxjRecord.h"
#include "KxNumber.h"
#include "KxDatabase.h"
#include "KxRecordset.h"
#include "KxSqlText.h"
#include "KxUnitServices.h"
#include "MakeDateCondition.h"

#include <QHash>

#include <cmath>

namespace {

// Quantities smaller than this count as nil before they are tested or divided by, since sums of
// doubles seldom cancel to an exact zero: 0.1 + 0.2 - 0.3 leaves about 5.6e-17.
constexpr double kQuantityTolerance = 1e-7;


} // namespace

// Sums the stored lines that match this object's own key fields and leaves the result in its
// amount fields. False means that a read failed; true with zero amounts means that nothing was
// found.
bool CStockDocEngine::LineStockTotals(CKxDatabase* db, bool keep, const CStockDocEngine& edited)
{
    QVariantList params;
    QString base = QStringLiteral("Select Count(*),sum(F*NU),sum(F*MY),sum(F*TAX) From PCH0 ")
                   + BuildStockLineFilter(&params, 0, HDO, LNO, QString(), QString(), KNO, PNO, QNO, MNO, db);
    // Unless `keep` is set, the stored lines of the edited document are taken out, or its old
    // version would count in the stock its new line is measured against.
    if (!keep) {
        CStockDocEngine key(edited);
        base += QStringLiteral(" And Not(") + key.GetDocNumberScope(0, true, 0, db) + u')';
    }
    // Cleared only after the filter has been built from this object's fields. A failed read
    // therefore also leaves zeros, and only the return value tells it from empty stock.
    ResetAmounts();
    // The stock on hand; when it is nil but there were movements, what came in; else what went out.
    for (const QString& side : {QString(), QStringLiteral(" And F>0"), QStringLiteral(" And F<0")}) {
        CKxRecordset rs(1, 3, 0, db);
        if (!rs.Open(base + side, QString(), params))
            return false;
        // The count tells "no rows" from "rows that cancel out", which the sums alone would not.
        // No rows end the search with zero amounts and success; cancelling rows go on to the next
        // pass.
        if (rs.IsEOF() || rs.GetInt(0) == 0)
            return true;
        // With 10 received at a cost of 50 and 10 issued, the first pass gives nil from two rows,
        // and the receipts pass then stores 10 and 50, so that a unit cost of 5 can still be
        // derived.
        if (std::fabs(rs.GetDouble(0)) >= kQuantityTolerance) {
            NU = rs.GetDouble(0);
            MY = rs.GetDouble(1);
            TAX = rs.GetDouble(2);
            return true;
        }
    }
    return true;
}

// Adds up the signed lines per item, batch, expiry and identity and returns the number of groups,
// or -1 when the read failed. The first group is also copied into this object; `out` may be null
// when only that one is wanted.
int CStockDocEngine::BatchBalances(CKxDatabase* db, const QString& date, const QString& unit, const QString& itemClass,
                                   const QString& category, const QString& warehouse, const QString& item,
                                   const QString& batch, const QString& expiry, const QString& identity,
                                   CStockDocEngineArray* out)
{
    CStockDocEngineArray local;
    CStockDocEngineArray& groups = out ? *out : local;
    groups.clear();
    QString list;
    for (const QString& c : GetStockDocFieldList(false, 1).split(u','))
        list += QStringLiteral("sum(F*") + c + QStringLiteral("),");
    QVariantList params;
    QString sql = QStringLiteral("Select ") + list + QStringLiteral("rtrim(KNO),rtrim(PNO),rtrim(QNO),rtrim(MNO) From PCH0 ")
                  + BuildStockLineFilter(&params, 1, unit, warehouse, itemClass, category, item, batch, expiry, identity,
                                         db);
    // The bound is exclusive, so lines dated `date` are left out, while rows with an empty YW
    // count whatever their date. The brackets matter: without them the Or would let those rows
    // past the unit, warehouse and item conditions.
    const QString before = MakeDateCondition(QStringLiteral("<"), date);
    if (!before.isEmpty())
        sql += QStringLiteral(" And (") + before + QStringLiteral(" Or YW='')");
    sql += QStringLiteral(" Group By KNO,PNO,QNO,MNO Order By KNO,PNO,QNO,MNO");
    // Opened for ten figures followed by four texts, so the field list above has to yield ten
    // columns. GetString counts the texts alone, from 0.
    CKxRecordset rs(0, 10, 4, db);
    if (!rs.Open(sql, QString(), params))
        return -1;
    // Left until the query has opened, so a failed read does not change this object, and the
    // arguments, which may refer to its own fields, have been used by then.
    Reset();
    for (; !rs.IsEOF(); rs.MoveNext()) {
        CStockDocEngine r;
        r.KNO = rs.GetString(0);
        r.PNO = rs.GetString(1);
        r.QNO = rs.GetString(2);
        r.MNO = rs.GetString(3);
        r.SetFromColumnSums(rs.GetDoubleValues(), 0);
        groups.append(r);
    }
    // Without groups the object stays reset. Groups whose sums are nil are not dropped, so the
    // count can include batches with no stock left.
    if (!groups.isEmpty())
        *this = groups.first();
    return int(groups.size());
}

// Both result lists run parallel to `records` and start at zero, so a zero means that no average
// could be formed. The averages come from the signed sums of all matching lines up to and
// including `date`.
bool CStockDocEngine::QueryAverageUnitCosts(CKxDatabase* db, const QString& date, const QString& warehouse,
                                            const QString& unit, const CStockDocEngineArray& records,
                                            QList<double>* unitCosts, QList<double>* unitTaxes) const
{
    *unitCosts = QList<double>(records.size(), 0.0);
    *unitTaxes = QList<double>(records.size(), 0.0);
    // Without a usable date the query would have no time limit, so the call fails instead.
    const QString upTo = MakeDateCondition(QStringLiteral("<="), date);
    if (upTo.isEmpty())
        return false;
    QVariantList params;
    // Voided documents never count; the class and category are this record's.
    QString sql = QStringLiteral("Select sum(f*nu),sum(f*my),sum(f*tax),rtrim(KNO) From PCH0 Where DOCASE<>'4' And ")
                  + upTo;
    if (!warehouse.isEmpty())
        sql += QStringLiteral(" And LNO Like ") + KxLikePrefix(warehouse, db);
    if (!CHZ.isEmpty()) {
        // CHZ is the one bound value here; the prefix conditions carry theirs in the SQL text. A
        // further placeholder would need its value appended in the same order.
        sql += QStringLiteral(" And CHZ=?");
        params.append(CHZ);
    }
    if (!CHD.isEmpty())
        sql += QStringLiteral(" And CHD Like ") + KxLikePrefix(CHD, db);
    if (!unit.isEmpty())
        sql += AppendUnitTreeCondition(2, &unit);
    sql += QStringLiteral(" Group By KNO Order By KNO");
    CKxRecordset rs(0, 3, 1, db);
    if (!rs.Open(sql, QString(), params))
        return false;
    // Filled from the last record to the first, so that a repeated item ends up with its lowest
    // index. For items A, B, A the average of A goes to index 0 and index 2 keeps zero.
    QHash<QString, int> first;
    for (int i = int(records.size()) - 1; i >= 0; --i)
        first.insert(records[i].KNO, i);
    for (; !rs.IsEOF(); rs.MoveNext()) {
        const double nu = rs.GetDouble(0);
        const auto at = first.constFind(rs.GetString(0));
        // Nil stock has no average and would divide by zero. Otherwise sums of 8 and 100 give a
        // unit cost of 12.5.
        if (std::fabs(nu) < kQuantityTolerance || at == first.constEnd())
            continue;
        (*unitCosts)[*at] = rs.GetDouble(1) / nu;
        (*unitTaxes)[*at] = rs.GetDouble(2) / nu;
    }
    return true;
}

// A positive `sign` prices from the last inbound line (MY, TAX), any other from the last outbound
// line (MYS, TAXS). Zero stays where an item has no such line.
bool CStockDocEngine::QueryLastUnitPrices(CKxDatabase* db, int sign, const QString& date,
                                          const CStockDocEngineArray& records, QList<double>* unitPrices,
                                          QList<double>* unitTaxes)
{
    *unitPrices = QList<double>(records.size(), 0.0);
    *unitTaxes = QList<double>(records.size(), 0.0);
    const QString upTo = MakeDateCondition(QStringLiteral("<="), date);
    if (upTo.isEmpty())
        return false;
    QStringList items;
    for (const CStockDocEngine& r : records) {
        if (!r.KNO.isEmpty() && !items.contains(r.KNO))
            items.append(r.KNO);
    }
    // Nothing to price is a success, and it keeps an In condition with no values out of the SQL.
    if (items.isEmpty())
        return true;
    // The lines of all the items, newest first per item, in one statement; each item's code
    // exactly (a prefix would price "A" by the last line of "A1").
    CStockDocEngineArray lines;
    // LoadRecords reports a failed read through `ok`; without the test an unreadable table would
    // look like items never traded.
    bool ok = true;
    CStockDocEngine().LoadRecords(db, 0, false,
                QStringLiteral("Where YW='0' And F=") + QString::number(sign > 0 ? 1 : -1)
                    + QStringLiteral(" And DOCASE<>'4' And ") + upTo + QStringLiteral(" And KNO In ")
                    + KxSqlInList(items, db),
                QStringLiteral("Order By KNO,T DESC,RD DESC,DH DESC,RN DESC"), &lines, QVariantList(), &ok);
    if (!ok)
        return false;
    // The lines arrive newest first per item, so the first one met is the last price. The table
    // holds pointers into `lines`, which must not be changed while it is in use.
    QHash<QString, const CStockDocEngine*> last;
    for (const CStockDocEngine& l : std::as_const(lines)) {
        if (!last.contains(l.KNO))
            last.insert(l.KNO, &l);
    }
    for (int i = 0; i < records.size(); ++i) {
        const CStockDocEngine* l = last.value(records[i].KNO);
        // A last line without quantity leaves the price at zero; no earlier line is tried.
        if (!l || std::fabs(l->NU) < kQuantityTolerance)
            continue;
        (*unitPrices)[i] = (sign > 0 ? l->MY : l->MYS) / l->NU;
        (*unitTaxes)[i] = (sign > 0 ? l->TAX : l->TAXS) / l->NU;
    }
    return true;
}

// Grouping by the rounded price lists each price once, with the latest date it was used, newest
// first. `dates` and `prices` stay parallel; -1 means a failed read.
int CStockDocEngine::QueryRecentSalePrices(CKxDatabase* db, const QString& unit, const CCh& item, bool largeUnit,
                                           QStringList* dates, QList<double>* prices)
{
    dates->clear();
    prices->clear();
    // Prices keep the item's price decimals: its quantity decimals would make 12.50 a 13.
    const QString price = QStringLiteral("round(MYS/NU,") + QString::number(item.IntValue(CCh::kPriceDecimals)) + u')';
    QVariantList params;
    const QString sql = QStringLiteral("Select ") + price + QStringLiteral(",max(T) From PCH0 ")
                        + BuildStockLineFilter(&params, 0, unit, QString(), QString(), QString(), QString(), QString(),
                                               QString(), QString(), db)
                        + QStringLiteral(" And abs(NU)>.000001 And YW='0' And F<0 And KNO=?") + QStringLiteral(" Group By ")
                        + price + QStringLiteral(" Order By max(T) DESC");
    // Appended after the filter's own values because its placeholder stands last in the text. The
    // exact match keeps out items whose codes merely begin with this one.
    params.append(item.CodeValue());
    CKxRecordset rs(0, 1, 1, db);
    if (!rs.Open(sql, QString(), params))
        return -1;
    // Applied after rounding: 12.50 per item unit with a factor of 10 is shown as 125.
    const double factor = largeUnit ? item.NumValue(CCh::kFactor) : 1.0;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        dates->append(rs.GetString(0));
        prices->append(rs.GetDouble(0) * factor);
    }
    return int(dates->size());
}

// Builds the display text for one item: list prices first, then stock per warehouse. On -1 `lines`
// may already hold part of the text and should not be shown.
int CStockDocEngine::BuildItemStockInfo(CKxDatabase* db, const QString& unit, const CCh& item, bool largeUnit,
                                        QStringList* lines)
{
    lines->clear();
    // The warehouses, and whether this operator may see each.
    CChLb warehouses(0);
    CKxTabArray all;
    if (warehouses.LoadByKey(db, 0, QString(), &all, CKxTab::MATCH_BRANCH, &unit, 0) < 0)
        return -1;
    // A book whose warehouses were never given operators has no table of them.
    bool ok = true;
    const bool named = db->TableExists(QStringLiteral("TABOPR"), &ok);
    if (!ok)
        return -1;
    if (named)
        warehouses.LoadRecordOperators(db, 0, unit, all);
    // The filter works on a copy, because the full list is needed to tell whether anything was
    // taken away.
    CKxTabArray allowed(all);
    warehouses.FilterAuthorisedRecords(0, allowed);
    const bool allAllowed = allowed.size() == all.size();
    QHash<QString, QString> names;
    // Codes are trimmed to match the trimmed codes the stock query returns; a padded key would
    // never be found.
    for (int i = 0; i < allowed.size(); ++i)
        names.insert(allowed.ElementAt(i).CodeValue().trimmed(), allowed.ElementAt(i).NameValue());

    QVariantList params;
    const QString sql = QStringLiteral("Select sum(F*NU),rtrim(LNO) From PCH0 ")
                        + BuildStockLineFilter(&params, 0, unit, QString(), QString(), QString(), item.CodeValue(),
                                               QString(), QString(), QString(), db)
                        + QStringLiteral(" And KNO=? Group By LNO Order By LNO");
    params.append(item.CodeValue());
    CKxRecordset rs(0, 1, 1, db);
    if (!rs.Open(sql, QString(), params))
        return -1;
    double total = 0;
    int rows = 0;
    // Rows are counted in the loop header, so the `continue` below does not skip the count.
    for (; !rs.IsEOF(); rs.MoveNext(), ++rows) {
        const double q = rs.GetDouble(0);
        const QString w = rs.GetString(0);
        total += q;
        if (w.isEmpty()) {
            lines->append(QStringLiteral("当前库存：") + item.FormatQtyByUnits(q));
            continue;
        }
        if (lines->isEmpty())
            lines->append(QStringLiteral("  当前库存"));
        // A warehouse the operator may not see gets no line, though its quantity is already in
        // `total`.
        if (const auto name = names.constFind(w); name != names.cend())
            lines->append(*name + QStringLiteral("：") + item.FormatQtyByUnits(q));
    }
    // Shown only to an operator who may see every warehouse, since the total would otherwise
    // reveal the quantity of the hidden ones. With a single row it would just repeat that row.
    if (allAllowed && rows > 1)
        lines->append(QStringLiteral("合计：") + item.FormatQtyByUnits(total));

    // The list prices in force, per price kind that still exists, in front. A price is kept per
    // item unit, so a big unit's is that times the factor.
    CChx kinds;
    CKxTabArray kindRows;
    if (kinds.LoadByKey(db, 0, QString(), &kindRows, CKxTab::MATCH_BRANCH, nullptr, 0) < 0)
        return -1;
    QHash<QString, QString> kindNames;
    for (int i = 0; i < kindRows.size(); ++i)
        kindNames.insert(kindRows.ElementAt(i).CodeValue().trimmed(), kindRows.ElementAt(i).NameValue());
    CChxjRecordArray prices;
    CChxjRecord reader;
    bool read = false;
    reader.LookupItem(db, 0, item.CodeValue(), 0, QString(), &prices, &read);
    if (!read)
        return -1;
    const double factor = largeUnit ? item.NumValue(CCh::kFactor) : 1.0;
    // Counting the insert position up keeps the prices in the order read while the stock lines
    // move down behind them.
    int at = 0;
    for (const CChxjRecord& p : std::as_const(prices))
        if (const auto name = kindNames.constFind(p.CHX); name != kindNames.cend())
            lines->insert(at++, *name + QStringLiteral("：") + DoubleToText(p.PR * factor));
    return int(lines->size());
}
