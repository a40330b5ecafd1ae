/*
 * Asks for the unit, the month, two account codes and the differences flag before the statement
 * opens. The constructor takes over the caller's values and builds the controls, and OnInitDialog
 * fills them. While the operator types or picks, RefreshAccount reloads that side's table in
 * m_accounts, so code, name and look-up state change together. CheckData repeats both look-ups and
 * then takes over the month. Both sides run through the same code, with the index choosing
 * controls, book and table.
 */
#include "CwXmDeshDlg.h"

#include "CwPrjDlg.h"
#include "DropDownTree.h"
#include "KxComboHelpers.h"
#include "KxEdit.h"
#include "KxLayout.h"
#include "KxPrompt.h"
#include "KxUnitService.h"
#include "OperatingEnvironment.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Control numbers of each side: the code edit, the name shown and the picker button.
struct CXmDeshSideIds
{
    int edit;
    int name;
    int pick;
};
// Row s belongs to the same side as m_accounts[s]. Number 1004 is left out because the month combo
// has it.
constexpr CXmDeshSideIds kXmDeshSides[2] = {{1001, 1002, 1003}, {1005, 1006, 1007}};

} // namespace

CCwXmDeshDlg::CCwXmDeshDlg(const CCwPrj accounts[2], int onlyDifferences, const QString& year, const QString& month,
                           CKxDatabase* db, QWidget* parent)
    : CKxVrkDlg(774, db, parent, 128), m_accounts{CCwPrj(1), CCwPrj(2)}, m_bOnlyDifferences(onlyDifferences),
      m_strStatementYear(year), m_strStatementMonth(month)
{
    for (int s = 0; s < 2; ++s) {
        // A null array leaves both sides as the empty tables of books 1 and 2 built above.
        if (accounts)
            m_accounts[s].CopyValuesFrom(accounts[s]);
    }
    setWindowTitle(QStringLiteral("打开会计与出纳对账单"));
    auto* fields = new QVBoxLayout;

    auto* time = new QHBoxLayout;
    auto* timeLabel = new QLabel(QStringLiteral("&Y.时间："), this);
    time->addWidget(timeLabel);
    m_pYearCombo = new QComboBox(this);
    KxSetControlId(m_pYearCombo, 1000);
    timeLabel->setBuddy(m_pYearCombo);
    time->addWidget(m_pYearCombo);
    m_pMonthCombo = new QComboBox(this);
    KxSetControlId(m_pMonthCombo, 1004);
    time->addWidget(m_pMonthCombo);
    auto* unit = new QComboBox(this);
    KxSetControlId(unit, 2001);
    time->addWidget(unit, 1);
    fields->addLayout(time);

    const char* titles[2] = {"&F.复式账", "&D.单式账"};
    for (int s = 0; s < 2; ++s) {
        auto* group = new QGroupBox(QString::fromUtf8(titles[s]), this);
        auto* row = new QHBoxLayout(group);
        row->addWidget(new QLabel(QStringLiteral("科目："), group));
        m_pAccountEdits[s] = new CKxEdit(group);
        KxSetControlId(m_pAccountEdits[s], kXmDeshSides[s].edit);
        row->addWidget(m_pAccountEdits[s]);
        auto* pick = new QPushButton(QStringLiteral("…"), group);
        KxSetControlId(pick, kXmDeshSides[s].pick);
        // Qt makes push buttons in a dialog auto-default; left that way, Enter could press the
        // picker instead of 打开.
        pick->setAutoDefault(false);
        pick->setFixedWidth(28);
        row->addWidget(pick);
        auto* name = new CKxEdit(group);
        KxSetControlId(name, kXmDeshSides[s].name);
        name->setReadOnly(true);
        name->setFocusPolicy(Qt::NoFocus);
        row->addWidget(name, 1);
        fields->addWidget(group);
        // textEdited fires for typing but not for setText, so code that fills the edit itself has
        // to call RefreshAccount afterwards, as OnInitDialog and OnPickAccount do.
        connect(m_pAccountEdits[s], &QLineEdit::textEdited, this, [this, s] { RefreshAccount(s); });
        connect(pick, &QPushButton::clicked, this, [this, s] { OnPickAccount(s); });
    }
    auto* only = new QCheckBox(QStringLiteral("&P.仅列出有差异的内容"), this);
    KxSetControlId(only, 1009);
    fields->addWidget(only, 0, Qt::AlignLeft);

    auto* ok = new QPushButton(QStringLiteral("&O.打开"), this);
    KxSetControlId(ok, IDOK);
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("&X.关闭"), this);
    KxSetControlId(cancel, IDCANCEL);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(fields, 1);
    layout->addLayout(buttons);
}

