// The cash-flow items of the older form on every back end: the item table with its PRG/LB
// columns and the chart's CASH0/CASH1 become the item tree and its link table once, through
// the upgrade step of the cash-flow items, with the cashier's real items in the seam. A failing
// statement leaves the file as it was (the preparation then does not stamp it); the next
// opening converts.

// Built only with the cashier's layer, whose items the conversion writes through.
#if __has_include("CashFlowItems.h")

#include "LedgerFixture.h"
#include "AccountingPeriods.h"
#include "CashFlowItems.h"
#include "KxOperationBackup.h"
#include "LedgerUpgrade.h"
#include "VoucherBook.h"

class LedgerOldCashFlowTest : public LedgerTest
{
protected:
    void SetUp() override
    {
        LedgerTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        InstallVoucherEngine();
        if (!Db()->TableExists(QStringLiteral("VRKMONTH"))) {
            ASSERT_TRUE(CAccountingPeriods(Db(), 1).CreateTable());
        }
        m_previousDb = KxContext().GetDatabase();
        KxContext().SetDatabase(Db());
        m_previousBackup = SetKxBackupBeforeOperation([] { return true; });
        m_previousItems = InstallCashFlowItems();
        m_installed = true;
    }
    void TearDown() override
    {
        if (m_installed) {
            SetCashFlowItems(m_previousItems);
            SetKxBackupBeforeOperation(m_previousBackup);
            KxContext().SetDatabase(m_previousDb);
        }
        LedgerTest::TearDown();
    }

    void Exec(const QString& sql) { ASSERT_TRUE(Db()->Execute(sql)) << sql.toStdString(); }
    QString Text(const char* sql) { return Column(QString::fromUtf8(sql)); }
    int Count(const char* table) { return Db()->QueryInt(QStringLiteral("Select Count(*) From ") + QString::fromLatin1(table)); }
    // The upgrade step of the cash-flow items as the preparation runs it; its message kept.
    bool Upgrade()
    {
        CLedgerUpgrade upgrade(Db(), 1);
        const bool ok = upgrade.UpgradeCashFlowItems();
        m_message = upgrade.Message();
        return ok;
    }
    QString m_message;

