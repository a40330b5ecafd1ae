/*
 * Swaps two folders by renaming, without copying their contents. The kernel's atomic exchange is
 * tried first, and the three-step rename is used only where that is not supported. RecoverSwap
 * repairs the state an interrupted rename can leave, in which the target is missing. Both
 * functions build the ".old" name from the replacement's path, so they must be given the same
 * paths.
 */
#include "FolderSwap.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Reports a missing system call as ENOSYS, just as an old kernel does, so the caller has one case
// to handle.
int Exchange(const QByteArray& a, const QByteArray& b)
{
#ifdef SYS_renameat2
    return int(::syscall(SYS_renameat2, AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_EXCHANGE));
#else
    errno = ENOSYS;
    return -1;
#endif
}

QString ErrorText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

} // namespace

bool SwapFolders(const QString& target, const QString& replacement, QString* reason, bool allowExchange,
                 const std::function<void()>& betweenMoves)
{
    const QByteArray t = QFile::encodeName(target);
    const QByteArray r = QFile::encodeName(replacement);
    if (allowExchange) {
        if (Exchange(t, r) == 0)
            return true;
        const int err = errno;
        // These codes mean that the exchange is not offered here. Any other error is a real
        // failure and is reported with nothing moved.
        if (err != EINVAL && err != ENOSYS && err != EOPNOTSUPP) {
            if (reason)
                *reason = ErrorText(err);
            return false;
        }
    }
    // rename() does not replace a folder that has content, so a filled ".old" from an earlier run
    // stops the swap while the target is still in place.
    const QByteArray aside = QFile::encodeName(replacement + QStringLiteral(".old"));
    if (::rename(t.constData(), aside.constData()) != 0) {
        if (reason)
            *reason = ErrorText(errno);
        return false;
    }
    if (betweenMoves)
        betweenMoves();
    if (::rename(r.constData(), t.constData()) != 0) {
        // Saved because undoing the first move may overwrite errno, and the reason should tell why
        // the second move failed.
        const int err = errno;
        if (::rename(aside.constData(), t.constData()) != 0 && reason) {
            *reason = ErrorText(err) + QStringLiteral("；原文件夹在 ") + QFile::decodeName(aside);
            return false;
        }
        if (reason)
            *reason = ErrorText(err);
        return false;
    }
    // The old folder under the replacement's name, as the exchange leaves it; a failure here
    // only leaves it under the other name.
    (void)::rename(aside.constData(), r.constData());
    return true;
}

bool RecoverSwap(const QString& target, const QString& replacement)
{
    const QString aside = replacement + QStringLiteral(".old");
    // Acts only when the target is missing. If the swap worked and just the last rename failed,
    // ".old" exists beside a good target and must stay.
    if (!QFileInfo::exists(target) && QFileInfo(aside).isDir())
        (void)::rename(QFile::encodeName(aside).constData(), QFile::encodeName(target).constData());
    return QFileInfo(target).isDir();
}
