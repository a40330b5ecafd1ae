/*
 * Opens and runs the business list window of one period. The document asks for the period before
 * anything is shown, the view then builds the category navigator beside the list, and the frame
 * keeps its tool bar in step with both. The list does not get copies of the period and the filter
 * flags but pointers into the document, so the view has to bind them before the first fill. What
 * the window remembers travels through a list of saved texts: written at closing, read back when
 * the dialog and the view start.
 */
#include "GdFormDoc.h"

#include "GdCategoryPane.h"
#include "GdLb.h"
#include "GdParams.h"
#include "GdPeriodDlg.h"
#include "GdYwList.h"
#include "KxCommandEvent.h"
#include "KxContext.h"
#include "KxDocTemplate.h"
#include "KxLayout.h"
#include "KxNumber.h"
#include "KxText.h"
#include "KxUnitServices.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// The highest index in use is 11, so a list of twelve texts lets the code below read the saved
// texts without checking the size again.
constexpr int kOpenTextCount = 12;
// Commands that act on businesses; the view hands them to the list, and the list decides whether
// their buttons are enabled.
constexpr int kChange = 43040, kWorkload = 43043, kDepreciation = 43044, kRetire = 43034, kReview = 43035,
              kVoucher = 43029;
// Status filters: their buttons are checked from the document's flags and are not enabled or
// disabled by the selection.
constexpr int kReviewed = 43045, kUnreviewed = 43036, kPosted = 43037, kUnposted = 43046;

} // namespace

CGdFormDoc::CGdFormDoc()
{
    m_nTemplate = 307;
}

CGdFormDoc::~CGdFormDoc()
{
    // View and document may go in either order. Each destructor clears the other's pointer, so the
    // survivor does not reach into a destroyed object.
    if (m_pView)
        m_pView->DetachDocument();
}

QStringList& GdNavigatorWindowTexts(CKxDocTemplate* docTemplate, QStringList& own)
{
    // The result is a reference into the template or into the caller's own list, so writing to it
    // is already saving. A list shorter than twelve is replaced as a whole, dropping what it held.
    QStringList& texts = docTemplate ? docTemplate->m_openModes : own;
    if (texts.size() < kOpenTextCount) {
        texts = QStringList(kOpenTextCount, QString());
        texts[0] = QStringLiteral("1");
    }
    return texts;
}

bool GdSendToFocusedView(QWidget* view, int id)
{
    QWidget* focus = QApplication::focusWidget();
    // With the focus elsewhere the result is false and the command stays unsent, which lets the
    // frame handle it itself.
    return view && focus && (focus == view || view->isAncestorOf(focus)) && KxSendCommand(view, id);
}

QStringList& CGdFormDoc::OpenTexts()
{
    return GdNavigatorWindowTexts(m_pTemplate, m_ownTexts);
}

bool CGdFormDoc::CanOpen(int mode)
{
    Q_UNUSED(mode);
    if (!m_pDb)
        m_pDb = KxContext().GetDatabase();
    // The dialog starts from the period of the last opening, which is empty the first time. The
    // flags are cleared here because the document may be asked to open again.
    m_sCondition = OpenTexts().at(5);
    m_bOnlyReviewed = m_bOnlyUnreviewed = m_bOnlyPosted = m_bOnlyUnposted = false;
    CGdPeriodDlg dlg(m_pDb, m_sCondition);
    dlg.m_strCaption = QStringLiteral("打开固定资产业务目录");
    if (dlg.DoModal() != IDOK)
        return false;
    // The period is kept as one text, year, month and day run together in this order; the same
    // text is later saved and offered again.
    m_sCondition = dlg.m_strYear + dlg.m_strMonth + dlg.m_strDay;
    SetUnit(GetCurrentUnitCode());
    // Looked up once per opening. The menu caption and the list both work from this flag, so they
    // agree while the window is open.
    m_bWorkload = CGdLb::HasWorkloadAssets(m_pDb, GetCurrentUnitCode());
    return true;
}

