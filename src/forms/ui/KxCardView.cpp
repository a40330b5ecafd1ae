/*
 * Shows and prints the page layout of a card document through two kinds of view: a scroll area
 * that only draws the card, and a form whose controls lie over the drawn card. Both register with
 * the document, draw the layout it returns and share KxRunCardPrintCommand for printing. Each
 * view's m_bOverprint is handed to that function by reference and stays raised only while the job
 * runs. CCardChildFrm makes either view, attaches the document and only then starts the initial
 * update, which needs the layout.
 */
#include "KxCardView.h"

#include "BusyWindow.h"
#include "CardPageLayout.h"
#include "CardPageSetupDlg.h"
#include "CardPrintJob.h"
#include "KxApp.h"
#include "KxCommandEvent.h"
#include "KxLayout.h"
#include "KxListView.h"
#include "KxLogTask.h"
#include "KxPrompt.h"
#include "KxUnitServices.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

// ----- Printing ----------------------------------------------------------------------------

bool CCardViewPrintJob::OnPreparePrinting(KxPrintInfo& info)
{
    CCardPageLayout* layout = m_doc ? m_doc->GetPageLayout() : nullptr;
    if (!layout)
        return false;
    CBusyWindow busy;
    if (!KxPrepareCardPrinting(*layout, info))
        return false;
    if (!PreparePrinting(info))
        return false;
    // Reached only after both preparations succeeded, so an abandoned print leaves no log entry;
    // previews are not logged either.
    if (!info.bPreview)
        CKxLogTask(17, QString::fromUtf8("打印“%1”").arg(m_doc->m_entry.sName));
    return true;
}

void CCardViewPrintJob::OnPrint(QPainter& painter, KxPrintInfo& info)
{
    Q_UNUSED(info);
    if (CCardPageLayout* layout = m_doc->GetPageLayout())
        layout->Draw(painter, true, m_overprint != 0, 0, KxApp().GetPrinterOffsetX(), KxApp().GetPrinterOffsetY());
}

// Returns true for every print command it knows, whatever became of the job; false tells the
// caller to look for another handler.
bool KxRunCardPrintCommand(CKxCardDoc* doc, int& overprint, int command, QWidget* parent)
{
    Q_UNUSED(parent);
    if (!doc)
        return false;
    CCardViewPrintJob job(doc, overprint);
    switch (command) {
    case ID_FILE_PRINT:
    case ID_FILE_PRINT_DIRECT:
        job.PrintPages(command);
        return true;
    case ID_FILE_PRINT_PREVIEW:
        job.PrintPreview();
        return true;
    // Both overprint commands raise the caller's flag before the job starts and lower it
    // afterwards, so the view's later paints are not drawn in overprint mode.
    case 43400:
        overprint = 1;
        job.PrintPages(ID_FILE_PRINT);
        overprint = 0;
        return true;
    case 43408:
        // The flag lasts as long as the preview.
        overprint = 1;
        job.PrintPreview();
        overprint = 0;
        return true;
    default:
        return false;
    }
}

namespace {

bool IsCalculatorCommand(int id)
{
    return id == ID_KX_CALCULATOR || id == ID_KX_INTEREST_CALCULATOR || id == ID_KX_TAX_CALCULATOR;
}

// The calculators are the main window's.
bool PassToMainWindow(QWidget* self, int id)
{
    // The comparison with `self` keeps a view that is itself the main window from sending the
    // command back to itself without end.
    QWidget* main = KxApp().GetMainWnd();
    return main && main != self && KxSendCommand(main, id);
}

} // namespace

// ----- The scroll view ---------------------------------------------------------------------

CKxCardView::CKxCardView(QWidget* parent) : QAbstractScrollArea(parent)
{
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
}

// Signs off from the document, which would otherwise keep a pointer to a deleted view.
CKxCardView::~CKxCardView()
{
    if (m_pDocument)
        m_pDocument->RemoveView(this);
}

