// The small code tables of inventory: tax rates kept one per rate and between 0 and 100 %,
// guarded while the catalogue uses them; warehouses, departments and reasons merged only while
// they key no number series; the two stock levels; the zero rate of a new data file.

#include "ChCodeTables.h"
#include "ChDataType.h"
#include "InventoryFixture.h"
#include "KxPrompt.h"

#include <memory>

// Drives the code tables through DoInsert, DoModify and DoDelete and reads the outcome back with
// counts and queries. PrepareDatabase lays down the tables, then Insert and Modify turn each
// outcome into a text, empty for success, so that a test can compare a refusal with its exact
// message. GrantRights and StoreParam set the rights and numbering parameters that decide what
// later calls in the same test may do. Steps build on the rows left by earlier ones, so their
// order matters.
class ChCodeTablesTest : public InventoryTest
{
protected:
    void PrepareDatabase() override
    {
        CChDataType module;
        ASSERT_TRUE(module.CreateTables(Db()));
        // The system table of the operators authorised for single codes.
        ASSERT_TRUE(Db()->Execute(QStringLiteral("CREATE TABLE TABOPR(HDO Char(14),TNA Char(20),KNO Char(30),OPR Char(3))")));
    }
    // The framework asks about the code length of a table's first record.
    QString Insert(CKxTab& record, int variant = 0)
    {
        // The question comes only while the table is empty, so the answer is queued for that case
        // alone; after InsertZeroRate, for example, a tax rate goes in without it.
        if (Db()->CountRecords(record.GetTableName(variant)) == 0)
            Prompt().ExpectMessage(QStringLiteral("这是第一个"), IDYES);
        QString message;
        // A refusal without a message becomes "(refused)", which keeps the empty text unambiguous
        // as success.
        return record.DoInsert(Db(), variant, &message) ? QString() : (message.isEmpty() ? QStringLiteral("(refused)") : message);
    }
    // Loads the stored record by its old code into a second object of the same type and hands both
    // to DoModify, so the change is judged against what the table holds. "(missing)" tells a wrong
    // code in the test from a refused change.
    QString Modify(CKxTab& changed, const QString& oldCode)
    {
        std::unique_ptr<CKxTab> old(changed.CreateObject());
        old->CodeValue() = oldCode;
        if (old->SelectWhere(Db(), 0, nullptr, false, CKxTab::MATCH_KEY, nullptr, 0) < 1)
            return QStringLiteral("(missing)");
        QString message;
        return changed.DoModify(Db(), 0, *old, false, &message) ? QString()
                                                                 : (message.isEmpty() ? QStringLiteral("(refused)") : message);
    }
    static CChTaxRate Rate(const char* code, const char* name, double rate)
    {
        CChTaxRate r;
        r.CodeValue() = QString::fromLatin1(code);
        r.NameValue() = QString::fromUtf8(name);
        r.Rate() = rate;
        return r;
    }
};

TEST_P(ChCodeTablesTest, TaxRatesStayBetweenZeroAndAHundredAndUnique)
{
    GrantRights({"0708"});
    ASSERT_TRUE(CChTaxRate::InsertZeroRate(Db()));
    ASSERT_TRUE(CChTaxRate::InsertZeroRate(Db())) << "a second call finds the zero rate";
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("ChTaxRate")), 1);
    // The cases share one table and run in order. -17 is stored as 17, so 17.00000005 under code 3
    // counts as a duplicate; 100 is out of range while 99.999999 is not; and 0 collides with the
    // zero rate inserted above. Code 3 is still free for 99.999999 because both earlier tries were
    // refused.
    const struct
    {
        const char* code;
        double rate;
        const char* refusal;
    } cases[] = {
        {"2", -17, ""},
        {"3", 100, "税率应在0～100％之间！"},
        {"3", 17.00000005, "此税率已经被设置，不能再重复设置此税率！"},
        {"3", 99.999999, ""},
        {"4", 0, "此税率已经被设置，不能再重复设置此税率！"},
    };
    for (const auto& c : cases) {
        CChTaxRate r = Rate(c.code, "税", c.rate);
        EXPECT_EQ(Insert(r), QString::fromUtf8(c.refusal)) << c.rate;
    }
    EXPECT_EQ(CChTaxRate::SelectByRate(Db(), 17, nullptr), 1) << "-17 is kept as 17";
    CKxTabArray found;
    EXPECT_EQ(CChTaxRate::SelectByRate(Db(), 99.999999, &found), 1);

    GrantRights({"0703"});
    // Code 5 and rate 6 are unused and in range, which leaves the lacking right as the reason for
    // the refusal.
    CChTaxRate noRight = Rate("5", "税", 6);
    EXPECT_NE(Insert(noRight), QString()) << "right 08 is needed";
}

