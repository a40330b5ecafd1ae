#pragma once
// Helpers of the window tests: screenshots for a reviewer, answering modal windows that a
// test opens, and keys and clicks on controls found by their numbers.

#include <QString>
#include <QStringList>

#include <functional>

class CDropDownTree;
class QWidget;

namespace KxTest {

// Saves a picture of `widget` as <name>.png under TempDir(), and under KX_SCREENSHOT_DIR when
// that is set; returns the path written under TempDir().
QString SaveScreenshot(QWidget* widget, const QString& name);

// Runs `action` on the next modal window (a dialog or message box) once it is shown; the
// action must close it. Fails the test when none shows within `timeoutMs`.
void WhenModalShown(std::function<void(QWidget*)> action, int timeoutMs = 5000);

// Clicks the control numbered `id` inside `parent` (a button, check box or radio button).
void ClickControl(QWidget* parent, int id);
// Types `text` into the line edit (or editable combo box) numbered `id` inside `parent` as a
// user would: its old text
// deleted, keys for plain text, an input method's commit for Chinese.
void TypeInto(QWidget* parent, int id, const QString& text);
// Chooses the entry `text` of the combo box numbered `id` by keys: Home, then Down until there.
void ChooseByKeys(QWidget* parent, int id, const QString& text);
// Opens the drop-down tree, takes the first entry whose text holds `part` with Enter, as a user
// would; the entry texts seen on the way go to `seen` when given. False when none holds it.
bool ChooseInDropDown(CDropDownTree* selector, const QString& part, QStringList* seen = nullptr);
// Chooses entry `index` of the combo box numbered `id` inside `parent` as a closing drop-down
// does: the box gets the focus, the entry becomes current and the box reports it activated.
void ChooseInCombo(QWidget* parent, int id, int index);
// Lets queued events run.
void Pump(int times = 3);

} // namespace KxTest
