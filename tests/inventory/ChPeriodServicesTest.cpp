// What the inventory module answers for periods and years on every back end: the new-year
// groups with their checks and carry, month-date changes and the re-dated opening lines, the
// month-end and no-business requests, the one-step upgrade question about another file, and
// the data information page.

#include "StockDocFixture.h"

#include "ChCatalogue.h"
#include "DataInfoItem.h"
#include "ModuleBroadcasts.h"

class ChPeriodServicesTest : public StockDocTest
{
protected:
    void SetUp() override
    {
        StockDocTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table SysTab(PY Long,MM Long)")));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into SysTab(PY,MM) Values(2005,0)")));
        m_previousCarry = CChDataType::SetStockBooksCarry(nullptr);
    }
    void TearDown() override
    {
        if (!IsSkipped())
            CChDataType::SetStockBooksCarry(std::move(m_previousCarry));
        StockDocTest::TearDown();
    }
    // The new year's file with the module's tables.
    CKxDatabase* NewYearFile()
    {
        CKxDatabase* next = OpenDatabase(MakeExtraDatabase());
        EXPECT_NE(next, nullptr);
        if (!next)
            return nullptr;
        EXPECT_TRUE(CSysCsParam::EnsureTables(next));
        EXPECT_TRUE(CChDataType().CreateTables(next));
        EXPECT_TRUE(next->Execute(QStringLiteral("Create Table SysTab(PY Long,MM Long)")));
        EXPECT_TRUE(next->Execute(QStringLiteral("Insert Into SysTab(PY,MM) Values(2006,0)")));
        return next;
    }
    void Item(CKxDatabase* db, const char* code, int costMethod = 0)
    {
        ASSERT_TRUE(db->Execute(QStringLiteral("Insert Into CH(KNO,NA,DW,Ben,HS) Values(?,?,?,?,'0')"), QString(),
                                {QString::fromLatin1(code), QStringLiteral("物品"), QStringLiteral("件"),
                                 QString::number(costMethod)}));
    }
    // A document of one line, reviewed or not.
    void Document(int docClass, const char* dh, const char* date, bool reviewed = true)
    {
        CStockDocEngine d = Doc(0, 1, dh, date);
        d.RN = 1;
        if (reviewed)
            d.OPR[6] = QStringLiteral("101");
        ASSERT_TRUE(d.InsertRecord(Db(), docClass, true));
        CStockDocEngine l = d;
        l.KNO = QStringLiteral("A");
        ASSERT_TRUE(l.InsertRecord(Db(), docClass, false));
    }
    void OpeningLine(const char* date)
    {
        CStockDocEngine l = Doc(0, 1, "", date);
        l.YW = -1;
        l.KNO = QStringLiteral("A");
        l.NU = 2;
        l.MY = 20;
        ASSERT_TRUE(l.InsertRecord(Db(), 0, false));
    }
    static QString Groups()
    {
        QList<int> numbers;
        QStringList captions, tables;
        CChDataType().GetTableGroups(numbers, captions, tables);
        QStringList rows;
        for (int i = 0; i < numbers.size(); ++i)
            rows.append(QString::number(numbers[i]) + u' ' + captions[i] + u'=' + tables[i]);
        return rows.join(u'|');
    }
    int Check(CChDataType& module, int group, CKxDatabase* target, QString* message)
    {
        QList<int> numbers;
        QStringList captions, tables;
        module.GetTableGroups(numbers, captions, tables);
        return module.CheckCarryForward(group, captions[group], tables[group], 0, target, message);
    }
    CChDataType::StockBooksCarry m_previousCarry;
};

