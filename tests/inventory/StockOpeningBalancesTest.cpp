// Opening balances in the opening rows: a partner's balance read with its sub-codes, stored
// by replacing the rows of exactly its unit and code in one transaction, and the partner
// dialog's and import's stores going through the stock engine.

#include "AccountingPeriods.h"
#include "ChCatalogue.h"
#include "ChCodeTables.h"
#include "ChDataType.h"
#include "CwPrj.h"
#include "InventoryFixture.h"
#include "KxTabArray.h"
#include "StockDocEngine.h"
#include "ToZwLink.h"
#include "VoucherBook.h"

namespace {
// Literals with Chinese text have to be read as UTF-8. Plain ASCII codes go through fromLatin1
// instead, which would turn each byte of a Chinese character into a character of its own.
QString U(const char* text) { return QString::fromUtf8(text); }
} // namespace

// Partner kind 0 is read and stored with sign 1, kind 1 with sign -1. The sign ends up in column F
// of PCH0, so code 01 can exist on both sides without the two balances mixing.
class StockOpeningBalancesTest : public InventoryTest
{
protected:
    void PrepareDatabase() override { CreateModuleTables(); }
    // The partner class reaches the stock engine through hooks, so they are installed here after
    // the rights and the year 2005 are set. Opening rows of that year carry the date 20050101 and
    // the month 200501.
    void SetUp() override
    {
        InventoryTest::SetUp();
        // The base set-up can skip or fail. Leaving here keeps m_hooked false, so TearDown does
        // not put back hooks that were never taken.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The refusal cases show what two of these are for: storing a partner's balance needs
        // 0764, and storing an item's needs 0705. The tests that check refusals call GrantRights
        // again and rely on it replacing this set rather than adding to it.
        GrantRights({"0762", "0764", "0774", "0775", "0705"});
        OpenYear(2005, 0);
        // Setting empty hooks hands back the ones in force. This must come before the install
        // below, or the hooks saved for TearDown would be the engine's own.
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
    // Inserts a partner through DoInsert, the catalogue's own path, so its checks and prompts run.
    // The ASSERT only leaves this helper, not the test that called it.
    void AddPartner(int kind, const char* code, const char* parent = "")
    {
        CChKh p(kind);
        p.CodeValue() = QString::fromLatin1(code);
        p.NameValue() = U("客户") + p.CodeValue();
        p.TextValue(2001) = QString::fromLatin1(parent);
        // The question comes with the first partner of a kind and with a partner placed under a
        // parent, and the answer must be queued before DoInsert asks. With an empty table, 01
        // needs it, a following 02 does not, and 0201 under 02 does again.
        if (Db()->CountRecords(p.GetTableName(kind)) == 0 || *parent)
            Prompt().ExpectMessage(U("第一种"), IDYES);
        QString message;
        ASSERT_EQ(p.DoInsert(Db(), kind, &message), 1) << message.toStdString();
    }
    // Reads through the engine with an empty unit. A failed read is reported through ok, so a
    // balance of 0 can be told from a query that did not run.
    double Balance(int sign, const char* code)
    {
        bool ok = false;
        const double b = CStockDocEngine::GetCustomerOpeningBalance(Db(), sign, QString(), QString::fromLatin1(code), &ok);
        EXPECT_TRUE(ok);
        return b;
    }
    // Gives each opening row as side, code and WLK in hundredths, joined by commas. WLK holds the
    // balance with its sign turned, whichever side it is on: 30 stored for side -1 reads as
    // "-1:01:-3000". Rounding to an integer keeps the text free of floating point digits.
    QString OpeningRows()
    {
        return Column(QStringLiteral("Select F || ':' || rtrim(FNO) || ':' || Cast(Round(WLK*100) As Integer) From PCH0 Where YW=''")
                      + QStringLiteral(" Order By F,FNO"));
    }

private:
    ChKhBalanceHooks m_previousHooks;
    // True once the previous hooks have been saved, which makes it right for TearDown to restore
    // them.
    bool m_hooked = false;
};

// Both sides get a partner with the same code, so a store that ignored the side would overwrite
// the other one's row.
TEST_P(StockOpeningBalancesTest, APartnersBalanceIsOneOpeningRowReplacedOnEachStore)
{
    AddPartner(0, "01");
    AddPartner(1, "01");
    QString message;
    ASSERT_TRUE(CStockDocEngine::SetCustomerOpeningBalance(Db(), 1, QString(), QStringLiteral("01"), 100.5, &message))
        << message.toStdString();
    ASSERT_TRUE(CStockDocEngine::SetCustomerOpeningBalance(Db(), -1, QString(), QStringLiteral("01"), 30, &message));
    // F=1 leaves out the row of the other side. Only trailing blanks are trimmed, so the four
    // leading blanks of the MRY text are part of what is expected.
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(T) || rtrim(TT) || rtrim(MRY) || rtrim(OPR0) || rtrim(OPR8) || RN || "
                                    "rtrim(KNO) || rtrim(LNO) From PCH0 Where F=1")),
              U("20050101200501    年初余额1011010"));
    EXPECT_DOUBLE_EQ(Balance(1, "01"), 100.5);
    EXPECT_DOUBLE_EQ(Balance(-1, "01"), 30) << "each side has its own balance";

    // Each store works on what the one before it left. 200 replaces 100.5 and gives -20000. 0.0005
    // counts as nothing, so the old row goes and no new one comes. -12.25 is a real balance and is
    // kept as 1225. The row of side -1 stays at -3000 throughout.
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

