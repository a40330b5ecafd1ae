// The voucher engine on every back end: its tables, the rows it reads and writes, numbering,
// the checks of a save with the year guard, the one whole-voucher save, deletion, validation,
// the category rules, and review with its cancellation.

#include "KxTransaction.h"
#include "LedgerFixture.h"
#include "OperatingEnvironment.h"
#include "ToZwLink.h"
#include "VoucherBook.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <string>
#include <utility>
#include <thread>

namespace {

// F is 1 for debit and -1 for credit. The auxiliary codes fill K from the left, and an empty
// string keeps a place free: {"302", "", "501"} sets K[0] and K[2]. The list must not be longer
// than K. The default summary is not empty because full validation refuses a blank one.
CVoucherLine Line(const char* kno, int f, double my, const char* mry = "摘要", std::initializer_list<const char*> aux = {})
{
    CVoucherLine l;
    l.KNO = QString::fromUtf8(kno);
    l.F = f;
    l.MY = my;
    l.MRY = QString::fromUtf8(mry);
    int i = 0;
    for (const char* a : aux)
        l.K[i++] = QString::fromUtf8(a);
    return l;
}

// Works on its own copy of the line. The quantity lets a line with a near-zero amount pass
// validation, which the validation table relies on.
CVoucherLine WithQuantity(CVoucherLine l)
{
    l.NU = 2;
    return l;
}

} // namespace

TEST(VoucherRecordTest, NumbersKeysAndSourceDocuments)
{
    CVoucherHeader h;
    // A number made of digits alone has no category word, and neither has an empty one; the word
    // is whatever stands before the digits.
    EXPECT_EQ(h.GetClassCode(QStringLiteral("1234")), QString());
    EXPECT_EQ(h.GetClassCode(), QString());
    EXPECT_EQ(h.GetClassCode(QStringLiteral("记0012")), QStringLiteral("记"));
    EXPECT_EQ(h.GetSequenceText(QStringLiteral("12")), QStringLiteral("12"));
    // The blank after the word is dropped and the sequence is brought to exactly four digits: 7
    // becomes 0007, and 12345 keeps its last four as 2345. SetNumber does not refuse a zero; the
    // check before saving does.
    h.SetNumber(QStringLiteral("转 "), QStringLiteral("7"));
    EXPECT_EQ(h.CER, QStringLiteral("转0007"));
    h.SetNumber(QStringLiteral("转"), QStringLiteral("12345"));
    EXPECT_EQ(h.CER, QStringLiteral("转2345"));
    h.SetNumber(QStringLiteral("转"), QStringLiteral("0"));
    EXPECT_EQ(h.CER, QStringLiteral("转0000"));

    KxContext().SetUnitCode(QStringLiteral("01"));
    // The key holds the month and the number, with the year given separately; an optional third
    // part names the unit, here 0102.
    CVoucherHeader k = CVoucherHeader::FromVoucherKey(QStringLiteral("2008"), QStringLiteral("03_记0001"));
    EXPECT_EQ(k.TT, QStringLiteral("200803"));
    EXPECT_EQ(k.CER, QStringLiteral("记0001"));
    k = CVoucherHeader::FromVoucherKey(QStringLiteral("2008"), QStringLiteral("03_记0001_0102"));
    EXPECT_EQ(k.HDO, QStringLiteral("0102"));
    // The context is shared by the whole process, so the unit must be cleared or later tests would
    // run inside unit 01.
    KxContext().SetUnitCode(QString());

    // With LY 1 the first two digits of the stored text stand for a document word: 11 gives 转支, 20
    // gives 收 and 30 gives 现进, so 1118 is shown as 转支18. An unknown pair such as 70, or LY 0,
    // leaves the text as it is.
    const struct
    {
        int ly;
        const char* stored;
        const char* shown;
    } docs[] = {{1, "1118", "转支18"}, {1, "2003", "收03"}, {1, "7001", "7001"}, {0, "1118", "1118"}, {1, "3012", "现进12"}};
    for (const auto& c : docs) {
        CVoucherHeader d;
        d.LY = c.ly;
        d.DH = QString::fromUtf8(c.stored);
        EXPECT_EQ(d.DecodeSourceDocument(), QString::fromUtf8(c.shown)) << c.stored;
    }
    CVoucherHeader e;
    e.LY = 1;
    e.DH = QStringLiteral("现进123");
    // Encoding is the reverse and does not limit the digits after the word: 现进123 becomes 30
    // followed by 123.
    EXPECT_EQ(e.EncodeSourceDocument(), QStringLiteral("30123"));
}

TEST(VoucherRecordTest, LineOperations)
{
    CVoucherLine blank;
    EXPECT_EQ(blank.F, 0);
    EXPECT_EQ(blank.YE, 1);
    EXPECT_EQ(blank.JC, 0);
    EXPECT_EQ(blank.DZ, 0);
    blank.KNO = QStringLiteral("1001");
    blank.K[2] = QStringLiteral("3");
    EXPECT_TRUE(blank.IsBlank()) << "an account and a one-character code only";
    // Even a summary of one space counts as content, whereas an account with a single-character
    // auxiliary code does not.
    blank.MRY = QStringLiteral(" ");
    EXPECT_FALSE(blank.IsBlank());

    CVoucherLine key;
    key.KNO = QStringLiteral("1002");
    // The key matches by the start of the account code, so 1002 takes in 100201 but not 2002.
    // Fields left empty in the key set no condition.
    EXPECT_TRUE(Line("100201", 1, 0).MatchesKey(key));
    EXPECT_FALSE(Line("2002", 1, 0).MatchesKey(key));

    CVoucherLine debit = Line("1001", 1, 80);
    // The sign comes from F, so a credit of 50 added to a debit of 80 leaves 30.
    debit.AddSigned(Line("1001", -1, 50));
    EXPECT_DOUBLE_EQ(debit.MY, 30);

    // In the C++ literal a backslash is written twice, so the first text reads 1002, two
    // backslashes, A1. The empty first code keeps its separator, while empty codes at the end are
    // dropped, as in the 1131 case.
    EXPECT_EQ(Line("1002", 1, 0, "", {"", "A1"}).GetKeyText(), QStringLiteral("1002\\\\A1"));
    EXPECT_EQ(Line("1131", 1, 0, "", {"302"}).GetKeyText(), QStringLiteral("1131\\302"));

    CVoucherLine negative = Line("1001", 1, -5);
    // A negative amount moves to the other side: debit -5 becomes credit 5, which leaves the
    // signed value the same.
    negative.NormalizeDirection();
    EXPECT_EQ(negative.F, -1);
    EXPECT_DOUBLE_EQ(negative.MY, 5);
}

class VoucherEngineTest : public LedgerTest
{
protected:
    void SetUp() override
    {
        LedgerTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The first two digits are the book, the last two the right. The tests depend on the
        // split: with 0113 alone saving and deleting are refused, and with 0112 alone reviewing
        // is.
        GrantRights({"0101", "0105", "0112", "0113", "0205", "0212", "0213"});
        // The stand-in made its own minimal tables; the engine's are built here.
        for (const char* t : {"CWBOOK1", "CWDIR1", "CWBOOKC", "CWBOOK2", "CWDIR2", "CERCLS", "CWBZ", "AUTDIR", "AUTCER"}) {
            // CreateVoucherTables leaves an existing table as it is, so the minimal tables must go
            // first or the engine would work on their columns.
            if (Db()->TableExists(QString::fromLatin1(t))) {
                ASSERT_TRUE(Db()->DropTables(QString::fromLatin1(t)));
            }
        }
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table SysTab(PY Long,MM Long)")));
        // PY is the ledger year and MM the last closed month; 0 means that no month of 2008 is
        // closed yet.
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into SysTab(PY,MM) Values(2008,0)")));
        // The environment is a reference to one object shared by the process, so the values are
        // saved before they are changed and put back in TearDown.
        COperatingEnvironment& env = GetAppEnvironment();
        m_savedYear = env.m_nPY;
        m_savedKind = env.m_nKind;
        m_savedBookDir = env.m_strBookDir;
        env.m_nPY = 2008;
        env.m_nKind = 0;
        // The year guard looks in this directory for the next year's data file. An empty temporary
        // directory means there is none until a test creates it.
        env.m_strBookDir = m_bookDir.path();
        for (int book : {1, 2}) {
            CLedgerBookContext ctx(Db(), book);
            ASSERT_TRUE(ctx.CreateVoucherTables());
            ASSERT_TRUE(ctx.CreateTemplateTables());
            ASSERT_TRUE(ctx.InitCarryOverFlags());
        }
        // 记 is inserted first, yet numbering falls back to 收 for an unknown word, so the first
        // category is not decided by the order of insertion.
        for (const char* w : {"记", "收"})
            ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into CERCLS(CNO,NA) Values(?,?)"), QString(),
                                      {QString::fromUtf8(w), QString::fromUtf8(w)}));
        Store(Account(1, "1001", "现金"));
        Store(Account(1, "1002", "银行存款"));
        Store(Account(1, "100201", "工行"), "1002");
        // The text "3 5" gives the auxiliary classes by position: class 3 belongs in K[0], nothing
        // in K[1] and class 5 in K[2]. Detail lines of 1131 must fill exactly these places.
        Store(Account(1, "1131", "应收账款", "", "3 5"));
        Store(Account(1, "5101", "收入"));
        Store(Account(2, "101", "现金"));
        // Book -1 holds the auxiliary items shared by both books. The first digit is the class and
        // the rest the item, so 302 is item 02 of class 3, and messages show it without the class
        // digit.
        Store(Account(-1, "3", "客户"));
        Store(Account(-1, "301", "甲"), "3");
        Store(Account(-1, "302", "乙"), "3");
        Store(Account(-1, "5", "项目"));
        Store(Account(-1, "501", "一号"), "5");
        Store(Account(-1, "502", "二号"), "5");
        // This child keeps 502 from being a leaf, just as 100201 does for 1002; validation refuses
        // both parents.
        Store(Account(-1, "50201", "二号一"), "502");
    }
    void TearDown() override
    {
        // The kind stays at -1 until SetUp has saved the environment. When SetUp returned early
        // there is nothing to restore, and writing the defaults back would damage the shared
        // object.
        if (m_savedKind >= 0) {
            COperatingEnvironment& env = GetAppEnvironment();
            env.m_nPY = m_savedYear;
            env.m_nKind = m_savedKind;
            env.m_strBookDir = m_savedBookDir;
            env.m_nMM = 0;
        }
        LedgerTest::TearDown();
    }

    void SetClosedMonth(int mm)
    {
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Update SysTab Set MM=?"), QString(), QVariantList{mm}));
    }
    void SetLedgerParamValue(int module, int index, int value)
    {
        // The module number is the book. Index 0 switches numbering from monthly to yearly, and
        // index 1 lets an operator review his own vouchers; both are off unless a test sets them.
        QString message;
        ASSERT_TRUE(SetLedgerParam(Db(), module, index, value, &message)) << message.toStdString();
    }
    // A directory row written as a stored voucher, without checks.
    void Stored(int book, const char* unit, const char* tt, const char* cer, const char* t = "20080315",
                const char* maker = "101")
    {
        CLedgerBookContext ctx(Db(), book);
        ctx.m_header.Clear();
        ctx.m_header.HDO = QString::fromUtf8(unit);
        ctx.m_header.TT = QString::fromUtf8(tt);
        ctx.m_header.CER = QString::fromUtf8(cer);
        ctx.m_header.T = QString::fromUtf8(t);
        ctx.m_header.OPP = QString::fromUtf8(maker);
        ASSERT_TRUE(ctx.InsertHeader());
    }
    // A new voucher saved through the one save call; the message of a refusal.
    QString Save(CLedgerBookContext& ctx, const char* tt, const char* cer, const char* t,
                 const QList<CVoucherLine>& lines, const QList<CVoucherLine>& cash = {})
    {
        ctx.m_header.Clear();
        ctx.m_header.TT = QString::fromUtf8(tt);
        ctx.m_header.CER = QString::fromUtf8(cer);
        ctx.m_header.T = QString::fromUtf8(t);
        // The current operator becomes the maker, which later decides who may change, delete or
        // review the voucher.
        ctx.m_header.OPP = KxContext().GetOperatorCode();
        if (ctx.GetBook() == 2)
            ctx.m_header.bz = 2; // a bill
        QString message;
        return ctx.SaveVoucher(true, QString(), QString(), lines, cash, &message) ? QString() : message;
    }
    // Both accounts are leaves without auxiliary classes and the sides are equal, so this pair
    // passes full validation.
    QList<CVoucherLine> Balanced() { return {Line("1001", 1, 100), Line("5101", -1, 100)}; }

    QTemporaryDir m_bookDir;
    int m_savedYear = 0;
    int m_savedKind = -1;
    QString m_savedBookDir;
};

