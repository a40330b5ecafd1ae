// Accounting links on every back end: saving a link with several codes per element, the rules
// that keep the links of a kind from overlapping, the tags of the linked accounts, a save
// that fails half-way, and the sub-ledger's linked balances against the ledger.

#include "LedgerFixture.h"
#include "AccountingPeriods.h"
#include "DataInfoItem.h"
#include "KxDep.h"
#include "OperatingEnvironment.h"
#include "ToZwLink.h"
#include "VoucherBook.h"

namespace {

// Goes through UTF-8 because names and messages in Chinese pass through here as well as plain
// codes.
QString LinkCode(const char* text)
{
    return QString::fromUtf8(text);
}

} // namespace

// Sets up a small ledger for 2008 with departments, accounts and one kind of link, 601, between
// departments and employees. Tests save through Save, then look at the stored rows with Links and
// at the mark on the accounts with Tag, since a save has to keep the two in step.
class LinkTest : public LedgerTest
{
protected:
    void SetUp() override
    {
        LedgerTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The base fixture may have left its own versions of these tables; they go first so that
        // CreateVoucherTables can build them anew.
        for (const char* t : {"CWBOOK1", "CWDIR1", "CWBOOKC"}) {
            if (Db()->TableExists(QString::fromLatin1(t))) {
                ASSERT_TRUE(Db()->DropTables(QString::fromLatin1(t)));
            }
        }
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table SysTab(PY Long,MM Long)")));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into SysTab(PY,MM) Values(2008,0)")));
        COperatingEnvironment& env = GetAppEnvironment();
        // The year lives in the application-wide environment, so the old value is kept for
        // TearDown; otherwise later tests would run in 2008.
        m_savedYear = env.m_nPY;
        env.m_nPY = 2008;
        ASSERT_TRUE(CAccountingPeriods(Db(), 1).CreateTable());
        CLedgerBookContext book(Db(), 1);
        ASSERT_TRUE(book.CreateVoucherTables());
        ASSERT_TRUE(CreateToZwTable(Db()));
        ASSERT_TRUE(CKxDep().CreateTable(Db(), 6));
        // 0101 lies below 01 and comes after its parent. 03 is left out on purpose, as the code
        // that does not exist.
        for (const char* code : {"01", "0101", "02"}) {
            CKxDep dep;
            dep.CodeValue() = LinkCode(code);
            dep.ParentValue() = dep.CodeValue().size() > 2 ? dep.CodeValue().left(2) : QString();
            dep.NameValue() = QStringLiteral("部门") + dep.CodeValue();
            ASSERT_TRUE(dep.InsertRecord(Db(), 6));
        }
        for (const char* code : {"1211", "1212", "1213", "2151", "2152"})
            Store(Account(1, code, code));

        // An account linked by this kind carries the value 22 at property position 9; this is the
        // tag the tests follow.
        m_wages.LB = 601;
        m_wages.name = QStringLiteral("应付工资");
        m_wages.propertyPosition = 9;
        m_wages.propertyValue = 22;
        m_wages.module = 6;
        m_wages.logItem = 12;
        const char* names[4] = {"工资部门", "样式", "工资项目", "员工"};
        for (int i = 0; i < 4; ++i)
            m_wages.elements[i].name = LinkCode(names[i]);
        // Department codes are looked up in the table of CKxDep with parameter 6. The employee
        // element gets no item class, so its codes need no stored records.
        m_wages.elements[0].hasItems = true;
        m_wages.elements[0].itemClass = std::make_shared<CKxDep>();
        m_wages.elements[0].tableParameter = 6;
        m_wages.elements[3].hasItems = true;
        // Comes last, since it works from the elements set above and from the link table, which
        // must exist by then.
        m_wages.LoadElementUsage(Db());
    }
    void TearDown() override
    {
        // Zero means SetUp stopped before it touched the year, so there is nothing to put back.
        if (m_savedYear)
            GetAppEnvironment().m_nPY = m_savedYear;
        LedgerTest::TearDown();
    }

    // Saves the kind's current link with these codes and account; the message of a refusal.
    QString Save(CToZwLinkSet& set, const char* department, const char* employee, const char* account,
                 const char* unit = "")
    {
        // Overwrites only the unit, the two used elements and the account; the rest of the set's
        // current link stays as it was.
        set.link.HDO = LinkCode(unit);
        set.link.KNO[0] = LinkCode(department);
        set.link.KNO[3] = LinkCode(employee);
        set.link.ZNO = LinkCode(account);
        QString message;
        // An empty result means saved. A refusal that gives no text is therefore turned into
        // "(refused)", or it would pass for success.
        return set.SaveLink(Db(), &message) ? QString() : (message.isEmpty() ? QStringLiteral("(refused)") : message);
    }
    // The stored links of a kind as "unit/department/employee=account" in the default order.
    QString Links(int kind)
    {
        QList<CToZwLink> links;
        CToZwLink reader;
        reader.Load(Db(), QStringLiteral("Where LB=") + QString::number(kind), QString(), &links);
        QStringList texts;
        for (const CToZwLink& l : links)
            texts.append(l.HDO + u'/' + l.KNO[0] + u'/' + l.KNO[3] + u'=' + l.ZNO);
        return texts.join(u' ');
    }
    // Reads the account afresh from the database, so it sees the stored tag and not one held in
    // memory.
    int Tag(const char* code, int position = 9) { return Load(1, LinkCode(code)).GetProperty(position); }

    CToZwLinkSet m_wages;
    int m_savedYear = 0;
};

