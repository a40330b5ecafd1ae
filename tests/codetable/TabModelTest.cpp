// The record model: columns and their ids, the framework's columns, template texts, the
// mnemonic, the code rule, copies and comparisons, where clauses and list columns.

#include "CodeTableFixture.h"
#include "KxDw.h"
#include "KxOperaters.h"
#include "KxTab.h"
#include "KxTabArray.h"
#include "KxUnitServices.h"

#include <gtest/gtest.h>

namespace {

// A flat table: no parent column, no unit, digits-only codes without levels.
class CFlatTab : public CKxTab
{
    KX_DECLARE_TAB(CFlatTab)

public:
    // Called in this constructor so that the columns declared by this class are the ones counted;
    // the base constructor cannot see these overrides.
    CFlatTab() { InitValueArrays(); }
    QString GetTableName(int) const override { return QStringLiteral("FLAT"); }
    int DeclareTextColumns(QStringList* defs) const override
    {
        // The number returned for a null list must equal the number of definitions appended below.
        if (!defs)
            return 3;
        defs->append(QStringLiteral("KNO 代码 0 6 0 0 60"));
        // The only definition with words after the width. The 0 there is its place in lists, which
        // puts the name ahead of the code declared before it.
        defs->append(QStringLiteral("NA 名称 0 20 0 0 80 0 LEFT"));
        defs->append(QStringLiteral("NT 说明 0 20 0 0 80"));
        return int(defs->size());
    }
    // Both output pointers are optional, so callers may ask for the column name alone. The width 3
    // is given although the flags hold only CODE_DIGITS, which leaves the codes without levels.
    QString GetCodeColumn(QString* widths, int* flags) const override
    {
        if (widths)
            *widths = QStringLiteral("3");
        if (flags)
            *flags = CODE_DIGITS;
        return QStringLiteral("KNO");
    }
};

// A table that overrides the words of its messages.
class CWordsTab : public CFlatTab
{
    KX_DECLARE_TAB(CWordsTab)

public:
    CWordsTab() { InitValueArrays(); }
    QString GetTemplateWord(int variant, const QString& key) const override
    {
        // The word depends on the variant: 1 gives 仓库, any other 货位. Keys not handled here fall
        // back to the base class.
        if (key == QLatin1String("##rds@"))
            return variant == 1 ? QStringLiteral("仓库") : QStringLiteral("货位");
        return CKxTab::GetTemplateWord(variant, key);
    }
};

} // namespace

// Ids carry the type of a column: integers count from 0, decimals from 1000, texts from 2000 and
// the Group3 values from 3000. Framework columns take places within the text range, which is why
// declared positions and ids differ.
TEST(TabModel, FrameworkColumnsTakeTheirPlaces)
{
    CTestItemTab t;
    // An empty name finds nothing instead of matching some column.
    EXPECT_EQ(t.FindColumn(QString()), -1);
    // Names are compared without regard to case.
    EXPECT_EQ(t.FindColumn(QStringLiteral("kno")), 2000);
    EXPECT_EQ(t.FindColumn(QStringLiteral("NA")), 2002);
    // The mnemonic follows the name column, so the columns declared after it move up by one.
    EXPECT_EQ(t.FindColumn(QStringLiteral("ZJM")), 2003);
    EXPECT_EQ(t.FindColumn(QStringLiteral("NT")), CTestItemTab::kNote);
    // The unit column comes last among the texts, after the class's own NT at 2004.
    EXPECT_EQ(t.FindColumn(QStringLiteral("HDO")), 2005);
    EXPECT_EQ(t.FindColumn(QStringLiteral("CLS")), CTestItemTab::kLevel);
    EXPECT_EQ(t.FindColumn(QStringLiteral("KIND")), CTestItemTab::kKind);
    EXPECT_EQ(t.GetColumnDefField(2003, -1), QStringLiteral("ZJM 助记码 0 25 0 1 250 1"));
    EXPECT_EQ(t.GetColumnDefField(2005, -1), QStringLiteral("HDO 单位 0 14 0 1 0 0"));
    // CLS is a computed column, while QTY holds a value of its own.
    EXPECT_TRUE(t.IsComputedColumn(CTestItemTab::kLevel));
    EXPECT_FALSE(t.IsComputedColumn(CTestItemTab::kQty));
    // Preset to -1, so the check fails if the call leaves either of them unwritten.
    int minDecimals = -1, maxDecimals = -1;
    EXPECT_EQ(t.GetColumnSize(CTestItemTab::kPrice, &minDecimals, &maxDecimals), 12);
    EXPECT_EQ(minDecimals, 2);
    EXPECT_EQ(maxDecimals, 2);

    // Without parent, mnemonic and unit the class's columns stand alone.
    CFlatTab flat;
    EXPECT_EQ(flat.GetColumnDefs(CKxTab::KX_INT, nullptr), 0);
    EXPECT_EQ(flat.GetColumnDefs(CKxTab::KX_TEXT, nullptr), 3);
    // An unknown column type counts as having no columns.
    EXPECT_EQ(flat.GetColumnDefs(7, nullptr), 0);
    EXPECT_EQ(flat.FindColumn(QStringLiteral("HDO")), -1);
    flat.UnitValue() = QStringLiteral("01"); // a missing column keeps nothing
    EXPECT_TRUE(flat.UnitValue().isEmpty());
    // A pointer to an empty unit is a condition of its own, HDO='' in the where clauses. A table
    // without units therefore returns null, not an empty text.
    EXPECT_EQ(flat.UnitValueIfRestricted(), nullptr);
    EXPECT_NE(t.UnitValueIfRestricted(), nullptr);
}