TEST_P(VoucherEngineTest, TablesPerBookAndASecondRunChangesNothing)
{
    EXPECT_TRUE(Db()->TableExists(QStringLiteral("CWBOOK2")));
    EXPECT_TRUE(Db()->TableExists(QStringLiteral("CWDIR2")));
    EXPECT_TRUE(Db()->TableExists(QStringLiteral("CWBOOKC")));
    EXPECT_TRUE(Db()->TableExists(QStringLiteral("CWBZ")));
    // Book 2 alone: neither the cash-flow lines nor the categories.
    ASSERT_TRUE(Db()->DropTables(QStringLiteral("CWBOOKC")));
    ASSERT_TRUE(Db()->DropTables(QStringLiteral("CERCLS")));
    CLedgerBookContext two(Db(), 2);
    ASSERT_TRUE(two.CreateVoucherTables());
    EXPECT_FALSE(Db()->TableExists(QStringLiteral("CWBOOKC")));
    EXPECT_FALSE(Db()->TableExists(QStringLiteral("CERCLS")));
    Stored(2, "", "200803", "0001");
    ASSERT_TRUE(two.CreateVoucherTables());
    ASSERT_TRUE(two.CreateTemplateTables());
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWDIR2")), 1) << "the second run keeps the rows";
    CLedgerBookContext one(Db(), 1);
    // SetUp has already set the flags for both books; one more run for book 1 must still leave two
    // rows.
    ASSERT_TRUE(one.InitCarryOverFlags());
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWBZ")), 2);
}

TEST_P(VoucherEngineTest, TheHeaderOfANumberIsTheUnitsOwnElseThePublicOne)
{
    // One number held by the public book and two units, another by one unit alone.
    Stored(1, "", "200803", "记0001", "20080301", "101");
    Stored(1, "01", "200803", "记0001", "20080302", "102");
    Stored(1, "02", "200803", "记0001", "20080303", "103");
    Stored(1, "02", "200803", "记0002", "20080304", "104");
    // Unit 03 has no 记0001 of its own and gets the public one. 记0002 belongs to unit 02 alone, so
    // neither unit 01 nor the public view finds it: the fallback goes to the public book and not
    // to another unit.
    const struct
    {
        const char* unit;
        const char* number;
        const char* maker; // of the header read; null: none is found and the header is left as it was
        const char* hdo;
    } cases[] = {
        {"01", "记0001", "102", "01"}, {"02", "记0001", "103", "02"}, {"03", "记0001", "101", ""},
        {"", "记0001", "101", ""},     {"02", "记0002", "104", "02"}, {"01", "记0002", nullptr, nullptr},
        {"", "记0002", nullptr, nullptr}, {"01", "记0003", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.unit) + " " + c.number);
        CVoucherBook book(Db(), 1);
        book.m_header.OPP = QStringLiteral("before");
        const QString unit = QString::fromUtf8(c.unit);
        CVoucherHeader read;
        read.OPP = QStringLiteral("untouched");
        bool ok = false;
        // The return value is the number of headers found and ok reports whether the query worked,
        // so a voucher that does not exist still gives ok with 0.
        const int found = book.LoadVoucherHeader(&unit, QStringLiteral("200803"), QString::fromUtf8(c.number), &read, &ok);
        EXPECT_TRUE(ok);
        if (!c.maker) {
            EXPECT_EQ(found, 0);
            EXPECT_EQ(read.OPP, QStringLiteral("untouched"));
            EXPECT_EQ(book.m_header.OPP, QStringLiteral("before"));
            continue;
        }
        ASSERT_EQ(found, 1);
        EXPECT_EQ(read.OPP, QString::fromUtf8(c.maker));
        EXPECT_EQ(read.HDO, QString::fromUtf8(c.hdo));
        // A hit fills the book's own header as well as the caller's; a miss must leave both alone,
        // which the marker texts prove.
        EXPECT_EQ(book.m_header.OPP, QString::fromUtf8(c.maker));
    }
}

TEST_P(VoucherEngineTest, LinesAreWrittenBoundAndRoundedAndReadBack)
{
    CLedgerBookContext ctx(Db(), 1);
    ctx.m_header.Clear();
    ctx.m_header.TT = QStringLiteral("200803");
    ctx.m_header.CER = QStringLiteral("记0001");
    ctx.m_header.T = QStringLiteral("20080301");
    // The apostrophe would end a quoted SQL string and %1 would be taken by a text substitution,
    // so this summary survives only as a bound value. The amount and quantity have more decimals
    // than are kept: 12.3456 is stored as 12.35 and 1.23456789 as 1.234568.
    ctx.m_line = Line("1001", 1, 12.3456, "O'Brien %1 付款");
    ctx.m_line.NU = 1.23456789;
    ASSERT_TRUE(ctx.InsertLine(1, 1, 0, false));
    // Written directly to get a blank mark and a ye of 0, which differs from the 1 of a fresh
    // line; reading must take the stored values instead of keeping defaults.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into CWBOOK1(TT,CER,KNO,MK,ye,jc,F,MY,NU,WB) "
                                             "Values('200803','记0002','1001',' ','0','0',1,0,0,0)")));
    // This line must disappear even though the next query finds nothing. Otherwise a caller could
    // take the lines of an earlier voucher for those of the one just asked for.
    ctx.m_lines.append(Line("x", 1, 1));
    ASSERT_EQ(ctx.LoadVoucherRows(QStringLiteral("Where CER=?"), QString(), false, {QStringLiteral("记9999")}), 0);
    EXPECT_TRUE(ctx.m_lines.isEmpty());
    ASSERT_EQ(ctx.LoadVoucherRows(QStringLiteral("Where TT=?"), QStringLiteral("Order By CER"), false,
                                  {QStringLiteral("200803")}),
              2);
    EXPECT_EQ(ctx.m_lines[0].MRY, QStringLiteral("O'Brien %1 付款")) << "stored as typed";
    EXPECT_NEAR(ctx.m_lines[0].MY, 12.35, 1e-9);
    EXPECT_NEAR(ctx.m_lines[0].NU, 1.234568, 1e-9);
    EXPECT_EQ(ctx.m_lines[1].YE, 0);
    EXPECT_EQ(ctx.m_headers[1].MK, 0) << "a blank mark reads as 0";

    ctx.m_lines.append(Line("kept", 1, 1));
    Stored(1, "", "200803", "记0001");
    // InsertLine wrote no directory row, so the one stored just above is the only one found. The
    // lines in memory are the two read before and the extra one, and this call does not touch
    // them.
    ASSERT_EQ(ctx.LoadVouchers(QStringLiteral("Where TT=?"), QString(), {QStringLiteral("200803")}), 1);
    EXPECT_EQ(ctx.m_lines.size(), 3) << "reading the directory leaves the lines";
}

