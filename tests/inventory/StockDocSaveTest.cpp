// Saving stock documents: the checks before a save (number, stored version, source
// document, edit lock), the save of header and lines in one transaction, and what it does to
// the partner documents: a transfer-in follows its transfer-out, an order its executions.

#include "StockDocFixture.h"

#include "KxLogTask.h"

// Takes documents through the two stages of a save: ValidateBeforeSave, which refuses with a
// reason, and SaveDocument, which checks again and writes the directory row, the lines and the
// partner documents together. Both report 0 with a message for a refusal and 1 for success; a save
// without lines reports 2. The tests then read the tables directly, so they see what was stored
// and not what the objects hold. To change a document, a test passes the stored version along with
// the new one, and loads its header again first when another save may have touched it.
class StockDocSaveTest : public StockDocTest
{
protected:
    // A purchase order of 10 A and 5 B.
    CStockDocEngine Order(const char* dh = "0001", const char* date = "20050301")
    {
        // Class 1 holds orders, which belong to no warehouse, so LNO is cleared. The partner S1 is
        // set here because documents executing the order take it over.
        CStockDocEngine order = Doc(0, 1, dh, date);
        order.LNO.clear();
        order.FNO = QStringLiteral("S1");
        return Stored(1, order, {Line("A", 10, 100), Line("B", 5, 50)});
    }
    // Reads the execution state: 0 untouched, 1 executed in part, 2 in full, 3 stopped. The number
    // must be unique among the orders, since Column joins several rows with commas and toInt would
    // turn such a text into 0.
    int OrderState(const char* dh = "0001")
    {
        return Column(QStringLiteral("Select DOCASE From DCH1 Where DH=") + QStringLiteral("'") + QString::fromLatin1(dh)
                      + QStringLiteral("'"))
            .trimmed()
            .toInt();
    }
};

TEST_P(StockDocSaveTest, ADocumentIsStoredAsOneDirectoryRowAndItsLines)
{
    CStockDocEngine head = Doc(0, 1, "0001");
    // The first line has neither MRY nor MNO, so the directory row must take its item from line
    // one and these two from line two.
    CStockDocEngine second = Line("B", 1, 20);
    second.MRY = QStringLiteral("第二行");
    second.MNO = QStringLiteral("M2");
    QString log;
    CStockDocEngineArray lines = {Line("A", 1, 10), second, Line("C", 3, 30)};
    QString message;
    ASSERT_EQ(head.ValidateBeforeSave(Db(), 0, nullptr, true, CStockDocEngine(), &message), 1) << qPrintable(message);
    ASSERT_EQ(head.SaveDocument(Db(), 0, lines, CStockDocEngine(), true, CStockDocEngine(), &message, &log), 1);
    // RN means two things: in the directory row it is the count of lines, here 3, and in the lines
    // it is the position counted from 0.
    EXPECT_EQ(Column(QStringLiteral("Select RN From DCH0")), QStringLiteral("3"));
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(KNO) || rtrim(MNO) || rtrim(MRY) From DCH0")),
              QString::fromUtf8("AM2第二行")) << "each field from the first line that has it";
    // The sum of the three quantities, 1 + 1 + 3.
    EXPECT_EQ(Column(QStringLiteral("Select NU From DCH0")).toDouble(), 5);
    EXPECT_EQ(Column(QStringLiteral("Select RN From PCH0 Order By RN")), QStringLiteral("0,1,2"));
    // The lines were built without number or date; the save copies these and OPR0 from the header
    // into each of them.
    EXPECT_EQ(Column(QStringLiteral("Select Count(*) From PCH0 Where DH='0001' And T='20050305' And OPR0='101'")),
              QStringLiteral("3"));
}

