// The period dialog driven by keys: a year alone leaves month and day open, a whole date is
// shown and taken back as chosen; the unit and number rows are left out when not wanted.

#include "AssetsFixture.h"

#include "GdPeriodDlg.h"
#include "KxLayout.h"
#include "ScriptedPrompt.h"
#include "UiTestSupport.h"

#include <QComboBox>

// Checks how the period dialog splits the date prefix it is given and puts the user's choice back
// into its year, month and day members. The dialog is shown with show() instead of DoModal, so the
// test can read and press its controls directly, and its result is read from the same object after
// OK.
class GdPeriodDlgTest : public AssetsTest
{
};

TEST_P(GdPeriodDlgTest, DatePrefixUnitAndNumber)
{
    CScriptedPrompt prompt;
    {
        CGdPeriodDlg dlg(Db(), QStringLiteral("2004"));
        // The caption and the first year are set between the constructor and show(), so that they
        // are in place when the window appears.
        dlg.m_strCaption = QStringLiteral("打开固定资产业务目录");
        dlg.m_nFirstYear = 2004;
        dlg.show();
        KxTest::Pump();
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("打开固定资产业务目录"));
        auto* month = dlg.Item<QComboBox>(2005);
        ASSERT_TRUE(month);
        EXPECT_EQ(month->currentText(), QString()) << "a year alone leaves the month open";
        EXPECT_EQ(dlg.m_nUnitSelector, 0) << "no units to choose";
        EXPECT_FALSE(dlg.GetDlgItem(2000)->isVisible());
        EXPECT_FALSE(dlg.GetDlgItem(1095)->isVisible());
        KxTest::ChooseByKeys(&dlg, 2005, QStringLiteral("03月"));
        KxTest::SaveScreenshot(&dlg, QStringLiteral("GdPeriodDlg"));
        KxTest::ClickControl(&dlg, IDOK);
        KxTest::Pump();
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(dlg.result(), IDOK);
        // The entry 03月 comes back as the bare digits 03 and the open day as nothing: "2004" +
        // "03" + "" gives 200403.
        EXPECT_EQ(dlg.m_strYear + dlg.m_strMonth + dlg.m_strDay, QStringLiteral("200403"));
    }
    {
        // Eight digits fill all three boxes: 2004, 03 and 15.
        CGdPeriodDlg dlg(Db(), QStringLiteral("20040315"));
        dlg.m_bShowNumber = 1;
        dlg.m_nFirstYear = 2004;
        dlg.m_bYearEnabled = 0;
        dlg.show();
        KxTest::Pump();
        // The year box is only locked, not emptied: its 2004 is still part of the date checked
        // after OK.
        EXPECT_FALSE(dlg.GetDlgItem(2004)->isEnabled());
        EXPECT_EQ(dlg.Item<QComboBox>(2006)->currentText(), QStringLiteral("15日"));
        EXPECT_TRUE(dlg.GetDlgItem(1095)->isVisible());
        KxTest::TypeInto(&dlg, 1095, QStringLiteral("0007"));
        KxTest::SaveScreenshot(&dlg, QStringLiteral("GdPeriodDlg-number"));
        KxTest::ClickControl(&dlg, IDOK);
        KxTest::Pump();
        EXPECT_EQ(dlg.result(), IDOK);
        EXPECT_EQ(dlg.m_strNumber, QStringLiteral("0007"));
        EXPECT_EQ(dlg.m_strYear + dlg.m_strMonth + dlg.m_strDay, QStringLiteral("20040315"));
    }
    prompt.Verify();
}

KX_INSTANTIATE_BACKENDS(GdPeriodDlgTest);
