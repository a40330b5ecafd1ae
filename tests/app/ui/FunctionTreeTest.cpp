// The function box as a user works it: the module's answers to its commands, the rename of a
// module, the menu-rights mode with its check marks, copy and paste, and the main window's
// own keys and document commands.

#include "AppFixture.h"
#include "FunctionBoxBar.h"
#include "KxApp.h"
#include "KxChildFrm.h"
#include "KxClipboard.h"
#include "KxClipboardSource.h"
#include "KxCommandEvent.h"
#include "KxDataType.h"
#include "KxLayout.h"
#include "KxLogTask.h"
#include "KxMainFrm.h"
#include "KxOperaters.h"
#include "ModuleLogNames.h"
#include "OperatingEnvironment.h"
#include "RegistryKey.h"
#include "ScriptedPrompt.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>

namespace {

QString Ft(const char* text)
{
    return QString::fromUtf8(text);
}

// A module with a voucher item and a books group holding the ledger; it notes what it is asked.
class CTreeModule : public CKxDataType
{
public:
    // The type number ties a module to what is kept outside it: type 1 is renamed under
    // ZuzedadType_1 and its log numbers start from 100.
    CTreeModule(int type, const char* name) : m_name(Ft(name)) { m_nType = type; }
    void RegisterTemplates() override { m_strName = m_name; }
    void FillFunctionTree(CKxTreeCtrl* tree, QTreeWidgetItem* item) override
    {
        // Marks start at 1 unless the voucher is listed in withheld, so the first toggle of an
        // item is noted with 0, as in "凭证:0".
        tree->SetItemCheck(tree->InsertItem(Ft("凭证"), -1, item), withheld.contains(Ft("凭证")) ? 0 : 1);
        QTreeWidgetItem* books = tree->InsertItem(Ft("账簿"), -1, item);
        tree->SetItemCheck(books, 1);
        tree->SetItemCheck(tree->InsertItem(Ft("总账"), -1, books), 1);
    }
    // Each module keeps its own notes, so a test can tell which module the tree asked and not only
    // for which item.
    bool OpenTreeItem(QTreeWidgetItem* item) override
    {
        opened.append(item->text(0));
        return true;
    }
    bool ModifyTreeItem(QTreeWidgetItem* item) override
    {
        modified.append(item->text(0));
        return true;
    }
    // Agrees to everything but delete, so any other command found disabled on a module's item was
    // refused by the tree itself.
    bool OnUpdateTreeCommand(int command, QTreeWidgetItem*) override { return command != ID_KX_DELETE; }
    bool RouteTreeCommand(int command, int, void*, void*, QTreeWidgetItem*) override
    {
        // True lets the tree go on with the command, as Enter needs to reach OpenTreeItem; false
        // tells it that the module has dealt with the refresh.
        if (command != ID_KX_REFRESH)
            return true;
        ++refreshes;
        return false;
    }
    void OnTreeItemChanged(CKxTreeCtrl*, QTreeWidgetItem* item, int checked) override
    {
        changes.append(item->text(0) + QLatin1Char(':') + QString::number(checked));
    }
    // The two lists run in parallel. The log looks them up by type * 100 + number, so 3 is found
    // as 103 for module 1 while 27 stays 27 for module 0.
    void GetLogOperations(QList<int>& numbers, QStringList& names) override
    {
        numbers = {27, 3};
        names = {Ft("保存成文本文档"), Ft("修改密码")};
    }

