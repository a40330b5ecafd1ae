/*
 * Runs a dialog around a coded table whose list and tree share one working record, m_pTable.
 * CTableViewTabs makes the views and gives them the addresses of its own mode, column and settings
 * fields, so a new m_nViewMode reaches both without a call. A selection travels through the
 * record: TakeSelection writes the chosen codes there, the view is refilled, and RestoreSelection
 * selects them again. CreateViews must have run before OnInitDialog, which places the views in the
 * layout and has SetUpDialog fill them. Mode 0 is the single-level list, 1 the multi-level list
 * and 2 the tree.
 */
#include "KxTabDlg.h"

#include "KxCommandEvent.h"
#include "KxDatabase.h"
#include "KxEdit.h"
#include "KxLayout.h"
#include "KxTab.h"
#include "KxTabCommands.h"
#include "KxTabListCtrl.h"
#include "KxTabModifyDlg.h"
#include "KxTabTreeCtrl.h"
#include "KxUiSettings.h"
#include "KxUnitServices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace {

// The settings number is the template number unless a dialog changes it: 760 gives the key
// Tab760_Index.
QString IndexName(int settings)
{
    return QStringLiteral("Tab%1_Index").arg(settings);
}

QString BalanceName(int settings)
{
    return QStringLiteral("Tab%1_YE0").arg(settings);
}

// A search text made only of digits and ";" searches nothing.
bool HasSearchText(const QString& text)
{
    // "101;102" gives false and "10a" gives true at the letter; an empty text gives false as well.
    for (QChar c : text) {
        if (c != u';' && (c < u'0' || c > u'9'))
            return true;
    }
    return false;
}

// The button table: each button with the command it stands for.
constexpr int kButtons[][2] = {
    {1408, ID_KX_NEW},      {1410, ID_KX_DELETE},    {1409, ID_KX_MODIFY},   {1412, ID_KX_GO_UP},
    {1413, ID_KX_ENTER_LEVEL}, {1415, ID_EDIT_COPY}, {1414, ID_EDIT_CUT},    {1416, ID_EDIT_PASTE},
};

} // namespace

// ===== CTableViewTabs ======================================================================

CTableViewTabs::CTableViewTabs() = default;

CTableViewTabs::~CTableViewTabs()
{
    // Before CreateViews nothing was read from the settings, so nothing may be written over them.
    if (m_bCreated) {
        // With a search text InsertPages forces mode 1, which is not a page the user chose, so it
        // must not replace the stored one.
        if (!(HasSearchText(m_strMnemonic) && m_nViewMode == 1))
            KxWriteUiSetting(QString(), IndexName(m_nSettings), QString::number(m_nViewMode));
        KxWriteUiSetting(QString(), BalanceName(m_nSettings), QString::number(m_nOpeningBalance));
    }
    // The views go before the table objects to which they hold pointers. As a member of the dialog
    // this object is destroyed before the dialog's widget base, and a deleted view leaves its
    // parent, so Qt does not delete it a second time.
    delete m_pList;
    delete m_pTree;
    delete m_pRecordDlg;
    delete m_pTable;
    delete m_pRoot;
}

