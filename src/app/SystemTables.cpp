/*
 * Builds and upgrades the tables that every data file needs, fills a new file with its first rows
 * and copies chosen groups of tables into the next year's file. CreateTables works through the
 * tables in a fixed order and stops at the first failure; its upgrade steps go through
 * RunUpgradeStep, which records each one in the parameter table. AddDefaults expects those tables
 * to exist already. The form and print tables are made by hooks kept in one static, so these must
 * be set before CreateTables runs. Stamping the data version is a separate call, made after the
 * upgrade.
 */
#include "SystemTables.h"

#include "AccountingPeriods.h"
#include "AppVersion.h"
#include "CopyDatabaseTable.h"
#include "KxContext.h"
#include "KxDataType.h"
#include "KxDatabase.h"
#include "KxDw.h"
#include "KxNumber.h"
#include "KxIncomTax.h"
#include "KxLogTask.h"
#include "KxNumber.h"
#include "KxOperaters.h"
#include "KxPath.h"
#include "KxTabArray.h"
#include "KxTabState.h"
#include "KxText.h"
#include "KxTransaction.h"
#include "OperatingEnvironment.h"
#include "SysCsParam.h"

#include <functional>

namespace {

constexpr int kSysTabStampGroup = 9133;
constexpr int kUpgradeMarkGroup = 9134;

// Runs a CREATE statement pair when the table is missing; the server text is the file text
// with `longWord` made "INT". FALSE when the table or its index could not be made.
bool CreateWhenMissing(CKxDatabase* db, const QString& table, const QString& sql, const QString& longWord,
                       const QString& indexSql = QString())
{
    // An existing table ends the work here: neither its columns nor its index are compared with
    // the statement.
    if (db->TableExists(table))
        return true;
    return db->Execute(sql, ReplaceAll(sql, longWord, QStringLiteral("INT")))
        && (indexSql.isEmpty() || db->Execute(indexSql));
}

// The referring code column of a code reference: after "unit column:" when there is one, cut
// at the first comma.
QString ReferringCodeColumn(const QString& description)
{
    // "DW:KNO,NA" gives "KNO", and so does "KNO,NA", which has no unit column in front.
    const qsizetype colon = description.indexOf(u':');
    const QString rest = colon >= 0 ? description.mid(colon + 1) : description;
    return rest.section(u',', 0, 0).trimmed();
}

// Widens a text column to the unit code's width when it is narrower; a missing table or
// column has nothing to widen.
bool WidenToUnitCode(CKxDatabase* db, const QString& table, const QString& column)
{
    int width = 0;
    // ColumnExists fills `width`, so it has to come first. A column already as wide or wider is
    // left alone, never narrowed.
    if (!db->ColumnExists(table, column, &width) || width >= CKxDw::kCodeWidth)
        return true;
    return db->ChangeColumnWidth(table, column, CKxDw::kCodeWidth);
}

// The unit code and every column the modules name as holding unit codes, each widened only
// while narrower, so that running it again finishes what an earlier run left.
bool WidenUnitCodes(CKxDatabase* db)
{
    if (!WidenToUnitCode(db, QStringLiteral("KXDW"), QStringLiteral("KNO")))
        return false;
    // The lists run in parallel: at one index, list 0 names the referring table on its first line
    // and list 1 describes its columns.
    QStringList references[5];
    const int n = CollectCodeReferences(QStringLiteral("KXDW"), references);
    for (int i = 0; i < n; ++i) {
        const QString referring = references[0].at(i).section(u'\n', 0, 0).trimmed();
        if (!WidenToUnitCode(db, referring, ReferringCodeColumn(references[1].at(i))))
            return false;
    }
    return true;
}

bool CopyTables(CKxDatabase* previous, CKxDatabase* next, const QStringList& tables)
{
    bool ok = true;
    for (const QString& table : tables) {
        // A table the new file lacks is skipped.
        if (!previous->TableExists(table) || !next->TableExists(table))
            continue;
        // The copy stands before `&& ok` so that the remaining tables are still tried after a
        // failure, while the result stays FALSE.
        ok = CopyDatabaseTable(previous, next, table, QString()) && ok;
    }
    return ok;
}

QString FormTableList()
{
    // Single spaces separate the names because CarryItem splits this text at each space; a doubled
    // space would yield an empty table name.
    return QStringLiteral("KXFONT KXPAGESET FIELDWIDTH KxFormList KxFormFormula KxFormTopWord KxFormHeadNote");
}

} // namespace

KxSystemTableHooks& CSystemTables::Hooks()
{
    static KxSystemTableHooks hooks;
    return hooks;
}

