/*
 * Wires a document, a view and a child frame around one asset-card list that is filtered by a
 * category pane and shown through page tabs. The document asks for the unit in CanOpen, and the
 * frame creates the view in InitialUpdateFrame. InitPeriodControls restores the saved state and
 * SaveOpenMode writes it out, both through the list from OpenTexts. Document and view hold plain
 * pointers to each other, and whichever goes first clears the other's. A change of pane filter or
 * tab ends in a refill that keeps the selection.
 */
#include "GdQcYeDoc.h"

#include "Gd.h"
#include "GdCategoryPane.h"
#include "GdDirDlg.h"
#include "GdFormDoc.h"
#include "GdModifyDlg.h"
#include "KxCommandEvent.h"
#include "KxContext.h"
#include "KxDocTemplate.h"
#include "KxLayout.h"
#include "KxNumber.h"
#include "KxTabDlg.h"
#include "KxUnitChoiceDlg.h"
#include "KxUnitServices.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTabBar>
#include <QVBoxLayout>

CGdQcYeDoc::CGdQcYeDoc()
{
    m_nTemplate = 306;
}

CGdQcYeDoc::~CGdQcYeDoc()
{
    // Without this the view's destructor would write m_pView into a document already destroyed.
    if (m_pView)
        m_pView->DetachDocument();
}

// Returns a reference, so what SaveOpenMode assigns lands in the stored list itself. Entries 0 to
// 4 are indexed directly, so the list must hold at least five.
QStringList& CGdQcYeDoc::OpenTexts()
{
    return GdNavigatorWindowTexts(m_pTemplate, m_ownTexts);
}

bool CGdQcYeDoc::CanOpen(int mode)
{
    Q_UNUSED(mode);
    if (!m_pDb)
        m_pDb = KxContext().GetDatabase();
    if (!ShowUnitChoiceDialog(0, 2, QString(), QStringLiteral("全部")))
        return false;
    // Read only after the dialog is confirmed; a cancel leaves the document's unit as it was.
    SetUnit(GetCurrentUnitCode());
    return true;
}

void CGdQcYeDoc::GetCommandText(int command, bool& remove, QString& text)
{
    // The base answers first, so the cases below override its text and remove flag while other
    // commands keep them.
    CVrkDoc::GetCommandText(command, remove, text);
    switch (command) {
    case 43007: text = QStringLiteral("删除"); remove = false; break;
    case 43047: text = QStringLiteral("导航窗口"); remove = false; break;
    case 57600: text = QStringLiteral("新增"); remove = false; break;
    case 57601: text = QStringLiteral("修改"); remove = false; break;
    case 43030: case 57609: case 57634: case 57635: case 57637: remove = true; break;
    default: break;
    }
}

void CGdQcYeDoc::SaveOpenMode()
{
    QStringList& texts = OpenTexts();
    // Without a view the texts keep their earlier values.
    if (m_pView) {
        const CGdCategoryPane* pane = m_pView->GetPane();
        texts[0] = QString::number(pane->IsShown() ? 1 : 0);
        texts[1] = QString::number(pane->CurrentPage());
        texts[2] = pane->GetCurrentCode();
        texts[3] = QString::number(m_pView->DisplayPage());
        texts[4] = m_pView->SelectedCard();
    }
    CVrkDoc::SaveOpenMode();
}

// ===== The view ==================================================================================

CGdQcYeView::CGdQcYeView(CGdQcYeDoc* doc, QWidget* parent) : CAppFormView(841, parent), m_pDoc(doc)
{
    if (m_pDoc)
        m_pDoc->m_pView = this;
    CKxDatabase* db = doc && doc->m_pDb ? doc->m_pDb : KxContext().GetDatabase();
    // Static because m_pTableClass keeps its address after the constructor returns.
    static const CGd cardClass;
    m_views = std::make_unique<CTableViewTabs>();
    m_views->m_pDatabase = db;
    m_views->m_pTableClass = &cardClass;
    // The list made here is a CGdList, which GetList relies on when it casts m_pList without a
    // check.
    m_views->m_listClass = [] { return new CGdList; };
    m_views->m_pRecordDlg = new CGdModifyDlg(db, nullptr);
    m_views->m_nSettings = 841;
    // The asset-card dialog's opening-balance kind.
    m_views->m_nExtra = 2;
    m_views->CreateViews();
    m_views->m_nOpeningBalance = 1;
    CGdList* list = GetList();
    list->m_pDatabase = db;
    list->m_nPurpose = 2;
    // The list receives the address of the page number, not a copy, so a page change must store
    // m_nDisplayPage before it calls Refill.
    list->m_pnDisplayPage = &m_nDisplayPage;
    KxSetControlId(list, 1133);
    m_pPane = new CGdCategoryPane(db, this);
    m_pPane->setFixedWidth(220);
    list->m_pPane = m_pPane;
    m_pDisplayTabs = new QTabBar(this);
    KxSetControlId(m_pDisplayTabs, 1134);
    m_pDisplayTabs->setExpanding(false);
    for (const char* caption : {"全部属性", "特征", "分类", "使用", "金额"})
        m_pDisplayTabs->addTab(QString::fromUtf8(caption));
    auto* right = new QVBoxLayout;
    right->setContentsMargins(0, 0, 0, 0);
    right->addWidget(m_pDisplayTabs);
    right->addWidget(list, 1);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pPane);
    layout->addLayout(right, 1);
    // Connected after the tabs are added, because the first tab added becomes current and would
    // otherwise trigger a refill during construction.
    connect(m_pPane, &CGdCategoryPane::filterChanged, this, [this] { RefillKeepingSelection(); });
    connect(m_pDisplayTabs, &QTabBar::currentChanged, this, [this](int page) {
        // QTabBar reports -1 when no tab is current, which must not become a display page.
        if (page < 0)
            return;
        m_nDisplayPage = page;
        RefillKeepingSelection();
        GetList()->setFocus();
    });
}

