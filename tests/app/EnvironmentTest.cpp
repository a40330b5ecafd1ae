// The operating environment: the settings of the last log-in, the backup schedule and its
// backups, the operator with the rights, and the neighbouring years' files.

#include "AppFixture.h"
#include "KxClock.h"
#include "KxMDBBak.h"
#include "KxOperaters.h"
#include "KxPath.h"
#include "KxRights.h"
#include "ModuleBroadcasts.h"
#include "RegistryKey.h"
#include "ScriptedPrompt.h"
#include "SysCsParam.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

// Exercises the operating environment: its saved settings, scheduled backups, operator rights and
// the files of neighbouring years. The settings tests also read and write the stored values
// directly, around the class, and an absent value comes back as a marker text so that it differs
// from an empty one. The database fixtures first make a book and then work on the shared Env(),
// whose saved schedule, operator code and book folder decide what later calls do. Scheduled
// backups run under a scoped clock, so what is due does not depend on the day of the test run.
static QString Setting(const QString& name, const QString& subkey = QString())
{
    QString value;
    if (!CRegistryKey::GetString(HKEY_CURRENT_USER, GetAppRegistryKey() + subkey, name, value))
        return QStringLiteral("<none>");
    return value;
}

// Puts a value in place as an earlier run could have left it. A failed ASSERT ends only this
// helper, not the test that called it.
static void SetSetting(const QString& name, const QString& value, const QString& subkey = QString())
{
    ASSERT_TRUE(CRegistryKey::SetString(HKEY_CURRENT_USER, GetAppRegistryKey() + subkey, name, value));
}


// The first half needs settings that start empty; the second half then writes them by hand.
TEST(EnvironmentSettings, AFirstStartReadsNothingAndKeepsTheDefaults)
{
    COperatingEnvironment env;
    EXPECT_FALSE(env.LoadSettings());
    EXPECT_EQ(env.GetKind(), 0);
    // The starting values tell a default that was written from a variable left alone: recent goes
    // from -1 to 6, while delay keeps the 2000 it came with.
    int recent = -1;
    int ime = -1;
    int delay = 2000;
    env.LoadInterfaceSettings(&recent, &ime);
    env.LoadToolTipWaitTime(&delay);
    EXPECT_EQ(recent, 6);
    EXPECT_EQ(ime, 0);
    EXPECT_EQ(delay, 2000);

    SetSetting(QStringLiteral("DBType"), QStringLiteral("7"));
    SetSetting(QStringLiteral("Opno"), QStringLiteral("101"));
    SetSetting(QStringLiteral("RootDir"), QStringLiteral("/data"));
    // A data file's path is kept under DataDir, while a server's database name, in the next test,
    // is kept under DATABASE2.
    SetSetting(QStringLiteral("DataDir"), QStringLiteral("/data/001/2024.vuz"));
    EXPECT_TRUE(env.LoadSettings());
    EXPECT_EQ(env.GetKind(), 0) << "an unknown kind is a data file";
    EXPECT_EQ(env.GetDataPath(), QStringLiteral("/data/001/2024.vuz"));
}

TEST(EnvironmentSettings, AServerLogInIsSavedAndReadWithoutItsPassword)
{
    COperatingEnvironment env;
    env.SetKind(2);
    env.m_strOperatorCode = QStringLiteral("102");
    env.m_strDataName = QStringLiteral("vuz00012024");
    env.m_connectInfo.server = QStringLiteral("db.example:5432");
    env.m_connectInfo.user = QStringLiteral("acct");
    env.m_connectInfo.password = QStringLiteral("secret");
    // A password an older version left in the settings goes too.
    SetSetting(QStringLiteral("PWD"), QStringLiteral("old"), QStringLiteral("\\db.example:5432"));
    ASSERT_TRUE(env.SaveSettings());
    EXPECT_EQ(Setting(QStringLiteral("DBType")), QStringLiteral("2"));
    EXPECT_EQ(Setting(QStringLiteral("DSN2")), QStringLiteral("db.example:5432"));
    EXPECT_EQ(Setting(QStringLiteral("DATABASE2")), QStringLiteral("vuz00012024"));
    // The user is kept in a subkey named after the server, so log-ins to different servers do not
    // overwrite each other's user.
    EXPECT_EQ(Setting(QStringLiteral("UID"), QStringLiteral("\\db.example:5432")), QStringLiteral("acct"));
    EXPECT_EQ(Setting(QStringLiteral("PWD"), QStringLiteral("\\db.example:5432")), QStringLiteral("<none>"));
    QDir settings(KxTest::SettingsDir());
    // Searching the files themselves finds the password under whatever name it was stored, where
    // the check above looks at one name only.
    for (const QString& f : settings.entryList(QDir::Files | QDir::NoDotAndDotDot)) {
        QFile file(settings.filePath(f));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_FALSE(file.readAll().contains("secret")) << f.toStdString();
    }

    // A second object has nothing in memory from the first, so what it reports was read from the
    // settings.
    COperatingEnvironment back;
    EXPECT_TRUE(back.LoadSettings()) << "no root folder is needed for a server";
    EXPECT_EQ(back.GetKind(), 2);
    EXPECT_EQ(back.GetOperatorCode(), QStringLiteral("102"));
    EXPECT_EQ(back.GetDataPath(), QStringLiteral("vuz00012024"));
    EXPECT_EQ(back.m_connectInfo.server, QStringLiteral("db.example:5432"));
    EXPECT_EQ(back.m_connectInfo.user, QStringLiteral("acct"));
    // The first object never had this field set: the database name is filled in from the saved
    // data name.
    EXPECT_EQ(back.m_connectInfo.database, QStringLiteral("vuz00012024"));
    EXPECT_TRUE(back.m_connectInfo.password.isEmpty());
}

