// Vouchers from cashier documents (798): the lines built from the documents' accounts and
// their fund accounts' double-entry accounts, the refusals, the links, and the dialog driven
// by keys and clicks, on every back end.

#include "KxTemplateMakers.h"
#include "SlipFixture.h"
#include "SlipVoucherDlg.h"
#include "UiTestSupport.h"
#include "VrkDoc.h"

#include "KxTransaction.h"

#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

#include <algorithm>

namespace {

// Takes the place of the voucher windows in these tests: it accepts the parameters it is opened
// with and does nothing, so no real window has to be built.
class NoVoucherWindow final : public CVrkDoc
{
public:
    bool OpenWithParameters(const QStringList&) override { return true; }
};

// Writes lines as short text such as 5201/301//501+500: account, codes, sign of F and amount. A
// test can then compare a whole list in one string.
QString Describe(const QList<CVoucherLine>& lines)
{
    QStringList texts;
    for (const CVoucherLine& l : lines) {
        QStringList codes;
        for (const QString& k : l.K)
            codes.append(k);
        // Only empty codes at the end are dropped. An empty one in between stays as a double
        // slash, so 301//501 shows that the codes are the first and third.
        while (!codes.isEmpty() && codes.last().isEmpty())
            codes.removeLast();
        texts.append(l.KNO + (codes.isEmpty() ? QString() : u'/' + codes.join(u'/')) + (l.F > 0 ? u'+' : u'-')
                     + QString::number(l.MY));
    }
    return texts.join(u',');
}

// Builds a small ledger with its accounts, the fund accounts that post to it and the rights to do
// so, plus helpers that read back links and vouchers as text.
class SlipVoucherTest : public SlipTest
{
protected:
    void SetUp() override
    {
        SlipTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Each call replaces the rights granted before, as the tests that call it again with a
        // shorter list rely on.
        GrantRights({"0101", "0112", "0201", "0245", "0249", "0250", "0251", "0252", "0255", "0256"});
        // The voucher class gives the first character of the voucher name, as in 记0001.
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into CERCLS(CNO,NA) Values('记','记账凭证')")));
        Store(Account(1, "1001", "现金"));
        Store(Account(1, "1002", "银行存款"));
        // "3 5" ties the account to the department and project charts stored below. Documents on
        // it carry a code of each, 301 in K0 and 501 in K2.
        Store(Account(1, "5201", "管理费用", "", "3 5"));
        Store(Account(1, "6001", "收入"));
        Store(Account(-1, "3", "部门"));
        Store(Account(-1, "301", "一车间"), "3");
        Store(Account(-1, "5", "项目"));
        Store(Account(-1, "501", "甲项目"), "5");
        {
            // The ledger tables must exist before a voucher can be posted or counted. The block
            // ends the book context before the tests start.
            CLedgerBookContext book(Db(), 1);
            ASSERT_TRUE(book.CreateTemplateTables());
            ASSERT_TRUE(book.InitCarryOverFlags());
        }
        // The bank account 0001 posts to 1002; 0007 has no double-entry account.
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into YsBank(HDO,KNO,NA,jb,Fs,HB,KKO) "
                                                 "Values('','0001','基本户','2','0','01','1002')")));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into YsBank(HDO,KNO,NA,jb,Fs,HB,KKO) "
                                                 "Values('','0007','一般户','2','0','02','')")));
        // The makers are registered outside the fixture, so TearDown takes them out again under
        // the same three numbers. Keep the two lists alike. The cast gives the lambda the base
        // pointer as its return type.
        for (const int t : {101, 122, 123})
            SetKxTemplateMakers(t, [] { return static_cast<CVrkDoc*>(new NoVoucherWindow); }, nullptr);
    }
    void TearDown() override
    {
        for (const int t : {101, 122, 123})
            SetKxTemplateMakers(t, nullptr, nullptr);
        SlipTest::TearDown();
    }
    // A one-line document on `account` (typ 1 the double-entry chart) from fund account `fund`.
    void Document(int kind, int way, const char* number, const char* account, double amount, int typ = 1,
                  const char* fund = "0001", const char* k0 = "", const char* k2 = "")
    {
        // All documents share one date, which is why the links name the period 200503 and the
        // dialog offers month 03.
        CYsMoneyRecord r = Slip(kind, way, "20050310", number, amount);
        r.KNO = QString::fromLatin1(account);
        r.typ = typ;
        r.MNO[0] = QString::fromLatin1(fund);
        r.K[0] = QString::fromLatin1(k0);
        r.K[2] = QString::fromLatin1(k2);
        MustSave(r);
    }
    // Numbers, ways and periods are parallel lists: entry i of each describes the same document,
    // so they must keep equal length.
    static CSlipVoucherList Docs(int kind, const QStringList& numbers, int way = 0)
    {
        CSlipVoucherList d;
        d.kind = kind;
        for (const QString& n : numbers) {
            d.numbers.append(n);
            d.ways.append(way);
            d.periods.append(QStringLiteral("2005"));
        }
        return d;
    }
    // Gives "number=period_voucher" for the linked documents of a kind. A document counts as
    // linked when KTT is not empty, and without one the text is empty.
    QString Links(int kind)
    {
        QStringList c[3];
        Db()->QueryStringColumns(QStringLiteral("Select Rtrim(DH),Rtrim(KTT),Rtrim(Cer) From YsMoney Where LB=? "
                                                "And KTT<>'' Order By DH"),
                                 QString(), {QString::number(kind)}, c, 3);
        QStringList texts;
        for (int i = 0; i < c[0].size(); ++i)
            texts.append(c[0][i] + u'=' + c[1][i] + u'_' + c[2][i]);
        return texts.join(u',');
    }
    // Finds ledger lines by their amount alone, so a test needs an amount that no other line in
    // the book has.
    QString VoucherLines(double amount)
    {
        QStringList c[4];
        Db()->QueryStringColumns(QStringLiteral("Select Rtrim(KNO),Rtrim(K0),Rtrim(K2),F From CWBOOK1 Where MY=? "
                                                "Order By KNO,K0"),
                                 QString(), {amount}, c, 4);
        QStringList texts;
        for (int i = 0; i < c[0].size(); ++i)
            texts.append(c[0][i] + u'/' + c[1][i] + u'/' + c[2][i] + u':' + QString::number(c[3][i].toInt()));
        return texts.join(u',');
    }
    int Vouchers() { return Db()->QueryInt(QStringLiteral("Select Count(*) From CWDIR1")); }
    // Cash cheques 00000001 to `count` of 10.00 on 6001, paid from 0001 (posting to 1002),
    // written two hundred to a statement.
    void Cheques(int count)
    {
        // All cheques go in under one transaction, so a count in the thousands doesn't pay for a
        // commit on every statement.
        CKxTransaction tx(Db());
        ASSERT_TRUE(tx.IsActive());
        // Each pass writes up to 200 rows and the inner loop stops at count, so 50 cheques take
        // one statement and 4000 take twenty. Only the number is bound, as the rest is the same in
        // every row.
        for (int from = 1; from <= count; from += 200) {
            QString sql = QStringLiteral("Insert Into YsMoney(HDO,LB,Fs,DH,T,TT,RN,Mry,PSD,NT,DSH,typ,KNO,K0,K1,K2,K3,"
                                         "K4,My,MNO0,MNO1,MNA1,OPNO0,OPNO1,KTT,CER,PR) Values");
            QVariantList numbers;
            for (int i = from; i < from + 200 && i <= count; ++i) {
                sql += QLatin1String(i > from ? "," : "")
                       + QStringLiteral("('','1','0',?,'20050310','200503',1,'货款','','','',1,'6001','','','','','',10,"
                                        "'0001','','张三','101','','','',0)");
                numbers.append(QString::number(i).rightJustified(8, u'0'));
            }
            ASSERT_TRUE(Db()->Execute(sql, QString(), BoundValues(numbers))) << Db()->LastError().toStdString();
        }
        ASSERT_TRUE(tx.Commit());
    }
    // "period_number=rows/amount" of each group the query gives, sorted.
    QStringList Groups(const QString& sql)
    {
        QStringList c[3];
        // An EXPECT, because gtest's ASSERT returns without a value and can't stand in a function
        // that gives a result.
        EXPECT_TRUE(Db()->QueryStringColumns(sql, QString(), QVariantList(), c, 3)) << Db()->LastError().toStdString();
        QStringList texts;
        for (int i = 0; i < c[0].size(); ++i)
            texts.append(c[0][i] + u'=' + c[1][i] + u'/' + QString::number(c[2][i].toDouble(), 'f', 2));
        // Sorted here as text, since the back ends need not give groups in the same order. Lists
        // to compare with must be sorted likewise.
        texts.sort();
        return texts;
    }
};

