// The cash-flow rows of vouchers on every back end: the assignment of one voucher, of chosen
// vouchers, the rows a save writes, and the regeneration of the whole book with its faults.

#include "CashFlowFixture.h"

#include "KxTabArray.h"
#include "KxTransaction.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>

// Sets up links and feeds voucher lines to the cash-flow object, either from memory or from stored
// vouchers. The expected rows are written as item/direction/amount, where 1 is money coming in and
// -1 money going out.
class CashFlowRowsTest : public CashFlowTest
{
protected:
    // Leaves two gaps and one overlap on purpose. 6001 is linked only as credit and 5602 only as
    // debit, so their other sides cannot be assigned. 1122 debit goes to 1111, but its detail 301
    // has a narrower link to 1113. One test counts on there being six links.
    void StandardLinks()
    {
        MustLink("0", -1, "1001");
        MustLink("0", -1, "1002");
        MustLink("1111", 1, "6001");
        MustLink("1124", 0, "5602");
        MustLink("1111", 0, "1122");
        MustLink("1113", 0, "1122\\301");
    }
    // `lines` is both input and output: the voucher's entries are replaced by the cash-flow rows,
    // or by nothing, so the tests fill the list anew before each call. `quiet` is true for the
    // save and false for the view. The result is 1 when done and 0 when refused.
    int Build(bool quiet, QList<CVoucherLine>& lines, QString* message)
    {
        return CashFlowItems()->BuildVoucherCashFlow(Db(), quiet, lines, nullptr, message);
    }
};

TEST_P(CashFlowRowsTest, ReceiptsAndPaymentsGoToTheirItems)
{
    StandardLinks();
    QString message;

    // A sales receipt: the save keeps the counter line, the view shows both.
    QList<CVoucherLine> rows{Entry("1001", 1, 100), Entry("6001", -1, 100)};
    ASSERT_EQ(Build(true, rows, &message), 1) << message.toStdString();
    // The credit to 6001 is F -1 in the voucher but 1 in the row: the row tells how the cash
    // moved, and that is opposite to the counter line.
    EXPECT_EQ(Rows(rows), QStringLiteral("1111/1/100"));
    rows = {Entry("1001", 1, 100), Entry("6001", -1, 100)};
    ASSERT_EQ(Build(false, rows, &message), 1) << message.toStdString();
    EXPECT_EQ(Rows(rows), QStringLiteral("0/1/100,1111/1/100"));
    // A sum covers an item and those below it, so the one row on 1111 also shows on 111, 11 and 1.
    // The cash row on 0 carries the same 100.
    for (const char* item : {"1111", "111", "11", "1", "0"})
        EXPECT_DOUBLE_EQ(CashFlowItems()->SumAmount(QString::fromLatin1(item), rows), 100) << item;
    EXPECT_DOUBLE_EQ(CashFlowItems()->SumAmount(QStringLiteral("12"), rows), 0);

    // A payment: an outflow shows positive on its items, negative on the group.
    rows = {Entry("5602", 1, 100), Entry("1002", -1, 100)};
    ASSERT_EQ(Build(true, rows, &message), 1) << message.toStdString();
    EXPECT_EQ(Rows(rows), QStringLiteral("1124/-1/100"));
    // The row itself is 1124/-1/100. 1124 and 112 are outflow items and show it as 100, whereas 11
    // nets inflow against outflow and shows -100.
    EXPECT_DOUBLE_EQ(CCshf::SumAmount(QStringLiteral("1124"), rows), 100);
    EXPECT_DOUBLE_EQ(CCshf::SumAmount(QStringLiteral("112"), rows), 100);
    EXPECT_DOUBLE_EQ(CCshf::SumAmount(QStringLiteral("11"), rows), -100);

    // The most specific link wins.
    rows = {Entry("1001", -1, 30), Entry("1122\\301", 1, 10), Entry("1122\\302", 1, 20)};
    ASSERT_EQ(Build(true, rows, &message), 1) << message.toStdString();
    EXPECT_EQ(Rows(rows), QStringLiteral("1113/-1/10,1111/-1/20"));

    // A transfer between cash accounts: nothing for the save, two cash rows for the view.
    rows = {Entry("1002", 1, 50), Entry("1001", -1, 50)};
    ASSERT_EQ(Build(true, rows, &message), 1);
    EXPECT_TRUE(rows.isEmpty());
    rows = {Entry("1002", 1, 50), Entry("1001", -1, 50)};
    ASSERT_EQ(Build(false, rows, &message), 1);
    EXPECT_EQ(Rows(rows), QStringLiteral("0/1/50,0/-1/50"));

    // No cash line: no rows for the save; the view refuses it.
    rows = {Entry("5602", 1, 10), Entry("6001", -1, 10)};
    // An ordinary voucher without cash is no failure for a save, so the result is 1 with an empty
    // list.
    EXPECT_EQ(Build(true, rows, &message), 1);
    EXPECT_TRUE(rows.isEmpty());
    rows = {Entry("5602", 1, 10), Entry("6001", -1, 10)};
    EXPECT_EQ(Build(false, rows, &message), 0);
    EXPECT_EQ(message, QStringLiteral("此凭证不是收、付款凭证！"));

    // A counter line without a link on its side fails with the line's account and side.
    rows = {Entry("6001", 1, 100), Entry("1001", -1, 100)};
    EXPECT_EQ(Build(true, rows, &message), 0);
    EXPECT_EQ(message, QStringLiteral("凭证中的科目：6001的借方\n没有被设置成现金流量项目，或者此科目不能在收款、付款凭证中使用。"));
    EXPECT_TRUE(rows.isEmpty());

    // A plain line of an account that also has detail lines is left out.
    rows = {Entry("1001", -1, 10), Entry("1122", 1, 10), Entry("1122\\301", 1, 10)};
    ASSERT_EQ(Build(true, rows, &message), 1) << message.toStdString();
    EXPECT_EQ(Rows(rows), QStringLiteral("1113/-1/10"));
}

