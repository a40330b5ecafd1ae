#include "KxNumber.h"

#include "KxGbk.h"
#include "KxText.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>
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
    // Flags and counts in text columns are a few plain digits: read without a trimmed copy.
    constexpr qsizetype kPlainDigits = 9;
    if (!text.isEmpty() && text.size() <= kPlainDigits) {
        T value = 0;
        bool plain = true;
        for (const QChar c : text) {
            if (c < u'0' || c > u'9') {
                plain = false;
                break;
            }
            value = value * 10 + T(c.unicode() - u'0');
        }
        if (plain)
            return value;
    }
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
    // Only a sign, digits and at most one point are left: a short text is read as ASCII in the
    // same form as below, a missing whole or fraction as 0 ("-.5", "12.").
    constexpr qsizetype kShortText = 40;
    if (t.size() <= kShortText) {
        char plain[kShortText + 4];
        char* out = plain;
        bool digits = false;
        bool point = false;
        for (const QChar c : t) {
            const char a = char(c.unicode());
            if (a == '.') {
                if (!digits)
                    *out++ = '0';
                point = true;
            } else if (a != '-') {
                digits = true;
            }
            *out++ = a;
        }
        if (!digits)
            return 0;
        if (!point)
            *out++ = '.';
        if (out[-1] == '.')
            *out++ = '0';
        double value = 0;
        if (std::from_chars(plain, out, value).ec == std::errc())
            return value;
    }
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
            // Zero is most of what a voucher's quantities and foreign amounts write: it needs
            // no text of its own.
            if ((length == 2 && text[0] == '-' && text[1] == '0') || (length == 1 && text[0] == '0'))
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

// Powers of ten a double holds exactly.
constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The rounding by decimal text: the shortest text that reads back as `magnitude` (a finite
// non-negative double), rounded at `decimals` places with a half going up, read back.
double RoundMagnitudeByDecimalText(double magnitude, int decimals)
{
    char text[400];
    const auto written = std::to_chars(text, text + sizeof text - 2, magnitude, std::chars_format::fixed);
    if (written.ec != std::errc())
        return QString::asprintf("%.*f", decimals, magnitude).toDouble();
    char* end = written.ptr;
    char* dot = std::find(text, end, '.');
    if (dot == end || end - dot - 1 <= decimals)
        return magnitude; // no more decimals than asked for
    const bool up = dot[1 + decimals] >= '5';
    end = decimals > 0 ? dot + 1 + decimals : dot;
    if (up) {
        // Carry from the last kept digit leftwards; a carry out of the first digit adds a "1".
        char* p = end - 1;
        for (;; --p) {
            if (*p == '.')
                continue;
            if (*p != '9') {
                ++*p;
                break;
            }
            *p = '0';
            if (p == text) {
                std::memmove(text + 1, text, size_t(end - text));
                text[0] = '1';
                ++end;
                break;
            }
        }
    }
    double result = 0;
    std::from_chars(text, end, result);
    return result;
}

} // namespace

double RoundDouble(double value, int decimals)
{
    if (decimals < 0 || !std::isfinite(value))
        return value;
    const double nudged = NudgedFromZero(value);
    const double magnitude = std::fabs(nudged);
    double rounded = 0;
    bool decided = false;
    // In binary while the product keeps its integers and the value lies clearly off a half of
    // the last place: its shortest decimal text then lies on the same side of the half.
    if (decimals <= 15) {
        const double p = kPow10[decimals];
        const double scaled = magnitude * p;
        if (scaled < 4.0e15) {
            const double error = std::fma(magnitude, p, -scaled); // magnitude * p == scaled + error
            const double whole = std::floor(scaled);
            const double offset = ((scaled - whole) - 0.5) + error;
            const double ulp = std::nextafter(magnitude, HUGE_VAL) - magnitude;
            if (std::fabs(offset) > 2 * ulp * p) {
                rounded = (offset > 0 ? whole + 1 : whole) / p;
                decided = true;
            }
        }
    }
    if (!decided)
        rounded = RoundMagnitudeByDecimalText(magnitude, std::min(decimals, 30));
    return nudged < 0 ? -rounded : rounded;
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
