// The month-end tables on every back end, offscreen with screenshots: the depreciation table
// (309) stored or computed now and its level commands, the workload table (308) typed with
// keys and saved, its refusals and its read-only states, and the openings each refuses.

#include "GdReportsFixture.h"

#include "GdZjGzlDoc.h"
#include "KxNumber.h"
#include "ScriptedPrompt.h"

#include <QScrollBar>

class GdMonthTablesTest : public GdReportsTest
{
protected:
    void SetUp() override
    {
        GdReportsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        YearWithWorkloadCategory();
        if (HasFatalFailure())
            return;
        // Trucks 1 and 2 of the workload method with March's workload business 0004.
        Card("1", "货车", "", "02");
        Card("2", "叉车", "", "02");
        WorkloadBusinesses();
    }
    template <class Doc>
    bool Open(int templateNumber, const char* date, const char* number)
    {
        modes.clear();
        Make<Doc>(templateNumber);
        if (!doc->OpenWithParameters({QStringLiteral("01"), QString::fromLatin1(date), QString::fromLatin1(number)}))
            return false;
        doc->RefreshReadOnly();
        Load();
        return true;
    }
    CGdZjGzlDoc* Zj() const { return static_cast<CGdZjGzlDoc*>(doc.get()); }
    // Types the workload of a row into its cell with keys.
    void TypeWorkload(int row, const QString& text)
    {
        view->SetCurrentCell(row, doc->FindValueColumn(80), QStringLiteral("TEXT"));
        QTest::keyClick(view.get(), Qt::Key_End);
        QTest::keyClick(view.get(), Qt::Key_Home, Qt::ShiftModifier);
        QTest::keyClick(view.get(), Qt::Key_Delete);
        QTest::keyClicks(view.get(), text);
        QTest::keyClick(view.get(), Qt::Key_Return);
        KxTest::Pump();
    }
};

TEST_P(GdMonthTablesTest, DepreciationTableStoredOrComputedByLevel)
{
    ASSERT_TRUE(Open<CGdZjGzlDoc>(309, "20040131", "0003"));
    EXPECT_EQ(Zj()->m_bStored, 1);
    EXPECT_EQ(doc->m_def.sName, QStringLiteral("固定资产折旧明细表"));
    ASSERT_EQ(doc->m_rows.size(), 1);
    EXPECT_EQ(doc->AssetCode(0), QStringLiteral("1"));
    EXPECT_EQ(TextToDouble(Cell(0, 81)), 3600);
    EXPECT_EQ(Cell(0, 82), QStringLiteral("计提本月折旧"));
    EXPECT_EQ(Cell(0, 2), QStringLiteral("货车"));
    EXPECT_TRUE(ColumnIds().contains(180)) << "a workload category exists";
    EXPECT_EQ(doc->GetPrintVariable(QStringLiteral("#gd_dh")), QStringLiteral("0003"));
    Show<CGdZjGzlView>("GdZjGzlView_stored");

    // 原单 off shows every level computed now; every level off is 原单 again.
    view->OnCommand(43034);
    EXPECT_EQ(Zj()->m_bStored, 0);
    EXPECT_EQ(Zj()->LevelMask(), 15);
    KxTest::Pump();
    KxTest::SaveScreenshot(view.get(), QStringLiteral("GdZjGzlView_computed"));
    for (int command : {43035, 43029, 43037}) {
        view->OnCommand(command);
        EXPECT_EQ(Zj()->m_bStored, 0);
    }
    EXPECT_EQ(Zj()->LevelMask(), 1);
    view->OnCommand(43038);
    EXPECT_EQ(Zj()->m_bStored, 1);
    EXPECT_EQ(Zj()->LevelMask(), 0);
    EXPECT_EQ(doc->m_rows.size(), 1);
    EXPECT_FALSE(doc->IsCommandEnabled(57601));

    // A business that is no depreciation computes the unit's next month at every level.
    ASSERT_TRUE(Open<CGdZjGzlDoc>(309, "20040301", "0004"));
    EXPECT_EQ(Zj()->m_bStored, 0);
    EXPECT_EQ(Zj()->LevelMask(), 15);
    EXPECT_EQ(Zj()->m_Business.yw, gdDepreciation);
    // Anything but three parameters refuses.
    Make<CGdZjGzlDoc>(309);
    EXPECT_FALSE(doc->OpenWithParameters({QStringLiteral("01")}));
}

