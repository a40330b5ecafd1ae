/*
 * Runs the install queue against a small medium built in a temporary folder and checks the files,
 * menu and desktop entries and registry values that result. The Install fixture loads the
 * catalogue from that medium; a test ticks entries in it, lets Queue() plan the jobs, steps them
 * with Run() and closes with Finish(), which writes entries and settings only after a successful
 * run. Ticking must come before Queue(), and Run() and Finish() need the queue it creates. The
 * cases cover a full install with uninstall, a reinstall over existing files, a cancelled and a
 * failed run, samples alone, and a source folder that is missing or empty.
 */
#include "InstallQueue.h"
#include "KxPath.h"
#include "KxPlatform.h"
#include "KxTestEnv.h"
#include "ProgramCatalogue.h"
#include "RegistryKey.h"
#include "ScriptedPrompt.h"
#include "SetupHelpers.h"
#include "SetupTasks.h"
#include "TestMedium.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace {

// Member order matters: medium is initialised before the catalogue that is built from it, and
// queue comes last so that it is destroyed before the catalogue it was given.
struct Install
{
    QString medium;
    QString program;
    QString data;
    CProgramCatalogue catalogue;
    std::unique_ptr<CInstallQueue> queue;

    explicit Install(const QList<KxSetupTest::Program>& programs, bool downloader = false)
        : medium(KxSetupTest::MakeMedium(KxTest::TempPath(QStringLiteral("medium")), programs, downloader))
        , program(KxTest::TempPath(QStringLiteral("home/.local/opt/ZUZEdad")))
        , data(KxTest::TempPath(QStringLiteral("home/岚衡泰数据")))
        , catalogue(medium)
    {
        // EXPECT rather than ASSERT, since a fatal assertion returns from the function and cannot
        // be used in a constructor.
        EXPECT_TRUE(catalogue.LoadInstallInfo());
        catalogue.ComputeSizes();
    }

    void SelectAll()
    {
        // Programs and their sample files carry separate ticks, so both levels are set; a sample
        // can also be ticked without its program.
        for (CProgramEntry& e : catalogue.Entries()) {
            e.Selected = 1;
            for (CSampleDataFile& f : e.DataFiles)
                f.Selected = 1;
        }
    }

    CInstallQueue& Queue()
    {
        // Calling this again destroys the earlier queue, so a reference returned before would
        // dangle. The uninstaller source and the year are set before RunInstall plans the jobs;
        // the fixed year 2024 makes the sample's name 2024.vuz whatever the date of the run.
        queue = std::make_unique<CInstallQueue>(catalogue, program, data);
        queue->SetUninstallerSource(medium + QStringLiteral("/Setup"));
        queue->SetYear(2024);
        queue->RunInstall();
        return *queue;
    }

    // Steps the queue to its end; the number of steps taken.
    int Run(int cancelAfter = -1)
    {
        int steps = 0;
        // With the default of -1 the count never matches, as it starts at 1. With 2, Cancel is
        // called after the second step, and the loop still goes on until the queue reports Ended.
        // The step that returns Ended is not counted.
        while (queue->Step() != CInstallQueue::State::Ended) {
            if (++steps == cancelAfter)
                queue->Cancel();
        }
        return steps;
    }

    bool Finish()
    {
        // A cancelled or failed run gives false here, so no menu entries or settings are written
        // for it.
        if (!queue->EndRun())
            return false;
        // The queue's manifest is passed on so that what is added here can also be removed by an
        // uninstall.
        CSetupTasks(catalogue).FinishInstall(program, data, &queue->Manifest(), queue->HasDownloader());
        return true;
    }
};

QString Setting(const QString& key, const QString& name)
{
    QString value;
    CRegistryKey::GetString(HKEY_CURRENT_USER, key, name, value);
    return value;
}

} // namespace