TEST_P(StockDocSaveTest, EmptyDocumentsAreNotKept)
{
    CStockDocEngine head = Doc(0, 1, "0001");
    QString message, log;
    CStockDocEngineArray none;
    // 2 is neither a failure nor a save: nothing is written, and the reason goes to the log text.
    EXPECT_EQ(head.SaveDocument(Db(), 0, none, CStockDocEngine(), true, CStockDocEngine(), &message, &log), 2);
    EXPECT_EQ(log, QString::fromUtf8("空单据，未被保存！\n"));
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("DCH0")), 0);

    CStockDocEngine stored = Stored(0, Doc(0, 1, "0001"), {Line("A", 1, 10)});
    CStockDocEngine changed = stored;
    log.clear();
    // The same call for a stored document deletes it. The sum of both counts being 0 shows that
    // directory row and lines went together.
    EXPECT_EQ(changed.SaveDocument(Db(), 0, none, CStockDocEngine(), false, stored, &message, &log), 2);
    EXPECT_EQ(log, QString::fromUtf8("空单据，原单据被删除！\n"));
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("DCH0")) + Db()->CountRecords(QStringLiteral("PCH0")), 0);
}

TEST_P(StockDocSaveTest, TheNumberIsCheckedAgainInsideTheSave)
{
    CStockDocEngine head = Doc(0, 1, "0001");
    QString message;
    // This check passes because 0001 is still free, so the refusal below can only come from the
    // second check, inside the save.
    ASSERT_EQ(head.ValidateBeforeSave(Db(), 0, nullptr, true, CStockDocEngine(), &message), 1);
    // Another workstation saves 0001 between the checks and the save.
    Stored(0, Doc(0, 1, "0001"), {Line("Z", 1, 1)});
    CStockDocEngineArray lines = {Line("A", 1, 10)};
    EXPECT_EQ(head.SaveDocument(Db(), 0, lines, CStockDocEngine(), true, CStockDocEngine(), &message), 0);
    EXPECT_EQ(message, QString::fromUtf8("单号重复！"));
    // The other workstation's line is still the one stored; the refused save neither added to it
    // nor replaced it.
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(KNO) From PCH0")), QStringLiteral("Z"));
}

TEST_P(StockDocSaveTest, AFailingLineLeavesTheDocumentAsItWas)
{
    CStockDocEngine stored = Stored(0, Doc(0, 1, "0001"), {Line("A", 1, 10), Line("B", 2, 20)});
    // Makes the database refuse a line of item X3. The lines before it are written first, so there
    // is something to roll back.
    ASSERT_TRUE(AddFailingTrigger(QStringLiteral("PCH0"), QStringLiteral("KNO"), QStringLiteral("X3")));
    const QString before = Column(QStringLiteral("Select rtrim(KNO) || ':' || NU From PCH0 Order By RN"));

    // A change whose third line cannot be written; the database's failure is shown.
    Prompt().ExpectMessage(QString::fromUtf8("执行下列SQL语句时出错！"));
    // Two saves in this test run into X3, the changed document and then the new one, and both
    // failures are expected from here on.
    Prompt().ExpectMessage(QString::fromUtf8("执行下列SQL语句时出错！"));
    CStockDocEngine changed = stored;
    // The date changes as well, so that a directory row left over from the failed save would show:
    // it must still read 20050305 with 2 lines.
    changed.T = QStringLiteral("20050306");
    QString message;
    EXPECT_EQ(Save(0, changed, {Line("X1", 1, 1), Line("X2", 1, 1), Line("X3", 1, 1)}, CStockDocEngine(), false, stored,
                   &message),
              0);
    // Compares the start alone, as the message may go on after it.
    EXPECT_TRUE(message.startsWith(QString::fromUtf8("单据行保存失败！"))) << qPrintable(message);
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(KNO) || ':' || NU From PCH0 Order By RN")), before);
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(T) || ':' || RN From DCH0")), QStringLiteral("20050305:2"));

    // A new document: nothing of it stays.
    CStockDocEngine fresh = Doc(0, 1, "0002");
    // X1 can be written and X3 cannot. The counts stay at the one document with two lines from
    // above, so X1 was taken back together with the new directory row.
    EXPECT_EQ(Save(0, fresh, {Line("X1", 1, 1), Line("X3", 1, 1)}), 0);
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("DCH0")), 1);
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("PCH0")), 2);
}

