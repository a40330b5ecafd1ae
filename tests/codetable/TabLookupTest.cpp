// Lookups that read the table: the checked load of a record with its messages, descriptions
// of a code, adjacent codes, level widths, column pruning and the filter of code lists.

#include "CodeTableFixture.h"
#include "KxDatabase.h"
#include "KxDw.h"
#include "KxTab.h"

#include <gtest/gtest.h>

class TabLookupTest : public CodeTableTest
{
protected:
    void SetUpTables() override
    {
        ASSERT_TRUE(CTestItemTab().CreateTable(Db(), 0));
    }
};

namespace {

// Items that only leaves may be chosen from, with a one-character class level and its own
// words in messages.
class CLeafClassTab : public CTestItemTab
{
    KX_DECLARE_TAB(CLeafClassTab)

public:
    CLeafClassTab() { InitValueArrays(); }
    QString GetTableName(int) const override { return QStringLiteral("TLEAF"); }
    bool OnlyLeavesUsable(int) const override { return true; }
    bool HasClassLevel(int) const override { return true; }
    bool IsUnitRestricted() const override { return false; }
    QString GetTemplateWord(int variant, const QString& key) const override
    {
        if (key == QLatin1String("##rds@"))
            return QStringLiteral("存货");
        if (key == QLatin1String("##sub@"))
            return QStringLiteral("明细");
        return CTestItemTab::GetTemplateWord(variant, key);
    }
    // Amounts show in their own way: the hook the descriptions and the lists use.
    void GetValueText(QString& text, CKxDatabase* db, int variant, int id, bool separators, int r1,
                      int r2) const override
    {
        CTestItemTab::GetValueText(text, db, variant, id, separators, r1, r2);
        if (id == kPrice)
            text = QStringLiteral("￥") + text;
    }
};

} // namespace

TEST_P(TabLookupTest, CheckedLoadsAndTheirMessages)
{
    CLeafClassTab t;
    ASSERT_TRUE(t.CreateTable(Db(), 0));

    // An empty table: no record is needed where only leaves may be chosen.
    EXPECT_EQ(t.LoadByCode(Db(), 0, nullptr, QString(), false, nullptr), 1);

    for (const char* code : {"1", "101", "10101", "102"}) {
        t.ClearValues();
        t.CodeValue() = QString::fromUtf8(code);
        t.ParentValue() = t.CodeValue().size() > 1 ? t.CodeValue().left(t.CodeValue().size() - 2) : QString();
        t.NameValue() = QStringLiteral("名") + t.CodeValue();
        t.NumValue(CTestItemTab::kPrice) = 2.5;
        ASSERT_TRUE(t.InsertRecord(Db(), 0));
    }
    struct Case
    {
        const char* code;
        int result;
        QString message;
    } cases[] = {
        {"", 0, QStringLiteral("此存货为空！")},
        {"109", 0, QStringLiteral("此存货不存在！")},
        {"101", 2, QStringLiteral("此存货存在明细！")},
        {"10101", 1, QString()},
    };
    for (const Case& c : cases) {
        QString message;
        EXPECT_EQ(t.LoadByCode(Db(), 0, nullptr, QString::fromUtf8(c.code), false, &message), c.result) << c.code;
        EXPECT_EQ(message, c.message) << c.code;
    }
    EXPECT_EQ(t.NameValue(), QStringLiteral("名10101"));

    // Without a message text the refusal is shown.
    Prompt().ExpectMessage(QStringLiteral("此存货不存在！"), IDOK, MB_ICONSTOP);
    EXPECT_EQ(t.LoadByCodeText(Db(), nullptr, QStringLiteral("2"), false, nullptr), 0);

    // A description for tool tips: every listed column with its caption, the name as the path
    // below the class, an empty line for an empty value.
    QString text;
    t.ValidateCodeInput(text, Db(), 0, nullptr, QStringLiteral("10101"), 0);
    EXPECT_EQ(text, QStringLiteral("代码：10101\n名称：名101/名10101\n\n类别：0\n单价：￥2.50\n数量：0\n"));
    t.ValidateCodeInput(text, Db(), 0, nullptr, QStringLiteral("109"), 0);
    EXPECT_TRUE(text.isEmpty());
    t.ValidateCodeInput(text, Db(), 0, nullptr, QString(), 0);
    EXPECT_TRUE(text.isEmpty());

    // Adjacent codes stay in the class and never land on a class code.
    CLeafClassTab more;
    for (const char* code : {"2", "201"}) {
        more.CodeValue() = QString::fromUtf8(code);
        more.ParentValue() = more.CodeValue().size() > 1 ? QStringLiteral("2") : QString();
        ASSERT_TRUE(more.InsertRecord(Db(), 0));
    }
    struct Step
    {
        const char* from;
        bool forward;
        int count;
        const char* to;
    } steps[] = {
        {"101", true, 2, "10101"}, {"102", true, 0, ""}, {"101", false, 0, ""},
        {"201", false, 0, ""},     {"10101", false, 1, "101"},
    };
    for (const Step& s : steps) {
        CLeafClassTab n;
        EXPECT_EQ(n.FindAdjacentCode(Db(), 0, nullptr, QString::fromUtf8(s.from), s.forward), s.count) << s.from;
        if (s.count > 0) {
            EXPECT_EQ(n.CodeValue(), QString::fromUtf8(s.to)) << s.from;
        }
    }
}

