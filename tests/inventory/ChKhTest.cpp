// Fund accounts and trading partners: a partner's derived texts and refusals before saving,
// the opening balance offered and stored with the partner's row in one transaction (by
// import or by the record dialog's save), and the columns a list shows.

#include "ChCodeTables.h"
#include "ChDataType.h"
#include "InventoryFixture.h"
#include "KxPrompt.h"
#include "KxNumber.h"
#include "OperatingEnvironment.h"

#include <memory>

namespace {
// Chinese texts go through here because fromLatin1, used for the plain digit codes, would split
// each UTF-8 character into several wrong ones.
QString U(const char* text) { return QString::fromUtf8(text); }
} // namespace

// Runs partners against a fake stock engine, so a test can see what balance was stored and make
// the store fail on demand. Balances are keyed by sign and code joined: partner 01 of kind 0 is
// "101", partner 01 of kind 1 is "-101".
class ChKhTest : public InventoryTest
{
protected:
    void PrepareDatabase() override
    {
        CChDataType module;
        ASSERT_TRUE(module.CreateTables(Db()));
    }
    void SetUp() override
    {
        InventoryTest::SetUp();
        // A skip or fatal failure in the base set-up returns from that function alone, so it is
        // checked again here. Leaving early keeps m_hooked false, and TearDown then restores
        // nothing that was not saved.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Month 0 is the state in which an opening balance may be entered; with month 3 the import
        // no longer offers the amount. The old value is kept because the environment outlives the
        // test.
        m_month = GetAppEnvironment().m_nMM;
        GetAppEnvironment().m_nMM = 0;
        // A fake stock engine: balances in a map, a store that can be made to fail.
        m_previousHooks = SetChKhBalanceHooks(
            {[this](CKxDatabase*, int sign, const QString&, const QString& code, double* amount) {
                 *amount = m_balances.value(QString::number(sign) + code);
                 // A code without an entry reads as 0 and still counts as a successful read.
                 return true;
             },
             [this](CKxDatabase*, int sign, const QString&, const QString& code, double amount, QString* message) {
                 // Fails before the map is touched, so the earlier balance stays as it was.
                 if (m_storeFails) {
                     *message = U("存不下");
                     return false;
                 }
                 m_balances[QString::number(sign) + code] = amount;
                 return true;
             },
             [this](CKxDatabase*, int linkKind, const QString&, const QString& code) {
                 m_refreshed.append(QString::number(linkKind) + ':' + code);
                 return true;
             },
             nullptr});
        m_hooked = true;
    }
    void TearDown() override
    {
        // The hooks capture this fixture, so they must be taken out before it is destroyed.
        if (m_hooked) {
            SetChKhBalanceHooks(m_previousHooks);
            GetAppEnvironment().m_nMM = m_month;
        }
        InventoryTest::TearDown();
    }
    // Returns an empty text on success and otherwise the reason, so a test compares one value for
    // both outcomes.
    QString Insert(CChKh& record)
    {
        // The first record of an empty table raises a question that must be answered with yes. The
        // kind picks the table, so each kind has its own first record.
        if (Db()->CountRecords(record.GetTableName(record.m_nKind)) == 0)
            Prompt().ExpectMessage(U("第一种"), IDYES);
        QString message;
        // A refusal without a message becomes "(refused)"; an empty text would pass for success.
        return record.DoInsert(Db(), record.m_nKind, &message) == 1
                   ? QString()
                   : (message.isEmpty() ? QStringLiteral("(refused)") : message);
    }
    static CChKh Partner(int kind, const char* code, const char* name)
    {
        CChKh p(kind);
        p.CodeValue() = QString::fromLatin1(code);
        p.NameValue() = U(name);
        return p;
    }
    // Imports one row of `values` by caption, as the text import maps a file's columns; the
    // import sets the code itself.
    bool Import(CChKh& record, const char* code, const QStringList& captionsWanted, const QStringList& values)
    {
        record.CodeValue() = QString::fromLatin1(code);
        QStringList captions;
        QList<int> ids, required;
        // The captions depend on rights and month, so both must be set before an import.
        record.CollectNames(Db(), record.m_nKind, captions, ids, required, 0);
        // One entry for each caption, holding the index of its value, or -1 for a column the file
        // lacks. With name and amount wanted, the name's entry becomes 0 and the amount's 1. A
        // wanted caption must be among those offered, since indexOf gives -1 otherwise.
        QList<int> mapping(captions.size(), -1);
        for (int i = 0; i < captionsWanted.size(); ++i)
            mapping[captions.indexOf(captionsWanted[i])] = i;
        return record.ImportRows(Db(), record.m_nKind, 1, true, captions, ids, mapping, values, nullptr, 0);
    }

