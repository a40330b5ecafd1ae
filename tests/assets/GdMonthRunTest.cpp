// The month's depreciation on every back end: which assets are depreciated, the amounts and
// share rows written, the month order, units below a parent, and all or nothing.

#include "AssetsFixture.h"

#include "KxNumber.h"

// Runs a month's depreciation on small sets of assets and compares the rows left in GdBk0 and
// GdBk1 with amounts worked out by hand. A test sets up assets through the fixture, calls Run
// month by month and reads back with Month, Sum and Count; previews, workload entry, retirement
// and re-dating are tried on the same kind of data. The order of calls matters, since a run
// changes which month is accepted next. Business numbers are counted per unit, so assets entered
// as 0001 and 0002 make the next business 0003.
class GdMonthRunTest : public AssetsTest
{
protected:
    // The header of a month-end business of `unit` on `date`, made by operator 101.
    static CGdBusinessRecord Header(const char* unit, const char* date, int kind = gdDepreciation,
                                    const char* number = "")
    {
        CGdBusinessRecord header;
        header.HDO = QString::fromLatin1(unit);
        header.T = QString::fromLatin1(date);
        header.yw = kind;
        // Run passes no number; the month's business is given the next one of its unit.
        header.DH = QString::fromLatin1(number);
        header.OPR0 = QStringLiteral("101");
        return header;
    }
    // Runs the month of `date` for `unit`; the assets depreciated, -1 with `message` when refused.
    int Run(const char* unit, const char* date, QString* message = nullptr)
    {
        // A new header for each call, so nothing an earlier run may have put into the record
        // reaches the next one.
        CGdBusinessRecord run = Header(unit, date);
        QString text;
        const int n = run.RunMonthDepreciation(Db(), &text);
        if (message)
            *message = text;
        return n;
    }
    // The depreciation rows of GdBk0 of a month, by unit and asset.
    CGdBusinessArray Month(const char* month)
    {
        // Tests read this list by position. A month without a depreciable asset still gives one
        // row, with KNO empty, so the size alone does not tell whether an asset was depreciated.
        CGdBusinessArray rows;
        CGdBusinessRecord().Query(
            Db(), 0,
            CGdBusinessRecord::BuildCondition(Db(), 1, {{2085, QString::fromLatin1(month)}, {3080, gdDepreciation}}),
            QString(), &rows);
        return rows;
    }
    double Sum(const char* table, const char* column, const QString& where)
    {
        // The text begins at Sum, without a Select, and the caller's condition has to bring its
        // own Where.
        return Db()->QueryDoubleAndCount(QStringLiteral("Sum(") + QLatin1String(column) + QStringLiteral(") From ") +
                                         QLatin1String(table) + u' ' + where);
    }
};

TEST_P(GdMonthRunTest, WritesTheMonthOnce)
{
    Asset("01", "1", gdStraightLine, "20040115", "0001", 120000, 120, 5);
    ASSERT_EQ(Run("01", "20040131"), 0);
    ASSERT_EQ(Run("01", "20040229"), 1);
    const CGdBusinessArray feb = Month("200402");
    ASSERT_EQ(feb.size(), 1);
    // Five percent of 120000 is kept back; the other 114000 over 120 months is 950.
    EXPECT_DOUBLE_EQ(feb[0].MY1, 950.00);
    EXPECT_EQ(feb[0].UY1, 1);
    // 0001 is the asset's own business and 0002 is January's bare one.
    EXPECT_EQ(feb[0].DH, QStringLiteral("0003"));
    EXPECT_EQ(feb[0].MRY, QStringLiteral("计提2004年02月折旧"));
    EXPECT_EQ(feb[0].LB, QStringLiteral("01"));
    EXPECT_DOUBLE_EQ(feb[0].USEP, 100);
    EXPECT_DOUBLE_EQ(Sum("GdBk1", "MY1", "Where DH='0003'"), 950.00);
    // January: the start month itself is not depreciated.
    const CGdBusinessArray jan = Month("200401");
    ASSERT_EQ(jan.size(), 1);
    EXPECT_TRUE(jan[0].KNO.isEmpty());

    struct Case
    {
        const char* date;
        const char* message;
    };
    // February is the last month run: the same month, an earlier one and one that skips March are
    // each refused with a message of their own.
    const Case refused[] = {
        {"20040229", "01：2004年02月已经计提折旧，不能再操作此月或之前的折旧类业务"},
        {"20040131", "01：2004年02月，已提折旧，不能再操作此月之前的业务"},
        {"20040430", "01：上月还未计提折旧"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.date);
        QString message;
        EXPECT_EQ(Run("01", c.date, &message), -1);
        EXPECT_EQ(message, QString::fromUtf8(c.message));
    }
    // These are the asset's business, January's bare row and February's row; the three refusals
    // added nothing.
    EXPECT_EQ(Count("GdBk0"), 3);
    EXPECT_FALSE(Db()->HoldsWriteLock());
}

