// The month-end dialog driven by keys: the first month of a year may be moved on only after
// the skip question, a run without amounts still closes the month, a later month is fixed,
// depreciation asks for the month's workload, and no workload asset leaves the dialog open.

#include "AssetsFixture.h"

#include "GdMonthEndDlg.h"
#include "KxLayout.h"
#include "ScriptedPrompt.h"
#include "UiTestSupport.h"

#include <QComboBox>

// The tests set the dialog's public fields before show(), since the title and the proposed month
// come from them, then press OK and count the businesses written to GdBk0. A refused run must
// leave the dialog open and the tables as they were; a finished one closes it with IDOK.
class GdMonthEndDlgTest : public AssetsTest
{
protected:
    void SetUp() override
    {
        AssetsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The same unit code as in the assets and the run below, so that the dialog finds them.
        KxContext().SetUnitCode(QStringLiteral("01"));
    }
    // The text is matched anywhere in the date, so both a month such as "200403" and a full day
    // such as "20040128" will do.
    int Businesses(int kind, const char* month)
    {
        return Count("GdBk0", QStringLiteral("Where YW='%1' And T Like '%2%'").arg(kind).arg(QLatin1String(month)));
    }
};

TEST_P(GdMonthEndDlgTest, DepreciationOfTheNextMonth)
{
    CScriptedPrompt prompt;
    {
        CGdMonthEndDlg dlg(Db(), QStringLiteral("2004"));
        // With the first year equal to the dialog's year and nothing closed yet, January is
        // proposed.
        dlg.m_nFirstYear = 2004;
        dlg.show();
        KxTest::Pump();
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("计提本月折旧"));
        EXPECT_EQ(dlg.Item<QComboBox>(2005)->currentText(), QStringLiteral("01月"));
        EXPECT_TRUE(dlg.GetDlgItem(2005)->isEnabled()) << "the year's first month may be moved on";
        // Going to March leaves out January and February, which raises the question below.
        KxTest::ChooseByKeys(&dlg, 2005, QStringLiteral("03月"));
        KxTest::SaveScreenshot(&dlg, QStringLiteral("GdMonthEndDlg"));
        prompt.ExpectMessage(QStringLiteral("2004年03月前还未处理折旧类业务，是不是要跳过这几个月？"), IDNO);
        KxTest::ClickControl(&dlg, IDOK);
        KxTest::Pump();
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(Count("GdBk0"), 0);
        // Without assets the month is still closed, by its bare business.
        prompt.ExpectMessage(QStringLiteral("2004年03月前还未处理折旧类业务"), IDYES);
        prompt.ExpectMessage(QStringLiteral("没有提到折旧！"), IDOK, MB_ICONINFORMATION);
        KxTest::ClickControl(&dlg, IDOK);
        KxTest::Pump();
        prompt.Verify();
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(dlg.result(), IDOK);
        EXPECT_EQ(Businesses(gdDepreciation, "200403"), 1);
    }
    // The next run proposes April and keeps it.
    Asset("01", "1", gdWorkloadMethod, "20040115", "0001", 50000, 10000, 4);
    CGdMonthEndDlg dlg(Db(), QStringLiteral("2004"));
    dlg.m_nFirstYear = 2004;
    dlg.show();
    KxTest::Pump();
    EXPECT_EQ(dlg.Item<QComboBox>(2005)->currentText(), QStringLiteral("04月"));
    // March is closed now, so April must follow and the month can no longer be chosen.
    EXPECT_FALSE(dlg.GetDlgItem(2005)->isEnabled());
    prompt.ExpectMessage(QStringLiteral("本月还未录入工作量，是否继续？"), IDNO);
    KxTest::ClickControl(&dlg, IDOK);
    KxTest::Pump();
    prompt.Verify();
    EXPECT_TRUE(dlg.isVisible());
    // The answer No must not leave a business behind, as that would count April as closed.
    EXPECT_EQ(Businesses(gdDepreciation, "200404"), 0);
    dlg.reject();
}

