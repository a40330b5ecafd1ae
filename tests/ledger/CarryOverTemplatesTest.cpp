// Transfer templates and carry-over flags as stored, the clearing lines of a balance template,
// the month-end check over them and the clearing of figures that accounts do not keep.

#include "CarryOver.h"
#include "KxRecordset.h"
#include "KxText.h"
#include "VoucherRowsFixture.h"

// Each test stores accounts, templates and voucher rows in a test database, calls
// CLedgerBookContext on them, and checks the returned lines, the messages and the rows left in the
// tables. The helpers feed one another: StoreTemplate puts a template and one line in place,
// ProfitAndLoss supplies balances for it to clear, and Describe turns the built lines into one
// comparable text. Rows must be in place before a template is run, because the clearing lines are
// worked out from the balances found at that moment. Rights are granted in SetUp, and some tests
// narrow them at their end to see writes refused.
class CarryOverTemplatesTest : public VoucherRowsTest
{
protected:
    void SetUp() override
    {
        VoucherRowsTest::SetUp();
        // A return or fatal failure inside the base SetUp leaves only that function, so its
        // outcome is tested here before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        GrantRights({"0101", "0103", "0105", "0112", "0113", "0115", "0116", "0138", "0205", "0212", "0213", "0238"});
        Store(Account(1, "3131", "本年利润"));
        Store(Account(1, "3141", "利润分配"));
        // The sub-account makes 3141 a parent, which the tests below rely on when a transfer into
        // 3141 has to be refused as not being a last-level account.
        Store(Account(1, "314101", "未分配利润"), "3141");
        Store(Account(1, "5401", "成本"));
    }

    // Builds the template in memory only. Its flag bz is 1, which the flag tests rename and look
    // for. A usetime of 2 instead of the default 1 makes the month-end check run it in December
    // only.
    CTransferTemplate Template(int n, const char* name, int usetime = 1)
    {
        CTransferTemplate t;
        t.N = n;
        t.NA = QString::fromUtf8(name);
        t.bz = 1;
        t.lb = 0;
        t.usetime = usetime;
        t.cls = QStringLiteral("记");
        return t;
    }
    // Stores the template first and then a single line under its number. The asserts leave only
    // this helper when they fail, so a calling test goes on after a failed insert.
    void StoreTemplate(const CTransferTemplate& t, const char* kno, const char* mno)
    {
        CLedgerBookContext ctx(Db(), 1);
        ASSERT_TRUE(ctx.InsertTransferTemplate(t));
        CTransferTemplateLine l;
        l.MRY = QStringLiteral("结转损益");
        l.KNO = QString::fromUtf8(kno);
        l.MNO = QString::fromUtf8(mno);
        ASSERT_TRUE(ctx.InsertTransferLine(t.N, l));
    }
    // 5101 with a credit balance of 800, 5401 with a debit of 500, both reviewed in March.
    void ProfitAndLoss()
    {
        // Each voucher is balanced by a line on 1001, so only 5101 and 5401 carry profit and loss:
        // 800 credit against 500 debit, a net credit of 300.
        Row(1, {"200803", "20080310", "记0001", "5101", -1, 800});
        Row(1, {"200803", "20080310", "记0001", "1001", 1, 800}, 1);
        Row(1, {"200803", "20080311", "记0002", "5401", 1, 500});
        Row(1, {"200803", "20080311", "记0002", "1001", -1, 500}, 1);
    }
    // Writes each line as key, direction and amount with two decimals, in list order, so that a
    // comparison also fixes the order of the lines. A debit of 800 on 5101 reads "5101 1 800.00".
    static QString Describe(const QList<CVoucherLine>& lines)
    {
        QStringList out;
        for (const CVoucherLine& l : lines)
            out.append(QStringLiteral("%1 %2 %3").arg(l.GetKeyText()).arg(l.F).arg(l.MY, 0, 'f', 2));
        return out.join(QStringLiteral("; "));
    }
    int Count(const QString& sql)
    {
        // The flag tells a failed query apart from a true count, so a broken statement fails the
        // test even where 0 rows are expected.
        bool ok = true;
        const int n = Db()->QueryInt(sql, QString(), QVariantList(), &ok);
        EXPECT_TRUE(ok) << sql.toStdString();
        return n;
    }
};

