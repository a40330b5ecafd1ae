/*
 * Builds the list of account sets that could be converted, from data files under a folder or from
 * the databases of a connected server. The finders share one pattern: list candidates, open each
 * read-only, test for the product's tables, fill a CForeignAccountSet with unit name and years,
 * then hand it to one of three adding rules. Those rules compare it with the sets already in
 * m_sets, so the result depends on the order of the calls and of the candidates. Nothing clears
 * m_sets here, so successive searches accumulate. RowTexts turns a finished set into display
 * columns.
 */
#include "ForeignSetFinder.h"

#include "ForeignDesktopSource.h"
#include "KxDatabase.h"
#include "KxText.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cstdlib>
#include <utility>

namespace {

bool SameUnit(const CForeignAccountSet& a, const QString& unit)
{
    return a.unitName.compare(unit, Qt::CaseInsensitive) == 0;
}

// QString::toInt gives 0 for blank or non-numeric text, so this range test also turns away years
// that could not be read.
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
        // Skipping links keeps the recursion from following one back to a parent folder, which
        // would never end.
        if (e.isSymLink())
            continue;
        if (e.isDir())
            files += ListFiles(e.filePath());
        else if (e.isFile())
            files.append(e.filePath());
    }
    return files;
}

// Works on the path alone, without opening the file. For ".../ABC/2005/zw.mdb" it returns 2005 and
// sets the unit to "ABC"; `unit` may be null and is left untouched when the result is 0.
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
    // toInt would also take a sign, so "+205" has the right length and would parse; only the ten
    // ASCII digits are let through.
    for (QChar c : yearName) {
        if (c < u'0' || c > u'9')
            return 0;
    }
    const int year = yearName.toInt();
    if (!InYearRange(year))
        return 0;
    // completeBaseName drops the part after the last dot, so a unit folder "ABC.old" gives the
    // unit "ABC", and a folder whose name starts with its only dot gives an empty name and is
    // refused below.
    const QString name = QFileInfo(QFileInfo(yearDir.absolutePath()).fileName()).completeBaseName();
    if (name.isEmpty())
        return 0;
    if (unit)
        *unit = name;
    return year;
}

