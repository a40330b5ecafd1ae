// Queries the ledgers and reports build on: the items that have stock lines, the item ledger's
// row of one line, identity-numbered lines folded per document, and the tracking the
// catalogue uses.

#include "StockDocEngine.h"

#include "ChCodeTables.h"
#include "KxArray.h"
#include "KxCodeList.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxNumber.h"
#include "StockLedgerPages.h"
#include "VoucherRows.h"

// Keeps those of the given codes that have stock lines and appends one line per code to `out`,
// which is not cleared first. Only the end of the period is used, so an item whose lines all lie
// before its start is still listed. Returns the number of codes kept, or -1 on a failed read.
int CStockDocEngine::ListItemsWithMovements(CKxDatabase* db, int mode, bool useEndDate, const QString& year,
                                            const QString months[2], const QString days[2], const QString& unit,
                                            const QString& warehouse, const QString& codes,
                                            QList<CVoucherLine>* out)
{
    QStringList kept;
    SplitCodeList(codes, kept);
    QVariantList params;
    QString sql = QStringLiteral("Select distinct rtrim(KNO) From ") + GetStockDocTableName(0, false) + u' '
                  + BuildStockLineFilter(&params, mode, unit, warehouse, QString(), QString(), QString(), QString(),
                                         QString(), QString(), db);
    if (useEndDate) {
        // Without a day the whole end month counts, compared through TT; with one the full date is
        // compared through T. Year 2024 and month 03 give TT<='202403', and day 15 gives
        // T<='20240315'.
        if (days[1].isEmpty()) {
            sql += QStringLiteral(" And TT<=?");
            params.append(year + months[1]);
        } else {
            sql += QStringLiteral(" And T<=?");
            params.append(year + months[1] + days[1]);
        }
    }
    QStringList moved[1];
    bool ok = true;
    db->QueryStringColumns(sql, QString(), params, moved, 1, &ok);
    if (!ok)
        return -1;
    // The codes are matched here rather than in the SQL, so the query stays the same size however
    // many codes are asked for.
    KeepCommonStrings(kept, moved[0]);
    for (const QString& code : std::as_const(kept)) {
        CVoucherLine line;
        line.KNO = code;
        out->append(line);
    }
    return int(kept.size());
}

// Fills four parallel lists: index i in each of them belongs to the same combination of item,
// batch, expiry and identity. The result counts combinations, not items, so an item with two
// batches counts twice; -1 is a failed read.
int CStockDocEngine::ListItemTrackingKeys(CKxDatabase* db, int ledgerKind, const QString& unit,
                                          const QString& warehouse, const QString& itemClass,
                                          const QString& category, const QString& item, const QString& batch,
                                          const QString& expiry, const QString& identity, const QString& endDate,
                                          QStringList lists[4])
{
    for (int i = 0; i < 4; ++i)
        lists[i].clear();
    QVariantList params;
    QString sql = QStringLiteral("Select distinct rtrim(KNO),rtrim(PNO),rtrim(QNO),rtrim(MNO) From ")
                  + GetStockDocTableName(0, false) + u' '
                  + BuildStockLineFilter(&params, ledgerKind, unit, warehouse, itemClass, category, item, batch,
                                         expiry, identity, db);
    if (!endDate.isEmpty()) {
        // The length decides the column: up to six characters are compared as a month, anything
        // longer as a full date.
        sql += endDate.size() > 6 ? QStringLiteral(" And T<=?") : QStringLiteral(" And TT<=?");
        params.append(endDate);
    }
    bool ok = true;
    db->QueryStringColumns(sql, QString(), params, lists, 4, &ok);
    if (!ok)
        return -1;
    return int(lists[0].size());
}

// Folds lines with the same item, batch, expiry, identity and document into the first of them,
// which keeps its place. Lines without an identity number are left as they are. Returns the number
// of lines remaining.
int CStockDocEngine::MergeIdentityLines(CStockDocEngineArray& lines)
{
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].MNO.isEmpty())
            continue;
        for (int j = i + 1; j < lines.size();) {
            const CStockDocEngine& other = lines[j];
            if (other.KNO == lines[i].KNO && other.PNO == lines[i].PNO && other.QNO == lines[i].QNO
                && lines[i].IsSameDocument(other, 0)) {
                // Add must come before removeAt, which ends the life of what `other` refers to.
                lines[i].Add(other);
                // `j` stays put because the next line has moved into this index; stepping on would
                // miss the second of two adjacent duplicates.
                lines.removeAt(j);
            } else {
                ++j;
            }
        }
    }
    return int(lines.size());
}