TEST_P(StockDocSaveTest, AChangedDocumentMustStillBeThere)
{
    CStockDocEngine stored = Stored(0, Doc(0, 1, "0001"), {Line("A", 1, 10)});
    CStockDocEngine gone = stored;
    // Removes the directory row and leaves the line, which is why one line is still counted at the
    // end. The directory row is what decides whether a document exists.
    ASSERT_TRUE(gone.DeleteDocumentRows(Db(), 0, true));
    CStockDocEngine changed = stored;
    QString message;
    EXPECT_EQ(changed.ValidateBeforeSave(Db(), 0, nullptr, false, stored, &message), 0);
    EXPECT_EQ(message, QString::fromUtf8("原单据<") + stored.DescribeDoc(0) + QString::fromUtf8(">已不存在！"));
    CStockDocEngineArray lines = {Line("A", 2, 20)};
    // The save itself finds it gone under its lock, whatever the window checked before.
    EXPECT_EQ(changed.SaveDocument(Db(), 0, lines, CStockDocEngine(), false, stored, &message), 0);
    EXPECT_EQ(message, QString::fromUtf8("原单据<") + stored.DescribeDoc(0) + QString::fromUtf8(">已不存在！"));
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("PCH0")), 1) << "no line rows were written";
}

TEST_P(StockDocSaveTest, ChecksBeforeSavingRefuseWithTheirReasons)
{
    // Dated 10 March so that a purchase of 5 March comes before its order. The voided order is
    // dated 1 March, which keeps the date rule out of its case and leaves the voiding as the
    // reason.
    const CStockDocEngine order = Order("0001", "20050310");
    CStockDocEngine voided = Order("0002", "20050301");
    ASSERT_EQ(voided.VoidDocument(Db(), 1), 1);
    CStockDocEngine transferOut = Doc(3, -1, "0001");
    transferOut.FNO = QStringLiteral("02");
    transferOut = Stored(0, transferOut, {Line("A", 1, 10)});
    CStockDocEngine firstIn = Doc(3, 1, "0001", "20050306");
    // Uses up the transfer-out, so a second transfer-in drawn from it must be refused with the
    // name of this one.
    firstIn = Stored(0, firstIn, {Line("A", 1, 10)}, KeyOf(transferOut));
    CStockDocEngine reloaded = KeyOf(transferOut);
    // Reads the transfer-out again after the transfer-in was stored, because the expected text
    // describes the row as it stands now.
    ASSERT_GT(reloaded.LoadDocumentHeader(Db(), 0, true), 0);

    CStockDocEngine reviewed = Doc(0, 1, "0001", "20050320");
    // OPR holds the operator of each step: an entry at 6 marks the document as reviewed, and
    // another operator's code at 0 means that someone else opened it. Either one bars the save.
    reviewed.OPR[6] = QStringLiteral("101");
    CStockDocEngine othersFirst = Doc(0, 1, "0001", "20050320");
    othersFirst.OPR[0] = QStringLiteral("102");

    struct Case
    {
        // Each case breaks one rule and expects its exact text: a transfer-in without a source, an
        // order given one, a source later than the document, voided, already used or absent, and
        // the two operator locks. Texts naming a document are built with DescribeDoc, so they
        // follow its wording.
        int docClass;
        CStockDocEngine doc;
        CStockDocEngine source;
        QString message;
    } cases[] = {
        {0, Doc(3, 1, "0002"), CStockDocEngine(), QString::fromUtf8("没有指定移出源单据！")},
        {1, Doc(0, 1, "0009"), KeyOf(order), QString::fromUtf8("不能指定关联的货单！")},
        {0, Doc(0, 1, "0001", "20050305"), KeyOf(order), QString::fromUtf8("此单不能在它的订单之前")},
        {0, Doc(0, 1, "0001", "20050320"), KeyOf(voided),
         QString::fromUtf8("订单<") + voided.DescribeDoc(1) + QString::fromUtf8(">：已经作废了！")},
        {0, Doc(3, 1, "0002", "20050306"), KeyOf(transferOut),
         QString::fromUtf8("此移入单对应的移出单<") + reloaded.DescribeDoc(0) + QString::fromUtf8(">已生成了别的移入单<")
             + firstIn.DescribeDoc(0) + QString::fromUtf8(">单！")},
        {0, Doc(3, 1, "0002", "20050301"), KeyOf(Doc(3, -1, "0007")),
         QString::fromUtf8("调出单<") + Doc(3, -1, "0007").DescribeDoc(0) + QString::fromUtf8(">不存在！")},
        {0, reviewed, CStockDocEngine(), reviewed.DescribeDoc(0) + QString::fromUtf8("，已经复核了！")},
        {0, othersFirst, CStockDocEngine(), othersFirst.DescribeDoc(0) + QString::fromUtf8("，“开新单”流程非你所作！")},
    };
    for (Case& c : cases) {
        QString message;
        // The source is passed even when it is an empty object, which counts as no source: it
        // gives the missing-source refusal for a transfer-in and does not hinder a purchase.
        EXPECT_EQ(c.doc.ValidateBeforeSave(Db(), c.docClass, &c.source, true, CStockDocEngine(), &message), 0)
            << qPrintable(c.message);
        EXPECT_EQ(message, c.message);
    }

    // A closed month locks its documents.
    GetAppEnvironment().m_nMM = 3;
    CStockDocEngine closed = Doc(0, 1, "0001", "20050320");
    QString message;
    EXPECT_EQ(closed.ValidateBeforeSave(Db(), 0, nullptr, true, CStockDocEngine(), &message), 0);
    EXPECT_EQ(message, closed.DescribeDoc(0) + QString::fromUtf8("，已经月结！"));
    // Opened again because the transfer-out below is dated in March too and would be refused as
    // closed.
    GetAppEnvironment().m_nMM = 0;

    // A new transfer-out needs no source; a warehouse step done leaves only the cost open.
    CStockDocEngine out = Doc(3, -1, "0002");
    EXPECT_EQ(out.ValidateBeforeSave(Db(), 0, nullptr, true, CStockDocEngine(), &message), 1) << qPrintable(message);
    ChangeParam(5, 1);
    out.OPR[2] = QStringLiteral("101");
    // Both start at 1, so the 0 in header is an answer and not a leftover. The function returns
    // false while cost stays 1: the document as a whole is locked, yet its cost may still be
    // written.
    int header = 1, cost = 1;
    EXPECT_FALSE(out.CheckEditLock(0, &header, &cost, &message));
    EXPECT_EQ(QList<int>({header, cost}), QList<int>({0, 1}));
    EXPECT_EQ(message, QString::fromUtf8("“出库”流程已经操作"));
}