TEST_P(SlipVoucherTest, LinesComeFromTheDocumentsAccountsAndTheirFundAccounts)
{
    Document(1, 0, "00000012", "5201", 500, 1, "0001", "301", "501");
    Document(1, 0, "00000013", "1001", 20, 2);           // single-entry account: the fund line only
    Document(1, 0, "00000014", "6001", 30, 1, "0007");  // no double-entry account of the fund
    Document(3, 0, "00000001", "6001", 70);              // money coming in
    // Number 00000099 was never stored and stands for a document deleted after it was selected.
    CSlipVoucherList cheques = Docs(1, {"00000012", "00000099", "00000013", "00000014"});
    QList<CVoucherLine> lines, aux;
    QString message;
    ASSERT_TRUE(BuildSlipVoucherLines(Db(), QString(), cheques, lines, aux, &message)) << message.toStdString();
    // The first document gives both sides, 5201+500 and 1002-500. The second has a single-entry
    // account and leaves its fund line, 1002-20. The third has a fund without a ledger account and
    // leaves 6001+30. The builder returns the sides it finds and doesn't require them to balance.
    EXPECT_EQ(Describe(lines), QStringLiteral("5201+500,1002-500,1002-20,6001+30"));
    // Only the line whose account has codes gets an auxiliary line, with the same sign and amount.
    EXPECT_EQ(Describe(aux), QStringLiteral("5201/301//501+500"));
    // The list is passed in and shortened in place. Ways and periods must lose the same entry, or
    // the later linking would match numbers with the wrong way or year.
    EXPECT_EQ(cheques.numbers, (QStringList{"00000012", "00000013", "00000014"})) << "a deleted document drops out";
    EXPECT_EQ(cheques.ways.size(), 3);
    EXPECT_EQ(cheques.periods.size(), 3);

    CSlipVoucherList cash = Docs(3, {"00000001"});
    ASSERT_TRUE(BuildSlipVoucherLines(Db(), QString(), cash, lines, aux, &message));
    // Money coming in turns the signs round: the fund account rises by 70 and the document's
    // account gets -70. The account line still comes before the fund line.
    EXPECT_EQ(Describe(lines), QStringLiteral("6001-70,1002+70"));

    // A linked document is never posted again; the rights of the kind are the engine's.
    ASSERT_TRUE(LinkSlipVouchers(Db(), QString(), cash, QStringLiteral("200503"), QStringLiteral("记0001")));
    EXPECT_EQ(Links(3), QStringLiteral("00000001=200503_记0001"));
    EXPECT_FALSE(BuildSlipVoucherLines(Db(), QString(), cash, lines, aux, &message));
    EXPECT_EQ(message, QStringLiteral("单据(00000001)已生成记账凭证！"));
    // The dialog test posts cheques with this set plus 0251, so 0251 is the right missing here.
    // The builder checks it itself and doesn't depend on the dialog having disabled OK.
    GrantRights({"0101", "0112", "0201", "0250", "0252"});
    CSlipVoucherList again = Docs(1, {"00000012"});
    EXPECT_FALSE(BuildSlipVoucherLines(Db(), QString(), again, lines, aux, &message));
    EXPECT_FALSE(message.isEmpty());
}