TEST_P(LinkTest, SeveralCodesAreStoredAsOneLinkPerCombinationOrNotAtAll)
{
    // The department list splits into 01, an empty piece and 01 again, which leaves one code;
    // times two employees that makes two links.
    ASSERT_EQ(Save(m_wages, "01;;01", "0001;0002", "2151"), QString());
    EXPECT_EQ(Links(601), QStringLiteral("/01/0001=2151 /01/0002=2151")) << "an empty piece and a repeat are dropped";
    EXPECT_EQ(Tag("2151"), 22);

    // One combination names a department that does not exist: none is stored.
    EXPECT_EQ(Save(m_wages, "02;03", "0003", "2151"), QStringLiteral("连接中“工资部门”的值“03”不存在！"));
    EXPECT_EQ(Links(601), QStringLiteral("/01/0001=2151 /01/0002=2151"));

    // Saved again unchanged: nothing written, still done.
    EXPECT_EQ(Save(m_wages, "01", "0001", "2151"), QString());
    EXPECT_EQ(Links(601), QStringLiteral("/01/0001=2151 /01/0002=2151"));

    // Every element of the kind's existing links must be given, and only those.
    EXPECT_EQ(Save(m_wages, "02", "", "2151"), QStringLiteral("未指定连接中“员工”的值！"));
    // The altered sets are copies, so m_wages keeps its proper elements for the saves further
    // down.
    CToZwLinkSet departmentsOnly = m_wages;
    departmentsOnly.elements[3].inUse = false;
    EXPECT_EQ(Save(departmentsOnly, "02", "", "2151"), QStringLiteral("为了和已有此类连接保持一致，应该连接“员工”！"));
    CToZwLinkSet badMaster = m_wages;
    // Element 3 is named as its own master, which can't be resolved.
    badMaster.elements[3].master = 3;
    EXPECT_EQ(Save(badMaster, "02", "0001", "2151"), QStringLiteral("“员工”要素的主控要素定义错误！"));
    // 21 is the beginning of 2151 and 2152 but no account itself; a match by prefix would let it
    // through.
    EXPECT_EQ(Save(m_wages, "02", "0001", "21"), QStringLiteral("科目“21”不存在！"));

    // Changing one account and clearing another in one save.
    ASSERT_EQ(Save(m_wages, "01", "0001", "2152"), QString());
    // An empty account deletes the link. Together with the line before, this takes both links off
    // 2151, so its tag must go.
    ASSERT_EQ(Save(m_wages, "01", "0002", ""), QString());
    EXPECT_EQ(Links(601), QStringLiteral("/01/0001=2152"));
    EXPECT_EQ(Tag("2151"), 0) << "no link uses 2151 any more";
    EXPECT_EQ(Tag("2152"), 22);
}

