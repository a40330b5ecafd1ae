/*
 * Runs one database interface over three kinds of back end: kind 0 is an SQLite data file, kind 1
 * PostgreSQL through an ODBC data source, and the others PostgreSQL through libpq. Texts in the
 * file dialect are translated first and then run by the engine's own functions where a native
 * handle exists, otherwise by Qt's driver. Everything shares one state with the handles, the last
 * error, the transaction depth and the read transaction. Transactions nest by savepoints, and an
 * open read transaction has to end before Qt's driver uses the connection.
 */
#include "KxDatabase.h"

#include "KxDatabaseState.h"
#include "KxEngineFunctions.h"
#include "KxGbk.h"
#include "KxPrompt.h"
#include "KxSqlText.h"
#include "KxSqlTranslator.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSysInfo>
#include <QThread>
#include <QUrl>
#include <QUuid>

#include <libpq-fe.h>
#include <cstdio>
#include <sqlite3.h>

#include <sys/vfs.h>

namespace {

// Qt lists connections by name for the whole process, so each gets its own: kxdb-1, kxdb-2 and so
// on. The atomic counter keeps them apart across threads too.
QString NewConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("kxdb-%1").arg(counter.fetchAndAddRelaxed(1) + 1);
}

// Data files on network file systems are refused: SQLite's locks are not reliable there.
bool IsOnNetworkShare(const QString& path)
{
    struct statfs fs;
    // The directory is asked, not the file, because a file about to be created does not exist yet.
    // If the file system cannot be asked, the path passes as local.
    const QByteArray dir = QFile::encodeName(QFileInfo(path).absolutePath());
    if (statfs(dir.constData(), &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x6969UL:     // NFS
    case 0x517BUL:     // SMB
    case 0xFF534D42UL: // CIFS
    case 0xFE534D42UL: // SMB2
    case 0x5346414FUL: // AFS
    case 0x00C36400UL: // Ceph
        return true;
    default:
        return false;
    }
}

bool HasSqliteHeader(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // The header is 15 characters and a zero byte; the length 16 makes the zero part of the
    // comparison. A shorter or empty file does not match.
    return f.read(16) == QByteArray("SQLite format 3\0", 16);
}

QString FileUri(const QString& path, const char* mode)
{
    // Encoding the path keeps a ? or # in a file name from being read as the start of the URI's
    // options. Of the modes, only rwc creates a file.
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) + QStringLiteral("?mode=") + QLatin1String(mode);
}

QString ServerUser(const QString& user)
{
    return user.compare(QLatin1String("sa"), Qt::CaseInsensitive) == 0 ? QStringLiteral("postgres") : user;
}

// Server database names are folded as the server folds unquoted names.
QString ServerDatabase(const QString& name)
{
    // Master gives postgres and Book2024 gives book2024, the form in which pg_database lists it.
    return name.compare(QLatin1String("master"), Qt::CaseInsensitive) == 0 ? QStringLiteral("postgres")
                                                                           : name.toLower();
}

bool IsPlainDsn(const QString& dsn)
{
    // Qt's ODBC driver takes a text with .dsn, driver= or server= for something other than a
    // data-source name, and a ; or = would begin an attribute of its own. Such names are therefore
    // turned down before they reach the connection string.
    static const QRegularExpression bad(QStringLiteral("[;={}\\[\\]\\x00-\\x1f]|\\.dsn|driver=|server="),
                                        QRegularExpression::CaseInsensitiveOption);
    return !dsn.isEmpty() && !bad.match(dsn).hasMatch();
}

// A value an ODBC connection string can carry as it stands: no ";" that would start another
// attribute, no braces (the server's driver takes them literally, so quoting is no way out).
bool IsPlainOdbcValue(const QString& value)
{
    for (const QChar c : value) {
        if (c == u';' || c == u'{' || c == u'}' || c.unicode() < 0x20)
            return false;
    }
    return true;
}

// A connection to `database` on the server of `info`, opened under `connection`.
bool ConnectServer(int type, const CKxConnectInfo& info, const QString& database, const QString& connection,
                   QString* error)
{
    QSqlDatabase db;
    if (type == 1) {
        if (!IsPlainDsn(info.server)) {
            *error = QStringLiteral("data-source name refused");
            return false;
        }
        // Qt's driver appends user and password to the connection string as they are: a ";"
        // in them would add attributes (another server, another database).
        if (!IsPlainOdbcValue(info.user) || !IsPlainOdbcValue(info.password)) {
            *error = QStringLiteral("a user name or password with \";\", \"{\" or \"}\" is refused on a data source");
            return false;
        }
        db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), connection);
        // Rollback on errors is this layer's own (statement savepoints inside transactions):
        // the driver's own savepoints would release the layer's.
        db.setDatabaseName(info.server + QStringLiteral(";Database=") + ServerDatabase(database)
                           + QStringLiteral(";Protocol=7.4-0"));
    } else {
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection);
        QString server;
        int port = -1;
        KxServerAddress(info.server, &server, &port);
        // Without a host set, libpq picks the local connection by itself.
        if (!server.isEmpty())
            db.setHostName(server);
        if (port > 0)
            db.setPort(port);
        db.setDatabaseName(ServerDatabase(database));
        db.setConnectOptions(QStringLiteral("application_name='%1';connect_timeout=15").arg(CKxDatabase::ApplicationName()));
    }
    if (!info.user.isEmpty())
        db.setUserName(ServerUser(info.user));
    if (!info.password.isEmpty())
        db.setPassword(info.password);
    // On failure the connection stays in Qt's list under its name; the caller removes it once the
    // handles of this function are gone.
    if (!db.open()) {
        *error = db.lastError().text();
        return false;
    }
    QSqlQuery q(db);
    // The support functions are called by their schema; the search path serves the text
    // operator "+" of two texts, which no operator of the user's schemas may stand in for.
    const bool ok = (type != 1 || q.exec(QStringLiteral("SET application_name TO '%1'").arg(CKxDatabase::ApplicationName())))
        && q.exec(QStringLiteral("SET search_path TO public, kx"))
        && q.exec(QStringLiteral("SELECT count(*) FROM pg_operator o JOIN pg_namespace n ON n.oid = o.oprnamespace "
                                 "WHERE o.oprname = '+' AND n.nspname NOT IN ('pg_catalog', 'kx') "
                                 "AND o.oprleft IN (SELECT oid FROM pg_type WHERE typcategory = 'S') "
                                 "AND o.oprright IN (SELECT oid FROM pg_type WHERE typcategory = 'S')"))
        && q.next();
    if (!ok) {
        *error = q.lastError().text();
        return false;
    }
    if (q.value(0).toInt() > 0) {
        *error = QStringLiteral("an operator \"+\" for texts outside the support schema would stand in for its own");
        return false;
    }
    return true;
}