void CGdFormDoc::GetCommandText(int command, bool& remove, QString& text)
{
    // The base goes first because its captions are defaults. Each call of set writes both results,
    // so it also overrides a removal the base decided.
    CVrkDoc::GetCommandText(command, remove, text);
    const auto set = [&](const char* caption, bool unavailable) {
        text = QString::fromUtf8(caption);
        remove = unavailable;
    };
    switch (command) {
    case 43007: set("删除", false); break;
    case 43047: set("导航窗口", false); break;
    case 57600: set("新增", false); break;
    case 57601: set("修改", false); break;
    case kVoucher: set("会计凭证", false); break;
    case kRetire: set("退役", false); break;
    case kReview: set("复核", false); break;
    case kUnreviewed: set("未核", false); break;
    // Both accounting filters hang on the same parameter: at 0 they disappear together.
    case kPosted: set("会计已处理", GetFixedAssetParamInt(3, m_pDb) == 0); break;
    case kChange: set("变更", false); break;
    case kWorkload: set("工作量", !m_bWorkload); break;
    case kDepreciation: set("提折旧", GetFixedAssetParamInt(0, m_pDb) == 0); break;
    case kReviewed: set("已核", false); break;
    case kUnposted: set("会计未处理", GetFixedAssetParamInt(3, m_pDb) == 0); break;
    case 43030: case 57605: case 57607: case 57609: case 57634: case 57635: case 57637: remove = true; break;
    default: break;
    }
}

void CGdFormDoc::SaveOpenMode()
{
    QStringList& texts = OpenTexts();
    texts[5] = m_sCondition;
    if (m_pView && m_pView->GetPane()) {
        const CGdCategoryPane* pane = m_pView->GetPane();
        texts[0] = QString::number(pane->IsShown() ? 1 : 0);
        texts[1] = QString::number(pane->CurrentPage());
        texts[2] = pane->GetCurrentCode();
    }
    if (m_pView) {
        QStringList times, numbers;
        const CGdYwList* list = m_pView->GetList();
        // Rows are remembered by the texts of their first two columns, not by position, since the
        // next fill may order or number them differently. Both texts are built in one pass, so
        // entry i of one belongs to entry i of the other.
        for (const int row : list->GetSelectedRows()) {
            times << list->GetItemText(row, 0);
            numbers << list->GetItemText(row, 1);
        }
        texts[10] = JoinStringArray(times, QStringLiteral("-"), true);
        texts[11] = JoinStringArray(numbers, QStringLiteral("-"), true);
    }
    SetUnit(GetCurrentUnitCode());
    CVrkDoc::SaveOpenMode();
}

CGdFormView::CGdFormView(CGdFormDoc* doc, QWidget* parent) : CAppFormView(841, parent), m_pDoc(doc)
{
    if (m_pDoc)
        m_pDoc->m_pView = this;
    m_pList = new CGdYwList(this);
    KxSetControlId(m_pList, 1133);
    m_pPane = new CGdCategoryPane(doc ? doc->m_pDb : nullptr, this);
    m_pPane->setFixedWidth(220);
    // The list reads the chosen category from the navigator at each fill, so it needs this pointer
    // before the first one.
    m_pList->m_pPane = m_pPane;
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pPane);
    layout->addWidget(m_pList, 1);
    connect(m_pPane, &CGdCategoryPane::filterChanged, m_pList, [this] { m_pList->RefillKeepingSelection(); });
}

CGdFormView::~CGdFormView()
{
    if (m_pDoc)
        m_pDoc->m_pView = nullptr;
}

// Binds the list to the document, restores the navigator, fills the list and selects the
// remembered rows, in this order: the fill depends on the period and category, the selection on
// the filled rows.
void CGdFormView::InitPeriodControls()
{
    if (!m_pDoc)
        return;
    m_pList->m_pDatabase = m_pDoc->m_pDb;
    m_pList->m_psCondition = &m_pDoc->m_sCondition;
    m_pList->m_pbOnlyReviewed = &m_pDoc->m_bOnlyReviewed;
    m_pList->m_pbOnlyUnreviewed = &m_pDoc->m_bOnlyUnreviewed;
    m_pList->m_pbOnlyPosted = &m_pDoc->m_bOnlyPosted;
    m_pList->m_pbOnlyUnposted = &m_pDoc->m_bOnlyUnposted;
    m_pList->m_pbWorkload = &m_pDoc->m_bWorkload;
    m_pList->ApplySavedLook();
    m_pList->AddExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    m_pList->SetupColumns();
    CAppFormView::InitPeriodControls();
    const QStringList& saved = m_pDoc->OpenTexts();
    {
        // Restoring the navigator fills nothing yet: the list is filled once below.
        const QSignalBlocker block(m_pPane);
        // Anything but "0" counts as shown, so an empty text opens with the navigator visible.
        m_pPane->Restore(saved.at(0) != QStringLiteral("0"), TextToInt(saved.at(1), 0), saved.at(2));
    }
    // A read that failed says so itself; the window shows what it could read.
    (void)m_pList->Refill();

    // The rows selected at the last closing, matched by time and number (empty numbers kept,
    // so that the pairs stay aligned).
    const QStringList& texts = m_pDoc->OpenTexts();
    QStringList times, numbers;
    // The times decide whether there was a selection, because the numbers may be empty: one row
    // without a number saves an empty text there.
    if (!texts.at(10).isEmpty()) {
        SplitText(texts.at(10), times, u'-', QChar(), true);
        SplitText(texts.at(11), numbers, u'-', QChar(), true);
    }
    bool first = true;
    for (int i = 0; i < times.size() && i < numbers.size(); ++i) {
        // The search goes on after a match, so rows with the same time and number are all
        // selected. A pair whose row is gone selects nothing.
        for (int row = 0; row < m_pList->GetRowCount(); ++row) {
            if (m_pList->GetItemText(row, 0) == times[i] && m_pList->GetItemText(row, 1) == numbers[i]) {
                m_pList->SelectRow(row, first);
                first = false;
            }
        }
    }
}

