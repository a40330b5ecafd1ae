// The asset directory and the business list driven offscreen by keys and clicks, with
// screenshots: the directory kept from the function tree and as the asset picker of a
// change; a change entered from the business list, opened again, filtered and deleted; the
// business window opened through its template after its period, remembering period and rows;
// the month end and the voucher asked for from the list.

#include "AssetsFixture.h"

#include "Gd.h"
#include "GdCategoryPane.h"
#include "GdDataType.h"
#include "GdDirDlg.h"
#include "GdBaseDoc.h"
#include "GdFormDoc.h"
#include "GdMonthEndDlg.h"
#include "GdModifyDlg.h"
#include "GdPeriodDlg.h"
#include "GdQcYeDoc.h"
#include "GdWindow.h"
#include "GdYwList.h"
#include "KxApp.h"
#include "KxCommandEvent.h"
#include "KxClock.h"
#include "KxContext.h"
#include "KxDocTemplate.h"
#include "KxEdit.h"
#include "KxNumber.h"
#include "KxOperationBackup.h"
#include "KxTabTreeCtrl.h"
#include "KxTemplateMakers.h"
#include "RegistryKey.h"
#include "ScriptedPrompt.h"
#include "UiTestSupport.h"

#include <QAbstractButton>
#include <QAction>
#include <QToolBar>
#include <QComboBox>
#include <QTest>
#include <QTabBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

using KxTest::ClickControl;

// Drives the asset directory, the business list and their form windows with synthetic keys and
// clicks on a seeded database, then checks both the widgets and what was stored. SetUp leaves two
// cards with one opening business each, plus known rights and an empty remembered asset, and the
// row counts in the tests build on that. Modal dialogs block the call that opens them, so a test
// registers a WhenModalShown handler, or queues an expected message in CScriptedPrompt, before it
// runs the command. The registry, the context's database, the template makers and the static hooks
// outlive a single test, so tests preset or reset the ones they depend on.
class GdCardWindowsTest : public AssetsTest
{
protected:
    void SetUp() override
    {
        AssetsTest::SetUp();
        // A skip or fatal failure in the base only returns from the base's SetUp, so it has to be
        // checked here before anything is written to the database.
        if (IsSkipped() || HasFatalFailure())
            return;
        CardDialogItems();
        OpeningCard();
        // Asset 2 gets an opening business of 1000 with one line under 01 and one share of 100 for
        // department 01. Together with the card from OpeningCard it makes the two rows dated 01.01
        // that the list tests start from.
        Save(Business("", "2", gdOpening, "20040101", "", 1000), {Line("01", 1000)}, {Dep("01", 100)});
        if (HasFatalFailure())
            return;
        // With parameter 0 off the business window leaves out the depreciation command 43044; the
        // month end test switches it on for itself.
        Param(0, "0");
        // 2112 is left out on purpose: the review command 43035 stays disabled until a test grants
        // it.
        KxTabState().SetRightsText(QStringLiteral("2109 2110"));
        // An asset stored by an earlier test would otherwise be preselected in the directory.
        Remember(QString());
    }
    void TearDown() override
    {
        // The picker is static. Left in place, it would bring up the directory in a later test
        // that shows a new change and has no handler waiting for it.
        CGdModifyDlg::SetAssetPicker(nullptr);
        AssetsTest::TearDown();
    }
    static void Remember(const QString& code)
    {
        // The same key and name that the directory writes when it closes, so a test can preset or
        // read its memory without opening it.
        ASSERT_TRUE(CRegistryKey::SetString(HKEY_CURRENT_USER, KxApp().GetAppRegistryKey(),
                                            QStringLiteral("GdDirDlg_GD"), code));
    }
    static QString Remembered()
    {
        QString code;
        CRegistryKey::GetString(HKEY_CURRENT_USER, KxApp().GetAppRegistryKey(), QStringLiteral("GdDirDlg_GD"), code);
        return code;
    }
    static void OpenNewChange(CGdModifyDlg& dlg, CGd& card)
    {
        // The kind and date must be set before show(), because showing a new change is what brings
        // up the asset picker. The caller registers the directory's handler first, and declares
        // the card before the dialog so that the card outlives it.
        dlg.AttachTable(&card, 0, 1, 0, 3);
        dlg.m_business.yw = gdChange;
        dlg.m_business.T = QStringLiteral("20040310");
        dlg.show();
        KxTest::Pump(5);
    }
    // The business list of `condition`, shown but not yet filled.
    void ShowList(CGdYwList& list, QString& condition)
    {
        // The list gets the address of the condition, so a test changes the filter by assigning to
        // its own string and then refilling or running a command. The string has to live as long
        // as the list is used.
        list.m_pDatabase = Db();
        list.m_psCondition = &condition;
        list.SetupColumns();
        list.resize(900, 240);
        list.show();
    }
    // The window of template `number` opened from the function tree as its entry `name`
    // (`before` answers the dialog it asks first, if any), shown at 1100 x 400; its frame, or
    // null when it did not open.
    template <class Frame>
    static Frame* OpenWindow(CKxDocTemplate& docTemplate, int number, const char* name,
                             std::function<void(QWidget*)> before = nullptr)
    {
        CFormEntry entry;
        entry.sName = QString::fromUtf8(name);
        entry.nTemplate = number;
        entry.bHasRight = 1;
        // Registered before OpenFormEntry, which does not return while the dialog it asks first is
        // open.
        if (before)
            KxTest::WhenModalShown(std::move(before));
        CVrkDoc* doc = docTemplate.OpenFormEntry(entry, 1, true);
        // Null covers two cases: no document was made, as after a cancelled period dialog, or its
        // frame is of another class than the test asked for.
        auto* frame = doc ? dynamic_cast<Frame*>(doc->m_pFrame) : nullptr;
        if (!frame)
            return nullptr;
        frame->resize(1100, 400);
        frame->show();
        KxTest::Pump();
        return frame;
    }
    // 845 answered with the year 2004 alone.
    static void Year2004(QWidget* modal)
    {
        // The numbers 2004 and 2005 are the ids of the two combo boxes here, not years. The first
        // is set to the year and the second left empty, which gives the condition "2004".
        KxTest::ChooseByKeys(modal, 2004, QStringLiteral("2004年"));
        KxTest::ChooseByKeys(modal, 2005, QString());
        ClickControl(modal, IDOK);
    }
    // A page of the navigator, and an item of its tree, clicked.
    static void ClickTab(CGdCategoryPane* pane, int page)
    {
        // The click goes to the middle of the tab's rectangle, so the page changes through the tab
        // bar's own mouse handling as it would for a user.
        QTest::mouseClick(pane->Tabs(), Qt::LeftButton, {}, pane->Tabs()->tabRect(page).center());
        KxTest::Pump();
    }
    static void ClickItem(CGdCategoryPane* pane, const QString& start)
    {
        QTreeWidget* tree = pane->Tree();
        QTreeWidgetItem* found = nullptr;
        QStringList seen;
        // Takes the first item in tree order whose text starts with the given code. The loop runs
        // on after a match so that a failure can print the texts it saw.
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            seen << (*it)->text(0);
            if (!found && (*it)->text(0).startsWith(start))
                found = *it;
        }
        ASSERT_TRUE(found) << start.toStdString() << " among " << seen.join(u'|').toStdString();
        // visualItemRect is measured in the viewport, so the item must be scrolled into view
        // before its centre can be clicked; the click goes to the viewport because items are not
        // widgets.
        tree->scrollToItem(found);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(found).center());
        KxTest::Pump();
    }
    // Card 3 in category 03, bought in February for department 02 (public departments, as
    // the department table writes them).
    void ThirdAsset()
    {
        ASSERT_TRUE(Db()->Execute(QString::fromUtf8(
            "Insert Into Gd(HDO,KNO,NA,SPF,POS,OWNER,MAKER,LB,GB,BT,DW,UDW,NT) "
            "Values('','3','货车','','','','','03','','20040220','辆','公里','')")));
        CGdBusinessRecord bought = Business("", "3", gdAcquisition, "20040220", "0001", 500);
        // The category is written on the business as well as on the card: the business window
        // filters by the business's own category, while the directory filters by the card's.
        bought.LB = QStringLiteral("03");
        Save(bought, {Line("02", 500)}, {Dep("02", 100)});
        // Runs after Save, so that the new share is covered too. It has no Where clause, so the
        // shares of the cards saved earlier become public as well.
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Update GdDep Set HDO=''")));
    }
    static void Press(QWidget* w, Qt::Key key)
    {
        // Focus comes first so that the key acts on the widget as it would for a user; the pump
        // then lets queued work finish before the test looks at the result.
        w->setFocus();
        QTest::keyClick(w, key);
        KxTest::Pump();
    }
};