void RemoveConnection(const QString& connection)
{
    if (connection.isEmpty())
        return;
    {
        // The handle has a block of its own because Qt wants no copy of a connection left when it
        // is removed. Callers have to drop their queries and copies first for the same reason. The
        // FALSE keeps a closed connection from being opened here.
        QSqlDatabase db = QSqlDatabase::database(connection, false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(connection);
}

// A short connection to the server's maintenance database, for creating, dropping and
// finding databases.
class CServerAdmin
{
public:
    CServerAdmin(int type, const CKxConnectInfo& info) : m_name(NewConnectionName())
    {
        // The maintenance database is joined because PostgreSQL does not drop the database a
        // session is connected to.
        m_ok = ConnectServer(type, info, QStringLiteral("postgres"), m_name, &m_error);
    }
    ~CServerAdmin() { RemoveConnection(m_name); }
    bool Ok() const { return m_ok; }
    QString Error() const { return m_error; }
    bool Exec(const QString& sql, const QVariantList& params = {}, int* firstInt = nullptr)
    {
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        // PostgreSQL's PREPARE takes only queries and row changes, so CREATE and DROP DATABASE,
        // which come without values, are run directly.
        bool ok = params.isEmpty() ? q.exec(sql) : q.prepare(sql);
        if (ok && !params.isEmpty()) {
            for (const QVariant& p : params)
                q.addBindValue(p);
            ok = q.exec();
        }
        if (!ok)
            m_error = q.lastError().text();
        // A query that finds no row gives 0.
        if (ok && firstInt)
            *firstInt = q.next() ? q.value(0).toInt() : 0;
        return ok;
    }
    // The first row of a query, as texts.
    bool Row(const QString& sql, QStringList* values)
    {
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        if (!q.exec(sql) || !q.next()) {
            m_error = q.lastError().text();
            return false;
        }
        for (int i = 0; i < q.record().count(); ++i)
            values->append(q.value(i).toString());
        return true;
    }

private:
    QString m_name;
    QString m_error;
    bool m_ok = false;
};

// Creates or updates the support schema when the database lacks the current one.
void EnsureServerSupport(QSqlDatabase db)
{
    // The version query has to give back exactly this text, outer blanks aside. Any other answer,
    // and a failed look as well, counts as not installed.
    const QString current = QStringLiteral("SELECT %1").arg(KxServerSupportVersion());
    auto installed = [&db]() {
        QSqlQuery q(db);
        return q.exec(KxServerSupportVersionQuery()) && q.next() ? q.value(0).toString().trimmed() : QString();
    };
    if (installed() == current)
        return;
    if (!db.transaction())
        return;
    QSqlQuery q(db);
    // The lock lasts until the commit or rollback, so programs opening the same database at once
    // install one after the other.
    bool ok = q.exec(QStringLiteral("SELECT pg_advisory_xact_lock(7308062)"));
    for (const QString& sql : KxServerSupportSql()) {
        if (!ok)
            break;
        ok = q.exec(sql);
    }
    // A failed installation is logged and undone, but it does not make the opening of the database
    // fail.
    if (ok) {
        db.commit();
    } else {
        qWarning() << "Cannot install the support schema:" << q.lastError().text();
        db.rollback();
    }
}

} // namespace

// --- Values ----------------------------------------------------------------------------

PGconn* KxPgHandle(const QSqlDatabase& db)
{
    // Null for any driver but Qt's PostgreSQL one; callers take that as the sign to keep away from
    // libpq.
    if (!db.isValid() || db.driverName() != QLatin1String("QPSQL"))
        return nullptr;
    const QVariant h = db.driver()->handle();
    // The driver names the type after libpq's struct.
    if (qstrcmp(h.typeName(), "PGconn*") != 0 && qstrcmp(h.typeName(), "pg_conn*") != 0)
        return nullptr;
    // The variant holds the pointer itself, so its data is the address of a PGconn pointer. The
    // connection still belongs to Qt's driver and must not be closed through it.
    return *static_cast<PGconn* const*>(h.data());
}

// Only blanks at the end go; tabs and line ends stay. A text without trailing blanks is handed
// back as it is.
QString KxRightTrimmed(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && s[n - 1] == u' ')
        --n;
    return n == s.size() ? s : s.left(n);
}

int KxValueToInt(const QVariant& v)
{
    if (v.isNull())
        return 0;
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return int(qRound64(v.toDouble()));
    // A whole number is tried first, so that a long one does not pass through a double and lose
    // digits. Otherwise the text is read as a double and rounded: "12" gives 12, " 3.7 " gives 4
    // and "abc" gives 0.
    case QMetaType::QString: {
        bool ok = false;
        const QString s = v.toString().trimmed();
        const qlonglong n = s.toLongLong(&ok);
        return ok ? int(n) : int(qRound64(s.toDouble()));
    }
    default:
        return int(v.toLongLong());
    }
}

double KxValueToDouble(const QVariant& v)
{
    if (v.isNull())
        return 0;
    if (v.typeId() == QMetaType::QString)
        return v.toString().trimmed().toDouble();
    return v.toDouble();
}

// Trailing blanks go whatever the value's type, so a text padded by a fixed-width column compares
// equal to the one that was saved. Bytes are read as UTF-8.
QString KxValueToString(const QVariant& v)
{
    if (v.isNull())
        return QString();
    if (v.typeId() == QMetaType::QByteArray)
        return KxRightTrimmed(QString::fromUtf8(v.toByteArray()));
    return KxRightTrimmed(v.toString());
}

bool KxIsPlainIdentifier(const QString& name)
{
    // One letter or underscore and up to 62 more characters make 63, the length PostgreSQL keeps
    // of a name. A name such as 1Book, or one with a blank inside, does not pass.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,62}$"));
    return plain.match(name).hasMatch();
}

QStringList KxSplitNames(const QString& names)
{
    static const QRegularExpression blanks(QStringLiteral("[ \\t\\r\\n]+"));
    return names.split(blanks, Qt::SkipEmptyParts);
}

// Splits a typed server into host and port: db1:5433 gives db1 and 5433, db1 alone gives the port
// -1 for none given. "(local)" and "." give an empty host, which ConnectServer leaves unset.
void KxServerAddress(const QString& text, QString* host, int* port)
{
    QString server = text.trimmed();
    *port = -1;
    if (server.compare(QLatin1String("(local)"), Qt::CaseInsensitive) == 0 || server == QLatin1String("."))
        server.clear();
    const int colon = server.lastIndexOf(u':');
    // More than one colon without brackets means a bare IPv6 address, whose last part is no port,
    // so the text stays whole.
    if (colon > 0 && !server.endsWith(u']') && server.count(u':') == 1) {
        *port = server.mid(colon + 1).toInt();
        server.truncate(colon);
    } else if (server.startsWith(u'[') && server.contains(QLatin1String("]:"))) {
        // For a bracketed address, close + 2 skips the bracket and the colon before the port, and
        // the mid below drops both brackets.
        const int close = server.indexOf(QLatin1String("]:"));
        *port = server.mid(close + 2).toInt();
        server = server.mid(1, close - 1);
    }
    *host = server;
}

QString KxServerDatabaseName(const QString& name)
{
    return ServerDatabase(name);
}

QString KxServerUserName(const QString& user)
{
    return ServerUser(user);
}

bool KxServerToolAddress(int type, const CKxConnectInfo& info, QString* host, int* port, QString* user, QString* error)
{
    if (type != 1) {
        KxServerAddress(info.server, host, port);
        *user = info.user.isEmpty() ? QString() : ServerUser(info.user);
        return true;
    }
    // A data source hides where its server is: the server tells.
    CServerAdmin admin(type, info);
    // The row holds address, port, role and socket directories, in that order. A session over a
    // local socket has no address, so the first socket directory is taken, which libpq accepts in
    // place of a host name.
    QStringList row;
    if (!admin.Ok()
        || !admin.Row(QStringLiteral("SELECT coalesce(host(inet_server_addr()), ''), current_setting('port'), current_user, "
                                     "current_setting('unix_socket_directories')"),
                      &row)) {
        *error = admin.Error();
        return false;
    }
    *host = row[0].isEmpty() ? row[3].section(u',', 0, 0).trimmed() : row[0];
    *port = row[1].toInt();
    *user = row[2];
    return true;
}

bool KxRunOnServer(int type, const CKxConnectInfo& info, const QString& sql, QString* error)
{
    // The statement runs on a short connection of its own, apart from any transaction open
    // elsewhere in the program.
    CServerAdmin admin(type, info);
    const bool ok = admin.Ok() && admin.Exec(sql);
    if (!ok && error)
        *error = admin.Error();
    return ok;
}

// --- Connection ------------------------------------------------------------------------

CKxDatabase::CKxDatabase(int type) : m_type(type), m_state(std::make_unique<KxDatabaseState>())
{
    m_state->info.SetDefaults(type);
    // A random id for this object; Reopen binds it when it moves the write lock from one session
    // to another.
    m_state->lockHolder = QUuid::createUuid().toString(QUuid::WithoutBraces);
}

CKxDatabase::~CKxDatabase()
{
    // The work session ends first, while its connection is still open.
    KxEndWorkSessionOn(this);
    Close();
}

void CKxDatabase::SetType(int type)
{
    // Cached translations are kept by text alone and belong to the old kind's dialect, so a change
    // of kind drops them.
    if (type != m_type)
        m_state->translated.clear();
    m_type = type;
}

QString CKxDatabase::ApplicationName()
{
    QString program = QCoreApplication::applicationName();
    if (program.isEmpty())
        program = QStringLiteral("Tavq");
    QString name = program + u'@' + QSysInfo::machineHostName();
    // The name is set inside single quotes in connection options and in SET, so all but ASCII
    // letters, digits and . - _ @ becomes an underscore. "My App" on the host pc1 gives
    // My_App@pc1. The cut at 63 matches what PostgreSQL keeps.
    for (QChar& c : name) {
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'.' && c != u'-' && c != u'_' && c != u'@')
            c = u'_';
    }
    return name.left(63);
}

