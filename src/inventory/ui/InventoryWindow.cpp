#include "InventoryWindow.h"

#include "ChDataType.h"
#include "ChParamDlg.h"
#include "KxContext.h"
#include "SystemModule.h"

void InitInventoryWindows()
{
    CChDataType::RegisterMaker();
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
        case 15:
            KxSystemShell().SendCommand(43162);
            break;
        default:
            // The code-table, costing and renumbering windows join with their engines.
            break;
        }
    });
}
