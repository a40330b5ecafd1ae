// What a change of an account carries on, all in the change's transaction: properties into
// the sub-accounts of its unit, groups and auxiliary columns of the account lines, renumbered
// groups, a parent's roles handed to its new sub-account; and the deletion and conversion
// checks.

#include "LedgerFixture.h"

namespace {

// A module listing a table of account lines that lacks the auxiliary columns.
class BrokenLinesModule final : public CKxDataType
{
public:
    BrokenLinesModule() { m_nType = 9; }
    void RegisterTemplates() override { m_nType = 9; }
    // Answers only for the account lines of book 1. The five lists run in parallel, so an empty
    // string is appended where there is nothing to say; leaving one out would shift the entries of
    // modules that follow.
    void AddCodeReferences(const QString& key, QStringList& tables, QStringList& columns, QStringList& captions,
                           QStringList& fileConditions, QStringList& serverConditions) override
    {
        if (key.compare(CCwPrj::AccountLineKey(1), Qt::CaseInsensitive) != 0)
            return;
        tables.append(QStringLiteral("XLINES"));
        columns.append(QStringLiteral("X"));
        captions.append(QString());
        fileConditions.append(QString());
        serverConditions.append(QString());
    }
};

// Builds the property text of an account with a single position set, the others staying as a new
// CCwPrj has them.
QString LbWith(int position, int value)
{
    CCwPrj a;
    a.SetProperty(position, value);
    return a.Text(CCwPrj::kProperties);
}

} // namespace

class PropagationTest : public LedgerTest
{
protected:
    void SetUp() override
    {
        LedgerTest::SetUp();
        // A skip or a fatal failure in the base only leaves the base's own SetUp, so it has to be
        // asked for here before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Book -1 holds the auxiliary groups. An account names them by digit: groups "12" means
        // customers first, departments second.
        Store(Account(-1, "1", "客户"));
        Store(Account(-1, "2", "部门"));
        Store(Account(-1, "3", "项目"));
        Store(Account(-1, "4", "人员"));
        // An account without groups, whose lines serve as the control that a change elsewhere must
        // not touch.
        Store(Account(1, "1000", "基准"));
    }
    // Trimmed for easy comparison; a test that cares about the position of a group has to read the
    // text itself.
    QString Groups(int book, const char* code, const char* unit = "")
    {
        return Load(book, QString::fromUtf8(code), QString::fromUtf8(unit)).Text(CCwPrj::kGroups).trimmed();
    }
};

TEST_P(PropagationTest, ACategoryGoesToTheSubAccountsOfTheAccountsUnitOnly)
{
    AddUnits({{"01", "一分厂"}, {"02", "二分厂"}});
    // Private first-level accounts stand where no public one does.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From CWPRG10")));
    // Both units get the same codes with category 5, so a change that went by code alone would
    // show in unit 02.
    Store(Account(1, "6601", "销售费用", LbWith(1, 5).toUtf8().constData(), "", "01"));
    Store(Account(1, "660101", "工资", LbWith(1, 5).toUtf8().constData(), "", "01"), "6601");
    Store(Account(1, "6601", "销售费用", LbWith(1, 5).toUtf8().constData(), "", "02"));
    Store(Account(1, "660101", "工资", LbWith(1, 5).toUtf8().constData(), "", "02"), "6601");
    KxContext().SetUnitCode(QStringLiteral("01"));
    CCwPrj changed = Load(1, QStringLiteral("6601"), QStringLiteral("01"));
    changed.SetProperty(CCwPrj::P_CATEGORY, 4);
    ASSERT_EQ(Modify(changed), QString());
    EXPECT_EQ(Load(1, QStringLiteral("660101"), QStringLiteral("01")).GetProperty(CCwPrj::P_CATEGORY), 4);
    EXPECT_EQ(Load(1, QStringLiteral("660101"), QStringLiteral("02")).GetProperty(CCwPrj::P_CATEGORY), 5);

    // A format of 多栏式, or quantities switched off, stay with the account itself.
    changed = Load(1, QStringLiteral("6601"), QStringLiteral("01"));
    changed.SetProperty(CCwPrj::P_PAGE, 6);
    ASSERT_EQ(Modify(changed), QString());
    EXPECT_EQ(Load(1, QStringLiteral("660101"), QStringLiteral("01")).GetProperty(CCwPrj::P_PAGE), 0);
}

