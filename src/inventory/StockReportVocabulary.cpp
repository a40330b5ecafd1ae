/*
 * Decides what the inventory reports may offer and turns grouping dimensions, report types and
 * formula tag letters into columns, labels, titles and code tables. The parameters are asked for
 * on each call and nothing is kept here, so a choice stored earlier has to pass its Normalize
 * function before use. One dimension number runs through column, label, table and record field,
 * and one position in the letter string through letter and table. A change to either numbering
 * must therefore be made in every switch or array that uses it.
 */
#include "StockReportVocabulary.h"

#include "ChCatalogue.h"
#include "ChCodeTables.h"
#include "InventoryParams.h"
#include "KxOperaters.h"
#include "StockDocEngine.h"

namespace {

bool WarehouseKindOffered(bool allowWarehouse, CKxDatabase* db)
{
    return allowWarehouse && GetInventoryParamInt(5, db) != 0;
}

bool GeneralTaxpayer(CKxDatabase* db) { return GetInventoryParamInt(0, db) != 0; }

// The index of a letter is its tag position: L is 0, E is 12, R is 19. The blank at 13 holds the
// place of the untagged part, so that P stays at 14.
const char* const kTagLetters = "LKCXGSYABZUVE PQMTWR";

} // namespace

QStringList ListLedgerKinds(bool allowWarehouse, CKxDatabase* db)
{
    QStringList kinds{QStringLiteral("0业务账")};
    if (WarehouseKindOffered(allowWarehouse, db))
        kinds.append(QStringLiteral("1仓库账"));
    kinds.append(QStringLiteral("2核后账"));
    if (GetInventoryParamInt(1, db) != 0)
        kinds.append(QStringLiteral("3会计账"));
    return kinds;
}

int NormalizeLedgerKind(int kind, bool allowWarehouse, CKxDatabase* db)
{
    if (kind == 1 && !WarehouseKindOffered(allowWarehouse, db))
        kind = 0;
    else if (kind == 3 && GetInventoryParamInt(1, db) == 0)
        kind = 2;
    // The whole number is compared, not its first digit: 12 or -1 matches no entry and ends as 0.
    // The replacements above come first because 3 falls back to 2 and not to 0.
    for (const QString& entry : ListLedgerKinds(allowWarehouse, db)) {
        if (entry.startsWith(QString::number(kind)))
            return kind;
    }
    return 0;
}

QStringList ListTaxModes(CKxDatabase* db)
{
    if (!GeneralTaxpayer(db))
        return {QStringLiteral("含税")};
    return {QStringLiteral("含税"), QStringLiteral("不含税"), QStringLiteral("税额")};
}

int NormalizeTaxMode(int mode, CKxDatabase* db)
{
    return GeneralTaxpayer(db) && mode >= 0 && mode <= 2 ? mode : 0;
}

int ListValueKinds(bool noCost, int kind, int sign, QList<int>* ids, QStringList* names, int form)
{
    QList<int> localIds;
    QStringList localNames;
    // Either list may be null when the caller wants just the other or the count; the locals then
    // take the entries.
    QList<int>& i = ids ? *ids : localIds;
    QStringList& n = names ? *names : localNames;
    i.clear();
    n.clear();
    const int f = qBound(0, form, 2);
    const auto add = [&](int id, const char* column, const char* price, const char* amount) {
        const char* texts[3] = {column, price, amount};
        i.append(id);
        n.append(QString::fromUtf8(texts[f]));
    };
    // With noCost just id 1 is left here, at index 0 of the lists. Callers must therefore go by
    // the ids and not by position.
    if (sign < 0 && (kind == 0 || kind == 2 || kind == 4)) {
        if (!noCost)
            add(0, "成本", "成本价", "成本额");
        if (kind == 0)
            add(1, "销售额", "销售价", "销售额");
        else if (kind == 2)
            add(1, "零售额", "零售价", "零售额");
        else
            add(1, "调拨额", "调拨价", "调拨额");
        if (!noCost) {
            if (kind == 0)
                add(2, "毛利额", "毛利价", "毛利额");
            else if (kind == 2)
                add(2, "进俏差额", "差价", "差额");
            else
                add(2, "调拨差额", "差价", "差额");
        }
    } else {
        add(0, "金额", "单价", "金额");
    }
    return int(i.size());
}

// These eight names are also in the list of IsGroupingColumn, so a dimension's column is accepted
// by the grouped queries. GetGroupingDimensionField has to keep the same order.
QString GetGroupingDimensionColumn(int dim)
{
    static const char* const columns[] = {"LNO", "FDO", "FNO", "FNO2", "CHZ", "CHD", "OPR1", "OPR5"};
    return dim >= 0 && dim < 8 ? QLatin1String(columns[dim]) : QString();
}

