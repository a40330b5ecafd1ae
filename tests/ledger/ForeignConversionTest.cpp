// Other makers' account sets: finding them in a folder, the rules that list one unit once,
// and the conversion of a desktop set into a new book whose accounts, year-begin rows and
// vouchers come from the source. The sources are stand-ins built from the tables and
// columns the conversion reads, written in the file form the desktop reader makes.

#include "ForeignConversion.h"
#include "ForeignDesktopSource.h"
#include "ForeignSetFinder.h"
#include "ForeignSourceFiles.h"
#include "GlDataType.h"
#include "KilledHelper.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxTabArray.h"
#include "KxTabState.h"
#include "LedgerFixture.h"
#include "OperatingEnvironment.h"
#include "VoucherBook.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// A set of the product with four fixed categories named by identities, in a year folder.
bool Make7xFile(const QString& path)
{
    // The sets lie in folders such as 乙公司/2005 that do not exist yet, and the database file cannot
    // be created without them.
    QDir().mkpath(QFileInfo(path).absolutePath());
    CKxDatabase db(0);
    if (!db.CreateDatabase(path))
        return false;
    // The rows hold one instance of each special case: a department with an empty code, a project
    // listed in two columns, an account of an unlisted class, empty references in the second
    // voucher and a 13th period. Dates are day numbers: 38353 is 20050101, and 38717, 364 days
    // later, is 20051231. The doubled apostrophe is SQL for a single one.
    const char* sql[] = {
        "Create Table g_user(iuser_id Long,cuser_name Text(20))",
        "Insert Into g_user Values(7,'张三')",
        "Insert Into g_user Values(9,'李四')",
        "Create Table g_depart(idept_id Long,cdept_id Text(12),cname Text(40))",
        "Insert Into g_depart Values(1,'01','一部')",
        "Insert Into g_depart Values(2,'02','二部')",
        "Insert Into g_depart Values(3,'','无码部')",
        "Create Table g_item(citem_id Text(20),citem_name Text(40))",
        "Insert Into g_item Values('P1','工程')",
        "Create Table g_itemss(citem_id Text(20),icol Long)",
        "Insert Into g_itemss Values('P1',4)",
        "Insert Into g_itemss Values('P1',6)",
        "Create Table g_person(iperson_id Long,cperson_id Text(12),cname Text(40))",
        "Insert Into g_person Values(5,'E5','王五')",
        "Create Table g_code(nproperty Long,ccode Text(20),ccode_name Text(40),cclass Text(10))",
        "Insert Into g_code Values(1,'1001','现金','资产')",
        "Insert Into g_code Values(1,'1131','应收账款','资产')",
        "Insert Into g_code Values(1,'1002','银行','资产')",
        "Insert Into g_code Values(1,'100201','工行','资产')",
        "Insert Into g_code Values(0,'5101','收入','损益')",
        "Insert Into g_code Values(0,'9999','杂项','其他')",
        "Create Table g_accsum(ccode Text(20),nb_s Double,mb_f Double,mb Double,iperiod Long)",
        "Insert Into g_accsum Values('1001',NULL,NULL,500,1)",
        "Insert Into g_accsum Values('1002',NULL,NULL,900,1)",
        "Insert Into g_accsum Values('100201',NULL,NULL,900,1)",
        "Insert Into g_accsum Values('1131',NULL,NULL,700,1)",
        "Create Table g_accass(ccode Text(20),idept_id Long,iitem_id Long,iperson_id Long,ienter_id Long,"
        "nb_s Double,mb_f Double,mb Double,iperiod Long)",
        "Insert Into g_accass Values('1131',3,NULL,5,NULL,NULL,NULL,700,1)",
        "Create Table g_sign(csign Text(4),ctext Text(20))",
        "Insert Into g_sign Values('记','记账凭证')",
        "Create Table g_pvouch(isid Long,iperiod Long,ino_id Long,ibill_id Long,icheck_id Long,ibook_id Long,"
        "idoc Long,dbill_date Double,csign Text(4))",
        "Insert Into g_pvouch Values(1,1,1,7,9,NULL,3,38353,'记')",
        "Insert Into g_pvouch Values(2,13,1,NULL,NULL,NULL,NULL,38717,'记')",
        "Create Table g_pvouchs(isid Long,snid Long,cd_c Long,idept_id Long,iitem_id Long,iperson_id Long,"
        "ienter_id Long,namount Double,mmoney_f Double,mmoney Double,ccode Text(20),cdigest Text(60))",
        "Insert Into g_pvouchs Values(1,1,1,NULL,NULL,NULL,NULL,NULL,NULL,80,'1001','收''款')",
        "Insert Into g_pvouchs Values(1,2,0,1,NULL,5,NULL,NULL,NULL,80,'1131','收''款')",
        "Insert Into g_pvouchs Values(2,1,1,NULL,6,NULL,NULL,NULL,NULL,20,'1001','结转')",
        "Insert Into g_pvouchs Values(2,2,0,NULL,NULL,NULL,NULL,NULL,NULL,20,'5101','结转')",
    };
    // The first statement that fails ends the work, and the caller's ASSERT_TRUE then stops the
    // test before it converts half a source.
    for (const char* s : sql) {
        if (!db.Execute(QString::fromUtf8(s)))
            return false;
    }
    return true;
}

QStringList BookColumn(CKxDatabase& db, const char* sql)
{
    // QueryStringColumns fills an array of lists, one for each selected column, so a single column
    // needs an array of one. The tests join several fields with colons in the SQL, which makes
    // each row one string that can be compared at a glance.
    QStringList c[1];
    db.QueryStringColumns(QString::fromUtf8(sql), QString(), {}, c, 1);
    return c[0];
}

CForeignAccountSet Set(int kind, const char* unit, int year, const char* source = "s")
{
    // Builds a set by hand with one source and one year, so the finder's rules can be tested
    // without files. Years and sources are parallel lists that AddYear extends.
    CForeignAccountSet s;
    s.kind = kind;
    s.product = CForeignAccountSet::ProductName(kind);
    s.unitName = QString::fromUtf8(unit);
    s.AddYear(QString::fromUtf8(source), year);
    return s;
}

} // namespace

TEST(ForeignSetFinderTest, ServerSetsOfOneUnitGetDistinctNames)
{
    // A name already taken gets a 1 appended until it is free. The second A becomes A1. The third
    // finds A and then A1 taken and becomes A11, not A2.
    CForeignSetFinder f;
    for (const char* db : {"d1", "d2", "d3"})
        f.AddRenamed(Set(CForeignAccountSet::KindR9, "A", 2005, db));
    QStringList names;
    for (const CForeignAccountSet& s : f.m_sets)
        names.append(s.unitName);
    EXPECT_EQ(names, (QStringList{"A", "A1", "A11"}));
}

TEST(ForeignSetFinderTest, NumberedSetsJoinTheirUnit)
{
    // Units are matched without regard to case, and a year is taken once. The second set, a for
    // 2005, finds A with that year and is dropped together with its source, while the set for 2006
    // adds its year and source to the first.
    CForeignSetFinder f;
    f.AddJoiningUnit(Set(CForeignAccountSet::KindU8, "A", 2005, "x_001_2005"));
    f.AddJoiningUnit(Set(CForeignAccountSet::KindU8, "a", 2005, "y_001_2005"));
    f.AddJoiningUnit(Set(CForeignAccountSet::KindU8, "A", 2006, "x_001_2006"));
    ASSERT_EQ(f.m_sets.size(), 1);
    EXPECT_EQ(f.m_sets[0].years, (QList<int>{2005, 2006}));
    EXPECT_EQ(f.m_sets[0].sources, (QStringList{"x_001_2005", "x_001_2006"}));
}

TEST(ForeignSetFinderTest, DesktopSetsMergeYearsAndRowTexts)
{
    // A year the unit lacks is merged into it, but a year it already has starts another set: the
    // second 2004 file may hold different books, so it is listed as A1 and not dropped.
    CForeignSetFinder f;
    f.AddMergingYears(Set(CForeignAccountSet::KindKis, "A", 2004, "/d/a.ais"));
    f.AddMergingYears(Set(CForeignAccountSet::KindKis, "A", 2005, "/d/b.ais"));
    f.AddMergingYears(Set(CForeignAccountSet::KindKis, "A", 2004, "/d/c.ais"));
    ASSERT_EQ(f.m_sets.size(), 2);
    // The four texts are the first source, the unit, the years and the product. The mark after the
    // path tells that the set has further sources, here the file of 2005.
    EXPECT_EQ(CForeignSetFinder::RowTexts(f.m_sets[0]),
              (QStringList{"/d/a.ais…", "A", "2004、2005", "金蝶KIS"}));
    EXPECT_EQ(f.m_sets[1].unitName, QStringLiteral("A1"));
    // The same source twice shows no mark of more files.
    CForeignAccountSet same = Set(CForeignAccountSet::KindR9, "B", 2004, "db");
    same.AddYear(QStringLiteral("db"), 2005);
    EXPECT_EQ(CForeignSetFinder::RowTexts(same).value(0), QStringLiteral("db"));
}

