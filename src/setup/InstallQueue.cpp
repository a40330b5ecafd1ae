/*
 * Turns the chosen programs and sample books into a list of copy jobs and works through it one job
 * per Step. RunInstall fills the list, DoJob carries out the job at m_current and moves on, and
 * after a cancel or failure UndoJob walks the same index back to zero. Each job notes what it
 * really did, and the undo relies on those notes alone to decide what to take back. The list must
 * be complete before the first Step, and EndRun comes after the last one.
 */
#include "InstallQueue.h"

#include "KxClock.h"
#include "KxPath.h"
#include "KxPlatform.h"
#include "KxPrompt.h"
#include "SetupHelpers.h"
#include "SetupTasks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Targets are built by plain concatenation, so the folder must end in exactly one "/". The test is
// needed because cleanPath drops a trailing slash except for the root, which already has it.
QString QueueFolder(const QString& folder)
{
    QString f = QDir::cleanPath(folder);
    if (!f.endsWith(QLatin1Char('/')))
        f += QLatin1Char('/');
    return f;
}

// A data file already in the folder under the name, whatever its letter case.
QString QueueExistingDataFile(const QString& folder, const QString& name)
{
    // Every name is compared because a case-sensitive file system would treat "Demo.dat" and
    // "demo.DAT" as two files, and a simple existence test would miss the second.
    const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& f : files)
        if (f.compare(name, Qt::CaseInsensitive) == 0)
            return QDir(folder).filePath(f);
    return QString();
}

} // namespace

// The folders are cleaned once here, as MakeFolder later compares cleaned paths with
// m_programFolder by plain equality.
CInstallQueue::CInstallQueue(CProgramCatalogue& catalogue, const QString& programFolder, const QString& dataFolder)
    : m_catalogue(catalogue)
    , m_programFolder(QDir::cleanPath(programFolder))
    , m_dataFolder(QDir::cleanPath(dataFolder))
    , m_uninstallerSource(GetExePath())
    , m_manifest(programFolder)
{
}

// Only adds jobs to the list; the disk is read but not changed until DoJob runs.
void CInstallQueue::CopyFileGroup(const QString& source, const QString& targetFolder, const QString& modeText,
                                  const QString& typeText, const QString& versionText, const QString& dataExt,
                                  const QString& programTitle, bool optional)
{
    if (source.isEmpty())
        return;
    const QFileInfo info(source);
    if (!info.exists()) {
        if (!optional)
            KxMessageBox(QStringLiteral("源文件“%1”不存在！").arg(source));
        return;
    }
    QList<QPair<QString, QString>> files; // source, target folder
    if (info.isDir()) {
        // A work list instead of recursion, each source folder paired with its target. With the
        // target "T/", a file "b/x.dat" below the source goes to "T/b/x.dat". Folders get no job
        // of their own, so an empty one is not created.
        QList<QPair<QString, QString>> folders{{info.filePath(), QueueFolder(targetFolder)}};
        while (!folders.isEmpty()) {
            const auto [from, to] = folders.takeFirst();
            const QFileInfoList entries =
                QDir(from).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
            for (const QFileInfo& e : entries) {
                // Links are passed over; one that points to a folder above it would keep the walk
                // going in circles.
                if (e.isSymLink())
                    continue;
                if (e.isDir())
                    folders.append({e.filePath(), to + e.fileName() + QLatin1Char('/')});
                else
                    files.append({e.filePath(), to});
            }
        }
    } else {
        files.append({info.filePath(), QueueFolder(targetFolder)});
    }
    for (const auto& [file, folder] : files) {
        CInstallJob job;
        const QString ext = GetFileExt(file);
        QString title = QFileInfo(file).completeBaseName();
        QString targetExt = QFileInfo(file).suffix();
        if (!QFileInfo(file).fileName().contains(QLatin1Char('.')))
            title = QFileInfo(file).fileName();
        // For sample data the mode text is the program's data extension, so only files of that
        // type are renamed. Others in the group keep their name and stay plain copies.
        if (!ext.isEmpty() && ext.compare(modeText, Qt::CaseInsensitive) == 0) {
            // A sample book takes the year of installation as its name.
            job.Mode = 1;
            title = QString::number(m_year ? m_year : KxClock::Today().year());
            targetExt = ext.toLower();
        } else if (modeText == QLatin1String("/2")) {
            job.Mode = 2;
        } else if (modeText == QLatin1String("/3")) {
            // The name must match the title exactly, including letter case. The program's other
            // files become plain copies.
            job.Mode = !programTitle.isEmpty() && QFileInfo(file).fileName() == programTitle ? 3 : 0;
        }
        job.TargetFolder = folder;
        job.Target = folder + title + (targetExt.isEmpty() ? QString() : QLatin1Char('.') + targetExt);
        job.Source = file;
        job.ModeText = modeText;
        job.TypeText = typeText;
        job.VersionText = versionText;
        job.DataExt = dataExt;
        // Whole kilobytes per file: 1500 bytes count as 1 and 700 as 0. Total and progress add up
        // the same rounded values, so they meet at the end.
        job.SizeKB = GetPathSize(file) / 1024;
        m_jobs.append(job);
    }
}