TEST_P(CarryOverTemplatesTest, TemplatesAreNumberedAndRenumberedWithTheirLines)
{
    CLedgerBookContext ctx(Db(), 1);
    bool ok = false;
    // An empty table gives 0 as the last number; ok is what separates that from a failed read,
    // which is why it starts as false.
    EXPECT_EQ(ctx.GetLastTemplateNumber(&ok), 0);
    EXPECT_TRUE(ok);

    // The apostrophe here, and those in the line's summary and formula below, must come back
    // unchanged, which fails if a text is put into a statement without care for its quotes.
    CTransferTemplate three = Template(3, "O'Neil的模板");
    ASSERT_TRUE(ctx.InsertTransferTemplate(three));
    ASSERT_TRUE(ctx.InsertTransferTemplate(Template(5, "五")));
    CTransferTemplateLine line;
    line.RN = 1;
    line.MRY = QStringLiteral("it's 摘要");
    line.KNO = QStringLiteral("5101;5401");
    line.MNO = QStringLiteral("3131");
    line.F = -7;
    line.FML[0] = QStringLiteral("JE('5101')*2");
    ASSERT_TRUE(ctx.InsertTransferLine(3, line));
    EXPECT_FALSE(ctx.InsertTransferLine(3, line)) << "a second line 1";
    EXPECT_EQ(ctx.GetLastTemplateNumber(), 5);
    EXPECT_EQ(ctx.GetLastTemplateLine(3), 1);

    CTransferTemplate read;
    ASSERT_EQ(ctx.LoadTransferTemplate(3, read), 1);
    EXPECT_EQ(read.NA, three.NA);
    EXPECT_EQ(read.bz, 1);
    EXPECT_EQ(read.usetime, 1);
    EXPECT_EQ(read.cls, QStringLiteral("记"));
    CTransferTemplateLine readLine;
    ASSERT_EQ(ctx.LoadTransferLine(3, 1, readLine), 1);
    EXPECT_EQ(readLine.MRY, line.MRY);
    EXPECT_EQ(readLine.F, -1) << "the direction is read back as a sign";
    EXPECT_EQ(readLine.FML[0], line.FML[0]);

    // Renumbering onto a number in use changes nothing.
    CTransferTemplate moved = three;
    moved.N = 5;
    // Template 5 was stored above, so the move from 3 to 5 would give two templates one number.
    // Both templates keep their names, and the line stays under 3.
    EXPECT_FALSE(ctx.UpdateTransferTemplate(3, moved));
    QList<CTransferTemplate> all;
    ASSERT_EQ(ctx.LoadTransferTemplates(all), 2);
    EXPECT_EQ(all[0].N, 3);
    EXPECT_EQ(all[0].NA, three.NA);
    EXPECT_EQ(all[1].NA, QStringLiteral("五"));
    EXPECT_EQ(Count(QStringLiteral("Select Count(*) From AutCer Where N=3")), 1);

    // A free number takes the lines along; a delete takes them away.
    moved.N = 7;
    ASSERT_TRUE(ctx.UpdateTransferTemplate(3, moved));
    QList<CTransferTemplateLine> lines;
    EXPECT_EQ(ctx.LoadTransferLines(7, lines), 1);
    EXPECT_EQ(Count(QStringLiteral("Select Count(*) From AutCer Where N=3")), 0);
    ASSERT_TRUE(ctx.DeleteTransferTemplate(7));
    EXPECT_EQ(Count(QStringLiteral("Select Count(*) From AutCer")), 0);
    // The one left is template 5, so the delete took only number 7 and its line.
    EXPECT_EQ(Count(QStringLiteral("Select Count(*) From AutDir")), 1);

    // Without the template right nothing is written.
    GrantRights({"0112"});
    QString message;
    // Number 9 is free, so the refusal comes from the missing right and not from a clash of
    // numbers.
    EXPECT_FALSE(ctx.InsertTransferTemplate(Template(9, "九"), &message));
    EXPECT_FALSE(message.isEmpty());
    EXPECT_EQ(Count(QStringLiteral("Select Count(*) From AutDir")), 1);
}

