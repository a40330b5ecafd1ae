#include "InventoryWindow.h"

#include "ChCaculateBenDlg.h"
#include "ChDataType.h"
#include "ChDoc.h"
#include "ChView.h"
#include "ChCodeTableDialogs.h"
#include "ChColRptDoc.h"
#include "ChBookDoc.h"
#include "ChDeshMxbDoc.h"
#include "ChDeshRptDoc.h"
#include "ChDirDoc.h"
#include "ChFormulaPick.h"
#include "ChGrpRptDoc.h"
#include "ChJsCheckDlg.h"
#include "ChJsDoc.h"
#include "ChJsEntryDlg.h"
#include "ChMxbDoc.h"
#include "ChMxbView.h"
#include "ChNumRptDoc.h"
#include "ChParamDlg.h"
#include "ChRptDoc.h"
#include "ChToZwView.h"
#include "ChJsBookDoc.h"
#include "ChWLYeDoc.h"
#include "ChYeDoc.h"
#include "ChxjDoc.h"
#include "ForthView.h"
#include "GridChildFrm.h"
#include "KxTemplateMakers.h"
#include "KxContext.h"
#include "SystemModule.h"

void InstallInventoryReportWindows()
{
    SetKxTemplateMakers(154, [] { return static_cast<CVrkDoc*>(new CChBookDoc); },
                        CGridChildFrm::Factory<CChBookView>());
    // 应付/应收货款明细账: forms 152 and 153 of one template, in the item ledger's view.
    SetKxTemplateMakers(152, [] { return static_cast<CVrkDoc*>(new CChJsBookDoc); },
                        CGridChildFrm::Factory<CChBookView>());
    SetKxTemplateMakers(156, [] { return static_cast<CVrkDoc*>(new CChYeDoc); }, CGridChildFrm::Factory<CChYeView>());
    SetKxTemplateMakers(159, [] { return static_cast<CVrkDoc*>(new CChFseDoc); }, CGridChildFrm::Factory<CChYeView>());
    SetKxTemplateMakers(157, [] { return static_cast<CVrkDoc*>(new CChWLYeDoc); },
                        CGridChildFrm::Factory<CChWLYeView>());
    SetKxTemplateMakers(160, [] { return static_cast<CVrkDoc*>(new CChWLFseDoc); },
                        CGridChildFrm::Factory<CChWLYeView>());
    // 实付/实收货款明细表: forms 162 and 163 of one template.
    SetKxTemplateMakers(162, [] { return static_cast<CVrkDoc*>(new CChDeshMxbDoc); },
                        CGridChildFrm::Factory<CChDeshMxbView>());
    SetKxTemplateMakers(164, [] { return static_cast<CVrkDoc*>(new CChDeshRptDoc); },
                        CGridChildFrm::Factory<CForthView>());
    SetKxTemplateMakers(351, [] { return static_cast<CVrkDoc*>(new CChNumRptDoc); },
                        CGridChildFrm::Factory<CChNumRptView>());
    // 分类汇总表 and 栏分类汇总表 of every document type, the type's code as form number.
    SetKxTemplateMakers(350, [] { return static_cast<CVrkDoc*>(new CChGrpRptDoc); },
                        CGridChildFrm::Factory<CForthView>());
    SetKxTemplateMakers(352, [] { return static_cast<CVrkDoc*>(new CChColRptDoc); },
                        CGridChildFrm::Factory<CChColRptView>());
}

void InitInventoryWindows()
{
    CChDataType::RegisterMaker();
    InstallToZwWindow(155, [](CToZwDoc* doc, QWidget* parent) -> CToZwView* { return new CChToZwView(doc, parent); });
    InstallInventoryReportWindows();
    // 存货单据 of every type, opened through browser 824 or as a new document.
    SetKxTemplateMakers(150, [] { return static_cast<CVrkDoc*>(new CChDoc); }, CGridChildFrm::Factory<CChView>());
    // 存货目录及年初余额: the catalogue with its filters and the opening-balance view.
    SetKxTemplateMakers(168, [] { return static_cast<CVrkDoc*>(new CChDirDoc); },
                        CFormChildFrm::Factory<CChDirChildFrm>());
    // 明细表 of every document type, its conditions asked in dialog 839 first.
    SetKxTemplateMakers(166, [] { return static_cast<CVrkDoc*>(new CChMxbDoc); }, CGridChildFrm::Factory<CChMxbView>());
    // 汇总表 of every document type: the detail list's conditions, one row per item.
    SetKxTemplateMakers(167, [] { return static_cast<CVrkDoc*>(new CChRptDoc); }, CGridChildFrm::Factory<CChMxbView>());
    // 销售价格表 (form 0) and 计划储量表 (form 1), their tables chosen in dialog 849 first.
    SetKxTemplateMakers(169, [] { return static_cast<CVrkDoc*>(new CChxjDoc); }, CGridChildFrm::Factory<CChxjView>());
    // The payment or receipt step asks the fund account and the mode in 883.
    StockSettlementDialogs settlement = SetStockSettlementDialogs(StockSettlementDialogs());
    settlement.chooseAccount = [](CKxDatabase* db, int sign, const QString& prompt, int* mode, QString* account) {
        CChJsCheckDlg dlg(db);
        dlg.m_nSign = sign;
        dlg.m_strPrompt = prompt;
        if (dlg.DoModal() != IDOK)
            return false;
        *mode = dlg.m_nSettleMode;
        *account = dlg.ChosenAccount();
        return true;
    };
    // A document's receipt or payment against a customer is entered in 830.
    settlement.enter = [](CKxDatabase* db, const CStockDocEngine& document) {
        CChJsEntryDlg dlg(db, 0, document);
        dlg.m_bConfirmation = 1;
        return dlg.DoModal() == IDOK;
    };
    SetStockSettlementDialogs(settlement);
    // 付款单/收款单: the settlements of the side the form names.
    SetKxTemplateMakers(151, [] { return static_cast<CVrkDoc*>(new CChJsDoc); },
                        CFormChildFrm::Factory<CChJsChildFrm>());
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
        case 14: {
            CChCaculateBenDlg dlg(KxContext().GetDatabase());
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
