// The installer killed in the middle of its queue: the manifest names everything it placed, so
// that the uninstaller removes it all, and no data file was touched.

#include "KxTestEnv.h"
#include "TestMedium.h"
#include "UninstallManifest.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

TEST(SetupQueueFault, KilledMidQueueLeavesAManifestOfAllItPlaced)
{
    KxSetupTest::Program a;
    a.exeBytes = 300 * 1024;
    KxSetupTest::Program b = a;
    b.name = QStringLiteral("报表");
    b.title = QStringLiteral("Bbiao");
    const QString medium = KxSetupTest::MakeMedium(KxTest::TempPath(QStringLiteral("medium")), {a, b});
    const QString program = KxTest::TempPath(QStringLiteral("home/.local/opt/ZUZEdad"));
    const QString data = KxTest::TempPath(QStringLiteral("home/岚衡泰数据"));
    // The user's own book, where a sample would go.
    const QString mine = data + QStringLiteral("/范例/示例公司/2024.vuz");
    QDir().mkpath(QFileInfo(mine).absolutePath());
    {
        QFile f(mine);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("my book");
    }
    for (int killAfter : {1, 3}) {
        QProcess helper;
        helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        helper.start(QStringLiteral(KX_SETUP_QUEUE_HELPER), {medium, program, data});
        ASSERT_TRUE(helper.waitForStarted(30000));
        // Each job line is answered so the next job runs; after the last one wanted, the
        // first run is killed while it waits between jobs, the second right after its answer.
        int done = 0;
        while (done < killAfter) {
            ASSERT_TRUE(helper.waitForReadyRead(60000)) << "the helper stopped early";
            while (helper.canReadLine())
                if (helper.readLine().startsWith("job ") && ++done < killAfter)
                    helper.write("next\n");
        }
        if (killAfter > 1) {
            helper.write("next\n");
            helper.waitForBytesWritten(30000);
        }
        helper.kill();
        ASSERT_TRUE(helper.waitForFinished(30000));

        ASSERT_TRUE(QFileInfo::exists(program + QLatin1Char('/') + CUninstallManifest::FileName()));
        CUninstallManifest manifest(program);
        QStringList left;
        EXPECT_TRUE(manifest.Uninstall(&left)) << left.join(u'\n').toStdString();
        EXPECT_FALSE(QFileInfo::exists(program)) << KxSetupTest::ListFiles(program).join(u' ').toStdString();
        QFile f(mine);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("my book"));
        EXPECT_EQ(KxSetupTest::ListFiles(data), QStringList{QStringLiteral("范例/示例公司/2024.vuz")});
    }
}
