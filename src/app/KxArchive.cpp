/*
 * Moves typed values between memory and a device through one buffer. When storing, the Write
 * methods encode and pass bytes to Put, which flushes each time the buffer fills; when loading,
 * the Read methods draw on Take, which refills it. Both share a failure flag that is never reset,
 * so a caller may run many calls and check IsOk once. Values carry no type marks, so they must be
 * read in the order they were written.
 */
#include "KxArchive.h"

#include <QIODevice>
#include <QtEndian>

#include <cstring>

CKxArchive::CKxArchive(QIODevice* device, Mode mode) : m_device(device), m_mode(mode)
{
    m_buffer.reserve(kBufferSize);
    // Without a device the archive starts out failed, which keeps Put and Take from touching the
    // null pointer.
    if (!device)
        m_ok = false;
    else if (mode == Load)
        m_deviceSize = device->size();
}

CKxArchive::~CKxArchive()
{
    // Writes the last partial buffer, so the device must still exist here. The result is lost:
    // call Flush first to learn of a failure.
    if (m_mode == Store)
        Flush();
}

QByteArray CKxArchive::EncodeLength(quint32 length)
{
    QByteArray out;
    // A length of 254 gives the single byte FE, while 300 gives FF 2C 01.
    if (length < 0xFF) {
        out.append(char(length));
    } else if (length < 0xFFFE) {
        out.append(char(0xFF));
        char word[2];
        qToLittleEndian<quint16>(quint16(length), word);
        out.append(word, 2);
    } else {
        // From 65534 up all three markers are needed: 70000 gives FF FF FF 70 11 01 00.
        out.append(char(0xFF));
        out.append(char(0xFF));
        out.append(char(0xFF));
        char dword[4];
        qToLittleEndian<quint32>(length, dword);
        out.append(dword, 4);
    }
    return out;
}

void CKxArchive::Put(const char* data, qint64 size)
{
    if (!m_ok || m_mode != Store)
        return;
    // Data may span buffers: with 4000 bytes held, 200 more fill the last 96, force a flush and
    // leave 104.
    while (size > 0) {
        const qint64 room = kBufferSize - m_buffer.size();
        const qint64 n = qMin(room, size);
        m_buffer.append(data, n);
        data += n;
        size -= n;
        if (m_buffer.size() >= kBufferSize && !Flush())
            return;
    }
}

bool CKxArchive::Flush()
{
    if (m_mode != Store || !m_device)
        return false;
    // A short write counts as a failure too.
    if (m_ok && !m_buffer.isEmpty() && m_device->write(m_buffer) != m_buffer.size())
        m_ok = false;
    m_buffer.clear();
    return m_ok;
}

void CKxArchive::WriteInt(qint32 value)
{
    char bytes[4];
    qToLittleEndian<qint32>(value, bytes);
    Put(bytes, 4);
}

void CKxArchive::WriteDouble(double value)
{
    // The bit pattern is copied into an integer because the byte order conversion works on that.
    quint64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    char bytes[8];
    qToLittleEndian<quint64>(bits, bytes);
    Put(bytes, 8);
}

void CKxArchive::WriteText(const QString& text)
{
    const QByteArray gbk = m_encoder.encode(text);
    // The prefix counts encoded bytes, not characters: "管理" has two characters but the prefix 4.
    const QByteArray prefix = EncodeLength(quint32(gbk.size()));
    Put(prefix.constData(), prefix.size());
    Put(gbk.constData(), gbk.size());
}

void CKxArchive::WriteBlock(const QByteArray& data)
{
    WriteInt(qint32(data.size()));
    Put(data.constData(), data.size());
}

qint64 CKxArchive::Remaining() const
{
    // Of a 5000-byte device, after a first refill and one ReadInt, 4092 buffered and 904 unread
    // bytes give 4996.
    return (m_buffer.size() - m_pos) + (m_deviceSize - m_device->pos());
}

bool CKxArchive::Take(char* data, qint64 size)
{
    if (!m_ok || m_mode != Load)
        return false;
    while (size > 0) {
        // Refilling only once the buffer is used up lets a value straddle two refills without
        // losing bytes.
        if (m_pos >= m_buffer.size()) {
            m_buffer = m_device->read(kBufferSize);
            m_pos = 0;
            if (m_buffer.isEmpty()) {
                m_ok = false;
                return false;
            }
        }
        const qint64 n = qMin<qint64>(m_buffer.size() - m_pos, size);
        std::memcpy(data, m_buffer.constData() + m_pos, size_t(n));
        m_pos += int(n);
        data += n;
        size -= n;
    }
    return true;
}

qint32 CKxArchive::ReadInt()
{
    char bytes[4];
    // A stored zero looks the same as a failed read; only IsOk tells them apart.
    return Take(bytes, 4) ? qFromLittleEndian<qint32>(bytes) : 0;
}

double CKxArchive::ReadDouble()
{
    char bytes[8];
    if (!Take(bytes, 8))
        return 0.0;
    const quint64 bits = qFromLittleEndian<quint64>(bytes);
    double value = 0.0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

QString CKxArchive::ReadText()
{
    unsigned char first = 0;
    if (!Take(reinterpret_cast<char*>(&first), 1))
        return QString();
    quint32 length = first;
    if (first == 0xFF) {
        char word[2];
        if (!Take(word, 2))
            return QString();
        length = qFromLittleEndian<quint16>(word);
        if (length == 0xFFFF) {
            char dword[4];
            if (!Take(dword, 4))
                return QString();
            length = qFromLittleEndian<quint32>(dword);
        } else if (length == 0xFFFE) {
            // A marker this format never writes.
            m_ok = false;
            return QString();
        }
    }
    // Checked before the allocation, so a damaged length cannot ask for gigabytes.
    if (qint64(length) > Remaining()) {
        m_ok = false;
        return QString();
    }
    QByteArray bytes(qsizetype(length), Qt::Uninitialized);
    if (!Take(bytes.data(), length))
        return QString();
    // The decoder is shared, so an incomplete character ending one text must not spill into the
    // next.
    m_decoder.resetState();
    return m_decoder.decode(bytes);
}

QByteArray CKxArchive::ReadBlock()
{
    const qint32 count = ReadInt();
    // A failed count reads as 0 and would otherwise pass for an empty block.
    if (!m_ok)
        return QByteArray();
    if (count < 0 || qint64(count) > Remaining()) {
        m_ok = false;
        return QByteArray();
    }
    QByteArray bytes(count, Qt::Uninitialized);
    if (count > 0 && !Take(bytes.data(), count))
        return QByteArray();
    return bytes;
}

bool CKxArchive::AtEnd()
{
    return m_mode == Load && Remaining() == 0;
}
