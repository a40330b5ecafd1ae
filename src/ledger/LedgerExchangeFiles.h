#pragma once
// The folder and text files of a standard-interface set: where a set may be written and read,
// how its texts are made safe for one record per line, and the temporary folder a set is
// built in before it is moved into the chosen one.

#include <QString>
#include <QStringList>

#include <QList>
#include <QMap>

#include <functional>
#include <future>
#include <memory>

class QFile;
class QTemporaryDir;

// A text as a field of a data line: a TAB, CR or LF becomes a blank, and in a quoted field a
// double quote becomes "＂", so that no text breaks its record.
QString ExchangeCleanText(const QString& text, bool quoted);
// The same, appended to `out`.
void AppendExchangeText(QString& out, QStringView text, bool quoted);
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
    // A file written line by line: Open, Append (or fields appended to Text() and EndLine),
    // Close. Lines are encoded and written in large blocks.
    bool Open(const QString& name, const QString& failMessage);
    bool Append(const QString& line);
    // The text not yet written; the line being made is its end.
    QString& Text() { return m_text; }
    // Ends the line being made with CR LF.
    bool EndLine();
    bool Close();
    // Shows the message and gives FALSE.
    bool Fail(const QString& message);
    // Moves every written file into the folder, `last` after all others; on a failure the
    // files already moved are taken back and replaced ones restored.
    bool MoveIn(const QString& last);

private:
    QByteArray Encode(const QString& text) const;
    // Hands the pending text to be encoded and written while the next block is made; with
    // `all` writes it before returning. FALSE when this or the block before failed.
    bool WritePending(bool all);
    // Waits for the block being written; FALSE when it failed.
    bool Settle();

    QString m_folder;
    bool m_utf16;
    std::unique_ptr<QTemporaryDir> m_temp;
    std::unique_ptr<QFile> m_file;
    QString m_text;
    QStringList m_names;
    // The block being encoded and written.
    std::future<bool> m_pending;
};

class CKxDatabase;

// One set as read and checked, before anything is written.
struct CStandardSet
{
    struct CItem
    {
        QString code, name, note;
    };
    struct CAccount
    {
        QString code, name, quantityUnit, currency, note;
        int category = 0;
        int direction = 1;
        bool quantity = false;
        bool foreign = false;
        int groups[5] = {-1, -1, -1, -1, -1};
    };
    struct CLine
    {
        QString t, tt, word, sequence, mry, kno;
        QString k[5];
        int f = 1, rn = 0, pn = 0, mk = 4, ye = 1;
        double my = 0, nu = 0, wb = 0;
        bool zeroCompanion = false;
    };

    int standard = 0;
    int year = 0;
    QString unitName; // cut to 40 GBK bytes
    QString question; // what the set says of itself, for the question before the import
    QString groupNames[10];
    bool replaceGroups = false;
    bool hasCalendar = false;
    QString monthStarts[12];
    QString monthEnds[12];
    int closedMonths = 12;
    QList<CItem> items; // groups and their items of the auxiliary chart, in file order
    QList<CItem> currencies;
    QList<CAccount> accounts;
    QList<CLine> openings;
    QList<CLine> lines;
    // Lines passed over or taken in specially, by reason.
    QMap<QString, int> skipped;
};

// A description's section body (blanks ignored in the header), or empty.
QString FindFormatSection(const QString& text, const QString& name);
// The value of the (n+1)-th line of the section keyed `key`, spaces removed, or empty.
QString GetFormatValue(const QString& section, const QString& key, int n);
// A date without blanks, "-", "/" and ".".
QString NormalizeDateText(const QString& text);
// Reads and checks a set (10 the electronic book, 11 the account set) for the year; FALSE
// with the reason in `message`. Reads only files in `folder`; writes nothing.
bool ReadStandardSet(const QString& folder, int standard, const QString& description, int year, CStandardSet* set,
                     QString* message);
// Replaces the year's chart, auxiliary items, currencies, year-begin rows and vouchers by the
// set, in one transaction; FALSE (nothing changed) with the reason in `message`.
[[nodiscard]] bool WriteStandardSet(CKxDatabase* db, const CStandardSet& set, QString* message);
// Replaces the open year of `db` by the set and takes its unit name and closed months into
// the operating environment. A data file is written as a copy beside it ("<file>.import"),
// which takes its place when complete; a server database in one transaction. The caller has
// made sure that nobody else uses the book. FALSE (the book as it was) with the reason.
[[nodiscard]] bool ReplaceYearBySet(CKxDatabase* db, const CStandardSet& set, QString* message);
// Operator "103" 复核员 when missing, locked by a password nobody knows.
[[nodiscard]] bool EnsureReviewerOperator(CKxDatabase* db);
// Tests stop an export: called with each file's name once it is written in the temporary folder.
std::function<void(const QString&)>& ExchangeWriteHook();
// Tests stop a write at its n-th voucher line: TRUE from the hook fails that line.
std::function<bool(int)>& ExchangeFaultHook();
// The import of request 10 or 11: the right, the set read whole, exclusive use, the write;
// `target` is the set's folder, a line feed and the description text (empty: read from the
// folder).
bool ImportStandardSet(CKxDatabase* db, int standard, const QString& target);
