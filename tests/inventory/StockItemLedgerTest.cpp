// The item detail ledger built from stored lines: its opening row (年初/期初, the opening
// records, earlier years), its lines or month rows in each money kind, identity lines made
// one, and a failed statement failing the ledger.

#include "StockDocFixture.h"

#include "AccountingPeriods.h"
#include "ChDataType.h"
#include "VoucherRows.h"

#include <cmath>

// Stores a small set of lines, mostly for item A, and compares the ledger that
// CStockDocEngine::LoadItemLedger builds from them with rows written out as text. SetUp stores the
// lines, a test takes a request from Request and adjusts it, Ledger runs the query, and Render
// turns the book rows into strings. The expected texts rest on the figures in SetUp, so changing
// or adding a line of item A shifts balances in several tests at once. The account ledger fixture
// further down derives from this class and reuses its requests and its rendering.
class StockItemLedgerTest : public StockDocTest
{
protected:
    void PrepareDatabase() override
    {
        StockDocTest::PrepareDatabase();
        ASSERT_TRUE(CAccountingPeriods(Db(), 7).CreateTable());
    }
    void SetUp() override
    {
        StockDocTest::SetUp();
        // A failed ASSERT or a skip in the base SetUp ends that function alone, so without this
        // check the code below would go on to store lines in a database that may not be ready.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Kind -1 rows are opening records and kind 0 rows are documents; sign 1 adds to the stock
        // and -1 takes from it. The year opens with 4 + 10 + 1 = 15 units for 40 + 100 + 10 = 150:
        // the purchase of 2004, the record of 1 January and the one of 15 February.
        struct Row
        {
            int kind, sign;
            const char* date;
            const char* dh;
            double nu, my, tax;
            const char* mno;
            const char* summary;
        } rows[] = {
            {0, 1, "20040601", "0001", 4, 40, 6.8, "", "去年购进"},
            {-1, 1, "20050101", "", 10, 100, 0, "", "上年结转"},
            {-1, 1, "20050215", "", 1, 10, 0, "", "补录"},
            {0, 1, "20050110", "0001", 5, 58.5, 8.5, "", "购进"},
            {0, -1, "20050220", "0001", 3, 30, 0, "", "销售"},
            {0, -1, "20050305", "0002", 1, 10, 0, "S1", "销售"},
            {0, -1, "20050305", "0002", 1, 10, 0, "S2", "销售"},
        };
        CStockDocEngineArray lines;
        for (const Row& r : rows) {
            CStockDocEngine l = Doc(r.kind, r.sign, r.dh, r.date);
            l.KNO = QStringLiteral("A");
            l.NU = r.nu;
            l.MY = r.my;
            l.TAX = r.tax;
            l.MNO = QString::fromLatin1(r.mno);
            l.MRY = QString::fromUtf8(r.summary);
            // The size is read before the append, so the numbers run from 1 to 7. The line of the
            // other item takes 99 and the prefix test counts on from 100, which keeps the numbers
            // apart.
            l.RN = int(lines.size()) + 1;
            lines.append(l);
        }
        // Another item (a quote in its code breaks nothing) stays off the ledger.
        CStockDocEngine other = lines[3];
        other.KNO = QStringLiteral("B'1");
        other.RN = 99;
        lines.append(other);
        ASSERT_TRUE(CStockDocEngine::InsertRecords(Db(), 0, false, lines));
    }
    // The year is set in each request, so a test can switch dated off afterwards and leave the
    // rest alone. Months are two-digit text, and the days stay empty unless a test fills them.
    static CStockLedgerRequest Request(const char* from, const char* to, int amountKind = 0)
    {
        CStockLedgerRequest r;
        r.dated = true;
        r.year = QStringLiteral("2005");
        r.months[0] = QString::fromLatin1(from);
        r.months[1] = QString::fromLatin1(to);
        r.amountKind = amountKind;
        r.item = QStringLiteral("A");
        return r;
    }
    // Rounds to two decimals so that sums can be compared as text: 178.5 less 15.3 prints as
    // 163.2. QString::number shows six significant digits by default, so expected figures have to
    // stay small; 1234567 would print as 1.23457e+06.
    static QString N(double v) { return QString::number(std::round(v * 100) / 100); }
    // "kind date summary | in q/a | out q/a | balance q/a" per row.
    static QStringList Render(const QList<CBookRow>& rows)
    {
        QStringList out;
        for (const CBookRow& r : rows) {
            // The amounts form three blocks of five columns: in, out and balance. A block starts
            // with the quantity and ends with the amount, hence the pairs 0/4, 5/9 and 10/14; the
            // columns between are not compared here.
            const auto& a = r.amounts;
            out.append(QString::number(r.nKind) + u' ' + r.strDate + u' ' + r.strSummary.trimmed() + QStringLiteral(" | ")
                       + N(a[0]) + u'/' + N(a[4]) + QStringLiteral(" | ") + N(a[5]) + u'/' + N(a[9])
                       + QStringLiteral(" | ") + N(a[10]) + u'/' + N(a[14]));
        }
        return out;
    }
    QStringList Ledger(const CStockLedgerRequest& r)
    {
        QList<CBookRow> rows;
        const int n = CStockDocEngine::LoadItemLedger(Db(), r, &rows);
        // EXPECT and not ASSERT, because ASSERT can be used only in functions returning void. A
        // load that fails with -1 is caught here too, as no list has that size.
        EXPECT_EQ(n, rows.size());
        return Render(rows);
    }
};

