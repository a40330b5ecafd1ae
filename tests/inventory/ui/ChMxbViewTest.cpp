// The detail list's window: the guard of the workflow-step commands, the context menu of each
// list mode, a display switch laying the rows out again, the footer's derived figures, the
// drill-downs and the cell tips.

#include "ChMxbFixture.h"
#include "ChMxbView.h"
#include "KxNumber.h"
#include "PrintSettings.h"
#include "UiTestSupport.h"

#include <QApplication>
#include <QMenu>
#include <QTest>

#include <memory>

class ChMxbViewTest : public ChMxbTest
{
protected:
    void TearDown() override
    {
        CChMxbView::SetFormOpener(previousOpener);
        view.reset();
        doc.reset();
        ChMxbTest::TearDown();
    }
    // The March sales in a shown window.
    void Show(int listMode = 0)
    {
        AddItems();
        AddSales();
        doc = std::make_unique<CShownList>();
        LoadSales(*doc);
        doc->m_nListMode = listMode;
        doc->Rebuild();
        ShowInView(doc.get(), view, QSize(900, 500), &opened, &previousOpener);
    }
    QStringList MenuTexts()
    {
        QMenu menu;
        view->FillContextMenu(&menu);
        QStringList texts;
        for (QAction* a : menu.actions())
            if (!a->isSeparator() && a->data().toInt() >= 43000 && a->data().toInt() < 45000
                && a->data().toInt() != 43030)
                texts.append(a->text() + (a->isChecked() ? QStringLiteral("*") : QString()));
        return texts;
    }
    // The module's document rights, the query right and the two ledgers' rights.
    void GrantQueryRights(bool documents = true)
    {
        GrantRights({"0702", "0710", "0711", "0712", "0713", "0714", "0715", "0716", "0717", "0720", "0721", "0740",
                     "0741", "0742", "0743", "0744", "0745", "0746", "0750", "0751", "0739", "0771", "0773",
                     documents ? "0738" : "0739"});
    }
    std::unique_ptr<CShownList> doc;
    std::unique_ptr<CChMxbView> view;
    QStringList opened;
    CChMxbView::FormOpener previousOpener;
};

TEST_P(ChMxbViewTest, TheStepGuardRefusesWithItsReasons)
{
    OpenYear(2004, 3);
    doc = std::make_unique<CShownList>();
    Open(*doc, 0, 0, -1);
    view = std::make_unique<CChMxbView>();
    view->SetDocument(doc.get());
    QList<int> steps;
    CStockDocEngine::ListFlowSteps(2, 0, 0, -1, &steps);
    ASSERT_TRUE(steps.contains(5)) << "a sale is paid for";
    const auto name = [](int step) { return CStockDocEngine::GetFlowStepName(0, 0, -1, step, 2); };
    struct Case
    {
        int command;
        const char* tt;
        int docase;
        std::vector<std::pair<int, const char*>> operators;   // step, operator
        bool allAfterFirst;   // every step of the list after the first filled, but 5 and 6
        QString message;      // empty: allowed
        int perform;
    } cases[] = {
        // Voiding: only the cost step besides the first may be done.
        {43038, "200405", 0, {{0, "101"}, {4, "101"}}, false, "", 1},
        {43038, "200405", 0, {{0, "101"}, {5, "101"}}, false, "单据的“" + name(5) + "”流程，已经操作！", 1},
        {43038, "200405", 0, {{0, "102"}}, false, "你不是该单据的操作员！", 1},
        // A voided document is restored by its maker only, without the walk.
        {43038, "200405", 4, {{0, "101"}, {5, "102"}}, false, "", 0},
        {43038, "200405", 2, {{0, "101"}}, false, "该订单已被执行！", 0},
        // Reviewing: every earlier step but payment done.
        {43037, "200405", 0, {{0, "101"}}, true, "", 1},
        {43037, "200405", 0, {{0, "101"}, {7, "101"}}, true, "该单据已经生成会计凭证！", 1},
        // Taking a step back needs its operator; performing it does not.
        {43036, "200405", 0, {{0, "102"}, {5, "102"}}, false, "你不是该单据的操作员！", 0},
        {43036, "200405", 0, {{0, "102"}, {5, "101"}}, false, "", 0},
        {43036, "200405", 0, {{0, "102"}}, false, "", 1},
        {43036, "200405", 4, {{0, "102"}}, false, "该单据已经作废了！", 1},
        {43036, "200405", 0, {{0, "102"}, {6, "102"}}, false, "该单据已经被复核！", 1},
        // Closed months: March and January 2004 and any earlier year; April passes.
        {43036, "200403", 0, {{0, "101"}}, false, "该单据所在月份已经月结！", 1},
        {43036, "200401", 0, {{0, "101"}}, false, "该单据所在月份已经月结！", 1},
        {43036, "200312", 0, {{0, "101"}}, false, "该单据所在月份已经月结！", 1},
        {43036, "200404", 0, {{0, "101"}}, false, "", 1},
        {43099, "200404", 0, {}, false, "", -1},
    };
    for (const Case& c : cases) {
        CStockDocEngine& r = doc->m_docRecord;
        r.Reset();
        r.YW = 0;
        r.F = -1;
        r.TT = QString::fromLatin1(c.tt);
        r.DOCASE = c.docase;
        if (c.allAfterFirst)
            for (int i = 1; i < steps.size(); ++i)
                if (steps[i] < 5)
                    r.OPR[steps[i]] = QStringLiteral("101");
        for (const auto& [step, op] : c.operators)
            r.OPR[step] = QString::fromLatin1(op);
        int perform = -1;
        if (!c.message.isEmpty())
            Prompt().ExpectMessage(c.message);
        const bool allowed = view->CheckCommandState(c.command, true, &perform);
        EXPECT_EQ(allowed, c.message.isEmpty() && c.command != 43099) << c.command << " " << c.tt << qPrintable(c.message);
        EXPECT_EQ(perform, c.perform) << c.command << " " << c.tt;
        Prompt().Verify();
    }
    // Asked silently (for the menu) it shows nothing.
    doc->m_docRecord.DOCASE = 4;
    EXPECT_FALSE(view->CheckCommandState(43036, false));
}