TEST_P(GdCardWindowsTest, KeptFromTheFunctionTreeAndRemembersTheAssetAfterCancel)
{
    {
        // Mode 0 is the directory kept from the function tree: its main button reads 修改, where the
        // asset picker of a new change shows 打开 on the same control.
        CGdDirDlg dlg(Db(), 0);
        dlg.show();
        KxTest::Pump();
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("固定资产目录"));
        EXPECT_EQ(dlg.Item<QAbstractButton>(1411)->text(), QStringLiteral("&M.修改"));
        CKxTabList* list = dlg.GetList();
        ASSERT_EQ(list->GetRowCount(), 2);
        // Cards are added with their business, never here; nor cut, copied or pasted.
        for (int id : {43004, 43177, 57635, 57634, 57637})
            EXPECT_FALSE(list->IsCommandAllowed(id)) << id;
        // Row 0 is set by code and the key moves on to row 1, which is asset 2. That is the value
        // expected in the registry after Cancel, and row 1 is the selection expected on reopening.
        list->SelectRow(0);
        Press(list, Qt::Key_Down);
        EXPECT_TRUE(list->IsCommandAllowed(ID_KX_MODIFY));
        KxTest::SaveScreenshot(&dlg, QStringLiteral("GdDirDlg-keep"));
        ClickControl(&dlg, IDCANCEL);
        EXPECT_EQ(dlg.result(), IDCANCEL);
    }
    EXPECT_EQ(Remembered(), QStringLiteral("2"));
    // Opened again, the remembered asset is selected.
    CGdDirDlg dlg(Db(), 0);
    dlg.show();
    KxTest::Pump();
    EXPECT_EQ(dlg.GetList()->GetSelectedRows(), QList<int>{1});
    dlg.reject();
}

TEST_P(GdCardWindowsTest, ANewChangePicksItsAssetInTheDirectory)
{
    // With this picker set, showing a new change brings up the directory at once, so each
    // OpenNewChange below needs a handler registered before it.
    CGdModifyDlg::SetAssetPicker(&CGdDirDlg::PickAsset);
    CScriptedPrompt prompt;
    {
        // Cancel in the directory closes the card dialog.
        KxTest::WhenModalShown([](QWidget* modal) {
            auto* dir = qobject_cast<CGdDirDlg*>(modal);
            ASSERT_TRUE(dir);
            ClickControl(dir, IDCANCEL);
        });
        CGd card;
        CGdModifyDlg dlg(Db());
        // The call comes back with the dialog already hidden: cancelling the directory has ended
        // the change with IDCANCEL, without any click on the change dialog itself.
        OpenNewChange(dlg, card);
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(dlg.result(), IDCANCEL);
    }
    KxTest::WhenModalShown([](QWidget* modal) {
        auto* dir = qobject_cast<CGdDirDlg*>(modal);
        ASSERT_TRUE(dir);
        EXPECT_EQ(dir->Item<QAbstractButton>(1411)->text(), QStringLiteral("&O.打开"));
        CKxTabList* list = dir->GetList();
        list->SelectRow(0);
        Press(list, Qt::Key_Down);
        KxTest::SaveScreenshot(dir, QStringLiteral("GdDirDlg-pick"));
        // Return picks the selected row, as the 打开 button would. Row 1 is asset 2, so the change
        // dialog must then show 钻床 and hold KNO 2.
        Press(list, Qt::Key_Return);
    });
    CGd card;
    CGdModifyDlg dlg(Db());
    OpenNewChange(dlg, card);
    ASSERT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("新增：固定资产(变更)"));
    EXPECT_EQ(dlg.Item<CKxEdit>(1407)->text(), QStringLiteral("钻床"));
    EXPECT_EQ(dlg.m_business.KNO, QStringLiteral("2"));
    KxTest::SaveScreenshot(&dlg, QStringLiteral("GdDirDlg-picked-change"));
    dlg.reject();
}