TEST_P(LinkTest, LinksOfAKindDoNotOverlap)
{
    struct Case
    {
        const char* first;
        const char* second;
        const char* refusal;
    };
    // Each case stores the first code and then tries the second: once the parent comes after its
    // child, once the child after its parent.
    const Case cases[] = {
        {"0101", "01", "已经存在子连接“应付工资：工资部门(0101)×员工(0005)”！"},
        {"01", "0101", "已经存在父连接“应付工资：工资部门(01)×员工(0005)”！"},
    };
    int kind = 601;
    for (const Case& c : cases) {
        CToZwLinkSet set = m_wages;
        // Each case gets a kind of its own, 601 and then 602, so the link left by the first can't
        // cause the refusal of the second.
        set.LB = kind++;
        ASSERT_EQ(Save(set, c.first, "0005", "2151"), QString()) << c.first;
        EXPECT_EQ(Save(set, c.second, "0005", "2151"), LinkCode(c.refusal)) << c.second;
    }

    // A public link for the same codes keeps a unit's own from being stored.
    AddUnits({{"01", "一厂"}});
    CToZwLinkSet set = m_wages;
    set.LB = 610;
    // Saved with an empty unit, which makes the link public. The second save differs in unit and
    // account but names the same codes.
    ASSERT_EQ(Save(set, "02", "0005", "2151"), QString());
    EXPECT_EQ(Save(set, "02", "0005", "2152", "01"), QStringLiteral("新旧连接所属核算单位不一致！"));
}

TEST_P(LinkTest, TheOldAccountLosesItsTagOnlyWithItsLastLink)
{
    ASSERT_EQ(Save(m_wages, "01", "0001", "1211"), QString());
    ASSERT_EQ(Tag("1211"), 22);
    ASSERT_EQ(Save(m_wages, "01", "0001", "1212"), QString());
    EXPECT_EQ(Tag("1211"), 0);
    EXPECT_EQ(Tag("1212"), 22);

    // A link of another kind still uses 1212: the tag stays when 601 moves on.
    CToZwLink other;
    other.KNO[0] = QStringLiteral("02");
    other.ZNO = QStringLiteral("1212");
    // Inserted directly, so this row sets no tag of its own; the tag 1212 has was written by the
    // save of kind 601 above.
    ASSERT_TRUE(other.Insert(Db(), 602));
    ASSERT_EQ(Save(m_wages, "01", "0001", "1213"), QString());
    // Kind 601 has left 1212, but the search for remaining users has to look at all kinds and
    // finds the link of 602.
    EXPECT_EQ(Tag("1212"), 22);
    EXPECT_EQ(Tag("1213"), 22);
}

TEST_P(LinkTest, WhereUsedEntriesNameTheElementsOfThatTable)
{
    CToZwLinkSet set = m_wages;
    // The caption starts with the name of the module, so with 1 here it is that of m_zw.
    set.module = 1;
    // Now two elements take their items from the same table, and each must give its own entry.
    // With element 0 as its master, the employee code is unique only together with the department,
    // hence the columns KNO3,KNO0.
    set.elements[3].itemClass = std::make_shared<CKxDep>();
    set.elements[3].tableParameter = 6;
    set.elements[3].master = 0;
    QStringList lists[4];
    // The table name is passed in lower case to show that the match does not depend on case.
    set.AddWhereUsedEntries(CKxDep().GetTableName(6).toLower(), lists[0], lists[1], lists[2], lists[3]);
    // The third field is the index of the element; the last three are the table parameter 6, the
    // property position 9 and the value 22.
    EXPECT_EQ(lists[0], (QStringList{QStringLiteral("ToZw\n601\n0\n2\n6\n9\n22"), QStringLiteral("ToZw\n601\n3\n2\n6\n9\n22")}));
    EXPECT_EQ(lists[1], (QStringList{QStringLiteral("KNO0"), QStringLiteral("KNO3,KNO0")}));
    EXPECT_EQ(lists[2].value(1), m_zw->m_strName + QStringLiteral("(应付工资)会计连接"));
    EXPECT_EQ(lists[3].value(0), QStringLiteral("LB=601"));
    // The lists are not emptied in between: a call without a match must leave the two entries
    // alone.
    set.AddWhereUsedEntries(QStringLiteral("KXDW"), lists[0], lists[1], lists[2], lists[3]);
    EXPECT_EQ(lists[0].size(), 2) << "no element takes its items from the units";
}