TEST_P(CarryOverTemplatesTest, AVoucherSavedAsATemplateKeepsItsInnerEmptyAuxiliaryPositions)
{
    CLedgerBookContext ctx(Db(), 1);
    ASSERT_TRUE(ctx.InsertTransferTemplate(Template(1, "一")));
    // The account line of 1131 has details: only the details are written.
    const QList<CVoucherLine> accounts{MakeLine("1001", 1, 100, "收款"), MakeLine("1131", -1, 100, "收款")};
    const QList<CVoucherLine> details{MakeLine("1131", -1, 100, "收款", {"301", "", "502"})};
    EXPECT_EQ(ctx.SaveVoucherLinesAsTemplate(1, accounts, details), 1);
    QList<CTransferTemplateLine> lines;
    // One line comes from the accounts list, 1001, and one from the details. The 1131 entry in the
    // accounts list is dropped because its detail stands for it; keeping both would count the 100
    // twice.
    ASSERT_EQ(ctx.LoadTransferLines(1, lines), 2);
    EXPECT_EQ(lines[0].KNO, QStringLiteral("1001"));
    EXPECT_EQ(lines[1].RN, 2);
    // The empty second position is kept as nothing between two backslashes, giving 1131\301\\502.
    // Were it skipped, 502 would move up from the third position to the second.
    EXPECT_EQ(lines[1].KNO, QStringLiteral("1131\\301\\\\502"));
    EXPECT_EQ(lines[1].F, -1);
}

TEST_P(CarryOverTemplatesTest, AFormulaLineExpandsOverTheAuxiliaryItemsInUse)
{
    Store(Account(1, "1132", "预付账款", "000000100000", "35"));
    // Four different pairs, made of three first items and two second items. Not every combination
    // is used: 302 with 501 and 303 with 502 are absent, which lets the test tell combinations
    // from pairs.
    const struct { const char* k0; const char* k1; } used[] = {
        {"301", "501"}, {"302", "502"}, {"303", "501"}, {"301", "502"}};
    int rn = 0;
    for (const auto& u : used) {
        RowSpec r{"200803", "20080310", "记0001", "1132", 1, 10};
        r.k0 = u.k0;
        Row(1, r, rn);
        // The second item is set by an update that finds the row by RN, so every row of the loop
        // needs a number of its own.
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Update CWBOOK1 Set K1=? Where RN=?"), QString(),
                                  QVariantList{QString::fromLatin1(u.k1), rn}));
        ++rn;
    }
    CCwPrj account(1);
    ASSERT_GT(account.LoadByKey(Db(), 1, QStringLiteral("1132"), nullptr, 0, nullptr, 0), 0);
    CLedgerBookContext ctx(Db(), 1);
    CTransferTemplateLine line;
    line.KNO = QStringLiteral("1132");
    QList<CVoucherLine> lines;
    // The items found for each position are combined freely: 3 first items times 2 second items
    // give 6 lines, two more than the pairs in the rows. The second position changes fastest, so
    // the order is 301/501, 301/502, and so on to 303/502.
    ASSERT_EQ(ctx.ListAuxColumnValues(account, line, lines), 6);
    EXPECT_EQ(lines[0].F, 1) << "quantities kept, no foreign currency";
    EXPECT_EQ(lines[0].K[0], QStringLiteral("301"));
    EXPECT_EQ(lines[1].K[1], QStringLiteral("502"));
    EXPECT_EQ(lines[5].K[0], QStringLiteral("303"));

    // A fixed item narrows its position; an account without groups gives the line itself.
    line.KNO = QStringLiteral("1132\\\\501");
    // The key leaves the first position empty and fixes the second at 501, so 3 times 1 lines
    // remain. The list still held 6 from the call before; it is refilled, not added to.
    EXPECT_EQ(ctx.ListAuxColumnValues(account, line, lines), 3);
    CCwPrj plain(1);
    ASSERT_GT(plain.LoadByKey(Db(), 1, QStringLiteral("1001"), nullptr, 0, nullptr, 0), 0);
    // The line still names 1132 here, yet the result names 1001: the account passed in decides the
    // key.
    EXPECT_EQ(ctx.ListAuxColumnValues(plain, line, lines), 1);
    EXPECT_EQ(lines[0].KNO, QStringLiteral("1001"));
}