TEST_P(VoucherEngineTest, NumberingByGapOrMaximumMonthlyOrYearly)
{
    // Unit 01 holds 1, 2 and 4 in March. The three rows after them are decoys that each differ in
    // one respect, month, word or unit, and would wrongly fill the gap at 3 if that respect were
    // ignored.
    for (const char* cer : {"记0001", "记0002", "记0004"})
        Stored(1, "01", "200803", cer);
    Stored(1, "01", "200802", "记0003");
    Stored(1, "01", "200803", "收0003");
    Stored(1, "02", "200803", "记0003");
    CLedgerBookContext ctx(Db(), 1);
    const QString unit = QStringLiteral("01");
    // With false the first free number is taken, here 3. With true, as in the next line, the
    // highest plus one is taken, so 4 leads to 5.
    EXPECT_EQ(ctx.GetNewVoucherNumber(false, QStringLiteral("记"), QStringLiteral("200803"), &unit), QStringLiteral("记0003"));
    EXPECT_EQ(ctx.GetNewVoucherNumber(true, QStringLiteral("记"), QStringLiteral("200803"), &unit), QStringLiteral("记0005"));
    EXPECT_EQ(ctx.GetNewVoucherNumber(false, QStringLiteral("转"), QStringLiteral("200804"), &unit), QStringLiteral("收0001"))
        << "a word not in the categories takes the first one";

    SetLedgerParamValue(1, 0, 1);
    // Yearly numbering ignores the month asked for: December has no vouchers, but March holds 1, 2
    // and 4 and February 3, so 5 is the first free number.
    EXPECT_EQ(ctx.GetNewVoucherNumber(false, QStringLiteral("记"), QStringLiteral("200812"), &unit), QStringLiteral("记0005"))
        << "the year's numbers run together: 0001-0004 with 0003 of February";
    SetLedgerParamValue(1, 0, 0);

    Stored(1, "", "200803", "记0003");
    const QString other = QStringLiteral("02");
    // Public vouchers count for every unit, other units' do not. Unit 02 therefore sees the number
    // 3 alone, and 1 is still free.
    EXPECT_EQ(ctx.GetNewVoucherNumber(false, QStringLiteral("记"), QStringLiteral("200803"), &other), QStringLiteral("记0001"))
        << "unit 02 sees its own 记0003 and the public one, not unit 01's";
    Stored(1, "01", "200803", "记0003");
    EXPECT_EQ(ctx.GetNewVoucherNumber(true, QStringLiteral("记"), QStringLiteral("200803"), &unit), QStringLiteral("记0005"));

    CLedgerBookContext bills(Db(), 2);
    // Book 2 has no category words, so the word passed in is ignored and the plain number 0001
    // comes back.
    EXPECT_EQ(bills.GetNewVoucherNumber(false, QStringLiteral("记"), QStringLiteral("200803"), &unit), QStringLiteral("0001"));
}

TEST_P(VoucherEngineTest, SaveChecksEachMessageAndTheYearGuard)
{
    Stored(1, "", "200803", "记0001", "20080302");
    Stored(1, "", "200803", "记0003", "20080310");
    SetClosedMonth(2);
    // The ledger year is 2008: the year before and two years ahead are out of range, while 2009 is
    // accepted as long as it has no data file. Numbers must follow the dates: with 0001 on 2 March
    // and 0003 on 10 March, 0002 fits on the 5th but not on the 1st or the 12th.
    const struct
    {
        const char* tt;
        const char* cer;
        const char* t;
        int bz;
        const char* message;
    } cases[] = {
        {"200703", "记0002", "20070305", 0, "凭证时间：“200703”超界！"},
        {"201003", "记0002", "20100305", 0, "凭证时间：“201003”超界！"},
        {"200802", "记0002", "20080205", 0, "本月已作月结！"},
        {"200803", "记0003", "20080310", 0, "凭证号重复！"},
        {"200803", "0007", "20080305", 0, "凭证分类字不存在！"},
        {"200803", "记00A7", "20080305", 0, "凭证序号不正确(位数不符、不完全是数字或是零)！"},
        {"200803", "记0000", "20080305", 0, "凭证序号不正确(位数不符、不完全是数字或是零)！"},
        {"200803", "记0002", "20080305", 7, "凭证标志数未被定义！"},
        {"200803", "记0002", "20080301", 0, "在2008年03月01日之后的凭证号最小的是“记0001”，此凭证的凭证号应在此之前！"},
        {"200803", "记0002", "20080312", 0, "在2008年03月12日之前的凭证号已排到“记0003”，此凭证的凭证号应在此之后！"},
        {"200803", "记0002", "20080305", 0, ""},
        {"200901", "记0001", "20090105", 0, ""},
    };
    for (const auto& c : cases) {
        CLedgerBookContext ctx(Db(), 1);
        ctx.m_header.Clear();
        ctx.m_header.TT = QString::fromUtf8(c.tt);
        ctx.m_header.CER = QString::fromUtf8(c.cer);
        ctx.m_header.T = QString::fromUtf8(c.t);
        ctx.m_header.bz = c.bz;
        QString message;
        const bool ok = ctx.CheckVoucherBeforeSave(false, &message);
        EXPECT_EQ(message, QString::fromUtf8(c.message)) << c.cer << " " << c.t;
        // The result and the message must agree: success leaves an empty message, even when the
        // same check has just refused another voucher.
        EXPECT_EQ(ok, message.isEmpty());
    }
    // With the next year's data file present, that year's vouchers stay out.
    QFile next(QDir(m_bookDir.path()).filePath(QStringLiteral("2009.vuz")));
    // An empty file is enough, as the guard goes by its existence and the content plays no part
    // here.
    ASSERT_TRUE(next.open(QIODevice::WriteOnly));
    next.close();
    CLedgerBookContext ctx(Db(), 1);
    ctx.m_header.Clear();
    ctx.m_header.TT = QStringLiteral("200901");
    ctx.m_header.CER = QStringLiteral("记0001");
    ctx.m_header.T = QStringLiteral("20090105");
    QString message;
    EXPECT_FALSE(ctx.CheckVoucherBeforeSave(false, &message));
    EXPECT_TRUE(message.startsWith(QStringLiteral("2009年度的数据文件已经存在，"))) << message.toStdString();
    // The file of 2009 closes that year only; vouchers of the ledger's own year can still be
    // edited.
    EXPECT_TRUE(CanEditYearData(QStringLiteral("2008"), &message));
}

// The number and neighbour checks look only at the vouchers of the number's scope: the
// voucher's unit with the public ones (every unit for a public voucher), the month or, under
// yearly numbering, the year; bills have no category word, and a book without categories
// takes plain numbers.
TEST_P(VoucherEngineTest, SaveChecksReadTheNumbersOfTheUnitsAndPeriodsInScope)
{
    Stored(1, "01", "200803", "记0003", "20080310");
    Stored(1, "", "200803", "记0005", "20080320");
    Stored(1, "01", "200802", "记0007", "20080220");
    Stored(2, "", "200803", "0004", "20080310");
    // Unit 02 sees just the public 0005 of 20 March: its 0003 of 12 March is free, but 0006 on
    // that day would put a higher number before it. Unit 01 also sees its own 0003. With yearly
    // numbering the 0007 of 20 February joins in, so 0006 on 25 March is refused for unit 01 and
    // still allowed for unit 02.
    const struct
    {
        int book;
        bool yearly;
        const char* unit;
        const char* cer;
        const char* t;
        const char* message; // its start
    } cases[] = {
        {1, false, "02", "记0003", "20080312", ""},
        {1, false, "01", "记0003", "20080312", "凭证号重复！"},
        {1, false, "", "记0003", "20080312", "凭证号重复！"},
        {1, false, "02", "记0006", "20080312", "在2008年03月12日之后的凭证号最小的是“记0005”"},
        {1, false, "02", "记0002", "20080315", ""},
        {1, false, "01", "记0002", "20080315", "在2008年03月15日之前的凭证号已排到“记0003”"},
        {1, false, "01", "记0006", "20080325", ""},
        {1, true, "01", "记0007", "20080325", "凭证号重复！"},
        {1, true, "01", "记0006", "20080325", "在2008年03月25日之前的凭证号已排到“记0007”"},
        {1, true, "02", "记0006", "20080325", ""},
        {2, false, "", "0004", "20080312", "凭证号重复！"},
        {2, false, "", "0005", "20080312", ""},
        {2, false, "", "0003", "20080312", "在2008年03月12日之前的凭证号已排到“0004”"},
    };
    for (const auto& c : cases) {
        // The parameter is stored in the database and outlives the case, so it is set both ways
        // and not only switched on.
        SetLedgerParamValue(1, 0, c.yearly ? 1 : 0);
        CLedgerBookContext ctx(Db(), c.book);
        ctx.m_header.Clear();
        ctx.m_header.HDO = QString::fromUtf8(c.unit);
        ctx.m_header.TT = QStringLiteral("200803");
        ctx.m_header.CER = QString::fromUtf8(c.cer);
        ctx.m_header.T = QString::fromUtf8(c.t);
        QString message;
        const bool ok = ctx.CheckVoucherBeforeSave(false, &message);
        const QString expected = QString::fromUtf8(c.message);
        EXPECT_EQ(ok, expected.isEmpty()) << c.book << " " << c.unit << " " << c.cer << " " << message.toStdString();
        // The table gives only the start of a message. Any text starts with an empty string, so a
        // case that expects success has to test for an empty message separately.
        EXPECT_TRUE(expected.isEmpty() ? message.isEmpty() : message.startsWith(expected))
            << c.book << " " << c.unit << " " << c.cer << " " << message.toStdString();
    }
    // Numbered by the year, with the parameters unreadable: the number's scope is unknown, so
    // the check refuses rather than take the month (where 记0007 would be free).
    SetLedgerParamValue(1, 0, 1);
    // With its table gone the parameter cannot be read. The check and the request for a new number
    // each fail on their own read, hence the two expected messages.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Alter Table SYSCSTAB Rename To SYSCSTAB_AWAY")));
    Prompt().ExpectMessage(QStringLiteral("执行下列SQL语句时出错"), IDOK);
    Prompt().ExpectMessage(QStringLiteral("执行下列SQL语句时出错"), IDOK);
    {
        CLedgerBookContext ctx(Db(), 1);
        ctx.m_header.Clear();
        ctx.m_header.HDO = QStringLiteral("01");
        ctx.m_header.TT = QStringLiteral("200803");
        ctx.m_header.CER = QStringLiteral("记0007");
        ctx.m_header.T = QStringLiteral("20080325");
        QString message;
        EXPECT_FALSE(ctx.CheckVoucherBeforeSave(false, &message));
        EXPECT_FALSE(message.isEmpty());
        message.clear();
        // Failure is reported as an empty number with a message; no number of the month is offered
        // as a guess.
        EXPECT_TRUE(ctx.GetNewVoucherNumber(false, QStringLiteral("记"), QStringLiteral("200803"), nullptr, &message).isEmpty());
        EXPECT_FALSE(message.isEmpty());
    }
    Prompt().Verify();
    // The table must be back before the parameter can be reset, since the setter writes to it.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Alter Table SYSCSTAB_AWAY Rename To SYSCSTAB")));
    SetLedgerParamValue(1, 0, 0);

    ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From CERCLS")));
    // Without categories the rule turns round: a number with a word is refused and a plain one is
    // accepted, whereas with categories 0007 was refused for having no word.
    for (const auto& [cer, message] : {std::pair<const char*, const char*>{"记0002", "凭证分类字不存在！"}, {"0002", ""}}) {
        CLedgerBookContext ctx(Db(), 1);
        ctx.m_header.Clear();
        ctx.m_header.TT = QStringLiteral("200803");
        ctx.m_header.CER = QString::fromUtf8(cer);
        ctx.m_header.T = QStringLiteral("20080305");
        QString text;
        EXPECT_EQ(ctx.CheckVoucherBeforeSave(false, &text), *message == 0) << cer;
        EXPECT_EQ(text, QString::fromUtf8(message)) << cer;
    }
}

