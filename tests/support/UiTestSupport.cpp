/*
 * Drives real widgets from test code with synthetic keys, clicks and input method events, and
 * reports whatever goes wrong as a GoogleTest failure. Most helpers look a control up by number
 * with KxFindControl and cast it to the type they need, so a wrong number and a wrong type fail
 * alike. Their ASSERT macros leave only the helper, and the calling test runs on after such a
 * failure. Separately, an event filter installed as the application object starts checks the
 * windows shown while a test runs.
 */
#include "UiTestSupport.h"

#include "DropDownTree.h"
#include "KxLayout.h"
#include "KxTreeCtrl.h"
#include "KxTestEnv.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QTreeWidgetItemIterator>
#include <QWidget>

#include <algorithm>
#include <memory>

namespace {

// Every window a window test shows is checked for labels that show a literal "&" once the
// application's own access-key handling has run (filters run newest first).
class AmpersandCheck final : public QObject
{
public:
    using QObject::QObject;
    // Returns false on every path, so the check only looks and the event still reaches its target.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show)
            return false;
        auto* w = qobject_cast<QWidget*>(watched);
        // current_test_info() is null between tests, so a window shown during set-up outside a
        // test is not checked.
        if (!w || !w->isWindow() || !::testing::UnitTest::GetInstance()->current_test_info())
            return false;
        for (QWidget* label : KxLabelsShowingAmpersand(w))
            ADD_FAILURE() << "a label of \"" << w->windowTitle().toStdString() << "\" shows \""
                          << label->property("text").toString().toStdString() << "\"";
        return false;
    }
};

void InstallAmpersandCheck()
{
    // This filter has to go in before KxInstallLabelBuddies(): the newer filter sees the Show
    // first, so labels are examined after their access keys were handled. The application owns the
    // filter.
    QCoreApplication::instance()->installEventFilter(new AmpersandCheck(QCoreApplication::instance()));
    KxInstallLabelBuddies();
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallAmpersandCheck)

namespace KxTest {

QString SaveScreenshot(QWidget* widget, const QString& name)
{
    if (!widget)
        return QString();
    if (!widget->isVisible())
        widget->show();
    // Pending layout and resize events run first, so the picture shows the settled window.
    QCoreApplication::processEvents();
    const QPixmap picture = widget->grab();
    const QString path = TempPath(name + QStringLiteral(".png"));
    picture.save(path, "PNG");
    const QString extra = qEnvironmentVariable("KX_SCREENSHOT_DIR");
    if (!extra.isEmpty()) {
        QDir().mkpath(extra);
        picture.save(extra + QLatin1Char('/') + name + QStringLiteral(".png"), "PNG");
    }
    return path;
}

void WhenModalShown(std::function<void(QWidget*)> action, int timeoutMs)
{
    // The call returns at once and must come before the code that opens the window. The timer then
    // fires inside that window's own event loop, and belongs to the application so that it
    // outlives this function.
    auto* timer = new QTimer(qApp);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    // The window that was modal before, so that a nested one is told apart.
    QPointer<QWidget> before = QApplication::activeModalWidget();
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, clock, action, before, timeoutMs] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal != before && modal->isVisible()) {
            // Stopped before the action runs, because the action may spin an event loop in which
            // another tick would run it again. Deletion is deferred since this lambda belongs to
            // the timer's connection.
            timer->stop();
            timer->deleteLater();
            action(modal);
            return;
        }
        if (clock->elapsed() > timeoutMs) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "no modal window was shown";
        }
    });
    timer->start();
}

void ClickControl(QWidget* parent, int id)
{
    auto* button = qobject_cast<QAbstractButton*>(KxFindControl(parent, id));
    ASSERT_NE(button, nullptr) << "no button " << id;
    QTest::mouseClick(button, Qt::LeftButton);
}

void ChooseByKeys(QWidget* parent, int id, const QString& text)
{
    auto* combo = qobject_cast<QComboBox*>(KxFindControl(parent, id));
    ASSERT_TRUE(combo) << "no combo box " << id;
    const int target = combo->findText(text);
    ASSERT_GE(target, 0) << text.toStdString();
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Home);
    // Home lands on entry 0, so a text found at index 3 takes three Downs. The comparison at the
    // end catches a box that moved any other way.
    for (int i = 0; i < target; ++i)
        QTest::keyClick(combo, Qt::Key_Down);
    Pump();
    ASSERT_EQ(combo->currentText(), text);
}

void ChooseInCombo(QWidget* parent, int id, int index)
{
    auto* combo = qobject_cast<QComboBox*>(KxFindControl(parent, id));
    ASSERT_NE(combo, nullptr) << id;
    combo->setFocus();
    combo->setCurrentIndex(index);
    // setCurrentIndex() does not emit activated(), which Qt keeps for choices by the user, so it
    // is emitted by hand for the slots that listen to it.
    emit combo->activated(index);
    Pump();
}

bool ChooseInDropDown(CDropDownTree* selector, const QString& part, QStringList* seen)
{
    selector->ShowDropDown();
    QTreeWidgetItem* chosen = nullptr;
    // The walk goes on after a match so that `seen` gets the whole tree, while `chosen` keeps the
    // first hit.
    for (QTreeWidgetItemIterator it(selector->GetTree()); *it; ++it) {
        if (seen)
            *seen << (*it)->text(0).trimmed();
        if (!chosen && (*it)->text(0).contains(part))
            chosen = *it;
    }
    if (!chosen)
        return false;
    selector->GetTree()->setCurrentItem(chosen);
    QTest::keyClick(selector->GetTree(), Qt::Key_Return);
    return true;
}

void Pump(int times)
{
    // Handling one event can post others, hence several passes.
    for (int i = 0; i < times; ++i)
        QCoreApplication::processEvents();
}

void TypeInto(QWidget* parent, int id, const QString& text)
{
    QWidget* control = KxFindControl(parent, id);
    auto* edit = qobject_cast<QLineEdit*>(control);
    // An editable combo box is typed into through its edit.
    if (auto* combo = qobject_cast<QComboBox*>(control); combo && combo->isEditable())
        edit = combo->lineEdit();
    ASSERT_NE(edit, nullptr) << id;
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    // Empty text passes this test and types nothing, which leaves the field cleared. One character
    // outside ASCII sends the whole text as a single commit, because key clicks carry only Latin
    // text.
    if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 128; })) {
        QTest::keyClicks(edit, text);
        return;
    }
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(edit, &commit);
}

} // namespace KxTest
