// Depreciation of one asset month by month, checked to the cent against figures worked out by
// hand, and the spread of an amount over acquisition lines.

#include "GdDepreciation.h"

#include <gtest/gtest.h>

#include <QString>

#include <functional>
#include <vector>

namespace {

// Checks the depreciation arithmetic with no database, by two routes. Single months go straight to
// ComputeMonthlyDepreciation from a table of cases, while whole lives go through
// CGdBusinessRecord::ComputeDepreciation by way of Schedule, which feeds each month's amount back
// into the asset state before the next month is computed. ExpectRun then compares stretches of the
// resulting months by period number. The remaining tests cover the spread of an amount over lines
// and the method names and level bits.
struct Month
{
    double amount = 0;
    int level = -1;
    QString message;
};

// The state an asset's summed rows hold; the month run adds a period only for a non-zero amount.
struct AssetState
{
    double cost = 0;
    // In percent: 5 leaves 5 % of the cost undepreciated, so 120000 over 120 months gives 120000 *
    // 0.95 / 120 = 950.00.
    double residualRate = 0;
    int lifeMonths = 0; // UY0
    int done = 0;       // UY1
    double accumulated = 0;
};

// Runs `count` months from the month after the start (start given as year and month), calling
// `change` before each month with its period number so a test can change the asset.
std::vector<Month> Schedule(AssetState s, int method, int startYear, int startMonth, int count,
                            const std::function<void(int, AssetState&)>& change = nullptr)
{
    // The state came in by value, so whatever `change` does to it lasts for the later months of
    // this run but never reaches the caller.
    std::vector<Month> out;
    for (int n = 1; n <= count; ++n) {
        if (change)
            change(n, s);
        // Months counted from January of the start year as 0. A start of 2004-01 gives index 1 for
        // period 1, hence 20040201, and index 12 for period 12, which rolls over to 20050101.
        const int index = startMonth - 1 + n;
        CGdBusinessRecord r;
        r.MY0 = s.cost;
        r.MY1 = s.accumulated;
        r.CZ = s.residualRate;
        r.UY0 = s.lifeMonths;
        r.UY1 = s.done;
        r.T = QString::asprintf("%04d%02d01", startYear + index / 12, index % 12 + 1);
        Month m;
        // The start falls on the 15th and the period on the 1st, so period 1 must count as a full
        // month although fewer days have passed. The workload is passed as 0, which suits the time
        // methods alone: under the workload method each month would give nothing.
        m.level = r.ComputeDepreciation(QString::asprintf("%04d%02d15", startYear, startMonth), method, 0,
                                        &m.amount);
        m.message = r.MRY;
        // A refused or empty month must not advance the asset, or the count of months done would
        // run on after the cost is used up. Months with a warning do advance it. The bound lies
        // well below one cent.
        if (m.level != gdLevelError && m.amount > 0.001) {
            s.accumulated += m.amount;
            s.done += 1;
        }
        out.push_back(m);
    }
    return out;
}

void ExpectRun(const std::vector<Month>& months, int from, int to, double amount, int level = gdLevelDone)
{
    // Periods count from 1 and both ends are included, so period n sits at index n - 1 and `to`
    // may not exceed the number of months run.
    for (int n = from; n <= to; ++n) {
        SCOPED_TRACE(testing::Message() << "period " << n);
        // The tolerance is far below a cent: the amount must come back already rounded, not merely
        // close.
        EXPECT_NEAR(months[n - 1].amount, amount, 1e-9);
        EXPECT_EQ(months[n - 1].level, level) << months[n - 1].message.toStdString();
    }
}

} // namespace

