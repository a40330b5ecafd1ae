/*
 * Carries a request to close from the upgrader to running main programs over local sockets. The
 * listener's socket name holds a hash of the program folder and the process id; it answers a
 * request with that id first and only then runs the close handler. The asking side finds the
 * sockets by prefix, asks them one after another and waits for the process itself to end, not just
 * for the connection. Both sides build the path with the same two functions and speak the same
 * line protocol, so they must change together.
 */
#include "CloseRequest.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The credentials are filled in by the kernel, not sent by the peer. A failed query counts as a
// different user.
bool PeerIsSameUser(int fd)
{
    struct ucred cred;
    socklen_t len = sizeof(cred);
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && len == sizeof(cred) && cred.uid == ::getuid();
}

// Returns a descriptor that becomes readable when the process ends, or -1 with errno set. ESRCH
// means the process is already gone; after other errors CloseOne falls back to kill(pid, 0).
int OpenProcessHandle(pid_t pid)
{
#ifdef SYS_pidfd_open
    return int(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    errno = ENOSYS;
    return -1;
#endif
}

} // namespace

QString CloseRequestFolder()
{
    const QString env = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!env.isEmpty() && QFileInfo(env).isDir())
        return env;
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

// cleanPath makes "/opt/app/" and "/opt/app" give the same name, but it does not resolve links, so
// both sides must name the folder by the same path. Sixteen hex digits keep the name short, as
// socket paths have a small limit.
QString CloseRequestPrefix(const QString& programFolder)
{
    const QByteArray hash =
        QCryptographicHash::hash(QDir::cleanPath(programFolder).toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return QStringLiteral("kx-tavq-") + QString::fromLatin1(hash) + QLatin1Char('-');
}

CCloseListener::CCloseListener(QObject* parent) : QObject(parent)
{
    // Has to be set before listen(), which creates the socket with these rights.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &CCloseListener::OnConnection);
}

CCloseListener::~CCloseListener()
{
    m_server.close();
}

bool CCloseListener::Listen(const QString& programFolder)
{
    const QString folder = CloseRequestFolder();
    if (folder.isEmpty())
        return false;
    m_path = folder + QLatin1Char('/') + CloseRequestPrefix(programFolder) + QString::number(::getpid());
    // A dead process with the same id may have left its socket file, and listen() would fail on
    // it.
    QLocalServer::removeServer(m_path);
    return m_server.listen(m_path);
}

void CCloseListener::OnConnection()
{
    // One signal may stand for several waiting connections, so all are taken.
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!PeerIsSameUser(int(socket->socketDescriptor()))) {
            socket->abort();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket]() {
            // The request may arrive in pieces; nothing is done until the newline is there.
            if (!socket->canReadLine())
                return;
            const QByteArray line = socket->readLine().trimmed();
            if (line != "close") {
                socket->abort();
                return;
            }
            // The id must be out before the handler runs: the handler may wait for the user or end
            // the program, and the asker needs the id to watch the process.
            socket->write(QByteArray::number(qint64(::getpid())) + '\n');
            socket->flush();
            (void)socket->waitForBytesWritten(1000);
            // Without a handler the request counts as refused.
            const bool closing = CloseHandler && CloseHandler();
            if (!closing) {
                socket->write("refused\n");
                socket->flush();
            }
        });
    }
}

