// Lists printed as ruled tables: rows per page from the default set-up, the footer's page
// macros, an empty list, papers that keep their size, the settings rows and the page set-up
// dialog's checks, on every back end.

#include "FormsFixture.h"
#include "KxListCtrl.h"
#include "KxListPrinter.h"
#include "ListPrintJob.h"
#include "PrintSettings.h"
#include "PrintTestSupport.h"
#include "ScriptedPrompt.h"
#include "UiTestSupport.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class KeyedList : public CKxListCtrl
{
public:
    // The number is the key under which the set-up of this list is stored, so the tests below save
    // and count settings with 4242. The caption turns up as the printed title and as the first
    // text in the dialog.
    bool GetOwnSettingsKey(int& number, QString& caption) const override
    {
        number = 4242;
        caption = QStringLiteral("凭证清单");
        return true;
    }
};

// Every cell carries or follows from its row number counted from 0, so a search in the printed
// text tells which row landed on which page. 摘要26 is the 27th row.
void FillList(CKxListCtrl& list, int rows)
{
    list.SetColumns({QStringLiteral("编号"), QStringLiteral("摘要"), QStringLiteral("金额")}, {60, 200, 100});
    for (int r = 0; r < rows; ++r)
        list.AddRow({QStringLiteral("N%1").arg(r), QStringLiteral("摘要%1").arg(r), QStringLiteral("%1.00").arg(r * 10)});
}

