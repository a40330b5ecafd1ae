/*
 * Shows the ten carry-forward flags in a list and lets a permitted user add, change, renumber or
 * delete one. m_slots holds the table as last read, m_current the flag shown in the three edits;
 * Refill reads the table and brings list, record and controls back in step. The first OK starts
 * the edit mode and locks the list, the second reads the edits, compares them with the stored
 * flags, asks and writes. The list keeps no data of its own: it reads the slots through m_pDlg and
 * hands its commands back to the dialog.
 */
#include "CarryFlagDlg.h"

#include "KxCommandEvent.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxEdit.h"
#include "KxLayout.h"
#include "KxLogTask.h"
#include "KxMenus.h"
#include "KxNumber.h"
#include "KxPrompt.h"
#include "KxRights.h"
#include "KxText.h"
#include "KxUnitServices.h"
#include "VoucherBook.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

// ===== The list ================================================================================

CCarryFlagList::CCarryFlagList(QWidget* parent) : CKxListCtrl(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
}

bool CCarryFlagList::IsCommandAllowed(int id) const
{
    switch (id) {
    case ID_KX_OPEN:
    case ID_KX_MODIFY:
    case ID_KX_DELETE:
        // Needs exactly one selected row above 0: row 0 gives flag 0 and an unclear selection
        // gives -1, and both fail the test.
        return m_pDlg && m_pDlg->SelectedFlag() > 0 && CCarryFlagDlg::MayChange();
    case ID_KX_NEW:
    case ID_EDIT_CUT:
    case ID_EDIT_COPY:
    case ID_EDIT_PASTE:
        return false;
    default:
        return true;
    }
}

void CCarryFlagList::AddContextMenuItems(QMenu* menu)
{
    // Open leaves the menu but stays an allowed command, because OnOpen leads to the same
    // OnModify.
    for (int id : {int(ID_KX_OPEN), int(ID_KX_NEW), int(ID_EDIT_CUT), int(ID_EDIT_COPY), int(ID_EDIT_PASTE),
                   int(ID_EDIT_SELECT_ALL), int(ID_KX_INVERT_SELECTION)})
        KxRemoveMenuItem(menu, id);
    for (QAction* action : menu->actions()) {
        if (KxActionId(action) == ID_KX_MODIFY)
            action->setText(QStringLiteral("操作\tCtrl+M"));
    }
}

void CCarryFlagList::SetupColumns()
{
    SetColumns({QStringLiteral("标志数"), QStringLiteral("用途"), QStringLiteral("备注")}, {60, 100, 230});
}

void CCarryFlagList::LoadRows()
{
    DeleteAllRows();
    if (!m_pDlg)
        return;
    // Added in the order 0 to 9, so a row's index is its flag number; SelectedFlag and Refill
    // depend on that.
    for (int i = 0; i < 10; ++i)
        AddRow({FormatString("%d", i), m_pDlg->m_slots[i].NA, m_pDlg->m_slots[i].NT}, 0);
    emit rowsLoaded();
}

void CCarryFlagList::OnModify()
{
    if (IsCommandEnabled(ID_KX_MODIFY) && m_pDlg)
        m_pDlg->OnOK();
}

void CCarryFlagList::OnDelete()
{
    if (IsCommandEnabled(ID_KX_DELETE) && m_pDlg)
        m_pDlg->DeleteSelected();
}

// ===== The dialog ===============================================================================

CCarryFlagDlg::CCarryFlagDlg(CKxDatabase* db, QWidget* parent) : CKxVrkDlg(785, db, parent)
{
    setWindowTitle(QStringLiteral("凭证结转标志"));
    if (!m_pDatabase)
        m_pDatabase = KxContext().GetDatabase();
    auto* layout = new QVBoxLayout(this);
    m_list = new CCarryFlagList(this);
    m_list->m_pDlg = this;
    KxSetControlId(m_list, 1180);
    layout->addWidget(m_list, 1);
    auto* grid = new QGridLayout;
    const struct
    {
        int id;
        const char16_t* caption;
    } edits[] = {{1177, u"&1.序号："}, {1178, u"&2.用途："}, {1179, u"&3.备注："}};
    int row = 0;
    for (const auto& e : edits) {
        auto* label = new QLabel(QString::fromUtf16(e.caption), this);
        auto* edit = new CKxEdit(this);
        KxSetControlId(edit, e.id);
        label->setBuddy(edit);
        grid->addWidget(label, row, 0);
        grid->addWidget(edit, row, 1);
        ++row;
    }
    layout->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = new QPushButton(QStringLiteral("&O.操作"), this);
    KxSetControlId(ok, IDOK);
    // Without auto-default a button does not become the dialog's default merely by taking the
    // focus.
    ok->setAutoDefault(false);
    auto* cancel = new QPushButton(QStringLiteral("&X.取消"), this);
    KxSetControlId(cancel, IDCANCEL);
    cancel->setAutoDefault(false);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    resize(440, 380);
}