void CTableViewTabs::CreateViews()
{
    bool ok = false;
    // The tree is the default; a missing or non-numeric setting leaves ok false and keeps it. The
    // stored number is taken as it is, and InsertPages checks its range where there is a page bar.
    m_nViewMode = 2;
    const int stored = KxReadUiSetting(QString(), IndexName(m_nSettings)).toInt(&ok);
    if (ok)
        m_nViewMode = stored;
    m_nOpeningBalance = 0;
    const int balance = KxReadUiSetting(QString(), BalanceName(m_nSettings)).toInt(&ok);
    if (ok)
        m_nOpeningBalance = balance;

    m_pList = m_listClass ? m_listClass() : new CKxTabList;
    m_pTree = m_treeClass ? m_treeClass() : new CKxTabTree;
    // Serves as the prototype when no class object was given. It is only cloned, so sharing one
    // static object between dialogs does no harm.
    static const CKxTab plain;
    const CKxTab* cls = m_pTableClass ? m_pTableClass : &plain;
    // Copies of the class object keep what it was set up with beyond its values.
    m_pTable = cls->Clone();
    m_pRoot = cls->Clone();
    // The root's code limits how far up the user can go. Left empty, it lets the list climb to the
    // top level.
    m_pRoot->ClearValues();

    // A negative m_nParentId means a table without levels; the code below then drops the tree, the
    // pages and the parent row.
    m_nCodeId = m_pTable->FindColumn(m_pTable->GetCodeColumn());
    m_nParentId = m_pTable->FindColumn(m_pTable->GetParentColumn());
    m_nNameId = m_pTable->FindColumn(m_pTable->GetNameColumn());
    m_nUnitId = m_pTable->FindColumn(QStringLiteral("HDO"));
    m_nCodeFlags = m_pTable->GetCodeFlags();
    // The record dialog gets copies, not addresses. A value that changes later has to be handed
    // over again, as SetUpOpeningBalance and command 1418 do with the opening balance.
    if (m_pRecordDlg) {
        CKxTabModifyDlg& r = *m_pRecordDlg;
        r.m_nCodeId = m_nCodeId;
        r.m_nParentId = m_nParentId;
        r.m_nNameId = m_nNameId;
        r.m_nUnitId = m_nUnitId;
        r.m_nCodeFlags = m_nCodeFlags;
        r.m_nVariant = m_nVariant;
        r.m_nOpeningBalance = m_nOpeningBalance;
        r.m_nExtra = m_nExtra;
    }
    // The views keep the addresses of these fields, so this object must outlive them and must not
    // move. The table, root and record dialog pointers are copied instead: replacing one of those
    // objects after this point would leave the views with the old one.
    for (CKxTabView* view : {static_cast<CKxTabView*>(m_pList), static_cast<CKxTabView*>(m_pTree)}) {
        view->m_pSelectMode = &m_nSelectMode;
        view->m_pViewMode = &m_nViewMode;
        view->m_pCodeId = &m_nCodeId;
        view->m_pParentId = &m_nParentId;
        view->m_pNameId = &m_nNameId;
        view->m_pUnitId = &m_nUnitId;
        view->m_pSettings = &m_nSettings;
        view->m_pCodeFlags = &m_nCodeFlags;
        view->m_pVariant = &m_nVariant;
        view->m_pTable = m_pTable;
        view->m_pRoot = m_pRoot;
        view->m_pRecordDlg = m_pRecordDlg;
    }
    m_pList->m_pDatabase = m_pDatabase;
    m_pTree->m_pDatabase = m_pDatabase;
    m_pList->m_pExtra = &m_nExtra;
    m_pList->m_pOpeningBalance = &m_nOpeningBalance;

    // The search text counts only for a table with mnemonics. SetUpDialog repeats this test, since
    // the text can still be set between CreateViews and the opening of the dialog.
    if (!m_pTable->HasMnemonic() || !HasSearchText(m_strMnemonic))
        m_strMnemonic.clear();
    m_pList->m_strMnemonic = m_strMnemonic;
    SetImportOption(m_nImportOption);
    m_bCreated = true;
}

// Works before the views exist as well: the option is kept here and CreateViews passes it on.
void CTableViewTabs::SetImportOption(int option)
{
    m_nImportOption = option;
    if (m_pList)
        m_pList->m_nImportOption = option;
    if (m_pTree)
        m_pTree->m_nImportOption = option;
}

QWidget* CTableViewTabs::GetCurrentView() const
{
    // Modes 0 and 1 share the one list widget, which reads the mode itself to decide what it
    // loads.
    if (m_nViewMode == 2)
        return m_pTree;
    return m_pList;
}