TEST_P(GdMonthTablesTest, WorkloadTypedAndSaved)
{
    ASSERT_TRUE(Open<CGdGzlDoc>(308, "20040301", "0004"));
    EXPECT_EQ(doc->m_def.sName, QStringLiteral("固定资产工作量表"));
    EXPECT_FALSE(doc->m_bReadOnly);
    ASSERT_EQ(doc->m_rows.size(), 2);
    EXPECT_EQ(Cell(0, 80), QStringLiteral("0"));
    EXPECT_EQ(Cell(0, 53), QStringLiteral("1,000")) << "总工作量";
    EXPECT_EQ(Cell(0, 54), QStringLiteral("300")) << "已提折旧量";
    Show<CGdGzlView>("GdGzlView_opened");
    EXPECT_FALSE(view->IsCellEditable(0, doc->FindValueColumn(1), QStringLiteral("TEXT")));
    EXPECT_TRUE(view->IsCellEditable(0, doc->FindValueColumn(80), QStringLiteral("TEXT")));

    // The remaining workload is taken; one unit more is refused with the cell made current.
    TypeWorkload(0, QStringLiteral("700"));
    TypeWorkload(1, QStringLiteral("401"));
    KxTest::SaveScreenshot(view.get(), QStringLiteral("GdGzlView_typed"));
    {
        CScriptedPrompt prompt;
        prompt.ExpectMessage(QStringLiteral("此行本月工作量超界！"));
        EXPECT_TRUE(doc->RouteCommand(57603));
    }
    EXPECT_EQ(StoredWorkload(), QStringList({"1:0", "2:0"}));
    EXPECT_EQ(static_cast<CGdGzlDoc*>(doc.get())->m_nFailedRow, 1);
    TypeWorkload(1, QStringLiteral("400"));
    EXPECT_TRUE(doc->RouteCommand(57603));
    EXPECT_EQ(StoredWorkload(), QStringList({"1:700", "2:400"}));

    // An asset whose line went away since the table was loaded.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From GdBk0 Where DH='0004' And KNO='2'")));
    {
        CScriptedPrompt prompt;
        prompt.ExpectMessage(QStringLiteral("此行的固定资产代码发生了变化！"));
        EXPECT_TRUE(doc->RouteCommand(57603));
    }
    EXPECT_EQ(StoredWorkload(), QStringList({"1:700"}));
}

TEST_P(GdMonthTablesTest, WorkloadReadOnlyAndRefusedOpenings)
{
    const struct
    {
        const char* what;
        const char* sql;
        int closedMonth;
    } cases[] = {
        {"reviewed", "Update GdBk0 Set OPR1='101' Where DH='0004'", 0},
        {"another operator's", "Update GdBk0 Set OPR0='102' Where DH='0004'", 0},
        {"month closed", "", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (*c.sql) {
            ASSERT_TRUE(Db()->Execute(QString::fromLatin1(c.sql)));
        }
        GetAppEnvironment().m_nMM = c.closedMonth;
        ASSERT_TRUE(Open<CGdGzlDoc>(308, "20040301", "0004"));
        EXPECT_TRUE(doc->m_bReadOnly);
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Update GdBk0 Set OPR0='101',OPR1='' Where DH='0004'")));
        GetAppEnvironment().m_nMM = 0;
    }
    Show<CGdGzlView>("GdGzlView_read_only");
    // Only a workload business opens the table.
    EXPECT_FALSE(Open<CGdGzlDoc>(308, "20040131", "0003"));
    EXPECT_FALSE(Open<CGdGzlDoc>(308, "20040301", "0009"));
}

KX_INSTANTIATE_BACKENDS(GdMonthTablesTest);
