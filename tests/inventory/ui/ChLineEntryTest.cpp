// A stock document line brought into line with a committed cell: amounts and taxes in cents
// after a quantity, price, amount or discount, the item and its taxes after a code, and the
// expiry of a batch.

#include "ChDoc.h"
#include "ChMxbFixture.h"
#include "ChView.h"

#include <memory>
#include "KxNumber.h"

#include <cmath>

namespace {

// An entry form showing every money and stocktaking column.
class CAllMoneyList : public CChDoc
{
public:
    // Set at construction, before Open and LoadFormat make use of the document.
    CAllMoneyList() { m_nListMode = 1; }
    // Drops the view while the document it was given is still whole.
    ~CAllMoneyList() override { view.reset(); }
    // The entry view the committed cells go through.
    CChView& View()
    {
        if (!view) {
            view = std::make_unique<CChView>();
            view->SetDocument(this);
        }
        return *view;
    }
    std::unique_ptr<CChView> view;
    void MakeDefaultColumns(CFormDefinition& definition) override
    {
        CChMxbDoc::MakeDefaultColumns(definition);
        // Adds 100 to the types 9, 10, 20 to 28, 40 and 41 after the base has made its columns.
        // Types from 100 up are left alone, so none is shifted twice, and the tests still look
        // columns up by the plain number.
        for (CFormItem& c : definition.aColumns)
            if (c.nType < 100 && ((c.nType >= 20 && c.nType <= 28) || c.nType == 40 || c.nType == 41 || c.nType == 9
                                  || c.nType == 10))
                c.nType += 100;
    }
};

} // namespace

class ChLineEntryTest : public ChMxbTest
{
protected:
    void SetUp() override
    {
        ChMxbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The two items differ in their rates, 17 and 13, so replacing one by the other must
        // change the tax on an unchanged amount.
        ASSERT_TRUE(Db()->Execute(QStringLiteral(
            "Insert Into CH(KNO,NA,DW,DWN,NUDOT,DJDOT,TaxRate,TaxsRate,Ben,HS,CHZ) Values "
            "('T17','电扇','台',1,2,2,17,17,'0','0','1'),('T13','米','斤',1,2,2,13,13,'0','3','1')")));
    }
    // A one-line document of the type with the item typed into its code cell.
    void Start(CAllMoneyList& doc, int docClass, int kind, int sign, bool costWithTax, bool salesWithTax,
               const char* item = "T17")
    {
        Open(doc, docClass, kind, sign, 1);
        // The switches are set on both sides of LoadFormat: before it so that loading sees the
        // case's values, and after it so that they hold whatever loading did to them.
        doc.m_bSwitches[CChMxbDoc::CostInclTax] = costWithTax;
        doc.m_bSwitches[CChMxbDoc::SalesInclTax] = salesWithTax;
        doc.LoadFormat();
        doc.m_bSwitches[CChMxbDoc::CostInclTax] = costWithTax;
        doc.m_bSwitches[CChMxbDoc::SalesInclTax] = salesWithTax;
        doc.ResetRows(1);
        doc.View().OnItemCodeEntered(false, QString::fromLatin1(item), 0, doc.FindValueColumn(1));
    }
    // Goes through the view's handler rather than writing the cell, so the dependent amounts are
    // worked out as they are for typed input. The assertion leaves just this helper, not the
    // calling test.
    static void Type(CAllMoneyList& doc, int id, const char* text)
    {
        const int column = doc.FindValueColumn(id);
        ASSERT_GE(column, 0) << id;
        doc.View().OnQuantityOrAmountEntered(QString::fromLatin1(text), 0, column);
    }
    // Reads row 0 back as a record, which can differ from the text in the cells; the item and
    // flags that ReadRow also fills are dropped.
    static CStockDocEngine Line(const CAllMoneyList& doc)
    {
        CCh item;
        CStockDocEngine line;
        unsigned flags = 0;
        doc.ReadRow(0, item, line, flags);
        return line;
    }
};

