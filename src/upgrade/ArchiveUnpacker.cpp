/*
 * Unpacks an archive in one pass, from a file or from memory, through one shared loop. For each
 * entry the loop checks kind, path and declared size before it creates anything, then counts the
 * real bytes while copying. A refusal inside the loop empties the target folder, so entries
 * written earlier do not stay as a half result. An archive that cannot be opened is refused before
 * the loop, with the target untouched.
 */
#include "ArchiveUnpacker.h"

#include "KxPath.h"

#include <QDir>
#include <QFile>

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <unistd.h>

#include <memory>

namespace {

// Lets unique_ptr free the reader on every return path; archive_read_free closes it too.
struct ArchiveReleaser
{
    void operator()(struct archive* a) const { archive_read_free(a); }
};

struct archive* NewReader()
{
    struct archive* a = archive_read_new();
    archive_read_support_filter_all(a);
    archive_read_support_format_all(a);
    return a;
}

// write() may take less than asked: if 40000 of 65536 bytes go out, the next turn writes the other
// 25536.
bool WriteAll(int fd, const char* data, size_t n)
{
    while (n > 0) {
        const ssize_t w = ::write(fd, data, n);
        if (w < 0)
            return false;
        data += w;
        n -= size_t(w);
    }
    return true;
}

// Removes what is in the folder but keeps the folder itself, which belongs to the caller. Hidden
// and System are needed to list dot files and broken links too.
void EmptyFolder(const QString& folder)
{
    QDir dir(folder);
    const QFileInfoList items = dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo& fi : items) {
        // isDir() follows links, so a link to a folder is sorted out here and removed as a link,
        // leaving the folder it points to alone.
        if (fi.isDir() && !fi.isSymLink()) {
            if (!DeleteFolderTree(fi.absoluteFilePath())) {
                // Left for the caller's removal of the whole stage.
            }
        } else {
            QFile::remove(fi.absoluteFilePath());
        }
    }
}

} // namespace

// Backslashes are turned first, so the checks below see one kind of separator and "..\x" is caught
// like "../x". "a\.\b//c.txt" gives "a/b/c.txt"; "/etc/x", "C:\x" and "a/../b" give an empty
// string, the last even though it would stay inside.
QString CArchiveUnpacker::SafeRelativePath(const QString& path)
{
    QString p = path;
    p.replace(QChar('\\'), QChar('/'));
    if (p.startsWith(QChar('/')) || (p.size() >= 2 && p.at(1) == QChar(':')))
        return QString();
    QStringList parts;
    for (const QString& part : p.split(QChar('/'), Qt::SkipEmptyParts)) {
        if (part == QStringLiteral("."))
            continue;
        if (part == QStringLiteral(".."))
            return QString();
        parts << part;
    }
    return parts.join(QChar('/'));
}

bool CArchiveUnpacker::Unpack(const QString& archive, const QString& target, QString* reason) const
{
    std::unique_ptr<struct archive, ArchiveReleaser> a(NewReader());
    const QByteArray path = QFile::encodeName(archive);
    if (archive_read_open_filename(a.get(), path.constData(), 1 << 16) != ARCHIVE_OK) {
        if (reason)
            *reason = QStringLiteral("无法读取压缩包：") + QString::fromLocal8Bit(archive_error_string(a.get()));
        return false;
    }
    return UnpackOpened(a.get(), target, reason);
}

bool CArchiveUnpacker::UnpackBytes(const QByteArray& bytes, const QString& target, QString* reason) const
{
    std::unique_ptr<struct archive, ArchiveReleaser> a(NewReader());
    if (archive_read_open_memory(a.get(), bytes.constData(), size_t(bytes.size())) != ARCHIVE_OK) {
        if (reason)
            *reason = QStringLiteral("无法读取压缩包");
        return false;
    }
    return UnpackOpened(a.get(), target, reason);
}

