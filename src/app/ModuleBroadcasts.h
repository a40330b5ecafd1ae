#pragma once
// Requests that concern every module: the application puts them to each registered module
// descriptor (KxContext().GetModules()) in registration order and combines the answers.

#include <QList>
#include <QString>
#include <QStringList>

class CKxDatabase;

// Every registered module creates or upgrades its tables in `db`, system management first;
// FALSE at the first module that failed.
bool CreateAllModuleTables(CKxDatabase* db);
// Every module's carry-over items into a new year: numbers (module number × 1000 + item
// number), names and the tables checked in the new file. The number of items.
int CollectCarryItems(QList<int>& numbers, QStringList& names, QStringList& tables);
// Every module's tables that a copied or example-based data file starts empty, joined by blanks.
QString CollectClearedTables();
// Every module initialises a brand-new first-year data file; FALSE at the first failure.
bool InitNewDataFile(CKxDatabase* db, int year);
