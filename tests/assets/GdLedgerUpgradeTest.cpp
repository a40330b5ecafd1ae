// Ledger-era asset data upgraded when the module prepares a file: assets kept as sub-accounts
// of 固定资产 with their side table become cards, openings and the year's businesses, once;
// linking folds the sub-accounts into the book's roots; a failure or a killed program leaves
// the file as it was.

#include "AssetsFixture.h"

#include "AccountingPeriods.h"
#include "CwPrj.h"
#include "KxDw.h"
#include "KxPrompt.h"
#include "ScriptedPrompt.h"
#include "SystemTables.h"
#include "ToZwLink.h"
#include "VoucherBook.h"

#include <QProcess>

namespace {

const QString kQuestion = QString::fromUtf8("升级后需要将固定资产模块和复式账模块连接在一起吗？");
constexpr int kStep = 2101;

} // namespace

class GdLedgerUpgradeTest : public AssetsTest
{
protected:
    void SetUp() override
    {
        AssetsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        BookYear();
        CreateItemTables();
        ASSERT_TRUE(CKxDep().CreateTable(Db(), 21));
        ASSERT_TRUE(CreateToZwTable(Db()));
        ASSERT_TRUE(CAccountingPeriods(Db()).CreateTable());
        CLedgerBookContext book(Db(), 1);
        ASSERT_TRUE(book.CreateVoucherTables());
        ASSERT_TRUE(CCwPrj(1).CreateTable(Db(), 1));
        // 5101 is of category 4 (its use becomes 生产用), 5502's name makes it 管理用.
        for (const auto& [code, parent, name, lb] :
             {std::tuple{"1002", "", "银行存款", "1"}, {"1601", "", "固定资产", "1"}, {"160101", "1601", "房屋", "1"},
              {"16010101", "160101", "办公楼", "1"}, {"16010102", "160101", "仓库", "1"}, {"160102", "1601", "设备", "1"},
              {"16010201", "160102", "车床", "1"}, {"16010202", "160102", "卡车", "1"}, {"16010203", "160102", "空调", "1"},
              {"1602", "", "累计折旧", "1"}, {"16020101", "1602", "办公楼折旧", "1"}, {"16020201", "1602", "车床折旧", "1"},
              {"1901", "", "待处理财产损溢", "1"}, {"5101", "", "制造费用", "04"}, {"5502", "", "管理费用", "05"}})
            ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into CWPRG10(KNO,FNO,NA,LB,HDO,NT,CK) Values(?,?,?,?,'','','')"),
                                      QString(),
                                      {QString::fromLatin1(code), QString::fromLatin1(parent), QString::fromUtf8(name),
                                       QString::fromLatin1(lb)}));
    }
    // One line of book 1 (`rn` 0: a year-begin row).
    void BookLine(const char* unit, const char* period, const char* number, const char* date, const char* account, int f,
                  double amount, int rn)
    {
        ASSERT_TRUE(Db()->Execute(
            QStringLiteral("Insert Into CWBOOK1(T,HDO,TT,CER,DH,MRY,KNO,K0,K1,K2,K3,K4,OPNO,MK,LY,bz,jc,ye,DZ,RN,F,MY,NU,WB) "
                           "Values(?,?,?,?,'','',?,'','','','','','101','4','','0','0',?,'',?,?,?,0,0)"),
            QString(),
            {QString::fromLatin1(date), QString::fromLatin1(unit), QString::fromLatin1(period), QString::fromLatin1(number),
             QString::fromLatin1(account), rn == 0 ? QStringLiteral("0") : QStringLiteral("1"), rn, f, amount}));
    }
    // The oldest side table: the office building and the lathe with their details, an upper
    // account, an account without any line and a code that is no account.
    void OldestFile()
    {
        ASSERT_TRUE(Db()->Execute(
            QStringLiteral("Create Table AST(KNO Char(20),cfdd Char(40),ggtz Char(40),DW Char(10),BT Char(6),BZ Char(60),"
                           "ZO Char(60),MO Char(60),UY Long,NU Double,ZY Double)"),
            QStringLiteral("Create Table AST(KNO Char(20),cfdd Char(40),ggtz Char(40),DW Char(10),BT Char(6),BZ Char(60),"
                           "ZO Char(60),MO Char(60),UY INT,NU Numeric(16,2),ZY Numeric(16,2))")));
        for (const auto& [code, place, remark, expense, account, life, quantity, salvage] :
             {std::tuple{"16010101", "一楼", "总部", "5502", "16020101", 20, 1.0, 5000.0},
              {"16010201", "车间", "", "5101", "16020201", 10, 2.0, 200.0},
              {"160101", "", "", "5502", "", 5, 1.0, 0.0},
              {"16010203", "", "", "5502", "", 5, 1.0, 0.0},
              {"1701", "", "", "5502", "", 5, 1.0, 0.0}})
            ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into AST(KNO,cfdd,ggtz,DW,BT,BZ,ZO,MO,UY,NU,ZY) "
                                                     "Values(?,?,'砖混','栋','200001',?,?,?,?,?,?)"),
                                      QString(),
                                      {QString::fromLatin1(code), QString::fromUtf8(place), QString::fromUtf8(remark),
                                       QString::fromLatin1(expense), QString::fromLatin1(account), life, quantity, salvage}));
        // Year-begin balances; the truck is bought in February (it has no row in AST); March
        // depreciates both, June adds to the lathe, September retires it.
        BookLine("", "200401", "", "20040101", "16010101", 1, 100000, 0);
        BookLine("", "200401", "", "20040101", "16020101", -1, 20000, 0);
        BookLine("", "200401", "", "20040101", "16010201", 1, 10000, 0);
        BookLine("", "200401", "", "20040101", "16020201", -1, 3000, 0);
        BookLine("", "200402", "0003", "20040215", "16010202", 1, 60000, 1);
        BookLine("", "200402", "0003", "20040215", "1002", -1, 60000, 2);
        BookLine("", "200403", "0005", "20040331", "5502", 1, 400, 1);
        BookLine("", "200403", "0005", "20040331", "5101", 1, 100, 2);
        BookLine("", "200403", "0005", "20040331", "16020101", -1, 400, 3);
        BookLine("", "200403", "0005", "20040331", "16020201", -1, 100, 4);
        BookLine("", "200406", "0002", "20040615", "16010201", 1, 500, 1);
        BookLine("", "200406", "0002", "20040615", "1002", -1, 500, 2);
        BookLine("", "200409", "0001", "20040920", "16020201", 1, 3100, 1);
        BookLine("", "200409", "0001", "20040920", "1901", 1, 7400, 2);
        BookLine("", "200409", "0001", "20040920", "16010201", -1, 10500, 3);
    }
    QString Rows(const QString& sql, int n)
    {
        QStringList columns[16];
        bool ok = false;
        Db()->QueryStringColumns(sql, QString(), {}, columns, n, &ok);
        EXPECT_TRUE(ok) << sql.toStdString();
        QStringList rows;
        for (int i = 0; i < columns[0].size(); ++i) {
            QStringList row;
            for (int c = 0; c < n; ++c) {
                bool number = false;
                const double v = columns[c][i].toDouble(&number);
                row.append(number && (columns[c][i].contains(u'.') || columns[c][i].contains(u'e')) ? QString::number(v, 'g', 12) : columns[c][i]);
            }
            rows.append(row.join(u'|'));
        }
        return rows.join(QStringLiteral("\n"));
    }
    QString Businesses(const char* table)
    {
        return Rows(QStringLiteral("Select rtrim(HDO),rtrim(KNO),yw,T,rtrim(DH),MY0,MY1,UY0,UY1,CZ,NU,rtrim(DEP),rtrim(FUN),rtrim(US),"
                                   "rtrim(LB),rtrim(REMV) From ") +
                        QLatin1String(table) + QStringLiteral(" Where rtrim(MRY)='' Order By KNO,T,yw"),
                    16);
    }
    QString Cards()
    {
        return Rows(QStringLiteral("Select rtrim(HDO),rtrim(KNO),rtrim(NA),rtrim(NT),rtrim(POS),rtrim(SPF),rtrim(LB),BT,rtrim(DW) "
                                   "From Gd Order By KNO"),
                    9);
    }
    QString Param(int number)
    {
        return Db()->QueryStringAndCount(QStringLiteral("rtrim(CsVal) From SysCsTab Where Cs=4210 And CsN=%1").arg(number));
    }
    bool Marked()
    {
        bool ok = false;
        const bool done = CSystemTables::IsStepDone(Db(), kStep, &ok);
        EXPECT_TRUE(ok);
        return done;
    }
    int Property(const char* account, int position)
    {
        CCwPrj a(1);
        a.Text(CCwPrj::kProperties) = Db()->QueryStringAndCount(
            QStringLiteral("rtrim(LB) From CWPRG10 Where KNO='%1'").arg(QLatin1String(account)));
        return a.GetProperty(position);
    }
    // What the upgrade must not have touched when it failed or was killed.
    void ExpectAsBefore()
    {
        EXPECT_FALSE(Marked());
        EXPECT_TRUE(Db()->TableExists(QStringLiteral("AST")));
        EXPECT_EQ(Count("AST"), 5);
        for (const char* table : {"Gd", "GdBk0", "GdBk1", "GDLB", "GDUS", "GdDep", "ToZw"})
            EXPECT_EQ(Count(table), 0) << table;
        EXPECT_EQ(Count("CWPRG10"), 15);
        EXPECT_EQ(Count("CWBOOK1"), 15);
        EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWBOOK1 Where KNO='16010201'")), 3);
        EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From SysCsTab Where Cs=4210")), 0);
    }
};

