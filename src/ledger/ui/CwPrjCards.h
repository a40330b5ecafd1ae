#pragma once
// The additional-information cards of accounts as the chart shows and edits them: the card of
// an account is that of its nearest ancestor (or itself) carrying property digit 13 with 1,
// its values are stored per account code in the book's card table.

#include "BookCardField.h"

#include <QList>
#include <QString>
#include <QStringList>

class CKxDatabase;
class CKxTabArray;

// The card root above (or at) `code`: the first account of the family with property digit 13
// set to 1; empty when there is none.
QString FindAccountCardRoot(CKxDatabase* db, int book, const QString& code, const QString& unit);

// Puts the card values of the loaded accounts under `shown` (the list's parent item) into their
// remarks: the remark first, then the 20 field texts by position, joined by line feeds, as the
// chart's display ids 2009 and 2060-2079 read them. `fields` gets the card's fields (empty
// when the branch has no card); the number of fields.
int LoadAccountCardTexts(CKxDatabase* db, int book, const QString& shown, const QString& unit, CKxTabArray& records,
                         QList<CBookCardField>* fields);

// The stored values of `code`'s own card in the unit (public values included), one text per
// field as an edit shows it: numbers as plain numbers, other types as stored. With `ok` FALSE
// the values could not be read and the inputs are empty, not the stored values.
QStringList LoadAccountCardInputs(CKxDatabase* db, int book, const QString& code, const QString& unit,
                                  const QList<CBookCardField>& fields, bool* ok = nullptr);

// Replaces the stored values of `code` in the unit with `inputs` (one per field; empty texts
// and zero numbers are not stored). With no fields only the old values go. Runs inside the
// caller's transaction; FALSE when a write failed.
[[nodiscard]] bool SaveAccountCardInputs(CKxDatabase* db, int book, const QString& code, const QString& unit,
                                         const QList<CBookCardField>& fields, const QStringList& inputs);
