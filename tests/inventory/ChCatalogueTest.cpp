// The item catalogue: an item made sound or refused before saving, a class or category change
// carried into the stock tables, prices and stock levels of the item and the items below it,
// the five accounting classes of a new data file, and quantities and prices in two units.

#include "ChCatalogue.h"
#include "ChCodeTables.h"
#include "ChDataType.h"
#include "InventoryFixture.h"
#include "KxContext.h"
#include "KxPrompt.h"
#include "StockDocEngine.h"

#include <memory>

namespace {
QString Tx(const char* text) { return QString::fromUtf8(text); }
} // namespace

class ChCatalogueTest : public InventoryTest
{
protected:
    void PrepareDatabase() override
    {
        // The catalogue's columns follow the parameters.
        ASSERT_TRUE(CSysCsParam::EnsureTables(Db()));
        CChDataType module;
        ASSERT_TRUE(module.CreateTables(Db()));
        ASSERT_TRUE(CChTaxRate::InsertZeroRate(Db()));
        CChd category;
        category.CodeValue() = QStringLiteral("01");
        category.NameValue() = Tx("食品");
        ASSERT_TRUE(category.InsertRecord(Db(), 0));
        category.CodeValue() = QStringLiteral("02");
        category.NameValue() = Tx("饮料");
        ASSERT_TRUE(category.InsertRecord(Db(), 0));
    }
    static CCh Item(const char* code, const char* itemClass = "0")
    {
        CCh item;
        item.CodeValue() = QString::fromLatin1(code);
        item.NameValue() = Tx("苹果");
        item.TextValue(CCh::kUnit) = Tx("个");
        item.TextValue(CCh::kClass) = QString::fromLatin1(itemClass);
        item.TextValue(CCh::kCategory) = QStringLiteral("01");
        return item;
    }
    QString Insert(CCh& item)
    {
        if (Db()->CountRecords(QStringLiteral("CH")) == 0)
            Prompt().ExpectMessage(Tx("第一种"), IDYES);
        QString message;
        return item.DoInsert(Db(), 0, &message) == 1 ? QString()
                                                      : (message.isEmpty() ? QStringLiteral("(refused)") : message);
    }
};

TEST_P(ChCatalogueTest, ANewDataFileHasTheFiveClassesOnce)
{
    ASSERT_TRUE(CChz::InsertDefaultClasses(Db())) << "a second call adds nothing";
    EXPECT_EQ(Column(QStringLiteral("SELECT rtrim(KNO) || rtrim(NA) FROM CHZ ORDER BY KNO")),
              Tx("0商品,1原材料,2半成品,3产成品,4低耗品"));
    CKxTabArray subset;
    EXPECT_EQ(CChz::BuildClassList(&subset, 0, 1, 1), 2);
    EXPECT_EQ(subset[0].NameValue() + subset[1].NameValue(), Tx("半成品产成品"));
    EXPECT_EQ(CChz::GetClassName(5), QString());
}

TEST_P(ChCatalogueTest, AnItemIsMadeSoundOrRefusedBeforeSaving)
{
    GrantRights({"0704"});
    const struct
    {
        const char* code;
        const char* itemClass;
        const char* unit;
        const char* bigUnit;
        double factor;
        int cost;
        double outputTax;
        const char* refusal;
        const char* stored; // BDW|DWN|NUDOT|TaxsRate
    } cases[] = {
        {"0001", "0", "个", "箱", 12, 0, -17, "", "箱|12|0|17"},
        {"0002", "0", "个", "箱", 12, 2, 0, "", "|0|0|0"},
        {"0003", "9", "个", "", 0, 0, 0, "会计分类不存在！", ""},
        {"0004", "0", "", "", 0, 0, 0, "未录入单位！", ""},
        {"0005", "0", "个", "个", 12, 0, 0, "大、小单位不能相同！", ""},
        {"0006", "0", "个", "箱", 1.0000001, 0, 0, "单位换算系统应该大于1！", ""},
        {"0007", "0", "个", "", 0, 0, 100, "销项税率应在0～100％之间！", ""},
        {"0008", "0", "个", "", 0, 0, 13, "存货销项税率未被设置！", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        CCh item = Item(c.code, c.itemClass);
        item.TextValue(CCh::kUnit) = Tx(c.unit);
        item.TextValue(CCh::kBigUnit) = Tx(c.bigUnit);
        item.NumValue(CCh::kFactor) = c.factor;
        item.IntValue(CCh::kQtyDecimals) = 3;
        item.Group3Value(CCh::kCostMethod) = c.cost;
        item.NumValue(CCh::kOutputTax) = c.outputTax;
        if (c.outputTax == -17) {
            CChTaxRate rate;
            rate.CodeValue() = QStringLiteral("2");
            rate.NameValue() = Tx("增值税");
            rate.Rate() = 17;
            ASSERT_TRUE(rate.InsertRecord(Db(), 0));
            item.IntValue(CCh::kQtyDecimals) = 0;
        }
        EXPECT_EQ(Insert(item), Tx(c.refusal));
        if (*c.refusal)
            continue;
        CCh stored;
        ASSERT_EQ(stored.LoadByKey(Db(), 0, QString::fromLatin1(c.code), nullptr, 0, nullptr, -1), 1);
        EXPECT_EQ(QStringList({stored.TextValue(CCh::kBigUnit), QString::number(stored.NumValue(CCh::kFactor)),
                               QString::number(stored.IntValue(CCh::kQtyDecimals)),
                               QString::number(stored.NumValue(CCh::kOutputTax))})
                      .join(u'|'),
                  Tx(c.stored));
    }
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("CH")), 2);
}

