// Ledger data files on every back end: the preparation of a file by both ledgers, the schema
// upgrade steps of older files (each one transaction, a failed one retried at the next
// opening), account classes by name, and the balance check once a day at log-in.

#include "LedgerFixture.h"
#include "FormulaVarList.h"
#include "KxClock.h"
#include "KxDataType.h"
#include "KxOperationBackup.h"
#include "LedgerUpgrade.h"
#include "ModuleBroadcasts.h"
#include "OperatingEnvironment.h"
#include "SysCsParam.h"
#include "ToZwLink.h"
#include "VoucherBook.h"

#include <functional>

namespace {

QString FileText(const char* text)
{
    return QString::fromUtf8(text);
}

// A module that keeps voucher numbers of book 1 in a table of its own.
class CVoucherNumberHolder final : public CKxDataType
{
public:
    // The type number and the table name are fixed here. The object lives on a test's stack, so
    // the test must take it out of the context before it ends.
    explicit CVoucherNumberHolder(QString table) : m_table(std::move(table)) { m_nType = 97; }
    // The five lists run in parallel: one entry is appended to each, so a table, its columns, its
    // caption and its two conditions share an index. Leaving one append out would pair later
    // entries with the wrong table.
    void AddCodeReferences(const QString& key, QStringList& tables, QStringList& columns, QStringList& captions,
                           QStringList& fileConditions, QStringList& serverConditions) override
    {
        // Any other key leaves the lists untouched, so the holder's table comes up only in the
        // renumbering of book 1.
        if (key != QStringLiteral("CERDIR_UPDATE_CER_1"))
            return;
        tables.append(m_table);
        // One entry names two columns, month and voucher number, separated by a comma. The table
        // that the widening test creates has just these two.
        columns.append(QStringLiteral("TT,CER"));
        captions.append(QStringLiteral("工资凭证"));
        fileConditions.append(QString());
        serverConditions.append(QString());
    }
    QString m_table;
};

// The seams of the cash-flow items and of the cashier, recording what they were asked.
class CRecordingSeams final : public ICashFlowItems, public ILedgerCashier
{
public:
    // Calls that answer without being recorded stay out of the list the test compares.
    bool CreateTable(CKxDatabase*) override { return true; }
    bool InsertDefaultItems(CKxDatabase*) override
    {
        calls.append(QStringLiteral("items"));
        return true;
    }
    QString ChooseItem(const QString& current) override { return current; }
    bool CreateTables(CKxDatabase*) override { return true; }
    bool InsertDefaultBanks(CKxDatabase*) override
    {
        calls.append(QStringLiteral("banks"));
        return true;
    }
    bool SetYsMoneyNumberLength(CKxDatabase*, int, int, QString*) override { return true; }
    // Order and repeats are both kept, because the test compares the whole list at once.
    QStringList calls;
};

// Makes the database the session's for the life of the object.
class KxDatabaseOf
{
public:
    // The initializer reads the old database before the body replaces it. The reverse order would
    // save the new one, and the destructor would then restore nothing.
    explicit KxDatabaseOf(CKxDatabase* db) : m_previous(KxContext().GetDatabase()) { KxContext().SetDatabase(db); }
    ~KxDatabaseOf() { KxContext().SetDatabase(m_previous); }
    // A copy would restore the previous database a second time, possibly while the first object is
    // still meant to be in force.
    KxDatabaseOf(const KxDatabaseOf&) = delete;
    KxDatabaseOf& operator=(const KxDatabaseOf&) = delete;

private:
    CKxDatabase* m_previous;
};

} // namespace

