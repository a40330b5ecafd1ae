// The oldest ledger layout on every back end: a small file of the old tables (chart SUBT or XM
// with flag columns, lines P0 or PX, detail lines PM, directory CERDIR, items PRG, units CKDW)
// is converted once by the preparation of the data file; a failing statement leaves the file
// unstamped and the next opening completes the conversion.

#include "LedgerFixture.h"
#include "AccountingPeriods.h"
#include "KxOperationBackup.h"
#include "LedgerUpgrade.h"
#include "ModuleBroadcasts.h"
#include "VoucherBook.h"

#include <functional>

namespace {

// One row of the table in the test below: the widths of the levels, a code in the old hyphen form,
// and the fixed-width code it must become.
struct RecodeCase
{
    QList<int> widths;
    const char* code;
    const char* expected;
};

} // namespace

TEST(LedgerOldCodes, EachSegmentIsPaddedToItsLevel)
{
    // Each segment is filled with zeros on the left to the width of its level. With widths 4,2,2
    // the code 1001-1-12 gives 1001, 01 and 12, so 10010112, and a short first segment is filled
    // too: 101 becomes 0101. A segment beyond the last level is dropped: with widths 4,2 the code
    // 1001-1-2 loses its 2 and gives 100101.
    const RecodeCase cases[] = {
        {{4, 2, 2}, "1001-1", "100101"},   {{4, 2, 2}, "1002", "1002"},   {{4, 2, 2}, "101", "0101"},
        {{4, 2, 2}, "1001-1-12", "10010112"}, {{4, 2}, "1001-1-2", "100101"}, {{4, 3}, "5501-07", "5501007"},
    };
    for (const RecodeCase& c : cases)
        EXPECT_EQ(CLedgerUpgrade::RecodeByLevels(c.widths, QString::fromLatin1(c.code)), QString::fromLatin1(c.expected))
            << c.code;
}

