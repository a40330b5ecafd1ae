// Share rows of a business, differences of changes and retirements, and an asset's state.

#include "GdBusinessRecord.h"

#include "KxDatabase.h"
#include "KxNumber.h"
#include "KxSqlText.h"
#include "KxTransaction.h"

#include <cmath>

namespace {

// Matches the rows of an asset in all years and of all kinds, as no date or number is given.
// LoadAssetRows narrows it by appending further terms.
QString AssetCondition(CKxDatabase* db, const QString& unit, const QString& asset)
{
    return CGdBusinessRecord::BuildCondition(db, 1, {{gdExactUnit, unit}, {gdExactAsset, asset}});
}

// Groups the lines in place by one text field, chosen through a member pointer. The first line of
// a key stays where it is and collects the amounts; its other fields are not touched, so they
// stand for the whole group.
void SplitBy(CGdBusinessArray& lines, QString CGdBusinessRecord::*key)
{
    for (int i = 0; i < lines.size(); ++i) {
        // A line without an original value forms no group. The i-- makes the loop's ++i land on
        // the line that has moved into this place.
        if (std::fabs(lines[i].MY0) < 0.001) {
            lines.removeAt(i--);
            continue;
        }
        for (int j = i + 1; j < lines.size();) {
            // Lines A 600, B 300, A 100 become A 700, B 300. After a removal j stays, because the
            // next line now has that index.
            if (lines[j].*key == lines[i].*key) {
                lines[i].MY0 += lines[j].MY0;
                lines[i].MY1 += lines[j].MY1;
                lines.removeAt(j);
            } else {
                ++j;
            }
        }
    }
}

} // namespace

// Makes two summaries of the same rows: shares[0] by way of acquisition (BULD) and shares[1] by
// department (DEP). Both start from the full set, so the amounts are not to be added across the
// two lists. ExpandShares goes the opposite way.
void SplitShares(const CGdBusinessArray& rows, CGdBusinessArray shares[2])
{
    shares[0] = rows;
    shares[1] = rows;
    SplitBy(shares[0], &CGdBusinessRecord::BULD);
    SplitBy(shares[1], &CGdBusinessRecord::DEP);
}

// Builds one row for each pair of acquisition way and department, dividing the way's amounts by
// USEP. The last department takes the remainder, so the rows add up to the way: 10.01 at 33.3,
// 33.3 and 33.4 percent gives 3.33, 3.33 and 3.35. This record serves as the working row and is
// overwritten.
void CGdBusinessRecord::ExpandShares(CGdBusinessRecord& business, const CGdBusinessArray shares[2],
                                     CGdBusinessArray& rows)
{
    rows.clear();
    // Holds the part of the current way that has not been handed to a department yet; it is reset
    // at the start of each way.
    CGdBusinessRecord rest = business;
    *this = business;
    for (const CGdBusinessRecord& way : shares[0]) {
        rest.CopyParts(way, gdPartBuild | gdPartAmount);
        for (int d = 0; d < shares[1].size(); ++d) {
            // Brings back the way's full amounts, since the previous pass reduced them to one
            // department's part. Without it each percentage would be taken of the part before it.
            CopyParts(way, gdPartBuild | gdPartAmount);
            CopyParts(shares[1][d], gdPartUsage | gdPartShare);
            if (d + 1 < shares[1].size()) {
                MY0 = RoundDouble(MY0 * USEP * 0.01, 2);
                MY1 = RoundDouble(MY1 * USEP * 0.01, 2);
                rest.MY0 -= MY0;
                rest.MY1 -= MY1;
            } else {
                // Rounded once more because repeated subtraction of doubles leaves tiny residues.
                MY0 = RoundDouble(rest.MY0, 2);
                MY1 = RoundDouble(rest.MY1, 2);
            }
            rows.append(*this);
        }
    }
    // The business row has room for one way and one usage, so the first line of each list
    // represents the rest.
    if (!shares[0].isEmpty())
        business.BULD = shares[0].first().BULD;
    if (!shares[1].isEmpty())
        business.CopyParts(shares[1].first(), gdPartUsage);
    // Cleared first because the loops below accumulate. Amounts are summed from the ways and
    // percentages from the departments; adding the amounts of both lists would count them twice.
    business.ClearParts(gdPartAmount | gdPartShare);
    for (const CGdBusinessRecord& way : shares[0])
        business.AddParts(way, 1, gdPartAmount);
    for (const CGdBusinessRecord& dep : shares[1])
        business.AddParts(dep, 1, gdPartShare);
}

