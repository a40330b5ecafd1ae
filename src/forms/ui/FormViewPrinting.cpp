/*
 * Runs a grid view's print commands and fills the marks and variables into its texts.
 * KxRunFormViewPrintCommand changes the view's row count, and for 43400 its overprint flag, while
 * a CFormViewPrintJob runs. The job prepares printer, layout and page range, picks a physical page
 * in OnPrepareDC, draws it in OnPrint and moves the start number on in OnEndPrinting. These steps
 * share the view's m_bPrinted, the document's m_nPrintStartPage and the job's page members, so
 * they depend on that order.
 */
#include "FormViewPrinting.h"

#include "BusyWindow.h"
#include "FormDefinition.h"
#include "KxApp.h"
#include "KxDoc.h"
#include "KxLogTask.h"
#include "KxPrinterPage.h"
#include "KxPrompt.h"
#include "PageSetupDlg.h"
#include "PrintStartPageDlg.h"
#include "ThirdView.h"

#include <QPainter>
#include <QPrinter>

namespace {

const QString kNormalPrint = QStringLiteral("#normal_print");
const QString kOverprintOnly = QStringLiteral("#print_without_line");

bool IsBlank(const QString& text)
{
    for (QChar c : text)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\n') && c != QLatin1Char('\t') && c != QLatin1Char('\r'))
            return false;
    return true;
}

} // namespace

QString KxApplyPrintModeMarks(const QString& source, const CVrkDoc* doc, bool printer, bool overprint, int pages, int page,
                              int fromPage)
{
    QString text = source;
    // A marked text survives in one mode: #normal_print on a printer without overprint,
    // #print_without_line on a printer with it. A text with both marks is always emptied. The mark
    // itself stays in a surviving text unless the variable list below replaces it.
    if (text.contains(kNormalPrint) && !(printer && !overprint))
        text.clear();
    if (text.contains(kOverprintOnly) && !(printer && overprint))
        text.clear();
    if (!doc || !dynamic_cast<const CKxDoc*>(doc) || doc->m_printVariables.isEmpty())
        return text;
    // The page values override the stored ones, but only for names the list contains. Replacement
    // follows list order, so a value may itself hold a name that comes later. With start number 5,
    // fromPage 2 and page 4, #printstartpage gives 7.
    for (const CPrintVariable& var : doc->m_printVariables) {
        QString value = var.sValue;
        if (var.sName == QLatin1String("#pt"))
            value = QString::number(pages);
        else if (var.sName == QLatin1String("#pp"))
            value = QString::number(page);
        else if (var.sName == QLatin1String("#printstartpage"))
            value = QString::number(doc->m_nPrintStartPage + page - fromPage);
        text.replace(var.sName, value);
    }
    return text;
}

void KxExpandPrintVariables(CFormDefinition& def, const CVrkDoc* doc, bool printer, bool overprint, int pages, int page,
                            int fromPage)
{
    if (!printer)
        pages = page = 0;
    for (CFormHeadNote& note : def.aNotes) {
        const QString& caption = note.sNote;
        if (note.sWords.isEmpty()) {
            if (caption.startsWith(QString::fromUtf8("主体名")))
                note.sWords = QStringLiteral("#co_name");
            else if (caption.startsWith(QString::fromUtf8("主管名")))
                note.sWords = QStringLiteral("#co_manager");
            else if (caption.startsWith(QString::fromUtf8("操作员")))
                note.sWords = QStringLiteral("#cur_opr_name");
            else if (caption.startsWith(QString::fromUtf8("当前时间")))
                note.sWords = QString::fromUtf8("#yy年#mm月#dd日");
        }
        // Defaults go in before the marks are applied: on an ordinary print a default 页码 note
        // keeps its text and a default 套打页码 note becomes empty; in an overprint it is the other
        // way round.
        if (IsBlank(note.sWords.trimmed())) {
            if (caption == QString::fromUtf8("页码"))
                note.sWords = QString::fromUtf8("#normal_print第 #pp 页");
            else if (caption == QString::fromUtf8("套打页码"))
                note.sWords = QStringLiteral("#print_without_line#pp");
        }
        note.sWords = KxApplyPrintModeMarks(note.sWords, doc, printer, overprint, pages, page, fromPage);
    }
    for (CFormItem& block : def.aBlocks)
        block.sFormula = KxApplyPrintModeMarks(block.sFormula, doc, printer, overprint, pages, page, fromPage);
    def.sName = KxApplyPrintModeMarks(def.sName, doc, printer, overprint, pages, page, fromPage);
}

