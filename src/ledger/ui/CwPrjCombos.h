#pragma once
// The combo boxes of the account dialogs: each entry begins with the digit or code that is
// stored, and a "?" entry ("?保持原状") leaves a value as it is.

#include <QList>
#include <QString>

class CCwPrj;
class CKxDatabase;
class QComboBox;

inline const QString kKeepEntry = QStringLiteral("?保持原状");

// "0借" and "1贷", after the keep entry with `keep`.
void FillDirectionCombo(QComboBox* combo, bool keep);
// The choices of a property position ("%d%s"), after the keep entry with `keep`.
void FillPropertyCombo(QComboBox* combo, int book, int position, bool keep);
// The auxiliary groups ("3部门") after an empty entry (flag 1) and the keep entry (flag 2).
void FillAuxGroupCombo(QComboBox* combo, const QList<CCwPrj>& groups, int flags);
// The currencies ("%s %s") after an empty entry and, with `keep`, the keep entry; the number
// of currencies.
int FillCurrencyCombo(QComboBox* combo, CKxDatabase* db, bool keep);
// Selects the first entry that begins with `prefix` (an empty prefix: the empty entry).
void SelectEntry(QComboBox* combo, const QString& prefix);
// The digit an entry begins with; -1 for an empty entry, -2 for a keep entry.
int EntryDigit(const QComboBox* combo);
// The entry's text up to its first blank.
QString EntryCode(const QComboBox* combo);
