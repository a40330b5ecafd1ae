// Storage of the coded tables on every back end: creation, selects by match mode and unit,
// counts, writes, code proposals, ancestors, names and mnemonics.

#include "CodeTableFixture.h"
#include "KxDatabase.h"
#include "KxTab.h"

#include <gtest/gtest.h>

// Drives CKxTab against a live database: SetUpTables creates TITEM, a test fills it with AddItems,
// calls a load, count, write or code proposal, and compares the outcome, at times through a direct
// query on Db(). The record object is part of the state, since the code, parent, unit and year it
// holds steer a call and a call may overwrite them; tests therefore set these fields again before
// the next step. Tests that need other level widths, flags or key columns create a further table
// of their own. Expected counts rely on TITEM holding just the rows the test itself added.
class TabStorageTest : public CodeTableTest
{
protected:
    // Creates table variant 0 only; the test that uses variant 1 has to create that one itself.
    void SetUpTables() override
    {
        ASSERT_TRUE(CTestItemTab().CreateTable(Db(), 0));
    }
};

namespace {

// A chart whose first code level is a one-character class: widths "1 2 2", class 0 first.
class CClassTab : public CKxTab
{
    KX_DECLARE_TAB(CClassTab)

public:
    // While a base constructor runs, virtual calls do not reach the overrides of this class, so
    // the value arrays are set up here, where its own column declarations already apply.
    CClassTab() { InitValueArrays(); }
    QString GetTableName(int) const override { return QStringLiteral("TCLASS"); }
    bool HasClassLevel(int) const override { return true; }
    QString GetParentColumn() const override { return QStringLiteral("FNO"); }
    // Both outputs are optional, and each is filled only when its pointer is given. Widths of 1, 2
    // and 2 make codes such as 1, 101 and 10101.
    QString GetCodeColumn(QString* widths, int* flags) const override
    {
        if (widths)
            *widths = QStringLiteral("1 2 2");
        if (flags)
            *flags = CODE_DIGITS | CODE_LEVELS;
        return QStringLiteral("KNO");
    }
    int DeclareTextColumns(QStringList* defs) const override
    {
        // A null list asks only for the number of columns. This 3 must stay equal to the number of
        // definitions appended below, or the two ways of calling disagree.
        if (!defs)
            return 3;
        defs->append(QStringLiteral("KNO 代码 0 10 0 0 80 0 LEFT"));
        defs->append(QStringLiteral("FNO 上级 0 10 0 0 0 0 LEFT"));
        defs->append(QStringLiteral("NA 名称 0 20 0 0 120 1 LEFT"));
        return int(defs->size());
    }
};

} // namespace

TEST_P(TabStorageTest, CreatesTheTableWithItsColumnsAndIndexes)
{
    int width = 0;
    EXPECT_TRUE(Db()->ColumnExists(QStringLiteral("TITEM"), QStringLiteral("KNO"), &width));
    EXPECT_EQ(width, 20);
    EXPECT_TRUE(Db()->ColumnExists(QStringLiteral("TITEM"), QStringLiteral("ZJM"), &width));
    EXPECT_EQ(width, 25);
    EXPECT_TRUE(Db()->ColumnExists(QStringLiteral("TITEM"), QStringLiteral("HDO"), &width));
    EXPECT_EQ(width, 14);
    EXPECT_FALSE(Db()->ColumnExists(QStringLiteral("TITEM"), QStringLiteral("CLS"))); // computed
    // The decimals keep their scale on the server, and a double on the file.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into TITEM(KNO,PRICE) Values('01',1.125)")));
    const double stored = Db()->QueryDoubleAndCount(QStringLiteral("Max(PRICE) From TITEM"));
    // 1.125 is exact in binary, so a difference on reading back comes from the column's scale and
    // not from the literal.
    EXPECT_DOUBLE_EQ(stored, IsServer() ? 1.13 : 1.125);
    // A second creation leaves the table and its rows alone.
    ASSERT_TRUE(CTestItemTab().CreateTable(Db(), 0));
    // The single row is the one inserted above; a count of 0 would mean the table had been dropped
    // and built again.
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("TITEM")), 1);
}

