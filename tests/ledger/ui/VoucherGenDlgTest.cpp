// The voucher generator base driven offscreen as an operator would: dates typed, the class
// chosen, the largest number asked for and OK pressed, with a generator whose lines and
// bookkeeping the test gives; the vouchers are checked through the engine, on every back end.

#include "KxDocTemplate.h"
#include "KxTemplateMakers.h"
#include "LedgerWindowsFixture.h"
#include "OperatingEnvironment.h"
#include "UiTestSupport.h"
#include "VoucherGenDlg.h"
#include "VrkDoc.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QProcess>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Side is 1 for debit and -1 for credit, and the amount may itself be negative. The account and
// the auxiliary code go through fromLatin1, so they must be plain ASCII; an empty aux leaves K[0]
// empty.
CVoucherLine GenLine(const char* account, int side, double amount, const char* aux = "")
{
    CVoucherLine l;
    l.KNO = QString::fromLatin1(account);
    l.K[0] = QString::fromLatin1(aux);
    l.MRY = QStringLiteral("生成");
    l.F = side;
    l.MY = amount;
    return l;
}

// A generator that posts the lines it is given and marks its "documents" in a table of its own.
class TestGenDlg final : public CVoucherGenDlg
{
public:
    // The lines are not constructor arguments: a test opens the dialog first and fills in lines
    // and refuse before pressing OK.
    TestGenDlg(CKxDatabase* db, int book) : CVoucherGenDlg(798, book, db, 0, nullptr) {}

    QList<CVoucherLine> lines;
    bool refuse = false;
    // Stays -1 until AfterWrite runs, which tells a generation that stopped earlier from one that
    // finished with 0 lines.
    int written = -1;

    bool BuildLines() override
    {
        // Assigns rather than appends, so a second OK on the same dialog would not double the
        // lines.
        m_lines = lines;
        return true;
    }
    bool AfterWrite(int lineCount) override
    {
        // Recorded before anything can fail, so the count is known even when this method refuses.
        written = lineCount;
        // The mark is written through the dialog's own database object, so it shares the fate of
        // the voucher's rows. With no lines there is no voucher number, and a null string is
        // stored in CER instead.
        if (!m_pDatabase->Execute(QStringLiteral("Insert Into GENMARK(TT,CER) Values(?,?)"), QString(),
                                  BoundValues({m_header.TT, lineCount ? m_header.CER : QString()})))
            return false;
        // The refusal comes after the insert on purpose: a mark row already exists, so finding
        // none afterwards shows that the rollback covers the generator's own table too.
        if (refuse) {
            m_strMessage = QStringLiteral("单据已被他人修改！");
            return false;
        }
        return true;
    }
};

// Records what the voucher window is asked to open.
class OpenedVoucherDoc final : public CVrkDoc
{
public:
    // The list is static because the documents are made by the template maker, out of the test's
    // reach. It outlives a test, so SetUp has to clear it.
    static QStringList& Opened()
    {
        static QStringList opened;
        return opened;
    }
    bool OpenWithParameters(const QStringList& parameters) override
    {
        // An entry is the template number, a colon and the parameters joined by semicolons, for
        // example "122:200805;200805".
        Opened().append(QString::number(m_nTemplate) + u':' + parameters.join(u';'));
        return true;
    }
};

} // namespace

