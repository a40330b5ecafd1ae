#pragma once
// The print sequence of every window that prints outside the grid views: a print command makes
// a job on the stack, fills it and calls PrintPages with its command id (57607 shows the print
// dialog, 57608 prints at once). The job prepares the paper and counts its pages in
// OnPreparePrinting and draws the current page in OnPrint.
//
// The print dialog, the choice of an output file and the preview sit behind one seam that
// tests replace. A machine without a printer prints into a PDF file.

#include <QRect>
#include <QString>

#include <functional>

class QPainter;
class QPrinter;
class QWidget;

#include "KxCommandEvent.h"

constexpr int ID_FILE_PRINT_DIRECT = 57608;
constexpr int ID_FILE_PRINT_PREVIEW = 57609;

// What one print run knows of itself.
struct KxPrintInfo
{
    int nMinPage = 1;
    int nMaxPage = 0xFFFF;
    int nFromPage = 1;
    int nToPage = 0xFFFF;
    int nCurPage = 1;
    bool bPreview = false;
    bool bDirect = false;
    bool bContinuePrinting = true;
    // The page in logical units while OnPrint runs.
    QRect rectDraw;
};

// The print dialog and the output file, replaced by tests.
class IKxPrintSeam
{
public:
    virtual ~IKxPrintSeam();
    // The print dialog on `printer` with the page range of `info` (from and to set by the
    // caller); false when cancelled.
    virtual bool PrintDialog(QPrinter& printer, KxPrintInfo& info, QWidget* parent);
    // Where a print goes when there is no printer device (a PDF file); empty cancels.
    virtual QString AskOutputFile(QPrinter& printer, QWidget* parent);
    // Shows `paint` in a preview window on `printer`.
    virtual void Preview(QPrinter& printer, const std::function<void(QPrinter*)>& paint, QWidget* parent);
};

IKxPrintSeam& KxPrintSeam();
// Installs `seam` (null: the windowed one); returns the previous one.
IKxPrintSeam* SetKxPrintSeam(IKxPrintSeam* seam);

class CPrintJobBase
{
public:
    CPrintJobBase() = default;
    virtual ~CPrintJobBase();
    CPrintJobBase(const CPrintJobBase&) = delete;
    CPrintJobBase& operator=(const CPrintJobBase&) = delete;

    // The print loop; true when the document was printed to its end.
    bool PrintPages(int commandId);
    // The same pages in a preview window; true when the preview was shown.
    bool PrintPreview();
    // The print dialog, or the application's printer at once when direct, and the page range.
    virtual bool PreparePrinting(KxPrintInfo& info);
    virtual bool OnPreparePrinting(KxPrintInfo& info) { return PreparePrinting(info); }
    virtual void OnPrepareDC(QPainter& painter, KxPrintInfo& info) { Q_UNUSED(painter); Q_UNUSED(info); }
    virtual void OnBeginPrinting(QPainter& painter, KxPrintInfo& info) { Q_UNUSED(painter); Q_UNUSED(info); }
    virtual void OnPrint(QPainter& painter, KxPrintInfo& info) { Q_UNUSED(painter); Q_UNUSED(info); }
    virtual void OnEndPrinting(QPainter& painter, KxPrintInfo& info) { Q_UNUSED(painter); Q_UNUSED(info); }

    // The pages printed by the last PrintPages, in order.
    const QList<int>& PrintedPages() const { return m_printed; }

private:
    QList<int> m_printed;
};

// The main window's caption as a document name: at most 31 bytes of whole characters.
QString KxPrintDocumentName(const QString& caption);
// Device pixels in one tenth of a millimetre at `dpi`.
inline double KxPixelsPerTenthMm(int dpi)
{
    return dpi * 0.003937824;
}
// The pen width of a quarter millimetre on `painter`'s device, at least 1.
int KxPixelsPerQuarterMm(const QPainter& painter);

struct KxLogFont;
class QFont;
// A stored font on a device: its height times `heightScale` in device pixels.
QFont KxFontFromLogFont(const KxLogFont& font, double heightScale);
