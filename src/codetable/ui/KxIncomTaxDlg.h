#pragma once
// The income-tax brackets dialog (808): the brackets, the tax of a typed salary, and the
// button that hands the tax to the opener (送数); the bracket record dialog (809).

#include "KxTabDlg.h"
#include "KxTabModifyDlg.h"

class CKxIncomTaxModifyDlg : public CKxTabModifyDlg
{
    Q_OBJECT

public:
    explicit CKxIncomTaxModifyDlg(CKxDatabase* db = nullptr, QWidget* parent = nullptr);

protected:
    bool DoDataExchange(bool save) override;
    bool InitForRecord() override;
};

class CKxIncomTaxDlg : public CKxTabDlg
{
    Q_OBJECT

public:
    // With `send` the tax can be handed back (1417).
    CKxIncomTaxDlg(int send, CKxDatabase* db = nullptr);

    QString m_strAmount;
    QString m_strTax;
    int m_bSend = 0;

    // The tax of the amount under the brackets the list shows.
    void OnAmountChanged();
    void OnSend();

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;
    bool OnCommand(int id) override;
};

// Opens the brackets; with `send`, OK hands the tax without separators to `result`. FALSE
// without an open data file or when the dialog was not confirmed.
bool ShowIncomeTaxTable(int send, QString* result, CKxDatabase* db = nullptr);