TEST_P(StockDocSaveTest, ATransferInFollowsItsTransferOut)
{
    CStockDocEngine out = Doc(4, -1, "0001");
    out.FNO = QStringLiteral("02");
    // Type 4 is a transfer that changes the price. The line has quantity 2, cost 20 and sales
    // amount 30, and the transfer-in is entered with 30 as its cost.
    out = Stored(0, out, {Line("A", 2, 20, 30)});
    CStockDocEngine in;
    in = Doc(4, 1, "0001", "20050306");
    in = Stored(0, in, {Line("A", 2, 30)}, KeyOf(out));
    // The text joins 02, 01 and 0001: the receiving warehouse is the sender's partner, the partner
    // is the sender's warehouse, and fDH is the sender's number. The caller set none of these on
    // the transfer-in.
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(LNO) || rtrim(FNO) || rtrim(fDH) From DCH0 Where F>0")),
              QStringLiteral("02010001"));
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(fDH) From DCH0 Where F<0")), QStringLiteral("0001"))
        << "the transfer-out points back at its transfer-in";

    CStockDocEngine stored = out;
    // Storing the transfer-in wrote its number into the transfer-out, so the object in hand is out
    // of date and is loaded again before it serves as the old version.
    ASSERT_GT(stored.LoadDocumentHeader(Db(), 0, true), 0);
    CStockDocEngine changed = stored;
    QString message;
    // The transfer-out alone is saved; the checks below look at the other half, which must have
    // been rewritten in the same save with both new lines.
    ASSERT_EQ(Save(0, changed, {Line("A", 3, 30, 45), Line("B", 1, 5, 8)}, CStockDocEngine(), false, stored, &message), 1)
        << qPrintable(message);
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(KNO) From PCH0 Where F>0 Order By RN")), QStringLiteral("A,B"));
    // The directory row of the rewritten half must carry the sums of its new lines, not those from
    // before the change.
    for (const char* column : {"NU", "MY", "MYS"})
        EXPECT_EQ(Column(QStringLiteral("Select Sum(") + QString::fromLatin1(column) + QStringLiteral(") From PCH0 Where F>0"))
                      .toDouble(),
                  Column(QStringLiteral("Select ") + QString::fromLatin1(column) + QStringLiteral(" From DCH0 Where F>0"))
                      .toDouble())
            << column;
    // Packs two sums into one number: 3 + 1 units give 40000, and the sales amounts 45 + 8 give
    // 53. Had the costs 30 + 5 been taken, it would read 40035.
    EXPECT_EQ(Column(QStringLiteral("Select Sum(NU*10000+MY) From PCH0 Where F>0")).toDouble(), 40053)
        << "a price-changing transfer-in takes the sales amounts as its cost";
    EXPECT_EQ(Column(QStringLiteral("Select Sum(MYS) From PCH0 Where F>0")).toDouble(), 0);
}

