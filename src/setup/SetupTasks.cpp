/*
 * Moves sample databases to a new year and finishes an installation with menu entries, desktop
 * entries and registry values. ShiftSampleDataYears checks the file against the catalogue, reads
 * the old year and opens a transaction; ShiftSampleDataDates then walks the table and column
 * pairs, and ShiftDateColumn rewrites one column. A FALSE from either rolls the whole file back.
 * FinishInstall works from the selected catalogue entries and records a path in the manifest
 * before creating the entry; its failures are logged or dropped, not returned.
 */
#include "SetupTasks.h"

#include "KxClock.h"
#include "KxDatabase.h"
#include "KxDatabaseState.h"
#include "KxDate.h"
#include "KxPath.h"
#include "KxPlatform.h"
#include "KxPrompt.h"
#include "ProgramCatalogue.h"
#include "RegistryKey.h"
#include "SetupHelpers.h"
#include "UninstallManifest.h"

#include <QDir>
#include <QFileInfo>

CSetupTasks::CSetupTasks(const CProgramCatalogue& catalogue)
    : m_catalogue(catalogue)
{
}

bool CSetupTasks::ShiftSampleDataYears(const QString& path, const QString& versionText, int newYear) const
{
    const QString ext = GetFileExt(path);
    bool known = false;
    // Extension and version text must match the same catalogue entry. Without one the file is not
    // opened and no message is shown.
    for (const CProgramEntry& e : m_catalogue.Entries())
        if (e.PrgDataExt.compare(ext, Qt::CaseInsensitive) == 0
            && e.VersionText.compare(versionText, Qt::CaseInsensitive) == 0)
            known = true;
    if (!known)
        return false;
    CKxDatabase db(0);
    if (!db.Open(path)) {
        KxMessageBox(QStringLiteral("打开数据文件“%1”失败!").arg(path));
        return false;
    }
    if (!db.IsOpen())
        return false;
    bool ok = false;
    const bool hasSystab = db.TableExists(QStringLiteral("SYSTAB"), &ok);
    if (!ok || !hasSystab) {
        KxMessageBox(QStringLiteral("“%1”不是岚衡泰数据文件!").arg(path));
        return false;
    }
    // Read before the UPDATE below overwrites PY, since the dates move by the difference of the
    // two years.
    const int oldYear = db.QueryIntAndCount(QStringLiteral("max(py) FROM SYSTAB"));
    if (oldYear == 0) {
        KxMessageBox(QStringLiteral("数据文件“%1”中无系统表!").arg(path));
        return false;
    }
    if (newYear == 0)
        newYear = KxClock::Today().year();
    // One transaction: the sample is moved whole or stays as copied.
    if (!db.BeginTrans())
        return false;
    bool done = db.Execute(QStringLiteral("UPDATE SYSTAB SET PY = ?"), QString(), QVariantList{newYear});
    if (done && db.TableExists(QStringLiteral("SysCsTab")))
        done = db.Execute(QStringLiteral("Delete From SysCsTab Where Cs=4 Or Cs=9000"));
    // After a failed statement && skips the date shift, and the rollback below undoes what was
    // already written.
    done = done && ShiftSampleDataDates(&db, newYear, oldYear);
    if (!done || !db.CommitTrans()) {
        db.Rollback();
        db.Close();
        return false;
    }
    db.Close();
    return true;
}

bool CSetupTasks::ShiftSampleDataDates(CKxDatabase* db, int newYear, int oldYear) const
{
    QStringList tables = m_catalogue.UpdateTables();
    QStringList columns = m_catalogue.UpdateColumns();
    // The lists are paired by index, so unequal lengths give no usable pairs. No date is moved
    // then, VRKMONTH included, but TRUE lets the caller commit the new PY.
    if (tables.size() != columns.size()) {
        KxMessageBox(QStringLiteral("安装文件关于数据文件“%1”的表和时间字域数目不匹配!").arg(db->GetDatabaseName()));
        return true;
    }
    tables << QStringLiteral("VRKMONTH") << QStringLiteral("VRKMONTH") << QStringLiteral("VRKMONTH");
    columns << QStringLiteral("YY") << QStringLiteral("T0") << QStringLiteral("T1");
    bool ok = true;
    for (qsizetype i = 0; i < tables.size(); ++i)
        ok = ShiftDateColumn(db, tables[i], columns[i], newYear, oldYear) && ok;
    return ok;
}