TEST_P(CarryOverTemplatesTest, FlagsAreUniqueAndMoveWithTheirTemplatesAndVouchers)
{
    CLedgerBookContext ctx(Db(), 1);
    CCarryOverFlag two;
    two.RN = 2;
    two.NA = QStringLiteral("调整");
    ASSERT_EQ(ctx.AddCarryOverFlag(two), 1);
    QString message;
    EXPECT_EQ(ctx.AddCarryOverFlag(two, &message), 0);
    EXPECT_EQ(message, QStringLiteral("结转标志序号重复！"));
    EXPECT_EQ(Count(QStringLiteral("Select Count(*) From CWBZ Where RN='2'")), 1);

    CCarryOverFlag table[10];
    // The table is filled by flag number, so index 1 holds flag 1. A number without a flag still
    // gets its RN, with an empty name, and all ten entries count in the result.
    EXPECT_EQ(ctx.LoadCarryOverFlagTable(table), 10);
    EXPECT_EQ(table[1].NA, QStringLiteral("收支结转"));
    EXPECT_EQ(table[7].RN, 7);
    EXPECT_TRUE(table[7].NA.isEmpty());

    // Flag 1 in a template and a voucher; renaming it onto 2 is refused and moves nothing.
    StoreTemplate(Template(1, "结转损益"), "5101", "3131");
    Dir(1, "200803", "记0001", "20080310");
    RowSpec r{"200803", "20080310", "记0001", "5101", 1, 10};
    r.bz = "1";
    Row(1, r);
    CCarryOverFlag renamed;
    renamed.RN = 2;
    renamed.NA = QStringLiteral("收支结转");
    // The template and the voucher row already carry flag 1; this gives it to the voucher's header
    // too, so that a rename has three tables to follow.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update CWDIR1 Set bz='1'")));
    // Flag 2 exists since the start of the test, so the rename must stop before any of the tables
    // is touched.
    EXPECT_EQ(ctx.UpdateCarryOverFlag(1, renamed, &message), 0);
    EXPECT_EQ(message, QStringLiteral("结转标志序号重复！"));
    EXPECT_EQ(Count(QStringLiteral("Select Count(*) From CWBOOK1 Where bz='1'")), 1);

    renamed.RN = 3;
    // Number 3 is free, so the rename goes through and takes every use along. The loop checks both
    // sides: one row with 3 and none left with 1 in each table.
    ASSERT_EQ(ctx.UpdateCarryOverFlag(1, renamed), 1);
    for (const char* table : {"AutDir", "CWBOOK1", "CWDIR1"}) {
        EXPECT_EQ(Count(QStringLiteral("Select Count(*) From %1 Where bz='3'").arg(QLatin1String(table))), 1) << table;
        EXPECT_EQ(Count(QStringLiteral("Select Count(*) From %1 Where bz='1'").arg(QLatin1String(table))), 0) << table;
    }

    // A flag in use stays, and the place of use is named.
    const struct { int flag; const char* place; } inUse[] = {{3, "分录模板"}};
    for (const auto& c : inUse) {
        EXPECT_EQ(ctx.DeleteCarryOverFlag(c.flag, &message), 0);
        EXPECT_EQ(message, FormatString("此结转标志数已经在＜%s＞中被使用，不能删除！", QString::fromUtf8(c.place)));
    }
    // Taking the flag out of the template leaves the voucher as its only user. The refusal now
    // names vouchers, which shows that templates are looked at first.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update AutDir Set bz='0'")));
    EXPECT_EQ(ctx.DeleteCarryOverFlag(3, &message), 0);
    EXPECT_EQ(message, QStringLiteral("此结转标志数已经在＜记账凭证＞中被使用，不能删除！"));
    EXPECT_EQ(Count(QStringLiteral("Select Count(*) From CWBZ Where RN='3'")), 1);
    EXPECT_EQ(ctx.DeleteCarryOverFlag(2), 1);
    EXPECT_EQ(Count(QStringLiteral("Select Count(*) From CWBZ Where RN='2'")), 0);

    // Book 2 has no flags of its own.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From CWBZ")));
    // CWBZ was emptied just before, so any row that book 2 added would show in the count. The call
    // still reports success.
    ASSERT_TRUE(CLedgerBookContext(Db(), 2).InitCarryOverFlags());
    EXPECT_EQ(Count(QStringLiteral("Select Count(*) From CWBZ")), 0);

    GrantRights({"0112"});
    // The table is empty at this point, so flag 2 cannot be a duplicate; only the missing right
    // can refuse it.
    EXPECT_EQ(ctx.AddCarryOverFlag(two, &message), 0);
    EXPECT_EQ(Count(QStringLiteral("Select Count(*) From CWBZ")), 0);
}