class LedgerOldLayoutTest : public LedgerTest
{
protected:
    void SetUp() override
    {
        LedgerTest::SetUp();
        // A skip or a fatal failure in the base class ends only the base's SetUp, so it has to be
        // asked about here before the database is touched.
        if (IsSkipped() || HasFatalFailure())
            return;
        InstallVoucherEngine();
        if (!Db()->TableExists(QStringLiteral("VRKMONTH"))) {
            ASSERT_TRUE(CAccountingPeriods(Db(), 1).CreateTable());
        }
        // The file is the session's; its backup before the conversion is not this test's.
        m_previousDb = KxContext().GetDatabase();
        KxContext().SetDatabase(Db());
        m_previousBackup = SetKxBackupBeforeOperation([] { return true; });
        // The file holds only the system tables and the old ledger.
        for (const char* t : {"CWPRG10", "CWPRG11", "CWPRG20", "CWPRG21", "WBT", "CWBOOK1", "CWDIR1", "CWBOOKC", "CWBOOK2",
                              "CWDIR2", "ToZw", "CERCLS", "AUTDIR", "AUTCER", "CWBZ"}) {
            const QString table = QString::fromLatin1(t);
            // WBT, AUTDIR and AUTCER bear the same name in both layouts, so they must go before
            // OldDoubleEntryFile creates them with their old columns. Dropping the current tables
            // also means that one found after the upgrade was made by the upgrade.
            if (Db()->TableExists(table)) {
                ASSERT_TRUE(Db()->DropTables(table)) << t;
            }
        }
        // 103 is stored before 102 on purpose: lines that name no maker are expected under 102,
        // which therefore cannot come from the order of insertion.
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into OPR(OPNO,NA) Values('103','李四')")));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into OPR(OPNO,NA) Values('102','张三')")));
    }

    void TearDown() override
    {
        // SetUp may have returned before it switched anything. The saved hook alone does not tell,
        // as it is empty when none was installed before, so the session still pointing at this
        // database counts as a sign too.
        if (m_previousBackup || KxContext().GetDatabase() == Db()) {
            SetKxBackupBeforeOperation(m_previousBackup);
            KxContext().SetDatabase(m_previousDb);
        }
        LedgerTest::TearDown();
    }
    // What SetUp displaced in the session, held until TearDown puts it back.
    CKxDatabase* m_previousDb = nullptr;
    KxBackupHook m_previousBackup;

    // The assertion ends only this helper, not its caller. That is why the tests ask
    // HasFatalFailure after building the old file instead of relying on the build to stop them.
    void Exec(const char* sql) { ASSERT_TRUE(Db()->Execute(QString::fromUtf8(sql))) << sql; }
    // Stores one parameter row. The pair of cs and csn need not be unique: the old file below
    // stores 9138 with 0 twice, told apart by the name.
    void Param(int cs, int csn, const char* na, const char* val)
    {
        CSysCsParam row(Db());
        row.Set(cs, csn, QString::fromUtf8(na), QString::fromUtf8(val));
        ASSERT_TRUE(row.Insert());
    }
    // The rows come back joined by commas, so one expected string checks values, number and order
    // together. A query that can give several rows needs an Order By for that.
    QString Text(const char* sql) { return Column(QString::fromUtf8(sql)); }
    // The row with Cs 9133 is the mark of a finished preparation. Tests that want the conversion
    // to run again delete it first.
    bool Stamped() { return Db()->QueryInt(QStringLiteral("Select Count(*) From SysCsTab Where Cs=9133")) > 0; }
    int Count(const char* table) { return Db()->QueryInt(QStringLiteral("Select Count(*) From ") + QString::fromLatin1(table)); }

    // A double-entry ledger of the oldest form: the lines without LY and OPNO, the detail
    // lines still with their unit column, group 9 taken by the old items.
    void OldDoubleEntryFile()
    {
        // FZ and FZN work as a pair: 2 with USD marks a foreign-currency account, 1 with 公斤 a
        // quantity account. DW set to 1, as on 1131, marks an account kept by unit.
        Exec("Create Table SUBT(KNO Char(30),NA Char(60),OP Char(1),FZ Char(1),FZN Char(10),DW Char(1))");
        Exec("Insert Into SUBT Values('1001','现金','0','','','0')");
        Exec("Insert Into SUBT Values('1001-1','人民币','a','','','0')");
        Exec("Insert Into SUBT Values('1002','银行存款','0','2','USD','0')");
        // This code has three digits where its neighbours have four, so it must be padded to 0101
        // and then sorts before 1001.
        Exec("Insert Into SUBT Values('101','短期投资','0','','','0')");
        Exec("Insert Into SUBT Values('1131','应收账款','0','','','1')");
        Exec("Insert Into SUBT Values('1211','原材料','0','1','公斤','0')");
        Exec("Insert Into SUBT Values('2101','短期借款','0','','','0')");
        Exec("Insert Into SUBT Values('4001','股本','0','','','0')");
        // There is no column for the maker, so the conversion has to find it through the voucher's
        // directory row. Both vouchers balance: 100 against 100, and 50 against 50.
        Exec("Create Table P0(T Char(8),TT Char(2),CER Char(4),MRY Char(40),KNO Char(30),MK Char(1),RN Long,F Long,"
             "MY Double,NU Double)");
        Exec("Insert Into P0 Values('20080105','01','0001','提现','1001-1','1',1,1,100,0)");
        // 1002 is a foreign-currency account, so the 15 in the quantity column is really an amount
        // in USD.
        Exec("Insert Into P0 Values('20080105','01','0001','提现','1002','1',2,-1,100,15)");
        Exec("Insert Into P0 Values('20080110','01','0002','销货','1131','0',1,1,50,0)");
        Exec("Insert Into P0 Values('20080110','01','0002','销货','2101','0',2,-1,50,0)");
        // The opening balance: no date and no voucher number, hence no directory row that could
        // supply a maker.
        Exec("Insert Into P0 Values('','01','','年初','1001-1','0',0,1,300,0)");
        Exec("Create Table PM(T Char(8),TT Char(2),CER Char(4),MRY Char(40),KNO Char(30),KNO0 Char(16),KNO1 Char(16),"
             "OPNO Char(3),MK Char(1),LY Char(1),bz Char(1),jc Char(1),RN Long,F Long,MY Double,DW Char(10))");
        // SQLite refuses to drop a column that an index uses, so the conversion is given a unit
        // column with an index on it.
        Exec("CREATE INDEX PM3 ON PM(DW)");
        // Splits the 50 of the first line of voucher 0002 by item 901 and unit D01. Its own maker
        // 102 differs from the directory's 104, which shows whose maker the converted detail line
        // keeps.
        Exec("Insert Into PM Values('20080110','01','0002','销货','1131','901','','102','0','0','0','0',1,1,50,'D01')");
        Exec("Create Table CERDIR(T Char(8),TT Char(2),CER Char(4),OPP Char(3),OPN Char(3),PN Long,LY Char(1),MK Char(1),"
             "bz Char(1))");
        Exec("Insert Into CERDIR Values('20080105','01','0001','103','','1','0','1','0')");
        Exec("Insert Into CERDIR Values('20080110','01','0002','104','','1','0','0','0')");
        Exec("Create Table PRG(KNO Char(16),NA Char(40))");
        // The item sits in group 9, the group the units need. It has to move to 801 before D01 can
        // become 9D01.
        Exec("Insert Into PRG Values('901','甲项目')");
        Exec("Create Table CKDW(KNO Char(10),NA Char(40))");
        Exec("Insert Into CKDW Values('D01','供应部')");
        Exec("Create Table WBT(WNO Char(4),NA Char(8),HO Char(30))");
        Exec("Insert Into WBT Values('USD','美元','1001-1')");
        Exec("Create Table AST(KNO Char(30),MO Char(30),ZO Char(30))");
        Exec("Insert Into AST Values('1211','1001-1','')");
        Exec("Create Table AUTDIR(N Long,NA Char(40))");
        Exec("Insert Into AUTDIR Values(1,'计提')");
        Exec("Insert Into AUTDIR Values(2,'转账')");
        Exec("Create Table AUTCER(N Long,RN Long,MRY Char(40),KNO Char(200),F Long,FML Char(250),FMLNU Char(250))");
        Exec("Insert Into AUTCER Values(1,1,'计提','1001-1',2,'ye(1001-1)','')");
        // One field may hold several account codes parted by semicolons, each of which must be
        // recoded on its own.
        Exec("Insert Into AUTCER Values(2,1,'转账','1001-1;1002',1,'','')");
        Param(9011, 9, "项目", "");
        // A pair of account codes that ends in HNO of the chart. 1002-3 is not in the chart
        // itself, but must still be recoded, to 100203.
        Param(9138, 0, "1001-1", "1002-3");
        Param(9138, 0, "1002", "");
        Param(9150, 54, "", "1");
        Param(9150, 101, "", "7");
    }
};

