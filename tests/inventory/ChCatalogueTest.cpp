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
// The literals are UTF-8; reading the Chinese ones with fromLatin1 would break each character into
// several.
QString Tx(const char* text) { return QString::fromUtf8(text); }
} // namespace

// Each test starts from a catalogue book with a second category and runs once per database back
// end. Item() builds a record in memory, and Insert() saves it through the same checks as a user's
// entry.
class ChCatalogueTest : public InventoryTest
{
protected:
    void PrepareDatabase() override
    {
        // The catalogue's columns follow the parameters.
        CreateCatalogueBook(true);
        // The class change test moves an item into this second category.
        AddCategory("02", "饮料");
    }
    // The smallest item the checks accept: it has a unit, an existing class and a category. Tests
    // then change single fields, so a refusal can be traced to the field they changed.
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
        // Saving into an empty catalogue asks a question, which must be announced to the prompt
        // beforehand. The count is taken at each call, so only an insert that finds no items
        // expects it.
        if (Db()->CountRecords(QStringLiteral("CH")) == 0)
            Prompt().ExpectMessage(Tx("第一种"), IDYES);
        QString message;
        // An empty result means saved. A refusal without a message becomes "(refused)", so that it
        // cannot pass for success.
        return item.DoInsert(Db(), 0, &message) == 1 ? QString()
                                                      : (message.isEmpty() ? QStringLiteral("(refused)") : message);
    }
};

TEST_P(ChCatalogueTest, ANewDataFileHasTheFiveClassesOnce)
{
    // The new book already holds the classes, so this call must succeed and still leave five rows,
    // not ten.
    ASSERT_TRUE(CChz::InsertDefaultClasses(Db())) << "a second call adds nothing";
    EXPECT_EQ(Column(QStringLiteral("SELECT rtrim(KNO) || rtrim(NA) FROM CHZ ORDER BY KNO")),
              Tx("0商品,1原材料,2半成品,3产成品,4低耗品"));
    CKxTabArray subset;
    EXPECT_EQ(CChz::BuildClassList(&subset, 0, 1, 1), 2);
    EXPECT_EQ(subset[0].NameValue() + subset[1].NameValue(), Tx("半成品产成品"));
    // The class numbers run from 0 to 4; 5 is the first one without a name.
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
        // Each refused row breaks one rule. Row 0002 is saved but changed: cost method 2 drops the
        // big unit with its factor and turns 3 quantity decimals into 0. In row 0006 a factor of
        // 1.0000001 is too close to 1 to count as larger.
        SCOPED_TRACE(c.code);
        CCh item = Item(c.code, c.itemClass);
        item.TextValue(CCh::kUnit) = Tx(c.unit);
        item.TextValue(CCh::kBigUnit) = Tx(c.bigUnit);
        item.NumValue(CCh::kFactor) = c.factor;
        item.IntValue(CCh::kQtyDecimals) = 3;
        item.Group3Value(CCh::kCostMethod) = c.cost;
        item.NumValue(CCh::kOutputTax) = c.outputTax;
        // The rate -17 also marks the row that needs a 17 % entry in the tax table. The item is
        // saved with 17, the sign gone. Row 0008 is refused because no entry for 13 % is ever
        // added.
        if (c.outputTax == -17) {
            CChTaxRate rate;
            rate.CodeValue() = QStringLiteral("2");
            rate.NameValue() = Tx("增值税");
            rate.Rate() = 17;
            ASSERT_TRUE(rate.InsertRecord(Db(), 0));
            item.IntValue(CCh::kQtyDecimals) = 0;
        }
        EXPECT_EQ(Insert(item), Tx(c.refusal));
        // A refused item has no record to load; the count after the loop proves that none of them
        // was stored.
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
    // Only 0001 and 0002 were sound enough to be saved.
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("CH")), 2);
}

