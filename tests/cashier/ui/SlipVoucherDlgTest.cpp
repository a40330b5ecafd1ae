// Vouchers from cashier documents (798): the lines built from the documents' accounts and
// their fund accounts' double-entry accounts, the refusals, the links, and the dialog driven
// by keys and clicks, on every back end.

#include "KxTemplateMakers.h"
#include "SlipFixture.h"
#include "SlipVoucherDlg.h"
#include "UiTestSupport.h"
#include "VrkDoc.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

namespace {

class NoVoucherWindow final : public CVrkDoc
{
public:
    bool OpenWithParameters(const QStringList&) override { return true; }
};

QString Describe(const QList<CVoucherLine>& lines)
{
    QStringList texts;
    for (const CVoucherLine& l : lines) {
        QStringList codes;
        for (const QString& k : l.K)
            codes.append(k);
        while (!codes.isEmpty() && codes.last().isEmpty())
            codes.removeLast();
        texts.append(l.KNO + (codes.isEmpty() ? QString() : u'/' + codes.join(u'/')) + (l.F > 0 ? u'+' : u'-')
                     + QString::number(l.MY));
    }
    return texts.join(u',');
}

class SlipVoucherTest : public SlipTest
{
protected:
    void SetUp() override
    {
        SlipTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        GrantRights({"0101", "0112", "0201", "0245", "0249", "0250", "0251", "0252", "0255", "0256"});
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into CERCLS(CNO,NA) Values('记','记账凭证')")));
        Store(Account(1, "1001", "现金"));
        Store(Account(1, "1002", "银行存款"));
        Store(Account(1, "5201", "管理费用", "", "3 5"));
        Store(Account(1, "6001", "收入"));
        Store(Account(-1, "3", "部门"));
        Store(Account(-1, "301", "一车间"), "3");
        Store(Account(-1, "5", "项目"));
        Store(Account(-1, "501", "甲项目"), "5");
        {
            CLedgerBookContext book(Db(), 1);
            ASSERT_TRUE(book.CreateTemplateTables());
            ASSERT_TRUE(book.InitCarryOverFlags());
        }
        // The bank account 0001 posts to 1002; 0007 has no double-entry account.
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into YsBank(HDO,KNO,NA,jb,Fs,HB,KKO) "
                                                 "Values('','0001','基本户','2','0','01','1002')")));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into YsBank(HDO,KNO,NA,jb,Fs,HB,KKO) "
                                                 "Values('','0007','一般户','2','0','02','')")));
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
        CYsMoneyRecord r = Slip(kind, way, "20050310", number, amount);
        r.KNO = QString::fromLatin1(account);
        r.typ = typ;
        r.MNO[0] = QString::fromLatin1(fund);
        r.K[0] = QString::fromLatin1(k0);
        r.K[2] = QString::fromLatin1(k2);
        MustSave(r);
    }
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
};

TEST_P(SlipVoucherTest, LinesComeFromTheDocumentsAccountsAndTheirFundAccounts)
{
    Document(1, 0, "00000012", "5201", 500, 1, "0001", "301", "501");
    Document(1, 0, "00000013", "1001", 20, 2);           // single-entry account: the fund line only
    Document(1, 0, "00000014", "6001", 30, 1, "0007");  // no double-entry account of the fund
    Document(3, 0, "00000001", "6001", 70);              // money coming in
    CSlipVoucherList cheques = Docs(1, {"00000012", "00000099", "00000013", "00000014"});
    QList<CVoucherLine> lines, aux;
    QString message;
    ASSERT_TRUE(BuildSlipVoucherLines(Db(), QString(), cheques, lines, aux, &message)) << message.toStdString();
    EXPECT_EQ(Describe(lines), QStringLiteral("5201+500,1002-500,1002-20,6001+30"));
    EXPECT_EQ(Describe(aux), QStringLiteral("5201/301//501+500"));
    EXPECT_EQ(cheques.numbers, (QStringList{"00000012", "00000013", "00000014"})) << "a deleted document drops out";
    EXPECT_EQ(cheques.ways.size(), 3);
    EXPECT_EQ(cheques.periods.size(), 3);

    CSlipVoucherList cash = Docs(3, {"00000001"});
    ASSERT_TRUE(BuildSlipVoucherLines(Db(), QString(), cash, lines, aux, &message));
    EXPECT_EQ(Describe(lines), QStringLiteral("6001-70,1002+70"));

    // A linked document is never posted again; the rights of the kind are the engine's.
    ASSERT_TRUE(LinkSlipVouchers(Db(), QString(), cash, QStringLiteral("200503"), QStringLiteral("记0001")));
    EXPECT_EQ(Links(3), QStringLiteral("00000001=200503_记0001"));
    EXPECT_FALSE(BuildSlipVoucherLines(Db(), QString(), cash, lines, aux, &message));
    EXPECT_EQ(message, QStringLiteral("单据(00000001)已生成记账凭证！"));
    GrantRights({"0101", "0112", "0201", "0250", "0252"});
    CSlipVoucherList again = Docs(1, {"00000012"});
    EXPECT_FALSE(BuildSlipVoucherLines(Db(), QString(), again, lines, aux, &message));
    EXPECT_FALSE(message.isEmpty());
}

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
    QApplication::setActiveWindow(&dlg);
    KxTest::Pump();
    EXPECT_TRUE(KxFindControl(&dlg, IDOK)->isEnabled());
    // The posting date starts at the end of the documents' accounting month.
    EXPECT_EQ(dlg.Item<QLineEdit>(1002)->text(), QStringLiteral("03"));
    KxTest::TypeInto(&dlg, 1003, QStringLiteral("20"));
    KxTest::TypeInto(&dlg, 1004, QStringLiteral("0001"));
    KxTest::SaveScreenshot(&dlg, QStringLiteral("slip_voucher"));
    Prompt().ExpectMessage(QStringLiteral("无法创建文档"));
    KxTest::ClickControl(&dlg, IDOK);
    KxTest::Pump();
    EXPECT_EQ(dlg.result(), int(QDialog::Accepted));
    EXPECT_EQ(Vouchers(), 1);
    EXPECT_EQ(VoucherLines(600), QStringLiteral("1002//:-1,5201/301/501:1"));
    EXPECT_EQ(Links(1), QStringLiteral("00000012=200503_记0001,00000013=200503_记0001"));
}

TEST_P(SlipVoucherTest, AFailedLinkLeavesNoVoucherAndNoLink)
{
    if (GetParam() != 0)
        GTEST_SKIP() << "the failure is injected by a trigger of the file kind";
    for (int i = 1; i <= 50; ++i)
        Document(1, 0, qPrintable(QStringLiteral("%1").arg(i, 8, 10, QLatin1Char('0'))), "5201", 10, 1, "0001", "301",
                 "501");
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
    EXPECT_NE(dlg.result(), int(QDialog::Accepted));
    EXPECT_EQ(Vouchers(), 0);
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWBOOK1")), 0);
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWBOOKC")), 0);
    EXPECT_EQ(Links(1), QString());
}

KX_INSTANTIATE_BACKENDS(SlipVoucherTest);

} // namespace
