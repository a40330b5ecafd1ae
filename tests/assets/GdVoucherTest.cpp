// Vouchers from fixed-asset businesses on every back end: the businesses read again when the
// lines are made (unreviewed, linked, workload and other-year ones refused), and the link
// written into both tables, once: a business linked meanwhile makes the whole mark fail.

#include "AssetsFixture.h"

#include "KxTransaction.h"
#include "ToZwLink.h"
#include "VoucherBook.h"

// Checks the path from stored asset businesses to a ledger voucher, on every back end. SetUp saves
// two reviewed acquisitions; MakeVoucherLines is given only their dates and numbers and reads them
// itself, so the tests spoil a stored row with SQL and expect a refusal. MarkVoucher is then run
// inside a transaction, and the link columns of GdBk0 and GdBk1 are read back to see what was
// written.
class GdVoucherTest : public AssetsTest
{
protected:
    void SetUp() override
    {
        AssetsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(CreateToZwTable(Db()));
        // The keys stay blank, so these accounts serve both assets whatever their department.
        for (const auto& [kind, account] : {std::pair{2100, "1601"}, {2101, "1602"}, {2102, "5101"}, {2103, "4001"}})
            ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into ToZw(LB,HDO,KNO0,KNO1,KNO2,KNO3,ZNO) Values(?,'','','','','',?)"),
                                      QString(), {kind, QString::fromLatin1(account)}));
        // Two reviewed acquisitions of unit 01 in March, 0001 and 0002.
        for (const auto& [asset, number, cost] : {std::tuple{"1", "0001", 500.0}, {"2", "0002", 300.0}}) {
            CGdBusinessRecord b = Business("01", asset, gdAcquisition, "20040310", number, cost);
            // With OPR1 set the business counts as reviewed; the "unreviewed" case below empties
            // this same field.
            b.OPR1 = QStringLiteral("101");
            Save(b);
        }
    }
    // Returns the lines as text, or "(refused)" when the call fails, so that a refusal cannot be
    // taken for an empty voucher, which would give an empty string. The reason is left in message.
    QString Lines(const QStringList& dates, const QStringList& numbers, QString* message,
                  const char* period = "200403")
    {
        QList<CVoucherLine> lines;
        if (!CGdBusinessRecord::MakeVoucherLines(Db(), QStringLiteral("01"), QString::fromLatin1(period), dates,
                                                 numbers, lines, message))
            return QStringLiteral("(refused)");
        QStringList parts;
        for (const CVoucherLine& l : lines)
            parts.append(QStringLiteral("%1 %2 %3").arg(l.KNO.trimmed()).arg(l.F).arg(l.MY));
        return parts.join(QStringLiteral(", "));
    }
    // Gives one "DH:TT:CER" entry for each row, for example "0001:200403:,0002::" when only the
    // first is marked. The order by DH makes the string the same on every back end, and trimming
    // takes off any padding of the columns.
    QString Links(const char* table)
    {
        QStringList c[3];
        Db()->QueryStringColumns(QStringLiteral("Select DH,TT,CER From ") + QLatin1String(table) +
                                     QStringLiteral(" Order By DH"),
                                 c, 3);
        QStringList out;
        for (int i = 0; i < c[0].size(); ++i)
            out << c[0][i].trimmed() + u':' + c[1][i].trimmed() + u':' + c[2][i].trimmed();
        return out.join(u',');
    }
};