TEST_P(TabStorageTest, WritesAndReadsEveryGroup)
{
    CTestItemTab t;
    t.CodeValue() = QStringLiteral("01");
    t.NameValue() = QStringLiteral("张三的店'名"); // a quote in the name
    t.IntValue(CTestItemTab::kQty) = 42;
    t.NumValue(CTestItemTab::kPrice) = 12.25;
    // Choice 0 is a real value, stored as the text 0 and checked below; it has to stay distinct
    // from -1, which means no choice.
    t.Group3Value(CTestItemTab::kKind) = 0;
    t.TextValue(CTestItemTab::kNote) = QString(30, QChar(u'备')); // 60 bytes into 40
    EXPECT_FALSE(t.InsertRecord(Db(), 0)) << "a text wider than its column is not stored cut short";
    t.TextValue(CTestItemTab::kNote) = QString(20, QChar(u'备')); // 40 bytes: it fits
    ASSERT_TRUE(t.InsertRecord(Db(), 0));

    CTestItemTab u;
    // With no array given, the row found is loaded into the object itself.
    ASSERT_EQ(u.LoadByKey(Db(), 0, QStringLiteral("01"), nullptr, 0, nullptr, 0), 1);
    EXPECT_TRUE(u.IsEqual(t));
    EXPECT_EQ(Db()->QueryStringAndCount(QStringLiteral("Max(rtrim(KIND)) From TITEM")), QStringLiteral("0"));

    // A choice below 0 is written as an empty text and read back as -1.
    u.Group3Value(CTestItemTab::kKind) = -1;
    u.NameValue() = QStringLiteral("新名");
    // The last argument is the record as it was stored, here the one inserted through t; u carries
    // the new values.
    ASSERT_TRUE(u.UpdateRecord(Db(), 0, t));
    int rows = 0;
    // Max over no rows has no value either, so the row count is what proves that a row with an
    // empty KIND exists.
    EXPECT_EQ(Db()->QueryStringAndCount(QStringLiteral("Max(rtrim(KIND)) From TITEM Where KIND=''"), QString(), &rows),
              QString());
    EXPECT_EQ(rows, 1);
    CTestItemTab v;
    ASSERT_EQ(v.LoadByKey(Db(), 0, QStringLiteral("01"), nullptr, 0, nullptr, 0), 1);
    EXPECT_EQ(v.Group3Value(CTestItemTab::kKind), -1);
    EXPECT_EQ(v.NameValue(), QStringLiteral("新名"));
}

