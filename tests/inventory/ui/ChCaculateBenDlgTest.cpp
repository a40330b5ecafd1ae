// Dialog 826 driven by keys and clicks: refused without right "70" and for a closed month, a
// run replacing the explanation by its result and remembered for the next opening; and the
// report combos keeping a valid choice.

#include "ChCaculateBenDlg.h"
#include "ChDataType.h"
#include "InventoryWindow.h"
#include "KxApp.h"
#include "RegistryKey.h"
#include "StockDocFixture.h"
#include "StockReportCombos.h"
#include "UiTestSupport.h"

#include <QComboBox>
#include <QPlainTextEdit>

// Runs the monthly costing dialog as a user would and checks its text, the costs it writes and the
// month it remembers. Run does the work: it hooks the modal dialog, chooses a month, presses OK,
// cancels, and leaves what it saw in the m_ members for the test to compare. Prompts and rights
// must be set up before Run, because it returns only after the dialog has closed. The last two
// tests leave Run aside, one opening the dialog from the function tree, the other calling the
// report combo fillers directly.
class ChCaculateBenDlgTest : public StockDocTest
{
protected:
    void SetUp() override
    {
        StockDocTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The remembered month lives in the registry, outside the test database, so a month left
        // by an earlier test or back end would otherwise decide what the dialog opens at.
        ASSERT_TRUE(CRegistryKey::SetString(HKEY_CURRENT_USER, KxApp().GetAppRegistryKey(),
                                            QStringLiteral("ChCaculateBenDlg_TT"), QString()));
    }
    // Opens the dialog, chooses the month by keys, presses 开始计算 and keeps what it shows.
    void Run(const char* year, const char* month, const char* screenshot)
    {
        // The hook has to be in place before DoModal, which blocks until the hook presses cancel.
        KxTest::WhenModalShown([&](QWidget* w) {
            auto* dlg = qobject_cast<CChCaculateBenDlg*>(w);
            ASSERT_NE(dlg, nullptr);
            // Read before any key is sent, so this is the month the dialog itself came up with.
            m_opened = dlg->Item<QComboBox>(2004)->currentText() + dlg->Item<QComboBox>(2005)->currentText();
            m_before = dlg->Item<QPlainTextEdit>(1038)->toPlainText();
            KxTest::ChooseByKeys(dlg, 2004, QString::fromLatin1(year) + QStringLiteral("年"));
            KxTest::ChooseByKeys(dlg, 2005, QString::fromLatin1(month) + QStringLiteral("月"));
            KxTest::ClickControl(dlg, IDOK);
            m_after = dlg->Item<QPlainTextEdit>(1038)->toPlainText();
            // Taken before cancel, to tell a dialog that OK leaves open from one that it closes.
            m_stillOpen = dlg->isVisible();
            KxTest::SaveScreenshot(dlg, QString::fromLatin1(screenshot));
            KxTest::ClickControl(dlg, IDCANCEL);
        });
        CChCaculateBenDlg dlg(Db());
        dlg.DoModal();
    }
    QString m_opened, m_before, m_after;
    bool m_stillOpen = false;
};

TEST_P(ChCaculateBenDlgTest, RefusedWithoutTheRightAndForAClosedMonth)
{
    Prompt().ExpectMessage(QStringLiteral("你无此权限！"));
    Run("2005", "04", "inventory_costing_no_right");
    EXPECT_TRUE(m_before.startsWith(QStringLiteral("　　操作说明：")));
    EXPECT_EQ(m_after, m_before);
    EXPECT_TRUE(m_stillOpen);

    GrantRights({"0770"});
    // With 3 here March counts as closed and is refused, while April can be run, as the next test
    // does.
    OpenYear(2005, 3);
    Prompt().ExpectMessage(QStringLiteral("起始月已经月结！"));
    Run("2005", "03", "inventory_costing_closed_month");
    EXPECT_EQ(m_after, m_before);
}

