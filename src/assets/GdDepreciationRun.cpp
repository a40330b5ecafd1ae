// The assets depreciated in a month, the preview of their amounts and the month run.

#include "GdBusinessRecord.h"
#include "GdRunLock.h"
#include "GdDepreciation.h"
#include "GdParams.h"

#include "KxDatabase.h"
#include "KxDw.h"
#include "KxTabArray.h"
#include "KxDate.h"
#include "KxNumber.h"
#include "KxRights.h"
#include "KxSqlText.h"
#include "KxTransaction.h"
#include "VoucherBook.h"

#include <QHash>
#include <QSet>

#include <cmath>

namespace {

constexpr int kAssetTotals = 4;   // one row per asset, numbers summed
constexpr int kShareTotals = 1989; // share rows per asset, way, department, use, state, share

// Lowers `ok` on failure but never raises it, so several reads can share one flag that the caller
// has set to true beforehand.
QSet<QString> ReadSet(CKxDatabase* db, const QString& sql, bool* ok)
{
    QStringList list;
    bool read = false;
    db->QueryStringColumns(sql, QString(), QVariantList(), &list, 1, &read);
    if (!read)
        *ok = false;
    return QSet<QString>(list.begin(), list.end());
}

QSet<QString> DepreciatingStates(CKxDatabase* db, bool* ok)
{
    return ReadSet(db, QStringLiteral("Select distinct rtrim(KNO) From GDUS Where ZJ='1'"), ok);
}

// What the preview needs from a row of Gd: lb leads to the depreciation method, lb and gb go into
// the preview row, and bt is the start date of the computation.
struct Card
{
    QString lb, gb, bt;
};

// The unit itself when it is a leaf, else every leaf unit below it and every unit below it
// that holds businesses; each is run as a unit of its own.
QStringList RunUnits(CKxDatabase* db, const QString& unit, bool* ok)
{
    QStringList units;
    db->QueryStringColumns(QStringLiteral("Select distinct rtrim(HDO) From GdBk0") +
                               CGdBusinessRecord::BuildCondition(db, 1, {{2012, unit}}),
                           QString(), QVariantList(), &units, 1, ok);
    // These leaves are added even when they hold no business yet, so a run covers them as well.
    if (!unit.isEmpty()) {
        CKxTabArray leaves;
        CKxDw dw;
        const int n = dw.LookupUnit(unit, CKxTab::MATCH_LEAVES, &leaves, nullptr);
        for (int i = 0; i < n; ++i)
            units.append(leaves[i].CodeValue());
    }
    // The list is never empty: with nothing found, the given unit itself is run.
    if (units.isEmpty())
        units.append(unit);
    // A leaf that holds businesses was added by both steps above and would otherwise be run twice.
    units.removeDuplicates();
    units.sort();
    return units;
}


} // namespace

int CGdBusinessRecord::ListDepreciableAssets(CKxDatabase* db, int method, const QString& unit, const QString& date,
                                             CGdBusinessArray& assets)
{
    return ListAssetTotals(db, method, unit, date, kAssetTotals, assets);
}

