// Voucher-line arrays and their stored form, the book row record, renumbering, the cashier's
// journal rows, the sums of a voucher selection and year-begin balances, on every back end.

#include "KxOperationBackup.h"
#include "VoucherRowsFixture.h"

#include "KxDw.h"
#include "KxGbk.h"
#include "KxNumber.h"
#include "KxTabState.h"
#include "KxTransaction.h"

#include <QDir>
#include <QFile>

namespace {

// Puts account, auxiliary items, side and amount into one string, such as 1002\301:1:100, so a
// whole list is compared in one expectation. QString::number keeps six significant digits by
// default, so this suits short amounts.
QStringList Keys(const QList<CVoucherLine>& lines)
{
    QStringList keys;
    for (const CVoucherLine& l : lines)
        keys.append(l.GetKeyText() + u':' + QString::number(l.F) + u':' + QString::number(l.MY));
    return keys;
}

} // namespace

// The 15 amounts are three groups of five: debit in cells 0 to 4, credit in 5 to 9, balance in 10
// to 14. Within a group the order is quantity, unit price, foreign amount, rate, amount, which
// puts the amounts in cells 4, 9 and 14.
TEST(BookRowTest, ColumnsResetsPricesAndMovement)
{
    QList<CBookRow> rows;
    // resize default-constructs the row, so the next checks cover the default constructor.
    rows.resize(1);
    EXPECT_EQ(rows[0].amounts.size(), 15);
    EXPECT_EQ(rows[0].nTag, -1);
    EXPECT_EQ(rows[0].nKind, 0);

    CBookRow row;
    row.strDocument = QStringLiteral("转支18");
    row.strSummary = QStringLiteral("x");
    row.amounts[4] = 5;
    // -1 asks for the standard 15 cells, zeroed; 0, further down, leaves a row without cells.
    // Reading a cell after Reset(0) would therefore be out of range.
    row.Reset(-1);
    EXPECT_EQ(row.amounts.size(), 15);
    EXPECT_EQ(row.amounts[4], 0.0);
    EXPECT_EQ(row.strDocument, QStringLiteral("转支18")) << "the document text survives a reset";
    EXPECT_TRUE(row.strSummary.isEmpty());
    row.Reset(0);
    EXPECT_TRUE(row.amounts.isEmpty());

    // A credit line fills the credit group, positive; in balance mode the balance, negative.
    CVoucherHeader h;
    h.T = QStringLiteral("20080305");
    h.bz = 1;
    CVoucherLine credit = MakeLine("1001", -1, 50);
    credit.NU = 0;
    // Foreign amount 10 against amount 50 gives the rate 50 / 10 = 5 expected in cell 8. The
    // quantity is 0, so the unit price has to stay 0 and not become a division by zero.
    credit.WB = 10;
    CBookRow plain;
    plain.SetFromVoucherLine(h, credit, false);
    EXPECT_EQ(plain.amounts[9], 50.0);
    EXPECT_EQ(plain.amounts[7], 10.0);
    EXPECT_EQ(plain.amounts[8], 5.0) << "rate = amount / foreign amount";
    EXPECT_EQ(plain.amounts[6], 0.0) << "no quantity, no unit price";
    EXPECT_EQ(plain.nFlag, 1);
    CBookRow balance;
    // The last argument selects balance mode: the side is multiplied in, -1 * 50 = -50 in cell 14,
    // and the credit cell 9 stays empty.
    balance.SetFromVoucherLine(h, credit, true);
    EXPECT_EQ(balance.amounts[14], -50.0);
    EXPECT_EQ(balance.amounts[9], 0.0);

    // Each movement is rounded to cents as it is carried.
    CBookRow running;
    CBookRow debit;
    // Half a cent on purpose: the running balance starts at 0 and must become 100.01, not 100.005,
    // so fractions of a cent cannot pile up over many rows.
    debit.amounts[4] = 100.005;
    running.AddMovement(debit);
    EXPECT_NEAR(running.amounts[14], 100.01, 1e-9);

    // Three cells, the last one being the total of those before it: 1.005 + 2.004 = 3.009, stored
    // as 3.01.
    CBookRow columns(3);
    columns.amounts[0] = 1.005;
    columns.amounts[1] = 2.004;
    columns.TotalLastColumn();
    EXPECT_NEAR(columns.amounts[2], 3.01, 1e-9);

    // The test number picks which cells count. Test 0 goes by the amount and ignores the others,
    // test 1 passes although foreign amount and balance are 5, test 3 passes although quantity and
    // balance are 5. A value of 1e-8 counts as zero, and number 7 reports zero whatever the cells
    // hold.
    const struct
    {
        int test;
        double q, f, m;
        bool zero;
    } groups[] = {{0, 1, 1, 0, true}, {0, 0, 0, 1, false}, {1, 1e-8, 5, 5, true}, {2, 0, 0, 1, false},
                  {3, 5, 0, 5, true}, {4, 0, 1e-8, 0, true}, {5, 0, 0, 0.5, false}, {7, 9, 9, 9, true}};
    for (const auto& c : groups) {
        CBookRow r;
        // Group 2 is the balance group, so the values go into cells 10, 12 and 14; group 0 or 1
        // would read other cells.
        r.amounts[10] = c.q;
        r.amounts[12] = c.f;
        r.amounts[14] = c.m;
        EXPECT_EQ(r.IsGroupZero(2, c.test), c.zero) << "test " << c.test;
    }
}

TEST(BookRowTest, OpenItemsKeepTheLatestRowsThatMakeTheBalance)
{
    auto movement = [](double debit, double credit) {
        CBookRow r;
        r.amounts[4] = debit;
        r.amounts[9] = credit;
        return r;
    };
    // The balance is 100 + 200 - 50 = 250. Taken from the newest debit backwards, 200 is covered
    // in full and 50 remains for the older one, which is cut from 100 to 50.
    QList<CBookRow> rows{movement(100, 0), movement(200, 0), movement(0, 50)};
    CBookRow work;
    work.ReduceToOpenItems(rows);
    ASSERT_EQ(rows.size(), 2) << "the credit goes, the oldest debit is cut to what is left";
    EXPECT_NEAR(rows[0].amounts[4], 50, 1e-9);
    EXPECT_NEAR(rows[1].amounts[4], 200, 1e-9);

    // What is left is 0.0005, less than a cent, so the account counts as settled and no row may
    // remain.
    QList<CBookRow> settled{movement(100.0005, 0), movement(0, 100)};
    work.ReduceToOpenItems(settled);
    EXPECT_TRUE(settled.isEmpty());
}

