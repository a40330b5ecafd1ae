/*
 * Tries the installer's helpers for paths, free space, folder copies, desktop entries and package
 * checks, mostly on real files in a temporary folder. Disk kinds and sizes cannot be arranged that
 * way, so a fake storage probe supplies them from g_facts, and a small script takes the place of
 * dpkg-query. The probe, the current folder and PATH belong to the whole process. A test that
 * changes one of them therefore sets it back, or points it to the temporary folder, before the
 * next test runs.
 */
#include "FileNameCheck.h"
#include "KxPath.h"
#include "KxPlatform.h"
#include "KxTestEnv.h"
#include "SetupHelpers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

namespace {

// What the fake probe will answer; it has to be filled before the check that asks for it.
CFileNameCheck::StorageFacts g_facts;
// Ignores the path, so a target folder that does not exist yet gets the same answer as a real one.
CFileNameCheck::StorageFacts FakeStorage(const QString&)
{
    return g_facts;
}

// Takes the fake probe out again when the test is left, also when a failed ASSERT returns early.
// Without it later tests would go on reading g_facts.
struct StorageGuard
{
    ~StorageGuard() { CFileNameCheck::SetStorageProbe(nullptr); }
};

// Makes missing parent folders and replaces an existing file, so the size is exactly the given
// number of bytes. ASSERT_TRUE needs a function returning void, and its failure leaves only this
// function: the calling test goes on.
void Write(const QString& path, int bytes)
{
    QDir().mkpath(GetParentPath(path));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(bytes, 'a'));
}

} // namespace

TEST(SetupHelpers, SmallTexts)
{
    EXPECT_EQ(JoinPath(QStringLiteral("a/b"), QStringLiteral("c")), QStringLiteral("a/b/c"));
    // The separator follows the one already used in the first part, and one at its end is not
    // doubled. An empty first part adds none, otherwise "c" would turn into the absolute path
    // "/c".
    EXPECT_EQ(JoinPath(QStringLiteral("a\\b"), QStringLiteral("c")), QStringLiteral("a\\b\\c"));
    EXPECT_EQ(JoinPath(QStringLiteral("a/"), QStringLiteral("c")), QStringLiteral("a/c"));
    EXPECT_EQ(JoinPath(QString(), QStringLiteral("c")), QStringLiteral("c"));
    // Days count from Sunday = 0 to Saturday = 6, unlike QDate, where Monday is 1 and Sunday 7.
    EXPECT_EQ(GetWeekdayName(0), QStringLiteral("星期日"));
    EXPECT_EQ(GetWeekdayName(6), QStringLiteral("星期六"));
    EXPECT_TRUE(GetSetupFileFilter(1).startsWith(QStringLiteral("网页|")));
    EXPECT_TRUE(GetSetupFileFilter(7).isEmpty());
}

TEST(SetupHelpers, FreeSpaceAndDriveKinds)
{
    StorageGuard guard;
    CFileNameCheck::SetStorageProbe(&FakeStorage);
    const QString target = KxTest::TempPath(QStringLiteral("opt/ZUZEdad"));
    // The network and read-only rows have 6000 MB free for 1 MB needed, so their status can only
    // come from the file system type or the read-only flag, not from a lack of space.
    const struct
    {
        const char* type;
        bool readOnly;
        qint64 freeMb;
        double needMb;
        int status;
    } cases[] = {
        {"ext4", false, 100, 100, CFileNameCheck::StatusNoSpace}, // equal is not enough
        {"ext4", false, 101, 100, CFileNameCheck::StatusValid},
        {"xfs", false, 6000, 5000, CFileNameCheck::StatusValid},   // past 4 GB
        {"nfs4", false, 6000, 1, CFileNameCheck::StatusOtherComputer},
        {"cifs", false, 6000, 1, CFileNameCheck::StatusOtherComputer},
        {"iso9660", true, 6000, 1, CFileNameCheck::StatusBadDrive},
        {"ext4", true, 6000, 1, CFileNameCheck::StatusBadDrive},
    };
    for (const auto& c : cases) {
        // freeMb is a qint64, so the product is worked out in 64 bits: 6000 MB are 6291456000
        // bytes, more than 32 bits can hold.
        g_facts = {true, QString::fromLatin1(c.type), c.readOnly, c.freeMb * 1024 * 1024};
        CFileNameCheck check(target);
        EXPECT_EQ(check.CheckFreeSpace(c.needMb), c.status) << c.type << " " << c.freeMb;
    }
    g_facts = {true, QStringLiteral("ext4"), false, 6000LL * 1024 * 1024};
    EXPECT_EQ(CFileNameCheck::GetFreeMegabytes(target), 6000);
    // A level that is a file: nothing can be made below it.
    Write(KxTest::TempPath(QStringLiteral("plain")), 10);
    CFileNameCheck underFile(KxTest::TempPath(QStringLiteral("plain/sub")));
    EXPECT_EQ(underFile.CheckFreeSpace(1), CFileNameCheck::StatusCannotCreate);
    CFileNameCheck file(KxTest::TempPath(QStringLiteral("plain")));
    // The storage facts still report 6000 MB free, so it is the plain file in the way that is
    // reported. A file at the target itself gives another status than a file further up the path.
    EXPECT_EQ(file.CheckFreeSpace(1), CFileNameCheck::StatusExists);
    EXPECT_EQ(CFileNameCheck::StatusText(CFileNameCheck::StatusNoSpace), QStringLiteral("磁盘空间不够！"));
}

