/*
 * Keeps a use count for each item in the current user's registry and offers the items ranked by
 * it. RecordItemUse raises a count; LoadRecentItems reads them all and leaves ranking, filtering
 * and cutting to OrderRecentItems.
 */
#include "RecentItems.h"

#include "KxNumber.h"
#include "OperatingEnvironment.h"
#include "RegistryKey.h"

namespace {

QString RecentKey()
{
    return GetAppRegistryKey() + QStringLiteral("\\RecentlyItem");
}

} // namespace

// The two lists run in parallel and must be equally long, so every swap and removal is done on
// both.
QStringList OrderRecentItems(QStringList names, QList<int> counts, int limit)
{
    for (qsizetype i = 0; i < names.size();) {
        for (qsizetype j = i + 1; j < names.size(); ++j) {
            if (counts[j] > counts[i]) {
                names.swapItemsAt(i, j);
                counts.swapItemsAt(i, j);
            }
        }
        if (names[i].contains(QString::fromUtf8("操作环境注册"))) {
            names.removeAt(i);
            counts.removeAt(i);
            // The next item has moved into slot i, so i stays and the pass is repeated for it.
            continue;
        }
        ++i;
    }
    // A negative limit returns all names.
    if (limit >= 0 && names.size() > limit)
        names = names.mid(0, limit);
    return names;
}

QStringList LoadRecentItems(int limit)
{
    QStringList names, data;
    if (!CRegistryKey::GetValues(HKEY_CURRENT_USER, RecentKey(), names, data))
        return {};
    QList<int> counts;
    for (const QString& d : data)
        counts.append(TextToInt(d));
    return OrderRecentItems(names, counts, limit);
}

bool RecordItemUse(const QStringList& path)
{
    const QString name = path.join(QLatin1Char('\n'));
    QString value;
    CRegistryKey::GetString(HKEY_CURRENT_USER, RecentKey(), name, value);
    return CRegistryKey::SetString(HKEY_CURRENT_USER, RecentKey(), name, QString::number(TextToInt(value) + 1));
}
