#pragma once
// The record of an installation, kept in its program folder: every file, folder, desktop entry
// and data-file type that Setup (or a later upgrade) placed, one line each, appended and
// flushed before the thing is made, so that an installation cut short still lists all it left.
// The uninstaller removes exactly those, and folders only when they are empty; data files and
// settings are never in it.

#include <QList>
#include <QString>
#include <QStringList>

class CUninstallManifest
{
public:
    enum Kind : char {
        KindFile = 'F',    // a file in the program folder
        KindFolder = 'D',  // a folder the installation made
        KindEntry = 'E',   // a desktop or menu entry, or a menu file
        KindType = 'T',    // a data-file type: extension, tab, program
        KindUninstaller = 'U', // the uninstaller and its display name: path, tab, name
    };
    struct Record
    {
        char kind = 0;
        QString path;
        QString extra;
    };

    // The manifest of the program folder `programFolder`.
    explicit CUninstallManifest(const QString& programFolder);
    static QString FileName();
    QString GetPath() const;
    const QString& GetProgramFolder() const { return m_folder; }

    // Reads the records; an absent manifest has none. FALSE when it exists but cannot be read.
    bool Load();
    const QList<Record>& Records() const { return m_records; }
    // Appends one record to the file and flushes it to the disk.
    [[nodiscard]] bool Append(char kind, const QString& path, const QString& extra = QString());
    // The file's bytes, and their return after a rolled-back run (empty: no manifest).
    QByteArray Snapshot() const;
    [[nodiscard]] bool Restore(const QByteArray& snapshot);

    // Removes what the records name: files inside the program folder, entries of the desktop,
    // types, then the recorded folders that are empty (deepest first), the manifest and the
    // program folder when nothing else is left. `left` receives what could not be removed.
    bool Uninstall(QStringList* left = nullptr);

private:
    QString m_folder;
    QList<Record> m_records;
};
