// Feeds arbitrary bytes to the picture decoders: once as they come (the format is taken
// from the signature, as for a file or a stored picture), and once behind the signature of
// the format that the first byte picks, so that every decoder sees every input. Any crash,
// hang, sanitizer report or oversized allocation is a fault; every input must end in a
// picture or in a message, never both and never neither.
//
//   build-fuzz/fuzz/image/fuzz_image_decode -dict=fuzz/image/image.dict fuzz/image/corpus

#include "KxImageCodec.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace {

void DecodeOne(const QByteArray& bytes)
{
    QImage image;
    QString error;
    const bool ok = CKxImageCodec::Decode(bytes, image, &error);
    if (ok == image.isNull() || ok == !error.isEmpty())
        __builtin_trap();
    if (ok && image.width() * qint64(image.height()) > CKxImageCodec::MaxPixels)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    DecodeOne(bytes);
    if (size == 0)
        return 0;
    static const QByteArray signatures[] = {
        QByteArray("BM", 2),
        QByteArray("\xFF\xD8\xFF", 3),
        QByteArray("\x89PNG\r\n\x1A\n", 8),
        QByteArray("II*\0", 4),
        QByteArray("MM\0*", 4),
        QByteArray("\0\0\0\x0CjP  \r\n\x87\n", 12),
        QByteArray("\xFF\x4F\xFF\x51", 4),
    };
    const QByteArray& signature = signatures[data[0] % (sizeof signatures / sizeof signatures[0])];
    DecodeOne(signature + bytes.mid(1));
    return 0;
}
