#pragma once
// Inside of CKxDatabase, shared by the files of this layer only.

#include "KxConnectInfo.h"

struct pg_conn;
struct sqlite3;
struct KxFileCursor;
struct CKxBatchStatement;

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

// Kind 0: one connection's share in the use of a data file. Every process keeps one
// descriptor a data file, shared by its connections and closed when the last of them
// closes: closing any descriptor of a file drops the record locks the process holds on it,
// SQLite's among them, so no descriptor of an open data file is ever closed early. The
// descriptor carries a shared advisory lock while the file is in use, an exclusive one while
// one connection has it alone.
struct KxFileUse
{
    quint64 dev = 0;
    quint64 ino = 0;
    bool held = false;
};
// Joins the use of the data file; FALSE (with `error`) when somebody has it alone, or, for
// `exclusive`, when anybody else has it open.
bool KxAcquireFileUse(const QString& path, bool exclusive, KxFileUse& use, QString* error);
void KxReleaseFileUse(KxFileUse& use);
// Removes a data file (and SQLite's companions) when nobody has it open.
bool KxRemoveUnusedFile(const QString& path);

struct KxDatabaseState
{
    QString connection;  // Qt's connection name; empty while closed
    QString name;        // as given to Open
    QString path;        // kind 0: the data file's absolute path
    CKxConnectInfo info;
    KxFileUse fileUse;   // kind 0: the advisory lock that tells others the file is in use
    bool exclusive = false; // kind 0: the file is open for this connection alone
    bool readOnly = false;  // opened by OpenReadOnly (kept by Reopen)
    int affected = 0;
    int depth = 0;
    // A write that belongs to the open transaction failed where its caller cannot answer
    // (the operation log): the level it failed at (0: none) and why. The outermost commit
    // then rolls back instead.
    int spoiledDepth = 0;
    QString spoiledReason;
    QString lastError;

    // Prepared statements of the bound-parameter forms, most recently used last.
    struct Prepared
    {
        QString sql;
        std::unique_ptr<QSqlQuery> query;
    };
    std::vector<Prepared> prepared;

    // Texts already translated: callers run the same texts over and over.
    QHash<QString, QString> translated;

    // The open connection and the engine handle under it (one of the two, or none on ODBC).
    QSqlDatabase db;
    sqlite3* sqlite = nullptr;
    pg_conn* pg = nullptr;
    // Statements prepared through the engines' own APIs, by text.
    QHash<QString, void*> nativePrepared; // SQLite: sqlite3_stmt*
    // SQLite statements taken out of `nativePrepared` (or prepared for them) by readers that
    // step them as they move; the connection's close finalizes them.
    std::vector<KxFileCursor*> reads;
    QHash<QString, QByteArray> pgPrepared; // PostgreSQL: the statement's name
    // A server book that orders texts by their characters' codes (collation C).
    bool codeOrder = false;
    // Set for the one statement of a read whose fixed text is kept prepared without values.
    bool keepUnbound = false;
    int pgCounter = 0;
    // Kind 0: the read scopes begun (CKxDatabase::BeginReads) and whether the read
    // transaction the outermost one began is still open.
    int readScopes = 0;
    bool readOpen = false;

    // The cross-machine write lock (KxDatabaseLocks.cpp): the token that names this object
    // as its holder (kept across Reopen), whether it is held, and on kind 0 the descriptor
    // of the lock file whose advisory lock makes taking it atomic.
    QString lockHolder;
    bool writeLocked = false;
    int writeLockFd = -1;
};

class CKxDatabase;
class CKxRowValues;
struct pg_conn;
struct sqlite3;

// The libpq connection under a PostgreSQL connection of Qt's driver; null for the others.
pg_conn* KxPgHandle(const QSqlDatabase& db);

enum ColumnClass { ClassInt = 0, ClassDecimal = 1, ClassText = 2, ClassBinary = 3, ClassOther = -1 };

struct KxColumnInfo
{
    QString name;
    QString type;  // as declared (file) or the catalogue's data type (serverSql)
    int width = 0; // text columns: characters
    ColumnClass cls = ClassOther;
};

// A table's columns in their order; empty when the table cannot be read (then `ok`, when
// given, is FALSE; a table that does not exist reads as no columns).
QList<KxColumnInfo> KxReadColumns(CKxDatabase& db, const QString& table, bool* ok = nullptr);

