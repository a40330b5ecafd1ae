// Accounting months of a year: calendar years and years whose months close on the 25th,
// the next year, the month of a date, changes of one month and old data files.

#include "AccountingPeriods.h"
#include "AppFixture.h"
#include "KxClock.h"
#include "KxDataType.h"
#include "KxDate.h"
#include "KxLogTask.h"
#include "KxRecordset.h"
#include "ScriptedPrompt.h"
#include "SysCsParam.h"

#include <gtest/gtest.h>

// Runs CAccountingPeriods against a test database, with a list of 24 dates as the common form:
// elements 0 to 11 are the first days of months 1 to 12 and elements 12 to 23 their last days, so
// month m sits at m-1 and m+11. Two generators build such lists, and the tests write, change or
// convert them and read them back. Operations that depend on the current year need the book year
// set first, in SysTab and in the environment alike. A recording module shows what is asked and
// told when a month changes. Searching a given list and completing a date code need no database.
static QString Y(int year)
{
    return QString::number(year);
}

// Months that close on the 25th: month 1 runs from 26 December of the year before.
static QStringList TwentyFifthDates(int year)
{
    // The twelve first days must all be appended before the last days, because readers index the
    // list by position. For 2024 month 1 gives 20231226 at element 0 and 20240125 at element 12;
    // month 2 starts the day after, 20240126 at element 1.
    QStringList dates;
    for (int m = 1; m <= 12; ++m)
        dates.append(m == 1 ? MakeYmdText(year - 1, 12, 26) : MakeYmdText(year, m - 1, 26));
    for (int m = 1; m <= 12; ++m)
        dates.append(MakeYmdText(year, m, 25));
    return dates;
}

// Gives the same 24-element layout for plain calendar months. The last day comes from
// GetDaysInMonth, so element 13 is 20240229 for 2024 but 20250228 for 2025.
static QStringList CalendarDates(int year)
{
    QStringList dates;
    for (int m = 1; m <= 12; ++m)
        dates.append(MakeYmdText(year, m, 1));
    for (int m = 1; m <= 12; ++m)
        dates.append(MakeYmdText(year, m, GetDaysInMonth(year, m)));
    return dates;
}

class PeriodsTest : public AppDbTest
{
protected:
    // SYSTAB is made by hand instead of through the modules, so these tests start without a period
    // table and each one decides how VRKMONTH comes into being. The two statements differ only in
    // the integer type, LONG in the first and INT in the second.
    void PrepareDatabase() override
    {
        ASSERT_TRUE(Db()->Execute(QStringLiteral("CREATE TABLE SYSTAB(NA CHAR(40),KJ CHAR(8),AN CHAR(10),PY LONG,MM LONG,"
                                                 "JT CHAR(3),T1 CHAR(8),T13 CHAR(8))"),
                                  QStringLiteral("CREATE TABLE SYSTAB(NA CHAR(40),KJ CHAR(8),AN CHAR(10),PY INT,MM INT,"
                                                 "JT CHAR(3),T1 CHAR(8),T13 CHAR(8))")));
    }
    // Keeps the stored year and the environment's year equal; a test that set only one of them
    // would run with two different current years. The old row is deleted first, so SysTab holds
    // exactly one row however often this is called.
    void SetBookYear(int year)
    {
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From SysTab")));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into SysTab(NA,PY,MM) Values('x',?,0)"), QString(), QVariantList{year}));
        Env().m_nPY = year;
    }
    // Starts from an empty list, so what comes back was put there by GetYearDates. A four-digit
    // code asks for the whole year.
    QStringList Read(CAccountingPeriods& p, const QString& code)
    {
        QStringList dates;
        p.GetYearDates(code, dates);
        return dates;
    }
};