TEST(TabModel, TemplateTextsTakeEachTablesWords)
{
    // Each text is expanded by three classes, which differ only in the words they supply. An
    // unknown key such as ##what@ disappears from the text. In a@b##rds@ an @ stands before the
    // first ##, and the text comes back untouched.
    struct Case
    {
        QString text;
        QString base;
        QString units;
        QString operators;
    } cases[] = {
        {QStringLiteral("此##rds@存在##sub@！"), QStringLiteral("此科目存在子目！"), QStringLiteral("此单位存在下级单位！"),
         QStringLiteral("此操作员存在子项！")},
        {QStringLiteral("##name@、##father@、##numna@、##imf@、##code@"), QStringLiteral("科目名称、父目、个、账务资料、代码"),
         QStringLiteral("单位名称、上级单位、个、数据、代码"), QStringLiteral("操作员姓名、父项、个、关联信息、代码")},
        {QStringLiteral("未知##what@键"), QStringLiteral("未知键"), QStringLiteral("未知键"), QStringLiteral("未知键")},
        {QStringLiteral("a@b##rds@"), QStringLiteral("a@b##rds@"), QStringLiteral("a@b##rds@"), QStringLiteral("a@b##rds@")},
        {QStringLiteral("没有键"), QStringLiteral("没有键"), QStringLiteral("没有键"), QStringLiteral("没有键")},
    };
    const CKxTab base;
    const CKxDw units;
    const CKxOperaters operators;
    for (const Case& c : cases) {
        EXPECT_EQ(base.ExpandTemplateText(0, c.text), c.base) << c.text.toStdString();
        EXPECT_EQ(units.ExpandTemplateText(0, c.text), c.units) << c.text.toStdString();
        EXPECT_EQ(operators.ExpandTemplateText(0, c.text), c.operators) << c.text.toStdString();
    }
    // A class's own word, by variant.
    const CWordsTab words;
    EXPECT_EQ(words.ExpandTemplateText(1, QStringLiteral("此##rds@不存在！")), QStringLiteral("此仓库不存在！"));
    // ##code@ is not a word of this class, so the base's 代码 appears beside 货位.
    EXPECT_EQ(words.ExpandTemplateText(0, QStringLiteral("此##rds@的##code@")), QStringLiteral("此货位的代码"));
}

