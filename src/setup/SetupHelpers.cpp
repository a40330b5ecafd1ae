/*
 * Builds paths, labels and dialog filters, takes a registered file type out of the registry,
 * writes the suite's submenu and asks dpkg-query about Debian packages. The submenu depends on
 * names that must agree: the merged menu file refers to the directory file by name and collects
 * entries by the category from GetMenuGroupCategory, so a change to one has to be carried to the
 * others. No state is kept between calls, and failures come back as FALSE or an empty result,
 * without a message.
 */
#include "SetupHelpers.h"

#include "KxPath.h"
#include "KxPlatform.h"
#include "RegistryKey.h"

#include <QDir>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

// Creates the parent folder first, as QSaveFile does not. The text goes to a temporary file that
// replaces the target only at commit, so an early return leaves an existing file as it was.
bool SetupWriteText(const QString& path, const QString& text)
{
    if (!QDir().mkpath(GetParentPath(path)))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = text.toUtf8();
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace

QString JoinPath(const QString& folder, const QString& name)
{
    if (folder.isEmpty())
        return name;
    if (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        return folder + name;
    // A bare folder name holds no slash and so takes the backslash: "stt" and "a" give "stt\a",
    // while "/opt/x" and "a" give "/opt/x/a".
    return folder + (folder.contains(QLatin1Char('/')) ? QLatin1Char('/') : QLatin1Char('\\')) + name;
}

QString GetWeekdayName(int day)
{
    static const QString days = QStringLiteral("日一二三四五六");
    if (day < 0 || day > 6)
        return QString();
    // A day is one QChar in the string, so the number is the index: 3 gives 星期三.
    return QStringLiteral("星期") + days.at(day);
}

QString GetSetupFileFilter(int kind)
{
    switch (kind) {
    case 0:
        return QStringLiteral("图像文件|*.bmp;*.dib;*.jpg;*.jpeg;*.jpe;*.jfif;*.gif;*.tif;*.tiff;*.png|");
    case 1:
        return QStringLiteral("网页|*.htm;*.html;*.shtm;*.shtml;*.stm;*.asp;*.jsp|");
    default:
        return QString();
    }
}

bool UnregisterFileType(const QString& ext, const QString& programPath, const QString& version)
{
    bool ok = true;
    // A key that is not there is already gone.
    const QString dotKey = QLatin1Char('.') + ext;
    QStringList names, data;
    // GetValues only tests here whether the key exists; the names and data are not used. The
    // delete stands left of && so that it still runs after an earlier failure.
    if (CRegistryKey::GetValues(HKEY_CLASSES_ROOT, dotKey, names, data))
        ok = CRegistryKey::DeleteKey(HKEY_CLASSES_ROOT, dotKey) && ok;
    const QString typeKey = ext + QStringLiteral("File");
    if (CRegistryKey::GetValues(HKEY_CLASSES_ROOT, typeKey, names, data))
        ok = CRegistryKey::DeleteKeyTree(HKEY_CLASSES_ROOT, typeKey) && ok;
    if (!version.isEmpty()) {
        const QString userKey = QStringLiteral("Software\\KxFiles\\") + GetFileBaseName(programPath) + QLatin1Char('\\') + version;
        if (CRegistryKey::GetValues(HKEY_CURRENT_USER, userKey, names, data))
            ok = CRegistryKey::DeleteKeyTree(HKEY_CURRENT_USER, userKey) && ok;
    }
    return RemoveFileTypeFiles(ext, programPath) && ok;
}

QString GetMenuGroupFolder()
{
    return GetSpecialFolder(5) + QStringLiteral("/zuzedad");
}

QString GetMenuGroupCategory()
{
    return QStringLiteral("X-Zuzedad-Suite");
}

QString GetMenuDirectoryFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
           + QStringLiteral("/desktop-directories/zuzedad-suite.directory");
}

QString GetMenuMergeFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/menus/applications-merged/zuzedad-suite.menu");
}

bool CreateMenuGroup()
{
    const QString directory = QStringLiteral("[Desktop Entry]\nType=Directory\nName=")
                              + DesktopEntryText(QStringLiteral("岚衡泰软件")) + QLatin1Char('\n');
    const QString menu = QStringLiteral(
                             "<!DOCTYPE Menu PUBLIC \"-//freedesktop//DTD Menu 1.0//EN\"\n"
                             " \"http://www.freedesktop.org/standards/menu-spec/menu-1.0.dtd\">\n"
                             "<Menu>\n"
                             "  <Name>Applications</Name>\n"
                             "  <Menu>\n"
                             "    <Name>zuzedad-suite</Name>\n"
                             "    <Directory>zuzedad-suite.directory</Directory>\n"
                             "    <Include><Category>")
                         + GetMenuGroupCategory()
                         + QStringLiteral("</Category></Include>\n"
                                          "  </Menu>\n"
                                          "</Menu>\n");
    // The result is kept aside so that the menu file is tried even when the directory file failed.
    const bool dirOk = SetupWriteText(GetMenuDirectoryFile(), directory);
    return SetupWriteText(GetMenuMergeFile(), menu) && dirOk;
}

QStringList GetRuntimePackages()
{
#ifdef KX_RUNTIME_PACKAGES
    // The macro is a string literal of blank-separated names. A build without it gives an empty
    // list, which makes FindMissingPackages return FALSE.
    return QStringLiteral(KX_RUNTIME_PACKAGES).split(QLatin1Char(' '), Qt::SkipEmptyParts);
#else
    return QStringList();
#endif
}

bool FindMissingPackages(QStringList* missing)
{
    missing->clear();
    const QStringList packages = GetRuntimePackages();
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("dpkg-query"));
    if (packages.isEmpty() || tool.isEmpty())
        return false;
    QProcess p;
    p.start(tool, QStringList{QStringLiteral("-W"), QStringLiteral("-f=${Package} ${Status}\\n")} + packages);
    // A tool that could not be started ends here too, not only one that runs longer than 30
    // seconds.
    if (!p.waitForFinished(30000)) {
        p.kill();
        return false;
    }
    QStringList installed;
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // A package unknown to dpkg has no line here, and a removed one with leftover configuration
    // ends in "config-files"; both land in the missing list. "libc6 install ok installed" yields
    // libc6.
    for (const QString& line : lines)
        if (line.endsWith(QLatin1String(" install ok installed")))
            installed << line.section(QLatin1Char(' '), 0, 0).section(QLatin1Char(':'), 0, 0);
    for (const QString& package : packages)
        if (!installed.contains(package))
            missing->append(package);
    return true;
}

QString GetAptGetLine(const QStringList& packages)
{
    return QStringLiteral("sudo apt-get install ") + packages.join(QLatin1Char(' '));
}
