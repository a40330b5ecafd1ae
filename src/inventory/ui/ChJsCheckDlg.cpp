/*
 * Extends the fund account list with a choice between cash on delivery and settlement through the
 * partner's current account. The mode lives in m_nSettleMode, while the two flags mirror the radio
 * buttons during data exchange. The mode and account of the last run are read before the base
 * dialog starts and written back in CheckAndSave. Full settlement is expressed to the caller by an
 * empty account.
 */
#include "ChJsCheckDlg.h"

#include "KxApp.h"
#include "KxLayout.h"
#include "KxNumber.h"
#include "KxRights.h"
#include "KxTab.h"
#include "KxText.h"
#include "RegistryKey.h"
#include "StockDocEngine.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>

namespace {

const QString kModeValue = QStringLiteral("ChJsCheckDlg_Fs");
const QString kAccountValue = QStringLiteral("ChJsCheckDlg_JNO");

} // namespace

CChJsCheckDlg::CChJsCheckDlg(CKxDatabase* db) : CChDeshDlg(db, 1)
{
    setWindowTitle(QStringLiteral("收付款账户选择"));
    auto* group = new QGroupBox(QStringLiteral("未指定客户的现款现货，指定了的请选择"), this);
    KxSetControlId(group, 1088);
    auto* row = new QHBoxLayout(group);
    auto* cash = new QRadioButton(QStringLiteral("现款现货"), group);
    KxSetControlId(cash, 1087);
    auto* full = new QRadioButton(QStringLiteral("全额通过往来款结算"), group);
    KxSetControlId(full, 1086);
    row->addWidget(cash);
    row->addWidget(full);
    row->addStretch(1);
    if (auto* grid = qobject_cast<QGridLayout*>(layout()))
        grid->addWidget(group, grid->rowCount(), 0, 1, 2);
    if (auto* confirm = Item<QPushButton>(1411))
        confirm->setText(QStringLiteral("&S.确认"));
}

CChJsCheckDlg::~CChJsCheckDlg() = default;

QString CChJsCheckDlg::ChosenAccount() const
{
    return GetTable() ? GetTable()->CodeValue() : QString();
}

bool CChJsCheckDlg::DoDataExchange(bool save)
{
    if (!CChDeshDlg::DoDataExchange(save))
        return false;
    auto* full = Item<QRadioButton>(1086);
    auto* cash = Item<QRadioButton>(1087);
    if (!full || !cash)
        return true;
    if (save) {
        m_bFullSettlement = full->isChecked() ? 1 : 0;
        m_bCashOnDelivery = cash->isChecked() ? 1 : 0;
    } else {
        full->setChecked(m_bFullSettlement != 0);
        cash->setChecked(m_bCashOnDelivery != 0);
    }
    return true;
}

bool CChJsCheckDlg::OnInitDialog()
{
    const QString key = KxApp().GetAppRegistryKey();
    QString stored;
    // Without a stored value the mode set by the caller stays.
    if (CRegistryKey::GetString(HKEY_CURRENT_USER, key, kModeValue, stored))
        m_nSettleMode = TextToInt(stored);
    // Set before the base initialises, so that the base already finds the kept code in the table's
    // record.
    if (CRegistryKey::GetString(HKEY_CURRENT_USER, key, kAccountValue, stored) && GetTable())
        GetTable()->CodeValue() = stored;
    if (!CChDeshDlg::OnInitDialog())
        return false;
    setWindowTitle(QStringLiteral("选择") + GetPayReceiveChar(m_nSign) + QStringLiteral("款账户和方式"));
    UpdateData(true);
    // Comes after the stored mode is read; otherwise a kept 0 would give full settlement to an
    // operator without the right.
    if (m_nSign < 0 && !HasModuleRight(7, QStringLiteral("86"))) {
        m_nSettleMode = 1;
        ShowItem(1086, 1, 0);
        ShowItem(1087, 1, 0);
    }
    if (auto* group = Item<QGroupBox>(1088))
        group->setTitle(m_strPrompt);
    // Set only now, because UpdateData(true) above has overwritten both flags from the buttons.
    m_bFullSettlement = m_nSettleMode == 0 ? 1 : 0;
    m_bCashOnDelivery = m_nSettleMode == 1 ? 1 : 0;
    UpdateData(false);
    return true;
}

void CChJsCheckDlg::OpenSelected()
{
    UpdateData(true);
    m_nSettleMode = m_bCashOnDelivery ? 1 : 0;
    // Cash needs an account, so it takes the base's way of choosing the current row. Full
    // settlement clears the record, which makes ChosenAccount return an empty text, and closes
    // through CKxVrkDlg::OnOK, past the account list's own handling.
    if (m_nSettleMode == 1) {
        CChDeshDlg::OpenSelected();
        return;
    }
    if (GetTable())
        GetTable()->ClearValues();
    CKxVrkDlg::OnOK();
}

bool CChJsCheckDlg::CheckAndSave()
{
    if (auto* cash = Item<QRadioButton>(1087))
        m_nSettleMode = cash->isChecked() ? 1 : 0;
    const QString key = KxApp().GetAppRegistryKey();
    // The account is written only when the mode was, so a new account is not stored beside an old
    // mode.
    const bool kept = CRegistryKey::SetString(HKEY_CURRENT_USER, key, kModeValue, QString::number(m_nSettleMode))
                      && CRegistryKey::SetString(HKEY_CURRENT_USER, key, kAccountValue, ChosenAccount());
    // A failed write only loses the next run's preselection; the choice itself stands.
    Q_UNUSED(kept);
    return true;
}
