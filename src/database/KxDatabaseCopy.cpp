// Copies, backups and restores of data files and server databases.

#include "KxDatabase.h"

#include "KxClock.h"
#include "KxDatabaseState.h"
#include "KxPrompt.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The first bytes of a server backup: the server's dump tool runs only on a file that has
// them, that is one this program wrote.
constexpr char kDumpMark[] = "KX server backup 1\n";
constexpr qint64 kDumpMarkSize = sizeof(kDumpMark) - 1;

// A new file's temporary name beside `path`, made empty and exclusively.
QString NewPartFile(const QString& path, QString* error)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString part = path + QStringLiteral(".part-%1").arg(QString::number(::getpid()) + u'-'
                                                                    + QString::number(attempt));
        const int fd = ::open(QFile::encodeName(part).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return part;
        }
        if (errno != EEXIST)
            break;
    }
    *error = QStringLiteral("cannot make a file beside ") + path;
    return QString();
}

// TRUE when the file (or folder, with `flags` O_DIRECTORY) is on disk.
bool SyncToDisk(const QByteArray& native, int flags = 0)
{
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | flags);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Puts the complete file `part` in place under `path`, which must not exist yet: nothing
// stands there while it is being written, and an existing file is never replaced.
bool PutInPlace(const QString& part, const QString& path, QString* error)
{
    const QByteArray from = QFile::encodeName(part);
    const QByteArray to = QFile::encodeName(path);
    bool ok = SyncToDisk(from);
    if (ok && ::link(from.constData(), to.constData()) != 0) {
        // File systems without links (a memory stick) take a rename that replaces nothing.
        ok = errno != EEXIST && ::access(to.constData(), F_OK) != 0 && errno == ENOENT
            && ::rename(from.constData(), to.constData()) == 0;
    }
    if (!ok)
        *error = QStringLiteral("the file exists already or cannot be made: ") + path;
    ::unlink(from.constData()); // after a rename there is nothing left to remove
    return ok;
}

// Copies the whole database of an open SQLite connection into a new file through the
// engine's backup, which reads one consistent state of the source. The file is written
// under a temporary name beside `path` and takes its name when it is complete.
bool CopySqliteInto(sqlite3* source, const QString& path, QString* error)
{
    if (QFileInfo::exists(path)) {
        *error = QStringLiteral("the copy's file exists already: ") + path;
        return false;
    }
    const QString part = NewPartFile(path, error);
    if (part.isEmpty())
        return false;
    const QByteArray native = QFile::encodeName(part);
    sqlite3* target = nullptr;
    int rc = sqlite3_open_v2(native.constData(), &target, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_backup* backup = sqlite3_backup_init(target, "main", source, "main");
        if (!backup) {
            rc = sqlite3_errcode(target);
        } else {
            // Another program writing meanwhile keeps the source busy for a moment.
            for (int attempt = 0; attempt < 100; ++attempt) {
                rc = sqlite3_backup_step(backup, -1);
                if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED)
                    break;
                sqlite3_sleep(100);
            }
            const int finished = sqlite3_backup_finish(backup);
            rc = rc == SQLITE_DONE ? finished : rc;
        }
    }
    if (rc != SQLITE_OK)
        *error = QString::fromUtf8(target ? sqlite3_errmsg(target) : sqlite3_errstr(rc));
    if (sqlite3_close(target) != SQLITE_OK && rc == SQLITE_OK) {
        rc = SQLITE_ERROR;
        *error = QStringLiteral("cannot close the copy");
    }
    if (rc != SQLITE_OK) {
        QFile::remove(part);
        return false;
    }
    return PutInPlace(part, path, error);
}

// Copies `from` to `to` after `head`, or, with `skip`, all of `from` but its first `skip`
// bytes.
bool CopyFileData(const QString& from, QFile& to, const QByteArray& head, qint64 skip, QString* error)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly) || (skip > 0 && !in.seek(skip)) || (!head.isEmpty() && to.write(head) != head.size())) {
        *error = QStringLiteral("cannot copy ") + from;
        return false;
    }
    QByteArray block;
    while (!(block = in.read(1 << 20)).isEmpty()) {
        if (to.write(block) != block.size()) {
            *error = to.errorString();
            return false;
        }
    }
    if (in.error() != QFileDevice::NoError || !to.flush()) {
        *error = QStringLiteral("cannot copy ") + from;
        return false;
    }
    return true;
}

