#pragma once
// How a report sheet falls onto paper: the page grid (CKxbbDoc's pagination operations), the
// place of a page in the grid, and the cell blocks of one page with their device positions.
// The print job draws the blocks with the cell painters; everything here is pure.

#include "KxbbDoc.h"

#include <QList>
#include <QRect>

// One block of cells drawn at a device position: columns [col0, col1), rows [row0, row1).
struct KxReportPrintBlock
{
    int col0 = 0;
    int row0 = 0;
    int col1 = 0;
    int row1 = 0;
    int x = 0;
    int y = 0;
    bool closeRight = false;
    bool closeBottom = false;
};

// The printable rectangle in device pixels (scaleX/scaleY per tenth of a millimetre), placed at
// the margins from the paper's edge: the device origin lies at the printer's offsets
// (offsetX/offsetY, tenths of a millimetre). FALSE when the margins leave no room.
bool GetReportPrintRect(const CKxbbData& sheet, double scaleX, double scaleY, int offsetX, int offsetY, QRect& rect);
// The page column and row of page `page` (1-based) within `range` (first and last page column
// and row), by the sheet's page order.
KxIntPair GetReportPageCell(const CKxbbData& sheet, const KxIntRect& range, int page);
// Device width of columns [col0, col1) and height of rows [row0, row1) at the print scale.
KxIntPair GetReportBlockExtent(const CKxbbData& sheet, double scaleX, double scaleY, int col0, int row0, int col1,
                               int row1);
// The blocks of page (pageCol, pageRow) inside `printRect`: fixed bands around the body piece,
// or the row-by-row and column-by-column copies.
QList<KxReportPrintBlock> ComposeReportPage(const CKxbbDoc& doc, double scaleX, double scaleY, const QRect& printRect,
                                            int pageCol, int pageRow);

// The page set-up dialog's check: the first failing rule's message and control; TRUE when all
// hold. Lengths in tenths of a millimetre; breaks 0-based.
struct KxReportPageSetup
{
    int paperWidth = 2100;
    int paperHeight = 2970;
    int margins[4] = {200, 250, 200, 200}; // left, top, right, bottom
    int fixed[4] = {1, 2, 1, 1};            // left columns, top rows, right columns, bottom rows
    int rows = 0;
    int cols = 0;
    QList<int> rowBreaks;
    QList<int> colBreaks;
    bool columnsFirst = false;
    bool landscape = false;
    int scale = 100;
};
bool CheckReportPageSetup(const KxReportPageSetup& setup, QString& message, int& control);

// The page set-up of the document's sheet as the dialog shows it (the physical paper), and
// back into the sheet, counting one page set-up change.
KxReportPageSetup GetReportPageSetup(const CKxbbDoc& doc);
void ApplyReportPageSetup(CKxbbDoc& doc, const KxReportPageSetup& setup);