TEST(VoucherLineArrayTest, MergeOrderSplitAndSum)
{
    // Lines merge when account, auxiliary items and side all agree: 30 + 70 becomes 100 in the
    // place of the first. Item 302 differs in the item and the last line in the side, so both stay
    // apart.
    QList<CVoucherLine> lines{MakeLine("1002", 1, 30, "", {"301"}), MakeLine("1002", 1, 70, "", {"301"}),
                              MakeLine("1002", 1, 5, "", {"302"}), MakeLine("1002", -1, 9, "", {"301"})};
    MergeDuplicateVoucherLines(lines);
    EXPECT_EQ(Keys(lines), QStringList({"1002\\301:1:100", "1002\\302:1:5", "1002\\301:-1:9"}));

    // The sort has to be stable: a and c keep their order behind the others. A line with side 0 is
    // not a credit, so d moves forward with b.
    QList<CVoucherLine> order{MakeLine("a", -1, 1), MakeLine("b", 1, 1), MakeLine("c", -1, 1), MakeLine("d", 0, 1)};
    MoveDebitLinesFirst(order);
    QStringList codes;
    for (const CVoucherLine& l : order)
        codes.append(l.KNO);
    EXPECT_EQ(codes, QStringList({"b", "d", "a", "c"}));

    QList<CVoucherLine> entries{MakeLine("1131", 1, 10), MakeLine("1131", 1, 20, "", {"301"}),
                                MakeLine("1131", 1, 30, "", {"302"}), MakeLine("1002", 1, 60)};
    QList<CVoucherLine> summary;
    // Splits the entries in two: lines without auxiliary items go to the summary, one per account,
    // and lines with items stay behind as details. An account already in the summary does not take
    // in the detail amounts at this step, so 1131 still shows 10.
    MergeVoucherLinesByAccount(summary, entries);
    EXPECT_EQ(Keys(summary), QStringList({"1131:1:10", "1002:1:60"}));
    EXPECT_EQ(Keys(entries), QStringList({"1131\\301:1:20", "1131\\302:1:30"}));
    // The detail sum replaces the summary amount: 1131 becomes 20 + 30 = 50, not 60. 1002 has no
    // details and keeps its 60.
    SumSummaryLinesFromDetails(summary, entries);
    EXPECT_EQ(Keys(summary), QStringList({"1131:1:50", "1002:1:60"}));

    // The plain 1131 line goes because another line of 1131 carries an item; 1001 has no such
    // line, so its plain line stays.
    QList<CVoucherLine> plain{MakeLine("1131", 1, 10), MakeLine("1131", 1, 20, "", {"301"}), MakeLine("1001", 1, 3)};
    DropPlainLinesOfDetailedAccounts(plain);
    EXPECT_EQ(Keys(plain), QStringList({"1131\\301:1:20", "1001:1:3"}));

    QList<CVoucherLine> texts{MakeLine("1", 1, 1, "收款"), MakeLine("1", 1, 1, ""), MakeLine("1", 1, 1, ""),
                              MakeLine("1", 1, 1, "付款"), MakeLine("1", 1, 1, "")};
    FillEmptySummaries(texts);
    QStringList summaries;
    for (const CVoucherLine& l : texts)
        summaries.append(l.MRY);
    EXPECT_EQ(summaries, QStringList({"收款", "收款", "收款", "付款", "付款"}));
}

TEST(VoucherLineArrayTest, CodeListConditions)
{
    const struct
    {
        // Codes of this length or shorter are dropped: with 1, the list 3;301 keeps 301 and the
        // bare group digit 3 names nothing.
        int min;
        const char* values;
        // Chooses what goes in front: 0 nothing, 1 Where, 2 And. A list with no usable code gives
        // an empty text without the keyword, so it can be appended to a statement as it is.
        int kind;
        // True also matches the codes below: a Like pattern plus a range whose upper end is the
        // code with its last digit raised, 1001 to below 1002. False asks for equality.
        bool prefix;
        // The \a and \b in the expected patterns are C++ escapes, so control characters 7 and 8
        // stand around the asterisk. The quote in O'B has to come out doubled, or it would end the
        // SQL literal.
        const char* expected;
    } cases[] = {
        {0, " 1001 ;\t1002\n", 0, true,
         "((KNO Like '1001\a*\b' And KNO>='1001' And KNO<'1002') Or (KNO Like '1002\a*\b' And KNO>='1002' And KNO<'1003'))"},
        {0, "1001", 0, false, "KNO='1001'"},
        {0, "1001", 1, false, " Where KNO='1001'"},
        {0, "1001", 2, false, " And KNO='1001'"},
        {0, " ; ;", 1, true, ""},
        {1, "3;301", 0, false, "KNO='301'"},
        {0, "O'B", 0, false, "KNO='O''B'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BuildCodeListCondition(c.min, QStringLiteral("KNO"), QString::fromUtf8(c.values), c.kind, c.prefix),
                  QString::fromUtf8(c.expected))
            << c.values;
}

// Adds nothing to the fixture but a suite name of its own, which the back-end instantiation
// further down refers to.
class VoucherLinesDbTest : public VoucherRowsTest
{
};

TEST_P(VoucherLinesDbTest, StoredFormRowsAndTheOneTransaction)
{
    CLedgerBookContext ctx(Db(), 1);
    ctx.m_header.Clear();
    ctx.m_header.TT = QStringLiteral("200803");
    ctx.m_header.T = QStringLiteral("20080305");
    ctx.m_header.CER = QStringLiteral("记0001");
    ctx.m_header.OPP = QStringLiteral("101");
    // The voucher balances: 50 + 60 on the debit side against 110. The 50 on 1131 is the total
    // that the two non-zero details, 20 and 30, split up.
    QList<CVoucherLine> main{MakeLine("1131", 1, 50), MakeLine("100202", 1, 60), MakeLine("1001", 1, 0),
                             MakeLine("5101", -1, 110)};
    QList<CVoucherLine> details{MakeLine("1131", 1, 20, "x", {"301", "", "501"}),
                                MakeLine("1131", 1, 30, "x", {"302", "", "501"}),
                                MakeLine("1131", 1, 0, "x", {"301", "", "501"}), MakeLine("1001", 1, 4)};
    QString message;
    ASSERT_TRUE(ctx.SaveVoucherWithLines(true, QString(), QString(), main, details, {}, &message)) << message.toStdString();
    QStringList lists[5];
    // Reads the rows in line order. rtrim is needed because fixed-width character columns may
    // return their values padded with blanks.
    ASSERT_EQ(Db()->QueryStringColumns(
                  QStringLiteral("Select RN,rtrim(KNO),rtrim(K0),MY,rtrim(DZ) From CWBOOK1 Where rtrim(OPNO)='101' Order By RN"),
                  QString(), QVariantList(), lists, 5),
              5)
        << "the zero main line and the zero and plain details are not written";
    // Main lines come first, then details, and the numbers run from 0 to 4 without gaps although
    // three of the lines handed in were skipped.
    EXPECT_EQ(lists[1], QStringList({"1131", "100202", "5101", "1131", "1131"}));
    EXPECT_EQ(lists[2], QStringList({"", "", "", "301", "302"}));
    QList<double> amounts;
    for (const QString& v : lists[3])
        amounts.append(TextToDouble(v));
    // The 1131 main line is stored with 0 because its details carry the money. The debit side
    // still adds up to 60 + 20 + 30 = 110; storing 50 here as well would count 1131 twice in every
    // sum over the book.
    EXPECT_EQ(amounts, QList<double>({0, 60, 110, 20, 30}));
    EXPECT_EQ(lists[4], QStringList({"3", "3", "3", "3", "3"}));
    EXPECT_EQ(lists[0], QStringList({"0", "1", "2", "3", "4"}));

    // A failing line write takes the directory row with it.
    ASSERT_TRUE(Db()->DropTables(QStringLiteral("CWBOOK1")));
    ctx.m_header.CER = QStringLiteral("记0002");
    // The expected prompt is queued before the call that raises it.
    Prompt().ExpectMessage(QStringLiteral("执行下列SQL语句时出错"), IDOK);
    EXPECT_FALSE(ctx.SaveVoucherWithLines(true, QString(), QString(), {MakeLine("1001", 1, 5), MakeLine("5101", -1, 5)},
                                          {}, {}, &message));
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWDIR1 Where CER='记0002'")), 0);

    // The cash-flow lines of book 2 write nothing.
    CLedgerBookContext two(Db(), 2);
    two.m_lines = {MakeLine("101", 1, 5)};
    // True together with an empty table: writing nothing for these lines is a success, so a caller
    // does not give up the voucher because of it.
    EXPECT_TRUE(two.InsertAllLines(true));
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWBOOK2")), 0);
}

// The checks on what the book holds are judged after the voucher's rows went to the book
// with its directory row: a refusal leaves none of them, also inside a caller's transaction
// that goes on and commits.
TEST_P(VoucherLinesDbTest, ARefusalOnTheBooksValuesLeavesNoRowOfTheVoucher)
{
    // The neighbour the order checks compare with: number 5 on the 10th. 记0003 on the 12th is
    // later with a smaller number, and 记0009 on the 1st is earlier with a larger one, so both
    // break the order of dates and numbers. 记0008 on the 12th fits, which leaves the flag or the
    // closed month as the reason for refusal.
    Voucher("200803", "20080310", "记0005", "1001", 7);
    struct Case
    {
        const char* t;
        const char* cer;
        int flag;
        bool closed;
        const char* message;
    };
    // The first message stops before its last digit because the highest earlier number differs
    // between the passes: 记0005 alone, but 记0006 once the caller's transaction has stored that
    // voucher. The word 转 is not among the categories of the fixture.
    const Case cases[] = {
        {"20080312", "记0003", 0, false, "之前的凭证号已排到“记000"},
        {"20080301", "记0009", 0, false, "之后的凭证号最小的是“记0005”"},
        {"20080312", "转0001", 0, false, "凭证分类字不存在！"},
        {"20080312", "记0008", 7, false, "凭证标志数未被定义！"},
        {"20080312", "记0008", 0, true, "本月已作月结！"},
    };
    // Counts the rows of one number. The table name is put into the text because SQL cannot bind
    // it; the number is bound.
    auto count = [&](const char* table, const char* cer) {
        return Db()->QueryInt(QStringLiteral("Select Count(*) From %1 Where CER=?").arg(QString::fromLatin1(table)),
                              QString(), {QString::fromUtf8(cer)});
    };
    const QList<CVoucherLine> lines{MakeLine("1001", 1, 5), MakeLine("5101", -1, 5)};
    // The second pass runs the same cases inside a transaction opened here, where a refused save
    // must take back its own rows without ending the caller's work.
    for (const bool inTransaction : {false, true}) {
        ASSERT_TRUE(!inTransaction || Db()->BeginTrans());
        CLedgerBookContext ctx(Db(), 1);
        QString message;
        // A good voucher stored first in the same transaction. If a later refusal rolled back the
        // whole transaction, 记0006 would be missing at the end.
        if (inTransaction) {
            ctx.m_header.Clear();
            ctx.m_header.TT = QStringLiteral("200803");
            ctx.m_header.T = QStringLiteral("20080310");
            ctx.m_header.CER = QStringLiteral("记0006");
            ASSERT_TRUE(ctx.SaveVoucherWithLines(true, QString(), QString(), lines, {}, {}, &message))
                << message.toStdString();
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.cer << " " << c.message << (inTransaction ? " in a transaction" : ""));
            if (c.closed) {
                // Closes March for this case alone; the month is opened again below, so the order
                // of the cases does not matter.
                ASSERT_TRUE(Db()->Execute(QStringLiteral("Update SysTab Set MM=3")));
            }
            ctx.m_header.Clear();
            ctx.m_header.TT = QStringLiteral("200803");
            ctx.m_header.T = QString::fromLatin1(c.t);
            ctx.m_header.CER = QString::fromUtf8(c.cer);
            ctx.m_header.bz = c.flag;
            // Cleared so that the check below cannot pass on the text of the case before.
            message.clear();
            EXPECT_FALSE(ctx.SaveVoucherWithLines(true, QString(), QString(), lines, {}, {}, &message));
            EXPECT_TRUE(message.contains(QString::fromUtf8(c.message))) << message.toStdString();
            // Read on the same connection, so inside the transaction leftover rows would show here
            // before any commit.
            EXPECT_EQ(count("CWDIR1", c.cer), 0);
            EXPECT_EQ(count("CWBOOK1", c.cer), 0);
            if (c.closed) {
                ASSERT_TRUE(Db()->Execute(QStringLiteral("Update SysTab Set MM=0")));
            }
        }
        // The commit matters: rows that were merely waiting for a rollback would become permanent
        // here and show up in the totals below.
        ASSERT_TRUE(!inTransaction || Db()->CommitTrans());
    }
    EXPECT_EQ(count("CWBOOK1", "记0006"), 2);
    // Two vouchers of two lines each, 记0005 from the start and 记0006 from the transaction pass;
    // none of the ten refused saves adds a row.
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWBOOK1")), 4);
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWDIR1")), 2);
}

