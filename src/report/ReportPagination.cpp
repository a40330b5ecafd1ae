/*
 * Splits a report sheet into printed pages and lays one page out on the device. The paper less its
 * margins and fixed bands gives the room for body cells; the row and column sizes are walked
 * against that room to find where pages end, and CountPages and GetPageRange both read those ends.
 * ComposeReportPage turns one page into positioned blocks, with the fixed bands repeated around
 * the body piece. The rest copies the page set-up out of the sheet, checks it and writes it back;
 * the writing does no checking, so the check has to come first.
 */
#include "ReportPagination.h"

#include "ReportPainter.h"

#include <cstdlib>

namespace {

// Adds the half-open range [from, to), so an empty or reversed range gives 0. QList::value gives 0
// for an index outside the list, so a size list shorter than the sheet counts its missing entries
// as zero.
int RpSum(const QList<int>& sizes, int from, int to)
{
    int sum = 0;
    for (int i = from; i < to; ++i)
        sum += sizes.value(i);
    return sum;
}

// Converts each length on its own and adds the results, rather than converting the total. Block
// positions and extents both use this sum, so they agree to the device unit.
int RpDeviceSum(const QList<int>& sizes, int from, int to, int zoom, double scale)
{
    int sum = 0;
    for (int i = from; i < to; ++i)
        sum += ReportDeviceLength(sizes.value(i), zoom, scale);
    return sum;
}

// The page ends of one direction: for each body index whether a page ends after it. `fixed`
// is added to every index in the special mode; breaks are ignored in it.
QList<bool> RpPageEnds(const QList<int>& sizes, int first, int end, int avail, int fixed, bool special,
                       const QList<int>& breaks)
{
    QList<bool> ends;
    int sum = 0;
    for (int i = first; i < end; ++i) {
        // In the special mode each index is printed with its own copy of the fixed bands, so their
        // size is charged for each one. `avail` has already had the bands taken off once.
        sum += sizes.value(i) + (special ? fixed : 0);
        const bool more = i + 1 < end;
        // Looks one index ahead, so the page closes before the one that would reach `avail`; an
        // exact fit counts as too large. Five sizes of 10 with avail 30 end after the second and
        // fourth, giving three pages. The second test closes the page after a single index that is
        // too large by itself, so each page holds at least one. A break stored as b ends the page
        // after index b + 1.
        const bool ending = (more && sizes.value(i + 1) + sum + (special ? fixed : 0) >= avail) || sum >= avail
                            || (i > 0 && !special && breaks.contains(i - 1));
        // An end after the last body index starts no page.
        ends << (ending && more);
        if (ending)
            sum = 0;
    }
    return ends;
}

// The piece [first, end) of page `page` (0-based) of one direction.
KxIntPair RpPiece(const QList<bool>& ends, int first, int end, int page)
{
    // `ends` counts from the first body index, hence i - first below. With first 2, end 7 and ends
    // after indexes 3 and 5, page 0 is [2, 4), page 1 is [4, 6) and page 2 is [6, 7).
    int start = first;
    int n = 0;
    for (int i = first; i < end; ++i) {
        if (!ends.at(i - first))
            continue;
        if (n == page)
            return {start, i + 1};
        ++n;
        start = i + 1;
    }
    // The last piece has no end marked for it, so it is returned here. A page number past the last
    // gives this same piece.
    return {start, end};
}

} // namespace

// ===== CKxbbDoc pagination =======================================================================

KxIntPair CKxbbDoc::GetRangeSize(int col0, int row0, int col1, int row1) const
{
    return {RpSum(sheet.arrColWidth, col0, col1), RpSum(sheet.arrRowHeight, row0, row1)};
}

// rectStatic holds counts of fixed rows and columns, not positions. The result is half-open: 10
// columns with 1 fixed left and 2 fixed right give [1, 8). False means that the fixed bands leave
// no body; `rect` is filled in even then.
bool CKxbbDoc::GetBodyRange(KxIntRect& rect) const
{
    rect.left = sheet.rectStatic.left;
    rect.top = sheet.rectStatic.top;
    rect.right = sheet.nColNum - sheet.rectStatic.right;
    rect.bottom = sheet.nRowNum - sheet.rectStatic.bottom;
    return rect.left < rect.right && rect.top < rect.bottom;
}

