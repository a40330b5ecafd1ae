// The start-up and log-in as a user meets them: the log-in dialog, a new book, the first
// password and the main window.

#include "AccountingApp.h"
#include "BookDirTreeCtrl.h"
#include "FunctionBoxBar.h"
#include "KxClock.h"
#include "KxComboBoxEx.h"
#include "KxDatabase.h"
#include "KxMainFrm.h"
#include "KxOperaters.h"
#include "KxOperationBackup.h"
#include "KxContext.h"
#include "SysCsParam.h"
#include "KxOprDlg.h"
#include "KxPath.h"
#include "KxTestEnv.h"
#include "OpenDataFileDlg.h"
#include "OperatorPasswordDlg.h"
#include "ScriptedPrompt.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QFile>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

namespace {

QString U(const char* text)
{
    return QString::fromUtf8(text);
}

using KxTest::TypeInto;

} // namespace

TEST(LogIn, ANewUserMakesAFirstBookSetsHisPasswordAndReachesTheMainWindow)
{
    // The year offered for a new book comes from the clock. Fixed at March 2026, it gives 2026 in
    // the dialog and 2026.vuz as the file.
    KxClock::Scoped today(QDateTime(QDate(2026, 3, 2), QTime(9, 0)));
    const QString root = GetDefaultDataFolder();
    CTavqApp app;
    ASSERT_TRUE(app.CKxApp::InitInstance());
    CScriptedPrompt prompt;
    prompt.ExpectMessage(U("真的要创建吗？"), IDYES)
        .ExpectMessage(U("创建成功！要立即打开进行初始设置吗？"), IDYES)
        .ExpectMessage(U("您的密码设置成功，请牢记之！"), IDOK, MB_ICONINFORMATION);

    // A failed ASSERT inside a handler leaves that handler only, and a dialog that never opens
    // runs no checks at all. These flags, tested together after the start, show that all five
    // dialogs were reached.
    bool sawLogIn = false, sawNew = false, sawPassword = false, sawInfo = false, sawOperators = false;
    // The handlers are nested as the dialogs are: each one prepares the next before the click that
    // opens it, since that click comes back only when the whole chain behind it is done.
    KxTest::WhenModalShown([&](QWidget* w) {
        auto* dlg = qobject_cast<COpenDataFileDlg*>(w);
        ASSERT_NE(dlg, nullptr);
        sawLogIn = true;
        EXPECT_EQ(dlg->windowTitle(), U("岚衡泰财务软件(6.5.11版)：打开岚衡泰数据文件"));
        EXPECT_EQ(dlg->Item<QComboBox>(1090)->currentText(), U("Access 数据库"));
        ASSERT_EQ(dlg->Tree()->topLevelItemCount(), 1);
        EXPECT_EQ(dlg->Tree()->topLevelItem(0)->text(0), root) << "the default data folder, empty";
        EXPECT_EQ(dlg->Tree()->topLevelItem(0)->childCount(), 0);
        KxTest::SaveScreenshot(dlg, QStringLiteral("login_new_user"));

        KxTest::WhenModalShown([&](QWidget* n) {
            sawNew = true;
            EXPECT_EQ(n->windowTitle(), U("建立新年度数据文件"));
            // For a file book this field holds the folder, while for a server book it holds the
            // book number.
            EXPECT_EQ(qobject_cast<QLineEdit*>(KxFindControl(n, 1155))->text(), root);
            EXPECT_EQ(qobject_cast<QLineEdit*>(KxFindControl(n, 1105))->text(), QStringLiteral("2026"));
            KxTest::SaveScreenshot(n, QStringLiteral("login_new_book"));
            KxTest::WhenModalShown([&](QWidget* p) {
                auto* pwd = qobject_cast<COperatorPasswordDlg*>(p);
                ASSERT_NE(pwd, nullptr);
                sawPassword = true;
                EXPECT_EQ(pwd->windowTitle(), U("操作员密码设置"));
                EXPECT_EQ(pwd->GetStage(), 1) << "nothing old to prove";
                EXPECT_TRUE(pwd->GetDlgItem(1006)->isVisible());
                KxTest::SaveScreenshot(pwd, QStringLiteral("login_first_password"));
                // The two entries differ in letter case and are still accepted as equal, as the
                // password check at log-in also ignores case.
                TypeInto(pwd, 1005, QStringLiteral("Abc12"));
                TypeInto(pwd, 1006, QStringLiteral("abc12"));
                // A new book goes on to its description and its operators.
                KxTest::WhenModalShown([&](QWidget* info) {
                    sawInfo = true;
                    EXPECT_EQ(info->windowTitle(), U("数据文件信息"));
                    TypeInto(info, 1105, U("岚衡泰示范单位"));
                    TypeInto(info, 1152, U("张三"));
                    TypeInto(info, 1150, U("李四"));
                    KxTest::SaveScreenshot(info, QStringLiteral("login_new_book_info"));
                    KxTest::WhenModalShown([&](QWidget* opr) {
                        sawOperators = true;
                        EXPECT_NE(qobject_cast<CKxOprDlg*>(opr), nullptr);
                        KxTest::ClickControl(opr, IDCANCEL);
                    });
                    KxTest::ClickControl(info, IDOK);
                });
                KxTest::ClickControl(pwd, IDOK);
            }, 20000);
            KxTest::ClickControl(n, IDOK);
        });
        KxTest::ClickControl(dlg, 1075);
    });
    ASSERT_TRUE(app.InitInstance());
    prompt.Verify();
    EXPECT_TRUE(sawLogIn && sawNew && sawPassword && sawInfo && sawOperators);

    CKxMainFrm* frame = app.MainFrame();
    ASSERT_NE(frame, nullptr);
    const QString file = root + QStringLiteral("/2026.vuz");
    COperatingEnvironment& env = app.Environment();
    EXPECT_EQ(env.m_strDataName, file);
    EXPECT_EQ(env.GetOperatorCode(), QStringLiteral("101"));
    EXPECT_EQ(env.m_strNA, U("岚衡泰示范单位")) << "the description reached the running session";
    EXPECT_EQ(frame->windowTitle(), U("岚衡泰财务软件(A6.5)：") + env.m_strNA + QLatin1Char('(') + file + QLatin1Char(')'));
    EXPECT_EQ(frame->OperatorPane()->text(), U("操作：101,") + env.GetOperatorName());
    CFunctionBoxTree* tree = frame->FunctionTree();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), U("软件功能"));
    ASSERT_GE(tree->topLevelItem(0)->childCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->child(0)->text(0), U("管理"));
    EXPECT_EQ(tree->GetSelectedPath(), QStringList({U("软件功能"), U("管理")}));
    KxTest::SaveScreenshot(frame, QStringLiteral("login_main_window"));

    // An import's forced backup goes through the open book's backup before it writes.
    {
        CScriptedPrompt backup;
        backup.ExpectMessage(U("执行此操作前，已为你作了一次数据备份，备件："), IDOK, MB_ICONINFORMATION);
        EXPECT_TRUE(KxBackupBeforeOperation());
        backup.Verify();
    }
    // The book opens again as it was, the operator with it.
    env.GetDatabase()->Close();
    // The database is closed by hand first. Reopening must bring back the year and the operator
    // without a dialog, so both have to come from what the environment kept.
    ASSERT_TRUE(env.ReopenDataFile());
    EXPECT_EQ(env.GetOperatorCode(), QStringLiteral("101"));
    EXPECT_EQ(env.m_nPY, 2026);

    // The password stands: the stored form proves it in any case, and not another.
    CKxOperaters admin;
    // The record is read afresh from the file, so the checks below go by the stored password and
    // not by one still held in memory. A result above 0 means that the operator was found.
    ASSERT_GT(admin.LoadByKeyDefault(env.GetDatabase(), QStringLiteral("101"), nullptr, 0, nullptr, -1), 0);
    EXPECT_TRUE(admin.VerifyPassword(QStringLiteral("ABC12")));
    EXPECT_FALSE(admin.VerifyPassword(QString()));

    // A change of environment that is cancelled keeps the running session.
    KxTest::WhenModalShown([](QWidget* w) { KxTest::ClickControl(w, IDCANCEL); });
    // Cancelling returns true here because a session is already running and goes on. At the first
    // log-in there is none to fall back on, and cancelling makes InitInstance return false.
    EXPECT_TRUE(app.LogInEnvironment());
    EXPECT_TRUE(env.GetDatabase()->IsOpen());
    EXPECT_EQ(env.GetOperatorCode(), QStringLiteral("101"));

    // The book lists its printers: a current printer that is none of them gives way to the
    // first one at the next log-in.
    {
        CSysCsParam printers(env.GetDatabase());
        // Office has the lower number and Counter comes first by name, so the check at the end can
        // tell name order from the order of the rows. The current printer, Elsewhere, is in
        // neither row.
        printers.Set(4001, 1, U("打印机"), QStringLiteral("Office"));
        ASSERT_TRUE(printers.Insert());
        printers.Set(4001, 2, U("打印机"), QStringLiteral("Counter"));
        ASSERT_TRUE(printers.Insert());
        KxContext().SetPrinterName(QStringLiteral("Elsewhere"));
    }

    // The same operator changes to the same book without retyping; the window follows.
    KxTest::WhenModalShown([](QWidget* w) {
        auto* dlg = qobject_cast<COpenDataFileDlg*>(w);
        ASSERT_NE(dlg, nullptr);
        // The running operator is preselected. Nothing is typed before OK, since his kept password
        // still matches the one in the file.
        EXPECT_EQ(dlg->Item<QComboBox>(1051)->currentText().left(3), QStringLiteral("101"));
        KxTest::ClickControl(dlg, IDOK);
    });
    EXPECT_TRUE(app.LogInEnvironment());
    EXPECT_TRUE(env.GetDatabase()->IsOpen());
    // The database was closed and opened again by the log-in, and the main window must show the
    // operator of the new session.
    EXPECT_EQ(frame->OperatorPane()->text(), U("操作：101,") + env.GetOperatorName());
    EXPECT_EQ(KxContext().GetPrinterName(), QStringLiteral("Counter")) << "the first in name order";
    frame->close();
}