TEST_P(CarryOverTemplatesTest, TwoSessionsAddingOneFlagLeaveOneRow)
{
    // A second connection to the same database is needed, as the lock has to hold off another
    // session and not the one that took it.
    CKxDatabase* other = OpenDatabase(Params());
    ASSERT_NE(other, nullptr);
    CCarryOverFlag two;
    two.RN = 2;
    two.NA = QStringLiteral("调整");
    // While one session writes, the other waits for the lock; here its user gives up.
    ASSERT_TRUE(Db()->LockExclusiveWrite(QStringLiteral("CWBZ"), QStringLiteral("新置凭证结转标志")));
    // The answer must be queued before the call that asks. Cancelling ends the wait, and
    // AddCarryOverFlag then returns 0 without having written anything.
    Prompt().ExpectMessage(QStringLiteral("正在执行着下列操作"), IDCANCEL);
    CLedgerBookContext second(other, 1);
    EXPECT_EQ(second.AddCarryOverFlag(two), 0);
    CLedgerBookContext first(Db(), 1);
    // The session that holds the lock can still add the flag, so taking the lock beforehand does
    // not make it wait for itself.
    EXPECT_EQ(first.AddCarryOverFlag(two), 1);
    Db()->UnlockExclusiveWrite();
    QString message;
    // With the lock released the second session gets as far as the duplicate check and sees the
    // row the first one wrote.
    EXPECT_EQ(second.AddCarryOverFlag(two, &message), 0);
    EXPECT_EQ(message, QStringLiteral("结转标志序号重复！"));
    EXPECT_EQ(Count(QStringLiteral("Select Count(*) From CWBZ Where RN='2'")), 1);
}

