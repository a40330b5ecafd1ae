/*
 * Puts requests to the registered module descriptors and folds their answers into a single result:
 * a flag that falls at the first failure, a merged list, or the first answer that is not zero. The
 * descriptors come from KxContext().GetModules(), so an empty registry gives plain success or an
 * empty list. Nothing is kept between calls. The two code-reference functions work differently:
 * they gather table and column names first and then run the SQL themselves.
 */
#include "ModuleBroadcasts.h"

#include "KxContext.h"
#include "KxDataType.h"
#include "KxDatabase.h"
#include "KxPrompt.h"
#include "KxTransaction.h"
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

// No transaction is opened here, so the tables of the modules before the failing one stay in `db`;
// CNewDataFile::Create drops the whole new database in that case.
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

// The three lists are filled in step, so index i means the same item in each. Item 3 of module
// type 7 becomes 7003, which CNewDataFile::CarryForward splits again with / 1000 and % 100; item
// numbers must therefore stay below 100.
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
            // value(i) gives an empty string when a module lists fewer names or tables than
            // numbers, which keeps the lists equally long.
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

bool CheckOperationInModules(int request, const QString& text, QString* answer, const QString& types,
                             CKxDatabase* file)
{
    CKxBusyCursor busy;
    if (answer)
        answer->clear();
    // The match is on whole numbers: "1;7" asks types 1 and 7 but not 17, and an empty list asks
    // every module.
    const QStringList wanted = types.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    QString reply;
    for (CKxDataType* m : KxContext().GetModules()) {
        if (!wanted.isEmpty() && !wanted.contains(QString::number(m->m_nType)))
            continue;
        if (!(file ? m->HandleFileRequest(request, text, &reply, types, file)
                   : m->HandleRequest(request, text, &reply, types))) {
            // One reply string passes through the modules in turn, so it may also hold text from
            // those before the refusing one.
            if (answer)
                *answer = reply;
            return false;
        }
    }
    if (answer)
        *answer = reply;
    return true;
}

bool CountCodeReferences(CKxDatabase* db, const QString& table, const QString& code, const int* number,
                         QString* places)
{
    if (places)
        places->clear();
    // Parallel lists, one entry per place: table, column, description, general condition and
    // server condition.
    QStringList lists[5];
    const int n = CollectCodeReferences(table, lists);
    const QVariant value = number ? QVariant(*number) : QVariant(code);
    bool none = true;
    for (int i = 0; i < n; ++i) {
        // Tables, columns and conditions are the modules' own texts; the code is bound.
        const QString base = QStringLiteral("SELECT COUNT(*) from ") + lists[0][i] + QStringLiteral(" where ")
            + lists[1][i] + QStringLiteral("=?");
        const QString fileSql = lists[3][i].isEmpty() ? base : base + QStringLiteral(" And ") + lists[3][i];
        // The server condition falls back on the general one. With table T, column C and only
        // lists[3] = "X=1", both statements end in "where C=? And X=1".
        const QString serverCondition = lists[4][i].isEmpty() ? lists[3][i] : lists[4][i];
        const QString serverSql = serverCondition.isEmpty() ? base : base + QStringLiteral(" And ") + serverCondition;
        bool ok = false;
        const int count = db->QueryInt(fileSql, serverSql, {value}, &ok);
        // The loop goes on after a hit so that `places` names every use, not only the first.
        if (!ok || count > 0) {
            none = false;
            if (places) {
                if (!places->isEmpty())
                    places->append(QLatin1Char('\n'));
                places->append(lists[2][i]);
            }
        }
    }
    return none;
}

bool ReplaceCodeReferences(CKxDatabase* db, const QString& table, const QString& oldCode, const QString& newCode,
                           const int* oldNumber, const int* newNumber)
{
    QStringList lists[5];
    const int n = CollectCodeReferences(table, lists);
    const QVariant oldValue = oldNumber ? QVariant(*oldNumber) : QVariant(oldCode);
    const QVariant newValue = newNumber ? QVariant(*newNumber) : QVariant(newCode);
    CKxTransaction tx(db);
    if (!tx.IsActive())
        return false;
    for (int i = 0; i < n; ++i) {
        const QString base = QStringLiteral("update ") + lists[0][i] + QStringLiteral(" set ") + lists[1][i]
            + QStringLiteral("=? where ") + lists[1][i] + QStringLiteral("=?");
        const QString fileSql = lists[3][i].isEmpty() ? base : base + QStringLiteral(" And ") + lists[3][i];
        const QString serverCondition = lists[4][i].isEmpty() ? lists[3][i] : lists[4][i];
        const QString serverSql = serverCondition.isEmpty() ? base : base + QStringLiteral(" And ") + serverCondition;
        // The new value is bound first because the SET marker precedes the WHERE marker. Leaving
        // here skips Commit, so the places already updated do not stay changed.
        if (!db->Execute(fileSql, serverSql, {newValue, oldValue}, 0x80, true))
            return false;
    }
    return tx.Commit();
}

int CallModuleFunction(CCaculateChild& calc, const QString& name, const QString& arguments, QString& result,
                       int& type)
{
    for (CKxDataType* m : KxContext().GetModules()) {
        const int answer = m->CallFormulaFunction(calc, name, arguments, result, type);
        if (answer != 0)
            return answer;
    }
    return 0;
}

void RunLogInChecks(CKxDatabase* db)
{
    for (CKxDataType* m : KxContext().GetModules()) {
        // m_bEnabled is set by ApplyModuleAvailability, which has to run before this; the other
        // broadcasts here do not look at it.
        if (m->m_bEnabled)
            m->AfterLogin(db);
    }
}