TEST_P(PeriodsTest, CalendarYearsStoreNothingAndTwentyFifthClosingStoresEveryMonth)
{
    CAccountingPeriods p(Db(), 1);
    ASSERT_TRUE(p.CreateTable());
    // 2024 is a leap year: February ends on the 29th.
    ASSERT_TRUE(p.WriteYearDates(Y(2024), CalendarDates(2024)));
    // A year equal to the calendar is represented by having no rows, and reading a year without
    // rows yields the calendar again. The round trip below therefore works although nothing was
    // stored.
    EXPECT_EQ(Rows(QStringLiteral("VRKMONTH")), 0);
    const QStringList calendar = Read(p, Y(2024));
    EXPECT_EQ(calendar, CalendarDates(2024));
    EXPECT_EQ(calendar[13], QStringLiteral("20240229"));

    ASSERT_TRUE(p.WriteYearDates(Y(2024), TwentyFifthDates(2024)));
    EXPECT_EQ(Rows(QStringLiteral("VRKMONTH")), 12);
    EXPECT_EQ(Read(p, Y(2024)), TwentyFifthDates(2024));

    // One month's code fills only that month's two elements.
    QStringList one;
    // The list is filled with dashes beforehand so that an element touched by mistake shows up.
    // For 202403 the month is 3, hence elements 2 and 14 are replaced and the other 22 keep their
    // dash.
    for (int i = 0; i < 24; ++i)
        one.append(QStringLiteral("-"));
    p.GetYearDates(QStringLiteral("202403"), one);
    for (int i = 0; i < 24; ++i) {
        if (i == 2)
            EXPECT_EQ(one[i], QStringLiteral("20240226"));
        else if (i == 14)
            EXPECT_EQ(one[i], QStringLiteral("20240325"));
        else
            EXPECT_EQ(one[i], QStringLiteral("-")) << i;
    }

    // Another period type keeps its own months; fixed assets never read the table.
    EXPECT_EQ(Read(*std::make_unique<CAccountingPeriods>(Db(), 7), Y(2024)), CalendarDates(2024));
    CAccountingPeriods assets(Db(), CAccountingPeriods::kCalendarType);
    // The row would move January's start to 20231201 if it were read. The calendar still comes
    // back, which shows that this type ignores stored rows rather than merely finding none.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into VRKMONTH(nType,YY,MM,T0,T1) Values(21,'2024','01','20231201','20240131')")));
    EXPECT_EQ(Read(assets, Y(2024)), CalendarDates(2024));
}

TEST_P(PeriodsTest, AFailedWriteKeepsTheYearsOldRows)
{
    // A period table that refuses dates of the wrong length.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("CREATE TABLE VRKMONTH(nType Long,YY Char(4),MM Char(2),T0 Char(8),T1 Char(8),"
                                             "CHECK (length(T1) = 8))"),
                              QStringLiteral("CREATE TABLE VRKMONTH(nType INT,YY Char(4),MM Char(2),T0 Char(8),T1 Char(8),"
                                             "CHECK (length(T1) = 8))")));
    CAccountingPeriods p(Db(), 1);
    ASSERT_TRUE(p.WriteYearDates(Y(2024), TwentyFifthDates(2024)));
    // Two elements differ from the stored year. Element 3, the first day of month 4, is acceptable
    // to the table, while element 23 has seven characters and breaks the CHECK on T1. If the write
    // were not undone as a whole, the changed month 4 or missing rows would show in the final
    // comparison.
    QStringList bad = TwentyFifthDates(2024);
    bad[3] = QStringLiteral("20240301");
    bad[23] = QStringLiteral("2024122");
    CScriptedPrompt prompt;
    prompt.ExpectMessage(QString::fromUtf8("执行下列SQL语句时出错"));
    EXPECT_FALSE(p.WriteYearDates(Y(2024), bad));
    prompt.Verify();
    EXPECT_EQ(Read(p, Y(2024)), TwentyFifthDates(2024));
}

