// The fixed-asset item tables on every back end, saved through the coded-table framework:
// categories inherit their parent's method, a used method or depreciation flag stays, imports
// of the choice columns, and the family's names.

#include "AssetsFixture.h"

#include "GdBis.h"
#include "GdFun.h"
#include "GdGb.h"
#include "GdLb.h"
#include "GdUs.h"
#include "ScriptedPrompt.h"

// Saves fixed-asset item records through DoInsert and DoModify, imports column texts through
// SetColumnText, and reads the tables back to see what was really stored. Insert and Change turn
// the outcome into a string, empty for success and otherwise the reason, so a test compares
// refusals by their text. SetUp has to put the tables' own GDLB and GDUS in place and grant the
// rights before anything is saved. Within a test the later steps build on rows stored by the
// earlier ones, so their order matters.
class GdItemTablesTest : public AssetsTest
{
protected:
    void SetUp() override
    {
        AssetsTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function; without this
        // check the lines below would run with no usable database.
        if (IsSkipped() || HasFatalFailure())
            return;
        KxTabState().SetRightsText(QStringLiteral("2102 2103 2104 2105 2106 2107 2110"));
        // The fixture's plain GDLB and GDUS give way to the tables' own.
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Drop Table GDLB")));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Drop Table GDUS")));
        // Creation comes after the drop because the fixture's tables bear the same names.
        ASSERT_TRUE(CGdLb().CreateTable(Db(), 0));
        ASSERT_TRUE(CGdUs().CreateTable(Db(), 0));
    }
    QString Insert(CKxTab& record, int variant = 0)
    {
        QString message;
        return record.DoInsert(Db(), variant, &message) ? QString()
               : message.isEmpty()                      ? QStringLiteral("(refused)")
                                                        : message;
    }
    QString Change(CKxTab& record, CKxTab& old)
    {
        QString message;
        // `old` is the row as it stood before the change; the callers pass the record that matches
        // what is stored.
        return record.DoModify(Db(), 0, old, false, &message) ? QString()
               : message.isEmpty()                              ? QStringLiteral("(refused)")
                                                                : message;
    }
    static CGdLb Category(const char* code, int method, const char* parent = "")
    {
        CGdLb c;
        c.CodeValue() = QString::fromLatin1(code);
        c.NameValue() = QStringLiteral("类别") + c.CodeValue();
        c.TextValue(CGdLb::kParent) = QString::fromLatin1(parent);
        // 0 to 3 are methods and -1 means none chosen, which is stored as an empty column.
        c.Method() = method;
        return c;
    }
    QString Methods()
    {
        // Gives code:method pairs in code order, such as "01:1,02:", so one comparison covers the
        // whole table, including rows a change should have left alone.
        QStringList lists[2];
        Db()->QueryStringColumns(QStringLiteral("Select rtrim(KNO),rtrim(MATD) From GDLB Order By KNO"), lists, 2);
        QStringList out;
        for (int i = 0; i < lists[0].size(); ++i)
            out.append(lists[0][i] + u':' + lists[1][i]);
        return out.join(u',');
    }
};

