// The editing operations of the report document: undo and redo, the selection, lines and
// backgrounds, rows and columns, sizes, alignment and spans, number formats, typing, the
// formula dialogs' results and the clipboard texts. The window calls these and redraws.

#include "KxbbDoc.h"

#include "KxNumber.h"
#include "KxText.h"

#include <QTextStream>

#include <cmath>
#include <cstdlib>

namespace {

// Makes `index` usable before a write: a list of 3 entries and index 5 gets three copies of
// `value` appended, and entries already there stay as they are. A negative index appends nothing,
// so callers must turn it away before they use it.
template <class T> void EditGrowTo(QList<T>& list, int index, T value = T())
{
    while (list.size() <= index)
        list.append(value);
}

// Reads the number lines that the Diff functions and the number format commands write, one list of
// numbers per line. Blank lines and doubled or trailing spaces yield nothing, and a word that is
// no number becomes 0. The numbers are read as 64 bits and then cut to int, because toInt would
// turn a value beyond the int range into 0. Line lengths are not checked here; the Apply functions
// do that.
QList<QList<int>> EditParseLines(const QString& text)
{
    QList<QList<int>> lines;
    const QStringList rows = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& row : rows) {
        QList<int> numbers;
        for (const QString& n : row.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            numbers.append(int(n.toLongLong()));
        lines.append(numbers);
    }
    return lines;
}

} // namespace

// ----- Undo and redo ------------------------------------------------------------------------------

bool CKxbbDoc::PopUndoRecord(CUndoRecord& record, bool fromUndo)
{
    // Takes only the record itself. The sheet snapshot that belongs to a kind 10 record stays in
    // its own list until UndoRedo takes it. With an empty list `record` is left untouched.
    QList<CUndoRecord>& list = fromUndo ? m_undo : m_redo;
    if (list.isEmpty())
        return false;
    record = list.takeLast();
    return true;
}

// Ends a typing run by turning the newest record from kind 1 into kind 0. InsertTypedText extends
// only a kind 1 record, so the next key typed files a new one. Undoing is unaffected, since
// UndoRedo treats both kinds alike.
void CKxbbDoc::CloseTypingRecord()
{
    if (!m_undo.isEmpty() && m_undo.last().Kind() == 1)
        m_undo.last().values[0] = 0;
}

// Snapshots and kind 10 records are paired by order alone: UndoRedo takes the last snapshot for
// the last kind 10 record. Whoever files such a record must therefore push exactly one snapshot
// for it, taken before the sheet changes.
void CKxbbDoc::PushSheetSnapshot(bool toUndo, const CKxbbData& data)
{
    (toUndo ? m_undoSheets : m_redoSheets).append(data);
}