// Gives the room in the sheet's own units, so that unscaled row and column sizes can be compared
// with it. On failure `size` may already hold a partial result.
bool CKxbbDoc::GetPrintableBodySize(int scale, KxIntPair& size) const
{
    if (scale <= 0)
        return false;
    const KxIntRect& m = sheet.rectBound;
    // A smaller print scale makes more room: a paper width of 2100 with margins of 100 each side
    // leaves 1900, which at scale 50 becomes 3800. Integer division drops the remainder.
    size.a = (sheet.sizePaper.a - m.left - m.right) * 100 / scale;
    size.b = (sheet.sizePaper.b - m.top - m.bottom) * 100 / scale;
    KxIntRect body;
    if (!GetBodyRange(body))
        return false;
    // The fixed bands are printed on each page, so they come off the room before the body is
    // divided.
    size.a -= GetRangeSize(body.right, 0, sheet.nColNum, 0).a + GetRangeSize(0, 0, body.left, 0).a;
    size.b -= GetRangeSize(0, body.bottom, 0, sheet.nRowNum).b + GetRangeSize(0, 0, 0, body.top).b;
    return size.a > 0 && size.b > 0;
}

// Takes the scale as an argument, so a scale other than the stored one can be tried without
// changing the sheet. Gives {0, 0} when there is no body or no room for it.
KxIntPair CKxbbDoc::CountPages(int scale) const
{
    KxIntPair avail;
    KxIntRect body;
    if (!GetPrintableBodySize(scale, avail) || !GetBodyRange(body))
        return {0, 0};
    const int fixedW = GetRangeSize(0, 0, body.left, 0).a + GetRangeSize(body.right, 0, sheet.nColNum, 0).a;
    const int fixedH = GetRangeSize(0, 0, 0, body.top).b + GetRangeSize(0, body.bottom, 0, sheet.nRowNum).b;
    const QList<bool> across = RpPageEnds(sheet.arrColWidth, body.left, body.right, avail.a, fixedW, bPrintByCol != 0,
                                          sheet.arrColBreak);
    const QList<bool> down = RpPageEnds(sheet.arrRowHeight, body.top, body.bottom, avail.b, fixedH, bPrintByRow != 0,
                                        sheet.arrRowBreak);
    // The end of the body is not marked as a page end, so the pages are one more than the marks.
    return {int(across.count(true)) + 1, int(down.count(true)) + 1};
}

// Works at the stored scale nLpFact and must pass RpPageEnds the same values as CountPages;
// otherwise the pieces would not match the page count. Page numbers start at 0 here, and the right
// and bottom of the result are exclusive.
KxIntRect CKxbbDoc::GetPageRange(int pageCol, int pageRow) const
{
    KxIntPair avail;
    KxIntRect body;
    if (!GetPrintableBodySize(sheet.nLpFact, avail) || !GetBodyRange(body))
        return {};
    const int fixedW = GetRangeSize(0, 0, body.left, 0).a + GetRangeSize(body.right, 0, sheet.nColNum, 0).a;
    const int fixedH = GetRangeSize(0, 0, 0, body.top).b + GetRangeSize(0, body.bottom, 0, sheet.nRowNum).b;
    const KxIntPair cols = RpPiece(RpPageEnds(sheet.arrColWidth, body.left, body.right, avail.a, fixedW,
                                              bPrintByCol != 0, sheet.arrColBreak),
                                   body.left, body.right, pageCol);
    const KxIntPair rows = RpPiece(RpPageEnds(sheet.arrRowHeight, body.top, body.bottom, avail.b, fixedH,
                                              bPrintByRow != 0, sheet.arrRowBreak),
                                   body.top, body.bottom, pageRow);
    KxIntRect range;
    range.left = cols.a;
    range.right = cols.b;
    range.top = rows.a;
    range.bottom = rows.b;
    return range;
}

bool CKxbbDoc::IsColumnBreak(int col) const
{
    return sheet.arrColBreak.contains(col);
}

