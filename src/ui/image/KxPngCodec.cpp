// PNG through libpng's simplified API, which keeps libpng's own error jumps inside libpng.

#include "KxImageFormats.h"

#include <QImage>

#include <png.h>

#include <cstring>

// The simplified API first reads only the header, so the size is checked before any pixel memory
// is taken. `image` is assigned on success alone; a failure leaves it as it was.
bool KxDecodePng(const QByteArray& data, QImage& image, QString& error)
{
    png_image png;
    // libpng requires the structure zeroed and its version set before the first call.
    memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, data.constData(), size_t(data.size()))) {
        png_image_free(&png);
        error = KxDamagedImageText(QStringLiteral("PNG"));
        return false;
    }
    if (!KxImageSizeAllowed(png.width, png.height)) {
        error = KxTooLargeImageText(png.width, png.height);
        png_image_free(&png);
        return false;
    }
    // Whatever the file's colour type, libpng converts it to 8-bit R, G, B, A, the byte order of
    // Format_RGBA8888.
    png.format = PNG_FORMAT_RGBA;
    QImage decoded(int(png.width), int(png.height), QImage::Format_RGBA8888);
    if (decoded.isNull()
        || !png_image_finish_read(&png, nullptr, decoded.bits(), png_int_32(decoded.bytesPerLine()), nullptr)) {
        png_image_free(&png);
        error = KxDamagedImageText(QStringLiteral("PNG"));
        return false;
    }
    png_image_free(&png);
    image = decoded;
    return true;
}

bool KxEncodePng(const QImage& source, QByteArray& data, QString& error)
{
    const bool alpha = source.hasAlphaChannel();
    const QImage rgba = source.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    png_image png;
    memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = png_uint_32(rgba.width());
    png.height = png_uint_32(rgba.height());
    png.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    // Qt pads rows to 4 bytes, so the stride must be passed: an RGB row 5 pixels wide has 15 bytes
    // of pixels in 16.
    const png_int_32 stride = png_int_32(rgba.bytesPerLine());
    // With a null buffer libpng only works out the size needed; the second call writes.
    bool ok = png_image_write_to_memory(&png, nullptr, &size, 0, rgba.constBits(), stride, nullptr) && size > 0;
    if (ok) {
        data.resize(qsizetype(size));
        ok = png_image_write_to_memory(&png, data.data(), &size, 0, rgba.constBits(), stride, nullptr);
        // `size` now holds the bytes really written, so the array is cut to it.
        data.resize(qsizetype(size));
    }
    png_image_free(&png);
    if (!ok) {
        data.clear();
        error = QString::fromUtf8("不能保存成PNG图片！");
    }
    return ok;
}