TEST_P(StockItemLedgerTest, OpeningRowLinesAndTotals)
{
    // The days cut February to the 15th to the 28th. The purchase of 10 January then moves into
    // the opening row, which stands at 15 + 5 = 20 units and 150 + 58.5 = 208.5.
    CStockLedgerRequest fromDay = Request("02", "02");
    fromDay.days[0] = QStringLiteral("15");
    fromDay.days[1] = QStringLiteral("28");
    CStockLedgerRequest undated = Request("", "");
    undated.dated = false;
    // The S1 and S2 sales belong to one document and make a single row of 2/20 in the item's
    // ledger; asking for S1 leaves 1/10 of it.
    CStockLedgerRequest oneUnit = Request("03", "03");
    oneUnit.identity = QStringLiteral("S1");
    // An opening row that starts later in the year carries the movements so far as in and out.
    // From March that is 5/58.5 in and 3/30 out, leaving 15 + 5 - 3 = 17 units and 150 + 58.5 - 30
    // = 178.5. Less tax, the balance falls by 6.8 + 8.5 = 15.3 to 163.2, and the tax ledger shows
    // that same 15.3. The quantities do not change with the money kind.
    struct Case
    {
        const char* name;
        CStockLedgerRequest request;
        QStringList rows;
    } cases[] = {
        // The opening record on the first day names the row; the earlier year's purchase is in
        // the balance only; the record of 15 February counts there and is never listed.
        {"whole year",
         Request("01", "12"),
         {"1 20050101 上年结转 | 0/0 | 0/0 | 15/150", "0 20050110 购进 | 5/58.5 | 0/0 | 20/208.5",
          "0 20050220 销售 | 0/0 | 3/30 | 17/178.5", "3 20050228 本年累计 | 5/58.5 | 3/30 | 17/178.5",
          "0 20050305 销售 | 0/0 | 2/20 | 15/158.5", "3 20050331 本年累计 | 5/58.5 | 5/50 | 15/158.5"}},
        {"from March",
         Request("03", "03"),
         {"1 20050301 期初余额 | 5/58.5 | 3/30 | 17/178.5", "0 20050305 销售 | 0/0 | 2/20 | 15/158.5"}},
        {"amount less tax",
         Request("03", "03", 1),
         {"1 20050301 期初余额 | 5/50 | 3/30 | 17/163.2", "0 20050305 销售 | 0/0 | 2/20 | 15/143.2"}},
        {"tax",
         Request("03", "03", 2),
         {"1 20050301 期初余额 | 5/8.5 | 3/0 | 17/15.3", "0 20050305 销售 | 0/0 | 2/0 | 15/15.3"}},
        {"from a day",
         fromDay,
         {"1 20050215 补录 | 5/58.5 | 0/0 | 20/208.5", "0 20050220 销售 | 0/0 | 3/30 | 17/178.5"}},
        {"undated", undated, {}},
        // An identity prefix keeps the identity lines apart; nothing of S1 came before.
        {"one unit", oneUnit, {"0 20050305 销售 | 0/0 | 1/10 | -1/-10"}},
    };
    // Case 5 is the undated request, which must list the same rows as the whole year in case 0.
    // Both indexes are positions in the table above, so inserting or moving a case means changing
    // them.
    cases[5].rows = cases[0].rows;
    for (const Case& c : cases)
        EXPECT_EQ(Ledger(c.request).join(u'\n').toStdString(), c.rows.join(u'\n').toStdString()) << c.name;
}

