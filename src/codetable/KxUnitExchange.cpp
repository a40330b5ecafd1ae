/*
 * Moves the data of one accounting unit between data files: out into a new year file, or from a
 * source file into a unit of the open database, and also clears a unit. The export builds a
 * partial file from the modules' tables, fills it through ExportUnitTables and renames it into
 * place. The import loads the source units, lets the modules accept or refuse them by operation 8,
 * then rewrites the target branch in one transaction in which operation 9 copies the module data.
 * The Check functions compare a source file with the open one, but ImportUnitData does not call
 * them, so they belong before it, around the chooser. The period reader is the one piece of state
 * kept here between calls.
 */
#include "KxUnitExchange.h"

#include "CopyDatabaseTable.h"
#include "KxContext.h"
#include "KxDataType.h"
#include "KxDatabase.h"
#include "KxDw.h"
#include "KxGbk.h"
#include "KxLogTask.h"
#include "KxOperaters.h"
#include "KxOperationBackup.h"
#include "KxPrompt.h"
#include "KxRights.h"
#include "KxSqlText.h"
#include "KxTabState.h"
#include "KxTransaction.h"
#include "KxUnitServices.h"
#include "SysCsParam.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <memory>

namespace {

// Right "10" of module 0: moving and clearing a unit's data.
bool RequireUnitRight()
{
    QString reason;
    if (RequireRight(0, QStringLiteral("10"), &reason))
        return true;
    KxMessageBox(reason, MB_OK | MB_ICONERROR);
    return false;
}

QString Column(const CKxTab& t, const char* name)
{
    // The text is returned by value, so the caller keeps a copy that does not depend on the
    // record.
    return t.TextValue(t.FindColumn(QString::fromLatin1(name)));
}

// The data version stamped in a data file; -1 without one.
int DataVersion(CKxDatabase* db)
{
    // Only the first four characters of the trimmed value count, and text there that is no number
    // gives 0, which differs from the -1 of a missing row. Two files that both lack the row
    // compare as equal in CheckUnitImportSource.
    CSysCsParam row(db);
    if (row.Load(9133, 1) <= 0)
        return -1;
    return row.CsVal.trimmed().left(4).toInt();
}

// Holds the single installed reader. The function-local static is built on first use, so a reader
// can be installed during static initialisation of another source file.
KxYearDatesReader& YearDatesReader()
{
    static KxYearDatesReader reader;
    return reader;
}

} // namespace

KxYearDatesReader SetKxYearDatesReader(KxYearDatesReader reader)
{
    // The slot is in an unspecified state after the move, so it must be assigned again before it
    // is read; the next line does that even when the new reader is empty.
    KxYearDatesReader previous = std::move(YearDatesReader());
    YearDatesReader() = std::move(reader);
    return previous;
}

bool CheckUnitImportPeriods(CKxDatabase* db, CKxDatabase* source, const QString& modules)
{
    // Without an installed reader there is nothing to compare and the periods count as matching.
    const KxYearDatesReader& read = YearDatesReader();
    if (!read)
        return true;
    const int year = db->QueryInt(QStringLiteral("Select Max(PY) From SysTab"));
    for (CKxDataType* module : KxContext().GetModules()) {
        if (!ModuleMatchesSavedList(module->m_nType, modules))
            continue;
        // The year comes from the open database alone; CheckUnitImportSource has already found it
        // equal to the source's. With year 2024, the months of 2024 and 2025 are compared.
        for (int y = year; y <= year + 1; ++y) {
            const QStringList theirs = read(source, module->m_nType, y);
            const QStringList ours = read(db, module->m_nType, y);
            for (int m = 0; m < 12; ++m) {
                // Index m is the first day of a month and m + 12 its last day: m = 3 compares
                // entries 3 and 15 and is reported as month 4. value() gives an empty text past
                // the end, so two lists that are short in the same way compare as equal.
                if (theirs.value(m) == ours.value(m) && theirs.value(m + 12) == ours.value(m + 12))
                    continue;
                KxMessageBox(QStringLiteral("该数据文件与目标数据文件“%1”模块").arg(module->m_strName) +
                                 QStringLiteral("%1年%2月的业务月不一致！").arg(QString::number(y), QString::number(m + 1)),
                             MB_OK | MB_ICONERROR);
                return false;
            }
        }
    }
    return true;
}

