// Vouchers from entry templates: formula lines over leaf accounts, the forced balance, the
// fixed pattern, and the stand-alone run that saves through the engine.

#include "KxUnitServices.h"
#include "TemplateVouchers.h"
#include "VoucherRowsFixture.h"

class TemplateVoucherTest : public VoucherRowsTest
{
protected:
    static CTransferTemplate Template(int lb, int ph = 0, const char* cls = "记")
    {
        CTransferTemplate t;
        t.N = 1;
        t.NA = QStringLiteral("模板");
        t.lb = lb;
        t.ph = ph;
        t.bz = 0;
        t.cls = QString::fromUtf8(cls);
        return t;
    }
    static CTransferTemplateLine Line(const char* kno, int f, const char* amount, const char* summary = "\"计提\"")
    {
        CTransferTemplateLine l;
        l.KNO = QString::fromUtf8(kno);
        l.F = f;
        l.FML[0] = QString::fromUtf8(amount);
        l.MRY = QString::fromUtf8(summary);
        return l;
    }
    CTemplateVoucherBuilder Builder()
    {
        CTemplateVoucherBuilder b(Db());
        b.SetVoucherDate(QStringLiteral("20080430"), QStringLiteral("200804"));
        return b;
    }
    static QString Describe(const QList<CVoucherLine>& lines)
    {
        QStringList out;
        for (const CVoucherLine& l : lines)
            out.append(QStringLiteral("%1 %2 %3 %4").arg(l.GetKeyText()).arg(l.F).arg(l.MY, 0, 'f', 2).arg(l.MRY));
        return out.join(QStringLiteral("; "));
    }
};

TEST_P(TemplateVoucherTest, TheForcedBalanceCopiesTheFirstLineOfTheUntrustedSide)
{
    struct Case
    {
        int basis;
        const char* debit;
        const char* credit;
        const char* last;
    };
    const Case cases[] = {
        {1, "100", "99.98", "5101 -1 0.02 计算误差"},
        {2, "100", "99.98", "1001 1 -0.02 计算误差"},
        {1, "99.98", "100", "5101 -1 -0.02 计算误差"},
        {0, "100", "99.98", "5101 -1 99.98 计提"},
        {1, "100", "100", "5101 -1 100.00 计提"},
    };
    for (const Case& k : cases) {
        CTemplateVoucherBuilder b = Builder();
        QString error;
        ASSERT_TRUE(b.BuildFormulaLines(Template(2, k.basis), {Line("1001", 1, k.debit), Line("5101", -1, k.credit)},
                                        &error))
            << error.toStdString();
        ASSERT_FALSE(b.m_lines.isEmpty());
        EXPECT_EQ(Describe({b.m_lines.last()}), QString::fromUtf8(k.last)) << k.basis << " " << k.debit;
    }
}

TEST_P(TemplateVoucherTest, FormulaLinesFollowTheLeafAccountsAndSkipEmptyValues)
{
    CTemplateVoucherBuilder b = Builder();
    QString error;
    // 1002 has the leaves 10020101, 10020102 and 100202; 1001 is a leaf itself. 0.004 counts
    // as given and is rounded; 0 drops the line; a quantity formula on an account without
    // quantities is not evaluated even though it would fail.
    CTransferTemplateLine bad = Line("1001", -1, "0");
    bad.FML[1] = QStringLiteral("1/");
    ASSERT_TRUE(b.BuildFormulaLines(Template(2), {Line("1002;1001", 1, "0.004", "\"月\"+pzt(1)+pk(0)"), bad}, &error))
        << error.toStdString();
    EXPECT_EQ(Describe(b.m_lines), QStringLiteral("10020101 1 0.00 月0410020101; 10020102 1 0.00 月0410020102; "
                                                  "100202 1 0.00 月04100202; 1001 1 0.00 月041001"));

    // A formula that fails stops the builder with the calculator's reason.
    CTemplateVoucherBuilder failing = Builder();
    EXPECT_FALSE(failing.BuildFormulaLines(Template(2), {Line("1001", 1, "1/")}, &error));
    EXPECT_FALSE(error.isEmpty());

    // Fixed pattern: account and auxiliary codes from the text, no amounts.
    CTemplateVoucherBuilder fixed = Builder();
    ASSERT_TRUE(fixed.BuildFixedPatternLines({Line("1131\\301\\501", 1, "", "摘要")}));
    EXPECT_EQ(Describe(fixed.m_lines), QStringLiteral("1131\\301\\501 1 0.00 摘要"));
}

