#pragma once
// The one database object of the suite. Its back-end kind says what it talks to:
//   0  a data file: SQLite through QSQLITE
//   1  an ODBC data source through QODBC (the server dialect)
//   any other value: PostgreSQL through QPSQL
// Every statement is given as two texts, the file text and the server text (empty: the file
// text serves both); the one for the kind is turned into the engine's dialect by
// TranslateSql and run. Failures never throw: callers get a flag, a count or an empty value,
// and Execute shows the failing statement when asked to.
//
// Values that come from outside the program reach SQL only as bound parameters ("?" in the
// text, QVariantList beside it) or through QuoteText.
//
// Transactions nest: the outermost BeginTrans starts a transaction (on the file back end a
// write transaction at once), inner ones set savepoints, and an inner Rollback undoes only
// its own part. On the server kinds a statement that fails inside a transaction undoes only
// itself, as the callers expect, and leaves the rest of the transaction intact.

#include "KxConnectInfo.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

class CKxNativeRows;
class QSqlQuery;
class QSqlDatabase;
struct KxDatabaseState;

// One row handed out by CKxDatabase::ReadRows; its texts stay valid until the next row. A
// value is converted only when asked for, in the type asked for; NULL reads as 0 or empty.
class CKxRowValues
{
public:
    virtual bool IsNull(int column) const = 0;
    // The text as stored (a server's fixed-width column keeps its padding).
    virtual QStringView Text(int column) const = 0;
    virtual double Double(int column) const = 0;
    virtual int Int(int column) const = 0;

protected:
    ~CKxRowValues() = default;
};

// One statement of CKxDatabase::RunTogether: in the engine's dialect (as TranslateSql gives
// it) with its bound values; a read hands its rows to `row` as ReadRows does. `affected`
// tells, after it ran, how many rows it changed.
struct CKxBatchStatement
{
    QString sql;
    QVariantList params;
    std::function<bool(const CKxRowValues&)> row;
    int affected = 0;
};

class CKxDatabase
{
public:
    // Execute's option that makes a statement fail at its first error; every statement of
    // this layer does, the value is kept for the callers that pass it.
    static constexpr int dbFailOnError = 128;

    explicit CKxDatabase(int type = 0);
    virtual ~CKxDatabase();
    CKxDatabase(const CKxDatabase&) = delete;
    CKxDatabase& operator=(const CKxDatabase&) = delete;

    // Back-end kind; takes effect at the next Open.
    virtual void SetType(int type);
    int GetType() const { return m_type; }
    // True for the server kinds (every kind but 0).
    bool IsServer() const { return m_type != 0; }
    // A server book whose texts are ordered by their characters' codes, so that the texts
    // from "p" up to "p" followed by the last character are those that begin with "p" and an
    // index on the column serves that range; FALSE on a data file and on other servers.
    bool OrdersTextsByCode() const;

    // --- Connection ---------------------------------------------------------------------
    // Closes what is open, then opens `name` (kind 0: the data file's path, which must exist
    // and be a SQLite database; otherwise the database on the server of `info`). FALSE on any
    // failure, without a message; on success the name and parameters are kept.
    [[nodiscard]] bool Open(const QString& name, const CKxConnectInfo& info = CKxConnectInfo());
    // Opens another book's data for reading: kind 0 the data file read-only, the server kinds a
    // read-only session (writes through it fail). On a server the password of `info` is not
    // used: the user's own log-in file (~/.pgpass) serves, else the user is asked for the
    // password of that server and database. Reopen keeps it read-only.
    [[nodiscard]] bool OpenReadOnly(const QString& name, const CKxConnectInfo& info = CKxConnectInfo());
    bool IsReadOnly() const;
    // Opens the same back end, parameters and database as `other`; FALSE when it is closed.
    [[nodiscard]] bool OpenSameAs(const CKxDatabase& other);
    void Close();
    bool IsOpen() const;
    // Closes and reopens with the same name and parameters; FALSE when it was not open.
    [[nodiscard]] bool Reopen();
    // Data files carry no password. At log-in this makes sure the file is open shared (after
    // an exclusive check it is opened again); TRUE when it is open.
    [[nodiscard]] bool RenewFilePassword();
    // These keep the callers' shape and do nothing else.
    QString GetCurrentFilePassword() const { return QString(); }
    bool SetFilePassword(const QString&, const QString&) { return true; }

