// The parameter dialog 822 and the currency record dialog, offscreen, driven by keys and
// clicks.

#include "LedgerFixture.h"
#include "KxListCtrl.h"
#include "KxOperationBackup.h"
#include "LedgerParamDlg.h"
#include "UiTestSupport.h"
#include "WbtDlg.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

// Drives two modal dialogs from queued scripts and checks both the screen and the database.
// ChangeRow plays a whole session of the parameter dialog: it picks a row, presses the setting
// button, copies the list into m_rows and m_selected, and closes. The tests therefore queue their
// answers to the option list and the warning first, call ChangeRow and then compare. The backup
// hook is global, so a test that replaces it puts the previous one back.
class LedgerDialogsTest : public LedgerTest
{
protected:
    // Opens the dialog, selects row `row` with the keys, presses 设置 and closes.
    void ChangeRow(int module, int row, const char* screenshot)
    {
        KxTest::WhenModalShown([&](QWidget* w) {
            auto* dlg = qobject_cast<CLedgerParamDlg*>(w);
            ASSERT_NE(dlg, nullptr);
            dlg->List()->setFocus();
            // End followed by Home leaves the first row current wherever the list stood, so that
            // `row` steps down land on the wanted row.
            QTest::keyClick(dlg->List(), Qt::Key_End);
            QTest::keyClick(dlg->List(), Qt::Key_Home);
            for (int i = 0; i < row; ++i)
                QTest::keyClick(dlg->List(), Qt::Key_Down);
            // The option list, the warning and the backup all run inside this click; the list is
            // read afterwards, while the dialog still exists.
            KxTest::ClickControl(dlg, IDOK);
            KxTest::SaveScreenshot(dlg, QString::fromUtf8(screenshot));
            m_rows.clear();
            for (int r = 0; r < dlg->List()->GetRowCount(); ++r)
                m_rows.append(dlg->List()->GetItemText(r, 2));
            m_selected = dlg->List()->GetSelectedIndex();
            KxTest::ClickControl(dlg, IDCANCEL);
        });
        CLedgerParamDlg dlg(module, Db());
        dlg.DoModal();
    }
    QStringList m_rows;
    int m_selected = -1;
};

// The right belongs to the module: 0101 does not show the button for module 1, and 0205 shows it
// for module 2. The lists differ as well, with 2 and 12 parameters.
TEST_P(LedgerDialogsTest, TheSettingButtonNeedsTheRightAndTheListShowsTheModulesParameters)
{
    GrantRights({"0101"});
    KxTest::WhenModalShown([&](QWidget* w) {
        auto* dlg = qobject_cast<CLedgerParamDlg*>(w);
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("核算参数(复式账)"));
        EXPECT_FALSE(dlg->GetDlgItem(IDOK)->isVisible());
        EXPECT_EQ(dlg->List()->GetRowCount(), 2);
        EXPECT_EQ(dlg->List()->GetItemText(1, 0), QStringLiteral("A2"));
        EXPECT_EQ(dlg->List()->GetItemText(1, 2), QStringLiteral("不能是同一人"));
        KxTest::SaveScreenshot(dlg, QStringLiteral("ledger_param_no_right"));
        KxTest::ClickControl(dlg, IDCANCEL);
    });
    CLedgerParamDlg zw(1, Db());
    zw.DoModal();

    GrantRights({"0205"});
    KxTest::WhenModalShown([&](QWidget* w) {
        auto* dlg = qobject_cast<CLedgerParamDlg*>(w);
        ASSERT_NE(dlg, nullptr);
        EXPECT_TRUE(dlg->GetDlgItem(IDOK)->isVisible());
        EXPECT_EQ(dlg->List()->GetRowCount(), 12);
        EXPECT_EQ(dlg->List()->GetItemText(5, 2), QStringLiteral("8位"));
        KxTest::ClickControl(dlg, IDCANCEL);
    });
    CLedgerParamDlg xm(2, Db());
    xm.DoModal();
}

