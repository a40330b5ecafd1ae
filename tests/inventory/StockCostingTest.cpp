// Item ledger pages and costing: outbound lines costed in exact cents by moving average, FIFO
// and individual valuation, the stock and identity checks, one document costed and stored
// with its transfer-in, and the monthly run beside the per-document algorithm on random books.

#include "ChDataType.h"
#include "InventoryFixture.h"
#include "KxPrompt.h"
#include "KxNumber.h"
#include "KxTransaction.h"
#include "StockCosting.h"
#include "StockDocEngine.h"
#include "StockLedgerPages.h"
#include "UnattendedPrompt.h"

#include <QProcess>
#include <QRandomGenerator>

namespace stockcost {

QString U8(const char* text) { return QString::fromUtf8(text); }

// March 2005 is built in: day 5 and seq 2 give TT 200503, T 20050305 and DH 0002. A test that
// needs another month must overwrite both TT and T, since T is put together from TT here and does
// not follow a later change. RD and RN are not set, so the order within a day rests on DH until a
// caller sets RD.
CStockDocEngine Line(int day, int seq, int kind, int sign, double nu, double my, double tax = 0,
                     const char* item = "A", const char* warehouse = "01")
{
    CStockDocEngine r;
    r.YW = kind;
    r.F = sign;
    r.TT = QStringLiteral("200503");
    r.T = r.TT + QStringLiteral("%1").arg(day, 2, 10, QChar(u'0'));
    r.DH = QStringLiteral("%1").arg(seq, 4, 10, QChar(u'0'));
    r.LNO = QString::fromLatin1(warehouse);
    r.KNO = QString::fromLatin1(item);
    r.NU = nu;
    r.MY = my;
    r.TAX = tax;
    return r;
}

// Answers every question with its default button, or with `answer`, and keeps the style it was
// asked with.
class DefaultAnswerPrompt final : public KxHelperProgram::CUnattendedPrompt
{
public:
    // An answer of 0 stands for "no fixed answer" and lets each question fall back to its default
    // button; a button code such as IDYES overrides that for every question.
    explicit DefaultAnswerPrompt(int answer = 0) : m_answer(answer) {}
    // Text and style are recorded before the answer is chosen, so a test can count the questions
    // and look at their buttons afterwards.
    int MessageBox(const QString& text, const QString&, unsigned type) override
    {
        texts.append(text);
        types.append(type);
        return m_answer ? m_answer : KxDefaultAnswer(type);
    }
    QStringList texts;
    QList<unsigned> types;

private:
    int m_answer;
};

} // namespace stockcost

using namespace stockcost;

// Tests either cost lines on a page held in memory, or put documents into PCH0 and DCH0 with
// Store, run the costing on the database and read the result back as cents through Costs or
// LineCents. Comparing whole cents keeps binary fractions out of the expected values.
class StockCostingTest : public InventoryTest
{
protected:
    void PrepareDatabase() override
    {
        ASSERT_TRUE(CSysCsParam::EnsureTables(Db()));
        CChDataType module;
        ASSERT_TRUE(module.CreateTables(Db()));
    }
    void SetUp() override
    {
        InventoryTest::SetUp();
        // A skip or fatal failure in the base SetUp returns from that function alone, so it has to
        // be tested here before the database is used again.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The full set of rights the costing tests work with. A later GrantRights call with a
        // shorter list takes the omitted rights away, which the tests for refused calls depend on.
        GrantRights({"0702", "0770", "0710", "0711", "0713", "0751", "0744"});
    }
    // Ben holds the costing method as text: 0 moving average, 1 FIFO, 2 individual valuation.
    // Tests that go through CostDocument or the monthly run register the item here, while those
    // calling CostOutboundLine or CostDocumentLines pass the method themselves.
    void AddItem(const char* code, int method)
    {
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into CH(KNO,Ben) Values (?,?)"), QString(),
                                  {QString::fromLatin1(code), QString::number(method)}));
    }
    // Stores a document: its directory row and its lines, numbered from 0.
    void Store(CStockDocEngine header, CStockDocEngineArray lines)
    {
        // The directory totals are summed afresh from the lines. With the one-line overload the
        // header is the line itself, so a receipt of 10 for 25.00 would otherwise be stored with a
        // total of 20 for 50.00.
        header.ResetAmounts();
        for (int i = 0; i < lines.size(); ++i) {
            lines[i].CopyHeader(header);
            // Set after the header has been copied in, so that the line's own number stands
            // whatever the header brought with it.
            lines[i].RN = i;
            header.NU += lines[i].NU;
            header.MY += lines[i].MY;
            header.TAX += lines[i].TAX;
            ASSERT_TRUE(lines[i].InsertRecord(Db(), 0, false));
        }
        // On a directory row RN is the number of lines, whereas on a line it is the position
        // counted from 0.
        header.RN = lines.size();
        ASSERT_TRUE(header.InsertRecord(Db(), 0, true));
    }
    // The same record serves as header and as only line. Both parameters of the other overload are
    // taken by value, so the caller's record keeps its RN and amounts.
    void Store(const CStockDocEngine& oneLine) { Store(oneLine, {oneLine}); }
    // Gives "number:cents" in ledger order, joined by commas. Ordering by T first puts a document
    // entered late but dated early in its place by date, not by number. Round comes before Cast
    // because the cast cuts off decimals, and a product a hair under 3390 would turn into 3389.
    QString Costs(const char* where = "")
    {
        return Column(QStringLiteral("Select ") + QStringLiteral("rtrim(DH)") + QStringLiteral("||':'||")
                      + QStringLiteral("Cast(Round(MY*100) As Integer)") + QStringLiteral(" From PCH0 ")
                      + QString::fromLatin1(where) + QStringLiteral(" Order By T,RD,DH,RN"));
    }
    // The cost of each line, by document number and line, in cents.
    QMap<QString, qint64> LineCents()
    {
        CStockDocEngineArray all;
        CStockDocEngine loader;
        loader.LoadRecords(Db(), 0, false, QString(), QStringLiteral("Order By T,RD,DH,RN"), &all);
        QMap<QString, qint64> out;
        // Cost and tax are packed into one integer so that a single comparison covers both: MY
        // 33.90 with TAX 3.90 gives 3390 * 1000000 + 390 = 3390000390. The two parts stay apart as
        // long as the tax is below a million cents. F is part of the key, which separates receipts
        // from issues.
        for (const CStockDocEngine& r : all)
            out.insert(r.DH + u'/' + QString::number(r.F) + u'/' + QString::number(r.RN),
                       qRound64(r.MY * 100) * 1000000 + qRound64(r.TAX * 100));
        return out;
    }
};