TEST_P(GdLedgerUpgradeTest, OldestFileBecomesCardsBusinessesAndLinksOnce)
{
    OldestFile();
    CScriptedPrompt prompt;
    prompt.ExpectMessage(kQuestion, IDYES, MB_ICONQUESTION);
    ASSERT_TRUE(CGdBusinessRecord::UpgradeOlderData(Db()));
    prompt.Verify();

    // The upper account, the account without lines and the code that is no account are gone;
    // the truck, bought in the year without a row in AST, gets a card of its own.
    EXPECT_EQ(Cards().toStdString(),
              "|0101|办公楼|总部|一楼|砖混|01|20000101|栋\n"
              "|0201|车床||车间|砖混|02|20000101|栋\n"
              "|0202|卡车|数据升级前未设置卡片|||02|20031201|件");
    // Openings from the year-begin balances (salvage 5 % and 2 %, months already depreciated
    // from the depreciated share of the life); the truck's opening became its acquisition with
    // the longest life of its category; March's depreciation, June's change and September's
    // retirement (out of the depreciation runs) from the vouchers.
    const std::string businesses =
        "|0101|0|20040101||100000|20000|240|50|5|1|02|01|01|01|\n"
        "|0101|3|20040331|0002|0|400|0|1|0|0|02|01|01|01|\n"
        "|0201|0|20040101||10000|3000|120|36|2|2|01|03|01|02|\n"
        "|0201|3|20040331|0002|0|100|0|1|0|0|01|03|01|02|\n"
        "|0201|6|20040615|0003|500|0|0|0|0|0|01|03|01|02|\n"
        "|0201|9|20040920|0004|-10500|-3100|0|0|0|-1|01|03|01|02|01\n"
        "|0202|5|20040215|0001|60000|0|120|0|0|1|01|03|06|02|";
    EXPECT_EQ(Businesses("GdBk0").toStdString(), businesses);
    EXPECT_EQ(Businesses("GdBk1").toStdString(), businesses);
    EXPECT_EQ(Rows(QStringLiteral("Select rtrim(KNO),rtrim(NA),rtrim(FNO),rtrim(MATD) From GDLB Order By KNO"), 4).toStdString(),
              "01|房屋||0\n02|设备||0");
    EXPECT_EQ(Rows(QStringLiteral("Select rtrim(KNO),rtrim(NA) From GdDep Order By KNO"), 2).toStdString(),
              "01|制造费用\n02|管理费用");
    EXPECT_EQ(Rows(QStringLiteral("Select rtrim(KNO),rtrim(ZJ) From GDUS Order By KNO"), 2).toStdString(), "01|1\n06|0");
    EXPECT_EQ(Count("GDBIS"), 2);
    EXPECT_EQ(Count("GDOUT"), 1);
    EXPECT_EQ(Count("GDFUN"), 3);
    EXPECT_EQ(Param(0), QStringLiteral("1"));
    EXPECT_EQ(Param(3), QStringLiteral("1"));

    // Linked: the sub-accounts folded into their roots, March's two depreciation credits one
    // line, the roots marked as the asset accounts, the expense accounts as expenses.
    EXPECT_EQ(Rows(QStringLiteral("Select rtrim(KNO) From CWPRG10 Order By KNO"), 1).toStdString(),
              "1002\n1601\n1602\n1901\n5101\n5502");
    EXPECT_EQ(Property("1601", CCwPrj::P_INTERFACE), 2);
    EXPECT_EQ(Property("1602", CCwPrj::P_INTERFACE), 3);
    EXPECT_EQ(Property("5101", CCwPrj::P_ROLE), 9);
    EXPECT_EQ(Property("5502", CCwPrj::P_ROLE), 9);
    EXPECT_EQ(Property("5101", CCwPrj::P_CATEGORY), 4);
    EXPECT_EQ(Rows(QStringLiteral("Select rtrim(KNO),F,MY From CWBOOK1 Where TT='200403' And CER='0005' Order By RN"), 3)
                  .toStdString(),
              "5502|1|400\n5101|1|100\n1602|-1|500");
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWBOOK1 Where rtrim(KNO) Like '1601_%' Or rtrim(KNO) Like '1602_%'")), 0);
    EXPECT_EQ(Rows(QStringLiteral("Select LB,rtrim(KNO0),rtrim(KNO1),rtrim(ZNO) From ToZw Order By LB,KNO1"), 4).toStdString(),
              "2100|||1601\n2101|||1602\n2102||01|5101\n2102||02|5502");
    EXPECT_FALSE(Db()->TableExists(QStringLiteral("AST")));
    EXPECT_TRUE(Marked());

    // A second preparation asks nothing and changes nothing.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table AST(KNO Char(20))")));
    ASSERT_TRUE(CGdBusinessRecord::UpgradeOlderData(Db()));
    EXPECT_EQ(Businesses("GdBk0").toStdString(), businesses);
    EXPECT_EQ(Count("Gd"), 3);
    EXPECT_EQ(Count("ToZw"), 4);
}

