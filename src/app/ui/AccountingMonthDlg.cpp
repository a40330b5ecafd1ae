/*
 * Shows the first and last days of a module's accounting months for one of two years and lets an
 * operator with the right change them. The dialog has two states in m_nMode: browsing (0), where
 * year and month are chosen, and editing (1), where only the two date fields are open. LoadYear
 * fills the list, selecting a month copies its dates into the fields, and UpdateControls derives
 * what is enabled from state, selection and right. CheckAndSave first switches to editing; its
 * next run checks the dates, asks, stores them through CAccountingPeriods and reloads the year.
 */
#include "AccountingMonthDlg.h"

#include "AccountingPeriods.h"
#include "FunctionBoxBar.h"
#include "KxDatabase.h"
#include "KxDataType.h"
#include "KxDate.h"
#include "KxCommandEvent.h"
#include "KxDateEdits.h"
#include "KxEdit.h"
#include "KxNumber.h"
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

namespace {

QString AmU(const char* text)
{
    return QString::fromUtf8(text);
}

// Steps one day at a time, so the date helpers take care of month and year ends. A positive count
// runs the first loop, a negative one the second, and 0 returns the date unchanged.
QString MoveDays(QString date, int days)
{
    for (int i = 0; i < days; ++i)
        date = GetNextDateCode(date);
    for (int i = 0; i > days; --i)
        date = GetPrevDateCode(date);
    return date;
}

// Null when the function box is absent or is not a CFunctionBoxTree, as well as when no module is
// found for the selected item.
CKxDataType* SelectedModule()
{
    auto* box = dynamic_cast<CFunctionBoxTree*>(KxFunctionBox());
    return box ? FindModuleDataType(box->GetItemModule(), false) : nullptr;
}

} // namespace

// Returns 0 when the dates are acceptable, 1 when they are reversed, 2 when the first day is too
// early and 3 when the last day is too late. Comparing text works because the dates are
// fixed-width year, month, day. For March 2024 the limits are 20240210 and 20240420, both still
// allowed; 20240209 gives 2. Neighbouring months are not compared here.
int CheckMonthLimits(int year, int month, const QString& first, const QString& last)
{
    if (first > last)
        return 1;
    const QString lower = MoveDays(MakeYmdText(year, month, 1), -20);
    const QString upper = MoveDays(MakeYmdText(year, month, GetDaysInMonth(year, month)), 20);
    if (first < lower)
        return 2;
    if (last > upper)
        return 3;
    return 0;
}

// ===== The month list =========================================================================

CAccountingMonthList::CAccountingMonthList(QWidget* parent) : CKxListCtrl(parent)
{
    KxSetControlId(this, 1011);
}

void CAccountingMonthList::Reload()
{
    DeleteAllRows();
    // The 24 dates are twelve first days followed by twelve last days, so March reads entries 2
    // and 14. With any other number of entries the list stays empty.
    for (int m = 1; m <= 12 && m_dates.size() == 24; ++m)
        AddRow({ZeroPadInt(m, 2), FormatDateText(m_dates[m - 1]), FormatDateText(m_dates[m + 11])});
}

bool CAccountingMonthList::IsCommandAllowed(int id) const
{
    switch (id) {
    case 43005:
    // Changing needs exactly one selected month and the month right, which LoadYear puts into
    // m_bMayChange.
    case 43006: return GetSelectedRows().size() == 1 && m_bMayChange;
    case 43004:
    case 43007:
    case 57634:
    case 57635:
    case 57637: return false;
    default: return true;
    }
}

void CAccountingMonthList::OnModify()
{
    // Opening a month starts editing it, or confirms while editing.
    if (auto* dlg = qobject_cast<CKxDlg*>(window()))
        KxSendCommand(dlg, IDOK);
}

// ===== The dialog =============================================================================

