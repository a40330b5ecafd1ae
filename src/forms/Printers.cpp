/*
 * Adds, renames and deletes the printers listed in SYSCSTAB and keeps the settings rows that carry
 * a printer's name in LPO in step with that list. The three operations share one path: check the
 * right, open a transaction, change the printer row, count rows to decide how to go on, move or
 * delete the settings, then commit. Rename and delete also take exclusive use of the file around
 * the transaction. A log entry is written only once the commit has succeeded, and an early return
 * leaves the block without Commit.
 */
#include "Printers.h"

#include "CopyDatabaseTable.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxGbk.h"
#include "KxLogTask.h"
#include "KxPrompt.h"
#include "KxRights.h"
#include "KxSqlText.h"
#include "KxText.h"
#include "KxTransaction.h"
#include "SysCsParam.h"

namespace {

constexpr int kPrinterNameBytes = 30;
const char* const kRight = "11";

QString Msg(const char* text)
{
    return QString::fromUtf8(text);
}

bool CheckPrinterRight()
{
    // RequireRight fills in the reason for a refusal; the general message stands in when it gives
    // none. The user has been told either way, so callers just return false.
    QString reason;
    if (RequireRight(0, QString::fromLatin1(kRight), &reason))
        return true;
    KxError(reason.isEmpty() ? Msg("你没有此项操作的权限！") : reason);
    return false;
}

void LogPrinter(const QString& note)
{
    CKxLogTask(0, 28, note);
}

// Exclusive use for the statement, and the file given back afterwards whatever happened.
class CExclusiveUse
{
public:
    explicit CExclusiveUse(CKxDatabase* db) : m_db(db), m_ok(db->CheckExclusiveMdb()) {}
    ~CExclusiveUse()
    {
        // Only a file database that was really obtained exclusively is reopened; after a failed
        // check, or on a server, nothing is done.
        if (m_ok && !m_db->IsServer())
            (void)m_db->Reopen();
    }
    bool IsOk() const { return m_ok; }

private:
    CKxDatabase* m_db;
    bool m_ok;
};

} // namespace

QStringList PrinterSettingsTables()
{
    return {QStringLiteral("KXFONT"), QStringLiteral("KXPAGESET"), QStringLiteral("FIELDWIDTH"),
            CSysCsParam::GetTableName(1)};
}

QString TrimPrinterName(const QString& name)
{
    // Never a null text: Qt binds that as NULL, which no "LPO=?" matches.
    const QString trimmed = TrimChars(name, QStringLiteral(" \t\r\n"));
    return trimmed.isNull() ? QStringLiteral("") : trimmed;
}

QString CutPrinterName(const QString& typed)
{
    // Trimming comes after the cut, because the cut may leave a blank at the end. Sixteen Chinese
    // characters take 32 bytes in GBK, so fifteen of them (30 bytes) are kept.
    return TrimPrinterName(GbkLeft(typed, kPrinterNameBytes));
}

bool MovePrinterSettings(CKxDatabase* db, const QString& oldName, const QString& newName)
{
    // A failed table does not end the loop: the remaining tables are still tried and the result is
    // false, upon which the callers here return without committing.
    bool ok = true;
    for (const QString& table : PrinterSettingsTables()) {
        if (!db->TableExists(table))
            continue;
        // Always one printer's rows: an empty name is the unnamed settings, not every row.
        if (!db->Execute(QStringLiteral("Update ") + table + QStringLiteral(" Set LPO=? Where LPO=?"), QString(),
                         {TrimPrinterName(newName), TrimPrinterName(oldName)}))
            ok = false;
    }
    return ok;
}

bool DeletePrinterSettings(CKxDatabase* db, const QString& name)
{
    bool ok = true;
    for (const QString& table : PrinterSettingsTables()) {
        if (!db->TableExists(table))
            continue;
        if (!db->Execute(QStringLiteral("Delete From ") + table + QStringLiteral(" Where LPO=?"), QString(),
                         {TrimPrinterName(name)}))
            ok = false;
    }
    return ok;
}

bool CopyPrinterSettings(CKxDatabase* source, CKxDatabase* target, const QString& name)
{
    bool ok = true;
    // The condition is handed to CopyDatabaseTable as text, so the name is written in as a literal
    // for the source database instead of being bound as in the functions above.
    const QString where = QStringLiteral(" Where LPO=") + KxSqlLiteral(TrimPrinterName(name), source);
    for (const QString& table : PrinterSettingsTables()) {
        if (!source->TableExists(table) || !target->TableExists(table))
            continue;
        if (!CopyDatabaseTable(source, target, table, where))
            ok = false;
    }
    return ok;
}

