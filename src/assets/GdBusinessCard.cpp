// A business as the asset-card dialog loads it, the opening balance of an asset, and the
// business list of a unit.

#include "GdBusinessRecord.h"

#include "KxDatabase.h"
#include "KxTransaction.h"
#include "OperatingEnvironment.h"

// A new business gets its defaults from InitNew first and the asset's state after, because InitNew
// zeroes amounts and periods. Card mode 2 reads the opening balance, mode 3 a stored business by
// number; other modes leave the record as it came, with empty shares, and return true.
bool CGdBusinessRecord::LoadForCard(CKxDatabase* db, int cardMode, bool isNew, CGdBusinessRecord& business,
                                    CGdBusinessArray shares[2], bool* fromOpening)
{
    if (fromOpening)
        *fromOpening = true;
    shares[0].clear();
    shares[1].clear();
    if (isNew) {
        business.InitNew(db);
        if (cardMode == 3 && !business.KNO.isEmpty() && (business.yw == gdChange || business.yw == gdRetirement))
            return LoadAssetState(db, true, &business, shares);
        return true;
    }
    if (cardMode == 2)
        return LoadOpeningBalance(db, business, shares, fromOpening);
    if (cardMode == 3) {
        if (!LoadWithShares(db, business, shares))
            return false;
        if (business.yw == gdChange || business.yw == gdRetirement)
            return LoadAssetState(db, false, &business, shares);
    }
    return true;
}

bool CGdBusinessRecord::LoadOpeningBalance(CKxDatabase* db, CGdBusinessRecord& business, CGdBusinessArray shares[2],
                                           bool* fromOpening)
{
    business.T = QString::number(GetAppEnvironment().m_nPY) + QStringLiteral("0101");
    // Takes kind 0 rows and whatever is dated before 1 January: with 2024 open, YW='0' Or
    // Left(T,8)<'20240101'.
    const QString cond =
        BuildCondition(db, 1, {{2086, business.T}, {gdExactUnit, business.HDO}, {gdExactAsset, business.KNO}});
    // Mask 4 groups by KNO, so the asset's rows come back as one record with summed figures and
    // the latest T.
    if (business.Query(db, 4, cond) == 0)
        return false;
    CGdBusinessArray rows;
    // 1989 reads GdBk1 summed per BULD, DEP, FUN, US and USEP of the asset. It also leaves the
    // first share row in this object, hence the fresh header below.
    Query(db, 1989, cond, QString(), &rows);
    SplitShares(rows, shares);
    yw = gdOpening;
    // Called on this object, not on business, whose summed amounts it would reset to zero.
    InitNew(db);
    // Must precede CopyParts, which overwrites business.T: with 2024 open, a latest row of
    // 20230615 gives false, 20240101 gives true.
    if (fromOpening)
        *fromOpening = business.T == T;
    business.CopyParts(*this, gdPartHeader);
    return true;
}

bool CGdBusinessRecord::LoadWithShares(CKxDatabase* db, CGdBusinessRecord& business, CGdBusinessArray shares[2])
{
    if (business.LoadByNumber(db, 0, business.HDO, business.T, business.DH, nullptr) == 0)
        return false;
    CGdBusinessArray rows;
    CGdBusinessRecord reader;
    reader.LoadByNumber(db, 1, business.HDO, business.T, business.DH, &rows);
    SplitShares(rows, shares);
    return true;
}

// Deletes by the same condition as the load, so the asset's rows from earlier years go too; the
// commit is reached only after both deletes succeed.
bool CGdBusinessRecord::DeleteOpeningBalance(CKxDatabase* db)
{
    T = QString::number(GetAppEnvironment().m_nPY) + QStringLiteral("0101");
    const QString cond = BuildCondition(db, 1, {{2086, T}, {gdExactUnit, HDO}, {gdExactAsset, KNO}});
    CKxTransaction tx(db);
    return tx.IsActive() && db->Execute(QStringLiteral("Delete From GdBk0") + cond) &&
           db->Execute(QStringLiteral("Delete From GdBk1") + cond) && tx.Commit();
}

int CGdBusinessRecord::QueryBusinessList(CKxDatabase* db, const QString& unit, const QString& year, bool reviewed,
                                         bool unreviewed, bool withVoucher, bool withoutVoucher, int dimension,
                                         const QString& code, CGdBusinessArray& rows)
{
    static const int codes[] = {2006, 2007, 2080, 2081, 2082, 2083, 2084};
    // An index outside 0 to 6 yields code 0, which BuildCondition ignores.
    const int condition = dimension >= 0 && dimension < 7 ? codes[dimension] : 0;
    const QString cond = BuildCondition(db, 1,
                                        {{2012, unit},
                                         {2085, year},
                                         {3083},
                                         {80, int(reviewed)},
                                         {81, int(unreviewed)},
                                         {82, int(withVoucher)},
                                         {83, int(withoutVoucher)},
                                         {condition, code}});
    // Share-row classifications are read from the share rows.
    const int mask = !code.isEmpty() && dimension >= 2 && dimension <= 5 ? 6147 : 6146;
    // 6146 groups by T, DH and HDO, giving one line a business; 6147 does the same on GdBk1.
    return Query(db, mask, cond, QStringLiteral("Order By T,DH,HDO"), &rows);
}
