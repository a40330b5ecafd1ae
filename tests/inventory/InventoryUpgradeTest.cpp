// The conversion of older inventory files on every back end: an intermediate book of the
// older layout (categories inside the catalogue, codes of two lengths, production lines, an
// opening row with a counterpart) converted once behind a backup and its mark; tax rates of a
// current book built from its catalogue; a failing statement or an oldest-format file leaving
// the book as it was; and, on the file kind, a conversion killed half-way in a second program.

#include "ChCodeTables.h"
#include "InventoryFixture.h"
#include "InventoryUpgrade.h"
#include "KxNumber.h"
#include "KxOperationBackup.h"
#include "StockDocEngine.h"
#include "SystemTables.h"

#include <QProcess>

class InventoryUpgradeTest : public InventoryTest
{
protected:
    void SetUp() override
    {
        InventoryTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_previousBackup = SetKxBackupBeforeOperation([this] {
            ++backups;
            return true;
        });
        m_hooked = true;
    }
    void TearDown() override
    {
        if (m_hooked)
            SetKxBackupBeforeOperation(m_previousBackup);
        InventoryTest::TearDown();
    }
    void Run(const QString& sql)
    {
        ASSERT_TRUE(Db()->Execute(sql)) << qPrintable(sql);
    }
    // The older intermediate layout: warehouses, a catalogue whose categories are rows of it
    // (FNO the parent), stock tables and payable customers without the later columns.
    void OlderBook()
    {
        Run(QStringLiteral("Create Table CHLB(HDO Char(14),KNO Char(30),NA Char(60))"));
        Run(QStringLiteral("Create Table CH(KNO Char(30),NA Char(60),FNO Char(30),GG Char(60),ADR Char(60),"
                           "DW Char(10),NUDOT Long,DJDOT Long,TaxRate Double,Ben Char(1),NT Char(255),ZJM Char(30),"
                           "TXM Char(30),T0 Char(8),T1 Char(8))"));
        // Category 9 holds 0101 and its sub-category 91 holds 01020 and 01030.
        Run(QStringLiteral("Insert Into CH(KNO,NA,FNO,DW,NUDOT,DJDOT,TaxRate,Ben) Values "
                           "('9','食品','','',0,0,0,'0'),('91','水果','9','',0,0,0,'0'),"
                           "('0101','面粉','9','袋',0,2,0.13,'0'),('01020','苹果','91','个',0,2,0.17,'0'),"
                           "('01030','梨','91','个',0,2,0.13,'0')"));
        const QStringList later = {"PNO", "QNO", "CHZ", "CHD", "DW", "WLK", "KNU0", "KNU1"};
        for (int c = 0; c < 3; ++c) {
            for (const bool directory : {false, true}) {
                const QString t = GetStockDocTableName(c, directory);
                ASSERT_TRUE(CreateStockDocTable(Db(), c, directory));
                for (const QString& column : later) {
                    ASSERT_TRUE(Db()->DropColumnIndexes(t, column));
                    Run(QStringLiteral("Alter Table ") + t + QStringLiteral(" Drop Column ") + column);
                }
            }
        }
        // Production: 01020 received only, 01030 issued only, a line without an item; 0101
        // sold; an opening row owed by C1.
        Run(QStringLiteral("Insert Into PCH0(YW,F,KNO,NU,MY,MYS,FNO,OPR5,TT,DH,RN) Values "
                           "('1',1,'01020',1,10,0,'','','200501','0001',1),"
                           "('1',-1,'01030',1,10,0,'','','200501','0002',1),"
                           "('1',1,NULL,1,0,0,'','','200501','0003',1),"
                           "('0',-1,'0101',2,20,25,'C1','','200501','0004',1),"
                           "('',1,'01020',0,100,0,'C1','','200501','',0)"));
        Run(QStringLiteral("Create Table CHKH0(HDO Char(14),KNO Char(30),NA Char(60))"));
        Run(QStringLiteral("Insert Into CHKH0(HDO,KNO,NA) Values ('','C1','供方')"));
    }
    QStringList Rows(const QString& sql, int columns)
    {
        QStringList lists[8];
        bool ok = false;
        Db()->QueryStringColumns(sql, QString(), {}, lists, columns, &ok);
        EXPECT_TRUE(ok) << qPrintable(sql);
        QStringList rows;
        for (int r = 0; r < lists[0].size(); ++r) {
            QStringList cells;
            for (int c = 0; c < columns; ++c) {
                bool number = false;
                const double value = lists[c][r].trimmed().toDouble(&number);
                cells.append(number && lists[c][r].contains(u'.') ? DoubleToText(value) : lists[c][r].trimmed());
            }
            rows.append(cells.join(u'/'));
        }
        return rows;
    }
    bool Marked()
    {
        bool ok = false;
        const bool done = CSystemTables::IsStepDone(Db(), CInventoryUpgrade::kUpgradeStep, &ok);
        EXPECT_TRUE(ok);
        return done;
    }
    // What the converted book must hold.
    void ExpectConverted()
    {
        EXPECT_EQ(Rows(QStringLiteral("Select rtrim(KNO),rtrim(FNO),rtrim(NA) From CHD Order By KNO"), 3),
                  QStringList({"9//食品"}));
        EXPECT_EQ(Rows(QStringLiteral("Select rtrim(KNO),rtrim(CHD),rtrim(CHZ),TaxsRate From CH Order By KNO"), 4),
                  QStringList({"01010/9/0/0.13", "01020/9/3/0.17", "01030/9/1/0.13"}));
        EXPECT_EQ(Rows(QStringLiteral("Select rtrim(KNO),rtrim(NA),R From ChTaxRate Order By KNO"), 3),
                  QStringList({"1/零税率/0", "2/0.13％/0.13", "3/0.17％/0.17"}));
        EXPECT_EQ(Rows(QStringLiteral("Select rtrim(DH),rtrim(KNO),rtrim(CHZ),rtrim(CHD) From PCH0 "
                                      "Where KNO Is Not Null Order By DH"),
                       4),
                  QStringList({"/01020/3/9", "0001/01020/3/9", "0002/01030/1/9", "0004/01010/0/9"}));
        // The opening row owed by C1: its amount settled, shown as owed.
        EXPECT_EQ(Rows(QStringLiteral("Select MY,WLK,rtrim(OPR5) From PCH0 Where YW='' And FNO='C1'"), 3),
                  QStringList({"0/-100/101"}));
        EXPECT_EQ(Rows(QStringLiteral("Select rtrim(KNO),XE From CHKH0"), 2), QStringList({"C1/0"}));
    }

