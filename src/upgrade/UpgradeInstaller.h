#pragma once
// Puts a downloaded version in place. Everything happens in a private stage beside the
// program folder: the archive is checked against its signature, unpacked, merged with the
// current files into a complete new folder, and only then swapped in whole. Any failure
// before the swap leaves the installed program as it was.

#include "UpgradeArguments.h"

#include <QByteArray>
#include <QString>

#include <functional>

class CUpgradeInstaller
{
public:
    CUpgradeInstaller(const CUpgradeArguments& args, const QByteArray& publicKey);
    ~CUpgradeInstaller();

    // Makes the stage (mode 0700) in the folder above the program folder; first puts back a
    // program folder that a run cut short left aside, and removes that run's stage. FALSE when
    // the folder above cannot be written.
    [[nodiscard]] bool MakeStage(QString* reason);
    const QString& StageFolder() const { return m_stage; }
    // Where the download goes: "<title>.rar" in the stage.
    QString ArchivePath() const;
    // Removes the stage and all it holds (the archive too).
    void RemoveStage();

    // Called after the archive was checked and unpacked and before any file of the program
    // changes: closes the running main program; FALSE (with a reason) stops the upgrade.
    std::function<bool(QString* reason)> CloseRunningProgram;
    // Called at named steps ("unpacking" after each file, "unpacked", "staged", "swapping"
    // between the two moves of a swap without the exchange); for the fault tests.
    std::function<void(const char* step)> StepHook;

    // Free upgrade: the program folder becomes its current files plus the archive's, in one
    // swap. `signature` is the archive's detached signature.
    [[nodiscard]] bool InstallFree(const QString& versionName, const QByteArray& signature, QString* reason);
    // Paid upgrade: the folder PaidFolderName(versionName) beside the program folder (an
    // existing one keeps its files and takes the archive's over them) with its menu and
    // desktop entries, all recorded in the uninstall manifest of the folder above.
    [[nodiscard]] bool InstallPaid(const QString& versionName, const QByteArray& signature, QString* newFolder,
                                   QString* reason);

    // Limits of the unpacking; the tests make them small.
    qint64 MaxArchiveBytes = qint64(4) << 30;
    // False swaps with two moves even where the exchange works (the fault tests).
    bool AllowExchange = true;

    static QString StagePrefix(const QString& programFolder);

private:
    bool Prepare(const QString& versionName, const QByteArray& signature, const QString& currentFolder,
                 QString* reason);
    void Step(const char* name) const;

    CUpgradeArguments m_args;
    QByteArray m_publicKey;
    QString m_stage;
};