    QString m_name;
    QStringList withheld;
    QStringList opened;
    QStringList modified;
    QStringList changes;
    int refreshes = 0;
};

// Searches direct children only and returns the first match. A null item gives null, so calls can
// be nested and the end result checked once.
QTreeWidgetItem* FtChild(QTreeWidgetItem* item, const char* text)
{
    for (int i = 0; item && i < item->childCount(); ++i)
        if (item->child(i)->text(0) == Ft(text))
            return item->child(i);
    return nullptr;
}

// Shows a main window over two registered modules, types 0 and 1, whose trees hold the same item
// names. The modules are registered before the tree is built, so that both have their top item in
// it.
class FunctionTree : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_gl.Register();
        m_ledger.Register();
        m_frame = std::make_unique<CKxMainFrm>();
        m_previousMain = KxApp().GetMainWnd();
        KxApp().SetMainWnd(m_frame.get());
        m_frame->show();
        Tree()->Prepare();
        Tree()->Rebuild();
    }
    // The application must let go of the frame here, since m_frame is destroyed with the fixture
    // right after and the pointer would dangle.
    void TearDown() override { KxApp().SetMainWnd(m_previousMain); }
    CFunctionBoxTree* Tree() const { return m_frame->FunctionTree(); }
    QTreeWidgetItem* Root() const { return Tree()->topLevelItem(0); }

    // The modules are declared before m_frame because members are destroyed in reverse order: the
    // window and its tree go first, while the modules still exist.
    CTreeModule m_gl{0, "管理"};
    CTreeModule m_ledger{1, "复式账"};
    std::unique_ptr<CKxMainFrm> m_frame;
    QWidget* m_previousMain = nullptr;
};

} // namespace

TEST_F(FunctionTree, TheItemsModuleAnswersItsCommandsAndATopItemIsRenamedForGood)
{
    QTreeWidgetItem* voucher = FtChild(FtChild(Root(), "复式账"), "凭证");
    ASSERT_NE(voucher, nullptr);
    Tree()->SelectItem(voucher);
    Tree()->setFocus();
    QTest::keyClick(Tree(), Qt::Key_Return);
    QTest::keyClick(Tree(), Qt::Key_F2);
    EXPECT_EQ(m_ledger.opened, QStringList({Ft("凭证")}));
    EXPECT_EQ(m_ledger.modified, QStringList({Ft("凭证")}));
    // Both modules have an item of this name, so the empty list shows that the owner was found by
    // the item's place in the tree and not by its text.
    EXPECT_TRUE(m_gl.opened.isEmpty());
    EXPECT_FALSE(Tree()->IsCommandEnabled(ID_KX_DELETE)) << "the module refuses";
    // The module would allow a cut; this refusal is the tree's own.
    EXPECT_FALSE(Tree()->IsCommandEnabled(ID_EDIT_CUT));
    QTest::keyClick(Tree(), Qt::Key_F5);
    EXPECT_EQ(m_ledger.refreshes, 1) << "the module took the refresh over";

    // Nothing belongs to the root: the module commands are refused there.
    Tree()->SelectItem(Root());
    for (int id : {ID_KX_NEW, ID_KX_OPEN, ID_KX_MODIFY, ID_KX_DELETE, ID_EDIT_COPY, ID_EDIT_PASTE})
        EXPECT_FALSE(Tree()->IsCommandEnabled(id)) << id;
    // The format follows the mode: 512 here, 551 in rights mode, which keeps functions and menu
    // rights apart on the clipboard.
    EXPECT_EQ(Tree()->GetClipboardFormat(), 512);

    // Esc climbs to the parent item.
    QTreeWidgetItem* ledger = FtChild(FtChild(Root(), "复式账"), "账簿")->child(0);
    Tree()->SelectItem(ledger);
    QTest::keyClick(Tree(), Qt::Key_Escape);
    EXPECT_EQ(Tree()->GetSelectedPath(), QStringList({Ft("软件功能"), Ft("复式账"), Ft("账簿")}));

    // The module's top item is renamed in dialog 718; the name comes back at the next build.
    Tree()->SelectItem(FtChild(Root(), "复式账"));
    // Set inside the callback, because its checks would be skipped without a sound if the dialog
    // never opened.
    bool shown = false;
    // Has to be in place before F2 is pressed: the key press opens the dialog modally and returns
    // only when the callback has closed it.
    KxTest::WhenModalShown([&](QWidget* w) {
        shown = true;
        EXPECT_EQ(w->windowTitle(), Ft("修改软件模块名称"));
        auto* edit = qobject_cast<QLineEdit*>(KxFindControl(w, 1064));
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->text(), Ft("复式账"));
        KxTest::SaveScreenshot(w, QStringLiteral("function_tree_rename"));
        // With the old name selected, the insert replaces it; otherwise the new text would be
        // added to it.
        edit->selectAll();
        edit->insert(Ft("总账系统")); // typed through the input method
        KxTest::ClickControl(w, IDOK);
    });
    QTest::keyClick(Tree(), Qt::Key_F2);
    EXPECT_TRUE(shown);
    // The one entry is the voucher's F2 from above, so the count must not have grown.
    EXPECT_TRUE(m_ledger.modified.size() == 1) << "a top item is renamed, not modified by its module";
    EXPECT_EQ(Root()->child(1)->text(0), Ft("总账系统"));
    QString stored;
    EXPECT_TRUE(CRegistryKey::GetString(HKEY_CURRENT_USER, GetAppRegistryKey(), QStringLiteral("ZuzedadType_1"), stored));
    EXPECT_EQ(stored, Ft("总账系统"));
    // The name in memory is put back first, so the rebuilt tree can only get the new one from the
    // stored value.
    m_ledger.m_strName = Ft("复式账");
    Tree()->Rebuild();
    EXPECT_EQ(Root()->child(1)->text(0), Ft("总账系统"));
    EXPECT_EQ(Root()->child(0)->text(0), Ft("管理")) << "module 0 has no name of the user's";
}