TEST_P(VoucherLinesDbTest, RepeatedTextsBlankedAndRestoredAndOrdinaryAccountsKept)
{
    CLedgerBookContext ctx(Db(), 1);
    ctx.m_lines = {MakeLine("1131", 1, 1, "收款", {"301", "", "501"}), MakeLine("1001", 1, 1, "收款"),
                   MakeLine("1131", 1, 2, "收款", {"301", "", "501"}), MakeLine("1131", 1, 3, "付款", {"302", "", "501"}),
                   MakeLine("1131", -1, 6, "收款", {"301", "", "501"})};
    const QList<CVoucherLine> before = ctx.m_lines;
    // One list of names per auxiliary column, parallel to the lines. Blanking and filling change
    // these together with the codes, so the two must stay the same length.
    QStringList display[5];
    for (int k = 0; k < 5; ++k) {
        for (const CVoucherLine& l : before)
            display[k].append(l.K[k].isEmpty() ? QString() : QStringLiteral("名") + l.K[k]);
    }
    const QStringList shown0 = display[0];
    ctx.BlankRepeatedLineTexts(display);
    EXPECT_TRUE(ctx.m_lines[2].MRY.isEmpty());
    EXPECT_TRUE(ctx.m_lines[2].K[0].isEmpty());
    EXPECT_TRUE(display[0][2].isEmpty());
    EXPECT_EQ(ctx.m_lines[3].K[0], QStringLiteral("302"));
    EXPECT_TRUE(ctx.m_lines[3].K[2].isEmpty());
    EXPECT_EQ(ctx.m_lines[4].MRY, QStringLiteral("收款")) << "the credit side is a group of its own";
    // Filling must be the exact inverse of blanking. Were a line filled from the wrong side or
    // account, it would be saved under another item, so each line is compared with the copy taken
    // before.
    ctx.FillRepeatedLineTexts(display);
    for (int i = 0; i < before.size(); ++i) {
        EXPECT_EQ(ctx.m_lines[i].MRY, before[i].MRY) << i;
        EXPECT_TRUE(ctx.m_lines[i].IsSameAccount(before[i])) << i;
    }
    EXPECT_EQ(display[0], shown0);

    CCwPrj bank = Load(1, QStringLiteral("1002"));
    // Makes 1002 a special account. Of the three lines below, 1002 goes for this property and 9999
    // because it is not in the chart; the return value is the number of lines kept.
    bank.SetProperty(0, 2);
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update CWPRG10 Set LB=? Where KNO='1002'"), QString(),
                              {bank.Text(CCwPrj::kProperties)}));
    ctx.m_lines = {MakeLine("1001", 1, 1), MakeLine("1002", 1, 1), MakeLine("9999", 1, 1)};
    EXPECT_EQ(ctx.KeepOrdinaryAccountLines(), 1);
    EXPECT_EQ(ctx.m_lines[0].KNO, QStringLiteral("1001"));
}

// The TEST_P bodies of a suite run only when the suite is instantiated; the plain TEST cases above
// need no database and no instantiation.
KX_INSTANTIATE_BACKENDS(VoucherLinesDbTest);

// ===== Renumbering =============================================================================

class RenumberTest : public VoucherRowsTest
{
protected:
    // The numbers in date order, then by number, so a correct renumbering of one category reads as
    // an ascending list.
    QString Numbers(const char* table = "CWDIR1")
    {
        return Column(QStringLiteral("Select rtrim(CER) From %1 Order By T,CER").arg(QString::fromLatin1(table)));
    }
};