    int backups = 0;

private:
    KxBackupHook m_previousBackup;
    bool m_hooked = false;
};

TEST_P(InventoryUpgradeTest, AnOlderBookIsConvertedOnceBehindItsBackupAndMark)
{
    OlderBook();
    CChDataType module;
    ASSERT_TRUE(module.CreateTables(Db()));
    EXPECT_EQ(backups, 1);
    EXPECT_TRUE(Marked());
    ExpectConverted();
    // The next opening finds the current book and converts nothing again.
    ASSERT_TRUE(module.CreateTables(Db()));
    EXPECT_EQ(backups, 1);
    ExpectConverted();
}

TEST_P(InventoryUpgradeTest, ACurrentBookGetsItsTaxRatesFromItsCatalogue)
{
    const struct
    {
        QStringList rates;
        QStringList expected;
    } cases[] = {
        {{}, {"1/零税率/0"}},
        {{"0.13", "0.17", "0.13"}, {"1/零税率/0", "2/0.13％/0.13", "3/0.17％/0.17"}},
        {{"0", "0.06"}, {"1/零税率/0", "2/0.06％/0.06"}},
        // Eleven rates and the zero one: codes of two digits.
        {{"0.01", "0.02", "0.03", "0.04", "0.05", "0.06", "0.07", "0.08", "0.09", "0.1", "0.11"},
         {"01/零税率/0", "02/0.01％/0.01", "03/0.02％/0.02", "04/0.03％/0.03", "05/0.04％/0.04", "06/0.05％/0.05",
          "07/0.06％/0.06", "08/0.07％/0.07", "09/0.08％/0.08", "10/0.09％/0.09", "11/0.1％/0.1", "12/0.11％/0.11"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rates.join(u',').toStdString());
        for (const char* t : {"CHLB", "CHD", "CH", "ChTaxRate"})
            if (Db()->TableExists(QString::fromLatin1(t)))
                Run(QStringLiteral("Drop Table ") + QLatin1String(t));
        Run(QStringLiteral("Delete From SysCsTab"));
        Run(QStringLiteral("Create Table CHLB(HDO Char(14),KNO Char(30),NA Char(60))"));
        Run(QStringLiteral("Create Table CHD(KNO Char(30),FNO Char(30),NA Char(60),NT Char(255))"));
        Run(QStringLiteral("Create Table CH(KNO Char(30),TaxRate Double)"));
        for (int i = 0; i < c.rates.size(); ++i)
            ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into CH(KNO,TaxRate) Values (?,?)"), QString(),
                                      {QString::number(i), c.rates[i].toDouble()}));
        ASSERT_TRUE(CInventoryUpgrade(Db()).Upgrade());
        EXPECT_EQ(Rows(QStringLiteral("Select rtrim(KNO),rtrim(NA),R From ChTaxRate Order By KNO"), 3), c.expected);
        EXPECT_TRUE(Marked());
    }
}

