/*
 * Reads and writes text files line by line in GBK, UTF-8 or either UTF-16 byte order. Opening
 * settles the encoding once, from a byte-order mark or else from the file's bytes, and builds the
 * decoder and encoder that later reads and writes depend on. Reading collects raw bytes in a
 * buffer, cuts them at line feeds and decodes each line separately; writing turns line ends into
 * "\r\n" before encoding.
 */
#include "TextFile.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {

const QByteArray kUtf16Mark("\xFF\xFE", 2);
const QByteArray kUtf16BEMark("\xFE\xFF", 2);
const QByteArray kUtf8Mark("\xEF\xBB\xBF", 3);

// The encoding a byte-order mark at the start names; false without one.
bool EncodingOfMark(const QByteArray& head, KxTextEncoding& encoding, int& markSize)
{
    if (head.startsWith(kUtf8Mark)) {
        encoding = KxTextEncoding::Utf8;
        markSize = int(kUtf8Mark.size());
    } else if (head.startsWith(kUtf16Mark)) {
        encoding = KxTextEncoding::Utf16LE;
        markSize = int(kUtf16Mark.size());
    } else if (head.startsWith(kUtf16BEMark)) {
        encoding = KxTextEncoding::Utf16BE;
        markSize = int(kUtf16BEMark.size());
    } else {
        return false;
    }
    return true;
}

// Pure ASCII counts as GBK, since its bytes read the same either way. UTF-8 needs at least one
// non-ASCII byte and no broken sequence.
KxTextEncoding EncodingOfContent(const CKxUtf8Check& check)
{
    return check.IsValid() && check.HasNonAscii() ? KxTextEncoding::Utf8 : KxTextEncoding::Gbk;
}

const char* CodecName(KxTextEncoding encoding)
{
    switch (encoding) {
    case KxTextEncoding::Utf8: return "UTF-8";
    case KxTextEncoding::Utf16LE: return "UTF-16LE";
    case KxTextEncoding::Utf16BE: return "UTF-16BE";
    case KxTextEncoding::Gbk: break;
    }
    // GB18030 extends GBK, so GBK bytes decode unchanged.
    return "GB18030";
}

// The encoding of a file without a mark, from all of its bytes; the file is left at its start.
KxTextEncoding EncodingOfFile(QFile& file)
{
    CKxUtf8Check check;
    // One bad byte settles the answer as GBK, so the loop can stop early; a valid file is read to
    // its end.
    while (!check.HasFailed()) {
        const QByteArray piece = file.read(64 * 1024);
        if (piece.isEmpty())
            break;
        check.Add(piece);
    }
    file.seek(0);
    return EncodingOfContent(check);
}

} // namespace

