// JPEG through libjpeg. libjpeg reports errors by calling a function that must not return;
// ours jumps back with longjmp. The functions that call setjmp hold nothing with a
// destructor, so the jump skips no C++ clean-up: the picture is allocated between the two
// stages of decoding.

#include "KxImageFormats.h"

#include <QImage>

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>
#include <jerror.h>

namespace {

// A progressive file may hold any number of scans, and each is decoded in full; past this
// many the file is taken as damaged.
constexpr int kJpegMaxScans = 500;

struct KxJpegErrorMgr
{
    jpeg_error_mgr mgr;
    jmp_buf jump;
    bool truncated;
};

struct KxJpegProgressMgr
{
    jpeg_progress_mgr mgr;
};

[[noreturn]] void KxJpegErrorExit(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<KxJpegErrorMgr*>(cinfo->err);
    longjmp(err->jump, 1);
}

void KxJpegEmitMessage(j_common_ptr cinfo, int level)
{
    // Warnings only; a file that ends too early is decoded on with grey by libjpeg, but
    // for us it is a damaged picture.
    auto* err = reinterpret_cast<KxJpegErrorMgr*>(cinfo->err);
    if (level < 0 && err->mgr.msg_code == JWRN_JPEG_EOF)
        err->truncated = true;
}

jpeg_error_mgr* KxJpegErrors(KxJpegErrorMgr* err)
{
    jpeg_std_error(&err->mgr);
    err->mgr.error_exit = KxJpegErrorExit;
    err->mgr.emit_message = KxJpegEmitMessage;
    err->truncated = false;
    return &err->mgr;
}

void KxJpegProgress(j_common_ptr cinfo)
{
    if (cinfo->is_decompressor) {
        auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
        if (d->input_scan_number > kJpegMaxScans)
            KxJpegErrorExit(cinfo);
    }
}

// Stage one: header and start of decompression. Fills the output size and colour space.
bool KxJpegStart(jpeg_decompress_struct* cinfo, KxJpegErrorMgr* err, const unsigned char* bytes,
                 unsigned long size, bool* sizeOk)
{
    if (setjmp(err->jump))
        return false;
    jpeg_mem_src(cinfo, bytes, size);
    if (jpeg_read_header(cinfo, TRUE) != JPEG_HEADER_OK)
        return false;
    *sizeOk = KxImageSizeAllowed(cinfo->image_width, cinfo->image_height);
    if (!*sizeOk)
        return false;
    switch (cinfo->jpeg_color_space) {
    case JCS_GRAYSCALE: cinfo->out_color_space = JCS_GRAYSCALE; break;
    case JCS_CMYK:
    case JCS_YCCK: cinfo->out_color_space = JCS_CMYK; break;
    default: cinfo->out_color_space = JCS_RGB; break;
    }
    jpeg_start_decompress(cinfo);
    return true;
}

// Stage two: the scan lines into `bits`, one line every `stride` bytes.
bool KxJpegReadLines(jpeg_decompress_struct* cinfo, KxJpegErrorMgr* err, unsigned char* bits, long stride)
{
    if (setjmp(err->jump))
        return false;
    while (cinfo->output_scanline < cinfo->output_height) {
        JSAMPROW row = bits + long(cinfo->output_scanline) * stride;
        if (jpeg_read_scanlines(cinfo, &row, 1) != 1)
            return false;
    }
    jpeg_finish_decompress(cinfo);
    return true;
}

bool KxJpegCompress(jpeg_compress_struct* cinfo, KxJpegErrorMgr* err, const unsigned char* bits, long stride,
                    int width, int height, int quality, unsigned char** out, unsigned long* outSize)
{
    if (setjmp(err->jump))
        return false;
    jpeg_mem_dest(cinfo, out, outSize);
    cinfo->image_width = JDIMENSION(width);
    cinfo->image_height = JDIMENSION(height);
    cinfo->input_components = 3;
    cinfo->in_color_space = JCS_RGB;
    jpeg_set_defaults(cinfo);
    jpeg_set_quality(cinfo, quality, TRUE);
    jpeg_start_compress(cinfo, TRUE);
    while (cinfo->next_scanline < cinfo->image_height) {
        JSAMPROW row = const_cast<unsigned char*>(bits + long(cinfo->next_scanline) * stride);
        jpeg_write_scanlines(cinfo, &row, 1);
    }
    jpeg_finish_compress(cinfo);
    return true;
}

} // namespace

