#include "CloseRequest.h"
#include "KxTestEnv.h"
#include "UpgradeFixture.h"
#include "UpgradeInstaller.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>

namespace {

// A runtime folder of the test's own, for the listeners it starts.
class RuntimeFolder
{
public:
    RuntimeFolder() : m_old(qgetenv("XDG_RUNTIME_DIR"))
    {
        const QString path = KxTest::TempPath(QStringLiteral("run"));
        QDir().mkpath(path);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(path));
    }
    ~RuntimeFolder() { qputenv("XDG_RUNTIME_DIR", m_old); }

private:
    QByteArray m_old;
};

bool StartStandIn(QProcess& p, const QString& folder, const char* mode)
{
    p.start(QStringLiteral(KX_UPGRADE_STANDIN), {folder, QString::fromLatin1(mode)});
    if (!p.waitForStarted(60000))
        return false;
    while (!p.canReadLine()) {
        if (!p.waitForReadyRead(60000))
            return false;
    }
    return p.readLine().trimmed() == "ready";
}

} // namespace

TEST(CloseRequest, EveryMainProgramOfTheFolderClosesOrTheUpgradeStops)
{
    RuntimeFolder run;
    const QString folder = KxTest::TempPath(QStringLiteral("总账(A6.5版)"));
    const QString other = KxTest::TempPath(QStringLiteral("总账(7.0版)"));
    QProcess first, second, elsewhere;
    ASSERT_TRUE(StartStandIn(first, folder, "close"));
    ASSERT_TRUE(StartStandIn(second, folder, "close"));
    ASSERT_TRUE(StartStandIn(elsewhere, other, "refuse"));
    QString reason;
    // Generous: only a stand-in that never answers would make it count.
    ASSERT_TRUE(CloseRunningPrograms(folder, 120000, &reason)) << reason.toStdString();
    EXPECT_TRUE(first.waitForFinished(60000));
    EXPECT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(elsewhere.state(), QProcess::Running);

    // One that keeps running stops the upgrade, with the reason.
    EXPECT_FALSE(CloseRunningPrograms(other, 120000, &reason));
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_EQ(elsewhere.state(), QProcess::Running);
    elsewhere.kill();
    EXPECT_TRUE(elsewhere.waitForFinished(60000));
    // Its socket is left behind and is passed over now.
    EXPECT_TRUE(CloseRunningPrograms(other, 120000, &reason)) << reason.toStdString();
    EXPECT_TRUE(CloseRunningPrograms(KxTest::TempPath(QStringLiteral("none")), 120000, &reason));
}

// A main program of the folder that keeps running (its user kept unsaved work) stops the
// upgrade before any file changes.
TEST(CloseRequest, RefusingMainProgramLeavesTheFolderByteForByte)
{
    RuntimeFolder run;
    UpgradeFixtureData f;
    QProcess tavq;
    ASSERT_TRUE(StartStandIn(tavq, f.ProgramFolder, "refuse"));
    const auto before = UpgradeFixtureData::Snapshot(f.Parent);
    const QByteArray archive = MakeTestArchive(UpgradeFixtureData::NewVersion());
    CUpgradeInstaller installer(f.Args, f.PublicKey);
    installer.CloseRunningProgram = [&](QString* why) { return CloseRunningPrograms(f.ProgramFolder, 120000, why); };
    QString reason;
    ASSERT_TRUE(installer.MakeStage(&reason));
    UpgradeFixtureData::WriteFile(installer.ArchivePath(), archive);
    EXPECT_FALSE(installer.InstallFree(QStringLiteral("6.5"), f.Sign(archive, QStringLiteral("6.5")), &reason));
    EXPECT_FALSE(reason.isEmpty());
    installer.RemoveStage();
    EXPECT_EQ(UpgradeFixtureData::Snapshot(f.Parent), before);
    EXPECT_EQ(tavq.state(), QProcess::Running);
    tavq.kill();
    EXPECT_TRUE(tavq.waitForFinished(60000));
}