TEST(InstallQueue, InstallsProgramsSamplesEntriesAndSettings)
{
    // The first program keeps the defaults. The second differs where it matters below: version
    // number 8 is under the limit of 9 for settings, and its note is one that becomes a comment.
    KxSetupTest::Program a;
    KxSetupTest::Program b;
    b.name = QStringLiteral("报表");
    b.title = QStringLiteral("Bbiao");
    b.verNo = 8;
    b.note = QStringLiteral("报表处理");
    Install in({a, b}, true);
    in.SelectAll();
    CInstallQueue& q = in.Queue();
    // Files under 1 KB do not move the bar.
    int small = 0;
    // Each program brings one help file, hence two. Sizes are whole kilobytes, so such a small
    // file counts as 0.
    for (const CInstallJob& j : q.Jobs()) {
        if (QFileInfo(j.Source).fileName() == QStringLiteral("帮助.txt")) {
            EXPECT_EQ(j.SizeKB, 0);
            ++small;
        }
    }
    EXPECT_EQ(small, 2);
    in.Run();
    ASSERT_TRUE(in.Finish());

    const QString tavq = in.program + QStringLiteral("/财务(6.5S版)/Tavq");
    EXPECT_TRUE(QFileInfo(tavq).isExecutable());
    EXPECT_TRUE(QFileInfo::exists(in.program + QStringLiteral("/报表(6.5S版)/Bbiao")));
    EXPECT_TRUE(QFileInfo(in.program + QStringLiteral("/VrkUp")).isExecutable());
    EXPECT_TRUE(QFileInfo(in.program + QStringLiteral("/Uninstall")).isExecutable());
    EXPECT_TRUE(QFileInfo::exists(in.program + QStringLiteral("/VrkDownLoad")));
    // The sample takes this year's name, in lower case, once per program that offers it.
    EXPECT_EQ(KxSetupTest::ListFiles(in.data), QStringList{QStringLiteral("范例/示例公司/2024.vuz")});
    // Files counted as 0 KB add nothing to either side, so the two sums still meet at the end.
    EXPECT_EQ(q.DoneKB(), q.TotalKB());

    // Two programs: two menu and two desktop entries; the uninstaller and the download entry once.
    const QString group = GetMenuGroupFolder();
    // The comparison depends on order, and the names stand in code point order: 下 (4E0B), 卸
    // (5378), 报 (62A5), 财 (8D22). A new entry must be put in its place.
    EXPECT_EQ(KxSetupTest::ListFiles(group),
              (QStringList{QStringLiteral("下载岚衡泰软件.desktop"), QStringLiteral("卸载.desktop"),
                           QStringLiteral("报表(6.5S版).desktop"), QStringLiteral("财务(6.5S版).desktop")}));
    const QString desktop = GetSpecialFolder(3);
    EXPECT_EQ(GetShortcutTarget(desktop + QStringLiteral("/财务(6.5S版).desktop")), tavq);
    EXPECT_EQ(GetShortcutTarget(group + QStringLiteral("/卸载.desktop")), in.program + QStringLiteral("/Uninstall"));
    EXPECT_TRUE(QFileInfo::exists(GetMenuMergeFile()));
    // "默认" gives no comment; another note is the comment.
    QFile entry(group + QStringLiteral("/报表(6.5S版).desktop"));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(entry.readAll()).contains(QStringLiteral("Comment=报表处理")));

    // Settings only for version number 9 or more.
    const QString key = QStringLiteral("Software\\zuzedad\\Tavq\\6.5");
    EXPECT_EQ(Setting(key, QStringLiteral("RootDir")), in.data);
    EXPECT_EQ(Setting(key, QStringLiteral("ExamplePath")), in.data);
    EXPECT_EQ(Setting(key, QStringLiteral("BakPath")), in.data + QStringLiteral("/备份"));
    QStringList names, values;
    EXPECT_FALSE(CRegistryKey::GetValues(HKEY_CURRENT_USER, QStringLiteral("Software\\zuzedad\\Bbiao\\6.5"), names, values));
    // The data-file type was registered for the executables.
    QString type;
    EXPECT_TRUE(CRegistryKey::GetString(HKEY_CLASSES_ROOT, QStringLiteral(".vuz"), QString(), type));

    // Uninstalling leaves the data folder and the settings, nothing else.
    CUninstallManifest manifest(in.program);
    QStringList left;
    EXPECT_TRUE(manifest.Uninstall(&left)) << left.join(u'\n').toStdString();
    EXPECT_FALSE(QFileInfo::exists(in.program));
    EXPECT_TRUE(KxSetupTest::ListFiles(group).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(desktop + QStringLiteral("/财务(6.5S版).desktop")));
    EXPECT_FALSE(QFileInfo::exists(GetMenuMergeFile()));
    EXPECT_FALSE(CRegistryKey::GetString(HKEY_CLASSES_ROOT, QStringLiteral(".vuz"), QString(), type));
    EXPECT_EQ(KxSetupTest::ListFiles(in.data), QStringList{QStringLiteral("范例/示例公司/2024.vuz")});
    EXPECT_EQ(Setting(key, QStringLiteral("RootDir")), in.data);
}

