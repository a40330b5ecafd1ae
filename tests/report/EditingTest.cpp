// The editing operations of a report document, without a window: structure, spans, lines,
// number formats, undo and redo, rich cell texts, the clipboard texts and the selection.

#include "KxTabState.h"
#include "KxbbDoc.h"
#include "ReportFixture.h"

#include <gtest/gtest.h>

namespace {

// Opens a formatting code inside a cell text. A bare letter such as G, which turns bold on, or H,
// which ends it, needs nothing more after it.
const QString kEditEsc = QString(QChar(0x1B));
// Closes a code that carries a number, as in Q255, so that digits of the visible text right after
// it cannot be read as part of the number.
const QString kEditFs = QString(QChar(0x1C));

// Each test gets its own document. The tests write many fields of doc.sheet directly, which files
// no undo record, so only calls on doc itself add to the undo counts they check.
class ReportEditing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // This state is reached through KxTabState() and not through the document, so it is filled
        // before OnNewDocument runs and TearDown clears it again for the next test.
        KxTabState().SetRightsText(QStringLiteral("0302 0303 0304"));
        doc.OnNewDocument();
    }
    void TearDown() override
    {
        KxTabState().Clear();
    }
    // A sheet of rows × cols as a new report gets it.
    void Make(int rows, int cols)
    {
        // InsertRowsCols takes column before row and columns before rows, the reverse of Make's
        // own arguments. The call also files the first undo record, which is why later tests
        // compare against a stored record count instead of zero.
        doc.InsertRowsCols(0, 0, cols, rows);
        doc.sheet.nCurCol = doc.sheet.nCurRow = 0;
    }
    // Input state 2 means a block is selected. Both corners are inclusive, and the end may lie
    // above or left of the anchor. The current cell goes to the anchor. Extra blocks in
    // arrSelRanges stay as they are.
    void Select(int c0, int r0, int c1, int r1)
    {
        doc.sheet.nInputState = 2;
        doc.sheet.ptSelAnchor = {c0, r0};
        doc.sheet.ptSelEnd = {c1, r1};
        doc.sheet.nCurCol = c0;
        doc.sheet.nCurRow = r0;
    }
    // Writes the stored text without any undo record. The index must exist here, while the readers
    // below use value() and give a default for an index outside the list.
    void Cell(int c, int r, const QString& text) { doc.sheet.arrCellText[doc.sheet.CellIndex(c, r)] = text; }
    QString Text(int c, int r) const { return doc.sheet.arrCellText.value(doc.sheet.CellIndex(c, r)); }
    KxIntPair Align(int c, int r) const { return doc.sheet.arrAlign.value(doc.sheet.CellIndex(c, r)); }
    KxIntPair SpanStart(int c, int r) const { return doc.sheet.arrSpanStart.value(doc.sheet.CellIndex(c, r)); }
    KxIntPair SpanEnd(int c, int r) const { return doc.sheet.arrSpanEnd.value(doc.sheet.CellIndex(c, r)); }
    // Lines belong to grid corners, not cells. At corner (c, r), a is the vertical piece running
    // down from it and b the horizontal piece running right. The right edge of cell (3, 1) is
    // therefore a of corner (4, 1), and its bottom edge is b of corner (3, 2).
    KxIntPair LineStyle(int c, int r) const { return doc.sheet.arrLineStyle.value(doc.sheet.VertexIndex(c, r)); }
    KxIntPair LineColour(int c, int r) const { return doc.sheet.arrLineColor.value(doc.sheet.VertexIndex(c, r)); }
    // Sends one character per call, as single key presses would. Successive calls in one cell join
    // the same undo record until CloseTypingRecord ends it.
    void Type(const QString& text)
    {
        for (const QChar ch : text)
            doc.InsertTypedText(QString(ch));
    }

    CKxbbDoc doc;
};

// Sizes are kept in tenths of a millimetre, so seven millimetres is 70 and thirty is 300.
TEST_F(ReportEditing, ANewReportIsThirtyRowsOfSevenMillimetresByEightColumnsOfThirtyWithSilverLines)
{
    Make(30, 8);
    const CKxbbData& s = doc.sheet;
    ASSERT_EQ(s.nRowNum, 30);
    ASSERT_EQ(s.nColNum, 8);
    EXPECT_EQ(s.arrRowHeight, QList<int>(30, 70));
    EXPECT_EQ(s.arrColWidth, QList<int>(8, 300));
    // Thirty rows have 31 horizontal borders and eight columns have 9 vertical ones, so there is
    // one corner more than cells in each direction.
    ASSERT_EQ(s.arrLineStyle.size(), 31 * 9);
    for (int i = 0; i < s.VertexCount(); ++i) {
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ(s.arrLineStyle.at(i), (KxIntPair{1, 1})) << i;
        EXPECT_EQ(s.arrLineColor.at(i), (KxIntPair{0xC0C0C0, 0xC0C0C0})) << i;
    }
    EXPECT_EQ(s.arrNumFormat.value(0), (KxIntPair{2, 2}));
    EXPECT_EQ(s.arrBkColor.value(0), 0xFFFFFF);
}