TEST_P(CarryOverTemplatesTest, ABalanceTemplateClearsItsAccountsIntoTheTransferInAccount)
{
    ProfitAndLoss();
    CLedgerBookContext ctx(Db(), 1);
    const CTransferTemplate t = Template(1, "结转损益");
    // The empty entry between the two semicolons is passed over; it adds no line and raises no
    // error.
    StoreTemplate(t, "5101;;5401", "3131");
    QList<CVoucherLine> out;
    QString error;
    const QString unit;
    // With nullptr for the lines, the ones stored for the template are used; the refusals further
    // down pass a list of their own instead.
    ASSERT_TRUE(ctx.BuildCarryOverLines(&unit, QStringLiteral("200803"), t, nullptr, &out, &error))
        << error.toStdString();
    // Each account is cleared by a line on the side opposite its balance: 800 debit for 5101, 500
    // credit for 5401. The difference of 300 goes to 3131 as a credit, so debits and credits are
    // both 800.
    EXPECT_EQ(Describe(out), QStringLiteral("5101 1 800.00; 5401 -1 500.00; 3131 -1 300.00"));
    EXPECT_EQ(out[0].MRY, QStringLiteral("结转损益"));

    // Before March nothing was there to carry.
    ASSERT_TRUE(ctx.BuildCarryOverLines(&unit, QStringLiteral("200802"), t, nullptr, &out, &error));
    EXPECT_TRUE(out.isEmpty());

    // Without a transfer-in account only the clearing lines come, without a summary.
    CTransferTemplateLine bare;
    bare.KNO = QStringLiteral("5101");
    bare.MRY = QStringLiteral("x");
    out.clear();
    ASSERT_TRUE(ctx.BuildTemplateLineEntries(&unit, QStringLiteral("200803"), t, bare, out, &error));
    EXPECT_EQ(Describe(out), QStringLiteral("5101 1 800.00"));
    // The line's own summary "x" is not taken over when there is no transfer-in account.
    EXPECT_TRUE(out[0].MRY.isEmpty());

    // A transfer-in account that cannot take the balances refuses the template.
    const struct { const char* mno; const char* message; } refusals[] = {
        {"3141", "分录模板＜(1)结转损益＞的转入科目＜3141＞不是末级科目!"},
        {"3999", "分录模板＜(1)结转损益＞的转入科目＜3999＞不存在!"},
        {"3131\\301", "分录模板＜(1)结转损益＞的转入科目＜3131\\301＞的第1层辅助科目＜301＞错误!"},
    };
    for (const auto& r : refusals) {
        CTransferTemplateLine l = bare;
        l.MNO = QString::fromUtf8(r.mno);
        QList<CTransferTemplateLine> lines{l};
        EXPECT_FALSE(ctx.BuildCarryOverLines(&unit, QStringLiteral("200803"), t, &lines, &out, &error)) << r.mno;
        EXPECT_EQ(error, QString::fromUtf8(r.message));
    }
}

TEST_P(CarryOverTemplatesTest, ASecondCarryOverWaitsForTheReviewOfTheFirstAndThenFindsNothing)
{
    ProfitAndLoss();
    CLedgerBookContext ctx(Db(), 1);
    const CTransferTemplate t = Template(1, "结转损益");
    StoreTemplate(t, "5101;5401", "3131");
    QList<CVoucherLine> out;
    QString error;
    const QString unit;
    ASSERT_TRUE(ctx.BuildCarryOverLines(&unit, QStringLiteral("200803"), t, nullptr, &out, &error));

    // The carry-over voucher as the template tools write it, not yet reviewed.
    for (int i = 0; i < out.size(); ++i) {
        RowSpec r{"200803", "20080331", "记0003", "", out[i].F, out[i].MY};
        // The bytes are kept in a named local so that the pointer taken from them stays valid
        // until Row has run.
        const QByteArray kno = out[i].KNO.toUtf8();
        r.kno = kno.constData();
        // Mark 0 leaves the voucher unreviewed, and that alone blocks the next run, though its
        // amounts already bring both accounts to zero.
        r.mk = "0";
        r.bz = "1";
        Row(1, r, i);
    }
    // The refusal names the first account of the template, 5101, and gives the unreviewed voucher
    // by its period and number.
    EXPECT_FALSE(ctx.BuildCarryOverLines(&unit, QStringLiteral("200803"), t, nullptr, &out, &error));
    EXPECT_EQ(error, QStringLiteral("还有涉及到科目＜5101＞的凭证未复核，例如：2008年03月第记0003号！"));
    QString status;
    QString report;
    EXPECT_FALSE(ctx.CheckCarryOverTemplates(&unit, QStringLiteral("200803"), &status, &report));
    EXPECT_EQ(status, QStringLiteral("未结平"));
    EXPECT_TRUE(report.contains(error)) << report.toStdString();

    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update CWBOOK1 Set MK='4'")));
    // With every row marked 4 the clearing lines count: 5101 has 800 on each side and 5401 has 500
    // on each side. Nothing is left to carry, which is a success with an empty list and not an
    // error.
    ASSERT_TRUE(ctx.BuildCarryOverLines(&unit, QStringLiteral("200803"), t, nullptr, &out, &error));
    EXPECT_TRUE(out.isEmpty()) << Describe(out).toStdString();
    EXPECT_TRUE(ctx.CheckCarryOverTemplates(&unit, QStringLiteral("200803"), &status, &report));
    EXPECT_EQ(status, QStringLiteral("已结平"));
    EXPECT_TRUE(report.isEmpty());
}

