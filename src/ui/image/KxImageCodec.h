#pragma once
// The picture layer: reads and writes the picture formats that records carry (BMP, JPEG, PNG,
// TIFF and JPEG-2000) by calling the codec libraries directly. The format of a picture is
// known from its first bytes, not from its name.
//
// Every decoder takes bytes from outside the program (a file the user picked, a column of a
// data file): whatever they hold, a decoder answers with a picture or with a message, and
// pictures larger than MaxPixels are refused before anything is allocated for them.

#include <QByteArray>
#include <QString>

class QImage;

enum class KxImageFormat { Unknown, Bmp, Jpeg, Png, Tiff, Jp2, J2k };

class CKxImageCodec
{
public:
    // Largest picture decoded, in pixels (8192 x 8192).
    static constexpr qint64 MaxPixels = qint64(1) << 26;

    // The format of a picture by its signature; Unknown when none matches.
    static KxImageFormat DetectFormat(const QByteArray& data);
    // The format a file extension (with or without its dot, any case) names.
    static KxImageFormat FormatFromExtension(const QString& extension);
    // The extension the suite stores for a format ("jpg", "png", ...); empty for Unknown.
    static QString ExtensionOf(KxImageFormat format);
    // "JPEG", "PNG", ... for messages.
    static QString NameOf(KxImageFormat format);
    // The file filter of the pickers, all formats first ("图片文件 (*.bmp *.jpg ...);;...").
    static QString FileFilter();

    // Decodes a picture; false with the reason in `error` when the bytes are no picture of a
    // known format, are damaged or cut short, or the picture is too large.
    static bool Decode(const QByteArray& data, QImage& image, QString* error = nullptr);
    // Encodes `image` in `format`; `quality` (1-100) matters for JPEG only. JPEG and BMP have
    // no transparency: transparent parts are laid on white.
    static bool Encode(const QImage& image, KxImageFormat format, QByteArray& data, int quality = 75,
                       QString* error = nullptr);
};