TEST(InstallQueue, ReinstallKeepsRootDirAndDataFiles)
{
    const QString key = QStringLiteral("Software\\zuzedad\\Tavq\\6.5");
    // Three earlier settings with three outcomes: RootDir is kept, ExamplePath is overwritten with
    // the data folder, and BakPath, holding only white space, counts as unset and gets the
    // default.
    ASSERT_TRUE(CRegistryKey::SetString(HKEY_CURRENT_USER, key, QStringLiteral("RootDir"), QStringLiteral("/books")));
    ASSERT_TRUE(CRegistryKey::SetString(HKEY_CURRENT_USER, key, QStringLiteral("ExamplePath"), QStringLiteral("/old")));
    ASSERT_TRUE(CRegistryKey::SetString(HKEY_CURRENT_USER, key, QStringLiteral("BakPath"), QStringLiteral(" \t")));
    Install in({KxSetupTest::Program()});
    in.SelectAll();
    // A data file of this year's name is already there: it is kept and named at the end.
    const QString mine = in.data + QStringLiteral("/范例/示例公司/2024.VUZ");
    QDir().mkpath(GetParentPath(mine));
    {
        QFile f(mine);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("my book");
    }
    // A read-only program file of an earlier installation is replaced.
    const QString old = in.program + QStringLiteral("/财务(6.5S版)/Tavq");
    QDir().mkpath(GetParentPath(old));
    {
        QFile f(old);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    // Set only after the file is closed, since it could not have been opened for writing
    // otherwise.
    QFile::setPermissions(old, QFileDevice::ReadOwner);
    CInstallQueue& q = in.Queue();
    in.Run();
    ASSERT_TRUE(in.Finish());
    EXPECT_EQ(q.KeptDataFiles(), QStringList{mine});
    // Without the download program on the medium there is no entry for it.
    EXPECT_EQ(KxSetupTest::ListFiles(GetMenuGroupFolder()),
              (QStringList{QStringLiteral("卸载.desktop"), QStringLiteral("财务(6.5S版).desktop")}));
    QFile f(mine);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("my book"));
    // The size of the medium's program file, as against the three bytes of "old".
    EXPECT_EQ(QFileInfo(old).size(), 4096);
    // The name under which a replaced file is set aside must not remain after a successful run.
    EXPECT_FALSE(QFileInfo::exists(old + QStringLiteral(".setup-old")));
    EXPECT_EQ(Setting(key, QStringLiteral("RootDir")), QStringLiteral("/books"));
    EXPECT_EQ(Setting(key, QStringLiteral("ExamplePath")), in.data);
    EXPECT_EQ(Setting(key, QStringLiteral("BakPath")), in.data + QStringLiteral("/备份"));
}

