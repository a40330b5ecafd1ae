// Numbers, day sequence, descriptions, key texts and neighbours of stock documents: the
// series a number runs in, the proposals and the check before a save, and how a document
// is named and passed between windows.

#include "StockDocFixture.h"

#include "KxUnitServices.h"

// Stores a few directory rows, then asks the engine for a number, a day sequence, a description, a
// key text or a neighbour and compares the answer with one worked out by hand. Many tests walk a
// table of cases, and the stored rows are the state the cases share: proposals and checks read
// them but write their answer into the document object alone. What counts as one series depends on
// numbered parameters, so tests that rely on a certain split set it before asking. The last test
// compares plain texts and needs no database.
class StockDocNumbersTest : public StockDocTest
{
protected:
    // Stores bare directory rows of purchases in warehouse 01 (the series of a number).
    void Purchases(std::initializer_list<std::pair<const char*, const char*>> numbersAndDates, int rd = 1)
    {
        // Rows go in through InsertRecord, not SaveDocument, so a test can set up gaps and odd
        // dates freely. They share one day sequence, 1 unless the caller passes another, which
        // leaves date and number to order them.
        for (const auto& [dh, date] : numbersAndDates) {
            CStockDocEngine r = Doc(0, 1, dh, date);
            r.RD = rd;
            ASSERT_TRUE(r.InsertRecord(Db(), 0, true));
        }
    }
};

// The two proposals differ when the series has a gap: with 0001, 0002 and 0004 stored, the first
// free number is 0003, while the next one follows the highest and is 0005. Without a gap they
// agree, and an empty series starts at 0001.
TEST_P(StockDocNumbersTest, ProposalsTakeTheFirstFreeAndTheNextNumber)
{
    struct Case
    {
        // Inserted in the order given; the second case repeats the first with 0004 stored first,
        // so a result that followed the order of insertion would show.
        std::vector<const char*> used;
        const char* firstFree;
        const char* next;
    } cases[] = {
        {{"0001", "0002", "0004"}, "0003", "0005"},
        {{"0004", "0001", "0002"}, "0003", "0005"},
        {{"0001", "0002"}, "0003", "0003"},
        {{}, "0001", "0001"},
    };
    for (const Case& c : cases) {
        // The cases reuse the same numbers in one series, so the rows of the case before must go
        // first; the last case even needs the table empty.
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From DCH0")));
        for (const char* dh : c.used)
            ASSERT_TRUE(Doc(0, 1, dh).InsertRecord(Db(), 0, true));
        CStockDocEngine r = Doc(0, 1, "");
        ASSERT_TRUE(r.AssignFirstFreeDocNumber(Db(), 0, true));
        EXPECT_EQ(r.DH, QString::fromLatin1(c.firstFree)) << c.used.size();
        // Asked on the same object, which by now holds the first free number. The next number must
        // come from the stored rows: counting on from the 0003 in r would give 0004 in the first
        // case, not 0005.
        ASSERT_TRUE(r.AssignNextDocNumber(Db(), 0, true));
        EXPECT_EQ(r.DH, QString::fromLatin1(c.next)) << c.used.size();
    }
}

TEST_P(StockDocNumbersTest, SeriesRunPerMonthWarehouseAndSide)
{
    // With parameter 6 at 3, a purchase series is bounded by month and warehouse. The two rows
    // stored here, 0001 and 0002 of March in warehouse 01, are the whole stock of numbers for the
    // rest of the test.
    ChangeParam(6, 3);
    Purchases({{"0001", "20050305"}, {"0002", "20050306"}});
    struct Case
    {
        CStockDocEngine doc;
        const char* next;
    } cases[] = {
        {Doc(0, 1, "", "20050320"), "0003"},
        {Doc(0, 1, "", "20050401"), "0001"},  // a new month starts again
        {Doc(0, -1, "", "20050320"), "0001"}, // a sale runs under parameter 7
    };
    CStockDocEngine other = Doc(0, 1, "", "20050320");
    other.LNO = QStringLiteral("02");
    // The loop takes the cases by reference because the number is written into the document.
    // Nothing is stored, so one case's 0003 does not move the next case's answer.
    for (Case& c : cases) {
        ASSERT_TRUE(c.doc.AssignNextDocNumber(Db(), 0, true));
        EXPECT_EQ(c.doc.DH, QString::fromLatin1(c.next));
    }
    ASSERT_TRUE(other.AssignNextDocNumber(Db(), 0, true));
    EXPECT_EQ(other.DH, QStringLiteral("0001")) << "warehouse 02 has a series of its own";

    // By year (parameter 6 = 0) March and April share one series.
    ChangeParam(6, 0);
    // The same date gave 0001 under the monthly series; now the March rows count too, and 0002
    // leads to 0003.
    CStockDocEngine april = Doc(0, 1, "", "20050401");
    ASSERT_TRUE(april.AssignNextDocNumber(Db(), 0, true));
    EXPECT_EQ(april.DH, QStringLiteral("0003"));
}