// Leaves the old document before joining the new one, so the view is registered with one document
// at a time; null just detaches it.
void CKxCardView::SetDocument(CKxCardDoc* doc)
{
    if (m_pDocument)
        m_pDocument->RemoveView(this);
    m_pDocument = doc;
    if (doc)
        doc->AddView(this);
}

// A layout that is not null implies a document, so callers that have checked the layout use
// m_pDocument without another test.
CCardPageLayout* CKxCardView::GetLayout() const
{
    return m_pDocument ? m_pDocument->GetPageLayout() : nullptr;
}

void CKxCardView::OnInitialUpdate()
{
    m_bOverprint = 0;
    OnUpdate();
    // Repeated here because OnUpdate returns before setting the title when there is no layout.
    if (m_pDocument)
        m_pDocument->SetCardTitle(m_nPage);
}

void CKxCardView::OnUpdate()
{
    CCardPageLayout* layout = GetLayout();
    if (!layout || m_bUpdating)
        return;
    // New scroll bar ranges can show or hide a bar, which resizes the viewport and calls OnUpdate
    // again through resizeEvent; the flag stops that recursion.
    m_bUpdating = true;
    // A stored screen size replaces the window's.
    layout->screenSize = viewport()->size();
    m_pDocument->SetCardTitle(m_nPage);
    // Comes after the viewport's size is set and before the scroll bars, which read the layout's
    // resulting size.
    layout->FitToScreen();
    UpdateScrollBars();
    viewport()->update();
    m_bUpdating = false;
}

void CKxCardView::UpdateScrollBars()
{
    const CCardPageLayout* layout = GetLayout();
    const QSize total = layout ? layout->screenSize : QSize();
    const QSize shown = viewport()->size();
    // The range is what does not fit: a card 1000 wide in a view of 800 scrolls by up to 200. A
    // card that fits, or a missing layout, gives 0.
    horizontalScrollBar()->setRange(0, qMax(0, total.width() - shown.width()));
    horizontalScrollBar()->setPageStep(shown.width());
    verticalScrollBar()->setRange(0, qMax(0, total.height() - shown.height()));
    verticalScrollBar()->setPageStep(shown.height());
}

void CKxCardView::paintEvent(QPaintEvent* e)
{
    Q_UNUSED(e);
    const CCardPageLayout* layout = GetLayout();
    if (!layout)
        return;
    QPainter painter(viewport());
    painter.translate(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    layout->Draw(painter, false, m_bOverprint != 0, 0);
}

void CKxCardView::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    OnUpdate();
}

// Repaints everything instead of shifting pixels; paintEvent takes the offset from the scroll
// bars.
void CKxCardView::scrollContentsBy(int dx, int dy)
{
    Q_UNUSED(dx);
    Q_UNUSED(dy);
    viewport()->update();
}

bool CKxCardView::OnCommand(int id)
{
    if (IsCalculatorCommand(id))
        return PassToMainWindow(this, id);
    CCardPageLayout* layout = GetLayout();
    if (!layout)
        return false;
    if (id == ID_FILE_PAGE_SETUP) {
        // The layout is fitted again only if the setup reports a change; the command counts as
        // handled either way.
        if (KxCardPageSetup(*layout, m_pDocument->m_pDb, false, this))
            OnUpdate();
        return true;
    }
    if (KxRunCardPrintCommand(m_pDocument, m_bOverprint, id, this)) {
        viewport()->update();
        return true;
    }
    return false;
}

bool CKxCardView::event(QEvent* e)
{
    return KxDispatchCommand(e, [this](int id) { return OnCommand(id); }) || QAbstractScrollArea::event(e);
}

// ----- The form view -----------------------------------------------------------------------

CKxCardFrmView::CKxCardFrmView(int templateId, QWidget* parent) : CAppFormView(templateId, parent) {}

CKxCardFrmView::~CKxCardFrmView()
{
    if (m_pDocument)
        m_pDocument->RemoveView(this);
}

