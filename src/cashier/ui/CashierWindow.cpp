/*
 * Connects the cashier's windows and dialogs to the ledgers through callbacks and registered
 * makers. InitCashierWindows opens no window itself; the dialogs are built later, when a tree key,
 * a template or a cash flow choice calls for them.
 */
#include "CashierWindow.h"

#include "BankDlg.h"
#include "CashFlowItems.h"
#include "CwDataType.h"
#include "CshfChildFrm.h"
#include "CshfDlg.h"
#include "CshfDoc.h"
#include "KxContext.h"
#include "LedgerCashier.h"
#include "KxTab.h"
#include "KxTemplateMakers.h"
#include "KxNumber.h"
#include "VoucherBook.h"
#include "YsBkDoc.h"
#include "YsBkOpenDlg.h"
#include "YsBkViews.h"
#include "XmZpDoc.h"

#include <memory>

void InitCashierWindows()
{
    InstallCashFlowItems();
    InstallLedgerCashier();
    // 资金账户 and 银行 of the single-entry ledger's tree; other keys go to the ledger's runner.
    auto ledger = std::make_shared<std::function<bool(CCwDataType*, int)>>();
    *ledger = CCwDataType::SetEntryRunner([ledger](CCwDataType* module, int key) {
        // The earlier runner is known only once SetEntryRunner has returned, after this lambda was
        // made. The shared holder lets the lambda reach it later.
        switch (key) {
        case 10115: {
            CBkDlg dlg(KxContext().GetDatabase(), 0, 2, QString(), -1);
            dlg.DoModal();
            return true;
        }
        case 10116: {
            CXmBankDlg dlg(KxContext().GetDatabase(), 0, QString());
            dlg.DoModal();
            return true;
        }
        default:
            // With no earlier runner the key is reported as not handled.
            return *ledger ? (*ledger)(module, key) : false;
        }
    });
    // The item window of the double-entry ledger's template 103.
    SetKxTemplateMakers(
        103, [] { return static_cast<CVrkDoc*>(new CCshfDoc); }, CFormChildFrm::Factory<CCshfChildFrm>());
    // The appropriation slip window of the single-entry ledger's template 201.
    SetKxTemplateMakers(
        201, [] { return static_cast<CVrkDoc*>(new CYsBkDoc); }, CFormChildFrm::Factory<CYsBkChildFrm>());
    // The registers of cheques and deposit slips, template 202, one form per kind.
    SetKxTemplateMakers(
        202, [] { return static_cast<CVrkDoc*>(new CXmZpDoc); }, CFormChildFrm::Factory<CXmZpChildFrm>());
    CYsBkDoc::OpenDialog() = [](CYsBkDoc* doc) {
        // Needs four entries: period, way, unprinted flag as a number, and unit. "202403" opens
        // the dialog with "2024" and "03", and OK joins them again; cancelling leaves the entries
        // untouched.
        QStringList& p = doc->OpenParameters();
        CYsBkOpenDlg dlg(p[0].left(4), p[0].mid(4, 2), p[1], TextToInt(p[2]), p[3], doc->m_pDb);
        if (dlg.DoModal() != IDOK)
            return false;
        p[0] = dlg.m_year + dlg.m_month;
        p[1] = dlg.m_way;
        p[2] = QString::number(dlg.m_unprinted);
        p[3] = dlg.m_unit;
        return true;
    };
    SetCashFlowDialogs(
        [](const QString& current) {
            const QString root = QStringLiteral("1");
            CCshfDlg dlg(KxContext().GetDatabase(), 3, 0, 0, 1, current, &root, 789, true);
            // Cancelling returns the code passed in, so the caller's choice stays.
            return dlg.DoModal() == IDOK ? dlg.GetTable()->CodeValue() : current;
        },
        [](const QList<CVoucherLine>& rows) {
            CCshfDlg dlg(KxContext().GetDatabase(), 0, 2, 0, 0, QString(), nullptr, 789, true);
            // Passes a pointer to the caller's rows, which stay valid because DoModal ends before
            // this function returns.
            dlg.SetRows(&rows);
            dlg.DoModal();
        });
}
