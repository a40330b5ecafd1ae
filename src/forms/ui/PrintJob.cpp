/*
 * Runs a print job page by page, on the application's printer or in a preview window. PrintPages
 * and PrintPreview make the run's KxPrintInfo, let OnPreparePrinting settle printer and page
 * range, then pass it to the drawing hooks, so an override steers the loop by changing its fields.
 * Dialog, output path and preview go through the installed seam, or the windowed one when none is
 * set.
 */
#include "PrintJob.h"

#include "KxApp.h"
#include "KxGbk.h"
#include "KxPrinterPage.h"
#include "KxPrompt.h"
#include "ReportHelper.h"

#include <QCoreApplication>
#include <QFont>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QWidget>

namespace {

IKxPrintSeam* g_seam = nullptr;

IKxPrintSeam& WindowSeam()
{
    static IKxPrintSeam seam;
    return seam;
}

// The application's printer; the default paper when none was prepared yet.
QPrinter* ApplicationPrinter()
{
    if (!KxApp().GetPrinter()) {
        KxPrinterPage page;
        if (!KxApp().CreatePrinterDC(page))
            return nullptr;
    }
    return KxApp().GetPrinter();
}

} // namespace

IKxPrintSeam::~IKxPrintSeam() = default;

bool IKxPrintSeam::PrintDialog(QPrinter& printer, KxPrintInfo& info, QWidget* parent)
{
    QPrintDialog dialog(&printer, parent);
    dialog.setMinMax(info.nMinPage, info.nMaxPage);
    dialog.setFromTo(info.nFromPage, info.nToPage);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Only a chosen page range changes info. When all pages are printed, the full range that
    // PreparePrinting put there stays.
    if (dialog.printRange() == QAbstractPrintDialog::PageRange) {
        info.nFromPage = dialog.fromPage();
        info.nToPage = dialog.toPage();
    }
    return true;
}

QString IKxPrintSeam::AskOutputFile(QPrinter& printer, QWidget* parent)
{
    Q_UNUSED(parent);
    const QString suggested = printer.outputFileName().isEmpty() ? QString::fromUtf8("打印.pdf") : printer.outputFileName();
    return KxPrompt().AskSaveFile(QString::fromUtf8("打印到文件"), suggested, QString::fromUtf8("PDF文件 (*.pdf)"));
}

void IKxPrintSeam::Preview(QPrinter& printer, const std::function<void(QPrinter*)>& paint, QWidget* parent)
{
    QPrintPreviewDialog dialog(&printer, parent);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter* p) { paint(p); });
    dialog.exec();
}

IKxPrintSeam& KxPrintSeam()
{
    return g_seam ? *g_seam : WindowSeam();
}

// The seam is stored, not owned: it must outlive its use, and the returned pointer lets a caller
// put the former one back.
IKxPrintSeam* SetKxPrintSeam(IKxPrintSeam* seam)
{
    IKxPrintSeam* previous = g_seam;
    g_seam = seam;
    return previous;
}

QString KxPrintDocumentName(const QString& caption)
{
    // GBK takes two bytes for a Chinese character, so a caption of 20 of them is cut to 15, which
    // is 30 bytes; a 16th would not fit whole.
    return GbkLeft(caption, 31);
}

int KxPixelsPerQuarterMm(const QPainter& painter)
{
    const QPaintDevice* device = painter.device();
    const int dpi = device ? device->logicalDpiX() : 96;
    // Truncates: 600 dpi gives 5.9, so 5 pixels, and 96 dpi gives 0.94, which is raised to 1
    // instead of a zero width.
    return qMax(1, int(dpi * 0.25 / 25.4));
}

CPrintJobBase::~CPrintJobBase() = default;

bool CPrintJobBase::PreparePrinting(KxPrintInfo& info)
{
    // A job that counted no pages, with 1 as first and 0 as last, still gets a range of one page.
    if (info.nMinPage > info.nMaxPage)
        info.nMaxPage = info.nMinPage;
    QPrinter* printer = ApplicationPrinter();
    if (!printer)
        return false;
    info.nFromPage = info.nMinPage;
    info.nToPage = info.nMaxPage;
    if (!info.bPreview && !info.bDirect && !KxPrintSeam().PrintDialog(*printer, info, KxApp().GetMainWnd()))
        return false;
    return true;
}

