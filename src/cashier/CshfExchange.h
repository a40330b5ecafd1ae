#pragma once
// The item exchange file of the cash-flow items (a data file with CashFlow and CashFlowPrg).

#include <QString>

class CKxDatabase;

// Writes the book's items and links to `path` (replaced only by a complete file). The closing
// text, or the reason, in `message`.
[[nodiscard]] bool ExportCashFlowItems(CKxDatabase* db, const QString& path, QString* message);
// Replaces the book's items, links and cash-flow rows by those of the file at `path`, asking
// first when the book has items; links the checks refuse are named in the closing text. A
// failure leaves the book as it was (`message` empty when the user stopped it).
[[nodiscard]] bool ImportCashFlowItems(CKxDatabase* db, const QString& path, QString* message);