TEST_P(GdLedgerUpgradeTest, LaterFileKeepsUnitsAndStateAndAnsweringNoLeavesTheBook)
{
    // CWAST1 with its unit and depreciation flag, no depreciation account on any asset.
    ASSERT_TRUE(Db()->Execute(
        QStringLiteral("Create Table CWAST1(HDO Char(14),KNO Char(20),cfdd Char(40),ggtz Char(40),DW Char(10),BT Char(6),"
                       "ZO Char(60),MO Char(60),UY Long,NU Double,ZY Double,ZJ Char(1))"),
        QStringLiteral("Create Table CWAST1(HDO Char(14),KNO Char(20),cfdd Char(40),ggtz Char(40),DW Char(10),BT Char(6),"
                       "ZO Char(60),MO Char(60),UY INT,NU Numeric(16,2),ZY Numeric(16,2),ZJ Char(1))")));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into CWAST1(HDO,KNO,cfdd,ggtz,DW,BT,ZO,MO,UY,NU,ZY,ZJ) "
                                             "Values('01','16010101','一楼','','栋','200001','5502','',20,1,0,'0')")));
    // A shorter code under the same category, its salvage above 90 % of its value.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into CWPRG10(KNO,FNO,NA,LB,HDO,NT,CK) Values('1601011','160101',?,'1','','','')"),
                              QString(), {QString::fromUtf8("电梯")}));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into CWAST1(HDO,KNO,cfdd,ggtz,DW,BT,ZO,MO,UY,NU,ZY,ZJ) "
                                             "Values('01','1601011','','','部','200301','5502','',15,1,9500,'1')")));
    BookLine("01", "200401", "", "20040101", "1601011", 1, 10000, 0);
    // With units, a row without one is left out.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into CWAST1(HDO,KNO,cfdd,ggtz,DW,BT,ZO,MO,UY,NU,ZY,ZJ) "
                                             "Values('','16010201','','','台','200001','5101','',10,1,0,'1')")));
    ASSERT_TRUE(CKxDw().CreateTable(Db(), 0));
    for (const auto& [code, name] : {std::pair{"01", "总部"}, {"02", "分厂"}})
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into KXDW(KNO,NA) Values(?,?)"), QString(),
                                  {QString::fromLatin1(code), QString::fromUtf8(name)}));
    ASSERT_GE(CKxDw().SelectRecords(Db(), 0, QString(), QString(), &KxTabState().Units()), 2);
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table CWAST2(KNO Char(20))")));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table CWPRG21(KNO Char(20))")));
    BookLine("01", "200401", "", "20040101", "16010101", 1, 80000, 0);
    CScriptedPrompt prompt;
    prompt.ExpectMessage(kQuestion, IDNO);
    ASSERT_TRUE(CGdBusinessRecord::UpgradeOlderData(Db()));
    prompt.Verify();
    EXPECT_EQ(Cards().toStdString(), "01|0101|办公楼||一楼||01|20000101|栋\n01|0110|电梯||||01|20030101|部");
    EXPECT_EQ(Businesses("GdBk0").toStdString(),
              "01|0101|0|20040101||80000|0|240|0|0|1|01|01|06|01|\n"
              "01|0110|0|20040101||10000|0|180|0|3|1|01|01|01|01|");
    // Without a depreciation account the categories have no method and depreciation is off.
    EXPECT_EQ(Rows(QStringLiteral("Select rtrim(KNO),rtrim(MATD) From GDLB Order By KNO"), 2).toStdString(), "01|\n02|");
    EXPECT_EQ(Param(0), QStringLiteral("0"));
    EXPECT_EQ(Param(3), QStringLiteral("0"));
    // Not linked: chart and book as they were; the single-entry auxiliary chart stays.
    EXPECT_EQ(Count("CWPRG10"), 16);
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWBOOK1 Where KNO='16010101'")), 1);
    EXPECT_EQ(Count("ToZw"), 0);
    EXPECT_FALSE(Db()->TableExists(QStringLiteral("CWAST1")));
    EXPECT_FALSE(Db()->TableExists(QStringLiteral("CWAST2")));
    EXPECT_TRUE(Db()->TableExists(QStringLiteral("CWPRG21")));
    EXPECT_TRUE(Marked());
}

