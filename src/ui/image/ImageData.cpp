/*
 * Moves one picture between files and memory, keeping the encoded bytes as they were read and
 * leaving the format work to CKxImageCodec. LoadFile makes sure that the bytes decode before it
 * keeps them; SaveFile converts only when the target's extension asks for another format. On
 * failure the object stays as it was and the message goes to `error` if given.
 */
#include "ImageData.h"

#include "KxImageCodec.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSaveFile>

bool CImageData::LoadFile(const QString& path, QString* error)
{
    const auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QString::fromUtf8("打开图片文件“%1”失败！").arg(path));
    if (file.size() > MaxFileSize)
        return fail(QString::fromUtf8("图片文件“%1”太大，不能超过%2MB！").arg(path, QString::number(MaxFileSize >> 20)));
    const QByteArray bytes = file.read(MaxFileSize + 1);
    if (file.error() != QFileDevice::NoError)
        return fail(QString::fromUtf8("读取图片文件“%1”失败！").arg(path));
    QImage image;
    QString why;
    if (!CKxImageCodec::Decode(bytes, image, &why))
        return fail(QString::fromUtf8("“%1”：%2").arg(QFileInfo(path).fileName(), why));
    // The extension follows the bytes, not the name: a PNG file named "a.jpg" is kept as a PNG.
    m_strExt = CKxImageCodec::ExtensionOf(CKxImageCodec::DetectFormat(bytes));
    m_data = bytes;
    if (error)
        error->clear();
    return true;
}

bool CImageData::SaveFile(const QString& path, QString* error) const
{
    const auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    const KxImageFormat own = CKxImageCodec::DetectFormat(m_data);
    KxImageFormat wanted = CKxImageCodec::FormatFromExtension(QFileInfo(path).suffix());
    QByteArray bytes = m_data;
    // An unknown extension or the same format writes the stored bytes untouched, so a JPEG loses
    // nothing by a second encoding.
    if (wanted != KxImageFormat::Unknown && wanted != own) {
        QImage image;
        QString why;
        if (!CKxImageCodec::Decode(m_data, image, &why) || !CKxImageCodec::Encode(image, wanted, bytes, 90, &why))
            return fail(why);
    }
    // QSaveFile replaces the target only in commit, so a failed save leaves an existing file
    // whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return fail(QString::fromUtf8("保存图片文件“%1”失败！").arg(path));
    if (error)
        error->clear();
    return true;
}

bool CImageData::Decode(QImage& image, QString* error) const
{
    return CKxImageCodec::Decode(m_data, image, error);
}
