#pragma once
// The data file that clipboard rows come from: described when rows are copied, and opened
// again when they are pasted into another data file.
//
// The clipboard is outside input: any program can put a header on it. So the source it names
// is opened only for reading, and never with the session's log-in: a data file opens
// read-only by its path; a server database opens with what the user keeps for that server
// (~/.pgpass, the data source's own settings) or with a password the user types into a prompt
// that names the server and the database.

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
// Opens the data file the rows came from, for reading only. When it is `current`'s own data
// file, `sameFile` is set and nothing is opened (null is returned: use `current`). A server
// database is reached as the user of `current` when that is a server session (else as the
// system's user), first without a password, then with one the user types; the session's
// password is never sent. Null after a message (or a cancelled prompt) when it cannot be
// opened.
KxDatabasePtr KxOpenClipboardSource(const KxClipboardOrigin& origin, const CKxDatabase* current, bool& sameFile);
// What the paste of a list or tree reads: the rows of `format`, whether they were cut, whether
// they come from `current`'s data file, and the source opened when they do not. False when
// the clipboard holds no such rows or their data file cannot be opened.
bool KxReadClipboardRows(QWidget* owner, int format, const CKxDatabase* current, QStringList& rows, bool& cut,
                         bool& sameFile, KxDatabasePtr& source);