// ----- One line on an in-memory page ----------------------------------------------------------

struct CostStep
{
    // The steps of a case share one growing page, so the cost found for one step is part of the
    // balance the next one starts from.
    int sign = 1;    // +1 receipt, -1 issue (a negative quantity is a return)
    double nu = 0, my = 0, tax = 0;
    // A step without this flag is only placed on the page and none of its expectations are looked
    // at; receipts use it to supply stock.
    bool cost = false;   // cost this line on the page
    double wantMy = 0, wantTax = 0;
    // Expected return value: 1 for a cost without remark, 2 for a cost that comes with a message,
    // 0 for a refusal. A refusal for short stock still leaves the computed amount in the line, as
    // the last case of the table shows with 9.00.
    int wantResult = 0;
    const char* wantMsg = nullptr;
};

// One table row: the method code handed to CostOutboundLine, the value of parameter 14 to run
// under, and the steps in ledger order.
struct CostCase
{
    const char* name;
    int method;
    int negativeStock;   // parameter 14
    QList<CostStep> steps;
};

TEST_P(StockCostingTest, OutboundLinesAreCostedInExactCents)
{
    // Thirds: 10.00 for 3 gives 3.33, then 6.67 for 2 gives 3.335, rounded to 3.34, and the last
    // piece takes the remaining 3.33. FIFO after an issue of 3: the next 4 are 2 at 2.00 and 2 at
    // 2.40, so 8.80. Short and refilled: 3 out of 1 cost 9.00 and leave -2 for -6.00; 4 for 8.00
    // bring that to 2 for 2.00, so one piece costs 1.00.
    const QList<CostCase> cases = {
        {"moving average, the last issue takes what is left", 0, 1,
         {{1, 10, 25, 0, false}, {-1, 4, 0, 0, true, 10.00, 0, 1}, {-1, 6, 0, 0, true, 15.00, 0, 1}}},
        {"moving average, thirds round and the remainder closes", 0, 1,
         {{1, 3, 10, 0, false}, {-1, 1, 0, 0, true, 3.33, 0, 1}, {-1, 1, 0, 0, true, 3.34, 0, 1},
          {-1, 1, 0, 0, true, 3.33, 0, 1}}},
        {"moving average, a return", 0, 1,
         {{1, 10, 25, 0, false}, {-1, 4, 0, 0, true, 10.00, 0, 1}, {-1, -2, 0, 0, true, -5.00, 0, 1}}},
        {"moving average with tax", 0, 1, {{1, 10, 113, 13, false}, {-1, 3, 0, 0, true, 33.90, 3.90, 1}}},
        {"moving average short, allowed, then refilled", 0, 1,
         {{1, 1, 3, 0, false}, {-1, 3, 0, 0, true, 9.00, 0, 2, "存货<A>库存余额不足\n"}, {1, 4, 8, 0, false},
          {-1, 1, 0, 0, true, 1.00, 0, 1}}},
        {"first line without an amount", 0, 1, {{-1, 1, 0, 0, true, 0, 0, 2, "请人工录入存货<A>的成本金额\n"}}},
        {"first line keeps its entered amount", 0, 1, {{-1, 1, 7, 0, true, 7.00, 0, 1}}},
        {"FIFO after an earlier issue", 1, 1,
         {{1, 5, 10, 0, false}, {1, 5, 12, 0, false}, {-1, 3, 0, 0, true, 6.00, 0, 1}, {-1, 4, 0, 0, true, 8.80, 0, 1}}},
        {"FIFO with fractions", 1, 1,
         {{1, 1.5, 3, 0, false}, {1, 2.5, 6, 0, false}, {-1, 2.25, 0, 0, true, 4.80, 0, 1}}},
        {"moving average with the same fractions", 0, 1,
         {{1, 1.5, 3, 0, false}, {1, 2.5, 6, 0, false}, {-1, 2.25, 0, 0, true, 5.06, 0, 1}}},
        {"FIFO beyond the receipts", 1, 1,
         {{1, 5, 10, 0, false}, {-1, 7, 0, 0, true, 14.00, 0, 2, "存货<A>库存余额不足\n"}}},
        {"individual valuation takes the unit's amount", 2, 1, {{1, 1, 500, 0, false}, {-1, 1, 0, 0, true, 500.00, 0, 1}}},
        // Negative stock refused (parameter 14 = 0) comes last: the parameter stays stored.
        {"moving average short, refused", 0, 0,
         {{1, 1, 3, 0, false}, {-1, 3, 0, 0, true, 9.00, 0, 0, "存货<A>库存余额不足\n"}}},
    };
    for (const CostCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The parameter is written only when it differs from the stored one. Cases with the same
        // setting stand together in the table, so few writes are needed.
        if (c.negativeStock != GetInventoryParamInt(14))
            StoreParam(14, c.negativeStock);
        CStockDocEngineArray page;
        int seq = 0;
        for (const CostStep& s : c.steps) {
            ++seq;
            CStockDocEngine line = Line(seq, seq, 0, s.sign, s.nu, s.my, s.tax);
            // The line must be on the page before it is costed, because CostOutboundLine looks it
            // up there and returns 0 when it finds no record. The page holds a copy, which is why
            // the cost is checked both in the line and in the last page record.
            page.append(line);
            if (!s.cost)
                continue;
            QString msg;
            bool changed = false;
            EXPECT_EQ(CostOutboundLine(line, c.method, page, &changed, &msg), s.wantResult);
            EXPECT_EQ(msg, s.wantMsg ? U8(s.wantMsg) : QString());
            EXPECT_DOUBLE_EQ(line.MY, s.wantMy);
            EXPECT_DOUBLE_EQ(line.TAX, s.wantTax);
            EXPECT_DOUBLE_EQ(page.last().MY, s.wantMy) << "the page record carries the cost";
        }
    }
}

