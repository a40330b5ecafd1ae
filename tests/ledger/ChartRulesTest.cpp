// The chart's rules before a save: every refusal with its message, and how an account is
// completed from its parent, its groups and its marks.

#include "LedgerFixture.h"

namespace {
// LB with the digits at the positions given ("position=digit").
QString Lb(std::initializer_list<std::pair<int, int>> digits)
{
    // The digits go through SetProperty, so they get their zeros and tens places in the usual way.
    // Its result is not looked at: a pair it refuses is left out without notice.
    CCwPrj a;
    for (const auto& [p, v] : digits)
        a.SetProperty(p, v);
    return a.Text(CCwPrj::kProperties);
}
} // namespace

// Groups 1, 3 and 9 and the currency USD are all that the tests may refer to; group 4 and EUR are
// left out so that they can be refused as unknown.
class ChartRulesTest : public LedgerTest
{
protected:
    // Replaces the base class's preparation with nothing, so that the accounts counted below are
    // just those stored by SetUp and the test.
    void PrepareDatabase() override {}
    void SetUp() override
    {
        LedgerTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Store(Account(-1, "1", "客户"));
        // Group 3 carries the quantity mark at position 6, which an account using the group takes
        // over. The temporary byte array lives until the end of the statement, so the pointer
        // stays valid during the call.
        Store(Account(-1, "3", "项目", Lb({{6, 1}}).toUtf8().constData()));
        Store(Account(-1, "9", "部门单位"));
        // Levels in use already: no first-of-level question for the accounts of the tests.
        Store(Account(1, "1000", "基准"));
        Store(Account(2, "1000", "基准"));
        CWbt usd;
        usd.CodeValue() = QStringLiteral("USD");
        usd.NameValue() = QStringLiteral("美元");
        usd.UnitOfValue() = QStringLiteral("元");
        ASSERT_TRUE(usd.InsertRecord(Db(), 0));
    }
    // Works on a copy and hands it back, so calls can be nested inside the case tables. Unit and
    // currency are overwritten even when the arguments are left out.
    CCwPrj With(CCwPrj a, std::initializer_list<std::pair<int, int>> digits, const char* nu = "", const char* wb = "")
    {
        for (const auto& [p, v] : digits)
            a.SetProperty(p, v);
        a.Text(CCwPrj::kQuantityUnit) = QString::fromUtf8(nu);
        a.Text(CCwPrj::kCurrency) = QString::fromUtf8(wb);
        return a;
    }
};

