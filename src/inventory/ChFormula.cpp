/*
 * Answers the report formula functions whose names begin with "ch", either by looking up an
 * object's name in its code table or by summing a figure over stock document lines. The function
 * name selects the figure, and the letter-tagged parts of the first argument become SQL conditions
 * on the line columns. The data file must be selected before the object argument is evaluated and
 * the database is queried. A separate helper writes picked objects back into the same tagged text,
 * so it has to agree with how that text is split here.
 */
#include "ChFormula.h"

#include "CaculateChild.h"
#include "ChCatalogue.h"
#include "ChCodeTables.h"
#include "KxDatabase.h"
#include "KxNumber.h"
#include "KxRights.h"
#include "KxText.h"
#include "KxUnitServices.h"
#include "StockDocEngine.h"
#include "StockReportVocabulary.h"

#include <memory>

namespace {

// The figures by the kind the name parser reads (0 含税成本, 1 数量, ... 10 未收账款).
struct Figure
{
    // Placed inside sum(). The factor f is the line's sign, 1 or -1, so inbound lines add and
    // outbound lines subtract.
    const char* expression;
    // These expressions carry no sign factor, so the query is limited to F=-1 instead.
    bool outboundOnly;
    int payment; // 0 none, else the side: 1 payable, -1 receivable
    // When false, a payment figure also requires a non-empty FNO.
    bool settled;
    bool cost;   // needs the cost right
};
// Indexed directly by the parsed kind, so the order of the rows is part of the contract.
constexpr Figure kFigures[] = {
    {"f*MY", false, 0, false, true},     {"f*NU", false, 0, false, false},     {"f*TAX", false, 0, false, true},
    {"TAXS", true, 0, false, false},     {"f*(MY-TAX)", false, 0, false, true}, {"MYS", true, 0, false, false},
    {"MYS-TAXS", true, 0, false, false}, {"WLK", false, 1, true, false},       {"WLK", false, -1, true, false},
    {"MY-WLK", false, 1, false, false},  {"MYS-WLK", false, -1, false, false},
};

// The code table of an object letter's position (0-13) and its kind; null for the letters
// that name no table.
std::unique_ptr<CKxTab> ObjectTable(int position, int* variant)
{
    *variant = 0;
    switch (position) {
    case 0: return std::make_unique<CChd>();
    case 1: return std::make_unique<CChz>();
    // Five positions share one class and differ by variant: position 5 gives variant 3.
    case 2: case 3: case 4: case 5: case 6:
        *variant = position - 2;
        return std::make_unique<CChLb>(*variant);
    case 7: case 8:
        *variant = position - 7;
        return std::make_unique<CChKh>(*variant);
    case 9: return std::make_unique<CChDesh>();
    case 10: case 11:
        *variant = position - 10;
        return std::make_unique<CChFun>(*variant);
    case 12: return std::make_unique<CChLb>(0);
    case 13: return std::make_unique<CCh>();
    default: return nullptr;
    }
}

// The line column an object letter's position filters.
QString ObjectColumn(int position)
{
    // Indexed by position. Slots 17 and 19 are empty because those letters choose the document
    // class and the direction, not a column value.
    static const char* const columns[] = {"CHD", "CHZ", "LNO", "FNO2", "FNO",  "FNO2", "FNO", "FNO", "FNO", "JNO",
                                          "FNO", "FNO2", "FNO", "KNO",  "PNO",  "QNO",  "MNO", "",    "YW",  ""};
    return position >= 0 && position < 20 ? QString::fromLatin1(columns[position]) : QString();
}

// A part without a letter counts as position 13, the KNO column. A negative answer means an
// unknown letter, and callers must test for it before using the position.
int PositionOf(int letter)
{
    return letter == 0 ? 13 : FindFormulaTagLetter(QString(QChar(letter)));
}

} // namespace