TEST_P(CashFlowRowsTest, WithoutCashLinksOnlyTheViewComplains)
{
    MustLink("1111", 1, "6001");
    QString message;
    QList<CVoucherLine> rows{Entry("1001", 1, 100), Entry("6001", -1, 100)};
    // Without a cash account no voucher can be recognised as a receipt or payment, and the save
    // goes on with no rows.
    EXPECT_EQ(Build(true, rows, &message), 1);
    EXPECT_TRUE(rows.isEmpty());
    rows = {Entry("1001", 1, 100), Entry("6001", -1, 100)};
    EXPECT_EQ(Build(false, rows, &message), 0);
    EXPECT_EQ(message, QStringLiteral("没有设置现金和现金等价物对应的会计科目！"));
}

TEST_P(CashFlowRowsTest, ChosenVouchersAndTheirFailures)
{
    StandardLinks();
    PutVoucher("200801", "记0001", {Entry("1001", 1, 100), Entry("6001", -1, 100)});
    PutVoucher("200801", "记0002", {Entry("5602", 1, 40), Entry("1002", -1, 40)});
    // This voucher debits 6001, which has no debit link; it is the one that fails below.
    PutVoucher("200801", "记0003", {Entry("6001", 1, 5), Entry("1001", -1, 5)});
    CVoucherHeader h1, h2, h3;
    h1.HDO = h2.HDO = h3.HDO = QString();
    h1.TT = h2.TT = h3.TT = QStringLiteral("200801");
    h1.CER = QStringLiteral("记0001");
    h2.CER = QStringLiteral("记0002");
    h3.CER = QStringLiteral("记0003");
    QList<CVoucherLine> out;
    QString message;
    ASSERT_EQ(CashFlowItems()->BuildCashFlowForVouchers(Db(), {h1, h2}, out, &message), 1) << message.toStdString();
    // Both kinds of row appear, as in the view, and they follow the lines of each voucher: the
    // receipt starts with its cash row, the payment ends with it.
    EXPECT_EQ(Rows(out), QStringLiteral("0/1/100,1111/1/100,1124/-1/40,0/-1/40"));
    // One voucher that cannot be assigned fails the whole request. The rows of the good first
    // voucher are not handed out either.
    EXPECT_EQ(CashFlowItems()->BuildCashFlowForVouchers(Db(), {h1, h3}, out, &message), 0);
    EXPECT_EQ(message, QStringLiteral("下列凭证无法生成现金流量表：\n200801_记0003"));
    EXPECT_TRUE(out.isEmpty());

    // Many vouchers come from one read of the book, in the order asked, the same rows as one by one.
    QList<CVoucherHeader> many;
    QString oneByOne;
    // The amount equals the voucher's number, so a row that lands in the wrong place is noticed.
    // Odd vouchers are stored but not asked for, and must not turn up in the result.
    for (int v = 1; v <= 120; ++v) {
        const QByteArray number = QStringLiteral("收%1").arg(v, 4, 10, QLatin1Char('0')).toUtf8();
        PutVoucher("200803", number.constData(), {Entry("1001", 1, v), Entry("6001", -1, v)});
        if (v % 2)
            continue;
        CVoucherHeader h;
        h.HDO = QString();
        h.TT = QStringLiteral("200803");
        h.CER = QString::fromUtf8(number);
        // Prepending turns the request round to 120, 118 and so on down to 2, which differs from
        // the order in which the vouchers were stored.
        many.prepend(h);
    }
    for (const CVoucherHeader& h : many) {
        ASSERT_EQ(CashFlowItems()->BuildCashFlowForVouchers(Db(), {h}, out, &message), 1) << message.toStdString();
        oneByOne += (oneByOne.isEmpty() ? QString() : QStringLiteral(",")) + Rows(out);
    }
    ASSERT_EQ(CashFlowItems()->BuildCashFlowForVouchers(Db(), many, out, &message), 1) << message.toStdString();
    // 60 vouchers were asked for, and each gives a cash row and an item row.
    EXPECT_EQ(out.size(), 120);
    EXPECT_EQ(Rows(out), oneByOne);
}

