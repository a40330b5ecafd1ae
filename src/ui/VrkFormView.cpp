/*
 * Gives form views a one-time set-up before they first show and routes commands: event hands a
 * command to OnCommand, which passes it, translated, to the list or tree around the focus.
 */
#include "VrkFormView.h"

#include "KxCommandEvent.h"
#include "KxLayout.h"
#include "KxListCtrl.h"
#include "KxTreeCtrl.h"

CVrkFormView::CVrkFormView(int templateId, QWidget* parent) : QWidget(parent), m_nTemplateId(templateId)
{
    setObjectName(QStringLiteral("Form%1").arg(templateId));
}

CVrkFormView::~CVrkFormView() = default;

QWidget* CVrkFormView::GetDlgItem(int id) const
{
    return KxFindControl(this, id);
}

void CVrkFormView::InitialUpdate()
{
    if (m_bInitialUpdateDone)
        return;
    // Set before the call, so a set-up that itself shows the view does not run a second time.
    m_bInitialUpdateDone = true;
    OnInitialUpdate();
}

void CVrkFormView::showEvent(QShowEvent* e)
{
    InitialUpdate();
    QWidget::showEvent(e);
}

void CVrkFormView::OnInitialUpdate()
{
    if (QWidget* three = GetDlgItem(3))
        three->hide();
}

int CVrkFormView::TranslateCommand(int id) const
{
    return id == ID_FILE_OPEN ? ID_KX_MODIFY : id;
}

bool CVrkFormView::OnCommand(int id)
{
    // The focus may be in a child of the list, such as an edit, so the search climbs towards the
    // form.
    for (QWidget* w = focusWidget(); w && w != this; w = w->parentWidget()) {
        if (qobject_cast<CKxListCtrl*>(w) || qobject_cast<CKxTreeCtrl*>(w))
            return KxSendCommand(w, TranslateCommand(id));
    }
    return false;
}

bool CVrkFormView::event(QEvent* e)
{
    return KxDispatchCommand(e, [this](int id) { return OnCommand(id); }) || QWidget::event(e);
}
