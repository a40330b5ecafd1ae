// The tree control: walking items by texts and codes, keeping the selection over a refill,
// the context menu that keeps only what applies, and the drop-down tree built from path texts.

#include "KxLayout.h"
#include "DropDownTree.h"
#include "KxCommandEvent.h"
#include "KxMenus.h"
#include "KxTreeCtrl.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

namespace {

// A chart of accounts: items "code name" with codes relative to their parent, under a root
// " 全部" whose code is empty.
class CChartTree : public CKxTreeCtrl
{
public:
    // Members with initialisers are set before the body runs, so m_fills is already 1 once a tree
    // exists. The virtual call resolves to this class's own Refill.
    CChartTree() { Refill(); }
    QStringList m_calls;
    // Command ids that CheckCommand turns down; while the set is empty, every command is allowed.
    QSet<int> m_denied;
    int m_fills = 0;
    // Text of one more account under the root, picked up at the next Refill; setting it alone
    // changes nothing in the tree.
    QString m_extra;

    // The tree is emptied before it is filled, otherwise a second call would put a second root
    // under the first. Items are built anew here, so a test has to look them up again after a
    // refill.
    void Refill() override
    {
        ++m_fills;
        DeleteAllItems();
        QTreeWidgetItem* root = InsertItem(QString::fromUtf8(" 全部"));
        QTreeWidgetItem* cash = InsertItem(QString::fromUtf8("1001 现金"), -1, root);
        Q_UNUSED(cash);
        QTreeWidgetItem* bank = InsertItem(QString::fromUtf8("1002 银行存款"), -1, root);
        // Codes add up along the path: 01 below 1002 is account 100201. There is no 02 between 01
        // and 03, and the SelectCode cases make use of that gap.
        InsertItem(QString::fromUtf8("01 工商银行"), -1, bank);
        InsertItem(QString::fromUtf8("03 建设银行"), -1, bank);
        InsertItem(QString::fromUtf8("1131 应收账款"), -1, root);
        if (!m_extra.isEmpty())
            InsertItem(m_extra, -1, root);
    }
    bool CheckCommand(int id) const override { return !m_denied.contains(id); }
    void Open() override { m_calls << QStringLiteral("open"); }
    void ModifySelected() override { m_calls << QStringLiteral("modify"); }
    void DeleteSelected() override { m_calls << QStringLiteral("delete"); }
};

} // namespace

// SelectPath returns the deepest item it could match, so a null result means that even the first
// text found nothing.
TEST(KxTreeCtrl, SelectPathWalksTheTextsAsFarAsTheyMatch)
{
    CChartTree tree;
    QTreeWidgetItem* item = tree.SelectPath({QString::fromUtf8(" 全部"), QString::fromUtf8("1002 银行存款"),
                                             QString::fromUtf8("03 建设银行")});
    ASSERT_TRUE(item);
    EXPECT_EQ(tree.GetSelectedPath().last(), QString::fromUtf8("03 建设银行"));
    // The first two texts match and the third does not, so the walk ends on the bank item instead
    // of failing.
    item = tree.SelectPath({QString::fromUtf8(" 全部"), QString::fromUtf8("1002 银行存款"), QString::fromUtf8("09 无")});
    EXPECT_EQ(item->text(0), QString::fromUtf8("1002 银行存款"));
    EXPECT_EQ(tree.SelectPath({QString::fromUtf8("其他")}), nullptr);
}

// SelectCode also writes through its first argument: afterwards the code is that of the item
// reached, which may differ from the one asked for.
TEST(KxTreeCtrl, SelectCodeDescendsByCodePartsAndFallsBackToTheNearest)
{
    struct Case
    {
        const char* code;
        // False lets the search settle on a sibling when a code part has no match; true makes it
        // stay on the last item that did match.
        bool exact;
        const char* reachedText;
        const char* reachedCode;
    };
    // Code 100202 is missing. With exact set the search stops at its parent 1002; without it the
    // search takes the sibling just before the gap, 100201. In the same way 1100 falls between
    // 1002 and 1131 and ends on 1002, although 1131 is nearer in value.
    const Case cases[] = {
        {"100203", true, "03 建设银行", "100203"},
        {"1002", true, "1002 银行存款", "1002"},
        {"100202", true, "1002 银行存款", "1002"},
        {"100202", false, "01 工商银行", "100201"},
        {"1100", false, "1002 银行存款", "1002"},
    };
    for (const Case& c : cases) {
        // A fresh tree for each case keeps the selection of the previous one from making the next
        // pass.
        CChartTree tree;
        QString code = QString::fromLatin1(c.code);
        QTreeWidgetItem* item = tree.SelectCode(code, c.exact);
        ASSERT_TRUE(item) << c.code;
        EXPECT_EQ(item->text(0), QString::fromUtf8(c.reachedText)) << c.code << " exact " << c.exact;
        EXPECT_EQ(code, QString::fromLatin1(c.reachedCode)) << c.code;
        EXPECT_TRUE(item->isSelected());
    }
}