// The order is option, warning, backup, store. The counter shows how far each change went: 1 after
// the first, 2 after the second, and still 2 when the chosen option was already in force.
TEST_P(LedgerDialogsTest, ANewOptionIsStoredAfterTheWarningAndTheBackup)
{
    int backups = 0;
    // The hook refers to the local counter, so it has to be taken out again before this test ends.
    const KxBackupHook previous = SetKxBackupBeforeOperation([&] {
        ++backups;
        return true;
    });
    Prompt().ExpectChoice(QStringLiteral("凭证号编排模式"), 1);
    // Renumbering is suggested for parameter 0 alone; the next change checks that its warning
    // leaves the hint out.
    Prompt().ExpectMessage(QStringLiteral("使用“重排凭证号”功能，自动重排凭证号。"), IDYES, MB_ICONQUESTION);
    ChangeRow(1, 0, "ledger_param_changed");
    EXPECT_EQ(backups, 1);
    EXPECT_EQ(GetLedgerParam(1, 0, Db()), 1);
    EXPECT_EQ(m_rows, (QStringList{"按年连续编排", "不能是同一人"}));
    EXPECT_EQ(m_selected, 0) << "the same row selected again";

    // Parameter 1: the warning without the renumbering hint.
    Prompt().ExpectChoice(QStringLiteral("凭证的制作员和复核员"), 1);
    Prompt().ExpectMessage(QStringLiteral("你真的要修改此核算参数吗？"), IDYES);
    ChangeRow(1, 1, "ledger_param_reviewer");
    EXPECT_FALSE(Prompt().Shown().last().contains(QStringLiteral("重排"))) << Prompt().Shown().last().toStdString();
    EXPECT_EQ(GetLedgerParam(1, 1, Db()), 1);

    // The option in force: nothing asked, nothing backed up.
    Prompt().ExpectChoice(QStringLiteral("凭证的制作员和复核员"), 1);
    ChangeRow(1, 1, "ledger_param_same");
    EXPECT_EQ(backups, 2);
    SetKxBackupBeforeOperation(previous);
}

// Two ways to stop a change after the option was chosen: the backup fails, or the warning is
// answered with no.
TEST_P(LedgerDialogsTest, AFailedBackupChangesNothing)
{
    const KxBackupHook previous = SetKxBackupBeforeOperation([] { return false; });
    Prompt().ExpectChoice(QStringLiteral("凭证号编排模式"), 1);
    Prompt().ExpectMessage(QStringLiteral("你真的要修改此核算参数吗？"), IDYES);
    ChangeRow(1, 0, "ledger_param_backup_failed");
    SetKxBackupBeforeOperation(previous);
    EXPECT_EQ(GetLedgerParam(1, 0, Db()), 0);
    // A parameter without a stored row also reads as 0, so the row count is what proves that
    // nothing was written.
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From SysCsTab Where Cs=4014")), 0);

    // Declining the warning changes nothing either.
    Prompt().ExpectChoice(QStringLiteral("凭证号编排模式"), 1);
    // The earlier hook is back by now, so the refusal can come only from the answer.
    Prompt().ExpectMessage(QStringLiteral("你真的要修改此核算参数吗？"), IDNO);
    ChangeRow(1, 0, "ledger_param_declined");
    EXPECT_EQ(GetLedgerParam(1, 0, Db()), 0);
}

// The first OK meets an empty unit: the dialog stays open with the focus on that field. Once
// "cent" is typed the second OK closes it.
TEST_P(LedgerDialogsTest, ACurrencyNeedsItsUnitOfValue)
{
    CWbt record;
    KxTest::WhenModalShown([&](QWidget* w) {
        auto* dlg = qobject_cast<CWbtModifyDlg*>(w);
        ASSERT_NE(dlg, nullptr);
        auto* code = qobject_cast<QLineEdit*>(dlg->GetDlgItem(1406));
        auto* name = qobject_cast<QLineEdit*>(dlg->GetDlgItem(1407));
        auto* unit = qobject_cast<QLineEdit*>(dlg->GetDlgItem(1408));
        ASSERT_TRUE(code && name && unit);
        QTest::keyClicks(code, QStringLiteral("01"));
        QTest::keyClicks(name, QStringLiteral("Dollar"));
        Prompt().ExpectMessage(QStringLiteral("币值单位不能为空！"), IDOK, MB_ICONHAND);
        KxTest::ClickControl(dlg, IDOK);
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_EQ(dlg->focusWidget(), unit);
        KxTest::SaveScreenshot(dlg, QStringLiteral("currency_without_unit"));
        QTest::keyClicks(unit, QStringLiteral("cent"));
        KxTest::ClickControl(dlg, IDOK);
    });
    CWbtModifyDlg dlg(Db());
    // The dialog works on the caller's record, which is declared first and so outlives it.
    dlg.AttachTable(&record, 0, 1, 0, 0);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // Read from the table and not from the record, to show that OK stored the currency.
    EXPECT_EQ(Column(QStringLiteral("Select NU From WBT Where KNO='01'")), QStringLiteral("cent"));

    CWbtDlg table(0, Db());
    EXPECT_EQ(table.GetTemplateId(), 760);
    EXPECT_EQ(table.m_nDialogId, 1010);
}

KX_INSTANTIATE_BACKENDS(LedgerDialogsTest);
