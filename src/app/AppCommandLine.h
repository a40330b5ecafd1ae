#pragma once
// The command line of the main program: one optional data file, preselected for the log-in;
// a print or DDE request from the desktop ends the program before the log-in.

#include <QString>
#include <QStringList>

struct KxCommandLine
{
    QString dataFile;
    // "/p", "/pt" or "/dde" (also with "-", any letter case).
    bool printOrDde = false;
};

// `arguments` as the program got them, the program's own name first.
KxCommandLine ParseCommandLine(const QStringList& arguments);
