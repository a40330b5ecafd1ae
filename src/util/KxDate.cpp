/*
 * Converts, checks, words and counts dates that travel as digit codes. Strict readers turn a code
 * into a QDate that is invalid when the code is bad, and writing an invalid date gives an empty
 * text, so a failure passes through the day steps without a check at each stage. Lenient readers
 * pull the parts into range or fall back to today. Nothing is kept between calls; the current date
 * and time come from KxClock.
 */
#include "KxDate.h"

#include "KxClock.h"
#include "KxNumber.h"
#include "KxText.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <vector>

namespace {

const QDate kOleEpoch(1899, 12, 30);

// A date code of exactly eight digits as a date; invalid otherwise.
QDate DateFromCode(const QString& code)
{
    int y = 0, m = 0, d = 0;
    if (!ParseDateCode(code, y, m, d))
        return QDate();
    return QDate(y, m, d);
}

QString DateToCode(const QDate& date)
{
    return date.isValid() ? MakeYmdText(date.year(), date.month(), date.day()) : QString();
}

// A date code read leniently: month within 1-12, day within the month.
QDate DateClamped(const QString& code)
{
    // QDate has no year 0, so the year starts at 1. The month is clamped before it reaches
    // GetDaysInMonth, whose -1 for a bad month would give std::clamp an upper bound below its
    // lower one.
    const int y = std::max(1, TextToInt(code.left(4)));
    const int m = std::clamp(TextToInt(code.mid(4, 2)), 1, 12);
    const int d = std::clamp(TextToInt(code.mid(6, 2)), 1, GetDaysInMonth(y, m));
    return QDate(y, m, d);
}

// The parts of a date code in the word form.
QString DateWords(const QString& code, int fromPart)
{
    static const char16_t* const words[] = {u"年", u"月", u"日"};
    QString out;
    const int parts = int(code.size()) == 8 ? 3 : int(code.size()) == 6 ? 2 : 1;
    for (int p = fromPart; p < parts; ++p) {
        const QString part = p == 0 ? code.left(4) : code.mid(2 + 2 * p, 2);
        out += part + QString::fromUtf16(words[p]);
    }
    return out;
}

bool DateIsCode(const QString& code)
{
    return (code.size() == 4 || code.size() == 6 || code.size() == 8) && IsDigitsOnly(code);
}

} // namespace

bool ParseDateCode(const QString& code, int& year, int& month, int& day)
{
    // The parts are stored before the test, so the caller's variables change even when the result
    // is FALSE; a TRUE result does not say that the month or day exists.
    year = TextToInt(code.left(4));
    month = TextToInt(code.mid(4, 2));
    day = TextToInt(code.mid(6, 2));
    return code.size() == 8 && IsDigitsOnly(code);
}

int ValidateDateText(QString& text)
{
    // Longer texts pass too, but only the first eight characters are read, and success rewrites
    // the text from them. On failure the text stays as it was.
    if (text.size() < 8)
        return -1;
    const int y = TextToInt(text.left(4));
    const int m = TextToInt(text.mid(4, 2));
    const int d = TextToInt(text.mid(6, 2));
    if (y < 1900)
        return -2;
    if (m < 1 || m > 12)
        return -3;
    if (d < 1 || d > GetDaysInMonth(y, m))
        return -4;
    text = QString::number(y * 10000 + m * 100 + d);
    return 0;
}

QString FormatDateText(const QString& code, const QString& separator)
{
    if (!DateIsCode(code))
        return code;
    if (separator.isEmpty())
        return DateWords(code, 0);
    QString out = code.left(4);
    for (int i = 4; i < code.size(); i += 2)
        out += separator + code.mid(i, 2);
    return out;
}

