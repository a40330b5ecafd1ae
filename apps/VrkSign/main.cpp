// Signs what the upgrade server hands out, with a secret key kept in a file of its own (never
// in the repository or on a medium):
//   VrkSign keygen <secret key file>          writes a new key and prints its public half (hex)
//   VrkSign list <secret key file> <PrgVer.txt>
//   VrkSign archive <secret key file> <program title> <version name> <archive>
// each writes "<file>.sig" beside the file.

#include "UpgradeSignature.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <fcntl.h>
#include <unistd.h>

namespace {

int Fail(const QString& text)
{
    QTextStream(stderr) << text << '\n';
    return 1;
}

QByteArray ReadSecretKey(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    const QByteArray key = f.readAll();
    return key.size() == CUpgradeSignature::SecretKeyBytes ? key : QByteArray();
}

bool WriteSignature(const QString& file, const QByteArray& signature)
{
    QFile f(file + QStringLiteral(".sig"));
    return !signature.isEmpty() && f.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           f.write(signature) == signature.size() && f.flush();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString command = args.value(1);
    if (command == QLatin1String("keygen") && args.size() == 3) {
        QByteArray pub, sec;
        if (!CUpgradeSignature::MakeKeyPair(&pub, &sec))
            return Fail(QStringLiteral("no key could be made"));
        const int fd = ::open(QFile::encodeName(args.at(2)).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0)
            return Fail(QStringLiteral("cannot create %1 (it must not exist yet)").arg(args.at(2)));
        const bool ok = ::write(fd, sec.constData(), size_t(sec.size())) == sec.size();
        ::close(fd);
        if (!ok)
            return Fail(QStringLiteral("cannot write %1").arg(args.at(2)));
        QTextStream(stdout) << "-DKX_UPGRADE_PUBLIC_KEY=" << QString::fromLatin1(pub.toHex()) << '\n';
        return 0;
    }
    if (command == QLatin1String("list") && args.size() == 4) {
        const QByteArray key = ReadSecretKey(args.at(2));
        if (key.isEmpty())
            return Fail(QStringLiteral("%1 is not a secret key").arg(args.at(2)));
        return WriteSignature(args.at(3), CUpgradeSignature::SignFile(CUpgradeSignature::ListHeader(), args.at(3), key))
                   ? 0
                   : Fail(QStringLiteral("cannot sign %1").arg(args.at(3)));
    }
    if (command == QLatin1String("archive") && args.size() == 6) {
        const QByteArray key = ReadSecretKey(args.at(2));
        if (key.isEmpty())
            return Fail(QStringLiteral("%1 is not a secret key").arg(args.at(2)));
        const QByteArray header = CUpgradeSignature::ArchiveHeader(args.at(3), args.at(4));
        return WriteSignature(args.at(5), CUpgradeSignature::SignFile(header, args.at(5), key))
                   ? 0
                   : Fail(QStringLiteral("cannot sign %1").arg(args.at(5)));
    }
    return Fail(QStringLiteral("usage: VrkSign keygen <key file> | list <key file> <PrgVer.txt> | "
                               "archive <key file> <title> <version name> <archive>"));
}
