#pragma once
// Contacts with the desktop and the system: data-file types, loadable controls, ODBC data
// sources, input methods, fonts, printing resolution, the clipboard and screen colours.

#include <QString>
#include <QStringList>

class QObject;
class QPaintDevice;

// Registers the data-file extension for the program: with the version text "3.5" or one
// beginning with "S" nothing is done and TRUE returned. Otherwise the classes-root settings
// (".ext" = "extFile", "extFile" = description, "extFile\DefaultIcon" = "<program>,1",
// "extFile\shell\open\command" = "<program> "%1"") are written, together with the desktop's
// forms: a shared-mime-info type "application/x-<ext>" and a hidden .desktop entry that opens
// such files with the program. The data folder is not used. TRUE when everything was written;
// FALSE for an extension that is not letters and digits.
[[nodiscard]] bool RegisterFileType(const QString& ext, const QString& description, const QString& programPath,
                      const QString& version, const QString& dataFolder = QString());
// Removes the desktop's forms that RegisterFileType wrote (the classes-root settings are
// the caller's to delete); TRUE when nothing of them is left.
[[nodiscard]] bool RemoveFileTypeFiles(const QString& ext, const QString& programPath);

// Shortcuts are freedesktop desktop entries. CreateShellLink writes `linkPath` (a ".desktop"
// file) that starts `target`: Name is the link file's base name, Comment the description
// (none when empty), Exec the target quoted by the freedesktop desktop-entry quoting rules, and the given
// categories. 0 when written, negative on failure.
[[nodiscard]] int CreateShellLink(const QString& target, const QString& linkPath, const QString& description,
                                  const QStringList& categories = QStringList());
// The program an entry written by CreateShellLink starts (the first argument of its Exec line,
// unquoted); empty when it cannot be read.
QString GetShortcutTarget(const QString& linkPath);
// Escapes a text for a desktop entry's string value (one line).
QString DesktopEntryText(const QString& text);

// Loads a control library and calls its DllRegisterServer (DllUnregisterServer); TRUE when
// the call reports success.
[[nodiscard]] bool RegisterControlFile(const QString& path);
[[nodiscard]] bool UnregisterControlFile(const QString& path);

// Clears `names` and fills it with the ODBC data sources (user and system, in the driver
// manager's order) whose driver is `driver`, compared without regard to case; the count.
int GetOdbcDataSources(QStringList& names, const QString& driver);

// Asks the input method of a window or field for Chinese input (on) or plain Latin input (off).
void SwitchImeMode(QObject* window, bool on);

// The first installed font family whose name begins with `prefix` (case ignored); empty when
// there is none or no font database.
QString FindInstalledFont(const QString& prefix);

// For a printing device its device units per quarter millimetre (at least 1); 1 for any
// other device.
int GetPixelsPerQuarterMm(const QPaintDevice* device);

// Reads the clipboard's text (or the data of another MIME type, read as UTF-8); TRUE when
// there was some.
bool GetClipboardText(QString& text, const QString& mimeType = QString());

// Colours as the suite keeps them: 0x00BBGGRR.
using KxColorRef = unsigned int;
// The colour that stands out against one of the sixteen standard colours (black and white,
// maroon and aqua, red and teal, green and fuchsia, olive and blue, lime and purple, yellow
// and navy, grey and silver); the window-text colour for any other; unchanged when printing.
KxColorRef GetContrastColor(KxColorRef color, bool printing);
