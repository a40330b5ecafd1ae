#pragma once
// Text files exchanged with other programs: GBK (GB18030) text, or UTF-16 little-endian with
// the byte-order mark FF FE. Reading finds the kind from the mark at the start of the file
// (a UTF-8 mark is understood too); a new file is UTF-16 when asked for. Lines are read
// without their line end and written with CR LF.

#include <QByteArray>
#include <QString>

#include <memory>

class QFile;
class QStringDecoder;
class QStringEncoder;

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
    bool Open(const QString& path, unsigned flags, bool utf16 = false);
    void Close();
    bool IsOpen() const;
    bool IsUtf16() const { return m_kind == Kind::Utf16; }
    QString GetFilePath() const { return m_path; }

    // The next line without its CR LF (or LF); FALSE at the end of the file.
    bool ReadString(QString& line);
    // The rest of the file, each line followed by "\n".
    QString ReadAll();
    // Writes the text with every line end made CR LF; FALSE when it could not be written.
    bool WriteString(const QString& text);

private:
    enum class Kind { Gbk, Utf16, Utf8 };
    bool FillBuffer();

    std::unique_ptr<QFile> m_file;
    std::unique_ptr<QStringDecoder> m_decoder;
    std::unique_ptr<QStringEncoder> m_encoder;
    QString m_path;
    Kind m_kind = Kind::Gbk;
    QByteArray m_buffer;
    bool m_atEnd = false;
};
