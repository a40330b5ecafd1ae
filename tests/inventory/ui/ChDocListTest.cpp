// The document list of the condition dialogs: its row keys by the chosen period, the keys it
// hands back, the month of any year, and stopping and resuming orders under the write lock.

#include "ChDocList.h"
#include "StockDocFixture.h"

#include <memory>

class ChDocListTest : public StockDocTest
{
protected:
    void PrepareDatabase() override
    {
        ASSERT_TRUE(CSysCsParam::EnsureTables(Db()));
        ASSERT_TRUE(CChDataType().CreateTables(Db()));
        StockDocTest::PrepareDatabase();
    }
    // A sales order of one line, in its state, stored as the order window stores it.
    void AddOrder(const char* dh, const char* date, int state = 0, const char* unit = "")
    {
        CStockDocEngine head = Doc(0, -1, dh, date);
        head.LNO.clear();
        head.FNO = QStringLiteral("C1");
        head.HDO = QString::fromLatin1(unit);
        head.DOCASE = state;
        head.RN = 1;
        CStockDocEngine line = head;
        line.KNO = QStringLiteral("A01");
        line.NU = 2;
        ASSERT_TRUE(CStockDocEngine::InsertRecords(Db(), 1, true, {head}));
        ASSERT_TRUE(CStockDocEngine::InsertRecords(Db(), 1, false, {line}));
    }
    std::unique_ptr<CChDocList> MakeList()
    {
        auto list = std::make_unique<CChDocList>();
        list->m_pDatabase = Db();
        list->m_nDocClass = 1;
        list->m_nBusinessKind = 0;
        list->m_nSign = -1;
        list->m_pYear = &year;
        list->m_pMonth = &month;
        list->m_pDay = &day;
        list->m_pFilter = &filter;
        return list;
    }
    QStringList Keys(const CChDocList& list) const
    {
        QStringList keys;
        for (int i = 0; i < list.GetRowCount(); ++i)
            keys.append(list.GetItemText(i, 0));
        return keys;
    }
    // "DH:DOCASE" of the orders' directory and line rows.
    QString OrderStates()
    {
        return Column(QStringLiteral("Select rtrim(DH) || ':' || rtrim(DOCASE) From DCH1 Order By DH")) + u'/'
               + Column(QStringLiteral("Select rtrim(DH) || ':' || rtrim(DOCASE) From PCH1 Order By DH"));
    }
    QString year, month, day;
    CStockDocEngine filter;
};

TEST_P(ChDocListTest, RowKeysLeaveOutWhatThePeriodFixes)
{
    AddOrder("0012", "20040305");
    AddOrder("0013", "20050310");
    AddOrder("0014", "20040402");
    struct Case
    {
        const char* year;
        const char* month;
        const char* day;
        const char* keys;
    } cases[] = {
        {"2004", "03", "", "0012"},
        {"", "", "", "200403_0012,200404_0014,200503_0013"},
        // A month of any year: four single-character wildcards stand for the year.
        {"", "03", "", "200403_0012,200503_0013"},
        {"2004", "", "", "03_0012,04_0014"},
        {"2004", "04", "02", "0014"},
    };
    for (const Case& c : cases) {
        year = QString::fromLatin1(c.year);
        month = QString::fromLatin1(c.month);
        day = QString::fromLatin1(c.day);
        auto list = MakeList();
        list->LoadRows();
        EXPECT_TRUE(list->LastLoadSucceeded());
        EXPECT_EQ(Keys(*list).join(u',').toStdString(), c.keys) << c.year << c.month << c.day;
    }
    // With a day chosen the keys handed back carry the month of that day.
    auto list = MakeList();
    list->LoadRows();
    list->SelectRow(0);
    const QStringList selected = list->GetSelectedTexts();
    ASSERT_EQ(selected.size(), 1);
    CStockDocEngine key;
    key.SetKeyFromKeyText(1, 0, -1, selected[0]);
    EXPECT_EQ(key.TT, QStringLiteral("200404"));
    EXPECT_EQ(key.DH, QStringLiteral("0014"));
    QStringList again = selected;
    EXPECT_EQ(list->SelectDocuments(again), 1);
    EXPECT_EQ(again, QStringList({QStringLiteral("0014")}));
}

