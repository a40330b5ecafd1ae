// Printing onto pre-printed forms: the stored rows of fields read back as written, lines cut
// by bytes without splitting a character, the defaults stored at the first print for the
// printer, and every field printed where it belongs on the exact paper, on every back end.

#include "FormsFixture.h"
#include "PositionedPrintJob.h"
#include "PrintTestSupport.h"
#include "ScriptedPrompt.h"

#include <gtest/gtest.h>

namespace {

// Checks positioned printing in two layers. The PrintFieldRows tests need no database: they unpack
// stored rows into fields, pack them again, and cut text into lines. The PositionedPrintTest cases
// run a small printer class against the database, print through a seam that writes a PDF, and
// compare the words found there with the field coordinates in tenths of a millimetre. The seam and
// the scripted prompt must be in place before PrintPages runs, and the printer name must be set
// before the first print because the defaults are stored under it.
const QChar B(8);

// A slip printer: form 12 (a 190 x 101.6 mm slip) and form 13 whose only field is suppressed.
class SlipPrinter : public CPrintJob
{
public:
    using CPrintJob::CPrintJob;
    // The return value is the number of rows appended, so a new form must raise it too. The page
    // text is width then length in tenths of a millimetre: "1900 1016" is 190 x 101.6 mm.
    int GetPrintForms(QStringList& numbers, QStringList& names, QStringList& pages) const override
    {
        AddTextRow(numbers, names, pages, QStringLiteral("12"), QStringLiteral("进账单"), QStringLiteral("1900 1016"));
        AddTextRow(numbers, names, pages, QStringLiteral("13"), QStringLiteral("空单"), QStringLiteral("2100 2970"));
        return 2;
    }
    // The order of the rows matters: fields are numbered from 1 in this order, so 开单人, the sixth,
    // is the CsN=6 looked for after the first print.
    int GetDefaultFields(int form, QStringList& names, QStringList& texts, QStringList& values) const override
    {
        if (form == 13) {
            // The name packs its parts between characters of code 8. The fourth part holds the
            // flags, and the tens digit of "10" suppresses the field.
            AddTextRow(names, texts, values, QStringLiteral("付方账号") + B + B + B + QStringLiteral("10"),
                       QStringLiteral("#zh"), QStringLiteral("100 100 14 400 0 0 宋体"));
            return 1;
        }
        AddTextRow(names, texts, values, QStringLiteral("单据类别"), QStringLiteral("预算"),
                   QStringLiteral("420 100 22 400 0 0 宋体"));
        AddTextRow(names, texts, values, QStringLiteral("金额"), QStringLiteral("#je"), QStringLiteral("500 300 14 400 0 0 宋体"));
        // The fifth number, 200, carries alignment 2 in its hundreds digit, which makes X = 1500
        // the right edge of the text instead of the left.
        AddTextRow(names, texts, values, QStringLiteral("右"), QStringLiteral("RIGHT"),
                   QStringLiteral("1500 400 14 400 200 0 宋体"));
        // The sixth number divided by ten is the print width: 100 gives 10 bytes a line with no
        // underline.
        AddTextRow(names, texts, values, QStringLiteral("摘要"), QStringLiteral("甲乙丙丁戊己"),
                   QStringLiteral("300 700 14 400 0 100 宋体"));
        AddTextRow(names, texts, values, QStringLiteral("付方账号") + B + B + B + QStringLiteral("10"), QStringLiteral("不印"),
                   QStringLiteral("100 900 14 400 0 0 宋体"));
        // Flag 2 marks a field that only offers its content as a choice; it is neither stored nor
        // printed.
        AddTextRow(names, texts, values, QStringLiteral("开单人") + B + B + B + QStringLiteral("2"), QStringLiteral("#czyna"),
                   QStringLiteral("100 800 14 400 0 0 宋体"));
        return 6;
    }
};

TEST(PrintFieldRows, ReadBackAsWrittenWithTheirPackedParts)
{
    // The flags part reads as spacing, suppressed and choice from the left: "512" gives 5, 1 and
    // 2, while a lone "1" is choice 1. In the value, 1200 yields alignment 2, and 91 yields print
    // width 9 and underline 1. Without a caption part the name serves as caption, and missing
    // trailing numbers read as 0.
    const struct
    {
        const char* name;
        const char* value;
        int kind, spacing, suppressed, choice, align, printWidth, underline;
        const char* caption;
        const char* face;
    } cases[] = {
        {"单据类别\a预算", "420 0 22 400 0 0 宋体", 0, 0, 0, 0, 0, 0, 0, "单据类别", "宋体"},
        {"每单项目数\b01\b1\b1\a", "0 0 0 0 0 0 ", 1, 0, 0, 1, 0, 0, 0, "每单项目数", "宋体"},
        {"项目明细区第3栏\b52\b2\b\b项目金额\a#xm", "10 20 14 700 1200 91 黑体", 2, 0, 0, 0, 2, 9, 1, "项目金额", "黑体"},
        {"间距\b\b\b512\a", "1 2 14 400", 0, 5, 1, 2, 0, 0, 0, "间距", "宋体"}, // no face: the default
    };
    for (const auto& c : cases) {
        CSysCsParam row;
        row.CsN = 3;
        row.CsNa = QString::fromUtf8(c.name).replace(QLatin1Char('\b'), B);
        row.CsVal = QString::fromUtf8(c.value);
        CPrintField f;
        f.FromParam(row);
        EXPECT_EQ(f.Number, 3);
        EXPECT_EQ(f.Kind, c.kind) << c.name;
        EXPECT_EQ(f.Spacing, c.spacing) << c.name;
        EXPECT_EQ(f.Suppressed, c.suppressed) << c.name;
        EXPECT_EQ(f.ChoiceFlag, c.choice) << c.name;
        EXPECT_EQ(f.Align, c.align) << c.name;
        EXPECT_EQ(f.PrintWidth, c.printWidth) << c.name;
        EXPECT_EQ(f.Underline, c.underline) << c.name;
        EXPECT_EQ(f.Caption, QString::fromUtf8(c.caption)) << c.name;
        EXPECT_EQ(f.Face, QString::fromUtf8(c.face)) << c.name;
        // Written and read again it is the same field.
        CSysCsParam again;
        f.ToParam(again);
        CPrintField g;
        g.FromParam(again);
        EXPECT_EQ(g.Name, f.Name);
        EXPECT_EQ(g.Text, f.Text);
        EXPECT_EQ(g.Y, f.Y);
        // Each part has its own decimal place, so one comparison covers all three: the last case
        // gives 5 * 100 + 1 * 10 + 2 = 512.
        EXPECT_EQ(g.Spacing * 100 + g.Suppressed * 10 + g.ChoiceFlag, f.Spacing * 100 + f.Suppressed * 10 + f.ChoiceFlag);
        EXPECT_EQ(g.Width * 1000 + g.Align * 100 + g.Italic, f.Width * 1000 + f.Align * 100 + f.Italic);
    }
}

TEST(PrintFieldRows, LinesAreCutByBytesWithoutSplittingACharacter)
{
    // A Chinese character counts as two bytes. Width 9 therefore holds four of them, since a fifth
    // would end at byte 10. Width 0 means no cutting, width 1 still takes two bytes so that a
    // whole character always fits, and empty text gives one empty line, not none.
    const struct
    {
        int printWidth;
        const char* text;
        QStringList lines;
    } cases[] = {
        {10, "甲乙丙丁戊己", {"甲乙丙丁戊", "己"}},
        {9, "甲乙丙丁戊己", {"甲乙丙丁", "戊己"}},
        {0, "甲乙丙丁戊己", {"甲乙丙丁戊己"}},
        {1, "abc", {"ab", "c"}},
        {4, "", {""}},
    };
    for (const auto& c : cases) {
        CPrintField f;
        f.PrintWidth = c.printWidth;
        f.Text = QString::fromUtf8(c.text);
        QStringList lines;
        f.SplitLines(lines);
        EXPECT_EQ(lines, c.lines) << c.printWidth << " " << c.text;
    }
}

// Adds nothing to the fixture, but gives these tests a suite name of their own to instantiate over
// the back ends.
class PositionedPrintTest : public FormsDbTest
{
};

TEST_P(PositionedPrintTest, TheFirstPrintStoresTheDefaultsAndFieldsLandAtTheirPlaces)
{
    KxContext().SetPrinterName(QStringLiteral("套打机"));
    CTestPrintSeam seam(QStringLiteral("slip.pdf"));
    {
        SlipPrinter job(Db(), 12);
        // Replaces the text #je of the field 金额, so the amount is searched for below by its value,
        // not by the variable's name.
        job.AddVariable(QStringLiteral("#je"), QStringLiteral("1,234.50"));
        ASSERT_TRUE(job.PrintPages(ID_FILE_PRINT_DIRECT));
        EXPECT_EQ(seam.dialogs, 0);
    }
    // The page row and five fields (the content-only field is not placed) for this printer.
    EXPECT_EQ(Rows(QStringLiteral("SYSPRTCS"), QStringLiteral("Where Cs=12 And LPO='套打机'")), 6);
    EXPECT_EQ(Rows(QStringLiteral("SYSPRTCS"), QStringLiteral("Where Cs=12 And CsN=6")), 0);

    const PdfFacts facts = ReadPdfInfo(seam.File());
    EXPECT_EQ(facts.pages, 1);
    EXPECT_NEAR(facts.size.width(), 1900 * kPointsPerTenthMm, 0.6);
    EXPECT_NEAR(facts.size.height(), 1016 * kPointsPerTenthMm, 0.6);
    const QList<PdfWord> words = ReadPdfWords(seam.File());
    const double tolerance = 3 * kPointsPerTenthMm; // 0.3 mm
    // Used again after the second print to measure the vertical shift, so the first word list must
    // stay alive and unchanged until then.
    const PdfWord* kind = FindWord(words, QStringLiteral("预算"));
    ASSERT_TRUE(kind);
    EXPECT_NEAR(kind->xMin, 420 * kPointsPerTenthMm, tolerance);
    const PdfWord* amount = FindWord(words, QStringLiteral("1,234.50"));
    ASSERT_TRUE(amount) << PageText(words, 1).toStdString();
    EXPECT_NEAR(amount->xMin, 500 * kPointsPerTenthMm, tolerance);
    const PdfWord* right = FindWord(words, QStringLiteral("RIGHT"));
    ASSERT_TRUE(right);
    // Right alignment is checked on xMax, as the left edge depends on the width of the text.
    EXPECT_NEAR(right->xMax, 1500 * kPointsPerTenthMm, tolerance);
    // Ten bytes a line.
    EXPECT_TRUE(FindWord(words, QStringLiteral("甲乙丙丁戊")));
    EXPECT_TRUE(FindWord(words, QStringLiteral("己")));
    EXPECT_FALSE(FindWord(words, QStringLiteral("不印"))) << "a suppressed field";

    // Offsets move every field; the lines of a wrapped field spread evenly around Y.
    SlipPrinter moved(Db(), 12);
    // Loaded before the offsets are changed, so that the save keeps the paper size already stored.
    ASSERT_TRUE(moved.LoadPageSetup(12, Db()));
    moved.OffsetX = 50;
    moved.OffsetY = 20;
    ASSERT_TRUE(moved.SavePageSetup(12, Db()));
    // The changes below stay in memory and are never saved. The print shows them because it uses
    // the fields already loaded into the job.
    moved.LoadFields(12, moved.Fields, Db());
    for (CPrintField& f : moved.Fields)
        if (f.Name == QStringLiteral("摘要")) {
            // Four bytes hold two characters, so the six characters wrap into three lines, enough
            // to compare two gaps.
            f.PrintWidth = 4;
            f.Y = 600;
        }
    CTestPrintSeam seam2(QStringLiteral("slip2.pdf"));
    ASSERT_TRUE(moved.PrintPages(ID_FILE_PRINT_DIRECT));
    const QList<PdfWord> words2 = ReadPdfWords(seam2.File());
    const PdfWord* kind2 = FindWord(words2, QStringLiteral("预算"));
    ASSERT_TRUE(kind2);
    // X 420 plus the offset 50 gives 470; the wrapped field likewise moves from 300 to 350.
    EXPECT_NEAR(kind2->xMin, 470 * kPointsPerTenthMm, tolerance);
    EXPECT_NEAR(kind2->yMin - kind->yMin, 20 * kPointsPerTenthMm, tolerance);
    const PdfWord* l1 = FindWord(words2, QStringLiteral("甲乙"));
    const PdfWord* l2 = FindWord(words2, QStringLiteral("丙丁"));
    const PdfWord* l3 = FindWord(words2, QStringLiteral("戊己"));
    ASSERT_TRUE(l1 && l2 && l3);
    EXPECT_NEAR(l2->yMin - l1->yMin, l3->yMin - l2->yMin, 0.5);
    EXPECT_NEAR(l1->xMin, 350 * kPointsPerTenthMm, tolerance);
}

TEST_P(PositionedPrintTest, AFormWhoseFieldsAreAllSuppressedSaysSoAndPrintsAnEmptyPage)
{
    CTestPrintSeam seam(QStringLiteral("empty.pdf"));
    CScriptedPrompt prompt;
    // Must be scripted before printing. The message does not stop the job: PrintPages still
    // succeeds and one page without words comes out.
    prompt.ExpectMessage(QStringLiteral("未定义打印字域！"), IDOK, MB_ICONERROR);
    SlipPrinter job(Db(), 13);
    ASSERT_TRUE(job.PrintPages(ID_FILE_PRINT_DIRECT));
    EXPECT_EQ(ReadPdfInfo(seam.File()).pages, 1);
    EXPECT_TRUE(ReadPdfWords(seam.File()).isEmpty());

    // No database or no form: nothing, and nothing said.
    SlipPrinter none(nullptr, 13);
    EXPECT_FALSE(none.PrintPages(ID_FILE_PRINT_DIRECT));

    // Content choices: one field a variable, the content-only one kept for its text.
    QList<CPrintField> choices;
    SlipPrinter slips(Db(), 12);
    // Of the six default fields only 金额 (#je) and 开单人 (#czyna) hold a variable; fixed texts such
    // as 预算 are no choice. The result keeps the order of the fields, hence index 1.
    EXPECT_EQ(slips.GetContentChoices(12, choices), 2);
    EXPECT_EQ(choices[1].Name, QStringLiteral("开单人"));
}

// Repeats only the TEST_P cases for the back ends; the PrintFieldRows tests are plain TESTs and
// run once.
KX_INSTANTIATE_BACKENDS(PositionedPrintTest);

} // namespace
