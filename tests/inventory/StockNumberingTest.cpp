// Number series of stored documents: the checks of the month end and the data summary
// (counts, continuity, date order, review, transfers received), the renumbering with the
// source links that follow it, the number width, and failures that leave every number as it
// was.

#include "StockDocFixture.h"
#include "VoucherBook.h"

#include <QProcess>

// Stores small sets of documents and checks how their numbers are verified, renumbered and
// widened. Tests write rows with Store, call the engine, and compare the numbers read back through
// Numbers or AllNumbers, the latter also as a snapshot around calls that must change nothing.
// Later fixtures derive from this one: one reaches the same operations through parameter changes,
// the other kills a separate program in the middle of them. Questions to the user are answered in
// advance, so an expected message has to be registered before the call that raises it.
class StockNumberingTest : public StockDocTest
{
protected:
    // A document of one line: its directory row (none for kind 7) and its line row.
    void Store(int docClass, int kind, int sign, const char* dh, const char* date, int rd = 1, const char* reviewed = "",
               const char* source = "", int lines = 1)
    {
        CStockDocEngine d = Doc(kind, sign, dh, date);
        d.RD = rd;
        d.OPR[6] = QString::fromLatin1(reviewed);
        d.fDH = QString::fromLatin1(source);
        // A source link consists of number, TT and LNO. The last two are copied from the document
        // itself, so the link fits a source that shares both.
        if (*source) {
            d.fTT = d.TT;
            d.fLNO = d.LNO;
        }
        if (kind == 7)
            d.JNO = QStringLiteral("01");
        // The directory row holds the number of lines in RN, while the line rows below are
        // numbered 1 to lines in the same field.
        d.RN = lines;
        // Kind 7 gets no directory row, so code that reads only DCH0 does not see it.
        if (kind != 7) {
            ASSERT_TRUE(d.InsertRecord(Db(), docClass, true));
        }
        for (int i = 1; i <= lines; ++i) {
            CStockDocEngine l = d;
            l.RN = i;
            // A kind 7 line names no item; it has JNO set instead.
            l.KNO = kind == 7 ? QString() : QStringLiteral("A");
            ASSERT_TRUE(l.InsertRecord(Db(), docClass, false));
        }
    }
    QString Numbers(const char* table)
    {
        // Sorted by date, then RD, then line, and not by number: a list out of number order is
        // therefore out of date order too. Tests use RD to fix the order of documents of the same
        // day.
        return Column(QStringLiteral("Select rtrim(DH) || ':' || rtrim(fDH) From ") + QString::fromLatin1(table)
                      + QStringLiteral(" Order By T,RD,RN"));
    }
    QString AllNumbers()
    {
        // Covers the line and directory tables of all three document classes, so one string
        // comparison shows a change to a number or source number in any of them.
        QStringList all;
        for (const char* t : {"PCH0", "DCH0", "PCH1", "DCH1", "PCH2", "DCH2"})
            all << QString::fromLatin1(t) + u'=' + Numbers(t);
        return all.join(u' ');
    }
};