// The stored balance is 10, so the rows to be kept read "1:01:-1000". Partner 02 gets a sub-code
// to make it a group, which may not hold a balance of its own.
TEST_P(StockOpeningBalancesTest, RefusedStoresLeaveTheBalanceAsItWas)
{
    AddPartner(0, "01");
    AddPartner(0, "02");
    AddPartner(0, "0201", "02");
    QString message;
    ASSERT_TRUE(CStockDocEngine::SetCustomerOpeningBalance(Db(), 1, QString(), QStringLiteral("01"), 10, &message));
    const QString before = OpeningRows();
    // Each case breaks one condition and meets the others, so the refusal can come from that
    // condition alone. An empty refusal text means the store fails without saying why, as it does
    // for a closed month.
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
        // A text left from the case before would make the closed month, which sets none, look as
        // if it had a message.
        message.clear();
        EXPECT_FALSE(CStockDocEngine::SetCustomerOpeningBalance(Db(), 1, QString(), QString::fromLatin1(c.code), 99,
                                                                &message));
        EXPECT_EQ(message, U(c.refusal));
        EXPECT_EQ(OpeningRows(), before);
    }
    // The last case leaves only 0764 granted and the month open. Both are set again here, so the
    // next refusals do not depend on the order of the cases.
    GrantRights({"0764"});
    GetAppEnvironment().m_nMM = 0;
    message.clear();
    EXPECT_FALSE(CStockDocEngine::SetCustomerOpeningBalance(Db(), 1, QString(), QStringLiteral("09"), 99, &message));
    EXPECT_FALSE(message.isEmpty()) << "an unknown partner is named by the lookup";

    // The new row cannot be written: the old one stays.
    ASSERT_TRUE(AddFailingTrigger(QStringLiteral("PCH0"), QStringLiteral("FNO"), QStringLiteral("01")));
    Prompt().ExpectMessage(U("执行下列SQL语句时出错！"));
    // The old row of 01 is replaced by a delete and an insert, and the trigger stops the insert.
    // The old row can still be there afterwards only if the delete is rolled back with it.
    EXPECT_FALSE(CStockDocEngine::SetCustomerOpeningBalance(Db(), 1, QString(), QStringLiteral("01"), 99, &message));
    EXPECT_EQ(OpeningRows(), before);
}

