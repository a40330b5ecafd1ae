// The editable grid driven by keys and clicks: each cell kind gets its editor (or none),
// drop-downs start on the cell's value and carry images, the "selected rows" kinds write
// into every selected row of their kind, and a long grid is edited at its far end.

#include "GridCtrl.h"
#include "KxIcons.h"
#include "KxListCtrl.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMap>
#include <QPixmap>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTest>

namespace {

// The values are the column numbers themselves. Their order has to match the widths and titles in
// the constructor, the table in GetCellKind() and the texts in Fill(), so a new column needs an
// entry in each of them.
enum SampleColumn { ColCheck, ColName, ColClass, ColUnit, ColMark, ColSide, ColNote, ColCode };

// A grid with one column of each kind; single cells may be given another kind.
class CSampleGrid : public CGridCtrl
{
public:
    CSampleGrid()
    {
        InsertColumns({40, 90, 90, 80, 40, 60, 90, 60},
                      {QString::fromUtf8("选"), QString::fromUtf8("名称"), QString::fromUtf8("类别"),
                       QString::fromUtf8("单位"), QString::fromUtf8("标记"), QString::fromUtf8("方向"),
                       QString::fromUtf8("备注"), QString::fromUtf8("编号")});
        AddExtendedStyle(LVS_EX_GRIDLINES);
        resize(720, 300);
    }

    // Exceptions to the column's kind, keyed by (row, column). Tests set them before the grid is
    // shown.
    QMap<QPair<int, int>, int> m_kinds;

    // An entry in m_kinds wins; otherwise the column decides. With m_kinds[{2, ColMark}] set to
    // CellNone, row 2 has no toggle there while row 1 still gets CellToggleSelected. A column
    // outside 0 to 7 is CellNone, which also keeps the table from being read out of bounds.
    int GetCellKind(int row, int column) const override
    {
        static const int byColumn[] = {CellToggle, CellEdit,          CellList,    CellCombo,
                                       CellToggleSelected, CellListSelected, CellNoImage, CellNone};
        return m_kinds.value({row, column}, column >= 0 && column < 8 ? byColumn[column] : CellNone);
    }

    // Returns false for a column without choices, and a list cell there opens no editor. `images`
    // is filled only when `withImages` is set.
    bool GetCellChoices(int, int column, bool& withImages, QStringList& choices, QList<int>& images) const override
    {
        withImages = column == ColClass;
        if (column == ColClass) {
            // Texts and images run in parallel: entry 2, 负债, has image 1, and the empty entry has
            // -1 for no image. The tests rely on these positions.
            choices = {QString(), QString::fromUtf8("资产"), QString::fromUtf8("负债"), QString::fromUtf8("权益")};
            images = {-1, 0, 1, 2};
        } else if (column == ColUnit) {
            choices = {QString::fromUtf8("个"), QString::fromUtf8("台"), QString::fromUtf8("箱")};
        } else if (column == ColSide) {
            choices = {QString::fromUtf8("借"), QString::fromUtf8("贷")};
        } else {
            return false;
        }
        return true;
    }
};

// Every row starts with both toggles empty and the same class, unit and side; only the name and
// the code vary. Row 7 gets "item7" and "0007", the code being padded with zeros to four digits.
void Fill(CSampleGrid& grid, int rows)
{
    for (int r = 0; r < rows; ++r)
        grid.AddRow({QString(), QStringLiteral("item%1").arg(r), QString::fromUtf8("资产"), QString::fromUtf8("个"),
                     QString(), QString::fromUtf8("借"), QStringLiteral("note"), QStringLiteral("%1").arg(r, 4, 10, QChar(u'0'))},
                    0);
}

// visualRect() answers in viewport coordinates, so mouse events at this point must go to the
// viewport and not to the grid.
QPoint CellCentre(CGridCtrl& grid, int row, int column)
{
    return grid.visualRect(grid.model()->index(row, column)).center();
}

void Click(CGridCtrl& grid, int row, int column, Qt::KeyboardModifiers modifiers = {})
{
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, modifiers, CellCentre(grid, row, column));
}

// The item views end an edit on Enter through a queued call.
void PressEnter(QWidget* editor, Qt::Key key = Qt::Key_Return)
{
    QTest::keyClick(editor, key);
    QCoreApplication::processEvents();
}

