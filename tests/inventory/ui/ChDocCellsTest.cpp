// The choices of the stock document's line cells, asked for with F2 or Enter as a user does:
// the catalogue from the item code, the identity numbers in use, the sale prices, the cost of
// a stocktaking line from the stock, and a tax worked out again once emptied.

#include "ChCatalogueDialogs.h"
#include "ChDoc.h"
#include "ChMxbFixture.h"
#include "ChView.h"
#include "ChxjRecord.h"
#include "KxNumber.h"
#include "KxPrompt.h"
#include "PrintSettings.h"
#include "UiTestSupport.h"

#include <QTest>

#include <memory>

namespace {

// An entry form showing batches, identity numbers and every money column.
class CCellsDoc : public CChDoc
{
public:
    ~CCellsDoc() override { view.reset(); }
    CChView& View()
    {
        if (!view) {
            view = std::make_unique<CChView>();
            view->SetDocument(this);
        }
        return *view;
    }
    void MakeDefaultColumns(CFormDefinition& definition) override
    {
        CChDoc::MakeDefaultColumns(definition);
        for (CFormItem& c : definition.aColumns)
            if (c.nType < 100 && ((c.nType >= 20 && c.nType <= 28) || c.nType == 9 || c.nType == 11))
                c.nType += 100;
    }
    std::unique_ptr<CChView> view;
};

QStringList Entries(CChView& view)
{
    QStringList out;
    if (view.Choices() && view.IsChoiceListVisible())
        for (int i = 0; i < view.Choices()->count(); ++i)
            out.append(view.Choices()->item(i)->text());
    return out;
}

} // namespace

