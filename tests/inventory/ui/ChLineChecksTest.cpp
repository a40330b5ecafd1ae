// The line checks before a stock document is saved: each refusal in its order with the row and
// column it points at, and the records of the lines that pass.

#include "ChDoc.h"
#include "ChMxbFixture.h"
#include "ChView.h"

#include <memory>

namespace {

// An entry form showing the tracking, discount and stocktaking columns.
class CCheckedList : public CChDoc
{
public:
    // Set at construction, so the mode is in place before Open and LoadFormat run on the document.
    CCheckedList() { m_nListMode = 1; }
    // The view was given this document by SetDocument, so it goes first, while the document's own
    // members and base are still intact.
    ~CCheckedList() override { view.reset(); }
    // The entry view the committed cells go through.
    CChView& View()
    {
        // Built on first use and kept, so the codes of all rows in a document go through one view.
        if (!view) {
            view = std::make_unique<CChView>();
            view->SetDocument(this);
        }
        return *view;
    }
    std::unique_ptr<CChView> view;
    void MakeDefaultColumns(CFormDefinition& definition) override
    {
        // The base fills aColumns first; the loop then shifts the listed types by 100, which makes
        // 9 into 109. The check for less than 100 keeps a column that is already shifted from
        // being moved again. Lookups go on using the plain number, as in FindValueColumn(9).
        CChMxbDoc::MakeDefaultColumns(definition);
        for (CFormItem& c : definition.aColumns)
            if (c.nType < 100 && QList<int>{9, 10, 11, 26, 40, 41}.contains(c.nType))
                c.nType += 100;
    }
};

} // namespace

class ChLineChecksTest : public ChMxbTest
{
protected:
    void SetUp() override
    {
        ChMxbTest::SetUp();
        // A skip or fatal failure in the base SetUp leaves that function alone, so it has to be
        // tested again here before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        AddItems();
        // E05 serves the two expiry refusals and the old date that passes once the right is
        // granted.
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into CH(KNO,NA,DW,DWN,NUDOT,DJDOT,Ben,HS,CHZ) Values "
                                                 "('E05','奶','盒',1,0,2,'0','2','1')")));
    }
    struct Cell
    {
        // The number given to FindValueColumn, not a position in the row.
        int id;
        const char* text;
    };
    struct Row
    {
        // An empty text leaves the code cell alone, which makes a blank row.
        const char* item;
        std::vector<Cell> cells;
    };
    // A document of the type with these rows, checked.
    int Check(CCheckedList& doc, int docClass, int kind, int sign, const std::vector<Row>& rows, QString* message,
              int* row, int* column, CStockDocEngineArray* records)
    {
        // The columns must exist before a cell can be found, so the document is opened, given its
        // header and format, and then its rows. Codes go through the view, which brings in the
        // item's data. The other cells are written straight into m_rows afterwards, so no entry
        // handler recalculates them and CheckLines meets the text exactly as the case gives it.
        Open(doc, docClass, kind, sign, 1);
        doc.m_docRecord = Doc(kind, sign, "0001");
        doc.LoadFormat();
        doc.ResetRows(int(rows.size()));
        for (int r = 0; r < int(rows.size()); ++r) {
            if (*rows[r].item)
                doc.View().OnItemCodeEntered(false, QString::fromUtf8(rows[r].item), r, doc.FindValueColumn(1));
            for (const Cell& c : rows[r].cells) {
                const int at = doc.FindValueColumn(c.id);
                // This expectation does not stop the test, so the next condition keeps a missing
                // column from being used as an index.
                EXPECT_GE(at, 0) << c.id;
                if (at >= 0)
                    doc.m_rows[r][at] = QString::fromUtf8(c.text);
            }
        }
        QList<int> kinds, sources;
        *row = *column = -2;
        return doc.CheckLines(records, &kinds, &sources, message, row, column);
    }
};