TEST_P(StockDocNumbersTest, ANumberTooWideIsRefusedNotWrapped)
{
    // 9999 is the last number of four digits, so the next one needs a fifth. A proposal that
    // wrapped or cut it would give a number that sorts before the stored ones.
    Purchases({{"9999", "20050305"}});
    CStockDocEngine r = Doc(0, 1, "");
    QString message;
    EXPECT_FALSE(r.AssignNextDocNumber(Db(), 0, true, &message));
    EXPECT_TRUE(message.contains(QStringLiteral("加长单号"))) << qPrintable(message);
    // A refusal leaves the number empty, so the same object can be asked again once parameter 8
    // allows the longer number.
    EXPECT_TRUE(r.DH.isEmpty());
    ChangeParam(8, 1);
    ASSERT_TRUE(r.AssignNextDocNumber(Db(), 0, true));
    EXPECT_EQ(r.DH, QStringLiteral("10000"));
}

TEST_P(StockDocNumbersTest, TheNumberCheckRefusesDuplicatesAndBrokenDateOrder)
{
    Purchases({{"0001", "20050301"}, {"0002", "20050302"}, {"0003", "20050303"}, {"0004", "20050312"},
               {"0006", "20050315"}});
    ChangeParam(9, 1);
    struct Case
    {
        // Results are 0 for a refusal, 1 for a pass and 2 for a warning. Number 0005 falls between
        // 0004 of 12 March and 0006 of 15 March, so its date may be from the 12th to the 15th,
        // both ends included: the 10th and the 20th are refused, each naming the bound it breaks.
        // 0008 follows 0006 with 0007 missing, which is a warning, not a refusal.
        const char* dh;
        const char* date;
        bool isNew;
        int result;
        const char* message;
    } cases[] = {
        {"0003", "20050303", true, 0, "单号重复！"},
        {"0003", "20050303", false, 1, ""}, // the stored version of 0003 itself does not count
        {"0005", "20050310", true, 0, "单号顺序与日期先后顺序不一致，若要使用该单号，请将时间修改到2005年03月12日之后"},
        {"0005", "20050320", true, 0, "单号顺序与日期先后顺序不一致，若要使用该单号，请将时间修改到2005年03月15日之前"},
        {"0005", "20050312", true, 1, ""},
        {"0005", "20050315", true, 1, ""},
        {"0008", "20050320", true, 2, "此单号之前的单据号不连续！\n"},
    };
    for (const Case& c : cases) {
        CStockDocEngine r = Doc(0, 1, c.dh, c.date);
        QString message;
        // The old version passed in equals the document itself, so in the first two cases isNew
        // alone decides whether the stored 0003 is a duplicate or the document's own row.
        EXPECT_EQ(r.CheckDocNumber(Db(), 0, true, c.isNew, Doc(0, 1, c.dh, c.date), &message), c.result) << c.dh << c.date;
        EXPECT_EQ(message, QString::fromUtf8(c.message)) << c.dh << c.date;
    }
    // The first document of an empty series numbered 0002 is warned as well.
    CStockDocEngine sale = Doc(0, -1, "0002");
    // Purchase 0001 is stored but does not fill the gap, since sales have their own series. No
    // message is passed here; the result alone carries the warning.
    EXPECT_EQ(sale.CheckDocNumber(Db(), 0, true, true, CStockDocEngine()), 2);
}

