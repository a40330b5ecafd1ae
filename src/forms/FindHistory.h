#pragma once
// The texts typed earlier into the find and replace dialog of the grid views, kept per purpose
// in SysCsTab of the open data file: 1000 texts searched, 1001 texts replaced, 1002 their
// replacements, newest at CsN 0; 1003 the whole-cell option (one row, "1" or "0").

#include <QString>
#include <QStringList>

class CKxDatabase;

namespace KxFindHistory {

constexpr int kFound = 1000;
constexpr int kReplaced = 1001;
constexpr int kReplacements = 1002;
constexpr int kWholeCell = 1003;
// Older texts than these many places after the newest are dropped.
constexpr int kLastPlace = 50;

// The texts of a purpose, newest first; `ok` false when they could not be read.
QStringList Load(CKxDatabase* db, int purpose, bool* ok = nullptr);
// Puts `text` in front of the purpose's history and drops what falls beyond place 50, in one
// transaction; false (history as it was) when a statement failed.
[[nodiscard]] bool Enter(CKxDatabase* db, int purpose, const QString& text);
// The whole-cell option as stored (false without a row).
bool LoadWholeCell(CKxDatabase* db);
// Rewrites the option's row, in one transaction.
[[nodiscard]] bool SaveWholeCell(CKxDatabase* db, bool wholeCell);

} // namespace KxFindHistory
