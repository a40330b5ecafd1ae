/*
 * Runs whole upgrades on a throwaway program folder: the free kind, which replaces the folder in
 * place, and the paid kind, which fills a folder of its own beside it. An install goes in a fixed
 * order: MakeStage, the archive written to ArchivePath, then InstallFree or InstallPaid with the
 * signature. Snapshots taken before and after show what changed, and for a refused upgrade that
 * must be nothing.
 */
#include "KxPath.h"
#include "KxPlatform.h"
#include "KxTestEnv.h"
#include "UninstallManifest.h"
#include "UpgradeFixture.h"
#include "UpgradeInstaller.h"
#include "UpgradeSignature.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Puts `archive` and runs a free upgrade to 6.5 with `signature`.
bool RunFree(UpgradeFixtureData& f, const QByteArray& archive, const QByteArray& signature, QString* reason,
             std::function<bool(QString*)> close = {})
{
    // The installer lives only for this call, so the callers look at the disk after it has been
    // destroyed.
    CUpgradeInstaller installer(f.Args, f.PublicKey);
    installer.CloseRunningProgram = std::move(close);
    if (!installer.MakeStage(reason))
        return false;
    // This takes the place of a download. InstallFree is handed only the signature and finds the
    // archive at this path.
    UpgradeFixtureData::WriteFile(installer.ArchivePath(), archive);
    return installer.InstallFree(QStringLiteral("6.5"), signature, reason);
}

} // namespace

TEST(UpgradeInstaller, FreeUpgradeSwapsInTheWholeNewFolder)
{
    UpgradeFixtureData f;
    const QByteArray archive = MakeTestArchive(UpgradeFixtureData::NewVersion());
    // Stays false when the hook is never called and also when it is called after the swap, so one
    // check covers both.
    bool asked = false;
    QString reason;
    ASSERT_TRUE(RunFree(f, archive, f.Sign(archive, QStringLiteral("6.5")), &reason, [&](QString*) {
        // Asked before any file of the program changed.
        asked = UpgradeFixtureData::Snapshot(f.ProgramFolder).value(QStringLiteral("Tavq")) == "old program";
        return true;
    })) << reason.toStdString();
    EXPECT_TRUE(asked);
    // Comparing the full map also catches leftovers. keep.ini comes from the old folder and not
    // from the archive: the paid upgrade below unpacks the same archive and must not have it.
    const QMap<QString, QByteArray> expected{{QStringLiteral("Tavq"), "new program"},
                                             {QStringLiteral("lib"), "<dir>"},
                                             {QStringLiteral("lib/libkx.so"), "new library"},
                                             {QStringLiteral("keep.ini"), "kept"},
                                             {QStringLiteral("new-only"), "added"}};
    EXPECT_EQ(UpgradeFixtureData::Snapshot(f.ProgramFolder), expected);
    EXPECT_TRUE(f.Stages().isEmpty());
}

TEST(UpgradeInstaller, RefusalsLeaveTheProgramFolderByteForByte)
{
    QByteArray otherPub, otherSec;
    struct Case { const char* what; QList<TestArchiveEntry> entries; int sign; bool close; };
    // sign: 0 none, 1 right, 2 for another version, 3 another key, 4 another program
    const Case cases[] = {
        {"unsigned", UpgradeFixtureData::NewVersion(), 0, true},
        {"signed for another version", UpgradeFixtureData::NewVersion(), 2, true},
        {"signed by another key", UpgradeFixtureData::NewVersion(), 3, true},
        {"signed for another program", UpgradeFixtureData::NewVersion(), 4, true},
        {"parent folder in the archive", {{QStringLiteral("Tavq"), QByteArray("new")}, {QStringLiteral("../x"), QByteArray("out")}}, 1, true},
        {"link in the archive", {{QStringLiteral("Tavq"), QByteArray("new")}, {QStringLiteral("lnk"), {}, TestArchiveEntry::SymLink, QStringLiteral("/")}}, 1, true},
        {"main program refuses to close", UpgradeFixtureData::NewVersion(), 1, false},
    };
    for (const Case& c : cases) {
        UpgradeFixtureData f;
        // The snapshot covers the parent and not just the program folder, so anything left beside
        // the program counts as a change too.
        const auto before = UpgradeFixtureData::Snapshot(f.Parent);
        // Only the case with the link sets the tar flag. The size is tested first because at(1)
        // needs a second entry.
        const bool tar = c.entries.size() == 2 && c.entries.at(1).kind == TestArchiveEntry::SymLink;
        const QByteArray archive = MakeTestArchive(c.entries, tar);
        // Stays empty for 0. For 3 a second fixture signs the right version and bytes with its own
        // key, and for 4 the key and bytes are right but the header names "Setup", so each case is
        // wrong in one point only.
        QByteArray sig;
        if (c.sign == 1)
            sig = f.Sign(archive, QStringLiteral("6.5"));
        else if (c.sign == 2)
            sig = f.Sign(archive, QStringLiteral("6.6"));
        else if (c.sign == 3)
            sig = UpgradeFixtureData().Sign(archive, QStringLiteral("6.5"));
        else if (c.sign == 4)
            sig = CUpgradeSignature::Sign(CUpgradeSignature::ArchiveHeader(QStringLiteral("Setup"), QStringLiteral("6.5")),
                                          archive, f.SecretKey);
        QString reason;
        EXPECT_FALSE(RunFree(f, archive, sig, &reason, [&](QString* why) {
            *why = QStringLiteral("总账 still has unsaved work");
            return c.close;
        })) << c.what;
        EXPECT_FALSE(reason.isEmpty()) << c.what;
        EXPECT_EQ(UpgradeFixtureData::Snapshot(f.Parent), before) << c.what;
        // This is where "../x" would land if it were resolved from the program folder.
        EXPECT_FALSE(QFileInfo::exists(f.Parent + QStringLiteral("/x"))) << c.what;
    }
}