TEST(InstallQueue, CancelAfterLastCopyUndoesEverything)
{
    Install in({KxSetupTest::Program()});
    in.SelectAll();
    // An earlier program file that the run overwrites comes back.
    const QString old = in.program + QStringLiteral("/财务(6.5S版)/帮助.txt");
    QDir().mkpath(GetParentPath(old));
    {
        QFile f(old);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("earlier");
    }
    CInstallQueue& q = in.Queue();
    const int jobs = int(q.Jobs().size());
    ASSERT_GT(jobs, 3);
    // One step per job, and even the last still returns Copying. Cancel thus arrives when every
    // file is in place but the run has not ended, which leaves the most to undo.
    for (int i = 0; i < jobs; ++i)
        ASSERT_EQ(q.Step(), CInstallQueue::State::Copying);
    q.Cancel();
    in.Run();
    EXPECT_FALSE(in.Finish());
    // The progress counters go back to zero along with the files.
    EXPECT_EQ(q.Current(), 0);
    EXPECT_EQ(q.DoneKB(), 0);
    EXPECT_EQ(KxSetupTest::ListFiles(in.program), QStringList{QStringLiteral("财务(6.5S版)/帮助.txt")});
    QFile f(old);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("earlier"));
    // The data folder did not exist before the run, so undoing removes the folder itself and not
    // just its files.
    EXPECT_FALSE(QFileInfo::exists(in.data));
    QString type;
    EXPECT_FALSE(CRegistryKey::GetString(HKEY_CLASSES_ROOT, QStringLiteral(".vuz"), QString(), type));
}

TEST(InstallQueue, FailedCopyStopsAndUndoes)
{
    Install in({KxSetupTest::Program()});
    in.SelectAll();
    CInstallQueue& q = in.Queue();
    // The upgrader's source vanishes from the medium after the queue was made.
    ASSERT_TRUE(QFile::remove(in.medium + QStringLiteral("/VrkUp")));
    CScriptedPrompt prompt;
    // The message must be scripted before Run, because it is raised from within a step.
    prompt.ExpectMessage(QStringLiteral("复制文件“%1/VrkUp”失败！").arg(in.medium));
    in.Run();
    prompt.Verify();
    EXPECT_TRUE(q.Failed());
    EXPECT_FALSE(in.Finish());
    // Nothing was in the program folder beforehand, so it disappears entirely, unlike in the
    // cancel test, where an earlier file keeps it alive.
    EXPECT_FALSE(QFileInfo::exists(in.program));
    EXPECT_FALSE(QFileInfo::exists(in.data));
}

TEST(InstallQueue, OnlySamplesAndSmallFiles)
{
    Install in({KxSetupTest::Program()});
    // Sample data of a program that is not ticked: the program's folder is skipped.
    in.catalogue.Entries()[0].DataFiles[0].Selected = 1;
    CInstallQueue& q = in.Queue();
    for (const CInstallJob& j : q.Jobs())
        EXPECT_FALSE(j.Target.contains(QStringLiteral("财务(6.5S版)"))) << j.Target.toStdString();
    in.Run();
    // EndRun is called directly instead of Finish, so this case stays with the copied files and
    // writes no menu entries or settings.
    EXPECT_TRUE(q.EndRun());
    EXPECT_EQ(KxSetupTest::ListFiles(in.data), QStringList{QStringLiteral("范例/示例公司/2024.vuz")});
}

TEST(InstallQueue, MissingGroupIsTold)
{
    Install in({KxSetupTest::Program()});
    // Made directly and not through Queue(), whose RunInstall would plan jobs of its own and spoil
    // the check for an empty list.
    CInstallQueue queue(in.catalogue, in.program, in.data);
    CScriptedPrompt prompt;
    prompt.ExpectMessage(QStringLiteral("源文件“%1”不存在！").arg(in.medium + QStringLiteral("/SysDll")));
    queue.CopyFileGroup(in.medium + QStringLiteral("/SysDll"), in.program, QStringLiteral("/0"));
    // A folder that exists but is empty adds no job and raises no message; only the missing one is
    // reported, so a single message is scripted.
    QDir().mkpath(in.medium + QStringLiteral("/Empty"));
    queue.CopyFileGroup(in.medium + QStringLiteral("/Empty"), in.program, QStringLiteral("/0"));
    prompt.Verify();
    EXPECT_TRUE(queue.Jobs().isEmpty());
}