// Returns a bit mask over all rows of CH, 0 when no row sets a bit and -1 when there is no
// database or the read fails. Test for -1 first, since as a mask it has every bit set.
int GetUsedCostMethods(CKxDatabase* db)
{
    CKxDatabase* source = db ? db : KxContext().GetDatabase();
    if (!source)
        return -1;
    QStringList columns[2];
    bool ok = true;
    source->QueryStringColumns(QStringLiteral("Select distinct rtrim(BEN),rtrim(HS) From CH"), QString(),
                               QVariantList(), columns, 2, &ok);
    if (!ok)
        return -1;
    int used = 0;
    for (int i = 0; i < columns[0].size(); ++i) {
        // Each row sets at most one bit: BEN 2 comes before HS, and bit 1 of HS before bit 2. The
        // pairs (2,1), (0,3) and (0,2) set 4, 1 and 2, giving 7.
        const int flags = TextToInt(columns[1][i]);
        if (TextToInt(columns[0][i]) == 2)
            used |= 4;
        else if (flags & 1)
            used |= 1;
        else if (flags & 2)
            used |= 2;
    }
    return used;
}

// Resolves the asked codes against the partner table first, then keeps those that occur in the
// documents selected. Results are appended to `out`; -1 means that a read failed.
int CStockDocEngine::ListAccountParties(CKxDatabase* db, int sign, int ledgerKind, bool match, bool descendants,
                                        bool openOnly, bool dated, const QString& year, const QString months[2],
                                        const QString days[2], const QString& unit, const QString& codes,
                                        QList<CVoucherLine>* out)
{
    QStringList asked;
    CKxTab::SplitCodeList(match, codes, asked);
    // Only the partners of the side's table, by the code alone or with the codes below it.
    // The table object reads the table of the variant it is given: its own kind.
    const int kind = sign > 0 ? 0 : 1;
    CChKh table(kind);
    CKxTabArray all;
    if (table.LoadByKey(db, kind, QString(), &all, CKxTab::MATCH_BRANCH, &unit, 0) < 0)
        return -1;
    // Without `match` a code stands for itself alone; with it, `descendants` chooses between the
    // branch and the leaves mode.
    const int mode = !match ? CKxTab::MATCH_KEY : descendants ? CKxTab::MATCH_BRANCH : CKxTab::MATCH_LEAVES;
    QStringList kept;
    for (const QString& code : std::as_const(asked)) {
        CKxTabArray found;
        table.FindInRecords(code, &all, mode, &found);
        for (const CKxTab& r : found)
            kept.append(r.CodeValue());
    }
    QVariantList params;
    QString where = BuildAccountDocFilter(ledgerKind, sign, false, unit, QString(), QString(), db);
    if (dated) {
        where += days[1].isEmpty() ? QStringLiteral(" And TT<=?") : QStringLiteral(" And T<=?");
        params.append(year + months[1] + (days[1].isEmpty() ? QString() : days[1]));
    }
    const QString table0 = GetStockDocTableName(0, false);
    // The open test is on the sum per partner, not per document: differences of +5 and -5 cancel,
    // and that partner is not listed. The .001 margin absorbs rounding left in the sums.
    const QString sql = openOnly ? QStringLiteral("Select rtrim(FNO) From ") + table0 + u' ' + where
                                       + QStringLiteral(" Group By FNO Having abs(sum(WLK-")
                                       + GetAccountAmountColumn(sign) + QStringLiteral("))>.001")
                                 : QStringLiteral("Select distinct rtrim(FNO) From ") + table0 + u' ' + where;
    QStringList used[1];
    bool ok = true;
    db->QueryStringColumns(sql, QString(), params, used, 1, &ok);
    if (!ok)
        return -1;
    CKxTab::KeepCommonStrings(kept, used[0]);
    for (const QString& code : std::as_const(kept)) {
        CVoucherLine line;
        line.KNO = code;
        out->append(line);
    }
    return int(kept.size());
}