void CKxCardFrmView::SetDocument(CKxCardDoc* doc)
{
    if (m_pDocument)
        m_pDocument->RemoveView(this);
    m_pDocument = doc;
    if (doc)
        doc->AddView(this);
}

CCardPageLayout* CKxCardFrmView::GetLayout() const
{
    return m_pDocument ? m_pDocument->GetPageLayout() : nullptr;
}

// Meant to run once per view: a second call would connect the buttons again, and each click would
// then run its command twice. Forms without one of the buttons are skipped.
void CKxCardFrmView::OnInitialUpdate()
{
    m_bOverprint = 0;
    CAppFormView::OnInitialUpdate();
    if (m_pDocument)
        m_pDocument->SetCardTitle(m_nPage);
    // The module's OK and Cancel buttons run the view's save and cancel.
    for (int id : {IDOK, IDCANCEL})
        if (auto* button = Item<QAbstractButton>(id))
            connect(button, &QAbstractButton::clicked, this, [this, id] { OnCommand(id); });
    OnUpdate();
}

void CKxCardFrmView::OnUpdate()
{
    CCardPageLayout* layout = GetLayout();
    if (!layout)
        return;
    m_pDocument->SetCardTitle(m_nPage);
    layout->FitToScreen();
    // The form does not scroll by itself; it takes over the fitted card's size and asks its
    // container to lay it out anew.
    m_scrollSize = layout->screenSize;
    updateGeometry();
    update();
}

void CKxCardFrmView::Reload()
{
    ExchangeData(1);
    if (m_pDocument) {
        // The data is loaded before the read-only state is refreshed. Afterwards the card is only
        // repainted, not fitted again.
        m_pDocument->LoadData();
        m_pDocument->RefreshReadOnly();
    }
    update();
}

void CKxCardFrmView::paintEvent(QPaintEvent* e)
{
    Q_UNUSED(e);
    const CCardPageLayout* layout = GetLayout();
    if (!layout)
        return;
    // The card is painted on the form itself; Qt draws the child controls on top of it.
    QPainter painter(this);
    // Opaque card texts take the form's own colour.
    painter.setBackground(palette().color(QPalette::Window));
    layout->Draw(painter, false, m_bOverprint != 0, 0);
}

void CKxCardFrmView::keyPressEvent(QKeyEvent* e)
{
    // An edit or a button that does not take Enter itself leaves it to the hidden default
    // button (3) of the form.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        OnCommand(3);
        e->accept();
        return;
    }
    CAppFormView::keyPressEvent(e);
}

// Enter acts on the control that has the focus: on the OK button it saves, on the Cancel button it
// cancels, and anywhere else it moves to the next control.
void CKxCardFrmView::OnEnterKey()
{
    ExchangeData(1);
    QWidget* focus = focusWidget();
    const int id = focus ? KxControlId(focus) : 0;
    if (id == IDOK)
        OnSave();
    else if (id == IDCANCEL)
        OnCancel();
    else
        focusNextChild();
    ExchangeData(0);
}

bool CKxCardFrmView::OnSave()
{
    // The document's unit is made the current one before SaveData runs.
    if (m_pDocument)
        SetCurrentUnit(m_pDocument->GetUnitCode());
    const bool saved = SaveData(0);
    // Also runs after a failed save, so the list stays locked while there are still changes to
    // save.
    UpdateListState();
    return saved;
}

// Does not restore the fields itself; it runs the list's selection handler again for the present
// selection and then updates the list's state.
void CKxCardFrmView::OnCancel()
{
    if (CKxListView* list = FindListView())
        list->OnSelectionChanged();
    UpdateListState();
}

CKxListView* CKxCardFrmView::FindListView() const
{
    // Searches the document's frame, or the parent widget if there is no such frame. findChild
    // goes through all levels below it, and null means there is no list.
    QWidget* frame = m_pDocument ? dynamic_cast<QWidget*>(m_pDocument->m_pFrame) : nullptr;
    if (!frame)
        frame = parentWidget();
    return frame ? frame->findChild<CKxListView*>() : nullptr;
}