    // Creates a new, empty data file or database and opens it. A data file that exists
    // already is never overwritten.
    [[nodiscard]] bool CreateDatabase(const QString& name, const CKxConnectInfo& info = CKxConnectInfo());
    // Deletes a data file or database when nobody else has it open (this object closes it
    // first when it is the one open).
    [[nodiscard]] bool DropDatabase(const QString& name, const CKxConnectInfo& info = CKxConnectInfo());
    // Drops the open database and creates it again, empty and open.
    [[nodiscard]] bool RecreateDatabase(const CKxConnectInfo& info);
    // --- Copies and backups (KxDatabaseCopy.cpp) -------------------------------------------
    // Every copy is consistent: a data file is copied page by page through the engine while it
    // stays open (never as a raw file), a server database by the server itself.
    //
    // A copy of the open data file or database under a time-stamped name beside it
    // ("<name>_yyyyMMddHHmmss"); the name goes to `copyName`.
    [[nodiscard]] bool SaveCopy(QString* copyName = nullptr);
    // A new data file or database `newName` as a copy of the open one; this object stays open
    // on the original. A server copies a database only while nobody is connected to it: this
    // connection is closed meanwhile and opened again, and another user makes it fail.
    [[nodiscard]] bool CloneDatabase(const QString& newName);
    // Kind 0: the complete, closed data file `staged` takes the place of the open data file in
    // one rename, and this object opens it again, shared, with the same parameters. A data file
    // is replaced this way only while this connection has it alone (CheckExclusiveMdb). FALSE
    // when the old file stays (it is open as before; `staged`, unless refused at once inside a
    // transaction or on a server, is removed) or the new one cannot be opened; LastError says why.
    [[nodiscard]] bool ReplaceDataFile(const QString& staged);
    // Writes a backup of the open data file or database into the new file `file` while others
    // go on working (servers: the archive of the server's dump tool).
    [[nodiscard]] bool BackupDatabase(const QString& file);
    // Makes the new data file or database `name` from a backup of BackupDatabase and opens it;
    // a restore that fails leaves nothing behind.
    [[nodiscard]] bool RestoreDatabase(const QString& file, const QString& name, const CKxConnectInfo& info);

    // Kind 0: the file exists and is no folder; server kinds: the server has the database.
    bool DatabaseExists(const QString& name, const CKxConnectInfo& info);
    bool DatabaseExists(const QString& name);
    // The data file's absolute path, or the database's name on the server kinds.
    QString GetDatabaseName(bool physical = true) const;
    const CKxConnectInfo& GetConnectInfo() const;
    // What the server kinds show as the connection's application: "<program>@<machine>".
    static QString ApplicationName();
    // A database or data-file name this layer accepts (see the source for the rule).
    bool IsAcceptableName(const QString& name) const;

    // --- Statements ---------------------------------------------------------------------
    [[nodiscard]] bool Execute(const QString& fileSql, const QString& serverSql = QString());
    // Without values but with the options or a quiet failure. A name of its own: a braced
    // value list "{n}" must never be taken for the options.
    [[nodiscard]] bool ExecuteWithOptions(const QString& fileSql, const QString& serverSql, int options,
                                          bool showError = true);
    [[nodiscard]] bool Execute(const QString& fileSql, const QString& serverSql, const QVariantList& params,
                 int options = dbFailOnError, bool showError = true);
    // Rows changed by the last statement run through Execute.
    int GetRecordsAffected() const;
    // The text this database runs for a pair of texts.
    QString TranslateSql(const QString& fileSql, const QString& serverSql = QString()) const;
    // Turns a text into a quoted-ready string literal body: cut to `maxLength` GBK bytes
    // (-1: no cut) without splitting a character, single quotes doubled.
    QString QuoteText(const QString& text, int maxLength = -1) const;
    // The engine's text of the last failure.
    QString LastError() const;

    [[nodiscard]] bool BeginTrans();
    [[nodiscard]] bool CommitTrans();
    bool Rollback();
    // Nesting depth of the transactions begun through this object.
    int GetTransDepth() const;

