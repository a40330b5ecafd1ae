#pragma once
// Printing of the grid form views: print (57607), print at once (57608), preview (57609),
// overprint (43400: only the variable texts, on pre-printed paper) and the page set-up (57605)
// of the view's print settings, stored per form and printer. The print variables of titles,
// notes and heading blocks ("#pp", "#pt", "#printstartpage", "#normal_print",
// "#print_without_line") are substituted in a copy of the form's definition page by page.

#include "PrintJob.h"

#include <QString>

class CFormDefinition;
class CPrintSettings;
class CThirdView;
class CVrkDoc;

// Replaces the print marks and variables of one text; `printer` false is the screen (page
// values 0, marked texts left out).
QString KxApplyPrintModeMarks(const QString& text, const CVrkDoc* doc, bool printer, bool overprint, int pages, int page,
                              int fromPage = 1);
// The same for the title, every note (empty notes get their default text by caption) and the
// words of every heading block.
void KxExpandPrintVariables(CFormDefinition& def, const CVrkDoc* doc, bool printer, bool overprint, int pages, int page,
                            int fromPage = 1);
// The application's printer on the paper, margins and orientation of a form's print settings;
// FALSE when it cannot be had.
bool KxCreatePrinterForSettings(const CPrintSettings& settings);
// The body rows a print takes: an editable view leaves out its empty rows at the end.
int KxPrintRowCount(CThirdView* view);

class CFormViewPrintJob : public CPrintJobBase
{
public:
    explicit CFormViewPrintJob(CThirdView* view) : m_view(view) {}

    bool OnPreparePrinting(KxPrintInfo& info) override;
    // Only odd or only even pages when the view asks for them.
    void OnPrepareDC(QPainter& painter, KxPrintInfo& info) override;
    void OnPrint(QPainter& painter, KxPrintInfo& info) override;
    void OnEndPrinting(QPainter& painter, KxPrintInfo& info) override;

    int m_nPages = 0;
    int m_nFromPage = 1;
    int m_nToPage = 1;
    // The page drawn now (with odd or even pages only, not the loop's count).
    int m_nPhysicalPage = 1;

private:
    CThirdView* m_view;
};

// The view's print commands; true when the command was the view's and went through.
bool KxRunFormViewPrintCommand(CThirdView* view, int command);
// The page set-up (57605) of the view's print settings, stored for the form and the current
// printer; true after OK.
bool KxFormViewPageSetup(CThirdView* view);
