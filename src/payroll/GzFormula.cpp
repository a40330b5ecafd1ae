/*
 * Computes the payroll functions of reports by turning object texts into SQL conditions over
 * GzBook. CallGzFormulaFunction evaluates the arguments, selects the data file, checks access to
 * the units and hands object and item as one text to BuildGzObjectCondition, which splits it with
 * SplitGzObjects and maps the tags to columns. Conditions travel as a chain of " And ..." pieces,
 * and the last step turns the chain into a Where clause. Failures leave their reason in the
 * calculator.
 */
#include "GzFormula.h"

#include "CaculateChild.h"
#include "GzBook.h"
#include "KxCodeList.h"
#include "KxDatabase.h"
#include "KxDw.h"
#include "KxNumber.h"
#include "KxRights.h"
#include "KxSqlText.h"
#include "KxText.h"
#include "KxUnitServices.h"

namespace {

using ObjectPart = KxGzObjectPart;

} // namespace

// A letter begins a new part: "\" between parts may be left out.
QList<KxGzObjectPart> SplitGzObjects(const QString& text)
{
    // "b01;02x5" becomes tag B with "01;02" and tag X with "5". An ASCII letter starts a part, so
    // a code cannot contain one; other letters stay in the codes. The open flag tells a begun part
    // from none, so doubled or trailing "\" adds no empty part.
    QList<ObjectPart> parts;
    ObjectPart current;
    bool open = false;
    for (const QChar ch : text.toUpper()) {
        if (ch.isSpace())
            continue;
        if (ch == u'\\') {
            if (open)
                parts.append(current);
            current = ObjectPart();
            open = false;
            continue;
        }
        if (ch.isLetter() && ch.unicode() < 128) {
            if (open && (!current.codes.isEmpty() || !current.tag.isNull()))
                parts.append(current);
            current = ObjectPart();
            current.tag = ch;
            open = true;
            continue;
        }
        current.codes += ch;
        open = true;
    }
    if (open)
        parts.append(current);
    return parts;
}

QString JoinGzObjects(const QList<KxGzObjectPart>& parts)
{
    QStringList texts;
    for (const KxGzObjectPart& p : parts)
        texts.append((p.tag.isNull() ? QString() : QString(p.tag)) + p.codes);
    return texts.join(u'\\');
}

int GzObjectKind(QChar tag)
{
    switch (tag.unicode()) {
    case 0:
        return 0;
    case u'B':
        return 1;
    case u'D':
        return 2;
    case u'Y':
        return 3;
    case u'X':
        return 4;
    default:
        return -1;
    }
}

namespace {

// An empty name marks an unknown tag, which BuildGzObjectCondition refuses. The tags listed must
// stay the same as in GzObjectKind.
QString ColumnOfTag(QChar tag)
{
    switch (tag.unicode()) {
    case 0:
        return QStringLiteral("KNO");
    case u'B':
        return QStringLiteral("DW");
    case u'D':
        return QStringLiteral("BANK");
    case u'Y':
        return QStringLiteral("XMC");
    case u'X':
        return QStringLiteral("XM");
    default:
        return QString();
    }
}

} // namespace

// Parts are joined by And, the codes inside a part by Or: "B01;02\Y3" keeps rows whose DW begins
// with 01 or 02 and whose XMC begins with 3. A part other than X without codes adds no condition.
// On failure the conditions may already hold earlier parts and must not be used.
bool BuildGzObjectCondition(const QString& objects, CKxDatabase* db, QString& conditions, QString* badPart)
{
    conditions.clear();
    for (const ObjectPart& part : SplitGzObjects(objects)) {
        const QString column = ColumnOfTag(part.tag);
        if (column.isEmpty()) {
            if (badPart)
                *badPart = QString(part.tag) + part.codes;
            return false;
        }
        QString condition;
        if (part.tag == u'X') {
            const KxSqlQuoter quote = [db](const QString& t) { return KxSqlLiteral(t, db); };
            if (!BuildCodeListCondition(part.codes, column, false, 0, quote, condition)) {
                if (badPart)
                    *badPart = part.codes;
                return false;
            }
        } else {
            QStringList terms;
            for (const QString& code : part.codes.split(u';', Qt::SkipEmptyParts))
                terms.append(column + QStringLiteral(" Like ") + KxLikePrefix(code, db));
            if (!terms.isEmpty())
                condition = u'(' + terms.join(QStringLiteral(" Or ")) + u')';
        }
        if (!condition.isEmpty())
            conditions += QStringLiteral(" And ") + condition;
    }
    return true;
}