// File names play no part here: each file found is tried, and the tables and columns inside decide
// whether it belongs to this product.
void CForeignSetFinder::FindKisAccountSets(const QString& folder)
{
    for (const QString& path : ListFiles(folder)) {
        CForeignDesktopSource source(CForeignAccountSet::KindKis);
        if (!source.Open(path))
            continue;
        CKxDatabase& db = *source.Database();
        if (!db.TableExists(QStringLiteral("GLPref")) || !db.TableExists(QStringLiteral("GLAcct"))
            || !db.ColumnExists(QStringLiteral("GLPref"), QStringLiteral("FCompany"))
            || !db.ColumnExists(QStringLiteral("GLPref"), QStringLiteral("FCurrYear")))
            continue;
        CForeignAccountSet set;
        set.kind = CForeignAccountSet::KindKis;
        set.product = CForeignAccountSet::ProductName(set.kind);
        // The query text starts after the word Select. max() folds the table to a single value, so
        // several rows in GLPref still give one name.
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
        // The path is tested before opening, so that files other than zw.mdb in a year folder do
        // not cost a database connection.
        const int year = Parse7xPath(path, &unit);
        if (year == 0)
            continue;
        CForeignDesktopSource source(CForeignAccountSet::Kind7x);
        if (!source.Open(path))
            continue;
        CKxDatabase& db = *source.Database();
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

// Holds one statement for SQL Server's catalogue and one for PostgreSQL's, where databases that
// refuse connections are left out. A null or closed server gives an empty list, so the finders
// that loop over it do nothing.
QStringList CForeignSetFinder::ListDatabases(CKxDatabase* server)
{
    QStringList names[1];
    if (server && server->IsOpen())
        server->QueryStringColumns(QStringLiteral("Select name From sysdatabases Order By name"),
                                   QStringLiteral("Select datname From pg_database Where datallowconn Order By datname"),
                                   {}, names, 1);
    return names[0];
}

void CForeignSetFinder::FindR9AccountSets(CKxDatabase* server)
{
    for (const QString& name : ListDatabases(server)) {
        CKxDatabase db(server->GetType());
        if (!db.OpenReadOnly(name, server->GetConnectInfo()))
            continue;
        if (!db.TableExists(QStringLiteral("PubHsdw")) || !db.TableExists(QStringLiteral("kjqj")))
            continue;
        CForeignAccountSet set;
        set.kind = CForeignAccountSet::KindR9;
        set.product = CForeignAccountSet::ProductName(set.kind);
        if (db.ColumnExists(QStringLiteral("PubHsdw"), QStringLiteral("dwmc")))
            set.unitName = db.QueryStringAndCount(QStringLiteral("max(dwmc) From PubHsdw")).trimmed();
        // Years come from the first source present: the kjnd column of GL_YEB, otherwise the first
        // four characters of kjqj in GL_Pzml, so "200503" counts as 2005.
        QStringList years[1];
        if (db.ColumnExists(QStringLiteral("GL_YEB"), QStringLiteral("kjnd")))
            db.QueryStringColumns(QStringLiteral("Select kjnd From GL_YEB Group By kjnd Order By kjnd"), QString(), {},
                                  years, 1);
        else if (db.ColumnExists(QStringLiteral("GL_Pzml"), QStringLiteral("kjqj")))
            db.QueryStringColumns(
                QStringLiteral("Select Left(kjqj,4) From GL_Pzml Group By Left(kjqj,4) Order By Left(kjqj,4)"), QString(),
                {}, years, 1);
        // Adds years known only to these two tables. They go behind the ones already collected, so
        // the list as a whole need not be in ascending order.
        for (const QString& table : {QStringLiteral("cm_kmye"), QStringLiteral("kjqj")}) {
            if (!db.ColumnExists(table, QStringLiteral("kjnd")))
                continue;
            QStringList more[1];
            db.QueryStringColumns(QStringLiteral("Select kjnd From ") + table
                                      + QStringLiteral(" Group By kjnd Order By kjnd"),
                                  QString(), {}, more, 1);
            for (const QString& y : more[0]) {
                if (!years[0].contains(y))
                    years[0].append(y);
            }
        }
        for (const QString& y : years[0])
            set.AddYear(name, y.trimmed().toInt());
        // A database without years has nothing to convert.
        if (!set.years.isEmpty())
            AddRenamed(set);
    }
}

void CForeignSetFinder::FindU8AccountSets(CKxDatabase* server)
{
    // The names of the sets as the system database keeps them.
    CKxDatabase system(server ? server->GetType() : 2);
    const bool hasSystem = server && server->DatabaseExists(QStringLiteral("UFSystem"))
                           && system.OpenReadOnly(QStringLiteral("UFSystem"), server->GetConnectInfo())
                           && system.ColumnExists(QStringLiteral("ua_account"), QStringLiteral("cAcc_Name"))
                           && system.ColumnExists(QStringLiteral("ua_account"), QStringLiteral("cAcc_ID"));
    for (const QString& name : ListDatabases(server)) {
        const qsizetype last = name.lastIndexOf(u'_');
        if (last < 0)
            continue;
        CKxDatabase db(server->GetType());
        if (!db.OpenReadOnly(name, server->GetConnectInfo()))
            continue;
        if (!db.TableExists(QStringLiteral("Code")) || !db.TableExists(QStringLiteral("gl_accvouch")))
            continue;
        // For a database "X_001_2005" the parts give set id "001" and year 2005, while the text
        // before the last underscore, "X_001", serves as the unit name until the system database
        // supplies a better one. value() yields an empty text for a part that is absent.
        const QStringList fields = name.split(u'_');
        CForeignAccountSet set;
        set.kind = CForeignAccountSet::KindU8;
        set.product = CForeignAccountSet::ProductName(set.kind);
        set.setId = fields.value(1);
        set.unitName = name.left(last);
        set.AddYear(name, fields.value(2).trimmed().toInt());
        if (hasSystem) {
            const QString unit = system.QueryStringAndCount(QStringLiteral("max(cAcc_Name) From ua_account Where cAcc_ID=?"),
                                                            QString(), {set.setId}).trimmed();
            if (!unit.isEmpty())
                set.unitName = unit;
        }
        AddJoiningUnit(set);
    }
}

void CForeignSetFinder::FindK3AccountSets(CKxDatabase* server)
{
    for (const QString& name : ListDatabases(server)) {
        CKxDatabase db(server->GetType());
        if (!db.OpenReadOnly(name, server->GetConnectInfo()))
            continue;
        if (!db.TableExists(QStringLiteral("t_SystemProfile")) || !db.TableExists(QStringLiteral("t_Account"))
            || !db.ColumnExists(QStringLiteral("t_SystemProfile"), QStringLiteral("FValue"))
            || !db.ColumnExists(QStringLiteral("t_SystemProfile"), QStringLiteral("FKey")))
            continue;
        const auto value = [&db](const char* key) {
            return db.QueryStringAndCount(QStringLiteral("max(FValue) From t_SystemProfile Where FKey=?"), QString(),
                                          {QString::fromLatin1(key)})
                .trimmed();
        };
        int start = value("StartYear").toInt();
        int current = value("CurrentYear").toInt();
        // Both years must be plausible, and the gap limit keeps the loop below short: two years
        // within 1900-9999 could otherwise lie thousands apart.
        if (!InYearRange(start) || !InYearRange(current) || std::abs(start - current) > 100)
            continue;
        if (start > current)
            std::swap(start, current);
        CForeignAccountSet set;
        set.kind = CForeignAccountSet::KindK3;
        set.product = CForeignAccountSet::ProductName(set.kind);
        set.unitName = value("CompanyName");
        // One database holds all the years, so its name is passed again with each year; RowTexts
        // relies on comparing sources to tell this from a set spread over several.
        for (int y = start; y <= current; ++y)
            set.AddYear(name, y);
        AddRenamed(set);
    }
}

// Expects a set with one year and one source, as the desktop finders build it. With "A" and "A1"
// both listed for 2005, a new "A" for 2005 becomes "A1", meets the second set, becomes "A11" and
// is added; had "A1" lacked 2005, the year would have joined it there.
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
    // The name grows while the loop runs, so later sets are compared with the lengthened name:
    // with "X" and "X1" listed, a new "X" ends as "X11".
    for (const CForeignAccountSet& listed : m_sets) {
        if (SameUnit(listed, set.unitName))
            set.unitName += u'1';
    }
    m_sets.append(set);
}

// When the listed set already has the year, the new database is dropped. Databases arrive in name
// order, so the first one of a year is the one kept.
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
    // A set that repeats one database for several years shows the plain name; the ellipsis appears
    // only when the second source differs from the first.
    if (set.sources.size() > 1 && set.sources[0] != set.sources[1])
        first += QStringLiteral("…");
    QStringList years;
    for (int y : set.years)
        years.append(QString::number(y));
    return {first, set.unitName, years.join(QStringLiteral("、")), set.product};
}
