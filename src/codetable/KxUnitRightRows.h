#pragma once
// The operators' unit rights: rows of the parameter table SysCsTab with Cs 4000 and CsN 1,
// CsNa the unit code and CsVal the operator code. An operator without rows may use every
// unit. These two calls are the only places that read or add such rows; they move onto the
// parameter-table class of the database layer once it exists.

#include <QString>
#include <QStringList>

class CKxDatabase;

// Every unit-rights row, ordered by unit and operator code; the number of rows.
int LoadUnitRightRows(CKxDatabase* db, QStringList& units, QStringList& operators);
// Adds one row; TRUE on success (a failure is shown by the database layer).
bool InsertUnitRightRow(CKxDatabase* db, const QString& operatorCode, const QString& unit);
