// The business record on every back end: rows written and read back, grouped totals, the
// condition texts, numbering, identity of assets and units, shares, differences and states.

#include "AssetsFixture.h"

#include "GdParams.h"
#include "KxTransaction.h"

// Runs the business record from single rows up to whole asset states. Insert, Query and
// BuildCondition work on rows, GetNextNumber and InitNew prepare a new business, ExpandShares
// makes one row per pair of way and department, and SplitShares adds such rows up again. An
// asset's state is the sum of its stored rows, so MakeDelta must turn a change or retirement into
// a difference before InsertWithShares stores it. Steps within a test build on the rows stored
// before them.
class GdBusinessRecordTest : public AssetsTest
{
};

TEST_P(GdBusinessRecordTest, RowsRoundTripAndTotals)
{
    // Amounts and quantities are rounded to two decimals on the way through the table: 1000.004
    // comes back as 1000.00, 12.3456 as 12.35.
    CGdBusinessRecord r = Business("01", "1", gdAcquisition, "20040115", "0001", 1000.004);
    r.yw = -1; // written as 0
    r.NU = 12.3456;
    r.MRY = QStringLiteral("O'Brien 的 \"车\"");
    ASSERT_TRUE(r.Insert(Db(), 0));
    CGdBusinessRecord back;
    ASSERT_EQ(back.Query(Db(), 0, QString()), 1);
    EXPECT_EQ(back.yw, 0);
    EXPECT_DOUBLE_EQ(back.NU, 12.35);
    EXPECT_DOUBLE_EQ(back.MY0, 1000.00);
    EXPECT_EQ(back.MRY, r.MRY);
    EXPECT_EQ(back.DH, QStringLiteral("0001"));
    EXPECT_EQ(back.UY0, 120);

    CGdBusinessRecord second = Business("01", "1", gdChange, "20040301", "0002", 500);
    second.MRY = QStringLiteral("zz");
    ASSERT_TRUE(second.Insert(Db(), 0));
    ASSERT_TRUE(Business("01", "2", gdAcquisition, "20040301", "0003", 7).Insert(Db(), 0));
    // Without an array: 2 for more than one row, the first row kept.
    CGdBusinessRecord first;
    EXPECT_EQ(first.Query(Db(), 0, QString()), 2);
    EXPECT_EQ(first.DH, QStringLiteral("0001"));
    // Mask 4: one row per asset, numbers summed, the largest texts.
    CGdBusinessArray totals;
    // Asset 1's two rows give 1000.00 + 500 = 1500.00, and "zz" sorts after the text that starts
    // with "O'Brien".
    EXPECT_EQ(CGdBusinessRecord().Query(Db(), 4, QString(), QString(), &totals), 2);
    ASSERT_EQ(totals.size(), 2);
    EXPECT_EQ(totals[0].KNO, QStringLiteral("1"));
    EXPECT_DOUBLE_EQ(totals[0].MY0, 1500.00);
    EXPECT_EQ(totals[0].MRY, QStringLiteral("zz"));
    EXPECT_EQ(totals[1].KNO, QStringLiteral("2"));
    // A number too long for its column is refused, never cut.
    CGdBusinessRecord longNumber = Business("01", "3", gdAcquisition, "20040301", "10000", 1);
    EXPECT_FALSE(longNumber.Insert(Db(), 0));
    EXPECT_EQ(Count("GdBk0"), 3);
}

