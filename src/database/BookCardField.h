#pragma once
// The definition of one user-defined field of a card (additional information of accounts,
// items, documents): card code KNO, position rn, caption NA, value type lb and its decimals
// or length dot. The definitions of card set n live in "BookCardTop<n>" ("BookCardTop1_"
// for set -1).
//
// Value types: 0 数值 numeric, 1 金额 amount, 2 字符 text, 3 日期 date, 4 年月 year-month,
// 5 年 year.

#include <QList>
#include <QString>
#include <QVariant>

class CKxDatabase;

// "BookCardTop%d" of the set's absolute value, followed by "_" for a negative set.
QString GetCardTableName(int set);

class CBookCardField
{
public:
    enum ValueType { Numeric = 0, Amount = 1, Text = 2, Date = 3, YearMonth = 4, Year = 5 };

    QString KNO;
    int rn = 0;
    QString NA;
    int lb = Numeric;
    int dot = 0;
    // Set by the caller of the current-account sums: numeric fields with it are added up into
    // their parent accounts. Not stored.
    int nSumUp = 0;

    // Creates the set's definition table when missing; TRUE when it is there.
    [[nodiscard]] static bool CreateTable(CKxDatabase* db, int set);
    // The definitions of one card, in position order; the count (0: no fields, or with `ok`
    // FALSE they could not be read).
    static int LoadCard(CKxDatabase* db, int set, const QString& card, QList<CBookCardField>* fields,
                        bool* ok = nullptr);
    // Empties `fields` and reads the definitions under a clause of the program's own
    // ("Where ...", values in `params`) in `order`; the count, 0 with `ok` FALSE when the
    // read failed.
    static int LoadWhere(CKxDatabase* db, int set, const QString& where, const QString& order,
                         QList<CBookCardField>* fields, const QVariantList& params = QVariantList(),
                         bool* ok = nullptr);
    // Writes this definition into the set's table.
    [[nodiscard]] bool Insert(CKxDatabase* db, int set, int options = 128) const;

    // Whether a stored member (KNO, rn, NA, lb, dot) differs.
    bool Differs(const CBookCardField& other) const;

    // Decimals or length of a type (-1: the field's own type and digits): numeric its digits
    // (0 above 6), amount 2, text its length (2 when not positive), date 8, year-month 6,
    // year 4.
    int GetDigits(int type = -1, int digits = -1) const;
    // The display text of a stored value: numbers with the field's decimals, amounts with 2,
    // texts as stored, dates as date text ("2024年03月01日").
    QString FormatValue(const QString& stored) const;
    // Checks and normalises a typed value: a text is cut to the field's length without
    // splitting a character; a date, year-month or year must be one (a year-month is checked
    // as its first day, a year as its first day); numbers must be numbers ("不是数值型！") and
    // are rounded to the field's decimals. FALSE with the message on a bad value.
    bool ParseInput(QString& value, QString* message = nullptr) const;
};