// Turns the state entered for a change, or the whole retirement, into the difference from what was
// stored before. This record receives the earlier totals, business becomes the difference, and
// rows ends as the share rows to save. Returns false if there is no earlier state to compare with.
bool CGdBusinessRecord::MakeDelta(CKxDatabase* db, bool all, const CGdBusinessRecord& position,
                                  CGdBusinessRecord* business, CGdBusinessArray& rows)
{
    QList<GdCondition> entries = {{gdExactUnit, business->HDO}, {gdExactAsset, business->KNO}};
    // The key joins year and number, so 2024 and 0007 give 20240007.
    if (!all)
        entries.append({2098, position.T.left(4) + position.DH});
    const QString cond = BuildCondition(db, 1, entries);
    if (Query(db, gdPartQuantity, cond) == 0)
        return false;
    // A retirement is the earlier state negated: 3 pieces worth 900 become -3 and -900. The reason
    // is put into the negated record before the copy back, so the copy can't replace it with an
    // earlier one. Entered rows are dropped, as the negated earlier rows describe the retirement
    // completely.
    if (business->yw == gdRetirement) {
        ScaleParts(-1, gdPartQuantity | gdPartAmount);
        REMV = business->REMV;
        business->CopyParts(*this, 0x7e);
        rows.clear();
    } else {
        // For a change the entered totals lose the earlier ones: 1200 entered over 1000 leaves
        // 200.
        business->AddParts(*this, -1, gdPartQuantity | gdPartAmount);
    }
    CGdBusinessArray earlier;
    CGdBusinessRecord reader;
    reader.Query(db, 1989, cond, QString(), &earlier);
    // With the sign turned, merging the earlier rows with the entered ones below amounts to a
    // subtraction.
    for (CGdBusinessRecord& r : earlier)
        r.ScaleParts(-1, gdPartAmount);
    rows = earlier + rows;
    // The earlier rows still carry the headers of their own businesses; all rows must belong to
    // the business being saved.
    for (CGdBusinessRecord& r : rows)
        r.CopyParts(*business, gdPartHeader | gdPartClass | gdPartQuantity);
    // Rows agreeing in way, usage and percentage are merged: -1000 and 1200 give 200. If a
    // department goes from 50 to 60 percent the rows differ, and both stay, one taking out the old
    // amount and one bringing in the new.
    for (int i = 0; i < rows.size(); ++i) {
        for (int j = i + 1; j < rows.size();) {
            if (rows[j].EqualParts(rows[i], gdPartBuild | gdPartUsage | gdPartShare)) {
                rows[i].AddParts(rows[j], 1, gdPartAmount);
                rows.removeAt(j);
            } else {
                ++j;
            }
        }
    }
    // Combinations that did not change have cancelled out and are not stored. The tolerance
    // absorbs the residue of adding doubles.
    for (int i = 0; i < rows.size();) {
        if (std::fabs(rows[i].MY0) <= 1e-6 && std::fabs(rows[i].MY1) <= 1e-6)
            rows.removeAt(i);
        else
            ++i;
    }
    return true;
}

// Stores the business row and its share rows in one transaction. A failing insert returns before
// Commit, so a business isn't committed with part of its shares.
bool CGdBusinessRecord::InsertWithShares(CKxDatabase* db, const CGdBusinessArray& shareRows) const
{
    CKxTransaction tx(db);
    if (!tx.IsActive() || !Insert(db, 0))
        return false;
    for (const CGdBusinessRecord& r : shareRows)
        if (!r.Insert(db, 1))
            return false;
    return tx.Commit();
}

// Fills business with the asset's totals and shares with its two summaries. A new business takes
// all rows of the asset; a stored one needs a position, which is defined for changes and
// retirements alone, so other kinds return false.
bool CGdBusinessRecord::LoadAssetState(CKxDatabase* db, bool isNew, CGdBusinessRecord* business,
                                       CGdBusinessArray shares[2])
{
    QList<GdCondition> entries = {{gdExactUnit, business->HDO}, {gdExactAsset, business->KNO}};
    if (!isNew) {
        if (business->yw == gdChange)
            entries.append({2097, business->T.left(4) + business->DH});
        else if (business->yw == gdRetirement)
            entries.append({2098, business->T.left(4) + business->DH});
        else
            return false;
    }
    const QString cond = BuildCondition(db, 1, entries);
    if (Query(db, gdPartQuantity, cond) == 0)
        return false;
    // The query went into this record rather than into business, so its header and class survive
    // and just the totals are taken over.
    business->CopyParts(*this, gdPartQuantity | gdPartAmount | gdPartShare);
    CGdBusinessArray rows;
    CGdBusinessRecord reader;
    reader.Query(db, 1989, cond, QString(), &rows);
    SplitShares(rows, shares);
    return true;
}