TEST_P(PropagationTest, SwappedGroupsOfAUsedAccountMoveTheAuxiliaryColumns)
{
    Store(Account(1, "1122", "应收账款", "", "12"));
    Store(Account(1, "112201", "甲", "", "12"), "1122");
    // The value at K0 belongs to the first group and K1 to the second: 1A is of group 1, 2B of
    // group 2. The second line, on 1000, has the same shape but an account that is not changed.
    ASSERT_TRUE(Db()->Execute(QStringLiteral(
        "Insert Into CWBOOK1(HDO,T,KNO,K0,K1,YE) Values('','20250105','112201','1A','2B','1')")));
    ASSERT_TRUE(Db()->Execute(QStringLiteral(
        "Insert Into CWBOOK1(HDO,T,KNO,K0,K1,YE) Values('','20250105','1000','1C','2D','1')")));
    CCwPrj changed = Load(1, QStringLiteral("1122"));
    // The same two groups in the other order, so each stored value still has a column and can move
    // with its group.
    changed.Text(CCwPrj::kGroups) = QStringLiteral("21");
    ASSERT_EQ(Modify(changed, true), QString());
    EXPECT_EQ(Groups(1, "112201"), QStringLiteral("21"));
    // Sorted by account, 1000 comes first and keeps 1C and 2D, while 112201 now has 2B in K0 and
    // 1A in K1.
    EXPECT_EQ(Column(QStringLiteral("Select K0 From CWBOOK1 Order By KNO")), QStringLiteral("1C,2B"));
    EXPECT_EQ(Column(QStringLiteral("Select K1 From CWBOOK1 Order By KNO")), QStringLiteral("2D,1A"));

    // Another set of groups on a used leaf is refused, naming where it is used.
    changed = Load(1, QStringLiteral("112201"));
    // Group 3 is new here, so this is no mere reordering: the existing line has no value for it.
    changed.Text(CCwPrj::kGroups) = QStringLiteral("213");
    const QString refused = Modify(changed);
    EXPECT_TRUE(refused.startsWith(QStringLiteral("辅助核算项被改动，但科目已在下列表中被使用：\n")))
        << refused.toStdString();
}

TEST_P(PropagationTest, AFailingStatementUndoesTheWholeChange)
{
    BrokenLinesModule broken;
    // From here a change of groups also reaches the table this module lists. The module is a local
    // object and must be removed from the context before the test ends.
    broken.Register();
    // The table exists but has neither column X nor the auxiliary columns, so the statement for it
    // fails in the database.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table XLINES(XNO Char(30))")));
    Store(Account(1, "1122", "应收账款", "", "12"));
    Store(Account(1, "112201", "甲", "", "12"), "1122");
    ASSERT_TRUE(Db()->Execute(QStringLiteral(
        "Insert Into CWBOOK1(HDO,T,KNO,K0,K1,YE) Values('','20250105','112201','1A','2B','1')")));
    CCwPrj changed = Load(1, QStringLiteral("1122"));
    changed.Text(CCwPrj::kGroups) = QStringLiteral("21");
    // The failing statement raises a message box, so the answer has to be queued before Modify
    // runs.
    Prompt().ExpectMessage(QStringLiteral("执行下列SQL语句时出错"));
    EXPECT_NE(Modify(changed), QString());
    KxContext().RemoveModule(&broken);
    // The three checks cover the account itself, its sub-account and the lines; a missing rollback
    // of one of these steps shows in its own check.
    EXPECT_EQ(Groups(1, "1122"), QStringLiteral("12"));
    EXPECT_EQ(Groups(1, "112201"), QStringLiteral("12"));
    EXPECT_EQ(Column(QStringLiteral("Select K0 From CWBOOK1")), QStringLiteral("1A"));
}

