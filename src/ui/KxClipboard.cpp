/*
 * Writes text to the clipboard and exchanges blocks of rows that also tell where they came from
 * and whether they were cut. CF_TEXT travels as plain text, other formats as UTF-8 under a MIME
 * type built from their number, so writer and reader must use the same number. A block is one
 * header line of six tab-separated fields followed by a line for each row; CopyLinesToClipboard
 * and ReadClipboardLines must agree on that layout.
 */
#include "KxClipboard.h"

#include "KxPlatform.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {

const QString& ClipboardHeaderTag()
{
    static const QString tag = QStringLiteral("KxClipboard");
    return tag;
}

QString ClipboardCutText()
{
    return QString::fromUtf8("剪切");
}

QString ClipboardCopyText()
{
    return QString::fromUtf8("复制");
}

} // namespace

bool KxClipboardOrigin::IsSameFileAs(const KxClipboardOrigin& other) const
{
    // A negative kind equals nothing, not even another negative one.
    if (kind != other.kind || kind < 0)
        return false;
    // For kind 0 the server is ignored and the database alone decides.
    if (kind != 0 && server.compare(other.server, Qt::CaseInsensitive) != 0)
        return false;
    return database.compare(other.database, Qt::CaseInsensitive) == 0;
}

QString KxClipboardMimeType(int format)
{
    return QStringLiteral("application/x-kx-clipboard-%1").arg(format);
}

bool PutTextOnClipboard(const QString& text, int format, QWidget* owner)
{
    Q_UNUSED(owner);
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    auto* data = new QMimeData;
    if (format == CF_TEXT)
        data->setText(text);
    else
        data->setData(KxClipboardMimeType(format), text.toUtf8());
    // The clipboard takes ownership of `data`, so it is not deleted here.
    clipboard->setMimeData(data);
    return true;
}

bool IsClipboardFormatAvailable(int format)
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    if (!data)
        return false;
    return format == CF_TEXT ? data->hasText() : data->hasFormat(KxClipboardMimeType(format));
}

void KxEmptyClipboard()
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->clear();
}

bool CopyLinesToClipboard(const QStringList& lines, QWidget* owner)
{
    QString text;
    for (const QString& line : lines)
        text += line + QLatin1Char('\n');
    return PutTextOnClipboard(text, CF_TEXT, owner);
}

bool CopyLinesToClipboard(QWidget* owner, const KxClipboardOrigin& origin, int format, const QStringList& rows, bool cut)
{
    // The fourth field, once a user name, stays empty: the clipboard carries no log-in.
    QStringList header{ClipboardHeaderTag(), QString::number(origin.kind), origin.server, QString(), origin.database,
                       cut ? ClipboardCutText() : ClipboardCopyText()};
    // A tab or line feed inside a field would shift the fields or end the header early, so each
    // becomes a space. Rows are written unchanged: a row holding a line feed would be read back as
    // two.
    for (QString& field : header)
        field.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    QString text = header.join(QLatin1Char('\t')) + QLatin1Char('\n');
    for (const QString& row : rows)
        text += row + QLatin1Char('\n');
    return PutTextOnClipboard(text, format, owner);
}

bool ReadClipboardLines(QWidget* owner, int format, QStringList& rows, bool& cut, KxClipboardOrigin& origin)
{
    // Cleared before the first test, so a failed read leaves no rows from an earlier call.
    rows.clear();
    cut = false;
    origin = KxClipboardOrigin();
    Q_UNUSED(owner);
    QString text;
    if (!GetClipboardText(text, format == CF_TEXT ? QString() : KxClipboardMimeType(format)))
        return false;
    QStringList lines = text.split(QLatin1Char('\n'));
    // The closing line feed yields one empty piece: "H\nA\n" splits into "H", "A" and "". Just
    // that one is dropped, so an empty last row survives.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (lines.isEmpty())
        return false;
    const QStringList header = lines.takeFirst().split(QLatin1Char('\t'));
    if (header.size() < 6 || header[0] != ClipboardHeaderTag())
        return false;
    bool ok = false;
    origin.kind = header[1].toInt(&ok);
    // The rows are still returned, but with kind -1 IsSameFileAs will not match this origin to
    // another.
    if (!ok)
        origin.kind = -1;
    origin.server = header[2];
    origin.database = header[4];
    cut = header[5] == ClipboardCutText();
    rows = lines;
    return true;
}
