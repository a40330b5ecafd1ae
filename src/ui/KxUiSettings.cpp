/*
 * Reads and writes string values in the registry under HKEY_CURRENT_USER. Every function builds
 * its key through the same helper, so a value is read back from where it was written.
 */
#include "KxUiSettings.h"

#include "KxApp.h"
#include "RegistryKey.h"

namespace {

QString UiSettingsKey(const QString& path)
{
    QString key = KxApp().GetAppRegistryKey();
    // An empty path addresses the application's key itself, without a trailing backslash.
    if (!path.isEmpty())
        key += QLatin1Char('\\') + path;
    return key;
}

} // namespace

QString KxReadUiSetting(const QString& path, const QString& name, const QString& fallback)
{
    QString value;
    // The fallback stands in only for a failed read.
    if (!CRegistryKey::GetString(HKEY_CURRENT_USER, UiSettingsKey(path), name, value))
        return fallback;
    return value;
}

bool KxWriteUiSetting(const QString& path, const QString& name, const QString& value)
{
    return CRegistryKey::SetString(HKEY_CURRENT_USER, UiSettingsKey(path), name, value);
}

void KxReadUiSettingValues(const QString& path, QStringList& names, QStringList& values)
{
    names.clear();
    values.clear();
    CRegistryKey::GetValues(HKEY_CURRENT_USER, UiSettingsKey(path), names, values, 0);
}
