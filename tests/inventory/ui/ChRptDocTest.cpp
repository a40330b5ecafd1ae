// The business summary: one row per item of the period's and the year's grouped sums, the last
// and the period-end prices of orders and plans, the two heading blocks, the items left out
// when nothing of theirs is shown, and the window opened through its dialog by keys.

#include "ChMxbFixture.h"
#include "ChMxbView.h"
#include "ChRptDoc.h"
#include "KxClock.h"
#include "KxNumber.h"
#include "KxOperaters.h"
#include "PrintSettings.h"
#include "UiTestSupport.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QTest>

#include <memory>

class ChRptDocTest : public ChMxbTest
{
protected:
    void PrepareDatabase() override
    {
        ChMxbTest::PrepareDatabase();
        ASSERT_TRUE(CKxOperaters().CreateTable(Db(), 0));
    }
    void SetUp() override
    {
        ChMxbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(Db()->Execute(QStringLiteral(
            "Insert Into CH(KNO,NA,GG,DW,BDW,DWN,NUDOT,DJDOT,Ben,HS,CHZ) Values "
            "('P1','螺丝','','个','',1,0,2,'0','0','1'),('P2','螺母','','个','',1,0,2,'0','0','1'),"
            "('P3','垫圈','','个','',1,0,2,'0','0','2')")));
    }
    void TearDown() override
    {
        CChMxbView::SetFormOpener(previousOpener);
        view.reset();
        ChMxbTest::TearDown();
    }
    static CStockDocEngine Row(int kind, int sign, const char* dh, const char* date, const char* item, double nu,
                               double my, int rn = 1)
    {
        CStockDocEngine l = Doc(kind, sign, dh, date);
        l.KNO = QString::fromLatin1(item);
        l.CHZ = l.KNO == QStringLiteral("P3") ? QStringLiteral("2") : QStringLiteral("1");
        l.NU = nu;
        l.MY = l.MYS = my;
        l.RN = rn;
        return l;
    }
    // Purchase orders: P1 only in January, P2 twice in March and once in April, a voided
    // order of P3 in March. Purchases and a sale behind the prices: P1 bought at 8 in
    // February and at 99 in April; P2 bought at 10 in March and 2 of its 4 sold at a cost of 16.
    void AddOrdersAndPurchases()
    {
        CStockDocEngine voided = Row(0, 1, "0004", "20050311", "P3", 7, 70);
        voided.DOCASE = 4;
        ASSERT_TRUE(CStockDocEngine::InsertRecords(
            Db(), 1, false,
            {Row(0, 1, "0001", "20050110", "P1", 5, 50), Row(0, 1, "0002", "20050305", "P2", 2, 30),
             Row(0, 1, "0003", "20050320", "P2", 1, 20), voided, Row(0, 1, "0005", "20050405", "P2", 100, 1000)}));
        ASSERT_TRUE(CStockDocEngine::InsertRecords(
            Db(), 0, false,
            {Row(0, 1, "0001", "20050201", "P1", 10, 80), Row(0, 1, "0002", "20050402", "P1", 1, 99),
             Row(0, 1, "0003", "20050310", "P2", 4, 40), Row(0, -1, "0001", "20050315", "P2", 2, 16)}));
    }
    // The summary of a type for March 2005, the year-to-date block on or off.
    void Load(int docClass, int kind, int sign, bool yearToDate)
    {
        doc = std::make_unique<CChRptDoc>();
        Open(*doc, docClass, kind, sign, 2);
        doc->m_dateRange[0] = QStringLiteral("20050301");
        doc->m_dateRange[1] = QStringLiteral("20050331");
        doc->m_bSwitches[CChMxbDoc::ShowYearToDate] = yearToDate ? 1 : 0;
        doc->LoadFormat();
        doc->LoadData();
        doc->Rebuild();
    }
    // "code|period quantity|period amount|year quantity|year amount|last price|end price".
    QStringList Rows() const
    {
        QStringList out;
        for (int r = 0; r < doc->m_rows.size(); ++r) {
            QStringList cells;
            for (int id : {1, 20, 22, 30, 32, 60, 61})
                cells.append(Cell(*doc, r, id));
            if (!cells[0].isEmpty())
                out.append(cells.join(u'|'));
        }
        return out;
    }
    // The stock rights with the item ledger's (71).
    void GrantLedgerRight()
    {
        GrantRights({"0702", "0710", "0711", "0712", "0713", "0714", "0715", "0716", "0717", "0720", "0721", "0740",
                     "0741", "0742", "0743", "0744", "0745", "0746", "0750", "0751", "0739", "0738", "0771"});
    }
    QStringList Headings() const
    {
        QStringList out;
        for (const CFormItem& b : doc->m_def.aBlocks)
            if (b.Row1() == 1 && b.Row2() == 1)
                out.append(b.sFormula);
        return out;
    }
    void ShowView() { ShowInView(doc.get(), view, QSize(1000, 360), &opened, &previousOpener); }
    std::unique_ptr<CChRptDoc> doc;
    std::unique_ptr<CChMxbView> view;
    QStringList opened;
    CChMxbView::FormOpener previousOpener;
};