// The state carries over between calls, so a character split across two pieces is still checked as
// one.
void CKxUtf8Check::Add(const QByteArray& bytes)
{
    for (const char ch : bytes) {
        if (!m_valid)
            return;
        const auto b = static_cast<unsigned char>(ch);
        if (m_pending > 0) {
            // m_low and m_high bound the next continuation byte. A lead byte may narrow them for
            // the first one only, after which they return to 80-BF: E0 9F fails because E0 raises
            // the lower bound to A0, while E4 B8 AD counts m_pending from 2 down to 0.
            if (b < m_low || b > m_high) {
                m_valid = false;
                return;
            }
            --m_pending;
            m_low = 0x80;
            m_high = 0xBF;
            continue;
        }
        if (b < 0x80)
            continue;
        m_nonAscii = true;
        // Lead bytes of the shortest forms only: no overlong forms, no surrogates, nothing
        // above U+10FFFF.
        if (b >= 0xC2 && b <= 0xDF) {
            m_pending = 1;
        } else if (b == 0xE0) {
            m_pending = 2;
            m_low = 0xA0;
        } else if ((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF) {
            m_pending = 2;
        } else if (b == 0xED) {
            m_pending = 2;
            m_high = 0x9F;
        } else if (b == 0xF0) {
            m_pending = 3;
            m_low = 0x90;
        } else if (b >= 0xF1 && b <= 0xF3) {
            m_pending = 3;
        } else if (b == 0xF4) {
            m_pending = 3;
            m_high = 0x8F;
        } else {
            // Reached by a continuation byte with no lead before it, and by C0, C1 and F5 to FF.
            m_valid = false;
        }
    }
}

KxTextEncoding KxTextEncodingOf(const QByteArray& bytes)
{
    KxTextEncoding encoding = KxTextEncoding::Gbk;
    int markSize = 0;
    if (EncodingOfMark(bytes, encoding, markSize))
        return encoding;
    CKxUtf8Check check;
    check.Add(bytes);
    return EncodingOfContent(check);
}

QString KxDecodeText(const QByteArray& bytes)
{
    KxTextEncoding encoding = KxTextEncoding::Gbk;
    int markSize = 0;
    if (!EncodingOfMark(bytes, encoding, markSize))
        encoding = KxTextEncodingOf(bytes);
    // The mark is gone already: a second one is a character of the text.
    QStringDecoder decoder(CodecName(encoding), QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(QByteArrayView(bytes).sliced(markSize));
}

CTextFile::CTextFile() = default;

CTextFile::~CTextFile()
{
    Close();
}

bool CTextFile::Open(const QString& path, unsigned flags, bool utf16)
{
    Close();
    m_path = path;
    const bool write = flags & (modeWrite | modeReadWrite);
    const bool create = flags & modeCreate;
    const bool keep = flags & modeNoTruncate;

    QIODevice::OpenMode mode = QIODevice::ReadOnly;
    // Append keeps what the file holds, as WriteOnly alone would truncate it. Without modeCreate a
    // missing file makes the open fail.
    if (write) {
        if (create && !keep)
            mode = QIODevice::WriteOnly | QIODevice::Truncate;
        else if (create)
            mode = QIODevice::WriteOnly | QIODevice::Append;
        else
            mode = QIODevice::WriteOnly | QIODevice::Append | QIODevice::ExistingOnly;
    }
    m_file = std::make_unique<QFile>(path);
    if (!m_file->open(mode)) {
        m_file.reset();
        return false;
    }

    // The encoding of what is there already decides, for reading and for appending alike.
    const bool existing = !(mode & QIODevice::Truncate) && QFileInfo::exists(path) && QFileInfo(path).size() > 0;
    int markSize = 0;
    if (existing) {
        // A second handle does the looking, because m_file may be write-only and its position must
        // not move.
        QFile probe(path);
        if (!probe.open(QIODevice::ReadOnly)) {
            Close();
            return false;
        }
        if (!EncodingOfMark(probe.peek(3), m_kind, markSize))
            m_kind = EncodingOfFile(probe);
    } else {
        // The caller's utf16 wish counts only for a new or empty file; otherwise appended text
        // follows the encoding found.
        m_kind = write && utf16 ? KxTextEncoding::Utf16LE : KxTextEncoding::Gbk;
    }

    // Stateless: half a character at the end of one line must not spill into the next. Each
    // line is decoded on its own, so a line that begins with U+FEFF keeps it.
    const auto decoding = QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom;
    m_decoder = std::make_unique<QStringDecoder>(CodecName(m_kind), decoding);
    m_encoder = std::make_unique<QStringEncoder>(CodecName(m_kind), QStringConverter::Flag::Stateless);

    if (write) {
        // Only a file without content gets the mark; when appending it would land in the middle of
        // the text.
        if (!existing && m_kind == KxTextEncoding::Utf16LE && m_file->write(kUtf16Mark) != kUtf16Mark.size()) {
            Close();
            return false;
        }
    } else if (markSize > 0 && m_file->read(markSize).size() != markSize) {
        Close();
        return false;
    }
    return true;
}

// May be called repeatedly. Bytes still buffered are dropped, so nothing of this file leaks into
// the next one opened.
void CTextFile::Close()
{
    if (m_file)
        m_file->close();
    m_file.reset();
    m_decoder.reset();
    m_encoder.reset();
    m_buffer.clear();
    m_atEnd = false;
}

bool CTextFile::IsOpen() const
{
    return m_file && m_file->isOpen();
}

bool CTextFile::FillBuffer()
{
    if (!IsOpen() || m_atEnd || !m_file->isReadable())
        return false;
    const QByteArray more = m_file->read(64 * 1024);
    // m_atEnd keeps later calls from reading again once the file has given nothing more.
    if (more.isEmpty()) {
        m_atEnd = true;
        return false;
    }
    m_buffer += more;
    return true;
}

bool CTextFile::ReadString(QString& line)
{
    line.clear();
    if (!IsOpen())
        return false;
    const bool wide = IsUtf16();
    const int unit = wide ? 2 : 1;
    // The line feed's two bytes in the file's byte order.
    const char lfFirst = m_kind == KxTextEncoding::Utf16BE ? '\0' : '\n';
    const char lfSecond = m_kind == KxTextEncoding::Utf16BE ? '\n' : '\0';
    qsizetype searchFrom = 0;
    for (;;) {
        qsizetype end = -1;
        if (wide) {
            // Steps by whole units from an even offset. In UTF-16LE the bytes 41 0A 00 4E hold 0A
            // 00 across two characters, which is no line feed.
            for (qsizetype i = searchFrom; i + 1 < m_buffer.size(); i += 2)
                if (m_buffer.at(i) == lfFirst && m_buffer.at(i + 1) == lfSecond) {
                    end = i;
                    break;
                }
        } else {
            // A plain byte search is enough, as 0A is never part of a longer character in UTF-8 or
            // GB18030.
            end = m_buffer.indexOf('\n', searchFrom);
        }
        QByteArray bytes;
        if (end >= 0) {
            bytes = m_buffer.left(end);
            m_buffer.remove(0, end + unit);
        } else {
            // Whole units already searched are skipped after refilling; with 5 bytes of UTF-16 the
            // search resumes at 4, where the half unit gets its second byte.
            searchFrom = (m_buffer.size() / unit) * unit;
            if (FillBuffer())
                continue;
            // What remains at the end is a last line without a line feed. "a\nb" gives two lines,
            // "a\n" only one.
            if (m_buffer.isEmpty())
                return false;
            bytes = m_buffer;
            m_buffer.clear();
        }
        line = m_decoder->decode(bytes);
        // Dropped after decoding, so one test serves every encoding; only one "\r" goes.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        return true;
    }
}

QString CTextFile::ReadAll()
{
    QString all;
    QString line;
    // Continues from where earlier reads stopped. Every line gets a "\n", the last one too:
    // "a\r\nb" becomes "a\nb\n".
    while (ReadString(line))
        all += line + QLatin1Char('\n');
    return all;
}

bool CTextFile::WriteString(const QString& text)
{
    if (!IsOpen() || !m_file->isWritable())
        return false;
    QString s = text;
    // Existing "\r\n" pairs are folded first, or the next step would make them "\r\r\n".
    // "a\r\nb\n" ends as "a\r\nb\r\n"; no line end is added to the text.
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    s.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    const QByteArray bytes = m_encoder->encode(s);
    return m_file->write(bytes) == bytes.size();
}
