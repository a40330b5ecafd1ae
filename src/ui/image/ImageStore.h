#pragma once
// The picture tables of the modules: one table a module, one row a picture, keyed by the
// unit HDO (only for the modules whose records belong to a unit), the record's code KNO and
// the picture's number RN from 1, with the file extension EXT and the picture in PIC.
//
//   payroll (data type 6) GzImage, inventory (7) ChImage, fixed assets (21) GdImage

#include "ImageData.h"

#include <QString>

class CKxDatabase;

class CImageStore
{
public:
    // The module's picture table; empty for a module without pictures.
    static QString GetTableName(int dataType);
    // Whether the module's pictures are kept per unit (HDO).
    static bool IsUnitKeyed(int dataType);
    // Creates the module's picture table when it is missing.
    [[nodiscard]] static bool CreateTable(CKxDatabase* db, int dataType);

    // Empties `images` and reads the pictures of the record in RN order; their number.
    static int ReadItemImages(CKxDatabase* db, int dataType, CImageDataArray& images, const QString& code,
                              const QString& unit = QString());
    // Adds one row a picture, RN 1, 2, ... in array order, all or none; false when a row
    // cannot be written (the failure is shown).
    [[nodiscard]] static bool WriteItemImages(CKxDatabase* db, int dataType, const CImageDataArray& images, const QString& code,
                                const QString& unit = QString());
    // Deletes the stored pictures of the record.
    [[nodiscard]] static bool DeleteImages(CKxDatabase* db, int dataType, const QString& code, const QString& unit = QString());

    // The inventory windows' names of the reader and the writer.
    static int FormatItemFilter(CKxDatabase* db, int dataType, CImageDataArray& images, const QString& code,
                                const QString& unit = QString())
    {
        return ReadItemImages(db, dataType, images, code, unit);
    }
    [[nodiscard]] static bool LoadImages(CKxDatabase* db, int dataType, const CImageDataArray& images, const QString& code,
                           const QString& unit = QString())
    {
        return WriteItemImages(db, dataType, images, code, unit);
    }

    // Size limit of a level in bytes: 1 10 KB, 2 50 KB, 3 100 KB, 4 500 KB, 5 1 MB; else 0,
    // no limit.
    static qint64 GetSizeLimit(int level);
    // Turns every picture larger than `limit` (0: none) into a JPEG that fits, made smaller
    // (1/2, 1/3, ... of its sides) as far as it must be, and shows what it did, a line a
    // picture; a picture that cannot be read stays as it is and its line says why. True when
    // there was something to show.
    static bool ShrinkImages(qint64 limit, CImageDataArray& images);
};
