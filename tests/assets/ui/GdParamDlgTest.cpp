// The fixed-asset parameters dialog (822), driven by keys and clicks with screenshots: the
// defaults, 设置 only with right "80", the unlinking sentence only when unlinking, a change
// stored after the backup, and the depreciation guard's message.

#include "AssetsFixture.h"

#include "GdParamDlg.h"
#include "GdParams.h"
#include "KxListCtrl.h"
#include "KxOperationBackup.h"
#include "KxPrompt.h"
#include "ScriptedPrompt.h"
#include "UiTestSupport.h"

#include <QTest>

// Drives the parameters dialog modally against a database of the back end under test. ChangeRow
// registers a handler for the next modal window, opens the dialog and, from inside the handler,
// picks a row, presses the button and copies the list into m_rows and m_selected for the test to
// check afterwards. The questions a change raises are answered by a CScriptedPrompt, which has to
// exist before ChangeRow runs. The operation backup is replaced by a counter, so a test can tell
// whether a change got as far as the backup.
class GdParamDlgTest : public AssetsTest
{
protected:
    void SetUp() override
    {
        AssetsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // 2180 is the right that enables 设置; the first test overwrites this text to see the button
        // disabled.
        KxTabState().SetRightsText(QStringLiteral("2180 2113"));
        // The hook lives outside the fixture, so the previous one is kept for TearDown to put
        // back. Returning true lets the change go on after the counted backup.
        m_previousBackup = SetKxBackupBeforeOperation([this] {
            ++m_backups;
            return true;
        });
    }
    void TearDown() override
    {
        SetKxBackupBeforeOperation(m_previousBackup);
        AssetsTest::TearDown();
    }
    // Opens the dialog, selects row `row` by keys, presses 设置, then 退出.
    void ChangeRow(int row, const char* screenshot)
    {
        // Registered before DoModal, which blocks until the dialog closes. Capturing by reference
        // is fine because the handler runs while this method is still waiting below.
        KxTest::WhenModalShown([&](QWidget* w) {
            auto* dlg = qobject_cast<CGdParamDlg*>(w);
            ASSERT_NE(dlg, nullptr);
            dlg->List()->setFocus();
            // End before Home moves the selection off row 0 and back, whatever row was current.
            // For row 3, Home lands on 0 and three Downs reach 3.
            QTest::keyClick(dlg->List(), Qt::Key_End);
            QTest::keyClick(dlg->List(), Qt::Key_Home);
            for (int i = 0; i < row; ++i)
                QTest::keyClick(dlg->List(), Qt::Key_Down);
            // IDOK is 设置 here and leaves the dialog open, so the list can still be read; IDCANCEL
            // below ends it.
            KxTest::ClickControl(dlg, IDOK);
            KxTest::SaveScreenshot(dlg, QString::fromUtf8(screenshot));
            // Cleared first, or a second ChangeRow in the same test would append to the earlier
            // rows and row indexes would point at old texts.
            m_rows.clear();
            for (int r = 0; r < dlg->List()->GetRowCount(); ++r)
                m_rows.append(dlg->List()->GetItemText(r, 2));
            m_selected = dlg->List()->GetSelectedIndex();
            KxTest::ClickControl(dlg, IDCANCEL);
        });
        CGdParamDlg dlg(Db());
        dlg.DoModal();
    }
    // Column 2, the setting's text, of each row as it stood after the last 设置.
    QStringList m_rows;
    int m_selected = -1;
    int m_backups = 0;
    KxBackupHook m_previousBackup;
};

