// Document windows: the child frame's tool bar and its close notice, the form views that pass
// commands to their focused list, the module form view's set-up, the coded-table view that
// follows its tree, and the list view that obeys the operator's menu rights.

#include "KxLayout.h"
#include "AppFormView.h"
#include "KxApp.h"
#include "KxChildFrm.h"
#include "KxCommandEvent.h"
#include "KxListView.h"
#include "KxMenus.h"
#include "KxTabFormView.h"
#include "KxTreeCtrl.h"
#include "UiTestSupport.h"

#include "KxClock.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A main window that records the commands it receives.
class CMainWindowStub : public QWidget
{
public:
    QList<int> m_commands;

protected:
    bool event(QEvent* e) override
    {
        // The type is compared before the cast, because the cast itself checks nothing. Other
        // events go on to QWidget, which needs them for showing and painting.
        if (e->type() == CKxCommandEvent::EventType()) {
            m_commands << static_cast<CKxCommandEvent*>(e)->Id();
            e->accept();
            return true;
        }
        return QWidget::event(e);
    }
};

// Two rows are enough to select one by its text; the overrides record which command arrived
// instead of changing the rows.
class CRecordingList : public CKxListView
{
public:
    QStringList m_calls;
    CRecordingList()
    {
        SetColumns({QString::fromUtf8("单号")}, {80});
        AddRow({QStringLiteral("0001")});
        AddRow({QStringLiteral("0002")});
    }
    void OnModify() override { m_calls << QStringLiteral("modify"); }
    void OnDelete() override { m_calls << QStringLiteral("delete"); }
};

} // namespace

