/*
 * Runs one print or preview of the sheet. The set-up counts the page grid, the begin step works
 * out the print scale, and OnPrint then turns each page number into blocks of cells that
 * DrawCellBlock hands to the cell painters. Grid, print range and scale are kept in m_doc, the
 * page numbers and the print rectangle in the job. OnPrint relies on values stored by both earlier
 * steps, so the order of calls matters.
 */
#include "ReportPrintJob.h"

#include "KxApp.h"
#include "KxPrinterPage.h"
#include "ReportPagination.h"
#include "ReportPainter.h"

#include <QPainter>
#include <QPrinter>

bool CReportPrintJob::OnPreparePrinting(KxPrintInfo& info)
{
    CKxbbData& s = m_doc.sheet;
    KxPrinterPage page;
    // The printer set-up sees the paper as it lies; the sheet keeps it in print orientation.
    page.nPaperWidth = s.IsLandscape() ? s.sizePaper.b : s.sizePaper.a;
    page.nPaperLength = s.IsLandscape() ? s.sizePaper.a : s.sizePaper.b;
    page.nLeft = s.rectBound.left;
    page.nTop = s.rectBound.top;
    page.nRight = s.rectBound.right;
    page.nBottom = s.rectBound.bottom;
    page.bLandscape = s.IsLandscape();
    if (!KxApp().CreatePrinterDC(page))
        return false;
    const KxIntPair grid = m_doc.CountPages(s.nLpFact);
    // Leaving here keeps the grid and range stored in the document by an earlier run, since they
    // are written only below.
    if (grid.a * grid.b <= 0)
        return false;
    m_doc.nPageCols = grid.a;
    m_doc.nPageRows = grid.b;
    // Both ends are inclusive: a grid of 3 by 2 pages gives the range 0,0 to 2,1 and 6 pages.
    m_doc.rectPrintRange = KxIntRect{0, 0, grid.a - 1, grid.b - 1};
    nPrintPages = grid.a * grid.b;
    info.nMaxPage = nPrintPages;
    return PreparePrinting(info);
}

void CReportPrintJob::OnBeginPrinting(QPainter& painter, KxPrintInfo& info)
{
    if (info.bPreview && pReportBar)
        pReportBar->hide();
    const QPaintDevice* device = painter.device();
    // Printer pixels per tenth of a millimetre, across and down.
    m_doc.dPrintPxX = device->width() * 0.1 / qMax(1, device->widthMM());
    m_doc.dPrintPxY = device->height() * 0.1 / qMax(1, device->heightMM());
}

void CReportPrintJob::OnEndPrinting(QPainter& painter, KxPrintInfo& info)
{
    Q_UNUSED(painter);
    // A QPointer turns null when its widget is destroyed, so a window closed during the preview is
    // skipped here.
    if (info.bPreview && pReportBar)
        pReportBar->show();
}

void CReportPrintJob::OnPrint(QPainter& painter, KxPrintInfo& info)
{
    // Stored because DrawCellBlock gets no print info but passes the page number on to the cell
    // painters.
    nPrintPage = info.nCurPage;
    const CKxbbData& s = m_doc.sheet;
    // The device origin lies at the printer's unprintable borders; the body goes at the margins
    // from the paper's edge.
    int offsetX = KxApp().GetPrinterOffsetX();
    int offsetY = KxApp().GetPrinterOffsetY();
    if (const QPrinter* printer = KxApp().GetPrinter()) {
        const QRectF paper = printer->paperRect(QPrinter::Millimeter);
        const QRectF printable = printer->pageRect(QPrinter::Millimeter);
        // Millimetres times ten, as the scale is per tenth of a millimetre: a border of 4.2 mm
        // becomes 42. These measured values replace the two read above.
        offsetX = qRound((printable.left() - paper.left()) * 10.0);
        offsetY = qRound((printable.top() - paper.top()) * 10.0);
    }
    if (!GetReportPrintRect(s, m_doc.dPrintPxX, m_doc.dPrintPxY, offsetX, offsetY, m_printRect))
        return;
    KxIntRect body;
    if (!m_doc.GetBodyRange(body))
        return;
    const KxIntPair cell = GetReportPageCell(s, m_doc.rectPrintRange, info.nCurPage);
    for (const KxReportPrintBlock& b :
         ComposeReportPage(m_doc, m_doc.dPrintPxX, m_doc.dPrintPxY, m_printRect, cell.a, cell.b))
        DrawCellBlock(painter, b.col0, b.row0, b.col1, b.row1, QPoint(b.x, b.y), b.closeRight, b.closeBottom);
}

void CReportPrintJob::DrawCellBlock(QPainter& painter, int col0, int row0, int col1, int row1, QPoint at,
                                    bool closeRight, bool closeBottom) const
{
    const CKxbbData& s = m_doc.sheet;
    KxReportPaintContext ctx;
    ctx.doc = &m_doc;
    ctx.printing = true;
    ctx.scaleX = m_doc.dPrintPxX;
    ctx.scaleY = m_doc.dPrintPxY;
    ctx.zoom = s.nLpFact;
    ctx.penUnit = KxPixelsPerQuarterMm(painter);
    // Font heights are screen pixels at 100 %: the same size on paper at the print scale.
    ctx.fontFactor = s.nLpFact * 0.01 * m_doc.dPrintPxX / kReportScreenScale;
    ctx.firstCol = col0;
    ctx.firstRow = row0;
    // The block's ranges are half-open, so for columns 2 to 5 the closing line belongs to column
    // 4; -1 asks for none.
    ctx.closeCol = closeRight ? col1 - 1 : -1;
    ctx.closeRow = closeBottom ? row1 - 1 : -1;
    ctx.origin = at;
    ctx.area = m_printRect;
    ctx.page = nPrintPage;
    ctx.pages = nPrintPages;
    for (int r = row0; r < row1; ++r) {
        // A row whose height comes to no device pixel gets neither text nor borders; the columns
        // are treated alike below.
        if (ReportDeviceLength(s.arrRowHeight.value(r), s.nLpFact, ctx.scaleY) == 0)
            continue;
        for (int c = col0; c < col1; ++c) {
            if (ReportDeviceLength(s.arrColWidth.value(c), s.nLpFact, ctx.scaleX) == 0)
                continue;
            const QRect rect = GetReportCellRect(ctx, c, r);
            const CKxbbDoc::CellLayout layout = m_doc.GetCellLayout(c, r);
            // Text first, borders second, so that a cell's lines lie on top of its own text.
            DrawCellText(&painter, ctx, c, r, rect, layout, m_doc.GetDisplayText(c, r, true, true));
            DrawCellBorders(&painter, ctx, c, r, rect, layout);
        }
    }
}