TEST(ForeignSetFinderTest, YearFolderOfTheSeventhProduct)
{
    // The folder right above the file must be a year of four digits, so 05 and 20a5 give 0, and so
    // does 1899. The file name must be zw.mdb in upper or lower case. The unit is the folder above
    // the year, cut at its dot: B.v1 becomes B.
    struct Case
    {
        const char* path;
        int year;
        const char* unit;
    } cases[] = {
        {"/data/A/2005/ZW.MDB", 2005, "A"}, {"/data/A/2005/zw.mdb", 2005, "A"}, {"/data/A/05/ZW.MDB", 0, ""},
        {"/data/A/20a5/ZW.MDB", 0, ""},     {"/data/A/1899/ZW.MDB", 0, ""},     {"/data/A/2005/zw1.mdb", 0, ""},
        {"/data/A/2005/zw.mdx", 0, ""},     {"/data/B.v1/2006/zw.mdb", 2006, "B"},
    };
    for (const Case& c : cases) {
        QString unit;
        EXPECT_EQ(CForeignSetFinder::Parse7xPath(QString::fromUtf8(c.path), &unit), c.year) << c.path;
        // The unit has a meaning only when a year was found, so the refused paths are checked for
        // their result 0 alone.
        if (c.year) {
            EXPECT_EQ(unit, QString::fromUtf8(c.unit)) << c.path;
        }
    }
}

TEST(ForeignSetFinderTest, UnitNamesBecomeOnePlainFolder)
{
    // Separators, control characters and leading dots go, so a unit name cannot lead out of the
    // target folder: ../etc becomes etc. What is left empty, as with two dots, becomes 未命名. Double
    // quotes stay here, and it is the later path check that refuses them.
    const std::pair<const char*, const char*> cases[] = {
        {"甲公司", "甲公司"}, {"../etc", "etc"}, {"a/b\\c", "abc"}, {".hidden", "hidden"},
        {"", "未命名"},       {"..", "未命名"},  {"x\ty\n", "xy"},  {"O'Brien \"Co\"", "O'Brien \"Co\""},
    };
    for (const auto& [unit, folder] : cases)
        EXPECT_EQ(CForeignConversion::BookFolderName(QString::fromUtf8(unit)), QString::fromUtf8(folder)) << unit;
}

class ForeignConversionTest : public LedgerTest
{
protected:
    void SetUp() override
    {
        LedgerTest::SetUp();
        // GTEST_SKIP and ASSERT in the base return only from the base's SetUp. Without this check
        // the rest would go on with a fixture that is not set up.
        if (IsSkipped() || HasFatalFailure())
            return;
        InstallVoucherEngine();
        // The new files get the system tables as in the program.
        m_gl = std::make_unique<CGlDataType>();
        m_gl->Register();
        GrantRights({"0101", "0112", "0113", "0137"});
        ASSERT_TRUE(m_source.isValid());
        ASSERT_TRUE(m_target.isValid());
        m_savedYear = GetAppEnvironment().m_nPY;
    }
    void TearDown() override
    {
        // The hook is shared by all conversions of the process. Clearing it here keeps a test that
        // failed midway from breaking the years of the next one.
        CForeignConversion::YearHook() = nullptr;
        LedgerTest::TearDown();
        // The registered descriptor stays alive until the base has finished its own clean-up.
        m_gl.reset();
    }

