#pragma once
// The codecs behind CKxImageCodec, one pair a format. Inside the picture layer only: the
// callers have checked the signature; each decoder checks everything else itself and puts
// the message for the user in `error` when it fails. Decoders give ARGB32, RGB32, RGB888, RGBA8888 or
// Grayscale8 pictures; encoders take any format.

#include <QByteArray>
#include <QString>

class QImage;

bool KxDecodeJpeg(const QByteArray& data, QImage& image, QString& error);
bool KxEncodeJpeg(const QImage& image, int quality, QByteArray& data, QString& error);
bool KxDecodePng(const QByteArray& data, QImage& image, QString& error);
bool KxEncodePng(const QImage& image, QByteArray& data, QString& error);
bool KxDecodeTiff(const QByteArray& data, QImage& image, QString& error);
bool KxEncodeTiff(const QImage& image, QByteArray& data, QString& error);
// `codestream`: a bare JPEG-2000 code stream (.j2k) rather than the JP2 file format.
bool KxDecodeJp2(const QByteArray& data, bool codestream, QImage& image, QString& error);
bool KxEncodeJp2(const QImage& image, bool codestream, QByteArray& data, QString& error);
bool KxDecodeBmp(const QByteArray& data, QImage& image, QString& error);
bool KxEncodeBmp(const QImage& image, QByteArray& data, QString& error);

// The messages of a failed decode.
QString KxDamagedImageText(const QString& formatName);
QString KxTooLargeImageText(qint64 width, qint64 height);
// Whether a picture of this size may be decoded (both sides positive, at most MaxPixels).
bool KxImageSizeAllowed(qint64 width, qint64 height);
// The picture with its transparent parts laid on white, as RGB888.
QImage KxFlattenOnWhite(const QImage& image);