// Saves through the one save call.
class VoucherSaveTest : public VoucherEngineTest
{
};

TEST_P(VoucherSaveTest, OneSaveWritesTheWholeVoucherOrNothing)
{
    CLedgerBookContext ctx(Db(), 1);
    // The cash-flow line goes to CWBOOKC and not to CWBOOK1, so the counts below are two lines and
    // one cash-flow row.
    CVoucherLine cash = Line("0101", 1, 100);
    ASSERT_EQ(Save(ctx, "200803", "记0001", "20080305", Balanced(), {cash}), QString());
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWBOOK1 Where CER='记0001'")), 2);
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWBOOKC Where CER='记0001'")), 1);

    // Another writer that took the same number is refused and stores nothing.
    CLedgerBookContext other(Db(), 1);
    // The second context has no knowledge of the first save, so the refusal comes from what is
    // stored. Neither the directory nor the lines may grow.
    EXPECT_EQ(Save(other, "200803", "记0001", "20080305", Balanced()), QStringLiteral("凭证号重复！"));
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWDIR1")), 1);
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWBOOK1")), 2);

    // A changed voucher whose line insert fails leaves the stored one as it was.
    ASSERT_TRUE(Db()->DropTables(QStringLiteral("CWBOOKC")));
    // The new table has the columns that identify a voucher but none for the content, so removing
    // old cash-flow rows can work while inserting the new one fails. The save is then well under
    // way and has to be undone as a whole.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table CWBOOKC(HDO Char(14),TT Char(6),CER Char(11),bz Char(1))")));
    // The header in memory carries the new number, and the old month and number are passed to
    // SaveVoucher to name the stored voucher. After the failure the directory must still show
    // 记0001.
    ctx.m_header.CER = QStringLiteral("记0002");
    QString message;
    Prompt().ExpectMessage(QStringLiteral("执行下列SQL语句时出错"), IDOK);
    EXPECT_FALSE(ctx.SaveVoucher(false, QStringLiteral("200803"), QStringLiteral("记0001"),
                                 {Line("1001", 1, 7), Line("5101", -1, 7)}, {cash}, &message));
    EXPECT_FALSE(message.isEmpty());
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(CER) From CWDIR1")), QStringLiteral("记0001"));
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(KNO) From CWBOOK1 Order By RN")), QStringLiteral("1001,5101"));

    // Without right 12 nothing is written.
    GrantRights({"0113"});
    // The number 记0002 is free and the voucher is valid, so the missing right is the one reason
    // left for the refusal.
    CLedgerBookContext third(Db(), 1);
    EXPECT_EQ(Save(third, "200803", "记0002", "20080305", Balanced()), QStringLiteral("当前操作员没有此项功能的操作权限！"));
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWDIR1")), 1);
}

TEST_P(VoucherSaveTest, AChangedVoucherMovesItsLinesAndReferencesUnlessItsMonthIsClosed)
{
    CLedgerBookContext ctx(Db(), 1);
    ASSERT_EQ(Save(ctx, "200803", "记0001", "20080305", Balanced()), QString());
    // The header left by the first save is edited in place to give the new month; the old key goes
    // in as arguments.
    ctx.m_header.TT = QStringLiteral("200804");
    ctx.m_header.T = QStringLiteral("20080401");
    QString message;
    ASSERT_TRUE(ctx.SaveVoucher(false, QStringLiteral("200803"), QStringLiteral("记0001"),
                                {Line("1001", 1, 5), Line("5101", -1, 5)}, {}, &message))
        << message.toStdString();
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(TT) From CWBOOK1")), QStringLiteral("200804,200804"));
    // The old pair of 100 must be replaced and not added to: two lines of 5 give 10, whereas
    // leftovers would give 210.
    EXPECT_EQ(Db()->QueryDoubleAndCount(QStringLiteral("Sum(MY) From CWBOOK1")), 10.0);

    SetClosedMonth(4);
    // The new month, May, is open. The refusal comes from April, the month the stored voucher
    // would leave, so both months count in a change.
    ctx.m_header.TT = QStringLiteral("200805");
    ctx.m_header.T = QStringLiteral("20080501");
    EXPECT_FALSE(ctx.SaveVoucher(false, QStringLiteral("200804"), QStringLiteral("记0001"), Balanced(), {}, &message));
    EXPECT_EQ(message, QStringLiteral("本月已作月结！"));
}

TEST_P(VoucherSaveTest, DeletionOnlyOfOwnUnreviewedVouchers)
{
    CLedgerBookContext ctx(Db(), 1);
    ASSERT_EQ(Save(ctx, "200803", "记0001", "20080305", Balanced()), QString());
    // Operator 102 did not make the voucher, so the deletion must fail and leave both lines. The
    // operator is set back to the maker before the second attempt, which removes the directory row
    // and the lines together.
    KxContext().SetOperator(QStringLiteral("102"), QString());
    QString message;
    EXPECT_FALSE(ctx.DeleteVoucher(nullptr, QStringLiteral("200803"), QStringLiteral("记0001"), true, &message));
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWBOOK1")), 2);
    KxContext().SetOperator(QStringLiteral("101"), QString());
    ASSERT_TRUE(ctx.DeleteVoucher(nullptr, QStringLiteral("200803"), QStringLiteral("记0001"), true, &message));
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWDIR1")), 0);
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWBOOK1")), 0);
}

TEST_P(VoucherEngineTest, ValidationMessagesAsATable)
{
    const QString p = QStringLiteral("凭证：200803_记0001\n");
    const struct
    {
        int book;
        // When false, the rules for a finished voucher are skipped: the last case of book 1 has a
        // blank summary and sides of 100 and 3 and still passes.
        bool full;
        // An account with auxiliary classes needs a main line with no amount, followed by detail
        // lines that hold the codes and the money. A main amount of 0.001 still counts as zero and
        // 0.0011 does not. Details without a main line, with a code in an unused place or with a
        // required one absent are refused.
        QList<CVoucherLine> lines;
        // The expected text shows which rule speaks first. Sides that differ by 0.0005 balance and
        // by 0.01 do not. An amount of 0.0009 counts as zero, but a quantity makes the line
        // acceptable. Two lines on the debit side may add up to nothing and are still refused for
        // lack of a credit line.
        QString message;
    } cases[] = {
        {1, true, {}, p + QStringLiteral("为空凭证！")},
        {2, true, {}, QStringLiteral("单据：200803_记0001\n为空单据！")},
        {1, true, {Line("1001", 1, 100, ""), Line("5101", -1, 100)}, p + QStringLiteral("有空摘要的分录行！")},
        {1, true, {Line("1002", 1, 100), Line("5101", -1, 100)}, p + QStringLiteral("1002不是末级科目！")},
        {1, true, {Line("9999", 1, 100), Line("5101", -1, 100)}, p + QStringLiteral("9999不存在！")},
        {1, true, {Line("1131", 1, 100, "x", {"302", "", "501"}), Line("5101", -1, 100)},
         p + QStringLiteral("附表记录行1131\\302\\\\501在主表中找不到对应记录行！")},
        {1, true, {Line("1131", 1, 0.001), Line("1131", 1, 100, "x", {"302", "", "501"}), Line("5101", -1, 100)}, QString()},
        {1, true, {Line("1131", 1, 0.0011), Line("1131", 1, 100, "x", {"302", "", "501"}), Line("5101", -1, 100.0011)},
         p + QStringLiteral("1131的主凭证记录金额非零！")},
        {1, true, {Line("1131", 1, 0), Line("1131", 1, 100, "x", {"302", "301", "501"}), Line("5101", -1, 100)},
         p + QStringLiteral("的附表科目与主科目1131的辅助核算项不一致！")},
        {1, true, {Line("1131", 1, 0), Line("1131", 1, 100, "x", {"302"}), Line("5101", -1, 100)},
         p + QStringLiteral("的附表科目与主科目1131的辅助核算项不一致！")},
        {1, true, {Line("1131", 1, 0), Line("1131", 1, 100, "x", {"302", "", "502"}), Line("5101", -1, 100)},
         p + QStringLiteral("附表02不是末级科目！")},
        {1, true, {Line("1131", 1, 0), Line("1131", 1, 100, "x", {"309", "", "501"}), Line("5101", -1, 100)},
         p + QStringLiteral("附表科目：09不存在！")},
        {1, true, {Line("1001", 1, 100, "x", {"302"}), Line("1001", 1, 0), Line("5101", -1, 100)},
         p + QStringLiteral("1001不是辅助核算科目，但记录中却有辅助科目！")},
        {1, true, {Line("1001", 1, 0.0009), Line("5101", -1, 0)}, p + QStringLiteral("科目：1001的金额为零！")},
        {1, true, {WithQuantity(Line("1001", 1, 0.0009)), WithQuantity(Line("5101", -1, 0.0009))}, QString()},
        {1, true, {Line("1001", 1, 100), Line("5101", -1, 100.0005)}, QString()},
        {1, true, {Line("1001", 1, 100), Line("5101", -1, 100.01)}, p + QStringLiteral("借贷不平！")},
        {1, true, {Line("1001", 0, 100), Line("5101", 0, -100)}, p + QStringLiteral("此凭证没有借方分录！")},
        {1, true, {Line("1001", 1, 100), Line("5101", 1, -100)}, p + QStringLiteral("此凭证没有贷方分录！")},
        {1, false, {Line("1001", 1, 100, ""), Line("5101", -1, 3)}, QString()},
        {2, true, {Line("101", 1, 0, "")}, QString()},
    };
    for (const auto& c : cases) {
        CLedgerBookContext ctx(Db(), c.book);
        ctx.m_header.Clear();
        ctx.m_header.TT = QStringLiteral("200803");
        ctx.m_header.CER = QStringLiteral("记0001");
        // The lines are set in memory and nothing is saved, so validation reads the accounts from
        // the database but the voucher from the context.
        ctx.m_lines = c.lines;
        QString message;
        const bool ok = ctx.ValidateVoucher(c.full, &message);
        EXPECT_EQ(message, c.message) << c.message.toStdString();
        EXPECT_EQ(ok, c.message.isEmpty());
    }
}