TEST_P(CarryOverTemplatesTest, TheMonthEndCheckRunsYearEndTemplatesOnlyInDecember)
{
    ProfitAndLoss();
    CLedgerBookContext ctx(Db(), 1);
    QString status;
    QString report;
    const QString unit;
    // Having no template to run passes the check, but with a status of its own, so it can be told
    // from accounts that were really cleared.
    EXPECT_TRUE(ctx.CheckCarryOverTemplates(&unit, QStringLiteral("200812"), &status, &report));
    EXPECT_EQ(status, QStringLiteral("未定义"));

    StoreTemplate(Template(1, "结转损益", 2), "5101;5401", "3131");
    // March and November skip the year-end template and so read as if none were defined, although
    // the March balances are there all along. In December those same balances are still open and
    // the check fails.
    const struct { const char* month; bool passed; const char* status; } cases[] = {
        {"200803", true, "未定义"}, {"200811", true, "未定义"}, {"200812", false, "未结平"}};
    for (const auto& c : cases) {
        EXPECT_EQ(ctx.CheckCarryOverTemplates(&unit, QString::fromUtf8(c.month), &status, &report), c.passed)
            << c.month;
        EXPECT_EQ(status, QString::fromUtf8(c.status)) << c.month;
    }
    EXPECT_EQ(report, QStringLiteral("应结平的账户未结平\n分录模板＜(1)结转损益＞所指定的科目的余额未结平\n"));

    // A template that cannot run is named with its own reason.
    StoreTemplate(Template(2, "转利润", 1), "5101", "3141");
    // In March the year-end template 1 is left out, so the report holds only the reason given by
    // template 2.
    EXPECT_FALSE(ctx.CheckCarryOverTemplates(&unit, QStringLiteral("200803"), &status, &report));
    EXPECT_EQ(report, QStringLiteral("应结平的账户未结平\n分录模板＜(2)转利润＞的转入科目＜3141＞不是末级科目!\n"));

    // The ledger core's call checks the first month not yet closed, and shows nothing.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update SysTab Set MM=2")));
    QString message;
    EXPECT_FALSE(static_cast<ILedgerBookContext&>(ctx).CheckCarryOverTemplates(&message));
    EXPECT_TRUE(message.startsWith(QStringLiteral("应结平的账户未结平\n"))) << message.toStdString();
}

