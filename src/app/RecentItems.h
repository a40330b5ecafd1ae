#pragma once
// The use counts of the function box's items ("<key>\RecentlyItem": the item's path joined by
// line feeds, the number of times it was opened), and the most used items offered again.

#include <QList>
#include <QStringList>

// Orders the items by count, highest first, equal counts keeping their order; items of the
// environment registration are never offered. At most `limit` names.
QStringList OrderRecentItems(QStringList names, QList<int> counts, int limit);
// The most used items as the settings hold them.
QStringList LoadRecentItems(int limit);
// One more use of the item with that path.
[[nodiscard]] bool RecordItemUse(const QStringList& path);