void CInstallQueue::RunInstall()
{
    const QString setup = m_catalogue.GetSetupFolder() + QLatin1Char('/');
    for (CProgramEntry& e : m_catalogue.Entries()) {
        if (e.Selected)
            // The executable is the file named after the program's title.
            CopyFileGroup(setup + e.SourceFolder, m_programFolder + QLatin1Char('/') + e.DisplayName,
                          QStringLiteral("/3"), e.PrgDataType, e.VersionText, e.PrgDataExt, e.PrgTitle);
        // Expanding replaces the list of data files, so it works on a copy and leaves the
        // catalogue's choices as they are. This stands outside the test above: chosen samples are
        // queued even if their program is not.
        CProgramEntry expanded = e;
        expanded.ExpandSelectedDataFiles(m_catalogue.GetSetupFolder());
        for (const CSampleDataFile& f : std::as_const(expanded.DataFiles))
            CopyFileGroup(setup + f.Path, m_dataFolder + QLatin1Char('/') + GetParentPath(f.Path), e.PrgDataExt,
                          e.PrgDataType, e.VersionText, e.PrgDataExt);
    }
    CopyFileGroup(m_uninstallerSource, m_programFolder, QStringLiteral("/2"));
    // Rename the uninstaller's job: it is Setup itself under the name the entry runs.
    if (!m_jobs.isEmpty() && m_jobs.last().Mode == 2)
        m_jobs.last().Target = QueueFolder(m_programFolder) + QStringLiteral("Uninstall");
    // The upgrader lies beside the programs' folders, where the main program looks for it.
    CopyFileGroup(setup + QStringLiteral("VrkUp"), m_programFolder, QStringLiteral("/0"));
    m_hasDownloader = QFileInfo::exists(setup + QStringLiteral("VrkDownLoad"));
    CopyFileGroup(setup + QStringLiteral("VrkDownLoad"), m_programFolder, QStringLiteral("/0"), QString(), QString(),
                  QString(), QString(), true);
    m_totalKB = 0;
    for (const CInstallJob& j : std::as_const(m_jobs))
        m_totalKB += j.SizeKB;
}

