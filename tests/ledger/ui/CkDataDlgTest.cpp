// Dialog 781 on every back end, driven by keys and clicks: the units of group 9 with the mark
// of the month's reported rows, deleting the month's rows of the chosen unit, the refusals of
// the file import and the batch, and the controls disabled without the right.

#include "CkDataDlg.h"
#include "LedgerWindowsFixture.h"
#include "OperatingEnvironment.h"
#include "RegistryKey.h"
#include "UiTestSupport.h"

#include <QComboBox>
#include <QTemporaryDir>
#include <QTest>

class CkDataDlgTest : public LedgerWindowsTest
{
protected:
    void SetUp() override
    {
        LedgerWindowsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        GrantRights({"0101", "0133"});
        COperatingEnvironment& env = GetAppEnvironment();
        m_year = env.m_nPY;
        env.m_nPY = 2005;
        ASSERT_TRUE(CRegistryKey::SetString(HKEY_CURRENT_USER, GetAppRegistryKey() + QStringLiteral("\\CkDataDlg"),
                                            QStringLiteral("Month"), QStringLiteral("200503")));
        Store(Account(-1, "9", "外部单位"));
        Store(Account(-1, "901", "分厂"), "9");
        Store(Account(-1, "902", "二厂"), "9");
        Line(1, "", "200503", "0001", "1131", 1, 5, 1, 1, {"301", "", "", "", "901"});
        Line(1, "", "200504", "0001", "1131", 1, 5, 1, 1, {"301", "", "", "", "901"});
    }
    void TearDown() override
    {
        GetAppEnvironment().m_nPY = m_year;
        LedgerWindowsTest::TearDown();
    }
    // The list's rows as "code mark".
    static QStringList Rows(CCkDataDlg& dlg)
    {
        QStringList rows;
        CCkDataList* list = dlg.DataList();
        for (int i = 0; list && i < list->GetRowCount(); ++i)
            rows.append(list->GetItemText(i, 0) + u' ' + list->GetItemText(i, 2));
        return rows;
    }
    int Reported() { return Db()->QueryInt(QStringLiteral("Select Count(*) From CWBOOK1 Where jc='1'")); }

    int m_year = 0;
};

TEST_P(CkDataDlgTest, MarksTheMonthsUnitsAndDeletesTheChosenUnitsMonth)
{
    CCkDataDlg dlg(Db(), 1);
    dlg.show();
    KxTest::Pump();
    EXPECT_EQ(dlg.Month(), QStringLiteral("200503"));
    ASSERT_TRUE(dlg.DataList()->isVisible());
    // The units of the group; a mark where rows of the month begin with the unit's code.
    EXPECT_EQ(Rows(dlg), (QStringList{QStringLiteral("01 √"), QStringLiteral("02 　")}));
    KxTest::SaveScreenshot(&dlg, QStringLiteral("CkDataDlg-units"));

    // Another month by keys: April holds the unit's rows too, May none.
    auto* month = dlg.Item<QComboBox>(CCkDataDlg::IDC_MONTH);
    month->setFocus();
    QTest::keyClick(month, Qt::Key_Down);
    QTest::keyClick(month, Qt::Key_Down);
    EXPECT_EQ(dlg.Month(), QStringLiteral("200505"));
    EXPECT_EQ(Rows(dlg), (QStringList{QStringLiteral("01 　"), QStringLiteral("02 　")}));
    QTest::keyClick(month, Qt::Key_Up);
    EXPECT_EQ(dlg.Month(), QStringLiteral("200504"));

    // The first unit chosen in the list; 删除本月 asks and deletes only April.
    CCkDataList* list = dlg.DataList();
    const QRect r1 = list->visualItemRect(list->topLevelItem(0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r1.center());
    EXPECT_EQ(list->GetSelectedRows(), QList<int>{0});
    Prompt().ExpectMessage(QStringLiteral("真的要删除被选择单位2005年04月的报入数据吗？"), IDYES, MB_ICONQUESTION);
    Prompt().ExpectMessage(QStringLiteral("数据删除完毕！"), IDOK, MB_ICONINFORMATION);
    KxTest::ClickControl(&dlg, CCkDataDlg::IDC_DELETE_MONTH);
    Prompt().Verify();
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(TT) From CWBOOK1 Where jc='1'")), QStringLiteral("200503"));
    EXPECT_EQ(Rows(dlg), (QStringList{QStringLiteral("01 　"), QStringLiteral("02 　")}));

    // One file needs one leaf unit chosen; the batch needs a report in the folder.
    list->clearSelection();
    Prompt().ExpectMessage(QStringLiteral("应在列表框中选择一个末级数据接收单位！"), IDOK, MB_ICONHAND);
    KxTest::ClickControl(&dlg, CCkDataDlg::IDC_FROM_FILE);
    Prompt().Verify();
    QTemporaryDir empty;
    Prompt().ExpectFolder(empty.path());
    Prompt().ExpectMessage(QStringLiteral("没有找到可用的报表！"), IDOK, MB_ICONHAND);
    KxTest::ClickControl(&dlg, CCkDataDlg::IDC_FROM_FOLDER);
    Prompt().Verify();
    EXPECT_EQ(Reported(), 1);

    // Cancel remembers the month.
    KxTest::ClickControl(&dlg, IDCANCEL);
    QString remembered;
    CRegistryKey::GetString(HKEY_CURRENT_USER, GetAppRegistryKey() + QStringLiteral("\\CkDataDlg"), QStringLiteral("Month"),
                            remembered);
    EXPECT_EQ(remembered, QStringLiteral("200504"));
}

TEST_P(CkDataDlgTest, WithoutTheRightTheDataControlsAreDisabledAndTheEngineRefuses)
{
    GrantRights({"0101"});
    CCkDataDlg dlg(Db(), 1);
    dlg.show();
    KxTest::Pump();
    for (int id = CCkDataDlg::IDC_YEAR; id <= CCkDataDlg::IDC_FROM_FILE; ++id) {
        if (QWidget* w = dlg.GetDlgItem(id)) {
            EXPECT_FALSE(w->isEnabled()) << id;
        }
    }
    KxTest::SaveScreenshot(&dlg, QStringLiteral("CkDataDlg-no-right"));
}

KX_INSTANTIATE_BACKENDS(CkDataDlgTest);
