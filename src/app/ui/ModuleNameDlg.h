#pragma once
// The dialog that renames a module in the function box (718 "修改软件模块名称").

#include "KxDlg.h"

class CModuleNameDlg : public CKxDlg
{
    Q_OBJECT

public:
    explicit CModuleNameDlg(const QString& name, QWidget* parent = nullptr);
    ~CModuleNameDlg() override;

    QString m_strName;

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;
};
