// Opening balances in the opening rows: a partner's balance read with its sub-codes, stored
// by replacing the rows of exactly its unit and code in one transaction, and the partner
// dialog's and import's stores going through the stock engine.

#include "AccountingPeriods.h"
#include "ChCodeTables.h"
#include "ChDataType.h"
#include "InventoryFixture.h"
#include "KxTabArray.h"
#include "StockDocEngine.h"

namespace {
QString U(const char* text) { return QString::fromUtf8(text); }
} // namespace

class StockOpeningBalancesTest : public InventoryTest
{
protected:
    void PrepareDatabase() override
    {
        CChDataType module;
        ASSERT_TRUE(module.CreateTables(Db()));
        CAccountingPeriods periods(Db(), 7);
        ASSERT_TRUE(periods.CreateTable());
    }
    void SetUp() override
    {
        InventoryTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        GrantRights({"0762", "0764", "0774", "0775", "0705"});
        OpenYear(2005, 0);
        m_previousHooks = SetChKhBalanceHooks({});
        InstallPartnerOpeningBalances();
        m_hooked = true;
    }
    void TearDown() override
    {
        if (m_hooked)
            SetChKhBalanceHooks(m_previousHooks);
        InventoryTest::TearDown();
    }
    void AddPartner(int kind, const char* code, const char* parent = "")
    {
        CChKh p(kind);
        p.CodeValue() = QString::fromLatin1(code);
        p.NameValue() = U("客户") + p.CodeValue();
        p.TextValue(2001) = QString::fromLatin1(parent);
        if (Db()->CountRecords(p.GetTableName(kind)) == 0 || *parent)
            Prompt().ExpectMessage(U("第一种"), IDYES);
        QString message;
        ASSERT_EQ(p.DoInsert(Db(), kind, &message), 1) << message.toStdString();
    }
    double Balance(int sign, const char* code)
    {
        bool ok = false;
        const double b = CStockDocEngine::GetCustomerOpeningBalance(Db(), sign, QString(), QString::fromLatin1(code), &ok);
        EXPECT_TRUE(ok);
        return b;
    }
    QString OpeningRows()
    {
        return Column(QStringLiteral("Select F || ':' || rtrim(FNO) || ':' || Cast(Round(WLK*100) As Integer) From PCH0 Where YW=''")
                      + QStringLiteral(" Order By F,FNO"));
    }

private:
    ChKhBalanceHooks m_previousHooks;
    bool m_hooked = false;
};

TEST_P(StockOpeningBalancesTest, APartnersBalanceIsOneOpeningRowReplacedOnEachStore)
{
    AddPartner(0, "01");
    AddPartner(1, "01");
    QString message;
    ASSERT_TRUE(CStockDocEngine::SetCustomerOpeningBalance(Db(), 1, QString(), QStringLiteral("01"), 100.5, &message))
        << message.toStdString();
    ASSERT_TRUE(CStockDocEngine::SetCustomerOpeningBalance(Db(), -1, QString(), QStringLiteral("01"), 30, &message));
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(T) || rtrim(TT) || rtrim(MRY) || rtrim(OPR0) || rtrim(OPR8) || RN || "
                                    "rtrim(KNO) || rtrim(LNO) From PCH0 Where F=1")),
              U("20050101200501    年初余额1011010"));
    EXPECT_DOUBLE_EQ(Balance(1, "01"), 100.5);
    EXPECT_DOUBLE_EQ(Balance(-1, "01"), 30) << "each side has its own balance";

    const struct
    {
        double amount;
        const char* rows;
    } stores[] = {{200, "-1:01:-3000,1:01:-20000"}, {0.0005, "-1:01:-3000"}, {-12.25, "-1:01:-3000,1:01:1225"}};
    for (const auto& s : stores) {
        SCOPED_TRACE(s.amount);
        ASSERT_TRUE(CStockDocEngine::SetCustomerOpeningBalance(Db(), 1, QString(), QStringLiteral("01"), s.amount, &message));
        EXPECT_EQ(OpeningRows(), QString::fromLatin1(s.rows));
    }
    EXPECT_DOUBLE_EQ(Balance(1, "01"), -12.25);
}