TEST(KxTreeCtrl, RefreshKeepsTheSelectedPath)
{
    CChartTree tree;
    tree.SelectPath({QString::fromUtf8(" 全部"), QString::fromUtf8("1131 应收账款")});
    // Set after the constructor has filled the tree, so the fourth account can appear only through
    // the refresh.
    tree.m_extra = QString::fromUtf8("2121 应付账款");
    ASSERT_TRUE(tree.RunCommand(ID_KX_REFRESH));
    // One fill from the constructor and one from the refresh command. The four children checked
    // next show that the new content is really in place, and the path is compared by text because
    // the items were rebuilt.
    EXPECT_EQ(tree.m_fills, 2);
    EXPECT_EQ(tree.topLevelItem(0)->childCount(), 4);
    EXPECT_EQ(tree.GetSelectedPath().last(), QString::fromUtf8("1131 应收账款"));
}

TEST(KxTreeCtrl, ContextMenuKeepsOnlyWhatApplies)
{
    CChartTree tree;
    {
        // The caller owns the menu that BuildContextMenu returns.
        std::unique_ptr<QMenu> menu(tree.BuildContextMenu());
        EXPECT_TRUE(KxFindMenuItem(menu.get(), ID_KX_NEW));
        EXPECT_FALSE(KxFindMenuItem(menu.get(), ID_KX_MODIFY)) << "nothing selected";
        EXPECT_FALSE(KxFindMenuItem(menu.get(), ID_EDIT_COPY));
        // Dropping entries must not leave a separator stranded at the top or the bottom of the
        // menu.
        EXPECT_FALSE(menu->actions().first()->isSeparator());
        EXPECT_FALSE(menu->actions().last()->isSeparator());
    }
    tree.SelectPath({QString::fromUtf8(" 全部"), QString::fromUtf8("1001 现金")});
    // An item is now selected, so a missing delete entry can come only from CheckCommand, while
    // modify has to be back.
    tree.m_denied = {ID_KX_DELETE};
    std::unique_ptr<QMenu> menu(tree.BuildContextMenu());
    EXPECT_TRUE(KxFindMenuItem(menu.get(), ID_KX_MODIFY));
    EXPECT_FALSE(KxFindMenuItem(menu.get(), ID_KX_DELETE));
    // The key has to respect the same refusal as the menu; otherwise DeleteSelected would add
    // "delete" to m_calls.
    QTest::keyClick(&tree, Qt::Key_Delete);
    EXPECT_TRUE(tree.m_calls.isEmpty());
}

TEST(KxTreeCtrl, DoubleClickOpensLeavesOnly)
{
    CChartTree tree;
    tree.show();
    // An item below a collapsed parent has no visible rectangle, and the click would miss it.
    tree.expandAll();
    QTreeWidgetItem* bank = tree.topLevelItem(0)->child(1);
    QTreeWidgetItem* leaf = bank->child(0);
    QTest::mouseDClick(tree.viewport(), Qt::LeftButton, Qt::NoModifier, tree.visualItemRect(leaf).center());
    EXPECT_EQ(tree.m_calls, QStringList{QStringLiteral("open")});
    tree.m_calls.clear();
    // The bank item has children, so its double click is left to expanding and collapsing, and
    // Open must not run.
    QTest::mouseDClick(tree.viewport(), Qt::LeftButton, Qt::NoModifier, tree.visualItemRect(bank).center());
    EXPECT_TRUE(tree.m_calls.isEmpty());
}

