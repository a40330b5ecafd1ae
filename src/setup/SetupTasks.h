#pragma once
// The installer's steps around the copies: the year shift of an installed sample book and the
// finishing of an installation (menu and desktop entries, the program's settings).

#include <QString>
#include <QStringList>

class CKxDatabase;
class CProgramCatalogue;
class CUninstallManifest;

class CSetupTasks
{
public:
    explicit CSetupTasks(const CProgramCatalogue& catalogue);

    // Moves the sample book at `path` to the year `newYear` (0: this year): SYSTAB's PY, the
    // parameter rows 4 and 9000 removed, every date column of the catalogue and of VRKMONTH
    // shifted, in one transaction. Problems are told in message boxes; FALSE when the file was
    // left as copied.
    bool ShiftSampleDataYears(const QString& path, const QString& versionText, int newYear = 0) const;
    // The date columns; "安装文件关于数据文件“%s”的表和时间字域数目不匹配!" when the catalogue's lists
    // differ in length. FALSE when a statement failed.
    bool ShiftSampleDataDates(CKxDatabase* db, int newYear, int oldYear) const;
    static bool ShiftDateColumn(CKxDatabase* db, const QString& table, const QString& column, int newYear, int oldYear);

    // Entries and settings after a complete installation; what it makes is added to `manifest`.
    // Failures are passed over, as the installation itself is done.
    void FinishInstall(const QString& programFolder, const QString& dataFolder, CUninstallManifest* manifest,
                       bool withDownloader) const;

    // The menu entry (in the suite's submenu) and the desktop entry of one program, named
    // `displayName`, each recorded in `manifest` before it is written; the upgrader makes those
    // of a new version the same way. A note of "默认" gives no comment. TRUE when both were written.
    static bool CreateProgramEntries(const QString& executable, const QString& displayName, const QString& note,
                                     CUninstallManifest* manifest);

private:
    const CProgramCatalogue& m_catalogue;
};
