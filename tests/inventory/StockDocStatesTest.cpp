// The life of stored stock documents: voiding and restoring with the transfer partner,
// deleting with the partners' links, stopping and resuming orders, and the refusals that
// keep another operator's or a used document as it is.

#include "StockDocFixture.h"

#include <QProcess>

class StockDocStatesTest : public StockDocTest
{
protected:
    // A same-price transfer from warehouse 01 to 02 with its transfer-in.
    void Transfer(CStockDocEngine* out, CStockDocEngine* in)
    {
        CStockDocEngine o = Doc(3, -1, "0001");
        o.FNO = QStringLiteral("02");
        *out = Stored(0, o, {Line("A", 1, 10)});
        *in = Stored(0, Doc(3, 1, "0001", "20050306"), {Line("A", 1, 10)}, KeyOf(*out));
        ASSERT_GT(out->LoadDocumentHeader(Db(), 0, true), 0);
    }
    // Every stored document's number, side and state, headers then lines.
    QString Rows()
    {
        return Column(QStringLiteral("Select rtrim(DH) || ':' || F || ':' || rtrim(DOCASE) From DCH0 Order By YW,DH,F"))
               + QStringLiteral("/")
               + Column(QStringLiteral("Select rtrim(DH) || ':' || F || ':' || rtrim(DOCASE) From PCH0 Order By YW,DH,F"));
    }
    QString StateOf(const char* table, const char* where)
    {
        return Column(QStringLiteral("Select DOCASE From ") + QString::fromLatin1(table) + QStringLiteral(" Where ")
                      + QString::fromLatin1(where) + QStringLiteral(" Order By RN"));
    }
};

TEST_P(StockDocStatesTest, ATransferInIsVoidedAndRestoredOnlyWithItsTransferOut)
{
    CStockDocEngine out, in;
    Transfer(&out, &in);
    struct Case
    {
        CStockDocEngine doc;
        bool restore;
        const char* refusal;
    } cases[] = {
        {KeyOf(in), false, "要作废调入单，请作废对应的调出单！"},
    };
    for (Case& c : cases) {
        QString message;
        EXPECT_EQ(c.restore ? c.doc.RestoreDocument(Db(), 0, &message) : c.doc.VoidDocument(Db(), 0, &message), 0);
        EXPECT_TRUE(message.endsWith(QString::fromUtf8(c.refusal))) << qPrintable(message);
    }
    EXPECT_EQ(StateOf("PCH0", "F>0"), QStringLiteral("0"));

    CStockDocEngine voiding = KeyOf(out);
    ASSERT_EQ(voiding.VoidDocument(Db(), 0), 1);
    EXPECT_EQ(StateOf("DCH0", "1=1"), QStringLiteral("4,4"));
    EXPECT_EQ(StateOf("PCH0", "1=1"), QStringLiteral("4,4"));
    QString message;
    CStockDocEngine again = KeyOf(out);
    EXPECT_EQ(again.VoidDocument(Db(), 0, &message), 0);
    EXPECT_TRUE(message.endsWith(QString::fromUtf8("已经作废！")));
    CStockDocEngine restoringIn = KeyOf(in);
    EXPECT_EQ(restoringIn.RestoreDocument(Db(), 0, &message), 0);
    EXPECT_TRUE(message.endsWith(QString::fromUtf8("要恢复作废的调入单，请恢复对应作废的调入单！")));

    CStockDocEngine restoring = KeyOf(out);
    ASSERT_EQ(restoring.RestoreDocument(Db(), 0, &message), 1) << qPrintable(message);
    EXPECT_EQ(StateOf("DCH0", "1=1"), QStringLiteral("0,0"));
    EXPECT_EQ(StateOf("PCH0", "1=1"), QStringLiteral("0,0"));
    EXPECT_EQ(restoring.RestoreDocument(Db(), 0, &message), 0);
    EXPECT_TRUE(message.endsWith(QString::fromUtf8("正常单据！")));
}