    QMap<QString, double> m_balances;
    QStringList m_refreshed;
    bool m_storeFails = false;

private:
    ChKhBalanceHooks m_previousHooks;
    int m_month = 0;
    bool m_hooked = false;
};

// Empty texts fall back in steps: the full name to the name, the account holder to the full name,
// the bank address to the address. Case 03 gives only a full name, so the holder takes that and
// not the short name; case 04 gives its own holder and bank address, and both are kept.
TEST_P(ChKhTest, PartnerTextsAreDerivedAndBadLimitsOrParentsRefused)
{
    GrantRights({"0762"});
    CChKh group = Partner(0, "01", "华东");
    ASSERT_EQ(Insert(group), QString());
    const struct
    {
        const char* code;
        const char* parent;
        int limit;
        const char* fullName;
        const char* address;
        const char* holder;
        const char* bankAddress;
        const char* refusal;
        const char* stored; // QA|BHA|BADR after saving
    } cases[] = {
        {"02", "", 0, "", "上海路1号", "", "", "", "甲公司|甲公司|上海路1号"},
        {"03", "", 500, "甲有限公司", "", "", "", "", "甲有限公司|甲有限公司|"},
        {"04", "", 0, "", "南京路", "户名", "银行路", "", "甲公司|户名|银行路"},
        {"05", "", -1, "", "", "", "", "信用额度不能为负数！", ""},
        {"06", "99", 0, "", "", "", "", "父类组“99”不存在！", ""},
        {"0101", "01", 0, "", "", "", "", "", "甲公司|甲公司|"},
    };
    // The cases share one table and build on each other: 0101 needs the group 01 saved above.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        CChKh p = Partner(0, c.code, "甲公司");
        p.TextValue(2001) = QString::fromLatin1(c.parent);
        p.IntValue(CChKh::kCreditLimit) = c.limit;
        p.TextValue(CChKh::kFullName) = U(c.fullName);
        p.TextValue(CChKh::kAddress) = U(c.address);
        p.TextValue(CChKh::kAccountHolder) = U(c.holder);
        p.TextValue(CChKh::kBankAddress) = U(c.bankAddress);
        // The table already has rows, so Insert expects no question, yet the first record below 01
        // raises it again.
        if (std::string(c.code) == "0101")
            Prompt().ExpectMessage(U("第一种"), IDYES);
        EXPECT_EQ(Insert(p), U(c.refusal));
        if (*c.refusal)
            continue;
        EXPECT_EQ(Column(QStringLiteral("SELECT QA || '|' || BHA || '|' || BADR FROM CHKH0 WHERE KNO='%1'")
                             .arg(QString::fromLatin1(c.code))),
                  U(c.stored));
    }
    // The group 01 plus 02, 03, 04 and 0101; the refused 05 and 06 left no row.
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("CHKH0")), 5);
}

TEST_P(ChKhTest, RightsAndWordsFollowTheKind)
{
    // One right from each kind, crossed: kind 0 may be changed but not given balances, kind 1 the
    // reverse. Mixing up the kinds would fail both cases.
    GrantRights({"0762", "0775"});
    const struct
    {
        int kind;
        int change, balance, log, icon;
        const char* table;
    } cases[] = {{0, 1, 0, 62, 551, "CHKH0"}, {1, 0, 1, 74, 511, "CHKH1"}};
    for (const auto& c : cases) {
        CChKh p(c.kind);
        EXPECT_EQ(p.GetTableName(c.kind), QString::fromLatin1(c.table));
        EXPECT_EQ(p.GetOption(nullptr, 1), c.change);
        EXPECT_EQ(p.GetOption(nullptr, 2), c.balance);
        EXPECT_EQ(p.GetOption(nullptr, 11), c.log);
        EXPECT_EQ(p.GetOption(nullptr, 13), c.icon);
        EXPECT_EQ(p.KindSign(), c.kind == 0 ? 1 : -1);
        EXPECT_EQ(p.GetTemplateWord(c.kind, QStringLiteral("##father@")), U("父类组"));
    }
    CChDesh account;
    EXPECT_EQ(account.GetOption(nullptr, 2), 1) << "fund accounts need no right for opening balances";
    EXPECT_EQ(account.GetTemplateWord(0, QStringLiteral("##rds@")), U("资金账户"));
}