// Lists the assets that still have something to depreciate. A negative method accepts every
// category with a method set, any other value only the categories of that method; an empty date
// sets no month limit. Returns the number of assets, or -1 with an empty list when a read failed.
int CGdBusinessRecord::ListAssetTotals(CKxDatabase* db, int method, const QString& unit, const QString& date,
                                       int mask, CGdBusinessArray& assets)
{
    assets.clear();
    QList<GdCondition> entries = {{gdExactUnit, unit}};
    if (!date.isEmpty())
        entries.append({2086, date.left(6)});
    const QString cond = BuildCondition(db, 1, entries);
    // The text is used three times below and each time continued with " And", so it needs a Where
    // even without conditions.
    const QString where = cond.isEmpty() ? QStringLiteral(" Where 1=1") : cond;
    bool ok = true;
    const QSet<QString> categories = ReadSet(
        db, QStringLiteral("Select distinct rtrim(KNO) From GDLB Where MATD") +
                (method < 0 ? QStringLiteral("<>''") : QStringLiteral("='") + QString::number(method) + u'\''),
        &ok);
    // The database keeps out retired assets and those without a share of value in a
    // depreciating state: one grouped read of the remaining assets' totals.
    const QString kept =
        where + QStringLiteral(" And KNO Not In (Select KNO From GdBk0") + where +
        QStringLiteral(" And REMV<>'' And KNO Is Not Null) And KNO In (Select KNO From GdBk1") + where +
        QStringLiteral(" And rtrim(US) In (Select rtrim(KNO) From GDUS Where ZJ='1') Group By KNO,DEP,FUN,US,USEP "
                       "Having abs(sum(MY0))>.001)");
    CGdBusinessRecord reader;
    bool totalsRead = false;
    reader.Query(db, mask, kept, QString(), &assets, &totalsRead);
    if (!ok || !totalsRead) {
        assets.clear();
        return -1;
    }
    for (int i = 0; i < assets.size();) {
        CGdBusinessRecord& a = assets[i];
        // The summed value is of no use to the callers; the preview puts the month's own figure
        // here.
        a.UY2 = 0;
        // An asset is finished only when its periods are used up and its value is fully written
        // off. With 120 of 120 periods done but 9500 of 10000 accumulated it stays listed, and
        // ComputeDepreciation decides what is left above the residual value.
        const bool left = a.UY1 < a.UY0 || a.MY0 - 1e-7 > a.MY1;
        if (!categories.contains(a.LB) || !left)
            assets.removeAt(i);
        else
            ++i;
    }
    return assets.size();
}

// Computes the month T of unit HDO without writing anything. Each row gets the amount as text in
// CER, the message in MRY and the month's periods or workload in UY2; `levelMask` selects the rows
// by the bits of GetDepreciationLevelBit. Returns the number of rows, or -1 when a read failed.
int CGdBusinessRecord::PreviewMonthDepreciation(CKxDatabase* db, int levelMask, CGdBusinessArray& rows)
{
    // The preview and the run use the assets' numbers and class codes only.
    const int listed = ListAssetTotals(db, -1, HDO, T, kAssetTotals | gdQueryGroupsOnly, rows);
    // Passes on both an empty list and the -1 of a failed read.
    if (listed <= 0)
        return listed;
    bool ok = true;
    // The month's workload per asset.
    CGdBusinessArray workload;
    CGdBusinessRecord reader;
    reader.Query(db, kAssetTotals | gdQueryGroupsOnly,
                 BuildCondition(db, 1, {{gdExactUnit, HDO}, {2085, T.left(6)}, {3080, gdWorkload}}),
                 QString(), &workload, &ok);
    // An asset without a workload entry is missing here and counts as 0, which gives a hint under
    // the workload method.
    QHash<QString, int> periodWorkload;
    for (const CGdBusinessRecord& w : workload)
        periodWorkload.insert(w.KNO, w.UY2);
    // Cards and categories once, looked up in memory.
    QStringList cardLists[4];
    bool read = false;
    db->QueryStringColumns(QStringLiteral("Select rtrim(KNO),rtrim(LB),rtrim(GB),rtrim(BT) From Gd Where HDO=?"),
                           QString(), {HDO}, cardLists, 4, &read);
    // `read` is used again for the next query, so each result is gathered in `ok` and one check
    // covers all the reads.
    ok = ok && read;
    QHash<QString, Card> cards;
    for (int i = 0; i < cardLists[0].size(); ++i)
        cards.insert(cardLists[0][i], {cardLists[1][i], cardLists[2][i], cardLists[3][i]});
    QStringList categoryLists[2];
    db->QueryStringColumns(QStringLiteral("Select rtrim(KNO),rtrim(MATD) From GDLB"), QString(), QVariantList(),
                           categoryLists, 2, &read);
    ok = ok && read;
    if (!ok) {
        rows.clear();
        return -1;
    }
    QHash<QString, int> methods;
    const bool depreciationOn = GetFixedAssetParamInt(0, db) != 0;
    // A MATD that is no number falls back to -1, which the computation answers with the hint that
    // no method is set.
    for (int i = 0; i < categoryLists[0].size(); ++i)
        methods.insert(categoryLists[0][i], depreciationOn ? TextToInt(categoryLists[1][i], -1) : 0);

    for (int i = 0; i < rows.size();) {
        CGdBusinessRecord& row = rows[i];
        row.CER.clear();
        row.MRY.clear();
        row.UY2 = periodWorkload.value(row.KNO, 0);
        // Stays at error when the card or category is not found, so the mask treats those rows
        // like failed computations.
        int level = gdLevelError;
        const auto card = cards.constFind(row.KNO);
        if (card == cards.constEnd()) {
            row.MRY = QStringLiteral("错误：在目录中找不到此固定资产");
        } else if (!methods.contains(card->lb)) {
            row.MRY = QStringLiteral("错误：内部类别“") + card->lb + QStringLiteral("”不正确");
        } else {
            row.SetCardCodes(HDO, row.KNO, card->lb, card->gb);
            const int method = methods.value(card->lb);
            // For the time methods a run counts as one month; the month run later adds this figure
            // to the periods done.
            if (method != gdWorkloadMethod)
                row.UY2 = 1;
            // The computation reads the month from T and writes MRY, so it works on a copy that
            // carries this record's header; the row keeps its own header fields.
            CGdBusinessRecord copy = row;
            copy.CopyParts(*this, gdPartHeader);
            double amount = 0;
            level = copy.ComputeDepreciation(card->bt, method, row.UY2, &amount);
            // A hint also sets CER, with amount 0; an empty CER therefore means an error, not a
            // zero amount.
            if (level != gdLevelError)
                row.CER = DoubleToText(amount);
            row.MRY = copy.MRY;
        }
        if (GetDepreciationLevelBit(level) & levelMask)
            ++i;
        else
            rows.removeAt(i);
    }
    return rows.size();
}