TEST_P(StockDocStatesTest, RefusalsKeepTheDocumentAsItIs)
{
    CStockDocEngine out, in;
    Transfer(&out, &in);
    CStockDocEngine others = Doc(0, 1, "0001");
    others = Stored(0, others, {Line("A", 1, 10)});
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update DCH0 Set OPR0='102' Where YW='0'")));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update PCH0 Set OPR0='102' Where YW='0'")));
    const QString before = Column(QStringLiteral("Select DOCASE || rtrim(DH) || rtrim(fDH) From DCH0 Order By YW,F"));

    ChangeParam(5, 1);
    CStockDocEngine stepped = Stored(0, Doc(5, 1, "0001"), {Line("A", 1, 10)});
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update DCH0 Set OPR2='101' Where YW='5'")));

    struct Case
    {
        const char* what;
        CStockDocEngine doc;
        int action; // 0 void, 1 restore, 2 delete
        QString refusal;
    } cases[] = {
        {"another's, void", KeyOf(others), 0, QString::fromUtf8("单据非你所做！")},
        {"another's, delete", KeyOf(others), 2, QString::fromUtf8("删除失败！")},
        {"transfer-out with its transfer-in, delete", KeyOf(out), 2, QString::fromUtf8("已生成调入单！")},
        {"warehouse step done, void", KeyOf(stepped), 0, QString::fromUtf8("“入库”流程，已经操作！")},
    };
    for (Case& c : cases) {
        QString message;
        const int result = c.action == 0   ? c.doc.VoidDocument(Db(), 0, &message)
                           : c.action == 1 ? c.doc.RestoreDocument(Db(), 0, &message)
                                           : c.doc.DeleteDocument(Db(), 0, true, &message);
        EXPECT_EQ(result, 0) << c.what;
        EXPECT_TRUE(message.endsWith(c.refusal)) << c.what << ": " << qPrintable(message);
        EXPECT_TRUE(message.startsWith(QStringLiteral("<"))) << c.what;
    }
    EXPECT_EQ(Column(QStringLiteral("Select DOCASE || rtrim(DH) || rtrim(fDH) From DCH0 Where YW<>'5' Order By YW,F")),
              before);

    // A document that is not stored: nothing to do.
    CStockDocEngine missing = Doc(0, 1, "0099");
    EXPECT_EQ(missing.DeleteDocument(Db(), 0, true), 1);
    EXPECT_EQ(missing.VoidDocument(Db(), 0), 1);
    // Without the rights of the type's first step nothing is voided.
    GrantRights({"0702"});
    CStockDocEngine mine = KeyOf(stepped);
    QString message;
    EXPECT_EQ(mine.DeleteDocument(Db(), 0, true, &message), 0);
    EXPECT_TRUE(message.contains(QString::fromUtf8("目前你都不具备！"))) << qPrintable(message);
}

TEST_P(StockDocStatesTest, DeletingClearsThePartnersLinks)
{
    // Deleting the transfer-in frees its transfer-out, which may then be deleted.
    CStockDocEngine out, in;
    Transfer(&out, &in);
    CStockDocEngine deletingIn = KeyOf(in);
    QString message;
    ASSERT_EQ(deletingIn.DeleteDocument(Db(), 0, true, &message), 1) << qPrintable(message);
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(fDH) || rtrim(FDO) From DCH0")), QString());
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(fDH) From PCH0")), QString());
    CStockDocEngine deletingOut = KeyOf(out);
    ASSERT_EQ(deletingOut.DeleteDocument(Db(), 0, true, &message), 1) << qPrintable(message);
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("DCH0")) + Db()->CountRecords(QStringLiteral("PCH0")), 0);

    // A loss document frees its stocktaking order, which counts as open again.
    CStockDocEngine stocktaking = Doc(6, 1, "0001", "20050301");
    stocktaking = Stored(1, stocktaking, {Line("A", 1, 10)});
    CStockDocEngine loss = Stored(0, Doc(6, 1, "0001"), {Line("A", -1, -10)}, KeyOf(stocktaking));
    EXPECT_EQ(CStockDocEngine::CountUnsettledStocktakings(Db()), 0);
    CStockDocEngine deletingLoss = KeyOf(loss);
    ASSERT_EQ(deletingLoss.DeleteDocument(Db(), 0, true, &message), 1) << qPrintable(message);
    EXPECT_EQ(CStockDocEngine::CountUnsettledStocktakings(Db()), 1);
}

