#pragma once
// Per-test surroundings: a temporary folder and a settings folder of the test's own, so
// that nothing a test does touches the user's home or another test.

#include <QString>

namespace KxTest {

// The running test's temporary folder (created before the test, removed after it unless
// KX_KEEP_TEST_FILES is set).
QString TempDir();
// A path inside TempDir().
QString TempPath(const QString& name);
// The folder that per-user settings go to during this test.
QString SettingsDir();
// Window tests find screenshots and modal-window helpers in UiTestSupport.h.

} // namespace KxTest