TEST(TabModel, MnemonicFromTheNameAndTheSaveRule)
{
    CTestItemTab t;
    // A reference into the record, so assigning to it in the loop sets the column that BeforeSave
    // reads and rewrites.
    QString& mnemonic = t.TextValue(2003);
    // An empty mnemonic is built from the name: Chinese characters give their initials, letters
    // and digits stay, and spaces and punctuation drop out, as in A1XJWB. The digits-only rule
    // comes after that. A typed 123 is therefore emptied, and is not replaced by the initials of
    // 银行存款.
    struct Case
    {
        QString name;
        QString typed;
        QString saved;
    } cases[] = {
        {QStringLiteral("现金存款"), QString(), QStringLiteral("XJCK")},
        {QStringLiteral("A-1 现金（外币）"), QString(), QStringLiteral("A1XJWB")},
        {QStringLiteral("2024"), QString(), QString()},                       // digits only: emptied
        {QStringLiteral("银行存款"), QStringLiteral("bank"), QStringLiteral("bank")}, // typed: kept
        {QStringLiteral("银行存款"), QStringLiteral("123"), QString()},
    };
    for (const Case& c : cases) {
        t.NameValue() = c.name;
        mnemonic = c.typed;
        // The database is null, since this rule needs only the values of the record.
        EXPECT_TRUE(t.BeforeSave(nullptr, 0, 0, nullptr, nullptr));
        EXPECT_EQ(mnemonic, c.saved) << c.name.toStdString();
    }
    // Thirty characters would give thirty initials; the result is cut to 25, the size in the
    // definition of ZJM.
    t.NameValue() = QString(30, QChar(u'中'));
    EXPECT_EQ(t.MakeMnemonic(), QString(25, u'Z'));

    // A table without a mnemonic is left alone.
    CFlatTab flat;
    flat.NameValue() = QStringLiteral("银行");
    EXPECT_TRUE(flat.BeforeSave(nullptr, 0, 0, nullptr, nullptr));
    EXPECT_EQ(flat.NameValue(), QStringLiteral("银行"));
}

TEST(TabModel, CodeRuleLevels)
{
    const CTestItemTab items;   // "2 2 2 2 2", flags 5
    const CKxOperaters ops;     // "3", flags 29
    const CFlatTab flat;        // flags 1
    EXPECT_EQ(items.GetCodeFlags(), 5);
    EXPECT_EQ(items.GetLevelWidth(0), 2);
    EXPECT_EQ(items.GetLevelWidth(4), 2);
    // Five widths are listed, so level 7 lies outside them and still gets a usable width.
    EXPECT_EQ(items.GetLevelWidth(7), 2); // past the listed levels
    EXPECT_EQ(ops.GetCodeFlags(), 29);
    EXPECT_EQ(ops.GetLevelWidth(0), 3);
    // Only level 0 is listed, with 3. Level 1 gives 2, so levels past the list take a fixed
    // default and do not repeat the last width.
    EXPECT_EQ(ops.GetLevelWidth(1), 2);
    // The width 3 declared by the table is ignored here, because its flags describe codes without
    // levels. Callers have to expect -1 before using the result as a length.
    EXPECT_EQ(flat.GetLevelWidth(0), -1); // no level-structured codes
    EXPECT_FALSE(flat.HasParentColumn());
    EXPECT_TRUE(items.HasParentColumn());
}

