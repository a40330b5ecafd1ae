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
    m_bInitializing = 1;
    InitPeriodControls();
    for (int id = 2004; id <= 2012; ++id) {
        if (auto* combo = Item<QComboBox>(id))
            connect(combo, &QComboBox::activated, this, [this, id] { OnPeriodChange(id); });
    }
    if (auto* range = Item<QAbstractButton>(2013))
        connect(range, &QAbstractButton::toggled, this, [this] { OnPeriodChange(2013); });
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
    CDropDownTree* before = m_pUnitSelector;
    const bool shown = InitUnitSelectorOf(this, m_pUnitSelector, labelId, selectorId, fillMode, operatorCode,
                                          rootCaption);
    if (m_pUnitSelector && m_pUnitSelector != before)
        connect(m_pUnitSelector, &CDropDownTree::closeUp, this, [this] { RefillUnitCombo(); });
    return shown;
}

void CAppFormView::RefillUnitCombo()
{
    if (m_pUnitSelector && KxUnitService())
        KxUnitService()->TakeUnitFromSelector(m_pUnitSelector);
    OnUnitChanged();
}

bool FillUnitComboDefault(QWidget* window)
{
    auto* selector = qobject_cast<CDropDownTree*>(KxFindControl(window, 2001));
    if (!selector || !KxUnitService())
        return false;
    return KxUnitService()->FillUnitSelector(selector, 1, QString(), QString::fromUtf8("全部"));
}