// Writes the depreciation of month T for every unit of RunUnits. All units share one transaction
// with a single Commit at the end, so a refusal in any unit returns before anything is committed.
// Returns the number of assets written, or -1 with the reason in `message`.
int CGdBusinessRecord::RunMonthDepreciation(CKxDatabase* db, QString* message)
{
    QString reason;
    auto refuse = [&](const QString& text) {
        if (message)
            *message = text;
        return -1;
    };
    if (!RequireRight(21, QStringLiteral("10"), &reason))
        return refuse(reason);
    if (!CanEditYearData(T.left(4), &reason))
        return refuse(reason);

    // Taken before the transaction and declared before it, so on every return the transaction
    // object is destroyed first and the lock last.
    CGdRunLock lock(db, QStringLiteral("计提固定资产折旧"));
    if (!lock.Held())
        return refuse(QStringLiteral("不能锁定数据"));
    CKxTransaction tx(db);
    if (!tx.IsActive())
        return refuse(db->LastError());

    bool ok = false;
    const QStringList units = RunUnits(db, HDO, &ok);
    if (!ok)
        return refuse(db->LastError());
    const QSet<QString> states = DepreciatingStates(db, &ok);
    if (!ok)
        return refuse(db->LastError());
    const QString month = T.left(6);
    int depreciated = 0;
    for (const QString& unit : units) {
        // Each unit works on its own copy, because unit, business type and number are changed
        // below while this record has to serve the next unit unchanged.
        CGdBusinessRecord header = *this;
        header.HDO = unit;
        header.yw = gdDepreciation;
        // Checked again under the lock: a month never runs twice.
        if (!header.CheckDepreciationOrder(db, true, header, &reason))
            return refuse(unit + QStringLiteral("：") + reason);
        header.DH = GetNextNumber(db, unit, T);
        if (header.DH.isEmpty() || header.DH.size() > 4)
            return refuse(QStringLiteral("业务号不正确"));

        CGdBusinessArray preview;
        // 14 is 2 + 4 + 8, the bits of done, hint and warning. Rows in error, bit 1, are left out
        // and get no business.
        if (header.PreviewMonthDepreciation(db, 14, preview) < 0)
            return refuse(db->LastError());
        // The share rows of every asset of the unit before the month, in one grouped query.
        CGdBusinessArray shareRows;
        CGdBusinessRecord reader;
        reader.Query(db, kShareTotals | gdQueryGroupsOnly, BuildCondition(db, 1, {{2086, T}, {gdExactUnit, unit}}),
                     QString(), &shareRows, &ok);
        if (!ok)
            return refuse(db->LastError());
        // Grouped by asset in memory, so the loop below needs no query per asset.
        QHash<QString, CGdBusinessArray> sharesOf;
        for (const CGdBusinessRecord& r : shareRows)
            sharesOf[r.KNO].append(r);

        int written = 0;
        // The unit's rows go in together once all of them are made, many to a statement.
        CGdBusinessArray businessRows, unitShareRows;
        businessRows.reserve(preview.size());
        unitShareRows.reserve(shareRows.size());
        for (const CGdBusinessRecord& row : preview) {
            if (row.CER.isEmpty())
                continue;
            const double amount = TextToDouble(row.CER);
            CGdBusinessRecord n = row;
            n.CopyParts(header, gdPartHeader);
            // The row still holds the asset's totals up to now. They are cleared before the new
            // values are set, because the business must carry only this month's change.
            n.ClearParts(gdPartQuantity | gdPartAmount);
            // A zero amount (nothing left, or no workload) adds no period.
            n.UY1 = std::fabs(amount) > 0.001 ? row.UY2 : 0;
            n.MY1 = amount;
            n.MRY = QStringLiteral("计提") + FormatDateText(month) + QStringLiteral("折旧");
            CGdBusinessArray pair[2];
            SplitShares(sharesOf.value(row.KNO), pair);
            // pair[0] has the lines weighted by original value, pair[1] the shares. The amount has
            // to be spread before ExpandShares combines the two into rows.
            DistributeDepreciation(amount, pair[0]);
            CGdBusinessArray rows;
            CGdBusinessRecord work;
            work.ExpandShares(n, pair, rows);
            // ExpandShares has used these values; they are now rebuilt from the rows that are
            // kept. If an asset's rows carry 60 and 40 and the state of the second does not
            // depreciate, the business gets 60, so it agrees with its share rows.
            n.ClearParts(gdPartAmount | gdPartShare);
            for (int i = 0; i < rows.size();) {
                if (states.contains(rows[i].US)) {
                    n.AddParts(rows[i], 1, gdPartAmount);
                    ++i;
                } else {
                    rows.removeAt(i);
                }
            }
            for (const CGdBusinessRecord& d : pair[1])
                if (states.contains(d.US))
                    n.AddParts(d, 1, gdPartShare);
            // An asset with no row in a depreciating state gets no business and is not counted.
            if (rows.isEmpty())
                continue;
            unitShareRows.append(rows);
            businessRows.append(n);
            ++written;
        }
        if (!InsertMany(db, 1, unitShareRows) || !InsertMany(db, 0, businessRows))
            return refuse(db->LastError());
        if (written == 0) {
            // A bare business marks the month as depreciated.
            CGdBusinessRecord bare;
            bare.CopyParts(header, gdPartHeader);
            if (!bare.Insert(db, 0))
                return refuse(db->LastError());
        }
        // A bare business is not counted, so a result of 0 is a successful run without assets,
        // unlike -1.
        depreciated += written;
    }
    if (!tx.Commit())
        return refuse(db->LastError());
    return depreciated;
}