CAccountingMonthDlg::CAccountingMonthDlg(CKxDatabase* db, CKxDataType* module, QWidget* parent)
    : CKxVrkDlg(714, db, parent, 128), m_pModule(module ? module : SelectedModule())
{
    // GetMonthSetting returns the setting and also fills in the period's name. DoModal refuses to
    // open when the setting is negative.
    if (m_pModule)
        m_nRight = m_pModule->GetMonthSetting(&m_strPeriodName);
    auto* grid = new QGridLayout;
    auto* yearLabel = new QLabel(AmU("&Y.年度："), this);
    auto* year = new QComboBox(this);
    KxSetControlId(year, 1104);
    yearLabel->setBuddy(year);
    grid->addWidget(yearLabel, 0, 0);
    grid->addWidget(year, 0, 1);
    m_list = new CAccountingMonthList(this);
    m_list->setMinimumSize(380, 260);
    grid->addWidget(m_list, 1, 0, 1, 4);
    auto* modify = new QLabel(AmU("&M.修改："), this);
    KxSetControlId(modify, 1100);
    grid->addWidget(modify, 2, 0);
    auto* first = new CKxEdit(this);
    KxSetControlId(first, 1012);
    modify->setBuddy(first);
    grid->addWidget(first, 2, 1);
    auto* tilde = new QLabel(AmU("～"), this);
    KxSetControlId(tilde, 1101);
    grid->addWidget(tilde, 2, 2);
    auto* last = new CKxEdit(this);
    KxSetControlId(last, 1014);
    grid->addWidget(last, 2, 3);
    auto* ok = new QPushButton(AmU("&S.确认"), this);
    KxSetControlId(ok, IDOK);
    ok->setDefault(true);
    auto* cancel = new QPushButton(AmU("&X.取消"), this);
    KxSetControlId(cancel, IDCANCEL);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(grid, 1);
    layout->addLayout(buttons);
    // QComboBox emits activated only for a choice made by the user, so filling the box in
    // OnInitDialog does not load the year early; that method calls LoadYear itself.
    connect(year, qOverload<int>(&QComboBox::activated), this, [this] { LoadYear(); });
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] { OnMonthChanged(); });
}

CAccountingMonthDlg::~CAccountingMonthDlg() = default;

int CAccountingMonthDlg::DoModal()
{
    // A module without accounting months has nothing to show.
    if (!m_pModule || m_nRight < 0)
        return IDCANCEL;
    return CKxVrkDlg::DoModal();
}

bool CAccountingMonthDlg::HoldsMonthRight() const
{
    // The right's code is the last two digits of the setting, padded with a zero: 107 gives "07".
    // CheckAndSave builds the code the same way.
    return m_pModule && m_nRight >= 0 && HasModuleRight(m_pModule->m_nType, ZeroPadInt(m_nRight % 100, 2));
}

bool CAccountingMonthDlg::OnInitDialog()
{
    CKxVrkDlg::OnInitDialog();
    m_strMonth = QStringLiteral("01");
    m_nMode = 0;
    if (!m_pModule || m_nRight < 0) {
        // m_nMode was set to 0 above, so OnCancel closes the dialog instead of merely leaving the
        // editing state.
        OnCancel();
        return false;
    }
    setWindowTitle(FormatString("%s：%s", m_pModule->m_strName, m_strPeriodName));
    // Eight digits are the full year, month and day; the text comparison in CheckMonthLimits
    // depends on this form.
    Item<CKxEdit>(1012)->SetValueSpec(QStringLiteral("STRING DIGIT"), 8);
    Item<CKxEdit>(1014)->SetValueSpec(QStringLiteral("STRING DIGIT"), 8);
    m_list->ApplySavedLook();
    m_list->AddExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    m_list->SetColumns({AmU("月份"), AmU("月初日"), AmU("月末日")}, {60, 150, 150});
    auto* year = Item<QComboBox>(1104);
    const int py = GetAppEnvironment().m_nPY;
    year->addItem(FormatString("%d年", py));
    year->addItem(FormatString("%d年", py + 1));
    year->setCurrentIndex(0);
    LoadYear();
    return true;
}

// Keeps m_strMonth selected, so changing the year or saving returns to the same month.
void CAccountingMonthDlg::LoadYear()
{
    // The box shows the year with a suffix, so the first four characters are the year itself:
    // "2024年" gives "2024".
    m_strYear = Item<QComboBox>(1104)->currentText().left(4);
    if (m_strYear.isEmpty())
        m_strYear = QString::number(GetAppEnvironment().m_nPY);
    CAccountingPeriods periods(m_pDatabase, m_pModule->m_nType);
    periods.GetYearDates(m_strYear, m_list->m_dates);
    m_list->m_bMayChange = HoldsMonthRight();
    m_list->Reload();
    m_list->FindAndSelect(m_strMonth);
    m_list->setFocus();
    // Called directly as well, because the selection signal does not come when the selection stays
    // the same.
    UpdateControls();
}