TEST_P(LedgerOldLayoutTest, TheOldDoubleEntryLedgerIsConvertedOnce)
{
    OldDoubleEntryFile();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(UpgradeModules(Db()));
    EXPECT_TRUE(Stamped());

    for (const char* gone : {"SUBT", "P0", "PM", "CERDIR", "PRG", "CKDW"})
        EXPECT_FALSE(Db()->TableExists(QString::fromLatin1(gone))) << gone;

    // Codes in the fixed-width form: first level 4, second 2.
    EXPECT_EQ(Text("Select rtrim(KNO)+':'+rtrim(FNO) From CWPRG10 Order By KNO"),
              QStringLiteral("0101:,1001:,100101:1001,1002:,1131:,1211:,2101:,4001:"));
    // Positions 7 and 8 of LB are the quantity and the currency flag: 01 for 1002 with USD, 10 for
    // 1211 with 公斤.
    EXPECT_EQ(Text("Select rtrim(NU)+'|'+rtrim(WB)+'|'+Mid(LB,7,2) From CWPRG10 Where KNO In ('1002','1211') Order By KNO"),
              QStringLiteral("|USD|01,公斤||10"));
    // The 9 of the unit group stands in the fifth place of CK, so the four blanks before it matter
    // and the value is compared untrimmed.
    EXPECT_EQ(Text("Select CK From CWPRG10 Where KNO='1131'"), QStringLiteral("    9"));
    EXPECT_EQ(Text("Select rtrim(HNO) From CWPRG10 Where KNO='100101'"), QStringLiteral("100203"));
    EXPECT_EQ(Text("Select rtrim(HNO) From CWPRG10 Where KNO='1002'"), QString()) << "an empty old code is skipped";
    // Classes from the names, with directions.
    EXPECT_EQ(Text("Select Mid(LB,2,1) From CWPRG10 Where KNO In ('2101','4001') Order By KNO"), QStringLiteral("1,3"));
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWPRG10 Where KNO In ('2101','4001') And F=-1")), 2);

    // The items: the old group 9 moved to 8, the units are group 9.
    EXPECT_EQ(Text("Select rtrim(KNO)+':'+rtrim(NA)+':'+rtrim(FNO) From CWPRG11 Where Len(rtrim(KNO))>1 Order By KNO"),
              QStringLiteral("801:甲项目:8,9D01:供应部:9"));
    EXPECT_EQ(Text("Select rtrim(NA) From CWPRG11 Where KNO In ('8','9') Order By KNO"), QStringLiteral("项目,单位"));
    // The two items above plus ten rows whose code is at most one character long, the groups among
    // them.
    EXPECT_EQ(Count("CWPRG11"), 12);

    // The lines: the year before the month, the maker of the voucher, the new codes, the
    // foreign amount out of the quantity, and the detail line with its auxiliary codes.
    const QString year = QString::number(CAccountingPeriods::GetCurrentAccountingYear());
    const QString opening = CAccountingPeriods(Db(), 1).GetMonthDate(-1, 1, 0);
    // Grouping gives a single value only if every line, the opening one included, has the same
    // period. The year is the current accounting year, although the old dates say 2008.
    EXPECT_EQ(Text("Select rtrim(TT) From CWBOOK1 Group By TT"), year + QStringLiteral("01"));
    // The detail line is kept out by the empty K0 and K4. The opening line sorts first through its
    // empty number and carries ye 0 and the maker 102; the others take 103 or 104 from their
    // directory row.
    EXPECT_EQ(Text("Select rtrim(KNO)+'|'+rtrim(CER)+'|'+rtrim(OPNO)+'|'+rtrim(ye)+'|'+rtrim(DZ) "
                   "From CWBOOK1 Where K0='' And K4='' Order By CER,RN"),
              QStringLiteral("100101||102|0|3,100101|0001|103|1|3,1002|0001|103|1|3,1131|0002|104|1|3,2101|0002|104|1|3"));
    EXPECT_EQ(Text("Select rtrim(T) From CWBOOK1 Where ye='0'"), opening);
    const auto lineCount = [&](const char* where) {
        return Db()->QueryInt(QStringLiteral("Select Count(*) From CWBOOK1 Where ") + QString::fromUtf8(where));
    };
    EXPECT_EQ(lineCount("KNO='100101' And MY=300 And ye='0'"), 1);
    EXPECT_EQ(lineCount("KNO='1002' And MY=100 And WB=15 And NU=0"), 1) << "the old quantity was the foreign amount";
    EXPECT_EQ(lineCount("KNO='1131' And K0='' And MY=0"), 1) << "an account with groups takes its amounts from the detail";
    EXPECT_EQ(lineCount("KNO='2101' And MY=50"), 1);
    // Item 901 has followed its group to 801, and the unit D01 has the group digit put in front.
    EXPECT_EQ(Text("Select rtrim(KNO)+'|'+rtrim(K0)+'|'+rtrim(K4)+'|'+rtrim(OPNO) From CWBOOK1 Where K4<>''"),
              QStringLiteral("1131|801|9D01|102"));
    EXPECT_EQ(lineCount("K4='9D01' And MY=50 And NU=0"), 1);
    EXPECT_EQ(Text("Select rtrim(TT)+'|'+rtrim(CER)+'|'+rtrim(OPP) From CWDIR1 Order By CER"),
              year + QStringLiteral("01|0001|103,") + year + QStringLiteral("01|0002|104"));

    // Tables that hold account codes follow them.
    EXPECT_EQ(Text("Select rtrim(KNO)+'|'+rtrim(NA)+'|'+rtrim(HO)+'|'+rtrim(NU) From WBT"), QStringLiteral("USD|美元|100101|元"));
    EXPECT_EQ(Text("Select rtrim(MO) From AST"), QStringLiteral("100101"));
    // Templates: codes and formulas recoded; a template without formulas takes kind 1.
    EXPECT_EQ(Text("Select rtrim(KNO)+'|'+rtrim(FML) From AUTCER Order By N"), QStringLiteral("100101|ye(100101),100101;1002|"));
    // Template 1 comes down from 2 to 1, while template 2 already held 1 and must not be halved
    // again.
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From AUTCER Where F=1")), 2) << "the old double direction halved";
    // Template 1 has a formula and becomes kind 2, template 2 has none and becomes kind 1.
    EXPECT_EQ(Text("Select rtrim(lb) From AUTDIR Order By N"), QStringLiteral("2,1"));
    EXPECT_FALSE(Db()->ColumnExists(QStringLiteral("AUTCER"), QStringLiteral("USINGSUB")));
    EXPECT_EQ(Text("Select rtrim(RN)+rtrim(NA) From CWBZ Order By RN"), QStringLiteral("0普通,1收支结转"));
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From SysCsTab Where Cs=9150 Or Cs=9011")), 0);

    // A second opening finds nothing to convert.
    const QString chart = Text("Select rtrim(KNO)+rtrim(LB)+rtrim(HNO)+CK From CWPRG10 Order By KNO");
    const QString lines = Text("Select rtrim(KNO)+rtrim(TT)+rtrim(CER)+rtrim(K0)+rtrim(K4) From CWBOOK1 Order By KNO,CER,RN");
    // Without the stamp the preparation has to look at the file again, so the comparison tests the
    // conversion itself and not merely the stamp. The chart and lines were read beforehand for
    // this.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From SysCsTab Where Cs=9133")));
    ASSERT_TRUE(UpgradeModules(Db()));
    EXPECT_EQ(Text("Select rtrim(KNO)+rtrim(LB)+rtrim(HNO)+CK From CWPRG10 Order By KNO"), chart);
    EXPECT_EQ(Text("Select rtrim(KNO)+rtrim(TT)+rtrim(CER)+rtrim(K0)+rtrim(K4) From CWBOOK1 Order By KNO,CER,RN"), lines);
}