bool CInstallQueue::MakeFolder(const QString& folder, CInstallJob& job)
{
    const QString clean = QDir::cleanPath(folder);
    if (QFileInfo(clean).isDir())
        return true;
    // Every missing level is recorded before it is made.
    QStringList missing;
    // For "/opt/v/prog" with only "/opt" present the list becomes "/opt/v", "/opt/v/prog". The
    // outermost comes first because mkdir makes a single level at a time.
    for (QString f = clean; !f.isEmpty() && f != QLatin1String("/") && !QFileInfo::exists(f); f = GetParentPath(f))
        missing.prepend(f);
    for (const QString& f : std::as_const(missing)) {
        // A level inside the program folder is recorded before it is made; the program folder
        // itself, which holds the manifest, right after.
        const bool inside = IsPathUnderFolder(m_programFolder, f) && QDir::cleanPath(f) != m_programFolder;
        // Levels outside the program folder, such as those of a data folder elsewhere, are noted
        // in the job for the undo but not in the manifest.
        if (inside && !m_manifest.Append(CUninstallManifest::KindFolder, f))
            return false;
        if (!QDir().mkdir(f))
            return false;
        // Noted only after success, so that the undo never tries to remove a folder this job did
        // not make.
        job.CreatedFolders.append(f);
        if (QDir::cleanPath(f) == m_programFolder && !m_manifest.Append(CUninstallManifest::KindFolder, f))
            return false;
    }
    return true;
}

bool CInstallQueue::DoJob()
{
    if (!m_started) {
        m_started = true;
        // Taken before the first entry of this run is written; UndoJob restores exactly this state
        // when it gets back to the first job.
        m_manifestBefore = m_manifest.Snapshot();
        static_cast<void>(m_manifest.Load());
    }
    CInstallJob& job = m_jobs[m_current];
    m_currentSource = job.Source;
    m_currentTarget = job.Target;
    const bool ok = [&] {
        // The program folder comes first even for a sample that goes elsewhere, since the manifest
        // lies in it.
        if (!MakeFolder(m_programFolder, job) || !MakeFolder(job.TargetFolder, job))
            return false;
        if (job.Mode == 1) {
            // A sample never replaces a data file: it is named at the end instead.
            const QString existing = QueueExistingDataFile(job.TargetFolder, QFileInfo(job.Target).fileName());
            if (!existing.isEmpty()) {
                job.Kept = true;
                m_kept.append(existing);
                return true;
            }
        } else if (!m_manifest.Append(CUninstallManifest::KindFile, job.Target)) {
            // Recording comes before copying, so a run broken off between the two leaves an entry
            // without a file and not an unlisted file.
            return false;
        }
        const QFileInfo existing(job.Target);
        // exists() follows a link and is false for a broken one, which still occupies the name;
        // hence the second test.
        if (existing.exists() || existing.isSymLink()) {
            if (existing.isDir() && !existing.isSymLink())
                return false;
            // The old file is kept until the run ends, so that the undo can put it back.
            job.Backup = job.Target + QStringLiteral(".setup-old");
            if (!m_manifest.Append(CUninstallManifest::KindFile, job.Backup))
                return false;
            // QFile::rename does not overwrite, so a copy left from an earlier run would make it
            // fail.
            QFile::remove(job.Backup);
            if (!QFile::rename(job.Target, job.Backup)) {
                // No backup was made, and the undo must not try to move one back.
                job.Backup.clear();
                return false;
            }
        }
        // QFile::copy refuses an existing target, which is why the old file had to be moved aside
        // first.
        if (!QFile::copy(job.Source, job.Target))
            return false;
        job.Copied = true;
        // Files from a read-only medium come read-only; the installed ones are the user's.
        QFileDevice::Permissions perms = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                         | QFileDevice::ReadOther;
        if (QFileInfo(job.Source).isExecutable() || job.Mode == 2)
            perms |= QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
        QFile::setPermissions(job.Target, perms);
        return true;
    }();
    if (!ok) {
        KxMessageBox(QStringLiteral("复制文件“%1”失败！").arg(job.Source), MB_OK | MB_ICONHAND);
        // The job counts as begun, so that the undo takes back what it did.
        ++m_current;
        return false;
    }
    // The file is in place from here on. A failed registration is reported, but the job still
    // counts as done and the run continues.
    switch (job.Mode) {
    case 1:
        // A sample that was not placed is skipped, because the file at that name is the user's own
        // data.
        if (job.Copied) {
            CSetupTasks tasks(m_catalogue);
            tasks.ShiftSampleDataYears(job.Target, job.VersionText, m_year);
        }
        break;
    case 2:
        if (!m_manifest.Append(CUninstallManifest::KindUninstaller, job.Target, QStringLiteral("岚衡泰软件")))
            KxMessageBox(QStringLiteral("注册卸载程序失败！"), MB_OK | MB_ICONHAND);
        break;
    case 3: {
        const QString type = job.TypeText.isEmpty() ? QStringLiteral("岚衡泰数据文件") : job.TypeText;
        // The manifest entry comes first; if it cannot be written, the type is not registered at
        // all. Only when both succeed is the flag set that makes the undo remove the type.
        if (!m_manifest.Append(CUninstallManifest::KindType, job.DataExt, job.Target)
            || !RegisterFileType(job.DataExt, type, job.Target, job.VersionText, m_dataFolder))
            KxMessageBox(QStringLiteral("注册数据文件失败！"), MB_OK | MB_ICONHAND);
        else
            job.TypeRegistered = true;
        break;
    }
    default:
        break;
    }
    // A kept sample is counted as well, so that the progress can still reach the total.
    m_doneKB += job.SizeKB;
    job.Counted = true;
    ++m_current;
    return true;
}

