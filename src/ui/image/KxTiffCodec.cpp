// TIFF through libtiff, reading from and writing to memory. Messages of libtiff go to
// handlers of the one file instead of the process-wide ones; the first page is read.

#include "KxImageCodec.h"
#include "KxImageFormats.h"

#include <QImage>

#include <tiffio.h>

#include <cstring>

namespace {

// The largest single allocation libtiff may make for one file.
constexpr tmsize_t kTiffMaxAlloc = tmsize_t(CKxImageCodec::MaxPixels) * 4;

// The state behind libtiff's file handle. `bytes` is null when reading. When writing, `data` and
// `size` must be set again after each resize, because the array may move.
struct KxTiffMemory
{
    QByteArray* bytes; // the file; grows when writing
    const char* data;  // for reading
    toff_t size;
    toff_t pos;
    bool writing;
};

// Gives no more than what is left: at position 90 of 100 bytes, a request for 64 returns 10. At or
// past the end it returns 0.
tmsize_t KxTiffRead(thandle_t h, void* buf, tmsize_t n)
{
    auto* m = static_cast<KxTiffMemory*>(h);
    if (n <= 0 || m->pos >= m->size)
        return 0;
    const toff_t left = m->size - m->pos;
    const tmsize_t count = toff_t(n) < left ? n : tmsize_t(left);
    memcpy(buf, m->data + m->pos, size_t(count));
    m->pos += toff_t(count);
    return count;
}

// Writes at the current position and grows the array only when the end passes it: 8 bytes at
// position 96 of 100 make it 104 long. Writes inside the present size overwrite, which libtiff
// needs to fill in offsets it learns later.
tmsize_t KxTiffWrite(thandle_t h, void* buf, tmsize_t n)
{
    auto* m = static_cast<KxTiffMemory*>(h);
    if (!m->writing || n < 0)
        return -1;
    const toff_t end = m->pos + toff_t(n);
    if (end > toff_t(m->bytes->size()))
        m->bytes->resize(qsizetype(end));
    memcpy(m->bytes->data() + m->pos, buf, size_t(n));
    m->pos = end;
    m->data = m->bytes->constData();
    m->size = toff_t(m->bytes->size());
    return n;
}

toff_t KxTiffSeek(thandle_t h, toff_t off, int whence)
{
    auto* m = static_cast<KxTiffMemory*>(h);
    toff_t base = 0;
    if (whence == SEEK_CUR)
        base = m->pos;
    else if (whence == SEEK_END)
        base = m->size;
    const toff_t target = base + off;
    if (target < base && off > 0)
        return toff_t(-1);
    // Growing here keeps `data` and `size` in step with the array when a seek leaves its end while
    // writing. When reading, the position may lie past the end; KxTiffRead then returns 0.
    if (m->writing && target > toff_t(m->bytes->size())) {
        m->bytes->resize(qsizetype(target));
        m->data = m->bytes->constData();
        m->size = toff_t(m->bytes->size());
    }
    m->pos = target;
    return target;
}

// Nothing to release: the memory belongs to the function that opened the file.
int KxTiffClose(thandle_t)
{
    return 0;
}

toff_t KxTiffSize(thandle_t h)
{
    return static_cast<KxTiffMemory*>(h)->size;
}

// 0 tells libtiff that there is no mapping, so it reads through KxTiffRead.
int KxTiffMap(thandle_t, void**, toff_t*)
{
    return 0;
}

void KxTiffUnmap(thandle_t, void*, toff_t) {}

// A nonzero return marks the message as handled, which keeps libtiff from passing it on to the
// process-wide handler.
int KxTiffQuiet(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

// `memory` is kept by pointer in the returned handle, so it must live until TIFFClose. Returns
// null when libtiff cannot open the file.
TIFF* KxTiffOpen(KxTiffMemory* memory, const char* mode)
{
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, KxTiffQuiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, KxTiffQuiet, nullptr);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, kTiffMaxAlloc);
    TIFF* tif = TIFFClientOpenExt("memory", mode, memory, KxTiffRead, KxTiffWrite, KxTiffSeek, KxTiffClose, KxTiffSize,
                                  KxTiffMap, KxTiffUnmap, options);
    // libtiff takes over the settings while opening, so the options are freed here whether or not
    // that worked.
    TIFFOpenOptionsFree(options);
    return tif;
}

} // namespace