// Document 0003 moves from day 3 to day 4. Its position is index 2, after its own old row and
// before day 5; removal then goes by document and not by quantity, since the record passed in has
// none; and inserting puts back only the line whose item belongs to this page.
TEST_P(StockCostingTest, PagePlacesAndReplacesDocumentLines)
{
    CStockDocEngineArray page = {Line(1, 1, 0, 1, 10, 25), Line(3, 3, 0, -1, 2, 5), Line(5, 5, 0, -1, 1, 2.5)};
    CStockDocEngine moved = Line(4, 3, 0, -1, 2, 5);
    EXPECT_EQ(FindPagePosition(moved, page), 2);
    EXPECT_EQ(RemoveDocumentFromPage(Line(3, 3, 0, -1, 0, 0), page), 1);
    CStockDocEngine other = Line(4, 3, 0, -1, 2, 5, 0, "A1");
    EXPECT_EQ(InsertDocumentLinesIntoPage({moved, other}, moved, false, page), 1) << "item A1 is not on A's page";
    ASSERT_EQ(page.size(), 3);
    EXPECT_EQ(page[1].T, QStringLiteral("20050304"));

    // A cost equal to the stored one does not count as a change; a different one does.
    CStockDocEngine line = page[1];
    // Starting from true shows that the call itself clears the flag. The page has 10 for 25.00, so
    // an issue of 2 costs 5.00, which is what the row already holds; once the row is set to 4, the
    // same 5.00 counts as a change.
    bool changed = true;
    EXPECT_EQ(CostOutboundLine(line, 0, page, &changed, nullptr), 1);
    EXPECT_FALSE(changed);
    page[1].MY = 4;
    line = page[1];
    EXPECT_EQ(CostOutboundLine(line, 0, page, &changed, nullptr), 1);
    EXPECT_TRUE(changed);

    QString msg;
    // Day 9 lies behind the last row of the page, so no record is found. Moved to day 2, the line
    // falls in front of the day 4 row, and that record lacks the identity M1, hence the other
    // message. Both return 0.
    CStockDocEngine missing = Line(9, 9, 0, -1, 1, 0);
    EXPECT_EQ(CostOutboundLine(missing, 0, page, nullptr, &msg), 0);
    EXPECT_EQ(msg, U8("在账页中找不到存货<A>的记录\n"));
    msg.clear();
    missing.T = QStringLiteral("20050302");
    missing.MNO = QStringLiteral("M1");
    EXPECT_EQ(CostOutboundLine(missing, 0, page, nullptr, &msg), 0);
    EXPECT_EQ(msg, U8("在账页中找到的记录不是存货<A M1>的记录\n"));
}