// Prepares the workload entry of a month: one row without workload for each asset under the
// workload method. As in the month run, all units go into one transaction. Returns the number of
// rows, or -1 with the reason in `message`.
int CGdBusinessRecord::CreateWorkloadRows(CKxDatabase* db, QString* message)
{
    QString reason;
    auto refuse = [&](const QString& text) {
        if (message)
            *message = text;
        return -1;
    };
    if (!RequireRight(21, QStringLiteral("10"), &reason))
        return refuse(reason);
    if (!CanEditYearData(T.left(4), &reason))
        return refuse(reason);
    CGdRunLock lock(db, QStringLiteral("录入固定资产工作量"));
    if (!lock.Held())
        return refuse(QStringLiteral("不能锁定数据"));
    CKxTransaction tx(db);
    if (!tx.IsActive())
        return refuse(db->LastError());
    bool ok = false;
    const QStringList units = RunUnits(db, HDO, &ok);
    if (!ok)
        return refuse(db->LastError());
    int written = 0;
    for (const QString& unit : units) {
        CGdBusinessRecord header = *this;
        header.HDO = unit;
        header.yw = gdWorkload;
        CGdBusinessArray assets;
        // The empty date leaves out the month limit, so the assets are taken from all businesses
        // of the unit.
        const int listed = ListDepreciableAssets(db, gdWorkloadMethod, unit, QString(), assets);
        if (listed < 0)
            return refuse(db->LastError());
        // Skipped before the order check and the numbering, so a unit without such assets can
        // neither refuse the run nor use up a number.
        if (listed == 0)
            continue;
        if (!header.CheckDepreciationOrder(db, true, header, &reason))
            return refuse(unit + QStringLiteral("：") + reason);
        // Fetched once per unit; all its rows share this number.
        header.DH = GetNextNumber(db, unit, T);
        if (header.DH.isEmpty() || header.DH.size() > 4)
            return refuse(QStringLiteral("业务号不正确"));
        for (CGdBusinessRecord& row : assets) {
            row.CopyParts(header, gdPartHeader);
            // Takes off the asset totals that came with the listing, so that the row starts empty.
            row.ClearParts(gdPartQuantity | gdPartAmount);
            row.MRY = FormatDateText(T.left(6)) + QStringLiteral("工作量");
            if (!row.Insert(db, 0))
                return refuse(db->LastError());
            ++written;
        }
    }
    if (!tx.Commit())
        return refuse(db->LastError());
    return written;
}

