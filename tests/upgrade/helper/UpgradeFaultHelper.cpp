// Runs a free upgrade and stops for good at a named step, so that the test can kill it there.
//   kx_upgrade_fault_helper <argument text file> <archive> <signature> <public key hex> <step> exchange|renames
// Prints "at <step>" when it gets there; "done" when the upgrade ran through.

#include "UpgradeInstaller.h"
#include "UpgradeSignature.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <cstring>
#include <unistd.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 7)
        return 2;
    auto read = [](const char* path) {
        QFile f(QString::fromLocal8Bit(path));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    CUpgradeArguments args;
    if (!args.Parse(QString::fromUtf8(read(argv[1]))))
        return 3;
    CUpgradeInstaller installer(args, CUpgradeSignature::KeyFromHex(QString::fromLatin1(argv[4])));
    installer.AllowExchange = std::strcmp(argv[6], "exchange") == 0;
    const QByteArray stop(argv[5]);
    installer.StepHook = [&](const char* step) {
        if (stop == step) {
            std::printf("at %s\n", step);
            std::fflush(stdout);
            for (;;)
                ::pause();
        }
    };
    QString reason;
    if (!installer.MakeStage(&reason))
        return 4;
    QFile archive(installer.ArchivePath());
    const QByteArray bytes = read(argv[2]);
    if (!archive.open(QIODevice::WriteOnly) || archive.write(bytes) != bytes.size())
        return 5;
    archive.close();
    if (!installer.InstallFree(QStringLiteral("6.5"), read(argv[3]), &reason))
        return 6;
    std::printf("done\n");
    return 0;
}