TEST_P(GdCardWindowsTest, TheBusinessListEntersOpensFiltersAndDeletesAChange)
{
    CGdModifyDlg::SetAssetPicker(&CGdDirDlg::PickAsset);
    CScriptedPrompt prompt;
    QString condition = QStringLiteral("2004");
    CGdYwList list;
    ShowList(list, condition);
    // ShowList loads nothing, so the two opening rows appear only with this call.
    ASSERT_TRUE(list.Refill());
    ASSERT_EQ(list.GetRowCount(), 2);
    EXPECT_EQ(list.GetItemText(0, 0), QStringLiteral("01.01"));
    EXPECT_EQ(list.GetItemText(0, 5), QStringLiteral("车床"));
    EXPECT_FALSE(list.IsCommandEnabled(ID_KX_MODIFY)) << "no row selected";

    // 变更: the asset picked in the directory, the card's first acquisition line raised.
    condition = QStringLiteral("20040310");
    KxTest::WhenModalShown([](QWidget* modal) {
        auto* dir = qobject_cast<CGdDirDlg*>(modal);
        ASSERT_TRUE(dir);
        // The second handler is registered while the directory is still open, because Return below
        // lets the change dialog go on and it has to be met there.
        KxTest::WhenModalShown([](QWidget* shown) {
            auto* dlg = qobject_cast<CGdModifyDlg*>(shown);
            ASSERT_TRUE(dlg);
            EXPECT_EQ(dlg->windowTitle(), QStringLiteral("新增：固定资产(变更)"));
            auto* lines = qobject_cast<QTreeWidget*>(dlg->GetDlgItem(1135));
            ASSERT_TRUE(lines);
            // The line is clicked first so that the 1200 typed next applies to it in place of its
            // 1000; control 1194 is clicked before OK.
            QTest::mouseClick(lines->viewport(), Qt::LeftButton, {},
                              lines->visualItemRect(lines->topLevelItem(0)).center());
            KxTest::TypeInto(dlg, 1087, QStringLiteral("1200"));
            ClickControl(dlg, 1194);
            ClickControl(dlg, IDOK);
        });
        dir->GetList()->SelectRow(0);
        Press(dir->GetList(), Qt::Key_Return);
    });
    // Returns only after both dialogs have closed, so the rows can be checked right away.
    EXPECT_TRUE(list.RunCommand(43040));
    prompt.Verify();
    ASSERT_EQ(list.GetRowCount(), 1) << prompt.Shown().join(u'\n').toStdString();
    EXPECT_EQ(list.GetItemText(0, 0), QStringLiteral("03.10"));
    EXPECT_EQ(list.GetItemText(0, 1), QStringLiteral("0001"));
    EXPECT_EQ(list.GetItemText(0, 2), QStringLiteral("变更"));
    EXPECT_EQ(list.GetItemText(0, 4), QStringLiteral("1"));
    EXPECT_EQ(list.GetRowImage(0), 1);
    EXPECT_EQ(list.GetSelectedRows(), QList<int>{0}) << "the new business is selected";
    KxTest::SaveScreenshot(&list, QStringLiteral("GdYwList-change"));

    // Opened again from its row: the stored change.
    QString title;
    KxTest::WhenModalShown([&title](QWidget* shown) {
        title = shown->windowTitle();
        ClickControl(shown, IDCANCEL);
    });
    EXPECT_TRUE(list.RunCommand(ID_KX_MODIFY));
    EXPECT_EQ(title, QStringLiteral("修改：固定资产(变更)"));

    // The filters: switching one on switches off the ones it excludes.
    bool reviewed = false, unreviewed = false, posted = true, unposted = false;
    list.m_pbOnlyReviewed = &reviewed;
    list.m_pbOnlyUnreviewed = &unreviewed;
    list.m_pbOnlyPosted = &posted;
    list.m_pbOnlyUnposted = &unposted;
    // Back to the whole year: the two openings and the change make three rows, none of them
    // reviewed.
    condition = QStringLiteral("2004");
    EXPECT_TRUE(list.RunCommand(43036));
    EXPECT_TRUE(unreviewed);
    EXPECT_FALSE(posted) << "only unreviewed businesses have no voucher";
    EXPECT_EQ(list.GetRowCount(), 3);
    // Nothing is reviewed, so this filter empties the list. The same command a second time
    // switches it off and all three rows return.
    EXPECT_TRUE(list.RunCommand(43045));
    EXPECT_TRUE(reviewed);
    EXPECT_FALSE(unreviewed);
    EXPECT_EQ(list.GetRowCount(), 0);
    EXPECT_TRUE(list.RunCommand(43045));
    ASSERT_EQ(list.GetRowCount(), 3);

    // Deleted after the question; the row after it is selected.
    list.SelectRow(0);
    list.setFocus();
    // End moves from row 0 to the last row. The openings are dated 01.01 and the change 03.10, so
    // row 2 is the change and the only business the deletion may touch.
    QTest::keyClick(&list, Qt::Key_End);
    KxTest::Pump();
    ASSERT_EQ(list.GetSelectedRows(), QList<int>{2});
    prompt.ExpectMessage(QStringLiteral("真的要删除吗？"), IDNO);
    EXPECT_TRUE(list.RunCommand(ID_KX_DELETE));
    EXPECT_EQ(list.GetRowCount(), 3);
    prompt.ExpectMessage(QStringLiteral("真的要删除吗？"), IDYES);
    EXPECT_TRUE(list.RunCommand(ID_KX_DELETE));
    prompt.Verify();
    EXPECT_EQ(list.GetRowCount(), 2);
    // The table is counted as well, so a business removed from the list but left in the database
    // would fail here.
    EXPECT_EQ(Count("GdBk0", QStringLiteral("Where yw='6'")), 0);

    // Without the right to save nothing is entered.
    KxTabState().SetRightsText(QString());
    EXPECT_FALSE(list.IsCommandEnabled(43040));
    EXPECT_FALSE(list.IsCommandEnabled(ID_KX_NEW));
    EXPECT_FALSE(list.IsCommandEnabled(ID_KX_DELETE));
}