TEST_P(InventoryUpgradeTest, AFailingStatementOrAnOldestFileLeavesTheBookAsItWas)
{
    // The class column is there already, so adding it fails half-way through.
    OlderBook();
    Run(QStringLiteral("Alter Table CH Add CHZ Char(2)"));
    const QStringList before = Rows(QStringLiteral("Select rtrim(KNO),rtrim(FNO) From CH Order By KNO"), 2);
    Prompt().ExpectMessage(QStringLiteral("执行下列SQL语句时出错")).ExpectMessage(QStringLiteral("存货数据升级失败，数据文件未改变！"));
    EXPECT_FALSE(CChDataType().CreateTables(Db()));
    Prompt().Verify();
    EXPECT_EQ(Rows(QStringLiteral("Select rtrim(KNO),rtrim(FNO) From CH Order By KNO"), 2), before);
    EXPECT_FALSE(Db()->TableExists(QStringLiteral("CHD")));
    EXPECT_FALSE(Db()->TableExists(QStringLiteral("ChTaxRate")));
    EXPECT_FALSE(Marked());

    // Old warehouses and documents without CHLB: refused before anything is written.
    Run(QStringLiteral("Drop Table CHLB"));
    Run(QStringLiteral("Create Table GDLIB(KNO Char(30),NA Char(60))"));
    const int backupsBefore = backups;
    Prompt().ExpectMessage(QStringLiteral("此数据文件的存货数据是旧格式的，本程序不能转换它！"));
    EXPECT_FALSE(CChDataType().CreateTables(Db()));
    Prompt().Verify();
    EXPECT_FALSE(Db()->TableExists(QStringLiteral("CHLB")));
    EXPECT_EQ(backups, backupsBefore);
}

KX_INSTANTIATE_BACKENDS(InventoryUpgradeTest);

class InventoryUpgradeFaultTest : public InventoryUpgradeTest
{
};

TEST_P(InventoryUpgradeFaultTest, AConversionKilledHalfWayLeavesTheOldBookAndTheNextOneConvertsIt)
{
    OlderBook();
    const QStringList before = Rows(QStringLiteral("Select rtrim(KNO),rtrim(FNO) From CH Order By KNO"), 2);
    for (const int stopAt : {3, 12, 30}) {
        QProcess helper;
        helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        helper.start(QStringLiteral(KX_INVENTORY_UPGRADE_HELPER), {Params().database, QString::number(stopAt)});
        ASSERT_TRUE(helper.waitForStarted(10000));
        while (!helper.canReadLine())
            ASSERT_TRUE(helper.waitForReadyRead(30000)) << stopAt;
        const QByteArray line = helper.readLine();
        ASSERT_TRUE(line.startsWith("inside")) << line.constData();
        helper.kill(); // no clean-up of any kind
        helper.waitForFinished(10000);
        EXPECT_EQ(Rows(QStringLiteral("Select rtrim(KNO),rtrim(FNO) From CH Order By KNO"), 2), before) << stopAt;
        EXPECT_FALSE(Db()->TableExists(QStringLiteral("CHD"))) << stopAt;
        EXPECT_FALSE(Marked()) << stopAt;
    }
    ASSERT_TRUE(CChDataType().CreateTables(Db()));
    ExpectConverted();
    EXPECT_TRUE(Marked());
}

KX_INSTANTIATE_FILE_BACKEND(InventoryUpgradeFaultTest);
