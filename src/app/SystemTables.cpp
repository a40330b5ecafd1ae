#include "SystemTables.h"

#include "AccountingPeriods.h"
#include "AppVersion.h"
#include "CopyDatabaseTable.h"
#include "KxContext.h"
#include "KxDataType.h"
#include "KxDatabase.h"
#include "KxDw.h"
#include "KxIncomTax.h"
#include "KxLogTask.h"
#include "KxOperaters.h"
#include "KxPath.h"
#include "KxTabState.h"
#include "KxText.h"
#include "KxTransaction.h"
#include "OperatingEnvironment.h"
#include "SysCsParam.h"

namespace {

constexpr int kSysTabStampGroup = 9133;

// Runs a CREATE statement pair when the table is missing; the server text is the file text
// with `longWord` made "INT".
void CreateWhenMissing(CKxDatabase* db, const QString& table, const QString& sql, const QString& longWord,
                       const QString& indexSql = QString())
{
    if (db->TableExists(table))
        return;
    db->Execute(sql, ReplaceAll(sql, longWord, QStringLiteral("INT")));
    if (!indexSql.isEmpty())
        db->Execute(indexSql);
}

// Row 1 of the data-version stamp, unless a newer program stamped the file.
void WriteVersionStamp(CKxDatabase* db)
{
    int version = 0;
    int revision = 0;
    if (ReadDataVersionStamp(db, nullptr, &version, &revision) > 0
        && version * 10000 + revision > KX_DATA_VERSION * 10000 + KX_DATA_REVISION)
        return;
    CKxTransaction tx(db);
    CSysCsParam p(db);
    if (!tx.IsActive() || !p.Delete(kSysTabStampGroup, 1))
        return;
    p.Set(kSysTabStampGroup, 1, QString::number(db->GetType()), FormatString("%-4d%d", KX_DATA_VERSION, KX_DATA_REVISION));
    if (p.Insert())
        tx.Commit();
}

bool CopyTables(CKxDatabase* previous, CKxDatabase* next, const QStringList& tables)
{
    bool ok = true;
    for (const QString& table : tables) {
        // A table the new file lacks is skipped.
        if (!previous->TableExists(table) || !next->TableExists(table))
            continue;
        ok = CopyDatabaseTable(previous, next, table, QString()) && ok;
    }
    return ok;
}

QString FormTableList()
{
    return QStringLiteral("KXFONT KXPAGESET FIELDWIDTH KxFormList KxFormFormula KxFormTopWord KxFormHeadNote");
}

} // namespace

KxSystemTableHooks& CSystemTables::Hooks()
{
    static KxSystemTableHooks hooks;
    return hooks;
}

void CSystemTables::CreateTables(CKxDatabase* db)
{
    if (!db || !db->IsOpen())
        return;
    KxSystemTableHooks& hooks = Hooks();
    CAccountingPeriods(db, 1).ConvertOldPeriods();

    CreateWhenMissing(db, QStringLiteral("SysTab"),
                      QStringLiteral("CREATE TABLE SYSTAB(NA CHAR(40),KJ CHAR(8),")
                          + QStringLiteral("AN CHAR(10),PY LONG,MM LONG,JT CHAR(3),T1 CHAR(8),T13 CHAR(8))"),
                      QStringLiteral("LONG"));

    if (!CSysCsParam::EnsureTables(db))
        return;
    WriteVersionStamp(db);

    CKxOperaters().CreateTable(db, 0);

    CreateWhenMissing(db, QStringLiteral("TABOPR"),
                      FormatString("CREATE TABLE TABOPR(HDO Char(%d),TNA Char(20),KNO Char(30),OPR Char(3))", 14),
                      QStringLiteral("Long"), QStringLiteral("Create Index TABOPR On TABOPR(HDO,TNA,KNO)"));

    if (hooks.createFormTables)
        hooks.createFormTables(db);

    CreateWhenMissing(db, QStringLiteral("KXVAR"),
                      QStringLiteral("CREATE TABLE KXVAR(nSoft Long,nNo Long,SVAR CHAR(10),SEXP CHAR(200),SNOTE CHAR(60),NTYPE Long)"),
                      QStringLiteral("Long"), QStringLiteral("Create Index KXVAR On KXVAR(nSoft,nNo)"));

    CAccountingPeriods(db, 1).CreateTable();

    CKxDw units;
    units.CreateTable(db, 0);
    // Only the open book's units are the application's; another file's stay in that file.
    if (db == KxContext().GetDatabase()) {
        KxTabState().Units().RemoveAll();
        units.SelectRecords(db, 0, QString(), QString(), &KxTabState().Units());
    }

    if (hooks.createPrintTables)
        hooks.createPrintTables(db);

    if (!CreateLogTables(db))
        return;

    // A file being made or restored has no book row yet: it gets its brackets later.
    CKxIncomTax brackets;
    brackets.CreateTable(db, 0);
    if (db->CountRecords(brackets.GetTableName(0)) == 0 && db->CountRecords(QStringLiteral("SysTab")) > 0)
        CKxIncomTax::InsertDefaultBrackets(db);

    db->Reopen();
    if (!db->CreateLockTable())
        return;
}

