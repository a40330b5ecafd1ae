#pragma once
// The choice of an export file: the types offered (0 text, 1 Excel workbook, 2 database
// file), the folder and type used last, and the checks of the name. An existing file is not
// touched here: the export writes beside it and replaces it only once it has succeeded, so
// a failed export never loses the old file.

#include <QList>
#include <QString>

// The caption of an export type ("文本文件(*.txt)", ...) and its extension ("txt", ...).
QString KxExportTypeCaption(int type);
QString KxExportTypeExtension(int type);

// `path` in: the proposed name (may be empty); out: the chosen file. `type` out: the chosen
// type. True when a file was chosen; false after a message for an empty name, a name
// without the extension of an offered type, or an existing file that cannot be replaced;
// false without one when the user cancelled or chose a folder.
bool AskExportFile(QString& path, int& type, const QList<int>& types = {0, 1, 2});