QString GetGroupingDimensionLabel(int docClass, int kind, int sign, int dim)
{
    switch (dim) {
    case 0:
        return GetWarehouseLabel(docClass, kind, sign);
    case 1:
        return GetTransferUnitLabel(kind, sign);
    case 2:
        return GetCounterpartLabel(docClass, kind, sign);
    case 3:
        return GetSecondCounterpartLabel(docClass, kind, sign);
    case 4:
        return QStringLiteral("会计分类");
    case 5:
        return QStringLiteral("存货分类");
    case 6:
    case 7: {
        // Dimensions 6 and 7 stand for the operators of flow steps 1 and 5. Where the document
        // type lacks the step, the empty label says that the dimension does not apply.
        const int step = dim == 6 ? 1 : 5;
        if (!CStockDocEngine::IsFlowStepApplicable(0, docClass, kind, sign, step))
            return QString();
        return CStockDocEngine::GetFlowStepName(docClass, kind, sign, step, 0) + QStringLiteral("员");
    }
    default:
        return QString();
    }
}

// The titles for 3 and 4 are given whatever the taxpayer parameter says, so this count is what
// keeps the two tax columns out of a report.
int GetReportValueColumnCount(CKxDatabase* db) { return GeneralTaxpayer(db) ? 5 : 3; }

QString GetReportValueColumnTitle(int index, CKxDatabase* db)
{
    switch (index) {
    case 0:
        return QStringLiteral("数量");
    case 1:
        return QStringLiteral("单价");
    case 2:
        return GeneralTaxpayer(db) ? QStringLiteral("金额(含税)") : QStringLiteral("金额");
    case 3:
        return QStringLiteral("金额(不含税)");
    case 4:
        return QStringLiteral("税额");
    default:
        return QString();
    }
}

QString GetStockReportTitle(int type)
{
    static const char* const titles[] = {"存货余额及发生额表", "存货数量余额及发生额表", "存货成本余额及发生额表",
                                         "库存数量变动情况表", "库存成本变动情况表",   "入库汇总表",
                                         "出库汇总表"};
    // A type outside 0 to 6 gets the first title, not an empty text.
    return QString::fromUtf8(type >= 0 && type < 7 ? titles[type] : titles[0]);
}

QString GetFormulaTagLetter(int position)
{
    if (position < 0 || position > 19)
        return QStringLiteral("R");
    const QChar c = QLatin1Char(kTagLetters[position]);
    return c == u' ' ? QString() : QString(c);
}

int FindFormulaTagLetter(const QString& letter)
{
    // The blank is refused because it would otherwise be found at 13, the place of the untagged
    // part. The search is case-sensitive: "l" gives -1.
    if (letter.size() != 1 || letter == QStringLiteral(" "))
        return -1;
    for (int i = 0; i < 20; ++i) {
        if (QLatin1Char(kTagLetters[i]) == letter[0])
            return i;
    }
    return -1;
}

CKxTab* CreateGroupingDimensionTable(int docClass, int kind, int sign, int dim, int* tableKind)
{
    int local = 0;
    int& k = tableKind ? *tableKind : local;
    k = 0;
    switch (dim) {
    case 0:
        return CreateWarehouseTable(GetWarehouseLabel(docClass, kind, sign), docClass, kind, sign, &k, true);
    case 1:
        return CStockDocEngine::CreateUnitTable(GetTransferUnitLabel(kind, sign), kind, sign, &k, true);
    case 2:
        return CStockDocEngine::CreateCounterpartTable(GetCounterpartLabel(docClass, kind, sign), docClass, kind, sign,
                                                       &k, true);
    case 3:
        return CreateSecondCounterpartTable(GetSecondCounterpartLabel(docClass, kind, sign), docClass, kind, sign, &k,
                                            true);
    case 4:
        return new CChz;
    case 5:
        return new CChd;
    case 6:
    case 7:
        return new CKxOperaters;
    default:
        return nullptr;
    }
}

CKxTab* GetFormulaTagTable(const QString& letter, int* tableKind)
{
    int local = 0;
    int& k = tableKind ? *tableKind : local;
    k = 0;
    // The untagged part of a formula names the catalogue.
    const int position = letter.isEmpty() ? 13 : FindFormulaTagLetter(letter);
    switch (position) {
    case 0:
        return new CChd;
    case 1:
        return new CChz;
    case 2:
    case 12:
        return new CChLb(0);
    // X, G, S and Y stand at 3 to 6 and give kinds 1 to 4, as kind 0 belongs to C and E above. The
    // pairs A and B, and U and V, are counted from 0 in the same way.
    case 3:
    case 4:
    case 5:
    case 6:
        k = position - 2;
        return new CChLb(k);
    case 7:
    case 8:
        k = position - 7;
        return new CChKh(k);
    case 9:
        return new CChDesh;
    case 10:
    case 11:
        k = position - 10;
        return new CChFun(k);
    case 13:
        return new CCh;
    default:
        return nullptr;
    }
}

// The pointer leads into this object, so the caller can read or set the field through it while the
// object lives. For an unknown dimension it is null and columnName is emptied.
QString* CStockDocEngine::GetGroupingDimensionField(int dim, QString* columnName)
{
    if (columnName)
        *columnName = GetGroupingDimensionColumn(dim);
    switch (dim) {
    case 0: return &LNO;
    case 1: return &FDO;
    case 2: return &FNO;
    case 3: return &FNO2;
    case 4: return &CHZ;
    case 5: return &CHD;
    case 6: return &OPR[1];
    case 7: return &OPR[5];
    default: return nullptr;
    }
}
