/*
 * Installs a downloaded archive by building a complete program folder in a stage directory and
 * then moving it into place. The caller runs MakeStage, stores the archive at ArchivePath and
 * calls InstallFree or InstallPaid. Both go through Prepare, which verifies, unpacks, closes the
 * running program and merges old and new files into the stage's "new" folder. The stage path is
 * the state these steps share; it is empty while no stage exists, and a finished install or the
 * destructor removes the stage.
 */
#include "UpgradeInstaller.h"

#include "ArchiveUnpacker.h"
#include "FolderSwap.h"
#include "KxPath.h"
#include "SetupTasks.h"
#include "UninstallManifest.h"
#include "UpgradeSignature.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cstdlib>
#include <sys/stat.h>

namespace {

// cleanPath drops a trailing slash first; otherwise "/opt/app/" would give "/opt/app" instead of
// "/opt".
QString Parent(const QString& folder)
{
    return QFileInfo(QDir::cleanPath(folder)).absolutePath();
}

QString NewFolder(const QString& stage)
{
    return stage + QStringLiteral("/new");
}

} // namespace

CUpgradeInstaller::CUpgradeInstaller(const CUpgradeArguments& args, const QByteArray& publicKey)
    : m_args(args), m_publicKey(publicKey)
{
    m_args.ProgramFolder = QDir::cleanPath(m_args.ProgramFolder);
}

CUpgradeInstaller::~CUpgradeInstaller()
{
    RemoveStage();
}

// For "/opt/app" this gives ".app.upgrade-". MakeStage uses the same prefix to create its folder
// and to find the stages of earlier runs, so both must keep using this method.
QString CUpgradeInstaller::StagePrefix(const QString& programFolder)
{
    return QStringLiteral(".") + QFileInfo(QDir::cleanPath(programFolder)).fileName() + QStringLiteral(".upgrade-");
}

bool CUpgradeInstaller::MakeStage(QString* reason)
{
    RemoveStage();
    const QString parent = Parent(m_args.ProgramFolder);
    const QString prefix = StagePrefix(m_args.ProgramFolder);
    // A run cut short between the two renames of a swap left the program folder aside.
    const QStringList old = QDir(parent).entryList({prefix + QStringLiteral("*")}, QDir::Dirs | QDir::Hidden | QDir::NoSymLinks);
    for (const QString& name : old) {
        const QString stage = parent + QLatin1Char('/') + name;
        // Recovery runs before the delete, and a failure returns with the old stage still on disk,
        // so whatever it holds is not lost.
        if (!RecoverSwap(m_args.ProgramFolder, NewFolder(stage))) {
            if (reason)
                *reason = QStringLiteral("程序文件夹不存在：") + m_args.ProgramFolder;
            return false;
        }
        if (!DeleteFolderTree(stage))
            qWarning("an old upgrade stage could not be removed");
    }
    // mkdtemp replaces the six X in place and creates the folder, so templ holds the real path
    // afterwards. Lying in the parent folder, the stage normally shares a file system with the
    // program folder, which rename requires.
    QByteArray templ = QFile::encodeName(parent + QLatin1Char('/') + prefix + QStringLiteral("XXXXXX"));
    if (!::mkdtemp(templ.data())) {
        if (reason)
            *reason = QStringLiteral("程序文件夹所在的文件夹不可写：") + parent;
        return false;
    }
    m_stage = QFile::decodeName(templ);
    return true;
}

QString CUpgradeInstaller::ArchivePath() const
{
    return m_stage + QLatin1Char('/') + m_args.ProgramTitle + QStringLiteral(".rar");
}

void CUpgradeInstaller::RemoveStage()
{
    // An empty path means no stage, so repeated calls, and the destructor after a finished
    // install, do nothing.
    if (m_stage.isEmpty())
        return;
    if (!DeleteFolderTree(m_stage))
        qWarning("the upgrade stage could not be removed");
    // Cleared even when the deletion failed; the next MakeStage finds the leftover by its prefix.
    m_stage.clear();
}

void CUpgradeInstaller::Step(const char* name) const
{
    if (StepHook)
        StepHook(name);
}

