// BMP through the reader and writer built into QtGui (no plugin, no codec library).

#include "KxImageCodec.h"
#include "KxImageFormats.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

bool KxDecodeBmp(const QByteArray& data, QImage& image, QString& error)
{
    QByteArray bytes = data;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "bmp");
    reader.setAutoDetectImageFormat(false);
    const QSize size = reader.size();
    if (size.isValid() && !KxImageSizeAllowed(size.width(), size.height())) {
        error = KxTooLargeImageText(size.width(), size.height());
        return false;
    }
    QImage decoded;
    if (!reader.read(&decoded) || decoded.isNull()) {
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
    data = bytes;
    return true;
}