// Reading a code takes in the codes that begin with it, while deleting touches that code alone.
// Were the delete to work by prefix as well, storing 01 would wipe out the balance of 0101.
TEST_P(StockOpeningBalancesTest, ReadsTakeSubCodesAndDeletesOnlyTheExactCode)
{
    // Rows as stored before partners were grouped: 01 had a balance, then got 0101 below it.
    for (const auto& [code, wlk] : {std::pair{"01", -5.0}, std::pair{"0101", -7.0}, std::pair{"02", -1.5}}) {
        // The rows are inserted directly, because SetCustomerOpeningBalance refuses a code that
        // has sub-codes. WLK is given with its sign turned, so -5 stands for a balance of 5.
        CStockDocEngine row;
        row.F = 1;
        row.T = QStringLiteral("20050101");
        row.TT = QStringLiteral("200501");
        row.FNO = QString::fromLatin1(code);
        row.WLK = wlk;
        ASSERT_TRUE(row.InsertRecord(Db(), 0, false));
    }
    // 01 and 0101 add up to 5 + 7 = 12. The empty code below takes in 02 as well, which gives
    // 13.5.
    EXPECT_DOUBLE_EQ(Balance(1, "01"), 12);
    EXPECT_DOUBLE_EQ(Balance(1, ""), 13.5);
    ASSERT_TRUE(CStockDocEngine::DeleteCustomerOpeningRows(Db(), 1, QString(), QStringLiteral("01")));
    EXPECT_EQ(OpeningRows(), QStringLiteral("1:0101:-700,1:02:-150"));

    // With one partner listed, the fill adds no total. With two, it appends a row with an empty
    // code holding 7.00 + 1.50 = 8.50, which is why the expected codes end in a comma.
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
        // The returned count includes the appended total row, so it is compared with the size of
        // the array after the fill and not with the number of codes put in.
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
    // A null old record means a new partner, so the row and its balance are written together. The
    // partner is of kind 1, which puts the balance on side -1.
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
    // The amount is the same 300 that was accepted above, so only the missing right can cause the
    // refusal. The query below shows that 02 was not left behind without its balance.
    EXPECT_EQ(q.SaveWithOpeningBalance(Db(), nullptr, &amount, &message), 0);
    EXPECT_EQ(message, U("你没有录入年初余额的权限！"));
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(KNO) From CHKH1")), QStringLiteral("01"));

    // The import's "金额" column.
    GrantRights({"0762", "0764"});
    // The data row has no column for the code, so the code is set on the partner object beforehand
    // and the balance is looked up under 03 afterwards.
    CChKh imported(0);
    imported.CodeValue() = QStringLiteral("03");
    QStringList captions;
    QList<int> ids, required;
    imported.CollectNames(Db(), 0, captions, ids, required, 0);
    // One entry for each caption of the partner table, holding the position of the matching column
    // in the imported data, or -1 for a caption that is not imported. Here the name comes from
    // column 0 and the amount from column 1. Both captions must be found, since indexOf returning
    // -1 would index outside the list.
    QList<int> mapping(captions.size(), -1);
    mapping[captions.indexOf(U("名称"))] = 0;
    mapping[captions.indexOf(U("金额"))] = 1;
    ASSERT_TRUE(imported.ImportRows(Db(), 0, 1, true, captions, ids, mapping, {U("丙"), QStringLiteral("45.6")}, nullptr, 0));
    EXPECT_DOUBLE_EQ(Balance(1, "03"), 45.6);
}