TEST_P(ChKhTest, ImportOffersTheAmountOnlyWhenABalanceMayBeEntered)
{
    const struct
    {
        const char* right;
        int month;
        bool offered;
    } cases[] = {{"0764", 0, true}, {"0764", 3, false}, {"0762", 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.right) + "@" + std::to_string(c.month));
        // The last case relies on this grant replacing the earlier one, as 0764 at month 0 would
        // still offer the amount.
        GrantRights({c.right});
        GetAppEnvironment().m_nMM = c.month;
        CChKh p(0);
        QStringList captions;
        QList<int> ids, required;
        p.CollectNames(Db(), 0, captions, ids, required, 0);
        EXPECT_EQ(captions.contains(U("金额")), c.offered);
        // The three lists run in parallel, one entry per column, so their lengths must agree.
        EXPECT_EQ(captions.size(), ids.size());
        EXPECT_EQ(captions.size(), required.size());
    }
}

TEST_P(ChKhTest, ImportedPartnerAndItsBalanceAreStoredTogether)
{
    GrantRights({"0762", "0764"});
    CChKh p(0);
    ASSERT_TRUE(Import(p, "01", {U("名称"), U("金额")}, {U("甲"), "120.5"}));
    // Sign 1 followed by code 01, not a partner 101.
    EXPECT_DOUBLE_EQ(m_balances.value("101"), 120.5);

    CChKh bad(0);
    Prompt().ExpectMessage(U("金额“12a”无效！"), IDOK);
    EXPECT_FALSE(Import(bad, "02", {U("名称"), U("金额")}, {U("乙"), "12a"}));

    // A balance that cannot be stored takes its partner's row back with it.
    m_storeFails = true;
    CChKh lost(0);
    Prompt().ExpectMessage(U("存不下"), IDOK);
    EXPECT_FALSE(Import(lost, "03", {U("名称"), U("金额")}, {U("丙"), "5"}));
    // Partner 02 failed on its amount and 03 on the store; neither may leave a row.
    EXPECT_EQ(Column(QStringLiteral("SELECT KNO FROM CHKH0 ORDER BY KNO")), QStringLiteral("01"));

    // Without the amount column the balance is left alone.
    m_storeFails = false;
    CChKh plain(0);
    ASSERT_TRUE(Import(plain, "04", {U("名称")}, {U("丁")}));
    // Asks for the key itself, because value() would give 0 both for a missing balance and for a
    // stored zero.
    EXPECT_FALSE(m_balances.contains("104"));
}

TEST_P(ChKhTest, DialogSaveKeepsRowBalanceAndLedgerLinkInOneTransaction)
{
    GrantRights({"0774", "0775"});
    CChKh p = Partner(1, "01", "甲");
    Prompt().ExpectMessage(U("第一种"), IDYES);
    const double amount = 300;
    QString message;
    ASSERT_EQ(p.SaveWithOpeningBalance(Db(), nullptr, &amount, &message), 1) << message.toStdString();
    EXPECT_DOUBLE_EQ(m_balances.value("-101"), 300);
    // Comparing the whole list also shows that the link was refreshed exactly once.
    EXPECT_EQ(m_refreshed, QStringList({"706:01"}));
    double read = 0;
    ASSERT_TRUE(p.ReadOpeningBalance(Db(), QStringLiteral("01"), &read));
    // The amount comes back positive although kind 1 has sign -1: the sign travels beside the
    // amount, not in it.
    EXPECT_DOUBLE_EQ(read, 300);

    // A failed store leaves the renamed partner as it was.
    m_storeFails = true;
    // Copied before the renaming, so it still describes the stored row.
    const CChKh old = p;
    p.NameValue() = U("乙");
    const double other = 50;
    Prompt().ExpectMessage(U("第一种"), IDYES);
    EXPECT_EQ(p.SaveWithOpeningBalance(Db(), &old, &other, &message), 0);
    EXPECT_EQ(message, U("存不下"));
    EXPECT_EQ(Column(QStringLiteral("SELECT NA FROM CHKH1")), U("甲"));
    // The map takes no part in the database transaction; it keeps 300 because the failing store
    // returns before writing. The name above is what shows the rollback.
    EXPECT_DOUBLE_EQ(m_balances.value("-101"), 300);
}

TEST_P(ChKhTest, ListShowsLimitAndBalanceTexts)
{
    CChKh p = Partner(0, "01", "甲");
    p.IntValue(CChKh::kCreditLimit) = 1234567;
    // The opening balance column takes its text from this value and shows it unchanged, trailing
    // zero included.
    p.TextValue(CChKh::kNote) = QStringLiteral("88.50");
    QString text;
    p.GetValueText(text, Db(), 0, CChKh::kCreditLimit, true);
    EXPECT_EQ(text, FormatIntNumber(1234567));
    p.GetValueText(text, Db(), 0, CChKh::kOpeningBalance, true);
    EXPECT_EQ(text, QStringLiteral("88.50"));
}

KX_INSTANTIATE_BACKENDS(ChKhTest);