TEST_F(FunctionTree, RightsModeTogglesOnlyWhatTheEditedOperatorMayLoseAndTheMainWindowKeepsItsKeys)
{
    // Nobody chosen: an empty tree, no copy and no paste.
    Tree()->SetRightsMode(true, QString());
    // Both commands need an operator to copy from or paste to.
    EXPECT_EQ(Tree()->topLevelItemCount(), 0);
    EXPECT_FALSE(Tree()->IsCommandEnabled(ID_EDIT_COPY));
    EXPECT_FALSE(Tree()->IsCommandEnabled(ID_EDIT_PASTE));

    // The administrator keeps the root and management's top item; all below them can go.
    Tree()->SetRightsMode(true, QStringLiteral("101"));
    EXPECT_EQ(Root()->text(0), Ft("菜单权限"));
    EXPECT_EQ(Tree()->GetClipboardFormat(), 551);
    Tree()->setFocus();
    struct Case
    {
        QTreeWidgetItem* item;
        bool toggles;
    };
    // The pointers are taken after SetRightsMode has filled the tree for 101 and are used only
    // until the next call fills it again.
    const Case cases[] = {{Root(), false},
                          {FtChild(Root(), "管理"), false},
                          {FtChild(FtChild(Root(), "管理"), "凭证"), true},
                          {FtChild(Root(), "复式账"), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item->text(0).toStdString());
        const int before = Tree()->GetItemCheck(c.item);
        Tree()->SelectItem(c.item);
        QTest::keyClick(Tree(), Qt::Key_Space);
        EXPECT_EQ(Tree()->GetItemCheck(c.item) != before, c.toggles);
    }
    // A toggle is reported once, for the item the key was pressed on: the ledger module hears of
    // its top item but not of the voucher or books below it.
    EXPECT_EQ(m_gl.changes, QStringList({Ft("凭证:0")}));
    EXPECT_EQ(m_ledger.changes, QStringList({Ft("复式账:0")}));

    // Another operator may lose everything: the root passes the change to every module.
    Tree()->SetRightsMode(true, QStringLiteral("102"));
    // Cleared after the mode change, so that only the key press counts.
    m_gl.changes.clear();
    m_ledger.changes.clear();
    Tree()->SelectItem(Root());
    QTest::keyClick(Tree(), Qt::Key_Space);
    EXPECT_EQ(m_gl.changes, QStringList({Ft("管理:0")}));
    // This item was already switched off for 101. Ending at 0 again means its mark was back at 1
    // when the tree was filled for 102.
    EXPECT_EQ(m_ledger.changes, QStringList({Ft("复式账:0")}));
    KxTest::SaveScreenshot(m_frame.get(), QStringLiteral("function_tree_rights_mode"));

    // In function mode no mark can be toggled.
    Tree()->SetRightsMode(false, QString());
    QTreeWidgetItem* voucher = FtChild(FtChild(Root(), "复式账"), "凭证");
    Tree()->SelectItem(voucher);
    QTest::keyClick(Tree(), Qt::Key_Space);
    // The mark is the 1 that FillFunctionTree gave it; the toggles made in rights mode did not
    // survive the rebuild.
    EXPECT_EQ(Tree()->GetItemCheck(voucher), 1);

    // The main window: Enter opens the selected function, Esc climbs, the recent commands open
    // the most used items.
    m_frame->setFocus();
    // Sent to the frame and not to the tree, so the window's own key handling has to find the
    // selected item.
    QTest::keyClick(m_frame.get(), Qt::Key_Return);
    EXPECT_EQ(m_ledger.opened, QStringList({Ft("凭证")}));
    QTest::keyClick(m_frame.get(), Qt::Key_Escape);
    EXPECT_EQ(Tree()->GetSelectedPath(), QStringList({Ft("软件功能"), Ft("复式账")}));
    // The selection has just climbed to the module's top item, so a second voucher in the list
    // comes from the record of used items and not from the selection.
    EXPECT_TRUE(KxSendCommand(m_frame.get(), 43140));
    EXPECT_EQ(m_ledger.opened, QStringList({Ft("凭证"), Ft("凭证")})) << "the one item used so far";

    // The log names what the modules list.
    EXPECT_EQ(GetModuleLogFunctionName(27), Ft("保存成文本文档"));
    // 103 is module 1 with its number 3. 104 asks the same module for number 4, which it does not
    // list, and 727 asks for a module 7 that this fixture does not register.
    EXPECT_EQ(GetModuleLogFunctionName(103), Ft("修改密码"));
    EXPECT_TRUE(GetModuleLogFunctionName(104).isEmpty());
    EXPECT_TRUE(GetModuleLogFunctionName(727).isEmpty()) << "no module 7";
}

