#pragma once
// The painters of report cells, free of any window: they draw on any QPainter (the report
// view's pane or a printer's page) at the scale the context gives. Lengths of the sheet are
// tenths of a millimetre; a column or row is trunc(size × zoom × scale × 0.01) device pixels,
// each truncated on its own, so a cell's position is the sum of the drawn sizes before it.
//
// Texts are laid out in a cell inset by 5W across and W + 2 down (W the pen unit: 1 pixel on
// screen, pixels per quarter millimetre on paper); codes inside a text change the font from
// that point on; spans paint their text across their cells, each cell its own part; every
// interior line is drawn by exactly one cell: the left and top edges by the cell, the right
// and bottom edges only in the closing column and row.

#include "KxbbDoc.h"

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>

class QPainter;

// The screen's fixed scale: pixels per tenth of a millimetre, across and down.
inline constexpr double kReportScreenScale = 0.379147;

struct KxReportPaintContext
{
    const CKxbbDoc* doc = nullptr;
    bool printing = false;
    double scaleX = kReportScreenScale; // device pixels per tenth of a millimetre
    double scaleY = kReportScreenScale;
    int zoom = 100;                      // the screen zoom, or the print scale
    int penUnit = 1;                     // W
    int firstCol = 0;                    // first column and row shown (screen) or of the block (paper)
    int firstRow = 0;
    int closeCol = -1;                   // closing edges: the last column and row drawn
    int closeRow = -1;
    QPoint origin;                       // device position of cell (firstCol, firstRow)
    QRect area;                          // the drawing area
    int page = 0;                        // byte 20 and byte 21 of texts when printing
    int pages = 0;
    double fontFactor = 1.0;             // font heights × this (zoom on screen)
    // Whether a cell shows selected (screen only); none: nothing is.
    std::function<bool(int, int)> isSelected;
    // The current cell's text selection, for the run painter (col, row, from, to); from = to: none.
    int selCol = -1, selRow = -1, selFrom = 0, selTo = 0;
};

// trunc(size × zoom × scale × 0.01).
int ReportDeviceLength(int size, int zoom, double scale);
// A COLORREF (0x00BBGGRR) as a colour, and back.
QColor KxColorFromRef(int ref);
int KxRefFromColor(const QColor& colour);
// Device position of cell (col, row): the context's origin plus the columns and rows between
// the first shown ones and it (a column before the first counts back).
QPoint GetCellOrigin(const KxReportPaintContext& ctx, int col, int row);
// The device rectangle of a cell.
QRect GetReportCellRect(const KxReportPaintContext& ctx, int col, int row);
// The area the painters may draw in.
QRect GetDrawingArea(const KxReportPaintContext& ctx);

// The run painter: measures (pos null), draws (pos given) or hit-tests (hitX ≥ 0: returns in
// *hitBytes the visible bytes before the character whose right edge passes hitX) a rich text.
// Drawing starts at visible byte `split`; measuring stops at visible byte `stop` (-1: the end).
// Returns (width, greatest height). `text` becomes the text without codes when measuring.
QSize DrawTextRuns(QPainter* p, const KxReportPaintContext& ctx, int col, int row, const QPoint* pos,
                   const QRect* clip, QString& text, int gap = 0, int split = 0, int stop = -1, int hitX = -1,
                   int* hitBytes = nullptr, const QColor* background = nullptr);

// A cell's text in the normal look: background, alignment, distribution, spans.
void DrawCellText(QPainter* p, const KxReportPaintContext& ctx, int col, int row, const QRect& rect,
                  const CKxbbDoc::CellLayout& layout, const QString& text);
// A text over several cells; each cell paints its own part of it.
void DrawSpanText(QPainter* p, const KxReportPaintContext& ctx, int col, int row, const QRect& rect,
                  const CKxbbDoc::CellLayout& layout);
// The cell's lines: left and top edges (not inside a span), right and bottom only at the
// closing column and row.
void DrawCellBorders(QPainter* p, const KxReportPaintContext& ctx, int col, int row, const QRect& rect,
                     const CKxbbDoc::CellLayout& layout);
// One edge (0 left, 1 top, 2 right, 3 bottom) from `from` to `to`.
void DrawBorderLine(QPainter* p, const KxReportPaintContext& ctx, int col, int row, QPoint from, QPoint to,
                    int style, int colour, int edge);
// Draws again the borders around a cell whose text was painted alone.
void RedrawSpanBorders(QPainter* p, const KxReportPaintContext& ctx, int col, int row,
                       const CKxbbDoc::CellLayout& layout);