TEST_P(GdItemTablesTest, CategoriesInheritTheirMethod)
{
    CGdLb top = Category("01", 1);
    ASSERT_EQ(Insert(top), QString());
    // Asks for method 3 under a parent with method 1 and is stored with 1: the parent's method
    // wins without a refusal.
    CGdLb sub = Category("0101", 3, "01");
    ASSERT_EQ(Insert(sub), QString());
    CGdLb orphan = Category("0301", 0, "03");
    EXPECT_EQ(Insert(orphan), QStringLiteral("父类别“03”不存在！"));
    CGdLb other = Category("02", -1);
    ASSERT_EQ(Insert(other), QString());
    // The parent has no method yet, so there is nothing to inherit and the sub-category keeps its
    // own 0.
    CGdLb otherSub = Category("0201", 0, "02");
    ASSERT_EQ(Insert(otherSub), QString());
    EXPECT_EQ(Methods(), QStringLiteral("01:1,0101:1,02:,0201:0"));

    // A new method reaches every sub-category.
    CGdLb changed = Category("02", 2);
    ASSERT_EQ(Change(changed, other), QString());
    EXPECT_EQ(Methods(), QStringLiteral("01:1,0101:1,02:2,0201:2"));
    // A category whose assets were depreciated keeps its method.
    CGdBusinessRecord dep = Business("01", "1", gdDepreciation, "20040131", "0001", 0);
    // The depreciation is booked on the sub-category 0101, yet it is the change of its parent 01
    // that is refused, because that change would reach 0101 as well.
    dep.LB = QStringLiteral("0101");
    ASSERT_TRUE(dep.Insert(Db(), 0));
    CGdLb stored = Category("01", 1);
    CGdLb again = Category("01", 0);
    EXPECT_EQ(Change(again, stored), QStringLiteral("该类固定资产已提折旧，不能再修改折旧方法！"));
    // The refusal left both the category and its sub-categories as they were.
    EXPECT_EQ(Methods(), QStringLiteral("01:1,0101:1,02:2,0201:2"));

    EXPECT_EQ(stored.GetMethodName(), QStringLiteral("工作量法"));
    EXPECT_EQ(stored.GetDepreciationMethod(), 1);
    EXPECT_TRUE(CGdLb::HasWorkloadCategories(Db()));
    // The depreciation line stored above does not count as an asset; only the row added to Gd next
    // does.
    EXPECT_FALSE(CGdLb::HasWorkloadAssets(Db(), QStringLiteral("01")));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into Gd(HDO,KNO,LB) Values('0101','7','0101')")));
    // The asset sits in 0101 and is found through its parent's code.
    EXPECT_TRUE(CGdLb::HasWorkloadAssets(Db(), QStringLiteral("01")));
    EXPECT_FALSE(CGdLb::HasWorkloadAssets(Db(), QStringLiteral("02")));
    // Depreciation off: every category is straight line.
    CSysCsParam p(Db());
    p.Set(4210, 0, QString(), QStringLiteral("0"));
    ASSERT_TRUE(p.Insert());
    // The record still holds method 1; the parameter overrides it when the method is asked for,
    // and the same stored categories no longer count as workload ones.
    EXPECT_EQ(stored.GetDepreciationMethod(), 0);
    EXPECT_FALSE(CGdLb::HasWorkloadCategories(Db()));
}

TEST_P(GdItemTablesTest, ImportOfChoiceColumns)
{
    CScriptedPrompt prompt;
    struct Case
    {
        const char* text;
        int method; // -2: refused
    };
    // A method may be given by number or by name, and an empty cell means none chosen, not method
    // 0.
    const Case methods[] = {{"1", 1}, {"工作量法", 1}, {"", -1}, {"双倍余额递减法", 3}, {"5", -2}};
    for (const Case& c : methods) {
        SCOPED_TRACE(c.text);
        CGdLb lb;
        // 9 is none of the expected results, so a column that was accepted but never set would
        // show.
        lb.Method() = 9;
        // The prompt has to know the message before the call that raises it. The text names the
        // value 5, the one refused case in the list.
        if (c.method == -2)
            prompt.ExpectMessage(QStringLiteral("折旧方法中“5”无效！"));
        EXPECT_EQ(lb.SetColumnText(Db(), 0, 1, QStringLiteral("折旧方法"), CGdLb::kMethod, QString::fromUtf8(c.text),
                                   nullptr),
                  c.method != -2);
        if (c.method != -2) {
            EXPECT_EQ(lb.Method(), c.method);
        }
    }
    // An empty cell and a full-width space both mean no. The tick and that space are also what
    // GetValueText shows for the flag, so displayed text can be imported again.
    const Case flags[] = {{"是", 1}, {"√", 1}, {"否", 0}, {"", 0}, {"　", 0}, {"Y", -2}};
    for (const Case& c : flags) {
        SCOPED_TRACE(c.text);
        CGdUs us;
        us.Depreciated() = 7;
        if (c.method == -2)
            prompt.ExpectMessage(QStringLiteral("是否提折旧中“Y”无效！"));
        EXPECT_EQ(us.SetColumnText(Db(), 0, 1, QStringLiteral("是否提折旧"), CGdUs::kDepreciated,
                                   QString::fromUtf8(c.text), nullptr),
                  c.method != -2);
        if (c.method != -2) {
            EXPECT_EQ(us.Depreciated(), c.method);
        }
    }
    prompt.Verify();
}

