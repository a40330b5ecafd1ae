// Voucher lines of reviewed stock documents through the link kinds, the refusals before any
// line is made, and the voucher recorded on the documents (a transfer's both sides).

#include "StockDocFixture.h"

#include "ToZwLink.h"
#include "VoucherBook.h"

// Turns stored stock documents into voucher lines and compares them, or the refusal, as one
// string. The fixture fills the link table that maps stock, partners, money and the rest to ledger
// accounts, and stores documents as reviewed line rows plus a summed directory row. Generation is
// given only kind, direction and key, so its figures come from the database. Links, parameters and
// review marks therefore have to be in place before a voucher is asked for. The last two tests go
// on to record a voucher on the documents and read the marks back from both tables.
class StockVoucherTest : public StockDocTest
{
protected:
    void PrepareDatabase() override
    {
        StockDocTest::PrepareDatabase();
        // Comes after the base has prepared the database; Link inserts into this table.
        ASSERT_TRUE(CreateToZwTable(Db()));
    }
    void SetUp() override
    {
        StockDocTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it has to
        // be tested here before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        GrantRights({"0702", "0710", "0711", "0712", "0713", "0714", "0715", "0716", "0717", "0720", "0750", "0751",
                     "0746", "0747", "0112"});
        ChangeParam(1, 1);
        // Parameter 0 is the taxpayer kind, 1 for general and 0 for small. Tests that expect
        // purchase tax to stay in the stock value set it to 0 themselves.
        ChangeParam(0, 1);
        ChangeParam(11, 1);
    }
    void Link(int kind, const char* code, const char* account, const char* unit = "")
    {
        // KNO0 takes the code, the three literal blanks fill KNO1 to KNO3, and the last
        // placeholder is the ledger account. The bound values must keep that order.
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into ToZw(LB,HDO,KNO0,KNO1,KNO2,KNO3,ZNO) Values (?,?,?,'','','',?)"),
                                  QString(),
                                  {kind, QString::fromLatin1(unit), QString::fromLatin1(code), QString::fromLatin1(account)}));
    }
    // The usual links: stock by warehouse, the partners, the fund account and the rest for all.
    void LinkAll()
    {
        // The two warehouses get different accounts, so a transfer between them shows which side
        // was debited.
        Link(700, "01", "1243");
        Link(700, "02", "1244");
        Link(701, "", "2171");
        Link(702, "", "5101");
        Link(703, "", "5401");
        Link(704, "", "2172");
        Link(705, "S1", "2121");
        Link(706, "C1", "1131");
        Link(707, "J1", "1002");
        Link(714, "", "1911");
    }
    // A reviewed document of one line per amount set, stored as directory row and lines.
    CStockDocEngine Store(CStockDocEngine head, const QList<CStockDocEngine>& lines)
    {
        // Every document is stored as reviewed; a test that needs an open one blanks OPR6 by SQL
        // afterwards.
        head.OPR[6] = QStringLiteral("101");
        CStockDocEngineArray rows;
        CStockDocEngine dir(head);
        // The directory row starts from zero and gathers the lines, so amounts already on the head
        // are not counted on top of them.
        dir.ResetAmounts();
        int rn = 0;
        for (const CStockDocEngine& l : lines) {
            CStockDocEngine row(head);
            row.RN = ++rn;
            row.KNO = l.KNO;
            row.MRY = QStringLiteral("摘要");
            row.CopyAmounts(l);
            rows.append(row);
            dir.Add(row);
        }
        dir.RN = rn;
        // EXPECT is used here because a fatal assertion cannot stand in a function that returns a
        // value.
        EXPECT_TRUE(CStockDocEngine::InsertRecords(Db(), 0, false, rows));
        // A settlement, kind 7, exists only as line rows and gets no directory row.
        if (head.YW != 7) {
            EXPECT_TRUE(CStockDocEngine::InsertRecords(Db(), 0, true, {dir}));
        }
        return head;
    }
    // The expected vouchers show how the figures nest: my includes tax, mys includes taxs, and wlk
    // is the part already paid. A purchase of 1170 with tax 170 and 500 paid leaves 1000 for stock
    // and 670 owed.
    static CStockDocEngine Amounts(double my, double tax, double mys, double taxs, double wlk)
    {
        CStockDocEngine l;
        l.KNO = QStringLiteral("A");
        l.NU = 1;
        l.MY = my;
        l.TAX = tax;
        l.MYS = mys;
        l.TAXS = taxs;
        l.WLK = wlk;
        return l;
    }
    // "Dr 1243 1000.00,Cr 2121 670.00,..." or the refusal.
    std::string Generate(int step, const CStockDocEngine& doc, QString* message = nullptr)
    {
        QList<CVoucherLine> lines;
        QString m;
        CStockDocEngine engine;
        // The document serves only for its kind, direction and key. A refusal comes back as text
        // too, so each caller compares a single string either way.
        if (!engine.GenerateVoucherLines(Db(), step, doc.YW, doc.F, {doc.GetDocKeyText(0)}, &lines, &m))
            return (QStringLiteral("refused: ") + m).toStdString();
        if (message)
            *message = m;
        QStringList out;
        for (const CVoucherLine& l : lines)
            out.append((l.F > 0 ? QStringLiteral("Dr ") : QStringLiteral("Cr ")) + l.KNO + u' '
                       + QString::number(l.MY, 'f', 2));
        return out.join(u',').toStdString();
    }
    // A voucher of March saved by this operator.
    static CVoucherHeader Header(const char* number)
    {
        CVoucherHeader header;
        header.TT = QStringLiteral("200503");
        header.CER = QString::fromUtf8(number);
        header.OPP = QStringLiteral("101");
        return header;
    }
    // A row reads number, direction, cost mark and revenue mark, each mark being month, voucher
    // number and operator run together. Sorting by F puts a transfer-out (-1) before the
    // transfer-in (1) of the same number.
    std::string Marks(const char* table)
    {
        return Column(QStringLiteral("Select rtrim(DH) || ':' || F || ':' || rtrim(TT0) || rtrim(CER0) || rtrim(OPR7) "
                                     "|| ':' || rtrim(TT1) || rtrim(CER1) || rtrim(OPR8) From ")
                      + QString::fromLatin1(table) + QStringLiteral(" Order By DH,F,RN")).toStdString();
    }
};

