#pragma once
// Saving a cheque or deposit slip as the write-cheque dialog typed it: the checks in their
// order, then, under the cross-machine lock "YsMoney" and in one transaction, the old rows,
// journal rows and transfer deposit slip go with the new ones and the log entry. A failure
// rolls back and keeps what was typed. Printing and the question about the deposit slip are
// the caller's, after the commit.

#include "YsMoneyRecord.h"

#include <QList>
#include <QString>

class CKxDatabase;

// Where a refusal points the user.
enum class YsNoteField {
    None, Number, Summary, Amount, Bills, Way, Account, Party, Extra1, Extra2, Extra3, Year, Month,
    PayAccount, // the paying-in ledger account of a payment-in form
    Item        // a row of its item grid: CYsNoteResult::itemRow and itemColumn
};

// A row of a payment-in form's item grid as typed: the item's code without its group digit and
// the amount (thousands separators allowed).
struct CYsNoteItemRow
{
    int row = 0;
    QString code;
    QString amount;
};

struct CYsNoteEdit
{
    // LB, Fs (-1 when no way was chosen), DH, T (eight digits), My, Mry and MNA1 as typed.
    CYsMoneyRecord doc;
    // The account combos' texts: the code, a blank and the name.
    QString accountText;
    QString partyText;
    bool change = false;
    CYsMoneyRecord stored; // change: the document as it was loaded
    bool countNotes = false;
    QList<int> noteCounts; // kind 3
    QString bills[3];      // kind 4: the notes' kind, count and numbers
    QString extra[3];      // the additional information
    QList<CYsNoteItemRow> itemRows; // kind 6: the grid's rows; blank ones are skipped
};

struct CYsNoteResult
{
    QString message;
    YsNoteField field = YsNoteField::None;
    // The transfer deposit slip made with a transfer cheque.
    bool depositMade = false;
    bool ownTransfer = false;
    CYsMoneyRecord deposit;
    // The item grid's cell at fault (YsNoteField::Item): its row and column 1 (code) or 3 (amount).
    int itemRow = -1;
    int itemColumn = -1;
};

// Whether `period` (year and month) lies in the book year at or before the closed month.
bool InClosedMonth(const QString& period, int closed);
// The book's last closed month; -1 when it could not be read.
int ReadClosedMonth(CKxDatabase* db);
// The accounting period of a document dated `date` that may be saved: 0 with `period` set;
// 1 refused at the date or year, 2 at the month (of `storedPeriod`, a changed document's
// old period, or of the new one), with `message`.
int CheckSavePeriod(CKxDatabase* db, const QString& date, const QString* storedPeriod, QString& period,
                    QString& message);

// FALSE when refused (message and field), when the user declined to change a printed
// document (no message) or when a write failed (the reason); nothing is written then.
[[nodiscard]] bool SaveYsNote(CKxDatabase* db, const QString& unit, CYsNoteEdit& edit, CYsNoteResult& saved);
