// The conversion of older inventory files on every back end: an intermediate book of the
// older layout (categories inside the catalogue, codes of two lengths, production lines, an
// opening row with a counterpart) converted once behind a backup and its mark; tax rates of a
// current book built from its catalogue; a failing statement or an oldest-format file leaving
// the book as it was; and, on the file kind, a conversion killed half-way in a second program.

#include "AccountingPeriods.h"
#include "BookCardField.h"
#include "ChCodeTables.h"
#include "CwPrj.h"
#include "InventoryFixture.h"
#include "InventoryUpgrade.h"
#include "KxContext.h"
#include "KxNumber.h"
#include "KxOperationBackup.h"
#include "LedgerSums.h"
#include "OperatingEnvironment.h"
#include "StockDocEngine.h"
#include "SysCsParam.h"
#include "SystemTables.h"
#include "VoucherBook.h"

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
    // The oldest format: warehouses in GDLIB, the catalogue with parents in FNO, documents
    // of the old columns and kinds against ledger accounts, ledger links in ZwCh, the old
    // parameters and card fields.
    void OldestBook()
    {
        Run(QStringLiteral("Create Table GDLIB(KNO Char(30),NA Char(60))"));
        Run(QStringLiteral("Insert Into GDLIB(KNO,NA) Values ('01','一号仓'),('02','二号仓')"));
        Run(QStringLiteral("Create Table CH(KNO Char(30),NA Char(60),FNO Char(30),GG Char(60),ADR Char(60),"
                           "DW Char(10),NUDOT Long,DJDOT Long,TaxRate Double,Ben Char(1),NT Char(255))"));
        Run(QStringLiteral("Insert Into CH(KNO,NA,FNO,GG,ADR,DW,NUDOT,DJDOT,TaxRate,Ben,NT) Values "
                           "('9','食品','','','','',0,0,0,'0',''),"
                           "('0101','面粉','9','','','袋',0,2,0.13,'0',''),"
                           "('01020','苹果','9','','','个',0,2,0.13,'0','')"));
        ASSERT_TRUE(CCwPrj(1).CreateTable(Db(), 1));
        // 4101 a cost account (4 as the second character of LB), 5501 not.
        Run(QStringLiteral("Insert Into CWPRG10(HDO,KNO,FNO,NA,LB) Values "
                           "('','4101','','生产成本','04000000000000000000'),"
                           "('','5501','','营业费用','05000000000000000000'),"
                           "('','1243','','库存商品','01000000000000000000'),"
                           "('','2121','','应付账款','02000000000000000000'),"
                           "('','212101','2121','甲厂/北京','02000000000000000000'),"
                           "('','1131','','应收账款','01000000000000000000')"));
        QString nts;
        for (int i = 0; i < 10; ++i)
            nts += QStringLiteral(",NT%1 Char(50)").arg(i);
        const QString common = QStringLiteral("YW Char(1),T0 Char(8),TT0 Char(6),CNO Char(4),FNO Char(30),CER0 Char(9),"
                                              "RD Long,OPR0 Char(3),OP Char(3),OP1 Char(3),OPR2 Char(3),OPR3 Char(3),"
                                              "OPR4 Char(3),TT2 Char(6),CER2 Char(11),TT3 Char(6),CER3 Char(11)");
        for (int c = 0; c < 3; ++c) {
            Run(QStringLiteral("Create Table PCH%1(%2,F Long,RN Long,KNO Char(30),MNO Char(30),MRY Char(60),NU Double,"
                               "MY Double,TAX Double,MYM Double,MYPERCENT Double,MYS Double%3)")
                    .arg(c)
                    .arg(common, nts.left(nts.indexOf(QStringLiteral(",NT5")))));
            Run(QStringLiteral("Create Table DCH%1(%2%3)").arg(c).arg(common, nts));
        }
        // Headers: a purchase from 212101 (number prefixed by J), a sale to 1131 numbered in six
        // characters, other issues against the cost account 4101 (production) and 5501 (a using
        // department), two transfers from 01 to 02 whose later one has the lower number.
        Run(QStringLiteral("Insert Into DCH0(YW,T0,TT0,CNO,FNO,CER0,RD,OPR0,OP,OP1,OPR2,OPR3,OPR4) Values "
                           "('0','20050105','200501','01','212101','0001',1,'102','J','','','',''),"
                           "('1','20050106','200501','01','1131','000002',1,'102','','','','',''),"
                           "('3','20050107','200501','01','4101','0003',1,'102','','','','',''),"
                           "('3','20050108','200501','01','5501','0004',1,'102','','','','',''),"
                           "('4','20050115','200501','01','02','0002',1,'102','','','','',''),"
                           "('4','20050120','200501','01','02','0001',1,'102','','','','','')"));
        Run(QStringLiteral(
            "Insert Into PCH0(YW,F,T0,TT0,CNO,FNO,CER0,RD,RN,KNO,NU,MY,TAX,MYM,MYS,OPR0,OP,OP1,OPR2,OPR3,OPR4) Values "
            "('0',1,'20050105','200501','01','212101','0001',1,1,'0101',10,100,13,100,0,'102','J','','','',''),"
            "('1',-1,'20050106','200501','01','1131','000002',1,1,'01020',2,20,3.4,0,30,'102','','','','',''),"
            "('3',-1,'20050107','200501','01','4101','0003',1,1,'0101',1,10,0,10,0,'102','','','','',''),"
            "('3',-1,'20050108','200501','01','5501','0004',1,1,'0101',1,10,0,10,0,'102','','','','',''),"
            "('4',-1,'20050115','200501','01','02','0002',1,1,'0101',3,30,0,30,0,'102','','','','',''),"
            "('4',1,'20050115','200501','02','01','0002',1,1,'0101',3,30,0,30,0,'102','','','','',''),"
            "('6',-1,'20050131','200501','01','','0009',1,1,'01020',4,40,0,40,0,'102','','','','','')"));
        // Voucher lines on the payable leaves 212101 and 212102 (and on the main account).
        Run(QStringLiteral("Insert Into CWPRG10(HDO,KNO,FNO,NA,LB) Values ('','212102','2121','乙厂','02000000000000000000')"));
        // 212101 owes 50 at the year's begin; a purchase on credit from it, a payment to 212102
        // and a line on the main account itself, each voucher balanced.
        ASSERT_TRUE(CLedgerBookContext(Db(), 1).CreateVoucherTables());
        QString message;
        ASSERT_TRUE(EnsureBookSums(Db(), 1, &message)) << message.toStdString();
        const QString y = QString::number(GetAppEnvironment().m_nPY);
        const struct
        {
            const char *month, *cer, *account, *ye;
            int f;
            double my;
        } lines[] = {{"01", "", "212101", "0", -1, 50},       {"01", "记0001", "1243", "", 1, 113},
                     {"01", "记0001", "212101", "", -1, 113}, {"02", "记0002", "212102", "", 1, 30},
                     {"02", "记0002", "5501", "", -1, 30},    {"02", "记0003", "2121", "", 1, 5},
                     {"02", "记0003", "1243", "", -1, 5}};
        int rn = 0;
        for (const auto& l : lines)
            ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into CWBOOK1(T,HDO,TT,CER,DH,MRY,KNO,K0,K1,K2,K3,K4,OPNO,MK,"
                                                     "LY,bz,jc,ye,DZ,RN,F,MY,NU,WB) Values "
                                                     "(?,'',?,?,'','摘要',?,'','','','','','','','','','0',?,'',?,?,?,0,0)"),
                                      QString(),
                                      {y + QLatin1String(l.month) + QStringLiteral("05"), y + QLatin1String(l.month),
                                       QString::fromUtf8(l.cer), QLatin1String(l.account), QLatin1String(l.ye), rn++,
                                       l.f, l.my}));
        Run(QStringLiteral("Create Table ZwCh(CNO Char(4),KNO Char(30),ZNO0 Char(30),ZNO1 Char(30),ZNO2 Char(30),"
                           "ZNO3 Char(30),ZNO4 Char(30))"));
        Run(QStringLiteral("Insert Into ZwCh(CNO,KNO,ZNO0,ZNO1,ZNO2,ZNO3,ZNO4) Values ('01','01020','1243','','','','')"));
        for (const auto& [name, value] : {std::pair{"0", "1"}, std::pair{"7", "0"}}) {
            CSysCsParam p(Db());
            p.Set(4070, 3, QString::fromLatin1(name), QString::fromLatin1(value));
            ASSERT_TRUE(p.Insert());
        }
        ASSERT_TRUE(CBookCardField::CreateTable(Db(), 7));
        for (const char* code : {"D031", "D060"}) {
            CBookCardField f;
            f.KNO = QString::fromLatin1(code);
            f.NA = QStringLiteral("备注");
            f.lb = CBookCardField::Text;
            f.dot = 20;
            ASSERT_TRUE(f.Insert(Db(), 7));
        }
    }
    void ExpectOldestConverted()
    {
        EXPECT_EQ(Text(QStringLiteral("Select rtrim(KNO),rtrim(CHD),rtrim(ZJM) From CH Order By KNO"), 3),
                  Text({"01010/9/MF", "01020/9/PG"}));
        EXPECT_EQ(Text(QStringLiteral("Select rtrim(KNO),rtrim(NA) From CHD"), 2), Text({"9/食品"}));
        // Kinds 0 and 1 are purchases and sales, 3 against a cost account production, other 3
        // other issues, 4 transfers; each transfer got its inbound header, numbered per month
        // and receiving warehouse by date.
        EXPECT_EQ(Text(QStringLiteral("Select rtrim(YW),F,rtrim(LNO),rtrim(FNO),rtrim(DH),rtrim(fLNO),rtrim(fFNO),"
                                      "rtrim(fDH) From DCH0 Order By YW,F,T"),
                       8),
                  Text({"0/-1/01/01/000002///", "0/1/01/01/J0001///", "1/-1/01/01/0003///",
                               "3/-1/01/02/0002/02/01/0001", "3/-1/01/02/0001/02/01/0002", "3/1/02/01/0001/01/02/0002",
                               "3/1/02/01/0002/01/02/0001", "5/-1/01/01/0004///"}));
        EXPECT_EQ(Text(QStringLiteral("Select rtrim(YW),F,rtrim(KNO),NU,MY,TAX,TAXS,MYM,rtrim(FNO),rtrim(FNO2),"
                                      "rtrim(DH),rtrim(fDH) From PCH0 Order By YW,F,DH"),
                       12),
                  Text({"0/-1/01020/2/20/0/3.4/30/01/01/000002/", "0/1/01010/10/100/13/0/100/01//J0001/",
                               "1/-1/01010/1/10/0/0/10/01//0003/", "3/-1/01010/3/30/0/0/30/02//0002/0001",
                               "3/1/01010/3/30/0/0/30/01//0001/0002", "5/-1/01010/1/10/0/0/10/01//0004/",
                               "6/1/01020/-4/-40/0/0/40///0009/"}));
        EXPECT_EQ(Text(QStringLiteral("Select rtrim(KNO),rtrim(NA) From CHLB Order By KNO"), 2),
                  Text({"01/一号仓", "02/二号仓"}));
        EXPECT_EQ(Text(QStringLiteral("Select rtrim(KNO),rtrim(NA) From ChDep Order By KNO"), 2),
                  Text({"01/一号仓", "02/二号仓"}));
        EXPECT_EQ(Text(QStringLiteral("Select rtrim(KNO),rtrim(NA) From ChCj"), 2), Text({"01/生产成本"}));
        EXPECT_EQ(Text(QStringLiteral("Select rtrim(KNO),rtrim(NA) From ChBm"), 2), Text({"01/营业费用"}));
        EXPECT_EQ(Text(QStringLiteral("Select rtrim(KNO),rtrim(NA) From CHKH0 Order By KNO"), 2),
                  Text({"01/甲厂-北京", "02/乙厂"}));
        EXPECT_EQ(Text(QStringLiteral("Select rtrim(KNO),rtrim(NA) From CHKH1"), 2), Text({"01/应收账款"}));
        EXPECT_EQ(Text(QStringLiteral("Select LB,rtrim(KNO0),rtrim(KNO1),rtrim(ZNO) From ToZw Order By LB"), 4),
                  Text({"700/01/01020/1243", "710/01//5501", "715/01//4101"}));
        EXPECT_EQ(Text(QStringLiteral("Select rtrim(CsNa),rtrim(CsVal) From SysCsTab Where Cs=4070 And CsN=10 "
                                      "Order By CsNa"),
                       2),
                  Text({"0/1", "1/1", "11/1", "8/2"}));
        EXPECT_EQ(Text(QStringLiteral("Select rtrim(KNO) From BOOKCARDTOP7 Order By KNO"), 1),
                  Text({"D0501", "D0610"}));
        for (const char* gone : {"GDLIB", "ZwCh", "Old_CH", "Old_PCH0", "Old_DCH2", "ChUpgradeCodes"})
            EXPECT_FALSE(Db()->TableExists(QString::fromLatin1(gone))) << gone;
    }
    // The settlement questions the opening of an oldest book asks, answered.
    void AnswerSettlement(int payable, int receivable)
    {
        Prompt()
            .ExpectMessage(QStringLiteral("应付货款结算需要与复式账连接吗？"), payable)
            .ExpectMessage(QStringLiteral("应收货款结算需要与复式账连接吗？"), receivable);
    }
    // Opens the oldest book as an operator who may change the chart and gives these answers.
    void ConvertAnswering(int payable, int receivable)
    {
        GrantRights({"0102"});
        AnswerSettlement(payable, receivable);
        ASSERT_TRUE(CChDataType().CreateTables(Db()));
        Prompt().Verify();
        EXPECT_TRUE(Marked());
    }
    // Every voucher balances and the ledger's sums equal those rebuilt from its lines.
    void ExpectLedgerConsistent()
    {
        EXPECT_TRUE(Unbalanced().isEmpty()) << Text(Unbalanced());
        const QStringList sums = Sums();
        QString message;
        ASSERT_TRUE(RebuildBookSums(Db(), 1, &message)) << message.toStdString();
        EXPECT_EQ(Sums(), sums);
    }
    // The book's sums as rows, and the vouchers whose lines do not balance.
    QStringList Sums()
    {
        return Rows(QStringLiteral("Select rtrim(KNO),rtrim(TT),rtrim(ye),DMY,CMY,N From ") + GetBookSumTable(1)
                        + QStringLiteral(" Where N<>0 Order By KNO,TT,ye"),
                    6);
    }
    QStringList Unbalanced()
    {
        return Rows(QStringLiteral("Select rtrim(TT),rtrim(CER) From CWBOOK1 Where ye<>'0' Group By TT,CER "
                                   "Having abs(Sum(F*MY))>0.001"),
                    2);
    }
    // Rows as one text, so that a difference reads as one.
    std::string Text(const QString& sql, int columns) { return Text(Rows(sql, columns)); }
    static std::string Text(const QStringList& rows) { return rows.join(QStringLiteral(" | ")).toStdString(); }
    QStringList Rows(const QString& sql, int columns)
    {
        QStringList lists[12];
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
    // A table with a column of its own is changed in place and keeps it.
    Run(QStringLiteral("Alter Table PCH2 Add OWN Char(10)"));
    Run(QStringLiteral("Insert Into PCH2(YW,F,KNO,NU,MY,MYS,FNO,OPR5,TT,DH,RN,OWN) Values "
                       "('',1,'0101',1,5,0,'C1','','200501','',0,'keep')"));
    CChDataType module;
    ASSERT_TRUE(module.CreateTables(Db()));
    EXPECT_EQ(backups, 1);
    EXPECT_TRUE(Marked());
    ExpectConverted();
    EXPECT_EQ(Rows(QStringLiteral("Select rtrim(KNO),rtrim(CHD),rtrim(OWN),rtrim(OPR5),WLK From PCH2"), 5),
              QStringList({"01010/9/keep/101/0"}));
    // The rebuilt tables have the indexes the schema makes.
    for (const char* index : {"PCH0", "PCH01", "PCH02", "PCH03", "DCH1", "DCH12"})
        EXPECT_TRUE(Db()->IndexExists(QString::fromLatin1(index).left(4), QString::fromLatin1(index))) << index;
    // The next opening finds the current book and converts nothing again.
    ASSERT_TRUE(module.CreateTables(Db()));
    EXPECT_EQ(backups, 1);
    ExpectConverted();
}