class VoucherGenTest : public LedgerWindowsTest
{
protected:
    void SetUp() override
    {
        LedgerWindowsTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it is
        // checked again here before the database is touched.
        if (IsSkipped() || HasFatalFailure())
            return;
        GrantRights({"0101", "0112", "0201", "0212"});
        // Tables of an earlier run may still be in the database, and Create Table would fail on
        // them.
        if (Db()->TableExists(QStringLiteral("SysTab"))) {
            ASSERT_TRUE(Db()->DropTables(QStringLiteral("SysTab")));
        }
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table SysTab(PY Long,MM Long)")));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into SysTab(PY,MM) Values(2008,0)")));
        if (Db()->TableExists(QStringLiteral("GENMARK"))) {
            ASSERT_TRUE(Db()->DropTables(QStringLiteral("GENMARK")));
        }
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table GENMARK(TT Char(6),CER Char(10))")));
        COperatingEnvironment& env = GetAppEnvironment();
        // The operating environment is shared by the whole process, so the old year and closed
        // month are kept here and put back in TearDown. The new values match the SysTab row: year
        // 2008, no month closed.
        m_savedYear = env.m_nPY;
        m_savedClosed = env.m_nMM;
        env.m_nPY = 2008;
        env.m_nMM = 0;
        // The double-entry book numbers its vouchers within a category.
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into CERCLS(CNO,NA) Values('记','记账凭证')")));
        Store(Account(1, "1001", "现金", "01"));
        // 2202 is stored with "3", the code under which departments 301 and 302 are filed below.
        // That is why test lines on 2202 carry an auxiliary code and lines on 1001 do not.
        Store(Account(1, "2202", "应付账款", "02", "3"));
        Store(Account(-1, "3", "部门"));
        Store(Account(-1, "301", "一车间"), "3");
        Store(Account(-1, "302", "二车间"), "3");
        {
            CLedgerBookContext book(Db(), 1);
            ASSERT_TRUE(book.CreateTemplateTables());
            ASSERT_TRUE(book.InitCarryOverFlags());
        }
        OpenedVoucherDoc::Opened().clear();
        // The makers are registered globally and are removed again in TearDown. Successful
        // generations in these tests end with the message 无法创建文档, so they queue it before pressing
        // OK.
        for (const int t : {101, 122, 123})
            SetKxTemplateMakers(t, [] { return static_cast<CVrkDoc*>(new OpenedVoucherDoc); }, nullptr);
    }
    void TearDown() override
    {
        for (const int t : {101, 122, 123})
            SetKxTemplateMakers(t, nullptr, nullptr);
        // The dialog was given the fixture's database pointer, so it goes before the base class
        // tears down.
        dlg.reset();
        COperatingEnvironment& env = GetAppEnvironment();
        env.m_nPY = m_savedYear;
        env.m_nMM = m_savedClosed;
        LedgerWindowsTest::TearDown();
    }

    TestGenDlg& Open(int book = 1)
    {
        // The new dialog is built before the assignment destroys the previous one, and references
        // returned by earlier calls dangle from then on.
        dlg = std::make_unique<TestGenDlg>(Db(), book);
        dlg->show();
        // The mnemonic and focus handling need an active window, which an offscreen run does not
        // get from a user's click.
        QApplication::setActiveWindow(dlg.get());
        KxTest::Pump();
        return *dlg;
    }
    void TypeDate(const char* year, const char* month, const char* day)
    {
        KxTest::TypeInto(dlg.get(), 1001, QString::fromLatin1(year));
        KxTest::TypeInto(dlg.get(), 1002, QString::fromLatin1(month));
        KxTest::TypeInto(dlg.get(), 1003, QString::fromLatin1(day));
    }
    // The digits alone: the box shows 0004 where the stored number is 记0004, the category being
    // held by the combo.
    QString Number() const { return dlg->Item<QLineEdit>(1004)->text(); }
    void PressMaxNumber()
    {
        QTest::keySequence(dlg->windowHandle(), QKeySequence(QStringLiteral("Alt+B")));
        // A mnemonic presses its button with a short animation before the click.
        QTest::qWait(300);
        KxTest::Pump();
    }
    // A message raised by the generation appears during this call, so ExpectMessage has to come
    // first.
    void PressOk()
    {
        KxTest::ClickControl(dlg.get(), IDOK);
        KxTest::Pump();
    }
    // The table name is pasted into the SQL text, so it must be a literal from the test.
    int Count(const char* table) { return Db()->QueryInt(QStringLiteral("Select Count(*) From ") + QLatin1String(table)); }
    // The stored lines of a voucher with an amount, as "account/aux side amount", in row order.
    QString StoredLines(const QString& period, const QString& number)
    {
        // One list for each selected column, in the order KNO, K0, F, MY; equal indexes belong to
        // the same row.
        QStringList lists[4];
        Db()->QueryStringColumns(QStringLiteral("Select rtrim(KNO),rtrim(K0),F,MY From CWBOOK1 Where TT=? And CER=? "
                                                "And MY<>0 Order By RN"),
                                 QString(), {period, number}, lists, 4);
        QStringList texts;
        for (int i = 0; i < lists[0].size(); ++i)
            texts.append(lists[0][i] + (lists[1][i].isEmpty() ? QString() : u'/' + lists[1][i])
                         + (lists[2][i].toInt() > 0 ? QStringLiteral(" +") : QStringLiteral(" -"))
                         + QString::number(lists[3][i].toDouble()));
        return texts.join(u',');
    }

    std::unique_ptr<TestGenDlg> dlg;
    int m_savedYear = 0;
    int m_savedClosed = 0;
};