// Account codes inside stored formulas follow the conversion; stored variables named like the
// program's own go.
TEST_P(LedgerOldLayoutTest, StoredFormulasAndVariablesFollowTheNewCodes)
{
    OldDoubleEntryFile();
    ASSERT_FALSE(HasFatalFailure());
    // Of the four variables only 自定 may remain. The two whose names begin with # go, and so does
    // the one stored under nSoft 0.
    Exec("Create Table KXVAR(nSoft Long,nNo Long,SVAR Char(10),SEXP Char(200),SNOTE Char(60),NTYPE Long)");
    Exec("Insert Into KXVAR Values(1,0,'#y','2000','',0)");
    Exec("Insert Into KXVAR Values(1,0,'自定','ye(1001-1)','',0)");
    Exec("Insert Into KXVAR Values(3,0,'#z','1','',0)");
    Exec("Insert Into KXVAR Values(0,0,'旧','1','',0)");
    CFormDefinition form;
    form.AddColumn(101, 1010, 0, 0, QStringLiteral("科目/STRING"));
    // The first formula holds a code of the old form; the second one a code that only begins
    // like one, which stays.
    form.AddColumn(102, 1212, 0, 2, QStringLiteral("余额/NUMBER/RIGHT/0011/2/ye(1001-1)+ye(1002)"));
    form.AddColumn(103, 1212, 0, 2, QStringLiteral("明细/NUMBER/RIGHT/0011/2/ye(1001-1-5)"));
    // Stored under number 261, where the older program kept it. The upgrade must bring it to 110,
    // as the loads further down check.
    ASSERT_TRUE(form.SaveToDatabase(Db(), 261, 1, true));
    ASSERT_TRUE(UpgradeModules(Db()));

    EXPECT_EQ(Text("Select rtrim(SVAR) From KXVAR Order By nSoft,SVAR"), QStringLiteral("自定"));
    CFormDefinition moved;
    ASSERT_TRUE(moved.LoadFromDatabase(Db(), 110, 1));
    ASSERT_EQ(moved.aColumns.size(), 3);
    QString formulas[2];
    // The first column has no formula, so the index is shifted by one: formulas 0 and 1 belong to
    // columns 1 and 2.
    for (int i = 0; i < 2; ++i) {
        QString name, type, align;
        int kind = 0, scale = 0, total = 0, wrap = 0, abbreviate = 0;
        ParseColumnSpec(moved.aColumns[i + 1], name, type, align, kind, formulas[i], scale, total, wrap, abbreviate);
    }
    EXPECT_EQ(formulas[0], QStringLiteral("ye(100101)+ye(1002)"));
    // 1001-1-5 is not an account of the chart. Replacing 1001-1 as plain text would have made
    // 100101-5 of it, so codes must be matched whole.
    EXPECT_EQ(formulas[1], QStringLiteral("ye(1001-1-5)"));
    CFormDefinition old;
    // The form was moved, not copied: nothing may be left under the old number.
    EXPECT_FALSE(old.LoadFromDatabase(Db(), 261, 1));
}