TEST_P(StockVoucherTest, LinesOfEachKindInTheirPositions)
{
    LinkAll();
    struct Case
    {
        const char* name;
        // Step 7 asks for the cost voucher, 8 for the revenue voucher and 9 for both in one. For
        // the sale of 1170, step 9 debits 670 + 500 + 800 and credits 1000 + 170 + 800, so both
        // sides come to 1970.
        int kind, sign, step, taxpayer;
        QList<CStockDocEngine> lines;
        // The order of the lines is part of the test: a receipt lists its credited partner before
        // the debited fund account. A stocktaking loss of -30 swaps the sides and is posted as a
        // positive 30.
        const char* expected;
    } cases[] = {
        {"purchase, general taxpayer", 0, 1, 7, 1, {Amounts(1170, 170, 0, 0, 500)},
         "Dr 1243 1000.00,Dr 2171 170.00,Cr 2121 670.00,Cr 1002 500.00"},
        {"purchase, small taxpayer", 0, 1, 7, 0, {Amounts(1170, 170, 0, 0, 500)},
         "Dr 1243 1170.00,Cr 2121 670.00,Cr 1002 500.00"},
        {"two lines on one stock account", 0, 1, 7, 0, {Amounts(100, 0, 0, 0, 0), Amounts(200.5, 0, 0, 0, 0)},
         "Dr 1243 300.50,Cr 2121 300.50"},
        {"sale, both vouchers", 0, -1, 9, 0, {Amounts(800, 0, 1170, 170, 500)},
         "Dr 1131 670.00,Dr 1002 500.00,Dr 5401 800.00,Cr 5101 1000.00,Cr 2172 170.00,Cr 1243 800.00"},
        {"sale, revenue only", 0, -1, 8, 0, {Amounts(800, 0, 1170, 170, 500)},
         "Dr 1131 670.00,Dr 1002 500.00,Cr 5101 1000.00,Cr 2172 170.00"},
        {"sale, cost only", 0, -1, 7, 0, {Amounts(800, 0, 1170, 170, 500)}, "Dr 5401 800.00,Cr 1243 800.00"},
        {"stocktaking gain", 6, 1, 7, 0, {Amounts(50, 0, 0, 0, 0)}, "Dr 1243 50.00,Cr 1911 50.00"},
        {"stocktaking loss", 6, 1, 7, 0, {Amounts(-30, 0, 0, 0, 0)}, "Dr 1911 30.00,Cr 1243 30.00"},
        {"receipt", 7, -1, 7, 0, {Amounts(0, 0, 0, 0, 250)}, "Cr 1131 250.00,Dr 1002 250.00"},
        {"payment", 7, 1, 7, 0, {Amounts(0, 0, 0, 0, 250)}, "Dr 2121 250.00,Cr 1002 250.00"},
        {"receipt in two rows", 7, -1, 7, 0, {Amounts(0, 0, 0, 0, 250), Amounts(0, 0, 0, 0, 100)},
         "Cr 1131 350.00,Dr 1002 350.00"},
    };
    int n = 0;
    for (const Case& c : cases) {
        ChangeParam(0, c.taxpayer);
        // The cases share one database, so each takes its own number, 0001 to 0011; otherwise
        // their rows would mix.
        CStockDocEngine head = Doc(c.kind, c.sign, QString::asprintf("%04d", ++n).toLatin1().constData());
        // Purchases and payments get the supplier and sales and receipts the customer, while
        // stocktaking has no partner.
        head.FNO = c.kind == 7 || c.kind == 0 ? QString::fromLatin1(c.sign > 0 ? "S1" : "C1") : QString();
        // A fund account is named only where money moves: in settlements, and in documents whose
        // first line has a paid amount.
        head.JNO = c.kind == 7 || c.lines.first().WLK != 0 ? QStringLiteral("J1") : QString();
        // Only the first line's amount goes on the head. The receipt in two rows still has to give
        // 350, that is 250 + 100, so the total comes from the stored rows.
        if (c.kind == 7)
            head.WLK = c.lines.first().WLK;
        const CStockDocEngine doc = Store(head, c.lines);
        EXPECT_EQ(Generate(c.step, doc), std::string(c.expected)) << c.name;
    }
}