TEST_F(ReportEditing, InsertedRowsCopyTheirTemplateAndSpansGrowWithThem)
{
    Make(10, 4);
    doc.sheet.arrRowHeight[3] = 99;
    doc.sheet.arrBkColor[doc.sheet.CellIndex(1, 3)] = 0x00FF00;
    Cell(1, 3, QStringLiteral("row 4"));
    // A vertical span over rows 2-5 (0-based 1-4) in column A.
    for (int r = 1; r <= 4; ++r) {
        // The second half of each pair describes the vertical span and the first half the
        // horizontal one. Every member cell repeats the span's start and end, so an insertion has
        // to update all of them and not just the first.
        doc.sheet.arrAlign[doc.sheet.CellIndex(0, r)] = {0, 4};
        doc.sheet.arrSpanStart[doc.sheet.CellIndex(0, r)] = {0, 1};
        doc.sheet.arrSpanEnd[doc.sheet.CellIndex(0, r)] = {0, 4};
    }
    // The new rows take indexes 3 and 4, and the old row 3 becomes row 5. The insertion point lies
    // inside the span, so its last row moves from 4 to 6 while its start stays at 1.
    doc.InsertRows(3, 2);
    EXPECT_EQ(doc.sheet.nRowNum, 12);
    EXPECT_EQ(doc.sheet.arrRowHeight.mid(3, 3), (QList<int>{99, 99, 99}));
    EXPECT_EQ(doc.sheet.arrBkColor.value(doc.sheet.CellIndex(1, 4)), 0x00FF00) << "the look is copied";
    EXPECT_EQ(Text(1, 3), QString()) << "new cells are empty";
    EXPECT_EQ(Text(1, 5), QStringLiteral("row 4")) << "the old row moved down";
    EXPECT_EQ(doc.sheet.arrNumFormat.value(doc.sheet.CellIndex(1, 3)), (KxIntPair{2, 2}));
    EXPECT_EQ(SpanStart(0, 1), (KxIntPair{0, 1}));
    EXPECT_EQ(SpanEnd(0, 1), (KxIntPair{0, 6})) << "rows 2-5 become 2-7";
    EXPECT_EQ(SpanEnd(0, 6), (KxIntPair{0, 6}));

    // One past the last row appends a copy of it.
    doc.sheet.arrRowHeight[11] = 55;
    // Index 12 equals the row count at this point, the highest position an insertion can take
    // here. There is no row 12 to copy, so row 11 with its height of 55 serves as the template.
    doc.InsertRows(12, 1);
    EXPECT_EQ(doc.sheet.nRowNum, 13);
    EXPECT_EQ(doc.sheet.arrRowHeight.value(12), 55);
    // Thirteen rows and four columns need 14 by 5 corners, so the line lists must grow together
    // with the cell lists.
    EXPECT_EQ(doc.sheet.arrLineStyle.size(), 14 * 5);
}

TEST_F(ReportEditing, InsertedColumnsCopyTheirTemplateAndSpansGrowWithThem)
{
    Make(3, 5);
    doc.sheet.arrColWidth[2] = 123;
    doc.sheet.arrLineStyle[doc.sheet.VertexIndex(2, 1)] = {3, 2};
    Cell(2, 1, QStringLiteral("C2"));
    Cell(4, 2, QStringLiteral("E3"));
    // A 跨栏居中 span over B-D in row 1.
    for (int c = 1; c <= 3; ++c) {
        // The same layout as a vertical span, but held in the first half of each pair: code 6,
        // start column 1 and end column 3 in all three cells.
        const int n = doc.sheet.CellIndex(c, 0);
        doc.sheet.arrAlign[n] = {6, 0};
        doc.sheet.arrSpanStart[n] = {1, 0};
        doc.sheet.arrSpanEnd[n] = {3, 0};
    }
    doc.InsertColumns(2, 2);
    const CKxbbData& s = doc.sheet;
    ASSERT_EQ(s.nColNum, 7);
    // Column 2 with its width of 123 is the template. Its two copies stand at 2 and 3 and the
    // original is now column 4, which gives three columns of 123 in a row.
    EXPECT_EQ(s.arrColWidth, (QList<int>{300, 300, 123, 123, 123, 300, 300}));
    EXPECT_EQ(Text(4, 1), QStringLiteral("C2")) << "the old column moved right";
    EXPECT_EQ(Text(2, 1), QString());
    EXPECT_EQ(Text(6, 2), QStringLiteral("E3"));
    EXPECT_EQ(LineStyle(3, 1), (KxIntPair{3, 2})) << "the vertices copy the template column's";
    EXPECT_EQ(s.arrLineStyle.size(), 4 * 8);
    for (int c = 1; c <= 5; ++c) {
        EXPECT_EQ(Align(c, 0).a, 6) << c;
        EXPECT_EQ(SpanStart(c, 0).a, 1) << c;
        EXPECT_EQ(SpanEnd(c, 0).a, 5) << c << ": B-D becomes B-F";
    }
    EXPECT_EQ(Align(6, 0).a, 0);
}

