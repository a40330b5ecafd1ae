// The open-payroll-sheet dialog (806) offscreen: what it shows for each kind of document, the
// refusals that close it at once, and 打开 for the sheet editor, which prepares the month.

#include "PayrollFixture.h"

#include "GzDlg.h"
#include "GzPay.h"
#include "KxUnitChoiceDlg.h"
#include "SystemTables.h"
#include "UiTestSupport.h"

#include <QComboBox>
#include <QTest>

class GzDlgTest : public PayrollTest
{
protected:
    void SetUp() override
    {
        PayrollTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The unit selector and the operator's access to units.
        m_units = std::make_unique<CKxUnitServiceInstaller>();
    }
    void TearDown() override
    {
        m_units.reset();
        PayrollTest::TearDown();
    }
    std::unique_ptr<CKxUnitServiceInstaller> m_units;

    void StoreAgency(const char* code)
    {
        CGzPay agency;
        agency.CodeValue() = QString::fromLatin1(code);
        agency.NameValue() = QStringLiteral("机构") + agency.CodeValue();
        ASSERT_TRUE(agency.InsertRecord(Db(), 0));
    }
    // Shows the dialog; `look` runs while it is up and must close it.
    int Show(CGzDlg& dlg, const std::function<void(CGzDlg&)>& look)
    {
        KxTest::WhenModalShown([&](QWidget*) {
            KxTest::Pump();
            look(dlg);
        });
        return dlg.DoModal();
    }
};

TEST_P(GzDlgTest, WithoutItemsItClosesAtOnce)
{
    CGzDlg dlg(Db(), 0, 0, QString(), QString(), QString(), QString(), QString(), 3);
    Prompt().ExpectMessage(QStringLiteral("没有设置工资项目！"), IDOK, MB_ICONHAND);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

TEST_P(GzDlgTest, AgencyRowAndRepeatCount)
{
    StoreItem(Item("01", "基本工资", 10));
    {
        // No agency: the reports by agency refuse to open.
        CGzDlg dlg(Db(), 0, 3, QString(), QString(), QString(), QString(), QString(), 3);
        Prompt().ExpectMessage(QStringLiteral("没有设置代发工资机构信息！"), IDOK, MB_ICONHAND);
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    }
    StoreAgency("1");
    for (int repeat : {0, 11}) {
        // One agency: its row is hidden and every document opens for all agencies; a stored
        // repeat count out of range shows as 3.
        CGzDlg dlg(Db(), 2, 3, QString(), QString(), QString(), QString(), QStringLiteral("1"), repeat);
        Show(dlg, [&](CGzDlg& d) {
            EXPECT_FALSE(d.GetDlgItem(1503)->isVisible());
            EXPECT_TRUE(d.GetDlgItem(1509)->isVisible());
            EXPECT_EQ(d.Item<QComboBox>(1509)->currentText(), QStringLiteral("3重"));
            EXPECT_FALSE(d.GetDlgItem(1505)->isVisible()) << "the item row is for the single-item reports";
            KxTest::SaveScreenshot(&d, QStringLiteral("GzDlg_multi"));
            KxTest::ClickControl(&d, IDCANCEL);
        });
        EXPECT_EQ(dlg.m_nAgencies, 1);
        EXPECT_TRUE(dlg.m_pay.CodeValue().isEmpty());
    }
    StoreAgency("2");
    CGzDlg dlg(Db(), 0, 3, QString(), QString(), QString(), QString(), QString(), 3);
    Show(dlg, [&](CGzDlg& d) {
        EXPECT_TRUE(d.GetDlgItem(1503)->isVisible());
        EXPECT_FALSE(d.GetDlgItem(1509)->isVisible());
        KxTest::ClickControl(&d, IDCANCEL);
    });
}

TEST_P(GzDlgTest, OpeningTheSheetEditorPreparesTheMonth)
{
    StoreItem(Item("01", "基本工资", 10));
    StoreStyle("1", "01");
    StoreEmployee("01");
    StoreEmployee("02");
    Put("200503", "02", "01", 10, "", "1");
    CKxTabArray employees;
    CGzDlg dlg(Db(), -1, 0, QString(), QStringLiteral("1"), QString(), QString(), QString(), 3);
    dlg.m_strYear = QStringLiteral("2005");
    dlg.m_strMonth1 = QStringLiteral("03");
    dlg.m_strMonth2 = QStringLiteral("03");
    dlg.m_pEmployees = &employees;
    const int answer = Show(dlg, [&](CGzDlg& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("打开"));
        EXPECT_EQ(d.Item<QComboBox>(1501)->currentText(), QStringLiteral("1 样式1")) << "no empty style for the editor";
        KxTest::SaveScreenshot(&d, QStringLiteral("GzDlg_editor"));
        QTest::keyClick(d.Item<QComboBox>(1501), Qt::Key_Home);
        KxTest::ClickControl(&d, 1411);
    });
    EXPECT_EQ(answer, IDOK);
    EXPECT_EQ(dlg.m_nDepState, 1) << "a unit without payroll departments";
    ASSERT_EQ(employees.GetSize(), 1);
    EXPECT_EQ(employees[0].CodeValue(), QStringLiteral("02"));
    EXPECT_EQ(dlg.m_xmc.CodeValue(), QStringLiteral("1"));
}

KX_INSTANTIATE_BACKENDS(GzDlgTest);