// The auxiliary items of detail lines within the voucher's unit: its own and the public ones
// count, another unit's (a sub-unit's too) do not, and an item is a leaf when no item the unit
// sees lies below it. Each case runs alone and again among twenty other items, as a generated
// voucher carries them.
TEST_P(VoucherEngineTest, AuxiliaryItemsAreCheckedWithinTheVouchersUnit)
{
    Store(Account(2, "121", "应收", "", "3"));
    // The last argument is the owning unit: 303 belongs to unit 01, 304 to unit 02 and 305 to
    // 0101, a sub-unit of 01. Item 306 is public, but its child 30601 belongs to unit 02, so 306
    // is a leaf for unit 01 and a heading for unit 02.
    Store(Account(-1, "303", "丙", "", "", "01"), "3");
    Store(Account(-1, "304", "丁", "", "", "02"), "3");
    Store(Account(-1, "305", "戊", "", "", "0101"), "3");
    Store(Account(-1, "306", "己"), "3");
    Store(Account(-1, "30601", "己一", "", "", "02"), "306");
    // Indexed by the book number, so entry 0 stays empty.
    QList<CVoucherLine> others[3];
    for (int i = 1; i <= 20; ++i) {
        const QByteArray code = QByteArray("390") + QByteArray::number(i).rightJustified(2, '0');
        Store(Account(-1, code.constData(), "其他"), "3");
        others[1].append(Line("1131", 1, 1, "x", {code.constData(), "", "501"}));
        others[2].append(Line("121", 1, 1, "x", {code.constData()}));
    }
    // The twenty details of 1 each need their zero main line and a credit of 20. The block is then
    // valid and balanced by itself, and a refusal can come only from the case that follows it.
    others[1].append({Line("1131", 1, 0), Line("5101", -1, 20)});
    others[2].append({Line("121", 1, 0), Line("101", -1, 20)});

    const QString p1 = QStringLiteral("凭证：200803_记0001\n");
    const QString p2 = QStringLiteral("单据：200803_记0001\n");
    auto detail = [](const char* item, const char* project = "501") {
        return QList<CVoucherLine>{Line("1131", 1, 0), Line("1131", 1, 100, "x", {item, "", project}),
                                   Line("5101", -1, 100)};
    };
    auto bill = [](const char* item) {
        return QList<CVoucherLine>{Line("121", 1, 0), Line("121", 1, 100, "x", {item}), Line("101", -1, 100)};
    };
    // No item 30 or 5020 is stored, but items that begin with those codes are, so the answer is
    // that they are not leaves. 309 has nothing at or below it and is reported as not existing. A
    // public voucher does not see the items that belong to units, hence the refusal of 303.
    const struct
    {
        int book;
        const char* unit;
        QList<CVoucherLine> lines;
        QString message;
    } cases[] = {
        {1, "01", detail("303"), QString()},
        {1, "01", detail("301"), QString()},
        {1, "01", detail("304"), p1 + QStringLiteral("附表科目：04不存在！")},
        {1, "01", detail("305"), p1 + QStringLiteral("附表科目：05不存在！")},
        {1, "01", detail("306"), QString()},
        {1, "01", detail("30"), p1 + QStringLiteral("附表0不是末级科目！")},
        {1, "01", detail("309"), p1 + QStringLiteral("附表科目：09不存在！")},
        {1, "01", detail("302", "502"), p1 + QStringLiteral("附表02不是末级科目！")},
        {1, "01", detail("302", "5020"), p1 + QStringLiteral("附表020不是末级科目！")},
        {1, "02", detail("306"), p1 + QStringLiteral("附表06不是末级科目！")},
        {1, "02", detail("304"), QString()},
        {1, "", detail("303"), p1 + QStringLiteral("附表科目：03不存在！")},
        {1, "", detail("306"), QString()},
        {2, "01", bill("304"), p2 + QStringLiteral("科目：04不存在！")},
        {2, "01", bill("30"), p2 + QStringLiteral("0不是末级科目！")},
        {2, "02", bill("304"), QString()},
    };
    for (const auto& c : cases) {
        for (const bool among : {false, true}) {
            CLedgerBookContext ctx(Db(), c.book);
            ctx.m_header.Clear();
            ctx.m_header.HDO = QString::fromUtf8(c.unit);
            ctx.m_header.TT = QStringLiteral("200803");
            ctx.m_header.CER = QStringLiteral("记0001");
            ctx.m_lines = among ? others[c.book] + c.lines : c.lines;
            QString message;
            const bool ok = ctx.ValidateVoucher(true, &message);
            // Index 1 is the detail line in both builders, so the label shows the auxiliary codes
            // under test.
            const std::string label = c.lines.at(1).GetKeyText().toStdString() + " in unit " + c.unit
                                      + (among ? " among others" : " alone");
            EXPECT_EQ(message, c.message) << label;
            EXPECT_EQ(ok, c.message.isEmpty()) << label;
        }
    }
}

TEST_P(VoucherEngineTest, CategoryAccountRules)
{
    CVoucherCategory receipts;
    receipts.CNO = QStringLiteral("收");
    // XNO[1] lists the accounts of which the debit side must have at least one. 100201 satisfies
    // it because it lies below 1002, while 1001 on the credit side does not help.
    receipts.XNO[1] = QStringLiteral("1001;1002");
    CLedgerBookContext ctx(Db(), 1);
    ctx.m_lines = {Line("100201", 1, 10), Line("5101", -1, 10)};
    QString message;
    EXPECT_TRUE(ctx.CheckVoucherClassRules(receipts, &message));
    ctx.m_lines = {Line("5101", 1, 10), Line("1001", -1, 10)};
    EXPECT_FALSE(ctx.CheckVoucherClassRules(receipts, &message));
    EXPECT_EQ(message, QStringLiteral("此凭证与收字类凭证的科目限制相违背：\n借方必有科目：1001;1002，但此凭证没有！"));
    // XNO[4] lists accounts that the voucher must not contain on either side. Both 5101 and 5102
    // begin with 5 and the message names the first. It is added to the debit complaint, so one
    // call reports both violations.
    receipts.XNO[4] = QStringLiteral("5");
    ctx.m_lines = {Line("5101", 1, 10), Line("5102", -1, 10)};
    EXPECT_FALSE(ctx.CheckVoucherClassRules(receipts, &message));
    EXPECT_EQ(message, QStringLiteral("此凭证与收字类凭证的科目限制相违背：\n借方必有科目：1001;1002，但此凭证没有、"
                                      "凭证必无科目：5，但此凭证却有：5101科目！"));
}

