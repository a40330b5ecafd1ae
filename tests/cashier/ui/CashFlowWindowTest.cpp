// The cash-flow item window and the item dialog, offscreen, driven by keys and clicks.

#include "CashFlowFixture.h"
#include "CshfDlg.h"
#include "CashierWindow.h"
#include "CshfFormView.h"
#include "KxOperationBackup.h"
#include "KxTreeCtrl.h"
#include "UiTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

// Works the cash-flow item view and its dialogs directly on the fixture's database. The helpers
// act as a user would: they select a tree item or a link row and move the side box by keys, and
// Rows() turns the link list into one string to compare. Expected messages and handlers for modal
// dialogs are registered before the key or click that raises them, since that call comes back only
// once the dialog is closed. The view lives from SetUp to TearDown and is freed before the
// database fixture is taken down.
class CashFlowWindowTest : public CashFlowTest
{
protected:
    void SetUp() override
    {
        CashFlowTest::SetUp();
        // The base SetUp can skip or fail and still return here; no view is built then, and m_view
        // stays null.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_view = std::make_unique<CCshfFormView>(Db());
        m_view->resize(1000, 640);
        m_view->show();
        KxTest::Pump();
    }
    void TearDown() override
    {
        // The view was given Db(), so it goes before the base class ends. After a skipped SetUp
        // this resets a null pointer, which does nothing.
        m_view.reset();
        // The asker is static and would outlive the test; the one set by the exchange test refers
        // to that test's local path.
        CCshfFormView::SetFileAsker(nullptr);
        CashFlowTest::TearDown();
    }
    // Clicks the tree item of `code`.
    void ClickItem(const char* code)
    {
        CKxTreeCtrl* tree = m_view->GetTree();
        QTreeWidgetItem* found = nullptr;
        for (QTreeWidgetItemIterator it(tree); *it && !found; ++it) {
            if (m_view->GetItemCode(*it) == QString::fromLatin1(code))
                found = *it;
        }
        ASSERT_NE(found, nullptr) << code;
        // visualItemRect counts from the viewport's corner, so the item must be scrolled into view
        // for the click to land on it.
        tree->scrollToItem(found);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(found).center());
        KxTest::Pump();
        // Confirms that the click took effect before the caller types into the form for this item.
        ASSERT_EQ(m_view->SelectedCode(), QString::fromLatin1(code));
    }
    // `row` must exist in the list, because the item is used without a null check.
    void ClickRow(int row)
    {
        CCshfLinkList* list = m_view->GetLinkList();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(row)).center());
        KxTest::Pump();
    }
    // Moves the side box by keys to `index` (0 借方, 1 贷方, 2 双向).
    void ChooseSide(int index)
    {
        auto* box = m_view->Item<QComboBox>(1307);
        // At most one of the two loops sends keys. `index` has to be an entry of the box, or the
        // second loop would not end.
        while (box->currentIndex() > index)
            QTest::keyClick(box, Qt::Key_Up);
        while (box->currentIndex() < index)
            QTest::keyClick(box, Qt::Key_Down);
    }
    // Joins cells by a blank and rows by a comma, so one link under the cash branch reads "1001
    // 现金". An empty list gives an empty string.
    QString Rows()
    {
        CCshfLinkList* list = m_view->GetLinkList();
        QStringList rows;
        for (int r = 0; r < list->GetRowCount(); ++r) {
            QStringList cells;
            // The column count is asked for anew since it depends on the selected item: the cash
            // branch has two columns, without the side.
            for (int c = 0; c < list->columnCount(); ++c)
                cells.append(list->GetItemText(r, c));
            rows.append(cells.join(u' '));
        }
        return rows.join(u',');
    }
    bool Enabled(int id) { return m_view->GetDlgItem(id)->isEnabled(); }

    std::unique_ptr<CCshfFormView> m_view;
};