TEST_P(GdMonthEndDlgTest, WorkloadOnlyWhereItIsNeeded)
{
    CScriptedPrompt prompt;
    {
        CGdMonthEndDlg dlg(Db(), QStringLiteral("2004"));
        // Without this line the dialog runs depreciation, as in the test above.
        dlg.m_nBusinessKind = gdWorkload;
        dlg.m_nFirstYear = 2004;
        dlg.show();
        KxTest::Pump();
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("录入本月工作量"));
        prompt.ExpectMessage(QStringLiteral("不需要录入工作量！"), IDOK, MB_ICONINFORMATION);
        KxTest::ClickControl(&dlg, IDOK);
        KxTest::Pump();
        prompt.Verify();
        EXPECT_TRUE(dlg.isVisible()) << "no workload asset: the dialog stays";
        dlg.reject();
    }
    // Dated December 2003, so the asset is already there in January 2004.
    Asset("01", "1", gdWorkloadMethod, "20031215", "0001", 50000, 10000, 4);
    CGdMonthEndDlg dlg(Db(), QStringLiteral("2004"));
    dlg.m_nBusinessKind = gdWorkload;
    dlg.m_nFirstYear = 2004;
    dlg.show();
    KxTest::Pump();
    KxTest::ClickControl(&dlg, IDOK);
    KxTest::Pump();
    prompt.Verify();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(Businesses(gdWorkload, "200401"), 1);
}

TEST_P(GdMonthEndDlgTest, QueryFormRedatesWithinTheMonth)
{
    CScriptedPrompt prompt;
    Asset("01", "1", gdStraightLine, "20031215", "0001", 12000, 120);
    // The run is made directly, without the dialog. It is given no number and is found below under
    // 0001.
    CGdBusinessRecord run = Business("01", "", gdDepreciation, "20040131", "", 0);
    ASSERT_EQ(run.RunMonthDepreciation(Db()), 1);
    const auto open = [&](CGdMonthEndDlg& dlg, const char* date, const char* number) {
        // Switches from entering a new run to querying a stored one, which is then looked up by
        // date and number.
        dlg.m_bEntry = false;
        dlg.m_nFirstYear = 2004;
        dlg.m_business.T = QString::fromLatin1(date);
        dlg.m_business.DH = QString::fromLatin1(number);
        dlg.show();
        KxTest::Pump();
    };
    {
        CGdMonthEndDlg dlg(Db(), QStringLiteral("200401"));
        // Queued before the dialog opens because the lookup takes place while it is being shown.
        // Number 0009 does not exist, so the dialog closes as cancelled.
        prompt.ExpectMessage(QStringLiteral("：不存在！"), IDOK, MB_ICONHAND);
        open(dlg, "20040131", "0009");
        prompt.Verify();
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(dlg.result(), IDCANCEL);
    }
    {
        CGdMonthEndDlg dlg(Db(), QStringLiteral("200401"));
        open(dlg, "20040131", "0001");
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("查询本月折旧计提表"));
        EXPECT_FALSE(dlg.GetDlgItem(2005)->isEnabled());
        // The month is fixed, but the day within it can be changed.
        KxTest::ChooseByKeys(&dlg, 2006, QStringLiteral("28日"));
        KxTest::SaveScreenshot(&dlg, QStringLiteral("GdMonthEndDlg-query"));
        KxTest::ClickControl(&dlg, IDOK);
        KxTest::Pump();
        prompt.Verify();
        EXPECT_EQ(dlg.result(), IDOK);
        EXPECT_EQ(Businesses(gdDepreciation, "20040128"), 1);
        // The new date has to reach the amounts in GdBk1 too, or they would no longer belong to
        // their business in GdBk0.
        EXPECT_EQ(Count("GdBk1", QStringLiteral("Where YW='3' And T='20040128'")), 1);
    }
    // A reviewed business passes straight on, unchanged.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update GdBk0 Set OPR1='101' Where YW='3'")));
    CGdMonthEndDlg dlg(Db(), QStringLiteral("200401"));
    open(dlg, "20040128", "0001");
    KxTest::Pump();
    // It closes without a click, but with IDOK, unlike the missing business above.
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), IDOK);
    EXPECT_EQ(Businesses(gdDepreciation, "20040128"), 1);
    prompt.Verify();
}

KX_INSTANTIATE_BACKENDS(GdMonthEndDlgTest);
