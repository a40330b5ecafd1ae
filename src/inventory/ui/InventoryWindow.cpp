#include "InventoryWindow.h"

#include "ChDataType.h"
#include "ChCodeTableDialogs.h"
#include "ChFormulaPick.h"
#include "ChParamDlg.h"
#include "KxContext.h"
#include "SystemModule.h"

void InitInventoryWindows()
{
    CChDataType::RegisterMaker();
    CChDataType::SetFormulaPicker(PickChFormulaObject);
    CChDataType::SetEntryRunner([](int offset) {
        switch (offset) {
        case 1:
            KxSystemShell().SendCommand(43110);
            break;
        case 2: {
            CChParamDlg dlg(KxContext().GetDatabase());
            dlg.DoModal();
            break;
        }
        case 4:
        case 5:
        case 6:
        case 7:
        case 8: {
            CChLbDlg dlg(KxContext().GetDatabase(), offset - 4, 0);
            dlg.DoModal();
            break;
        }
        case 9:
        case 10: {
            CChKhDlg dlg(KxContext().GetDatabase(), offset - 9, 0);
            dlg.DoModal();
            break;
        }
        case 11: {
            CChDeshDlg dlg(KxContext().GetDatabase(), 0);
            dlg.DoModal();
            break;
        }
        case 12:
        case 13: {
            CChFunDlg dlg(KxContext().GetDatabase(), offset - 12, 0);
            dlg.DoModal();
            break;
        }
        case 15:
            KxSystemShell().SendCommand(43162);
            break;
        case 16: {
            CChTaxRateDlg dlg(KxContext().GetDatabase(), 0);
            dlg.DoModal();
            break;
        }
        case 17: {
            CChdDlg dlg(KxContext().GetDatabase(), 0);
            dlg.DoModal();
            break;
        }
        case 19: {
            CChxDlg dlg(KxContext().GetDatabase(), 0);
            dlg.DoModal();
            break;
        }
        default:
            // The costing and renumbering windows join with their
            // engines.
            break;
        }
    });
}