// Takes back the job before m_current, in roughly the reverse order of DoJob. It also copes with a
// job that stopped half-way, as each part is undone only if its note says it happened.
void CInstallQueue::UndoJob()
{
    --m_current;
    CInstallJob& job = m_jobs[m_current];
    m_currentSource = job.Source;
    m_currentTarget = job.Target;
    if (job.TypeRegistered) {
        if (!UnregisterFileType(job.DataExt, job.Target, job.VersionText))
            qWarning("a data-file type could not be removed");
        job.TypeRegistered = false;
    }
    if (job.Copied) {
        // Some platforms refuse to delete a read-only file, so the write right is added first.
        QFile::setPermissions(job.Target, QFile::permissions(job.Target) | QFileDevice::WriteOwner);
        QFile::remove(job.Target);
        job.Copied = false;
    }
    // Must follow the removal above, since the rename needs the name to be free. It also restores
    // the old file when the copy itself failed.
    if (!job.Backup.isEmpty() && QFile::rename(job.Backup, job.Target))
        job.Backup.clear();
    // Back at the start the manifest is as it was before the run (none for a first run), so
    // that the program folder it lies in can go.
    if (m_current == 0 && !m_manifest.Restore(m_manifestBefore))
        qWarning("the uninstall manifest could not be put back");
    // Innermost first, because rmdir removes only empty folders. One that has since received other
    // files stays.
    for (qsizetype i = job.CreatedFolders.size() - 1; i >= 0; --i)
        QDir().rmdir(job.CreatedFolders[i]);
    job.CreatedFolders.clear();
    // Jobs are undone in reverse order, so the last name in the list is the one this job added.
    if (job.Kept)
        m_kept.removeLast();
    job.Kept = false;
    if (job.Counted)
        m_doneKB -= job.SizeKB;
    job.Counted = false;
}

CInstallQueue::State CInstallQueue::Step()
{
    // Tested before the end of the list, so a cancel after the last job still undoes everything.
    // Cancelled after two jobs, the next calls give Undoing and then Ended.
    if (m_cancel || m_failed) {
        if (m_current > 0) {
            UndoJob();
            return m_current > 0 ? State::Undoing : State::Ended;
        }
        return State::Ended;
    }
    // The last job itself still reports Copying; the end is seen only by the following call.
    if (m_current >= int(m_jobs.size()))
        return State::Ended;
    if (!DoJob()) {
        m_failed = true;
        return State::Undoing;
    }
    return State::Copying;
}

bool CInstallQueue::EndRun()
{
    // An empty queue does not count as an installation. After a cancel or failure the backups are
    // left alone, as removing them is right only once no undo can follow.
    const bool installed = !m_cancel && !m_failed && m_current == int(m_jobs.size()) && !m_jobs.isEmpty();
    if (installed)
        for (CInstallJob& j : m_jobs)
            if (!j.Backup.isEmpty() && QFile::remove(j.Backup))
                j.Backup.clear();
    return installed;
}
