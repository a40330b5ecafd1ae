#include "KxUiSettings.h"

#include "KxApp.h"

#include <QSettings>

namespace {

QString UiSettingsGroup(const QString& path)
{
    QString key = KxApp().GetAppRegistryKey();
    if (!path.isEmpty())
        key += QLatin1Char('\\') + path;
    key.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return key;
}

QSettings UiSettingsStore()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("zuzedad"), QStringLiteral("Tavq"));
}

} // namespace

QString KxReadUiSetting(const QString& path, const QString& name, const QString& fallback)
{
    QSettings s = UiSettingsStore();
    s.beginGroup(UiSettingsGroup(path));
    return s.value(name, fallback).toString();
}

bool KxWriteUiSetting(const QString& path, const QString& name, const QString& value)
{
    QSettings s = UiSettingsStore();
    s.beginGroup(UiSettingsGroup(path));
    s.setValue(name, value);
    s.endGroup();
    s.sync();
    return s.status() == QSettings::NoError;
}

void KxReadUiSettingValues(const QString& path, QStringList& names, QStringList& values)
{
    names.clear();
    values.clear();
    QSettings s = UiSettingsStore();
    s.beginGroup(UiSettingsGroup(path));
    for (const QString& key : s.childKeys()) {
        names << key;
        values << s.value(key).toString();
    }
}
