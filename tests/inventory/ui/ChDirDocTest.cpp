// The item catalogue window (template 168) opened as from the function tree and driven
// offscreen by keys and clicks, with screenshots: its filters, the item added with Ctrl+N, the
// filters and the item remembered across a close, a filter chosen again reloading nothing, the
// opening-balance view switched and kept under its right, and the window without categories.

#include "ChCatalogue.h"
#include "ChCatalogueDialogs.h"
#include "ChDirDoc.h"
#include "DropDownTree.h"
#include "InventoryFixture.h"
#include "InventoryWindow.h"
#include "KxCommandEvent.h"
#include "KxDocTemplate.h"
#include "KxLayout.h"
#include "KxListCtrl.h"
#include "KxTabDlg.h"
#include "KxTemplateMakers.h"
#include "KxUiSettings.h"
#include "UiTestSupport.h"

#include <QAction>
#include <memory>
#include <QComboBox>
#include <QTest>
#include <QTimer>
#include <QToolBar>

namespace {

QString DirCn(const char* text) { return QString::fromUtf8(text); }

} // namespace

class ChDirDocTest : public InventoryTest
{
protected:
    void PrepareDatabase() override { CreateCatalogueBook(!m_noCategories); }
    void SetUp() override
    {
        m_noCategories = QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name())
                             .contains(QLatin1String("WithoutCategories"));
        InventoryTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        for (const auto& [code, name, itemClass] :
             {std::tuple{"0001", "苹果", "0"}, {"0002", "梨", "0"}, {"0003", "钢材", "1"}}) {
            CCh item;
            item.CodeValue() = QString::fromLatin1(code);
            item.NameValue() = DirCn(name);
            item.TextValue(CCh::kUnit) = DirCn("个");
            item.TextValue(CCh::kClass) = QString::fromLatin1(itemClass);
            item.TextValue(CCh::kCategory) = m_noCategories ? QString() : QStringLiteral("01");
            item.IntValue(CCh::kPriceDecimals) = 2;
            ASSERT_TRUE(item.InsertRecord(Db(), 0));
        }
        AddFirstWarehouse();
        AddWarehouse("02", "分库");
        GrantRights({"0704", "0705"});
        KxContext().SetDatabase(Db());
        InitInventoryWindows();
        // The opening figures as the stock engine gives them: 0002 holds 5 in warehouse 02.
        ChItemOpeningHooks hooks;
        hooks.fill = [](CKxDatabase*, const QString&, const QString& warehouse, CKxTabArray& records) {
            for (int i = 0; i < records.GetSize(); ++i)
                records[i].TextValue(CCh::kNote) = warehouse == QLatin1String("02") && records[i].CodeValue() == "0002"
                                                       ? QStringLiteral("5;50;0")
                                                       : QString();
            return true;
        };
        m_previousHooks = SetChItemOpeningHooks(hooks);
        m_hooked = true;
        // The list page, the opening-balance view off, nothing remembered of an earlier window.
        ASSERT_TRUE(KxWriteUiSetting(QString(), QStringLiteral("Tab848_Index"), QStringLiteral("0")));
        ASSERT_TRUE(KxWriteUiSetting(QString(), QStringLiteral("Tab848_YE0"), QStringLiteral("0")));
        m_template = std::make_unique<CKxDocTemplate>(318, KxInstalledDocumentMaker(168), KxInstalledFrameMaker(168),
                                                      168, false);
        m_template->m_openModes.clear();
    }
    void TearDown() override
    {
        if (m_template)
            m_template->CloseAllDocuments();
        m_template.reset();
        if (m_hooked)
            SetChItemOpeningHooks(m_previousHooks);
        InventoryTest::TearDown();
    }

    // The window opened from the function tree's 存货目录及年初余额, shown at 900 x 420.
    CChDirChildFrm* Open()
    {
        CFormEntry entry;
        entry.sName = DirCn("存货目录及年初余额");
        entry.nTemplate = 168;
        entry.bHasRight = 1;
        CVrkDoc* doc = m_template->OpenFormEntry(entry, 1, true);
        auto* frame = doc ? dynamic_cast<CChDirChildFrm*>(doc->m_pFrame) : nullptr;
        if (!frame)
            return nullptr;
        frame->resize(900, 420);
        frame->show();
        KxTest::Pump();
        return frame;
    }
    static QStringList Column(CChFormView* view, int column = 0)
    {
        QStringList rows;
        CKxListCtrl* list = view->GetList();
        for (int r = 0; r < list->GetRowCount(); ++r)
            rows.append(list->GetItemText(r, column).trimmed());
        return rows;
    }
    static QStringList Captions(CChFormView* view)
    {
        QStringList captions;
        CKxListCtrl* list = view->GetList();
        for (int c = 0; c < list->columnCount(); ++c)
            if (!list->isColumnHidden(c))
                captions.append(list->headerItem()->text(c));
        return captions;
    }
    static QAction* ToolAction(QWidget* frame, int command)
    {
        for (QToolBar* bar : frame->findChildren<QToolBar*>())
            for (QAction* action : bar->actions())
                if (action->data().toInt() == command)
                    return action;
        return nullptr;
    }
    static void ClickTool(QWidget* frame, int command)
    {
        QAction* action = ToolAction(frame, command);
        ASSERT_TRUE(action) << command;
        QWidget* button = nullptr;
        for (QToolBar* bar : frame->findChildren<QToolBar*>())
            if (QWidget* w = bar->widgetForAction(action))
                button = w;
        ASSERT_TRUE(button) << command;
        QTest::mouseClick(button, Qt::LeftButton);
        KxTest::Pump();
    }

    std::unique_ptr<CKxDocTemplate> m_template;
    bool m_noCategories = false;