TEST_P(ChLineChecksTest, EachRefusalInItsOrderPointsAtItsCell)
{
    // Rows count from 0 here but from 1 in the messages: the repeated identity is reported at row
    // 1 and its text names 第1行. Blank rows keep their place, so the unknown code below one is also
    // at row 1. The discount limit shuts out 100 itself, while 99.999999 passes.
    struct Case
    {
        const char* what;
        int docClass, kind, sign;
        std::vector<Row> rows;
        // Just a part of the text, looked for with contains.
        const char* message;   // empty: the lines pass
        int row, id;
    } cases[] = {
        {"discount 100", 0, 0, -1, {{"A01", {{20, "1"}, {26, "100"}}}}, "扣率应在0～100之间！", 0, 26},
        {"discount 99.999999", 0, 0, -1, {{"A01", {{20, "1"}, {26, "99.999999"}}}}, "", 0, 0},
        {"nothing", 0, 0, -1, {{"A01", {{20, "0"}}}}, "数量、金额不能全为零！", 0, 20},
        {"a blank row and an unknown code", 0, 0, 1, {{"", {}}, {"ZZ", {{20, "1"}}}}, "代码为“ZZ”的存货不存在！", 1, 1},
        {"identity twice", 0, 0, 1,
         {{"C03", {{9, "B1"}, {10, "20061231"}, {11, "SN1"}, {20, "1"}}},
          {"C03", {{9, "B1"}, {10, "20061231"}, {11, "SN1"}, {20, "1"}}}},
         "的身份号<SN1>与第1行的身份号重复！", 1, 11},
        {"no identity", 0, 0, 1, {{"C03", {{9, "B1"}, {10, "20061231"}, {20, "1"}}}}, "应录入货物的身份号！", 0, 11},
        {"expired", 0, 0, 1, {{"E05", {{10, "20040101"}, {20, "1"}}}}, ">,已过期！", 0, 10},
        {"a bad expiry", 0, 0, 1, {{"E05", {{10, "20041301"}, {20, "1"}}}}, ">不正确！", 0, 10},
        {"a big unit without factor", 0, 0, 1, {{"D04", {{5, "盒"}, {20, "1"}}}}, "计量单位不正确！", 0, 5},
        {"counted 10, book 7", 1, 6, 1, {{"A01", {{40, "10"}, {41, "7"}}}}, "", 0, 0},
    };
    for (const Case& c : cases) {
        CCheckedList doc;
        QString message;
        int row = -2, column = -2;
        CStockDocEngineArray records;
        const int result = Check(doc, c.docClass, c.kind, c.sign, c.rows, &message, &row, &column, &records);
        if (!*c.message) {
            EXPECT_EQ(result, 1) << c.what << " " << qPrintable(message);
            // A passing case has no cell to point at, so its row and id are not compared.
            continue;
        }
        EXPECT_EQ(result, 0) << c.what;
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.message))) << c.what << " " << qPrintable(message);
        EXPECT_EQ(row, c.row) << c.what;
        EXPECT_EQ(column, doc.FindValueColumn(c.id)) << c.what;
    }
}

TEST_P(ChLineChecksTest, PassingLinesBecomeRecordsOfTheDocument)
{
    // The same date, 20040101, is refused for E05 in the test above, where this grant is not made.
    GrantRights({"0702", "0787"});
    CCheckedList doc;
    QString message;
    int row = 0, column = 0;
    CStockDocEngineArray records;
    // With right 87 an old expiry passes; blank rows are left out.
    ASSERT_EQ(Check(doc, 0, 0, 1, {{"E05", {{10, "20040101"}, {20, "2"}}}, {"", {}}, {"A01", {{20, "3"}}}}, &message,
                    &row, &column, &records),
              1)
        << qPrintable(message);
    // Three rows went in and the middle one was blank, so records[1] comes from the third row.
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0].KNO, QStringLiteral("E05"));
    EXPECT_EQ(records[0].QNO, QStringLiteral("20040101"));
    EXPECT_EQ(records[1].T, QStringLiteral("20050305")) << "the header copied in";
    EXPECT_EQ(records[1].CHZ, QStringLiteral("1"));
    EXPECT_FALSE(records[1].MRY.isEmpty()) << "the default summary";

    CCheckedList order;
    ASSERT_EQ(Check(order, 1, 6, 1, {{"A01", {{40, "10"}, {41, "7"}}}}, &message, &row, &column, &records), 1);
    ASSERT_EQ(records.size(), 1);
    // Counted 10 less book 7 gives 3. The array still held two records from the first check, so
    // its size of 1 also shows that CheckLines does not append to old contents.
    EXPECT_DOUBLE_EQ(records[0].NU, 3);

    // A transfer-in takes its transfer-out's lines, whatever its rows show.
    CStockDocEngineArray out;
    for (int rn : {1, 2}) {
        CStockDocEngine l = Doc(3, -1, "0007");
        l.FNO = QStringLiteral("02");
        l.RN = rn;
        l.KNO = rn == 1 ? QStringLiteral("A01") : QStringLiteral("B02");
        l.NU = rn;
        out.append(l);
    }
    // The transfer-out has to be in the database before the check, since the transfer-in names it
    // just by the key in m_sourceRecord.
    ASSERT_TRUE(CStockDocEngine::InsertRecords(Db(), 0, false, out));
    CCheckedList transferIn;
    Open(transferIn, 0, 3, 1, 1);
    transferIn.m_docRecord = Doc(3, 1, "0001");
    transferIn.m_sourceRecord = KeyOf(out.first());
    transferIn.LoadFormat();
    // One blank row, yet two records are expected, so they cannot have come from the grid.
    transferIn.ResetRows(1);
    QList<int> kinds, sources;
    ASSERT_EQ(transferIn.CheckLines(&records, &kinds, &sources, &message), 1) << qPrintable(message);
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[1].KNO, QStringLiteral("B02"));
    EXPECT_EQ(records[1].F, 1) << "on the transfer-in's side";
    EXPECT_EQ(records[1].DH, QStringLiteral("0001"));
}

KX_INSTANTIATE_BACKENDS(ChLineChecksTest);
