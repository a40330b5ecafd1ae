#pragma once
// The report tables of a data file: created in a new file, brought up to date in an old one.

class CKxDatabase;

// Creates bbInfo to bbInfo7 when missing, else runs the upgrade steps (multi-level
// sub-reports, old format tables, the unit column, negated counts, hashed passwords). Each
// step is one transaction; FALSE when one failed.
[[nodiscard]] bool CreateOrUpgradeReportTables(CKxDatabase* db);
