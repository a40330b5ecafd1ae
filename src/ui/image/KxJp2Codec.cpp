// JPEG-2000 (the JP2 file format and bare code streams) through OpenJPEG, reading from and
// writing to memory. OpenJPEG reports errors by return values; its messages are dropped.

#include "KxImageCodec.h"
#include "KxImageFormats.h"

#include <QImage>

#include <openjpeg.h>

#include <algorithm>
#include <cstring>

namespace {

// The memory file behind an OpenJPEG stream. `bytes` also tells the callbacks the direction: null
// means reading from `data`, which is borrowed and must outlive the stream; otherwise writing goes
// to `bytes` and `data` is unused.
struct KxJp2Memory
{
    QByteArray* bytes; // grows when writing
    const char* data;
    OPJ_UINT64 size;
    OPJ_UINT64 pos;
};

OPJ_SIZE_T KxJp2Read(void* buffer, OPJ_SIZE_T n, void* user)
{
    auto* m = static_cast<KxJp2Memory*>(user);
    // OpenJPEG takes -1 as the end of the stream. A shorter read than asked for is no error: with
    // 10 bytes left, a request for 100 returns 10.
    if (m->pos >= m->size)
        return OPJ_SIZE_T(-1);
    const OPJ_UINT64 count = std::min<OPJ_UINT64>(n, m->size - m->pos);
    memcpy(buffer, m->data + m->pos, size_t(count));
    m->pos += count;
    return OPJ_SIZE_T(count);
}

OPJ_SIZE_T KxJp2Write(void* buffer, OPJ_SIZE_T n, void* user)
{
    auto* m = static_cast<KxJp2Memory*>(user);
    const OPJ_UINT64 end = m->pos + n;
    // The array grows only when the write passes its end. After a seek back, bytes are overwritten
    // in place: 8 bytes at position 40 of 100 leave the size at 100.
    if (end > OPJ_UINT64(m->bytes->size()))
        m->bytes->resize(qsizetype(end));
    memcpy(m->bytes->data() + m->pos, buffer, n);
    m->pos = end;
    m->size = OPJ_UINT64(m->bytes->size());
    return n;
}

OPJ_OFF_T KxJp2Skip(OPJ_OFF_T n, void* user)
{
    auto* m = static_cast<KxJp2Memory*>(user);
    if (n < 0 && OPJ_UINT64(-n) > m->pos)
        return -1;
    if (m->bytes) { // writing: skipping ahead leaves zeros
        // A negative `n` works through unsigned wrap-around: position 50 and -10 give 40. The
        // check above has already refused a step before the start.
        const OPJ_UINT64 end = m->pos + OPJ_UINT64(n);
        if (end > OPJ_UINT64(m->bytes->size()))
            m->bytes->resize(qsizetype(end), '\0');
        m->size = OPJ_UINT64(m->bytes->size());
    } else if (n > 0 && OPJ_UINT64(n) > m->size - std::min(m->pos, m->size)) {
        // Reading can't skip past the end: at position 90 of 100 a skip of 20 moves 10, and the
        // return value tells OpenJPEG so.
        n = OPJ_OFF_T(m->size - std::min(m->pos, m->size));
    }
    m->pos += OPJ_UINT64(n);
    return n;
}

OPJ_BOOL KxJp2Seek(OPJ_OFF_T n, void* user)
{
    auto* m = static_cast<KxJp2Memory*>(user);
    // Unlike a skip, the position is absolute. When reading, the end itself is still a valid
    // position; when writing, no upper limit applies.
    if (n < 0 || (!m->bytes && OPJ_UINT64(n) > m->size))
        return OPJ_FALSE;
    m->pos = OPJ_UINT64(n);
    return OPJ_TRUE;
}

void KxJp2Quiet(const char*, void*) {}

// OpenJPEG lays out every tile and allocates four bytes a sample while it reads the header,
// before the size can be refused: a few hundred bytes can ask for gigabytes. The size
// segment (SIZ) is checked here first.
constexpr qint64 kJp2MaxTiles = 4096;

enum class KxJp2Size { Allowed, TooLarge, Damaged };

// Sets `width` and `height` for the caller's message once the size segment is found. Searching for
// the start and size markers, rather than expecting them at offset 0, lets one check serve both a
// bare code stream and one wrapped in JP2 boxes.
KxJp2Size KxJp2CheckSize(const QByteArray& data, qint64& width, qint64& height)
{
    const int at = int(data.indexOf(QByteArray("\xFF\x4F\xFF\x51", 4)));
    // After the two markers, 38 bytes reach to the end of the component count, the last field read
    // below.
    if (at < 0 || data.size() < at + 4 + 38)
        return KxJp2Size::Allowed; // no size segment: OpenJPEG refuses the stream itself
    const auto* p = reinterpret_cast<const uchar*>(data.constData()) + at + 4;
    const auto u32 = [p](int i) {
        return qint64(p[i]) << 24 | qint64(p[i + 1]) << 16 | qint64(p[i + 2]) << 8 | qint64(p[i + 3]);
    };
    const qint64 xsiz = u32(4), ysiz = u32(8), xo = u32(12), yo = u32(16);
    const qint64 xt = u32(20), yt = u32(24), xto = u32(28), yto = u32(32);
    const qint64 components = qint64(p[36]) << 8 | p[37];
    // The picture is the part of the reference grid from its offset to `xsiz`, `ysiz`, so the
    // offset must come off. Requiring the tile origin to lie at or before that offset also keeps
    // the tile count positive.
    width = xsiz - xo;
    height = ysiz - yo;
    if (width <= 0 || height <= 0 || xt <= 0 || yt <= 0 || xto > xo || yto > yo || components < 1)
        return KxJp2Size::Damaged;
    // Rounded up, as a partly filled tile counts too: 1000 x 600 in tiles of 256 from origin 0
    // gives 4 * 3 = 12.
    const qint64 tiles = ((xsiz - xto + xt - 1) / xt) * ((ysiz - yto + yt - 1) / yt);
    // The limit applies to samples as well as pixels: 5000 x 5000 with one component passes, but
    // with three it makes 75,000,000 samples, above 67,108,864, and is refused. The pixel check
    // comes first and keeps this product small.
    if (!KxImageSizeAllowed(width, height) || width * height * components > CKxImageCodec::MaxPixels
        || tiles > kJp2MaxTiles)
        return KxJp2Size::TooLarge;
    return KxJp2Size::Allowed;
}

opj_stream_t* KxJp2Stream(KxJp2Memory* memory, bool input)
{
    opj_stream_t* stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, input ? OPJ_TRUE : OPJ_FALSE);
    if (!stream)
        return nullptr;
    // The null free function leaves `memory` with the caller, who must keep it alive until the
    // stream is destroyed.
    opj_stream_set_user_data(stream, memory, nullptr);
    opj_stream_set_skip_function(stream, KxJp2Skip);
    opj_stream_set_seek_function(stream, KxJp2Seek);
    if (input) {
        opj_stream_set_read_function(stream, KxJp2Read);
        // OpenJPEG needs the total length to know how many bytes remain when it reads.
        opj_stream_set_user_data_length(stream, memory->size);
    } else {
        opj_stream_set_write_function(stream, KxJp2Write);
    }
    return stream;
}

