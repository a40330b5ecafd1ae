/*
 * Shows what a module reports about its data and lets the user run the action attached to a line.
 * DoModal checks the right, OnInitDialog restores the last year and month, and FillList asks the
 * module for its items. List rows are added in the order of m_items, so a row number is also an
 * index into it; selection, details and actions rely on this. A changed selector or a completed
 * action fills the list again, and leaving the dialog stores the year and month.
 */
#include "DataInfoDlg.h"

#include "FunctionBoxBar.h"
#include "KxComboHelpers.h"
#include "KxDataType.h"
#include "KxLogTask.h"
#include "KxNumber.h"
#include "KxPrompt.h"
#include "KxRights.h"
#include "KxContext.h"
#include "KxText.h"
#include "OperatingEnvironment.h"
#include "RegistryKey.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString DiU(const char* text)
{
    return QString::fromUtf8(text);
}

// Null when the registered function box is missing or is not a CFunctionBoxTree. GetItemModule
// without an argument takes the tree's current item. The dialog copes with a null module by
// showing an empty list.
CKxDataType* BoxModule()
{
    auto* box = dynamic_cast<CFunctionBoxTree*>(KxFunctionBox());
    return box ? FindModuleDataType(box->GetItemModule(), false) : nullptr;
}

} // namespace

// ===== The list ===============================================================================

CDataInfoList::CDataInfoList(CDataInfoDlg* dialog) : CKxListCtrl(dialog), m_dialog(dialog)
{
    KxSetControlId(this, 1199);
}

// Drops the menu entries standing before 57636 and puts the line's action in their place: A, B,
// 57636, C becomes action, separator, 57636, C. The loop runs over a copy of the action list, so
// removing entries does not disturb it. If 57636 is not found, all entries are removed and the
// null position makes Qt append the new ones.
void CDataInfoList::AddContextMenuItems(QMenu* menu)
{
    // The list's own items from 57636 on; the action, when there is one, before them.
    const QList<QAction*> actions = menu->actions();
    QAction* find = nullptr;
    for (QAction* a : actions) {
        if (a->objectName() == QLatin1String("57636") || a->data().toInt() == 57636) {
            find = a;
            break;
        }
        menu->removeAction(a);
    }
    if (!m_dialog->IsActionAvailable())
        return;
    // IsActionAvailable has just confirmed that exactly one row is selected and that it lies
    // within the items, so the index can be used directly.
    const int row = GetSelectedIndex();
    QAction* action = new QAction(m_dialog->Items()[row].sActionText, menu);
    action->setObjectName(QStringLiteral("43005"));
    action->setData(43005);
    connect(action, &QAction::triggered, this, [this] { RunCommand(43005); });
    menu->insertAction(find, action);
    menu->insertSeparator(find);
}

bool CDataInfoList::IsCommandAllowed(int id) const
{
    return id == 43005 ? m_dialog->IsActionAvailable() : true;
}

// RunAction tests availability itself, so opening a line without an action does nothing.
void CDataInfoList::OnOpen()
{
    m_dialog->RunAction();
}

// ===== The dialog =============================================================================