TEST(KxTreeCtrl, ItemChecksAndImages)
{
    class CIconTree : public CKxTreeCtrl
    {
    public:
        // An image index is the position of the id in this list: 522 gives 0, 523 gives 1, and an
        // id that is not listed, such as 600, gives -1.
        void GetIconIds(QList<int>& ids) const override { ids << 522 << 523; }
    } tree;
    tree.Prepare();
    EXPECT_EQ(tree.GetImageIndex(523), 1);
    EXPECT_EQ(tree.GetImageIndex(600), -1);
    QTreeWidgetItem* item = tree.InsertItem(QStringLiteral("x"), tree.GetImageIndex(523));
    EXPECT_EQ(tree.GetItemImage(item), 1);
    tree.SetItemCheck(item, 1);
    EXPECT_EQ(tree.GetItemCheck(item), 1);
    tree.SetItemCheck(item, 0);
    EXPECT_EQ(tree.GetItemCheck(item), 0);
    QTreeWidgetItem* parent = tree.InsertItem(QStringLiteral("p"));
    tree.InsertItem(QStringLiteral("c1"), -1, parent);
    tree.InsertItem(QStringLiteral("c2"), -1, parent);
    // The children go but the parent stays, which is why its child count can still be read.
    DeleteTreeChildren(&tree, parent);
    EXPECT_EQ(parent->childCount(), 0);
}

TEST(DropDownTree, PathTextsBuildTheTreeAndNameTheChoice)
{
    CDropDownTree control;
    control.show();
    // A path holds the texts from the root down, parted by line breaks, and parents come before
    // their children. The four paths share their beginnings, so they make one root with two
    // children, not four separate branches.
    for (const char* path : {" 全部", " 全部\n01 总部", " 全部\n01 总部\n01 一厂", " 全部\n02 分部"})
        control.AddPathText(QString::fromUtf8(path));
    CKxTreeCtrl* tree = control.GetTree();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->childCount(), 2);

    // Attached after the filling, so the count covers just the choice made below.
    QSignalSpy chosen(&control, &CDropDownTree::itemChosen);
    ASSERT_TRUE(control.SelectItemByText(QString::fromUtf8(" 全部\n01 总部\n01 一厂")));
    EXPECT_EQ(chosen.count(), 1);
    // The closed control shows the last text alone, while GetWindowText gives the whole path. The
    // codes along it are joined: nothing for the root, then 01 and 01, which makes 0101.
    EXPECT_EQ(control.GetShownText(), QString::fromUtf8("01 一厂"));
    EXPECT_EQ(CollectLineCodes(&control), QStringLiteral("0101"));
    EXPECT_EQ(control.GetWindowText(), QString::fromUtf8(" 全部\n01 总部\n01 一厂"));

    // The root matches but 03 does not. Unlike SelectPath on the tree, a partial match counts as a
    // failure here.
    EXPECT_FALSE(control.SelectItemByText(QString::fromUtf8(" 全部\n03 无")));
    ASSERT_TRUE(control.SelectItemByText(QString::fromUtf8(" 全部")));
    EXPECT_EQ(CollectLineCodes(&control), QString()) << "the root stands for all units";

    // Choosing in the pop-up with the keyboard closes it and tells the owner.
    QSignalSpy closed(&control, &CDropDownTree::closeUp);
    control.ShowDropDown();
    ASSERT_TRUE(control.IsDroppedDown());
    // Moving the current item is not yet a choice; the Return key confirms it and closes the
    // pop-up.
    tree->setCurrentItem(tree->topLevelItem(0)->child(1));
    QTest::keyClick(tree, Qt::Key_Return);
    EXPECT_FALSE(control.IsDroppedDown());
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(CollectLineCodes(&control), QStringLiteral("02"));
}

TEST(DropDownTree, ReplacesAComboInItsLayoutSlot)
{
    QWidget dialog;
    auto* layout = new QHBoxLayout(&dialog);
    auto* before = new QLabel(QStringLiteral("a"), &dialog);
    auto* combo = new QComboBox(&dialog);
    KxSetControlId(combo, 2001);
    layout->addWidget(before);
    layout->addWidget(combo);
    // No control has the id 1999, so there is nothing to replace and the result is null.
    EXPECT_EQ(CDropDownTree::ReplaceCombo(1999, &dialog), nullptr);
    CDropDownTree* tree = CDropDownTree::ReplaceCombo(2001, &dialog);
    ASSERT_TRUE(tree);
    // The new control takes over the id as well as the slot, so code that looks up 2001 finds the
    // tree.
    EXPECT_EQ(KxFindControl(&dialog, 2001), tree);
    EXPECT_EQ(layout->indexOf(tree), 1);
    // The combo has left the layout, so the two controls do not share the row.
    EXPECT_EQ(layout->indexOf(combo), -1);
}