TEST_P(ChLineEntryTest, AmountsAndTaxesInCents)
{
    // At 17 %, 10 × 11.70 = 117 holds 117 × 17 / 117 = 17 of tax, and 100 typed without tax
    // becomes 117. With a discount of 20 %, gross 100 gives net 80, and net 80 gives back 80 / 0.8
    // = 100; the tax is 80 × 17 / 117 = 11.62. A count of 95 against 100 gives -5.
    struct Case
    {
        const char* what;
        int docClass, kind, sign;
        bool taxed, costWithTax, salesWithTax;
        // Entered in this order: the discount comes before the amount, so the amount's handler
        // already finds the rate.
        std::vector<std::pair<int, const char*>> typed;
        double nu, my, tax, mym, mys, taxs;
    } cases[] = {
        {"10 at 11.70 with tax", 0, 0, 1, true, true, true, {{20, "10"}, {21, "11.70"}}, 10, 117, 17, 0, 0, 0},
        {"100 without tax", 0, 0, 1, true, false, true, {{22, "100"}}, 0, 117, 17, 0, 0, 0},
        {"no tax for a small taxpayer", 0, 0, 1, false, true, true, {{20, "10"}, {21, "11.70"}}, 10, 117, 0, 0, 0, 0},
        {"a product receipt", 0, 1, 1, true, true, true, {{20, "10"}, {21, "11.70"}}, 10, 117, 0, 0, 0, 0},
        {"gross 100 at 20 %", 0, 0, -1, true, true, true, {{26, "20"}, {25, "100"}}, 0, 0, 0, 100, 80, 11.62},
        {"net 80 at 20 %", 0, 0, -1, true, true, true, {{26, "20"}, {27, "80"}}, 0, 0, 0, 100, 80, 11.62},
        {"net 100 without tax", 0, 0, -1, true, true, false, {{27, "100"}}, 0, 0, 0, 117, 117, 17},
        {"10 at 11.70 sold", 0, 0, -1, true, true, true, {{20, "10"}, {24, "11.70"}}, 10, 0, 0, 117, 117, 17},
        {"counted 95, book 100", 1, 6, 1, true, true, true, {{40, "95"}, {41, "100"}}, -5, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Set before the document is opened, so the whole entry runs under the case's tax status.
        ChangeParam(0, c.taxed ? 1 : 0);
        CAllMoneyList doc;
        Start(doc, c.docClass, c.kind, c.sign, c.costWithTax, c.salesWithTax);
        for (const auto& [id, text] : c.typed)
            Type(doc, id, text);
        const CStockDocEngine l = Line(doc);
        EXPECT_DOUBLE_EQ(l.NU, c.nu) << c.what;
        EXPECT_DOUBLE_EQ(l.MY, c.my) << c.what;
        EXPECT_DOUBLE_EQ(l.TAX, c.tax) << c.what;
        EXPECT_DOUBLE_EQ(l.MYM, c.mym) << c.what;
        EXPECT_DOUBLE_EQ(l.MYS, c.mys) << c.what;
        EXPECT_DOUBLE_EQ(l.TAXS, c.taxs) << c.what;
        // The record holds 117 with tax, but the cell must keep the 100 that was typed.
        if (!c.costWithTax) {
            EXPECT_EQ(doc.m_rows[0][doc.FindValueColumn(22)], QStringLiteral("100")) << "the cell still shows 100";
        }
    }

    // A rate of 100 gives nothing to sell and divides by nothing.
    ChangeParam(0, 1);
    CAllMoneyList sale;
    Start(sale, 0, 0, -1, true, true);
    // Gross 50 at a rate of 100 leaves net 0. Typing net 0 then asks for the way back, 0 / (1 -
    // 1), which would be NaN without a guard and would spread into the other amounts.
    Type(sale, 25, "50");
    Type(sale, 26, "100");
    EXPECT_DOUBLE_EQ(Line(sale).MYS, 0);
    Type(sale, 27, "0");
    EXPECT_TRUE(std::isfinite(Line(sale).MYM));
    EXPECT_DOUBLE_EQ(Line(sale).TAXS, 0);
}

TEST_P(ChLineEntryTest, ItemsAndBatchesFillTheLine)
{
    ChangeParam(0, 1);
    // A stored line of batch B7 with two expiry dates.
    CStockDocEngineArray stored;
    // Two documents, so that both lines can carry RN 1 for the same batch.
    const char* const numbers[] = {"0001", "0002"};
    const char* const expiries[] = {"20060101", "20061231"};
    for (int i = 0; i < 2; ++i) {
        const char* expiry = expiries[i];
        CStockDocEngine l = Doc(0, 1, numbers[i]);
        l.KNO = QStringLiteral("T13");
        l.PNO = QStringLiteral("B7");
        l.QNO = QString::fromLatin1(expiry);
        l.RN = 1;
        stored.append(l);
    }
    ASSERT_TRUE(CStockDocEngine::InsertRecords(Db(), 0, false, stored));

    CAllMoneyList doc;
    Start(doc, 0, 0, 1, true, true);
    Type(doc, 22, "117");
    // 117 × 17 / 117 = 17.
    EXPECT_DOUBLE_EQ(Line(doc).TAX, 17);
    // Another item with another rate takes its tax; the batch columns now apply.
    EXPECT_TRUE(doc.View().OnItemCodeEntered(false, QStringLiteral("T13"), 0, doc.FindValueColumn(1)));
    // The amount stays at 117 and the tax is worked out again: 117 × 13 / 113 = 13.46.
    EXPECT_DOUBLE_EQ(Line(doc).TAX, 13.46);
    ASSERT_TRUE(doc.View().OnBatchEntered(QStringLiteral("B7"), 0, doc.FindValueColumn(9)));
    EXPECT_EQ(Line(doc).QNO, QStringLiteral("20061231")) << "the batch's latest expiry";
    // An unknown code stays in the cell, marked, without the item's data.
    doc.View().OnItemCodeEntered(false, QStringLiteral("ZZ"), 0, doc.FindValueColumn(1));
    const int code = doc.FindValueColumn(1);
    EXPECT_EQ(doc.m_rows[0][code], QStringLiteral("ZZ"));
    // The flags of a row are a string with one character per column, and u'1' at the code's
    // position marks the bad cell.
    EXPECT_EQ(doc.m_rowFlags[0].at(code), u'1');
    // The hidden text keeps its fields apart by newlines, so one at the very start means that the
    // first field is empty.
    EXPECT_TRUE(doc.HiddenCell(0, 0).startsWith(u'\n')) << "no name";
}

KX_INSTANTIATE_BACKENDS(ChLineEntryTest);
