/*
 * Makes repeatable pictures and their encoded bytes, so that tests need no image files of their
 * own. EncodedSample draws an opaque picture with SamplePicture and passes it to CKxImageCodec;
 * PictureFormats fixes the order in which tests go through the formats. WritePictureFile puts
 * bytes on disk, and MaxChannelDifference measures how far two pictures are apart, which suits
 * formats that lose detail.
 */
#include "ImageTestSupport.h"

#include "KxTestEnv.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRandomGenerator>

#include <cstdlib>

namespace KxTest {

QImage SamplePicture(int width, int height, bool alpha, bool noise)
{
    QImage image(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // The seed is fixed, so repeated calls draw the same noise and the encoded sizes stay put
    // against the limits tested.
    QRandomGenerator random(20240501);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            QRgb c;
            if (noise) {
                c = qRgb(int(random.bounded(256)), int(random.bounded(256)), int(random.bounded(256)));
            } else if (y < height / 3) {
                // With a height of 32 the red band takes rows 0 to 9, the gradient rows 10 to 20
                // and the checks rows 21 to 31.
                c = qRgb(220, 40, 30);
            } else if (y < 2 * height / 3) {
                // qMax keeps a picture one pixel wide from dividing by zero. At width 48 red runs
                // from 0 at x = 0 to 255 at x = 47.
                c = qRgb(255 * x / qMax(1, width - 1), 180, 60);
            } else {
                c = ((x / 4 + y / 4) % 2) ? qRgb(20, 20, 160) : qRgb(250, 250, 250);
            }
            if (alpha)
                c = qRgba(qRed(c), qGreen(c), qBlue(c), x < width / 2 ? 255 : 128);
            image.setPixel(x, y, c);
        }
    }
    return image;
}

const QList<KxImageFormat>& PictureFormats()
{
    static const QList<KxImageFormat> formats{KxImageFormat::Bmp, KxImageFormat::Jpeg, KxImageFormat::Png,
                                              KxImageFormat::Tiff, KxImageFormat::Jp2};
    return formats;
}

QByteArray EncodedSample(KxImageFormat format, int width, int height, bool noise)
{
    QByteArray bytes;
    QString error;
    // EXPECT is used because ASSERT cannot return from a function with a result; after a failure
    // the caller still gets whatever is in bytes.
    EXPECT_TRUE(CKxImageCodec::Encode(SamplePicture(width, height, false, noise), format, bytes, 90, &error))
        << error.toStdString();
    return bytes;
}

QString WritePictureFile(const QString& name, const QByteArray& bytes)
{
    const QString path = TempPath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    // The QFile closes as it goes out of scope, so the bytes are flushed before the caller opens
    // the path.
    return path;
}

int MaxChannelDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return 255;
    // Both go to one pixel format first, so a picture without alpha compares as fully opaque.
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    int most = 0;
    for (int r = 0; r < x.height(); ++r) {
        for (int c = 0; c < x.width(); ++c) {
            const QRgb p = x.pixel(c, r);
            const QRgb q = y.pixel(c, r);
            most = qMax(most, qMax(std::abs(qRed(p) - qRed(q)),
                                   qMax(std::abs(qGreen(p) - qGreen(q)),
                                        qMax(std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))))));
        }
    }
    return most;
}

} // namespace KxTest
