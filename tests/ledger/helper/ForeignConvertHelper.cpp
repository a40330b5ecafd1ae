// A second program that converts a desktop account set into a book, replacing the book of its
// unit, and stops in the middle of a year so that the ledger tests can kill it there.
//
//   kx_foreign_convert_helper <folder of the source files> <target folder> <year to stop in>
//
// It lists the sets of the folder, converts the first and, when the year to stop in has been
// converted but not committed, prints "writing" and waits for its standard input, which the
// test never closes before it kills the program.

#include "CwDataType.h"
#include "ForeignConversion.h"
#include "ForeignSetFinder.h"
#include "GlDataType.h"
#include "HelperProgram.h"
#include "UnattendedPrompt.h"
#include "VoucherBook.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

namespace {

// Replaces the old book when asked; every other message is only read.
class CReplacingPrompt : public KxHelperProgram::CUnattendedPrompt
{
public:
    int MessageBox(const QString& text, const QString&, unsigned) override
    {
        return text.contains(QStringLiteral("要删除它吗")) ? IDYES : IDOK;
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 4)
        return 2;
    CReplacingPrompt prompt;
    CKxDatabase db(0);
    COperatingEnvironment env;
    KxHelperProgram::SetUpOperator(env, db, QString(), 2005, QStringLiteral("0101 0137"));
    CGlDataType gl;
    CZwDataType zw;
    CXmDataType xm;
    gl.Register();
    zw.Register();
    xm.Register();
    CForeignSetFinder finder;
    finder.FindKisAccountSets(QString::fromLocal8Bit(argv[1]));
    if (finder.m_sets.isEmpty())
        return 1;
    const int stopIn = std::atoi(argv[3]);
    CForeignConversion::YearHook() = [stopIn](int year) {
        if (year == stopIn) {
            std::printf("writing\n");
            std::fflush(stdout);
            std::getchar();
        }
        return true;
    };
    CForeignConversion conversion(0, CKxConnectInfo());
    const bool done = conversion.Convert(finder.m_sets[0], QString::fromLocal8Bit(argv[2]));
    std::printf(done ? "converted\n" : "failed\n");
    return done ? 0 : 1;
}