bool CArchiveUnpacker::UnpackOpened(struct archive* a, const QString& target, QString* reason) const
{
    // Every refusal in the loop must go through here, so that the reason is set and the target
    // emptied together. `reason` may be null.
    auto fail = [&](const QString& why) {
        if (reason)
            *reason = why;
        EmptyFolder(target);
        return false;
    };
    const QDir root(target);
    qint64 total = 0;
    qint64 count = 0;
    qint64 files = 0;
    QByteArray buffer(1 << 16, '\0');
    for (;;) {
        struct archive_entry* entry = nullptr;
        const int r = archive_read_next_header(a, &entry);
        if (r == ARCHIVE_EOF)
            break;
        // Also refuses entries for which libarchive only gives a warning.
        if (r != ARCHIVE_OK)
            return fail(QStringLiteral("压缩包已损坏：") + QString::fromLocal8Bit(archive_error_string(a)));
        if (++count > MaxEntries)
            return fail(QStringLiteral("压缩包中的文件过多"));
        const char* utf8 = archive_entry_pathname_utf8(entry);
        // The UTF-8 name is null when libarchive cannot convert it; the raw name is then read in
        // the local encoding.
        const QString name = utf8 ? QString::fromUtf8(utf8) : QString::fromLocal8Bit(archive_entry_pathname(entry));
        // A hard link can carry the type of a regular file, so the type check below would not be
        // enough.
        if (archive_entry_symlink(entry) || archive_entry_hardlink(entry))
            return fail(QStringLiteral("压缩包中有链接：") + name);
        const auto type = archive_entry_filetype(entry);
        if (type != AE_IFREG && type != AE_IFDIR)
            return fail(QStringLiteral("压缩包中有链接或设备：") + name);
        const QString rel = SafeRelativePath(name);
        // Nothing is left of the path when it was refused or names the root itself. A folder entry
        // such as "./" is skipped; a file with an empty path refuses the archive.
        if (rel.isEmpty()) {
            if (type == AE_IFDIR && !name.contains(QStringLiteral("..")) && !name.startsWith(QChar('/')))
                continue; // "./" alone
            return fail(QStringLiteral("压缩包中有不允许的路径：") + name);
        }
        // Compared with what remains, so that a huge declared size cannot overflow a sum. With 1
        // GiB used of the default 4, an entry declaring more than 3 is refused before its file
        // exists. The size may be missing, so the copy loop counts again.
        if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > MaxTotalBytes - total)
            return fail(QStringLiteral("压缩包超过大小限制"));
        const QString full = root.filePath(rel);
        if (type == AE_IFDIR) {
            if (!root.mkpath(rel))
                return fail(QStringLiteral("无法建立文件夹：") + rel);
            continue;
        }
        const int slash = rel.lastIndexOf(QChar('/'));
        // An archive need not list a folder before the files in it.
        if (slash > 0 && !root.mkpath(rel.left(slash)))
            return fail(QStringLiteral("无法建立文件夹：") + rel.left(slash));
        // Only "executable or not" is taken from the archive: 0700 becomes 0755 and 0600 becomes
        // 0644, less the process's umask. Set-user-id and similar bits are dropped.
        const mode_t mode = (archive_entry_perm(entry) & 0111) ? 0755 : 0644;
        ++files;
        // O_EXCL makes a second entry with the same path fail instead of overwriting the first.
        const int fd = ::open(QFile::encodeName(full).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0)
            return fail(QStringLiteral("无法写入文件：") + rel);
        bool ok = true;
        QString why;
        for (;;) {
            const la_ssize_t n = archive_read_data(a, buffer.data(), size_t(buffer.size()));
            if (n == 0)
                break;
            if (n < 0) {
                ok = false;
                why = QStringLiteral("压缩包已损坏：") + QString::fromLocal8Bit(archive_error_string(a));
                break;
            }
            total += n;
            if (total > MaxTotalBytes) {
                ok = false;
                why = QStringLiteral("压缩包超过大小限制");
                break;
            }
            if (!WriteAll(fd, buffer.constData(), size_t(n))) {
                ok = false;
                why = QStringLiteral("无法写入文件：") + rel;
                break;
            }
        }
        // close() can report a write error that came late. An earlier reason is kept.
        if (::close(fd) != 0 && ok) {
            ok = false;
            why = QStringLiteral("无法写入文件：") + rel;
        }
        if (!ok)
            return fail(why);
        if (FileHook)
            FileHook(rel);
    }
    // An archive that is empty or holds only folders counts as a failure.
    if (files == 0)
        return fail(QStringLiteral("压缩包中没有文件"));
    return true;
}
