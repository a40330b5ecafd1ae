// Exclusive use of a data file or database, and the cross-machine write lock of CKxDatabase.

#include "KxDatabase.h"

#include "KxDatabaseState.h"
#include "KxPrompt.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSqlQuery>
#include <QSysInfo>
#include <QThread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <vector>

// --- The use of data files -----------------------------------------------------------------

namespace {

struct FileUseEntry
{
    quint64 dev;
    quint64 ino;
    int fd;
    int users;
    bool exclusive;
};

QMutex& FileUseMutex()
{
    static QMutex mutex;
    return mutex;
}

std::vector<FileUseEntry>& FileUses()
{
    static std::vector<FileUseEntry> uses;
    return uses;
}

std::vector<FileUseEntry>::iterator FindFileUse(quint64 dev, quint64 ino)
{
    auto& uses = FileUses();
    return std::find_if(uses.begin(), uses.end(), [&](const FileUseEntry& e) { return e.dev == dev && e.ino == ino; });
}

} // namespace

bool KxAcquireFileUse(const QString& path, bool exclusive, KxFileUse& use, QString* error)
{
    KxReleaseFileUse(use);
    const QByteArray native = QFile::encodeName(path);
    struct stat sb;
    if (::stat(native.constData(), &sb) != 0) {
        *error = QStringLiteral("cannot read the data file");
        return false;
    }
    QMutexLocker locker(&FileUseMutex());
    const quint64 dev = quint64(sb.st_dev);
    const quint64 ino = quint64(sb.st_ino);
    const auto it = FindFileUse(dev, ino);
    if (it != FileUses().end()) {
        if (it->exclusive || exclusive) {
            *error = it->exclusive ? QStringLiteral("the data file is in exclusive use")
                                   : QStringLiteral("the data file is in use");
            return false;
        }
        ++it->users;
    } else {
        const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            *error = QStringLiteral("cannot open the data file");
            return false;
        }
        // Nothing of this process has the file open yet, so closing the descriptor again on a
        // refusal drops no lock of ours.
        if (flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
            ::close(fd);
            *error = exclusive ? QStringLiteral("the data file is in use")
                               : QStringLiteral("the data file is in exclusive use");
            return false;
        }
        FileUses().push_back({dev, ino, fd, 1, exclusive});
    }
    use = KxFileUse{dev, ino, true};
    return true;
}

void KxReleaseFileUse(KxFileUse& use)
{
    if (!use.held)
        return;
    QMutexLocker locker(&FileUseMutex());
    const auto it = FindFileUse(use.dev, use.ino);
    if (it != FileUses().end() && --it->users == 0) {
        ::close(it->fd);
        FileUses().erase(it);
    }
    use = KxFileUse();
}

namespace {

QString WriteLockFilePath(const QString& dataPath)
{
    return dataPath + QStringLiteral("-kxlock");
}

} // namespace

bool KxRemoveUnusedFile(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return false;
    const QByteArray native = QFile::encodeName(path);
    struct stat sb;
    if (::stat(native.constData(), &sb) != 0)
        return false;
    QMutexLocker locker(&FileUseMutex());
    if (FindFileUse(quint64(sb.st_dev), quint64(sb.st_ino)) != FileUses().end())
        return false;
    // Whoever has the file open holds a shared lock on it.
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = flock(fd, LOCK_EX | LOCK_NB) == 0 && QFile::remove(path);
    ::close(fd);
    if (ok) {
        for (const char* suffix : {"-journal", "-wal", "-shm"})
            QFile::remove(path + QLatin1String(suffix));
        QFile::remove(WriteLockFilePath(path));
    }
    return ok;
}

// --- Exclusive use -------------------------------------------------------------------------

bool CKxDatabase::CheckExclusive(bool showMessage)
{
    return IsServer() ? CheckExclusiveServer(showMessage) : CheckExclusiveMdb(showMessage);
}

bool CKxDatabase::CheckExclusiveMdb(bool showMessage)
{
    if (IsServer())
        return true;
    if (!IsOpen())
        return false;
    KxDatabaseState& st = *m_state;
    const QString name = st.name;
    const QString path = st.path;
    const CKxConnectInfo info = st.info;
    CloseConnection();
    const bool readOnly = st.readOnly;
    if (OpenConnection(name, info, false, true, readOnly))
        return true;
    const QString refusal = st.lastError;
    if (!OpenConnection(name, info, false, false, readOnly))
        qWarning().noquote() << "Cannot open the data file again:" << st.lastError;
    st.lastError = refusal;
    if (showMessage)
        KxMessageBox(QStringLiteral("不能以独占方式打开当前数据库文件：\n%1\n").arg(path), MB_OK | MB_ICONEXCLAMATION);
    return false;
}

