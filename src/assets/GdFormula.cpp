/*
 * Evaluates one report function call in stages: the name is decoded, the arguments are evaluated
 * through the calculator, and one lookup on the asset data gives the result. Names starting with
 * "gda" load a classification item and return its name; the others become a sum over GdBk1, whose
 * condition grows out of the classification parts, the period and the units. The data file is
 * chosen before the database is fetched, because the later query runs on it. A return of 0 comes
 * only before the argument count is checked, so another function set can still be tried.
 */
#include "GdFormula.h"
#include "KxSqlText.h"

#include "CaculateChild.h"
#include "GdBusinessRecord.h"
#include "KxDatabase.h"
#include "KxNumber.h"
#include "KxTab.h"
#include "KxText.h"
#include "KxUnitServices.h"

int CallGdFormulaFunction(CCaculateChild& calc, const QString& name, const QString& arguments, QString& result,
                          int& type)
{
    const QString fn = name.toLower();
    if (!fn.startsWith(QLatin1String("gd")))
        return 0;
    const bool itemName = fn.startsWith(QLatin1String("gda"));
    QString figure = fn;
    QChar direction = u'j', balance = u'm';
    QString digits;
    int module = 0, measure = 0;
    if (!itemName && (!CCaculateChild::ParseFigureKind(figure, direction, balance, digits, module, measure) ||
                      module != 3))
        return 0;
    if (!calc.CheckArgumentCount(arguments, 1, itemName ? 3 : 4))
        return -1;
    // Defaults go by position: a sum called with just "L01" gets "#y" as its period, "#z" as its
    // data file and "#q" as its units. The first argument has no default and stays empty.
    static const char* const valueDefaults[4] = {"", "#y", "#z", "#q"};
    static const char* const nameDefaults[3] = {"", "#z", "#q"};
    const int count = itemName ? 3 : 4;
    QString values[4];
    for (int i = 0; i < count; ++i) {
        QString text = CCaculate::GetArgument(arguments, i).trimmed();
        if (text.isEmpty())
            text = QString::fromLatin1(itemName ? nameDefaults[i] : valueDefaults[i]);
        if (text.isEmpty())
            continue;
        int t = KX_TYPE_ANY;
        if (!calc.CalculateInCopy(text, values[i], t))
            return -1;
        values[i] = TrimChars(values[i], QStringLiteral(" \n\t\r\n"));
    }
    // Data files and their codes go through the calculator's own checks.
    if (!calc.UseDataFile(itemName ? values[1] : values[2]))
        return -1;
    CKxDatabase* db = calc.GetDatabase();
    if (!db) {
        calc.SetError(KXCALC_OPEN_DATABASE);
        return -1;
    }
    QList<int> letters;
    QStringList parts;
    SplitLetterTaggedParts(values[0], letters, parts);

    if (itemName) {
        type = KX_TYPE_TEXT;
        result.clear();
        // value(0) yields 0 for an empty list, so an empty first argument reaches the kind lookup
        // without indexing past the end.
        const int kind = CGdBusinessRecord::ClassKindFromLetter(char(letters.value(0)));
        int variant = 0;
        const auto table = kind >= 0 ? GetGdItemTableClass(kind, &variant) : nullptr;
        if (!table) {
            calc.SetError(KXCALC_BAD_ARGUMENT, values[0]);
            return -1;
        }
        // A code that loads no record still counts as evaluated: the result stays empty and 1 is
        // returned.
        if (table->LoadByKey(db, variant, parts.value(0), nullptr, CKxTab::MATCH_KEY, nullptr, 0) > 0)
            result = table->NameValue();
        return 1;
    }

    QString conditions;
    for (int i = 0; i < parts.size(); ++i) {
        const int kind = CGdBusinessRecord::ClassKindFromLetter(char(letters[i]));
        if (kind < 0) {
            calc.SetError(KXCALC_BAD_ARGUMENT, values[0]);
            return -1;
        }
        QString condition = parts[i];
        if (!calc.BuildAuxCondition(condition, {CGdBusinessRecord::GetClassColumnName(kind)}))
            return -1;
        if (!condition.isEmpty())
            conditions += QStringLiteral(" And ") + condition;
    }
    QString from, to;
    if (!calc.ParsePeriodRange(values[1], from, to))
        return -1;
    const bool turnover = figure.startsWith(u'f');
    // T holds dates of up to eight digits: a period of digits compares T itself (the end padded
    // with nines), which the servers read far faster than a function of the column.
    const auto onlyDigits = [](const QString& v) {
        if (v.isEmpty() || v.size() > 8)
            return false;
        for (const QChar c : v)
            if (c < u'0' || c > u'9')
                return false;
        return true;
    };
    // Bounds that are plain digits are written into `dates`; other forms go into `entries` for
    // BuildCondition. Both end up in the same condition.
    QList<GdCondition> entries;
    QString dates;
    if (!turnover && balance == u'c') {
        // An opening balance takes what lies before the period, plus rows with YW='0' whatever
        // their date. The comparison is textual: for "202403", 20240229 sorts below it and
        // 20240301 above.
        if (onlyDigits(from))
            dates += QStringLiteral(" And (YW='0' Or T<") + KxSqlLiteral(from, db) + u')';
        else
            entries.append(GdCondition(2086, from));
    }
    // A turnover also passes here while `balance` is 'm', which gives it its upper bound; its
    // lower bound follows in the next block. "202403" becomes "20240399", so 20240331 is still
    // included.
    if (balance == u'm') {
        if (onlyDigits(to))
            dates += QStringLiteral(" And T<=") + KxSqlLiteral(to.leftJustified(8, u'9'), db);
        else
            entries.append(GdCondition(2087, to));
    }
    if (turnover) {
        if (onlyDigits(from))
            dates += QStringLiteral(" And T>=") + KxSqlLiteral(from, db);
        else
            entries.append(GdCondition(2089, from));
        entries.append(GdCondition(3081, 0));
    }
    entries.append(GdCondition(80, 1));
    QString where = CGdBusinessRecord::BuildCondition(db, 2, entries) + dates + conditions;
    if (!values[3].isEmpty())
        where += AppendUnitListCondition(2, true, values[3]);
    const QString column = measure == 1 ? QStringLiteral("NU") : measure == 2 ? QStringLiteral("MY1")
                                                                               : QStringLiteral("MY0");
    bool ok = true;
    // The condition is expected to start with " And"; mid(4) drops those four characters and keeps
    // the space that must follow " Where".
    const double sum = db->QueryDoubleAndCount(QStringLiteral("sum(") + column + QStringLiteral(") From GdBk1") +
                                                   (where.isEmpty() ? QString() : QStringLiteral(" Where") + where.mid(4)),
                                               QString(), QVariantList(), nullptr, &ok);
    if (!ok) {
        calc.SetErrorMessage(KXCALC_OPEN_DATABASE, db->LastError(), name);
        return -1;
    }
    result = DoubleToText(sum);
    type = KX_TYPE_NUMBER;
    return 1;
}