TEST_P(GdBusinessRecordTest, ConditionTexts)
{
    struct Case
    {
        // Mode 1 starts the text with " Where ", mode 2 with " And ", and mode 0 with no leading
        // word.
        int mode;
        QList<GdCondition> entries;
        const char* expected;
    };
    // In a C++ literal \a and \b are the alert and backspace characters, so the patterns hold a
    // star between two control characters, not backslashes. An empty value for 2085 and the
    // unknown code 9999 add nothing, and then " Where " is left out too. For 2088 the length picks
    // the comparison: "200401" is set against Left(T,6), "20040331" against Left(T,8). For 2097
    // and 2098, "20040012" is year 2004 and number 0012. A quote inside a value is doubled.
    const QList<Case> cases = {
        {1, {{2085, "2004"}}, " Where T Like '2004\a*\b'"},
        {1, {{2085, ""}}, ""},
        {0, {{80, 1}, {83, 1}}, "OPR1<>'' And TT=''"},
        {2, {{81, 0}, {82, 1}}, " And TT<>''"},
        {1, {{2012, "01"}, {2000, "1"}}, " Where HDO Like '01\a*\b' And KNO Like '1\a*\b'"},
        {1, {{2007, "9"}}, ""},
        {1, {{2086, "20040101"}}, " Where (YW='0' Or Left(T,8)<'20040101')"},
        {1, {{2088, "200401", "20040331"}}, " Where Left(T,6)>='200401' And Left(T,8)<='20040331'"},
        {1, {{2097, "20040012"}}, " Where (T<'2004' Or (T Like '2004\a*\b' And DH<='0012'))"},
        {1, {{2098, "20040012"}}, " Where (T<'2004' Or (T Like '2004\a*\b' And DH<'0012'))"},
        {1, {{3080, 3}, {3081, -1}, {3084}}, " Where YW='3' And YW<>'2' And YW<>'0'"},
        {1, {{gdExactUnit, "0'1"}, {gdExactAsset, "1"}}, " Where HDO='0''1' And KNO='1'"},
        {1, {{9999, "x"}}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(CGdBusinessRecord::BuildCondition(Db(), c.mode, c.entries), QString::fromUtf8(c.expected));
    }
    // The national category counts once the national classification is on.
    CSysCsParam p(Db());
    p.Set(4210, 1, QString(), QStringLiteral("1"));
    ASSERT_TRUE(p.Insert());
    EXPECT_EQ(CGdBusinessRecord::BuildCondition(Db(), 1, {{2007, "9"}}), QStringLiteral(" Where GB Like '9\a*\b'"));
}

TEST_P(GdBusinessRecordTest, Parameters)
{
    EXPECT_EQ(GetFixedAssetParamInt(0, Db()), 1);
    EXPECT_EQ(GetFixedAssetParamInt(1, Db()), 0);
    EXPECT_EQ(GetFixedAssetParam(4, Db()), QStringLiteral("3"));
    CSysCsParam p(Db());
    // A stored "0" must win over the default of 1 and not pass for a missing value.
    p.Set(4210, 0, QString(), QStringLiteral("0"));
    ASSERT_TRUE(p.Insert());
    EXPECT_EQ(GetFixedAssetParamInt(0, Db()), 0);
    EXPECT_TRUE(GetFixedAssetParam(5, Db()).isEmpty());
}

TEST_P(GdBusinessRecordTest, NumbersPerUnitAndYear)
{
    EXPECT_EQ(CGdBusinessRecord::GetNextNumber(Db(), "01", "20040105"), QStringLiteral("0001"));
    // Only unit 01's rows of 2004 count: 0041 gives 0042, while unit 02's 0077 and the 0099 of
    // 2003 are passed over. A bare year serves as well as a date.
    ASSERT_TRUE(Business("01", "1", gdAcquisition, "20040105", "0041", 1).Insert(Db(), 0));
    ASSERT_TRUE(Business("02", "1", gdAcquisition, "20040105", "0077", 1).Insert(Db(), 0));
    ASSERT_TRUE(Business("01", "1", gdAcquisition, "20030105", "0099", 1).Insert(Db(), 0));
    EXPECT_EQ(CGdBusinessRecord::GetNextNumber(Db(), "01", "20041231"), QStringLiteral("0042"));
    EXPECT_EQ(CGdBusinessRecord::GetNextNumber(Db(), "01", "2005"), QStringLiteral("0001"));
    ASSERT_TRUE(Business("01", "1", gdAcquisition, "20040105", "9999", 1).Insert(Db(), 0));
    // No fifth digit: the next number is one the checks and the insert refuse.
    EXPECT_EQ(CGdBusinessRecord::GetNextNumber(Db(), "01", "2004"), QStringLiteral("10000"));
}

TEST_P(GdBusinessRecordTest, NewBusinessDefaults)
{
    // The date comes from the fixture's year 2004. An opening balance starts out reviewed by the
    // current operator, whereas the depreciation below starts with OPR1 empty.
    CGdBusinessRecord opening;
    opening.yw = gdOpening;
    ASSERT_TRUE(opening.InitNew(Db()));
    EXPECT_EQ(opening.T, QStringLiteral("20040101"));
    EXPECT_TRUE(opening.DH.isEmpty());
    EXPECT_EQ(opening.MRY, QStringLiteral("    年初余额"));
    EXPECT_EQ(opening.OPR1, QStringLiteral("101"));
    EXPECT_EQ(opening.NU, 1);
    EXPECT_EQ(opening.UY0, 120);
    EXPECT_EQ(opening.USEP, 100);

    // Depreciation follows the last depreciated month, or a later workload month.
    ASSERT_TRUE(Business("01", "", gdDepreciation, "20040331", "0001", 0).Insert(Db(), 0));
    // February's workload is older than March's depreciation, so the month after March is taken:
    // 200404. The number follows 0002.
    ASSERT_TRUE(Business("01", "", gdWorkload, "20040228", "0002", 0).Insert(Db(), 0));
    CGdBusinessRecord dep;
    dep.yw = gdDepreciation;
    ASSERT_TRUE(dep.InitNew(Db()));
    EXPECT_EQ(dep.T.left(6), QStringLiteral("200404"));
    EXPECT_EQ(dep.DH, QStringLiteral("0003"));
    EXPECT_TRUE(dep.OPR1.isEmpty());
    // May is later than the depreciated March, so the workload's own month is taken, not the one
    // after it.
    ASSERT_TRUE(Business("01", "", gdWorkload, "20040531", "0003", 0).Insert(Db(), 0));
    ASSERT_TRUE(dep.InitNew(Db()));
    EXPECT_EQ(dep.T.left(6), QStringLiteral("200405"));
}

TEST_P(GdBusinessRecordTest, AssetsAndUnitsAreMatchedWhole)
{
    // Costs a factor of ten apart tell which rows went into a sum: 1100 would mean asset 10 was
    // added, 10100 that unit 0101 was.
    Save(Business("01", "1", gdAcquisition, "20040105", "0001", 100));
    Save(Business("01", "10", gdAcquisition, "20040105", "0002", 1000));
    Save(Business("0101", "1", gdAcquisition, "20040105", "0001", 10000));
    CGdBusinessArray rows;
    EXPECT_EQ(CGdBusinessRecord().LoadAssetRows(Db(), 0, "01", "1", nullptr, &rows), 1);
    EXPECT_DOUBLE_EQ(rows[0].MY0, 100);
    CGdBusinessRecord one;
    EXPECT_EQ(one.LoadByNumber(Db(), 0, "01", "2004", "0001", &rows), 1);
    EXPECT_EQ(rows[0].KNO, QStringLiteral("1"));
    EXPECT_DOUBLE_EQ(rows[0].MY0, 100);
    CGdBusinessRecord state = Business("01", "1", gdChange, "20040601", "0003", 0);
    CGdBusinessArray shares[2];
    ASSERT_TRUE(CGdBusinessRecord().LoadAssetState(Db(), true, &state, shares));
    EXPECT_DOUBLE_EQ(state.MY0, 100);
    ASSERT_EQ(shares[0].size(), 1);
    EXPECT_DOUBLE_EQ(shares[0][0].MY0, 100);
    // Only the categories may be set on an asset's rows.
    ASSERT_TRUE(UpdateAssetColumnInBoth(Db(), "01", "1", "LB", "0203"));
    EXPECT_EQ(Count("GdBk0", "Where LB='0203'"), 1);
    EXPECT_EQ(Count("GdBk1", "Where LB='0203'"), 1);
    EXPECT_FALSE(UpdateAssetColumn(Db(), 0, "01", "1", "KNO", "9"));
    EXPECT_FALSE(UpdateAssetColumn(Db(), 0, "01", "1", "LB='x' Or 1=1 --", "9"));
}

TEST_P(GdBusinessRecordTest, SharesExpandToTheCent)
{
    CGdBusinessRecord business = Business("01", "1", gdAcquisition, "20040105", "0001", 0);
    const CGdBusinessArray shares[2] = {{Line("01", 1000.00), Line("02", 200.00, 30)},
                                        {Dep("D1", 33.33), Dep("D2", 33.33), Dep("D3", 33.34)}};
    CGdBusinessArray rows;
    CGdBusinessRecord().ExpandShares(business, shares, rows);
    ASSERT_EQ(rows.size(), 6);
    // Rows go way by way with the departments inside: 33.33 % of 1000 is 333.30 and 33.34 % is
    // 333.40; the 200 of way 02 give 66.66, 66.66 and 66.68.
    const double expected[6] = {333.30, 333.30, 333.40, 66.66, 66.66, 66.68};
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(rows[i].MY0, expected[i], 1e-9) << i;
        EXPECT_EQ(rows[i].KNO, QStringLiteral("1"));
    }
    EXPECT_NEAR(rows[3].MY1 + rows[4].MY1 + rows[5].MY1, 30, 1e-9);
    EXPECT_EQ(rows[5].DEP, QStringLiteral("D3"));
    EXPECT_EQ(rows[5].BULD, QStringLiteral("02"));
    // ExpandShares also writes to the business, which came in with a cost of 0: the total 1000 +
    // 200, and the codes of the first lines.
    EXPECT_DOUBLE_EQ(business.MY0, 1200);
    EXPECT_DOUBLE_EQ(business.USEP, 100);
    EXPECT_EQ(business.BULD, QStringLiteral("01"));
    EXPECT_EQ(business.DEP, QStringLiteral("D1"));

    // Back into a pair: one line per way and per department, empty lines dropped.
    CGdBusinessArray pair[2];
    // Less than a cent and without a department: if it were kept, there would be a third way and a
    // fourth department.
    rows.append(Line("03", 0.0005));
    SplitShares(rows, pair);
    ASSERT_EQ(pair[0].size(), 2);
    EXPECT_NEAR(pair[0][0].MY0, 1000, 1e-9);
    ASSERT_EQ(pair[1].size(), 3);
    // D3 over both ways: 333.40 + 66.68.
    EXPECT_NEAR(pair[1][2].MY0, 400.08, 1e-9);
}

