#pragma once
// Saving an appropriation or remittance slip (kind 0) as the slip form typed it: the checks in
// their order, then, under the cross-machine lock "YsMoney" and in one transaction, the slip's
// row, its journal row on the paying account's single-entry account and the log entry; a
// changed slip's old rows and journal rows go only with them. A failure rolls back and keeps
// what was typed. Printing follows the commit and is the caller's. The slip list's delete and
// review run here too, each in one transaction under the same lock.

#include "YsMoneyRecord.h"

#include <QString>
#include <QStringList>

class CKxDatabase;

// Where a refusal points the user.
enum class YsSlipField { None, Year, Month, Number, Amount, Purpose, Account, Aux, Payer, Payee };

struct CYsSlipEdit
{
    // T, DH as typed, My, Mry, typ, KNO, K0-K4 (with their group digit) and MNO0/MNO1.
    CYsMoneyRecord doc;
    bool change = false;
    CYsMoneyRecord stored; // change: the slip as it was loaded
};

struct CYsSlipResult
{
    QString message;
    YsSlipField field = YsSlipField::None;
    int auxPosition = -1; // field Aux: the position 0-4
};

// FALSE when refused (message and field) or when a write failed (the reason); nothing is
// written then. On success `edit.doc` holds the slip as stored (number padded, way of the
// payee account, period) and `edit.stored` the same.
[[nodiscard]] bool SaveYsSlip(CKxDatabase* db, const QString& unit, CYsSlipEdit& edit, CYsSlipResult& saved);

// Deletes slip `number` of the unit's tree in `period` with its journal rows and the log entry,
// after asking. FALSE when refused or failed (`message`), or when the user said no (empty).
[[nodiscard]] bool DeleteYsSlip(CKxDatabase* db, const QString& unit, const QString& period, const QString& number,
                                QString* message);
// Reviews, or cancels the review of, the slips of the unit's tree in the year of `period`;
// refusals are silent and leave a slip out of `done`. FALSE when a write failed (nothing
// changed then).
[[nodiscard]] bool ReviewYsSlips(CKxDatabase* db, const QString& unit, const QString& period,
                                 const QStringList& numbers, bool cancel, QStringList* done);
