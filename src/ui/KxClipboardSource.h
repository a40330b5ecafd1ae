#pragma once
// The data file that clipboard rows come from: described when rows are copied, and opened
// again when they are pasted into another data file.

#include "KxClipboard.h"

#include <memory>

class CKxDatabase;
class QWidget;

// Owns a database opened for a paste; windows need not see the database's definition.
struct KxDatabaseDeleter
{
    void operator()(CKxDatabase* db) const;
};
using KxDatabasePtr = std::unique_ptr<CKxDatabase, KxDatabaseDeleter>;

// The description of `db` for the clipboard header (kind -1 without a database).
KxClipboardOrigin KxClipboardOriginOf(const CKxDatabase* db);
// Opens the data file the rows came from. When it is `current`'s own data file, `sameFile`
// is set and nothing is opened (null is returned: use `current`). A server password is
// never carried on the clipboard: the user's password file supplies it, or the user is asked.
KxDatabasePtr KxOpenClipboardSource(const KxClipboardOrigin& origin, const CKxDatabase* current,
                                                   bool& sameFile);
// What the paste of a list or tree reads: the rows of `format`, whether they were cut, whether
// they come from `current`'s data file, and the source opened when they do not. False when
// the clipboard holds no such rows or their data file cannot be opened.
bool KxReadClipboardRows(QWidget* owner, int format, const CKxDatabase* current, QStringList& rows, bool& cut,
                         bool& sameFile, KxDatabasePtr& source);