// The same partner is saved twice, first with posting to the ledger off and then with it on. Only
// the second save may write the year-begin balance of the linked account.
TEST_P(StockOpeningBalancesTest, APartnersBalanceRefreshesTheYearBeginOfItsLinkedAccount)
{
    ASSERT_TRUE(CAccountingPeriods(Db(), 1).CreateTable());
    CLedgerBookContext book(Db(), 1);
    ASSERT_TRUE(book.CreateVoucherTables());
    ASSERT_TRUE(CreateToZwTable(Db()));
    ASSERT_TRUE(CCwPrj(1).CreateTable(Db(), 1));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into CWPRG10(F,KNO,NA,HDO) Values (1,'1131','应收账款','')")));
    // Ties partner 01 to account 1131 under link kind 706. The item test further down uses kind
    // 700 for the stock of a warehouse.
    CToZwLink link;
    link.KNO[0] = QStringLiteral("01");
    link.ZNO = QStringLiteral("1131");
    ASSERT_TRUE(link.Insert(Db(), 706));
    // Year-begin amount of the account in hundredths. An empty string means the ledger has no such
    // row at all, which is different from a balance of 0.
    const auto yearBegin = [&] {
        return Column(QStringLiteral("Select Cast(Round(MY*100) As Integer) From CWBOOK1 Where YE='0' And KNO='1131'"));
    };
    // Not posting to the ledger: the ledger is left alone.
    StoreParam(1, 0);
    CChKh p(1);
    p.CodeValue() = QStringLiteral("01");
    p.NameValue() = U("甲");
    Prompt().ExpectMessage(U("第一种"), IDYES);
    double amount = 300;
    QString message;
    ASSERT_EQ(p.SaveWithOpeningBalance(Db(), nullptr, &amount, &message), 1) << message.toStdString();
    EXPECT_EQ(yearBegin(), QString());
    // Posting: the account linked to the customer takes the customer's opening balance.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From SysCsTab Where Cs=4070 And CsN=10 And CsNa='1'")));
    StoreParam(1, 1);
    // Saving the existing partner asks the same question again, so the answer has to be queued a
    // second time.
    Prompt().ExpectMessage(U("第一种"), IDYES);
    amount = 450;
    // The partner is passed as its own old record, so nothing but the amount differs. The expected
    // 45000 is 450 alone: the 300 saved earlier is replaced, not added to. It is positive,
    // although WLK holds the amount with its sign turned.
    ASSERT_EQ(p.SaveWithOpeningBalance(Db(), &p, &amount, &message), 1) << message.toStdString();
    EXPECT_EQ(yearBegin(), QStringLiteral("45000"));
}

// ----- Items -----------------------------------------------------------------------------------------

class StockItemOpeningTest : public StockOpeningBalancesTest
{
protected:
    void SetUp() override
    {
        StockOpeningBalancesTest::SetUp();
        // A skipped or failed base set-up leaves no database to fill, and the return in the base
        // SetUp does not stop this one.
        if (IsSkipped() || HasFatalFailure())
            return;
        CChLb store(0);
        store.CodeValue() = QStringLiteral("01");
        store.NameValue() = U("总仓");
        ASSERT_TRUE(store.InsertRecord(Db(), 0));
        // Cost method and batch/expiry flags of each item.
        for (const auto& [code, method, flags] : {std::tuple{"A", 0, 0}, std::tuple{"B", 0, 3}, std::tuple{"C", 2, 0},
                                                  std::tuple{"D", 1, 1}, std::tuple{"F", 0, 1}, std::tuple{"E", 0, 0},
                                                  std::tuple{"G", 1, 3}}) {
            CCh item;
            item.CodeValue() = QString::fromLatin1(code);
            item.NameValue() = U("货") + item.CodeValue();
            item.TextValue(CCh::kClass) = QStringLiteral("0");
            item.TextValue(CCh::kCategory) = QStringLiteral("01");
            item.TextValue(CCh::kBarCode) = std::string(code) == "E" ? QStringLiteral("TX9") : QString();
            item.Group3Value(CCh::kCostMethod) = method;
            item.Group3Value(CCh::kOtherMethod) = flags;
            ASSERT_TRUE(item.InsertRecord(Db(), 0));
        }
    }
    // Derives the figures from the quantity: the amount is ten times the quantity, and the last
    // figure equals it. A line of 2 has the amount 20.
    static CItemOpeningLines Lines(std::initializer_list<std::tuple<const char*, const char*, const char*, double>> list)
    {
        CItemOpeningLines lines;
        for (const auto& [batch, expiry, identity, nu] : list)
            lines.Append(QString::fromLatin1(batch), QString::fromLatin1(expiry), QString::fromLatin1(identity), nu,
                         nu * 10, nu);
        return lines;
    }
    // Stores for warehouse 01. The message is emptied first, so a text found afterwards comes from
    // this call and an empty one means nothing was reported.
    bool Store(int method, const char* item, const CItemOpeningLines& lines, QString* message, bool hasTotal = false)
    {
        message->clear();
        return CStockDocEngine::SetItemOpeningBalance(Db(), method, QString(), QStringLiteral("01"),
                                                      QString::fromLatin1(item), lines, hasTotal, message);
    }
    // Gives item, line number, batch with expiry and identity, and quantity times amount. The
    // product changes when the lines built by Lines change: a quantity of 1 gives 10, 2 gives 40
    // and 3 gives 90.
    QString ItemRows()
    {
        return Column(QStringLiteral("Select rtrim(KNO) || ':' || RN || ':' || rtrim(PNO) || rtrim(QNO) || rtrim(MNO) || ':' || ")
                      + QStringLiteral("Cast(Round(NU*MY) As Integer) From PCH0 Where YW='' Order By KNO,RN"));
    }
};

