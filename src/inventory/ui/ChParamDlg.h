#pragma once
// Dialog 822 "存货核算参数": the sixteen inventory parameters in a list (标识, 参数名称,
// 参数值). 设置 changes the selected parameter after a warning; the engine call takes the
// backup, checks exclusive use and the right "02" itself. The button is there only for that
// right. After the parameters, one row "D<class><kind><sign><part>" for the additional fields
// of each stock document table ("…附加信息", "共%d项" or "未设置"); 设置 on it opens dialog 694.

#include "KxParamDlg.h"

class CChParamDlg : public CKxParamDlg
{
    Q_OBJECT

public:
    explicit CChParamDlg(CKxDatabase* db = nullptr, QWidget* parent = nullptr);

protected:
    QString Title() const override;
    QStringList Definitions() const override;
    int CurrentValue(int index) const override;
    QString Warning(int index, int chosen) const override;
    bool Apply(int index, int chosen, QString* message) override;
    void AddExtraRows() override;
    void OpenExtraRow(const QString& id, const QString& name) override;
};
