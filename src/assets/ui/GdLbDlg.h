#pragma once
// The internal categories dialog (760) and the category record dialog (864 "固定资产内部类别")
// with its depreciation method.

#include "KxTabDlg.h"
#include "KxTabModifyDlg.h"

class CGdLbModifyDlg : public CKxTabModifyDlg
{
    Q_OBJECT

public:
    explicit CGdLbModifyDlg(CKxDatabase* db = nullptr, QWidget* parent = nullptr);

protected:
    bool DoDataExchange(bool save) override;
    bool InitForRecord() override;
    bool CheckAndSave() override;
};

class CGdLbDlg : public CKxTabDlg
{
    Q_OBJECT

public:
    CGdLbDlg(CKxDatabase* db, int selectMode, const QString& code = QString());
};
