#include "KxIcons.h"

#include <QApplication>
#include <QHash>
#include <QStyle>

namespace {

QHash<int, QIcon>& IconTable()
{
    static QHash<int, QIcon> table;
    return table;
}

} // namespace

void KxRegisterIcon(int id, const QIcon& icon)
{
    IconTable().insert(id, icon);
}

QIcon KxLoadIcon(int id)
{
    const auto it = IconTable().constFind(id);
    if (it != IconTable().constEnd())
        return *it;
    // Odd numbers look like files, even ones like folders, so neighbouring kinds differ.
    return QApplication::style()->standardIcon(id % 2 ? QStyle::SP_FileIcon : QStyle::SP_DirIcon);
}