TEST_P(VoucherSaveTest, ReviewAndCancellationRules)
{
    CLedgerBookContext ctx(Db(), 1);
    ASSERT_EQ(Save(ctx, "200803", "记0001", "20080305", Balanced(), {Line("0101", 1, 100)}), QString());
    const QString tt = QStringLiteral("200803");
    const QString cer = QStringLiteral("记0001");
    const QString p = QStringLiteral("凭证：200803_记0001\n");
    QString message;
    // The voucher was made by the current operator. This is refused until the parameter set below
    // allows a reviewer to be the maker.
    EXPECT_FALSE(ctx.ReviewVoucher(&message, nullptr, tt, cer));
    EXPECT_EQ(message, p + QStringLiteral("操作员与复核员相同！"));
    SetLedgerParamValue(1, 1, 1);
    ASSERT_TRUE(ctx.ReviewVoucher(&message, nullptr, tt, cer)) << message.toStdString();
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(OPN) From CWDIR1")), QStringLiteral("101"));
    // The mark 4 is written to the lines and the cash-flow rows as well as the reviewer to the
    // directory. All three have to change together, and cancelling puts the lines back to 0.
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(MK) From CWBOOK1")), QStringLiteral("4,4"));
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(MK) From CWBOOKC")), QStringLiteral("4"));
    EXPECT_FALSE(ctx.ReviewVoucher(&message, nullptr, tt, cer));
    EXPECT_EQ(message, p + QStringLiteral("已经被复核！"));

    // A reviewed voucher is neither changed nor deleted.
    ctx.m_header.T = QStringLiteral("20080306");
    EXPECT_FALSE(ctx.SaveVoucher(false, tt, cer, Balanced(), {}, &message));
    EXPECT_EQ(message, p + QStringLiteral("已复核或不是您制作的，不能修改！"));

    // Only the operator who reviewed the voucher may cancel that review; 102 is refused although
    // no other rule stands in the way.
    KxContext().SetOperator(QStringLiteral("102"), QString());
    EXPECT_FALSE(ctx.CancelReview(&message, nullptr, tt, cer));
    EXPECT_EQ(message, p + QStringLiteral("非您复核的凭证，不能取消它的复核！"));
    KxContext().SetOperator(QStringLiteral("101"), QString());
    SetClosedMonth(3);
    EXPECT_FALSE(ctx.CancelReview(&message, nullptr, tt, cer));
    EXPECT_EQ(message, p + QStringLiteral("已被月结，不能取消它的复核！"));
    // Moving the closed month back to February opens March again, so the same call now succeeds.
    SetClosedMonth(2);
    ASSERT_TRUE(ctx.CancelReview(&message, nullptr, tt, cer)) << message.toStdString();
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(MK) From CWBOOK1")), QStringLiteral("0,0"));
    EXPECT_FALSE(ctx.CancelReview(&message, nullptr, tt, cer));
    EXPECT_EQ(message, p + QStringLiteral("没有被复核！不必取消它的复核！"));

    // An unbalanced voucher stays unreviewed; an unbalanced bill is reviewed.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update CWBOOK1 Set MY=99 Where KNO='5101'")));
    EXPECT_FALSE(ctx.ReviewVoucher(&message, nullptr, tt, cer));
    EXPECT_EQ(message, p + QStringLiteral("借贷不平！"));
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(OPN) From CWDIR1")), QString());

    // Self-review is set per book, so the setting made for book 1 does not help here.
    SetLedgerParamValue(2, 1, 1);
    CLedgerBookContext bills(Db(), 2);
    // A bill may have a single line with nothing on the other side; the balance rule that stopped
    // the voucher above does not apply to book 2.
    CVoucherLine bill = Line("101", 1, 5);
    ASSERT_EQ(Save(bills, "200803", "0001", "20080305", {bill}), QString());
    ASSERT_TRUE(bills.ReviewVoucher(&message, nullptr, tt, QStringLiteral("0001"))) << message.toStdString();
}

namespace {

// A voucher's directory row and lines written as stored, without checks.
void BatchStoreVoucher(CKxDatabase* db, const char* unit, const char* tt, const char* cer, const char* maker,
                  const QList<CVoucherLine>& lines)
{
    CLedgerBookContext ctx(db, 1);
    ctx.m_header.Clear();
    ctx.m_header.HDO = QString::fromUtf8(unit);
    ctx.m_header.TT = QString::fromUtf8(tt);
    ctx.m_header.CER = QString::fromUtf8(cer);
    // Each voucher is dated the fifth of its month, so 200803 gives 20080305.
    ctx.m_header.T = QString::fromUtf8(tt) + QStringLiteral("05");
    ctx.m_header.OPP = QString::fromUtf8(maker);
    ASSERT_TRUE(ctx.InsertHeader());
    for (int i = 0; i < lines.size(); ++i) {
        ctx.m_line = lines.at(i);
        // The maker is copied to the lines as well. InsertLine takes the line from m_line and its
        // row number from the first argument, which starts at 1.
        ctx.m_line.OPNO = ctx.m_header.OPP;
        ASSERT_TRUE(ctx.InsertLine(i + 1, 1, 0, false));
    }
}

// Fills just the three fields that identify a voucher: unit, month and number.
CVoucherHeader BatchKey(const char* unit, const char* tt, const char* cer)
{
    CVoucherHeader h;
    h.HDO = QString::fromUtf8(unit);
    h.TT = QString::fromUtf8(tt);
    h.CER = QString::fromUtf8(cer);
    return h;
}

} // namespace

TEST_P(VoucherSaveTest, ABatchReviewRefusesEachVoucherOnItsOwnAndReviewsTheRestTogether)
{
    Store(Account(-1, "306", "己"), "3");
    Store(Account(-1, "30601", "己一", "", "", "02"), "306");
    const QList<CVoucherLine> balanced = Balanced();
    auto detail = [](const char* item) {
        return QList<CVoucherLine>{Line("1131", 1, 0), Line("1131", 1, 100, "x", {item, "", "501"}),
                                   Line("5101", -1, 100)};
    };
    BatchStoreVoucher(Db(), "", "200803", "记0001", "101", balanced);
    BatchStoreVoucher(Db(), "", "200803", "记0002", "102", balanced);
    BatchStoreVoucher(Db(), "", "200803", "记0003", "101", {Line("1001", 1, 100), Line("5101", -1, 99)});
    BatchStoreVoucher(Db(), "", "200803", "记0004", "101", balanced);
    BatchStoreVoucher(Db(), "", "200804", "记0001", "101", balanced);
    // Item 306 heads a sub-item only in unit 02: each unit's accounts are its own.
    BatchStoreVoucher(Db(), "01", "200803", "记0010", "101", detail("306"));
    BatchStoreVoucher(Db(), "02", "200803", "记0010", "101", detail("306"));
    BatchStoreVoucher(Db(), "01", "200803", "记0011", "101", detail("309"));
    // More vouchers of one month than one statement names.
    {
        // The 450 vouchers are committed together. Their numbers have three digits, such as 记100,
        // which the check before a save would refuse; they are stored without it, and a review
        // does not look at the form of the number.
        CKxTransaction tx(Db());
        for (int i = 100; i < 550; ++i)
            BatchStoreVoucher(Db(), "", "200805", ("记" + std::to_string(i)).c_str(), "101", balanced);
        ASSERT_TRUE(tx.Commit());
    }
    KxContext().SetOperator(QStringLiteral("102"), QString());
    CLedgerBookContext ctx(Db(), 1);
    QString message;
    // Reviewed beforehand by the same operator, so that the batch meets a voucher that is already
    // done. It also accounts for the one reviewed row that the failing batches below must leave.
    ASSERT_TRUE(ctx.ReviewVoucher(&message, nullptr, QStringLiteral("200803"), QStringLiteral("记0004")))
        << message.toStdString();

    // Each key is there for one outcome. 记0002 was made by the reviewer himself, 记0003 is out of
    // balance, 记0099 does not exist, and the two 记0010 differ by unit alone. The last 记0001
    // repeats the first key and must be refused because the same batch has already reviewed it.
    QList<CVoucherHeader> keys{BatchKey("", "200803", "记0001"), BatchKey("", "200803", "记0002"), BatchKey("", "200803", "记0003"),
                               BatchKey("", "200803", "记0004"), BatchKey("", "200803", "记0099"), BatchKey("", "200804", "记0001"),
                               BatchKey("01", "200803", "记0010"), BatchKey("02", "200803", "记0010"),
                               BatchKey("01", "200803", "记0011"), BatchKey("", "200803", "记0001")};
    for (int i = 100; i < 550; ++i)
        keys.append(BatchKey("", "200805", ("记" + std::to_string(i)).c_str()));
    const QString p = QStringLiteral("凭证：200803_");
    const QStringList expected{QString(),
                               p + QStringLiteral("记0002\n操作员与复核员相同！"),
                               p + QStringLiteral("记0003\n借贷不平！"),
                               p + QStringLiteral("记0004\n已经被复核！"),
                               p + QStringLiteral("记0099\n不存在！"),
                               QString(),
                               QString(),
                               p + QStringLiteral("记0010\n附表06不是末级科目！"),
                               p + QStringLiteral("记0011\n附表科目：09不存在！"),
                               p + QStringLiteral("记0001\n已经被复核！")};

    // Without the review right nothing is reviewed.
    GrantRights({"0112"});
    QStringList refusals;
    EXPECT_FALSE(ctx.ReviewVouchers(keys, false, &refusals, &message));
    EXPECT_EQ(message, QStringLiteral("当前操作员没有此项功能的操作权限！"));
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWDIR1 Where OPN<>''")), 1);
    GrantRights({"0101", "0105", "0112", "0113", "0205", "0212", "0213"});

    // A write that fails half-way leaves every voucher as it was.
    ASSERT_TRUE(Db()->DropTables(QStringLiteral("CWBOOKC")));
    // The new table has no MK column, so the marks can be set on the directory and the main lines
    // but not here. One directory row and two marked lines, those of 记0004, must be what remains.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table CWBOOKC(HDO Char(14),TT Char(6),CER Char(11),bz Char(1))")));
    Prompt().ExpectMessage(QStringLiteral("执行下列SQL语句时出错"), IDOK);
    EXPECT_FALSE(ctx.ReviewVouchers(keys, false, &refusals, &message));
    EXPECT_FALSE(message.isEmpty());
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWDIR1 Where OPN<>''")), 1);
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWBOOK1 Where MK='4'")), 2);
    ASSERT_TRUE(Db()->DropTables(QStringLiteral("CWBOOKC")));
    // Creating the tables again makes the dropped one with its full set of columns and keeps the
    // others with their rows.
    ASSERT_TRUE(ctx.CreateVoucherTables());

    int steps = 0;
    // Refusals do not make the call fail: it returns true and leaves one entry per key, empty when
    // the voucher was reviewed. The callback runs once for each key, refused ones included.
    ASSERT_TRUE(ctx.ReviewVouchers(keys, false, &refusals, &message, [&] { ++steps; })) << message.toStdString();
    EXPECT_EQ(steps, keys.size());
    ASSERT_EQ(refusals.size(), keys.size());
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(refusals.at(i), expected.at(i)) << i;
    for (int i = int(expected.size()); i < keys.size(); ++i)
        EXPECT_EQ(refusals.at(i), QString()) << i;
    auto reviewed = [&](const char* column) {
        // Sorting by unit first puts the public vouchers in front, so ",,,01" stands for three
        // empty units and then unit 01. The bulk month is left out and counted separately.
        return Column(QStringLiteral("Select rtrim(") + QString::fromLatin1(column)
                      + QStringLiteral(") From CWDIR1 Where OPN='102' And TT<'200805' Order By HDO,TT,CER"));
    };
    EXPECT_EQ(reviewed("HDO"), QStringLiteral(",,,01"));
    EXPECT_EQ(reviewed("TT"), QStringLiteral("200803,200803,200804,200803"));
    EXPECT_EQ(reviewed("CER"), QStringLiteral("记0001,记0004,记0001,记0010"));
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWDIR1 Where TT='200805' And OPN='102' And MK='4'")),
              450);
    // Three public vouchers of two lines give 6, the one of unit 01 has three lines, and the bulk
    // month adds 900, which makes 909. 记0004 is part of the first figure although it was reviewed
    // before the batch.
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWBOOK1 Where MK='4'")), 2 * 3 + 3 + 2 * 450);
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWBOOK1 Where MK='4' And (CER='记0002' Or "
                                            "CER='记0003' Or CER='记0011' Or HDO='02')")),
              0);
}