TEST_P(RenumberTest, AMonthInDateOrderWithItsReport)
{
    RegisterReferences();
    // By date the March 记 vouchers stand as 0005, 0001, 0002, so the plan is 0005 to 0001, 0001 to
    // 0002 and 0002 to 0003. The differing amounts 10, 50 and 20 identify the vouchers once the
    // numbers have changed.
    Voucher("200803", "20080305", "记0001", "1001", 10);
    Voucher("200803", "20080302", "记0005", "1001", 50);
    Voucher("200803", "20080309", "记0002", "1001", 20);
    Voucher("200803", "20080309", "收0001", "1001", 7);
    Voucher("200804", "20080401", "记0003", "1001", 7);
    Voucher("200803", "20080320", "收款0001", "1001", 7);
    // References in two other tables: XREF through the registered module, CWBOOKC as a table of
    // the book itself. Both must follow their voucher, 0005 to 0001 here and 0002 to 0003 below.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into XREF(P,N) Values('200803','记0005')")));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into CWBOOKC(HDO,TT,CER,KNO,MK,ye,jc,F,MY) "
                                             "Values('','200803','记0002','0101','0','1','0',1,20)")));
    CLedgerBookContext ctx(Db(), 1);
    QString report;
    QString message;
    // A bare category word with shift 0 renumbers the month from 1. The result is the number of
    // vouchers whose number changed, and -1 means refused.
    EXPECT_EQ(ctx.ChangeVoucherNumbers(false, QStringLiteral("200803"), QStringLiteral("记"), QString(), 0, &report,
                                       &message),
              3)
        << message.toStdString();
    // The report has a row per moved voucher, in date order, with the new number last and padded
    // with blanks.
    const QStringList rows = report.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_TRUE(rows[0].contains(QStringLiteral("记0005")) && rows[0].endsWith(QStringLiteral("记0001    ")));
    EXPECT_TRUE(rows[1].contains(QStringLiteral("记0001")) && rows[1].endsWith(QStringLiteral("记0002    ")));
    EXPECT_TRUE(rows[0].contains(QStringLiteral("2008年03月")));
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(CER) From CWDIR1 Where TT='200803' And MK='0' And CER Like '记%' Order By T")),
              QStringLiteral("记0001,记0002,记0003"));
    // 0001 is an old number and a new one in the same plan. Updating voucher by voucher without
    // keeping them apart would merge the lines of 50 with those of 10, and this sum would be 60.
    EXPECT_EQ(Db()->QueryDoubleAndCount(QStringLiteral("Sum(MY) From CWBOOK1 Where CER='记0001' And F=1")), 50.0)
        << "the lines moved with their voucher";
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(CER) From CWBOOKC")), QStringLiteral("记0003"));
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(N) From XREF")), QStringLiteral("记0001"));
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(CER) From CWDIR1 Where CER Like '收%' Order By CER")),
              QStringLiteral("收0001,收款0001"));

    // Nothing moves a second time; a category word that begins another takes only its own.
    report.clear();
    // The numbers already follow the dates, so the plan is empty and the result is 0, not an
    // error.
    EXPECT_EQ(ctx.ChangeVoucherNumbers(false, QStringLiteral("200803"), QStringLiteral("记"), QString(), 0, &report,
                                       &message),
              0);
    EXPECT_EQ(ctx.ChangeVoucherNumbers(false, QStringLiteral("200803"), QStringLiteral("收"), QString(), 0, &report,
                                       &message),
              0);
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(CER) From CWDIR1 Where CER Like '收%' Order By CER")),
              QStringLiteral("收0001,收款0001"));
}

TEST_P(RenumberTest, ShiftsAndRefusedPlansChangeNothing)
{
    for (const char* n : {"记0001", "记0002", "记0003", "记0004"})
        Voucher("200803", "20080305", n, "1001", 1);
    CLedgerBookContext ctx(Db(), 1);
    QString message;
    const QString before = Numbers();
    // Three plans that must fail before anything is written: 3 - 3 = 0 lies below 1; 3 - 1 = 2 is
    // held by a voucher that does not move; 2 + 9998 = 10000 no longer fits four digits.
    const struct
    {
        const char* from;
        int shift;
        const char* reason;
    } refused[] = {{"记0003", -3, "小于1"}, {"记0003", -1, "重复"}, {"记0002", 9998, "超过9999"}};
    for (const auto& c : refused) {
        message.clear();
        EXPECT_EQ(ctx.ChangeVoucherNumbers(false, QStringLiteral("200803"), QString::fromUtf8(c.from), QString(), c.shift,
                                           nullptr, &message),
                  -1);
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.reason))) << message.toStdString();
        EXPECT_EQ(Numbers(), before);
        // A refused plan may not leave any line under a number ending in x either.
        EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWBOOK1 Where CER Like '%x'")), 0);
    }
    // A start number with a shift moves that voucher and the later ones: 3 becomes 5, 4 becomes 6,
    // while 1 and 2 stay. The old and new numbers do not overlap here.
    EXPECT_EQ(ctx.ChangeVoucherNumbers(false, QStringLiteral("200803"), QStringLiteral("记0003"), QString(), 2, nullptr,
                                       &message),
              2)
        << "the count of moved vouchers, whether or not a report is asked for";
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(CER) From CWDIR1 Order By CER")),
              QStringLiteral("记0001,记0002,记0005,记0006"));
    EXPECT_EQ(Column(QStringLiteral("Select Distinct rtrim(CER) From CWBOOK1 Order By 1")),
              QStringLiteral("记0001,记0002,记0005,记0006"));

    // The shorter list lacks a right that the fixture had granted. The shift of -2 itself would be
    // possible, as 3 and 4 are free again, so the missing right is the sole reason for the
    // refusal.
    GrantRights({"0112"});
    EXPECT_EQ(ctx.ChangeVoucherNumbers(false, QStringLiteral("200803"), QStringLiteral("记0005"), QString(), -2,
                                       nullptr, &message),
              -1);
    EXPECT_EQ(message, QStringLiteral("当前操作员没有此项功能的操作权限！"));
}

TEST_P(RenumberTest, AYearByMonthsUnderTheWriteLockAndOneSequencePerYear)
{
    // Gives RenumberVouchers a lock table to work with; the check below that no write lock is held
    // shows that it lets go of the lock at the end.
    ASSERT_TRUE(Db()->CreateLockTable());
    // With a sequence per month and category, three vouchers start again at 1: 记0004 in March,
    // 记0002 in April and 收0009 in April. That is the count of 3.
    Voucher("200803", "20080305", "记0004", "1001", 1);
    Voucher("200804", "20080405", "记0002", "1001", 1);
    Voucher("200804", "20080406", "收0009", "1001", 1);
    CLedgerBookContext ctx(Db(), 1);
    QString report;
    QString message;
    EXPECT_EQ(ctx.RenumberVouchers(QStringLiteral("2008"), QString(), &report, &message), 3) << message.toStdString();
    EXPECT_EQ(Numbers(), QStringLiteral("记0001,记0001,收0001"));
    EXPECT_TRUE(report.startsWith(QStringLiteral("重排前后凭证号码对照表(")));
    const QStringList lines = report.split(u'\n');
    // The rule is measured in GBK bytes, where a Chinese character takes two, so that it matches
    // the title in a fixed-width print; the character count would make it too short.
    EXPECT_EQ(lines[1], QString(GbkLength(lines[0]), u'=')) << "a rule as wide as the title";
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("单位")));
    EXPECT_FALSE(Db()->HoldsWriteLock());

    // Switches the book to one sequence through the year. March keeps 记0001 and April's 记0001
    // becomes 记0002, so exactly one voucher moves; 收0001 is already first in its category.
    ASSERT_TRUE(SetLedgerParam(Db(), 1, 0, 1, &message)) << message.toStdString();
    EXPECT_EQ(ctx.RenumberVouchers(QStringLiteral("2008"), QString(), nullptr, &message), 1);
    EXPECT_EQ(Numbers(), QStringLiteral("记0001,记0002,收0001")) << "through the year in one sequence";
}