// Loads the rows of this record's unit, date and number for display: the quantities and amounts
// shown are the asset's totals, while UY2 keeps the stored workload and CER takes the stored MY1.
// Returns the number of rows, or -1 with an empty list when a read failed.
int CGdBusinessRecord::LoadWorkloadTable(CKxDatabase* db, CGdBusinessArray& rows) const
{
    rows.clear();
    CGdBusinessArray assets;
    if (ListDepreciableAssets(db, -1, HDO, T, assets) < 0)
        return -1;
    bool ok = false;
    CGdBusinessRecord reader;
    reader.LoadByNumber(db, 0, HDO, T, DH, &rows, &ok);
    if (!ok) {
        rows.clear();
        return -1;
    }
    QHash<QString, int> assetAt;
    for (int i = 0; i < assets.size(); ++i)
        assetAt.insert(assets[i].KNO, i);
    for (CGdBusinessRecord& row : rows) {
        // Workload and MY1 are saved first, since the copied or cleared parts overwrite them.
        const int workload = row.UY2;
        row.CER = DoubleToText(row.MY1);
        const int at = assetAt.value(row.KNO, -1);
        // An asset that is no longer listed, such as one fully written off since, keeps its row
        // but shows no totals.
        if (at >= 0)
            row.CopyParts(assets[at], gdPartQuantity | gdPartAmount);
        else
            row.ClearParts(gdPartQuantity | gdPartAmount);
        row.UY2 = workload;
        row.MRY.clear();
    }
    return rows.size();
}
