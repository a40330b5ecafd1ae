// Card pages: only the settings that differ from a new layout are stored, a landscape page
// reads back turned, and a card prints its title and cells inside its margins, leaving out
// borders and unmarked cells when overprinting, on every back end.

#include "CardPrintJob.h"
#include "FormsFixture.h"
#include "PrintTestSupport.h"

#include <gtest/gtest.h>

namespace {

class CardPrintTest : public FormsDbTest
{
protected:
    int CardRows(const QString& extra = QString())
    {
        return Rows(QStringLiteral("SYSPRTCS"), QStringLiteral("Where Cs=9003 And CsN=31") + extra);
    }
};

TEST_P(CardPrintTest, OnlyChangedSettingsAreStoredAndALandscapePageReadsBackTurned)
{
    CCardPageLayout card;
    card.SetTitle(31, 10, QStringLiteral("进账单"), Db());
    card.screenSize = QSize(640, 400);
    ASSERT_TRUE(card.SaveSettings(Db()));
    EXPECT_EQ(CardRows(), 3) << "the title and the screen size only";

    // A4 across: the page as it lies, stored as in portrait with the flag.
    card.landscape = 1;
    card.paperWidth = 2970;
    card.paperLength = 2100;
    card.titleFont.lfHeight = 16;
    card.titleFont.lfFaceName = QStringLiteral("宋体");
    card.bodyFont.lfHeight = 16; // the body's own default: no row
    ASSERT_TRUE(card.SaveSettings(Db()));
    EXPECT_EQ(CardRows(), 3 + 1 + 2);
    EXPECT_EQ(CardRows(QStringLiteral(" And CsNa='30'")), 0);

    CCardPageLayout back;
    back.SetTitle(31, 10, QString(), Db());
    EXPECT_EQ(back.title.text, QStringLiteral("进账单"));
    EXPECT_EQ(back.landscape, 1);
    EXPECT_EQ(back.paperWidth, 2970);
    EXPECT_EQ(back.paperLength, 2100);
    EXPECT_EQ(back.titleFont.lfFaceName, QStringLiteral("宋体"));
    EXPECT_EQ(back.bodyFont.lfFaceName, QStringLiteral("宋体"));
    EXPECT_EQ(back.screenSize, QSize(640, 400));
}

TEST_P(CardPrintTest, ACardPrintsItsCellsInsideTheMarginsAndOverprintsOnlyMarkedCells)
{
    for (int overprint : {0, 1}) {
        CCardPrintJob job(overprint);
        CCardPageLayout& card = job.m_layout;
        card.SetTitle(32, 30, QStringLiteral("付款单"), Db());
        card.landscape = 1;
        card.paperWidth = 2970;
        card.paperLength = 2100;
        card.AddCell(QStringLiteral("户名"), 0, 0, 100, 20, 1, 1, 1, 1, 0, 0);
        card.AddCell(QStringLiteral("张三"), 100, 0, 300, 20, 1, 1, 1, 1, 1, 0);
        card.AddCell(QStringLiteral("一\\二\\三"), 0, 20, 300, 80, 1, 1, 1, 1, 1, 6);
        CTestPrintSeam seam(QStringLiteral("card.pdf"));
        ASSERT_TRUE(job.PrintPages(ID_FILE_PRINT_DIRECT));
        const PdfFacts facts = ReadPdfInfo(seam.File());
        EXPECT_NEAR(facts.size.width(), 841.9, 0.6);
        EXPECT_NEAR(facts.size.height(), 595.3, 0.6);
        const QList<PdfWord> words = ReadPdfWords(seam.File());
        EXPECT_EQ(FindWord(words, QStringLiteral("户名")) != nullptr, overprint == 0) << "unmarked cell";
        EXPECT_EQ(FindWord(words, QStringLiteral("付款单")) != nullptr, overprint == 0) << "the title is never overprinted";
        const PdfWord* name = FindWord(words, QStringLiteral("张三"));
        ASSERT_TRUE(name);
        // The cells share the room between the 20 mm margins: 张三's cell starts a third of the
        // way in, its text two border widths (0.5 mm) further.
        const double left = 200 + (2970 - 400) / 3.0 + 5;
        EXPECT_NEAR(name->xMin, left * kPointsPerTenthMm, 3 * kPointsPerTenthMm);
        // Three lines, each in its own third of the cell.
        const PdfWord* one = FindWord(words, QStringLiteral("一"));
        const PdfWord* three = FindWord(words, QStringLiteral("三"));
        ASSERT_TRUE(one && three);
        EXPECT_GT(three->yMin - one->yMin, 20.0);
    }
}

KX_INSTANTIATE_BACKENDS(CardPrintTest);

} // namespace
