// The accounting-versus-cashier statement in the engine: the merge of the two books' lines by
// voucher number (no database), and each book's lines and balances read on every back end.

#include "CashierReconciliation.h"
#include "KxNumber.h"
#include "KxUnitServices.h"
#include "LedgerSums.h"
#include "VoucherRowsFixture.h"

#include <initializer_list>

namespace {

// Builds one book line from literals. The direction f is 1 for debit and -1 for credit, and the
// sign of a total comes from direction times amount, so my is normally positive. The default date
// puts 10 in the day column, and rn fixes the order of lines that share a voucher number.
CCashierRecLine CashRecLine(const char* number, int f, double my, const char* summary = "摘要",
                        const char* date = "20050510", int rn = 0)
{
    CCashierRecLine l;
    l.number = QString::fromUtf8(number);
    l.direction = f;
    l.amount = my;
    l.summary = QString::fromUtf8(summary);
    l.date = QString::fromLatin1(date);
    l.rn = rn;
    return l;
}

// Side 0 is the accounting book and side 1 the cashier's, the same index that summary, direction
// and amount use in the result rows. Only side 0 can be given balances here; side 1 keeps its
// initial ones, which the balance test expects to show as 平 and 0.
QList<CCashierRecRow> CashRecMerge(std::initializer_list<CCashierRecLine> book, std::initializer_list<CCashierRecLine> cash,
                            bool onlyDifferences = false, double opening0 = 0, double closing0 = 0)
{
    CCashierRecSide sides[2];
    sides[0].lines = book;
    sides[1].lines = cash;
    sides[0].opening = opening0;
    sides[0].closing = closing0;
    QList<CCashierRecRow> rows;
    CLedgerBookContext::BuildCashierReconciliation(sides, onlyDifferences, rows);
    return rows;
}

// The rows without the two balance rows, as "number|summary0|dir0|amount0|day|summary1|dir1|amount1".
QStringList CashRecBody(const QList<CCashierRecRow>& rows)
{
    QStringList texts;
    // Skips the first and last rows, which are the opening and closing balances. Writing i + 1 <
    // size rather than subtracting from the size also makes an empty list plainly give no texts.
    for (qsizetype i = 1; i + 1 < rows.size(); ++i) {
        const CCashierRecRow& r = rows[i];
        // A side without a line leaves its fields empty but keeps its bars, so an accounting-only
        // row ends in four bars: the day belongs to the cashier's line and is empty too.
        texts << QStringList{r.number, r.summary[0], r.direction[0], r.amount[0],
                             r.day,    r.summary[1], r.direction[1], r.amount[1]}
                     .join(u'|');
    }
    return texts;
}

} // namespace

TEST(CashierReconciliationMerge, ThreeAccountingLinesAndOneCashierLineUnderOneNumber)
{
    // The accounting lines net to 100 + 50 - 30 = 120 debit, equal to the cashier's single line.
    // The flag is off, so the agreeing group stays, with a summary row carrying the number and the
    // detail rows leaving it blank.
    const auto rows = CashRecMerge({CashRecLine("记0003", 1, 100, "甲", "20050510", 1), CashRecLine("记0003", 1, 50, "乙", "20050510", 2),
                             CashRecLine("记0003", -1, 30, "丙", "20050510", 3)},
                            {CashRecLine("记0003", 1, 120, "收款", "20050512")});
    EXPECT_EQ(CashRecBody(rows), (QStringList{
                              QStringLiteral("记0003|共3条记录|借|120|12|收款|借|120"),
                              // The cashier's single line stands in the summary row only.
                              QStringLiteral("|甲|借|100||||"),
                              QStringLiteral("|乙|借|50||||"),
                              QStringLiteral("|丙|贷|30||||"),
                          }));
    // Index 1 is the summary row, since the opening balance takes index 0.
    EXPECT_EQ(rows[1].count[0], 3);
    EXPECT_EQ(rows[1].date, QStringLiteral("20050512"));
    EXPECT_EQ(rows[2].date, QStringLiteral("20050512")) << "the hidden date stays for 查单式账";
}

