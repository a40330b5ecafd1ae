// The inventory parameters dialog, driven by keys and clicks: the setting button only with
// right "02", the warning by parameter, a change stored after the backup, a declined warning
// storing nothing.

#include "ChParamDlg.h"
#include "InventoryFixture.h"
#include "KxListCtrl.h"
#include "KxOperationBackup.h"
#include "KxPrompt.h"
#include "UiTestSupport.h"

#include <QTest>

class ChParamDlgTest : public InventoryTest
{
protected:
    // Opens the dialog, selects row `row` with the keys, presses 设置 and closes.
    void ChangeRow(int row, const char* screenshot)
    {
        KxTest::WhenModalShown([&](QWidget* w) {
            auto* dlg = qobject_cast<CChParamDlg*>(w);
            ASSERT_NE(dlg, nullptr);
            dlg->List()->setFocus();
            QTest::keyClick(dlg->List(), Qt::Key_Home);
            for (int i = 0; i < row; ++i)
                QTest::keyClick(dlg->List(), Qt::Key_Down);
            KxTest::ClickControl(dlg, IDOK);
            KxTest::SaveScreenshot(dlg, QString::fromUtf8(screenshot));
            m_rows.clear();
            for (int r = 0; r < dlg->List()->GetRowCount(); ++r)
                m_rows.append(dlg->List()->GetItemText(r, 2));
            m_selected = dlg->List()->GetSelectedIndex();
            KxTest::ClickControl(dlg, IDCANCEL);
        });
        CChParamDlg dlg(Db());
        dlg.DoModal();
    }
    QStringList m_rows;
    int m_selected = -1;
};

TEST_P(ChParamDlgTest, TheListShowsTheDefaultsAndTheButtonNeedsTheRight)
{
    GrantRights({"0701"});
    KxTest::WhenModalShown([&](QWidget* w) {
        auto* dlg = qobject_cast<CChParamDlg*>(w);
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("存货核算参数"));
        EXPECT_FALSE(dlg->GetDlgItem(IDOK)->isEnabled());
        EXPECT_EQ(dlg->List()->GetRowCount(), 16);
        EXPECT_EQ(dlg->List()->GetItemText(6, 0), QStringLiteral("A7"));
        EXPECT_EQ(dlg->List()->GetItemText(6, 2), QStringLiteral("按月、仓库(资金账户)"));
        EXPECT_EQ(dlg->List()->GetItemText(15, 2), QStringLiteral("100KB以内"));
        KxTest::SaveScreenshot(dlg, QStringLiteral("inventory_param_no_right"));
        KxTest::ClickControl(dlg, IDCANCEL);
    });
    CChParamDlg dlg(Db());
    dlg.DoModal();
}

TEST_P(ChParamDlgTest, AChangeIsStoredAfterTheWarningAndTheBackup)
{
    int backups = 0;
    const KxBackupHook previous = SetKxBackupBeforeOperation([&] {
        ++backups;
        return true;
    });
    // The ledger link switched off: the extra warning, declined first.
    StoreParam(1, 1);
    Prompt().ExpectChoice(QStringLiteral("与复式账是否连接"), 0);
    Prompt().ExpectMessage(QStringLiteral("删除存货与复账的连接后"), IDNO, MB_ICONQUESTION);
    ChangeRow(1, "inventory_param_declined");
    EXPECT_EQ(backups, 0);
    EXPECT_EQ(GetInventoryParamInt(1, Db()), 1);

    Prompt().ExpectChoice(QStringLiteral("单号长度"), 2);
    Prompt().ExpectMessage(QStringLiteral("你真的要修改此核算参数吗？"), IDYES, MB_ICONQUESTION);
    ChangeRow(8, "inventory_param_changed");
    EXPECT_EQ(backups, 1);
    EXPECT_EQ(GetInventoryParamInt(8, Db()), 2);
    EXPECT_EQ(m_rows.value(8), QStringLiteral("6位"));
    EXPECT_EQ(m_selected, 8) << "the same row selected again";
    SetKxBackupBeforeOperation(previous);
}

KX_INSTANTIATE_BACKENDS(ChParamDlgTest);
