/*
 * Shows a catalogue as a list or a tree under a row of filters, with tabs to switch the view. The
 * document holds four saved texts (warehouse, class, category and selected code), which
 * InitPeriodControls reads and SaveOpenMode writes back. The view owns the live filter strings and
 * gives their addresses to the list and the record dialog, so a change reaches them without a
 * further call. Changes of filter, unit, page or balance view take the selection first, then
 * change the state, refill and restore the selection. The frame creates the view, sends commands
 * to it and keeps the opening-balance button in step with it.
 */
#include "ChDirDoc.h"

#include "ChCatalogue.h"
#include "ChCatalogueDialogs.h"
#include "ChCategoryCombos.h"
#include "ChCodeTables.h"
#include "DropDownTree.h"
#include "KxCommandEvent.h"
#include "KxContext.h"
#include "KxDocTemplate.h"
#include "KxLayout.h"
#include "KxTabDlg.h"
#include "KxTabPickCtrl.h"
#include "KxTabTreeCtrl.h"
#include "KxText.h"
#include "KxUnitServices.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QSplitter>
#include <QTabBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

QString DirText(const char* text) { return QString::fromUtf8(text); }

// Warehouse, class, category and selected code, in this order.
constexpr int kDirOpenTextCount = 4;

// The wait cursor while a filter or a switch reloads the list.
class CDirBusyCursor
{
public:
    // Qt stacks override cursors, so each set needs exactly one restore; the destructor gives it
    // on every way out of the block.
    CDirBusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CDirBusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    // A copy would restore the cursor a second time.
    CDirBusyCursor(const CDirBusyCursor&) = delete;
    CDirBusyCursor& operator=(const CDirBusyCursor&) = delete;
};

} // namespace

// ===== The document ==============================================================================

CChDirDoc::CChDirDoc()
{
    m_nTemplate = 168;
}

CChDirDoc::~CChDirDoc()
{
    // The view clears this pointer in its own destructor, so it is set here only while the view
    // still exists.
    if (m_pView)
        m_pView->DetachDocument();
}

// Returns the stored list itself, so writing to the result saves. With a template the texts live
// there and outlast the document; without one they are the document's own.
QStringList& CChDirDoc::OpenTexts()
{
    QStringList& texts = m_pTemplate ? m_pTemplate->m_openModes : m_ownTexts;
    // A list of another length is replaced by four blanks, so the fixed indexes 0 to 3 always
    // exist.
    if (texts.size() != kDirOpenTextCount)
        texts = QStringList(kDirOpenTextCount, QString());
    return texts;
}

void CChDirDoc::InitDocument()
{
    // Called only to bring the list to its proper length.
    OpenTexts();
}

void CChDirDoc::GetCommandText(int command, bool& remove, QString& text)
{
    // The base class answers first, so the cases below have the last word on text and removal.
    CVrkDoc::GetCommandText(command, remove, text);
    switch (command) {
    case 43007: text = DirText("删除"); remove = false; break;
    case 43030: remove = true; break;
    case kOpeningCommand:
        text = DirText("年初余额");
        // With a view, the table must also have opening balances for its variant; before there is
        // a view, only option 2 decides.
        remove = !(m_pView ? m_pView->MayShowOpening() : CCh().GetOption(nullptr, 2) != 0);
        break;
    case 57600: text = DirText("新增"); remove = false; break;
    case 57601: text = DirText("修改"); remove = false; break;
    case 57635: case 57637: remove = false; break;
    default: break;
    }
}

void CChDirDoc::SaveOpenMode()
{
    QStringList& texts = OpenTexts();
    if (m_pView) {
        CTableViewTabs& tabs = m_pView->Tabs();
        // The table holds the current row's code only after the selection is taken, so this must
        // come before the code is read.
        tabs.TakeSelection();
        texts = {m_pView->m_strWarehouse, m_pView->m_strClass, m_pView->m_strCategory,
                 tabs.m_pTable ? tabs.m_pTable->CodeValue() : QString()};
    }
    SetUnit(GetCurrentUnitCode());
    CVrkDoc::SaveOpenMode();
}

