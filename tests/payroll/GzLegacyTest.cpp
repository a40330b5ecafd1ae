// The conversion of legacy payroll tables on small files of the old layout: once, completely,
// and, when a stage fails, without losing the legacy data, completed at the next opening.

#include "PayrollFixture.h"

#include "GzPay.h"

// Builds a small legacy file, lets UpgradeGzTables convert it, and compares the new tables with
// one fixed result. The failure tests block a single table, check what the broken opening left
// behind, unblock it and expect the next opening to reach exactly that same result.
class GzLegacyTest : public PayrollTest
{
protected:
    void SetUp() override
    {
        PayrollTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // A file of the oldest layout: two-digit months, no units, no departments in values.
        for (const char* sql : {
                 "Create Table GzFmt(KNO Char(1),NA Char(20))",
                 "Create Table gzCol(KNO Char(2),NA Char(20),FMT Char(1),COPY Char(1),FLA Char(255))",
                 "Create Table gzVal(TT Char(2),KNO Char(10),FMT Char(1),COL Char(2),My Double)",
                 "Create Table GzMen(TT Char(2),KNO Char(10),NA Char(20),BANK Char(20))",
                 "Create Table GzDw(KNO Char(2),NA Char(20),FMT Char(1))",
                 "Insert Into GzFmt(KNO,NA) Values('1','样式一')",
                 "Insert Into GzFmt(KNO,NA) Values('2','样式二')",
                 "Insert Into gzCol(KNO,NA,FMT,COPY,FLA) Values('01','工资','1','1','')",
                 "Insert Into gzCol(KNO,NA,FMT,COPY,FLA) Values('02','奖金','2','0','#c101')",
                 "Insert Into gzVal(TT,KNO,FMT,COL,My) Values('03','1','1','01',100)",
                 "Insert Into gzVal(TT,KNO,FMT,COL,My) Values('03','12','1','01',200)",
                 "Insert Into gzVal(TT,KNO,FMT,COL,My) Values('04','123','2','02',300)",
                 "Insert Into GzMen(TT,KNO,NA,BANK) Values('03','1','张','6222')",
                 "Insert Into GzMen(TT,KNO,NA,BANK) Values('04','1','张','6222')",
                 "Insert Into GzMen(TT,KNO,NA,BANK) Values('03','12','李','')",
                 "Insert Into GzMen(TT,KNO,NA,BANK) Values('04','123','王','')",
                 "Insert Into GzDw(KNO,NA,FMT) Values('1','一部','1')",
                 "Insert Into GzDw(KNO,NA,FMT) Values('12','二部','2')",
                 "Insert Into SysCsTab(Cs,CsN,CsVal) Values(9120,1,'9')",
             }) {
            ASSERT_TRUE(Db()->Execute(QString::fromUtf8(sql))) << sql;
        }
    }
    // A trigger that makes every `kind` ("Insert", "Update") on the table fail.
    void RefuseChanges(const char* kind, const char* table)
    {
        // Both triggers work per row, so a statement that touches no row still passes. On SQLite,
        // Raise(Abort) undoes only the failing statement and leaves the transaction open, so
        // undoing the earlier statements of a stage is up to the conversion.
        const QString k = QString::fromLatin1(kind);
        const QString t = QString::fromLatin1(table);
        if (IsServer()) {
            // PostgreSQL needs a separate trigger function. Or Replace lets it be created again,
            // since AllowChanges drops only the trigger.
            ASSERT_TRUE(Db()->ExecuteNative(QStringLiteral("Create Or Replace Function kx_gz_refuse() Returns trigger As $$ "
                                                           "Begin Raise Exception 'refused'; End $$ Language plpgsql")));
            ASSERT_TRUE(Db()->ExecuteNative(QStringLiteral("Create Trigger kx_gz_refuse Before ") + k + QStringLiteral(" On ")
                                            + t.toLower() + QStringLiteral(" For Each Row Execute Function kx_gz_refuse()")));
        } else {
            // SQLite trigger names are unique in the whole database, so one refusal must be lifted
            // before the next is set up.
            ASSERT_TRUE(Db()->ExecuteNative(QStringLiteral("Create Trigger kx_gz_refuse Before ") + k + QStringLiteral(" On ") + t
                                            + QStringLiteral(" Begin Select Raise(Abort,'refused'); End")));
        }
    }
    void AllowChanges(const char* table)
    {
        // PostgreSQL names a trigger together with its table, while SQLite accepts the trigger
        // name alone.
        if (IsServer())
            ASSERT_TRUE(Db()->ExecuteNative(QStringLiteral("Drop Trigger kx_gz_refuse On ") + QString::fromLatin1(table).toLower()));
        else
            ASSERT_TRUE(Db()->ExecuteNative(QStringLiteral("Drop Trigger kx_gz_refuse")));
    }
    void ExpectMessages()
    {
        // Register these before the opening that shows them: one for the upgrade of the year's
        // data, one for making the employee codes consistent.
        Prompt().ExpectMessage(QStringLiteral("该年度工资数据需要升级！"));
        Prompt().ExpectMessage(QStringLiteral("该年度工资数据需要升级(员工代码的一致性)！"));
    }
    void ExpectConverted()
    {
        for (const char* legacy : {"GzFmt", "gzCol", "gzVal", "GzMen", "GzDw"})
            EXPECT_FALSE(Db()->TableExists(QString::fromLatin1(legacy))) << legacy;
        // Month 03 becomes 200503, and code 1 is padded to 001, the length of the longest code,
        // 123. Department 12 is the longest one that 123 begins with; it has to be found before
        // padding, because 012 no longer begins with 12. Item 01 of style 1 becomes 101. The
        // account comes from the old BANK. rtrim removes the padding of Char columns.
        EXPECT_EQ(Column(QStringLiteral("Select rtrim(T)+':'+rtrim(KNO)+':'+rtrim(DW)+':'+rtrim(XM)+':'+rtrim(XMC)+':'+"
                                        "rtrim(BNO) From GzBook Order By KNO")),
                  QStringLiteral("200503:001:1:101:1:6222,200503:012:12:101:1:,200504:123:12:202:2:"));
        // The four GzMen rows give three employees, because code 1 stood in two months.
        EXPECT_EQ(Column(QStringLiteral("Select rtrim(KNO)+':'+rtrim(NA)+':'+rtrim(TEL)+':'+rtrim(MZ) From GzEmpl Order By KNO")),
                  QStringLiteral("001:张::汉,012:李::汉,123:王::汉"));
        EXPECT_EQ(Column(QStringLiteral("Select rtrim(KNO)+':'+rtrim(bCOPY)+':'+rtrim(TAX) From GzXm Order By KNO")),
                  QStringLiteral("101:1:0,202:0:0"));
        EXPECT_EQ(Column(QStringLiteral("Select LB From GzXm Order By KNO")), QStringLiteral("10,10"));
        // Each style keeps its own item, under the code that now starts with the style character.
        EXPECT_EQ(Column(QStringLiteral("Select rtrim(KNO)+':'+rtrim(XM) From GzXmcs Order By KNO")),
                  QStringLiteral("1:101,2:202"));
        EXPECT_EQ(Column(QStringLiteral("Select rtrim(KNO) From GzXmc Order By KNO")), QStringLiteral("1,2"));
        EXPECT_EQ(Column(QStringLiteral("Select rtrim(KNO) From GzDep Order By KNO")), QStringLiteral("1,12"));
        // This setting was '9' before. It doubles as a progress mark for the tests: a failed
        // reshape must leave it at '9'.
        EXPECT_EQ(Column(QStringLiteral("Select rtrim(CsVal) From SysCsTab Where Cs=9120 And CsN=1")), QStringLiteral("11"));
    }
};