TEST_P(RenumberTest, StepsWithinTheCategory)
{
    Voucher("200803", "20080305", "收0001", "1001", 1);
    Voucher("200803", "20080305", "收款0001", "1001", 1);
    Voucher("200803", "20080306", "记0001", "1001", 1);
    Voucher("200804", "20080401", "收0002", "1001", 1);
    CLedgerBookContext ctx(Db(), 1);
    CVoucherHeader h;
    h.TT = QStringLiteral("200803");
    h.CER = QStringLiteral("收0001");
    h.HDO.clear();
    QString message;
    // The step passes over 收款0001, which belongs to another category, and crosses into April to
    // reach 收0002. The header is updated in place, so the next call continues from there.
    ASSERT_TRUE(ctx.MoveToAdjacentVoucher(h, true, &message));
    EXPECT_EQ(h.CER, QStringLiteral("收0002"));
    EXPECT_FALSE(ctx.MoveToAdjacentVoucher(h, true, &message));
    EXPECT_EQ(message, QStringLiteral("已经是最后一张了！"));
    ASSERT_TRUE(ctx.MoveToAdjacentVoucher(h, false, &message));
    EXPECT_EQ(h.CER, QStringLiteral("收0001"));
    // Without a message pointer the text goes to the user as a prompt, so it has to be expected.
    // The header must stay on the current voucher after a failed step.
    Prompt().ExpectMessage(QStringLiteral("已经是最前一张了！"), IDOK);
    EXPECT_FALSE(ctx.MoveToAdjacentVoucher(h, false));
    EXPECT_EQ(h.CER, QStringLiteral("收0001"));
}

// A public voucher is seen in every unit: no unit's pass may give it a number another unit's
// voucher holds, nor give a unit's voucher one a public voucher holds.
TEST_P(RenumberTest, NumbersStayUniqueInEveryScopeThatSeesThePublicVouchers)
{
    Voucher("200803", "20080301", "记0002", "1001", 1);       // public
    Voucher("200803", "20080305", "记0003", "1001", 3, "01");
    Voucher("200803", "20080306", "记0001", "1001", 5, "02");
    CLedgerBookContext ctx(Db(), 1);
    QString message;
    // Grouping folds the two lines of a voucher into one row, so the same query gives comparable
    // text for the directory and the line table.
    const QString byUnit = QStringLiteral("Select rtrim(HDO)||':'||rtrim(CER) From %1 Group By HDO,CER Order By HDO,CER");
    // Unit 01 would give the public voucher 记0001, which unit 02 sees beside its own 记0001.
    EXPECT_EQ(ctx.ChangeVoucherNumbers(false, QStringLiteral("200803"), QStringLiteral("记"), QStringLiteral("01"), 0,
                                       nullptr, &message),
              -1);
    EXPECT_TRUE(message.contains(QStringLiteral("记0001")) && message.contains(QStringLiteral("重复")))
        << message.toStdString();
    EXPECT_EQ(Column(byUnit.arg(QStringLiteral("CWDIR1"))), QStringLiteral(":记0002,01:记0003,02:记0001"));
    EXPECT_EQ(Column(byUnit.arg(QStringLiteral("CWBOOK1"))), QStringLiteral(":记0002,01:记0003,02:记0001"));
    // Unit 02 moves its own 记0001 out of the way in the same plan; then unit 01 may hold the
    // number unit 02 holds, as no scope sees both.
    message.clear();
    // Unit 02 sees the public voucher of the 1st and its own of the 6th: 0002 becomes 0001 and
    // 0001 becomes 0002. They swap numbers within one plan, so neither blocks the other.
    EXPECT_EQ(ctx.ChangeVoucherNumbers(false, QStringLiteral("200803"), QStringLiteral("记"), QStringLiteral("02"), 0,
                                       nullptr, &message),
              2)
        << message.toStdString();
    // The public voucher already has 0001, so unit 01 moves just its own voucher from 0003 to
    // 0002, the same number unit 02 now holds.
    EXPECT_EQ(ctx.ChangeVoucherNumbers(false, QStringLiteral("200803"), QStringLiteral("记"), QStringLiteral("01"), 0,
                                       nullptr, &message),
              1)
        << message.toStdString();
    EXPECT_EQ(Column(byUnit.arg(QStringLiteral("CWDIR1"))), QStringLiteral(":记0001,01:记0002,02:记0002"));
    EXPECT_EQ(Column(byUnit.arg(QStringLiteral("CWBOOK1"))), QStringLiteral(":记0001,01:记0002,02:记0002"));
    EXPECT_EQ(Db()->QueryDoubleAndCount(QStringLiteral("Sum(MY) From CWBOOK1 Where HDO='02' And F=1")), 5.0);
}

// The directory's renumbering of a whole month moves the plans of several units and categories
// together; the books must end as after one unit's and category's pass after another, public
// vouchers (seen in every unit) included.
TEST_P(RenumberTest, AMonthOfSeveralUnitsEndsAsOnePassAfterAnother)
{
    ASSERT_TRUE(CKxDw().CreateTable(Db(), 0));
    for (const char* code : {"01", "02"})
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into KXDW(KNO,NA) Values(?,?)"), QString(),
                                  {QString::fromLatin1(code), QString::fromLatin1(code)}));
    // Fills the process-wide unit list from the table just written; the test empties it again at
    // its end so that later tests do not find these units.
    ASSERT_EQ(CKxDw().SelectRecords(Db(), 0, QString(), QString(), &KxTabState().Units()), 2);
    // In 收, unit 01's pass takes the public voucher from 0009 to 0002, behind its own of the 5th.
    // Unit 02 has two earlier vouchers, so its pass takes the public one from 0002 to 0003. It
    // moves twice and counts twice in the total.
    const struct
    {
        const char* date;
        const char* number;
        const char* unit;
    } vouchers[] = {
        // 记: a public voucher, first in date, that keeps one number in both units' sequences
        {"20080301", "记0007", ""}, {"20080310", "记0001", "01"}, {"20080302", "记0002", "01"},
        {"20080303", "记0005", "02"}, {"20080309", "记0004", "02"},
        // 收: a public voucher that moves in each unit's pass
        {"20080305", "收0002", "01"}, {"20080304", "收0001", "02"}, {"20080302", "收0003", "02"},
        {"20080308", "收0009", ""},
        // 收款: two units' plans that move together, their numbers crossing
        {"20080301", "收款0003", "01"}, {"20080302", "收款0001", "01"}, {"20080301", "收款0002", "02"},
        {"20080305", "收款0009", "02"}};
    for (const auto& v : vouchers)
        Voucher("200803", v.date, v.number, "1001", 1, v.unit);
    // The date is added because the numbers change hands; it shows which voucher ended up with
    // which number, which number and unit alone would not.
    const QString byUnit =
        QStringLiteral("Select rtrim(HDO)||':'||rtrim(CER)||':'||rtrim(T) From %1 Group By HDO,CER,T Order By HDO,CER");
    CLedgerBookContext ctx(Db(), 1);
    QString message;
    // One pass after another, undone afterwards.
    QString sequential;
    int moved = 0;
    {
        // The transaction object is never committed and leaves scope at the end of the block,
        // which undoes these passes and gives the combined run the same starting point.
        CKxTransaction tx(Db());
        ASSERT_TRUE(tx.IsActive());
        // Category outside, unit inside. The order matters: a public voucher's final number is the
        // one given by the last unit's pass.
        for (const char* word : {"记", "收", "收款"}) {
            for (const char* unit : {"01", "02"}) {
                const int n = ctx.ChangeVoucherNumbers(false, QStringLiteral("200803"), QString::fromUtf8(word),
                                                       QString::fromLatin1(unit), 0, nullptr, &message);
                ASSERT_GE(n, 0) << message.toStdString();
                moved += n;
            }
        }
        // Has to be read before the block ends, while the renumbered state still exists.
        sequential = Column(byUnit.arg(QStringLiteral("CWDIR1")));
        EXPECT_EQ(Column(byUnit.arg(QStringLiteral("CWBOOK1"))), sequential);
    }
    // If the rollback had not worked, the run below would find everything in place and the
    // comparison would prove nothing.
    ASSERT_NE(sequential, Column(byUnit.arg(QStringLiteral("CWDIR1")))) << "undone";
    QString report;
    // Empty category and unit mean all of them. The result must equal the sum over the separate
    // passes, so both moves of a public voucher are counted here too.
    EXPECT_EQ(ctx.RenumberVoucherClass(QStringLiteral("200803"), QString(), QString(), &report, &message), moved)
        << message.toStdString();
    EXPECT_EQ(Column(byUnit.arg(QStringLiteral("CWDIR1"))), sequential);
    EXPECT_EQ(Column(byUnit.arg(QStringLiteral("CWBOOK1"))), sequential);
    EXPECT_EQ(report.split(u'\n', Qt::SkipEmptyParts).size(), 4 + moved) << "heading, rule, column heads, rows";
    KxTabState().Units().RemoveAll();
}