    // Reads of one state (CKxSnapshotScope). On a data file the reads between the outermost
    // BeginReads and its EndReads share one read transaction: a deferred BEGIN when no
    // transaction is open, so the file is locked once for all of them and they all see the
    // state of one save. The lock keeps other users' saves waiting: a scope holds only reads,
    // never a question to the user or a wait on another program. Nothing changes what a write
    // means: a statement that may write, a transaction begun, any statement through Qt's
    // driver and closing the database end the read transaction first (its end failing fails
    // them), so a write that succeeds is committed at once as outside a scope. Scopes nest;
    // inside a transaction and on the server kinds they do nothing.
    void BeginReads();
    // FALSE, with the last error, when the read transaction could not be ended.
    [[nodiscard]] bool EndReads();
    // Whether a read transaction of a scope is open now.
    bool HoldsReads() const;
    // Inside a scope's read transaction of a data file once it has read (the file is locked):
    // the file's data version, which moves at every change of the file, by this connection or
    // any other, so that a value read under the same version still stands. FALSE elsewhere
    // (the server kinds, outside a scope, before the transaction's first read).
    bool ReadDataVersion(quint32* version) const;
    // Marks the open transaction as failed: its outermost commit rolls everything back and
    // answers FALSE with `reason` (rolling back the level it happened at clears the mark). For
    // writes that belong to the transaction but report to nobody, such as the operation log.
    // Nothing happens outside a transaction.
    void SpoilTransaction(const QString& reason);

    // --- Queries ------------------------------------------------------------------------
    // Every reader that a guard before a destructive step relies on takes `ok`: it is set
    // FALSE when the query failed, so "could not read" is never taken for "none".
    //
    // The first column of the first row; 0 when there is no row or the query fails.
    int QueryInt(const QString& fileSql, const QString& serverSql = QString());
    int QueryInt(const QString& fileSql, const QString& serverSql, const QVariantList& params, bool* ok = nullptr);
    // "Select Count(*)," followed by `expression` (which carries its own From and Where):
    // the expression's value in the first row (0 or empty without a row) and the count.
    int QueryIntAndCount(const QString& fileSql, const QString& serverSql = QString(), int* count = nullptr);
    int QueryIntAndCount(const QString& fileSql, const QString& serverSql, const QVariantList& params,
                         int* count = nullptr, bool* ok = nullptr);
    double QueryDoubleAndCount(const QString& fileSql, const QString& serverSql = QString(), int* count = nullptr);
    double QueryDoubleAndCount(const QString& fileSql, const QString& serverSql, const QVariantList& params,
                               int* count = nullptr, bool* ok = nullptr);
    QString QueryStringAndCount(const QString& fileSql, const QString& serverSql = QString(), int* count = nullptr,
                                int maxLength = 255);
    QString QueryStringAndCount(const QString& fileSql, const QString& serverSql, const QVariantList& params,
                                int* count = nullptr, int maxLength = 255, bool* ok = nullptr);
    // Empties the `n` lists and appends to list k the k-th column of every row, as texts
    // without trailing blanks; the number of rows, 0 after the failure message.
    int QueryStringColumns(const QString& sql, QStringList* lists, int n);
    int QueryStringColumns(const QString& fileSql, const QString& serverSql, QStringList* lists, int n);
    int QueryStringColumns(const QString& fileSql, const QString& serverSql, const QVariantList& params,
                           QStringList* lists, int n, bool* ok = nullptr);
    // Rows of `table` under `clause` ("Where ..."), or distinct values of `expression` when
    // one is given; 0 when the query fails (`ok` FALSE).
    int CountRecords(const QString& table, const QString& expression = QString(), const QString& clause = QString(),
                     bool* ok = nullptr);
    // The distinct non-empty values of a column, grouped and ordered by it, appended to
    // `values` (with `field` >= 0: that line of each value, each once); the number appended.
    // The window layer fills its combo boxes with them. `condition` (" And ..." with "?" for
    // each of `params`) narrows the rows, such as to a unit tree.
    int FillDistinctValues(QStringList* values, const QString& column, const QString& table, int field = -1,
                           const QString& condition = QString(), const QVariantList& params = QVariantList());
    // Table names separated by blanks, tabs or line breaks. A table that does not exist holds
    // nothing; one that cannot be counted is not empty (`ok` FALSE): a guard never clears what
    // it could not read.
    bool AreTablesEmpty(const QString& tables, bool* ok = nullptr);
    [[nodiscard]] bool ClearTables(const QString& tables);
    [[nodiscard]] bool DropTables(const QString& tables);