TEST_P(TabLookupTest, UnitRestrictedAdjacentCodesAndFirstLeaf)
{
    AddItems({{"01", "a", ""}, {"0101", "b", "0101"}, {"0102", "c", "0102"}, {"02", "d", ""}});
    const QString plant = QStringLiteral("0102");
    CTestItemTab t;
    EXPECT_EQ(t.FindAdjacentCode(Db(), 0, &plant, QStringLiteral("01"), true), 2);
    EXPECT_EQ(t.CodeValue(), QStringLiteral("0102"));
    EXPECT_EQ(t.LoadFirstLeaf(Db(), 0, &plant), 1);
    EXPECT_EQ(t.CodeValue(), QStringLiteral("0102"));
    const QString none;
    EXPECT_EQ(t.LoadFirstLeaf(Db(), 0, &none), 1);
    EXPECT_EQ(t.CodeValue(), QStringLiteral("01")); // without its children 01 is a leaf
}

TEST_P(TabLookupTest, LevelWidthsAndSegments)
{
    AddItems({{"01", "a", ""}, {"0101", "b", ""}, {"010101", "c", ""}, {"02", "d", ""}, {"020101", "e", ""}});
    CTestItemTab t;
    QList<int> widths;
    CKxTabArray records;
    EXPECT_EQ(t.DeriveLevelWidths(Db(), 0, QString(), &records, &widths, nullptr), 3);
    EXPECT_EQ(widths, (QList<int>{2, 2, 2}));
    // 020101 hangs directly under 02: its own part is four wide at level 1.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update TITEM Set FNO='02' Where KNO='020101'")));
    EXPECT_EQ(t.DeriveLevelWidths(Db(), 0, QString(), nullptr, &widths, nullptr), 3);
    EXPECT_EQ(widths, (QList<int>{2, 4, 2}));

    ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table SEGS(CODE Char(20))")));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into SEGS(CODE) Values('1001-3-12')")));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into SEGS(CODE) Values('1-123')")));
    EXPECT_EQ(t.MeasureSegmentWidths(Db(), 0, &widths, QStringLiteral("SEGS"), QStringLiteral("CODE")), 3);
    EXPECT_EQ(widths, (QList<int>{4, 3, 2}));
}

TEST_P(TabLookupTest, ExistingCodesAndEmptyColumns)
{
    AddItems({{"01", "a", ""}, {"0101", "b", ""}, {"0102", "c", ""}, {"02", "d", ""}});
    CTestItemTab t;
    struct Case
    {
        bool expand;
        bool parents;
        QStringList codes;
    } cases[] = {
        {false, false, {"01", "02"}},
        {true, true, {"01", "0101", "0102", "02"}},
        {true, false, {"0101", "0102", "02"}},
    };
    for (const Case& c : cases) {
        QStringList codes{"01", "09", "02"};
        EXPECT_EQ(t.FilterExistingCodes(Db(), 0, c.expand, c.parents, nullptr, QString(), &codes, nullptr),
                  c.codes.size());
        EXPECT_EQ(codes, c.codes);
    }

    CKxTabArray records;
    t.LoadByKey(Db(), 0, QString(), &records, 1, nullptr, 0);
    records[1].TextValue(CTestItemTab::kNote) = QStringLiteral("有备注");
    QStringList defs;
    QList<int> ids;
    t.GetListColumns(0, defs, ids, 0);
    QList<int> widths(ids.size(), 80);
    QList<int> none;
    t.CodeValue() = QStringLiteral("kept");
    t.DropEmptyColumns(Db(), 0, records, ids, defs, widths, none);
    // Code and name stay; the mnemonic, note, quantity, price and kind are shown filled or
    // as "0", only an empty text column goes.
    EXPECT_EQ(ids, (QList<int>{2000, 2002, 2003, 3000, 1000, 0, 2004}));
    records[1].TextValue(CTestItemTab::kNote).clear();
    t.DropEmptyColumns(Db(), 0, records, ids, defs, widths, none);
    EXPECT_EQ(ids, (QList<int>{2000, 2002, 2003, 3000, 1000, 0}));
    EXPECT_EQ(defs.size(), 6);
    EXPECT_EQ(widths.size(), 6);
    EXPECT_EQ(t.CodeValue(), QStringLiteral("kept"));
}

KX_INSTANTIATE_BACKENDS(TabLookupTest);