TEST_P(StockDocNumbersTest, TheDaySequencePlacesADocumentAmongThoseOfItsDate)
{
    ChangeParam(9, 1);
    // One purchase, 0004, with sequence 3 on 5 March, which is also the date Doc gives when none
    // is named.
    Purchases({{"0004", "20050305"}}, 3);
    CStockDocEngine before = Doc(0, 1, "0002");
    ASSERT_TRUE(before.AssignDaySequence(Db(), 0, true, CStockDocEngine()));
    EXPECT_EQ(before.RD, 3) << "takes the place of the later-numbered document of its date";
    CStockDocEngine after = Doc(0, 1, "0005");
    ASSERT_TRUE(after.AssignDaySequence(Db(), 0, true, CStockDocEngine()));
    // 4 is one past the stored 3. Had the call for 0002 already moved the stored document up to 4,
    // this would be 5: assigning a sequence changes the object and no stored row.
    EXPECT_EQ(after.RD, 4);
    // A changed document keeps its place while nothing lies between its numbers.
    CStockDocEngine changed = Doc(0, 1, "0005");
    CStockDocEngine old = Doc(0, 1, "0006");
    // 7 is above anything stored, so it can come from the old version alone. The stored 0004 lies
    // below both 0005 and 0006 and does not disturb the place.
    old.RD = 7;
    ASSERT_TRUE(changed.AssignDaySequence(Db(), 0, false, old));
    EXPECT_EQ(changed.RD, 7);
    // Still 3, although 4 and 7 were handed out above: the maximum is read from the stored rows.
    EXPECT_EQ(CStockDocEngine::GetMaxDaySequence(Db(), 0, QStringLiteral("20050305")), 3);
}

TEST_P(StockDocNumbersTest, DocumentsAreComparedBySeriesMonthAndNumber)
{
    // Under this setting the warehouse is part of a purchase's series, which is why a different
    // LNO below makes a different document. Each variation starts from a fresh copy of a, so one
    // field at a time differs.
    ChangeParam(6, 3);
    CStockDocEngine a = Doc(0, 1, "0003");
    CStockDocEngine b = a;
    b.HDO = QStringLiteral("02");
    EXPECT_TRUE(a.IsSameDocument(b, 0)) << "the unit is not compared";
    b = a;
    b.LNO = QStringLiteral("02");
    EXPECT_FALSE(a.IsSameDocument(b, 0));
    b = a;
    b.F = -1;
    EXPECT_FALSE(a.IsSameDocument(b, 0));
    b = a;
    b.DH = QStringLiteral("0004");
    EXPECT_FALSE(a.IsSameDocument(b, 0));
}

