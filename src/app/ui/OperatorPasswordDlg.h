#pragma once
// The operator's own password (712 "操作员密码设置"): first the old password, proved against
// the stored one, then the new password twice. An operator without a password starts at the
// second stage: he must set one before his log-in ends. An empty new password is refused.

#include "KxDlg.h"

class CKxDatabase;
class COperatingEnvironment;

class COperatorPasswordDlg : public CKxDlg
{
    Q_OBJECT

public:
    // `env` holds the operator and his stored password, and takes the new one.
    COperatorPasswordDlg(CKxDatabase* db, COperatingEnvironment& env, QWidget* parent = nullptr);
    ~COperatorPasswordDlg() override;

    int GetStage() const { return m_nStage; }

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;
    bool CheckData() override;

private:
    void EnterStageOne();

    QString m_strEntry;
    QString m_strConfirm;
    CKxDatabase* m_pDatabase;
    COperatingEnvironment& m_env;
    int m_nStage = 0;
};