class ChDocCellsTest : public ChMxbTest
{
protected:
    void SetUp() override
    {
        ChMxbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(CPrintSettings::EnsureFontTable(Db()));
        ASSERT_TRUE(CPrintSettings::EnsurePageSetTable(Db()));
        ASSERT_TRUE(CPrintSettings::EnsureFieldWidthTable(Db()));
        AddItems();
        ASSERT_TRUE(Db()->Execute(QStringLiteral(
            "Insert Into CH(KNO,NA,DW,DWN,NUDOT,DJDOT,TaxRate,TaxsRate,Ben,HS,CHZ) Values "
            "('T17','电扇','台',1,2,2,17,17,'0','0','1')")));
    }
    // A new document of the type with one empty line, shown offscreen and open to entry.
    void OpenNew(CCellsDoc& doc, int docClass, int kind, int sign)
    {
        Open(doc, docClass, kind, sign, 1);
        doc.m_nTemplate = 150;
        doc.m_nOpenMode = 0;
        // Amounts include their taxes.
        for (int pass = 0; pass < 2; ++pass) {
            doc.m_bSwitches[CChMxbDoc::CostInclTax] = 1;
            doc.m_bSwitches[CChMxbDoc::SalesInclTax] = 1;
            if (pass == 0)
                doc.LoadFormat();
        }
        doc.FetchRecords();
        doc.InitNewRows();
        doc.m_docRecord.OPR[1] = QStringLiteral("101");
        doc.ExchangeAllNotes(1);
        CChView& view = doc.View();
        view.m_bEditable = 1;
        view.resize(1000, 500);
        view.OnInitialUpdate();
        view.m_bEditable = 1;
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    static int Column(CCellsDoc& doc, int id)
    {
        const int column = doc.FindValueColumn(id);
        EXPECT_GE(column, 0) << id;
        return column;
    }
    // The text committed into a line cell as if typed.
    static void Enter(CCellsDoc& doc, int id, const QString& text)
    {
        const int column = Column(doc, id);
        doc.SetCellText(0, column, QStringLiteral("TEXT"), text);
        doc.View().OnCellChanged(text, 0, column, QStringLiteral("TEXT"));
    }
    static void Press(CCellsDoc& doc, int id, Qt::Key key)
    {
        CChView& view = doc.View();
        view.HideCellChoices(true);
        view.SetCurrentCell(0, Column(doc, id), QStringLiteral("TEXT"));
        QTest::keyClick(&view, key);
    }
    static CStockDocEngine Line(const CCellsDoc& doc)
    {
        CCh item;
        CStockDocEngine line;
        unsigned flags = 0;
        doc.ReadRow(0, item, line, flags);
        return line;
    }
};

// Enter on a code the catalogue does not know opens it and keeps the cursor; the chosen item
// fills the line. F2 on a known code opens it too, and cancelling changes nothing; Enter on a
// known code opens nothing.
TEST_P(ChDocCellsTest, TheItemCodeCellOpensTheCatalogue)
{
    CCellsDoc doc;
    OpenNew(doc, 0, 0, 1);
    if (HasFatalFailure())
        return;
    CChView& view = doc.View();
    const int code = Column(doc, 1);
    doc.SetCellText(0, code, QStringLiteral("TEXT"), QStringLiteral("ZZ"));
    bool shown = false;
    KxTest::WhenModalShown([&shown](QWidget* w) {
        auto* dlg = qobject_cast<CChDlg*>(w);
        ASSERT_NE(dlg, nullptr);
        shown = true;
        dlg->GetList()->SelectRow(1);
        KxTest::SaveScreenshot(w, QStringLiteral("inventory_document_item_catalogue"));
        KxTest::ClickControl(w, 1411);
    });
    Press(doc, 1, Qt::Key_Return);
    EXPECT_TRUE(shown);
    EXPECT_EQ(doc.m_rows[0][code], QStringLiteral("B02"));
    EXPECT_TRUE(doc.HiddenCell(0, 0).contains(QStringLiteral("梨"))) << qPrintable(doc.HiddenCell(0, 0));
    EXPECT_EQ(view.m_cur.nColumn, code) << "the cursor stays";
    EXPECT_TRUE(view.m_bModified);

    shown = false;
    KxTest::WhenModalShown([&shown](QWidget* w) {
        shown = true;
        KxTest::ClickControl(w, IDCANCEL);
    });
    Press(doc, 1, Qt::Key_F2);
    EXPECT_TRUE(shown);
    EXPECT_EQ(doc.m_rows[0][code], QStringLiteral("B02"));

    KxTest::SaveScreenshot(&view, QStringLiteral("inventory_document_item_chosen"));
    // A known code: Enter is an ordinary Enter and moves on.
    Press(doc, 1, Qt::Key_Return);
    EXPECT_NE(view.m_cur.nColumn, code);
    EXPECT_EQ(doc.m_rows[0][code], QStringLiteral("B02"));
}

// The identity numbers of the stored lines, narrowed by the line's item, its batch and the
// typed text; without either, one typed character lists nothing.
TEST_P(ChDocCellsTest, TheIdentityListFollowsItemBatchAndText)
{
    CStockDocEngineArray stored;
    const struct
    {
        const char* item;
        const char* batch;
        const char* identity;
    } rows[] = {{"A01", "P1", "SN11"}, {"A01", "P2", "SN12"}, {"C03", "P1", "X21"}, {"C03", "", "X22"}};
    int rn = 0;
    for (const auto& r : rows) {
        CStockDocEngine l = Doc(0, 1, "0001");
        l.RN = ++rn;
        l.KNO = QString::fromLatin1(r.item);
        l.PNO = QString::fromLatin1(r.batch);
        l.MNO = QString::fromLatin1(r.identity);
        l.NU = 1;
        stored.append(l);
    }
    ASSERT_TRUE(CStockDocEngine::InsertRecords(Db(), 0, false, stored));

    CCellsDoc doc;
    OpenNew(doc, 0, 0, -1);
    if (HasFatalFailure())
        return;
    const struct Case
    {
        const char* item;
        const char* batch;
        const char* typed;
        const char* listed; // null: no list
    } cases[] = {
        {"", "", "1", nullptr},
        {"", "", "", nullptr},
        {"", "", "SN", "SN11,SN12"},
        {"", "", "2", nullptr},
        {"", "", "X2", "X21,X22"},
        {"", "", "N_", nullptr}, // a wildcard typed is a character like any other
        {"C03", "", "", "X21,X22"},
        {"", "P1", "", "SN11,X21"},
        {"A01", "P1", "", "SN11"},
        {"A01", "", "2", "SN12"},
    };
    const int identity = Column(doc, 11);
    for (const Case& c : cases) {
        doc.ResetRows(1);
        doc.SetCellText(0, Column(doc, 1), QStringLiteral("TEXT"), QString::fromLatin1(c.item));
        doc.SetCellText(0, Column(doc, 9), QStringLiteral("TEXT"), QString::fromLatin1(c.batch));
        doc.SetCellText(0, identity, QStringLiteral("TEXT"), QString::fromLatin1(c.typed));
        Press(doc, 11, Qt::Key_F2);
        const QStringList entries = Entries(doc.View());
        if (!c.listed)
            EXPECT_TRUE(entries.isEmpty()) << c.item << "/" << c.batch << "/" << c.typed;
        else
            EXPECT_EQ(entries.join(u','), QString::fromLatin1(c.listed)) << c.item << "/" << c.batch << "/" << c.typed;
    }
    KxTest::SaveScreenshot(&doc.View(), QStringLiteral("inventory_document_identity_list"));
}

// The sale price list: the item's list price by kind, then, with right "84", its recent sale
// prices with their dates; the entry chosen stores the price after its last blank.
TEST_P(ChDocCellsTest, TheSalePriceListOffersListAndRecentPrices)
{
    ASSERT_TRUE(CChxjRecord::CreateTable(Db(), 0));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into Chx(KNO,NA) Values ('1','零售价')")));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into Chxj(KNO,CHZ,CHD,DW,T,CHX,PR,OPR0,OPR1) "
                                             "Values ('B02','1','','0','20050101','1',12,'101','')")));
    CStockDocEngine sold = Doc(0, -1, "0009", "20050301");
    sold.RN = 1;
    sold.KNO = QStringLiteral("B02");
    sold.NU = 2;
    sold.MYS = 23;
    ASSERT_TRUE(CStockDocEngine::InsertRecords(Db(), 0, false, {sold}));

    for (const bool free : {false, true}) {
        SCOPED_TRACE(free ? "right 84" : "without right 84");
        GrantStockRights();
        if (free)
            GrantRights({"0702", "0710", "0711", "0712", "0713", "0714", "0715", "0716", "0717", "0720", "0721",
                         "0740", "0741", "0742", "0743", "0744", "0745", "0746", "0750", "0751", "0739", "0784"});
        CCellsDoc doc;
        OpenNew(doc, 0, 0, -1);
        if (HasFatalFailure())
            return;
        Enter(doc, 1, QStringLiteral("B02"));
        Enter(doc, 20, QStringLiteral("2"));
        Press(doc, 24, Qt::Key_F2);
        QStringList expected{QStringLiteral("零售价  12")};
        if (free)
            expected.append(QStringLiteral("20050301  11.5"));
        EXPECT_EQ(Entries(doc.View()), expected);
        if (free)
            KxTest::SaveScreenshot(&doc.View(), QStringLiteral("inventory_document_sale_prices"));
        // The last entry chosen with Enter.
        QTest::keyClick(&doc.View(), Qt::Key_End);
        doc.View().Choices()->setCurrentRow(int(expected.size()) - 1);
        QTest::keyClick(&doc.View(), Qt::Key_Return);
        EXPECT_EQ(TextToDouble(doc.m_rows[0][Column(doc, 24)]), free ? 11.5 : 12);
        EXPECT_DOUBLE_EQ(Line(doc).MYM, free ? 23 : 24);
    }
    // An entry without a blank stores nothing.
    QString text = QStringLiteral("12");
    CCellsDoc doc;
    OpenNew(doc, 0, 0, -1);
    doc.View().SetCurrentCell(0, Column(doc, 24), QStringLiteral("TEXT"));
    EXPECT_FALSE(doc.View().AcceptChoice(0, text));
}

