/*
 * Builds small archives in memory, unpacks them into folders of the test's own and compares the
 * whole folder tree with what is expected. The rule checked throughout is all or nothing: a good
 * archive lands complete, while one bad entry, damaged bytes or an archive without files gives
 * false and leaves the target empty. Refused entries are looked for outside the target too, since
 * a wrong path would write there. MakeTestArchive supplies the bytes, which go in either through a
 * file on disk with Unpack or directly with UnpackBytes.
 */
#include "ArchiveUnpacker.h"
#include "KxTestEnv.h"
#include "TestArchive.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace {

// Lists everything below the folder by relative path. Hidden and System are included so that a
// stray dot file or a link pointing nowhere cannot go unnoticed. The result is sorted because
// QDirIterator promises no order.
QStringList Tree(const QString& folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(folder).relativeFilePath(it.next());
    out.sort();
    return out;
}

// mkpath also succeeds for a folder that already exists and does not empty it, so a caller needs a
// name not used before.
QString FreshFolder(const QString& name)
{
    const QString path = KxTest::TempPath(name);
    QDir().mkpath(path);
    return path;
}

} // namespace

TEST(ArchiveUnpacker, PlainFilesAndFoldersLandInTheTarget)
{
    // The last entry has a leading ./ and a backslash: it must arrive as 帮助/说明.txt, with its
    // folder created although no entry names it. The lib/ entry is a folder of its own.
    const QByteArray zip = MakeTestArchive({{QStringLiteral("Tavq"), QByteArray("new program")},
                                            {QStringLiteral("lib/"), {}, TestArchiveEntry::Folder},
                                            {QStringLiteral("lib/libkx.so"), QByteArray("library")},
                                            {QStringLiteral("./帮助\\说明.txt"), QByteArray("help")}});
    ASSERT_FALSE(zip.isEmpty());
    // The name ends in .rar although the content is not RAR, so the unpacker must go by the bytes
    // and not by the extension.
    const QString archive = KxTest::TempPath(QStringLiteral("Tavq.rar"));
    QFile f(archive);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(zip), zip.size());
    // Closing writes out what is still buffered; Unpack opens the file by its path and would
    // otherwise read it incomplete.
    f.close();
    const QString stage = FreshFolder(QStringLiteral("stage"));
    QString reason;
    ASSERT_TRUE(CArchiveUnpacker().Unpack(archive, stage, &reason)) << reason.toStdString();
    EXPECT_EQ(Tree(stage), (QStringList{QStringLiteral("Tavq"), QStringLiteral("lib"), QStringLiteral("lib/libkx.so"),
                                        QStringLiteral("帮助"), QStringLiteral("帮助/说明.txt")}));
    QFile prog(stage + QStringLiteral("/Tavq"));
    ASSERT_TRUE(prog.open(QIODevice::ReadOnly));
    EXPECT_EQ(prog.readAll(), QByteArray("new program"));
}

TEST(ArchiveUnpacker, UnsafeEntriesRefuseTheWholeArchive)
{
    const TestArchiveEntry good{QStringLiteral("Tavq"), QByteArray("new program")};
    // A limit of 0 keeps the unpacker's own MaxTotalBytes. The tar flag picks the format; the
    // cases with links, a device or an absolute path use it.
    struct Case { const char* what; QList<TestArchiveEntry> entries; bool tar; qint64 limit; };
    const Case cases[] = {
        {"parent folder", {good, {QStringLiteral("../x"), QByteArray("out")}}, false, 0},
        {"parent inside a path", {good, {QStringLiteral("lib/../../x"), QByteArray("out")}}, false, 0},
        {"parent with backslashes", {good, {QStringLiteral("..\\x"), QByteArray("out")}}, false, 0},
        {"absolute path", {good, {QStringLiteral("/tmp/kx-upgrade-abs"), QByteArray("out")}}, true, 0},
        {"drive letter", {good, {QStringLiteral("C:/x"), QByteArray("out")}}, false, 0},
        {"symbolic link", {good, {QStringLiteral("lnk"), {}, TestArchiveEntry::SymLink, QStringLiteral("/etc")}}, true, 0},
        {"link then a file through it",
         {{QStringLiteral("lnk"), {}, TestArchiveEntry::SymLink, QStringLiteral("..")}, {QStringLiteral("lnk/x"), QByteArray("o")}}, true, 0},
        {"hard link", {good, {QStringLiteral("hard"), {}, TestArchiveEntry::HardLink, QStringLiteral("Tavq")}}, true, 0},
        {"device", {good, {QStringLiteral("null"), {}, TestArchiveEntry::Device}}, true, 0},
        {"past the size limit", {good, {QStringLiteral("big"), QByteArray(5000, 'b')}}, false, 4096},
        {"same file twice", {good, good}, false, 0},
    };
    for (const Case& c : cases) {
        // The target is a subfolder, so that an escape by one level is still seen: ../x would
        // become x next to stage. The link case aims at the same place, as lnk points to .. and
        // lnk/x would follow it.
        const QString base = FreshFolder(QString::fromUtf8(c.what));
        const QString stage = base + QStringLiteral("/stage");
        ASSERT_TRUE(QDir().mkpath(stage));
        CArchiveUnpacker unpacker;
        // The size case allows 4096 bytes, while its entries hold 11 + 5000.
        if (c.limit > 0)
            unpacker.MaxTotalBytes = c.limit;
        const QByteArray bytes = MakeTestArchive(c.entries, c.tar);
        ASSERT_FALSE(bytes.isEmpty()) << c.what;
        QString reason;
        EXPECT_FALSE(unpacker.UnpackBytes(bytes, stage, &reason)) << c.what;
        EXPECT_FALSE(reason.isEmpty()) << c.what;
        // Only the empty stage folder may be there. This also shows that the good Tavq entry,
        // which comes first in most cases, was not left behind.
        EXPECT_EQ(Tree(base), QStringList{QStringLiteral("stage")}) << c.what;
    }
    // An absolute path would land outside base, where Tree cannot see it.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/kx-upgrade-abs")));
}

TEST(ArchiveUnpacker, DamagedOrForeignBytesAreRefused)
{
    const QByteArray zip = MakeTestArchive({{QStringLiteral("Tavq"), QByteArray(20000, 'p')}});
    // An archive without a single file is refused too: installing it would install nothing.
    const QByteArray inputs[] = {QByteArray(), QByteArray("plain text, not an archive"), zip.left(zip.size() / 2),
                                 MakeTestArchive({}), MakeTestArchive({{QStringLiteral("lib/"), {}, TestArchiveEntry::Folder}})};
    for (const QByteArray& bytes : inputs) {
        // The byte count in the name keeps the folders apart; the empty input uses stage0.
        const QString stage = FreshFolder(QStringLiteral("stage%1").arg(bytes.size()));
        QString reason;
        EXPECT_FALSE(CArchiveUnpacker().UnpackBytes(bytes, stage, &reason)) << bytes.size();
        // The half archive must not leave the part of Tavq that could still be read.
        EXPECT_TRUE(Tree(stage).isEmpty());
    }
}
