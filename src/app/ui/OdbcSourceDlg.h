#pragma once
// The small dialog that sets where an ODBC source of the server books points: the server's
// host and port.

#include "KxDlg.h"

class COdbcSourceDlg : public CKxDlg
{
    Q_OBJECT

public:
    COdbcSourceDlg(const QString& name, const QString& host, int port, QWidget* parent = nullptr);
    ~COdbcSourceDlg() override;

    QString m_strName;
    QString m_strHost;
    int m_nPort;

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;
    bool CheckData() override;
};