TEST_F(ReportEditing, DeletedColumnsShrinkASpanAndASpanOfOneColumnTurnsPlain)
{
    // The expected values are read at column 1, the span's first cell, which neither deletion
    // touches. Taking one column moves the end from 4 to 3. Taking three moves it to 1, the same
    // as the start, so the span is dissolved and its pairs return to zero.
    struct Case
    {
        int start, count;
        KxIntPair align, spanStart, spanEnd;
    };
    // A 跨栏居左 span over B-E (1..4) in row 1.
    const Case cases[] = {
        {2, 1, {4, 0}, {1, 0}, {3, 0}}, // deleting C leaves B-D
        {2, 3, {0, 0}, {0, 0}, {0, 0}}, // deleting C-E leaves B alone: 居左
    };
    for (const Case& c : cases) {
        // A deletion changes the sheet for good, so each case builds its own document.
        CKxbbDoc d;
        d.InsertRowsCols(0, 0, 6, 3);
        for (int col = 1; col <= 4; ++col) {
            const int n = d.sheet.CellIndex(col, 1);
            d.sheet.arrAlign[n] = {4, 0};
            d.sheet.arrSpanStart[n] = {1, 0};
            d.sheet.arrSpanEnd[n] = {4, 0};
        }
        // Column 3 ends at 2 in both cases, but by different ways. With one column deleted it lies
        // to the right and shifts left by one; with columns 2 to 4 deleted it lies inside and goes
        // to their start.
        d.sheet.nCurCol = 3;
        d.DeleteCells(c.start, 0, c.count, 0);
        const int n = d.sheet.CellIndex(1, 1);
        EXPECT_EQ(d.sheet.nColNum, 6 - c.count);
        EXPECT_EQ(d.sheet.arrAlign.value(n), c.align) << c.count;
        EXPECT_EQ(d.sheet.arrSpanStart.value(n), c.spanStart) << c.count;
        EXPECT_EQ(d.sheet.arrSpanEnd.value(n), c.spanEnd) << c.count;
        EXPECT_EQ(d.sheet.nCurCol, 2) << "a current cell inside the deletion moves to its start";
    }
}

TEST_F(ReportEditing, DeletingNothingOrTooMuchChangesNothing)
{
    Make(5, 5);
    const CKxbbData before = doc.sheet;
    doc.DeleteCells(1, 1, 0, 0);
    // Five columns counted from column 1 would run past the last one. The request is refused as a
    // whole and not cut to the four columns that exist.
    doc.DeleteCells(1, 1, 5, 0);
    doc.DeleteCells(-1, 0, 1, 0);
    EXPECT_TRUE(doc.sheet.IsSameSizes(before));
    doc.DeleteCells(1, 0, 2, 0);
    EXPECT_EQ(doc.sheet.nColNum, 3);
    EXPECT_EQ(doc.sheet.nRowNum, 5) << "0 rows and 2 columns remove only columns";
    EXPECT_EQ(doc.sheet.arrLineStyle.size(), 6 * 4);
}

TEST_F(ReportEditing, AligningABlockSpansItAndAPlainCodeOnAMemberDissolvesTheWholeSpan)
{
    Make(4, 6);
    // 跨栏居中 on one cell is plain 居中.
    EXPECT_TRUE(doc.AlignCommand(6));
    EXPECT_EQ(Align(0, 0), (KxIntPair{2, 0}));

    Select(1, 1, 3, 1);
    EXPECT_TRUE(doc.AlignCommand(6));
    for (int c = 1; c <= 3; ++c) {
        EXPECT_EQ(Align(c, 1), (KxIntPair{6, 0}));
        EXPECT_EQ(SpanStart(c, 1).a, 1);
        EXPECT_EQ(SpanEnd(c, 1).a, 3);
    }
    // 居左 on one member: every cell of the span goes back to 0 before the cell takes 居左.
    doc.sheet.nInputState = 0;
    doc.sheet.nCurCol = 2;
    doc.sheet.nCurRow = 1;
    // With input state 0 the command acts on the current cell alone, here the middle of the span.
    // Clearing only that cell would leave its neighbours pointing at a span that no longer holds
    // together.
    EXPECT_TRUE(doc.AlignCommand(1));
    EXPECT_EQ(Align(1, 1), (KxIntPair{0, 0}));
    EXPECT_EQ(Align(2, 1), (KxIntPair{1, 0}));
    EXPECT_EQ(Align(3, 1), (KxIntPair{0, 0}));
    EXPECT_EQ(SpanEnd(3, 1), (KxIntPair{0, 0}));

    // The same code again changes nothing and files nothing.
    const int records = int(doc.UndoRecords().size());
    EXPECT_FALSE(doc.AlignCommand(1));
    EXPECT_EQ(doc.UndoRecords().size(), records);

    // Spanning codes refuse a selection of several blocks.
    Select(0, 2, 1, 2);
    // arrSelRanges holds the blocks selected besides the one between anchor and end, so a single
    // entry already makes the selection a multiple one.
    doc.sheet.arrSelRanges = {KxIntRect{4, 3, 5, 3}};
    EXPECT_FALSE(doc.AlignCommand(6));
    EXPECT_EQ(Align(0, 2).a, 0);
}