private:
    ChItemOpeningHooks m_previousHooks;
    bool m_hooked = false;
};

// The filters list a class and a warehouse; an item added with Ctrl+N joins the list; closing
// and opening again shows the same warehouse, class and category with the last item selected.
TEST_P(ChDirDocTest, TheFiltersAndTheLastItemAreKeptAcrossAClose)
{
    CChDirChildFrm* frame = Open();
    ASSERT_TRUE(frame);
    CChFormView* view = frame->GetView();
    ASSERT_TRUE(view);
    EXPECT_EQ(Column(view).join(u','), QStringLiteral("0001,0002,0003"));
    EXPECT_EQ(view->GetWarehouseCombo()->currentText(), DirCn("01 总库"));
    ASSERT_TRUE(view->GetCategoryTree());
    EXPECT_TRUE(view->GetCategoryTree()->isVisibleTo(view));

    // Class 1 原材料 (after the empty entry for every class and 0 商品), then warehouse 02.
    KxTest::ChooseInCombo(view, 2002, 2);
    EXPECT_EQ(Column(view).join(u','), QStringLiteral("0003"));
    KxTest::ChooseInCombo(view, 1046, 1);
    EXPECT_EQ(view->m_strWarehouse, QStringLiteral("02"));
    ASSERT_TRUE(KxTest::ChooseInDropDown(view->GetCategoryTree(), DirCn("食品")));
    EXPECT_EQ(view->m_strCategory, QStringLiteral("01"));
    EXPECT_EQ(Column(view).join(u','), QStringLiteral("0003"));

    // Ctrl+N in the list: the record dialog takes the window's class and the new item shows.
    KxTest::WhenModalShown([](QWidget* dlg) {
        EXPECT_EQ(qobject_cast<QComboBox*>(KxFindControl(dlg, 2002))->currentText(), DirCn("1 原材料"));
        KxTest::TypeInto(dlg, 1406, QStringLiteral("0004"));
        KxTest::TypeInto(dlg, 1407, DirCn("铜材"));
        KxTest::TypeInto(dlg, 1009, DirCn("吨"));
        KxTest::TypeInto(dlg, 1047, QStringLiteral("01"));
        // The add command offers the next item in the same dialog: it is declined.
        auto* watch = new QTimer(dlg);
        auto hidden = std::make_shared<bool>(false);
        QObject::connect(watch, &QTimer::timeout, dlg, [dlg, watch, hidden] {
            if (!dlg->isVisible()) {
                *hidden = true;
            } else if (*hidden) {
                watch->deleteLater();
                KxTest::ClickControl(dlg, IDCANCEL);
            }
        });
        watch->start(10);
        KxTest::ClickControl(dlg, IDOK);
    });
    view->GetList()->setFocus();
    QTest::keyClick(view->GetList(), Qt::Key_N, Qt::ControlModifier);
    KxTest::Pump();
    EXPECT_EQ(Column(view).join(u','), QStringLiteral("0003,0004"));
    view->GetList()->SelectRow(0);
    KxTest::SaveScreenshot(frame, QStringLiteral("inventory_catalogue_window"));
    frame->close();
    KxTest::Pump();
    EXPECT_TRUE(m_template->GetDocuments().isEmpty());

    frame = Open();
    ASSERT_TRUE(frame);
    view = frame->GetView();
    EXPECT_EQ(view->GetClassCombo()->currentText(), DirCn("1 原材料"));
    EXPECT_EQ(view->GetWarehouseCombo()->currentText(), DirCn("02 分库"));
    EXPECT_EQ(view->m_strCategory, QStringLiteral("01"));
    EXPECT_EQ(Column(view).join(u','), QStringLiteral("0003,0004"));
    const QList<int> selected = view->GetList()->GetSelectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(view->GetList()->GetItemText(selected.first(), 0).trimmed(), QStringLiteral("0003"));

    // An item code that is no longer in the catalogue selects nothing and opens all the same.
    m_template->m_openModes = QStringList{QStringLiteral("02"), QString(), QString(), QStringLiteral("9999")};
    frame->close();
    KxTest::Pump();
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From CH Where KNO='0003'")));
    frame = Open();
    ASSERT_TRUE(frame);
    EXPECT_EQ(Column(frame->GetView()).join(u','), QStringLiteral("0004"));
}

