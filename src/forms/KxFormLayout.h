#pragma once
// The geometry of a grid form, the same for the screen, a picture and a printed page: six
// horizontal bands (title "TOPIC", head notes "HEAD", column headings "FORMHEAD", body rows
// "TEXT", total rows "FORMFOOT", foot notes "FOOT"; "TAIL" is another name of "FOOT"), the
// body rows a page holds, the column boundaries and the rectangles of cells. Font sizes come
// through a metrics interface so that the numbers can be had without a window.
//
// Coordinates are those of the page being drawn: on the screen the vertical position is a
// body row (the first visible one), so y never scrolls by pixels; x is the page's own x (the
// view shifts it by its horizontal scroll position).

#include <QList>
#include <QRect>
#include <QString>

// Font regions: title, head notes, grid (headings, body and totals), foot notes.
enum KxFormRegion : int { KxRegionTitle = 0, KxRegionHead = 1, KxRegionText = 2, KxRegionFoot = 3 };

// The region whose font and colour an area uses: any unknown name counts as the foot.
int KxAreaRegion(const QString& area);

// What the layout needs to know of the fonts on one device.
class IKxFormMetrics
{
public:
    virtual ~IKxFormMetrics();
    virtual int FontHeight(int region) const = 0;
    virtual int TextWidth(const QString& text, int region) const = 0;
};

// One cell of a head or foot note line: start in thousandths of the usable width, width in
// characters of the area's font.
struct KxNoteCell
{
    int nStart = 0;
    int nWidth = 0;
};

class CKxFormLayout
{
public:
    // ----- Inputs ----------------------------------------------------------------------------
    int nHeadLines = 0;
    int nHeadRows = 0;   // FORMHEAD
    int nBodyRows = 1;   // TEXT, at least 1
    int nFootRows = 0;   // FORMFOOT
    int nFootLines = 0;
    QList<int> widths;   // characters per column
    QList<QList<KxNoteCell>> headCells;
    QList<QList<KxNoteCell>> footCells;

    bool bPrinting = false;
    // Device units.
    int nMarginLeft = 0, nMarginTop = 0, nMarginRight = 0, nMarginBottom = 0;
    int nSpacing = 5;
    // The printer's page; on the screen the height of the client area and the width of the
    // client area less the vertical scroll bar.
    int nPageWidth = 0;
    int nPageHeight = 0;
    int nClientWidth = 0;
    // The first body row drawn (the scroll position, or the first row of a printed page).
    int nFirstRow = 0;

    // ----- Filled by Prepare -------------------------------------------------------------
    // Font heights and widths of "T" per region, column boundaries (columns + 1 entries), rows a
    // page holds.
    int fontHeight[4] = {0, 0, 0, 0};
    int charWidth[4] = {0, 0, 0, 0};
    QList<int> columnX;
    int nRowsPerPage = 0;

    void Prepare(const IKxFormMetrics& metrics);

    int ColumnCount() const { return int(widths.size()); }
    int Pitch(int region = KxRegionText) const { return fontHeight[region] + nSpacing; }
    int FixedHeight() const;
    int RowsPerPage() const { return nRowsPerPage; }
    // -1 without rows per page or without rows, else the pages the body rows need.
    int PageCount() const;
    // The last first row of the vertical scroll: body rows less rows per page, at least 0.
    int ScrollMax() const;
    // Width of the page: on the screen the margins and the grid; the paper's on a printer.
    int PageWidth() const;

    // Band tops.
    int HeadTop() const;
    int FormHeadTop() const;
    int TextTop() const;
    int FormFootTop() const;
    int FootTop() const;
    int FootBottom() const;

    // The top of a row's text, the grid line above it, column positions and cell rectangles.
    int RowY(int row, const QString& area) const;
    int RowLineY(int row, const QString& area) const { return RowY(row, area) - (nSpacing + 1) / 2; }
    int ColumnX(int column, const QString& area, int row = 0, bool byCell = true) const;
    int ColumnLineX(int column, const QString& area, int row = 0) const;
    int CellWidth(int column, const QString& area, int row = 0) const;
    QRect CellRect(int row, int column, const QString& area) const;
    int TextAreaWidth() const { return columnX.isEmpty() ? 0 : columnX.last() - nMarginLeft; }
    int CellCount(int row, const QString& area) const;
    // Grid line left of column 0 and right of the last column.
    int GridLeft() const { return ColumnLineX(0, QStringLiteral("TEXT")); }
    int GridRight() const { return ColumnLineX(ColumnCount(), QStringLiteral("TEXT")); }

private:
    void ComputeColumnPositions();
    const QList<KxNoteCell>* NoteLine(int row, const QString& area) const;
};

// Which page is printed when the print loop stands at page `current` (counting from the
// range's first page) and only odd (parity 1) or only even (2) pages of from..to (held to
// minPage..maxPage; 65535 stays open) are wanted; FALSE when printing ends there. Parity 0
// prints every page: the current one.
bool KxParityPage(int current, int from, int to, int minPage, int maxPage, int parity, int& page);

// The ranges, passes and labels of the total rows of one drawing.
struct KxTotalsPlan
{
    int nPasses = 1;
    int nStart[2] = {0, 0};
    int nEnd[2] = {0, 0};
    // A printout over several pages: row 0 the page's own total (or the running one when the
    // form has a single total row), rows 1.. the running total.
    bool bMultiPage = false;
    QString sLabel[2];
};
// rows R, total rows T, rows per page P, first row of the page F, print flags m.
KxTotalsPlan KxPlanTotals(bool printing, int rows, int totalRows, int rowsPerPage, int firstRow, int printFlags);