KX_INSTANTIATE_BACKENDS(RenumberTest);

// ===== Journal rows =============================================================================

class JournalRowsTest : public VoucherRowsTest
{
};

TEST_P(JournalRowsTest, AccountRowsKeepOtherSideAndGeneratedRows)
{
    auto row = [&](const char* t, const char* kno, double my, const char* dz, const char* ly = "0", const char* dh = "",
                   const char* cer = "") {
        // RowSpec keeps bare pointers, so the period text needs a named string that lives until
        // Row has bound it; a temporary would be gone by then.
        const std::string tt = std::string(t).substr(0, 6);
        RowSpec r{tt.c_str(), t, cer, kno, 1, my};
        r.dz = dz;
        r.ly = ly;
        r.dh = dh;
        Row(2, r);
    };
    // For account 102 in March there are rows with DZ 1, 3 and 2 and a generated one with LY 1.
    // The 101 row and the April row lie outside the account or the range.
    row("20080302", "102", 10, "1");
    row("20080303", "10201", 20, "3");
    row("20080304", "102", 30, "2");
    row("20080305", "102", 40, "1", "1", "1118");
    row("20080305", "101", 50, "1");
    row("20080405", "102", 60, "1");
    CLedgerBookContext ctx(Db(), 2);
    const QString dates[2] = {QStringLiteral("20080301"), QStringLiteral("20080331")};
    const QString periods[2] = {QStringLiteral("200803"), QStringLiteral("200803")};
    // Without the other side the DZ 2 row of 30 is left out: 10, 20 and 40 make three rows.
    // Passing true brings it in as the fourth. The sub-account 10201 counts under 102 in both
    // cases.
    EXPECT_EQ(ctx.LoadReconciliationLines(QStringLiteral("102"), dates, false), 3) << "sub-accounts, own side";
    EXPECT_EQ(ctx.LoadReconciliationLines(QStringLiteral("102"), dates, true), 4);

    // Loaded again because the call before left the four-row set in the context, and the save
    // below must match the set without the other side.
    ctx.LoadReconciliationLines(QStringLiteral("102"), dates, false);
    // Edited: the first row changed, the generated row reconciled under a number, a new row.
    ctx.m_lines[0].MY = 11;
    ctx.m_lines[2].DZ = 3;
    ctx.m_headers[2].CER = QStringLiteral("0007");
    // Headers and lines are parallel lists, so a new row needs an entry in both.
    ctx.m_headers.append(ctx.m_headers[0]);
    ctx.m_lines.append(ctx.m_lines[0]);
    ctx.m_lines.last().MY = 5;
    QString message;
    // The flag must be the one used for loading. Saving replaces the rows that such a load covers,
    // and the 30 on the other side, which was not loaded, must survive; it is part of the sum
    // below.
    ASSERT_TRUE(ctx.SaveReconciliationLines(QStringLiteral("102"), dates, periods, false, &message)) << message.toStdString();
    EXPECT_EQ(Db()->QueryDoubleAndCount(QStringLiteral("Sum(MY) From CWBOOK2 Where KNO Like '102%' And TT='200803'")),
              11.0 + 20 + 30 + 40 + 5);
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWBOOK2 Where LY='1'")), 1);
    // The edited generated row keeps LY 1 and takes the new number and state: 0007 followed by 3.
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(CER)+rtrim(DZ) From CWBOOK2 Where LY='1'")), QStringLiteral("00073"));
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWBOOK2 Where DZ='2'")), 1);

    // The journal of the range: every row is stored posted and as a journal row.
    EXPECT_EQ(ctx.LoadRangeLines(dates), 6);
    ASSERT_TRUE(ctx.SaveRangeLines(dates, periods, &message)) << message.toStdString();
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWBOOK2 Where TT='200803' And (MK<>'4' Or bz<>'1') "
                                            "And LY='0'")),
              0);
    // Six March rows and the April row. A save that inserted without removing the old rows would
    // leave 13.
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWBOOK2")), 7);

    // The reconciled balance before a date: own side only, year-begin rows always.
    RowSpec begin{"200801", "20080101", "", "102", 1, 100};
    begin.ye = "0";
    Row(2, begin);
    // Rows before the 4th count: 100 from the year-begin row, 11 and 5 from the 2nd and 20 from
    // the 3rd, four rows and 136 in all. The row of 30 is on the other side, and the 40 comes
    // later.
    ctx.m_header.T = QStringLiteral("20080304");
    ctx.m_line = MakeLine("102", 1, 0);
    EXPECT_EQ(ctx.SumReconciled(), 4);
    EXPECT_DOUBLE_EQ(ctx.m_line.MY, 100 + 11 + 5 + 20);
    // The one 101 row is dated the 5th, so nothing is found. The amount preset to 9 has to be
    // overwritten with 0, or a caller would take it for a balance.
    ctx.m_line = MakeLine("101", 1, 9);
    EXPECT_EQ(ctx.SumReconciled(), 0);
    EXPECT_EQ(ctx.m_line.MY, 0.0);

    // A range whose year has its own data file is refused.
    QFile next(QDir(m_bookDir.path()).filePath(QStringLiteral("2009.vuz")));
    ASSERT_TRUE(next.open(QIODevice::WriteOnly));
    next.close();
    const QString later[2] = {QStringLiteral("20090101"), QStringLiteral("20090131")};
    const QString laterPeriods[2] = {QStringLiteral("200901"), QStringLiteral("200901")};
    EXPECT_FALSE(ctx.SaveRangeLines(later, laterPeriods, &message));
    EXPECT_TRUE(message.startsWith(QStringLiteral("2009年度的数据文件已经存在")));
}