TEST_P(CashFlowRowsTest, RegenerationRebuildsTheWholeBook)
{
    StandardLinks();
    QString message;
    // A book without vouchers is reported but counts as done, with result 1.
    EXPECT_EQ(CCshf::RegenerateCashFlow(Db(), false, &message), 1);
    EXPECT_EQ(message, QStringLiteral("当前数据文件中没有记账凭证！"));

    PutVoucher("200801", "记0001", {Entry("1001", 1, 100), Entry("6001", -1, 100)});
    PutVoucher("200801", "记0002", {Entry("5602", 1, 40), Entry("1002", -1, 40)});
    // This voucher has no cash line. It yields no row, yet it is among the three vouchers in the
    // message.
    PutVoucher("200802", "记0001", {Entry("5602", 1, 7), Entry("6001", -1, 7)});
    // A row for a voucher that is not in the book. It has to disappear, because the rebuild
    // replaces the whole table and not just the rows of existing vouchers.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into CWBOOKC(HDO,TT,CER,KNO,F,MY) Values('','200712','记0009','1111',1,5)")));
    ASSERT_EQ(CCshf::RegenerateCashFlow(Db(), false, &message), 1) << message.toStdString();
    EXPECT_EQ(message, QStringLiteral("一共为3张凭证生成了现金流量表！"));
    EXPECT_EQ(CashFlowRows(), QStringLiteral("200801_记0001:1111/1/100,200801_记0002:1124/-1/40"));
    // These fields come over from the voucher's lines as PutVoucher wrote them: 101, 3, 1 and 0
    // joined make 101310. The voucher with the same number in 200802 has no cash-flow row, so one
    // value is returned.
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(OPNO)+rtrim(DZ)+rtrim(ye)+rtrim(jc) From CWBOOKC Where CER='记0001'")),
              QStringLiteral("101310"));

    // A voucher that cannot be assigned is named; the others keep their rows.
    PutVoucher("200802", "记0002", {Entry("6001", 1, 5), Entry("1001", -1, 5)});
    EXPECT_EQ(CCshf::RegenerateCashFlow(Db(), false, &message), 0);
    EXPECT_EQ(message, QStringLiteral("下列凭证无法生成现金流量表：\n200802_记0002"));
    EXPECT_EQ(CashFlowRows(), QStringLiteral("200801_记0001:1111/1/100,200801_记0002:1124/-1/40"));

    // Without the right nothing changes.
    GrantRights({"0140"});
    EXPECT_EQ(CCshf::RegenerateCashFlow(Db(), false, &message), 0);
    EXPECT_EQ(message, QStringLiteral("你没有现金流量项目的操作权！"));
}