TEST_P(GdVoucherTest, LinesFromTheBusinessesAsStored)
{
    const QStringList dates = {QStringLiteral("20040310"), QStringLiteral("20040310")};
    const QStringList numbers = {QStringLiteral("0001"), QStringLiteral("0002")};
    QString message;
    EXPECT_EQ(Lines(dates, numbers, &message), QStringLiteral("1601 1 500, 4001 -1 500, 1601 1 300, 4001 -1 300"))
        << message.toStdString();
    struct Case
    {
        const char* name;
        const char* sql;
        const char* period;
        const char* message;
    };
    // Each SQL text spoils only business 0002, so a refusal shows that one bad business stops the
    // whole voucher, though 0001 is still good. The first case changes no row: its period lies in
    // 2005 while both dates are in 2004.
    const Case cases[] = {
        {"another year", "", "200503", "记账凭证和业务不在同一个年度！"},
        {"unreviewed", "Update GdBk1 Set OPR1='' Where DH='0002'", "200403", "所选择业务还有未复核的！"},
        {"linked", "Update GdBk1 Set TT='200403' Where DH='0002'", "200403", "所选择业务有些已做记账凭证，有些还没有！"},
        {"workload", "Update GdBk1 Set YW='2' Where DH='0002'", "200403", "工作量业务不能做记账凭证！"},
        {"missing", "Delete From GdBk1 Where DH='0002'", "200403", "：不存在！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // This transaction is never committed: the change has to vanish at the end of the round,
        // or the "linked" case would still meet the reviewer emptied by "unreviewed".
        CKxTransaction tx(Db());
        if (*c.sql) {
            ASSERT_TRUE(Db()->Execute(QString::fromUtf8(c.sql)));
        }
        // A text left from the round before must not be able to satisfy the check below.
        message.clear();
        EXPECT_EQ(Lines(dates, numbers, &message, c.period), QStringLiteral("(refused)"));
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.message))) << message.toStdString();
    }
}

TEST_P(GdVoucherTest, LinkWrittenOnceIntoBothTables)
{
    const QStringList dates = {QStringLiteral("20040310"), QStringLiteral("20040310")};
    const QStringList numbers = {QStringLiteral("0001"), QStringLiteral("0002")};
    QString message;
    {
        // Business 0002 was linked by another machine meanwhile: nothing is marked.
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Update GdBk1 Set TT='200402' Where DH='0002'")));
        CKxTransaction tx(Db());
        // The 4 fits two lines for each of the two acquisitions; a single one is marked with 2
        // further down.
        EXPECT_FALSE(CGdBusinessRecord::MarkVoucher(Db(), QStringLiteral("01"), dates, numbers,
                                                    QStringLiteral("200403"), QStringLiteral("记0007"), 4, &message));
        EXPECT_EQ(message, QStringLiteral("所选择业务有些已做记账凭证，有些还没有！"));
    }
    // The update above touched GdBk1 alone, so GdBk0 shows whether the refused call wrote
    // anything. Business 0001 could have been marked by itself, yet it stays blank too.
    EXPECT_EQ(Links("GdBk0"), QStringLiteral("0001::,0002::"));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update GdBk1 Set TT='' Where DH='0002'")));
    // An empty voucher marks the period only.
    {
        CKxTransaction tx(Db());
        // The voucher number is passed although the count is 0, and the check after the commit
        // expects CER to stay empty all the same.
        ASSERT_TRUE(CGdBusinessRecord::MarkVoucher(Db(), QStringLiteral("01"), {dates[0]}, {numbers[0]},
                                                   QStringLiteral("200403"), QStringLiteral("记0007"), 0, &message))
            << message.toStdString();
        ASSERT_TRUE(tx.Commit());
    }
    EXPECT_EQ(Links("GdBk1"), QStringLiteral("0001:200403:,0002::"));
    CKxTransaction tx(Db());
    ASSERT_TRUE(CGdBusinessRecord::MarkVoucher(Db(), QStringLiteral("01"), {dates[1]}, {numbers[1]},
                                               QStringLiteral("200403"), QStringLiteral("记0008"), 2, &message))
        << message.toStdString();
    ASSERT_TRUE(tx.Commit());
    // Marking 0002 must leave the entry of 0001 as it was, and both tables must agree after the
    // commit.
    EXPECT_EQ(Links("GdBk0"), QStringLiteral("0001:200403:,0002:200403:记0008"));
    EXPECT_EQ(Links("GdBk1"), QStringLiteral("0001:200403:,0002:200403:记0008"));
}

KX_INSTANTIATE_BACKENDS(GdVoucherTest);
