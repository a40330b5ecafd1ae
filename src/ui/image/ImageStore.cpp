/*
 * Keeps the pictures of records in database tables, one row for each picture, and shrinks pictures
 * that are too large. The data type chooses the table and whether HDO belongs to the key next to
 * KNO; RN keeps the order. WriteItemImages only adds rows, numbered from 1, so replacing a
 * record's pictures means calling DeleteImages first. ShrinkImages changes just the list in memory
 * and belongs before the write. A null database stands for the context's one, and an unknown type
 * ends each database call early.
 */
#include "ImageStore.h"

#include "KxBlobRecordset.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxImageCodec.h"
#include "KxPrompt.h"
#include "KxSqlText.h"
#include "KxTransaction.h"

#include <QImage>

namespace {

CKxDatabase* KxImageDb(CKxDatabase* db)
{
    return db ? db : KxContext().GetDatabase();
}

// The condition that picks one record's pictures; values go through the layer's quoting.
QString KxImageFilter(CKxDatabase* db, int dataType, const QString& code, const QString& unit)
{
    QString where = QStringLiteral("Where KNO=") + KxSqlLiteral(code, db);
    if (CImageStore::IsUnitKeyed(dataType))
        where += QStringLiteral(" And HDO=") + KxSqlLiteral(unit, db);
    return where;
}

} // namespace

// These names go into the SQL text unquoted, so they must come from this fixed list; an empty name
// marks a type without a picture table.
QString CImageStore::GetTableName(int dataType)
{
    switch (dataType) {
    case 6: return QStringLiteral("GzImage");
    case 7: return QStringLiteral("ChImage");
    case 21: return QStringLiteral("GdImage");
    default: return QString();
    }
}

// Reads and deletes for this type compare HDO as well as KNO, so the caller must give the same
// unit it wrote with.
bool CImageStore::IsUnitKeyed(int dataType)
{
    return dataType == 21;
}

bool CImageStore::CreateTable(CKxDatabase* db, int dataType)
{
    db = KxImageDb(db);
    const QString table = GetTableName(dataType);
    if (!db || table.isEmpty())
        return false;
    if (db->TableExists(table))
        return true;
    // The same table in two SQL dialects: LongBinary is the Jet type for the picture bytes, image
    // the SQL Server one. The index takes the table's name and covers the columns ReadItemImages
    // filters and sorts by.
    return db->Execute(QStringLiteral("Create Table %1(HDO Char(14),KNO Char(30),RN Long,EXT Char(10),PIC LongBinary)")
                           .arg(table),
                       QStringLiteral("Create Table %1(HDO Char(14),KNO Char(30),RN INT,EXT Char(10),PIC image)").arg(table))
        && db->Execute(QStringLiteral("Create Index %1 On %1(KNO,HDO,RN)").arg(table));
}

// A result of 0 stands for a failure as well as for a record without pictures; the list is empty
// either way.
int CImageStore::ReadItemImages(CKxDatabase* db, int dataType, CImageDataArray& images, const QString& code,
                                const QString& unit)
{
    images.clear();
    db = KxImageDb(db);
    const QString table = GetTableName(dataType);
    if (!db || table.isEmpty())
        return 0;
    CKxBlobRecordset rs(db);
    // Both values go in with one arg call, so a "%1" inside a code is not taken for a place to
    // fill.
    if (!rs.Open(QStringLiteral("Select EXT,PIC From %1 %2 Order By RN")
                     .arg(table, KxImageFilter(db, dataType, code, unit))))
        return 0;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        CImageData picture;
        // A Char(10) column can pad "jpg" with blanks.
        picture.m_strExt = rs.GetString(QStringLiteral("EXT")).trimmed().toLower();
        rs.GetBinary(QStringLiteral("PIC"), picture.m_data);
        images.append(picture);
    }
    return int(images.size());
}