bool CKxbbDoc::IsRowBreak(int row) const
{
    return sheet.arrRowBreak.contains(row);
}

// ===== Pages on the device ======================================================================

bool GetReportPrintRect(const CKxbbData& sheet, double scaleX, double scaleY, int offsetX, int offsetY, QRect& rect)
{
    const KxIntRect& m = sheet.rectBound;
    const int width = sheet.sizePaper.a - m.left - m.right;
    const int height = sheet.sizePaper.b - m.top - m.bottom;
    if (width <= 0 || height <= 0)
        return false;
    rect = QRect(0, 0, int(width * scaleX), int(height * scaleY));
    // The offsets are in paper units, so they are taken off before scaling. A left margin of 100
    // with offset 20 at scale 0.5 puts the left edge at 40; the size of the rectangle is not
    // affected.
    rect.translate(int((m.left - offsetX) * scaleX), int((m.top - offsetY) * scaleY));
    return true;
}

// Turns a running page number, starting at 1, into a page column (a) and page row (b). `range` is
// inclusive, unlike the cell ranges above. For columns 0 to 2 and rows 0 to 1, page 5 is column 1,
// row 1 with the flag bit set, and column 2, row 0 without it. The result is not limited to the
// range.
KxIntPair GetReportPageCell(const CKxbbData& sheet, const KxIntRect& range, int page)
{
    const int g = page - 1;
    const int nc = qMax(1, range.right - range.left + 1);
    const int nr = qMax(1, range.bottom - range.top + 1);
    KxIntPair cell;
    if (sheet.bIsRowFirst & 1) {
        cell.a = g % nc;
        cell.b = g / nc;
    } else {
        cell.a = g / nr;
        cell.b = g % nr;
    }
    cell.a += range.left;
    cell.b += range.top;
    return cell;
}

KxIntPair GetReportBlockExtent(const CKxbbData& sheet, double scaleX, double scaleY, int col0, int row0, int col1,
                               int row1)
{
    return {RpDeviceSum(sheet.arrColWidth, col0, col1, sheet.nLpFact, scaleX),
            RpDeviceSum(sheet.arrRowHeight, row0, row1, sheet.nLpFact, scaleY)};
}