TEST_P(StockNumberingTest, ChecksOfTheStoredDocuments)
{
    // Each case gives the verdict of the five checks on the same documents. In "a gap" 0003 is
    // missing but the dates rise. In "a reversed pair" RD puts 0002 before 0001 on one day, so the
    // run 2, 1, 3 fails continuity as well as date order although no number is missing. The
    // transfer and the receipt may both be 0001 because they belong to different series, and the
    // receipt's two lines count as one document.
    struct Case
    {
        const char* name;
        std::function<void()> store;
        const char* count;
        const char* continuity;
        const char* dateOrder;
        const char* review;
        const char* receipt;
    } cases[] = {
        {"none", [] {}, "无单据", "无单据", "无单据", "无单据", "无单据"},
        {"a gap",
         [&] {
             Store(0, 0, 1, "0001", "20050301", 1, "101");
             Store(0, 0, 1, "0002", "20050302", 1, "101");
             Store(0, 0, 1, "0004", "20050303", 1, "101");
         },
         "共3张单据", "不连续", "序时", "全部已复核", "对方全已入库"},
        {"a reversed pair",
         [&] {
             Store(0, 0, 1, "0002", "20050305", 1);
             Store(0, 0, 1, "0001", "20050305", 2);
             Store(0, 0, 1, "0003", "20050306", 1, "101");
         },
         "共3张单据", "不连续", "不序时", "未核：2张", "对方全已入库"},
        // Receipts count, in their line rows only, and are never pending.
        {"a transfer and a receipt",
         [&] {
             Store(0, 3, -1, "0001", "20050305", 1, "101");
             Store(0, 7, -1, "0001", "20050306", 1, "", "", 2);
         },
         "共2张单据", "连续", "序时", "全部已复核", "未入库：1张"},
    };
    for (const Case& c : cases) {
        // Each case starts from empty tables, since the checks run over every stored document.
        for (const char* t : {"PCH0", "DCH0"})
            ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From ") + QString::fromLatin1(t)));
        c.store();
        // A range left at its defaults sets no limit.
        const CNumberSeriesRange all;
        QString status[5], report;
        // The second argument of CheckPendingDocuments chooses the check: 4 gives the review
        // verdict, 0 the one on transfers not yet received.
        const bool results[5] = {CStockDocEngine::CountDocuments(Db(), all, &status[0], &report),
                                 CStockDocEngine::CheckNumberContinuity(Db(), all, &status[1], &report),
                                 CStockDocEngine::CheckNumberDateOrder(Db(), all, &status[2], &report),
                                 CStockDocEngine::CheckPendingDocuments(Db(), 4, all, &status[3], &report),
                                 CStockDocEngine::CheckPendingDocuments(Db(), 0, all, &status[4], &report)};
        const char* expected[5] = {c.count, c.continuity, c.dateOrder, c.review, c.receipt};
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(status[i], QString::fromUtf8(expected[i])) << c.name << " check " << i;
            const QString verdict = QString::fromUtf8(expected[i]);
            // A check fails exactly when its verdict starts with 不 or 未. Having no documents (无单据)
            // passes, so an empty database is in order.
            const bool bad = verdict.startsWith(u'不') || verdict.startsWith(QStringLiteral("未"));
            EXPECT_EQ(results[i], !bad) << c.name << " check " << i;
        }
    }
    // The review check names its first pending document.
    QString report;
    // This runs on the transfer left by the last case of the table, so that case has to stay last.
    // A null status is allowed when only the report is wanted.
    EXPECT_FALSE(CStockDocEngine::CheckPendingDocuments(Db(), 0, CNumberSeriesRange(), nullptr, &report));
    EXPECT_TRUE(report.startsWith(QStringLiteral("一共有1张单据对方还未作入库处理。如：\r\n"))) << qPrintable(report);
}

TEST_P(StockNumberingTest, ModesCountWhatTheyShould)
{
    Store(0, 0, 1, "0001", "20050301");
    Store(0, 0, 1, "0002", "20050302");
    Store(0, 0, 1, "0004", "20050303");
    Store(0, 0, 1, "0006", "20050305", 1);
    Store(0, 0, 1, "0003", "20050305", 2);
    // In date order the stored numbers run 1, 2, 4, 6, 3. One of them is lower than the one before
    // it, and three do not stand at their own position: 4 is third, 6 fourth and 3 fifth. Mode 1
    // is expected to count 1, mode 2 to count 3 and mode 0 none, while the total is 5 each time.
    struct Case
    {
        int mode;
        int changed;
    } cases[] = {{0, 0}, {1, 1}, {2, 3}};
    for (const Case& c : cases) {
        CNumberSeriesResult r;
        ASSERT_TRUE(CStockDocEngine::ProcessAllNumberSeries(Db(), -1, 1, CNumberSeriesRange(), c.mode, &r));
        EXPECT_EQ(r.total, 5);
        EXPECT_EQ(r.changed, c.changed) << c.mode;
    }
    // The March range up to the month, and a month without documents.
    CNumberSeriesRange april{QString(), QStringLiteral("200504"), false};
    QString status;
    EXPECT_TRUE(CStockDocEngine::CountDocuments(Db(), april, &status, nullptr));
    EXPECT_EQ(status, QStringLiteral("无单据"));
    // The last member widens the range from the single month to everything up to it, so the five
    // March documents now count.
    CNumberSeriesRange toApril{QString(), QStringLiteral("200504"), true};
    EXPECT_TRUE(CStockDocEngine::CountDocuments(Db(), toApril, &status, nullptr));
    EXPECT_EQ(status, QStringLiteral("共5张单据"));
}

