/*
 * Lets the user open, add, move, delete and review dated tables, while CChxjRecord does the
 * checking and writing. CChxjOpenDlg holds a CChxjDateList and ties its buttons to the list's
 * commands. The list carries out changes itself, reading the dates again after each success, and
 * ends the dialog through IDOK when a table is to be opened or added. Its m_bNew tells the
 * dialog's CheckData which of the two was meant, so it is set before IDOK is sent. Rows stand in
 * ascending date order, and the rule that only the newest table may be moved or deleted relies on
 * the last row being the newest.
 */
#include "ChxjDateDialogs.h"

#include "AccountingPeriods.h"
#include "ChCategoryCombos.h"
#include "ChxjRecord.h"
#include "DropDownTree.h"
#include "KxClock.h"
#include "KxCommandEvent.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxComboHelpers.h"
#include "KxDate.h"
#include "KxLayout.h"
#include "KxPrompt.h"
#include "KxRights.h"
#include "KxText.h"
#include "OperatingEnvironment.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The button mapping, the enabling test and OnCommand all have to use this same number for the
// review command.
constexpr int kReviewCommand = 44229;

// Auto-default is switched off because in a Qt dialog an auto-default button takes over Enter when
// it has the focus; this way Enter stays with the button that the caller marks with setDefault.
// The parent owns the button.
QPushButton* AddButton(QWidget* parent, QBoxLayout* box, int id, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    KxSetControlId(b, id);
    b->setAutoDefault(false);
    box->addWidget(b);
    return b;
}

} // namespace

// ----- 840 -----------------------------------------------------------------------------------

CChxjDateDlg::CChxjDateDlg(CKxDatabase* db, int kind, bool isNew, const QString& oldDate, QWidget* parent)
    : CKxVrkDlg(840, db, parent), m_nKind(kind), m_bNew(isNew), m_strOldDate(oldDate)
{
    // A new table starts from today's date after NormalizeDateCode, a moved one from its present
    // date. An eight-digit code is then split as 4 + 2 + 2, and Date() joins the parts again in
    // that order.
    const QString date = isNew ? CAccountingPeriods::NormalizeDateCode(KxClock::Today().toString(QStringLiteral("yyyyMMdd")))
                               : oldDate;
    m_strYear = date.left(4);
    m_strMonth = date.mid(4, 2);
    m_strDay = date.mid(6);
    // The open year and the next, as a new table's date is kept.
    m_nFirstYear = GetAppEnvironment().m_nPY;
    m_nYearCount = 2;
    m_bDayOptional = false;
    auto* grid = new QGridLayout(this);
    auto* unitLabel = new QLabel(QStringLiteral("独立核算单位："), this);
    KxSetControlId(unitLabel, 2000);
    grid->addWidget(unitLabel, 0, 0);
    auto* unit = new QComboBox(this);
    KxSetControlId(unit, 2001);
    grid->addWidget(unit, 0, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("日期："), this), 1, 0);
    // The boxes get the numbers 2004, 2005 and 2006. No pointers are kept and nothing is filled in
    // here, so the numbers are the only way to reach them later.
    for (int i = 0; i < 3; ++i) {
        auto* c = new QComboBox(this);
        KxSetControlId(c, 2004 + i);
        grid->addWidget(c, 1, 1 + i);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    AddButton(this, buttons, IDOK, QStringLiteral("&S.确定"))->setDefault(true);
    AddButton(this, buttons, IDCANCEL, QStringLiteral("&X.取消"));
    grid->addLayout(buttons, 2, 0, 1, 4);
}

bool CChxjDateDlg::OnInitDialog()
{
    CKxVrkDlg::OnInitDialog();
    setWindowTitle(FormatString("指定%s启用日期", CChxjRecord::GetCaption(m_nKind, true)));
    HideUnitSelector();
    // The size is fitted after the unit row is hidden, so that the dialog does not keep room for
    // it.
    adjustSize();
    return true;
}

// Runs the engine's check, or the move itself, while the dialog is still open: a refusal shows the
// engine's message and returns false, so the user can choose another date.
bool CChxjDateDlg::CheckData()
{
    const QString date = Date();
    QString message;
    // Both buttons stay off during the engine call, so that a second OK or a cancel cannot come in
    // while the table is being worked on.
    GetDlgItem(IDOK)->setEnabled(false);
    GetDlgItem(IDCANCEL)->setEnabled(false);
    // A new table is written by the price window; a moved one here, under the table's lock.
    const bool done = m_bNew ? CChxjRecord::CheckNewTableDate(m_pDatabase, m_nKind, date, &message)
                             : CChxjRecord::RedateNewestTable(m_pDatabase, m_nKind, m_strOldDate, date, &message);
    GetDlgItem(IDOK)->setEnabled(true);
    GetDlgItem(IDCANCEL)->setEnabled(true);
    if (!done)
        KxMessageBox(message, MB_OK | MB_ICONHAND);
    return done;
}

// ----- the date list -------------------------------------------------------------------------

