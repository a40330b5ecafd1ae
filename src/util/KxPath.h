#pragma once
// Paths and folders. Paths are written with "/"; a "\" in a path that reaches these helpers
// (from older settings or texts) is read as a separator too.

#include <QString>

// The full path of the running program file.
QString GetExePath();
// The folder part of a path: one trailing separator dropped, then everything from the last
// separator on cut ("/" for a file in the root); empty when there is no separator.
QString GetParentPath(const QString& path);
// The extension after the last "." of the file name, upper-cased; empty when there is none.
QString GetFileExt(const QString& path);
// The file name without folder and extension.
QString GetFileBaseName(const QString& path);
// TRUE when the path is the folder or lies below it (trailing separators ignored); a path
// that merely begins with the folder's text ("/data/ab" and "/data/a") is not below it.
bool IsPathUnderFolder(const QString& folder, const QString& path);
// The path relative to the base folder: "./" for the base itself, "./x" below it, "../" for
// each level upwards; unchanged when either is not absolute.
QString MakeRelativePath(const QString& path, const QString& base);
// The full path of the first file in `folder` that matches `name` (which may hold the
// wildcards "*" and "?"), or of `name` itself when it is an existing absolute path; `name`
// unchanged when nothing matches.
QString ResolveFileName(const QString& name, const QString& folder);
// The default folder of data files: "岚衡泰数据" in the user's home folder.
QString GetDefaultDataFolder();
// Folders of the system by number: 0 the system root, 1 the system libraries, 2 programs
// ("/opt"), 3 desktop, 4 and 5 the user's application menu entries, 6 temporary files,
// 7 the current folder, 8 shared data ("/usr/share"); empty for any other number.
QString GetSpecialFolder(int which);
// Deletes a folder with all its files and subfolders (write protection removed first), then
// the folder itself; symbolic links are removed, never followed. TRUE when everything went.
[[nodiscard]] bool DeleteFolderTree(const QString& folder);
// Copies a file over `target`, or a folder with all it holds into `target` (created when
// missing; an existing file of that name fails). Symbolic links are not followed: a link is
// copied as the link. Every entry is tried; TRUE when every one was copied.
[[nodiscard]] bool CopyFolderTree(const QString& source, const QString& target);
// Bytes of a file, or of all files below a folder; 0 when nothing is at the path, 1 for a
// folder that cannot be listed. With `megabytes` the result is in megabytes.
qint64 GetPathSize(const QString& path, bool megabytes = false);
qint64 GetFolderSize(const QString& folder);
