/*
 * Keeps a text record of what an installation placed and takes it away again from that record.
 * Append() writes one line to the file and then adds the same record to m_records, while Load()
 * rebuilds that list from the file. Uninstall() loads afresh, handles files, entries and types in
 * recorded order and collects the folders for last. Snapshot() and Restore() let a caller bring
 * the file and the list back to an earlier state.
 */
#include "UninstallManifest.h"

#include "KxPath.h"
#include "SetupHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>

#include <fcntl.h>
#include <unistd.h>

namespace {

// What the uninstaller may remove outside the program folder: desktop entries, menu files and
// the desktop's type files, in the user's own folders.
bool ManifestIsDesktopFile(const QString& path)
{
    const QString ext = GetFileExt(path);
    if (ext != QLatin1String("DESKTOP") && ext != QLatin1String("DIRECTORY") && ext != QLatin1String("MENU"))
        return false;
    // A standard folder that Qt cannot name comes back empty and is skipped below, so it never
    // counts as a match.
    const QString folders[] = {QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation),
                               QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation),
                               QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)};
    for (const QString& f : folders)
        if (!f.isEmpty() && IsPathUnderFolder(f, path))
            return true;
    return false;
}

} // namespace

CUninstallManifest::CUninstallManifest(const QString& programFolder)
    : m_folder(QDir::cleanPath(programFolder))
{
}

QString CUninstallManifest::FileName()
{
    return QStringLiteral("uninstall.manifest");
}

QString CUninstallManifest::GetPath() const
{
    return m_folder + QLatin1Char('/') + FileName();
}

bool CUninstallManifest::Load()
{
    m_records.clear();
    QFile file(GetPath());
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        if (line.size() < 3 || line.at(1) != QLatin1Char('\t'))
            continue; // a line cut short by a crash
        Record r;
        r.kind = char(line.at(0).toLatin1());
        // value() gives an empty string for a missing field, so "F", tab, "/p/a" loads as path
        // "/p/a" with an empty extra.
        const QStringList parts = line.mid(2).split(QLatin1Char('\t'));
        r.path = parts.value(0);
        r.extra = parts.value(1);
        m_records.append(r);
    }
    return true;
}

bool CUninstallManifest::Append(char kind, const QString& path, const QString& extra)
{
    // Tab and newline are the separators of the format; a path holding one would be read back as
    // other fields or records.
    if (path.contains(QLatin1Char('\n')) || path.contains(QLatin1Char('\t')) || extra.contains(QLatin1Char('\n')))
        return false;
    QByteArray line;
    line += kind;
    line += '\t';
    line += path.toUtf8();
    if (!extra.isEmpty()) {
        line += '\t';
        line += extra.toUtf8();
    }
    line += '\n';
    // O_CREAT makes the file but not its folder, so the program folder must exist before the first
    // record.
    const int fd = ::open(QFile::encodeName(GetPath()).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    // The whole line goes out in one write, and a short write or a failed fsync counts as failure.
    // The list in memory then stays without the record.
    const bool ok = ::write(fd, line.constData(), size_t(line.size())) == ssize_t(line.size()) && ::fsync(fd) == 0;
    ::close(fd);
    if (ok)
        m_records.append(Record{kind, path, extra});
    return ok;
}

QByteArray CUninstallManifest::Snapshot() const
{
    QFile file(GetPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool CUninstallManifest::Restore(const QByteArray& snapshot)
{
    // An absent file gives an empty snapshot, so empty here means that there was no manifest, and
    // the present one is removed.
    if (snapshot.isEmpty()) {
        const bool ok = !QFile::exists(GetPath()) || QFile::remove(GetPath());
        m_records.clear();
        return ok;
    }
    // QSaveFile replaces the manifest at commit(), so a write that fails midway leaves the
    // existing file as it was.
    QSaveFile file(GetPath());
    if (!file.open(QIODevice::WriteOnly) || file.write(snapshot) != snapshot.size() || !file.commit())
        return false;
    return Load();
}

bool CUninstallManifest::Uninstall(QStringList* left)
{
    if (!Load())
        return false;
    bool ok = true;
    const auto fail = [&](const QString& what) {
        ok = false;
        if (left)
            left->append(what);
    };
    QStringList folders;
    for (const Record& r : std::as_const(m_records)) {
        switch (r.kind) {
        case KindFile:
            // A record naming something outside the program folder, or the program folder itself,
            // is reported and not removed.
            if (!IsPathUnderFolder(m_folder, r.path) || QDir::cleanPath(r.path) == m_folder) {
                fail(r.path);
                break;
            }
            // A real folder recorded as a file is passed over without a failure; a link to a
            // folder goes on and is removed as a link.
            if (QFileInfo(r.path).isDir() && !QFileInfo(r.path).isSymLink())
                break;
            // exists() follows links and is false for a dangling one, hence the second test. A
            // file already gone is no failure.
            if ((QFileInfo::exists(r.path) || QFileInfo(r.path).isSymLink()) && !QFile::remove(r.path))
                fail(r.path);
            break;
        case KindEntry:
            if (!ManifestIsDesktopFile(r.path))
                fail(r.path);
            else if (QFileInfo::exists(r.path) && !QFile::remove(r.path))
                fail(r.path);
            break;
        case KindType:
            if (!UnregisterFileType(r.path, r.extra, QString()))
                fail(r.path);
            break;
        case KindFolder:
            folders.append(QDir::cleanPath(r.path));
            break;
        default:
            break;
        }
    }
    // Deepest first; a folder that still holds something (a data file, a user's file) stays.
    std::sort(folders.begin(), folders.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    folders.removeDuplicates();
    // The manifest lies in the program folder, so it must go before the rmdir calls, which remove
    // empty folders only.
    QFile::remove(GetPath());
    for (const QString& f : std::as_const(folders)) {
        // ManifestIsDesktopFile() judges files by their extension, so a made-up entry name stands
        // in to test the folder.
        if (!IsPathUnderFolder(m_folder, f) && !ManifestIsDesktopFile(f + QStringLiteral("/x.desktop")))
            continue;
        QDir().rmdir(f);
    }
    QDir().rmdir(m_folder);
    m_records.clear();
    return ok;
}