TEST_P(GzLegacyTest, ALegacyFileConvertsOnce)
{
    // Registered once for two openings, since the second one has nothing left to announce.
    ExpectMessages();
    ASSERT_TRUE(UpgradeGzTables(Db()));
    ExpectConverted();
    // The next opening finds nothing to do.
    ASSERT_TRUE(UpgradeGzTables(Db()));
    ExpectConverted();
}

TEST_P(GzLegacyTest, AFailedReshapeKeepsTheLegacyTables)
{
    // The employees refuse every change: the reshape of the departments fails.
    RefuseChanges("Update", "GzMen");
    ExpectMessages();
    Prompt().ExpectMessage(QStringLiteral("执行下列SQL语句时出错！"));
    EXPECT_FALSE(UpgradeGzTables(Db()));
    // No half-made shape may remain. GzMen without DW and GzDw with FMT are still the old layout,
    // from which the next opening can repeat the reshape.
    EXPECT_FALSE(Db()->ColumnExists(QStringLiteral("GzMen"), QStringLiteral("DW")));
    EXPECT_TRUE(Db()->ColumnExists(QStringLiteral("GzDw"), QStringLiteral("FMT")));
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("gzVal")), 3);
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(CsVal) From SysCsTab Where Cs=9120 And CsN=1")), QStringLiteral("9"));
    // The trigger has to go first, or the next opening would fail at the same update.
    AllowChanges("GzMen");
    // Only the second message is expected again, so the work announced by the first one must have
    // survived the failed opening.
    Prompt().ExpectMessage(QStringLiteral("该年度工资数据需要升级(员工代码的一致性)！"));
    ASSERT_TRUE(UpgradeGzTables(Db()));
    ExpectConverted();
}