// A bad file on the command line does not end the start by itself: its error is shown first, and
// then the normal log-in dialog opens.
TEST(LogIn, ACommandLineFileThatCannotBeOpenedSaysWhyAndTheDialogFollows)
{
    const QString file = KxTest::TempPath(QStringLiteral("1989.vuz"));
    {
        // The file has to exist, or it could be refused as missing. Its being empty does no harm,
        // because the name is checked before the content is read.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    CTavqApp app;
    ASSERT_TRUE(app.CKxApp::InitInstance());
    CScriptedPrompt prompt;
    // Both the message and the dialog come up inside InitInstance, so the answers to them are
    // prepared before it is called.
    prompt.ExpectMessage(U("文件名不是由有效年度构成！"), IDOK, MB_ICONHAND);
    bool shown = false;
    KxTest::WhenModalShown([&](QWidget* w) {
        shown = qobject_cast<COpenDataFileDlg*>(w) != nullptr;
        KxTest::ClickControl(w, IDCANCEL);
    });
    // The handler cancels the dialog, and without an earlier session the start reports failure and
    // no database is left open.
    EXPECT_FALSE(app.InitInstance(file)) << "a cancelled first log-in ends the program";
    prompt.Verify();
    EXPECT_TRUE(shown);
    EXPECT_FALSE(app.Environment().GetDatabase()->IsOpen());
}