TEST_P(StockNumberingTest, RenumberingPutsEverySeriesInDateOrderWithItsLinks)
{
    Store(1, 0, 1, "0003", "20050301");                     // an order
    Store(0, 0, 1, "0002", "20050305", 1, "", "0003");      // drawn from it
    Store(0, 0, 1, "0001", "20050305", 2);
    Store(0, 0, 1, "0004", "20050306");
    Store(0, 7, 1, "0003", "20050307", 1, "", "", 2);       // a payment in two line rows
    Store(0, 0, -1, "01", "20050308");                      // two characters stay two
    Store(0, 0, -1, "03", "20050309");
    // The six are the order (3 to 1), the inbound documents (2 to 1, 1 to 2, 4 to 3), the payment
    // (3 to 1) and the outbound 03 (to 02). The payment counts once in spite of its two line rows,
    // and 01 already fits.
    Prompt().ExpectMessage(QStringLiteral("总共将有6张单据的单据号被修改。"), IDYES);
    ASSERT_TRUE(CStockDocEngine::RenumberAllDocuments(Db()));
    EXPECT_EQ(Numbers("DCH1"), QStringLiteral("0001:"));
    // The link of the first document has moved from 0003 to 0001 together with its order. The
    // payment is absent here and shows up only in PCH0, once for each of its lines.
    EXPECT_EQ(Numbers("DCH0"), QStringLiteral("0001:0001,0002:,0003:,01:,02:"));
    EXPECT_EQ(Numbers("PCH0"), QStringLiteral("0001:0001,0002:,0003:,0001:,0001:,01:,02:"));
    // Now nothing to do.
    Prompt().ExpectMessage(QStringLiteral("不需要重排！"));
    EXPECT_TRUE(CStockDocEngine::RenumberAllDocuments(Db()));
    // A declined confirmation changes nothing.
    Store(0, 0, 1, "0009", "20050320");
    const QString before = AllNumbers();
    Prompt().ExpectMessage(QStringLiteral("总共将有1张单据"), IDNO);
    EXPECT_FALSE(CStockDocEngine::RenumberAllDocuments(Db()));
    EXPECT_EQ(AllNumbers(), before);
}

TEST_P(StockNumberingTest, AMonthlyLayoutStartsEachMonthAgain)
{
    Store(0, 0, 1, "0001", "20050301");
    Store(0, 0, 1, "0002", "20050401");
    Store(0, 0, -1, "0001", "20050301");
    Store(0, 0, -1, "0002", "20050401");
    Prompt().ExpectMessage(QStringLiteral("总共将有1张单据"), IDYES);
    // Only the F>0 side starts again each month: its April document goes from 0002 to 0001, which
    // is the one change announced. The F<0 side keeps counting through and stays at 0001, 0002.
    EXPECT_TRUE(CStockDocEngine::ChangeNumberingLayout(Db(), 1, 1));
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(DH) From DCH0 Where F>0 Order By T")), QStringLiteral("0001,0001"));
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(DH) From DCH0 Where F<0 Order By T")), QStringLiteral("0001,0002"));
}

TEST_P(StockNumberingTest, WidthsChangeRowByRowAndKeepEveryDigit)
{
    // The stored numbers deliberately mix widths of four and five, so each row has to be padded
    // from its own length.
    Store(1, 0, 1, "0012", "20050301");
    Store(0, 0, 1, "0012", "20050305", 1, "", "0012");
    Store(0, 0, -1, "00007", "20050306");
    QString message;
    // The width argument is an offset from four digits: 2 means six, 1 means five and 0 means
    // four.
    ASSERT_TRUE(CStockDocEngine::ChangeDocNumberWidth(Db(), 2, &message)) << qPrintable(message);
    EXPECT_EQ(AllNumbers(), QStringLiteral("PCH0=000012:000012,000007: DCH0=000012:000012,000007: PCH1=000012: "
                                           "DCH1=000012: PCH2= DCH2="));
    // Narrowing removes leading zeros only: 000012 becomes 00012, in the source numbers too.
    ASSERT_TRUE(CStockDocEngine::ChangeDocNumberWidth(Db(), 1, &message)) << qPrintable(message);
    EXPECT_EQ(AllNumbers(), QStringLiteral("PCH0=00012:00012,00007: DCH0=00012:00012,00007: PCH1=00012: "
                                           "DCH1=00012: PCH2= DCH2="));
    // 12345 has no leading zero to give up, so four digits would lose one. The change is refused
    // before any row is rewritten, and the message names the five digits needed.
    Store(0, 0, 1, "12345", "20050307");
    const QString before = AllNumbers();
    EXPECT_FALSE(CStockDocEngine::ChangeDocNumberWidth(Db(), 0, &message));
    EXPECT_EQ(message, GetDocTableTitle(0, false).prepend(QStringLiteral("根据目前已有单号，"))
                           + QStringLiteral("的单号长度至少也要设置成5位！"));
    // 5 would mean nine digits, beyond the limit of eight.
    EXPECT_FALSE(CStockDocEngine::ChangeDocNumberWidth(Db(), 5, &message));
    EXPECT_EQ(message, QStringLiteral("单号长度应设置在4～8位之间！"));
    EXPECT_EQ(AllNumbers(), before);
}