TEST_P(StockItemLedgerTest, MonthRows)
{
    CStockLedgerRequest r = Request("01", "12");
    // Kind 2 rows total one month and kind 3 rows the year so far. January expects just the month
    // row, since both totals would be equal there; by March the year's issues are 3 + 2 = 5 units
    // for 50.
    r.byMonth = true;
    EXPECT_EQ(Ledger(r).join(u'\n'), QStringList({"1 20050101 上年结转 | 0/0 | 0/0 | 15/150",
                                                  "2 20050131 本月合计 | 5/58.5 | 0/0 | 20/208.5",
                                                  "2 20050228 本月合计 | 0/0 | 3/30 | 17/178.5",
                                                  "3 20050228 本年累计 | 5/58.5 | 3/30 | 17/178.5",
                                                  "2 20050331 本月合计 | 0/0 | 2/20 | 15/158.5",
                                                  "3 20050331 本年累计 | 5/58.5 | 5/50 | 15/158.5"})
                                         .join(u'\n'));
}

TEST_P(StockItemLedgerTest, AFailedOpeningQueryFailsTheLedger)
{
    // PCH0 holds the lines stored by SetUp, so without it the ledger cannot be read. The list
    // starts with one row in it to show that a failed load also clears what the caller passed in.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Drop Table PCH0")));
    QList<CBookRow> rows{CBookRow()};
    EXPECT_EQ(CStockDocEngine::LoadItemLedger(Db(), Request("01", "12"), &rows), -1);
    EXPECT_TRUE(rows.isEmpty());
}

// An item code is a prefix of the codes: the lines of every code that begins with it, and of
// none that only sorts next to it, a quote or LIKE character in it matching itself.
TEST_P(StockItemLedgerTest, AnItemPrefixListsTheCodesBeginningWithIt)
{
    CStockDocEngine purchase;
    // The stored B'1 purchase serves as the pattern for the new lines, which keep its date,
    // summary and 5/58.5. Its code is bound to the question mark, so the quote needs no escaping.
    ASSERT_EQ(purchase.LoadRecords(Db(), 0, false, QStringLiteral("Where KNO=?"), QString(), nullptr,
                                   {QStringLiteral("B'1")}),
              1);
    CStockDocEngineArray lines;
    // In byte order a lower-case letter comes after Z, so a range that ended at Z would lose Ba.
    // B% would find each of the five B codes if its percent sign worked as a wildcard.
    for (const char* code : {"B", "BZZ", "C", "B%", "Ba", "A_"}) {
        purchase.KNO = QString::fromLatin1(code);
        purchase.RN = 100 + int(lines.size());
        lines.append(purchase);
    }
    ASSERT_TRUE(CStockDocEngine::InsertRecords(Db(), 0, false, lines));
    struct Case
    {
        const char* item;
        int lines;
    } cases[] = {{"B", 5}, {"B'", 1}, {"B%", 1}, {"BZ", 1}, {"C", 1}, {"A_", 1}, {"Bb", 0}};
    for (const Case& c : cases) {
        CStockLedgerRequest r = Request("01", "12");
        r.item = QString::fromLatin1(c.item);
        const QStringList rows = Ledger(r);
        // A matching code brings one purchase of 5 for 58.5. Prefix B finds B, BZZ, B%, Ba and
        // B'1, so its last balance is 25/292.5.
        const QString balance = QString::number(5 * c.lines) + u'/' + N(58.5 * c.lines);
        EXPECT_EQ(rows.filter(QStringLiteral("购进")).size(), c.lines) << c.item;
        // The zero count is tested first because last() must not be called on an empty list, which
        // is what Bb gives.
        EXPECT_TRUE(c.lines == 0 || rows.last().endsWith(balance)) << c.item << ' ' << rows.join(u'\n').toStdString();
    }
}

