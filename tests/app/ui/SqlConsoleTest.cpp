// The administrator's SQL console: which statements it takes, and a Select and an Update
// through its window.

#include "AppFixture.h"
#include "KxLogTask.h"
#include "ScriptedPrompt.h"
#include "SqlConsole.h"
#include "SqlMaintainDlg.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QTableWidget>

namespace {

QString ScU(const char* text)
{
    return QString::fromUtf8(text);
}

} // namespace

TEST(SqlConsole, OneStatementOnTheFilesOwnTablesWithKnownFunctions)
{
    // The list of permitted tables is handed in, so the check works on text alone and needs no
    // database.
    const QStringList tables{QStringLiteral("OPR"), QStringLiteral("SysTab"), QStringLiteral("KXDW")};
    struct Case
    {
        const char* sql;
        KxConsoleStatement expected;
    };
    // A closing semicolon is accepted, but text after it is refused. Inside single quotes a
    // semicolon or Drop Table is only data. Names match in any letter case, and a dot may follow
    // an alias, as in o.KNO, but a table with a prefix is refused even when its last part is
    // listed, as in other.OPR. Select Into is refused although it begins like a permitted Select,
    // because it would create a table.
    const Case cases[] = {
        {"Select * From OPR", KxConsoleStatement::Select},
        {"select o.KNO, Mid(o.NA,1,2) from opr o where o.KNO like '1%';", KxConsoleStatement::Select},
        {"Select Count(*) From OPR a, KXDW b Where a.KNO=b.KNO", KxConsoleStatement::Select},
        {"Select NA From OPR Where KNO In (Select KNO From KXDW)", KxConsoleStatement::Select},
        {"Insert Into OPR(KNO,NA) Values('105','x;y')", KxConsoleStatement::Insert},
        {"Update SysTab Set NA='Drop Table OPR'", KxConsoleStatement::Update},
        {"Delete From KXDW Where KNO='01'", KxConsoleStatement::Delete},
        {"Drop Table OPR", KxConsoleStatement::Refused},
        {"Create Table T(N Long)", KxConsoleStatement::Refused},
        {"Delete From OPR; Drop Table SysTab", KxConsoleStatement::Refused},
        {"Select * From sqlite_master", KxConsoleStatement::Refused},
        {"Select * From pg_catalog.pg_user", KxConsoleStatement::Refused},
        {"Select * From other.OPR", KxConsoleStatement::Refused},
        {"Select pg_read_file('/etc/passwd')", KxConsoleStatement::Refused},
        {"Select * Into Copy From OPR", KxConsoleStatement::Refused},
        {"Select * From \"OPR\"", KxConsoleStatement::Refused},
        {"Select * From OPR -- all", KxConsoleStatement::Refused},
        {"Select 'open From OPR", KxConsoleStatement::Refused},
        {"With x As (Select 1) Select * From x", KxConsoleStatement::Refused},
        {"", KxConsoleStatement::Refused},
    };
    for (const Case& c : cases) {
        // Made anew for each row, so a reason left from a refused statement can't show up under an
        // accepted one.
        QString reason;
        const KxConsoleStatement kind = CheckConsoleStatement(QString::fromUtf8(c.sql), tables, &reason);
        EXPECT_EQ(kind, c.expected) << c.sql;
        EXPECT_EQ(reason.isEmpty(), c.expected != KxConsoleStatement::Refused) << c.sql;
    }
}

class SqlMaintainDlgTest : public AppDbTest
{
protected:
    void SetUp() override
    {
        AppDbTest::SetUp();
        // The base SetUp may have skipped or failed without stopping this function; a book can't
        // be made then.
        if (IsSkipped() || HasFatalFailure())
            return;
        MakeNewBook(2005);
        KxContext().SetOperator(QStringLiteral("101"), QString());
        KxTabState().SetRightsText(QStringLiteral("0007"));
        ASSERT_TRUE(BeginWorkSession(Db()));
    }
    void TearDown() override
    {
        // After a skip there is no session to end, and the order of the conditions keeps the call
        // from being made.
        if (!IsSkipped() && !EndWorkSession())
            ADD_FAILURE() << "the work session did not end";
        AppDbTest::TearDown();
    }
};

TEST_P(SqlMaintainDlgTest, ASelectShowsRowsAndAChangeRunsAfterYesAndABackup)
{
    CSqlMaintainDlg dlg(Db());
    dlg.show();
    auto* edit = dlg.Item<QPlainTextEdit>(1001);
    // The order makes operator 101 the first row on every backend; without it the cell compared
    // below could hold another operator.
    edit->setPlainText(QStringLiteral("Select OPNO,NA From OPR Order By OPNO"));
    KxTest::ClickControl(&dlg, 1002);
    // Asserted and not merely expected, because item(0, 0) is null in an empty grid and the next
    // line follows it.
    ASSERT_GE(dlg.Grid()->rowCount(), 2);
    EXPECT_EQ(dlg.Grid()->item(0, 0)->text(), QStringLiteral("101"));
    KxTest::SaveScreenshot(&dlg, QStringLiteral("sql_console"));

    CScriptedPrompt prompt;
    edit->setPlainText(QStringLiteral("Drop Table OPR"));
    prompt.ExpectMessage(ScU("只能执行Select、Insert、Update或Delete语句！"), IDOK, MB_ICONHAND);
    KxTest::ClickControl(&dlg, 1002);
    prompt.Verify();
    EXPECT_TRUE(Db()->TableExists(QStringLiteral("OPR")));

    // The same statement is run twice: No ends it after the question, and Yes leads on through two
    // backup messages to the count of changed rows. The text stays in the editor between the
    // clicks.
    edit->setPlainText(QStringLiteral("Update OPR Set NA='x' Where OPNO='102'"));
    prompt.ExpectMessage(ScU("真的要执行吗？"), IDNO);
    KxTest::ClickControl(&dlg, 1002);
    prompt.ExpectMessage(ScU("真的要执行吗？"), IDYES)
        .ExpectMessage(ScU("执行操作前系统已将数据文件原样拷贝成"))
        .ExpectMessage(ScU("执行此操作前，已为你作了一次数据备份"))
        .ExpectMessage(ScU("执行完毕，共有1行数据受到影响。"));
    KxTest::ClickControl(&dlg, 1002);
    prompt.Verify();
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("OPR"), QString(), QStringLiteral("Where NA='x'")), 1);
    // One row after a Select, a refused Drop, a No and a Yes: only the change that really ran is
    // logged.
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("KxLog"), QString(), QStringLiteral("Where nTaskID=26")), 1);

    // Without right 07 nothing runs.
    KxTabState().SetRightsText(QStringLiteral("0006"));
    // The dialog was opened while the right was still held, so the right is looked up at the click
    // and not once at the start. With no Where the statement would empty the table, which makes
    // the remaining rows proof that it didn't run.
    edit->setPlainText(QStringLiteral("Delete From OPR"));
    prompt.ExpectMessage(ScU("当前操作员没有此项功能的操作权限！"), IDOK, MB_ICONHAND);
    KxTest::ClickControl(&dlg, 1002);
    prompt.Verify();
    EXPECT_GE(Db()->CountRecords(QStringLiteral("OPR")), 2);
}

KX_INSTANTIATE_BACKENDS(SqlMaintainDlgTest);