// A server database is named by a plain identifier. A data file is a path whose last part
// is a plain file name: no control characters, no URI and no special in-memory names.
bool CKxDatabase::IsAcceptableName(const QString& name) const
{
    if (IsServer())
        return KxIsPlainIdentifier(name);
    // The leading colon rules out SQLite's :memory: and the file: test its URI names, neither of
    // which is a plain path.
    if (name.isEmpty() || name.startsWith(u':') || name.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)
        || name.endsWith(u'/'))
        return false;
    for (QChar c : name) {
        if (c.unicode() < 0x20 || c == QChar(0x7f))
            return false;
    }
    const QString file = QFileInfo(name).fileName();
    return !file.isEmpty() && file != QLatin1String(".") && file != QLatin1String("..");
}

bool CKxDatabase::Open(const QString& name, const CKxConnectInfo& info)
{
    Close();
    return OpenConnection(name, info, false);
}

bool CKxDatabase::OpenSameAs(const CKxDatabase& other)
{
    if (!other.IsOpen())
        return false;
    const QString name = other.m_state->name;
    const CKxConnectInfo info = other.m_state->info;
    SetType(other.m_type);
    return Open(name, info);
}

bool CKxDatabase::OpenReadOnly(const QString& name, const CKxConnectInfo& info)
{
    Close();
    // Another book's server: its own log-in (~/.pgpass), else the password the user gives for
    // that server and database; the password of this session's log-in is never sent there.
    CKxConnectInfo own = info;
    own.password.clear();
    // A data file gets this one try, since it has no log-in to ask for.
    if (OpenConnection(name, own, false, false, true) || !IsServer())
        return IsOpen();
    static const QRegularExpression refusedLogin(
        QStringLiteral("password|authentication|no password supplied"), QRegularExpression::CaseInsensitiveOption);
    // Only a refused log-in leads to the password question; a server that cannot be reached would
    // fail again with any password.
    if (!refusedLogin.match(m_state->lastError).hasMatch())
        return false;
    const QString refusal = m_state->lastError;
    QString password;
    if (!KxPrompt().AskText(QStringLiteral("连接数据库"),
                            QStringLiteral("服务器 %1 上的数据库 %2 的口令：").arg(info.server, name), password, true)
        || password.isEmpty()) {
        // After a cancelled or empty answer the server's refusal is what the caller finds as the
        // last error.
        m_state->lastError = refusal;
        return false;
    }
    // OpenConnection stores this with the connection's details, so a later Reopen needs no second
    // question.
    own.password = password;
    return OpenConnection(name, own, false, false, true);
}

bool CKxDatabase::IsReadOnly() const
{
    return IsOpen() && m_state->readOnly;
}

// Expects the old connection to be closed already. The new one gets a fresh name in Qt's list, and
// a failure on the way removes it again and leaves the cause in the last error. The handles and
// session fields are filled in only at the end, when everything has worked.
bool CKxDatabase::OpenConnection(const QString& name, const CKxConnectInfo& info, bool create, bool exclusive,
                                 bool readOnly)
{
    KxDatabaseState& st = *m_state;
    if (!IsAcceptableName(name)) {
        st.lastError = QStringLiteral("database name refused: ") + name;
        return false;
    }
    const QString connection = NewConnectionName();
    QString error;

    if (m_type == 0) {
        const QString path = QFileInfo(name).absoluteFilePath();
        const QFileInfo fi(path);
        // Creating needs a path that is still free; opening needs an existing file that starts
        // with SQLite's header.
        if (create ? fi.exists() : (!fi.isFile() || !HasSqliteHeader(path))) {
            st.lastError = QStringLiteral("not a data file: ") + path;
            return false;
        }
        if (IsOnNetworkShare(path)) {
            st.lastError = QStringLiteral("data files on network shares are not supported: ") + path;
            return false;
        }
        bool ok = false;
        {
            // This copy of the connection ends with the block, before RemoveConnection below takes
            // the name out of Qt's list.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            db.setDatabaseName(FileUri(path, create ? "rwc" : readOnly ? "ro" : "rw"));
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=10000"));
            ok = db.open();
            if (ok) {
                sqlite3* handle = KxSqliteHandle(db);
                // SQLite keeps added functions per connection, so they are registered at each
                // opening.
                ok = handle && KxRegisterFileFunctions(handle);
                QSqlQuery q(db);
                // Reading the schema proves the file is a database we can use.
                ok = ok && q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"));
                if (ok && create) {
                    // SQLite leaves a new file empty until something is written. Making and
                    // dropping a table puts the header there, without which the next opening would
                    // refuse the file.
                    ok = q.exec(QStringLiteral("CREATE TABLE kx_new (n INTEGER)"))
                        && q.exec(QStringLiteral("DROP TABLE kx_new"));
                }
                if (!ok)
                    error = q.lastError().text();
            } else {
                error = db.lastError().text();
            }
        }
        // The file's use is registered only after it has proved to be a database this layer can
        // work with.
        if (ok && !KxAcquireFileUse(path, exclusive, st.fileUse, &error))
            ok = false;
        if (!ok) {
            RemoveConnection(connection);
            // With create set, the path was free before, so the file removed here is one this call
            // has made.
            if (create)
                QFile::remove(path);
            st.lastError = error;
            return false;
        }
        st.path = path;
        st.exclusive = exclusive;
    } else {
        if (!ConnectServer(m_type, info, name, connection, &error)) {
            RemoveConnection(connection);
            st.lastError = error;
            return false;
        }
        QSqlDatabase db = QSqlDatabase::database(connection, false);
        // The support schema has to come before the read-only setting, which would forbid
        // installing it.
        EnsureServerSupport(db);
        if (readOnly) {
            QSqlQuery q(db);
            if (!q.exec(QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY"))) {
                st.lastError = q.lastError().text();
                // The query and the handle let go of the connection before it is removed by name.
                q = QSqlQuery();
                db = QSqlDatabase();
                RemoveConnection(connection);
                return false;
            }
        }
        st.path.clear();
    }
    st.connection = connection;
    st.db = QSqlDatabase::database(connection, false);
    st.sqlite = KxSqliteHandle(st.db);
    // The native handles decide later which way a statement takes. Over ODBC this one stays null,
    // and the statements go through Qt's driver.
    st.pg = KxPgHandle(st.db);
    // The server's details of an error repeat the failing row's values (passwords' hashes
    // among them), which no message or log may show.
    if (st.pg)
        PQsetErrorVerbosity(st.pg, PQERRORS_TERSE);
    st.codeOrder = false;
    if (m_type != 0) {
        // Whether the book orders texts by their characters' codes (as the books this program
        // makes do): the C order of the system's own provider (another provider may compare
        // otherwise under the same name) over UTF-8, which holds every character. A failed look
        // is taken for "no".
        QSqlQuery q(st.db);
        // The provider is read through to_jsonb because not every server version has that column:
        // a missing key gives NULL, which coalesce turns into c. Naming the column directly would
        // make the whole query fail there.
        st.codeOrder = q.exec(QStringLiteral("SELECT d.datcollate IN ('C','POSIX') AND pg_encoding_to_char(d.encoding)='UTF8' "
                                             "AND coalesce(to_jsonb(d)->>'datlocprovider','c')='c' FROM pg_database d "
                                             "WHERE d.datname = current_database()"))
                       && q.next() && q.value(0).toBool();
    }
    st.name = name;
    st.info = info;
    st.readOnly = readOnly;
    st.depth = 0;
    st.affected = 0;
    return true;
}

bool CKxDatabase::OrdersTextsByCode() const
{
    return m_type != 0 && IsOpen() && m_state->codeOrder;
}

void CKxDatabase::Close()
{
    // A closed session holds no write lock.
    if (m_state->writeLocked)
        ReleaseWriteLockRow(false);
    CloseConnection();
}

// Kept apart from Close so that Reopen can replace the connection without giving up the write
// lock. The name, log-in details and read-only mark stay in the state for the next opening.
void CKxDatabase::CloseConnection()
{
    KxDatabaseState& st = *m_state;
    // Ended as any other read transaction; the close would end it anyway.
    KxEndReadTransaction(st);
    st.readOpen = false;
    // Whatever hangs on the connection goes before it: the kept queries, the open reads and the
    // engines' own statements. Then this object's handle is dropped, and only after that is the
    // name removed from Qt's list.
    st.prepared.clear();
    KxCloseReads(st);
    KxReleaseNative(st);
    st.pgPrepared.clear();
    st.sqlite = nullptr;
    st.pg = nullptr;
    st.db = QSqlDatabase();
    RemoveConnection(st.connection);
    st.connection.clear();
    st.depth = 0;
    // The use of the file is given up last, once the connection to it is closed.
    KxReleaseFileUse(st.fileUse);
}

bool CKxDatabase::IsOpen() const
{
    return m_state->db.isValid() && m_state->db.isOpen();
}

bool CKxDatabase::Reopen()
{
    if (!IsOpen())
        return false;
    KxDatabaseState& st = *m_state;
    // Copies are needed, as OpenConnection takes references and writes to these same fields of the
    // state.
    const QString name = st.name;
    const CKxConnectInfo info = st.info;
    // On a server the write lock belongs to the session that took it: a bridge session holds
    // it while this one is replaced, so that nobody takes it over meanwhile.
    QString bridge;
    if (st.writeLocked && IsServer()) {
        bridge = NewConnectionName();
        QString error;
        bool handed = ConnectServer(m_type, info, name, bridge, &error);
        if (handed) {
            QSqlQuery q(QSqlDatabase::database(bridge, false));
            handed = q.prepare(KxLockSessionSql());
            q.addBindValue(st.lockHolder);
            // Exactly one changed row counts as a handover; any other count leaves the bridge
            // unused.
            handed = handed && q.exec() && q.numRowsAffected() == 1;
        }
        // The reopening goes on without a bridge; the lock statement after it then decides whether
        // the lock could be kept.
        if (!handed) {
            qWarning().noquote() << "Cannot hand the write lock to a bridge session:" << error;
            RemoveConnection(bridge);
            bridge.clear();
        }
    }
    CloseConnection();
    bool ok = OpenConnection(name, info, false, false, st.readOnly);
    if (st.writeLocked) {
        // The new session enters itself in the lock row while the bridge is still connected, so
        // there is no moment without a living holder.
        if (ok && IsServer() && !ExecuteNative(KxLockSessionSql(), {st.lockHolder})) {
            // The lock row would name the bridge session, which ends below: the lock is gone.
            qWarning().noquote() << "Cannot take the write lock back from the bridge session:" << LastError();
            ReleaseWriteLockRow(false);
            ok = false;
        }
        if (!ok)
            ReleaseWriteLock();
    }
    // The bridge ends only after the lock has moved on. Without one the name is empty and nothing
    // happens.
    RemoveConnection(bridge);
    return ok;
}

bool CKxDatabase::CreateDatabase(const QString& name, const CKxConnectInfo& info)
{
    Close();
    if (!IsAcceptableName(name))
        return false;
    // A new database can differ in encoding and locale from its template only when that is
    // template0. The C order over UTF-8 is what makes OrdersTextsByCode TRUE for it. The name is
    // written into the statement, as it cannot be bound, which is why it was checked before.
    if (IsServer()) {
        CServerAdmin admin(m_type, info);
        if (!admin.Ok()
            || !admin.Exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C' "
                                          "LC_CTYPE 'C'")
                               .arg(ServerDatabase(name)))) {
            m_state->lastError = admin.Error();
            return false;
        }
    }
    // A data file comes into being by being opened with create set; on a server the database
    // exists by now and is merely opened.
    return OpenConnection(name, info, !IsServer());
}