TEST_P(GdLedgerUpgradeTest, OneLevelOfAssetAccountsMakesOneUnclassifiedCategory)
{
    OldestFile();
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From CWPRG10 Where KNO In ('160101','160102')")));
    CScriptedPrompt prompt;
    prompt.ExpectMessage(kQuestion, IDNO);
    ASSERT_TRUE(CGdBusinessRecord::UpgradeOlderData(Db()));
    prompt.Verify();
    EXPECT_EQ(Rows(QStringLiteral("Select rtrim(KNO),rtrim(NA),rtrim(FNO),rtrim(MATD) From GDLB"), 4).toStdString(), "01|未分类||0");
    EXPECT_EQ(Rows(QStringLiteral("Select rtrim(KNO),rtrim(LB) From Gd Order By KNO"), 2).toStdString(),
              "0101|01\n0201|01\n0202|01");
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From GdBk0 Where LB<>'01'")), 0);
}

TEST_P(GdLedgerUpgradeTest, TwoAssetsThatWouldShareACodeRefuseTheUpgrade)
{
    // 1601011 pads to the code of 16010110, which is an asset of its own: one card would take both.
    OldestFile();
    for (const auto& [code, parent] : {std::pair{"1601011", "160101"}, {"16010110", "1601011"}}) {
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into CWPRG10(KNO,FNO,NA,LB,HDO,NT,CK) Values(?,?,?,'1','','','')"),
                                  QString(), {QString::fromLatin1(code), QString::fromLatin1(parent), QString::fromUtf8("电梯")}));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into AST(KNO,cfdd,ggtz,DW,BT,BZ,ZO,MO,UY,NU,ZY) "
                                                 "Values(?,'','','部','200301','','5502','',15,1,0)"),
                                  QString(), {QString::fromLatin1(code)}));
        BookLine("", "200401", "", "20040101", code, 1, 1000, 0);
    }
    CScriptedPrompt prompt;
    prompt.ExpectMessage(kQuestion, IDNO);
    prompt.ExpectMessage(QString::fromUtf8("有两个资产的编码是"));
    EXPECT_FALSE(CGdBusinessRecord::UpgradeOlderData(Db()));
    prompt.Verify();
    EXPECT_FALSE(Marked());
    EXPECT_TRUE(Db()->TableExists(QStringLiteral("AST")));
    for (const char* table : {"Gd", "GdBk0", "GdBk1"})
        EXPECT_EQ(Count(table), 0) << table;
}

