// The header columns of stock documents beside the lines: warehouse, counterpart, second
// counterpart and, for transfers between units, the counterpart unit. Which a type has and
// where their codes come from depends on class, kind and sign.

#include "StockDocEngine.h"

#include "ChCodeTables.h"
#include "KxDatabase.h"
#include "KxDw.h"
#include "KxTabArray.h"
#include "KxTabState.h"
#include "KxText.h"

namespace {

// The code table of a column as a new object, and the kind to select on it; null for none.
CKxTab* WarehouseTableOf(int docClass, int kind, int sign, int* tableKind)
{
    *tableKind = 0;
    // The label decides whether the column exists, so label and table cannot disagree: an empty
    // label gives null and the kind stays 0.
    return GetWarehouseLabel(docClass, kind, sign).isEmpty() ? nullptr : new CChLb(0);
}

// Returns an object the caller owns; *tableKind is written in every case, null results included.
// For kind 0 a positive sign gives CChKh(0) with kind 0, any other sign CChKh(1) with kind 1.
CKxTab* CounterpartTableOf(int docClass, int kind, int sign, int* tableKind)
{
    *tableKind = 0;
    if (GetCounterpartLabel(docClass, kind, sign).isEmpty())
        return nullptr;
    switch (kind) {
    case 0: *tableKind = sign > 0 ? 0 : 1; return new CChKh(*tableKind);
    case 1: *tableKind = 2; return new CChLb(2);
    case 2: *tableKind = 3; return new CChLb(3);
    // In a transfer the counterpart is the other warehouse, hence the same table and kind 0 as in
    // WarehouseTableOf.
    case 3:
    case 4: return new CChLb(0);
    case 5:
        if (sign > 0)
            return new CChFun(0);
        *tableKind = 4;
        return new CChLb(4);
    default: return nullptr;
    }
}

CKxTab* SecondCounterpartTableOf(int docClass, int kind, int sign, int* tableKind)
{
    *tableKind = 0;
    if (GetSecondCounterpartLabel(docClass, kind, sign).isEmpty())
        return nullptr;
    // A nonempty label leaves only kinds 0 and 5 here, so what falls through this test is kind 5.
    if (kind == 0) {
        *tableKind = 1;
        return new CChLb(1);
    }
    *tableKind = 1;
    return new CChFun(1);
}

// The label when the column's table has rows (a column without a table keeps its label).
QString LabelIfUsed(CKxDatabase* db, const QString& label, CKxTab* table, int tableKind, int* width)
{
    // Takes ownership before the first return, so the table is freed on each path; callers must
    // not use the pointer afterwards.
    std::unique_ptr<CKxTab> owned(table);
    if (label.isEmpty() || !owned)
        return label;
    if (width)
        *width = owned->GetColumnSize(2000);
    return db->CountRecords(owned->GetTableName(tableKind)) > 0 ? label : QString();
}

// Looks the code up in its table for the unit; its name on success.
bool LookUp(CKxDatabase* db, CKxTab* table, int tableKind, const QString& unit, const QString& code, QString* name,
            QString* message)
{
    std::unique_ptr<CKxTab> owned(table);
    QString local;
    // Only a result of 1 counts as found. The local string takes the message when the caller
    // passes no place for one.
    if (owned->LoadByCode(db, tableKind, &unit, code, false, message ? message : &local) != 1)
        return false;
    if (name)
        *name = owned->NameValue();
    return true;
}

// Takes over the table and hands it back only when the label is nonempty and equals the title, or
// anyTitle waives the comparison; otherwise the table is deleted. anyTitle does not help with a
// column the type lacks.
CKxTab* Matching(CKxTab* table, const QString& label, const QString& title, bool anyTitle)
{
    std::unique_ptr<CKxTab> owned(table);
    if (label.isEmpty() || (!anyTitle && title != label))
        return nullptr;
    return owned.release();
}

} // namespace

QString GetWarehouseLabelIfUsed(CKxDatabase* db, int docClass, int kind, int sign)
{
    // The table first: it sets the kind the count reads.
    int tableKind = 0;
    CKxTab* table = WarehouseTableOf(docClass, kind, sign, &tableKind);
    return LabelIfUsed(db, GetWarehouseLabel(docClass, kind, sign), table, tableKind, nullptr);
}

QString GetCounterpartLabelIfUsed(CKxDatabase* db, int docClass, int kind, int sign, int* width)
{
    int tableKind = 0;
    CKxTab* table = CounterpartTableOf(docClass, kind, sign, &tableKind);
    // The label call sets *width to 30 first; LabelIfUsed then replaces it with the table's column
    // size if there is a table. An absent column therefore keeps 30.
    return LabelIfUsed(db, GetCounterpartLabel(docClass, kind, sign, width), table, tableKind, width);
}

QString GetSecondCounterpartLabelIfUsed(CKxDatabase* db, int docClass, int kind, int sign, int* width)
{
    int tableKind = 0;
    CKxTab* table = SecondCounterpartTableOf(docClass, kind, sign, &tableKind);
    return LabelIfUsed(db, GetSecondCounterpartLabel(docClass, kind, sign, width), table, tableKind, width);
}

QString GetTransferUnitLabel(int kind, int sign)
{
    // The column needs a transfer kind and at least two units, since with one unit there is no
    // other to name.
    if ((kind != 3 && kind != 4) || KxTabState().Units().GetSize() < 2)
        return QString();
    return sign > 0 ? QStringLiteral("调出单位") : QStringLiteral("调入单位");
}

