#pragma once
// Vouchers of the double-entry ledger from cashier documents: every selected document of one
// kind goes into one voucher, on the accounts of its lines and the corresponding double-entry
// accounts (KKO) of its fund accounts, and records that voucher (KTT, Cer) afterwards. The
// voucher dialog (src/cashier/ui) runs these inside the voucher base's transaction and lock.

#include <QList>
#include <QString>
#include <QStringList>

class CKxDatabase;
class CVoucherLine;

struct CSlipVoucherList
{
    int kind = 0;
    QList<int> ways;     // -1: any way
    QStringList periods; // a year or a period
    QStringList numbers;
    // Drops document i from the three lists.
    void RemoveAt(int i);
};

// Fills `lines` (on accounts, without auxiliary codes) and `auxLines` (the same lines with the
// codes of the account's auxiliary groups) from the documents of `unit`. Documents that no
// longer exist are dropped from `docs`. FALSE with `message` when a document could not be read
// or already has a voucher ("单据(%s)已生成记账凭证！"): nothing may be posted twice.
[[nodiscard]] bool BuildSlipVoucherLines(CKxDatabase* db, const QString& unit, CSlipVoucherList& docs,
                                         QList<CVoucherLine>& lines, QList<CVoucherLine>& auxLines,
                                         QString* message);
// Records the voucher on every document left in `docs`; joins the caller's transaction.
[[nodiscard]] bool LinkSlipVouchers(CKxDatabase* db, const QString& unit, const CSlipVoucherList& docs,
                                    const QString& voucherPeriod, const QString& voucherNumber);
// The posting date a voucher of these documents starts with: the last day of the accounting
// month of the first document's period; empty when it cannot be read.
QString SlipVoucherDefaultDate(CKxDatabase* db, const QString& unit, const CSlipVoucherList& docs);
