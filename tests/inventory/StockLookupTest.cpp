// Document filters and typed item codes: the filter texts, quoted prefixes that match only
// themselves, the exact lookup by code, bar code and identity number, the drop-down search
// and the numbers used so far.

#include "StockDocFixture.h"

#include "ChCatalogue.h"
#include "ChDataType.h"
#include "KxSqlText.h"
#include "KxUnitServices.h"

// Checks how typed text becomes a document filter, an item or a list of suggestions. The fixture
// stores two items and two document lines that differ in number and party, and the tests run
// table-driven cases against them. Filters are compared as text and one is also run as a query;
// lookups and searches are compared by what they return. Several inputs hold a quote, "%" or "_"
// to show that these count as plain characters.
class StockLookupTest : public StockDocTest
{
protected:
    void PrepareDatabase() override
    {
        ASSERT_TRUE(CSysCsParam::EnsureTables(Db()));
        CChDataType module;
        ASSERT_TRUE(module.CreateTables(Db()));
        StockDocTest::PrepareDatabase();
    }
    void SetUp() override
    {
        StockDocTest::SetUp();
        // A skip or fatal failure in the base SetUp ends only that call, so without this return
        // the inserts would run on a database that is not ready.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The search test tells the two items apart by these values: A001 has a bar code and CHZ
        // 1, B002 has a specification, no bar code and CHZ 3.
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into CH(KNO,NA,GG,TXM,CHZ,ZJM) Values "
                                                 "('A001','甲','','690123','1','J'),('B002','乙','大','','3','Y')")));
        CStockDocEngineArray lines;
        // The parties differ only in their second character, so a filter that took "_" as a
        // wildcard would find both lines.
        for (const char* party : {"C_1", "CX1"}) {
            CStockDocEngine l = Doc(0, -1, party[1] == '_' ? "0001" : "0002");
            l.FNO = QString::fromLatin1(party);
            l.KNO = QStringLiteral("B002");
            l.MNO = QStringLiteral("SN9");
            l.PNO = QStringLiteral("P1");
            l.RN = 1;
            lines.append(l);
        }
        ASSERT_TRUE(CStockDocEngine::InsertRecords(Db(), 0, false, lines));
    }
};

TEST_P(StockLookupTest, FilterTexts)
{
    CStockDocEngine none, pattern;
    pattern.LNO = QStringLiteral("0'1");
    pattern.FNO = QStringLiteral("C_");
    const int review = 6;
    const bool notDone = false, isDone = true;
    const QString op = QStringLiteral("101");
    const QString unit = QStringLiteral("01");
    // A null step, done or operatorCode adds no condition. The step number becomes part of the
    // column name: 6 gives OPR6, which must be empty when the step is not done and filled, or
    // equal to the operator, when it is.
    struct Case
    {
        const CStockDocEngine* pattern;
        const int* step;
        const bool* done;
        const QString* operatorCode;
        QString unit;
        QString expected;
    } cases[] = {
        {&none, nullptr, nullptr, nullptr, QString(), QStringLiteral("Where YW='0' And F=-1")},
        {&pattern, nullptr, nullptr, nullptr, QString(),
         QStringLiteral("Where YW='0' And F=-1 And LNO Like ") + KxLikePrefix(QStringLiteral("0'1"), Db())
             + QStringLiteral(" And FNO Like ") + KxLikePrefix(QStringLiteral("C_"), Db())},
        // A step that must not be done takes no operator.
        {&none, &review, &notDone, &op, QString(), QStringLiteral("Where YW='0' And F=-1 And OPR6=''")},
        {&none, &review, &isDone, nullptr, QString(), QStringLiteral("Where YW='0' And F=-1 And OPR6<>''")},
        {&none, &review, &isDone, &op, unit,
         QStringLiteral("Where YW='0' And F=-1 And OPR6='101'") + AppendUnitTreeCondition(2, &unit)},
    };
    // The prefixes and the unit condition are expected in the spelling of their own helpers, so
    // this loop checks which conditions appear and in what order. What a prefix really matches is
    // checked by the query below.
    for (const Case& c : cases)
        EXPECT_EQ(CStockDocEngine::BuildDocFilter(0, -1, *c.pattern, c.step, c.done, c.operatorCode, c.unit, Db()),
                  c.expected);
    // The prefix "C_" finds "C_1" only: its "_" is no wildcard.
    CStockDocEngine only;
    only.FNO = QStringLiteral("C_");
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(FNO) From PCH0 ")
                     + CStockDocEngine::BuildDocFilter(0, -1, only, nullptr, nullptr, nullptr, QString(), Db())),
              QStringLiteral("C_1"));
}

