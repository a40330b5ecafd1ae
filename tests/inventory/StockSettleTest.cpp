// Settling one document: the credit limit of a receipt (counting what the customer owes on
// other documents), the spread of a partial amount over the lines in cents, settling in full
// through the receipt step, and a failure that leaves header and lines as they were.

#include "StockDocFixture.h"

#include "ChCodeTables.h"
#include "KxRecordset.h"

#include <QSet>

#include <cmath>

class StockSettleTest : public StockDocTest
{
protected:
    void PrepareDatabase() override
    {
        StockDocTest::PrepareDatabase();
        for (int kind : {0, 1})
            ASSERT_TRUE(CChKh(kind).CreateTable(Db(), kind));
        ASSERT_TRUE(CChDesh().CreateTable(Db(), 0));
        AddAccount();
    }
    void SetUp() override
    {
        StockDocTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_customer.IntValue(CChKh::kCreditLimit) = 1000;
    }
    // A stored document of one side with a line per amount.
    CStockDocEngine Store(int sign, const char* dh, const char* party, std::initializer_list<double> amounts)
    {
        CStockDocEngine d = Doc(0, sign, dh);
        d.FNO = QString::fromLatin1(party);
        CStockDocEngineArray lines;
        for (double a : amounts) {
            CStockDocEngine l = d;
            l.RN = int(lines.size()) + 1;
            l.KNO = QStringLiteral("A");
            l.NU = 1;
            (sign > 0 ? l.MY : l.MYS) = a;
            (sign > 0 ? d.MY : d.MYS) += a;
            lines.append(l);
        }
        d.RN = int(lines.size());
        EXPECT_TRUE(d.InsertRecord(Db(), 0, true));
        EXPECT_TRUE(CStockDocEngine::InsertRecords(Db(), 0, false, lines));
        return d;
    }
    // A counterpart of the side, stored once, with the credit limit of 1,000 (the documents'
    // parties are not all stored: C1 and C10 would make C1 a group).
    void AddParty(int kind, const QString& code)
    {
        if (m_parties.contains(QString::number(kind) + code))
            return;
        m_parties.insert(QString::number(kind) + code);
        CChKh k(kind);
        k.CodeValue() = code;
        k.NameValue() = code;
        k.IntValue(CChKh::kCreditLimit) = 1000;
        EXPECT_TRUE(k.InsertRecord(Db(), kind));
    }
    void AddAccount()
    {
        CChDesh account;
        account.CodeValue() = QStringLiteral("01");
        account.NameValue() = QStringLiteral("现金");
        ASSERT_TRUE(account.InsertRecord(Db(), 0));
    }
    // The header as the settlement dialog hands it over, with the amount entered.
    static CStockDocEngine Entered(const CStockDocEngine& stored, double amount)
    {
        CStockDocEngine r = KeyOf(stored);
        r.T = stored.T;
        r.JNO = QStringLiteral("01");
        r.WLK = amount;
        return r;
    }
    // "OPR5:JNO:WLK" of the directory row, then "|" and the lines' WLK.
    QString Settled(const char* dh)
    {
        const QString where = QStringLiteral(" Where DH='") + QString::fromLatin1(dh) + u'\'';
        QString text = Column(QStringLiteral("Select rtrim(OPR5) || ':' || rtrim(JNO) From DCH0") + where) + u':';
        for (const char* table : {"DCH0", "PCH0"}) {
            CKxRecordset rs(0, 1, 0, Db());
            EXPECT_TRUE(rs.Open(QStringLiteral("Select WLK From ") + QString::fromLatin1(table) + where
                                + QStringLiteral(" Order By RN")));
            QStringList amounts;
            for (; rs.IsOpen() && !rs.IsEOF(); rs.MoveNext())
                amounts.append(QString::number(rs.GetDouble(0)));
            text += amounts.join(u',') + (table[0] == 'D' ? QStringLiteral("|") : QString());
        }
        return text;
    }
    CChKh m_customer{1};
    QSet<QString> m_parties;
};

TEST_P(StockSettleTest, TheCreditLimitCountsTheOtherDebtOnly)
{
    const QString refused = QStringLiteral("本单前欠款：600.00\n本单货款：500.00\n本单实收款：50.00\n收款后余额：1,050.00\n"
                                           "信用额度：1,000.00\n结算后该客户应收货款余额超过信用额度！");
    struct Case
    {
        const char* name;
        int sign;
        std::initializer_list<double> amounts;
        double entered;
        bool beyondLimit;   // right "86"
        int result;
        const char* message;
    } cases[] = {
        // 300 owed here and 600 elsewhere: 800 after the receipt, within the limit.
        {"within", -1, {100, 100, 100}, 100, false, 1, nullptr},
        {"beyond", -1, {500}, 50, false, 0, nullptr},
        {"beyond with the right", -1, {500}, 50, true, 1, nullptr},
        {"paid in full", -1, {1500}, 1500, false, 1, nullptr},
        {"a payment has no limit", 1, {5000}, 50, false, 1, nullptr},
    };
    int n = 1;
    for (const Case& c : cases) {
        // Each customer owes 600 on another sale (a customer owing more elsewhere, or C10,
        // whose code begins with C1, does not count).
        const QByteArray party = "C" + QByteArray::number(n);
        Store(-1, QByteArray::number(n++).rightJustified(4, '0').constData(), party.constData(), {600});
        Store(-1, QByteArray::number(n++).rightJustified(4, '0').constData(), (party + "0").constData(), {900});
        const QByteArray dh = QByteArray::number(n++).rightJustified(4, '0');
        const CStockDocEngine stored = Store(c.sign, dh.constData(), party.constData(), c.amounts);
        AddParty(c.sign > 0 ? 0 : 1, QString::fromLatin1(party));
        if (c.beyondLimit)
            GrantRights({"0702", "0710", "0711", "0712", "0713", "0714", "0715", "0716", "0717", "0720", "0721", "0740",
                         "0741", "0742", "0743", "0744", "0745", "0746", "0750", "0751", "0739", "0786"});
        CStockDocEngine r = Entered(stored, c.entered);
        QString message;
        EXPECT_EQ(r.SettlePayment(Db(), m_customer, &message), c.result) << c.name << qPrintable(message);
        // A refusal explains the figures and settles nothing.
        if (c.result == 0) {
            EXPECT_EQ(message.toStdString(), refused.toStdString()) << c.name;
            EXPECT_EQ(Settled(dh.constData()), QStringLiteral("::0|0")) << c.name;
        }
    }
    EXPECT_EQ(Settled("0003"), QStringLiteral("101:01:100|33.34,33.33,33.33"));
    EXPECT_EQ(Settled("0012"), QStringLiteral("101:01:1500|1500"));
}

