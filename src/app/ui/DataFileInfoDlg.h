#pragma once
// Dialog 716 "数据文件信息": the book's texts kept in SysTab (unit name, legal representative,
// manager, identity code), the log switch, and per user the backup schedule, the recent-item
// count, the input-method switching and the tool-tip delay. It works on its own copy of the
// environment, so that nothing changes until every check passed.

#include "KxVrkDlg.h"
#include "OperatingEnvironment.h"

class CDataFileInfoDlg : public CKxVrkDlg
{
    Q_OBJECT

public:
    explicit CDataFileInfoDlg(CKxDatabase* db = nullptr, QWidget* parent = nullptr);
    ~CDataFileInfoDlg() override;

    QString GetControlTip(int id) const override;

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;
    bool CheckAndSave() override;
    bool OnCommand(int id) override;

private:
    void OnBackupModeClicked();
    void OnBrowseBackupFolder();

    COperatingEnvironment m_env;
    QString m_strYear, m_strFile, m_strNA, m_strT1, m_strKJ, m_strAN;
    int m_nLogOn = 1, m_nLogOff = 0;
    int m_nRecentCount = 6;
    int m_nImeAutoChange = 0;
    QString m_strToolTipWait;
    int m_nBackupAuto = 1, m_nBackupManual = 0;
    int m_nBackupPeriod = 1;
    QString m_strBackupFolder;
};
