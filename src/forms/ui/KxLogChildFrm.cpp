/*
 * Builds the log window in two stages: Create sets up the splitter, and the first
 * InitialUpdateFrame that finds a CKxLogDoc fills it with both panes, so the getters return null
 * until then. Commands are offered to one receiver after another until one takes them. Both panes
 * are children of the splitter, which owns them.
 */
#include "KxLogChildFrm.h"

#include "ForthView.h"
#include "KxApp.h"
#include "KxCommandEvent.h"
#include "KxLogDoc.h"
#include "KxLogView.h"

#include <QApplication>
#include <QMainWindow>
#include <QSplitter>

CKxLogChildFrm::CKxLogChildFrm(CVrkDoc* doc, int resourceId, QWidget* parent) : CFormChildFrm1(doc, resourceId, parent)
{
}

CKxLogChildFrm::~CKxLogChildFrm() = default;

KxFrameFactory CKxLogChildFrm::Factory()
{
    return [](CVrkDoc* doc, CKxDocTemplate* docTemplate) -> IKxDocFrame* {
        auto* frame = new CKxLogChildFrm(doc, docTemplate->m_nResourceId);
        if (!frame->Create()) {
            delete frame;
            return nullptr;
        }
        return frame;
    };
}

bool CKxLogChildFrm::Create()
{
    if (!CFormChildFrm1::Create())
        return false;
    m_wndSplitter->setOrientation(Qt::Vertical);
    return true;
}

void CKxLogChildFrm::InitialUpdateFrame(bool visible)
{
    auto* doc = dynamic_cast<CKxLogDoc*>(GetDocument());
    if (!m_pLogView && doc) {
        m_pLogView = new CKxLogView(doc, m_wndSplitter);
        m_pGridView = new CForthView(m_wndSplitter);
        m_pGridView->SetDocument(doc);
        m_wndSplitter->addWidget(m_pLogView);
        m_wndSplitter->addWidget(m_pGridView);
        m_wndSplitter->setChildrenCollapsible(false);
        // A third of the main window's client area above, two thirds below.
        int height = 0;
        if (auto* main = qobject_cast<QMainWindow*>(KxApp().GetMainWnd()); main && main->centralWidget())
            height = main->centralWidget()->height();
        // A central widget that is missing or not yet laid out gives no usable height; 600 then
        // makes panes of 200 and 400.
        if (height <= 0)
            height = 600;
        m_wndSplitter->setSizes({height / 3, height * 2 / 3});
        m_pGridView->OnInitialUpdate();
    }
    CFormChildFrm1::InitialUpdateFrame(visible);
    if (m_pLogView)
        m_pLogView->InitialUpdate();
}

bool CKxLogChildFrm::OnCommand(int id)
{
    // Tested before the focus, so that delete acts on the sessions even when the grid view has it.
    if (m_pLogView && id == ID_KX_DELETE) {
        m_pLogView->GetTaskList()->RunCommand(id);
        return true;
    }
    QWidget* focus = QApplication::focusWidget();
    if (m_pLogView && focus && m_pLogView->isAncestorOf(focus) && KxSendCommand(m_pLogView, id))
        return true;
    if (m_pGridView && KxSendCommand(m_pGridView, id))
        return true;
    if (GetDocument() && GetDocument()->RouteCommand(id))
        return true;
    QWidget* main = KxApp().GetMainWnd();
    // Without the test against this, a frame that is itself the main window would send the command
    // to itself again.
    return main && main != this && KxSendCommand(main, id);
}

void CKxLogChildFrm::DetachViews()
{
    // The log view keeps a plain pointer to the document, which must be cleared here before the
    // document goes.
    if (m_pLogView)
        m_pLogView->Detach();
    CFormChildFrm1::DetachViews();
}
