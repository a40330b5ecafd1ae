#include "KxNumber.h"

#include "KxGbk.h"
#include "KxText.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <limits>
#include <system_error>

namespace {

// The parts of a number text that IsNumberText accepted.
struct NumberParts
{
    bool negative = false;
    QString whole;    // digits before the "."
    QString fraction; // digits after it
};

NumberParts NumberSplit(const QString& text)
{
    NumberParts p;
    int i = 0;
    if (i < text.size() && text.at(i) == QLatin1Char('-')) {
        p.negative = true;
        ++i;
    }
    const qsizetype dot = text.indexOf(QLatin1Char('.'), i);
    if (dot < 0) {
        p.whole = text.mid(i);
    } else {
        p.whole = text.mid(i, dot - i);
        p.fraction = text.mid(dot + 1);
    }
    return p;
}

// Integer value of a digit run, saturated at the limits of the type.
template <class T>
T NumberFromDigits(const QString& digits, bool negative)
{
    const long double limit = negative ? -(long double)std::numeric_limits<T>::min()
                                       : (long double)std::numeric_limits<T>::max();
    long double v = 0;
    for (QChar c : digits) {
        v = v * 10 + (c.unicode() - '0');
        if (v > limit) {
            v = limit;
            break;
        }
    }
    return negative ? T(-v) : T(v);
}

template <class T>
T NumberTextToInteger(const QString& text, T blankValue)
{
    const QString t = TrimChars(text);
    if (t.isEmpty())
        return blankValue;
    if (!IsNumberText(t))
        return 0;
    const NumberParts p = NumberSplit(t);
    if (p.whole.isEmpty())
        return 0; // "-", "." and ".5" hold no whole number to read
    return NumberFromDigits<T>(p.whole, p.negative);
}

// Reads an integer the way "%d" does: leading blanks, a sign, digits; 0 when there is none.
long long NumberScanInt(const QString& text, bool* ok = nullptr)
{
    int i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    const int start = i;
    while (i < text.size() && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9'))
        ++i;
    if (ok)
        *ok = i > start;
    if (i == start)
        return 0;
    return NumberFromDigits<int>(text.mid(start, i - start), negative);
}

// "1234567" → "1,234,567".
QString NumberGroupThousands(const QString& digits)
{
    QString out;
    const int n = int(digits.size());
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += QLatin1Char(',');
        out += digits.at(i);
    }
    return out;
}

const char16_t* const kAmountDigits = u"零壹贰叁肆伍陆柒捌玖";

// Words of 1..9999: zeros inside collapse to one "零", none at either end.
QString AmountSection4(int n)
{
    static const char16_t* const units[] = {u"仟", u"佰", u"拾", u""};
    const int d[4] = {n / 1000, n / 100 % 10, n / 10 % 10, n % 10};
    QString out;
    bool started = false;
    bool zero = false;
    for (int k = 0; k < 4; ++k) {
        if (d[k] == 0) {
            zero = started;
            continue;
        }
        if (zero)
            out += QChar(kAmountDigits[0]);
        zero = false;
        out += QChar(kAmountDigits[d[k]]);
        out += QString::fromUtf16(units[k]);
        started = true;
    }
    return out;
}

// Words of 1..99999999 with 万.
QString AmountSection8(long long n)
{
    const int high = int(n / 10000);
    const int low = int(n % 10000);
    QString out;
    if (high > 0)
        out = AmountSection4(high) + QStringLiteral("万");
    if (low > 0) {
        if (high > 0 && low < 1000)
            out += QStringLiteral("零");
        out += AmountSection4(low);
    }
    return out;
}

// Words of any positive whole number, 亿 by 亿.
QString AmountWholeWords(long long n)
{
    if (n < 100000000LL)
        return AmountSection8(n);
    const long long high = n / 100000000LL;
    const long long low = n % 100000000LL;
    QString out = AmountWholeWords(high) + QStringLiteral("亿");
    if (low > 0) {
        if (low < 10000000LL)
            out += QStringLiteral("零");
        out += AmountSection8(low);
    }
    return out;
}

} // namespace