QStringList CKxDatabase::GetOtherSessions(bool* ok)
{
    QStringList lines;
    if (ok)
        *ok = IsOpen();
    if (!IsServer() || !IsOpen())
        return lines;
    if (ok)
        *ok = false;
    QSqlQuery q;
    // The server keeps what a transaction has read of the sessions: read them afresh.
    if (!ExecuteNative(QStringLiteral("SELECT pg_stat_clear_snapshot()"))
        || !OpenQuery(q,
                   QStringLiteral("SELECT coalesce(application_name, ''), coalesce(client_hostname, host(client_addr), '') "
                                  "FROM pg_stat_activity WHERE datname = current_database() "
                                  "AND pid <> pg_backend_pid() AND backend_type = 'client backend' ORDER BY pid"),
                   {}, false))
        return lines;
    if (ok)
        *ok = true;
    while (q.next()) {
        // Our programs name themselves "<program>@<machine>".
        QString program = q.value(0).toString();
        QString machine = q.value(1).toString();
        const int at = program.lastIndexOf(u'@');
        if (at >= 0) {
            machine = program.mid(at + 1);
            program.truncate(at);
        }
        if (machine.isEmpty())
            machine = QStringLiteral("(local)");
        const QString line = QStringLiteral("%1  %2").arg(machine, program).trimmed();
        if (!lines.contains(line))
            lines.append(line);
    }
    return lines;
}

