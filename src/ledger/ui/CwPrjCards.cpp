/*
 * Moves the additional card values of accounts between the book's card table and the chart. For
 * display, LoadAccountCardTexts finds the card root, loads its fields and packs the formatted
 * values into each record's remark. For editing, LoadAccountCardInputs returns plain texts in the
 * order of the field list, and SaveAccountCardInputs expects its texts in that same order.
 */
#include "CwPrjCards.h"

#include "CwPrj.h"
#include "KxDatabase.h"
#include "KxNumber.h"
#include "KxTabArray.h"
#include "KxText.h"
#include "KxUnitServices.h"
#include "LedgerSums.h"

#include <QHash>

#include <cmath>

namespace {

constexpr int kCardFieldSlots = 20;

// A stored value as the field's edit or column takes it.
QString CardInputText(const CBookCardValue& value)
{
    // Types above Amount keep their value as text in sv, the others as a number in dv; saving
    // splits them at the same point.
    return value.lb > CBookCardField::Amount ? value.sv : DoubleToText(value.dv);
}

} // namespace

QString FindAccountCardRoot(CKxDatabase* db, int book, const QString& code, const QString& unit)
{
    if (!db || code.isEmpty())
        return QString();
    return CCwPrj(book).GetFirstAccountByProperty(db, book, code, CCwPrj::P_INFO_ROOT, 1, &unit);
}

int LoadAccountCardTexts(CKxDatabase* db, int book, const QString& shown, const QString& unit, CKxTabArray& records,
                         QList<CBookCardField>* fields)
{
    fields->clear();
    const QString root = FindAccountCardRoot(db, book, shown, unit);
    // Without a root or fields the remarks stay untouched.
    if (root.isEmpty() || CBookCardField::LoadCard(db, book, root, fields) <= 0)
        return 0;
    QList<CBookCardValue> values;
    CBookCardValue::LoadForCode(db, book, shown, unit, &values);
    QHash<QString, int> rows;
    // Going backwards lets the first record win when a code occurs twice, since a later insert
    // replaces the earlier one.
    for (int i = records.GetSize() - 1; i >= 0; --i)
        rows.insert(records[i].CodeValue(), i);
    QList<QStringList> texts(records.GetSize(), QStringList(kCardFieldSlots, QString()));
    for (const CBookCardValue& v : values) {
        const int row = rows.value(v.KNO, -1);
        // Values of accounts outside the list, or with a position outside 0 to 19, are dropped.
        if (row < 0 || v.rn < 0 || v.rn >= kCardFieldSlots)
            continue;
        for (const CBookCardField& f : std::as_const(*fields)) {
            if (f.rn == v.rn) {
                texts[row][v.rn] = f.FormatValue(CardInputText(v));
                break;
            }
        }
    }
    for (int i = 0; i < records.GetSize(); ++i) {
        QString& note = records[i].TextValue(CCwPrj::kNote);
        // A remark read before keeps only its own first line.
        texts[i].prepend(note.section(u'\n', 0, 0));
        note = texts[i].join(u'\n');
    }
    return int(fields->size());
}

QStringList LoadAccountCardInputs(CKxDatabase* db, int book, const QString& code, const QString& unit,
                                  const QList<CBookCardField>& fields, bool* ok)
{
    QStringList inputs(fields.size(), QString());
    if (ok)
        *ok = db != nullptr;
    if (!db || code.isEmpty() || fields.isEmpty())
        return inputs;
    QList<CBookCardValue> values;
    CBookCardValue::LoadForCode(db, book, code, unit, &values, ok);
    for (const CBookCardValue& v : values) {
        // Values loaded for other account codes must not show up as this account's own.
        if (v.KNO != code)
            continue;
        for (int i = 0; i < fields.size(); ++i) {
            if (fields.at(i).rn == v.rn)
                inputs[i] = CardInputText(v);
        }
    }
    return inputs;
}

bool SaveAccountCardInputs(CKxDatabase* db, int book, const QString& code, const QString& unit,
                           const QList<CBookCardField>& fields, const QStringList& inputs)
{
    if (!db || code.isEmpty())
        return false;
    bool ok = true;
    // A book without a card table has no values to replace; one that cannot be checked refuses.
    if (!db->TableExists(CBookCardValue::GetTableName(book), &ok))
        return ok && fields.isEmpty();
    // The old values go first, so a failed insert further down relies on the caller rolling back
    // to restore them.
    if (!DeleteBookCardValues(db, book, code, &unit, -1, false))
        return false;
    for (int i = 0; i < fields.size(); ++i) {
        const CBookCardField& f = fields.at(i);
        CBookCardValue v;
        v.HDO = unit;
        v.KNO = code;
        v.rn = f.rn;
        v.lb = f.lb;
        // A list shorter than the fields yields empty texts here, which are not stored.
        const QString text = inputs.value(i).trimmed();
        if (f.lb > CBookCardField::Amount) {
            if (text.isEmpty())
                continue;
            v.sv = inputs.value(i);
        } else {
            // Rounding comes before the zero test: with two digits, 0.004 becomes 0 and is
            // skipped.
            v.dv = RoundDouble(TextToDouble(text), f.GetDigits());
            if (std::fabs(v.dv) < 1e-7)
                continue;
        }
        if (!v.Insert(db, book))
            return false;
    }
    return true;
}
