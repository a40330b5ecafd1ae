// The chart's and the book's repairs run by the engine under their right, each in one
// transaction, on every back end: sub-account directions aligned with their first-level
// account, and year-begin rows on a parent or a child of an account removed.

#include "LedgerRepairs.h"
#include "VoucherRowsFixture.h"

class LedgerRepairsTest : public VoucherRowsTest
{
};

TEST_P(LedgerRepairsTest, SubAccountsTakeTheirFirstLevelDirectionUnderTheChartsRight)
{
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update CWPRG10 Set F=-1 Where KNO In ('100201','10020102')")));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update CWPRG10 Set F=-1 Where KNO='5101'")));
    QString message;
    EXPECT_EQ(AlignChildDirections(Db(), 1, &message), -1);
    EXPECT_EQ(message, QStringLiteral("当前操作员没有此项功能的操作权限！"));
    EXPECT_EQ(Column(QStringLiteral("Select Count(*) From CWPRG10 Where F=-1")), QStringLiteral("3"));

    GrantRights({"0102"});
    EXPECT_EQ(AlignChildDirections(Db(), 1, &message), 2) << message.toStdString();
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(KNO) From CWPRG10 Where F=-1")), QStringLiteral("5101"));
    EXPECT_EQ(AlignChildDirections(Db(), 1, &message), 0);
    EXPECT_FALSE(Db()->HoldsWriteLock());

    // A chart that cannot be read is refused with the database's message, never "all consistent".
    ASSERT_TRUE(Db()->DropTables(QStringLiteral("CWPRG10")));
    message.clear();
    Prompt().ExpectMessage(QStringLiteral("执行下列SQL语句时出错！"), IDOK);
    EXPECT_EQ(AlignChildDirections(Db(), 1, &message), -1);
    Prompt().Verify();
    EXPECT_FALSE(message.isEmpty());
}

TEST_P(LedgerRepairsTest, YearBeginRowsOnAParentOrAChildAreRemovedUnderTheYearBeginRight)
{
    for (const char* code : {"1002", "100201", "10020101", "100202", "1001"}) {
        RowSpec r{"200801", "20080101", "", code, 1, 10};
        r.ye = "0";
        Row(1, r);
    }
    GrantRights({"0112"});
    QString shown;
    QString message;
    EXPECT_EQ(RemoveYearBeginOfFamily(Db(), 1, QStringLiteral("100201"), QString(), &shown, &message), -1);
    EXPECT_EQ(message, QStringLiteral("当前操作员没有此项功能的操作权限！"));
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWBOOK1")), 5);

    GrantRights({"0103"});
    EXPECT_EQ(RemoveYearBeginOfFamily(Db(), 1, QStringLiteral("100201"), QString(), &shown, &message), 2)
        << message.toStdString();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("只有末级科目才有年初余额"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("10020101")));
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(KNO) From CWBOOK1 Order By KNO")),
              QStringLiteral("1001,100201,100202"));
    EXPECT_EQ(RemoveYearBeginOfFamily(Db(), 1, QStringLiteral("100201"), QString(), &shown, &message), 0);

    // Rows that cannot be read are refused with the database's message, not taken for none.
    ASSERT_TRUE(Db()->DropTables(QStringLiteral("CWBOOK1")));
    Prompt().ExpectMessage(QStringLiteral("执行下列SQL语句时出错！"), IDOK);
    EXPECT_EQ(RemoveYearBeginOfFamily(Db(), 1, QStringLiteral("100201"), QString(), &shown, &message), -1);
    Prompt().Verify();
}

KX_INSTANTIATE_BACKENDS(LedgerRepairsTest);
