/*
 * Holds a template number and delays set-up until the first show, when the object is fully built
 * and a derived OnInitDialog or GetControlTip is reached.
 */
#include "KxPropertyPage.h"

#include "KxControlTips.h"
#include "KxLayout.h"

CKxPropertyPage::CKxPropertyPage(int templateId, QWidget* parent) : QWidget(parent), m_nTemplateId(templateId)
{
    setObjectName(QStringLiteral("Page%1").arg(templateId));
}

CKxPropertyPage::~CKxPropertyPage() = default;

QWidget* CKxPropertyPage::GetDlgItem(int id) const
{
    return KxFindControl(this, id);
}

QString CKxPropertyPage::GetControlTip(int id) const
{
    return KxStandardControlTip(GetDlgItem(id));
}

bool CKxPropertyPage::OnInitDialog()
{
    KxApplyControlTips(this, [this](int id) { return GetControlTip(id); });
    return true;
}

void CKxPropertyPage::showEvent(QShowEvent* e)
{
    // Set before the call, so a show event arriving during set-up cannot start it again.
    if (!m_bInitDone) {
        m_bInitDone = true;
        OnInitDialog();
    }
    QWidget::showEvent(e);
}