TEST_P(ChCatalogueTest, AClassChangeReachesTheStockTablesPricesAndLevels)
{
    GrantRights({"0704"});
    // Lines of 000101 stand for an item below 0001.
    for (const char* code : {"0001", "000101", "0002"}) {
        CCh item = Item(code);
        // 000101 gets stock, price and level rows but no catalogue record, so it can follow 0001
        // only through the beginning of its code.
        if (std::string(code) != "000101") {
            ASSERT_EQ(Insert(item), QString()) << code;
        }
        // Three document classes, each with and without the directory flag, fill the six tables
        // PCH0 to PCH2 and DCH0 to DCH2. Each table then holds one row per code, which is why the
        // check below reads three values from each.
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
    // The rows build on each other. The first moves 0001 from 0/01 to 1/02; the second loads it in
    // that state and clears the class, so finding the same values again shows that the refused
    // change wrote nothing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.itemClass);
        CCh old;
        ASSERT_EQ(old.LoadByKey(Db(), 0, QStringLiteral("0001"), nullptr, 0, nullptr, -1), 1);
        // DoModify compares the new record with the old one, so the change is made on a copy and
        // `old` stays as loaded.
        CCh changed = old;
        changed.TextValue(CCh::kClass) = QString::fromLatin1(c.itemClass);
        changed.TextValue(CCh::kCategory) = QString::fromLatin1(c.category);
        QString message;
        EXPECT_EQ(changed.DoModify(Db(), 0, old, false, &message), *c.itemClass ? 1 : 0) << message.toStdString();
        // 0001 and 000101 must change together in all eight tables, while 0002, whose code does
        // not begin with 0001, keeps 0/01.
        for (const char* table : {"PCH0", "PCH1", "PCH2", "DCH0", "DCH1", "DCH2", "Chxj", "Chnum"})
            EXPECT_EQ(Column(QStringLiteral("SELECT rtrim(CHZ) || '/' || rtrim(CHD) FROM %1 ORDER BY KNO")
                                 .arg(QString::fromLatin1(table))),
                      QString::fromLatin1(c.expected))
                << table;
    }
}

TEST_P(ChCatalogueTest, ListTextsNameClassMethodsAndUnits)
{
    // The item is never saved; its texts come from the values in memory and the class list in the
    // database.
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
    // Stored numbers turn into names here: class 3 reads 产成品 and cost method 1 reads 先进先出. The ids
    // 2086 and 2087 each join two fields, name with specification and big unit with unit.
    for (const auto& c : cases) {
        QString text;
        item.GetValueText(text, Db(), 0, c.id, false);
        EXPECT_EQ(text, Tx(c.text)) << c.id;
    }
    // The two answers differ because the tables are treated differently when an item is deleted:
    // ChImage rows go with it, a Chxj row stops the deletion. The next test shows both.
    EXPECT_EQ(item.GetReferenceAction(0, QStringLiteral("chimage")), 3);
    EXPECT_EQ(item.GetReferenceAction(0, QStringLiteral("Chxj")), 2);
}

TEST_P(ChCatalogueTest, PicturesGoWithADeletedItemAPriceRowBlocksIt)
{
    // The module is a local object that the context knows about after Register(), so it must be
    // taken off the list before it goes out of scope. The guard below is declared after it and
    // therefore runs first, also when an ASSERT leaves the test early. Its deleter only
    // unregisters; it must not free an object on the stack.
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
    // One dependent row for each item: a picture for 0001, which may be deleted, and a price for
    // 0002, which may not.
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
    // Only the blocked item is left, and the picture of the deleted one is gone too.
    EXPECT_EQ(Column(QStringLiteral("SELECT rtrim(KNO) FROM CH ORDER BY KNO")), QStringLiteral("0002"));
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("ChImage")), 0);
}