// A unit valued individually comes in once, leaves once and moves between warehouses only by
// a transfer-out and its own transfer-in. The save refuses a document that would break that
// with the check's text, writing nothing; a save that passes leaves the message empty.
TEST_P(StockDocSaveTest, TheSaveKeepsEachUnitsHistoryConsistent)
{
    // One unit of item A with its identity in MNO. The quantity is 1 on every line built here, and
    // the side of the document decides whether that unit comes in or leaves.
    const auto unit = [](const char* identity) {
        CStockDocEngine line = Line("A", 1, 500);
        line.MNO = QString::fromLatin1(identity);
        return line;
    };
    // A text of both tables in a fixed order. Comparing it before and after a save catches a
    // changed directory row as well as a changed line.
    const auto rows = [this] {
        return Column(QStringLiteral("Select F || rtrim(YW) || rtrim(DH) || rtrim(MNO) From DCH0 Order By YW,F,DH"))
               + QStringLiteral("/")
               + Column(QStringLiteral("Select F || rtrim(YW) || rtrim(DH) || rtrim(LNO) || rtrim(MNO) From PCH0")
                        + QStringLiteral(" Order By YW,F,DH,RN"));
    };
    // The history the cases build on: M1 and M4 are in stock in warehouse 01, M2 has been sent to
    // 02 and not yet received, and M3 was received on 1 March and sold on the 4th.
    Stored(0, Doc(0, 1, "0001", "20050301"), {unit("M1")});
    Stored(0, Doc(0, 1, "0002", "20050301"), {unit("M2")});
    CStockDocEngine send = Doc(3, -1, "0001", "20050305");
    send.FNO = QStringLiteral("02");
    const CStockDocEngine out = Stored(0, send, {unit("M2")});
    const CStockDocEngine soldReceipt = Stored(0, Doc(0, 1, "0003", "20050301"), {unit("M3")});
    Stored(0, Doc(0, -1, "0001", "20050304"), {unit("M3")});
    Stored(0, Doc(0, 1, "0004", "20050301"), {unit("M4")});
    CStockDocEngine in02 = Doc(0, 1, "0010", "20050310");
    in02.LNO = QStringLiteral("02");
    const CStockDocEngine receiveIn = Doc(3, 1, "0001", "20050306");

    struct Case
    {
        // The cases share one database, so their order matters. The transfer-in of M2 is saved
        // before the transfer-out is changed to M4, which makes that change rewrite a pair, and M1
        // is issued last because earlier cases need it in stock. A refusal names the line that no
        // longer fits, which can belong to another document: turning the receipt of M3 into M7
        // leaves the sale of 4 March without its unit.
        const char* what;
        CStockDocEngine doc;   // a new document, or the key of the stored one to change
        bool isNew;
        CStockDocEngineArray lines;
        CStockDocEngine source;
        const char* refusal;   // null: saved
    } cases[] = {
        {"a unit in stock in 01 received again in 02", in02, true, {unit("M1")}, {},
         "新增后，货物<A>账页中,本单据行，与上笔业务2005年03月、购0001号单据不同仓库！"},
        {"a unit in stock received again in its warehouse", Doc(0, 1, "0011", "20050310"), true, {unit("M1")}, {},
         "新增后，货物<A>账页中,本单据行，数量为1不正确，应为-1或0(调价)！"},
        {"a unit never received issued", Doc(0, -1, "0002", "20050310"), true, {unit("M9")}, {},
         "新增后，货物<A>账页中,本单据行，数量为1不正确，应为-1！"},
        {"a receipt changed to another unit after its unit was sold", KeyOf(soldReceipt), false, {unit("M7")}, {},
         "删除后，货物<A>账页中,2005年03月、销0001号单据行，数量为1不正确，应为-1！"},
        {"a transfer-in of another unit than its transfer-out sent", receiveIn, true, {unit("M8")}, KeyOf(out),
         "新增后，货物<A>账页中,本单据行，之前没有它对应的调出单！"},
        {"the transfer-in of the unit sent", receiveIn, true, {unit("M2")}, KeyOf(out), nullptr},
        {"a transfer-out changed to a unit it does not hold", KeyOf(out), false, {unit("M9")}, {},
         "新增后，货物<A>账页中,本单据行，数量为1不正确，应为-1！"},
        {"a transfer-out changed with its transfer-in to another unit in stock", KeyOf(out), false, {unit("M4")}, {},
         nullptr},
        {"the unit in stock issued", Doc(0, -1, "0003", "20050310"), true, {unit("M1")}, {}, nullptr},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        CStockDocEngine stored = c.doc;
        if (!c.isNew) {
            // Loaded inside the loop, not when the table is built: the transfer-out gains its link
            // when an earlier case saves the transfer-in, and the old version must contain that.
            ASSERT_GT(stored.LoadDocumentHeader(Db(), 0, true), 0);
        }
        CStockDocEngine doc = c.isNew ? c.doc : stored;
        const QString before = rows();
        QString message;
        const int result = Save(0, doc, c.lines, c.source, c.isNew, stored, &message);
        if (c.refusal) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(message, QString::fromUtf8(c.refusal));
            EXPECT_EQ(rows(), before) << "a refusal writes nothing";
        } else {
            EXPECT_EQ(result, 1);
            EXPECT_EQ(message, QString()) << "a passing check adds nothing";
            // Guards against a save that reports success without having written anything.
            EXPECT_NE(rows(), before);
        }
    }
    // Outgoing side first: M4 leaves 01 and arrives in 02, although the case changed the
    // transfer-out alone.
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(LNO) || rtrim(MNO) From PCH0 Where YW='3' Order By F")),
              QStringLiteral("01M4,02M4"))
        << "the transfer-in was rewritten with its transfer-out";
}

