#pragma once
// The folder and text files of a standard-interface set: where a set may be written and read,
// how its texts are made safe for one record per line, and the temporary folder a set is
// built in before it is moved into the chosen one.

#include <QString>
#include <QStringList>

#include <memory>

class QFile;
class QTemporaryDir;

// A text as a field of a data line: a TAB, CR or LF becomes a blank, and in a quoted field a
// double quote becomes "＂", so that no text breaks its record.
QString ExchangeCleanText(const QString& text, bool quoted);
// The folder (first line, absolute and existing) and encoding (second line, blank 0) of a
// writer's text; FALSE when the folder is not usable.
bool ParseExchangeTarget(const QString& text, QString* folder, int* encoding);
// A file name read from a description, as a plain name inside `folder`; empty when it is not
// a plain name (a separator, "..", a drive) and so could leave the folder.
QString ExchangeFilePath(const QString& folder, const QString& name);

// The files of one set, written into a temporary folder inside the target and moved in only
// when all were written; a set left unfinished is removed with the temporary folder.
class CExchangeFolder
{
public:
    CExchangeFolder(const QString& folder, bool utf16);
    ~CExchangeFolder();
    bool IsValid() const;
    // Writes the whole file; FALSE after showing `failMessage` (none when empty).
    bool Write(const QString& name, const QStringList& lines, const QString& failMessage, bool keepLast = false);
    // A file written line by line: Open, Append, Close.
    bool Open(const QString& name, const QString& failMessage);
    bool Append(const QString& line);
    bool Close();
    // Shows the message and gives FALSE.
    bool Fail(const QString& message);
    // Moves every written file into the folder, `last` after all others; on a failure the
    // files already moved are taken back and replaced ones restored.
    bool MoveIn(const QString& last);

private:
    QByteArray Encode(const QString& text) const;

    QString m_folder;
    bool m_utf16;
    std::unique_ptr<QTemporaryDir> m_temp;
    std::unique_ptr<QFile> m_file;
    QByteArray m_buffer;
    QStringList m_names;
};

class CKxDatabase;
// Reads a set (10 the electronic book, 11 the account set) into the open year; `target` is the
// set's folder, a line feed and the description text.
bool ImportStandardSet(CKxDatabase* db, int standard, const QString& target);
