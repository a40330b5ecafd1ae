/*
 * Prepares the printer for a single card page and draws the card on it. OnPreparePrinting fits the
 * layout and sets up printer and scales; OnPrint then draws with them, so it has to come second.
 */
#include "CardPrintJob.h"

#include "KxApp.h"
#include "KxPrinterPage.h"

#include <QPainter>
#include <QPrinter>

bool KxPrepareCardPrinting(CCardPageLayout& layout, KxPrintInfo& info)
{
    KxPrinterPage page;
    // The printer wants the portrait size plus a flag: a landscape A4 layout of 2970 x 2100 is
    // passed as 2100 x 2970.
    page.nPaperWidth = layout.landscape ? layout.paperLength : layout.paperWidth;
    page.nPaperLength = layout.landscape ? layout.paperWidth : layout.paperLength;
    page.nLeft = layout.printMargins[0];
    page.nTop = layout.printMargins[1];
    page.nRight = layout.printMargins[2];
    page.nBottom = layout.printMargins[3];
    page.bLandscape = layout.landscape != 0;
    if (!KxApp().CreatePrinterDC(page))
        return false;
    const QPrinter* printer = KxApp().GetPrinter();
    // The resolution can only be asked for once CreatePrinterDC has succeeded.
    layout.SetPrintScales(printer->logicalDpiX(), printer->logicalDpiY());
    info.nMaxPage = 1;
    return true;
}

bool CCardPrintJob::OnPreparePrinting(KxPrintInfo& info)
{
    m_layout.FitToScreen();
    // The page count is set first, and PreparePrinting is not reached when the printer set-up
    // fails.
    return KxPrepareCardPrinting(m_layout, info) && PreparePrinting(info);
}

void CCardPrintJob::OnPrint(QPainter& painter, KxPrintInfo& info)
{
    Q_UNUSED(info);
    // The device origin lies at the printer's unprintable borders.
    const QPoint borders = KxApp().GetPrinterBorders();
    m_layout.Draw(painter, true, m_overprint != 0, GetPenStyle(), borders.x(), borders.y());
}