// Table and column names are joined into the SQL text, because a ? can only stand for a value. A
// name that is not plain or does not exist in this database counts as done, not as a failure.
bool CSetupTasks::ShiftDateColumn(CKxDatabase* db, const QString& table, const QString& column, int newYear, int oldYear)
{
    // Names come from the medium's catalogue: only plain names of existing columns reach SQL.
    if (!KxIsPlainIdentifier(table) || !KxIsPlainIdentifier(column))
        return true;
    int width = 0;
    if (!db->TableExists(table) || !db->ColumnExists(table, column, &width))
        return true;
    const QString t = table;
    const QString c = column;
    // Replaces the first four characters and keeps the rest: from 2023 to 2025, 20230315 becomes
    // 2+2023=2025 followed by 0315. Empty values are left out, as VAL would read them as 0 and
    // they would turn into "2".
    if (!db->Execute(QStringLiteral("UPDATE ") + t + QStringLiteral(" SET ") + c + QStringLiteral("=CStr(?+VAL(LEFT(") + c
                         + QStringLiteral(",4)))+Mid(") + c + QStringLiteral(",5) Where ") + c + QStringLiteral("<>''"),
                     QString(), QVariantList{newYear - oldYear}))
        return false;
    // Year, month and day take eight characters; a narrower column has no full day to correct.
    if (width <= 7)
        return true;
    // Days at the end of February stay at the end of February of their new year.
    QStringList values;
    bool ok = true;
    // Runs after the shift, so the years read are already the new ones. Group By returns each
    // distinct date once, and one update below covers all its rows.
    db->QueryStringColumns(QStringLiteral("Select max(") + c + QStringLiteral(") From ") + t + QStringLiteral(" Where Mid(")
                               + c + QStringLiteral(",5,2)='02' And Mid(") + c + QStringLiteral(",5,4)>='0228' Group By ")
                               + c,
                           QString(), QVariantList(), &values, 1, &ok);
    if (!ok)
        return false;
    for (const QString& v : std::as_const(values)) {
        const int year = v.left(4).toInt();
        // 20240229 moved by one year is 20250229; February 2025 has 28 days, so it becomes
        // 20250228. In the other direction, 20230228 moved to 20240228 becomes 20240229.
        const int last = GetDaysInMonth(year, 2);
        const int day = v.mid(6).toInt();
        if (day == last)
            continue;
        if (!db->Execute(QStringLiteral("Update ") + t + QStringLiteral(" Set ") + c + QStringLiteral("=Left(") + c
                             + QStringLiteral(",6)+? Where ") + c + QStringLiteral("=?"),
                         QString(), QVariantList{QString::number(last), v}))
            return false;
    }
    return true;
}

// Each path is recorded before its link is created, so a stop between the two steps leaves a
// recorded path without a link, not an unrecorded link. All steps run even after a failure, and a
// null manifest skips only the recording. The menu link alone carries the category that puts it
// into the submenu.
bool CSetupTasks::CreateProgramEntries(const QString& executable, const QString& displayName, const QString& note,
                                       CUninstallManifest* manifest)
{
    const QString description = note == QLatin1String("默认") ? QString() : note;
    const QString groupLink = GetMenuGroupFolder() + QLatin1Char('/') + displayName + QStringLiteral(".desktop");
    const QString desktopLink = GetSpecialFolder(3) + QLatin1Char('/') + displayName + QStringLiteral(".desktop");
    bool ok = !manifest || manifest->Append(CUninstallManifest::KindEntry, groupLink);
    ok = CreateShellLink(executable, groupLink, description, {GetMenuGroupCategory()}) >= 0 && ok;
    ok = (!manifest || manifest->Append(CUninstallManifest::KindEntry, desktopLink)) && ok;
    ok = CreateShellLink(executable, desktopLink, description) >= 0 && ok;
    return ok;
}

void CSetupTasks::FinishInstall(const QString& programFolder, const QString& dataFolder, CUninstallManifest* manifest,
                                bool withDownloader) const
{
    const QString group = GetMenuGroupFolder();
    const QString program = QDir::cleanPath(programFolder);
    // cleanPath drops a trailing slash, so "/opt/kx/" gives "/opt/kx/备份" below with a single
    // slash.
    QString data = QDir::cleanPath(dataFolder);
    const auto record = [&](const QString& path) {
        if (manifest && !manifest->Append(CUninstallManifest::KindEntry, path))
            qWarning("the manifest could not record an entry");
    };
    record(GetMenuDirectoryFile());
    record(GetMenuMergeFile());
    if (!CreateMenuGroup())
        qWarning("the menu group could not be written");
    const QStringList category{GetMenuGroupCategory()};
    for (const CProgramEntry& e : m_catalogue.Entries()) {
        if (!e.Selected)
            continue;
        const QString target = program + QLatin1Char('/') + e.DisplayName + QLatin1Char('/') + e.PrgTitle;
        // A selected program whose file is not in place gets no entries and no registry values.
        const QFileInfo exe(target);
        if (!exe.isFile())
            continue;
        if (!CreateProgramEntries(target, e.DisplayName, e.PrgNote, manifest))
            qWarning("a program's entries could not be written");
        if (e.PrgVerNo >= 9) {
            const QString key = QStringLiteral("Software\\zuzedad\\") + e.PrgTitle + QLatin1Char('\\') + e.PrgVerNa;
            QString value;
            // RootDir and BakPath are kept when they already hold text, so installing again does
            // not redirect folders in use; a missing or blank one is filled. ExamplePath is
            // overwritten each time.
            if (!CRegistryKey::GetString(HKEY_CURRENT_USER, key, QStringLiteral("RootDir"), value)
                || value.trimmed().isEmpty())
                static_cast<void>(CRegistryKey::SetString(HKEY_CURRENT_USER, key, QStringLiteral("RootDir"), data));
            static_cast<void>(CRegistryKey::SetString(HKEY_CURRENT_USER, key, QStringLiteral("ExamplePath"), data));
            if (!CRegistryKey::GetString(HKEY_CURRENT_USER, key, QStringLiteral("BakPath"), value)
                || value.trimmed().isEmpty())
                static_cast<void>(CRegistryKey::SetString(HKEY_CURRENT_USER, key, QStringLiteral("BakPath"),
                                                          data + QStringLiteral("/备份")));
        }
    }
    if (withDownloader) {
        const QString link = group + QStringLiteral("/下载岚衡泰软件.desktop");
        record(link);
        if (CreateShellLink(program + QStringLiteral("/VrkDownLoad"), link, QStringLiteral("下载岚衡泰软件"), category) < 0)
            qWarning("the download entry could not be written");
    }
    // Written whichever programs were selected, while the download entry above depends on the
    // caller's flag.
    const QString link = group + QStringLiteral("/卸载.desktop");
    record(link);
    if (CreateShellLink(program + QStringLiteral("/Uninstall"), link, QStringLiteral("卸载岚衡泰软件"), category) < 0)
        qWarning("the uninstall entry could not be written");
}