TEST_P(TabStorageTest, SelectsByMatchModeInCodeOrder)
{
    // The rows go in out of code order, so the sorted expectations below also prove that the
    // select orders them.
    AddItems({{"02", "负债", ""}, {"0101", "现金", ""}, {"01", "资产", ""}, {"0102", "银行", ""}});
    struct Case
    {
        const char* key;
        int mode;
        QStringList codes;
    } cases[] = {
        {"01", CKxTab::MATCH_KEY, {"01"}},
        {"01", CKxTab::MATCH_BRANCH, {"01", "0101", "0102"}},
        {"01", CKxTab::MATCH_CHILDREN, {"0101", "0102"}},
        {"", CKxTab::MATCH_CHILDREN, {"01", "02"}},
        {"01", CKxTab::MATCH_DESCENDANTS, {"0101", "0102"}},
        {"", CKxTab::MATCH_LEAVES, {"0101", "0102", "02"}},
        {"", CKxTab::MATCH_PARENTS, {"01"}},
        {"0101", CKxTab::MATCH_PARENTS, {}}, // the key alone is no parent
        {"09", CKxTab::MATCH_BRANCH, {}},
    };
    for (const Case& c : cases) {
        CTestItemTab t;
        CKxTabArray records;
        // The array is reused from case to case, so a load has to replace its contents; the key 09
        // must leave it empty and not holding the rows of the case before.
        const int n = t.LoadByKey(Db(), 0, QString::fromUtf8(c.key), &records, c.mode, nullptr, 0);
        EXPECT_EQ(Codes(records), c.codes) << c.key << " mode " << c.mode;
        EXPECT_EQ(n, c.codes.size()) << c.key << " mode " << c.mode;
        // The count must agree with the load for each mode. For the leaves under an empty key both
        // give 3: 0101, 0102 and 02, as 01 has children.
        EXPECT_EQ(t.CountByKey(Db(), 0, QString::fromUtf8(c.key), c.mode, nullptr, 0), c.codes.size())
            << c.key << " mode " << c.mode;
    }

    // Without an array: the first row is current, and two or more rows count as 2.
    CTestItemTab t;
    t.NameValue() = QStringLiteral("旧");
    EXPECT_EQ(t.SelectRecords(Db(), 0, QString(), QString(), nullptr), 2);
    EXPECT_EQ(t.CodeValue(), QStringLiteral("01"));
    EXPECT_EQ(t.NameValue(), QStringLiteral("资产"));
    // A select that finds nothing leaves the record as it was.
    EXPECT_EQ(t.LoadByKey(Db(), 0, QStringLiteral("09"), nullptr, 0, nullptr, 0), 0);
    EXPECT_EQ(t.NameValue(), QStringLiteral("资产"));
    // With an array the record comes back as it was before.
    CKxTabArray records;
    t.NameValue() = QStringLiteral("保留");
    // The record still holds code 01, yet all four rows arrive: with mode -1 the code is no
    // condition, and with -1 as the last argument neither is the unit.
    t.SelectWhere(Db(), 0, &records, false, -1, nullptr, -1);
    EXPECT_EQ(records.GetSize(), 4);
    EXPECT_EQ(t.NameValue(), QStringLiteral("保留"));
}

TEST_P(TabStorageTest, UnitScopeOfSelectsAndCounts)
{
    // The third value is the unit that owns the record; an empty one makes the record public.
    AddItems({{"01", "公有", ""}, {"02", "一厂的", "0101"}, {"03", "二厂的", "0102"}, {"04", "总部的", "01"}});
    const QString none, plant = QStringLiteral("0101"), head = QStringLiteral("01");
    CTestItemTab t;
    CKxTabArray records;
    t.LoadByKey(Db(), 0, QString(), &records, 1, &none, 0);
    EXPECT_EQ(Codes(records), (QStringList{"01"})); // no unit: the public records only
    // A unit sees its own records and the public ones: 0101 gets 01 and 02, but neither 03 of its
    // sister unit nor 04 of the unit above.
    t.LoadByKey(Db(), 0, QString(), &records, 1, &plant, 0);
    EXPECT_EQ(Codes(records), (QStringList{"01", "02"}));
    // Sub-units are those whose code begins with the given one, so 01 takes in 0101 and 0102 and
    // reaches all four records.
    t.LoadByKey(Db(), 0, QString(), &records, 1, &head, 1); // with its sub-units
    EXPECT_EQ(Codes(records), (QStringList{"01", "02", "03", "04"}));
    t.LoadByKey(Db(), 0, QString(), &records, 1, &none, 1); // no condition at all
    EXPECT_EQ(records.GetSize(), 4);
    // The current unit stands in for a missing unit argument.
    KxContext().SetUnitCode(QStringLiteral("0102"));
    // Unit 0102 sees the public 01 and its own 03, which makes 2; the -1 in the next call drops
    // the unit condition and counts all 4.
    EXPECT_EQ(t.CountByKey(Db(), 0, QString(), 1, nullptr, 0), 2);
    EXPECT_EQ(t.CountWhere(Db(), 0, false, false, -1, nullptr, -1), 4);
    // Code and unit are both set because the same code may exist in more than one unit. Of the two
    // records visible to 0102, leaving out 03 leaves 1.
    t.CodeValue() = QStringLiteral("03");
    t.UnitValue() = QStringLiteral("0102");
    EXPECT_EQ(t.CountWhere(Db(), 0, true, false, -1, nullptr, 0), 1); // all but itself
}

