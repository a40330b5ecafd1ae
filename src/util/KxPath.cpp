/*
 * Answers questions about paths from their text and copies, deletes and measures folder trees on
 * disk. Path arguments go through PathSlashes before they are taken apart or opened, so the code
 * after it deals with "/" alone. Comparisons work on the split parts without looking at the disk,
 * so "." and ".." count as ordinary names there. The tree functions call themselves for each real
 * subfolder and hand a success flag or a byte sum back up. Nothing is kept between calls.
 */
#include "KxPath.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

namespace {

QString PathSlashes(const QString& path)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p;
}

// "/a//b/" → ["a", "b"].
QStringList PathParts(const QString& path)
{
    return PathSlashes(path).split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

QString PathFileName(const QString& path)
{
    const QString p = PathSlashes(path);
    return p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
}

bool PathIsAbsolute(const QString& path)
{
    return PathSlashes(path).startsWith(QLatin1Char('/'));
}

// Adds the owner's bits to those already set. Listing a folder needs read, and removing its
// entries needs write and execute.
void PathMakeWritable(const QString& path)
{
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner | QFileDevice::ReadOwner
                                    | QFileDevice::ExeOwner);
}

} // namespace

QString GetExePath()
{
    // applicationFilePath needs the application object; before it exists, the kernel's link to the
    // running program is resolved instead.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

QString GetParentPath(const QString& path)
{
    QString p = PathSlashes(path);
    // The size test keeps "/" from becoming empty. "/data/ab/" loses its last separator first and
    // so gives "/data", not "/data/ab".
    if (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    const qsizetype slash = p.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QString();
    return slash == 0 ? QStringLiteral("/") : p.left(slash);
}

QString GetFileExt(const QString& path)
{
    const QString name = PathFileName(path);
    // Only the last "." counts: "a.tar.gz" gives "GZ", and ".profile" gives "PROFILE".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1).toUpper();
}

QString GetFileBaseName(const QString& path)
{
    const QString name = PathFileName(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

bool IsPathUnderFolder(const QString& folder, const QString& path)
{
    const QStringList f = PathParts(folder);
    const QStringList p = PathParts(path);
    // Splitting drops the leading "/", so "/a" and "a" would otherwise look alike. The size test
    // also keeps p.at(i) below within range.
    if (PathIsAbsolute(folder) != PathIsAbsolute(path) || f.size() > p.size())
        return false;
    for (int i = 0; i < f.size(); ++i)
        if (f.at(i) != p.at(i))
            return false;
    return true;
}

QString MakeRelativePath(const QString& path, const QString& base)
{
    if (!PathIsAbsolute(path) || !PathIsAbsolute(base))
        return path;
    const QStringList p = PathParts(path);
    const QStringList b = PathParts(base);
    int common = 0;
    while (common < p.size() && common < b.size() && p.at(common) == b.at(common))
        ++common;
    // For "/a/b/x" against "/a/c" one part is common, so one "../" is followed by "b/x". "./"
    // appears only when the whole base matched, and then no "../" is added.
    QString out = common == b.size() ? QStringLiteral("./") : QString();
    for (int i = common; i < b.size(); ++i)
        out += QStringLiteral("../");
    out += p.mid(common).join(QLatin1Char('/'));
    return out;
}

QString ResolveFileName(const QString& name, const QString& folder)
{
    const QString n = PathSlashes(name);
    if (n.isEmpty())
        return name;
    if (PathIsAbsolute(n) && QFileInfo(n).isFile())
        return n;
    const QDir dir(PathSlashes(folder));
    if (!n.contains(QLatin1Char('/'))) {
        // Wildcards are matched only for a name without a separator; sorting by name settles which
        // of several matches is first.
        const QStringList matches = dir.entryList(QStringList{n}, QDir::Files | QDir::Hidden, QDir::Name);
        if (!matches.isEmpty())
            return dir.absoluteFilePath(matches.first());
    } else if (QFileInfo(dir.absoluteFilePath(n)).isFile()) {
        return dir.absoluteFilePath(n);
    }
    return name;
}

QString GetDefaultDataFolder()
{
    return QDir::homePath() + QStringLiteral("/岚衡泰数据");
}

QString GetSpecialFolder(int which)
{
    switch (which) {
    case 0:
        return QStringLiteral("/");
    case 1:
        return QStringLiteral("/usr/lib");
    case 2:
        return QStringLiteral("/opt");
    case 3:
        return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    case 4:
    case 5:
        return QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
    case 6:
        return QDir::tempPath();
    case 7:
        return QDir::currentPath();
    case 8:
        return QStringLiteral("/usr/share");
    default:
        return QString();
    }
}

bool DeleteFolderTree(const QString& folder)
{
    const QString path = PathSlashes(folder);
    const QFileInfo info(path);
    // The link test is needed because isDir follows links and would accept a link to a folder.
    if (info.isSymLink() || !info.isDir() || info.isRoot())
        return false;
    // Must come before the listing, since an unreadable folder would look empty.
    PathMakeWritable(path);
    // In the loop the call stands left of "&& ok", so one failure does not stop the remaining
    // entries from being tried.
    bool ok = true;
    QDir dir(path);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& e : entries) {
        const QString p = e.filePath();
        // A file goes once its folder is writable; its own protection does not matter here.
        if (e.isDir() && !e.isSymLink())
            ok = DeleteFolderTree(p) && ok;
        else
            ok = QFile::remove(p) && ok;
    }
    return ok && QDir().rmdir(path);
}

bool CopyFolderTree(const QString& source, const QString& target)
{
    const QString from = PathSlashes(source);
    const QString to = PathSlashes(target);
    const QFileInfo info(from);
    // Tested before exists(), which follows the link and is false when its target is gone.
    if (info.isSymLink()) {
        QFile::remove(to);
        return QFile::link(info.symLinkTarget(), to);
    }
    if (!info.exists())
        return false;
    if (!info.isDir()) {
        const QFileInfo existing(to);
        if (existing.isDir() && !existing.isSymLink())
            return false;
        // QFile::copy does not overwrite, so an old file must go first. A dangling link does not
        // count as existing and needs its own test.
        if (existing.exists() || existing.isSymLink()) {
            QFile::setPermissions(to, existing.permissions() | QFileDevice::WriteOwner);
            if (!QFile::remove(to))
                return false;
        }
        return QFile::copy(from, to);
    }
    const QFileInfo existing(to);
    // A link to a folder is refused as well, so copies do not land in the folder it points to.
    if (existing.exists() && (!existing.isDir() || existing.isSymLink()))
        return false;
    if (!existing.exists() && !QDir().mkpath(to))
        return false;
    bool ok = true;
    const QFileInfoList entries =
        QDir(from).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& e : entries)
        ok = CopyFolderTree(e.filePath(), to + QLatin1Char('/') + e.fileName()) && ok;
    return ok;
}

qint64 GetFolderSize(const QString& folder)
{
    QDir dir(PathSlashes(folder));
    if (!dir.exists() || !dir.isReadable())
        return 1;
    qint64 size = 0;
    const QFileInfoList entries = dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& e : entries) {
        // Skipping links keeps a link back to a parent from recursing endlessly.
        if (e.isSymLink())
            continue;
        // A subfolder that cannot be listed adds 1 to the sum.
        size += e.isDir() ? GetFolderSize(e.filePath()) : e.size();
    }
    return size;
}

qint64 GetPathSize(const QString& path, bool megabytes)
{
    const QFileInfo info(PathSlashes(path));
    if (!info.exists())
        return 0;
    const qint64 size = info.isDir() ? GetFolderSize(info.filePath()) : info.size();
    // Whole division drops the remainder: 1572864 bytes give 1, and anything under 1048576 gives
    // 0.
    return megabytes ? size / (1024 * 1024) : size;
}
