#include "KxTestEnv.h"
#include "UpgradeFixture.h"
#include "UpgradeInstaller.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace {

void Write(const QString& path, const QByteArray& bytes)
{
    UpgradeFixtureData::WriteFile(path, bytes);
}

} // namespace

// The upgrader killed while it unpacks, between stage and swap, and during a swap done with two
// moves: the program folder is the old version or the new one, whole; the next run puts back
// a folder left aside and removes the stage.
TEST(UpgradeFault, KilledAtEveryStepLeavesAWholeVersion)
{
    QList<TestArchiveEntry> entries = UpgradeFixtureData::NewVersion();
    for (int i = 0; i < 20; ++i)
        entries.append({QStringLiteral("data/file%1").arg(i), QByteArray(1000, char('a' + i))});
    const QByteArray archive = MakeTestArchive(entries);
    struct Case { const char* step; const char* swap; };
    const Case cases[] = {{"unpacking", "exchange"}, {"unpacked", "exchange"}, {"staged", "exchange"},
                          {"staged", "renames"},     {"swapping", "renames"},  {"none", "exchange"}};
    for (const Case& c : cases) {
        UpgradeFixtureData f;
        const auto oldVersion = UpgradeFixtureData::Snapshot(f.ProgramFolder);
        const QString dir = KxTest::TempPath(QStringLiteral("helper-") + QString::fromLatin1(c.step) + QString::fromLatin1(c.swap));
        Write(dir + QStringLiteral("/args"), (QStringLiteral("\n") + f.Args.ProgramFolder +
                                              QStringLiteral("\nTavq\n总账\nA\n6.5\nA6.5\n3\n3")).toUtf8());
        Write(dir + QStringLiteral("/Tavq.rar"), archive);
        Write(dir + QStringLiteral("/Tavq.rar.sig"), f.Sign(archive, QStringLiteral("6.5")));
        QProcess helper;
        helper.start(QStringLiteral(KX_UPGRADE_FAULT_HELPER),
                     {dir + QStringLiteral("/args"), dir + QStringLiteral("/Tavq.rar"), dir + QStringLiteral("/Tavq.rar.sig"),
                      QString::fromLatin1(f.PublicKey.toHex()), QString::fromLatin1(c.step), QString::fromLatin1(c.swap)});
        ASSERT_TRUE(helper.waitForStarted(60000)) << c.step;
        while (!helper.canReadLine() && helper.state() == QProcess::Running)
            helper.waitForReadyRead(60000);
        const QByteArray line = helper.readLine().trimmed();
        const bool ranThrough = QByteArray(c.step) == "none";
        EXPECT_EQ(line, ranThrough ? QByteArray("done") : QByteArray("at ") + c.step) << c.step;
        helper.kill();
        helper.waitForFinished(60000);

        auto now = UpgradeFixtureData::Snapshot(f.ProgramFolder);
        const bool isNew = now.value(QStringLiteral("Tavq")) == "new program";
        if (QFileInfo::exists(f.ProgramFolder)) {
            // Whole: all old, or all new with every file of the archive.
            if (isNew) {
                EXPECT_EQ(now.value(QStringLiteral("lib/libkx.so")), "new library") << c.step;
                EXPECT_EQ(now.value(QStringLiteral("data/file19")), QByteArray(1000, 't')) << c.step;
                EXPECT_EQ(now.value(QStringLiteral("keep.ini")), "kept") << c.step;
            } else {
                EXPECT_EQ(now, oldVersion) << c.step;
            }
        } else {
            // Only between the two moves of a swap without the exchange.
            EXPECT_STREQ(c.step, "swapping");
        }
        EXPECT_EQ(isNew, ranThrough) << c.step;
        // The next run: the folder is back and the stage gone.
        CUpgradeInstaller next(f.Args, f.PublicKey);
        QString reason;
        ASSERT_TRUE(next.MakeStage(&reason)) << c.step << reason.toStdString();
        next.RemoveStage();
        EXPECT_TRUE(f.Stages().isEmpty()) << c.step;
        now = UpgradeFixtureData::Snapshot(f.ProgramFolder);
        if (!ranThrough)
            EXPECT_EQ(now, oldVersion) << c.step;
        else
            EXPECT_EQ(now.value(QStringLiteral("Tavq")), "new program");
    }
}