TEST_P(ChCodeTablesTest, ARateTheCatalogueUsesKeepsItsValue)
{
    GrantRights({"0708"});
    CChTaxRate r = Rate("1", "增值税", 17);
    ASSERT_EQ(Insert(r), QString());
    CChTaxRate other = Rate("2", "低税", 13);
    ASSERT_EQ(Insert(other), QString());
    // The catalogue table comes with the module's tables.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into CH(KNO,TaxRate,TaxsRate) Values('A',0,17)")));

    r.NameValue() = QStringLiteral("销项税");
    EXPECT_EQ(Modify(r, QStringLiteral("1")), QString()) << "the name may change";
    r.Rate() = 16;
    EXPECT_EQ(Modify(r, QStringLiteral("1")), QStringLiteral("此税率已经被使用于存货目录之中，不能修改它！"));
    // Rate 13 is not in the catalogue, so this change fails only because code 1 already holds 17;
    // the change to 9 below then passes.
    other.Rate() = 17;
    EXPECT_EQ(Modify(other, QStringLiteral("2")), QStringLiteral("此税率已经被设置，不能再重复设置此税率！"));
    other.Rate() = 9;
    EXPECT_EQ(Modify(other, QStringLiteral("2")), QString());
    // One row at 17, none at 13 and one at 9: the refused changes left their rows alone, and the
    // accepted one replaced its old rate.
    EXPECT_EQ(QList<int>({CChTaxRate::SelectByRate(Db(), 17, nullptr), CChTaxRate::SelectByRate(Db(), 13, nullptr),
                          CChTaxRate::SelectByRate(Db(), 9, nullptr)}),
              QList<int>({1, 0, 1}));

    QString message;
    CChTaxRate used = Rate("1", "", 17);
    ASSERT_EQ(used.SelectWhere(Db(), 0, nullptr, false, CKxTab::MATCH_KEY, nullptr, 0), 1);
    EXPECT_FALSE(used.DoDelete(Db(), 0, &message));
    EXPECT_EQ(message, QStringLiteral("此税率已经被使用于存货目录之中，不能删除！"));
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("ChTaxRate")), 2);
}

TEST_P(ChCodeTablesTest, MergingFollowsTheNumberingSchemes)
{
    CChLb warehouse(0), sales(1), workshop(2);
    CChFun reason(0), purpose(1);
    const auto merges = [&](CKxTab& t, int variant) { return t.AllowMerge(Db(), variant, t, t); };
    // Defaults: 6 and 7 per warehouse or department (bit 1 set).
    EXPECT_EQ(QList<bool>({merges(warehouse, 0), merges(sales, 1), merges(workshop, 2), merges(reason, 0),
                           merges(purpose, 1)}),
              QList<bool>({false, false, false, false, true}));
    // Bit 1 has the value 2, so 1 and 0 both leave it clear and merging opens up. Setting
    // parameter 6 to 2 below closes it again for warehouses and reasons, while sales departments
    // follow parameter 7 and stay mergeable.
    StoreParam(6, 1);
    StoreParam(7, 0);
    EXPECT_EQ(QList<bool>({merges(warehouse, 0), merges(sales, 1), merges(reason, 0)}), QList<bool>({true, true, true}));
    StoreParam(6, 2);
    EXPECT_EQ(QList<bool>({merges(warehouse, 0), merges(sales, 1), merges(reason, 0)}),
              QList<bool>({false, true, false}));
    CChx kinds;
    EXPECT_FALSE(kinds.AllowMerge(Db(), 0, kinds, kinds));

    // Rights, logs and icons by kind.
    EXPECT_EQ(QList<int>({sales.GetOption(nullptr, 11), sales.GetOption(nullptr, 13), purpose.GetOption(nullptr, 11),
                          purpose.GetOption(nullptr, 13)}),
              QList<int>({61, 564, 69, 521}));
    GrantRights({"0661", "0761"});
    EXPECT_EQ(QList<int>({sales.GetOption(nullptr, 1), warehouse.GetOption(nullptr, 1)}), QList<int>({1, 0}));
    // The table name follows the variant passed in, not the one the object was built with, which
    // is 0 here.
    EXPECT_EQ(warehouse.GetTableName(4), QStringLiteral("ChBm"));
    EXPECT_EQ(purpose.GetTableName(1), QStringLiteral("CHFUN"));
}

TEST_P(ChCodeTablesTest, StockLevelsAreTheTwoFixedKinds)
{
    GrantRights({"0779"});
    CChx kind;
    kind.CodeValue() = QStringLiteral("1");
    kind.NameValue() = QStringLiteral("零售价");
    ASSERT_EQ(Insert(kind), QString());
    CKxTabArray records;
    EXPECT_EQ(CChx::LoadKinds(Db(), false, &records), 1);
    EXPECT_EQ(records[0].NameValue(), QStringLiteral("零售价"));
    // With true the two fixed kinds replace the array's contents, and code 1 reads 低储量 although
    // the table stores 零售价 under it.
    EXPECT_EQ(CChx::LoadKinds(Db(), true, &records), 2);
    EXPECT_EQ(QStringList({records[0].CodeValue() + records[0].NameValue(), records[1].CodeValue() + records[1].NameValue()}),
              QStringList({"1低储量", "2高储量"}));
}

KX_INSTANTIATE_BACKENDS(ChCodeTablesTest);
