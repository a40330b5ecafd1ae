// A second program that imports a standard-interface set into a book, or exports the book as
// one, and stops in the middle of the write, so that the ledger tests can kill it there.
//
//   kx_exchange_import_helper <kind> <database> <server> <user> <folder> <standard> <year> [export]
//   (password in KX_HELPER_PASSWORD)
//
// The import reads the set whole, begins the write (a data file's in the new file beside it)
// and, at the 500th voucher line, prints
// "writing"; the export prints it once its first file is written. Then it waits for its
// standard input, which the test never closes before it kills the program.

#include "CancellingPrompt.h"
#include "HelperProgram.h"
#include "LedgerExchange.h"
#include "LedgerExchangeFiles.h"
#include "TextFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void Stop()
{
    KxHelperProgram::StopAndWait("writing");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 8)
        return 2;
    CCancellingPrompt prompt; // nobody is there to ask
    CKxDatabase db(KxHelperProgram::KindArg(argv));
    if (!KxHelperProgram::OpenFromArgs(db, argv))
        return 1;
    COperatingEnvironment env;
    const int year = std::atoi(argv[7]);
    KxHelperProgram::SetUpOperator(env, db, QString(), year, QStringLiteral("0137"));
    const QString folder = QString::fromLocal8Bit(argv[5]);
    const int standard = std::atoi(argv[6]);
    if (argc > 8 && std::strcmp(argv[8], "export") == 0) {
        env.m_strNA = QStringLiteral("甲公司");
        ILedgerExchange* exchange = InstallLedgerExchange();
        ExchangeWriteHook() = [](const QString&) { Stop(); };
        const QString target = folder + QStringLiteral("\n0");
        const bool written = standard == 10 ? exchange->ExportElectronicBook(&db, 1, target)
                                            : exchange->ExportAccountSetText(&db, 1, target);
        std::printf(written ? "written\n" : "failed\n");
        return written ? 0 : 1;
    }
    QFile description(QDir(folder).filePath(standard == 10 ? QStringLiteral("GSSM.TXT") : QStringLiteral("Format.ini")));
    if (!description.open(QIODevice::ReadOnly))
        return 1;
    CStandardSet set;
    QString message;
    if (!ReadStandardSet(folder, standard, KxDecodeText(description.readAll()), year, &set, &message)) {
        std::printf("refused %s\n", qPrintable(message));
        return 1;
    }
    ExchangeFaultHook() = [](int n) {
        if (n == 500)
            Stop();
        return false;
    };
    const bool written = ReplaceYearBySet(&db, set, &message);
    std::printf(written ? "written\n" : "failed\n");
    return written ? 0 : 1;
}
