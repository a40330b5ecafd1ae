// The inventory's accounting link kinds 700-716: which apply, what each links, and taking all
// links off when the module stops posting to the ledger.

#include "StockDocEngine.h"

#include "ChCatalogue.h"
#include "ChCodeTables.h"
#include "InventoryParams.h"
#include "KxDatabase.h"
#include "KxDw.h"
#include "KxTransaction.h"
#include "ToZwLink.h"

#include <memory>

namespace {

// Describes the links between stock and ledger accounts and undoes them. A kind number from
// ListLinkKinds goes to BuildLinkSet, which fills a CToZwLinkSet with a name, a property pair and
// the catalogues that split the link; kinds 700, 705 and 706 also get the SQL pieces for comparing
// stock lines with the ledger. RemoveAllLedgerLinks sends the full list of kinds through
// BuildLinkSet, deletes the links of the resulting sets and then clears voucher marks in the
// class-0 tables, in one transaction.
constexpr int kModule = 7;

// The defaults serve an element without a document column: column stays empty and option is 2. The
// name is decoded as UTF-8 because the literals are Chinese, the column as Latin-1 because it is a
// plain SQL name.
void SetElement(CToZwElement& e, const char* name, std::shared_ptr<const CKxTab> table, int tableKind,
                const char* column = "", int option = 2)
{
    e.name = QString::fromUtf8(name);
    e.hasItems = true;
    e.itemClass = std::move(table);
    e.tableParameter = tableKind;
    e.elementNumber = option;
    e.documentColumn = QString::fromLatin1(column);
}

// The sub-ledger of a kind compared with the ledger: class-0 lines.
void SetDocuments(CToZwLinkSet& set, const QString& amount, const QString& filter)
{
    set.documentTable = QStringLiteral("PCH0");
    set.amountExpression = amount;
    set.periodColumn = QStringLiteral("TT");
    // Type, direction and number are joined by single backslashes: YW 0 with F 1 and DH 0012 reads
    // 0\进\0012.
    set.documentTextExpression = QStringLiteral("YW+'\\'+case when F>0 then '进' else '出' end+'\\'+DH");
    set.voucherPeriodColumn = QStringLiteral("TT0");
    set.voucherNumberColumn = QStringLiteral("CER0");
    set.openingCondition = QStringLiteral("YW=''");
    set.documentFilter = filter;
}

} // namespace

QList<int> CStockDocEngine::ListLinkKinds(bool applicableOnly, CKxDatabase* db)
{
    QList<int> kinds;
    // Parameter 1 at 0 means that no kind applies, so the list is empty; without applicableOnly
    // the parameters are not asked and the result is the 17 kinds 700 to 716.
    if (applicableOnly && GetInventoryParamInt(1, db) == 0)
        return kinds;
    for (int kind = 700; kind <= 716; ++kind) {
        if (kind == 701 && applicableOnly && GetInventoryParamInt(0, db) != 1)
            continue;
        kinds.append(kind);
    }
    return kinds;
}

