/*
 * Writes and reads the desktop's small text files, calls entry points of control libraries, and
 * asks Qt about input, fonts, paper, clipboard and colours. Registering a file type sets
 * classes-root values, then writes a MIME description and a desktop entry through one helper and
 * runs the desktop's update tools; removal derives the same file names again. Writing and reading
 * a shortcut are a pair: the escaping of the Exec line is undone in reverse order. Functions that
 * need a GUI application check for one before using it and otherwise give an empty or fixed
 * answer.
 */
#include "KxPlatform.h"

#include "KxPath.h"
#include "RegistryKey.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLibrary>
#include <QMimeData>
#include <QObject>
#include <QPagedPaintDevice>
#include <QPalette>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QVariant>

#include <algorithm>

namespace {

bool PlatformIsPlainName(const QString& text)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9]+$"));
    return plain.match(text).hasMatch();
}

QString PlatformDataHome()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

// File names of the desktop's forms of a data-file type.
QString PlatformMimeFile(const QString& ext)
{
    return PlatformDataHome() + QStringLiteral("/mime/packages/zuzedad-%1.xml").arg(ext.toLower());
}

// The program's base name is part of the file name, so different programs can each have an entry
// for one extension, while the MIME file depends on the extension alone. Removal therefore needs
// the same program path as registration.
QString PlatformDesktopFile(const QString& ext, const QString& programPath)
{
    QString base = GetFileBaseName(programPath).toLower();
    base.replace(QRegularExpression(QStringLiteral("[^a-z0-9_-]")), QStringLiteral("_"));
    return PlatformDataHome() + QStringLiteral("/applications/zuzedad-%1-%2.desktop").arg(base, ext.toLower());
}

QString PlatformXmlEscaped(const QString& text)
{
    return text.toHtmlEscaped();
}