TEST_P(LedgerOldLayoutTest, TheOldSingleEntryLinesSwapTheirNumberAndKind)
{
    Exec("Create Table XM(KNO Char(30),NA Char(60),OP Char(1),FZ Char(1),FZN Char(10),DW Char(1),K0 Char(1),K1 Char(1))");
    // In this chart the first level has three digits, so 101 stays as it is and 101-1 becomes
    // 10101. The widths follow the ledger and are not fixed at 4 and 2.
    Exec("Insert Into XM Values('101','现金','0','','','0','','')");
    Exec("Insert Into XM Values('101-1','零用金','0','','','1','','')");
    Exec("Create Table PX(T Char(8),TT Char(2),CER Char(4),DZ Char(4),MRY Char(40),KNO Char(30),MK Char(1),LY Char(1),"
         "bz Char(1),RN Long,F Long,MY Double,NU Double)");
    Exec("Insert Into PX Values('','01','','','年初','101','0','0','0',0,1,10,0)");
    // In the old lines CER holds the kind and DZ the number. After the swap the number is in CER
    // and the kind, raised by one, in DZ: 0 with 0007 becomes 0007 with 1, and 2 with 0009 becomes
    // 0009 with 3. The opening line has neither and gets kind 3.
    Exec("Insert Into PX Values('20080105','01','0','0007','收款','101-1','0','0','0',1,1,20,0)");
    Exec("Insert Into PX Values('20080105','01','1','0008','付款','101','0','0','0',1,-1,30,0)");
    Exec("Insert Into PX Values('20080105','01','2','0009','转账','101','0','0','0',1,1,40,0)");
    ASSERT_TRUE(UpgradeModules(Db()));

    EXPECT_FALSE(Db()->TableExists(QStringLiteral("XM")));
    EXPECT_FALSE(Db()->TableExists(QStringLiteral("PX")));
    EXPECT_EQ(Text("Select rtrim(KNO)+':'+rtrim(FNO)+':'+CK From CWPRG20 Order By KNO"), QStringLiteral("101::,10101:101:    9"));
    // The amounts 10, 20, 30 and 40 are all different, so ordering by MY gives the rows in the
    // order they were inserted. These lines have no maker and no directory, so each one takes 102.
    EXPECT_EQ(Text("Select rtrim(KNO)+'|'+rtrim(CER)+'|'+rtrim(DZ)+'|'+rtrim(ye)+'|'+rtrim(OPNO) From CWBOOK2 Order By MY"),
              QStringLiteral("101||3|0|102,10101|0007|1|1|102,101|0008|2|1|102,101|0009|3|1|102"));
    // The double-entry ledger's parts stay out of it.
    EXPECT_EQ(Count("CWBOOK1"), 0);
}

