#include "KxInsertRows.h"

#include "KxDatabase.h"

#include <algorithm>

bool KxInsertRows(CKxDatabase* db, const QString& table, const QStringList& columns, const QVariantList& values,
                  bool showError)
{
    const qsizetype width = columns.size();
    if (!db || width == 0 || values.size() % width != 0)
        return false;
    // 999: the smallest limit of bound values among the engines (older file engines); the
    // servers allow more.
    constexpr qsizetype kMaxBoundValues = 999;
    const qsizetype perStatement = std::max<qsizetype>(1, kMaxBoundValues / width);
    const QString head = QStringLiteral("INSERT INTO ") + table + u'(' + columns.join(u',') + QStringLiteral(") VALUES ");
    const QString mark = u'(' + QStringList(width, QStringLiteral("?")).join(u',') + u')';
    const qsizetype rows = values.size() / width;
    // Every full statement has the same text, so it stays prepared from one chunk to the next.
    const QString full = head + QStringList(std::min(perStatement, rows), mark).join(u',');
    for (qsizetype first = 0; first < rows; first += perStatement) {
        const qsizetype count = std::min(perStatement, rows - first);
        const QString sql = count == perStatement || first == 0 ? full : head + QStringList(count, mark).join(u',');
        if (!db->ExecuteNative(sql, values.mid(first * width, count * width), showError))
            return false;
    }
    return true;
}
