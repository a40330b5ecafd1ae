/*
 * Adds command buttons, a unit selector and period controls to the common dialog. Initialization
 * asks the derived class for its main view and button pairs. From then on a press of a mirrored
 * button travels to the view as a command, and a changed selection or a loaded list brings the
 * enabled states up to date. The unit check mode stored by InitUnitSelector is applied when OK
 * runs.
 */
#include "KxVrkDlg.h"

#include "DropDownTree.h"
#include "KxApp.h"
#include "KxComboHelpers.h"
#include "KxCommandEvent.h"
#include "KxListCtrl.h"
#include "KxPrompt.h"
#include "KxTreeCtrl.h"
#include "KxUnitService.h"

#include <QAbstractButton>
#include <QComboBox>

CKxVrkDlg::CKxVrkDlg(int templateId, CKxDatabase* db, QWidget* parent, int iconId)
    : CKxDlg(templateId, parent, iconId), m_pDatabase(db ? db : KxApp().GetDatabase())
{
}

CKxVrkDlg::~CKxVrkDlg() = default;

QWidget* CKxVrkDlg::GetMainView() const
{
    return GetMainList();
}

void CKxVrkDlg::GetCommandButtons(QList<int>& commands, QList<int>& buttons) const
{
    Q_UNUSED(commands);
    Q_UNUSED(buttons);
}

bool CKxVrkDlg::OnInitDialog()
{
    m_bInitializing = 1;
    CKxDlg::OnInitDialog();
    // Raised again after the base call, so the flag is 1 during the steps below whatever the base
    // left in it.
    m_bInitializing = 1;
    // Without a main view both lists stay empty, so OnCommand and UpdateControlStates find nothing
    // to mirror.
    if (QWidget* view = GetMainView()) {
        m_commandIds.clear();
        m_buttonIds.clear();
        GetCommandButtons(m_commandIds, m_buttonIds);
        if (auto* list = qobject_cast<QTreeWidget*>(view))
            connect(list, &QTreeWidget::itemSelectionChanged, this, [this] { OnListItemChanged(); });
        UpdateControlStates();
    }
    // The boxes are filled before they are connected, so the filling does not reach OnPeriodChange
    // through this connection.
    FillPeriodControls(this);
    ConnectPeriodControls(this, [this](int id) { OnPeriodChange(id); });
    m_bInitializing = 0;
    return true;
}

bool CKxVrkDlg::OnCommand(int id)
{
    // The two lists pair up by position: with buttons {1010, 1011} and commands {5, 6}, button
    // 1011 has index 1 and sends command 6. A button without a partner in the command list goes on
    // to the base class.
    const int index = int(m_buttonIds.indexOf(id));
    if (index >= 0 && index < m_commandIds.size()) {
        if (QWidget* view = GetMainView()) {
            view->setFocus();
            KxSendCommand(view, m_commandIds[index]);
            return true;
        }
    }
    if (id == ID_KX_LIST_LOADED) {
        UpdateControlStates();
        return true;
    }
    return CKxDlg::OnCommand(id);
}

void CKxVrkDlg::UpdateControlStates()
{
    QWidget* view = GetMainView();
    auto* list = qobject_cast<CKxListCtrl*>(view);
    auto* tree = qobject_cast<CKxTreeCtrl*>(view);
    for (int i = 0; i < m_buttonIds.size() && i < m_commandIds.size(); ++i) {
        QWidget* button = GetDlgItem(m_buttonIds[i]);
        if (!button)
            continue;
        // A view that is neither of the two control classes leaves its mirrored buttons disabled.
        const bool enabled = list ? list->IsCommandEnabled(m_commandIds[i])
                                  : tree ? tree->IsCommandEnabled(m_commandIds[i]) : false;
        button->setEnabled(enabled);
    }
}

void CKxVrkDlg::OnListItemChanged()
{
    UpdateControlStates();
}

void CKxVrkDlg::OnPeriodChange(int id)
{
    UpdatePeriodTexts(this, id);
}

bool CKxVrkDlg::InitUnitSelector(int labelId, int selectorId, int checkMode, int fillMode,
                                 const QString& operatorCode, const QString& rootCaption)
{
    m_nUnitCheckMode = checkMode;
    // The callback goes through the virtual RefillUnitCombo, so a derived dialog can replace what
    // happens on close-up.
    return InitUnitSelectorOf(this, m_pUnitSelector, labelId, selectorId, fillMode, operatorCode, rootCaption,
                              [this] { RefillUnitCombo(); });
}

void CKxVrkDlg::HideUnitSelector()
{
    QWidget* selector = GetDlgItem(2001);
    QWidget* label = GetDlgItem(2000);
    ShowControl(label, SW_HIDE, 0);
    ShowControl(selector, SW_HIDE, 0);
    // Laid-out dialogs close the gap themselves; hand-placed ones move the rows below up.
    if (selector && selector->parentWidget() && !selector->parentWidget()->layout()) {
        QWidget* next = nullptr;
        for (QWidget* w : KxDialogControls(this)) {
            // Picks the nearest control under the selector within the same parent. The margin of 5
            // leaves out controls of the selector's own row: with the selector at y 40, one at 43
            // is skipped, and one at 70 wins over one at 100.
            if (w->parentWidget() == selector->parentWidget() && w->y() > selector->y() + 5 &&
                (!next || w->y() < next->y()))
                next = w;
        }
        if (next)
            AlignRowsWith(next, selector, 1000);
    }
}

int CKxVrkDlg::FillUnitCombo(int selectorId)
{
    auto* selector = qobject_cast<CDropDownTree*>(GetDlgItem(selectorId == -1 ? 2001 : selectorId));
    // Returns 0 when the control is not a drop-down tree or no service is installed.
    if (!selector || !KxUnitService())
        return 0;
    return KxUnitService()->TakeUnitFromSelector(selector);
}

void CKxVrkDlg::RefillUnitCombo()
{
    FillUnitCombo(-1);
}

bool CKxVrkDlg::CheckUnit()
{
    return CheckUnitChoice(m_nUnitCheckMode);
}

bool CKxVrkDlg::CheckUnitChoice(int mode)
{
    if (mode == -1 || mode == 1)
        return true;
    if (!KxUnitService()) {
        // The operator's access to the unit cannot be checked without the service: refused.
        if (mode != 2)
            return true;
        KxError(QString::fromUtf8("无法检查当前操作员的单位数据访问权！"));
        return false;
    }
    return KxUnitService()->ValidateUnitChoice(m_pUnitSelector, mode);
}

bool CKxVrkDlg::CheckPeriod()
{
    return CheckPeriodControls(this);
}

void CKxVrkDlg::OnOK()
{
    // The order matters: the controls are read first, so the checks see current values, and the
    // period is checked only once the unit has passed. Each failure returns before the base OK
    // runs.
    if (!IsOkEnabled())
        return;
    if (!UpdateData(true))
        return;
    if (!CheckUnit() || !CheckPeriod())
        return;
    CKxDlg::OnOK();
}

void CKxVrkDlg::FillOperatorCombo(QComboBox* combo, const QString& code, bool addEmpty)
{
    FillOperatorComboOf(combo, m_pDatabase, code, addEmpty);
}
