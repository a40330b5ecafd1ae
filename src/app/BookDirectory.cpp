/*
 * Finds the books that can be opened, in folders or on a server, and translates between a tree
 * path and a data file. The two listing functions fill plain lists for a given kind of storage.
 * BuildBookSelection turns the texts of a path into a file or database name, and BuildBookPath
 * goes the other way, so both must agree on the shape of the path: the year comes last, as "2024
 * 年", and kind 1 has an extra element in front.
 */
#include "BookDirectory.h"

#include "AppVersion.h"
#include "KxDatabase.h"
#include "KxPath.h"
#include "KxText.h"
#include "OperatingEnvironment.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

// Accepts only the digits 0 to 9, not the digits of other scripts.
bool IsYearTitle(const QString& title)
{
    if (title.size() != 4)
        return false;
    return std::all_of(title.begin(), title.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

// Byte order of the texts as stored (UTF-8), not the locale's.
bool ByteLess(const QString& a, const QString& b)
{
    return a.toUtf8() < b.toUtf8();
}

QString YearText(const QString& year)
{
    return year + QString::fromUtf8(" 年");
}

} // namespace

// The caller sets `path`; everything else is filled in, folder by folder. The result tells whether
// this folder or one below it holds a year file, and folders without one are left out of the list.
bool ListBookFolder(KxBookFolder& folder)
{
    folder.years.clear();
    folder.folders.clear();
    const QDir dir(folder.path);
    const QString ext = GetDataFileExt();
    QList<KxBookFolder> subfolders;
    for (const QFileInfo& entry : dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        if (entry.isDir()) {
            if (entry.isSymLink())
                continue; // never followed: a link could lead back up the tree
            subfolders.append(KxBookFolder{entry.fileName(), entry.absoluteFilePath(), {}, {}});
        } else if (entry.suffix().compare(ext, Qt::CaseInsensitive) == 0 && IsYearTitle(entry.completeBaseName())) {
            folder.years.append(entry.completeBaseName());
        }
    }
    std::sort(folder.years.begin(), folder.years.end(), ByteLess);
    // Names that differ only in the case of the extension, such as 2024.vuz and 2024.VUZ, give the
    // same year twice. Removing them relies on the sort above.
    folder.years.erase(std::unique(folder.years.begin(), folder.years.end()), folder.years.end());
    std::sort(subfolders.begin(), subfolders.end(),
              [](const KxBookFolder& a, const KxBookFolder& b) { return ByteLess(a.path, b.path); });
    bool found = !folder.years.isEmpty();
    for (KxBookFolder& sub : subfolders) {
        if (ListBookFolder(sub)) {
            folder.folders.append(sub);
            found = true;
        }
    }
    return found;
}

// `codes` and `names` run in parallel, one entry per book, while `years` holds the eight digits of
// each database, book code first: "vuz00012024" gives "00012024". FALSE means that the server
// could not be opened.
bool ListServerBooks(int kind, const CKxConnectInfo& info, QStringList& codes, QStringList& names,
                     QStringList& years)
{
    codes.clear();
    names.clear();
    years.clear();
    CKxDatabase master(kind);
    if (!master.Open(QStringLiteral("master"), info))
        return false;
    const QString ext = GetDataFileExt();
    QStringList found[1];
    master.QueryStringColumns(QStringLiteral("Select datname From pg_database Where substr(datname,1,?)=? "
                                             "And char_length(datname)=? Order By datname"),
                              QString(), QVariantList{int(ext.size()), ext.toLower(), int(ext.size()) + 8}, found, 1);
    for (const QString& name : found[0]) {
        // The name decides the connection: only "vuz" and eight digits are ever opened.
        if (COperatingEnvironment::IsYearDatabaseName(name))
            years.append(name.mid(ext.size()));
    }
    master.Close();
    // Runs backwards so that removing an entry does not shift those still to be visited. The
    // query's order puts a book's years side by side with the newest last.
    for (qsizetype i = years.size() - 1; i >= 0; --i) {
        // After a removal the entry at i + 1 belongs to the next book. If 00012024 is dropped from
        // 00012023, 00012024, 00022024, then 00012023 counts as the newest of book 0001.
        const bool newest = i == years.size() - 1
            || years[i + 1].left(4).compare(years[i].left(4), Qt::CaseInsensitive) != 0;
        if (!newest)
            continue;
        // The name is read over the year database's own connection.
        QString name;
        bool read = false;
        CKxDatabase year(kind);
        CKxConnectInfo yearInfo = info;
        yearInfo.database = ext + years[i];
        int rows = 0;
        if (year.Open(yearInfo.database, yearInfo) && year.TableExists(QStringLiteral("SysTab")))
            name = year.QueryStringAndCount(QStringLiteral("max(rtrim(Na)) From SysTab"), QString(), QVariantList(),
                                            &rows, 255, &read).trimmed();
        year.Close();
        // A year that is no book of ours gives way to the book's previous year; a new book
        // whose name is not set yet is still listed, or it could never be opened.
        if (!read || rows == 0) {
            years.removeAt(i);
            continue;
        }
        // Prepending undoes the backward walk, so the books come out in ascending order.
        codes.prepend(years[i].left(4));
        names.prepend(name);
    }
    // Years of books that lost their name with their newest year are dropped above; the
    // older years of such a book stay only when one of them had a name.
    QStringList kept;
    for (const QString& y : years)
        if (codes.contains(y.left(4), Qt::CaseInsensitive))
            kept.append(y);
    years = kept;
    return true;
}

// On a server, the path "srv", "0001", "2024 年" gives "vuz00012024", and a path that stops at the
// book gives "vuz0001". For files, "/books", "a", "2024 年" gives "/books/a/2024.vuz".
void BuildBookSelection(int kind, const QStringList& path, QString& dataFile, QString& server)
{
    dataFile.clear();
    server.clear();
    if (kind != 0) {
        const int f = kind == 1 ? 1 : 0;
        if (path.size() > f)
            server = path[f];
        if (path.size() > f + 1)
            dataFile = GetDataFileExt() + path[f + 1].left(4);
        if (path.size() > f + 2)
            dataFile += path[f + 2].left(4);
        return;
    }
    QString built;
    for (qsizetype i = 0; i < path.size(); ++i) {
        // Trimming before a slash is added keeps a single separator, also when the first element
        // already ends in one.
        built = TrimTrailingChars(built, QStringLiteral("/\\"));
        if (i > 0)
            built += QLatin1Char('/');
        const QString& element = path[i];
        // Every element but the last must be a folder. The last is looked up on disk, because a
        // folder and a year differ only in that and in the ending.
        if (i + 1 < path.size() || QFileInfo(built + element).isDir()) {
            built += element;
            continue;
        }
        if (element.endsWith(QString::fromUtf8("年")))
            built += element.left(4) + QLatin1Char('.') + GetDataFileExt();
        else
            return;
    }
    dataFile = path.isEmpty() ? QString() : built;
}

// "vuz00012024" is cut into "0001" and "2024 年"; a shorter name gives a shorter path. A file
// outside the root gives an empty path.
QStringList BuildBookPath(int kind, const QString& root, const QString& dataFile, const QString& server)
{
    QStringList path;
    if (kind != 0) {
        if (kind == 1)
            path.append(QString::fromUtf8("数据源"));
        path.append(server);
        const QString ext = GetDataFileExt();
        if (dataFile.size() >= ext.size() + 4)
            path.append(dataFile.mid(ext.size(), 4));
        if (dataFile.size() >= ext.size() + 8)
            path.append(YearText(dataFile.mid(ext.size() + 4, 4)));
        return path;
    }
    const QString top = TrimTrailingChars(root, QStringLiteral("/\\"));
    if (top.isEmpty() || dataFile.isEmpty() || !IsPathUnderFolder(top, dataFile))
        return path;
    path.append(top);
    QString built = top;
    const QStringList parts = QDir::fromNativeSeparators(dataFile.mid(top.size())).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        built += QLatin1Char('/') + part;
        const QFileInfo info(built);
        // The path ends at the deepest part that still exists, so a deleted year file leaves its
        // folder as the last element.
        if (!info.exists())
            break;
        if (info.isDir()) {
            path.append(part);
            continue;
        }
        if (IsYearTitle(info.completeBaseName()) && info.suffix().compare(GetDataFileExt(), Qt::CaseInsensitive) == 0)
            path.append(YearText(info.completeBaseName()));
        break;
    }
    return path;
}