TEST_F(ReportEditing, ThickFrameThinGridOnABlockLeavesTheNeighboursAlone)
{
    Make(6, 6);
    Select(1, 1, 3, 3);
    EXPECT_TRUE(doc.ApplyLineCommand(CKxbbDoc::MakeLinePreset(0)));
    // The index i is a row for the vertical edges and a column for the horizontal ones, which
    // works because the block is square, 1 to 3 both ways.
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(LineStyle(1, i).a, 2) << "left edge";
        EXPECT_EQ(LineStyle(4, i).a, 2) << "right edge";
        EXPECT_EQ(LineStyle(i, 1).b, 2) << "top edge";
        EXPECT_EQ(LineStyle(i, 4).b, 2) << "bottom edge";
        EXPECT_EQ(LineColour(1, i).a, 0);
        EXPECT_EQ(LineStyle(2, i).a, 1) << "inner vertical";
        EXPECT_EQ(LineColour(2, i).a, 0) << "inner lines black";
        EXPECT_EQ(LineStyle(i, 2).b, 1) << "inner horizontal";
    }
    EXPECT_EQ(LineColour(0, 1).a, 0xC0C0C0) << "outside the block";
    EXPECT_EQ(LineColour(1, 0).b, 0xC0C0C0);
    EXPECT_EQ(LineStyle(5, 2), (KxIntPair{1, 1}));

    // The state reads back what was set; a second press changes nothing and files nothing.
    KxLineState st;
    // In the line state, entry 0 is the left edge and entry 4 the inner grid. An entry marked as
    // not known means that its lines differ or that there is no such grid to report.
    ASSERT_TRUE(doc.GetLineState(st));
    EXPECT_EQ(st.style[0], 2);
    EXPECT_TRUE(st.styleKnown[4]);
    EXPECT_EQ(st.style[4], 1);
    const int records = int(doc.UndoRecords().size());
    EXPECT_FALSE(doc.ApplyLineCommand(CKxbbDoc::MakeLinePreset(0)));
    EXPECT_EQ(doc.UndoRecords().size(), records);

    // 去掉边框线 takes the inner lines away too and keeps the frame colours.
    doc.sheet.arrLineColor[doc.sheet.VertexIndex(1, 2)].a = 0x0000FF;
    EXPECT_TRUE(doc.ApplyLineCommand(CKxbbDoc::MakeLinePreset(8)));
    EXPECT_EQ(LineStyle(1, 2).a, 0);
    EXPECT_EQ(LineStyle(2, 2).a, 0);
    EXPECT_EQ(LineColour(1, 2).a, 0x0000FF);

    // Undo brings the thick frame back.
    ASSERT_TRUE(doc.UndoRedo(true));
    // The repeated press filed no record, so the newest one belongs to the removal of the lines,
    // and a single undo is enough.
    EXPECT_EQ(LineStyle(1, 2).a, 2);
}

TEST_F(ReportEditing, LineStateOfSmallAndMixedBlocks)
{
    Make(4, 4);
    KxLineState st;
    ASSERT_TRUE(doc.GetLineState(st));
    EXPECT_FALSE(st.styleKnown[4]) << "one cell has no grid";
    Select(0, 0, 1, 1);
    ASSERT_TRUE(doc.GetLineState(st));
    EXPECT_FALSE(st.styleKnown[4]) << "two by two reports the grid as unknown too";
    // The left edge of this block has two pieces, at corners (0, 0) and (0, 1). Their styles are
    // now 1 and 3, so no single style can be reported, while their colour is still the same.
    doc.sheet.arrLineStyle[doc.sheet.VertexIndex(0, 1)].a = 3;
    ASSERT_TRUE(doc.GetLineState(st));
    EXPECT_FALSE(st.styleKnown[0]) << "mixed left edges";
    EXPECT_TRUE(st.colourKnown[0]);
    // Keeping the left edge leaves each line its own style.
    st.style[1] = 2;
    // The state still marks the left style as unknown, and applying it skips such an entry.
    // Otherwise the differing styles 1 and 3 would be overwritten by one value.
    EXPECT_TRUE(doc.ApplyLineCommand(st));
    EXPECT_EQ(LineStyle(0, 1).a, 3);
    EXPECT_EQ(LineStyle(0, 0).a, 1);
    doc.sheet.arrSelRanges = {KxIntRect{3, 3, 3, 3}};
    EXPECT_FALSE(doc.GetLineState(st)) << "several blocks refuse the line commands";
}