TEST_F(FunctionTree, TheLastDocumentWindowClosedBringsTheBarsBackAndAnotherOneComesForward)
{
    // The bars are hidden by hand, so that their return can only come from the closing of the last
    // document window.
    m_frame->FunctionBox()->hide();
    m_frame->statusBar()->hide();
    m_frame->findChild<QToolBar*>()->hide();

    // Document windows delete themselves when closed.
    QPointer<CKxChildFrm> first = new CKxChildFrm;
    QPointer<CKxChildFrm> second = new CKxChildFrm;
    first->setAttribute(Qt::WA_DeleteOnClose);
    second->setAttribute(Qt::WA_DeleteOnClose);
    first->setWindowTitle(QStringLiteral("first"));
    first->show();
    second->show();
    // Qt deletes a WA_DeleteOnClose window later, from the event loop, so this one may still exist
    // when the command is handled. It must be missing from DocumentWindows all the same.
    second->close();
    QApplication::setActiveWindow(m_frame.get());
    EXPECT_TRUE(KxSendCommand(m_frame.get(), ID_KX_CHILD_CLOSED));
    EXPECT_EQ(m_frame->DocumentWindows(), QList<QWidget*>({first.data()}));
    EXPECT_FALSE(m_frame->FunctionBox()->isVisible()) << "a document window is still open";

    QApplication::setActiveWindow(m_frame.get());
    first->close();
    // The deletion is still pending after close(), so the event loop has to run before the list
    // and the bars are looked at.
    KxTest::Pump();
    EXPECT_TRUE(m_frame->DocumentWindows().isEmpty());
    EXPECT_TRUE(m_frame->FunctionBox()->isVisible());
    EXPECT_TRUE(m_frame->statusBar()->isVisible());
    EXPECT_TRUE(m_frame->findChild<QToolBar*>()->isVisible());
    // With no document left, the keyboard goes back to the function tree.
    EXPECT_EQ(m_frame->focusWidget(), Tree());
    KxTest::SaveScreenshot(m_frame.get(), QStringLiteral("main_window_documents_closed"));
}

// ----- Menu rights copied between operators, on a data file ---------------------------------