int CTableViewTabs::TakeSelection(int* hasSubs)
{
    if (m_nViewMode == 2)
        return m_pTree->TakeSelection(hasSubs);
    return m_pList->TakeSelection(hasSubs);
}

int CTableViewTabs::RestoreSelection()
{
    if (m_nViewMode == 2)
        return m_pTree->RestoreSelection(1);
    return m_pList->RestoreSelection();
}

void CTableViewTabs::RefillCurrentView()
{
    // Only the current view is filled. The other one is emptied, so it holds no outdated rows when
    // the user turns to it, and OnPageChanged fills it then.
    if (m_nViewMode == 2) {
        m_pList->DeleteAllRows();
        m_pTree->Refill();
    } else {
        // Without a parent column InsertPages has forced mode 0, so the tree has nothing to clear.
        if (m_nParentId >= 0)
            m_pTree->DeleteAllItems();
        m_pList->Refill();
    }
}

void CTableViewTabs::InsertPages()
{
    // A stored mode of 1 or 2 has no meaning for a table without levels, so the flat list is
    // forced before the page bar is even looked at.
    if (m_nParentId < 0) {
        m_nViewMode = 0;
        return;
    }
    if (!m_pPages)
        return;
    // Search hits are shown by the list, so a search opens on page 1, which then bears the search
    // caption.
    if (!m_strMnemonic.isEmpty())
        m_nViewMode = 1;
    // QTabBar emits currentChanged as tabs are removed and added; blocked, the rebuilding does not
    // look like a page chosen by the user.
    const QSignalBlocker block(m_pPages);
    while (m_pPages->count() > 0)
        m_pPages->removeTab(0);
    m_pPages->addTab(QString::fromUtf8("单级列表"));
    m_pPages->addTab(m_strMnemonic.isEmpty() ? QString::fromUtf8("多级列表") : QString::fromUtf8("助记码"));
    m_pPages->addTab(QString::fromUtf8("树型"));
    if (m_pTable->GetParentColumn().isEmpty() || m_nViewMode < 0 || m_nViewMode > 2) {
        m_nViewMode = 0;
    }
    m_pPages->setCurrentIndex(m_nViewMode);
    m_pTree->Prepare();
}

void CTableViewTabs::SetUpOpeningBalance(CKxTabDlg* dlg)
{
    QWidget* box = dlg->GetDlgItem(1418);
    // The box stays only if the template has it, the table offers an opening balance for this
    // variant, option 2 is not zero and no search is running. Otherwise the value is reset to 0,
    // so a stored 1 cannot take effect without a visible box.
    const bool keep = box && m_pTable->HasOpeningBalance(m_nVariant) && m_pTable->GetOption(nullptr, 2) != 0 &&
                      m_strMnemonic.isEmpty();
    if (!keep) {
        m_nOpeningBalance = 0;
        if (box)
            ShowControl(box, SW_HIDE, 0);
    }
    // Passed on again because CreateViews copied the value from the settings, which may just have
    // been reset.
    if (m_pRecordDlg) {
        m_pRecordDlg->m_nOpeningBalance = m_nOpeningBalance;
        m_pRecordDlg->m_nExtra = m_nExtra;
    }
}

void CTableViewTabs::PlaceParentEdit(CKxTabDlg*)
{
    // The dialog's layout puts the parent row into the hidden selector's place.
}

