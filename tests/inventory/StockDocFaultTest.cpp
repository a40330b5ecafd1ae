// A save that fails half-way, after some of its statements ran: a sale drawn from an order
// and a transfer with its transfer-in are as they were, the order's state and both halves of
// the transfer included, and the same save goes through once the fault is gone.

#include "StockDocFixture.h"

class StockDocFaultTest : public StockDocTest
{
protected:
    // Everything the saves below touch: directory rows and lines of documents and orders.
    QString Books()
    {
        QString all;
        for (const char* table : {"DCH0", "PCH0", "DCH1", "PCH1"})
            all += QString::fromLatin1(table) + u'='
                   + Column(QStringLiteral("Select F || rtrim(YW) || '/' || rtrim(DH) || '/' || RN || '/' || rtrim(LNO) "
                                           "|| '/' || rtrim(FNO) || '/' || rtrim(KNO) || '/' || Cast(Round(NU*100) As "
                                           "Integer) || '/' || Cast(Round(MY*100) As Integer) || '/' || "
                                           "Cast(Round(MYS*100) As Integer) || '/' || rtrim(DOCASE) || '/' || "
                                           "rtrim(Coalesce(fDH,'')) From ")
                            + QString::fromLatin1(table) + QStringLiteral(" Order By F,YW,DH,RN,KNO"))
                   + u'\n';
        return all;
    }
    int OrderState()
    {
        return Column(QStringLiteral("Select DOCASE From DCH1")).trimmed().toInt();
    }

    struct Fault
    {
        const char* what;
        const char* table;   // the statement on this table fails ...
        const char* column;  // ... when this column comes to hold `value`
        const char* value;
        bool onUpdate;
    };
    // Saves `doc` once with `fault` in place: refused, the books as before. Then without it:
    // saved. The result of the second save.
    int SaveThroughFault(const Fault& fault, CStockDocEngine doc, const CStockDocEngineArray& lines,
                         const CStockDocEngine& source, bool isNew, const CStockDocEngine& old)
    {
        SCOPED_TRACE(fault.what);
        const QString before = Books();
        EXPECT_TRUE(AddFailingTrigger(QString::fromLatin1(fault.table), QString::fromLatin1(fault.column),
                                      QString::fromLatin1(fault.value), fault.onUpdate));
        Prompt().ExpectMessage(QString::fromUtf8("执行下列SQL语句时出错！"));
        CStockDocEngine failing = doc;
        QString message;
        EXPECT_EQ(Save(0, failing, lines, source, isNew, old, &message), 0);
        EXPECT_FALSE(message.isEmpty());
        Prompt().Verify();
        EXPECT_EQ(Books(), before);
        EXPECT_TRUE(RemoveFailingTrigger(QString::fromLatin1(fault.table)));
        const int result = Save(0, doc, lines, source, isNew, old, &message);
        EXPECT_NE(result, 0) << qPrintable(message);
        EXPECT_NE(Books(), before);
        return result;
    }
    CStockDocEngine Load(const CStockDocEngine& doc)
    {
        CStockDocEngine stored = KeyOf(doc);
        EXPECT_GT(stored.LoadDocumentHeader(Db(), 0, true), 0);
        return stored;
    }
};

TEST_P(StockDocFaultTest, ASaleFromAnOrderFailingHalfWayLeavesItAndTheOrderAsBefore)
{
    CStockDocEngine order = Doc(0, -1, "0001", "20050301");
    order.LNO.clear();
    order.FNO = QStringLiteral("C1");
    order = Stored(1, order, {Line("A", 10, 0, 100), Line("B", 5, 0, 50)});
    CStockDocEngine sale = Doc(0, -1, "0001");
    sale.FNO = QStringLiteral("C1");

    // The order's directory row has taken its new state when its lines' update fails.
    EXPECT_EQ(SaveThroughFault({"a new sale", "PCH1", "DOCASE", "1", true}, sale, {Line("A", 4, 0, 40)}, KeyOf(order),
                               true, CStockDocEngine()),
              1);
    EXPECT_EQ(OrderState(), 1);
    CStockDocEngine stored = Load(sale);
    EXPECT_EQ(SaveThroughFault({"the sale changed to execute all of the order", "PCH1", "DOCASE", "2", true}, stored,
                               {Line("A", 10, 0, 100), Line("B", 5, 0, 50)}, CStockDocEngine(), false, stored),
              1);
    EXPECT_EQ(OrderState(), 2);
    stored = Load(sale);
    EXPECT_EQ(SaveThroughFault({"the sale emptied", "PCH1", "DOCASE", "0", true}, stored, {}, CStockDocEngine(), false,
                               stored),
              2);
    EXPECT_EQ(OrderState(), 0);
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("DCH0")), 0);
}

TEST_P(StockDocFaultTest, ATransferFailingHalfWayLeavesBothHalvesAsBefore)
{
    CStockDocEngine out = Doc(3, -1, "0001");
    out.FNO = QStringLiteral("02");
    out = Stored(0, out, {Line("A", 2, 20)});
    CStockDocEngine in = Doc(3, 1, "0001", "20050306");

    // The transfer-in is written when the transfer-out's lines cannot be pointed at it.
    SaveThroughFault({"the transfer-in", "PCH0", "fDH", "0001", true}, in, {Line("A", 2, 20)}, KeyOf(out), true,
                     CStockDocEngine());
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(fDH) From DCH0 Order By F")), QStringLiteral("0001,0001"));

    // A changed transfer-out rewrites its transfer-in: failing at the transfer-in's directory
    // row, then at its lines, after the transfer-out was written.
    const CStockDocEngineArray lines = {Line("A", 3, 30), Line("B", 1, 5)};
    CStockDocEngine stored = Load(out);
    SaveThroughFault({"the transfer-in's directory row", "DCH0", "LNO", "02", true}, stored, lines, CStockDocEngine(),
                     false, stored);
    stored = Load(out);
    SaveThroughFault({"the transfer-in's lines", "PCH0", "LNO", "02", false}, stored,
                     {Line("A", 4, 40), Line("B", 2, 10)}, CStockDocEngine(), false, stored);
    EXPECT_EQ(Column(QStringLiteral("Select F || rtrim(LNO) || rtrim(KNO) || ':' || Cast(NU As Integer) || ':' || "
                                    "Cast(MY As Integer) From PCH0 Order By F,RN")),
              QStringLiteral("-101A:4:40,-101B:2:10,102A:4:40,102B:2:10"));
}

KX_INSTANTIATE_BACKENDS(StockDocFaultTest);