bool CSystemTables::StampDataVersion(CKxDatabase* db)
{
    if (!db || !db->IsOpen())
        return false;
    int version = 0;
    int revision = 0;
    // Folding both numbers into one lets the version decide first and the revision break ties:
    // version 12 revision 5 becomes 120005, below version 13 revision 0 at 130000. This holds
    // while revisions stay under 10000. An equal or older stamp is written again.
    if (ReadDataVersionStamp(db, nullptr, &version, &revision) > 0
        && version * 10000 + revision > KX_DATA_VERSION * 10000 + KX_DATA_REVISION)
        return true;
    CKxTransaction tx(db);
    CSysCsParam p(db);
    // The old row is deleted and the new one inserted in the same transaction, so the file is not
    // left without a stamp when the insert fails.
    if (!tx.IsActive() || !p.Delete(kSysTabStampGroup, 1))
        return false;
    // The version is padded on the right to four characters before the revision follows: 12 and 5
    // give "12", two spaces, "5". The database type is stored too, since the log-in compares it as
    // well.
    p.Set(kSysTabStampGroup, 1, QString::number(db->GetType()), FormatString("%-4d%d", KX_DATA_VERSION, KX_DATA_REVISION));
    return p.Insert() && tx.Commit();
}

bool CSystemTables::RunUpgradeStep(CKxDatabase* db, int step, const char* name, bool needed,
                                   const std::function<bool()>& work)
{
    bool ok = true;
    if (IsStepDone(db, step, &ok))
        return true;
    // A mark that cannot be read counts as a failure, not as a missing mark; otherwise a finished
    // conversion could run a second time.
    if (!ok)
        return false;
    CKxTransaction tx(db);
    // With `needed` FALSE the work is skipped but the mark below is still written, so the step is
    // not considered again at later openings.
    if (!tx.IsActive() || (needed && !work()))
        return false;
    CSysCsParam mark(db);
    mark.Set(kUpgradeMarkGroup, step, QString::fromUtf8(name), QStringLiteral("1"));
    return mark.Insert() && tx.Commit();
}

bool CSystemTables::IsStepDone(CKxDatabase* db, int step, bool* ok)
{
    bool read = false;
    const int rows = db->QueryInt(QStringLiteral("Select Count(*) From SysCsTab Where Cs=? And CsN=?"), QString(),
                                  {kUpgradeMarkGroup, step}, &read);
    if (ok)
        *ok = read;
    return read && rows > 0;
}

bool CSystemTables::CreateBookTable(CKxDatabase* db)
{
    return CreateWhenMissing(db, QStringLiteral("SysTab"),
                             QStringLiteral("CREATE TABLE SYSTAB(NA CHAR(40),KJ CHAR(8),")
                                 + QStringLiteral("AN CHAR(10),PY LONG,MM LONG,JT CHAR(3),T1 CHAR(8),T13 CHAR(8))"),
                             QStringLiteral("LONG"));
}

bool CSystemTables::CreateTables(CKxDatabase* db)
{
    if (!db || !db->IsOpen())
        return false;
    KxSystemTableHooks& hooks = Hooks();
    // A file that had no book table before is made by this program and needs no upgrade.
    const bool oldFile = db->TableExists(QStringLiteral("SysTab"));
    // Like `oldFile`, this must be asked before anything is created. Once units.CreateTable has
    // run, KXDW exists and a new file would look like an old one.
    const bool oldUnits = db->TableExists(QStringLiteral("KXDW"));

    if (!CreateBookTable(db))
        return false;

    // The parameter tables come before the first RunUpgradeStep, which reads and writes its marks
    // there.
    if (!CSysCsParam::EnsureTables(db))
        return false;

    if (!CKxOperaters().CreateTable(db, 0))
        return false;

    if (!CreateWhenMissing(db, QStringLiteral("TABOPR"),
                           FormatString("CREATE TABLE TABOPR(HDO Char(%d),TNA Char(20),KNO Char(30),OPR Char(3))", 14),
                           QStringLiteral("Long"), QStringLiteral("Create Index TABOPR On TABOPR(HDO,TNA,KNO)")))
        return false;

    if (hooks.createFormTables && !hooks.createFormTables(db))
        return false;

    if (!CreateWhenMissing(
            db, QStringLiteral("KXVAR"),
            QStringLiteral("CREATE TABLE KXVAR(nSoft Long,nNo Long,SVAR CHAR(10),SEXP CHAR(200),SNOTE CHAR(60),NTYPE Long)"),
            QStringLiteral("Long"), QStringLiteral("Create Index KXVAR On KXVAR(nSoft,nNo)")))
        return false;

    CAccountingPeriods periods(db, 1);
    // VRKMONTH has to exist before old periods can be converted into it. In a file that had no
    // SysTab the step is only marked.
    if (!periods.CreateTable()
        || !CSystemTables::RunUpgradeStep(db, KxStepConvertPeriods, "业务月转换", oldFile, [&] { return periods.ConvertOldPeriods(); }))
        return false;

    CKxDw units;
    if (!units.CreateTable(db, 0)
        || !CSystemTables::RunUpgradeStep(db, KxStepWidenUnitCodes, "单位代码加宽", oldUnits, [&] { return WidenUnitCodes(db); }))
        return false;
    // Only the open book's units are the application's; another file's stay in that file.
    if (db == KxContext().GetDatabase()) {
        KxTabState().Units().RemoveAll();
        units.SelectRecords(db, 0, QString(), QString(), &KxTabState().Units());
    }

    if (hooks.createPrintTables && !hooks.createPrintTables(db))
        return false;

    if (!CreateLogTables(db))
        return false;

    // A file being made or restored has no book row yet: it gets its brackets later.
    CKxIncomTax brackets;
    if (!brackets.CreateTable(db, 0))
        return false;
    const QString bracketTable = brackets.GetTableName(0);
    // Separate flags tell a count of zero from a count that failed. Taking a failed count for zero
    // could add the default brackets to a table that already has some.
    bool countedBrackets = false;
    bool countedBooks = false;
    const int bracketRows = db->CountRecords(bracketTable, QString(), QString(), &countedBrackets);
    const int bookRows = db->CountRecords(QStringLiteral("SysTab"), QString(), QString(), &countedBooks);
    if (!countedBrackets || !countedBooks)
        return false;
    // Brackets already present are kept. With no book row nothing is inserted here, which leaves a
    // new file's brackets to AddDefaults and avoids entering them twice.
    if (bracketRows == 0 && bookRows > 0) {
        if (!CKxIncomTax::InsertDefaultBrackets(db))
            return false;
    }

    // Inside the caller's transaction (a restore re-creating a server database) a reopen
    // would end it; the new tables are seen there already.
    if (db->GetTransDepth() == 0 && !db->Reopen())
        return false;
    return db->CreateLockTable();
}