TEST_P(InventoryUpgradeTest, AnOldestBookIsConvertedWithItsDocumentsCounterpartsAndLinks)
{
    OldestBook();
    const QStringList sums = Sums();
    // Without the right to change the chart nothing is asked; with it, No and Cancel link nothing.
    CChDataType module;
    {
        CInventoryUpgrade upgrade(Db());
        QList<int> sides;
        ASSERT_TRUE(upgrade.ListSettlementQuestions(&sides));
        EXPECT_TRUE(sides.isEmpty());
    }
    GrantRights({"0102"});
    AnswerSettlement(IDNO, IDCANCEL);
    ASSERT_TRUE(module.CreateTables(Db()));
    Prompt().Verify();
    EXPECT_EQ(backups, 1);
    EXPECT_TRUE(Marked());
    ExpectOldestConverted();
    // Unlinked, the ledger keeps its accounts and lines.
    EXPECT_EQ(Sums(), sums);
    EXPECT_EQ(Text(QStringLiteral("Select rtrim(KNO) From CWPRG10 Where FNO='2121' Order By KNO"), 1),
              Text({"212101", "212102"}));
    ASSERT_TRUE(module.CreateTables(Db()));
    EXPECT_EQ(backups, 1);
    ExpectOldestConverted();
}

TEST_P(InventoryUpgradeTest, LinkedGoodsSettlementTakesTheCustomersLedgerLinesAndBalances)
{
    OldestBook();
    const QString y = QString::number(GetAppEnvironment().m_nPY);
    ASSERT_TRUE(CAccountingPeriods(Db(), 7).CreateTable());
    ConvertAnswering(IDYES, IDNO);
    // The goods-settlement account follows the largest sub-account, linked as payable; the
    // customers' own accounts are gone, their lines on it; the main account keeps its line.
    EXPECT_EQ(Text(QStringLiteral("Select rtrim(KNO),rtrim(NA) From CWPRG10 Where KNO Like '2121%' Order By KNO"), 2),
              Text({"2121/应付账款", "212103/应付货款"}));
    EXPECT_EQ(Text(QStringLiteral("Select LB,rtrim(ZNO) From ToZw Where LB=705 Or LB=706"), 2), "705/212103");
    EXPECT_EQ(Text(QStringLiteral("Select rtrim(KNO),F,MY From CWBOOK1 Where KNO Like '2121%' Order By RN"), 3),
              Text({"212103/-1/50", "212103/-1/113", "212103/1/30", "2121/1/5"}));
    ExpectLedgerConsistent();
    // The customers stay; each voucher the documents do not account for becomes a settlement
    // line, the year-begin balance the opening balance, and their purchases count as settled.
    EXPECT_EQ(Text(QStringLiteral("Select rtrim(KNO),rtrim(NA) From CHKH0 Order By KNO"), 2),
              Text({"01/甲厂-北京", "02/乙厂"}));
    EXPECT_EQ(Text(QStringLiteral("Select F,rtrim(FNO),rtrim(T),rtrim(TT0),rtrim(CER0),WLK,rtrim(MRY),rtrim(OPR5) "
                                  "From PCH0 Where YW='7' Order By FNO"),
                   8),
              Text({QStringLiteral("1/01/") + y + QStringLiteral("0120/") + y + QStringLiteral("01/记0001/113/升级时调整/")
                        + KxContext().GetOperatorCode(),
                    QStringLiteral("1/02/") + y + QStringLiteral("0220/") + y + QStringLiteral("02/记0002/30/升级时调整/")
                        + KxContext().GetOperatorCode()}));
    EXPECT_EQ(Text(QStringLiteral("Select rtrim(TT),rtrim(DH) From PCH0 Where YW='7' Order By TT"), 2),
              Text({y + QStringLiteral("01/000001"), y + QStringLiteral("02/000001")}));
    EXPECT_EQ(Text(QStringLiteral("Select F,rtrim(FNO),WLK From PCH0 Where YW='' Order By FNO"), 3), "1/01/-50");
    EXPECT_EQ(Text(QStringLiteral("Select rtrim(OPR5) From PCH0 Where YW='0' And F=1"), 1), "101");
    // The receivable side was not linked.
    EXPECT_EQ(Text(QStringLiteral("Select rtrim(KNO) From CWPRG10 Where KNO Like '1131%'"), 1), "1131");
    // Opened again: nothing asked, nothing converted.
    ASSERT_TRUE(CChDataType().CreateTables(Db()));
    EXPECT_EQ(backups, 1);
}