// A loss line asking for its cost takes the stock's cost of its quantity; with no stock
// quantity it gets none rather than a division by zero.
TEST_P(ChDocCellsTest, AStocktakingLineTakesItsCostFromTheStock)
{
    CStockDocEngine bought = Doc(0, 1, "0001");
    bought.RN = 1;
    bought.KNO = QStringLiteral("B02");
    bought.NU = 10;
    bought.MY = 100;
    bought.TAX = 17;
    ASSERT_TRUE(CStockDocEngine::InsertRecords(Db(), 0, false, {bought}));
    const struct Case
    {
        const char* item;
        const char* quantity;
        double my, tax;
    } cases[] = {{"B02", "4", 40, 6.8}, {"B02", "3", 30, 5.1}, {"A01", "4", 0, 0}};
    for (const Case& c : cases) {
        CCellsDoc doc;
        OpenNew(doc, 0, 6, -1);
        if (HasFatalFailure())
            return;
        doc.m_docRecord.LNO = bought.LNO;
        Enter(doc, 1, QString::fromLatin1(c.item));
        Enter(doc, 20, QString::fromLatin1(c.quantity));
        doc.SetCellText(0, Column(doc, 21), QStringLiteral("TEXT"), QString());
        doc.View().SetModified(false);
        Press(doc, 21, Qt::Key_F2);
        const CStockDocEngine line = Line(doc);
        EXPECT_DOUBLE_EQ(line.MY, c.my) << c.item << " " << c.quantity;
        EXPECT_DOUBLE_EQ(line.TAX, c.tax) << c.item << " " << c.quantity;
        EXPECT_TRUE(doc.View().m_bModified);
    }
}

// An emptied tax cell is worked out again from its amount when asked for (F2); Enter asks
// nothing of it.
TEST_P(ChDocCellsTest, AnEmptiedTaxIsWorkedOutAgain)
{
    const struct Case
    {
        int sign, amount, tax;
    } cases[] = {{1, 22, 23}, {-1, 27, 28}};
    ChangeParam(0, 1);
    for (const Case& c : cases) {
        CCellsDoc doc;
        OpenNew(doc, 0, 0, c.sign);
        if (HasFatalFailure())
            return;
        Enter(doc, 1, QStringLiteral("T17"));
        Enter(doc, 20, QStringLiteral("10"));
        Enter(doc, c.amount, QStringLiteral("117"));
        const int tax = Column(doc, c.tax);
        ASSERT_EQ(TextToDouble(doc.m_rows[0][tax]), 17) << c.tax << qPrintable(doc.m_rows[0].join(u'|'));
        doc.SetCellText(0, tax, QStringLiteral("TEXT"), QString());
        doc.View().SetModified(false);
        int handled = 0;
        QSize size;
        EXPECT_FALSE(doc.View().GetCellChoices(1, handled, size, 0, tax, QStringLiteral("TEXT")));
        EXPECT_TRUE(doc.m_rows[0][tax].isEmpty()) << "not on Enter";
        Press(doc, c.tax, Qt::Key_F2);
        EXPECT_EQ(TextToDouble(doc.m_rows[0][tax]), 17) << c.tax << qPrintable(doc.m_rows[0].join(u'|'));
        EXPECT_TRUE(doc.View().m_bModified);
    }
}

KX_INSTANTIATE_BACKENDS(ChDocCellsTest);