// Blocks come from a three by three grid of bands, and the empty ones are dropped by `add`. When
// both special modes are set, printing by row wins here.
QList<KxReportPrintBlock> ComposeReportPage(const CKxbbDoc& doc, double scaleX, double scaleY, const QRect& printRect,
                                            int pageCol, int pageRow)
{
    QList<KxReportPrintBlock> blocks;
    const CKxbbData& s = doc.sheet;
    KxIntRect body;
    if (!doc.GetBodyRange(body))
        return blocks;
    const KxIntRect piece = doc.GetPageRange(pageCol, pageRow);
    // Bands: fixed before, body piece, fixed after.
    const int colBands[3][2] = {{0, body.left}, {piece.left, piece.right}, {body.right, s.nColNum}};
    const int rowBands[3][2] = {{0, body.top}, {piece.top, piece.bottom}, {body.bottom, s.nRowNum}};
    const bool noRightFixed = body.right >= s.nColNum;
    const bool noBottomFixed = body.bottom >= s.nRowNum;
    auto width = [&](int c0, int c1) { return RpDeviceSum(s.arrColWidth, c0, c1, s.nLpFact, scaleX); };
    auto height = [&](int r0, int r1) { return RpDeviceSum(s.arrRowHeight, r0, r1, s.nLpFact, scaleY); };
    auto add = [&](int i, int j, const int cols[2], const int rows[2], int x, int y) {
        if (cols[0] >= cols[1] || rows[0] >= rows[1])
            return;
        KxReportPrintBlock b;
        b.col0 = cols[0];
        b.col1 = cols[1];
        b.row0 = rows[0];
        b.row1 = rows[1];
        b.x = x;
        b.y = y;
        // The outer right edge belongs to the right fixed band, or to the body piece when there is
        // no such band. The bottom edge follows the same rule.
        b.closeRight = i == 2 || (i == 1 && noRightFixed);
        b.closeBottom = j == 2 || (j == 1 && noBottomFixed);
        blocks << b;
    };
    int xs[3];
    xs[0] = printRect.left();
    xs[1] = xs[0] + width(colBands[0][0], colBands[0][1]);
    xs[2] = xs[1] + width(colBands[1][0], colBands[1][1]);
    int ys[3];
    ys[0] = printRect.top();
    ys[1] = ys[0] + height(rowBands[0][0], rowBands[0][1]);
    ys[2] = ys[1] + height(rowBands[1][0], rowBands[1][1]);
    if (doc.bPrintByRow) {
        // Each body row as a table of its own: the top fixed rows, the row, the bottom fixed rows.
        const int topH = height(rowBands[0][0], rowBands[0][1]);
        const int bottomH = height(rowBands[2][0], rowBands[2][1]);
        for (int i = 0; i < 3; ++i) {
            int d = 0;
            for (int r = piece.top; r < piece.bottom; ++r) {
                const int one[2] = {r, r + 1};
                const int y0 = printRect.top() + d;
                const int y1 = y0 + topH;
                const int y2 = y1 + height(r, r + 1);
                add(i, 0, colBands[i], rowBands[0], xs[i], y0);
                add(i, 1, colBands[i], one, xs[i], y1);
                add(i, 2, colBands[i], rowBands[2], xs[i], y2);
                // Each small table starts where the previous one ended. With fixed rows of 20
                // above and 5 below and body rows of 10, the tables start at 0, 35 and 70. This is
                // the same charge per row that RpPageEnds makes in its special mode.
                d += topH + height(r, r + 1) + bottomH;
            }
        }
        return blocks;
    }
    if (doc.bPrintByCol) {
        const int leftW = width(colBands[0][0], colBands[0][1]);
        const int rightW = width(colBands[2][0], colBands[2][1]);
        // The same layout turned sideways: each body column gets its own copy of the left and
        // right fixed columns, while the vertical positions stay those of the normal grid.
        for (int j = 0; j < 3; ++j) {
            int d = 0;
            for (int c = piece.left; c < piece.right; ++c) {
                const int one[2] = {c, c + 1};
                const int x0 = printRect.left() + d;
                const int x1 = x0 + leftW;
                const int x2 = x1 + width(c, c + 1);
                add(0, j, colBands[0], rowBands[j], x0, ys[j]);
                add(1, j, one, rowBands[j], x1, ys[j]);
                add(2, j, colBands[2], rowBands[j], x2, ys[j]);
                d += leftW + width(c, c + 1) + rightW;
            }
        }
        return blocks;
    }
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            add(i, j, colBands[i], rowBands[j], xs[i], ys[j]);
    return blocks;
}

// ===== Page set-up check ========================================================================