// Both cheques use the same account, codes and fund, so their 500 and 100 are summed into one pair
// of lines of 600.
TEST_P(SlipVoucherTest, TheDialogPostsOneVoucherAndLinksItsDocuments)
{
    Document(1, 0, "00000012", "5201", 500, 1, "0001", "301", "501");
    Document(1, 0, "00000013", "5201", 100, 1, "0001", "301", "501");
    // Without right 12 of the ledger or the register's right OK stays disabled.
    const auto okEnabled = [&] {
        CSlipVoucherDlg dlg(Db(), QString(), {QStringLiteral("2005"), QStringLiteral("2005")},
                            {QStringLiteral("00000012"), QStringLiteral("00000013")}, 1, {0, 0});
        dlg.show();
        KxTest::Pump();
        return KxFindControl(&dlg, IDOK)->isEnabled();
    };
    GrantRights({"0101", "0201", "0250", "0251", "0252"});
    EXPECT_FALSE(okEnabled()) << "without 0112";
    GrantRights({"0101", "0112", "0201", "0250", "0252"});
    EXPECT_FALSE(okEnabled()) << "without 0251";
    GrantRights({"0101", "0112", "0201", "0250", "0251", "0252"});

    CSlipVoucherDlg dlg(Db(), QString(), {QStringLiteral("2005"), QStringLiteral("2005")},
                        {QStringLiteral("00000012"), QStringLiteral("00000013")}, 1, {0, 0});
    dlg.show();
    // Keys go to the active window, and without this the typing below might not reach the dialog.
    QApplication::setActiveWindow(&dlg);
    KxTest::Pump();
    EXPECT_TRUE(KxFindControl(&dlg, IDOK)->isEnabled());
    // The posting date starts at the end of the documents' accounting month.
    EXPECT_EQ(dlg.Item<QLineEdit>(1002)->text(), QStringLiteral("03"));
    KxTest::TypeInto(&dlg, 1003, QStringLiteral("20"));
    // This becomes the number in the voucher name, 记0001 in the links below.
    KxTest::TypeInto(&dlg, 1004, QStringLiteral("0001"));
    KxTest::SaveScreenshot(&dlg, QStringLiteral("slip_voucher"));
    // The message appears while the click is being handled, so it has to be announced beforehand.
    // It comes after the posting: the dialog still closes as accepted and the voucher is there.
    Prompt().ExpectMessage(QStringLiteral("无法创建文档"));
    KxTest::ClickControl(&dlg, IDOK);
    KxTest::Pump();
    EXPECT_EQ(dlg.result(), int(QDialog::Accepted));
    EXPECT_EQ(Vouchers(), 1);
    // Sorted by account, so the fund line comes first with -1, then the expense with its
    // department and project and 1.
    EXPECT_EQ(VoucherLines(600), QStringLiteral("1002//:-1,5201/301/501:1"));
    EXPECT_EQ(Links(1), QStringLiteral("00000012=200503_记0001,00000013=200503_记0001"));
}

