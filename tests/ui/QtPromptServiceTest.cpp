// The window implementation of the prompt service: the icon and buttons of each message box
// style, the answer of the button pressed, the choice dialog, and the busy cursor.

#include "KxLayout.h"
#include "ChooseOptionDlg.h"
#include "KxApp.h"
#include "KxText.h"
#include "QtPromptService.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Installs the window prompt service for one test.
class CWindowPrompt
{
public:
    // The service that was active is kept, so that the destructor can put it back for later tests.
    CWindowPrompt() { m_previous = SetKxPromptService(&m_service); }
    // The destructor body runs before the members are destroyed, so the service is replaced while
    // m_service still exists.
    ~CWindowPrompt() { SetKxPromptService(m_previous); }
    CQtPromptService m_service;

private:
    // Not owned: it is only handed back, not deleted.
    IKxPromptService* m_previous;
};

// The object name of each button is its command id as a decimal number. The list is sorted because
// the order of buttons in a message box depends on the platform style; all ids here have one
// digit, so text order equals number order.
QStringList ButtonIds(QMessageBox* box)
{
    QStringList ids;
    for (QAbstractButton* b : box->buttons())
        ids << b->objectName();
    ids.sort();
    return ids;
}

} // namespace

TEST(QtPromptService, EachStyleHasItsIconButtonsAndDefault)
{
    struct Case
    {
        unsigned type;
        QMessageBox::Icon icon;
        QStringList buttons;
        int defaultId;
    };
    // The expected ids are in sorted order, not in the order shown: Yes, No and Cancel are 6, 7
    // and 2 and so appear as 2, 6, 7. MB_DEFBUTTON2 and MB_DEFBUTTON3 count the buttons from one,
    // which makes No and Ignore the defaults in their cases.
    const Case cases[] = {
        {MB_OK | MB_ICONHAND, QMessageBox::Critical, {QStringLiteral("1")}, IDOK},
        {MB_OKCANCEL | MB_ICONQUESTION, QMessageBox::Question, {QStringLiteral("1"), QStringLiteral("2")}, IDOK},
        {MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, QMessageBox::Question, {QStringLiteral("6"), QStringLiteral("7")}, IDNO},
        {MB_YESNOCANCEL | MB_ICONEXCLAMATION, QMessageBox::Warning,
         {QStringLiteral("2"), QStringLiteral("6"), QStringLiteral("7")}, IDYES},
        {MB_RETRYCANCEL | MB_ICONASTERISK, QMessageBox::Information, {QStringLiteral("2"), QStringLiteral("4")}, IDRETRY},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, QMessageBox::NoIcon,
         {QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5")}, IDIGNORE},
    };
    for (const Case& c : cases) {
        // Only builds the box, so the test can inspect it without a modal loop. The caller owns
        // the result.
        std::unique_ptr<QMessageBox> box(CQtPromptService::CreateMessageBox(QStringLiteral("x"), QString(), c.type, nullptr));
        EXPECT_EQ(box->icon(), c.icon) << c.type;
        EXPECT_EQ(ButtonIds(box.get()), c.buttons) << c.type;
        ASSERT_TRUE(box->defaultButton()) << c.type;
        EXPECT_EQ(box->defaultButton()->objectName().toInt(), c.defaultId) << c.type;
    }
}

TEST(QtPromptService, AnswerIsTheButtonPressedAndEscIsCancel)
{
    CWindowPrompt prompt;
    // The handler must be set up before the call that opens the box, since that call does not
    // return until the box is closed.
    KxTest::WhenModalShown([](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->text(), QString::fromUtf8("要删除这张凭证吗？"));
        EXPECT_EQ(box->windowTitle(), QString::fromUtf8("提示"));
        KxTest::ClickControl(w, IDNO);
    });
    EXPECT_EQ(KxMessageBox(QString::fromUtf8("要删除这张凭证吗？"), MB_YESNOCANCEL | MB_ICONQUESTION, QString::fromUtf8("提示")),
              IDNO);

    KxTest::WhenModalShown([](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
    EXPECT_EQ(KxAskYesNoCancel(QStringLiteral("?")), IDCANCEL);

    // KxError gives no answer to check; the test passes this step when OK closes the box and the
    // call returns.
    KxTest::WhenModalShown([](QWidget* w) { KxTest::ClickControl(w, IDOK); });
    KxError(QString::fromUtf8("出错了"));
}

TEST(QtPromptService, ChoiceDialogShowsLabelAndPreselection)
{
    CWindowPrompt prompt;
    KxTest::WhenModalShown([](QWidget* w) {
        EXPECT_EQ(w->windowTitle(), QString::fromUtf8("导出"));
        // The call below passes the label without the colon, which the dialog shows after it.
        EXPECT_EQ(qobject_cast<QLabel*>(KxFindControl(w, 1036))->text(), QString::fromUtf8("格式："));
        auto* combo = qobject_cast<QComboBox*>(KxFindControl(w, 1035));
        EXPECT_EQ(combo->count(), 3);
        EXPECT_EQ(combo->currentIndex(), 1);
        combo->setCurrentIndex(2);
        KxTest::ClickControl(w, IDOK);
    });
    // The text is split at the semicolons into three choices. The last argument, 1, is the
    // preselected index; the answer 2 is the index chosen in the handler.
    EXPECT_EQ(ChooseOptionText(QString::fromUtf8("文本;Excel;数据库"), QString::fromUtf8("格式"), QString::fromUtf8("导出"), 1), 2);

    // An index past the end selects the first; Cancel answers -1.
    KxTest::WhenModalShown([](QWidget* w) {
        EXPECT_EQ(qobject_cast<QComboBox*>(KxFindControl(w, 1035))->currentIndex(), 0);
        KxTest::ClickControl(w, IDCANCEL);
    });
    EXPECT_EQ(ChooseOptionText(QStringLiteral("a;b"), QString(), QString(), 7), -1);
}

// The three calls build on each other: the first stores index 2 under SumMode, the second finds
// it, and the third has no key. The first needs a store with no SumMode value yet.
TEST(ChooseOption, RemembersTheChoiceUnderItsKey)
{
    const QStringList choices{QString::fromUtf8("按科目"), QString::fromUtf8("按部门"), QString::fromUtf8("按项目")};
    KxTest::WhenModalShown([](QWidget* w) {
        auto* combo = qobject_cast<QComboBox*>(KxFindControl(w, 1035));
        EXPECT_EQ(combo->currentIndex(), 0) << "nothing remembered yet: the default";
        combo->setCurrentIndex(2);
        KxTest::ClickControl(w, IDOK);
    });
    EXPECT_EQ(ChooseOption(choices, QString::fromUtf8("汇总方式"), QStringLiteral("SumMode"), 0), 2);

    KxTest::WhenModalShown([](QWidget* w) {
        EXPECT_EQ(qobject_cast<QComboBox*>(KxFindControl(w, 1035))->currentIndex(), 2);
        KxTest::ClickControl(w, IDCANCEL);
    });
    // The default passed is again 0, so the preselected 2 can only come from the stored choice.
    // Cancel answers -1, not that choice.
    EXPECT_EQ(ChooseOption(choices, QString::fromUtf8("汇总方式"), QStringLiteral("SumMode"), 0), -1);

    KxTest::WhenModalShown([](QWidget* w) {
        EXPECT_EQ(qobject_cast<QComboBox*>(KxFindControl(w, 1035))->currentIndex(), 1) << "no key: the default";
        KxTest::ClickControl(w, IDOK);
    });
    // OK without touching the list returns the default 1, which differs from the 2 stored above.
    EXPECT_EQ(ChooseOption(choices, QString(), QString(), 1), 1);
}

// Override cursors form a stack: the end of the inner object must leave the wait cursor of the
// outer one, and only the end of the outer one restores the normal cursor.
TEST(QtPromptService, BusyCursorNestsAndProgressStops)
{
    CWindowPrompt prompt;
    {
        CKxBusyCursor outer;
        {
            CKxBusyCursor inner;
            ASSERT_TRUE(QApplication::overrideCursor());
            EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        }
        EXPECT_TRUE(QApplication::overrideCursor());
    }
    EXPECT_FALSE(QApplication::overrideCursor());

    CKxProgress progress(QString::fromUtf8("重新记账"), 10);
    // True means carry on. After this step the progress dialog is up as the active modal widget,
    // where the test finds it.
    EXPECT_TRUE(progress.Step(3, QString::fromUtf8("第3张")));
    auto* dialog = QApplication::activeModalWidget();
    ASSERT_TRUE(dialog);
    auto* stop = dialog->findChild<QPushButton*>();
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->text(), QString::fromUtf8("停止"));
    stop->click();
    // The click does not interrupt anything by itself; the work learns of it from the false result
    // of its next Step, so a loop has to check each one.
    EXPECT_FALSE(progress.Step(4));
}

TEST(QtPromptService, FileDialogsStartInTheDataFolder)
{
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    // The function holds data by reference, so it must be replaced before data goes out of scope;
    // the second SetDefaultFolder call does that.
    CQtPromptService::SetDefaultFolder([&] { return data.path(); });
    EXPECT_EQ(CQtPromptService::StartPath(QString()), data.path());
    // A bare name is put into the folder, while a path that is already absolute, as in the next
    // check, is left as it is.
    EXPECT_EQ(CQtPromptService::StartPath(QStringLiteral("科目.txt")), data.path() + QStringLiteral("/科目.txt"));
    EXPECT_EQ(CQtPromptService::StartPath(QStringLiteral("/srv/a.txt")), QStringLiteral("/srv/a.txt"));
    CQtPromptService::SetDefaultFolder([] { return QStringLiteral("/no/such/folder"); });
    EXPECT_EQ(CQtPromptService::StartPath(QString()), QString()) << "a missing folder is not offered";
    // The folder function is shared by the whole class, so it is removed here to keep later tests
    // from starting in this one.
    CQtPromptService::SetDefaultFolder(nullptr);
}
