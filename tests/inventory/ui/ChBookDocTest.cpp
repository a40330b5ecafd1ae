// The item detail ledger opened by link on every back end: the page of the linked item with
// its opening row, movements and totals, the period by the link's year, the 入库/出库 headings,
// the print variables, quantities in big units, and 查单据 only on document lines of this
// year that are not settlements.

#include "StockDocFixture.h"

#include "ChBookDoc.h"
#include "ChCatalogue.h"
#include "KxDocTemplate.h"
#include "SystemTables.h"
#include "UiTestSupport.h"

#include <QApplication>
#include <QTest>

// Writes a few stock lines to the test database, opens the item ledger on them through a link and
// compares the text it would display. Item and Line fill the tables, Open builds the document and
// follows the link, Load reads and lays out the page, and Rows flattens it to strings, in that
// order. The document opener is replaced while a test runs, so 查单据 merely adds a string to opened.
// The view points at the document and the document at docTemplate, so they have to be destroyed in
// that order.
class ChBookDocTest : public StockDocTest
{
protected:
    void PrepareDatabase() override
    {
        StockDocTest::PrepareDatabase();
        ASSERT_TRUE(CSystemTables::CreateTables(Db()));
        CreateModuleTables();
        // The book's chart of accounts, whose auxiliary groups every account book reads.
        ASSERT_TRUE(Db()->Execute(QStringLiteral(
            "Create Table CWPRG11(F Int,KNO Char(30),FNO Char(30),NA Char(60),LB Char(10),NU Char(10),WB Char(10),"
            "HNO Char(10),CK Char(30),ADR Char(60),NT Char(60),HDO Char(14))")));
    }
    void SetUp() override
    {
        StockDocTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The lambda holds this, so the previous opener, handed back here, must be restored before
        // the fixture is gone.
        m_previous = CCwBookView::SetDocumentOpener([this](int t, int form, const QStringList& parameters) {
            opened.append(QStringLiteral("%1/%2:%3").arg(t).arg(form).arg(parameters.join(u',')));
            return true;
        });
        // Tells TearDown that the opener was really replaced. After a skipped or failed base SetUp
        // it would otherwise install the empty m_previous.
        m_ready = true;
    }
    void TearDown() override
    {
        view.reset();
        doc.reset();
        if (m_ready)
            CCwBookView::SetDocumentOpener(m_previous);
        StockDocTest::TearDown();
    }
    void Item(const char* code, const char* name, double factor)
    {
        CCh item;
        item.CodeValue() = QString::fromLatin1(code);
        item.NameValue() = QString::fromUtf8(name);
        item.TextValue(CCh::kUnit) = QStringLiteral("个");
        // A factor of 0 leaves the big unit empty, for an item counted in 个 alone.
        item.TextValue(CCh::kBigUnit) = factor > 0 ? QStringLiteral("箱") : QString();
        item.TextValue(CCh::kClass) = QStringLiteral("0");
        item.NumValue(CCh::kFactor) = factor;
        item.IntValue(CCh::kQtyDecimals) = 0;
        item.IntValue(CCh::kPriceDecimals) = 2;
        ASSERT_TRUE(item.InsertRecord(Db(), 0));
    }
    void Line(int kind, int sign, const char* dh, const char* date, double nu, double my)
    {
        CStockDocEngine l = Doc(kind, sign, dh, date);
        l.KNO = QStringLiteral("C");
        l.NU = nu;
        l.MY = my;
        l.RN = 1;
        // A failed ASSERT leaves only this helper; the test itself goes on without the line.
        ASSERT_TRUE(CStockDocEngine::InsertRecords(Db(), 0, false, {l}));
    }
    void Open(const QStringList& link)
    {
        // A view still showing the document being replaced would remove itself from it later.
        view.reset();
        doc = std::make_unique<CChBookDoc>();
        doc->m_pTemplate = &docTemplate;
        doc->m_nTemplate = 154;
        doc->m_entry.nForm = 0;
        doc->m_nModule = 7;
        doc->m_pDb = Db();
        doc->InitDocument();
        // Kept for the test, which stops on false before it calls Load.
        opens = doc->OpenWithParameters(link);
    }
    void Load()
    {
        doc->BeforeLoad();
        doc->LoadFormat();
        doc->LoadData();
        doc->Rebuild();
        doc->SetModulePrintVariables();
    }
    // Gives one string per row, the summary followed by the in, out and balance columns. A receipt
    // of one box after an opening of 30 ends in 1/0||3/6, where the empty middle part is the out
    // column.
    QStringList Rows() const
    {
        QStringList out;
        const int summary = doc->FindValueColumn(5);
        for (int r = 0; r < doc->m_rows.size(); ++r) {
            // Rows with no kind in their hidden cell are left out, so an index into the result is
            // not an index into m_rows.
            if (doc->HiddenCell(r, CCwBookDoc::CELL_KIND).isEmpty())
                continue;
            QStringList cells;
            for (int id : {10, 15, 20})
                cells.append(doc->m_rows[r].value(doc->FindValueColumn(id)));
            out.append(doc->m_rows[r].value(summary).trimmed() + QStringLiteral(": ") + cells.join(u'|'));
        }
        return out;
    }