TEST(UpgradeInstaller, PaidUpgradeMakesANewFolderWithEntries)
{
    UpgradeFixtureData f;
    const auto oldFolder = UpgradeFixtureData::Snapshot(f.ProgramFolder);
    const QByteArray archive = MakeTestArchive(UpgradeFixtureData::NewVersion());
    for (int round = 0; round < 2; ++round) {
        // The second round finds the folder there and reuses it.
        if (round == 1)
            UpgradeFixtureData::WriteFile(f.Parent + QStringLiteral("/总账(7.0版)/user.ini"), "user");
        CUpgradeInstaller installer(f.Args, f.PublicKey);
        QString reason, folder;
        ASSERT_TRUE(installer.MakeStage(&reason));
        UpgradeFixtureData::WriteFile(installer.ArchivePath(), archive);
        ASSERT_TRUE(installer.InstallPaid(QStringLiteral("7.0"), f.Sign(archive, QStringLiteral("7.0")), &folder, &reason))
            << reason.toStdString();
        EXPECT_EQ(folder, f.Parent + QStringLiteral("/总账(7.0版)"));
        auto got = UpgradeFixtureData::Snapshot(folder);
        EXPECT_EQ(got.value(QStringLiteral("Tavq")), "new program");
        EXPECT_EQ(got.value(QStringLiteral("new-only")), "added");
        // The file is put there just before the second round, so finding it afterwards shows that
        // an existing folder is added to and not replaced.
        EXPECT_EQ(got.contains(QStringLiteral("user.ini")), round == 1);
        // Unlike the free upgrade, the paid one carries nothing over from the old folder, which
        // itself stays as it was.
        EXPECT_FALSE(got.contains(QStringLiteral("keep.ini")));
        EXPECT_EQ(UpgradeFixtureData::Snapshot(f.ProgramFolder), oldFolder);
        EXPECT_TRUE(f.Stages().isEmpty());
        const QString desktop = GetSpecialFolder(3) + QStringLiteral("/总账(7.0版).desktop");
        EXPECT_EQ(GetShortcutTarget(desktop), folder + QStringLiteral("/Tavq"));
    }
    // The manifest belongs to the parent folder, so one manifest can record program folders side
    // by side. The paths are made relative to it below, with the kind in front, as in
    // "D总账(7.0版)/lib" for a folder and "F" for a file.
    CUninstallManifest manifest(f.Parent);
    ASSERT_TRUE(manifest.Load());
    QStringList records;
    for (const auto& r : manifest.Records())
        records << QString(QChar(r.kind)) + QDir(f.Parent).relativeFilePath(r.path);
    EXPECT_TRUE(records.contains(QStringLiteral("D总账(7.0版)")));
    EXPECT_TRUE(records.contains(QStringLiteral("F总账(7.0版)/Tavq")));
    EXPECT_TRUE(records.contains(QStringLiteral("D总账(7.0版)/lib")));
    EXPECT_TRUE(records.contains(QStringLiteral("F总账(7.0版)/lib/libkx.so")));
    // The menu or desktop entry is matched by the end of its path, since it need not lie below the
    // parent.
    bool entry = false;
    for (const auto& r : manifest.Records())
        entry = entry || (r.kind == CUninstallManifest::KindEntry && r.path.endsWith(QStringLiteral("/总账(7.0版).desktop")));
    EXPECT_TRUE(entry);
}

TEST(UpgradeInstaller, UnwritableParentOffersNoStage)
{
    UpgradeFixtureData f;
    // Without the write permission the folder can still be listed and entered, but nothing can be
    // created in it.
    ASSERT_TRUE(QFile::setPermissions(f.Parent, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    CUpgradeInstaller installer(f.Args, f.PublicKey);
    QString reason;
    // The result is kept and checked later. An assertion here could leave the test before the
    // permission is given back, and the folder's contents could then not be removed.
    const bool made = installer.MakeStage(&reason);
    (void)QFile::setPermissions(f.Parent, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes anywhere";
    EXPECT_FALSE(made);
    EXPECT_FALSE(reason.isEmpty());
}
