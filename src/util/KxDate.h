#pragma once
// Dates as the suite passes them around: a day is an eight-digit code "YYYYMMDD", a month a
// six-digit code "YYYYMM", a year four digits; times are written "%Y%m%d%H%M%S". Today and
// now come from KxClock, so that tests can fix them.

#include <QDate>
#include <QString>

// Splits an eight-digit date code into year, month and day (a part that is not a number
// reads 0). TRUE when the code is eight digits.
bool ParseDateCode(const QString& code, int& year, int& month, int& day);
// Checks an eight-digit date text (year from 1900, month 1-12, day within the month) and on
// success rewrites it as the number year × 10000 + month × 100 + day and returns 0;
// -1 shorter than 8 characters, -2 year before 1900, -3 bad month, -4 bad day.
int ValidateDateText(QString& text);
// Display text of a date code of four, six or eight digits: with an empty separator 年, 月
// and 日 follow year, month and day ("2024年01月05日"); otherwise the separator stands
// between them ("2024.01.05"). Any other text comes back unchanged.
QString FormatDateText(const QString& code, const QString& separator = QString());
// Display text of the period between two date codes of four, six or eight digits, joined by
// "～". In the word form (empty separator) a shared year or year and month is not repeated
// ("2024年01月05日～20日", "2024年01月～03月"); one code alone or two equal codes give one
// date. With `complete` set, when the two codes differ in length the shorter is completed to
// the first (from) or last (to) month or day of the range.
QString FormatDateRangeText(const QString& from, const QString& to, const QString& separator = QString(),
                            int complete = 0);
// The four-digit year and two-digit month, with the two-digit day when day > 0.
QString MakeYmdText(int year, int month, int day = -1);
// Days of the month by the Gregorian rule; -1 for a month outside 1-12.
int GetDaysInMonth(int year, int month);
// Days from the first eight-digit date to the second (every month 30 days with
// `thirtyDayMonths`); 0 when equal, -1 when a code is not eight characters, is not a date, or
// the first is later.
int GetDaysBetweenDates(const QString& first, const QString& second, bool thirtyDayMonths = false);
// The day after (before) an eight-digit date code, the month after (before) a six-digit
// month code; empty for anything else.
QString GetNextDateCode(const QString& code);
QString GetPrevDateCode(const QString& code);
// An eight-digit date code from a full or partial one: a missing day, or month and day, are
// today's; fewer than four characters give today. A day past the month's end becomes its
// last day; a text that still is no date gives today.
QString NormalizeDateCode(const QString& code);
// Age from the first date code to the second: whole months (years stepped first at 365 or
// 366 days, then months at their own lengths), the total days and the days left over. All
// three are negative when the second date comes first. Months are read within 1-12 and days
// within the month's length, so a six-digit month code counts as its first day.
void DateDifference(const QString& first, const QString& second, int& months, int& totalDays, int& remainingDays);
inline void DateDiff(const QString& first, const QString& second, int& months, int& totalDays, int& remainingDays)
{
    DateDifference(first, second, months, totalDays, remainingDays);
}
// "%d年" with months / 12 when there are 12 months or more (either sign), then "%d月" with
// the months left when at least 1, then "%d天" with the days when above 0.
QString FormatAge(int months, int days);
inline QString FormatAgeText(int months, int days) { return FormatAge(months, days); }
// The current local time (KxClock) in a strftime pattern: "%Y%m%d", "%Y%m%d%H%M%S",
// "%Y年%m月%d日%H时%M分".
QString FormatCurrentTime(const QString& pattern);
// Date values of the automation world (days since 1899-12-30) and calendar dates to and
// from eight-digit codes; an invalid date gives an empty code, a bad code FALSE.
QString OleDateToCode(const QDate& date);
QString OleDateToCode(double oleDate);
bool DateCodeToOleDate(const QString& code, QDate& date);
bool DateCodeToOleDate(const QString& code, double& oleDate);