TEST_P(ChartRulesTest, RefusalsOfANewAccount)
{
    Store(Account(1, "1122", "应收账款", "", "1"));
    // Nothing in this table is stored, which lets many rows use code 1002. Messages count group
    // positions from one: a blank and then 9 is a fault in the second. In the row with page format
    // 3 and the foreign mark, the missing currency is reported, so a case with several faults also
    // fixes the order of the checks.
    const struct { CCwPrj account; const char* parent; const char* message; } cases[] = {
        {Account(1, "1002", "银行存款", "", " 9"), "", "第2个辅助核算项不能是序号为“9”的科目组，即不能是部门单位组！"},
        {Account(1, "1002", "银行存款", "", "    3"), "", "第五个辅助核算项只能是序号为“9”的科目组，即部门单位组！"},
        {Account(1, "1002", "银行存款", "", "11"), "", "辅助核算项不能有相同的科目组！"},
        {Account(1, "1002", "银行存款", "", " 4"), "", "第2个辅助核算项“4”未被设置！"},
        {With(Account(1, "1002", "银行存款"), {{6, 1}}), "", "未设置数量单位！"},
        {With(Account(1, "1002", "银行存款"), {{7, 1}}), "", "未设置外币币种！"},
        {With(Account(1, "1002", "银行存款"), {{7, 1}}, "", "EUR"), "", "代码为“EUR”的外币不存在！"},
        {With(Account(1, "1002", "银行存款"), {{10, 1}}), "", "由于未设置数量核算和指定数量单位，不能将账页设置成数量式！"},
        {With(Account(1, "1002", "银行存款"), {{10, 3}, {7, 1}}, "", ""), "", "未设置外币币种！"},
        {With(Account(1, "1002", "银行存款"), {{1, 9}}), "", "没有序数为“9”的科目类别！"},
        {With(Account(2, "1020", "银行存款"), {{10, 7}}), "", "没有序数为“7”的账页格式！"},
        {With(Account(1, "1002", "银行存款", "", "", "01"), {{8, 2}}), "", "往来核算根科目不能是私有的！"},
        {With(Account(1, "1002", "银行存款", "", "", "01"), {{13, 1}}), "", "附加信息根科目不能是私有的！"},
        {Account(1, "999901", "无父"), "9999", "父目“9999”不存在！"},
        {Account(1, "112201", "甲", "", "13  5"), "1122", "第五个辅助核算项只能是序号为“9”的科目组，即部门单位组！"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Add(c.account, c.parent), QString::fromUtf8(c.message)) << c.account.CodeValue().toStdString();
    // The two are 1000 from SetUp and 1122 from this test.
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWPRG10")), 2) << "nothing refused was stored";
}

TEST_P(ChartRulesTest, RefusalsOfAChangedAccount)
{
    Store(With(Account(1, "1601", "固定资产"), {{0, 2}}));
    Store(With(Account(1, "1403", "原材料"), {{9, 1}}));
    Store(With(Account(1, "1405", "库存商品"), {{0, 1}}));
    Store(With(Account(1, "1406", "发出商品"), {{6, 1}}, "吨"));
    // Store accepts a sub-account with a group below an account with quantities, the very state
    // that the last row has Modify refuse.
    Store(Account(1, "140601", "甲", "", "1"), "1406");
    // The first two rows contradict themselves. For 1405 and 1403 the new marks are fine alone and
    // clash with the ones stored under the code. 1406 is changed to exactly what it already is,
    // and is refused because of its child's group.
    const struct { CCwPrj account; const char* message; } cases[] = {
        {With(Account(1, "1601", "固定资产"), {{0, 2}, {6, 1}}, "台"), "固定资产科目不能带数量核算！"},
        {With(Account(1, "1601", "固定资产"), {{0, 2}, {9, 8}}), "固定资产科目不能是现金科目！"},
        {With(Account(1, "1405", "库存商品"), {{0, 2}}), "固定资产科目不能是存货成本科目！"},
        {With(Account(1, "1403", "原材料"), {{9, 8}}), "现金科目不能是存货销售成本科目！"},
        {With(Account(1, "1406", "发出商品"), {{6, 1}}, "吨"), "子目中有带辅助核算的科目，不能设置数量或外币核算！"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Modify(c.account), QString::fromUtf8(c.message)) << c.account.CodeValue().toStdString();
}

TEST_P(ChartRulesTest, AnAccountIsCompletedFromItsParentAndItsGroups)
{
    // The parent has groups at the first and third positions, category 0, quantities and the
    // keep-years mark. The child below asks for group 3 in the first position and for category 5,
    // and must lose both wishes.
    Store(With(Account(1, "1122", "应收账款", "", "1 3"), {{1, 0}, {6, 1}, {3, 1}}));
    ASSERT_EQ(Add(With(Account(1, "112201", "甲", "", "3"), {{1, 5}}), "1122", true), QString());
    // The completed values are read from the database, because Add reports only a message.
    const CCwPrj child = Load(1, QStringLiteral("112201"));
    EXPECT_EQ(child.Text(CCwPrj::kGroups), QStringLiteral("1 3")) << "the parent's groups at their positions";
    EXPECT_EQ(child.GetProperty(CCwPrj::P_CATEGORY), 0) << "the parent's category";
    EXPECT_TRUE(child.HasQuantity()) << "group 3 keeps quantities";
    EXPECT_EQ(child.GetProperty(CCwPrj::P_KEEP_YEARS), 1);
    EXPECT_EQ(child.Direction(), 1);

    CCwPrj zero = Account(1, "1001", "库存现金");
    // 0 means that no direction was chosen, and the save has to replace it with debit for 1001.
    zero.Direction() = 0;
    ASSERT_EQ(Add(zero), QString());
    EXPECT_EQ(Load(1, QStringLiteral("1001")).Direction(), 1);

    // Book-page format 5 fitted to what the account has.
    const struct { const char* code; int quantity; const char* nu; int foreign; const char* wb; int page; } fits[] = {
        {"2001", 1, "吨", 1, "USD", 5}, {"2002", 1, "吨", 0, "", 2}, {"2003", 0, "", 1, "USD", 4}, {"2004", 0, "", 0, "", 0}};
    // Format 5 stays only when the account has both quantities and a currency. With quantities
    // alone it becomes 2, with a currency alone 4, with neither 0.
    for (const auto& f : fits) {
        // An empty message is required: format 5 is adapted without a word, whereas format 1
        // without quantities is refused in the test of new accounts.
        ASSERT_EQ(Add(With(Account(1, f.code, "格式"), {{10, 5}, {6, f.quantity}, {7, f.foreign}}, f.nu, f.wb)),
                  QString());
        EXPECT_EQ(Load(1, QString::fromUtf8(f.code)).GetProperty(CCwPrj::P_PAGE), f.page) << f.code;
    }

    // The single-entry chart keeps no data interface or role; a new first-level account of
    // the double-entry chart starts without them.
    ASSERT_EQ(Add(With(Account(2, "1010", "现金"), {{0, 2}, {9, 8}})), QString());
    EXPECT_EQ(Load(2, QStringLiteral("1010")).GetProperty(CCwPrj::P_ROLE), 0);
    // Add drops the interface mark and reports nothing. Setting it takes a later change of the
    // stored account, as the next test does with 1604.
    ASSERT_EQ(Add(With(Account(1, "1012", "其他货币资金"), {{0, 2}})), QString());
    EXPECT_EQ(Load(1, QStringLiteral("1012")).GetProperty(CCwPrj::P_INTERFACE), 0);
    // A first-level double-entry account keeps its own when changed.
    ASSERT_EQ(Modify(With(Account(1, "1012", "其他货币资金"), {{9, 8}})), QString());
    EXPECT_EQ(Load(1, QStringLiteral("1012")).GetProperty(CCwPrj::P_ROLE), 8);
}

TEST_P(ChartRulesTest, AnAccountUsedInVouchersDoesNotBecomeADataInterfaceAccount)
{
    Store(Account(1, "1604", "在建工程"));
    // Written by SQL so that no voucher has to be built. YE='1' makes the row count as a voucher's
    // use of the account.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into CWBOOK1(HDO,T,KNO,YE) Values('','20250105','1604','1')")));
    EXPECT_EQ(Modify(With(Account(1, "1604", "在建工程"), {{0, 2}})),
              QStringLiteral("1604已在记账凭证中被引用，不能设置成固定资产科目"));
    // Its year-begin rows alone do not count.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update CWBOOK1 Set YE='0'")));
    // The same change now goes through, so the refusal depended on that row alone and left nothing
    // behind.
    EXPECT_EQ(Modify(With(Account(1, "1604", "在建工程"), {{0, 2}})), QString());
}

KX_INSTANTIATE_BACKENDS(ChartRulesTest);
