/*
 * Defines how fixed-asset amounts are tied to ledger accounts, one definition per link kind, and
 * keeps those links in step with the module's settings. GetGdLinkKinds decides which kinds count,
 * GetGdLinkSet turns a kind into its definition, and the other functions loop over the results.
 * Clearing covers the five kinds and relies on the caller's transaction, while the recheck opens
 * its own and handles only the kinds that have opening balances.
 */
#include "GdLink.h"

#include "Gd.h"
#include "GdBis.h"
#include "GdBusinessRecord.h"
#include "GdFun.h"
#include "GdLb.h"
#include "GdParams.h"
#include "KxDatabase.h"
#include "KxDep.h"
#include "KxTransaction.h"

#include <memory>

namespace {

constexpr int kModule = 21;

void SetElement(CToZwElement& e, const char* name, std::shared_ptr<const CKxTab> table, int parameter,
                const char* column, int mode = 1)
{
    e.name = QString::fromUtf8(name);
    e.hasItems = true;
    e.itemClass = std::move(table);
    e.tableParameter = parameter;
    e.elementNumber = mode;
    e.documentColumn = QString::fromLatin1(column);
}

} // namespace

QList<int> GetGdLinkKinds(bool inUseOnly)
{
    // Parameter 3 is the switch for the ledger connection; when it is off, no kind is in use,
    // whatever the depreciation setting says.
    if (inUseOnly && GetFixedAssetParamInt(3) == 0)
        return {};
    QList<int> kinds = {2100};
    // Without depreciation the list in use is 2100, 2103, 2104; asking for the full list skips the
    // parameter check and gives the five kinds in ascending order.
    if (!inUseOnly || GetFixedAssetParamInt(0) != 0)
        kinds << 2101 << 2102;
    kinds << 2103 << 2104;
    return kinds;
}

CToZwLinkSet GetGdLinkSet(int kind)
{
    CToZwLinkSet set;
    set.LB = kind;
    set.module = kModule;
    set.rightCode = QStringLiteral("13");
    set.moduleText = QStringLiteral("13");
    set.logItem = 13;
    const auto lb = std::make_shared<CGdLb>();
    const auto ways = std::make_shared<CGdBis>();
    switch (kind) {
    case 2100:
    case 2101:
        set.name = QString::fromUtf8(kind == 2100 ? "固定资产" : "累计折旧");
        set.propertyPosition = 0;
        set.propertyValue = kind == 2100 ? 2 : 3;
        SetElement(set.elements[0], "内部分类", lb, 0, "LB");
        SetElement(set.elements[1], "取得方式", ways, 0, "BULD");
        // The opening balances of the share rows: the assets' values and, negated, their
        // accumulated depreciation.
        set.documentTable = GetGdBkTableName(1);
        set.amountExpression = kind == 2100 ? QStringLiteral("MY0") : QStringLiteral("-MY1");
        // T holds a date as text, so 20240115 yields the period 202401.
        set.periodColumn = QStringLiteral("Left(T,6)");
        set.documentTextExpression = QStringLiteral("YW+'-'+DH");
        set.voucherPeriodColumn = QStringLiteral("TT");
        set.voucherNumberColumn = QStringLiteral("CER");
        set.openingCondition = QStringLiteral("yw='0'");
        // Rows whose amount is zero, or only a rounding remainder up to .001, are left out; an
        // asset not yet depreciated thus appears under 2100 but not under 2101.
        set.documentFilter = kind == 2100 ? QStringLiteral("abs(MY0)>.001") : QStringLiteral("abs(MY1)>.001");
        break;
    case 2102:
        set.name = QString::fromUtf8("折旧费用");
        set.propertyPosition = 9;
        set.propertyValue = 9;
        SetElement(set.elements[0], "用途", std::make_shared<CGdFun>(), 0, "", 2);
        SetElement(set.elements[1], "使用部门", std::make_shared<CKxDep>(), kModule, "");
        SetElement(set.elements[2], "内部分类", lb, 0, "");
        SetElement(set.elements[3], "取得方式", ways, 0, "");
        break;
    case 2103:
        set.name = QString::fromUtf8("取得方式");
        set.propertyPosition = 9;
        set.propertyValue = 8;
        SetElement(set.elements[0], "内部分类", lb, 0, "LB");
        SetElement(set.elements[1], "取得方式", ways, 0, "");
        break;
    case 2104:
        set.name = QString::fromUtf8("固定资产清理");
        set.propertyPosition = 9;
        set.propertyValue = 11;
        SetElement(set.elements[0], "内部分类", lb, 0, "LB");
        SetElement(set.elements[1], "退役原因", std::make_shared<CGdBis>(1), 1, "");
        break;
    default:
        break;
    }
    return set;
}

bool ClearGdLedgerLinks(CKxDatabase* db)
{
    // Uses the full list, not the kinds in use, so that links of a kind switched off earlier are
    // deleted as well.
    for (int kind : GetGdLinkKinds(false)) {
        CToZwLinkSet set = GetGdLinkSet(kind);
        if (!set.DeleteAllLinks(db))
            return false;
    }
    for (int table = 0; table < 2; ++table)
        if (!db->Execute(QStringLiteral("Update ") + GetGdBkTableName(table) + QStringLiteral(" Set TT='',CER=''")))
            return false;
    return true;
}

bool CGd::RecheckAccountLinks(CKxDatabase* db)
{
    // The parameters are read through `db`; GetGdLinkKinds takes no database and would read them
    // from the current context's one, so the kinds are chosen here.
    if (GetFixedAssetParamInt(3, db) == 0)
        return true;
    // A file without the link table has no links; one that could not be asked is no answer.
    bool read = false;
    const bool hasLinks = db->TableExists(QStringLiteral("ToZw"), &read);
    if (!read)
        return false;
    if (!hasLinks)
        return true;
    // Only 2100 and 2101 define a document table with an opening condition, so the other kinds
    // have no opening balances to refresh.
    QList<int> kinds = {2100};
    if (GetFixedAssetParamInt(0, db) != 0)
        kinds << 2101;
    // One transaction spans the kinds, so a failure at 2101 returns before Commit and the refresh
    // of 2100 is not committed alone.
    CKxTransaction tx(db);
    if (!tx.IsActive())
        return false;
    for (const int kind : kinds) {
        CToZwLinkSet set = GetGdLinkSet(kind);
        if (!set.RefreshYearBeginAllUnits(db))
            return false;
    }
    return tx.Commit();
}

namespace {

QList<CToZwLinkSet> GdLinkSets()
{
    QList<CToZwLinkSet> sets;
    for (int kind : GetGdLinkKinds(false))
        sets.append(GetGdLinkSet(kind));
    return sets;
}

} // namespace

// The definitions are built before the base class is constructed and ignore the current
// parameters, so voucher lines of a kind now out of use can still be matched.
CGdLinkLookup::CGdLinkLookup() : CToZwLinkRun(GdLinkSets())
{
}