TEST_P(StockNumberingTest, AFailedStepLeavesEveryNumberAsItWas)
{
    // Each case makes one write fail at a different point. Renumbering first writes the new
    // numbers with a leading N, carries them into the source links and then strips the N, so a new
    // number cannot collide with an old one still waiting its turn. The values hit these three
    // points: N0001 in the order, N0001 in the link, and 0003, the final number of 0006. The
    // fourth stops a width change at the order's line row.
    struct Case
    {
        const char* name;
        const char* table;
        const char* column;
        const char* value;
        bool width;
    } cases[] = {
        {"renumbering", "DCH1", "DH", "N0001", false},
        {"link", "PCH0", "fDH", "N0001", false},
        {"strip", "PCH0", "DH", "0003", false},
        {"width", "PCH1", "DH", "000012", true},
    };
    for (const Case& c : cases) {
        for (const char* t : {"PCH0", "DCH0", "PCH1", "DCH1"})
            ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From ") + QString::fromLatin1(t)));
        Store(1, 0, 1, "0012", "20050301");
        Store(0, 0, 1, "0004", "20050305", 1, "", "0012");
        Store(0, 0, 1, "0005", "20050305", 2);
        Store(0, 0, 1, "0006", "20050306");
        const QString before = AllNumbers();
        ASSERT_TRUE(AddFailingTrigger(QString::fromLatin1(c.table), QString::fromLatin1(c.column),
                                      QString::fromLatin1(c.value), true));
        QString message;
        // The failing statement is also reported to the user, so the message has to be expected in
        // every case.
        Prompt().ExpectMessage(QStringLiteral("执行下列SQL语句时出错"));
        if (c.width) {
            EXPECT_FALSE(CStockDocEngine::ChangeDocNumberWidth(Db(), 2, &message)) << c.name;
        } else {
            const int layouts[2] = {-1, -1};
            EXPECT_FALSE(CStockDocEngine::RenumberSides(Db(), layouts, 3, &message)) << c.name;
        }
        EXPECT_FALSE(message.isEmpty()) << c.name;
        // The rows written before the failure must be rolled back too, in all tables and not just
        // the one with the trigger.
        EXPECT_EQ(AllNumbers(), before) << c.name;
        // A transaction left open after the error would keep the write lock.
        EXPECT_FALSE(Db()->HoldsWriteLock()) << c.name;
        // The next case uses the same tables, so a trigger left in place would fail it at the
        // wrong point.
        ASSERT_TRUE(RemoveFailingTrigger(QString::fromLatin1(c.table)));
    }
    // Without a trigger the same renumbering goes through.
    const int layouts[2] = {-1, -1};
    QString message;
    EXPECT_TRUE(CStockDocEngine::RenumberSides(Db(), layouts, 3, &message)) << qPrintable(message);
    EXPECT_EQ(Numbers("DCH0"), QStringLiteral("0001:0001,0002:,0003:"));
}

KX_INSTANTIATE_BACKENDS(StockNumberingTest);