// Sales orders are numbered per salesman (parameter 7): without a salesman chosen the key
// carries the order's after its number, "0012_0101", and round-trips through the selection to
// that order; with the salesman chosen it is the bare number.
TEST_P(ChDocListTest, TheSalesmanOfTheNumberSeriesFollowsTheNumber)
{
    AddOrder("0012", "20050305");
    AddOrder("0013", "20050306");
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update DCH1 Set FNO2='0101' Where DH='0012'")));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update PCH1 Set FNO2='0101' Where DH='0012'")));
    year = QStringLiteral("2005");
    month = QStringLiteral("03");
    auto list = MakeList();
    list->LoadRows();
    ASSERT_TRUE(list->LastLoadSucceeded());
    EXPECT_EQ(Keys(*list), QStringList({QStringLiteral("0012_0101"), QStringLiteral("0013")}));
    list->SelectRow(0);
    const QStringList selected = list->GetSelectedTexts();
    ASSERT_EQ(selected.size(), 1);
    CStockDocEngine key;
    key.SetKeyFromKeyText(1, 0, -1, selected[0]);
    EXPECT_EQ(key.FNO2, QStringLiteral("0101"));
    EXPECT_EQ(key.DH, QStringLiteral("0012"));
    EXPECT_EQ(key.LoadDocumentHeader(Db(), 1, true), 1) << "the key finds that order";
    QStringList again = selected;
    list->clearSelection();
    EXPECT_EQ(list->SelectDocuments(again), 1);
    EXPECT_EQ(again, QStringList({QStringLiteral("0012_0101")}));
    filter.FNO2 = QStringLiteral("0101");
    auto chosen = MakeList();
    chosen->LoadRows();
    EXPECT_EQ(Keys(*chosen), QStringList({QStringLiteral("0012")}));
}

TEST_P(ChDocListTest, OrdersStopAndResumeOneByOneUnderTheLock)
{
    AddOrder("0012", "20050305");
    AddOrder("0013", "20050306", 2);
    AddOrder("0014", "20050307", 3);
    AddOrder("0015", "20050308");
    AddOrder("0016", "20050309");
    year = QStringLiteral("2005");
    month = QStringLiteral("03");
    auto list = MakeList();
    list->LoadRows();
    ASSERT_EQ(Keys(*list).size(), 5);
    const auto select = [&list](const QStringList& keys) {
        list->clearSelection();
        list->SelectRows(keys);
    };

    select({QStringLiteral("0013")});
    Prompt().ExpectMessage(QStringLiteral("所选择订单已执行完毕，不必再做中止操作！"));
    list->OnStopOrder();
    select({QStringLiteral("0012"), QStringLiteral("0014")});
    Prompt().ExpectMessage(QStringLiteral("所选择订单有些已中止，有些还没有中止，无法判断操作模式！"));
    list->OnStopOrder();
    EXPECT_EQ(OrderStates(), QStringLiteral("0012:0,0013:2,0014:3,0015:0,0016:0/0012:0,0013:2,0014:3,0015:0,0016:0"));

    // A stopped order alone is resumed; a No changes nothing.
    select({QStringLiteral("0014")});
    Prompt().ExpectMessage(QStringLiteral("真的要恢复执行所选择订单吗？"), IDNO);
    list->OnStopOrder();
    EXPECT_TRUE(OrderStates().contains(QStringLiteral("0014:3")));
    Prompt().ExpectMessage(QStringLiteral("真的要恢复执行所选择订单吗？"), IDYES);
    list->OnStopOrder();
    EXPECT_FALSE(OrderStates().contains(QStringLiteral("0014:3"))) << qPrintable(OrderStates());

    // The second order's line table refuses: the first is stopped in both tables, the second
    // in neither, and named; only the first stays selected.
    ASSERT_TRUE(AddFailingTrigger(QStringLiteral("PCH1"), QStringLiteral("DH"), QStringLiteral("0016"), true));
    select({QStringLiteral("0015"), QStringLiteral("0016")});
    Prompt().ExpectMessage(QStringLiteral("真的要中止执行所选择订单吗？"), IDYES);
    Prompt().ExpectMessage(QStringLiteral("0016")); // the database layer's report of the statement
    Prompt().ExpectMessage(QStringLiteral("以下订单没有中止：\n2005年03月、销订0016号单据"));
    list->OnStopOrder();
    EXPECT_TRUE(OrderStates().contains(QStringLiteral("0015:3,0016:0/")));
    EXPECT_TRUE(OrderStates().endsWith(QStringLiteral("0015:3,0016:0")));
    EXPECT_EQ(list->GetSelectedTexts().size(), 1);
    ASSERT_TRUE(RemoveFailingTrigger(QStringLiteral("PCH1")));

    // An order another machine stopped after the list was read is not stopped again.
    CStockDocEngine other;
    other.SetKeyFromKeyText(1, 0, -1, QStringLiteral("200503_0012"));
    ASSERT_EQ(other.StopOrResumeOrder(Db(), true), 1);
    const QString logged = Column(QStringLiteral("Select Count(*) From KxLog"));
    select({QStringLiteral("0012")});
    Prompt().ExpectMessage(QStringLiteral("真的要中止执行所选择订单吗？"), IDYES);
    Prompt().ExpectMessage(QStringLiteral("已经中止"));
    list->OnStopOrder();
    EXPECT_EQ(Column(QStringLiteral("Select Count(*) From KxLog")), logged) << "changed and logged once";

    // Goods documents and plans have no stop command.
    for (int docClass : {0, 2}) {
        auto plain = MakeList();
        plain->m_nDocClass = docClass;
        plain->LoadRows();
        plain->SelectRow(0);
        EXPECT_FALSE(plain->IsCommandEnabled(44225)) << docClass;
    }
}

