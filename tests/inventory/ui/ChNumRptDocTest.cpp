// The stock-level monitoring report on every back end: the status of a stock against its
// levels at the edges of the tolerance, the levels in force on the report's date, which
// statuses are listed, big-unit cells, the blue level columns, the kept conditions and the
// dialog's refusal without any status, opened offscreen by keys.

#include "StockDocFixture.h"

#include "ChCatalogue.h"
#include "ChNumRptDoc.h"
#include "ChxjRecord.h"
#include "KxDocTemplate.h"
#include "KxLayout.h"
#include "SystemTables.h"
#include "UiTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QTest>

// Items, dated levels and stock lines go into the test database through Item(), Level() and
// Stock(). Make() then builds a report document from a list of conditions, Load() fills and lays
// it out, and Rows() flattens the result into strings to compare. The data must be inserted before
// Load(), but Make() and Load() can be repeated on the same data, as the date cases do. The
// document keeps a pointer to docTemplate, which supplies its conditions and receives them back on
// saving.
class ChNumRptDocTest : public StockDocTest
{
protected:
    void PrepareDatabase() override
    {
        StockDocTest::PrepareDatabase();
        ASSERT_TRUE(CSystemTables::CreateTables(Db()));
        CreateModuleTables();
    }
    void TearDown() override
    {
        // The view points to the document and the document to the database, so they are released
        // in that order before the base class tears down.
        view.reset();
        doc.reset();
        StockDocTest::TearDown();
    }
    // A factor above 0 also gives the item its big unit; with 0 the unit stays empty and
    // quantities print as plain numbers.
    void Item(const char* code, const char* name, double factor = 0)
    {
        CCh item;
        item.CodeValue() = QString::fromLatin1(code);
        item.NameValue() = QString::fromUtf8(name);
        item.TextValue(CCh::kUnit) = QStringLiteral("个");
        item.TextValue(CCh::kBigUnit) = factor > 0 ? QStringLiteral("箱") : QString();
        item.TextValue(CCh::kClass) = QStringLiteral("0");
        item.NumValue(CCh::kFactor) = factor;
        item.IntValue(CCh::kQtyDecimals) = 4;
        ASSERT_TRUE(item.InsertRecord(Db(), 0));
    }
    // Kind 1 is the lower level and kind 2 the upper one, each in force from its date on.
    void Level(const char* item, const char* date, int kind, double value)
    {
        CChxjRecord r;
        r.KNO = QString::fromLatin1(item);
        r.T = QString::fromLatin1(date);
        r.CHX = QString::number(kind);
        r.PR = value;
        ASSERT_TRUE(r.Insert(Db(), 1));
    }
    void Stock(const char* item, double quantity, const char* date = "20050410")
    {
        // The sign of the quantity becomes the direction and NU keeps the magnitude: -3 would be
        // stored as direction -1 with NU 3.
        CStockDocEngine l = Doc(0, quantity >= 0 ? 1 : -1, "0001", date);
        l.KNO = QString::fromLatin1(item);
        l.NU = std::fabs(quantity);
        l.RN = ++m_rn;
        ASSERT_TRUE(CStockDocEngine::InsertRecords(Db(), 0, false, {l}));
    }
    void Make(QStringList modes)
    {
        // The view goes first because it still points to the document replaced below.
        view.reset();
        // The conditions must be in the template before InitDocument(), which takes them over into
        // the document.
        docTemplate.m_openModes = modes;
        doc = std::make_unique<CChNumRptDoc>();
        doc->m_pTemplate = &docTemplate;
        doc->m_nTemplate = 351;
        doc->m_entry.nForm = 1;
        doc->m_nModule = 7;
        doc->m_pDb = Db();
        doc->InitDocument();
    }
    void Load()
    {
        doc->LoadFormat();
        doc->LoadData();
        doc->Rebuild();
        doc->SetModulePrintVariables();
    }
    // One string per row with a key, such as "A: 0|10|15|20|0": the low quantity, lower level,
    // normal quantity, upper level and excess quantity, from value columns 20 to 24.
    QStringList Rows() const
    {
        QStringList out;
        for (int r = 0; r < doc->m_rows.size(); ++r) {
            if (doc->KeyCell(r, 0).isEmpty())
                continue;
            QStringList cells;
            for (int id = 20; id <= 24; ++id)
                cells.append(doc->m_rows[r].value(doc->FindValueColumn(id)));
            out.append(doc->KeyCell(r, 0) + QStringLiteral(": ") + cells.join(u'|'));
        }
        return out;
    }
    // The date, two empty conditions, then one entry per flag in the order low, normal, over,
    // unset; "1101" leaves out the overstocked items.
    static QStringList Modes(const char* date, const char* flags = "1111")
    {
        QStringList m{QString::fromLatin1(date), QString(), QString()};
        for (const char* f = flags; *f; ++f)
            m.append(QString(QLatin1Char(*f)));
        return m;
    }

