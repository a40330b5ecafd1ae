// Saving a receipt or payment settlement through the engine: the entry's refusals in order
// with the field to correct, the checks that read the books under the lock (customer,
// account, closed months, the stored settlement gone, reviewed or another operator's), the
// number series, and the log of a new settlement and of a change that moves it.

#include "SettlementFixture.h"

#include <QProcess>

// Drives SaveSettlement with new and changed settlements and reads the tables back, so a refusal
// counts only when its message fits and the rows are as expected. New ones go in through SaveNew.
// A change hands over the edited record together with a second record that holds just the stored
// key, which KeyOfSettlement builds. Test bodies share the database of their run, so later steps
// rely on rows left by earlier ones. The last test leaves the process: it kills a saving program
// repeatedly and checks receipts and sales with SQL after each kill.
class StockSettlementSaveTest : public SettlementTest
{
protected:
    // The record comes by value, so whatever the save does to it never reaches the caller. The
    // engine is always given both outputs, and they are copied out only when asked for. Returns 1
    // when saved and 0 when refused.
    int SaveNew(CStockDocEngine r, QString* message = nullptr, int* focus = nullptr)
    {
        QString m;
        int f = 0;
        const int result = r.SaveSettlement(Db(), true, nullptr, &m, &f);
        if (message)
            *message = m;
        if (focus)
            *focus = f;
        return result;
    }
    // The key of a stored settlement as its list hands it over (number, month, account, unit).
    static CStockDocEngine KeyOfSettlement(const CStockDocEngine& r)
    {
        CStockDocEngine key;
        // Only the key is filled in, under kind 7. A change therefore cannot lean on old amounts
        // or operators passed along with it.
        key.SetKeyFromKeyText(0, 7, r.F, r.GetDocKeyText(0));
        return key;
    }
};

TEST_P(StockSettlementSaveTest, ANewSettlementIsRefusedWithTheFieldToCorrect)
{
    ChangeParam(8, 2); // numbers of six digits
    struct Case
    {
        const char* name;
        std::function<void(CStockDocEngine&)> change;
        const char* message;
        int focus;
    };
    // Each case spoils one field of an otherwise good settlement, so the refusal can only come
    // from that field. The amount 0.000000001 is not zero yet must count as none, and "00001a" has
    // the right length but fails as a number. A null message means that any non-empty text will
    // do.
    const QList<Case> cases = {
        {"no customer", [](CStockDocEngine& r) { r.FNO.clear(); }, "未录入客户！", 1052},
        {"no number", [](CStockDocEngine& r) { r.DH.clear(); }, "未录入单号！", 1061},
        {"two digits", [](CStockDocEngine& r) { r.DH = QStringLiteral("12"); }, "单据号长度应为6位！", 1061},
        {"six zeros", [](CStockDocEngine& r) { r.DH = QStringLiteral("000000"); }, "单据号应大于零！", 1061},
        {"not digits", [](CStockDocEngine& r) { r.DH = QStringLiteral("00001a"); }, "单据号应大于零！", 1061},
        {"no summary", [](CStockDocEngine& r) { r.MRY.clear(); }, "未录入摘要！", 1056},
        {"no amount", [](CStockDocEngine& r) { r.WLK = 0.000000001; }, "未录入金额！", 1058},
        {"a supplier as customer", [](CStockDocEngine& r) { r.FNO = QStringLiteral("S1"); }, nullptr, 1052},
        {"unknown account", [](CStockDocEngine& r) { r.JNO = QStringLiteral("J9"); }, nullptr, 1050},
    };
    for (const Case& c : cases) {
        // Built afresh for every case, otherwise the fault of one case would still be there in the
        // next.
        CStockDocEngine r = Settlement(-1, "000012", 100);
        c.change(r);
        QString message;
        int focus = 0;
        EXPECT_EQ(SaveNew(r, &message, &focus), 0) << c.name;
        if (c.message) {
            EXPECT_EQ(message, QString::fromUtf8(c.message)) << c.name;
        } else {
            EXPECT_FALSE(message.isEmpty()) << c.name;
        }
        EXPECT_EQ(focus, c.focus) << c.name;
    }
    // None of the refusals above may have left a row behind.
    EXPECT_EQ(Settlements(), QString());
    // 000012 is stored as typed; a second one with the same number is refused.
    QString message;
    ASSERT_EQ(SaveNew(Settlement(-1, "000012", 100), &message), 1) << qPrintable(message);
    // The amount differs on purpose: had the second save replaced the first, the row would read
    // 5000 hundredths instead of 10000.
    EXPECT_EQ(SaveNew(Settlement(-1, "000012", 50), &message), 0);
    EXPECT_EQ(Settlements(), QStringLiteral("000012:C1:10000:101:"));
}

