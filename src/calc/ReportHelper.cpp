#include "ReportHelper.h"

#include "KxPath.h"
#include "KxText.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

void CReportHelper::GetDefaultLogFont(KxLogFont& font)
{
    font = KxLogFont();
    font.lfFaceName = QStringLiteral("宋体");
    font.lfHeight = 14;
    font.lfWeight = 400;
    font.lfCharSet = 134;
    font.lfPitchAndFamily = 32;
}

namespace {

// The levels of a report path; "\" and "/" both separate.
QStringList ReportPathLevels(const QString& path)
{
    QString unified = path;
    unified.replace(u'/', u'\\');
    return unified.split(u'\\');
}

// The file in `folder` named `baseName` + "." + `ext` without regard to the case of the
// extension; empty when there is none.
QString FindWithExt(const QDir& folder, const QString& baseName, const QString& ext)
{
    const QStringList entries = folder.entryList(QDir::Files | QDir::Hidden);
    for (const QString& entry : entries) {
        if (entry.size() == baseName.size() + 1 + ext.size() && entry.startsWith(baseName)
            && entry.mid(baseName.size() + 1).compare(ext, Qt::CaseInsensitive) == 0)
            return folder.filePath(entry);
    }
    return QString();
}

} // namespace

int CReportHelper::ParseReportPath(const QString& reference, QString& dataFile, QString& subNo, int& reportNo)
{
    dataFile.clear();
    subNo.clear();
    reportNo = 0;
    const QString ext = GetFileExt(reference);
    if (ext == QLatin1String("VRK"))
        return 2;
    if (ext == QLatin1String("BSJ"))
        return 3;
    if (!ext.isEmpty())
        return -2;
    // "<data file>\<report>[\<levels>]": the report number is the first of the all-digit
    // levels that end the path.
    const QStringList levels = ReportPathLevels(reference);
    int first = int(levels.size());
    while (first > 0 && !levels.at(first - 1).isEmpty() && IsDigitsOnly(levels.at(first - 1)))
        --first;
    if (first >= levels.size())
        return -1;
    bool ok = false;
    reportNo = levels.at(first).toInt(&ok);
    if (!ok) {
        reportNo = 0;
        return -1;
    }
    subNo = levels.mid(first + 1).join(u'\\');
    if (first > 0) {
        // The data-file part as written, with its own separators.
        int cut = 0;
        for (int i = 0; i < first; ++i)
            cut += int(levels.at(i).size()) + 1;
        dataFile = reference.left(cut - 1);
    }
    return 1;
}

QString CReportHelper::FindMasterFile(const QString& subReportPath)
{
    const QFileInfo sub(subReportPath);
    QString found = FindWithExt(sub.dir(), sub.completeBaseName(), QStringLiteral("VRK"));
    if (!found.isEmpty())
        return found;
    // Then each folder up the path, as "<folder>.VRK" beside it.
    QDir folder = sub.absoluteDir();
    for (;;) {
        const QString name = folder.dirName();
        if (!folder.cdUp() || name.isEmpty())
            return QString();
        found = FindWithExt(folder, name, QStringLiteral("VRK"));
        if (!found.isEmpty())
            return found;
    }
}

bool CReportHelper::HasSubReportFiles(const QString& masterPath)
{
    const QFileInfo master(masterPath);
    if (!FindWithExt(master.dir(), master.completeBaseName(), QStringLiteral("BSJ")).isEmpty())
        return true;
    const QString below = master.dir().filePath(master.completeBaseName());
    if (!QFileInfo(below).isDir())
        return false;
    QDirIterator it(below, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        if (it.next().endsWith(QStringLiteral(".BSJ"), Qt::CaseInsensitive))
            return true;
    }
    return false;
}