// Applies the newest record of one list and files its opposite on the other, so the same branches
// serve undo and redo. The opposites are filed with clearRedo false, because otherwise one undo
// would throw away the redo steps still waiting. TRUE means that a record was taken, even when
// applying it changed nothing.
bool CKxbbDoc::UndoRedo(bool fromUndo)
{
    CUndoRecord record;
    if (!PopUndoRecord(record, fromUndo))
        return false;
    // The mode comes first because AddUndoRecord notes the current edit mode in the opposite
    // record. Undo and redo of one change thus both run in the mode it was made in.
    nEditMode = record.Mode();
    const bool toUndo = !fromUndo;
    switch (record.Kind()) {
    case 0:
    case 1: {
        sheet.ResizeArrays();
        const int n = sheet.CellIndex(record.Column(), record.Row());
        // A record for a cell outside the sheet is used up without an opposite.
        if (!sheet.IsCell(record.Column(), record.Row()))
            return true;
        // The record holds the whole stored text of the cell, not just the part shown in one edit
        // mode, so the other parts come back unchanged too. The text it replaces goes into the
        // same record, which then serves the opposite direction.
        const QString replaced = sheet.arrCellText.at(n);
        sheet.arrCellText[n] = record.text;
        sheet.nCurCol = record.Column();
        sheet.nCurRow = record.Row();
        sheet.nCaret = record.Caret();
        sheet.nInputState = 0;
        sheet.ptSelAnchor = sheet.ptSelEnd = {sheet.nCurCol, sheet.nCurRow};
        record.text = replaced;
        AddUndoRecord(record, true, toUndo, false);
        break;
    }
    case 2:
    case 102:
    case 103: {
        // The block is written with its top left corner at the record's cell. The call hands back
        // the texts it replaced, in the same form, as the text of the opposite record. An empty
        // result means there is nothing to take back, so no record is filed and the selection
        // stays.
        const QString opposite = sheet.WriteBlockText(record.text, record.Column(), record.Row());
        if (!opposite.isEmpty()) {
            sheet.nCurCol = record.Column();
            sheet.nCurRow = record.Row();
            sheet.ptSelAnchor = sheet.ptSelEnd = {sheet.nCurCol, sheet.nCurRow};
            sheet.nInputState = 0;
            sheet.arrSelRanges.clear();
            record.text = opposite;
            AddUndoRecord(record, false, toUndo, false);
        }
        break;
    }
    case 3: {
        // The opposite is found by comparing before and after. If the record says column 2 was 300
        // wide and it is 400 now, ApplySizes sets 300 and DiffSizes then notes the 400 for the
        // other list. The copies must be taken before applying; Qt's lists share their data until
        // one is written, so they cost little. Kinds 4 and 5 work the same way.
        const QList<int> widths = sheet.arrColWidth, heights = sheet.arrRowHeight;
        ApplySizes(record);
        CUndoRecord back = record;
        if (DiffSizes(widths, heights, back))
            AddUndoRecord(back, true, toUndo, false);
        break;
    }
    case 4: {
        const auto a = sheet.arrAlign, s = sheet.arrSpanStart, e = sheet.arrSpanEnd;
        ApplyAlignment(record);
        CUndoRecord back = record;
        if (DiffAlignment(a, s, e, back))
            AddUndoRecord(back, true, toUndo, false);
        break;
    }
    case 5: {
        const auto st = sheet.arrLineStyle, co = sheet.arrLineColor;
        const auto bk = sheet.arrBkColor;
        ApplyLines(record);
        CUndoRecord back = record;
        if (DiffLines(st, co, bk, back))
            AddUndoRecord(back, true, toUndo, false);
        break;
    }
    case 6: {
        const QString opposite = ApplyFormatRecord(record.text);
        if (!opposite.isEmpty()) {
            record.text = opposite;
            AddUndoRecord(record, true, toUndo, false);
        }
        break;
    }
    case 10: {
        // The text holds start column, start row, column count and row count, with negative counts
        // for a deletion. Missing numbers are filled with 0, so the four reads below stay within
        // the list.
        QList<int> n;
        for (const QString& v : record.text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            n.append(v.toInt());
        while (n.size() < 4)
            n.append(0);
        CKxbbData snapshot;
        if (fromUndo) {
            if (m_undoSheets.isEmpty())
                return true;
            snapshot = m_undoSheets.takeLast();
            // Undoing normally takes the change back out of the structure log. When the log is
            // empty it no longer holds the change, so the reverse is logged instead: two rows
            // inserted at row 5, {0, 5, 0, 2}, become {0, 5, 0, -2}.
            if (m_structureLog.isEmpty())
                m_structureLog.append({n[0], n[1], -n[2], -n[3]});
            else
                m_structureLog.removeLast();
            // The sheet as it stands must be kept before the snapshot replaces it, as it is the
            // state that redo brings back.
            m_redoSheets.append(sheet);
        } else {
            if (m_redoSheets.isEmpty())
                return true;
            snapshot = m_redoSheets.takeLast();
            // The record's text is passed between the lists unchanged, so its signs keep
            // describing the original command. A redo can therefore log the four numbers as they
            // are.
            m_structureLog.append({n[0], n[1], n[2], n[3]});
            m_undoSheets.append(sheet);
        }
        sheet = snapshot;
        sheet.varList = snapshot.varList;
        AddUndoRecord(record, true, toUndo, false);
        break;
    }
    default:
        break;
    }
    return true;
}

bool CKxbbDoc::DiffSizes(const QList<int>& oldWidths, const QList<int>& oldHeights, CUndoRecord& record) const
{
    // Writes the old value of every size that differs, as "0 column width" or "1 row height". The
    // lists may differ in length: value() gives 0 past the end, so an added entry is recorded with
    // the old size 0. Without a difference the record is left alone; otherwise only its kind and
    // text are set, and the position is for the caller to fill.
    QString text;
    const int cols = int(qMax(oldWidths.size(), sheet.arrColWidth.size()));
    for (int c = 0; c < cols; ++c)
        if (oldWidths.value(c) != sheet.arrColWidth.value(c))
            text += QStringLiteral("0 %1 %2\n").arg(c).arg(oldWidths.value(c));
    const int rows = int(qMax(oldHeights.size(), sheet.arrRowHeight.size()));
    for (int r = 0; r < rows; ++r)
        if (oldHeights.value(r) != sheet.arrRowHeight.value(r))
            text += QStringLiteral("1 %1 %2\n").arg(r).arg(oldHeights.value(r));
    if (text.isEmpty())
        return false;
    record.values[0] = 3;
    record.text = text;
    return true;
}

bool CKxbbDoc::DiffAlignment(const QList<KxIntPair>& oldAlign, const QList<KxIntPair>& oldStart,
                             const QList<KxIntPair>& oldEnd, CUndoRecord& record) const
{
    // The first number names the list: 0 alignment codes, 1 span starts, 2 span ends. The second
    // is the cell's index in the array, so a record fits only a sheet with the same number of
    // columns. Taking records back newest first keeps to that, since a later insertion or deletion
    // of columns is undone before this record's turn.
    QString text;
    const int cells = int(qMax(oldAlign.size(), sheet.arrAlign.size()));
    for (int i = 0; i < cells; ++i) {
        if (oldAlign.value(i) != sheet.arrAlign.value(i))
            text += QStringLiteral("0 %1 %2 %3\n").arg(i).arg(oldAlign.value(i).a).arg(oldAlign.value(i).b);
        if (oldStart.value(i) != sheet.arrSpanStart.value(i))
            text += QStringLiteral("1 %1 %2 %3\n").arg(i).arg(oldStart.value(i).a).arg(oldStart.value(i).b);
        if (oldEnd.value(i) != sheet.arrSpanEnd.value(i))
            text += QStringLiteral("2 %1 %2 %3\n").arg(i).arg(oldEnd.value(i).a).arg(oldEnd.value(i).b);
    }
    if (text.isEmpty())
        return false;
    record.values[0] = 4;
    record.text = text;
    return true;
}

bool CKxbbDoc::DiffLines(const QList<KxIntPair>& oldStyles, const QList<KxIntPair>& oldColours,
                         const QList<int>& oldBackgrounds, CUndoRecord& record) const
{
    QString text;
    // Line styles and colours belong to the grid's vertices, one more per row than there are
    // columns, while backgrounds belong to cells. The two index ranges differ, hence the separate
    // loops.
    const int vertices = int(qMax(oldStyles.size(), sheet.arrLineStyle.size()));
    for (int i = 0; i < vertices; ++i) {
        if (oldStyles.value(i) != sheet.arrLineStyle.value(i))
            text += QStringLiteral("0 %1 %2 %3\n").arg(i).arg(oldStyles.value(i).a).arg(oldStyles.value(i).b);
        if (oldColours.value(i) != sheet.arrLineColor.value(i))
            text += QStringLiteral("1 %1 %2 %3\n").arg(i).arg(oldColours.value(i).a).arg(oldColours.value(i).b);
    }
    const int cells = int(qMax(oldBackgrounds.size(), sheet.arrBkColor.size()));
    // The closing 0 of a background line carries no value. It brings the line to four numbers, the
    // least that ApplyLines accepts.
    for (int i = 0; i < cells; ++i)
        if (oldBackgrounds.value(i) != sheet.arrBkColor.value(i))
            text += QStringLiteral("2 %1 %2 0\n").arg(i).arg(oldBackgrounds.value(i));
    if (text.isEmpty())
        return false;
    record.values[0] = 5;
    record.text = text;
    return true;
}

void CKxbbDoc::ApplySizes(const CUndoRecord& record)
{
    // Lines with too few numbers or a negative index are skipped, and an unknown first number has
    // no effect. Sizes are set directly, with no undo record; UndoRedo files the opposite.
    for (const QList<int>& l : EditParseLines(record.text)) {
        if (l.size() < 3 || l[1] < 0)
            continue;
        if (l[0] == 0) {
            EditGrowTo(sheet.arrColWidth, l[1], 0);
            sheet.arrColWidth[l[1]] = l[2];
        } else if (l[0] == 1) {
            EditGrowTo(sheet.arrRowHeight, l[1], 0);
            sheet.arrRowHeight[l[1]] = l[2];
        }
    }
    // The sheet may have fewer cells than when the record was made, so the position is fitted in.
    // The inner qMax keeps the upper bound at 0 for a sheet without columns or rows, because
    // qBound needs a maximum that is not below its minimum.
    sheet.nCurCol = qBound(0, record.Column(), qMax(0, sheet.nColNum - 1));
    sheet.nCurRow = qBound(0, record.Row(), qMax(0, sheet.nRowNum - 1));
    sheet.nCaret = record.Caret();
}

void CKxbbDoc::ApplyAlignment(const CUndoRecord& record)
{
    for (const QList<int>& l : EditParseLines(record.text)) {
        // The first number is limited to 0-2 here because the choice of list below would take any
        // other value for the span ends.
        if (l.size() < 4 || l[1] < 0 || l[0] < 0 || l[0] > 2)
            continue;
        QList<KxIntPair>& list = l[0] == 0 ? sheet.arrAlign : l[0] == 1 ? sheet.arrSpanStart : sheet.arrSpanEnd;
        EditGrowTo(list, l[1], KxIntPair{});
        list[l[1]] = {l[2], l[3]};
    }
    sheet.nCurCol = qBound(0, record.Column(), qMax(0, sheet.nColNum - 1));
    sheet.nCurRow = qBound(0, record.Row(), qMax(0, sheet.nRowNum - 1));
    sheet.nCaret = record.Caret();
}

void CKxbbDoc::ApplyLines(const CUndoRecord& record)
{
    for (const QList<int>& l : EditParseLines(record.text)) {
        if (l.size() < 4 || l[1] < 0)
            continue;
        // A style or colour line carries two values, one for each of the two lines that a vertex
        // owns; a background line uses only its third number.
        if (l[0] == 0 || l[0] == 1) {
            QList<KxIntPair>& list = l[0] == 0 ? sheet.arrLineStyle : sheet.arrLineColor;
            EditGrowTo(list, l[1], KxIntPair{});
            list[l[1]] = {l[2], l[3]};
        } else if (l[0] == 2) {
            EditGrowTo(sheet.arrBkColor, l[1], 0);
            sheet.arrBkColor[l[1]] = l[2];
        }
    }
    sheet.nCurCol = qBound(0, record.Column(), qMax(0, sheet.nColNum - 1));
    sheet.nCurRow = qBound(0, record.Row(), qMax(0, sheet.nRowNum - 1));
    sheet.nCaret = record.Caret();
}

QString CKxbbDoc::ApplyFormatRecord(const QString& text)
{
    // Sets the formats and at the same time collects the replaced ones in the same form, "column
    // row minimum maximum". Cells are named by column and row here, not by index, and those
    // outside the sheet are skipped. A missing minimum or maximum counts as 2. Formats that
    // already match add nothing, so an empty result tells the caller that there is nothing to
    // file.
    QString opposite;
    for (const QList<int>& l : EditParseLines(text)) {
        if (l.size() < 2 || !sheet.IsCell(l[0], l[1]))
            continue;
        const KxIntPair pair{l.value(2, 2), l.value(3, 2)};
        const int n = sheet.CellIndex(l[0], l[1]);
        EditGrowTo(sheet.arrNumFormat, n, KxIntPair{2, 2});
        const KxIntPair old = sheet.arrNumFormat.at(n);
        if (old == pair)
            continue;
        opposite += QStringLiteral("%1 %2 %3 %4\n").arg(l[0]).arg(l[1]).arg(old.a).arg(old.b);
        sheet.arrNumFormat[n] = pair;
    }
    return opposite;
}

// ----- Selection ------------------------------------------------------------------------------------

KxIntRect CKxbbDoc::CurrentBlock() const
{
    // The anchor may lie on any side of the end cell: anchor (5, 2) and end (1, 4) give left 1,
    // top 2, right 5, bottom 4. Right and bottom are inclusive, and loops over blocks in this code
    // run with <=.
    const KxIntPair a = sheet.ptSelAnchor, e = sheet.ptSelEnd;
    return {qMin(a.a, e.a), qMin(a.b, e.b), qMax(a.a, e.a), qMax(a.b, e.b)};
}

bool CKxbbDoc::IsCellInBlock(const KxIntRect& b, int col, int row) const
{
    // Column -1 means the header of a row, row -1 the header of a column, and both together the
    // corner. A header belongs to the block only when the block covers its whole row or column: in
    // a sheet of 4 columns a row header needs left 0 and right 3.
    const bool allCols = b.left <= 0 && b.right >= sheet.nColNum - 1;
    const bool allRows = b.top <= 0 && b.bottom >= sheet.nRowNum - 1;
    if (col == -1 && row == -1)
        return allCols && allRows;
    if (col == -1)
        return allCols && row >= b.top && row <= b.bottom;
    if (row == -1)
        return allRows && col >= b.left && col <= b.right;
    return col >= b.left && col <= b.right && row >= b.top && row <= b.bottom;
}

bool CKxbbDoc::IsCellSelected(int col, int row) const
{
    // State 2 is the block selection. In state 1, text selected inside a cell, and in state 0 no
    // cell counts as selected, whatever the anchor and end hold.
    if (sheet.nInputState != 2)
        return false;
    for (const KxIntRect& r : sheet.arrSelRanges)
        if (IsCellInBlock(r, col, row))
            return true;
    return IsCellInBlock(CurrentBlock(), col, row);
}

bool CKxbbDoc::BeginCtrlSelection(int col, int row, bool shift, bool ctrl)
{
    // A plain click drops the kept ranges and reports whether there were any. With Shift nothing
    // is changed here.
    if (!shift && !ctrl) {
        const bool had = !sheet.arrSelRanges.isEmpty();
        sheet.arrSelRanges.clear();
        return had;
    }
    // Ctrl puts the current block among the kept ranges before the anchor moves, as it would be
    // lost otherwise. Only the anchor is set; until the caller moves ptSelEnd as well,
    // CurrentBlock reaches from the new cell to the old end.
    if (ctrl && !shift) {
        sheet.nInputState = 2;
        sheet.arrSelRanges.append(CurrentBlock());
        sheet.ptSelAnchor = {col, row};
    }
    return false;
}

void CKxbbDoc::ClampSelection()
{
    // The limits fall back to 0 for an empty sheet, so anchor and end never become negative. The
    // kept ranges are not touched.
    const int lc = qMax(0, sheet.nColNum - 1), lr = qMax(0, sheet.nRowNum - 1);
    for (KxIntPair* p : {&sheet.ptSelAnchor, &sheet.ptSelEnd}) {
        p->a = qBound(0, p->a, lc);
        p->b = qBound(0, p->b, lr);
    }
}

QList<KxIntRect> CKxbbDoc::SelectionBlocks() const
{
    // Returns at least one block, since outside a block selection the current cell stands in as a
    // block of one. Blocks can overlap and are not fitted to the sheet, so callers have to expect
    // a cell twice or one that does not exist.
    QList<KxIntRect> blocks = sheet.arrSelRanges;
    if (sheet.nInputState == 2)
        blocks.append(CurrentBlock());
    else
        blocks.append({sheet.nCurCol, sheet.nCurRow, sheet.nCurCol, sheet.nCurRow});
    return blocks;
}

void CKxbbDoc::GetSelectionNumberFormat(KxIntPair& pair, bool& uniform) const
{
    // The current cell gives the format to compare with; a cell without a stored format counts as
    // {2, 2}. The first difference leaves the inner loop, and the test of `uniform` in the row
    // loop then ends the search in the remaining rows and blocks.
    pair = sheet.arrNumFormat.value(sheet.CellIndex(sheet.nCurCol, sheet.nCurRow), KxIntPair{2, 2});
    uniform = true;
    for (const KxIntRect& b : SelectionBlocks())
        for (int r = b.top; r <= b.bottom && uniform; ++r)
            for (int c = b.left; c <= b.right; ++c)
                if (sheet.IsCell(c, r) && sheet.arrNumFormat.value(sheet.CellIndex(c, r), KxIntPair{2, 2}) != pair) {
                    uniform = false;
                    break;
                }
}

QString CKxbbDoc::SetSelectionNumberFormat(int minimum, int maximum)
{
    // Returns the old formats in the form that ApplyFormatRecord reads, so the result serves
    // directly as the text of an undo record. An empty result means that no cell changed.
    sheet.ResizeArrays();
    QString text;
    const KxIntPair pair{minimum, maximum};
    for (const KxIntRect& b : SelectionBlocks())
        for (int r = b.top; r <= b.bottom; ++r)
            for (int c = b.left; c <= b.right; ++c) {
                if (!sheet.IsCell(c, r))
                    continue;
                const int n = sheet.CellIndex(c, r);
                const KxIntPair old = sheet.arrNumFormat.at(n);
                // This also covers overlapping blocks: on the second visit the cell already has
                // the new format, so its true old format is recorded only once.
                if (old == pair)
                    continue;
                text += QStringLiteral("%1 %2 %3 %4\n").arg(c).arg(r).arg(old.a).arg(old.b);
                sheet.arrNumFormat[n] = pair;
            }
    return text;
}

QString CKxbbDoc::GetSelectionSumText() const
{
    // Builds a sum as text from the selected cells, row by row within a block. With text selected
    // inside a cell, only the current cell is read.
    if (sheet.nInputState <= 0)
        return QString();
    QString result;
    for (const KxIntRect& b : SelectionBlocks())
        for (int r = b.top; r <= b.bottom; ++r)
            for (int c = b.left; c <= b.right; ++c) {
                if (!sheet.IsCell(c, r))
                    continue;
                QString text = GetCellText(c, r, nEditMode);
                int count = -1;
                StripTextCodes(text, count);
                // Style codes and the commas between thousands have to go before the conversion,
                // as they are not part of the number.
                text.remove(QLatin1Char(','));
                const double value = TextToDouble(text);
                // Cells whose value is practically zero are left out, so that they add no terms to
                // the sum.
                if (std::fabs(value) < 1e-7)
                    continue;
                // Only a positive value after the first term needs a plus, since a negative one
                // brings its own sign: the values 1200, -50 and 30 are joined as 1200, -50, +30.
                if (!result.isEmpty() && value > 0)
                    result += QLatin1Char('+');
                result += DoubleToText(value);
            }
    return result;
}

// ----- Lines and backgrounds --------------------------------------------------------------------

bool CKxbbDoc::GetLineState(KxLineState& st) const
{
    // Several kept ranges have no common frame, so the state is given for a single block or the
    // current cell only.
    if (sheet.nRowNum <= 0 || sheet.nColNum <= 0 || !sheet.arrSelRanges.isEmpty())
        return false;
    const KxIntRect b = sheet.nInputState == 2 ? CurrentBlock()
                                               : KxIntRect{sheet.nCurCol, sheet.nCurRow, sheet.nCurCol, sheet.nCurRow};
    // A vertex (c, r) owns two lines: `a` is the vertical one along the left side of cell (c, r),
    // `b` the horizontal one along its top. The right side of a cell is therefore `a` of vertex c
    // + 1 and its bottom `b` of vertex r + 1. The line functions here all rely on this.
    auto style = [this](int c, int r) { return sheet.arrLineStyle.value(sheet.VertexIndex(c, r), KxIntPair{1, 1}); };
    auto colour = [this](int c, int r) { return sheet.arrLineColor.value(sheet.VertexIndex(c, r)); };
    st = KxLineState();
    // Reported values, then every line of the kind compared with them.
    st.style[0] = style(b.left, b.top).a;
    st.colour[0] = colour(b.left, b.top).a;
    st.style[1] = style(b.left, b.top).b;
    st.colour[1] = colour(b.left, b.top).b;
    st.style[2] = style(b.right + 1, b.bottom).a;
    st.colour[2] = colour(b.right + 1, b.bottom).a;
    st.style[3] = style(b.right, b.bottom + 1).b;
    st.colour[3] = colour(b.right, b.bottom + 1).b;
    for (int k = 0; k < 4; ++k)
        st.styleKnown[k] = st.colourKnown[k] = true;
    // Compares one line with the value reported for its kind. A single difference clears the flag
    // for good, but the reported value stays as sampled.
    auto check = [&st](int k, int s, int c) {
        if (s != st.style[k])
            st.styleKnown[k] = false;
        if (c != st.colour[k])
            st.colourKnown[k] = false;
    };
    for (int r = b.top; r <= b.bottom; ++r) {
        check(0, style(b.left, r).a, colour(b.left, r).a);
        check(2, style(b.right + 1, r).a, colour(b.right + 1, r).a);
    }
    for (int c = b.left; c <= b.right; ++c) {
        check(1, style(c, b.top).b, colour(c, b.top).b);
        check(3, style(c, b.bottom + 1).b, colour(c, b.bottom + 1).b);
    }
    const int rows = b.bottom - b.top + 1, cols = b.right - b.left + 1;
    // The grid is sampled only for blocks with at least three rows or columns. Smaller ones report
    // it with cleared flags, which means "keep" when the state is applied again.
    if (rows >= 3 || cols >= 3) {
        // The sample is taken in a direction that surely has an inner line: a horizontal one with
        // three or more rows, otherwise a vertical one. A block of one row and three columns has
        // no inner horizontal line to read.
        if (rows >= 3) {
            st.style[4] = style(b.left, b.top + 1).b;
            st.colour[4] = colour(b.left, b.top + 1).b;
        } else {
            st.style[4] = style(b.left + 1, b.top).a;
            st.colour[4] = colour(b.left + 1, b.top).a;
        }
        st.styleKnown[4] = st.colourKnown[4] = true;
        for (int r = b.top; r <= b.bottom; ++r)
            for (int c = b.left; c <= b.right; ++c) {
                // The left side of the first column and the top of the first row belong to the
                // frame, so they are left out of the grid comparison.
                if (c > b.left)
                    check(4, style(c, r).a, colour(c, r).a);
                if (r > b.top)
                    check(4, style(c, r).b, colour(c, r).b);
            }
    } else {
        st.style[4] = 1;
        st.colour[4] = 0xC0C0C0;
        st.styleKnown[4] = st.colourKnown[4] = false;
    }
    // The top left cell gives the reported background, and the search ends at the first cell that
    // differs.
    st.background = sheet.arrBkColor.value(sheet.CellIndex(b.left, b.top), 0xFFFFFF);
    st.backgroundKnown = true;
    for (int r = b.top; r <= b.bottom && st.backgroundKnown; ++r)
        for (int c = b.left; c <= b.right; ++c)
            if (sheet.arrBkColor.value(sheet.CellIndex(c, r), 0xFFFFFF) != st.background) {
                st.backgroundKnown = false;
                break;
            }
    return true;
}

bool CKxbbDoc::ApplyLineState(const KxLineState& st)
{
    // TRUE means only that the state was applied, not that anything looks different;
    // ApplyLineCommand finds that out by comparing. The block must lie within the sheet, since its
    // indexes go straight into the arrays.
    if (sheet.nRowNum <= 0 || sheet.nColNum <= 0 || !sheet.arrSelRanges.isEmpty())
        return false;
    sheet.ResizeArrays();
    const KxIntRect b = sheet.nInputState == 2 ? CurrentBlock()
                                               : KxIntRect{sheet.nCurCol, sheet.nCurRow, sheet.nCurCol, sheet.nCurRow};
    // Writes only the vertical line of the vertex, and setH only the horizontal one. The other
    // line of the same vertex belongs to a different edge and must survive. A cleared flag leaves
    // the stored style or colour as it is.
    auto setV = [this, &st](int c, int r, int k) {
        const int i = sheet.VertexIndex(c, r);
        EditGrowTo(sheet.arrLineStyle, i, KxIntPair{1, 1});
        EditGrowTo(sheet.arrLineColor, i, KxIntPair{});
        if (st.styleKnown[k])
            sheet.arrLineStyle[i].a = st.style[k];
        if (st.colourKnown[k])
            sheet.arrLineColor[i].a = st.colour[k];
    };
    auto setH = [this, &st](int c, int r, int k) {
        const int i = sheet.VertexIndex(c, r);
        EditGrowTo(sheet.arrLineStyle, i, KxIntPair{1, 1});
        EditGrowTo(sheet.arrLineColor, i, KxIntPair{});
        if (st.styleKnown[k])
            sheet.arrLineStyle[i].b = st.style[k];
        if (st.colourKnown[k])
            sheet.arrLineColor[i].b = st.colour[k];
    };
    // The right and bottom edges are stored at vertices one past the block, so they are at the
    // same time the left and top edges of the neighbouring cells.
    for (int r = b.top; r <= b.bottom; ++r) {
        setV(b.left, r, 0);
        setV(b.right + 1, r, 2);
    }
    for (int c = b.left; c <= b.right; ++c) {
        setH(c, b.top, 1);
        setH(c, b.bottom + 1, 3);
    }
    // Grid lines exist only between cells: a single cell gets none, and a block of 2 by 2 gets two
    // vertical and two horizontal pieces.
    for (int r = b.top; r <= b.bottom; ++r)
        for (int c = b.left; c <= b.right; ++c) {
            if (c > b.left)
                setV(c, r, 4);
            if (r > b.top)
                setH(c, r, 4);
            if (st.backgroundKnown)
                sheet.arrBkColor[sheet.CellIndex(c, r)] = st.background;
        }
    return true;
}

KxLineState CKxbbDoc::MakeLinePreset(int preset)
{
    // The presets draw in colour 0 and never touch the background.
    KxLineState st;
    for (int k = 0; k < 5; ++k) {
        st.colour[k] = 0;
        st.colourKnown[k] = true;
        st.styleKnown[k] = true;
    }
    st.backgroundKnown = false;
    // frame style, grid style; -1 kept
    static const int table[9][2] = {{2, 1}, {2, 0}, {1, 1}, {2, -1}, {1, -1}, {-1, 2}, {-1, 1}, {-1, 0}, {0, 0}};
    // A preset outside 0-8 is moved to the nearest end of the table. Preset 3, for example, reads
    // {2, -1}: the frame gets style 2, while the grid flags are cleared and the inner lines stay
    // as they are.
    const int frame = table[qBound(0, preset, 8)][0], grid = table[qBound(0, preset, 8)][1];
    for (int k = 0; k < 4; ++k) {
        // For a part to be kept, -1 becomes 0 merely as a filler; the cleared flag is what stops
        // ApplyLineState from using it.
        st.style[k] = qMax(frame, 0);
        st.styleKnown[k] = frame >= 0;
        if (frame < 0)
            st.colourKnown[k] = false;
    }
    st.style[4] = qMax(grid, 0);
    st.styleKnown[4] = st.colourKnown[4] = grid >= 0;
    // Preset 8 sets the styles to 0 but leaves the colours of the frame lines stored.
    if (preset == 8)
        for (int k = 0; k < 4; ++k)
            st.colourKnown[k] = false;
    return st;
}

bool CKxbbDoc::ApplyLineCommand(const KxLineState& state)
{
    // The arrays are copied before the change, as DiffLines needs the old values. If the state
    // matches what is already there, no record is filed and the result is FALSE.
    const auto st = sheet.arrLineStyle, co = sheet.arrLineColor;
    const auto bk = sheet.arrBkColor;
    if (!ApplyLineState(state))
        return false;
    CUndoRecord record;
    if (!DiffLines(st, co, bk, record))
        return false;
    AddUndoRecord(record, true);
    return true;
}

// ----- Rows and columns ---------------------------------------------------------------------------

void CKxbbDoc::InsertRows(int start, int count)
{
    // Inserts without filing anything for undo; InsertRowsCols does that first. New rows take
    // height, lines, background, alignment and spans from a template row `t`, the row now at
    // `start` or the last row when appending, while texts and number formats start out blank.
    if (count <= 0)
        return;
    CKxbbData& s = sheet;
    s.ResizeArrays();
    // A start outside the sheet means appending at the end.
    if (start < 0 || start > s.nRowNum)
        start = s.nRowNum;
    const bool hasTemplate = s.nRowNum > 0;
    const int t = start < s.nRowNum ? start : s.nRowNum - 1;
    const int cols = s.nColNum;
    // Alignment codes above 3 are the spanning ones, and their bounds have to follow the
    // insertion. With rows 2 to 4 spanned and two rows inserted at 3, the start stays at 2 and the
    // end moves to 6, so the new rows join the span. This must run before the cells are inserted:
    // the indexes still match the old row count, and the copies made below then carry the
    // corrected bounds.
    if (hasTemplate)
        for (int i = 0; i < s.CellCount(); ++i)
            if (s.arrAlign.at(i).b > 3) {
                if (s.arrSpanStart.at(i).b > t)
                    s.arrSpanStart[i].b += count;
                if (s.arrSpanEnd.at(i).b >= t)
                    s.arrSpanEnd[i].b += count;
            }
    const int height = hasTemplate ? s.arrRowHeight.value(t, 70) : 70;
    for (int i = 0; i < count; ++i)
        s.arrRowHeight.insert(start, height);
    // Vertices: copies of vertex row t inserted after it (defaults without a template).
    const int vAt = hasTemplate ? (t + 1) * (cols + 1) : 0;
    // The insertion point stays fixed while `k` runs downwards, so the copies end up in ascending
    // order. Row `t` lies before that point and does not move, which keeps the source index right
    // during the insertions.
    for (int i = 0; i < count; ++i)
        for (int k = cols; k >= 0; --k) {
            const KxIntPair style = hasTemplate ? s.arrLineStyle.value(t * (cols + 1) + k, KxIntPair{1, 1}) : KxIntPair{1, 1};
            const KxIntPair colour = hasTemplate ? s.arrLineColor.value(t * (cols + 1) + k)
                                                 : KxIntPair{0xC0C0C0, 0xC0C0C0};
            s.arrLineStyle.insert(vAt, style);
            s.arrLineColor.insert(vAt, colour);
        }
    if (!hasTemplate) {
        // The closing vertex row of a sheet that had none.
        while (s.arrLineStyle.size() < (count + 1) * (cols + 1)) {
            s.arrLineStyle.append({1, 1});
            s.arrLineColor.append({0xC0C0C0, 0xC0C0C0});
        }
    }
    // The cell attributes are copied in the same way, to the place right after row `t`.
    const int cAt = hasTemplate ? (t + 1) * cols : 0;
    for (int i = 0; i < count; ++i)
        for (int l = cols - 1; l >= 0; --l) {
            const int src = t * cols + l;
            s.arrBkColor.insert(cAt, hasTemplate ? s.arrBkColor.value(src, 0xFFFFFF) : 0xFFFFFF);
            s.arrAlign.insert(cAt, hasTemplate ? s.arrAlign.value(src) : KxIntPair{});
            s.arrSpanStart.insert(cAt, hasTemplate ? s.arrSpanStart.value(src) : KxIntPair{});
            s.arrSpanEnd.insert(cAt, hasTemplate ? s.arrSpanEnd.value(src) : KxIntPair{});
        }
    // Texts and number formats go in at `start` itself, ahead of the row that stood there, so that
    // row's text moves down. For the copied attributes the side makes no difference, because the
    // new rows look like row `t`.
    for (int i = 0; i < count; ++i)
        for (int l = 0; l < cols; ++l) {
            s.arrNumFormat.insert((start + i) * cols + l, KxIntPair{2, 2});
            s.arrCellText.insert((start + i) * cols + l, QString());
        }
    s.nRowNum += count;
    s.ResizeArrays();
}

void CKxbbDoc::InsertColumns(int start, int count)
{
    // The column counterpart of InsertRows, with the same template rule and no undo record of its
    // own. Of the new cells only the texts and number formats are blank.
    if (count <= 0)
        return;
    CKxbbData& s = sheet;
    s.ResizeArrays();
    if (start < 0 || start > s.nColNum)
        start = s.nColNum;
    const bool hasTemplate = s.nColNum > 0;
    const int t = start < s.nColNum ? start : s.nColNum - 1;
    const int oldCols = s.nColNum;
    // Same rule as for rows: a span that starts after `t` moves, and one that reaches `t` or
    // beyond grows by `count`.
    if (hasTemplate)
        for (int i = 0; i < s.CellCount(); ++i)
            if (s.arrAlign.at(i).a > 3) {
                if (s.arrSpanStart.at(i).a > t)
                    s.arrSpanStart[i].a += count;
                if (s.arrSpanEnd.at(i).a >= t)
                    s.arrSpanEnd[i].a += count;
            }
    const int width = hasTemplate ? s.arrColWidth.value(t, 300) : 300;
    for (int i = 0; i < count; ++i)
        s.arrColWidth.insert(start, width);
    const int vRows = s.nRowNum + 1;
    // New columns need a gap in every row, and each insertion would shift the indexes of the rows
    // after it. The lists are therefore built afresh, while all reads use the old width.
    QList<KxIntPair> styles, colours;
    for (int r = 0; r < vRows; ++r) {
        for (int k = 0; k <= oldCols; ++k) {
            const int i = r * (oldCols + 1) + k;
            styles.append(s.arrLineStyle.value(i, KxIntPair{1, 1}));
            colours.append(s.arrLineColor.value(i));
            // The copies follow vertex `t` in each vertex row. With 3 old columns and 2 inserted
            // at column 1, the vertices 0 1 2 3 become 0 1 1 1 2 3, the six that 5 columns need. A
            // sheet without columns has just one vertex per row, and the new ones follow it with
            // default values.
            if ((hasTemplate && k == t) || (!hasTemplate && k == 0))
                for (int n = 0; n < count; ++n) {
                    styles.append(hasTemplate ? s.arrLineStyle.value(i, KxIntPair{1, 1}) : KxIntPair{1, 1});
                    colours.append(hasTemplate ? s.arrLineColor.value(i) : KxIntPair{0xC0C0C0, 0xC0C0C0});
                }
        }
    }
    s.arrLineStyle = styles;
    s.arrLineColor = colours;
    QList<int> bk;
    QList<KxIntPair> al, ss, se, nf;
    QStringList tx;
    for (int r = 0; r < s.nRowNum; ++r) {
        for (int c = 0; c < oldCols; ++c) {
            const int i = r * oldCols + c;
            // Blank texts and formats come before the old column at `start`, whereas the copied
            // attributes come after column `t`, further down.
            if (c == start)
                for (int n = 0; n < count; ++n) {
                    nf.append({2, 2});
                    tx.append(QString());
                }
            bk.append(s.arrBkColor.value(i, 0xFFFFFF));
            al.append(s.arrAlign.value(i));
            ss.append(s.arrSpanStart.value(i));
            se.append(s.arrSpanEnd.value(i));
            nf.append(s.arrNumFormat.value(i, KxIntPair{2, 2}));
            tx.append(s.arrCellText.value(i));
            if (c == t)
                for (int n = 0; n < count; ++n) {
                    bk.append(s.arrBkColor.value(i, 0xFFFFFF));
                    al.append(s.arrAlign.value(i));
                    ss.append(s.arrSpanStart.value(i));
                    se.append(s.arrSpanEnd.value(i));
                }
        }
        // When appending, no column equals `start` in the loop above, so the blanks are added at
        // the end of the row.
        if (start >= oldCols)
            for (int n = 0; n < count; ++n) {
                nf.append({2, 2});
                tx.append(QString());
            }
        // Without old columns the loop above does not run at all and there is nothing to copy, so
        // the attributes get defaults.
        if (!hasTemplate)
            for (int n = 0; n < count; ++n) {
                bk.append(0xFFFFFF);
                al.append(KxIntPair{});
                ss.append(KxIntPair{});
                se.append(KxIntPair{});
            }
    }
    s.arrBkColor = bk;
    s.arrAlign = al;
    s.arrSpanStart = ss;
    s.arrSpanEnd = se;
    s.arrNumFormat = nf;
    s.arrCellText = tx;
    s.nColNum += count;
    s.ResizeArrays();
}

void CKxbbDoc::DeleteCells(int c0, int r0, int nc, int nr)
{
    CKxbbData& s = sheet;
    // One of the counts may be 0, which deletes only rows or only columns. Anything reaching
    // beyond the sheet is refused as a whole rather than cut down, and nothing changes then.
    if (nc < 0 || nr < 0 || (nc == 0 && nr == 0) || c0 < 0 || r0 < 0 || (c0 >= s.nColNum && r0 >= s.nRowNum)
        || c0 + nc > s.nColNum || r0 + nr > s.nRowNum)
        return;
    s.ResizeArrays();
    const int cols = s.nColNum;
    // Rows go first: the cells of neighbouring rows lie side by side in the arrays, so one removal
    // takes them all, and fewer rows are left for the columns. The vertex arrays are one entry
    // wider per row.
    auto removeCellRows = [&](auto& list) { list.remove(r0 * cols, nr * cols); };
    removeCellRows(s.arrCellText);
    removeCellRows(s.arrAlign);
    removeCellRows(s.arrSpanStart);
    removeCellRows(s.arrSpanEnd);
    removeCellRows(s.arrBkColor);
    removeCellRows(s.arrNumFormat);
    s.arrLineStyle.remove(r0 * (cols + 1), nr * (cols + 1));
    s.arrLineColor.remove(r0 * (cols + 1), nr * (cols + 1));
    s.arrRowHeight.remove(r0, nr);
    const int rows = s.nRowNum - nr;
    if (nc > 0) {
        // Works from the last row up, so a removal never shifts a position still to be used. With
        // 4 columns, 3 rows and two columns deleted from column 1, it removes at 9, 5 and 1.
        auto removeCols = [&](auto& list, int width, int rowCount) {
            for (int r = rowCount - 1; r >= 0; --r)
                list.remove(r * width + c0, nc);
        };
        removeCols(s.arrCellText, cols, rows);
        removeCols(s.arrAlign, cols, rows);
        removeCols(s.arrSpanStart, cols, rows);
        removeCols(s.arrSpanEnd, cols, rows);
        removeCols(s.arrBkColor, cols, rows);
        removeCols(s.arrNumFormat, cols, rows);
        // The vertex arrays have one more entry per row and one more row than the cells.
        removeCols(s.arrLineStyle, cols + 1, rows + 1);
        removeCols(s.arrLineColor, cols + 1, rows + 1);
        s.arrColWidth.remove(c0, nc);
    }
    s.nColNum -= nc;
    s.nRowNum -= nr;
    s.ResizeArrays();
    for (int i = 0; i < s.CellCount(); ++i) {
        int h = s.arrAlign[i].a, v = s.arrAlign[i].b;
        int l = s.arrSpanStart[i].a, f = s.arrSpanStart[i].b, m = s.arrSpanEnd[i].a, g = s.arrSpanEnd[i].b;
        // A span that ends behind the deleted columns moves its end back, and one that ends among
        // them now ends just before them. Columns 2 to 6 without 3 and 4 become 2 to 4. If only
        // one column is left, it is no span any more: 2 to 4 without 3 and 4 gives start 2 and end
        // 2, and the code drops to its plain form, 5 to 1 for example.
        if (h > 3) {
            if (l >= c0 + nc)
                l -= nc;
            if (m >= c0 + nc)
                m -= nc;
            else if (m >= c0)
                m = c0 - 1;
            if (l >= m)
                h %= 4;
        }
        if (v > 3) {
            if (f >= r0 + nr)
                f -= nr;
            if (g >= r0 + nr)
                g -= nr;
            else if (g >= r0)
                g = r0 - 1;
            if (f >= g)
                v %= 4;
        }
        s.arrAlign[i] = {h, v};
        // Without a real span both bounds go back to 0, the value that plain cells carry.
        s.arrSpanStart[i] = {l < m ? l : 0, f < g ? f : 0};
        s.arrSpanEnd[i] = {l < m ? m : 0, f < g ? g : 0};
    }
    // The references are shifted only now because ShiftCellRef limits them by the new column and
    // row counts.
    KxIntPair cur{s.nCurCol, s.nCurRow};
    ShiftCellRef(cur, c0, r0, nc, nr);
    s.nCurCol = cur.a;
    s.nCurRow = cur.b;
    ShiftCellRef(s.ptSelAnchor, c0, r0, nc, nr);
    ShiftCellRef(s.ptSelEnd, c0, r0, nc, nr);
    s.nInputState = 0;
    s.arrSelRanges.clear();
}

// Moves a cell reference along with a deletion. With three columns deleted from column 2, column 6
// becomes 3, column 4 becomes 2 and column 1 stays. The result is then limited to the sheet, which
// matters when the last columns or rows are gone; an empty sheet gives 0.
void CKxbbDoc::ShiftCellRef(KxIntPair& cell, int c0, int r0, int nc, int nr) const
{
    if (cell.a >= c0 + nc)
        cell.a -= nc;
    else if (cell.a > c0)
        cell.a = c0;
    if (cell.b >= r0 + nr)
        cell.b -= nr;
    else if (cell.b > r0)
        cell.b = r0;
    cell.a = sheet.nColNum > 0 ? qBound(0, cell.a, sheet.nColNum - 1) : 0;
    cell.b = sheet.nRowNum > 0 ? qBound(0, cell.b, sheet.nRowNum - 1) : 0;
}

// The command behind an insertion: snapshot, structure log and undo record all come before the
// change, since the snapshot has to show the sheet without the new cells and the record takes the
// old position. A count of 0 or less is ignored by the insertion for that direction.
void CKxbbDoc::InsertRowsCols(int startCol, int startRow, int colCount, int rowCount)
{
    if (colCount <= 0 && rowCount <= 0)
        return;
    PushSheetSnapshot(true, sheet);
    AddStructureChange(startCol, startRow, colCount, rowCount);
    AddUndoRecord(CUndoRecord::Make(
        10, QStringLiteral("%1 %2 %3 %4 ").arg(startCol).arg(startRow).arg(colCount).arg(rowCount)), true);
    InsertColumns(startCol, colCount);
    InsertRows(startRow, rowCount);
}

// Files a deletion like an insertion but with negated counts, and UndoRedo relies on that sign
// when it logs the change again. The range should be valid beforehand, because the log entry and
// the record are filed before DeleteCells checks it.
void CKxbbDoc::DeleteRowsCols(int startCol, int startRow, int colCount, int rowCount)
{
    if (colCount <= 0 && rowCount <= 0)
        return;
    PushSheetSnapshot(true, sheet);
    AddStructureChange(startCol, startRow, -colCount, -rowCount);
    AddUndoRecord(CUndoRecord::Make(
        10, QStringLiteral("%1 %2 %3 %4 ").arg(startCol).arg(startRow).arg(-colCount).arg(-rowCount)), true);
    DeleteCells(startCol, startRow, colCount, rowCount);
}

// ----- Heights and widths -----------------------------------------------------------------------

void CKxbbDoc::GetSizeRange(KxIntRect& range, KxIntPair& size, bool& widthsUniform, bool& heightsUniform) const
{
    // The sizes of the first column and row are reported, and a flag is cleared when any other
    // column or row of the range differs from them.
    range = sheet.nInputState == 2 ? CurrentBlock()
                                   : KxIntRect{sheet.nCurCol, sheet.nCurRow, sheet.nCurCol, sheet.nCurRow};
    size = {sheet.arrColWidth.value(range.left), sheet.arrRowHeight.value(range.top)};
    widthsUniform = heightsUniform = true;
    for (int c = range.left; c <= range.right; ++c)
        if (sheet.arrColWidth.value(c) != size.a)
            widthsUniform = false;
    for (int r = range.top; r <= range.bottom; ++r)
        if (sheet.arrRowHeight.value(r) != size.b)
            heightsUniform = false;
}

// Accepts the corners in any order and changes width and height independently. A range that begins
// below 0 is skipped for that direction, and the lists grow when it reaches past their end. No
// undo record is filed, which is left to SetSizesCommand.
void CKxbbDoc::SetSizes(const KxIntRect& in, int width, int height, bool applyWidth, bool applyHeight)
{
    const KxIntRect r{qMin(in.left, in.right), qMin(in.top, in.bottom), qMax(in.left, in.right),
                      qMax(in.top, in.bottom)};
    if (applyHeight && r.top >= 0)
        for (int i = r.top; i <= r.bottom; ++i) {
            EditGrowTo(sheet.arrRowHeight, i, 0);
            sheet.arrRowHeight[i] = height;
        }
    if (applyWidth && r.left >= 0)
        for (int i = r.left; i <= r.right; ++i) {
            EditGrowTo(sheet.arrColWidth, i, 0);
            sheet.arrColWidth[i] = width;
        }
}

// Takes the sizes before the change and files only the differences, so setting the sizes already
// in force leaves no undo step.
bool CKxbbDoc::SetSizesCommand(const KxIntRect& range, int width, int height, bool applyWidth, bool applyHeight)
{
    const QList<int> widths = sheet.arrColWidth, heights = sheet.arrRowHeight;
    SetSizes(range, width, height, applyWidth, applyHeight);
    CUndoRecord record;
    if (!DiffSizes(widths, heights, record))
        return false;
    AddUndoRecord(record, true);
    return true;
}

void CKxbbDoc::SetColumnWidthPx(int col, int px)
{
    if (col < 0)
        return;
    EditGrowTo(sheet.arrColWidth, col, 0);
    // Turns screen pixels into the stored unit: at factor 100 one unit takes 0.379147 pixels, so
    // 100 pixels become 263, with the fraction cut off. At factor 50 the same 100 pixels are 527
    // units. nScrFact must not be 0.
    sheet.arrColWidth[col] = int(px / (sheet.nScrFact * 0.379147 * 0.01));
}

void CKxbbDoc::SetRowHeightPx(int row, int px)
{
    if (row < 0)
        return;
    // Same conversion as for the widths, so equal pixel counts give equal stored sizes in both
    // directions.
    EditGrowTo(sheet.arrRowHeight, row, 0);
    sheet.arrRowHeight[row] = int(px / (sheet.nScrFact * 0.379147 * 0.01));
}

void CKxbbDoc::ApplySizeToSelection(int col, int row, int px)
{
    // Carries the size of one header over to the selected block, but only for a single block that
    // holds that header. IsCellSelected accepts a header only when whole rows or columns are
    // selected, so a block inside the sheet does not pass on the size.
    if (sheet.nInputState != 2 || !sheet.arrSelRanges.isEmpty() || !IsCellSelected(col, row))
        return;
    const KxIntRect b = CurrentBlock();
    // Column -1 is the header of a row, so the pixels are a height; otherwise they are a width.
    if (col == -1)
        for (int r = b.top; r <= b.bottom; ++r)
            SetRowHeightPx(r, px);
    else
        for (int c = b.left; c <= b.right; ++c)
            SetColumnWidthPx(c, px);
}

// ----- Alignment ------------------------------------------------------------------------------------

void CKxbbDoc::GetAlignment(KxIntPair& codes, bool& knownH, bool& knownV, bool& noSpanning) const
{
    knownH = knownV = true;
    noSpanning = false;
    codes = {};
    if (sheet.nRowNum <= 0 || sheet.nColNum <= 0)
        return;
    if (sheet.nInputState != 2) {
        // For a single cell a spanning code counts as not known, because a lone cell can be given
        // only the plain codes 0 to 3.
        codes = sheet.arrAlign.value(sheet.CellIndex(sheet.nCurCol, sheet.nCurRow));
        if (codes.a > 3)
            knownH = false;
        if (codes.b > 3)
            knownV = false;
        return;
    }
    // SetAlignment refuses spanning codes when there are kept ranges, and this flag tells the
    // caller so beforehand.
    noSpanning = !sheet.arrSelRanges.isEmpty();
    codes = sheet.arrAlign.value(sheet.CellIndex(sheet.ptSelAnchor.a, sheet.ptSelAnchor.b));
    for (const KxIntRect& b : SelectionBlocks())
        for (int r = b.top; r <= b.bottom; ++r)
            for (int c = b.left; c <= b.right; ++c) {
                // With both flags cleared nothing more can change, so the remaining cells need no
                // look.
                if (!knownH && !knownV)
                    return;
                const KxIntPair p = sheet.arrAlign.value(sheet.CellIndex(c, r));
                if (p.a != codes.a)
                    knownH = false;
                if (p.b != codes.b)
                    knownV = false;
            }
}

namespace {

// Clears the span that the cell belongs to, in the chosen directions and for all its cells. Any
// cell of the span will do as the start, since SetAlignment stores the same bounds in each of
// them. In a direction without a span only the cell's own column or row is covered.
void EditDissolveSpan(CKxbbData& s, int col, int row, bool applyH, bool applyV)
{
    const int n = s.CellIndex(col, row);
    const KxIntPair a = s.arrAlign.value(n), st = s.arrSpanStart.value(n), en = s.arrSpanEnd.value(n);
    if (a.a <= 3 && a.b <= 3)
        return;
    const int c0 = a.a > 3 ? st.a : col, c1 = a.a > 3 ? en.a : col;
    const int r0 = a.b > 3 ? st.b : row, r1 = a.b > 3 ? en.b : row;
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) {
            if (!s.IsCell(c, r))
                continue;
            const int i = s.CellIndex(c, r);
            if (applyH) {
                s.arrAlign[i].a = 0;
                s.arrSpanStart[i].a = s.arrSpanEnd[i].a = 0;
            }
            if (applyV) {
                s.arrAlign[i].b = 0;
                s.arrSpanStart[i].b = s.arrSpanEnd[i].b = 0;
            }
        }
}

} // namespace