    // Items of the older form ("0" was its cash item, 1115 the user's own), accounts naming
    // their items in CASH0/CASH1, and 1001 marked as cash in position 8 of its properties.
    void OldCashFlowFile()
    {
        for (const char* t : {"CashFlow", "CashFlowPrg"}) {
            if (Db()->TableExists(QString::fromLatin1(t))) {
                ASSERT_TRUE(Db()->DropTables(QString::fromLatin1(t))) << t;
            }
        }
        Exec(QStringLiteral("Create Table CashFlow(KNO Char(20),NA Char(255),PRG0 Char(30),PRG1 Char(30),LB0 Char(10),"
                            "LB1 Char(10))"));
        const char* items[][2] = {{"0", "现金"}, {"1", "现金流量"}, {"11", "经营"}, {"111", "经营流入"}, {"1111", "销售收现"},
                                  {"1115", "自定收现"}, {"112", "经营流出"}, {"1121", "采购付现"}};
        for (const auto& item : items) {
            ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into CashFlow(KNO,NA,PRG0,PRG1,LB0,LB1) Values(?,?,'','','','')"),
                                      QString(), {QString::fromUtf8(item[0]), QString::fromUtf8(item[1])}));
        }
        Exec(QStringLiteral("Delete From CWPRG10"));
        for (const char* c : {"CASH0", "CASH1"}) {
            if (!Db()->ColumnExists(QStringLiteral("CWPRG10"), QString::fromLatin1(c)))
                Exec(QStringLiteral("Alter Table CWPRG10 Add ") + QString::fromLatin1(c) + QStringLiteral(" Char(20)"));
        }
        if (Db()->TableExists(QStringLiteral("CWPRG20"))
            && !Db()->ColumnExists(QStringLiteral("CWPRG20"), QStringLiteral("CASH0")))
            Exec(QStringLiteral("Alter Table CWPRG20 Add CASH0 Char(20)"));
        Store(Account(1, "1001", "现金", "000000001"));
        Store(Account(1, "1002", "银行存款", "000000000"));
        Store(Account(1, "1122", "应收账款"));
        Store(Account(1, "6001", "主营业务收入"));
        Exec(QStringLiteral("Update CWPRG10 Set CASH0='',CASH1=''"));
        Exec(QStringLiteral("Update CWPRG10 Set CASH0='1111',CASH1='1121' Where KNO='1122'"));
        Exec(QStringLiteral("Update CWPRG10 Set CASH0='1115' Where KNO='6001'"));
    }

    // What the older form still holds when nothing was converted.
    void ExpectOldForm()
    {
        EXPECT_TRUE(Db()->ColumnExists(QStringLiteral("CashFlow"), QStringLiteral("PRG0")));
        EXPECT_TRUE(Db()->ColumnExists(QStringLiteral("CashFlow"), QStringLiteral("LB1")));
        EXPECT_FALSE(Db()->ColumnExists(QStringLiteral("CashFlow"), QStringLiteral("FNO")));
        EXPECT_TRUE(Db()->ColumnExists(QStringLiteral("CWPRG10"), QStringLiteral("CASH1")));
        EXPECT_EQ(Text("Select rtrim(KNO) From CashFlow Order By KNO"), QStringLiteral("0,1,11,111,1111,1115,112,1121"));
        if (Db()->TableExists(QStringLiteral("CashFlowPrg"))) {
            EXPECT_EQ(Count("CashFlowPrg"), 0);
        }
        EXPECT_EQ(Text("Select Mid(LB,9,1) From CWPRG10 Where KNO='1001'"), QStringLiteral("1"));
    }

    CKxDatabase* m_previousDb = nullptr;
    KxBackupHook m_previousBackup;
    ICashFlowItems* m_previousItems = nullptr;
    bool m_installed = false;
};

TEST_P(LedgerOldCashFlowTest, TheOldItemsBecomeATreeWithLinksOnce)
{
    OldCashFlowFile();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(Upgrade()) << m_message.toStdString();

    // The old cash item is gone, parents are the nearest other code, the missing frame items came.
    EXPECT_EQ(Text("Select rtrim(KNO)+':'+rtrim(FNO) From CashFlow Order By KNO"),
              QStringLiteral("0:,1:,11:1,111:11,1111:111,1115:111,112:11,1121:112,12:1,121:12,122:12,13:1,131:13,"
                             "132:13"));
    EXPECT_EQ(Text("Select rtrim(NA) From CashFlow Where KNO In ('0','1115') Order By KNO"),
              QStringLiteral("现金和现金等价物,自定收现"));
    // Each CASHk is a link with index k; the account marked as cash links to the cash branch.
    EXPECT_EQ(Text("Select rtrim(KNO)+'|'+rtrim(IDX)+'|'+rtrim(PNO)+'|'+rtrim(P0)+rtrim(P4) From CashFlowPrg "
                   "Order By KNO,IDX"),
              QStringLiteral("0||1001|,1111|0|1122|,1115|0|6001|,1121|1|1122|"));
    EXPECT_EQ(Text("Select Mid(LB,9,1) From CWPRG10 Where KNO='1001'"), QStringLiteral("0"));
    for (const char* column : {"PRG0", "PRG1", "LB0", "LB1"})
        EXPECT_FALSE(Db()->ColumnExists(QStringLiteral("CashFlow"), QString::fromLatin1(column))) << column;
    for (const char* table : {"CWPRG10", "CWPRG20"})
        EXPECT_FALSE(Db()->ColumnExists(QString::fromLatin1(table), QStringLiteral("CASH0"))) << table;

    // A second opening finds the current form and changes nothing.
    ASSERT_TRUE(Upgrade());
    EXPECT_EQ(Count("CashFlow"), 14);
    EXPECT_EQ(Count("CashFlowPrg"), 4);
}

