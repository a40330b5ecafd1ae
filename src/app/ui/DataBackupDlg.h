#pragma once
// Backup and restore of the open data file as one archive file. Backup (mode 0) writes the
// archive to a chosen file, by default a new name in the user's backup folder; a file is
// replaced only by a complete archive. Restore (mode 1) shows the chosen archive's header,
// asks the administrator's password, needs exclusive use and takes a backup of the present
// data first; the data file is replaced only by a complete restore.

#include "KxVrkDlg.h"

class CDataBackupDlg : public CKxVrkDlg
{
    Q_OBJECT

public:
    enum { ModeBackup = 0, ModeRestore = 1 };
    CDataBackupDlg(int mode, CKxDatabase* db = nullptr, QWidget* parent = nullptr);
    ~CDataBackupDlg() override;

    QString m_strPath;

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;
    bool CheckAndSave() override;
    bool OnCommand(int id) override;

private:
    void Browse();
    void ShowHeader();
    bool Backup();
    bool Restore();

    int m_nMode;
};
