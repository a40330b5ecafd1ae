// The report module joined with the program: a new book made at the log-in gets the report
// tables, 报表 stands in the function box, and a report made there is listed under it.

#include "AccountingApp.h"
#include "FormTreeCtrl.h"
#include "FunctionBoxBar.h"
#include "KxClock.h"
#include "KxDatabase.h"
#include "KxMainFrm.h"
#include "KxPath.h"
#include "KxTabState.h"
#include "KxTestEnv.h"
#include "KxbbChildFrm.h"
#include "KxbbData.h"
#include "KxTransaction.h"
#include "OpenDataFileDlg.h"
#include "OperatorPasswordDlg.h"
#include "ReportCatalogue.h"
#include "ScriptedPrompt.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

namespace {

QString U(const char* text)
{
    return QString::fromUtf8(text);
}

// Looks at direct children only and compares the whole text of the first column. A null item ends
// the loop at once and gives nullptr, so the result of topLevelItem(0) can be passed in unchecked.
QTreeWidgetItem* Child(QTreeWidgetItem* item, const QString& text)
{
    for (int i = 0; item && i < item->childCount(); ++i)
        if (item->child(i)->text(0) == text)
            return item->child(i);
    return nullptr;
}

} // namespace

TEST(TavqReport, ANewBookHasTheReportModuleInTheFunctionBox)
{
    KxClock::Scoped today(QDateTime(QDate(2026, 3, 2), QTime(9, 0)));
    // As the program starts.
    InitFormWindows();
    InitReportWindows();
    CTavqApp app;
    // The qualified name runs the base class's start-up alone. The full InitInstance, which opens
    // the dialogs, has to wait until the answers and dialog handlers below are in place.
    ASSERT_TRUE(app.CKxApp::InitInstance());
    CScriptedPrompt prompt;
    prompt.ExpectMessage(U("真的要创建吗？"), IDYES)
        .ExpectMessage(U("创建成功！要立即打开进行初始设置吗？"), IDYES)
        .ExpectMessage(U("您的密码设置成功，请牢记之！"), IDOK, MB_ICONINFORMATION);
    // Each handler is set up before the click that opens the next dialog, because a click that
    // opens a modal dialog does not return until that dialog closes. The nesting therefore follows
    // the dialogs: log-in, new book, password, book description, operators.
    KxTest::WhenModalShown([&](QWidget* dlg) {
        KxTest::WhenModalShown([&](QWidget* n) {
            KxTest::WhenModalShown([&](QWidget* pwd) {
                // The two entries differ in case, yet the script expects the message that the
                // password was set, so the comparison must ignore case.
                KxTest::TypeInto(pwd, 1005, QStringLiteral("Abc12"));
                KxTest::TypeInto(pwd, 1006, QStringLiteral("abc12"));
                // A new book goes on to its description and its operators.
                KxTest::WhenModalShown([&](QWidget* info) {
                    KxTest::TypeInto(info, 1105, U("岚衡泰示范单位"));
                    KxTest::TypeInto(info, 1152, U("张三"));
                    KxTest::TypeInto(info, 1150, U("李四"));
                    KxTest::WhenModalShown([&](QWidget* opr) { KxTest::ClickControl(opr, IDCANCEL); });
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

    CKxDatabase* db = app.Environment().GetDatabase();
    for (const char* t : {"bbInfo", "bbInfo6", "bbInfo7"})
        EXPECT_TRUE(db->TableExists(QString::fromLatin1(t))) << t;
    CKxMainFrm* frame = app.MainFrame();
    ASSERT_NE(frame, nullptr);
    CFunctionBoxTree* tree = frame->FunctionTree();
    QTreeWidgetItem* reports = Child(tree->topLevelItem(0), U("报表"));
    ASSERT_NE(reports, nullptr) << "报表 in the function box";

    // A report stored in the book is listed under it after a refresh, with its months.
    CKxbbData sheet;
    sheet.sNa = U("资产负债表");
    sheet.nRowNum = 2;
    sheet.nColNum = 2;
    sheet.ResizeArrays();
    {
        // The block ends the transaction before the month reports are made, so they build on a
        // report that is already committed.
        CKxTransaction tx(db);
        ASSERT_TRUE(sheet.SaveAllToTables(nullptr, 1, QString(), false, db));
        ASSERT_TRUE(tx.Commit());
    }
    ASSERT_TRUE(CReportCatalogueEntry::CreateMonthSubReports(1, QString(), db));
    // Storing a report does not go through the tree, so the module is asked to refresh its branch.
    CKxDataType* module = FindModuleDataType(3, true);
    ASSERT_NE(module, nullptr);
    module->RefreshFunctionTree();
    // Looked up again because a refresh may rebuild the items, and the earlier pointer could then
    // dangle.
    reports = Child(tree->topLevelItem(0), U("报表"));
    ASSERT_NE(reports, nullptr);
    // The label joins the report number 1 given to SaveAllToTables with the sheet's name; its
    // twelve children are the months.
    QTreeWidgetItem* master = Child(reports, U("(1)资产负债表"));
    ASSERT_NE(master, nullptr);
    EXPECT_EQ(master->childCount(), 12);
    // Opens the branches for the screenshot; the checks are already done.
    tree->expandItem(reports);
    tree->expandItem(master);
    tree->setCurrentItem(master);
    KxTest::SaveScreenshot(frame, QStringLiteral("tavq_report_function_box"));
    frame->close();
}