TEST_P(GdParamDlgTest, TheDefaultsAndTheButtonWithoutTheRight)
{
    KxTabState().SetRightsText(QStringLiteral("2101"));
    KxTest::WhenModalShown([&](QWidget* w) {
        auto* dlg = qobject_cast<CGdParamDlg*>(w);
        ASSERT_NE(dlg, nullptr);
        EXPECT_TRUE(dlg->windowTitle().startsWith(QStringLiteral("核算参数(")));
        EXPECT_FALSE(dlg->GetDlgItem(IDOK)->isEnabled());
        ASSERT_EQ(dlg->List()->GetRowCount(), 5);
        QStringList shown;
        for (int r = 0; r < 5; ++r)
            shown.append(dlg->List()->GetItemText(r, 0) + u' ' + dlg->List()->GetItemText(r, 2));
        // Row r carries the label A(r+1) and belongs to parameter number r: row 2 is A3, which the
        // next test reads back with GetFixedAssetParamInt(2).
        EXPECT_EQ(shown, QStringList({"A1 计提", "A2 不使用", "A3 保留", "A4 连接", "A5 100KB以内"}));
        EXPECT_EQ(dlg->List()->GetItemText(2, 1), QStringLiteral("年度结转时是否保留历年固定资产业务记录"));
        KxTest::SaveScreenshot(dlg, QStringLiteral("assets_param_no_right"));
        KxTest::ClickControl(dlg, IDCANCEL);
    });
    CGdParamDlg dlg(Db());
    dlg.DoModal();
}

TEST_P(GdParamDlgTest, ChangesAfterTheWarningAndTheBackup)
{
    {
        // Unlinking carries the extra sentence; declined, nothing is backed up or stored.
        CScriptedPrompt prompt;
        prompt.ExpectChoice(QStringLiteral("固定资产模块与复式账模块是否连接"), 0);
        prompt.ExpectMessage(QStringLiteral("取消固定资产模块与复账的连接后"), IDNO, MB_ICONQUESTION);
        ChangeRow(3, "assets_param_unlink_declined");
        prompt.Verify();
    }
    // The counter is not reset between the two blocks, so the 1 expected further down belongs to
    // the accepted change alone.
    EXPECT_EQ(m_backups, 0);
    EXPECT_EQ(GetFixedAssetParamInt(3, Db()), 1);
    {
        CScriptedPrompt prompt;
        // Entry 0 of the choice stores 0, shown in the list as 不保留.
        prompt.ExpectChoice(QStringLiteral("年度结转时是否保留历年固定资产业务记录"), 0);
        prompt.ExpectMessage(QStringLiteral("你真的要修改此核算参数吗？"), IDYES, MB_ICONQUESTION);
        ChangeRow(2, "assets_param_changed");
        prompt.Verify();
        EXPECT_FALSE(prompt.Shown().join(u'|').contains(QStringLiteral("取消固定资产模块")));
    }
    EXPECT_EQ(m_backups, 1);
    EXPECT_EQ(GetFixedAssetParamInt(2, Db()), 0);
    EXPECT_EQ(m_rows.value(2), QStringLiteral("不保留"));
    EXPECT_EQ(m_selected, 2) << "the same row selected again";
}

TEST_P(GdParamDlgTest, DepreciationMadeKeepsItsSetting)
{
    // A depreciation business already on the books is what brings up the refusal; it must be there
    // before 设置 is pressed.
    ASSERT_TRUE(Business("01", "", gdDepreciation, "20040131", "0001", 0).Insert(Db(), 0));
    CScriptedPrompt prompt;
    prompt.ExpectChoice(QStringLiteral("是否计提固定资产折旧"), 0);
    prompt.ExpectMessage(QStringLiteral("你真的要修改此核算参数吗？"), IDYES, MB_ICONQUESTION);
    // The refusal comes only after the question was answered with yes, so both messages are
    // scripted, in that order.
    prompt.ExpectMessage(QStringLiteral("已发生折旧业务，不能再更改折旧计提状态！"), IDOK, MB_ICONHAND);
    ChangeRow(0, "assets_param_depreciation_refused");
    prompt.Verify();
    EXPECT_EQ(GetFixedAssetParamInt(0, Db()), 1);
    EXPECT_EQ(m_rows.value(0), QStringLiteral("计提"));
}

KX_INSTANTIATE_BACKENDS(GdParamDlgTest);