TEST(EnvironmentSettings, RecentFilesMoveToTheTopAndKeepSixAtMost)
{
    COperatingEnvironment env;
    // Seven saves against a limit of six: the file in /books/7 ends on top, /books/2 last, and
    // /books/1 has dropped out.
    for (int i = 1; i <= 7; ++i) {
        env.m_strRootDir = QStringLiteral("/books");
        env.m_strDataName = QStringLiteral("/books/%1/2024.vuz").arg(i);
        ASSERT_TRUE(env.SaveSettings());
    }
    // Index 0 receives the root folders and index 1 the data files.
    QStringList lists[2];
    ASSERT_EQ(env.LoadRecentLists(lists), 6);
    EXPECT_EQ(lists[1].first(), QStringLiteral("/books/7/2024.vuz"));
    EXPECT_EQ(lists[1].last(), QStringLiteral("/books/2/2024.vuz"));

    // The same file written otherwise moves up without a second entry.
    env.m_strDataName = QStringLiteral("/BOOKS/4/2024.VUZ");
    ASSERT_TRUE(env.SaveSettings());
    ASSERT_EQ(env.LoadRecentLists(lists), 6);
    // Files are compared without regard to case, and the newest spelling is the one that is kept.
    EXPECT_EQ(lists[1].first(), QStringLiteral("/BOOKS/4/2024.VUZ"));
    EXPECT_EQ(lists[1].filter(QStringLiteral("/4/"), Qt::CaseInsensitive).size(), 1);

    // A root that does not hold its file gives way to the file's folder.
    SetSetting(QStringLiteral("1"), QStringLiteral("/books/"), QStringLiteral("\\RecentlyRoot"));
    // Value 1 is the top entry. /other/2023.vuz does not lie under /books/, so the root read back
    // is /other.
    SetSetting(QStringLiteral("1"), QStringLiteral("/other/2023.vuz"), QStringLiteral("\\RecentlyFile"));
    env.LoadRecentLists(lists);
    EXPECT_EQ(lists[0].first(), QStringLiteral("/other"));
}

