#include "GlDataType.h"

#include "SystemTables.h"

CGlDataType::CGlDataType()
{
    m_nType = 0;
    m_nResourceId = 308;
    m_strName = QString::fromUtf8("管理");
}

void CGlDataType::RegisterTemplates()
{
    m_nType = 0;
    m_nResourceId = 308;
    m_strName = QString::fromUtf8("管理");
}

bool CGlDataType::CreateTables(CKxDatabase* db)
{
    return CSystemTables::CreateTables(db);
}

bool CGlDataType::AddFormulaVariables(CKxDatabase* db, int year)
{
    return CKxDataType::AddFormulaVariables(db, year) && CSystemTables::AddDefaults(db, year);
}

void CGlDataType::GetTableGroups(QList<int>& numbers, QStringList& captions, QStringList& tables)
{
    CSystemTables::GetCarryItems(numbers, captions, tables);
}

void CGlDataType::CarryToNewYear(int item, CKxDatabase* source, CKxDatabase* target, QString* message)
{
    if (!CSystemTables::CarryItem(item, source, target) && message)
        *message = QString::fromUtf8("结转失败！");
}

QString CGlDataType::GetDataTables()
{
    return CSystemTables::GetClearedTables();
}
