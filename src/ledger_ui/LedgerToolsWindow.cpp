#include "LedgerToolsWindow.h"

#include "CarryFlagDlg.h"
#include "ExchangeRateDlg.h"
#include "KxContext.h"
#include "VoucherCategoryDlg.h"

bool RunLedgerToolEntry(CCwDataType* module, int key)
{
    Q_UNUSED(module);
    switch (key) {
    case 10114: {
        CExchangeRateDlg dlg(KxContext().GetDatabase());
        dlg.DoModal();
        return true;
    }
    case 10131: {
        CVoucherCategoryDlg dlg(KxContext().GetDatabase());
        dlg.DoModal();
        return true;
    }
    case 10132: {
        CCarryFlagDlg dlg(KxContext().GetDatabase());
        dlg.DoModal();
        return true;
    }
    default:
        return false;
    }
}