bool KxDecodeJpeg(const QByteArray& data, QImage& image, QString& error)
{
    jpeg_decompress_struct cinfo;
    KxJpegErrorMgr err;
    KxJpegProgressMgr progress;
    cinfo.err = KxJpegErrors(&err);
    jpeg_create_decompress(&cinfo);
    progress.mgr.progress_monitor = KxJpegProgress;
    cinfo.progress = &progress.mgr;

    bool sizeOk = true;
    bool ok = KxJpegStart(&cinfo, &err, reinterpret_cast<const unsigned char*>(data.constData()),
                          static_cast<unsigned long>(data.size()), &sizeOk);
    const int width = ok ? int(cinfo.output_width) : 0;
    const int height = ok ? int(cinfo.output_height) : 0;
    const int components = ok ? cinfo.output_components : 0;
    const bool cmyk = ok && cinfo.out_color_space == JCS_CMYK;
    const bool adobeInverted = ok && cinfo.saw_Adobe_marker;
    if (!sizeOk) {
        error = KxTooLargeImageText(cinfo.image_width, cinfo.image_height);
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    QImage decoded;
    if (ok) {
        const QImage::Format format = cmyk ? QImage::Format_RGB32
            : components == 1            ? QImage::Format_Grayscale8
                                         : QImage::Format_RGB888;
        ok = (components == 1 || components == 3 || (cmyk && components == 4)) && KxImageSizeAllowed(width, height);
        if (ok)
            decoded = QImage(width, height, format);
        ok = ok && !decoded.isNull();
        if (ok) {
            // CMYK lines need four bytes a pixel: they are read into the 32-bit picture and
            // turned into RGB in place.
            ok = KxJpegReadLines(&cinfo, &err, decoded.bits(), long(decoded.bytesPerLine()));
        }
    }
    jpeg_destroy_decompress(&cinfo);
    if (!ok || err.truncated) {
        error = KxDamagedImageText(QStringLiteral("JPEG"));
        return false;
    }
    if (cmyk) {
        for (int y = 0; y < height; ++y) {
            auto* line = reinterpret_cast<QRgb*>(decoded.scanLine(y));
            const uchar* px = decoded.scanLine(y);
            for (int x = 0; x < width; ++x) {
                int c = px[4 * x], m = px[4 * x + 1], ye = px[4 * x + 2], k = px[4 * x + 3];
                if (!adobeInverted) {
                    c = 255 - c;
                    m = 255 - m;
                    ye = 255 - ye;
                    k = 255 - k;
                }
                line[x] = qRgb(c * k / 255, m * k / 255, ye * k / 255);
            }
        }
    }
    image = decoded;
    return true;
}

bool KxEncodeJpeg(const QImage& source, int quality, QByteArray& data, QString& error)
{
    const QImage rgb = KxFlattenOnWhite(source);
    jpeg_compress_struct cinfo;
    KxJpegErrorMgr err;
    cinfo.err = KxJpegErrors(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    const bool ok = KxJpegCompress(&cinfo, &err, rgb.constBits(), long(rgb.bytesPerLine()), rgb.width(), rgb.height(),
                                   quality, &out, &outSize);
    jpeg_destroy_compress(&cinfo);
    if (ok && out)
        data = QByteArray(reinterpret_cast<const char*>(out), qsizetype(outSize));
    free(out);
    if (!ok)
        error = QString::fromUtf8("不能保存成JPEG图片！");
    return ok;
}
