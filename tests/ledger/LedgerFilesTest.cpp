// Ledger data files on every back end: the preparation of a file by both ledgers, the schema
// upgrade steps of older files (each one transaction, a failed one retried at the next
// opening), account classes by name, and the balance check once a day at log-in.

#include "LedgerFixture.h"
#include "KxClock.h"
#include "KxDataType.h"
#include "LedgerUpgrade.h"
#include "OperatingEnvironment.h"
#include "ToZwLink.h"

namespace {

QString FileText(const char* text)
{
    return QString::fromUtf8(text);
}

// A module that keeps voucher numbers of book 1 in a table of its own.
class CVoucherNumberHolder final : public CKxDataType
{
public:
    explicit CVoucherNumberHolder(QString table) : m_table(std::move(table)) { m_nType = 97; }
    void AddCodeReferences(const QString& key, QStringList& tables, QStringList& columns, QStringList& captions,
                           QStringList& fileConditions, QStringList& serverConditions) override
    {
        if (key != QStringLiteral("CERDIR_UPDATE_CER_1"))
            return;
        tables.append(m_table);
        columns.append(QStringLiteral("TT,CER"));
        captions.append(QStringLiteral("工资凭证"));
        fileConditions.append(QString());
        serverConditions.append(QString());
    }
    QString m_table;
};

} // namespace

class LedgerFilesTest : public LedgerTest
{
protected:
    QString Tables()
    {
        QStringList names;
        for (const char* t : {"CWPRG10", "CWPRG11", "CWPRG20", "WBT", "CWBOOK1", "CWDIR1", "CWBOOK2", "CWDIR2", "ToZw"}) {
            if (Db()->TableExists(QString::fromLatin1(t)))
                names.append(QString::fromLatin1(t));
        }
        return names.join(u' ');
    }
    QString Param(int cs, int csn)
    {
        return Column(QStringLiteral("Select rtrim(CsNa)+'='+rtrim(CsVal) From SysCsTab Where Cs=%1 And CsN=%2 Order By CsNa")
                          .arg(cs)
                          .arg(csn));
    }
    void OldCategories()
    {
        if (Db()->TableExists(QStringLiteral("CERCLS"))) {
            ASSERT_TRUE(Db()->DropTables(QStringLiteral("CERCLS")));
        }
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table CERCLS(CNO Char(4),NA Char(20))")));
        // The single-entry book's bills (bz '2') keep their own numbers; its vouchers take part.
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Alter Table CWBOOK2 Add bz Char(1)")));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into CWBOOK2(HDO,T,TT,CER,KNO,bz) Values('','20080301','200803','1001','101','2')")));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into CWBOOK2(HDO,T,TT,CER,KNO,bz) Values('','20080301','200803','1002','101','0')")));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into CERCLS(CNO,NA) Values('1','现金')")));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into CWDIR1(HDO,T,TT,CER) Values('','20080301','200803','1001')")));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into CWDIR1(HDO,T,TT,CER) Values('','20080301','200803','')")));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into CWBOOK1(HDO,T,TT,CER,KNO) Values('','20080301','200803','1001','1001')")));
    }
};

TEST_P(LedgerFilesTest, BothLedgersPrepareAFileAndASecondRunChangesNothing)
{
    const QString tables = Tables();
    EXPECT_EQ(tables, QStringLiteral("CWPRG10 CWPRG11 CWPRG20 WBT CWBOOK1 CWDIR1 CWBOOK2 CWDIR2 ToZw"));
    EXPECT_TRUE(Db()->ColumnExists(QStringLiteral("ToZw"), QStringLiteral("KNO3")));
    ASSERT_TRUE(m_zw->CreateTables(Db()));
    ASSERT_TRUE(m_xm->CreateTables(Db()));
    EXPECT_EQ(Tables(), tables);
}

