// Scheduled and pre-operation backups of the environment's data file.

#include "OperatingEnvironment.h"

#include "AppVersion.h"
#include "FileNameCheck.h"
#include "KxDatabase.h"
#include "KxDate.h"
#include "KxMDBBak.h"
#include "KxNumber.h"
#include "KxPath.h"
#include "KxPrompt.h"
#include "KxText.h"
#include "KxTransaction.h"
#include "RegistryKey.h"
#include "SysCsParam.h"

namespace {

// The last scheduled backup: SYSCSTAB Cs 0, CsN 1.
constexpr int kLastBackupGroup = 0;
constexpr int kLastBackupNumber = 1;

QString DefaultBackupFolder()
{
    return GetDefaultDataFolder() + QString::fromUtf8("/备份");
}

QString BackupSetting(const QString& name, bool* present)
{
    QString value;
    *present = CRegistryKey::GetString(HKEY_CURRENT_USER, GetAppRegistryKey(), name, value);
    return value;
}

// The book's name as a part of a file name: separators and the characters no file name may
// hold become "_", so that the name cannot lead the backup into another folder, and so do
// leading dots, which would hide the file.
QString FileNamePart(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c.unicode() < 0x20 || QStringLiteral("/\\:*?\"<>|").contains(c))
            out.append(u'_');
        else
            out.append(c);
    }
    for (qsizetype i = 0; i < out.size() && out.at(i) == u'.'; ++i)
        out[i] = u'_';
    return out;
}

bool WriteLastBackupDate(CKxDatabase* db, const QString& today)
{
    CKxTransaction tx(db);
    CSysCsParam p(db);
    if (!tx.IsActive() || !p.Delete(kLastBackupGroup, kLastBackupNumber))
        return false;
    p.Set(kLastBackupGroup, kLastBackupNumber, QString::fromUtf8("最近一次数据备份时间"), today);
    return p.Insert() && tx.Commit();
}

} // namespace

void COperatingEnvironment::LoadBackupSettings(int* mode, int* period, QString* folder)
{
    *mode = 1;
    *period = 1;
    folder->clear();
    bool present = false;
    QString value = BackupSetting(QStringLiteral("BakMode"), &present);
    if (present)
        *mode = TextToInt(value);
    value = BackupSetting(QStringLiteral("BakTime"), &present);
    if (present)
        *period = TextToInt(value);
    value = BackupSetting(QStringLiteral("BakPath"), &present);
    if (present)
        *folder = value;
    *folder = TrimChars(*folder);
    if (folder->isEmpty())
        *folder = DefaultBackupFolder();
}

bool COperatingEnvironment::SaveBackupSettings(int mode, int period, const QString& folder)
{
    const QString key = GetAppRegistryKey();
    bool ok = true;
    // Only values that differ from the defaults are kept; a value that was not there is
    // nothing to delete.
    for (const char* name : {"BakMode", "BakTime", "BakPath"}) {
        QString old;
        if (CRegistryKey::GetString(HKEY_CURRENT_USER, key, QLatin1String(name), old))
            ok = CRegistryKey::DeleteValue(HKEY_CURRENT_USER, key, QLatin1String(name)) && ok;
    }
    if (mode == 0)
        ok = CRegistryKey::SetString(HKEY_CURRENT_USER, key, QStringLiteral("BakMode"), QStringLiteral("0")) && ok;
    if (period != 1)
        ok = CRegistryKey::SetString(HKEY_CURRENT_USER, key, QStringLiteral("BakTime"), QString::number(period)) && ok;
    const QString trimmed = TrimTrailingChars(folder, QStringLiteral("/\\"));
    if (trimmed.compare(DefaultBackupFolder(), Qt::CaseInsensitive) != 0)
        ok = CRegistryKey::SetString(HKEY_CURRENT_USER, key, QStringLiteral("BakPath"), trimmed) && ok;
    return ok;
}

