#pragma once
// Unpacks a downloaded archive (any format libarchive detects) into a folder the caller made
// for it alone. Only plain files and folders with relative paths inside are accepted: an
// absolute path, a "..", a link or device, or more bytes or entries than the limits refuse the
// whole archive, and what was written of it is removed again.

#include <QString>

#include <functional>

class CArchiveUnpacker
{
public:
    qint64 MaxTotalBytes = qint64(4) << 30;
    qint64 MaxEntries = 100000;
    // Called after each file written (the fault tests).
    std::function<void(const QString& path)> FileHook;

    // Unpacks `archive` into `target` (an existing, empty folder). TRUE when every entry was
    // written; otherwise `reason` says why and `target` is left empty.
    [[nodiscard]] bool Unpack(const QString& archive, const QString& target, QString* reason) const;
    // The same from bytes in memory (the fuzz target).
    [[nodiscard]] bool UnpackBytes(const QByteArray& bytes, const QString& target, QString* reason) const;

    // The entry's path as a clean relative path ("\" taken as "/", "." parts dropped); empty
    // when it is absolute, holds "..", or is empty.
    static QString SafeRelativePath(const QString& path);

private:
    bool UnpackOpened(struct archive* a, const QString& target, QString* reason) const;
};
