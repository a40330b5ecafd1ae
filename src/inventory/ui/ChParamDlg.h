#pragma once
// Dialog 822 "存货核算参数": the sixteen inventory parameters in a list (标识, 参数名称,
// 参数值). 设置 changes the selected parameter after a warning; the engine call takes the
// backup, checks exclusive use and the right "02" itself. The button is there only for that
// right.

#include "KxVrkDlg.h"

class CKxListCtrl;

class CChParamDlg : public CKxVrkDlg
{
    Q_OBJECT

public:
    explicit CChParamDlg(CKxDatabase* db = nullptr, QWidget* parent = nullptr);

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
