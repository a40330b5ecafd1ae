/*
 * Connects the book document's request for an open dialog with the filter and style dialogs.
 * InstallBookOpenDialogs registers one handler that picks the dialog by number. Each runner copies
 * CBookOpenValues into its dialog and copies the result back only after confirmation, so a
 * cancelled dialog leaves the values as they were.
 */
#include "BookOpenDialogs.h"

#include "BookFilterDlg.h"
#include "BookStyleDlg.h"
#include "CwBookDoc.h"

namespace {

bool BookOpenRunFilter(CCwBookDoc& doc, CBookOpenValues& v)
{
    // Module 2 uses book 2 and every other module book 1.
    const int book = doc.m_nModule == 2 ? 2 : 1;
    CBookFilterDlg dlg(doc.m_pDb, book, v.line, v.summaryFilter, v.amountRange[0], v.amountRange[1], v.year,
                       v.months[0], v.months[1], v.days[0], v.days[1], v.includeUnreviewed, v.auxBook, v.periodGiven);
    // The range flag is not a constructor argument, so it must be set before DoModal starts the
    // dialog.
    dlg.m_bRange = v.rangeOption;
    if (dlg.DoModal() != IDOK)
        return false;
    v.line = dlg.m_line;
    v.summaryFilter = dlg.m_strSummary;
    v.amountRange[0] = dlg.m_strAmounts[0];
    v.amountRange[1] = dlg.m_strAmounts[1];
    v.includeUnreviewed = dlg.m_bIncludeUnreviewed;
    v.auxBook = dlg.m_bAuxRecords;
    v.periodGiven = dlg.m_bPeriodGiven;
    v.year = dlg.m_strYear;
    v.months[0] = dlg.m_strMonth1;
    v.months[1] = dlg.m_strMonth2;
    v.days[0] = dlg.m_strDay1;
    v.days[1] = dlg.m_strDay2;
    v.rangeOption = dlg.m_bRange;
    return true;
}

bool BookOpenRunStyle(CCwBookDoc& doc, CBookOpenValues& v)
{
    const int book = doc.m_nModule == 2 ? 2 : 1;
    CBookStyleDlg dlg(doc.m_pDb, book, v.line.KNO);
    for (int i = 0; i < 5; ++i)
        dlg.m_strAuxCodes[i] = v.line.K[i];
    CCwPrj::GetAuxGroups(doc.m_pDb, dlg.m_auxGroups);
    dlg.m_bAuxBook = v.auxBook;
    dlg.m_bWithSubAccounts = v.withSubAccounts;
    dlg.m_bIncludeUnreviewed = v.includeUnreviewed;
    dlg.m_bHideEmptyColumns = v.hideEmptyColumns;
    dlg.m_bRepeatDateSummary = v.repeatDateSummary;
    dlg.m_nStyle = v.style;
    dlg.m_nColumnSource = v.columnSource;
    dlg.m_nFirstPageColumns = v.firstPageColumns;
    dlg.m_nCarryFlag = v.carryFlag;
    dlg.m_bPeriodGiven = v.periodGiven;
    dlg.m_strYear = v.year;
    dlg.m_strMonth1 = v.months[0];
    dlg.m_strMonth2 = v.months[1];
    dlg.m_strDay1 = v.days[0];
    dlg.m_strDay2 = v.days[1];
    dlg.m_bRange = v.rangeOption;
    // A confirmation without any request counts as a cancel, because there would be nothing to
    // open.
    if (dlg.DoModal() != IDOK || dlg.m_requests.isEmpty())
        return false;
    // Clearing first removes conditions left in the line from an earlier filter; only the main
    // account and the five auxiliary codes are set again. Without a chosen account the main code
    // stays empty.
    v.line.Clear();
    v.line.KNO = dlg.Chart() ? dlg.Chart()->CodeValue().trimmed() : QString();
    for (int i = 0; i < 5; ++i)
        v.line.K[i] = dlg.m_aux[i].CodeValue();
    v.auxBook = dlg.m_bAuxBook;
    v.withSubAccounts = dlg.m_bWithSubAccounts;
    v.includeUnreviewed = dlg.m_bIncludeUnreviewed;
    v.hideEmptyColumns = dlg.m_bHideEmptyColumns;
    v.repeatDateSummary = dlg.m_bRepeatDateSummary;
    v.style = dlg.m_nStyle;
    v.columnSource = dlg.m_nColumnSource;
    v.firstPageColumns = dlg.m_nFirstPageColumns;
    v.carryFlag = dlg.m_nCarryFlag;
    v.periodGiven = dlg.m_bPeriodGiven;
    v.year = dlg.m_strYear;
    v.months[0] = dlg.m_strMonth1;
    v.months[1] = dlg.m_strMonth2;
    v.days[0] = dlg.m_strDay1;
    v.days[1] = dlg.m_strDay2;
    v.rangeOption = dlg.m_bRange;
    v.accounts = dlg.m_requests;
    return true;
}

} // namespace

void InstallBookOpenDialogs()
{
    static CCwBookDoc::OpenDialog previous;
    static bool installed = false;
    // A second installation would store this handler as its own predecessor, and an unknown dialog
    // number would then call itself without end.
    if (installed)
        return;
    installed = true;
    previous = CCwBookDoc::SetOpenDialog([](int dialog, CCwBookDoc& doc, CBookOpenValues& values) {
        if (dialog == 772)
            return BookOpenRunFilter(doc, values);
        if (dialog == 771)
            return BookOpenRunStyle(doc, values);
        // Other numbers go to the handler that was registered before, or count as cancelled if
        // there was none. The static variable is read at call time, so it needs no capture.
        return previous ? previous(dialog, doc, values) : false;
    });
}