// Voucher and links must be stored as one unit. If a link fails, the voucher and the links already
// written have to go too, or the documents could be posted twice or point to nothing.
TEST_P(SlipVoucherTest, AFailedLinkLeavesNoVoucherAndNoLink)
{
    if (GetParam() != 0)
        GTEST_SKIP() << "the failure is injected by a trigger of the file kind";
    for (int i = 1; i <= 50; ++i)
        Document(1, 0, qPrintable(QStringLiteral("%1").arg(i, 8, 10, QLatin1Char('0'))), "5201", 10, 1, "0001", "301",
                 "501");
    // The refusal hits cheque 30 of 50, in the middle of the selection. In SQLite, Raise(Abort)
    // undoes just the failing statement and leaves the transaction open, so the earlier rows
    // disappear only if the posting rolls back.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Trigger FailLink Before Update Of KTT On YsMoney "
                                             "When New.DH='00000030' Begin Select Raise(Abort,'link refused'); End")));
    QStringList numbers, periods;
    QList<int> ways;
    for (int i = 1; i <= 50; ++i) {
        numbers.append(QStringLiteral("%1").arg(i, 8, 10, QLatin1Char('0')));
        periods.append(QStringLiteral("2005"));
        ways.append(0);
    }
    CSlipVoucherDlg dlg(Db(), QString(), periods, numbers, 1, ways);
    dlg.show();
    QApplication::setActiveWindow(&dlg);
    KxTest::Pump();
    KxTest::TypeInto(&dlg, 1004, QStringLiteral("0001"));
    Prompt().ExpectMessage(QStringLiteral("link refused"));
    KxTest::ClickControl(&dlg, IDOK);
    KxTest::Pump();
    // The dialog must not report success, and the tables for directory, lines and auxiliary lines
    // must all be empty, as must the links.
    EXPECT_NE(dlg.result(), int(QDialog::Accepted));
    EXPECT_EQ(Vouchers(), 0);
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWBOOK1")), 0);
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWBOOKC")), 0);
    EXPECT_EQ(Links(1), QString());
}

