// The book tree's context commands and the conversion of data files that older programs
// wrote under other extensions.

#include "BookDirTreeCtrl.h"

#include "AccountingApp.h"
#include "AppVersion.h"
#include "BookDirectory.h"
#include "FileNameCheck.h"
#include "KxCommandEvent.h"
#include "KxDatabase.h"
#include "KxMenus.h"
#include "KxNumber.h"
#include "KxPrompt.h"
#include "KxText.h"
#include "OdbcSources.h"
#include "OperatingEnvironment.h"
#include "RegistryKey.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QRegularExpression>

namespace {

// An application object of another class gives an empty list, which drops the conversion from the
// menu and makes OnConvertOldFiles return at once.
QString OtherDataFileExts()
{
    auto* app = dynamic_cast<CAccountingApp*>(&KxApp());
    return app ? app->GetOtherDataFileExts() : QString();
}

bool IsFourDigits(const QString& text)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{4}$"));
    return digits.match(text).hasMatch();
}

// Only names of an extension of letters and eight digits ever reach a statement.
bool IsPlainYearDatabase(const QString& name, const QString& ext)
{
    // The pattern alone would accept an extension of another length, so prefix and total length
    // are compared too. With extension abc, abc00012023 passes at 3 + 8 characters, while
    // abcd00012023 has 12 and fails.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z]{1,8}[0-9]{8}$"));
    return plain.match(name).hasMatch() && name.left(ext.size()).compare(ext, Qt::CaseInsensitive) == 0
        && name.size() == ext.size() + 8;
}

// The extensions among `exts` of year files at or below `folder`, in one walk.
void CollectOldExtensions(const QString& folder, const QStringList& exts, QStringList& found)
{
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (entry.isDir()) {
            CollectOldExtensions(entry.filePath(), exts, found);
        } else if (IsFourDigits(entry.completeBaseName())) {
            // `found` takes the spelling of `exts`, not that of the file, so that the caller's
            // case-sensitive contains() works: 2021.OLD is recorded as old.
            for (const QString& ext : exts)
                if (entry.suffix().compare(ext, Qt::CaseInsensitive) == 0 && !found.contains(ext))
                    found.append(ext);
        }
    }
}

} // namespace

bool CBookDirTree::IsYearSelected() const
{
    const QList<QTreeWidgetItem*> selected = selectedItems();
    if (selected.isEmpty())
        return false;
    // Folders may nest to any depth on the file kind, so the year image marks a year there; server
    // paths have a fixed depth.
    if (m_kind == 0)
        return GetItemImage(selected.first()) == 3;
    return GetSelectedPath().size() == (m_kind == 1 ? 4 : 3);
}

// ----- Commands -------------------------------------------------------------------------------

bool CBookDirTree::CheckCommand(int id) const
{
    // Outside a dialog every command is refused; commands such as carry-forward only emit a signal
    // and need a dialog to act on it.
    if (!qobject_cast<QDialog*>(window()))
        return false;
    if (id == ID_EDIT_COPY || id == ID_EDIT_CUT || id == ID_EDIT_PASTE)
        return false;
    const bool server = IsServerSelected();
    switch (id) {
    case ID_KX_OPEN:
    case ID_KX_DELETE:
    case kConvertKind:
    case kNewFromTemplate:
        return (m_kind != 0 && server) || IsYearSelected();
    case ID_KX_MODIFY:
        return m_kind != 0 && server;
    case kCarryForward:
        return IsCommandEnabled(ID_KX_NEW);
    default:
        return true;
    }
}