TEST_P(GdCardWindowsTest, TheBusinessWindowOpensAfterItsPeriodAndRemembersIt)
{
    // 845 offers the years from today's.
    const KxClock::Scoped clock(QDateTime(QDate(2004, 6, 30), QTime(12, 0)));
    // The third business of the year, and the one numbered row, which sorts behind the two
    // openings.
    Save(Business("", "2", gdChange, "20040310", "0001", 1200), {Line("01", 1200)}, {Dep("01", 100)});
    // The window finds its database through the context, unlike the bare list above, which is
    // handed a pointer.
    KxContext().SetDatabase(Db());
    InitAssetsWindows();
    // The function tree opens the entry through the module's template 307.
    CKxDocTemplate docTemplate(318, KxInstalledDocumentMaker(307), KxInstalledFrameMaker(307), 307, false);
    const auto open = [&](std::function<void(QWidget*)> period) -> CGdFormView* {
        auto* frame = OpenWindow<CGdFormChildFrm>(docTemplate, 307, "固定资产业务", std::move(period));
        return frame ? frame->GetView() : nullptr;
    };

    // Cancel in 845 opens no window.
    EXPECT_EQ(open([](QWidget* modal) {
                  ASSERT_TRUE(qobject_cast<CGdPeriodDlg*>(modal));
                  EXPECT_EQ(modal->windowTitle(), QStringLiteral("打开固定资产业务目录"));
                  ClickControl(modal, IDCANCEL);
              }),
              nullptr);
    EXPECT_TRUE(docTemplate.GetDocuments().isEmpty());

    // A year alone lists every business of that year.
    CGdFormView* view = open(&Year2004);
    ASSERT_NE(view, nullptr);
    CGdFormDoc* doc = view->GetDocument();
    EXPECT_EQ(doc->m_sCondition, QStringLiteral("2004"));
    CGdYwList* list = view->GetList();
    ASSERT_EQ(list->GetRowCount(), 3);
    EXPECT_EQ(list->GetItemText(1, 0), QStringLiteral("01.01"));
    EXPECT_EQ(list->GetItemText(2, 0) + u' ' + list->GetItemText(2, 1), QStringLiteral("03.10 0001"));

    // What the window offers: no depreciation (parameter 0 off), no workload assets, no printing.
    const auto unavailable = [doc](int id) {
        bool remove = false;
        QString text;
        doc->GetCommandText(id, remove, text);
        return remove;
    };
    for (int id : {43043, 43044, 57605, 57607, 57609})
        EXPECT_TRUE(unavailable(id)) << id;
    for (int id : {43029, 43034, 43035, 43040})
        EXPECT_FALSE(unavailable(id)) << id;

    // The tool bar follows the list: no row, nothing to open or delete.
    auto* frame = dynamic_cast<CGdFormChildFrm*>(doc->m_pFrame);
    ASSERT_TRUE(frame && frame->GetToolBar());
    // Finds a button by the command id kept in its action's data, and gives null when there is
    // none; the assertion below checks the ones used before they are dereferenced.
    const auto tool = [frame](int id) -> QAction* {
        for (QAction* a : frame->GetToolBar()->actions())
            if (a->data().toInt() == id)
                return a;
        return nullptr;
    };
    ASSERT_TRUE(tool(57601) && tool(43007) && tool(43035) && tool(43045) && tool(43047));
    list->clearSelection();
    // The buttons' state is read after pending events have run, so that it reflects the new
    // selection.
    KxTest::Pump();
    EXPECT_FALSE(tool(57601)->isEnabled());
    EXPECT_FALSE(tool(43007)->isEnabled());
    EXPECT_TRUE(tool(43047)->isChecked()) << "the navigator is shown";

    // A filter sent to the window reaches the list, and its button is checked.
    list->SelectRow(0);
    Press(list, Qt::Key_Down);
    EXPECT_TRUE(tool(57601)->isEnabled());
    EXPECT_TRUE(tool(43007)->isEnabled());
    EXPECT_FALSE(tool(43035)->isEnabled()) << "no review right";
    // Goes through the tool bar, and the flag is then read from the document: button, document and
    // list have to agree. The same command sent to the view afterwards switches the filter off.
    tool(43045)->trigger();
    KxTest::Pump();
    EXPECT_TRUE(doc->m_bOnlyReviewed);
    EXPECT_TRUE(tool(43045)->isChecked());
    EXPECT_EQ(list->GetRowCount(), 0) << "nothing is reviewed";
    EXPECT_FALSE(tool(57601)->isEnabled());
    EXPECT_TRUE(KxSendCommand(view, 43045));
    ASSERT_EQ(list->GetRowCount(), 3);
    // Two steps down from row 0 reach row 2, the change. This is the selection expected again
    // after the window is closed and reopened.
    list->SelectRow(0);
    Press(list, Qt::Key_Down);
    Press(list, Qt::Key_Down);
    KxTest::SaveScreenshot(view->window(), QStringLiteral("GdFormView-307"));
    // Switched on just before closing to prove that filters are not remembered. The three
    // businesses are all unreviewed, so no row drops out of the list through it.
    EXPECT_TRUE(KxSendCommand(view, 43036));
    doc->OnCloseDocument();

    // Opened again: the period offered as it was, the filters off, the row selected again.
    QString offered;
    // The handler reads both combo boxes and accepts them untouched, so whatever they show was
    // remembered from the first opening. The bar separates the year from the empty second box.
    view = open([&offered](QWidget* modal) {
        auto* dlg = qobject_cast<CGdPeriodDlg*>(modal);
        ASSERT_TRUE(dlg);
        offered = dlg->Item<QComboBox>(2004)->currentText() + u'|' + dlg->Item<QComboBox>(2005)->currentText();
        ClickControl(modal, IDOK);
    });
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(offered, QStringLiteral("2004年|"));
    EXPECT_FALSE(view->GetDocument()->m_bOnlyUnreviewed);
    list = view->GetList();
    EXPECT_EQ(list->GetSelectedRows(), QList<int>{2});
    // The windows are closed while the template and its makers still exist; the makers are then
    // cleared so that the next test starts without them.
    docTemplate.CloseAllDocuments();
    SetKxTemplateMakers(307, nullptr, nullptr);
}