TEST_P(VoucherGenTest, LinesOfOneAccountCodeAndSideBecomeOneDetailLineAndTheVoucherOpens)
{
    // A directory row numbered 记0003 in 200803, the period of the date typed below, makes 0004 the
    // next number.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into CWDIR1(T,HDO,TT,CER,OPP,OPN,OPC,PN,LY,MK,bz) "
                                             "Values('20080301','','200803',?,'101','','',0,'0','0','0')"),
                              QString(), {QStringLiteral("记0003")}));
    TestGenDlg& d = Open();
    // The two 301 lines merge to 50+30=80 while 302 keeps its 20, which balances the credit of 100
    // on 1001.
    d.lines = {GenLine("2202", 1, 50, "301"), GenLine("2202", 1, 30, "301"), GenLine("2202", 1, 20, "302"),
               GenLine("1001", -1, 100)};
    TypeDate("2008", "03", "10");
    PressMaxNumber();
    EXPECT_EQ(Number(), QStringLiteral("0004")) << "the largest number of the period plus one: " << Number().toStdString();
    EXPECT_EQ(d.Item<QComboBox>(1196)->currentText(), QStringLiteral("记"));
    KxTest::SaveScreenshot(&d, QStringLiteral("voucher_generator"));

    Prompt().ExpectMessage(QStringLiteral("无法创建文档"));
    PressOk();
    EXPECT_EQ(d.result(), int(QDialog::Accepted));
    // The count goes by account and side, so 301 and 302 are one line here although they are
    // stored as two rows with amounts.
    EXPECT_EQ(d.written, 2) << "two account lines: 2202 debit and 1001 credit";
    EXPECT_EQ(StoredLines(QStringLiteral("200803"), QStringLiteral("记0004")),
              QStringLiteral("1001 -100,2202/301 +80,2202/302 +20"));
    CLedgerBookContext book(Db(), 1);
    CVoucherHeader header;
    ASSERT_EQ(book.LoadVoucherHeader(nullptr, QStringLiteral("200803"), QStringLiteral("记0004"), &header), 1);
    EXPECT_EQ(header.T, QStringLiteral("20080310"));
    EXPECT_EQ(header.OPP, QStringLiteral("101"));
    // The voucher is passed as a single parameter, period and number joined by underscores, hence
    // no semicolon.
    EXPECT_EQ(OpenedVoucherDoc::Opened(), QStringList{QStringLiteral("101:200803_记0004_")});
    EXPECT_EQ(Count("GENMARK"), 1);
}

