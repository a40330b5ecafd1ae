#pragma once
// The suite's help: the help pages installed beside the program, opened in the desktop's viewer.

#include <QString>

// Opens the help at `topic` (empty: its first page); false after a message when the help is
// not installed or cannot be opened.
bool KxShowHelp(const QString& topic = QString());