TEST_P(LedgerFilesTest, VoucherNumbersWidenToTheCategoryAndFourDigits)
{
    OldCategories();
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table GZPZ(TT Char(6),CER Char(4))")));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into GZPZ(TT,CER) Values('200803','1001')")));
    CVoucherNumberHolder holder(QStringLiteral("GZPZ"));
    KxContext().AddModule(&holder);
    CLedgerUpgrade upgrade(Db(), 1);
    const bool done = upgrade.AddUnitAndCategoryColumns();
    KxContext().RemoveModule(&holder);
    ASSERT_TRUE(done) << upgrade.Message().toStdString();
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(CER) From CWDIR1 Order By CER")), QStringLiteral(",10001"));
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(CER) From CWBOOK1")), QStringLiteral("10001"));
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(CER) From GZPZ")), QStringLiteral("10001"));
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(CER) From CWBOOK2 Order By bz")), QStringLiteral("10002,1001"));
    int width = 0;
    ASSERT_TRUE(Db()->ColumnExists(QStringLiteral("CWDIR1"), QStringLiteral("CER"), &width));
    EXPECT_EQ(width, 11);
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select BK From CERCLS")), 16777215);
    EXPECT_TRUE(Db()->ColumnExists(QStringLiteral("CERCLS"), QStringLiteral("XNO21")));

    // Up to date: a second run leaves the numbers alone.
    ASSERT_TRUE(upgrade.AddUnitAndCategoryColumns());
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(CER) From CWBOOK1")), QStringLiteral("10001"));
}

TEST_P(LedgerFilesTest, AFailedStepLeavesTheFileAsItWasAndTheNextOpeningCompletesIt)
{
    OldCategories();
    // A registered table that is not there makes the voucher-number step fail half-way.
    CVoucherNumberHolder holder(QStringLiteral("GZPZ"));
    KxContext().AddModule(&holder);
    Prompt().ExpectMessage(QStringLiteral("账务数据升级（凭证类别与凭证号）失败"));
    EXPECT_FALSE(m_zw->CreateTables(Db()));
    KxContext().RemoveModule(&holder);
    EXPECT_FALSE(Db()->ColumnExists(QStringLiteral("CERCLS"), QStringLiteral("BK")));
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(CER) From CWBOOK1")), QStringLiteral("1001"));
    int width = 0;
    ASSERT_TRUE(Db()->ColumnExists(QStringLiteral("CWDIR1"), QStringLiteral("CER"), &width));
    EXPECT_EQ(width, 4) << "the widening went back with the step";

    ASSERT_TRUE(m_zw->CreateTables(Db()));
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(CER) From CWBOOK1")), QStringLiteral("10001"));
}

TEST_P(LedgerFilesTest, OldParameterRowsAndLinkColumns)
{
    CSysCsParam row(Db());
    row.Set(4012, 1, QString(), QStringLiteral("1"));
    ASSERT_TRUE(row.Insert());
    row.Set(4012, 2, QStringLiteral("最近一次余额平衡检测时间"), QStringLiteral("20080101"));
    ASSERT_TRUE(row.Insert());
    row.Set(4014, 1, QStringLiteral("5"), QStringLiteral("1"));
    ASSERT_TRUE(row.Insert());
    row.Set(4060, 0, QString(), QStringLiteral("1"));
    ASSERT_TRUE(row.Insert());
    ASSERT_TRUE(Db()->DropTables(QStringLiteral("ToZw")));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table ToZw(LB Long,HDO Char(14),KNO0 Char(30),KNO1 Char(30),"
                                             "KNO2 Char(30),ZNO Char(30),Z0 Char(30),Z1 Char(30),Z2 Char(30),Z3 Char(30),"
                                             "Z4 Char(30))")));
    for (const char* kind : {"601", "700"})
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into ToZw(LB,HDO,KNO0,KNO1,KNO2,ZNO,Z0,Z1,Z2,Z3,Z4) "
                                                 "Values(%1,'','01','0005','','2151','','','','','')")
                                      .arg(QString::fromLatin1(kind))));

    CLedgerUpgrade upgrade(Db(), 1);
    ASSERT_TRUE(upgrade.UpgradeChartAndLinks()) << upgrade.Message().toStdString();
    EXPECT_EQ(Param(4014, 1), QStringLiteral("0=1,1=0")) << "the other stored parameters go with them";
    EXPECT_EQ(Param(4024, 1), QStringLiteral("0=1,1=0"));
    EXPECT_EQ(Param(4012, 1), QString());
    EXPECT_EQ(Param(4012, 2), QStringLiteral("最近一次余额平衡检测时间=20080101")) << "the daily check's date stays";
    EXPECT_EQ(Param(4060, 0), QString());
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(KNO1)+'/'+rtrim(KNO3) From ToZw Order By LB")),
              QStringLiteral("/0005,0005/"));
    EXPECT_TRUE(Db()->ColumnExists(QStringLiteral("CWDIR1"), QStringLiteral("OPC")));
}