TEST_P(InventoryUpgradeTest, AMainAccountWithoutSubAccountsGetsTheGoodsAccountAsItsSecond)
{
    // The receivable account has lines of its own and no sub-account; a document names it. Its
    // first sub-account, made with its name, has no lines and goes again; the main account,
    // which a document named, keeps its lines and is no customer's own account.
    OldestBook();
    ASSERT_TRUE(CAccountingPeriods(Db(), 7).CreateTable());
    const QString y = QString::number(GetAppEnvironment().m_nPY);
    for (const auto& [account, f] : {std::pair{"1131", 1}, std::pair{"5501", -1}})
        Run(QStringLiteral("Insert Into CWBOOK1(T,HDO,TT,CER,DH,MRY,KNO,K0,K1,K2,K3,K4,OPNO,MK,LY,bz,jc,ye,DZ,RN,F,MY,NU,"
                           "WB) Values ('%1','','%2','记0004','','摘要','%3','','','','','','','','','','0','','',9,%4,"
                           "20,0,0)")
                .arg(y + QStringLiteral("0310"), y + QStringLiteral("03"), QLatin1String(account), QString::number(f)));
    ConvertAnswering(IDNO, IDYES);
    EXPECT_EQ(Text(QStringLiteral("Select rtrim(KNO),rtrim(NA) From CWPRG10 Where KNO Like '1131%' Order By KNO"), 2),
              Text({"1131/应收账款", "113102/应收货款"}));
    EXPECT_EQ(Text(QStringLiteral("Select LB,rtrim(ZNO) From ToZw Where LB=705 Or LB=706"), 2), "706/113102");
    EXPECT_EQ(Text(QStringLiteral("Select rtrim(KNO),F,MY From CWBOOK1 Where RN=9 Order By KNO"), 3),
              Text({"1131/1/20", "5501/-1/20"}));
    // The payable side is as it was.
    EXPECT_EQ(Text(QStringLiteral("Select rtrim(KNO) From CWPRG10 Where FNO='2121' Order By KNO"), 1),
              Text({"212101", "212102"}));
    EXPECT_EQ(Text(QStringLiteral("Select rtrim(KNO),rtrim(NA) From CHKH1"), 2), Text({"01/应收账款"}));
    ExpectLedgerConsistent();
}

