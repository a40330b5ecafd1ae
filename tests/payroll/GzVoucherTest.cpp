// The voucher lines of a payroll month: the link kinds each voucher type uses, the sides and
// signs of earnings and deductions, rows without a line and the month an undefined item stops.

#include "PayrollFixture.h"

#include "GzVoucher.h"
#include "ToZwLink.h"
#include "VoucherBook.h"

class GzVoucherTest : public PayrollTest
{
protected:
    void SetUp() override
    {
        PayrollTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(CreateToZwTable(Db()));
        GrantRights({"0601", "0612"});
        StoreItem(Item("01", "工资", 10));
        StoreItem(Item("02", "扣款", 20));
        StoreEmployee("005");
    }
    // A public link of `kind` for the item (empty: every item) to `account`.
    void Link(int kind, const char* item, const char* account)
    {
        CToZwLink link;
        link.KNO[2] = QString::fromLatin1(item);
        link.ZNO = QString::fromLatin1(account);
        ASSERT_TRUE(link.Insert(Db(), kind));
    }
    // "account side amount summary" per line, "|" between lines.
    static QString Text(const QList<CVoucherLine>& lines)
    {
        QStringList out;
        for (const CVoucherLine& l : lines)
            out.append(l.KNO + u' ' + (l.F > 0 ? u'D' : u'C') + u' ' + QString::number(l.MY) + u' ' + l.MRY);
        return out.join(u'|');
    }
};

TEST_P(GzVoucherTest, LinkKindsOfPayroll)
{
    const char16_t* names[4] = {u"工资费用", u"应付工资", u"其它应付项目", u"现金"};
    const int values[4] = {9, 22, 23, 8};
    for (int i = 0; i < 4; ++i) {
        const CToZwLinkSet set = MakeGzLinkSet(600 + i);
        EXPECT_EQ(set.name, QString::fromUtf16(names[i]));
        EXPECT_EQ(set.propertyValue, values[i]);
        EXPECT_EQ(set.rightCode, QStringLiteral("12")) << "changing payroll links takes the payroll right 12";
        EXPECT_EQ(set.elements[2].name, QStringLiteral("工资项目"));
    }
    EXPECT_TRUE(MakeGzLinkSet(604).name.isEmpty());
    EXPECT_EQ(MakeGzLinkSet(604).module, 6);
}

TEST_P(GzVoucherTest, EachVoucherTypeGivesItsLines)
{
    Link(600, "", "5501");
    Link(601, "01", "2211");
    Link(602, "02", "2241");
    Link(603, "", "1001");
    Put("200503", "005", "01", 5000);
    Put("200504", "005", "01", 5000);
    Put("200504", "005", "02", 300);
    Put("200504", "005", "03", 0);
    StoreItem(Item("03", "补贴", 10));
    const struct
    {
        int type;
        const char* month;
        const char16_t* lines;
    } cases[] = {
        {0, "200503", u"5501 D 5000 计提2005年03月工资|2211 C 5000 计提2005年03月工资"},
        // The deduction linked under 602 and 603 only: payable gross, other payables the
        // deduction, cash the net once merged; the row of 0 gives nothing.
        {1, "200504", u"2211 D 5000 发2005年04月工资|1001 C 5000 发2005年04月工资|2241 C 300 发2005年04月工资：扣款|"
                      u"1001 C -300 发2005年04月工资"},
        {2, "200504", u"5501 D 5000 计提2005年04月工资|1001 C 5000 发2005年04月工资|5501 D -300 计提2005年04月工资|"
                      u"2241 C 300 发2005年04月工资：扣款|1001 C -300 发2005年04月工资"},
        // Type 3 pays and accrues: the payable twice, debit first.
        {3, "200503", u"5501 D 5000 计提2005年03月工资|2211 D 5000 发2005年03月工资|2211 C 5000 计提2005年03月工资|"
                      u"1001 C 5000 发2005年03月工资"},
    };
    for (const auto& c : cases) {
        QList<CVoucherLine> lines;
        QString message;
        EXPECT_EQ(BuildGzVoucherLines(Db(), c.type, QString(), QString::fromLatin1(c.month), lines, &message), 1)
            << c.type;
        EXPECT_EQ(Text(lines), QString::fromUtf16(c.lines)) << c.type;
    }
    EXPECT_EQ(GetGzVoucherTypeText(0), QStringLiteral("工资计提凭证"));
}

TEST_P(GzVoucherTest, AnUndefinedItemStopsTheMonthAndAMissingLinkOnlyItsLine)
{
    Link(600, "", "5501");
    Put("200503", "005", "01", 5000);
    QList<CVoucherLine> lines;
    QString message;
    // No link of kind 601: its line is missing and named.
    EXPECT_EQ(BuildGzVoucherLines(Db(), 0, QString(), QStringLiteral("200503"), lines, &message), 1);
    EXPECT_EQ(Text(lines), QStringLiteral("5501 D 5000 计提2005年03月工资"));
    EXPECT_TRUE(message.startsWith(QStringLiteral("未定义应付工资的会计连接："))) << message.toStdString();
    Put("200503", "005", "77", 10);
    lines.clear();
    EXPECT_EQ(BuildGzVoucherLines(Db(), 0, QString(), QStringLiteral("200503"), lines, &message), 0);
    EXPECT_EQ(message, QStringLiteral("005员工有项目序号为77的工资数据。但工资项目序号77未被定义！"));
}

TEST_P(GzVoucherTest, LinesNeedThePayrollRightTwelve)
{
    Link(600, "", "5501");
    Put("200503", "005", "01", 5000);
    GrantRights({"0601", "0604"});
    QList<CVoucherLine> lines;
    QString message;
    EXPECT_EQ(BuildGzVoucherLines(Db(), 0, QString(), QStringLiteral("200503"), lines, &message), 0);
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_FALSE(message.isEmpty());
}

KX_INSTANTIATE_BACKENDS(GzVoucherTest);
