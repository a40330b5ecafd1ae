/*
 * Computes the bands, column boundaries and cell rectangles of a grid form from row counts,
 * margins and font sizes, and plans odd or even page printing and the ranges of total rows. The
 * inputs are set first, then Prepare measures the fonts, derives the rows per page and fills
 * columnX; the position methods read these results without recomputing them. A change to an input
 * that Prepare uses therefore needs another Prepare. Each band top builds on the one above, so
 * extra height moves everything below it.
 */
#include "KxFormLayout.h"

#include <algorithm>

IKxFormMetrics::~IKxFormMetrics() = default;

int KxAreaRegion(const QString& area)
{
    if (area == QLatin1String("TOPIC"))
        return KxRegionTitle;
    if (area == QLatin1String("HEAD"))
        return KxRegionHead;
    if (area == QLatin1String("FORMHEAD") || area == QLatin1String("TEXT") || area == QLatin1String("FORMFOOT"))
        return KxRegionText;
    return KxRegionFoot;
}

void CKxFormLayout::Prepare(const IKxFormMetrics& metrics)
{
    for (int r = 0; r < 4; ++r) {
        fontHeight[r] = metrics.FontHeight(r);
        // At least 1, because the paper layout divides by the character width.
        charWidth[r] = std::max(1, metrics.TextWidth(QStringLiteral("T"), r));
    }
    nBodyRows = std::max(1, nBodyRows);
    const int free = nPageHeight - FixedHeight();
    // With a page of 1000, a fixed height of 200, font height 15 and spacing 5, this gives 800 /
    // 20 = 40 rows. A fixed height above the page's gives 0, which PageCount answers with -1.
    nRowsPerPage = std::max(0, free / std::max(1, Pitch()));
    if (free < 0)
        nRowsPerPage = 0;
    ComputeColumnPositions();
}

int CKxFormLayout::FixedHeight() const
{
    // Everything but the body: FootBottom() + nMarginBottom equals this plus nRowsPerPage *
    // Pitch(). The 2 stands for the spacings above and below the title in HeadTop, so a change to
    // a band must be made in both places.
    return (nFootRows + nHeadRows) * fontHeight[KxRegionText] + nMarginTop + nMarginBottom
           + fontHeight[KxRegionTitle] + nHeadLines * fontHeight[KxRegionHead]
           + nFootLines * fontHeight[KxRegionFoot] + nSpacing * (nFootLines + nHeadLines + nFootRows + nHeadRows + 2);
}

int CKxFormLayout::PageCount() const
{
    if (nRowsPerPage <= 0 || nBodyRows <= 0)
        return -1;
    // Rounds up: at 40 rows per page, 40 rows give 39 / 40 + 1 = 1 page and 41 rows give 2.
    return (nBodyRows - 1) / nRowsPerPage + 1;
}

int CKxFormLayout::ScrollMax() const
{
    return std::max(0, nBodyRows - nRowsPerPage);
}

int CKxFormLayout::PageWidth() const
{
    if (bPrinting)
        return nPageWidth;
    return nMarginLeft + TextAreaWidth() + nMarginRight;
}

void CKxFormLayout::ComputeColumnPositions()
{
    columnX.clear();
    const int n = ColumnCount();
    const int c = charWidth[KxRegionText];
    // The first boundary lies one character inside the margin, and that character is counted in
    // both totals below.
    int x = nMarginLeft + c;
    columnX.append(x);
    if (n == 0)
        return;
    if (!bPrinting) {
        int total = c;
        for (int w : widths)
            total += (w + 1) * c;
        // Spare width is shared equally and the last column takes the remainder. Widths 4 and 5, c
        // = 10, no margins and a client width of 145: total 120, extra 25, share 12, boundaries
        // 10, 72 and 145. A grid wider than the client area gets no extra and keeps its full
        // width.
        const int extra = std::max(0, nClientWidth - nMarginRight - nMarginLeft - total);
        const int share = extra / n;
        for (int i = 0; i < n; ++i) {
            x += (widths[i] + 1) * c + share;
            if (i == n - 1)
                x += extra - share * n;
            columnX.append(x);
        }
        return;
    }
    // On paper the columns fill the printable width: whole characters each, the parts cut off
    // handed on, the last column ending at the right margin.
    const int usable = nPageWidth - nMarginLeft - nMarginRight;
    long long units = 1;
    for (int w : widths)
        units += w + 1;
    long long cut = 0;
    for (int i = 0; i < n; ++i) {
        // Widened so that the product cannot overflow at printer resolutions. With widths 4 and 5,
        // c = 10, usable 215 and no margins there are 12 units: column 0 gets 89, cut to 80 with 9
        // carried; column 1 gets 107, cut to 100, and the carry of 16 adds one character. The
        // boundaries are 10, 90 and 200, the last then moved to 215.
        const long long exact = (long long)(widths[i] + 1) * usable / units;
        long long whole = exact / c * c;
        cut += exact - whole;
        if (cut > c) {
            whole += c;
            cut -= c;
        }
        x += int(whole);
        columnX.append(x);
    }
    columnX.last() = nMarginLeft + usable;
}