TEST(SetupHelpers, ParentAndCurrentFolders)
{
    // Relative names below are completed from the current folder, so it must be known first.
    QDir::setCurrent(KxTest::TempDir());
    CFileNameCheck check(QStringLiteral("/"));
    // A slash at the end is not a level of its own: the parent of "/a/b/" is "/a", not "/a/b".
    EXPECT_EQ(check.GetParentFolder(QStringLiteral("/a/b/")), QStringLiteral("/a"));
    EXPECT_EQ(check.GetParentFolder(QStringLiteral("/a")), QStringLiteral("/"));
    EXPECT_EQ(check.GetParentFolder(QStringLiteral("x/y")), QDir::cleanPath(KxTest::TempDir() + QStringLiteral("/x")));
    // ".." already means the folder above the current one, so its parent lies two levels up.
    // Cutting off the last part of the text would give the current folder instead.
    EXPECT_EQ(check.GetParentFolder(QStringLiteral("..")), QDir::cleanPath(KxTest::TempDir() + QStringLiteral("/../..")));
    // An empty result stands for several failures, and only the status tells them apart. The next
    // call replaces it, so it is read straight after the call it belongs to.
    EXPECT_TRUE(check.GetParentFolder(QStringLiteral("/")).isEmpty());
    EXPECT_EQ(check.GetStatus(), CFileNameCheck::StatusNoParentFolder);
    EXPECT_TRUE(check.GetParentFolder(QString()).isEmpty());
    EXPECT_EQ(check.GetStatus(), CFileNameCheck::StatusEmpty);
    EXPECT_EQ(check.GetCurrentFolder(), QDir::currentPath());
    // A current folder that was removed cannot be read.
    const QString gone = KxTest::TempPath(QStringLiteral("gone"));
    ASSERT_TRUE(QDir().mkpath(gone));
    ASSERT_TRUE(QDir::setCurrent(gone));
    // Linux lets a process remove the folder it is standing in; asking for the current folder
    // fails from then on.
    ASSERT_TRUE(QDir().rmdir(gone));
    CFileNameCheck lost(QStringLiteral("/"));
    EXPECT_TRUE(lost.GetCurrentFolder().isEmpty());
    EXPECT_EQ(lost.GetStatus(), CFileNameCheck::StatusNoCurrentFolder);
    // Back to a folder that exists, since relative paths in later tests would have nothing to
    // start from.
    QDir::setCurrent(KxTest::TempDir());
}