// The fields set before the switch are common to the kinds. A kind outside 700-716 reaches the
// default branch and comes back with these alone, without a name or elements.
CToZwLinkSet CStockDocEngine::BuildLinkSet(int kind, CKxDatabase* db)
{
    CToZwLinkSet set;
    set.LB = kind;
    set.module = kModule;
    set.moduleText = QStringLiteral("07");
    set.logItem = kModule;
    const auto warehouses = std::make_shared<CChLb>(0);
    const auto categories = std::make_shared<CChd>();
    const auto classes = std::make_shared<CChz>();
    const auto rates = std::make_shared<CChTaxRate>();
    const auto property = [&](int position, int value) {
        set.propertyPosition = position;
        set.propertyValue = value;
    };
    switch (kind) {
    case 700:
        set.name = QStringLiteral("库存成本");
        property(0, 1);
        SetElement(set.elements[0], "仓库", warehouses, 0, "LNO");
        SetElement(set.elements[1], "存货一级类组", categories, 0, "CHD");
        SetElement(set.elements[2], "存货会计分类", classes, 0, "CHZ");
        // With parameter 0 at 1 the tax is taken out of the stock cost, the same condition under
        // which kind 701 applies. A line with MY 113 and TAX 13 then counts 100 for F 1 and -100
        // for F -1; otherwise it counts 113 or -113.
        SetDocuments(set, GetInventoryParamInt(0, db) == 1 ? QStringLiteral("F*(MY-TAX)") : QStringLiteral("F*MY"),
                     QStringLiteral("DOCASE<>'4' And KNO<>''"));
        break;
    case 701:
        set.name = QStringLiteral("进项税");
        property(9, 3);
        SetElement(set.elements[0], "仓库", warehouses, 0);
        SetElement(set.elements[1], "存货一级类组", categories, 0);
        SetElement(set.elements[2], "存货税率", rates, 0);
        SetElement(set.elements[3], "存货会计分类", classes, 0);
        break;
    case 702:
    case 703:
        set.name = kind == 702 ? QStringLiteral("销售收入") : QStringLiteral("销售成本");
        property(9, kind == 702 ? 2 : 1);
        SetElement(set.elements[0], "销售部门", std::make_shared<CChLb>(1), 1);
        SetElement(set.elements[1], "存货一级类组", categories, 0);
        SetElement(set.elements[2], "存货会计分类", classes, 0);
        SetElement(set.elements[3], "存货税率", rates, 0);
        break;
    case 704:
        set.name = QStringLiteral("销项税");
        property(9, 4);
        SetElement(set.elements[0], "销售部门", std::make_shared<CChLb>(1), 1);
        SetElement(set.elements[1], "存货一级类组", categories, 0);
        SetElement(set.elements[2], "存货税率", rates, 0);
        SetElement(set.elements[3], "存货会计分类", classes, 0);
        break;
    case 705:
    case 706:
        set.name = kind == 705 ? QStringLiteral("应付货款") : QStringLiteral("应收货款");
        property(0, kind == 705 ? 4 : 5);
        // The difference kind - 705 gives 0 for the payable side and 1 for the receivable side,
        // and picks both the catalogue and its table parameter.
        SetElement(set.elements[0], kind == 705 ? "应付客户" : "应收客户", std::make_shared<CChKh>(kind - 705),
                   kind - 705, "FNO", 1);
        // The two amounts run in opposite senses. With WLK 30, a payable line of MY 100 gives -70
        // and a receivable line of MYS 100 gives 70. The filter keeps opening rows (YW empty) and
        // types 0 and 7 of the side in question.
        SetDocuments(set, kind == 705 ? QStringLiteral("WLK-MY") : QStringLiteral("MYS-WLK"),
                     QStringLiteral("DOCASE<>'4' And FNO<>'' And ") + (kind == 705 ? QStringLiteral("F>0") : QStringLiteral("F<0"))
                         + QStringLiteral(" And (YW='' Or YW='0' Or YW='7')"));
        break;
    case 707:
        set.name = QStringLiteral("货款资金");
        property(9, 8);
        SetElement(set.elements[0], "货款资金", std::make_shared<CChDesh>(), 0);
        break;
    case 708:
    case 709:
    case 714:
        set.name = kind == 708 ? QStringLiteral("销价库存") : kind == 709 ? QStringLiteral("进销差价") : QStringLiteral("存货损溢");
        property(9, kind == 708 ? 5 : kind == 709 ? 6 : 40);
        // Kind 714 is split by warehouse, while 708 and 709 are split by the departments of
        // CChLb(3); the other two elements are common to the three.
        if (kind == 714)
            SetElement(set.elements[0], "仓库", warehouses, 0);
        else
            SetElement(set.elements[0], "零售部门", std::make_shared<CChLb>(3), 3);
        SetElement(set.elements[1], "存货一级类组", categories, 0);
        SetElement(set.elements[2], "存货会计分类", classes, 0);
        break;
    case 710:
        set.name = QStringLiteral("物耗费用");
        property(9, 7);
        SetElement(set.elements[0], "存货用途", std::make_shared<CChFun>(1), 1);
        SetElement(set.elements[1], "领用部门", std::make_shared<CChLb>(4), 4);
        break;
    case 711:
    case 712:
    case 713: {
        set.name = kind == 711 ? QStringLiteral("应付内部结算款")
                   : kind == 712 ? QStringLiteral("应收内部结算款")
                                 : QStringLiteral("内部调拨差价");
        property(9, kind == 711 ? 20 : kind == 712 ? 30 : 60);
        const bool payable = kind == 711;
        // Kind 711 sees the transfer from the receiving warehouse, 712 and 713 from the sending
        // one, so both warehouse names and the unit name swap with payable. Both warehouse
        // elements share one catalogue object.
        SetElement(set.elements[0], payable ? "调入仓库" : "调出仓库", warehouses, 0);
        SetElement(set.elements[1], payable ? "调出单位" : "调入单位", std::make_shared<CKxDw>(), 0, "", 1);
        SetElement(set.elements[2], payable ? "调出仓库" : "调入仓库", warehouses, 0, "FNO");
        // Index 1 is the unit element filled above, so the order of these SetElement calls
        // matters.
        set.elements[2].master = 1;
        set.elements[2].masterColumn = 2006;
        break;
    }
    case 715:
    case 716:
        set.name = kind == 715 ? QStringLiteral("产品原材料成本") : QStringLiteral("完工产品成本");
        property(9, kind == 715 ? 50 : 51);
        SetElement(set.elements[0], "产品", std::make_shared<CChLb>(2), 2);
        break;
    default:
        break;
    }
    return set;
}