int CKxFormLayout::HeadTop() const
{
    return nMarginTop + fontHeight[KxRegionTitle] + 2 * nSpacing;
}

int CKxFormLayout::FormHeadTop() const
{
    return HeadTop() + nHeadLines * Pitch(KxRegionHead);
}

int CKxFormLayout::TextTop() const
{
    return FormHeadTop() + nHeadRows * Pitch();
}

int CKxFormLayout::FormFootTop() const
{
    return TextTop() + nRowsPerPage * Pitch();
}

int CKxFormLayout::FootTop() const
{
    return FormFootTop() + nFootRows * Pitch();
}

int CKxFormLayout::FootBottom() const
{
    return FootTop() + nFootLines * Pitch(KxRegionFoot);
}

int CKxFormLayout::RowY(int row, const QString& area) const
{
    if (area == QLatin1String("TOPIC"))
        return nMarginTop + nSpacing;
    if (area == QLatin1String("HEAD"))
        return HeadTop() + row * Pitch(KxRegionHead);
    if (area == QLatin1String("FORMHEAD"))
        return FormHeadTop() + row * Pitch();
    // Body rows are numbered through the whole form, so the first drawn row is taken off: with
    // nFirstRow 40, row 42 lies two pitches below TextTop.
    if (area == QLatin1String("TEXT"))
        return TextTop() + (row - nFirstRow) * Pitch();
    if (area == QLatin1String("FORMFOOT"))
        return FormFootTop() + row * Pitch();
    if (area == QLatin1String("FOOT") || area == QLatin1String("TAIL"))
        return FootTop() + row * Pitch(KxRegionFoot);
    return 0;
}

const QList<KxNoteCell>* CKxFormLayout::NoteLine(int row, const QString& area) const
{
    // Any area but HEAD selects the foot lines. The pointer leads into the member list and holds
    // until that list changes.
    const QList<QList<KxNoteCell>>& lines = area == QLatin1String("HEAD") ? headCells : footCells;
    if (row < 0 || row >= lines.size())
        return nullptr;
    return &lines[row];
}

int CKxFormLayout::CellCount(int row, const QString& area) const
{
    if (area == QLatin1String("TEXT"))
        return ColumnCount();
    if (area == QLatin1String("HEAD") || area == QLatin1String("FOOT") || area == QLatin1String("TAIL")) {
        const QList<KxNoteCell>* line = NoteLine(row, area == QLatin1String("HEAD") ? area : QStringLiteral("FOOT"));
        return line ? int(line->size()) : 0;
    }
    return 0;
}

int CKxFormLayout::ColumnX(int column, const QString& area, int row, bool byCell) const
{
    if (area == QLatin1String("HEAD") || area == QLatin1String("FOOT") || area == QLatin1String("TAIL")) {
        // With byCell false the column argument itself is the position in thousandths. A start of
        // 250 on a usable width of 800 lies 200 right of the margin; a missing cell counts as
        // start 0.
        int position = column;
        if (byCell) {
            const QList<KxNoteCell>* line = NoteLine(row, area == QLatin1String("HEAD") ? area : QStringLiteral("FOOT"));
            position = line && column >= 0 && column < line->size() ? (*line)[column].nStart : 0;
        }
        const int width = (bPrinting ? nPageWidth : PageWidth()) - nMarginRight - nMarginLeft;
        return nMarginLeft + int((long long)width * position / 1000);
    }
    if (columnX.isEmpty())
        return nMarginLeft;
    // Clamped, so asking for the boundary after the last column returns the last one.
    return columnX.value(std::clamp(column, 0, int(columnX.size()) - 1));
}