TEST_P(LinkTest, ASaveWhoseThirdPairFailsLeavesTheStoredDataAsItWas)
{
    ASSERT_EQ(Save(m_wages, "01", "0001", "2151"), QString());
    // Another kind's row that the third combination (02, 0001) will collide with.
    CToZwLink blocker;
    blocker.KNO[0] = QStringLiteral("02");
    blocker.KNO[3] = QStringLiteral("0001");
    blocker.ZNO = QStringLiteral("1211");
    ASSERT_TRUE(blocker.Insert(Db(), 700));
    // The index leaves out LB, so rows of different kinds can collide. The rules checked before
    // the save look at kind 601 and find nothing wrong; the error comes from the database itself.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Unique Index ToZwProbe On ToZw(KNO0,KNO3)")));
    const QString before = Links(601);
    Prompt().ExpectMessage(QStringLiteral("执行下列SQL语句时出错"));
    QString message;
    // Filled in by hand and not through Save, so that the return value and the message can be
    // checked separately.
    m_wages.link.KNO[0] = QStringLiteral("01;02");
    m_wages.link.KNO[3] = QStringLiteral("0001;0002");
    m_wages.link.ZNO = QStringLiteral("2152");
    EXPECT_FALSE(m_wages.SaveLink(Db(), &message));
    EXPECT_FALSE(message.isEmpty());
    EXPECT_EQ(Links(601), before);
    EXPECT_EQ(Tag("2151"), 22) << "the first pair's move was undone";
    EXPECT_EQ(Tag("2152"), 0);
}

// A stock-like kind: documents of table PCH0 (item in KNO, signed amount F*MY, period TT,
// voucher period VT) linked to the ledger's stock accounts.
class LinkBalanceTest : public LinkTest
{
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table PCH0(HDO Char(14),TT Char(6),DH Char(10),KNO Char(30),"
                                                 "F Long,MY Double,VT Char(6),QC Char(1))")));
        m_stock.LB = 700;
        m_stock.name = QStringLiteral("存货");
        // Position 0 matters beyond the tag: links of a kind tagged there are checked against the
        // documents made through them.
        m_stock.propertyPosition = 0;
        m_stock.propertyValue = 1;
        m_stock.elements[0].name = QStringLiteral("存货");
        m_stock.elements[0].hasItems = true;
        // Set by hand because the first link of this kind is stored only at the end of this
        // method.
        m_stock.elements[0].inUse = true;
        m_stock.elements[0].documentColumn = QStringLiteral("KNO");
        m_stock.documentTable = QStringLiteral("PCH0");
        m_stock.amountExpression = QStringLiteral("F*MY");
        m_stock.periodColumn = QStringLiteral("TT");
        m_stock.documentTextExpression = QStringLiteral("DH");
        m_stock.voucherPeriodColumn = QStringLiteral("VT");
        m_stock.openingCondition = QStringLiteral("QC='1'");
        AddUnits({{"01", "一厂"}, {"02", "二厂"}});
        // The link is public and names item A, while the documents below use A01. They count for
        // it only because a link covers the codes beneath its own.
        CToZwLink link;
        link.KNO[0] = QStringLiteral("A");
        link.ZNO = QStringLiteral("1211");
        ASSERT_TRUE(link.Insert(Db(), 700));
    }
    // F is 1, so the signed amount equals my. An empty vt stands for a document without a voucher,
    // and opening sets the QC that openingCondition asks for.
    void Document(const char* unit, const char* tt, const char* dh, double my, const char* vt, bool opening = false)
    {
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into PCH0(HDO,TT,DH,KNO,F,MY,VT,QC) Values(?,?,?,'A01',1,?,?,?)"),
                                  QString(),
                                  {LinkCode(unit), LinkCode(tt), LinkCode(dh), my, LinkCode(vt), opening ? QStringLiteral("1") : QStringLiteral("0")}));
    }
    // Posts one debit line straight to 1211, without a document, so each side of a comparison can
    // be set on its own.
    void Ledger(const char* unit, const char* tt, double my, bool yearBegin = false)
    {
        CLedgerBookContext book(Db(), 1);
        book.m_header.Clear();
        book.m_header.HDO = LinkCode(unit);
        book.m_header.TT = LinkCode(tt);
        book.m_header.CER = QStringLiteral("0001");
        book.m_line.Clear();
        book.m_line.KNO = QStringLiteral("1211");
        book.m_line.F = 1;
        book.m_line.MY = my;
        ASSERT_TRUE(book.InsertLine(1, yearBegin ? 0 : 1, 0, false));
    }

    CToZwLinkSet m_stock;
};