// Sets the alignment codes; 4 to 7 are the spanning forms of 0 to 3. A direction that is not
// applied keeps its code and bounds. In a block selection TRUE does not prove a change, so
// AlignCommand compares afterwards.
bool CKxbbDoc::SetAlignment(int h, int v, bool applyH, bool applyV)
{
    CKxbbData& s = sheet;
    if (s.nRowNum <= 0 || s.nColNum <= 0)
        return false;
    s.ResizeArrays();
    if (s.nInputState != 2) {
        const int n = s.CellIndex(s.nCurCol, s.nCurRow);
        KxIntPair pair = s.arrAlign.at(n);
        // A single cell cannot span, so a spanning code falls back to its plain form, 6 to 2 for
        // example.
        if (applyH)
            pair.a = h % 4;
        if (applyV)
            pair.b = v % 4;
        if (pair == s.arrAlign.at(n))
            return false;
        // The span must go before the new codes are written, because dissolving also sets this
        // cell's code to 0. `pair` was read earlier and still holds the code of the direction not
        // applied.
        EditDissolveSpan(s, s.nCurCol, s.nCurRow, applyH, applyV);
        s.arrAlign[n] = pair;
        return true;
    }
    // A span needs one rectangle, so spanning codes are refused for several blocks.
    if (!s.arrSelRanges.isEmpty() && ((applyH && h > 3) || (applyV && v > 3)))
        return false;
    for (const KxIntRect& b : SelectionBlocks()) {
        // A pass of its own: dissolving a span while codes are being written would wipe cells
        // already done. Spans that merely touch the block are dissolved in full, including their
        // cells outside it.
        for (int r = b.top; r <= b.bottom; ++r)
            for (int c = b.left; c <= b.right; ++c) {
                const KxIntPair p = s.arrAlign.value(s.CellIndex(c, r));
                if ((applyH && p.a > 3) || (applyV && p.b > 3))
                    EditDissolveSpan(s, c, r, applyH, applyV);
            }
        for (int r = b.top; r <= b.bottom; ++r)
            for (int c = b.left; c <= b.right; ++c) {
                if (!s.IsCell(c, r))
                    continue;
                const int i = s.CellIndex(c, r);
                if (applyH) {
                    // Each cell of the block stores the bounds, not just the first. With columns 1
                    // to 3 selected and code 5, they all get start 1 and end 3; a plain code
                    // resets both to 0.
                    s.arrAlign[i].a = h;
                    s.arrSpanStart[i].a = h > 3 ? b.left : 0;
                    s.arrSpanEnd[i].a = h > 3 ? b.right : 0;
                }
                if (applyV) {
                    s.arrAlign[i].b = v;
                    s.arrSpanStart[i].b = v > 3 ? b.top : 0;
                    s.arrSpanEnd[i].b = v > 3 ? b.bottom : 0;
                }
            }
    }
    return true;
}