// An old directory that holds a number twice is not converted: the upgrade names the number,
// changes nothing and the file is not stamped.
TEST_P(LedgerOldLayoutTest, AnOldDirectoryHoldingANumberTwiceIsNotConverted)
{
    OldDoubleEntryFile();
    ASSERT_FALSE(HasFatalFailure());
    // The day differs from that of the first 0002, but the period 01 is the same, and a number may
    // occur only once within a period.
    Exec("Insert Into CERDIR Values('20080111','01','0002','104','','1','0','0','0')");
    const QString year = QString::number(CAccountingPeriods::GetCurrentAccountingYear());
    // The expected text has to be announced before the upgrade runs, because the message appears
    // during the call. It names the period in its converted form, year and month, followed by the
    // number.
    Prompt().ExpectMessage(QStringLiteral("以下凭证号在同一期间和单位中重复：\n") + year + QStringLiteral("01 0002"));
    EXPECT_FALSE(UpgradeModules(Db()));
    EXPECT_FALSE(Stamped());
    // Two directory rows of the old file and the repeated one: none was removed or merged.
    EXPECT_EQ(Count("CERDIR"), 3);
    EXPECT_EQ(Count("P0"), 5);
    EXPECT_EQ(Count("CWDIR1"), 0);
}

TEST_P(LedgerOldLayoutTest, NoFreeGroupForTheOldGroupNineLeavesTheFileAsItWas)
{
    OldDoubleEntryFile();
    ASSERT_FALSE(HasFatalFailure());
    // Every other group is taken by the old detail lines.
    for (int g = 1; g <= 8; ++g) {
        // The first digit of an item code is its group, so g from 1 to 8 gives 101, 201 and so on
        // to 801. With 901 already there, no group is left for the old items to move to.
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into PM(T,TT,CER,KNO,KNO0,KNO1,DW) Values('20080110','01','0002','1131',?,'','')"),
                                  QString(), {QStringLiteral("%1").arg(g * 100 + 1)}));
    }
    Prompt().ExpectMessage(QStringLiteral("科目组已用完，无法升级数据！"));
    EXPECT_FALSE(UpgradeModules(Db()));
    EXPECT_FALSE(Stamped());
    // The refusal must come before the first change: the unit column is still in place, no maker
    // column was added, and the item keeps its code.
    EXPECT_TRUE(Db()->ColumnExists(QStringLiteral("SUBT"), QStringLiteral("DW")));
    EXPECT_FALSE(Db()->ColumnExists(QStringLiteral("P0"), QStringLiteral("OPNO")));
    EXPECT_FALSE(Db()->TableExists(QStringLiteral("CWPRG10")));
    EXPECT_EQ(Text("Select rtrim(KNO) From PRG"), QStringLiteral("901"));
}

