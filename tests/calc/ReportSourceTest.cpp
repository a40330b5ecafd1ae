// Report paths, report files on disk and the report source that formulas read.

#include "KxFormulaHost.h"
#include "KxTestEnv.h"
#include "ReportHelper.h"
#include "ReportSource.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

// Creates an empty file together with its folders. Empty is enough, because these tests look only
// at names and existence, and the cells come from the host below.
void Touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

TEST(ReportHelper, ReportPaths)
{
    struct Case
    {
        const char* reference;
        int kind;
        const char* dataFile;
        const char* subNo;
        int reportNo;
    };
    // Kind 1 is a report in a data file: the part before the number is the data file, and what
    // follows it is the sub-number, which may itself contain separators, as in 01\02. A lone "3"
    // leaves the data file empty. Kinds 2 and 3 are the two report file types. A data file with no
    // report number after it is refused like any other unsuitable path.
    const Case cases[] = {
        {"D:\\账套\\2004.vuz\\3\\01\\02", 1, "D:\\账套\\2004.vuz", "01\\02", 3},
        {"/home/u/账套/2004.vuz\\3", 1, "/home/u/账套/2004.vuz", "", 3},
        {"/home/u/2004.vuz/3/05", 1, "/home/u/2004.vuz", "05", 3},
        {"zw2004\\12\\1", 1, "zw2004", "1", 12},
        {"3", 1, "", "", 3},
        {"/r/月报.VRK", 2, "", "", 0},
        {"C:\\r\\子表.bsj", 3, "", "", 0},
        {"/r/a.txt", -2, "", "", 0},
        {"D:\\账套\\2004.vuz", -2, "", "", 0},
        {"abc", -1, "", "", 0},
        {"", -1, "", "", 0},
    };
    for (const Case& c : cases) {
        // The outputs start with leftovers so that each case, the refused ones included, proves
        // that all three are overwritten and not just left alone.
        QString dataFile = QStringLiteral("stale");
        QString subNo = QStringLiteral("stale");
        int reportNo = -5;
        EXPECT_EQ(CReportHelper::ParseReportPath(QString::fromUtf8(c.reference), dataFile, subNo, reportNo), c.kind)
            << c.reference;
        EXPECT_EQ(dataFile, QString::fromUtf8(c.dataFile)) << c.reference;
        EXPECT_EQ(subNo, QString::fromUtf8(c.subNo)) << c.reference;
        EXPECT_EQ(reportNo, c.reportNo) << c.reference;
    }

    KxLogFont font;
    // Set beforehand to show that the defaults also reset a style the caller had switched on.
    font.lfItalic = 1;
    CReportHelper::GetDefaultLogFont(font);
    EXPECT_EQ(font.lfFaceName, QStringLiteral("宋体"));
    EXPECT_EQ(font.lfHeight, 14);
    EXPECT_EQ(font.lfWeight, 400);
    EXPECT_EQ(font.lfCharSet, 134);
    EXPECT_EQ(font.lfPitchAndFamily, 32);
    EXPECT_EQ(font.lfItalic, 0);
}

TEST(ReportHelper, MasterAndSubReportFiles)
{
    // The extensions mix upper and lower case on purpose, so the searches have to find both
    // spellings even where the file system tells them apart. The expected results keep the
    // spelling on disk.
    const QString root = KxTest::TempPath(QStringLiteral("reports"));
    Touch(root + QStringLiteral("/年报.VRK"));
    Touch(root + QStringLiteral("/年报/一月.BSJ"));
    Touch(root + QStringLiteral("/年报/单位/二月.bsj"));
    Touch(root + QStringLiteral("/月报.vrk"));
    Touch(root + QStringLiteral("/月报.BSJ"));
    Touch(root + QStringLiteral("/季报.VRK"));
    Touch(root + QStringLiteral("/季报/说明.txt"));
    Touch(root + QStringLiteral("/孤表/三月.BSJ"));

    // Beside it first, then the folders up the path.
    EXPECT_EQ(CReportHelper::FindMasterFile(root + QStringLiteral("/月报.BSJ")), root + QStringLiteral("/月报.vrk"));
    // There is no master beside 一月.BSJ, so its folder's name is tried one level up: 年报 gives
    // 年报.VRK. The next case climbs two levels in the same way.
    EXPECT_EQ(CReportHelper::FindMasterFile(root + QStringLiteral("/年报/一月.BSJ")), root + QStringLiteral("/年报.VRK"));
    EXPECT_EQ(CReportHelper::FindMasterFile(root + QStringLiteral("/年报/单位/二月.bsj")),
              root + QStringLiteral("/年报.VRK"));
    // The root holds several masters, but none is named after the folder 孤表, so the answer is
    // empty and not just any master found on the way.
    EXPECT_EQ(CReportHelper::FindMasterFile(root + QStringLiteral("/孤表/三月.BSJ")), QString());

    EXPECT_TRUE(CReportHelper::HasSubReportFiles(root + QStringLiteral("/年报.VRK")));
    // This master has no folder of its own; the sub-report with the same name beside it is enough.
    // 季报 below is the reverse: it has a folder, but no report in it.
    EXPECT_TRUE(CReportHelper::HasSubReportFiles(root + QStringLiteral("/月报.vrk")));
    EXPECT_FALSE(CReportHelper::HasSubReportFiles(root + QStringLiteral("/季报.VRK")));
}

