#pragma once
// Importing the records of a coded table from a tab-separated text file: reading the file,
// mapping its columns to the table's columns, and the import at a position (the working
// record's parent value), with generated codes or with the file's own codes relative to the
// position. The import dialog of the window layer keeps the mapping row and calls these.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class CKxDatabase;
class CKxTab;

class CKxTextImport
{
public:
    // The target columns of the working record's table (CKxTab::CollectNames); the mapping
    // starts empty. FALSE when there is none.
    bool FillCaptions(CKxDatabase* db, CKxTab& working, int variant, int option);
    // Reads a file (GBK or UTF-16 with its mark); FALSE after a message when it is missing,
    // unreadable, ragged or empty.
    bool ReadFile(const QString& path);
    // The same on a text already read.
    bool ParseText(const QString& text);
    // The mapping row first shown: file column i to caption i when the first file column is
    // digits only, else to caption i + 1; empty texts past the captions.
    QStringList DefaultHeadings() const;
    // Builds the mapping from the heading of each file column and checks it; FALSE after a
    // message (or a declined question).
    bool CheckMapping(const QStringList& headings);
    bool IsDigitColumn(int column) const;
    bool HasEmptyCell(int column) const;

    // The import; FALSE when it stopped before anything was written. `backup` makes the forced
    // backup of the data file (none when empty). Afterwards the working record's code holds
    // the inserted codes joined by ";", and FailedCount() the rows that were not inserted.
    [[nodiscard]] bool Import(CKxDatabase* db, CKxTab& working, int variant, int option, const std::function<bool()>& backup);
    int FailedCount() const { return m_failed; }
    // The records that were at the position and could not be deleted or put back.
    int UnsettledCount() const { return m_unsettled; }

    // Parent code of each code of the list: the nearest earlier code that is a prefix of every
    // code after it up to this one; empty for none.
    static QStringList ComputeParents(const QStringList& codes);

    QString m_sourcePath;
    QStringList m_captions;
    QList<int> m_ids;
    QList<int> m_required;
    QList<int> m_mapping;
    QList<QStringList> m_rows;
    int m_columns = 0;

private:
    int m_failed = 0;
    int m_unsettled = 0;
};