TEST(KxChildFrm, ToolBarTakesTextsAndHidesButtonsAndClosingTellsTheMainWindow)
{
    CKxApp app;
    CMainWindowStub main;
    // Set before the frame exists, so its close notice has a receiver.
    app.SetMainWnd(&main);

    class CSlipFrame : public CKxChildFrm
    {
    protected:
        // Answers for one button at a time: hide drops the button from the bar and text puts a
        // caption beside the icon. Modify gets neither and stays a plain icon button.
        void GetButtonText(int id, bool& hide, QString& text) const override
        {
            if (id == ID_FILE_PRINT)
                text = QString::fromUtf8("打印");
            hide = id == ID_KX_DELETE;
        }
    };
    auto* frame = new CSlipFrame;
    auto* list = new CRecordingList;
    frame->setCentralWidget(list);
    // The 0 between the ids is a separator, not a command.
    QToolBar* bar = frame->CreateToolBar({ID_KX_MODIFY, ID_KX_DELETE, 0, ID_FILE_PRINT});
    frame->show();
    QList<int> ids;
    // Separators carry no command id and are skipped, so the result lists the real buttons in bar
    // order.
    for (QAction* a : bar->actions()) {
        if (!a->isSeparator())
            ids << a->data().toInt();
    }
    EXPECT_EQ(ids, (QList<int>{ID_KX_MODIFY, ID_FILE_PRINT}));
    // Print was last in the id list, so its action is the last one on the bar.
    auto* print = qobject_cast<QToolButton*>(bar->widgetForAction(bar->actions().last()));
    ASSERT_TRUE(print);
    EXPECT_EQ(print->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    EXPECT_EQ(bar->iconSize(), QSize(16, 15));

    // A button's command reaches the view.
    list->FindAndSelect(QStringLiteral("0002"));
    // With delete hidden, the first action is still modify, and the command travels from the bar
    // through the frame to the list.
    bar->actions().first()->trigger();
    EXPECT_EQ(list->m_calls, QStringList{QStringLiteral("modify")});

    frame->close();
    // Pending events are run first, so the close notice has arrived before the recorded commands
    // are read.
    KxTest::Pump();
    EXPECT_EQ(main.m_commands, QList<int>{ID_KX_CHILD_CLOSED});
    // The main window is destroyed before the application object, since it was declared later, so
    // the pointer is taken back while both still exist.
    app.SetMainWnd(nullptr);
}

TEST(KxListView, CommandsTheMenuRightsDenyNeitherShowNorRun)
{
    class CRightsApp : public CKxApp
    {
    public:
        // Denies a single command, so the test can tell a denied one from an allowed one on the
        // same list and row.
        bool HasMenuRight(int id) const override { return id != ID_KX_DELETE; }
    } app;
    CRecordingList list;
    list.show();
    list.FindAndSelect(QStringLiteral("0001"));
    // Both keys are sent with a row selected. Delete is denied and leaves no trace; F2 runs
    // modify, which shows that the keys do reach the list.
    QTest::keyClick(&list, Qt::Key_Delete);
    QTest::keyClick(&list, Qt::Key_F2);
    EXPECT_EQ(list.m_calls, QStringList{QStringLiteral("modify")});
    std::unique_ptr<QMenu> menu(list.BuildContextMenu());
    // The list keeps a denied command in its menu but disables it, whereas the tree's menu leaves
    // such an entry out.
    EXPECT_FALSE(KxFindMenuItem(menu.get(), ID_KX_DELETE)->isEnabled());
    EXPECT_TRUE(KxFindMenuItem(menu.get(), ID_KX_MODIFY)->isEnabled());
}

TEST(VrkFormView, HidesControlThreeAndPassesOpenToTheFocusedListAsModify)
{
    CVrkFormView view(901);
    auto* layout = new QVBoxLayout(&view);
    auto* three = new QLabel(QStringLiteral("3"), &view);
    // The view recognises the control to hide by this id, not by its type or text.
    KxSetControlId(three, 3);
    auto* list = new CRecordingList;
    list->setParent(&view);
    layout->addWidget(three);
    layout->addWidget(list);
    view.show();
    // Keyboard focus needs an active window. Without this the list might not count as focused, and
    // the command would have nowhere to go.
    QApplication::setActiveWindow(&view);
    EXPECT_FALSE(three->isVisible());
    list->setFocus();
    list->FindAndSelect(QStringLiteral("0001"));
    // The result tells that the command was handled. The list receives it as modify, because
    // opening a row means editing it there.
    EXPECT_TRUE(KxSendCommand(&view, ID_FILE_OPEN));
    EXPECT_EQ(list->m_calls, QStringList{QStringLiteral("modify")});
}

TEST(AppFormView, InitialUpdateFillsThePeriodBoxesWhileInitialising)
{
    // The clock is fixed so that nothing filled from the current date depends on the day the test
    // runs.
    KxClock::Scoped clock(QDateTime(QDate(2024, 6, 1), QTime(8, 0)));
    class CBookView : public CAppFormView
    {
    public:
        CBookView() : CAppFormView(902)
        {
            auto* layout = new QHBoxLayout(this);
            // The ids stand for year, month and day, in that order.
            for (int id : {2004, 2005, 2006}) {
                auto* combo = new QComboBox(this);
                KxSetControlId(combo, id);
                layout->addWidget(combo);
            }
            // Has to be set before the view is shown, because showing it fills the boxes from
            // these texts.
            m_strYear = QStringLiteral("2024");
            m_strMonth = QStringLiteral("06");
        }
        // Starts at -1 so that "never called" differs from "called with the flag at 0".
        int m_flagSeen = -1;

    protected:
        void InitPeriodControls() override
        {
            // The flag is noted before the base class fills the boxes; it must be up by then and
            // down again once the view is open.
            m_flagSeen = m_bInitializing;
            CAppFormView::InitPeriodControls();
        }
    } view;
    view.show();
    EXPECT_EQ(view.m_flagSeen, 1);
    EXPECT_EQ(view.m_bInitializing, 0);
    auto* month = view.Item<QComboBox>(2005);
    EXPECT_EQ(month->currentText(), QString::fromUtf8("06月"));
    month->setCurrentIndex(1);
    // Changing the index in code does not emit activated, which Qt keeps for the user's own
    // choice, so the test emits it. Index 1 is 02, since the months start at 01 without an empty
    // entry.
    emit month->activated(1);
    EXPECT_EQ(view.m_strMonth, QStringLiteral("02"));
    EXPECT_EQ(view.Item<QComboBox>(2006)->count(), 30) << "an empty entry and the days of February 2024";
    EXPECT_FALSE(view.InitUnitSelector()) << "no units without the unit service";
}

namespace {

class CDeptTree : public CKxTreeCtrl
{
public:
    void Fill()
    {
        DeleteAllItems();
        QTreeWidgetItem* root = InsertItem(QString::fromUtf8(" 全部"));
        QTreeWidgetItem* a = InsertItem(QString::fromUtf8("01 财务部"), -1, root);
        InsertItem(QString::fromUtf8("01 会计科"), -1, a);
        InsertItem(QString::fromUtf8("02 销售部"), -1, root);
        // Expanded, so that the nested item is visible when the view selects it.
        expandAll();
    }
};

class CDeptView : public CKxTabFormView
{
public:
    CDeptView() : CKxTabFormView(903)
    {
        auto* layout = new QVBoxLayout(this);
        auto* slot = new QWidget(this);
        // The tree takes over this widget's id; afterwards a search for 1401 finds the tree.
        KxSetControlId(slot, 1401);
        layout->addWidget(slot);
    }
    // Full code of the record shown, joined from the codes on the tree path. 0101 is the item 01
    // below department 01.
    QString m_code = QStringLiteral("0101");
    // The answer SaveModified gives: false stands for a document that keeps its unsaved changes.
    bool m_agree = true;
    QStringList m_events;

protected:
    void CreateTableAndTree() override { SetTree(new CDeptTree); }
    // The cast holds because CreateTableAndTree installs a CDeptTree and nothing else.
    void FillTree() override { static_cast<CDeptTree*>(GetTree())->Fill(); }
    QString GetCurrentCode() const override { return m_code; }
    void SetCurrentCode(const QString& code) override
    {
        m_code = code;
        m_events << QStringLiteral("code ") + code;
    }
    // Asked before the view moves to another record; a false result has to stop the move.
    bool SaveModified() override
    {
        m_events << QStringLiteral("save");
        return m_agree;
    }
    void Refresh() override { m_events << QStringLiteral("refresh"); }
};

} // namespace

TEST(KxTabFormView, FollowsTheTreeOnlyWhenTheDocumentLetsGo)
{
    CDeptView view;
    view.show();
    ASSERT_TRUE(view.GetTree());
    EXPECT_EQ(KxFindControl(&view, 1401), view.GetTree());
    EXPECT_EQ(view.GetItemCode(view.GetTree()->currentItem()), QStringLiteral("0101"));
    EXPECT_TRUE(view.m_events.isEmpty()) << "opening selects the current code quietly";

    QTreeWidgetItem* sales = view.GetTree()->topLevelItem(0)->child(1);
    view.GetTree()->SelectItem(sales);
    // The order matters: the old record is saved while its code is still current, then the code
    // changes, and the refresh comes last so that it loads the new record.
    EXPECT_EQ(view.m_events, (QStringList{QStringLiteral("save"), QStringLiteral("code 02"), QStringLiteral("refresh")}));

    // The document keeps its changes: the record stays and the tree goes back to it.
    view.m_events.clear();
    view.m_agree = false;
    view.GetTree()->SelectItem(view.GetTree()->topLevelItem(0)->child(0));
    // A single "save" also shows that putting the selection back to 02 does not ask the document a
    // second time.
    EXPECT_EQ(view.m_events, QStringList{QStringLiteral("save")});
    EXPECT_EQ(view.m_code, QStringLiteral("02"));
    EXPECT_EQ(view.GetItemCode(view.GetTree()->currentItem()), QStringLiteral("02"));
}
