#include "CashierWindow.h"

#include "CashFlowItems.h"
#include "CshfChildFrm.h"
#include "CshfDlg.h"
#include "CshfDoc.h"
#include "KxContext.h"
#include "KxTab.h"
#include "KxTemplateMakers.h"
#include "VoucherBook.h"

void InitCashierWindows()
{
    InstallCashFlowItems();
    // The item window of the double-entry ledger's template 103.
    SetKxTemplateMakers(
        103, [] { return static_cast<CVrkDoc*>(new CCshfDoc); }, CFormChildFrm::Factory<CCshfChildFrm>());
    SetCashFlowDialogs(
        [](const QString& current) {
            const QString root = QStringLiteral("1");
            CCshfDlg dlg(KxContext().GetDatabase(), 3, 0, 0, 1, current, &root, 789, true);
            return dlg.DoModal() == IDOK ? dlg.GetTable()->CodeValue() : current;
        },
        [](const QList<CVoucherLine>& rows) {
            CCshfDlg dlg(KxContext().GetDatabase(), 0, 2, 0, 0, QString(), nullptr, 789, true);
            dlg.SetRows(&rows);
            dlg.DoModal();
        });
}
