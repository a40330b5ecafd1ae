#pragma once
// The ledger voucher of stock documents (798 "凭证生成器"): the documents chosen in a browser
// or the settlement list, all of one business kind and side, become one voucher of their
// cost step (7, or the accounting voucher of a type without revenue voucher), revenue step (8)
// or both (9). It is dated by default on the last day of the accounting month of the document
// chosen last. The lines are made from the documents as stored when the voucher is written,
// and the documents are marked in the voucher's own transaction: a refused mark undoes it.

#include "VoucherGenDlg.h"

#include <QStringList>

class CChVoucherGenDlg : public CVoucherGenDlg
{
    Q_OBJECT

public:
    // `keys` are the documents' key texts (class 0) in the order of the selection.
    CChVoucherGenDlg(CKxDatabase* db, int kind, int sign, int step, const QStringList& keys, QWidget* parent = nullptr);
    ~CChVoucherGenDlg() override;

    int m_nBusinessKind = 0;
    int m_nSign = 1;
    int m_nStep = 7;
    QString m_strDefaultDate;
    QStringList m_arrKeys;

    bool BuildLines() override;
    bool AfterWrite(int lineCount) override;
};

// Shows the dialog for the documents of `keys` with `unit` as the current unit meanwhile (the
// previous one comes back afterwards); TRUE when the voucher was written and marked.
bool RunStockVoucherDialog(CKxDatabase* db, int kind, int sign, int step, const QStringList& keys,
                           const QString& unit, QWidget* parent);