// Negative lines, as payroll's deductions give them, are summed into their account's line; a
// line that nets to nothing (a salary wholly deducted leaves no cash) is not posted.
TEST_P(VoucherGenTest, NegativeLinesMergeIntoTheirAccountAndANetZeroGoes)
{
    const struct
    {
        // The cases use different months because numbering restarts with the period; both vouchers
        // can then be expected as 记0001.
        const char* period;
        const char* month;
        QList<CVoucherLine> lines;
        const char* stored;
        // First case: credit 1001 becomes 5000-300=4700, and with 300 on 2202/302 it equals the
        // debit of 5000, giving 3 lines. Second case: 1001 nets to 5000-5000=0 and goes, leaving
        // 2, since the debit and credit of 2202 stay apart.
        int written;
    } cases[] = {
        {"200803", "03",
         {GenLine("2202", 1, 5000, "301"), GenLine("1001", -1, 5000), GenLine("2202", -1, 300, "302"),
          GenLine("1001", -1, -300)},
         "1001 -4700,2202/301 +5000,2202/302 -300", 3},
        {"200804", "04",
         {GenLine("2202", 1, 5000, "301"), GenLine("1001", -1, 5000), GenLine("2202", -1, 5000, "302"),
          GenLine("1001", -1, -5000)},
         "2202/301 +5000,2202/302 -5000", 2},
    };
    for (const auto& c : cases) {
        TestGenDlg& d = Open();
        d.lines = c.lines;
        TypeDate("2008", c.month, "10");
        PressMaxNumber();
        Prompt().ExpectMessage(QStringLiteral("无法创建文档"));
        PressOk();
        EXPECT_EQ(d.result(), int(QDialog::Accepted)) << c.period;
        EXPECT_EQ(d.written, c.written) << c.period;
        EXPECT_EQ(StoredLines(QString::fromLatin1(c.period), QStringLiteral("记0001")), QString::fromLatin1(c.stored));
    }
}

TEST_P(VoucherGenTest, RefusalsLeaveNothingWritten)
{
    struct Case
    {
        const char* name;
        const char* year;
        const char* month;
        // The closed month put into SysTab: with 3, a voucher dated in March is refused.
        int closed;
        bool refuse;
        QList<CVoucherLine> lines;
        QString message;
        // Only the case without amounts closes the dialog. The other refusals leave it open, so
        // the operator can correct the entry.
        bool closes;
        // Rows expected in GENMARK. Without amounts (0 and 5e-8 both count as nothing) AfterWrite
        // still runs with 0 lines and its mark is kept, hence 1; in the other cases no mark may
        // remain.
        int marks;
    } cases[] = {
        {"no amount", "2008", "03", 0, false, {GenLine("1001", 1, 0), GenLine("1001", -1, 5e-8)},
         QStringLiteral("没有生成有效的分录行！"), true, 1},
        {"closed month", "2008", "03", 3, false, {GenLine("1001", 1, 10), GenLine("2202", -1, 10, "301")},
         QStringLiteral("时间在已月结范围内！"), false, 0},
        {"too early", "2007", "05", 0, false, {GenLine("1001", 1, 10)},
         QStringLiteral("时间太早，不在本账套允许的时间范围内！"), false, 0},
        {"too late", "2010", "05", 0, false, {GenLine("1001", 1, 10)},
         QStringLiteral("时间太晚，不在本账套允许的时间范围内！"), false, 0},
        {"unbalanced", "2008", "04", 0, false, {GenLine("1001", 1, 10), GenLine("2202", -1, 9, "301")},
         QStringLiteral("借贷不平！"), false, 0},
        {"bookkeeping refused", "2008", "04", 0, true, {GenLine("1001", 1, 10), GenLine("2202", -1, 10, "301")},
         QStringLiteral("单据已被他人修改！"), false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Changed before the dialog opens, and only in the table: SetUp left the environment's
        // m_nMM at 0, so the refusal has to come from the stored value.
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Update SysTab Set MM=") + QString::number(c.closed)));
        TestGenDlg& d = Open();
        d.lines = c.lines;
        d.refuse = c.refuse;
        TypeDate(c.year, c.month, "10");
        PressMaxNumber();
        Prompt().ExpectMessage(c.message);
        PressOk();
        EXPECT_EQ(d.isVisible(), !c.closes);
        EXPECT_EQ(Count("CWDIR1"), 0) << Db()->QueryInt(QStringLiteral("Select MM From SysTab"));
        EXPECT_EQ(Count("CWBOOK1"), 0);
        EXPECT_EQ(Count("CWBOOKC"), 0);
        EXPECT_EQ(Count("GENMARK"), c.marks) << "the generator's marks stand or fall with the voucher";
        EXPECT_TRUE(OpenedVoucherDoc::Opened().isEmpty());
        EXPECT_FALSE(Db()->HoldsWriteLock()) << "the lock is released";
        // The case without amounts leaves its mark behind, which would upset the count of the next
        // case.
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From GENMARK")));
        dlg.reset();
    }
}

TEST_P(VoucherGenTest, ClassesAndRights)
{
    // Without categories the class combo hides and the number is the plain sequence.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From CERCLS")));
    // A voucher numbered without a category, so the next plain number is 0004. It does not count
    // for 记 further down, where the sequence still starts at 0001.
    Voucher(1, "", "200803", "0003", "");
    TestGenDlg& plain = Open();
    // isVisibleTo asks about the control's own hidden state relative to the dialog, whether or not
    // the dialog itself is on screen.
    EXPECT_FALSE(plain.Item<QComboBox>(1196)->isVisibleTo(&plain));
    TypeDate("2008", "03", "10");
    PressMaxNumber();
    EXPECT_EQ(Number(), QStringLiteral("0004"));
    dlg.reset();

    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into CERCLS(CNO,NA) Values('记','记账凭证')")));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into CERCLS(CNO,NA) Values('收','收款凭证')")));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into CWDIR1(T,HDO,TT,CER,OPP,OPN,OPC,PN,LY,MK,bz) "
                                             "Values('20080301','','200803',?,'101','','',0,'0','0','0')"),
                              QString(), {QStringLiteral("收0007")}));
    TestGenDlg& d = Open();
    auto* classes = d.Item<QComboBox>(1196);
    ASSERT_TRUE(classes->isVisibleTo(&d));
    ASSERT_EQ(classes->count(), 2);
    TypeDate("2008", "03", "10");
    const int other = classes->currentText() == QStringLiteral("收") ? 1 : 0;
    classes->setFocus();
    classes->setCurrentIndex(other == 1 ? 0 : 1);
    const QString chosen = classes->currentText();
    PressMaxNumber();
    // Asking for the largest number must not switch the class back.
    EXPECT_EQ(classes->currentText(), chosen);
    // The expectation follows whichever class was selected: 收 already has 0007 and gives 0008,
    // while 记 has no voucher and gives 0001.
    EXPECT_EQ(Number(), chosen == QStringLiteral("收") ? QStringLiteral("0008") : QStringLiteral("0001"));
    EXPECT_TRUE(d.Item<QPushButton>(IDOK)->isEnabled());
    dlg.reset();

    // Without the right to make vouchers OK stays disabled.
    GrantRights({"0101"});
    TestGenDlg& e = Open();
    EXPECT_FALSE(e.Item<QPushButton>(IDOK)->isEnabled());
}