TEST_P(ChMxbViewTest, EachListModeHasItsMenuAndASwitchKeepsTheRows)
{
    GrantQueryRights();
    Show();
    const QStringList detail = MenuTexts();
    EXPECT_TRUE(detail.contains(QStringLiteral("查单据"))) << qPrintable(detail.join(u'|'));
    EXPECT_TRUE(detail.contains(QStringLiteral("查往来账")));
    EXPECT_TRUE(detail.contains(QStringLiteral("成本金额含税*")) || !view->IsCommandEnabled(44207))
        << qPrintable(detail.join(u'|'));
    EXPECT_FALSE(detail.join(u'|').contains(QStringLiteral("需要累计数栏")));
    EXPECT_TRUE(detail.contains(QStringLiteral("显示大写合计金额*")));
    EXPECT_FALSE(detail.contains(QStringLiteral("上一张单据\tCtrl+PaUp")));

    // A switch lays the rows out again: the discount column appears, the rows stay.
    const int rows = int(doc->m_rows.size());
    ASSERT_TRUE(view->IsCommandEnabled(44211));
    EXPECT_EQ(doc->FindValueColumn(26), -1);
    const int form = doc->GetFormId();
    view->OnCommand(44211);
    EXPECT_EQ(doc->GetFormId() - form, 60 * 4);
    EXPECT_EQ(int(doc->m_rows.size()), rows);
    const int rate = doc->FindValueColumn(26);
    ASSERT_GE(rate, 0);
    EXPECT_EQ(doc->m_rows[2][rate], QStringLiteral("10"));
    EXPECT_EQ(doc->m_rows[0][doc->FindValueColumn(1)], QStringLiteral("A01"));
    KxTest::Pump();
    KxTest::SaveScreenshot(view.get(), QStringLiteral("inventory_detail_list"));

    doc->m_nListMode = 2;
    const QStringList summary = MenuTexts();
    EXPECT_TRUE(summary.join(u'|').contains(QStringLiteral("需要累计数栏")));
    EXPECT_FALSE(summary.contains(QStringLiteral("查单据")));
    EXPECT_FALSE(summary.contains(QStringLiteral("查往来账")));

    // An inbound list's switch 3 reads without "成本".
    CShownList purchase;
    Open(purchase, 0, 0, 1);
    CChMxbView other;
    other.SetDocument(&purchase);
    QMenu menu;
    other.AddContextMenuItems(&menu);
    QStringList texts;
    for (QAction* a : menu.actions())
        texts.append(a->text());
    EXPECT_EQ(texts.contains(QStringLiteral("金额含税")), other.IsCommandEnabled(44207)) << qPrintable(texts.join(u'|'));
    EXPECT_FALSE(texts.contains(QStringLiteral("成本金额含税")));
}

