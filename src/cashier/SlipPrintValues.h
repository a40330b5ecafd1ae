#pragma once
// What a cashier document prints on a bank form: the values of the form's "#" names in the
// order they are filled in (a name is replaced before the names that follow it, so "#shmna"
// goes before "#sh"), the layout the document prints on, and the print count with its log
// entry afterwards. The print jobs themselves are windows (src/cashier/ui).

#include <QList>
#include <QString>
#include <QStringList>

class CKxDatabase;
class CYsMoneyRecord;

// Box helpers of cheques and deposit slips.
// Four digits in capital numerals ("2004" gives 贰零零肆); empty for anything else.
QString GetCapitalYearDigits(const QString& year);
// A month or day of one or two digits as written on cheques ("01" gives 零壹, "10" 零壹拾 as
// a day); the "零" in front up to 9 for a day and up to 2 for a month without `day`.
QString GetCapitalMonthDayText(const QString& number, bool day);
// The amount with two decimals, without point and separators, in full-width digits, "￥" in
// front with `sign`; empty for zero with `blankZero`.
QString GetAmountDigitsText(double amount, bool blankZero, bool sign);
// One capital numeral per digit of the amount with two decimals, `spaces` blanks between two.
QString GetAmountCapitalDigits(double amount, int spaces);

struct CPrintValues
{
    QStringList names;
    QStringList values;
    void Add(const QString& name, const QString& value)
    {
        names.append(name);
        values.append(value);
    }
    // The value of a name; empty when the name is not there.
    QString Value(const QString& name) const { return values.value(names.indexOf(name)); }
};

// The layouts of appropriation slips (9601 + the payee's way) and of the register documents.
inline constexpr int kSlipLayout = 9601;
int NoteLayoutNumber(int kind, int code);

// Loads slip `number` of the unit's tree and the year of `period` into `slip` and fills the
// values. The layout to print on; 0 when there is nothing to print (no such slip, or a payee
// way of 4 or more), -1 when the slip could not be read.
int BuildSlipPrintValues(const QString& unit, const QString& period, const QString& number, CKxDatabase* db,
                         CYsMoneyRecord& slip, CPrintValues& values);
// The values of the register document held in `record` (its header as loaded); for kind 6
// its lines are loaded into `lines` and its total into My. The layout; -1 when a kind 6
// document could not be read.
int BuildNotePrintValues(CYsMoneyRecord& record, CKxDatabase* db, CPrintValues& values,
                         QList<CYsMoneyRecord>* lines);
// The values of one detail line of a payment-in form: "#xmno", "#xmna", "#xmje", "#xmnje".
CPrintValues BuildLinePrintValues(const CYsMoneyRecord& line, CKxDatabase* db);

// After a print, whatever the job did: the document's print count goes up by one and, with a
// note, the operation log gets its entry; one transaction. Slips (kind 0) are found in the
// unit's tree, the other kinds over every unit, as their numbers are unique there.
[[nodiscard]] bool CountDocumentPrint(const QString& unit, int kind, int way, const QString& year,
                                      const QString& number, const QString& logNote, CKxDatabase* db);
// The log note of a print: "套打" or "打印", the document's name, "№" and its number.
QString PrintLogNote(bool bankForm, int kind, int way, const QString& number);
