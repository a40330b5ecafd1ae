/*
 * Hands the table work of module type 0 to CSystemTables and adds only what the descriptor
 * interface needs around it. The object holds no state of its own beyond the three identity
 * fields, so the data file methods work purely on the databases passed in. The places where
 * operator and unit codes are stored are listed here, as parallel lists.
 */
#include "GlDataType.h"

#include "KxDatabase.h"
#include "SystemTables.h"

#include <iterator>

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
    // The base's step runs first; if it fails, the defaults are not attempted.
    return CKxDataType::AddFormulaVariables(db, year) && CSystemTables::AddDefaults(db, year);
}

void CGlDataType::GetTableGroups(QList<int>& numbers, QStringList& captions, QStringList& tables)
{
    CSystemTables::GetCarryItems(numbers, captions, tables);
}

bool CGlDataType::CarryToNewYear(int item, CKxDatabase* source, CKxDatabase* target, QString* message)
{
    if (CSystemTables::CarryItem(item, source, target))
        return true;
    // The database's own words, when it has any, say why.
    if (message) {
        // Only the target's last error is consulted; with no target or a blank error, the general
        // sentence stands alone.
        const QString reason = target ? target->LastError().trimmed() : QString();
        *message = QString::fromUtf8("结转失败！") + (reason.isEmpty() ? QString() : QLatin1Char('\n') + reason);
    }
    return false;
}

QString CGlDataType::GetDataTables()
{
    return CSystemTables::GetClearedTables();
}

void CGlDataType::AddCodeReferences(const QString& table, QStringList& tables, QStringList& columns,
                                    QStringList& captions, QStringList& fileConditions, QStringList& serverConditions)
{
    struct Row
    {
        const char* table;
        const char* column;
        const char* caption;
        const char* condition;
    };
    // An operator deleted takes his rights with him, so that a new operator given the old
    // code starts with none.
    static const Row operatorRows[] = {
        {"SysCsTab", "CsVal", "核算单位表", "Cs=4000 And CsN=1"},
        {"PWR", "OPNO", "操作员功能权限表", ""},
        {"NOMENU", "OPNO", "操作员菜单权限表", ""},
        {"TABOPR", "OPR", "操作员附加权限表", ""},
    };
    // Each such SysCsTab row pairs an operator code (CsVal) with a unit code (CsNa), so it is
    // listed for both tables under different columns.
    static const Row unitRows[] = {
        {"SysCsTab", "CsNa", "1操作员权限表", "Cs=4000 And CsN=1"},
        {"TABOPR", "HDO", "1操作员附加权限表", ""},
    };
    // Index i of the five lists describes one place, so the empty server condition is appended
    // too, to keep them equally long.
    auto add = [&](const Row* rows, int n) {
        for (int i = 0; i < n; ++i) {
            tables.append(QString::fromUtf8(rows[i].table));
            columns.append(QString::fromUtf8(rows[i].column));
            captions.append(QString::fromUtf8(rows[i].caption));
            fileConditions.append(QString::fromUtf8(rows[i].condition));
            serverConditions.append(QString());
        }
    };
    // Any other table leaves the lists untouched.
    if (table.compare(QLatin1String("OPR"), Qt::CaseInsensitive) == 0)
        add(operatorRows, int(std::size(operatorRows)));
    else if (table.compare(QLatin1String("KXDW"), Qt::CaseInsensitive) == 0)
        add(unitRows, int(std::size(unitRows)));
}