TEST_P(GdCardWindowsTest, TheBusinessListRunsTheMonthEndAndAsksBeforeAVoucher)
{
    Param(0, "1");
    Param(3, "1");
    KxTabState().SetRightsText(QStringLiteral("2110 0112"));
    // Becomes the third row, with a line of 0 and 10. Its date and number are what the query form
    // has to show further down.
    Save(Business("", "2", gdDepreciation, "20040131", "0002", 0), {Line("01", 0, 10)}, {Dep("01", 100)});
    QList<QStringList> opened;
    // Replaces the real opening of documents with a recorder that stores number, form and texts as
    // one list. The former opener is kept and put back at the end, since the recorder refers to a
    // local variable.
    const auto previous = CGdBaseView::SetDocumentOpener([&opened](int number, int form, const QStringList& texts) {
        opened << (QStringList{QString::number(number), QString::number(form)} + texts);
        return true;
    });
    CScriptedPrompt prompt;
    QString condition = QStringLiteral("2004");
    CGdYwList list;
    ShowList(list, condition);
    ASSERT_TRUE(list.Refill());
    ASSERT_EQ(list.GetRowCount(), 3);
    EXPECT_EQ(list.GetItemText(2, 2), QStringLiteral("折旧"));
    EXPECT_FALSE(list.IsCommandEnabled(43043)) << "no workload assets";
    EXPECT_FALSE(list.IsCommandEnabled(43029)) << "no row selected";

    // 计提折旧 opens the month end's entry form; cancel opens no table.
    KxTest::WhenModalShown([](QWidget* modal) {
        auto* dlg = qobject_cast<CGdMonthEndDlg*>(modal);
        ASSERT_TRUE(dlg);
        EXPECT_EQ(dlg->m_nBusinessKind, gdDepreciation);
        EXPECT_TRUE(dlg->m_bEntry);
        ClickControl(dlg, IDCANCEL);
    });
    // True means the command was handled, even though its dialog was cancelled; that nothing was
    // opened is checked separately.
    EXPECT_TRUE(list.RunCommand(43044));
    EXPECT_TRUE(opened.isEmpty());

    // A depreciation business opens in the query form of the month end.
    QString queried;
    KxTest::WhenModalShown([&queried](QWidget* modal) {
        auto* dlg = qobject_cast<CGdMonthEndDlg*>(modal);
        ASSERT_TRUE(dlg);
        // The first arg fills %1 with the entry flag, the second fills %2 and %3 together. A query
        // form has the flag off, so the text begins with 0: "0 20040131 0002".
        queried = QStringLiteral("%1 %2 %3").arg(dlg->m_bEntry).arg(dlg->m_business.T, dlg->m_business.DH);
        ClickControl(dlg, IDCANCEL);
    });
    list.SelectRow(2);
    Press(&list, Qt::Key_Return);
    EXPECT_EQ(queried, QStringLiteral("0 20040131 0002"));

    // 会计凭证 asks for reviewed businesses of one voucher state.
    const QString table = GetGdBkTableName(0);
    // The column name is built into the statement while the values are bound. The condition on yw
    // limits the update to the opening business of the given asset.
    const auto set = [&](const char* column, const char* value, const char* asset) {
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Update ") + table + QStringLiteral(" Set ") +
                                      QString::fromLatin1(column) + QStringLiteral("=? Where KNO=? And yw='0'"),
                                  QString(), {QString::fromLatin1(value), QString::fromLatin1(asset)}));
    };
    // Refills first because set writes behind the list's back, then selects both openings; the
    // false adds row 1 to the selection instead of replacing it. A null message means that no
    // question or refusal is expected.
    const auto voucher = [&](const char* message) {
        ASSERT_TRUE(list.Refill());
        list.SelectRow(0);
        list.SelectRow(1, false);
        if (message)
            prompt.ExpectMessage(QString::fromUtf8(message), IDOK);
        EXPECT_TRUE(list.RunCommand(43029));
        prompt.Verify();
    };
    // Each step removes one obstacle and meets the next. With OPR1 on neither row, nothing is
    // reviewed; on asset 1 alone, the selection is mixed. With both reviewed, TT on asset 1 alone
    // means some have a voucher and some do not. With TT on both but no CER, the voucher is empty.
    // Only when both rows have the same TT and CER is it opened.
    voucher("所选择业务还未复核！");
    set("OPR1", "101", "1");
    voucher("所选择业务还有未复核的！");
    set("OPR1", "101", "2");
    set("TT", "200401", "1");
    voucher("所选择业务有些已做记账凭证，有些还没有！");
    set("TT", "200401", "2");
    voucher("空凭证！");
    set("CER", "5", "1");
    set("CER", "5", "2");
    EXPECT_TRUE(opened.isEmpty());
    voucher(nullptr);
    ASSERT_EQ(opened.size(), 1);
    // The first two entries are the document and form numbers handed to the opener, not the
    // reviewer 101 set above. The text joins TT 200401 and CER 5 with underscores.
    EXPECT_EQ(opened.first(), (QStringList{"101", "101", "200401_5_"}));
    KxTest::SaveScreenshot(&list, QStringLiteral("GdYwList-voucher"));
    CGdBaseView::SetDocumentOpener(previous);
}

