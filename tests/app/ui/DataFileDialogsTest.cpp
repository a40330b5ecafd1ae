// The dialogs of the data-file services: the password prompt, the server user dialog and the
// new-data-file dialog.

#include "AppFixture.h"
#include "KxClock.h"
#include "KxOperaters.h"
#include "KxPasswordHash.h"
#include "NewDataFileDlg.h"
#include "PasswordPromptDlg.h"
#include "ScriptedPrompt.h"
#include "SqlUserDlg.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QLineEdit>

// Drives three dialogs through their own controls, found by numeric id, and checks the result
// code, texts, focus and visibility that follow. The password prompt is tried with no password, a
// wrong one and the right one in another case; the new-file dialog with a folder that holds data
// files and one that holds none; the server dialog by connecting a database object. Messages are
// queued in a CScriptedPrompt before the click that raises them and verified after it. The server
// test runs once for kind 1 and once for kind 2.
TEST(PasswordPromptDlg, AcceptsOnlyTheRightPasswordInAnyCase)
{
    // No password: no question.
    int asked = 0;
    CPasswordPromptDlg none(QString(), QString(), [&asked](const QString& typed) {
        ++asked;
        return typed.isEmpty();
    });
    // Nothing here would press a button, so a dialog that did open would block the test at this
    // call.
    EXPECT_EQ(none.DoModal(), IDOK);
    EXPECT_FALSE(none.isVisible());

    CKxOperaters admin;
    admin.CodeValue() = QStringLiteral("101");
    admin.PasswordValue() = QStringLiteral("Abc1");
    // Both attempts below are measured against Abc1, which is converted before the operator is
    // handed to the prompt.
    ASSERT_TRUE(admin.ConvertPassword(true));
    CPasswordPromptDlg dlg(QString(), QString::fromUtf8("请录入2024年度系统管理员的密码："), admin);
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8("密码校验"));
    EXPECT_EQ(dlg.Item<QLabel>(1148)->text(), QString::fromUtf8("请录入2024年度系统管理员的密码："));
    for (int hidden : {1150, 1089, 1149, 1087})
        EXPECT_FALSE(dlg.GetDlgItem(hidden)->isVisible()) << hidden;
    EXPECT_TRUE(dlg.GetDlgItem(1088)->isVisible());

    CScriptedPrompt prompt;
    auto* edit = dlg.Item<QLineEdit>(1088);
    edit->setText(QStringLiteral("abc2"));
    prompt.ExpectMessage(QString::fromUtf8("密码不正确，请重新录入！"), IDOK, MB_ICONHAND);
    KxTest::ClickControl(&dlg, IDOK);
    prompt.Verify();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(edit->text(), QStringLiteral("abc2")) << "the typed text stays";
    EXPECT_EQ(dlg.focusWidget(), edit);

    // Every letter has the opposite case of Abc1 and the digit is the same, so only case is
    // forgiven; abc2 failed on its last character.
    edit->setText(QStringLiteral("aBC1"));
    KxTest::ClickControl(&dlg, IDOK);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), IDOK);
}