TEST_P(TabStorageTest, EmptyTables)
{
    CTestItemTab t;
    CKxTabArray records;
    EXPECT_EQ(t.LoadByKey(Db(), 0, QString(), &records, CKxTab::MATCH_LEAVES, nullptr, 0), 0);
    EXPECT_EQ(t.CountByKey(Db(), 0, QString(), CKxTab::MATCH_BRANCH, nullptr, 0), 0);
    EXPECT_EQ(t.LoadMaxCode(Db(), 0, true, false, nullptr), 0);
    EXPECT_EQ(t.GetLevelCodeLength(Db(), 0, false, false, nullptr), 0);
    EXPECT_EQ(t.SearchByMnemonic(Db(), 0, QStringLiteral("X"), &records, nullptr, 1), 0);
    t.CodeValue() = QStringLiteral("0101");
    // Starts at -1 so that a 0 afterwards is known to have been written by the call.
    int stored = -1;
    QString path;
    // The result is 1 although the table is empty, because the code asked for is itself part of
    // the chain. Whether that code exists is told only by the stored flag, never by the count.
    EXPECT_EQ(t.LoadAncestors(Db(), 0, &records, true, &path, false, false, &stored), 1);
    EXPECT_EQ(stored, 0);
    EXPECT_EQ(t.LoadFirstLeaf(Db(), 0, nullptr), 0);
}

TEST_P(TabStorageTest, SuggestsTheNextFreeCode)
{
    AddItems({{"01", "资产", ""}, {"0101", "现金", ""}, {"0107", "银行", ""}, {"02", "负债", ""}});
    struct Case
    {
        const char* parent;
        const char* unit;
        QString code;
    } cases[] = {
        {"01", "", QStringLiteral("0108")},   // after the largest child
        {"02", "", QStringLiteral("0201")},   // the first child of a level
        {"", "", QStringLiteral("03")},       // the top level
        {"0101", "", QStringLiteral("010101")},
    };
    for (const Case& c : cases) {
        CTestItemTab t;
        // Only the parent is set, and it selects the level. Under 01 the largest child is 0107, so
        // 0108 follows and the gap from 0102 to 0106 is not filled.
        t.ParentValue() = QString::fromUtf8(c.parent);
        const QString unit = QString::fromUtf8(c.unit);
        t.SuggestNextCode(Db(), 0, &unit);
        EXPECT_EQ(t.CodeValue(), c.code) << c.parent;
    }

    // A code private to another unit is never proposed.
    AddItems({{"0108", "一厂的", "0101"}, {"0109", "一厂的", "0101"}});
    CTestItemTab t;
    t.ParentValue() = QStringLiteral("01");
    const QString plant2 = QStringLiteral("0102");
    // Unit 0102 cannot load 0108 and 0109, which belong to 0101, yet both count as taken, so the
    // proposal is 0110.
    t.SuggestNextCode(Db(), 0, &plant2);
    EXPECT_EQ(t.CodeValue(), QStringLiteral("0110"));

    // All nines roll over to zeros when that code is free; the text import goes on from there.
    AddItems({{"0299", "满", ""}});
    // The object still carries 0110 from the call above; setting the parent is enough, since the
    // parent and not the old code decides the level.
    t.ParentValue() = QStringLiteral("02");
    // 99 plus one does not fit in two digits. The result wraps to 0200, although 0201 and later
    // codes are free as well.
    t.SuggestNextCode(Db(), 0, nullptr);
    EXPECT_EQ(t.CodeValue(), QStringLiteral("0200"));
}