TEST_P(CashFlowRowsTest, StatementSumsTheRowsAndTheCashAccounts)
{
    MustLink("0", -1, "1001");
    MustLink("0", -1, "1002");
    MustLink("1111", 1, "6001");
    MustLink("1124", 0, "5602");
    PutVoucher("200801", "记0001", {Entry("1001", 1, 100), Entry("6001", -1, 100)});
    PutVoucher("200801", "记0002", {Entry("5602", 1, 40), Entry("1002", -1, 40)});
    PutVoucher("200802", "记0001", {Entry("1001", 1, 7), Entry("6001", -1, 7)});
    // Moves 20 between two cash accounts. The second case below must not change because of it.
    PutVoucher("200802", "记0002", {Entry("1002", 1, 20), Entry("1001", -1, 20)});
    QString message;
    ASSERT_EQ(CCshf::RegenerateCashFlow(Db(), false, &message), 1) << message.toStdString();

    // The vouchers are unreviewed, so they are asked for. The cash line is the cash accounts'
    // movement, and the items' net flow adds up to it (a transfer between cash accounts is none).
    const struct
    {
        const char* lastMonth;
        const char* lines;
        double outflow;
    } cases[] = {{"01", "1111/1/100,1124/1/-40,0/1/60", 40}, {"02", "1111/1/107,1124/1/-40,0/1/67", 40}};
    for (const auto& c : cases) {
        CLedgerBookContext ctx(Db(), 1);
        CKxTabArray items;
        ASSERT_EQ(ctx.SumCashFlow(QString(), QStringLiteral("2008"), QStringLiteral("01"),
                                  QString::fromLatin1(c.lastMonth), QString(), QString(), 1, items),
                  1);
        QStringList codes;
        for (int i = 0; i < items.size(); ++i)
            codes.append(items[i].CodeValue());
        // Every item of the table, in code order.
        EXPECT_EQ(codes.size(), Db()->QueryInt(QStringLiteral("Select Count(*) From CashFlow")));
        EXPECT_TRUE(std::is_sorted(codes.begin(), codes.end())) << codes.join(u',').toStdString();
        EXPECT_EQ(codes.value(0), QStringLiteral("0"));
        EXPECT_EQ(Rows(ctx.m_lines), QString::fromLatin1(c.lines));
        EXPECT_DOUBLE_EQ(CashFlowItems()->SumAmount(QStringLiteral("1124"), ctx.m_lines), c.outflow);
        // The total of all activities must equal the change in the cash accounts. The two come
        // from different sources, the stored rows and the ledger, so a lost row would show here.
        EXPECT_DOUBLE_EQ(CashFlowItems()->SumAmount(QStringLiteral("1"), ctx.m_lines),
                         CashFlowItems()->SumAmount(QStringLiteral("0"), ctx.m_lines));
    }
    // Reviewed only: nothing yet.
    CLedgerBookContext ctx(Db(), 1);
    CKxTabArray items;
    // The argument before `items` is 0 instead of 1 and leaves the unreviewed vouchers out. The
    // cash line is still there, with an amount of zero.
    ASSERT_EQ(ctx.SumCashFlow(QString(), QStringLiteral("2008"), QStringLiteral("01"), QStringLiteral("12"), QString(),
                              QString(), 0, items),
              1);
    EXPECT_EQ(Rows(ctx.m_lines), QStringLiteral("0/1/0"));
}

TEST_P(CashFlowRowsTest, RegenerationAsksFirstAndChecksTheLinks)
{
    StandardLinks();
    PutVoucher("200801", "记0001", {Entry("1001", 1, 100), Entry("6001", -1, 100)});
    Prompt().ExpectMessage(QStringLiteral("重新生成现金流量表时"), IDNO);
    // Answering No gives 0 and writes no rows.
    EXPECT_EQ(CashFlowItems()->RegenerateCashFlow(Db()), 0);
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("CWBOOKC")), 0);

    // A link on an item that went: the check offers to clear such links and stops.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into CashFlowPrg(KNO,IDX,PNO,P0,P1,P2,P3,P4) "
                                             "Values('1119','0','5101','','','','','')")));
    Prompt().ExpectMessage(QStringLiteral("存在找不到所属现金流量项目的科目！\n要清除吗？"), IDYES);
    // The result is 0 although the answer was Yes: the bad link is cleared, but nothing is rebuilt
    // in that call. The six regular links stay.
    EXPECT_EQ(CashFlowItems()->RegenerateCashFlow(Db()), 0);
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("CashFlowPrg"), QString(), QStringLiteral("Where KNO='1119'")), 0);
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("CashFlowPrg")), 6);
}