// Adds to the ledger fixture a few readers that turn tables and parameter rows into one comparable
// string, and a builder for a file in the state before voucher categories.
class LedgerFilesTest : public LedgerTest
{
protected:
    // The result follows the order of the list below and not that of the database, so it can be
    // compared with a literal. A missing table simply drops out of the string.
    QString Tables()
    {
        QStringList names;
        for (const char* t : {"CWPRG10", "CWPRG11", "CWPRG20", "WBT", "CWBOOK1", "CWDIR1", "CWBOOK2", "CWDIR2", "ToZw"}) {
            if (Db()->TableExists(QString::fromLatin1(t)))
                names.append(QString::fromLatin1(t));
        }
        return names.join(u' ');
    }
    // Gives the parameter rows of one number pair as name=value, sorted by name and joined by
    // commas, for example 0=1,1=0. Without rows the result is empty, which the tests use as proof
    // that a row is gone. The rtrim takes off the padding of the Char columns.
    QString Param(int cs, int csn)
    {
        return Column(QStringLiteral("Select rtrim(CsNa)+'='+rtrim(CsVal) From SysCsTab Where Cs=%1 And CsN=%2 Order By CsNa")
                          .arg(cs)
                          .arg(csn));
    }
    // Builds the old state: a category table with only number and name, and four-digit voucher
    // numbers whose first digit is the category. The rows cover a normal number, an empty one and
    // both kinds of single-entry rows.
    void OldCategories()
    {
        if (Db()->TableExists(QStringLiteral("CERCLS"))) {
            ASSERT_TRUE(Db()->DropTables(QStringLiteral("CERCLS")));
        }
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table CERCLS(CNO Char(4),NA Char(20))")));
        // The single-entry book's bills (bz '2') keep their own numbers; its vouchers take part.
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Alter Table CWBOOK2 Add bz Char(1)")));
        // This row and the next differ in bz. 1001 with bz 2 must stay as it is, while 1002 with
        // bz 0 must become 10002.
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into CWBOOK2(HDO,T,TT,CER,KNO,bz) Values('','20080301','200803','1001','101','2')")));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into CWBOOK2(HDO,T,TT,CER,KNO,bz) Values('','20080301','200803','1002','101','0')")));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into CERCLS(CNO,NA) Values('1','现金')")));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into CWDIR1(HDO,T,TT,CER) Values('','20080301','200803','1001')")));
        // An empty voucher number has no category digit to split off and must still be empty after
        // the upgrade.
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into CWDIR1(HDO,T,TT,CER) Values('','20080301','200803','')")));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into CWBOOK1(HDO,T,TT,CER,KNO) Values('','20080301','200803','1001','1001')")));
    }
};

TEST_P(LedgerFilesTest, BothLedgersPrepareAFileAndASecondRunChangesNothing)
{
    const QString tables = Tables();
    EXPECT_EQ(tables, QStringLiteral("CWPRG10 CWPRG11 CWPRG20 WBT CWBOOK1 CWDIR1 CWBOOK2 CWDIR2 ToZw"));
    EXPECT_TRUE(Db()->ColumnExists(QStringLiteral("ToZw"), QStringLiteral("KNO3")));

    // An existing file is backed up once before its ledger tables are touched; no backup, no change.
    int backups = 0;
    // The hook captures this by reference, so setting it to false later makes the same hook refuse
    // the third preparation.
    bool backupWorks = true;
    const KxBackupHook previous = SetKxBackupBeforeOperation([&] {
        ++backups;
        return backupWorks;
    });
    KxDatabaseOf session(Db());
    // The results are kept in variables so that the earlier hook is back before anything is
    // judged. The hook installed here refers to locals and must not outlive the test.
    const bool zw = m_zw->CreateTables(Db());
    const bool xm = m_xm->CreateTables(Db());
    backupWorks = false;
    const bool refused = !m_zw->CreateTables(Db());
    SetKxBackupBeforeOperation(previous);
    EXPECT_TRUE(zw && xm && refused);
    // Three preparations give two backups. The refused call must have asked the hook to learn of
    // the failure, which leaves one backup shared by the two ledgers.
    EXPECT_EQ(backups, 2);
    // Also covers the refused call, since the list is read after all three.
    EXPECT_EQ(Tables(), tables);
}