bool CStockDocEngine::CheckWarehouse(CKxDatabase* db, int docClass, int kind, int sign, QString* name,
                                     QString* message) const
{
    int tableKind = 0;
    CKxTab* table = WarehouseTableOf(docClass, kind, sign, &tableKind);
    // A type without a warehouse column accepts only an empty LNO.
    if (!table)
        return LNO.isEmpty();
    return LookUp(db, table, tableKind, HDO, LNO, name, message);
}

bool CStockDocEngine::CheckCounterpart(CKxDatabase* db, int docClass, int kind, int sign, QString* name,
                                       QString* message) const
{
    int tableKind = 0;
    CKxTab* table = CounterpartTableOf(docClass, kind, sign, &tableKind);
    if (!table)
        return GetCounterpartLabel(docClass, kind, sign).isEmpty() ? FNO.isEmpty() : true;
    // Guards the early returns below; release() at the end passes the table on to LookUp, which
    // frees it.
    std::unique_ptr<CKxTab> owned(table);
    // For kind 0 the counterpart may be blank; it passes without a lookup and *name is left
    // untouched.
    if (kind == 0 && FNO.isEmpty())
        return true;
    QString unit = HDO;
    if (kind == 3 || kind == 4) {
        // Refuses a transfer from a warehouse to itself. The same warehouse code in two units is
        // no conflict: with HDO 01 and FDO 02, LNO and FNO may both be 03.
        if (HDO == FDO && LNO == FNO) {
            if (message)
                *message = QStringLiteral("出、入仓库应该不同！");
            return false;
        }
        // The other warehouse belongs to the counterpart unit.
        if (!FDO.isEmpty())
            unit = FDO;
    }
    return LookUp(db, owned.release(), tableKind, unit, FNO, name, message);
}

bool CStockDocEngine::CheckSecondCounterpart(CKxDatabase* db, int docClass, int kind, int sign, QString* name,
                                             QString* message) const
{
    int tableKind = 0;
    CKxTab* table = SecondCounterpartTableOf(docClass, kind, sign, &tableKind);
    if (!table)
        return FNO2.isEmpty();
    return LookUp(db, table, tableKind, HDO, FNO2, name, message);
}

// Without the unit column FDO must be blank. Otherwise FDO must exist and be a leaf of the unit
// tree, and *name is set only when both hold.
bool CStockDocEngine::CheckAccountingUnit(int, int kind, int sign, QString* name, QString* message) const
{
    if (GetTransferUnitLabel(kind, sign).isEmpty())
        return FDO.isEmpty();
    auto refuse = [&](const QString& text) {
        if (message)
            *message = text;
        return false;
    };
    CKxDw units;
    CKxTabArray found;
    if (units.LookupUnit(FDO, CKxTab::MATCH_KEY, &found, nullptr) == 0 || found.IsEmpty())
        return refuse(FormatString("核算单位“%s”不存在!", FDO));
    const CKxTabArray& all = KxTabState().Units();
    for (int i = 0; i < all.GetSize(); ++i) {
        const QString code = all[i].CodeValue();
        // Codes nest by prefix, and the test for a longer code keeps a unit from counting as its
        // own child: FDO 01 is refused if 0102 exists.
        if (code.size() > FDO.size() && code.startsWith(FDO))
            return refuse(FormatString("“%s”不是一个末级核算单位!", FDO));
    }
    if (name)
        *name = found[0].NameValue();
    return true;
}

CKxTab* CreateWarehouseTable(const QString& title, int docClass, int kind, int sign, int* tableKind, bool anyTitle)
{
    int local = 0;
    // The kind is written even when Matching returns null; for callers who pass no pointer it goes
    // to a local.
    int& k = tableKind ? *tableKind : local;
    return Matching(WarehouseTableOf(docClass, kind, sign, &k), GetWarehouseLabel(docClass, kind, sign), title, anyTitle);
}

CKxTab* CreateSecondCounterpartTable(const QString& title, int docClass, int kind, int sign, int* tableKind,
                                     bool anyTitle)
{
    int local = 0;
    int& k = tableKind ? *tableKind : local;
    return Matching(SecondCounterpartTableOf(docClass, kind, sign, &k), GetSecondCounterpartLabel(docClass, kind, sign),
                    title, anyTitle);
}

CKxTab* CStockDocEngine::CreateCounterpartTable(const QString& title, int docClass, int kind, int sign, int* tableKind,
                                                bool anyTitle)
{
    int local = 0;
    int& k = tableKind ? *tableKind : local;
    return Matching(CounterpartTableOf(docClass, kind, sign, &k), GetCounterpartLabel(docClass, kind, sign), title,
                    anyTitle);
}

CKxTab* CStockDocEngine::CreateUnitTable(const QString& title, int kind, int sign, int* tableKind, bool anyTitle)
{
    if (tableKind)
        *tableKind = 0;
    return Matching(new CKxDw, GetTransferUnitLabel(kind, sign), title, anyTitle);
}

CKxTab* CStockDocEngine::CreateCodeTableForColumn(const QString& title, int docClass, int kind, int sign,
                                                  int* tableKind, bool anyTitle)
{
    // The columns are tried in a fixed order, and with anyTitle the first one the type has wins.
    // Each attempt rewrites *tableKind, so the value left belongs to the table returned.
    if (CKxTab* t = CreateWarehouseTable(title, docClass, kind, sign, tableKind, anyTitle))
        return t;
    if (CKxTab* t = CreateSecondCounterpartTable(title, docClass, kind, sign, tableKind, anyTitle))
        return t;
    if (CKxTab* t = CreateCounterpartTable(title, docClass, kind, sign, tableKind, anyTitle))
        return t;
    return CreateUnitTable(title, kind, sign, tableKind, anyTitle);
}