TEST_P(CashFlowRowsTest, SavedVoucherGetsItsRowsInItsTransaction)
{
    StandardLinks();
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table SysTab(PY Long,MM Long)")));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into SysTab(PY,MM) Values(2008,0)")));
    QTemporaryDir bookDir;
    // `env` refers to the application's shared settings. They are copied first and put back at the
    // end, so the year and directory set here do not carry over into later tests.
    COperatingEnvironment& env = GetAppEnvironment();
    const COperatingEnvironment saved = env;
    env.m_nPY = 2008;
    env.m_nKind = 0;
    env.m_strBookDir = bookDir.path();
    CLedgerBookContext ctx(Db(), 1);
    ASSERT_TRUE(ctx.CreateTemplateTables());
    ASSERT_TRUE(ctx.CreateVoucherTables());
    ASSERT_TRUE(ctx.InitCarryOverFlags());
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into CERCLS(CNO,NA) Values('记','记')")));
    // One context saves several vouchers, so the header is cleared each time and no field of the
    // previous voucher remains.
    const auto save = [&](const char* cer, const char* t, const QList<CVoucherLine>& lines, QString* message) {
        ctx.m_header.Clear();
        ctx.m_header.TT = QStringLiteral("200801");
        ctx.m_header.CER = QString::fromUtf8(cer);
        ctx.m_header.T = QString::fromLatin1(t);
        ctx.m_header.OPP = KxContext().GetOperatorCode();
        return ctx.SaveVoucherWithCashFlow(true, QString(), QString(), lines, message);
    };
    QString message;
    EXPECT_TRUE(save("记0001", "20080115", {Entry("1001", 1, 100), Entry("6001", -1, 100)}, &message))
        << message.toStdString();
    EXPECT_EQ(CashFlowRows(), QStringLiteral("200801_记0001:1111/1/100"));

    // A receipt whose counter line has no link is not saved at all.
    EXPECT_FALSE(save("记0002", "20080116", {Entry("5101", 1, 100), Entry("1001", -1, 100)}, &message));
    EXPECT_TRUE(message.contains(QStringLiteral("5101的借方"))) << message.toStdString();
    // The cash-flow rows are worked out within the save itself, so their failure takes the voucher
    // back as well. Both tables still hold just the row of the first voucher.
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("CWDIR1")), 1);
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("CWBOOKC")), 1);
    env = saved;
}

KX_INSTANTIATE_BACKENDS(CashFlowRowsTest);

// A failure at the Nth inserted row leaves the old rows (a trigger of the data file refuses it).
class CashFlowRowsFaultTest : public CashFlowRowsTest
{
};

TEST_P(CashFlowRowsFaultTest, FailureAtTheNthRowKeepsTheOldRows)
{
    StandardLinks();
    for (int i = 1; i <= 4; ++i) {
        const QByteArray number = QStringLiteral("记%1").arg(i, 4, 10, QLatin1Char('0')).toUtf8();
        PutVoucher("200801", number.constData(), {Entry("1001", 1, 10 * i), Entry("6001", -1, 10 * i)});
    }
    QString message;
    ASSERT_EQ(CCshf::RegenerateCashFlow(Db(), false, &message), 1) << message.toStdString();
    const QString before = CashFlowRows();
    // A fifth voucher makes a finished rebuild differ from `before`; without it, old and new rows
    // would be equal and the comparison would prove nothing.
    PutVoucher("200802", "记0001", {Entry("1001", 1, 70), Entry("6001", -1, 70)});
    // After the rebuild has emptied the table, two rows go in. The third insert finds 2 rows
    // already present and is aborted, so the deletion has to be undone too.
    ASSERT_TRUE(Db()->ExecuteNative(QStringLiteral(
        "CREATE TRIGGER kx_fail_third BEFORE INSERT ON CWBOOKC WHEN (SELECT Count(*) FROM CWBOOKC) >= 2 "
        "BEGIN SELECT RAISE(ABORT, 'injected'); END")));
    Prompt().ExpectMessage(QStringLiteral("执行下列SQL语句时出错"), IDOK);
    EXPECT_EQ(CCshf::RegenerateCashFlow(Db(), false, &message), 0);
    EXPECT_EQ(CashFlowRows(), before);
    EXPECT_FALSE(Db()->HoldsWriteLock());
}

