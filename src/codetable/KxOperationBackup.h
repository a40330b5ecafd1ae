#pragma once
// The backup of the data file that a risky operation (an import, a unit's data replaced)
// takes before it writes. The application's environment installs the real one; without it
// there is no data file to back up and the step passes.

#include <functional>

using KxBackupHook = std::function<bool()>;

// Runs the installed backup; false when it failed (the operation must not go on).
bool KxBackupBeforeOperation();
// Installs `hook` (empty: none); returns the previous one.
KxBackupHook SetKxBackupBeforeOperation(KxBackupHook hook);