TEST_P(GdCardWindowsTest, TheBusinessListReviewsShiftsAndRenumbersItsNumbers)
{
    KxTabState().SetRightsText(QStringLiteral("2110 2112"));
    // These two come after the openings as rows 2 and 3. The openings have no number, so only
    // these two count when numbers are shifted or rearranged.
    Save(Business("", "3", gdAcquisition, "20040205", "0001", 500));
    Save(Business("", "4", gdAcquisition, "20040306", "0002", 600));
    const QString table = GetGdBkTableName(0);
    // Reads the table rather than the list, as KNO:DH:OPR1 for each acquisition. Ordering by asset
    // keeps the rows in place when their numbers change, and trimming drops any blanks around the
    // values.
    const auto stored = [&] {
        QStringList b[3];
        Db()->QueryStringColumns(QStringLiteral("Select KNO,DH,OPR1 From ") + table +
                                     QStringLiteral(" Where yw='5' Order By KNO"),
                                 b, 3);
        QStringList rows;
        for (int i = 0; i < b[0].size(); ++i)
            rows << b[0][i].trimmed() + u':' + b[1][i].trimmed() + u':' + b[2][i].trimmed();
        return rows;
    };
    CScriptedPrompt prompt;
    QString condition = QStringLiteral("2004");
    CGdYwList list;
    ShowList(list, condition);
    ASSERT_TRUE(list.Refill());
    ASSERT_EQ(list.GetRowCount(), 4);
    // The first row replaces the selection and the others are added to it.
    const auto select = [&](std::initializer_list<int> rows) {
        bool first = true;
        for (int row : rows) {
            list.SelectRow(row, first);
            first = false;
        }
    };
    // Queues the expected message, runs the command and verifies at once, so a missing question is
    // reported at its own step.
    const auto run = [&](int command, const char* message, int answer = IDOK) {
        if (message)
            prompt.ExpectMessage(QString::fromUtf8(message), answer);
        EXPECT_TRUE(list.RunCommand(command));
        prompt.Verify();
    };

    // 复核: asked first, a No changes nothing; both reviewed at once and selected again.
    select({2, 3});
    run(43035, "真的要复核所选择业务吗？", IDNO);
    EXPECT_EQ(stored(), QStringList({"3:0001:", "4:0002:"}));
    run(43035, "真的要复核所选择业务吗？", IDYES);
    EXPECT_EQ(stored(), QStringList({"3:0001:101", "4:0002:101"}));
    EXPECT_EQ(list.GetSelectedRows(), QList<int>({2, 3}));
    KxTest::SaveScreenshot(&list, QStringLiteral("GdYwList-reviewed"));

    // Mixed reviewers refuse; another's review is not cancelled; one's own is.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update ") + table + QStringLiteral(" Set OPR1='102' Where KNO='4'")));
    ASSERT_TRUE(list.Refill());
    select({2, 3});
    run(43035, "所选择业务的复核位状态不一致！");
    select({1, 2});
    run(43035, "所选择业务的复核位状态不一致！");
    select({3});
    run(43035, "所选择业务是别人复核的，不能由你来取消复核！");
    select({2});
    run(43035, "真的要取消所选择业务的复核吗？", IDYES);
    EXPECT_EQ(stored(), QStringList({"3:0001:", "4:0002:102"}));

    // Without right 12 the command is off and does nothing when run anyway.
    KxTabState().SetRightsText(QStringLiteral("2110"));
    select({2});
    // RunCommand refuses a disabled command, while OnCommand goes past that check and shows that
    // the handler tests the right itself. No message is queued for either.
    EXPECT_FALSE(list.RunCommand(43035));
    EXPECT_TRUE(list.OnCommand(43035)) << "handled, and refused by its own check";
    EXPECT_EQ(stored(), QStringList({"3:0001:", "4:0002:102"}));
    KxTabState().SetRightsText(QStringLiteral("2110 2112"));
    // Takes the other operator's review away again, so that both numbered businesses are
    // unreviewed when the renumbering starts.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update ") + table + QStringLiteral(" Set OPR1='' Where KNO='4'")));
    ASSERT_TRUE(list.Refill());

    // 业务号从此后移: the number chosen in the list, the result told and the list refilled.
    select({2});
    KxTest::WhenModalShown([](QWidget* modal) {
        EXPECT_EQ(modal->windowTitle(), QStringLiteral("业务号从(2004)0001开始后移几号"));
        auto* combo = qobject_cast<QComboBox*>(KxFindControl(modal, 1035));
        ASSERT_TRUE(combo);
        EXPECT_EQ(combo->count(), 100);
        EXPECT_EQ(combo->itemText(99), QStringLiteral("100号"));
        // The entries count from 1, so index 2 is 3号, just as index 99 is 100号. Starting at 0001,
        // the two numbers become 0004 and 0005; they lie in different months, so the shift covers
        // the year.
        combo->setCurrentIndex(2);
        ClickControl(modal, IDOK);
    });
    run(45413, "业务号从(2004)0001开始后移3号，总共修改了2笔业务的业务号");
    EXPECT_EQ(stored(), QStringList({"3:0004:", "4:0005:"}));
    EXPECT_EQ(list.GetItemText(2, 1), QStringLiteral("0004"));

    // 重排业务号 after its question; a failed backup stops it before anything changes.
    const auto previous = SetKxBackupBeforeOperation([] { return false; });
    run(45412, "2004年业务号重排，真的要执行此操作吗？", IDYES);
    EXPECT_EQ(stored(), QStringList({"3:0004:", "4:0005:"}));
    SetKxBackupBeforeOperation(previous);
    run(45412, "2004年业务号重排，真的要执行此操作吗？", IDNO);
    EXPECT_EQ(stored(), QStringList({"3:0004:", "4:0005:"}));
    // Two messages follow each other here, the question and then the result, so the question is
    // queued first and run adds the second. The gap left by the shift closes: 0004 and 0005 become
    // 0001 and 0002.
    prompt.ExpectMessage(QStringLiteral("2004年业务号重排，真的要执行此操作吗？"), IDYES);
    run(45412, "2004年业务号重排，总共修改了2笔业务的业务号");
    EXPECT_EQ(stored(), QStringList({"3:0001:", "4:0002:"}));
    KxTest::SaveScreenshot(&list, QStringLiteral("GdYwList-renumbered"));
}