TEST_P(CashFlowWindowTest, LinksAreAddedChangedAndDeletedFromTheForm)
{
    ClickItem("0");
    EXPECT_FALSE(Enabled(1307)) << "no side for the cash branch";
    EXPECT_EQ(m_view->GetLinkList()->columnCount(), 2);
    KxTest::TypeInto(m_view.get(), 1304, QStringLiteral("1001"));
    // The account's name appears from typing alone, before anything is added.
    EXPECT_EQ(m_view->Item<QLineEdit>(1311)->text(), QStringLiteral("现金"));
    KxTest::ClickControl(m_view.get(), 1305);
    EXPECT_EQ(Rows(), QStringLiteral("1001 现金"));

    // Both sides at once; the credit row is selected after.
    ClickItem("1113");
    EXPECT_TRUE(Enabled(1307));
    ChooseSide(2);
    // The doubled backslash is C++ escaping; the text typed is 1122\301.
    KxTest::TypeInto(m_view.get(), 1304, QStringLiteral("1122\\301"));
    KxTest::ClickControl(m_view.get(), 1305);
    EXPECT_EQ(Rows(), QStringLiteral("借方 1122\\301 应收账款,贷方 1122\\301 应收账款"));
    EXPECT_EQ(m_view->GetLinkList()->GetSelectedRows(), QList<int>{1});
    KxTest::SaveScreenshot(m_view.get(), QStringLiteral("cashflow_links"));

    // A change may not use both sides.
    ClickRow(0);
    ChooseSide(2);
    Prompt().ExpectMessage(QStringLiteral("未选择方向！"));
    // The refused change leaves the links as they were: the list of group 11 further down still
    // shows the debit and the credit row.
    KxTest::ClickControl(m_view.get(), 1312);

    // The same cash account in a cash-flow item is refused with the check's reason.
    ClickItem("1111");
    ChooseSide(0);
    // 1001 was linked to the cash branch at the start of this test, which is what makes it clash
    // here.
    KxTest::TypeInto(m_view.get(), 1304, QStringLiteral("1001"));
    Prompt().ExpectMessage(QStringLiteral("现金科目不能和其他项目科目重复、包含、交叉"));
    KxTest::ClickControl(m_view.get(), 1305);
    // The refusal came before anything was written, so 1111 has no link.
    EXPECT_EQ(Rows(), QString());

    // A group item lists its sub-items' links and offers no entry.
    ClickItem("11");
    // Both rows come from 1113, which lies under 11; 1111 adds none because its link was refused.
    EXPECT_EQ(Rows(), QStringLiteral("借方 1122\\301 应收账款,贷方 1122\\301 应收账款"));
    for (int id : {1304, 1314, 1305, 1312, 1313})
        EXPECT_FALSE(Enabled(id)) << id;
    // Only the beginning of the help text is compared, with its four leading blanks.
    EXPECT_TRUE(m_view->Item<QPlainTextEdit>(1306)->toPlainText().startsWith(QStringLiteral("    这是现金流量项目。请在右边")));

    // Delete asks, and only with one row selected.
    ClickItem("1113");
    ClickRow(0);
    Prompt().ExpectMessage(QStringLiteral("真的要删除此项目科目吗？"), IDYES);
    QTest::keyClick(m_view->GetLinkList(), Qt::Key_Delete);
    KxTest::Pump();
    // The two links made by one click with both sides are separate rows: deleting the debit leaves
    // the credit.
    EXPECT_EQ(Rows(), QStringLiteral("贷方 1122\\301 应收账款"));

    // At this point 1001 under the cash branch and the credit link of 1113 are left, and the check
    // of all items accepts them.
    Prompt().ExpectMessage(QStringLiteral("现金流量表项目的科目定义完全正确！"));
    KxTest::ClickControl(m_view.get(), 1315);
}