TEST_P(LedgerOldCashFlowTest, WithoutTheCashierItemsTheOldFormIsRefusedUnchanged)
{
    OldCashFlowFile();
    ASSERT_FALSE(HasFatalFailure());
    // Items that know only the tables, as before the cashier was built.
    class CBareItems final : public ICashFlowItems
    {
    public:
        bool CreateTable(CKxDatabase*) override { return true; }
        bool InsertDefaultItems(CKxDatabase*) override { return true; }
        QString ChooseItem(const QString& current) override { return current; }
    } bare;
    ICashFlowItems* real = SetCashFlowItems(&bare);
    EXPECT_FALSE(Upgrade());
    SetCashFlowItems(real);
    EXPECT_EQ(m_message, QStringLiteral("数据文件的现金流量项目是旧版格式，本版本不能转换！"));
    ExpectOldForm();
}

TEST_P(LedgerOldCashFlowTest, AFailingStatementLeavesTheOldFormAndTheNextOpeningConverts)
{
    const bool server = Db()->IsServer();
    if (server) {
        ASSERT_TRUE(Db()->ExecuteNative(QStringLiteral("CREATE OR REPLACE FUNCTION kx_test_cash_block() RETURNS trigger AS $$ "
                                                       "BEGIN RAISE EXCEPTION 'blocked'; END $$ LANGUAGE plpgsql")));
    }
    struct Case
    {
        const char* what;
        const char* event;
        const char* table;
        const char* when;
    };
    // A link refused, and the cash account's property write refused after the links were stored.
    const Case cases[] = {{"link", "BEFORE INSERT", "CashFlowPrg", ""},
                          {"account", "BEFORE UPDATE", "CWPRG10", "OLD.KNO='1001' And NEW.LB<>OLD.LB"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OldCashFlowFile();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(CashFlowItems()->CreateTable(Db()));
        const QString table = QString::fromLatin1(c.table);
        const QString event = QString::fromLatin1(c.event);
        const QString when = QString::fromLatin1(c.when);
        ASSERT_TRUE(Db()->ExecuteNative(
            server ? QStringLiteral("CREATE TRIGGER kx_cash_block ") + event + QStringLiteral(" ON ") + table.toLower()
                         + QStringLiteral(" FOR EACH ROW ") + (when.isEmpty() ? QString() : QStringLiteral("WHEN (") + when.toLower() + QStringLiteral(") "))
                         + QStringLiteral("EXECUTE FUNCTION kx_test_cash_block()")
                   : QStringLiteral("CREATE TRIGGER kx_cash_block ") + event + QStringLiteral(" ON ") + table
                         + (when.isEmpty() ? QString() : QStringLiteral(" WHEN ") + when)
                         + QStringLiteral(" BEGIN SELECT RAISE(ABORT,'blocked'); END")));
        Prompt().ExpectMessage(QStringLiteral("执行下列SQL语句时出错"));
        EXPECT_FALSE(Upgrade());
        EXPECT_TRUE(m_message.startsWith(QStringLiteral("账务数据升级（现金流量项目）失败"))) << m_message.toStdString();
        ExpectOldForm();
        ASSERT_TRUE(Db()->ExecuteNative(QStringLiteral("DROP TRIGGER kx_cash_block")
                                        + (server ? QStringLiteral(" ON ") + table.toLower() : QString())));
        EXPECT_TRUE(Upgrade()) << m_message.toStdString();
        EXPECT_FALSE(Db()->ColumnExists(QStringLiteral("CashFlow"), QStringLiteral("PRG0")));
        EXPECT_EQ(Count("CashFlowPrg"), 4);
    }
}

KX_INSTANTIATE_BACKENDS(LedgerOldCashFlowTest);

#endif
