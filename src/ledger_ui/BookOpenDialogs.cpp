/*
 * Answers CCwBookDoc's request for dialog 772 by running the filter dialog on the caller's values,
 * and passes other dialog numbers to the handler that was installed before.
 */
#include "BookOpenDialogs.h"

#include "BookFilterDlg.h"
#include "CwBookDoc.h"

namespace {

bool BookOpenRunFilter(CCwBookDoc& doc, CBookOpenValues& v)
{
    const int book = doc.m_nModule == 2 ? 2 : 1;
    CBookFilterDlg dlg(doc.m_pDb, book, v.line, v.summaryFilter, v.amountRange[0], v.amountRange[1], v.year,
                       v.months[0], v.months[1], v.days[0], v.days[1], v.includeUnreviewed, v.auxBook, v.periodGiven);
    dlg.m_bRange = v.rangeOption;
    if (dlg.DoModal() != IDOK)
        return false;
    // A cancelled dialog has returned already, so the choices are copied back only after OK.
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

} // namespace

void InstallBookOpenDialogs()
{
    static CCwBookDoc::OpenDialog previous;
    static bool installed = false;
    // A second installation would make `previous` this same handler, and a number other than 772
    // would then call it without end.
    if (installed)
        return;
    installed = true;
    previous = CCwBookDoc::SetOpenDialog([](int dialog, CCwBookDoc& doc, CBookOpenValues& values) {
        if (dialog == 772)
            return BookOpenRunFilter(doc, values);
        return previous ? previous(dialog, doc, values) : false;
    });
}