TEST(SetupHelpers, SizesAndFolderCopies)
{
    const QString src = KxTest::TempPath(QStringLiteral("src"));
    Write(src + QStringLiteral("/a.bin"), 1500);
    Write(src + QStringLiteral("/sub/b.bin"), 500);
    QDir().mkpath(src + QStringLiteral("/empty"));
    EXPECT_EQ(GetPathSize(src), 2000);
    EXPECT_EQ(GetPathSize(src + QStringLiteral("/empty")), 0);
    // A missing path counts as 0 just like an empty folder, so a size of 0 does not show that the
    // path exists.
    EXPECT_EQ(GetPathSize(src + QStringLiteral("/none")), 0);

    const QString dst = KxTest::TempPath(QStringLiteral("dst"));
    Write(dst + QStringLiteral("/sub/b.bin"), 9); // overwritten
    ASSERT_TRUE(CopyFolderTree(src, dst));
    // 1500 + 500. Had the old 9-byte file in the target been kept, the sum would be 1509.
    EXPECT_EQ(GetPathSize(dst), 2000);
    EXPECT_TRUE(QDir(dst + QStringLiteral("/empty")).exists());
    // A file where the target folder should be fails.
    Write(KxTest::TempPath(QStringLiteral("blocked")), 3);
    EXPECT_FALSE(CopyFolderTree(src, KxTest::TempPath(QStringLiteral("blocked"))));
    EXPECT_FALSE(CopyFolderTree(KxTest::TempPath(QStringLiteral("none")), dst));
}

TEST(SetupHelpers, DesktopEntriesRoundTrip)
{
    // The second target is full of characters with a meaning in the Exec line of a desktop entry:
    // blank, quote, dollar, backquote, percent and backslash. Writing must escape them and
    // GetShortcutTarget must undo exactly that, or the paths differ.
    const QString targets[] = {KxTest::TempPath(QStringLiteral("ZUZEdad/财务(6.5S版)/Tavq")),
                               KxTest::TempPath(QStringLiteral("with space/a \"q\" $x `y` 100%/p\\q"))};
    // Empty when the tool is not installed; the format check is then left out and the round trip
    // still runs.
    const QString validate = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    int n = 0;
    for (const QString& target : targets) {
        const QString link = KxTest::TempPath(QStringLiteral("entry%1.desktop").arg(n++));
        ASSERT_EQ(CreateShellLink(target, link, QStringLiteral("说明 一"), {QStringLiteral("X-Zuzedad-Suite")}), 0);
        EXPECT_EQ(GetShortcutTarget(link), target);
        if (!validate.isEmpty()) {
            QProcess p;
            p.start(validate, {link});
            ASSERT_TRUE(p.waitForFinished(30000));
            EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardOutput().toStdString();
        }
    }
    EXPECT_TRUE(GetShortcutTarget(KxTest::TempPath(QStringLiteral("missing.desktop"))).isEmpty());
}

TEST(SetupHelpers, MissingRuntimePackagesAreNamed)
{
    const QStringList packages = GetRuntimePackages();
    ASSERT_TRUE(packages.contains(QStringLiteral("libqt6sql6-sqlite")));
    // A dpkg-query that knows only the first package as installed.
    const QString bin = KxTest::TempPath(QStringLiteral("bin"));
    QDir().mkpath(bin);
    QFile tool(bin + QStringLiteral("/dpkg-query"));
    ASSERT_TRUE(tool.open(QIODevice::WriteOnly));
    // The first line has an architecture suffix that must not hide the package name. The second is
    // a package removed with its settings left behind: dpkg still lists it, yet it has to count as
    // missing.
    tool.write(("#!/bin/sh\necho '" + packages.first().toUtf8() + ":amd64 install ok installed'\necho '"
                + packages.at(1).toUtf8() + " deinstall ok config-files'\n"));
    // Closing writes the buffered script to disk; it cannot be run before that, nor without the
    // execute permission set next.
    tool.close();
    tool.setPermissions(tool.permissions() | QFileDevice::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    // The script's folder goes in front, so it is found before a real dpkg-query, and the old PATH
    // stays behind it for the shell and other tools.
    qputenv("PATH", QFile::encodeName(bin) + ':' + path);
    QStringList missing;
    const bool asked = FindMissingPackages(&missing);
    // Restored before the result is asserted, because a failing ASSERT would leave the test with
    // the changed PATH.
    qputenv("PATH", path);
    ASSERT_TRUE(asked);
    EXPECT_EQ(missing, packages.mid(1));
    EXPECT_EQ(GetAptGetLine({QStringLiteral("a"), QStringLiteral("b")}), QStringLiteral("sudo apt-get install a b"));
}
