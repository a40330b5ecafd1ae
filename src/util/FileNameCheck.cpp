/*
 * Analyses a path into an optional computer name and folder levels, keeps one status code for it,
 * and creates or tests the folder on request. Analyse fills path, computer, levels and status
 * together, and the later checks start from them. Those checks set failure codes and leave
 * StatusValid only where it already stood, so after a failure another path has to be analysed
 * before they can pass. Disk facts come through a function pointer shared by all checkers, which
 * both free-space methods call with an existing level of the path.
 */
#include "FileNameCheck.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryFile>

#include <utility>

namespace {

// Characters that no file or folder name of the suite may hold, so that books and files
// named after units stay usable on every system the data may travel to.
const QString kFileNameForbidden = QStringLiteral("*?\"<>|:");

} // namespace

CFileNameCheck::CFileNameCheck(const QString& path)
{
    Analyse(path);
}

CFileNameCheck::~CFileNameCheck() = default;

void CFileNameCheck::Analyse(const QString& path)
{
    m_path = path;
    m_path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    m_computer.clear();
    m_levels.clear();
    if (m_path.isEmpty()) {
        m_status = StatusEmpty;
        return;
    }
    QString rest = m_path;
    // Tested ahead of the leading slash, since "C:\data" (by now "C:/data") would otherwise be
    // reported as StatusNoDrive. Only an ASCII letter counts as a drive.
    if (rest.size() >= 2 && rest.at(1) == QLatin1Char(':') && rest.at(0).isLetter() && rest.at(0).unicode() < 0x80) {
        m_status = StatusBadDrive;
        return;
    }
    // "//server/share/a" gives the computer "server" and leaves "/share/a" for the levels;
    // "//server" alone leaves no levels. A third slash straight after the first two means an empty
    // computer name, which is refused.
    if (rest.startsWith(QLatin1String("//"))) {
        rest = rest.mid(2);
        const qsizetype slash = rest.indexOf(QLatin1Char('/'));
        m_computer = slash < 0 ? rest : rest.left(slash);
        rest = slash < 0 ? QString() : rest.mid(slash);
        if (m_computer.isEmpty()) {
            m_status = StatusBadChars;
            return;
        }
    } else if (!rest.startsWith(QLatin1Char('/'))) {
        m_status = StatusNoDrive;
        return;
    }
    // Doubled and trailing slashes make no level. "/" therefore yields an empty list, is still
    // valid, and gives CreateFolder nothing to do.
    m_levels = rest.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QStringList names = m_levels;
    // The computer name must obey the same character rule. For a local path it is empty and passes
    // the loop untouched.
    names << m_computer;
    for (const QString& level : std::as_const(names)) {
        for (QChar c : level) {
            if (c.unicode() < 0x20 || kFileNameForbidden.contains(c)) {
                m_status = StatusBadChars;
                return;
            }
        }
    }
    m_status = StatusValid;
}

int CFileNameCheck::CheckExisting()
{
    // A network path is not looked up, and an earlier failure is returned as it was.
    if (m_status == StatusValid && m_computer.isEmpty()) {
        const QFileInfo info(m_path);
        if (info.exists() && !info.isDir())
            m_status = StatusExists;
    }
    return m_status;
}

int CFileNameCheck::CreateFolder()
{
    if (m_status != StatusValid)
        return m_status;
    if (!m_computer.isEmpty()) {
        m_status = StatusCannotCreate;
        return m_status;
    }
    // The path is rebuilt from the top because mkdir makes a single level and needs its parent:
    // "/a/b" is tried as "/a", then "/a/b". Levels made before a failure stay on disk.
    QString current;
    for (const QString& level : std::as_const(m_levels)) {
        current += QLatin1Char('/') + level;
        const QFileInfo info(current);
        if (info.isDir())
            continue;
        if (info.exists() || !QDir().mkdir(current)) {
            m_status = StatusCannotCreate;
            return m_status;
        }
    }
    return m_status;
}

int CFileNameCheck::CreateFolder(const QString& path)
{
    Analyse(path);
    return CreateFolder();
}

int CFileNameCheck::GetStatusText(QString& text) const
{
    text = StatusText(m_status);
    return m_status;
}

QString CFileNameCheck::StatusText(int status)
{
    switch (status) {
    case StatusValid:
        return QString();
    case StatusEmpty:
        return QStringLiteral("文件名为空！");
    case StatusExists:
        return QStringLiteral("文件名已存在！");
    case StatusOtherComputer:
        return QStringLiteral("非本机文件名！");
    case StatusBadDrive:
        return QStringLiteral("文件名中含有无效驱动器名！");
    case StatusNoDrive:
        return QStringLiteral("文件名无驱动器名！");
    case StatusBadChars:
        return QStringLiteral("文件名中不能含有下列字符：* ? \" < > | :");
    case StatusNoCurrentFolder:
        return QStringLiteral("当前路径不存在！");
    case StatusNoParentFolder:
        return QStringLiteral("此文件夹的父文件夹不存在！");
    case StatusNoSpace:
        return QStringLiteral("磁盘空间不够！");
    case StatusCannotCreate:
        return QStringLiteral("创建文件夹失败！");
    default:
        return QStringLiteral("文件名无效！");
    }
}