TEST_P(VoucherSaveTest, ABatchCancellationKeepsClosedMonthsAndOtherReviewersVouchers)
{
    for (const char* tt : {"200803", "200804"}) {
        for (const char* cer : {"记0001", "记0002", "记0003"})
            BatchStoreVoucher(Db(), "", tt, cer, "101", Balanced());
    }
    KxContext().SetOperator(QStringLiteral("102"), QString());
    CLedgerBookContext ctx(Db(), 1);
    QStringList refusals;
    QString message;
    // Operator 102 reviews one voucher of March and two of April. The third of April is left for
    // operator 103, so the cancellation below meets a review that belongs to someone else.
    ASSERT_TRUE(ctx.ReviewVouchers({BatchKey("", "200803", "记0001"), BatchKey("", "200804", "记0001"),
                                    BatchKey("", "200804", "记0002")},
                                   false, &refusals, &message))
        << message.toStdString();
    KxContext().SetOperator(QStringLiteral("103"), QString());
    ASSERT_TRUE(ctx.ReviewVoucher(&message, nullptr, QStringLiteral("200804"), QStringLiteral("记0003")))
        << message.toStdString();
    KxContext().SetOperator(QStringLiteral("102"), QString());
    SetClosedMonth(3);
    // The fourth argument, true, turns the review into a cancellation. The last key is both in a
    // closed month and unreviewed, and the message about the absent review wins, so that test
    // comes first.
    ASSERT_TRUE(ctx.ReviewVouchers({BatchKey("", "200803", "记0001"), BatchKey("", "200804", "记0001"),
                                    BatchKey("", "200804", "记0002"), BatchKey("", "200804", "记0003"),
                                    BatchKey("", "200803", "记0002")},
                                   true, &refusals, &message))
        << message.toStdString();
    EXPECT_EQ(refusals, QStringList({QStringLiteral("凭证：200803_记0001\n已被月结，不能取消它的复核！"), QString(), QString(),
                                     QStringLiteral("凭证：200804_记0003\n非您复核的凭证，不能取消它的复核！"),
                                     QStringLiteral("凭证：200803_记0002\n没有被复核！不必取消它的复核！")}));
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(TT) From CWDIR1 Where OPN<>'' Order By TT,CER")),
              QStringLiteral("200803,200804"));
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(OPN) From CWDIR1 Where OPN<>'' Order By TT,CER")),
              QStringLiteral("102,103"));
    // Two vouchers keep their review, 记0001 of March and 记0003 of April, and with two lines each
    // that makes four marks.
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWBOOK1 Where MK='4'")), 4);
}

TEST_P(VoucherSaveTest, ABatchDeletionTakesTheOwnUnreviewedVouchersTogetherOrNone)
{
    const QList<CVoucherLine> balanced = Balanced();
    BatchStoreVoucher(Db(), "", "200802", "记0001", "101", balanced);
    BatchStoreVoucher(Db(), "", "200803", "记0001", "101", balanced);
    BatchStoreVoucher(Db(), "", "200803", "记0002", "102", balanced);
    BatchStoreVoucher(Db(), "", "200803", "记0003", "101", balanced);
    BatchStoreVoucher(Db(), "01", "200803", "记0005", "101", balanced);
    // Same month and number as the voucher of unit 01 just above, but public. It is not among the
    // keys, so it must survive the deletion of its namesake.
    BatchStoreVoucher(Db(), "", "200803", "记0005", "101", balanced);
    {
        CKxTransaction tx(Db());
        for (int i = 100; i < 550; ++i)
            BatchStoreVoucher(Db(), "", "200805", ("记" + std::to_string(i)).c_str(), "101", balanced);
        ASSERT_TRUE(tx.Commit());
    }
    // Lets operator 101 review his own 记0003, which gives the batch a reviewed voucher to refuse.
    SetLedgerParamValue(1, 1, 1);
    CLedgerBookContext ctx(Db(), 1);
    QString message;
    ASSERT_TRUE(ctx.ReviewVoucher(&message, nullptr, QStringLiteral("200803"), QStringLiteral("记0003")))
        << message.toStdString();
    SetClosedMonth(2);

    QList<CVoucherHeader> keys{BatchKey("", "200802", "记0001"), BatchKey("", "200803", "记0001"), BatchKey("", "200803", "记0002"),
                               BatchKey("", "200803", "记0003"), BatchKey("01", "200803", "记0005")};
    for (int i = 100; i < 550; ++i)
        keys.append(BatchKey("", "200805", ("记" + std::to_string(i)).c_str()));
    const int directory = Db()->QueryInt(QStringLiteral("Select Count(*) From CWDIR1"));
    const int lines = Db()->QueryInt(QStringLiteral("Select Count(*) From CWBOOK1"));
    // Six single vouchers and 450 of the bulk month make 456. The counts are the yardstick for the
    // attempt that fails half-way.
    ASSERT_EQ(directory, 456);

    QStringList refusals;
    // The review right alone does not allow deletion; the refusal concerns the whole call and not
    // a single voucher.
    GrantRights({"0113"});
    EXPECT_FALSE(ctx.DeleteVouchers(keys, true, &refusals, &message));
    EXPECT_EQ(message, QStringLiteral("当前操作员没有此项功能的操作权限！"));
    GrantRights({"0101", "0105", "0112", "0113", "0205", "0212", "0213"});

    // A write that fails half-way deletes nothing.
    ASSERT_TRUE(Db()->DropTables(QStringLiteral("CWBOOKC")));
    // The table lacks the unit column, so a deletion that names the unit fails here and the rows
    // already removed elsewhere must come back.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table CWBOOKC(TT Char(6),CER Char(11))")));
    Prompt().ExpectMessage(QStringLiteral("执行下列SQL语句时出错"), IDOK);
    EXPECT_FALSE(ctx.DeleteVouchers(keys, true, &refusals, &message));
    EXPECT_FALSE(message.isEmpty());
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWDIR1")), directory);
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWBOOK1")), lines);
    ASSERT_TRUE(Db()->DropTables(QStringLiteral("CWBOOKC")));
    ASSERT_TRUE(ctx.CreateVoucherTables());

    ASSERT_TRUE(ctx.DeleteVouchers(keys, true, &refusals, &message)) << message.toStdString();
    ASSERT_EQ(refusals.size(), keys.size());
    // A refused voucher stays and does not stop the others. The reasons are a closed month,
    // another maker and a finished review; the entries follow the order of the keys.
    EXPECT_EQ(refusals.mid(0, 5), QStringList({QStringLiteral("本月已作月结！"), QString(),
                                               QStringLiteral("凭证：200803_记0002\n不是您制作的，不能删除！"),
                                               QStringLiteral("凭证：200803_记0003\n已经被复核，不能删除！"), QString()}));
    EXPECT_EQ(refusals.mid(5), QStringList(450, QString()));
    // The unit's own 记0005 went, the public one of the same number stays.
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(TT) From CWDIR1 Order By TT,CER,HDO")),
              QStringLiteral("200802,200803,200803,200803"));
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(CER) From CWDIR1 Order By TT,CER,HDO")),
              QStringLiteral("记0001,记0002,记0003,记0005"));
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(HDO) From CWDIR1 Where CER='记0005'")), QString());
    // Four vouchers are left with two lines each: the one of the closed month, the two refused in
    // March and the public 记0005.
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWBOOK1")), 8);
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWBOOK1 Where TT='200803' And CER='记0001'")), 0);
}

TEST_P(VoucherEngineTest, LinksFindTheirAccountThroughParentsAndPublicLinksFirst)
{
    QString message;
    ASSERT_TRUE(CreateToZwTable(Db(), QStringLiteral("ToZw"), &message));
    CToZwLinkSet wages;
    wages.LB = 601;
    wages.name = QStringLiteral("应付工资");
    // The element names appear only in the messages, where each code given is shown in brackets
    // after its name.
    const char* names[4] = {"工资部门", "样式", "工资项目", "员工"};
    for (int i = 0; i < 4; ++i) {
        wages.elements[i].name = QString::fromUtf8(names[i]);
        wages.elements[i].hasItems = true;
    }
    CToZwLink unitLink;
    unitLink.HDO = QStringLiteral("01");
    unitLink.KNO[0] = QStringLiteral("01");
    unitLink.ZNO = QStringLiteral("2151");
    ASSERT_TRUE(unitLink.Insert(Db(), 601));
    // Both links have the same key 01, one for the unit and one public, so a lookup from unit 01
    // has to choose between them.
    CToZwLink publicLink = unitLink;
    publicLink.HDO.clear();
    publicLink.ZNO = QStringLiteral("2152");
    publicLink.Z[0] = QStringLiteral("301");
    ASSERT_TRUE(publicLink.Insert(Db(), 601));

    // No link is stored for 0101 or for employee 0005. The links with 01 apply because 01 is the
    // parent code and their empty employee field covers any employee.
    const QString codes[4] = {QStringLiteral("0101"), QString(), QString(), QStringLiteral("0005")};
    CVoucherLine line;
    // The result counts the matching links, while the line is filled from the first. The two
    // matches give account 2152 because the public link comes first; unit 02 sees only that one
    // and gets 1.
    EXPECT_EQ(wages.LookupAccount(Db(), &message, &line, 2, QStringLiteral("01"), codes), 2);
    EXPECT_EQ(line.KNO, QStringLiteral("2152")) << "the public link sorts first";
    EXPECT_EQ(line.K[0], QStringLiteral("301"));
    EXPECT_EQ(wages.LookupAccount(Db(), &message, &line, 2, QStringLiteral("02"), codes), 1);

    // The quote in the code must be treated as data: it has to end in a plain "not found" with the
    // code shown in the message, not in a broken statement.
    const QString other[4] = {QStringLiteral("02'X"), QString(), QString(), QStringLiteral("0005")};
    CVoucherLine untouched;
    EXPECT_EQ(wages.LookupAccount(Db(), &message, &untouched, 2, QStringLiteral("01"), other), 0);
    // A lookup without a match leaves the line as it was, so callers must go by the returned
    // count.
    EXPECT_TRUE(untouched.KNO.isEmpty());
    EXPECT_EQ(message, QStringLiteral("未定义应付工资的会计连接：应付工资：工资部门(02'X)×员工(0005)！"));

    // Below and above a key, the key itself left out.
    CToZwLink probe;
    const QString parent[4] = {QStringLiteral("01"), QString(), QString(), QString()};
    const QString child[4] = {QStringLiteral("0101"), QString(), QString(), QString()};
    // Mode 3 searches below the key and mode 4 above it. Nothing lies below 01; above 0101 are the
    // two links of 01; above 01 itself there is nothing.
    EXPECT_EQ(probe.Find(Db(), 601, 3, QStringLiteral("01"), parent), 0);
    EXPECT_EQ(probe.Find(Db(), 601, 4, QStringLiteral("01"), child), 2);
    EXPECT_EQ(probe.Find(Db(), 601, 4, QStringLiteral("01"), parent), 0);
    const QString none[4];
    EXPECT_EQ(wages.GetKeysText(none), QStringLiteral("应付工资"));
}

