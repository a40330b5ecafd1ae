#pragma once
// The backup archive of a data file: a header that describes the data file and every user
// table with its rows as typed values, independent of the back end (values are written by
// column type and read back by column name). See KxArchive.h for the encoding.
//
// Header: text "<signature>/<identity code>", text database name, int32 product number,
// int32 year, text unit name, text operator "name(code)", text backup time, int32 table
// count. Each table: text "NAME(col,col,...)" with the integer, decimal, text and binary
// columns in that order, int32 column count, int32 integer, decimal and text counts, int32
// row count, then the rows (int32, double, text, and int32 count plus bytes per binary).
//
//   CKxMDBBak bak(db);
//   bak.SaveToFile(path);                     // backup
//   if (bak.RestoreFromFile(path, 0) && bak.RestoreFromFile(path, 1))
//       ... show bak.UnitName, bak.Year ...
//   bak.RestoreFromFile(path, 2);             // restore
//
// A backup reads the data file in one snapshot, so it is consistent while others write.
// A restore reads the whole archive into a new database first and replaces the data file
// only when all of it was read; a damaged or crafted archive leaves the data file as it was.
// A data file is replaced only while nobody else has it open; a server database is emptied,
// re-created and filled in one transaction, so that it is never without its data.
// Table and column names from an archive are used only when they name a table and column
// of the re-created schema.

#include <QString>
#include <QStringList>

class CKxArchive;
class CKxDatabase;
class QIODevice;

class CKxMDBBak
{
public:
    // Modes of ReadArchive.
    enum { ModeRecognise = 0, ModeHeader = 1, ModeRestore = 2 };

    CKxMDBBak();
    // Fills the members for writing from the data file and the application's operator.
    explicit CKxMDBBak(CKxDatabase* db);
    virtual ~CKxMDBBak();

    QString Signature;
    QString FileSignature;
    QString DatabaseName;
    int ProductNumber = 0;
    int Year = 0;
    QString UnitName;
    QString OperatorText;
    QString BackupTime;
    QString IdentityCode;
    QString FileIdentityCode;
    CKxDatabase* Database = nullptr;

    // Writes the archive into a new file; TRUE when every table was written. A failed backup
    // leaves no file behind.
    [[nodiscard]] bool SaveToFile(const QString& path);
    // Mode 0 recognises the file by its signature, 1 reads the header, 2 restores the data
    // file from it. An empty file is not read (TRUE).
    [[nodiscard]] bool RestoreFromFile(const QString& path, int mode);

    [[nodiscard]] bool WriteArchive(CKxArchive& ar);
    [[nodiscard]] bool WriteTable(const QString& table, CKxArchive& ar);
    // Mode 0 needs the device; the others read through `ar`.
    [[nodiscard]] bool ReadArchive(int mode, CKxArchive& ar, QIODevice* device = nullptr);
    // Every user table of the data file, SysTab, SysCsTab and KxReportSQL first; not the
    // books' period sums (CwBookSum<n>), which are built from the lines.
    int GetTableList(QStringList& tables);
    // Reads `tableCount` tables of the archive into the tables of `target`, in one
    // transaction of `target`; FALSE (nothing kept) when the archive is damaged or a write
    // failed.
    [[nodiscard]] bool ReadTables(CKxArchive& ar, int tableCount, CKxDatabase* target);

    // The nine signature bytes.
    static QString MakeSignature();

private:
    // Reads one table of the archive into `target`; FALSE when the archive is damaged.
    bool RestoreTable(CKxArchive& ar, CKxDatabase* target);
    // Reads the archive's tables into a new database and puts it in place of the data file.
    bool RestoreIntoNewDatabase(CKxArchive& ar, int tableCount);

    // The database the backup reads (a snapshot connection, or Database itself).
    CKxDatabase* m_reader = nullptr;
};
