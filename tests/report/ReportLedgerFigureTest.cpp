// The ledger figures of report formulas over a small book saved through the voucher engine: each
// figure letter equals the matching column of the balance and turnover table for the same codes,
// period and units, on every back end.

#include "LedgerFixture.h"
#include "CaculateChild.h"
#include "CwDataType.h"
#include "LedgerSums.h"
#include "OperatingEnvironment.h"
#include "ReportFigures.h"
#include "ReportLedgerFigures.h"
#include "VoucherBook.h"

namespace {

// Builds a small ledger in book 1, asks for the same figures by formula and by table, and compares
// the texts. SetUp recreates the tables, stores accounts and items, and puts the fixture's figure
// source in place of the installed one; TearDown puts the old one back. The first test feeds
// vouchers from this line builder through Save, then sets Figure against TableRow and against sums
// worked out by hand. The second inserts its lines directly, to control which unit owns each
// amount. F is 1 for a debit line and -1 for a credit line.
CVoucherLine FigureLine(const char* kno, int f, double my, const char* aux = "", double quantity = 0)
{
    CVoucherLine l;
    l.KNO = QString::fromUtf8(kno);
    l.F = f;
    l.MY = my;
    l.NU = quantity;
    l.MRY = QStringLiteral("摘要");
    l.K[0] = QString::fromUtf8(aux);
    return l;
}

class ReportLedgerFigureTest : public LedgerTest
{
protected:
    void SetUp() override
    {
        LedgerTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that call, so it must be
        // tested here before the database is used. Leaving now keeps m_savedKind at -1.
        if (IsSkipped() || HasFatalFailure())
            return;
        GrantRights({"0101", "0105", "0112", "0113"});
        InstallLedgerSums();
        // Tables left in the database would clash with the creation below or add their rows to the
        // sums, so those that exist are dropped first.
        for (const char* t : {"CWBOOK1", "CWDIR1", "CWBOOKC", "CWBOOK2", "CWDIR2", "CERCLS", "CWBZ", "AUTDIR", "AUTCER"}) {
            if (Db()->TableExists(QString::fromLatin1(t))) {
                ASSERT_TRUE(Db()->DropTables(QString::fromLatin1(t)));
            }
        }
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table SysTab(PY Long,MM Long)")));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into SysTab(PY,MM) Values(2008,0)")));
        COperatingEnvironment& env = GetAppEnvironment();
        // The environment is shared by the whole process. The old values are kept before the year
        // and kind are changed, so that TearDown can put them back for later tests.
        m_savedYear = env.m_nPY;
        m_savedKind = env.m_nKind;
        env.m_nPY = 2008;
        env.m_nKind = 0;
        // Both books get their tables, although the vouchers and sums of these tests use book 1
        // only. The tables must exist before the voucher class is inserted below.
        for (int book : {1, 2}) {
            CLedgerBookContext ctx(Db(), book);
            ASSERT_TRUE(ctx.CreateVoucherTables());
            ASSERT_TRUE(ctx.CreateTemplateTables());
            ASSERT_TRUE(ctx.InitCarryOverFlags());
        }
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into CERCLS(CNO,NA) Values(?,?)"), QString(),
                                  {QStringLiteral("记"), QStringLiteral("记")}));
        Store(Account(1, "1001", "现金"));
        Store(Account(1, "1002", "银行存款"));
        // Vouchers post to 100201 while most figures ask for 1002, so a right answer also proves
        // that a parent account gathers its children.
        Store(Account(1, "100201", "工行"), "1002");
        // The last argument ties the account to the auxiliary class 3, whose items 301 and 302 are
        // stored below under -1. Lines on 1131 can then carry one of these items.
        Store(Account(1, "1131", "应收账款", "", "3"));
        Store(Account(1, "5101", "收入"));
        Store(Account(-1, "3", "客户"));
        Store(Account(-1, "301", "甲"), "3");
        Store(Account(-1, "302", "乙"), "3");
        QString message;
        // The maker may review his own vouchers.
        ASSERT_TRUE(SetLedgerParam(Db(), 1, 1, 1, &message)) << message.toStdString();
        // The source is a member of the fixture and is registered by address. It must be taken out
        // again before the fixture is destroyed, or later formulas would call a dead object.
        m_previousSource = SetKxReportFigureSource(&m_source);
    }
    void TearDown() override
    {
        // Still -1 when SetUp left early; then nothing was replaced and there is nothing to put
        // back.
        if (m_savedKind >= 0) {
            SetKxReportFigureSource(m_previousSource);
            GetAppEnvironment().m_nPY = m_savedYear;
            GetAppEnvironment().m_nKind = m_savedKind;
        }
        LedgerTest::TearDown();
    }
    // Saves one new voucher in book 1 and, unless told otherwise, reviews it under the same period
    // and number. The same operator does both, which works only because SetUp sets the ledger
    // parameter first.
    void Save(const char* tt, const char* cer, const char* t, const QList<CVoucherLine>& lines, bool review = true)
    {
        CLedgerBookContext ctx(Db(), 1);
        ctx.m_header.Clear();
        ctx.m_header.TT = QString::fromUtf8(tt);
        ctx.m_header.CER = QString::fromUtf8(cer);
        ctx.m_header.T = QString::fromUtf8(t);
        ctx.m_header.OPP = KxContext().GetOperatorCode();
        QString message;
        ASSERT_TRUE(ctx.SaveVoucher(true, QString(), QString(), lines, {}, &message)) << message.toStdString();
        if (review) {
            ASSERT_TRUE(ctx.ReviewVoucher(&message, nullptr, QString::fromUtf8(tt), QString::fromUtf8(cer)))
                << message.toStdString();
        }
    }
    // A figure as a formula cell computes it.
    QString Figure(const QString& name, const QString& arguments)
    {
        CCaculateChild calc;
        QString result;
        int type = 0;
        const int done = CallReportFigureFunction(calc, name, arguments, result, type);
        // A failed formula comes back as text with a prefix. A comparison with a number then fails
        // and shows the reason, and a test that expects failure can look for the prefix.
        if (done != 1) {
            QString error;
            calc.GetErrorText(error);
            return QStringLiteral("ERR:") + error;
        }
        return result;
    }
    // The table's row of `code` (with the auxiliary item `aux`) for months first..last of 2008.
    CBalanceSumRow TableRow(int valueKind, const char* first, const char* last, const QString& code,
                            const QString& aux = QString())
    {
        CLedgerBookContext ctx(Db(), 1);
        const QString months[2] = {QString::fromLatin1(first), QString::fromLatin1(last)};
        const QString days[2];
        const QString auxCodes[5];
        QList<CBalanceSumRow> rows;
        // EXPECT is used because the fatal ASSERT macros need a function that returns void. The
        // days stay empty, so the two months alone set the period.
        EXPECT_GT(ctx.SumBalanceAndTurnover(0, valueKind, 1, aux.isEmpty() ? 0 : 1, 0, -1, QStringLiteral("2008"),
                                            months, days, QString(), QString(), auxCodes, rows),
                  0);
        // With items switched on, one account can have several rows, so the code alone does not
        // pick one. The account's own row has a negative auxSlot; an item's row is found by its
        // first auxiliary code.
        for (const CBalanceSumRow& r : rows)
            if (r.key.KNO == code && (aux.isEmpty() ? r.auxSlot < 0 : r.key.K[0] == aux))
                return r;
        // A missing row fails the test but still returns an empty row, so the remaining cases run
        // and report too.
        ADD_FAILURE() << "no row " << code.toStdString() << " " << aux.toStdString();
        return CBalanceSumRow();
    }

    CLedgerFigureSource m_source;
    IKxReportFigureSource* m_previousSource = nullptr;
    int m_savedYear = 0;
    int m_savedKind = -1;
};