    // --- Schema -------------------------------------------------------------------------
    // User tables only; names compared without case. `ok` FALSE when the catalogue could
    // not be read.
    bool TableExists(const QString& table, bool* ok = nullptr);
    bool TablesExist(const QStringList& tables);
    // Whether the table has the index of the name given in "Create Index <index> On <table>";
    // `ok` FALSE when the catalogue could not be read.
    bool IndexExists(const QString& table, const QString& index, bool* ok = nullptr);
    // Whether the table has the column; `width` gets a text column's width in characters
    // (4 for integers, 8 for decimals, 0 otherwise).
    // `ok` FALSE when the catalogue could not be read ("no column" is then unknown).
    bool ColumnExists(const QString& table, const QString& column, int* width = nullptr, bool* ok = nullptr);
    // Appends the user tables' names (no system or helper tables); returns the list's size.
    int ListTables(QStringList* tables);
    // A table's columns grouped as integers, decimals, texts and binaries, and their total;
    // 0 when the table cannot be read or has a column of any other type.
    int GetColumns(const QString& table, QStringList* ints, QStringList* decimals, QStringList* texts,
                   QStringList* binaries);
    // Gives a text column a new width, keeping its values (and its indexes).
    [[nodiscard]] bool ChangeColumnWidth(const QString& table, const QString& column, int width);
    // Drops every index that covers the column.
    [[nodiscard]] bool DropColumnIndexes(const QString& table, const QString& column);
    // Renames a table.
    [[nodiscard]] bool RenameObject(const QString& oldName, const QString& newName);

    // --- Exclusive use and the write lock (KxDatabaseLocks.cpp) ----------------------------
    // TRUE when no other user or program has the data open: CheckExclusiveMdb on kind 0,
    // CheckExclusiveServer on the server kinds. With `showMessage` the user is told otherwise.
    bool CheckExclusive(bool showMessage = true);
    // Kind 0: closes the data file and opens it again for this connection alone; when that
    // fails (another connection, here or in another program, has it open) it is opened shared
    // again. After TRUE nobody else can open the file until Reopen or Close gives it back.
    // TRUE at once on the server kinds.
    bool CheckExclusiveMdb(bool showMessage = true);
    // Server kinds: TRUE when no other session is connected to the database; otherwise the
    // message lists each other session's machine and program. TRUE at once on kind 0.
    bool CheckExclusiveServer(bool showMessage = true);
    // The other sessions on the database as "machine  program" lines (server kinds); `ok`
    // FALSE when they could not be read.
    QStringList GetOtherSessions(bool* ok = nullptr);

    // The cross-machine write lock, one for the data file, kept in the table KxExcusive with
    // the machine that holds it and the operation it runs. Taking it is atomic; a lock whose
    // holder is gone (its program ended, or on a server its session) is taken over.
    // TRUE when the table and its row are there.
    [[nodiscard]] bool CreateLockTable();
    // Takes the lock for `table` and the operation `operation` (shown to the others). While
    // another holds it the user is asked to retry or cancel: "在%s上，正在执行着下列操作：…".
    // TRUE when this object holds it (also when it held it already); FALSE after Cancel.
    [[nodiscard]] bool LockExclusiveWrite(const QString& table, const QString& operation);
    // Releases the lock when this object holds it; the number of rows changed.
    int UnlockExclusiveWrite();
    // At log-in: makes sure the lock table exists; when its row is marked held and nobody else
    // has the data open, the table is emptied and one free row of this machine is written.
    // TRUE when the lock stays held by someone, or when that could not be read.
    bool IsWriteLocked();
    // Whether this object holds the lock.
    bool HoldsWriteLock() const;