void KxJp2Silence(opj_codec_t* codec)
{
    opj_set_info_handler(codec, KxJp2Quiet, nullptr);
    opj_set_warning_handler(codec, KxJp2Quiet, nullptr);
    opj_set_error_handler(codec, KxJp2Quiet, nullptr);
}

// One component's value at picture pixel (x, y) as 0-255.
int KxJp2Sample(const opj_image_comp_t& c, qint64 x, qint64 y, qint64 width, qint64 height)
{
    // Components may be stored smaller than the picture; the nearest sample to the left and above
    // is taken. With 50 samples for 100 pixels, x = 99 reads sample 49.
    const qint64 cx = std::min<qint64>(qint64(c.w) - 1, x * c.w / width);
    const qint64 cy = std::min<qint64>(qint64(c.h) - 1, y * c.h / height);
    qint64 v = c.data[cy * c.w + cx];
    // Signed samples are moved up by half their range, so -128 at 8 bits becomes 0.
    if (c.sgnd)
        v += qint64(1) << (c.prec - 1);
    // Deeper samples lose their low bits (12 bits: 4095 >> 4 = 255); shallower ones are stretched
    // to the full range (4 bits: 9 * 255 / 15 = 153). Values outside the declared precision are
    // cut off by the clamp.
    if (c.prec > 8)
        v >>= (c.prec - 8);
    else if (c.prec < 8)
        v = v * 255 / ((qint64(1) << c.prec) - 1);
    return int(std::clamp<qint64>(v, 0, 255));
}