bool IsNumberText(const QString& text, int intDigits, int decimals)
{
    int i = 0;
    if (i < text.size() && text.at(i) == QLatin1Char('-'))
        ++i;
    int before = 0;
    int after = 0;
    bool dot = false;
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('.')) {
            if (dot)
                return false;
            dot = true;
        } else if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            (dot ? after : before)++;
        } else {
            return false;
        }
    }
    if (intDigits >= 0 && before > intDigits)
        return false;
    if (decimals >= 0 && (after > decimals || (decimals == 0 && dot)))
        return false;
    return true;
}

int TextToInt(const QString& text, int blankValue)
{
    return NumberTextToInteger<int>(text, blankValue);
}

long TextToLong(const QString& text, long blankValue)
{
    return NumberTextToInteger<long>(text, blankValue);
}

double TextToDouble(const QString& text)
{
    const QString t = TrimChars(text);
    if (t.isEmpty() || !IsNumberText(t))
        return 0;
    const NumberParts p = NumberSplit(t);
    if (p.whole.isEmpty() && p.fraction.isEmpty())
        return 0;
    const QString plain = (p.negative ? QStringLiteral("-") : QString())
                          + (p.whole.isEmpty() ? QStringLiteral("0") : p.whole) + QLatin1Char('.')
                          + (p.fraction.isEmpty() ? QStringLiteral("0") : p.fraction);
    return plain.toDouble();
}

QString IntToText(int value)
{
    return QString::number(value);
}

QString DoubleToText(double value)
{
    // Below 1e9 a text of six places has at most 15 digits, so the double read back from it
    // writes the same text: one correctly rounded writing of the nudged value does the work
    // of the rounding, the reading and the second writing. Tables write amounts by the million.
    if (std::isfinite(value) && std::fabs(value) < 1e9) {
        char text[64];
        const double nudged = value + (value < 0 ? -1e-10 : 1e-10);
        const auto written = std::to_chars(text, text + sizeof text, nudged, std::chars_format::fixed, 6);
        if (written.ec == std::errc()) {
            const char* end = written.ptr;
            while (end[-1] == '0')
                --end;
            if (end[-1] == '.')
                --end;
            const qsizetype length = end - text;
            if (length == 2 && text[0] == '-' && text[1] == '0')
                return QStringLiteral("0");
            return QString::fromLatin1(text, length);
        }
    }
    QString s = QString::asprintf("%.6f", RoundDouble(value, 6));
    if (s.contains(QLatin1Char('.')))
        s = TrimTrailingChars(TrimTrailingChars(s, QStringLiteral("0")), QStringLiteral("."));
    if (s == QLatin1String("-0"))
        s = QStringLiteral("0");
    return s;
}

QString FormatNumber(double value, int width, int minDecimals, int maxDecimals, bool blankZero, const QString& unit)
{
    minDecimals = std::max(0, minDecimals);
    maxDecimals = std::max(minDecimals, std::min(maxDecimals, 15));
    const double rounded = RoundDouble(value, maxDecimals);
    if (blankZero && CompareToZero(rounded) == 0)
        return QString();

    QString s = QString::asprintf("%.*f", maxDecimals, std::fabs(rounded));
    QString whole = s;
    QString fraction;
    const qsizetype dot = s.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        whole = s.left(dot);
        fraction = s.mid(dot + 1);
        while (fraction.size() > minDecimals && fraction.endsWith(QLatin1Char('0')))
            fraction.chop(1);
    }
    // A value that rounds to zero carries no sign.
    const bool negative = rounded < 0 && !RemoveChars(whole + fraction, QStringLiteral("0")).isEmpty();
    s = (negative ? QStringLiteral("-") : QString()) + NumberGroupThousands(whole);
    if (!fraction.isEmpty())
        s += QLatin1Char('.') + fraction;

    const QString u = TrimChars(unit);
    if (!u.isEmpty())
        s = u + s;
    if (width > 0) {
        const int len = GbkLength(s);
        if (len > width)
            return QString(width, QLatin1Char('*'));
        s = QString(width - len, QLatin1Char(' ')) + s;
    }
    return s;
}