// A program path as one quoted argument of an Exec line, escaped for the quoting and then
// for the desktop file's string type.
QString PlatformExecArgument(const QString& path)
{
    // The quoting puts a backslash before special characters, then the string type doubles each
    // backslash: a$b becomes a\$b and then a\\$b. The doubling must follow the loop, or the
    // backslashes added there would stay single. A percent sign is doubled because Exec uses it
    // for field codes such as %f.
    QString quoted;
    for (QChar c : path) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    quoted.replace(QLatin1Char('%'), QLatin1String("%%"));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

bool PlatformWriteFile(const QString& path, const QString& text)
{
    if (!QDir().mkpath(GetParentPath(path)))
        return false;
    // QSaveFile writes to a temporary file that replaces the target only on commit, so a failed
    // write leaves an earlier file as it was.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = text.toUtf8();
    if (f.write(bytes) != bytes.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

// Lets the desktop know of changed types and entries; missing tools change nothing.
void PlatformRefreshDesktop()
{
    const struct
    {
        const char* tool;
        QString folder;
    } runs[] = {{"update-mime-database", PlatformDataHome() + QStringLiteral("/mime")},
                {"update-desktop-database", PlatformDataHome() + QStringLiteral("/applications")}};
    for (const auto& r : runs) {
        const QString exe = QStandardPaths::findExecutable(QString::fromLatin1(r.tool));
        if (exe.isEmpty() || !QDir(r.folder).exists())
            continue;
        QProcess p;
        p.start(exe, {r.folder});
        // Each tool can block the caller for up to 15 seconds before it is killed; its outcome
        // does not reach the caller.
        if (!p.waitForFinished(15000))
            p.kill();
    }
}

bool PlatformCallControlEntry(const QString& path, const char* entry)
{
    QLibrary library(path);
    if (!library.load())
        return false;
    using Entry = long (*)();
    // resolve gives null when the library lacks the entry, which counts as failure just as a
    // negative result does. The call must finish before unload, since its code lives in the
    // library.
    const auto call = reinterpret_cast<Entry>(library.resolve(entry));
    const bool ok = call && call() >= 0;
    library.unload();
    return ok;
}

bool PlatformHasGui()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

} // namespace

bool RegisterFileType(const QString& ext, const QString& description, const QString& programPath,
                      const QString& version, const QString& /*dataFolder*/)
{
    if (version == QLatin1String("3.5") || version.startsWith(QLatin1Char('S')))
        return true;
    // Checked before the first write because the extension goes into registry keys, file names and
    // the XML pattern.
    if (!PlatformIsPlainName(ext))
        return false;
    const QString typeKey = ext + QStringLiteral("File");
    bool ok = CRegistryKey::SetString(HKEY_CLASSES_ROOT, QLatin1Char('.') + ext, QString(), typeKey);
    // The write stands before && so that it is still tried after an earlier one failed; ok only
    // collects the outcome.
    ok = CRegistryKey::SetString(HKEY_CLASSES_ROOT, typeKey, QString(), description) && ok;
    ok = CRegistryKey::SetString(HKEY_CLASSES_ROOT, typeKey + QStringLiteral("\\DefaultIcon"), QString(),
                                 programPath + QStringLiteral(",1"))
         && ok;
    ok = CRegistryKey::SetString(HKEY_CLASSES_ROOT, typeKey + QStringLiteral("\\shell\\open\\command"), QString(),
                                 programPath + QStringLiteral(" \"%1\""))
         && ok;

    const QString mimeType = QStringLiteral("application/x-") + ext.toLower();
    const QString mime = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                        "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                                        "  <mime-type type=\"%1\">\n"
                                        "    <comment>%2</comment>\n"
                                        "    <glob pattern=\"*.%3\"/>\n"
                                        "  </mime-type>\n"
                                        "</mime-info>\n")
                             .arg(mimeType, PlatformXmlEscaped(description), ext.toLower());
    QString name = description;
    name.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // The multi-argument arg() fills all markers in one pass, so a %1 inside the description is
    // not expanded again, and %f is left alone because a marker needs a digit.
    const QString desktop = QStringLiteral("[Desktop Entry]\n"
                                           "Type=Application\n"
                                           "Name=%1\n"
                                           "Exec=%2 %f\n"
                                           "MimeType=%3;\n"
                                           "NoDisplay=true\n"
                                           "Terminal=false\n")
                                .arg(name, PlatformExecArgument(programPath), mimeType);
    ok = PlatformWriteFile(PlatformMimeFile(ext), mime) && ok;
    ok = PlatformWriteFile(PlatformDesktopFile(ext, programPath), desktop) && ok;
    PlatformRefreshDesktop();
    return ok;
}

bool RemoveFileTypeFiles(const QString& ext, const QString& programPath)
{
    if (!PlatformIsPlainName(ext))
        return false;
    const QString files[] = {PlatformMimeFile(ext), PlatformDesktopFile(ext, programPath)};
    bool ok = true;
    // A file that is already gone counts as removed, so removing a type twice is no error.
    for (const QString& f : files)
        if (QFile::exists(f))
            ok = QFile::remove(f) && ok;
    PlatformRefreshDesktop();
    return ok;
}

QString DesktopEntryText(const QString& text)
{
    QString out;
    for (QChar c : text) {
        switch (c.unicode()) {
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        default:
            out += c;
        }
    }
    // Readers drop blanks after the equals sign, so a leading space is written as \s. One is
    // enough, because the spaces after it are then no longer leading.
    if (out.startsWith(QLatin1Char(' ')))
        out.replace(0, 1, QLatin1String("\\s"));
    return out;
}

// Gives -1 for an empty target or link path, before anything is written, and -2 when the file
// cannot be written.
int CreateShellLink(const QString& target, const QString& linkPath, const QString& description,
                    const QStringList& categories)
{
    if (target.isEmpty() || linkPath.isEmpty())
        return -1;
    QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=") + DesktopEntryText(GetFileBaseName(linkPath))
                   + QLatin1Char('\n');
    if (!description.isEmpty())
        text += QStringLiteral("Comment=") + DesktopEntryText(description) + QLatin1Char('\n');
    text += QStringLiteral("Exec=") + PlatformExecArgument(target) + QLatin1Char('\n');
    text += QStringLiteral("Terminal=false\n");
    if (!categories.isEmpty())
        text += QStringLiteral("Categories=") + categories.join(QLatin1Char(';')) + QStringLiteral(";\n");
    if (!PlatformWriteFile(linkPath, text))
        return -2;
    // Launchers on a desktop start only entries marked executable.
    QFile::setPermissions(linkPath, QFile::permissions(linkPath) | QFileDevice::ExeOwner);
    return 0;
}

QString GetShortcutTarget(const QString& linkPath)
{
    QFile file(linkPath);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    bool inEntry = false;
    QString exec;
    const QStringList lines = QString::fromUtf8(file.read(1 << 20)).split(QLatin1Char('\n'));
    for (QString line : lines) {
        line = line.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Only the main group counts: an Exec line in another group, such as an action's, is
            // passed over, and the first one found ends the search.
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (inEntry && line.startsWith(QLatin1String("Exec="))) {
            exec = line.mid(5);
            break;
        }
    }
    // The string type's escapes first, then the quoting of the Exec value.
    QString value;
    // A backslash takes the next character with it. Letters other than s, n, t and r, and all
    // signs, stand for themselves, so a doubled backslash becomes a single one; a backslash at the
    // very end is kept.
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (c == QLatin1Char('\\') && i + 1 < exec.size()) {
            const QChar n = exec.at(++i);
            value += n == QLatin1Char('s') ? QChar(u' ')
                     : n == QLatin1Char('n') ? QChar(u'\n')
                     : n == QLatin1Char('t') ? QChar(u'\t')
                     : n == QLatin1Char('r') ? QChar(u'\r')
                                             : n;
        } else {
            value += c;
        }
    }
    QString target;
    // At this point a target a$b reads "a\$b" with its quotes, and dropping the backslash restores
    // it. The first unescaped quote ends the target and later arguments are ignored; without a
    // closing quote the result is empty.
    if (value.startsWith(QLatin1Char('"'))) {
        for (qsizetype i = 1; i < value.size(); ++i) {
            const QChar c = value.at(i);
            if (c == QLatin1Char('"'))
                return target.replace(QLatin1String("%%"), QLatin1String("%"));
            if (c == QLatin1Char('\\') && i + 1 < value.size())
                target += value.at(++i);
            else
                target += c;
        }
        return QString();
    }
    target = value.section(QLatin1Char(' '), 0, 0);
    return target.replace(QLatin1String("%%"), QLatin1String("%"));
}