TEST_P(ChPeriodServicesTest, NewYearGroupsAndTheirChecks)
{
    EXPECT_EQ(Groups(), QStringLiteral("0 存货目录=CH|1 存货核算要素=BookCardTop7 ChLb ChDep ChCj ChLs ChBm CHKH0 CHKH1 "
                                       "ChDesh CHRSN CHFUN|2 存货账簿=PCH0"));
    CKxDatabase* next = NewYearFile();
    ASSERT_NE(next, nullptr);
    CChDataType module;
    QString message;
    // An empty new file takes the catalogue and the elements; the stock books need their carry.
    EXPECT_EQ(Check(module, 0, next, &message), 0) << qPrintable(message);
    EXPECT_EQ(Check(module, 1, next, &message), 0) << qPrintable(message);
    EXPECT_EQ(Check(module, 2, next, &message), -1);
    EXPECT_EQ(message, QStringLiteral("存货账簿：存货账簿的结转功能未安装，不能结转！"));

    // The four tables group 1 copies beyond its list may hold rows already.
    for (const char* sql : {"Insert Into CHX(KNO,NA) Values('1','批发价')", "Insert Into Chd(KNO,NA) Values('01','食品')"})
        ASSERT_TRUE(next->Execute(QString::fromUtf8(sql)));
    EXPECT_EQ(Check(module, 1, next, &message), 0) << qPrintable(message);
    Item(next, "01");
    ASSERT_TRUE(next->Execute(QStringLiteral("Insert Into ChLb(KNO,NA) Values('01','总库')")));
    EXPECT_EQ(Check(module, 0, next, &message), -1);
    EXPECT_EQ(message, QStringLiteral("存货目录：已有内容，不能结转！"));
    EXPECT_EQ(Check(module, 1, next, &message), -1);
    EXPECT_EQ(message, QStringLiteral("存货核算要素：已有内容，不能结转！"));

    // The old year's documents: the review and the transfers are checked whatever the
    // parameters, the numbers only under parameter 12.
    ASSERT_TRUE(next->Execute(QStringLiteral("Delete From ChLb")));
    ChangeParam(12, 0);
    Document(0, "0001", "20051105");
    Document(0, "0003", "20051205", false);
    EXPECT_EQ(Check(module, 1, next, &message), -1);
    EXPECT_TRUE(message.startsWith(QStringLiteral("一共有1张单据未复核。如：\r\n"))) << qPrintable(message);
    EXPECT_FALSE(message.contains(QStringLiteral("不连续")));
    // As another workstation stores it: the check reads the file, not the values in use.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update SysCsTab Set CsVal='1' Where Cs=4070 And CsN=10 And CsNa='12'")));
    EXPECT_EQ(Check(module, 1, next, &message), -1);
    // The numbers first, then the review, one finding a line.
    EXPECT_TRUE(message.startsWith(QStringLiteral("下列单据不连续：\r\n"))) << qPrintable(message);
    EXPECT_TRUE(message.contains(QStringLiteral("\n一共有1张单据未复核。如：\r\n"))) << qPrintable(message);
}

TEST_P(ChPeriodServicesTest, GroupsCarryTheirTablesAndAFailureIsReported)
{
    CreateModuleTables();
    Item(Db(), "01");
    Item(Db(), "0101", 2);
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into ChLb(KNO,NA) Values('01','总库')")));
    ASSERT_TRUE(CChTaxRate::InsertZeroRate(Db()));
    CKxDatabase* next = NewYearFile();
    ASSERT_NE(next, nullptr);
    CChDataType module;
    QString message;
    ASSERT_TRUE(module.CarryToNewYear(0, Db(), next, &message)) << qPrintable(message);
    ASSERT_TRUE(module.CarryToNewYear(1, Db(), next, &message)) << qPrintable(message);
    EXPECT_EQ(next->QueryInt(QStringLiteral("Select Count(*) From CH")), 2);
    EXPECT_EQ(next->QueryInt(QStringLiteral("Select Count(*) From ChLb")), 1);
    EXPECT_EQ(next->QueryInt(QStringLiteral("Select Count(*) From ChTaxRate")), 1);

    // Without the stock books' carry group 2 fails rather than make half a year.
    EXPECT_FALSE(module.CarryToNewYear(2, Db(), next, &message));
    EXPECT_FALSE(message.isEmpty());
    QStringList calls;
    CChDataType::SetStockBooksCarry([&](CKxDatabase* source, CKxDatabase* target, int option, QString* m) {
        calls.append(QStringLiteral("%1 %2 %3").arg(source == Db()).arg(target == next).arg(option));
        if (calls.size() == 1) {
            *m = QStringLiteral("磁盘已满");
            return false;
        }
        return true;
    });
    EXPECT_FALSE(module.CarryToNewYear(2, Db(), next, &message));
    EXPECT_EQ(message, QStringLiteral("磁盘已满"));
    ASSERT_TRUE(CAccountingPeriods(next, 7).CreateTable());
    EXPECT_TRUE(module.CarryToNewYear(2, Db(), next, &message)) << qPrintable(message);
    EXPECT_EQ(calls, QStringList({"1 1 0", "1 1 0"}));
    message.clear();
    EXPECT_EQ(Check(module, 2, next, &message), 0) << qPrintable(message);
}