void CTableViewTabs::LayoutViews(CKxTabDlg* dlg)
{
    const bool hasParent = m_nParentId >= 0;
    // Both conditions are needed, so a table without a parent column shows the list even while the
    // mode says tree.
    const bool tree = m_nViewMode == 2 && hasParent;
    ShowControl(m_pTree, tree ? SW_SHOW : SW_HIDE);
    ShowControl(m_pList, tree ? SW_HIDE : SW_SHOW);
    // The parent row belongs to the single-level list alone, the one mode that shows the children
    // of a single parent.
    const bool parentRow = m_nViewMode == 0 && hasParent;
    if (QWidget* edit = dlg->GetDlgItem(1404))
        ShowControl(edit, parentRow ? SW_SHOW : SW_HIDE, parentRow ? 1 : 0);
    if (QWidget* label = dlg->GetDlgItem(1405))
        ShowControl(label, parentRow ? SW_SHOW : SW_HIDE);
    // Fills the parent row and the level text just shown; in the other modes it returns at once.
    m_pList->ShowParentAndLevel();
    if (!hasParent) {
        if (m_pPages)
            ShowControl(m_pPages, SW_HIDE, 0);
        ShowControl(m_pTree, SW_HIDE, 0);
        if (QWidget* status = dlg->GetDlgItem(1403))
            ShowControl(status, SW_HIDE);
    }
}

// ===== CKxTabDlg ===========================================================================

CKxTabDlg::CKxTabDlg(int selectMode, int templateId, CKxDatabase* db, int createViews, QWidget* parent,
                     const CKxTab* tableClass)
    : CKxVrkDlg(templateId, db, parent, 128)
{
    m_tabs.m_pDatabase = m_pDatabase;
    m_tabs.m_nSelectMode = selectMode;
    m_tabs.m_nSettings = templateId;
    m_tabs.m_pTableClass = tableClass;
    if (templateId == 760)
        BuildTemplate760();
    if (createViews) {
        // Not a child of this dialog: its buttons are its own.
        m_tabs.m_pRecordDlg = new CKxTabModifyDlg(0, m_pDatabase, nullptr);
        // Comes after the record dialog is set, because CreateViews copies the column numbers into
        // that dialog and hands its pointer to the views.
        m_tabs.CreateViews();
    }
}

CKxTabDlg::~CKxTabDlg() = default;

void CKxTabDlg::BuildTemplate760()
{
    // The rest of the class finds these widgets by number: 1402 the page bar, 1403 the status
    // text, 1404 and 1405 the parent row, 1418 the opening balance, 2000 and 2001 the unit
    // selector. A template with the same numbers works with the same code, and most of the
    // controls may be absent.
    auto* grid = new QGridLayout(this);
    auto* unitLabel = new QLabel(QString::fromUtf8("单位："), this);
    KxSetControlId(unitLabel, 2000);
    auto* unit = new QComboBox(this);
    KxSetControlId(unit, 2001);
    grid->addWidget(unitLabel, 0, 0);
    grid->addWidget(unit, 0, 1);
    auto* parentLabel = new QLabel(QString::fromUtf8("父项："), this);
    KxSetControlId(parentLabel, 1405);
    auto* parentEdit = new CKxEdit(this);
    KxSetControlId(parentEdit, 1404);
    parentEdit->setReadOnly(true);
    grid->addWidget(parentLabel, 1, 0);
    grid->addWidget(parentEdit, 1, 1);
    auto* area = new QWidget(this);
    // OnInitDialog finds the area by this name and puts both views into it, so the name must be
    // the same in both places.
    area->setObjectName(QStringLiteral("kxViewArea"));
    auto* areaLayout = new QVBoxLayout(area);
    areaLayout->setContentsMargins(0, 0, 0, 0);
    area->setMinimumSize(330, 260);
    grid->addWidget(area, 2, 0, 1, 2);
    auto* bottom = new QHBoxLayout;
    auto* pages = new QTabBar(this);
    KxSetControlId(pages, 1402);
    pages->setShape(QTabBar::RoundedSouth);
    auto* status = new QLabel(this);
    KxSetControlId(status, 1403);
    auto* balance = new QCheckBox(QString::fromUtf8("年初余额"), this);
    KxSetControlId(balance, 1418);
    bottom->addWidget(pages);
    bottom->addWidget(status, 1);
    bottom->addWidget(balance);
    grid->addLayout(bottom, 3, 0, 1, 2);
    auto* buttons = new QVBoxLayout;
    const auto addButton = [&](int id, const char* text) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        KxSetControlId(b, id);
        // An auto-default button takes over the Enter key when it gets the focus; switched off,
        // 1411 below stays the default button.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    addButton(1408, "&N.新增");
    addButton(1409, "&M.修改");
    addButton(1410, "&D.删除");
    buttons->addSpacing(8);
    addButton(1415, "&C.复制");
    addButton(1414, "&J.剪切");
    addButton(1416, "&V.粘贴");
    buttons->addSpacing(8);
    addButton(1412, "←.父目");
    addButton(1413, "→.子目");
    buttons->addStretch(1);
    addButton(1411, "&O.打开")->setDefault(true);
    addButton(IDCANCEL, "&X.取消");
    grid->addLayout(buttons, 0, 2, 4, 1);
}