bool CKxDatabase::CheckExclusiveServer(bool showMessage)
{
    if (!IsServer())
        return true;
    if (!IsOpen())
        return false;
    bool read = false;
    QStringList others = GetOtherSessions(&read);
    // A connection closed a moment ago stays listed until its server process has ended: give
    // such sessions up to three seconds to go before taking them for users.
    QElapsedTimer waited;
    waited.start();
    while (read && !others.isEmpty() && waited.elapsed() < 3000) {
        QThread::msleep(100);
        others = GetOtherSessions(&read);
    }
    if (read && others.isEmpty())
        return true;
    if (!read) {
        // Sessions that could not be read are never taken for none.
        if (showMessage)
            KxMessageBox(QStringLiteral("不能以独占方式打开当前数据库文件：\n%1\n").arg(GetDatabaseName(true)) + LastError(),
                         MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    if (showMessage) {
        KxMessageBox(others.join(u'\n') + u'\n'
                         + QStringLiteral("上述机器上的程序正在使用当前数据库文件：\n%1\n").arg(GetDatabaseName(true))
                         + QStringLiteral("不能以独占方式打开它！"),
                     MB_OK | MB_ICONEXCLAMATION);
    }
    return false;
}

// --- The write lock ----------------------------------------------------------------------
//
// One row (nKey 1) of KxExcusive says whether the lock is held (OP 'Y'), by which machine,
// for which table and operation, and names the holder: the object's token (sHolder), and on a
// server its session (nSession, the backend's process, and sSession, its start). On a server
// the row is taken by one conditional update, which the server runs for one session at a
// time; the condition lets it through when the lock is free, already ours, or held by a
// session that no longer exists. On a data file an advisory lock on a file beside it decides,
// and the system drops that lock with the program that held it.

namespace {

const char* const kSessionStartSql =
    "SELECT ((extract(epoch FROM a.backend_start) * 1000000)::bigint)::text FROM pg_stat_activity a "
    "WHERE a.pid = pg_backend_pid()";

QString ThisMachine()
{
    return QSysInfo::machineHostName().left(64);
}

int ThisProcess()
{
    return int(QCoreApplication::applicationPid());
}

} // namespace

QString KxLockSessionSql()
{
    return QStringLiteral("UPDATE KxExcusive SET nSession = pg_backend_pid(), sSession = (%1) WHERE sHolder = ?")
        .arg(QLatin1String(kSessionStartSql));
}

bool CKxDatabase::HoldsWriteLock() const
{
    return m_state->writeLocked;
}

bool CKxDatabase::CreateLockTable()
{
    if (!IsOpen())
        return false;
    const QString table = QStringLiteral("KxExcusive");
    if (!TableExists(table)) {
        const QString sql = QStringLiteral("Create Table KxExcusive(nKey Long Primary Key,OP Char(1),sComputer Char(64),"
                                           "nThreadID Long,sTable Char(64),sOp Char(255),sHolder Char(40),"
                                           "nSession Long,sSession Char(24))");
        // Another user may make it at the same moment.
        if (!ExecuteWithOptions(sql, QString(), dbFailOnError, false) && !TableExists(table)) {
            ShowSqlError(sql);
            return false;
        }
    }
    bool read = false;
    if (QueryInt(QStringLiteral("Select Count(*) From KxExcusive Where nKey=1"), QString(), {}, &read) > 0)
        return true;
    if (!read)
        return false;
    // Another program may write the row at the same moment (the key is unique): then it is there.
    return Execute(QStringLiteral("Insert Into KxExcusive(nKey,OP,sComputer,nThreadID) Values(1,'N',?,?)"), QString(),
                   {ThisMachine(), ThisProcess()}, dbFailOnError, false)
        || QueryInt(QStringLiteral("Select Count(*) From KxExcusive Where nKey=1"), QString(), {}, &read) > 0;
}

bool CKxDatabase::ReadLockHolder(QString* machine, QString* operation)
{
    QSqlQuery q;
    if (!OpenQuery(q, QStringLiteral("SELECT sComputer, sOp FROM KxExcusive WHERE nKey = 1"), {}, false) || !q.next())
        return false;
    *machine = KxValueToString(q.value(0));
    *operation = KxValueToString(q.value(1));
    return true;
}

bool CKxDatabase::TryWriteLock(const QString& table, const QString& operation)
{
    KxDatabaseState& st = *m_state;
    const QVariantList who{ThisMachine(), ThisProcess(), KxTextValue(table.left(64)), KxTextValue(operation.left(255)),
                           st.lockHolder};
    if (!IsServer()) {
        const QByteArray lockPath = QFile::encodeName(WriteLockFilePath(st.path));
        const int fd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0) {
            st.lastError = QStringLiteral("cannot open the write-lock file");
            return false;
        }
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return false;
        }
        if (!Execute(QStringLiteral("Update KxExcusive Set OP='Y',sComputer=?,nThreadID=?,sTable=?,sOp=?,sHolder=?,"
                                    "nSession=0,sSession='' Where nKey=1"),
                     QString(), who, dbFailOnError, false)
            || GetRecordsAffected() != 1) {
            ::close(fd);
            return false;
        }
        st.writeLockFd = fd;
        return true;
    }
    QVariantList params = who;
    params.append(st.lockHolder);
    // A transaction reads the sessions once; the lock must see them as they are now. A row
    // that another session is changing in a transaction of its own is not waited for long.
    if (!ExecuteNative(QStringLiteral("SELECT pg_stat_clear_snapshot()"))
        || !ExecuteNative(QStringLiteral("SET lock_timeout TO 5000")))
        return false;
    const bool taken =
        ExecuteNative(QStringLiteral("UPDATE KxExcusive SET OP = 'Y', sComputer = ?, nThreadID = ?, sTable = ?, sOp = ?, "
                                     "sHolder = ?, nSession = pg_backend_pid(), sSession = (%1) "
                                     "WHERE nKey = 1 AND (OP <> 'Y' OR rtrim(sHolder) = ? OR NOT EXISTS ("
                                     "SELECT 1 FROM pg_stat_activity a WHERE a.pid = KxExcusive.nSession "
                                     "AND (a.backend_start IS NULL OR "
                                     "((extract(epoch FROM a.backend_start) * 1000000)::bigint)::text = rtrim(KxExcusive.sSession))))")
                          .arg(QLatin1String(kSessionStartSql)),
                      params)
        && GetRecordsAffected() == 1;
    // Only how long later statements wait depends on it; the lock is taken or not either way.
    if (!ExecuteNative(QStringLiteral("SET lock_timeout TO DEFAULT")))
        qWarning().noquote() << "Cannot reset the lock timeout:" << LastError();
    return taken;
}