bool CUpgradeInstaller::Prepare(const QString& versionName, const QByteArray& signature, const QString& currentFolder,
                                QString* reason)
{
    auto fail = [&](const QString& why) {
        if (reason)
            *reason = why;
        return false;
    };
    if (m_stage.isEmpty())
        return fail(QStringLiteral("没有工作文件夹"));
    const QString archive = ArchivePath();
    // This check does not rely on the caller having verified the file. versionName must be exactly
    // the text that was signed, or the header differs and the check fails.
    if (!CUpgradeSignature::VerifyFile(CUpgradeSignature::ArchiveHeader(m_args.ProgramTitle, versionName), archive,
                                       signature, m_publicKey))
        return fail(QStringLiteral("软件包的签名不对"));
    const QString unpacked = m_stage + QStringLiteral("/unpacked");
    if (!QDir().mkdir(unpacked))
        return fail(QStringLiteral("无法建立工作文件夹"));
    CArchiveUnpacker unpacker;
    unpacker.MaxTotalBytes = MaxArchiveBytes;
    if (StepHook)
        unpacker.FileHook = [this](const QString&) { Step("unpacking"); };
    QString why;
    if (!unpacker.Unpack(archive, unpacked, &why))
        return fail(why);
    Step("unpacked");
    // Closing comes before the copy, so files the program still writes while it exits are in the
    // copied set. An unset callback skips the step.
    if (CloseRunningProgram && !CloseRunningProgram(&why))
        return fail(why);
    const QString fresh = NewFolder(m_stage);
    if (!currentFolder.isEmpty() && QFileInfo(currentFolder).isDir()) {
        // The old files are copied first and the archive's second; the reverse order would put old
        // files over new ones.
        if (!CopyFolderTree(currentFolder, fresh))
            return fail(QStringLiteral("无法复制现有的程序文件"));
        struct stat st;
        // The staged folder itself takes the place of the current one, so it needs the same mode;
        // 07777 carries the setuid, setgid and sticky bits along with the permissions.
        if (::stat(QFile::encodeName(currentFolder).constData(), &st) == 0)
            (void)::chmod(QFile::encodeName(fresh).constData(), st.st_mode & 07777);
    } else if (!QDir().mkdir(fresh)) {
        return fail(QStringLiteral("无法建立工作文件夹"));
    } else {
        (void)::chmod(QFile::encodeName(fresh).constData(), 0755);
    }
    if (!CopyFolderTree(unpacked, fresh))
        return fail(QStringLiteral("无法复制新的程序文件"));
    Step("staged");
    return true;
}

bool CUpgradeInstaller::InstallFree(const QString& versionName, const QByteArray& signature, QString* reason)
{
    if (!Prepare(versionName, signature, m_args.ProgramFolder, reason))
        return false;
    QString why;
    if (!SwapFolders(m_args.ProgramFolder, NewFolder(m_stage), &why, AllowExchange, [this]() { Step("swapping"); })) {
        if (reason)
            *reason = QStringLiteral("无法替换程序文件夹：") + why;
        return false;
    }
    Step("swapped");
    RemoveStage();
    return true;
}

bool CUpgradeInstaller::InstallPaid(const QString& versionName, const QByteArray& signature, QString* newFolder,
                                    QString* reason)
{
    const QString parent = Parent(m_args.ProgramFolder);
    const QString name = m_args.PaidFolderName(versionName);
    const QString target = parent + QLatin1Char('/') + name;
    // Set before any work, so the caller has the target path even when the install fails.
    if (newFolder)
        *newFolder = target;
    // QFileInfo keeps what it first read, so the later exists() tests agree with this one even
    // though Prepare runs in between.
    const QFileInfo existing(target);
    // isDir follows symbolic links, so a link to a folder needs its own test.
    if (existing.exists() && (!existing.isDir() || existing.isSymLink())) {
        if (reason)
            *reason = QStringLiteral("已有同名的文件：") + target;
        return false;
    }
    // An existing target is the base of the merge; an empty path makes Prepare start from an empty
    // folder that receives only the archive's files.
    if (!Prepare(versionName, signature, existing.exists() ? target : QString(), reason))
        return false;
    const QString fresh = NewFolder(m_stage);
    CUninstallManifest manifest(parent);
    if (!manifest.Load()) {
        if (reason)
            *reason = QStringLiteral("无法读取卸载记录");
        return false;
    }
    // Recorded before anything is put in place, as the installer does.
    bool recorded = existing.exists() || manifest.Append(CUninstallManifest::KindFolder, target);
    // The staged folder is listed, but each path is recorded as it will be after the move:
    // "new/bin/x" in the stage becomes "bin/x" under target. QDir::System also brings in links
    // whose target is missing.
    QDirIterator it(fresh, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (recorded && it.hasNext()) {
        const QString path = it.next();
        const QString rel = QDir(fresh).relativeFilePath(path);
        const QFileInfo fi(path);
        // A link to a folder is recorded as a file; the iterator does not enter it, so nothing
        // behind it gets a record.
        const char kind = fi.isDir() && !fi.isSymLink() ? CUninstallManifest::KindFolder : CUninstallManifest::KindFile;
        recorded = manifest.Append(kind, target + QLatin1Char('/') + rel);
    }
    if (!recorded) {
        if (reason)
            *reason = QStringLiteral("无法写入卸载记录");
        return false;
    }
    QString why;
    if (existing.exists()) {
        if (!SwapFolders(target, fresh, &why, AllowExchange, [this]() { Step("swapping"); })) {
            if (reason)
                *reason = QStringLiteral("无法替换程序文件夹：") + why;
            return false;
        }
    } else if (::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(target).constData()) != 0) {
        if (reason)
            *reason = QStringLiteral("无法建立程序文件夹：") + target;
        return false;
    }
    Step("swapped");
    RemoveStage();
    const QString exe = target + QLatin1Char('/') + m_args.ProgramTitle;
    // The program files are already in place here, so missing entries only cause a warning and the
    // upgrade still counts as done.
    if (!CSetupTasks::CreateProgramEntries(exe, name, QString(), &manifest))
        qWarning("the new version's entries could not all be written");
    return true;
}