void CSystemTables::AddDefaults(CKxDatabase* db, int year)
{
    COperatingEnvironment env;
    env.m_strNA = QString::fromUtf8("××单位");
    env.m_strKJ = QString::fromUtf8("×××");
    env.m_strT1 = QString::fromUtf8("×××");
    env.m_nPY = year;
    env.m_nMM = 0;
    env.m_nLogSwitch = 1;
    env.WriteSystemTable(db);

    const struct
    {
        const char* code;
        const char* name;
    } operators[] = {{"101", "管理员"}, {"102", "操作员"}};
    for (const auto& o : operators) {
        CKxOperaters op;
        op.CodeValue() = QString::fromUtf8(o.code);
        op.NameValue() = QString::fromUtf8(o.name);
        op.PasswordValue().clear();
        if (op.InsertRecord(db, 0))
            SetFunctionRights(true, op.CodeValue(), QString(), QString(), db);
    }

    CKxIncomTax::InsertDefaultBrackets(db);
}

void CSystemTables::GetCarryItems(QList<int>& numbers, QStringList& names, QStringList& tables)
{
    const char* itemNames[] = {"文件信息", "操作员及其权限", "独立核算单位", "业务月", "参数表", "变量表", "文档属性"};
    for (int i = 0; i < 7; ++i) {
        numbers.append(i + 1);
        names.append(QString::fromUtf8(itemNames[i]));
        tables.append(i == 6 ? FormTableList() : QString());
    }
}

bool CSystemTables::CarryItem(int item, CKxDatabase* previous, CKxDatabase* next)
{
    if (!previous || !next || item < 1 || item > 7)
        return item < 1 || item > 7;
    CKxTransaction tx(next);
    if (!tx.IsActive())
        return false;
    bool ok = true;
    switch (item) {
    case 1:
        ok = CopyTables(previous, next, {QStringLiteral("SysTab")})
            && next->Execute(QStringLiteral("Update SysTab Set PY=?,MM=0"), QString(),
                             QVariantList{TextToInt(GetYearOfDataFile(next))});
        break;
    case 2:
        ok = CopyTables(previous, next, {QStringLiteral("OPR"), QStringLiteral("PWR"), QStringLiteral("NOMENU")});
        break;
    case 3:
        ok = CopyTables(previous, next, {QStringLiteral("KXDW")});
        break;
    case 4:
        ok = CopyTables(previous, next, {QStringLiteral("VRKMONTH")});
        if (ok)
            CAccountingPeriods(next, 1).AddNextYear();
        break;
    case 5: {
        ok = CopyTables(previous, next, {CSysCsParam::GetTableName(0)});
        CSysCsParam p(next);
        ok = ok && p.DeleteGroup(9000) && p.DeleteGroup(6)
            && CopyTables(previous, next, {CSysCsParam::GetTableName(1)});
        break;
    }
    case 6:
        ok = CopyTables(previous, next, {QStringLiteral("KXVAR")});
        break;
    case 7:
        ok = CopyTables(previous, next, FormTableList().split(u' '));
        break;
    default:
        break;
    }
    return ok && tx.Commit();
}

QString CSystemTables::GetClearedTables()
{
    return QStringLiteral("VRKMONTH KxTask KxLog KxLogOp");
}

QString CSystemTables::GetYearOfDataFile(CKxDatabase* db)
{
    const QString name = db->GetDatabaseName(true);
    return db->IsServer() ? name.right(4) : GetFileBaseName(name);
}