TEST_P(LinkBalanceTest, LinkedDocumentsAgainstTheLedgerWithinAThousandth)
{
    // Unit 01 is off by 0.0004, below the limit of 0.001, and unit 02 by 0.002, above it.
    Document("01", "200803", "R1", 1000.0004, "200803");
    Ledger("01", "200803", 1000.00);
    Document("02", "200803", "R2", 1000.002, "200803");
    Ledger("02", "200803", 1000.00);
    QString result;
    QString detail;
    EXPECT_EQ(m_stock.CompareBalances(Db(), QStringLiteral("01"), QStringLiteral("200803"), false, &result, &detail), 1);
    EXPECT_EQ(result, QStringLiteral("一致"));
    // An empty unit compares the units one by one; a single mismatch makes the whole result 0, and
    // the detail names only unit 02.
    EXPECT_EQ(m_stock.CompareBalances(Db(), QString(), QStringLiteral("200803"), false, &result, &detail), 0);
    EXPECT_EQ(result, QStringLiteral("不一致"));
    EXPECT_EQ(detail, QStringLiteral("存货月末余额与复式账对照：\n(02)二厂  不一致,如科目(1211)对应的连接,生成的凭证有误"));

    // The reasons: a document whose voucher is in another month, one without its voucher.
    Document("01", "200805", "R4", 5, "200806");
    // DiagnoseMismatch looks at the set's current link, so that has to be filled in before the
    // call.
    m_stock.link.Clear();
    m_stock.link.KNO[0] = QStringLiteral("A");
    m_stock.link.ZNO = QStringLiteral("1211");
    EXPECT_EQ(m_stock.DiagnoseMismatch(Db(), QStringLiteral("01"), QStringLiteral("200805"), false),
              QStringLiteral("单据和会计凭证所在的月份不一致，例如：200805,№R4"));
    // Balances run on from month to month: at the end of April unit 01 has 1005.0004 in documents
    // against 1000 in the ledger. R4 belongs to May and plays no part yet.
    Document("01", "200804", "R3", 5, "");
    m_stock.CompareBalances(Db(), QStringLiteral("01"), QStringLiteral("200804"), false, &result, &detail);
    EXPECT_EQ(detail, QStringLiteral("存货月末余额与复式账对照：\n(01)一厂  不一致,如科目(1211)对应的连接,"
                                     "有未做会计凭证的单据，例如：200804,№R3"));
    // A year-begin balance has no vouchers behind it, so the advice is to enter it again.
    EXPECT_EQ(m_stock.DiagnoseMismatch(Db(), QStringLiteral("01"), QStringLiteral("200801"), true),
              QStringLiteral("重新录入一个年初余额"));
}

TEST_P(LinkBalanceTest, TitlesAndInformationLines)
{
    struct Case
    {
        const char* period;
        bool begin;
        const char* title;
    };
    // December counts as the end of the year and an empty period as the latest balance; the begin
    // flag turns January into the opening of the year.
    const Case cases[] = {
        {"200812", false, "存货年末余额与复式账对照："},
        {"200801", true, "存货年初余额与复式账对照："},
        {"200805", false, "存货月末余额与复式账对照："},
        {"", false, "存货最末余额与复式账对照："},
    };
    // The ledger stays empty in this test, so each comparison fails and gives a detail text with
    // its title. The opening document is needed for the year-begin case, where otherwise both
    // sides would be zero.
    Document("01", "200801", "Q1", 7, "", true);
    Document("01", "200803", "R1", 10, "200803");
    for (const Case& c : cases) {
        QString result;
        QString detail;
        EXPECT_EQ(m_stock.CompareBalances(Db(), QStringLiteral("01"), LinkCode(c.period), c.begin, &result, &detail), 0);
        EXPECT_TRUE(detail.startsWith(LinkCode(c.title))) << c.period << ": " << detail.toStdString();
    }
    QList<CDataInfoItem> items;
    // One call gives four lines, in the order year begin, month begin, month end, latest. R1 falls
    // within March, so at the month's beginning only Q1 makes the difference.
    m_stock.ReportBalanceComparison(Db(), QStringLiteral("01"), QStringLiteral("200803"), &items);
    ASSERT_EQ(items.size(), 4);
    const char* topics[4] = {"存货年初余额与复式账对照", "存货月初余额与复式账对照", "存货月末余额与复式账对照",
                             "存货最终余额与复式账对照"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(items[i].sTopic, LinkCode(topics[i]));
        EXPECT_EQ(items[i].nImage, 0);
        EXPECT_EQ(items[i].sResult, QStringLiteral("不一致"));
    }
}

