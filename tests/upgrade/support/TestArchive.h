#pragma once
// Archives written for the upgrader's tests: plain files, folders, links and devices.

#include <QByteArray>
#include <QList>
#include <QString>

struct TestArchiveEntry
{
    enum Kind { File, Folder, SymLink, HardLink, Device };
    TestArchiveEntry(const QString& p, const QByteArray& d = QByteArray(), Kind k = File, const QString& link = QString())
        : path(p), data(d), kind(k), linkTarget(link)
    {
    }
    QString path;
    QByteArray data;  // a file's bytes
    Kind kind = File;
    QString linkTarget;
};

// A zip (or, with `tar`, a ustar) archive of the entries; empty on failure.
QByteArray MakeTestArchive(const QList<TestArchiveEntry>& entries, bool tar = false);