QString COperatingEnvironment::MakeBackupFileName(const QString& folder, const QString& bookName, int year)
{
    return FormatString("%s/%s%s_%d_%s.bak", TrimTrailingChars(folder, QStringLiteral("/\\")), FileNamePart(bookName),
                        FormatCurrentTime(QStringLiteral("%Y%m%d%H%M%S")), year, GetDataFileExt());
}

bool COperatingEnvironment::BackupDataFile(bool scheduled, QString* message)
{
    int mode = 1;
    int period = 1;
    QString folder;
    LoadBackupSettings(&mode, &period, &folder);
    if (scheduled && mode == 0)
        return false;
    CKxDatabase* db = GetDatabase();
    if (!db || !db->IsOpen())
        return false;

    CSysCsParam row(db);
    const QString last = row.Load(kLastBackupGroup, kLastBackupNumber) > 0 ? row.CsVal : QString();
    const QString today = FormatCurrentTime(QStringLiteral("%Y%m%d"));
    if (scheduled) {
        // A missing or malformed date starts the period from today.
        int y = 0;
        int m = 0;
        int d = 0;
        if (!ParseDateCode(last, y, m, d) || !QDate(y, m, d).isValid())
            return WriteLastBackupDate(db, today);
        if (!(last > today)) {
            const int days = GetDaysBetweenDates(last, today);
            const int needed = period == 0 ? 1 : period == 1 ? 7 : period == 2 ? 30 : 0;
            if (days < needed)
                return false;
        }
    }

    const bool folderReady = CFileNameCheck(folder).CreateFolder() == 1;
    bool written = false;
    QString fileName;
    {
        CKxBusyCursor busy;
        CKxMDBBak bak(db);
        fileName = MakeBackupFileName(folder, bak.UnitName, GetCurrentYear());
        if (folderReady)
            written = bak.SaveToFile(fileName);
        else
            KxMessageBox(FormatString("不能创建文件：\n%s", fileName), MB_OK | MB_ICONHAND);
    }
    QString text;
    if (scheduled)
        text = written ? FormatString("按例执行备份成功，备件：\n%s", fileName) : QString::fromUtf8("按例执行备份失败！");
    else
        text = written ? FormatString("执行此操作前，已为你作了一次数据备份，备件：\n%s", fileName)
                       : QString::fromUtf8("执行操作前备份数据失败！");
    if (message)
        *message = text;
    else
        KxMessageBox(text, MB_OK | (written ? MB_ICONINFORMATION : MB_ICONSTOP));
    if (!written)
        return false;
    // A schedule whose date could not be kept would back up at every start: say so.
    return !scheduled || WriteLastBackupDate(db, today);
}

bool COperatingEnvironment::BackupBeforeOperation()
{
    CKxDatabase* db = GetDatabase();
    if (!db || !db->IsOpen() || !db->CheckExclusiveMdb(true) || !db->CheckExclusiveServer(true))
        return false;
    QString copyName;
    const bool copied = db->SaveCopy(&copyName);
    KxMessageBox(copied ? FormatString("执行操作前系统已将数据文件原样拷贝成：＜%s＞！", copyName)
                        : QString::fromUtf8("执行操作前，原样拷贝当前数据文件失败！"),
                 MB_OK | MB_ICONINFORMATION);
    const bool backedUp = BackupDataFile(false, nullptr);
    // The file was opened for us alone by the check: others may open it again. A file that
    // cannot be opened again stops the operation.
    if (db->GetType() == 0 && !db->Reopen()) {
        KxMessageBox(FormatString("不能重新打开当前数据文件：\n%s", db->LastError()), MB_OK | MB_ICONHAND);
        return false;
    }
    if (copied && backedUp)
        return true;
    if (!copied && !backedUp)
        return false;
    return KxMessageBox(QString::fromUtf8("两种数据备份方法中只成功了一种，继续吗？"), MB_YESNOCANCEL | MB_ICONQUESTION) == IDYES;
}