TEST(ChCatalogueUnits, QuantitiesAndPricesInTwoUnits)
{
    // 25 pieces at 12 to the box are 2 boxes and 1 piece, "2/1". The sign stands once, in front,
    // and zero gives an empty text. A factor of 0, or one as close to 1 as 1.0000001, means there
    // is no big unit, so the plain number is shown.
    const struct
    {
        double quantity;
        double factor;
        const char* text;
    } quantities[] = {{25, 12, "2/1"}, {-25, 12, "-2/1"}, {24, 12, "2/0"}, {5, 12, "0/5"}, {0, 12, ""}, {25, 0, "25"},
                      {25, 1.0000001, "25"}};
    for (const auto& q : quantities)
        EXPECT_EQ(CCh::FormatQtyInUnits(q.quantity, q.factor, 2), QString::fromLatin1(q.text)) << q.quantity;
    // Parsing goes the other way: 2 × 12 + 1 = 25. A number without a slash counts big units, so
    // "5" is 60 pieces. The minus covers both parts: "-2/1" is -25, not -23. Without a factor the
    // number is taken as it is, thousands comma included.
    EXPECT_DOUBLE_EQ(CCh::ParseQtyInUnits(QStringLiteral("2/1"), 12, 2), 25);
    EXPECT_DOUBLE_EQ(CCh::ParseQtyInUnits(QStringLiteral("5"), 12, 2), 60);
    EXPECT_DOUBLE_EQ(CCh::ParseQtyInUnits(QStringLiteral("-2/1"), 12, 2), -25);
    EXPECT_DOUBLE_EQ(CCh::ParseQtyInUnits(QStringLiteral("1,000"), 0, 2), 1000);
    // The arguments are quantity and amount: 37.5 / 25 = 1.5 for a piece and 1.5 × 12 = 18 for a
    // box. With quantity 0 there is no price to work out, and the text is empty.
    EXPECT_EQ(CCh::FormatPriceInUnits(25, 37.5, 12, 2), QStringLiteral("18/1.5"));
    EXPECT_EQ(CCh::FormatPriceInUnits(25, 37.5, 0, 2), QStringLiteral("1.5"));
    EXPECT_EQ(CCh::FormatPriceInUnits(0, 37.5, 12, 2), QString());
    // A price without a slash is that of the big unit, so 18 / 12 = 1.5. The result is the price
    // of the small unit in both forms.
    EXPECT_DOUBLE_EQ(CCh::ParsePriceInUnits(QStringLiteral("18"), 12), 1.5);
    EXPECT_DOUBLE_EQ(CCh::ParsePriceInUnits(QStringLiteral("18/1.5"), 12), 1.5);
    EXPECT_DOUBLE_EQ(CCh::ParsePriceInUnits(QStringLiteral("18/1.5"), 0), 0) << "a slash is no number without big units";
}

TEST_P(ChCatalogueTest, OpeningSumsShowInTheItemsUnitsAndEveryListOrderRuns)
{
    GrantRights({"0704"});
    CCh boxed = Item("0001");
    boxed.TextValue(CCh::kBigUnit) = Tx("箱");
    boxed.NumValue(CCh::kFactor) = 12;
    ASSERT_EQ(Insert(boxed), QString());
    CCh plain = Item("0002");
    plain.NameValue() = Tx("梨");
    ASSERT_EQ(Insert(plain), QString());

    const struct
    {
        CCh* item;
        const char* sums;
        const char* texts; // 1051|1052|1053|1054
    } cases[] = {
        {&boxed, "25;37.5;6.375", "2/1|18/1.5|37.50|6.38"},
        {&plain, "25;37.5;0", "25|1.5|37.50|0.00"},
        {&boxed, "0;0;0", "||0.00|0.00"},
        {&plain, "", "0||0.00|0.00"}, // a note straight from the table
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sums);
        // The note field carries the opening quantity, amount and tax, separated by semicolons,
        // and the four opening columns are worked out from it. For the boxed item "25;37.5;6.375"
        // gives 2/1 boxes, a price of 18/1.5, and two sums rounded to 37.50 and 6.38.
        c.item->TextValue(CCh::kNote) = QString::fromLatin1(c.sums);
        QStringList texts;
        for (const int id : {int(CCh::kOpeningQty), int(CCh::kOpeningPrice), int(CCh::kOpeningAmount),
                             int(CCh::kOpeningTax)}) {
            QString text;
            c.item->GetValueText(text, Db(), 0, id, false);
            texts.append(text);
        }
        EXPECT_EQ(texts.join(u'|'), QString::fromLatin1(c.texts));
    }

    // Every order the list offers is a clause the back end runs.
    QStringList choices[2];
    CCh list;
    // The first list holds the captions and the second the matching order clauses. The default
    // order has an empty clause, so the loop starts at 1. Each of the others must return both
    // items, which also shows that the clause is valid SQL on this back end.
    ASSERT_EQ(list.GetSortChoices(Db(), 0, QString(), QString(), choices), 7);
    EXPECT_EQ(choices[0].join(u','), Tx("默认,名称规格产地,助记码,条码,货位号,会计、存货分类,存货、会计分类"));
    EXPECT_EQ(choices[1].at(0), QString());
    for (int i = 1; i < 7; ++i) {
        CKxTabArray records;
        EXPECT_EQ(list.SelectRecords(Db(), 0, QString(), choices[1].at(i), &records), 2) << qPrintable(choices[1].at(i));
    }
    CKxTabArray byName;
    // 梨 has the later code, 0002, so seeing it first proves that the name decides and not the
    // code.
    list.SelectRecords(Db(), 0, QString(), choices[1].at(1), &byName);
    EXPECT_EQ(byName[0].NameValue(), Tx("梨")) << "名称规格产地 sorts by name first";
}

