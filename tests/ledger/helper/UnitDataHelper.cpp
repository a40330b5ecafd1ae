// A second program that writes external units' data into a book and stops in the middle, so
// that the tests can kill it there:
//
//   kx_unit_data_helper <kind> <database> <server> <user> <year> export <path> <month>
//   kx_unit_data_helper <kind> <database> <server> <user> <year> import <file> <unit code>
//   kx_unit_data_helper <kind> <database> <server> <user> <year> merge <unit file> <from> <to>
//   (password in KX_HELPER_PASSWORD)
//
// export writes the book's report file and stops once the voucher lines are copied; import
// takes a report file into the unit and stops once its rows are written; merge brings a unit's
// data file into the book as a summary set and stops once its records are copied. Each prints
// "stopped" there and waits for its standard input, which the test never closes before it
// kills the program.

#include "CancellingPrompt.h"
#include "CwDataType.h"
#include "HelperProgram.h"
#include "LedgerExchange.h"
#include "UnitReportData.h"
#include "VoucherBook.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void Stop()
{
    KxHelperProgram::StopAndWait("stopped");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 9)
        return 2;
    CCancellingPrompt prompt; // nobody is there to ask
    CKxDatabase db(KxHelperProgram::KindArg(argv));
    if (!KxHelperProgram::OpenFromArgs(db, argv))
        return 1;
    COperatingEnvironment env;
    KxHelperProgram::SetUpOperator(env, db, QString(), std::atoi(argv[5]), QStringLiteral("0101 0133 0233"));
    const char* mode = argv[6];
    const QString first = QString::fromLocal8Bit(argv[7]);
    const QString second = QString::fromLocal8Bit(argv[8]);
    QString message;
    bool done = false;
    if (std::strcmp(mode, "export") == 0) {
        CUnitReportData::CopyHook() = [](const QString& table) {
            if (table == QLatin1String("CWBOOK1"))
                Stop();
        };
        done = CUnitReportData(&db, 1).WriteReportFile(first, second, true, &message);
    } else if (std::strcmp(mode, "import") == 0) {
        CLedgerBookContext::UnitImportHook() = [](const QString&) {
            Stop();
            return true;
        };
        done = CUnitReportData(&db, 1).ImportFile(second, first, QString(), &message);
    } else if (std::strcmp(mode, "merge") == 0 && argc > 9) {
        CZwDataType zw;
        zw.Register();
        InstallLedgerExchange();
        MergeFaultHook() = [](const QString&) {
            Stop();
            return true;
        };
        const QString request = second + u'\n' + QString::fromLocal8Bit(argv[9]) + u'\n' + first + QStringLiteral("\n0");
        done = zw.MergeUnit(9, request, QStringLiteral("1"));
    }
    std::printf(done ? "written\n" : "failed %s\n", qPrintable(message));
    return done ? 0 : 1;
}