TEST_P(InventoryUpgradeTest, ManyCounterpartsIntoAnEmptyTableGetCodesOfThreeDigits)
{
    OldestBook();
    for (int i = 1; i <= 150; ++i)
        Run(QStringLiteral("Insert Into DCH0(YW,T0,TT0,CNO,FNO,CER0,RD,OPR0,OP,OP1,OPR2,OPR3,OPR4) Values "
                           "('3','20050201','200502','01','X%1','%2',1,'102','','','','','')")
                .arg(i, 3, 10, QChar(u'0'))
                .arg(100 + i));
    ASSERT_TRUE(CChDataType().CreateTables(Db()));
    // 5501 and X001 ... X150: 151 using departments.
    const QStringList codes = Rows(QStringLiteral("Select rtrim(KNO),rtrim(NA) From ChBm Order By KNO"), 2);
    ASSERT_EQ(codes.size(), 151);
    EXPECT_EQ(codes.first().toStdString(), "001/营业费用");
    EXPECT_EQ(codes.last().toStdString(), "151/未知");
    EXPECT_EQ(Text(QStringLiteral("Select rtrim(FNO) From DCH0 Where DH='250'"), 1), "151");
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

TEST_P(InventoryUpgradeTest, AFailingStatementLeavesTheBookAsItWas)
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
}