CDataInfoDlg::CDataInfoDlg(CKxDatabase* db, CKxDataType* module, QWidget* parent)
    : CKxVrkDlg(723, db, parent, 128), m_pModule(module ? module : BoxModule())
{
    setWindowTitle(DiU("账务信息"));
    m_list = new CDataInfoList(this);
    m_list->setMinimumSize(360, 220);
    auto* grid = new QGridLayout;
    auto* timeLabel = new QLabel(DiU("&T.时间："), this);
    auto* year = new QComboBox(this);
    KxSetControlId(year, 1200);
    auto* month = new QComboBox(this);
    KxSetControlId(month, 1201);
    timeLabel->setBuddy(year);
    grid->addWidget(timeLabel, 0, 0);
    grid->addWidget(year, 0, 1);
    grid->addWidget(month, 0, 2);
    // Hidden with nothing to choose; the layout closes the gap.
    auto* unitLabel = new QLabel(DiU("独立核算单位："), this);
    KxSetControlId(unitLabel, 2000);
    auto* unit = new QComboBox(this);
    KxSetControlId(unit, 2001);
    grid->addWidget(unitLabel, 1, 0);
    grid->addWidget(unit, 1, 1, 1, 3);
    grid->addWidget(m_list, 2, 0, 1, 4);
    grid->addWidget(new QLabel(DiU("&C.详细信息："), this), 3, 0, 1, 4);
    auto* details = new QPlainTextEdit(this);
    KxSetControlId(details, 1198);
    details->setReadOnly(true);
    details->setMaximumHeight(90);
    grid->addWidget(details, 4, 0, 1, 4);
    auto* leave = new QPushButton(DiU("&X.离开"), this);
    KxSetControlId(leave, IDCANCEL);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(leave);
    layout->addLayout(row);
    // The activated signal comes from a choice by the user and not from code setting the index, so
    // filling the combos does not start a refill.
    connect(year, qOverload<int>(&QComboBox::activated), this, [this] { OnSelectorCloseUp(); });
    connect(month, qOverload<int>(&QComboBox::activated), this, [this] { OnSelectorCloseUp(); });
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] { OnListItemChanged(); });
}

CDataInfoDlg::~CDataInfoDlg() = default;

// The right is brought to two digits before the test: "5" becomes "05" and "36" stays as it is.
// With no module there is no right to ask for and the answer is true.
bool CDataInfoDlg::HoldsPageRight()
{
    return !m_pModule || HasModuleRight(m_pModule->m_nType, ZeroPadInt(TextToInt(m_strRight), 2));
}

int CDataInfoDlg::DoModal()
{
    // On first opening this tests the default right, as the module has not been asked for its page
    // yet; FillList tests again after the module has been asked.
    if (!HoldsPageRight()) {
        KxMessageBox(DiU("你无数据信息查询权！"), MB_OK | MB_ICONSTOP);
        return IDCANCEL;
    }
    return CKxVrkDlg::DoModal();
}

bool CDataInfoDlg::OnInitDialog()
{
    CKxVrkDlg::OnInitDialog();
    InitUnitSelector(2000, 2001, -1, 1, QString(), DiU("全部(或公用)"));
    const QString key = GetAppRegistryKey();
    CRegistryKey::GetString(HKEY_CURRENT_USER, key, QStringLiteral("DataInfo_Year"), m_strYear);
    CRegistryKey::GetString(HKEY_CURRENT_USER, key, QStringLiteral("DataInfo_Month"), m_strMonth);
    FillYearCombo(Item<QComboBox>(1200), m_strYear, 0, 2, false);
    FillMonthCombo(Item<QComboBox>(1201), m_strMonth, 0, false);
    // The choice is read back from the combos, so that the members match what is shown and
    // OnSelectorCloseUp later compares against the same values.
    GetComboYear(Item<QComboBox>(1200), m_strYear, true);
    GetComboMonth(Item<QComboBox>(1201), m_strMonth, true);
    m_list->ApplySavedLook();
    m_list->AddExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    m_list->SetColumns({DiU("主题"), DiU("结果")}, {220, 115});
    m_strUnit = KxContext().GetUnitCode();
    FillList();
    // Stands after FillList because the title is empty until the module fills the page; if it
    // stays empty, the caption from the constructor remains.
    if (!m_strTitle.isEmpty())
        setWindowTitle(m_strTitle);
    return true;
}