bool CheckUnitImportSourceData(const QString& path, const QString& unit)
{
    CKxDatabase source;
    source.SetType(0);
    if (!source.Open(path))
        return false;
    CKxDw holder;
    holder.CodeValue() = unit;
    QString reason;
    // Three results are kept apart: negative is a failed count with its reason, 0 is a unit
    // without data, and a positive number lets the import go on.
    const int used = holder.CountReferences(&source, 0, &reason);
    if (used < 0) {
        // What could not be counted is not taken for data.
        KxMessageBox(reason, MB_OK | MB_ICONERROR);
        return false;
    }
    if (used == 0) {
        KxMessageBox(QStringLiteral("该单位没有数据！"), MB_OK | MB_ICONERROR);
        return false;
    }
    return true;
}

bool ModuleMatchesSavedList(int type, const QString& saved)
{
    QString list = saved;
    // Blanks and line breaks are dropped first, so a list of nothing else counts as empty and
    // matches every module. A list holding only ";" is not empty yet has no entries, so it matches
    // none.
    list.remove(QRegularExpression(QStringLiteral("[ \\t\\r\\n]")));
    if (list.isEmpty())
        return true;
    const QString number = QString::number(type);
    for (const QString& entry : list.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // This is a prefix test, not equality: the entry "1" matches module 1 and also module 12,
        // while the entry "12" does not match module 1. BroadcastModuleOperation compares whole
        // numbers instead.
        if (number.startsWith(entry))
            return true;
    }
    return false;
}

bool BroadcastModuleOperation(int operation, const QString& text, QString* message, const QString& modules)
{
    // An empty list chooses no module here and the call succeeds without doing anything, the
    // opposite of ModuleMatchesSavedList, where empty means all.
    const QStringList chosen = modules.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (CKxDataType* module : KxContext().GetModules()) {
        if (!chosen.contains(QString::number(module->m_nType)))
            continue;
        // Modules handled before a refusal have already done their part. For operation 9 this is
        // why ImportUnitData calls it inside its transaction.
        if (!module->HandleRequest(operation, text, message, modules))
            return false;
    }
    return true;
}

QString UnitRequestText(const QString& code, const QString& sourceUnit, const QString& target, const QString& path,
                        const CKxTabArray& units)
{
    CKxDw lookup;
    // An empty code stands for the whole file, whose record is itself in units, hence the minus
    // one. For other codes the last line of the request is the number of descendants found in
    // units.
    const int subs = code.isEmpty() ? units.GetSize() - 1 : lookup.LookupUnit(code, CKxTab::MATCH_DESCENDANTS, nullptr, &units);
    // The code must begin with sourceUnit, whose length is cut off and replaced by target: with
    // source "01" and target "0205", code "0103" becomes "020503". The four texts go into one
    // arg() call, so a percent sign in the path is not taken for a placeholder.
    return QStringLiteral("%1\n%2\n%3\n%4").arg(code, target + code.mid(sourceUnit.size()), path, QString::number(subs));
}

bool ExportUnitTables(const CKxDw& unit, CKxDatabase* source, CKxDatabase* target)
{
    if (!target->Reopen())
        return false;
    QStringList tables;
    source->ListTables(&tables);
    // Units, tasks and logs stay behind. The exported unit's identity travels in SysTab instead,
    // written at the end of this function.
    static const QStringList skipped = {QStringLiteral("KXDW"), QStringLiteral("KxTask"), QStringLiteral("KxLog"),
                                        QStringLiteral("KxLogOp")};
    const QString code = unit.CodeValue();
    for (const QString& table : tables) {
        if (skipped.contains(table, Qt::CaseInsensitive))
            continue;
        // Tables without an HDO column are copied whole, as the condition stays empty.
        const bool hasUnit = source->ColumnExists(table, QStringLiteral("HDO"));
        const QString where = hasUnit ? AppendUnitCondition(1, &code) : QString();
        // A table the new file lacks is not copied.
        if (!target->TableExists(table))
            continue;
        if (!CopyDatabaseTable(source, target, table, where))
            return false;
        if (hasUnit) {
            // For this table the public rows are dropped and just the unit's private ones stay. It
            // must run before the update below, which makes every row public and would leave
            // nothing to tell them apart.
            if (table.compare(QStringLiteral("bbinfo6"), Qt::CaseInsensitive) == 0 &&
                !target->ExecuteWithOptions(QStringLiteral("Delete From %1 Where HDO=''").arg(table), QString(), 128, true))
                return false;
            if (!target->ExecuteWithOptions(QStringLiteral("Update %1 Set HDO=''").arg(table), QString(), 128, true))
                return false;
        }
    }
    // ImportUnitData reads these three fields back when a whole file is imported, so the pairing
    // must stay the same on both sides: NA is the name, KJ is MGR and T1 is MAR.
    return target->Execute(QStringLiteral("Update SysTab Set NA=?,KJ=?,T1=?"), QString(),
                           {unit.NameValue(), Column(unit, "MGR"), Column(unit, "MAR")}, 128, true);
}

