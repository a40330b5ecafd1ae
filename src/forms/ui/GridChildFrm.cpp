/*
 * Makes the grid view once, as soon as the frame has a document, and attaches that document before
 * the view's initial update, because the view builds itself from it.
 */
#include "GridChildFrm.h"

#include "ThirdView.h"
#include "VrkDoc.h"

CGridChildFrm::CGridChildFrm(CVrkDoc* doc, int resourceId, ViewFactory makeView, QWidget* parent)
    : CFormChildFrm(doc, resourceId, parent), m_makeView(std::move(makeView))
{
}

CGridChildFrm::~CGridChildFrm() = default;

void CGridChildFrm::InitialUpdateFrame(bool visible)
{
    if (!m_pView && m_makeView && GetDocument()) {
        m_pView = m_makeView();
        m_pView->SetDocument(GetDocument());
        setCentralWidget(m_pView);
        m_pView->OnInitialUpdate();
        m_pView->setFocus();
    }
    CFormChildFrm::InitialUpdateFrame(visible);
}