// The server's tool `name` (pg_dump, pg_restore): on the path, else the newest installed.
QString ServerTool(const QString& name)
{
    QString found = QStandardPaths::findExecutable(name);
    if (!found.isEmpty())
        return found;
    const QDir lib(QStringLiteral("/usr/lib/postgresql"));
    QStringList versions = lib.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    std::sort(versions.begin(), versions.end(), [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
    for (auto it = versions.crbegin(); it != versions.crend(); ++it) {
        const QString candidate = lib.filePath(*it + QStringLiteral("/bin/") + name);
        if (QFileInfo(candidate).isExecutable())
            return candidate;
    }
    return QString();
}

// Runs a tool of the server against the server of `info`; arguments go to the tool as they
// are (never through a shell), the password through its environment.
bool RunServerTool(int type, const CKxConnectInfo& info, const QString& tool, const QStringList& args, QString* error)
{
    const QString program = ServerTool(tool);
    if (program.isEmpty()) {
        *error = tool + QStringLiteral(" not found");
        return false;
    }
    QString host;
    QString user;
    int port = -1;
    if (!KxServerToolAddress(type, info, &host, &port, &user, error))
        return false;
    QStringList all{QStringLiteral("--no-password")};
    if (!host.isEmpty())
        all << QStringLiteral("--host") << host;
    if (port > 0)
        all << QStringLiteral("--port") << QString::number(port);
    if (!user.isEmpty())
        all << QStringLiteral("--username") << user;
    all << args;

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!info.password.isEmpty())
        env.insert(QStringLiteral("PGPASSWORD"), info.password);
    env.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QStringLiteral("15"));
    process.setProcessEnvironment(env);
    CKxBusyCursor busy;
    process.start(program, all);
    if (!process.waitForStarted(30000) || !process.waitForFinished(-1)) {
        *error = process.errorString();
        return false;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        *error = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
        return false;
    }
    return true;
}

// Restores a backup of BackupDatabase into the new database `database`: filled under a name
// of its own and renamed when complete, so that nobody sees it half made and a database of
// that name is never touched.
bool RestoreServerBackup(int type, const CKxConnectInfo& info, const QString& file, const QString& database,
                         QString* error)
{
    QFile backup(file);
    if (!backup.open(QIODevice::ReadOnly) || backup.read(kDumpMarkSize) != QByteArray(kDumpMark, kDumpMarkSize)) {
        *error = QStringLiteral("not a backup of this program: ") + file;
        return false;
    }
    backup.close();
    if (CKxDatabase(type).DatabaseExists(database, info)) {
        *error = QStringLiteral("the database exists already: ") + database;
        return false;
    }
    QTemporaryFile dump(QDir::temp().filePath(QStringLiteral("kx-restore-XXXXXX")));
    if (!dump.open() || !CopyFileData(file, dump, QByteArray(), kDumpMarkSize, error))
        return false;
    dump.close();
    const QString filling = database.left(40) + QStringLiteral("_kx_restore_") + QString::number(::getpid());
    if (!KxRunOnServer(type, info,
                       QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C'")
                           .arg(filling),
                       error))
        return false;
    const bool ok = RunServerTool(type, info, QStringLiteral("pg_restore"),
                                  {QStringLiteral("--no-owner"), QStringLiteral("--exit-on-error"),
                                   QStringLiteral("--single-transaction"), QStringLiteral("--dbname"), filling,
                                   dump.fileName()},
                                  error)
        && KxRunOnServer(type, info, QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(filling, database), error);
    if (!ok) {
        QString dropError;
        if (!KxRunOnServer(type, info, QStringLiteral("DROP DATABASE %1").arg(filling), &dropError))
            qWarning().noquote() << "Cannot drop the half-restored database" << filling << ":" << dropError;
    }
    return ok;
}

} // namespace

bool CKxDatabase::RenewFilePassword()
{
    if (!IsServer() && IsOpen() && m_state->exclusive)
        return Reopen();
    return IsOpen();
}

bool CKxDatabase::CloneDatabase(const QString& newName)
{
    KxDatabaseState& st = *m_state;
    if (!IsOpen() || !IsAcceptableName(newName))
        return false;
    if (st.depth > 0) {
        st.lastError = QStringLiteral("a transaction is open");
        return false;
    }
    if (!IsServer()) {
        QString error;
        const bool ok = CopySqliteInto(st.sqlite, QFileInfo(newName).absoluteFilePath(), &error);
        if (!ok)
            st.lastError = error;
        return ok;
    }
    // The server copies a database that nobody is connected to; the write lock belongs to
    // this session and must not go while the session is away.
    if (st.writeLocked) {
        st.lastError = QStringLiteral("the write lock is held");
        return false;
    }
    const QString name = st.name;
    const CKxConnectInfo info = st.info;
    CloseConnection();
    QString error;
    const bool ok = KxRunOnServer(m_type, info,
                                  QStringLiteral("CREATE DATABASE %1 TEMPLATE %2")
                                      .arg(KxServerDatabaseName(newName), KxServerDatabaseName(name)),
                                  &error);
    if (!OpenConnection(name, info, false, false, st.readOnly))
        qWarning().noquote() << "Cannot open the database again after copying it:" << st.lastError;
    if (!ok)
        st.lastError = error;
    return ok;
}

