#pragma once
// The voucher of fixed-asset businesses (798 "凭证生成器"): the businesses chosen in the
// business list become one ledger voucher, dated by default on the last day of the month of
// the last business. The lines are made from the businesses as stored when the voucher is
// made, and the businesses are linked to it in the voucher's own transaction.

#include "VoucherGenDlg.h"

#include <QStringList>

class CGdVoucherDlg : public CVoucherGenDlg
{
    Q_OBJECT

public:
    // The businesses of the current unit: their dates (T) and numbers (DH), index by index.
    CGdVoucherDlg(CKxDatabase* db, const QStringList& dates, const QStringList& numbers, QWidget* parent = nullptr);

    bool BuildLines() override;
    bool AfterWrite(int lineCount) override;

private:
    QStringList m_dates;
    QStringList m_numbers;
};