TEST_P(StockSettleTest, APartialSettlementIsNotRepeatedAndFailsWhole)
{
    Store(-1, "0001", "C1", {600});
    const CStockDocEngine stored = Store(-1, "0002", "C1", {100, 100, 100});
    AddParty(1, QStringLiteral("C1"));
    CStockDocEngine r = Entered(stored, 100);
    QString message;
    // The lines cannot be written: the header stays unsettled as well.
    ASSERT_TRUE(AddFailingTrigger(QStringLiteral("PCH0"), QStringLiteral("OPR5"), QStringLiteral("101"), true));
    Prompt().ExpectMessage(QStringLiteral("执行下列SQL语句时出错"));
    EXPECT_EQ(r.SettlePayment(Db(), m_customer, &message), 0);
    EXPECT_EQ(message, QStringLiteral("执行收款业务失败！"));
    EXPECT_EQ(Settled("0002"), QStringLiteral("::0|0,0,0"));
    ASSERT_TRUE(RemoveFailingTrigger(QStringLiteral("PCH0")));
    r = Entered(stored, 100);
    EXPECT_EQ(r.SettlePayment(Db(), m_customer, &message), 1) << qPrintable(message);
    r = Entered(stored, 50);
    EXPECT_EQ(r.SettlePayment(Db(), m_customer, &message), 0);
    EXPECT_EQ(message, QStringLiteral("执行收款业务失败！"));
    EXPECT_EQ(Settled("0002"), QStringLiteral("101:01:100|33.34,33.33,33.33"));
}

TEST_P(StockSettleTest, NothingIsSettledInAClosedMonth)
{
    const CStockDocEngine stored = Store(-1, "0001", "C1", {100, 100});
    AddParty(1, QStringLiteral("C1"));
    OpenYear(2005, 3);
    for (double amount : {200.0, 50.0}) {
        CStockDocEngine r = Entered(stored, amount);
        QString message;
        EXPECT_EQ(r.SettlePayment(Db(), m_customer, &message), 0) << amount;
        EXPECT_EQ(message, QStringLiteral("单据所在月份已经月结！")) << amount;
    }
    EXPECT_EQ(Settled("0001"), QStringLiteral("::0|0,0"));
}

TEST_P(StockSettleTest, ACustomerOrAccountGoneSinceTheWindowReadItIsRefused)
{
    struct Case
    {
        const char* name;
        const char* change;   // run on the books after the window read them
        double amount;
        const char* message;
    } cases[] = {
        {"customer deleted", "Delete From CHKH1 Where KNO='C1'", 100, "此往来客户不存在！"},
        {"customer moved to another unit", "Update CHKH1 Set HDO='02' Where KNO='C1'", 300, "此往来客户不存在！"},
        {"account deleted", "Delete From ChDesh Where KNO='01'", 300, "此资金账户不存在！"},
        {"account moved to another unit", "Update ChDesh Set HDO='02' Where KNO='01'", 100, "此资金账户不存在！"},
    };
    const CStockDocEngine stored = Store(-1, "0001", "C1", {100, 100, 100});
    AddParty(1, QStringLiteral("C1"));
    for (const Case& c : cases) {
        ASSERT_TRUE(Db()->Execute(QString::fromLatin1(c.change))) << c.name;
        CStockDocEngine r = Entered(stored, c.amount);
        QString message;
        EXPECT_EQ(r.SettlePayment(Db(), m_customer, &message), 0) << c.name;
        EXPECT_EQ(message, QString::fromUtf8(c.message)) << c.name;
        EXPECT_TRUE(r.OPR[5].isEmpty()) << c.name;
        EXPECT_EQ(Settled("0001"), QStringLiteral("::0|0,0,0")) << c.name;
        // Put back for the next case.
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From CHKH1"))) << c.name;
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From ChDesh"))) << c.name;
        m_parties.clear();
        AddParty(1, QStringLiteral("C1"));
        AddAccount();
    }
    // Settled in full, then taken back after the account went: taking back needs no account.
    CStockDocEngine r = Entered(stored, 300);
    QString message;
    ASSERT_EQ(r.SettlePayment(Db(), m_customer, &message), 1) << qPrintable(message);
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From ChDesh")));
    r = Entered(stored, 0);
    r.JNO.clear();
    EXPECT_EQ(r.SettlePayment(Db(), m_customer, &message), 1) << qPrintable(message);
    EXPECT_EQ(Settled("0001"), QStringLiteral("::0|0,0,0"));
}

KX_INSTANTIATE_BACKENDS(StockSettleTest);
