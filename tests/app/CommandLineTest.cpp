// The main program's command line: the data file to preselect and the desktop's print and
// DDE requests that end the program.

#include "AppCommandLine.h"

#include <gtest/gtest.h>

// Runs ParseCommandLine over a table of argument lists and compares the data file and the
// print-or-DDE flag it returns with the expected pair, row by row.
TEST(CommandLine, TheFirstFileIsPreselectedAndPrintOrDdeRequestsEndTheProgram)
{
    struct Case
    {
        QStringList arguments;
        const char* file;
        bool printOrDde;
    };
    // Each list begins with the program name, which must not be taken for the data file: the first
    // row expects an empty one. The switch -platform is passed over, and -PT counts as a print
    // request although it has a dash and capitals.
    const Case cases[] = {
        {{QStringLiteral("Tavq")}, "", false},
        {{QStringLiteral("Tavq"), QStringLiteral("/data/book/2005.vuz")}, "/data/book/2005.vuz", false},
        {{QStringLiteral("Tavq"), QStringLiteral("-platform"), QStringLiteral("2005.vuz")}, "2005.vuz", false},
        {{QStringLiteral("Tavq"), QStringLiteral("/p"), QStringLiteral("2005.vuz")}, "2005.vuz", true},
        {{QStringLiteral("Tavq"), QStringLiteral("-PT"), QStringLiteral("2005.vuz")}, "2005.vuz", true},
        {{QStringLiteral("Tavq"), QStringLiteral("/dde")}, "", true},
        {{QStringLiteral("Tavq"), QStringLiteral("a.vuz"), QStringLiteral("b.vuz")}, "a.vuz", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        const KxCommandLine line = ParseCommandLine(c.arguments);
        EXPECT_EQ(line.dataFile, QString::fromUtf8(c.file));
        EXPECT_EQ(line.printOrDde, c.printOrDde);
    }
}