TEST(ListPageMacros, ExpandPercentZeroAndOneAndDropOtherPercents)
{
    // %0 becomes the page, 3 here, and %1 the number of pages, 7. In a%xb the percent sign is
    // dropped but the x after it stays.
    const struct
    {
        const char* text;
        const char* expanded;
    } cases[] = {
        {"   第 %0/%1 页", "   第 3/7 页"},
        {"%%0", "3"},        // the first "%" goes, the second starts the macro
        {"共%1页%", "共7页"}, // a lone "%" at the end goes
        {"a%xb", "axb"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExpandPageMacros(QString::fromUtf8(c.text), 3, 7), QString::fromUtf8(c.expanded)) << c.text;
    QStringList lines;
    // SplitTextLines adds to the list and does not clear it, so both calls show in one result. An
    // empty text gives one empty line, and \r\n counts as a single break.
    SplitTextLines(QString(), lines);
    SplitTextLines(QStringLiteral("a\r\nb"), lines);
    EXPECT_EQ(lines, (QStringList{QString(), QStringLiteral("a"), QStringLiteral("b")}));
}

TEST(ListPaperText, ReadsTheWidthFirstAndTheLengthAfterAnything)
{
    const struct
    {
        const char* text;
        bool ok;
        int width, length;
    } cases[] = {
        {"1900 x 1016 自定义", true, 1900, 1016},
        {" 2100*2970", true, 2100, 2970},
        {"2100 x 2970 mm", true, 2100, 2970},
        {"A4", false, 0, 0},
        {"2100", true, 2100, 555}, // no length: the one shown before stays
    };
    for (const auto& c : cases) {
        // The length starts at 555 so that the case without a length can show that it was left
        // alone.
        int width = 0, length = 555;
        EXPECT_EQ(KxParsePaperText(QString::fromUtf8(c.text), width, length, true), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(width, c.width) << c.text;
            EXPECT_EQ(length, c.length) << c.text;
        }
    }
    // -2 is neither of the expected results, so both calls are seen to write the value: 6 for a
    // listed paper and -1 for one that is not listed.
    int listed = -2;
    EXPECT_EQ(KxPaperText(1840, 2600, &listed), QStringLiteral("1840 x 2600 16开"));
    EXPECT_EQ(listed, 6);
    EXPECT_EQ(KxPaperText(2000, 3000, &listed), QStringLiteral("2000 x 3000 自定义"));
    EXPECT_EQ(listed, -1);
}

class ListPrintTest : public FormsDbTest
{
};

TEST_P(ListPrintTest, TheDefaultSetUpPrints27RowsAPageWithPageNumbersInTheFooter)
{
    const struct
    {
        // 27 rows fill a page exactly, one more starts a second, and an empty list still prints
        // one page with its title and headings.
        int rows, pages;
    } cases[] = {{27, 1}, {28, 2}, {0, 1}};
    for (const auto& c : cases) {
        KeyedList list;
        FillList(list, c.rows);
        // Made before printing so that the output goes to this file, which is then read back.
        CTestPrintSeam seam(QStringLiteral("list.pdf"));
        ASSERT_TRUE(KxListPrinter()->PrintList(&list)) << c.rows;
        EXPECT_EQ(seam.lastMax, c.pages);
        const PdfFacts facts = ReadPdfInfo(seam.File());
        ASSERT_EQ(facts.pages, c.pages) << c.rows;
        // 2100 tenths of a millimetre are 210 / 25.4 * 72 = 595.3 points.
        EXPECT_NEAR(facts.size.width(), 595.3, 0.6);
        const QList<PdfWord> words = ReadPdfWords(seam.File());
        EXPECT_TRUE(FindWord(words, QStringLiteral("凭证清单"), 1)) << "the title is the list's caption";
        EXPECT_TRUE(FindWord(words, QStringLiteral("摘要"), 1)) << "the column headings";
        EXPECT_TRUE(PageText(words, 1).contains(QStringLiteral("第 1/%1 页").arg(c.pages))) << PageText(words, 1).toStdString();
        if (c.rows >= 27) {
            EXPECT_TRUE(FindWord(words, QStringLiteral("摘要26"), 1));
            EXPECT_FALSE(FindWord(words, QStringLiteral("摘要27"), 1));
        }
        if (c.pages == 2) {
            EXPECT_TRUE(FindWord(words, QStringLiteral("摘要27"), 2));
            EXPECT_TRUE(PageText(words, 2).contains(QStringLiteral("第 2/2 页")));
        }
        // Rows sit inside the margins: the first body row below the heading row, 20 mm in.
        if (const PdfWord* first = FindWord(words, QStringLiteral("N0"), 1)) {
            EXPECT_GT(first->xMin, 200 * kPointsPerTenthMm);
            EXPECT_LT(first->xMin, 230 * kPointsPerTenthMm);
            EXPECT_GT(first->yMin, (200 + 120 + 80 + 80) * kPointsPerTenthMm);
        }
    }
}

TEST_P(ListPrintTest, StoredSetUpsKeepTheirPaperAndFontsAndRefuseTooLittleRoom)
{
    // Sizes are in tenths of a millimetre and the expected ones in points: 1900 gives 190 / 25.4 *
    // 72 = 538.6 and 1016 gives 288.0. The landscape case has the same paper with its two sides
    // swapped in the PDF.
    const struct
    {
        int width, length, landscape;
        double ptWidth, ptLength;
    } papers[] = {{2100, 2970, 0, 595.3, 841.9}, {2100, 2970, 1, 841.9, 595.3}, {1900, 1016, 0, 538.6, 288.0}};
    for (const auto& p : papers) {
        CListPrintSettings s;
        s.Number = 4242;
        s.PaperWidth = p.width;
        s.PaperLength = p.length;
        s.Landscape = p.landscape;
        s.Fonts[3].lfFaceName = QStringLiteral("宋体");
        ASSERT_TRUE(s.Save(Db(), GetCurrentPrinterName()));
        // Saved again: one set of rows.
        ASSERT_TRUE(s.Save(Db(), GetCurrentPrinterName()));
        CListPrintSettings back;
        back.Number = 4242;
        ASSERT_TRUE(back.Load(Db(), GetCurrentPrinterName()));
        EXPECT_EQ(back.Landscape, p.landscape);
        // Width and length are stored as entered and swapped by Load when the set-up is landscape,
        // so 2100 comes back as 2970.
        EXPECT_EQ(back.PaperWidth, p.landscape ? p.length : p.width);
        EXPECT_EQ(back.Texts[2], s.Texts[2]);

        KeyedList list;
        FillList(list, 3);
        CTestPrintSeam seam(QStringLiteral("paper.pdf"));
        ASSERT_TRUE(KxListPrinter()->PrintList(&list));
        const PdfFacts facts = ReadPdfInfo(seam.File());
        EXPECT_NEAR(facts.size.width(), p.ptWidth, 0.6) << p.width << "x" << p.length << " " << p.landscape;
        EXPECT_NEAR(facts.size.height(), p.ptLength, 0.6);
    }
    // Only the items that differ from a new record are stored besides heights, texts, margins.
    EXPECT_EQ(Rows(QStringLiteral("SYSPRTCS"), QStringLiteral("Where Cs=9002 And CsN=4242")), 4 + 3 + 4 + 1 + 1);

    CListPrintSettings tall;
    tall.Number = 4242;
    // One row 200 mm high, on a page of 297 mm that also has margins and the other heights to
    // hold.
    tall.RowHeights[3] = 2000;
    ASSERT_TRUE(tall.Save(Db(), GetCurrentPrinterName()));
    KeyedList list;
    FillList(list, 3);
    CTestPrintSeam seam(QStringLiteral("tall.pdf"));
    CScriptedPrompt prompt;
    prompt.ExpectMessage(QStringLiteral("纸张长度太小！"), IDOK, MB_ICONERROR);
    EXPECT_FALSE(KxListPrinter()->PrintList(&list));
    // The refusal comes before any output is started, so not even an empty file is left.
    EXPECT_FALSE(QFile::exists(seam.File()));
}

TEST_P(ListPrintTest, ThePageSetUpDialogRefusesBadPapersAndStoresWhatWasTyped)
{
    KeyedList list;
    FillList(list, 1);
    // A4 does not begin with a number and so gives no width. 450 is read as a width but is too
    // small. 1900 is accepted as paper, and then a left margin of 999 leaves too little of it.
    const struct
    {
        const char* paper;
        const char* left;
        const char* message;
    } refusals[] = {
        {"A4", "200", "未录入有效的纸张宽度！"},
        {"450 x 2970", "200", "纸张太小！"},
        {"1900 x 2970", "999", "纸张宽度无法与纸边距匹配！"},
    };
    for (const auto& r : refusals) {
        CScriptedPrompt prompt;
        prompt.ExpectMessage(QString::fromUtf8(r.message), IDOK, MB_ICONERROR);
        // Must be set up before PageSetup, which does not return until the dialog closes; the
        // function runs while the dialog is open.
        KxTest::WhenModalShown([&](QWidget* w) {
            auto* dlg = qobject_cast<CListPageSetupDlg*>(w);
            ASSERT_TRUE(dlg);
            dlg->Item<QComboBox>(1019)->setEditText(QString::fromUtf8(r.paper));
            dlg->Item<QLineEdit>(1023)->setText(QString::fromUtf8(r.left));
            dlg->Item<QLineEdit>(1026)->setText(QStringLiteral("999"));
            KxTest::ClickControl(dlg, 1027);
            KxTest::Pump();
            // A refused entry keeps the dialog open for correction. The reject that follows is
            // what lets PageSetup return, with false.
            EXPECT_TRUE(dlg->isVisible()) << r.paper;
            dlg->reject();
        });
        EXPECT_FALSE(KxListPrinter()->PageSetup(&list));
        // Checked in each pass, so a message that never came is tied to the paper that should have
        // raised it.
        prompt.Verify();
    }
    EXPECT_EQ(Rows(QStringLiteral("SYSPRTCS"), QStringLiteral("Where Cs=9002")), 0);

    KxTest::WhenModalShown([&](QWidget* w) {
        auto* dlg = qobject_cast<CListPageSetupDlg*>(w);
        ASSERT_TRUE(dlg);
        EXPECT_EQ(dlg->Item<QComboBox>(1019)->currentText(), QStringLiteral("2100 x 2970 A4纸"));
        EXPECT_EQ(dlg->Item<QLineEdit>(1015)->text(), QStringLiteral("凭证清单"));
        // Index 6 is the same entry that KxPaperText reports for 1840 x 2600, 16开.
        dlg->Item<QComboBox>(1019)->setCurrentIndex(6);
        // A real click, so the dialog reacts as it does for a user; 1035 is the landscape button,
        // as the loaded record shows.
        QTest::mouseClick(dlg->Item<QRadioButton>(1035), Qt::LeftButton);
        KxTest::SaveScreenshot(dlg, QStringLiteral("list-page-setup"));
        KxTest::ClickControl(dlg, 1027);
    });
    ASSERT_TRUE(KxListPrinter()->PageSetup(&list));
    CListPrintSettings back;
    back.Number = 4242;
    ASSERT_TRUE(back.Load(Db(), GetCurrentPrinterName()));
    EXPECT_EQ(back.Landscape, 1);
    EXPECT_EQ(back.PaperWidth, 2600); // turned on loading
    EXPECT_EQ(back.PaperLength, 1840);
    EXPECT_EQ(back.Texts[0], QStringLiteral("凭证清单"));

    // Reopened, the dialog shows the paper as entered and the orientation.
    KxTest::WhenModalShown([&](QWidget* w) {
        auto* dlg = qobject_cast<CListPageSetupDlg*>(w);
        ASSERT_TRUE(dlg);
        // The sides are back in the order entered, although Load hands them over swapped for
        // landscape.
        EXPECT_EQ(dlg->Item<QComboBox>(1019)->currentText(), QStringLiteral("1840 x 2600 16开"));
        EXPECT_TRUE(dlg->Item<QRadioButton>(1035)->isChecked());
        dlg->reject();
    });
    EXPECT_FALSE(KxListPrinter()->PageSetup(&list));
}

// Runs the ListPrintTest cases on each back end; the macro and paper text cases above are plain
// functions and run once.
KX_INSTANTIATE_BACKENDS(ListPrintTest);

} // namespace