TEST_P(StockSettlementSaveTest, WithoutTheRightOrInAClosedMonthNothingIsSaved)
{
    GrantRights({"0702"});
    QString message;
    EXPECT_EQ(SaveNew(Settlement(1, "0001", 80), &message), 0);
    EXPECT_FALSE(message.isEmpty());
    GrantRights({"0702", "0750", "0751", "0746", "0747", "0720", "0721", "0710", "0711", "0712", "0713", "0714",
                 "0715", "0716", "0717", "0740", "0741", "0742", "0743", "0744", "0745", "0739"});
    // Closes March, the month of the default date. The same settlement is refused below, while one
    // dated 20050405 goes through.
    OpenYear(2005, 3);
    EXPECT_EQ(SaveNew(Settlement(1, "0001", 80), &message), 0);
    EXPECT_EQ(message, QStringLiteral("单据所在月份已经月结！"));
    // The maker and the later steps are the engine's, whatever the record says.
    CStockDocEngine forged = Settlement(1, "0001", 80, "20050405");
    forged.OPR[5] = QStringLiteral("102");
    forged.OPR[6] = QStringLiteral("102");
    forged.CER0 = QStringLiteral("0001");
    ASSERT_EQ(SaveNew(forged, &message), 1) << qPrintable(message);
    EXPECT_EQ(Settlements(), QStringLiteral("0001:S1:8000:101:"));
    // The forged certificate number must not survive: both columns have to read back blank.
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(CER0) || rtrim(OPR7) From PCH0")), QString());
}

TEST_P(StockSettlementSaveTest, AChangeReadsTheStoredSettlementAgain)
{
    const CStockDocEngine first = Stored(Settlement(-1, "0001", 100));
    struct Case
    {
        const char* name;
        const char* sql; // what another machine did after the dialog opened
        const char* message;
    };
    // The order matters because the cases work on the same row. The second one blanks OPR6 again,
    // or the review refusal would hide the one about the maker, and the deletion has to come last.
    const QList<Case> cases = {
        {"reviewed", "Update PCH0 Set OPR6='102'", "原单据已经被复核！"},
        {"another maker", "Update PCH0 Set OPR6='',OPR5='102'", "原单据非你所做业务，不能由你执行修改！"},
        {"deleted", "Delete From PCH0", nullptr},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Db()->Execute(QString::fromLatin1(c.sql)));
        // A copy from before the SQL ran, as an open dialog would hold it. Nothing in it shows the
        // other machine's work, so only reading the row again can refuse the save.
        CStockDocEngine changed = first;
        changed.WLK = 120;
        CStockDocEngine stored = KeyOfSettlement(first);
        QString message;
        EXPECT_EQ(changed.SaveSettlement(Db(), false, &stored, &message), 0) << c.name;
        if (c.message)
            EXPECT_EQ(message, QString::fromUtf8(c.message)) << c.name;
        else
            EXPECT_TRUE(message.startsWith(QStringLiteral("原单据<")) && message.endsWith(QStringLiteral(">已不存在！")))
                << qPrintable(message);
    }
    // A refused change of a deleted settlement must not bring it back as a new row.
    EXPECT_EQ(Settlements(), QString());
}

TEST_P(StockSettlementSaveTest, ChangesAreLoggedAsTheSameOrAnotherDocument)
{
    ASSERT_TRUE(BeginWorkSession(Db()));
    const CStockDocEngine first = Stored(Settlement(-1, "0001", 100));
    // The amount changes in place.
    CStockDocEngine changed = first;
    // The excess of 0.004 must not show: the amount reads back as 12000 hundredths.
    changed.WLK = 120.004;
    CStockDocEngine stored = KeyOfSettlement(first);
    QString message;
    ASSERT_EQ(changed.SaveSettlement(Db(), false, &stored, &message), 1) << qPrintable(message);
    EXPECT_EQ(Settlements(), QStringLiteral("0001:C1:12000:101:"));
    // Another number: one row still, logged as old --> new.
    CStockDocEngine renumbered = changed;
    renumbered.DH = QStringLiteral("0002");
    // The key is taken from the document as last stored, not from the renumbered one, because 0002
    // does not exist yet when the save looks for the original.
    CStockDocEngine again = KeyOfSettlement(changed);
    ASSERT_EQ(renumbered.SaveSettlement(Db(), false, &again, &message), 1) << qPrintable(message);
    EXPECT_EQ(Settlements(), QStringLiteral("0002:C1:12000:101:"));
    ASSERT_EQ(SaveNew(Settlement(-1, "0003", 5), &message), 1) << qPrintable(message);
    // Ordered by task so the two changes come in the order they were made. With the key unchanged
    // the document is named once; with a new number both names appear.
    EXPECT_EQ(Column(QStringLiteral("Select sNote From KxLog Where sNote Like '修改%' Order By nTaskID")),
              QStringLiteral("修改：2005年03月、J1收款账户、收0001号单据,修改：2005年03月、J1收款账户、收0001号单据 --> 2005年03月、J1收款账户、收0002号单据"));
    // Only 0003 is logged as new; 0001 was put there by Stored and has no such entry.
    EXPECT_EQ(Column(QStringLiteral("Select sNote From KxLog Where sNote Like '新增%'")),
              QStringLiteral("新增：2005年03月、J1收款账户、收0003号单据"));
    EXPECT_TRUE(EndWorkSession());
}