// Picks an entry of a drop-down's open list as a person does, after the list has been up
// longer than a double click.
void PickFromList(QComboBox* combo, int entry)
{
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
    QAbstractItemView* list = combo->view();
    ASSERT_TRUE(list->isVisible());
    // Entries may be wider than a narrow list: click inside what shows.
    const QRect r = list->visualRect(list->model()->index(entry, 0));
    // The centre of an entry 200 pixels wide lies near x = 100, outside a viewport 60 pixels wide;
    // the click then goes to x = 30.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(qMin(r.center().x(), list->viewport()->width() / 2), r.center().y()));
    QCoreApplication::processEvents();
}

// Keys sent to the grid need a shown window with the focus, so tests fill the grid, call this, and
// only then drive it.
void ShowGrid(CGridCtrl& grid)
{
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    grid.setFocus();
}

} // namespace

TEST(CGridCtrl, TogglesFlipByClickAndSpace)
{
    CSampleGrid grid;
    Fill(grid, 3);
    ShowGrid(grid);
    // Created after Fill(), so only changes made by the user's actions below are counted.
    QSignalSpy changed(&grid, &CGridCtrl::cellChanged);

    Click(grid, 1, ColCheck);
    EXPECT_EQ(grid.GetItemText(1, ColCheck), QString::fromUtf8("√"));
    // The click also made the cell current, so Space flips the same cell back.
    QTest::keyClick(&grid, Qt::Key_Space);
    EXPECT_EQ(grid.GetItemText(1, ColCheck), QString());
    // One signal for each flip, carrying the row and then the column.
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(changed.at(0).at(0).toInt(), 1);
    EXPECT_EQ(changed.at(0).at(1).toInt(), int(ColCheck));
    EXPECT_FALSE(grid.IsEditing());
    EXPECT_EQ(grid.GetItemText(0, ColCheck), QString()) << "only the clicked row";
}

TEST(CGridCtrl, InPlaceEditStartsByTypingF2OrDoubleClickAndEndsWithEnterOrEsc)
{
    CSampleGrid grid;
    Fill(grid, 3);
    ShowGrid(grid);
    QSignalSpy changed(&grid, &CGridCtrl::cellChanged);

    grid.SetCurrentCell(0, ColName);
    // The key that opens the editor is also its first character: "n" here, then "ew" typed into
    // the editor gives "new". The old text "item0" is replaced.
    QTest::keyClick(&grid, Qt::Key_N);
    auto* edit = qobject_cast<QLineEdit*>(grid.GetCellEditor());
    ASSERT_NE(edit, nullptr);
    QTest::keyClicks(edit, QStringLiteral("ew"));
    // Inserted directly because key clicks cannot produce a Chinese character.
    edit->insert(QString::fromUtf8("名"));
    EXPECT_EQ(edit->text(), QString::fromUtf8("new名"));
    PressEnter(edit);
    EXPECT_FALSE(grid.IsEditing());
    EXPECT_EQ(grid.GetItemText(0, ColName), QString::fromUtf8("new名"));
    // Four characters went in but the cell changed once, when the edit ended.
    EXPECT_EQ(changed.count(), 1);

    // F2 opens it on the current text; Esc leaves the cell as it was.
    QTest::keyClick(&grid, Qt::Key_F2);
    edit = qobject_cast<QLineEdit*>(grid.GetCellEditor());
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), QString::fromUtf8("new名"));
    QTest::keyClicks(edit, QStringLiteral("zzz"));
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_FALSE(grid.IsEditing());
    EXPECT_EQ(grid.GetItemText(0, ColName), QString::fromUtf8("new名"));

    // A double click on another row's cell edits that cell.
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, CellCentre(grid, 2, ColName));
    edit = qobject_cast<QLineEdit*>(grid.GetCellEditor());
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), QStringLiteral("item2"));
    edit->setText(QStringLiteral("second"));
    // Key_Enter is the keypad's key; the first edit ended with Key_Return, so both are covered.
    PressEnter(edit, Qt::Key_Enter);
    EXPECT_EQ(grid.GetItemText(2, ColName), QStringLiteral("second"));

    // A click on a cell that is not current only moves there; a second click edits.
    Click(grid, 1, ColName);
    EXPECT_FALSE(grid.IsEditing());
    Click(grid, 1, ColName);
    EXPECT_TRUE(grid.IsEditing());
}