int CKxFormLayout::ColumnLineX(int column, const QString& area, int row) const
{
    return ColumnX(column, area, row, true) - (charWidth[KxAreaRegion(area)] - 1) / 2;
}

int CKxFormLayout::CellWidth(int column, const QString& area, int row) const
{
    const int c = charWidth[KxAreaRegion(area)];
    if (area == QLatin1String("HEAD") || area == QLatin1String("FOOT") || area == QLatin1String("TAIL")) {
        const QList<KxNoteCell>* line = NoteLine(row, area == QLatin1String("HEAD") ? area : QStringLiteral("FOOT"));
        return line && column >= 0 && column < line->size() ? c * (*line)[column].nWidth : 0;
    }
    // One character between neighbouring columns is left out: boundaries 10 and 72 with c = 10
    // leave 52.
    return ColumnX(column + 1, area) - ColumnX(column, area) - c;
}

QRect CKxFormLayout::CellRect(int row, int column, const QString& area) const
{
    const int c = charWidth[KxAreaRegion(area)];
    const int left = ColumnLineX(column, area, row) + 1;
    int top = RowLineY(row, area) + 1;
    const int right = left + CellWidth(column, area, row) + c - 1;
    int bottom = RowLineY(row + 1, area);
    if (area == QLatin1String("HEAD") && row == nHeadLines - 1)
        bottom -= 2;
    if ((area == QLatin1String("FOOT") || area == QLatin1String("TAIL")) && row == 0)
        top += 2;
    // QRect includes both corner points, hence the -1. For boundaries 10 and 72 with c = 10 the
    // grid lines are at 6 and 68 and the rectangle covers x 7 to 67, touching neither line.
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

bool KxParityPage(int current, int from, int to, int minPage, int maxPage, int parity, int& page)
{
    if (parity == 0) {
        page = current;
        return true;
    }
    from = std::min(std::max(from, minPage), maxPage);
    to = std::min(std::max(to, minPage), maxPage);
    const int step = to < from ? -1 : 1;
    const int stop = to == 65535 ? 65535 : to + step;
    // Each step of the print loop covers two pages. For even pages of 3 to 6, current 3 gives 3,
    // moved to 4; current 4 gives 5, moved to 6; current 5 gives 8, past the stop of 7, and
    // printing ends. A range given backwards works the same way with step -1.
    page = 2 * current - from;
    if ((parity == 1) != (from % 2 == 1))
        page += step;
    return step > 0 ? page < stop : page > stop;
}

KxTotalsPlan KxPlanTotals(bool printing, int rows, int totalRows, int rowsPerPage, int firstRow, int printFlags)
{
    KxTotalsPlan plan;
    if (!printing) {
        plan.nStart[0] = 0;
        plan.nEnd[0] = rows;
    } else {
        plan.nStart[0] = firstRow;
        plan.nEnd[0] = firstRow + rowsPerPage;
        // A single total row has to carry the running total, so it sums from row 0. With 100 rows,
        // 40 per page and first row 40 it covers rows 0 to 79; with two total rows, row 0 covers
        // 40 to 79 and the second range 0 to 79. The ends are exclusive.
        if (printFlags % 2 == 0 && rows > rowsPerPage && totalRows == 1)
            plan.nStart[0] = 0;
    }
    plan.nStart[1] = 0;
    plan.nEnd[1] = plan.nEnd[0];
    plan.nEnd[0] = std::min(plan.nEnd[0], rows);
    plan.nEnd[1] = std::min(plan.nEnd[1], rows);
    plan.bMultiPage = printing && printFlags == 0 && rows > rowsPerPage;
    plan.nPasses = plan.bMultiPage && totalRows > 1 ? 2 : 1;
    if (plan.bMultiPage) {
        plan.sLabel[0] = totalRows == 1 ? QStringLiteral("累计") : QStringLiteral("合计");
        plan.sLabel[1] = QStringLiteral("累计");
    } else {
        plan.sLabel[0] = QStringLiteral("合计");
    }
    return plan;
}
