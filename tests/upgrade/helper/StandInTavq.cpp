// A stand-in main program: listens for the upgrader's close request as the main program does.
//   kx_upgrade_standin <program folder> close|refuse
// Prints "ready" once listening; "close" ends the process, "refuse" keeps it running.

#include "CloseRequest.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    const bool close = QByteArray(argv[2]) == "close";
    CCloseListener listener;
    listener.CloseHandler = [close]() {
        if (close)
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        return close;
    };
    if (!listener.Listen(QString::fromLocal8Bit(argv[1])))
        return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