TEST_P(GdMonthRunTest, IdleSharesAndBareMonths)
{
    // Half the asset idle: half the amount, share 50.
    Asset("01", "1", gdStraightLine, "20040115", "0001", 120000, 120, 5, {Dep("D1", 50), Dep("D2", 50, "02")});
    ASSERT_EQ(Run("01", "20040131"), 0);
    ASSERT_EQ(Run("01", "20040229"), 1);
    const CGdBusinessArray feb = Month("200402");
    ASSERT_EQ(feb.size(), 1);
    // The full asset would give 950; only D1's 50 percent is in use.
    EXPECT_DOUBLE_EQ(feb[0].MY1, 475.00);
    EXPECT_DOUBLE_EQ(feb[0].USEP, 50);
    // The idle department D2 gets no share row at all, not even one of 0.
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From GdBk1 Where DH='0003'")), 1);
    // A unit without a depreciable asset still gets its month marked.
    ASSERT_EQ(Run("02", "20040131"), 0);
    CGdBusinessArray rows;
    // Unit 02 counts its own numbers, so its first business is 0001 although unit 01 already has
    // three.
    EXPECT_EQ(CGdBusinessRecord().LoadByNumber(Db(), 0, "02", "2004", "0001", &rows), 1);
    EXPECT_TRUE(rows[0].KNO.isEmpty());
    EXPECT_EQ(rows[0].yw, gdDepreciation);
}

TEST_P(GdMonthRunTest, ZeroAmountsAddNoPeriod)
{
    // A workload asset without workload this month: written with 0, no period.
    Asset("01", "1", gdWorkloadMethod, "20040115", "0001", 50000, 10000, 4);
    ASSERT_EQ(Run("01", "20040131"), 0);
    // The start month itself: only the month's bare business.
    const CGdBusinessArray jan = Month("200401");
    ASSERT_EQ(jan.size(), 1);
    EXPECT_TRUE(jan[0].KNO.isEmpty());
    // The asset counts as depreciated although its amount is 0, so the result is 1 and not the 0
    // of a bare month.
    ASSERT_EQ(Run("01", "20040229"), 1);
    const CGdBusinessArray feb = Month("200402");
    ASSERT_EQ(feb.size(), 1);
    EXPECT_EQ(feb[0].MY1, 0);
    // For the workload method UY1 takes the units worked, not a month, so no work leaves it at 0.
    EXPECT_EQ(feb[0].UY1, 0);
}