TEST_P(StockDocSaveTest, AnOrderFollowsTheDocumentsThatExecuteIt)
{
    const CStockDocEngine order = Order();
    // 4 of the 10 A ordered and none of the 5 B, so the order is executed in part.
    CStockDocEngine part = Stored(0, Doc(0, 1, "0001", "20050305"), {Line("A", 4, 40)}, KeyOf(order));
    EXPECT_EQ(OrderState(), 1);
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(fDH) From DCH1")), QStringLiteral("0001"))
        << "the order points at the first document executing it";
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(FNO) From DCH0")), QStringLiteral("S1")) << "the order's partner";

    // With the first document this makes 4 + 6 = 10 A and 5 B, the whole order. The state follows
    // the sum over the documents drawn from it, not the latest one.
    Stored(0, Doc(0, 1, "0002", "20050306"), {Line("A", 6, 60), Line("B", 5, 50)}, KeyOf(order));
    EXPECT_EQ(OrderState(), 2);

    // Emptying both documents sets the order back.
    for (const char* dh : {"0001", "0002"}) {
        CStockDocEngine stored = KeyOf(Doc(0, 1, dh));
        ASSERT_GT(stored.LoadDocumentHeader(Db(), 0, true), 0);
        CStockDocEngine changed = stored;
        QString message;
        // Saving without lines deletes the document, hence 2, and its quantities no longer count
        // towards the order.
        EXPECT_EQ(Save(0, changed, {}, CStockDocEngine(), false, stored, &message), 2) << qPrintable(message);
    }
    EXPECT_EQ(OrderState(), 0);

    // A stopped order stays stopped while executed in part, and ends fully executed.
    CStockDocEngine stop = order;
    // Stopped while nothing is executed. The 4 A that follow would give state 1 on a running
    // order; here it stays 3 until the remaining 6 A and 5 B complete it.
    ASSERT_EQ(stop.StopOrResumeOrder(Db(), true), 1);
    Stored(0, Doc(0, 1, "0003", "20050307"), {Line("A", 4, 40)}, KeyOf(order));
    EXPECT_EQ(OrderState(), 3);
    Stored(0, Doc(0, 1, "0004", "20050308"), {Line("A", 6, 60), Line("B", 5, 50)}, KeyOf(order));
    EXPECT_EQ(OrderState(), 2);
}