void CDataInfoDlg::FillList()
{
    CKxBusyCursor busy;
    m_list->DeleteAllRows();
    // Rows and items are emptied together, since a row left without its item would break the
    // shared numbering.
    m_items.clear();
    if (m_pModule)
        m_pModule->FillDataInfoPage(m_pDatabase, m_strYear, m_strMonth, m_nLogOperation, m_strRight, m_strTitle, m_items);
    // A module that names a right of its own for the page is held to it as well.
    if (!HoldsPageRight())
        m_items.clear();
    for (const CDataInfoItem& item : std::as_const(m_items))
        m_list->AddRow({item.sTopic, item.sResult}, item.nImage);
    if (m_list->GetRowCount() > 0)
        m_list->SelectRow(0);
    m_list->setFocus();
    // Called directly so that the details field is brought up to date even when the list ends up
    // empty and nothing is selected.
    OnListItemChanged();
}

void CDataInfoDlg::RefillUnitCombo()
{
    // Takes the same path as a choice by the user, so the list is refilled only if the unit, year
    // or month really differs.
    OnSelectorCloseUp();
}

void CDataInfoDlg::OnSelectorCloseUp()
{
    // The unit shown becomes the current one (it may change it), then a changed choice refills.
    FillUnitCombo();
    QString year, month;
    // If either combo gives no usable value, the list and the remembered choice stay as they are.
    if (!GetComboYear(Item<QComboBox>(1200), year, false) || !GetComboMonth(Item<QComboBox>(1201), month, false))
        return;
    // Read after FillUnitCombo, which may have changed the current unit.
    const QString unit = KxContext().GetUnitCode();
    if (year == m_strYear && month == m_strMonth && unit == m_strUnit)
        return;
    m_strYear = year;
    m_strMonth = month;
    m_strUnit = unit;
    FillList();
}

void CDataInfoDlg::OnListItemChanged()
{
    const QList<int> rows = m_list->GetSelectedRows();
    QString details;
    // The size test covers a signal that arrives while FillList has rows and items out of step;
    // the details are then blank.
    if (rows.size() == 1 && rows[0] < m_items.size())
        details = m_items[rows[0]].sDetails;
    Item<QPlainTextEdit>(1198)->setPlainText(details);
}

bool CDataInfoDlg::IsActionAvailable() const
{
    const QList<int> rows = m_list->GetSelectedRows();
    if (rows.size() != 1 || rows[0] >= m_items.size() || !m_pModule)
        return false;
    const CDataInfoItem& item = m_items[rows[0]];
    // An action needs image 0 as well as the flag and the right: a line with bHasAction set but
    // nImage 1 offers none.
    return item.bHasAction && item.nImage == 0 && HasModuleRight(m_pModule->m_nType, item.sActionRight);
}

bool CDataInfoDlg::RunAction()
{
    if (!IsActionAvailable())
        return false;
    const int row = m_list->GetSelectedIndex();
    // A copy, not a reference: FillList clears m_items, and the item is still needed for the log
    // entry afterwards.
    const CDataInfoItem item = m_items[row];
    // The right is asked again where the action runs.
    QString reason;
    if (!RequireRight(m_pModule->m_nType, item.sActionRight, &reason)) {
        KxError(reason);
        return false;
    }
    if (!m_pModule->RunDataInfoAction(item, m_strYear, m_strMonth, m_pDatabase))
        return false;
    FillList();
    // FillList selects row 0, so the selection is put back on the line whose action ran.
    m_list->SelectRow(row);
    CKxLogTask(m_pModule->m_nType, item.nLogOperation, item.sActionText);
    return true;
}

void CDataInfoDlg::OnCancel()
{
    const QString key = GetAppRegistryKey();
    // Failing to store the choice gives a warning in the debug output and does not keep the dialog
    // open.
    if (!CRegistryKey::SetString(HKEY_CURRENT_USER, key, QStringLiteral("DataInfo_Year"), m_strYear)
        || !CRegistryKey::SetString(HKEY_CURRENT_USER, key, QStringLiteral("DataInfo_Month"), m_strMonth))
        qWarning("The year and month of the accounting information could not be kept");
    if (m_pModule)
        CKxLogTask(m_pModule->m_nType, m_nLogOperation, DiU("查看数据信息"));
    CKxVrkDlg::OnCancel();
}