namespace {

// An invalid filesystem returns the default facts, whose valid flag is false. The type is put in
// lower case because CheckFreeSpace compares it with lower-case names.
CFileNameCheck::StorageFacts FileNameCheckStorage(const QString& path)
{
    CFileNameCheck::StorageFacts facts;
    QStorageInfo info(path);
    if (!info.isValid())
        return facts;
    facts.valid = true;
    facts.type = QString::fromLatin1(info.fileSystemType()).toLower();
    facts.readOnly = info.isReadOnly();
    facts.freeBytes = info.bytesAvailable();
    return facts;
}

// Holds for the whole process and is never null, as SetStorageProbe puts the default back when
// given null.
CFileNameCheck::StorageProbe g_storageProbe = &FileNameCheckStorage;

// The nearest level of `path` that exists (the path itself when it does).
QString FileNameCheckExistingLevel(const QString& path)
{
    QString p = QDir::cleanPath(path);
    while (!p.isEmpty() && !QFileInfo::exists(p)) {
        // Drops one level per round: with only "/data" present, "/data/new/x" goes to "/data/new"
        // and then "/data". A slash at position 0 must be kept as "/", since left(0) would give an
        // empty text.
        const qsizetype slash = p.lastIndexOf(QLatin1Char('/'));
        if (slash < 0)
            return QString();
        p = slash == 0 ? QStringLiteral("/") : p.left(slash);
    }
    return p;
}

// Creating, writing and renaming a file is what an installation does in the folder.
bool FileNameCheckProbe(const QString& folder)
{
    QTemporaryFile probe(folder + QStringLiteral("/.kx-probe-XXXXXX"));
    // The flush forces the bytes out of the buffer, so a write that fails late is noticed here. On
    // this early return the temporary file removes itself.
    if (!probe.open() || probe.write("probe", 5) != 5 || !probe.flush())
        return false;
    const QString renamed = probe.fileName() + QStringLiteral(".r");
    if (!probe.rename(renamed))
        return false;
    // From here the file is deleted by hand, so that the right to delete is part of the answer
    // too.
    probe.setAutoRemove(false);
    probe.close();
    return QFile::remove(renamed);
}

} // namespace

void CFileNameCheck::SetStorageProbe(StorageProbe probe)
{
    g_storageProbe = probe ? probe : &FileNameCheckStorage;
}

// Runs from the cheapest test to the one that writes to disk, and stops at the first failure. Free
// space is cut to whole megabytes before the comparison: 100.9 MB free counts as 100 and does not
// satisfy a need of 100.
int CFileNameCheck::CheckFreeSpace(double megabytesNeeded)
{
    CheckExisting();
    if (m_status != StatusValid)
        return m_status;
    if (!m_computer.isEmpty()) {
        m_status = StatusOtherComputer;
        return m_status;
    }
    const QString existing = FileNameCheckExistingLevel(m_path);
    // The nearest existing level can be a file, as in "/data/f/x" where "f" is one; no folder can
    // be made below it.
    if (existing.isEmpty() || !QFileInfo(existing).isDir()) {
        m_status = StatusCannotCreate;
        return m_status;
    }
    const StorageFacts facts = g_storageProbe(existing);
    static const QStringList network = {QStringLiteral("nfs"), QStringLiteral("nfs4"), QStringLiteral("cifs"),
                                        QStringLiteral("smb3"), QStringLiteral("smbfs"), QStringLiteral("fuse.sshfs")};
    static const QStringList optical = {QStringLiteral("iso9660"), QStringLiteral("udf")};
    // The network test comes first, so a read-only network folder is reported as another computer
    // and not as a bad drive. Invalid facts with an empty type fall through to the next branch.
    if (network.contains(facts.type) || facts.type.startsWith(QLatin1String("nfs"))) {
        m_status = StatusOtherComputer;
    } else if (!facts.valid || facts.readOnly || optical.contains(facts.type)) {
        m_status = StatusBadDrive;
    } else if (!FileNameCheckProbe(existing)) {
        // The probe file is written only once network, read-only and optical filesystems are ruled
        // out.
        m_status = StatusCannotCreate;
    } else if (!(double(facts.freeBytes / (1024 * 1024)) > megabytesNeeded)) {
        // Equal is not enough.
        m_status = StatusNoSpace;
    }
    return m_status;
}

qint64 CFileNameCheck::GetFreeMegabytes(const QString& path)
{
    const QString existing = FileNameCheckExistingLevel(path);
    if (existing.isEmpty())
        return 0;
    const StorageFacts facts = g_storageProbe(existing);
    return facts.valid ? facts.freeBytes / (1024 * 1024) : 0;
}

// The status changes only on failure; success leaves whatever the analysed path had.
QString CFileNameCheck::GetCurrentFolder()
{
    const QString current = QDir::currentPath();
    if (current.isEmpty() || !QFileInfo(current).isDir()) {
        m_status = StatusNoCurrentFolder;
        return QString();
    }
    return current;
}

// Works on its argument and not on the analysed path, though a failure overwrites this object's
// status. With the current folder "/home/u", "docs/a.txt" gives "/home/u/docs".
QString CFileNameCheck::GetParentFolder(const QString& path)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (p.isEmpty()) {
        m_status = StatusEmpty;
        return QString();
    }
    if (!p.startsWith(QLatin1Char('/'))) {
        // When this fails, the status is already set by GetCurrentFolder.
        const QString current = GetCurrentFolder();
        if (current.isEmpty())
            return QString();
        p = current + QLatin1Char('/') + p;
    }
    p = QDir::cleanPath(p);
    if (p == QLatin1String("/") || (p.startsWith(QLatin1String("//")) && p.indexOf(QLatin1Char('/'), 2) < 0)) {
        m_status = StatusNoParentFolder;
        return QString();
    }
    const qsizetype slash = p.lastIndexOf(QLatin1Char('/'));
    // "/a" has its only slash at position 0, and its parent is the root, not an empty text.
    return slash == 0 ? QStringLiteral("/") : p.left(slash);
}