class FunctionTreeRights : public AppDbTest
{
protected:
    void SetUp() override
    {
        AppDbTest::SetUp();
        // A skip or fatal failure in the base SetUp leaves only that function, so this one has to
        // stop by itself before it uses the database.
        if (IsSkipped() || HasFatalFailure())
            return;
        KxContext().SetOperator(QStringLiteral("101"), Ft("管理员"));
        MakeNewBook(2026);
        m_module.Register();
    }
    void TearDown() override
    {
        // The operator is held in the shared context and would otherwise carry over into the next
        // test.
        KxContext().SetOperator(QString(), QString());
        AppDbTest::TearDown();
    }
    // Type 7 matches the 7 in the rights rows below, such as "7/1/0".
    CTreeModule m_module{7, "存货"};
};

TEST_P(FunctionTreeRights, MenuRightsArePastedFromOneOperatorToAnotherOfTheSameProductOnly)
{
    // Operator 103 gets two rows to copy, and 102 one row of module 0 that the paste must remove.
    ASSERT_TRUE(SetMenuRight(Db(), false, QStringLiteral("103"), 7, 1, 0));
    ASSERT_TRUE(SetMenuRight(Db(), false, QStringLiteral("103"), 7, 2, 5));
    ASSERT_TRUE(SetMenuRight(Db(), false, QStringLiteral("102"), 0, 0, 0));
    ASSERT_TRUE(BeginWorkSession(Db()));

    CKxMainFrm frame;
    frame.show();
    CFunctionBoxTree* tree = frame.FunctionTree();
    tree->Prepare();
    tree->SetRightsMode(true, QStringLiteral("103"));
    tree->setFocus();
    // The root is selected for both copy and paste, so the operator's whole set of rights is meant
    // and not one module's.
    tree->SelectItem(tree->topLevelItem(0));
    QTest::keyClick(tree, Qt::Key_C, Qt::ControlModifier);

    tree->SetRightsMode(true, QStringLiteral("102"));
    tree->setFocus();
    tree->SelectItem(tree->topLevelItem(0));
    QTest::keyClick(tree, Qt::Key_V, Qt::ControlModifier);
    COperatingEnvironment reader;
    QStringList items;
    // Two rows mean replacement; a merge with the old row of 102 would give three.
    ASSERT_EQ(reader.LoadMenuRights(Db(), QStringLiteral("102"), &items), 2);
    // Sorted because the order in which the rows are read is not part of the check.
    items.sort();
    EXPECT_EQ(items, QStringList({QStringLiteral("7/1/0"), QStringLiteral("7/2/5")})) << "the old rights went";
    bool ok = false;
    // The % stands for the source named in the note, which differs from run to run; the operators
    // 103 and 102 must match exactly.
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From KxLog Where nTaskID=10 And sNote Like ?"), QString(),
                             {Ft("从%中操作员的菜单权限103给102")}, &ok),
              1);
    EXPECT_TRUE(ok);

    // Rows of another product are refused and change nothing.
    CScriptedPrompt prompt;
    prompt.ExpectMessage(Ft("不是同种类型软件，不能粘贴菜单权限！"), IDOK, MB_ICONSTOP);
    // The rows carry this database's own origin and the rights format 551, so neither of those can
    // be the cause of the refusal.
    ASSERT_TRUE(CopyLinesToClipboard(tree, KxClipboardOriginOf(Db()), 551, {QStringLiteral("2"), QStringLiteral("103")},
                                     false));
    QTest::keyClick(tree, Qt::Key_V, Qt::ControlModifier);
    prompt.Verify();
    EXPECT_EQ(reader.LoadMenuRights(Db(), QStringLiteral("102"), &items), 2);

    // A check mark toggled is logged with the operator and the item.
    m_module.changes.clear();
    QTreeWidgetItem* voucher = FtChild(FtChild(tree->topLevelItem(0), "存货"), "凭证");
    ASSERT_NE(voucher, nullptr);
    tree->SelectItem(voucher);
    QTest::keyClick(tree, Qt::Key_Space);
    EXPECT_EQ(m_module.changes.size(), 1);
    // Matched in full, unlike the paste note: switching the voucher off from its starting mark 1
    // must write exactly one row with the operator and the item's text.
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From KxLog Where nTaskID=10 And sNote=?"), QString(),
                             {Ft("禁止(操作员102)：凭证")}, &ok),
              1);
    EXPECT_TRUE(EndWorkSession());
}

KX_INSTANTIATE_FILE_BACKEND(FunctionTreeRights);