void CBookDirTree::AddContextMenuItems(QMenu* menu)
{
    KxInsertMenuItem(menu, ID_KX_OPEN, kCarryForward, QString::fromUtf8("年度结转"));
    if (!OtherDataFileExts().isEmpty())
        KxInsertMenuItem(menu, ID_EDIT_CUT, kConvertOld, QString::fromUtf8("转换不可见低版本数据文件"));
    KxInsertMenuItem(menu, ID_EDIT_CUT, kConvertKind,
                     FormatString("转换成%s数据文件 ...", m_kind != 0 ? QStringLiteral("Access") : QStringLiteral("SQL Server")));
    KxInsertMenuItem(menu, ID_EDIT_CUT, kNewFromTemplate, QString::fromUtf8("以此为模板新建数据文件 ..."));
    // The Cut item serves as the anchor for the insertions above, so the clipboard items may be
    // removed only after them.
    for (int id : {int(ID_EDIT_CUT), int(ID_EDIT_COPY), int(ID_EDIT_PASTE)})
        KxRemoveMenuItem(menu, id);
    // ModifySelected acts on server items only, so the entry is renamed for the server kinds and
    // removed for files, where no server item exists.
    if (m_kind != 0) {
        if (QAction* modify = KxFindMenuItem(menu, ID_KX_MODIFY))
            modify->setText(QString::fromUtf8("配置(&M)\tCtrl+M"));
    } else {
        KxRemoveMenuItem(menu, ID_KX_MODIFY);
    }
}

bool CBookDirTree::OnCommand(int id)
{
    switch (id) {
    case kConvertOld:
        OnConvertOldFiles();
        return true;
    case kCarryForward:
    case kConvertKind:
    case kNewFromTemplate:
        emit DialogCommand(id);
        return true;
    default:
        return CKxTreeCtrl::OnCommand(id);
    }
}

void CBookDirTree::AddRecord()
{
    emit NewRequested();
}

void CBookDirTree::Open()
{
    if (IsServerSelected())
        emit DialogCommand(ID_KX_OPEN);
    else
        emit OpenRequested();
}

void CBookDirTree::ModifySelected()
{
    if (IsServerSelected())
        emit DialogCommand(ID_KX_MODIFY);
}

void CBookDirTree::DeleteSelected()
{
    // The signals are split the other way round from Open: here the server has its own signal and
    // the year goes out as a command.
    if (IsServerSelected())
        emit DeleteServerRequested();
    else
        emit DialogCommand(ID_KX_DELETE);
}

// ----- Old data files ---------------------------------------------------------------------------

void CBookDirTree::OfferOldFileConversion()
{
    // Each kind has its own counter, for example ChangeOtherExtFile0 for files. It rises even when
    // no old files turn up: a stored 4 becomes 5 and gives the last offer, and from 5 on the
    // method returns at once.
    const QString name = QStringLiteral("ChangeOtherExtFile%1").arg(m_kind);
    QString value;
    CRegistryKey::GetString(HKEY_CURRENT_USER, GetAppRegistryKey(), name, value);
    const int offered = TextToInt(value);
    if (offered >= 5)
        return;
    // Counted before the offer: a setting that cannot be written only offers once more.
    if (!CRegistryKey::SetString(HKEY_CURRENT_USER, GetAppRegistryKey(), name, QString::number(offered + 1)))
        qWarning("The offer of the old-file conversion could not be counted");
    OnConvertOldFiles();
}

void CBookDirTree::OnConvertOldFiles()
{
    const QStringList exts = OtherDataFileExts().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (exts.isEmpty())
        return;
    // A server is asked once for the names of every old extension, not once an extension.
    QStringList serverNames;
    if (m_kind != 0) {
        const QString ext = GetDataFileExt();
        for (const QString& server : ListServers()) {
            CKxConnectInfo info(m_kind);
            info.server = server;
            if (m_env.m_connectInfo.server.compare(server, Qt::CaseInsensitive) == 0)
                info = m_env.m_connectInfo;
            CKxDatabase master(m_kind);
            if (!master.Open(QStringLiteral("master"), info))
                continue;
            QStringList found[1];
            // Names of the current extension are left out here; the exact test per old extension
            // follows in IsPlainYearDatabase.
            master.QueryStringColumns(QStringLiteral("Select datname From pg_database Where char_length(datname)=? "
                                                     "And substr(datname,1,?)<>? Order By datname"),
                                      QString(), QVariantList{int(ext.size()) + 8, int(ext.size()), ext.toLower()},
                                      found, 1);
            serverNames += found[0];
        }
    }
    QStringList fileExts;
    if (m_kind == 0)
        CollectOldExtensions(TrimTrailingChars(m_root, QStringLiteral("/\\")), exts, fileExts);
    for (const QString& ext : exts) {
        bool some = false;
        if (m_kind == 0) {
            some = fileExts.contains(ext);
        } else {
            for (const QString& name : serverNames)
                some = some || IsPlainYearDatabase(name, ext);
        }
        if (!some)
            continue;
        const QString where = m_kind != 0 ? QString::fromUtf8("目前数据库中")
                                          : FormatString("＜%s＞下", TrimTrailingChars(m_root, QStringLiteral("/\\")));
        // The first extension with a hit leads to the only question; the loop ends with it
        // whatever the answer.
        if (KxMessageBox(where + QString::fromUtf8("有低版本的不可见数据文件，要把它们转换成可见的吗？\n")
                             + QString::fromUtf8("注：此功能会被默认使用五次，以后若需使用，请使用右键菜单！"),
                         MB_YESNOCANCEL | MB_ICONQUESTION)
            == IDYES) {
            // Yes covers the whole list, not just the extension that led to the question. With
            // a;b;c and a first hit at b, all three are gone through, and a simply finds nothing.
            for (const QString& each : exts)
                ConvertOldFiles(false, each);
        }
        return;
    }
}

