// Figures a line takes from stored documents: its stock (or what came in when none is left),
// the document being edited left out, batches before a date, average costs, last and recent
// prices; voided documents never count.

#include "StockDocFixture.h"

#include "ChCatalogue.h"

class StockLineInfoTest : public StockDocTest
{
protected:
    void SetUp() override
    {
        StockDocTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        struct Row
        {
            int sign;
            const char* dh;
            const char* date;
            const char* item;
            const char* batch;
            double nu, my, mys;
            int state;
            int kind = 0;
        } rows[] = {
            {1, "0001", "20050301", "A", "P2", 10, 100, 0, 0},
            {1, "0002", "20050305", "A", "P1", 5, 60, 0, 0},
            {1, "0003", "20050306", "A", "P1", 5, 999, 0, 4},      // voided
            {-1, "0001", "20050302", "A", "P2", 1, 10, 13, 0},
            {-1, "0002", "20050303", "A", "P2", 1, 10, 12.5, 0},
            {-1, "0003", "20050304", "A1", "", 1, 10, 99, 0},
            {-1, "0004", "20050307", "A", "P2", 2, 20, 25, 0},
            {-1, "0005", "20050320", "A", "P2", 1, 10, 1000, 4},   // voided
            {-1, "0001", "20050306", "A", "P1", 5, 60, 0, 0, 5},   // issued for use
        };
        CStockDocEngineArray lines;
        for (const Row& r : rows) {
            CStockDocEngine l = Doc(r.kind, r.sign, r.dh, r.date);
            l.KNO = QString::fromLatin1(r.item);
            l.PNO = QString::fromLatin1(r.batch);
            l.NU = r.nu;
            l.MY = r.my;
            l.MYS = r.mys;
            l.DOCASE = r.state;
            l.RN = 1;
            lines.append(l);
        }
        ASSERT_TRUE(CStockDocEngine::InsertRecords(Db(), 0, false, lines));
    }
};

TEST_P(StockLineInfoTest, StockOfALine)
{
    CStockDocEngine line;
    line.LNO = QStringLiteral("01");
    line.KNO = QStringLiteral("A1");
    // Stock below nil is stock as it stands.
    ASSERT_TRUE(line.LineStockTotals(Db(), true, CStockDocEngine()));
    EXPECT_EQ(QString::number(line.NU) + u'/' + QString::number(line.MY), QStringLiteral("-1/-10"));
    // Of batch P1 nothing is left (the voided receipt does not count): what came in.
    line.KNO = QStringLiteral("A");
    line.PNO = QStringLiteral("P1");
    ASSERT_TRUE(line.LineStockTotals(Db(), true, CStockDocEngine()));
    EXPECT_EQ(QString::number(line.NU) + u'/' + QString::number(line.MY), QStringLiteral("5/60"));
    line.KNO = QStringLiteral("A");
    line.PNO = QStringLiteral("P2");
    ASSERT_TRUE(line.LineStockTotals(Db(), true, CStockDocEngine()));
    EXPECT_EQ(QString::number(line.NU) + u'/' + QString::number(line.MY), QStringLiteral("6/60"));
    // Editing the sale 0004: its own stored line does not count.
    ASSERT_TRUE(line.LineStockTotals(Db(), false, Doc(0, -1, "0004", "20050307")));
    EXPECT_EQ(QString::number(line.NU) + u'/' + QString::number(line.MY), QStringLiteral("8/80"));

    CStockDocEngineArray batches;
    CStockDocEngine engine;
    ASSERT_EQ(engine.BatchBalances(Db(), QStringLiteral("20050305"), QString(), QString(), QString(), QString(),
                                   QStringLiteral("A"), QString(), QString(), QString(), &batches),
              2);   // P1 came in on the day itself; A1 has no batch
    EXPECT_EQ(batches[0].PNO + u' ' + QString::number(batches[0].NU), QStringLiteral("P2 8"));
    EXPECT_EQ(engine.PNO, QStringLiteral("P2"));
}

TEST_P(StockLineInfoTest, CostsAndPricesOfAnOrder)
{
    CStockDocEngineArray order;
    for (const char* item : {"A", "B", "A", "A1"}) {
        CStockDocEngine r;
        r.KNO = QString::fromLatin1(item);
        order.append(r);
    }
    QList<double> costs, taxes;
    ASSERT_TRUE(CStockDocEngine().QueryAverageUnitCosts(Db(), QStringLiteral("20050331"), QString(), QString(), order,
                                                        &costs, &taxes));
    // A: 15 in for 160, 9 out for 100; only the first line of an item takes it.
    EXPECT_EQ(costs[0], 10.0);
    EXPECT_EQ(costs[1], 0.0);
    EXPECT_EQ(costs[2], 0.0);
    QList<double> prices;
    ASSERT_TRUE(CStockDocEngine::QueryLastUnitPrices(Db(), -1, QStringLiteral("20050331"), order, &prices, &taxes));
    EXPECT_EQ(prices[0], 12.5);     // the voided sale of 20 March does not count
    EXPECT_EQ(prices[1], 0.0);
    EXPECT_EQ(prices[3], 99.0);     // A1's own, not A's
    ASSERT_TRUE(CStockDocEngine::QueryLastUnitPrices(Db(), 1, QStringLiteral("20050331"), order, &prices, &taxes));
    EXPECT_EQ(prices[0], 12.0);

    CCh item;
    item.CodeValue() = QStringLiteral("A");
    item.IntValue(CCh::kQtyDecimals) = 0;
    item.IntValue(CCh::kPriceDecimals) = 2;
    item.NumValue(CCh::kFactor) = 10;
    QStringList dates;
    QList<double> recent;
    ASSERT_EQ(CStockDocEngine::QueryRecentSalePrices(Db(), QString(), item, false, &dates, &recent), 2);
    EXPECT_EQ(dates.join(u','), QStringLiteral("20050307,20050302"));
    EXPECT_EQ(recent, QList<double>({12.5, 13}));
    ASSERT_EQ(CStockDocEngine::QueryRecentSalePrices(Db(), QString(), item, true, &dates, &recent), 2);
    EXPECT_EQ(recent, QList<double>({125, 130}));
}

KX_INSTANTIATE_BACKENDS(StockLineInfoTest);
