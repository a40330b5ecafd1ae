// The status checks of a unit's month on every back end: their words, their texts with and
// without units, and a table that cannot be read failing the check.

#include "AssetsFixture.h"

#include "KxDw.h"
#include "KxTabState.h"
#include "ScriptedPrompt.h"

// Runs four month checks of CGdBusinessRecord on rows the tests write themselves, and compares the
// returned flag, the short state word and the longer details text. SetUp prepares the book year,
// Units() adds two units where a test needs them, and businesses go in through the fixture's
// helpers or Depreciation(). Within a test the rows and parameters build up from one call to the
// next, so the order of its statements matters.
class GdMonthChecksTest : public AssetsTest
{
protected:
    void SetUp() override
    {
        AssetsTest::SetUp();
        // A skip or fatal failure in the base SetUp returns from that function alone, so this one
        // has to stop by itself.
        if (IsSkipped() || HasFatalFailure())
            return;
        BookYear();
    }
    void Units()
    {
        ASSERT_TRUE(CKxDw().CreateTable(Db(), 0));
        for (const auto& [code, name] : {std::pair{"01", "总部"}, {"02", "分厂"}})
            ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into KXDW(KNO,NA) Values(?,?)"), QString(),
                                      {QString::fromLatin1(code), QString::fromUtf8(name)}));
        // The inserts fill the table alone; this select loads the rows into the shared unit list
        // of KxTabState.
        ASSERT_GE(CKxDw().SelectRecords(Db(), 0, QString(), QString(), &KxTabState().Units()), 2);
    }
    void Depreciation(const char* unit, const char* date, const char* number)
    {
        CGdBusinessRecord b = Business(unit, "", gdDepreciation, date, number, 0);
        b.OPR1 = QStringLiteral("102");
        // The period is the first six characters of the date: 20040131 gives 200401.
        b.TT = QString::fromLatin1(date).left(6);
        ASSERT_TRUE(b.Insert(Db(), 0));
    }
};

TEST_P(GdMonthChecksTest, UnreviewedWithoutUnitLines)
{
    QString state, details;
    EXPECT_TRUE(CGdBusinessRecord::CheckUnreviewed(Db(), QString(), "200403", &state, &details));
    EXPECT_EQ(state, QStringLiteral("无"));
    // Three January businesses are asked for in March, so the count has to run up to that month,
    // not cover March alone.
    for (const char* n : {"0001", "0002", "0003"})
        Save(Business("", n, gdAcquisition, "20040105", n, 100));
    // Opening balances are not businesses of the year.
    Save(Business("", "9", gdOpening, "20031231", "0004", 100));
    EXPECT_FALSE(CGdBusinessRecord::CheckUnreviewed(Db(), QString(), "200403", &state, &details));
    EXPECT_EQ(state, QStringLiteral("有"));
    EXPECT_EQ(details, QStringLiteral("截止本月末未复核业务：3笔"));
    // Before the first business nothing is unreviewed.
    EXPECT_TRUE(CGdBusinessRecord::CheckUnreviewed(Db(), QString(), "200312", &state, &details));
}

TEST_P(GdMonthChecksTest, DepreciationByUnit)
{
    Units();
    Asset("01", "1", gdStraightLine, "20040105", "0001", 1200, 120);
    Depreciation("01", "20040131", "0002");
    QString state, details;
    EXPECT_TRUE(CGdBusinessRecord::CheckDepreciationDone(Db(), "01", "200401", &state, &details));
    EXPECT_EQ(state, QStringLiteral("已提"));
    // The depreciation row is January's, so the same unit passes for 200401 and is listed for
    // 200403.
    EXPECT_FALSE(CGdBusinessRecord::CheckDepreciationDone(Db(), "01", "200403", &state, &details));
    EXPECT_EQ(state, QStringLiteral("未提"));
    EXPECT_EQ(details, QStringLiteral("本月以下单位未提折旧：\n(01)总部\n"));
    // Two units, one depreciated: some; none: all.
    Asset("02", "1", gdStraightLine, "20040105", "0001", 1200, 120);
    EXPECT_FALSE(CGdBusinessRecord::CheckDepreciationDone(Db(), QString(), "200401", &state, &details));
    EXPECT_EQ(state, QStringLiteral("有未提"));
    EXPECT_EQ(details, QStringLiteral("本月以下单位未提折旧：\n(02)分厂\n"));
    EXPECT_FALSE(CGdBusinessRecord::CheckDepreciationDone(Db(), QString(), "200402", &state, &details));
    EXPECT_EQ(state, QStringLiteral("都未提"));
    // A unit with opening balances only is not depreciated either.
    Save(Business("", "7", gdOpening, "20031231", "0001", 100));
    // An empty string names the unit without a code, while the null QString() above covers all
    // units; the text then has no unit list.
    EXPECT_FALSE(CGdBusinessRecord::CheckDepreciationDone(Db(), "", "200401", &state, &details));
    EXPECT_TRUE(details.startsWith(QStringLiteral("本月未提折旧"))) << details.toStdString();
    // Depreciation off: passes unread.
    Param(0, "0");
    // The same February call gave 都未提 before; the changed parameter alone makes it pass.
    EXPECT_TRUE(CGdBusinessRecord::CheckDepreciationDone(Db(), QString(), "200402", &state, &details));
    EXPECT_EQ(state, QStringLiteral("不提"));
}