TEST_P(ChCatalogueTest, SameNameSearchComparesNameAndModelAndSkipsTheEditedItem)
{
    GrantRights({"0704"});
    // The apostrophe in the name would end an SQL string early if the search or the insert pasted
    // it in unquoted.
    for (const auto& [code, name, spec] : {std::tuple{"0001", "O'Neil", "10cm"}, {"0002", "O'Neil", "20cm"}}) {
        CCh item = Item(code);
        item.NameValue() = QString::fromLatin1(name);
        item.TextValue(CCh::kSpec) = QString::fromLatin1(spec);
        ASSERT_EQ(Insert(item), QString()) << code;
    }
    const struct
    {
        const char* spec;
        const char* excluded;
        int found;
    } cases[] = {{"10cm", nullptr, 1}, {"30cm", nullptr, 0}, {"10cm", "0001", 0}, {"20cm", "0001", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.spec) + "/" + (c.excluded ? c.excluded : "-"));
        CCh probe = Item("0009");
        probe.NameValue() = QStringLiteral("O'Neil");
        probe.TextValue(CCh::kSpec) = QString::fromLatin1(c.spec);
        // The old record counts only when the flag passed below is true. Searching for 10cm while
        // editing 0001 finds nothing, because the only match is the item itself; searching for
        // 20cm still finds 0002.
        CCh old = Item(c.excluded ? c.excluded : "0009");
        CKxTabArray same;
        QString label;
        EXPECT_EQ(probe.FindSameName(Db(), 0, &same, c.excluded != nullptr, &old, &label), c.found);
        EXPECT_EQ(label, Tx("名称和规格"));
    }
}

TEST_P(ChCatalogueTest, APastedCopyIsMadeSoundAsASavedItem)
{
    GrantRights({"0704"});
    // Insert() takes a reference it may change, and a plain temporary cannot be bound to that. The
    // pointer keeps the item alive until the statement ends.
    ASSERT_EQ(Insert(*std::make_unique<CCh>(Item("0001"))), QString());
    // A row written past the checks: 个别计价 with a big unit and fractional quantities.
    ASSERT_TRUE(Db()->Execute(Tx("INSERT INTO CH (KNO,NA,ZJM,GG,ADR,DW,BDW,TXM,POS,CHZ,CHD,NT,NUDOT,DJDOT,DWN,"
                                 "TaxRate,TaxsRate,Ben,HS) VALUES ('0002','旧表','','','','个','箱','','','0','01',"
                                 "'',3,9,12,0,-0,'2','0')")));
    CCh working;
    // The source is named by its code, 0002, and the copy must come out under a new one.
    EXPECT_EQ(working.PasteItem({"", "0", "", "0002"}, false, true, Db(), 0, Db()), 1);
    const QString copy = working.CodeValue();
    ASSERT_FALSE(copy.isEmpty());
    ASSERT_NE(copy, QStringLiteral("0002"));
    CCh stored;
    ASSERT_EQ(stored.LoadByKey(Db(), 0, copy, nullptr, 0, nullptr, -1), 1);
    // The copy loses what the raw row held against the rules: big unit and factor are cleared,
    // quantity decimals go from 3 to 0 and price decimals from 9 to 6.
    EXPECT_EQ(QStringList({stored.TextValue(CCh::kBigUnit), QString::number(stored.NumValue(CCh::kFactor)),
                           QString::number(stored.IntValue(CCh::kQtyDecimals)),
                           QString::number(stored.IntValue(CCh::kPriceDecimals))})
                  .join(u'|'),
              QStringLiteral("|0|0|6"));
}

