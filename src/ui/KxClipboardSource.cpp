/*
 * Ties clipboard rows to the data file they came from. On copy, an open database is reduced to
 * kind, name and server; on paste, that description is compared with the current database, and a
 * different source is opened and handed over as an owning pointer. A null source has several
 * meanings, so callers must look at the same-file flag and the result as well.
 */
#include "KxClipboardSource.h"

#include "KxPrompt.h"

#include "KxDatabase.h"

namespace {

// A data file opened by path and made read-only for this connection.
KxDatabasePtr OpenDataFileForReading(const QString& path)
{
    KxDatabasePtr db(new CKxDatabase(0));
    if (!db->Open(path))
        return nullptr;
    if (!db->ExecuteNative(QStringLiteral("PRAGMA query_only = 1")))
        return nullptr;
    return db;
}

} // namespace

void KxDatabaseDeleter::operator()(CKxDatabase* db) const
{
    // Stands here because delete needs the full definition of CKxDatabase; the header has just a
    // forward declaration.
    delete db;
}

KxClipboardOrigin KxClipboardOriginOf(const CKxDatabase* db)
{
    KxClipboardOrigin origin;
    if (!db || !db->IsOpen())
        return origin;
    origin.kind = db->GetType();
    origin.database = db->GetDatabaseName();
    if (db->IsServer())
        origin.server = db->GetConnectInfo().server;
    return origin;
}

KxDatabasePtr KxOpenClipboardSource(const KxClipboardOrigin& origin, const CKxDatabase* current, bool& sameFile)
{
    // Set before the first return, so the caller can tell "use the current database" from a
    // failure, as both give null.
    sameFile = origin.IsSameFileAs(KxClipboardOriginOf(current));
    if (sameFile || origin.kind < 0)
        return nullptr;
    if (origin.kind == 0) {
        if (KxDatabasePtr db = OpenDataFileForReading(origin.database))
            return db;
        KxError(QString::fromUtf8("打开数据文件“%1”失败！").arg(origin.database));
        return nullptr;
    }

    // A fresh log-in: the user's name on the current server, no password of the session.
    KxDatabasePtr db(new CKxDatabase(origin.kind));
    CKxConnectInfo info(origin.kind);
    info.server = origin.server;
    info.user = current && current->IsOpen() && current->IsServer() ? current->GetConnectInfo().user : QString();
    info.password.clear();
    if (db->Open(origin.database, info))
        return db;
    QString password;
    // The two-argument arg() fills both places in one pass, so a "%2" inside the server name from
    // the clipboard stays as it is.
    const QString label = QString::fromUtf8("连接服务器“%1”上的数据库“%2”的口令：").arg(origin.server, origin.database);
    if (!KxPrompt().AskText(QString::fromUtf8("连接数据库"), label, password, true))
        return nullptr;
    info.password = password;
    if (db->Open(origin.database, info))
        return db;
    KxError(QString::fromUtf8("打开服务器“%1”上的数据库“%2”失败！").arg(origin.server, origin.database));
    return nullptr;
}

bool KxReadClipboardRows(QWidget* owner, int format, const CKxDatabase* current, QStringList& rows, bool& cut,
                         bool& sameFile, KxDatabasePtr& source)
{
    KxClipboardOrigin origin;
    sameFile = false;
    if (!ReadClipboardLines(owner, format, rows, cut, origin))
        return false;
    source = KxOpenClipboardSource(origin, current, sameFile);
    // Rows without an origin (kind -1) also count as read, with a null source. On false after a
    // failed opening, rows and cut are already filled.
    return sameFile || source || origin.kind < 0;
}
