#pragma once
// One picture of a record as the picture tables keep it: its file extension and its bytes.

#include <QByteArray>
#include <QList>
#include <QString>

class QImage;

class CImageData
{
public:
    CImageData() = default;
    CImageData(const QString& extension, const QByteArray& data) : m_strExt(extension), m_data(data) {}

    // Lower case, without the dot ("jpg").
    QString m_strExt;
    QByteArray m_data;

    bool IsEmpty() const { return m_data.isEmpty(); }
    qint64 GetSize() const { return m_data.size(); }

    // Reads a picture file. The extension kept is the one of the picture's real format. False,
    // with the message in `error`, when the file cannot be read, is too large, or holds no
    // picture that can be shown (damaged, cut short, unknown format).
    bool LoadFile(const QString& path, QString* error = nullptr);
    // Writes the picture to a file; when the file's extension names another picture format
    // the picture is converted to it. False with the message in `error`.
    [[nodiscard]] bool SaveFile(const QString& path, QString* error = nullptr) const;
    bool Decode(QImage& image, QString* error = nullptr) const;

    // Largest picture file taken.
    static constexpr qint64 MaxFileSize = qint64(64) << 20;
};

using CImageDataArray = QList<CImageData>;