bool CheckReportPageSetup(const KxReportPageSetup& p, QString& message, int& control)
{
    // Hands back the text and the id of the control it concerns. The first failing check wins, and
    // a successful check leaves both outputs untouched.
    auto fail = [&](const char* text, int id) {
        message = QString::fromUtf8(text);
        control = id;
        return false;
    };
    // Compares each pair, so the breaks need not be sorted. 3 and 4 are refused, while the same
    // value twice is not.
    auto adjacent = [](const QList<int>& breaks) {
        for (int a : breaks)
            for (int b : breaks)
                if (std::abs(a - b) == 1)
                    return true;
        return false;
    };
    const int left = p.margins[0], top = p.margins[1], right = p.margins[2], bottom = p.margins[3];
    const int fl = p.fixed[0], ft = p.fixed[1], fr = p.fixed[2], fb = p.fixed[3];
    if (p.paperWidth <= 0)
        return fail("纸张宽度不合理！", 1005);
    if (p.paperHeight <= 0)
        return fail("纸张长度不合理！", 1007);
    if (top < 0)
        return fail("页面上边距不合理！", 1008);
    if (bottom < 0)
        return fail("页面下边距不合理！", 1009);
    if (left < 0)
        return fail("页面左边距不合理！", 1010);
    if (right < 0)
        return fail("页面右边距不合理！", 1011);
    if (p.paperWidth < left + right)
        return fail("纸张宽、页面左边距、右边距三个数字互相矛盾！", 1005);
    if (p.paperHeight < top + bottom)
        return fail("纸张长、页面上边距、下边距三个数字互相矛盾！", 1007);
    if (ft < 0 || ft > p.rows)
        return fail("上边固定行数不合理！", 1017);
    if (fb < 0 || fb > p.rows)
        return fail("下边固定行数不合理！", 1018);
    if (ft + fb > p.rows)
        return fail("上边固定行数、下边固定行数、总行数三个数字互相矛盾！", 1017);
    if (fl < 0 || fl > p.cols)
        return fail("左边固定栏数不合理！", 1019);
    if (fr < 0 || fr > p.cols)
        return fail("右边固定栏数不合理！", 1020);
    if (fl + fr > p.cols)
        return fail("左边固定栏数、右边固定栏数、总栏数三个数字互相矛盾！", 1019);
    if (adjacent(p.rowBreaks))
        return fail("行分页线不能连续！", 1032);
    if (adjacent(p.colBreaks))
        return fail("栏分页线不能连续！", 1033);
    // Breaks must lie within the body: with 20 rows, 2 fixed above and 3 below, values 2 to 16
    // pass.
    for (int r : p.rowBreaks)
        if (r < ft)
            return fail("上边固定参照行不能选为行分页线！", 1032);
    for (int r : p.rowBreaks)
        if (r >= p.rows - fb)
            return fail("下边固定参照行不能选为行分页线！", 1032);
    for (int c : p.colBreaks)
        if (c < fl)
            return fail("左边固定参照栏不能选为栏分页线！", 1033);
    for (int c : p.colBreaks)
        if (c >= p.cols - fr)
            return fail("右边固定参照栏不能选为栏分页线！", 1033);
    return true;
}

KxReportPageSetup GetReportPageSetup(const CKxbbDoc& doc)
{
    const CKxbbData& s = doc.sheet;
    KxReportPageSetup p;
    p.columnsFirst = (s.bIsRowFirst & 1) != 0;
    p.landscape = s.IsLandscape();
    // The sheet stores the paper as it is turned, while the set-up keeps it upright. A landscape
    // sheet stored as 297 by 210 gives width 210 and height 297; ApplyReportPageSetup swaps them
    // back. Margins are not swapped in either direction.
    p.paperWidth = p.landscape ? s.sizePaper.b : s.sizePaper.a;
    p.paperHeight = p.landscape ? s.sizePaper.a : s.sizePaper.b;
    p.margins[0] = s.rectBound.left;
    p.margins[1] = s.rectBound.top;
    p.margins[2] = s.rectBound.right;
    p.margins[3] = s.rectBound.bottom;
    p.fixed[0] = s.rectStatic.left;
    p.fixed[1] = s.rectStatic.top;
    p.fixed[2] = s.rectStatic.right;
    p.fixed[3] = s.rectStatic.bottom;
    p.rows = s.nRowNum;
    p.cols = s.nColNum;
    p.rowBreaks = s.arrRowBreak;
    p.colBreaks = s.arrColBreak;
    p.scale = s.nLpFact;
    return p;
}

void ApplyReportPageSetup(CKxbbDoc& doc, const KxReportPageSetup& p)
{
    CKxbbData& s = doc.sheet;
    // Packs both choices into one value: 1 for columns first, 2 for landscape. Nothing else here
    // records the orientation, so keep this ahead of the IsLandscape() call that decides how the
    // paper size is stored.
    s.bIsRowFirst = (p.columnsFirst ? 1 : 0) + (p.landscape ? 2 : 0);
    s.arrRowBreak = p.rowBreaks;
    s.arrColBreak = p.colBreaks;
    s.rectBound = KxIntRect{p.margins[0], p.margins[1], p.margins[2], p.margins[3]};
    s.rectStatic = KxIntRect{p.fixed[0], p.fixed[1], p.fixed[2], p.fixed[3]};
    s.sizePaper = s.IsLandscape() ? KxIntPair{p.paperHeight, p.paperWidth} : KxIntPair{p.paperWidth, p.paperHeight};
    s.nLpFact = p.scale;
    doc.AddChange(8);
}
