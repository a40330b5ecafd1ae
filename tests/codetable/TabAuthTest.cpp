// Operators authorised per record (TABOPR): saving and reading the lists, whole-code
// matching, the filter of record lists and the refusal of the checked load.

#include "CodeTableFixture.h"
#include "KxDatabase.h"
#include "KxTab.h"

#include <gtest/gtest.h>

namespace {

// Warehouses that name the operators who keep them.
class CStoreTab : public CTestItemTab
{
    KX_DECLARE_TAB(CStoreTab)

public:
    // Repeated here because a virtual call made while the base constructor runs cannot reach this
    // class's overrides, and this class declares one text column more than its base.
    CStoreTab() { InitValueArrays(); }
    QString GetTableName(int) const override { return QStringLiteral("TSTORE"); }
    QString GetTemplateWord(int variant, const QString& key) const override
    {
        // Only the word for the record itself is replaced, so the refusals below read 此仓库…; the
        // other keys go on to the base class.
        if (key == QLatin1String("##rds@"))
            return QStringLiteral("仓库");
        return CTestItemTab::GetTemplateWord(variant, key);
    }
    int DeclareTextColumns(QStringList* defs) const override
    {
        // A null list asks for the count alone. It has to agree with what the second branch
        // appends: the base's columns plus OPS.
        if (!defs)
            return CTestItemTab::DeclareTextColumns(nullptr) + 1;
        // The base's definitions go in first, so OPS comes after them and their positions do not
        // shift.
        CTestItemTab::DeclareTextColumns(defs);
        defs->append(QStringLiteral("OPS 保管员 1 255 0 0 120 6 LEFT"));
        return int(defs->size());
    }
    // Looked up by name because the framework puts columns of its own among the declared ones,
    // which moves the ids.
    int GetOperatorColumn(int) const override { return FindColumn(QStringLiteral("OPS")); }
    // Hands out a reference into the record's text values, so a test assigns the
    // semicolon-separated list directly.
    QString& Operators() { return TextValue(GetOperatorColumn(0)); }
};

} // namespace

// Fixture with three known operators and an empty store table. Each test adds the stores it needs,
// and the lists themselves live as rows of TABOPR, one per record and operator.
class TabAuthTest : public CodeTableTest
{
protected:
    void SetUpTables() override
    {
        CreateSystemTables();
        // These three are the complete set: a store without rows reads back as exactly
        // 101;102;103, and a code such as 109 counts as unknown.
        AddOperators({{"101", "管理员"}, {"102", "张三"}, {"103", "李四"}});
        ASSERT_TRUE(CStoreTab().CreateTable(Db(), 0));
    }

    // Inserting the record does not write its operators; the second call does, from the list held
    // in the record. The checks are EXPECT because ASSERT can only be used in functions returning
    // void.
    CStoreTab Store(const char* code, const char* operators, const char* unit = "")
    {
        CStoreTab s;
        s.CodeValue() = QString::fromUtf8(code);
        s.NameValue() = QStringLiteral("仓库") + s.CodeValue();
        s.UnitValue() = QString::fromUtf8(unit);
        s.Operators() = QString::fromUtf8(operators);
        EXPECT_TRUE(s.InsertRecord(Db(), 0));
        EXPECT_TRUE(s.SaveRecordOperators(Db(), 0));
        return s;
    }
    // The condition is passed with its leading Where; an empty one counts the whole table.
    int Rows(const QString& where = QString()) { return Db()->CountRecords(QStringLiteral("TABOPR"), QString(), where); }
};

TEST_P(TabAuthTest, ListsAreSavedAndReadBack)
{
    Store("01", "102;103");
    Store("02", ""); // no rows: every operator
    // Both rows belong to store 01; the empty list of 02 wrote none.
    EXPECT_EQ(Rows(), 2);

    CStoreTab s;
    CKxTabArray records;
    s.LoadByKey(Db(), 0, QString(), &records, 1, nullptr, 0);
    // The operators are a second step over records already loaded: the call fills the list of each
    // element in the array.
    s.LoadRecordOperators(Db(), 0, QString(), records);
    ASSERT_EQ(records.GetSize(), 2);
    EXPECT_EQ(static_cast<CStoreTab&>(records[0]).Operators(), QStringLiteral("102;103"));
    // A store without rows comes back with every operator written out, not with an empty list.
    EXPECT_EQ(static_cast<CStoreTab&>(records[1]).Operators(), QStringLiteral("101;102;103"));
    EXPECT_EQ(s.CodeValue(), QStringLiteral("02")); // the last record stays current

    for (const char* op : {"101", "102", "103"}) {
        const QString code = QString::fromUtf8(op);
        s.CodeValue() = QStringLiteral("02");
        EXPECT_TRUE(s.IsAuthorisedOperator(Db(), 0, false, false, &code)) << op;
    }
    const QString admin = QStringLiteral("101");
    // Store 01 names 102 and 103 only, so 101 is refused although 02 has just let it through.
    s.CodeValue() = QStringLiteral("01");
    EXPECT_FALSE(s.IsAuthorisedOperator(Db(), 0, false, false, &admin));

    // Saving an emptied list removes the rows, and the record is open to all again.
    s.Operators().clear();
    // Saving replaces the stored rows by the current list, so the count falls from 2 to 0.
    ASSERT_TRUE(s.SaveRecordOperators(Db(), 0));
    EXPECT_EQ(Rows(), 0);
    EXPECT_TRUE(s.IsAuthorisedOperator(Db(), 0, false, false, &admin));
}

