#pragma once
// Dialog 822 "核算参数表": the accounting parameters of one ledger module in a list (标识,
// 参数名称, 参数值). 设置 changes the selected parameter after a warning, a backup of the data
// file and the check that nobody else has it open; it is there only for the right "05".

#include "KxVrkDlg.h"

class CKxListCtrl;

class CLedgerParamDlg : public CKxVrkDlg
{
    Q_OBJECT

public:
    CLedgerParamDlg(int module, CKxDatabase* db = nullptr, QWidget* parent = nullptr);

    CKxListCtrl* List() const { return m_pList; }
    int m_nModule;

protected:
    bool OnInitDialog() override;
    // 设置: the selected parameter's new option; the dialog stays open.
    void OnOK() override;
    void OnCancel() override;

private:
    void FillList();
    CKxListCtrl* m_pList = nullptr;
};
