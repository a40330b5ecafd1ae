#pragma once
// The main window's surface chosen among the program's surfaces (a ";"-separated list; this
// program has none), kept per user as "AppSurface".

#include <QString>

// The program's surfaces; empty here.
QString GetAppSurfaceList();
// The stored index bounded to the list; 0 with fewer than two surfaces.
int GetSurfaceIndex(const QString& surfaces);
// Stores the index when there are at least two surfaces; TRUE when nothing needed storing.
[[nodiscard]] bool SaveSurfaceIndex(const QString& surfaces, int index);
