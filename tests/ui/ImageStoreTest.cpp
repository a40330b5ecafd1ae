// The module picture tables on every back end: pictures of all five formats are stored,
// read back in order and deleted per record (and per unit where the module keys by unit),
// and pictures over a size limit become JPEGs that fit before they are stored.

#include "DbFixture.h"
#include "ImageStore.h"
#include "ImageTestSupport.h"
#include "KxDatabase.h"
#include "ScriptedPrompt.h"

#include <gtest/gtest.h>

#include <QImage>

namespace {

// Round trips through CImageStore are checked here: pictures are written under a module type and a
// record code, read back, compared byte for byte and deleted. PrepareDatabase creates the tables
// for types 6, 7 and 21 that the parameterised tests work on, once the back end is chosen.
// AllFormats supplies the encoded samples and ExpectSamePictures compares what came back with what
// went in. ShrinkImages works on the array in memory, so it has to run before the write. The plain
// tests near the end need no database: they cover limits, table names and the shrinking of single
// pictures.
class ImageStoreTest : public KxDbTest
{
protected:
    void PrepareDatabase() override
    {
        for (int type : {6, 7, 21})
            ASSERT_TRUE(CImageStore::CreateTable(Db(), type));
    }

    // The order follows PictureFormats, and tests rely on it: index 0 is BMP, 1 JPEG, 2 PNG, 3
    // TIFF and 4 JPEG 2000.
    static CImageDataArray AllFormats()
    {
        CImageDataArray pictures;
        for (KxImageFormat f : KxTest::PictureFormats())
            pictures.append(CImageData(CKxImageCodec::ExtensionOf(f), KxTest::EncodedSample(f)));
        return pictures;
    }
};

// The size check is an ASSERT so that the loop cannot index past a shorter array. It leaves this
// helper alone; the calling test carries on. The bytes must match exactly, so a store that
// re-encoded a picture would fail even if it looked the same, and decoding then shows that the
// bytes still form a picture.
void ExpectSamePictures(const CImageDataArray& read, const CImageDataArray& written)
{
    ASSERT_EQ(read.size(), written.size());
    for (int i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i].m_strExt, written[i].m_strExt) << i;
        EXPECT_EQ(read[i].m_data, written[i].m_data) << i;
        QImage image;
        QString error;
        EXPECT_TRUE(read[i].Decode(image, &error)) << error.toStdString();
    }
}

} // namespace

TEST_P(ImageStoreTest, PicturesOfEveryFormatAreStoredReadInOrderAndDeleted)
{
    const CImageDataArray pictures = AllFormats();
    // A code with a quote in it is a value like any other.
    const QString code = QStringLiteral("E'07");
    ASSERT_TRUE(CImageStore::WriteItemImages(Db(), 6, pictures, code));
    ASSERT_TRUE(CImageStore::WriteItemImages(Db(), 6, {pictures[2]}, QStringLiteral("E08")));

    // The array starts with a stale entry, so the count of 5 and the comparison also prove that
    // reading replaces the contents instead of appending to them.
    CImageDataArray read{CImageData(QStringLiteral("old"), QByteArray("stale"))};
    EXPECT_EQ(CImageStore::ReadItemImages(Db(), 6, read, code), 5);
    ExpectSamePictures(read, pictures);
    // Five pictures give a highest RN of 5, so the numbering runs from 1, not 0. The quote is
    // doubled here because the code stands inside an SQL literal; the store calls take it
    // undoubled.
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Max(RN) From GzImage Where KNO='E''07'")), 5);

    ASSERT_TRUE(CImageStore::DeleteImages(Db(), 6, code));
    // A record without pictures is not an error: the result is 0 and the array, which still held
    // five pictures, is emptied.
    EXPECT_EQ(CImageStore::ReadItemImages(Db(), 6, read, code), 0);
    EXPECT_TRUE(read.isEmpty());
    EXPECT_EQ(CImageStore::ReadItemImages(Db(), 6, read, QStringLiteral("E08")), 1) << "another record keeps its pictures";

    // The inventory module's names reach the same reader and writer.
    ASSERT_TRUE(CImageStore::LoadImages(Db(), 7, pictures, QStringLiteral("0101")));
    EXPECT_EQ(CImageStore::FormatItemFilter(Db(), 7, read, QStringLiteral("0101")), 5);
    ExpectSamePictures(read, pictures);
}