TEST_P(StockItemOpeningTest, OpeningLinesAreCheckedByTheItemsMethods)
{
    // The cases share one database and their order matters, because each lists the opening rows of
    // all items afterwards. The rows stored for D are therefore still expected after C is stored.
    // A method that differs from the item's own, such as 1 for A, is refused because the lines
    // were entered under other rules.
    const struct
    {
        const char* what;
        int method;
        const char* item;
        CItemOpeningLines lines;
        const char* refusal;   // null: stored
        const char* rows;      // the opening rows afterwards
    } cases[] = {
        {"moving average, two lines", 0, "A", Lines({{"", "", "", 1}, {"", "", "", 2}}), "不能有多条余额记录！", ""},
        {"the method changed meanwhile", 1, "A", Lines({{"", "", "", 1}}), "存货的成本核算方法发生了变化！", ""},
        {"an identity missing", 2, "C", Lines({{"", "", "M1", 1}, {"", "", "", 1}}), "没有指定存货的身份号！", ""},
        {"a batch missing", 0, "B", Lines({{"", "20051231", "", 1}}), "没有指定存货的批次！", ""},
        {"an expiry of seven digits", 0, "B", Lines({{"P1", "2005123", "", 1}}), "效期“2005123”不正确！", ""},
        {"one batch, two expiries", 1, "G", Lines({{"P1", "20051231", "", 1}, {"P1", "20061231", "", 1}}),
         "批号“P1”有多个效期！", ""},
        {"a batch twice by moving average", 0, "F", Lines({{"P1", "", "", 1}, {"P1", "", "", 2}}), "批号“P1”重复！", ""},
        {"an identity twice", 2, "C", Lines({{"", "", "M1", 1}, {"", "", "M1", 1}}), "身份号“M1”重复！", ""},
        {"an identity that is an item code", 2, "C", Lines({{"", "", "E", 1}}), "身份号“E”已经是存货“(E)货E”的存货代码！",
         ""},
        {"an identity that is a bar code", 2, "C", Lines({{"", "", "TX9", 1}}),
         "身份号“TX9”已经是存货“(E)货E”的存货条码！", ""},
        {"a line of zeros is not stored", 0, "A", Lines({{"", "", "", 0}}), nullptr, ""},
        {"a batch twice by first in first out", 1, "D", Lines({{"P1", "", "", 1}, {"P1", "", "", 2}}), nullptr,
         "D:0:P1:10,D:1:P1:40"},
        {"a total line is dropped", 2, "C", Lines({{"", "", "M1", 1}, {"", "", "M2", 1}, {"", "", "", 2}}), nullptr,
         "C:0:M1:10,C:1:M2:10,D:0:P1:10,D:1:P1:40"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QString message;
        // Tied to the case by its text, so the name in the table and the one here must stay the
        // same. The third line holds 1 + 1 = 2 and has no identity. Without the flag it would be
        // refused like the case with a missing identity.
        const bool hasTotal = std::string(c.what) == "a total line is dropped";
        EXPECT_EQ(Store(c.method, c.item, c.lines, &message, hasTotal), c.refusal == nullptr);
        EXPECT_EQ(message, c.refusal ? U(c.refusal) : QString());
        EXPECT_EQ(ItemRows(), QString::fromLatin1(c.rows));
    }
    // Looks at the first of C's two lines for the columns that ItemRows leaves out.
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(T) || rtrim(TT) || rtrim(MRY) || rtrim(OPR4) || rtrim(CHZ) || ")
                     + QStringLiteral("rtrim(CHD) || rtrim(LNO) || F From PCH0 Where KNO='C' And RN=0")),
              U("20050101200501    年初余额101001011"));
}

