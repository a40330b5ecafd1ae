#include "LedgerWindow.h"

#include "AddInfoTopicDlg.h"
#include "AuxLedgerOpenDlg.h"
#include "CkDataDlg.h"
#include "BookOpenDialogs.h"
#include "CwDataType.h"
#include "CwPrjChildFrm.h"
#include "CwPrjDlg.h"
#include "DataConvertDlg.h"
#include "CwPrjDoc.h"
#include "CwpzSumDoc.h"
#include "GridChildFrm.h"
#include "CwpzView.h"
#include "CwYeTjDoc.h"
#include "CwBookView.h"
#include "CwDsByDayDoc.h"
#include "CwDsDoc.h"
#include "CwDsFzDoc.h"
#include "CwXmDeshDoc.h"
#include "KxContext.h"
#include "KxDwDlg.h"
#include "AccountingPeriods.h"
#include "KxApp.h"
#include "KxDate.h"
#include "OperatingEnvironment.h"
#include "LedgerParamDlg.h"
#include "StdExchangeDlg.h"
#include "LedgerToolsWindow.h"
#include "SystemModule.h"
#include "KxTemplateMakers.h"
#include "LedgerReportWindow.h"
#include "WbtDlg.h"

#include <QInputDialog>

#include <algorithm>

QString PickLedgerFormulaArgument(CCwDataType* module, int flag, const QString& text)
{
    CKxDatabase* db = KxContext().GetDatabase();
    QStringList pieces = text.split(u';');
    const QString last = pieces.last().trimmed();
    QString chosen;
    if (flag == 0) {
        // The account of the piece (before its auxiliary codes) is where the chart starts.
        CCwPrjDlg dialog(db, 1, module ? module->m_nType : 1, 0, -1, last.section(u'\\', 0, 0), nullptr, 760, true,
                         KxApp().GetMainWnd());
        if (dialog.DoModal() == IDOK && dialog.Chart())
            chosen = dialog.Chart()->CodeValue();
    } else if (flag == 3) {
        CKxDwDlg dialog(2, last, db);
        if (dialog.DoModal() == IDOK && dialog.GetTable())
            chosen = dialog.GetTable()->CodeValue();
    } else if (flag == 2) {
        const COperatingEnvironment& env = GetAppEnvironment();
        QStringList months;
        for (int m = 1; m <= 12; ++m)
            months << MakeYmdText(env.m_nPY, m);
        const QString open = MakeYmdText(env.m_nPY, std::clamp(env.m_nMM + 1, 1, 12));
        const int current = int(months.indexOf(months.contains(last) ? last : open));
        bool ok = false;
        chosen = QInputDialog::getItem(KxApp().GetMainWnd(), QStringLiteral("期间"), QStringLiteral("期间："), months,
                                       std::max(current, 0), false, &ok);
        if (!ok)
            chosen.clear();
    }
    if (chosen.trimmed().isEmpty())
        return text;
    pieces.last() = chosen.trimmed();
    return pieces.join(u';');
}

void InitLedgerWindows()
{
    CCwDataType::SetArgumentPicker(PickLedgerFormulaArgument);
    // The double-entry ledger before the single-entry one: it owns what both would share.
    AddKxDataTypeMaker(QStringLiteral("ZW"), [] { return std::make_unique<CZwDataType>(); });
    AddKxDataTypeMaker(QStringLiteral("XM"), [] { return std::make_unique<CXmDataType>(); });
    // 年初余额: the opening balances of the chart.
    SetKxTemplateMakers(100, [] { return static_cast<CVrkDoc*>(new CCwPrjDoc); }, CCwPrjChildFrm::Factory());
    // 记账凭证汇总表: the chosen vouchers totalled by account.
    SetKxTemplateMakers(102, [] { return static_cast<CVrkDoc*>(new CCwpzSumDoc); },
                        CGridChildFrm::Factory<CCwpzSumView>());
    // --- voucher window ---
    // 记账凭证: the voucher document in the entry grid and the auxiliary detail pane.
    CCwpzChild::Install();
    // --- end voucher window ---
    // --- account books ---
    InstallBookWindows();
    // --- end account books ---
    // --- ledger reports ---
    InitLedgerReportWindows();
    // --- end ledger reports ---
    // --- ledger tools, part 2 ---
    InstallBookOpenDialogs();
    // --- end ledger tools, part 2 ---
    // --- dialog 779 ---
    InstallAuxLedgerOpenDialog();
    // --- end dialog 779 ---
    // 43029 of the chart: the topics of an account.
    CAddInfoTopicDlg::Install();
    // The exchange rates (and later the entry templates) the voucher window asks for.
    InstallLedgerTools();
    // --- single-entry journals ---
    // 按户记账: the by-account journal of the single-entry ledger.
    SetKxTemplateMakers(121, [] { return static_cast<CVrkDoc*>(new CCwDsDoc); },
                        CGridChildFrm::Factory<CCwDsView>());
    // 按日分户记账: the daily journal of all accounts.
    SetKxTemplateMakers(122, [] { return static_cast<CVrkDoc*>(new CCwDsByDayDoc); },
                        CGridChildFrm::Factory<CCwDsByDayView>());
    // --- bill detail ---
    // 账单明细表: the bills of the single-entry ledger, entered and browsed like vouchers.
    SetKxTemplateMakers(123, [] { return static_cast<CVrkDoc*>(new CCwDsFzDoc); },
                        CGridChildFrm::Factory<CCwDsFzView>());
    // --- end bill detail ---
    // --- bank reconciliation ---
    // 余额调节表: a bank account of the cashier's book beside the bank's balance (对账, right 17).
    InstallBankReconciliationWindow();
    // --- end bank reconciliation ---
    // --- accounting and cashier reconciliation ---
    // 会计与出纳对账单: the ledger's account against the cashier's, voucher by voucher.
    InstallCashierReconciliationWindow();
    // --- end accounting and cashier reconciliation ---
    CCwDataType::SetEntryRunner([](CCwDataType* module, int key) {
        switch (key) {
        case 10102: {
            CLedgerParamDlg dlg(module->m_nType, KxContext().GetDatabase());
            dlg.DoModal();
            return true;
        }
        case 10111:
        case 10112: {
            // The chart of the ledger, or the auxiliary chart both ledgers share.
            CCwPrjDlg dlg(KxContext().GetDatabase(), 0, key == 10111 ? module->m_nType : -1, 2, 0, QString());
            dlg.DoModal();
            return true;
        }
        case 10113: {
            CWbtDlg dlg(0, KxContext().GetDatabase());
            dlg.DoModal();
            return true;
        }
        case 10192: {
            // External units' reported data of this ledger kind.
            CCkDataDlg dlg(KxContext().GetDatabase(), module->m_nType);
            dlg.DoModal();
            return true;
        }
        case 10193:
        case 10194: {
            // The standard-interface sets of the open year: export, or import replacing it.
            CStdExchangeDlg dlg(key == 10193, module);
            dlg.DoModal();
            return true;
        }
        case 10195: {
            // Other makers' account sets into new books.
            CDataConvertDlg dlg;
            dlg.DoModal();
            return true;
        }
        default:
            // The ledger tools; the voucher and cashier dialogs come with their windows.
            return RunLedgerToolEntry(module, key);
        }
    });
}