QString FormatDateRangeText(const QString& from, const QString& to, const QString& separator, int complete)
{
    QString f = TrimChars(from);
    QString t = TrimChars(to);
    if (f.isEmpty() || t.isEmpty())
        return FormatDateText(f.isEmpty() ? t : f, separator);
    // A four-digit code gains its month first and then, if the other code has a day, meets the
    // next test and gains a day too: "2024" to "20240315" starts at "20240101", while a closing
    // "2024" becomes "202412" and then "20241231".
    if (complete && DateIsCode(f) && DateIsCode(t) && f.size() != t.size()) {
        const int length = int(std::max(f.size(), t.size()));
        if (f.size() == 4)
            f += QStringLiteral("01");
        if (f.size() == 6 && length == 8)
            f += QStringLiteral("01");
        if (t.size() == 4)
            t += QStringLiteral("12");
        if (t.size() == 6 && length == 8)
            t += QString::number(GetDaysInMonth(t.left(4).toInt(), t.mid(4, 2).toInt()));
    }
    if (f == t)
        return FormatDateText(f, separator);
    const QString tilde = QStringLiteral("～");
    if (!separator.isEmpty() || !DateIsCode(f) || !DateIsCode(t) || f.size() != t.size())
        return FormatDateText(f, separator) + tilde + FormatDateText(t, separator);
    // Word form: leave out what the end shares with the start.
    int shared = 0;
    // Equal codes have returned already, so something differs here: with the same year and month
    // only the end's day is written (2), with the same year alone its month and any day (1).
    if (f.size() >= 6 && f.left(4) == t.left(4))
        shared = (f.size() == 8 && f.left(6) == t.left(6)) ? 2 : 1;
    return DateWords(f, 0) + tilde + DateWords(t, shared);
}

QString MakeYmdText(int year, int month, int day)
{
    QString s = QString::asprintf("%04d%02d", year, month);
    if (day > 0)
        s += QString::asprintf("%02d", day);
    return s;
}

int GetDaysInMonth(int year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return -1;
    if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0))
        return 29;
    return days[month - 1];
}

int GetDaysBetweenDates(const QString& first, const QString& second, bool thirtyDayMonths)
{
    if (first.size() != 8 || second.size() != 8)
        return -1;
    const QDate a = DateFromCode(first);
    const QDate b = DateFromCode(second);
    if (!a.isValid() || !b.isValid() || a > b)
        return -1;
    if (!thirtyDayMonths)
        return int(a.daysTo(b));
    // Day 31 counts as day 30 at both ends: "20240131" to "20240301" gives 0 + 60 + 1 - 30 = 31.
    return (b.year() - a.year()) * 360 + (b.month() - a.month()) * 30 + std::min(b.day(), 30)
           - std::min(a.day(), 30);
}

QString GetNextDateCode(const QString& code)
{
    if (code.size() == 8)
        return DateToCode(DateFromCode(code).addDays(1));
    if (code.size() == 6 && IsDigitsOnly(code)) {
        // The step starts from the first of the month, a day every month has: "202412" leads to
        // 2025-01-01, cut to "202501".
        const QDate d(code.left(4).toInt(), code.mid(4, 2).toInt(), 1);
        return d.isValid() ? DateToCode(d.addMonths(1)).left(6) : QString();
    }
    return QString();
}

QString GetPrevDateCode(const QString& code)
{
    if (code.size() == 8)
        return DateToCode(DateFromCode(code).addDays(-1));
    if (code.size() == 6 && IsDigitsOnly(code)) {
        const QDate d(code.left(4).toInt(), code.mid(4, 2).toInt(), 1);
        return d.isValid() ? DateToCode(d.addMonths(-1)).left(6) : QString();
    }
    return QString();
}

QString NormalizeDateCode(const QString& code)
{
    const QString today = DateToCode(KxClock::Today());
    const QString c = TrimChars(code);
    QString full;
    if (c.size() < 4)
        full = today;
    else if (c.size() < 6)
        full = c.left(4) + today.mid(4);
    else if (c.size() < 8)
        full = c.left(6) + today.mid(6);
    else
        full = c.left(8);
    if (!IsDigitsOnly(full))
        return today;
    const int y = full.left(4).toInt();
    const int m = full.mid(4, 2).toInt();
    if (m < 1 || m > 12 || y < 1)
        return today;
    // When today is the 31st, "202402" has been filled to "20240231" and comes out as "20240229".
    // The month test above must come first, or the upper bound could be -1.
    const int d = std::clamp(full.mid(6, 2).toInt(), 1, GetDaysInMonth(y, m));
    return MakeYmdText(y, m, d);
}