TEST(CashierReconciliationMerge, GroupsAndTotals)
{
    // Each case gives both books, the flag and the expected body. A group's summary row shows the
    // line's own text when a side has one line and 共n条记录 when it has several; detail rows follow
    // only if some side has several. With the rn values 2 and 1, b1 and b0 are turned round before
    // pairing, so b0 with 20 meets c0 with 20.
    const struct
    {
        const char* name;
        QList<CCashierRecLine> book;
        QList<CCashierRecLine> cash;
        // When set, a number whose two sides agree is left out with its details. Agreement is
        // judged on totals rounded to the cent: 0.1 + 0.2 is slightly more than 0.3 as a double,
        // yet that group goes. A side without lines never agrees with one that has lines, even if
        // those net to 10 - 10 = 0.
        bool only;
        QStringList body;
    } cases[] = {
        {"debit and credit of one voucher net to 平 and 0",
         {CashRecLine("记0001", 1, 100, "借"), CashRecLine("记0001", -1, 100, "贷")},
         {},
         false,
         {QStringLiteral("记0001|共2条记录|平|0||||"), QStringLiteral("|借|借|100||||"),
          QStringLiteral("|贷|贷|100||||")}},
        {"equal single lines: one summary row without details",
         {CashRecLine("记0001", 1, 80, "a")},
         {CashRecLine("记0001", 1, 80, "b", "20050507")},
         false,
         {QStringLiteral("记0001|a|借|80|07|b|借|80")}},
        {"equal single lines leave under the flag, a cashier-only number stays",
         {CashRecLine("记0001", 1, 80, "a"), CashRecLine("记0002", 1, 5, "a")},
         {CashRecLine("记0001", 1, 80, "b"), CashRecLine("记0002", 1, 6, "b"), CashRecLine("记0009", -1, 7, "c", "20050531")},
         true,
         {QStringLiteral("记0002|a|借|5|10|b|借|6"), QStringLiteral("记0009||||31|c|贷|7")}},
        {"a side that nets to zero still differs from a side without lines",
         {},
         {CashRecLine("记0004", 1, 10, "x"), CashRecLine("记0004", -1, 10, "y")},
         true,
         {QStringLiteral("记0004|||||共2条记录|平|0"), QStringLiteral("||||10|x|借|10"),
          QStringLiteral("||||10|y|贷|10")}},
        {"totals agree to the cent though their sums of doubles do not",
         {CashRecLine("记0001", 1, 0.1), CashRecLine("记0001", 1, 0.2)},
         {CashRecLine("记0001", 1, 0.3)},
         true,
         {}},
        {"amounts without separators and no negative zero",
         {CashRecLine("记0001", 1, 1234567.5), CashRecLine("记0002", -1, 0.001)},
         {CashRecLine("记0002", 1, -0.004)},
         false,
         {QStringLiteral("记0001|摘要|借|1234567.5||||"), QStringLiteral("记0002|摘要|平|0|10|摘要|平|0")}},
        {"lists out of order are merged in one order, not split",
         {CashRecLine("记0002", 1, 2, "b2"), CashRecLine("记0001", 1, 1, "b1")},
         {CashRecLine("记0003", 1, 3, "c3"), CashRecLine("记0001", 1, 1, "c1"), CashRecLine("记0002", 1, 2, "c2")},
         false,
         {QStringLiteral("记0001|b1|借|1|10|c1|借|1"), QStringLiteral("记0002|b2|借|2|10|c2|借|2"),
          QStringLiteral("记0003||||10|c3|借|3")}},
        {"two lines on each side pair in their order",
         {CashRecLine("收0001", 1, 10, "b1", "20050510", 2), CashRecLine("收0001", 1, 20, "b0", "20050510", 1)},
         {CashRecLine("收0001", 1, 20, "c0", "20050503"), CashRecLine("收0001", 1, 10, "c1", "20050504")},
         false,
         {QStringLiteral("收0001|共2条记录|借|30||共2条记录|借|30"), QStringLiteral("|b0|借|20|03|c0|借|20"),
          QStringLiteral("|b1|借|10|04|c1|借|10")}},
    };
    for (const auto& c : cases) {
        // The trace puts the case name on a failure, and EXPECT lets the remaining cases run.
        SCOPED_TRACE(c.name);
        CCashierRecSide sides[2];
        sides[0].lines = c.book;
        sides[1].lines = c.cash;
        QList<CCashierRecRow> rows;
        CLedgerBookContext::BuildCashierReconciliation(sides, c.only, rows);
        EXPECT_EQ(CashRecBody(rows), c.body);
    }
}