TEST_P(PropagationTest, GroupsInUseAndRenumberedGroups)
{
    Store(Account(1, "1122", "应收账款", "", "3"));
    CCwPrj group = Load(-1, QStringLiteral("3"));
    QString message;
    EXPECT_EQ(group.DoDelete(Db(), -1, &message), 0);
    EXPECT_EQ(message, QStringLiteral("此类辅助科目已在复式账科目中被定义成辅助核算项！"));

    // The leading space leaves the first position empty and puts group 4 in the second.
    // Renumbering has to keep that place, which is why the result is read untrimmed as " 7".
    Store(Account(1, "2202", "应付账款", "", " 4"));
    Store(Account(2, "2202", "应付账款", "", "4"));
    CCwPrj renumbered = Load(-1, QStringLiteral("4"));
    renumbered.CodeValue() = QStringLiteral("7");
    // The record already carries the new code 7, so the old code 4 is passed along to find what
    // refers to it.
    ASSERT_EQ(Modify(renumbered, false, QStringLiteral("4")), QString());
    EXPECT_EQ(Load(1, QStringLiteral("2202")).Text(CCwPrj::kGroups), QStringLiteral(" 7"));
    EXPECT_EQ(Groups(2, "2202"), QStringLiteral("7"));
    // Refers to group 3 and must not be caught by the renumbering of 4.
    EXPECT_EQ(Groups(1, "1122"), QStringLiteral("3"));
}

TEST_P(PropagationTest, ANewSubAccountTakesItsParentsRole)
{
    Store(Account(1, "1601", "固定资产", LbWith(0, 2).toUtf8().constData()));
    CCwPrj child = Account(1, "160101", "房屋");
    // The role moves and is not copied: after the call the parent has 0 and the child the former
    // 2.
    EXPECT_EQ(Add(child, "1601", true), QString());
    EXPECT_EQ(Load(1, QStringLiteral("1601")).GetProperty(CCwPrj::P_INTERFACE), 0);
    EXPECT_EQ(Load(1, QStringLiteral("160101")).GetProperty(CCwPrj::P_INTERFACE), 2);
}

TEST_P(PropagationTest, PublicAndPrivateConversions)
{
    // The accounts of this test are built in memory and not stored, so the checks judge the
    // properties of the object they are called on.
    CCwPrj cash = Account(1, "1001", "库存现金", LbWith(9, 8).toUtf8().constData());
    QString message;
    EXPECT_FALSE(cash.HasParentColumn(Db(), 1, &message));
    EXPECT_EQ(message, QStringLiteral("父目具有“现金”属性，不能私有明细化！"));
    CCwPrj fixed = Account(1, "1601", "固定资产", LbWith(0, 2).toUtf8().constData());
    EXPECT_FALSE(fixed.CanConvert(Db(), 1, &message));
    EXPECT_EQ(message, QStringLiteral("科目“(1601)固定资产”具有“固定资产”属性，不能私有化！"));
    // Same code in two units but groups "1" against "2"; the two records can't be brought under
    // one account while their lines are laid out differently.
    CCwPrj a = Account(1, "1122", "应收账款", "", "1", "01");
    CCwPrj b = Account(1, "1122", "应收账款", "", "2", "02");
    EXPECT_FALSE(a.CanConvertRecord(Db(), 1, b, &message));
    EXPECT_EQ(message, QStringLiteral("“01”和“02”单位的“(1122)应收账款”科目的辅助核算模式不一致！"));
}

KX_INSTANTIATE_BACKENDS(PropagationTest);
