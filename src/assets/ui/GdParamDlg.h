#pragma once
// Dialog 822 "核算参数(固定资产)": the five fixed-asset parameters in a list (标识, 参数名称,
// 参数值). 设置 changes the selected parameter after a warning; the engine call takes the
// backup, checks sole use and the right "80" itself. The button works only with that right.

#include "KxVrkDlg.h"

class CKxListCtrl;

class CGdParamDlg : public CKxVrkDlg
{
    Q_OBJECT

public:
    explicit CGdParamDlg(CKxDatabase* db = nullptr, QWidget* parent = nullptr);

    CKxListCtrl* List() const { return m_pList; }

protected:
    bool OnInitDialog() override;
    // 设置: the selected parameter's new value; the dialog stays open.
    void OnOK() override;
    // Closing rebuilds the module's branch of the function tree, which the values shape.
    void OnCancel() override;

private:
    void FillList();
    CKxListCtrl* m_pList = nullptr;
};