// A parameter change through the side actions the module installs: the number length, the
// numbering scheme and the date order rewrite the documents in the change, a declined or
// refused rewrite keeps the value and every number, and the ledger link takes the documents'
// vouchers out of the ledger and clears their marks.
class StockParamSideActionTest : public StockNumberingTest
{
protected:
    void SetUp() override
    {
        StockNumberingTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Clearing the action returns the one that was installed, which TearDown puts back.
        // m_installed records that this point was reached; without it, a skipped SetUp would make
        // TearDown replace the real action with an empty one.
        m_previous = SetInventoryParamSideAction({});
        m_installed = true;
        CStockDocEngine::InstallParamSideActions();
        ASSERT_TRUE(BeginWorkSession(Db()));
    }
    void TearDown() override
    {
        if (m_installed)
            SetInventoryParamSideAction(m_previous);
        StockNumberingTest::TearDown();
    }
    QString Side(int sign)
    {
        return Column(QStringLiteral("Select rtrim(DH) From DCH0 Where F") + (sign > 0 ? u'>' : u'<')
                      + QStringLiteral("0 Order By T"));
    }
    // The ledger's open year and its last closed month, in the file and in the environment.
    void CloseMonths(int year, int closedMonth)
    {
        // The table is created on first use, and the delete keeps it at a single row however often
        // a test moves the closed month.
        if (!Db()->TableExists(QStringLiteral("SysTab"))) {
            ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table SysTab(PY Long,MM Long)")));
        }
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From SysTab")));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into SysTab(PY,MM) Values(?,?)"), QString(), {year, closedMonth}));
        OpenYear(year, closedMonth);
    }
    InventoryParamSideAction m_previous;
    bool m_installed = false;
};

TEST_P(StockParamSideActionTest, TheNumberLengthRewritesEveryNumberOrNone)
{
    Store(0, 0, 1, "0001", "20050301");
    // The outbound document names the inbound one as its source, so the test also sees whether the
    // new length reaches fDH.
    Store(0, 0, -1, "0002", "20050302", 1, "", "0001");
    QString message;
    ASSERT_TRUE(SetInventoryParam(Db(), 8, 2, &message)) << qPrintable(message);
    EXPECT_EQ(GetInventoryParamInt(8, Db()), 2);
    EXPECT_EQ(AllNumbers(), QStringLiteral("PCH0=000001:,000002:000001 DCH0=000001:,000002:000001 PCH1= DCH1= PCH2= "
                                           "DCH2="));
    // Back to four digits while a number needs six: refused, nothing changed.
    Store(0, 0, 1, "123456", "20050303");
    const QString before = AllNumbers();
    // 123456 fills six digits, so the refusal names 6 although the old setting is six digits as
    // well.
    Prompt().ExpectMessage(QStringLiteral("的单号长度至少也要设置成6位！"));
    EXPECT_FALSE(SetInventoryParam(Db(), 8, 0, &message));
    EXPECT_EQ(GetInventoryParamInt(8, Db()), 2);
    EXPECT_EQ(AllNumbers(), before);
}

TEST_P(StockParamSideActionTest, ASchemeChangeRenumbersOnlyAfterYes)
{
    // Both sides hold 0001 in March and again in April, which is right while every month starts
    // afresh. Counted by year, the April document must become 0002, one change on each side.
    for (const int sign : {1, -1}) {
        Store(0, 0, sign, "0001", "20050301");
        Store(0, 0, sign, "0001", "20050401");
    }
    const QString before = AllNumbers();
    // From by month and warehouse (3) to by year (0) on the inbound side.
    for (const int answer : {IDNO, IDCANCEL}) {
        Prompt().ExpectMessage(QStringLiteral("总共将有1张单据的单据号被修改。\n还要坚持修改吗？"), answer);
        QString message;
        EXPECT_FALSE(SetInventoryParam(Db(), 6, 0, &message)) << answer;
        EXPECT_EQ(message, QString()) << "a declined question is no error";
        EXPECT_EQ(GetInventoryParamInt(6, Db()), 3) << answer;
        EXPECT_EQ(AllNumbers(), before) << answer;
    }
    Prompt().ExpectMessage(QStringLiteral("总共将有1张单据的单据号被修改。"), IDYES);
    QString message;
    ASSERT_TRUE(SetInventoryParam(Db(), 6, 0, &message)) << qPrintable(message);
    EXPECT_EQ(GetInventoryParamInt(6, Db()), 0);
    EXPECT_EQ(Side(1), QStringLiteral("0001,0002"));
    EXPECT_EQ(Side(-1), QStringLiteral("0001,0001")) << "the outbound side keeps its scheme";
    // The outbound side follows with parameter 7.
    Prompt().ExpectMessage(QStringLiteral("总共将有1张单据的单据号被修改。"), IDYES);
    // Parameter 6 covers only the inbound side and 7 only the outbound one, so each change asks
    // about its own single document.
    ASSERT_TRUE(SetInventoryParam(Db(), 7, 0, &message)) << qPrintable(message);
    EXPECT_EQ(Side(-1), QStringLiteral("0001,0002"));
}