KX_INSTANTIATE_BACKENDS(InventoryUpgradeTest);

class InventoryUpgradeFaultTest : public InventoryUpgradeTest
{
protected:
    // Runs the conversion in a second program (with `link` the settlement linked on both sides),
    // kills it after statement `stopAt` and checks that the book reads as before.
    void KillAt(int stopAt, const QString& query, int columns, const QStringList& before, bool link = false)
    {
        QProcess helper;
        helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList arguments{Params().database, QString::number(stopAt)};
        if (link)
            arguments.append(QStringLiteral("link"));
        helper.start(QStringLiteral(KX_INVENTORY_UPGRADE_HELPER), arguments);
        ASSERT_TRUE(helper.waitForStarted(10000));
        while (!helper.canReadLine())
            ASSERT_TRUE(helper.waitForReadyRead(30000)) << stopAt;
        const QByteArray line = helper.readLine();
        ASSERT_TRUE(line.startsWith("inside")) << line.constData();
        helper.kill(); // no clean-up of any kind
        helper.waitForFinished(10000);
        EXPECT_EQ(Rows(query, columns), before) << stopAt;
        EXPECT_FALSE(Db()->TableExists(QStringLiteral("CHD"))) << stopAt;
        EXPECT_FALSE(Marked()) << stopAt;
    }
};