// Adds what an import with opening balances needs: an open year, a warehouse, the rights and a
// hook that stores the balance. The hook writes into a plain table, so the tests can read back
// exactly what the import handed over.
class ChCatalogueImportTest : public ChCatalogueTest
{
protected:
    void SetUp() override
    {
        ChCatalogueTest::SetUp();
        // After a skip or a fatal failure in the base class there may be no database to work on.
        // m_hooked is still false then, so TearDown leaves the hooks alone.
        if (IsSkipped() || HasFatalFailure())
            return;
        OpenYear(GetAppEnvironment().m_nPY, 0);
        // A fake stock engine: one opening line per unit, warehouse and item.
        m_previous = SetChItemOpeningHooks({nullptr, nullptr, [this](CKxDatabase* db, const QString&, const QString& warehouse,
                                                  const QString& item, int, double quantity, double amount,
                                                  double tax, QString* message) {
            // Lets a test make the balance fail after the item itself has passed its checks, to
            // see whether the item is taken back.
            if (m_storeFails) {
                *message = Tx("存不下");
                return false;
            }
            return db->Execute(QStringLiteral("INSERT INTO OPENING (LNO,KNO,SL,JE,SE) VALUES (?,?,?,?,?)"), QString(),
                               {warehouse, item, quantity, amount, tax});
        }});
        // Set before the next ASSERT, so the hooks are restored even if the rest of the setup
        // fails.
        m_hooked = true;
        ASSERT_TRUE(Db()->Execute(QStringLiteral("CREATE TABLE OPENING (LNO Char(30),KNO Char(30),SL Float,JE Float,"
                                                 "SE Float)")));
        AddFirstWarehouse();
        // The first item's question is asked once, here.
        GrantRights({"0704", "0705"});
        CCh first = Item("0001");
        ASSERT_EQ(Insert(first), QString());
    }
    void TearDown() override
    {
        // The hook holds a pointer to this fixture and must be gone before the object is.
        if (m_hooked)
            SetChItemOpeningHooks(m_previous);
        ChCatalogueTest::TearDown();
    }
    // One file row of `values` under the file's headings, as the text import maps them.
    bool Import(const char* code, const QStringList& headings, const QStringList& values,
                const char* warehouse = "01")
    {
        CCh item;
        // This has to come before CollectNames, since the warehouse decides whether the opening
        // columns are offered.
        item.SetImportWarehouse(QString::fromLatin1(warehouse));
        QStringList captions;
        QList<int> ids, required;
        item.CollectNames(Db(), 0, captions, ids, required, 0);
        // There is one slot per offered caption, holding the index of its value in the file row or
        // -1 if the file lacks it. With 存货名称 as the only heading, its slot gets 0 and the others
        // stay -1.
        QList<int> mapping(captions.size(), -1);
        for (int i = 0; i < headings.size(); ++i) {
            const int at = int(captions.indexOf(headings[i]));
            // A heading that is not offered fails the import here instead of being dropped
            // unnoticed.
            if (at < 0)
                return false;
            mapping[at] = i;
        }
        item.CodeValue() = QString::fromLatin1(code);
        return item.ImportRows(Db(), 0, 1, true, captions, ids, mapping, values, nullptr, 0);
    }
    QString Offered(const char* warehouse)
    {
        CCh item;
        item.SetImportWarehouse(QString::fromLatin1(warehouse));
        QStringList captions;
        QList<int> ids, required;
        item.CollectNames(Db(), 0, captions, ids, required, 0);
        // `required` runs parallel to `captions`, so the position of its single 1 gives the
        // caption of the required column.
        EXPECT_EQ(required.count(1), 1);
        EXPECT_EQ(captions.value(int(required.indexOf(1))), Tx("存货名称")) << "only the name is required";
        QStringList extra;
        for (const QString& c : {Tx("数量"), Tx("金额"), Tx("税额")})
            if (captions.contains(c))
                extra.append(c);
        return extra.join(u',');
    }

    bool m_storeFails = false;

private:
    ChItemOpeningHooks m_previous;
    bool m_hooked = false;
};

TEST_P(ChCatalogueImportTest, OpeningColumnsAreOfferedOnlyWhereABalanceCanBeStored)
{
    const struct
    {
        const char* right;
        int closedMonth;
        const char* warehouse;
        int taxStatus;
        const char* offered;
    } cases[] = {
        {"0705", 0, "01", 0, "数量,金额"},       {"0705", 0, "01", 1, "数量,金额,税额"}, {"0705", 2, "01", 1, ""},
        {"0704", 0, "01", 1, ""},                {"0705", 0, "", 1, ""},                 {"0705", 0, "09", 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.right) + "/" + std::to_string(c.closedMonth) + "/" + c.warehouse + "/"
                     + std::to_string(c.taxStatus));
        // Rows without columns fail one condition each: a closed month, the missing right 0705, no
        // warehouse, or the unknown warehouse 09. Tax status 1 adds 税额 to the other two. The 0704
        // row relies on GrantRights replacing the rights of the row before.
        GrantRights({"0704", c.right});
        OpenYear(GetAppEnvironment().m_nPY, c.closedMonth);
        StoreParam(0, c.taxStatus);
        // The parameters are cached, so without this the tax status of the previous row would
        // still count.
        ResetInventoryParamCache();
        EXPECT_EQ(Offered(c.warehouse), Tx(c.offered));
        // Takes out the stored parameter so that the next row can store its own.
        ASSERT_TRUE(CSysCsParam(Db()).Delete(4070, 10));
    }
}

