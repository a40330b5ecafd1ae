/*
 * Picks a codec for a picture and gives all codecs one contract towards the callers. Decoding
 * chooses by the leading bytes, encoding by the format the caller names, and both pass the work to
 * the matching KxDecode or KxEncode function. Whatever that function leaves behind, the caller
 * gets either a full result with an empty message or an empty result with a reason. The size
 * limit, the flattening on white and the message texts at the end are shared by the codecs, so a
 * change there reaches several formats. No state is kept between calls.
 */
#include "KxImageCodec.h"

#include "KxImageFormats.h"

#include <QImage>
#include <QPainter>

namespace {

bool KxStartsWith(const QByteArray& data, const char* magic, int length)
{
    // The length is passed in because several signatures contain zero bytes, where a string
    // comparison would stop early. Data shorter than the signature doesn't match and is not read
    // past its end.
    return data.size() >= length && memcmp(data.constData(), magic, size_t(length)) == 0;
}

} // namespace

KxImageFormat CKxImageCodec::DetectFormat(const QByteArray& data)
{
    if (KxStartsWith(data, "\xFF\xD8\xFF", 3))
        return KxImageFormat::Jpeg;
    if (KxStartsWith(data, "\x89PNG\r\n\x1A\n", 8))
        return KxImageFormat::Png;
    // Both byte orders are accepted; the signatures with '+' are BigTIFF, which goes to the same
    // decoder.
    if (KxStartsWith(data, "II*\0", 4) || KxStartsWith(data, "MM\0*", 4) || KxStartsWith(data, "II+\0", 4)
        || KxStartsWith(data, "MM\0+", 4))
        return KxImageFormat::Tiff;
    if (KxStartsWith(data, "\0\0\0\x0CjP  \r\n\x87\n", 12))
        return KxImageFormat::Jp2;
    if (KxStartsWith(data, "\xFF\x4F\xFF\x51", 4))
        return KxImageFormat::J2k;
    if (KxStartsWith(data, "BM", 2))
        return KxImageFormat::Bmp;
    return KxImageFormat::Unknown;
}

KxImageFormat CKxImageCodec::FormatFromExtension(const QString& extension)
{
    // " .JPG" becomes "jpg"; only one leading dot is removed. More spellings are known here than
    // FileFilter lists, such as "jpe", "dib" and "j2c".
    QString e = extension.trimmed().toLower();
    if (e.startsWith(u'.'))
        e.remove(0, 1);
    if (e == QLatin1String("jpg") || e == QLatin1String("jpeg") || e == QLatin1String("jpe"))
        return KxImageFormat::Jpeg;
    if (e == QLatin1String("png"))
        return KxImageFormat::Png;
    if (e == QLatin1String("tif") || e == QLatin1String("tiff"))
        return KxImageFormat::Tiff;
    if (e == QLatin1String("jp2"))
        return KxImageFormat::Jp2;
    if (e == QLatin1String("j2k") || e == QLatin1String("j2c") || e == QLatin1String("jpc"))
        return KxImageFormat::J2k;
    if (e == QLatin1String("bmp") || e == QLatin1String("dib"))
        return KxImageFormat::Bmp;
    return KxImageFormat::Unknown;
}

// Each extension returned here is one that FormatFromExtension maps back to the same format, so a
// stored extension can be read again; keep the two in step.
QString CKxImageCodec::ExtensionOf(KxImageFormat format)
{
    switch (format) {
    case KxImageFormat::Bmp: return QStringLiteral("bmp");
    case KxImageFormat::Jpeg: return QStringLiteral("jpg");
    case KxImageFormat::Png: return QStringLiteral("png");
    case KxImageFormat::Tiff: return QStringLiteral("tif");
    case KxImageFormat::Jp2: return QStringLiteral("jp2");
    case KxImageFormat::J2k: return QStringLiteral("j2k");
    case KxImageFormat::Unknown: break;
    }
    return QString();
}

QString CKxImageCodec::NameOf(KxImageFormat format)
{
    switch (format) {
    case KxImageFormat::Bmp: return QStringLiteral("BMP");
    case KxImageFormat::Jpeg: return QStringLiteral("JPEG");
    case KxImageFormat::Png: return QStringLiteral("PNG");
    case KxImageFormat::Tiff: return QStringLiteral("TIFF");
    case KxImageFormat::Jp2:
    case KxImageFormat::J2k: return QStringLiteral("JPEG-2000");
    case KxImageFormat::Unknown: break;
    }
    return QString();
}

