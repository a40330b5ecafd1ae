// A business as the asset-card dialog loads it, the opening balance of an asset and the
// business list, on every back end.

#include "AssetsFixture.h"

// Saves businesses through the fixture and reads them back with LoadForCard and QueryBusinessList.
// The stored amounts add up, so a card's figures are sums over an asset's rows up to the business
// shown, and the two share arrays split the same sum by acquisition way and by department. The
// card test deletes the opening balance last, since that removes rows the earlier loads need.
class GdBusinessCardTest : public AssetsTest
{
};

TEST_P(GdBusinessCardTest, OpeningBalanceAndBusinessesLoadWithTheirShares)
{
    // Asset 1: acquired in 2003, changed in 2004; asset 10 stays out of every load of asset 1.
    Save(Business("01", "1", gdAcquisition, "20030105", "0001", 1000), {Line("01", 600), Line("02", 400)},
         {Dep("D1", 50), Dep("D2", 50)});
    // The cost of 99 would show below as 1099 or 1299 if asset 10 were matched by its leading 1.
    Save(Business("01", "10", gdAcquisition, "20030105", "0002", 99));
    // Save writes the amounts as given, so the 200 is stored as a difference and not as the new
    // cost.
    Save(Business("01", "1", gdChange, "20040301", "0001", 200), {Line("01", 200)}, {Dep("D1", 100)});

    CGdBusinessRecord work;
    CGdBusinessRecord opening = Business("01", "1", gdOpening, "", "", 0);
    CGdBusinessArray shares[2];
    bool fromOpening = true;
    ASSERT_TRUE(work.LoadForCard(Db(), 2, false, opening, shares, &fromOpening));
    EXPECT_FALSE(fromOpening); // the rows are of 2003: no opening balance of 2004 yet
    EXPECT_EQ(opening.T, QStringLiteral("20040101"));
    EXPECT_EQ(opening.MRY, QStringLiteral("    年初余额"));
    EXPECT_DOUBLE_EQ(opening.MY0, 1000);
    ASSERT_EQ(shares[0].size(), 2);
    ASSERT_EQ(shares[1].size(), 2);
    // D1 has half of both ways: 300 of the 600 and 200 of the 400.
    EXPECT_DOUBLE_EQ(shares[1][0].MY0, 500);

    CGdBusinessRecord change = Business("01", "1", gdChange, "20040301", "0001", 0);
    ASSERT_TRUE(work.LoadForCard(Db(), 3, false, change, shares));
    // A change shows the asset's state with it.
    EXPECT_DOUBLE_EQ(change.MY0, 1200);
    ASSERT_EQ(shares[0].size(), 2);
    // Way 01 has 600 from the acquisition plus 200 from the change.
    EXPECT_DOUBLE_EQ(shares[0][0].MY0, 800);
    CGdBusinessRecord missing = Business("01", "1", gdChange, "20040301", "0009", 0);
    EXPECT_FALSE(work.LoadForCard(Db(), 3, false, missing, shares));

    // A new retirement starts from the present state.
    CGdBusinessRecord retire = Business("01", "1", gdRetirement, "20040401", "", 0);
    ASSERT_TRUE(work.LoadForCard(Db(), 3, true, retire, shares));
    EXPECT_DOUBLE_EQ(retire.MY0, 1200);
    // Unit 01 has only 0001 in 2004; asset 10's 0002 belongs to 2003 and does not count.
    EXPECT_EQ(retire.DH, QStringLiteral("0002"));

    // Deleting the opening balance takes the asset's rows before the year, both tables.
    CGdBusinessRecord del = Business("01", "1", gdOpening, "", "", 0);
    ASSERT_TRUE(del.DeleteOpeningBalance(Db()));
    EXPECT_EQ(Count("GdBk0", "Where KNO='1'"), 1);
    EXPECT_EQ(Count("GdBk1", "Where KNO='1'"), 1);
    EXPECT_EQ(Count("GdBk0", "Where KNO='10'"), 1);
}

TEST_P(GdBusinessCardTest, BusinessList)
{
    // An opening balance has no number, so it would add "01:" to the lists compared below if it
    // were found.
    Save(Business("01", "1", gdOpening, "20040101", "", 500));
    Save(Business("01", "1", gdAcquisition, "20040105", "0001", 1000), {Line("01", 1000)},
         {Dep("D1", 50), Dep("D2", 50, "02")});
    Save(Business("01", "2", gdAcquisition, "20040106", "0002", 10));
    Save(Business("0101", "3", gdAcquisition, "20040107", "0001", 10));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update GdBk0 Set OPR1='101' Where DH='0002'")));
    struct Case
    {
        const char* name;
        const char* unit;
        bool reviewed, unreviewed;
        int dimension;
        const char* code;
        const char* numbers;
    };
    // Dimension -1 sets no such filter. Dimension 5 with code 02 finds 0001 through D2's share,
    // though D1 is in state 01.
    const Case cases[] = {
        {"all of the tree", "01", false, false, -1, "", "01:0001,01:0002,0101:0001"},
        {"leaf unit", "0101", false, false, -1, "", "0101:0001"},
        {"reviewed", "01", true, false, -1, "", "01:0002"},
        {"unreviewed", "01", false, true, -1, "", "01:0001,0101:0001"},
        {"idle state", "01", false, false, 5, "02", "01:0001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGdBusinessArray rows;
        CGdBusinessRecord().QueryBusinessList(Db(), QString::fromLatin1(c.unit), QStringLiteral("2004"), c.reviewed,
                                              c.unreviewed, false, false, c.dimension, QString::fromLatin1(c.code),
                                              rows);
        QStringList numbers;
        for (const CGdBusinessRecord& r : rows)
            numbers.append(r.HDO + u':' + r.DH);
        QStringList expected = QString::fromLatin1(c.numbers).split(u',');
        // The test fixes which businesses are found, not their order.
        numbers.sort();
        expected.sort();
        EXPECT_EQ(numbers, expected);
    }
}

KX_INSTANTIATE_BACKENDS(GdBusinessCardTest);