TEST_P(TemplateVoucherTest, TheStandAloneRunSavesOneNumberedVoucherThroughTheEngine)
{
    CTemplateVoucherBuilder b = Builder();
    QString message;
    QStringList saved;
    const CTransferTemplate t = Template(2, 1);
    EXPECT_EQ(b.GenerateVouchers(t, {Line("1001", 1, "100"), Line("5101", -1, "99.98")}, &message, &saved), 1)
        << message.toStdString();
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved.first(), QStringLiteral("200804_记0001"));
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWDIR1 Where TT='200804' And CER='记0001'")), 1);
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWBOOK1 Where TT='200804' And CER='记0001'")), 3);

    // All values zero: nothing saved.
    CTemplateVoucherBuilder none = Builder();
    EXPECT_EQ(none.GenerateVouchers(t, {Line("1001", 1, "0"), Line("5101", -1, "0")}, &message), 0);

    // A template whose category the book does not keep is refused before anything is built.
    message.clear();
    EXPECT_EQ(Builder().GenerateVouchers(Template(2, 0, "无此字"), {Line("1001", 1, "5"), Line("5101", -1, "5")}, &message),
              -1);
    EXPECT_EQ(message, QStringLiteral("此模板的凭证分类字不存在！"));
    message.clear();
    EXPECT_EQ(Builder().GenerateVouchers(Template(2, 0, ""), {Line("1001", 1, "5")}, &message), -1);
    EXPECT_EQ(message, QStringLiteral("此模板未设置凭证分类字！"));

    // A save the engine refuses (April closed now) stops the run and leaves no row of it.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update SysTab Set MM=4")));
    message.clear();
    EXPECT_EQ(Builder().GenerateVouchers(t, {Line("1001", 1, "5"), Line("5101", -1, "5")}, &message), -1);
    EXPECT_FALSE(message.isEmpty());
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWDIR1 Where TT='200804'")), 1);
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWBOOK1 Where TT='200804'")), 3);
    EXPECT_EQ(GetCurrentUnitCode(), QString());
}

TEST_P(TemplateVoucherTest, AFailureAfterTheFirstRowLeavesNothingBehind)
{
    // The second row of any voucher is refused by the engine of the data file itself.
    if (Kind() == 0) {
        ASSERT_TRUE(Db()->ExecuteNative(QStringLiteral("CREATE TRIGGER kx_fail_second BEFORE INSERT ON CWBOOK1 "
                                                       "WHEN NEW.RN=1 BEGIN SELECT RAISE(ABORT,'fault'); END")));
    } else {
        ASSERT_TRUE(Db()->ExecuteNative(QStringLiteral(
            "CREATE OR REPLACE FUNCTION kx_fail_second() RETURNS trigger AS $$ BEGIN IF NEW.rn=1 THEN "
            "RAISE EXCEPTION 'fault'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql")));
        ASSERT_TRUE(Db()->ExecuteNative(QStringLiteral(
            "CREATE TRIGGER kx_fail_second BEFORE INSERT ON cwbook1 FOR EACH ROW EXECUTE FUNCTION kx_fail_second()")));
    }
    QString message;
    Prompt().ExpectMessage(QStringLiteral("执行下列SQL语句时出错"), IDOK, MB_ICONHAND);
    EXPECT_EQ(Builder().GenerateVouchers(Template(2), {Line("1001", 1, "5"), Line("5101", -1, "5")}, &message), -1);
    EXPECT_FALSE(message.isEmpty());
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWDIR1 Where TT='200804'")), 0);
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWBOOK1 Where TT='200804'")), 0);
}

TEST_P(TemplateVoucherTest, PastedTemplatesTakeTheNextFreeNumberWithTheirLines)
{
    GrantRights({"0101", "0112", "0115"});
    CLedgerBookContext ctx(Db(), 1);
    CTransferTemplate t = Template(2);
    ASSERT_TRUE(ctx.InsertTransferTemplate(t));
    CTransferTemplateLine l1 = Line("1001", 1, "1");
    l1.RN = 1;
    CTransferTemplateLine l2 = Line("5101", -1, "1");
    l2.RN = 2;
    ASSERT_TRUE(ctx.InsertTransferLine(1, l1));
    ASSERT_TRUE(ctx.InsertTransferLine(1, l2));

    // From the same data file: number 1 is taken, so the copy becomes 2; 9 is not there.
    QList<int> pasted;
    QStringList skipped;
    QString message;
    ASSERT_TRUE(PasteTransferTemplates(Db(), Db(), {QStringLiteral("1"), QStringLiteral("9")}, &pasted, &skipped, &message))
        << message.toStdString();
    EXPECT_EQ(pasted, QList<int>{2});
    EXPECT_EQ(skipped, QStringList{"9"});
    QList<CTransferTemplateLine> lines;
    EXPECT_EQ(ctx.LoadTransferLines(2, lines), 2);
    EXPECT_EQ(lines.value(1).RN, 2);

    // Line 1 pasted into template 2, whose line 1 exists, becomes line 3.
    ASSERT_TRUE(PasteTransferLines(Db(), 2, Db(), 1, {QStringLiteral("1")}, &pasted, &skipped, &message));
    EXPECT_EQ(pasted, QList<int>{3});

    // Without the template right nothing is pasted at all.
    GrantRights({"0101", "0112"});
    message.clear();
    EXPECT_FALSE(PasteTransferTemplates(Db(), Db(), {QStringLiteral("1")}, &pasted, &skipped, &message));
    QList<CTransferTemplate> all;
    EXPECT_EQ(ctx.LoadTransferTemplates(all), 2);
}

KX_INSTANTIATE_BACKENDS(TemplateVoucherTest);