bool ExportUnitData(CKxDw& unit, CKxDatabase* db, const KxFolderChooser& chooseFolder)
{
    if (!RequireUnitRight())
        return false;
    bool ok = false;
    // Counts the units whose code begins with this one, leaving out the unit itself. The ok flag
    // separates a failed query from a true count of 0, which would let the export continue.
    const int subs = db->CountRecords(unit.GetTableName(0), QString(),
                                      QStringLiteral("Where KNO Like ") + KxLikePrefix(unit.CodeValue(), db) +
                                          QStringLiteral(" And KNO<>") + KxSqlLiteral(unit.CodeValue(), db),
                                      &ok);
    if (!ok)
        return false;
    if (subs > 0) {
        KxMessageBox(QStringLiteral("这不是一个末级单位！"), MB_OK | MB_ICONERROR);
        return false;
    }
    const int year = db->QueryInt(QStringLiteral("Select Max(PY) From SysTab"));
    QString path;
    // A problem with the chosen place leads back to the folder question; an empty folder ends the
    // export before anything is written.
    for (;;) {
        const QString folder = chooseFolder();
        if (folder.isEmpty())
            return false;
        if (unit.CountReferences(db, 0, nullptr) == 0) {
            KxMessageBox(QStringLiteral("%1_%2\n没有数据！").arg(unit.CodeValue(), unit.NameValue()), MB_OK | MB_ICONERROR);
            continue;
        }
        QString f = folder;
        while (f.endsWith(QLatin1Char('/')) || f.endsWith(QLatin1Char('\\')))
            f.chop(1);
        path = QDir(f).filePath(QStringLiteral("%1.vuz").arg(year));
        const QFileInfo info(path);
        if (info.isDir()) {
            KxMessageBox(QStringLiteral("%1\n是一个文件夹！").arg(QDir::toNativeSeparators(path)), MB_OK | MB_ICONERROR);
            continue;
        }
        if (info.exists() &&
            KxMessageBox(QStringLiteral("%1\n已存在，要删除它吗？").arg(QDir::toNativeSeparators(path)),
                         MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES)
            continue;
        break;
    }
    // The new file is made beside the old one and takes its place only when complete.
    const QString partial = path + QStringLiteral(".part");
    // A partial file left by an interrupted export would otherwise be in the way of the new one.
    QFile::remove(partial);
    {
        CKxDatabase target;
        target.SetType(0);
        if (!target.CreateDatabase(partial))
            return false;
        bool copied = true;
        // After the first failure the short circuit skips the remaining modules and the copy, yet
        // the code still reaches Close and the removal of the partial file.
        for (CKxDataType* module : KxContext().GetModules())
            copied = copied && module->CreateTables(&target);
        copied = copied && ExportUnitTables(unit, db, &target);
        // The file has to be closed before it is removed or renamed, since Windows refuses both
        // for a file that is held open.
        target.Close();
        if (!copied) {
            QFile::remove(partial);
            KxMessageBox(QStringLiteral("导出单位数据失败！"), MB_OK | MB_ICONERROR);
            return false;
        }
    }
    // QFile::rename does not overwrite an existing file, so the old one goes first. It is removed
    // only now, when the new file is complete.
    if (QFile::exists(path)) {
        // A read-only file cannot be deleted on Windows, so the owner's write permission is added
        // first.
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner);
        if (!QFile::remove(path)) {
            QFile::remove(partial);
            KxMessageBox(QStringLiteral("%1\n不能删除！").arg(QDir::toNativeSeparators(path)), MB_OK | MB_ICONERROR);
            return false;
        }
    }
    if (!QFile::rename(partial, path)) {
        KxMessageBox(QStringLiteral("%1\n不能生成！").arg(QDir::toNativeSeparators(path)), MB_OK | MB_ICONERROR);
        return false;
    }
    CKxLogTask(0, unit.GetOption(nullptr, 11),
               QStringLiteral("导出单位(%1)%2的数据").arg(unit.CodeValue(), unit.NameValue()));
    KxMessageBox(QStringLiteral("数据文件：\n%1\n生成完毕！").arg(QDir::toNativeSeparators(path)),
                 MB_OK | MB_ICONINFORMATION);
    return true;
}

