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

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Copies the whole database of an open SQLite connection into a new file through the
// engine's backup, which reads one consistent state of the source.
bool CopySqliteInto(sqlite3* source, const QString& path, QString* error)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        *error = QStringLiteral("the copy's file exists already or cannot be made: ") + path;
        return false;
    }
    ::close(fd); // a new, empty file: nothing of ours holds a lock on it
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
    sqlite3_close(target);
    if (rc != SQLITE_OK) {
        QFile::remove(path);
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

} // namespace

bool CKxDatabase::RenewFilePassword()
{
    if (!IsServer() && IsOpen() && m_state->exclusive)
        Reopen();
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
    if (!OpenConnection(name, info, false))
        qWarning().noquote() << "Cannot open the database again after copying it:" << st.lastError;
    if (!ok)
        st.lastError = error;
    return ok;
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
        // The dump tool reads one consistent snapshot of the database.
        ok = RunServerTool(m_type, st.info, QStringLiteral("pg_dump"),
                           {QStringLiteral("--format=custom"), QStringLiteral("--file"), QFileInfo(file).absoluteFilePath(),
                            QStringLiteral("--dbname"),
                            KxServerDatabaseName(st.name)},
                           &error);
        if (!ok)
            QFile::remove(file);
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
        const QString database = KxServerDatabaseName(name);
        ok = KxRunOnServer(m_type, info,
                           QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C'")
                               .arg(database),
                           &error);
        if (ok) {
            ok = RunServerTool(m_type, info, QStringLiteral("pg_restore"),
                               {QStringLiteral("--no-owner"), QStringLiteral("--exit-on-error"),
                                QStringLiteral("--single-transaction"), QStringLiteral("--dbname"), database,
                                QFileInfo(file).absoluteFilePath()},
                               &error);
            if (!ok)
                KxRunOnServer(m_type, info, QStringLiteral("DROP DATABASE %1").arg(database), nullptr);
        }
    }
    if (!ok) {
        st.lastError = error;
        return false;
    }
    return Open(name, info);
}