TEST_F(ReportEditing, TextFormatStoresMinusOneAndAnUnchangedFormatFilesNothing)
{
    Make(3, 3);
    Select(0, 0, 1, 1);
    EXPECT_TRUE(doc.NumberFormatCommand(-1, 0));
    // A first value of -1 marks the cell as text. A new cell has {2, 2} instead, which shows
    // 1234.5 as 1,234.50.
    EXPECT_EQ(doc.sheet.arrNumFormat.value(doc.sheet.CellIndex(1, 1)), (KxIntPair{-1, 0}));
    EXPECT_EQ(doc.sheet.arrNumFormat.value(doc.sheet.CellIndex(2, 2)), (KxIntPair{2, 2}));
    const int records = int(doc.UndoRecords().size());
    EXPECT_FALSE(doc.NumberFormatCommand(-1, 0));
    EXPECT_EQ(doc.UndoRecords().size(), records);
    // A text cell shows a number as typed; undo brings the decimals back.
    Cell(1, 1, QStringLiteral("1234.5"));
    EXPECT_EQ(doc.GetDisplayText(1, 1, true, true), QStringLiteral("1234.5"));
    // The cell text was written directly after the format change, so undo takes back only the
    // format and the number stays in the cell.
    ASSERT_TRUE(doc.UndoRedo(true));
    EXPECT_EQ(doc.GetDisplayText(1, 1, true, true), QStringLiteral("1,234.50"));
    KxIntPair pair;
    bool uniform = false;
    doc.GetSelectionNumberFormat(pair, uniform);
    EXPECT_TRUE(uniform);
    doc.sheet.arrNumFormat[doc.sheet.CellIndex(1, 0)] = {0, 3};
    doc.GetSelectionNumberFormat(pair, uniform);
    EXPECT_FALSE(uniform);
}

TEST_F(ReportEditing, TheTwentyFirstChangeDropsTheFirstAndItsSnapshot)
{
    Make(3, 3);
    // The new report's own insertion is the first record: a structure change.
    ASSERT_EQ(doc.UndoRecords().size(), 1);
    ASSERT_EQ(doc.UndoSnapshots().size(), 1);
    // Together with the insertion made by Make this gives 21 changes, one above the limit of 20,
    // so the oldest record is dropped.
    for (int i = 0; i < 20; ++i) {
        doc.sheet.nCurCol = i % 3;
        doc.sheet.nCurRow = 0;
        doc.InsertTypedText(QStringLiteral("x"));
        doc.CloseTypingRecord();
    }
    EXPECT_EQ(doc.UndoRecords().size(), 20);
    // Snapshots are kept apart from the records, so dropping a structure record has to drop its
    // snapshot as well, or the two lists would no longer match.
    EXPECT_EQ(doc.UndoSnapshots().size(), 0) << "the structure record's snapshot went with it";
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(doc.UndoRedo(true));
    EXPECT_FALSE(doc.UndoRedo(true));
    EXPECT_EQ(doc.sheet.nRowNum, 3) << "the first change can no longer be undone";
    EXPECT_EQ(doc.RedoRecords().size(), 20);
}

TEST_F(ReportEditing, TenTypedCharactersUndoAtOnceAndRedoWritesThemIntoTheSameCell)
{
    Make(3, 3);
    doc.sheet.nCurCol = 1;
    doc.sheet.nCurRow = 2;
    const int before = int(doc.UndoRecords().size());
    Type(QStringLiteral("0123456789"));
    // All ten characters share one record, so one undo removes them together.
    EXPECT_EQ(doc.UndoRecords().size(), before + 1);
    EXPECT_EQ(Text(1, 2), QStringLiteral("0123456789"));
    // The user moves on; undo puts the text back and makes the cell current.
    doc.CloseTypingRecord();
    doc.sheet.nCurCol = 0;
    doc.sheet.nCurRow = 0;
    ASSERT_TRUE(doc.UndoRedo(true));
    EXPECT_EQ(Text(1, 2), QString());
    EXPECT_EQ(doc.sheet.nCurCol, 1);
    EXPECT_EQ(doc.sheet.nCurRow, 2);
    ASSERT_TRUE(doc.UndoRedo(false));
    EXPECT_EQ(Text(1, 2), QStringLiteral("0123456789"));
    // A calculator's result files a record of its own.
    doc.SetCellTextFromTool(QStringLiteral("42"));
    // Undo and redo have left one record for the typing, and the tool's result adds a second
    // instead of joining it, although the cell is the same.
    EXPECT_EQ(doc.UndoRecords().size(), before + 2);
}

TEST_F(ReportEditing, ABlockOfCalculatedValuesIsUndoneWhereItWasWhateverTheCurrentCell)
{
    Make(4, 4);
    const CKxbbData before = doc.sheet;
    Cell(2, 1, QStringLiteral("12"));
    Cell(3, 2, QStringLiteral("34"));
    KxIntRect rect;
    CUndoRecord record;
    // Kind 102 is a block of texts. The next two values hold its left column and top row, filled
    // in below once the comparison has found them.
    record.values = {102, 0, 0, 0, 0};
    // Compares the sheet with the earlier copy and sets rect to the area that differs. The changed
    // cells (2, 1) and (3, 2) give a corner at column 2, row 1.
    record.text = doc.sheet.CompareBlockText(before, rect);
    record.values[1] = rect.left;
    record.values[2] = rect.top;
    // The current cell is moved away on purpose, so the undo can only succeed by using the
    // position stored in the record.
    doc.sheet.nCurCol = doc.sheet.nCurRow = 0;
    const int changes = doc.ChangeCount(1);
    // The texts are already in the sheet, so this only files the change and raises the change
    // count.
    doc.AddUndoRecord(record);
    EXPECT_EQ(doc.ChangeCount(1), changes + 1);
    EXPECT_TRUE(doc.IsModified());
    ASSERT_TRUE(doc.UndoRedo(true));
    EXPECT_EQ(Text(2, 1), QString());
    EXPECT_EQ(Text(3, 2), QString());
    EXPECT_EQ(doc.sheet.nCurCol, 2) << "the block's corner becomes current";
    ASSERT_EQ(doc.RedoRecords().size(), 1);
    EXPECT_EQ(doc.RedoRecords().first().Kind(), 102);
    ASSERT_TRUE(doc.UndoRedo(false));
    EXPECT_EQ(Text(3, 2), QStringLiteral("34"));
}