TEST_P(TabStorageTest, SuggestsCodesFromZeroAndInAClassLevel)
{
    // Differs from the fixture's item in its own table name and in CODE_FROM_ZERO, which makes the
    // first child of 01 come out as 0100 where a table without that flag begins with 0101.
    class CFromZeroTab : public CTestItemTab
    {
        KX_DECLARE_TAB(CFromZeroTab)

    public:
        CFromZeroTab() { InitValueArrays(); }
        QString GetTableName(int) const override { return QStringLiteral("TZERO"); }
        QString GetCodeColumn(QString* widths, int* flags) const override
        {
            if (widths)
                *widths = QStringLiteral("2 2 2 2 2");
            if (flags)
                *flags = CODE_DIGITS | CODE_LEVELS | CODE_FROM_ZERO;
            return QStringLiteral("KNO");
        }
    };
    CFromZeroTab zero;
    ASSERT_TRUE(zero.CreateTable(Db(), 0));
    zero.ParentValue() = QStringLiteral("01");
    zero.SuggestNextCode(Db(), 0, nullptr);
    EXPECT_EQ(zero.CodeValue(), QStringLiteral("0100"));

    CClassTab c;
    ASSERT_TRUE(c.CreateTable(Db(), 0));
    c.SuggestNextCode(Db(), 0, nullptr);
    EXPECT_EQ(c.CodeValue(), QStringLiteral("0")); // the first class
    c.NameValue() = QStringLiteral("资产类");
    ASSERT_TRUE(c.InsertRecord(Db(), 0));
    // Drops the code and name of the class just inserted, so that the next proposal depends only
    // on the parent set after it.
    c.ClearValues();
    c.ParentValue() = QStringLiteral("0");
    c.SuggestNextCode(Db(), 0, nullptr);
    // Class 0 followed by the first two-digit number, 01. The class level starts at 0 even without
    // CODE_FROM_ZERO, but the levels below it start at 1.
    EXPECT_EQ(c.CodeValue(), QStringLiteral("001")); // level 1 is two wide
}

TEST_P(TabStorageTest, LevelCodeLengths)
{
    AddItems({{"01", "a", ""}, {"0101", "b", ""}, {"010101", "c", ""}, {"0102", "d", ""}, {"02", "e", ""}});
    CTestItemTab t;
    t.ParentValue() = QStringLiteral("01");
    // The children of 01 are 0101 and 0102, both four characters long. With the first flag set,
    // the whole branch counts and 010101 raises the length to 6.
    EXPECT_EQ(t.GetLevelCodeLength(Db(), 0, false, false, nullptr), 4);
    EXPECT_EQ(t.GetLevelCodeLength(Db(), 0, true, false, nullptr), 6); // the branch
    EXPECT_EQ(t.GetLevelCodeLength(Db(), 0, false, true, nullptr), 3);  // "02" read as 2
    // An empty parent means the top level, where 01 and 02 are two long.
    t.ParentValue().clear();
    EXPECT_EQ(t.GetLevelCodeLength(Db(), 0, false, false, nullptr), 2);
    CTestItemTab excluded;
    excluded.CodeValue() = QStringLiteral("010101");
    t.ParentValue() = QStringLiteral("0101");
    EXPECT_EQ(t.GetLevelCodeLength(Db(), 0, false, false, nullptr), 6);
    // 010101 is the only child of 0101, so once it is left out the level is empty and the length
    // is 0.
    EXPECT_EQ(t.GetLevelCodeLength(Db(), 0, false, false, &excluded), 0);
}

