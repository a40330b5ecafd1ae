// Feeds arbitrary bytes to the archive unpacker as a downloaded archive. Any crash or
// sanitizer report is a fault; so is anything that lands outside the stage, a link in it, or
// a refused archive that leaves files behind.
//
//   build-fuzz/src/upgrade/fuzz_upgrade_unpacker fuzz/upgrade/corpus/unpacker

#include "ArchiveUnpacker.h"
#include "KxPath.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>

namespace {

QString Root()
{
    static QString root;
    if (root.isEmpty()) {
        QByteArray templ = QDir::tempPath().toUtf8() + "/kx-unpack-fuzz-XXXXXX";
        if (!::mkdtemp(templ.data()))
            abort();
        root = QString::fromUtf8(templ);
        // Empty again after every input: removed at the end.
        std::atexit([] { (void)::rmdir(QFile::encodeName(Root()).constData()); });
    }
    return root;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString root = Root();
    const QString stage = root + QStringLiteral("/stage");
    if (!QDir().mkpath(stage))
        abort();
    CArchiveUnpacker unpacker;
    unpacker.MaxTotalBytes = 1 << 20;
    unpacker.MaxEntries = 1000;
    QString reason;
    const bool ok = unpacker.UnpackBytes(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), stage, &reason);
    // Nothing beside the stage, no link inside it, nothing left of a refused archive.
    if (QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System) != QStringList{QStringLiteral("stage")})
        abort();
    QDirIterator it(stage, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    bool any = false;
    while (it.hasNext()) {
        const QFileInfo fi(it.next());
        any = true;
        if (fi.isSymLink() || !(fi.isDir() || fi.isFile()))
            abort();
    }
    if (!ok && any)
        abort();
    if (!DeleteFolderTree(stage))
        abort();
    return 0;
}
