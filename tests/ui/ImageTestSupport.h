#pragma once
// Pictures for the tests of the picture layer: a sample picture with detail in it, its
// bytes in each of the five formats, and files of them.

#include "KxImageCodec.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

namespace KxTest {

// Colour bands, a gradient and a checked square; `noise` fills it with pseudo-random
// pixels that compress badly (for pictures over a size limit).
QImage SamplePicture(int width, int height, bool alpha = false, bool noise = false);
// The five formats the picture tables hold.
const QList<KxImageFormat>& PictureFormats();
// The sample encoded in `format` (the test fails when that is impossible).
QByteArray EncodedSample(KxImageFormat format, int width = 48, int height = 32, bool noise = false);
// Writes bytes to a file under the test's folder; its path.
QString WritePictureFile(const QString& name, const QByteArray& bytes);
// Largest difference of a colour channel between two pictures of one size (255 when the sizes differ).
int MaxChannelDifference(const QImage& a, const QImage& b);

} // namespace KxTest
