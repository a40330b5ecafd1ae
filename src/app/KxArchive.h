#pragma once
// The binary encoding of the suite's archive files, little-endian with no padding: int32,
// IEEE double, and texts as their GBK bytes after a length prefix (one byte below 255; else
// FF and a 16-bit length below FFFE; else FF, FFFF and a 32-bit length). Data pass through
// a 4096-byte buffer.
//
// A reader never trusts a length it reads: a text or byte block longer than what is left of
// the file, a negative count or a read past the end sets the failed state, after which
// every read gives zero or empty.

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>

class QIODevice;

class CKxArchive
{
public:
    enum Mode { Store, Load };
    static constexpr int kBufferSize = 4096;

    // The device stays the caller's; it must be open for writing (Store) or reading (Load).
    CKxArchive(QIODevice* device, Mode mode);
    ~CKxArchive();
    CKxArchive(const CKxArchive&) = delete;
    CKxArchive& operator=(const CKxArchive&) = delete;

    bool IsStoring() const { return m_mode == Store; }
    // FALSE after any failed read or write.
    bool IsOk() const { return m_ok; }

    void WriteInt(qint32 value);
    void WriteDouble(double value);
    void WriteText(const QString& text);
    // A byte count (int32) and the bytes.
    void WriteBlock(const QByteArray& data);
    // Writes out what the buffer holds; FALSE when the device refused it.
    bool Flush();

    qint32 ReadInt();
    double ReadDouble();
    QString ReadText();
    QByteArray ReadBlock();
    // TRUE when every byte of the device has been read.
    bool AtEnd();

    // The length prefix of a text of `length` bytes, as written.
    static QByteArray EncodeLength(quint32 length);

private:
    void Put(const char* data, qint64 size);
    bool Take(char* data, qint64 size);
    // Bytes left: in the buffer and on the device.
    qint64 Remaining() const;

    QIODevice* m_device;
    Mode m_mode;
    bool m_ok = true;
    QByteArray m_buffer;
    int m_pos = 0; // next byte to read from the buffer
    qint64 m_deviceSize = 0; // what there is to read, taken once
    // One converter for all the archive's texts.
    QStringEncoder m_encoder{"GB18030"};
    QStringDecoder m_decoder{"GB18030"};
};
