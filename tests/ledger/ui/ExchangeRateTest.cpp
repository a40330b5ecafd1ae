// Exchange rates as stored: the rate of an account at a date, one row per currency and date
// whatever the order of the writers, and a change of date that meets a taken date.

#include "ExchangeRate.h"
#include "LedgerFixture.h"
#include "LedgerTools.h"
#include "LedgerToolsWindow.h"

class ExchangeRateTest : public LedgerTest
{
protected:
    void SetUp() override
    {
        LedgerTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(CreateExchangeRateTable(Db()));
        CCwPrj usd = Account(1, "1003", "美元户", "00000001");
        usd.Text(CCwPrj::kCurrency) = QStringLiteral("USD");
        Store(usd);
        CCwPrj plain = Account(1, "1001", "现金");
        plain.Text(CCwPrj::kCurrency) = QStringLiteral("USD");
        Store(plain);
        Store(Account(1, "1004", "无币种", "00000001"));
        Rate("USD", "20050101", 100, 820);
        Rate("USD", "20050301", 100, 810);
    }
    void Rate(const char* currency, const char* date, double foreign, double base)
    {
        CExchangeRate r;
        r.T = QString::fromLatin1(date);
        r.MY1 = foreign;
        r.MY2 = base;
        ASSERT_TRUE(r.Insert(QString::fromLatin1(currency), Db()));
    }
    int Rows(const char* currency)
    {
        QList<CExchangeRate> rates;
        return CExchangeRate().LoadOfCurrency(QString::fromLatin1(currency), rates, Db());
    }
};

TEST_P(ExchangeRateTest, TheRateIsTheLatestSettingNotAfterTheDate)
{
    struct Case
    {
        const char* account;
        const char* date;
        double rate;
    };
    const Case cases[] = {
        {"1003", "20050215", 8.2}, {"1003", "20050301", 8.1}, {"1003", "20051231", 8.1},
        {"1003", "20041231", 0},   {"1001", "20050215", 0},   {"1004", "20050215", 0},
        {"", "20050215", 0},       {"9999", "20050215", 0},
    };
    for (const Case& k : cases)
        EXPECT_DOUBLE_EQ(GetExchangeRate(1, QString::fromLatin1(k.date), QString::fromLatin1(k.account), Db()), k.rate)
            << k.account << " " << k.date;

    // A setting whose foreign amount is 0 gives no rate rather than a division by zero.
    Rate("USD", "20050401", 0, 800);
    EXPECT_EQ(GetExchangeRate(1, QStringLiteral("20050415"), QStringLiteral("1003"), Db()), 0.0);

    // What the voucher window asks: an account, or the currency itself.
    InstallLedgerTools();
    EXPECT_DOUBLE_EQ(LedgerTools()->GetExchangeRate(Db(), QStringLiteral("1003"), QStringLiteral("20050215")), 8.2);
    EXPECT_DOUBLE_EQ(LedgerTools()->GetExchangeRate(Db(), QStringLiteral("USD"), QStringLiteral("20050301")), 8.1);
    EXPECT_EQ(LedgerTools()->GetExchangeRate(Db(), QStringLiteral("1001"), QStringLiteral("20050301")), 0.0);
    SetLedgerTools(nullptr);
}

TEST_P(ExchangeRateTest, OneRowPerCurrencyAndDate)
{
    CExchangeRate again;
    again.T = QStringLiteral("20050101");
    again.MY1 = 1;
    again.MY2 = 9;
    bool taken = false;
    EXPECT_FALSE(again.Insert(QStringLiteral("USD"), Db(), &taken));
    EXPECT_TRUE(taken);
    // The same from a second connection.
    CKxDatabase other(Db()->GetType());
    ASSERT_TRUE(other.OpenSameAs(*Db()));
    EXPECT_FALSE(again.Insert(QStringLiteral("USD"), &other, &taken));
    EXPECT_TRUE(taken);
    EXPECT_EQ(Rows("USD"), 2);

    // Moving the March rate onto January is refused and the March rate stays.
    CExchangeRate moved;
    moved.T = QStringLiteral("20050101");
    moved.MY1 = 100;
    moved.MY2 = 700;
    EXPECT_FALSE(moved.Replace(QStringLiteral("USD"), QStringLiteral("20050301"), Db(), &taken));
    EXPECT_TRUE(taken);
    CExchangeRate march;
    ASSERT_EQ(march.LoadAtDate(QStringLiteral("USD"), QStringLiteral("20050301"), Db()), 1);
    EXPECT_DOUBLE_EQ(march.MY2, 810);

    // Changing the amounts only keeps the date.
    march.MY2 = 805.5;
    ASSERT_TRUE(march.Replace(QStringLiteral("USD"), QStringLiteral("20050301"), Db(), &taken));
    CExchangeRate read;
    ASSERT_EQ(read.LoadAtDate(QStringLiteral("USD"), QStringLiteral("20050301"), Db()), 1);
    EXPECT_DOUBLE_EQ(read.MY2, 805.5);
    EXPECT_EQ(Rows("USD"), 2);

    // A second creation keeps the rows; an empty currency reads nothing.
    ASSERT_TRUE(CreateExchangeRateTable(Db()));
    EXPECT_EQ(Rows("USD"), 2);
    EXPECT_EQ(Rows(""), 0);

    ASSERT_TRUE(DeleteExchangeRates(QStringLiteral("USD"), {QStringLiteral("20050101"), QStringLiteral("20050301")}, Db()));
    EXPECT_EQ(Rows("USD"), 0);
}

KX_INSTANTIATE_BACKENDS(ExchangeRateTest);
