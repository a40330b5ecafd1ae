// The voucher lines of a fixed-asset business on every back end: a table of kinds and
// amounts, the keys each link kind is found by, and an undefined account failing the voucher.

#include "AssetsFixture.h"

#include "GdLink.h"
#include "ToZwLink.h"
#include "VoucherBook.h"

// Checks the voucher lines that fixed-asset businesses give, on every back end. SetUp fills ToZw
// with accounts for the link kinds, and each test builds its businesses in memory and hands them
// straight to AppendVoucherLines, so the ToZw rows and the fields set here decide the result. One
// test compares the lines for a table of kinds and amounts; the other takes accounts out of ToZw
// and expects the call to fail with the missing link's name.
class GdVoucherLinesTest : public AssetsTest
{
protected:
    void SetUp() override
    {
        AssetsTest::SetUp();
        // A fatal assertion in the base SetUp leaves only that function, so its outcome is asked
        // for here before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(CreateToZwTable(Db()));
        // One account per kind for every code, and for kind 2102 one for department D2 alone.
        for (const auto& [kind, k0, k1, account] :
             {std::tuple{2100, "", "", "1601"}, {2101, "", "", "1602"}, {2102, "", "", "5101"}, {2102, "", "D2", "5102"},
              {2103, "", "", "4001"}, {2104, "", "", "1606"}})
            ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into ToZw(LB,HDO,KNO0,KNO1,KNO2,KNO3,ZNO) Values(?,'',?,?,'','',?)"),
                                      QString(),
                                      {kind, QString::fromLatin1(k0), QString::fromLatin1(k1), QString::fromLatin1(account)}));
    }
    // Joins the lines into one string, such as "1601 -1 1000, 1602 1 600", so that a comparison
    // covers their number and order as well as their content.
    static QString Text(const QList<CVoucherLine>& lines)
    {
        QStringList parts;
        for (const CVoucherLine& l : lines)
            parts.append(QStringLiteral("%1 %2 %3").arg(l.KNO.trimmed()).arg(l.F).arg(l.MY));
        return parts.join(QStringLiteral(", "));
    }
};

TEST_P(GdVoucherLinesTest, LinesByKindAndAmount)
{
    struct Case
    {
        const char* name;
        int kind;
        double my0, my1;
        const char* lines;
    };
    // A retirement books the difference of its two amounts to 1606: 1000 - 600 = 400. Equal
    // amounts leave no third line, and neither does a difference of 0.001; amounts of 0.0009 give
    // no line at all. A change of -20 keeps the -1 and carries its minus in the amount.
    const Case cases[] = {
        {"retirement", gdRetirement, -1000, -600, "1601 -1 1000, 1602 1 600, 1606 1 400"},
        {"depreciation", gdDepreciation, 0, 50, "1602 -1 50, 5101 1 50"},
        {"new asset", gdAcquisition, 500, 0, "1601 1 500, 4001 -1 500"},
        {"change", gdChange, 100, -20, "1601 1 100, 1602 -1 -20"},
        {"retired at its depreciation", gdRetirement, -300, -300, "1601 -1 300, 1602 1 300"},
        {"below a thousandth", gdDepreciation, 0.0009, 0.0009, ""},
        {"clearing of a thousandth", gdRetirement, -1000, -999.999, "1601 -1 1000, 1602 1 999.999"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGdBusinessRecord b = Business("", "1", c.kind, "20040131", "0001", c.my0);
        b.MY1 = c.my1;
        b.BULD = QStringLiteral("01");
        b.DEP = QStringLiteral("D1");
        QList<CVoucherLine> lines;
        QString error;
        EXPECT_TRUE(b.AppendVoucherLines(Db(), lines, &error)) << error.toStdString();
        EXPECT_EQ(Text(lines), QString::fromLatin1(c.lines));
        for (const CVoucherLine& l : lines)
            EXPECT_EQ(l.MRY, b.GetSummaryText(&c.kind, &b.MRY));
    }
}

TEST_P(GdVoucherLinesTest, KeysSummaryAndUndefinedAccounts)
{
    // Only department D2 has an expense account: the department is the second key.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From ToZw Where LB=2102 And ZNO='5101'")));
    CGdBusinessRecord b = Business("", "1", gdDepreciation, "20040131", "0002", 0);
    b.MY1 = 80;
    b.DEP = QStringLiteral("D2");
    b.FUN = QStringLiteral("1");
    b.MRY = QStringLiteral("二月折旧");
    QList<CVoucherLine> lines;
    QString error;
    CGdLinkLookup links;
    ASSERT_TRUE(b.AppendVoucherLines(Db(), lines, &error, &links));
    EXPECT_EQ(Text(lines), QStringLiteral("1602 -1 80, 5102 1 80"));
    EXPECT_EQ(lines.first().MRY, QStringLiteral("二月折旧"));
    // Since 5101 was deleted, the D2 row is the only one left of kind 2102, so D1 finds no
    // account.
    b.DEP = QStringLiteral("D1");
    EXPECT_FALSE(b.AppendVoucherLines(Db(), lines, &error, &links));
    EXPECT_TRUE(error.startsWith(QStringLiteral("未定义折旧费用的会计连接："))) << error.toStdString();
    // A missing account fails the business instead of leaving the voucher one-sided.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From ToZw Where LB=2104")));
    // The 400 between 1000 and 600 needs kind 2104, whose only row is gone.
    CGdBusinessRecord r = Business("", "1", gdRetirement, "20040131", "0003", -1000);
    r.MY1 = -600;
    lines.clear();
    EXPECT_FALSE(r.AppendVoucherLines(Db(), lines, &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("未定义固定资产清理的会计连接："))) << error.toStdString();
    // Default summaries by kind; a workload has none.
    CGdBusinessRecord w;
    for (const auto& [kind, text] : {std::pair{gdAcquisition, "新增固定资产"}, {gdWorkload, ""}, {gdRetirement, "退役"},
                                     {gdOpening, "    年初余额"}, {gdChange, "固定资产信息变更"}}) {
        w.yw = kind;
        // GetSummaryText leaves its text in MRY, so the field is emptied before the next kind asks
        // for its default.
        w.MRY.clear();
        EXPECT_EQ(w.GetSummaryText(), QString::fromUtf8(text));
        EXPECT_EQ(w.MRY, QString::fromUtf8(text));
    }
}

KX_INSTANTIATE_BACKENDS(GdVoucherLinesTest);