TEST_P(StockDocStatesTest, OrdersAreStoppedResumedAndKeptWhileUsed)
{
    CStockDocEngine order = Doc(0, 1, "0001", "20050301");
    order.LNO.clear();
    order = Stored(1, order, {Line("A", 10, 100)});
    EXPECT_EQ(CStockDocEngine::CountOpenOrders(Db(), 1), 1);

    CStockDocEngine stopping = KeyOf(order);
    {
        // Without the rights of the goods documents' first step the engine refuses, list or not.
        GrantRights({"0702"});
        QString refused;
        EXPECT_EQ(stopping.StopOrResumeOrder(Db(), true, &refused), 0);
        EXPECT_TRUE(refused.contains(QString::fromUtf8("权限"))) << qPrintable(refused);
        EXPECT_EQ(StateOf("DCH1", "1=1") + StateOf("PCH1", "1=1"), QStringLiteral("00"));
        GrantStockRights();
    }
    ASSERT_EQ(stopping.StopOrResumeOrder(Db(), true), 1);
    EXPECT_EQ(StateOf("DCH1", "1=1") + StateOf("PCH1", "1=1"), QStringLiteral("33"));
    EXPECT_EQ(CStockDocEngine::CountOpenOrders(Db(), 1), 0);
    // Once only: a second stop (another program's, say) is refused and changes nothing.
    {
        CStockDocEngine again = KeyOf(order);
        QString refusal;
        EXPECT_EQ(again.StopOrResumeOrder(Db(), true, &refusal), 0);
        EXPECT_TRUE(refusal.endsWith(QStringLiteral("已经中止！"))) << qPrintable(refusal);
        CStockDocEngine open = KeyOf(Stored(1, [&] {
            CStockDocEngine o = Doc(0, 1, "0002", "20050302");
            o.LNO.clear();
            return o;
        }(), {Line("A", 1, 10)}));
        EXPECT_EQ(open.StopOrResumeOrder(Db(), false, &refusal), 0) << "an order not stopped is not resumed";
        EXPECT_TRUE(refusal.endsWith(QStringLiteral("没有中止或不存在！"))) << qPrintable(refusal);
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From DCH1 Where DH='0002'")));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From PCH1 Where DH='0002'")));
    }
    ASSERT_EQ(stopping.StopOrResumeOrder(Db(), false), 1);
    EXPECT_EQ(StateOf("DCH1", "1=1") + StateOf("PCH1", "1=1"), QStringLiteral("00")) << "nothing executed from it";

    CStockDocEngine goods = Stored(0, Doc(0, 1, "0001", "20050305"), {Line("A", 10, 100)}, KeyOf(order));
    EXPECT_EQ(StateOf("DCH1", "1=1"), QStringLiteral("2"));
    QString message;
    EXPECT_EQ(stopping.StopOrResumeOrder(Db(), true, &message), 0) << "a fully executed order is not stopped";
    CStockDocEngine voiding = KeyOf(order);
    EXPECT_EQ(voiding.VoidDocument(Db(), 1, &message), 0);
    EXPECT_TRUE(message.endsWith(QString::fromUtf8("已引用的订单不能作废！")));

    // Voiding the goods document sets the order back; restoring it executes it again.
    CStockDocEngine voidingGoods = KeyOf(goods);
    ASSERT_EQ(voidingGoods.VoidDocument(Db(), 0, &message), 1) << qPrintable(message);
    EXPECT_EQ(StateOf("DCH1", "1=1"), QStringLiteral("0"));
    ASSERT_EQ(voidingGoods.RestoreDocument(Db(), 0, &message), 1) << qPrintable(message);
    EXPECT_EQ(StateOf("DCH1", "1=1"), QStringLiteral("2"));

    // An order used by a document may be deleted; the document's link goes with it.
    CStockDocEngine deleting = KeyOf(order);
    ASSERT_EQ(deleting.DeleteDocument(Db(), 1, true, &message), 1) << qPrintable(message);
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(fDH) From DCH0")), QString());
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(fDH) From PCH0")), QString());
}