TEST(TabModel, EqualityCopiesAndRecordArrays)
{
    CTestItemTab a;
    a.CodeValue() = QStringLiteral("01");
    a.NameValue() = QStringLiteral("现金");
    a.NumValue(CTestItemTab::kPrice) = 1.0;
    CTestItemTab b(a);
    EXPECT_TRUE(a.IsEqual(b));
    // Decimals are compared with a tolerance: a difference of 5e-8 still counts as equal, 2e-7
    // does not.
    b.NumValue(CTestItemTab::kPrice) = 1.0 + 5e-8;
    EXPECT_TRUE(a.IsEqual(b));
    b.NumValue(CTestItemTab::kPrice) = 1.0 + 2e-7;
    EXPECT_TRUE(a.IsDifferent(b));
    // Values are restored before each change, so that every check sees one difference only.
    b.CopyValuesFrom(a);
    // Texts are compared exactly; a trailing space is enough to make the records differ.
    b.NameValue() = QStringLiteral("现金 ");
    EXPECT_TRUE(a.IsDifferent(b));
    b.CopyValuesFrom(a);
    b.Group3Value(CTestItemTab::kKind) = 1;
    EXPECT_TRUE(a.IsDifferent(b));

    EXPECT_EQ(a.GetCodeNameText(), QStringLiteral("(01)现金"));
    a.CodeValue().clear();
    // Without a code the brackets go too, leaving no empty pair before the name.
    EXPECT_EQ(a.GetCodeNameText(), QStringLiteral("现金"));

    // The elements of a record array keep their class and are copies of their own.
    CKxTabArray records;
    records.Add(b);
    // One array holds records of different classes, and the virtual calls below still reach the
    // class of each.
    records.Add(CKxDw());
    EXPECT_EQ(records[0].GetTableName(0), QStringLiteral("TITEM"));
    EXPECT_EQ(records[1].GetTableName(0), QStringLiteral("KXDW"));
    b.CodeValue() = QStringLiteral("99");
    // b was copied while a still had its code, so the element shows 01 and follows neither the
    // clearing of a nor the 99 now set in b.
    EXPECT_EQ(records[0].CodeValue(), QStringLiteral("01"));
    // Copying the array copies the records as well; a change in one array does not show in the
    // other.
    CKxTabArray copy(records);
    copy[0].CodeValue() = QStringLiteral("02");
    EXPECT_EQ(records[0].CodeValue(), QStringLiteral("01"));
    EXPECT_EQ(copy[1].GetTableName(0), QStringLiteral("KXDW"));
    // Makes an empty record of the element's own class. The caller owns it, hence the unique_ptr.
    const std::unique_ptr<CKxTab> made(records[0].CreateObject());
    // The class is kept but not the values, and variant 1 names a different table.
    EXPECT_EQ(made->GetTableName(1), QStringLiteral("TITEM1"));
    EXPECT_TRUE(made->CodeValue().isEmpty());
}

TEST(TabModel, WhereClauses)
{
    // In these calls the first argument sets the lead: 0 none, 1 Where, 2 And. The second takes
    // the parent instead of the code. The third sets the match: 0 exact, 1 the code and what is
    // below it, -1 no code condition. The last sets the unit rule: 0 the unit and public records,
    // 1 public records and the unit's whole tree, -1 none.
    CTestItemTab t;
    t.CodeValue() = QStringLiteral("01");
    t.ParentValue() = QStringLiteral("0");
    const QString unit = QStringLiteral("0102");
    const QString none;
    // The Like pattern matches 01 itself as well, so the second condition is needed to leave only
    // its descendants.
    EXPECT_EQ(t.BuildWhere(1, false, CKxTab::MATCH_DESCENDANTS, &unit, 0),
              QStringLiteral(" Where KNO Like '01\a*\b' And KNO<>'01' And (HDO='0102' Or HDO='')"));
    // An empty unit leaves just the public records, so the pair joined by Or shrinks to one
    // condition.
    EXPECT_EQ(t.BuildWhere(2, false, 0, &none, 0), QStringLiteral(" And KNO='01' And HDO=''"));
    EXPECT_EQ(t.BuildWhere(0, true, 0, &unit, 1), QStringLiteral("FNO='0' And (HDO='' Or HDO Like '0102\a*\b')"));
    // Neither part restricts anything, since every unit lies below the empty one. The result is an
    // empty text, without a dangling Where.
    EXPECT_EQ(t.BuildWhere(1, false, -1, &none, 1), QString());
    // With -1 the unit passed is ignored.
    EXPECT_EQ(t.BuildWhere(1, false, 0, &unit, -1), QStringLiteral(" Where KNO='01'"));
    // Finds the other records under the same parent. Code and unit stand inside one Not, so the
    // same code in another unit is not excluded by it.
    EXPECT_EQ(t.BuildWhereEx(true, 1, true, 0, &none, 0),
              QStringLiteral(" Where Not(KNO='01' And HDO='') And FNO='0' And HDO=''"));

    // Quotes cannot end a literal, and the wildcards of a code match literally.
    t.CodeValue() = QStringLiteral("0'1");
    // The quote is doubled, which keeps it part of the literal.
    EXPECT_EQ(t.BuildWhere(0, false, 0, nullptr, -1), QStringLiteral("KNO='0''1'"));
    t.CodeValue() = QStringLiteral("0_%!");
    // The characters _, % and the escape character ! itself each get a ! in front. The Escape
    // clause appears only when something was escaped; the pattern for 01 above has none.
    EXPECT_EQ(t.BuildWhere(0, false, 1, nullptr, -1), QStringLiteral("KNO Like '0!_!%!!\a*\b' Escape '!'"));

    // The units table has no unit column: the unit arguments change nothing.
    CKxDw units;
    units.CodeValue() = QStringLiteral("01");
    EXPECT_EQ(units.BuildWhere(1, false, 0, &unit, 0), QStringLiteral(" Where KNO='01'"));
}

