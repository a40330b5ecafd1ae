/*
 * Builds the dialog, fills it and checks the input on confirmation. OnEditChange rebuilds
 * m_account from the account edit at the start, while the user types, after a pick and again in
 * CheckData; m_nAccountState carries the result to the leaf test. The dates go from m_strDates
 * into the edits and come back through CheckDateRange. Edit pointers are tested for null in many
 * places, because for a template other than 775 the constructor creates none of them.
 */
#include "AccountPeriodDlg.h"

#include "AccountingPeriods.h"
#include "CwPrjDlg.h"
#include "DropDownTree.h"
#include "KxDate.h"
#include "KxDateEdits.h"
#include "KxEdit.h"
#include "KxLayout.h"
#include "KxNumber.h"
#include "KxPrompt.h"
#include "KxUnitService.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CAccountPeriodDlg::CAccountPeriodDlg(int templateId, CKxDatabase* db, const QString* dates, const QString& account,
                                     double balance, QWidget* parent)
    : CKxVrkDlg(templateId, db, parent, 128), m_account(2), m_dBalance(balance)
{
    if (dates) {
        m_strDates[0] = dates[0];
        m_strDates[1] = dates[1];
    }
    m_account.CodeValue() = account;
    m_strBalance = DoubleToText(balance);
    if (templateId != 775)
        return;
    // A subclass with a resource of its own builds its controls itself.
    setWindowTitle(QStringLiteral("余额调节"));
    auto* grid = new QGridLayout;
    const struct
    {
        const char* caption;
        int ids[3];
    } rows[] = {{"起始时间:", {1105, 1221, 1223}}, {"终止时间:", {1220, 1222, 1224}}};
    int r = 0;
    for (int k = 0; k < 2; ++k) {
        grid->addWidget(new QLabel(QString::fromUtf8(rows[k].caption), this), r, 0);
        auto* line = new QHBoxLayout;
        CKxEdit* edits[3];
        const char* units[3] = {"年", "月", "日"};
        for (int i = 0; i < 3; ++i) {
            edits[i] = new CKxEdit(this);
            KxSetControlId(edits[i], rows[k].ids[i]);
            line->addWidget(edits[i]);
            line->addWidget(new QLabel(QString::fromUtf8(units[i]), this));
        }
        m_pYears[k] = edits[0];
        m_pMonths[k] = edits[1];
        m_pDays[k] = edits[2];
        grid->addLayout(line, r++, 1, 1, 3);
    }
    grid->addWidget(new QLabel(QStringLiteral("科    目:"), this), r, 0);
    m_pAccountEdit = new CKxEdit(this);
    KxSetControlId(m_pAccountEdit, 1225);
    grid->addWidget(m_pAccountEdit, r, 1);
    auto* pick = new QPushButton(QStringLiteral("…"), this);
    KxSetControlId(pick, 1226);
    // A push button in a QDialog takes Enter while it has the focus unless auto-default is off;
    // Enter is meant for the default button 打开.
    pick->setAutoDefault(false);
    grid->addWidget(pick, r, 2);
    auto* name = new CKxEdit(this);
    KxSetControlId(name, 1228);
    name->setReadOnly(true);
    grid->addWidget(name, r++, 3);
    grid->addWidget(new QLabel(QStringLiteral("对方账户余额:"), this), r, 0);
    m_pBalanceEdit = new CKxEdit(this);
    KxSetControlId(m_pBalanceEdit, 1227);
    grid->addWidget(m_pBalanceEdit, r++, 1, 1, 3);
    auto* unitLabel = new QLabel(this);
    KxSetControlId(unitLabel, 2000);
    grid->addWidget(unitLabel, r, 0);
    auto* unit = new QComboBox(this);
    KxSetControlId(unit, 2001);
    grid->addWidget(unit, r++, 1, 1, 3);

    auto* ok = new QPushButton(QStringLiteral("&O.打开"), this);
    KxSetControlId(ok, IDOK);
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("&X.取消"), this);
    KxSetControlId(cancel, IDCANCEL);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(grid, 1);
    layout->addLayout(buttons);

    // Qt sends textEdited for typing but not for setText, so code that sets the text has to call
    // OnEditChange itself.
    connect(m_pAccountEdit, &QLineEdit::textEdited, this, [this] { OnEditChange(); });
    connect(pick, &QPushButton::clicked, this, [this] { OnPickAccount(); });
}

CAccountPeriodDlg::~CAccountPeriodDlg()
{
    // The edits outlive the members while the dialog is torn down: no late look-ups.
    for (QWidget* edit : {static_cast<QWidget*>(m_pAccountEdit), static_cast<QWidget*>(m_pBalanceEdit)}) {
        if (edit)
            disconnect(edit, nullptr, this, nullptr);
    }
}

