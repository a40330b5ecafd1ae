#pragma once
// An installed program beside its upgrader, a key pair, and signed archives of a new version.

#include "TestArchive.h"
#include "UpgradeArguments.h"

#include <QByteArray>
#include <QMap>
#include <QString>

class UpgradeFixtureData
{
public:
    UpgradeFixtureData();

    QString Parent;        // the folder above the program folder
    QString ProgramFolder; // Parent + "/总账(A6.5版)"
    CUpgradeArguments Args;
    QByteArray PublicKey;
    QByteArray SecretKey;

    // The new version's archive: "Tavq" and "lib/libkx.so" changed, "new-only" added.
    static QList<TestArchiveEntry> NewVersion();
    // Every file and folder below `folder` with its bytes (folders: "<dir>").
    static QMap<QString, QByteArray> Snapshot(const QString& folder);
    QByteArray Sign(const QByteArray& archive, const QString& versionName) const;
    static void WriteFile(const QString& path, const QByteArray& bytes);
    // The names in Parent that are upgrade stages.
    QStringList Stages() const;
};