bool AddPrinter(CKxDatabase* db, const QString& typed)
{
    if (!db || !CheckPrinterRight())
        return false;
    const QString name = TrimPrinterName(typed);
    CKxTransaction tx(db);
    if (!tx.IsActive())
        return false;
    CSysCsParam row(db, 0);
    row.Set(CSysCsParam::PrinterGroup, 0, QString(), name);
    if (!row.Insert())
        return false;
    // The names are read back inside the transaction to judge the insert. If "A" was already
    // there, adding "A" gives a count of 2, a duplicate; 0 means the row did not arrive; only 1
    // goes on.
    QStringList names;
    CSysCsParam::GetValueList(db, &names);
    const int count = int(names.count(name));
    if (count != 1) {
        // Rolled back before the message box, so the transaction does not stay open while the user
        // reads it, and the list read afterwards is without the rejected name.
        tx.Rollback();
        KxMessageBox(count > 1 ? Msg("打印机名“%1”重复！").arg(name) : Msg("插入打印机“%1”失败！").arg(name), MB_OK | MB_ICONSTOP);
        CSysCsParam::GetValueList(db);
        return false;
    }
    // The first printer takes over the settings kept under no name.
    if (names.size() == 1 && !MovePrinterSettings(db, QString(), name))
        return false;
    if (!tx.Commit())
        return false;
    LogPrinter(Msg("增加打印机“%1”").arg(name));
    return true;
}

bool RenamePrinter(CKxDatabase* db, const QString& oldTyped, const QString& newTyped)
{
    const QString oldName = TrimPrinterName(oldTyped);
    const QString newName = TrimPrinterName(newTyped);
    // An unchanged name counts as success before any right, exclusive use or transaction is asked
    // for. Names that differ only in surrounding blanks are equal here.
    if (oldName == newName)
        return true;
    if (!db || !CheckPrinterRight())
        return false;
    bool committed = false;
    {
        // Declared before the transaction and therefore destroyed after it: the file is reopened
        // only when the transaction has ended. The inner block makes both happen before the
        // context and the log are touched.
        CExclusiveUse exclusive(db);
        if (!exclusive.IsOk())
            return false;
        CKxTransaction tx(db);
        if (!tx.IsActive())
            return false;
        const bool done = db->Execute(QStringLiteral("Update SYSCSTAB Set CsVal=? Where Cs=? And CsVal=?"), QString(),
                                      {newName, CSysCsParam::PrinterGroup, oldName});
        if (!done)
            return false;
        // Counted after the update: 1 is the renamed row alone, more than 1 means another printer
        // already had the new name, and 0 means no row had the old one.
        const int count = CSysCsParam::CountValue(db, newName);
        if (count != 1) {
            tx.Rollback();
            KxMessageBox(count > 1 ? Msg("打印机名“%1”重复！").arg(newName)
                                   : Msg("打印机名“%1”修改成“%2”失败！").arg(oldName, newName),
                         MB_OK | MB_ICONSTOP);
            return false;
        }
        // The name and its settings change together.
        if (!MovePrinterSettings(db, oldName, newName) || !db->CheckExclusiveServer())
            return false;
        committed = tx.Commit();
    }
    if (!committed)
        return false;
    // The current printer follows the rename only if it was the one renamed, and only after the
    // commit, so the context does not name a printer that was not stored.
    if (KxContext().GetPrinterName() == oldName)
        KxContext().SetPrinterName(newName);
    LogPrinter(Msg("打印机名“%1”修改成“%2”").arg(oldName, newName));
    return true;
}

bool DeletePrinter(CKxDatabase* db, const QString& typed)
{
    if (!db || !CheckPrinterRight())
        return false;
    const QString name = TrimPrinterName(typed);
    bool committed = false;
    {
        CExclusiveUse exclusive(db);
        if (!exclusive.IsOk())
            return false;
        CKxTransaction tx(db);
        if (!tx.IsActive())
            return false;
        if (!db->Execute(QStringLiteral("Delete From SYSCSTAB Where Cs=? And CsVal=?"), QString(),
                         {CSysCsParam::PrinterGroup, name}))
            return false;
        bool ok = false;
        // Counted after the delete, within the same transaction. With two printers, deleting one
        // leaves 1 and its settings are deleted; deleting the second leaves 0 and its settings
        // move to the empty name.
        const int left = db->QueryInt(QStringLiteral("Select Count(*) From SYSCSTAB Where Cs=?"), QString(),
                                      {CSysCsParam::PrinterGroup}, &ok);
        // A failed query must not pass for a count of 0, which would choose the move instead of
        // the delete.
        if (!ok)
            return false;
        // The last printer's settings become the unnamed settings again.
        const bool settings = left > 0 ? DeletePrinterSettings(db, name) : MovePrinterSettings(db, name, QString());
        if (!settings || !db->CheckExclusiveServer())
            return false;
        committed = tx.Commit();
    }
    if (!committed)
        return false;
    CSysCsParam::GetValueList(db);
    LogPrinter(Msg("删除打印机“%1”").arg(name));
    return true;
}