bool RegisterControlFile(const QString& path)
{
    return PlatformCallControlEntry(path, "DllRegisterServer");
}

bool UnregisterControlFile(const QString& path)
{
    return PlatformCallControlEntry(path, "DllUnregisterServer");
}

void SwitchImeMode(QObject* window, bool on)
{
    if (!window)
        return;
    // An object without this property gives an invalid variant and is left alone; setProperty
    // would otherwise create a dynamic property on it.
    const QVariant current = window->property("inputMethodHints");
    if (!current.isValid())
        return;
    Qt::InputMethodHints hints = current.value<Qt::InputMethodHints>();
    const Qt::InputMethodHints latin = Qt::ImhPreferLatin | Qt::ImhLatinOnly;
    // Only the two Latin bits change, so other hints of the field survive, and the property is
    // written only when the value differs.
    hints = on ? (hints & ~latin) : (hints | latin);
    if (hints != current.value<Qt::InputMethodHints>())
        window->setProperty("inputMethodHints", QVariant::fromValue(hints));
}

QString FindInstalledFont(const QString& prefix)
{
    if (!PlatformHasGui())
        return QString();
    for (const QString& family : QFontDatabase::families())
        if (family.startsWith(prefix, Qt::CaseInsensitive))
            return family;
    return QString();
}

int GetPixelsPerQuarterMm(const QPaintDevice* device)
{
    if (!device || !dynamic_cast<const QPagedPaintDevice*>(device))
        return 1;
    const int mm = device->widthMM();
    if (mm <= 0)
        return 1;
    // Integer division rounds down: 4960 units over 210 mm give 4960 / 840 = 5. A device with less
    // than one unit per quarter millimetre would give 0, hence the lower bound.
    return std::max(1, device->width() / (mm * 4));
}

bool GetClipboardText(QString& text, const QString& mimeType)
{
    // Cleared first, so each failure leaves the text empty; data that is present but empty also
    // gives false.
    text.clear();
    if (!PlatformHasGui())
        return false;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data)
        return false;
    if (mimeType.isEmpty() || mimeType == QLatin1String("text/plain"))
        text = data->text();
    else
        text = QString::fromUtf8(data->data(mimeType));
    return !text.isEmpty();
}

KxColorRef GetContrastColor(KxColorRef color, bool printing)
{
    if (printing)
        return color;
    // Each pair is read in both directions and no colour occurs twice, so applying the function
    // again to the result gives the first colour back.
    static const KxColorRef pairs[][2] = {
        {0x000000, 0xFFFFFF}, {0x000080, 0xFFFF00}, {0x0000FF, 0x808000}, {0x008000, 0xFF00FF},
        {0x008080, 0xFF0000}, {0x00FF00, 0x800080}, {0x00FFFF, 0x800000}, {0x808080, 0xC0C0C0},
    };
    for (const auto& p : pairs) {
        if (color == p[0])
            return p[1];
        if (color == p[1])
            return p[0];
    }
    if (!PlatformHasGui())
        return 0x000000;
    const QColor text = QGuiApplication::palette().color(QPalette::WindowText);
    // Red goes into the low byte: red 10, green 20 and blue 30 give 0x1E140A.
    return KxColorRef(text.red()) | (KxColorRef(text.green()) << 8) | (KxColorRef(text.blue()) << 16);
}
