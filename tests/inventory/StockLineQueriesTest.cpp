// The queries the ledgers and reports build on: items with stock lines, the item ledger's row
// of one line, identity-numbered lines folded per document, and the tracking the catalogue uses.

#include "ChCatalogue.h"
#include "ChCodeTables.h"
#include "ChDataType.h"
#include "StockDocFixture.h"
#include "VoucherRows.h"

// Checks how CStockDocEngine picks and shapes stored lines, and what GetUsedCostMethods reads from
// the item catalogue. The query tests store a few documents, run a table of cases and compare the
// codes or numbers found as one joined string, which makes their order part of the check.
// MakeBookRow and MergeIdentityLines are tried on lines built in memory. Where a test drops a
// table, that comes after its other cases, because later reads of it fail, and the expected
// message is announced to Prompt before the call that raises it.
class StockLineQueriesTest : public StockDocTest
{
protected:
    // The base PrepareDatabase is not called from here, so a table added there does not reach
    // these tests by that route.
    void PrepareDatabase() override { CreateModuleTables(); }
    // Stores a receipt of one unit. The ASSERT ends this helper alone: a failed insert is
    // reported, but the calling test carries on with the line missing.
    void StoreLine(const char* item, const char* warehouse, const char* date, const char* dh)
    {
        CStockDocEngine line = Doc(0, 1, dh, date);
        line.LNO = QString::fromLatin1(warehouse);
        line.KNO = QString::fromLatin1(item);
        line.NU = 1;
        ASSERT_TRUE(line.InsertRecord(Db(), 0, false));
    }
};