// A filter chosen again reads nothing; another choice reloads the list.
TEST_P(ChDirDocTest, AFilterChosenAgainDoesNotReload)
{
    GrantRights({"0704"});
    CChDirChildFrm* frame = Open();
    ASSERT_TRUE(frame);
    CChFormView* view = frame->GetView();
    ASSERT_EQ(Column(view).size(), 3);
    // Another workstation adds an item: the list shows it only once it is read again.
    CCh item;
    item.CodeValue() = QStringLiteral("0005");
    item.NameValue() = DirCn("铁");
    item.TextValue(CCh::kUnit) = DirCn("吨");
    item.TextValue(CCh::kClass) = QStringLiteral("1");
    item.TextValue(CCh::kCategory) = QStringLiteral("01");
    ASSERT_TRUE(item.InsertRecord(Db(), 0));
    const struct
    {
        int id;
        int entry;
        int rows;
    } steps[] = {{1046, 0, 3}, {2002, 0, 3}, {1046, 1, 4}, {2002, 2, 2}, {2002, 2, 2}};
    for (const auto& s : steps) {
        KxTest::ChooseInCombo(view, s.id, s.entry);
        EXPECT_EQ(Column(view).size(), s.rows) << s.id << " entry " << s.entry;
    }
    // The category tree likewise.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From CH Where KNO='0005'")));
    ASSERT_TRUE(KxTest::ChooseInDropDown(view->GetCategoryTree(), DirCn("全部")));
    EXPECT_EQ(Column(view).size(), 2) << "every category was the filter already";
    ASSERT_TRUE(KxTest::ChooseInDropDown(view->GetCategoryTree(), DirCn("食品")));
    EXPECT_EQ(Column(view).join(u','), QStringLiteral("0003"));
}

