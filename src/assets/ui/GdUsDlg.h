#pragma once
// The usage states dialog (760) and the state record dialog (867 "固定资产使用状态") with its
// depreciation check box.

#include "KxTabDlg.h"
#include "KxTabModifyDlg.h"

class CGdUsModifyDlg : public CKxTabModifyDlg
{
    Q_OBJECT

public:
    explicit CGdUsModifyDlg(CKxDatabase* db = nullptr, QWidget* parent = nullptr);

protected:
    bool DoDataExchange(bool save) override;
    bool InitForRecord() override;
};

class CGdUsDlg : public CKxTabDlg
{
    Q_OBJECT

public:
    CGdUsDlg(CKxDatabase* db, int selectMode, const QString& code = QString());
};
