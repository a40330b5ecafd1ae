/*
 * Sorts the program's arguments into a print or DDE request, switches to skip, and one data file.
 */
#include "AppCommandLine.h"

KxCommandLine ParseCommandLine(const QStringList& arguments)
{
    KxCommandLine line;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument.size() > 1 && (argument[0] == QLatin1Char('-') || argument[0] == QLatin1Char('/'))) {
            const QString flag = argument.mid(1).toLower();
            if (flag == QLatin1String("p") || flag == QLatin1String("pt") || flag == QLatin1String("dde")) {
                line.printOrDde = true;
                continue;
            }
            // Other switches are the toolkit's own; an absolute path is a file.
            if (argument[0] == QLatin1Char('-'))
                continue;
        }
        // The first file wins and later ones are ignored. "/home/a.vuz" gets here because only the
        // exact print and DDE words count as switches after a slash.
        if (line.dataFile.isEmpty())
            line.dataFile = argument;
    }
    return line;
}