TEST_P(StockDocSaveTest, ChangeTextsNameTheDocumentBeforeAndAfter)
{
    ASSERT_TRUE(BeginWorkSession(Db()));
    // With this setting the month is part of the series and the warehouse is not, which gives the
    // form of the texts expected below.
    ChangeParam(6, 1);
    CStockDocEngine stored = Stored(0, Doc(0, 1, "0001"), {Line("A", 1, 10)});
    CStockDocEngine renumbered = stored;
    // The new number is set in the copy alone; the old version still says 0001 and tells the save
    // which stored document is being replaced.
    renumbered.DH = QStringLiteral("0002");
    QString message;
    ASSERT_EQ(Save(0, renumbered, {Line("A", 1, 10)}, CStockDocEngine(), false, stored, &message), 1);
    // A single value also shows that nothing is left under 0001, since a second row would be
    // joined on with a comma.
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(DH) From DCH0")), QStringLiteral("0002"));
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(DH) From PCH0")), QStringLiteral("0002"));
    // One addition, from storing the document at the start. The renumbering is logged as a change
    // from the old name to the new one, not as a deletion and an addition.
    EXPECT_EQ(Column(QStringLiteral("Select sNote From KxLog Where sNote Like '新增%'")),
              QString::fromUtf8("新增：2005年03月、购0001号单据"));
    EXPECT_EQ(Column(QStringLiteral("Select sNote From KxLog Where sNote Like '修改%'")),
              QString::fromUtf8("修改：2005年03月、购0001号单据 --> 2005年03月、购0002号单据"));
    EXPECT_TRUE(EndWorkSession());
}

KX_INSTANTIATE_BACKENDS(StockDocSaveTest);
