#pragma once
// External units' auxiliary-ledger data of a book: the report file a book writes for others,
// the reported rows (JC '1', K4 the unit's code) that report files and units' data files bring
// in, their deletion, and the backups of the units' own data files. Every operation checks the
// ledger right "33" itself; writes to the book run in one transaction under the write lock.
//
// A report file is a data file (kind 0) holding SysTab, CWPRG11, CWPRG10, CWPRG20, CWBOOK1,
// CWBOOK2 and the empty CWDIR1, CWDIR2 and CERCLS. It is built under a temporary name in the
// target folder and takes its final name only when complete.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class CKxDatabase;
class CCwPrj;

// A unit and the file found for it.
struct CUnitReportFile
{
    QString code;   // the unit's code in CWPRG11 ("9" and its own code)
    QString name;
    QString path;
    QString title;  // the file name without extension
    QString period; // six digits, or empty
};

class CUnitReportData
{
public:
    // `book`: 1 or 2, the ledger kind whose dialog runs; it is the module of the right and the
    // log.
    CUnitReportData(CKxDatabase* db, int book);

    // FALSE without the right "33", the reason in `message`.
    bool CheckRight(QString* message) const;
    // The refusal when the external units could not be read, with the database's error.
    QString UnreadableUnitsText() const;

    // "<folder>/<book name><month>.ckrpt".
    QString GetReportFilePath(const QString& folder, const QString& month) const;
    // Writes the book's report file of `month` (yyyymm) for the current unit at `path`. An
    // existing file is replaced only with `replace`; a folder of that name refuses. The book's
    // unreviewed or unbalanced data up to the month refuse before anything is written.
    [[nodiscard]] bool WriteReportFile(const QString& path, const QString& month, bool replace, QString* message);

    // Opens a report file or a unit's data file (kind 0) read-only into `target`; FALSE, the
    // file closed, when it cannot be opened or does not hold the tables the import reads.
    static bool OpenReportFile(CKxDatabase* target, const QString& path);
    // Whether `db` holds SysTab with PY and, for `book`, CwPrg<book>0, CWPRG11 and CwBook<book>
    // with every column the receiving book `reference` has in them. `ok` FALSE when a
    // catalogue could not be read.
    static bool HasUnitTables(CKxDatabase* db, int book, CKxDatabase* reference, bool* ok = nullptr);

    // The external units (leaf items below "9" of the current unit) whose codes are listed, in
    // the list's order, `path` their set address; codes not found are left out.
    // `ok` FALSE when the units could not be read.
    QList<CUnitReportFile> LoadUnits(const QStringList& codes, bool* ok = nullptr) const;
    // The batch's files: for every external unit, of the "*.ckrpt" files in `folder` (name
    // order) that hold the tables and whose SysTab's highest AN is the unit's own code, the one
    // with the greatest six-digit period (none counts lowest; the first of equals). Files named
    // for a year before the book's or after the next are passed over.
    QList<CUnitReportFile> FindReportFiles(const QString& folder, bool* ok = nullptr) const;

    // Takes over the unit's rows from its opened file for books 1 and 2 (those the file holds),
    // up to `month` (empty: all), and logs it with `logMonth` (empty: the batch's note). FALSE
    // with the reasons in `message`.
    [[nodiscard]] bool ImportUnit(const CUnitReportFile& unit, const QString& month, CKxDatabase* unitDb,
                                  const QString& logMonth, QString* message);
    // The units' data files at their set addresses, with the month.
    void ImportFromAddresses(const QStringList& codes, const QString& month, QStringList* done, QStringList* failed,
                             QString* messages);
    // The files found by FindReportFiles, with every period.
    void ImportFiles(const QList<CUnitReportFile>& files, QStringList* done, QStringList* failed, QString* messages);
    // One chosen file into the one unit `code` (a leaf); a ".vuz" file up to the month, a
    // report file whole.
    [[nodiscard]] bool ImportFile(const QString& code, const QString& path, const QString& month, QString* message);

    // Deletes the reported rows of the units (and the codes below them) of `period` (a year, a
    // month, empty: all) within the current unit, in one transaction.
    [[nodiscard]] bool DeleteReportedRows(const QString& period, const QStringList& codes, QString* message);

    // Backs up the units' data files into `folder`; restores each from its newest backup
    // there after saving its current content into `saveFolder`. FALSE, nothing done, when
    // refused (the right, the unit, the units unreadable), the reason in `message`.
    [[nodiscard]] bool BackupUnits(const QStringList& codes, const QString& folder, QStringList* done,
                                   QStringList* failed, QString* message);
    [[nodiscard]] bool RestoreUnits(const QStringList& codes, const QString& folder, const QString& saveFolder,
                                    QStringList* done, QStringList* failed, QString* message);

    // Tests stop a report file's writing: called with each table's name once it is copied.
    static std::function<void(const QString&)>& CopyHook();

    // The two lists of processed and failed units, names two to a line, at most 50 in all.
    static QString FormatResultReport(const QStringList& done, const QStringList& failed);
    // "数据导入完毕！" when nothing failed, else the two lists.
    static QString FormatImportReport(const QStringList& done, const QStringList& failed);

private:
    bool Refuse(const QString& text, QString* message) const;
    bool CheckLeafUnit(QString* message) const;
    // Every external unit of the current unit, in code order; none with `ok` FALSE when they
    // could not be read.
    QList<CUnitReportFile> LoadAllUnits(bool* ok) const;
    // The right, a leaf current unit and the listed units read; FALSE with the reason.
    bool LoadUnitsToWork(const QStringList& codes, QList<CUnitReportFile>* units, QString* message) const;

    CKxDatabase* m_db;
    int m_book;
};
