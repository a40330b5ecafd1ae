/*
 * Creates the item window on the document's open parameters at the first frame update, offers it
 * commands while the focus is inside it, and makes it copy those parameters before the views are
 * detached.
 */
#include "CshfChildFrm.h"

#include "CshfDoc.h"
#include "CshfFormView.h"
#include "KxCommandEvent.h"

#include <QApplication>
#include <QSplitter>

CCshfChildFrm::CCshfChildFrm(CVrkDoc* doc, int resourceId, QWidget* parent) : CFormChildFrm1(doc, resourceId, parent)
{
}

CCshfChildFrm::~CCshfChildFrm() = default;

void CCshfChildFrm::InitialUpdateFrame(bool visible)
{
    auto* doc = dynamic_cast<CCshfDoc*>(GetDocument());
    if (!m_pView && doc) {
        doc->LoadOpenParams();
        m_pView = new CCshfFormView(doc->m_pDb, doc->GetOpenParams(), m_wndSplitter);
        m_wndSplitter->addWidget(m_pView);
    }
    CFormChildFrm1::InitialUpdateFrame(visible);
}

bool CCshfChildFrm::OnCommand(int id)
{
    // An id the view does not handle, or one sent while the focus is elsewhere, goes to the frame.
    QWidget* focus = QApplication::focusWidget();
    if (m_pView && focus && m_pView->isAncestorOf(focus) && KxSendCommand(m_pView, id))
        return true;
    return CFormChildFrm1::OnCommand(id);
}

void CCshfChildFrm::DetachViews()
{
    if (m_pView)
        m_pView->DetachOpenParams();
    CFormChildFrm1::DetachViews();
}