bool CImageStore::WriteItemImages(CKxDatabase* db, int dataType, const CImageDataArray& images, const QString& code,
                                  const QString& unit)
{
    db = KxImageDb(db);
    const QString table = GetTableName(dataType);
    if (!db || table.isEmpty())
        return false;
    if (images.isEmpty())
        return true;
    CKxTransaction tx(db);
    if (!tx.IsActive())
        return false;
    CKxBlobRecordset rs(db);
    // The condition matches no row, as the recordset is opened only to add.
    if (!rs.Open(QStringLiteral("Select HDO,KNO,RN,EXT,PIC From %1 Where 1=0").arg(table)))
        return false;
    const QString hdo = IsUnitKeyed(dataType) ? unit : QString();
    for (int i = 0; i < images.size(); ++i) {
        const CImageData& picture = images[i];
        if (!rs.AddNew() || !rs.SetString(QStringLiteral("HDO"), hdo.isNull() ? QStringLiteral("") : hdo)
            || !rs.SetString(QStringLiteral("KNO"), code) || !rs.SetInt(QStringLiteral("RN"), i + 1)
            || !rs.SetString(QStringLiteral("EXT"), picture.m_strExt)
            || !rs.SetBinary(QStringLiteral("PIC"), picture.m_data) || !rs.Update())
            return false;
    }
    return tx.Commit();
}

bool CImageStore::DeleteImages(CKxDatabase* db, int dataType, const QString& code, const QString& unit)
{
    db = KxImageDb(db);
    const QString table = GetTableName(dataType);
    if (!db || table.isEmpty())
        return false;
    return db->Execute(QStringLiteral("Delete From %1 %2").arg(table, KxImageFilter(db, dataType, code, unit)));
}

// Limits in bytes, from 10 KB at level 1 to 1 MB at level 5; 0 means no limit, and ShrinkImages
// then returns at once.
qint64 CImageStore::GetSizeLimit(int level)
{
    switch (level) {
    case 1: return 10240;
    case 2: return 51200;
    case 3: return 102400;
    case 4: return 512000;
    case 5: return 1048576;
    default: return 0;
    }
}

// True means that a report was shown, which may also list pictures that could not be decoded or
// made small enough; those keep their old bytes.
bool CImageStore::ShrinkImages(qint64 limit, CImageDataArray& images)
{
    if (limit <= 0)
        return false;
    QString report;
    for (int i = 0; i < images.size(); ++i) {
        CImageData& picture = images[i];
        if (picture.GetSize() <= limit)
            continue;
        QImage image;
        QString why;
        if (!picture.Decode(image, &why)) {
            report += QString::fromUtf8("%1：:%2\n").arg(i + 1).arg(why);
            continue;
        }
        const bool wasJpeg = CKxImageCodec::DetectFormat(picture.m_data) == KxImageFormat::Jpeg;
        // A JPEG over the limit must become smaller; any other picture may fit as it is once
        // it is a JPEG.
        QByteArray bytes;
        int divisor = wasJpeg ? 2 : 1;
        bool fits = false;
        // Each try scales the decoded original, not the last result, so blur does not add up. For
        // a JPEG of 1000x800 the first try is 500x400 and the next 333x266; a PNG is first tried
        // at full size. The loop ends when the bytes fit, at 1x1, or when encoding fails.
        for (;; ++divisor) {
            // A side stays at least 1: a width of 3 divided by 4 gives 0, which would make an
            // empty image.
            const int w = qMax(1, image.width() / divisor);
            const int h = qMax(1, image.height() / divisor);
            const QImage scaled = divisor == 1 ? image
                                               : image.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            if (!CKxImageCodec::Encode(scaled, KxImageFormat::Jpeg, bytes, 75, &why))
                break;
            fits = bytes.size() <= limit;
            if (fits || (w == 1 && h == 1))
                break;
        }
        if (!fits) {
            report += QString::fromUtf8("%1：:%2\n")
                          .arg(i + 1)
                          .arg(why.isEmpty() ? QString::fromUtf8("不能缩小到%1字节以内").arg(limit) : why);
            continue;
        }
        QStringList done;
        if (!wasJpeg)
            done << QString::fromUtf8("转换成jpg格式");
        if (divisor > 1)
            done << QString::fromUtf8("缩小到原图的%1分之1").arg(divisor);
        picture = CImageData(QStringLiteral("jpg"), bytes);
        report += QString::fromUtf8("%1：:%2\n").arg(i + 1).arg(done.join(QString::fromUtf8("，")));
    }
    if (report.isEmpty())
        return false;
    KxInfo(report);
    return true;
}
