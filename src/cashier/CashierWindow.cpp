/*
 * Installs the cash-flow items and gives them their two windows, one to choose an item and one to
 * show amounts, both made from CCshfDlg.
 */
#include "CashierWindow.h"

#include "CashFlowItems.h"
#include "CshfDlg.h"
#include "KxContext.h"
#include "KxTab.h"
#include "VoucherBook.h"

void InitCashierWindows()
{
    InstallCashFlowItems();
    SetCashFlowDialogs(
        [](const QString& current) {
            const QString root = QStringLiteral("1");
            CCshfDlg dlg(KxContext().GetDatabase(), 3, 0, 0, 1, current, &root, 789, true);
            // Any end other than OK keeps the code that was passed in.
            return dlg.DoModal() == IDOK ? dlg.GetTable()->CodeValue() : current;
        },
        [](const QList<CVoucherLine>& rows) {
            CCshfDlg dlg(KxContext().GetDatabase(), 0, 2, 0, 0, QString(), nullptr, 789, true);
            dlg.SetRows(&rows);
            dlg.DoModal();
        });
}