TEST_P(StockLookupTest, TypedCodesBecomeItems)
{
    // Bar code and identity number are searched only when their flag is set: 690123 finds A001
    // with kLookupBarCode and nothing without it. After a miss the item's code is the typed text,
    // which the message quotes too; A'1 shows that a quote comes through both unchanged.
    struct Case
    {
        const char* typed;
        unsigned flags;
        unsigned result;
        const char* item;
        const char* message;
    } cases[] = {
        {"", 0, CStockDocEngine::kLookupEmpty, "", "此存货为空！"},
        {"A001", 0, CStockDocEngine::kLookupByCode, "A001", ""},
        {"690123", CStockDocEngine::kLookupBarCode, CStockDocEngine::kLookupByBarCode, "A001", ""},
        {"690123", 0, CStockDocEngine::kLookupNone, "690123", "代码为“690123”的存货不存在！"},
        {"SN9", CStockDocEngine::kLookupIdentity, CStockDocEngine::kLookupByIdentity, "B002", ""},
        {"SN9", 0, CStockDocEngine::kLookupNone, "SN9", "代码为“SN9”的存货不存在！"},
        {"A'1", CStockDocEngine::kLookupBarCode | CStockDocEngine::kLookupIdentity, CStockDocEngine::kLookupNone, "A'1",
         "代码为“A'1”的存货不存在！"},
    };
    for (const Case& c : cases) {
        CCh items;
        QString message;
        CStockDocEngine engine;
        EXPECT_EQ(engine.LookupItem(Db(), QString::fromUtf8(c.typed), c.flags, items, &message), c.result) << c.typed;
        EXPECT_EQ(items.CodeValue(), QString::fromUtf8(c.item)) << c.typed;
        EXPECT_EQ(message, QString::fromUtf8(c.message)) << c.typed;
    }
}

TEST_P(StockLookupTest, SearchNeedsTwoBytesAndKeepsToTheProductionClasses)
{
    ChangeParam(2, 1);
    // An entry is code, bar code and name, with the specification in brackets; B002 has no bar
    // code, hence its two spaces. The typed text may stand inside a code, as "00" does in A001 and
    // B002, and case does not matter, as "a0" shows. "'%" is long enough to search but matches
    // nothing, since "%" is no wildcard here.
    struct Case
    {
        const char* typed;
        int kind, sign;
        const char* entries;
    } cases[] = {
        {"a", 0, -1, ""},                            // one letter lists nothing
        {"a0", 0, -1, "A001 690123 甲"},
        {"乙", 0, -1, "B002  乙(大)"},               // one Chinese character does
        {"00", 0, -1, "A001 690123 甲|B002  乙(大)"},
        {"00", 1, -1, "A001 690123 甲"},             // a material issue: raw materials
        {"00", 1, 1, "B002  乙(大)"},                // a product receipt: finished goods
        {"'%", 0, -1, ""},
    };
    for (const Case& c : cases) {
        QStringList out;
        const int n = SearchItems(Db(), QString::fromUtf8(c.typed), false, c.kind, c.sign, &out);
        EXPECT_EQ(n, out.size()) << c.typed;
        // Sorting keeps the comparison free of the order in which the entries are returned.
        out.sort();
        EXPECT_EQ(out.join(u'|'), QString::fromUtf8(c.entries)) << c.typed << " " << c.kind << c.sign;
    }
    QStringList values;
    // Both stored lines carry SN9, yet it is counted once. A search that finds nothing returns 0,
    // while the last call is refused with -1.
    EXPECT_EQ(QueryDistinctDocColumnValues(Db(), QStringLiteral("B"), 2, &values), 1);
    EXPECT_EQ(values.join(u','), QStringLiteral("SN9"));
    EXPECT_EQ(QueryDistinctDocColumnValues(Db(), QStringLiteral("A"), 0, &values), 0);
    EXPECT_EQ(QueryDistinctDocColumnValues(Db(), QString(), 7, &values), -1);
}

KX_INSTANTIATE_BACKENDS(StockLookupTest);