TEST_P(StockVoucherTest, MissingLinksFailTheStockLineAndAnUnbalancedVoucher)
{
    // Kinds 700 for stock and 706 for the receivable are left out on purpose; the refusals below
    // name them in turn.
    Link(702, "", "5101");
    Link(703, "", "5401");
    Link(704, "", "2172");
    Link(707, "J1", "1002");
    ChangeParam(0, 0);
    CStockDocEngine sale = Doc(0, -1, "0001");
    sale.FNO = QStringLiteral("C1");
    sale.JNO = QStringLiteral("J1");
    // Paid 1170 of 1170, so nothing is left for the customer to owe.
    sale = Store(sale, {Amounts(800, 0, 1170, 170, 1170)});
    // No stock link: required, whatever else is there.
    EXPECT_EQ(Generate(9, sale), std::string("refused: 未定义库存成本的会计连接：库存成本：仓库(01)！"));
    Link(700, "01", "1243");
    // Paid in full: the receivable line would be nil, so the voucher balances without it.
    EXPECT_EQ(Generate(9, sale), std::string("Dr 1002 1170.00,Dr 5401 800.00,Cr 5101 1000.00,Cr 2172 170.00,Cr 1243 800.00"));
    CStockDocEngine owed = Doc(0, -1, "0002");
    owed.FNO = QStringLiteral("C1");
    owed.JNO = QStringLiteral("J1");
    // With 500 paid, 670 stays receivable. That line cannot be dropped, and its missing link now
    // refuses the voucher.
    owed = Store(owed, {Amounts(800, 0, 1170, 170, 500)});
    EXPECT_EQ(Generate(9, owed), std::string("refused: 未定义应收货款的会计连接：应收货款：应收客户(C1)！"));
    // Its cost voucher does not need the receivable.
    EXPECT_EQ(Generate(7, owed), std::string("Dr 5401 800.00,Cr 1243 800.00"));
}