TEST(NewDataFileDlg, ProposesTheYearAfterTheBooksLastAndOffersExamplesOnlyToANewBook)
{
    // The fixed clock makes the year proposed for an empty folder 2024 whenever the test runs.
    KxClock::Scoped today(QDateTime(QDate(2024, 6, 1), QTime(9, 0)));
    const QString book = KxTest::TempPath(QStringLiteral("book"));
    const QString empty = KxTest::TempPath(QStringLiteral("empty"));
    QDir().mkpath(book);
    QDir().mkpath(empty);
    // The later of the two years decides the proposal: 2005 + 1 = 2006. Each database object is
    // gone at the end of its pass, before the dialog looks at the folder.
    for (const char* year : {"2004", "2005"}) {
        CKxDatabase db(0);
        ASSERT_TRUE(db.CreateDatabase(book + QStringLiteral("/%1.vuz").arg(QLatin1String(year))));
    }
    CNewDataFileDlg dlg(0, book + QStringLiteral("/2005.vuz"), CKxConnectInfo(), false);
    dlg.show();
    auto* location = dlg.Item<QLineEdit>(1155);
    auto* year = dlg.Item<QLineEdit>(1105);
    EXPECT_EQ(location->text(), book);
    EXPECT_EQ(year->text(), QStringLiteral("2006"));
    EXPECT_FALSE(dlg.GetDlgItem(1111)->isEnabled());
    EXPECT_EQ(dlg.GetControlTip(1155), QString::fromUtf8("数据文件所在位置。"));
    EXPECT_EQ(dlg.GetControlTip(1075), QString::fromUtf8("查找模板数据文件所在位置。"));

    location->setText(empty);
    // In Qt setText does not emit textEdited, so the signal is sent by hand to make the dialog
    // look at the new folder.
    emit location->textEdited(empty);
    EXPECT_EQ(year->text(), QStringLiteral("2024"));
    EXPECT_TRUE(dlg.GetDlgItem(1111)->isEnabled());

    CScriptedPrompt prompt;
    year->setText(QStringLiteral("1899"));
    prompt.ExpectMessage(QString::fromUtf8("年度有误！"), IDOK, MB_ICONHAND);
    KxTest::ClickControl(&dlg, IDOK);
    prompt.Verify();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.focusWidget(), year);
    KxTest::ClickControl(&dlg, IDCANCEL);
    // Looked at after the cancel, so neither the refused OK nor the cancel may have left a file
    // behind.
    EXPECT_FALSE(QFile::exists(empty + QStringLiteral("/1899.vuz")));
}

// Adds nothing to its base; it gives these tests a suite name of their own, so that they can be
// instantiated for kinds 1 and 2 alone.
class SqlUserDlgTest : public KxDbTest
{
};


TEST_P(SqlUserDlgTest, TheParametersAreProvedByConnectingFirst)
{
    CKxDatabase db(Kind());
    CSqlUserDlg dlg;
    dlg.m_nMode = Kind();
    dlg.m_pDatabase = &db;
    // Kind 1 gets its server here because its server row stays hidden; kind 2 starts empty so that
    // the defaults can be seen to fill in.
    dlg.m_info.server = Kind() == 1 ? Params().server : QString();
    dlg.m_info.user.clear();
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8("SQL Server 数据库用户及密码"));
    EXPECT_EQ(dlg.GetDlgItem(1089)->isVisible(), Kind() != 1) << "a data source hides the server row";

    CScriptedPrompt prompt;
    if (Kind() == 2) {
        // Empty fields become the local server and "sa", shown before the attempt.
        prompt.ExpectMessage(QString::fromUtf8("无法连接此数据源！"), IDOK, MB_ICONHAND);
        KxTest::ClickControl(&dlg, IDOK);
        prompt.Verify();
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(dlg.Item<QLineEdit>(1089)->text(), QStringLiteral("(local)"));
        EXPECT_EQ(dlg.Item<QLineEdit>(1087)->text(), QStringLiteral("sa"));
        // The default "(local)" has to give way to the real server before the second attempt.
        dlg.Item<QLineEdit>(1089)->setText(Params().server);
    }
    dlg.Item<QLineEdit>(1087)->setText(Params().user);
    dlg.Item<QLineEdit>(1088)->setText(Params().password);
    KxTest::ClickControl(&dlg, IDOK);
    prompt.Verify();
    EXPECT_FALSE(dlg.isVisible());
    // The dialog opens the very object passed in m_pDatabase and leaves the accepted user in
    // m_info, which is where a caller finds both.
    EXPECT_TRUE(db.IsOpen());
    EXPECT_EQ(dlg.m_info.user, Params().user);
    EXPECT_EQ(GetLoginControlTip(1075), QString::fromUtf8("建立新的数据文件，是最先使用的功能。"));
}

// A data file has no server user.
INSTANTIATE_TEST_SUITE_P(Servers, SqlUserDlgTest, ::testing::Values(1, 2), KxBackendTest::KindName);