// ===== The view ==================================================================================

CChFormView::CChFormView(CChDirDoc* doc, QWidget* parent) : CAppFormView(848, parent), m_pDoc(doc)
{
    // Document and view point to each other, and whichever is destroyed first clears the link.
    if (m_pDoc)
        m_pDoc->m_pView = this;
    CKxDatabase* db = doc && doc->m_pDb ? doc->m_pDb : KxContext().GetDatabase();
    // Static because the tabs keep its address, which must stay valid for as long as any view
    // lives.
    static const CCh itemClass;
    m_views = std::make_unique<CTableViewTabs>();
    m_views->m_pDatabase = db;
    m_views->m_pTableClass = &itemClass;
    // GetList casts the list to CChList without a check, so this factory must go on making that
    // class.
    m_views->m_listClass = [] { return new CChList; };
    m_views->m_nSettings = 848;
    m_pEditor = new CChModifyDlg(db, nullptr);
    m_views->m_pRecordDlg = m_pEditor;
    // The list and tree that the layout below places exist only after this call.
    m_views->CreateViews();

    // The filter row: unit, warehouse, class and category.
    auto* row = new QHBoxLayout;
    // The ids matter: later code finds these labels and combos by number through GetDlgItem. The
    // order of the calls is the order on screen.
    const auto label = [&](int id, const char* text, bool hidden = false) {
        auto* l = new QLabel(DirText(text), this);
        KxSetControlId(l, id);
        row->addWidget(l);
        if (hidden)
            l->hide();
        return l;
    };
    const auto combo = [&](int id) {
        auto* c = new QComboBox(this);
        KxSetControlId(c, id);
        c->setMinimumWidth(140);
        row->addWidget(c);
        return c;
    };
    label(1009, "单位：");
    combo(2001);
    label(1072, "单位右端位置", true);
    label(1010, "仓库：");
    m_pWarehouseCombo = combo(1046);
    label(1011, "分类：");
    m_pClassCombo = combo(2002);
    combo(1047);
    row->addStretch(1);

    CChList* list = GetList();
    KxSetControlId(list, 1400);
    KxSetControlId(m_views->m_pTree, 1401);
    m_pPages = new QTabBar(this);
    KxSetControlId(m_pPages, 1402);
    m_pPages->setShape(QTabBar::RoundedSouth);
    m_pPages->setExpanding(false);
    m_views->m_pPages = m_pPages;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(row);
    // List and tree have equal stretch, but LayoutViews shows only one of them, which then gets
    // the whole space.
    layout->addWidget(list, 1);
    layout->addWidget(m_views->m_pTree, 1);
    layout->addWidget(m_pPages, 0, Qt::AlignLeft);

    // The combos' activated signal comes only from a user's choice, so filling them by code starts
    // no filtering. The tab bar's currentChanged also fires when code changes the tabs, which is
    // why OnPageChanged tests m_bReady.
    connect(m_pWarehouseCombo, &QComboBox::activated, this, [this] { OnWarehouseChosen(); });
    connect(m_pClassCombo, &QComboBox::activated, this, [this] { OnClassChosen(); });
    connect(m_pPages, &QTabBar::currentChanged, this, [this](int page) { OnPageChanged(page); });
}

CChFormView::~CChFormView()
{
    if (m_pDoc)
        m_pDoc->m_pView = nullptr;
    // The list and the record dialog point to the filters: they go first.
    m_views.reset();
}

CChList* CChFormView::GetList() const
{
    return static_cast<CChList*>(m_views->m_pList);
}

QWidget* CChFormView::GetCurrentView() const
{
    return m_views->GetCurrentView();
}