TEST(TabModel, ListColumnsInTheirOrder)
{
    CTestItemTab t;
    QStringList defs;
    QList<int> ids;
    ASSERT_EQ(t.GetListColumns(0, defs, ids, 0), 7);
    // Orders 0 KNO, 1 NA and ZJM, 2 KIND, 3 PRICE, 4 QTY, 5 NT; FNO, HDO and CLS are not listed.
    EXPECT_EQ(ids, (QList<int>{2000, 2002, 2003, 3000, 1000, 0, 2004}));

    // Columns without an order word come after the ordered ones.
    CFlatTab flat;
    // Only NA has an order word, so it comes first although KNO is declared before it. KNO and NT
    // follow in the order of their declaration.
    flat.GetListColumns(0, defs, ids, 0);
    EXPECT_EQ(ids, (QList<int>{2001, 2000, 2002}));

    QStringList captions;
    QList<int> required;
    // Captions, ids and required flags are parallel lists. The single 1 stands at the second
    // place, that of the name column.
    t.CollectNames(nullptr, 0, captions, ids, required, 0);
    EXPECT_EQ(captions.first(), QStringLiteral("代码"));
    EXPECT_EQ(required, (QList<int>{0, 1, 0, 0, 0, 0, 0}));

    // Units: the operators are no column to fill, the short name is required.
    CKxDw units;
    units.CollectNames(nullptr, 0, captions, ids, required, 0);
    EXPECT_FALSE(ids.contains(units.FindColumn(QStringLiteral("OPR"))));
    EXPECT_EQ(captions, (QStringList{QStringLiteral("单位代码"), QStringLiteral("单位名称"), QStringLiteral("单位简称"),
                                     QStringLiteral("负责人"), QStringLiteral("主管"), QStringLiteral("电话"),
                                     QStringLiteral("地址"), QStringLiteral("备注")}));
    // The two 1s belong to 单位名称 and 单位简称, the second and third captions.
    EXPECT_EQ(required, (QList<int>{0, 1, 1, 0, 0, 0, 0, 0}));
}

TEST(TabModel, KeyColumnsAndTheirTexts)
{
    CYearTab t;
    EXPECT_EQ(t.GetKeyColumnName(0), QStringLiteral("NY"));
    // An empty name past the last key column tells a caller where the keys end.
    EXPECT_EQ(t.GetKeyColumnName(1), QString());
    EXPECT_EQ(t.FindColumn(QStringLiteral("ZJM")), 2003); // after the name column MC
    t.Year() = 2024;
    t.CodeValue() = QStringLiteral("01");
    t.NameValue() = QStringLiteral("差旅费");
    const QString none;
    // The key condition comes before code and unit, and the year is written as a number without
    // quotes.
    EXPECT_EQ(t.BuildWhere(1, false, 0, &none, 0), QStringLiteral(" Where NY=2024 And KNO='01' And HDO=''"));
    // Code and unit conditions are both switched off, yet the key stays: a table with key columns
    // is always narrowed to its current key here.
    EXPECT_EQ(t.BuildWhere(0, false, -1, &none, -1), QStringLiteral("NY=2024"));

    // Clearing keeps the keys; the keys travel as texts and back.
    t.ClearValuesKeepKeys();
    EXPECT_EQ(t.Year(), 2024);
    EXPECT_TRUE(t.CodeValue().isEmpty());
    QStringList texts{QStringLiteral("2025"), QStringLiteral("rest")};
    // Takes as many texts from the front as there are key columns, here one, and leaves the rest
    // for the caller.
    EXPECT_EQ(t.SetKeyValuesFromTexts(texts), 1);
    EXPECT_EQ(t.Year(), 2025);
    EXPECT_EQ(texts, (QStringList{"rest"}));
    // The reverse step puts the key text back in front, so the list is again as it was before the
    // call above.
    EXPECT_EQ(t.GetKeyValueTexts(texts), 1);
    EXPECT_EQ(texts, (QStringList{"2025", "rest"}));
    texts.clear();
    // The count returned is the only sign that a key was not set.
    EXPECT_EQ(t.SetKeyValuesFromTexts(texts), 0); // the texts ran out

    CYearTab u;
    u.CodeValue() = QStringLiteral("99");
    EXPECT_FALSE(u.KeyValuesEqual(t));
    u.CopyKeyValues(t);
    // Only keys are compared and copied: the records count as equal although one has the code 99
    // and the other none.
    EXPECT_TRUE(u.KeyValuesEqual(t));
    EXPECT_EQ(u.CodeValue(), QStringLiteral("99"));
}