TEST_P(GzLegacyTest, AFailedMoveKeepsEveryLegacyRow)
{
    // The employees table refuses the moved employees.
    RefuseChanges("Insert", "GzEmpl");
    ExpectMessages();
    Prompt().ExpectMessage(QStringLiteral("执行下列SQL语句时出错！"));
    EXPECT_FALSE(UpgradeGzTables(Db()));
    // Legacy tables may be dropped only after all their rows have arrived, so one refused insert
    // has to keep all five.
    for (const char* legacy : {"GzFmt", "gzCol", "gzVal", "GzMen", "GzDw"})
        EXPECT_TRUE(Db()->TableExists(QString::fromLatin1(legacy))) << legacy;
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("gzVal")), 3);
    // Still four rows: merging the two rows of employee 1 happens on the way into GzEmpl, not in
    // the legacy table.
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("GzMen")), 4);
    // Empty target tables show that nothing of the broken move stayed behind. Leftover rows would
    // be doubled when the move is repeated.
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("GzBook")), 0);
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("GzDep")), 0);
    AllowChanges("GzEmpl");
    // No message is registered this time. The reshaping done by the failed opening was kept, and
    // only the move is left.
    ASSERT_TRUE(UpgradeGzTables(Db()));
    ExpectConverted();
}

TEST_P(GzLegacyTest, OneFormatLosesItsStyleCharacter)
{
    // With a single style left, the item codes need no style character to stay distinct, so 01 and
    // 02 are expected instead of 101 and 202.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From GzFmt Where KNO='2'")));
    ExpectMessages();
    ASSERT_TRUE(UpgradeGzTables(Db()));
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(KNO) From GzXm Order By KNO")), QStringLiteral("01,02"));
    // The payroll row of the deleted style 2 is still carried over, under the plain item code 02.
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(XM) From GzBook Order By KNO")), QStringLiteral("01,01,02"));
    // With one style there is nothing to tell apart, so neither the style table nor its item list
    // gets a row.
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("GzXmc")) + Db()->CountRecords(QStringLiteral("GzXmcs")), 0);
}