// Replacing must match the item code exactly, and the right for items is not the one for partners.
TEST_P(StockItemOpeningTest, StoresReplaceExactlyTheItemsLinesAndNeedTheRight)
{
    QString message;
    ASSERT_TRUE(Store(0, "A", Lines({{"", "", "", 3}}), &message)) << message.toStdString();
    // A row of item "AB" in the same warehouse, which a prefix would take for "A"'s.
    CStockDocEngine other;
    other.F = 1;
    other.T = QStringLiteral("20050101");
    other.TT = QStringLiteral("200501");
    other.LNO = QStringLiteral("01");
    other.KNO = QStringLiteral("AB");
    other.NU = 1;
    other.MY = 5;
    ASSERT_TRUE(other.InsertRecord(Db(), 0, false));
    ASSERT_TRUE(Store(0, "A", Lines({{"", "", "", 4}}), &message)) << message.toStdString();
    // A's line of 3 is gone and the one of 4 gives 4 * 40 = 160. AB keeps 1 * 5 = 5.
    EXPECT_EQ(ItemRows(), QStringLiteral("A:0::160,AB:0::5"));

    CItemOpeningLines listed;
    // One line comes back although AB also begins with A, so the listing matches the whole code
    // too.
    EXPECT_EQ(CStockDocEngine::ListItemOpeningLines(Db(), QString(), QStringLiteral("01"), QStringLiteral("A"), &listed,
                                                    true),
              1);
    EXPECT_EQ(listed.quantities, QList<double>({4}));

    // 0764 is enough for a partner's balance but not for an item's. The next call grants 0705
    // alone, and the last store succeeds with just that.
    GrantRights({"0764"});
    EXPECT_FALSE(Store(0, "A", Lines({{"", "", "", 5}}), &message));
    EXPECT_EQ(message, U("你没有录入年初余额的权限！"));
    GrantRights({"0705"});
    GetAppEnvironment().m_nMM = 1;
    EXPECT_FALSE(Store(0, "A", Lines({{"", "", "", 5}}), &message));
    EXPECT_EQ(message, QString()) << "a closed month refuses without a message";
    GetAppEnvironment().m_nMM = 0;
    ASSERT_TRUE(Store(0, "A", Lines({{"", "", "", 5}}), &message)) << message.toStdString();
    EXPECT_EQ(ItemRows(), QStringLiteral("A:0::250,AB:0::5"));
}