TEST_P(GdMonthChecksTest, NumbersContinuous)
{
    Units();
    QString state, details;
    EXPECT_TRUE(CGdBusinessRecord::CheckNumbersContinuous(Db(), QString(), "200412", &state, &details));
    EXPECT_EQ(state, QStringLiteral("无业务"));
    for (const char* n : {"0001", "0002", "0003"})
        Save(Business("01", n, gdAcquisition, "20040105", n, 100));
    // Numbers run separately in each unit, so a second 0001 under unit 02 is no break.
    Save(Business("02", "1", gdAcquisition, "20040105", "0001", 100));
    EXPECT_TRUE(CGdBusinessRecord::CheckNumbersContinuous(Db(), QString(), "200412", &state, &details));
    EXPECT_EQ(state, QStringLiteral("连续"));
    // Unit 01 now holds 0001, 0002 and 0004; the missing 0003 is the gap.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update GdBk0 Set DH='0004' Where HDO='01' And DH='0003'")));
    EXPECT_FALSE(CGdBusinessRecord::CheckNumbersContinuous(Db(), QString(), "200412", &state, &details));
    EXPECT_EQ(state, QStringLiteral("不连续"));
    EXPECT_EQ(details, QStringLiteral("本年度业务号不连续的单位：\n(01)总部  "));
    // The gap belongs to unit 01, so unit 02 asked for alone still passes.
    EXPECT_TRUE(CGdBusinessRecord::CheckNumbersContinuous(Db(), "02", "200412", &state, &details));
}

TEST_P(GdMonthChecksTest, AccountingDone)
{
    Units();
    QString state, details;
    EXPECT_TRUE(CGdBusinessRecord::CheckAccountingDone(Db(), QString(), "200412", &state, &details));
    EXPECT_EQ(state, QStringLiteral("无业务"));
    CGdBusinessRecord a = Business("01", "1", gdAcquisition, "20040105", "0001", 100);
    // A voucher period in the business's own year counts as processed.
    a.TT = QStringLiteral("200401");
    Save(a);
    EXPECT_TRUE(CGdBusinessRecord::CheckAccountingDone(Db(), QString(), "200412", &state, &details));
    EXPECT_EQ(state, QStringLiteral("已处理"));
    // A voucher of another year, and a business without one.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update GdBk0 Set TT='200301' Where DH='0001'")));
    Save(Business("01", "2", gdAcquisition, "20040106", "0002", 100));
    // Each business lands in one group: 0002 has no voucher period, while 0001 is dated 2004 but
    // carries 200301 and is quoted as the example.
    EXPECT_FALSE(CGdBusinessRecord::CheckAccountingDone(Db(), QString(), "200412", &state, &details));
    EXPECT_EQ(state, QStringLiteral("有未处理"));
    EXPECT_EQ(details, QStringLiteral("截止本月末\n未作会计处理的业务：\n(01)总部  1笔\n"
                                      "虽作会计处理，但业务时间和凭证时间年度不一致的业务：\n(01)总部  1笔，如：№0001"));
    Param(3, "0");
    // The rows are still the two that failed; with parameter 3 at 0 the check passes regardless.
    EXPECT_TRUE(CGdBusinessRecord::CheckAccountingDone(Db(), QString(), "200412", &state, &details));
    EXPECT_EQ(state, QStringLiteral("未连接"));
}

TEST_P(GdMonthChecksTest, WithoutDetailsTheTextIsShownAndAFailedReadFails)
{
    Save(Business("", "1", gdAcquisition, "20040105", "0001", 100));
    CScriptedPrompt prompt;
    // The expectation has to be queued before the call, which shows its text as a message because
    // no details string is passed.
    prompt.ExpectMessage(QStringLiteral("截止本月末未复核业务：1笔"), IDOK, MB_ICONHAND);
    EXPECT_FALSE(CGdBusinessRecord::CheckUnreviewed(Db(), QString(), "200401"));
    prompt.Verify();
    // What could not be read is not in order.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Drop Table GdBk0")));
    // One list can hold the four checks because their signatures match. Default arguments don't
    // apply through a pointer, so the loop passes all five.
    for (auto check : {&CGdBusinessRecord::CheckNumbersContinuous, &CGdBusinessRecord::CheckDepreciationDone,
                       &CGdBusinessRecord::CheckUnreviewed, &CGdBusinessRecord::CheckAccountingDone}) {
        prompt.ExpectMessage(QStringLiteral("执行下列SQL语句时出错！"));
        // The preset text shows whether a failed read replaces old details; leaving them or
        // clearing them would both fail the test.
        QString details = QStringLiteral("old");
        EXPECT_FALSE(check(Db(), QString(), "200401", nullptr, &details));
        EXPECT_FALSE(details.isEmpty());
        EXPECT_NE(details, QStringLiteral("old"));
        prompt.Verify();
    }
}

// TEST_P bodies run only for the parameters instantiated here.
KX_INSTANTIATE_BACKENDS(GdMonthChecksTest);