bool CKxbbDoc::AlignCommand(int code, int h, int v, bool applyH, bool applyV)
{
    KxIntPair codes;
    bool knownH = false, knownV = false, noSpan = false;
    GetAlignment(codes, knownH, knownV, noSpan);
    if (code >= 0 && code <= 7) {
        // Nothing to do when the whole selection already has this code. Vertical codes are not
        // checked here; for them DiffAlignment finds no difference further down.
        if (knownH && codes.a == code)
            return false;
        h = code;
        applyH = true;
        applyV = false;
    } else if (code >= 10) {
        v = code - 10;
        applyH = false;
        applyV = true;
    }
    const auto a = sheet.arrAlign, st = sheet.arrSpanStart, en = sheet.arrSpanEnd;
    if (!SetAlignment(h, v, applyH, applyV))
        return false;
    CUndoRecord record;
    if (!DiffAlignment(a, st, en, record))
        return false;
    AddUndoRecord(record, true);
    return true;
}

bool CKxbbDoc::NumberFormatCommand(int minimum, int maximum)
{
    // The returned text already lists the old formats, so no copy of the array is needed for the
    // undo record.
    const QString text = SetSelectionNumberFormat(minimum, maximum);
    if (text.isEmpty())
        return false;
    AddUndoRecord(CUndoRecord::Make(6, text), true);
    return true;
}