QString CKxImageCodec::FileFilter()
{
    return QString::fromUtf8("图片文件 (*.bmp *.jpg *.jpeg *.png *.tif *.tiff *.jp2 *.j2k);;"
                             "BMP文件 (*.bmp);;JPEG文件 (*.jpg *.jpeg);;PNG文件 (*.png);;"
                             "TIFF文件 (*.tif *.tiff);;JPEG-2000文件 (*.jp2 *.j2k);;所有文件 (*)");
}

bool CKxImageCodec::Decode(const QByteArray& data, QImage& image, QString* error)
{
    // Cleared first, so that a picture from an earlier call can't pass for the result of this one.
    image = QImage();
    QString message;
    bool ok = false;
    switch (DetectFormat(data)) {
    case KxImageFormat::Jpeg: ok = KxDecodeJpeg(data, image, message); break;
    case KxImageFormat::Png: ok = KxDecodePng(data, image, message); break;
    case KxImageFormat::Tiff: ok = KxDecodeTiff(data, image, message); break;
    case KxImageFormat::Jp2: ok = KxDecodeJp2(data, false, image, message); break;
    case KxImageFormat::J2k: ok = KxDecodeJp2(data, true, image, message); break;
    case KxImageFormat::Bmp: ok = KxDecodeBmp(data, image, message); break;
    case KxImageFormat::Unknown: message = QString::fromUtf8("不能识别的图片格式！"); break;
    }
    // A codec that reports success without a picture counts as a failure, so callers need not test
    // for a null image after true.
    if (ok && image.isNull()) {
        ok = false;
        message = KxDamagedImageText(NameOf(DetectFormat(data)));
    }
    if (!ok)
        image = QImage();
    if (error)
        *error = ok ? QString() : message;
    return ok;
}

bool CKxImageCodec::Encode(const QImage& image, KxImageFormat format, QByteArray& data, int quality, QString* error)
{
    data.clear();
    QString message;
    bool ok = false;
    if (image.isNull()) {
        message = QString::fromUtf8("没有图片可以保存！");
    } else {
        switch (format) {
        // Out-of-range qualities are pulled in rather than refused: 0 becomes 1 and 150 becomes
        // 100.
        case KxImageFormat::Jpeg: ok = KxEncodeJpeg(image, qBound(1, quality, 100), data, message); break;
        case KxImageFormat::Png: ok = KxEncodePng(image, data, message); break;
        case KxImageFormat::Tiff: ok = KxEncodeTiff(image, data, message); break;
        case KxImageFormat::Jp2: ok = KxEncodeJp2(image, false, data, message); break;
        case KxImageFormat::J2k: ok = KxEncodeJp2(image, true, data, message); break;
        case KxImageFormat::Bmp: ok = KxEncodeBmp(image, data, message); break;
        case KxImageFormat::Unknown: message = QString::fromUtf8("不能识别的图片格式！"); break;
        }
    }
    // A codec may have written part of its output before failing; the caller must not store that.
    if (!ok)
        data.clear();
    if (error)
        *error = ok ? QString() : message;
    return ok;
}

QString KxDamagedImageText(const QString& formatName)
{
    return QString::fromUtf8("%1图片已损坏或不完整，无法读取！").arg(formatName);
}

QString KxTooLargeImageText(qint64 width, qint64 height)
{
    return QString::fromUtf8("图片太大（%1×%2像素），无法读取！").arg(width).arg(height);
}

bool KxImageSizeAllowed(qint64 width, qint64 height)
{
    // Each side is checked before the multiplication, so the product is at most 2^52 and can't
    // overflow. 8192 x 8192 just passes, 8193 x 8192 doesn't, and a strip of 2^26 x 1 does.
    return width > 0 && height > 0 && width <= CKxImageCodec::MaxPixels && height <= CKxImageCodec::MaxPixels
        && width * height <= CKxImageCodec::MaxPixels;
}

QImage KxFlattenOnWhite(const QImage& image)
{
    if (!image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_RGB888);
    // RGB888 has no alpha, so the picture is painted over a white ground: opaque pixels keep their
    // colour, fully transparent ones turn white and the others are mixed with white.
    QImage out(image.size(), QImage::Format_RGB888);
    out.fill(Qt::white);
    QPainter painter(&out);
    painter.drawImage(0, 0, image);
    painter.end();
    return out;
}