// Once a document has used a batch, its opening line is fixed, while lines of unused batches in
// the same store may still change.
TEST_P(StockItemOpeningTest, ALineWhoseBatchDocumentsUseMayNotChange)
{
    QString message;
    ASSERT_TRUE(Store(0, "B", Lines({{"P1", "20051231", "", 2}, {"P2", "20051231", "", 1}}), &message))
        << message.toStdString();
    // A purchase of batch P1.
    CStockDocEngine bought;
    bought.YW = 0;
    bought.F = 1;
    bought.T = QStringLiteral("20050301");
    bought.TT = QStringLiteral("200503");
    bought.DH = QStringLiteral("0001");
    bought.LNO = QStringLiteral("01");
    bought.KNO = QStringLiteral("B");
    bought.PNO = QStringLiteral("P1");
    bought.QNO = QStringLiteral("20051231");
    bought.NU = 1;
    ASSERT_TRUE(bought.InsertRecord(Db(), 0, false));
    const QString before = ItemRows();

    // A store passes the full set of lines, so leaving P1 out means removing it, and repeating it
    // with the same quantity of 2 counts as unchanged. The last case does that and changes only
    // P2, to 5 * 50 = 250.
    const struct
    {
        const char* what;
        CItemOpeningLines lines;
        const char* refusal;
    } cases[] = {
        {"the used batch's quantity changed", Lines({{"P1", "20051231", "", 3}, {"P2", "20051231", "", 1}}),
         "(批号)P1，(效期)20051231已经发生了业务！"},
        {"the used batch removed", Lines({{"P2", "20051231", "", 1}}), "(批号)P1，(效期)20051231已经发生了业务！"},
        {"the unused batch changed", Lines({{"P1", "20051231", "", 2}, {"P2", "20051231", "", 5}}), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Store(0, "B", c.lines, &message), c.refusal == nullptr);
        EXPECT_EQ(message, c.refusal ? U(c.refusal) : QString());
        if (c.refusal) {
            EXPECT_EQ(ItemRows(), before) << "a refusal keeps the old lines";
        }
    }
    EXPECT_EQ(ItemRows(), QStringLiteral("B:0:P120051231:40,B:1:P220051231:250"));

    // An identity number another item's documents carry.
    CStockDocEngine sold = bought;
    sold.KNO = QStringLiteral("A");
    sold.PNO.clear();
    sold.QNO.clear();
    sold.MNO = QStringLiteral("M7");
    ASSERT_TRUE(sold.InsertRecord(Db(), 0, false));
    EXPECT_FALSE(Store(2, "C", Lines({{"", "", "M7", 1}}), &message));
    EXPECT_EQ(message, U("身份号“M7”已经用于存货“A”！"));
}

// D is stored in two batches to show that the list adds up the lines of an item: 1 + 2 = 3 in
// quantity and 10 + 20 = 30 in amount.
TEST_P(StockItemOpeningTest, TheCatalogueListShowsEachItemsOpeningSums)
{
    QString message;
    ASSERT_TRUE(Store(0, "A", Lines({{"", "", "", 3}}), &message));
    ASSERT_TRUE(Store(1, "D", Lines({{"P1", "", "", 1}, {"P2", "", "", 2}}), &message));
    CKxTabArray rows;
    for (const char* code : {"A", "D"}) {
        CCh item;
        item.CodeValue() = QString::fromLatin1(code);
        item.IntValue(CCh::kQtyDecimals) = 2;
        rows.Add(item);
    }
    const int filled = CStockDocEngine::FillItemOpeningBalances(Db(), QString(), QStringLiteral("01"), QString(),
                                                                QString(), rows);
    // Two items and one total row. The total has an empty code, so its text below starts with the
    // equals sign, and it holds 6, 60 and 6.
    ASSERT_EQ(filled, 3);
    QStringList texts;
    for (const CKxTab& r : rows)
        texts.append(r.CodeValue() + u'=' + r.TextValue(2011));
    EXPECT_EQ(texts.join(u' '), QStringLiteral("A=3.000000;30.000000;3.000000 D=3.000000;30.000000;3.000000 "
                                               "=6.000000;60.000000;6.000000"));
}

