#pragma once
// The choice of how a confirmed purchase or sale is paid (883 "收付款账户选择"): cash on
// delivery through a fund account of the list, or the whole amount through the partner's
// current account (no fund account). A receipt without right "86" can only be cash on
// delivery. The last mode and account are kept per user ("ChJsCheckDlg_Fs", "ChJsCheckDlg_JNO").

#include "ChCodeTableDialogs.h"

class CChJsCheckDlg : public CChDeshDlg
{
    Q_OBJECT

public:
    explicit CChJsCheckDlg(CKxDatabase* db);
    ~CChJsCheckDlg() override;

    int m_bFullSettlement = 0;
    int m_bCashOnDelivery = 1;
    int m_nSettleMode = 1;   // 1 现款现货, 0 全额通过往来款结算
    QString m_strPrompt;
    int m_nSign = 1;

    // The account chosen: the code of the table's current record, empty for none.
    QString ChosenAccount() const;
    void OpenSelected() override;

protected:
    bool DoDataExchange(bool save) override;
    bool OnInitDialog() override;
    bool CheckAndSave() override;
};
