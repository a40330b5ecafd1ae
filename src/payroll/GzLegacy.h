#pragma once
// The conversion of payroll data written by earlier versions (gzCol, gzVal, GzMen, GzDw,
// GzFmt) into the current tables, and the columns later versions added. Each stage decides
// from the tables and columns present whether it has work, runs in one transaction, and
// drops a legacy table or column only after its rows were counted moved: a stage that fails
// leaves the file as it was, and the next opening runs it again.

class CKxDatabase;

// Stage 1: reshapes the legacy tables in place (text flags, departments, six-digit months,
// units). Runs before the current tables are made.
[[nodiscard]] bool UpgradeGzLegacyTables(CKxDatabase* db);
// Stage 2: moves the legacy rows into the current tables and drops the legacy tables.
[[nodiscard]] bool MoveGzLegacyData(CKxDatabase* db);
// Stages 3 to 5: the paying agencies, the account numbers and the employees' later columns.
[[nodiscard]] bool AddGzPayingAgencies(CKxDatabase* db);
[[nodiscard]] bool AddGzAccountNumbers(CKxDatabase* db);
[[nodiscard]] bool AddGzEmployeeColumns(CKxDatabase* db);

// Creates the payroll tables that are missing (items, employees, departments, agencies,
// styles with their item rows, the data table and the picture table).
[[nodiscard]] bool CreateGzTables(CKxDatabase* db);
// The whole sequence of an opening: stage 1, the current tables, stages 2 to 5. FALSE at the
// first stage that failed.
[[nodiscard]] bool UpgradeGzTables(CKxDatabase* db);