CChxjDateList::CChxjDateList(CKxDatabase* db, int kind, QWidget* parent)
    : CKxListCtrl(parent), m_pDatabase(db), m_nKind(kind)
{
    // Several dates may be selected, since several tables can be opened together; the commands
    // that change a table test for a single row themselves.
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    SetColumns({QStringLiteral("启用日期"), QStringLiteral("制作"), QStringLiteral("复核")}, {100, 80, 80});
}

// Grouping by T makes one row of all records with the same date, and max() picks one maker and one
// reviewer for it. The ascending order is needed by NewestSelected. The old rows are removed
// first, so a failed query leaves the list empty.
bool CChxjDateList::FillDates()
{
    DeleteAllRows();
    bool ok = true;
    QStringList columns[3];
    m_pDatabase->QueryStringColumns(QStringLiteral("Select rtrim(T),rtrim(max(OPR0)),rtrim(max(OPR1)) From ")
                                        + CChxjRecord::GetTableName(m_nKind) + QStringLiteral(" Group By T Order By T"),
                                    QString(), QVariantList(), columns, 3, &ok);
    for (int i = 0; i < columns[0].size(); ++i)
        AddRow({columns[0][i], columns[1].value(i), columns[2].value(i)}, CChxjRecord::GetIconId(m_nKind));
    return ok;
}

bool CChxjDateList::MayOperate() const
{
    return HasModuleRight(7, CChxjRecord::GetRightCode(m_nKind, true));
}

// True only when the last row alone is selected: of three rows, row 2 by itself. An empty list or
// a multiple selection gives false.
bool CChxjDateList::NewestSelected() const
{
    const QList<int> rows = GetSelectedRows();
    return rows.size() == 1 && rows[0] == GetRowCount() - 1;
}

bool CChxjDateList::IsCommandEnabled(int id) const
{
    switch (id) {
    case ID_KX_NEW: return MayOperate();
    case ID_KX_MODIFY:
    case ID_KX_DELETE: return MayOperate() && NewestSelected();
    // Any single table can be reviewed, not just the newest.
    case kReviewCommand: return MayOperate() && GetSelectedRows().size() == 1;
    case ID_EDIT_COPY:
    case ID_EDIT_CUT:
    case ID_EDIT_PASTE: return false;
    default: return CKxListCtrl::IsCommandEnabled(id);
    }
}

bool CChxjDateList::OnCommand(int id)
{
    if (id != kReviewCommand && id != ID_KX_NEW && id != ID_KX_OPEN && id != ID_KX_MODIFY && id != ID_KX_DELETE)
        return CKxListCtrl::OnCommand(id);
    // A command that is not allowed now is swallowed by returning true, so it does not go on to
    // the base class. Opening is let through without the test, because the dialog's CheckData asks
    // for a selection itself.
    if (id != ID_KX_OPEN && !IsCommandEnabled(id))
        return true;
    switch (id) {
    case ID_KX_NEW:
    case ID_KX_OPEN:
        // Must be set before IDOK is sent, since CheckData of the dialog reads it to decide
        // whether an empty selection is acceptable.
        m_bNew = id == ID_KX_NEW ? 1 : 0;
        if (auto* dlg = qobject_cast<CKxDlg*>(window()))
            KxSendCommand(dlg, IDOK);
        break;
    case ID_KX_MODIFY: ChangeDate(); break;
    case ID_KX_DELETE: DeleteDate(); break;
    default: Review(); break;
    }
    return true;
}

// Shared ending of a refused change. An empty message shows no box, but the focus still returns to
// the list; the rows are not read again.
void CChxjDateList::Refuse(const QString& message)
{
    if (!message.isEmpty())
        KxMessageBox(message, MB_OK | MB_ICONHAND);
    setFocus();
}

// OnCommand has already made sure that just the newest row is selected. By the time DoModal
// returns IDOK the dialog's CheckData has written the move, so the list is only read again and the
// table selected under its new date.
void CChxjDateList::ChangeDate()
{
    const QString old = GetItemText(GetSelectedRows().value(0), 0);
    CChxjDateDlg dlg(m_pDatabase, m_nKind, false, old, this);
    if (dlg.DoModal() == IDOK) {
        FillDates();
        SelectRows({dlg.Date()});
    }
    setFocus();
}

void CChxjDateList::DeleteDate()
{
    const QString date = GetItemText(GetSelectedRows().value(0), 0);
    const QString caption = CChxjRecord::GetCaption(m_nKind, true);
    // Anything but Yes, closing the box included, leaves the table alone.
    if (KxMessageBox(FormatString("真有要删除启用时间为%s的%s吗？", FormatDateText(date), caption),
                     MB_YESNOCANCEL | MB_ICONQUESTION)
        != IDYES) {
        setFocus();
        return;
    }
    QString message;
    if (!CChxjRecord::DeleteNewestTable(m_pDatabase, m_nKind, date, &message))
        return Refuse(message);
    FillDates();
    FindAndSelect(date, 1);
    setFocus();
}