TEST_P(PeriodsTest, NextYearKeepsTheClosingDayAndCutsTheTwentyNinthOfFebruary)
{
    CAccountingPeriods ledger(Db(), 1);
    ASSERT_TRUE(ledger.CreateTable());
    SetBookYear(2024);
    ASSERT_TRUE(ledger.WriteYearDates(Y(2024), TwentyFifthDates(2024)));
    // Inventory closes at the month's end but begins its year on 26 December.
    CAccountingPeriods stock(Db(), 7);
    QStringList stockDates = CalendarDates(2024);
    // Only the first day of the year is moved, to 26 December; month 12 still ends on 20241231.
    // This separates the two things a following year could be derived from: the old start and the
    // old end.
    stockDates[0] = QStringLiteral("20231226");
    ASSERT_TRUE(stock.WriteYearDates(Y(2024), stockDates));

    ASSERT_TRUE(ledger.AddNextYear());

    EXPECT_EQ(Read(ledger, Y(2025)), TwentyFifthDates(2025));
    // A book year that cannot be read is no year to follow: nothing is written and the
    // caller learns it.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Drop Table SysTab")));
    const int rows = Rows(QStringLiteral("VRKMONTH"));
    EXPECT_FALSE(ledger.AddNextYear());
    EXPECT_EQ(Rows(QStringLiteral("VRKMONTH")), rows);
    // Type 7 gets 20250101 as its first day, the day after 20241231, and not another 26 December.
    // February ends on 20250228 although the year before had 20240229, so the closing day is
    // fitted to the length of the month.
    const QStringList next = Read(stock, Y(2025));
    EXPECT_EQ(next[0], QStringLiteral("20250101"));
    EXPECT_EQ(next[12], QStringLiteral("20250131"));
    EXPECT_EQ(next[13], QStringLiteral("20250228"));
    EXPECT_EQ(next[2], QStringLiteral("20250301"));
    EXPECT_EQ(next[23], QStringLiteral("20251231"));
    // A year of calendar months needs no rows.
    EXPECT_EQ(Rows(QStringLiteral("VRKMONTH"), QStringLiteral("Where nType=7 And YY='2025'")), 0);
}

TEST_P(PeriodsTest, MonthOfADateOverTheCurrentYearAndTheNext)
{
    CAccountingPeriods p(Db(), 1);
    ASSERT_TRUE(p.CreateTable());
    SetBookYear(2024);
    QStringList dates = TwentyFifthDates(2024);
    // A gap between months 3 and 4.
    dates[14] = QStringLiteral("20240320");
    ASSERT_TRUE(p.WriteYearDates(Y(2024), dates));
    ASSERT_TRUE(p.WriteYearDates(Y(2025), TwentyFifthDates(2025)));

    // Month 3 now runs from 20240226 to 20240320 and month 4 starts on 20240326. A date in
    // between, such as 20240322, gives result 0 with an empty month and stays unmoved. Dates
    // before the first year's start give -1 and move to 20231226; dates after the second year's
    // end give 1 and move to 20251225. 20241230 is past the end of 2024's months but falls in
    // month 1 of 2025.
    const struct
    {
        const char* date;
        int result;
        const char* month;
        const char* movedTo;
    } cases[] = {
        {"20240310", 0, "202403", "20240310"},
        {"20240226", 0, "202403", "20240226"},
        {"20240322", 0, "", "20240322"},
        {"20231230", 0, "202401", "20231230"},
        {"20231220", -1, "202401", "20231226"},
        {"20241230", 0, "202501", "20241230"},
        {"20251225", 0, "202512", "20251225"},
        {"20251231", 1, "202512", "20251225"},
    };
    for (const auto& c : cases) {
        QString date = QString::fromLatin1(c.date);
        // The old content proves that the output is overwritten even when no month is found: the
        // gap case expects an empty text, not "stale".
        QString month = QStringLiteral("stale");
        EXPECT_EQ(p.GetMonthOfDate(date, month), c.result) << c.date;
        EXPECT_EQ(month, QString::fromLatin1(c.month)) << c.date;
        EXPECT_EQ(date, QString::fromLatin1(c.movedTo)) << c.date;
    }
    // The year argument -1 gives dates of the book year 2024 here. The last argument picks the end
    // of the month: 0 the first day, 1 the last.
    EXPECT_EQ(p.GetMonthDate(-1, 4, 0), QStringLiteral("20240326"));
    EXPECT_EQ(p.GetMonthDateByCode(QStringLiteral("202512"), 1), QStringLiteral("20251225"));
}