    // Declared before doc, which keeps its address, so that it is destroyed later. For the same
    // reason view comes after doc.
    CKxDocTemplate docTemplate{313, nullptr, nullptr, 154, false};
    std::unique_ptr<CChBookDoc> doc;
    std::unique_ptr<CChBookView> view;
    QStringList opened;
    bool opens = false;

private:
    CCwBookView::DocumentOpener m_previous;
    bool m_ready = false;
};

TEST_P(ChBookDocTest, TheLinkedItemsPageInBigUnits)
{
    GrantRights({"0702", "0739", "0710", "0738", "0750", "0751"});
    Item("C", "铅笔", 12);
    // Kind -1 without a document number is the opening balance, 30 pieces for 90.
    Line(-1, 1, "", "20050101", 30, 90);
    Line(0, 1, "0001", "20050310", 12, 36);
    Line(0, -1, "0002", "20050320", 5, 15);
    // A settlement with neither quantity nor amount leaves the balance at 37; it is here to show
    // that 查单据 stays off on such a row.
    Line(7, 1, "0003", "20050321", 0, 0);

    Open({QStringLiteral("20050331"), QString(), QString(), QStringLiteral("C"), QString(), QString(), QString()});
    EXPECT_FALSE(CChBookDoc().OpenWithParameters({QStringLiteral("2005")})) << "a link of another length";
    ASSERT_TRUE(opens);
    EXPECT_EQ(doc->m_bPeriodGiven, 1) << "the open year";
    Load();
    const QStringList rows = Rows();
    ASSERT_GE(rows.size(), 3) << rows.join(u';').toStdString();
    EXPECT_TRUE(rows[0].endsWith(QStringLiteral("||2/6"))) << rows[0].toStdString();   // opening 30 = 2 boxes 6
    // 30 + 12 = 42 pieces, which is 3 boxes of 12 and 6 over.
    EXPECT_TRUE(rows.join(u';').contains(QStringLiteral("1/0||3/6"))) << rows.join(u';').toStdString();
    // 42 - 5 = 37 pieces, 3 boxes and 1 over. The issue is less than a box and still shows its
    // zero, 0/5.
    EXPECT_TRUE(rows.join(u';').contains(QStringLiteral("|0/5|3/1"))) << rows.join(u';').toStdString();
    QStringList headings;
    // Spaces are removed first, so that a heading padded between its characters still matches.
    for (const CFormItem& b : doc->m_def.aBlocks)
        headings.append(QString(b.sFormula).remove(u' '));
    EXPECT_TRUE(headings.contains(QStringLiteral("入库")) && headings.contains(QStringLiteral("出库")))
        << headings.join(u',').toStdString();
    EXPECT_FALSE(headings.join(u',').contains(QStringLiteral("借")));
    EXPECT_EQ(doc->GetPrintVariable(QStringLiteral("#ch_kna")), QStringLiteral("铅笔"));
    EXPECT_EQ(doc->GetPrintVariable(QStringLiteral("#ch_dw")), QStringLiteral("箱/个"));
    EXPECT_TRUE(doc->GetPrintVariable(QStringLiteral("#book_time")).isEmpty()) << "months 01 to 12";

    view = std::make_unique<CChBookView>();
    view->SetDocument(doc.get());
    view->resize(1100, 360);
    view->OnInitialUpdate();
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    KxTest::Pump();
    KxTest::SaveScreenshot(view.get(), QStringLiteral("inventory_item_ledger"));
    // 查单据: the sale opens its document; the settlement and the opening row do not.
    QStringList enabled;
    for (int r = 0; r < doc->m_rows.size(); ++r) {
        view->SetCurrentCell(r, 0, QStringLiteral("TEXT"));
        if (view->IsCommandEnabled(43044))
            enabled.append(doc->HiddenCell(r, CCwBookDoc::CELL_NUMBER));
    }
    // The two rows are receipt 0001 and issue 0002.
    EXPECT_EQ(enabled.size(), 2) << enabled.join(u',').toStdString();
    view->SetCurrentCell(int(doc->m_rows.size()), 0, QStringLiteral("TEXT"));
    // Finds the issue by its hidden cells (kind 0, business kind 0, sign -1), so the test does not
    // depend on where the other rows fall.
    for (int r = 0; r < doc->m_rows.size(); ++r) {
        if (doc->HiddenCell(r, CCwBookDoc::CELL_KIND) == QLatin1String("0")
            && doc->HiddenCell(r, CChBookDoc::CELL_BUSINESS_KIND) == QLatin1String("0")
            && doc->HiddenCell(r, CCwBookDoc::CELL_THIRD) == QLatin1String("-1")) {
            view->SetCurrentCell(r, 0, QStringLiteral("TEXT"));
            view->OnCommand(43044);
        }
    }
    ASSERT_EQ(opened.size(), 1);
    // The opener's lambda writes type/form:parameters. The last part compared joins the month of
    // 20050320 to the document number 0002; only the start is compared, so parameters after it are
    // not checked.
    EXPECT_TRUE(opened[0].startsWith(QStringLiteral("150/0:0,0,-1,200503_0002"))) << opened[0].toStdString();

    // A link two years after the open year leaves the period free; an earlier year keeps 查单据 off.
    Open({QStringLiteral("20070101"), QString(), QString(), QStringLiteral("C"), QString(), QString(), QString()});
    EXPECT_EQ(doc->m_bPeriodGiven, 0);
}

KX_INSTANTIATE_BACKENDS(ChBookDocTest);