// Two machines post overlapping selections at once: the one that gets the voucher lock first
// posts its cheques, the other finds a cheque of its selection posted and posts nothing.
TEST_P(SlipVoucherTest, TwoMachinesPostingOverlappingSelectionsMakeOneVoucher)
{
    if (!IsServer())
        GTEST_SKIP() << "two machines share a server";
    Cheques(50);
    // The helpers get the password through the environment they inherit, so it must be set before
    // they start.
    qputenv("KX_HELPER_PASSWORD", Params().password.toLocal8Bit());
    QProcess machines[2];
    // The ranges share cheques 20 to 30. The first holds 30 cheques and the second 31, so the
    // answer shows which machine won.
    const char* ranges[2][2] = {{"1", "30"}, {"20", "50"}};
    for (int m = 0; m < 2; ++m) {
        machines[m].setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Both processes are started before either is waited for, so that they run side by side
        // and really compete for the lock.
        machines[m].start(QStringLiteral(KX_SLIP_VOUCHER_HELPER),
                          {QString::number(Kind()), Params().database, Params().server, Params().user,
                           QStringLiteral("50"), QString::fromLatin1(ranges[m][0]), QString::fromLatin1(ranges[m][1])});
    }
    QStringList answers;
    for (QProcess& machine : machines) {
        ASSERT_TRUE(machine.waitForFinished(120000));
        answers.append(QString::fromUtf8(machine.readAllStandardOutput()).trimmed());
    }
    // Either machine may win. Sorting puts "posted" before "refused", so the checks below needn't
    // know which one did.
    answers.sort();
    ASSERT_EQ(answers.size(), 2);
    EXPECT_TRUE(answers[0] == QStringLiteral("posted 30") || answers[0] == QStringLiteral("posted 31"))
        << answers.join(u'|').toStdString();
    // The number is 00000020 whoever wins: it is the first cheque of the second range and also the
    // first one in 1 to 30 that the other range holds.
    EXPECT_EQ(answers[1], QStringLiteral("refused 单据(00000020)已生成记账凭证！")) << answers.join(u'|').toStdString();
    EXPECT_EQ(Vouchers(), 1);
    const int posted = answers[0].mid(7).toInt();
    // Grouped by voucher too, though the label shows just the period. A second voucher would add
    // another entry and fail the comparison. With 30 posted the text is 200503=30/300.00.
    EXPECT_EQ(Groups(QStringLiteral("Select Rtrim(KTT),Count(*),Sum(My) From YsMoney Where KTT<>'' Group By KTT,Cer")),
              QStringList{QStringLiteral("200503=%1/%2").arg(posted).arg(posted * 10.0, 0, 'f', 2)});
    // However many cheques were posted, the voucher has one line for each account carrying the
    // whole sum.
    EXPECT_EQ(Groups(QStringLiteral("Select Rtrim(KNO),Count(*),Sum(MY) From CWBOOK1 Group By KNO")),
              (QStringList{QStringLiteral("1002=1/%1").arg(posted * 10.0, 0, 'f', 2),
                           QStringLiteral("6001=1/%1").arg(posted * 10.0, 0, 'f', 2)}));
}

KX_INSTANTIATE_BACKENDS(SlipVoucherTest);

// A suite of its own, so that it can be run on the file back end alone while sharing the fixture
// and helpers.
class SlipVoucherKillTest : public SlipVoucherTest
{
};