TEST_P(StockParamSideActionTest, TimeOrderNumberingRenumbersWhenSwitchedOn)
{
    // The numbers run against the dates, so switching the order on has something to renumber and
    // must ask first.
    Store(0, 0, 1, "0002", "20050301");
    Store(0, 0, 1, "0001", "20050302");
    Prompt().ExpectMessage(QStringLiteral("总共将有"), IDYES);
    QString message;
    ASSERT_TRUE(SetInventoryParam(Db(), 9, 1, &message)) << qPrintable(message);
    EXPECT_EQ(Side(1), QStringLiteral("0001,0002"));
    // Switched off: nothing asked, nothing renumbered.
    ASSERT_TRUE(SetInventoryParam(Db(), 9, 0, &message)) << qPrintable(message);
    EXPECT_EQ(GetInventoryParamInt(9, Db()), 0);
}

TEST_P(StockParamSideActionTest, TheLedgerLinkTakesTheDocumentsVouchersAndMarks)
{
    ASSERT_TRUE(CLedgerBookContext(Db(), 1).CreateVoucherTables());
    Store(0, 0, -1, "0001", "20050301");
    Store(0, 0, -1, "0002", "20050302");
    Store(0, 7, -1, "0003", "20050303");
    for (const char* t : {"DCH0", "PCH0"}) {
        const QString table = QString::fromLatin1(t);
        // Document 0001 is marked in the first group of fields (TT0, CER0, OPR7) and document 0002
        // in the second (TT1, CER1, OPR8), so vouchers have to be collected from both.
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Update ") + table
                                  + QStringLiteral(" Set TT0='200503',CER0='记0001',OPR7='101' Where DH='0001'")));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Update ") + table
                                  + QStringLiteral(" Set TT1='200503',CER1='记0002',OPR8='101' Where DH='0002'")));
    }
    // A receipt carries its marks in its lines only.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update PCH0 Set TT0='200503',CER0='记0004',OPR7='101' Where DH='0003'")));
    // The documents' vouchers, one made by hand, and another unit's voucher of a marked number.
    for (const auto& [unit, number] : {std::pair{"", "记0001"}, {"", "记0002"}, {"", "记0003"}, {"", "记0004"}, {"02", "记0001"}}) {
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into CWDIR1(T,HDO,TT,CER,OPP) Values('20050331',?,'200503',?,'101')"),
                                  QString(), {QString::fromLatin1(unit), QString::fromUtf8(number)}));
        for (const char* lines : {"CWBOOK1", "CWBOOKC"})
            ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into ") + QString::fromLatin1(lines)
                                          + QStringLiteral("(T,HDO,TT,CER,RN,F,MY) Values('20050331',?,'200503',?,1,1,10)"),
                                      QString(), {QString::fromLatin1(unit), QString::fromUtf8(number)}));
    }
    // Deleting the vouchers takes the ledger's deletion right.
    GrantRights({"0702", "0112"});
    // February is closed and the vouchers are of March, so the closed month does not stand in the
    // way.
    CloseMonths(2005, 2);
    QString message;
    ASSERT_TRUE(SetInventoryParam(Db(), 1, 1, &message)) << qPrintable(message);
    EXPECT_EQ(GetInventoryParamInt(1, Db()), 1);
    // What remains is the voucher made by hand and the one of unit 02, in the directory and in
    // both line tables alike.
    for (const char* t : {"CWDIR1", "CWBOOK1", "CWBOOKC"})
        EXPECT_EQ(Column(QStringLiteral("Select rtrim(HDO) || ':' || rtrim(CER) From ") + QString::fromLatin1(t)
                         + QStringLiteral(" Order By HDO,CER")),
                  QStringLiteral(":记0003,02:记0001"))
            << t;
    // All six mark fields are joined into one text, so a single field left filled in any row makes
    // the count differ from 0.
    for (const char* t : {"DCH0", "PCH0"})
        EXPECT_EQ(Column(QStringLiteral("Select Count(*) From ") + QString::fromLatin1(t)
                         + QStringLiteral(" Where rtrim(TT0 || CER0 || OPR7 || TT1 || CER1 || OPR8)<>''")),
                  QStringLiteral("0"))
            << t;
}