// The search sees a single year's list, so both ends clamp. 20241227 goes back to 20241225 in
// 202412, whereas GetMonthOfDate, which also knows the next year, would carry such a date into
// 202501. 20231228 belongs to 202401 because the code's year is not taken from the date itself.
TEST(FindMonthOfDate, TheYearOfTheCodeIsTheAccountingYearOfTheDates)
{
    const QStringList dates = TwentyFifthDates(2024);
    const struct
    {
        const char* date;
        const char* month;
        const char* movedTo;
    } cases[] = {
        {"20231220", "202401", "20231226"},
        {"20231228", "202401", "20231228"},
        {"20240125", "202401", "20240125"},
        {"20240126", "202402", "20240126"},
        {"20241225", "202412", "20241225"},
        {"20241227", "202412", "20241225"},
    };
    for (const auto& c : cases) {
        QString date = QString::fromLatin1(c.date);
        QString month;
        CAccountingPeriods::FindMonthOfDate(date, month, dates);
        EXPECT_EQ(month, QString::fromLatin1(c.month)) << c.date;
        EXPECT_EQ(date, QString::fromLatin1(c.movedTo)) << c.date;
    }
}

// The ledger's descriptor as far as its months are concerned.
class CMonthModule : public CKxDataType
{
public:
    void RegisterTemplates() override { m_nType = 1; }
    // Records the month with its new and its old first day before deciding, so a refused question
    // is also found in `asked`.
    bool CanChangePeriod(int month, const QString& first, const QString& old) override
    {
        asked.append(QStringLiteral("%1 %2 %3").arg(month).arg(first, old));
        return month != refused;
    }
    bool OnPeriodChanged(int month, const QString& first, const QString& old) override
    {
        // The text has the same form as in `asked`. With `db` set, the stored first day of 202401
        // is read back at this very moment, which tells whether the call comes before or after the
        // write.
        told.append(QStringLiteral("%1 %2 %3").arg(month).arg(first, old));
        // What the module finds stored for the first month of the test's year when it is told.
        if (db)
            stored.append(CAccountingPeriods(db, 1).GetMonthDateByCode(QStringLiteral("202401"), 0));
        return !failTold;
    }
    // The name returned here is the word that appears in the log text of a changed month, so the
    // two have to be altered together.
    int GetMonthSetting(QString* name) override
    {
        if (name)
            *name = QString::fromUtf8("会计月");
        return 204;
    }
    QStringList asked;
    QStringList told;
    // No month has the number -1, so by default the module agrees to every change.
    int refused = -1;
    bool failTold = false;
    CKxDatabase* db = nullptr;
    QStringList stored;
};