TEST_P(InventoryUpgradeFaultTest, AConversionKilledHalfWayLeavesTheOldBookAndTheNextOneConvertsIt)
{
    OlderBook();
    const QString query = QStringLiteral("Select rtrim(KNO),rtrim(FNO) From CH Order By KNO");
    const QStringList before = Rows(query, 2);
    for (const int stopAt : {3, 12, 30})
        KillAt(stopAt, query, 2, before);
    ASSERT_TRUE(CChDataType().CreateTables(Db()));
    ExpectConverted();
    EXPECT_TRUE(Marked());
}

TEST_P(InventoryUpgradeFaultTest, AnOldestBookKilledHalfWayStaysOldAndIsConvertedOnceAfterwards)
{
    OldestBook();
    // Old documents, warehouses and links, read as the old program reads them.
    const QString query = QStringLiteral("Select rtrim(YW),rtrim(CNO),rtrim(FNO),rtrim(CER0),"
                                         "(Select Count(*) From GDLIB),(Select Count(*) From ZwCh) From DCH0 "
                                         "Order By T0");
    const QStringList before = Rows(query, 6);
    ASSERT_EQ(before.size(), 6);
    for (const int stopAt : {2, 9, 20, 40})
        KillAt(stopAt, query, 6, before);
    EXPECT_FALSE(Db()->TableExists(QStringLiteral("CHLB")));
    ASSERT_TRUE(CChDataType().CreateTables(Db()));
    ExpectOldestConverted();
    EXPECT_TRUE(Marked());
}

