#include "ForeignSetFinder.h"

#include "KxDatabase.h"
#include "KxText.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace {

bool SameUnit(const CForeignAccountSet& a, const QString& unit)
{
    return a.unitName.compare(unit, Qt::CaseInsensitive) == 0;
}

bool InYearRange(int year)
{
    return year >= 1900 && year <= 9999;
}

} // namespace

QStringList CForeignSetFinder::ListFiles(const QString& folder)
{
    QStringList files;
    const QDir dir(TrimTrailingChars(folder, QStringLiteral("/\\")));
    // Depth first: the sub-folders' files come at their place among the entries.
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& e : entries) {
        if (e.isSymLink())
            continue;
        if (e.isDir())
            files += ListFiles(e.filePath());
        else if (e.isFile())
            files.append(e.filePath());
    }
    return files;
}

bool CForeignSetFinder::HasDataFileHeader(const QString& path)
{
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isFile())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    static const QByteArray header("SQLite format 3", 16);
    return file.read(header.size()) == header;
}

int CForeignSetFinder::Parse7xPath(const QString& path, QString* unit)
{
    const QFileInfo info(path);
    if (info.completeBaseName().compare(QLatin1String("zw"), Qt::CaseInsensitive) != 0
        || info.suffix().compare(QLatin1String("mdb"), Qt::CaseInsensitive) != 0)
        return 0;
    const QFileInfo yearDir(info.absolutePath());
    const QString yearName = yearDir.fileName();
    if (yearName.size() != 4)
        return 0;
    for (QChar c : yearName) {
        if (c < u'0' || c > u'9')
            return 0;
    }
    const int year = yearName.toInt();
    if (!InYearRange(year))
        return 0;
    const QString name = QFileInfo(QFileInfo(yearDir.absolutePath()).fileName()).completeBaseName();
    if (name.isEmpty())
        return 0;
    if (unit)
        *unit = name;
    return year;
}

void CForeignSetFinder::FindKisAccountSets(const QString& folder)
{
    for (const QString& path : ListFiles(folder)) {
        if (!HasDataFileHeader(path))
            continue;
        CKxDatabase db(0);
        if (!db.OpenReadOnly(path))
            continue;
        if (!db.TableExists(QStringLiteral("GLPref")) || !db.TableExists(QStringLiteral("GLAcct"))
            || !db.ColumnExists(QStringLiteral("GLPref"), QStringLiteral("FCompany"))
            || !db.ColumnExists(QStringLiteral("GLPref"), QStringLiteral("FCurrYear")))
            continue;
        CForeignAccountSet set;
        set.kind = CForeignAccountSet::KindKis;
        set.product = CForeignAccountSet::ProductName(set.kind);
        set.unitName = db.QueryStringAndCount(QStringLiteral("max(FCompany) From GLPref")).trimmed();
        const int year = db.QueryStringAndCount(QStringLiteral("max(FCurrYear) From GLPref")).trimmed().toInt();
        if (!InYearRange(year))
            continue;
        set.AddYear(path, year);
        AddMergingYears(set);
    }
}

void CForeignSetFinder::Find7xAccountSets(const QString& folder)
{
    for (const QString& path : ListFiles(folder)) {
        QString unit;
        const int year = Parse7xPath(path, &unit);
        if (year == 0 || !HasDataFileHeader(path))
            continue;
        CKxDatabase db(0);
        if (!db.OpenReadOnly(path))
            continue;
        if (!db.TableExists(QStringLiteral("g_code")) || !db.TableExists(QStringLiteral("g_pvouchs")))
            continue;
        CForeignAccountSet set;
        set.kind = CForeignAccountSet::Kind7x;
        set.product = CForeignAccountSet::ProductName(set.kind);
        set.unitName = unit;
        set.AddYear(path, year);
        AddMergingYears(set);
    }
}

void CForeignSetFinder::AddMergingYears(CForeignAccountSet set)
{
    const int year = set.years.value(0);
    for (CForeignAccountSet& listed : m_sets) {
        if (!SameUnit(listed, set.unitName))
            continue;
        if (!listed.HasYear(year)) {
            listed.AddYear(set.sources.value(0), year);
            return;
        }
        set.unitName += u'1';
    }
    m_sets.append(set);
}

void CForeignSetFinder::AddRenamed(CForeignAccountSet set)
{
    for (const CForeignAccountSet& listed : m_sets) {
        if (SameUnit(listed, set.unitName))
            set.unitName += u'1';
    }
    m_sets.append(set);
}

void CForeignSetFinder::AddJoiningUnit(const CForeignAccountSet& set)
{
    for (CForeignAccountSet& listed : m_sets) {
        if (!SameUnit(listed, set.unitName))
            continue;
        const int year = set.years.value(0);
        if (!listed.HasYear(year))
            listed.AddYear(set.sources.value(0), year);
        return;
    }
    m_sets.append(set);
}

QStringList CForeignSetFinder::RowTexts(const CForeignAccountSet& set)
{
    QString first = set.sources.value(0);
    if (set.sources.size() > 1 && set.sources[0] != set.sources[1])
        first += QStringLiteral("…");
    QStringList years;
    for (int y : set.years)
        years.append(QString::number(y));
    return {first, set.unitName, years.join(QStringLiteral("、")), set.product};
}