TEST_P(PeriodsTest, ChangingAMonthMovesItsNeighboursAndAsksTheModule)
{
    CMonthModule module;
    module.Register();
    CAccountingPeriods p(Db(), 1);
    ASSERT_TRUE(p.CreateTable());
    SetBookYear(2024);
    // The log tables and an open work session are set up before the first change, because the test
    // later looks for the change's record in KxLog.
    ASSERT_TRUE(CreateLogTables(Db()));
    ASSERT_TRUE(BeginWorkSession(Db()));

    // Month 3 of the current year: months 2 and 4 follow.
    const QString march[2] = {QStringLiteral("20240305"), QStringLiteral("20240328")};
    ASSERT_TRUE(p.ModifyMonth(Y(2024), QStringLiteral("03"), march));
    QStringList dates = Read(p, Y(2024));
    EXPECT_EQ(dates[13], QStringLiteral("20240304"));
    EXPECT_EQ(dates[2], march[0]);
    EXPECT_EQ(dates[14], march[1]);
    EXPECT_EQ(dates[3], QStringLiteral("20240329"));
    // The module is asked about months whose first day moves: 3 by the change itself and 4 because
    // it now starts on 20240329. Month 2 only gets a new last day, 20240304, and is not asked
    // about.
    EXPECT_EQ(module.asked, (QStringList{QStringLiteral("3 20240305 20240301"), QStringLiteral("4 20240329 20240401")}));
    EXPECT_EQ(Rows(QStringLiteral("KxLog"), QString::fromUtf8("Where sNote='修改会计月：20240301～20240331 --> 20240305～20240328'")), 1);

    // Month 12 of the current year moves the next year's start; month 1 of any year the end
    // of the year before.
    const QString december[2] = {QStringLiteral("20241201"), QStringLiteral("20241225")};
    ASSERT_TRUE(p.ModifyMonth(Y(2024), QStringLiteral("12"), december));
    EXPECT_EQ(Read(p, Y(2025))[0], QStringLiteral("20241226"));
    const QString january2023[2] = {QStringLiteral("20221226"), QStringLiteral("20230131")};
    ASSERT_TRUE(p.ModifyMonth(Y(2023), QStringLiteral("01"), january2023));
    EXPECT_EQ(Read(p, Y(2022))[23], QStringLiteral("20221225"));
    EXPECT_TRUE(module.told.isEmpty()) << "only the current year's first day is told";
    // Month 12 of another year leaves the year after alone.
    const QString december2023[2] = {QStringLiteral("20231201"), QStringLiteral("20231220")};
    // This leaves 21 to 31 December 2023 in no month: the start of 2024 stays at 20240101, since
    // only month 12 of the book year pushes the next year's start.
    ASSERT_TRUE(p.ModifyMonth(Y(2023), QStringLiteral("12"), december2023));
    EXPECT_EQ(Read(p, Y(2024))[0], QStringLiteral("20240101"));

    // The current year's first day: the module is told after the new dates are stored, and
    // its failure undoes the change.
    module.db = Db();
    const QString january[2] = {QStringLiteral("20231228"), QStringLiteral("20240131")};
    // The new start also pulls the end of 2023 from 20231220 to 20231227, across the year
    // boundary. The checks after the failed change rely on that value.
    ASSERT_TRUE(p.ModifyMonth(Y(2024), QStringLiteral("01"), january));
    EXPECT_EQ(module.told, QStringList{QStringLiteral("1 20231228 20240101")});
    EXPECT_EQ(module.stored, QStringList{QStringLiteral("20231228")});
    module.failTold = true;
    const QString laterJanuary[2] = {QStringLiteral("20231230"), QStringLiteral("20240131")};
    // Had the change survived, 2024 would start on 20231230 and 2023 would end on 20231229. Both
    // years must read as before, so the undo covers the neighbouring year as well.
    EXPECT_FALSE(p.ModifyMonth(Y(2024), QStringLiteral("01"), laterJanuary));
    EXPECT_EQ(Read(p, Y(2024))[0], QStringLiteral("20231228"));
    EXPECT_EQ(Read(p, Y(2023))[23], QStringLiteral("20231227"));
    module.failTold = false;

    // The module's refusal writes nothing.
    module.refused = 6;
    const int rows = Rows(QStringLiteral("VRKMONTH"));
    const QString may[2] = {QStringLiteral("20240501"), QStringLiteral("20240520")};
    // The edit concerns month 5, but ending it on 20240520 would start month 6 on 20240521. A
    // refusal for the neighbour is enough to stop the whole change, including the month that was
    // accepted.
    EXPECT_FALSE(p.ModifyMonth(Y(2024), QStringLiteral("05"), may));
    EXPECT_EQ(Rows(QStringLiteral("VRKMONTH")), rows);
    EXPECT_EQ(Read(p, Y(2024))[16], QStringLiteral("20240531"));
    EXPECT_TRUE(EndWorkSession());
}

