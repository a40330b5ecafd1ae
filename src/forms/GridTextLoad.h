#pragma once
// The rows a grid form loads from a tab-separated text file: the bytes decoded by the one
// rule of the text files (TextFile.h), line ends "\r\n", "\n\r", "\r" and "\n" alike, fields
// split at tabs, no quoting. One row per line end; a last line without one counts only when
// it is the only line (text copied from a spreadsheet always ends with a line end).

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The rows of a text, each with its fields as they stand.
QList<QStringList> KxSplitTabRows(const QString& text);
// The same for the bytes of a file.
QList<QStringList> KxReadTabRows(const QByteArray& bytes);
