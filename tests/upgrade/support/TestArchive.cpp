/*
 * Builds a zip or ustar archive in memory with libarchive. The writer is opened on a fixed buffer,
 * then every entry gets a header and, if it is a file with bytes, its data. Closing the writer
 * completes the archive, and the used part of the buffer is copied into the result.
 */
#include "TestArchive.h"

#include <archive.h>
#include <archive_entry.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <vector>

QByteArray MakeTestArchive(const QList<TestArchiveEntry>& entries, bool tar)
{
    std::vector<char> buffer(size_t(4) << 20);
    size_t used = 0;
    struct archive* a = archive_write_new();
    if (tar)
        archive_write_set_format_ustar(a);
    else
        archive_write_set_format_zip(a);
    // Asks for no padding of the last block, so the result ends where the format itself ends.
    archive_write_set_bytes_in_last_block(a, 1);
    if (archive_write_open_memory(a, buffer.data(), buffer.size(), &used) != ARCHIVE_OK) {
        archive_write_free(a);
        return QByteArray();
    }
    for (const TestArchiveEntry& e : entries) {
        struct archive_entry* entry = archive_entry_new();
        const QByteArray path = e.path.toUtf8();
        archive_entry_set_pathname(entry, path.constData());
        archive_entry_set_perm(entry, 0644);
        const QByteArray link = e.linkTarget.toUtf8();
        switch (e.kind) {
        case TestArchiveEntry::File:
            archive_entry_set_filetype(entry, AE_IFREG);
            // The size belongs to the header, so it has to be set before the header is written.
            archive_entry_set_size(entry, e.data.size());
            break;
        case TestArchiveEntry::Folder:
            archive_entry_set_filetype(entry, AE_IFDIR);
            archive_entry_set_perm(entry, 0755);
            break;
        case TestArchiveEntry::SymLink:
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink(entry, link.constData());
            break;
        case TestArchiveEntry::HardLink:
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_hardlink(entry, link.constData());
            // A hard link is a regular entry that names its target and carries no bytes of its
            // own.
            archive_entry_set_size(entry, 0);
            break;
        case TestArchiveEntry::Device:
            archive_entry_set_filetype(entry, AE_IFCHR);
            archive_entry_set_rdev(entry, makedev(1, 3));
            break;
        }
        archive_write_header(a, entry);
        if (e.kind == TestArchiveEntry::File && !e.data.isEmpty())
            archive_write_data(a, e.data.constData(), size_t(e.data.size()));
        archive_entry_free(entry);
    }
    // Closing writes the end of the archive, such as a zip's central directory, so it must come
    // before the buffer is copied by its used length.
    archive_write_close(a);
    archive_write_free(a);
    return QByteArray(buffer.data(), qsizetype(used));
}