CCarryFlagDlg::~CCarryFlagDlg() = default;

bool CCarryFlagDlg::MayChange()
{
    return HasModuleRight(1, QStringLiteral("16")) && CheckUnitAccess(QString(), false);
}

int CCarryFlagDlg::SelectedFlag() const
{
    const QList<int> rows = m_list->GetSelectedRows();
    return rows.size() == 1 ? rows.first() : -1;
}

bool CCarryFlagDlg::OnInitDialog()
{
    m_bEditMode = false;
    Item<CKxEdit>(1177)->SetValueSpec(QStringLiteral("STRING DIGIT"), 1);
    Item<CKxEdit>(1178)->SetValueSpec(QStringLiteral("MDBSTRING"), 20);
    Item<CKxEdit>(1179)->SetValueSpec(QStringLiteral("MDBSTRING"), 255);
    m_list->ApplySavedLook();
    m_list->AddExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    // The columns have to exist before Refill adds the rows and selects one.
    m_list->SetupColumns();
    CKxVrkDlg::OnInitDialog();
    Refill();
    UpdateData(false);
    return true;
}

// Selects the row named by m_current.RN, so a caller picks the row by setting m_current first.
// After 3 was renumbered to 5, RN is 5 and row 5 gets selected; a number outside 0 to 9 falls back
// to row 0.
void CCarryFlagDlg::Refill()
{
    CLedgerBookContext(m_pDatabase, 1).LoadCarryOverFlagTable(m_slots);
    // Silences the list until the end of the method, rowsLoaded included, so nobody reacts to a
    // half-filled list; record and controls are set once, below.
    const QSignalBlocker quiet(m_list);
    m_list->LoadRows();
    const int select = m_current.RN >= 0 && m_current.RN <= 9 ? m_current.RN : 0;
    m_list->SelectRow(select);
    m_current = m_slots[select];
    UpdateData(false);
    UpdateControlStates();
}

// The number travels through m_strNumber so that an empty field can stand for -1. Loading makes
// the text before the exchange and saving parses it afterwards: " 7 " becomes 7, a blank becomes
// -1, which OnOK then rejects.
bool CCarryFlagDlg::DoDataExchange(bool save)
{
    if (!save)
        m_strNumber = m_current.RN >= 0 ? QString::number(m_current.RN) : QString();
    DDX_Text(save, 1177, m_strNumber);
    DDX_Text(save, 1178, m_current.NA);
    DDX_Text(save, 1179, m_current.NT);
    if (save)
        m_current.RN = m_strNumber.trimmed().isEmpty() ? -1 : TextToInt(m_strNumber.trimmed());
    return true;
}

void CCarryFlagDlg::OnListItemChanged()
{
    if (m_bInitializing)
        return;
    const int flag = SelectedFlag();
    // Without a single selected row m_current keeps the last flag; the edits go on showing it
    // while the button is disabled.
    if (flag >= 0 && flag <= 9)
        m_current = m_slots[flag];
    UpdateData(false);
    UpdateControlStates();
}

void CCarryFlagDlg::UpdateControlStates()
{
    const int flag = SelectedFlag();
    const bool operable = flag > 0 && MayChange();
    // The selection must not move during editing, because OnOK takes the selected row as the old
    // number of the flag.
    m_list->setEnabled(!m_bEditMode);
    for (int id : {1177, 1178, 1179}) {
        if (QWidget* edit = GetDlgItem(id))
            edit->setEnabled(m_bEditMode && operable);
    }
    if (auto* ok = Item<QPushButton>(IDOK)) {
        ok->setEnabled(operable);
        ok->setText(m_bEditMode ? QStringLiteral("&S.确定") : QStringLiteral("&O.操作"));
    }
}