TEST_P(TabStorageTest, AncestorsAndCheckedCodes)
{
    AddItems({{"01", "资产", ""}, {"0101", "现金", ""}, {"010101", "库存", ""}, {"0102", "银行", "0101"}});
    CTestItemTab t;
    CKxTabArray chain;
    QString path;
    int stored = -1;
    t.CodeValue() = QStringLiteral("010101");
    // The first flag takes the code itself into the chain and the last one asks for relative
    // codes, which cut 010101 into 01, 01 and 01 by its level widths. The path joins the names
    // from the top down.
    EXPECT_EQ(t.LoadAncestors(Db(), 0, &chain, true, &path, false, true, &stored), 3);
    EXPECT_EQ(stored, 1);
    EXPECT_EQ(path, QStringLiteral("资产/现金/库存"));
    EXPECT_EQ(Codes(chain), (QStringList{"01", "01", "01"})); // relative codes
    EXPECT_EQ(t.NameValue(), QStringLiteral("库存"));

    // Only stored codes that begin the code count.
    t.CodeValue() = QStringLiteral("010102");
    // With the first flag off, the code itself is left out, so the two stored ancestors remain,
    // now with their full codes.
    EXPECT_EQ(t.LoadAncestors(Db(), 0, &chain, false, nullptr, false, false, nullptr), 2);
    EXPECT_EQ(Codes(chain), (QStringList{"01", "0101"}));

    // The check of a typed code: the chain with its names, and whether the code exists.
    t.CodeValue() = QStringLiteral("010102");
    // A null code makes the check use the one in the record. The count of 3 includes 010102, which
    // is not stored, hence the flag of 0.
    EXPECT_EQ(t.CheckCode(Db(), 0, nullptr, nullptr, false, false, &stored), 3);
    EXPECT_EQ(stored, 0);
    const QString code = QStringLiteral("0101");
    EXPECT_EQ(t.CheckCode(Db(), &code, nullptr, &stored), 2);
    EXPECT_EQ(stored, 1);
    // The check leaves the whole path in the name, where LoadAncestors above left just the name of
    // the last record.
    EXPECT_EQ(t.NameValue(), QStringLiteral("资产/现金"));
    // A private record is found in its unit only.
    const QString plant = QStringLiteral("0101");
    // This is a unit and the next line an account code; that both read 0102 is a coincidence.
    const QString other = QStringLiteral("0102");
    const QString bank = QStringLiteral("0102");
    EXPECT_EQ(t.CheckCode(Db(), 0, &bank, &plant, false, false, &stored), 2);
    EXPECT_EQ(stored, 1);
    // The count stays 2, for 01 and the code itself, although unit 0102 cannot see the record;
    // again only the flag shows the difference.
    EXPECT_EQ(t.CheckCode(Db(), 0, &bank, &other, false, false, &stored), 2);
    EXPECT_EQ(stored, 0);

    // A class level is left out of the chain unless asked for.
    CClassTab c;
    ASSERT_TRUE(c.CreateTable(Db(), 0));
    for (const char* code : {"1", "101", "10101"}) {
        c.CodeValue() = QString::fromUtf8(code);
        // Cutting the last two characters gives the parent: 10101 lies under 101 and 101 under
        // class 1, which has none.
        c.ParentValue() = c.CodeValue().size() > 1 ? c.CodeValue().left(c.CodeValue().size() - 2) : QString();
        c.NameValue() = c.CodeValue();
        ASSERT_TRUE(c.InsertRecord(Db(), 0));
    }
    c.CodeValue() = QStringLiteral("10101");
    EXPECT_EQ(c.LoadAncestors(Db(), 0, &chain, true, nullptr, false, false, nullptr), 2);
    // Set again because LoadAncestors starts from the code in the record and may leave another one
    // there.
    c.CodeValue() = QStringLiteral("10101");
    EXPECT_EQ(c.LoadAncestors(Db(), 0, &chain, true, nullptr, true, false, nullptr), 3);
}