    // The save lock of one book (`key`), held to the end of the open transaction: a server
    // takes its advisory lock, a data file's write transaction already is that lock. A writer
    // waits for another that holds it at most LockWaitMs(), then gets FALSE with
    // SaveLockBusyMessage() as the last error; a file's transaction waits as long to begin.
    [[nodiscard]] bool LockForSave(qint64 key);
    // The bound of those waits for every database of the program (default 10 s).
    static void SetLockWaitMs(int ms);
    static int LockWaitMs();
    // "Another operator is saving in this book" in the words the user reads.
    static QString SaveLockBusyMessage();

    // --- For the recordsets and the table copy of this layer ------------------------------
    // Runs a query whose rows the caller reads from `query`; `showError` shows the layer's
    // failure message. The query is forward-only.
    bool OpenQuery(QSqlQuery& query, const QString& sql, const QVariantList& params, bool showError);
    // Runs a query (in the engine's dialect, as OpenQuery takes it) and hands its rows to
    // `row` one by one, through the engine's own API on SQLite and PostgreSQL: for reads of
    // many rows, with no value made into a QVariant. `row` runs no statement on this
    // database; FALSE from it stops the read (which still succeeds). FALSE on failure, with
    // the last error and, with `showError`, the layer's message.
    // `keep`: the text is fixed and read often (at every opening of a window), so the engines
    // keep it prepared even when it binds no value.
    bool ReadRows(const QString& sql, const QVariantList& params, const std::function<bool(const CKxRowValues&)>& row,
                  bool showError, bool keep = false);
    // Runs `statements` in turn with the result of running them one by one through
    // ExecuteNative and ReadRows: each failure undoes only its own statement, and the first
    // one stops the run (its index in `failed`, else -1; FALSE). Inside a transaction on
    // PostgreSQL they travel to the server and back in one round trip.
    [[nodiscard]] bool RunTogether(QList<CKxBatchStatement>& statements, int* failed = nullptr, bool showError = false);
    // Runs a query (in the engine's dialect) for a recordset through the engine's own API on
    // SQLite and PostgreSQL (`native` TRUE); null after a failure (with the last error and,
    // with `showError`, the layer's message). `native` FALSE: the kind reads through OpenQuery.
    std::unique_ptr<CKxNativeRows> OpenRows(const QString& sql, const QVariantList& params, bool showError, bool* native);
    // Runs a statement that is already in the engine's dialect (no translation).
    [[nodiscard]] bool ExecuteNative(const QString& sql, const QVariantList& params = QVariantList(), bool showError = false);
    // Qt's connection, for statements run on it: a read transaction of a scope ends first.
    QSqlDatabase Connection() const;
    // The name of Qt's connection, which tells two connections apart; ends nothing.
    QString ConnectionName() const;
    // Shows "执行下列SQL语句时出错！" with the statement.
    static void ShowSqlError(const QString& sql);
    // A server's error text without the row values it repeats ("DETAIL: Failing row contains ...").
    static QString StripRowValues(const QString& text);
    // Installs the program's one message handler: every message (the database drivers' own
    // warnings among them) loses the row values as this layer's messages do, then goes to the
    // handler that was in force, which is returned.
    static QtMessageHandler InstallMessageHandler();

private:
    bool OpenConnection(const QString& name, const CKxConnectInfo& info, bool create, bool exclusive = false,
                        bool readOnly = false);
    // Close without giving up the write lock (Reopen, the exclusive check).
    void CloseConnection();
    // Frees the lock row this object holds; the rows changed.
    int ReleaseWriteLockRow(bool showError);
    // Forgets the write lock without touching the table (the connection is gone).
    void ReleaseWriteLock();
    // One attempt at the write lock.
    bool TryWriteLock(const QString& table, const QString& operation);
    // The lock row's holder, when somebody else holds it: machine and operation.
    bool ReadLockHolder(QString* machine, QString* operation);
    bool RunStatement(const QString& sql, const QVariantList& params, bool showError, QSqlQuery* rows);
    // FALSE, with the message, for a bound text some kind would cut or change.
    bool KeepableParams(const QVariantList& params, bool showError);
    bool TransactionCommand(const QString& sql);
    bool RunStatementForSchema(const QString& sql);
    bool FailedStatement(const QString& sql, bool showError);
    QVariant ScalarRow(const QString& sql, const QVariantList& params, int* count, bool* ok = nullptr);

    int m_type = 0;
    std::unique_ptr<KxDatabaseState> m_state;
};