// A program saving receipts and settling parts of sales is killed a hundred times at varying
// points: every receipt is whole and none is missing from its series, and every sale is either
// unsettled or settled by 100.00 in its header and, spread, in its lines.
TEST_P(StockSettlementSaveTest, AKilledSaverLeavesWholeReceiptsAndSettlements)
{
#ifndef KX_SETTLEMENT_SAVE_HELPER
    GTEST_SKIP() << "built without the saving program";
#else
    if (IsServer())
        GTEST_SKIP() << "the saving program opens the data file";
    constexpr int kRounds = 100;
    CStockDocEngineArray lines;
    for (int n = 1; n <= 2 * kRounds + 10; ++n) {
        CStockDocEngine sale = Doc(0, -1, QByteArray::number(n).rightJustified(4, '0').constData());
        sale.FNO = QStringLiteral("C1");
        CStockDocEngine head = sale;
        // The header carries the line count 3 and the total 300, matching the three lines of 100
        // made below.
        head.RN = 3;
        head.MYS = 300;
        ASSERT_TRUE(head.InsertRecord(Db(), 0, true));
        for (int rn = 1; rn <= 3; ++rn) {
            CStockDocEngine l = sale;
            l.RN = rn;
            l.KNO = QStringLiteral("A");
            l.NU = 1;
            l.MYS = 100;
            lines.append(l);
        }
    }
    ASSERT_TRUE(CStockDocEngine::InsertRecords(Db(), 0, false, lines));
    for (int round = 0; round < kRounds; ++round) {
        // The next free number, which equals the count plus one only while the series has no gaps;
        // that is checked after each kill.
        const int first = Db()->QueryInt(QStringLiteral("Select Count(*) From PCH0 Where YW='7'")) + 1;
        QProcess helper;
        helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        helper.start(QStringLiteral(KX_SETTLEMENT_SAVE_HELPER), {Params().database, QString::number(first)});
        ASSERT_TRUE(helper.waitForStarted(10000));
        // Killed after 0 to 3 finished pairs, somewhere within the next one.
        for (int done = 0; done < (round * 7) % 4; ++done) {
            // Output can arrive in pieces, so this waits for a whole line; a silent helper fails
            // the test after 60 seconds.
            while (!helper.canReadLine())
                ASSERT_TRUE(helper.waitForReadyRead(60000)) << "round " << round;
            const QByteArray line = helper.readLine();
            ASSERT_TRUE(line.startsWith("done")) << line.constData();
        }
        helper.kill();
        // The helper must be gone before the tables are read, or it could still be writing.
        helper.waitForFinished(10000);
        // Five good receipts give "5:5:0005". Count equal to distinct count rules out duplicates,
        // and count equal to the highest number rules out gaps. An empty table gives "0:0:0" and
        // passes.
        const QString receipts = Column(QStringLiteral("Select Count(*) || ':' || Count(Distinct DH) || ':' || "
                                                       "Coalesce(Max(DH),'0') From PCH0 Where YW='7'"));
        const QStringList parts = receipts.split(u':');
        ASSERT_EQ(parts.size(), 3);
        EXPECT_EQ(parts[0], parts[1]) << "round " << round;
        EXPECT_EQ(parts[0].toInt(), parts[2].toInt()) << "round " << round << ": a number missing";
        EXPECT_EQ(Column(QStringLiteral("Select Count(*) From PCH0 Where YW='7' And (FNO<>'C1' Or JNO<>'J1' Or "
                                        "Cast(WLK*100 As Integer)<>1000 Or OPR5<>'101')")),
                  QStringLiteral("0"))
            << "round " << round;
        // Counts the bad headers: paid amount and operator must be both unset or 100.00 and 101,
        // and the lines must add up to the header. A header at 10000 with lines still at 0 would
        // count as one.
        EXPECT_EQ(Column(QStringLiteral("Select Count(*) From DCH0 D Where Not ((Cast(D.WLK*100 As Integer)=0 And "
                                        "D.OPR5='') Or (Cast(D.WLK*100 As Integer)=10000 And D.OPR5='101')) Or "
                                        "Cast(D.WLK*100 As Integer)<>(Select Cast(Sum(P.WLK)*100 As Integer) From "
                                        "PCH0 P Where P.YW='0' And P.DH=D.DH)")),
                  QStringLiteral("0"))
            << "round " << round;
    }
    // Without one settled sale the checks above would pass even if the helper had never settled
    // anything.
    EXPECT_GT(Db()->QueryInt(QStringLiteral("Select Count(*) From DCH0 Where OPR5='101'")), 0);
#endif
}

KX_INSTANTIATE_BACKENDS(StockSettlementSaveTest);
