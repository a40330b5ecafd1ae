#pragma once
// The base of the settlement dialogs: the settlement record being entered or asked for, the
// customer typed into edit 1052 (or picked with button 1068) with its name in 1069 and its
// credit limit in 1072, and the fund accounts of the current unit in combo 1050. Enter runs OK.

#include "ChCodeTables.h"
#include "KxVrkDlg.h"
#include "StockDocEngine.h"

class CKxEdit;
class QComboBox;

class CChJsBaseDlg : public CKxVrkDlg
{
    Q_OBJECT

public:
    CChJsBaseDlg(CKxDatabase* db, int templateId, QWidget* parent = nullptr);
    ~CChJsBaseDlg() override;

    CStockDocEngine m_record;
    // The customers of the record's side; the current record is the dialog's customer.
    CChKh m_customers;
    // The unit code of the window that opened the dialog (null: none), kept current.
    QString* m_pOwnerUnit = nullptr;
    // Button 1068 opens the customer table in mode 2 when set, else in mode 1.
    int m_nCustomerPickMode = 1;
    // How many fund accounts combo 1050 offers.
    int m_nAccountCount = 0;
    // The dialog asks for report conditions (837): combo 1050 opens with an empty entry (all
    // accounts) and nothing is preselected.
    bool m_bQuery = false;
    // The ledger kind of combo 2015, where the dialog has one.
    int m_nLedgerKind = 0;

    CKxEdit* m_pCustomer = nullptr;  // 1052
    QComboBox* m_pAccount = nullptr; // 1050

    // Loads the customer FNO of the record's side into m_customers and shows its name and
    // credit limit; TRUE when found.
    virtual bool OnCustomerChanged();
    // Fills combo 1050 with the fund accounts of the current unit, JNO selected.
    void FillAccounts();
    // The customer kind of the record's side: 0 suppliers (payments), 1 customers (receipts).
    int CustomerKind() const { return m_record.F > 0 ? 0 : 1; }

protected:
    // The query layout (837) fills its combos here; the entry dialog sets itself up alone.
    bool OnInitDialog() override;
    // The ledger kind (2015) and the collector and reviewer (1426, 1427 into OPR5 and OPR6),
    // where the dialog has them.
    bool CheckAndSave() override;
    bool DoDataExchange(bool save) override;
    bool OnCommand(int id) override;
    void RefillUnitCombo() override;
    void OnPickCustomer();

private:
    // The controls of the condition dialog 837 of the money detail list.
    void BuildQueryLayout();
};