bool CPrintJobBase::PrintPages(int commandId)
{
    m_printed.clear();
    KxPrintInfo info;
    if (commandId == ID_FILE_PRINT_DIRECT)
        info.bDirect = true;
    if (!OnPreparePrinting(info))
        return false;
    QPrinter* printer = KxApp().GetPrinter();
    if (!printer)
        return false;
    if (printer->outputFormat() == QPrinter::PdfFormat) {
        const QString path = KxPrintSeam().AskOutputFile(*printer, KxApp().GetMainWnd());
        if (path.isEmpty())
            return false;
        printer->setOutputFileName(path);
    }
    QWidget* main = KxApp().GetMainWnd();
    printer->setDocName(KxPrintDocumentName(main ? main->windowTitle() : QString()));

    QPainter painter;
    // Disabled so that the user cannot start another command from the window during the loop; both
    // ways out below enable it again.
    if (main)
        main->setEnabled(false);
    if (!painter.begin(printer)) {
        if (main)
            main->setEnabled(true);
        OnEndPrinting(painter, info);
        KxError(QString::fromUtf8("启动打印作业失败！"));
        return false;
    }
    OnBeginPrinting(painter, info);

    const int last = qBound(info.nMinPage, info.nToPage, info.nMaxPage);
    const int first = qBound(info.nMinPage, info.nFromPage, info.nMaxPage);
    // A range may run backwards: from 4 to 2 gives step -1 and end 1, so pages 4, 3, 2 are
    // printed. With 0xFFFF as the last page the length is open, and OnPrepareDC has to clear
    // bContinuePrinting to stop.
    const int step = last >= first ? 1 : -1;
    const int end = last == 0xFFFF ? 0xFFFF : last + step;
    bool error = false;
    bool firstPage = true;
    for (info.nCurPage = first; info.nCurPage != end; info.nCurPage += step) {
        // Asked before newPage, so a job that stops here leaves no blank sheet behind. The second
        // call lies between save and restore, so what it sets ends with the page. An override
        // therefore runs twice for a printed page.
        OnPrepareDC(painter, info);
        if (!info.bContinuePrinting)
            break;
        info.rectDraw = QRect(0, 0, printer->width(), printer->height());
        if (!firstPage && !printer->newPage()) {
            error = true;
            break;
        }
        firstPage = false;
        painter.save();
        OnPrepareDC(painter, info);
        OnPrint(painter, info);
        painter.restore();
        m_printed.append(info.nCurPage);
        // Other windows keep being painted between pages.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    // After abort the comma expression yields false and the painter can still be active; the next
    // lines end it before OnEndPrinting.
    const bool done = error ? (printer->abort(), false) : painter.end();
    if (painter.isActive())
        painter.end();
    if (main)
        main->setEnabled(true);
    OnEndPrinting(painter, info);
    return done;
}

QFont KxFontFromLogFont(const KxLogFont& font, double heightScale)
{
    QFont f(font.lfFaceName.isEmpty() ? QString::fromUtf8("宋体") : font.lfFaceName);
    // A LOGFONT height may be negative, so the sign is dropped: -12 at scale 2.0 gives 24 pixels.
    f.setPixelSize(qMax(1, int(qAbs(font.lfHeight) * heightScale)));
    if (font.lfWeight > 0)
        f.setWeight(QFont::Weight(qBound(1, font.lfWeight, 1000)));
    f.setItalic(font.lfItalic != 0);
    f.setUnderline(font.lfUnderline != 0);
    f.setStrikeOut(font.lfStrikeOut != 0);
    return f;
}

bool CPrintJobBase::PrintPreview()
{
    m_printed.clear();
    KxPrintInfo info;
    info.bPreview = true;
    if (!OnPreparePrinting(info))
        return false;
    QPrinter* printer = KxApp().GetPrinter();
    if (!printer)
        return false;
    QPainter unused;
    KxPrintSeam().Preview(
        *printer,
        [&](QPrinter* target) {
            // The preview can ask for the pages more than once, so each run starts its page list
            // afresh.
            m_printed.clear();
            QPainter painter;
            if (!painter.begin(target))
                return;
            OnBeginPrinting(painter, info);
            for (info.nCurPage = info.nMinPage; info.nCurPage <= info.nMaxPage; ++info.nCurPage) {
                OnPrepareDC(painter, info);
                if (!info.bContinuePrinting)
                    break;
                if (info.nCurPage > info.nMinPage)
                    target->newPage();
                info.rectDraw = QRect(0, 0, target->width(), target->height());
                painter.save();
                OnPrepareDC(painter, info);
                OnPrint(painter, info);
                painter.restore();
                m_printed.append(info.nCurPage);
            }
            painter.end();
        },
        KxApp().GetMainWnd());
    OnEndPrinting(unused, info);
    return true;
}
