#include "TextFile.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {

const QByteArray kUtf16Mark("\xFF\xFE", 2);
const QByteArray kUtf8Mark("\xEF\xBB\xBF", 3);

QByteArray TextFileHead(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.read(3) : QByteArray();
}

} // namespace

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
    if (write) {
        if (create && !keep)
            mode = QIODevice::WriteOnly | QIODevice::Truncate;
        else if (create)
            mode = QIODevice::WriteOnly | QIODevice::Append;
        else
            mode = QIODevice::WriteOnly | QIODevice::Append | QIODevice::ExistingOnly;
    }
    const QByteArray head = (mode & QIODevice::Truncate) ? QByteArray() : TextFileHead(path);

    m_file = std::make_unique<QFile>(path);
    if (!m_file->open(mode)) {
        m_file.reset();
        return false;
    }

    if (head.startsWith(kUtf16Mark))
        m_kind = Kind::Utf16;
    else if (head.startsWith(kUtf8Mark))
        m_kind = Kind::Utf8;
    else if (head.isEmpty() && write)
        m_kind = utf16 ? Kind::Utf16 : Kind::Gbk;
    else
        m_kind = Kind::Gbk;

    if (m_kind == Kind::Gbk) {
        // Stateless: half a character at the end of one line must not spill into the next.
        m_decoder = std::make_unique<QStringDecoder>("GB18030", QStringConverter::Flag::Stateless);
        m_encoder = std::make_unique<QStringEncoder>("GB18030", QStringConverter::Flag::Stateless);
    } else {
        const auto encoding = m_kind == Kind::Utf16 ? QStringConverter::Utf16LE : QStringConverter::Utf8;
        m_decoder = std::make_unique<QStringDecoder>(encoding, QStringConverter::Flag::Stateless);
        m_encoder = std::make_unique<QStringEncoder>(encoding, QStringConverter::Flag::Stateless);
    }

    if (write) {
        if (head.isEmpty() && m_kind == Kind::Utf16 && m_file->write(kUtf16Mark) != kUtf16Mark.size()) {
            Close();
            return false;
        }
    } else if (m_kind != Kind::Gbk) {
        m_file->read(m_kind == Kind::Utf16 ? kUtf16Mark.size() : kUtf8Mark.size());
    }
    return true;
}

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
    const bool wide = m_kind == Kind::Utf16;
    const int unit = wide ? 2 : 1;
    qsizetype searchFrom = 0;
    for (;;) {
        qsizetype end = -1;
        if (wide) {
            for (qsizetype i = searchFrom; i + 1 < m_buffer.size(); i += 2)
                if (m_buffer.at(i) == '\n' && m_buffer.at(i + 1) == '\0') {
                    end = i;
                    break;
                }
        } else {
            end = m_buffer.indexOf('\n', searchFrom);
        }
        QByteArray bytes;
        if (end >= 0) {
            bytes = m_buffer.left(end);
            m_buffer.remove(0, end + unit);
        } else {
            searchFrom = (m_buffer.size() / unit) * unit;
            if (FillBuffer())
                continue;
            if (m_buffer.isEmpty())
                return false;
            bytes = m_buffer;
            m_buffer.clear();
        }
        line = m_decoder->decode(bytes);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        return true;
    }
}

QString CTextFile::ReadAll()
{
    QString all;
    QString line;
    while (ReadString(line))
        all += line + QLatin1Char('\n');
    return all;
}

bool CTextFile::WriteString(const QString& text)
{
    if (!IsOpen() || !m_file->isWritable())
        return false;
    QString s = text;
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    s.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    const QByteArray bytes = m_encoder->encode(s);
    return m_file->write(bytes) == bytes.size();
}