// The unlinking deletes no voucher the ledger itself would keep: without its deletion right, a
// reviewed voucher, one in a closed month. One such voucher keeps all of them and every mark,
// and the reason names it.
TEST_P(StockParamSideActionTest, TheLedgerLinkKeepsEveryVoucherWhenTheLedgerWouldKeepOne)
{
    ASSERT_TRUE(CLedgerBookContext(Db(), 1).CreateVoucherTables());
    Store(0, 0, -1, "0001", "20050101");
    Store(0, 0, -1, "0002", "20050301");
    for (const char* t : {"DCH0", "PCH0"}) {
        const QString table = QString::fromLatin1(t);
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Update ") + table
                                  + QStringLiteral(" Set TT0='200501',CER0='记0001',OPR7='101' Where DH='0001'")));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Update ") + table
                                  + QStringLiteral(" Set TT0='200503',CER0='记0002',OPR7='101' Where DH='0002'")));
    }
    // The sixth character of the period picks the number: 200501 gets 记0001 and 200503 gets 记0002.
    // Each voucher thus has its own month, and a closed January affects only the first.
    for (const char* period : {"200501", "200503"}) {
        const QString number = QString::fromUtf8(period[5] == '1' ? "记0001" : "记0002");
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into CWDIR1(T,HDO,TT,CER,OPP,OPN) Values(?,'',?,?,'101','')"),
                                  QString(), {QString::fromLatin1(period) + QStringLiteral("28"), QString::fromLatin1(period), number}));
        for (const char* lines : {"CWBOOK1", "CWBOOKC"})
            ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into ") + QString::fromLatin1(lines)
                                          + QStringLiteral("(T,HDO,TT,CER,RN,F,MY) Values(?,'',?,?,1,1,10)"),
                                      QString(), {QString::fromLatin1(period) + QStringLiteral("28"), QString::fromLatin1(period), number}));
    }
    // Run after each refusal, this expects both vouchers in all three ledger tables and both marks
    // in the documents: one voucher that must stay holds back the other as well.
    const auto kept = [&](const char* label) {
        for (const char* t : {"CWDIR1", "CWBOOK1", "CWBOOKC"})
            EXPECT_EQ(Column(QStringLiteral("Select rtrim(TT) || ':' || rtrim(CER) From ") + QString::fromLatin1(t)
                             + QStringLiteral(" Order By TT")),
                      QStringLiteral("200501:记0001,200503:记0002"))
                << label << ' ' << t;
        for (const char* t : {"DCH0", "PCH0"})
            EXPECT_EQ(Column(QStringLiteral("Select rtrim(DH) || ':' || rtrim(CER0) From ") + QString::fromLatin1(t)
                             + QStringLiteral(" Order By DH")),
                      QStringLiteral("0001:记0001,0002:记0002"))
                << label << ' ' << t;
    };
    // Each case has one obstacle only, and its message shows which one was found. A reviewer of
    // 102 blocks 记0002, closed month 1 blocks 记0001 of 200501, and closed month 0 closes nothing.
    const struct
    {
        const char* label;
        bool right;
        const char* reviewer; // of 记0002
        int closedMonth;
        const char* reason;
    } cases[] = {
        {"no deletion right", false, "", 0, "当前操作员没有此项功能的操作权限！"},
        {"one reviewed", true, "102", 0, "凭证：200503_记0002\n已经被复核，不能删除！"},
        {"one in a closed month", true, "", 1, "凭证：200501_记0001\n本月已作月结！"},
    };
    for (const auto& c : cases) {
        if (c.right)
            GrantRights({"0702", "0112"});
        else
            GrantRights({"0702"});
        // Written in every round, also with an empty reviewer, so that the review of the second
        // case does not block the third.
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Update CWDIR1 Set OPN=? Where CER=?"), QString(),
                                  {QString::fromLatin1(c.reviewer), QString::fromUtf8("记0002")}));
        CloseMonths(2005, c.closedMonth);
        Prompt().ExpectMessage(QString::fromUtf8(c.reason));
        EXPECT_EQ(CStockDocEngine::UnlinkFromLedger(Db()), 0) << c.label;
        // Confirms in each round that the expected reason was shown, before the next round
        // registers its own.
        Prompt().Verify();
        kept(c.label);
    }
    // A closed month of another year than the open one is not the ledger's to keep.
    GrantRights({"0702", "0112"});
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update CWDIR1 Set OPN=''")));
    // With 2006 as the open year, its closed month 12 says nothing about vouchers of 2005, so both
    // are deleted and the call returns 1.
    CloseMonths(2006, 12);
    EXPECT_EQ(CStockDocEngine::UnlinkFromLedger(Db()), 1);
    for (const char* t : {"CWDIR1", "CWBOOK1", "CWBOOKC"})
        EXPECT_EQ(Column(QStringLiteral("Select Count(*) From ") + QString::fromLatin1(t)), QStringLiteral("0")) << t;
    EXPECT_EQ(Column(QStringLiteral("Select Count(*) From DCH0 Where CER0<>''")), QStringLiteral("0"));
}