TEST(EnvironmentSettings, OpenModesRewriteOnlyWhatChangedAndDropWhatIsGone)
{
    COperatingEnvironment env;
    // The two numbers name the subkey, \DocOpenMode\7\3, and the texts are stored in it as values
    // counted from 0.
    ASSERT_TRUE(env.SaveDocOpenModes(7, 3, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    QStringList modes;
    EXPECT_EQ(env.LoadDocOpenModes(7, 3, modes), 3);
    EXPECT_EQ(modes, (QStringList{"a", "b", "c"}));
    // A value changed behind the program's back stays when the new text equals the old.
    SetSetting(QStringLiteral("0"), QStringLiteral("A"), QStringLiteral("\\DocOpenMode\\7\\3"));
    ASSERT_TRUE(env.SaveDocOpenModes(7, 3, {QStringLiteral("a"), QStringLiteral("x"), QStringLiteral("c")}));
    EXPECT_EQ(env.LoadDocOpenModes(7, 3, modes), 3);
    // The first text reads a again, not the A put in place above: the two differ by case, so the
    // save wrote it anew.
    EXPECT_EQ(modes, (QStringList{"a", "x", "c"}));
    // Saving one text after three has to remove values 1 and 2, or the load would still return x
    // and c.
    ASSERT_TRUE(env.SaveDocOpenModes(7, 3, {QStringLiteral("only")}));
    EXPECT_EQ(env.LoadDocOpenModes(7, 3, modes), 1);
    EXPECT_EQ(modes, QStringList{"only"});
    EXPECT_TRUE(env.DeleteDocOpenModes(7, 3));
    EXPECT_EQ(env.LoadDocOpenModes(7, 3, modes), 0);
}

TEST(EnvironmentSettings, TheDefaultScheduleLeavesNoValues)
{
    COperatingEnvironment env;
    int mode = -1;
    int period = -1;
    QString folder;
    env.LoadBackupSettings(&mode, &period, &folder);
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(period, 1);
    EXPECT_EQ(folder, GetDefaultDataFolder() + QString::fromUtf8("/备份"));

    // The trailing slash is cut off before the folder is stored or returned.
    ASSERT_TRUE(env.SaveBackupSettings(0, 2, QStringLiteral("/backups/")));
    env.LoadBackupSettings(&mode, &period, &folder);
    EXPECT_EQ(mode, 0);
    EXPECT_EQ(period, 2);
    EXPECT_EQ(folder, QStringLiteral("/backups"));

    // Without its trailing backslash this is the default folder, and 1 and 1 are the default mode
    // and period. The values saved just before must therefore be deleted, not merely left
    // unwritten.
    ASSERT_TRUE(env.SaveBackupSettings(1, 1, GetDefaultDataFolder() + QString::fromUtf8("/备份\\")));
    for (const char* name : {"BakMode", "BakTime", "BakPath"})
        EXPECT_EQ(Setting(QLatin1String(name)), QStringLiteral("<none>")) << name;
}

class BackupScheduleTest : public AppDbTest
{
protected:
    void SetUp() override
    {
        AppDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        MakeNewBook(2024);
        // The book's name becomes the first part of the backup file names checked below.
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Update SysTab Set NA='甲公司'")));
        m_folder = KxTest::TempPath(QStringLiteral("备份"));
        // Mode 1 backs up on schedule and mode 0 leaves it to the user; period 0 is daily and
        // period 1 weekly.
        ASSERT_TRUE(Env().SaveBackupSettings(1, 0, m_folder));
    }
    // Hidden files are listed too, so any left behind in the folder would upset the expected
    // counts.
    QStringList Files() { return QDir(m_folder).entryList(QDir::Files | QDir::Hidden); }
    // The date of the last scheduled backup is kept in the book itself, as parameter 0/1 in the
    // form yyyyMMdd. The result is empty unless exactly one row is loaded.
    QString LastDate()
    {
        CSysCsParam p(Db());
        return p.Load(0, 1) == 1 ? p.CsVal : QString();
    }
    // Makes the scheduled check at a given moment; the clock is released again on return. With a
    // string the outcome is written there, while the weekly case below passes none and expects a
    // message box.
    bool Run(const QDateTime& when, QString* message = nullptr)
    {
        KxClock::Scoped clock(when);
        return Env().BackupDataFile(true, message);
    }

    QString m_folder;
};

// The fixed time 14:30:05 is the 143005 in the expected file names.
static QDateTime At(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(14, 30, 5));
}


TEST_P(BackupScheduleTest, ScheduledBackupsRunWhenDueAndAreNamedAfterBookMomentAndYear)
{
    CScriptedPrompt prompt;
    // The first check only starts the period.
    EXPECT_TRUE(Run(At(2024, 3, 1)));
    EXPECT_EQ(LastDate(), QStringLiteral("20240301"));
    // The first check returns true although it makes no file: it has only stored the date.
    EXPECT_TRUE(Files().isEmpty());
    // Even a daily schedule needs a new day, so a second check on 1 March finds nothing due.
    EXPECT_FALSE(Run(At(2024, 3, 1)));

    QString message;
    EXPECT_TRUE(Run(At(2024, 3, 2), &message));
    // Book name, then the moment 2024-03-02 14:30:05, then the book's year 2024.
    EXPECT_EQ(Files(), QStringList{QString::fromUtf8("甲公司20240302143005_2024_vuz.bak")});
    EXPECT_EQ(message, QString::fromUtf8("按例执行备份成功，备件：\n") + m_folder + QString::fromUtf8("/甲公司20240302143005_2024_vuz.bak"));
    EXPECT_EQ(LastDate(), QStringLiteral("20240302"));
    CKxMDBBak bak(Db());
    // Reading the header back shows that the file is an archive and does not merely bear the right
    // name.
    EXPECT_TRUE(bak.RestoreFromFile(m_folder + QLatin1Char('/') + Files().first(), CKxMDBBak::ModeHeader));

    // Weekly: six days are too few, seven are due.
    ASSERT_TRUE(Env().SaveBackupSettings(1, 1, m_folder));
    // Counted from the backup of 2 March: the 8th is six days on, the 9th seven.
    EXPECT_FALSE(Run(At(2024, 3, 8)));
    EXPECT_EQ(Files().size(), 1);
    prompt.ExpectMessage(QString::fromUtf8("按例执行备份成功"), IDOK, MB_ICONINFORMATION);
    EXPECT_TRUE(Run(At(2024, 3, 9)));
    prompt.Verify();
    EXPECT_EQ(Files().size(), 2);
    EXPECT_EQ(LastDate(), QStringLiteral("20240309"));

    // A date in the future (the clock was set back) is due at once.
    EXPECT_TRUE(Run(At(2024, 3, 5), &message));
    // The stored date was 9 March, four days ahead of the clock, and moves back to the 5th. If it
    // stayed, the next weekly backup would have to wait until 16 March.
    EXPECT_EQ(LastDate(), QStringLiteral("20240305"));

    // Manual mode: nothing at all; a backup before an operation still runs, without moving
    // the date.
    ASSERT_TRUE(Env().SaveBackupSettings(0, 0, m_folder));
    EXPECT_FALSE(Run(At(2024, 4, 1)));
    {
        // The clock is set here because Run asks for a scheduled check, and this call passes false
        // for one before an operation.
        KxClock::Scoped clock(At(2024, 4, 1));
        EXPECT_TRUE(Env().BackupDataFile(false, &message));
    }
    EXPECT_TRUE(message.startsWith(QString::fromUtf8("执行此操作前，已为你作了一次数据备份")));
    EXPECT_EQ(LastDate(), QStringLiteral("20240305"));
    // The files are those of 2, 9 and 5 March and the one made before the operation; the check in
    // manual mode added none.
    EXPECT_EQ(Files().size(), 4);
}

TEST_P(BackupScheduleTest, AMalformedDateRestartsThePeriodAndABookNameCannotLeaveTheFolder)
{
    CSysCsParam p(Db());
    // The bad date has the usual eight characters, so a test of its length alone would accept it.
    // It is treated like a missing one: the period starts again and no file is made.
    p.Set(0, 1, QString::fromUtf8("最近一次数据备份时间"), QStringLiteral("2024x301"));
    ASSERT_TRUE(p.Insert());
    EXPECT_TRUE(Run(At(2024, 3, 1)));
    EXPECT_EQ(LastDate(), QStringLiteral("20240301"));
    EXPECT_TRUE(Files().isEmpty());

    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update SysTab Set NA='../x/y'")));
    EXPECT_TRUE(Run(At(2024, 3, 2)));
    // Each dot and slash in ../x/y becomes an underscore, which gives ___x_y. Left as it was, the
    // name would lead out of the backup folder.
    EXPECT_EQ(Files(), QStringList{QStringLiteral("___x_y20240302143005_2024_vuz.bak")});
}

TEST_P(BackupScheduleTest, BeforeAnOperationBothCopiesAreMadeOrTheUserDecides)
{
    CScriptedPrompt prompt;
    // The messages are scripted in the order they appear: first the plain copy of the data file,
    // then the archive.
    prompt.ExpectMessage(QString::fromUtf8("执行操作前系统已将数据文件原样拷贝成"), IDOK, MB_ICONINFORMATION);
    prompt.ExpectMessage(QString::fromUtf8("执行此操作前，已为你作了一次数据备份"), IDOK, MB_ICONINFORMATION);
    EXPECT_TRUE(Env().BackupBeforeOperation());
    prompt.Verify();
    // The operation that follows needs the database, so making the copies must leave it open.
    EXPECT_TRUE(Db()->IsOpen());
    // Only the archive goes to the backup folder; the plain copy is put elsewhere.
    EXPECT_EQ(Files().size(), 1);

    // Only the archive fails: its folder cannot be made.
    QFile blocker(KxTest::TempPath(QStringLiteral("blocker")));
    // An ordinary file takes the place of the parent folder, so /sub cannot be created beneath it.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ASSERT_TRUE(Env().SaveBackupSettings(1, 1, blocker.fileName() + QStringLiteral("/sub")));
    prompt.ExpectMessage(QString::fromUtf8("执行操作前系统已将数据文件原样拷贝成"), IDOK);
    prompt.ExpectMessage(QString::fromUtf8("不能创建文件"), IDOK, MB_ICONHAND);
    prompt.ExpectMessage(QString::fromUtf8("执行操作前备份数据失败！"), IDOK, MB_ICONSTOP);
    // With one copy made and one failed, the user decides. The scripted No makes the call return
    // false.
    prompt.ExpectMessage(QString::fromUtf8("两种数据备份方法中只成功了一种，继续吗？"), IDNO, MB_ICONQUESTION);
    EXPECT_FALSE(Env().BackupBeforeOperation());
    prompt.Verify();
    EXPECT_TRUE(Db()->IsOpen());
}

KX_INSTANTIATE_BACKENDS(BackupScheduleTest);

class OperatorTest : public AppDbTest
{
protected:
    void SetUp() override
    {
        AppDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        MakeNewBook(2023);
        Env().m_strBookDir = GetParentPath(Params().database);
    }
};


TEST_P(OperatorTest, TheOperatorsRightsAndWithheldItemsAreLoaded)
{
    // Clears the rights table first, so that the rights text can be compared as a whole.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From PWR")));
    // The empty right between the two others must leave no trace in the joined text, not even a
    // second blank.
    for (const char* right : {"0101", "", "0203"})
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into PWR(OPNO,PWR) Values('102',?)"), QString(),
                                  QVariantList{QLatin1String(right)}));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into NOMENU(OPNO,nTyp,nFlag,nForm) Values('102',7,0,0)")));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into NOMENU(OPNO,nTyp,nFlag,nForm) Values('102',3,12,2)")));

    // The code is set first because the operator, rights and withheld items loaded next are those
    // of this code.
    Env().SetOperatorCode(QStringLiteral("102"));
    ASSERT_TRUE(Env().LoadOperator());
    EXPECT_EQ(Env().GetOperatorName(), QString::fromUtf8("操作员"));
    ASSERT_TRUE(Env().LoadRightsText());
    EXPECT_EQ(Env().GetRightsText(), QStringLiteral("0101 0203"));
    // Module 2 with right 03 is looked up as 0203, which is there; module 1 with 02 would be 0102,
    // which is not.
    EXPECT_TRUE(HasModuleRight(2, QStringLiteral("03")));
    EXPECT_FALSE(HasModuleRight(1, QStringLiteral("02")));
    EXPECT_EQ(Env().LoadMenuRights(), 2);
    // A withheld item is kept as type, flag and form joined by slashes, so the row 7, 0, 0 becomes
    // 7/0/0.
    EXPECT_TRUE(Env().m_menuRights.contains(QStringLiteral("7/0/0")));
    EXPECT_TRUE(Env().m_menuRights.contains(QStringLiteral("3/12/2")));

    Env().SetOperatorCode(QStringLiteral("101"));
    ASSERT_TRUE(Env().LoadOperator());
    // Zero also shows that the two items of operator 102 are not carried over.
    EXPECT_EQ(Env().LoadMenuRights(), 0) << "nothing withheld";

    // An operator who is gone: the first one stands in.
    Env().SetOperatorCode(QStringLiteral("999"));
    EXPECT_FALSE(Env().LoadOperator());
    ASSERT_TRUE(Env().LoadFirstOperator());
    // Loading the first operator also replaces the code 999, so later loads are made for 101.
    EXPECT_EQ(Env().GetOperatorCode(), QStringLiteral("101"));
}

TEST_P(OperatorTest, TheNeighbouringYearsAreFoundWhenTheyExist)
{
    const QString previous = YearDataName(2022);
    const QString next = YearDataName(2024);
    Env().m_strBookDir = GetParentPath(previous);
    // The current file is that of 2023, so true asks for 2022 and false for 2024.
    Env().m_strDataName = YearDataName(2023);
    EXPECT_TRUE(Env().GetAdjacentYearFile(true).isEmpty());
    // The years are made one at a time, which shows that finding 2022 does not yet make 2024
    // appear.
    ASSERT_NE(MakeYearDatabase(2022), nullptr);
    EXPECT_EQ(Env().GetAdjacentYearFile(true), previous);
    EXPECT_TRUE(Env().GetAdjacentYearFile(false).isEmpty());
    ASSERT_NE(MakeYearDatabase(2024), nullptr);
    EXPECT_EQ(Env().GetAdjacentYearFile(false), next);
}

KX_INSTANTIATE_BACKENDS(OperatorTest);