// A rebuild killed at any moment leaves either the old rows or the new ones, never a mix.
TEST_P(CashFlowRowsFaultTest, KilledRebuildLeavesTheRowsWhole)
{
    StandardLinks();
    {
        // One transaction for all 1500 vouchers and their 3000 lines spares a commit for each
        // insert.
        CKxTransaction tx(Db());
        ASSERT_TRUE(tx.IsActive());
        for (int v = 1; v <= 1500; ++v) {
            // Spreads the vouchers over the twelve months: 1 goes to 200802, 11 to 200812 and 12
            // to 200801.
            const QString tt = QStringLiteral("2008%1").arg(1 + v % 12, 2, 10, QLatin1Char('0'));
            const QString cer = QStringLiteral("记%1").arg(v, 4, 10, QLatin1Char('0'));
            ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into CWDIR1(T,HDO,TT,CER,OPP,OPN,OPC,PN,LY,MK,bz) "
                                                     "Values(?,'',?,?,'101','','',0,'0','0','0')"),
                                      QString(), {tt + QStringLiteral("15"), tt, cer}));
            const char* counter = v % 2 ? "6001" : "5602";
            for (int rn = 0; rn < 2; ++rn) {
                // Odd vouchers are receipts with cash on the first line, the debit; even ones are
                // payments with cash on the second line, the credit.
                const bool cash = rn == (v % 2 ? 0 : 1);
                ASSERT_TRUE(Db()->Execute(
                    QStringLiteral("Insert Into CWBOOK1(T,HDO,TT,CER,DZ,DH,MRY,KNO,K0,K1,K2,K3,K4,OPNO,MK,LY,bz,jc,ye,RN,F,"
                                   "MY,NU,WB) Values(?,'',?,?,'3','','摘要',?,'','','','','','101','0','0','0','0','1',?,?,?,0,0)"),
                    QString(),
                    {tt + QStringLiteral("15"), tt, cer, cash ? QStringLiteral("1001") : QString::fromLatin1(counter), rn,
                     rn == 0 ? 1 : -1, double(v)}));
            }
        }
        ASSERT_TRUE(tx.Commit());
    }
    QString message;
    ASSERT_EQ(CCshf::RegenerateCashFlow(Db(), false, &message), 1) << message.toStdString();
    const QString whole = CashFlowRows();
    // Each voucher has one counter line and so gives exactly one row.
    ASSERT_EQ(Db()->CountRecords(QStringLiteral("CWBOOKC")), 1500);
    int rebuilt = 0;
    for (int round = 0; round < 3; ++round) {
        QProcess helper;
        helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        helper.start(QStringLiteral(KX_CASHFLOW_REGEN_HELPER), {Params().database});
        ASSERT_TRUE(helper.waitForStarted(10000));
        // Waits for the helper's first full line, so at least one rebuild has been reported before
        // the kill. The time limit keeps a helper that stays silent from blocking the test.
        while (!helper.canReadLine())
            ASSERT_TRUE(helper.waitForReadyRead(30000)) << "round " << round;
        const QByteArray first = helper.readLine();
        ASSERT_TRUE(first.startsWith("rebuilt")) << first.constData();
        // A random pause of 5 to 199 ms lets the kill fall at a different point of the helper's
        // work in each round.
        QThread::msleep(QRandomGenerator::global()->bounded(5, 200));
        helper.kill(); // no clean-up of any kind
        helper.waitForFinished(10000);
        // Counts the reports still waiting in the pipe; the 1 added is the line already read
        // above.
        rebuilt += int(QString::fromLatin1(helper.readAllStandardOutput()).count(QStringLiteral("rebuilt"))) + 1;
        // The vouchers do not change, so old and new rows are the same text, and anything else
        // means a rebuild was caught half done. Reading through this connection also shows that
        // the killed process left no lock that blocks it.
        EXPECT_EQ(CashFlowRows(), whole) << "round " << round;
    }
    EXPECT_GE(rebuilt, 3);
}

KX_INSTANTIATE_FILE_BACKEND(CashFlowRowsFaultTest);