bool CKxDatabase::LockExclusiveWrite(const QString& table, const QString& operation)
{
    KxDatabaseState& st = *m_state;
    if (!IsOpen())
        return false;
    if (st.writeLocked)
        return true;
    if (!CreateLockTable())
        return false;
    for (;;) {
        if (TryWriteLock(table, operation)) {
            st.writeLocked = true;
            return true;
        }
        QString machine;
        QString held;
        ReadLockHolder(&machine, &held);
        if (held.isEmpty())
            held = QStringLiteral("排它性写盘");
        // Nobody's save waits on this connection while the user decides (a failure to let go
        // is logged, and the next try fails on it).
        KxEndReadTransaction(st);
        if (KxMessageBox(QStringLiteral("在%1上，正在执行着下列操作：\n%2\n请稍候后重试！").arg(machine, held),
                         MB_RETRYCANCEL | MB_ICONEXCLAMATION)
            != IDRETRY)
            return false;
    }
}

int CKxDatabase::UnlockExclusiveWrite()
{
    return ReleaseWriteLockRow(true);
}

int CKxDatabase::ReleaseWriteLockRow(bool showError)
{
    KxDatabaseState& st = *m_state;
    if (!st.writeLocked)
        return 0;
    int changed = 0;
    if (IsOpen()
        && Execute(QStringLiteral("Update KxExcusive Set OP='N' Where OP<>'N' And sHolder=?"), QString(),
                   {st.lockHolder}, dbFailOnError, showError))
        changed = GetRecordsAffected();
    ReleaseWriteLock();
    return changed;
}

void CKxDatabase::ReleaseWriteLock()
{
    KxDatabaseState& st = *m_state;
    if (st.writeLockFd >= 0) {
        ::close(st.writeLockFd);
        st.writeLockFd = -1;
    }
    st.writeLocked = false;
}

bool CKxDatabase::IsWriteLocked()
{
    if (!IsOpen())
        return false;
    bool read = false;
    if (CreateLockTable()
        && QueryInt(QStringLiteral("Select Count(*) From KxExcusive Where OP='Y'"), QString(), {}, &read) == 0 && read)
        return false;
    if (!read)
        return true; // a lock that could not be read may be held
    if (m_state->writeLocked || !CheckExclusive(false))
        return true;
    const bool reset = Execute(QStringLiteral("Delete From KxExcusive"))
        && Execute(QStringLiteral("Insert Into KxExcusive(nKey,OP,sComputer,nThreadID) Values(1,'N',?,?)"), QString(),
                   {ThisMachine(), ThisProcess()});
    // The check left the data file to this connection alone: give it back to the others.
    if (!IsServer() && !Reopen()) {
        qWarning().noquote() << "Cannot open the data file again:" << LastError();
        return true;
    }
    return !reset;
}

// --- The save lock of a book ---------------------------------------------------------

namespace {

std::atomic<int> g_lockWaitMs{10000};

} // namespace

void CKxDatabase::SetLockWaitMs(int ms)
{
    g_lockWaitMs = qMax(1, ms);
}

int CKxDatabase::LockWaitMs()
{
    return g_lockWaitMs;
}

QString CKxDatabase::SaveLockBusyMessage()
{
    return QStringLiteral("另一操作员正在本账套中保存数据，请稍后再试！");
}

bool CKxDatabase::LockForSave(qint64 key)
{
    if (!IsServer())
        return true;
    // Read as queries so that every server kind runs them on the transaction's connection; the
    // wait bound holds for this lock alone and the session's own comes back after it.
    auto read = [this](const QString& sql, const QVariantList& params, QString* value) {
        bool ok = false;
        const QVariant v = ScalarRow(sql, params, nullptr, &ok);
        if (ok && value)
            *value = v.toString();
        return ok;
    };
    QString previous;
    if (!read(QStringLiteral("Select current_setting('lock_timeout')"), QVariantList(), &previous)
        || !read(QStringLiteral("Select set_config('lock_timeout', ?, true)"), {QString::number(LockWaitMs())},
                 nullptr))
        return false;
    const bool locked = read(QStringLiteral("Select Count(*) From (Select pg_advisory_xact_lock(") + QString::number(key)
                                 + QStringLiteral(")) k"),
                             QVariantList(), nullptr);
    const QString error = LastError();
    const bool restored = read(QStringLiteral("Select set_config('lock_timeout', ?, true)"), {previous}, nullptr);
    if (!locked) {
        m_state->lastError = error.contains(QLatin1String("lock timeout"), Qt::CaseInsensitive) ? SaveLockBusyMessage()
                                                                                               : error;
        return false;
    }
    return restored;
}
