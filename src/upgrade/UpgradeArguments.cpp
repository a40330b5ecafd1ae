/*
 * Reads the newline-separated arguments of the upgrade and works out which free and paid upgrades
 * to offer. Parse fills the fields on which all else rests. ServerVersionName turns them into the
 * version name used by the server, from which the suffix, the titles and the comparison in Compute
 * follow. Compute's result then goes into the two offer texts. Versions are compared as text
 * throughout.
 */
#include "UpgradeArguments.h"

#include "KxNumber.h"

#include <cstring>

// Compares the UTF-8 bytes, and when one text begins the other the shorter comes first: "4" is
// before "4.0", and "4.10" before "4.2". Returns -1, 0 or 1.
int CompareVersionText(const QString& a, const QString& b)
{
    const QByteArray x = a.toUtf8();
    const QByteArray y = b.toUtf8();
    const int n = std::memcmp(x.constData(), y.constData(), size_t(qMin(x.size(), y.size())));
    if (n != 0)
        return n < 0 ? -1 : 1;
    return x.size() < y.size() ? -1 : (x.size() > y.size() ? 1 : 0);
}

bool CUpgradeArguments::Parse(const QString& text)
{
    *this = CUpgradeArguments();
    // The fields are already reset here, so a refused text leaves the defaults and no values of an
    // earlier call.
    if (!text.contains(QChar('\n')))
        return false;
    const QStringList fields = text.split(QChar('\n'));
    // Missing fields read as empty, so a short text is still accepted. Field 0 is not used.
    auto field = [&](int n) { return n < fields.size() ? fields.at(n) : QString(); };
    ProgramFolder = field(1);
    ProgramTitle = field(2);
    ProgramName = field(3);
    EditionLetter = field(4);
    Version = field(5);
    ProductCode = field(6);
    MinorNumber = TextToInt(field(7));
    Permissions = TextToInt(field(8));
    return true;
}

// The letter is put in front from version 4.0 on: with letter "A", "3.5" stays "3.5" and "4.5"
// becomes "A4.5".
QString CUpgradeArguments::ServerVersionName() const
{
    if (CompareVersionText(Version, QStringLiteral("4.0")) < 0)
        return Version;
    return EditionLetter + Version;
}

QString CUpgradeArguments::ProductSuffix() const
{
    // Cut by length, without checking that the code begins with the name: "A4.5X" less "A4.5"
    // leaves "X".
    return ProductCode.mid(ServerVersionName().size());
}

QString CUpgradeArguments::TitleText() const
{
    if (ServerVersionName() == ProductCode)
        return ProgramName;
    return QStringLiteral("%1(%2版)").arg(ProgramName, ProductSuffix());
}

// Joins the new version with the suffix of the present product: "A4.6" and "X" give "(A4.6X版)"
// after the program name.
QString CUpgradeArguments::PaidFolderName(const QString& versionName) const
{
    return ProgramName + QStringLiteral("(") + versionName + ProductSuffix() + QStringLiteral("版)");
}

CUpgradeOffers CUpgradeOffers::Compute(const CUpgradeArguments& args, const QList<CProgramVersion>& versions)
{
    CUpgradeOffers offers;
    if (args.Permissions == 0)
        return offers;
    const QString serverName = args.ServerVersionName();
    for (const CProgramVersion& line : versions) {
        if (line.Title.compare(args.ProgramTitle, Qt::CaseInsensitive) != 0 || line.VersionName.isEmpty())
            continue;
        int cmp = 0;
        const QChar first = line.VersionName.at(0);
        // Lines with one of these letters count only for versions below 5 and for the same letter,
        // and are compared with the letter included. For "A4.5", "A4.6" is newer and "S4.6" is
        // skipped. Other lines are compared with the bare version.
        if (first == QChar('A') || first == QChar('S')) {
            if (CompareVersionText(args.Version.left(1), QStringLiteral("5")) >= 0)
                continue;
            if (serverName.isEmpty() || serverName.at(0) != first)
                continue;
            cmp = CompareVersionText(line.VersionName, serverName);
        } else {
            cmp = CompareVersionText(line.VersionName, args.Version);
        }
        if (cmp > 0) {
            // Keeps the highest newer version, whatever the order of the list.
            if (args.AllowsPaid() && (!offers.HasPaid() || CompareVersionText(line.VersionName, offers.Paid.VersionName) > 0))
                offers.Paid = line;
        } else if (cmp == 0) {
            // The version is the same, so the minor number decides: with 3 installed, 5 is an
            // offer and 3 is not.
            if (args.AllowsFree() && line.MinorNumber > args.MinorNumber)
                offers.Free = line;
        }
    }
    return offers;
}

// Meant for when a free offer was found, as it reads Free's minor number: version A4.5 with 3 and
// 5 gives "A4.5.3～A4.5.5版" after the label.
QString CUpgradeOffers::FreeText(const CUpgradeArguments& args) const
{
    const QString name = args.ServerVersionName();
    return QStringLiteral("免费升级：") + name + QChar('.') + QString::number(args.MinorNumber) + QStringLiteral("～") + name +
           QChar('.') + QString::number(Free.MinorNumber) + QStringLiteral("版");
}

QString CUpgradeOffers::PaidText(const CUpgradeArguments& args) const
{
    return QStringLiteral("付费升级：") + args.ServerVersionName() + QChar('.') + QString::number(args.MinorNumber) +
           QStringLiteral("～") + Paid.VersionName + QChar('.') + QString::number(Paid.MinorNumber) + QStringLiteral("版");
}