TEST_P(GdMonthRunTest, WorkloadOfTheMonth)
{
    Asset("01", "1", gdWorkloadMethod, "20040115", "0001", 50000, 10000, 4);
    Asset("01", "2", gdStraightLine, "20040115", "0002", 12000, 120);
    CGdBusinessRecord work = Header("01", "20040229", gdWorkload);
    // Only the workload asset gets a row; the straight-line asset 2 has no work to enter.
    ASSERT_EQ(work.CreateWorkloadRows(Db()), 1);
    CGdBusinessArray rows;
    ASSERT_EQ(CGdBusinessRecord().LoadByNumber(Db(), 0, "01", "2004", "0003", &rows), 1);
    EXPECT_EQ(rows[0].yw, gdWorkload);
    EXPECT_EQ(rows[0].KNO, QStringLiteral("1"));
    EXPECT_EQ(rows[0].MRY, QStringLiteral("2004年02月工作量"));
    // The month's work is entered in UY2, and the run further down turns these 300 units into an
    // amount.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update GdBk0 Set UY2=300 Where DH='0003'")));
    {
        // The table of the entered workload: a row of a depreciable asset carries that asset's
        // figures, a row whose asset is not (here: no such asset) its own amount as text only.
        ASSERT_TRUE(Db()->Execute(QStringLiteral(
            "Insert Into GdBk0(HDO,T,yw,DH,KNO,NU,UY0,UY1,UY2,CZ,MY0,MY1,USEP) "
            "Values('01','20040229','2','0003','9',1,10,0,40,0,77,5,100)")));
        CGdBusinessRecord business = Header("01", "20040229", gdWorkload, "0003");
        CGdBusinessArray table;
        ASSERT_EQ(business.LoadWorkloadTable(Db(), table), 2);
        // For asset 9 the row's own life of 10 and cost of 77 come back as 0, while its MY1 of 5
        // appears as text in CER and its workload of 40 stays.
        const struct
        {
            const char* asset;
            const char* cer;
            int workload, life;
            double cost;
        } expected[] = {{"1", "0", 300, 10000, 50000}, {"9", "5", 40, 0, 0}};
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(expected[i].asset);
            EXPECT_EQ(table[i].KNO, QString::fromLatin1(expected[i].asset));
            EXPECT_EQ(table[i].CER, QString::fromLatin1(expected[i].cer));
            EXPECT_EQ(table[i].UY2, expected[i].workload);
            EXPECT_EQ(table[i].UY0, expected[i].life);
            EXPECT_DOUBLE_EQ(table[i].MY0, expected[i].cost);
            // Asset 1's row has a text in the database, checked above, but the table leaves it
            // out.
            EXPECT_TRUE(table[i].MRY.isEmpty());
        }
        business.DH = QStringLiteral("0004");
        EXPECT_EQ(business.LoadWorkloadTable(Db(), table), 0);
        // The made-up row goes before the run, which is to find the two real assets only.
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From GdBk0 Where KNO='9'")));
    }
    ASSERT_EQ(Run("01", "20040229"), 2);
    const CGdBusinessArray feb = Month("200402");
    ASSERT_EQ(feb.size(), 2);
    // 50000 less 4 percent is 48000, which over 10000 units is 4.80 each; 300 units make 1440.
    EXPECT_DOUBLE_EQ(feb[0].MY1, 1440.00);
    EXPECT_EQ(feb[0].UY1, 300);
    EXPECT_DOUBLE_EQ(feb[1].MY1, 100.00);
    // Straight line adds one period a month, where the workload asset above added its 300 units.
    EXPECT_EQ(feb[1].UY1, 1);
    // After the month's depreciation its workload is closed.
    QString message;
    // The same header was accepted before the run, so the run is what closes the month to it.
    EXPECT_EQ(work.CreateWorkloadRows(Db(), &message), -1);
    EXPECT_EQ(message, QStringLiteral("01：本月已经计提折旧，不能再操作工作量业务"));
}

TEST_P(GdMonthRunTest, PreviewShowsLevels)
{
    Asset("01", "1", gdStraightLine, "20040115", "0001", 12000, 120);
    // A life of eleven is turned down below with the text for a life that is not above zero.
    Asset("01", "2", gdStraightLine, "20040115", "0002", 12000, 11);
    // A card whose category is gone.
    Asset("01", "3", gdStraightLine, "20040115", "0003", 12000, 120);
    // Only the card gets the unknown category; the business row stays at 01. The error below
    // quotes 99, so the card's category is the one that is checked.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update Gd Set LB='99' Where KNO='3'")));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update GdBk0 Set LB='01' Where KNO='3'")));
    CGdBusinessRecord month = Header("01", "20040229");
    CGdBusinessArray rows;
    // With 15 the assets in error are listed too; with 14, further down, only the one that can be
    // depreciated is left.
    ASSERT_EQ(month.PreviewMonthDepreciation(Db(), 15, rows), 3);
    // The month's amount, 12000 over 120, is given as text in CER. A row in error has its message
    // in MRY and an empty CER instead.
    EXPECT_EQ(rows[0].CER, QStringLiteral("100"));
    EXPECT_EQ(rows[0].UY2, 1);
    EXPECT_EQ(rows[1].MRY, QStringLiteral("错误：使用年限应大于零"));
    EXPECT_TRUE(rows[1].CER.isEmpty());
    EXPECT_EQ(rows[2].MRY, QStringLiteral("错误：内部类别“99”不正确"));
    ASSERT_EQ(month.PreviewMonthDepreciation(Db(), 14, rows), 1);
    EXPECT_EQ(rows[0].KNO, QStringLiteral("1"));
}