void CKxCardFrmView::UpdateListState()
{
    CKxListView* list = FindListView();
    if (!m_pDocument || !list)
        return;
    QString question;
    // The list is locked while changes are unsaved, so that the selection cannot move away from
    // them. For a read-only document NeedsSave is not even asked, and its question text is not
    // used here.
    list->setEnabled(m_pDocument->IsReadOnly() || !NeedsSave(question));
}

void CKxCardFrmView::PlaceOverCell(QWidget* control, int cell, int inset, bool stretch)
{
    const CCardPageLayout* layout = GetLayout();
    if (!control || !layout)
        return;
    // Centres the control vertically in the cell and keeps its height. For a cell at 100, 50 of
    // size 200 x 30, an inset of 4 and a control 20 high, stretching gives left 104, top 55 and
    // width 192.
    const QRect r = layout->GetCellScreenRect(cell, false);
    const int width = stretch ? r.width() - 2 * inset : control->width();
    const int top = r.top() + (r.height() - control->height()) / 2;
    control->setGeometry(r.left() + inset, top, width, control->height());
}

void CKxCardFrmView::MoveControlTo(QWidget* control, int x, int y)
{
    if (control)
        control->move(x, y);
}

bool CKxCardFrmView::OnCommand(int id)
{
    // These three work without a layout; page setup and printing need one, and whatever is left
    // goes to the base class.
    switch (id) {
    case 3:
        OnEnterKey();
        return true;
    case IDOK:
        OnSave();
        return true;
    case IDCANCEL:
        OnCancel();
        return true;
    default:
        break;
    }
    if (IsCalculatorCommand(id))
        return PassToMainWindow(this, id);
    if (CCardPageLayout* layout = GetLayout()) {
        if (id == ID_FILE_PAGE_SETUP) {
            if (KxCardPageSetup(*layout, m_pDocument->m_pDb, false, this))
                OnUpdate();
            return true;
        }
        if (KxRunCardPrintCommand(m_pDocument, m_bOverprint, id, this)) {
            OnUpdate();
            return true;
        }
    }
    return CAppFormView::OnCommand(id);
}

// ----- The frame ---------------------------------------------------------------------------

CCardChildFrm::CCardChildFrm(CVrkDoc* doc, int resourceId, ViewFactory makeView, QWidget* parent)
    : CFormChildFrm(doc, resourceId, parent), m_makeView(std::move(makeView))
{
}

CCardChildFrm::~CCardChildFrm() = default;

void CCardChildFrm::InitialUpdateFrame(bool visible)
{
    auto* doc = dynamic_cast<CKxCardDoc*>(GetDocument());
    // The view is made only once, and the factory may return null. The document is attached before
    // the initial update, through the class the view turns out to have; any other widget is shown
    // without a document.
    if (!m_pView && m_makeView && doc) {
        m_pView = m_makeView();
        if (m_pView) {
            setCentralWidget(m_pView);
            if (auto* card = qobject_cast<CKxCardView*>(m_pView)) {
                card->SetDocument(doc);
                card->OnInitialUpdate();
            } else if (auto* form = qobject_cast<CKxCardFrmView*>(m_pView)) {
                form->SetDocument(doc);
                form->InitialUpdate();
            }
            m_pView->setFocus();
        }
    }
    CFormChildFrm::InitialUpdateFrame(visible);
}

KxFrameFactory CCardChildFrm::Factory(ViewFactory make)
{
    // The maker is captured by copy, so the returned function does not depend on the caller's
    // object. If Create fails, the frame is deleted here and the caller gets null.
    return [make](CVrkDoc* doc, CKxDocTemplate* docTemplate) -> IKxDocFrame* {
        auto* frame = new CCardChildFrm(doc, docTemplate->m_nResourceId, make);
        if (!frame->Create()) {
            delete frame;
            return nullptr;
        }
        return frame;
    };
}