// ----- Cell text editing ------------------------------------------------------------------------

bool CKxbbDoc::DeleteChar(int count)
{
    if (IsEditLocked(-1) || !sheet.IsCell(sheet.nCurCol, sheet.nCurRow))
        return false;
    // A selection is deleted instead of a character, whichever key was used. DeleteSelection files
    // its own record.
    if (sheet.nInputState > 0) {
        DeleteSelection();
        return true;
    }
    sheet.ResizeArrays();
    const int n = sheet.CellIndex(sheet.nCurCol, sheet.nCurRow);
    // Text and caret are kept from before the change. The undo record needs the whole stored text,
    // whereas GetCellText below gives only the part of the current mode.
    const QString kept = sheet.arrCellText.at(n);
    const int keptCaret = sheet.nCaret;
    QString text = GetCellText(sheet.nCurCol, sheet.nCurRow, nEditMode);
    int caret = sheet.nCaret;
    DeleteTextAtCaret(text, caret, count);
    SetCellText(sheet.nCurCol, sheet.nCurRow, text);
    sheet.nCaret = caret;
    // At the start or end of a text there may be nothing to delete, and then no record is filed.
    if (sheet.arrCellText.at(n) == kept)
        return false;
    // The caret has already moved, so the old position is passed explicitly instead of being taken
    // from the sheet. As a kind 0 record it also ends a typing run: the next key typed opens a new
    // record.
    AddUndoRecord(CUndoRecord::Make(0, kept, sheet.nCurCol, sheet.nCurRow, keptCaret), false);
    return true;
}