// A document's lines on several pages of one warehouse (two batches of one item, another
// item), the stored rows written out of their order and the batches' rows interleaved, one of
// them later than the document: each
// line is costed on its own page in the order of places, two lines on one page one after the
// other.
TEST_P(StockCostingTest, ADocumentsLinesAreCostedEachOnItsOwnPage)
{
    // Serves for receipts and for the lines sold; on the latter the amount is 0 because it is what
    // the costing has to fill in.
    struct Row
    {
        int day;
        const char* item;
        const char* batch;
        double nu, my;
    };
    // The receipt of day 12 comes after the sale and counts for none of its lines.
    const Row receipts[] = {{12, "A", "P1", 10, 500}, {3, "A", "P1", 10, 120}, {2, "A", "P2", 4, 10},
                            {1, "A", "P1", 10, 100}, {1, "B", "", 3, 10}};
    int seq = 0;
    for (const Row& r : receipts) {
        CStockDocEngine line = Line(r.day, ++seq, 0, 1, r.nu, r.my, 0, r.item);
        line.PNO = QString::fromLatin1(r.batch);
        Store(line);
    }
    // The sale is not stored. Its lines exist only in the array, so CostDocumentLines has to
    // combine them with the pages it reads from the database.
    CStockDocEngine sale = Line(10, 9, 0, -1, 0, 0);
    const Row sold[] = {{10, "A", "P1", 5, 0}, {10, "A", "P2", 2, 0}, {10, "A", "P1", 15, 0}, {10, "B", "", 1, 0}};
    CStockDocEngineArray lines;
    for (const Row& r : sold) {
        CStockDocEngine line = Line(r.day, 9, 0, -1, r.nu, 0, 0, r.item);
        line.PNO = QString::fromLatin1(r.batch);
        lines.append(line);
    }
    int failed = -1;
    bool changed = false;
    QString msg;
    // One method code per line, here moving average for all four. Were the receipt of day 12
    // counted, batch P1 would stand at 30 for 720.00, or 24.00 each, and the first line would cost
    // 120.00 instead of 55.00.
    ASSERT_EQ(CostDocumentLines(sale, Db(), lines, {0, 0, 0, 0}, true, nullptr, &failed, &changed, &msg), 1) << qPrintable(msg);
    QList<double> costs;
    for (const CStockDocEngine& l : std::as_const(lines))
        costs.append(l.MY);
    // P1: 20 at 11.00; P2: 4 at 2.50; B: 3 for 10.00. The second P1 line empties the page.
    EXPECT_EQ(costs, QList<double>({55.00, 5.00, 165.00, 3.33}));
    EXPECT_TRUE(changed);
}

// The item code contains a single quote, which would end an SQL string early if it were put in as
// it is. The first half checks the text and the order of the bound values, the second runs a
// filter on stored rows: A' also finds A'1, while B stays out.
TEST_P(StockCostingTest, StockLineFilterBindsItsValuesAndMatchesPrefixes)
{
    QVariantList params;
    const QString where = BuildStockLineFilterRange(&params, 2, QString(), QStringLiteral("01"), QStringLiteral("1"),
                                                    QString(), QStringLiteral("A'"), QString(), QStringLiteral("2005"),
                                                    QString(), QString(), Db());
    EXPECT_TRUE(where.startsWith(QStringLiteral("Where DOCASE<>'4' And KNO<>'' And OPR6<>''"))) << where.toStdString();
    EXPECT_TRUE(where.contains(QStringLiteral("And QNO>=?")));
    EXPECT_TRUE(where.contains(QStringLiteral("And CHZ=?")));
    EXPECT_EQ(params, QVariantList({QStringLiteral("2005"), QStringLiteral("1")}));
    Store(Line(1, 1, 0, 1, 1, 1, 0, "A'"));
    Store(Line(1, 2, 0, 1, 1, 1, 0, "A'1"));
    Store(Line(1, 3, 0, 1, 1, 1, 0, "B"));
    params.clear();
    const QString items = BuildStockLineFilter(&params, 0, QString(), QString(), QString(), QString(),
                                               QStringLiteral("A'"), QString(), QString(), QString(), Db());
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(KNO) From PCH0 ") + items + QStringLiteral(" Order By KNO")),
              QStringLiteral("A',A'1"));
}

// ----- Identity pages -------------------------------------------------------------------------

TEST_P(StockCostingTest, IdentityPagesFollowOneUnit)
{
    StoreParam(6, 1);
    StoreParam(7, 1);
    // Unit M1 is received and issued, so its page ends at zero. From there a further line has to
    // bring the unit back in, and on an issue that means a quantity of -1, a return.
    CStockDocEngine in = Line(1, 1, 0, 1, 1, 500);
    in.MNO = QStringLiteral("M1");
    Store(in);
    CStockDocEngine out = Line(2, 2, 0, -1, 1, 500);
    out.MNO = QStringLiteral("M1");
    Store(out);

    struct Case
    {
        const char* name;
        CStockDocEngine doc;
        const char* want;
    };
    CStockDocEngine again = Line(3, 3, 0, -1, 1, 0);
    again.MNO = QStringLiteral("M1");
    CStockDocEngine two = Line(3, 4, 0, 1, 2, 0);
    two.MNO = QStringLiteral("M2");
    // Left out of the table below: it needs a receipt of M3 in warehouse 01, which is stored only
    // after those cases have run.
    CStockDocEngine elsewhere = Line(3, 5, 0, -1, 1, 0, 0, "A", "02");
    elsewhere.MNO = QStringLiteral("M3");
    CStockDocEngine fresh = Line(3, 6, 0, 1, 1, 10);
    fresh.MNO = QStringLiteral("M4");
    const QList<Case> cases = {
        {"issued twice", again, "新增后，货物<A>账页中,本单据行，数量为1不正确，应为-1！"},
        {"quantity 2", two, "货物<A>账页中,本单据行，数量为2不正确，个别计价法下数量只能为1、-1、0！"},
        {"a new unit", fresh, nullptr},
    };
    // None of these documents is stored; each is checked as if it were added to the page. The
    // result is 1 for a consistent page and 0 otherwise, with the index of the offending line in
    // `failed`, here 0 as each document has one line.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString msg;
        int failed = -1;
        const CStockDocEngineArray lines{c.doc};
        EXPECT_EQ(CheckIdentityPages(c.doc, Db(), &lines, nullptr, true, nullptr, CStockDocEngine(), &failed, &msg),
                  c.want ? 0 : 1);
        if (c.want) {
            EXPECT_EQ(msg.toStdString(), c.want);
            EXPECT_EQ(failed, 0);
        } else {
            EXPECT_EQ(msg, QString()) << "a consistent page leaves no text";
        }
    }

    // A unit received in 01 and issued from 02 without a transfer.
    CStockDocEngine in3 = Line(2, 7, 0, 1, 1, 30);
    in3.MNO = QStringLiteral("M3");
    Store(in3);
    QString msg;
    // M3 came into 01 on day 2 and is issued from 02 on day 3. The quantities +1 and -1 agree, so
    // the warehouse alone makes the check fail, and the message names the earlier document 0007.
    const CStockDocEngineArray lines{elsewhere};
    EXPECT_EQ(CheckIdentityPages(elsewhere, Db(), &lines, nullptr, true, nullptr, CStockDocEngine(), nullptr, &msg), 0);
    EXPECT_EQ(msg.toStdString(), "新增后，货物<A>账页中,本单据行，与上笔业务2005年03月、购0007号单据不同仓库！");
}

