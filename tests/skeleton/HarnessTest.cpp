// The test harness itself: the scripted prompt service, the per-test folders, the clock
// and the back-end fixture.

#include "BackendFixture.h"
#include "KxClock.h"
#include "KxContext.h"
#include "KxPrompt.h"
#include "KxTestEnv.h"
#include "ScriptedPrompt.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>

// Expectations are used up in the order they were added. Part of the message is enough: "删除完毕"
// matches "删除完毕！".
TEST(ScriptedPrompt, AnswersExpectedMessagesInOrderAndFailsOnAnUnexpectedOne)
{
    CScriptedPrompt prompt;
    prompt.ExpectMessage(QStringLiteral("确实要删除"), IDYES, MB_ICONQUESTION)
        .ExpectMessage(QStringLiteral("删除完毕"), IDOK);

    EXPECT_EQ(KxMessageBox(QStringLiteral("确实要删除凭证吗？"), MB_YESNO | MB_ICONQUESTION), IDYES);
    EXPECT_EQ(KxMessageBox(QStringLiteral("删除完毕！")), IDOK);
    EXPECT_EQ(prompt.Pending(), 0);

    // A third message nobody expected fails the test, shows its text, and gets the default answer.
    int answer = 0;
    // The macro passes only if the statement raises exactly one non-fatal failure that contains
    // the given text. The statement may use local variables, which is how the answer gets out.
    EXPECT_NONFATAL_FAILURE(answer = KxMessageBox(QStringLiteral("意外的消息"), MB_YESNO | MB_ICONQUESTION),
                            "Unexpected message: \"意外的消息\"");
    // MB_YESNO without a default-button flag falls to the first button, Yes.
    EXPECT_EQ(answer, IDYES);
}

TEST(ScriptedPrompt, FailsWhenAnExpectedMessageIsNeverShownOrDiffers)
{
    // The prompt lives inside the statement, so that its destructor reports the unmet expectation
    // while failures are still being caught. Declared outside, it would fail this test instead.
    EXPECT_NONFATAL_FAILURE(
        {
            CScriptedPrompt prompt;
            prompt.ExpectMessage(QStringLiteral("结转完毕！"));
        },
        "was never shown: \"结转完毕！\"");

    // The wrong message has to use up the expectation. Otherwise the destructor would report it as
    // never shown, a second failure that the macro does not accept.
    EXPECT_NONFATAL_FAILURE(
        {
            CScriptedPrompt prompt;
            prompt.ExpectMessage(QStringLiteral("保存完毕"));
            KxMessageBox(QStringLiteral("保存失败"));
        },
        "but got message: \"保存失败\"");

    // The text matches here, so the icon is the one difference: a hand expected, an information
    // sign shown.
    EXPECT_NONFATAL_FAILURE(
        {
            CScriptedPrompt prompt;
            prompt.ExpectMessage(QStringLiteral("出错"), IDOK, MB_ICONHAND);
            KxMessageBox(QStringLiteral("出错了"), MB_OK | MB_ICONINFORMATION);
        },
        "has icon");
}

TEST(ScriptedPrompt, ScriptsChoicesTextsAndPickers)
{
    CScriptedPrompt prompt;
    // Questions of different kinds share one queue, so the calls below keep this order. What is
    // matched is the wording of the question, such as 密码, and not the title 登录.
    prompt.ExpectChoice(QStringLiteral("选择"), 1)
        .ExpectText(QStringLiteral("密码"), QStringLiteral("abc"))
        .ExpectText(QStringLiteral("名称"), QString(), false)
        .ExpectOpenFile(QStringLiteral("/tmp/a.txt"))
        .ExpectSaveFile(QString())
        .ExpectFolder(QStringLiteral("/tmp"));

    EXPECT_EQ(KxPrompt().ChooseItem({QStringLiteral("甲"), QStringLiteral("乙")}, QStringLiteral("选择"), {}, 0), 1);
    QString value;
    EXPECT_TRUE(KxPrompt().AskText(QStringLiteral("登录"), QStringLiteral("密码"), value, true));
    EXPECT_EQ(value, QStringLiteral("abc"));
    // The `false` given to the matching ExpectText plays a user who cancels, and AskText reports
    // that as its result.
    EXPECT_FALSE(KxPrompt().AskText(QStringLiteral("改名"), QStringLiteral("名称"), value, false));
    EXPECT_EQ(KxPrompt().AskOpenFile(QStringLiteral("打开"), {}, {}), QStringLiteral("/tmp/a.txt"));
    EXPECT_TRUE(KxPrompt().AskSaveFile(QStringLiteral("保存"), {}, {}).isEmpty());
    EXPECT_EQ(KxPrompt().AskFolder(QStringLiteral("文件夹"), {}), QStringLiteral("/tmp"));
}

TEST(ScriptedPrompt, RestoresThePreviousServiceAndProgressCanBeStopped)
{
    IKxPromptService* before = &KxPrompt();
    {
        CScriptedPrompt prompt;
        // With the stop set at 3, Step(2) still returns true and Step(3) returns false.
        prompt.StopProgressAt(3);
        EXPECT_EQ(&KxPrompt(), &prompt);
        CKxProgress progress(QStringLiteral("备份"), 10);
        EXPECT_TRUE(progress.Step(2));
        EXPECT_FALSE(progress.Step(3));
        {
            // The depth follows the scope of the object: 1 inside the block, 0 once it is left.
            CKxBusyCursor busy;
            EXPECT_EQ(prompt.BusyDepth(), 1);
        }
        EXPECT_EQ(prompt.BusyDepth(), 0);
    }
    // The prompt is a local object, so leaving it installed would let later calls reach a
    // destroyed service.
    EXPECT_EQ(&KxPrompt(), before);
}