TEST_P(LinkBalanceTest, YearBeginBalancesComeFromTheOpeningDocuments)
{
    Document("01", "200801", "Q1", 300, "", true);
    Document("01", "200802", "R1", 50, "200802");
    m_stock.link.Clear();
    // Only the account is given; the codes stay empty, so the refresh covers the account as a
    // whole and, with an empty unit, goes through the units.
    m_stock.link.ZNO = QStringLiteral("1211");
    ASSERT_TRUE(m_stock.RefreshYearBeginBalances(Db(), QString()));
    // The 300 of Q1 becomes the year-begin line of unit 01. R1 is no opening document, so a sum of
    // 350 would mean that openingCondition was ignored.
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(HDO) From CWBOOK1 Where YE='0' And MY=300")), QStringLiteral("01"));
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWBOOK1 Where YE='0'")), 1)
        << "unit 02 has no opening documents";
    QString result;
    // The line just written has to satisfy the comparison at once. The detail isn't wanted here,
    // so null is passed.
    EXPECT_EQ(m_stock.CompareBalances(Db(), QStringLiteral("01"), QStringLiteral("200801"), true, &result, nullptr), 1);
}

TEST_P(LinkBalanceTest, AnAccountPostedThroughIsKeptUnlessTheDeletionIsConfirmed)
{
    // The voucher period is filled, so this document counts as already posted through the link
    // from A to 1211.
    Document("", "200803", "R1", 10, "200803");
    CToZwLinkSet set = m_stock;
    set.LoadElementUsage(Db());
    set.link.KNO[0] = QStringLiteral("A");
    set.link.ZNO = QStringLiteral("1212");
    QString message;
    // Moving the link to another account is refused outright, without a question: the existing
    // voucher was made with 1211.
    EXPECT_FALSE(set.SaveLink(Db(), &message));
    EXPECT_EQ(message, QStringLiteral("“存货：存货(A)”连接已作记账凭证！"));

    // Clearing the account means deletion, which the user may still confirm, so here the save
    // asks.
    set.link.ZNO.clear();
    Prompt().ExpectMessage(QStringLiteral("真的要删除此连接吗？"), IDNO);
    EXPECT_FALSE(set.SaveLink(Db(), &message));
    // The text of the earlier refusal must be gone: false with an empty message tells the caller
    // that the user declined and there is nothing to report.
    EXPECT_TRUE(message.isEmpty());
    EXPECT_EQ(Links(700), QStringLiteral("/A/=1211"));
    Prompt().ExpectMessage(QStringLiteral("真的要删除此连接吗？"), IDYES);
    EXPECT_TRUE(set.SaveLink(Db(), &message)) << message.toStdString();
    EXPECT_EQ(Links(700), QString());

    // A kind tagged elsewhere than position 0 never counts documents.
    CToZwLinkSet wages = m_stock;
    wages.propertyPosition = 9;
    // The posted document is still in PCH0 and matches item A, so the count of 0 is due to the
    // position alone.
    wages.link.KNO[0] = QStringLiteral("A");
    EXPECT_EQ(wages.CountLinkedDocuments(Db(), true), 0);
}

KX_INSTANTIATE_BACKENDS(LinkTest);
// Parameterized tests run only for the fixture they are instantiated with, so the derived fixture
// needs its own line; it does not repeat the tests of LinkTest.
KX_INSTANTIATE_BACKENDS(LinkBalanceTest);