bool CKxDatabase::DropDatabase(const QString& name, const CKxConnectInfo& info)
{
    if (!IsAcceptableName(name))
        return false;
    // Server names are compared folded and file paths absolute, so Book1 and book1 are the same
    // server database. This object's own connection must go first, or it would count as a user of
    // the database.
    if (IsOpen() && (IsServer() ? ServerDatabase(m_state->name) == ServerDatabase(name)
                                : m_state->path == QFileInfo(name).absoluteFilePath()))
        Close();
    if (!IsServer())
        return KxRemoveUnusedFile(QFileInfo(name).absoluteFilePath());
    CServerAdmin admin(m_type, info);
    if (!admin.Ok())
        return false;
    // A session that has just closed can stay listed for a moment while the server ends its
    // process; give it that moment before calling the database in use.
    int others = 0;
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (!admin.Exec(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = ? AND pid <> pg_backend_pid()"),
                        {ServerDatabase(name)}, &others)) {
            m_state->lastError = admin.Error();
            return false;
        }
        if (others == 0)
            break;
        // The look is repeated every 100 ms; once more than 3 seconds have passed with someone
        // still connected, the database is left as it is.
        if (waited.elapsed() > 3000) {
            m_state->lastError = QStringLiteral("the database is in use");
            return false;
        }
        QThread::msleep(100);
    }
    const bool ok = admin.Exec(QStringLiteral("DROP DATABASE %1").arg(ServerDatabase(name)));
    if (!ok)
        m_state->lastError = admin.Error();
    return ok;
}

bool CKxDatabase::RecreateDatabase(const CKxConnectInfo& info)
{
    // The name is still in the state after Close, so this also works on a database that has been
    // closed. If creating fails after the drop, the old database is gone.
    const QString name = m_state->name;
    if (name.isEmpty())
        return false;
    Close();
    return DropDatabase(name, info) && CreateDatabase(name, info);
}

bool CKxDatabase::DatabaseExists(const QString& name, const CKxConnectInfo& info)
{
    if (!IsAcceptableName(name))
        return false;
    if (!IsServer())
        return QFileInfo(name).isFile();
    // A server that cannot be reached gives FALSE too, so FALSE alone does not prove that the name
    // is free.
    CServerAdmin admin(m_type, info);
    int count = 0;
    return admin.Ok()
        && admin.Exec(QStringLiteral("SELECT count(*) FROM pg_database WHERE datname = ?"), {ServerDatabase(name)}, &count)
        && count > 0;
}

bool CKxDatabase::DatabaseExists(const QString& name)
{
    return DatabaseExists(name, m_state->info);
}

QString CKxDatabase::GetDatabaseName(bool) const
{
    return IsServer() ? m_state->name : m_state->path;
}

const CKxConnectInfo& CKxDatabase::GetConnectInfo() const
{
    return m_state->info;
}

// Handing out the connection ends the read transaction first, because the caller may run anything
// on it through Qt.
QSqlDatabase CKxDatabase::Connection() const
{
    // A failure is in the last error; the statements of this layer check it again.
    KxEndReadTransaction(*m_state);
    return m_state->db;
}

QString CKxDatabase::ConnectionName() const
{
    return m_state->connection;
}

QString CKxDatabase::LastError() const
{
    return m_state->lastError;
}

// --- Statements ------------------------------------------------------------------------

QString CKxDatabase::TranslateSql(const QString& fileSql, const QString& serverSql) const
{
    // The server wording counts only on a server and only when it is not empty; in every other
    // case the file wording is translated for the dialect in use.
    const QString& text = !IsServer() || serverSql.isEmpty() ? fileSql : serverSql;
    QHash<QString, QString>& cache = m_state->translated;
    const auto it = cache.constFind(text);
    if (it != cache.constEnd())
        return it.value();
    // Texts with values written into them differ from call to call, so the cache would grow
    // without end. At 512 entries it is emptied as a whole.
    if (cache.size() >= 512)
        cache.clear();
    const QString sql = CKxSqlTranslator::Translate(text, IsServer() ? KxSqlDialect::Server : KxSqlDialect::File);
    cache.insert(text, sql);
    return sql;
}

QString CKxDatabase::QuoteText(const QString& text, int maxLength) const
{
    // The text is cut first and its quotes doubled afterwards, so the limit does not count the
    // added ones and no pair is split. a'b becomes a''b; the quotes around it are left to the
    // caller.
    QString s = maxLength >= 0 ? GbkLeft(text, maxLength) : text;
    return s.replace(u'\'', QStringLiteral("''"));
}

void CKxDatabase::ShowSqlError(const QString& sql)
{
    KxMessageBox(QStringLiteral("执行下列SQL语句时出错！\n%1").arg(sql), MB_OK | MB_ICONHAND);
}