TEST_P(LedgerFilesTest, VoucherNumbersWidenToTheCategoryAndFourDigits)
{
    OldCategories();
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table GZPZ(TT Char(6),CER Char(4))")));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into GZPZ(TT,CER) Values('200803','1001')")));
    // The upgrade can learn of this table only through the module, so its row shows that numbers
    // held outside the ledger tables are renumbered with them.
    CVoucherNumberHolder holder(QStringLiteral("GZPZ"));
    KxContext().AddModule(&holder);
    CLedgerUpgrade upgrade(Db(), 1);
    // The result is held back until the module is removed. An assertion that left the test earlier
    // would leave the context with a pointer to a destroyed object.
    const bool done = upgrade.AddUnitAndCategoryColumns();
    KxContext().RemoveModule(&holder);
    ASSERT_TRUE(done) << upgrade.Message().toStdString();
    // 1001 is category 1 with number 001. The number grows to four digits, 0001, which gives
    // 10001. The empty number sorts first, hence the leading comma.
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(CER) From CWDIR1 Order By CER")), QStringLiteral(",10001"));
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(CER) From CWBOOK1")), QStringLiteral("10001"));
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(CER) From GZPZ")), QStringLiteral("10001"));
    // Sorted by bz, the row with 0 comes first and is widened, and the row with 2 keeps its old
    // number. The single-entry table is handled here although the upgrade was made for book 1.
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
    // The message has to be expected before the call that raises it.
    Prompt().ExpectMessage(QStringLiteral("账务数据升级（凭证类别与凭证号）失败"));
    EXPECT_FALSE(m_zw->CreateTables(Db()));
    KxContext().RemoveModule(&holder);
    // The new column, the numbers and the column width are checked separately, because changes of
    // structure and changes of data must both go back.
    EXPECT_FALSE(Db()->ColumnExists(QStringLiteral("CERCLS"), QStringLiteral("BK")));
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(CER) From CWBOOK1")), QStringLiteral("1001"));
    int width = 0;
    ASSERT_TRUE(Db()->ColumnExists(QStringLiteral("CWDIR1"), QStringLiteral("CER"), &width));
    EXPECT_EQ(width, 4) << "the widening went back with the step";

    // With the module gone, the same call finishes the step. The failed attempt needs no cleaning
    // up in between.
    ASSERT_TRUE(m_zw->CreateTables(Db()));
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(CER) From CWBOOK1")), QStringLiteral("10001"));
}