bool CKxDatabase::ReplaceDataFile(const QString& staged)
{
    KxDatabaseState& st = *m_state;
    if (IsServer() || !IsOpen() || st.depth > 0 || st.readOnly) {
        st.lastError = QStringLiteral("only an open data file outside a transaction can be replaced");
        return false;
    }
    const QString name = st.name;
    const QString path = st.path;
    const CKxConnectInfo info = st.info;
    const QString stagedPath = QFileInfo(staged).absoluteFilePath();
    const QByteArray from = QFile::encodeName(stagedPath);
    const QByteArray to = QFile::encodeName(path);
    // The new file's pages are on disk before its name says it is the data file.
    if (!SyncToDisk(from)) {
        st.lastError = QStringLiteral("cannot write the new data file: ") + staged;
        KxRemoveUnusedFile(stagedPath);
        return false;
    }
    Close();
    const bool renamed = ::rename(from.constData(), to.constData()) == 0;
    const QString renameError = renamed ? QString() : QString::fromLocal8Bit(std::strerror(errno));
    if (renamed) {
        // The new name on disk as well; when the folder cannot say so, the rename stands all the same.
        (void)SyncToDisk(QFile::encodeName(QFileInfo(path).absolutePath()), O_DIRECTORY);
    } else {
        KxRemoveUnusedFile(stagedPath);
    }
    if (!Open(name, info)) {
        st.lastError = QStringLiteral("cannot open the data file again: ") + st.lastError;
        return false;
    }
    if (!renamed) {
        st.lastError = QStringLiteral("cannot put the new data file in place: ") + renameError;
        return false;
    }
    return true;
}

bool CKxDatabase::SaveCopy(QString* copyName)
{
    KxDatabaseState& st = *m_state;
    if (!IsOpen())
        return false;
    const QString stamp = KxClock::Now().toString(QStringLiteral("yyyyMMddHHmmss"));
    QString name;
    if (!IsServer()) {
        const QFileInfo fi(st.path);
        const QString suffix = fi.suffix().isEmpty() ? QString() : u'.' + fi.suffix();
        for (int n = 1; name.isEmpty() || QFileInfo::exists(name); ++n) {
            name = fi.dir().filePath(fi.completeBaseName() + u'_' + stamp + (n > 1 ? QStringLiteral("_%1").arg(n) : QString())
                                     + suffix);
        }
    } else {
        const QString base = KxServerDatabaseName(st.name).left(63 - 18) + u'_' + stamp;
        for (int n = 1; name.isEmpty() || DatabaseExists(name, st.info); ++n)
            name = n > 1 ? base + QStringLiteral("_%1").arg(n) : base;
    }
    if (!CloneDatabase(name))
        return false;
    if (copyName)
        *copyName = name;
    return true;
}

bool CKxDatabase::BackupDatabase(const QString& file)
{
    KxDatabaseState& st = *m_state;
    if (!IsOpen() || file.isEmpty())
        return false;
    QString error;
    bool ok = false;
    if (!IsServer()) {
        ok = st.depth == 0 && CopySqliteInto(st.sqlite, QFileInfo(file).absoluteFilePath(), &error);
        if (st.depth > 0)
            error = QStringLiteral("a transaction is open");
    } else if (QFileInfo::exists(file)) {
        error = QStringLiteral("the backup file exists already: ") + file;
    } else {
        // The dump tool reads one consistent snapshot of the database; its archive follows
        // the mark in a file written beside the backup's name and given it when complete.
        const QString path = QFileInfo(file).absoluteFilePath();
        const QString dump = NewPartFile(path, &error);
        const QString part = dump.isEmpty() ? QString() : NewPartFile(path, &error);
        ok = !part.isEmpty()
            && RunServerTool(m_type, st.info, QStringLiteral("pg_dump"),
                             {QStringLiteral("--format=custom"), QStringLiteral("--file"), dump, QStringLiteral("--dbname"),
                              KxServerDatabaseName(st.name)},
                             &error);
        if (ok) {
            QFile out(part);
            ok = out.open(QIODevice::WriteOnly | QIODevice::Truncate)
                && CopyFileData(dump, out, QByteArray(kDumpMark, kDumpMarkSize), 0, &error);
            out.close();
            ok = ok && PutInPlace(part, path, &error);
        }
        for (const QString& f : {dump, part}) {
            if (!f.isEmpty())
                QFile::remove(f);
        }
    }
    if (!ok)
        st.lastError = error;
    return ok;
}

bool CKxDatabase::RestoreDatabase(const QString& file, const QString& name, const CKxConnectInfo& info)
{
    KxDatabaseState& st = *m_state;
    Close();
    if (!IsAcceptableName(name) || !QFileInfo(file).isFile())
        return false;
    QString error;
    bool ok = false;
    if (!IsServer()) {
        // The backup is read through the engine like any data file, never copied raw.
        const QString path = QFileInfo(name).absoluteFilePath();
        sqlite3* source = nullptr;
        ok = sqlite3_open_v2(QFile::encodeName(QFileInfo(file).absoluteFilePath()).constData(), &source,
                             SQLITE_OPEN_READONLY, nullptr)
                == SQLITE_OK
            && sqlite3_exec(source, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) == SQLITE_OK;
        if (!ok)
            error = QString::fromUtf8(source ? sqlite3_errmsg(source) : "cannot read the backup");
        ok = ok && CopySqliteInto(source, path, &error);
        sqlite3_close(source);
    } else {
        ok = RestoreServerBackup(m_type, info, file, KxServerDatabaseName(name), &error);
    }
    if (!ok) {
        st.lastError = error;
        return false;
    }
    return Open(name, info);
}
