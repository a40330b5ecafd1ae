#pragma once
// Dialog 830 "录入收付款单": a new receipt or payment settlement, a change of one, or the
// confirmation of a purchase's payment or a sale's receipt (the amount entered settles that
// document). Beside the fields it shows the customer's balance before this settlement, the
// amount due (confirmation), the balance after it and the document's remaining balance. OK
// saves through the engine, which checks everything again under the book's lock.

#include "ChJsBaseDlg.h"

class CKxWordCB;

class CChJsEntryDlg : public CChJsBaseDlg
{
    Q_OBJECT

public:
    // `mode` 1 new, 0 change (and confirmation); `record` the settlement (or the document).
    CChJsEntryDlg(CKxDatabase* db, int mode, const CStockDocEngine& record, QWidget* parent = nullptr);
    ~CChJsEntryDlg() override;

    int m_nMode = 1;
    int m_bConfirmation = 0;
    // The settlement as the dialog received it: the stored one of a change.
    CStockDocEngine m_stored;
    QString m_sAmount;        // 1058
    QString m_sBalanceBefore; // 1073
    QString m_sBalanceTotal;  // 1074
    QString m_sDue;           // 1075
    QString m_sDocBalance;    // 1076

    CKxEdit* m_pAmount = nullptr;    // 1058
    CKxEdit* m_pNumber = nullptr;    // 1061
    CKxWordCB* m_pSummary = nullptr; // 1056

    bool OnCustomerChanged() override;
    void OnAmountChange();
    void OnMaxNumber();
    void OnFreeNumber();
    void OnSummaryFocus();
    void OnCreditDetails();

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;
    bool CheckAndSave() override;
    bool OnCommand(int id) override;
    void OnPeriodChange(int id) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool SaveConfirmation();
    void ShowRow(int label, int field, bool shown);
    void LayOut();
    QList<QList<int>> m_rows;
};