TEST_P(InventoryUpgradeFaultTest, ALinkedConversionKilledWhileItMovesLedgerLinesLeavesTheLedgerAsItWas)
{
    OldestBook();
    ASSERT_TRUE(CAccountingPeriods(Db(), 7).CreateTable());
    // The ledger's lines, its sums and the payable accounts, with the old documents.
    const QString query = QStringLiteral("Select rtrim(KNO),F,MY,(Select Count(*) From CWPRG10 Where FNO='2121'),"
                                         "(Select Count(*) From DCH0),(Select Sum(DMY-CMY) From CwBookSum1) "
                                         "From CWBOOK1 Order By RN");
    const QStringList before = Rows(query, 6);
    ASSERT_EQ(before.size(), 7);
    // After the goods account's link, the lines' move, the old accounts' deletion and the
    // receivable side's clean-up.
    for (const int stopAt : {48, 57, 59, 70})
        KillAt(stopAt, query, 6, before, true);
    EXPECT_FALSE(Db()->TableExists(QStringLiteral("CHLB")));
    // Converted afterwards, answered as before.
    ConvertAnswering(IDYES, IDYES);
    EXPECT_EQ(Text(QStringLiteral("Select rtrim(KNO) From CWPRG10 Where FNO='2121' Order By KNO"), 1), "212103");
    ExpectLedgerConsistent();
}

KX_INSTANTIATE_FILE_BACKEND(InventoryUpgradeFaultTest);