TEST_P(ChMxbViewTest, DrillDownsOpenTheirFormsWithTheRowsKeys)
{
    GrantQueryRights();
    Show();
    view->SetCurrentCell(2, doc->FindValueColumn(1), QStringLiteral("TEXT"));
    view->OnCommand(43044);
    view->OnCommand(43040);
    view->OnCommand(43047);
    const CStockDocEngine& r = doc->m_records[2];
    EXPECT_EQ(opened, QStringList({QStringLiteral("154/0 200503||01|C03|||SN1"), QStringLiteral("152/153 200503||C1"),
                                   QStringLiteral("150/0 0|0|-1|") + r.GetDocKeyText(0)}));
    opened.clear();
    // The document command needs the right to query the documents.
    GrantQueryRights(false);
    Prompt().ExpectMessage(QStringLiteral("权限"));
    view->OnCommand(43047);
    EXPECT_TRUE(opened.isEmpty());
}

TEST_P(ChMxbViewTest, TheFooterDerivesPricesWhileTheUnitsAgree)
{
    Show();
    const int q = doc->FindValueColumn(20), code = doc->FindValueColumn(1), unit = doc->FindValueColumn(5),
              price = doc->FindValueColumn(24), amount = doc->FindValueColumn(27);
    ASSERT_GE(price, 0);
    ASSERT_GE(unit, 0);
    // Two rows of one unit: 3 and 7 for 100 gives 10.00.
    doc->ResetRows(2);
    for (int i = 0; i < 2; ++i) {
        doc->m_rows[i][code] = QStringLiteral("B02");
        doc->m_rows[i][unit] = QStringLiteral("斤");
        doc->m_rows[i][q] = i == 0 ? QStringLiteral("3") : QStringLiteral("7");
        doc->m_rows[i][amount] = i == 0 ? QStringLiteral("30") : QStringLiteral("70");
        doc->m_rows[i][doc->m_nShownColumns + 8] = doc->m_rows[i][amount];
    }
    ASSERT_TRUE(doc->IsSummedColumn(q));
    const auto total = [&]() {
        QList<double> sums(doc->m_nShownColumns, 0.0);
        for (int i = 0; i < doc->m_rows.size(); ++i)
            view->AddRowToTotals(i, sums);
        return sums;
    };
    QList<double> sums = total();
    EXPECT_DOUBLE_EQ(sums[code], 10);
    EXPECT_DOUBLE_EQ(sums[price], 10.00);
    // Another unit in the second row: no total quantity, no derived price.
    doc->m_rows[1][unit] = QStringLiteral("箱");
    sums = total();
    EXPECT_DOUBLE_EQ(sums[q], 0);
    EXPECT_DOUBLE_EQ(sums[code], 10) << "the code column still counts them";
    EXPECT_DOUBLE_EQ(sums[price], 0) << "the price cells as summed";
}

// The footer's label carries the total sales amount in capitals while 大写合计 is on, drawn
// from the window's own totals and aligned to the left; without the switch "合计" alone.
TEST_P(ChMxbViewTest, TheFooterLabelCarriesTheTotalInCapitals)
{
    Show();
    QList<QStringList> rows;
    view->ComputeTotals(false, 0, rows);
    ASSERT_FALSE(rows.isEmpty());
    const int amount = doc->FindValueColumn(27);
    ASSERT_GE(amount, 0);
    const double total = TextToDouble(rows[0].value(amount));
    ASSERT_GT(total, 0);
    QString align;
    doc->m_bTotalInWords = 1;
    EXPECT_EQ(view->SingleTotalLabel(QStringLiteral("合计"), rows[0], &align),
              QStringLiteral("合计：") + GetAmountInWords(total));
    EXPECT_EQ(align, QStringLiteral("LEFT"));
    view->InvalidateTotals();
    view->viewport()->update();
    KxTest::Pump();
    KxTest::SaveScreenshot(view.get(), QStringLiteral("inventory_detail_total_in_words"));
    doc->m_bTotalInWords = 0;
    EXPECT_EQ(view->SingleTotalLabel(QStringLiteral("合计"), rows[0], &align), QStringLiteral("合计"));
    EXPECT_EQ(align, QStringLiteral("MID"));
}