int CGdFormView::TranslateCommand(int id) const
{
    return id == 57600 ? ID_KX_NEW : CAppFormView::TranslateCommand(id);
}

bool CGdFormView::OnCommand(int id)
{
    switch (id) {
    case 43047:
        // 导航窗口: the navigator shown or hidden; hidden, the list shows every category.
        m_pPane->SetShown(!m_pPane->IsShown());
        return true;
    // Reported as handled whatever the list answers, so the base view does not try them a second
    // time.
    case kChange: case kWorkload: case kDepreciation: case kRetire: case kReview: case kVoucher:
    case kReviewed: case kUnreviewed: case kPosted: case kUnposted:
        KxSendCommand(m_pList, id);
        return true;
    default: return CAppFormView::OnCommand(id);
    }
}

CGdFormChildFrm::CGdFormChildFrm(CVrkDoc* doc, int resourceId, QWidget* parent) : CFormChildFrm1(doc, resourceId, parent)
{
}

CGdFormChildFrm::~CGdFormChildFrm() = default;

void CGdFormChildFrm::InitialUpdateFrame(bool visible)
{
    auto* doc = dynamic_cast<CGdFormDoc*>(GetDocument());
    // The view is built on the first call only, and not at all when the document is of another
    // class; the rest of the frame copes with a null view.
    if (!m_pView && doc) {
        m_pView = new CGdFormView(doc, m_wndSplitter);
        m_wndSplitter->addWidget(m_pView);
        m_pView->InitialUpdate();
    }
    CFormChildFrm1::InitialUpdateFrame(visible);
    if (m_pView) {
        connect(m_pView->GetList(), &QTreeWidget::itemSelectionChanged, this, [this] { UpdateToolStates(); });
        m_pView->GetList()->setFocus();
    }
    UpdateToolStates();
}

void CGdFormChildFrm::UpdateToolStates()
{
    QToolBar* bar = GetToolBar();
    CGdFormDoc* doc = m_pView ? m_pView->GetDocument() : nullptr;
    if (!bar || !doc)
        return;
    const CGdYwList* list = m_pView->GetList();
    for (QAction* action : bar->actions()) {
        const int id = action->data().toInt();
        // The filter buttons map straight to a document flag; other commands get null and go on to
        // the switch below.
        const bool* flag = id == kReviewed ? &doc->m_bOnlyReviewed
                           : id == kUnreviewed ? &doc->m_bOnlyUnreviewed
                           : id == kPosted ? &doc->m_bOnlyPosted
                           : id == kUnposted ? &doc->m_bOnlyUnposted
                                             : nullptr;
        if (flag) {
            action->setCheckable(true);
            action->setChecked(*flag);
            continue;
        }
        switch (id) {
        case 43047:
            action->setCheckable(true);
            action->setChecked(m_pView->GetPane() && m_pView->GetPane()->IsShown());
            break;
        // The tool bar's numbers for new and modify differ from those the list knows, so the list
        // is asked under its own.
        case 57600: action->setEnabled(list->IsCommandEnabled(ID_KX_NEW)); break;
        case 57601: action->setEnabled(list->IsCommandEnabled(ID_KX_MODIFY)); break;
        case 43007: case kChange: case kWorkload: case kDepreciation: case kRetire: case kReview: case kVoucher:
            action->setEnabled(list->IsCommandEnabled(id));
            break;
        default: break;
        }
    }
}

bool CGdFormChildFrm::OnCommand(int id)
{
    bool done = GdSendToFocusedView(m_pView, id);
    if (!done)
        done = CFormChildFrm1::OnCommand(id);
    // Refreshed even when nobody took the command, since a handler may have changed a filter, the
    // navigator or the rows.
    UpdateToolStates();
    return done;
}