TEST_P(JournalRowsTest, RangeChecks)
{
    // Bounds are checked before the length: 20060101 to 20080301 is longer than a year too, yet
    // the message is about the start. A range may be a full year, up to 20090228 from 20080301,
    // and one day more is refused.
    const struct
    {
        // Six digits mean a month and are completed in place, a start to its first day and an end
        // to its last: 200801 to 200812 becomes 20080101 to 20081231.
        const char* from;
        const char* to;
        const char* account;
        // 0 accepts, -1 refuses the dates and -2 the account: 102 has a sub-account, 109 is not in
        // the chart, 103 needs an auxiliary item.
        int result;
        const char* message;
        const char* first;
        const char* last;
    } cases[] = {
        {"200801", "200812", "", 0, "", "20080101", "20081231"},
        {"200801", "200901", "", -1, "起止时间跨度超过一年！", "", ""},
        {"20080301", "20090228", "", 0, "", "", ""},
        {"20080301", "20090301", "", -1, "起止时间跨度超过一年！", "", ""},
        {"20060101", "20080301", "", -1, "起始时间向后超界！", "", ""},
        {"20080301", "20120301", "", -1, "终止时间向前超界！", "", ""},
        {"20080301", "20080331", "102", -2, "科目：102不不是末级科目！", "", ""},
        {"20080301", "20080331", "109", -2, "科目：109不存在！", "", ""},
        {"20080301", "20080331", "103", -2, "带辅助核算的科目不能在此处录入账簿内容！", "", ""},
        {"20080301", "20080331", "10201", 0, "", "", ""},
    };
    for (const auto& c : cases) {
        QString range[2] = {QString::fromUtf8(c.from), QString::fromUtf8(c.to)};
        QString periods[2];
        QString message;
        const QString account = QString::fromUtf8(c.account);
        EXPECT_EQ(CheckPeriodRange(Db(), 2, range, periods, &account, &message), c.result) << c.from << " " << c.to;
        EXPECT_EQ(message, QString::fromUtf8(c.message)) << c.from << " " << c.to;
        // An empty entry means the completed dates are not compared in that case.
        if (*c.first) {
            EXPECT_EQ(range[0], QString::fromUtf8(c.first));
            EXPECT_EQ(range[1], QString::fromUtf8(c.last));
        }
    }
}

KX_INSTANTIATE_BACKENDS(JournalRowsTest);

// ===== Sums of a selection ======================================================================

class SelectionSumsTest : public VoucherRowsTest
{
};

TEST_P(SelectionSumsTest, ByLevelBelowThePrefixWithoutTraces)
{
    Voucher("200803", "20080305", "记0001", "10020101", 10);
    Voucher("200803", "20080306", "记0002", "10020102", 20);
    Voucher("200803", "20080307", "记0003", "100202", 40);
    Voucher("200804", "20080407", "记0001", "1001", 80, "01");
    // Gives every directory row the same PN, so the total over a selection shows how many entries
    // were counted.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update CWDIR1 Set PN=2")));
    const int params = Db()->QueryInt(QStringLiteral("Select Count(*) From SysCsTab"));
    CLedgerBookContext ctx(Db(), 1);
    // An entry is period, number and unit joined by underscores, with nothing after the last one
    // for a public voucher. Below the prefix 1002 the amounts gather at the next level: 10 + 20 +
    // 10 = 40 on 100201 and 40 on 100202.
    EXPECT_EQ(ctx.SumSelectedVouchersByAccount(QStringLiteral("200803_记0001_;200803_记0002_;200803_记0003_;"
                                                              "200803_记0001_"),
                                               QStringLiteral("1002")),
              2);
    ASSERT_EQ(ctx.m_lines.size(), 2);
    EXPECT_EQ(ctx.m_lines[0].KNO, QStringLiteral("100201"));
    EXPECT_DOUBLE_EQ(ctx.m_lines[0].MY, 40) << "the voucher listed twice counts twice";
    EXPECT_EQ(ctx.m_lines[1].KNO, QStringLiteral("100202"));
    // Four entries of 2 each; the repeated voucher adds its PN again, as it does its amounts.
    EXPECT_EQ(ctx.m_header.PN, 8);

    // The last entry names a unit that has no such voucher and adds nothing. Without a prefix the
    // sums stand at the first level: 80 on 1001, 10 on 1002 and 80 + 10 = 90 of credits on 5101.
    EXPECT_EQ(ctx.SumSelectedVouchersByAccount(QStringLiteral("200803_记0001_;200804_记0001_01;200804_记0001_02"),
                                               QString()),
              3);
    EXPECT_EQ(ctx.m_lines[0].KNO, QStringLiteral("1001"));
    EXPECT_DOUBLE_EQ(ctx.m_lines[0].MY, 80);
    EXPECT_EQ(ctx.m_lines[2].KNO, QStringLiteral("5101"));
    EXPECT_DOUBLE_EQ(ctx.m_lines[2].NU, 90) << "credits in the quantity field";

    EXPECT_EQ(ctx.SumSelectedVouchersByAccount(QString(), QString()), 0);
    EXPECT_EQ(ctx.m_header.PN, 0);
    // The selection must leave neither parameter rows nor its work table behind.
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From SysCsTab")), params);
    EXPECT_FALSE(Db()->TableExists(QStringLiteral("KxCerSel")));
}

KX_INSTANTIATE_BACKENDS(SelectionSumsTest);

// ===== Year-begin balances ======================================================================

class YearBeginTest : public VoucherRowsTest
{
};

TEST_P(YearBeginTest, SavedAgainstEarlierYearsClearedAndRefused)
{
    // A row from 2006 makes the opening balance of 2008 partly history: it already accounts for 30
    // of whatever balance is entered.
    RowSpec old{"200605", "20060510", "记0001", "1001", 1, 30};
    Row(1, old);
    CLedgerBookContext ctx(Db(), 1);
    ctx.m_line = MakeLine("1001", 1, 100);
    // The stored row holds the difference, 100 - 30 = 70, and is dated to the start of 2006, the
    // year of the oldest row, so it stands before all history. Summing again finds both rows and
    // returns the 100 that was entered.
    EXPECT_EQ(ctx.SaveYearBeginBalance(nullptr), 1);
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(TT)+rtrim(T)+rtrim(MRY) From CWBOOK1 Where ye='0'")),
              QStringLiteral("20060120060101    年初余额"));
    EXPECT_DOUBLE_EQ(Db()->QueryDoubleAndCount(QStringLiteral("MY From CWBOOK1 Where ye='0'")), 70);
    ctx.m_line = MakeLine("1001", 0, 0);
    EXPECT_EQ(ctx.SumYearBeginBalance(nullptr), 2);
    EXPECT_DOUBLE_EQ(ctx.m_line.MY, 100);

    // A credit balance on a replaced row keeps the row's side.
    ctx.m_line = MakeLine("1001", -1, 20);
    EXPECT_EQ(ctx.SaveYearBeginBalance(nullptr), 1);
    EXPECT_DOUBLE_EQ(Db()->QueryDoubleAndCount(QStringLiteral("F*MY From CWBOOK1 Where ye='0'")), -50);
    // The history alone already gives 30, so the difference is 0 and the row is removed instead of
    // being stored with no amount.
    ctx.m_line = MakeLine("1001", 1, 30);
    EXPECT_EQ(ctx.SaveYearBeginBalance(nullptr), 0) << "zero: cleared";
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWBOOK1 Where ye='0'")), 0);

    // In turn: 1002 has sub-accounts; 9999 does not exist; group 5's place holds a bare 3; group
    // 3's place holds the group digit instead of an item; the item of group 5 is missing.
    const struct
    {
        const char* kno;
        std::initializer_list<const char*> aux;
    } refused[] = {{"1002", {}}, {"9999", {}}, {"1131", {"301", "", "3"}}, {"1131", {"3", "", "501"}}, {"1131", {"301"}}};
    for (const auto& c : refused) {
        ctx.m_line = MakeLine(c.kno, 1, 5, "", c.aux);
        EXPECT_EQ(ctx.SaveYearBeginBalance(nullptr), -1) << ctx.m_line.GetKeyText().toStdString();
    }
    ctx.m_line = MakeLine("1131", 1, 5, "", {"301", "", "501"});
    EXPECT_EQ(ctx.SaveYearBeginBalance(nullptr), 1);
    // The single row is the complete combination just saved, which also shows that the five
    // refused ones wrote nothing.
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWBOOK1 Where ye='0'")), 1);

    // The line asks for 1131 without items and gets them from the stored row, item 501 of group 5
    // in K[2] among them.
    ctx.m_line = MakeLine("1131", 1, 0);
    EXPECT_EQ(ctx.LoadYearBeginLine(nullptr, true), 1);
    EXPECT_EQ(ctx.m_line.K[2], QStringLiteral("501"));
    CVoucherLine bank = MakeLine("1001", 1, 0);
    ctx.m_line = bank;
    EXPECT_EQ(ctx.SumBalance(nullptr, QStringLiteral("200803"), false), 1) << "the 2006 row";

}