void CChxjDateList::Review()
{
    const int row = GetSelectedRows().value(0);
    const QString date = GetItemText(row, 0);
    // The reviewer column decides the direction: empty means the table is to be reviewed, a name
    // in it means the review is to be cancelled. The same flag picks the wording of the question
    // and is passed to ReviewTable.
    const bool review = GetItemText(row, 2).isEmpty();
    const QString caption = CChxjRecord::GetCaption(m_nKind, true);
    const QString action = review ? QStringLiteral("复核") + FormatDateText(date) + caption
                                  : QStringLiteral("取消") + FormatDateText(date) + caption + QStringLiteral("的复核");
    if (KxMessageBox(FormatString("真有要%s吗？", action), MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES) {
        setFocus();
        return;
    }
    QString message;
    if (!CChxjRecord::ReviewTable(m_pDatabase, m_nKind, date, review, &message))
        return Refuse(message);
    FillDates();
    SelectRows({date});
    setFocus();
}

// ----- 849 -----------------------------------------------------------------------------------

CChxjOpenDlg::CChxjOpenDlg(CKxDatabase* db, int kind, QWidget* parent) : CKxVrkDlg(849, db, parent), m_nKind(kind)
{
    auto* top = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* filters = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("分类："), this);
    KxSetControlId(label, 1011);
    filters->addWidget(label);
    auto* classes = new QComboBox(this);
    KxSetControlId(classes, 2002);
    filters->addWidget(classes, 1);
    auto* categories = new QComboBox(this);
    KxSetControlId(categories, 1047);
    filters->addWidget(categories, 1);
    left->addLayout(filters);
    // The dialog is the list's parent and deletes it, so m_pList needs no cleanup of its own.
    m_pList = new CChxjDateList(m_pDatabase, kind, this);
    KxSetControlId(m_pList, 1400);
    left->addWidget(m_pList, 1);
    top->addLayout(left, 1);
    auto* buttons = new QVBoxLayout;
    AddButton(this, buttons, 1408, QStringLiteral("&N.新增"));
    AddButton(this, buttons, 1409, QStringLiteral("&M.修改"));
    AddButton(this, buttons, 1410, QStringLiteral("&D.删除"));
    AddButton(this, buttons, 1411, QStringLiteral("&H.复核"));
    buttons->addStretch(1);
    AddButton(this, buttons, IDOK, QStringLiteral("&O.打开"))->setDefault(true);
    AddButton(this, buttons, IDCANCEL, QStringLiteral("&X.取消"));
    top->addLayout(buttons);
}

CKxListCtrl* CChxjOpenDlg::GetMainList() const { return m_pList; }

// The two lists are matched by position: 1408 goes with new, 1409 with modify, 1410 with delete
// and 1411 with review. An entry added to one needs its partner in the other.
void CChxjOpenDlg::GetCommandButtons(QList<int>& commands, QList<int>& buttons) const
{
    commands = {ID_KX_NEW, ID_KX_MODIFY, ID_KX_DELETE, kReviewCommand};
    buttons = {1408, 1409, 1410, 1411};
}

bool CChxjOpenDlg::OnInitDialog()
{
    setWindowTitle(CChxjRecord::GetCaption(m_nKind, true));
    InitItemClassCombos(m_pDatabase, this, m_strItemClass, m_strItemCategory);
    // A failed read is reported, yet the dialog still opens, with an empty list. The rows have to
    // be there before SelectRows can mark the dates passed in.
    if (!m_pList->FillDates())
        KxMessageBox(m_pDatabase->LastError(), MB_OK | MB_ICONHAND);
    m_pList->SelectRows(m_dates);
    CKxVrkDlg::OnInitDialog();
    return true;
}

bool CChxjOpenDlg::CheckData()
{
    m_dates.clear();
    QList<int> rows = m_pList->GetSelectedRows();
    // Sorting by row puts the dates in list order whatever order they were clicked in: rows 4 and
    // 1 give the date of row 1 first.
    std::sort(rows.begin(), rows.end());
    for (const int row : std::as_const(rows))
        m_dates.append(m_pList->GetItemText(row, 0));
    if (auto* classes = qobject_cast<QComboBox*>(GetDlgItem(2002)))
        m_strItemClass = classes->currentIndex() > 0 ? CutAtBlank(GetComboSelText(classes)) : QString();
    auto* tree = qobject_cast<CDropDownTree*>(GetDlgItem(1047));
    // The categories come out empty when control 1047 is not a CDropDownTree or is hidden, so a
    // choice that is not on screen does not narrow the result.
    m_strItemCategory = tree && !tree->isHidden() ? CollectLineCodes(tree) : QString();
    // A new table needs no selected date; opening needs at least one, otherwise the dialog stays
    // open with the focus on the list.
    if (!m_pList->m_bNew && m_dates.isEmpty()) {
        KxMessageBox(FormatString("请选择要打开的%s！", CChxjRecord::GetCaption(m_nKind, true)), MB_OK | MB_ICONHAND);
        m_pList->setFocus();
        return false;
    }
    return true;
}
