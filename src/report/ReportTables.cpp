/*
 * Builds the report tables in one transaction when bbInfo1 is absent, and otherwise walks an
 * existing file through the upgrade steps in a fixed order. Each step first looks for what it has
 * to change, so a step that is already done changes nothing when the function runs again. A step
 * that fails ends the run with false, while the steps committed before it stay in place. The order
 * matters: the sub-report step rebuilds bbInfo6 without its unit column and index, and a later
 * step adds both.
 */
#include "ReportTables.h"

#include "KxDatabase.h"
#include "KxPasswordHash.h"
#include "KxPrompt.h"
#include "KxTransaction.h"
#include "KxbbData.h"

#include <QStringList>

namespace {

constexpr int kUnitWidth = 14;

// Passes the statement on with a second wording in which "Long" reads "INT", or an empty one when
// nothing differs. The replacement is case-sensitive and covers the whole text, names and literals
// included, so "Long" may stand in a statement only as the column type.
bool Run(CKxDatabase* db, const QString& sql)
{
    QString server = sql;
    server.replace(QLatin1String("Long"), QLatin1String("INT"));
    return db->Execute(sql, server == sql ? QString() : server);
}

// Stops at the first failure and undoes nothing itself; callers hold a transaction around it and
// commit only when it returns true.
bool RunAll(CKxDatabase* db, const QStringList& statements)
{
    for (const QString& s : statements)
        if (!Run(db, s))
            return false;
    return true;
}

// Report passwords are kept as hashes; the columns are widened to hold one and the plain
// passwords of older files are hashed.
bool HashStoredPasswords(CKxDatabase* db)
{
    const int width = KxPasswordHashWidth();
    int w1 = 0, w2 = 0;
    db->ColumnExists(QStringLiteral("bbInfo"), QStringLiteral("sWritePsd"), &w1);
    db->ColumnExists(QStringLiteral("bbInfo"), QStringLiteral("sReadPsd"), &w2);
    // A width still at 0 means none was reported, and that column is left alone. Widening has to
    // come before the updates below, because a hash would not fit the narrower column.
    if (w1 > 0 && w1 < width && !db->ChangeColumnWidth(QStringLiteral("bbInfo"), QStringLiteral("sWritePsd"), width))
        return false;
    if (w2 > 0 && w2 < width && !db->ChangeColumnWidth(QStringLiteral("bbInfo"), QStringLiteral("sReadPsd"), width))
        return false;
    QStringList c[3];
    bool ok = false;
    const int rows = db->QueryStringColumns(
        QStringLiteral("Select nNo,rtrim(sWritePsd),rtrim(sReadPsd) From bbInfo Where sWritePsd<>'' Or sReadPsd<>''"),
        QString(), KxBind(QVariantList{}), c, 3, &ok);
    if (!ok)
        return false;
    CKxTransaction tx(db);
    if (!tx.IsActive())
        return false;
    for (int i = 0; i < rows; ++i) {
        QString write = c[1].at(i), read = c[2].at(i);
        // Rows whose passwords are empty or already hashed are skipped. This keeps a second run
        // from hashing a hash, after which the real password would no longer match.
        if ((write.isEmpty() || KxIsPasswordHash(write)) && (read.isEmpty() || KxIsPasswordHash(read)))
            continue;
        if (!write.isEmpty() && !KxIsPasswordHash(write))
            write = CKxbbData::HashPassword(write);
        if (!read.isEmpty() && !KxIsPasswordHash(read))
            read = CKxbbData::HashPassword(read);
        // An empty result for a password that was not empty means hashing failed. Leaving here,
        // before the commit, keeps a blank from being stored in place of the password.
        if ((write.isEmpty() && !c[1].at(i).isEmpty()) || (read.isEmpty() && !c[2].at(i).isEmpty()))
            return false;
        // Both columns are written together, so one that needed no hashing goes back with the
        // value it was read with. The number was fetched as text and is turned back into an
        // integer for the key.
        if (!db->Execute(QStringLiteral("Update bbInfo Set sWritePsd=?,sReadPsd=? Where nNo=?"), QString(),
                         KxBind(QVariantList{write, read, c[0].at(i).trimmed().toInt()})))
            return false;
    }
    return tx.Commit();
}

} // namespace