TEST_P(GdBusinessRecordTest, ChangesAndRetirementsAreDifferences)
{
    Save(Business("01", "1", gdAcquisition, "20040105", "0001", 10000), {},
         {Dep("D1", 50), Dep("D2", 50)});
    // Raised to 12000, the second department now idle.
    CGdBusinessRecord change = Business("01", "1", gdChange, "20040301", "0002", 12000);
    // Business leaves both at 0 for a change, but MakeDelta takes the full new state; at 0 they
    // would come out as -1 and -120.
    change.NU = 1;
    change.UY0 = 120;
    const CGdBusinessArray shares[2] = {{Line("01", 12000)}, {Dep("D1", 50), Dep("D2", 50, "02")}};
    CGdBusinessArray rows;
    CGdBusinessRecord().ExpandShares(change, shares, rows);
    // The same record is input and output: it goes in as the new state of 12000 and comes out as
    // the difference from the stored 10000.
    ASSERT_TRUE(CGdBusinessRecord().MakeDelta(Db(), false, change, &change, rows));
    EXPECT_DOUBLE_EQ(change.MY0, 2000);
    EXPECT_EQ(change.UY0, 0);
    EXPECT_EQ(change.NU, 0);
    // D1 rises by 1000; D2 in state 01 goes out (-5000) and comes back in state 02 (+6000).
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].DEP, QStringLiteral("D1"));
    EXPECT_DOUBLE_EQ(rows[0].MY0, 1000);
    EXPECT_DOUBLE_EQ(rows[1].MY0, -5000);
    EXPECT_DOUBLE_EQ(rows[2].MY0, 6000);
    EXPECT_EQ(rows[2].US, QStringLiteral("02"));
    // Must be stored before the retirement is made, which reverses the sum of the stored rows:
    // 10000 + 2000.
    ASSERT_TRUE(change.InsertWithShares(Db(), rows));

    // A retirement takes out the whole asset, whatever the dialog held.
    CGdBusinessRecord retire = Business("01", "1", gdRetirement, "20040601", "0003", 1);
    retire.REMV = QStringLiteral("01");
    CGdBusinessArray dialog = {Line("01", 5)};
    ASSERT_TRUE(CGdBusinessRecord().MakeDelta(Db(), true, retire, &retire, dialog));
    EXPECT_DOUBLE_EQ(retire.MY0, -12000);
    EXPECT_EQ(retire.UY0, -120);
    EXPECT_EQ(retire.REMV, QStringLiteral("01"));
    // One row for D1 in state 01 and one for D2 in state 02, 6000 each; D2 in state 01 has 5000 -
    // 5000 = 0 and gets no row.
    EXPECT_EQ(dialog.size(), 2);
    double sum = 0;
    for (const CGdBusinessRecord& r : dialog)
        sum += r.MY0;
    EXPECT_DOUBLE_EQ(sum, -12000);
    ASSERT_TRUE(retire.InsertWithShares(Db(), dialog));

    // The state as of a change includes it; as of a retirement it is the state before.
    CGdBusinessRecord asOf = change;
    CGdBusinessArray pair[2];
    ASSERT_TRUE(CGdBusinessRecord().LoadAssetState(Db(), false, &asOf, pair));
    EXPECT_DOUBLE_EQ(asOf.MY0, 12000);
    asOf = retire;
    ASSERT_TRUE(CGdBusinessRecord().LoadAssetState(Db(), false, &asOf, pair));
    EXPECT_DOUBLE_EQ(asOf.MY0, 12000);
    // A new business in July comes after the retirement: 12000 - 12000 leaves 0, and share lines
    // without an amount are dropped.
    asOf = Business("01", "1", gdChange, "20040701", "0009", 0);
    ASSERT_TRUE(CGdBusinessRecord().LoadAssetState(Db(), true, &asOf, pair));
    EXPECT_NEAR(asOf.MY0, 0, 1e-9);
    EXPECT_TRUE(pair[0].isEmpty());
    CGdBusinessRecord before = retire;
    ASSERT_TRUE(CGdBusinessRecord().LoadStateBefore(Db(), &before, pair));
    EXPECT_DOUBLE_EQ(before.MY0, 12000);
    EXPECT_EQ(before.yw, gdRetirement);
}

TEST_P(GdBusinessRecordTest, BusinessWithSharesIsAllOrNothing)
{
    CGdBusinessRecord business = Business("01", "1", gdAcquisition, "20040105", "0001", 100);
    CGdBusinessRecord bad = business;
    bad.DH = QStringLiteral("12345"); // refused: the whole business stays out
    EXPECT_FALSE(business.InsertWithShares(Db(), {business, bad}));
    // The first row passed in is valid by itself, so zero in both tables shows that it was not
    // left behind either.
    EXPECT_EQ(Count("GdBk0"), 0);
    EXPECT_EQ(Count("GdBk1"), 0);
}

KX_INSTANTIATE_BACKENDS(GdBusinessRecordTest);