TEST_P(YearBeginTest, MisplacedRowsListedAndDeletionAsked)
{
    AddUnits({{"01", "总部"}});
    RowSpec parent{"200801", "20080101", "", "1002", 1, 10};
    parent.ye = "0";
    Row(1, parent);
    RowSpec child{"200801", "20080101", "", "10020101", 1, 20};
    child.ye = "0";
    Row(1, child);
    CLedgerBookContext ctx(Db(), 1);
    // Seen from 100201, one row sits on its ancestor 1002 and the other on its descendant
    // 10020101; both count as misplaced.
    ctx.m_line = MakeLine("100201", 1, 0);
    QString shown;
    EXPECT_EQ(ctx.CheckYearBeginAccounts(nullptr, &shown), 2);
    EXPECT_TRUE(shown.contains(QStringLiteral("1002\t\t10\n"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("10020101\t\t20\n")));
    // The check also removes the rows it lists, so the text in shown is the record of what went.
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWBOOK1")), 0);

    Row(1, parent);
    Voucher("200705", "20070501", "记0001", "1001", 3);
    Voucher("200805", "20080501", "记0001", "1001", 3);
    QString target;
    // Three of the five rows are concerned: the year-begin row and the two lines of the 2007
    // voucher. The two lines of 2008 are not counted.
    Prompt().ExpectMessage(QStringLiteral("所有单位的所有科目的年初余额(或往年账簿记录)共有3条记录。真的要删除吗？"), IDNO);
    EXPECT_EQ(ctx.DeleteYearBeginBalances(QString(), QString()), 0);
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWBOOK1")), 5);
    // Yes, but the backup before the operation fails: nothing is deleted.
    {
        // The hook is process-wide, so the previous one is put back right after the call. A backup
        // that fails has to stop the deletion even though the user said yes.
        const KxBackupHook previous = SetKxBackupBeforeOperation([] { return false; });
        Prompt().ExpectMessage(QStringLiteral("真的要删除吗？"), IDYES);
        EXPECT_EQ(ctx.DeleteYearBeginBalances(QString(), QString()), 0);
        SetKxBackupBeforeOperation(previous);
    }
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWBOOK1")), 5);
    // With a target the text is returned instead of asked. Two rows go, the 1002 row and the 2007
    // debit on 1001, while the result is 1 and so not the row count. The rows carry no unit, yet
    // the request for unit 01 reaches them.
    EXPECT_EQ(ctx.DeleteYearBeginBalances(QStringLiteral("01"), QStringLiteral("1002;1001"), &target), 1);
    EXPECT_EQ(target, QStringLiteral("(01)总部的这2个科目科目“(1002)银行存款”的年初余额(或往年账簿记录)共有2条记录。"));
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWBOOK1")), 3) << "this year's voucher rows stay";
    EXPECT_EQ(ctx.DeleteYearBeginBalances(QString(), QStringLiteral("1002"), &target), 0);
    EXPECT_EQ(target, QStringLiteral("没有年初余额可删除！"));

    GrantRights({"0101"});
    EXPECT_EQ(ctx.DeleteYearBeginBalances(QString(), QString(), &target), 0);
    EXPECT_EQ(target, QStringLiteral("当前操作员没有此项功能的操作权限！"));
}

TEST_P(YearBeginTest, SumsPerAccountAndCombination)
{
    auto begin = [&](const char* kno, double my, const char* k0 = "") {
        RowSpec r{"200801", "20080101", "", kno, 1, my};
        r.ye = "0";
        r.k0 = k0;
        Row(1, r);
    };
    begin("1131", 5);
    begin("1131", 7, "301");
    begin("1131", 8, "302");
    begin("1001", -3);
    CLedgerBookContext ctx(Db(), 1);
    // The -1 turns the signs, so 7 on item 301 becomes -7. The plain 1131 row of 5 is dropped
    // because the account has rows with items, which leaves 301 and 302.
    EXPECT_EQ(ctx.SumByAccount(-1, QStringLiteral("1131")), 2) << "the old plain line goes";
    EXPECT_EQ(ctx.m_lines[0].K[0], QStringLiteral("301"));
    EXPECT_DOUBLE_EQ(ctx.m_lines[0].MY, -7);
    QList<CCwPrj> accounts{Load(1, QStringLiteral("1001")), Load(1, QStringLiteral("1131"))};
    // Makes 1001 a credit account for this call, so its -3 is shown as 3 on its own side. 1131
    // takes its plain row and both items together: 5 + 7 + 8 = 20.
    accounts[0].Direction() = -1;
    EXPECT_EQ(ctx.LoadYearBeginTotals(QString(), accounts), 2);
    EXPECT_DOUBLE_EQ(ctx.m_lines[0].MY, 3);
    EXPECT_DOUBLE_EQ(ctx.m_lines[1].MY, 20);

    // The chart's balance cells: a credit total still reads positive.
    QList<CCwPrj> one{Load(1, QStringLiteral("1001"))};
    QList<QStringList> cells;
    // The rows of cells follow the accounts, with the balance in column 2. A single account gets
    // no total row.
    EXPECT_EQ(ctx.LoadYearBeginByAccount(QString(), QString(), one, cells), 1);
    EXPECT_EQ(cells[0][2], QStringLiteral("-3.00"));
    QList<CCwPrj> three{Load(1, QStringLiteral("1001")), Load(1, QStringLiteral("1002")), Load(1, QStringLiteral("5101"))};
    three[0].Direction() = -1;
    RowSpec credit{"200801", "20080101", "", "5101", -1, 50};
    credit.ye = "0";
    Row(1, credit);
    // Three accounts and a total row, which is appended to the accounts list as well, so the
    // caller's list grows from three entries to four.
    EXPECT_EQ(ctx.LoadYearBeginByAccount(QString(), QString(), three, cells), 4);
    EXPECT_EQ(cells[0][2], QStringLiteral("3.00")) << "on the account's own side";
    // 1002 has no year-begin rows and shows an empty cell, not 0.00.
    EXPECT_TRUE(cells[1][2].isEmpty());
    EXPECT_EQ(cells[2][2], QStringLiteral("-50.00"));
    EXPECT_EQ(three[3].NameValue(), QStringLiteral("合计"));
    EXPECT_TRUE(three[3].CodeValue().isEmpty());
    EXPECT_EQ(cells[3][2], QStringLiteral("33.00")) << "1131's 20 and 1001's -3 and 5101's -50 make -33, shown positive";

    // The place in K gives the column: 501 at index 2 becomes a condition on K2, while the bare 3
    // at index 0 adds none.
    CVoucherLine line = MakeLine("1131", 1, 0, "", {"3", "", "501"});
    EXPECT_EQ(ctx.BuildAccountWhere(0, nullptr, &line, true, false),
              QStringLiteral("(KNO Like '1131\a*\b' And KNO>='1131' And KNO<'1132') And K2='501'"))
        << "a group digit alone names no item";
}

KX_INSTANTIATE_BACKENDS(YearBeginTest);

TEST(BookRowTest, CarriedAmountsRoundAsTheUtilityDoes)
{
    // The rows' own rounding gives RoundDouble's result for every cent boundary and sign.
    for (int i = -200000; i <= 200000; i += 7) {
        const double v = i / 1000.0 + 0.005;
        CBookRow a(3);
        // The second cell stays 0, so the total is the rounding of v alone. The comparison is
        // exact, since a difference in the last bit would already show two different ways of
        // rounding.
        a.amounts[0] = v;
        a.TotalLastColumn();
        ASSERT_EQ(a.amounts[2], RoundDouble(v, 2)) << v;
    }
}
