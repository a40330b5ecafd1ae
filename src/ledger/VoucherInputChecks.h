#pragma once
// What a voucher may hold before any of it is written, alike on every kind of database:
// a real date inside the voucher's period, amounts the amount columns keep, and texts that
// every kind stores and gives back as they are. Each check answers FALSE with the refusal
// in `message`.

#include <QList>
#include <QString>

class CKxDatabase;
class CVoucherHeader;
class CVoucherLine;

namespace voucherinput {

// T a calendar date "YYYYMMDD" inside the accounting month TT "YYYYMM" (01-12) of `book`.
bool CheckVoucherDate(CKxDatabase* db, int book, const CVoucherHeader& header, QString* message);
// The header's texts within their columns and keepable.
bool CheckVoucherHeaderTexts(const CVoucherHeader& header, QString* message);
// Amount, quantity and foreign amount of each line finite and within their columns.
bool CheckVoucherAmounts(const QList<CVoucherLine>& lines, QString* message);
// Summary and codes of each line within their columns and keepable.
bool CheckVoucherLineTexts(const QList<CVoucherLine>& lines, QString* message);

} // namespace voucherinput
