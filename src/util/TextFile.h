#pragma once
// Text files exchanged with other programs. Every import reads by one rule (KxTextEncodingOf):
// a byte-order mark decides (FF FE UTF-16 little-endian, FE FF big-endian, EF BB BF UTF-8);
// without one, a file that is valid UTF-8 and holds a character beyond ASCII is UTF-8, and
// anything else is GBK (GB18030). New files are GBK, or UTF-16 little-endian with its mark
// when asked for; text appended to a file keeps the file's encoding. Lines are read without
// their line end and written with CR LF.

#include <QByteArray>
#include <QString>

#include <memory>

class QFile;
class QStringDecoder;
class QStringEncoder;

enum class KxTextEncoding { Gbk, Utf8, Utf16LE, Utf16BE };

// The encoding of a whole text by the rule above.
KxTextEncoding KxTextEncodingOf(const QByteArray& bytes);
// The text decoded by that rule, without its byte-order mark.
QString KxDecodeText(const QByteArray& bytes);

// Checks a stream of bytes, piece by piece, for well-formed UTF-8 and for a character beyond
// ASCII.
class CKxUtf8Check
{
public:
    void Add(const QByteArray& bytes);
    // Valid so far and no sequence left unfinished.
    bool IsValid() const { return m_valid && m_pending == 0; }
    // A byte that no UTF-8 text holds was seen.
    bool HasFailed() const { return !m_valid; }
    bool HasNonAscii() const { return m_nonAscii; }

private:
    bool m_valid = true;
    bool m_nonAscii = false;
    int m_pending = 0;           // continuation bytes still expected
    unsigned char m_low = 0x80;  // range of the next continuation byte
    unsigned char m_high = 0xBF;
};

class CTextFile
{
public:
    // Open flags, with the values the suite has always used.
    enum OpenFlags : unsigned {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        modeCreate = 0x1000,     // create, emptying an existing file unless modeNoTruncate
        modeNoTruncate = 0x2000, // with modeCreate: keep an existing file and write at its end
    };

    CTextFile();
    ~CTextFile();
    CTextFile(const CTextFile&) = delete;
    CTextFile& operator=(const CTextFile&) = delete;

    // FALSE when the file cannot be opened. `utf16` chooses the kind of a new or emptied file;
    // an existing file keeps the kind its mark shows.
    [[nodiscard]] bool Open(const QString& path, unsigned flags, bool utf16 = false);
    void Close();
    bool IsOpen() const;
    bool IsUtf16() const { return m_kind == KxTextEncoding::Utf16LE || m_kind == KxTextEncoding::Utf16BE; }
    KxTextEncoding GetEncoding() const { return m_kind; }
    QString GetFilePath() const { return m_path; }

    // The next line without its CR LF (or LF); FALSE at the end of the file.
    bool ReadString(QString& line);
    // The rest of the file, each line followed by "\n".
    QString ReadAll();
    // Writes the text with every line end made CR LF; FALSE when it could not be written.
    [[nodiscard]] bool WriteString(const QString& text);

private:
    bool FillBuffer();

    std::unique_ptr<QFile> m_file;
    std::unique_ptr<QStringDecoder> m_decoder;
    std::unique_ptr<QStringEncoder> m_encoder;
    QString m_path;
    KxTextEncoding m_kind = KxTextEncoding::Gbk;
    QByteArray m_buffer;
    bool m_atEnd = false;
};
