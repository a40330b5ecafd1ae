// The functions the calculator knows itself. Text functions count GBK bytes (a Chinese
// character is two) and never split a character; dates are eight-digit codes (YYYYMMDD).

#include "Caculate.h"
#include "KxClock.h"
#include "KxDate.h"
#include "KxExprParser.h"
#include "KxGbk.h"
#include "KxNumber.h"
#include "KxText.h"

#include <cmath>

namespace {

using KxBuiltIn = bool (*)(KxExprParser&, KxCalcValue&);

bool FnIif(KxExprParser& p, KxCalcValue& v)
{
    if (!p.CheckCount(3, 3))
        return false;
    double c = 0;
    if (!p.ArgumentNumber(0, c))
        return false;
    // Only the branch taken is evaluated.
    return p.Argument(c != 0 ? 1 : 2, v);
}

// caseif (x, b0 .. bn, y0 .. yn): the sum over the brackets from b0 upward, while x lies
// above a bracket's start, of the part of x in the bracket times its value; the last bracket
// has no end. caseone gives the value of the bracket that holds x (0 below b0).
bool CaseBrackets(KxExprParser& p, KxCalcValue& v, bool sum)
{
    const int count = p.ArgumentCount();
    if (count < 3 || count % 2 == 0)
        return p.Fail(KXCALC_TOO_FEW_ARGUMENTS);
    const int brackets = (count - 1) / 2;
    double x = 0;
    if (!p.ArgumentNumber(0, x))
        return false;
    QList<double> starts;
    for (int i = 0; i < brackets; ++i) {
        double b = 0;
        if (!p.ArgumentNumber(1 + i, b))
            return false;
        starts.append(b);
    }
    double total = 0;
    for (int i = 0; i < brackets && x > starts.at(i); ++i) {
        double y = 0;
        if (!p.ArgumentNumber(1 + brackets + i, y))
            return false;
        if (sum) {
            const double top = i + 1 < brackets ? std::min(x, starts.at(i + 1)) : x;
            total += (top - starts.at(i)) * y;
        } else {
            total = y;
        }
    }
    if (!std::isfinite(total))
        return p.Fail(KXCALC_OVERFLOW);
    v = KxCalcValue::NumberText(QString::asprintf("%lf", total));
    v.number = total;
    v.hasNumber = true;
    return true;
}

bool FnCaseIf(KxExprParser& p, KxCalcValue& v) { return CaseBrackets(p, v, true); }
bool FnCaseOne(KxExprParser& p, KxCalcValue& v) { return CaseBrackets(p, v, false); }

// A whole number from an argument, within what an int holds.
bool IntArgument(KxExprParser& p, int n, int& value)
{
    double d = 0;
    if (!p.ArgumentNumber(n, d))
        return false;
    if (d > 2147483647.0 || d < -2147483648.0)
        return p.Fail(KXCALC_BAD_ARGUMENT);
    value = int(d);
    return true;
}

bool FnLen(KxExprParser& p, KxCalcValue& v)
{
    QString s;
    if (!p.CheckCount(1, 1) || !p.ArgumentText(0, s))
        return false;
    v = KxCalcValue::Number(GbkLength(s));
    return true;
}

// left and right (text, bytes): whole characters from one end.
bool GbkCut(KxExprParser& p, KxCalcValue& v, QString (*cut)(const QString&, int))
{
    QString s;
    int n = 0;
    if (!p.CheckCount(2, 2) || !p.ArgumentText(0, s) || !IntArgument(p, 1, n))
        return false;
    v = KxCalcValue::Text(cut(s, std::max(n, 0)));
    return true;
}

bool FnLeft(KxExprParser& p, KxCalcValue& v) { return GbkCut(p, v, GbkLeft); }
bool FnRight(KxExprParser& p, KxCalcValue& v) { return GbkCut(p, v, GbkRight); }

// mid (text, first byte from 1 [, bytes]).
bool FnMid(KxExprParser& p, KxCalcValue& v)
{
    QString s;
    int from = 1;
    int n = -1;
    if (!p.CheckCount(2, 3) || !p.ArgumentText(0, s) || !IntArgument(p, 1, from))
        return false;
    if (p.ArgumentCount() > 2) {
        if (!IntArgument(p, 2, n))
            return false;
        n = std::max(n, 0);
    }
    v = KxCalcValue::Text(from < 1 ? GbkLeft(s, n < 0 ? GbkLength(s) : n) : GbkMid(s, from - 1, n));
    return true;
}

bool TrimWith(KxExprParser& p, KxCalcValue& v, int sides)
{
    QString s;
    if (!p.CheckCount(1, 1) || !p.ArgumentText(0, s))
        return false;
    int first = 0;
    int last = int(s.size());
    if (sides & 1) {
        while (first < last && KxBlankChars().contains(s.at(first)))
            ++first;
    }
    if (sides & 2) {
        while (last > first && KxBlankChars().contains(s.at(last - 1)))
            --last;
    }
    v = KxCalcValue::Text(s.mid(first, last - first));
    return true;
}

bool FnTrim(KxExprParser& p, KxCalcValue& v) { return TrimWith(p, v, 3); }
bool FnLTrim(KxExprParser& p, KxCalcValue& v) { return TrimWith(p, v, 1); }
bool FnRTrim(KxExprParser& p, KxCalcValue& v) { return TrimWith(p, v, 2); }

// str (number [, decimals]): the number as text, with up to six decimals or exactly the
// given number of decimals.
bool FnStr(KxExprParser& p, KxCalcValue& v)
{
    double x = 0;
    if (!p.CheckCount(1, 2) || !p.ArgumentNumber(0, x))
        return false;
    if (p.ArgumentCount() < 2) {
        v = KxCalcValue::Text(DoubleToText(x));
        return true;
    }
    int decimals = 0;
    if (!IntArgument(p, 1, decimals))
        return false;
    if (decimals < 0 || decimals > 15)
        return p.Fail(KXCALC_BAD_ARGUMENT);
    v = KxCalcValue::Text(QString::number(RoundDouble(x, decimals), 'f', decimals));
    return true;
}

// val (text): the number the text holds, 0 when it holds none.
bool FnVal(KxExprParser& p, KxCalcValue& v)
{
    QString s;
    if (!p.CheckCount(1, 1) || !p.ArgumentText(0, s))
        return false;
    v = KxCalcValue::Number(TextToDouble(TrimChars(s)));
    return true;
}

// num (number): the whole number in Chinese digits, digit by digit (12 gives 一二).
bool FnNum(KxExprParser& p, KxCalcValue& v)
{
    int n = 0;
    if (!p.CheckCount(1, 1) || !IntArgument(p, 0, n))
        return false;
    v = KxCalcValue::Text(NumberToChineseDigits(n));
    return true;
}

bool OneNumber(KxExprParser& p, double& x)
{
    return p.CheckCount(1, 1) && p.ArgumentNumber(0, x);
}

bool FnAbs(KxExprParser& p, KxCalcValue& v)
{
    double x = 0;
    if (!OneNumber(p, x))
        return false;
    v = KxCalcValue::Number(std::fabs(x));
    return true;
}

// int (number): the largest whole number not above it.
bool FnInt(KxExprParser& p, KxCalcValue& v)
{
    double x = 0;
    if (!OneNumber(p, x))
        return false;
    v = KxCalcValue::Number(std::floor(x));
    return true;
}

// round (number [, decimals]): halves away from zero.
bool FnRound(KxExprParser& p, KxCalcValue& v)
{
    double x = 0;
    int decimals = 0;
    if (!p.CheckCount(1, 2) || !p.ArgumentNumber(0, x))
        return false;
    if (p.ArgumentCount() > 1 && !IntArgument(p, 1, decimals))
        return false;
    if (decimals > 15)
        decimals = 15;
    v = KxCalcValue::Number(RoundDouble(x, decimals));
    return true;
}

bool Extreme(KxExprParser& p, KxCalcValue& v, bool largest)
{
    if (!p.CheckCount(1, -1))
        return false;
    double best = 0;
    for (int i = 0; i < p.ArgumentCount(); ++i) {
        double x = 0;
        if (!p.ArgumentNumber(i, x))
            return false;
        if (i == 0 || (largest ? x > best : x < best))
            best = x;
    }
    v = KxCalcValue::Number(best);
    return true;
}

bool FnMax(KxExprParser& p, KxCalcValue& v) { return Extreme(p, v, true); }
bool FnMin(KxExprParser& p, KxCalcValue& v) { return Extreme(p, v, false); }

bool FnSqrt(KxExprParser& p, KxCalcValue& v)
{
    double x = 0;
    if (!OneNumber(p, x))
        return false;
    if (x < 0)
        return p.Fail(KXCALC_BAD_ARGUMENT);
    v = KxCalcValue::Number(std::sqrt(x));
    return true;
}

bool FnPower(KxExprParser& p, KxCalcValue& v)
{
    double x = 0;
    double y = 0;
    if (!p.CheckCount(2, 2) || !p.ArgumentNumber(0, x) || !p.ArgumentNumber(1, y))
        return false;
    const double r = std::pow(x, y);
    if (std::isnan(r))
        return p.Fail(KXCALC_BAD_ARGUMENT);
    if (!std::isfinite(r))
        return p.Fail(KXCALC_OVERFLOW);
    v = KxCalcValue::Number(r);
    return true;
}

bool FnToday(KxExprParser& p, KxCalcValue& v)
{
    if (!p.CheckCount(0, 0))
        return false;
    v = KxCalcValue::Text(KxClock::Today().toString(QStringLiteral("yyyyMMdd")));
    return true;
}

// year, month, day (date code): a part of an eight-digit date code (year and month also of
// a six-digit month code).
bool DatePart(KxExprParser& p, KxCalcValue& v, int part)
{
    QString s;
    if (!p.CheckCount(1, 1) || !p.ArgumentText(0, s))
        return false;
    s = TrimChars(s);
    const bool shortCode = s.size() == 6 && part < 2;
    if ((s.size() != 8 && !shortCode) || !IsDigitsOnly(s))
        return p.Fail(KXCALC_BAD_ARGUMENT);
    static const int from[] = {0, 4, 6};
    static const int len[] = {4, 2, 2};
    v = KxCalcValue::Number(s.mid(from[part], len[part]).toInt());
    return true;
}

bool FnYear(KxExprParser& p, KxCalcValue& v) { return DatePart(p, v, 0); }
bool FnMonth(KxExprParser& p, KxCalcValue& v) { return DatePart(p, v, 1); }
bool FnDay(KxExprParser& p, KxCalcValue& v) { return DatePart(p, v, 2); }

// days (first date, second date [, 30-day months]): the days from the first date to the
// second, -1 when a date is not eight characters or the first comes later.
bool FnDays(KxExprParser& p, KxCalcValue& v)
{
    QString a;
    QString b;
    double thirty = 0;
    if (!p.CheckCount(2, 3) || !p.ArgumentText(0, a) || !p.ArgumentText(1, b))
        return false;
    if (p.ArgumentCount() > 2 && !p.ArgumentNumber(2, thirty))
        return false;
    v = KxCalcValue::Number(GetDaysBetweenDates(TrimChars(a), TrimChars(b), thirty != 0));
    return true;
}

// changeday (date code [, separator]): the display text of a date code; without a
// separator 年, 月 and 日 follow the parts.
bool FnChangeDay(KxExprParser& p, KxCalcValue& v)
{
    QString code;
    QString separator;
    if (!p.CheckCount(1, 2) || !p.ArgumentText(0, code))
        return false;
    if (p.ArgumentCount() > 1 && !p.ArgumentText(1, separator))
        return false;
    v = KxCalcValue::Text(FormatDateText(TrimChars(code), separator));
    return true;
}

struct KxBuiltInEntry
{
    const char* name;
    KxBuiltIn function;
};

const KxBuiltInEntry kBuiltIns[] = {
    {"iif", FnIif},         {"caseif", FnCaseIf}, {"caseone", FnCaseOne}, {"len", FnLen},
    {"left", FnLeft},       {"right", FnRight},   {"mid", FnMid},         {"trim", FnTrim},
    {"ltrim", FnLTrim},     {"rtrim", FnRTrim},   {"str", FnStr},         {"val", FnVal},
    {"num", FnNum},         {"abs", FnAbs},       {"int", FnInt},         {"round", FnRound},
    {"max", FnMax},         {"min", FnMin},       {"sqrt", FnSqrt},       {"power", FnPower},
    {"today", FnToday},     {"year", FnYear},     {"month", FnMonth},     {"day", FnDay},
    {"days", FnDays},       {"changeday", FnChangeDay},
};

} // namespace

bool KxExprParser::CallBuiltIn(const QString& name, int open, int close, KxCalcValue& v, bool& known)
{
    const QString lower = name.toLower();
    for (const KxBuiltInEntry& entry : kBuiltIns) {
        if (lower == QLatin1String(entry.name)) {
            known = true;
            m_args = KxSplitArguments(m_text, open + 1, close);
            return entry.function(*this, v);
        }
    }
    known = false;
    return false;
}

QStringList CCaculate::FunctionNames()
{
    QStringList names;
    for (const KxBuiltInEntry& entry : kBuiltIns)
        names.append(QLatin1String(entry.name));
    return names;
}