TEST(CashierReconciliationMerge, BalanceRowsOpenAndCloseTheStatement)
{
    // The flag removes only voucher groups, so the two balance rows remain even when the books
    // agree completely. The opening of -250.004 rounds to 250 on the credit side, and the closing
    // of 0.002 rounds to zero and so counts as balanced.
    const auto rows = CashRecMerge({CashRecLine("记0001", 1, 80)}, {CashRecLine("记0001", 1, 80)}, true, -250.004, 0.002);
    ASSERT_EQ(rows.size(), 2) << "the equal group left, the balances stay";
    EXPECT_EQ(rows[0].kind, int(CCashierRecRow::Opening));
    EXPECT_EQ(rows[0].summary[0], QStringLiteral("  期初余额"));
    EXPECT_EQ(rows[0].summary[1], QStringLiteral("  期初余额"));
    // In a row the direction carries the sign and the amount is shown without it, unlike
    // CashierRecAmountText, which keeps the minus.
    EXPECT_EQ(rows[0].direction[0] + rows[0].amount[0], QStringLiteral("贷250"));
    EXPECT_EQ(rows[0].direction[1] + rows[0].amount[1], QStringLiteral("平0"));
    EXPECT_EQ(rows[1].summary[0], QStringLiteral("  期末余额"));
    EXPECT_EQ(rows[1].direction[0] + rows[1].amount[0], QStringLiteral("平0"));
}

TEST(CashierReconciliationMerge, AmountTextsRoundAsTheSuiteRounds)
{
    // Halves round away from zero, and values that a double holds just below the half count as
    // halves: 1.005 is stored slightly low but must give 1.01, and -2.675 must give -2.68. The
    // direction follows the rounded amount, so 0.004 is 平 while -0.005, which becomes -0.01, is 贷.
    const struct
    {
        double amount;
        const char* text;
        const char* direction;
    } cases[] = {
        {1234567.5, "1234567.5", "借"}, {1.005, "1.01", "借"},   {0.125, "0.13", "借"}, {-2.675, "-2.68", "贷"},
        {0.004, "0", "平"},             {-0.004, "0", "平"},     {-0.0, "0", "平"},     {100, "100", "借"},
        {-0.005, "-0.01", "贷"},        {99999999.99, "99999999.99", "借"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CashierRecAmountText(c.amount), QString::fromLatin1(c.text)) << c.amount;
        EXPECT_EQ(CashierRecDirectionText(c.amount), QString::fromUtf8(c.direction)) << c.amount;
    }
    // Amounts on a cent take a shorter way than RoundDouble; both must give the same texts.
    for (qint64 i = -3000000; i <= 3000000; i += 911) {
        // The three forms cover amounts on a cent, amounts with a third decimal, and products
        // reaching about 3.7 billion.
        for (double v : {i / 100.0, i / 1000.0, i * 1234.567}) {
            // The reference text has its thousands separators removed because the statement shows
            // none.
            const QString expected = FormatNumber(RoundDouble(v, 2), 0, 0, 2).remove(u',');
            const QString shown = CashierRecAmountText(v);
            // One difference is allowed: the reference may print -0 where the statement must print
            // 0.
            if (shown != expected && !(expected == QStringLiteral("-0") && shown == QStringLiteral("0"))) {
                ADD_FAILURE() << v << ": " << shown.toStdString() << " != " << expected.toStdString();
                // Stops at the first mismatch, as one wrong rule could otherwise report thousands
                // of values.
                return;
            }
        }
    }
}

// ===== Reading one book ==========================================================================

class CashierReconciliationReadTest : public VoucherRowsTest
{
protected:
    // A skip or fatal failure in the base SetUp ends only that function, so it has to be tested
    // here before the database is used. The sums are then installed and prepared for both books,
    // since the tests read book 1 and book 2.
    void SetUp() override
    {
        VoucherRowsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        InstallLedgerSums();
        ASSERT_TRUE(EnsureBookSums(Db(), 1));
        ASSERT_TRUE(EnsureBookSums(Db(), 2));
        AddUnits({{"01", "一分"}, {"02", "二分"}});
    }
};