TEST(CGridCtrl, DropDownListStartsOnTheCellsValueAndTakesItsImage)
{
    CSampleGrid grid;
    Fill(grid, 2);
    ShowGrid(grid);

    grid.SetCurrentCell(1, ColClass);
    QTest::keyClick(&grid, Qt::Key_F2);
    auto* combo = qobject_cast<QComboBox*>(grid.GetCellEditor());
    ASSERT_NE(combo, nullptr);
    EXPECT_FALSE(combo->isEditable()) << "a list, not free text";
    // Three classes and the empty entry that clears the cell.
    ASSERT_EQ(combo->count(), 4);
    EXPECT_EQ(combo->currentText(), QString::fromUtf8("资产"));
    // Down picks the next entry.
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_FALSE(grid.IsEditing()) << "a pick ends the edit";
    EXPECT_EQ(grid.GetItemText(1, ColClass), QString::fromUtf8("负债"));
    // 负债 is entry 2 of the list but carries image 1, so the image must come from the choice's own
    // image number and not from its position.
    EXPECT_EQ(grid.GetItemImage(1, ColClass), 1);

    // Opened by the mouse, the list drops down; picking the empty entry clears the cell.
    Click(grid, 0, ColClass);
    // The first click only makes the cell current; the second opens its list.
    Click(grid, 0, ColClass);
    combo = qobject_cast<QComboBox*>(grid.GetCellEditor());
    ASSERT_NE(combo, nullptr);
    PickFromList(combo, 0);
    EXPECT_FALSE(grid.IsEditing());
    EXPECT_EQ(grid.GetItemText(0, ColClass), QString());
    EXPECT_EQ(grid.GetItemImage(0, ColClass), -1);
}

TEST(CGridCtrl, EditableDropDownKeepsTextThatIsNoChoice)
{
    CSampleGrid grid;
    Fill(grid, 1);
    ShowGrid(grid);
    grid.SetCurrentCell(0, ColUnit);
    QTest::keyClick(&grid, Qt::Key_F2);
    auto* combo = qobject_cast<QComboBox*>(grid.GetCellEditor());
    ASSERT_NE(combo, nullptr);
    ASSERT_TRUE(combo->isEditable());
    EXPECT_EQ(combo->currentText(), QString::fromUtf8("个"));
    // Selecting everything first makes the insertion replace 个 instead of adding to it.
    combo->lineEdit()->selectAll();
    combo->lineEdit()->insert(QString::fromUtf8("打"));
    PressEnter(combo->lineEdit());
    EXPECT_FALSE(grid.IsEditing());
    EXPECT_EQ(grid.GetItemText(0, ColUnit), QString::fromUtf8("打"));

    // Typing into the cell starts the edit with what was typed.
    QTest::keyClick(&grid, Qt::Key_X);
    combo = qobject_cast<QComboBox*>(grid.GetCellEditor());
    ASSERT_NE(combo, nullptr);
    // The typed character replaces the 打 left by the edit before; it is not appended to it.
    EXPECT_EQ(combo->currentText(), QStringLiteral("x"));
}

TEST(CGridCtrl, SelectedRowKindsActOnEverySelectedRowOfTheirKind)
{
    CSampleGrid grid;
    Fill(grid, 4);
    // Row 2 will be selected but its mark cell has no toggle, which separates "selected" from
    // "selected and of this kind".
    grid.m_kinds[{2, ColMark}] = CGridCtrl::CellNone;
    ShowGrid(grid);
    grid.SelectRow(0);
    // Passing false adds the row to the selection, so rows 0, 1 and 2 end up selected and row 3
    // serves as the control.
    grid.SelectRow(1, false);
    grid.SelectRow(2, false);

    // The clicked row is itself part of the selection; its new mark goes to row 0 as well.
    Click(grid, 1, ColMark);
    const QString mark = QString::fromUtf8("√");
    EXPECT_EQ(grid.GetItemText(0, ColMark), mark);
    EXPECT_EQ(grid.GetItemText(1, ColMark), mark);
    EXPECT_EQ(grid.GetItemText(2, ColMark), QString()) << "a cell of another kind is left alone";
    EXPECT_EQ(grid.GetItemText(3, ColMark), QString()) << "an unselected row is left alone";
    EXPECT_EQ(grid.GetSelectedRows(), (QList<int>{0, 1, 2})) << "the click keeps the selection";
    QTest::keyClick(&grid, Qt::Key_Space);
    EXPECT_EQ(grid.GetItemText(0, ColMark), QString());
    EXPECT_EQ(grid.GetItemText(1, ColMark), QString());

    // The list of the same kind: one pick, every selected row.
    Click(grid, 0, ColSide);
    auto* combo = qobject_cast<QComboBox*>(grid.GetCellEditor());
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->currentText(), QString::fromUtf8("借"));
    PickFromList(combo, 1);
    // Row 2 takes part this time: its exception covers ColMark only, so its side cell is still of
    // the list kind.
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(grid.GetItemText(r, ColSide), QString::fromUtf8("贷")) << r;
    EXPECT_EQ(grid.GetItemText(3, ColSide), QString::fromUtf8("借"));
    EXPECT_FALSE(KxTest::SaveScreenshot(&grid, QStringLiteral("GridCtrl")).isEmpty());
}