TEST_P(GdCardWindowsTest, TheNavigatorFiltersTheBusinessWindowAndIsRemembered)
{
    const KxClock::Scoped clock(QDateTime(QDate(2004, 6, 30), QTime(12, 0)));
    // Gives the navigator something to separate: asset 3 alone is in category 03 and department
    // 02, the other two in 01.
    ThirdAsset();
    KxContext().SetDatabase(Db());
    InitAssetsWindows();
    CKxDocTemplate docTemplate(318, KxInstalledDocumentMaker(307), KxInstalledFrameMaker(307), 307, false);
    const auto open = [&]() -> CGdFormView* {
        auto* frame = OpenWindow<CGdFormChildFrm>(docTemplate, 307, "固定资产业务", &Year2004);
        return frame ? frame->GetView() : nullptr;
    };
    CGdFormView* view = open();
    ASSERT_NE(view, nullptr);
    CGdCategoryPane* pane = view->GetPane();
    CGdYwList* list = view->GetList();
    ASSERT_EQ(list->GetRowCount(), 3);
    EXPECT_TRUE(pane->isVisible()) << "a first opening shows the navigator";
    EXPECT_GT(pane->Tabs()->height(), 0);
    EXPECT_EQ(pane->m_Captions, QStringList({"内部分类", "取得方式", "使用部门", "用途", "使用状态", "退役原因"}))
        << "no national classification";

    // A department filters the businesses by their share lines; a category by the business.
    ClickTab(pane, 2);
    // Page and kind are different numbers. The national classification has no page here but keeps
    // its kind, so page 2 is kind 3, while page 0 is still kind 0.
    EXPECT_EQ(pane->GetCurrentKind(), 3);
    ClickItem(pane, QStringLiteral("02"));
    EXPECT_EQ(pane->GetCurrentCode(), QStringLiteral("02"));
    ASSERT_EQ(list->GetRowCount(), 1);
    EXPECT_EQ(list->GetItemText(0, 4), QStringLiteral("3"));
    KxTest::SaveScreenshot(view->window(), QStringLiteral("GdFormView-navigator"));
    ClickTab(pane, 0);
    EXPECT_EQ(pane->GetCurrentKind(), 0);
    ClickItem(pane, QStringLiteral("01"));
    // Both openings show, so the category replaces the department filter. Combined with department
    // 02 it would have left no row.
    EXPECT_EQ(list->GetRowCount(), 2);

    // 导航窗口 hides it: the whole table again; shown again, the root stays.
    EXPECT_TRUE(KxSendCommand(view, 43047));
    EXPECT_FALSE(pane->isVisible());
    EXPECT_EQ(pane->GetCurrentCode(), QString());
    EXPECT_EQ(list->GetRowCount(), 3);
    EXPECT_TRUE(KxSendCommand(view, 43047));
    EXPECT_TRUE(pane->isVisible());
    EXPECT_EQ(list->GetRowCount(), 3);

    // Closed on a department, opened on it again with the list filtered.
    ClickTab(pane, 2);
    ClickItem(pane, QStringLiteral("02"));
    view->GetDocument()->OnCloseDocument();
    view = open();
    ASSERT_NE(view, nullptr);
    // The former pane went with the closed window, so it is fetched anew. The page, the tab bar
    // and the code are checked one by one, because each has to be restored.
    pane = view->GetPane();
    EXPECT_EQ(pane->CurrentPage(), 2);
    EXPECT_EQ(pane->Tabs()->currentIndex(), 2);
    EXPECT_EQ(pane->GetCurrentCode(), QStringLiteral("02"));
    EXPECT_EQ(view->GetList()->GetRowCount(), 1);

    // Closed with the navigator hidden: its code is not kept.
    EXPECT_TRUE(KxSendCommand(view, 43047));
    view->GetDocument()->OnCloseDocument();
    view = open();
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->GetPane()->isVisible());
    EXPECT_EQ(view->GetPane()->GetCurrentCode(), QString());
    EXPECT_EQ(view->GetList()->GetRowCount(), 3);
    docTemplate.CloseAllDocuments();
    SetKxTemplateMakers(307, nullptr, nullptr);
}

TEST_P(GdCardWindowsTest, TheDirectorysNavigatorNarrowsTheCardsAndIsRemembered)
{
    ThirdAsset();
    const QString key = KxApp().GetAppRegistryKey();
    // SetUp clears only the remembered asset. These three may have been left by another directory
    // dialog, and with them the first opening would not start with the navigator shown.
    for (const char* name : {"GdDirDlg_Lead", "GdDirDlg_tab", "GdDirDlg_LB"})
        ASSERT_TRUE(CRegistryKey::SetString(HKEY_CURRENT_USER, key, QString::fromLatin1(name), QString()));
    const auto stored = [&key](const char* name) {
        QString value;
        CRegistryKey::GetString(HKEY_CURRENT_USER, key, QString::fromLatin1(name), value);
        return value;
    };
    {
        CGdDirDlg dlg(Db(), 0);
        dlg.show();
        KxTest::Pump();
        CGdCategoryPane* pane = dlg.GetPane();
        CKxTabList* list = dlg.GetList();
        ASSERT_TRUE(pane->isVisible()) << "shown when nothing is stored";
        EXPECT_TRUE(dlg.Item<QAbstractButton>(1200)->isChecked());
        ASSERT_EQ(list->GetRowCount(), 3);
        // By the department of its share, then by the card's own category.
        ClickTab(pane, 2);
        ClickItem(pane, QStringLiteral("02"));
        ASSERT_EQ(list->GetRowCount(), 1);
        EXPECT_EQ(list->GetItemText(0, 0).trimmed(), QStringLiteral("3"));
        KxTest::SaveScreenshot(&dlg, QStringLiteral("GdDirDlg-navigator"));
        ClickTab(pane, 0);
        ClickItem(pane, QStringLiteral("01"));
        EXPECT_EQ(list->GetRowCount(), 2);
        // 导航 off: every card; on again, the root stays.
        ClickControl(&dlg, 1200);
        EXPECT_FALSE(pane->isVisible());
        EXPECT_EQ(list->GetRowCount(), 3);
        ClickControl(&dlg, 1200);
        EXPECT_TRUE(pane->isVisible());
        // The last choice before Cancel: page 0 with code 03, which is what the registry and the
        // next dialog must show.
        ClickItem(pane, QStringLiteral("03"));
        EXPECT_EQ(list->GetRowCount(), 1);
        ClickControl(&dlg, IDCANCEL);
    }
    // Cancel stores the navigator too; the next opening starts there.
    EXPECT_EQ(stored("GdDirDlg_Lead"), QStringLiteral("1"));
    EXPECT_EQ(stored("GdDirDlg_tab"), QStringLiteral("0"));
    EXPECT_EQ(stored("GdDirDlg_LB"), QStringLiteral("03"));
    CGdDirDlg dlg(Db(), 0);
    dlg.show();
    KxTest::Pump();
    EXPECT_EQ(dlg.GetPane()->GetCurrentCode(), QStringLiteral("03"));
    EXPECT_EQ(dlg.GetList()->GetRowCount(), 1);
    ClickControl(&dlg, IDCANCEL);
}

