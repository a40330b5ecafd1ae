#include "ChDocFieldDlg.h"

#include "InventoryParams.h"
#include "KxDatabase.h"
#include "StockDocEngine.h"

CChDocFieldDlg::CChDocFieldDlg(int docClass, int kind, int sign, int part, const QString& title, CKxDatabase* db)
    : CCardFieldDlg(7, kStockDocFieldCards, part ? 10 : 5, StockDocFieldSetKey(docClass, kind, sign, part), db, title),
      m_nClass(docClass), m_nKind(kind), m_nPart(part ? 1 : 0), m_strTable(GetStockDocTableName(docClass, part != 0))
{
    m_nMaxTextLength = 50;
    m_strRight = QStringLiteral("02");
    m_bExclusive = true;
}

void CChDocFieldDlg::ReloadCache()
{
    // Called inside the definition's transaction: the fields are read again at their next use,
    // after it ended, so a change that did not commit is never taken for the stored one.
    ResetInventoryParamCache();
}

bool CChDocFieldDlg::AfterAdd(const CBookCardField& field)
{
    Q_UNUSED(field);
    ReloadCache();
    return true;
}

bool CChDocFieldDlg::AfterModify(const CBookCardField& old, const CBookCardField& field)
{
    if (old.rn != field.rn) {
        // The values move with the field; the old column is emptied in every row.
        const QString sql = FormatString("Update %s Set NT%d=NT%d,NT%d=''", m_strTable, field.rn, old.rn, old.rn);
        if (!m_pDatabase->Execute(sql, QString(), QVariantList(), 128, true))
            return false;
    }
    ReloadCache();
    return true;
}

bool CChDocFieldDlg::AfterDelete(const CBookCardField& field)
{
    if (!m_pDatabase->Execute(FormatString("Update %s Set NT%d=''", m_strTable, field.rn), QString(), QVariantList(),
                              128, true))
        return false;
    ReloadCache();
    return true;
}
