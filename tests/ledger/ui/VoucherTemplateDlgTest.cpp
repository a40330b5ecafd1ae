// The entry-template dialog (782) with its editors (784, 783) offscreen: templates and lines
// kept through the editors, generation from the dialog and through the voucher window's seam.

#include "KxLogTask.h"
#include "KxUiSettings.h"
#include "LedgerTools.h"
#include "LedgerToolsWindow.h"
#include "UiTestSupport.h"
#include "VoucherRowsFixture.h"
#include "VoucherTemplateDlg.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

// Fixture that works the template dialog the way a user does: handlers are queued for the modal
// windows, then a click or DoModal runs them. AddFormulaTemplate builds the one template both
// tests start from, with a debit of 100 against a credit of 99.98 so that generation has 0.02 to
// balance. The number of the current template is kept in the AutoCer/DirIndex setting, which
// carries the selection from one dialog to the next.
class VoucherTemplateDlgTest : public VoucherRowsTest
{
protected:
    void SetUp() override
    {
        VoucherRowsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        GrantRights({"0101", "0112", "0115", "0116"});
        ASSERT_TRUE(BeginWorkSession(Db()));
        // Empties the remembered template, so that a number left by an earlier test does not
        // decide what is selected.
        ASSERT_TRUE(KxWriteUiSetting(QStringLiteral("AutoCer"), QStringLiteral("DirIndex"), QString()));
    }
    void TearDown() override
    {
        (void)EndWorkSession();
        VoucherRowsTest::TearDown();
    }
    // Queues an action for the next modal window and checks its class first. It has to be called
    // before the step that opens the window, or from the handler of the window that comes before
    // it.
    template <class T> static void When(std::function<void(T*)> action)
    {
        KxTest::WhenModalShown([action](QWidget* w) {
            auto* dlg = qobject_cast<T*>(w);
            if (!dlg) {
                ADD_FAILURE() << "expected " << T::staticMetaObject.className() << ", shown "
                              << w->metaObject()->className();
                // A window of another class is closed through the event loop, after this handler
                // has returned, so that the waiting modal call ends and the test can report.
                QMetaObject::invokeMethod(w, "reject", Qt::QueuedConnection);
                return;
            }
            action(dlg);
        });
    }
    // After OK the editors come up again for the next new record; this closes that extra round.
    static void CancelNext()
    {
        KxTest::WhenModalShown([](QWidget* w) { KxTest::ClickControl(w, IDCANCEL); });
    }
    // "(none)" keeps a missing control apart from an edit that is merely empty.
    static QString EditText(QWidget* dlg, int id)
    {
        auto* edit = qobject_cast<QLineEdit*>(KxFindControl(dlg, id));
        return edit ? edit->text() : QStringLiteral("(none)");
    }
    // Picks an entry by the start of its text, using keys so that the combo box reacts as to a
    // user: Home, then Down as often as the index says, twice for index 2. The blank in a prefix
    // such as "2 " ends the number.
    static void Choose(QWidget* dlg, int id, const QString& text)
    {
        auto* box = qobject_cast<QComboBox*>(KxFindControl(dlg, id));
        ASSERT_NE(box, nullptr);
        box->setFocus();
        const int target = box->findText(text, Qt::MatchStartsWith);
        ASSERT_GE(target, 0) << text.toStdString();
        QTest::keyClick(box, Qt::Key_Home);
        for (int i = 0; i < target; ++i)
            QTest::keyClick(box, Qt::Key_Down);
        ASSERT_EQ(box->currentIndex(), target);
    }
    // A formula template 1 "计提" of category 记 with the lines 1001 debit 100 and 5101 credit 99.98.
    void AddFormulaTemplate(CVoucherTemplateDlg* dlg)
    {
        // The handler captures by reference, which holds because the click on 1015 below returns
        // only after the editors have closed.
        When<CVoucherTemplateEditDlg>([&](CVoucherTemplateEditDlg* editor) {
            EXPECT_EQ(editor->windowTitle(), QStringLiteral("增加分录模板 ..."));
            EXPECT_EQ(EditText(editor, 1028), QStringLiteral("1"));
            // The first OK is pressed with the name still empty. The expected message is queued
            // before the click that raises it, and the editor stays open for the typing that
            // follows.
            Prompt().ExpectMessage(QStringLiteral("模板名称不能为空，请重输!"), IDOK, MB_ICONHAND);
            KxTest::ClickControl(editor, IDOK);
            KxTest::TypeInto(editor, 1029, QStringLiteral("计提"));
            Choose(editor, 1300, QStringLiteral("2 "));
            Choose(editor, 1036, QStringLiteral("1 "));
            Choose(editor, 1302, QStringLiteral("记"));
            KxTest::SaveScreenshot(editor, QStringLiteral("voucher_template_editor"));
            KxTest::ClickControl(editor, IDOK);
            CancelNext();
        });
        // Button 1015 adds to the list that has the focus: a template here, an entry line further
        // down.
        dlg->Templates()->setFocus();
        KxTest::ClickControl(dlg, 1015);
        ASSERT_EQ(dlg->Templates()->GetRowCount(), 1);
        EXPECT_EQ(dlg->Templates()->GetItemText(0, 2), QStringLiteral("公式取数分录"));
        EXPECT_EQ(dlg->Templates()->GetItemText(0, 5), QStringLiteral("以借方数为准"));
        // The new template becomes the current one, and that is what enables the list of its
        // lines.
        ASSERT_EQ(dlg->m_current.N, 1);
        ASSERT_TRUE(dlg->Lines()->isEnabled());

        When<CVoucherTemplateLineDlg>([&](CVoucherTemplateLineDlg* first) {
            EXPECT_EQ(EditText(first, 1019), QStringLiteral("1"));
            // The summary is a formula too, so plain text is typed inside quotes.
            KxTest::TypeInto(first, 1020, QStringLiteral("\"计提\""));
            KxTest::TypeInto(first, 1021, QStringLiteral("1001"));
            KxTest::TypeInto(first, 1024, QStringLiteral("100"));
            KxTest::ClickControl(first, IDOK);
            When<CVoucherTemplateLineDlg>([&](CVoucherTemplateLineDlg* second) {
                EXPECT_EQ(EditText(second, 1019), QStringLiteral("2"));
                KxTest::TypeInto(second, 1020, QStringLiteral("\"计提\""));
                KxTest::TypeInto(second, 1021, QStringLiteral("5101"));
                QTest::mouseClick(second->Item<QRadioButton>(1023), Qt::LeftButton);
                Prompt().ExpectMessage(QStringLiteral("公式不能为空，请重输!"), IDOK, MB_ICONHAND);
                KxTest::ClickControl(second, IDOK);
                // A quantity formula typed and switched away from is kept beside the amount.
                Choose(second, 1170, QStringLiteral("数量"));
                KxTest::TypeInto(second, 1024, QStringLiteral("2"));
                Choose(second, 1170, QStringLiteral("金额"));
                // Back on the amount the edit is empty, because no amount formula was typed yet;
                // the 2 belongs to the quantity and turns up in column 5 of the list below.
                EXPECT_EQ(EditText(second, 1024), QString());
                KxTest::TypeInto(second, 1024, QStringLiteral("99.98"));
                KxTest::SaveScreenshot(second, QStringLiteral("voucher_template_line_editor"));
                KxTest::ClickControl(second, IDOK);
                CancelNext();
            });
        });
        dlg->Lines()->setFocus();
        KxTest::ClickControl(dlg, 1015);
        ASSERT_EQ(dlg->Lines()->GetRowCount(), 2);
        EXPECT_EQ(dlg->Lines()->GetItemText(1, 3), QStringLiteral("贷"));
        EXPECT_EQ(dlg->Lines()->GetItemText(1, 4), QStringLiteral("99.98"));
        EXPECT_EQ(dlg->Lines()->GetItemText(1, 5), QStringLiteral("2"));
    }
};