// Each step's writes are made to fail by a trigger on the table it updates: the step goes back
// whole, the data version is not stamped, and the next opening completes the upgrade.
TEST_P(LedgerFilesTest, AStepMadeToFailLeavesTheFileUnstampedAndTheNextOpeningCompletesIt)
{
    // The trigger syntax differs between the server and the file back end, so the statements below
    // come in two forms and go through ExecuteNative.
    const bool server = Db()->IsServer();
    if (server) {
        // On PostgreSQL a trigger has to call a function, so one function that raises an error
        // serves the triggers of all cases. The file form carries its RAISE in the trigger itself.
        ASSERT_TRUE(Db()->ExecuteNative(QStringLiteral("CREATE OR REPLACE FUNCTION kx_test_block() RETURNS trigger AS $$ "
                                                       "BEGIN RAISE EXCEPTION 'blocked'; END $$ LANGUAGE plpgsql")));
    }
    // Makes updates of the table fail, under a name derived from it, such as kx_block_autdir. The
    // trigger fires per row, so an empty table would not stop the step. That is why each case
    // below puts a row in.
    const auto block = [&](const QString& table) {
        const QString name = QStringLiteral("kx_block_") + table.toLower();
        return Db()->ExecuteNative(server ? QStringLiteral("CREATE TRIGGER ") + name + QStringLiteral(" BEFORE UPDATE ON ")
                                                + table.toLower() + QStringLiteral(" FOR EACH ROW EXECUTE FUNCTION kx_test_block()")
                                          : QStringLiteral("CREATE TRIGGER ") + name + QStringLiteral(" BEFORE UPDATE ON ") + table
                                                + QStringLiteral(" BEGIN SELECT RAISE(ABORT,'blocked'); END"));
    };
    // PostgreSQL wants the table named when a trigger is dropped, the other form does not. The
    // name must be built just as in block.
    const auto unblock = [&](const QString& table) {
        const QString name = QStringLiteral("kx_block_") + table.toLower();
        return Db()->ExecuteNative(QStringLiteral("DROP TRIGGER ") + name + (server ? QStringLiteral(" ON ") + table.toLower() : QString()));
    };
    // Any row under 9133 counts as a stamp, whatever its value.
    const auto stamped = [&] { return Db()->QueryInt(QStringLiteral("Select Count(*) From SysCsTab Where Cs=9133")) > 0; };

    // One upgrade step: its name as it appears in the failure message, the table whose updates are
    // blocked, how to bring the file into the old state, and how to tell that the step has been
    // done.
    struct Case
    {
        const char* step;
        const char* table;
        std::function<void()> prepare;
        std::function<bool()> upgraded;
    };
    // The cases run one after another on the same file. Each starts from a file the previous one
    // left upgraded, so it has to bring its own table back to the old form first.
    const Case cases[] = {
        {"分录模板余额依据", "AutDir",
         [&] {
             ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table AutDir(N Long,NA Char(20))")));
             ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into AutDir(N,NA) Values(1,'结转')")));
         },
         [&] { return Db()->ColumnExists(QStringLiteral("AutDir"), QStringLiteral("PH")); }},
        {"出纳列与凭证参数", "CWDIR1",
         [&] {
             ASSERT_TRUE(Db()->DropTables(QStringLiteral("CWDIR1")));
             // The table comes back without the OPC column, which the step has to add.
             ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table CWDIR1(HDO Char(14),T Char(8),TT Char(6),CER Char(4))")));
             ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into CWDIR1(HDO,T,TT,CER) Values('','20080301','200803','1001')")));
             CSysCsParam row(Db());
             // The step also has to remove this old parameter row. The case counts as upgraded
             // only when the column is there and the row is gone.
             row.Set(4012, 1, QString(), QStringLiteral("1"));
             ASSERT_TRUE(row.Insert());
         },
         [&] {
             return Db()->ColumnExists(QStringLiteral("CWDIR1"), QStringLiteral("OPC"))
                    && Db()->QueryInt(QStringLiteral("Select Count(*) From SysCsTab Where Cs=4012 And CsN=1")) == 0;
         }},
        {"会计连接第四要素", "ToZw",
         [&] {
             ASSERT_TRUE(Db()->DropTables(QStringLiteral("ToZw")));
             ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table ToZw(LB Long,HDO Char(14),KNO0 Char(30),KNO1 Char(30),"
                                                      "KNO2 Char(30),ZNO Char(30),Z0 Char(30),Z1 Char(30),Z2 Char(30),"
                                                      "Z3 Char(30),Z4 Char(30))")));
             // A link of kind 601 with a value in KNO1 is one the step has to change, so the
             // blocked update has a row to meet.
             ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into ToZw(LB,HDO,KNO0,KNO1,KNO2,ZNO) Values(601,'','01','0005','','2151')")));
         },
         [&] { return Db()->ColumnExists(QStringLiteral("ToZw"), QStringLiteral("KNO3")); }},
        {"凭证来源单据列", "CWBOOK1",
         [&] {
             ASSERT_TRUE(Db()->DropTables(QStringLiteral("CWBOOK1")));
             ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table CWBOOK1(HDO Char(14),T Char(8),TT Char(6),CER Char(11),"
                                                      "KNO Char(30),LY Char(1))")));
             // The voucher number 18 must come out in the new DH column as 0018, filled with zeros
             // to four digits.
             ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into CWBOOK1(HDO,T,TT,CER,KNO,LY) Values('','20080301','200803','18','1001','1')")));
         },
         [&] {
             return Db()->ColumnExists(QStringLiteral("CWBOOK1"), QStringLiteral("DH"))
                    && Db()->QueryInt(QStringLiteral("Select Count(*) From CWBOOK1 Where DH='0018'")) == 1;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        c.prepare();
        // An ASSERT inside prepare leaves only the lambda. Without this line the loop would go on
        // with a half-built file.
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(block(QString::fromLatin1(c.table)));
        // Two messages are expected for one failure: first the statement that was refused, then
        // the step it belonged to.
        Prompt().ExpectMessage(QStringLiteral("执行下列SQL语句时出错"));
        Prompt().ExpectMessage(QStringLiteral("账务数据升级（") + QString::fromUtf8(c.step) + QStringLiteral("）失败"));
        EXPECT_FALSE(UpgradeModules(Db()));
        // The new column must be missing again, so adding it has gone back together with the
        // blocked update.
        EXPECT_FALSE(c.upgraded());
        EXPECT_FALSE(stamped());
        // The trigger has to go before the second run, which would otherwise fail at the same
        // update.
        ASSERT_TRUE(unblock(QString::fromLatin1(c.table)));
        EXPECT_TRUE(UpgradeModules(Db()));
        EXPECT_TRUE(c.upgraded());
        EXPECT_TRUE(stamped());
        // Takes the stamp off again. The next case expects an unstamped file after its failure,
        // and a stamp left over from this one would break that check.
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From SysCsTab Where Cs=9133")));
    }
}