// A run reads the kind's links once and answers from memory what the queries answer.
TEST_P(VoucherEngineTest, ALookupRunAnswersAsTheQueries)
{
    QString message;
    ASSERT_TRUE(CreateToZwTable(Db(), QStringLiteral("ToZw"), &message));
    struct StoredLink
    {
        const char* unit;
        const char* k0;
        const char* k3;
        const char* account;
    };
    const StoredLink stored[] = {{"01", "01", "", "2151"}, {"", "01", "", "2152"}, {"", "0101", "0005", "2153"},
                                 {"", "", "", "2154"},     {"02", "0101", "", "2155"}, {"01", "0102", "", "2156"}};
    for (const StoredLink& s : stored) {
        CToZwLink l;
        l.HDO = QString::fromUtf8(s.unit);
        l.KNO[0] = QString::fromUtf8(s.k0);
        l.KNO[3] = QString::fromUtf8(s.k3);
        l.ZNO = QString::fromUtf8(s.account);
        ASSERT_TRUE(l.Insert(Db(), 601));
    }
    // A link of another kind with a key that the cases use. If the run did not filter by kind,
    // account 9999 would appear among the answers.
    CToZwLink otherKind;
    otherKind.KNO[0] = QStringLiteral("0101");
    otherKind.ZNO = QStringLiteral("9999");
    ASSERT_TRUE(otherKind.Insert(Db(), 602));

    struct Case
    {
        const char* unit;
        const char* k0;
        const char* k3;
        int mode;
    };
    const Case cases[] = {{"01", "0101", "0005", 2}, {"01", "0101", "0006", 2}, {"02", "0101", "", 2},
                          {"01", "0102", "", 2},     {"", "0103", "", 2},       {"01", "01", "", 4},
                          {"01", "0101", "0005", 4}, {"", "", "", 4},           {"03", "9", "", 2},
                          {"01", "01'X", "", 2}};
    for (const char* unit : {"01", "02", "03", ""}) {
        CToZwLinkSet bySql;
        bySql.LB = 601;
        CToZwLinkSet byRun = bySql;
        // The run is tied to one unit when it begins, so each unit gets its own run and the loop
        // below skips the cases of the others.
        ASSERT_TRUE(byRun.BeginLookupRun(Db(), QString::fromUtf8(unit)));
        for (const Case& c : cases) {
            if (QString::fromUtf8(c.unit) != QString::fromUtf8(unit))
                continue;
            const QString codes[4] = {QString::fromUtf8(c.k0), QString(), QString(), QString::fromUtf8(c.k3)};
            CVoucherLine expected;
            CVoucherLine got;
            QString m1, m2;
            // The answer by query has to be taken before the late link is stored, because each
            // query reads the table again and would find it.
            const int want = bySql.LookupAccount(Db(), &m1, &expected, c.mode, QString::fromUtf8(unit), codes);
            // The run reads no more: a link stored now is not seen until the next run.
            CToZwLink late;
            // Public and with exactly the key of the case, so a run that went back to the table
            // would return a different count or account.
            late.KNO[0] = codes[0];
            late.KNO[3] = codes[3];
            late.ZNO = QStringLiteral("0000");
            ASSERT_TRUE(late.Insert(Db(), 601));
            EXPECT_EQ(byRun.LookupAccount(Db(), &m2, &got, c.mode, QString::fromUtf8(unit), codes), want)
                << c.unit << ' ' << c.k0 << ' ' << c.k3 << ' ' << c.mode;
            EXPECT_EQ(got.KNO, expected.KNO) << c.unit << ' ' << c.k0 << ' ' << c.k3 << ' ' << c.mode;
            EXPECT_EQ(m2, m1);
            // Removed again so that the query for the next case does not count it.
            ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From ToZw Where ZNO='0000'")));
        }
        byRun.EndLookupRun();
    }
}

TEST_P(VoucherEngineTest, AnOldLayoutLinkTableIsKeptAside)
{
    ASSERT_TRUE(Db()->DropTables(QStringLiteral("ToZw")));
    // The old layout has one FNO column where the new one has separate key columns such as KNO3.
    // The stored row shows whether the data survives the change.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table ToZw(LB Long,FNO Char(30),ZNO Char(30))")));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into ToZw(LB,FNO,ZNO) Values(601,'01','2151')")));
    QString message;
    ASSERT_TRUE(CreateToZwTable(Db(), QStringLiteral("ToZw"), &message));
    // The call succeeds and still leaves a message, which here is a notice that the old table was
    // set aside. The second run finds the new layout and says nothing.
    EXPECT_FALSE(message.isEmpty());
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From ToZw_old")), 1);
    EXPECT_TRUE(Db()->ColumnExists(QStringLiteral("ToZw"), QStringLiteral("KNO3")));
    message.clear();
    ASSERT_TRUE(CreateToZwTable(Db(), QStringLiteral("ToZw"), &message));
    EXPECT_TRUE(message.isEmpty()) << "a second run changes nothing";
}

KX_INSTANTIATE_BACKENDS(VoucherEngineTest);
KX_INSTANTIATE_BACKENDS(VoucherSaveTest);

// Two writers on their own connections number and save into one category and month of a
// server book at once, one through each save call: every voucher is stored under a number of
// its own.
class VoucherConcurrencyTest : public VoucherEngineTest
{
};

TEST_P(VoucherConcurrencyTest, TwoWritersLoseNoVoucherAndShareNoNumber)
{
    constexpr int kEach = 500;
    const KxBackendParams params = Params();
    // Each thread writes its own element of the two arrays, so no lock is needed; they are read
    // after both threads have been joined.
    std::string errors[2];
    int refused[2] = {0, 0};
    auto writer = [&](int w) {
        // The connection is opened inside the thread that uses it, and the two writers share no
        // database object.
        CKxDatabase db(params.kind);
        if (!db.Open(params.database, ConnectInfo(params))) {
            errors[w] = "cannot open: " + db.LastError().toStdString();
            return;
        }
        CLedgerBookContext ctx(&db, 1);
        const QString unit;
        // The loop has no step of its own: k moves on only after a save, so a refused number means
        // another try with the same amounts. Any other message ends the writer.
        for (int k = 0; k < kEach && errors[w].empty();) {
            ctx.m_header.Clear();
            ctx.m_header.HDO = unit;
            ctx.m_header.TT = QStringLiteral("200803");
            ctx.m_header.T = QStringLiteral("20080305");
            ctx.m_header.OPP = QStringLiteral("101");
            // This number is a proposal and is not reserved. The other writer may store it first,
            // in which case the save refuses it as a duplicate and the next pass asks again.
            ctx.m_header.CER = ctx.GetNewVoucherNumber(false, QStringLiteral("记"), ctx.m_header.TT, &unit);
            QString message;
            const QList<CVoucherLine> lines{Line("1001", 1, k + 1), Line("5101", -1, k + 1)};
            // One writer uses each save call, so the two must also exclude each other and not just
            // themselves.
            const bool saved = w == 0 ? ctx.SaveVoucher(true, QString(), QString(), lines, {}, &message)
                                      : ctx.SaveVoucherWithLines(true, QString(), QString(), lines, {}, {}, &message);
            if (saved) {
                ++k;
            } else if (message == QStringLiteral("凭证号重复！")) {
                ++refused[w];
            } else {
                errors[w] = message.toStdString();
            }
        }
    };
    std::thread a(writer, 0);
    std::thread b(writer, 1);
    a.join();
    b.join();
    EXPECT_EQ(errors[0], std::string());
    EXPECT_EQ(errors[1], std::string());
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWDIR1")), 2 * kEach);
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(Distinct CER) From CWDIR1")), 2 * kEach);
    // Two writers with 500 vouchers of two lines each give 2000 lines; fewer would mean a voucher
    // stored without its lines.
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWBOOK1")), 4 * kEach);
    // With 1000 different numbers and the highest at 1000, the numbers run from 0001 without a
    // gap, so a refused save used none up.
    EXPECT_EQ(Column(QStringLiteral("Select Max(rtrim(CER)) From CWDIR1")), QStringLiteral("记1000"));
    // The number of collisions depends on timing, so it is recorded for the report and not tested.
    RecordProperty("refused", refused[0] + refused[1]);
}

KX_INSTANTIATE_SERVER_BACKENDS(VoucherConcurrencyTest);