TEST_P(CashierReconciliationReadTest, LinesOfTheAccountAndItsSubAccountsInTheMonth)
{
    // The rows surround the wanted ones with near misses: another account, the following month and
    // another unit. For account 1002 in March the opening is 1000 + 300 = 1300 and the closing is
    // 1300 - 40 + 15 + 2 = 1277; 999, 7 and 500 must not appear in either.
    RowSpec yearBegin{"", "", "", "100201", 1, 1000};
    yearBegin.ye = "0";
    Row(1, yearBegin);
    Row(1, RowSpec{"200802", "20080210", "记0001", "100201", 1, 300});
    Row(1, RowSpec{"200803", "20080301", "记0002", "10020101", -1, 40, "三月一"}, 1);
    Row(1, RowSpec{"200803", "20080302", "记0002", "1002", 1, 15, "三月二"}, 2);
    Row(1, RowSpec{"200803", "20080303", "记0003", "1001", 1, 999}); // another account
    Row(1, RowSpec{"200804", "20080401", "记0004", "100202", 1, 7});  // the month after
    RowSpec other{"200803", "20080304", "记0005", "100201", 1, 500};
    other.hdo = "02"; // another unit's
    Row(1, other);
    RowSpec own{"200803", "20080305", "记0006", "100201", 1, 2};
    own.hdo = "01";
    Row(1, own);

    // The current unit is set only around the load. Unit 01 sees its own row and the rows given no
    // unit, but not the 500 of unit 02.
    SetCurrentUnit(QStringLiteral("01"));
    CLedgerBookContext ctx(Db(), 1);
    CCashierRecSide side;
    ASSERT_TRUE(ctx.LoadCashierRecSide(QStringLiteral("200803"), QStringLiteral("1002"), side));
    SetCurrentUnit(QString());
    QStringList numbers;
    // Direction times amount gives one signed text per line, so a lost or swapped direction shows
    // up.
    for (const CCashierRecLine& l : side.lines)
        numbers << l.number + u':' + QString::number(l.direction * l.amount);
    // Sorting makes the comparison independent of the order in which an engine returns the lines;
    // the minus sign sorts before digits, so -40 precedes 15.
    numbers.sort();
    EXPECT_EQ(numbers, (QStringList{QStringLiteral("记0002:-40"), QStringLiteral("记0002:15"),
                                    QStringLiteral("记0006:2")}));
    EXPECT_DOUBLE_EQ(side.opening, 1300) << "year-begin rows and the months before";
    EXPECT_DOUBLE_EQ(side.closing, 1277);
    for (const CCashierRecLine& l : side.lines) {
        // Voucher 记0002 has two lines in the month, so the amount is needed to pick one. The list
        // compared above already shows that this line exists.
        if (l.number == QStringLiteral("记0002") && l.amount == 40) {
            EXPECT_EQ(l.summary, QStringLiteral("三月一"));
            EXPECT_EQ(l.date, QStringLiteral("20080301"));
            EXPECT_EQ(l.rn, 1);
        }
    }
}

TEST_P(CashierReconciliationReadTest, TheCashiersBookAndAQuoteInTheCodeChangeNothing)
{
    Row(2, RowSpec{"200803", "20080311", "0001", "10201", 1, 60, "存现"});
    // Row count and sum are joined into one text and compared again after both loads, to show that
    // reading leaves the book as it was.
    const QString before = Column(QStringLiteral("Select Count(*) From CWBOOK2"))
                           + Column(QStringLiteral("Select sum(MY) From CWBOOK2"));
    CLedgerBookContext ctx(Db(), 2);
    CCashierRecSide side;
    // The code 102 is not on the row itself; it finds 10201 as a sub-account.
    ASSERT_TRUE(ctx.LoadCashierRecSide(QStringLiteral("200803"), QStringLiteral("102"), side));
    ASSERT_EQ(side.lines.size(), 1);
    EXPECT_EQ(side.lines[0].summary, QStringLiteral("存现"));
    EXPECT_DOUBLE_EQ(side.closing, 60);
    // A code is only ever a value: a quote finds nothing and breaks nothing.
    ASSERT_TRUE(ctx.LoadCashierRecSide(QStringLiteral("200803"), QStringLiteral("1' Or '1'='1"), side));
    EXPECT_TRUE(side.lines.isEmpty());
    EXPECT_EQ(Column(QStringLiteral("Select Count(*) From CWBOOK2")) + Column(QStringLiteral("Select sum(MY) From CWBOOK2")),
              before);
}

// Only the reading tests need this; the merge tests are plain TEST cases and run once, without a
// database.
KX_INSTANTIATE_BACKENDS(CashierReconciliationReadTest);