TEST_P(LedgerFilesTest, OldParameterRowsAndLinkColumns)
{
    CSysCsParam row(Db());
    // The arguments are the two numbers, the name and the value. The same object is filled again
    // for each of the four rows.
    row.Set(4012, 1, QString(), QStringLiteral("1"));
    ASSERT_TRUE(row.Insert());
    // Shares its first number with the row above but must survive, so the step may not delete
    // everything under 4012.
    row.Set(4012, 2, QStringLiteral("最近一次余额平衡检测时间"), QStringLiteral("20080101"));
    ASSERT_TRUE(row.Insert());
    // The name 5 is an old one. Afterwards the pair 4014 and 1 holds just the names 0 and 1.
    row.Set(4014, 1, QStringLiteral("5"), QStringLiteral("1"));
    ASSERT_TRUE(row.Insert());
    row.Set(4060, 0, QString(), QStringLiteral("1"));
    ASSERT_TRUE(row.Insert());
    ASSERT_TRUE(Db()->DropTables(QStringLiteral("ToZw")));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table ToZw(LB Long,HDO Char(14),KNO0 Char(30),KNO1 Char(30),"
                                             "KNO2 Char(30),ZNO Char(30),Z0 Char(30),Z1 Char(30),Z2 Char(30),Z3 Char(30),"
                                             "Z4 Char(30))")));
    // The two links differ only in their kind, so any difference in the result comes from the
    // kind.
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
    // Sorted by kind, 601 comes first: its 0005 has moved from KNO1 to KNO3. The link of kind 700
    // keeps 0005 in KNO1 and has an empty KNO3.
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(KNO1)+'/'+rtrim(KNO3) From ToZw Order By LB")),
              QStringLiteral("/0005,0005/"));
    EXPECT_TRUE(Db()->ColumnExists(QStringLiteral("CWDIR1"), QStringLiteral("OPC")));
}

TEST_P(LedgerFilesTest, AccountClassesFromTheFirstLevelNames)
{
    Store(Account(1, "1001", "现金"));
    Store(Account(1, "1602", "累计折旧"));
    // A second-level account whose own name says nothing about its class. It must take class and
    // direction from 1602 above it.
    Store(Account(1, "160201", "房屋"), "1602");
    Store(Account(1, "2101", "短期借款"));
    Store(Account(1, "4001", "股本"));
    Store(Account(1, "5101", "主营业务收入"));
    Store(Account(1, "5502", "管理费用"));
    // An account of the single-entry book, whose properties must stay 00 through both kinds of
    // run.
    Store(Account(2, "101", "现金", "00"));
    CLedgerUpgrade upgrade(Db(), 1);
    ASSERT_TRUE(upgrade.ClassifyAccountsByName(1));
    struct Case
    {
        const char* code;
        int accountClass;
        int direction;
    };
    // Direction does not follow from class: 1001 and 1602 are both class 0 but have directions 1
    // and -1, and so do 5502 and 5101 within class 5.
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
    // Even an upgrade made for the single-entry book itself leaves that account's properties
    // alone.
    CLedgerUpgrade single(Db(), 2);
    ASSERT_TRUE(single.ClassifyAccountsByName(1));
    EXPECT_EQ(Load(2, QStringLiteral("101")).Text(CCwPrj::kProperties), QStringLiteral("00"));
}