TEST_P(StockOpeningBalancesTest, RefusedStoresLeaveTheBalanceAsItWas)
{
    AddPartner(0, "01");
    AddPartner(0, "02");
    AddPartner(0, "0201", "02");
    QString message;
    ASSERT_TRUE(CStockDocEngine::SetCustomerOpeningBalance(Db(), 1, QString(), QStringLiteral("01"), 10, &message));
    const QString before = OpeningRows();
    const struct
    {
        const char* what;
        const char* rights;
        int closedMonth;
        const char* code;
        const char* refusal;
    } cases[] = {
        {"without the right", "0762", 0, "01", "你没有录入年初余额的权限！"},
        {"a month closed", "0764", 1, "01", ""},
        {"a group", "0764", 0, "02", "此往来客户存在子项！"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GrantRights({c.rights});
        GetAppEnvironment().m_nMM = c.closedMonth;
        message.clear();
        EXPECT_FALSE(CStockDocEngine::SetCustomerOpeningBalance(Db(), 1, QString(), QString::fromLatin1(c.code), 99,
                                                                &message));
        EXPECT_EQ(message, U(c.refusal));
        EXPECT_EQ(OpeningRows(), before);
    }
    GrantRights({"0764"});
    GetAppEnvironment().m_nMM = 0;
    message.clear();
    EXPECT_FALSE(CStockDocEngine::SetCustomerOpeningBalance(Db(), 1, QString(), QStringLiteral("09"), 99, &message));
    EXPECT_FALSE(message.isEmpty()) << "an unknown partner is named by the lookup";

    // The new row cannot be written: the old one stays.
    ASSERT_TRUE(AddFailingTrigger(QStringLiteral("PCH0"), QStringLiteral("FNO"), QStringLiteral("01")));
    Prompt().ExpectMessage(U("执行下列SQL语句时出错！"));
    EXPECT_FALSE(CStockDocEngine::SetCustomerOpeningBalance(Db(), 1, QString(), QStringLiteral("01"), 99, &message));
    EXPECT_EQ(OpeningRows(), before);
}

TEST_P(StockOpeningBalancesTest, ReadsTakeSubCodesAndDeletesOnlyTheExactCode)
{
    // Rows as stored before partners were grouped: 01 had a balance, then got 0101 below it.
    for (const auto& [code, wlk] : {std::pair{"01", -5.0}, std::pair{"0101", -7.0}, std::pair{"02", -1.5}}) {
        CStockDocEngine row;
        row.F = 1;
        row.T = QStringLiteral("20050101");
        row.TT = QStringLiteral("200501");
        row.FNO = QString::fromLatin1(code);
        row.WLK = wlk;
        ASSERT_TRUE(row.InsertRecord(Db(), 0, false));
    }
    EXPECT_DOUBLE_EQ(Balance(1, "01"), 12);
    EXPECT_DOUBLE_EQ(Balance(1, ""), 13.5);
    ASSERT_TRUE(CStockDocEngine::DeleteCustomerOpeningRows(Db(), 1, QString(), QStringLiteral("01")));
    EXPECT_EQ(OpeningRows(), QStringLiteral("1:0101:-700,1:02:-150"));

    const struct
    {
        QStringList codes;
        const char* prefix;
        const char* texts;  // column 2014, then the codes after the fill
    } cases[] = {
        {{"0101"}, "0101", "7.00|0101"},
        {{"0101", "02"}, "", "7.00,1.50,8.50|0101,02,"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prefix);
        CKxTabArray rows;
        for (const QString& code : c.codes) {
            CChKh p(0);
            p.CodeValue() = code;
            rows.Add(p);
        }
        const int filled = CStockDocEngine::FillCustomerOpeningBalances(Db(), 1, QString(), QString::fromLatin1(c.prefix), rows);
        ASSERT_EQ(filled, rows.size());
        QStringList texts, codes;
        for (const CKxTab& r : rows) {
            texts.append(r.TextValue(CChKh::kNote));
            codes.append(r.CodeValue());
        }
        EXPECT_EQ(texts.join(u',') + u'|' + codes.join(u','), QString::fromLatin1(c.texts));
    }
}

// The partner dialog's save and the import store the balance through the engine, with the
// partner's row in one transaction.
TEST_P(StockOpeningBalancesTest, ThePartnerDialogAndImportStoreThroughTheEngine)
{
    CChKh p(1);
    p.CodeValue() = QStringLiteral("01");
    p.NameValue() = U("甲");
    Prompt().ExpectMessage(U("第一种"), IDYES);
    const double amount = 300;
    QString message;
    ASSERT_EQ(p.SaveWithOpeningBalance(Db(), nullptr, &amount, &message), 1) << message.toStdString();
    double read = 0;
    ASSERT_TRUE(p.ReadOpeningBalance(Db(), QStringLiteral("01"), &read));
    EXPECT_DOUBLE_EQ(read, 300);
    EXPECT_EQ(OpeningRows(), QStringLiteral("-1:01:-30000"));

    // Without the right the balance is refused and the new partner goes with it.
    GrantRights({"0774"});
    CChKh q(1);
    q.CodeValue() = QStringLiteral("02");
    q.NameValue() = U("乙");
    EXPECT_EQ(q.SaveWithOpeningBalance(Db(), nullptr, &amount, &message), 0);
    EXPECT_EQ(message, U("你没有录入年初余额的权限！"));
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(KNO) From CHKH1")), QStringLiteral("01"));

    // The import's "金额" column.
    GrantRights({"0762", "0764"});
    CChKh imported(0);
    imported.CodeValue() = QStringLiteral("03");
    QStringList captions;
    QList<int> ids, required;
    imported.CollectNames(Db(), 0, captions, ids, required, 0);
    QList<int> mapping(captions.size(), -1);
    mapping[captions.indexOf(U("名称"))] = 0;
    mapping[captions.indexOf(U("金额"))] = 1;
    ASSERT_TRUE(imported.ImportRows(Db(), 0, 1, true, captions, ids, mapping, {U("丙"), QStringLiteral("45.6")}, nullptr, 0));
    EXPECT_DOUBLE_EQ(Balance(1, "03"), 45.6);
}

KX_INSTANTIATE_BACKENDS(StockOpeningBalancesTest);