TEST_P(LedgerFilesTest, AccountClassesFromTheFirstLevelNames)
{
    Store(Account(1, "1001", "现金"));
    Store(Account(1, "1602", "累计折旧"));
    Store(Account(1, "160201", "房屋"), "1602");
    Store(Account(1, "2101", "短期借款"));
    Store(Account(1, "4001", "股本"));
    Store(Account(1, "5101", "主营业务收入"));
    Store(Account(1, "5502", "管理费用"));
    Store(Account(2, "101", "现金", "00"));
    CLedgerUpgrade upgrade(Db(), 1);
    ASSERT_TRUE(upgrade.ClassifyAccountsByName(1));
    struct Case
    {
        const char* code;
        int accountClass;
        int direction;
    };
    const Case cases[] = {{"1001", 0, 1},  {"1602", 0, -1}, {"160201", 0, -1}, {"2101", 1, -1},
                          {"4001", 3, -1}, {"5101", 5, -1}, {"5502", 5, 1}};
    for (const Case& c : cases) {
        const CCwPrj a = Load(1, FileText(c.code));
        EXPECT_EQ(a.GetProperty(CCwPrj::P_CATEGORY), c.accountClass) << c.code;
        EXPECT_EQ(a.Direction(), c.direction) << c.code;
    }
    EXPECT_EQ(Load(2, QStringLiteral("101")).Text(CCwPrj::kProperties), QStringLiteral("00"));

    // Without directions only the classes change.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update CWPRG10 Set F=1,LB=''")));
    ASSERT_TRUE(upgrade.ClassifyAccountsByName(0));
    EXPECT_EQ(Load(1, QStringLiteral("2101")).GetProperty(CCwPrj::P_CATEGORY), 1);
    EXPECT_EQ(Load(1, QStringLiteral("2101")).Direction(), 1);
    CLedgerUpgrade single(Db(), 2);
    ASSERT_TRUE(single.ClassifyAccountsByName(1));
    EXPECT_EQ(Load(2, QStringLiteral("101")).Text(CCwPrj::kProperties), QStringLiteral("00"));
}

TEST_P(LedgerFilesTest, TheBalanceCheckRunsOnceADay)
{
    m_book.unbalanced = QStringLiteral("复式账期初余额不平：01");
    {
        KxClock::Scoped clock(QDateTime(QDate(2008, 3, 5), QTime(9, 0)));
        Prompt().ExpectMessage(QStringLiteral("复式账期初余额不平：01"));
        m_zw->AfterLogin(Db());
        m_zw->AfterLogin(Db());
        m_xm->AfterLogin(Db());
        EXPECT_EQ(Param(4012, 2), QStringLiteral("最近一次余额平衡检测时间=20080305"));
    }
    KxClock::Scoped nextDay(QDateTime(QDate(2008, 3, 6), QTime(9, 0)));
    m_book.unbalanced.clear();
    EXPECT_EQ(RunDailyBalanceCheck(Db()), 1);
    EXPECT_EQ(RunDailyBalanceCheck(Db()), 0);
}

KX_INSTANTIATE_BACKENDS(LedgerFilesTest);