KX_INSTANTIATE_BACKENDS(StockParamSideActionTest);

// A second program renumbering and changing the number width, killed in the middle: every
// step is whole or not done.
class StockRenumberFaultTest : public StockNumberingTest
{
};

TEST_P(StockRenumberFaultTest, AKilledRenumberingOrWidthChangeLeavesTheNumbersWhole)
{
    Store(1, 0, 1, "0001", "20050301");
    int rd = 0;
    // Odd documents are dated in March and even ones in April, so date order differs from number
    // order and the renumbering has much to move. Every fourth is outbound, and the first is drawn
    // from the order. With three lines each, the 160 documents give 480 rows in PCH0.
    for (int i = 0; i < 160; ++i) {
        const QByteArray dh = QByteArray::number(1000 + i).right(4);
        const char* date = i % 2 ? "20050310" : "20050410";
        // RD rises with every document, so T, RD and F together identify one document; the join
        // between lines and directory below relies on that.
        Store(0, 0, i % 4 == 3 ? -1 : 1, dh.constData(), date, ++rd, "", i == 0 ? "0001" : "", 3);
    }
    const QString count = Column(QStringLiteral("Select Count(*) From PCH0"));
    // The database is not reset between rounds: each helper starts from whatever the one killed
    // before it left behind.
    for (int round = 0; round < 6; ++round) {
        QProcess helper;
        helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        helper.start(QStringLiteral(KX_STOCK_RENUMBER_HELPER), {Params().database});
        ASSERT_TRUE(helper.waitForStarted(10000));
        // Killed right after its (round+1)th step, within the one that follows.
        for (int steps = 0; steps <= round; ++steps) {
            // readyRead may deliver part of a line, so this waits until a whole one can be read.
            // Round 0 reads one "done" and round 5 reads six, which moves the kill one step
            // further each time.
            while (!helper.canReadLine())
                ASSERT_TRUE(helper.waitForReadyRead(60000)) << "round " << round;
            const QByteArray line = helper.readLine();
            ASSERT_TRUE(line.startsWith("done")) << line.constData();
        }
        helper.kill(); // no clean-up of any kind
        // The process has to be gone before the tables are read, or it could still be writing
        // while they are checked.
        helper.waitForFinished(10000);
        const QString all = QStringLiteral("(Select DH,fDH From PCH0 Union All Select DH,fDH From DCH0 Union All "
                                           "Select DH,fDH From PCH1 Union All Select DH,fDH From DCH1) A");
        // The leading N belongs only to the middle of a renumbering, so one found here would show
        // a step that was half done.
        EXPECT_EQ(Column(QStringLiteral("Select Count(*) From ") + all + QStringLiteral(" Where DH Like 'N%' Or fDH Like 'N%'")),
                  QStringLiteral("0"))
            << "round " << round;
        // A width change covers orders and documents in one step. A kill within it may leave the
        // old width or the new one, but not both.
        EXPECT_EQ(Column(QStringLiteral("Select Count(Distinct length(rtrim(DH))) From ") + all), QStringLiteral("1"))
            << "round " << round << ": one width everywhere";
        // Line rows and directory rows are separate tables. A line whose number has no matching
        // directory row would mean that only one of them was renumbered.
        EXPECT_EQ(Column(QStringLiteral("Select Count(*) From PCH0 P Where Not Exists (Select 1 From DCH0 D Where "
                                        "D.T=P.T And D.RD=P.RD And D.F=P.F And D.DH=P.DH)")),
                  QStringLiteral("0"))
            << "round " << round << ": lines keep their document's number";
        EXPECT_EQ(Column(QStringLiteral("Select Count(*) From DCH0 Where fDH<>'' And fDH Not In (Select DH From DCH1)")),
                  QStringLiteral("0"))
            << "round " << round << ": the link follows its order";
        EXPECT_EQ(Column(QStringLiteral("Select Count(*) From PCH0")), count) << "round " << round;
    }
}

// The helper is a second process that opens the database by its path, so this test needs a backend
// that lives in a file.
KX_INSTANTIATE_FILE_BACKEND(StockRenumberFaultTest);
