/*
 * Reads and stores the user's chosen surface, but touches the registry only when the list offers a
 * real choice.
 */
#include "AppSurface.h"

#include "KxNumber.h"
#include "OperatingEnvironment.h"
#include "RegistryKey.h"

namespace {

// Counts separators, so "a;b" gives 2.
int CountSurfaces(const QString& surfaces)
{
    return surfaces.isEmpty() ? 0 : int(surfaces.count(QLatin1Char(';'))) + 1;
}

} // namespace

QString GetAppSurfaceList()
{
    return QString();
}

int GetSurfaceIndex(const QString& surfaces)
{
    const int count = CountSurfaces(surfaces);
    if (count < 2)
        return 0;
    QString value;
    CRegistryKey::GetString(HKEY_CURRENT_USER, GetAppRegistryKey(), QStringLiteral("AppSurface"), value);
    // A stored index may come from a longer list: 5 with three surfaces gives 2.
    return qBound(0, TextToInt(value), count - 1);
}

bool SaveSurfaceIndex(const QString& surfaces, int index)
{
    if (CountSurfaces(surfaces) < 2)
        return true;
    return CRegistryKey::SetString(HKEY_CURRENT_USER, GetAppRegistryKey(), QStringLiteral("AppSurface"),
                                   QString::number(index));
}
