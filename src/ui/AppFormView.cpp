/*
 * Fills a form view's period boxes at the initial update and routes later changes of the boxes and
 * of the unit selector to virtual hooks. The free function at the end fills a unit selector in a
 * window that need not be a CAppFormView.
 */
#include "AppFormView.h"

#include "DropDownTree.h"
#include "KxLayout.h"
#include "KxUnitService.h"

#include <QAbstractButton>
#include <QComboBox>

CAppFormView::CAppFormView(int templateId, QWidget* parent) : CVrkFormView(templateId, parent)
{
}

CAppFormView::~CAppFormView() = default;

void CAppFormView::OnInitialUpdate()
{
    CVrkFormView::OnInitialUpdate();
    // Stays 1 while InitPeriodControls, overrides included, and the connecting run, so a handler
    // can tell set-up from a user's change.
    m_bInitializing = 1;
    InitPeriodControls();
    // Connected after the filling, so the filling itself does not reach OnPeriodChange through
    // this connection.
    ConnectPeriodControls(this, [this](int id) { OnPeriodChange(id); });
    m_bInitializing = 0;
}

void CAppFormView::InitPeriodControls()
{
    FillPeriodControls(this);
}

void CAppFormView::OnPeriodChange(int id)
{
    UpdatePeriodTexts(this, id);
}

bool CAppFormView::InitUnitSelector(int labelId, int selectorId, const QString& operatorCode,
                                    const QString& rootCaption, int fillMode)
{
    return InitUnitSelectorOf(this, m_pUnitSelector, labelId, selectorId, fillMode, operatorCode, rootCaption,
                              [this] { RefillUnitCombo(); });
}

void CAppFormView::RefillUnitCombo()
{
    if (m_pUnitSelector && KxUnitService())
        KxUnitService()->TakeUnitFromSelector(m_pUnitSelector);
    // Comes after the unit was taken, so an override sees the new one; it runs even when there is
    // no selector or service.
    OnUnitChanged();
}

bool FillUnitComboDefault(QWidget* window)
{
    auto* selector = qobject_cast<CDropDownTree*>(KxFindControl(window, 2001));
    if (!selector || !KxUnitService())
        return false;
    return KxUnitService()->FillUnitSelector(selector, 1, QString(), QString::fromUtf8("全部"));
}
