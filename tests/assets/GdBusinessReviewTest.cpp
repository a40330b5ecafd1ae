// Review, moving and deletion on every back end, with assets 1 and 10 and units 01 and 0101
// side by side: nothing reaches another asset's or another unit's rows.

#include "AssetsFixture.h"

// Checks when DeleteBusiness, ReviewBusinesses and MoveBusiness refuse, and which rows they touch
// when they succeed. A business is a row in GdBk0 plus its share rows in GdBk1, found by unit,
// year and number, so the counts look at both tables. Deleting needs the operator's own unreviewed
// business with nothing after it; a review writes OPR1 and cancelling it empties OPR1 again. The
// last test covers the texts that describe a business.
class GdBusinessReviewTest : public AssetsTest
{
protected:
    void SetUpBusinesses()
    {
        Card("01", "1", gdStraightLine, "20040105");
        Card("01", "10", gdStraightLine, "20040105");
        Card("0101", "1", gdStraightLine, "20040105");
        Save(Business("01", "1", gdAcquisition, "20040105", "0001", 100));
        Save(Business("01", "10", gdAcquisition, "20040106", "0002", 1000));
        Save(Business("01", "1", gdChange, "20040107", "0003", 50));
        Save(Business("0101", "1", gdAcquisition, "20040105", "0001", 7));
    }
    // Save's default of one way and one department gives one row in each table, so a whole
    // business counts 2.
    int Rows(const char* unit, const char* number)
    {
        return Count("GdBk0", QStringLiteral("Where HDO='%1' And DH='%2'").arg(QLatin1String(unit), QLatin1String(number))) +
               Count("GdBk1", QStringLiteral("Where HDO='%1' And DH='%2'").arg(QLatin1String(unit), QLatin1String(number)));
    }
};

TEST_P(GdBusinessReviewTest, OnlyTheLatestBusinessOfAnAssetIsDeleted)
{
    SetUpBusinesses();
    CGdBusinessRecord work;
    QString message;
    EXPECT_FALSE(work.DeleteBusiness(Db(), "01", "20040105", "0001", &message));
    EXPECT_EQ(message, QStringLiteral("2004年01月05日<新增>№0001之后，该固定资产还发生过业务：2004年01月07日<变更>№0003"));
    // Deletion goes backwards through the asset's businesses: once 0003 is gone, nothing stands
    // after 0001.
    ASSERT_TRUE(work.DeleteBusiness(Db(), "01", "20040107", "0003", &message)) << message.toStdString();
    EXPECT_EQ(Rows("01", "0003"), 0);
    ASSERT_TRUE(work.DeleteBusiness(Db(), "01", "20040105", "0001", &message)) << message.toStdString();
    // The only business of asset 1 of unit 01 takes its card along; asset 10 and unit 0101 stay.
    EXPECT_EQ(Count("Gd", "Where HDO='01' And KNO='1'"), 0);
    EXPECT_EQ(Count("Gd"), 2);
    EXPECT_EQ(Rows("0101", "0001"), 2);
    EXPECT_EQ(Rows("01", "0002"), 2);
    // Gone already.
    EXPECT_FALSE(work.DeleteBusiness(Db(), "01", "20040105", "0001", &message));
    EXPECT_EQ(message, QStringLiteral("2004年01月05日№0001已不存在！"));
    // The lock must be free again after a refusal as well as after a deletion.
    EXPECT_FALSE(Db()->HoldsWriteLock());
}

