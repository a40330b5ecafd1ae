#pragma once
// Small helpers of the installer and the upgrader: joined paths, weekday names, file-dialog
// filters, the removal of a registered data-file type and the menu group of the suite.

#include <QString>
#include <QStringList>

// The folder and the name with one separator between them ("/" when the folder holds one,
// else "\"); the name alone for an empty folder.
QString JoinPath(const QString& folder, const QString& name);
// "星期" and the day's character, 0 Sunday to 6 Saturday.
QString GetWeekdayName(int day);
// 0 picture files, 1 web pages, any other kind empty.
QString GetSetupFileFilter(int kind);
// Removes what RegisterFileType wrote for the extension: the classes-root keys, the desktop's
// type files and, with a version text, the user key "Software\KxFiles\<program>\<version>".
// TRUE when all of it is gone.
[[nodiscard]] bool UnregisterFileType(const QString& ext, const QString& programPath, const QString& version);

// The suite's submenu "岚衡泰软件" of the desktop's application menu: where its entries go, the
// category that puts them there, and the two files that make the submenu.
QString GetMenuGroupFolder();
QString GetMenuGroupCategory();
QString GetMenuDirectoryFile();
QString GetMenuMergeFile();
// Writes the submenu's directory entry and merged menu file; TRUE when both were written.
[[nodiscard]] bool CreateMenuGroup();

// The Debian packages the installed programs need at run time.
QStringList GetRuntimePackages();
// Asks dpkg-query which of them are not installed. FALSE when it could not be asked (then
// nothing is known, which is not "none missing").
bool FindMissingPackages(QStringList* missing);
// "sudo apt-get install <packages>".
QString GetAptGetLine(const QStringList& packages);