// What KxJp2Sample relies on: samples to read, and a precision that makes its shifts valid and its
// divisor nonzero. Each component used must pass before the first pixel is converted.
bool KxJp2ComponentUsable(const opj_image_comp_t& c)
{
    return c.data && c.w > 0 && c.h > 0 && c.prec >= 1 && c.prec <= 31 && KxImageSizeAllowed(c.w, c.h);
}

bool KxJp2ToImage(const opj_image_t* img, QImage& out)
{
    if (!img || img->numcomps < 1 || !img->comps)
        return false;
    // The number of components decides their meaning: 1 is grey, 2 grey and alpha, 3 colour, 4
    // colour and alpha. Any beyond the fourth are ignored.
    const OPJ_UINT32 used = std::min<OPJ_UINT32>(img->numcomps, 4);
    for (OPJ_UINT32 i = 0; i < used; ++i) {
        if (!KxJp2ComponentUsable(img->comps[i]))
            return false;
    }
    // The first component sets the size of the result; the others are scaled to it by KxJp2Sample.
    const qint64 width = img->comps[0].w;
    const qint64 height = img->comps[0].h;
    const bool colour = used >= 3;
    const bool alpha = used == 2 || used == 4;
    const bool ycc = colour && img->color_space == OPJ_CLRSPC_SYCC;
    QImage decoded(int(width), int(height), alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (decoded.isNull())
        return false;
    for (qint64 y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(decoded.scanLine(int(y)));
        for (qint64 x = 0; x < width; ++x) {
            int r = KxJp2Sample(img->comps[0], x, y, width, height);
            int g = r;
            int b = r;
            if (colour) {
                g = KxJp2Sample(img->comps[1], x, y, width, height);
                b = KxJp2Sample(img->comps[2], x, y, width, height);
                // Chroma is centred on 128. With Y 100, Cb 128 and Cr 178, cr is 50, which gives r
                // 170, g 64 and b 100.
                if (ycc) {
                    const double yy = r;
                    const double cb = g - 128.0;
                    const double cr = b - 128.0;
                    r = std::clamp(int(yy + 1.402 * cr + 0.5), 0, 255);
                    g = std::clamp(int(yy - 0.344136 * cb - 0.714136 * cr + 0.5), 0, 255);
                    b = std::clamp(int(yy + 1.772 * cb + 0.5), 0, 255);
                }
            }
            const int a = alpha ? KxJp2Sample(img->comps[used - 1], x, y, width, height) : 255;
            line[x] = qRgba(r, g, b, a);
        }
    }
    out = alpha ? decoded.convertToFormat(QImage::Format_ARGB32) : decoded;
    return true;
}

} // namespace

bool KxDecodeJp2(const QByteArray& data, bool codestream, QImage& image, QString& error)
{
    qint64 width = 0;
    qint64 height = 0;
    // Must come before opj_read_header, which is where the large allocations happen.
    const KxJp2Size size = KxJp2CheckSize(data, width, height);
    if (size != KxJp2Size::Allowed) {
        error = size == KxJp2Size::TooLarge ? KxTooLargeImageText(width, height)
                                            : KxDamagedImageText(QStringLiteral("JPEG-2000"));
        return false;
    }
    KxJp2Memory memory{nullptr, data.constData(), OPJ_UINT64(data.size()), 0};
    opj_stream_t* stream = KxJp2Stream(&memory, true);
    opj_codec_t* codec = opj_create_decompress(codestream ? OPJ_CODEC_J2K : OPJ_CODEC_JP2);
    opj_image_t* img = nullptr;
    bool tooLarge = false;
    bool ok = stream && codec;
    if (ok) {
        KxJp2Silence(codec);
        opj_dparameters_t parameters;
        opj_set_default_decoder_parameters(&parameters);
        ok = opj_setup_decoder(codec, &parameters) && opj_read_header(stream, codec, &img) && img;
    }
    // The size is checked again on what OpenJPEG itself read, since KxJp2CheckSize lets a stream
    // through when it finds no size segment.
    if (ok) {
        width = qint64(img->x1) - qint64(img->x0);
        height = qint64(img->y1) - qint64(img->y0);
        tooLarge = !KxImageSizeAllowed(width, height);
        ok = !tooLarge && img->numcomps >= 1 && img->numcomps <= 16384;
    }
    // Each step runs only if the ones before it succeeded. A failure when finishing the stream
    // also counts, so a picture decoded up to that point is not handed out.
    ok = ok && opj_decode(codec, stream, img) && opj_end_decompress(codec, stream);
    ok = ok && KxJp2ToImage(img, image);
    // Success and failure both pass here; each object is tested because any of them may not have
    // been created.
    if (img)
        opj_image_destroy(img);
    if (codec)
        opj_destroy_codec(codec);
    if (stream)
        opj_stream_destroy(stream);
    if (!ok) {
        image = QImage();
        error = tooLarge ? KxTooLargeImageText(width, height) : KxDamagedImageText(QStringLiteral("JPEG-2000"));
    }
    return ok;
}