    QString Source(const char* name) const { return m_source.filePath(QString::fromUtf8(name)); }
    // 甲公司 is the unit that a desktop source made with default settings carries, and the converter
    // names the book folder after it.
    QString Book() const { return m_target.filePath(QStringLiteral("甲公司")); }
    // The sets the desktop reader finds in the source folder.
    QList<CForeignAccountSet> Find()
    {
        // A new finder on each call, so sets found earlier do not join those found now.
        CForeignSetFinder f;
        f.FindKisAccountSets(m_source.path());
        return f.m_sets;
    }
    bool Convert(const CForeignAccountSet& set, const QString& target)
    {
        // Kind 0 and an empty connection stand for a source that is a file. The converter is made
        // anew for each call, so a second conversion starts without anything left over from the
        // first.
        CForeignConversion c(0, CKxConnectInfo());
        return c.Convert(set, target);
    }
    // A set of the years 2004 and 2005 found and converted into the target.
    void ConvertTwoYears(QList<CForeignAccountSet>* sets)
    {
        // ASSERT works only in a function that returns void, which is why the sets come back
        // through a pointer. A failure here ends this helper and not its caller, so callers ask
        // HasFatalFailure afterwards.
        ASSERT_TRUE(MakeKisFile(Source("2005.ais"), {}));
        KisSource older;
        older.year = 2004;
        ASSERT_TRUE(MakeKisFile(Source("2004.ais"), older));
        *sets = Find();
        ASSERT_EQ(sets->size(), 1);
        Prompt().ExpectMessage(QStringLiteral("转换完毕！"));
        ASSERT_TRUE(Convert(sets->first(), m_target.path()));
    }
    // A database of the test server filled by `sql`.
    template <size_t N> void MakeServerSource(KxBackendParams* p, const char* const (&sql)[N])
    {
        *p = MakeDatabaseOfKind(2);
        // The parameters go back to the caller through p, because the converter opens a connection
        // of its own to the same database. The array is taken by reference, which lets the loop
        // know its length.
        CKxDatabase* s = OpenDatabase(*p);
        ASSERT_TRUE(s);
        for (const char* q : sql)
            ASSERT_TRUE(s->Execute(QString::fromUtf8(q), QString::fromUtf8(q))) << q;
        // The filling connection is closed before the conversion opens the database.
        s->Close();
    }
    // The year 2005 of the server set in the database `p`, converted into the target.
    bool ConvertServerSet(int kind, const char* unit, const KxBackendParams& p)
    {
        // Set gives one year and a placeholder source. The list of sources is then replaced by the
        // name of the database, so it still has one entry for the one year.
        CForeignAccountSet set = Set(kind, unit, 2005);
        set.sources = QStringList{p.database};
        CForeignConversion conversion(2, ConnectInfo(p));
        return conversion.Convert(set, m_target.path());
    }
    QStringList Leftovers() const
    {
        // Hidden entries are listed too, so a working folder under a dotted name would show up as
        // a leftover.
        return QDir(m_target.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    QTemporaryDir m_source;
    QTemporaryDir m_target;
    int m_savedYear = 0;
    std::unique_ptr<CGlDataType> m_gl;
};

TEST_P(ForeignConversionTest, FinderListsAUnitOnceAndPassesOverOtherFiles)
{
    // Files a and b share the unit A with different years and become one set. File c repeats 2004
    // and becomes a second set. The others must not be listed: a year of 1800, a file without its
    // chart of accounts, plain junk and a link to a file already found.
    ASSERT_TRUE(MakeKisFile(Source("a/2004.ais"), {QStringLiteral("A"), 2004}));
    ASSERT_TRUE(MakeKisFile(Source("b/2005.ais"), {QStringLiteral("A"), 2005}));
    ASSERT_TRUE(MakeKisFile(Source("c/again.ais"), {QStringLiteral("A"), 2004}));
    ASSERT_TRUE(MakeKisFile(Source("d/old.ais"), {QStringLiteral("B"), 1800}));
    KisSource noChart{QStringLiteral("C"), 2005};
    ASSERT_TRUE(MakeKisFile(Source("e/nochart.ais"), noChart));
    {
        // The inner block closes the database by its destructor before the finder opens the same
        // file.
        CKxDatabase db(0);
        ASSERT_TRUE(db.Open(Source("e/nochart.ais")));
        ASSERT_TRUE(db.Execute(QStringLiteral("Drop Table GLAcct")));
    }
    QFile junk(Source("f/junk.ais"));
    QDir().mkpath(Source("f"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // The length is given because the text has zero bytes inside: 15 characters, three zeros and
    // 16 more make 34. Without it the write would stop at the first zero, and the file would hold
    // only the format's name.
    junk.write("Standard Jet DB\0\0\0 not a data file", 34);
    junk.close();
    // Were the link followed, the finder would meet the year 2004 of unit A a third time and list
    // one more set.
    ASSERT_TRUE(QFile::link(Source("a/2004.ais"), Source("g.ais")));

    const QList<CForeignAccountSet> sets = Find();
    ASSERT_EQ(sets.size(), 2);
    EXPECT_EQ(CForeignSetFinder::RowTexts(sets[0]),
              (QStringList{Source("a/2004.ais") + QStringLiteral("…"), "A", "2004、2005", "金蝶KIS"}));
    EXPECT_EQ(sets[1].unitName, QStringLiteral("A1"));
    EXPECT_EQ(sets[1].sources, QStringList{Source("c/again.ais")});
}

TEST_P(ForeignConversionTest, DesktopSetBecomesABookPerYear)
{
    ASSERT_TRUE(MakeKisFile(Source("2005.ais"), {}));
    KisSource older;
    // This source has the earlier year and no vouchers, so the vouchers checked below can only
    // come from the file of 2005.
    older.year = 2004;
    older.vouchers = false;
    ASSERT_TRUE(MakeKisFile(Source("2004.ais"), older));
    const QList<CForeignAccountSet> sets = Find();
    ASSERT_EQ(sets.size(), 1);
    ASSERT_EQ(sets[0].years.size(), 2);

    // The conversion starts without units, and the year in the environment is one that neither
    // source has. The check of 2011 after the conversion therefore shows that the converter gives
    // back the year it found.
    KxTabState().Units().RemoveAll();
    GetAppEnvironment().m_nPY = 2011;
    Prompt().ExpectMessage(QStringLiteral("转换完毕！"));
    // A trailing separator names the same book.
    ASSERT_TRUE(Convert(sets[0], m_target.path() + QStringLiteral("/")));
    // Checks that the expected message really was shown. The later tests with several rounds call
    // it in each round, so one round's expectation does not pass unnoticed into the next.
    Prompt().Verify();
    EXPECT_EQ(GetAppEnvironment().m_nPY, 2011);
    // The target holds the book folder and nothing else: the slash at the end made no second
    // folder, and no working folder stayed behind.
    EXPECT_EQ(Leftovers(), QStringList{QStringLiteral("甲公司")});
    EXPECT_TRUE(QFile::exists(Book() + QStringLiteral("/2004.vuz")));

    CKxDatabase book(0);
    ASSERT_TRUE(book.Open(Book() + QStringLiteral("/2005.vuz")));
    EXPECT_EQ(book.QueryStringAndCount(QStringLiteral("max(NA) From SysTab")), QStringLiteral("甲公司"));
    EXPECT_EQ(BookColumn(book, "Select rtrim(OPNO)||':'||rtrim(NA) From OPR Order By OPNO").size(), 2);
    // An item's code in the new book is the number of its group followed by its own code. Group 1
    // has a row of its own, and its items 01 and 02 become 101 and 102.
    EXPECT_EQ(BookColumn(book, "Select rtrim(KNO) From CWPRG11 Order By KNO"), (QStringList{"1", "101", "102"}));
    EXPECT_EQ(BookColumn(book, "Select rtrim(KNO)||':'||rtrim(FNO)||':'||F||':'||rtrim(CK) From CWPRG10 Order By KNO"),
              (QStringList{"1001::1:", "100101:1001:1:", "1131::1:1", "1243::1:", "2121::-1:", "5101::1:"}));
    EXPECT_EQ(BookColumn(book, "Select rtrim(NA) From CWPRG10 Where KNO='5101'"), QStringList{"未命名"});
    // Year-begin rows: the local currency of period 1, an auxiliary account only by its item,
    // the quantity of the account in period 1, nothing for an account the chart lacks.
    EXPECT_EQ(BookColumn(book, "Select rtrim(KNO)||':'||rtrim(K0)||':'||MY||':'||NU||':'||rtrim(TT) From CWBOOK1 "
                           "Where ye='0' Order By KNO"),
              (QStringList{"1001::500.0:0.0:200501", "1131:101:300.0:0.0:200501", "1243::200.0:15.0:200501",
                           "2121::-1000.0:0.0:200501"}));
    EXPECT_EQ(BookColumn(book, "Select rtrim(TT)||':'||rtrim(CER)||':'||rtrim(T)||':'||rtrim(OPP)||':'||rtrim(OPN)||':'||MK||':'||PN "
                           "From CWDIR1 Order By TT"),
              (QStringList{"200501:记0001:20050101:101:102:4:2", "200502:记0001:20050201:::0:0"}));
    EXPECT_EQ(BookColumn(book, "Select rtrim(KNO)||':'||F||':'||sum(MY) From CWBOOK1 Where ye='1' Group By KNO,F Order By KNO"),
              (QStringList{"1001:1:159.0", "1131:-1:100.0", "2121:-1:50.0"}));
    // A summary keeps its apostrophe; an empty one takes the voucher's last. The rows of a
    // second date under the same number are lines of the first voucher of that number.
    EXPECT_EQ(BookColumn(book, "Select Distinct rtrim(MRY) From CWBOOK1 Where ye='1' Order By 1"),
              (QStringList{"付款", "收'款", "重号"}));
    // The item a source line names is carried over in the same combined form, here 101.
    EXPECT_EQ(BookColumn(book, "Select Count(*) From CWBOOK1 Where ye='1' And KNO='1131' And K0='101'"), QStringList{"1"});
    EXPECT_EQ(BookColumn(book, "Select rtrim(CNO) From CERCLS Where CNO='记'"), QStringList{"记"});
}

// A category numbered 10 or more cannot be a group of the new book: its items are left out,
// its account gets no group, and its balances and lines stay on the account with their amounts
// and quantities. The closing message says which categories were left out.
TEST_P(ForeignConversionTest, CategoriesBeyondNineStayOnTheirAccountsAndAreNamedAtTheEnd)
{
    // The source is first made as in the plain conversion and then extended, so each difference in
    // the book comes from the rows added below.
    ASSERT_TRUE(MakeKisFile(Source("2005.ais"), {}));
    {
        CKxDatabase db(0);
        ASSERT_TRUE(db.Open(Source("2005.ais")));
        // Account 1133 is tied to category 12, which is too high for a group, while 1131 gets a
        // balance under 12 besides the one it already has. The day number 38412 is 20050301. In
        // the last row the credit of 30 less the debit of 0.0005 is 29.9995, which is kept as
        // 30.0.
        for (const char* sql : {
                 "Insert Into GLCls Values(15,'项目')",
                 "Insert Into GLObj Values(12,'01','超出甲',1)",
                 "Insert Into GLAcct Values(0,12,'1133','其他应收款','D','')",
                 "Insert Into GLBal Values(12,40,'1133','01','RMB',1)",
                 "Insert Into GLBal Values(12,-10,'1131','01','RMB',1)",
                 "Insert Into GLQtyBal Values(3,1,'1133',12,'01')",
                 "Insert Into GlVch Values(3,1,0,38412,'记','张三','','借出',12,2,0,60,0,'1133','01',0)",
                 "Insert Into GlVch Values(3,1,0,38412,'记','张三','','借出',0,0,0,0,60,'1001','',1)",
                 // A debit of 0.001 or less makes a credit line: the credit less that debit, kept to the cent.
                 "Insert Into GlVch Values(3,2,0,38412,'记','张三','','零头',0,0,0,0.0005,30,'2121','',0)",
             })
            ASSERT_TRUE(db.Execute(QString::fromUtf8(sql))) << sql;
    }
    const QList<CForeignAccountSet> sets = Find();
    ASSERT_EQ(sets.size(), 1);
    // The message counts and names both categories, though 15 has no items at all.
    Prompt().ExpectMessage(QStringLiteral("转换完毕！\n2005年有2个辅助核算类别的编号不在0-9之间（12、15），不能作为辅助核算组"));
    ASSERT_TRUE(Convert(sets[0], m_target.path()));
    Prompt().Verify();

    CKxDatabase book(0);
    ASSERT_TRUE(book.Open(Book() + QStringLiteral("/2005.vuz")));
    // The same three rows as in the plain conversion: neither the categories 12 and 15 nor the
    // item 超出甲 has left a row.
    EXPECT_EQ(BookColumn(book, "Select rtrim(KNO) From CWPRG11 Order By KNO"), (QStringList{"1", "101", "102"}));
    EXPECT_EQ(BookColumn(book, "Select rtrim(CK) From CWPRG10 Where KNO='1133'"), QStringList{""});
    // The auxiliary account 1131 takes no row without a group of its own; 1133 keeps its
    // balance and the item's quantity without an item code.
    EXPECT_EQ(BookColumn(book, "Select rtrim(KNO)||':'||rtrim(K0)||':'||MY||':'||NU From CWBOOK1 "
                           "Where ye='0' And KNO In ('1131','1133') Order By KNO"),
              (QStringList{"1131:101:300.0:0.0", "1133::40.0:3.0"}));
    EXPECT_EQ(BookColumn(book, "Select rtrim(KNO)||':'||rtrim(K0)||':'||F||':'||MY||':'||NU From CWBOOK1 "
                           "Where ye='1' And TT='200503' Order By KNO"),
              (QStringList{"1001::-1:60.0:0.0", "1133::1:60.0:2.0", "2121::-1:30.0:0.0"}));
}

TEST_P(ForeignConversionTest, AFailedYearKeepsNothingAndTheOldBookStays)
{
    QList<CForeignAccountSet> sets;
    ConvertTwoYears(&sets);
    // A failed ASSERT inside ConvertTwoYears returns only from that function. Without this line
    // the test would go on with an empty list of sets.
    ASSERT_FALSE(HasFatalFailure());

    // Converting again: No keeps the book as it is.
    Prompt().ExpectMessage(QStringLiteral("已存在，要删除它吗？"), IDNO);
    // With the answer No the conversion counts as not done, so Convert gives false although
    // nothing went wrong.
    EXPECT_FALSE(Convert(sets[0], m_target.path()));

    // A write that fails in the second year: nothing new is kept, the book stays whole.
    const int second = sets[0].years[1];
    // The hook is asked once a year is under way, and false makes that year count as a failed
    // write. The first year has been converted by then, so this also tests that finished years are
    // thrown away with the failed one.
    CForeignConversion::YearHook() = [second](int year) { return year != second; };
    Prompt().ExpectMessage(QStringLiteral("已存在，要删除它吗？"), IDYES);
    Prompt().ExpectMessage(QString::number(second) + QStringLiteral("：写入数据失败！"));
    // The user has agreed to the deletion, yet the old book is still there afterwards. The old
    // folder must therefore not be removed before every year of the new one has succeeded.
    EXPECT_FALSE(Convert(sets[0], m_target.path()));
    EXPECT_EQ(Leftovers(), QStringList{QStringLiteral("甲公司")});
    CKxDatabase book(0);
    ASSERT_TRUE(book.Open(Book() + QStringLiteral("/2005.vuz")));
    // Two voucher headers are what the first conversion wrote, so the book that is still there is
    // a whole one and not merely a folder of the right name.
    EXPECT_EQ(BookColumn(book, "Select Count(*) From CWDIR1"), QStringList{"2"});
    // The file is closed before the next conversion writes into the same target.
    book.Close();

    // A source that is no data file: reported, and nothing made.
    CForeignConversion::YearHook() = nullptr;
    // A new unit name keeps the question about an existing book out of this case, and a book made
    // by mistake would show as a second folder. The sources are still those of the first set, of
    // which the file of 2004 is now overwritten.
    CForeignAccountSet broken = sets[0];
    broken.unitName = QStringLiteral("乙公司");
    QFile file(Source("2004.ais"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("garbage");
    file.close();
    Prompt().ExpectMessage(QStringLiteral("打开数据文件“") + Source("2004.ais") + QStringLiteral("”失败！"));
    EXPECT_FALSE(Convert(broken, m_target.path()));
    EXPECT_EQ(Leftovers(), QStringList{QStringLiteral("甲公司")});
}

TEST_P(ForeignConversionTest, AProgramKilledInTheMiddleOfAYearLeavesTheOldBook)
{
    QList<CForeignAccountSet> sets;
    ConvertTwoYears(&sets);
    ASSERT_FALSE(HasFatalFailure());
    // The names are taken before the helper runs and compared after it was killed.
    const QStringList files = QDir(Book()).entryList(QDir::Files, QDir::Name);

    // Killed with the second year converted, not yet committed.
    const QByteArray line = KillHelperAtFirstLine(QStringLiteral(KX_FOREIGN_CONVERT_HELPER),
                                                  {m_source.path(), m_target.path(), QStringLiteral("2005")});
    // The helper prints this line when it has reached the year asked for. Without the check, a
    // helper that failed at its start would also leave the book unchanged, and the test would pass
    // without having tested anything.
    ASSERT_TRUE(line.startsWith("writing")) << line.constData();

    // Only the book's own folder is compared. What the killed process may have left beside it is
    // not judged here, as a killed process cannot tidy up.
    EXPECT_EQ(QDir(Book()).entryList(QDir::Files, QDir::Name), files);
    CKxDatabase book(0);
    ASSERT_TRUE(book.Open(Book() + QStringLiteral("/2005.vuz")));
    EXPECT_EQ(BookColumn(book, "Select Count(*) From CWDIR1"), QStringList{"2"});
    EXPECT_EQ(BookColumn(book, "Select rtrim(NA) From SysTab"), QStringList{"甲公司"});
}

TEST_P(ForeignConversionTest, SeventhProductSetBecomesABook)
{
    // The same file is made twice, and only the folder name differs. As 05 is no year of four
    // digits, the finder passes the second one over and lists a single set.
    ASSERT_TRUE(Make7xFile(Source("乙公司/2005/ZW.MDB")));
    ASSERT_TRUE(Make7xFile(Source("乙公司/05/ZW.MDB")));
    CForeignSetFinder f;
    f.Find7xAccountSets(m_source.path());
    ASSERT_EQ(f.m_sets.size(), 1);
    EXPECT_EQ(CForeignSetFinder::RowTexts(f.m_sets[0]),
              (QStringList{Source("乙公司/2005/ZW.MDB"), "乙公司", "2005", "用友7x"}));
    Prompt().ExpectMessage(QStringLiteral("转换完毕！"));
    ASSERT_TRUE(Convert(f.m_sets[0], m_target.path()));

    CKxDatabase book(0);
    ASSERT_TRUE(book.Open(m_target.filePath(QStringLiteral("乙公司/2005.vuz"))));
    // Operators get new numbers from 101 on in the order of their identities: 7 becomes 101 and 9
    // becomes 102. The vouchers name people by the old identities and have to be translated to
    // these.
    EXPECT_EQ(BookColumn(book, "Select rtrim(OPNO)||':'||rtrim(NA) From OPR Order By OPNO"),
              (QStringList{"101:张三", "102:李四"}));
    // The third department without a code, the project's identity from its greatest column.
    EXPECT_EQ(BookColumn(book, "Select rtrim(KNO)||':'||rtrim(NT) From CWPRG11 Order By KNO"),
              (QStringList{"0:", "00003:3", "001:1", "002:2", "1:", "1P1:6", "2:", "2E5:5", "3:"}));
    // Categories by their place among the choices; the use the lines make of the categories
    // (stored without trailing blanks).
    EXPECT_EQ(BookColumn(book, "Select rtrim(KNO)||':'||F||':'||substr(LB,2,1)||':'||rtrim(CK) From CWPRG10 Order By KNO"),
              (QStringList{"1001:1:0:", "1002:1:0:", "100201:1:0:", "1131:1:0:0 2", "5101:-1:5:", "9999:-1::"}));
    // Year-begin rows: accounts without sub-accounts or item balances, then the item balances.
    EXPECT_EQ(BookColumn(book, "Select rtrim(KNO)||':'||rtrim(K0)||':'||rtrim(K2)||':'||MY From CWBOOK1 "
                               "Where ye='0' Order By KNO"),
              (QStringList{"1001:::500.0", "100201:::900.0", "1131:00003:2E5:700.0"}));
    // The period of the voucher is kept apart from its date: period 13 gives 200513, while the
    // date remains 20051231. The second voucher names no maker, so that field stays empty.
    EXPECT_EQ(BookColumn(book, "Select rtrim(TT)||':'||rtrim(CER)||':'||rtrim(T)||':'||rtrim(OPP)||':'||MK||':'||PN "
                               "From CWDIR1 Order By TT"),
              (QStringList{"200501:记0001:20050101:101:4:3", "200513:记0001:20051231::0:0"}));
    // Identities in the lines turn into group and code: department 1 into 001, person 5 into 2E5.
    // The project is found by 6, the greater of its two columns 4 and 6, which gives 1P1.
    EXPECT_EQ(BookColumn(book, "Select rtrim(KNO)||':'||rtrim(K0)||':'||rtrim(K1)||':'||rtrim(K2)||':'||rtrim(MRY) "
                               "From CWBOOK1 Where ye='1' And MY<>0 Order By TT,KNO,K0"),
              (QStringList{"1001::::收'款", "1131:001::2E5:收'款", "1001::1P1::结转", "5101::::结转"}));
}

TEST_P(ForeignConversionTest, ServerSetWithFlagsAndItemClassesBecomesABook)
{
    // The sources of this kind live on a database server, so the test is skipped where none is set
    // up.
    if (!ServerConfigured(2))
        GTEST_SKIP() << "no test server";
    // Account 1122 is kept by customer, 2202 by supplier and by the item class ch, whose table
    // names its columns differently from the other classes. The last voucher carries the flag 1,
    // and the voucher before it starts with an amount of 0.0005. The flag is null in one voucher
    // and an empty string in another, and both of these must be converted.
    const char* sql[] = {
        "Create Table Code(bdept Int,bcus Int,bperson Int,bsup Int,bitem Int,bproperty Int,Ccode Varchar(20),"
        "ccode_name Varchar(40),cclass Varchar(10),cass_item Varchar(10),cmeasure Varchar(10))",
        "Insert Into Code Values(0,0,0,0,0,1,'1001','现金','资产','','')",
        "Insert Into Code Values(0,1,0,0,0,1,'1122','应收账款','资产','','')",
        "Insert Into Code Values(0,0,0,1,1,0,'2202','应付账款','负债','ch','')",
        "Insert Into Code Values(0,0,0,0,0,0,'6001','主营业务收入','损益','','吨')",
        "Create Table Department(cDepCode Varchar(12),cDepName Varchar(40))",
        "Insert Into Department Values('D1','一部')",
        "Create Table Customer(cCusCode Varchar(12),cCusName Varchar(40))",
        "Insert Into Customer Values('C1','甲客户')",
        "Create Table Vendor(cVenCode Varchar(12),cVenName Varchar(40))",
        "Insert Into Vendor Values('V1','乙供应商')",
        "Create Table Fitem(citem_class Varchar(4),citem_Name Varchar(40),ctable Varchar(40),cclasstable Varchar(40))",
        "Insert Into Fitem Values('ch','存货','Inventory','InventoryClass')",
        "Insert Into Fitem Values('00','项目','fitemss00','fitemss00class')",
        "Create Table Inventory(cInvCode Varchar(12),cInvName Varchar(40))",
        "Insert Into Inventory Values('I1','螺丝')",
        "Create Table InventoryClass(cInvCCode Varchar(12),cInvCName Varchar(40))",
        "Insert Into InventoryClass Values('01','五金')",
        "Create Table gl_accsum(nb_s Numeric(18,4),mb_f Numeric(18,2),mb Numeric(18,2),ccode Varchar(20),"
        "cbegind_c Varchar(2),iperiod Int)",
        "Insert Into gl_accsum Values(0,0,500,'1001','借',1)",
        "Insert Into gl_accsum Values(0,0,300,'1122','借',1)",
        "Create Table gl_accass(nb_s Numeric(18,4),mb_f Numeric(18,2),mb Numeric(18,2),ccode Varchar(20),"
        "cdept_id Varchar(12),ccus_id Varchar(12),cperson_id Varchar(12),csup_id Varchar(12),citem_id Varchar(12),"
        "citem_class Varchar(4),cbegind_c Varchar(2),iperiod Int)",
        "Insert Into gl_accass Values(0,0,300,'1122','','C1','','','','','借',1)",
        "Create Table dsign(Csign Varchar(4),Ctext Varchar(20))",
        "Insert Into dsign Values('记','记账凭证')",
        "Create Table gl_accvouch(iperiod Int,ino_id Int,idoc Int,dbill_date Timestamp,csign Varchar(4),"
        "cbill Varchar(20),ccheck Varchar(20),iflag Varchar(2),nd_s Numeric(18,4),nc_s Numeric(18,4),"
        "md_f Numeric(18,2),mc_f Numeric(18,2),md Numeric(18,4),mc Numeric(18,4),ccode Varchar(20),"
        "cdept_id Varchar(12),ccus_id Varchar(12),cperson_id Varchar(12),csup_id Varchar(12),"
        "citem_id Varchar(12),citem_class Varchar(4),cdigest Varchar(60))",
        "Insert Into gl_accvouch Values(3,1,2,'2005-03-10','记','张三','李四',NULL,0,0,0,0,100,0,'1001','','','','','','','收''款')",
        "Insert Into gl_accvouch Values(3,1,2,'2005-03-10','记','张三','李四',NULL,0,0,0,0,0,100,'1122','','C1','','','','','收''款')",
        "Insert Into gl_accvouch Values(3,2,NULL,'2005-03-11','记','李四',NULL,'',0,0,0,0,0.0005,0,'1001','','','','','','','零头')",
        "Insert Into gl_accvouch Values(3,2,NULL,'2005-03-11','记','李四',NULL,'',0,0,0,0,50,0,'1001','','','','','','','销售')",
        "Insert Into gl_accvouch Values(3,2,NULL,'2005-03-11','记','李四',NULL,'',0,0,0,0,0,50,'6001','','','','','','','销售')",
        "Insert Into gl_accvouch Values(3,3,NULL,'2005-03-12','记','李四',NULL,'1',0,0,0,0,9,0,'1001','','','','','','','作废')",
    };
    KxBackendParams p;
    MakeServerSource(&p, sql);
    ASSERT_FALSE(HasFatalFailure());

    Prompt().ExpectMessage(QStringLiteral("转换完毕！"));
    ASSERT_TRUE(ConvertServerSet(CForeignAccountSet::KindU8, "丙公司", p));

    CKxDatabase book(0);
    ASSERT_TRUE(book.Open(m_target.filePath(QStringLiteral("丙公司/2005.vuz"))));
    // The reviewers first, then the makers who do not review.
    EXPECT_EQ(BookColumn(book, "Select rtrim(OPNO)||':'||rtrim(NA) From OPR Order By OPNO"),
              (QStringList{"101:李四", "102:张三"}));
    // Customers and suppliers are used, departments not; the inventory class reads its own columns.
    EXPECT_EQ(BookColumn(book, "Select rtrim(KNO) From CWPRG11 Order By KNO"),
              (QStringList{"0", "0C1", "1", "1V1", "2", "201", "2I1"}));
    // Position 4 takes only group 9: the class's group is refused there.
    EXPECT_EQ(BookColumn(book, "Select rtrim(KNO)||':'||F||':'||substr(LB,2,1)||':'||rtrim(CK)||':'||rtrim(NU) "
                               "From CWPRG10 Order By KNO"),
              (QStringList{"1001:1:0::", "1122:1:0: 0:", "2202:-1:1:   1:", "6001:-1:5::吨"}));
    // The source has 300 for account 1122 twice, as the account's total and as the customer's
    // balance. Only the customer's row may come over, or the opening balance would be 600.
    EXPECT_EQ(BookColumn(book, "Select rtrim(KNO)||':'||rtrim(K1)||':'||MY From CWBOOK1 Where ye='0' Order By KNO"),
              (QStringList{"1001::500.0", "1122:0C1:300.0"}));
    // The flagged third voucher has no row, while those whose flag is null or empty have one. The
    // maker of the first is 102 and its reviewer 101, since reviewers were numbered first.
    EXPECT_EQ(BookColumn(book, "Select rtrim(TT)||':'||rtrim(CER)||':'||rtrim(T)||':'||rtrim(OPP)||':'||rtrim(OPN)||':'||MK "
                               "From CWDIR1 Order By CER"),
              (QStringList{"200503:记0001:20050310:102:101:4", "200503:记0002:20050311:101::0"}));
    // Account 1001 adds up to 150: 100 from the first voucher and 50 from the second. The line of
    // 0.0005 adds nothing to it.
    EXPECT_EQ(BookColumn(book, "Select rtrim(KNO)||':'||F||':'||rtrim(K1)||':'||sum(MY) From CWBOOK1 Where ye='1' And MY<>0 "
                               "Group By KNO,F,K1 Order By KNO,F"),
              (QStringList{"1001:1::150.0", "1122:-1:0C1:100.0", "6001:-1::50.0"}));
    // The source has two lines with this text and the book has three rows. The queries on voucher
    // lines therefore ask for MY other than 0, which keeps such extra rows out of the comparison.
    EXPECT_EQ(BookColumn(book, "Select Count(*) From CWBOOK1 Where MRY='收''款'"), QStringList{"3"});
}

// A server stand-in of the product that holds several companies in one database: the rows of
// company X and of no company are converted, those of company Y not; with the department
// question answered Yes, departments become units and each voucher is split by department.
TEST_P(ForeignConversionTest, ServerSetOfOneCompanyWithOrWithoutDepartmentUnits)
{
    if (!ServerConfigured(2))
        GTEST_SKIP() << "no test server";
    // Rows of company Y have codes, names or amounts of their own, such as 9999, E9 and 999, so
    // one that slips through is seen at once. Rows with an empty company belong to everybody and
    // must come over. Class 12 has a code too long for a group, class 6 has no items, and both are
    // left out.
    const char* sql[] = {
        "Create Table GL_Czy(ID Int,Name Varchar(20))",
        "Insert Into GL_Czy Values(2,'李四')",
        "Insert Into GL_Czy Values(1,'张三')",
        "Create Table kjqj(kjnd Char(4),kjqj Int,qsrq Char(8),zzrq Char(8))",
        "Insert Into kjqj Values('2005',1,'20041226','20050125')",
        "Insert Into kjqj Values('2004',1,'20031226','20040125')",
        "Create Table GL_Kmxx(gsdm Varchar(4),kjnd Char(4),kmdm Varchar(20),kmmc Varchar(40),kmxz Varchar(2),"
        "yefx Varchar(2),fzsm Varchar(20),fzhs Varchar(20),kmdw Varchar(10),kmbz Varchar(10))",
        "Insert Into GL_Kmxx Values('X','2005','1001','现金','0','J','','','','')",
        "Insert Into GL_Kmxx Values('','2005','1122','应收账款','0','J','',' 0, 2','','')",
        "Insert Into GL_Kmxx Values('X','2005','2202','应付账款','1','D','','S,W','吨','USD')",
        "Insert Into GL_Kmxx Values('X','2005','6001','收入','4','d','','','','')",
        "Insert Into GL_Kmxx Values('Y','2005','9999','他公司','0','J','','','','')",
        "Create Table PubBmxx(gsdm Varchar(4),kjnd Char(4),bmdm Varchar(12),bmmc Varchar(40))",
        "Insert Into PubBmxx Values('X','2005','01','一部')",
        "Insert Into PubBmxx Values('X','2005','02','二部')",
        // Projects kept under no year: read again with the empty year.
        "Create Table GL_Xmzl(gsdm Varchar(4),kjnd Char(4),xmdm Varchar(12),xmmc Varchar(40))",
        "Insert Into GL_Xmzl Values('X','','P1','工程')",
        "Create Table Pubzyxx(gsdm Varchar(4),kjnd Char(4),zydm Varchar(12),zyxm Varchar(40))",
        "Insert Into Pubzyxx Values('','2005','E1','王五')",
        "Insert Into Pubzyxx Values('Y','2005','E9','他人')",
        "Create Table GL_Fzxlb(gsdm Varchar(4),kjnd Char(4),lbdm Varchar(4),lbmc Varchar(40))",
        "Insert Into GL_Fzxlb Values('X','2005','5','合同')",
        "Insert Into GL_Fzxlb Values('X','2005','12','超长')",
        "Insert Into GL_Fzxlb Values('X','2005','6','无项')",
        "Create Table GL_Fzxzl(gsdm Varchar(4),kjnd Char(4),lbdm Varchar(4),fzdm Varchar(12),fzmc Varchar(40))",
        "Insert Into GL_Fzxzl Values('X','2005','5','C1','甲合同')",
        "Insert Into GL_Fzxzl Values('X','2005','12','C2','乙合同')",
        "Create Table PubBizh(gsdm Varchar(4),wbdm Varchar(4),wbmc Varchar(20),wbdw Varchar(10))",
        "Insert Into PubBizh Values('X','USD','美元','元')",
        "Create Table GL_YEB(gsdm Varchar(4),kjnd Char(4),kmdm Varchar(20),yeblx Char(1),ncj Numeric(18,4),"
        "ncd Numeric(18,4),fzdm0 Varchar(12),fzdm1 Varchar(12),fzdm2 Varchar(12),fzdm3 Varchar(12),"
        "fzdm4 Varchar(12),fzdm5 Varchar(12),fzdm6 Varchar(12),fzdm7 Varchar(12),fzdm8 Varchar(12),fzdm9 Varchar(12))",
        "Insert Into GL_YEB Values('X','2005','1001','B',500,0,'01','','','','','','','','','')",
        "Insert Into GL_YEB Values('X','2005','1122','B',300,0,'01','','E1','','','','','','','')",
        "Insert Into GL_YEB Values('X','2005','2202','S',0,10,'02','','','','','','','','','')",
        "Insert Into GL_YEB Values('X','2005','2202','B',0,1000,'02','','','','','','','','','')",
        "Insert Into GL_YEB Values('X','2005','8888','B',5,0,'01','','','','','','','','','')",
        "Insert Into GL_YEB Values('Y','2005','1001','B',999,0,'01','','','','','','','','','')",
        "Create Table GL_Pzlx(gsdm Varchar(4),pzlxdm Varchar(4),pzlxmc Varchar(20),pzlxjc Varchar(4))",
        "Insert Into GL_Pzlx Values('X','记','记账凭证','')",
        "Create Table GL_Pzml(gsdm Varchar(4),srID Int,shID Int,fjzs Int,Pzrq Char(8),kjqj Char(6),pzh Varchar(10),"
        "pzzy Varchar(40))",
        "Insert Into GL_Pzml Values('X',1,2,3,'20050310','200503','记0001','')",
        "Insert Into GL_Pzml Values('X',2,7,0,'20050311','200503','记 002','')",
        "Insert Into GL_Pzml Values('Y',1,2,0,'20050311','200503','记0009','')",
        "Create Table GL_Pznr(gsdm Varchar(4),kjqj Char(6),pzh Varchar(10),flh Int,sl Numeric(18,4),wbje Numeric(18,2),"
        "je Numeric(18,2),kmdm Varchar(20),bmdm Varchar(12),xmdm Varchar(12),wldm Varchar(12),fzdm5 Varchar(12),"
        "jdbz Varchar(2),zy Varchar(60))",
        "Insert Into GL_Pznr Values('X','200503','记0001',1,0,0,100,'1001','01','','','','借','收款')",
        "Insert Into GL_Pznr Values('X','200503','记0001',2,0,0,60,'1122','01','','E1','','贷','O''Brien')",
        "Insert Into GL_Pznr Values('X','200503','记0001',3,0,0,40,'1122','02','','E1','','贷','O''Brien')",
        "Insert Into GL_Pznr Values('X','200503','记 002',1,0,0,50,'1001','02','','','','借','销售')",
        "Insert Into GL_Pznr Values('X','200503','记 002',2,0,0,50,'6001','02','','','','贷','销售')",
        "Insert Into GL_Pznr Values('Y','200503','记0009',1,0,0,9,'1001','02','','','','借','他')",
        // The cashier's journal.
        "Create Table kmk(kmdm Varchar(20),kmmc Varchar(40))",
        "Insert Into kmk Values('1001','现金')",
        "Insert Into kmk Values('1002','银行')",
        "Insert Into kmk Values('100201','工行')",
        "Create Table cm_kmye(gsdm Varchar(4),kjnd Char(4),kmdm Varchar(20),yeblx Char(1),kmncj Numeric(18,2),"
        "kmncd Numeric(18,2))",
        "Insert Into cm_kmye Values('X','2005','1001','B',300,0)",
        "Insert Into cm_kmye Values('X','2005','1002','B',900,0)",
        "Insert Into cm_kmye Values('X','2005','100201','B',900,0)",
        "Insert Into cm_kmye Values('Y','2005','1001','B',7,0)",
        "Create Table CM_SFPD(gsdm Varchar(4),JE Numeric(18,2),JFKM Varchar(20),DFKM Varchar(20),ndqj Char(6),"
        "SFRQ Char(8),ZY Varchar(60),ZDR Varchar(20))",
        "Insert Into CM_SFPD Values('X',20,'1001','100201','200503','20050305','提现','李四')",
        "Insert Into CM_SFPD Values('X',30,'','1001','200503','20050306','O''Brien','无名')",
        "Insert Into CM_SFPD Values('X',0,'1001','','200503','20050307','零','李四')",
        "Insert Into CM_SFPD Values('X',5,'1001','','200403','20040307','上年','李四')",
    };
    KxBackendParams p;
    MakeServerSource(&p, sql);
    ASSERT_FALSE(HasFatalFailure());

    struct Case
    {
        int answer;
        QStringList units, aux, chart, openings, vouchers, lines;
    };
    // The same source gives two books. With No, departments are items of group 0, so 1122 is
    // opened under 001. With Yes, they become units in front of each row and 1122 is opened under
    // person 2E1. Group 0 keeps its heading but has no items. Voucher 记0001 has 100 and 60 in
    // department 01 and 40 in 02, so it becomes two headers with one number.
    const Case cases[] = {
        {IDNO,
         {},
         {"0", "001", "002", "1", "1P1", "2", "2E1", "3", "5", "5C1"},
         {"1001:1:0:::::", "1122:1:0:02::::", "2202:-1:1::1:1:吨:USD", "6001:-1:4:::::"},
         {":1001::500.0:0.0", ":1122:001:300.0:0.0", ":2202::-1000.0:-10.0"},
         {":200503:记0001:20050310:101:102:4:3", ":200503:记0002:20050311:102::0:0"},
         {":1001:1::100.0", ":1001:1::50.0", ":1122:-1:001:60.0", ":1122:-1:002:40.0", ":6001:-1::50.0"}},
        {IDYES,
         {"01:一部", "02:二部"},
         {"0", "1", "1P1", "2", "2E1", "3", "5", "5C1"},
         {"1001:1:0:::::", "1122:1:0:2::::", "2202:-1:1::1:1:吨:USD", "6001:-1:4:::::"},
         {"01:1001::500.0:0.0", "01:1122:2E1:300.0:0.0", "02:2202::-1000.0:-10.0"},
         {"01:200503:记0001:20050310:101:102:4:3", "02:200503:记0001:20050310:101:102:4:3",
          "02:200503:记0002:20050311:102::0:0"},
         {"01:1001:1::100.0", "01:1122:-1:2E1:60.0", "02:1001:1::50.0", "02:1122:-1:2E1:40.0", "02:6001:-1::50.0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer == IDYES ? "departments as units" : "departments as items");
        // The second round finds the book that the first one made and is asked about deleting it.
        // Looking at the disk, and not at the round, keeps the expectation right if the first
        // round failed.
        if (QFileInfo::exists(m_target.filePath(QStringLiteral("丁公司"))))
            Prompt().ExpectMessage(QStringLiteral("已存在，要删除它吗？"), IDYES);
        Prompt().ExpectMessage(QStringLiteral("2005年度：需要将部门核算转换成集团核算模式吗？"), c.answer, MB_ICONQUESTION);
        Prompt().ExpectMessage(QStringLiteral("转换完毕！"));
        // The number of units is noted before each round because the conversion with departments
        // as units works on the program's own unit list.
        const int units = KxTabState().Units().GetSize();
        ASSERT_TRUE(ConvertServerSet(CForeignAccountSet::KindR9, "丁公司", p));
        Prompt().Verify();
        EXPECT_EQ(KxTabState().Units().GetSize(), units) << "the unit list is given back";

        CKxDatabase book(0);
        ASSERT_TRUE(book.Open(m_target.filePath(QStringLiteral("丁公司/2005.vuz"))));
        // 李四 comes first in the source table but has the identity 2, so the numbers follow the
        // identities and not the order of the rows.
        EXPECT_EQ(BookColumn(book, "Select rtrim(OPNO)||':'||rtrim(NA) From OPR Order By OPNO"),
                  (QStringList{"101:张三", "102:李四"}));
        // The month takes its first and last day from the source, so January begins on 20041226.
        // The row of 2004 for the same month is not used.
        EXPECT_EQ(BookColumn(book, "Select rtrim(T0)||':'||rtrim(T1) From VRKMONTH Where nType=1 And YY='2005' And MM='01'"),
                  QStringList{"20041226:20050125"});
        EXPECT_EQ(BookColumn(book, "Select rtrim(KNO)||':'||rtrim(NA) From KXDW Order By KNO"), c.units);
        EXPECT_EQ(BookColumn(book, "Select rtrim(KNO) From CWPRG11 Order By KNO"), c.aux);
        EXPECT_EQ(BookColumn(book, "Select rtrim(KNO)||':'||F||':'||substr(LB,2,1)||':'||rtrim(CK)||':'||substr(LB,7,1)||':'"
                                   "||substr(LB,8,1)||':'||rtrim(NU)||':'||rtrim(WB) From CWPRG10 Order By KNO"),
                  c.chart);
        // The currency comes over with its name and unit, and the chart row of 2202 refers to it
        // by the code USD.
        EXPECT_EQ(BookColumn(book, "Select rtrim(KNO)||':'||rtrim(NA)||':'||rtrim(NU) From WBT"), QStringList{"USD:美元:元"});
        // An opening amount is the first of the two source columns less the second: 2202 has 0
        // less 1000, giving -1000, and its quantity is 0 less 10. The row of 8888 has no account
        // in the chart and is dropped, as is the 999 of company Y.
        EXPECT_EQ(BookColumn(book, "Select rtrim(HDO)||':'||rtrim(KNO)||':'||rtrim(K0)||':'||MY||':'||NU From CWBOOK1 "
                                   "Where ye='0' Order By HDO,KNO"),
                  c.openings);
        // A blank inside a voucher number becomes a zero, so 记 002 is stored as 记0002. The
        // reviewer 7 is not among the operators and is left empty.
        EXPECT_EQ(BookColumn(book, "Select rtrim(HDO)||':'||rtrim(TT)||':'||rtrim(CER)||':'||rtrim(T)||':'||rtrim(OPP)||':'"
                                   "||rtrim(OPN)||':'||MK||':'||PN From CWDIR1 Order By CER,HDO"),
                  c.vouchers);
        // Sorting by MY in falling order settles the two lines of 1001 in the first case, which
        // agree in all the other sorted columns: 100 before 50.
        EXPECT_EQ(BookColumn(book, "Select rtrim(HDO)||':'||rtrim(KNO)||':'||F||':'||rtrim(K0)||':'||MY From CWBOOK1 "
                                   "Where ye='1' And MY<>0 Order By HDO,KNO,K0,MY Desc"),
                  c.lines);
        EXPECT_EQ(BookColumn(book, "Select Distinct rtrim(MRY) From CWBOOK1 Where ye='1' And KNO='1122'"),
                  QStringList{"O'Brien"});
        // The journal: a debit on the debit account alone, the maker by name (else 101), rows
        // of no amount left out; year-begin rows of leaf accounts of company X.
        EXPECT_EQ(BookColumn(book, "Select rtrim(KNO)||':'||rtrim(FNO) From CWPRG20 Order By KNO"),
                  (QStringList{"1001:", "1002:", "100201:1002"}));
        // The payment of 20 names two accounts and gives one row, on 1001. The one of 30 has only
        // a credit account and gives a row with -1. Account 1002 has the same 900 as its
        // sub-account 100201 and gets no opening row, so the sum is not doubled.
        EXPECT_EQ(BookColumn(book, "Select ye||':'||RN||':'||rtrim(TT)||':'||rtrim(T)||':'||rtrim(KNO)||':'||F||':'||MY||':'"
                                   "||rtrim(OPNO)||':'||rtrim(MRY) From CWBOOK2 Order By ye,RN,KNO"),
                  (QStringList{"0:0:200501:20041226:1001:1:300.0:101:    年初余额",
                               "0:0:200501:20041226:100201:1:900.0:101:    年初余额",
                               "1:0:200503:20050305:1001:1:20.0:102:提现", "1:1:200503:20050306:1001:-1:30.0:101:O'Brien"}));
    }
}

// A server stand-in of the product that names everything by identities: categories by their
// number of items, items and accounts without their dots, the details' codes, and the opening
// balances and voucher lines each product rule lets through.
TEST_P(ForeignConversionTest, ServerSetWithIdentitiesAndDetailsBecomesABook)
{
    // Like the other server sources, this one needs a configured test server.
    if (!ServerConfigured(2))
        GTEST_SKIP() << "no test server";
    // The rows test what is let through: a user with identity 0, class 9 that has the most items
    // but is in no detail, balances in another currency or of another year, and a detail 99 that
    // does not exist. The quantity 0.001 of account 1002.01 is small enough to arrive as 0.0. The
    // quantity 4 of 2202 has no opening row to stand in and does not appear.
    const char* sql[] = {
        kK3UserTable,
        "Insert Into t_User Values(2,'李四')",
        "Insert Into t_User Values(1,'张三')",
        "Insert Into t_User Values(0,'系统')",
        "Create Table t_ItemClass(FItemClassID Int,FName Varchar(20))",
        "Insert Into t_ItemClass Values(1,'客户')",
        "Insert Into t_ItemClass Values(2,'项目')",
        "Insert Into t_ItemClass Values(3,'部门')",
        "Insert Into t_ItemClass Values(9,'无明细')",
        // Class 3 has the most items, then 1, then 2; class 9 is in no detail.
        "Create Table t_Item(FItemClassID Int,FItemID Int,FNumber Varchar(20),FName Varchar(40))",
        "Insert Into t_Item Values(3,31,'01','一部')",
        "Insert Into t_Item Values(3,32,'02','二部')",
        "Insert Into t_Item Values(3,33,'03','三部')",
        "Insert Into t_Item Values(1,11,'C1','甲客户')",
        "Insert Into t_Item Values(1,12,'C2','乙客户')",
        "Insert Into t_Item Values(2,21,'1.01','工程')",
        "Insert Into t_Item Values(9,91,'X','杂')",
        "Insert Into t_Item Values(9,92,'Y','杂')",
        "Insert Into t_Item Values(9,93,'Z','杂')",
        "Insert Into t_Item Values(9,94,'W','杂')",
        "Create Table t_ItemDetailV(FDetailID Int,FItemClassID Int,FItemID Int)",
        "Insert Into t_ItemDetailV Values(10,2,21)",
        "Insert Into t_ItemDetailV Values(10,1,-1)",
        "Insert Into t_ItemDetailV Values(20,3,-1)",
        "Insert Into t_ItemDetailV Values(30,3,32)",
        kK3AccountTable,
        "Insert Into t_Account Values(1,1,0,'1001','现金')",
        "Insert Into t_Account Values(1,2,0,'1002','银行')",
        "Insert Into t_Account Values(1,3,0,'1002.01','工行')",
        "Insert Into t_Account Values(1,4,10,'1122','应收账款')",
        "Insert Into t_Account Values(-1,5,0,'2202','应付账款')",
        "Insert Into t_Account Values(1,6,20,'6602','管理费用')",
        "Create Table t_QuantityBalance(FAccountID Int,FDetailID Int,FBeginQty Numeric(18,4),FYear Int,FPeriod Int)",
        "Insert Into t_QuantityBalance Values(1,0,7,2005,1)",
        "Insert Into t_QuantityBalance Values(3,0,0.001,2005,1)",
        "Insert Into t_QuantityBalance Values(5,0,4,2005,1)",
        "Create Table t_Balance(FAccountID Int,FDetailID Int,FBeginBalance Numeric(18,2),FYear Int,FPeriod Int,"
        "FCurrencyID Int)",
        "Insert Into t_Balance Values(1,0,500,2005,1,0)",
        "Insert Into t_Balance Values(1,0,80,2005,1,1)",
        "Insert Into t_Balance Values(2,0,900,2005,1,0)",
        "Insert Into t_Balance Values(3,0,900,2005,1,0)",
        "Insert Into t_Balance Values(4,10,300,2005,1,0)",
        "Insert Into t_Balance Values(4,0,77,2005,1,0)",
        "Insert Into t_Balance Values(5,30,50,2005,1,0)",
        "Insert Into t_Balance Values(6,99,20,2005,1,0)",
        "Insert Into t_Balance Values(8,0,5,2005,1,0)",
        "Insert Into t_Balance Values(1,0,111,2004,1,0)",
        kK3GroupTable,
        "Insert Into t_VoucherGroup Values(1,'记')",
        "Insert Into t_VoucherGroup Values(2,'收')",
        kK3VoucherTable,
        "Insert Into t_Voucher Values(2005,3,1,1,1,2,2,2,100,'2005-03-10','收款')",
        "Insert Into t_Voucher Values(2005,3,2,1,2,0,7,0,101,'2005-03-31 18:00:00','销售')",
        "Insert Into t_Voucher Values(2005,3,9,2,1,2,0,0,102,'2005-03-11','无类别')",
        "Insert Into t_Voucher Values(2004,3,1,1,1,2,0,0,103,'2004-03-11','上年')",
        kK3EntryTable,
        "Insert Into t_VoucherEntry Values(100,0,1,0,1,0,0,0,100,'')",
        "Insert Into t_VoucherEntry Values(100,1,4,0,0,10,0,0,100,'O''Brien')",
        "Insert Into t_VoucherEntry Values(100,2,8,0,0,0,0,0,5,'无科目')",
        "Insert Into t_VoucherEntry Values(101,0,1,0,1,0,0,0,50,'')",
        "Insert Into t_VoucherEntry Values(101,1,5,0,-1,0,0,0,50,'')",
        "Insert Into t_VoucherEntry Values(102,0,1,0,1,0,0,0,9,'')",
        "Insert Into t_VoucherEntry Values(103,0,1,0,1,0,0,0,9,'')",
    };
    KxBackendParams p;
    MakeServerSource(&p, sql);
    ASSERT_FALSE(HasFatalFailure());

    Prompt().ExpectMessage(QStringLiteral("转换完毕！"));
    ASSERT_TRUE(ConvertServerSet(CForeignAccountSet::KindK3, "戊公司", p));

    CKxDatabase book(0);
    ASSERT_TRUE(book.Open(m_target.filePath(QStringLiteral("戊公司/2005.vuz"))));
    // The user with identity 0 gets no number, so 张三 with identity 1 is the first operator.
    EXPECT_EQ(BookColumn(book, "Select rtrim(OPNO)||':'||rtrim(NA) From OPR Order By OPNO"),
              (QStringList{"101:张三", "102:李四"}));
    // The class with most items is group 0; 1.01 of the class at place 2 is 2101.
    EXPECT_EQ(BookColumn(book, "Select rtrim(KNO)||':'||rtrim(NA)||':'||rtrim(NT) From CWPRG11 Order By KNO"),
              (QStringList{"0:部门:", "001:一部:31", "002:二部:32", "003:三部:33", "1:客户:", "1C1:甲客户:11",
                           "1C2:乙客户:12", "2:项目:", "2101:工程:21"}));
    // The detail's classes by their identities: class 1 (group 1) first, then class 2 (group 2).
    EXPECT_EQ(BookColumn(book, "Select rtrim(KNO)||':'||F||':'||rtrim(CK)||':'||rtrim(NT) From CWPRG10 Order By KNO"),
              (QStringList{"1001:1::1", "1002:1::2", "100201:1::3", "1122:1:12:4", "2202:-1::5", "6602:1:0:6"}));
    // Kept: a plain account, a leaf, an auxiliary account with its detail. Left out: another
    // currency, an account with sub-accounts, an auxiliary account without a detail, a plain
    // account with one, an unknown detail's code kept as it is, an account the chart lacks.
    EXPECT_EQ(BookColumn(book, "Select rtrim(KNO)||':'||rtrim(K0)||':'||rtrim(K1)||':'||MY||':'||NU From CWBOOK1 "
                               "Where ye='0' Order By KNO"),
              (QStringList{"1001:::500.0:7.0", "100201:::900.0:0.0", "1122:1:2101:300.0:0.0", "6602:99::20.0:0.0"}));
    // The voucher of group 9 is missing because no such group exists, and so is the one of 2004. A
    // time after the date is cut off: 18:00 on the last day of March still gives 20050331. A
    // reviewer of 0 and the unknown user 7 both end as an empty field.
    EXPECT_EQ(BookColumn(book, "Select rtrim(TT)||':'||rtrim(CER)||':'||rtrim(T)||':'||rtrim(OPP)||':'||rtrim(OPN)||':'"
                               "||rtrim(OPC)||':'||MK||':'||PN From CWDIR1 Order By CER"),
              (QStringList{"200503:收0001:20050331:102:::0:0", "200503:记0001:20050310:101:102:102:4:2"}));
    // A line without a text takes that of its voucher, 收款 or 销售. The line of 5 on account 8 is
    // dropped, as the chart has no such account. In detail 10 the item -1 gives the bare group
    // number 1, and the item 1.01 gives 2101. The source marks the opposite side by 0 in one line
    // and by -1 in another, and both give -1.
    EXPECT_EQ(BookColumn(book, "Select rtrim(CER)||':'||rtrim(KNO)||':'||F||':'||rtrim(K0)||':'||rtrim(K1)||':'||MY||':'"
                               "||rtrim(MRY) From CWBOOK1 Where ye='1' And MY<>0 Order By CER,KNO"),
              (QStringList{"收0001:1001:1:::50.0:销售", "收0001:2202:-1:::50.0:销售", "记0001:1001:1:::100.0:收款",
                           "记0001:1122:-1:1:2101:100.0:O'Brien"}));
}

TEST_P(ForeignConversionTest, RefusedWithoutTargetOrRight)
{
    ASSERT_TRUE(MakeKisFile(Source("2005.ais"), {}));
    const QList<CForeignAccountSet> sets = Find();
    ASSERT_EQ(sets.size(), 1);
    Prompt().ExpectMessage(QStringLiteral("没有指定目标账套位置！"));
    // A target of blanks alone counts as none, and the refusal comes before anything is written.
    EXPECT_FALSE(Convert(sets[0], QStringLiteral("  ")));
    // A file where the book folder would go.
    QFile blocker(Book());
    // A plain file stands where the book folder has to go. It is closed at once, as its name alone
    // is the obstacle.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Prompt().ExpectMessage(QStringLiteral("已存在"));
    EXPECT_FALSE(Convert(sets[0], m_target.path()));
    // With the obstacle gone, the last refusal can only come from the rights, which the next line
    // cuts down to a single code.
    ASSERT_TRUE(QFile::remove(Book()));
    GrantRights({"0101"});
    Prompt().ExpectMessage(QString());
    EXPECT_FALSE(Convert(sets[0], m_target.path()));
    // None of the three refusals has left a folder or a file in the target.
    EXPECT_TRUE(Leftovers().isEmpty());
}

TEST_P(ForeignConversionTest, SourceWithoutVoucherTableStillConverts)
{
    KisSource k;
    // The unit name goes into a folder name and into SQL. The apostrophe would end a string in a
    // statement that does not double it, and the check of SysTab shows that the name arrives
    // whole.
    k.unit = QStringLiteral("O'Brien & Co");
    k.vouchers = false;
    ASSERT_TRUE(MakeKisFile(Source("2005.ais"), k));
    const QList<CForeignAccountSet> sets = Find();
    ASSERT_EQ(sets.size(), 1);
    Prompt().ExpectMessage(QStringLiteral("转换完毕！"));
    ASSERT_TRUE(Convert(sets[0], m_target.path()));
    CKxDatabase book(0);
    ASSERT_TRUE(book.Open(m_target.filePath(k.unit + QStringLiteral("/2005.vuz"))));
    EXPECT_EQ(book.QueryStringAndCount(QStringLiteral("max(NA) From SysTab")), k.unit);
    // A source without the voucher table gives a book with no vouchers, not a failed conversion.
    // The chart of accounts still comes over with its six accounts.
    EXPECT_EQ(BookColumn(book, "Select Count(*) From CWDIR1"), QStringList{"0"});
    EXPECT_EQ(BookColumn(book, "Select Count(*) From CWPRG10"), QStringList{"6"});
    book.Close();

    // A character that no file name may hold: the path checker's text, nothing made.
    CForeignAccountSet quoted = sets[0];
    // Double quotes pass the making of the folder name unchanged, as the test of unit names shows,
    // so this name reaches the path check and is refused there.
    quoted.unitName = QStringLiteral("\"Co\"");
    Prompt().ExpectMessage(QStringLiteral("文件名中不能含有下列字符"));
    EXPECT_FALSE(Convert(quoted, m_target.path()));
    EXPECT_EQ(Leftovers(), QStringList{k.unit});
}

// The reader copies out of a desktop file only the tables it is given: every table the stand-ins
// hold (those the converters read) must be among them, or a real file converts without them.
TEST_P(ForeignConversionTest, TheReaderCopiesEveryTableTheConvertersRead)
{
    ASSERT_TRUE(MakeKisFile(Source("kis.ais"), {}));
    ASSERT_TRUE(Make7xFile(Source("2005/ZW.MDB")));
    CKxDatabase db(0);
    ASSERT_TRUE(db.Open(Source("2005/ZW.MDB")));
    ASSERT_TRUE(db.Execute(QStringLiteral("Create Table g_enter(ienter_id Long,center_id Text(12),center_name Text(40))")));
    db.Close();
    // The casts to int give both pairs the same type, which the list needs for its elements.
    for (const auto& [kind, file] : {std::pair{int(CForeignAccountSet::KindKis), "kis.ais"},
                                     std::pair{int(CForeignAccountSet::Kind7x), "2005/ZW.MDB"}}) {
        SCOPED_TRACE(file);
        ASSERT_TRUE(db.Open(Source(file)));
        QStringList tables;
        db.ListTables(&tables);
        // One database object serves for both files, so it is closed before the next round opens
        // the other.
        db.Close();
        const QStringList copied = CForeignDesktopSource::TableNames(kind);
        for (const QString& t : tables)
            EXPECT_TRUE(copied.contains(t, Qt::CaseInsensitive)) << t.toStdString();
    }
}

// A file of the desktop-database format is read by a child program. Whatever goes wrong on the
// way (the library refusing it, the child failing or crashing, a link, a missing file), the
// year reports that its file could not be opened, no book is made and the finder passes it over.
TEST_P(ForeignConversionTest, DesktopFileTheReaderCannotReadMakesNothing)
{
    QFile desktop(Source("zw.mdb"));
    ASSERT_TRUE(desktop.open(QIODevice::WriteOnly));
    // The first 20 bytes are those of a real file of the format: four bytes, 15 characters and a
    // zero, with the length given because the first byte is a zero. The 2048 bytes that follow are
    // filler, so the file is taken for a desktop database and only the library finds it
    // unreadable.
    desktop.write(QByteArray("\0\1\0\0Standard Jet DB\0", 20) + QByteArray(2048, '\x5a'));
    desktop.close();
    QFile crash(Source("crash.sh"));
    ASSERT_TRUE(crash.open(QIODevice::WriteOnly));
    // The script sends the signal to its own process, so the parent sees a child that ended by a
    // signal and not with an exit code.
    crash.write("#!/bin/sh\nkill -SEGV $$\n");
    crash.close();
    // Without the right to execute, the script would not start at all and the case would be the
    // same as a missing reader.
    ASSERT_TRUE(crash.setPermissions(crash.permissions() | QFileDevice::ExeOwner));
    // A reader that never ends, as one hung on a file would.
    QFile hang(Source("hang.sh"));
    ASSERT_TRUE(hang.open(QIODevice::WriteOnly));
    // exec puts sleep in the place of the shell, so the process started as the reader is the one
    // that hangs. Ending it leaves no sleep running behind.
    hang.write("#!/bin/sh\nexec sleep 600\n");
    hang.close();
    ASSERT_TRUE(hang.setPermissions(hang.permissions() | QFileDevice::ExeOwner));
    ASSERT_TRUE(QFile::link(Source("zw.mdb"), Source("link.mdb")));
    QFile plain(Source("plain.mdb"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    // This file lacks the signature of the desktop format, so unlike zw.mdb it does not look like
    // such a database at all.
    plain.write("not a data file of any kind");
    plain.close();

    struct Case
    {
        const char* what;
        const char* file;
        QString reader;
        int timeLimit = 0;
    };
    // The reader is named in each case, even where the file is to be refused for another reason,
    // because the setting would otherwise carry over from the case before. The hanging script
    // sleeps 600 seconds, far beyond its limit of 300, so the test gets on only if the limit
    // works.
    const Case cases[] = {
        {"the library refuses the file", "zw.mdb", QStringLiteral(KX_MDB_READER)},
        {"the reader exits non-zero", "zw.mdb", QStringLiteral("/bin/false")},
        {"the reader crashes", "zw.mdb", Source("crash.sh")},
        {"the reader hangs past its time limit", "zw.mdb", Source("hang.sh"), 300},
        {"the reader is missing", "zw.mdb", Source("no-such-reader")},
        {"a symbolic link", "link.mdb", QStringLiteral(KX_MDB_READER)},
        {"no data file", "plain.mdb", QStringLiteral(KX_MDB_READER)},
        {"a missing file", "gone.mdb", QStringLiteral(KX_MDB_READER)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CForeignDesktopSource::SetReaderProgram(c.reader);
        CForeignDesktopSource::SetReaderTimeLimit(c.timeLimit);
        // The set is put together by hand because the finder passes over these files and would
        // give none to convert.
        CForeignAccountSet set;
        set.kind = CForeignAccountSet::KindKis;
        set.product = CForeignAccountSet::ProductName(set.kind);
        set.unitName = QStringLiteral("甲公司");
        set.AddYear(Source(c.file), 2005);
        // The message starts with the year and gives the full path, and it is the same for each
        // cause. A user with a set of many years can tell which file to look at.
        Prompt().ExpectMessage(QStringLiteral("2005：打开数据文件“") + Source(c.file) + QStringLiteral("”失败！"));
        EXPECT_FALSE(Convert(set, m_target.path()));
        Prompt().Verify();
        EXPECT_TRUE(Leftovers().isEmpty());
        // The finder runs while the same reader is still set, so it too meets the crash and the
        // time limit and must come back with an empty list.
        EXPECT_TRUE(Find().isEmpty());
    }
    // Reader and time limit are settings of the class and outlive the test. The checks in the loop
    // are EXPECT and not ASSERT, so a failed case does not keep control from reaching these lines.
    CForeignDesktopSource::SetReaderProgram(QString());
    CForeignDesktopSource::SetReaderTimeLimit(0);
}

KX_INSTANTIATE_FILE_BACKEND(ForeignConversionTest);