TEST_P(ChCatalogueTest, AClassChangeReachesTheStockTablesPricesAndLevels)
{
    GrantRights({"0704"});
    // Lines of 000101 stand for an item below 0001.
    for (const char* code : {"0001", "000101", "0002"}) {
        CCh item = Item(code);
        if (std::string(code) != "000101") {
            ASSERT_EQ(Insert(item), QString()) << code;
        }
        for (int docClass = 0; docClass < 3; ++docClass) {
            for (const bool directory : {false, true}) {
                CStockDocEngine line;
                line.KNO = QString::fromLatin1(code);
                line.CHZ = QStringLiteral("0");
                line.CHD = QStringLiteral("01");
                ASSERT_TRUE(line.InsertRecord(Db(), docClass, directory));
            }
        }
        for (const char* table : {"Chxj", "Chnum"})
            ASSERT_TRUE(Db()->Execute(QStringLiteral("INSERT INTO %1 (KNO,CHZ,CHD,T,PR) VALUES (?,'0','01','20050101',1)")
                                          .arg(QString::fromLatin1(table)),
                                      QString(), {QString::fromLatin1(code)}));
    }
    const struct
    {
        const char* itemClass;
        const char* category;
        const char* expected; // CHZ/CHD of 0001, 000101, 0002 in every table
    } cases[] = {
        {"1", "02", "1/02,1/02,0/01"},
        {"", "02", "1/02,1/02,0/01"},  // an empty class is refused before anything moves
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.itemClass);
        CCh old;
        ASSERT_EQ(old.LoadByKey(Db(), 0, QStringLiteral("0001"), nullptr, 0, nullptr, -1), 1);
        CCh changed = old;
        changed.TextValue(CCh::kClass) = QString::fromLatin1(c.itemClass);
        changed.TextValue(CCh::kCategory) = QString::fromLatin1(c.category);
        QString message;
        EXPECT_EQ(changed.DoModify(Db(), 0, old, false, &message), *c.itemClass ? 1 : 0) << message.toStdString();
        for (const char* table : {"PCH0", "PCH1", "PCH2", "DCH0", "DCH1", "DCH2", "Chxj", "Chnum"})
            EXPECT_EQ(Column(QStringLiteral("SELECT rtrim(CHZ) || '/' || rtrim(CHD) FROM %1 ORDER BY KNO")
                                 .arg(QString::fromLatin1(table))),
                      QString::fromLatin1(c.expected))
                << table;
    }
}

TEST_P(ChCatalogueTest, ListTextsNameClassMethodsAndUnits)
{
    CCh item = Item("0001", "3");
    item.TextValue(CCh::kSpec) = Tx("红富士");
    item.TextValue(CCh::kBigUnit) = Tx("箱");
    item.NumValue(CCh::kFactor) = 12;
    item.Group3Value(CCh::kCostMethod) = 1;
    item.Group3Value(CCh::kOtherMethod) = 3;
    const struct
    {
        int id;
        const char* text;
    } cases[] = {{CCh::kFactor, "12"},      {CCh::kClass, "产成品"}, {CCh::kCostMethod, "先进先出"},
                 {CCh::kOtherMethod, "批次效期"}, {2086, "苹果(红富士)"}, {2087, "箱/个"}};
    for (const auto& c : cases) {
        QString text;
        item.GetValueText(text, Db(), 0, c.id, false);
        EXPECT_EQ(text, Tx(c.text)) << c.id;
    }
    EXPECT_EQ(item.GetReferenceAction(0, QStringLiteral("chimage")), 3);
    EXPECT_EQ(item.GetReferenceAction(0, QStringLiteral("Chxj")), 2);
}