TEST_P(GdBusinessReviewTest, DeletionRefusals)
{
    SetUpBusinesses();
    struct Case
    {
        const char* name;
        std::function<void()> prepare;
        const char* message;
    };
    // The order matters, as the cases share one business: the second gives it back to operator 101
    // before marking it reviewed, and the third clears the review, so that one obstacle at a time
    // is left.
    const QList<Case> cases = {
        {"another operator's", [&] { ASSERT_TRUE(Db()->Execute(QStringLiteral("Update GdBk0 Set OPR0='102' Where DH='0002'"))); },
         "不能操作别人处理的业务"},
        {"reviewed", [&] { ASSERT_TRUE(Db()->Execute(QStringLiteral("Update GdBk0 Set OPR0='101',OPR1='102' Where DH='0002'"))); },
         "此业务已经复核"},
        {"depreciated after it", [&] {
             ASSERT_TRUE(Db()->Execute(QStringLiteral("Update GdBk0 Set OPR1='' Where DH='0002'")));
             ASSERT_TRUE(Business("01", "", gdDepreciation, "20040229", "0004", 0).Insert(Db(), 0));
         },
         "2004年02月，已提折旧，不能再操作此月之前的业务"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        CGdBusinessRecord work;
        QString message;
        EXPECT_FALSE(work.DeleteBusiness(Db(), "01", "20040106", "0002", &message));
        EXPECT_EQ(message, QString::fromUtf8(c.message));
        EXPECT_EQ(Rows("01", "0002"), 2);
    }
    // Without the right nothing is looked at.
    CKxTabState none;
    CKxTabState* previous = SetKxTabState(&none);
    QString message;
    CGdBusinessRecord work;
    // 0004 is operator 101's own, unreviewed and the latest, so what stands in its way is the
    // missing right.
    EXPECT_FALSE(work.DeleteBusiness(Db(), "01", "20040229", "0004", &message));
    // Put back before the local state goes out of scope, or the pointer would outlive it.
    SetKxTabState(previous);
    EXPECT_EQ(message, QStringLiteral("当前操作员没有此项功能的操作权限！"));
}

TEST_P(GdBusinessReviewTest, ReviewIsAllOrNothing)
{
    SetUpBusinesses();
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update GdBk0 Set OPR1='102' Where HDO='01' And DH='0002'")));
    // Two lists read in step, month-day and number, with the year passed separately. 0002 stands
    // in the middle, so 0001 would show 101 as its reviewer if the work done before the failure
    // were kept.
    const QStringList three[2] = {{"01-05", "01-06", "01-07"}, {"0001", "0002", "0003"}};
    QString message;
    EXPECT_FALSE(CGdBusinessRecord().ReviewBusinesses(Db(), true, "01", "2004", three, &message));
    EXPECT_EQ(message, QStringLiteral("业务：2004年01月06日<新增>№0002已经被复核了！"));
    EXPECT_EQ(Count("GdBk0", "Where OPR1='101'"), 0);

    const QStringList two[2] = {{"01-05", "01-07"}, {"0001", "0003"}};
    ASSERT_TRUE(CGdBusinessRecord().ReviewBusinesses(Db(), true, "01", "2004", two, &message));
    EXPECT_EQ(Count("GdBk0", "Where OPR1='101'"), 2);
    EXPECT_EQ(Count("GdBk1", "Where OPR1='101'"), 2);
    // Unit 0101's business of the same number stays unreviewed.
    EXPECT_EQ(Count("GdBk0", "Where HDO='0101' And OPR1=''"), 1);

    struct Case
    {
        const char* day;
        const char* number;
        const char* message;
    };
    // A filled TT and CER mark the business as having a voucher, which blocks the second case even
    // though 101 reviewed it.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update GdBk0 Set TT='200401',CER='0001' Where HDO='01' And DH='0003'")));
    const Case cancels[] = {
        {"01-06", "0002", "业务：2004年01月06日<新增>№0002不是你复核的！"},
        {"01-07", "0003", "业务：2004年01月07日<变更>№0003已做记账凭证！"},
        {"01-08", "0008", "业务：01-08№0008不存在！"},
    };
    for (const Case& c : cancels) {
        SCOPED_TRACE(c.number);
        const QStringList one[2] = {{QString::fromLatin1(c.day)}, {QString::fromLatin1(c.number)}};
        EXPECT_FALSE(CGdBusinessRecord().ReviewBusinesses(Db(), false, "01", "2004", one, &message));
        EXPECT_EQ(message, QString::fromUtf8(c.message));
    }
    const QStringList first[2] = {{"01-05"}, {"0001"}};
    ASSERT_TRUE(CGdBusinessRecord().ReviewBusinesses(Db(), false, "01", "2004", first, &message));
    EXPECT_EQ(Count("GdBk0", "Where HDO='01' And DH='0001' And OPR1=''"), 1);
}

TEST_P(GdBusinessReviewTest, MoveTakesEveryRowOfOneBusiness)
{
    SetUpBusinesses();
    CGdBusinessRecord old;
    ASSERT_EQ(old.LoadByNumber(Db(), 0, "01", "2004", "0001", nullptr), 1);
    // MoveBusiness finds the rows by the date and number in old, so the new ones go into a copy.
    CGdBusinessRecord moved = old;
    moved.T = QStringLiteral("20040110");
    moved.DH = QStringLiteral("0009");
    ASSERT_TRUE(moved.MoveBusiness(Db(), old));
    EXPECT_EQ(Rows("01", "0009"), 2);
    EXPECT_EQ(Rows("01", "0001"), 0);
    EXPECT_EQ(Rows("0101", "0001"), 2);
    // The rows have already left old's number, yet the refusal names the five-digit number.
    moved.DH = QStringLiteral("10000");
    QString message;
    EXPECT_FALSE(moved.MoveBusiness(Db(), old, &message));
    EXPECT_EQ(message, QStringLiteral("业务号不正确"));
}

TEST_P(GdBusinessReviewTest, Texts)
{
    struct Life
    {
        int method, value;
        const char* full;
        const char* brief;
    };
    // Method 1 counts in the unit given, the other methods here in months: 30 is 2 years and 6
    // months. The short form drops the odd months, so 7 months become 0年, and a life of 0 gives an
    // empty text.
    const Life lives[] = {{0, 120, "10年", "10年"}, {0, 30, "2年零6月", "2年"}, {2, 7, "7月", "0年"},
                          {1, 5000, "5000小时", "5000小时"}, {0, 0, "", ""}};
    for (const Life& l : lives) {
        EXPECT_EQ(FormatServiceLife(l.method, l.value, QStringLiteral("小时")), QString::fromUtf8(l.full));
        EXPECT_EQ(FormatServiceLifeShort(l.method, l.value, QStringLiteral("小时")), QString::fromUtf8(l.brief));
    }
    QList<int> kinds;
    QStringList names;
    EXPECT_EQ(GetBusinessKindList(&kinds, &names), 6);
    // Kinds and names go in step, in a fixed order and not by value: 9 stands before 2.
    EXPECT_EQ(kinds, (QList<int>{0, 5, 6, 9, 2, 3}));
    EXPECT_EQ(names.join(u','), QStringLiteral("年初余额,新增,变更,退役,工作量,折旧"));
    EXPECT_EQ(GetBusinessKindByName(QStringLiteral("退役")), 9);
    // A name is matched whole, so the first character of 退役 finds nothing and gives -1.
    EXPECT_EQ(GetBusinessKindByName(QStringLiteral("退")), -1);
    CGdBusinessRecord r = Business("", "1", gdRetirement, "20040305", "0012", 0);
    EXPECT_EQ(r.Describe(), QStringLiteral("2004年03月05日<退役>№0012"));
    // 4 is not among the kinds listed above, so it has no name.
    EXPECT_TRUE(r.GetKindName(4).isEmpty());
}

KX_INSTANTIATE_BACKENDS(GdBusinessReviewTest);
