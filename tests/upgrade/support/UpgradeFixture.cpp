/*
 * Lays out a small installed program in a temporary folder and makes the key pair that signs its
 * upgrades. The constructor leaves the folders, the arguments and both keys ready; tests then sign
 * archives with the secret key, hand the public key to the code under test, and compare snapshots
 * of the folder taken before and after an upgrade.
 */
#include "UpgradeFixture.h"

#include "KxTestEnv.h"
#include "UpgradeInstaller.h"
#include "UpgradeSignature.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

UpgradeFixtureData::UpgradeFixtureData()
{
    Parent = KxTest::TempPath(QStringLiteral("opt"));
    ProgramFolder = Parent + QStringLiteral("/总账(A6.5版)");
    // WriteFile makes the missing folders, so this first call also creates the program folder.
    WriteFile(ProgramFolder + QStringLiteral("/Tavq"), "old program");
    WriteFile(ProgramFolder + QStringLiteral("/lib/libkx.so"), "old library");
    WriteFile(ProgramFolder + QStringLiteral("/keep.ini"), "kept");
    (void)Args.Parse(QStringLiteral("\n") + ProgramFolder + QStringLiteral("\nTavq\n总账\nA\n6.5\nA6.5\n3\n3"));
    if (!CUpgradeSignature::MakeKeyPair(&PublicKey, &SecretKey))
        qFatal("no key pair");
}

QList<TestArchiveEntry> UpgradeFixtureData::NewVersion()
{
    return {{QStringLiteral("Tavq"), QByteArray("new program")},
            {QStringLiteral("lib/libkx.so"), QByteArray("new library")},
            {QStringLiteral("new-only"), QByteArray("added")}};
}

QMap<QString, QByteArray> UpgradeFixtureData::Snapshot(const QString& folder)
{
    QMap<QString, QByteArray> out;
    // Hidden and system entries are listed too, so a leftover dot file or a broken link also shows
    // up as a difference between two snapshots.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = QDir(folder).relativeFilePath(path);
        if (QFileInfo(path).isDir()) {
            out.insert(rel, "<dir>");
        } else {
            QFile f(path);
            out.insert(rel, f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>"));
        }
    }
    return out;
}

QByteArray UpgradeFixtureData::Sign(const QByteArray& archive, const QString& versionName) const
{
    // The signed header holds the program title and the version name, so a signature made for 6.5
    // does not fit the same bytes offered as 7.0.
    return CUpgradeSignature::Sign(CUpgradeSignature::ArchiveHeader(Args.ProgramTitle, versionName), archive, SecretKey);
}

void UpgradeFixtureData::WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write a test file");
}

QStringList UpgradeFixtureData::Stages() const
{
    // The prefix comes from the installer itself, so the search follows its naming of stages.
    return QDir(Parent).entryList({CUpgradeInstaller::StagePrefix(ProgramFolder) + QStringLiteral("*")},
                                  QDir::AllEntries | QDir::Hidden);
}