// The page of M1 runs +1 in 01, -1 out of 01, +1 into 02, -1 out of 02. With no lines to add and
// the transfer-out given as the removed document, the check looks at what remains, and its partner
// can be named as removed along with it.
TEST_P(StockCostingTest, RemovingATransferOutChecksThePageWithoutBothDocuments)
{
    CStockDocEngine in = Line(1, 1, 0, 1, 1, 500);
    in.MNO = QStringLiteral("M1");
    Store(in);
    CStockDocEngine tout = Line(2, 2, 3, -1, 1, 500);
    CStockDocEngine tin = Line(2, 3, 3, 1, 1, 500, 0, "A", "02");
    tout.MNO = tin.MNO = QStringLiteral("M1");
    // The two halves of a transfer point at each other by number, month and warehouse. Both
    // records need their DH, TT and LNO before the links are copied, and both links must be set
    // before storing.
    tout.fDH = tin.DH; tout.fTT = tin.TT; tout.fLNO = tin.LNO;
    tin.fDH = tout.DH; tin.fTT = tout.TT; tin.fLNO = tout.LNO;
    Store(tout);
    Store(tin);
    CStockDocEngine sale = Line(3, 4, 0, -1, 1, 500, 0, "A", "02");
    sale.MNO = QStringLiteral("M1");
    Store(sale);

    QString msg;
    // Deleting the transfer-out alone would leave the transfer-in unpaired.
    EXPECT_EQ(CheckIdentityPages(tout, Db(), nullptr, nullptr, false, &tout, CStockDocEngine(), nullptr, &msg), 0);
    EXPECT_TRUE(msg.startsWith(U8("删除后，货物<A>账页中,"))) << msg.toStdString();
    // With its transfer-in the unit went out of 01 into 02's sale: still a gap (sold from 02).
    msg.clear();
    EXPECT_EQ(CheckIdentityPages(tout, Db(), nullptr, nullptr, false, &tout, tin, nullptr, &msg), 0);
    EXPECT_TRUE(msg.contains(U8("不同仓库"))) << msg.toStdString();
    // Without the sale both go cleanly.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From PCH0 Where DH='0004'")));
    msg.clear();
    EXPECT_EQ(CheckIdentityPages(tout, Db(), nullptr, nullptr, false, &tout, tin, nullptr, &msg), 1) << msg.toStdString();
}

// ----- Documents and the run -----------------------------------------------------------------

TEST_P(StockCostingTest, ADocumentIsCostedAndStoredWithItsTransferIn)
{
    // Stock of 10 for 25.00 in warehouse 01 makes the 4 moved cost 10.00. The transfer-in must get
    // the same cents, otherwise value would appear or vanish between the two warehouses.
    AddItem("A", 0);
    Store(Line(1, 1, 0, 1, 10, 25));
    CStockDocEngine tout = Line(2, 2, 3, -1, 4, 0);
    CStockDocEngine tin = Line(2, 3, 3, 1, 4, 0, 0, "A", "02");
    tout.fDH = tin.DH; tout.fTT = tin.TT; tout.fLNO = tin.LNO;
    tin.fDH = tout.DH; tin.fTT = tout.TT; tin.fLNO = tout.LNO;
    Store(tout);
    Store(tin);
    // A working copy: `tout` keeps its state from before the costing, and each later call starts
    // from it again.
    CStockDocEngine doc = tout;
    QString msg;
    EXPECT_EQ(CostDocument(doc, Db(), true, &msg), 1) << msg.toStdString();
    EXPECT_EQ(Costs(), QStringLiteral("0001:2500,0002:1000,0003:1000"));
    // The directory row gets the total of its lines, and OPR4 is filled by the costing, since the
    // test data does not set it.
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(OPR4)||':'||Cast(Round(MY*100) As Integer) From DCH0 Where DH='0002'")),
              QStringLiteral("101:1000"));

    // A cost voucher on the transfer-in leaves both as they are.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update DCH0 Set CER0='x' Where DH='0003'")));
    // The stored cost is set to 0 so that a write would be visible: a costing that went ahead
    // would put 1000 back for document 0002. The return value 0 says that nothing was costed, as
    // opposed to -1 for a missing right.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update PCH0 Set MY=0 Where DH='0002'")));
    doc = tout;
    EXPECT_EQ(CostDocument(doc, Db(), true, &msg), 0);
    EXPECT_EQ(Costs(), QStringLiteral("0001:2500,0002:0,0003:1000"));

    // The engine asks for the rights of the cost step itself.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update DCH0 Set CER0='' Where DH='0003'")));
    // The voucher mark is gone by now, so the reduced set of rights is the only thing left that
    // can stop the call.
    GrantRights({"0702", "0713", "0751"});
    doc = tout;
    EXPECT_EQ(CostDocument(doc, Db(), true, &msg), -1);
    EXPECT_TRUE(msg.contains(QString::fromUtf8("目前你不具备：成本计算流程操作"))) << msg.toStdString();
    EXPECT_EQ(Costs(), QStringLiteral("0001:2500,0002:0,0003:1000"));
}