TEST_P(GdLedgerUpgradeTest, AFailingLastWriteLeavesTheFileAsItWas)
{
    OldestFile();
    // The last link written fails, after the chart and the book were folded.
    ASSERT_TRUE(AddFailingTrigger(QStringLiteral("ToZw"), QStringLiteral("ZNO"), QStringLiteral("5502")));
    CScriptedPrompt prompt;
    prompt.ExpectMessage(kQuestion, IDYES);
    prompt.ExpectMessage(QString::fromUtf8("执行下列SQL语句时出错"));
    EXPECT_FALSE(CGdBusinessRecord::UpgradeOlderData(Db()));
    prompt.Verify();
    ExpectAsBefore();
}

TEST_P(GdLedgerUpgradeTest, AKilledUpgradeLeavesTheFileAsItWas)
{
    OldestFile();
    QProcess helper;
    helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    helper.start(QStringLiteral(KX_GD_RUN_HELPER),
                 {QString::number(Params().kind), Params().database, Params().server, Params().user,
                  QStringLiteral("ledgerupgrade")});
    ASSERT_TRUE(helper.waitForStarted(10000));
    QByteArray line;
    while (!line.startsWith("written") && !line.startsWith("refused") && !line.startsWith("upgraded")) {
        while (!helper.canReadLine())
            ASSERT_TRUE(helper.waitForReadyRead(600000));
        line = helper.readLine().trimmed();
    }
    ASSERT_EQ(line, QByteArray("written"));
    helper.kill(); // with the cards and businesses written, inside the step's transaction
    helper.waitForFinished(10000);
    ExpectAsBefore();
    // The next preparation converts the file.
    CScriptedPrompt prompt;
    prompt.ExpectMessage(kQuestion, IDNO);
    ASSERT_TRUE(CGdBusinessRecord::UpgradeOlderData(Db()));
    EXPECT_EQ(Count("Gd"), 3);
    EXPECT_TRUE(Marked());
}

KX_INSTANTIATE_BACKENDS(GdLedgerUpgradeTest);