void CAccountingMonthDlg::OnMonthChanged()
{
    const int row = m_list->GetSelectedIndex();
    // Without a selected row or a full set of dates the fields keep their text; UpdateControls
    // then decides whether they can be used.
    if (row >= 0 && row < 12 && m_list->m_dates.size() == 24) {
        Item<CKxEdit>(1012)->setText(m_list->m_dates[row]);
        Item<CKxEdit>(1014)->setText(m_list->m_dates[row + 12]);
    }
    UpdateControls();
}

void CAccountingMonthDlg::UpdateControls()
{
    const bool one = m_list->GetSelectedRows().size() == 1;
    const bool right = one && HoldsMonthRight();
    const bool browsing = m_nMode == 0;
    GetDlgItem(1104)->setEnabled(browsing);
    // The list is locked while editing because CheckAndSave takes the month from the selected row.
    // If the row could change, the typed dates would be stored under another month.
    m_list->setEnabled(browsing);
    GetDlgItem(1012)->setEnabled(!browsing && right);
    GetDlgItem(1014)->setEnabled(!browsing && right);
    auto* ok = Item<QPushButton>(IDOK);
    ok->setText(browsing ? AmU("&O.修改") : AmU("&S.确定"));
    // Without the right there is nothing to confirm.
    ok->setEnabled(one && (browsing || right));
}

bool CAccountingMonthDlg::CheckAndSave()
{
    if (m_nMode == 0) {
        m_nMode = 1;
        UpdateControls();
        GetDlgItem(1012)->setFocus();
        return false;
    }
    QString first = Item<CKxEdit>(1012)->text().trimmed();
    QString last = Item<CKxEdit>(1014)->text().trimmed();
    if (!CheckDateEdit(GetDlgItem(1012), first) || !CheckDateEdit(GetDlgItem(1014), last))
        return false;
    // Row 0 is January, hence the month is the row plus one.
    const int row = m_list->GetSelectedIndex();
    if (row < 0)
        return false;
    const int month = row + 1;
    switch (CheckMonthLimits(m_strYear.toInt(), month, first, last)) {
    case 1: return FailAt(1012, AmU("月初、月末日期倒置！"));
    case 2: return FailAt(1012, AmU("月初日太过提前！"));
    case 3: return FailAt(1014, AmU("月末日太过推后！"));
    default: break;
    }
    // Any answer other than Yes keeps the editing state and the typed dates.
    if (KxMessageBox(FormatString("修改%s应持慎重态度！\n真的要修改吗？", m_strPeriodName),
                     MB_YESNOCANCEL | MB_ICONQUESTION)
        != IDYES)
        return false;
    // The store checks the right where it runs, not only this window.
    QString reason;
    if (!RequireRight(m_pModule->m_nType, ZeroPadInt(m_nRight % 100, 2), &reason))
        return FailAt(1012, reason);
    // Both exclusive-access checks must succeed before anything is written.
    if (!m_pDatabase->CheckExclusiveMdb(true) || !m_pDatabase->CheckExclusiveServer(true))
        return false;
    CAccountingPeriods periods(m_pDatabase, m_pModule->m_nType);
    const QString dates[2] = {first, last};
    // The result is held back, because a database of type 0 is reopened first whether or not the
    // store succeeded. A failed reopening is shown but does not change the outcome.
    const bool stored = periods.ModifyMonth(m_strYear, ZeroPadInt(month, 2), dates);
    if (m_pDatabase->GetType() == 0 && !m_pDatabase->Reopen())
        KxError(m_pDatabase->LastError());
    if (!stored) {
        GetDlgItem(1012)->setFocus();
        return false;
    }
    m_strMonth = ZeroPadInt(month, 2);
    // Must be reset before LoadYear, whose UpdateControls call reads it to unlock the list. False
    // is returned even after a successful store, since the dialog goes back to browsing.
    m_nMode = 0;
    LoadYear();
    return false;
}

// While editing, the first cancel only returns to browsing; the next one closes the dialog.
void CAccountingMonthDlg::OnCancel()
{
    if (m_nMode == 1) {
        m_nMode = 0;
        UpdateControls();
        return;
    }
    CKxVrkDlg::OnCancel();
}

// Controls without a text here, among them the list and the buttons, get an empty string.
QString CAccountingMonthDlg::GetControlTip(int id) const
{
    switch (id) {
    case 1012: return FormatString("在此处录入月%s日，格式为年四位数，月、日分别为两位数。", AmU("初"));
    case 1014: return FormatString("在此处录入月%s日，格式为年四位数，月、日分别为两位数。", AmU("末"));
    case 1104: return AmU("在此处选择年度。");
    default: return QString();
    }
}
