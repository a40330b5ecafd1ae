#pragma once
// Per-user settings of the windows (column widths, fonts, colours, remembered choices and
// folders), kept under the application's settings key. `path` is relative to that key
// ("ListLook\\1001 软件功能表").

#include <QString>
#include <QStringList>

QString KxReadUiSetting(const QString& path, const QString& name, const QString& fallback = QString());
bool KxWriteUiSetting(const QString& path, const QString& name, const QString& value);
// The names and values under `path`, in the order the store keeps them.
void KxReadUiSettingValues(const QString& path, QStringList& names, QStringList& values);