TEST_P(CarryOverTemplatesTest, TheMonthEndCheckNamesEachLeafUnitWithABalance)
{
    AddUnits({{"01", "总部"}, {"0101", "一厂"}, {"0102", "二厂"}, {"0103", "三厂"}});
    // Only 0101 and 0103 get a balance, which leaves 0102 as the unit that must not appear in the
    // report.
    for (const char* unit : {"0101", "0103"}) {
        RowSpec r{"200803", "20080310", "记0001", "5101", -1, 100};
        r.hdo = unit;
        Row(1, r);
    }
    CLedgerBookContext ctx(Db(), 1);
    StoreTemplate(Template(1, "结转损益"), "5101", "3131");
    QString status;
    QString report;
    const QString top = QStringLiteral("01");
    // The check is asked for the parent 01 and goes down to its leaf units. The heading comes
    // once, then each failing unit with its own template lines; neither 01 nor 0102 is named.
    EXPECT_FALSE(ctx.CheckCarryOverTemplates(&top, QStringLiteral("200803"), &status, &report));
    EXPECT_EQ(report, QStringLiteral("应结平的账户未结平\n0101 一厂\n分录模板＜(1)结转损益＞所指定的科目的余额未结平\n"
                                     "0103 三厂\n分录模板＜(1)结转损益＞所指定的科目的余额未结平\n"));
}

TEST_P(CarryOverTemplatesTest, StrayQuantitiesAreClearedOnlyWhereTheAccountKeepsNone)
{
    // 1001 keeps neither quantities nor foreign amounts; 1002 keeps quantities.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update CWPRG10 Set LB='000000000000' Where KNO='1001'")));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update CWPRG10 Set LB='000000100000' Where KNO='1002'")));
    Row(1, {"200803", "20080310", "记0001", "1001", 1, 10}, 0);
    Row(1, {"200803", "20080310", "记0001", "1001", 1, 10}, 1);
    Row(1, {"200803", "20080310", "记0001", "1001", 1, 10}, 2);
    Row(1, {"200803", "20080310", "记0001", "1002", 1, 10}, 3);
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update CWBOOK1 Set NU=5")));
    // Of the four rows with quantity 5, row 1 is now too small to count, and the next update gives
    // row 2 an auxiliary item. Row 3 is on 1002, which keeps quantities, so row 0 is the only one
    // to clear.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update CWBOOK1 Set NU=0.0005 Where RN=1")));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update CWBOOK1 Set K2='301' Where RN=2")));

    CLedgerBookContext ctx(Db(), 1);
    // Starting at -1 shows that both counts are really set, even where the result is 0.
    int quantities = -1;
    int foreign = -1;
    Prompt().ExpectMessage(QStringLiteral("复式账有些科目未设置数量核算模式，但它却有数量非零的账簿记录，要处理这些记录吗？"),
                           IDNO);
    // An answer of 0 makes the method ask the user. After No it still reports the one row found,
    // but returns 0 and changes nothing: rows 0, 2 and 3 keep their 5.
    EXPECT_EQ(ctx.FixAccountingModes(0, &quantities, &foreign), 0);
    EXPECT_EQ(quantities, 1);
    EXPECT_EQ(foreign, 0);
    EXPECT_EQ(Count(QStringLiteral("Select Count(*) From CWBOOK1 Where NU=5")), 3);

    // Passing IDYES answers the question in advance, so no message is queued for this call.
    EXPECT_EQ(ctx.FixAccountingModes(IDYES, &quantities, &foreign), 1);
    CKxRecordset rs(1, 1, 0, Db());
    ASSERT_TRUE(rs.Open(QStringLiteral("Select RN,NU From CWBOOK1 Order By RN")));
    // By row number: row 0 is cleared, row 1 keeps its tiny quantity, and rows 2 and 3 keep 5.
    const double expected[] = {0, 0.0005, 5, 5};
    for (double e : expected) {
        ASSERT_FALSE(rs.IsEOF());
        EXPECT_NEAR(rs.GetDouble(0), e, 1e-9) << rs.GetInt(0);
        rs.MoveNext();
    }
    EXPECT_EQ(ctx.FixAccountingModes(0, &quantities, &foreign), 0) << "nothing left to ask about";
}

// The TEST_P bodies above are only patterns; this line gives them the database backends they run
// on.
KX_INSTANTIATE_BACKENDS(CarryOverTemplatesTest);