QWidget* CKxTabDlg::GetMainView() const
{
    return m_tabs.GetCurrentView();
}

void CKxTabDlg::BuildCommandButtons(QList<int>& commands, QList<int>& buttons) const
{
    // The two lists run in parallel: entry i of commands belongs to entry i of buttons.
    for (const auto& pair : kButtons) {
        buttons.append(pair[0]);
        commands.append(pair[1]);
    }
}

void CKxTabDlg::GetCommandButtons(QList<int>& commands, QList<int>& buttons) const
{
    BuildCommandButtons(commands, buttons);
}

bool CKxTabDlg::DoDataExchange(bool save)
{
    CKxVrkDlg::DoDataExchange(save);
    // A template without the box leaves the opening balance as it is.
    if (GetDlgItem(1418))
        DDX_Check(save, 1418, m_tabs.m_nOpeningBalance);
    return true;
}

bool CKxTabDlg::OnInitDialog()
{
    // The views go into the template's view area.
    if (auto* area = findChild<QWidget*>(QStringLiteral("kxViewArea"))) {
        // A view that already has a parent was placed elsewhere and stays there with its number.
        if (m_tabs.m_pList && !m_tabs.m_pList->parent()) {
            KxSetControlId(m_tabs.m_pList, 1400);
            area->layout()->addWidget(m_tabs.m_pList);
        }
        if (m_tabs.m_pTree && !m_tabs.m_pTree->parent()) {
            KxSetControlId(m_tabs.m_pTree, 1401);
            area->layout()->addWidget(m_tabs.m_pTree);
        }
    }
    m_tabs.m_pPages = Item<QTabBar>(1402);
    CKxVrkDlg::OnInitDialog();
    // SetUpDialog sets the page and fills the views; until the flag falls, OnPageChanged ignores
    // what the page bar reports.
    m_bInitializing = 1;
    if (m_tabs.m_pPages)
        connect(m_tabs.m_pPages, &QTabBar::currentChanged, this, [this](int page) { OnPageChanged(page); });
    connect(m_tabs.m_pList, &QTreeWidget::itemSelectionChanged, this, [this] { OnSelectionChanged(); });
    connect(m_tabs.m_pTree, &QTreeWidget::itemSelectionChanged, this, [this] { OnSelectionChanged(); });
    SetUpDialog();
    m_bInitializing = 0;
    return true;
}