bool CheckUnitImportSource(CKxDatabase* db, const QString& path, const QString& modules)
{
    if (modules.isEmpty()) {
        KxMessageBox(QStringLiteral("未选择数据模块！"), MB_OK | MB_ICONERROR);
        return false;
    }
    CKxDatabase source;
    source.SetType(0);
    if (!source.Open(path))
        return false;
    // Only a database of type 0 is compared by file path. Canonical paths resolve links and
    // relative parts, so the same file reached by two spellings is still recognised.
    if (db->GetType() == 0 &&
        QFileInfo(source.GetDatabaseName(true)).canonicalFilePath() == QFileInfo(db->GetDatabaseName(true)).canonicalFilePath()) {
        KxMessageBox(QStringLiteral("源、目标数据文件相同！"), MB_OK | MB_ICONERROR);
        return false;
    }
    if (source.QueryInt(QStringLiteral("Select Max(PY) From SysTab")) != db->QueryInt(QStringLiteral("Select Max(PY) From SysTab"))) {
        KxMessageBox(QStringLiteral("该数据文件与目标数据文件年度不一致！"), MB_OK | MB_ICONERROR);
        return false;
    }
    // The test is one-sided: with the open file at month 5, a source at 4 is refused while 5 or 6
    // passes.
    if (source.QueryInt(QStringLiteral("Select Max(MM) From SysTab")) < db->QueryInt(QStringLiteral("Select Max(MM) From SysTab"))) {
        KxMessageBox(QStringLiteral("该数据文件与目标数据文件月结不一致！"), MB_OK | MB_ICONERROR);
        return false;
    }
    if (DataVersion(&source) != DataVersion(db)) {
        KxMessageBox(QStringLiteral("该数据文件与目标数据文件版本不一致！"), MB_OK | MB_ICONERROR);
        return false;
    }
    return CheckUnitImportPeriods(db, &source, modules);
}

