// The main window as a user meets it on a new book: the system functions in the function box
// and as icons on the empty client area, their refusals while a document is open, the
// administrator's command, the new-data-file entry cancelled, the function box's bar and a
// dialog reopened where it was left.

#include "AccountingApp.h"
#include "FunctionBoxBar.h"
#include "FormTreeCtrl.h"
#include "FunctionIconListCtrl.h"
#include "FormChildFrm.h"
#include "KxDocTemplate.h"
#include "VrkDoc.h"
#include "KxAppDlg.h"
#include "KxBar.h"
#include "KxDatabase.h"
#include "KxLogChildFrm.h"
#include "KxLogView.h"
#include "KxMainFrm.h"
#include "KxTabState.h"
#include "PrinterListDlg.h"
#include "KxPath.h"
#include "KxTestEnv.h"
#include "NewDataFileDlg.h"
#include "OpenDataFileDlg.h"
#include "RegistryKey.h"
#include "ScriptedPrompt.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QLabel>
#include <QMenu>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

namespace {

QString MwU(const char* text)
{
    return QString::fromUtf8(text);
}

// Starts the program as a new user does: a first book, its password, its description; the
// operators dialog is closed at once.
bool StartOnANewBook(CTavqApp& app)
{
    CScriptedPrompt prompt;
    prompt.ExpectMessage(MwU("真的要创建吗？"), IDYES)
        .ExpectMessage(MwU("创建成功！要立即打开进行初始设置吗？"), IDYES)
        .ExpectMessage(MwU("您的密码设置成功，请牢记之！"), IDOK, MB_ICONINFORMATION);
    KxTest::WhenModalShown([&](QWidget* login) {
        KxTest::WhenModalShown([&](QWidget* newFile) {
            KxTest::WhenModalShown([&](QWidget* pwd) {
                qobject_cast<QLineEdit*>(KxFindControl(pwd, 1005))->setText(QStringLiteral("Abc12"));
                qobject_cast<QLineEdit*>(KxFindControl(pwd, 1006))->setText(QStringLiteral("Abc12"));
                KxTest::WhenModalShown([&](QWidget* info) {
                    qobject_cast<QLineEdit*>(KxFindControl(info, 1105))->setText(MwU("示范单位"));
                    qobject_cast<QLineEdit*>(KxFindControl(info, 1152))->setText(MwU("张三"));
                    qobject_cast<QLineEdit*>(KxFindControl(info, 1150))->setText(MwU("李四"));
                    KxTest::WhenModalShown([](QWidget* opr) { KxTest::ClickControl(opr, IDCANCEL); });
                    KxTest::ClickControl(info, IDOK);
                });
                KxTest::ClickControl(pwd, IDOK);
            }, 20000);
            KxTest::ClickControl(newFile, IDOK);
        });
        KxTest::ClickControl(login, 1075);
    });
    const bool started = app.InitInstance();
    prompt.Verify();
    return started;
}

QTreeWidgetItem* Child(QTreeWidgetItem* parent, const QString& text)
{
    for (int i = 0; parent && i < parent->childCount(); ++i)
        if (parent->child(i)->text(0) == text)
            return parent->child(i);
    return nullptr;
}

// A bare form document, enough to open a document window.
class CMainWindowDoc : public CVrkDoc
{
};

// The command numbers of a menu's items, 0 for a separator, and those that are grayed.
QList<int> MenuIds(QMenu* menu, QList<int>* grayed = nullptr)
{
    QList<int> ids;
    for (QAction* a : menu->actions()) {
        const int id = a->isSeparator() ? 0 : a->objectName().toInt();
        ids.append(id);
        if (grayed && id && !a->isEnabled())
            grayed->append(id);
    }
    return ids;
}

QAction* ToolBarAction(CKxMainFrm* frame, int id)
{
    return frame->findChild<QToolBar*>()->findChild<QAction*>(QString::number(id));
}

QStringList RowTexts(CKxListCtrl* list)
{
    QStringList texts;
    for (int i = 0; i < list->GetRowCount(); ++i)
        texts.append(list->GetItemText(i, 0));
    return texts;
}

} // namespace