TEST_P(ReportLedgerFigureTest, FiguresEqualTheBalanceAndTurnoverTable)
{
    {
        CLedgerBookContext ctx(Db(), 1);
        // Year-begin balances: 1000 on 100201, and 200 with quantity 4 on item 301 of 1131.
        ASSERT_TRUE(ctx.SaveYearBeginBalance(QString(), QStringLiteral("100201"), {}, 1, 1000, 0, 0));
        ASSERT_TRUE(ctx.SaveYearBeginBalance(QString(), QStringLiteral("1131"), {QStringLiteral("301")}, 1, 200, 4, 0));
    }
    // January lies before the period asked for, so it reaches the March figures only through the
    // opening balance: 1000 + 100 = 1100 for 1002.
    Save("200801", "记0001", "20080115", {FigureLine("100201", 1, 100), FigureLine("5101", -1, 100)});
    // An auxiliary line goes with its account's main line of no amount.
    Save("200803", "记0001", "20080305",
         {FigureLine("1131", 1, 0), FigureLine("1131", 1, 50, "301", 1), FigureLine("5101", -1, 50)});
    // Item 302 has no year-begin balance, so its March opening is 0 and this credit closes it at
    // -30.
    Save("200803", "记0002", "20080310",
         {FigureLine("100201", 1, 30), FigureLine("1131", -1, 0), FigureLine("1131", -1, 30, "302", 2)});
    // Not reviewed: no figure and no table counts it.
    Save("200803", "记0003", "20080320", {FigureLine("100201", 1, 999), FigureLine("5101", -1, 999)}, false);
    // After the period.
    Save("200804", "记0001", "20080401", {FigureLine("100201", 1, 7), FigureLine("5101", -1, 7)});

    const QString march = QStringLiteral(",\"200803\"");
    struct Case
    {
        const char* name;
        const char* code;
        const char* aux;
        int valueKind; // of the table: 0 amount, 1 quantity
        int group;     // of the table's row
        // Balances in the table count debit as positive. 5101 closes March at -(100 + 50) = -150,
        // while yd gives the credit balance 150, hence -1 for yd and ydc. Turnover columns need no
        // change of sign.
        int sign;
    } cases[] = {
        {"y", "1002", "", 0, CBalanceSumRow::Closing, 1},
        {"yc", "1002", "", 0, CBalanceSumRow::Opening, 1},
        {"yd", "5101", "", 0, CBalanceSumRow::Closing, -1},
        {"ydc", "5101", "", 0, CBalanceSumRow::Opening, -1},
        {"f", "1002", "", 0, CBalanceSumRow::Debit, 1},
        {"fd", "5101", "", 0, CBalanceSumRow::Credit, 1},
        {"fd", "1131", "", 0, CBalanceSumRow::Credit, 1},
        {"y", "1131", "301", 0, CBalanceSumRow::Closing, 1},
        {"yc", "1131", "302", 0, CBalanceSumRow::Opening, 1},
        {"xmy", "1131", "302", 0, CBalanceSumRow::Closing, 1},
        {"sly", "1131", "301", 1, CBalanceSumRow::Closing, 1},
        {"slfd", "1131", "302", 1, CBalanceSumRow::Credit, 1},
    };
    for (const Case& c : cases) {
        const QString code = QString::fromLatin1(c.code);
        const QString aux = QString::fromLatin1(c.aux);
        // March is both first and last month, so the row's opening is the balance at the end of
        // February, as in the formula with the single period 200803.
        const CBalanceSumRow row = TableRow(c.valueKind, "03", "03", code, aux);
        const int column = c.valueKind == 1 ? CBalanceSumRow::Quantity : CBalanceSumRow::Amount;
        const double expected = c.sign * row.values[c.group][column];
        // A formula names an item after its account with a backslash, as in 1131\301.
        const QString codes = aux.isEmpty() ? code : code + QLatin1Char('\\') + aux;
        EXPECT_EQ(Figure(QString::fromLatin1(c.name), QLatin1Char('"') + codes + QLatin1Char('"') + march),
                  DoubleToText(expected))
            << c.name << " " << c.code << " " << c.aux;
    }
    // The year to date: the table's turnover from January to the period.
    const CBalanceSumRow year = TableRow(0, "01", "03", QStringLiteral("5101"));
    EXPECT_EQ(Figure(QStringLiteral("nd"), QStringLiteral("\"5101\"") + march),
              DoubleToText(year.values[CBalanceSumRow::Credit][CBalanceSumRow::Amount]));
    // Turnover alone: 100 in January and 30 in March, without the 1000 brought forward.
    EXPECT_EQ(Figure(QStringLiteral("n"), QStringLiteral("\"100201\"") + march), QStringLiteral("130"));
    // The plain numbers, so that a table and figures that both go wrong do not agree by chance.
    EXPECT_EQ(Figure(QStringLiteral("y"), QStringLiteral("\"1002\"") + march), QStringLiteral("1130"));
    EXPECT_EQ(Figure(QStringLiteral("yc"), QStringLiteral("\"1131\"") + march), QStringLiteral("200"));
    // 200 + 50 - 30: the account's figure takes in both items, 301 at 250 and 302 at -30.
    EXPECT_EQ(Figure(QStringLiteral("y"), QStringLiteral("\"1131\"") + march), QStringLiteral("220"));
    // Codes parted by a semicolon are added: 1130 + 220.
    EXPECT_EQ(Figure(QStringLiteral("y"), QStringLiteral("\"1002;1131\"") + march), QStringLiteral("1350"));
    // A period range: the opening before its first month, the turnover of all its months.
    EXPECT_EQ(Figure(QStringLiteral("yc"), QStringLiteral("\"1002\",\"200801:200803\"")), QStringLiteral("1000"));
    // January's 100 and March's 30; February has no voucher and adds nothing.
    EXPECT_EQ(Figure(QStringLiteral("f"), QStringLiteral("\"1002\",\"200801:200803\"")), QStringLiteral("130"));
    EXPECT_EQ(Figure(QStringLiteral("f"), QStringLiteral("\"1002\",\"200804\"")), QStringLiteral("7"));
}