bool CSystemTables::AddDefaults(CKxDatabase* db, int year)
{
    if (!db)
        return false;
    CKxTransaction tx(db);
    if (!tx.IsActive())
        return false;
    // A local environment carries the values to SysTab; the application's own environment is not
    // touched.
    COperatingEnvironment env;
    env.m_strNA = QString::fromUtf8("××单位");
    env.m_strKJ = QString::fromUtf8("×××");
    env.m_strT1 = QString::fromUtf8("×××");
    env.m_nPY = year;
    env.m_nMM = 0;
    env.m_nLogSwitch = 1;
    if (!env.WriteSystemTable(db))
        return false;

    const struct
    {
        const char* code;
        const char* name;
    } operators[] = {{"101", "管理员"}, {"102", "操作员"}};
    // Collects the codes as they are inserted, so that the rights below go to exactly these
    // operators.
    QStringList codes;
    for (const auto& o : operators) {
        CKxOperaters op;
        op.CodeValue() = QString::fromUtf8(o.code);
        op.NameValue() = QString::fromUtf8(o.name);
        op.PasswordValue().clear();
        if (!op.InsertRecord(db, 0))
            return false;
        codes.append(op.CodeValue());
    }
    // Nobody is logged into the new book yet: its first rights are written as such.
    return SetNewBookRights(codes, db) && CKxIncomTax::InsertDefaultBrackets(db) && tx.Commit();
}

void CSystemTables::GetCarryItems(QList<int>& numbers, QStringList& names, QStringList& tables)
{
    // The position decides the number: entry 0 becomes item 1, which is case 1 in CarryItem.
    // Reordering the names means reordering those cases too. The three output lists grow together,
    // with an empty table text for items 1 to 6.
    const char* itemNames[] = {"文件信息", "操作员及其权限", "独立核算单位", "业务月", "参数表", "变量表", "文档属性"};
    for (int i = 0; i < 7; ++i) {
        numbers.append(i + 1);
        names.append(QString::fromUtf8(itemNames[i]));
        tables.append(i == 6 ? FormTableList() : QString());
    }
}

bool CSystemTables::CarryItem(int item, CKxDatabase* previous, CKxDatabase* next)
{
    // An unknown item has nothing to carry and counts as success, so item 9 gives TRUE; a known
    // item without both files gives FALSE.
    if (!previous || !next || item < 1 || item > 7)
        return item < 1 || item > 7;
    CKxTransaction tx(next);
    if (!tx.IsActive())
        return false;
    bool ok = true;
    switch (item) {
    case 1:
        // The copied row still holds the old year, so PY is set from the new file's name and MM
        // starts at 0. The new file must therefore already bear its final name.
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
        // AddNextYear runs on the new file only after the old periods have been copied into it.
        ok = CopyTables(previous, next, {QStringLiteral("VRKMONTH")}) && CAccountingPeriods(next, 1).AddNextYear();
        break;
    case 5: {
        ok = CopyTables(previous, next, {CSysCsParam::GetTableName(0)});
        CSysCsParam p(next);
        // Groups 9000 and 6 are not carried over: they arrive with the first table and are deleted
        // from the new file before the second table is copied.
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
    // After a failed copy the transaction ends without a commit, which drops the tables of this
    // item that did succeed.
    return ok && tx.Commit();
}

QString CSystemTables::GetClearedTables()
{
    return QStringLiteral("VRKMONTH KxTask KxLog KxLogOp");
}

QString CSystemTables::GetYearOfDataFile(CKxDatabase* db)
{
    const QString name = db->GetDatabaseName(true);
    // A server database "Book2025" gives "2025", as does a data file named 2025 with its
    // extension. CarryItem turns this text into the book's year, so the name has to follow that
    // pattern.
    return db->IsServer() ? name.right(4) : GetFileBaseName(name);
}