TEST_P(LedgerFilesTest, AuxiliaryAccountsOfTheOlderChart)
{
    // The FML and SUB columns belong to the older chart. The merge removes FML, and its absence is
    // checked below.
    for (const char* table : {"CWPRG10", "CWPRG20"}) {
        for (const char* column : {"FML", "SUB"})
            ASSERT_TRUE(Db()->Execute(QStringLiteral("Alter Table %1 Add %2 Char(10)")
                                          .arg(QString::fromLatin1(table), QString::fromLatin1(column))));
    }
    ASSERT_TRUE(CCwPrj(-2).CreateTable(Db(), -2));
    // A group without a name, with property 6 set, counting from 0. The merge must name it 未命名1
    // and hand the property on to the accounts that use the group.
    Store(Account(-1, "1", "", "000000100"));
    Store(Account(-1, "101", "甲"), "1");
    Store(Account(-1, "2", "项目"));
    Store(Account(-1, "201", "乙"), "2");
    // The last argument lists the group digits of the account. This is the only account of book 1
    // with a group, so group 1 is in use and group 2 is not.
    Store(Account(1, "1131", "应收账款", "", "1"));
    Store(Account(1, "1243", "库存商品", "0000001000"));
    CCwPrj stock = Load(1, QStringLiteral("1243"));
    stock.Text(CCwPrj::kQuantityUnit) = QStringLiteral("件");
    // The record is loaded again as the old state, because the copy in stock has already been
    // changed.
    ASSERT_TRUE(stock.UpdateRecord(Db(), 1, Load(1, QStringLiteral("1243"))));

    CLedgerUpgrade one(Db(), 1);
    ASSERT_TRUE(one.MergeAuxiliaryAccounts()) << one.Message().toStdString();
    EXPECT_FALSE(Db()->ColumnExists(QStringLiteral("CWPRG10"), QStringLiteral("FML")));
    // Group 2 and its account 201 are both gone, so an unused group goes with what lies under it.
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(KNO)+rtrim(NA) From CWPRG11 Order By KNO")),
              QStringLiteral("1未命名1,101甲")) << "group 2 is used nowhere";
    EXPECT_EQ(Load(1, QStringLiteral("1131")).GetProperty(6), 1) << "its group keeps quantities";
    // Both accounts keep quantities, but 1131 also has a group and gets page 6, while 1243 has
    // none and gets page 2.
    EXPECT_EQ(Load(1, QStringLiteral("1131")).GetProperty(CCwPrj::P_PAGE), 6);
    EXPECT_EQ(Load(1, QStringLiteral("1243")).GetProperty(CCwPrj::P_PAGE), 2);

    // The single-entry book's groups 1 and 3 join: 1 is taken and moves to 0, 3 stays.
    Store(Account(-2, "1", "客户"));
    Store(Account(-2, "101", "丙"), "1");
    Store(Account(-2, "3", "部门"));
    Store(Account(-2, "301", "丁"), "3");
    Store(Account(2, "113", "应收", "", "13"));
    // The voucher row refers to both groups, K0 to 101 of the group that has to move and K1 to 301
    // of the one that stays.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into CWBOOK2(HDO,T,TT,CER,KNO,K0,K1) Values('','20080301','200803','0001','113','101','301')")));
    CLedgerUpgrade two(Db(), 2);
    ASSERT_TRUE(two.MergeAuxiliaryAccounts()) << two.Message().toStdString();
    // The first digit of an auxiliary code is its group, so moving group 1 to 0 turns 101 into
    // 001. The 1 and 101 still in the list are those of book 1.
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(KNO) From CWPRG11 Order By KNO")), QStringLiteral("0,001,1,101,3,301"));
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(K0)+'/'+rtrim(K1) From CWBOOK2")), QStringLiteral("001/301"));
    // The group digits of the account follow the move, from 13 to 03, in the same positions as K0
    // and K1.
    EXPECT_EQ(Load(2, QStringLiteral("113")).Text(CCwPrj::kGroups), QStringLiteral("03"));
}

TEST_P(LedgerFilesTest, TooFewFreeGroupDigitsRefuseTheMergeWithNothingChanged)
{
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Alter Table CWPRG20 Add FML Char(10)")));
    ASSERT_TRUE(CCwPrj(-2).CreateTable(Db(), -2));
    // Takes the digits 0 to 8 in book 1, which leaves 9 as the one free digit.
    for (int d = 0; d <= 8; ++d)
        Store(Account(-1, QString::number(d).toLatin1().constData(), "组"));
    Store(Account(-2, "0", "甲"));
    Store(Account(-2, "1", "乙"));
    // Uses both groups of the single-entry book. Both digits are taken in book 1, so two new ones
    // are needed where one is free.
    Store(Account(2, "113", "应收", "", "01"));
    CLedgerUpgrade two(Db(), 2);
    EXPECT_FALSE(two.MergeAuxiliaryAccounts());
    EXPECT_EQ(two.Message(), QStringLiteral("合并复、单式账辅助账科目时，组号空间不足，升级失败！"));
    EXPECT_TRUE(Db()->ColumnExists(QStringLiteral("CWPRG20"), QStringLiteral("FML"))) << "the step went back whole";
    // The nine groups of book 1 are still there and none of the other book was added.
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWPRG11")), 9);
}