TEST_P(ChPeriodServicesTest, MonthDatesAreRefusedAroundDocumentsAndMoveTheOpeningLines)
{
    struct Case
    {
        int docClass;
        const char* date;
        const char* refusal; // empty: the change passes
    } cases[] = {
        {1, "20050303", "修改前后时间内已有订单，修改失败！"},
        {2, "20050305", "修改前后时间内已有计划，修改失败！"},
        {0, "20050301", "修改前后时间内已有单据，修改失败！"},
        {0, "20050306", ""},
        {0, "20050228", ""},
    };
    CChDataType module;
    for (const Case& c : cases) {
        for (int k = 0; k < 3; ++k)
            ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From ") + GetStockDocTableName(k, true)));
        Document(c.docClass, "0001", c.date);
        if (*c.refusal)
            Prompt().ExpectMessage(QString::fromUtf8(c.refusal));
        // Either way round: the start of March moved to the 5th, or back to the 1st.
        EXPECT_EQ(module.CanChangePeriod(3, QStringLiteral("20050305"), QStringLiteral("20050301")), !*c.refusal)
            << c.date;
        if (*c.refusal)
            Prompt().ExpectMessage(QString::fromUtf8(c.refusal));
        EXPECT_EQ(module.CanChangePeriod(3, QStringLiteral("20050301"), QStringLiteral("20050305")), !*c.refusal)
            << c.date;
        Prompt().Verify();
    }
    // What could not be counted refuses.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Drop Table DCH2")));
    Prompt().ExpectMessage(QString());
    EXPECT_FALSE(module.CanChangePeriod(3, QStringLiteral("20050305"), QStringLiteral("20050301")));
    Prompt().Verify();

    // A new first day of the year re-dates the opening lines only.
    OpeningLine("20050101");
    OpeningLine("20050101");
    ASSERT_TRUE(module.OnPeriodChanged(2, QStringLiteral("20050203"), QStringLiteral("20050201")));
    ASSERT_TRUE(module.OnPeriodChanged(1, QStringLiteral("20050102"), QStringLiteral("20050101")));
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(T) From PCH0 Order By T,DH")),
              QStringLiteral("20050102,20050102,20050228,20050301,20050306"));
    // A failure is reported, so that the period change is undone with it.
    ASSERT_TRUE(AddFailingTrigger(QStringLiteral("PCH0"), QStringLiteral("T"), QStringLiteral("20050103"), true));
    Prompt().ExpectMessage(QStringLiteral("Update PCH0 Set T=? Where YW=''"));
    EXPECT_FALSE(module.OnPeriodChanged(1, QStringLiteral("20050103"), QStringLiteral("20050102")));
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From PCH0 Where T='20050102'")), 2);
}

TEST_P(ChPeriodServicesTest, MonthEndAndMonthsWithoutBusiness)
{
    CChDataType module;
    QString answer;
    Document(1, "0001", "20050305");
    Document(2, "0001", "20050305");
    EXPECT_TRUE(module.HandleRequest(13, QStringLiteral("200503"), &answer, QString()));
    Document(0, "0001", "20050305");
    EXPECT_FALSE(module.HandleRequest(13, QStringLiteral("200503"), &answer, QString()));
    EXPECT_TRUE(module.HandleRequest(13, QStringLiteral("200504"), &answer, QString()));
    EXPECT_TRUE(module.HandleRequest(12, QStringLiteral("5"), &answer, QString()));

    // The month end: reviewed documents pass; an unreviewed one shows its message and puts the
    // module's number into the answer, after another module's.
    answer.clear();
    EXPECT_TRUE(module.HandleRequest(2, QStringLiteral("200503"), &answer, QString()));
    EXPECT_EQ(answer, QString());
    Document(0, "0002", "20050306", false);
    Prompt().ExpectMessage(QStringLiteral("一共有1张单据未复核。"));
    EXPECT_TRUE(module.HandleRequest(2, QStringLiteral("200503"), &answer, QString()));
    EXPECT_EQ(answer, QStringLiteral("7"));
    answer = QStringLiteral("21");
    Prompt().ExpectMessage(QStringLiteral("一共有1张单据未复核。"));
    EXPECT_TRUE(module.HandleRequest(2, QStringLiteral("200503"), &answer, QString()));
    EXPECT_EQ(answer, QStringLiteral("21;7"));
    Prompt().Verify();

    // A month whose lines could not be counted is not a month without business.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Drop Table PCH0")));
    answer.clear();
    EXPECT_FALSE(module.HandleRequest(13, QStringLiteral("200504"), &answer, QString()));
    EXPECT_FALSE(answer.isEmpty());
}