TEST_P(ChCatalogueImportTest, ARowWithoutClassCategoryOrUnitGetsTheDefaults)
{
    // Only the name is mapped. Class, category and unit are filled in, and without any sums no
    // opening line is written, although the warehouse would allow one.
    ASSERT_TRUE(Import("0002", {Tx("存货名称")}, {Tx("香蕉")}));
    CCh stored;
    ASSERT_EQ(stored.LoadByKey(Db(), 0, QStringLiteral("0002"), nullptr, 0, nullptr, -1), 1);
    EXPECT_EQ(QStringList({stored.TextValue(CCh::kClass), stored.TextValue(CCh::kCategory),
                           stored.TextValue(CCh::kUnit)})
                  .join(u'|'),
              Tx("0|01|件"));
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("OPENING")), 0);
}

TEST_P(ChCatalogueImportTest, AnImportedItemAndItsOpeningBalanceStandOrFallTogether)
{
    // With tax status 1 the 税额 column is offered; otherwise Import() would already fail at that
    // heading.
    StoreParam(0, 1);
    const QStringList headings = {Tx("存货名称"), Tx("大单位"), Tx("单位换算系数"), Tx("成本核算方法"), Tx("数量"),
                                  Tx("金额"), Tx("税额")};
    const struct
    {
        const char* code;
        QStringList values;
        bool storeFails;
        const char* message; // expected box, empty for none
        bool imported;
        const char* opening; // SL|JE|SE stored for the item, empty for none
    } cases[] = {
        // With a big unit a plain quantity counts big units.
        {"0002", {Tx("苹果"), Tx("箱"), "12", "0", "2", "240.5", "40.89"}, false, "", true, "24|240.5|40.89"},
        {"0003", {Tx("梨"), "", "", "0", "", "", ""}, false, "", true, ""},
        {"0004", {Tx("桃"), "", "", "0", "12a", "1", "0"}, false, "数量“12a”无效！", false, ""},
        {"0005", {Tx("李"), "", "", "2", "3", "30", "0"}, false, "个别计价或批次、效期", false, ""},
        {"0006", {Tx("杏"), "", "", "0", "3", "30", "0"}, true, "存不下", false, ""},
    };
    // Row 0002 stores 2 × 12 = 24 pieces. Row 0003 has empty sums and is imported without a
    // balance. The last three fail on an unreadable quantity, on cost method 2, which takes no
    // opening balance here, and on the hook; in each case the item must be missing as well.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        m_storeFails = c.storeFails;
        if (*c.message)
            Prompt().ExpectMessage(Tx(c.message), IDOK, MB_ICONHAND);
        EXPECT_EQ(Import(c.code, headings, c.values), c.imported);
        const QString code = QString::fromLatin1(c.code);
        // Counted in the table itself, because a false result alone would not show that the item
        // was taken back.
        EXPECT_EQ(Db()->QueryInt(QStringLiteral("SELECT COUNT(*) FROM CH WHERE KNO=?"), QString(), {code}),
                  c.imported ? 1 : 0);
        QStringList sums[3];
        Db()->QueryStringColumns(QStringLiteral("SELECT SL,JE,SE FROM OPENING WHERE KNO=?"), QString(), {code}, sums, 3);
        QStringList opening;
        // Without an opening line the columns are empty, the loop does not run, and the text stays
        // empty as the row expects.
        for (int i = 0; i < 3 && !sums[0].isEmpty(); ++i)
            opening.append(QString::number(sums[i].value(0).toDouble()));
        EXPECT_EQ(opening.join(u'|'), QString::fromLatin1(c.opening));
    }
}

// Parameterised tests run only for a fixture that is instantiated by name. The import fixture
// needs its own line, as that of its base class does not cover it.
KX_INSTANTIATE_BACKENDS(ChCatalogueTest);
KX_INSTANTIATE_BACKENDS(ChCatalogueImportTest);
