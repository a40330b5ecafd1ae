#pragma once
// The interest voucher (43029 of the interest calculation table): the voucher generation
// dialog with the table's period, account, rates and counting method, and a counter account
// (edit 1301) on which every interest line gets its balancing line. The interest is computed
// afresh when the voucher is generated, not taken from the rows shown in the table.

#include "LedgerInterest.h"
#include "VoucherGenDlg.h"

class CInterestVoucherDlg : public CVoucherGenDlg
{
    Q_OBJECT

public:
    // `module` 1 the double-entry ledger, 2 the single-entry ledger.
    CInterestVoucherDlg(CKxDatabase* db, int module, QWidget* parent = nullptr);
    ~CInterestVoucherDlg() override;

    // The table's parameters; the counter account is typed in the dialog.
    CInterestVoucherRequest m_request;

    void InitExtraControls() override;
    // The interest lines and their balancing lines; FALSE with the reason when the counter
    // account will not do.
    bool BuildLines() override;

protected:
    bool DoDataExchange(bool save) override;
};

// Runs the dialog for an interest table's parameters, posting date the to date.
void RunInterestVoucherDialog(CKxDatabase* db, int module, const CInterestVoucherRequest& request,
                              QWidget* parent = nullptr);