// A second program posting fifty cheques a voucher, killed at random: every voucher in the
// book has its directory row, its two lines and exactly the fifty cheques that name it, no
// cheque names a voucher that is not there, and the file passes its integrity check.
TEST_P(SlipVoucherKillTest, AKilledGenerationLeavesEachVoucherWithItsCheques)
{
    // 4000 cheques make eighty vouchers of fifty. Twenty rounds read at most three reports each,
    // sixty in all, so the helper should not run out of cheques while a round waits for it.
    Cheques(4000);
    // The test lets go of the file while the helpers write to it and get killed, and opens it
    // again after the last round.
    Db()->Close();
    int posted = 0;
    for (int round = 0; round < 20; ++round) {
        QProcess helper;
        helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        helper.start(QStringLiteral(KX_SLIP_VOUCHER_HELPER),
                     {QStringLiteral("0"), Params().database, QString(), QString(), QStringLiteral("50")});
        ASSERT_TRUE(helper.waitForStarted(10000));
        // Killed after a random number of further vouchers, somewhere inside the next one.
        const int further = QRandomGenerator::global()->bounded(0, 3);
        for (int k = 0; k <= further; ++k) {
            // Output can arrive in pieces, so this waits for a whole line and not just for some
            // data.
            while (!helper.canReadLine())
                ASSERT_TRUE(helper.waitForReadyRead(60000)) << "round " << round;
            const QByteArray line = helper.readLine();
            ASSERT_TRUE(line.startsWith("posted 50")) << line.constData();
        }
        helper.kill(); // no clean-up of any kind
        helper.waitForFinished(10000);
        // Adds the reports already read to those that were written but not yet read when the
        // helper died. It has to come after the wait, when the output is complete.
        posted += further + 1 + int(QString::fromLatin1(helper.readAllStandardOutput()).count(QStringLiteral("posted")));
    }
    ASSERT_TRUE(Db()->Open(Params().database));
    // SQLite answers with the single row ok when it finds no damage.
    EXPECT_EQ(Column(QStringLiteral("Pragma integrity_check")), QStringLiteral("ok"));
    QStringList directory[1];
    ASSERT_TRUE(Db()->QueryStringColumns(QStringLiteral("Select Rtrim(TT)||'_'||Rtrim(CER) From CWDIR1"), QString(),
                                         QVariantList(), directory, 1));
    QStringList expectedLines, expectedLinks;
    for (const QString& voucher : std::as_const(directory[0])) {
        // Fifty cheques of 10.00 make 500.00. The book has that on both sides, two lines summing
        // to 1000.00, while the cheques themselves sum to 500.00.
        expectedLines.append(voucher + QStringLiteral("=2/1000.00"));
        expectedLinks.append(voucher + QStringLiteral("=50/500.00"));
    }
    expectedLines.sort();
    expectedLinks.sort();
    // A helper can be killed after storing a voucher but before reporting it. The book may thus
    // hold more than was counted, by up to one a round, but never less.
    EXPECT_GE(directory[0].size(), posted);
    EXPECT_LE(directory[0].size(), posted + 20) << "at most one voucher a round past the last line read";
    // The expected lists come from the directory. A voucher without its lines, lines without a
    // directory row or a voucher with some cheques missing would each make the lists differ.
    EXPECT_EQ(Groups(QStringLiteral("Select Rtrim(TT)||'_'||Rtrim(CER),Count(*),Sum(MY) From CWBOOK1 Group By TT,CER")),
              expectedLines);
    EXPECT_EQ(Groups(QStringLiteral("Select Rtrim(KTT)||'_'||Rtrim(Cer),Count(*),Sum(My) From YsMoney Where KTT<>'' "
                                    "Group By KTT,Cer")),
              expectedLinks);
    // Auxiliary lines are checked the other way round, as a voucher need not have any: none may
    // name a voucher missing from the directory.
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWBOOKC Where Rtrim(TT)||'_'||Rtrim(CER) Not In "
                                            "(Select Rtrim(TT)||'_'||Rtrim(CER) From CWDIR1)")),
              0);
}

KX_INSTANTIATE_FILE_BACKEND(SlipVoucherKillTest);

} // namespace