// Reports as the report module would give them: 2 × 2 cells, the unit in the last one.
class CReportHost : public IKxFormulaHost
{
public:
    // Installs itself as the global formula host and remembers the one before, which the
    // destructor puts back. Hosts must therefore be destroyed in the reverse order of their
    // creation.
    CReportHost() { m_previous = SetKxFormulaHost(this); }
    ~CReportHost() override { SetKxFormulaHost(m_previous); }
    bool LoadReportCells(const QString& dataFile, const QString& reference, const QString& unit, int& rows,
                         int& columns, QStringList& cells) override
    {
        // Each question is logged, so the test can count how often the source came as far as
        // asking the host.
        m_asked << dataFile + QLatin1Char('|') + reference + QLatin1Char('|') + unit;
        rows = 2;
        columns = 2;
        // The literal is split after \x1b because B and b are hex digits and would otherwise be
        // read as part of the escape.
        cells = {QStringLiteral("1\x01print"), QStringLiteral("\x1b" "Bbold"), QStringLiteral("x"), unit};
        if (m_short)
            cells.removeLast();
        return true;
    }
    QStringList m_asked;
    // When set, the host still reports 2 × 2 and success but hands over three cells.
    bool m_short = false;

private:
    IKxFormulaHost* m_previous = nullptr;
};

TEST(ReportSource, LoadsReportsOfTheKindsItKnows)
{
    CReportHost host;
    CReportSource source;
    ASSERT_TRUE(source.Load(QStringLiteral("d.vuz"), QStringLiteral("d.vuz\\3\\01"), QStringLiteral("0101")));
    EXPECT_EQ(source.m_nRows, 2);
    EXPECT_EQ(source.m_nColumns, 2);
    // GetCell takes the column first: (1, 0) below is the second cell of the first row. The last
    // cell holds the unit, which shows that the unit reached the host. Positions outside the sheet
    // give an empty text, not an error.
    EXPECT_EQ(source.GetCell(1, 1), QStringLiteral("0101"));
    EXPECT_EQ(source.GetCell(0, 0), QStringLiteral("1\x01print")); // a data file's texts are kept as they are
    EXPECT_EQ(source.GetCell(2, 0), QString());
    EXPECT_EQ(source.GetCell(0, -1), QString());
    EXPECT_TRUE(source.IsLoaded(QStringLiteral("d.vuz"), QStringLiteral("d.vuz\\3\\01"), QStringLiteral("0101")));
    // The unit is part of what identifies a loaded report, so another unit has to be loaded anew.
    EXPECT_FALSE(source.IsLoaded(QStringLiteral("d.vuz"), QStringLiteral("d.vuz\\3\\01"), QStringLiteral("0102")));

    // A report file must exist; its texts lose their print codes.
    const QString file = KxTest::TempPath(QStringLiteral("月报.VRK"));
    EXPECT_FALSE(source.Load(QString(), file));
    Touch(file);
    ASSERT_TRUE(source.Load(QString(), file));
    // The text is cut at \x01, so "1\x01print" leaves 1. In the next cell only the \x1b and the
    // letter after it go, which leaves bold.
    EXPECT_EQ(source.GetCell(0, 0), QStringLiteral("1"));
    EXPECT_EQ(source.GetCell(1, 0), QStringLiteral("bold"));

    // Another extension, or cells that do not fill the sheet, leave the source as it was.
    EXPECT_FALSE(source.Load(QString(), KxTest::TempPath(QStringLiteral("x.txt"))));
    host.m_short = true;
    EXPECT_FALSE(source.Load(QString(), QStringLiteral("4")));
    EXPECT_EQ(source.m_strName, file);
    // Five loads but three questions: the missing file and the .txt were turned down before the
    // host was asked, while the short sheet could only be judged by its answer.
    EXPECT_EQ(host.m_asked.size(), 3);
}

TEST(ReportSource, AddsTheNumbersOfAnotherSource)
{
    CReportSource target;
    // Cells are listed row by row. The target has 2 rows of 3 and the source 3 rows of 2, so they
    // overlap in the first two rows and columns only.
    target.SetCells(QString(), QStringLiteral("t"), 2, 3,
                    {QStringLiteral("1"), QStringLiteral("5"), QStringLiteral("x"), QString(), QStringLiteral("1000000"),
                     QStringLiteral("7")});
    CReportSource source;
    source.SetCells(QString(), QStringLiteral("s"), 3, 2,
                    {QStringLiteral("1.5"), QStringLiteral("2"), QStringLiteral("abc"), QStringLiteral("250"),
                     QStringLiteral("9"), QStringLiteral("9")});
    // Formats of the target cells: numeric when the minimum decimals are 0 or more.
    const QList<int> formats{0, -1, 2, 0, 0, 0};
    target.AddCellsFrom(source, formats, 0, 2);
    // 1 + 1.5 gives 2.5 and 1000000 + 250 gives 1000250, written without an exponent. The 5 stays
    // because its format is -1, and the empty cell stays empty because abc is no number.
    EXPECT_EQ(target.m_cells, (QStringList{QStringLiteral("2.5"), QStringLiteral("5"), QStringLiteral("x"), QString(),
                                           QStringLiteral("1000250"), QStringLiteral("7")}));
    // Column 2 is beyond the source, row 2 beyond the target. With scale 2 the source counts
    // in hundreds.
    target.AddCellsFrom(source, formats, 2, 2);
    // The sums carry on from the first call: 2.5 + 1.5/100 is 2.515, rounded to 2.52, and in the
    // other cell 1000250 + 250/100 is 1000252.5.
    EXPECT_EQ(target.m_cells.at(0), QStringLiteral("2.52"));
    EXPECT_EQ(target.m_cells.at(4), QStringLiteral("1000252.5"));
}

} // namespace