TEST_P(ReportLedgerFigureTest, UnitsNarrowTheFiguresAndAMissingDataFileFails)
{
    AddUnits({{"01", "总部"}, {"02", "分部"}, {"0201", "分部一"}});
    int rn = 0;
    // Both lines carry the same period and number and differ in unit and amount, so only the unit
    // can tell them apart. They bypass SaveVoucher and ReviewVoucher, so the test fills MK and DZ
    // itself.
    for (const char* unit : {"01", "0201"}) {
        CLedgerBookContext ctx(Db(), 1);
        ctx.m_header.Clear();
        ctx.m_header.HDO = QString::fromLatin1(unit);
        ctx.m_header.TT = QStringLiteral("200803");
        ctx.m_header.CER = QStringLiteral("记0001");
        ctx.m_header.T = QStringLiteral("20080305");
        ctx.m_header.OPP = KxContext().GetOperatorCode();
        ctx.m_header.MK = 4;
        // 10 for unit 01 and 20 for unit 0201 give a different sum for each choice of units.
        ctx.m_line = FigureLine("1002", 1, QString::fromLatin1(unit) == QStringLiteral("01") ? 10 : 20);
        ctx.m_line.DZ = 3;
        ASSERT_TRUE(ctx.InsertLine(++rn, 1, 0, false));
    }
    struct Case
    {
        const char* units;
        // No unit means all, 10 + 20 = 30. Unit 02 has no line of its own and gets 20 from its
        // child 0201.
        const char* expected;
    } cases[] = {{"", "30"}, {"01", "10"}, {"02", "20"}, {"01;02", "30"}, {"0201", "20"}};
    for (const Case& c : cases)
        EXPECT_EQ(Figure(QStringLiteral("f"), QStringLiteral("\"1002\",\"200803\",\"\",\"%1\"").arg(QString::fromLatin1(c.units))),
                  QString::fromLatin1(c.expected))
            << c.units;
    // The third argument names a data file. One that cannot be found must end in an error, since a
    // plain 0 would pass for a real figure.
    EXPECT_TRUE(Figure(QStringLiteral("f"), QStringLiteral("\"1002\",\"200803\",\"/nowhere/1999.vuz\""))
                    .startsWith(QStringLiteral("ERR:")));
}

} // namespace

// The TEST_P bodies above run only through this instantiation.
KX_INSTANTIATE_BACKENDS(ReportLedgerFigureTest);
