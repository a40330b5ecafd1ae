#pragma once
// 798 for cashier documents: the selected documents of one kind go into one voucher of the
// double-entry ledger and record it. The dialog runs under the unit it was given and gives the
// application its previous unit back when it closes.

#include "CurrentUnitGuard.h"
#include "SlipVoucher.h"
#include "VoucherGenDlg.h"

class CSlipVoucherDlg : public CVoucherGenDlg
{
    Q_OBJECT

public:
    CSlipVoucherDlg(CKxDatabase* db, const QString& unit, const QStringList& periods, const QStringList& numbers,
                    int kind, const QList<int>& ways, QWidget* parent = nullptr);
    ~CSlipVoucherDlg() override;

    // The documents; after generation exactly those that were posted and linked.
    CSlipVoucherList m_docs;

    bool BuildLines() override;
    bool AfterWrite(int lineCount) override;
    QString GetLockNote() const override;

private:
    QString m_unit;
    CCurrentUnitGuard m_unitGuard;
};