// Fifty orders stopped at once while the line table refuses the tenth: each order is its own
// transaction, so the tenth stays untouched in both tables and is named, and all the others
// are stopped in both.
TEST_P(ChDocListTest, AFailureAtTheTenthOfFiftyOrdersLeavesOnlyItUnstopped)
{
    QStringList keys;
    for (int n = 1; n <= 50; ++n) {
        const QByteArray dh = QByteArray::number(n).rightJustified(4, '0');
        const QByteArray date = "200503" + QByteArray::number(1 + n % 28).rightJustified(2, '0');
        AddOrder(dh.constData(), date.constData());
        keys.append(QString::fromLatin1(dh));
    }
    year = QStringLiteral("2005");
    month = QStringLiteral("03");
    auto list = MakeList();
    list->LoadRows();
    ASSERT_EQ(Keys(*list).size(), 50);
    ASSERT_TRUE(AddFailingTrigger(QStringLiteral("PCH1"), QStringLiteral("DH"), QStringLiteral("0010"), true));
    list->clearSelection();
    list->SelectRows(keys);
    Prompt().ExpectMessage(QStringLiteral("真的要中止执行所选择订单吗？"), IDYES);
    Prompt().ExpectMessage(QStringLiteral("0010"));
    Prompt().ExpectMessage(QStringLiteral("以下订单没有中止：\n2005年03月、销订0010号单据"));
    list->OnStopOrder();
    ASSERT_TRUE(RemoveFailingTrigger(QStringLiteral("PCH1")));
    for (const char* table : {"DCH1", "PCH1"}) {
        EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From ") + QString::fromLatin1(table)
                                 + QStringLiteral(" Where DOCASE='3'")),
                  49)
            << table;
        EXPECT_EQ(Column(QStringLiteral("Select rtrim(DH) From ") + QString::fromLatin1(table)
                         + QStringLiteral(" Where DOCASE<>'3'")),
                  QStringLiteral("0010"))
            << table;
    }
}

KX_INSTANTIATE_BACKENDS(ChDocListTest);