// 年初余额 switches the list to the opening figures of the chosen warehouse and back, with its
// check mark on the tool bar, and is remembered.
TEST_P(ChDirDocTest, TheOpeningViewFollowsItsSwitchAndIsKept)
{
    CChDirChildFrm* frame = Open();
    ASSERT_TRUE(frame);
    CChFormView* view = frame->GetView();
    KxTest::ChooseInCombo(view, 1046, 1);
    QAction* action = ToolAction(frame, CChDirDoc::kOpeningCommand);
    ASSERT_TRUE(action);
    EXPECT_EQ(action->text(), DirCn("年初余额"));
    EXPECT_FALSE(action->isChecked());
    ClickTool(frame, CChDirDoc::kOpeningCommand);
    EXPECT_TRUE(view->IsOpeningView());
    EXPECT_TRUE(action->isChecked());
    EXPECT_EQ(Captions(view).mid(0, 4).join(u','), DirCn("代码,品名及规格,单位,数量"));
    EXPECT_EQ(Column(view, 3).join(u','), QStringLiteral("0,5,0"));
    KxTest::SaveScreenshot(frame, QStringLiteral("inventory_catalogue_window_opening"));

    // Another warehouse shows its own figures; the switch off brings the catalogue's columns back.
    KxTest::ChooseInCombo(view, 1046, 0);
    EXPECT_EQ(Column(view, 3).join(u','), QStringLiteral("0,0,0"));
    KxTest::ChooseInCombo(view, 1046, 1);
    EXPECT_EQ(Column(view, 3).join(u','), QStringLiteral("0,5,0"));
    ClickTool(frame, CChDirDoc::kOpeningCommand);
    EXPECT_FALSE(view->IsOpeningView());
    EXPECT_FALSE(action->isChecked());
    EXPECT_FALSE(Captions(view).contains(DirCn("数量")));
    EXPECT_EQ(Column(view).join(u','), QStringLiteral("0001,0002,0003"));
    ClickTool(frame, CChDirDoc::kOpeningCommand);
    frame->close();
    KxTest::Pump();

    // The switch is remembered.
    frame = Open();
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->GetView()->IsOpeningView());
    EXPECT_TRUE(ToolAction(frame, CChDirDoc::kOpeningCommand)->isChecked());
}

// Without the opening-balance right the command is gone and the window opens with the
// opening view off, although it was on when the window was closed; the view refuses the
// command sent to it directly.
TEST_P(ChDirDocTest, WithoutTheOpeningRightTheOpeningViewStaysOff)
{
    ASSERT_TRUE(KxWriteUiSetting(QString(), QStringLiteral("Tab848_YE0"), QStringLiteral("1")));
    GrantRights({"0704"});
    CChDirChildFrm* frame = Open();
    ASSERT_TRUE(frame);
    CChFormView* view = frame->GetView();
    EXPECT_FALSE(view->IsOpeningView());
    EXPECT_EQ(ToolAction(frame, CChDirDoc::kOpeningCommand), nullptr);
    EXPECT_FALSE(Captions(view).contains(DirCn("数量")));
    view->GetList()->setFocus();
    EXPECT_TRUE(KxSendCommand(view, CChDirDoc::kOpeningCommand));
    EXPECT_FALSE(view->IsOpeningView());
    EXPECT_FALSE(Captions(view).contains(DirCn("数量")));
    frame->close();
    KxTest::Pump();
    // The right back: the switch kept off.
    GrantRights({"0704", "0705"});
    frame = Open();
    ASSERT_TRUE(frame);
    EXPECT_FALSE(frame->GetView()->IsOpeningView());
    EXPECT_TRUE(ToolAction(frame, CChDirDoc::kOpeningCommand));
}

// With no categories defined the category tree is hidden and the class combo stands alone.
TEST_P(ChDirDocTest, WithoutCategoriesTheClassComboStandsAlone)
{
    CChDirChildFrm* frame = Open();
    ASSERT_TRUE(frame);
    CChFormView* view = frame->GetView();
    ASSERT_TRUE(view->GetCategoryTree());
    EXPECT_FALSE(view->GetCategoryTree()->isVisibleTo(view));
    EXPECT_TRUE(view->GetClassCombo()->isVisibleTo(view));
    EXPECT_EQ(Column(view).join(u','), QStringLiteral("0001,0002,0003"));
    KxTest::ChooseInCombo(view, 2002, 1);
    EXPECT_EQ(Column(view).join(u','), QStringLiteral("0001,0002"));
    KxTest::SaveScreenshot(frame, QStringLiteral("inventory_catalogue_window_no_categories"));
}

KX_INSTANTIATE_BACKENDS(ChDirDocTest);