// Returns 0 when the name is not handled here, 1 with result and type set, and -1 after an error
// has been set on the calculator.
int CallChFormulaFunction(CCaculateChild& calc, const QString& name, const QString& arguments, QString& result,
                          int& type)
{
    const QString fn = name.toLower();
    if (fn == QLatin1String("char") || !fn.startsWith(QLatin1String("ch")))
        return 0;
    const bool objectName = fn.startsWith(QLatin1String("cha"));
    QString figureName = fn;
    QChar direction = u'j', balance = u'm';
    QString digits;
    int module = 0, kind = 0;
    if (!objectName && (!CCaculateChild::ParseFigureKind(figureName, direction, balance, digits, module, kind)
                        || module != 4))
        return 0;
    if (!calc.CheckArgumentCount(arguments, 1, objectName ? 3 : 4))
        return -1;
    // An object name has no figure; row 0 is bound only to have a valid reference, so its cost
    // flag must not be tested without objectName.
    const Figure& figure = kFigures[objectName ? 0 : kind];
    if (!objectName && figure.cost && !HasModuleRight(7, GetFlowStepRightCode(-1))) {
        calc.SetErrorMessage(KXCALC_REFUSED, QStringLiteral("没有存货“成本查询”权限(39)，不能取成本数！"), name);
        return -1;
    }
    // Slot 0 is a placeholder, since the loop below starts at argument 1. An omitted argument
    // takes its default text, which is then evaluated like a typed one.
    static const char* const figureDefaults[4] = {"", "#y", "#z", "#q"};
    static const char* const nameDefaults[3] = {"", "#z", "#q"};
    const int count = objectName ? 3 : 4;
    QString values[4];
    for (int i = 1; i < count; ++i) {
        QString text = CCaculate::GetArgument(arguments, i).trimmed();
        if (text.isEmpty())
            text = QString::fromLatin1(objectName ? nameDefaults[i] : figureDefaults[i]);
        int t = KX_TYPE_ANY;
        if (!calc.CalculateInCopy(text, values[i], t))
            return -1;
        values[i] = TrimChars(values[i], QStringLiteral(" \n\t\r\n"));
    }
    // Unit is the last argument and data file the one before it in both forms; only the figure
    // form has a period, at index 1.
    const QString& unit = values[count - 1];
    // Only data files of the suite, through the calculator's own checks.
    if (!calc.UseDataFile(values[count - 2]))
        return -1;
    CKxDatabase* db = calc.GetDatabase();
    if (!db) {
        calc.SetError(KXCALC_OPEN_DATABASE);
        return -1;
    }
    if (!calc.EvaluateArgument(arguments, 0, values[0]))
        return -1;
    QList<int> letters;
    QStringList parts;
    SplitLetterTaggedParts(values[0], letters, parts);
    result.clear();

    if (objectName) {
        type = KX_TYPE_TEXT;
        if (parts.isEmpty())
            return 1;
        // Only the first part is named; further parts are ignored.
        const int position = PositionOf(letters[0]);
        if (position < 0) {
            calc.SetError(KXCALC_BAD_ARGUMENT, values[0]);
            return -1;
        }
        int variant = 0;
        const auto table = ObjectTable(position, &variant);
        // Positions without a code table give the code itself back as the name.
        if (!table) {
            result = parts[0];
            return 1;
        }
        QString code = parts[0];
        QString tableUnit = unit;
        // Position 12 may carry a unit after a dash: "A-01" looks up code A in unit 01 instead of
        // the unit argument.
        if (position == 12) {
            const int dash = int(code.indexOf(u'-'));
            if (dash >= 0) {
                tableUnit = code.mid(dash + 1);
                code = code.left(dash);
            }
        }
        if (table->LoadByKey(db, variant, code, nullptr, CKxTab::MATCH_KEY, tableUnit.isEmpty() ? nullptr : &tableUnit,
                             0)
            > 0)
            result = table->NameValue();
        // A code that is not found is no error: the result stays empty.
        return 1;
    }

    QString where;
    if (figure.payment != 0) {
        where = QStringLiteral("Where DOCASE<>'4' And F=") + QString::number(figure.payment);
        if (!figure.settled)
            where += QStringLiteral(" And FNO<>''");
        where += QStringLiteral(" And (YW='' Or YW='0' Or YW='7') And OPR6<>''");
    } else {
        where = QStringLiteral("Where DOCASE<>'4' And KNO<>'' And OPR6<>''");
    }
    where += AppendUnitListCondition(2, true, unit);
    QString from, to;
    if (!calc.ParsePeriodRange(values[1], from, to))
        return -1;
    // An 8-character period start is compared with T, any other length with TT.
    const QString column = from.size() == 8 ? QStringLiteral("T") : QStringLiteral("TT");
    QVariantList params;
    // The name began as "ch", so a leading f can only come from the parser's rewrite. It marks
    // movement within the period; otherwise the figure is a balance, opening for c and closing by
    // default. Lines with an empty YW are left out of movements but count in the opening balance
    // whatever their date.
    if (figureName.startsWith(u'f')) {
        if (from == to) {
            where += QStringLiteral(" And ") + column + QStringLiteral("=?");
            params << from;
        } else {
            where += QStringLiteral(" And ") + column + QStringLiteral(">=? And ") + column + QStringLiteral("<=?");
            params << from << to;
        }
        where += QStringLiteral(" And YW<>''");
    } else if (balance == u'c') {
        where += QStringLiteral(" And (") + column + QStringLiteral("<? Or YW='')");
        params << from;
    } else {
        where += QStringLiteral(" And ") + column + QStringLiteral("<=?");
        params << to;
    }
    int docClass = 0;
    for (int i = 0; i < parts.size(); ++i) {
        const int position = PositionOf(letters[i]);
        if (position < 0) {
            calc.SetError(KXCALC_BAD_ARGUMENT, values[0]);
            return -1;
        }
        QString text = parts[i];
        QStringList levels(6, QString());
        levels[0] = ObjectColumn(position);
        if (position == 12) {
            levels[1] = QStringLiteral("FDO");
            // Turns "A-01" into "A\01", so that the two levels are matched against FNO and FDO.
            text.replace(u'-', u'\\');
        } else if (position == 19) {
            // 0 keeps inbound lines and 1 outbound ones; empty text or another number sets no
            // filter.
            const long direction = text.isEmpty() ? -1 : TextToLong(text);
            if (direction == 0)
                where += QStringLiteral(" And F=1");
            else if (direction == 1)
                where += QStringLiteral(" And F=-1");
        } else if (position == 17) {
            const long c = TextToLong(text);
            // Selects the table queried at the end; if several such parts occur, the last one
            // wins.
            docClass = c == 1 ? 1 : 0;
        }
        if (levels[0].isEmpty())
            continue;
        // Every code a literal prefix: quotes and wildcards are taken as typed.
        if (!calc.BuildAuxCondition(text, levels))
            return -1;
        if (!text.isEmpty())
            where += QStringLiteral(" And ") + text;
    }
    // Combined with a direction part of 0 this contradicts F=1, so no line is summed.
    if (figure.outboundOnly)
        where += QStringLiteral(" And F=-1");
    bool ok = true;
    const double sum = db->QueryDoubleAndCount(QStringLiteral("sum(") + QString::fromLatin1(figure.expression)
                                                   + QStringLiteral(") From ") + GetStockDocTableName(docClass, false)
                                                   + u' ' + where,
                                               QString(), params, nullptr, &ok);
    // The flag separates a failed query from a genuine sum of zero.
    if (!ok) {
        calc.SetErrorMessage(KXCALC_OPEN_DATABASE, db->LastError(), name);
        return -1;
    }
    type = KX_TYPE_NUMBER;
    result = DoubleToText(sum);
    return 1;
}

// Without multiple, the pick replaces the whole text. With it, the last part is replaced or a new
// one added: parts A01 and B02 with letter B and code 05 give "A01\B05", with letter C
// "A01\B02\C05".
QString ComposePickedObject(bool multiple, const QString& text, int letter, const QString& code)
{
    const QString picked = (letter ? QString(QChar(letter)) : QString()) + code;
    QList<int> letters;
    QStringList parts;
    SplitLetterTaggedParts(text, letters, parts);
    if (!multiple || parts.isEmpty())
        return picked;
    // A last part that has no code yet is completed by the pick, even if its letter differs.
    if (letters.last() == letter || parts.last().isEmpty()) {
        letters.last() = letter;
        parts.last() = code;
    } else {
        letters.append(letter);
        parts.append(code);
    }
    QStringList written;
    for (int i = 0; i < parts.size(); ++i)
        written.append((letters[i] ? QString(QChar(letters[i])) : QString()) + parts[i]);
    return written.join(u'\\');
}