// Follows one template from creation through generation to deletion, over two runs of the dialog.
// The handlers hold the checks made while a dialog is open, the queries at the end check what
// stayed in the database.
TEST_P(VoucherTemplateDlgTest, TemplatesAreKeptAndGenerateOneVoucher)
{
    // Only queued here; it runs inside DoModal below.
    When<CVoucherTemplateDlg>([&](CVoucherTemplateDlg* dlg) {
        // An empty book: nothing current, no lines, nothing to generate.
        EXPECT_EQ(dlg->Templates()->GetRowCount(), 0);
        EXPECT_EQ(dlg->m_current.N, -1);
        EXPECT_FALSE(dlg->Lines()->isEnabled());
        EXPECT_FALSE(dlg->GetDlgItem(IDOK)->isEnabled());
        AddFormulaTemplate(dlg);

        // A second template under a taken number is refused.
        When<CVoucherTemplateEditDlg>([&](CVoucherTemplateEditDlg* editor) {
            // The editor proposes the next number, 2; the test overwrites it with the taken 1.
            EXPECT_EQ(EditText(editor, 1028), QStringLiteral("2"));
            KxTest::TypeInto(editor, 1028, QStringLiteral("1"));
            KxTest::TypeInto(editor, 1029, QStringLiteral("另一个"));
            Prompt().ExpectMessage(QStringLiteral("此模板序号已存在，请重输!"), IDOK, MB_ICONHAND);
            KxTest::ClickControl(editor, IDOK);
            // A refused number leaves the editor open with its input, so it has to be cancelled
            // explicitly.
            EXPECT_TRUE(editor->isVisible());
            KxTest::ClickControl(editor, IDCANCEL);
        });
        dlg->Templates()->setFocus();
        KxTest::ClickControl(dlg, 1015);

        // Generation: April is the first month after the closed March.
        dlg->Templates()->setFocus();
        // Home moves to the first row, which makes template 1 the one that is generated.
        QTest::keyClick(dlg->Templates(), Qt::Key_Home);
        KxTest::WhenModalShown([](QWidget* w) {
            EXPECT_TRUE(w->windowTitle().contains(QStringLiteral("即将生成的凭证所在的月份"))) << w->windowTitle().toStdString();
            KxTest::SaveScreenshot(w, QStringLiteral("voucher_template_month"));
            KxTest::ClickControl(w, IDOK);
        });
        Prompt().ExpectMessage(QStringLiteral("1张凭证生成完毕！"), IDOK, MB_ICONINFORMATION);
        KxTest::ClickControl(dlg, IDOK);
        EXPECT_TRUE(dlg->isVisible()) << "the stand-alone dialog stays open";
        KxTest::SaveScreenshot(dlg, QStringLiteral("voucher_templates"));
        QTest::keyClick(dlg, Qt::Key_Escape);
    });
    // Mode 0 is the stand-alone use, where generating saves a voucher; the voucher window passes 1
    // and gets the lines back.
    CVoucherTemplateDlg dlg(Db(), 0);
    dlg.DoModal();
    // Closing the dialog stored the number of the current template.
    EXPECT_EQ(KxReadUiSetting(QStringLiteral("AutoCer"), QStringLiteral("DirIndex")), QStringLiteral("1"));

    // Deleting the last template (with its lines, logged) empties the entry-line list.
    When<CVoucherTemplateDlg>([&](CVoucherTemplateDlg* dlg) {
        // The second dialog starts on template 1 because it reads the number the first one stored.
        ASSERT_EQ(dlg->m_current.N, 1);
        dlg->Templates()->setFocus();
        Prompt().ExpectMessage(QStringLiteral("真的要删除吗？"), IDYES, MB_ICONQUESTION);
        KxTest::ClickControl(dlg, 1017);
        EXPECT_EQ(dlg->Templates()->GetRowCount(), 0);
        EXPECT_EQ(dlg->m_current.N, -1);
        EXPECT_EQ(dlg->Lines()->GetRowCount(), 0);
        EXPECT_FALSE(dlg->Lines()->isEnabled());
        QTest::keyClick(dlg, Qt::Key_Escape);
    });
    CVoucherTemplateDlg again(Db(), 0);
    again.DoModal();
    // The template's lines went with it, and one log entry names its number.
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From AUTCER")), 0);
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From KxLog Where sNote Like '删除分录模板：1%'")), 1);
    // -1 is stored when no template is current, matching m_current.N above.
    EXPECT_EQ(KxReadUiSetting(QStringLiteral("AutoCer"), QStringLiteral("DirIndex")), QStringLiteral("-1"));
    // The voucher generated earlier is independent of its template and outlives the deletion.
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWDIR1 Where TT='200804' And CER='记0001'")), 1);
    // 1001 100 debit, 5101 99.98 credit and the balancing 0.02 on a copy of the credit line.
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWBOOK1 Where TT='200804' And MRY='计算误差'")), 1);
}