// A statement made to fail in each of the two steps: the step goes back whole, the data
// version is not stamped, and the next opening completes the conversion.
TEST_P(LedgerOldLayoutTest, AStepMadeToFailLeavesTheOldTablesAndTheNextOpeningConverts)
{
    const bool server = Db()->IsServer();
    if (server) {
        // A PostgreSQL trigger can only call a function, so one is made that raises an error.
        // SQLite carries the same refusal in the body of the trigger.
        ASSERT_TRUE(Db()->ExecuteNative(QStringLiteral("CREATE OR REPLACE FUNCTION kx_test_old_block() RETURNS trigger AS $$ "
                                                       "BEGIN RAISE EXCEPTION 'blocked'; END $$ LANGUAGE plpgsql")));
    }
    // Makes every matching statement on the table fail, in the dialect of the back end. PostgreSQL
    // wants the condition in brackets and a function to call; SQLite takes the bare condition and
    // aborts the statement. An empty condition blocks the event for all rows.
    const auto block = [&](const QString& name, const QString& event, const QString& table, const QString& when) {
        return Db()->ExecuteNative(server ? QStringLiteral("CREATE TRIGGER ") + name + u' ' + event + QStringLiteral(" ON ") + table.toLower()
                                                + QStringLiteral(" FOR EACH ROW ") + (when.isEmpty() ? QString() : QStringLiteral("WHEN (") + when + QStringLiteral(") "))
                                                + QStringLiteral("EXECUTE FUNCTION kx_test_old_block()")
                                          : QStringLiteral("CREATE TRIGGER ") + name + u' ' + event + QStringLiteral(" ON ") + table
                                                + (when.isEmpty() ? QString() : QStringLiteral(" WHEN ") + when)
                                                + QStringLiteral(" BEGIN SELECT RAISE(ABORT,'blocked'); END"));
    };
    // PostgreSQL trigger names belong to a table, so the table must be named to drop one. SQLite
    // finds the trigger by its name alone.
    const auto unblock = [&](const QString& name, const QString& table) {
        return Db()->ExecuteNative(QStringLiteral("DROP TRIGGER ") + name + (server ? QStringLiteral(" ON ") + table.toLower() : QString()));
    };
    struct Case
    {
        // The name of the step as it appears in the failure message, which proves that the
        // intended step was the one that failed.
        const char* step;
        const char* trigger;
        const char* event;
        const char* table;
        const char* when;
        // The checks on what the failed step must have left alone. They differ by case, since each
        // step touches other tables and columns.
        std::function<void()> unchanged;
    };
    // The first case stops the step at its first update of P0. The second blocks only the deletion
    // of the parameter rows with 9011, so other deletions from that table still pass. Its checks
    // do not ask about CKDW or the unit column, which belong to the first step.
    const Case cases[] = {
        {"旧版账务表", "kx_old_p0", "BEFORE UPDATE", "P0", "",
         [&] {
             EXPECT_TRUE(Db()->ColumnExists(QStringLiteral("SUBT"), QStringLiteral("DW")));
             EXPECT_FALSE(Db()->ColumnExists(QStringLiteral("SUBT"), QStringLiteral("K0")));
             EXPECT_FALSE(Db()->ColumnExists(QStringLiteral("P0"), QStringLiteral("OPNO")));
             EXPECT_FALSE(Db()->ColumnExists(QStringLiteral("PM"), QStringLiteral("KNO4")));
             EXPECT_TRUE(Db()->TableExists(QStringLiteral("CKDW")));
             EXPECT_FALSE(Db()->TableExists(QStringLiteral("CWPRG10")));
             EXPECT_EQ(Text("Select rtrim(KNO) From PRG"), QStringLiteral("901"));
         }},
        {"旧版账务转换", "kx_old_params", "BEFORE DELETE", "SysCsTab", server ? "OLD.cs=9011" : "OLD.Cs=9011",
         [&] {
             for (const char* old : {"SUBT", "P0", "PM", "CERDIR", "PRG"})
                 EXPECT_TRUE(Db()->TableExists(QString::fromLatin1(old))) << old;
             EXPECT_EQ(Count("SUBT"), 8);
             EXPECT_EQ(Count("P0"), 5);
             EXPECT_EQ(Count("CWPRG10"), 0);
             EXPECT_EQ(Count("CWBOOK1"), 0);
             EXPECT_EQ(Count("CWDIR1"), 0);
             EXPECT_TRUE(Db()->ColumnExists(QStringLiteral("WBT"), QStringLiteral("WNO")));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        for (const char* t : {"SUBT", "P0", "PM", "CERDIR", "PRG", "CKDW", "WBT", "AST", "AUTDIR", "AUTCER", "CWPRG10", "CWPRG11",
                              "CWPRG20", "CWBOOK1", "CWDIR1", "CWBOOKC", "CWBOOK2", "CWDIR2", "CERCLS", "CWBZ", "ToZw"}) {
            // The round before ended with a converted file, so tables of both layouts are dropped
            // before the old file is built again.
            if (Db()->TableExists(QString::fromLatin1(t))) {
                ASSERT_TRUE(Db()->DropTables(QString::fromLatin1(t))) << t;
            }
        }
        // The stamp must go, or this round would start as a file already converted. The parameters
        // go too, because building the old file stores them again.
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From SysCsTab Where Cs In (9011,9138,9150,9133)")));
        OldDoubleEntryFile();
        ASSERT_FALSE(HasFatalFailure());
        const QString trigger = QString::fromLatin1(c.trigger);
        ASSERT_TRUE(block(trigger, QString::fromLatin1(c.event), QString::fromLatin1(c.table), QString::fromLatin1(c.when)));
        // Two messages are due: the one for the failing statement, then the one for the upgrade
        // that names the step.
        Prompt().ExpectMessage(QStringLiteral("执行下列SQL语句时出错"));
        Prompt().ExpectMessage(QStringLiteral("账务数据升级（") + QString::fromUtf8(c.step) + QStringLiteral("）失败"));
        EXPECT_FALSE(UpgradeModules(Db()));
        EXPECT_FALSE(Stamped());
        c.unchanged();
        // The trigger must be gone before the next attempt, which would otherwise fail at the same
        // statement. The table named here still exists because the step was taken back.
        ASSERT_TRUE(unblock(trigger, QString::fromLatin1(c.table)));
        EXPECT_TRUE(UpgradeModules(Db()));
        EXPECT_TRUE(Stamped());
        EXPECT_FALSE(Db()->TableExists(QStringLiteral("SUBT")));
        EXPECT_EQ(Text("Select rtrim(KNO) From CWPRG10 Order By KNO"), QStringLiteral("0101,1001,100101,1002,1131,1211,2101,4001"));
        // Five lines from P0 and one detail line from PM. A higher count would mean that the
        // failed attempt had left rows behind.
        EXPECT_EQ(Count("CWBOOK1"), 6);
    }
}

// Tests written with TEST_P run only once their suite is instantiated, here for the back ends. The
// recoding test at the top needs no database and is a plain TEST.
KX_INSTANTIATE_BACKENDS(LedgerOldLayoutTest);