void DateDifference(const QString& first, const QString& second, int& months, int& totalDays, int& remainingDays)
{
    QDate a = DateClamped(first);
    QDate b = DateClamped(second);
    const bool backwards = b < a;
    if (backwards)
        std::swap(a, b);
    const int total = int(a.daysTo(b));
    int rest = total;
    int whole = 0;
    QDate cursor = a;
    // Example: 2023-01-15 to 2024-03-20 is 430 days. One year of 365 leaves 65, then January's 31
    // and February's 29 leave 5, so the result is 14 months and 5 days.
    for (;;) {
        const int year = int(cursor.daysTo(cursor.addYears(1)));
        if (year > rest)
            break;
        rest -= year;
        whole += 12;
        cursor = cursor.addYears(1);
    }
    for (;;) {
        const int month = cursor.daysInMonth();
        if (month > rest)
            break;
        rest -= month;
        ++whole;
        // The cursor moves by days, not by calendar month: from 2024-01-31 January's 31 days lead
        // to 2024-03-02, so the next step takes March's length.
        cursor = cursor.addDays(month);
    }
    const int sign = backwards ? -1 : 1;
    months = sign * whole;
    totalDays = sign * total;
    remainingDays = sign * rest;
}

QString FormatAge(int months, int days)
{
    QString out;
    if (std::abs(months) >= 12)
        out += QString::asprintf("%d年", months / 12);
    if (months % 12 >= 1)
        out += QString::asprintf("%d月", months % 12);
    if (days > 0)
        out += QString::asprintf("%d天", days);
    return out;
}

QString FormatCurrentTime(const QString& pattern)
{
    const QDateTime now = KxClock::Now();
    std::tm tm{};
    tm.tm_year = now.date().year() - 1900;
    tm.tm_mon = now.date().month() - 1;
    tm.tm_mday = now.date().day();
    tm.tm_hour = now.time().hour();
    tm.tm_min = now.time().minute();
    tm.tm_sec = now.time().second();
    // QDate numbers Monday 1 to Sunday 7, while tm counts from Sunday as 0, so 7 has to wrap.
    tm.tm_wday = now.date().dayOfWeek() % 7;
    tm.tm_yday = now.date().dayOfYear() - 1;
    tm.tm_isdst = -1;
    const QByteArray format = pattern.toUtf8();
    if (format.isEmpty())
        return QString();
    std::vector<char> buffer(format.size() * 8 + 64);
    // strftime returns 0 both for a buffer that is too small and for an empty result, so the
    // retries, each with four times the room, are bounded; after the fourth the text is empty.
    for (int attempt = 0; attempt < 4; ++attempt) {
        const size_t n = std::strftime(buffer.data(), buffer.size(), format.constData(), &tm);
        if (n > 0)
            return QString::fromUtf8(buffer.data(), qsizetype(n));
        buffer.resize(buffer.size() * 4);
    }
    return QString();
}

QString OleDateToCode(const QDate& date)
{
    return DateToCode(date);
}

QString OleDateToCode(double oleDate)
{
    if (!std::isfinite(oleDate))
        return QString();
    // Truncating toward zero drops the time of day on both sides of the epoch: 45296.75 is
    // 2024-01-05 and -1.25 is 1899-12-29, where rounding down would give the 28th. The finite test
    // comes first because converting NaN or infinity to an integer is undefined.
    return DateToCode(kOleEpoch.addDays((long long)std::trunc(oleDate)));
}

bool DateCodeToOleDate(const QString& code, QDate& date)
{
    date = DateFromCode(code);
    return date.isValid();
}

bool DateCodeToOleDate(const QString& code, double& oleDate)
{
    const QDate d = DateFromCode(code);
    // On FALSE the output keeps its old value, unlike the QDate form, which stores an invalid
    // date.
    if (!d.isValid())
        return false;
    oleDate = double(kOleEpoch.daysTo(d));
    return true;
}