TEST_P(ChRptDocTest, TitleAndPriceColumnsFollowTheType)
{
    struct Case
    {
        int docClass, kind, sign;
        const char* title;
        const char* lastPrice;
    } const cases[] = {
        {0, 0, 1, "采购单汇总表", nullptr},
        {1, 0, 1, "采购订单汇总表", "末笔采\\购单价"},
        {2, 0, -1, "销售计划汇总表", "末笔销\\售单价"},
        {1, 6, 1, "盘点订单汇总表", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        CChRptDoc summary;
        Open(summary, c.docClass, c.kind, c.sign, 2);
        CFormDefinition definition;
        summary.MakeDefaultDefinition(definition);
        summary.MakeDefaultColumns(definition);
        EXPECT_EQ(definition.nTopNum, 2);
        EXPECT_TRUE(definition.sName.endsWith(QStringLiteral("汇总表"))) << qPrintable(definition.sName);
        QStringList titles;
        bool tracking = false;
        for (const CFormItem& column : definition.aColumns) {
            titles.append(column.GetColumnTitle());
            tracking = tracking || QList<int>{9, 10, 11}.contains(column.nType % 100);
        }
        EXPECT_FALSE(tracking) << "no batch, expiry or identity columns in a summary";
        if (c.lastPrice) {
            EXPECT_EQ(titles.mid(titles.size() - 2),
                      QStringList({QString::fromUtf8(c.lastPrice), QStringLiteral("期末库\\存单价")}));
        } else {
            EXPECT_FALSE(titles.join(u'|').contains(QStringLiteral("单价|期末库"))) << qPrintable(titles.join(u'|'));
        }
        bool remove = true;
        QString text;
        summary.GetCommandText(43044, remove, text);
        EXPECT_FALSE(remove);
        EXPECT_EQ(text, QStringLiteral("查存货账"));
    }
}

// The period block counts March, the year block January to March; a voided order and April's
// lines count nowhere; the last price is the latest purchase up to the period's end, also one
// before it, and the end price the stock's value over its quantity then.
TEST_P(ChRptDocTest, OrdersSumThePeriodAndTheYearWithTheirPrices)
{
    AddOrdersAndPurchases();
    Load(1, 0, 1, true);
    EXPECT_EQ(Rows(), QStringList({"P1|0|0|5|50|8|8", "P2|3|50|3|50|10|12"})) << qPrintable(Rows().join(u'\n'));
    EXPECT_EQ(Headings(), QStringList({"本期数", "年初至期末累计数"}));
    for (const CFormItem& b : doc->m_def.aBlocks) {
        if (b.sFormula == QStringLiteral("本期数")) {
            EXPECT_EQ(b.Col1(), doc->FindValueColumn(20) + 1);
            EXPECT_EQ(b.Col2(), doc->FindValueColumn(22) + 1);
        }
        if (b.Col1() == doc->FindValueColumn(32) + 1 && b.Row2() == 2) {
            EXPECT_EQ(b.Row1(), 2) << "a value column's own words under its block's";
        }
    }

    // Without the costs each block has its quantity alone: no block headings at all.
    doc->m_bSwitches[CChMxbDoc::ShowCost] = 0;
    doc->LoadFormat();
    doc->LoadData();
    doc->Rebuild();
    ASSERT_LT(doc->FindValueColumn(22), 0);
    EXPECT_EQ(Rows(), QStringList({"P1|0|<hidden>|5|<hidden>|8|8", "P2|3|<hidden>|3|<hidden>|10|12"}))
        << qPrintable(Rows().join(u'\n'));
    EXPECT_EQ(Headings(), QStringList());

    // Without the year's block the period alone; P1 keeps its row for its prices.
    Load(1, 0, 1, false);
    EXPECT_EQ(Headings(), QStringList());
    ASSERT_EQ(doc->m_rows.size(), 2);
    EXPECT_EQ(Cell(*doc, 0, 30), QStringLiteral("<hidden>"));
    EXPECT_EQ(Cell(*doc, 1, 20), QStringLiteral("3"));
}

// A purchase type has no prices: an item with lines only before the period has a row while
// the year's block is shown and none without it; the rows left keep their own records, so the
// drill-down opens the item of the row.
TEST_P(ChRptDocTest, ItemsWithoutShownValuesGoAndTheRowsKeepTheirItems)
{
    GrantLedgerRight();
    ASSERT_TRUE(CStockDocEngine::InsertRecords(
        Db(), 0, false,
        {Row(0, 1, "0001", "20050110", "P1", 5, 50), Row(0, 1, "0002", "20050305", "P2", 2, 30),
         Row(0, 1, "0002", "20050305", "P3", 1, 7, 2)}));
    Load(0, 0, 1, true);
    EXPECT_EQ(Rows(), QStringList({"P1|0|0|5|50|<hidden>|<hidden>", "P2|2|30|2|30|<hidden>|<hidden>",
                                   "P3|1|7|1|7|<hidden>|<hidden>"}))
        << qPrintable(Rows().join(u'\n'));
    Load(0, 0, 1, false);
    EXPECT_EQ(Rows(), QStringList({"P2|2|30|<hidden>|<hidden>|<hidden>|<hidden>",
                                   "P3|1|7|<hidden>|<hidden>|<hidden>|<hidden>"}));
    ShowView();
    view->SetCurrentCell(1, doc->FindValueColumn(1), QStringLiteral("TEXT"));
    view->OnCommand(43044);
    EXPECT_EQ(opened, QStringList({QStringLiteral("154/0 20050331|||P3|||")}));

    // Item class 2 alone.
    doc->m_sItemClass = QStringLiteral("2");
    doc->LoadData();
    EXPECT_EQ(Rows(), QStringList({"P3|1|7|<hidden>|<hidden>|<hidden>|<hidden>"}));
}

// Opened as the function tree opens it: the dialog's title, March chosen by keys, the rows, F5.
TEST_P(ChRptDocTest, OpenedThroughDialog839ByKeys)
{
    GrantLedgerRight();
    AddOrdersAndPurchases();
    // The dialog offers the years from today's.
    const KxClock::Scoped clock(QDateTime(QDate(2005, 4, 2), QTime(9, 0)));
    doc = std::make_unique<CChRptDoc>();
    docTemplate.m_openModes.clear();
    Open(*doc, 1, 0, 1, 2);
    doc->m_bSwitches[CChMxbDoc::ShowYearToDate] = 1;
    doc->m_bSwitches[CChMxbDoc::ShowCost] = 1;
    QString title;
    KxTest::WhenModalShown([&title](QWidget* w) {
        title = w->windowTitle();
        for (int id : {2007, 2008}) {
            auto* box = qobject_cast<QComboBox*>(KxFindControl(w, id));
            ASSERT_NE(box, nullptr) << id;
            const QString wanted = id == 2007 ? QStringLiteral("2005") : QStringLiteral("03");
            for (int i = 0; i < box->count(); ++i)
                if (box->itemText(i).startsWith(wanted))
                    KxTest::ChooseByKeys(w, id, box->itemText(i));
        }
        KxTest::Pump();
        KxTest::SaveScreenshot(w, QStringLiteral("inventory_business_summary_dialog"));
        KxTest::ClickControl(w, IDOK);
    });
    ASSERT_TRUE(doc->CanOpen(1));
    EXPECT_TRUE(title.endsWith(QStringLiteral("采购订单汇总表"))) << qPrintable(title);
    EXPECT_EQ(doc->m_dateRange[0].left(6), QStringLiteral("200503"));
    doc->LoadFormat();
    doc->LoadData();
    doc->Rebuild();
    doc->SaveOpenMode();
    EXPECT_EQ(Rows(), QStringList({"P1|0|0|5|50|8|8", "P2|3|50|3|50|10|12"})) << qPrintable(Rows().join(u'\n'));
    ShowView();
    KxTest::SaveScreenshot(view.get(), QStringLiteral("inventory_business_summary"));

    // F5 after another order of P2 in March.
    ASSERT_TRUE(CStockDocEngine::InsertRecords(Db(), 1, false, {Row(0, 1, "0006", "20050325", "P2", 4, 40)}));
    view->setFocus();
    QTest::keyClick(view.get(), Qt::Key_F5);
    KxTest::Pump();
    EXPECT_EQ(Rows(), QStringList({"P1|0|0|5|50|8|8", "P2|7|90|7|90|10|12"})) << qPrintable(Rows().join(u'\n'));
    KxTest::SaveScreenshot(view.get(), QStringLiteral("inventory_business_summary_refreshed"));
}

KX_INSTANTIATE_BACKENDS(ChRptDocTest);
