#pragma once
// The server, user and password of a server connection, proved by connecting before the
// dialog accepts them: "SQL Server 数据库用户及密码". In ODBC mode (1) the server row is hidden
// and the data source named as the server is used as it is.
//
//   CSqlUserDlg dlg;
//   dlg.m_info = info;  dlg.m_nMode = 2;  dlg.m_pDatabase = &db;
//   if (dlg.DoModal() == IDOK) info = dlg.m_info;     // db stays open on "master"

#include "KxConnectInfo.h"
#include "KxDlg.h"

class CKxDatabase;

class CSqlUserDlg : public CKxDlg
{
    Q_OBJECT

public:
    explicit CSqlUserDlg(QWidget* parent = nullptr);
    ~CSqlUserDlg() override;

    int m_nMode = 2;
    CKxConnectInfo m_info;
    CKxDatabase* m_pDatabase = nullptr;

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;
    bool CheckData() override;
};

// The tips of three controls of the log-in dialog; empty for the others (the base's tip).
QString GetLoginControlTip(int id);

class QBoxLayout;
class QGridLayout;
// The rows of dialog 693: server (1150, 1089), user (1148, 1087) and password (1149, 1088,
// hidden as typed), as a grid; the password prompt shows part of them.
QGridLayout* BuildSqlUserRows(CKxDlg* dialog);
// The OK (1, the default) and Cancel (2) buttons on the right of a row.
QBoxLayout* MakeDialogButtons(CKxDlg* dialog, const QString& okText, const QString& cancelText);