// The late receipt raises the stock to 20 for 60.00, or 3.00 each, so the issue of 4 goes from
// 10.00 to 12.00 and the transfer of 2 costs 6.00 on both sides. The count is 2, since the
// transfer-in is carried along with its transfer-out and not counted itself.
TEST_P(StockCostingTest, TheRunRecostsFromTheMonthAndReachesTheReceivingWarehouse)
{
    AddItem("A", 0);
    Store(Line(1, 1, 0, 1, 10, 25));
    CStockDocEngine issue = Line(5, 2, 0, -1, 4, 10);
    Store(issue);
    CStockDocEngine tout = Line(6, 4, 3, -1, 2, 0);
    CStockDocEngine tin = Line(6, 5, 3, 1, 2, 0, 0, "A", "02");
    tout.fDH = tin.DH; tout.fTT = tin.TT; tout.fLNO = tin.LNO;
    tin.fDH = tout.DH; tin.fTT = tout.TT; tin.fLNO = tout.LNO;
    Store(tout);
    Store(tin);
    // 10 at 35.00 entered later, dated before the issue.
    Store(Line(3, 3, 0, 1, 10, 35));
    QString msg;
    EXPECT_EQ(CostOutboundDocumentsFromMonth(Db(), QStringLiteral("200503"), &msg), 2) << msg.toStdString();
    EXPECT_EQ(msg, U8("一共计算了2张单据的成本，所有单据的成本被改变了！"));
    // Document 0003 stands before 0002 because the list follows the dates, day 3 before day 5.
    EXPECT_EQ(Costs(), QStringLiteral("0001:2500,0003:3500,0002:1200,0004:600,0005:600"));
    EXPECT_EQ(Column(QStringLiteral("Select Cast(Round(MY*100) As Integer) From DCH0 Where DH='0005'")),
              QStringLiteral("600"));
    EXPECT_FALSE(Db()->TableExists(QStringLiteral("KxStockCost"))) << "the scratch table is gone";

    // A later month has nothing to cost.
    EXPECT_EQ(CostOutboundDocumentsFromMonth(Db(), QStringLiteral("200504"), &msg), 0);
    EXPECT_EQ(msg, U8("此时段内没有适合条件的出库单据！"));
}

// Document 0003 bears a voucher, and its presence makes the run ask before it starts. Declining
// gives -1 and leaves the costs alone; agreeing costs 0002 at 4 * 2.50 = 10.00 and still passes
// over 0003, so the count is 1.
TEST_P(StockCostingTest, TheRunAsksFirstWithNoAsDefaultAndNeedsItsRight)
{
    AddItem("A", 0);
    Store(Line(1, 1, 0, 1, 10, 25));
    Store(Line(5, 2, 0, -1, 4, 0));
    CStockDocEngine vouchered = Line(6, 3, 0, -1, 1, 0);
    vouchered.CER0 = QStringLiteral("x");
    Store(vouchered);
    QString msg;
    {
        // Constructing the prompt is enough to put it in charge, as it is not handed to any call.
        // The block ends its life before the fixture's own Prompt() has to answer the next
        // question.
        DefaultAnswerPrompt prompt;
        EXPECT_EQ(CostOutboundDocumentsFromMonth(Db(), QStringLiteral("200503"), &msg), -1);
        ASSERT_EQ(prompt.types.size(), 1);
        EXPECT_EQ(prompt.types[0] & MB_DEFMASK, MB_DEFBUTTON2) << "No is the default";
        EXPECT_EQ(prompt.types[0] & MB_TYPEMASK, MB_YESNOCANCEL);
        EXPECT_TRUE(prompt.texts[0].contains(U8("2005年03月及其后,一共有1张出库单据已经生成了成本会计凭证。")));
    }
    EXPECT_TRUE(msg.contains(U8("0003号单据"))) << msg.toStdString();
    EXPECT_EQ(Costs(), QStringLiteral("0001:2500,0002:0,0003:0")) << "nothing changed";

    Prompt().ExpectMessage(U8("你还要继续执行成本计算吗？"), IDYES);
    EXPECT_EQ(CostOutboundDocumentsFromMonth(Db(), QStringLiteral("200503"), &msg), 1);
    EXPECT_EQ(Costs(), QStringLiteral("0001:2500,0002:1000,0003:0"));

    GrantRights({"0702"});
    EXPECT_EQ(CostOutboundDocumentsFromMonth(Db(), QStringLiteral("200503"), &msg), -1);
}