TEST_P(ImageStoreTest, FixedAssetPicturesBelongToTheirUnit)
{
    const CImageDataArray pictures = AllFormats();
    // Both units use the same code A1, two pictures for unit 01 and three for unit 02. A reader
    // that ignored the unit would return five for either.
    ASSERT_TRUE(CImageStore::WriteItemImages(Db(), 21, pictures.mid(0, 2), QStringLiteral("A1"), QStringLiteral("01")));
    ASSERT_TRUE(CImageStore::WriteItemImages(Db(), 21, pictures.mid(2, 3), QStringLiteral("A1"), QStringLiteral("02")));

    CImageDataArray read;
    EXPECT_EQ(CImageStore::ReadItemImages(Db(), 21, read, QStringLiteral("A1"), QStringLiteral("01")), 2);
    ExpectSamePictures(read, pictures.mid(0, 2));
    EXPECT_EQ(CImageStore::ReadItemImages(Db(), 21, read, QStringLiteral("A1"), QStringLiteral("02")), 3);
    ExpectSamePictures(read, pictures.mid(2, 3));

    // Deleting unit 01 must leave the three pictures of unit 02, although the record code is the
    // same.
    ASSERT_TRUE(CImageStore::DeleteImages(Db(), 21, QStringLiteral("A1"), QStringLiteral("01")));
    EXPECT_EQ(CImageStore::ReadItemImages(Db(), 21, read, QStringLiteral("A1"), QStringLiteral("01")), 0);
    EXPECT_EQ(CImageStore::ReadItemImages(Db(), 21, read, QStringLiteral("A1"), QStringLiteral("02")), 3);
}

TEST_P(ImageStoreTest, PicturesOverTheLimitAreShrunkToFitThenStored)
{
    // Level 1 is 10240 bytes, while 240 x 180 pixels of noise hold 240 * 180 * 3 = 129600 bytes of
    // colour.
    const qint64 limit = CImageStore::GetSizeLimit(1);
    CImageDataArray pictures = AllFormats();
    // Noise does not compress: every format is far over the limit at this size, the JPEG too.
    for (int i = 0; i < pictures.size(); ++i) {
        const KxImageFormat f = KxTest::PictureFormats()[i];
        pictures[i] = CImageData(CKxImageCodec::ExtensionOf(f), KxTest::EncodedSample(f, 240, 180, true));
        ASSERT_GT(pictures[i].GetSize(), limit) << i;
    }
    // A small one stays as it is.
    const CImageData small(QStringLiteral("png"), KxTest::EncodedSample(KxImageFormat::Png, 16, 16));
    // It becomes index 5, which the report would call number 6 since it counts from 1.
    pictures.append(small);

    CScriptedPrompt prompt;
    // The answer is scripted before ShrinkImages runs, because the report is shown during that
    // call.
    prompt.ExpectMessage(QString::fromUtf8("1：:转换成jpg格式，缩小到原图的"), IDOK, MB_ICONINFORMATION);
    ASSERT_TRUE(CImageStore::ShrinkImages(limit, pictures));
    const QString report = prompt.Shown().value(0);
    // Number 2 is pictures[1], the JPEG: it is reported as made smaller but not as converted.
    // Number 6 must be missing, as the small PNG was left alone.
    EXPECT_TRUE(report.contains(QString::fromUtf8("2：:缩小到原图的"))) << report.toStdString();
    EXPECT_FALSE(report.contains(QString::fromUtf8("2：:转换成jpg格式"))) << "the JPEG was one already";
    EXPECT_FALSE(report.contains(QString::fromUtf8("6："))) << report.toStdString();
    prompt.Verify();

    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pictures[i].m_strExt, QStringLiteral("jpg"));
        EXPECT_LE(pictures[i].GetSize(), limit);
        EXPECT_EQ(CKxImageCodec::DetectFormat(pictures[i].m_data), KxImageFormat::Jpeg);
        QImage image;
        ASSERT_TRUE(pictures[i].Decode(image));
        // Made smaller by a whole divisor, proportions kept.
        EXPECT_LT(image.width(), 240);
        // Integer division recovers the divisor on both sides: a picture of 80 x 60 gives 240 / 80
        // = 3 and 180 / 60 = 3. The width check before it rules out a divisor of 1.
        EXPECT_EQ(240 / image.width(), 180 / image.height());
    }
    EXPECT_EQ(pictures[5].m_data, small.m_data);

    ASSERT_TRUE(CImageStore::WriteItemImages(Db(), 7, pictures, QStringLiteral("0102")));
    CImageDataArray read;
    EXPECT_EQ(CImageStore::ReadItemImages(Db(), 7, read, QStringLiteral("0102")), 6);
    ExpectSamePictures(read, pictures);
}

