#pragma once
// Rows of lists and trees travel through the clipboard in private formats (numbers counted
// from 512), each carried as its own MIME type. Ahead of the rows goes one header line that
// names the data file they come from (back-end kind, server and database; no log-in: neither
// user nor password) and whether they were cut or copied, so that a paste into another data
// file can open the source. The header keeps an empty field where a user name used to be, so
// that clipboards of older programs still read.

#include <QString>
#include <QStringList>

class QWidget;

constexpr int CF_TEXT = 1;

struct KxClipboardOrigin
{
    int kind = -1; // -1: no data file
    QString server;
    QString database;

    // The same data file: same kind, and (for the server kinds) the same server, and the
    // database names equal without regard to case.
    bool IsSameFileAs(const KxClipboardOrigin& other) const;
};

// The MIME type that carries private clipboard format `format`.
QString KxClipboardMimeType(int format);
// Puts `text` on the clipboard in `format` (CF_TEXT: plain text), replacing what was there.
[[nodiscard]] bool PutTextOnClipboard(const QString& text, int format, QWidget* owner = nullptr);
// Reading goes through GetClipboardText (KxPlatform.h) with KxClipboardMimeType.
bool IsClipboardFormatAvailable(int format);
void KxEmptyClipboard();

// The texts, each followed by a line break, as plain text.
[[nodiscard]] bool CopyLinesToClipboard(const QStringList& lines, QWidget* owner = nullptr);
// The rows with the header of `origin` and the cut flag, in `format`.
[[nodiscard]] bool CopyLinesToClipboard(QWidget* owner, const KxClipboardOrigin& origin, int format, const QStringList& rows, bool cut);
// Reads back what the above wrote: the rows, the cut flag (the operation text "剪切") and the
// origin. False when the clipboard holds nothing of `format`.
bool ReadClipboardLines(QWidget* owner, int format, QStringList& rows, bool& cut, KxClipboardOrigin& origin);