TEST_P(GdMonthRunTest, RetiredAssetsLeaveTheRun)
{
    Asset("01", "1", gdStraightLine, "20031215", "0001", 12000, 120);
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update GdBk0 Set T='20031215'")));
    for (const char* date : {"20040131", "20040229", "20040331", "20040430"})
        ASSERT_EQ(Run("01", date), 1) << date;
    // Dated in April after April's run, so four months of 100 have been depreciated by then.
    CGdBusinessRecord retire = Business("01", "1", gdRetirement, "20040430", "0006", 0);
    retire.REMV = QStringLiteral("01");
    CGdBusinessArray rows;
    // The same record is passed as input and as the one to fill. This has to come before the
    // insert, because it turns the amount of 0 into the reversal, -12000 of cost and -400 of
    // depreciation, and provides the share rows to store with it.
    ASSERT_TRUE(CGdBusinessRecord().MakeDelta(Db(), true, retire, &retire, rows));
    EXPECT_DOUBLE_EQ(retire.MY1, -400.00);
    EXPECT_DOUBLE_EQ(retire.MY0, -12000.00);
    ASSERT_TRUE(retire.InsertWithShares(Db(), rows));
    ASSERT_EQ(Run("01", "20040531"), 0);
    // Before April's run a retirement of April was refused.
    QString message;
    // May is the last month run, so a business dated in June finds its own month without
    // depreciation.
    CGdBusinessRecord early = Business("01", "1", gdRetirement, "20040615", "0009", 0);
    EXPECT_FALSE(early.CheckDepreciationOrder(Db(), true, early, &message));
    EXPECT_EQ(message, QStringLiteral("本月还未计提折旧"));
    const CGdBusinessArray may = Month("200405");
    // The retired asset was the only one, so May holds just the bare row.
    ASSERT_EQ(may.size(), 1);
    EXPECT_TRUE(may[0].KNO.isEmpty());
}

// A retirement row that lost its asset code (an older or damaged file) must not make every
// asset of the unit look retired.
TEST_P(GdMonthRunTest, ARetirementWithoutAssetCodeKeepsNoAssetOut)
{
    Asset("01", "1", gdStraightLine, "20040115", "0001", 12000, 120);
    // In SQL, Not In over a list that holds a Null is true for no row, so a filter of that kind
    // would drop asset 1 because of this retirement.
    ASSERT_TRUE(Db()->Execute(QStringLiteral(
        "Insert Into GdBk0(HDO,T,yw,DH,KNO,REMV,NU,UY0,UY1,UY2,CZ,MY0,MY1,USEP) "
        "Values('01','20031231','9','0009',NULL,'01',0,0,0,0,0,0,0,0)")));
    CGdBusinessRecord month = Header("01", "20040229");
    CGdBusinessArray rows;
    EXPECT_EQ(month.PreviewMonthDepreciation(Db(), 14, rows), 1);
    ASSERT_EQ(Run("01", "20040229"), 1);
    EXPECT_DOUBLE_EQ(Sum("GdBk1", "MY1", QStringLiteral("Where YW='3'")), 100.00);
}

TEST_P(GdMonthRunTest, ParentRunsEachUnitUnderItsOwnNumber)
{
    Asset("0101", "1", gdStraightLine, "20040115", "0001", 12000, 120);
    Asset("0102", "1", gdStraightLine, "20040115", "0001", 24000, 120);
    Asset("0102", "2", gdStraightLine, "20040115", "0002", 1200, 120);
    // The result adds up the units below the parent: one asset of 0101 and two of 0102.
    ASSERT_EQ(Run("01", "20040229"), 3);
    const CGdBusinessArray feb = Month("200402");
    ASSERT_EQ(feb.size(), 3);
    EXPECT_EQ(feb[0].HDO, QStringLiteral("0101"));
    // 0101 has used 0001 and goes on with 0002; 0102 has used two numbers, so its two assets share
    // 0003.
    EXPECT_EQ(feb[0].DH, QStringLiteral("0002"));
    EXPECT_DOUBLE_EQ(feb[0].MY1, 100);
    EXPECT_EQ(feb[1].HDO, QStringLiteral("0102"));
    EXPECT_EQ(feb[1].DH, QStringLiteral("0003"));
    EXPECT_DOUBLE_EQ(feb[1].MY1, 200);
    EXPECT_DOUBLE_EQ(feb[2].MY1, 10);
    // Each unit's share rows sum to its business rows.
    for (const char* unit : {"0101", "0102"})
        EXPECT_NEAR(Sum("GdBk1", "MY1", QStringLiteral("Where HDO='%1' And YW='3'").arg(QLatin1String(unit))),
                    Sum("GdBk0", "MY1", QStringLiteral("Where HDO='%1' And YW='3'").arg(QLatin1String(unit))), 1e-6);
}

