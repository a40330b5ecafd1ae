// Report files: the bytes of a whole report and of a sub-report's values, and bad files.

#include "KxbbData.h"
#include "KxGbk.h"
#include "ScriptedPrompt.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Checks the byte form and the file form of a report sheet, by round trip and by refusal.
// SmallSheet builds a 2 × 2 sheet whose texts are a GBK character, 300 letters, nothing and one
// letter. The tests write it with WriteReportBytes or SaveToFile, compare bytes at known offsets
// and read it back into a fresh sheet. Because those offsets are fixed, a change of field order or
// width in the format fails here.
CKxbbData SmallSheet()
{
    CKxbbData s;
    s.sNa = QStringLiteral("表");
    s.nRowNum = 2;
    s.nColNum = 2;
    // Both counts are set first because the arrays are sized from them; the text list that follows
    // must then have 2 × 2 = 4 entries.
    s.ResizeArrays();
    s.arrCellText = {QStringLiteral("甲"), QString(300, QLatin1Char('x')), QString(), QStringLiteral("b")};
    s.arrColBreak = {1};
    s.arrSelRanges = {KxIntRect{0, 0, 1, 1}};
    s.varList.Add(CFormulaVar(QStringLiteral("#v"), QStringLiteral("1+2"), 4, QStringLiteral("n")));
    return s;
}

TEST(ReportFiles, WholeReportIsWrittenFieldByFieldAndReadBack)
{
    CKxbbData s = SmallSheet();
    s.bIsRowFirst = 2; // landscape
    s.sizePaper = {2970, 2100};
    const QByteArray bytes = s.WriteReportBytes();
    // The explicit 13 keeps the two zero bytes at the end: one length byte (0x0A = 10), ten
    // characters and two zeros.
    EXPECT_TRUE(bytes.startsWith(QByteArray("\x0A" "Kxbb-> 1.0" "\x00\x00", 13)));
    // Column count, row count, then the texts; 300 bytes take the 16-bit length.
    EXPECT_EQ(bytes.mid(13, 8), QByteArray("\x02\x00\x00\x00\x02\x00\x00\x00", 8));
    EXPECT_EQ(bytes.mid(21, 3), QByteArray("\x02", 1) + ToGbk(QStringLiteral("甲")));
    // 0xFF announces a 16-bit length with the low byte first: 0x012C is 300.
    EXPECT_EQ(bytes.mid(24, 3), QByteArray("\xFF\x2C\x01", 3));
    // The paper is written in its physical orientation.
    const QByteArray paper = QByteArray("\x34\x08\x00\x00\x9A\x0B\x00\x00", 8); // 2100, 2970
    EXPECT_TRUE(bytes.contains(paper));

    CKxbbData back;
    ASSERT_TRUE(back.ReadBytes(bytes, 2, nullptr));
    // The file held 2100 before 2970, so reading has to turn the pair round again for a landscape
    // sheet.
    EXPECT_EQ(back.sizePaper, (KxIntPair{2970, 2100}));
    EXPECT_TRUE(back.IsSameTexts(s));
    EXPECT_TRUE(back.IsSameLook(s));
    EXPECT_EQ(back.arrColBreak, s.arrColBreak);
    EXPECT_EQ(back.arrSelRanges, s.arrSelRanges);
    EXPECT_TRUE(back.varList.IsEqual(s.varList));
    EXPECT_EQ(back.WriteReportBytes(), bytes) << "read back byte for byte";
}

TEST(ReportFiles, EmptySheetHoldsOneVertex)
{
    CKxbbData s;
    const QByteArray bytes = s.WriteReportBytes();
    // Header, two zero counts, one vertex of styles and colours, then the fixed fields.
    const int fixed = 4 * (2 + 2 + 3 + 2 + 2 + 2 + 1 + 4 + 4 + 2 + 1 + 1 + 1 + 1);
    // Without cells there is still (0 + 1) × (0 + 1) = 1 vertex, whose style pair and colour pair
    // take 16 bytes. The 28 fixed numbers take 112, so the whole is 149 bytes.
    EXPECT_EQ(bytes.size(), 11 + 1 + 1 + 8 + 16 + fixed);
}

TEST(ReportFiles, BadFilesAreRefusedWithTheirMessage)
{
    QString error;
    CKxbbData s;
    CKxbbData good = SmallSheet();
    const QByteArray whole = good.WriteReportBytes();
    // One zero count is enough for an empty file, as the 2 and 0 of the third case show. 65535 ×
    // 65535 cells would overflow a signed 32-bit product.
    struct Case
    {
        QByteArray bytes;
        int kind;
        const char* message;
    } cases[] = {
        {QByteArray("\x05Kxbb!", 6), 2, "非岚衡泰报表软件！"},
        {QByteArray("\x00\x00\x00\x00", 4), 1, "空文件！"},
        {QByteArray("\x02\x00\x00\x00\x00\x00\x00\x00", 8), 1, "空文件！"},
        // Counts larger than the bytes that follow.
        {QByteArray("\xFF\xFF\x00\x00\xFF\xFF\x00\x00", 8), 1, "报表文件已损坏"},
        {whole.left(whole.size() - 3), 2, "报表文件已损坏"},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so that a message left by the case before cannot satisfy the
        // check.
        error.clear();
        EXPECT_FALSE(s.ReadBytes(c.bytes, c.kind, &error));
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.message))) << error.toStdString();
    }
}

TEST(ReportFiles, ExtensionsDecideTheFormatAndOthersAreRefused)
{
    QTemporaryDir dir;
    CKxbbData s = SmallSheet();
    QString error;
    EXPECT_FALSE(s.SaveToFile(dir.filePath(QStringLiteral("a.txt")), &error));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("a.txt"))));
    ASSERT_TRUE(s.SaveToFile(dir.filePath(QStringLiteral("a.vrk"))));
    ASSERT_TRUE(s.SaveToFile(dir.filePath(QStringLiteral("a.bsj"))));
    CKxbbData v;
    ASSERT_TRUE(v.LoadFromFile(dir.filePath(QStringLiteral("a.bsj")), false));
    EXPECT_EQ(v.arrCellText, s.arrCellText);
    CKxbbData h;
    ASSERT_TRUE(h.LoadFromFile(dir.filePath(QStringLiteral("a.vrk")), true));
    // Negative counts write nothing.
    CKxbbData bad;
    bad.nRowNum = -1;
    EXPECT_FALSE(bad.SaveToFile(dir.filePath(QStringLiteral("b.vrk")), &error));
    EXPECT_EQ(error, QString::fromUtf8("空文件，不予存盘"));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("b.vrk"))));
    // A file of length 0 fails without a message.
    QFile empty(dir.filePath(QStringLiteral("c.vrk")));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    // The text set beforehand shows that the failing load empties the message.
    error = QStringLiteral("x");
    EXPECT_FALSE(v.LoadFromFile(empty.fileName(), false, &error));
    EXPECT_TRUE(error.isEmpty());
}

} // namespace