CCwXmDeshDlg::~CCwXmDeshDlg()
{
    // The edits outlive the members while the dialog is torn down: no late look-ups.
    for (CKxEdit* edit : m_pAccountEdits) {
        if (edit)
            disconnect(edit, nullptr, this, nullptr);
    }
}

bool CCwXmDeshDlg::OnInitDialog()
{
    if (!CKxVrkDlg::OnInitDialog())
        return false;
    // No label; "全部" stands for all units, which the unit check then refuses.
    InitUnitSelector(0, -1, 0, 1, QString(), QStringLiteral("全部"));
    for (CKxEdit* edit : m_pAccountEdits)
        edit->SetValueSpec(QStringLiteral("STRING DIGIT"), 30, -1);
    // The accounting year and the next.
    FillYearCombo(m_pYearCombo, m_strStatementYear, GetAppEnvironment().m_nPY, 2, false);
    FillMonthCombo(m_pMonthCombo, m_strStatementMonth, 0, false);
    // The edits must hold the codes before the look-ups: RefreshAccount reads the edit and
    // rebuilds the side's table from it, so empty edits would wipe the codes handed to the
    // constructor.
    UpdateData(false);
    RefreshAccount(0);
    RefreshAccount(1);
    return true;
}

// Codes travel both ways, names go to the screen only. Year and month are absent here because
// CheckData reads them from the combos.
bool CCwXmDeshDlg::DoDataExchange(bool save)
{
    CKxVrkDlg::DoDataExchange(save);
    for (int s = 0; s < 2; ++s) {
        DDX_Text(save, kXmDeshSides[s].edit, m_accounts[s].CodeValue());
        if (!save)
            DDX_Text(false, kXmDeshSides[s].name, m_accounts[s].NameValue());
    }
    DDX_Check(save, 1009, m_bOnlyDifferences);
    return true;
}

void CCwXmDeshDlg::RefreshAccount(int side)
{
    CKxEdit* edit = m_pAccountEdits[side];
    const QString code = (edit ? edit->text() : m_accounts[side].CodeValue()).trimmed();
    const int book = BookOfSide(side);
    // A fresh table for the side's book, so no field of the previous account survives a look-up
    // that finds less.
    m_accounts[side] = CCwPrj(book);
    int state = m_accounts[side].LoadAccountFamily(m_pDatabase, book, code, true, nullptr);
    // A code under an existing parent but not in the chart comes back with the code alone.
    if (state > 0 && m_accounts[side].NameValue().isEmpty())
        state = 0;
    m_nAccountStates[side] = state;
    // Put back after the load, so the table keeps what was typed even when no account was found.
    m_accounts[side].CodeValue() = code;
    // With a state of 0 or below the name is blanked; otherwise the previous account's name would
    // stand beside the new code.
    if (auto* name = Item<QLineEdit>(kXmDeshSides[side].name))
        name->setText(state > 0 ? m_accounts[side].NameValue() : QString());
}

void CCwXmDeshDlg::OnPickAccount(int side)
{
    CKxEdit* edit = m_pAccountEdits[side];
    const QString code = edit ? edit->text().trimmed() : m_accounts[side].CodeValue();
    CCwPrjDlg chart(m_pDatabase, 2, BookOfSide(side), 0, -1, code, nullptr, 760, true, this);
    // Cancelling, or a picker without a chart, leaves the typed code and its table as they were.
    if (chart.DoModal() != IDOK || !chart.Chart())
        return;
    const QString picked = chart.Chart()->CodeValue().trimmed();
    if (edit)
        edit->setText(picked);
    else
        m_accounts[side].CodeValue() = picked;
    RefreshAccount(side);
    if (edit)
        edit->setFocus();
}

bool CCwXmDeshDlg::CheckUnit()
{
    // The statement reads the unit's books: the operator must be allowed to see them.
    return CKxVrkDlg::CheckUnit() && CheckUnitChoice(2);
}

bool CCwXmDeshDlg::CheckData()
{
    for (int s = 0; s < 2; ++s) {
        // Looked up again so that the state and the auxiliary groups tested below belong to the
        // text now in the edit.
        RefreshAccount(s);
        if (m_nAccountStates[s] == 0)
            return FailAt(m_pAccountEdits[s], QStringLiteral("科目不存在！"));
        if (m_accounts[s].GetAuxGroupCount() != 0)
            return FailAt(m_pAccountEdits[s], QStringLiteral("带辅助核算的科目不能在这里对账！"));
    }
    QString year;
    QString month;
    // Read into locals first: a valid year with a refused month must not change the stored pair.
    if (!GetComboYear(m_pYearCombo, year, false) || !GetComboMonth(m_pMonthCombo, month, false))
        return false;
    m_strStatementYear = year;
    m_strStatementMonth = month;
    return true;
}
