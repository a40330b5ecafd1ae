#pragma once
// Writes on a ledger's chart and book rows that the chart and journal windows offer, run by
// the engine under their right, each in one transaction. A read that fails refuses with the
// database's message; nothing is taken for "none" or "all consistent".

#include <QString>

class CKxDatabase;

// Gives every sub-account of each first-level account (of every unit, within the unit tree
// of its account) the direction of its first-level account, under the chart's right "02"
// and with access to all units, holding the write lock "修改子目方向" (taken here unless the
// caller holds it). The number of accounts changed, or -1 with the reason in `message`.
[[nodiscard]] int AlignChildDirections(CKxDatabase* db, int book, QString* message);

// Year-begin rows of `unit` on a parent or a sub-account of `code` (only leaf accounts carry a
// balance) are deleted under right "03", in one transaction (joining the caller's); the rows
// are listed into `shown` first. Their count, or -1 with the reason in `message`.
[[nodiscard]] int RemoveYearBeginOfFamily(CKxDatabase* db, int book, const QString& code, const QString& unit,
                                          QString* shown, QString* message);

// Book 2's rows whose period was emptied get back the accounting month that holds their date
// (a date outside the accounting months is left for the operator), under right "12" of the
// single-entry ledger, holding the write lock "恢复会计月" (taken here unless the caller holds
// it), in one transaction. The rows found are listed into `report`. The number of rows found,
// or -1 with the reason in `message`.
[[nodiscard]] int RepairLostPeriods(CKxDatabase* db, QString* report, QString* message);
