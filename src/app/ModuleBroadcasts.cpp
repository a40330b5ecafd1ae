#include "ModuleBroadcasts.h"

#include "KxContext.h"
#include "KxDataType.h"
#include "SystemTables.h"

namespace {

// The management module (type 0) leads; the others follow in registration order.
QList<CKxDataType*> ModulesManagementFirst()
{
    QList<CKxDataType*> modules;
    const QList<CKxDataType*>& all = KxContext().GetModules();
    for (CKxDataType* m : all) {
        if (m->m_nType == 0)
            modules.append(m);
    }
    for (CKxDataType* m : all) {
        if (m->m_nType != 0)
            modules.append(m);
    }
    return modules;
}

} // namespace

bool CreateAllModuleTables(CKxDatabase* db)
{
    for (CKxDataType* m : ModulesManagementFirst()) {
        if (!m->CreateTables(db))
            return false;
    }
    return true;
}

bool UpgradeModules(CKxDatabase* db)
{
    return CreateAllModuleTables(db) && CSystemTables::StampDataVersion(db);
}

int CollectCarryItems(QList<int>& numbers, QStringList& names, QStringList& tables)
{
    numbers.clear();
    names.clear();
    tables.clear();
    for (CKxDataType* m : KxContext().GetModules()) {
        QList<int> items;
        QStringList itemNames;
        QStringList itemTables;
        m->GetTableGroups(items, itemNames, itemTables);
        for (int i = 0; i < items.size(); ++i) {
            numbers.append(m->m_nType * 1000 + items[i]);
            names.append(itemNames.value(i));
            tables.append(itemTables.value(i));
        }
    }
    return int(numbers.size());
}

QString CollectClearedTables()
{
    QStringList lists;
    for (CKxDataType* m : KxContext().GetModules()) {
        const QString tables = m->GetDataTables().trimmed();
        if (!tables.isEmpty())
            lists.append(tables);
    }
    return lists.join(u' ');
}

bool InitNewDataFile(CKxDatabase* db, int year)
{
    for (CKxDataType* m : KxContext().GetModules()) {
        if (!m->AddFormulaVariables(db, year))
            return false;
    }
    return true;
}

bool CheckOperationInModules(int request, const QString& text, QString* answer, const QString& types)
{
    for (CKxDataType* m : KxContext().GetModules()) {
        QString reply;
        if (!m->HandleRequest(request, text, &reply, types)) {
            if (answer)
                *answer = reply;
            return false;
        }
        if (answer && !reply.isEmpty())
            *answer = reply;
    }
    return true;
}

void RunLogInChecks(CKxDatabase* db)
{
    for (CKxDataType* m : KxContext().GetModules()) {
        if (m->m_bEnabled)
            m->AfterLogin(db);
    }
}
