#pragma once
// The installation as a queue of copy jobs, worked off one job per step (the installation
// window steps it on a 100 ms timer) and undone one job per step after a cancel or a failed
// copy. Every file placed in the program folder is first recorded in the uninstall manifest;
// a file that a job overwrites is kept beside it until the run ends and put back by the undo;
// a sample book never replaces a data file that is already there.

#include "ProgramCatalogue.h"
#include "UninstallManifest.h"

#include <QList>
#include <QString>
#include <QStringList>

class CInstallJob
{
public:
    int Mode = 0;         // 0 copy, 1 sample data file, 2 uninstaller, 3 program executable
    QString TargetFolder; // with a trailing "/"
    QString Source;       // full path
    QString Target;
    QString ModeText;     // "/0" ... "/3", or the program's data extension for sample data
    QString TypeText;
    QString VersionText;
    QString DataExt;      // the program's data extension, for the type registration of mode 3
    qint64 SizeKB = 0;

    // What the job did, for its undo.
    QString Backup;              // the overwritten file, kept here
    QStringList CreatedFolders;  // made by this job, outermost first
    bool Copied = false;
    bool Kept = false;           // a sample not placed: a data file of that name was there
    bool TypeRegistered = false;
    bool Counted = false;        // its size is in the kilobytes done
};

class CInstallQueue
{
public:
    enum class State { Copying, Undoing, Ended };

    CInstallQueue(CProgramCatalogue& catalogue, const QString& programFolder, const QString& dataFolder);

    // Where the uninstaller is copied from (Setup's own program file unless a test says).
    void SetUninstallerSource(const QString& path) { m_uninstallerSource = path; }
    // The year a sample book is installed as (0: this year).
    void SetYear(int year) { m_year = year; }

    // Queues one group: the files of a folder (at any depth) or one file. With the mode text
    // "/3" the file named `programTitle` is the program's executable. A missing source is told
    // with "源文件“%s”不存在！" unless `optional`.
    void CopyFileGroup(const QString& source, const QString& targetFolder, const QString& modeText,
                       const QString& typeText = QString(), const QString& versionText = QString(),
                       const QString& dataExt = QString(), const QString& programTitle = QString(),
                       bool optional = false);
    // Builds the whole queue from the catalogue's choices.
    void RunInstall();

    // One tick: a job, or an undo after a cancel or a failure. The state afterwards.
    State Step();
    // Sets the cancel flag; the next steps undo what was done.
    void Cancel() { m_cancel = true; }
    bool IsCancelled() const { return m_cancel; }
    // Called once the queue has ended: TRUE when every job was done; the kept copies of
    // overwritten files are then removed.
    bool EndRun();

    const QList<CInstallJob>& Jobs() const { return m_jobs; }
    int Current() const { return m_current; }
    qint64 TotalKB() const { return m_totalKB; }
    qint64 DoneKB() const { return m_doneKB; }
    const QString& CurrentSource() const { return m_currentSource; }
    const QString& CurrentTarget() const { return m_currentTarget; }
    // Sample books that were not installed because a data file of their name was there.
    const QStringList& KeptDataFiles() const { return m_kept; }
    bool HasDownloader() const { return m_hasDownloader; }
    CUninstallManifest& Manifest() { return m_manifest; }
    const QString& ProgramFolder() const { return m_programFolder; }
    const QString& DataFolder() const { return m_dataFolder; }
    bool Failed() const { return m_failed; }

private:
    bool DoJob();
    void UndoJob();
    bool MakeFolder(const QString& folder, CInstallJob& job);

    CProgramCatalogue& m_catalogue;
    QString m_programFolder;
    QString m_dataFolder;
    QString m_uninstallerSource;
    int m_year = 0;
    QList<CInstallJob> m_jobs;
    int m_current = 0;
    qint64 m_doneKB = 0;
    qint64 m_totalKB = 0;
    bool m_cancel = false;
    bool m_failed = false;
    bool m_started = false;
    bool m_hasDownloader = false;
    QString m_currentSource;
    QString m_currentTarget;
    QStringList m_kept;
    CUninstallManifest m_manifest;
    QByteArray m_manifestBefore;
};