void CCarryFlagDlg::OnOK()
{
    const int selected = SelectedFlag();
    // Tested again here because the list's modify command calls this method directly.
    if (selected <= 0 || !MayChange())
        return;
    if (!m_bEditMode) {
        m_bEditMode = true;
        UpdateControlStates();
        if (QWidget* number = GetDlgItem(1177))
            number->setFocus();
        return;
    }
    // From here m_current holds the typed values and may differ from its slot; OnCancel copies the
    // slot back.
    UpdateData(true);
    if (m_current.RN < 0 || m_current.RN > 9) {
        FailAt(1177, QStringLiteral("标志数应为＜0～9＞！"));
        return;
    }
    if (m_current.NA.trimmed().isEmpty()) {
        FailAt(1178, QStringLiteral("应指明标志数的＜用途＞！"));
        return;
    }
    CLedgerBookContext ctx(m_pDatabase, 1);
    CCarryOverFlag stored;
    // Flag 0 is always there, whatever CWBZ holds.
    const int target = m_current.RN;
    // Only the return values of both lookups count; what they put into stored is not used.
    const int targetFound = target == 0 ? 1 : ctx.LoadCarryOverFlag(target, stored);
    const int selectedFound = ctx.LoadCarryOverFlag(selected, stored);
    QString text;
    bool add = false;
    // With row 4 selected: if 4 is not stored, a free typed number is added; if 4 is stored,
    // typing 4 changes it and typing a free 6 renumbers it to 6. A stored 6 is refused in both
    // situations, and so is 0, which counts as found.
    if (!selectedFound) {
        add = true;
        text = targetFound ? FormatString("目标标志数＜%d＞已存在，不能增加！", target) : FormatString("增加标志数＜%d＞", target);
    } else if (!targetFound) {
        text = FormatString("把标志数＜%d＞修改成＜%d＞", selected, target);
    } else if (target == selected) {
        text = FormatString("修改标志数＜%d＞", target);
    } else {
        text = FormatString("目标标志数＜%d＞已存在，不能修改！", target);
    }
    // A refusal is recognised by this character, so both refusing texts must contain it and the
    // three others must not. The accepted text also serves as the question and the log entry.
    if (text.contains(u'不')) {
        FailAt(1177, text);
        return;
    }
    if (KxMessageBox(FormatString("要%s吗？", text), MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES)
        return;
    const int done = add ? ctx.AddCarryOverFlag(m_current) : ctx.UpdateCarryOverFlag(selected, m_current);
    // The edit mode and the typed values stay, so the user can correct the number and try again.
    if (!done) {
        if (QWidget* number = GetDlgItem(1177))
            number->setFocus();
        return;
    }
    CKxLogTask(1, 15, text);
    // Cleared before Refill, which sets the controls according to this flag.
    m_bEditMode = false;
    Refill();
}

void CCarryFlagDlg::OnCancel()
{
    // The first cancel only leaves the edit mode and restores the record from its slot; outside
    // the edit mode the dialog closes.
    if (m_bEditMode) {
        m_bEditMode = false;
        const int flag = SelectedFlag();
        if (flag >= 0 && flag <= 9)
            m_current = m_slots[flag];
        UpdateData(false);
        UpdateControlStates();
        return;
    }
    CKxVrkDlg::OnCancel();
}

void CCarryFlagDlg::DeleteSelected()
{
    const int flag = SelectedFlag();
    if (flag < 1 || !MayChange())
        return;
    const QString text = FormatString("删除标志数＜%d＞", flag);
    if (KxMessageBox(FormatString("要%s吗？", text), MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES)
        return;
    if (!CLedgerBookContext(m_pDatabase, 1).DeleteCarryOverFlag(flag))
        return;
    CKxLogTask(1, 15, text);
    // Gives Refill the deleted flag's number, so the same row stays selected.
    m_current = m_slots[flag];
    Refill();
}
