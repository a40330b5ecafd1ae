#pragma once
// The payroll items dialog (760) and the item editor (803 "工资项目").

#include "KxTabDlg.h"
#include "KxTabModifyDlg.h"

class CGzXmModifyDlg : public CKxTabModifyDlg
{
    Q_OBJECT

public:
    explicit CGzXmModifyDlg(CKxDatabase* db = nullptr, QWidget* parent = nullptr);

    // The type, data type and tax box decide which controls may be used.
    void OnItemKindChanged();

protected:
    bool DoDataExchange(bool save) override;
    bool InitForRecord() override;
};

class CGzXmDlg : public CKxTabDlg
{
    Q_OBJECT

public:
    CGzXmDlg(CKxDatabase* db, int selectMode, const QString& code = QString());
};
