#include "GdWindow.h"

#include "GdBookDoc.h"
#include "GdDataType.h"
#include "GdDirDlg.h"
#include "GdItemDlg.h"
#include "GdLbDlg.h"
#include "GdModifyDlg.h"
#include "GdParamDlg.h"
#include "GdToZwView.h"
#include "GdFormDoc.h"
#include "GdQcYeDoc.h"
#include "GdFseDoc.h"
#include "GdYeDoc.h"
#include "GdYwDoc.h"
#include "GdZjGzlDoc.h"
#include "GridChildFrm.h"
#include "ChooseOptionDlg.h"
#include "GdBusinessRecord.h"
#include "KxTab.h"
#include "KxTemplateMakers.h"
#include "GdUsDlg.h"
#include "KxContext.h"
#include "KxDepDlg.h"
#include "SystemModule.h"
#include "ToZwView.h"

namespace {

bool PickFormulaItem(bool several, int& kind, QString& code)
{
    QStringList captions;
    for (int k = 0; k <= 7; ++k) {
        int variant = 0;
        const auto table = GetGdItemTableClass(k, &variant);
        captions << (table ? table->GetCaption(variant) : QString());
    }
    const int chosen = ChooseOption(captions, QStringLiteral("请选择对象"), QString(), kind);
    if (chosen < 0)
        return false;
    CKxDatabase* db = KxContext().GetDatabase();
    const int mode = several ? 3 : 2;
    std::unique_ptr<CKxTabDlg> dlg;
    switch (chosen) {
    case 0: dlg = std::make_unique<CGdLbDlg>(db, mode, code); break;
    case 1: dlg = std::make_unique<CGdGbDlg>(db, mode, code); break;
    case 2: dlg = std::make_unique<CGdBisDlg>(db, mode, 0, code); break;
    case 3: dlg = std::make_unique<CKxDepDlg>(db, mode, CGdDataType::kModule, 1, 0, code); break;
    case 4: dlg = std::make_unique<CGdFunDlg>(db, mode, code); break;
    case 5: dlg = std::make_unique<CGdUsDlg>(db, mode, code); break;
    case 6: dlg = std::make_unique<CGdBisDlg>(db, mode, 1, code); break;
    default: dlg = std::make_unique<CGdDirDlg>(db, mode, code); break;
    }
    if (dlg->exec() != IDOK || !dlg->GetTable())
        return false;
    kind = chosen;
    code = dlg->GetTable()->CodeValue().trimmed();
    return true;
}

} // namespace

void InitAssetsWindows()
{
    AddKxDataTypeMaker(QStringLiteral("GD"), [] { return std::make_unique<CGdDataType>(); });
    // 会计连接: the fixed-asset link kinds in the link window.
    // The reports: 明细表 and 业务明细表, each asking its conditions in dialog 873 first.
    SetKxTemplateMakers(300, [] { return static_cast<CVrkDoc*>(new CGdYeDoc); }, CGridChildFrm::Factory<CGdYeView>());
    // 明细账: the detail ledger of the assets chosen in the directory, or of one from a report.
    SetKxTemplateMakers(301, [] { return static_cast<CVrkDoc*>(new CGdBookDoc); },
                        CGridChildFrm::Factory<CGdBookView>());
    SetKxTemplateMakers(302, [] { return static_cast<CVrkDoc*>(new CGdYwDoc); }, CGridChildFrm::Factory<CGdYwView>());
    SetKxTemplateMakers(303, [] { return static_cast<CVrkDoc*>(new CGdFseDoc); }, CGridChildFrm::Factory<CGdFseView>());
    SetKxTemplateMakers(304, [] { return static_cast<CVrkDoc*>(new CGdRptDoc); }, CGridChildFrm::Factory<CGdFseView>());
    // 年初余额: the cards with their opening balances, the unit asked first.
    SetKxTemplateMakers(306, [] { return static_cast<CVrkDoc*>(new CGdQcYeDoc); },
                        CFormChildFrm::Factory<CGdQcYeChildFrm>());
    // 固定资产业务: the business directory, its period asked in 845 first.
    SetKxTemplateMakers(307, [] { return static_cast<CVrkDoc*>(new CGdFormDoc); },
                        CFormChildFrm::Factory<CGdFormChildFrm>());
    // The month-end tables, opened with unit, date and number: workload entry and depreciation.
    SetKxTemplateMakers(308, [] { return static_cast<CVrkDoc*>(new CGdGzlDoc); }, CGridChildFrm::Factory<CGdGzlView>());
    SetKxTemplateMakers(309, [] { return static_cast<CVrkDoc*>(new CGdZjGzlDoc); },
                        CGridChildFrm::Factory<CGdZjGzlView>());
    InstallToZwWindow(305, [](CToZwDoc* doc, QWidget* parent) -> CToZwView* { return new CGdToZwView(doc, parent); });
    // A change or a retirement picks its asset in the directory.
    CGdModifyDlg::SetAssetPicker(&CGdDirDlg::PickAsset);
    // The function wizard's "gd" arguments: a classification kind, then an item of its table.
    CGdDataType::SetArgumentPicker(&PickFormulaItem);
    CGdDataType::SetEntryRunner([](int offset) {
        CKxDatabase* db = KxContext().GetDatabase();
        switch (offset) {
        case 1: CGdParamDlg(db).DoModal(); break;
        case 2: CGdLbDlg(db, 0).exec(); break;
        case 3: CGdGbDlg(db, 0).exec(); break;
        case 4: CGdBisDlg(db, 0, 0).exec(); break;
        case 5: CGdBisDlg(db, 0, 1).exec(); break;
        case 6: CGdUsDlg(db, 0).exec(); break;
        case 7: CGdFunDlg(db, 0).exec(); break;
        case 8: CKxDepDlg(db, 0, CGdDataType::kModule, 1, 0).exec(); break;
        case 9: CGdDirDlg(db, 0).exec(); break;
        case 10: KxSystemShell().SendCommand(43162); break;
        default: break;
        }
    });
}