// The item dialog's save: the ledger account linked to the warehouse's stock (kind 700) takes
// the item's opening amount in the save's transaction; a failed ledger write keeps the old
// opening rows as well as the old year-begin balance.
TEST_P(StockItemOpeningTest, AnItemsBalanceRefreshesTheYearBeginOfItsLinkedStockAccount)
{
    ASSERT_TRUE(CAccountingPeriods(Db(), 1).CreateTable());
    CLedgerBookContext book(Db(), 1);
    ASSERT_TRUE(book.CreateVoucherTables());
    ASSERT_TRUE(CreateToZwTable(Db()));
    ASSERT_TRUE(CCwPrj(1).CreateTable(Db(), 1));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into CWPRG10(F,KNO,NA,HDO) Values (1,'1243','库存商品','')")));
    CToZwLink link;
    link.KNO[0] = QStringLiteral("01");
    link.ZNO = QStringLiteral("1243");
    ASSERT_TRUE(link.Insert(Db(), 700));
    GrantRights({"0704", "0705"});
    // The fixture looks after the partner hooks only, so this test saves the item hooks itself and
    // puts them back at its end.
    const ChItemOpeningHooks previous = SetChItemOpeningHooks({});
    InstallItemOpeningBalances();
    const auto yearBegin = [&] {
        return Column(QStringLiteral("Select Cast(Round(MY*100) As Integer) From CWBOOK1 Where YE='0' And KNO='1243'"));
    };
    // Item 9's balance in warehouse 01 stored as the record dialog stores it: with the new
    // item first, then with each change.
    ASSERT_TRUE(CChTaxRate::InsertZeroRate(Db()));
    bool inserted = false;
    // Inserts item 9 until an insert has succeeded and modifies it from then on. A result of 1
    // means saved, and a later failure does not set inserted back.
    const auto save = [&](double quantity, double amount, QString* message) {
        CCh item;
        item.CodeValue() = QStringLiteral("9");
        item.NameValue() = U("货9");
        item.TextValue(CCh::kUnit) = U("个");
        item.TextValue(CCh::kClass) = QStringLiteral("0");
        // Copied before the opening figures are set, so the old and the new record agree in their
        // fields and the figures are the only change to be saved.
        CCh old(item);
        item.SetDialogOpening(QStringLiteral("01"), CCh::ItemOpeningFigures{quantity, amount, 0});
        message->clear();
        const int done = inserted ? item.DoModify(Db(), 0, old, true, message) : item.DoInsert(Db(), 0, message);
        inserted = inserted || done == 1;
        item.ClearDialogOpening();
        return done;
    };
    QString message;
    StoreParam(1, 0);
    ASSERT_EQ(save(3, 30, &message), 1) << message.toStdString();
    EXPECT_EQ(yearBegin(), QString()) << "not posting to the ledger: the ledger is left alone";
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From SysCsTab Where Cs=4070 And CsN=10 And CsNa='1'")));
    StoreParam(1, 1);
    ASSERT_EQ(save(4, 40, &message), 1) << message.toStdString();
    EXPECT_EQ(yearBegin(), QStringLiteral("4000"));
    EXPECT_EQ(ItemRows(), QStringLiteral("9:0::160"));
    // The ledger refuses the next balance: the item keeps its rows and the ledger its balance.
    ASSERT_TRUE(AddFailingTrigger(QStringLiteral("CWBOOK1"), QStringLiteral("KNO"), QStringLiteral("1243")));
    Prompt().ExpectMessage(QStringLiteral("执行下列SQL语句时出错"), IDOK);
    // Had this save gone through, the item would show 5 * 55 = 275 and the account 5500. Both
    // checks below still find the figures of the save before, so the item's rows were rolled back
    // together with the ledger write.
    EXPECT_NE(save(5, 55, &message), 1);
    EXPECT_FALSE(message.isEmpty());
    ASSERT_TRUE(RemoveFailingTrigger(QStringLiteral("CWBOOK1")));
    EXPECT_EQ(ItemRows(), QStringLiteral("9:0::160"));
    EXPECT_EQ(yearBegin(), QStringLiteral("4000"));
    SetChItemOpeningHooks(previous);
}

// Parameterized tests run only for the suites instantiated here. The derived fixture is a suite of
// its own and needs its own line, which does not run the partner tests a second time.
KX_INSTANTIATE_BACKENDS(StockOpeningBalancesTest);
KX_INSTANTIATE_BACKENDS(StockItemOpeningTest);