KX_INSTANTIATE_BACKENDS(StockItemLedgerTest);

// The supplier and customer account ledgers over sales, receipts and payments.
class StockAccountLedgerTest : public StockItemLedgerTest
{
protected:
    void PrepareDatabase() override
    {
        ASSERT_TRUE(CSysCsParam::EnsureTables(Db()));
        CChDataType module;
        ASSERT_TRUE(module.CreateTables(Db()));
        StockItemLedgerTest::PrepareDatabase();
    }
    void SetUp() override
    {
        // The base SetUp stores its item lines as well, so both sets share one table. The account
        // requests name a party, and the expected figures below contain nothing of the item lines.
        StockItemLedgerTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // B has a GG value and A has none, so the row texts cover both shapes: (B)乙(大) with a
        // second pair of brackets, (A)甲 without.
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into CH(KNO,NA,GG) Values ('A','甲',''),('B','乙','大')")));
        // The amount goes to MY for sign 1 and to MYS for sign -1, and the settled part to WLK.
        // The sale of 20 February has 80 in both, while the kind 7 rows carry a settled part
        // alone.
        struct Row
        {
            int kind, sign;
            const char* date;
            const char* dh;
            const char* party;
            const char* item;
            double nu, amount, settled;
            const char* summary;
        } rows[] = {
            {-1, -1, "20050101", "", "C1", "", 0, 200, 0, "上年结欠"},
            {0, -1, "20050110", "0001", "C1", "B", 2, 50, 0, "销售"},
            {0, -1, "20050110", "0001", "C1", "A", 1, 100, 0, "销售"},
            {0, -1, "20050110", "0001", "C1", "A", 1, 30, 0, "销售"},
            {0, -1, "20050220", "0002", "C1", "A", 1, 80, 80, "销售"},
            {7, -1, "20050305", "0001", "C1", "", 0, 0, 100, "收回货款"},
            {0, -1, "20050306", "0003", "C2", "A", 1, 50, 0, "销售"},
            {7, -1, "20050307", "0002", "C2", "", 0, 0, 50, "收回货款"},
            {7, 1, "20050305", "0001", "S1", "", 0, 0, 100, "预付货款"},
        };
        CStockDocEngineArray lines;
        for (const Row& r : rows) {
            CStockDocEngine l = Doc(r.kind, r.sign, r.dh, r.date);
            l.FNO = QString::fromLatin1(r.party);
            l.KNO = QString::fromLatin1(r.item);
            l.NU = r.nu;
            (r.sign > 0 ? l.MY : l.MYS) = r.amount;
            l.WLK = r.settled;
            l.MRY = QString::fromUtf8(r.summary);
            l.RN = int(lines.size()) + 1;
            lines.append(l);
        }
        ASSERT_TRUE(CStockDocEngine::InsertRecords(Db(), 0, false, lines));
    }
    static CStockLedgerRequest Account(int sign, const char* party)
    {
        CStockLedgerRequest r = Request("01", "12");
        // Request names item A, so the code is cleared here; otherwise the account request would
        // still carry it.
        r.item.clear();
        r.sign = sign;
        r.party = QString::fromLatin1(party);
        return r;
    }
    QStringList AccountLedger(const CStockLedgerRequest& r)
    {
        QList<CBookRow> rows;
        const int n = CStockDocEngine::LoadAccountLedger(Db(), r, &rows);
        EXPECT_EQ(n, rows.size());
        return Render(rows);
    }
};