TEST(CGridCtrl, CellsWithoutEditorStayAsTheyAre)
{
    CSampleGrid grid;
    Fill(grid, 2);
    // A drop-down list whose cell has no choices opens nothing either.
    grid.m_kinds[{0, ColName}] = CGridCtrl::CellList;
    ShowGrid(grid);
    // Three ways of having no editor: a cell drawn without its image, a cell of no kind, and a
    // list without choices. Each gets every key and click that opens an editor elsewhere in these
    // tests.
    for (int column : {int(ColNote), int(ColCode), int(ColName)}) {
        SCOPED_TRACE(column);
        const QString before = grid.GetItemText(0, column);
        grid.SetCurrentCell(0, column);
        QTest::keyClick(&grid, Qt::Key_F2);
        QTest::keyClick(&grid, Qt::Key_Return);
        QTest::keyClick(&grid, Qt::Key_A);
        QTest::keyClick(&grid, Qt::Key_Space);
        QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, CellCentre(grid, 0, column));
        EXPECT_FALSE(grid.IsEditing());
        // Asking for the editor from code is refused too, not just the keys and the mouse.
        EXPECT_FALSE(grid.EditCell(0, column));
        EXPECT_EQ(grid.GetItemText(0, column), before);
    }
}

TEST(CGridCtrl, KindSevenDrawsTheCellWithoutItsImage)
{
    QPixmap red(16, 16);
    red.fill(Qt::red);
    KxRegisterIcon(64901, QIcon(red));
    CSampleGrid grid;
    // Cells name images by position in this list, so image 0 below is the red square registered
    // just above.
    grid.SetIconIds({64901});
    Fill(grid, 1);
    // Both cells get the same image, so a difference in what is drawn can only come from their
    // kinds.
    grid.SetItemImage(0, ColNote, 0);
    grid.SetItemImage(0, ColCode, 0);
    ShowGrid(grid);
    // Counts exactly red pixels in the cell as it is drawn; blended edge pixels do not count.
    const auto redPixels = [&grid](int column) {
        const QImage cell = grid.viewport()->grab(grid.visualRect(grid.model()->index(0, column))).toImage();
        int count = 0;
        for (int y = 0; y < cell.height(); ++y)
            for (int x = 0; x < cell.width(); ++x)
                count += cell.pixel(x, y) == qRgb(255, 0, 0);
        return count;
    };
    // The square has 16 x 16 = 256 red pixels. Asking for more than 50 leaves room for clipping or
    // blending while still telling an image from none.
    EXPECT_GT(redPixels(ColCode), 50) << "kind 0 shows the image";
    EXPECT_EQ(redPixels(ColNote), 0) << "kind 7 does not";
}

TEST(CGridCtrl, ALongGridIsEditedAtItsFarEnd)
{
    CSampleGrid grid;
    Fill(grid, 5000);
    ShowGrid(grid);
    EXPECT_EQ(grid.GetRowCount(), 5000);
    grid.SetCurrentCell(0, ColName);
    // Ctrl+End has to reach row 4999, the last of 5000 rows counted from 0.
    QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(grid.GetCurrentRow(), 4999);
    // Home goes to column 0 and Right to column 1, which is ColName, so the test need not know in
    // which column Ctrl+End stopped.
    QTest::keyClick(&grid, Qt::Key_Home);
    QTest::keyClick(&grid, Qt::Key_Right);
    EXPECT_EQ(grid.GetCurrentColumn(), int(ColName));
    QTest::keyClick(&grid, Qt::Key_Z);
    auto* edit = qobject_cast<QLineEdit*>(grid.GetCellEditor());
    ASSERT_NE(edit, nullptr);
    // The editor holds only the "z" that opened it, so Enter replaces "item4999" with that one
    // letter.
    PressEnter(edit);
    EXPECT_EQ(grid.GetItemText(4999, ColName), QStringLiteral("z"));
    EXPECT_EQ(grid.rowAt(grid.visualRect(grid.model()->index(4999, 0)).center().y()), 4999) << "the last row is in view";
}
