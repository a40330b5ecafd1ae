// The item grid as the forms use it: columns from the derived grid, lines filled when it is
// built, amounts typed by keys and formatted by their decimals, the chooser on Enter in an
// empty code cell or on its button, check boxes toggled, totals and blank rows read back.

#include "KxEdit.h"
#include "MSFlexGrid.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QTest>
#include <QToolButton>

namespace {

// An item grid like the payment-in form's: row number, code with chooser, name looked up
// from the code, amount, and a check box.
class CItemGrid : public CMSFlexGrid
{
public:
    // Input for the next BuildGrid: a code and an amount for each line. FillFromLines empties the
    // list, so a test sets it again before every build.
    QList<QPair<QString, double>> m_lines;
    // Names by code. A code that is not here gives an empty string from value(), which is how an
    // unknown code such as 109 ends up with a blank name cell.
    QMap<QString, QString> m_names{{QStringLiteral("101"), QString::fromUtf8("办公费")},
                                   {QStringLiteral("102"), QString::fromUtf8("差旅费")}};
    // One "row,column" entry for each OnCellsChanged call, in call order. Tests compare the whole
    // list, so an extra or repeated notification fails them.
    QStringList m_changes;
    // Counts only the runs that get past the check in OnCellButton, not every press of the button.
    int m_chooserRuns = 0;
    QString m_chosenCode = QStringLiteral("102");

    int GetColumnCount() const override { return 5; }

    // Fields that a case does not set keep the defaults of CFlexGridColumn. Column 3 sets no edit
    // kind and is still typed into by the tests, so the default kind must stay a plain editable
    // one.
    CFlexGridColumn GetColumnDef(int column) const override
    {
        CFlexGridColumn c;
        switch (column) {
        case 0: c.m_nWidth = 300; c.m_nAlign = 4; c.m_nEditKind = FLEX_EDIT_NONE; break;
        case 1:
            c.m_strCaption = QString::fromUtf8("代码");
            c.m_nEditKind = FLEX_EDIT_CHOOSER;
            // With this type the editor takes digits only: typing 1a0b9 leaves 109.
            c.m_strType = QStringLiteral("STRING DIGIT");
            c.m_nLimit1 = 30;
            break;
        case 2:
            c.m_strCaption = QString::fromUtf8("项目名称");
            c.m_nWidth = 3300;
            c.m_nEditKind = FLEX_EDIT_READONLY;
            c.m_strType = QStringLiteral("MDBSTRING");
            break;
        case 3:
            c.m_strCaption = QString::fromUtf8("金额");
            c.m_nWidth = 1500;
            c.m_nAlign = 7;
            c.m_strType = QStringLiteral("NUMBER");
            c.m_nLimit1 = 16;
            c.m_nLimit2 = 2;
            c.m_nFormat = 2;
            break;
        default:
            c.m_strCaption = QString::fromUtf8("选");
            c.m_nWidth = 400;
            c.m_nEditKind = FLEX_EDIT_CHECK;
            break;
        }
        return c;
    }

    // Row 0 is the heading, so line i goes to row i + 1 and the row count is one more than the
    // lines. Two lines give SetRows(3); the grid adds the blank row itself, and the tests then see
    // 4 rows.
    void FillFromLines() override
    {
        SetRows(int(m_lines.size()) + 1);
        for (int i = 0; i < m_lines.size(); ++i) {
            SetRowNumber(i + 1);
            SetCellText(i + 1, 1, m_lines[i].first);
            // The lookup in CommitCellEdit runs only when an edit is stored, so a line filled from
            // data must get its name here.
            SetCellText(i + 1, 2, m_names.value(m_lines[i].first));
            // Cells hold the formatted text, not the number: 1200 is stored as 1,200.00 and 35.5
            // as 35.50.
            SetCellText(i + 1, 3, FormatNumberCell(GetColumn(3), QString::number(m_lines[i].second)));
        }
        m_lines.clear();
    }

    void OnCellsChanged(int row, int column) override { m_changes << QStringLiteral("%1,%2").arg(row).arg(column); }

    // Stores the edit and then refreshes the name that depends on the code. It uses GetRow and
    // GetCol after the base call, so the current cell must still be the one that was edited.
    void CommitCellEdit() override
    {
        // The base call comes first because the lookup below reads the code back from the cell.
        // Before it, the cell still holds the old code and would give the old name.
        CMSFlexGrid::CommitCellEdit();
        if (GetCol() == 1)
            SetCellText(GetRow(), 2, m_names.value(GetCellText(GetRow(), 1)));
    }

