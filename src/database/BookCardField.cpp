/*
 * Keeps the field definitions of cards in numbered tables, one row per field, and converts field
 * values according to their type. Loading goes through one query function that fills a list or
 * merely counts rows. The type in lb, together with dot, decides the digits, and both formatting
 * and input parsing take their digits from that same rule. ParseInput turns typed text into the
 * form to be stored, and FormatValue turns stored text into the form to be shown.
 */
#include "BookCardField.h"

#include "KxDatabase.h"
#include "KxDatabaseState.h"
#include "KxDate.h"
#include "KxGbk.h"
#include "KxNumber.h"
#include "KxRecordset.h"
#include "KxText.h"

QString GetCardTableName(int set)
{
    // The sign of the set picks one of two tables with the same number: 3 gives BookCardTop3 and
    // -3 gives BookCardTop3_.
    return QStringLiteral("BookCardTop%1").arg(qAbs(set)) + (set < 0 ? QStringLiteral("_") : QString());
}

bool CBookCardField::CreateTable(CKxDatabase* db, int set)
{
    const QString table = GetCardTableName(set);
    if (!db)
        return false;
    // A table that already exists counts as success, and its columns are not compared with this
    // definition.
    return db->TableExists(table)
        || db->Execute(QStringLiteral("Create Table %1(KNO Char(30),rn Long,NA Char(60),lb Char(1),dot Long)").arg(table));
}

int CBookCardField::LoadCard(CKxDatabase* db, int set, const QString& card, QList<CBookCardField>* fields,
                             bool* ok)
{
    return LoadWhere(db, set, QStringLiteral("Where KNO=?"), QStringLiteral("Order By RN"), fields,
                     {KxTextValue(card)}, ok);
}

int CBookCardField::LoadWhere(CKxDatabase* db, int set, const QString& where, const QString& order,
                              QList<CBookCardField>* fields, const QVariantList& params, bool* ok)
{
    if (fields)
        fields->clear();
    // Set to false before the query, so a caller can tell a failed query from one without rows;
    // both return 0.
    if (ok)
        *ok = false;
    CKxRecordset rs(2, 0, 3, db);
    // The where and order texts become part of the statement itself, so values belong in params,
    // as LoadCard does with the card number.
    if (!rs.Open(QStringLiteral("Select rn,dot,rtrim(KNO),rtrim(NA),rtrim(lb) From %1 %2 %3")
                     .arg(GetCardTableName(set), where, order),
                 QString(), params))
        return 0;
    int count = 0;
    for (; !rs.IsEOF(); rs.MoveNext(), ++count) {
        // Without a list the loop still runs to the end, and the rows are only counted.
        if (!fields)
            continue;
        CBookCardField f;
        // The recordset numbers integers and strings separately, each from 0. The select list must
        // keep its two integers and three texts in this order.
        f.rn = rs.GetInt(0);
        f.dot = rs.GetInt(1);
        f.KNO = rs.GetString(0);
        f.NA = rs.GetString(1);
        f.lb = TextToInt(rs.GetString(2));
        fields->append(f);
    }
    if (ok)
        *ok = true;
    return count;
}

bool CBookCardField::Insert(CKxDatabase* db, int set, int options) const
{
    // The texts are cut to the lengths given in CreateTable. The type is written as text into a
    // one-character column, so lb must stay a single digit.
    return db
        && db->Execute(QStringLiteral("Insert Into %1(KNO,rn,NA,lb,dot) Values(?,?,?,?,?)").arg(GetCardTableName(set)),
                       QString(), {KxTextValue(KNO.left(30)), rn, KxTextValue(NA.left(60)), QString::number(lb), dot},
                       options);
}

bool CBookCardField::Differs(const CBookCardField& other) const
{
    return KNO != other.KNO || rn != other.rn || NA != other.NA || lb != other.lb || dot != other.dot;
}

int CBookCardField::GetDigits(int type, int digits) const
{
    // A negative argument means the field's own type or digits. For example, Numeric with dot 6
    // gives 6 but with dot 7 gives 0, and Text with dot 0 gives 2.
    const int t = type < 0 ? lb : type;
    const int d = digits < 0 ? dot : digits;
    switch (t) {
    case Numeric:
        return d > 6 ? 0 : d;
    case Amount:
        return 2;
    case Text:
        return d > 0 ? d : 2;
    case Date:
        return 8;
    case YearMonth:
        return 6;
    case Year:
        return 4;
    default:
        return 0;
    }
}

QString CBookCardField::FormatValue(const QString& stored) const
{
    switch (lb) {
    case Numeric:
    case Amount:
        // A blank value stays blank instead of being shown as zero. Otherwise the digits are
        // padded, so an Amount stored as 12.5 is shown as 12.50.
        if (TrimChars(stored).isEmpty())
            return QString();
        return QString::number(RoundDouble(TextToDouble(stored), GetDigits()), 'f', GetDigits());
    case Date:
    case YearMonth:
    case Year:
        return FormatDateText(stored.trimmed());
    default:
        return stored;
    }
}

bool CBookCardField::ParseInput(QString& value, QString* message) const
{
    QString error;
    switch (lb) {
    case Text:
        // A dot of 0 sets no limit here, and the text is kept whole.
        if (dot > 0)
            value = GbkLeft(value, dot);
        return true;
    case Numeric:
    case Amount: {
        const QString text = TrimChars(value);
        // Blank input is accepted and value is left as typed.
        if (text.isEmpty())
            return true;
        if (!IsNumberText(text) || text == QLatin1String("-") || text == QLatin1String(".")) {
            error = QStringLiteral("不是数值型！");
            break;
        }
        value = DoubleToText(RoundDouble(TextToDouble(text), GetDigits()));
        return true;
    }
    case Date:
    case YearMonth:
    case Year: {
        const QString text = TrimChars(value);
        if (text.isEmpty())
            return true;
        const int length = GetDigits();
        // A year-month stands for its first day, a year for its first day of January.
        QString day = text + QStringLiteral("0101").right(8 - length);
        // The text is padded to a full day for the check: 2024 becomes 20240101 and 202403 becomes
        // 20240301, while a full date gets nothing added. Only the typed length is kept
        // afterwards, so 202403 is stored as 202403.
        if (text.size() == length && IsDigitsOnly(text) && ValidateDateText(day) == 0) {
            value = day.left(length);
            return true;
        }
        error = QStringLiteral("不是有效日期！");
        break;
    }
    default:
        return true;
    }
    // Reached only for refused input; value still holds what the user typed.
    if (message)
        *message = error;
    return false;
}