namespace {

// Before a message to the user: the read transaction of a scope ends, so that no other user's
// save waits while it is read. The failure the message tells of stays the last error (one of
// ending is logged, and the next write fails on it).
void EndReadsBeforeMessage(KxDatabaseState& st)
{
    if (!st.readOpen)
        return;
    const QString error = st.lastError;
    KxEndReadTransaction(st);
    st.lastError = error;
}

// Qt's drivers send a QString whose data is null as NULL, which the engines' own runners and
// every "=''" or "=?" condition read as the empty text; only a null variant is NULL.
void BindValues(QSqlQuery& q, const QVariantList& params)
{
    for (int i = 0; i < params.size(); ++i) {
        const QVariant& v = params[i];
        if (v.typeId() == QMetaType::QString && !v.isNull() && static_cast<const QString*>(v.constData())->isNull())
            q.bindValue(i, QStringLiteral(""));
        else
            q.bindValue(i, v);
    }
}

} // namespace

// Runs one statement in the engine's own dialect. Inside a transaction on a server a
// savepoint around it makes its failure undo only itself.
// A text that some kind would cut or change is refused alike on every kind.
bool CKxDatabase::KeepableParams(const QVariantList& params, bool showError)
{
    // Only text values are checked, and the first one refused stops the statement before it
    // reaches an engine.
    for (const QVariant& v : params) {
        if (v.typeId() == QMetaType::QString && !KxIsKeepableText(*static_cast<const QString*>(v.constData()))) {
            m_state->lastError = KxUnkeepableTextMessage(QStringLiteral("文本"));
            if (showError) {
                EndReadsBeforeMessage(*m_state);
                KxMessageBox(m_state->lastError, MB_OK | MB_ICONHAND);
            }
            return false;
        }
    }
    return true;
}

// Runs a statement that is already in the engine's dialect. With rows given, the result stays open
// in the caller's query, which only Qt's driver can do. Without it, the engine's own runner takes
// over where a handle exists, so the list of prepared queries further down serves just a
// connection with neither handle.
bool CKxDatabase::RunStatement(const QString& sql, const QVariantList& params, bool showError, QSqlQuery* rows)
{
    KxDatabaseState& st = *m_state;
    if (!IsOpen()) {
        st.lastError = QStringLiteral("the database is not open");
        if (showError)
            ShowSqlError(sql);
        return false;
    }
    if (!KeepableParams(params, showError))
        return false;
    if (!rows && st.sqlite) {
        const bool ok = KxRunSqlite(st, st.sqlite, sql, params);
        return ok || FailedStatement(sql, showError);
    }
    if (!rows && st.pg) {
        const bool ok = KxRunPg(st, st.pg, sql, params);
        return ok || FailedStatement(sql, showError);
    }
    // Qt's driver runs it on the same connection.
    if (!KxEndReadTransaction(st))
        return FailedStatement(sql, showError);
    QSqlDatabase db = st.db;
    // After an error PostgreSQL refuses everything in a transaction until a rollback. Outside a
    // transaction a failed statement undoes itself, so no savepoint is needed there.
    const bool guard = IsServer() && st.depth > 0;
    std::unique_ptr<QSqlQuery> control;
    if (guard) {
        control = std::make_unique<QSqlQuery>(db);
        if (!control->exec(QStringLiteral("SAVEPOINT kx_stmt")))
            qWarning() << "SAVEPOINT failed:" << control->lastError().text();
    }

    QSqlQuery* q = rows;
    std::unique_ptr<QSqlQuery> own;
    bool ok = false;
    if (!q && !params.isEmpty()) {
        // Bound statements stay prepared for the next call with the same text.
        auto it = st.prepared.end();
        // The search starts at the back, where the statements used last stand.
        for (auto p = st.prepared.end(); p != st.prepared.begin();) {
            --p;
            if (p->sql == sql) {
                it = p;
                break;
            }
        }
        if (it == st.prepared.end()) {
            auto query = std::make_unique<QSqlQuery>(db);
            query->setForwardOnly(true);
            query->setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
            if (query->prepare(sql)) {
                // With 32 statements kept, the first one goes; it is the one unused for longest.
                if (st.prepared.size() >= 32)
                    st.prepared.erase(st.prepared.begin());
                st.prepared.push_back({sql, std::move(query)});
                // The insertion may have moved the list's storage, so the position is taken anew.
                it = st.prepared.end() - 1;
            } else {
                st.lastError = query->lastError().text();
            }
        } else if (it != st.prepared.end() - 1) {
            // Moves the statement just used to the end and keeps the order of the rest: A B C
            // becomes B C A when A is used.
            std::rotate(it, it + 1, st.prepared.end());
            it = st.prepared.end() - 1;
        }
        if (it != st.prepared.end()) {
            q = it->query.get();
            BindValues(*q, params);
            ok = q->exec();
        }
    } else {
        if (!q) {
            own = std::make_unique<QSqlQuery>(db);
            q = own.get();
        }
        // PostgreSQL's driver reads forward-only results row by row and holds the connection
        // meanwhile; rows read whole leave it free for the statements run between them.
        q->setForwardOnly(!st.pg);
        q->setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
        if (params.isEmpty()) {
            ok = q->exec(sql);
        } else if (q->prepare(sql)) {
            BindValues(*q, params);
            ok = q->exec();
        }
    }
    if (q) {
        // A select sets the count of changed rows to 0, so the number of an earlier statement is
        // not read as its own.
        if (ok)
            st.affected = q->isSelect() ? 0 : q->numRowsAffected();
        else
            st.lastError = q->lastError().text();
        // This lets go of the result but keeps a prepared statement ready for its next call. Rows
        // the caller asked for stay open.
        if (!rows)
            q->finish();
    }
    if (control) {
        // Rolling back to a savepoint leaves the savepoint in place, so the release below follows
        // after success and failure alike.
        if (!ok && !control->exec(QStringLiteral("ROLLBACK TO SAVEPOINT kx_stmt")))
            qWarning() << "ROLLBACK TO SAVEPOINT failed:" << control->lastError().text();
        if (!control->exec(QStringLiteral("RELEASE SAVEPOINT kx_stmt")))
            qWarning() << "RELEASE SAVEPOINT failed:" << control->lastError().text();
    }
    return ok || FailedStatement(sql, showError);
}

QString CKxDatabase::StripRowValues(const QString& text)
{
    // Drivers that report the server's details (ODBC) carry the row's values in them.
    static const QRegularExpression details(QStringLiteral("DETAIL:[^\n;]*"));
    // Each part from "DETAIL:" up to the next semicolon or line end goes; the error text around it
    // stays.
    return QString(text).remove(details);
}

namespace {

// The handler that was installed before; it gets the shortened text. Without one the text goes to
// the error output.
QtMessageHandler g_nextHandler = nullptr;

void StrippingMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    const QString stripped = CKxDatabase::StripRowValues(text);
    if (g_nextHandler)
        g_nextHandler(type, context, stripped);
    else
        std::fprintf(stderr, "%s\n", qPrintable(stripped));
}

} // namespace

QtMessageHandler CKxDatabase::InstallMessageHandler()
{
    const QtMessageHandler previous = qInstallMessageHandler(StrippingMessageHandler);
    // After a second installation the previous handler is this very one, and passing messages on
    // to it would recurse without end.
    if (previous != StrippingMessageHandler)
        g_nextHandler = previous;
    return previous;
}

// The common end of failed statements. It gives FALSE in all cases, so callers can write ok ||
// FailedStatement(...), and it takes the row values out before the error is logged.
bool CKxDatabase::FailedStatement(const QString& sql, bool showError)
{
    m_state->lastError = StripRowValues(m_state->lastError);
    qWarning().noquote() << "SQL failed:" << m_state->lastError << "\n" << sql;
    if (showError) {
        EndReadsBeforeMessage(*m_state);
        ShowSqlError(sql);
    }
    return false;
}

bool CKxDatabase::Execute(const QString& fileSql, const QString& serverSql)
{
    return Execute(fileSql, serverSql, QVariantList(), dbFailOnError, true);
}

bool CKxDatabase::ExecuteWithOptions(const QString& fileSql, const QString& serverSql, int options, bool showError)
{
    return Execute(fileSql, serverSql, QVariantList(), options, showError);
}

// `options` are the desktop engine's execution options; both engines here fail a statement
// as a whole at its first error, which is what the callers' 128 asks for.
bool CKxDatabase::Execute(const QString& fileSql, const QString& serverSql, const QVariantList& params, int,
                          bool showError)
{
    return RunStatement(TranslateSql(fileSql, serverSql), params, showError, nullptr);
}

