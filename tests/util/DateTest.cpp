// Date codes: checking, display, stepping, distances, ages and the current time.

#include "KxClock.h"
#include "KxDate.h"

#include <gtest/gtest.h>

namespace {

TEST(Date, ValidateDateTextCodesEachFault)
{
    struct Case
    {
        const char* in;
        int result;
        const char* out;
    };
    // The result names the first faulty part: -1 for fewer than eight characters, -2 for the year,
    // -3 for the month and -4 for the day. A year before 1900 or one that is not a number gives
    // -2. The year 1900 has no February 29, being divisible by 100 but not by 400, while 2000 has
    // one. The text changes only when it is longer than eight characters.
    const Case cases[] = {
        {"20240229", 0, "20240229"},  {"20230229", -4, "20230229"}, {"19000228", 0, "19000228"},
        {"19000229", -4, "19000229"}, {"20000229", 0, "20000229"},  {"2024013", -1, "2024013"},
        {"", -1, ""},                 {"18991231", -2, "18991231"}, {"20241301", -3, "20241301"},
        {"20240001", -3, "20240001"}, {"20240100", -4, "20240100"}, {"20240431", -4, "20240431"},
        {"abcd0101", -2, "abcd0101"}, {"2024010105", 0, "20240101"}, // the rest past eight is dropped
        {"        ", -2, "        "},
    };
    for (const Case& c : cases) {
        QString text = QString::fromUtf8(c.in);
        EXPECT_EQ(ValidateDateText(text), c.result) << c.in;
        EXPECT_EQ(text, QString::fromUtf8(c.out)) << c.in;
    }
    int y = 0, m = 0, d = 0;
    EXPECT_TRUE(ParseDateCode(QStringLiteral("20240315"), y, m, d));
    // Folding the three numbers into one checks them together: 2024 * 10000 + 3 * 100 + 15 is
    // 20240315.
    EXPECT_EQ(y * 10000 + m * 100 + d, 20240315);
    EXPECT_FALSE(ParseDateCode(QStringLiteral("202403"), y, m, d));
}

TEST(Date, DisplayTextsOfCodesAndPeriods)
{
    EXPECT_EQ(FormatDateText(QStringLiteral("2024")), QStringLiteral("2024年"));
    EXPECT_EQ(FormatDateText(QStringLiteral("202403")), QStringLiteral("2024年03月"));
    EXPECT_EQ(FormatDateText(QStringLiteral("20240305")), QStringLiteral("2024年03月05日"));
    EXPECT_EQ(FormatDateText(QStringLiteral("20240305"), QStringLiteral(".")), QStringLiteral("2024.03.05"));
    EXPECT_EQ(FormatDateText(QStringLiteral("202403"), QStringLiteral("-")), QStringLiteral("2024-03"));
    // The length decides the form: four characters are a year, six a month and eight a day. Seven
    // fit none of these, so the text comes back unchanged.
    EXPECT_EQ(FormatDateText(QStringLiteral("2024030")), QStringLiteral("2024030"));
    EXPECT_EQ(FormatDateText(QString()), QString());
    EXPECT_EQ(FormatDateText(QStringLiteral("  ")), QStringLiteral("  "));
    EXPECT_EQ(FormatDateRangeText(QStringLiteral(" "), QString()), QString());

    struct Case
    {
        const char* from;
        const char* to;
        const char* sep;
        int complete;
        const char* text;
    };
    // Without a separator, the end of a range leaves out the year, or the year and month, that it
    // shares with the start; with one, both ends are written in full. When the ends differ in
    // length and the flag is 1, the shorter is filled up: 202402 becomes its first day as a start
    // and February 29 as an end. With 0 both stay as given and nothing is left out. A missing end
    // shows the start alone.
    const Case cases[] = {
        {"20240105", "20240120", "", 0, "2024年01月05日～20日"},
        {"20240105", "20240320", "", 0, "2024年01月05日～03月20日"},
        {"20231205", "20240120", "", 0, "2023年12月05日～2024年01月20日"},
        {"202401", "202403", "", 1, "2024年01月～03月"},
        {"202311", "202402", "", 1, "2023年11月～2024年02月"},
        {"2023", "2024", "", 1, "2023年～2024年"},
        {"20240105", "20240105", "", 1, "2024年01月05日"},
        {"202402", "", "", 1, "2024年02月"},
        {"202402", "20240310", "", 1, "2024年02月01日～03月10日"},
        {"20240110", "202402", "", 1, "2024年01月10日～02月29日"},
        {"2024", "202403", "", 1, "2024年01月～03月"},
        {"202402", "20240310", "", 0, "2024年02月～2024年03月10日"},
        {"20240105", "20240120", ".", 1, "2024.01.05～2024.01.20"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatDateRangeText(QString::fromUtf8(c.from), QString::fromUtf8(c.to), QString::fromUtf8(c.sep),
                                      c.complete),
                  QString::fromUtf8(c.text))
            << c.from << " " << c.to;
}

TEST(Date, MonthsDaysAndNeighbours)
{
    EXPECT_EQ(MakeYmdText(2024, 3, 5), QStringLiteral("20240305"));
    // A day of 0 or below leaves the day out and gives a month code.
    EXPECT_EQ(MakeYmdText(2024, 3, -1), QStringLiteral("202403"));
    EXPECT_EQ(MakeYmdText(2024, 3, 0), QStringLiteral("202403"));

    // A month outside 1 to 12 gives -1, so callers must check the result before they use it as a
    // count.
    const int days[][3] = {{2024, 2, 29}, {2023, 2, 28}, {1900, 2, 28}, {2000, 2, 29}, {2024, 4, 30},
                           {2024, 12, 31}, {2024, 0, -1}, {2024, 13, -1}};
    for (const auto& d : days)
        EXPECT_EQ(GetDaysInMonth(d[0], d[1]), d[2]) << d[0] << "-" << d[1];

    struct Step
    {
        const char* code;
        const char* next;
        const char* prev;
    };
    // A month code steps by a month and a day code by a day, both across the end of a year. Codes
    // that are not a valid month or day, a bare year among them, have no neighbours and give an
    // empty text.
    const Step steps[] = {
        {"20240228", "20240229", "20240227"}, {"20240301", "20240302", "20240229"},
        {"20231231", "20240101", "20231230"}, {"202412", "202501", "202411"},
        {"202401", "202402", "202312"},       {"20241301", "", ""},
        {"202413", "", ""},                   {"2024", "", ""},
        {"", "", ""},                         {"        ", "", ""},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(GetNextDateCode(QString::fromUtf8(s.code)), QString::fromUtf8(s.next)) << s.code;
        EXPECT_EQ(GetPrevDateCode(QString::fromUtf8(s.code)), QString::fromUtf8(s.prev)) << s.code;
    }
}

TEST(Date, DaysBetweenDatesWithAndWithoutThirtyDayMonths)
{
    struct Case
    {
        const char* first;
        const char* second;
        int real;
        int thirty;
    };
    // The last column counts every month as 30 days. From 20240228 to 20240301 that is 30 + 1 - 28
    // = 3, against 2 real days. A day 31 counts as 30, so January 31 to February 1 is 30 + 1 - 30
    // = 1. Bad codes give -1, which is also what the pair in reverse order gives, so -1 alone does
    // not tell the two apart.
    const Case cases[] = {
        {"20240101", "20240101", 0, 0},    {"20240101", "20240102", 1, 1},   {"20240228", "20240301", 2, 3},
        {"20230228", "20230301", 1, 3},    {"20240101", "20250101", 366, 360}, {"20240131", "20240201", 1, 1},
        {"20240102", "20240101", -1, -1},  {"2024010", "20240101", -1, -1},  {"20240230", "20240301", -1, -1},
        {"20241301", "20241401", -1, -1},  {"        ", "20240101", -1, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetDaysBetweenDates(QString::fromUtf8(c.first), QString::fromUtf8(c.second)), c.real) << c.first;
        EXPECT_EQ(GetDaysBetweenDates(QString::fromUtf8(c.first), QString::fromUtf8(c.second), true), c.thirty)
            << c.first;
    }
}

TEST(Date, DateDifferenceStepsYearsThenMonths)
{
    struct Case
    {
        const char* first;
        const char* second;
        int months, total, rest;
    };
    // Whole months are counted first and the rest is in days, while the total covers the full
    // distance. From 20230301, 13 months lead to 20240401 and 14 days remain; the total is 366 +
    // 31 + 14 = 411. Swapping the dates turns the sign of all three results.
    const Case cases[] = {
        {"20240115", "20240115", 0, 0, 0},
        {"20240115", "20240214", 0, 30, 30},
        {"20240115", "20240215", 1, 31, 0},
        {"20230101", "20240101", 12, 365, 0},
        {"20240101", "20250101", 12, 366, 0},
        {"20230301", "20240415", 13, 411, 14},
        {"20240415", "20230301", -13, -411, -14},
        {"20240229", "20250228", 12, 365, 0},   // a year from a leap day ends on February 28
        {"20241301", "20241215", 0, 14, 14},    // month 13 is read as December: 2024-12-01
        {"202403", "20240410", 1, 40, 9},       // a month code counts as its first day
    };
    for (const Case& c : cases) {
        // No row expects 99, so an output that the call leaves untouched shows up as a failure.
        int months = 99, total = 99, rest = 99;
        DateDifference(QString::fromUtf8(c.first), QString::fromUtf8(c.second), months, total, rest);
        EXPECT_EQ(months, c.months) << c.first << " " << c.second;
        EXPECT_EQ(total, c.total) << c.first << " " << c.second;
        EXPECT_EQ(rest, c.rest) << c.first << " " << c.second;
    }
    // Thirteen months split into one year and one month. Parts that are zero are left out, so an
    // age of nothing at all gives an empty text.
    EXPECT_EQ(FormatAge(13, 5), QStringLiteral("1年1月5天"));
    EXPECT_EQ(FormatAge(24, 0), QStringLiteral("2年"));
    EXPECT_EQ(FormatAge(0, 0), QString());
    EXPECT_EQ(FormatAge(5, 0), QStringLiteral("5月"));
    EXPECT_EQ(FormatAgeText(0, 3), QStringLiteral("3天"));
}

TEST(Date, TodayAndNowComeFromTheClock)
{
    // The clock stands still at this moment until the end of the test, so the expected texts do
    // not depend on when it runs.
    KxClock::Scoped fixed(QDateTime(QDate(2024, 2, 29), QTime(8, 5, 9)));
    EXPECT_EQ(FormatCurrentTime(QStringLiteral("%Y%m%d%H%M%S")), QStringLiteral("20240229080509"));
    EXPECT_EQ(FormatCurrentTime(QStringLiteral("%Y年%m月%d日%H时%M分")), QStringLiteral("2024年02月29日08时05分"));
    EXPECT_EQ(FormatCurrentTime(QStringLiteral("%y|%m%d")), QStringLiteral("24|0229"));
    EXPECT_EQ(FormatCurrentTime(QString()), QString());

    struct Case
    {
        const char* in;
        const char* out;
    };
    // Parts missing from the code are taken from the fixed day, 20240229. 202303 gets day 29,
    // while 2023 gets month 02 and a day cut back to 28. A seventh digit is ignored, blanks around
    // the code are removed, and a text without a usable year or with a bad month gives the whole
    // of today.
    const Case cases[] = {
        {"", "20240229"},        {"20", "20240229"},       {"2023", "20230228"}, // Feb 29 past the end of 2023's February
        {"202303", "20230329"},  {"2023031", "20230329"},  {"20230315", "20230315"},
        {"20231301", "20240229"}, {"abcd", "20240229"},    {" 202311 ", "20231129"},
        {"   ", "20240229"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NormalizeDateCode(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

// The system clock's date is kept between readings: it must still turn at local midnight, at a
// reading a day later, when the clock is set back, and follow a fixed clock at once.
TEST(Date, KeptLocalDateTurnsWithTheClock)
{
    // The times are built as local time, so the midnights in the table are those of whatever zone
    // the test runs in.
    const auto at = [](QDate d, QTime t) { return QDateTime(d, t).toMSecsSinceEpoch(); };
    const QDate day(2026, 3, 1);
    struct Reading
    {
        qint64 msecs;
        QDate date;
    };
    // The order of the rows matters, because each reading meets the date kept from the one before.
    // From 23:59:59.500 to 00:00:00.100 only 600 milliseconds pass, yet the day must change.
    const Reading readings[] = {
        {at(day, QTime(12, 0)), day},
        {at(day, QTime(12, 0, 30)), day},
        {at(day, QTime(23, 59, 59, 500)), day},
        {at(day.addDays(1), QTime(0, 0, 0, 100)), day.addDays(1)}, // within a second of the last
        {at(day.addDays(2), QTime(0, 0, 0, 50)), day.addDays(2)},
        {at(day, QTime(23, 59, 59, 900)), day},                    // set back
        {at(day.addDays(30), QTime(9, 0)), day.addDays(30)},
    };
    for (const Reading& r : readings)
        EXPECT_EQ(KxClock::LocalDateAt(r.msecs), r.date) << r.msecs;

    // Midnight may fall between the readings, so today is held between one taken before and one
    // taken after instead of being compared with a single date.
    const QDate before = QDate::currentDate();
    const QDate today = KxClock::Today();
    EXPECT_TRUE(before <= today && today <= QDate::currentDate());
    {
        KxClock::Scoped fixed(QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59)));
        EXPECT_EQ(KxClock::Today(), QDate(2024, 2, 29));
        // The fixed clock moves on by two seconds, across the end of February, and the date must
        // follow at once.
        KxClock::SetFixed(QDateTime(QDate(2024, 3, 1), QTime(0, 0, 1)));
        EXPECT_EQ(KxClock::Today(), QDate(2024, 3, 1));
    }
    // The scope has ended, so the system clock counts again; a later date is allowed in case
    // midnight has passed meanwhile.
    EXPECT_GE(KxClock::Today(), today);
}

TEST(Date, OleDates)
{
    EXPECT_EQ(OleDateToCode(QDate(2024, 2, 29)), QStringLiteral("20240229"));
    EXPECT_EQ(OleDateToCode(QDate()), QString());
    // The whole part counts days from 1899-12-30 and the fraction is the time of day, so .75 means
    // 18:00 and does not alter the code.
    EXPECT_EQ(OleDateToCode(45351.75), QStringLiteral("20240229"));
    EXPECT_EQ(OleDateToCode(0.0), QStringLiteral("18991230"));
    double ole = 0;
    EXPECT_TRUE(DateCodeToOleDate(QStringLiteral("20240229"), ole));
    EXPECT_DOUBLE_EQ(ole, 45351);
    EXPECT_FALSE(DateCodeToOleDate(QStringLiteral("20240230"), ole));
    QDate date;
    EXPECT_TRUE(DateCodeToOleDate(QStringLiteral("19000101"), date));
    EXPECT_EQ(date, QDate(1900, 1, 1));
    // A full day code is needed; a bare year is refused and not filled up, unlike in
    // NormalizeDateCode.
    EXPECT_FALSE(DateCodeToOleDate(QStringLiteral("2024"), date));
}

} // namespace