int CallGzFormulaFunction(CCaculateChild& calc, const QString& name, const QString& arguments, QString& result,
                          int& type)
{
    const QString fn = name.toLower();
    if (fn != QLatin1String("gz") && fn != QLatin1String("gzb") && fn != QLatin1String("gzz"))
        return 0;
    QString reason;
    if (!RequireRight(6, QStringLiteral("05"), &reason)) {
        calc.SetErrorMessage(KXCALC_BAD_FUNCTION, reason, name);
        return -1;
    }
    if (!calc.CheckArgumentCount(arguments, 2, 5))
        return -1;
    static const char* const defaults[] = {"", "", "#y", "#z", "#q"};
    // Arguments are expressions themselves, and the default texts are evaluated in the same way as
    // typed ones. Object and item have no default, so blank ones stay empty.
    QString values[5];
    for (int i = 0; i < 5; ++i) {
        QString text = CCaculate::GetArgument(arguments, i).trimmed();
        if (text.isEmpty())
            text = QString::fromLatin1(defaults[i]);
        if (text.isEmpty())
            continue;
        int t = KX_TYPE_ANY;
        if (!calc.CalculateInCopy(text, values[i], t))
            return -1;
        values[i] = TrimChars(values[i], QStringLiteral(" \t\r\n"));
    }
    // The file is selected before the database is fetched, because that database serves both the
    // quoting and the sum.
    if (!calc.SelectDataFile(values[3]))
        return -1;
    CKxDatabase* db = calc.GetDatabase();
    if (!db) {
        calc.SetError(KXCALC_OPEN_DATABASE);
        return -1;
    }
    QString from, to;
    if (!calc.ParsePeriodRange(values[2], from, to))
        return -1;

    // Every unit summed must be open to the operator.
    QStringList units;
    for (const QString& u : values[4].split(u';', Qt::SkipEmptyParts)) {
        if (!u.trimmed().isEmpty())
            units.append(u.trimmed());
    }
    // An empty list adds no unit condition further down, so the sum covers all units. The single
    // empty entry makes the loop ask for that wider access instead of skipping the check.
    for (const QString& unit : units.isEmpty() ? QStringList{QString()} : units) {
        if (!CheckUnitAccess(unit, false)) {
            CKxDw dw;
            QString which = QStringLiteral("全部单位");
            if (!unit.isEmpty()) {
                // A code that the lookup does not find is put in by hand, so that the message can
                // still name the unit.
                if (dw.LookupUnit(unit, CKxTab::MATCH_KEY, nullptr, nullptr) == 0)
                    dw.CodeValue() = unit;
                which = dw.GetCodeNameText();
            }
            calc.SetErrorMessage(KXCALC_BAD_UNIT, QStringLiteral("当前操作员没有") + which + QStringLiteral("的数据访问权！"), name);
            return -1;
        }
    }

    // For gzb, object "01;02" with item "5" becomes "B01;02\X5". The other two pass the object as
    // it is, with whatever tags it brings.
    QString object = values[0];
    if (fn == QLatin1String("gzb"))
        object = u'B' + object;
    object += QStringLiteral("\\X") + values[1];
    QString conditions, bad;
    if (!BuildGzObjectCondition(object, db, conditions, &bad)) {
        calc.SetError(KXCALC_BAD_ARGUMENT, bad);
        return -1;
    }
    // Only the first six characters of the period's ends are passed on, year and month: "20240131"
    // gives "202401".
    QString range = BuildGzBookRangeWhere(true, from.left(6), to.left(6), QString(), QString(), QString(), QString(),
                                          QString(), QString(), db);
    // Swaps the six characters of " Where" for " And", so that the range joins the chain.
    if (range.startsWith(QLatin1String(" Where")))
        conditions += QStringLiteral(" And") + range.mid(6);
    if (!units.isEmpty())
        conditions += AppendUnitListCondition(2, true, units.join(u';'));
    // Drops the four characters of the first " And": " And (DW ...)" becomes " Where (DW ...)".
    const QString clause = conditions.isEmpty() ? QString() : QStringLiteral(" Where") + conditions.mid(4);
    bool ok = true;
    const double value = db->QueryDoubleAndCount(QStringLiteral("sum(MY) From GzBook") + clause, QString(), QVariantList(),
                                                 nullptr, &ok);
    // The flag, not the value, tells a failed query from a sum of 0.
    if (!ok) {
        calc.SetErrorMessage(KXCALC_OPEN_DATABASE, db->LastError(), name);
        return -1;
    }
    result = DoubleToText(value);
    type = KX_TYPE_NUMBER;
    return 1;
}