int CKxDatabase::GetRecordsAffected() const
{
    return m_state->affected;
}

bool CKxDatabase::ExecuteNative(const QString& sql, const QVariantList& params, bool showError)
{
    return RunStatement(sql, params, showError, nullptr);
}

// Takes SQL in the engine's own dialect, so callers translate first. A result that query still
// held is replaced, and an open read transaction ends.
bool CKxDatabase::OpenQuery(QSqlQuery& query, const QString& sql, const QVariantList& params, bool showError)
{
    query = QSqlQuery(Connection());
    return RunStatement(sql, params, showError, &query);
}

namespace {

// The values of Qt's driver, for the kinds without an engine API of their own here.
class CQueryRow final : public CKxRowValues
{
public:
    // Only a reference is kept: the query must outlive this object and stand on a row while values
    // are read.
    explicit CQueryRow(const QSqlQuery& query) : m_query(query) {}
    // A new row: the texts of the last one are let go.
    void Start() { std::fill(m_read.begin(), m_read.end(), false); }
    bool IsNull(int column) const override { return m_query.isNull(column); }
    QStringView Text(int column) const override
    {
        // Growing the list moves the QString objects but not their characters, so views handed out
        // earlier in the row stay valid.
        if (int(m_texts.size()) <= column) {
            m_texts.resize(size_t(column) + 1);
            m_read.resize(size_t(column) + 1);
        }
        // Read once a row, so that a text asked for again leaves the first view whole.
        if (!m_read[size_t(column)]) {
            m_texts[size_t(column)] = m_query.value(column).toString();
            m_read[size_t(column)] = true;
        }
        return m_texts[size_t(column)];
    }
    double Double(int column) const override { return m_query.value(column).toDouble(); }
    int Int(int column) const override { return m_query.value(column).toInt(); }

private:
    const QSqlQuery& m_query;
    mutable std::vector<QString> m_texts;
    mutable std::vector<bool> m_read;
};

} // namespace

bool CKxDatabase::ReadRows(const QString& sql, const QVariantList& params,
                           const std::function<bool(const CKxRowValues&)>& row, bool showError, bool keep)
{
    KxDatabaseState& st = *m_state;
    const bool native = IsOpen() && (st.sqlite || st.pg);
    if (!native) {
        QSqlQuery q;
        if (!OpenQuery(q, sql, params, showError))
            return false;
        CQueryRow values(q);
        // A callback that gives FALSE stops the reading early, which is a success and no error.
        while (q.next()) {
            values.Start();
            if (!row(values))
                return true;
        }
        // next() gives FALSE both at the end and on a failure; only the query's last error tells
        // the two apart.
        if (!q.lastError().isValid())
            return true;
        st.lastError = q.lastError().text();
        return FailedStatement(sql, showError);
    }
    if (!KeepableParams(params, showError))
        return false;
    // The wish is handed to the reader through the state and taken back right after, so it holds
    // for this one read.
    st.keepUnbound = keep;
    const bool ok = st.sqlite ? KxReadSqlite(st, st.sqlite, sql, params, row) : KxReadPg(st, st.pg, sql, params, row);
    st.keepUnbound = false;
    return ok || FailedStatement(sql, showError);
}

bool CKxDatabase::RunTogether(QList<CKxBatchStatement>& statements, int* failed, bool showError)
{
    KxDatabaseState& st = *m_state;
    const int count = int(statements.size());
    auto stop = [&](int i) {
        if (failed)
            *failed = i;
        return false;
    };
    if (failed)
        *failed = -1;
    // The statements travel together only over libpq and inside a transaction. Everywhere else
    // they run one by one below, up to the first failure.
    if (IsOpen() && st.pg && st.depth > 0) {
        // Those before the first value no kind keeps travel together; that one then fails.
        int keepable = 0;
        // Of five statements with a refused value at index 3, the first three are sent. No message
        // is shown yet, since one of those three may fail first.
        while (keepable < count && KeepableParams(statements.at(keepable).params, false))
            ++keepable;
        const int at = KxRunPgTogether(st, st.pg, statements, keepable);
        // A failure among the statements sent comes earlier in the order than the refused value
        // and is therefore the one reported.
        if (at >= 0) {
            FailedStatement(statements.at(at).sql, showError);
            return stop(at);
        }
        if (keepable < count) {
            // Refused again, now with the message.
            KeepableParams(statements.at(keepable).params, showError);
            return stop(keepable);
        }
        return true;
    }
    for (int i = 0; i < count; ++i) {
        CKxBatchStatement& s = statements[i];
        const bool ok = s.row ? ReadRows(s.sql, s.params, s.row, showError) : RunStatement(s.sql, s.params, showError, nullptr);
        // A statement with a row callback is a read and counts 0 changed rows.
        s.affected = ok && !s.row ? GetRecordsAffected() : 0;
        if (!ok)
            return stop(i);
    }
    return true;
}

// Two outcomes without rows have to be told apart. With native FALSE the caller runs the query
// through OpenQuery itself; with native TRUE a null pointer means the statement was refused or
// failed and has already been reported.
std::unique_ptr<CKxNativeRows> CKxDatabase::OpenRows(const QString& sql, const QVariantList& params, bool showError,
                                                     bool* native)
{
    KxDatabaseState& st = *m_state;
    *native = IsOpen() && (st.sqlite || st.pg);
    if (!*native)
        return nullptr;
    std::unique_ptr<CKxNativeRows> rows;
    if (KeepableParams(params, showError)) {
        rows = st.sqlite ? KxOpenSqliteRows(st, st.sqlite, sql, params) : KxOpenPgRows(st, st.pg, sql, params);
        if (!rows)
            FailedStatement(sql, showError);
    }
    return rows;
}

// --- Transactions ----------------------------------------------------------------------

bool CKxDatabase::TransactionCommand(const QString& sql)
{
    // The command goes through Qt's driver on the same connection, and SQLite does not accept a
    // BEGIN inside a transaction that is still open.
    if (!KxEndReadTransaction(*m_state))
        return false;
    QSqlQuery q(Connection());
    if (q.exec(sql))
        return true;
    m_state->lastError = q.lastError().text();
    qWarning().noquote() << "Transaction command failed:" << m_state->lastError << sql;
    return false;
}

bool CKxDatabase::BeginTrans()
{
    KxDatabaseState& st = *m_state;
    if (!IsOpen())
        return false;
    bool ok = false;
    // The name carries the depth before the increase: the second level is kx_t1, the third kx_t2.
    // CommitTrans and Rollback lower the depth first and so arrive at the same name.
    if (st.depth > 0)
        ok = TransactionCommand(QStringLiteral("SAVEPOINT kx_t%1").arg(st.depth));
    else if (m_type == 0) {
        // Take the write lock now, not at the first write; another writer is waited for only so long.
        if (st.sqlite)
            sqlite3_busy_timeout(st.sqlite, LockWaitMs());
        ok = TransactionCommand(QStringLiteral("BEGIN IMMEDIATE"));
        // The low byte is SQLite's primary code, so the extended forms of busy are recognised as
        // well.
        if (!ok && st.sqlite && (sqlite3_errcode(st.sqlite) & 0xff) == SQLITE_BUSY)
            st.lastError = SaveLockBusyMessage();
    }
    else if (m_type == 1)
        ok = Connection().transaction();
    else
        ok = TransactionCommand(QStringLiteral("BEGIN"));
    // The outermost level starts without a spoiled mark that an earlier transaction may have left.
    if (ok && ++st.depth == 1)
        st.spoiledDepth = 0;
    return ok;
}

