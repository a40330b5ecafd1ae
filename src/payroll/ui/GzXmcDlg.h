#pragma once
// The sheet styles dialog (760) and the style editor (805): the style's items ticked in the
// list of every payroll item.

#include "KxTabDlg.h"
#include "KxTabModifyDlg.h"

class CGzXmcModifyDlg : public CKxTabModifyDlg
{
    Q_OBJECT

public:
    explicit CGzXmcModifyDlg(CKxDatabase* db = nullptr, QWidget* parent = nullptr);

protected:
    bool DoDataExchange(bool save) override;
    bool InitForRecord() override;
};

class CGzXmcDlg : public CKxTabDlg
{
    Q_OBJECT

public:
    CGzXmcDlg(CKxDatabase* db, int selectMode, const QString& code = QString());
};
