/*
 * Lets the user pick the current unit from those an operator has rights to, in a selector that
 * dialogs share through an installed service. Filling the selector lists the units as path texts,
 * selects the current one and then reads the selection back, so the current unit and the visible
 * line agree. When the fill mode calls for no choice, the selector is hidden and the result is
 * false. The choice dialog answers this by confirming itself, while the folder dialog merely hides
 * its unit controls. The chosen unit is kept as shared state through SetCurrentUnit rather than
 * returned to the caller.
 */
#include "KxUnitChoiceDlg.h"

#include "DropDownTree.h"
#include "KxContext.h"
#include "KxDw.h"
#include "KxLayout.h"
#include "KxTabPath.h"
#include "KxTabPickCtrl.h"
#include "KxTabState.h"
#include "KxUnitServices.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

QString GetUnitItemText(const CKxDw& unit, const QString& rootCaption)
{
    // An empty code stands for the record above all units. Its text gets a leading space, so code
    // that looks the item up by text must build it through this function as well.
    if (unit.CodeValue().isEmpty())
        return QStringLiteral(" ") + rootCaption;
    CKxDw copy;
    copy.CopyValuesFrom(unit);
    return BuildPathText(copy, QString(), KxTabState().Units(), rootCaption, copy.FindColumn(QStringLiteral("JA")));
}

bool SelectCurrentUnitInSelector(CDropDownTree* selector)
{
    // The lookup goes by item text, so the text must be built with the caption the selector itself
    // uses, or the root entry would not be found.
    const QString root = GetDropDownTreeRootText(selector);
    SetCurrentUnit(GetCurrentUnitCode());
    if (!selector->SelectItemByText(GetUnitItemText(GetCurrentUnit(), root))) {
        // With no matching item the current unit is cleared, so that no unit stays current which
        // the selector does not offer.
        SetCurrentUnit(QString());
        return false;
    }
    return true;
}

bool CKxUnitSelectorService::FillUnitSelector(CDropDownTree* selector, int fillMode, const QString& operatorCode,
                                              const QString& rootCaption)
{
    CKxTabArray units;
    CKxDw().GetOperatorUnitRights(1, QString(), operatorCode, &units, nullptr);
    selector->DeleteAllItems();
    for (const CKxTab& unit : units)
        selector->AddPathText(GetUnitItemText(static_cast<const CKxDw&>(unit), rootCaption));
    SelectCurrentUnitInSelector(selector);
    // Must follow the selection: it reads the selected line and makes that the current unit. It
    // also runs before the selector may be hidden, so a unit is settled even when the user sees no
    // choice.
    TakeUnitFromSelector(selector);
    // Mode 0 hides the selector in every case, mode 2 only when there are fewer than two units;
    // with two units mode 2 shows it. Any other mode shows it even for a single unit.
    if (fillMode == 0 || (fillMode == 2 && units.GetSize() < 2)) {
        ShowControl(selector, SW_HIDE, 0);
        return false;
    }
    return true;
}

int CKxUnitSelectorService::TakeUnitFromSelector(CDropDownTree* selector)
{
    const QString code = CollectLineCodes(selector);
    // An empty code skips the lookup and counts as 0. A result of 0 or less clears the current
    // unit, and the caller gets the result unchanged.
    const int found = code.isEmpty() ? 0 : CKxDw().LookupUnit(code, CKxTab::MATCH_KEY, nullptr, nullptr);
    SetCurrentUnit(found > 0 ? code : QString());
    return found;
}

bool CKxUnitSelectorService::ValidateUnitChoice(QWidget* selector, int checkMode)
{
    return GetCurrentUnit().ValidateUnitChoice(selector, checkMode);
}

CKxUnitServiceInstaller::CKxUnitServiceInstaller()
{
    // The service is a member, so the installed pointer stays valid as long as this object lives.
    // Nested installers must be destroyed in reverse order for the right service to come back.
    m_previous = SetKxUnitService(&m_service);
}

CKxUnitServiceInstaller::~CKxUnitServiceInstaller()
{
    SetKxUnitService(m_previous);
}

// ===== CUnitChoiceDlg ======================================================================

CUnitChoiceDlg::CUnitChoiceDlg(int checkMode, int fillMode, const QString& operatorCode, const QString& rootCaption,
                               QWidget* parent)
    : CKxVrkDlg(696, nullptr, parent, 128), m_nFillMode(fillMode), m_strOperator(operatorCode),
      m_strRootCaption(rootCaption)
{
    m_nUnitCheckMode = checkMode;
    setWindowTitle(QString::fromUtf8("选择"));
    auto* label = new QLabel(QString::fromUtf8("&C.请选择："), this);
    KxSetControlId(label, 1036);
    auto* combo = new QComboBox(this);
    KxSetControlId(combo, 1035);
    combo->setMinimumWidth(220);
    auto* ok = new QPushButton(QString::fromUtf8("&S.确定"), this);
    KxSetControlId(ok, IDOK);
    auto* cancel = new QPushButton(QString::fromUtf8("&X.取消"), this);
    KxSetControlId(cancel, IDCANCEL);
    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(combo, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(buttons);
}

bool CUnitChoiceDlg::OnInitDialog()
{
    CKxVrkDlg::OnInitDialog();
    // The root entry always reads the same, whatever the caller named it.
    m_strRootCaption = QString::fromUtf8("全部");
    const bool shown =
        InitUnitSelector(1036, 1035, m_nUnitCheckMode, m_nFillMode, m_strOperator, m_strRootCaption);
    // OnOK is put off until the event loop runs again, because the dialog is still initialising
    // here. With the dialog as context object, Qt drops the call if the dialog is destroyed first.
    if (!shown)
        QTimer::singleShot(0, this, [this] { OnOK(); });
    return true;
}

void CUnitChoiceDlg::RefillUnitCombo()
{
    FillUnitCombo(1035);
}

bool ShowUnitChoiceDialog(int checkMode, int fillMode, const QString& operatorCode, const QString& rootCaption)
{
    CUnitChoiceDlg dlg(checkMode, fillMode, operatorCode, rootCaption);
    return dlg.DoModal() == IDOK;
}

bool ShowTableDialog(const CKxTab* table, int mode, const QString& condition, const QString& text)
{
    Q_UNUSED(condition);
    if (table || mode != 2)
        return false;
    if (KxTabState().Units().GetSize() == 0)
        return true;
    // True only when the dialog ends with IDOK, which includes the case where it confirms itself
    // because no selector was shown.
    return ShowUnitChoiceDialog(1, 2, KxContext().GetOperatorCode(), text);
}

// ===== CUnitFolderDlg ======================================================================

CUnitFolderDlg::CUnitFolderDlg(const QString& startFolder, const QString& title, int checkMode, int fillMode,
                               const QString& operatorCode, const QString& rootCaption, int templateId,
                               QWidget* parent)
    : CFolderDlg(startFolder, title, templateId, parent), m_nFillMode(fillMode), m_strOperator(operatorCode),
      m_strRootCaption(rootCaption)
{
    m_nUnitCheckMode = checkMode;
    if (QWidget* label = GetDlgItem(2000))
        label->setProperty("text", QString::fromUtf8("独立核算单位："));
}

void CUnitFolderDlg::SetupUnitSelector()
{
    // The dialog still has a folder to ask for, so it stays open without the unit selector instead
    // of confirming itself.
    if (!InitUnitSelector(2000, 2001, m_nUnitCheckMode, m_nFillMode, m_strOperator, m_strRootCaption))
        HideUnitSelector();
}
