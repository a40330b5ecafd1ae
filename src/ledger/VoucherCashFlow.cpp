// The cash-flow rows of a saved voucher, assigned inside the save's one transaction.

#include "KxDatabase.h"
#include "KxTransaction.h"
#include "VoucherBook.h"

bool CLedgerBookContext::SaveVoucherWithCashFlow(bool isNew, const QString& oldPeriod, const QString& oldNumber,
                                                 const QList<CVoucherLine>& lines, QString* message,
                                                 const QString& right)
{
    CKxTransaction tx(m_db);
    if (!tx.IsActive()) {
        if (message)
            *message = m_db->LastError();
        return false;
    }
    // The links are read in the transaction, so the rows follow the links the save sees.
    QList<CVoucherLine> rows;
    if (m_nBook == 1) {
        if (ICashFlowItems* items = CashFlowItems()) {
            rows = lines;
            QString reason;
            if (!items->BuildVoucherCashFlow(m_db, true, rows, nullptr, &reason)) {
                if (message)
                    *message = reason;
                return false;
            }
        }
    }
    if (!SaveVoucher(isNew, oldPeriod, oldNumber, lines, rows, message, right))
        return false;
    if (!tx.Commit()) {
        if (message)
            *message = m_db->LastError();
        return false;
    }
    return true;
}