TEST(MainWindow, TheSystemFunctionsInTheBoxAndAsIconsWithTheirRefusals)
{
    // Dialog 301 was left at (10, 20) by this user.
    ASSERT_TRUE(CRegistryKey::SetString(HKEY_CURRENT_USER, GetAppRegistryKey() + QStringLiteral("\\DlgPos"),
                                        QStringLiteral("301"), QStringLiteral("10 20 400 300")));
    // The program's form windows, as Tavq starts them.
    InitFormWindows();
    CTavqApp app;
    ASSERT_TRUE(app.CKxApp::InitInstance());
    ASSERT_TRUE(StartOnANewBook(app));
    CKxMainFrm* frame = app.MainFrame();
    frame->show();
    KxTest::Pump();
    CFunctionBoxTree* tree = frame->FunctionTree();
    QTreeWidgetItem* system = Child(tree->topLevelItem(0), MwU("管理"));
    ASSERT_NE(system, nullptr);
    const QStringList functions{MwU("操作环境注册"), MwU("建立新数据文件"), MwU("数据文件信息"), MwU("独立核算单位"),
                                MwU("操作员及操作权限"), MwU("设置或更改密码"), MwU("月结"), MwU("数据备份"),
                                MwU("数据恢复"), MwU("SQL语言数据维护"), MwU("打印机管理"), MwU("计算器"),
                                MwU("计息器"), MwU("薪酬所得税计税器"), MwU("操作日志")};
    QStringList boxTexts;
    for (int i = 0; i < system->childCount(); ++i)
        boxTexts.append(system->child(i)->text(0));
    EXPECT_EQ(boxTexts, functions);

    // The icons show the module's functions with the first selected, in the middle of the area.
    CFunctionIconList* icons = FunctionIconListOf(frame);
    ASSERT_NE(icons, nullptr);
    tree->SelectItem(system);
    EXPECT_EQ(RowTexts(icons), functions);
    EXPECT_EQ(icons->GetSelectedIndex(), 0);
    auto* area = qobject_cast<QMdiArea*>(frame->centralWidget());
    EXPECT_EQ(icons->geometry(), FunctionIconListRect(area->viewport()->size()));
    EXPECT_EQ(FunctionIconListRect(QSize(800, 600)), QRect(QPoint(100, 75), QPoint(699, 524)));
    KxTest::SaveScreenshot(frame, QStringLiteral("main_window_functions"));

    // A function in the tree: its siblings, it selected. Escape goes up to the modules.
    tree->SelectItem(Child(system, MwU("月结")));
    EXPECT_EQ(RowTexts(icons), functions);
    EXPECT_EQ(icons->GetSelectedIndex(), 6);
    icons->setFocus();
    QTest::keyClick(icons, Qt::Key_Escape);
    EXPECT_EQ(tree->currentItem(), tree->topLevelItem(0));
    EXPECT_TRUE(RowTexts(icons).contains(MwU("管理")));
    EXPECT_EQ(icons->GetItemText(icons->GetSelectedIndex(), 0), MwU("管理"));
    // Opening a group's icon opens the group.
    QTest::keyClick(icons, Qt::Key_Return);
    EXPECT_EQ(tree->currentItem(), system);
    EXPECT_EQ(RowTexts(icons), functions);

    // New and open follow the focus: with the function tree focused they go to the tree when
    // it takes them; elsewhere they are grayed, on the toolbar too.
    tree->SelectItem(Child(system, MwU("月结")));
    tree->setFocus();
    KxTest::Pump();
    EXPECT_TRUE(frame->IsCommandEnabled(57601));
    EXPECT_EQ(frame->IsCommandEnabled(57600), tree->IsCommandEnabled(43004));
    EXPECT_TRUE(ToolBarAction(frame, 57601)->isEnabled());
    frame->OperatorPane()->setFocusPolicy(Qt::StrongFocus);
    frame->OperatorPane()->setFocus();
    KxTest::Pump();
    EXPECT_FALSE(frame->IsCommandEnabled(57601));
    EXPECT_FALSE(ToolBarAction(frame, 57600)->isEnabled());
    EXPECT_FALSE(ToolBarAction(frame, 57601)->isEnabled());
    // The data-file information needs right 0001; system management keeps no accounting
    // months, so 设置业务月 stays grayed on its items.
    {
        std::unique_ptr<QMenu> menu(frame->BuildViewMenu());
        QList<int> grayed;
        EXPECT_EQ(MenuIds(menu.get(), &grayed), QList<int>({43100, 0, 43120, 43121, 43175, 0, 57670, 43002, 43001, 43039}));
        EXPECT_EQ(grayed, QList<int>());
        for (QAction* a : menu->actions())
            if (a->objectName() == QLatin1String("43121")) {
                EXPECT_TRUE(a->isChecked());
            }
    }
    EXPECT_TRUE(frame->IsCommandEnabled(43108));
    EXPECT_FALSE(frame->IsCommandEnabled(43110));
    const QString rights = KxTabState().GetRightsText();
    KxTabState().SetRightsText(QStringLiteral("0013"));
    EXPECT_FALSE(frame->IsCommandEnabled(43108));
    KxTabState().SetRightsText(rights);
    tree->setFocus();
    KxTest::Pump();

    // A form document opens as a child window of the client area, and with it open the entries
    // that replace or rewrite the file refuse.
    CKxDocTemplate docTemplate(307, [] { return new CMainWindowDoc; }, CFormChildFrm::Factory<CFormChildFrm>(), 104,
                               true);
    CFormEntry entry;
    entry.sName = QStringLiteral("明细账");
    CVrkDoc* document = docTemplate.OpenFormEntry(entry, 0, true);
    ASSERT_TRUE(document);
    auto* documentFrame = dynamic_cast<CFormChildFrm*>(document->m_pFrame);
    ASSERT_TRUE(documentFrame);
    ASSERT_EQ(area->subWindowList().size(), 1);
    EXPECT_EQ(area->subWindowList().first()->widget(), documentFrame);
    EXPECT_EQ(area->activeSubWindow(), area->subWindowList().first());
    EXPECT_TRUE(app.HasOpenDocument());
    EXPECT_EQ(frame->DocumentWindows().size(), 1);
    tree->setFocus();
    EXPECT_FALSE(frame->IsCommandEnabled(57601)) << "no new or open under a document";
    KxTest::SaveScreenshot(frame, QStringLiteral("main_window_document"));
    CScriptedPrompt prompt;
    for (const char* name : {"建立新数据文件", "独立核算单位", "数据备份", "数据恢复", "SQL语言数据维护"}) {
        prompt.ExpectMessage(MwU("请关闭当前打开的文档，再执行此功能！"), IDOK, MB_ICONHAND);
        tree->SelectItem(Child(system, MwU(name)));
        tree->setFocus();
        QTest::keyClick(tree, Qt::Key_O, Qt::ControlModifier);
        prompt.Verify();
    }
    // The administrator's command names the administrator first, documents open or not.
    app.Environment().SetOperatorCode(QStringLiteral("102"));
    prompt.ExpectMessage(MwU("只有代码为“101”的操作员，即管理员才能使用此功能！"), IDOK, MB_ICONHAND);
    frame->RunCommand(43104);
    prompt.Verify();
    app.Environment().SetOperatorCode(QStringLiteral("101"));
    prompt.ExpectMessage(MwU("请关闭当前打开的文档，再执行此功能！"), IDOK, MB_ICONHAND);
    frame->RunCommand(43108);
    prompt.Verify();
    // Closed by its document, the frame takes its child window with it.
    document->CloseDocument();
    KxTest::Pump();
    EXPECT_TRUE(area->subWindowList().isEmpty());
    EXPECT_FALSE(app.HasOpenDocument());

    // A cancelled new data file leaves the user on his book.
    const QString book = app.Environment().m_strDataName;
    bool sawNew = false;
    KxTest::WhenModalShown([&](QWidget* w) {
        sawNew = qobject_cast<CNewDataFileDlg*>(w) != nullptr;
        KxTest::ClickControl(w, IDCANCEL);
    });
    tree->SelectItem(Child(system, MwU("建立新数据文件")));
    QTest::keyClick(tree, Qt::Key_O, Qt::ControlModifier);
    EXPECT_TRUE(sawNew);
    EXPECT_TRUE(app.Environment().GetDatabase()->IsOpen());
    EXPECT_EQ(app.Environment().m_strDataName, book);
    EXPECT_EQ(app.Environment().GetOperatorCode(), QStringLiteral("101"));

    // 打印机管理 opens the printer list of the book.
    bool sawPrinters = false;
    KxTest::WhenModalShown([&](QWidget* w) {
        sawPrinters = qobject_cast<CPrinterListDlg*>(w) != nullptr;
        w->close();
    });
    tree->SelectItem(Child(system, MwU("打印机管理")));
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_O, Qt::ControlModifier);
    EXPECT_TRUE(sawPrinters);

    // 操作日志 opens the operation log in the client area, this session listed.
    tree->SelectItem(Child(system, MwU("操作日志")));
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_O, Qt::ControlModifier);
    KxTest::Pump();
    ASSERT_EQ(area->subWindowList().size(), 1);
    auto* logFrame = qobject_cast<CKxLogChildFrm*>(area->subWindowList().first()->widget());
    ASSERT_NE(logFrame, nullptr);
    EXPECT_GE(logFrame->GetLogView()->GetTaskList()->GetRowCount(), 1);
    KxTest::SaveScreenshot(frame, QStringLiteral("main_window_operation_log"));
    logFrame->close();
    KxTest::Pump();
    EXPECT_TRUE(area->subWindowList().isEmpty());

    // The box's bar: never narrower than 32 pixels, hidden and floated by its buttons.
    CKxDTBox* box = frame->FunctionBox();
    frame->resizeDocks({box}, {5}, Qt::Horizontal);
    KxTest::Pump();
    EXPECT_GE(box->widget()->width(), CKxBarTitle::kMinimumSize);
    KxTest::SaveScreenshot(frame, QStringLiteral("main_window_narrow_box"));
    auto* title = qobject_cast<CKxBarTitle*>(box->titleBarWidget());
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->findChild<QToolButton*>(QStringLiteral("43173"))->toolTip(), QStringLiteral("Hide Docked Window"));
    KxTest::ClickControl(title, 43174);
    EXPECT_TRUE(box->isFloating());
    KxTest::ClickControl(title, 43174);
    EXPECT_FALSE(box->isFloating());
    KxTest::ClickControl(title, 43173);
    EXPECT_FALSE(box->isVisible());
    box->show();

    // A dialog that keeps its place opens where it was left.
    CKxAppDlg placed(301, nullptr, frame);
    placed.resize(200, 100);
    placed.show();
    EXPECT_EQ(placed.pos(), QPoint(10, 20));
    placed.close();

    frame->close();
}