TEST_P(StockVoucherTest, DocumentsThatMayNotBePostedAreRefused)
{
    LinkAll();
    ChangeParam(0, 0);
    CStockDocEngine open = Doc(0, 1, "0001");
    Store(open, {Amounts(100, 0, 0, 0, 0)});
    // Has no Where clause, so it must run before the other documents are stored, or they would
    // lose their review as well.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update DCH0 Set OPR6=''")));
    CStockDocEngine posted = Doc(0, -1, "0002");
    // OPR[7] marks the cost voucher as made. Step 9 includes the cost and is refused along with
    // step 7, while step 8 still goes through.
    posted.OPR[7] = QStringLiteral("101");
    posted.FNO = QStringLiteral("C1");
    posted = Store(posted, {Amounts(10, 0, 20, 0, 0)});
    CStockDocEngine voided = Doc(0, 1, "0003");
    // A voided document is reported as not existing, in the same words as number 0009, which is
    // never stored.
    voided.DOCASE = 4;
    voided = Store(voided, {Amounts(100, 0, 0, 0, 0)});
    struct Case
    {
        CStockDocEngine doc;
        int step;
        // In the revenue voucher of 0002 the nil tax line stays, as 0.00, unlike the nil
        // receivable of a sale paid in full.
        const char* expected;
    } cases[] = {
        {open, 7, "refused: 2005年03月、01仓库、购0001号单据还未复核！"},
        {posted, 7, "refused: 2005年03月、销0002号单据已生成了成本凭证！"},
        {posted, 9, "refused: 2005年03月、销0002号单据已生成了成本凭证！"},
        {posted, 8, "Dr 1131 20.00,Cr 5101 20.00,Cr 2172 0.00"},
        {voided, 7, "refused: 2005年03月、01仓库、购0003号单据不存在！"},
        {Doc(0, 1, "0009"), 7, "refused: 2005年03月、01仓库、购0009号单据不存在！"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Generate(c.step, c.doc), std::string(c.expected)) << c.doc.DH.toStdString() << c.step;
    // Without the ledger's voucher right nothing is read.
    GrantRights({"0702", "0710", "0750", "0747"});
    // This same request gave lines just above, so only the changed rights can refuse it.
    EXPECT_EQ(Generate(8, posted), std::string("refused: 你没有复式账的凭证制作权限！"));
}

TEST_P(StockVoucherTest, ATransferWithinOneUnitIsPostedAndMarkedFromItsTransferOut)
{
    LinkAll();
    ChangeParam(0, 0);
    // Goods go from warehouse 01 to 02. Both sides carry number 0001 and differ in direction, with
    // LNO and FNO swapped.
    CStockDocEngine out = Doc(3, -1, "0001");
    out.FNO = QStringLiteral("02");
    CStockDocEngine in = Doc(3, 1, "0001");
    in.LNO = QStringLiteral("02");
    in.FNO = QStringLiteral("01");
    // Not yet received.
    const CStockDocEngine bare = Store(out, {Amounts(300, 0, 300, 0, 0)});
    EXPECT_EQ(Generate(7, bare), std::string("refused: 2005年03月、01调出仓库、同出0001号单据：对方仓库还未作入库处理！"));
    // Points the transfer-out at its receiving document before that one is stored. The refusal
    // then moves on from "not yet received" to "receiving document does not exist".
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update PCH0 Set fDH='0001',fTT='200503',fLNO='02',fFNO='01'")));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update DCH0 Set fDH='0001',fTT='200503',fLNO='02',fFNO='01'")));
    EXPECT_EQ(Generate(7, bare), std::string("refused: 2005年03月、01调出仓库、同出0001号单据，对方仓库作入库单据2005年03月、02调入仓库、同入0001号单据不存在！"));
    in = Store(in, {Amounts(300, 0, 300, 0, 0)});
    EXPECT_EQ(Generate(7, in), std::string("refused: 2005年03月、02调入仓库、同入0001号单据：同单位调入单不能单独生成记账凭证，在它对应的调出单生成时生成！"));
    // Reopens only the receiving side; the transfer-out stays reviewed, so the refusal must come
    // from checking the other document.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update DCH0 Set OPR6='' Where F>0")));
    EXPECT_EQ(Generate(7, bare), std::string("refused: 2005年03月、01调出仓库、同出0001号单据，对方仓库作入库单据2005年03月、02调入仓库、同入0001号单据还未复核！"));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update DCH0 Set OPR6='101'")));
    // One voucher covers both sides: the receiving warehouse 02 is debited and the sending
    // warehouse 01 credited with 300.
    EXPECT_EQ(Generate(7, bare), std::string("Dr 1244 300.00,Cr 1243 300.00"));

    const CVoucherHeader header = Header("记0007");
    CStockDocEngine engine;
    QString m;
    // Only the transfer-out is named, yet the transfer-in must get the same mark. The revenue mark
    // stays blank because step 7 records the cost alone.
    ASSERT_EQ(engine.MarkDocumentsVouchered(Db(), 7, 3, -1, {bare.GetDocKeyText(0)}, header, &m), 1) << qPrintable(m);
    for (const char* t : {"DCH0", "PCH0"})
        EXPECT_EQ(Marks(t), std::string("0001:-1:200503记0007101:,0001:1:200503记0007101:")) << t;
    // A second voucher of the same step is refused and changes nothing.
    EXPECT_EQ(engine.MarkDocumentsVouchered(Db(), 7, 3, -1, {bare.GetDocKeyText(0)}, header, &m), 0);
    EXPECT_EQ(m.toStdString(), std::string("2005年03月、01调出仓库、同出0001号单据已生成了成本凭证！"));
}