TEST_P(CashFlowWindowTest, ItemsAreAddedAndDeletedFromTheTree)
{
    // Under the cash branch an item may go; under "1" none.
    ClickItem("0");
    Prompt().ExpectMessage(QStringLiteral("这是本级第一个"), IDYES);
    Prompt().ExpectMessage(QStringLiteral("它的父项的账务资料由它继承"));
    KxTest::WhenModalShown([&](QWidget* shown) {
        auto* dlg = qobject_cast<CCshfModifyDlg*>(shown);
        ASSERT_NE(dlg, nullptr);
        // Typed below "0", this becomes code "01".
        KxTest::TypeInto(dlg, 1406, QStringLiteral("1"));
        KxTest::TypeInto(dlg, 1407, QStringLiteral("备用金"));
        KxTest::SaveScreenshot(dlg, QStringLiteral("cashflow_item_add"));
        KxTest::ClickControl(dlg, IDOK);
    });
    QTest::keyClick(m_view->GetTree(), Qt::Key_Insert);
    KxTest::Pump();
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(NA) From CashFlow Where KNO='01'")), QStringLiteral("备用金"));
    // The tree moves to the new item by itself, with no further click.
    EXPECT_EQ(m_view->SelectedCode(), QStringLiteral("01"));

    ClickItem("1");
    KxTest::WhenModalShown([&](QWidget* shown) {
        auto* dlg = qobject_cast<CCshfModifyDlg*>(shown);
        ASSERT_NE(dlg, nullptr);
        // Under "1" this would make code "14", whose absence is checked after the dialog.
        KxTest::TypeInto(dlg, 1406, QStringLiteral("4"));
        KxTest::TypeInto(dlg, 1407, QStringLiteral("其他"));
        // Only the refusal is expected this time. "1" already has items below it, so the question
        // about the first one of a level is not registered.
        Prompt().ExpectMessage(QStringLiteral("不能在此位置增加项目！"));
        KxTest::ClickControl(dlg, IDOK);
        // A refused OK may leave the dialog open. It has to be closed here, since the Insert key
        // below comes back only after the modal dialog ends.
        if (dlg->isVisible())
            KxTest::ClickControl(dlg, IDCANCEL);
    });
    QTest::keyClick(m_view->GetTree(), Qt::Key_Insert);
    KxTest::Pump();
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("CashFlow"), QString(), QStringLiteral("Where KNO='14'")), 0);

    // A frame item stays; the new one goes.
    ClickItem("12");
    QTest::keyClick(m_view->GetTree(), Qt::Key_Delete);
    KxTest::Pump();
    // The frame item is still there after the same key that removes 01 below; the tables are
    // asked, not the tree.
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("CashFlow"), QString(), QStringLiteral("Where KNO='12'")), 1);
    ClickItem("01");
    QTest::keyClick(m_view->GetTree(), Qt::Key_Delete);
    KxTest::Pump();
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("CashFlow"), QString(), QStringLiteral("Where KNO='01'")), 0);
}

TEST_P(CashFlowWindowTest, ItemsTravelThroughTheExchangeFile)
{
    // Answers that the backup succeeded without making one, so the import can go on. The hook is
    // global and is cleared at the end of the test.
    SetKxBackupBeforeOperation([] { return true; });
    // The cash branch takes no side, so its link is given -1.
    MustLink("0", -1, "1001");
    MustLink("1111", 1, "6001");
    // The directory and the exported file are removed when this object goes out of scope.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("现金流量项目.MDB"));
    // The first argument is ignored, so export and import are both answered with the same file.
    CCshfFormView::SetFileAsker([&](bool, QString* chosen) {
        *chosen = path;
        return true;
    });
    Prompt().ExpectMessage(QStringLiteral("现金流量表项目已导出到文件："));
    KxTest::ClickControl(m_view.get(), 1316);
    ASSERT_TRUE(QFile::exists(path));

    // Empties only the links. The items stay, which is why the import asks about existing ones and
    // is answered Yes.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From CashFlowPrg")));
    Prompt().ExpectMessage(QStringLiteral("当前数据文件中已经有现金流量表项目，导入前"), IDYES);
    Prompt().ExpectMessage(QStringLiteral("中导入现金流量表项目！"));
    KxTest::ClickControl(m_view.get(), 1317);
    // The links of 1001 and 6001; with the table emptied before, both can only come from the file.
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("CashFlowPrg")), 2);
    SetKxBackupBeforeOperation(nullptr);
}

