// Figures a line takes from stored documents: its stock (or what came in when none is left),
// the document being edited left out, batches before a date, average costs, last and recent
// prices; voided documents never count.

#include "StockDocFixture.h"

#include "ChCatalogue.h"
#include "ChCodeTables.h"
#include "ChxjRecord.h"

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

TEST_P(StockLineInfoTest, TheItemsTipListsPricesAndTheStockOfTheWarehousesItMayUse)
{
    CreateModuleTables();
    ASSERT_TRUE(CChxjRecord::CreateTable(Db(), 0));
    for (const auto& [code, name] : {std::pair{"01", "总库"}, std::pair{"02", "分库"}}) {
        CChLb w(0);
        w.CodeValue() = QString::fromLatin1(code);
        w.NameValue() = QString::fromUtf8(name);
        ASSERT_TRUE(w.InsertRecord(Db(), 0));
    }
    CChx kind;
    kind.CodeValue() = QStringLiteral("1");
    kind.NameValue() = QStringLiteral("批发价");
    ASSERT_TRUE(kind.InsertRecord(Db(), 0));
    CChxjRecord price;
    price.KNO = QStringLiteral("A");
    price.T = QStringLiteral("20050101");
    price.CHX = QStringLiteral("1");
    price.PR = 12;
    ASSERT_TRUE(price.Insert(Db(), 0));
    price.CHX = QStringLiteral("9");   // a price kind no longer there
    ASSERT_TRUE(price.Insert(Db(), 0));
    CStockDocEngine other = Doc(0, 1, "0009", "20050310");
    other.LNO = QStringLiteral("02");
    other.KNO = QStringLiteral("A");
    other.NU = 4;
    other.RN = 1;
    ASSERT_TRUE(other.InsertRecord(Db(), 0, false));

    CCh item;
    item.CodeValue() = QStringLiteral("A");
    item.NumValue(CCh::kFactor) = 1;
    QStringList lines;
    // A in 01: 10 + 5 in, 1 + 1 + 2 + 5 out (voided lines and item A1 left out); 4 in 02.
    ASSERT_EQ(CStockDocEngine::BuildItemStockInfo(Db(), QString(), item, false, &lines), 5);
    EXPECT_EQ(lines.join(u'|').toStdString(), "批发价：12|  当前库存|总库：6|分库：4|合计：10");
    // A big unit of ten: the price of ten.
    item.NumValue(CCh::kFactor) = 10;
    ASSERT_GE(CStockDocEngine::BuildItemStockInfo(Db(), QString(), item, true, &lines), 1);
    EXPECT_EQ(lines.first().toStdString(), "批发价：120");
    // Warehouse 01 named for this operator alone: 02 is not shown, nor the total.
    item.NumValue(CCh::kFactor) = 1;
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table TABOPR(HDO Char(14),TNA Char(20),KNO Char(30),OPR Char(3))")));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into TABOPR(HDO,TNA,KNO,OPR) Values ('','ChLb','01','101')")));
    ASSERT_EQ(CStockDocEngine::BuildItemStockInfo(Db(), QString(), item, false, &lines), 3);
    EXPECT_EQ(lines.join(u'|').toStdString(), "批发价：12|  当前库存|总库：6");
    // An item without stock rows has no stock lines.
    item.CodeValue() = QStringLiteral("B");
    ASSERT_EQ(CStockDocEngine::BuildItemStockInfo(Db(), QString(), item, false, &lines), 0);

    // No price rows are a read; prices that cannot be read are no tip without prices.
    CChxjRecordArray rows;
    bool read = false;
    EXPECT_EQ(CChxjRecord().Select(Db(), 0, QStringLiteral("Where KNO='B'"), QString(), &rows, &read), 0);
    EXPECT_TRUE(read);
    item.CodeValue() = QStringLiteral("A");
    ASSERT_TRUE(Db()->Execute(QStringLiteral("ALTER TABLE Chxj RENAME TO Chxj_away")));
    Prompt().ExpectMessage(QStringLiteral("执行下列SQL语句时出错！"));
    EXPECT_EQ(CStockDocEngine::BuildItemStockInfo(Db(), QString(), item, false, &lines), -1);
    Prompt().Verify();
}
