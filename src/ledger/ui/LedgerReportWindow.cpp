/*
 * Registers document and view makers for templates 117, 115, 110 and 108, and gives the interest
 * view the function that opens its voucher dialog.
 */
#include "LedgerReportWindow.h"

#include "CashFlowSheetDoc.h"
#include "CkRptDoc.h"
#include "CwLxDoc.h"
#include "CwYesDoc.h"
#include "GridChildFrm.h"
#include "InterestVoucherDlg.h"
#include "KxTemplateMakers.h"

void InitLedgerReportWindows()
{
    SetKxTemplateMakers(117, [] { return static_cast<CVrkDoc*>(new CCashFlowSheetDoc); },
                        CGridChildFrm::Factory<CForthView>());
    SetKxTemplateMakers(115, [] { return static_cast<CVrkDoc*>(new CCwYesDoc); }, CGridChildFrm::Factory<CCwYesView>());
    SetKxTemplateMakers(110, [] { return static_cast<CVrkDoc*>(new CCkRptDoc); }, CGridChildFrm::Factory<CCkRptView>());
    SetKxTemplateMakers(108, [] { return static_cast<CVrkDoc*>(new CCwLxDoc); }, CGridChildFrm::Factory<CCwLxView>());
    // The view reaches the voucher dialog only through this callback; the document supplies the
    // database and its book as the module.
    CCwLxView::SetVoucherMaker([](CCwLxDoc* doc, const CInterestVoucherRequest& request) {
        RunInterestVoucherDialog(doc->m_pDb, doc->Book(), request);
    });
}
