// The picture layer: each of the five formats comes back as it was written (exactly, or
// close for JPEG), pictures written by other software are read, and damaged, cut-short,
// unknown or oversized input ends in a message, never in a crash or a half-read picture.

#include "ImageData.h"
#include "ImageTestSupport.h"
#include "KxImageCodec.h"
#include "KxTestEnv.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>

#include <zlib.h>

namespace {

double MeanChannelDifference(const QImage& a, const QImage& b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int r = 0; r < x.height(); ++r) {
        for (int c = 0; c < x.width(); ++c) {
            const QRgb p = x.pixel(c, r);
            const QRgb q = y.pixel(c, r);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    }
    return sum / (3.0 * x.width() * x.height());
}

std::string FormatName(KxImageFormat f)
{
    return CKxImageCodec::ExtensionOf(f).toStdString();
}

QByteArray PngChunk(const char* type, const QByteArray& body)
{
    QByteArray chunk;
    const quint32 n = quint32(body.size());
    chunk.append(char(n >> 24)).append(char(n >> 16)).append(char(n >> 8)).append(char(n));
    QByteArray typed = QByteArray(type) + body;
    chunk.append(typed);
    const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), uInt(typed.size())));
    chunk.append(char(crc >> 24)).append(char(crc >> 16)).append(char(crc >> 8)).append(char(crc));
    return chunk;
}

} // namespace