TEST_P(LedgerFilesTest, TheBalanceCheckRunsOnceADay)
{
    // The text the fixture's book reports as its imbalance, and so the message expected at log-in.
    m_book.unbalanced = QStringLiteral("复式账期初余额不平：01");
    {
        KxClock::Scoped clock(QDateTime(QDate(2008, 3, 5), QTime(9, 0)));
        // One message is expected for three log-ins through two ledgers, so both go by the same
        // stored date.
        Prompt().ExpectMessage(QStringLiteral("复式账期初余额不平：01"));
        m_zw->AfterLogin(Db());
        m_zw->AfterLogin(Db());
        m_xm->AfterLogin(Db());
        // The date is stored even though the check found an imbalance. The message therefore does
        // not come back on the same day.
        EXPECT_EQ(Param(4012, 2), QStringLiteral("最近一次余额平衡检测时间=20080305"));
    }
    KxClock::Scoped nextDay(QDateTime(QDate(2008, 3, 6), QTime(9, 0)));
    m_book.unbalanced.clear();
    // The first call on the new day answers 1 and the second 0, as the date has been stored in
    // between. No message is expected, because the imbalance was cleared.
    EXPECT_EQ(RunDailyBalanceCheck(Db()), 1);
    EXPECT_EQ(RunDailyBalanceCheck(Db()), 0);
}

TEST_P(LedgerFilesTest, ANewFileGetsTheLedgersDefaults)
{
    InstallVoucherEngine();
    ASSERT_TRUE(CLedgerBookContext(Db(), 1).CreateTemplateTables());
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table KXVAR(nSoft Long,nNo Long,SVAR Char(10),SEXP Char(200),"
                                             "SNOTE Char(60),NTYPE Long)")));
    CRecordingSeams seams;
    // The setters hand back the earlier objects. These are put back before the first assertion on
    // the results, since the recording object dies with the test.
    ICashFlowItems* items = SetCashFlowItems(&seams);
    ILedgerCashier* cashier = SetLedgerCashier(&seams);
    const bool zw = m_zw->AddFormulaVariables(Db(), 2008);
    const bool xm = m_xm->AddFormulaVariables(Db(), 2008);
    // Repeats the first call on a file that already has the defaults, to show that nothing is
    // stored twice.
    const bool again = m_zw->AddFormulaVariables(Db(), 2008);
    SetCashFlowItems(items);
    SetLedgerCashier(cashier);
    ASSERT_TRUE(zw && xm && again);
    EXPECT_EQ(seams.calls, (QStringList{"items", "banks", "items"}));
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(RN)+rtrim(NA) From CWBZ Order By RN")), QStringLiteral("0普通,1收支结转"))
        << "twice stores the flags once";
    // Column joins rows with commas, so a single pzt(0) also proves that the repeated call added
    // no second row.
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(SEXP) From KXVAR Where SVAR='#n'")), QStringLiteral("pzt(0)"));

    CFormulaVarList list(m_zw->m_nType, 0);
    m_zw->AddOwnFormulaVariables(list);
    CFormulaVar var;
    // An ASSERT, because the variable is filled by the search and would mean nothing if the name
    // were not found.
    ASSERT_TRUE(list.Find(QStringLiteral("#n"), &var));
    EXPECT_EQ(var.m_strExp, QStringLiteral("pzt(0)"));
    EXPECT_EQ(var.m_nType, 5);
    ASSERT_TRUE(list.Find(QStringLiteral("#y"), &var));
    EXPECT_EQ(var.m_strExp, QStringLiteral("pzt()"));
    CFormulaVarList single(m_xm->m_nType, 0);
    m_xm->AddOwnFormulaVariables(single);
    // The single-entry ledger must not offer #n. No variable is passed, as only the answer
    // matters.
    EXPECT_FALSE(single.Find(QStringLiteral("#n")));
}

// Tests written with TEST_P need an instantiation to run. This one supplies the back ends, which
// is why the tests above ask the database what it is where the SQL differs.
KX_INSTANTIATE_BACKENDS(LedgerFilesTest);