// The per-document algorithm as the monthly run describes it: the dates of the period, and on
// each the outbound documents in order, each costed on the pages as they are stored then.
static void RunDocumentByDocument(CKxDatabase* db, const QString& fromMonth)
{
    // The dates are read once up front, but each day's documents are loaded only when the days
    // before it are done. A cost stored for one document is then part of the page the next one is
    // costed on.
    QStringList lists[1];
    db->QueryStringColumns(QStringLiteral("Select rtrim(T) From DCH0 Where YW<>'' And TT>=? And F<0 And CER0='' "
                                          "And DOCASE<>'4' Group By T Order By T"),
                           QString(), {fromMonth}, lists, 1);
    for (const QString& date : std::as_const(lists[0])) {
        CStockDocEngineArray docs;
        CStockDocEngine loader;
        loader.LoadRecords(db, 0, true, QStringLiteral("Where YW<>'' And T=? And F<0 And CER0=''"),
                           QStringLiteral("Order By T,RD,DH"), &docs, {date});
        // The load does not leave out DOCASE 4, so such documents get here too when their date
        // also has another one to cost. A result of 0 is therefore accepted, and only a negative
        // one fails.
        for (CStockDocEngine& d : docs)
            ASSERT_GE(CostDocument(d, db, false), 0);
    }
}

TEST_P(StockCostingTest, TheRunGivesTheSameCentsAsDocumentByDocument)
{
    AddItem("A", 0);
    AddItem("B", 1);
    AddItem("C", 2);
    AddItem("D", 0);
    const int books = Db()->IsServer() ? 2 : 5;
    for (int book = 0; book < books; ++book) {
        SCOPED_TRACE(book);
        // A fixed seed per book makes a failure repeatable by its trace number. An additional draw
        // anywhere in the loop shifts every document after it, so such an edit changes the books
        // and not just one field.
        QRandomGenerator rng(1000 + book);
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From PCH0")));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From DCH0")));
        // Opening rows, then documents over three months.
        int seq = 0;
        const char* items[] = {"A", "B", "C", "D"};
        for (const char* item : items) {
            // Kind -1 marks an opening row, which the conditions on YW<>'' further down pass over.
            // These rows have no number, so RD takes the running number to give them a definite
            // order on January 1.
            CStockDocEngine open = Line(1, ++seq, -1, 1, 5, 50, 0, item);
            open.TT = QStringLiteral("200501");
            open.T = QStringLiteral("20050101");
            open.DH.clear();
            open.RD = seq;
            Store(open);
        }
        QList<std::pair<CStockDocEngine, CStockDocEngineArray>> docs;
        for (int n = 0; n < 40; ++n) {
            const int month = 1 + int(rng.bounded(3));
            const int day = 1 + int(rng.bounded(28));
            // Picks 0 to 2 are receipts, 3 a price adjustment, 4 a return, 5 a transfer and 6 to 9
            // issues. Among the issues, 7 adds a second line, 8 draws on warehouse 02 and 9 uses
            // YW 1.
            const int pick = int(rng.bounded(10));
            const char* item = items[rng.bounded(4)];
            // Whole pieces from 1 to 6, with half a piece added in about one case of four, so 6.5
            // at most.
            const double qty = 1 + int(rng.bounded(6)) + (rng.bounded(4) == 0 ? 0.5 : 0);
            CStockDocEngine h = Line(day, ++seq, 0, 1, 0, 0, 0, item);
            // Line builds March dates, so month and date are both replaced. Costing starts in
            // February, and January issues keep their zero cost in both runs.
            h.TT = QStringLiteral("2005%1").arg(month, 2, 10, QChar(u'0'));
            h.T = h.TT + QStringLiteral("%1").arg(day, 2, 10, QChar(u'0'));
            // Documents of one date are ordered by RD before DH, so a later number can come first
            // and both algorithms have to follow the ledger order.
            h.RD = int(rng.bounded(3));
            CStockDocEngineArray lines;
            // The line copies the header as it stands at the call, so sign, kind and warehouse
            // must be set on `h` before it is used. Tax is 13 percent of a positive amount, and
            // lines still to be costed start with none.
            const auto line = [&](double nu, double my, const char* batch = "") {
                CStockDocEngine l = h;
                l.KNO = QString::fromLatin1(item);
                l.PNO = QString::fromLatin1(batch);
                l.NU = nu;
                l.MY = my;
                l.TAX = my > 0 ? RoundDouble(my * 0.13, 2) : 0;
                lines.append(l);
            };
            if (pick < 3) {                       // a receipt, sometimes of two batches
                line(qty, RoundDouble(qty * (8 + rng.bounded(5)), 2));
                if (pick == 2)
                    line(qty, RoundDouble(qty * 9.5, 2), "P1");
            } else if (pick == 3) {               // a price adjustment
                // An amount without a quantity: the pieces in stock stay the same while their
                // average price goes up.
                line(0, 12.34);
            } else if (pick == 4) {               // a return on an issue
                h.F = -1;
                line(-qty, 0);
            } else if (pick == 5) {               // a transfer to 02
                // Copied while `h` is still a plain receipt header. It then gets its own number,
                // warehouse 02 and sign +1, and the links are filled in once both numbers are
                // known.
                CStockDocEngine in = h;
                h.YW = in.YW = 3;
                h.F = -1;
                in.F = 1;
                in.LNO = QStringLiteral("02");
                in.DH = QStringLiteral("%1").arg(++seq, 4, 10, QChar(u'0'));
                h.fDH = in.DH; h.fTT = in.TT; h.fLNO = in.LNO;
                in.fDH = h.DH; in.fTT = h.TT; in.fLNO = h.LNO;
                line(qty, 0);
                CStockDocEngineArray inLines = lines;
                for (CStockDocEngine& l : inLines)
                    l.CopyHeader(in);
                // Only the receiving half is added here; the issuing half goes through the append
                // shared by all kinds at the end of the loop.
                docs.append({in, inLines});
            } else {                              // issues, some of two lines, some in 02
                h.F = -1;
                h.YW = pick == 9 ? 1 : 0;
                if (pick == 8)
                    h.LNO = QStringLiteral("02");
                line(qty, 0);
                if (pick == 7)
                    line(1, 0);
                // About one issue in eight carries a voucher. Both algorithms must leave its cost
                // at zero, and later issues of the item are costed with that zero in the balance.
                if (rng.bounded(8) == 0)
                    h.CER0 = QStringLiteral("v");
                if (rng.bounded(10) == 0)
                    h.DOCASE = 4;
            }
            docs.append({h, lines});
        }
        for (auto& d : docs)
            Store(d.first, d.second);

        RunDocumentByDocument(Db(), QStringLiteral("200502"));
        const QMap<QString, qint64> literal = LineCents();

        // The second run needs the same starting point. Opening rows stay, and the documents are
        // stored again from `docs`, which still has the uncosted amounts because Store works on
        // copies.
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From PCH0 Where YW<>''")));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From DCH0 Where YW<>''")));
        for (auto& d : docs)
            Store(d.first, d.second);
        QString msg;
        // Books with vouchered issues make the run ask whether to go on; without a fixed yes the
        // default answer would end it with -1.
        DefaultAnswerPrompt yes(IDYES);
        ASSERT_GE(CostOutboundDocumentsFromMonth(Db(), QStringLiteral("200502"), &msg), 0) << msg.toStdString();
        const QMap<QString, qint64> bulk = LineCents();
        // The maps cover every numbered line with cost and tax, so a line that one algorithm
        // changed and the other left alone shows up as well.
        EXPECT_EQ(bulk, literal);
    }
}