bool KxEncodeJp2(const QImage& source, bool codestream, QByteArray& data, QString& error)
{
    const bool alpha = source.hasAlphaChannel();
    // Both formats hold 32-bit QRgb pixels with colours not multiplied by alpha, which is what the
    // qRed to qAlpha calls below expect.
    const QImage argb = source.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    const int count = alpha ? 4 : 3;
    const int width = argb.width();
    const int height = argb.height();
    opj_image_cmptparm_t parts[4];
    memset(parts, 0, sizeof parts);
    for (int i = 0; i < count; ++i) {
        parts[i].dx = 1;
        parts[i].dy = 1;
        parts[i].w = OPJ_UINT32(width);
        parts[i].h = OPJ_UINT32(height);
        parts[i].prec = 8;
        parts[i].sgnd = 0;
    }
    opj_image_t* img = opj_image_create(OPJ_UINT32(count), parts, OPJ_CLRSPC_SRGB);
    if (!img) {
        error = QString::fromUtf8("不能保存成JPEG-2000图片！");
        return false;
    }
    // The image's extent on the reference grid is set by hand here; the encoder takes the picture
    // size from it.
    img->x0 = 0;
    img->y0 = 0;
    img->x1 = OPJ_UINT32(width);
    img->y1 = OPJ_UINT32(height);
    // Marks the fourth component as opacity for readers of the file.
    if (alpha)
        img->comps[3].alpha = 1;
    for (int y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            const qint64 i = qint64(y) * width + x;
            img->comps[0].data[i] = qRed(line[x]);
            img->comps[1].data[i] = qGreen(line[x]);
            img->comps[2].data[i] = qBlue(line[x]);
            if (alpha)
                img->comps[3].data[i] = qAlpha(line[x]);
        }
    }

    opj_cparameters_t parameters;
    opj_set_default_encoder_parameters(&parameters);
    // Lossless, one quality layer; as many resolution levels as the picture's size allows.
    parameters.tcp_numlayers = 1;
    parameters.tcp_rates[0] = 0;
    parameters.cp_disto_alloc = 1;
    // Each further level halves the picture, so the shorter side must not shrink to nothing. A
    // side of 20 gives 5 levels, 1 gives 1, and 32 or more gives the maximum of 6.
    int levels = 1;
    while (levels < 6 && (std::min(width, height) >> levels) > 0)
        ++levels;
    parameters.numresolution = levels;
    // The colour transform works on the first three components, so red, green and blue must come
    // before alpha.
    parameters.tcp_mct = 1;

    QByteArray bytes;
    KxJp2Memory memory{&bytes, nullptr, 0, 0};
    opj_codec_t* codec = opj_create_compress(codestream ? OPJ_CODEC_J2K : OPJ_CODEC_JP2);
    opj_stream_t* stream = KxJp2Stream(&memory, false);
    bool ok = codec && stream;
    if (ok) {
        KxJp2Silence(codec);
        // OpenJPEG requires this order. The image must stay alive through it, so it is destroyed
        // only afterwards.
        ok = opj_setup_encoder(codec, &parameters, img) && opj_start_compress(codec, img, stream)
            && opj_encode(codec, stream) && opj_end_compress(codec, stream);
    }
    if (stream)
        opj_stream_destroy(stream);
    if (codec)
        opj_destroy_codec(codec);
    opj_image_destroy(img);
    if (!ok) {
        error = QString::fromUtf8("不能保存成JPEG-2000图片！");
        return false;
    }
    data = bytes;
    return true;
}