    CKxDocTemplate docTemplate{313, nullptr, nullptr, 351, false};
    std::unique_ptr<CChNumRptDoc> doc;
    std::unique_ptr<CChNumRptView> view;

private:
    int m_rn = 0;
};

// The tolerance lies between 1e-7 and 1e-4: 10 - 1e-7 still reaches a lower level of 10, while
// 9.9999 is low. With only a lower level nothing is normal: 5 against 10 is low and 10 itself is
// already over. A level of 1e-8 counts as none.
TEST(StockLevelStatusTest, TheEdgesOfTheLevels)
{
    struct Case
    {
        double q, low, high;
        StockLevelStatus status;
    } cases[] = {
        {10 - 1e-7, 10, 20, StockLevelStatus::Normal}, {9.9999, 10, 20, StockLevelStatus::Low},
        {20 + 1e-7, 10, 20, StockLevelStatus::Normal}, {20.001, 10, 20, StockLevelStatus::Over},
        {100, 0, 20, StockLevelStatus::Low},           // only an upper level
        {5, 10, 0, StockLevelStatus::Low},             {10, 10, 0, StockLevelStatus::Over},
        {3, 0, 0, StockLevelStatus::Unset},            {0, 1e-8, 0, StockLevelStatus::Unset},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClassifyStockLevel(c.q, c.low, c.high), c.status) << c.q << " " << c.low << " " << c.high;
}