bool ImportUnitData(CKxDw& unit, CKxDatabase* db, const KxImportChooser& choose)
{
    if (!RequireUnitRight())
        return false;
    KxUnitImportChoice choice;
    if (!choose(choice))
        return false;
    const QString target = unit.CodeValue();
    const QString s = choice.sourceUnit;
    CKxTabArray units;
    {
        CKxDatabase source;
        source.SetType(0);
        if (!source.Open(choice.path))
            return false;
        CKxDw reader;
        reader.LoadByKey(&source, 0, s, &units, CKxTab::MATCH_BRANCH, nullptr, -1);
        // An empty source unit means the whole file, which needs a record of its own to stand for
        // the target unit. It is built from the SysTab fields that ExportUnitTables fills and
        // placed first, with the file's own units after it.
        if (s.isEmpty()) {
            CKxDw own;
            own.NameValue() = source.QueryStringAndCount(QStringLiteral("Max(NA) From SysTab"));
            own.TextValue(own.FindColumn(QStringLiteral("JA"))) = GbkLeft(own.NameValue(), 20);
            own.TextValue(own.FindColumn(QStringLiteral("MAR"))) = source.QueryStringAndCount(QStringLiteral("Max(T1) From SysTab"));
            own.TextValue(own.FindColumn(QStringLiteral("MGR"))) = source.QueryStringAndCount(QStringLiteral("Max(KJ) From SysTab"));
            units.InsertAt(0, own);
        }
    }
    // A source unit the file does not hold would clear the target unit and bring nothing.
    if (units.IsEmpty()) {
        KxMessageBox(QStringLiteral("该单位没有数据！"), MB_OK | MB_ICONERROR);
        return false;
    }
    QString message;
    // Every unit is offered to every chosen module before the database is touched, so a refusal
    // costs nothing.
    for (const CKxTab& e : units) {
        const QString text = UnitRequestText(e.CodeValue(), s, target, choice.path, units);
        if (!BroadcastModuleOperation(8, text, &message, choice.modules))
            return false;
    }
    if (unit.LoadByKey(db, 0, target, nullptr, CKxTab::MATCH_KEY, nullptr, -1) <= 0)
        return false;
    // The rewritten target unit keeps its present parent; the parent that the source root had in
    // its own file has no meaning here.
    const QString parentCode = unit.ParentValue();
    QString captions;
    if (unit.CountReferences(db, 0, &captions) > 0 &&
        KxMessageBox(captions + QStringLiteral("\n目标单位的上述表中已有数据，要删除它吗？"),
                     MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES)
        return false;
    if (!db->CheckExclusive(false)) {
        KxMessageBox(QStringLiteral("目标数据文件还有别的人在使用！"), MB_OK | MB_ICONERROR);
        return false;
    }
    if (!KxBackupBeforeOperation()) {
        KxMessageBox(QStringLiteral("强制备份数据失败！"), MB_OK | MB_ICONERROR);
        return false;
    }
    // Read before the transaction starts, so a source that cannot be opened ends the import with
    // the target unchanged.
    CKxTabArray sourceOperators;
    {
        CKxDatabase source;
        source.SetType(0);
        if (!source.Open(choice.path))
            return false;
        CKxOperaters().SelectRecords(&source, 0, QString(), QString(), &sourceOperators);
    }
    // Each failure in the block below returns through this before Commit is reached, and its
    // message relies on the uncommitted transaction being undone.
    const auto fail = [] {
        KxMessageBox(QStringLiteral("导入单位数据失败，目标数据文件未作改动！"), MB_OK | MB_ICONERROR);
        return false;
    };
    {
        CKxTransaction tx(db);
        if (!tx.IsActive())
            return fail();
        if (!unit.ClearReferences(db, 0, true))
            return fail();
        CKxTabArray known;
        CKxOperaters().SelectRecords(db, 0, QString(), QString(), &known);
        for (const CKxTab& op : sourceOperators) {
            // An operator whose code already exists in the target is left as it is; the source's
            // record does not replace it.
            if (LookupOperator(op.CodeValue(), &known, CKxTab::MATCH_KEY, nullptr) > 0)
                continue;
            CKxOperaters copy;
            copy.CopyValuesFrom(op);
            if (!copy.InsertRecord(db, 0))
                return fail();
        }
        // Removes the target unit together with its present sub-units, as the loop below inserts
        // the target's code again and hangs the source's units below it.
        if (!db->ExecuteWithOptions(QStringLiteral("Delete From KXDW Where KNO Like ") + KxLikePrefix(target, db), QString(), 128,
                         true))
            return fail();
        for (const CKxTab& e : units) {
            CKxDw copy;
            copy.CopyValuesFrom(e);
            const QString code = e.CodeValue();
            copy.CodeValue() = target + code.mid(s.size());
            // The root takes the target's old parent, the others have their parent moved like
            // their code. With source "01" and target "0205", unit "010203" under "0102" becomes
            // "02050203" under "020502". In a whole-file import a top unit with an empty parent
            // lands directly under "0205".
            copy.ParentValue() = code == s ? parentCode : target + e.ParentValue().mid(s.size());
            if (!copy.InsertRecord(db, 0, 128))
                return fail();
            // The unit's record is inserted first, so it exists in the target when the modules
            // copy its data.
            if (!BroadcastModuleOperation(9, UnitRequestText(code, s, target, choice.path, units), &message,
                                          choice.modules))
                return fail();
        }
        if (!tx.Commit())
            return fail();
    }
    // The import is already committed at this point, so a failed reopening is reported but does
    // not turn the result into a failure.
    if (db->GetType() == 0 && !db->Reopen())
        KxMessageBox(QStringLiteral("重新打开数据库失败！"), MB_OK | MB_ICONERROR);
    // Refreshes the operator list shared by the program, which would otherwise lack the operators
    // just added.
    CKxOperaters().SelectRecords(db, 0, QString(), QString(), &KxTabState().Operators());
    CKxLogTask(0, unit.GetOption(nullptr, 11), QStringLiteral("导入单位%1的数据").arg(target));
    KxMessageBox(QStringLiteral("数据导入完毕！"), MB_OK | MB_ICONINFORMATION);
    return true;
}

bool ClearUnitData(CKxDw& unit, CKxDatabase* db)
{
    if (!RequireUnitRight())
        return false;
    CKxTransaction tx(db);
    // The conditions run in order: nothing is cleared without an active transaction, and a failed
    // clearing is never committed.
    if (!tx.IsActive() || !unit.ClearReferences(db, 0, true) || !tx.Commit()) {
        KxMessageBox(QStringLiteral("清空单位数据失败！"), MB_OK | MB_ICONERROR);
        return false;
    }
    CKxLogTask(0, unit.GetOption(nullptr, 11), QStringLiteral("清空单位(%1)%2的数据").arg(unit.CodeValue(), unit.NameValue()));
    return true;
}
