/*
 * Sets a printer to the paper a KxPrinterPage asks for and writes back what the printer really
 * gives. SetupPrinterPaper looks the size up among the printer's papers, falls back to a custom
 * size, applies it, then checks the resulting paper and borders against the request. Sizes are in
 * tenths of a millimetre throughout. InstallPrinterPaperSetup hands this routine to the
 * application.
 */
#include "PrinterPaper.h"

#include "KxApp.h"
#include "KxPrinterPage.h"
#include "KxPrompt.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>

namespace {

KxPaperEntry EntryOf(const QPageSize& size)
{
    const QSizeF mm = size.size(QPageSize::Millimeter);
    // A4 with 210 by 297 mm becomes 2100 by 2970; rounding keeps Letter's 215.9 mm at 2159.
    return {size.name(), QSize(qRound(mm.width() * 10.0), qRound(mm.height() * 10.0))};
}

bool Near(int a, int b)
{
    // A full millimetre apart is no longer near: 2109 matches 2100, 2110 does not.
    return qAbs(a - b) < 10;
}

} // namespace

QList<KxPaperEntry> GetPaperList(const QPrinter& printer)
{
    QList<KxPaperEntry> papers;
    // A PDF file has no device to ask for its papers, so a fixed choice of common sizes stands in.
    if (printer.outputFormat() == QPrinter::PdfFormat) {
        for (QPageSize::PageSizeId id : {QPageSize::A4, QPageSize::A3, QPageSize::A5, QPageSize::B5, QPageSize::Letter,
                                         QPageSize::Legal, QPageSize::Envelope10})
            papers.append(EntryOf(QPageSize(id)));
        return papers;
    }
    for (const QPageSize& size : QPrinterInfo(printer).supportedPageSizes())
        papers.append(EntryOf(size));
    return papers;
}

QString FormatPaperList(const QList<KxPaperEntry>& papers)
{
    QString text = QString::fromUtf8("宽×长(mm)\t名称\n");
    for (const KxPaperEntry& paper : papers)
        text += QStringLiteral("%1×%2\t%3\n")
                    .arg(paper.size.width() * 0.1, 0, 'f', 1)
                    .arg(paper.size.height() * 0.1, 0, 'f', 1)
                    .arg(paper.name);
    return text;
}

int FindListedPaper(const QList<KxPaperEntry>& papers, int width, int length)
{
    // The first match wins. Width is compared with width only, so 2970 by 2100 does not find A4;
    // turning the paper is left to the landscape flag.
    for (int i = 0; i < papers.size(); ++i)
        if (Near(papers[i].size.width(), width) && Near(papers[i].size.height(), length))
            return i;
    return -1;
}

bool SetupPrinterPaper(QPrinter& printer, KxPrinterPage& page)
{
    const int width = page.nPaperWidth;
    const int length = page.nPaperLength;
    // Copied now, because page is both request and result: its margins are overwritten with the
    // printer's borders before the two are compared.
    const int margins[4] = {page.nLeft, page.nTop, page.nRight, page.nBottom};
    const bool landscape = page.bLandscape;

    const QList<KxPaperEntry> papers = GetPaperList(printer);
    // A request of -1 by -1 only shows the list of papers; false tells the caller that no paper
    // was set.
    if (width == -1 && length == -1) {
        KxMessageBox(FormatPaperList(papers), MB_OK);
        return false;
    }
    if (width <= 0 || length <= 0) {
        KxError(QString::fromUtf8("该打印机不支持这种规格的纸张！"));
        return false;
    }
    // A listed paper within 1 mm; else the exact size where the printer takes any size. No
    // spooler form is made.
    QPageSize size;
    const int listed = FindListedPaper(papers, width, length);
    if (listed >= 0) {
        // The listed size replaces the requested one: 2104 by 2970 is set as A4's 2100 by 2970.
        const QSize tenths = papers[listed].size;
        size = QPageSize(QSizeF(tenths.width() / 10.0, tenths.height() / 10.0), QPageSize::Millimeter, papers[listed].name,
                         QPageSize::FuzzyMatch);
    } else if (printer.outputFormat() == QPrinter::PdfFormat || QPrinterInfo(printer).supportsCustomPageSizes()) {
        size = QPageSize(QSizeF(width / 10.0, length / 10.0), QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    } else {
        KxError(QString::fromUtf8("该打印机不支持这种规格的纸张！"));
        return false;
    }

    // Drawing starts at the printable corner; the borders are the printer's own.
    if (!printer.setPageSize(size)
        || !printer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait)
        || !printer.setPageMargins(printer.pageLayout().minimumMargins(), printer.pageLayout().units())) {
        KxError(QString::fromUtf8("该打印机不支持这种规格的纸张！"));
        return false;
    }

    // What the printer gives, in tenths of a millimetre.
    const QPageLayout given = printer.pageLayout();
    const QRectF full = given.fullRect(QPageLayout::Millimeter);
    const QRectF paint = given.paintRect(QPageLayout::Millimeter);
    const int physicalWidth = int(full.width() * 10.0 + 0.5);
    const int physicalLength = int(full.height() * 10.0 + 0.5);
    // Same order as margins and sides: left, top, right, bottom. A left edge at 4.23 mm gives 42.
    const int borders[4] = {int(paint.left() * 10.0 + 0.5), int(paint.top() * 10.0 + 0.5),
                            qMax(0, int((full.width() - paint.right()) * 10.0 + 0.5)),
                            qMax(0, int((full.height() - paint.bottom()) * 10.0 + 0.5))};
    page.nPaperWidth = physicalWidth;
    page.nPaperLength = physicalLength;
    page.nReserved1 = int(paint.width() * 10.0);
    page.nReserved2 = int(paint.height() * 10.0);
    page.nLeft = borders[0];
    page.nTop = borders[1];
    page.nRight = borders[2];
    page.nBottom = borders[3];
    page.nDpiX = printer.logicalDpiX();
    page.nDpiY = printer.logicalDpiY();

    // The paper as it lies, either way round, within 1 mm.
    const int w = landscape ? length : width;
    const int l = landscape ? width : length;
    if (!((Near(w, physicalWidth) && Near(l, physicalLength)) || (Near(w, physicalLength) && Near(l, physicalWidth)))) {
        KxError(QString::fromUtf8("打印机不支持这种规格的纸张！"));
        return false;
    }
    // Four margins of -1 skip this test. Otherwise a border has to be smaller than the margin
    // asked for: 42 passes against 50, while 50 against 50 is refused with the side's name.
    if (margins[0] != -1 || margins[1] != -1 || margins[2] != -1 || margins[3] != -1) {
        static const char* const sides[4] = {"左", "上", "右", "下"};
        for (int i = 0; i < 4; ++i) {
            if (borders[i] >= margins[i]) {
                KxError(QString::fromUtf8("%1边距太小！").arg(QString::fromUtf8(sides[i])));
                return false;
            }
        }
    }
    return true;
}

void InstallPrinterPaperSetup()
{
    // The lambda captures nothing, so no object has to be kept alive for it.
    CKxApp::SetPaperSetup([](QPrinter& printer, KxPrinterPage& page) { return SetupPrinterPaper(printer, page); });
}