bool CChFormView::IsOpeningView() const
{
    return m_views->m_nOpeningBalance != 0;
}

// False while no table exists. Both the table's support for opening balances and option 2 are
// required.
bool CChFormView::MayShowOpening() const
{
    return m_views->m_pTable && m_views->m_pTable->HasOpeningBalance(m_views->m_nVariant)
        && m_views->m_pTable->GetOption(nullptr, 2) != 0;
}

// The opening command keeps its number because this view handles it itself, while 57600 becomes
// the ID_KX_NEW that the list or tree is sent.
int CChFormView::TranslateCommand(int id) const
{
    if (id == CChDirDoc::kOpeningCommand)
        return id;
    if (id == 57600)
        return ID_KX_NEW;
    return CAppFormView::TranslateCommand(id);
}

void CChFormView::FillWarehouses()
{
    CChLb warehouses(0);
    const QString unit = GetCurrentUnitCode();
    m_bWarehouseFilled = FillComboWithColumn(warehouses, m_views->m_pDatabase, 0, m_pWarehouseCombo,
                                             GetDlgItem(1010), &m_strWarehouse, 0, KxContext().GetOperatorCode(),
                                             &unit)
        > 0;
    // With no warehouse to choose from, a code kept from the last session or from another unit
    // must not go on filtering the list.
    if (!m_bWarehouseFilled)
        m_strWarehouse.clear();
    // The list gets the address, not the text, so later choices reach it through the same member.
    GetList()->m_pWarehouse = &m_strWarehouse;
    if (auto* table = dynamic_cast<CCh*>(m_views->m_pTable))
        table->SetImportWarehouse(m_strWarehouse);
}

void CChFormView::InitPeriodControls()
{
    CAppFormView::InitPeriodControls();
    CTableViewTabs& t = *m_views;
    CKxDatabase* db = t.m_pDatabase;
    if (m_pDoc) {
        const QStringList& texts = m_pDoc->OpenTexts();
        // The saved filters must be in the members before the combos are filled, as the filling
        // takes them as the current choice.
        m_strWarehouse = texts.at(0);
        m_strClass = texts.at(1);
        m_strCategory = texts.at(2);
        // Puts the saved code into the table, where RestoreSelection below looks for the row to
        // select.
        t.m_pTable->CodeValue() = texts.at(3);
    }
    FillWarehouses();
    m_bUnitShown = InitUnitSelector(1009, 2001, QString(), DirText("全部"));
    if (m_pDoc)
        m_pDoc->SetUnit(GetCurrentUnitCode());
    LayoutUnitRow();

    // These are addresses of the view's own members, so the dialog must not be used after the view
    // is gone.
    m_pEditor->SetFilters(&m_strWarehouse, &m_strClass, &m_strCategory);
    CChList* list = GetList();
    list->m_pWarehouse = &m_strWarehouse;
    list->m_pClass = &m_strClass;
    list->m_pCategory = &m_strCategory;

    // The class combo takes the category tree's place when there are no categories.
    m_pCategoryTree = InitItemClassCombos(db, this, m_strClass, m_strCategory);
    if (m_pCategoryTree)
        connect(m_pCategoryTree, &CDropDownTree::itemChosen, this, [this] { OnCategoryChosen(); });

    // The opening-balance view only for a catalogue the operator may enter balances in, and
    // not while a mnemonic search is set.
    if (!MayShowOpening() || !t.m_strMnemonic.isEmpty())
        t.m_nOpeningBalance = 0;
    // The dialog has its own copy of the switch; every change of the tabs' value must be repeated
    // here, as OnOpeningBalances does.
    m_pEditor->m_nOpeningBalance = t.m_nOpeningBalance;
    m_pEditor->m_nExtra = t.m_nExtra;

    t.InsertPages();
    list->ApplySavedLook();
    list->AddExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    // Rows must be loaded before one of them can be selected.
    t.RefillCurrentView();
    t.RestoreSelection();
    LayoutViews();
    // Until now unit and page changes were ignored, so filling the controls above could not start
    // extra reloads.
    m_bReady = true;
}

