#pragma once
// Copies the rows of a table that exists in both databases, any kinds, column by column:
// the columns both tables have, each value converted to the target column's type; NULLs
// stay NULL and texts read from a server lose the blanks that pad their fixed width.
//
// FALSE at once when the table is missing on either side. The copy runs in one transaction
// of the target (a savepoint when one is open). Into PostgreSQL the rows go through COPY;
// when that fails, or on the other engines, they are inserted one by one and a failing row
// is reported: into `messages` when given, else by asking "复制表[%s]出错！\n…继续报错吗？"
// (No stops the questions, not the copy). TRUE when every row was copied.
// `setColumn`, when given, is written with `setValue` in every copied row in place of the
// source's value (a column the target lacks is ignored).

#include <QString>
#include <QVariant>

class CKxDatabase;

[[nodiscard]] bool CopyDatabaseTable(CKxDatabase* source, CKxDatabase* target, const QString& table, const QString& fileWhere,
                       const QString& serverWhere = QString(), QString* messages = nullptr,
                       const QString& setColumn = QString(), const QVariant& setValue = QVariant());