TEST_P(ChPeriodServicesTest, OneStepUpgradeAsksTheFileBeingOpened)
{
    CKxDatabase* old = OpenDatabase(MakeExtraDatabase());
    ASSERT_NE(old, nullptr);
    CChDataType module;
    QString answer;
    struct Case
    {
        int version;
        const char* setup;
        bool upgradable;
    } cases[] = {
        {8, nullptr, true},
        {8, "Create Table GdDir(KNO Char(20))", true},
        {8, "Insert Into GdDir(KNO) Values('01')", false},
        {9, nullptr, true},
        {12, nullptr, true},
    };
    for (const Case& c : cases) {
        if (c.setup) {
            ASSERT_TRUE(old->Execute(QString::fromLatin1(c.setup)));
        }
        const QString text = QStringLiteral("%1\n%2").arg(c.version).arg(old->GetType());
        EXPECT_EQ(module.HandleFileRequest(14, text, &answer, QString(), old), c.upgradable) << c.version;
        // Asked about the open file instead, the answer would come from the wrong one.
        EXPECT_TRUE(module.HandleFileRequest(14, text, &answer, QString(), Db())) << c.version;
    }
    // The broadcast hands the file to each module.
    module.Register();
    EXPECT_FALSE(CheckOperationInModules(14, QStringLiteral("8\n0"), &answer, QString(), old));
    EXPECT_TRUE(CheckOperationInModules(14, QStringLiteral("8\n0"), &answer, QString(), Db()));
}

TEST_P(ChPeriodServicesTest, DataInformationPage)
{
    CChDataType module;
    const auto page = [&] {
        int operation = 0;
        QString right, title;
        QList<CDataInfoItem> lines;
        module.FillDataInfoPage(Db(), QStringLiteral("2005"), QStringLiteral("03"), operation, right, title, lines);
        EXPECT_EQ(operation, 4);
        EXPECT_EQ(right, QStringLiteral("06"));
        EXPECT_EQ(title, QStringLiteral("账务信息"));
        QStringList rows;
        for (const CDataInfoItem& l : std::as_const(lines))
            rows.append(QString::number(l.nImage) + u' ' + l.sTopic + u'=' + l.sResult + u'/' + l.sDetails);
        return rows;
    };
    ASSERT_TRUE(CCh().CreateTable(Db(), 0));
    QStringList rows = page();
    ASSERT_GE(rows.size(), 6);
    EXPECT_EQ(rows.mid(0, 6), QStringList({"2 存货一级类组=0个/", "2 货物数(末级)=0个/", "2 存货类组=0个/",
                                           "2 存货目录级数及各级级最大级长=未设置存货目录/", "2 成本核算方法=0种/",
                                           "2 单据数目=无单据/"}));

    // Two top groups, one with a sub-group; own parts of 2, 3 and 2 characters.
    for (const char* code : {"A1", "A1001", "A1002", "A100201", "B"})
        Item(Db(), code, code[0] == 'B' ? 2 : 0);
    Document(0, "0001", "20050305");
    Document(0, "0002", "20050306", false);
    rows = page();
    ASSERT_EQ(rows.size(), 10) << qPrintable(rows.join(u'\n'));
    EXPECT_EQ(rows.mid(0, 5),
              QStringList({"2 存货一级类组=2个/", "2 货物数(末级)=3个/", "2 存货类组=2个/",
                           "2 存货目录级数及各级级最大级长=3级/1级最大级长：2\r\n2级最大级长：3\r\n3级最大级长：2\r\n",
                           "2 成本核算方法=2种/移动平均\r\n个别计价\r\n"}));
    EXPECT_TRUE(rows[5].startsWith(QStringLiteral("2 单据数目=共2张单据/"))) << qPrintable(rows[5]);
    EXPECT_TRUE(rows[6].startsWith(QStringLiteral("0 单据复核情况=未核：1张/一共有1张单据未复核。"))) << qPrintable(rows[6]);
    EXPECT_EQ(rows[7], QStringLiteral("1 内部调拨单对方确认入库情况=对方全已入库/"));
    EXPECT_EQ(rows[8], QStringLiteral("1 单据号的连续性=连续/"));
    EXPECT_EQ(rows[9], QStringLiteral("1 单据号的序时性=序时/"));

    // A catalogue that cannot be read is said so, never counted as empty.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Drop Table CH")));
    Prompt().ExpectMessage(QStringLiteral("Select rtrim(KNO) From CH"));
    Prompt().ExpectMessage(QStringLiteral("Select distinct rtrim(BEN) From CH"));
    rows = page();
    EXPECT_TRUE(rows[0].startsWith(QStringLiteral("0 存货一级类组="))) << qPrintable(rows[0]);
    EXPECT_NE(rows[0], QStringLiteral("0 存货一级类组=/"));
}

KX_INSTANTIATE_BACKENDS(ChPeriodServicesTest);