TEST(GdDepreciationTest, SingleMonthsByMethod)
{
    struct Case
    {
        const char* name;
        double cost, accumulated, rate;
        // The function takes the life in years, unlike the record's UY0, but `done` in months.
        // Under the workload method `life` is the total workload and `done` the part already used.
        int life, method, startYear, startMonth, year, month, done, workload;
        double amount;
        // 0 is an error, 1 done, 2 a hint that nothing is to be booked, 3 a warning that comes
        // with an amount.
        int level;
        const char* message;
    };
    // Years digits over 5 years: 15000 * 5/15 / 12 = 416.67, then 4/15 gives 333.33. Double
    // declining: 10000 * 2/60 = 333.33, and from the fourth year 10000 / 60 = 166.67. Workload:
    // 50000 * 0.96 * 300 / 10000 = 1440.00. A workload above what is left is warned about but not
    // cut: 48000 * 20 / 100 = 9600.00.
    const Case cases[] = {
        {"straight line Feb 2004", 120000, 0, 5, 10, 0, 2004, 1, 2004, 2, 0, 1, 950.00, 1, ""},
        {"years digits first year", 15000, 0, 0, 5, 2, 2004, 1, 2004, 2, 0, 1, 416.67, 1, ""},
        {"years digits second year", 15000, 5000.04, 0, 5, 2, 2004, 1, 2005, 2, 12, 1, 333.33, 1, ""},
        {"double declining first month", 10000, 0, 0, 5, 3, 2004, 1, 2004, 2, 0, 1, 333.33, 1, ""},
        {"double declining fourth year", 10000, 3000, 0, 5, 3, 2004, 1, 2007, 2, 36, 1, 166.67, 1, ""},
        {"workload", 50000, 0, 4, 10000, 1, 2004, 1, 2004, 2, 0, 300, 1440.00, 1, ""},
        {"last period cut to what is left", 1000, 990, 0, 1, 0, 2004, 1, 2004, 12, 11, 1, 10.00, 1, ""},
        {"fully depreciated", 1000, 950, 5, 1, 0, 2004, 1, 2004, 12, 11, 1, 0, 2, "折旧已提足"},
        {"past the life", 1000, 500, 0, 1, 0, 2004, 1, 2005, 2, 12, 1, 83.33, 3, "本月已是超期计提"},
        {"more months than the life", 1000, 500, 0, 1, 0, 2004, 1, 2005, 2, 13, 1, 83.33, 3, "已提月数多于使用年限"},
        {"month outside the life", 1000, 500, 0, 1, 0, 2004, 1, 2005, 3, 5, 1, 83.33, 3, "本月在使用年限以外"},
        {"start month itself", 1000, 0, 0, 1, 0, 2004, 3, 2004, 3, 0, 1, 0, 0, "当前时间应在启用时间之后"},
        {"start month 13", 1000, 0, 0, 1, 0, 2004, 13, 2004, 3, 0, 1, 0, 0, "启用时间不正确"},
        {"current month 0", 1000, 0, 0, 1, 0, 2004, 1, 2004, 0, 0, 1, 0, 0, "当前时间不正确"},
        {"no method", 1000, 0, 0, 1, -1, 2004, 1, 2004, 2, 0, 1, 0, 2, "未指定折旧方法"},
        {"method 4", 1000, 0, 0, 1, 4, 2004, 1, 2004, 2, 0, 1, 0, 0, "折旧方法不正确"},
        {"negative cost", -1, 0, 0, 1, 0, 2004, 1, 2004, 2, 0, 1, 0, 0, "原值为负数"},
        {"negative accumulated", 1000, -1, 0, 1, 0, 2004, 1, 2004, 2, 0, 1, 0, 0, "已提折旧为负数"},
        {"rate above 90", 1000, 0, 90.01, 1, 0, 2004, 1, 2004, 2, 0, 1, 0, 0, "残值率不在0～90％以内"},
        {"accumulated above cost", 1000, 1000.01, 0, 1, 0, 2004, 1, 2004, 2, 0, 1, 0, 0, "已提折旧超过原值"},
        {"zero life", 1000, 0, 0, 0, 0, 2004, 1, 2004, 2, 0, 1, 0, 0, "使用年限应大于零"},
        {"zero workload total", 1000, 0, 0, 0, 1, 2004, 1, 2004, 2, 0, 1, 0, 0, "总工作量应大于零"},
        {"negative months done", 1000, 0, 0, 1, 0, 2004, 1, 2004, 2, -1, 1, 0, 0, "已提折旧月数为负数"},
        {"no workload this month", 50000, 0, 4, 10000, 1, 2004, 1, 2004, 2, 0, 0, 0, 2, "本期工作量为零"},
        {"negative workload", 50000, 0, 4, 10000, 1, 2004, 1, 2004, 2, 0, -5, 0, 0, "本期工作量为负数"},
        {"workload above total", 50000, 0, 4, 100, 1, 2004, 1, 2004, 2, 0, 101, 0, 0, "本期工作量大于总工作量"},
        {"workload above what is left", 50000, 0, 4, 100, 1, 2004, 1, 2004, 2, 90, 20, 9600.00, 3,
         "本期工作量大于剩余工作量"},
        {"workload done above total", 50000, 0, 4, 100, 1, 2004, 1, 2004, 2, 101, 20, 9600.00, 3,
         "已提折旧工作量大于总工作量"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No case expects -1, so a refusal that left the amount unwritten would fail too.
        double amount = -1;
        QString message;
        const int level = ComputeMonthlyDepreciation(c.cost, c.accumulated, c.rate, c.life, c.method, c.startYear,
                                                     c.startMonth, c.year, c.month, c.done, c.workload, &amount,
                                                     &message);
        EXPECT_EQ(level, c.level);
        EXPECT_NEAR(amount, c.amount, 1e-9);
        EXPECT_EQ(message, QString::fromUtf8(c.message));
    }
}

TEST(GdDepreciationTest, RecordMessagesCarryTheirLevel)
{
    // A life of 11 months is no whole year.
    CGdBusinessRecord r;
    r.MY0 = 1000;
    r.UY0 = 11;
    r.T = QStringLiteral("20040201");
    double amount = -1;
    EXPECT_EQ(r.ComputeDepreciation(QStringLiteral("20040101"), gdStraightLine, 0, &amount), gdLevelError);
    // The record puts the level's word in front of the text; the function called directly returns
    // the text alone.
    EXPECT_EQ(r.MRY, QStringLiteral("错误：使用年限应大于零"));
    r.UY0 = 12;
    r.UY1 = 12;
    r.MY1 = 500;
    r.T = QStringLiteral("20050201");
    EXPECT_EQ(r.ComputeDepreciation(QStringLiteral("20040101"), gdStraightLine, 0, &amount), gdLevelWarning);
    EXPECT_EQ(r.MRY, QStringLiteral("警告：本月已是超期计提"));
    // The month is still past the life, but with nothing left to depreciate the hint takes the
    // place of the warning.
    r.MY1 = 1000;
    EXPECT_EQ(r.ComputeDepreciation(QStringLiteral("20040101"), gdStraightLine, 0, &amount), gdLevelHint);
    EXPECT_EQ(r.MRY, QStringLiteral("提示：折旧已提足"));
    EXPECT_EQ(amount, 0);
    // The workload method takes the period workload; the time methods one month.
    r = CGdBusinessRecord();
    r.MY0 = 50000;
    r.CZ = 4;
    // Here UY0 is the total workload, not a number of months.
    r.UY0 = 10000;
    r.T = QStringLiteral("20040201");
    EXPECT_EQ(r.ComputeDepreciation(QStringLiteral("20040101"), gdWorkloadMethod, 300, &amount), gdLevelDone);
    EXPECT_NEAR(amount, 1440.00, 1e-9);
    EXPECT_TRUE(r.MRY.isEmpty());
}

TEST(GdDepreciationTest, WholeLivesToTheCent)
{
    {
        SCOPED_TRACE("straight line 10000 over 36 months");
        const auto m = Schedule({10000, 0, 36}, gdStraightLine, 2004, 1, 37);
        // 10000 / 36 rounds up to 277.78. After 35 months 9722.30 is booked, so the last month is
        // cut to the remaining 277.70 and the total comes out exact.
        ExpectRun(m, 1, 35, 277.78);
        ExpectRun(m, 36, 36, 277.70, gdLevelDone);
        // Index 36 is period 37, the first month with nothing left.
        EXPECT_EQ(m[36].level, gdLevelHint);
        EXPECT_EQ(m[36].message, QStringLiteral("提示：折旧已提足"));
    }
    {
        SCOPED_TRACE("straight line 1000, residual 5 %, 12 months");
        const auto m = Schedule({1000, 5, 12}, gdStraightLine, 2004, 1, 13);
        ExpectRun(m, 1, 11, 79.17);
        // 950 is to be depreciated; 11 * 79.17 = 870.87 leaves 79.13.
        ExpectRun(m, 12, 12, 79.13);
        EXPECT_EQ(m[12].level, gdLevelHint);
    }
    {
        SCOPED_TRACE("straight line 120000, residual 5 %, 120 months");
        const auto m = Schedule({120000, 5, 120}, gdStraightLine, 2004, 1, 1);
        ExpectRun(m, 1, 1, 950.00);
    }
    {
        SCOPED_TRACE("years digits 15000 over 60 months");
        const auto m = Schedule({15000, 0, 60}, gdYearsDigits, 2004, 1, 24);
        ExpectRun(m, 1, 12, 416.67);
        ExpectRun(m, 13, 24, 333.33);
    }
    {
        SCOPED_TRACE("years digits 10000 over 36 months");
        const auto m = Schedule({10000, 0, 36}, gdYearsDigits, 2004, 1, 37);
        ExpectRun(m, 1, 12, 416.67);
        ExpectRun(m, 13, 24, 277.78);
        ExpectRun(m, 25, 35, 138.89);
        // The three years carry 3/6, 2/6 and 1/6 of the cost. The first 35 months add up to
        // 9861.19, which leaves 138.81.
        ExpectRun(m, 36, 36, 138.81);
        EXPECT_EQ(m[36].level, gdLevelHint);
    }
    {
        SCOPED_TRACE("double declining 10000 over 60 months");
        const auto m = Schedule({10000, 0, 60}, gdDoubleDeclining, 2004, 1, 55);
        ExpectRun(m, 1, 1, 333.33);
        // The rate applies to what is left after each month, not once a year: (10000 - 333.33) *
        // 2/60 = 322.22.
        ExpectRun(m, 2, 2, 322.22);
        ExpectRun(m, 36, 36, 101.76);
        // The last two years switch to cost over life, 10000 / 60. About 2950.96 is left after
        // period 36; 17 full months use 2833.39 and period 54 takes the remaining 117.57, so the
        // asset is used up before its 60 months end.
        ExpectRun(m, 37, 53, 166.67);
        ExpectRun(m, 54, 54, 117.57);
        EXPECT_EQ(m[54].level, gdLevelHint);
        EXPECT_EQ(m[54].message, QStringLiteral("提示：折旧已提足"));
    }
}

TEST(GdDepreciationTest, ChangesOfCostAndLife)
{
    {
        SCOPED_TRACE("12000 over 120 months, raised by 3000 after month 60");
        const auto m = Schedule({12000, 0, 120}, gdStraightLine, 2004, 1, 133, [](int n, AssetState& s) {
            // The callback runs before the month is computed, so a change after month 60 is made
            // at period 61.
            if (n == 61)
                s.cost += 3000;
        });
        ExpectRun(m, 1, 60, 100.00);
        // The new amount is the whole new cost over the whole life, 15000 / 120, with no catching
        // up. By period 120 it has booked 6000 + 7500 = 13500, and the last 1500 needs 12 more
        // months past the life, each with a warning.
        ExpectRun(m, 61, 120, 125.00);
        ExpectRun(m, 121, 132, 125.00, gdLevelWarning);
        EXPECT_EQ(m[120].message, QStringLiteral("警告：本月已是超期计提"));
        EXPECT_EQ(m[132].level, gdLevelHint);
    }
    {
        SCOPED_TRACE("12000, life 60 made 120 after month 24");
        const auto m = Schedule({12000, 0, 60}, gdStraightLine, 2004, 1, 97, [](int n, AssetState& s) {
            if (n == 25)
                s.lifeMonths = 120;
        });
        ExpectRun(m, 1, 24, 200.00);
        // 12000 / 120 = 100 a month; the 7200 left after 24 months of 200 lasts 72 months and ends
        // at period 96, within the new life.
        ExpectRun(m, 25, 96, 100.00);
        EXPECT_EQ(m[96].level, gdLevelHint);
    }
}

TEST(GdDepreciationTest, SpreadOverLines)
{
    struct Case
    {
        const char* name;
        double amount;
        std::vector<double> values;
        std::vector<double> expected;
    };
    // The weights are shares of their own sum, so values and percentages work alike: 100 * 1000 /
    // 3000 = 33.33 and the other line gets 66.67. Weights that sum to zero give no shares, and the
    // last line takes the full amount.
    const Case cases[] = {
        {"by value", 100.00, {1000, 2000}, {33.33, 66.67}},
        {"three equal", 33.33, {1, 1, 1}, {11.11, 11.11, 11.11}},
        {"by percent", 66.67, {33.33, 33.33, 33.34}, {22.22, 22.22, 22.23}},
        {"lines that cancel", 50.00, {100, -100}, {0, 50.00}},
        {"one line", 12.34, {500}, {12.34}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGdBusinessArray lines;
        for (double v : c.values) {
            CGdBusinessRecord r;
            r.MY0 = v;
            r.MY1 = 7; // what the line was read with never survives
            lines.append(r);
        }
        DistributeDepreciation(c.amount, lines);
        ASSERT_EQ(lines.size(), int(c.expected.size()));
        double sum = 0;
        for (int i = 0; i < lines.size(); ++i) {
            EXPECT_NEAR(lines[i].MY1, c.expected[i], 1e-9) << "line " << i;
            // The weight goes in through MY0 and must be gone afterwards, leaving the line with
            // its depreciation alone.
            EXPECT_EQ(lines[i].MY0, 0);
            sum += lines[i].MY1;
        }
        // The lines must add up to the amount, so a cent lost in rounding would fail here.
        EXPECT_NEAR(sum, c.amount, 1e-6);
    }
}

TEST(GdDepreciationTest, MethodNamesAndLevelBits)
{
    EXPECT_EQ(GetDepreciationMethodName(0), QStringLiteral("平均年限法"));
    EXPECT_EQ(GetDepreciationMethodName(1), QStringLiteral("工作量法"));
    EXPECT_EQ(GetDepreciationMethodName(2), QStringLiteral("年数总和法"));
    EXPECT_EQ(GetDepreciationMethodName(3), QStringLiteral("双倍余额递减法"));
    // 4 is also the method number the calculation refuses.
    EXPECT_TRUE(GetDepreciationMethodName(4).isEmpty());
    EXPECT_EQ(GetDepreciationLevelBit(2), 4);
    // Level 2 gives 1 << 2 = 4, but 7 is none of the levels and gives 1, not 1 << 7.
    EXPECT_EQ(GetDepreciationLevelBit(7), 1);
}
