// Report passwords set through dialogs 736 and 737 by keys and clicks.

#include "ReportFixture.h"
#include "ReportPasswordSetDlg.h"
#include "UiTestSupport.h"

#include <QLineEdit>
#include <QTest>

namespace {

// Runs the password command four times on one document, so each run starts from the passwords the
// last one left. A callback queued with WhenModalShown acts as the user in the set dialog; where a
// confirmation follows, it queues a second callback before the click that opens it. Expected
// messages and their answers are scripted before the command that raises them, and Verify closes
// each group.
class ReportPasswordDialogTest : public ReportDbTest
{
protected:
    static void Type(QWidget* dialog, int id, const QString& text)
    {
        auto* edit = qobject_cast<QLineEdit*>(KxFindControl(dialog, id));
        // A failed ASSERT returns from Type alone; the callback that called it carries on.
        ASSERT_NE(edit, nullptr) << id;
        edit->setFocus();
        edit->selectAll();
        // keyClicks sends nothing for an empty text, so the selected text, possibly a mask, is
        // removed with one key.
        if (text.isEmpty())
            QTest::keyClick(edit, Qt::Key_Backspace);
        else
            QTest::keyClicks(edit, text);
    }
};

TEST_P(ReportPasswordDialogTest, ReadOnlyPasswordAloneBecomesBothAndClearingRemovesThem)
{
    CKxbbDoc doc;
    doc.sheet = MakeSheet(2, 2, QStringLiteral("表"));
    CScriptedPrompt prompt;
    prompt.ExpectMessage(QString::fromUtf8("设置了只读权限密码必须同时设置修改权密码"), IDYES);
    prompt.ExpectMessage(QString::fromUtf8("请牢记密码"), IDOK);
    KxTest::WhenModalShown([](QWidget* set) {
        Type(set, 1054, QStringLiteral("Ro9"));
        KxTest::SaveScreenshot(set, QStringLiteral("report_password_set"));
        KxTest::WhenModalShown([](QWidget* confirm) {
            EXPECT_FALSE(KxFindControl(confirm, 1045)->isEnabled()) << "the modify password was not typed";
            // Differs from the first entry "Ro9" in case only and must still be accepted.
            Type(confirm, 1057, QStringLiteral("rO9"));
            KxTest::SaveScreenshot(confirm, QStringLiteral("report_password_confirm"));
            KxTest::ClickControl(confirm, IDOK);
        });
        KxTest::ClickControl(set, 1055);
    });
    ASSERT_TRUE(RunReportPasswordCommand(&doc));
    prompt.Verify();
    EXPECT_TRUE(CKxbbData::CheckPassword(doc.sheet.sReadPsd, QStringLiteral("RO9")));
    EXPECT_TRUE(CKxbbData::CheckPassword(doc.sheet.sWritePsd, QStringLiteral("ro9")));
    // The stored form must not show the typed password in any mix of case.
    EXPECT_FALSE(doc.sheet.sWritePsd.contains(QStringLiteral("ro9"), Qt::CaseInsensitive));
    // Two passwords were set, yet the run counts as one change.
    EXPECT_EQ(doc.ChangeCount(8), 1);

    // Left untouched, the masks keep the passwords; cleared, they are removed without question.
    KxTest::WhenModalShown([](QWidget* set) {
        EXPECT_FALSE(qobject_cast<QLineEdit*>(KxFindControl(set, 1045))->text().isEmpty()) << "a mask";
        KxTest::ClickControl(set, 1055);
    });
    EXPECT_FALSE(RunReportPasswordCommand(&doc));
    KxTest::WhenModalShown([](QWidget* set) {
        Type(set, 1045, QString());
        Type(set, 1054, QString());
        KxTest::ClickControl(set, 1055);
    });
    ASSERT_TRUE(RunReportPasswordCommand(&doc));
    EXPECT_TRUE(doc.sheet.sWritePsd.isEmpty());
    EXPECT_TRUE(doc.sheet.sReadPsd.isEmpty());

    // A confirmation typed wrong keeps the confirmation open.
    prompt.ExpectMessage(QString::fromUtf8("确认的修改密码与先前输入的不一致！"));
    prompt.ExpectMessage(QString::fromUtf8("请牢记密码"), IDOK);
    KxTest::WhenModalShown([](QWidget* set) {
        Type(set, 1045, QStringLiteral("Mod1"));
        KxTest::WhenModalShown([](QWidget* confirm) {
            Type(confirm, 1045, QStringLiteral("Mod2"));
            KxTest::ClickControl(confirm, IDOK);
            // Lets the refusal be handled before the field is typed again.
            KxTest::Pump();
            Type(confirm, 1045, QStringLiteral("MOD1"));
            KxTest::ClickControl(confirm, IDOK);
        });
        KxTest::ClickControl(set, 1055);
    });
    ASSERT_TRUE(RunReportPasswordCommand(&doc));
    prompt.Verify();
    EXPECT_TRUE(CKxbbData::CheckPassword(doc.sheet.sWritePsd, QStringLiteral("mod1")));
    // The rule works one way only: a modify password alone leaves the read-only one empty.
    EXPECT_TRUE(doc.sheet.sReadPsd.isEmpty());
}

KX_INSTANTIATE_FILE_BACKEND(ReportPasswordDialogTest);

} // namespace