TEST_P(StockAccountLedgerTest, DocumentsLinesMonthsAndOpenItems)
{
    CStockLedgerRequest lines = Account(-1, "C1");
    lines.lineRows = true;
    CStockLedgerRequest months = Account(-1, "C1");
    months.byMonth = true;
    CStockLedgerRequest open = Account(-1, "C2");
    open.openItems = true;
    CStockLedgerRequest fromMarch = Account(-1, "C1");
    fromMarch.months[0] = QStringLiteral("03");
    // The three lines of the first sale come to 50 + 100 + 30 = 180 and take the balance from 200
    // to 380. By document that is one step; by line it passes 250 and 350, and January gains a
    // month total. Month rows and the opening row of a later start show quantity 0, although the
    // document rows count up to 5.
    struct Case
    {
        const char* name;
        CStockLedgerRequest request;
        QStringList rows;
    } cases[] = {
        // A three-line sale is one row named by its first item; a sale paid on the spot has
        // the same debit and credit; the receipt only credits.
        {"documents",
         Account(-1, "C1"),
         {"1 20050101 上年结欠 | 0/0 | 0/0 | 0/200", "0 20050110 (B)乙(大) | 4/180 | 0/0 | 4/380",
          "0 20050220 (A)甲 | 1/80 | 0/80 | 5/380", "3 20050228 本年累计 | 5/260 | 0/80 | 5/380",
          "0 20050305 收回货款 | 0/0 | 0/100 | 5/280", "3 20050331 本年累计 | 5/260 | 0/180 | 5/280"}},
        {"lines",
         lines,
         {"1 20050101 上年结欠 | 0/0 | 0/0 | 0/200", "0 20050110 (B)乙(大) | 2/50 | 0/0 | 2/250",
          "0 20050110 (A)甲 | 1/100 | 0/0 | 3/350", "0 20050110 (A)甲 | 1/30 | 0/0 | 4/380",
          "2 20050131 本月合计 | 4/180 | 0/0 | 4/380", "0 20050220 (A)甲 | 1/80 | 0/80 | 5/380",
          "3 20050228 本年累计 | 5/260 | 0/80 | 5/380", "0 20050305 收回货款 | 0/0 | 0/100 | 5/280",
          "3 20050331 本年累计 | 5/260 | 0/180 | 5/280"}},
        {"months",
         months,
         {"1 20050101 上年结欠 | 0/0 | 0/0 | 0/200", "2 20050131 本月合计 | 0/180 | 0/0 | 0/380",
          "2 20050228 本月合计 | 0/80 | 0/80 | 0/380", "3 20050228 本年累计 | 0/260 | 0/80 | 0/380",
          "2 20050331 本月合计 | 0/0 | 0/100 | 0/280", "3 20050331 本年累计 | 0/260 | 0/180 | 0/280"}},
        {"from March",
         fromMarch,
         {"1 20050301 期初余额 | 0/260 | 0/80 | 0/380", "0 20050305 收回货款 | 0/0 | 0/100 | 0/280"}},
        // Sales and receipts that cancel leave no open item at all.
        {"open items", open, {}},
        // A payment without goods: debit 100 on the supplier side.
        {"bare payment", Account(1, "S1"), {"0 20050305 预付货款 | 0/100 | 0/0 | 0/100"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AccountLedger(c.request).join(u'\n').toStdString(), c.rows.join(u'\n').toStdString()) << c.name;
}

KX_INSTANTIATE_BACKENDS(StockAccountLedgerTest);