TEST_P(GdCardWindowsTest, TheOpeningBalancesWindowListsCardsWithTheirTotalAndRemembersItsPage)
{
    KxContext().SetDatabase(Db());
    InitAssetsWindows();
    CKxDocTemplate docTemplate(318, KxInstalledDocumentMaker(306), KxInstalledFrameMaker(306), 306, false);
    // Without units to choose the window opens at once.
    const auto open = [&]() -> CGdQcYeView* {
        auto* frame = OpenWindow<CGdQcYeChildFrm>(docTemplate, 306, "年初余额");
        return frame ? frame->GetView() : nullptr;
    };
    CGdQcYeView* view = open();
    ASSERT_NE(view, nullptr);
    CKxTabList* list = view->GetList();
    // Cards 1 and 2, each opened with 1000, and the total row.
    ASSERT_EQ(list->GetRowCount(), 3);
    EXPECT_EQ(list->GetItemText(2, 1), QStringLiteral("    合计"));
    EXPECT_EQ(view->GetDisplayTabs()->count(), 5);
    EXPECT_TRUE(list->IsCommandAllowed(ID_KX_NEW)) << "cards are added here with their opening balance";

    // 金额 shows the figures; changing the page keeps the selected card.
    list->SelectRow(0);
    QTest::mouseClick(view->GetDisplayTabs(), Qt::LeftButton, {}, view->GetDisplayTabs()->tabRect(4).center());
    KxTest::Pump();
    EXPECT_EQ(view->DisplayPage(), 4);
    EXPECT_EQ(list->GetSelectedRows(), QList<int>{0});
    // The column is looked up by its heading, since its position depends on the page shown. It
    // stays -1 when the heading is absent, and that is asserted before it is used as an index.
    int value = -1;
    for (int c = 0; c < list->columnCount(); ++c)
        if (list->headerItem()->text(c) == QStringLiteral("原值"))
            value = c;
    ASSERT_GE(value, 0);
    // Thousands separators are removed before the text is read as a number. The two cards show
    // 1000 each, and the total row 2000.
    EXPECT_EQ(TextToDouble(list->GetItemText(0, value).remove(u',')), 1000);
    EXPECT_EQ(TextToDouble(list->GetItemText(1, value).remove(u',')), 1000);
    EXPECT_EQ(TextToDouble(list->GetItemText(2, value).remove(u',')), 2000) << "the total";
    KxTest::SaveScreenshot(view->window(), QStringLiteral("GdQcYeView"));

    // A category with one card: no total row.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update Gd Set LB='03' Where KNO='2'")));
    ClickTab(view->GetPane(), 0);
    ClickItem(view->GetPane(), QStringLiteral("03"));
    ASSERT_EQ(list->GetRowCount(), 1);
    EXPECT_EQ(list->GetItemText(0, 0).trimmed(), QStringLiteral("2"));
    ClickItem(view->GetPane(), QStringLiteral("01"));
    // Row 0 under category 01 is card 1. The card, the category and page 4 are what the next
    // opening has to bring back.
    list->SelectRow(0);
    view->GetDocument()->OnCloseDocument();

    // Opened again on 金额 with the card selected.
    view = open();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->DisplayPage(), 4);
    EXPECT_EQ(view->GetDisplayTabs()->currentIndex(), 4);
    EXPECT_EQ(view->SelectedCard(), QStringLiteral("1"));
    EXPECT_EQ(view->GetPane()->GetCurrentCode(), QStringLiteral("01"));
    docTemplate.CloseAllDocuments();
    SetKxTemplateMakers(306, nullptr, nullptr);
}

// The function wizard's "gd" argument: the kind chosen in 696, the item in its table's dialog.
TEST_P(GdCardWindowsTest, AFormulaArgumentTakesADepartmentPickedAfterItsCategory)
{
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update GdDep Set HDO=''")));
    KxContext().SetDatabase(Db());
    InitAssetsWindows();
    // Only registers the handlers, so it must be called before PickFormulaArgument. They run after
    // pick has returned, which is why the arguments are captured by value. The second handler is
    // registered before OK in the first dialog, because that click opens the table's dialog.
    const auto pick = [this](int kind, const char* code, bool cancel = false) {
        KxTest::WhenModalShown([=](QWidget* choice) {
            auto* combo = qobject_cast<QComboBox*>(KxFindControl(choice, 1035));
            ASSERT_TRUE(combo);
            EXPECT_EQ(combo->count(), 8);
            combo->setCurrentIndex(kind);
            KxTest::WhenModalShown([=](QWidget* modal) {
                // The table dialog opens on its tree.
                auto* tree = qobject_cast<QTreeWidget*>(KxFindControl(modal, 1401));
                QTreeWidgetItem* found = nullptr;
                // The blank after the code makes this a match on the whole code: 02 does not match
                // an item such as 021.
                for (QTreeWidgetItemIterator it(tree); tree && *it && !found; ++it)
                    if ((*it)->text(0).startsWith(QString::fromLatin1(code) + u' '))
                        found = *it;
                EXPECT_TRUE(found) << code;
                // A missing item also closes the dialog, so the test fails with a message instead
                // of waiting in it.
                if (cancel || !found) {
                    ClickControl(modal, IDCANCEL);
                    return;
                }
                tree->setCurrentItem(found);
                ClickControl(modal, 1411);
            });
            ClickControl(choice, IDOK);
        });
    };
    CGdDataType type;
    // Kind 3 adds the department to the category already present, so L01 becomes L01\B02. Kind 0
    // replaces the category, so L01 becomes L03. A cancel gives the argument back as it was.
    pick(3, "02");
    EXPECT_EQ(type.PickFormulaArgument(1, QStringLiteral("L01")), QStringLiteral("L01\\B02"));
    pick(0, "03");
    EXPECT_EQ(type.PickFormulaArgument(1, QStringLiteral("L01")), QStringLiteral("L03"));
    pick(3, "02", true);
    EXPECT_EQ(type.PickFormulaArgument(1, QStringLiteral("L01")), QStringLiteral("L01")) << "cancelled";
    // The argument picker is static, so it is taken out before the next test.
    CGdDataType::SetArgumentPicker(nullptr);
}

// Tests written with TEST_P run only through an instantiation; this one supplies the database
// backends as their parameter.
KX_INSTANTIATE_BACKENDS(GdCardWindowsTest);
