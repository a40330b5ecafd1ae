// The list control as a user drives it: keys and clicks reach the derived list's commands
// only when they apply, rows travel through the clipboard to another list of the same kind,
// and the list keeps its column widths for the window it sits in.

#include "KxLayout.h"
#include "KxClipboard.h"
#include "KxCommandEvent.h"
#include "KxDlg.h"
#include "KxListCtrl.h"
#include "KxMenus.h"
#include "ListFindDlg.h"
#include "ScriptedPrompt.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QVBoxLayout>

namespace {

// A list of coded records kept in `m_records`; it records which hooks ran.
class CCodeList : public CKxListCtrl
{
public:
    // `format` is the clipboard format of the list's rows: two lists exchange rows only when their
    // numbers agree.
    explicit CCodeList(int format = 549, QWidget* parent = nullptr) : CKxListCtrl(parent), m_format(format)
    {
        SetColumns({QString::fromUtf8("编码"), QString::fromUtf8("名称")}, {80, 160});
    }

    // The records that LoadRows reads. Changing them does not touch the rows shown until the list
    // is refreshed.
    QList<QStringList> m_records;
    QStringList m_calls;
    // Commands refused here stay disabled even when the selection would allow them.
    QSet<int> m_denied;
    QStringList m_pasted;
    bool m_pastedCut = false;
    bool m_pastedSameFile = true;

    void LoadRows() override
    {
        for (const QStringList& r : m_records)
            AddRow(r, 0);
    }
    int GetClipboardFormat() const override { return m_format; }
    bool IsCommandAllowed(int id) const override { return !m_denied.contains(id); }
    void OnAdd() override { m_calls << QStringLiteral("add"); }
    void OnOpen() override { m_calls << QStringLiteral("open"); }
    void OnModify() override { m_calls << QStringLiteral("modify"); }
    void OnDelete() override { m_calls << QStringLiteral("delete"); }
    // The rows arrive as the texts of their first column, the codes. Names do not travel, so the
    // new records get an empty one. The last step refreshes the list, without which the pasted
    // records would not appear.
    void PasteRows(const QStringList& rows, bool sameFile, bool cut, CKxDatabase*) override
    {
        m_pasted = rows;
        m_pastedCut = cut;
        m_pastedSameFile = sameFile;
        for (const QString& code : rows)
            m_records << QStringList{code, QString()};
        Refresh();
    }

private:
    int m_format;
};

void FillCodeList(CCodeList& list, const QList<QStringList>& records)
{
    list.m_records = records;
    list.Refresh();
}

// In ascending order of code, which the expected rows of the ordered search depend on.
const QList<QStringList> kAccounts = {
    {QStringLiteral("1001"), QString::fromUtf8("现金")},
    {QStringLiteral("1002"), QString::fromUtf8("银行存款")},
    {QStringLiteral("1131"), QString::fromUtf8("应收账款")},
    {QStringLiteral("2121"), QString::fromUtf8("应付账款")},
};

} // namespace