// TEST_P bodies run only through an instantiation, and this one applies to the tests of
// StockCostingTest alone; the derived fixture below needs its own.
KX_INSTANTIATE_BACKENDS(StockCostingTest);

// A run killed in the middle: every issue keeps its cost from before the run or has the new
// one, never a mixture.
class StockCostFaultTest : public StockCostingTest
{
};

TEST_P(StockCostFaultTest, AKilledRunLeavesEveryCostAsBefore)
{
    // Each of the 60 items gets 8 pieces for 40.00 and 8 issues of one piece at 5.00, one a day
    // from day 2 to day 9. All 480 issues thus start with the same cost, which the check on
    // distinct values relies on.
    const int items = 60, issues = 8;
    int seq = 0;
    for (int i = 0; i < items; ++i) {
        const QByteArray item = QByteArray::number(1000 + i);
        Store(Line(1, ++seq, 0, 1, issues, issues * 5, 0, item.constData()));
        for (int k = 0; k < issues; ++k)
            Store(Line(2 + k, ++seq, 0, -1, 1, 5, 0, item.constData()));
    }
    for (int round = 0; round < 3; ++round) {
        QProcess helper;
        helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The helper is a separate process working on the same database file, so killing it leaves
        // this process and its connection alive to look at the result.
        helper.start(QStringLiteral(KX_STOCK_COST_HELPER), {Params().database});
        ASSERT_TRUE(helper.waitForStarted(10000));
        // Killed right after its (round+1)th run, within the one that follows.
        for (int runs = 0; runs <= round; ++runs) {
            // Output can arrive in pieces, so the wait is repeated until a whole line is there.
            // Each line reports one finished run; round 2, for example, reads three of them before
            // the kill.
            while (!helper.canReadLine())
                ASSERT_TRUE(helper.waitForReadyRead(60000)) << "round " << round;
            const QByteArray line = helper.readLine();
            ASSERT_TRUE(line.startsWith("costed")) << line.constData();
        }
        helper.kill(); // no clean-up of any kind
        // The process has to be gone before the tables are read, or the query could still meet a
        // run in progress.
        helper.waitForFinished(10000);
        // A single distinct cost over all issues means all are from before the run or all from
        // after it; a run stored halfway would show two values.
        EXPECT_EQ(Column(QStringLiteral("Select Count(Distinct MY) From PCH0 Where F<0")), QStringLiteral("1"))
            << "round " << round;
        // Each document has one line, so its directory total must equal that common cost. Lines
        // and directory rows are in different tables, and this catches one written without the
        // other.
        EXPECT_EQ(Column(QStringLiteral("Select Count(*) From DCH0 Where F<0 And MY<>(Select Min(MY) From PCH0 Where F<0)")),
                  QStringLiteral("0"))
            << "round " << round << ": directory rows follow their lines";
    }
}

// The test passes the helper a database path, so it is instantiated for the file backend only.
KX_INSTANTIATE_FILE_BACKEND(StockCostFaultTest);