bool CKxDatabase::CommitTrans()
{
    KxDatabaseState& st = *m_state;
    if (!IsOpen() || st.depth == 0)
        return false;
    if (st.depth > 1) {
        // A failure inside the released level now belongs to the enclosing one.
        st.spoiledDepth = qMin(st.spoiledDepth, st.depth - 1);
        --st.depth;
        return TransactionCommand(QStringLiteral("RELEASE SAVEPOINT kx_t%1").arg(st.depth));
    }
    // A spoiled transaction is rolled back even though the engine would accept its COMMIT. The
    // reason is set after the rollback, so that it is what the caller reads as the last error.
    if (st.spoiledDepth > 0) {
        Rollback();
        st.lastError = st.spoiledReason;
        return false;
    }
    // Set before the command, because whichever way it ends, the code below leaves no level
    // counted as open.
    st.depth = 0;
    bool ok = false;
    if (m_type == 1) {
        ok = Connection().commit();
        if (!ok) {
            st.lastError = Connection().lastError().text();
            Connection().rollback();
        }
        return ok;
    }
    // A server transaction that went wrong cannot commit; the server would roll it back
    // and answer as if it had committed.
    PGconn* pg = KxPgHandle(Connection());
    if (pg && PQtransactionStatus(pg) == PQTRANS_INERROR) {
        TransactionCommand(QStringLiteral("ROLLBACK"));
        st.lastError = QStringLiteral("the transaction had failed and was rolled back");
        return false;
    }
    ok = TransactionCommand(QStringLiteral("COMMIT"));
    // SQLite keeps the transaction open when COMMIT fails as busy; without this rollback the next
    // BEGIN would fail.
    if (!ok)
        TransactionCommand(QStringLiteral("ROLLBACK"));
    return ok;
}

bool CKxDatabase::Rollback()
{
    KxDatabaseState& st = *m_state;
    if (!IsOpen() || st.depth == 0)
        return false;
    // A mark set at this level or deeper goes with the work being undone, while that of an
    // enclosing level stays.
    if (st.spoiledDepth >= st.depth)
        st.spoiledDepth = 0;
    if (st.depth > 1) {
        --st.depth;
        const bool ok = TransactionCommand(QStringLiteral("ROLLBACK TO SAVEPOINT kx_t%1").arg(st.depth));
        // The savepoint survives the rollback to it and is released here. The release stands first
        // in the expression, so it runs even when the rollback failed.
        return TransactionCommand(QStringLiteral("RELEASE SAVEPOINT kx_t%1").arg(st.depth)) && ok;
    }
    st.depth = 0;
    if (m_type == 1)
        return Connection().rollback();
    return TransactionCommand(QStringLiteral("ROLLBACK"));
}

int CKxDatabase::GetTransDepth() const
{
    return m_state->depth;
}

void CKxDatabase::BeginReads()
{
    KxDatabaseState& st = *m_state;
    // The counter rises in every case, so each BeginReads needs its EndReads. Only the outermost
    // scope on a data file starts a transaction, and none is started inside a write transaction,
    // which already reads one consistent state.
    if (st.readScopes++ > 0 || !st.sqlite || st.depth > 0 || !IsOpen())
        return;
    const QString error = st.lastError;
    // A read transaction whose end failed before is ended now; if it still cannot be, the
    // reads run one by one rather than inside it.
    if (st.readOpen && !KxEndReadTransaction(st)) {
        st.lastError = error;
        return;
    }
    // Autocommit off means that a transaction is open on this handle already; it is left alone.
    if (!sqlite3_get_autocommit(st.sqlite)) {
        st.lastError = error;
        return;
    }
    if (!KxBeginReadTransaction(st))
        qWarning().noquote() << "The reads run one by one:" << st.lastError;
    // Trouble here only costs the shared view of the reads, so the last error is put back as it
    // was.
    st.lastError = error;
}

bool CKxDatabase::EndReads()
{
    KxDatabaseState& st = *m_state;
    // An inner scope only counts down. A call without an open scope does nothing and gives TRUE.
    if (st.readScopes == 0 || --st.readScopes > 0)
        return true;
    return KxEndReadTransaction(st);
}

bool CKxDatabase::HoldsReads() const
{
    const KxDatabaseState& st = *m_state;
    // The mark in the state is not enough, because SQLite can end a transaction by itself after
    // some errors; its autocommit flag shows that.
    return st.readOpen && st.sqlite && !sqlite3_get_autocommit(st.sqlite);
}

bool CKxDatabase::ReadDataVersion(quint32* version) const
{
    const KxDatabaseState& st = *m_state;
    // Only a read transaction holds the version of what it reads: a write inside one has ended it.
    if (!HoldsReads() || sqlite3_txn_state(st.sqlite, "main") != SQLITE_TXN_READ)
        return false;
    // The number goes through a local, so that a failed call leaves the caller's version
    // untouched.
    unsigned int read = 0;
    if (sqlite3_file_control(st.sqlite, "main", SQLITE_FCNTL_DATA_VERSION, &read) != SQLITE_OK)
        return false;
    *version = read;
    return true;
}

void CKxDatabase::SpoilTransaction(const QString& reason)
{
    KxDatabaseState& st = *m_state;
    if (st.depth == 0)
        return;
    // The reason of the outermost mark is kept: a mark at level 1 replaces one at level 2, while a
    // later mark at level 2 leaves that of level 1. Nothing is rolled back here; CommitTrans
    // refuses when it reaches the marked level as the outermost.
    if (st.spoiledDepth == 0 || st.spoiledDepth > st.depth)
        st.spoiledReason = reason;
    st.spoiledDepth = st.spoiledDepth == 0 ? st.depth : qMin(st.spoiledDepth, st.depth);
}

// --- Queries ---------------------------------------------------------------------------

QVariant CKxDatabase::ScalarRow(const QString& sql, const QVariantList& params, int* count, bool* ok)
{
    // Reads the first row only. With count given, the first column is the row count and the second
    // the value; without it, the first column is the value. No row, a NULL and a failed query all
    // give a null variant, and only ok singles out the failure.
    QVariant value;
    int rows = 0;
    bool opened = false;
    bool native = false;
    const std::unique_ptr<CKxNativeRows> found = OpenRows(sql, params, false, &native);
    if (native) {
        opened = found != nullptr;
        if (opened && found->Next()) {
            if (count) {
                rows = KxValueToInt(found->Value(0));
                value = found->Columns() > 1 ? found->Value(1) : QVariant();
            } else {
                value = found->Value(0);
            }
        }
    } else {
        QSqlQuery q;
        opened = OpenQuery(q, sql, params, false);
        if (opened && q.next()) {
            if (count) {
                rows = KxValueToInt(q.value(0));
                value = q.record().count() > 1 ? q.value(1) : QVariant();
            } else {
                value = q.value(0);
            }
        }
    }
    if (ok)
        *ok = opened;
    if (count)
        *count = rows;
    return value;
}

int CKxDatabase::QueryInt(const QString& fileSql, const QString& serverSql)
{
    return QueryInt(fileSql, serverSql, QVariantList());
}

// A failed query gives 0 just as a real 0 does, and no message is shown; ok tells them apart.
int CKxDatabase::QueryInt(const QString& fileSql, const QString& serverSql, const QVariantList& params, bool* ok)
{
    return KxValueToInt(ScalarRow(TranslateSql(fileSql, serverSql), params, nullptr, ok));
}

namespace {

// Where the top-level "From" of a text starts, -1 without one.
int TopLevelFrom(const QString& s)
{
    // A From in parentheses or in a quoted text is passed over, so with "(Select Max(a) From t)
    // From u" the result is the place of the second one. FromDate is no match, because a letter
    // follows the word.
    int depth = 0;
    bool quoted = false;
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        // A doubled quote inside a text flips the flag twice and so leaves it as it was.
        if (c == u'\'')
            quoted = !quoted;
        if (quoted)
            continue;
        if (c == u'(')
            ++depth;
        else if (c == u')')
            --depth;
        else if (depth == 0 && (c == u'F' || c == u'f') && s.mid(i, 4).compare(QLatin1String("from"), Qt::CaseInsensitive) == 0
                 && (i == 0 || !s[i - 1].isLetterOrNumber()) && (i + 4 >= s.size() || !s[i + 4].isLetterOrNumber()))
            return i;
    }
    return -1;
}

// Whether a text has a comma outside parentheses and quotes.
bool HasTopLevelComma(const QString& s)
{
    // "Max(a,b)" has no such comma, "a,b" has one.
    int depth = 0;
    bool quoted = false;
    for (const QChar c : s) {
        if (c == u'\'')
            quoted = !quoted;
        else if (!quoted && c == u'(')
            ++depth;
        else if (!quoted && c == u')')
            --depth;
        else if (!quoted && depth == 0 && c == u',')
            return true;
    }
    return false;
}