TEST_P(TabStorageTest, CodesWithQuotesAndWildcardsMatchLiterally)
{
    AddItems({{"0_", "下划线", ""}, {"0_01", "其下", ""}, {"0a", "字母", ""}, {"0a01", "其下2", ""}, {"0'", "引号", ""},
              {"0'01", "其下3", ""}});
    CTestItemTab t;
    CKxTabArray records;
    // An underscore in a LIKE pattern matches any one character, so an unescaped 0_ would bring
    // back all six rows, not these two.
    EXPECT_EQ(t.LoadByKey(Db(), 0, QStringLiteral("0_"), &records, CKxTab::MATCH_BRANCH, nullptr, 0), 2);
    EXPECT_EQ(Codes(records), (QStringList{"0_", "0_01"}));
    // A quote put into the statement as it stands would end the SQL text early, so the key 0' also
    // tests how values are passed.
    EXPECT_EQ(t.LoadByKey(Db(), 0, QStringLiteral("0'"), &records, CKxTab::MATCH_DESCENDANTS, nullptr, 0), 1);
    EXPECT_EQ(Codes(records), (QStringList{"0'01"}));
    t.CodeValue() = QStringLiteral("0'01");
    QString path;
    // The path and the count are available without an array for the records.
    EXPECT_EQ(t.LoadAncestors(Db(), 0, nullptr, true, &path, false, false, nullptr), 2);
    EXPECT_EQ(path, QStringLiteral("引号/其下3"));
}

TEST_P(TabStorageTest, SameNamesUnderOneParent)
{
    AddItems({{"01", "资产", ""}, {"0101", "O'Brien", ""}, {"0102", "现金", ""}, {"02", "负债", ""},
              {"0201", "O'Brien", ""}});
    CTestItemTab t;
    t.CodeValue() = QStringLiteral("0103");
    t.ParentValue() = QStringLiteral("01");
    t.NameValue() = QStringLiteral("O'Brien");
    // The ##name@ and ##rds@ marks are replaced with the table's own words, while %1 must survive
    // for the caller to fill in later.
    QString message = QStringLiteral("已经有##name@为“%1”的##rds@");
    CKxTabArray same;
    // 0201 bears the same name but lies under 02, so only 0101 counts.
    EXPECT_EQ(t.FindSameName(Db(), 0, &same, false, nullptr, &message), 1);
    EXPECT_EQ(Codes(same), (QStringList{"0101"}));
    EXPECT_EQ(message, QStringLiteral("已经有科目名称为“%1”的科目"));

    CTestItemTab self;
    self.CodeValue() = QStringLiteral("0101");
    t.CodeValue() = QStringLiteral("0101");
    // A record checked against its own level would always find itself; passing it as the one to
    // leave out gives 0.
    EXPECT_EQ(t.FindSameName(Db(), 0, &same, true, &self, nullptr), 0);
}

TEST_P(TabStorageTest, MnemonicSearch)
{
    // The mnemonics are the initials of the syllables, as ZC for 资产 in the next test. CK therefore
    // sits at the end of YHCK, which shows that a match may begin inside the mnemonic.
    AddItems({{"01", "银行存款", ""}, {"02", "现金", ""}, {"03", "工行存款", "0101"}, {"04", "存货", "0102"}});
    CTestItemTab t;
    CKxTabArray found;
    const QString plant = QStringLiteral("0101");
    struct Case
    {
        const char* text;
        QStringList codes;
    } cases[] = {
        {"ck", {"01", "03"}}, // without regard to case
        {"XJ", {"02"}},
        {"C", {"01", "03"}},
        {"%", {}}, // wildcards are no mnemonic
        {"_", {}},
        {"'", {}},
    };
    for (const Case& c : cases) {
        // 存货 would also match C, but it belongs to unit 0102 and the search runs for 0101. A
        // search without a hit must empty the array, which still holds the codes of the case
        // before.
        t.SearchByMnemonic(Db(), 0, QString::fromUtf8(c.text), &found, &plant, 0);
        EXPECT_EQ(Codes(found), c.codes) << c.text;
    }
}