TEST_P(TabAuthTest, OperatorsAreMatchedAsWholeCodes)
{
    Store("01", "101");
    CStoreTab s;
    s.CodeValue() = QStringLiteral("01");
    // "01" and "10" occur inside "101" but are other operators.
    for (const char* op : {"01", "10", "1", ""}) {
        const QString code = QString::fromUtf8(op);
        EXPECT_FALSE(s.IsAuthorisedOperator(Db(), 0, false, false, &code)) << op;
    }
    // With no operator passed, the check uses the one set in the context.
    KxContext().SetOperator(QStringLiteral("101"), QString());
    EXPECT_TRUE(s.IsAuthorisedOperator(Db(), 0));

    // The checked load refuses a record the current operator is not named on.
    Store("02", "102");
    QString message;
    // The current operator is still 101 and store 02 names only 102. Result 3 stands for this
    // refusal, and the message takes the table's own word for the record.
    EXPECT_EQ(s.LoadByCode(Db(), 0, nullptr, QStringLiteral("02"), true, &message), 3);
    EXPECT_EQ(message, QStringLiteral("此仓库没有对当前操作员授权！"));
    // With the check switched off the same record loads normally and gives 1.
    EXPECT_EQ(s.LoadByCode(Db(), 0, nullptr, QStringLiteral("02"), false, &message), 1);
}

TEST_P(TabAuthTest, CheckedListsAreCleanedAndUnknownOperatorsRefused)
{
    CStoreTab s;
    s.CodeValue() = QStringLiteral("01");
    s.Operators() = QStringLiteral("101;;101;102");
    QString message;
    // Works on the list in memory and rewrites it: the empty entry and the second 101 go, the
    // order stays. It runs before the save, so two rows are written rather than four.
    ASSERT_TRUE(s.CheckRecordOperators(0, &message));
    EXPECT_EQ(s.Operators(), QStringLiteral("101;102"));
    ASSERT_TRUE(s.InsertRecord(Db(), 0));
    ASSERT_TRUE(s.SaveRecordOperators(Db(), 0));
    EXPECT_EQ(Rows(), 2);

    s.Operators() = QStringLiteral("102;109");
    // 102 exists and 109 does not; one unknown code refuses the whole list, and the message names
    // it.
    EXPECT_FALSE(s.CheckRecordOperators(0, &message));
    EXPECT_EQ(message, QStringLiteral("此仓库的授权操作员“109”不存在！"));
    EXPECT_EQ(s.Operators(), QStringLiteral("102;109")); // left for the user to correct
}

TEST_P(TabAuthTest, FilterKeepsWhatTheOperatorMayUse)
{
    Store("01", "102");
    Store("02", "103");
    Store("03", "");
    CStoreTab s;
    CKxTabArray records;
    s.LoadByKey(Db(), 0, QString(), &records, 1, nullptr, 0);
    s.LoadRecordOperators(Db(), 0, QString(), records);

    // The filter removes elements in place, so each round starts from a fresh copy of the loaded
    // records.
    CKxTabArray filtered = records;
    s.FilterAuthorisedRecords(0, filtered, QStringLiteral("102"));
    // 01 names operator 102 and 03 is open to all; 02 names only 103 and drops out.
    EXPECT_EQ(Codes(filtered), (QStringList{"01", "03"}));
    filtered = records;
    s.FilterAuthorisedRecords(0, filtered, QStringLiteral("10")); // named nowhere: sees all
    EXPECT_EQ(filtered.GetSize(), 3);
    KxContext().SetOperator(QStringLiteral("103"), QString());
    filtered = records;
    // Without an operator argument the filter takes 103 from the context.
    s.FilterAuthorisedRecords(0, filtered);
    EXPECT_EQ(Codes(filtered), (QStringList{"02", "03"}));
}

TEST_P(TabAuthTest, UnitsOfTheRows)
{
    // Rows written directly to get units side by side for one code: 0101, its sub-unit 010101, the
    // neighbour 0102, a public row with an empty HDO, and one row of another table.
    for (const char* row : {"'0101','TSTORE','01','102'", "'0102','TSTORE','01','103'", "'','TSTORE','01','101'",
                            "'010101','TSTORE','01','102'", "'0101','TOTHER','01','102'"})
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into TABOPR(HDO,TNA,KNO,OPR) Values(%1)").arg(QString::fromUtf8(row))));

    // Each unit reads its own rows and the public ones.
    CStoreTab s;
    QStringList codes, operators;
    // Unit 0102 gets its own 103 and the public 101. The rows of 0101 and 010101 stay out, and so
    // does that of TOTHER.
    EXPECT_EQ(s.QueryRecordOperators(Db(), 0, QStringLiteral("0102"), QStringLiteral("01"), codes, operators), 2);
    // Sorted first, so that the test does not depend on the order in which the database returns
    // the rows.
    operators.sort();
    EXPECT_EQ(operators, (QStringList{"101", "103"}));
    // An empty unit sees only the public row, and an empty code does not narrow the search.
    EXPECT_EQ(s.QueryRecordOperators(Db(), 0, QString(), QString(), codes, operators), 1);

    // Deleting the rows of a private record takes those of its sub-units and the public ones,
    // of this table only.
    s.CodeValue() = QStringLiteral("01");
    s.UnitValue() = QStringLiteral("0101");
    // Of the four TSTORE rows, those of 0101, 010101 and the public one go. The row of the
    // neighbouring unit 0102 remains.
    ASSERT_TRUE(s.DeleteRecordOperators(Db(), 0));
    EXPECT_EQ(Rows(QStringLiteral("Where TNA='TSTORE'")), 1);
    EXPECT_EQ(Rows(QStringLiteral("Where TNA='TSTORE' And HDO='0102'")), 1);
    EXPECT_EQ(Rows(QStringLiteral("Where TNA='TOTHER'")), 1);
}

// TEST_P cases run only once they are instantiated; this supplies the database backends as their
// parameter.
KX_INSTANTIATE_BACKENDS(TabAuthTest);
