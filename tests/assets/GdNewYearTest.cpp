// The fixed-asset carry into a new year's file on every back end: with and without the
// history, cards of assets without business dropped, the old file changed only by the
// finisher, and a failing target leaving nothing half carried.

#include "AssetsFixture.h"

#include "NewDataFile.h"

// Carries a small set of 2004 assets into a 2005 file and compares both files afterwards. SetUp
// writes an asset with a balance, one retired within the year and one whose business is already
// dated 2005, then builds an empty target with its year and tables. CarryForwardYear fills the
// target and leaves the old file as it was; RunCarryForwardFinishers, called after it, takes the
// 2005 rows out of the old one. Waiting finishers are kept outside the test object, so they are
// cleared before and after each test.
class GdNewYearTest : public AssetsTest
{
protected:
    void SetUp() override
    {
        AssetsTest::SetUp();
        // A skip or fatal failure in the base SetUp returns from that function only, so it has to
        // be checked here before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        ClearCarryForwardFinishers();
        Card("01", "1", gdStraightLine, "20040105");
        Card("01", "2", gdStraightLine, "20040105");
        Card("01", "3", gdStraightLine, "20050110");
        Save(Business("01", "1", gdAcquisition, "20040105", "0001", 1200));
        CGdBusinessRecord d = Business("01", "1", gdDepreciation, "20040131", "0002", 0);
        // With the cost of 1200 this leaves asset 1 a balance of 1190.
        d.MY1 = 10;
        Save(d);
        Save(Business("01", "2", gdAcquisition, "20040105", "0003", 500));
        Save(Business("01", "2", gdRetirement, "20040601", "0004", -500));
        // Entered in the old file, dated in the new year.
        Save(Business("01", "3", gdAcquisition, "20050110", "0001", 300));
        m_target = OpenDatabase(MakeExtraDatabase());
        ASSERT_TRUE(m_target);
        ASSERT_TRUE(m_target->Execute(QStringLiteral("Create Table SysTab(PY Long,MM Long)")));
        ASSERT_TRUE(m_target->Execute(QStringLiteral("Insert Into SysTab(PY,MM) Values(2005,0)")));
        ASSERT_TRUE(CreateGdBkTable(m_target, 0));
        ASSERT_TRUE(CreateGdBkTable(m_target, 1));
        ASSERT_TRUE(m_target->Execute(QStringLiteral(
            "Create Table Gd(HDO Char(14),KNO Char(20),NA Char(100),LB Char(20),GB Char(20),BT Char(8))")));
    }
    void TearDown() override
    {
        ClearCarryForwardFinishers();
        AssetsTest::TearDown();
    }
    QStringList Rows(CKxDatabase* db, const char* table)
    {
        QStringList rows[4];
        // MY0-MY1 is the net effect of a row, so the depreciation of 10 reads -10. The fixed order
        // lets the lists be compared as a whole.
        db->QueryStringColumns(QStringLiteral("Select rtrim(KNO),rtrim(T),rtrim(MRY),MY0-MY1 From ") + QLatin1String(table) +
                                   QStringLiteral(" Order By KNO,T"),
                               rows, 4);
        QStringList lines;
        for (int i = 0; i < rows[0].size(); ++i)
            lines.append(QStringLiteral("%1 %2 %3 %4").arg(rows[0][i], rows[1][i], rows[2][i].trimmed()).arg(rows[3][i].toDouble()));
        return lines;
    }
    QStringList Cards()
    {
        QStringList rows[1];
        m_target->QueryStringColumns(QStringLiteral("Select rtrim(KNO) From Gd Order By KNO"), rows, 1);
        return rows[0];
    }
    CKxDatabase* m_target = nullptr;
};

TEST_P(GdNewYearTest, WithoutHistoryOpeningBalancesAndTheNewYear)
{
    Param(2, "0");
    QString message;
    ASSERT_TRUE(CGdBusinessRecord::CarryForwardYear(Db(), m_target, &message)) << message.toStdString();
    // Asset 1 becomes one opening row, 1200 - 10 = 1190; asset 2 comes to 500 - 500 and gets none;
    // asset 3's row keeps its own date and amount.
    EXPECT_EQ(Rows(m_target, "GdBk0"), QStringList({"1 20050101 上年结转 1190", "3 20050110  300"}));
    EXPECT_EQ(Rows(m_target, "GdBk1"), QStringList({"1 20050101 上年结转 1190", "3 20050110  300"}));
    // Rows trims this text, so its four leading blanks are checked here.
    EXPECT_EQ(m_target->QueryInt(QStringLiteral("Select Count(*) From GdBk0 Where MRY='    上年结转' And OPR1='101' And YW='0'")), 1);
    EXPECT_EQ(Cards(), QStringList({"1", "3"}));
    // The old file keeps everything until the finisher runs after the whole carry.
    EXPECT_EQ(Count("GdBk0"), 5);
    ASSERT_TRUE(RunCarryForwardFinishers(Db(), &message)) << message.toStdString();
    // Only asset 3's row of 2005 goes, as the new file now holds it.
    EXPECT_EQ(Count("GdBk0"), 4);
    EXPECT_EQ(Count("GdBk1", QStringLiteral("Where T Like '2005%'")), 0);
}

TEST_P(GdNewYearTest, WithHistoryRetiredAssetsLeaveTheirRows)
{
    QString message;
    // Parameter 2 stays at its default here, so asset 1's rows arrive as they stand and no opening
    // row is written.
    ASSERT_TRUE(CGdBusinessRecord::CarryForwardYear(Db(), m_target, &message)) << message.toStdString();
    EXPECT_EQ(Rows(m_target, "GdBk0"), QStringList({"1 20040105  1200", "1 20040131  -10", "3 20050110  300"}));
    EXPECT_EQ(m_target->QueryInt(QStringLiteral("Select Count(*) From GdBk1 Where KNO='2'")), 0);
    EXPECT_EQ(Cards(), QStringList({"1", "3"}));
}

TEST_P(GdNewYearTest, AFailingTargetKeepsNoHalfYear)
{
    // The target cannot take the opening balances (no MRY column): nothing stays in it, the
    // old file is whole and no finisher waits.
    ASSERT_TRUE(m_target->Execute(QStringLiteral("Drop Table GdBk1")));
    ASSERT_TRUE(m_target->Execute(QStringLiteral("Create Table GdBk1(HDO Char(14),T Char(8),KNO Char(20))")));
    Param(2, "0");
    QString message;
    Db()->LastError();
    EXPECT_FALSE(CGdBusinessRecord::CarryForwardYear(Db(), m_target, &message));
    EXPECT_FALSE(message.isEmpty());
    EXPECT_EQ(m_target->QueryInt(QStringLiteral("Select Count(*) From GdBk0")), 0);
    EXPECT_EQ(m_target->QueryInt(QStringLiteral("Select Count(*) From GdBk1")), 0);
    EXPECT_EQ(m_target->QueryInt(QStringLiteral("Select Count(*) From Gd")), 0);
    // Succeeds with nothing to do. A finisher left waiting would have removed asset 3's row of
    // 2005 and left 4 rows instead of 5.
    EXPECT_TRUE(RunCarryForwardFinishers(Db(), &message));
    EXPECT_EQ(Count("GdBk0"), 5);
}

KX_INSTANTIATE_BACKENDS(GdNewYearTest);