// Replaces business with the asset's earlier state while keeping its identity. The query
// overwrites the record, so the condition and a copy must be made beforehand, and the header is
// then restored from that copy.
bool CGdBusinessRecord::LoadStateBefore(CKxDatabase* db, CGdBusinessRecord* business, CGdBusinessArray shares[2])
{
    const CGdBusinessRecord kept = *business;
    const QString cond = BuildCondition(
        db, 1, {{gdExactUnit, business->HDO}, {gdExactAsset, business->KNO}, {2098, business->T.left(4) + business->DH}});
    if (business->Query(db, gdPartQuantity, cond) == 0)
        return false;
    CGdBusinessArray rows;
    Query(db, 1989, cond, QString(), &rows);
    SplitShares(rows, shares);
    business->CopyParts(kept, gdPartHeader);
    return true;
}

// Reads the rows of an asset, optionally leaving out one whole business, identified by year and
// number. CheckNumber uses this so that a business being edited is not compared with its own
// stored rows.
int CGdBusinessRecord::LoadAssetRows(CKxDatabase* db, int mask, const QString& unit, const QString& asset,
                                     const CGdBusinessRecord* skip, CGdBusinessArray* rows, bool* ok)
{
    QString cond = AssetCondition(db, unit, asset);
    if (skip)
        cond += QStringLiteral(" And Not(") +
                BuildCondition(db, 0, {{2085, skip->T.left(4)}, {gdExactNumber, skip->DH}}) + u')';
    return Query(db, mask, cond, QString(), rows, ok);
}

// Finds the rows of a business by unit, year and number; month and day of the date are ignored.
// Without an array the record itself is filled, which DeleteBusiness and ReviewBusinesses rely on.
int CGdBusinessRecord::LoadByNumber(CKxDatabase* db, int mask, const QString& unit, const QString& date,
                                    const QString& number, CGdBusinessArray* rows, bool* ok)
{
    const QString cond =
        BuildCondition(db, 1, {{gdExactUnit, unit}, {2085, date.left(4)}, {gdExactNumber, number}});
    return Query(db, mask, cond, QString(), rows, ok);
}

// Summarises the asset's shares relative to a date, with before selecting one of two date
// conditions. The result reports whether the query worked, not whether it found rows: an asset
// without rows gives true and two empty lists.
bool CGdBusinessRecord::LoadSharesBefore(CKxDatabase* db, bool before, const QString& unit, const QString& asset,
                                         const QString& date, CGdBusinessArray shares[2])
{
    const QString cond =
        BuildCondition(db, 1, {{before ? 2086 : 2087, date}, {gdExactUnit, unit}, {gdExactAsset, asset}});
    CGdBusinessArray rows;
    bool ok = false;
    Query(db, 1989, cond, QString(), &rows, &ok);
    SplitShares(rows, shares);
    return ok;
}

// Rewrites one category column in all rows of the asset, whatever their date. Any nonzero table
// number means the second table.
bool UpdateAssetColumn(CKxDatabase* db, int table, const QString& unit, const QString& asset, const QString& column,
                       const QString& value)
{
    // Only the categories follow a card's change; a column name never comes from outside.
    if (column != QLatin1String("LB") && column != QLatin1String("GB"))
        return false;
    return db->Execute(QStringLiteral("Update ") + GetGdBkTableName(table ? 1 : 0) + QStringLiteral(" Set ") +
                           column + QStringLiteral("=?") + AssetCondition(db, unit, asset),
                       QString(), {value});
}

// Both tables repeat the category, so they are changed in one transaction and can't end up with
// different values.
bool UpdateAssetColumnInBoth(CKxDatabase* db, const QString& unit, const QString& asset, const QString& column,
                             const QString& value)
{
    CKxTransaction tx(db);
    return tx.IsActive() && UpdateAssetColumn(db, 0, unit, asset, column, value) &&
           UpdateAssetColumn(db, 1, unit, asset, column, value) && tx.Commit();
}