// Checks the calls the voucher window makes: one returns the lines of a template without saving a
// voucher, the other creates a new template and returns its number.
TEST_P(VoucherTemplateDlgTest, TheVoucherWindowTakesTheLinesThroughTheSeam)
{
    When<CVoucherTemplateDlg>([&](CVoucherTemplateDlg* dlg) {
        AddFormulaTemplate(dlg);
        QTest::keyClick(dlg, Qt::Key_Escape);
    });
    {
        // The inner block ends this dialog before the seam opens one of its own.
        CVoucherTemplateDlg dlg(Db(), 0);
        dlg.DoModal();
    }
    InstallLedgerTools();
    ASSERT_TRUE(LedgerTools()->HasTemplateDialogs());
    QList<CVoucherLine> lines;
    CTemplateChoice choice;
    // The dialog writes through this pointer, so the list has to outlive the call.
    choice.pLines = &lines;
    When<CVoucherTemplateDlg>([&](CVoucherTemplateDlg* dlg) {
        EXPECT_EQ(dlg->m_current.N, 1) << "the remembered template is selected";
        dlg->Templates()->setFocus();
        // Return on the list accepts the template and ends the dialog, which in this mode does not
        // stay open.
        QTest::keyClick(dlg->Templates(), Qt::Key_Return);
    });
    EXPECT_TRUE(LedgerTools()->RunTemplateDialog(Db(), 1, QStringLiteral("20080415"), QStringLiteral("200804"), 0,
                                                 &choice, nullptr));
    EXPECT_EQ(choice.nTemplate, 1);
    // The debit of 100, the credit of 99.98 and a balancing line for the remaining 0.02.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines.at(2).MRY, QStringLiteral("计算误差"));
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWDIR1")), 0) << "nothing is saved";

    // Saving a voucher as a template: the editor comes with the fixed pattern, not to be changed.
    When<CVoucherTemplateEditDlg>([&](CVoucherTemplateEditDlg* editor) {
        EXPECT_EQ(editor->Item<QComboBox>(1300)->currentIndex(), 1);
        EXPECT_FALSE(editor->Item<QComboBox>(1300)->isEnabled());
        KxTest::TypeInto(editor, 1029, QStringLiteral("收款"));
        KxTest::ClickControl(editor, IDOK);
    });
    int number = 0;
    EXPECT_TRUE(LedgerTools()->RunNewTemplateEditor(Db(), &number, nullptr));
    // Number 1 is taken by the template added above.
    EXPECT_EQ(number, 2);
    // The tools are installed globally, so they are taken out again for the tests that follow.
    SetLedgerTools(nullptr);
}

KX_INSTANTIATE_BACKENDS(VoucherTemplateDlgTest);