TEST_P(StockLineQueriesTest, ItemsWithMovementsKeepTheListsOrder)
{
    StoreLine("A", "01", "20050305", "0001");
    StoreLine("B", "02", "20050410", "0002");
    StoreLine("AB", "01", "20050305", "0003");
    // A moved on 5 March and B on 10 April. An end in March drops B, and an end on 4 March drops A
    // as well. AB has a line too but is not among the codes asked for, so it must not turn up.
    const struct
    {
        const char* what;
        bool useEndDate;
        const char* month;
        const char* day;
        const char* warehouse;
        const char* kept;
    } cases[] = {
        {"any date", false, "", "", "", "B,A"},
        {"up to March", true, "03", "", "", "A"},
        {"up to the 4th of March", true, "03", "04", "", ""},
        {"in warehouse 02", false, "", "", "02", "B"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Index 0 is the start of the range and stays empty, as the flag concerns the end date;
        // the cases fill index 1.
        const QString months[2] = {QString(), QString::fromLatin1(c.month)};
        const QString days[2] = {QString(), QString::fromLatin1(c.day)};
        // The list starts with one line in it. The query adds its finds after that line, so the
        // loop below begins at 1 and n counts the added lines alone.
        QList<CVoucherLine> out{CVoucherLine()};
        // Semicolons part the codes. C has no lines, the empty entry is passed over, and B comes
        // before A because the list names it first, although A sorts first by both code and date.
        const int n = CStockDocEngine::ListItemsWithMovements(Db(), 0, c.useEndDate, QStringLiteral("2005"), months, days,
                                                              QString(), QString::fromLatin1(c.warehouse),
                                                              QStringLiteral("C;B;;A"), &out);
        QStringList codes;
        for (int i = 1; i < out.size(); ++i)
            codes.append(out[i].KNO);
        EXPECT_EQ(codes.join(u','), QString::fromLatin1(c.kept));
        EXPECT_EQ(n, codes.size()) << "appended after what the list held";
    }
}

TEST_P(StockLineQueriesTest, ABookRowTakesTheLinesSideOrItsBalance)
{
    CStockDocEngine receipt = Doc(0, 1, "0001");
    receipt.NU = 4;
    receipt.MY = 10;
    receipt.MRY = QStringLiteral("memo");
    CStockDocEngine issue = Doc(0, -1, "0002");
    issue.NU = 3;
    issue.MY = 10;
    CStockDocEngine opening;
    opening.F = 1;
    opening.NU = 2;
    opening.MY = 7;
    // The group picks a block of five columns: 0 for in, 1 for out, 2 for the balance. An issue in
    // the balance has negative quantity and amount, but its price stays at 10 / 3, as -10 / -3 is
    // positive. The line member is a reference, so the three engines must be named objects that
    // outlive the table.
    const struct
    {
        const char* what;
        const CStockDocEngine& line;
        bool balance;
        int group;
        double quantity, price, amount;
    } cases[] = {
        {"a receipt", receipt, false, 0, 4, 2.5, 10},
        {"an issue", issue, false, 1, 3, 10.0 / 3, 10},
        {"an issue in the balance", issue, true, 2, -3, 10.0 / 3, -10},
        {"an opening row", opening, false, 0, 2, 3.5, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CBookRow row = c.line.MakeBookRow(c.balance);
        ASSERT_EQ(row.amounts.size(), 15);
        // For the issue in the balance the three figures belong in columns 10, 11 and 14. The
        // other twelve columns must be 0, which catches a figure written to the wrong block as
        // well as one left out.
        for (int k = 0; k < 15; ++k) {
            const double want = k == c.group * 5 ? c.quantity : k == c.group * 5 + 1 ? c.price
                                                         : k == c.group * 5 + 4     ? c.amount
                                                                                    : 0;
            EXPECT_DOUBLE_EQ(row.amounts[k], want) << "column " << k;
        }
    }
    const CBookRow row = receipt.MakeBookRow(false);
    // No date was passed to Doc, so 20050305 is the one it fills in. The period is its first six
    // digits, and the voucher number is the document number with a label in front.
    EXPECT_EQ(QStringList({row.strDate, row.strPeriod, row.strVoucherNo, row.strSummary, row.strOperator}),
              QStringList({"20050305", "200503", QString::fromUtf8("购0001"), "memo", "101"}));
    EXPECT_EQ(row.strDocument, receipt.GetDocKeyText(0));
    const CBookRow openingRow = opening.MakeBookRow(false);
    EXPECT_EQ(openingRow.strVoucherNo + openingRow.strDocument, QString()) << "no number, no label or key";
}

TEST_P(StockLineQueriesTest, IdentityLinesOfOneDocumentFoldIntoTheFirst)
{
    const auto line = [](const char* dh, const char* item, const char* batch, const char* identity, double nu) {
        CStockDocEngine l = Doc(0, -1, dh);
        l.KNO = QString::fromLatin1(item);
        l.PNO = QString::fromLatin1(batch);
        l.MNO = QString::fromLatin1(identity);
        l.NU = nu;
        // The amount follows from the quantity, so a fold that added up one and not the other
        // would break the ratio of 100 in the result.
        l.MY = nu * 100;
        return l;
    };
    // Lines fold when document, item and batch agree. The sixth has no identity and does not stand
    // next to the first, yet joins it: 1 + 1 + 2 = 4 and 100 + 100 + 200 = 400, under the first
    // line's M1. M3 differs in batch, M4 in item and M5 in document, so they stay separate.
    CStockDocEngineArray lines = {line("0001", "A", "", "M1", 1), line("0001", "A", "", "M2", 1),
                                  line("0001", "A", "P2", "M3", 1), line("0001", "B", "", "M4", 1),
                                  line("0002", "A", "", "M5", 1),   line("0001", "A", "", "", 2)};
    // The array is folded in place and the return value is the number of lines left, here 4 of 6.
    EXPECT_EQ(CStockDocEngine::MergeIdentityLines(lines), 4);
    QStringList folded;
    for (const CStockDocEngine& l : lines)
        folded.append(l.DH + l.KNO + l.PNO + l.MNO + u':' + QString::number(l.NU) + u'/' + QString::number(l.MY));
    EXPECT_EQ(folded.join(u' '), QStringLiteral("0001AM1:4/400 0001AP2M3:1/100 0001BM4:1/100 0002AM5:1/100"));
}

TEST_P(StockLineQueriesTest, TheCatalogueSurveyNamesTheTrackingInUse)
{
    // One number answers for the whole catalogue. The method 2 item alone gives 4 even with a flag
    // set, and 5 comes from such an item beside a method 0 item that has flags. An empty catalogue
    // and an item with neither method nor flags both give 0.
    const struct
    {
        QList<std::pair<int, int>> items;  // cost method, batch/expiry flags
        int used;
    } cases[] = {
        {{}, 0}, {{{0, 0}}, 0}, {{{2, 1}}, 4}, {{{0, 1}, {1, 2}}, 3}, {{{0, 3}, {2, 0}}, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.used);
        // The cases share one table. Without this, items of the case before would still count, and
        // the codes, which start again at 1, would repeat.
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From CH")));
        int n = 0;
        for (const auto& [method, flags] : c.items) {
            CCh item;
            item.CodeValue() = QString::number(++n);
            item.NameValue() = QStringLiteral("item");
            item.Group3Value(CCh::kCostMethod) = method;
            item.Group3Value(CCh::kOtherMethod) = flags;
            ASSERT_TRUE(item.InsertRecord(Db(), 0));
        }
        EXPECT_EQ(GetUsedCostMethods(Db()), c.used);
    }
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Drop Table CH")));
    Prompt().ExpectMessage(QString::fromUtf8("执行下列SQL语句时出错！"));
    EXPECT_EQ(GetUsedCostMethods(Db()), -1) << "an unread catalogue is not none";
}

// The line filter: voided lines and lines without an item left out, each given value a prefix,
// the lines in the order of time; an unreadable table answers -1, not "no lines".
TEST_P(StockLineQueriesTest, LinesByFilterTakeThePrefixesInTheOrderOfTime)
{
    // The numbers do not follow the dates. By date the order is 0002, 0001, 0006, 0003, so a
    // result sorted by number or left in the order of storing would fail.
    StoreLine("A", "01", "20050305", "0001");
    StoreLine("AB", "01", "20050301", "0002");
    StoreLine("A", "02", "20050310", "0003");
    // This line and the voided one fall on 2 and 3 March, between dates that are listed, so their
    // dates cannot be what keeps them out.
    StoreLine("", "01", "20050302", "0005");
    CStockDocEngine voided = Doc(0, 1, "0004", "20050303");
    voided.KNO = QStringLiteral("A");
    voided.DOCASE = 4;
    ASSERT_TRUE(voided.InsertRecord(Db(), 0, false));
    // The prefixes P, 2006 and M find this line through P1, 20061231 and M1, whereas P2 finds
    // nothing. Its warehouse is the one Doc fills in, which the filter on 01 has to match.
    CStockDocEngine batch = Doc(0, 1, "0006", "20050306");
    batch.KNO = QStringLiteral("A");
    batch.PNO = QStringLiteral("P1");
    batch.QNO = QStringLiteral("20061231");
    batch.MNO = QStringLiteral("M1");
    ASSERT_TRUE(batch.InsertRecord(Db(), 0, false));
    const struct
    {
        const char* what;
        const char *warehouse, *item, *batch, *expiry, *identity;
        const char* numbers;
    } cases[] = {
        {"no filter", "", "", "", "", "", "0002,0001,0006,0003"},
        {"item A in warehouse 01, AB with it", "01", "A", "", "", "", "0002,0001,0006"},
        {"item AB", "", "AB", "", "", "", "0002"},
        {"warehouse 02", "02", "", "", "", "", "0003"},
        {"batch, expiry and identity", "", "", "P", "2006", "M", "0006"},
        {"a batch nobody has", "", "", "P2", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CStockDocEngineArray lines;
        const int n = CStockDocEngine::LoadLinesByFilter(Db(), 0, QString(), QString::fromLatin1(c.warehouse),
                                                         QString::fromLatin1(c.item), QString::fromLatin1(c.batch),
                                                         QString::fromLatin1(c.expiry), QString::fromLatin1(c.identity),
                                                         &lines);
        QStringList numbers;
        for (const CStockDocEngine& l : lines)
            numbers.append(l.DH);
        EXPECT_EQ(numbers.join(u','), QString::fromLatin1(c.numbers));
        EXPECT_EQ(n, numbers.size());
    }
    // No lines were stored under set number 1, so the answer is 0: a read that found nothing. The
    // call also passes a null output pointer, which must do no harm here.
    EXPECT_EQ(CStockDocEngine::LoadLinesByFilter(Db(), 1, QString(), QString(), QString(), QString(), QString(),
                                                 QString(), nullptr),
              0);
    // The second argument picks the table, so the call with 2 needs the PCH2 dropped here. Its -1
    // has to differ from the 0 of the empty set above.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Drop Table PCH2")));
    Prompt().ExpectMessage(QStringLiteral("执行下列SQL语句时出错"), IDOK);
    CStockDocEngineArray none;
    EXPECT_EQ(CStockDocEngine::LoadLinesByFilter(Db(), 2, QString(), QString(), QString(), QString(), QString(),
                                                 QString(), &none),
              -1);
}

KX_INSTANTIATE_BACKENDS(StockLineQueriesTest);

TEST_P(StockLineQueriesTest, PartnersWithAccountDocumentsKeepTheListsOrder)
{
    // The three codes go into the partners' table; X, which the cases also ask for, does not, so
    // it can never be listed.
    for (const char* code : {"S1", "S2", "S3"}) {
        CChKh k(0);
        k.CodeValue() = QString::fromLatin1(code);
        k.NameValue() = QStringLiteral("供应商");
        ASSERT_TRUE(k.InsertRecord(Db(), 0));
    }
    // S1 paid in full, S2 owed 50, S3 without documents; a customer's sale is the other side.
    struct Doc0
    {
        const char* partner;
        int sign;
        double my, wlk;
    } docs[] = {{"S1", 1, 100, 100}, {"S2", 1, 50, 0}, {"S3", -1, 0, 0}};
    int n = 0;
    for (const Doc0& d : docs) {
        // The temporary byte array lives until the end of the full expression, so its pointer is
        // valid during the call. Keeping constData() in a variable first would leave it dangling.
        CStockDocEngine line = Doc(0, d.sign, QString::asprintf("%04d", ++n).toLatin1().constData());
        line.FNO = QString::fromLatin1(d.partner);
        line.KNO = QStringLiteral("A");
        line.MY = d.my;
        // S3 gets its 10 on the sales side and has no document of sign 1, so it is left out
        // although it is in the partners' table and in the list.
        line.MYS = d.sign < 0 ? 10 : 0;
        line.WLK = d.wlk;
        line.NU = 1;
        ASSERT_TRUE(line.InsertRecord(Db(), 0, false));
    }
    const QString months[2] = {QStringLiteral("01"), QStringLiteral("12")};
    // Both days are empty strings, so the months alone bound the range, January to December.
    const QString days[2];
    // With match off the codes are a list of whole codes whose order is kept, so S finds nobody.
    // With match on they are prefixes, and a lone semicolon takes in both partners with documents.
    // Asking for open accounts drops S1, as 100 - 100 leaves nothing, and keeps S2 with 50.
    struct Case
    {
        const char* codes;
        bool match, openOnly;
        const char* expected;
    } cases[] = {
        {"S2;X;S3;S1", false, false, "S2,S1"},
        {"S2;X;S3;S1", false, true, "S2"},
        {";", true, false, "S1,S2"},
        {"S", true, true, "S2"},
        {"S", false, false, ""},
    };
    for (const Case& c : cases) {
        QList<CVoucherLine> out;
        const int count = CStockDocEngine::ListAccountParties(Db(), 1, 0, c.match, false, c.openOnly, true,
                                                              QStringLiteral("2005"), months, days, QString(),
                                                              QString::fromLatin1(c.codes), &out);
        QStringList codes;
        for (const CVoucherLine& l : out)
            codes.append(l.KNO);
        EXPECT_EQ(count, codes.size()) << c.codes;
        EXPECT_EQ(codes.join(u',').toStdString(), c.expected) << c.codes << c.match << c.openOnly;
    }
    // Unreadable documents are no answer, not "no partner".
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Drop Table PCH0")));
    Prompt().ExpectMessage(QStringLiteral("执行下列SQL语句时出错"));
    QList<CVoucherLine> out;
    EXPECT_EQ(CStockDocEngine::ListAccountParties(Db(), 1, 0, false, false, false, false, QString(), months, days,
                                                  QString(), QStringLiteral("S1"), &out),
              -1);
    EXPECT_TRUE(out.isEmpty());
}

// The receive side takes its partners from the customers' table, with those below a chosen
// code when asked, and keeps those with documents of that side.
TEST_P(StockLineQueriesTest, CustomersAreTheReceiveSidesPartners)
{
    // The first pair fixes the element type, which lets the others be written as plain braces. The
    // kind goes both to the record and to the insert: 1 for customers, 0 for suppliers.
    for (const auto& [kind, code] : {std::pair{1, "K1"}, {1, "K2"}, {0, "K3"}}) {
        CChKh k(kind);
        k.CodeValue() = QString::fromLatin1(code);
        k.NameValue() = QStringLiteral("客户");
        ASSERT_TRUE(k.InsertRecord(Db(), kind));
    }
    // K1 bought; K3 is a supplier, whose purchase is on the other side.
    int n = 0;
    // K3 has a document on each side, so by its documents alone it would qualify for the receive
    // side. It must still stay out because it is stored as a supplier. K2 is the opposite: a
    // customer without documents.
    for (const auto& [partner, sign] : {std::pair{"K1", -1}, {"K3", 1}, {"K3", -1}}) {
        CStockDocEngine line = Doc(0, sign, QString::asprintf("%04d", ++n).toLatin1().constData());
        line.FNO = QString::fromLatin1(partner);
        line.KNO = QStringLiteral("A");
        line.MYS = 10;
        line.NU = 1;
        ASSERT_TRUE(line.InsertRecord(Db(), 0, false));
    }
    const QString months[2] = {QStringLiteral("01"), QStringLiteral("12")};
    const QString days[2];
    // K1 is the one answer by three routes: as a code beginning with K, as the chosen code itself,
    // and from a list in which K2 and K3 both drop out.
    const struct
    {
        const char* codes;
        bool match;
        const char* expected;
    } cases[] = {{"K", true, "K1"}, {"K1", true, "K1"}, {"K2;K1;K3", false, "K1"}};
    for (const auto& c : cases) {
        QList<CVoucherLine> out;
        // The -1 asks for the receive side, where the test before passes 1. The count must equal
        // the number of partners added to the list, which starts empty in each case.
        const int count = CStockDocEngine::ListAccountParties(Db(), -1, 0, c.match, true, false, true,
                                                              QStringLiteral("2005"), months, days, QString(),
                                                              QString::fromLatin1(c.codes), &out);
        QStringList codes;
        for (const CVoucherLine& l : out)
            codes.append(l.KNO);
        EXPECT_EQ(count, codes.size()) << c.codes;
        EXPECT_EQ(codes.join(u',').toStdString(), c.expected) << c.codes;
    }
}
