/*
 * Builds the window of a voucher document: a splitter with the voucher view above and an auxiliary
 * pane below, and a carry-over flag combo on the tool bar. Create makes the two views and links
 * them to each other, InitialUpdateFrame hands them the document, and OnDocumentShown then sizes
 * the panes and adds the combo if that has not yet been done. A command goes to the auxiliary pane
 * if it has the focus, then to the voucher view, the document and last the main window. The frame
 * shares the combo with the voucher view until DetachViews.
 */
#include "CkView.h"
#include "CarryOverComboCtrl.h"
#include "CwPrj.h"
#include "CwpzDoc.h"
#include "CwpzView.h"
#include "KxApp.h"
#include "KxCommandEvent.h"
#include "KxTemplateMakers.h"
#include "VoucherBook.h"

#include <algorithm>

#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>
#include <QSplitter>
#include <QToolBar>

CCwpzChild::CCwpzChild(CVrkDoc* doc, int resourceId, QWidget* parent) : CFormChildFrm1(doc, resourceId, parent) {}

CCwpzChild::~CCwpzChild() = default;

KxFrameFactory CCwpzChild::Factory()
{
    // A frame whose Create fails is deleted here and null returned. That also covers a document
    // that is not a CCwpzDoc, which CreateClient refuses.
    return [](CVrkDoc* doc, CKxDocTemplate* docTemplate) -> IKxDocFrame* {
        auto* frame = new CCwpzChild(doc, docTemplate->m_nResourceId);
        if (!frame->Create()) {
            delete frame;
            return nullptr;
        }
        return frame;
    };
}

void CCwpzChild::Install()
{
    SetKxTemplateMakers(101, [] { return static_cast<CVrkDoc*>(new CCwpzDoc); }, Factory());
}

bool CCwpzChild::Create()
{
    if (!CFormChildFrm1::Create())
        return false;
    // The voucher window's own keys.
    const struct
    {
        QKeySequence key;
        int command;
    } keys[] = {
        {QKeySequence(Qt::Key_F11), ID_PZ_REVIEW},
        {QKeySequence(Qt::CTRL | Qt::Key_PageUp), ID_PZ_PREVIOUS},
        {QKeySequence(Qt::CTRL | Qt::Key_PageDown), ID_PZ_NEXT},
        {QKeySequence(Qt::CTRL | Qt::Key_F2), ID_PZ_MAX_NUMBER},
        {QKeySequence(Qt::Key_F6), ID_PZ_SWITCH_PANE},
        {QKeySequence(Qt::CTRL | Qt::Key_T), 43400},
    };
    for (const auto& k : keys)
        m_accelerators.insert(k.key, k.command);
    return CreateClient();
}

bool CCwpzChild::CreateClient()
{
    auto* doc = dynamic_cast<CCwpzDoc*>(GetDocument());
    if (!doc || !m_wndSplitter)
        return false;
    m_pView = new CCwpzView(m_wndSplitter);
    m_pPane = new CCkView(m_wndSplitter);
    if (!m_pView || !m_pPane)
        return false;
    m_wndSplitter->setOrientation(Qt::Vertical);
    m_wndSplitter->addWidget(m_pView);
    m_wndSplitter->addWidget(m_pPane);
    m_wndSplitter->setChildrenCollapsible(false);
    m_pView->SetPane(m_pPane);
    m_pPane->SetVoucherView(m_pView);
    return true;
}

void CCwpzChild::InitialUpdateFrame(bool visible)
{
    // A view without a document marks the first call, so the initial updates do not run twice.
    // Both panes get the document before either is updated, because they refer to each other.
    if (m_pView && !m_pView->GetDocument()) {
        m_pView->SetDocument(GetDocument());
        m_pPane->SetDocument(GetDocument());
        m_pView->OnInitialUpdate();
        m_pPane->OnInitialUpdate();
    }
    CFormChildFrm1::InitialUpdateFrame(visible);
    OnDocumentShown();
}

