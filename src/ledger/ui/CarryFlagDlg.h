#pragma once
// The carry-forward flags (dialog 785 "凭证结转标志"): the ten flag numbers with their use and
// note. "&O.操作" enters the edit mode, "&S.确定" then adds, changes or renumbers the selected
// flag after a question; flag 0 is the ordinary voucher and stays as it is. The engine's flag
// operations check right "16" and refuse what templates or vouchers still use.

#include "CarryOver.h"
#include "KxListCtrl.h"
#include "KxVrkDlg.h"

class CCarryFlagDlg;

class CCarryFlagList : public CKxListCtrl
{
    Q_OBJECT

public:
    explicit CCarryFlagList(QWidget* parent = nullptr);

    CCarryFlagDlg* m_pDlg = nullptr;

    bool IsCommandAllowed(int id) const override;
    void AddContextMenuItems(QMenu* menu) override;
    void SetupColumns() override;
    void LoadRows() override;
    void OnOpen() override { OnModify(); }
    void OnModify() override;
    void OnDelete() override;
};

class CCarryFlagDlg : public CKxVrkDlg
{
    Q_OBJECT

public:
    explicit CCarryFlagDlg(CKxDatabase* db = nullptr, QWidget* parent = nullptr);
    ~CCarryFlagDlg() override;

    CKxListCtrl* GetMainList() const override { return m_list; }
    CCarryFlagList* List() const { return m_list; }

    CCarryOverFlag m_slots[10];
    CCarryOverFlag m_current;
    bool m_bEditMode = false;

    // The selected row's flag number, -1 unless exactly one row is selected.
    int SelectedFlag() const;
    // Right "16" of the ledger and the data of all units.
    static bool MayChange();
    void Refill();
    void UpdateControlStates() override;
    // The confirm button: enters the edit mode, or stores the typed flag.
    void OnOK() override;
    void OnCancel() override;
    void DeleteSelected();

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;
    void OnListItemChanged() override;

private:
    CCarryFlagList* m_list;
    QString m_strNumber;
};