TEST_P(GzLegacyTest, LaterEmployeeColumnsAreAdded)
{
    // Removing the legacy tables leaves the conversion only the employee columns to bring up to
    // date.
    for (const char* legacy : {"GzFmt", "gzCol", "gzVal", "GzMen", "GzDw"})
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Drop Table ") + QString::fromLatin1(legacy)));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Drop Table GzEmpl")));
    // An employee table that lacks MZ, TT0 and ADR, with one row that has to receive values for
    // them.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table GzEmpl(KNO Char(10),NA Char(20),SEX Char(2),TEL Char(40))")));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into GzEmpl(KNO,NA,SEX,TEL) Values('001','张','男','')")));
    ASSERT_TRUE(UpgradeGzTables(Db()));
    // The new columns must hold text and not NULL: joining a NULL makes the whole result NULL, and
    // the text 汉:: would not come out.
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(MZ)+':'+rtrim(TT0)+':'+rtrim(ADR) From GzEmpl")), QStringLiteral("汉::"));
    int width = 0;
    EXPECT_TRUE(Db()->ColumnExists(QStringLiteral("GzEmpl"), QStringLiteral("ADR"), &width));
    EXPECT_EQ(width, 255);
}

KX_INSTANTIATE_BACKENDS(GzLegacyTest);

// A file of the later layout, before paying agencies and account numbers: the employees hold
// their bank's name and account, the payroll rows neither.
class GzAgencyStagesTest : public GzLegacyTest
{
protected:
    void SetUp() override
    {
        // The base SetUp provides the database and the legacy tables. The latter are dropped again
        // below, since this class inherits from GzLegacyTest for its trigger helpers and not for
        // its data.
        GzLegacyTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        for (const char* sql : {
                 "Drop Table GzFmt", "Drop Table gzCol", "Drop Table gzVal", "Drop Table GzMen", "Drop Table GzDw",
                 "Drop Table GzEmpl", "Drop Table GzBook", "Drop Table GzPay",
                 "Create Table GzEmpl(KNO Char(10),NA Char(20),TEL Char(40),BANK Char(20),BKNO Char(30))",
                 "Create Table GzBook(T Char(8),HDO Char(14),KNO Char(10),DW Char(20),XM Char(4),XMC Char(4),My Double,"
                 "SY Char(40))",
                 "Insert Into GzEmpl(KNO,NA,TEL,BANK,BKNO) Values('001','张','','工商银行','6222001')",
                 "Insert Into GzEmpl(KNO,NA,TEL,BANK,BKNO) Values('002','李','','建设银行','6227002')",
                 "Insert Into GzEmpl(KNO,NA,TEL,BANK,BKNO) Values('003','王','','','')",
                 "Insert Into GzBook(T,HDO,KNO,DW,XM,XMC,My,SY) Values('200503','','001','','01','',100,'')",
                 "Insert Into GzBook(T,HDO,KNO,DW,XM,XMC,My,SY) Values('200503','','002','','01','',200,'')",
                 "Insert Into GzBook(T,HDO,KNO,DW,XM,XMC,My,SY) Values('200503','','003','','01','',300,'')",
             }) {
            ASSERT_TRUE(Db()->Execute(QString::fromUtf8(sql))) << sql;
        }
    }
    void ExpectAgenciesAndAccounts()
    {
        // Two distinct bank names give the agencies 01 and 02. Employee 003 has an empty name,
        // which must not become an agency.
        EXPECT_EQ(Column(QStringLiteral("Select rtrim(KNO)+':'+rtrim(NA) From GzPay Order By KNO")),
                  QStringLiteral("01:工商银行,02:建设银行"));
        // Each row takes the agency code and account of its employee, so 001 gets 01 and 6222001.
        // Employee 003 had neither, and its row stays with blanks.
        EXPECT_EQ(Column(QStringLiteral("Select rtrim(KNO)+':'+rtrim(BANK)+':'+rtrim(BNO) From GzBook Order By KNO")),
                  QStringLiteral("001:01:6222001,002:02:6227002,003::"));
        EXPECT_EQ(Column(QStringLiteral("Select rtrim(SEX) From GzEmpl Order By KNO")), QStringLiteral("男,男,男"));
        // Once the payroll rows hold agency and account, the employees must no longer carry them.
        EXPECT_FALSE(Db()->ColumnExists(QStringLiteral("GzEmpl"), QStringLiteral("BANK")));
        EXPECT_FALSE(Db()->ColumnExists(QStringLiteral("GzEmpl"), QStringLiteral("BKNO")));
        int width = 0;
        EXPECT_TRUE(Db()->ColumnExists(QStringLiteral("GzBook"), QStringLiteral("BANK"), &width));
        EXPECT_EQ(width, 10);
    }
    // The employees' banks and accounts still where they were.
    void ExpectEmployeesUntouched()
    {
        // BANK must still hold the names here. Codes in their place would mean that part of the
        // agency stage had stayed.
        EXPECT_EQ(Column(QStringLiteral("Select rtrim(KNO)+':'+rtrim(BANK)+':'+rtrim(BKNO) From GzEmpl Order By KNO")),
                  QStringLiteral("001:工商银行:6222001,002:建设银行:6227002,003::"));
        EXPECT_EQ(Db()->CountRecords(QStringLiteral("GzBook")), 3);
    }
};

