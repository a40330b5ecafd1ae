#pragma once
// Dialog 822 "核算参数(固定资产)": the five fixed-asset parameters; the change goes through
// SetFixedAssetParam, which checks the right "80" itself.

#include "KxParamDlg.h"

class CGdParamDlg : public CKxParamDlg
{
    Q_OBJECT

public:
    explicit CGdParamDlg(CKxDatabase* db = nullptr, QWidget* parent = nullptr);

protected:
    QStringList Definitions() const override;
    int CurrentValue(int index) const override;
    // Unlinking from the ledger adds its own sentence.
    QString Warning(int index, int chosen) const override;
    bool Apply(int index, int chosen, QString* message) override;
};