void CChFormView::LayoutUnitRow()
{
    // Without units to choose the warehouse takes the unit's place (the row's layout moves it).
    if (!m_bUnitShown)
        ShowControl(GetDlgItem(1009), SW_HIDE, 0);
}

void CChFormView::LayoutViews()
{
    CTableViewTabs& t = *m_views;
    // A negative parent id means the catalogue has no hierarchy: the list is shown even in mode 2,
    // and the tabs are hidden.
    const bool hasParent = t.m_nParentId >= 0;
    const bool tree = t.m_nViewMode == 2 && hasParent;
    ShowControl(t.m_pTree, tree ? SW_SHOW : SW_HIDE);
    ShowControl(t.m_pList, tree ? SW_HIDE : SW_SHOW);
    t.m_pList->ShowParentAndLevel();
    if (!hasParent)
        ShowControl(m_pPages, SW_HIDE, 0);
    if (!m_bUnitShown)
        ShowControl(GetDlgItem(1009), SW_HIDE, 0);
}

void CChFormView::FocusView()
{
    if (QWidget* view = GetCurrentView())
        view->setFocus();
}

// The filter is one of the view's members passed by reference, so the list sees the new value as
// soon as it is assigned, before the refill. Choosing the same value again reloads nothing.
void CChFormView::ApplyFilter(QString& filter, const QString& chosen)
{
    const CDirBusyCursor wait;
    m_views->TakeSelection();
    if (chosen != filter) {
        filter = chosen;
        m_views->RefillCurrentView();
        m_views->RestoreSelection();
    }
}

void CChFormView::OnWarehouseChosen()
{
    ApplyFilter(m_strWarehouse, CutAtBlank(m_pWarehouseCombo->currentText()));
    GetList()->m_pWarehouse = &m_strWarehouse;
    if (auto* table = dynamic_cast<CCh*>(m_views->m_pTable))
        table->SetImportWarehouse(m_strWarehouse);
    FocusView();
}

void CChFormView::OnClassChosen()
{
    ApplyFilter(m_strClass, CutAtBlank(m_pClassCombo->currentText()));
    FocusView();
}

void CChFormView::OnCategoryChosen()
{
    // The tree is absent when there are no categories; the class combo then does the filtering.
    if (!m_pCategoryTree)
        return;
    ApplyFilter(m_strCategory, CollectLineCodes(m_pCategoryTree));
    FocusView();
}

void CChFormView::OnUnitChanged()
{
    if (!m_bReady)
        return;
    const CDirBusyCursor wait;
    // The document still holds the former unit here; it is compared with the new one to avoid a
    // reload when nothing changed.
    const QString before = m_pDoc ? m_pDoc->GetUnitCode() : QString();
    FillUnitComboDefault(this);
    const QString now = GetCurrentUnitCode();
    if (m_pDoc)
        m_pDoc->SetUnit(now);
    if (now != before) {
        m_views->TakeSelection();
        // Warehouses depend on the unit, and the list is filtered by warehouse, so they are
        // refilled before the list.
        FillWarehouses();
        LayoutUnitRow();
        m_views->RefillCurrentView();
        m_views->RestoreSelection();
        LayoutViews();
    }
    FocusView();
}

void CChFormView::OnOpeningBalances()
{
    // The window asks first; without the right the switch stays off.
    if (!MayShowOpening())
        return;
    CTableViewTabs& t = *m_views;
    t.TakeSelection();
    {
        // The inner block ends the wait cursor before the focus moves.
        const CDirBusyCursor wait;
        t.m_nOpeningBalance = t.m_nOpeningBalance ? 0 : 1;
        // List and record dialog must agree on whether opening balances are shown.
        m_pEditor->m_nOpeningBalance = t.m_nOpeningBalance;
        // The tree shows no figures: it is reloaded when the list is shown again.
        if (t.m_nViewMode != 2) {
            t.RefillCurrentView();
            t.RestoreSelection();
        }
    }
    FocusView();
}