TEST_P(ChCatalogueTest, PicturesGoWithADeletedItemAPriceRowBlocksIt)
{
    GrantRights({"0704"});
    CChDataType module;
    module.m_nType = 7;
    module.Register();
    // Leaves the module list as it was however the test ends.
    const std::unique_ptr<CChDataType, void (*)(CChDataType*)> registered(
        &module, [](CChDataType* m) { KxContext().RemoveModule(m); });
    for (const char* code : {"0001", "0002"}) {
        CCh item = Item(code);
        ASSERT_EQ(Insert(item), QString()) << code;
    }
    ASSERT_TRUE(Db()->Execute(QStringLiteral("INSERT INTO ChImage (HDO,KNO,RN,EXT) VALUES ('','0001',1,'png')")));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("INSERT INTO Chxj (KNO,CHZ,CHD,T,PR) VALUES ('0002','0','01','20050101',1)")));
    const struct
    {
        const char* code;
        int result;
    } cases[] = {{"0001", 1}, {"0002", 0}};
    for (const auto& c : cases) {
        CCh item;
        ASSERT_EQ(item.LoadByKey(Db(), 0, QString::fromLatin1(c.code), nullptr, 0, nullptr, -1), 1);
        QString message;
        EXPECT_EQ(item.DoDelete(Db(), 0, &message), c.result) << c.code << message.toStdString();
        if (!c.result) {
            EXPECT_TRUE(message.contains(Tx("不能删除"))) << message.toStdString();
        }
    }
    EXPECT_EQ(Column(QStringLiteral("SELECT rtrim(KNO) FROM CH ORDER BY KNO")), QStringLiteral("0002"));
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("ChImage")), 0);
}

TEST(ChCatalogueUnits, QuantitiesAndPricesInTwoUnits)
{
    const struct
    {
        double quantity;
        double factor;
        const char* text;
    } quantities[] = {{25, 12, "2/1"}, {-25, 12, "-2/1"}, {24, 12, "2/0"}, {5, 12, "0/5"}, {0, 12, ""}, {25, 0, "25"},
                      {25, 1.0000001, "25"}};
    for (const auto& q : quantities)
        EXPECT_EQ(CCh::FormatQtyInUnits(q.quantity, q.factor, 2), QString::fromLatin1(q.text)) << q.quantity;
    EXPECT_DOUBLE_EQ(CCh::ParseQtyInUnits(QStringLiteral("2/1"), 12, 2), 25);
    EXPECT_DOUBLE_EQ(CCh::ParseQtyInUnits(QStringLiteral("5"), 12, 2), 60);
    EXPECT_DOUBLE_EQ(CCh::ParseQtyInUnits(QStringLiteral("-2/1"), 12, 2), -25);
    EXPECT_DOUBLE_EQ(CCh::ParseQtyInUnits(QStringLiteral("1,000"), 0, 2), 1000);
    EXPECT_EQ(CCh::FormatPriceInUnits(25, 37.5, 12, 2), QStringLiteral("18/1.5"));
    EXPECT_EQ(CCh::FormatPriceInUnits(25, 37.5, 0, 2), QStringLiteral("1.5"));
    EXPECT_EQ(CCh::FormatPriceInUnits(0, 37.5, 12, 2), QString());
    EXPECT_DOUBLE_EQ(CCh::ParsePriceInUnits(QStringLiteral("18"), 12), 1.5);
    EXPECT_DOUBLE_EQ(CCh::ParsePriceInUnits(QStringLiteral("18/1.5"), 12), 1.5);
    EXPECT_DOUBLE_EQ(CCh::ParsePriceInUnits(QStringLiteral("18/1.5"), 0), 0) << "a slash is no number without big units";
}

KX_INSTANTIATE_BACKENDS(ChCatalogueTest);