TEST(PromptDefaults, UnattendedAnswersAreTheDefaultButtons)
{
    struct Case { unsigned type; int answer; };
    // The answer follows the default button except where that would be Retry: MB_RETRYCANCEL gives
    // Cancel and MB_ABORTRETRYIGNORE with the second button gives Abort. Unattended, a caller that
    // loops on Retry would have nobody to stop it.
    const Case cases[] = {
        {MB_OK, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_YESNO | MB_ICONQUESTION, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_RETRYCANCEL, IDCANCEL},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDABORT},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDIGNORE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KxDefaultAnswer(c.type), c.answer) << "type 0x" << std::hex << c.type;
}

TEST(TestEnvironment, EachTestHasItsOwnFoldersAndSettings)
{
    const QString tmp = KxTest::TempDir();
    ASSERT_TRUE(QDir(tmp).exists());
    // Home and configuration folder both lie below the test's own folder, so code that looks them
    // up through Qt does not touch the real user's files.
    EXPECT_TRUE(QDir::homePath().startsWith(tmp));
    EXPECT_TRUE(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).startsWith(tmp));

    // User scope is the one that would otherwise write into the account running the tests.
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("zuzedad"), QStringLiteral("Tavq"));
    settings.setValue(QStringLiteral("Test/Value"), 1);
    settings.sync();
    EXPECT_TRUE(settings.fileName().startsWith(KxTest::SettingsDir())) << settings.fileName().toStdString();
}

TEST(Clock, CanBeFixedForATest)
{
    // A leap day two seconds before midnight, so a wrong day or a dropped time part shows up.
    const QDateTime when(QDate(2024, 2, 29), QTime(23, 59, 58));
    {
        KxClock::Scoped fixed(when);
        EXPECT_EQ(KxClock::Now(), when);
        EXPECT_EQ(KxClock::Today(), QDate(2024, 2, 29));
    }
    // Outside the scope the machine's date counts again; the check holds as long as that is not
    // this very day.
    EXPECT_NE(KxClock::Today(), QDate(2024, 2, 29));
}

TEST(Context, HoldsWhatLowerLayersMayKnow)
{
    CKxContext fake;
    fake.SetOperator(QStringLiteral("01"), QStringLiteral("主管"));
    fake.SetUnitCode(QStringLiteral("0101"));
    // The context is held by address and the earlier one is returned. It has to be put back before
    // `fake` goes out of scope, and the checks in between are EXPECTs so that this line is
    // reached.
    CKxContext* before = SetKxContext(&fake);
    EXPECT_EQ(KxContext().GetOperatorCode(), QStringLiteral("01"));
    EXPECT_EQ(KxContext().GetUnitCode(), QStringLiteral("0101"));
    EXPECT_EQ(KxContext().GetDatabase(), nullptr);
    SetKxContext(before);
    EXPECT_NE(&KxContext(), &fake);
}

// The fixture gives every kind a fresh database that a plain Qt connection can use.
class BackendFixtureTest : public KxBackendTest
{
protected:
    // Registers the connection under `name` without opening it. It goes around the database layer,
    // so the fixture is tested on its own.
    QSqlDatabase Connect(const KxBackendParams& p, const QString& name)
    {
        QSqlDatabase db;
        if (p.kind == 0) {
            db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(p.database);
        } else if (p.kind == 1) {
            // The data source is followed by the database: server "src" and database "kxt_12_1_7"
            // give "src;Database=kxt_12_1_7", which picks the fresh database instead of the
            // source's own.
            db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
            // QODBC puts "DSN=" before a name that holds no DRIVER= or SERVER=.
            db.setDatabaseName(QStringLiteral("%1;Database=%2").arg(p.server, p.database));
            db.setUserName(p.user);
            db.setPassword(p.password);
        } else {
            db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
            db.setHostName(p.host);
            db.setPort(p.port);
            db.setUserName(p.user);
            db.setPassword(p.password);
            db.setDatabaseName(p.database);
        }
        return db;
    }
};

TEST_P(BackendFixtureTest, GivesAFreshEmptyDatabaseThatKeepsChineseText)
{
    // The inner block ends the life of the connection object and its query before removeDatabase;
    // Qt warns about a connection still in use and leaves its queries unusable.
    const QString conn = QStringLiteral("fixture-test");
    {
        QSqlDatabase db = Connect(Params(), conn);
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        EXPECT_TRUE(db.tables().isEmpty());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("Create Table T (s varchar(40))"))) << q.lastError().text().toStdString();
        ASSERT_TRUE(q.prepare(QStringLiteral("Insert Into T (s) Values (?)")));
        // The quote would end an SQL literal if the text were pasted into the statement; as a
        // bound value it has to come back unchanged.
        q.addBindValue(QStringLiteral("现金'|A"));
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        ASSERT_TRUE(q.exec(QStringLiteral("Select s From T")));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), QStringLiteral("现金'|A"));
        // A second database of the same kind is apart from the first.
        KxBackendParams other = MakeExtraDatabase();
        EXPECT_NE(other.database, Params().database);
        db.close();
    }
    QSqlDatabase::removeDatabase(conn);
}

KX_INSTANTIATE_BACKENDS(BackendFixtureTest);