TEST_P(VoucherGenTest, JournalRowsOfTheSingleEntryBookAskOnlyForTheDate)
{
    // The fixture stores accounts for book 1 only, so book 2 needs its own before lines can be
    // posted to it.
    Store(Account(2, "1001", "现金", "01"));
    Store(Account(2, "1002", "银行存款", "01"));
    TestGenDlg& d = Open(2);
    EXPECT_FALSE(d.Item<QLineEdit>(1004)->isVisibleTo(&d));
    EXPECT_FALSE(d.Item<QLineEdit>(1005)->isVisibleTo(&d));
    EXPECT_EQ(d.Item<QLabel>(1190)->text(), QStringLiteral("&1.记账时间："));
    d.lines = {GenLine("1001", 1, 12.5), GenLine("1002", -1, 12.5)};
    TypeDate("2008", "05", "06");
    Prompt().ExpectMessage(QStringLiteral("无法创建文档"));
    PressOk();
    EXPECT_EQ(d.written, 2);
    // The journal opens through template 122 with two parameters, both the period of the typed
    // date, instead of a voucher number.
    EXPECT_EQ(OpenedVoucherDoc::Opened(), QStringList{QStringLiteral("122:200805;200805")});
    EXPECT_EQ(Count("CWBOOK2"), 2);
    EXPECT_EQ(Count("CWDIR2"), 0) << "journal rows have no directory row";
}

KX_INSTANTIATE_BACKENDS(VoucherGenTest);