void CCwpzChild::OnDocumentShown()
{
    if (!m_bPanesSized)
        SizePanes();
    if (!m_pCombo)
        AddCarryFlagCombo();
}

void CCwpzChild::SizePanes()
{
    auto* doc = dynamic_cast<CCwpzDoc*>(GetDocument());
    if (!doc || !m_wndSplitter)
        return;
    // Set only past the checks above, so an early return is tried again at the next showing, while
    // sizes the user has dragged are not reset later.
    m_bPanesSized = true;
    // The voucher's lines take the room: the auxiliary pane gets a third of it when it may have
    // something to show (a new voucher in a chart with auxiliary accounts, or a stored voucher
    // with auxiliary lines), else only its smallest height.
    QSize screen(1024, 768);
    if (const QScreen* s = QGuiApplication::primaryScreen())
        screen = s->geometry().size();
    const int h = screen.height();
    CCwPrj chart(1);
    bool aux = chart.CountAuxAccounts(doc->m_pDb, 1) > 0;
    if (aux && doc->m_nOpenMode == 1)
        aux = std::any_of(doc->m_details.cbegin(), doc->m_details.cend(),
                          [](const CVoucherLine& line) { return line.HasAuxiliaryCodes(); });
    // On a screen 768 high the split is 512 and 256 with auxiliary lines, and 768 and 0 without;
    // as children are not collapsible, 0 still leaves the pane its minimum height.
    m_wndSplitter->setSizes({aux ? 2 * h / 3 : h, aux ? h / 3 : 0});
    m_wndSplitter->setStretchFactor(0, aux ? 2 : 1);
    m_wndSplitter->setStretchFactor(1, aux ? 1 : 0);
}

void CCwpzChild::AddCarryFlagCombo()
{
    auto* bar = findChild<QToolBar*>(QStringLiteral("59392"));
    auto* doc = dynamic_cast<CCwpzDoc*>(GetDocument());
    // Returning here leaves m_pCombo null, so OnDocumentShown tries again once the tool bar has
    // its actions.
    if (!bar || !doc || bar->actions().isEmpty())
        return;
    bar->addSeparator();
    m_pCombo = new QComboBox(bar);
    m_pCombo->setObjectName(QStringLiteral("1100"));
    m_pCombo->setEditable(false);
    m_pCombo->setMinimumWidth(100);
    bar->addWidget(m_pCombo);
    CLedgerBookContext context(doc->m_pDb, 1);
    FillCarryOverFlagCombo(context, m_pCombo, false);
    m_pCombo->setEnabled(!doc->m_bReadOnly);
    connect(m_pCombo, QOverload<int>::of(&QComboBox::activated), this, [this](int) {
        if (m_pView)
            m_pView->OnCarryFlagChosen();
    });
    if (m_pView) {
        m_pView->SetCarryFlagCombo(m_pCombo);
        m_pView->SelectCarryFlag();
    }
}

bool CCwpzChild::OnCommand(int id)
{
    // Brings the combo in line with the document's read-only state as it stands before this
    // command is carried out.
    if (m_pCombo) {
        if (auto* doc = GetDocument()) {
            doc->RefreshReadOnly();
            m_pCombo->setEnabled(!doc->m_bReadOnly);
        }
    }
    QWidget* focus = QApplication::focusWidget();
    if (m_pPane && focus && (focus == m_pPane || m_pPane->isAncestorOf(focus)) && KxSendCommand(m_pPane, id))
        return true;
    if (m_pView && KxSendCommand(m_pView, id))
        return true;
    if (GetDocument() && GetDocument()->RouteCommand(id))
        return true;
    QWidget* main = KxApp().GetMainWnd();
    // The test against this keeps a frame that is itself the main window from sending the command
    // back to itself.
    return main && main != this && KxSendCommand(main, id);
}

void CCwpzChild::DetachViews()
{
    // The view must drop its pointer to the combo while the view is still there, so this comes
    // before the base class detaches it.
    if (m_pView)
        m_pView->SetCarryFlagCombo(nullptr);
    CFormChildFrm1::DetachViews();
}
