#pragma once
// A desktop product's data file opened read-only. A file of the desktop-database format is
// copied by the reader program (KxMdbRead, a child process, so that a file the library cannot
// take crashes only that) into a SQLite file in a temporary folder that lives as long as this
// object; a SQLite file of the same tables is opened as it is. Any other file, a symbolic
// link, a missing file or a reader that fails or runs past its time limit opens nothing.

#include "KxDatabase.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

class CForeignDesktopSource
{
public:
    enum Format { FormatNone = 0, FormatSqlite = 1, FormatDesktop = 2 };

    // `kind` is the product's CForeignAccountSet::Kind: it names the tables copied.
    explicit CForeignDesktopSource(int kind);
    ~CForeignDesktopSource();

    [[nodiscard]] bool Open(const QString& path);
    CKxDatabase* Database() { return m_db.get(); }

    // The format of a file by its header; a symbolic link or anything but a regular file is none.
    static Format FileFormat(const QString& path);
    // The tables the converters of `kind` read.
    static QStringList TableNames(int kind);
    // The reader program: KxMdbRead beside the running program unless set (tests set it).
    static QString ReaderProgram();
    static void SetReaderProgram(const QString& program);
    // How long the reader may take before it is ended and the file counts as unreadable
    // (ten minutes unless set; 0 or less sets it back).
    static void SetReaderTimeLimit(int milliseconds);

private:
    int m_nKind;
    std::unique_ptr<QTemporaryDir> m_copyDir;
    std::unique_ptr<CKxDatabase> m_db;
};
