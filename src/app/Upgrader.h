#pragma once
// Start-up checks beside the main window: the database drivers the program needs, and the
// separate upgrader "VrkUp" in the parent folder of the program's folder, given one argument
// text that says what is installed.

#include <QString>

// "\n<program folder>\nTavq\n<product>\n<edition>\n<version>\n<product code>\n<revision>\n<setting>":
// eight fields, each after its own newline, none at the end.
QString GetUpgradeArguments(const QString& programFolder, int upgradeSetting);
// The upgrader's setting "SoftUp"; 3 when it is missing.
int GetUpgradeSetting();
// Starts the upgrader of the program folder `programFolder` (empty: the program's own) without
// waiting and without a shell: only a regular executable that neither group nor others may
// write. TRUE when it was started.
bool LaunchUpgrader(const QString& programFolder = QString());
// The path the upgrader is looked for at, for `programFolder`.
QString UpgraderPath(const QString& programFolder);

// Tests the file driver on a scratch database and notes the server drivers. TRUE when the
// file driver works; "DaoJet" then reads "1", else "0" and `message` names the missing
// driver and the package that brings it.
bool CheckDatabaseEngine(QString* message = nullptr);