TEST_P(ImageStoreTest, AWriteThatFailsLeavesNothingBehind)
{
    // The table is made again with EXT only three characters wide, so that a write can fail at its
    // second picture, after the first has been accepted. The two texts describe the same table in
    // two SQL dialects.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Drop Table GzImage")));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table GzImage(HDO Char(14),KNO Char(30),RN Long,EXT Char(3),PIC LongBinary)"),
                              QStringLiteral("Create Table GzImage(HDO Char(14),KNO Char(30),RN INT,EXT Char(3),PIC image)")));
    CImageDataArray pictures = AllFormats().mid(0, 2);
    // The second extension does not fit the column on the server; the file kind takes it.
    pictures[1].m_strExt = QStringLiteral("jpeg-too-long");
    CScriptedPrompt prompt;
    if (IsServer())
        prompt.ExpectMessage(QString::fromUtf8("执行下列SQL语句时出错"));
    // On a server the write must report failure and show the SQL error; on the file kind the same
    // call succeeds without a message.
    EXPECT_EQ(CImageStore::WriteItemImages(Db(), 6, pictures, QStringLiteral("E1")), !IsServer());
    prompt.Verify();
    CImageDataArray read;
    // On a server the count must be 0, not 1: the first picture fits the column, so finding it
    // would mean that half of a failed write was kept.
    EXPECT_EQ(CImageStore::ReadItemImages(Db(), 6, read, QStringLiteral("E1")), IsServer() ? 0 : 2);
}

KX_INSTANTIATE_BACKENDS(ImageStoreTest);

TEST(CImageStore, LimitsAndTables)
{
    // The index is the level. Levels 1 to 5 rise from 10 KB to 1 MB, while 0, 6 and the negative
    // level give 0, which ShrinkImages takes as no limit.
    const qint64 limits[] = {0, 10240, 51200, 102400, 512000, 1048576, 0};
    for (int level = 0; level <= 6; ++level)
        EXPECT_EQ(CImageStore::GetSizeLimit(level), limits[level]) << level;
    EXPECT_EQ(CImageStore::GetSizeLimit(-1), 0);
    EXPECT_EQ(CImageStore::GetTableName(6), QStringLiteral("GzImage"));
    EXPECT_EQ(CImageStore::GetTableName(7), QStringLiteral("ChImage"));
    EXPECT_EQ(CImageStore::GetTableName(21), QStringLiteral("GdImage"));
    EXPECT_TRUE(CImageStore::GetTableName(1).isEmpty());
}

TEST(CImageStore, NothingToShrinkSaysNothing)
{
    CImageDataArray pictures{CImageData(QStringLiteral("png"), KxTest::EncodedSample(KxImageFormat::Png, 120, 90, true))};
    const QByteArray before = pictures[0].m_data;
    CScriptedPrompt prompt; // any message fails the test
    EXPECT_FALSE(CImageStore::ShrinkImages(0, pictures));
    // A picture of exactly the limit's size is not over it, so the comparison has to be strict.
    EXPECT_FALSE(CImageStore::ShrinkImages(before.size(), pictures));
    EXPECT_EQ(pictures[0].m_data, before);
}

TEST(CImageStore, APictureThatCannotBeReadIsReportedAndKept)
{
    const QByteArray tiff = KxTest::EncodedSample(KxImageFormat::Tiff, 200, 150, true);
    // Half of a noisy TIFF is still above the 10240 bytes passed below. Were it smaller,
    // ShrinkImages would pass it by and the damage would go unnoticed.
    CImageDataArray pictures{CImageData(QStringLiteral("tif"), tiff.left(tiff.size() / 2))};
    CScriptedPrompt prompt;
    prompt.ExpectMessage(QString::fromUtf8("1：:TIFF图片已损坏或不完整"));
    // The result is true although no picture was shrunk; the failure is reported, and extension
    // and size stay as they were.
    EXPECT_TRUE(CImageStore::ShrinkImages(10240, pictures));
    EXPECT_EQ(pictures[0].m_strExt, QStringLiteral("tif"));
    EXPECT_EQ(pictures[0].GetSize(), tiff.size() / 2);
}
