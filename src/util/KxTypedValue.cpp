/*
 * Decides whether an edit may go ahead by building the text as it would stand after the insertion
 * and testing that whole text, not just the typed part. The first word of the spec picks the rule,
 * and what follows its first blank goes to that rule as number bounds or a character set. Checking
 * a finished value takes the same path, as an insertion into an empty text.
 */
#include "KxTypedValue.h"

#include "KxGbk.h"
#include "KxNumber.h"
#include "KxText.h"

#include <algorithm>

namespace {

const QString kTypedForbidden = QStringLiteral("|[]'");

bool TypedNumberFits(const QString& value, const QString& bounds, int width, int decimals)
{
    if (!IsNumberText(value, width > 0 ? width : -1, decimals))
        return false;
    const QStringList limits = bounds.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // The minimum only decides whether a "-" may appear; a value below it passes, as it may be
    // half typed. With "100 900", "1" is accepted and "901" refused.
    if (!limits.isEmpty() && IsNumberText(limits.at(0)) && TextToDouble(limits.at(0)) >= 0
        && value.startsWith(QLatin1Char('-')))
        return false;
    if (limits.size() > 1 && IsNumberText(limits.at(1)) && TextToDouble(value) > TextToDouble(limits.at(1)))
        return false;
    return true;
}

bool TypedStringFits(const QString& value, const QString& rest)
{
    if (rest.isEmpty())
        return true;
    if (rest == QLatin1String("DIGIT"))
        return IsDigitsOnly(value);
    if (rest.startsWith(QLatin1String("NOT"))) {
        // One blank after NOT is a separator: "NOT ab" forbids "a" and "b", while a second blank
        // would itself be forbidden.
        const QString forbidden = rest.mid(3).startsWith(QLatin1Char(' ')) ? rest.mid(4) : rest.mid(3);
        return RemoveChars(value, forbidden) == value;
    }
    return AllCharsIn(value, rest);
}

} // namespace

bool CheckTypedValue(const QString& typed, const QString& oldText, int caret, const QString& spec, int width,
                     int decimals)
{
    caret = std::clamp(caret, 0, int(oldText.size()));
    const QString value = oldText.left(caret) + typed + oldText.mid(caret);

    const qsizetype blank = spec.indexOf(QLatin1Char(' '));
    // Only the kind ignores case; the rest keeps its own, since it can be a set of characters.
    const QString kind = (blank < 0 ? spec : spec.left(blank)).toUpper();
    const QString rest = blank < 0 ? QString() : spec.mid(blank + 1);

    if (kind == QLatin1String("NUMBER") || kind == QLatin1String("DOUBLE"))
        return TypedNumberFits(value, rest, width, decimals);

    if (width > 0 && GbkLength(value) > width)
        return false;
    if (kind == QLatin1String("STRING"))
        return TypedStringFits(value, rest);
    if (kind == QLatin1String("MDBSTRING"))
        return RemoveChars(value, kTypedForbidden) == value;
    if (kind == QLatin1String("CLASSNOSTRING")) {
        for (QChar c : value)
            if (c.unicode() < 0x20 || c.unicode() > 0x7E || kTypedForbidden.contains(c))
                return false;
        return true;
    }
    return true;
}

bool CheckTypedValue(const QString& value, const QString& spec, int width, int decimals)
{
    return CheckTypedValue(value, QString(), 0, spec, width, decimals);
}