bool CreateOrUpgradeReportTables(CKxDatabase* db)
{
    bool ok = false;
    // ok tells a failed lookup from a table that is really absent; without it a failed query would
    // lead to creating tables that may already exist.
    const bool exists = db->TableExists(QStringLiteral("bbInfo1"), &ok);
    if (!ok)
        return false;
    if (!exists) {
        // Password columns start at full hash width, so the widening in HashStoredPasswords finds
        // nothing to do for a file made here.
        const QString psd = QStringLiteral("Char(%1)").arg(KxPasswordHashWidth());
        CKxTransaction tx(db);
        // The chain stops at the first false, so Commit is reached only after every table and
        // index was made.
        return tx.IsActive()
               && RunAll(db,
                         {QStringLiteral("Create Table bbInfo(\tnNo Long,\tsNa Char(60),\tsCopyRight Char(10),"
                                         "\tsWritePsd %1,\tsReadPsd %1,\tnRowNum Long,\tnColNum Long)")
                              .arg(psd),
                          QStringLiteral("Create Index bbInfo On bbInfo(nNo)"),
                          QStringLiteral("Create Table bbInfo1(\tnNo Long,\trectBound char(30),\trectStatic char(30),"
                                         "\tsizePaper char(12),\tbIsRowFirst Long,\tnScrFact Long,\tnLpFact Long)"),
                          QStringLiteral("Create Index bbInfo1 On bbInfo1(nNo)"),
                          QStringLiteral("Create Table bbInfo2(nNo Long,sFlg Char(1),sValue Char(20))"),
                          QStringLiteral("Create Index bbInfo2 On bbInfo2(nNo,sFlg)"),
                          QStringLiteral("Create Table bbInfo3(nNo Long,sFlg Char(1),nxy Long,nValue Long)"),
                          QStringLiteral("Create Index bbInfo3 On bbInfo3(nNo,sFlg,nxy)"),
                          QStringLiteral("Create Table bbInfo4(nNo Long,sFlg Char(1),nx Long,ny Long,sValue char(30))"),
                          QStringLiteral("Create Index bbInfo4 On bbInfo4(nNo,sFlg,nx,ny)"),
                          QStringLiteral("Create Table bbInfo5(nNo Long,sFlg Char(1),nx Long,ny Long,sValue char(250))"),
                          QStringLiteral("Create Index bbInfo5 On bbInfo5(nNo,sFlg,nx,ny)"),
                          QStringLiteral("Create Table bbInfo6(HDO CHAR(%1),nNo Long,sSubNo char(15),nx Long,ny Long,"
                                         "sValue char(250))")
                              .arg(kUnitWidth),
                          QStringLiteral("Create Index bbInfo6 On bbInfo6(HDO,nNo,sSubNo,nx,ny)"),
                          QStringLiteral("Create Table bbInfo7(nNo Long,sSubNo char(15),sNa Char(60),srptNo Char(20))"),
                          QStringLiteral("Create Index bbInfo7 On bbInfo7(nNo,sSubNo)")})
               && tx.Commit();
    }

    // Multi-level sub-reports: the old numeric sub-report numbers become one-level numbers.
    const bool hasCatalogue = db->TableExists(QStringLiteral("bbInfo7"), &ok);
    if (!ok)
        return false;
    if (!hasCatalogue) {
        KxMessageBox(QString::fromUtf8("需要为“报表的多级化”而升级本年度数据"), MB_OK | MB_ICONINFORMATION);
        // The type of the sub-report number changes by way of a temporary table: copy out, drop,
        // create again with sSubNo as text, copy back. Sub-report 3 thus becomes the text for 3.
        // The catalogue bbInfo7 gets its master rows from bbInfo, then one row for each distinct
        // report and sub-report pair, which needs bbInfo6 to be filled again first.
        CKxTransaction tx(db);
        if (!tx.IsActive()
            || !RunAll(db,
                       {QStringLiteral("Create Table bbInfotmp(nNo Long,nSubNo Long,nx Long,ny Long,sValue char(250))"),
                        QStringLiteral("Insert Into bbInfotmp(nNo,nSubNo,nx,ny,sValue) "
                                       "Select nNo,nSubNo,nx,ny,sValue From bbInfo6"),
                        QStringLiteral("Drop Table bbInfo6"),
                        QStringLiteral("Create Table bbInfo6(nNo Long,sSubNo char(15),nx Long,ny Long,sValue char(250))"),
                        QStringLiteral("Insert Into bbInfo6(nNo,sSubNo,nx,ny,sValue) "
                                       "Select nNo,nSubNo,nx,ny,sValue From bbInfotmp"),
                        QStringLiteral("Drop Table bbInfotmp"),
                        QStringLiteral("Create Table bbInfo7(nNo Long,sSubNo char(15),sNa Char(60),srptNo Char(20))"),
                        QStringLiteral("Insert Into bbInfo7(nNo,sSubNo,sNa,srptNo) Select nNo,'',sNa,'' From bbInfo"),
                        QStringLiteral("Create Index bbInfo7 On bbInfo7(nNo,sSubNo)")})
            || !db->Execute(QStringLiteral("Insert Into bbInfo7(nNo,sSubNo,sNa,srptNo) "
                                           "Select distinct nNo,sSubNo,?,'' From bbInfo6"),
                            QString(), KxBind(QVariantList{QString::fromUtf8("月")}))
            || !tx.Commit())
            return false;
    }
    // The presence of FMT1 stands for the whole group: the four old tables are dropped together in
    // one transaction.
    if (db->TableExists(QStringLiteral("FMT1"))) {
        CKxTransaction tx(db);
        if (!tx.IsActive() || !db->DropTables(QStringLiteral("FMT1 FMT2 FMT3 SheetTab")) || !tx.Commit())
            return false;
    }
    if (!db->ColumnExists(QStringLiteral("bbinfo6"), QStringLiteral("HDO"))) {
        // The index gets the unit column too, as a new file has it.
        CKxTransaction tx(db);
        // The column must exist before it can be filled or indexed, and existing rows get a value
        // at once instead of staying null. The old index on nNo is dropped before the wider one is
        // created.
        if (!tx.IsActive() || !Run(db, QStringLiteral("Alter Table bbinfo6 Add HDO CHAR(%1)").arg(kUnitWidth))
            || !Run(db, QStringLiteral("Update bbinfo6 Set HDO=''"))
            || !db->DropColumnIndexes(QStringLiteral("bbInfo6"), QStringLiteral("nNo"))
            || !Run(db, QStringLiteral("Create Index bbInfo6 On bbInfo6(HDO,nNo,sSubNo,nx,ny)")) || !tx.Commit())
            return false;
    }
    {
        CKxTransaction tx(db);
        // Positive counts turn negative, so 20 becomes -20. The condition makes this repeatable: a
        // count that is already negative, or 0, is left alone, where a bare sign change would flip
        // it back on the next run.
        if (!tx.IsActive() || !Run(db, QStringLiteral("Update bbInfo Set nRowNum=-nRowNum Where nRowNum>0"))
            || !Run(db, QStringLiteral("Update bbInfo Set nColNum=-nColNum Where nColNum>0")) || !tx.Commit())
            return false;
    }
    return HashStoredPasswords(db);
}