// A unit of an individually valued item is followed through all its movements: taking a
// document off its page (or putting it back) must leave every movement of the unit in order.
TEST_P(StockDocStatesTest, RemovingADocumentKeepsTheIdentityPagesConsistent)
{
    CStockDocEngine unit = Line("A", 1, 500);
    unit.MNO = QStringLiteral("M1");
    const CStockDocEngine receipt = Stored(0, Doc(0, 1, "0001", "20050301"), {unit});
    const CStockDocEngine sale = Stored(0, Doc(0, -1, "0001", "20050305"), {unit});

    enum Action { Void, Restore, Delete };
    struct Case
    {
        const char* what;
        CStockDocEngine doc;
        Action action;
        const char* refusal; // null: allowed
    } cases[] = {
        {"delete the receipt the sale issues", KeyOf(receipt), Delete,
         "删除后，货物<A>账页中,2005年03月、销0001号单据行，数量为1不正确，应为-1！"},
        {"void the receipt the sale issues", KeyOf(receipt), Void,
         "删除后，货物<A>账页中,2005年03月、销0001号单据行，数量为1不正确，应为-1！"},
        {"void the sale", KeyOf(sale), Void, nullptr},
        {"restore the sale", KeyOf(sale), Restore, nullptr},
        {"delete the sale", KeyOf(sale), Delete, nullptr},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString before = Rows();
        QString message;
        const int result = c.action == Void      ? c.doc.VoidDocument(Db(), 0, &message)
                           : c.action == Restore ? c.doc.RestoreDocument(Db(), 0, &message)
                                                 : c.doc.DeleteDocument(Db(), 0, true, &message);
        if (c.refusal) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(message, QString::fromUtf8(c.refusal));
            EXPECT_EQ(Rows(), before) << "a refusal changes nothing";
        } else {
            EXPECT_EQ(result, 1) << qPrintable(message);
            EXPECT_NE(Rows(), before);
        }
    }

    // A voided sale is not restored once the unit was sold again.
    CStockDocEngine voided = Stored(0, Doc(0, -1, "0002", "20050305"), {unit});
    ASSERT_EQ(voided.VoidDocument(Db(), 0), 1);
    Stored(0, Doc(0, -1, "0003", "20050306"), {unit});
    const QString before = Rows();
    CStockDocEngine restoring = KeyOf(voided);
    QString message;
    EXPECT_EQ(restoring.RestoreDocument(Db(), 0, &message), 0);
    EXPECT_TRUE(message.startsWith(QString::fromUtf8("新增后，货物<A>账页中,"))) << qPrintable(message);
    EXPECT_EQ(Rows(), before);
}

// A transfer-out leaves the pages together with its transfer-in: alone, the transfer-in would
// receive a unit that is still in stock. Restored, both come back.
TEST_P(StockDocStatesTest, ATransferOutLeavesAndReturnsToTheIdentityPagesWithItsTransferIn)
{
    CStockDocEngine line = Line("A", 1, 500);
    line.MNO = QStringLiteral("M1");
    Stored(0, Doc(0, 1, "0001", "20050301"), {line});
    CStockDocEngine o = Doc(3, -1, "0001");
    o.FNO = QStringLiteral("02");
    const CStockDocEngine out = Stored(0, o, {line});
    Stored(0, Doc(3, 1, "0001", "20050306"), {line}, KeyOf(out));

    CStockDocEngine voiding = KeyOf(out);
    QString message;
    ASSERT_EQ(voiding.VoidDocument(Db(), 0, &message), 1) << qPrintable(message);
    EXPECT_EQ(StateOf("PCH0", "YW='3'"), QStringLiteral("4,4"));
    CStockDocEngine restoring = KeyOf(out);
    ASSERT_EQ(restoring.RestoreDocument(Db(), 0, &message), 1) << qPrintable(message);
    EXPECT_EQ(StateOf("PCH0", "YW='3'"), QStringLiteral("0,0"));
}

