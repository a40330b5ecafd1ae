#pragma once
// The payroll voucher dialog (807 "生成工资会计凭证"): the voucher generation base with the
// payroll voucher kind (combo 2003: 工资计提凭证, 工资发放凭证, 工资凭证, 工资提发凭证), whose
// lines come from the payroll engine (BuildGzVoucherLines) for the current unit and the month
// of the posting date. Date, number, checks and the one-transaction write are the base's.

#include "VoucherGenDlg.h"

class CGzVoucherDlg : public CVoucherGenDlg
{
    Q_OBJECT

public:
    explicit CGzVoucherDlg(CKxDatabase* db = nullptr, QWidget* parent = nullptr);

    // The chosen voucher kind, -1 before the dialog is set up.
    int m_nKind = -1;

    void InitExtraControls() override;
    bool BuildLines() override;
};
