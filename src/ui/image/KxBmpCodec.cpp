// BMP through the reader and writer built into QtGui (no plugin, no codec library).

#include "KxImageCodec.h"
#include "KxImageFormats.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

namespace {

// Assembles a little-endian value byte by byte, so the result doesn't depend on the machine's byte
// order or on alignment. Nothing here checks the bounds: the caller must know that `at` + 4 bytes
// exist.
quint32 KxBmpU32(const QByteArray& d, int at)
{
    const auto* b = reinterpret_cast<const uchar*>(d.constData()) + at;
    return quint32(b[0]) | quint32(b[1]) << 8 | quint32(b[2]) << 16 | quint32(b[3]) << 24;
}

quint16 KxBmpU16(const QByteArray& d, int at)
{
    const auto* b = reinterpret_cast<const uchar*>(d.constData()) + at;
    return quint16(b[0] | b[1] << 8);
}

// Qt's reader fills the rows it cannot read and reports success: an uncompressed file must
// hold every row its header promises.
bool KxBmpHoldsAllRows(const QByteArray& d)
{
    // 26 bytes are the 14-byte file header and the shortest, 12-byte info header, so the reads up
    // to offset 25 stay inside the data.
    if (d.size() < 26)
        return false;
    const quint32 offset = KxBmpU32(d, 10);
    const quint32 infoSize = KxBmpU32(d, 14);
    qint64 width = 0;
    qint64 height = 0;
    quint32 bits = 0;
    quint32 compression = 0;
    if (infoSize == 12) {
        width = KxBmpU16(d, 18);
        height = KxBmpU16(d, 20);
        bits = KxBmpU16(d, 24);
    } else {
        if (d.size() < 34)
            return false;
        // The sides are signed here: a negative height means rows stored from the top down, and
        // qAbs below counts them all the same.
        width = qint32(KxBmpU32(d, 18));
        height = qint32(KxBmpU32(d, 22));
        bits = KxBmpU16(d, 28);
        compression = KxBmpU32(d, 30);
    }
    const bool uncompressed = compression == 0 || compression == 3 || compression == 6;
    if (!uncompressed)
        return true; // run-length rows: their length is known only while reading them
    if (width <= 0 || height == 0 || bits == 0 || bits > 32)
        return false;
    // Rows are padded to whole 32-bit words: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3
    // words, 12 bytes.
    const qint64 rowBytes = (width * bits + 31) / 32 * 4;
    return qint64(offset) + rowBytes * qAbs(height) <= d.size();
}

} // namespace

bool KxDecodeBmp(const QByteArray& data, QImage& image, QString& error)
{
    QByteArray bytes = data;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "bmp");
    reader.setAutoDetectImageFormat(false);
    const QSize size = reader.size();
    // The size comes from the header alone, so an oversized picture is refused before read()
    // allocates its pixels.
    if (size.isValid() && !KxImageSizeAllowed(size.width(), size.height())) {
        error = KxTooLargeImageText(size.width(), size.height());
        return false;
    }
    QImage decoded;
    if (!KxBmpHoldsAllRows(data) || !reader.read(&decoded) || decoded.isNull()) {
        error = KxDamagedImageText(QStringLiteral("BMP"));
        return false;
    }
    image = decoded;
    return true;
}

bool KxEncodeBmp(const QImage& source, QByteArray& data, QString& error)
{
    const QImage rgb = KxFlattenOnWhite(source);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!rgb.save(&buffer, "BMP")) {
        error = QString::fromUtf8("不能保存成BMP图片！");
        return false;
    }
    // `data` is assigned only after a successful save; a failure leaves it as it was.
    data = bytes;
    return true;
}