// Values as the callers read them: NULL is 0 or empty; texts lose their trailing blanks.
int KxValueToInt(const QVariant& v);
double KxValueToDouble(const QVariant& v);
QString KxValueToString(const QVariant& v);
// Trailing blanks off.
QString KxRightTrimmed(const QString& s);
// A text as a bound value: an empty text stays an empty text (Qt binds a null QString as
// NULL, which no condition "=?" ever matches).
inline QVariant KxTextValue(const QString& s)
{
    return s.isNull() ? QVariant(QStringLiteral("")) : QVariant(s);
}
// Table and column names of this layer's own statements: letters, digits and "_", not
// starting with a digit.
bool KxIsPlainIdentifier(const QString& name);
// Names separated by blanks, tabs or line breaks.
QStringList KxSplitNames(const QString& names);

// The statement runners of KxNativeStatements.cpp: a statement that returns no rows, bound
// values beside it; false with st.lastError on failure.
sqlite3* KxSqliteHandle(const QSqlDatabase& db);
bool KxRunSqlite(KxDatabaseState& st, sqlite3* db, const QString& sql, const QVariantList& params);
bool KxRunPg(KxDatabaseState& st, pg_conn* pg, const QString& sql, const QVariantList& params);
// The row readers under CKxDatabase::ReadRows.
bool KxReadSqlite(KxDatabaseState& st, sqlite3* db, const QString& sql, const QVariantList& params,
                  const std::function<bool(const CKxRowValues&)>& row);
bool KxReadPg(KxDatabaseState& st, pg_conn* pg, const QString& sql, const QVariantList& params,
              const std::function<bool(const CKxRowValues&)>& row);
// The first `count` statements in one round trip inside a transaction, each between a savepoint and
// its release; stops at the first failure, which undoes only its own statement. The index of
// the failed one, else -1.
int KxRunPgTogether(KxDatabaseState& st, pg_conn* pg, QList<CKxBatchStatement>& statements, int count);
// Begins the read transaction of the read scopes (a deferred BEGIN) when no transaction is
// open; FALSE, with st.lastError, when it could not.
bool KxBeginReadTransaction(KxDatabaseState& st);
// Ends the read transaction of the read scopes when one is open (COMMIT); FALSE, with
// st.lastError, when it stays open. Every statement that may write runs after it.
bool KxEndReadTransaction(KxDatabaseState& st);
// Finalizes the prepared SQLite statements that no reader has taken.
void KxReleaseNative(KxDatabaseState& st);
// Finalizes the statements of the readers still open (before the connection closes): they
// read as ended from then on.
void KxCloseReads(KxDatabaseState& st);

// The rows of a query read through the engine's own API for a recordset: on SQLite the
// statement is stepped as the reader moves (other statements may run on the connection
// meanwhile), on PostgreSQL the whole result is read at once, leaving the connection free.
// Values come as Qt's driver of the kind gives them, so that they convert alike.
class CKxNativeRows
{
public:
    virtual ~CKxNativeRows() = default;
    // Moves to the next row (the first one after opening); FALSE at the end.
    virtual bool Next() = 0;
    virtual int Columns() const = 0;
    virtual QVariant Value(int column) const = 0;
};
// Null after a failure, with st.lastError.
std::unique_ptr<CKxNativeRows> KxOpenSqliteRows(KxDatabaseState& st, sqlite3* db, const QString& sql,
                                                const QVariantList& params);
std::unique_ptr<CKxNativeRows> KxOpenPgRows(KxDatabaseState& st, pg_conn* pg, const QString& sql,
                                            const QVariantList& params);

// Ends the work session of the operation log when it runs on `db` (which is going away).
void KxEndWorkSessionOn(const CKxDatabase* db);

// Server kinds: host and port of a server text ("host", "host:port", "[v6]:port", "(local)":
// no host, -1: no port); a database name and a user as the server knows them; one statement
// on the server's maintenance database.
void KxServerAddress(const QString& text, QString* host, int* port);
QString KxServerDatabaseName(const QString& name);
QString KxServerUserName(const QString& user);
bool KxRunOnServer(int type, const CKxConnectInfo& info, const QString& sql, QString* error);
// Where the server's own tools reach the server of a connection: host (or socket folder),
// port and user.
bool KxServerToolAddress(int type, const CKxConnectInfo& info, QString* host, int* port, QString* user, QString* error);

// Server kinds: the statement that ties the write lock held by `holder` (its one bound value)
// to the session that runs it.
QString KxLockSessionSql();
