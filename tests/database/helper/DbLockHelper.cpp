// Another program on the same data: the database tests start it to hold a data file or
// database open, or the write lock, from a second process.
//
//   kx_db_lock_helper <role> <kind> <database> <server> <user> [<start file>]
//   (password in KX_HELPER_PASSWORD)
//
// Roles: "open" opens the database; "hold" takes the write lock; "race" waits for the start
// file to appear and then makes one attempt at the write lock. Each prints one line of
// result ("open", "locked", "won", "lost", "refused"), then waits for its standard input to
// close, gives back what it holds and ends.

#include "CancellingPrompt.h"
#include "KxDatabase.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

void Say(const char* line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 6)
        return 2;
    CCancellingPrompt prompt; // nobody is there to ask
    const QString role = QString::fromLocal8Bit(argv[1]);
    const int kind = std::atoi(argv[2]);
    CKxConnectInfo info(kind);
    info.server = QString::fromLocal8Bit(argv[4]);
    info.user = QString::fromLocal8Bit(argv[5]);
    info.password = qEnvironmentVariable("KX_HELPER_PASSWORD");

    CKxDatabase db(kind);
    if (!db.Open(QString::fromLocal8Bit(argv[3]), info)) {
        Say("refused");
        return 1;
    }
    if (role == QLatin1String("open")) {
        Say("open");
    } else if (role == QLatin1String("hold")) {
        Say(db.LockExclusiveWrite(QStringLiteral("T"), QStringLiteral("持有")) ? "locked" : "lost");
    } else if (role == QLatin1String("race") && argc > 6) {
        const QString start = QString::fromLocal8Bit(argv[6]);
        if (!db.CreateLockTable()) {
            Say("lost");
            return 1;
        }
        Say("ready");
        while (!QFile::exists(start))
            QThread::usleep(200);
        Say(db.LockExclusiveWrite(QStringLiteral("T"), QStringLiteral("竞争")) ? "won" : "lost");
    } else {
        return 2;
    }
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    db.UnlockExclusiveWrite();
    return 0;
}