TEST_P(TabStorageTest, AncestorMnemonicsAreClearedAfterAnInsert)
{
    AddItems({{"01", "资产", ""}, {"0101", "现金", ""}, {"02", "负债", ""}, {"01", "资产", "0102"}});
    CTestItemTab t;
    // This code is not stored itself; its beginnings 01 and 0101 name the records to clear. 02 is
    // no ancestor, and the second 01 belongs to another unit, so both keep their mnemonics.
    t.CodeValue() = QStringLiteral("010101");
    ASSERT_TRUE(t.ClearAncestorMnemonics(Db(), 0));
    int rows = 0;
    // The selected value is of no interest; the query serves to bring back the number of matching
    // rows.
    Db()->QueryIntAndCount(QStringLiteral("Max(0) From TITEM Where ZJM=''"), QString(), &rows);
    EXPECT_EQ(rows, 2); // 01 and 0101 of the public records
    EXPECT_EQ(Db()->QueryStringAndCount(QStringLiteral("Max(rtrim(ZJM)) From TITEM Where HDO='0102'")),
              QStringLiteral("ZC"));
    EXPECT_EQ(Db()->QueryStringAndCount(QStringLiteral("Max(rtrim(ZJM)) From TITEM Where KNO='02'")),
              QStringLiteral("FZ"));
}

TEST_P(TabStorageTest, KeyColumnsScopeEveryStatement)
{
    CYearTab t;
    ASSERT_TRUE(t.CreateTable(Db(), 0));
    for (int year : {2023, 2024}) {
        for (const char* code : {"01", "0101"}) {
            t.Year() = year;
            t.CodeValue() = QString::fromUtf8(code);
            t.ParentValue() = t.CodeValue().size() > 2 ? QStringLiteral("01") : QString();
            t.NameValue() = QStringLiteral("%1年%2").arg(year).arg(t.CodeValue());
            ASSERT_TRUE(t.InsertRecord(Db(), 0));
        }
    }
    CKxTabArray records;
    t.Year() = 2024;
    // Two rows and not four: the year held by the object is part of the condition, although it is
    // not an argument.
    EXPECT_EQ(t.LoadByKey(Db(), 0, QStringLiteral("01"), &records, CKxTab::MATCH_BRANCH, nullptr, 0), 2);
    // The cast holds because the array was filled through a CYearTab.
    EXPECT_EQ(static_cast<CYearTab&>(records[1]).NameValue(), QStringLiteral("2024年0101"));
    t.Year() = 2023;
    t.CodeValue() = QStringLiteral("01");
    t.ParentValue() = QString();
    t.NameValue() = QStringLiteral("新名");
    // The copy already has the new name, so the update has to find its row by the keys and not by
    // the old values.
    CYearTab stored(t);
    ASSERT_TRUE(t.UpdateRecord(Db(), 0, stored));
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("TYEAR"), QString(), QStringLiteral("Where MC='新名'")), 1);
    // Nothing is left out here, so the record finds itself.
    EXPECT_EQ(t.FindSameName(Db(), 0, nullptr, false, nullptr, nullptr), 1);

    // The mnemonics of the ancestors are emptied under the unit condition alone, in every
    // year; the class hears of it only from the operation, after its commit.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update TYEAR Set ZJM='X'")));
    // Forgets the notices of the inserts and the update, so that the last check sees only what the
    // clearing reports.
    t.m_changes.clear();
    t.CodeValue() = QStringLiteral("010101");
    ASSERT_TRUE(t.ClearAncestorMnemonics(Db(), 0));
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("TYEAR"), QString(), QStringLiteral("Where ZJM=''")), 4);
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("TYEAR"), QString(), QStringLiteral("Where ZJM='' And NY=2024")), 2);
    EXPECT_TRUE(t.m_changes.isEmpty());
}

TEST_P(TabStorageTest, TableVariantsNameTheirTables)
{
    ASSERT_TRUE(CTestItemTab().CreateTable(Db(), 1));
    AddItems({{"01", "一号表", ""}}, 1);
    CTestItemTab t;
    EXPECT_EQ(t.LoadByKey(Db(), 1, QStringLiteral("01"), nullptr, 0, nullptr, 0), 1);
    // The same code is absent from variant 0, which shows that the variants do not share a table.
    EXPECT_EQ(t.LoadByKey(Db(), 0, QStringLiteral("01"), nullptr, 0, nullptr, 0), 0);
}

// Tests written with TEST_P run only once their suite is instantiated; without this line none of
// those above would.
KX_INSTANTIATE_BACKENDS(TabStorageTest);