namespace {

// One main program: asked, then waited for. 1 closed, 0 refused or still running, -1 not there.
int CloseOne(const QString& path, int timeoutMs, QString* reason)
{
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The path needs room for its closing zero, which comes from the zeroed structure.
    if (size_t(name.size()) >= sizeof(addr.sun_path))
        return -1;
    std::memcpy(addr.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *reason = QString::fromLocal8Bit(std::strerror(errno));
        return 0;
    }
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        // Kept because close() may change errno.
        const int err = errno;
        ::close(fd);
        if (err == ECONNREFUSED || err == ENOENT) {
            // Left by a program that ended without removing it.
            QFile::remove(path);
            return -1;
        }
        *reason = QString::fromLocal8Bit(std::strerror(err));
        return 0;
    }
    if (!PeerIsSameUser(fd)) {
        ::close(fd);
        return -1;
    }
    const char request[] = "close\n";
    // MSG_NOSIGNAL turns a vanished peer into an error return; otherwise SIGPIPE could end this
    // process. The closing zero of the text is not sent.
    if (::send(fd, request, sizeof(request) - 1, MSG_NOSIGNAL) != ssize_t(sizeof(request) - 1)) {
        ::close(fd);
        return -1;
    }
    QByteArray reply;
    // -1 and 0 stand for "no process handle" and "no id received yet"; the loop chooses its checks
    // by them.
    int pidfd = -1;
    pid_t pid = 0;
    int result = 0;
    *reason = QStringLiteral("主程序没有关闭");
    int left = timeoutMs;
    const int slice = 100;
    int sock = fd;
    for (;;) {
        // poll() skips a negative descriptor, which is how a closed connection is left out below.
        pollfd fds[2] = {{sock, POLLIN, 0}, {pidfd, POLLIN, 0}};
        // Short slices let the kill() check below run again even when no descriptor reports
        // anything.
        const int n = ::poll(fds, pidfd >= 0 ? 2 : 1, qMin(slice, left));
        if (n < 0 && errno != EINTR)
            break;
        if (pidfd >= 0 && (fds[1].revents & POLLIN)) {
            result = 1;
            break;
        }
        // Without a process handle, signal 0 tests whether the process exists and sends nothing.
        if (pid > 0 && pidfd < 0 && ::kill(pid, 0) != 0 && errno == ESRCH) {
            result = 1;
            break;
        }
        if (fds[0].revents & (POLLIN | POLLHUP)) {
            char buf[256];
            const ssize_t got = ::recv(fd, buf, sizeof(buf), 0);
            if (got > 0) {
                reply.append(buf, qsizetype(got));
                // The first line is the id and the rest stays in `reply`, because both lines can
                // come in one read: "4242\nrefused\n" gives 4242 and leaves "refused\n".
                if (pid == 0 && reply.contains('\n')) {
                    pid = pid_t(reply.left(reply.indexOf('\n')).toLongLong());
                    reply = reply.mid(reply.indexOf('\n') + 1);
                    if (pid <= 0)
                        break;
                    pidfd = OpenProcessHandle(pid);
                    if (pidfd < 0 && errno == ESRCH) {
                        result = 1;
                        break;
                    }
                }
                if (reply.contains("refused")) {
                    *reason = QStringLiteral("主程序没有关闭（用户没有同意）");
                    break;
                }
            } else if (pid == 0) {
                break; // hung up without an answer
            } else {
                // Hung up: the process is ending; the process handle tells when it has.
                if (pidfd < 0 && ::kill(pid, 0) != 0 && errno == ESRCH) {
                    result = 1;
                    break;
                }
                // A hung-up socket would wake poll() at once on every turn, so it is taken out of
                // the set.
                sock = -1;
            }
        }
        if (n == 0) {
            // Only turns in which nothing happened use up time: 3000 ms allow 30 of them.
            left -= slice;
            if (left <= 0)
                break;
        }
    }
    if (pidfd >= 0)
        ::close(pidfd);
    ::close(fd);
    return result;
}

} // namespace

// Each program gets the full timeout. The first one that stays open ends the search, and those
// closed before it remain closed. A socket with nobody behind it does not count as running.
bool CloseRunningPrograms(const QString& programFolder, int timeoutMs, QString* reason)
{
    const QString folder = CloseRequestFolder();
    if (folder.isEmpty())
        return true; // no runtime folder: no main program can be listening
    const QString prefix = CloseRequestPrefix(programFolder);
    // Qt lists sockets only with QDir::System.
    const QStringList names = QDir(folder).entryList({prefix + QStringLiteral("*")}, QDir::System | QDir::Files | QDir::Hidden);
    for (const QString& name : names) {
        QString why;
        if (CloseOne(folder + QLatin1Char('/') + name, timeoutMs, &why) == 0) {
            if (reason)
                *reason = why;
            return false;
        }
    }
    return true;
}