void CKxbbDoc::InsertTypedText(const QString& text)
{
    if (!sheet.IsCell(sheet.nCurCol, sheet.nCurRow))
        return;
    sheet.ResizeArrays();
    const int n = sheet.CellIndex(sheet.nCurCol, sheet.nCurRow);
    QString cell = GetCellText(sheet.nCurCol, sheet.nCurRow, nEditMode);
    // A run is still open when the newest record is kind 1 for the same cell and mode. Then no new
    // record is filed, so typing three characters one by one leaves a single record with the text
    // before the first, and one undo takes all three back.
    const bool open = !m_undo.isEmpty() && m_undo.last().Kind() == 1 && m_undo.last().Column() == sheet.nCurCol
                      && m_undo.last().Row() == sheet.nCurRow && m_undo.last().Mode() == nEditMode;
    if (!open)
        AddUndoRecord(CUndoRecord::Make(1, sheet.arrCellText.at(n), sheet.nCurCol, sheet.nCurRow, sheet.nCaret), false);
    int caret = sheet.nCaret;
    InsertTextAtCaret(cell, text, caret);
    SetCellText(sheet.nCurCol, sheet.nCurRow, cell);
    sheet.nCaret = caret;
    // The text selection collapses at the caret, so a later selection starts from there.
    sheet.nTextSelStart = sheet.nTextSelEnd = caret;
}