TEST_F(ReportEditing, UndoingAnInsertionAfterASaveLogsTheInverseDeletion)
{
    Make(4, 4);
    doc.InsertRowsCols(1, 2, 0, 3);
    EXPECT_EQ(doc.sheet.nRowNum, 7);
    // What a save does to the log.
    const_cast<QList<std::array<int, 4>>&>(doc.StructureLog()).clear();
    ASSERT_TRUE(doc.UndoRedo(true));
    EXPECT_EQ(doc.sheet.nRowNum, 4);
    ASSERT_EQ(doc.StructureLog().size(), 1);
    // An entry holds column, row, columns and rows, with a negative count for a deletion. Undoing
    // three rows inserted at row 2 is logged as -3 rows there, because the log was emptied after
    // the insertion itself.
    EXPECT_EQ(doc.StructureLog().first(), (std::array<int, 4>{1, 2, 0, -3}));
    ASSERT_TRUE(doc.UndoRedo(false));
    EXPECT_EQ(doc.sheet.nRowNum, 7);
    EXPECT_EQ(doc.StructureLog().size(), 2);
}

TEST_F(ReportEditing, CaretEditingWalksWholeCharacters)
{
    Make(2, 2);
    // The caret counts bytes of a double-byte text, not QChars. The two letters take one each and
    // the Chinese character two, so the end of this text is 4 although the string has three
    // QChars.
    const QString text = QStringLiteral("ab") + QString::fromUtf8("汉");
    Cell(0, 0, text);
    // Backspace at 0 changes nothing and files nothing.
    const int records = int(doc.UndoRecords().size());
    doc.sheet.nCaret = 0;
    EXPECT_FALSE(doc.DeleteChar(-1));
    EXPECT_EQ(doc.UndoRecords().size(), records);
    // Backspace after the two-byte character takes both bytes.
    doc.sheet.nCaret = 4;
    EXPECT_TRUE(doc.DeleteChar(-1));
    EXPECT_EQ(Text(0, 0), QStringLiteral("ab"));
    EXPECT_EQ(doc.sheet.nCaret, 2);
    EXPECT_EQ(doc.UndoRecords().size(), records + 1);
    doc.sheet.nCaret = 0;
    EXPECT_TRUE(doc.DeleteChar(1));
    EXPECT_EQ(Text(0, 0), QStringLiteral("b"));

    // Inserting at 0 of a text that begins with a colour goes after the code.
    QString coloured = kEditEsc + QStringLiteral("Q255") + kEditFs + QStringLiteral("xy");
    int caret = 0;
    // Codes do not count in the caret position. Position 0 is therefore right before the x, and
    // after the insertion the caret is 1, however long the code in front is.
    CKxbbDoc::InsertTextAtCaret(coloured, QStringLiteral("N"), caret);
    EXPECT_EQ(coloured, kEditEsc + QStringLiteral("Q255") + kEditFs + QStringLiteral("Nxy"));
    EXPECT_EQ(caret, 1);
    // Codes after the last visible byte go when the text is tidied.
    EXPECT_EQ(CKxbbDoc::NormalizeCodes(QStringLiteral("ab") + kEditEsc + QStringLiteral("G")), QStringLiteral("ab"));
    // G and H with no visible text between them have no effect, so both are removed.
    EXPECT_EQ(CKxbbDoc::NormalizeCodes(kEditEsc + QStringLiteral("G") + kEditEsc + QStringLiteral("Hab")), QStringLiteral("ab"));
}