TEST_P(PeriodsTest, OldFilesHaveTheirThirteenBoundariesConverted)
{
    SetBookYear(2024);
    ASSERT_TRUE(CSysCsParam::EnsureTables(Db()));
    const QStringList bounds = {"20231226", "20240126", "20240226", "20240326", "20240426", "20240526", "20240626",
                                "20240726", "20240826", "20240926", "20241026", "20241126", "20241225"};
    // Thirteen boundaries describe the year: the first twelve are first days, the last one is the
    // final day of month 12. The other last days follow from the next boundary, so 20240126 makes
    // month 1 end on 20240125. The blank and tab appended to the values must be stripped by the
    // conversion.
    for (int i = 0; i < bounds.size(); ++i) {
        CSysCsParam p(Db());
        p.Set(4, i, QString(), bounds[i] + QStringLiteral(" \t"));
        ASSERT_TRUE(p.Insert());
    }
    ASSERT_TRUE(CAccountingPeriods(Db(), 1).ConvertOldPeriods());
    EXPECT_TRUE(Db()->TableExists(QStringLiteral("VRKMONTH")));
    EXPECT_EQ(Rows(CSysCsParam::GetTableName(0), QStringLiteral("Where Cs=4")), 0);
    for (int type : {1, 2}) {
        CAccountingPeriods p(Db(), type);
        EXPECT_EQ(Read(p, Y(2024)), TwentyFifthDates(2024)) << type;
        // The year after gets only its first day from the old data, the day following 20241225.
        // Its month 1 ends on 20250131 like a calendar month, so the closing day is not carried
        // forward here.
        const QStringList next = Read(p, Y(2025));
        EXPECT_EQ(next[0], QStringLiteral("20241226"));
        EXPECT_EQ(next[12], QStringLiteral("20250131"));
    }
    // Converted once: a second call finds no old boundaries and changes nothing.
    const int rows = Rows(QStringLiteral("VRKMONTH"));
    ASSERT_TRUE(CAccountingPeriods(Db(), 1).ConvertOldPeriods());
    EXPECT_EQ(Rows(QStringLiteral("VRKMONTH")), rows);
}

TEST(NormalizeDateCode, CompletesFromTodayAndKeepsTheYearWithinTheAccountingYears)
{
    // The 31st is chosen because it does not exist in every month, which makes the cutting of the
    // day visible.
    KxClock::Scoped today(QDateTime(QDate(2024, 3, 31), QTime(10, 0)));
    COperatingEnvironment env;
    env.m_nPY = 2024;
    COperatingEnvironment* previous = SetAppEnvironment(&env);
    // Missing parts come from today, 20240331. "202404" takes day 31 and is cut to 30, and
    // "202402" to 29. The year is held between the book year and the next, so "2030" becomes 2025
    // and "2020" becomes 2024. Month 13 is brought down to 12. A complete, valid date passes
    // unchanged.
    const struct
    {
        const char* in;
        const char* out;
    } cases[] = {
        {"", "20240331"},     {"2024", "20240331"},     {"202404", "20240430"},   {"202402", "20240229"},
        {"2030", "20250331"}, {"2020", "20240331"},     {"20250215", "20250215"}, {"202513", "20251231"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CAccountingPeriods::NormalizeDateCode(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
    // The environment is a local object, so the previous pointer must be put back before it goes
    // out of scope.
    SetAppEnvironment(previous);
}

KX_INSTANTIATE_BACKENDS(PeriodsTest);