TEST(TabModel, AfterHooksOfTheBaseWriteNothingAndAnnounceNothing)
{
    // The notices to the class come from the operation after its commit, never from the
    // hooks that run inside its transaction.
    CYearTab t;
    t.Year() = 2024;
    t.CodeValue() = QStringLiteral("0101");
    CYearTab before;
    // A code different from that of t, so the hooks are given a real change and still have nothing
    // to report.
    before.CodeValue() = QStringLiteral("0102");
    // The hooks get no database here, so each must succeed without running a statement.
    EXPECT_TRUE(t.AfterModify(nullptr, 0, before));
    EXPECT_TRUE(t.AfterDelete(nullptr, 0));
    EXPECT_TRUE(t.OnCodeChanged(nullptr, 0, before));
    EXPECT_TRUE(t.OnChildDeleted(nullptr, 0, before));
    // Checked after all four hooks, so a notice from any one of them would show up here.
    EXPECT_TRUE(t.m_changes.isEmpty());
    EXPECT_EQ(t.CodeValue(), QStringLiteral("0101"));
}

TEST(TabModel, ValueTexts)
{
    CTestItemTab t;
    t.NumValue(CTestItemTab::kPrice) = 1234.5;
    t.IntValue(CTestItemTab::kQty) = -7;
    t.Group3Value(CTestItemTab::kKind) = 3;
    t.NameValue() = QStringLiteral("现金");
    QString text;
    // The flag adds thousands separators; the two decimals come from the column's definition and
    // appear either way.
    t.GetValueText(text, nullptr, 0, CTestItemTab::kPrice, true);
    EXPECT_EQ(text, QStringLiteral("1,234.50"));
    t.GetValueText(text, nullptr, 0, CTestItemTab::kPrice, false);
    EXPECT_EQ(text, QStringLiteral("1234.50"));
    t.GetValueText(text, nullptr, 0, CTestItemTab::kQty, true);
    EXPECT_EQ(text, QStringLiteral("-7"));
    t.GetValueText(text, nullptr, 0, CTestItemTab::kKind, true);
    EXPECT_EQ(text, QStringLiteral("3"));
    t.GetValueText(text, nullptr, 0, 2002, true);
    EXPECT_EQ(text, QStringLiteral("现金"));
    // No column has the id 5000. The text must be emptied, otherwise the 现金 left by the previous
    // call would pass for its value.
    t.GetValueText(text, nullptr, 0, 5000, true);
    EXPECT_TRUE(text.isEmpty());

    // Every digit of the double, so that a key compares with the value it holds.
    EXPECT_EQ(t.GetValueLiteral(CTestItemTab::kPrice), QStringLiteral("1234.5"));
    t.NumValue(CTestItemTab::kPrice) = 0.1234567891;
    // The display form would round this to two decimals. The literal is read back and compared
    // exactly, so no digit may be lost.
    EXPECT_EQ(t.GetValueLiteral(CTestItemTab::kPrice).toDouble(), 0.1234567891);
    t.NumValue(CTestItemTab::kPrice) = 1234.5;
    // Set as a number, but written as a quoted character in SQL.
    EXPECT_EQ(t.GetValueLiteral(CTestItemTab::kKind), QStringLiteral("'3'"));
    t.NameValue() = QStringLiteral("O'Neil");
    EXPECT_EQ(t.GetValueLiteral(2002), QStringLiteral("'O''Neil'"));
}

