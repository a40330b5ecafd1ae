#pragma once
// Dialog 821 "存货年初余额": an item's opening lines in one warehouse, one a batch, an expiry
// date or (specific identification) an identity number, with quantity, price, amount and tax,
// and a total row "合计" under two or more lines. 新增 and 修改 edit a line in the fields below
// the list, 确认 checks and stores it (a new line stays in editing for the next one), 删除
// asks first. The caller fills the lines before and takes them after OK; the stock engine
// checks them again when they are saved.

#include "ChCatalogue.h"
#include "KxDlg.h"
#include "StockDocEngine.h"

class CKxListCtrl;

class CChOpeningLinesDlg : public CKxDlg
{
    Q_OBJECT

public:
    // `item` gives units, decimals, rates and methods; `editable`: the lines may be changed.
    CChOpeningLinesDlg(CKxDatabase* db, const CCh& item, bool editable, QWidget* parent = nullptr);

    // The lines, without the total row.
    CItemOpeningLines m_lines;

    CKxListCtrl* List() const { return m_pList; }
    bool IsEditingLine() const { return m_bEditing; }

protected:
    bool OnInitDialog() override;
    // While a line is edited: checks and stores it (the dialog stays open); else TRUE.
    bool CheckData() override;
    void OnCancel() override;
    bool OnCommand(int id) override;

private:
    bool HasBatches() const { return (m_item.Group3Value(CCh::kOtherMethod) & 1) != 0; }
    bool HasExpiries() const { return (m_item.Group3Value(CCh::kOtherMethod) & 2) != 0; }
    bool ByIdentity() const { return m_item.Group3Value(CCh::kCostMethod) == 2; }
    bool WithTax() const { return m_bGeneralTaxpayer; }
    void FillRows();
    void ShowSelectedLine();
    void UpdateControlStates();
    void FocusFirstEdit();
    void StartEdit(bool adding);
    void DeleteSelected();
    void OnQtyOrPrice();
    void OnAmount();
    double TaxOf(double amount) const;
    // The selected line's index when exactly one line (not the total row) is selected; else -1.
    int SelectedLine() const;

    CKxDatabase* m_pDatabase;
    CCh m_item;
    bool m_bEditable;
    bool m_bGeneralTaxpayer;
    bool m_bEditing = false;
    bool m_bAdding = false;
    CKxListCtrl* m_pList = nullptr;
};