int KxPrintRowCount(CThirdView* view)
{
    int rows = view->m_nBodyRows;
    if (!view->m_bEditable)
        return rows;
    const int columns = int(view->m_widths.size());
    // Goes back from the last row to the first one with text, so gaps in the middle stay: of 10
    // rows with text last in the sixth, 6 remain. One row is kept even if it is empty.
    while (rows > 1) {
        bool empty = true;
        for (int c = 0; c < columns && empty; ++c) {
            QString text, spec;
            int width = 0, decimals = 0;
            view->GetCellInfo(rows - 1, c, QStringLiteral("TEXT"), text, spec, width, decimals);
            empty = text.isEmpty();
        }
        if (!empty)
            break;
        --rows;
    }
    return rows;
}

bool KxCreatePrinterForSettings(const CPrintSettings& s)
{
    KxPrinterPage page;
    // The settings keep the paper in portrait whatever the orientation, as the set-up wants it.
    page.nPaperWidth = s.PageWidth;
    page.nPaperLength = s.PageLength;
    page.nLeft = s.PageLeft;
    page.nTop = s.PageTop;
    page.nRight = s.PageRight;
    page.nBottom = s.PageBottom;
    page.bLandscape = s.Portrait == 0;
    return KxApp().CreatePrinterDC(page);
}

bool CFormViewPrintJob::OnPreparePrinting(KxPrintInfo& info)
{
    // Cleared first and set only at the end, so OnEndPrinting does not advance the numbering after
    // a refused or cancelled preparation.
    m_view->m_bPrinted = 0;
    CBusyWindow busy;
    if (m_view->m_bDirectPrint)
        info.bDirect = true;
    if (!KxCreatePrinterForSettings(m_view->m_settings))
        return false;
    // The layout is worked out on the application's printer, so this must follow its creation
    // above.
    if (!m_view->PreparePrintLayout(KxApp().GetPrinter()) || m_view->GetPageCount(true) <= 0) {
        KxError(QString::fromUtf8("行距太大，或纸张太小！"));
        return false;
    }
    m_nPages = m_view->GetPageCount(true);
    info.nMinPage = 1;
    info.nMaxPage = m_nPages;
    if (!PreparePrinting(info))
        return false;
    CVrkDoc* doc = m_view->GetDocument();
    if (!info.bDirect && !info.bPreview && doc && doc->m_nPrintStartPage != 0) {
        CPrintStartPageDlg dialog(doc->m_nPrintStartPage, m_view->window());
        if (dialog.DoModal() != IDOK)
            return false;
        doc->m_nPrintStartPage = dialog.m_nStartPage;
    }
    // An end beyond the last page is brought down to it: with 12 pages, 0xFFFF becomes 12.
    m_nFromPage = qBound(info.nMinPage, info.nFromPage, info.nMaxPage);
    m_nToPage = qBound(info.nMinPage, info.nToPage, info.nMaxPage);
    if (!info.bPreview && doc && dynamic_cast<CKxDoc*>(doc))
        CKxLogTask(17, QString::fromUtf8("打印“%1”").arg(doc->GetTitle()));
    m_view->m_bPrinted = 1;
    return true;
}

void CFormViewPrintJob::OnPrepareDC(QPainter& painter, KxPrintInfo& info)
{
    Q_UNUSED(painter);
    m_nPhysicalPage = info.nCurPage;
    const int parity = m_view->m_nPageParity;
    if (parity == 0 || info.bPreview)
        return;
    const int from = qMin(qMax(info.nFromPage, info.nMinPage), info.nMaxPage);
    const int to = qMin(qMax(info.nToPage, info.nMinPage), info.nMaxPage);
    const int step = to < from ? -1 : 1;
    const int stop = to == 0xFFFF ? 0xFFFF : to + step;
    // Each loop count moves the page by two. For pages 3 to 8 with parity 1, counts 3, 4 and 5
    // give pages 3, 5 and 7; count 6 gives 9, which reaches `stop` and ends the print. For even
    // pages the start moves one step, to 4.
    int p = 2 * info.nCurPage - from;
    if ((parity == 1) != (from % 2 == 1))
        p += step;
    if (step > 0 ? p >= stop : p <= stop)
        info.bContinuePrinting = false;
    else
        m_nPhysicalPage = p;
}