void CKxbbDoc::SetCellTextFromDialog(const QString& text, const CFormulaVarList& vars)
{
    if (!sheet.IsCell(sheet.nCurCol, sheet.nCurRow))
        return;
    sheet.ResizeArrays();
    const int n = sheet.CellIndex(sheet.nCurCol, sheet.nCurRow);
    const bool open = !m_undo.isEmpty() && m_undo.last().Kind() == 1 && m_undo.last().Column() == sheet.nCurCol
                      && m_undo.last().Row() == sheet.nCurRow && m_undo.last().Mode() == nEditMode;
    if (!open)
        AddUndoRecord(CUndoRecord::Make(1, sheet.arrCellText.at(n), sheet.nCurCol, sheet.nCurRow, sheet.nCaret), false);
    // Replaces only part 1 of the stored text and keeps the others, whatever the current mode is.
    sheet.arrCellText[n] = CKxbbData::MergeCellPart(sheet.arrCellText.at(n), text, 1);
    // The variables are not part of the undo record; a change of them is counted in counter 8.
    if (!vars.IsEqual(sheet.varList)) {
        sheet.varList = vars;
        AddChange(8);
    }
}

void CKxbbDoc::SetCellTextFromTool(const QString& text)
{
    if (!sheet.IsCell(sheet.nCurCol, sheet.nCurRow))
        return;
    sheet.ResizeArrays();
    const int n = sheet.CellIndex(sheet.nCurCol, sheet.nCurRow);
    // Always files a record, so the result can be undone apart from text typed before it. Being of
    // kind 1, the record takes in what is typed in the same cell and mode afterwards.
    AddUndoRecord(CUndoRecord::Make(1, sheet.arrCellText.at(n), sheet.nCurCol, sheet.nCurRow, sheet.nCaret), false);
    SetCellText(sheet.nCurCol, sheet.nCurRow, text);
}