TEST_F(ReportEditing, BoldOnTheMiddleWordWritesCodesAroundItOnlyOnce)
{
    Make(2, 2);
    Cell(0, 0, QStringLiteral("one two three"));
    doc.sheet.nInputState = 1;
    doc.sheet.nTextSelStart = 4;
    // The end is exclusive. With "one " taking positions 0 to 3, the range from 4 to 7 covers
    // exactly the word "two".
    doc.sheet.nTextSelEnd = 7;
    KxTextStyle style = CKxbbDoc::DefaultStyle();
    style.font.lfWeight = 700;
    const QString bold = kEditEsc + QStringLiteral("G");
    EXPECT_FALSE(doc.ApplyFontToSelection(style, bold)) << "a change inside the cell";
    EXPECT_EQ(Text(0, 0), QStringLiteral("one ") + bold + QStringLiteral("two") + kEditEsc + QStringLiteral("H three"));
    const int records = int(doc.UndoRecords().size());
    // The selection still covers the same word, since its positions ignore the codes just written.
    // Applying the style must find the word already bold and not nest a second pair of codes.
    doc.ApplyFontToSelection(style, bold);
    EXPECT_EQ(Text(0, 0), QStringLiteral("one ") + bold + QStringLiteral("two") + kEditEsc + QStringLiteral("H three"));
    EXPECT_EQ(doc.UndoRecords().size(), records) << "bold again changes nothing";
    KxTextStyle state;
    QString mixed;
    doc.GetSelectionFontState(state, mixed);
    EXPECT_EQ(state.font.lfWeight, 700);
    EXPECT_TRUE(mixed.isEmpty());

    // A block takes the style on the master texts whatever mode is current.
    Cell(1, 1, QStringLiteral("m") + QChar(1) + QStringLiteral("f"));
    doc.nEditMode = 1;
    Select(1, 1, 1, 1);
    // The result is true for a block and false for a change inside a cell, so false does not mean
    // here that nothing was changed.
    EXPECT_TRUE(doc.ApplyFontToSelection(style, bold));
    // The code goes once to the front of the whole stored text, before the part ahead of the
    // separator character, and is not repeated after it.
    EXPECT_EQ(Text(1, 1), bold + QStringLiteral("m") + QChar(1) + QStringLiteral("f"));
}

TEST_F(ReportEditing, DistributedTextGetsGapsBetweenUnits)
{
    struct Case
    {
        const char* text;
        int gaps;
    };
    const Case cases[] = {
        {"报 表", 1},   // two characters and a space: one gap
        {"报表汇", 2},  // three two-byte characters: two gaps
        {"ab 汉", 1},   // two letters as one unit, a single gap for the space
        {"abc", 0},
    };
    for (const Case& c : cases) {
        QString text = QString::fromUtf8(c.text);
        // The call rewrites its argument and returns the number of gaps. A space turns into a gap
        // code and adds no second one beside it, and neighbouring Latin letters stay together as
        // one unit.
        EXPECT_EQ(CKxbbDoc::PrepareDistributedText(text), c.gaps) << c.text;
        EXPECT_EQ(text.count(kEditEsc + QStringLiteral("I")), c.gaps) << c.text;
        EXPECT_FALSE(text.contains(QLatin1Char(' '))) << c.text;
    }
    QString t = QString::fromUtf8("报 表");
    CKxbbDoc::PrepareDistributedText(t);
    EXPECT_EQ(t, QString::fromUtf8("报") + kEditEsc + QStringLiteral("I") + QString::fromUtf8("表"));
}

TEST_F(ReportEditing, CopyingABlockGivesTabsAndLineEndsAndPastingBackKeepsTheCodes)
{
    Make(4, 5);
    const QString bold = kEditEsc + QStringLiteral("G");
    const QStringList texts = {QStringLiteral("a"), bold + QStringLiteral("b"), QStringLiteral("c"),
                               QStringLiteral("d"), QStringLiteral("e"), QStringLiteral("f")};
    for (int i = 0; i < 6; ++i)
        Cell(i % 3, i / 3, texts.at(i));
    Select(0, 0, 2, 1);
    QString rich;
    bool block = false;
    const QString plain = doc.CopySelectionText(&rich, &block);
    EXPECT_TRUE(block);
    // The plain copy drops the bold code and ends every row with a line end, the last one
    // included.
    EXPECT_EQ(plain, QStringLiteral("a\tb\tc\nd\te\tf\n"));

    // Another report: the same plain text pastes the rich copy.
    CKxbbDoc other;
    other.OnNewDocument();
    other.InsertRowsCols(0, 0, 3, 3);
    other.sheet.nCurCol = 1;
    other.sheet.nCurRow = 1;
    QString clip = rich;
    // The plain text is what ties the clipboard to the rich copy. As it matches, the cells are
    // filled from the rich copy and keep their codes. Pasting starts at column 1 of three, so only
    // a and b of the first row fit.
    EXPECT_TRUE(other.PasteText(plain, clip));
    EXPECT_EQ(other.sheet.arrCellText.value(other.sheet.CellIndex(2, 1)), bold + QStringLiteral("b"));
    EXPECT_EQ(other.sheet.arrCellText.value(other.sheet.CellIndex(1, 2)), QStringLiteral("d"));
    // The block is cut at the last column.
    EXPECT_EQ(other.sheet.nColNum, 3);
    // Pasting the same again changes no cell and files nothing.
    const int records = int(other.UndoRecords().size());
    // The result is true although no cell changed, so it reports that the paste was handled, not
    // that anything was modified.
    EXPECT_TRUE(other.PasteText(plain, clip));
    EXPECT_EQ(other.UndoRecords().size(), records);

    // A clipboard changed by another program pastes plain text and forgets the rich copy.
    QString stale = rich;
    other.sheet.nCurCol = other.sheet.nCurRow = 0;
    // The text no longer matches the rich copy. PasteText empties the string passed to it, so a
    // later paste cannot bring back the old block.
    EXPECT_TRUE(other.PasteText(QStringLiteral("x\ty\n"), stale));
    EXPECT_TRUE(stale.isEmpty());
    EXPECT_EQ(other.sheet.arrCellText.value(1), QStringLiteral("y"));

    // A paste while a block is selected only ends the selection.
    other.sheet.nInputState = 2;
    other.sheet.ptSelEnd = {2, 2};
    const QString keep = other.sheet.arrCellText.value(0);
    EXPECT_FALSE(other.PasteText(QStringLiteral("zz"), stale));
    EXPECT_EQ(other.sheet.nInputState, 0);
    EXPECT_EQ(other.sheet.arrCellText.value(0), keep);
    // The selection has ended, so the same call now pastes. A single text without tabs goes in at
    // the caret, in front of the x already there.
    EXPECT_TRUE(other.PasteText(QStringLiteral("zz"), stale));
    EXPECT_EQ(other.sheet.arrCellText.value(0), QStringLiteral("zzx"));
}