bool KxDecodeTiff(const QByteArray& data, QImage& image, QString& error)
{
    KxTiffMemory memory{nullptr, data.constData(), toff_t(data.size()), 0, false};
    // "m": nothing to map, the file is in memory already.
    TIFF* tif = KxTiffOpen(&memory, "rm");
    if (!tif) {
        error = KxDamagedImageText(QStringLiteral("TIFF"));
        return false;
    }
    // Starting from zero gives a missing size tag a defined value.
    uint32_t width = 0;
    uint32_t height = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    if (!KxImageSizeAllowed(width, height)) {
        TIFFClose(tif);
        // A zero side is reported as damage, since "too large" would make no sense for it.
        error = width && height ? KxTooLargeImageText(width, height) : KxDamagedImageText(QStringLiteral("TIFF"));
        return false;
    }
    char why[1024] = {0};
    QImage decoded;
    // Asks whether libtiff can turn this kind of file into RGBA before the pixel memory is taken.
    // The call needs the text buffer, but its message is not shown.
    bool ok = TIFFRGBAImageOK(tif, why) != 0;
    if (ok) {
        // libtiff packs a pixel as A<<24 | B<<16 | G<<8 | R, which in memory on a
        // little-endian machine is R, G, B, A: the layout of RGBA8888; its colours come
        // multiplied by their alpha.
        decoded = QImage(int(width), int(height), QImage::Format_RGBA8888_Premultiplied);
        // libtiff fills width * height packed pixels without gaps between rows, so the image may
        // have no row padding. The orientation asks for the top row first, and the last argument 1
        // stops at the first read error.
        ok = !decoded.isNull() && decoded.bytesPerLine() == qsizetype(width) * 4
            && TIFFReadRGBAImageOriented(tif, width, height, reinterpret_cast<uint32_t*>(decoded.bits()),
                                         ORIENTATION_TOPLEFT, 1);
    }
    TIFFClose(tif);
    if (!ok) {
        error = KxDamagedImageText(QStringLiteral("TIFF"));
        return false;
    }
#if Q_BYTE_ORDER == Q_BIG_ENDIAN
    // On a big-endian machine the packed pixel lies in memory as A, B, G, R, so each is rewritten
    // in place. It is copied to `p` first because `b` points at the same four bytes: 0x80402010
    // becomes 10, 20, 40, 80.
    for (int y = 0; y < decoded.height(); ++y) {
        auto* px = reinterpret_cast<uint32_t*>(decoded.scanLine(y));
        for (int x = 0; x < decoded.width(); ++x) {
            const uint32_t p = px[x];
            uchar* b = reinterpret_cast<uchar*>(px + x);
            b[0] = uchar(TIFFGetR(p));
            b[1] = uchar(TIFFGetG(p));
            b[2] = uchar(TIFFGetB(p));
            b[3] = uchar(TIFFGetA(p));
        }
    }
#endif
    image = decoded;
    return true;
}

// Encodes into a local array and hands it over only when all steps worked, so `data` keeps its old
// content on failure.
bool KxEncodeTiff(const QImage& source, QByteArray& data, QString& error)
{
    const bool alpha = source.hasAlphaChannel();
    const QImage rgb = source.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    QByteArray bytes;
    KxTiffMemory memory{&bytes, bytes.constData(), 0, 0, true};
    TIFF* tif = KxTiffOpen(&memory, "w");
    bool ok = tif != nullptr;
    if (ok) {
        const uint16_t samples = alpha ? 4 : 3;
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(rgb.width()));
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(rgb.height()));
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_RGB));
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
        TIFFSetField(tif, TIFFTAG_ORIENTATION, uint16_t(ORIENTATION_TOPLEFT));
        TIFFSetField(tif, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_ADOBE_DEFLATE));
        if (alpha) {
            // The pixels of Format_RGBA8888 are not multiplied by alpha, and the fourth sample has
            // to be declared so for readers to blend it correctly.
            const uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
            TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, uint16_t(1), extra);
        }
        // The default strip size is worked out from the row size, so width, samples and bits must
        // be set before it.
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
        // Row by row, libtiff takes only the bytes of the pixels and Qt's row padding stays out of
        // the file.
        for (int y = 0; ok && y < rgb.height(); ++y)
            ok = TIFFWriteScanline(tif, const_cast<uchar*>(rgb.constScanLine(y)), uint32_t(y), 0) == 1;
        // TIFFClose returns nothing, so the flush before it is what reports a failed last write.
        ok = ok && TIFFFlush(tif);
        TIFFClose(tif);
    }
    if (!ok) {
        error = QString::fromUtf8("不能保存成TIFF图片！");
        return false;
    }
    data = bytes;
    return true;
}