TEST_P(GdItemTablesTest, DepreciationFlagOfAStateInUse)
{
    CGdUs used;
    used.CodeValue() = QStringLiteral("01");
    used.NameValue() = QStringLiteral("使用中");
    used.Depreciated() = 1;
    ASSERT_EQ(Insert(used), QString());
    // Copied after the insert, so both states start with the flag set and differ only in code and
    // name.
    CGdUs idle = used;
    idle.CodeValue() = QStringLiteral("02");
    idle.NameValue() = QStringLiteral("闲置");
    ASSERT_EQ(Insert(idle), QString());
    Save(Business("01", "1", gdAcquisition, "20040105", "0001", 100));
    // Before any depreciation of the year the flag may change.
    CGdUs off = used;
    off.Depreciated() = 0;
    // The acquisition alone does not lock the flag. It is switched off and on again, which leaves
    // the stored row at 1 for the refusal below.
    EXPECT_EQ(Change(off, used), QString());
    CGdUs on = used;
    EXPECT_EQ(Change(on, off), QString());
    // With depreciation: the state in use keeps its flag, the unused one does not.
    CGdBusinessRecord dep = Business("01", "1", gdDepreciation, "20040131", "0002", 0);
    // Ties the depreciation to state 01; state 02 stays unused.
    dep.US = QStringLiteral("01");
    ASSERT_TRUE(dep.Insert(Db(), 1));
    EXPECT_EQ(Change(off, on), QStringLiteral("该状态已经被使用，而且本年已有提折旧业务，不能再修改“是否折旧”！"));
    CGdUs idleOff = idle;
    idleOff.Depreciated() = 0;
    // Depreciation in the year is not enough for a refusal: the state itself must be in use too.
    EXPECT_EQ(Change(idleOff, idle), QString());

    QString text;
    on.GetValueText(text, Db(), 0, CGdUs::kDepreciated, false);
    EXPECT_EQ(text, QStringLiteral("√"));
    idleOff.GetValueText(text, Db(), 0, CGdUs::kDepreciated, false);
    EXPECT_EQ(text, QStringLiteral("　"));
    // Depreciation off: new states are not depreciated.
    CSysCsParam p(Db());
    p.Set(4210, 0, QString(), QStringLiteral("0"));
    ASSERT_TRUE(p.Insert());
    // The copy still has its flag set to 1, so the 0 counted in the table below can only have come
    // from the insert.
    CGdUs fresh = used;
    fresh.CodeValue() = QStringLiteral("03");
    fresh.NameValue() = QStringLiteral("出租");
    ASSERT_EQ(Insert(fresh), QString());
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From GDUS Where KNO='03' And ZJ='0'")), 1);
}

TEST_P(GdItemTablesTest, TheFamily)
{
    // One class serves two tables, and the number picks the table, its caption and its right.
    CGdBis ways(0), reasons(1);
    EXPECT_EQ(ways.GetTableName(0), QStringLiteral("GDBIS"));
    EXPECT_EQ(reasons.GetTableName(1), QStringLiteral("GDOUT"));
    EXPECT_EQ(ways.GetCaption(0), QStringLiteral("固定资产取得方式"));
    EXPECT_EQ(reasons.GetCaption(1), QStringLiteral("固定资产退役方式"));
    ASSERT_TRUE(ways.CreateTable(Db(), 0));
    ASSERT_TRUE(reasons.CreateTable(Db(), 1));
    ASSERT_TRUE(CGdFun().CreateTable(Db(), 0));
    ASSERT_TRUE(CGdGb().CreateTable(Db(), 0));
    ways.CodeValue() = QStringLiteral("01");
    ways.NameValue() = QStringLiteral("购入");
    EXPECT_EQ(Insert(ways, 0), QString());
    // Code 01 is already taken in the other table, which must not matter here: each keeps its own
    // codes.
    reasons.CodeValue() = QStringLiteral("01");
    reasons.NameValue() = QStringLiteral("报废");
    EXPECT_EQ(Insert(reasons, 1), QString());
    EXPECT_EQ(Count("GDBIS"), 1);
    EXPECT_EQ(Count("GDOUT"), 1);
    struct Word
    {
        const CKxTab* table;
        const char* rds;
        const char* name;
    };
    CGdFun fun;
    CGdGb gb;
    CGdUs us;
    // The words that fill the placeholders in shared message templates differ by table.
    const Word words[] = {{&ways, "方式", "方式名"}, {&fun, "固定资产用途", "用途名"}, {&gb, "类别", "类别名称"},
                          {&us, "固定资产使用状态", "状态名"}};
    for (const Word& w : words) {
        EXPECT_EQ(w.table->GetTemplateWord(0, QStringLiteral("##rds@")), QString::fromUtf8(w.rds));
        EXPECT_EQ(w.table->GetTemplateWord(0, QStringLiteral("##name@")), QString::fromUtf8(w.name));
    }
    // Each table answers to its own right.
    KxTabState().SetRightsText(QStringLiteral("2104"));
    // The right now granted covers the ways but not the reasons, although both are the same class.
    EXPECT_EQ(ways.GetOption(nullptr, 1), 1);
    EXPECT_EQ(reasons.GetOption(nullptr, 1), 0);
    CGdFun use;
    use.CodeValue() = QStringLiteral("01");
    use.NameValue() = QStringLiteral("生产");
    // The save checks the right itself, without relying on a caller to ask GetOption first, and
    // the empty table below confirms that nothing was written.
    EXPECT_NE(Insert(use), QString());
    EXPECT_EQ(Count("GDFUN"), 0);
}

KX_INSTANTIATE_BACKENDS(GdItemTablesTest);
