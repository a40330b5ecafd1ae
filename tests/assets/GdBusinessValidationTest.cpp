// The checks before a business is saved, on every back end: card values, acquisition and
// department lines, numbers, years, owners and the order of depreciation-type businesses.

#include "AssetsFixture.h"

#include "GdParams.h"

// Each test here builds one business record, passes it to one of the record's own check methods,
// and compares the returned flag, the message and, where there is one, the number of the control
// at fault. The checks look codes up in tables, so tests that use ways, reasons, uses or
// departments call SetUpTables first.
class GdBusinessValidationTest : public AssetsTest
{
protected:
    // Gives each code table one valid code, so any other code, such as way 07 or use 9, is unknown
    // to the checks. D1 and D2 name D in FNO, which makes D a parent department that Lines expects
    // to be refused.
    void SetUpTables()
    {
        for (const char* sql : {"Create Table GDBIS(KNO Char(3),NA Char(60),NT Char(255))",
                                "Create Table GDOUT(KNO Char(3),NA Char(60),NT Char(255))",
                                "Create Table GDFUN(KNO Char(3),NA Char(60),NT Char(255))",
                                "Create Table GdDep(KNO Char(20),NA Char(100),FNO Char(20))",
                                "Insert Into GDBIS(KNO,NA) Values('01','购入')",
                                "Insert Into GDOUT(KNO,NA) Values('01','报废')",
                                "Insert Into GDFUN(KNO,NA) Values('1','生产')",
                                "Insert Into GdDep(KNO,NA,FNO) Values('D','总部','')",
                                "Insert Into GdDep(KNO,NA,FNO) Values('D1','一车间','D')",
                                "Insert Into GdDep(KNO,NA,FNO) Values('D2','二车间','D')"})
            ASSERT_TRUE(Db()->Execute(QString::fromUtf8(sql)));
    }
    // Stores parameter 4210 as 0 for the rest of the test. Call it after the cases that expect a
    // refusal, because a residual rate of 95 is then corrected instead of refused.
    void DepreciationOff()
    {
        CSysCsParam p(Db());
        p.Set(4210, 0, QString(), QStringLiteral("0"));
        ASSERT_TRUE(p.Insert());
    }
};

// Every case starts from the same acceptable record and changes at most a field or two, so the
// expected message belongs to that change alone.
TEST_P(GdBusinessValidationTest, CardValues)
{
    SetUpTables();
    struct Case
    {
        const char* name;
        // With method 0, UY0 and UY1 are the life and the periods done; with method 1 they are the
        // total workload and the part done. The same zero in UY0 therefore gives two different
        // messages.
        int kind, method;
        std::function<void(CGdBusinessRecord&)> edit;
        const char* message; // empty: passes
        int control;
    };
    // The limits are tested from both sides. A rate of 90 passes and 95 does not. A retirement may
    // have 130 periods done of 120, but a workload of 1200 done out of 1000 is refused. 20040231
    // has eight digits and still fails, because February has no 31st.
    const QList<Case> cases = {
        {"retirement without reason", 9, 0, [](CGdBusinessRecord&) {}, "没有选择退役原因", 1171},
        {"unknown reason", 9, 0, [](CGdBusinessRecord& r) { r.REMV = "09"; }, "退役原因不存在", 1171},
        {"retirement past its life", 9, 0, [](CGdBusinessRecord& r) { r.REMV = "01"; r.UY1 = 130; }, "", 1171},
        {"no quantity", 5, 0, [](CGdBusinessRecord& r) { r.NU = 0; }, "数量应为一正数！", 1156},
        {"rate 95", 5, 0, [](CGdBusinessRecord& r) { r.CZ = 95; }, "残值率应在0～90％之间", 1159},
        {"rate 90", 5, 0, [](CGdBusinessRecord& r) { r.CZ = 90; }, "", 1171},
        {"life 0", 5, 0, [](CGdBusinessRecord& r) { r.UY0 = 0; }, "使用年限应为一正数！", 1162},
        {"workload total 0", 5, 1, [](CGdBusinessRecord& r) { r.UY0 = 0; }, "总工作量应为一正数！", 1162},
        {"months done negative", 5, 0, [](CGdBusinessRecord& r) { r.UY1 = -1; }, "已提折旧期应为一正数！", 1166},
        {"workload done above total", 6, 1, [](CGdBusinessRecord& r) { r.UY0 = 1000; r.UY1 = 1200; },
         "已提折旧量不能超过总工作量", 1166},
        {"bad date", 5, 0, [](CGdBusinessRecord& r) { r.T = "20040231"; }, "业务时间不正确！", 1184},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGdBusinessRecord r = Business("01", "1", c.kind, "20040301", "0001", 100);
        r.NU = 1;
        r.UY0 = 120;
        // Runs after the quantity and life are filled in, so that a case can overwrite them, as
        // "no quantity" does with NU.
        c.edit(r);
        QString message;
        int control = 0;
        // An empty expected text has the terminating zero as its first character, so !*c.message
        // is true exactly for the cases that must pass.
        EXPECT_EQ(r.CheckCardValues(Db(), c.kind, c.method, &message, &control), !*c.message);
        if (*c.message) {
            EXPECT_EQ(message, QString::fromUtf8(c.message));
        }
        // Compared for accepted records as well: they end with 1171, so a control number alone
        // does not mean that the record was refused.
        EXPECT_EQ(control, c.control);
    }
    // A change keeps no reason; depreciation off corrects instead of refusing.
    CGdBusinessRecord change = Business("01", "1", gdChange, "20040301", "0001", 100);
    change.REMV = QStringLiteral("01");
    change.NU = 1;
    change.UY0 = 120;
    // The check may be called without message and control, and it edits the record it is given:
    // REMV goes in as 01, a valid reason, and comes out empty.
    EXPECT_TRUE(change.CheckCardValues(Db(), gdChange, 0, nullptr, nullptr));
    EXPECT_TRUE(change.REMV.isEmpty());
    DepreciationOff();
    // Both values are out of range, yet the next call succeeds and sets them to 0.
    change.CZ = 95;
    change.UY1 = -3;
    EXPECT_TRUE(change.CheckCardValues(Db(), gdChange, 0, nullptr, nullptr));
    EXPECT_EQ(change.CZ, 0);
    EXPECT_EQ(change.UY1, 0);
    // The correction does not extend to the life: 0 is refused even with depreciation off.
    change.UY0 = 0;
    EXPECT_FALSE(change.CheckCardValues(Db(), gdChange, 0, nullptr, nullptr));
}

