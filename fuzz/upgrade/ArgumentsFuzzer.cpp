// Feeds arbitrary bytes to the reader of the upgrader's argument text and the offers made from
// it. Any crash or sanitizer report is a fault; so is a text without a line feed that is read,
// or an offer that the permissions do not allow.
//
//   build-fuzz/src/upgrade/fuzz_upgrade_arguments fuzz/upgrade/corpus/arguments

#include "UpgradeArguments.h"

#include <QByteArray>
#include <QList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    CUpgradeArguments args;
    const bool ok = args.Parse(text);
    if (ok != text.contains(QChar('\n')))
        abort();
    if (!ok)
        return 0;
    QList<CProgramVersion> lines;
    for (const char* name : {"6.5", "7.0", "A6.5", "S4.5", "10.0", "3.5"}) {
        CProgramVersion v;
        v.Title = args.ProgramTitle.isEmpty() ? QStringLiteral("Tavq") : args.ProgramTitle.toUpper();
        v.VersionName = QString::fromLatin1(name);
        v.MinorNumber = args.MinorNumber + 1;
        lines << v;
    }
    const CUpgradeOffers offers = CUpgradeOffers::Compute(args, lines);
    if ((offers.HasFree() && !args.AllowsFree()) || (offers.HasPaid() && !args.AllowsPaid()))
        abort();
    (void)offers.FreeText(args);
    (void)offers.PaidText(args);
    (void)args.TitleText();
    (void)args.PaidFolderName(QStringLiteral("7.0"));
    return 0;
}