TEST(TabModel, SortChoicesAndParentText)
{
    CTestItemTab t;
    QStringList choices[2];
    // Fills two parallel lists: captions in the first, Order By clauses in the second. The default
    // choice has an empty clause.
    EXPECT_EQ(t.GetSortChoices(nullptr, 0, QString(), QString(), choices), 2);
    EXPECT_EQ(choices[0], (QStringList{QStringLiteral("默认"), QStringLiteral("科目名称")}));
    EXPECT_EQ(choices[1], (QStringList{QString(), QStringLiteral("Order By NA")}));
    // A table with a parent column refuses an empty parent text and accepts 01. The flat table
    // below has no such column, so there the empty text passes.
    EXPECT_FALSE(t.CheckParentText(nullptr, 0, QString(), QString()));
    EXPECT_TRUE(t.CheckParentText(nullptr, 0, QString(), QStringLiteral("01")));
    EXPECT_TRUE(CFlatTab().CheckParentText(nullptr, 0, QString(), QString()));
}

TEST(TabModel, UnitConditions)
{
    const QString unit = QStringLiteral("0102");
    const QString none;
    const QString list = QStringLiteral("01;03");
    // Public records are included beside those of the unit; the brackets keep the Or together when
    // more conditions are added with And.
    EXPECT_EQ(AppendUnitCondition(1, &unit), QStringLiteral(" Where (HDO='' Or HDO='0102')"));
    EXPECT_EQ(AppendUnitCondition(1, &none), QStringLiteral(" Where HDO=''"));
    EXPECT_EQ(AppendUnitCondition(0, &unit), QStringLiteral("(HDO='' Or HDO='0102')"));
    // Every unit lies below the empty one, so no condition is added. AppendUnitCondition treats
    // the same empty unit as public records only.
    EXPECT_EQ(AppendUnitTreeCondition(2, &none), QString());
    EXPECT_EQ(AppendUnitTreeCondition(2, &unit), QStringLiteral(" And (HDO Like '0102\a*\b' Or HDO='')"));
    EXPECT_EQ(AppendUnitListCondition(2, true, list),
              QStringLiteral(" And (HDO Like '01\a*\b' Or HDO Like '03\a*\b')"));
    // The flag decides what an empty list means: true adds no condition, false limits the result
    // to public records.
    EXPECT_EQ(AppendUnitListCondition(2, true, QString()), QString());
    EXPECT_EQ(AppendUnitListCondition(2, false, QString()), QStringLiteral(" And (HDO='')"));
    // An exact condition leaves public records out, and the column can be named; without a name it
    // is HDO.
    EXPECT_EQ(AppendUnitExactCondition(1, &unit, QStringLiteral("DW")), QStringLiteral(" Where DW='0102'"));
    EXPECT_EQ(AppendUnitExactCondition(0, &none), QStringLiteral("HDO=''"));
    const QString quoted = QStringLiteral("0'1");
    EXPECT_EQ(AppendUnitCondition(0, &quoted), QStringLiteral("(HDO='' Or HDO='0''1')"));

    // The column is cut to the length of the code so that both sides compare equally long. Eight
    // characters or more use T whole, seven use Left(T,7), and six or fewer are cut from TT, as
    // 202401 gives Left(TT,6). An empty code gives no column.
    struct
    {
        const char* code;
        const char* column;
    } dates[] = {{"20240115", "T"}, {"202401159", "T"}, {"2024011", "Left(T,7)"}, {"202401", "Left(TT,6)"},
                 {"2024", "Left(TT,4)"}, {"2", "Left(TT,1)"}, {"", ""}};
    for (const auto& d : dates)
        EXPECT_EQ(DateCodeColumn(QString::fromUtf8(d.code)), QString::fromUtf8(d.column)) << d.code;
}