TEST_P(GzAgencyStagesTest, BankNamesBecomeAgenciesAndAccountsMoveToThePayrollRows)
{
    ASSERT_TRUE(UpgradeGzTables(Db()));
    ExpectAgenciesAndAccounts();
    // A repeated opening must neither number the agencies anew nor add any.
    ASSERT_TRUE(UpgradeGzTables(Db()));
    ExpectAgenciesAndAccounts();
}

TEST_P(GzAgencyStagesTest, AFailedAgencyStageKeepsTheBankNames)
{
    // SetUp dropped GzPay, and a trigger can only be put on an existing table, so it is created
    // empty first.
    ASSERT_TRUE(CGzPay().CreateTable(Db(), 0));
    RefuseChanges("Insert", "GzPay");
    Prompt().ExpectMessage(QStringLiteral("执行下列SQL语句时出错！"));
    EXPECT_FALSE(UpgradeGzTables(Db()));
    ExpectEmployeesUntouched();
    EXPECT_FALSE(Db()->ColumnExists(QStringLiteral("GzBook"), QStringLiteral("BANK")));
    // SEX belongs to a later step, so its absence shows that the conversion stops at the failed
    // stage instead of going on.
    EXPECT_FALSE(Db()->ColumnExists(QStringLiteral("GzEmpl"), QStringLiteral("SEX")));
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("GzPay")), 0);
    AllowChanges("GzPay");
    ASSERT_TRUE(UpgradeGzTables(Db()));
    ExpectAgenciesAndAccounts();
}

TEST_P(GzAgencyStagesTest, AFailedAccountStageKeepsTheEmployeesAccounts)
{
    // A view on the accounts makes the last statement of the stage, the drop of BKNO, fail.
    ASSERT_TRUE(Db()->ExecuteNative(QStringLiteral("Create View kx_gz_accounts As Select KNO,BKNO From GzEmpl")));
    // Neither backend drops a column that a view still reads, so the stage fails after its other
    // statements have run and has to undo them.
    Prompt().ExpectMessage(QStringLiteral("执行下列SQL语句时出错！"));
    EXPECT_FALSE(UpgradeGzTables(Db()));
    // Stages are kept one by one. The finished agency stage leaves BANK in GzBook, while BNO from
    // the failed account stage is gone again.
    EXPECT_TRUE(Db()->ColumnExists(QStringLiteral("GzBook"), QStringLiteral("BANK")));
    EXPECT_FALSE(Db()->ColumnExists(QStringLiteral("GzBook"), QStringLiteral("BNO")));
    // The state between the two stages: BANK already holds the codes 01 and 02, and the accounts
    // are still with the employees. The next opening has to go on from here without taking the
    // codes for bank names.
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(KNO)+':'+rtrim(BANK)+':'+rtrim(BKNO) From GzEmpl Order By KNO")),
              QStringLiteral("001:01:6222001,002:02:6227002,003::"));
    ASSERT_TRUE(Db()->ExecuteNative(QStringLiteral("Drop View kx_gz_accounts")));
    ASSERT_TRUE(UpgradeGzTables(Db()));
    ExpectAgenciesAndAccounts();
}

// TEST_P cases belong to the suite they name, so the derived class needs its own instantiation and
// does not run the tests of GzLegacyTest again.
KX_INSTANTIATE_BACKENDS(GzAgencyStagesTest);