bool CBookDirTree::ConvertOldFiles(bool check, const QString& oldExt)
{
    if (m_kind == 0)
        return ConvertFolderFiles(check, oldExt, TrimTrailingChars(m_root, QStringLiteral("/\\")));
    bool found = false;
    for (const QString& server : ListServers()) {
        if (ConvertServerDatabases(check, oldExt, server)) {
            found = true;
            if (check)
                break;
        }
    }
    return check && found;
}

// Subfolders are finished while the entries are read, this folder's own files afterwards. Check
// mode leaves at the first old file and changes nothing. The listing is taken before a target
// folder is made, so a folder created here is not walked in the same pass.
bool CBookDirTree::ConvertFolderFiles(bool check, const QString& oldExt, const QString& folder)
{
    const QString ext = GetDataFileExt();
    const QDir dir(folder);
    bool hasCurrent = false;
    QStringList candidates;
    const QFileInfoList entries
        = dir.entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (entry.isDir()) {
            if (ConvertFolderFiles(check, oldExt, entry.filePath()) && check)
                return true;
            continue;
        }
        if (!IsFourDigits(entry.completeBaseName()))
            continue;
        if (entry.suffix().compare(ext, Qt::CaseInsensitive) == 0) {
            hasCurrent = true;
        } else if (entry.suffix().compare(oldExt, Qt::CaseInsensitive) == 0) {
            if (check)
                return true;
            // Only collected for now: whether a current file stands beside them is known after the
            // last entry.
            candidates.append(entry.fileName());
        }
    }
    if (check || candidates.isEmpty())
        return false;
    QString target = folder;
    if (hasCurrent) {
        // Beside the current years the old ones would take their names: they go one folder down.
        target = folder + QLatin1Char('/') + oldExt;
        // mkpath also succeeds for a folder that exists already. With 2023.new beside 2022.old,
        // the copy becomes old/2022.new.
        if (!QDir().mkpath(target))
            return false;
    }
    for (const QString& fileName : candidates) {
        const QString title = QFileInfo(fileName).completeBaseName();
        const QString oldFile = folder + QLatin1Char('/') + fileName;
        const QString newFile = FormatString("%s/%s.%s", target, title, ext);
        // Cancel counts as No: it skips this file and the loop goes on to the next.
        if (KxMessageBox(FormatString("执行转换\n%s\n", oldFile) + FormatString("------>\n%s\n", newFile)
                             + QString::fromUtf8("转换吗？"),
                         MB_YESNOCANCEL | MB_ICONQUESTION)
            != IDYES)
            continue;
        // An existing file of the new name is never overwritten.
        if (QFileInfo::exists(newFile) || !QFile::copy(oldFile, newFile))
            continue;
        // The old file is kept under a marked name; its base name is then more than four digits,
        // so later searches pass it over. A marked file left from before is removed first because
        // QFile::rename does not overwrite.
        const QString renamed = FormatString("%s/(转换前)%s", folder, fileName);
        QFile::remove(renamed);
        if (!QFile::rename(oldFile, renamed))
            qWarning("An old data file kept its name after its conversion");
    }
    return false;
}