// Generators in other processes: two at once, and one killed inside its transaction.
class VoucherGenProcessTest : public VoucherGenTest
{
protected:
    void SetUp() override
    {
        VoucherGenTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // An account without an auxiliary code, so a balancing line can be posted to it alone.
        Store(Account(1, "5101", "制造费用"));
    }
    void TearDown() override
    {
        // A failed assertion can leave a helper running. It has to be gone before the base class
        // cleans up the database it is connected to.
        for (QProcess& p : m_helpers) {
            if (p.state() != QProcess::NotRunning) {
                p.kill();
                p.waitForFinished(10000);
            }
        }
        VoucherGenTest::TearDown();
    }
    void Start(QProcess& p, const QString& what)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The password travels in the environment, whereas the other connection details are
        // command line arguments.
        env.insert(QStringLiteral("KX_HELPER_PASSWORD"), Params().password);
        p.setProcessEnvironment(env);
        // Only the error channel is forwarded; standard output stays readable for the tests, which
        // look there for failure text and the word "stalling".
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QStringLiteral(KX_VOUCHER_GEN_HELPER),
                {QString::number(Kind()), Params().database, Params().server, Params().user, what});
        // A fatal failure here returns from Start alone; the calling test carries on.
        ASSERT_TRUE(p.waitForStarted(10000));
    }

    // Members rather than locals, so that TearDown can still reach them after a test has ended
    // early.
    QProcess m_helpers[2];
};

TEST_P(VoucherGenProcessTest, TwoGeneratorsAtOnceGetDistinctNumbersAndLoseNone)
{
    // Both are started before either is waited for; otherwise they would run one after the other
    // and never compete for a number.
    for (QProcess& p : m_helpers)
        Start(p, QStringLiteral("5"));
    for (QProcess& p : m_helpers) {
        ASSERT_TRUE(p.waitForFinished(120000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardOutput().toStdString();
    }
    // Two helpers with 5 vouchers each should give 记0001 to 记0010 without gap or repeat. The
    // padding to four digits makes the text order of the query match the numeric order.
    QStringList expected;
    for (int i = 1; i <= 10; ++i)
        expected.append(QStringLiteral("记%1").arg(i, 4, 10, QLatin1Char('0')));
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(CER) From CWDIR1 Order By CER")), expected.join(u','));
    EXPECT_EQ(Count("CWBOOK1"), 20) << "every voucher has its two lines";
    // The marks must carry the same ten numbers, so neither process recorded a number other than
    // the one it stored.
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(CER) From GENMARK Order By CER")), expected.join(u','));
}

TEST_P(VoucherGenProcessTest, AGenerationKilledInItsTransactionLeavesNothingAndFreesTheNumber)
{
    QProcess& p = m_helpers[0];
    Start(p, QStringLiteral("stall"));
    QByteArray output;
    QElapsedTimer waited;
    waited.start();
    // Ends on the word, after 30 seconds or when the helper exits. Output is accumulated because
    // the word may arrive split over two reads.
    while (!output.contains("stalling") && waited.elapsed() < 30000 && p.state() == QProcess::Running) {
        p.waitForReadyRead(100);
        output += p.readAllStandardOutput();
    }
    ASSERT_TRUE(output.contains("stalling")) << output.toStdString();
    // Killed only once the helper has reported that it is stalling, and waited for, so that the
    // process is gone before the tables are counted.
    p.kill();
    p.waitForFinished(10000);

    for (const char* table : {"CWDIR1", "CWBOOK1", "CWBOOKC", "GENMARK"})
        EXPECT_EQ(Count(table), 0) << table;

    // The number is free again and the dead generator's lock is taken over.
    TestGenDlg& d = Open();
    d.lines = {GenLine("1001", 1, 10), GenLine("5101", -1, 10)};
    TypeDate("2008", "03", "10");
    PressMaxNumber();
    // With CWDIR1 empty the sequence starts from the beginning, so the killed run has used up no
    // number.
    EXPECT_EQ(Number(), QStringLiteral("0001"));
    Prompt().ExpectMessage(QStringLiteral("无法创建文档"));
    PressOk();
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(CER) From CWDIR1")), QStringLiteral("记0001"));
}

// Value-parameterized tests are instantiated per fixture class; the line for VoucherGenTest does
// not cover this derived one.
KX_INSTANTIATE_BACKENDS(VoucherGenProcessTest);