TEST(KxListCtrl, CopiedRowsPasteIntoAnotherListOfTheSameKind)
{
    CCodeList source, target;
    FillCodeList(source, kAccounts);
    source.show();
    target.show();
    source.SelectRows({QStringLiteral("1002"), QStringLiteral("2121")});

    // Checked before anything is copied, so that the change after Ctrl+C can be put down to the
    // copy.
    EXPECT_FALSE(target.IsCommandEnabled(ID_EDIT_PASTE));
    QTest::keyClick(&source, Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(target.IsCommandEnabled(ID_EDIT_PASTE));
    QTest::keyClick(&target, Qt::Key_V, Qt::ControlModifier);

    EXPECT_EQ(target.m_pasted, (QStringList{QStringLiteral("1002"), QStringLiteral("2121")}));
    EXPECT_FALSE(target.m_pastedCut);
    // The target began empty; its two rows come from PasteRows and the refresh in it.
    EXPECT_EQ(target.GetRowCount(), 2);
    EXPECT_EQ(source.GetRowCount(), 4) << "copying leaves the rows";
    // A copy can be pasted again.
    EXPECT_TRUE(target.IsCommandEnabled(ID_EDIT_PASTE));
}

TEST(KxListCtrl, CutRowsLeaveTheSourceAndMoveOnce)
{
    CCodeList source, target;
    FillCodeList(source, kAccounts);
    source.SelectRows({QStringLiteral("1131")});
    ASSERT_TRUE(source.RunCommand(ID_EDIT_CUT));
    // Cutting takes the row out of the list itself. m_records still holds all four accounts, so a
    // refresh at this point would bring 1131 back.
    EXPECT_EQ(source.GetRowCount(), 3);
    EXPECT_EQ(source.FindAndSelect(QStringLiteral("1131")), -1);

    ASSERT_TRUE(target.RunCommand(ID_EDIT_PASTE));
    EXPECT_TRUE(target.m_pastedCut);
    EXPECT_EQ(target.m_pasted, QStringList{QStringLiteral("1131")});
    EXPECT_FALSE(target.IsCommandEnabled(ID_EDIT_PASTE)) << "cut rows are pasted once";
}

TEST(KxListCtrl, RowsOfAnotherKindCannotBePasted)
{
    CCodeList accounts(549), vouchers(528);
    FillCodeList(accounts, kAccounts);
    accounts.SelectRows({QStringLiteral("1001")});
    accounts.RunCommand(ID_EDIT_COPY);
    EXPECT_FALSE(vouchers.IsCommandEnabled(ID_EDIT_PASTE));
    // Running the command is refused just as its enabled state says, and PasteRows is never
    // reached.
    EXPECT_FALSE(vouchers.RunCommand(ID_EDIT_PASTE));
    EXPECT_TRUE(vouchers.m_pasted.isEmpty());
    // Other programs see nothing of it as plain text either.
    EXPECT_FALSE(QApplication::clipboard()->mimeData()->hasText());
}

TEST(KxListCtrl, CommandsNeedTheirSelectionAndTheDerivedListsConsent)
{
    CCodeList list;
    FillCodeList(list, kAccounts);
    struct Case
    {
        QStringList selected;
        int id;
        bool enabled;
    };
    // Adding and finding need no selection; open, modify, delete and copy need at least one row.
    // Entering a level needs exactly one, so it is refused with two where deleting is still
    // allowed. The plain list view stays disabled even with a row selected.
    const Case cases[] = {
        {{}, ID_KX_NEW, true},
        {{}, ID_KX_OPEN, false},
        {{}, ID_KX_MODIFY, false},
        {{}, ID_KX_DELETE, false},
        {{}, ID_EDIT_COPY, false},
        {{}, ID_EDIT_FIND, true},
        {{QStringLiteral("1001")}, ID_KX_OPEN, true},
        {{QStringLiteral("1001")}, ID_KX_ENTER_LEVEL, true},
        {{QStringLiteral("1001"), QStringLiteral("1002")}, ID_KX_ENTER_LEVEL, false},
        {{QStringLiteral("1001"), QStringLiteral("1002")}, ID_KX_DELETE, true},
        {{QStringLiteral("1001")}, ID_KX_VIEW_LIST, false},
    };
    for (const Case& c : cases) {
        list.SelectRows(c.selected);
        EXPECT_EQ(list.IsCommandEnabled(c.id), c.enabled) << c.id << " with " << c.selected.size() << " selected";
    }
    list.SelectRows({QStringLiteral("1001")});
    // The selection would allow deleting, so only the derived list's refusal can disable it.
    // RunCommand asks the same question, and OnDelete must not have run.
    list.m_denied = {ID_KX_DELETE};
    EXPECT_FALSE(list.IsCommandEnabled(ID_KX_DELETE));
    EXPECT_FALSE(list.RunCommand(ID_KX_DELETE));
    EXPECT_TRUE(list.m_calls.isEmpty());

    // A list without rows has nothing to search or select, although finding was enabled above with
    // no row selected.
    CCodeList empty;
    EXPECT_FALSE(empty.IsCommandEnabled(ID_EDIT_FIND));
    EXPECT_FALSE(empty.IsCommandEnabled(ID_EDIT_SELECT_ALL));
}

TEST(KxListCtrl, KeysAndDoubleClickReachTheHandlers)
{
    CCodeList list;
    FillCodeList(list, kAccounts);
    list.show();
    // Open, modify and delete apply only to a selected row; without this line their keys would do
    // nothing.
    list.SelectRows({QStringLiteral("1002")});
    struct Case
    {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        const char* call;
    };
    const Case cases[] = {
        {Qt::Key_N, Qt::ControlModifier, "add"},   {Qt::Key_O, Qt::ControlModifier, "open"},
        {Qt::Key_Return, Qt::NoModifier, "open"},  {Qt::Key_M, Qt::ControlModifier, "modify"},
        {Qt::Key_F2, Qt::NoModifier, "modify"},    {Qt::Key_Delete, Qt::NoModifier, "delete"},
    };
    for (const Case& c : cases) {
        // Cleared before each key, so the comparison also fails if one key runs its handler twice.
        list.m_calls.clear();
        QTest::keyClick(&list, c.key, c.mods);
        EXPECT_EQ(list.m_calls, QStringList{QString::fromLatin1(c.call)}) << c.call;
    }
    list.m_calls.clear();
    // visualItemRect gives coordinates of the viewport, so the click has to be sent to the
    // viewport and not to the list.
    const QRect row = list.visualItemRect(list.topLevelItem(1));
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    EXPECT_EQ(list.m_calls, QStringList{QStringLiteral("open")});

    // Without a selection the Delete key does nothing.
    list.clearSelection();
    list.m_calls.clear();
    QTest::keyClick(&list, Qt::Key_Delete);
    EXPECT_TRUE(list.m_calls.isEmpty());
}

TEST(KxListCtrl, FindAndSelectExactAndOrdered)
{
    CCodeList list;
    FillCodeList(list, kAccounts);
    struct Case
    {
        const char* text;
        int ordered;
        int row;
    };
    // With ordered 0 only an exact match counts. With 1 the first code not below the text is
    // taken: 1130 finds 1131 in row 2. Past the last code, as with 9999, the last row is taken.
    const Case cases[] = {
        {"1131", 0, 2}, {"1130", 0, -1}, {"1130", 1, 2}, {"0000", 1, 0}, {"9999", 1, 3}, {"2121", 1, 3},
    };
    for (const Case& c : cases) {
        // Clearing first makes sure that the selected index comes from this call; after a failed
        // search it must still be -1.
        list.clearSelection();
        EXPECT_EQ(list.FindAndSelect(QString::fromLatin1(c.text), c.ordered), c.row) << c.text << " " << c.ordered;
        EXPECT_EQ(list.GetSelectedIndex(), c.row) << c.text;
    }
}

TEST(KxListCtrl, RefreshKeepsTheSelectedRows)
{
    CCodeList list;
    FillCodeList(list, kAccounts);
    list.SelectRows({QStringLiteral("1131"), QStringLiteral("1001")});
    // Every old row moves down by one. Kept by position, rows 0 and 2 would now be 0001 and 1002,
    // so the selection has to be found again by its texts. They come back in row order, not in the
    // order they were selected.
    list.m_records.prepend({QStringLiteral("0001"), QString::fromUtf8("新增")});
    list.RunCommand(ID_KX_REFRESH);
    EXPECT_EQ(list.GetRowCount(), 5);
    EXPECT_EQ(list.GetSelectedTexts(), (QStringList{QStringLiteral("1001"), QStringLiteral("1131")}));
}

TEST(KxListCtrl, ContextMenuGraysWhatDoesNotApplyAndTakesTheListsItems)
{
    class CMenuList : public CCodeList
    {
    public:
        // Called while the menu is being built, so a derived list can both add its own items and
        // take standard ones out.
        void AddContextMenuItems(QMenu* menu) override
        {
            KxInsertMenuItem(menu, ID_KX_DELETE, 43044, QString::fromUtf8("查分类账"));
            RemoveViewModeItems(menu);
        }
    } list;
    FillCodeList(list, kAccounts);
    list.setSelectionMode(QAbstractItemView::SingleSelection);
    // The caller owns the menu that is returned.
    std::unique_ptr<QMenu> menu(list.BuildContextMenu());
    ASSERT_TRUE(menu);
    EXPECT_FALSE(KxFindMenuItem(menu.get(), ID_EDIT_SELECT_ALL)) << "one row at a time: no select all";
    EXPECT_FALSE(KxFindMenuItem(menu.get(), ID_KX_VIEW_DETAILS));
    ASSERT_TRUE(KxFindMenuItem(menu.get(), 43044));
    // No row is selected, so modifying is still in the menu but gray, while adding is available.
    EXPECT_FALSE(KxFindMenuItem(menu.get(), ID_KX_MODIFY)->isEnabled());
    EXPECT_TRUE(KxFindMenuItem(menu.get(), ID_KX_NEW)->isEnabled());
    // Taking out the view mode items must not leave a separator at the end.
    EXPECT_FALSE(menu->actions().last()->isSeparator());
}

TEST(KxListCtrl, ColumnWidthsAreKeptPerWindow)
{
    // Both dialogs get the same number and title, because the two together are the key the widths
    // are stored under. The list belongs to the dialog, so the plain pointer is valid only as long
    // as the unique_ptr beside it.
    auto makeDialog = [] {
        auto* dlg = new CKxDlg(759);
        dlg->setWindowTitle(QString::fromUtf8("任务表"));
        auto* layout = new QVBoxLayout(dlg);
        auto* list = new CCodeList(549, dlg);
        layout->addWidget(list);
        return std::make_pair(std::unique_ptr<CKxDlg>(dlg), list);
    };
    {
        auto [dlg, list] = makeDialog();
        list->SetColumns({QString::fromUtf8("编码"), QString::fromUtf8("名称")}, {80, 160});
        // 233 differs from the 160 given to SetColumns, so finding it again can only mean that it
        // was stored. The end of this block closes the first dialog before the second is made.
        list->header()->resizeSection(1, 233);
    }
    auto [dlg, list] = makeDialog();
    // The stored width wins over the one passed in; the first column was never changed and keeps
    // its 80.
    list->SetColumns({QString::fromUtf8("编码"), QString::fromUtf8("名称")}, {80, 160});
    EXPECT_EQ(list->columnWidth(0), 80);
    EXPECT_EQ(list->columnWidth(1), 233);
    int number = 0;
    QString caption;
    ASSERT_TRUE(list->GetSettingsKey(number, caption));
    EXPECT_EQ(number, 759);
    EXPECT_EQ(caption, QString::fromUtf8("任务表"));

    // A list outside a dialog has no number or title to store under, and says so by returning
    // false.
    CCodeList loose;
    EXPECT_FALSE(loose.GetSettingsKey(number, caption));
}

TEST(KxListCtrl, ColumnsWidenToShowEveryTextWholeButNeverNarrowOrReappear)
{
    CCodeList list;
    // One column for each case: too narrow for its text, wide enough, and hidden by a width of 0.
    list.SetColumns({QString::fromUtf8("编码"), QString::fromUtf8("名称"), QString::fromUtf8("隐藏")}, {20, 400, 0});
    list.resize(600, 200);
    list.show();
    list.AddRow({QStringLiteral("100201"), QString::fromUtf8("银行存款"), QString::fromUtf8("不显示的长长的文字")}, 0);
    // The widths are adjusted when pending events are handled, so they are read only after this.
    KxTest::Pump();
    const QFontMetrics fm(list.font());
    EXPECT_GE(list.columnWidth(0), fm.horizontalAdvance(QStringLiteral("100201"))) << "a narrow column widens";
    EXPECT_EQ(list.columnWidth(1), 400) << "a wide one stays";
    EXPECT_EQ(list.columnWidth(2), 0) << "a hidden one stays hidden";
    // A longer text later widens again.
    const int before = list.columnWidth(0);
    list.AddRow({QStringLiteral("1002010101010101"), QString(), QString()}, 0);
    KxTest::Pump();
    EXPECT_GT(list.columnWidth(0), before);
}

TEST(ListFindDlg, HistoryIsKeptPerOwnerUpToFiftyTexts)
{
    CKxDlg owner(759);
    owner.setWindowTitle(QString::fromUtf8("任务表"));
    CListFindDlg find(&owner, QStringLiteral("t0"));
    EXPECT_EQ(find.GetHistoryName(), QString::fromUtf8("任务表"));
    // Each dialog saves the one text it was opened with. t0 to t49 fill the fifty places, and t50
    // finds no room.
    for (int i = 0; i < 51; ++i) {
        CListFindDlg dlg(&owner, QStringLiteral("t%1").arg(i));
        dlg.SaveHistory();
    }
    QStringList history;
    find.LoadHistory(history);
    ASSERT_EQ(history.size(), 50);
    EXPECT_EQ(history.first(), QStringLiteral("t0"));
    EXPECT_EQ(history.last(), QStringLiteral("t49")) << "the first fifty stay, the newest is not stored";

    CListFindDlg loose(nullptr);
    EXPECT_EQ(loose.GetHistoryName(), QString::fromUtf8("岚衡泰列表框"));
    // `history` still holds the fifty texts from above, so an empty result also shows that loading
    // replaces the contents.
    loose.LoadHistory(history);
    EXPECT_TRUE(history.isEmpty());
}

TEST(ListFindDlg, KnownTextIsNotStoredAgainAndEmptyTextKeepsTheDialogOpen)
{
    // Another title than in the test before, so the fifty texts stored there do not show up in
    // this history.
    CKxDlg owner(760);
    owner.setWindowTitle(QStringLiteral("Owner"));
    {
        CListFindDlg first(&owner, QStringLiteral("Cash"));
        first.SaveHistory();
    }
    // Made after the first text was saved, so the combo box already offers it.
    CListFindDlg dlg(&owner);
    dlg.show();
    auto* combo = dlg.Item<QComboBox>(1000);
    ASSERT_EQ(combo->count(), 1);
    combo->setEditText(QString());
    KxTest::ClickControl(&dlg, IDOK);
    EXPECT_TRUE(dlg.isVisible());

    // Differs from the stored "Cash" only in case and therefore counts as known. The search uses
    // the text as typed, while the history keeps its first spelling.
    combo->setEditText(QStringLiteral("CASH"));
    KxTest::ClickControl(&dlg, IDOK);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.GetFindText(), QStringLiteral("CASH"));
    QStringList history;
    dlg.LoadHistory(history);
    EXPECT_EQ(history, QStringList{QStringLiteral("Cash")});
}

TEST(KxListCtrl, FindCommandAsksAndSelectsTheNextMatch)
{
    CCodeList list;
    FillCodeList(list, kAccounts);
    list.show();
    // Set up before the command runs, because the command waits in the find dialog until OK is
    // clicked.
    KxTest::WhenModalShown([](QWidget* w) {
        auto* combo = KxFindControl(w, 1000)->findChild<QLineEdit*>();
        // This text stands inside the names of rows 2 and 3, so the search must look beyond the
        // code column and match parts of a text.
        combo->setText(QString::fromUtf8("账款"));
        KxTest::ClickControl(w, IDOK);
    });
    ASSERT_TRUE(list.RunCommand(ID_EDIT_FIND));
    EXPECT_EQ(list.GetSelectedIndex(), 2);
    // F3 repeats the last search from the selected row without asking again; no second dialog is
    // prepared for.
    QTest::keyClick(&list, Qt::Key_F3);
    EXPECT_EQ(list.GetSelectedIndex(), 3);
}