// "Select Count(*)," and the expression. An expression that is no aggregate itself is read
// as its Max: with the row count beside it the engines take nothing else, and the callers
// want the value the matching rows share.
QString WithCount(const QString& expression)
{
    // An empty server text must stay empty, or TranslateSql would take it for a wording of its own
    // instead of using the file text.
    if (expression.isEmpty())
        return QString();
    static const QRegularExpression aggregate(QStringLiteral("\\b(count|sum|max|min|avg)\\s*\\("),
                                              QRegularExpression::CaseInsensitiveOption);
    const int from = TopLevelFrom(expression);
    const QString head = from > 0 ? expression.left(from).trimmed() : QString();
    // "NA From Card" becomes "Select Count(*),Max(NA) From Card". "Sum(rn) From Card" holds an
    // aggregate already and only gets the count put before it, as does a head of several columns.
    if (!head.isEmpty() && !HasTopLevelComma(head) && !aggregate.match(head).hasMatch())
        return QStringLiteral("Select Count(*),Max(%1) ").arg(head) + expression.mid(from);
    return QStringLiteral("Select Count(*),") + expression;
}

} // namespace

int CKxDatabase::QueryIntAndCount(const QString& fileSql, const QString& serverSql, int* count)
{
    return QueryIntAndCount(fileSql, serverSql, QVariantList(), count);
}

int CKxDatabase::QueryIntAndCount(const QString& fileSql, const QString& serverSql, const QVariantList& params, int* count,
                                  bool* ok)
{
    // The count is what separates a value of 0 from no matching row, where the value is NULL and
    // also comes out as 0.
    int rows = 0;
    const QVariant v = ScalarRow(TranslateSql(WithCount(fileSql), WithCount(serverSql)), params, &rows, ok);
    if (count)
        *count = rows;
    return KxValueToInt(v);
}

double CKxDatabase::QueryDoubleAndCount(const QString& fileSql, const QString& serverSql, int* count)
{
    return QueryDoubleAndCount(fileSql, serverSql, QVariantList(), count);
}

double CKxDatabase::QueryDoubleAndCount(const QString& fileSql, const QString& serverSql, const QVariantList& params,
                                        int* count, bool* ok)
{
    int rows = 0;
    const QVariant v = ScalarRow(TranslateSql(WithCount(fileSql), WithCount(serverSql)), params, &rows, ok);
    if (count)
        *count = rows;
    return KxValueToDouble(v);
}

QString CKxDatabase::QueryStringAndCount(const QString& fileSql, const QString& serverSql, int* count, int maxLength)
{
    return QueryStringAndCount(fileSql, serverSql, QVariantList(), count, maxLength);
}

QString CKxDatabase::QueryStringAndCount(const QString& fileSql, const QString& serverSql, const QVariantList& params,
                                         int* count, int maxLength, bool* ok)
{
    int rows = 0;
    const QVariant v = ScalarRow(TranslateSql(WithCount(fileSql), WithCount(serverSql)), params, &rows, ok);
    if (count)
        *count = rows;
    const QString s = KxValueToString(v);
    // The cut comes after the trailing blanks are gone and counts QString characters.
    return maxLength >= 0 ? s.left(maxLength) : s;
}

int CKxDatabase::QueryStringColumns(const QString& sql, QStringList* lists, int n)
{
    return QueryStringColumns(sql, QString(), QVariantList(), lists, n);
}

int CKxDatabase::QueryStringColumns(const QString& fileSql, const QString& serverSql, QStringList* lists, int n)
{
    return QueryStringColumns(fileSql, serverSql, QVariantList(), lists, n);
}

int CKxDatabase::QueryStringColumns(const QString& fileSql, const QString& serverSql, const QVariantList& params,
                                    QStringList* lists, int n, bool* ok)
{
    // lists points to n lists of the caller. They are emptied before the query runs, so a failure
    // leaves them empty and not with old values.
    for (int k = 0; k < n; ++k)
        lists[k].clear();
    const QString sql = TranslateSql(fileSql, serverSql);
    int rows = 0;
    bool native = false;
    const std::unique_ptr<CKxNativeRows> found = OpenRows(sql, params, true, &native);
    if (native) {
        if (ok)
            *ok = found != nullptr;
        if (!found)
            return 0;
        const int columns = found->Columns();
        while (found->Next()) {
            // Each list grows by one entry a row, with an empty text where the result has fewer
            // columns. The lists therefore stay equally long, and one index finds the same row in
            // all of them.
            for (int k = 0; k < n; ++k)
                lists[k].append(k < columns ? KxValueToString(found->Value(k)) : QString());
            ++rows;
        }
        return rows;
    }
    QSqlQuery q;
    const bool opened = OpenQuery(q, sql, params, true);
    if (ok)
        *ok = opened;
    if (!opened)
        return 0;
    while (q.next()) {
        // Qt gives an invalid value for a column past the last, which becomes an empty text as
        // above.
        for (int k = 0; k < n; ++k)
            lists[k].append(KxValueToString(q.value(k)));
        ++rows;
    }
    return rows;
}

int CKxDatabase::CountRecords(const QString& table, const QString& expression, const QString& clause, bool* ok)
{
    // Set before the name is checked, so a refused table is reported as not read and not as empty.
    if (ok)
        *ok = false;
    if (!KxIsPlainIdentifier(table))
        return 0;
    // The inner Select Distinct lets the expression hold several columns and counts a NULL as one
    // value, where Count(Distinct ...) would skip it.
    const QString sql = expression.isEmpty()
        ? QStringLiteral("Select Count(*) From %1 %2").arg(table, clause)
        : QStringLiteral("Select Count(*) From (Select Distinct %1 From %2 %3) kx_distinct").arg(expression, table, clause);
    return QueryInt(sql, QString(), QVariantList(), ok);
}

int CKxDatabase::FillDistinctValues(QStringList* values, const QString& column, const QString& table, int field,
                                    const QString& condition, const QVariantList& params)
{
    if (!values || !KxIsPlainIdentifier(column) || !KxIsPlainIdentifier(table))
        return 0;
    QStringList found[1];
    // The condition follows the first test directly, so one that is given has to begin with And.
    // Its values come from params.
    const QString sql = QStringLiteral("Select %1 From %2 Where %1<>''").arg(column, table) + condition
                        + QStringLiteral(" Group By %1 Order By %1").arg(column);
    QueryStringColumns(sql, QString(), params, found, 1);
    int added = 0;
    for (const QString& value : std::as_const(found[0])) {
        QString text = value;
        // A field of 0 or more treats the stored value as several lines and takes the one with
        // that number: from lines a and b, field 1 gives b. The carriage return of a Windows line
        // end is dropped.
        if (field >= 0) {
            text = value.section(u'\n', field, field);
            if (text.endsWith(u'\r'))
                text.chop(1);
            text = KxRightTrimmed(text);
        }
        // Different stored values can have the same line in common, so with a field the list is
        // searched before adding. Without one, values the list held before the call are not looked
        // for.
        if (text.isEmpty() || (field >= 0 && values->contains(text)))
            continue;
        values->append(text);
        ++added;
    }
    return added;
}

bool CKxDatabase::AreTablesEmpty(const QString& tables, bool* ok)
{
    if (ok)
        *ok = true;
    for (const QString& t : KxSplitNames(tables)) {
        if (!KxIsPlainIdentifier(t))
            continue;
        // A table that is missing counts as empty, but a look that failed must not. read tells the
        // two apart, and a failure ends the check with FALSE in both the result and ok.
        bool read = false;
        const bool exists = TableExists(t, &read);
        if (read && !exists)
            continue;
        const int rows = read ? QueryInt(QStringLiteral("Select Count(*) From %1").arg(t), QString(), QVariantList(), &read) : 0;
        if (!read) {
            if (ok)
                *ok = false;
            return false;
        }
        if (rows > 0)
            return false;
    }
    return true;
}

bool CKxDatabase::ClearTables(const QString& tables)
{
    for (const QString& t : KxSplitNames(tables)) {
        // An unfit name ends the work here, while AreTablesEmpty and DropTables pass over it.
        // Tables emptied before a failure stay empty unless the caller has a transaction to roll
        // back.
        if (!KxIsPlainIdentifier(t) || !Execute(QStringLiteral("Delete From %1").arg(t)))
            return false;
    }
    return true;
}

bool CKxDatabase::DropTables(const QString& tables)
{
    bool ok = true;
    for (const QString& t : KxSplitNames(tables)) {
        // A failed drop does not stop the others: Execute stands before ok in the expression and
        // so still runs for the remaining tables. Missing tables are passed over without an error.
        if (KxIsPlainIdentifier(t) && TableExists(t))
            ok = Execute(QStringLiteral("Drop Table %1").arg(t)) && ok;
    }
    return ok;
}