TEST_F(ReportEditing, SelectedNumbersJoinIntoASum)
{
    Make(3, 3);
    Cell(0, 0, QStringLiteral("1,000"));
    Cell(1, 0, QStringLiteral("-5"));
    Cell(2, 0, QStringLiteral("2.5"));
    Cell(0, 1, QStringLiteral("text"));
    EXPECT_EQ(doc.GetSelectionSumText(), QString()) << "no selection";
    Select(0, 0, 2, 1);
    // Thousands separators are dropped, and text and empty cells are skipped. A negative number
    // brings its own sign, so no plus is put before -5.
    EXPECT_EQ(doc.GetSelectionSumText(), QStringLiteral("1000-5+2.5"));
}

TEST_F(ReportEditing, SelectionTestsCoverRowAndColumnHeaders)
{
    Make(5, 4);
    Select(0, 3, 3, 3);
    // Column -1 stands for the row header and row -1 for the column header. The header counts as
    // selected only when the block covers all four columns.
    EXPECT_TRUE(doc.IsCellSelected(-1, 3)) << "the whole row";
    EXPECT_FALSE(doc.IsCellSelected(2, -1));
    doc.sheet.ptSelAnchor = {1, 3};
    EXPECT_FALSE(doc.IsCellSelected(-1, 3)) << "only while the block spans every column";
    // Ctrl adds blocks.
    Select(0, 0, 0, 0);
    // Keeps the first block as an extra one and starts a new block at (2, 2). The cell (1, 1)
    // between them must not become selected.
    doc.BeginCtrlSelection(2, 2, false, true);
    doc.sheet.ptSelEnd = {2, 2};
    EXPECT_TRUE(doc.IsCellSelected(0, 0));
    EXPECT_TRUE(doc.IsCellSelected(2, 2));
    EXPECT_FALSE(doc.IsCellSelected(1, 1));
    // A block running past the sheet is pulled back on that end only.
    doc.sheet.ptSelEnd = {2, 40};
    doc.ClampSelection();
    // Five rows end at index 4, so 40 becomes 4 while the column, which is within the sheet,
    // stays.
    EXPECT_EQ(doc.sheet.ptSelEnd, (KxIntPair{2, 4}));
    EXPECT_EQ(doc.sheet.ptSelAnchor, (KxIntPair{2, 2}));
}

TEST_F(ReportEditing, SizesAreSetByRangeAndByPixelsForTheWholeSelection)
{
    Make(6, 4);
    // The rectangle is left, top, right, bottom with both ends included: columns 1 and 2 get a
    // width of 2000 and rows 1 to 3 a height of 0, which is accepted as a size.
    EXPECT_TRUE(doc.SetSizesCommand({1, 1, 2, 3}, 2000, 0, true, true));
    EXPECT_EQ(doc.sheet.arrColWidth, (QList<int>{300, 2000, 2000, 300}));
    EXPECT_EQ(doc.sheet.arrRowHeight.mid(0, 5), (QList<int>{70, 0, 0, 0, 70}));
    EXPECT_FALSE(doc.SetSizesCommand({1, 1, 2, 3}, 2000, 0, true, true)) << "nothing changed";
    ASSERT_TRUE(doc.UndoRedo(true));
    EXPECT_EQ(doc.sheet.arrColWidth, (QList<int>(4, 300)));
    // A drag on a row header inside a block made from the bottom up sizes every row of it.
    Select(0, 4, 3, 2);
    doc.sheet.ptSelAnchor = {0, 4};
    doc.sheet.ptSelEnd = {3, 2};
    // Column -1 says that a row header was dragged, here that of row 3. The 38 pixels are divided
    // by 0.379147 pixels per tenth of a millimetre, giving 100.2, and the fraction is cut off to
    // 100.
    doc.ApplySizeToSelection(-1, 3, 38);
    for (int r = 2; r <= 4; ++r)
        EXPECT_EQ(doc.sheet.arrRowHeight.value(r), int(38 / 0.379147)) << r;
}

} // namespace