    // Plays the chooser without a dialog: it puts m_chosenCode into the open editor and commits
    // it, so the code and its name reach the cells by the same path as typed text. The editor
    // stays open afterwards, and the next Enter ends the edit.
    void OnCellButton() override
    {
        CMSFlexGrid::OnCellButton();
        // Runs after the base call; without an open editor there would be nothing to put the code
        // into.
        if (GetCol() != 1 || !GetCellEditor())
            return;
        ++m_chooserRuns;
        GetCellEditor()->setText(m_chosenCode);
        CommitCellEdit();
        // This needs a commit that keeps the editor alive: the pointer is fetched again and used
        // without a check.
        GetCellEditor()->setFocus();
    }
};

// Gives the tests a shown grid with lines in rows 1 and 2 and a blank row 3. It returns void
// because ASSERT_TRUE needs that, and a failed assertion leaves only this helper, not the calling
// test.
void Build(CItemGrid& grid)
{
    grid.m_lines = {{QStringLiteral("101"), 1200}, {QStringLiteral("102"), 35.5}};
    grid.BuildGrid();
    grid.resize(520, 260);
    grid.show();
    // Clicks are aimed at cell positions, so the window must be on screen before a test works out
    // where the cells are.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    grid.setFocus();
}

// The model does not count the fixed rows: with one heading row, grid row 1 is model row 0. The
// point is in viewport coordinates, so clicks must be sent to grid.viewport() and not to the grid.
QPoint Cell(CMSFlexGrid& grid, int row, int column)
{
    return grid.visualRect(grid.model()->index(row - grid.GetFixedRows(), column)).center();
}

} // namespace

TEST(CMSFlexGrid, BuildsHeadingsLinesNumbersAndABlankRow)
{
    CItemGrid grid;
    Build(grid);
    EXPECT_EQ(grid.GetRows(), 4) << "heading, two lines, one blank row";
    EXPECT_EQ(grid.GetCols(), 5);
    EXPECT_EQ(grid.GetCellText(0, 1), QString::fromUtf8("代码"));
    EXPECT_EQ(grid.GetCellText(0, 3), QString::fromUtf8("金额"));
    EXPECT_EQ(grid.GetCellText(1, 3), QStringLiteral("1,200.00"));
    EXPECT_EQ(grid.GetCellText(2, 3), QStringLiteral("35.50"));
    EXPECT_EQ(grid.GetCellText(2, 2), QString::fromUtf8("差旅费"));
    // Row 3 is the blank row; it is numbered like the filled ones.
    for (int r = 1; r <= 3; ++r)
        EXPECT_EQ(grid.GetCellText(r, 0), QString::number(r));
    EXPECT_FALSE(grid.IsRowBlank(1));
    EXPECT_TRUE(grid.IsRowBlank(3)) << "the row number does not count";
    EXPECT_TRUE(grid.IsColumnBlank(4));
    EXPECT_FALSE(grid.IsColumnBlank(1));
    // 1200 + 35.5, although the cells show 1,200.00 and 35.50.
    EXPECT_DOUBLE_EQ(grid.GetColumnTotal(3), 1235.5);
    EXPECT_TRUE(grid.m_lines.isEmpty());

    // Building again starts from the lines anew.
    grid.m_lines = {{QStringLiteral("101"), 1}};
    grid.BuildGrid();
    // Heading, one line and a blank row. Had the old lines stayed, the count would be higher and
    // the total below would not be 1.
    EXPECT_EQ(grid.GetRows(), 3);
    EXPECT_DOUBLE_EQ(grid.GetColumnTotal(3), 1);
}

