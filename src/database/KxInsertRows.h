#pragma once
// Set-based inserts: many rows a statement, every value bound.

#include <QString>
#include <QStringList>
#include <QVariantList>

class CKxDatabase;

// Inserts rows of `columns.size()` values each (`values` row after row) into `table`, many rows
// a statement, each statement within every engine's limit of bound values. FALSE at the first
// failing statement (the database's last error says why); the caller's transaction decides
// what the earlier statements leave.
[[nodiscard]] bool KxInsertRows(CKxDatabase* db, const QString& table, const QStringList& columns,
                                const QVariantList& values, bool showError = true);