void CFormViewPrintJob::OnPrint(QPainter& painter, KxPrintInfo& info)
{
    Q_UNUSED(info); // the page drawn is the one OnPrepareDC chose
    // The variables are filled into a copy; the view's definition comes back afterwards.
    const CFormDefinition saved = m_view->m_def;
    KxExpandPrintVariables(m_view->m_def, m_view->GetDocument(), true, m_view->m_bOverprint != 0, m_nPages,
                           m_nPhysicalPage, m_nFromPage);
    m_view->DrawPage(painter, m_nPhysicalPage);
    // Without this the next page would find #pp already replaced by this page's number.
    m_view->m_def = saved;
}

void CFormViewPrintJob::OnEndPrinting(QPainter& painter, KxPrintInfo& info)
{
    Q_UNUSED(painter);
    // Pages 2 to 4 numbered from 5 carry 5, 6 and 7, so the next print starts at 4 + 5 - 2 + 1 =
    // 8.
    CVrkDoc* doc = m_view->GetDocument();
    // The next print continues the numbering.
    if (!info.bPreview && doc && doc->m_nPrintStartPage != 0 && m_view->m_bPrinted && m_view->GetRowsPerPage(true) > 0)
        doc->m_nPrintStartPage = m_nToPage + doc->m_nPrintStartPage - m_nFromPage + 1;
}

bool KxRunFormViewPrintCommand(CThirdView* view, int command)
{
    switch (command) {
    case ID_FILE_PRINT:
    case ID_FILE_PRINT_DIRECT:
    case ID_FILE_PRINT_PREVIEW:
    case 43400: {
        // Empty rows an editable form keeps at its end are not printed.
        const int saved = view->m_nBodyRows;
        view->m_nBodyRows = KxPrintRowCount(view);
        if (command == 43400)
            view->m_bOverprint = 1;
        CFormViewPrintJob job(view);
        const bool done = command == ID_FILE_PRINT_PREVIEW ? job.PrintPreview()
                                                           : job.PrintPages(command == 43400 ? ID_FILE_PRINT : command);
        if (command == 43400) {
            view->m_bOverprint = 0;
            view->viewport()->update();
        }
        view->m_nBodyRows = saved;
        // OnPreparePrinting may have set the flag before the job failed or was stopped.
        if (!done)
            view->m_bPrinted = 0;
        return done;
    }
    case ID_FILE_PAGE_SETUP:
        return KxFormViewPageSetup(view);
    default:
        return false;
    }
}

bool KxFormViewPageSetup(CThirdView* view)
{
    // Done before the copy is made, so the dialog starts from the current widths; they stay in the
    // settings even after Cancel.
    view->m_settings.SetColumnWidths(view->m_widths);
    CPrintSettings copy = view->m_settings;
    CPageSetupDlg dialog(&copy, view->m_def.nFlag, view->window());
    if (dialog.DoModal() != IDOK)
        return false;
    // The scroll sizes are renewed only for a change that Differs reports, but the copy is taken
    // over either way. If saving fails, the result is false although the view already uses the new
    // settings.
    if (copy.Differs(view->m_settings)) {
        view->m_settings = copy;
        view->UpdateScrollSizes(true);
    }
    view->m_settings = copy;
    view->SyncColumnWidths();
    CVrkDoc* doc = view->GetDocument();
    CKxDatabase* db = doc && doc->m_pDb ? doc->m_pDb : KxApp().GetDatabase();
    if (!view->m_settings.Save(db, view->m_nSettingsKey, view->m_settings.FieldMode))
        return false;
    if (doc && dynamic_cast<CKxDoc*>(doc))
        CKxLogTask(16, QString::fromUtf8("设置了“%1”的页面属性").arg(doc->GetTitle()));
    return true;
}
