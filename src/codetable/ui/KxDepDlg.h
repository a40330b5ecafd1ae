#pragma once
// The departments dialog of payroll (variant 6) and fixed assets (variant 21) and the
// department record dialog (870).

#include "KxTabDlg.h"
#include "KxTabModifyDlg.h"

class CKxDepModifyDlg : public CKxTabModifyDlg
{
    Q_OBJECT

public:
    explicit CKxDepModifyDlg(CKxDatabase* db = nullptr, QWidget* parent = nullptr);

protected:
    bool DoDataExchange(bool save) override;
    bool InitForRecord() override;
};

class CKxDepDlg : public CKxTabDlg
{
    Q_OBJECT

public:
    CKxDepDlg(CKxDatabase* db, int selectMode, int variant, int unitFillMode, int unitCheckMode,
              const QString& code = QString(), const QString* rootCode = nullptr, int templateId = 760,
              int createViews = 1);
};