void CChFormView::OnPageChanged(int page)
{
    CTableViewTabs& t = *m_views;
    // Qt reports page -1 when no tab is left. The page number is also the view mode, so an equal
    // number needs no reload.
    if (!m_bReady || page < 0 || page == t.m_nViewMode)
        return;
    t.TakeSelection();
    // Refilling may overwrite the table's current values, so a copy taken before the switch is put
    // back for RestoreSelection to find the same record in the other view.
    const std::unique_ptr<CKxTab> kept(t.m_pTable->Clone());
    t.m_nViewMode = page;
    // Needs the new mode set above, since it chooses between list and tree by it.
    LayoutViews();
    t.RefillCurrentView();
    t.m_pTable->CopyValuesFrom(*kept);
    t.RestoreSelection();
    FocusView();
}

bool CChFormView::OnCommand(int id)
{
    if (id == CChDirDoc::kOpeningCommand) {
        // Counts as handled even when the switch was refused, so the command is not passed on.
        OnOpeningBalances();
        return true;
    }
    if (CAppFormView::OnCommand(id))
        return true;
    // A command from the tool bar while the focus is elsewhere goes to the shown list or tree.
    QWidget* view = GetCurrentView();
    // A hidden view takes no commands; the result is then false and the caller may try elsewhere.
    return view && view->isVisible() && KxSendCommand(view, TranslateCommand(id));
}

// ===== The frame =================================================================================

CChDirChildFrm::CChDirChildFrm(CVrkDoc* doc, int resourceId, QWidget* parent) : CFormChildFrm1(doc, resourceId, parent)
{
}

CChDirChildFrm::~CChDirChildFrm() = default;

void CChDirChildFrm::InitialUpdateFrame(bool visible)
{
    auto* doc = dynamic_cast<CChDirDoc*>(GetDocument());
    // The view is made once; a repeated call keeps the existing one and its filters.
    if (!m_pView && doc) {
        m_pView = new CChFormView(doc, m_wndSplitter);
        m_wndSplitter->addWidget(m_pView);
        m_pView->InitialUpdate();
    }
    CFormChildFrm1::InitialUpdateFrame(visible);
    // The button's tick can be set only now that the view knows which balance view it shows.
    UpdateOpeningCheck();
    if (m_pView)
        if (QWidget* view = m_pView->GetCurrentView())
            view->setFocus();
}

// The tool button is found by the command number in its action's data. A checkable action flips
// its own tick when clicked, so the real state is written back after each command, also when the
// view refused to switch.
void CChDirChildFrm::UpdateOpeningCheck()
{
    for (QToolBar* bar : findChildren<QToolBar*>())
        for (QAction* action : bar->actions())
            if (action->data().toInt() == CChDirDoc::kOpeningCommand) {
                action->setCheckable(true);
                action->setChecked(m_pView && m_pView->IsOpeningView());
            }
}

bool CChDirChildFrm::OnCommand(int id)
{
    // These commands go to the view wherever the focus is, so they work straight from the tool
    // bar.
    if (m_pView && (id == CChDirDoc::kOpeningCommand || id == 57600 || id == 57601 || id == 43007)) {
        const bool done = KxSendCommand(m_pView, id);
        UpdateOpeningCheck();
        if (done)
            return true;
    }
    // Other commands reach the view only while the focus is on one of its child controls; what it
    // does not handle falls to the base frame.
    QWidget* focus = QApplication::focusWidget();
    if (m_pView && focus && m_pView->isAncestorOf(focus) && KxSendCommand(m_pView, id))
        return true;
    return CFormChildFrm1::OnCommand(id);
}