// ----- Clipboard --------------------------------------------------------------------------------

QString CKxbbDoc::CopySelectionText(QString* rich, bool* block) const
{
    if (block)
        *block = false;
    // Several kept ranges cannot be laid out as one table, so nothing is copied then.
    if (!sheet.arrSelRanges.isEmpty() || sheet.nInputState < 1 || !sheet.IsCell(sheet.nCurCol, sheet.nCurRow))
        return QString();
    if (sheet.nInputState == 1) {
        if (sheet.nTextSelStart == sheet.nTextSelEnd)
            return QString();
        // ExtractSelectedText cuts the piece out of the text it is given, so it works on a local
        // copy and the cell stays whole. `rich` is not set in this case.
        QString text = GetCellText(sheet.nCurCol, sheet.nCurRow, nEditMode);
        return ExtractSelectedText(text, sheet.nTextSelStart, sheet.nTextSelEnd);
    }
    if (block)
        *block = true;
    const KxIntRect b = CurrentBlock();
    QString plain, codes;
    for (int r = b.top; r <= b.bottom; ++r)
        for (int c = b.left; c <= b.right; ++c) {
            const QString text = sheet.IsCell(c, r) ? GetCellText(c, r, nEditMode) : QString();
            QString stripped = text;
            int count = -1;
            StripTextCodes(stripped, count);
            codes += text;
            plain += stripped;
            // Tabs stand between the cells and a newline follows every row, the last one included.
            // Both texts get the same separators, which lets PasteText compare them later.
            const QString sep = c == b.right ? QStringLiteral("\n") : QStringLiteral("\t");
            codes += sep;
            plain += sep;
        }
    if (rich)
        *rich = codes;
    return plain;
}

// Deletes the selected text within a cell or, in the other states, the texts of the current block.
// Each way files its own undo record, and only when something was selected or changed.
void CKxbbDoc::DeleteSelection()
{
    if (!sheet.IsCell(sheet.nCurCol, sheet.nCurRow))
        return;
    sheet.ResizeArrays();
    if (sheet.nInputState == 1) {
        const int n = sheet.CellIndex(sheet.nCurCol, sheet.nCurRow);
        if (sheet.nTextSelStart == sheet.nTextSelEnd) {
            sheet.nInputState = 0;
            return;
        }
        // Filed before the change because the record takes the current caret from the sheet, and
        // both caret and text are still the old ones here.
        AddUndoRecord(CUndoRecord::Make(0, sheet.arrCellText.at(n)), true);
        QString text = GetCellText(sheet.nCurCol, sheet.nCurRow, nEditMode);
        // The piece cut out is not needed; what counts is that `text` comes back without it.
        ExtractSelectedText(text, sheet.nTextSelStart, sheet.nTextSelEnd);
        SetCellText(sheet.nCurCol, sheet.nCurRow, text);
        sheet.nCaret = qMin(sheet.nTextSelStart, sheet.nTextSelEnd);
        sheet.nTextSelStart = sheet.nTextSelEnd = sheet.nCaret;
        return;
    }
    // The whole sheet is kept for the comparison below, which finds the old texts and the top left
    // corner for one block record. Clearing cells that were already empty thus leaves no undo
    // step.
    const CKxbbData copy = sheet;
    const KxIntRect b = CurrentBlock();
    for (int r = b.top; r <= b.bottom; ++r)
        for (int c = b.left; c <= b.right; ++c)
            if (sheet.IsCell(c, r))
                SetCellText(c, r, QString());
    sheet.nCurCol = qBound(0, b.left, sheet.nColNum - 1);
    sheet.nCurRow = qBound(0, b.top, sheet.nRowNum - 1);
    sheet.ptSelAnchor = sheet.ptSelEnd = {sheet.nCurCol, sheet.nCurRow};
    sheet.nCaret = sheet.nTextSelStart = sheet.nTextSelEnd = 0;
    sheet.nInputState = 0;
    KxIntRect rect;
    const QString old = sheet.CompareBlockText(copy, rect);
    if (!old.isEmpty())
        AddUndoRecord(CUndoRecord::Make(2, old, rect.left, rect.top, 0), false);
}

// Pastes at the caret or over cells, depending on the clipboard's shape. A block that reaches past
// the sheet is cut off at its edge, as pasting adds no rows or columns. `reportClip` is emptied
// when it no longer belongs to the clipboard text.
bool CKxbbDoc::PasteText(const QString& clip, QString& reportClip)
{
    if (!sheet.IsCell(sheet.nCurCol, sheet.nCurRow))
        return false;
    sheet.ResizeArrays();
    // Selected text is replaced by deleting it first. Deletion and insertion each file a record,
    // so undoing such a paste takes two steps.
    if (sheet.nInputState == 1)
        DeleteSelection();
    else if (sheet.nInputState == 2) {
        // With a block selected this call only ends the selection and changes no text; a further
        // paste then inserts at the current cell.
        sheet.nInputState = 0;
        sheet.arrSelRanges.clear();
        sheet.ptSelAnchor = sheet.ptSelEnd = {sheet.nCurCol, sheet.nCurRow};
        return false;
    }
    int lines = 0, fields = 0;
    GetTabTextSize(clip, lines, fields);
    // A single field is inserted into the text at the caret. Anything larger overwrites whole
    // cells.
    if (lines == 1 && fields == 1) {
        const int n = sheet.CellIndex(sheet.nCurCol, sheet.nCurRow);
        const QString kept = sheet.arrCellText.at(n);
        QString text = GetCellText(sheet.nCurCol, sheet.nCurRow, nEditMode);
        int caret = sheet.nCaret;
        InsertTextAtCaret(text, NormalizeTabText(clip, 0, 0), caret);
        SetCellText(sheet.nCurCol, sheet.nCurRow, text);
        if (sheet.arrCellText.at(n) != kept) {
            // The record holds the text as it was, at the caret before the paste.
            const QString now = sheet.arrCellText.at(n);
            sheet.arrCellText[n] = kept;
            AddUndoRecord(CUndoRecord::Make(0, kept), true);
            sheet.arrCellText[n] = now;
        }
        // The caret moves only after the record is filed, since the record took the position
        // before the paste from the sheet.
        sheet.nCaret = caret;
        sheet.nInputState = 0;
        sheet.ptSelAnchor = sheet.ptSelEnd = {sheet.nCurCol, sheet.nCurRow};
        sheet.nTextSelStart = sheet.nTextSelEnd = caret;
        return true;
    }
    const CKxbbData copy = sheet;
    QString source = clip;
    QString stripped = reportClip;
    int count = -1;
    // Codes are taken out cell by cell: the field separators are plain text.
    {
        QString plain;
        for (const QString& line : reportClip.split(QLatin1Char('\n'))) {
            QStringList cells = line.split(QLatin1Char('\t'));
            for (QString& cell : cells) {
                count = -1;
                StripTextCodes(cell, count);
            }
            plain += cells.join(QLatin1Char('\t')) + QLatin1Char('\n');
        }
        // Every line got a newline above, one more than the split text had, so the last one is
        // removed. Otherwise the comparison with the clipboard could never match.
        plain.chop(1);
        stripped = plain;
    }
    // The rich copy counts only while its plain text equals the clipboard. If they differ,
    // something else was copied since, and the old codes are dropped so that later pastes do not
    // use them.
    if (!reportClip.isEmpty() && stripped == clip)
        source = reportClip;
    else
        reportClip.clear();
    // Measured again because the source may now be the text with its codes.
    GetTabTextSize(source, lines, fields);
    for (int i = 0; i < lines; ++i)
        for (int j = 0; j < fields; ++j) {
            const int c = sheet.nCurCol + j, r = sheet.nCurRow + i;
            if (!sheet.IsCell(c, r))
                continue;
            SetCellText(c, r, NormalizeTabText(source, i, j));
        }
    sheet.ptSelAnchor = sheet.ptSelEnd = {sheet.nCurCol, sheet.nCurRow};
    // The texts in the cells were replaced as a whole, so the old caret position means nothing any
    // more and goes back to the start.
    sheet.nCaret = sheet.nTextSelStart = sheet.nTextSelEnd = 0;
    sheet.nInputState = 0;
    KxIntRect rect;
    // One record covers the whole paste. It holds the texts that were replaced and starts at the
    // first column and row that changed, which need not be the current cell.
    const QString old = sheet.CompareBlockText(copy, rect);
    if (!old.isEmpty())
        AddUndoRecord(CUndoRecord::Make(2, old, rect.left, rect.top, 0), false);
    return true;
}
