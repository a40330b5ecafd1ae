// The save question of a changed stock document: the answer and the cost option as the caller
// reads them after each button.

#include "ChDocSaveDlg.h"
#include "KxLayout.h"
#include "UiTestSupport.h"

#include <QCheckBox>

#include <gtest/gtest.h>

TEST(ChDocSaveDlgTest, EachButtonGivesItsAnswerAndOnlyCancelLeavesTheOption)
{
    struct Case
    {
        bool computeCost;
        bool tick;     // the user toggles the option first
        int button;
        int result;
        int option;
    } cases[] = {
        {false, true, IDCANCEL, IDCANCEL, 0},   // cancelled after ticking: unchanged
        {false, true, 1085, IDNO, 1},           // No takes the option too
        {true, true, 1086, IDYES, 0},
        {true, false, 1086, IDYES, 1},
    };
    for (const Case& c : cases) {
        CChDocSaveDlg dlg(c.computeCost);
        KxTest::WhenModalShown([&c](QWidget* w) {
            auto* box = qobject_cast<QCheckBox*>(KxFindControl(w, 1038));
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->isChecked(), c.computeCost);
            if (c.tick)
                box->click();
            if (c.button == 1086 && !c.tick)
                KxTest::SaveScreenshot(w, QStringLiteral("inventory_document_save_question"));
            KxTest::ClickControl(w, c.button);
        });
        dlg.DoModal();
        EXPECT_EQ(dlg.m_nResult, c.result) << c.button;
        EXPECT_EQ(dlg.m_bComputeCost, c.option) << c.button;
    }
}