bool CBookDirTree::ConvertServerDatabases(bool check, const QString& oldExt, const QString& server)
{
    CKxConnectInfo info(m_kind);
    info.server = server;
    if (m_env.m_connectInfo.server.compare(server, Qt::CaseInsensitive) == 0)
        info = m_env.m_connectInfo;
    info.database = QStringLiteral("master");
    const QString ext = GetDataFileExt();
    CKxDatabase master(m_kind);
    if (!master.Open(QStringLiteral("master"), info))
        return false;
    QStringList found[1];
    // A coarse filter by prefix and length; the strict test on letters and digits follows, because
    // accepted names are later joined into a statement as text.
    master.QueryStringColumns(QStringLiteral("Select datname From pg_database Where substr(datname,1,?)=? "
                                             "And char_length(datname)=? Order By datname"),
                              QString(), QVariantList{int(oldExt.size()), oldExt.toLower(), int(oldExt.size()) + 8},
                              found, 1);
    QStringList old;
    // Kept without the extension: abc00012023 is stored as 00012023, four characters of book code
    // and four of year.
    for (const QString& name : found[0])
        if (IsPlainYearDatabase(name, oldExt))
            old.append(name.mid(oldExt.size()));
    if (check || old.isEmpty())
        return check && !old.isEmpty();

    bool read = false;
    int rows = 0;
    // The greatest current name holds the highest book code, as digit codes of equal width sort as
    // text in number order. From new00072024 the code 0007 gives 8 as the next one to use; without
    // current databases counting starts at 1.
    const QString newest = master.QueryStringAndCount(
        QStringLiteral("max(datname) From pg_database Where substr(datname,1,?)=? And char_length(datname)=?"), QString(),
        {int(ext.size()), ext.toLower(), int(ext.size()) + 8}, &rows, 255, &read);
    if (!read)
        return false;
    int next = newest.isEmpty() ? 1 : TextToInt(newest.mid(ext.size(), 4)) + 1;
    // Each round settles one book: the inner loop takes out all years that share the first entry's
    // code, so the list shrinks and the loop ends.
    while (!old.isEmpty()) {
        const QString code = old.first().left(4);
        bool ok = false;
        const int current = master.QueryInt(QStringLiteral("Select Count(*) From pg_database Where substr(datname,1,?)=?"),
                                            QString(), {int(ext.size()) + 4, ext.toLower() + code}, &ok);
        // A count that could not be read is taken as a book in the way.
        QString newCode = code;
        // The code is chosen once per book, so its years stay together. If 0001 is taken and next
        // is 8, 00012022 and 00012023 become 00082022 and 00082023, and the next clash gets 0009.
        if (!ok || current > 0)
            newCode = ZeroPadInt(next++, 4);
        // No step in the loop head: removing an entry moves the following one to the same index,
        // so only skipped entries advance i.
        for (qsizetype i = 0; i < old.size();) {
            if (old[i].left(4) != code) {
                ++i;
                continue;
            }
            const QString oldName = oldExt.toLower() + old[i];
            const QString newName = ext + newCode + old[i].mid(4);
            // Removed before the question, so a refused or failed year is not asked again in this
            // run.
            old.removeAt(i);
            if (KxMessageBox(FormatString("执行转换\n%s\n", oldName) + FormatString("------>\n%s\n", newName)
                                 + QString::fromUtf8("转换吗？"),
                             MB_YESNOCANCEL | MB_ICONQUESTION)
                != IDYES)
                continue;
            CKxDatabase source(m_kind);
            CKxConnectInfo sourceInfo = info;
            sourceInfo.database = oldName;
            master.Close();
            const bool cloned = source.Open(oldName, sourceInfo) && source.CloneDatabase(newName);
            // Must be closed before the rename: PostgreSQL does not rename a database with open
            // sessions.
            source.Close();
            // The rename and the remaining years both need this connection, so the run stops when
            // it cannot be opened again.
            if (!master.Open(QStringLiteral("master"), info))
                return false;
            if (!cloned)
                continue;
            // The old database stays, renamed with a marker, so that it is never listed again.
            if (!master.ExecuteWithOptions(QStringLiteral("ALTER DATABASE ") + oldName + QStringLiteral(" RENAME TO ") + oldName
                                    + QStringLiteral("_converted"),
                                QString(), CKxDatabase::dbFailOnError, false))
                qWarning("An old database kept its name after its conversion");
        }
    }
    return false;
}