// Checks the two line lists together. A refusal names the list (0 for the ways, 1 for the
// departments) and the row in it, with row -1 when the list as a whole is wrong, as with shares of
// 40 and 50 that add up to 90.
TEST_P(GdBusinessValidationTest, Lines)
{
    SetUpTables();
    struct Case
    {
        const char* name;
        CGdBusinessArray ways, deps;
        const char* message;
        int list, row, control;
    };
    // Depreciation may exceed the value by rounding only: 10000.0009 on 10000 passes and 10000.002
    // does not. For a way or department entered twice the first of the two rows is reported, row
    // 0.
    const QList<Case> cases = {
        {"no ways", {}, {Dep("D1", 100)}, "没有指定固定资产的原值和取得方式", 0, -1, 1135},
        {"same way twice", {Line("01", 1), Line("01", 2)}, {Dep("D1", 100)}, "存在重复的取得方式", 0, 0, 1135},
        {"no way", {Line("", 1)}, {Dep("D1", 100)}, "没有选择取得方式", 0, 0, 1148},
        {"unknown way", {Line("07", 1)}, {Dep("D1", 100)}, "取得方式不存在", 0, 0, 1148},
        {"negative value", {Line("01", -1)}, {Dep("D1", 100)}, "原值不能为负数", 0, 0, 1087},
        {"depreciation above value", {Line("01", 10000, 10000.002)}, {Dep("D1", 100)}, "累计折旧不能超过原值", 0, 0, 1092},
        {"within a thousandth", {Line("01", 10000, 10000.0009)}, {Dep("D1", 100)}, "", -1, -1, 1136},
        {"no departments", {Line("01", 1)}, {}, "没有指定固定资产的使用情况", 1, -1, 1136},
        {"same department", {Line("01", 1)}, {Dep("D1", 50), Dep("D1", 50)}, "“D1”存在重复的使用部门", 1, 0, 1136},
        {"parent department", {Line("01", 1)}, {Dep("D", 100)}, "使用部门非末级", 1, 0, 1151},
        {"unknown use", {Line("01", 1)}, {Dep("D1", 100, "01", "9")}, "固定资产用途不存在", 1, 0, 1150},
        {"no state", {Line("01", 1)}, {Dep("D1", 100, "")}, "固定资产使用状态不能为空", 1, 0, 1149},
        {"share 0", {Line("01", 1)}, {Dep("D1", 50), Dep("D2", 0)}, "份额应该在0～100％之间，不含0", 1, 1, 1084},
        {"shares 40 and 50", {Line("01", 1)}, {Dep("D1", 40), Dep("D2", 50)}, "使用部门的份额之和不等于100％", 1, -1, 1136},
        {"one line of 40", {Line("01", 1)}, {Dep("D1", 40)}, "", -1, -1, 1136},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGdBusinessRecord r = Business("01", "1", gdAcquisition, "20040301", "0001", 1);
        // A copy, because the check may change the shares; c.deps keeps the input for the
        // comparison at the end of the loop.
        CGdBusinessArray shares[2] = {c.ways, c.deps};
        QString message;
        // List and row start at -1, which is also what an accepted case expects to find
        // afterwards.
        int list = -1, row = -1, control = 0;
        EXPECT_EQ(r.CheckCardBusiness(Db(), gdAcquisition, "01", 0, shares, &message, &list, &row, &control),
                  !*c.message);
        EXPECT_EQ(message, QString::fromUtf8(c.message));
        EXPECT_EQ(list, c.list);
        EXPECT_EQ(row, c.row);
        EXPECT_EQ(control, c.control);
        if (!*c.message) {
            // A single department takes the whole asset: a share of 40 is accepted and comes back
            // as 100.
            EXPECT_EQ(shares[1].last().USEP, c.deps.size() == 1 ? 100 : c.deps.last().USEP);
        }
    }
}