CGdQcYeView::~CGdQcYeView()
{
    if (m_pDoc)
        m_pDoc->m_pView = nullptr;
}

CGdList* CGdQcYeView::GetList() const
{
    return static_cast<CGdList*>(m_views->m_pList);
}

QString CGdQcYeView::SelectedCard() const
{
    const QList<int> rows = GetList()->GetSelectedRows();
    return rows.isEmpty() ? QString() : GetList()->GetItemText(rows.first(), 0).trimmed();
}

int CGdQcYeView::TranslateCommand(int id) const
{
    return id == 57600 ? ID_KX_NEW : CAppFormView::TranslateCommand(id);
}

void CGdQcYeView::RefillKeepingSelection()
{
    CGdList* list = GetList();
    // Rows are remembered by the text of column 0, not by index, since a refill can move or drop
    // them.
    QStringList kept;
    for (const int row : list->GetSelectedRows())
        kept << list->GetItemText(row, 0);
    list->Refill();
    list->SelectRows(kept);
}

void CGdQcYeView::InitPeriodControls()
{
    CAppFormView::InitPeriodControls();
    if (!m_pDoc)
        return;
    const QStringList& saved = m_pDoc->OpenTexts();
    CGdList* list = GetList();
    list->ApplySavedLook();
    list->AddExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    m_views->m_pTable->CodeValue() = saved.at(4);
    {
        // A filterChanged signal from Restore would refill the list before the display page is
        // set; one Refill below covers everything.
        const QSignalBlocker quiet(m_pPane);
        // Only a saved "0" hides the pane; an empty text shows it.
        m_pPane->Restore(saved.at(0) != QStringLiteral("0"), TextToInt(saved.at(1), 0), saved.at(2));
    }
    int page = TextToInt(saved.at(3), 0);
    // Five tabs allow pages 0 to 4, so a saved 7 falls back to 0.
    if (page < 0 || page >= m_pDisplayTabs->count())
        page = 0;
    m_nDisplayPage = page;
    {
        const QSignalBlocker quiet(m_pDisplayTabs);
        m_pDisplayTabs->setCurrentIndex(page);
    }
    list->Refill();
    // Must follow the refill, since rows can be selected only once they exist.
    list->RestoreSelection();
}

bool CGdQcYeView::OnCommand(int id)
{
    if (id == 43047) {
        // 导航窗口: the navigator shown or hidden; hidden, the list shows every category.
        m_pPane->SetShown(!m_pPane->IsShown());
        return true;
    }
    return CAppFormView::OnCommand(id);
}

// ===== The frame =================================================================================

CGdQcYeChildFrm::CGdQcYeChildFrm(CVrkDoc* doc, int resourceId, QWidget* parent)
    : CFormChildFrm1(doc, resourceId, parent)
{
}

CGdQcYeChildFrm::~CGdQcYeChildFrm() = default;

void CGdQcYeChildFrm::InitialUpdateFrame(bool visible)
{
    auto* doc = dynamic_cast<CGdQcYeDoc*>(GetDocument());
    // The view is created once, however often this is called, and sits in the splitter before the
    // base update runs.
    if (!m_pView && doc) {
        m_pView = new CGdQcYeView(doc, m_wndSplitter);
        m_wndSplitter->addWidget(m_pView);
        m_pView->InitialUpdate();
    }
    CFormChildFrm1::InitialUpdateFrame(visible);
    if (m_pView)
        m_pView->GetList()->setFocus();
}

bool CGdQcYeChildFrm::OnCommand(int id)
{
    // The focused view is tried first; the frame handles the command only when that returns false.
    return GdSendToFocusedView(m_pView, id) || CFormChildFrm1::OnCommand(id);
}