TEST_P(ChMxbViewTest, TipsExplainTheCells)
{
    Show();
    const int code = doc->FindValueColumn(1);
    QString tip;
    doc->GetCellTip(tip, view.get(), 2, code, QStringLiteral("TEXT"));
    EXPECT_TRUE(tip.startsWith(QStringLiteral("代码：C03\n品名规格及型号：电视"))) << qPrintable(tip);
    EXPECT_TRUE(tip.contains(QStringLiteral("\n数量小数位：1位\n单价小数位：3位\n成本：个别计价\n其他：批次效期")));
    EXPECT_EQ(tip.count(QStringLiteral("\n税率：")), 1);
    EXPECT_FALSE(tip.contains(QStringLiteral("\n进项税率：")));
    doc->GetCellTip(tip, view.get(), 0, code, QStringLiteral("TEXT"));
    EXPECT_TRUE(tip.contains(QStringLiteral("\n单位换算系数：12"))) << qPrintable(tip);
    doc->GetCellTip(tip, view.get(), 4, code, QStringLiteral("TEXT"));
    EXPECT_FALSE(tip.contains(QStringLiteral("单位换算系数"))) << "none without a factor";

    // An item no longer in the catalogue: input help while editable, nothing read-only.
    doc->m_bReadOnly = 0;
    doc->GetCellTip(tip, view.get(), 3, code, QStringLiteral("TEXT"));
    EXPECT_TRUE(tip.startsWith(QStringLiteral("可在此处录入存货代码、助记码、名称"))) << qPrintable(tip);
    doc->m_bReadOnly = 1;
    doc->GetCellTip(tip, view.get(), 3, code, QStringLiteral("TEXT"));
    EXPECT_TRUE(tip.isEmpty());

    // The sales price lists the price kinds the operator may use.
    const int price = doc->FindValueColumn(24);
    doc->m_rows[0][doc->m_nShownColumns + 11] = QStringLiteral("1\t12.5\n9\t11");
    CChx kind;
    kind.CodeValue() = QStringLiteral("1");
    kind.NameValue() = QStringLiteral("批发价");
    doc->m_priceKinds.RemoveAll();
    doc->m_priceKinds.Add(kind);
    doc->GetCellTip(tip, view.get(), 0, price, QStringLiteral("TEXT"));
    EXPECT_EQ(tip, QStringLiteral("批发价：12.5"));
}

TEST_P(ChMxbViewTest, NoteTipsHelpOnlyWhileTheDocumentCanBeEdited)
{
    Show();
    struct Case
    {
        const char* note;
        bool readOnly;
        const char* starts;   // empty: no tip
    } cases[] = {
        {"单据号", false, "按F2键或双击鼠标，可生成当前最大单据号。"},
        {"单据号", true, ""},
        {"开单月", false, "核算参数“业务时间控制”有以下两种选择。"},
        {"开单日", true, ""},
        {"备注", false, ""},
    };
    for (const Case& c : cases) {
        doc->m_bReadOnly = c.readOnly ? 1 : 0;
        const QString tip = doc->GetNoteTip(QString::fromUtf8(c.note), QString());
        if (!*c.starts)
            EXPECT_TRUE(tip.isEmpty()) << c.note << " " << qPrintable(tip);
        else
            EXPECT_TRUE(tip.startsWith(QString::fromUtf8(c.starts))) << c.note << " " << qPrintable(tip);
    }
    // A counterpart note names its table while editable.
    doc->m_bReadOnly = 0;
    EXPECT_TRUE(doc->GetNoteTip(GetCounterpartLabel(0, 0, -1), QString()).startsWith(QStringLiteral("按F2、Enter键")));
}

TEST_P(ChMxbViewTest, MarkedCellsAreBlueAndLockedOnesGrey)
{
    Show();
    const int code = doc->FindValueColumn(1);
    // Row 3's item is no longer in the catalogue: its code cell is marked.
    EXPECT_EQ(view->GetCellTextColor(code, 3, QStringLiteral("TEXT")), QColor(0, 0, 255));
    const QColor plain = view->GetCellTextColor(code, 0, QStringLiteral("TEXT"));
    EXPECT_NE(plain, QColor(0, 0, 255));

    // A view that locks its cells greys them while the document may be edited.
    class CLockedView : public CChMxbView
    {
    public:
        bool IsCellEditable(int, int, const QString&) override { return false; }
    } locked;
    locked.SetDocument(doc.get());
    doc->m_bReadOnly = 0;
    EXPECT_EQ(locked.GetCellTextColor(code, 3, QStringLiteral("TEXT")), QColor(127, 127, 127));
    doc->m_bReadOnly = 1;
    EXPECT_NE(locked.GetCellTextColor(code, 3, QStringLiteral("TEXT")), QColor(127, 127, 127));
}

KX_INSTANTIATE_BACKENDS(ChMxbViewTest);