TEST_P(StockDocNumbersTest, DescriptionsNamePeriodSeriesAndNumber)
{
    const QString current = GetCurrentUnitCode();
    CStockDocEngine r = Doc(0, 1, "0012");
    // A document of the current unit is described without its unit; the cases built by Doc leave
    // the unit blank, and that is not named either.
    r.HDO = current;
    struct Case
    {
        // Flags 0 give the year alone and 3 adds month and warehouse. Without a number the kind is
        // written out in place of the short form with its number, and an opening balance is named
        // by that text alone, whatever number it carries.
        int flags;
        CStockDocEngine doc;
        const char* text;
    } cases[] = {
        {0, r, "2005年、购0012号单据"},
        {3, r, "2005年03月、01仓库、购0012号单据"},
        {0, Doc(0, 1, ""), "2005年、商品采购单据"},
        {0, Doc(-1, 1, "0012"), "年初余额"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.doc.DescribeDocWithFlags(c.flags, 0, &current), QString::fromUtf8(c.text));
    const QString other = QStringLiteral("9");
    r.HDO = QStringLiteral("0101");
    // The unit of the document differs from the one passed in, so it is named, between the period
    // and the number.
    EXPECT_EQ(r.DescribeDocWithFlags(0, 0, &other), QString::fromUtf8("2005年、0101单位、购0012号单据"));
}

TEST_P(StockDocNumbersTest, KeyTextsRoundTripWithEscapedSeparators)
{
    CStockDocEngine r = Doc(0, 1, "0012");
    r.HDO = QStringLiteral("0101");
    // The fields are period, number, the key field of the series (the warehouse for a purchase)
    // and unit, joined by underscores.
    EXPECT_EQ(r.GetDocKeyText(0), QStringLiteral("200503_0012_01_0101"));
    CStockDocEngine order = Doc(0, 1, "0012");
    order.HDO = QStringLiteral("0101");
    EXPECT_EQ(order.GetDocKeyText(1), QStringLiteral("200503_0012_0101")) << "an order's series has no key field";

    // A value holding the separator comes back whole.
    CStockDocEngine sale = Doc(0, -1, "0007");
    // A sale's key field is FNO2. This value holds a separator inside and ends in a backslash just
    // before the real separator, so the reader must not take that separator as part of the value.
    sale.FNO2 = QStringLiteral("A_1\\");
    sale.HDO = QStringLiteral("01_2");
    CStockDocEngine back;
    // Type and side are passed as arguments because the text holds neither; the two checks at the
    // end show them set from there.
    back.SetKeyFromKeyText(0, 0, -1, sale.GetDocKeyText(0));
    EXPECT_EQ(QStringList({back.TT, back.DH, back.FNO2, back.HDO}),
              QStringList({"200503", "0007", "A_1\\", "01_2"}));
    EXPECT_EQ(back.YW, 0);
    EXPECT_EQ(back.F, -1);
}

TEST_P(StockDocNumbersTest, ListKeysLeaveOutWhatTheListFixes)
{
    const QString current = GetCurrentUnitCode();
    ASSERT_TRUE(CheckCurrentUnitIsLeaf(nullptr)) << "a book without units";
    CStockDocEngine order = Doc(0, 1, "0012");
    order.HDO = current;
    // Both classes use the same field values; the class passed to the calls decides whether the
    // warehouse appears in the key.
    CStockDocEngine purchase = order;
    struct Case
    {
        int docClass;
        // An empty text means the list does not fix that field, so it stays in the short key. For
        // a purchase, year and month fixed leave 0012_01; fixing warehouse 01 too leaves 0012.
        // With the year alone fixed, the month stays in front as 03.
        const char *year, *month, *key;
        const char* shortKey;
    } cases[] = {
        {1, "2005", "03", "", "0012"},
        {1, "", "", "", "200503_0012"},
        {1, "2005", "", "", "03_0012"},
        {0, "2005", "03", "", "0012_01"},
        {0, "2005", "03", "01", "0012"},
    };
    for (const Case& c : cases) {
        const QString year = QString::fromLatin1(c.year), month = QString::fromLatin1(c.month),
                      key = QString::fromLatin1(c.key);
        const CStockDocEngine& doc = c.docClass ? order : purchase;
        EXPECT_EQ(doc.GetDocListKey(c.docClass, year, month, key, &current), QString::fromLatin1(c.shortKey));
        // The short key is reached in two ways, from the document's fields and from its full key
        // text, and parsing must then restore the full text, with the unit field that the short
        // key left out. A change to one of the three must keep the others in step.
        EXPECT_EQ(doc.ShortenDocKeyText(c.docClass, 0, 1, year, month, key, doc.GetDocKeyText(c.docClass)),
                  QString::fromLatin1(c.shortKey));
        CStockDocEngine parsed;
        EXPECT_EQ(parsed.ParseDocListKey(c.docClass, 0, 1, year, month, key, QString::fromLatin1(c.shortKey)),
                  doc.GetDocKeyText(c.docClass))
            << c.shortKey;
    }
    // A document of another unit carries its unit.
    purchase.HDO = QStringLiteral("02");
    EXPECT_EQ(purchase.GetDocListKey(0, QString(), QString(), QString(), &current), QStringLiteral("200503_0012_01_02"));
}

TEST_P(StockDocNumbersTest, NeighboursFollowTheSeries)
{
    ChangeParam(6, 1);
    Purchases({{"0001", "20050301"}});
    CStockDocEngine only = Doc(0, 1, "0001", "20050301");
    // Matches the sequence Purchases stored. Position goes by date, then day sequence, then
    // number, so another value here would place the document apart from its own stored row.
    only.RD = 1;
    QString message;
    EXPECT_EQ(only.FindAdjacentDoc(Db(), 0, true, &message), QString());
    EXPECT_EQ(message, QString::fromUtf8("当前单据已经是最后一张单据！"));
    EXPECT_EQ(only.FindAdjacentDoc(Db(), 0, false, &message), QString());
    EXPECT_EQ(message, QString::fromUtf8("当前单据已经是最前一张单据！"));

    Purchases({{"0002", "20050302"}, {"0003", "20050303"}});
    CStockDocEngine middle = Doc(0, 1, "0002", "20050302");
    middle.RD = 1;
    // True looks forward and false back. The answer is a key text, whose last field is empty here
    // because these rows have no unit; having no neighbour gives an empty text and a message, as
    // above.
    EXPECT_EQ(middle.FindAdjacentDoc(Db(), 0, true), QStringLiteral("200503_0003_01_"));
    EXPECT_EQ(middle.FindAdjacentDoc(Db(), 0, false), QStringLiteral("200503_0001_01_"));
    // A new document dated after every saved one: both ways lead to the last.
    CStockDocEngine fresh = Doc(0, 1, "", "20050320");
    EXPECT_EQ(fresh.FindAdjacentDoc(Db(), 0, true), QStringLiteral("200503_0003_01_"));
    EXPECT_EQ(fresh.FindAdjacentDoc(Db(), 0, false), QStringLiteral("200503_0003_01_"));
    // Same date and day sequence: ordered by number.
    CStockDocEngine a = Doc(0, 1, "0009"), b = Doc(0, 1, "0010");
    EXPECT_EQ(b.CompareDocPosition(a, true), 1);
    b.RN = 2;
    EXPECT_EQ(b.CompareDocPosition(Doc(0, 1, "0010"), false), 1);
    EXPECT_EQ(b.CompareDocPosition(Doc(0, 1, "0010"), true), 0);
}

// Positions compare dates and numbers in the order of their UTF-8 bytes (the code points'),
// which differs from the UTF-16 units' order where a surrogate pair meets U+E000-U+FFFF.
TEST(StockTextOrder, TextsCompareAsTheirUtf8Bytes)
{
    // U+20000 is D840 DC00 in UTF-16 but F0 A0 80 80 in UTF-8, while U+E000 is EE 80 80. By units
    // the supplementary character would come first, by bytes it comes last. U+20001 shares the
    // high surrogate, so that pair is told apart by the low one.
    const QString supplementary = QString::fromUcs4(U"\U00020000"), next = QString::fromUcs4(U"\U00020001");
    const QString privateUse(QChar(0xE000)), lastBmp(QChar(0xFFFF)), loneHigh(QChar(0xD800)), loneLow(QChar(0xDC00));
    struct Case
    {
        QString a, b;
        int less; // 1, 0, or -1: as the UTF-8 bytes say (lone surrogates)
    } cases[] = {
        {"0009", "0010", 1},
        {"0010", "0009", 0},
        {"001", "0010", 1},
        {"0010", "001", 0},
        {"0010", "0010", 0},
        {"", "A", 1},
        {"A", "", 0},
        {"", "", 0},
        {"20050301", "20050228", 0},
        {QString::fromUtf8("库"), "Z", 0},
        {"Z", QString::fromUtf8("库"), 1},
        {privateUse, supplementary, 1},
        {supplementary, privateUse, 0},
        {lastBmp, supplementary, 1},
        {"A" + supplementary, "A" + next, 1},
        {"A" + next, "A" + supplementary, 0},
        {supplementary, supplementary + "A", 1},
        {"A" + loneHigh, "A" + privateUse, -1},
        {loneLow, "A", -1},
        {"B" + loneHigh, "B", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a.toStdString() + " / " + c.b.toStdString());
        // The UTF-8 conversion is the reference for all cases. Where less is 0 or 1 the answer is
        // also fixed by hand; a lone surrogate has no valid UTF-8 form, so there the conversion's
        // own result decides.
        const bool bytes = c.a.toUtf8() < c.b.toUtf8();
        EXPECT_EQ(IsTextLess(c.a, c.b), bytes);
        if (c.less >= 0) {
            EXPECT_EQ(IsTextLess(c.a, c.b), c.less == 1);
        }
    }
}

KX_INSTANTIATE_BACKENDS(StockDocNumbersTest);