TEST_P(CashFlowWindowTest, ItemDialogShowsAmountsAndThePeriodOfTheLedger)
{
    // Kind 2 over rows: the sales receipt on its items, nothing elsewhere; without rows 0.00.
    QList<CVoucherLine> rows{Entry("0", 1, 100), Entry("1111", 1, 100)};
    // Runs the dialog twice, with the two entries and with none. The cast gives both pairs the
    // same type, which a bare nullptr would not.
    for (const auto& [given, expected] : {std::pair{&rows, "100.00"}, std::pair{static_cast<QList<CVoucherLine>*>(nullptr), "0.00"}}) {
        // Declared before the dialog and so destroyed after it, because SetRows is given its
        // address.
        QList<CVoucherLine> none;
        CCshfDlg dlg(Db(), 0, 2, 0, 0, QString(), nullptr, 789, true);
        dlg.SetRows(given ? given : &none);
        KxTest::WhenModalShown([&](QWidget*) {
            EXPECT_EQ(dlg.windowTitle(), QStringLiteral("现金流量表"));
            EXPECT_FALSE(dlg.GetDlgItem(1124)->isVisible());
            EXPECT_FALSE(dlg.GetDlgItem(1411)->isVisible());
            CCshfList* list = dlg.GetCshfList();
            ASSERT_NE(list, nullptr);
            QHash<QString, QString> amounts;
            // Maps an item's code to the text in its last column, so the checks do not depend on
            // the order of the rows.
            for (int r = 0; r < list->GetRowCount(); ++r)
                amounts.insert(list->GetItemText(r, 0), list->GetItemText(r, list->columnCount() - 1));
            EXPECT_EQ(list->headerItem()->text(2), QStringLiteral("金额"));
            EXPECT_EQ(amounts.value(QStringLiteral("0")), QString::fromLatin1(expected));
            // A group shows the sum of its items: the 100 on 1111 appears as 100.00 on 1. The
            // default lets row 1 be absent when there are no entries; the cash row above has no
            // such default and must be listed both times.
            EXPECT_EQ(amounts.value(QStringLiteral("1"), QStringLiteral("0.00")), QString::fromLatin1(expected));
            KxTest::SaveScreenshot(&dlg, QStringLiteral("cashflow_amounts"));
            // Ends DoModal below, which would otherwise not return.
            dlg.reject();
        });
        dlg.DoModal();
    }

    // Kind 1: the period boxes follow the check boxes.
    const QString root = QStringLiteral("1");
    CCshfDlg ledger(Db(), 3, 1, 2, 2, QStringLiteral("1111"), &root, 789, true);
    KxTest::WhenModalShown([&](QWidget*) {
        EXPECT_EQ(ledger.windowTitle(), QStringLiteral("打开现金流量账"));
        EXPECT_TRUE(ledger.GetDlgItem(2004)->isEnabled());
        // 2004 is enabled at first, so the first click on 1124 disables it and the second brings
        // it back.
        KxTest::ClickControl(&ledger, 1124);
        EXPECT_FALSE(ledger.GetDlgItem(2004)->isEnabled());
        KxTest::ClickControl(&ledger, 1124);
        EXPECT_TRUE(ledger.GetDlgItem(2004)->isEnabled());
        // A control counts as visible only while its dialog is on screen, so this is checked
        // inside the handler.
        EXPECT_FALSE(ledger.GetDlgItem(2011)->isVisible());
        KxTest::ClickControl(&ledger, 2013);
        EXPECT_TRUE(ledger.GetDlgItem(2011)->isVisible());
        KxTest::SaveScreenshot(&ledger, QStringLiteral("cashflow_ledger_period"));
        ledger.reject();
    });
    ledger.DoModal();
}

TEST_P(CashFlowWindowTest, TheSeamsChooserPicksAnItemInTheDialog)
{
    // Installs the windows behind CashFlowItems(), through which the chooser is called below.
    InitCashierWindows();
    KxContext().SetDatabase(Db());
    KxTest::WhenModalShown([&](QWidget* shown) {
        auto* dlg = qobject_cast<CCshfDlg*>(shown);
        ASSERT_NE(dlg, nullptr);
        EXPECT_FALSE(dlg->GetDlgItem(1124)->isVisible()) << "no period to pick an item";
        EXPECT_FALSE(dlg->GetDlgItem(IDCANCEL)->isVisible());
        KxTest::SaveScreenshot(dlg, QStringLiteral("cashflow_choose"));
        QTest::keyClick(dlg->GetMainView(), Qt::Key_Return);
        KxTest::Pump();
        // If Return did not accept the item, the dialog is closed anyway, so ChooseItem returns
        // and the comparison fails instead of the test hanging.
        if (dlg->isVisible())
            dlg->reject();
    });
    // 1112 is the item the dialog starts on; Return without moving gives it back.
    EXPECT_EQ(CashFlowItems()->ChooseItem(QStringLiteral("1112")), QStringLiteral("1112"));
    // This class's TearDown does not clear the dialogs, so the test does it itself.
    SetCashFlowDialogs(nullptr, nullptr);
}

// Gives the TEST_P cases of this class their parameters.
KX_INSTANTIATE_BACKENDS(CashFlowWindowTest);