QString FormatIntNumber(int value, int width, bool blankZero, const QString& unit)
{
    return FormatNumber(value, width, 0, 0, blankZero, unit);
}

namespace {

// The value nudged by 1e-10 away from zero.
double NudgedFromZero(double value)
{
    return value + (value < 0 ? -1e-10 : 1e-10);
}

// The nudged value written with `decimals` places and read back (halves away from zero).
double RoundDoubleByText(double value, int decimals)
{
    return QString::asprintf("%.*f", std::min(decimals, 30), NudgedFromZero(value)).toDouble();
}

// The nudged value's fixed text at two places read back (halves to even, as std::to_chars).
double RoundCentsByFixedText(double value)
{
    char text[400];
    const auto written = std::to_chars(text, text + sizeof text, NudgedFromZero(value), std::chars_format::fixed, 2);
    if (written.ec != std::errc())
        return RoundDoubleByText(value, 2);
    double result = 0;
    std::from_chars(text, written.ptr, result);
    return result;
}

// The text roundings at two places to the same bit, computed in binary: amounts are rounded
// to cents after every addition, and the text round trip was most of a large table's time.
// Finite values only; `byText` beyond the range where the binary way is exact.
double RoundCentsInBinary(double value, bool tiesEven, double (*byText)(double))
{
    const double nudged = NudgedFromZero(value);
    const double magnitude = std::fabs(nudged);
    // Below this the cents times two fit a double's integers (2^52), so `scaled` keeps its
    // halves and the error of the product stays under a quarter; above it the text way decides.
    if (!(magnitude < 4.0e13))
        return byText(value);
    // magnitude * 100 == scaled + error exactly; the error decides a tie of `scaled` alone.
    const double scaled = magnitude * 100.0;
    const double error = std::fma(magnitude, 100.0, -scaled);
    double cents = std::floor(scaled);
    const double above = (scaled - cents) - 0.5;
    const bool tie = above == 0 && error == 0;
    if (above > 0 || (above == 0 && error > 0) || (tie && (!tiesEven || std::fmod(cents, 2.0) != 0)))
        cents += 1;
    // The division rounds to the double nearest the cents, as reading their text does.
    const double rounded = cents / 100.0;
    return nudged < 0 ? -rounded : rounded;
}

double RoundCentsAwayByText(double value)
{
    return RoundDoubleByText(value, 2);
}

} // namespace

double RoundDouble(double value, int decimals)
{
    if (decimals < 0 || !std::isfinite(value))
        return value;
    if (decimals == 2)
        return RoundCentsInBinary(value, false, RoundCentsAwayByText);
    return RoundDoubleByText(value, decimals);
}

double RoundToCentsTiesEven(double value)
{
    if (!std::isfinite(value))
        return value;
    return RoundCentsInBinary(value, true, RoundCentsByFixedText);
}

int CompareToZero(double value)
{
    if (value > KX_ZERO_TOLERANCE)
        return 1;
    if (value < -KX_ZERO_TOLERANCE)
        return -1;
    return 0;
}

bool IsAmountEqual(double a, double b)
{
    return std::fabs(a - b) <= KX_EQUAL_TOLERANCE;
}

QString ZeroPadInt(int value, int width)
{
    QString digits = QString::number(std::llabs((long long)value));
    if (width > 0) {
        if (digits.size() > width)
            digits = digits.right(width);
        else
            digits = digits.rightJustified(width, QLatin1Char('0'));
    }
    return value < 0 ? QLatin1Char('-') + digits : digits;
}

bool FormatIntFixedWidth(int value, QString& text, int width, bool keepZero)
{
    if (value == 0 && !keepZero)
        text.clear();
    else
        text = ZeroPadInt(int(std::min<long long>(std::llabs((long long)value), INT_MAX)), width);
    return value >= 0;
}