TEST(CMSFlexGrid, AmountsTypedByKeysAreFormattedAndTotalled)
{
    CItemGrid grid;
    Build(grid);
    grid.SelectCell(3, 3);
    // A digit typed on the grid opens the editor and becomes its first character, so the text
    // checked below starts with 2.
    QTest::keyClick(&grid, Qt::Key_2);
    CKxEdit* edit = grid.GetCellEditor();
    ASSERT_NE(edit, nullptr);
    // Letters, a second point and a third decimal are refused as they are typed.
    QTest::keyClicks(edit, QStringLiteral("50x0.5.55"));
    // After the 2 come 5 and 0, x is refused, then 0, the point and 5 are taken, the second point
    // is refused, 5 is taken and the last 5 would be a third decimal.
    EXPECT_EQ(edit->text(), QStringLiteral("2500.55"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_FALSE(grid.IsEditing());
    EXPECT_EQ(grid.GetCellText(3, 3), QStringLiteral("2,500.55"));
    // One notification for the stored value, not one for each key.
    EXPECT_EQ(grid.m_changes, QStringList{QStringLiteral("3,3")});
    // 1200 + 35.5 + 2500.55.
    EXPECT_DOUBLE_EQ(grid.GetColumnTotal(3), 3736.05);
    EXPECT_FALSE(KxTest::SaveScreenshot(&grid, QStringLiteral("MSFlexGrid")).isEmpty());
    // The line filled in, a new blank row with its number stands below it.
    EXPECT_EQ(grid.GetRows(), 5);
    EXPECT_EQ(grid.GetCellText(4, 0), QStringLiteral("4"));
    EXPECT_TRUE(grid.IsRowBlank(4));

    // F2 edits the value without its separators; Esc leaves it.
    grid.SelectCell(1, 3);
    QTest::keyClick(&grid, Qt::Key_F2);
    ASSERT_NE(grid.GetCellEditor(), nullptr);
    EXPECT_EQ(grid.GetCellEditor()->text(), QStringLiteral("1200.00"));
    QTest::keyClicks(grid.GetCellEditor(), QStringLiteral("9"));
    QTest::keyClick(grid.GetCellEditor(), Qt::Key_Escape);
    EXPECT_EQ(grid.GetCellText(1, 3), QStringLiteral("1,200.00"));
    // Still only the entry from cell 3,3: an edit left by Esc reports nothing.
    EXPECT_EQ(grid.m_changes.size(), 1);

    // A whole number shows its two decimals; an emptied cell stays empty.
    grid.SelectCell(2, 3);
    QTest::keyClick(&grid, Qt::Key_F2);
    ASSERT_NE(grid.GetCellEditor(), nullptr);
    grid.GetCellEditor()->setText(QStringLiteral("7"));
    QTest::keyClick(grid.GetCellEditor(), Qt::Key_Enter);
    EXPECT_EQ(grid.GetCellText(2, 3), QStringLiteral("7.00"));
    // No SelectCell is needed, because Enter ended the edit without moving off cell 2,3.
    QTest::keyClick(&grid, Qt::Key_F2);
    ASSERT_NE(grid.GetCellEditor(), nullptr);
    grid.GetCellEditor()->clear();
    QTest::keyClick(grid.GetCellEditor(), Qt::Key_Enter);
    EXPECT_EQ(grid.GetCellText(2, 3), QString());
}

TEST(CMSFlexGrid, ChooserRunsOnEnterInAnEmptyCodeCellAndOnItsButton)
{
    CItemGrid grid;
    Build(grid);
    grid.SelectCell(3, 1);
    QTest::keyClick(&grid, Qt::Key_Return);
    EXPECT_EQ(grid.m_chooserRuns, 1);
    ASSERT_TRUE(grid.IsEditing()) << "the chosen code waits in the edit";
    EXPECT_EQ(grid.GetCellEditor()->text(), QStringLiteral("102"));
    EXPECT_EQ(grid.GetCellText(3, 2), QString::fromUtf8("差旅费")) << "the commit looked the name up";
    QTest::keyClick(grid.GetCellEditor(), Qt::Key_Return);
    EXPECT_FALSE(grid.IsEditing());
    EXPECT_EQ(grid.GetCellText(3, 1), QStringLiteral("102"));
    EXPECT_EQ(grid.m_chooserRuns, 1) << "Enter in a filled cell ends the edit";

    // A code typed by hand, then the button beside the edit.
    grid.SelectCell(1, 1);
    QTest::keyClick(&grid, Qt::Key_F2);
    // The button is a child of the viewport, not of the editor, so the search starts there.
    auto* button = grid.viewport()->findChild<QToolButton*>();
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isVisible());
    grid.m_chosenCode = QStringLiteral("101");
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(grid.m_chooserRuns, 2);
    EXPECT_EQ(grid.GetCellText(1, 1), QStringLiteral("101"));
    EXPECT_EQ(grid.GetCellText(1, 2), QString::fromUtf8("办公费"));

    // Only digits go into the code.
    QTest::keyClick(grid.GetCellEditor(), Qt::Key_Escape);
    grid.SelectCell(2, 1);
    QTest::keyClick(&grid, Qt::Key_F2);
    // F2 loads the stored 102, which would otherwise stay in front of the typed characters.
    grid.GetCellEditor()->clear();
    QTest::keyClicks(grid.GetCellEditor(), QStringLiteral("1a0b9"));
    EXPECT_EQ(grid.GetCellEditor()->text(), QStringLiteral("109"));
    QTest::keyClick(grid.GetCellEditor(), Qt::Key_Return);
    EXPECT_EQ(grid.GetCellText(2, 2), QString()) << "no such item: no name";
}

TEST(CMSFlexGrid, CheckBoxesToggleByClickSpaceAndEnter)
{
    CItemGrid grid;
    Build(grid);
    const QString mark = QString::fromUtf8("√");
    // One click is enough for a check box, while a text cell that is not current needs a second
    // click to be edited. The click also makes this the current cell, which Space and Enter below
    // act on.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, Cell(grid, 1, 4));
    EXPECT_EQ(grid.GetCellText(1, 4), mark);
    QTest::keyClick(&grid, Qt::Key_Space);
    EXPECT_EQ(grid.GetCellText(1, 4), QString());
    QTest::keyClick(&grid, Qt::Key_Return);
    EXPECT_EQ(grid.GetCellText(1, 4), mark);
    EXPECT_FALSE(grid.IsEditing());
    // Each toggle is reported, including the one that cleared the mark.
    EXPECT_EQ(grid.m_changes, (QStringList{QStringLiteral("1,4"), QStringLiteral("1,4"), QStringLiteral("1,4")}));
    EXPECT_FALSE(grid.IsColumnBlank(4));
    // A mark in the blank row makes it a line, and a new blank row follows.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, Cell(grid, 3, 4));
    EXPECT_EQ(grid.GetRows(), 5);
}

TEST(CMSFlexGrid, ReadOnlyAndFixedCellsAreNotEdited)
{
    CItemGrid grid;
    Build(grid);
    // Column 0 is FLEX_EDIT_NONE and column 2 is FLEX_EDIT_READONLY; both must refuse the keys,
    // the double click and the direct call to StartCellEdit.
    for (int column : {0, 2}) {
        SCOPED_TRACE(column);
        grid.SelectCell(1, column);
        const QString before = grid.GetCellText(1, column);
        QTest::keyClick(&grid, Qt::Key_F2);
        QTest::keyClick(&grid, Qt::Key_Return);
        QTest::keyClick(&grid, Qt::Key_5);
        QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, Cell(grid, 1, column));
        EXPECT_FALSE(grid.IsEditing());
        EXPECT_FALSE(grid.StartCellEdit());
        EXPECT_EQ(grid.GetCellText(1, column), before);
    }
    EXPECT_TRUE(grid.m_changes.isEmpty());
}

TEST(CMSFlexGrid, ClicksMoveFirstAndEditOnTheCurrentCell)
{
    CItemGrid grid;
    Build(grid);
    // Starts on another cell, so that the first click on 2,3 can only move there.
    grid.SelectCell(1, 1);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, Cell(grid, 2, 3));
    EXPECT_EQ(grid.GetRow(), 2);
    EXPECT_EQ(grid.GetCol(), 3);
    EXPECT_FALSE(grid.IsEditing());
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, Cell(grid, 2, 3));
    ASSERT_TRUE(grid.IsEditing());
    grid.GetCellEditor()->setText(QStringLiteral("12"));
    // Clicking elsewhere ends the edit with its value.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, Cell(grid, 1, 1));
    EXPECT_FALSE(grid.IsEditing());
    EXPECT_EQ(grid.GetCellText(2, 3), QStringLiteral("12.00"));
    EXPECT_EQ(grid.GetRow(), 1);
    // A double click opens the editor at once, even though the cell was not the current one.
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, Cell(grid, 2, 1));
    EXPECT_TRUE(grid.IsEditing());
    EXPECT_EQ(grid.GetCellEditor()->text(), QStringLiteral("102"));
}