TEST(KxImageCodec, EveryFormatComesBackAsWritten)
{
    struct Case
    {
        KxImageFormat format;
        bool alpha;  // transparency survives
        int maxDiff; // largest channel difference; -1 lossy (compared on average)
    };
    // TIFF gives colours multiplied by alpha: half-transparent pixels may round by one.
    const Case cases[] = {
        {KxImageFormat::Bmp, false, 0}, {KxImageFormat::Jpeg, false, -1}, {KxImageFormat::Png, true, 0},
        {KxImageFormat::Tiff, true, 1}, {KxImageFormat::Jp2, true, 0},     {KxImageFormat::J2k, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(FormatName(c.format));
        // Odd sizes catch row padding and stride mistakes.
        const QImage original = KxTest::SamplePicture(37, 23, c.alpha);
        QByteArray bytes;
        QString error;
        ASSERT_TRUE(CKxImageCodec::Encode(original, c.format, bytes, 95, &error)) << error.toStdString();
        EXPECT_EQ(CKxImageCodec::DetectFormat(bytes), c.format);
        QImage decoded;
        ASSERT_TRUE(CKxImageCodec::Decode(bytes, decoded, &error)) << error.toStdString();
        EXPECT_TRUE(error.isEmpty());
        ASSERT_EQ(decoded.size(), original.size());
        EXPECT_EQ(decoded.hasAlphaChannel(), c.alpha);
        if (c.maxDiff >= 0)
            EXPECT_LE(KxTest::MaxChannelDifference(decoded, original), c.maxDiff);
        else
            EXPECT_LT(MeanChannelDifference(decoded, original), 12.0);
    }
}

TEST(KxImageCodec, TransparencyIsLaidOnWhiteWhereTheFormatHasNone)
{
    QImage clear(8, 8, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    for (KxImageFormat f : {KxImageFormat::Jpeg, KxImageFormat::Bmp}) {
        SCOPED_TRACE(FormatName(f));
        QByteArray bytes;
        ASSERT_TRUE(CKxImageCodec::Encode(clear, f, bytes));
        QImage back;
        ASSERT_TRUE(CKxImageCodec::Decode(bytes, back));
        EXPECT_GT(qGray(back.pixel(4, 4)), 245);
    }
}

TEST(KxImageCodec, ReadsAndIsReadByOtherSoftware)
{
    const QImage original = KxTest::SamplePicture(41, 29);
    // Qt's own writers: PNG and BMP always, JPEG when its plugin is there.
    for (const char* qtFormat : {"PNG", "BMP", "JPEG"}) {
        if (!QImageWriter::supportedImageFormats().contains(QByteArray(qtFormat).toLower()))
            continue;
        SCOPED_TRACE(qtFormat);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(original.save(&buffer, qtFormat, 95));
        QImage ours;
        QString error;
        ASSERT_TRUE(CKxImageCodec::Decode(bytes, ours, &error)) << error.toStdString();
        EXPECT_LT(MeanChannelDifference(ours, original), 12.0);

        // And what we write, Qt reads.
        QByteArray written;
        ASSERT_TRUE(CKxImageCodec::Encode(original, CKxImageCodec::FormatFromExtension(QString::fromLatin1(qtFormat)),
                                          written, 95));
        QImage theirs;
        ASSERT_TRUE(theirs.loadFromData(written, qtFormat));
        EXPECT_LT(MeanChannelDifference(theirs, original), 12.0);
    }
}

TEST(KxImageCodec, DamagedOrCutShortPicturesGiveAMessage)
{
    for (KxImageFormat f : {KxImageFormat::Bmp, KxImageFormat::Jpeg, KxImageFormat::Png, KxImageFormat::Tiff,
                            KxImageFormat::Jp2, KxImageFormat::J2k}) {
        QByteArray good;
        ASSERT_TRUE(CKxImageCodec::Encode(KxTest::SamplePicture(64, 48, false, true), f, good, 90));
        const QByteArray signature = good.left(f == KxImageFormat::Jp2 ? 12 : f == KxImageFormat::Png ? 8 : 4);
        const struct
        {
            const char* what;
            QByteArray bytes;
        } damaged[] = {
            {"cut to a tenth", good.left(good.size() / 10)},
            {"cut in half", good.left(good.size() / 2)},
            {"last tenth missing", good.left(good.size() * 9 / 10)},
            {"signature and nothing else", signature},
            {"signature and filler", signature + QByteArray(400, '\x5A')},
        };
        for (const auto& d : damaged) {
            SCOPED_TRACE(FormatName(f) + ": " + d.what);
            QImage image(3, 3, QImage::Format_RGB32);
            QString error;
            EXPECT_FALSE(CKxImageCodec::Decode(d.bytes, image, &error));
            EXPECT_TRUE(image.isNull()) << "no half-read picture";
            EXPECT_TRUE(error.contains(QString::fromUtf8("已损坏或不完整"))) << error.toStdString();
        }
    }
}

TEST(KxImageCodec, OversizedAndUnknownPicturesAreRefusedBeforeReading)
{
    // A PNG whose header claims 100000 x 100000 pixels and holds nothing more.
    QByteArray ihdr;
    for (quint32 v : {100000u, 100000u})
        ihdr.append(char(v >> 24)).append(char(v >> 16)).append(char(v >> 8)).append(char(v));
    ihdr.append(char(8)).append(char(2)).append(char(0)).append(char(0)).append(char(0));
    const QByteArray png = QByteArray("\x89PNG\r\n\x1A\n", 8) + PngChunk("IHDR", ihdr) + PngChunk("IDAT", QByteArray())
        + PngChunk("IEND", QByteArray());

    // A JPEG whose frame header claims 32767 x 32767.
    QByteArray jpeg = KxTest::EncodedSample(KxImageFormat::Jpeg);
    const int sof = int(jpeg.indexOf(QByteArray("\xFF\xC0", 2)));
    ASSERT_GT(sof, 0);
    jpeg.replace(sof + 5, 4, QByteArray("\x7F\xFF\x7F\xFF", 4));

    // JPEG-2000 code streams whose size segment asks for 6000 x 6000 pixels, or for one tile a
    // pixel: the decoder library would lay all of that out before reading a single pixel.
    const auto be32 = [](quint32 v) {
        return QByteArray(1, char(v >> 24)) + char(v >> 16) + char(v >> 8) + char(v);
    };
    QByteArray huge = KxTest::EncodedSample(KxImageFormat::J2k);
    ASSERT_TRUE(huge.startsWith(QByteArray("\xFF\x4F\xFF\x51", 4)));
    huge.replace(8, 8, be32(6000) + be32(6000));
    QByteArray tiles = KxTest::EncodedSample(KxImageFormat::J2k);
    tiles.replace(8, 8, be32(100) + be32(100));
    tiles.replace(24, 8, be32(1) + be32(1));

    for (const QByteArray& bytes : {png, jpeg, huge, tiles}) {
        QImage image;
        QString error;
        EXPECT_FALSE(CKxImageCodec::Decode(bytes, image, &error));
        EXPECT_TRUE(error.contains(QString::fromUtf8("图片太大"))) << error.toStdString();
    }

    QImage image;
    QString error;
    EXPECT_FALSE(CKxImageCodec::Decode(QByteArray("GIF89a, not one of ours"), image, &error));
    EXPECT_EQ(error, QString::fromUtf8("不能识别的图片格式！"));
    EXPECT_FALSE(CKxImageCodec::Decode(QByteArray(), image, &error));
}

TEST(KxImageCodec, ExtensionsNameTheirFormats)
{
    const struct
    {
        const char* ext;
        KxImageFormat format;
    } cases[] = {
        {"jpg", KxImageFormat::Jpeg}, {".JPEG", KxImageFormat::Jpeg}, {"png", KxImageFormat::Png},
        {"TIF", KxImageFormat::Tiff}, {"tiff", KxImageFormat::Tiff},  {"jp2", KxImageFormat::Jp2},
        {"j2k", KxImageFormat::J2k},  {"bmp", KxImageFormat::Bmp},    {"gif", KxImageFormat::Unknown},
        {"", KxImageFormat::Unknown},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CKxImageCodec::FormatFromExtension(QString::fromLatin1(c.ext)), c.format) << c.ext;
}

TEST(CImageData, FilesAreTakenByTheirContentAndSavedInTheFormatAsked)
{
    // A PNG that calls itself .jpg is kept as what it is.
    const QString misnamed = KxTest::WritePictureFile(QStringLiteral("photo.jpg"), KxTest::EncodedSample(KxImageFormat::Png));
    CImageData picture;
    QString error;
    ASSERT_TRUE(picture.LoadFile(misnamed, &error)) << error.toStdString();
    EXPECT_EQ(picture.m_strExt, QStringLiteral("png"));

    // Saving under another format's extension converts; under its own, the bytes stay.
    const QString asTiff = KxTest::TempPath(QStringLiteral("copy.tif"));
    ASSERT_TRUE(picture.SaveFile(asTiff, &error)) << error.toStdString();
    CImageData tiff;
    ASSERT_TRUE(tiff.LoadFile(asTiff));
    EXPECT_EQ(tiff.m_strExt, QStringLiteral("tif"));
    const QString asPng = KxTest::TempPath(QStringLiteral("copy.png"));
    ASSERT_TRUE(picture.SaveFile(asPng));
    QFile same(asPng);
    ASSERT_TRUE(same.open(QIODevice::ReadOnly));
    EXPECT_EQ(same.readAll(), picture.m_data);

    // A damaged file is refused with its name in the message, and the record stays as it was.
    const QByteArray jpeg = KxTest::EncodedSample(KxImageFormat::Jpeg);
    const QString broken = KxTest::WritePictureFile(QStringLiteral("broken.jpg"), jpeg.left(jpeg.size() / 2));
    EXPECT_FALSE(picture.LoadFile(broken, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("broken.jpg"))) << error.toStdString();
    EXPECT_EQ(picture.m_strExt, QStringLiteral("png"));
    EXPECT_FALSE(picture.LoadFile(KxTest::TempPath(QStringLiteral("missing.png")), &error));
    EXPECT_FALSE(error.isEmpty());
}