TEST_P(ChCaculateBenDlgTest, ARunShowsItsResultAndTheMonthIsRemembered)
{
    GrantRights({"0770"});
    OpenYear(2005, 3);
    CreateModuleTables();
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into CH(KNO,NA) Values ('A','甲')")));
    CStockDocEngine in = Doc(0, 1, "0001", "20050401");
    in.KNO = QStringLiteral("A");
    in.NU = 10;
    in.MY = 100;
    in.RN = 1;
    CStockDocEngine out = Doc(0, -1, "0001", "20050402");
    out.KNO = QStringLiteral("A");
    out.NU = 4;
    // A wrong cost on purpose. The only receipt is 10 pieces for 100, so the 4 issued must come
    // out at 4 x 10 = 40, and a run that changed nothing would leave 1.
    out.MY = 1;
    out.RN = 1;
    out.OPR[4] = QStringLiteral("101");
    for (bool d : {false, true})
        ASSERT_TRUE(CStockDocEngine::InsertRecords(Db(), 0, d, {in, out}));
    Run("2005", "04", "inventory_costing_result");
    EXPECT_TRUE(m_stillOpen);
    EXPECT_NE(m_after, m_before);
    EXPECT_FALSE(m_after.isEmpty());
    // F<0 picks the issue. The amount is compared within .001, as it is a computed floating-point
    // value.
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From PCH0 Where F<0 And abs(MY-40)<.001")), 1);
    QString stored;
    CRegistryKey::GetString(HKEY_CURRENT_USER, KxApp().GetAppRegistryKey(), QStringLiteral("ChCaculateBenDlg_TT"),
                            stored);
    EXPECT_EQ(stored, QStringLiteral("200504"));
    // Opened again at the month last run.
    Run("2005", "05", "inventory_costing_reopened");
    // Run notes the opening month before it chooses 05, so April from the previous run is
    // expected.
    EXPECT_EQ(m_opened, QStringLiteral("2005年04月"));
}

TEST_P(ChCaculateBenDlgTest, TheFunctionTreesCostingItemOpensIt)
{
    InitInventoryWindows();
    CChDataType module;
    module.m_nType = 7;
    QString title;
    KxTest::WhenModalShown([&](QWidget* w) {
        auto* dlg = qobject_cast<CChCaculateBenDlg*>(w);
        ASSERT_NE(dlg, nullptr);
        // The title stays empty if no dialog or another one appears, and the comparison below then
        // fails.
        title = dlg->windowTitle();
        KxTest::ClickControl(dlg, IDCANCEL);
    });
    module.RunEntry(CChDataType::kBase + 14, 0);
    EXPECT_EQ(title, QStringLiteral("按月计算出库存货成本"));
}

TEST_P(ChCaculateBenDlgTest, ReportCombosKeepAValidChoice)
{
    QComboBox combo;
    ChangeParam(1, 0);
    ChangeParam(5, 0);
    // The kind is passed by reference and corrected when it is not on offer. With both parameters
    // at 0, 3 becomes 2 and 1 becomes 0, which are the two entries left.
    int kind = 3;
    FillLedgerKindCombo(combo, kind, true, Db());
    EXPECT_EQ(kind, 2);
    EXPECT_EQ(combo.currentText(), QStringLiteral("2核后账"));
    kind = 1;
    FillLedgerKindCombo(combo, kind, true, Db());
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(combo.count(), 2);

    ChangeParam(0, 0);
    int mode = 2;
    QWidget holder;
    auto* tax = new QComboBox(&holder);
    // In Qt a child of a hidden parent is never visible. Without this the check that the filler
    // hides the combo would pass even if it did nothing.
    holder.show();
    FillTaxModeCombo(*tax, mode, Db());
    EXPECT_EQ(mode, 0);
    EXPECT_FALSE(tax->isVisible());
    EXPECT_FALSE(tax->isEnabled());
    EXPECT_EQ(tax->currentText(), QStringLiteral("含税"));

    // A sale without cost offers only the sales amount; a kept margin id falls back to it.
    int selected = 2;
    EXPECT_EQ(FillValueKindCombo(combo, true, 0, -1, &selected), 1);
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(combo.currentText(), QStringLiteral("销售额"));
    EXPECT_EQ(GetSelectedValueKind(combo, true, 0, -1), 1);
    // Set again because the call above has overwritten it with 1. With the flag false the margin
    // is on offer and the choice of 2 is kept.
    selected = 2;
    EXPECT_EQ(FillValueKindCombo(combo, false, 0, -1, &selected), 3);
    EXPECT_EQ(combo.currentText(), QStringLiteral("毛利额"));
    EXPECT_EQ(GetSelectedValueKind(combo, false, 0, -1), 2);
}

KX_INSTANTIATE_BACKENDS(ChCaculateBenDlgTest);