bool CStockDocEngine::RemoveAllLedgerLinks(CKxDatabase* db, QString* message)
{
    QString local;
    QString& m = message ? *message : local;
    CKxTransaction tx(db);
    if (!tx.IsActive()) {
        m = db->LastError();
        return false;
    }
    // Passing false takes in kinds that do not apply under the present parameters, so links of
    // kind 701 go too when parameter 0 is no longer 1.
    for (int kind : ListLinkKinds(false, db)) {
        CToZwLinkSet set = BuildLinkSet(kind, db);
        if (!set.DeleteAllLinks(db)) {
            m = db->LastError();
            return false;
        }
    }
    // The ledger's vouchers stay; a document keeps its mark while its voucher is there, so
    // that it is not posted twice once the link comes back.
    bool ok = true;
    // A failed query must not pass for a missing table: without CWDIR1 the updates below clear the
    // marks without looking for vouchers.
    const bool ledger = db->TableExists(QStringLiteral("CWDIR1"), &ok);
    if (!ok) {
        m = db->LastError();
        return false;
    }
    for (const bool directory : {false, true}) {
        const QString t = GetStockDocTableName(0, directory);
        // A row carries two independent marks, TT0, CER0 and OPR7 or TT1, CER1 and OPR8, so there
        // are four updates over the two tables. Rows with an empty voucher number are left alone.
        for (const auto& [period, number, step] : {std::tuple{"TT0", "CER0", "7"}, std::tuple{"TT1", "CER1", "8"}}) {
            const QString p = QLatin1String(period), n = QLatin1String(number);
            QString sql = QStringLiteral("Update ") + t + QStringLiteral(" Set ") + p + QStringLiteral("='',") + n
                          + QStringLiteral("='',OPR") + QLatin1String(step) + QStringLiteral("='' Where ") + n
                          + QStringLiteral("<>''");
            // A mark is cleared here only if no voucher has its period and number together; the
            // number alone could match a voucher of another period.
            if (ledger)
                sql += QStringLiteral(" And Not Exists(Select 1 From CWDIR1 V Where V.TT=") + t + u'.' + p
                       + QStringLiteral(" And V.CER=") + t + u'.' + n + u')';
            if (!db->Execute(sql)) {
                m = db->LastError();
                return false;
            }
        }
    }
    // The early returns above leave without this commit, so links and marks change together.
    if (!tx.Commit()) {
        m = db->LastError();
        return false;
    }
    return true;
}