// A restored transfer-out brings its transfer-in back: once the unit the transfer-in receives
// was received again in its warehouse meanwhile, neither comes back. A transfer-in stored
// with another unit than its transfer-out's does not come back either: nothing sent that unit.
// Both books are written as stored before the save checked the pages (it refuses a unit in
// stock received again, and a transfer-in of another unit).
TEST_P(StockDocStatesTest, ARestoredTransferOutIsRefusedWhereItsTransferInNoLongerFits)
{
    struct Case
    {
        const char* what;
        const char* number;  // of the receipt in 01 and of the transfer
        const char* again;   // of the later receipt in 02
        const char* sent;
        const char* received;
        const char* refusal;
    } cases[] = {
        {"the same unit", "0001", "0002", "M1", "M1",
         "新增后，货物<A>账页中,2005年03月、购0002号单据行，数量为1不正确，应为-1或0(调价)！"},
        {"another unit", "0003", "0004", "M2", "M3", "新增后，货物<A>账页中,本单据行，之前没有它对应的调出单！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CStockDocEngine sent = Line("A", 1, 500);
        sent.MNO = QString::fromLatin1(c.sent);
        CStockDocEngine received = sent;
        received.MNO = QString::fromLatin1(c.received);
        Stored(0, Doc(0, 1, c.number, "20050301"), {sent});
        CStockDocEngine o = Doc(3, -1, c.number);
        o.FNO = QStringLiteral("02");
        const CStockDocEngine out = Stored(0, o, {sent});
        CStockDocEngine i = Doc(3, 1, c.number, "20050306");
        i.LNO = QStringLiteral("02");
        i.FNO = QStringLiteral("01");
        Stored(0, i, {sent}, KeyOf(out));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Update PCH0 Set MNO=? Where YW='3' And F>0 And DH=?"), QString(),
                                  {received.MNO, QString::fromLatin1(c.number)}));
        CStockDocEngine voiding = KeyOf(out);
        ASSERT_EQ(voiding.VoidDocument(Db(), 0), 1);
        CStockDocEngine again = Doc(0, 1, c.again, "20050307");
        again.LNO = QStringLiteral("02");
        CStockDocEngineArray againLines{received};
        again.PrepareLines(againLines);
        ASSERT_TRUE(again.InsertRecord(Db(), 0, true));
        ASSERT_TRUE(againLines[0].InsertRecord(Db(), 0, false));

        const QString before = Rows();
        CStockDocEngine restoring = KeyOf(out);
        QString message;
        EXPECT_EQ(restoring.RestoreDocument(Db(), 0, &message), 0);
        EXPECT_EQ(message, QString::fromUtf8(c.refusal));
        EXPECT_EQ(Rows(), before) << "a refusal changes nothing";
    }
}

TEST_P(StockDocStatesTest, DisplayOptionsFollowTheDocumentType)
{
    ChangeParam(0, 1);
    const int none[11] = {};
    struct Case
    {
        int index, docClass, kind, sign;
        bool allowed;
    } cases[] = {
        {2, 0, 0, 1, false},  // discount sales on an inbound document
        {1, 0, 0, -1, true},  // the sales part of a sale
        {1, 0, 1, -1, false}, // nor of an issue of materials
        {0, 1, 6, 1, false},  // no cost on a stocktaking sheet
    };
    for (const Case& c : cases)
        EXPECT_EQ(CStockDocEngine::CanToggleDisplayOption(c.index, c.docClass, c.kind, c.sign, none), c.allowed)
            << c.index << c.docClass << c.kind << c.sign;
    ChangeParam(0, 0);
    const int taxIncluded[11] = {0, 0, 0, 1, 1};
    EXPECT_FALSE(CStockDocEngine::CanToggleDisplayOption(3, 0, 0, -1, taxIncluded));
}

// Two programs stop the same thirty orders at once: each order is stopped by one of them, the
// other is told, so that each is stopped once.
TEST_P(StockDocStatesTest, TwoProgramsStoppingTheSameOrdersStopEachOnce)
{
#ifndef KX_STOCK_STOP_HELPER
    GTEST_SKIP() << "built without the second program";
#else
    if (IsServer())
        GTEST_SKIP() << "the second programs open the data file";
    constexpr int kOrders = 30;
    for (int n = 1; n <= kOrders; ++n) {
        CStockDocEngine o = Doc(0, -1, QByteArray::number(n).rightJustified(4, '0').constData(), "20050305");
        o.LNO.clear();
        Stored(1, o, {Line("A", 1, 10)});
    }
    QProcess programs[2];
    for (QProcess& p : programs) {
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QStringLiteral(KX_STOCK_STOP_HELPER), {Params().database, QString::number(kOrders)});
    }
    int stopped = 0, refused = 0;
    for (QProcess& p : programs) {
        ASSERT_TRUE(p.waitForStarted(10000));
        ASSERT_TRUE(p.waitForFinished(120000));
        const QList<QByteArray> lines = p.readAllStandardOutput().split('\n');
        ASSERT_TRUE(lines.contains("end")) << p.exitCode();
        for (const QByteArray& line : lines) {
            stopped += line.startsWith("stopped") ? 1 : 0;
            refused += line.startsWith("refused") ? 1 : 0;
        }
    }
    EXPECT_EQ(stopped, kOrders);
    EXPECT_EQ(refused, kOrders);
    EXPECT_EQ(Column(QStringLiteral("Select Count(*) From DCH1 Where DOCASE='3'")), QString::number(kOrders));
    EXPECT_EQ(Column(QStringLiteral("Select Count(*) From PCH1 Where DOCASE='3'")), QString::number(kOrders));
#endif
}

KX_INSTANTIATE_BACKENDS(StockDocStatesTest);