// The order counts. The search text, the opening balance and the pages come first, since they
// settle the view mode; then the level to show is found, the view is filled and the selection
// restored. The layout and the button states come last.
void CKxTabDlg::SetUpDialog()
{
    CTableViewTabs& t = m_tabs;
    CKxTab& table = *t.m_pTable;
    if (!table.HasMnemonic() || !HasSearchText(t.m_strMnemonic))
        t.m_strMnemonic.clear();
    t.m_pList->m_strMnemonic = t.m_strMnemonic;
    m_bUnitShown = InitUnitSelector(2000, 2001, m_nUnitCheckMode, m_nUnitFillMode, QString(), QString::fromUtf8("全部"));
    PlaceParentEdit();
    setWindowTitle(table.GetCaption(t.m_nVariant));
    t.SetUpOpeningBalance(this);
    t.InsertPages();
    t.m_pList->ApplySavedLook();
    t.m_pList->AddExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    if (t.m_nViewMode == 0 && t.m_nParentId >= 0) {
        const QString c = table.CodeValue();
        const QString r = t.m_pRoot->CodeValue();
        // With no code beyond the root, or one outside the root's branch, the list starts directly
        // below the root: for root 10 the codes 10 and 2001 both do so.
        if (c == r || (!r.isEmpty() && !c.startsWith(r))) {
            table.ParentValue() = r;
        } else {
            OnCodeTaken();
            // Of several preselected codes the first decides the level: "1001;1002" is loaded as
            // 1001. The code that the load leaves in the record becomes the parent, and then the
            // full text goes back so that RestoreSelection can select all the codes.
            const QString first = c.section(QLatin1Char(';'), 0, 0);
            const QString unit = GetCurrentUnitCode();
            table.LoadCodeInUnit(m_pDatabase, t.m_nVariant, first, &unit, nullptr, false, nullptr, false, false,
                                 nullptr);
            table.ParentValue() = table.CodeValue();
            table.CodeValue() = c;
        }
    }
    RefillCurrentView();
    // A search starts at its first hit with the keyboard in the list; no earlier selection is
    // restored.
    if (!t.m_strMnemonic.isEmpty()) {
        if (t.m_pList->GetRowCount() > 0)
            t.m_pList->SelectRow(0);
        t.m_pList->setFocus();
    } else {
        t.RestoreSelection();
    }
    // Set only after RestoreSelection: an earlier UpdateControlStates would let the tree write its
    // still empty selection over the codes to be restored.
    m_bViewsFilled = true;
    LayoutViews();
    UpdateData(false);
    // In keep mode an empty table of this kind first asks whether it is to be set up at all. A
    // failed count asks nothing. The closing waits for the event loop, because the dialog is still
    // being initialised here.
    if (t.m_nSelectMode == 0 && table.OnlyLeavesUsable(t.m_nVariant)) {
        bool ok = false;
        const int n = m_pDatabase->CountRecords(table.GetTableName(t.m_nVariant), QString(), QString(), &ok);
        if (ok && n == 0 &&
            KxMessageBox(table.ExpandTemplateText(t.m_nVariant,
                                                  QString::fromUtf8("如果没有多个##rds@，可以不设置##rds@，设置吗？")),
                         MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES)
            QTimer::singleShot(0, this, [this] { done(IDCANCEL); });
    }
}

void CKxTabDlg::LayoutViews()
{
    m_tabs.LayoutViews(this);
    UpdateControlStates();
}

void CKxTabDlg::RefillCurrentView()
{
    m_tabs.RefillCurrentView();
}

void CKxTabDlg::PlaceParentEdit()
{
    m_tabs.PlaceParentEdit(this);
}

void CKxTabDlg::UpdateControlStates()
{
    // The tree's command check takes its selection into the working record.
    if (!m_tabs.m_pList || !m_bViewsFilled)
        return;
    QWidget* view = GetMainView();
    // Going up and entering a level make sense only in the single-level list, so 1412 and 1413 are
    // hidden in the other modes, not just disabled.
    const bool levelButtons = m_tabs.m_nViewMode == 0 && m_tabs.m_nParentId >= 0;
    for (const auto& pair : kButtons) {
        QWidget* button = GetDlgItem(pair[0]);
        if (!button)
            continue;
        bool enabled = false;
        if (m_tabs.m_bShowCommands) {
            if (view == m_tabs.m_pTree)
                enabled = m_tabs.m_pTree->IsCommandEnabled(pair[1]);
            else
                enabled = m_tabs.m_pList->IsCommandEnabled(pair[1]);
        }
        bool shown = m_tabs.m_bShowCommands != 0;
        if ((pair[0] == 1412 || pair[0] == 1413) && !levelButtons)
            shown = false;
        button->setVisible(shown);
        button->setEnabled(shown && enabled);
    }
}

void CKxTabDlg::OpenSelected()
{
    if (QWidget* view = GetMainView())
        KxSendCommand(view, ID_KX_OPEN);
}

bool CKxTabDlg::OnEnterKey()
{
    OpenSelected();
    return true;
}

void CKxTabDlg::OnClipboardChanged()
{
    UpdateControlStates();
}

bool CKxTabDlg::OnCommand(int id)
{
    switch (id) {
    case 1411:
        OpenSelected();
        return true;
    case ID_KX_CODE_TAKEN:
        OnCodeTaken();
        return true;
    case ID_KX_RECORD_SAVED:
        OnRecordSaved();
        return true;
    case 1418: {
        // The selection goes into the record before the refill so that it can be found again
        // afterwards. In mode 2 nothing is refilled; the tree stays as it is.
        m_tabs.TakeSelection();
        UpdateData(true);
        if (m_tabs.m_pRecordDlg)
            m_tabs.m_pRecordDlg->m_nOpeningBalance = m_tabs.m_nOpeningBalance;
        if (m_tabs.m_nViewMode != 2) {
            RefillCurrentView();
            m_tabs.RestoreSelection();
        }
        UpdateData(false);
        if (QWidget* view = GetMainView())
            view->setFocus();
        return true;
    }
    default:
        return CKxVrkDlg::OnCommand(id);
    }
}

void CKxTabDlg::OnPageChanged(int page)
{
    if (m_bInitializing)
        return;
    UpdateData(true);
    // Must run before m_nViewMode changes, since the mode decides which view is asked for its
    // selection.
    m_tabs.TakeSelection();
    // Keeps the taken selection while one view is cleared and the other filled.
    const std::unique_ptr<CKxTab> kept(m_tabs.m_pTable->Clone());
    if (page != m_tabs.m_nViewMode) {
        m_tabs.m_nViewMode = page;
        LayoutViews();
        RefillCurrentView();
        // The values are copied back into the same object, because both views hold the pointer to
        // it.
        m_tabs.m_pTable->CopyValuesFrom(*kept);
        m_tabs.RestoreSelection();
    }
    UpdateData(false);
    UpdateControlStates();
    if (QWidget* view = GetMainView())
        view->setFocus();
}

void CKxTabDlg::OnSelectionChanged()
{
    // Clearing and filling a view emits selection signals for half-built contents; they are
    // dropped until the view is complete.
    if (m_tabs.m_pList && m_tabs.m_pList->m_nRefilling)
        return;
    if (m_tabs.m_pTree && m_tabs.m_pTree->m_nFilling)
        return;
    UpdateControlStates();
    if (m_tabs.m_nViewMode == 2)
        m_tabs.m_pTree->ShowSelectionLevel();
    else
        m_tabs.m_pList->ShowSelectionLevel();
}

void CKxTabDlg::RefillUnitCombo()
{
    const QString before = GetCurrentUnitCode();
    // Taken while the old unit is still the current one, because the base call may change it.
    m_tabs.TakeSelection();
    UpdateData(true);
    CKxVrkDlg::RefillUnitCombo();
    // The rows depend on the unit only if the table is restricted by unit or shows opening
    // balances; otherwise the list stays as it is.
    if (GetCurrentUnitCode() != before && (m_tabs.m_pTable->IsUnitRestricted() || m_tabs.m_nOpeningBalance)) {
        RefillCurrentView();
        m_tabs.RestoreSelection();
    }
    UpdateData(false);
    if (QWidget* view = GetMainView())
        view->setFocus();
}