bool CAccountPeriodDlg::OnInitDialog()
{
    if (!CKxVrkDlg::OnInitDialog())
        return false;
    // No label; the extra entry stands for all units, which the unit check then refuses.
    InitUnitSelector(0, -1, 0, 1, QString(), QStringLiteral("全部"));
    for (int k = 0; k < 2; ++k) {
        if (m_pYears[k] && m_pMonths[k] && m_pDays[k])
            SetDateEdits(m_pYears[k], m_pMonths[k], m_pDays[k], m_strDates[k]);
    }
    if (m_pAccountEdit)
        m_pAccountEdit->SetValueSpec(QStringLiteral("STRING DIGIT"), 30, -1);
    if (m_pBalanceEdit)
        m_pBalanceEdit->SetValueSpec(QStringLiteral("NUMBER"), 16, 2);
    // The order matters: UpdateData puts the code from m_account into the edit, and OnEditChange
    // then reads it back from there and rebuilds m_account. The other way round, the still empty
    // edit would wipe out the account passed to the constructor.
    UpdateData(false);
    OnEditChange();
    return true;
}

bool CAccountPeriodDlg::DoDataExchange(bool save)
{
    CKxVrkDlg::DoDataExchange(save);
    DDX_Text(save, 1225, m_account.CodeValue());
    // The name goes just to the screen: it follows from the code and is not typed.
    if (!save)
        DDX_Text(false, 1228, m_account.NameValue());
    DDX_Text(save, 1227, m_strBalance);
    return true;
}

void CAccountPeriodDlg::OnEditChange()
{
    const QString code = (m_pAccountEdit ? m_pAccountEdit->text() : m_account.CodeValue()).trimmed();
    // A fresh record, so that no values of the account looked up before remain when the new code
    // is not found.
    m_account = CCwPrj(m_nBook);
    m_nAccountState = m_account.LoadAccountFamily(m_pDatabase, m_nBook, code, true, nullptr);
    // Set again after the look-up, so that the member holds the typed code even when no account
    // was found.
    m_account.CodeValue() = code;
    if (auto* name = Item<QLineEdit>(m_nNameId))
        name->setText(m_nAccountState > 0 ? m_account.NameValue() : QString());
}

void CAccountPeriodDlg::OnPickAccount()
{
    const QString code = m_pAccountEdit ? m_pAccountEdit->text().trimmed() : m_account.CodeValue();
    CCwPrjDlg chart(m_pDatabase, 1, m_nBook, 0, -1, code, nullptr, 760, true, this);
    if (chart.DoModal() != IDOK || !chart.Chart())
        return;
    const QString picked = chart.Chart()->CodeValue().trimmed();
    if (m_pAccountEdit) {
        m_pAccountEdit->setText(picked);
    } else {
        m_account.CodeValue() = picked;
    }
    OnEditChange();
    if (m_pAccountEdit)
        m_pAccountEdit->setFocus();
}

bool CAccountPeriodDlg::CheckUnit()
{
    // The statements read the unit's books: the operator must be allowed to see them.
    return CKxVrkDlg::CheckUnit() && CheckUnitChoice(2);
}

bool CAccountPeriodDlg::CheckPeriod()
{
    // Without year edits there is no period to check.
    if (!m_pYears[0] || !m_pYears[1])
        return true;
    if (!CheckDateRange(m_pYears[0], m_pMonths[0], m_pDays[0], m_pYears[1], m_pMonths[1], m_pDays[1], m_strDates[0],
                        m_strDates[1]))
        return false;
    CAccountingPeriods periods(m_pDatabase, 2);
    // The dates are eight-digit texts, so comparing them as text compares days. Month 1 with 0
    // gives the first day of the year, month 12 with 1 below gives the last.
    if (m_strDates[0] < periods.GetMonthDate(-1, 1, 0))
        return FailAt(m_pYears[0], QStringLiteral("时间早于账套年初日，请重输!"));
    QString last = periods.GetMonthDate(-1, 12, 1);
    // For a year that ends on 20241231 the limit becomes 20250101: that day is still accepted as
    // the end, 20250102 is not.
    if (m_bEndMayFollowYear && !last.isEmpty())
        last = GetNextDateCode(last);
    if (m_strDates[1] > last)
        return FailAt(m_pYears[1], QStringLiteral("时间晚于账套年末日，请重输!"));
    return true;
}

bool CAccountPeriodDlg::CheckData()
{
    if (!CheckPeriod())
        return false;
    // Looked up once more so that the state belongs to the text being confirmed, however it got
    // into the edit. States 2 and 3, accounts with sub-accounts, are refused just as 0 is.
    OnEditChange();
    if (m_nAccountState != 1)
        return FailAt(m_pAccountEdit, QStringLiteral("应录入一个末级科目，请重输!"));
    // Converted last, so m_dBalance keeps its former value when a check fails.
    m_dBalance = TextToDouble(m_strBalance);
    return true;
}