TEST_P(StockVoucherTest, MarksAreAllOrNothing)
{
    LinkAll();
    const CStockDocEngine a = Store(Doc(0, -1, "0001"), {Amounts(10, 0, 20, 0, 0)});
    const CStockDocEngine b = Store(Doc(0, -1, "0002"), {Amounts(10, 0, 20, 0, 0)});
    // Reopens the second document only. The first is fit for marking and comes earlier in the
    // list, so a mark left on it would show that the batch was applied in part.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update DCH0 Set OPR6='' Where DH='0002'")));
    const CVoucherHeader header = Header("记0001");
    CStockDocEngine engine;
    QString m;
    EXPECT_EQ(engine.MarkDocumentsVouchered(Db(), 9, 0, -1, {a.GetDocKeyText(0), b.GetDocKeyText(0)}, header, &m), 0);
    EXPECT_EQ(m.toStdString(), std::string("2005年03月、销0002号单据还未复核！"));
    EXPECT_EQ(Marks("DCH0"), std::string("0001:-1::,0002:-1::"));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update DCH0 Set OPR6='101'")));
    ASSERT_EQ(engine.MarkDocumentsVouchered(Db(), 9, 0, -1, {a.GetDocKeyText(0), b.GetDocKeyText(0)}, header, &m), 1)
        << qPrintable(m);
    // Step 9 fills both marks of each document with the same voucher.
    EXPECT_EQ(Marks("DCH0"), std::string("0001:-1:200503记0001101:200503记0001101,0002:-1:200503记0001101:200503记0001101"));
    // The tables can be compared directly because each document has a single line, which gives
    // both the same number of rows.
    EXPECT_EQ(Marks("PCH0"), Marks("DCH0"));
}

KX_INSTANTIATE_BACKENDS(StockVoucherTest);