// Saves number 0001 of 1 March and 0003 of 20 March, then judges each new business against these
// two. Numbers and dates must rise together, and a number is unique within its year: 0001 is free
// again in 2005.
TEST_P(GdBusinessValidationTest, NumbersYearsAndOwners)
{
    Save(Business("01", "1", gdAcquisition, "20040301", "0001", 100));
    Save(Business("01", "2", gdAcquisition, "20040320", "0003", 100));
    struct Case
    {
        const char* name;
        int kind;
        const char* asset;
        const char* date;
        const char* number;
        const char* message;
    };
    // Number 2 on 10 March fits between the two saved ones, while 0002 on 25 March would follow
    // the higher 0003. 0004 on 1 January breaks the number order too, but the date before the
    // start, 20040201, is what gets reported.
    const Case cases[] = {
        {"between its neighbours", 5, "3", "20040310", "2", ""},
        {"after a higher number", 5, "3", "20040325", "0002", "业务号大小顺序与时间先后顺序不一致"},
        {"taken", 5, "3", "20040325", "0003", "业务号重复"},
        {"zero", 5, "3", "20040325", "0", "业务号不正确"},
        {"negative", 5, "3", "20040325", "-3", "业务号不正确"},
        {"no digits", 5, "3", "20040325", "ab", "业务号不正确"},
        {"five digits", 5, "3", "20040325", "12345", "业务号不正确"},
        {"two years on", 5, "3", "20060325", "0001", "业务时间超界"},
        {"next year", 5, "3", "20050325", "0001", ""},
        {"before the start", 5, "3", "20040101", "0004", "业务时间不能在启用(取得)时间之前"},
        {"before the asset's latest", 6, "2", "20040321", "0002", "业务号大小顺序与时间先后顺序不一致"},
        {"same day as 0003, next number", 5, "4", "20040320", "0004", ""},
        {"a change before depreciation", 6, "1", "20040320", "0004", "本月还未计提折旧"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGdBusinessRecord r = Business("01", c.asset, c.kind, c.date, c.number, 1);
        QString message;
        EXPECT_EQ(r.CheckBeforeSave(Db(), QStringLiteral("20040201"), true, nullptr, &message), !*c.message);
        EXPECT_EQ(message, QString::fromUtf8(c.message));
    }
    CGdBusinessRecord seven = Business("01", "3", gdAcquisition, "20040325", "7", 1);
    ASSERT_TRUE(seven.CheckBeforeSave(Db(), QString(), true, nullptr, nullptr));
    // The check writes the number back padded to four digits, the form in which numbers are stored
    // and compared.
    EXPECT_EQ(seven.DH, QStringLiteral("0007"));

    // Modifying 0003 without changing its number does not meet itself; others' and reviewed
    // businesses are not ours to change.
    CGdBusinessRecord stored;
    // A number is looked up together with its year, since each year may have its own 0003.
    ASSERT_EQ(stored.LoadByNumber(Db(), 0, "01", "2004", "0003", nullptr), 1);
    CGdBusinessRecord edited = stored;
    QString message;
    EXPECT_TRUE(edited.CheckBeforeSave(Db(), QString(), false, &stored, &message)) << message.toStdString();
    edited.OPR0 = QStringLiteral("102");
    EXPECT_FALSE(edited.CheckBeforeSave(Db(), QString(), false, &stored, &message));
    EXPECT_EQ(message, QStringLiteral("不能操作别人处理的业务"));
    // The owner is put back first, so that the next refusal can come only from OPR1, the field
    // that marks a business as reviewed.
    edited.OPR0 = QStringLiteral("101");
    edited.OPR1 = QStringLiteral("101");
    EXPECT_FALSE(edited.CheckBeforeSave(Db(), QString(), false, &stored, &message));
    EXPECT_EQ(message, QStringLiteral("此业务已经复核"));
    // An asset's later business blocks a change dated before it.
    CGdBusinessRecord early = Business("01", "2", gdChange, "20040320", "0002", 1);
    // Both businesses of asset 2 are of 20 March, so only the number, 0002 against the saved 0003,
    // makes the change the earlier one. Calling CheckNumber directly keeps the depreciation rules
    // out of the result.
    EXPECT_FALSE(early.CheckNumber(Db(), true, nullptr, &message));
}

// With March as the last depreciated month, only April may be depreciated next: March is done
// already and May would skip a month. A change needs its own month depreciated first, so one in
// March passes and one in April does not.
TEST_P(GdBusinessValidationTest, OrderOfDepreciationBusinesses)
{
    Save(Business("01", "1", gdAcquisition, "20040105", "0001", 100));
    ASSERT_TRUE(Business("01", "", gdDepreciation, "20040331", "0002", 0).Insert(Db(), 0));
    struct Case
    {
        const char* name;
        int kind;
        const char* date;
        const char* message;
    };
    const Case cases[] = {
        {"change in April", gdChange, "20040415", "本月还未计提折旧"},
        {"change in March", gdChange, "20040331", ""},
        {"depreciation of March", gdDepreciation, "20040331", "2004年03月已经计提折旧，不能再操作此月或之前的折旧类业务"},
        {"depreciation of May", gdDepreciation, "20040531", "上月还未计提折旧"},
        {"depreciation of April", gdDepreciation, "20040430", ""},
        {"workload of March", gdWorkload, "20040331", "本月已经计提折旧，不能再操作工作量业务"},
        {"opening balance", gdOpening, "20040101", "2004年03月，已提折旧，不能再操作年初余额"},
        {"acquisition in February", gdAcquisition, "20040215", "2004年03月，已提折旧，不能再操作此月之前的业务"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGdBusinessRecord r = Business("01", "1", c.kind, c.date, "0003", 1);
        QString message;
        EXPECT_EQ(r.CheckDepreciationOrder(Db(), true, r, &message), !*c.message);
        EXPECT_EQ(message, QString::fromUtf8(c.message));
    }
    // Once a change of March exists, March's depreciation comes too late.
    ASSERT_TRUE(Business("01", "1", gdChange, "20040331", "0003", 1).Insert(Db(), 0));
    // Without this the refusal below would be that March is already depreciated, and the rule
    // about the later change would not be reached.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From GdBk0 Where DH='0002'")));
    // Same day as the change and a higher number, 0004 after 0003, yet the depreciation still
    // counts as coming before the change.
    CGdBusinessRecord march = Business("01", "", gdDepreciation, "20040331", "0004", 0);
    QString message;
    EXPECT_FALSE(march.CheckDepreciationOrder(Db(), true, march, &message));
    EXPECT_EQ(message, QStringLiteral("由于有了业务：2004年03月31日<变更>№0003，不能操作它之前的折旧类业务：2004年03月31日<折旧>№0004"));
    // January closed: no opening balance.
    GetAppEnvironment().m_nMM = 1;
    CGdBusinessRecord opening = Business("01", "1", gdOpening, "20040101", "", 1);
    EXPECT_FALSE(opening.CheckYear(&message));
    // The closed month lives in the shared environment, so it is reset here, before another test
    // can see January as closed.
    GetAppEnvironment().m_nMM = 0;
    EXPECT_EQ(message, QStringLiteral("本年一月份已经月结，不能再操作年初余额"));
}

// A parameterized suite runs nothing until it is instantiated, so the tests above depend on this
// line.
KX_INSTANTIATE_BACKENDS(GdBusinessValidationTest);