// D shows how the date picks the level for its stock of 6: on 31 May the level of 8 already
// applies, so it is low; on 30 May the level of 5 still does, so it is over; on 30 April neither
// does, so it is unset and its quantity stands in the normal column. C's 30 pieces at 12 a box
// read 2/6. E, with a level of 0 and no stock, is still listed as unset.
TEST_P(ChNumRptDocTest, EachItemIsSortedByTheLevelsInForce)
{
    Item("A", "钢笔");
    Item("B", "墨水");
    Item("C", "铅笔", 12);
    Item("D", "尺子");
    Item("E", "胶水");
    Level("A", "20050101", 1, 10);
    Level("A", "20050101", 2, 20);
    Level("B", "20050101", 2, 20);
    Level("D", "20050501", 1, 5);
    Level("D", "20050531", 1, 8);
    Level("E", "20050101", 1, 0);
    Stock("A", 15);
    Stock("B", 30);
    Stock("C", 30);
    Stock("D", 6);
    Stock("D", 100, "20050601"); // after every report date
    struct Case
    {
        const char* date;
        const char* flags;
        QStringList rows; // 低储|下限储量|正常|上限储量|超储
    } cases[] = {
        {"20050531", "1111",
         {"A: 0|10|15|20|0", "B: 30|0|0|20|0", "C: ||2/6||", "D: 6|8|0|0|0", "E: 0|0|0|0|0"}},
        {"20050530", "1111",
         {"A: 0|10|15|20|0", "B: 30|0|0|20|0", "C: ||2/6||", "D: 0|5|0|0|6", "E: 0|0|0|0|0"}},
        {"20050530", "1101", {"A: 0|10|15|20|0", "B: 30|0|0|20|0", "C: ||2/6||", "E: 0|0|0|0|0"}},
        {"20050430", "0001", {"C: ||2/6||", "D: 0|0|6|0|0", "E: 0|0|0|0|0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.date) + " " + c.flags);
        Make(Modes(c.date, c.flags));
        Load();
        EXPECT_EQ(Rows(), c.rows);
    }
    // The document is still the one of the last case, hence its date.
    EXPECT_EQ(doc->GetPrintVariable(QStringLiteral("#ch_t")), QStringLiteral("2005年04月30日"));
    EXPECT_EQ(doc->m_nTotalRows, 0);
}

TEST_P(ChNumRptDocTest, OpenedThroughItsDialogWithTheLevelsInBlue)
{
    Item("A", "钢笔");
    Level("A", "20050101", 1, 10);
    Stock("A", 4);
    // A short list of conditions: no date, every status ticked.
    Make({QStringLiteral("20050101")});
    EXPECT_TRUE(doc->sTime.isEmpty());
    EXPECT_TRUE(doc->bShowLow && doc->bShowNormal && doc->bShowOver && doc->bShowUnset);
    doc->sTime = QStringLiteral("20050430");
    // The handler is set up before CanOpen(), which runs the modal dialog and returns only once it
    // is closed.
    KxTest::WhenModalShown([&](QWidget* w) {
        // All four boxes start ticked, so one click on each leaves no status chosen.
        for (int id : {1084, 1086, 1085, 1083})
            KxTest::ClickControl(w, id);
        Prompt().ExpectMessage(QStringLiteral("应该至少选择一种监测状态！"));
        KxTest::ClickControl(w, IDOK);
        EXPECT_TRUE(w->isVisible()) << "the dialog stays open";
        EXPECT_EQ(w->focusWidget(), KxFindControl(w, 1084));
        KxTest::ClickControl(w, 1084);
        KxTest::SaveScreenshot(w, QStringLiteral("inventory_stock_levels_dialog"));
        KxTest::ClickControl(w, IDOK);
    });
    ASSERT_TRUE(doc->CanOpen(0));
    EXPECT_EQ(doc->bShowLow, 1);
    EXPECT_EQ(doc->bShowNormal + doc->bShowOver + doc->bShowUnset, 0);
    EXPECT_EQ(doc->sTime.size(), 8);
    // Only the length of the dialog's date is checked; fixing the date again keeps the rows
    // independent of what the dialog left there.
    doc->sTime = QStringLiteral("20050430");
    Load();
    EXPECT_EQ(Rows(), QStringList({"A: 4|10|0|0|0"}));

    view = std::make_unique<CChNumRptView>();
    view->SetDocument(doc.get());
    view->resize(900, 300);
    view->OnInitialUpdate();
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    KxTest::Pump();
    KxTest::SaveScreenshot(view.get(), QStringLiteral("inventory_stock_levels"));
    QStringList blue;
    for (int n = 0; n < doc->m_nShownColumns; ++n) {
        // The type modulo 100 is the value column's id, so 21 and 23 are the two level columns.
        if (view->GetCellTextColor(n, 0, QStringLiteral("TEXT")) == QColor(0, 0, 255))
            blue.append(QString::number(doc->m_def.aColumns[doc->m_columnPositions[n]].nType % 100));
    }
    EXPECT_EQ(blue, QStringList({"21", "23"}));

    doc->SaveOpenMode();
    // Three other entries precede the conditions in the saved list; from there on it has the
    // layout Modes() builds.
    EXPECT_EQ(docTemplate.m_openModes.mid(3),
              QStringList({"20050430", "", "", "1", "0", "0", "0"}));
}

// The TEST_P cases run only through this instantiation; StockLevelStatusTest is a plain TEST and
// runs once without a back end.
KX_INSTANTIATE_BACKENDS(ChNumRptDocTest);
