#pragma once
// The administrator's SQL console works on one statement at a time: a Select, Insert, Update
// or Delete on the data file's own tables with the functions the program's SQL knows. The
// check reads the statement's tokens: no definitions, no other database or schema, no
// chained statements, no comments, no quoted names, no unknown function.

#include <QString>
#include <QStringList>

class CKxDatabase;

enum class KxConsoleStatement { Refused, Select, Insert, Update, Delete };

// What the statement is; Refused with the reason in `reason`. `tables` are the data file's
// tables (compared without case).
KxConsoleStatement CheckConsoleStatement(const QString& sql, const QStringList& tables, QString* reason = nullptr);

// Runs a changing statement in one transaction; the rows it changed, or -1 (the database's
// message is shown). Logged (operation 26) with its text. The caller has checked it, asked
// and taken the backup.
int RunConsoleChange(CKxDatabase* db, const QString& sql);