TEST_P(GdMonthRunTest, FailuresLeaveNoRowOfTheMonth)
{
    Asset("0101", "1", gdStraightLine, "20040115", "0001", 12000, 120);
    Asset("0102", "1", gdStraightLine, "20040115", "0001", 12000, 120);
    Asset("0103", "1", gdStraightLine, "20040115", "0001", 12000, 120);
    Asset("0103", "2", gdStraightLine, "20040115", "0002", 12000, 120);
    // Both tables are counted, so a share row left without its business row would show up as well.
    const int before = Count("GdBk0") + Count("GdBk1");
    // Share row and business row of each asset: the sixth insert is in the third unit.
    for (int fault : {1, 6, 8}) {
        // At two inserts an asset, 1 stops the run at its very first row, 6 after units 0101 and
        // 0102 have been written, and 8 at the last row of all.
        SCOPED_TRACE(fault);
        SetGdInsertFaultAt(fault);
        QString message;
        EXPECT_EQ(Run("01", "20040229", &message), -1);
        EXPECT_EQ(Count("GdBk0") + Count("GdBk1"), before);
        EXPECT_FALSE(Db()->HoldsWriteLock());
    }
    SetGdInsertFaultAt(0);
    // The month is still open after three failures, so no mark of it was left either.
    EXPECT_EQ(Run("01", "20040229"), 4);
    EXPECT_EQ(Month("200402").size(), 4);
}

TEST_P(GdMonthRunTest, RefusedWithoutTheRight)
{
    Asset("01", "1", gdStraightLine, "20040115", "0001", 12000, 120);
    CKxTabState none;
    // The temporary state lives on this stack, so the previous one has to be put back before the
    // test ends. A failing EXPECT does not leave the function, whereas an ASSERT before the reset
    // could skip it.
    CKxTabState* previous = SetKxTabState(&none);
    QString message;
    EXPECT_EQ(Run("01", "20040229", &message), -1);
    SetKxTabState(previous);
    EXPECT_EQ(message, QStringLiteral("当前操作员没有此项功能的操作权限！"));
    // Not even the bare row that marks a month may be there.
    EXPECT_EQ(Month("200402").size(), 0);
}

// A month's depreciation re-dated within its month: every row moves; another month, another
// operator's or a reviewed business are refused and nothing moves.
TEST_P(GdMonthRunTest, RedatedWithinItsMonthOnly)
{
    Asset("01", "1", gdStraightLine, "20031215", "0001", 12000, 120);
    Asset("01", "2", gdStraightLine, "20031215", "0002", 12000, 120);
    ASSERT_EQ(Run("01", "20040131"), 2);
    CGdBusinessRecord old;
    // One business covers both assets, so two rows are found under number 0001.
    ASSERT_EQ(old.LoadByNumber(Db(), 0, "01", "20040131", "0001", nullptr), 2);
    const auto redate = [&](const char* date, QString* message) {
        // Each try starts from a copy of the loaded record, so a refused date does not carry over
        // into the next.
        CGdBusinessRecord moved = old;
        moved.T = QString::fromLatin1(date);
        return moved.RedateMonthEnd(Db(), old, message);
    };
    struct Case
    {
        const char* name;
        const char* date;
        std::function<void()> before;
        const char* message;
    };
    const QList<Case> cases = {
        {"another month", "20040201", [] {}, "不能修改此业务的月份！"},
        {"another operator's", "20040130", [] { KxContext().SetOperator(QStringLiteral("102"), QString()); },
         "不能操作别人处理的业务"},
        {"reviewed", "20040130",
         [this] { ASSERT_TRUE(Db()->Execute(QStringLiteral("Update GdBk0 Set OPR1='101' Where YW='3'"))); },
         "此业务已经复核"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The record was loaded before these changes. The review is set in the table alone, so
        // that refusal has to come from the stored rows and not from the record passed in.
        c.before();
        QString message;
        EXPECT_FALSE(redate(c.date, &message));
        EXPECT_EQ(message, QString::fromUtf8(c.message));
        EXPECT_EQ(Count("GdBk0", QStringLiteral("Where YW='3' And T='20040131'")), 2);
        // Operator and review are put back after each case, so the next one is refused for its own
        // reason and the last re-dating can succeed.
        KxContext().SetOperator(QStringLiteral("101"), QString());
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Update GdBk0 Set OPR1='' Where YW='3'")));
    }
    QString message;
    ASSERT_TRUE(redate("20040130", &message)) << message.toStdString();
    EXPECT_EQ(Count("GdBk0", QStringLiteral("Where YW='3' And T='20040130' And DH='0001'")), 2);
    // The share rows have to move along with the business rows.
    EXPECT_EQ(Count("GdBk1", QStringLiteral("Where YW='3' And T='20040131'")), 0);
}

KX_INSTANTIATE_BACKENDS(GdMonthRunTest);
