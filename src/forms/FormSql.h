#pragma once
// The statements of the form layer: bound values, failing at the first error, shown.

#include "KxDatabase.h"
#include "KxText.h"

inline bool FormExec(CKxDatabase* db, const QString& sql, const QVariantList& params)
{
    return db->Execute(sql, QString(), params, CKxDatabase::dbFailOnError, true);
}

// A create statement written with "LONG"; the server text has "INT".
inline bool FormExecCreate(CKxDatabase* db, const QString& sql)
{
    return db->Execute(sql, ReplaceAll(sql, QStringLiteral("LONG"), QStringLiteral("INT")));
}

// A text bound as a value: never NULL (a null QString would bind NULL, which no "=" finds),
// cut to the column's width in characters.
inline QString FormText(const QString& text, int width = -1)
{
    const QString cut = width >= 0 ? text.left(width) : text;
    return cut.isNull() ? QString(QLatin1String("")) : cut;
}