bool PadNumberText(QString& text, int width)
{
    const long long v = NumberScanInt(text);
    if (v < 0)
        return false;
    if (v == 0) {
        text.clear();
        return false;
    }
    text = ZeroPadInt(int(v), width);
    if (width <= 0)
        return true;
    long long largest = 1;
    for (int i = 0; i < width && largest < LLONG_MAX / 10; ++i)
        largest *= 10;
    return v <= largest - 1;
}

QString PadNumberTextCopy(const QString& text, int width)
{
    QString s = text;
    PadNumberText(s, width);
    return s;
}

bool StepTrailingNumber(QString& text, int step)
{
    int start = int(text.size());
    while (start > 0 && text.at(start - 1) >= QLatin1Char('0') && text.at(start - 1) <= QLatin1Char('9'))
        --start;
    if (start == text.size())
        return false;
    QString run = text.mid(start);
    long long carry = std::llabs((long long)step);
    const bool up = step >= 0;
    // Digit by digit from the right, so that runs of any length keep their width.
    for (int i = int(run.size()) - 1; i >= 0 && carry != 0; --i) {
        long long d = run.at(i).unicode() - '0';
        d += up ? carry % 10 : -(carry % 10);
        carry /= 10;
        if (d > 9) {
            d -= 10;
            ++carry;
        } else if (d < 0) {
            d += 10;
            ++carry;
        }
        run[i] = QChar(char16_t('0' + d));
    }
    if (carry != 0)
        return false;
    text = text.left(start) + run;
    return true;
}

QString NumberToChineseDigits(int value)
{
    static const char16_t digits[] = u"○一二三四五六七八九";
    const QString plain = QString::number(std::llabs((long long)value));
    QString out = value < 0 ? QStringLiteral("负") : QString();
    for (QChar c : plain)
        out += QChar(digits[c.unicode() - '0']);
    return out;
}

QString GetColumnName(int index)
{
    if (index < 0)
        return QString();
    QString name;
    long long n = (long long)index + 1;
    while (n > 0) {
        const int r = int((n - 1) % 26);
        name.prepend(QChar(char16_t('A' + r)));
        n = (n - 1) / 26;
    }
    return name;
}

int GetColumnIndex(const QString& name)
{
    if (name.isEmpty())
        return -1;
    long long n = 0;
    for (QChar c : name) {
        const QChar u = c.toUpper();
        if (u < QLatin1Char('A') || u > QLatin1Char('Z'))
            return -1;
        n = n * 26 + (u.unicode() - 'A' + 1);
        if (n > INT_MAX)
            return -1;
    }
    return int(n - 1);
}

QString GetThousandsPattern(int decimals)
{
    QString s = QStringLiteral("#,##0");
    if (decimals > 0)
        s += QLatin1Char('.') + QString(decimals, QLatin1Char('0'));
    return s;
}

QString GetAmountInWords(double amount)
{
    const double rounded = RoundDouble(std::fabs(amount), 2);
    if (!std::isfinite(rounded) || rounded >= 1e16)
        return QString();
    const long long cents = std::llround(rounded * 100);
    if (cents == 0)
        return QStringLiteral("零元整");
    const long long whole = cents / 100;
    const int jiao = int(cents / 10 % 10);
    const int fen = int(cents % 10);

    QString out = amount < 0 ? QStringLiteral("负") : QString();
    if (whole > 0)
        out += AmountWholeWords(whole) + QStringLiteral("元");
    if (jiao == 0 && fen == 0)
        return out + QStringLiteral("整");
    if (jiao > 0)
        out += QChar(kAmountDigits[jiao]) + QStringLiteral("角");
    else if (whole > 0)
        out += QStringLiteral("零");
    if (fen > 0)
        out += QChar(kAmountDigits[fen]) + QStringLiteral("分");
    else
        out += QStringLiteral("整");
    return out;
}

QString GetBalanceDirectionText(int direction)
{
    if (direction > 0)
        return QStringLiteral("借");
    if (direction < 0)
        return QStringLiteral("贷");
    return QStringLiteral("平");
}
