// The print loop and the printer's paper: page ranges up and down, an open-ended range, Cancel,
// the direct print, the main window disabled while printing, the document name, and papers
// that keep their exact size in the PDF a machine without a printer writes.

#include "KxApp.h"
#include "KxPrinterPage.h"
#include "PrintTestSupport.h"
#include "PrinterPaper.h"
#include "ScriptedPrompt.h"

#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Prints "页N" on page N of `pages`; with `openEnded` it stops itself after page 3.
class CountingJob : public CPrintJobBase
{
public:
    explicit CountingJob(int pages, bool openEnded = false) : m_pages(pages), m_openEnded(openEnded) {}
    bool OnPreparePrinting(KxPrintInfo& info) override
    {
        KxPrinterPage page;
        if (!KxApp().CreatePrinterDC(page))
            return false;
        info.nMaxPage = m_openEnded ? 0xFFFF : m_pages;
        return PreparePrinting(info);
    }
    void OnPrepareDC(QPainter& painter, KxPrintInfo& info) override
    {
        Q_UNUSED(painter);
        if (m_openEnded && info.nCurPage > 3)
            info.bContinuePrinting = false;
    }
    void OnPrint(QPainter& painter, KxPrintInfo& info) override
    {
        QWidget* main = KxApp().GetMainWnd();
        mainEnabledWhilePrinting = main && main->isEnabled();
        painter.setFont(QFont(QStringLiteral("WenQuanYi Zen Hei"), 20));
        painter.drawText(QPoint(400, 800), QStringLiteral("页%1").arg(info.nCurPage));
    }
    bool mainEnabledWhilePrinting = true;

private:
    int m_pages;
    bool m_openEnded;
};

QStringList PageTexts(const QString& file)
{
    QStringList texts;
    const QList<PdfWord> words = ReadPdfWords(file);
    for (int p = 1; p <= ReadPdfInfo(file).pages; ++p)
        texts << PageText(words, p);
    return texts;
}

TEST(PrintLoop, PrintsTheChosenRangeUpOrDownAndStopsWhereTheJobSays)
{
    const struct
    {
        int from, to;
        QStringList pages;
    } cases[] = {
        {2, 4, {"页2", "页3", "页4"}},
        {4, 2, {"页4", "页3", "页2"}},
        {0, 9, {"页1", "页2", "页3", "页4", "页5"}}, // clamped into the job's pages
        {5, 5, {"页5"}},
    };
    for (const auto& c : cases) {
        CTestPrintSeam seam(QStringLiteral("range.pdf"));
        seam.from = c.from > 0 ? c.from : 1;
        seam.to = c.to;
        if (c.from == 0)
            seam.from = -1;
        CountingJob job(5);
        ASSERT_TRUE(job.PrintPages(ID_FILE_PRINT)) << c.from << "-" << c.to;
        EXPECT_EQ(seam.dialogs, 1);
        EXPECT_EQ(seam.lastMax, 5);
        EXPECT_EQ(PageTexts(seam.File()), c.pages) << c.from << "-" << c.to;
    }

    // To page 0xFFFF: until the job clears the continue flag.
    CTestPrintSeam seam(QStringLiteral("open.pdf"));
    CountingJob open(0, true);
    ASSERT_TRUE(open.PrintPages(ID_FILE_PRINT));
    EXPECT_EQ(PageTexts(seam.File()), (QStringList{"页1", "页2", "页3"}));
}

TEST(PrintLoop, CancelPrintsNothingTheDirectPrintAsksNothingAndTheMainWindowComesBack)
{
    QWidget main;
    main.setWindowTitle(QStringLiteral("主窗口"));
    QWidget* previous = KxApp().GetMainWnd();
    KxApp().SetMainWnd(&main);
    {
        CTestPrintSeam seam(QStringLiteral("cancel.pdf"));
        seam.cancel = true;
        CountingJob job(2);
        EXPECT_FALSE(job.PrintPages(ID_FILE_PRINT));
        EXPECT_FALSE(QFile::exists(seam.File()));
        EXPECT_TRUE(job.PrintedPages().isEmpty());
    }
    {
        CTestPrintSeam seam(QStringLiteral("direct.pdf"));
        CountingJob job(2);
        ASSERT_TRUE(job.PrintPages(ID_FILE_PRINT_DIRECT));
        EXPECT_EQ(seam.dialogs, 0);
        EXPECT_EQ(job.PrintedPages(), (QList<int>{1, 2}));
        EXPECT_FALSE(job.mainEnabledWhilePrinting);
        EXPECT_TRUE(main.isEnabled());
    }
    KxApp().SetMainWnd(previous);
}

TEST(PrintLoop, TheDocumentNameIsTheCaptionCutTo31BytesOfWholeCharacters)
{
    EXPECT_EQ(KxPrintDocumentName(QString(40, QLatin1Char('a'))), QString(31, QLatin1Char('a')));
    // Byte 31 would begin a two-byte character: it goes, and 30 bytes stay.
    EXPECT_EQ(KxPrintDocumentName(QString(30, QLatin1Char('a')) + QStringLiteral("账簿")), QString(30, QLatin1Char('a')));
}

TEST(PrinterPaper, PapersKeepTheirSizeAndMarginsBeyondTheBordersAreChecked)
{
    const struct
    {
        int width, length;
        bool landscape;
        double ptWidth, ptLength; // of the PDF page as it lies
    } cases[] = {
        {2100, 2970, false, 595.3, 841.9},
        {2100, 2970, true, 841.9, 595.3},
        {1900, 1016, false, 538.6, 288.0}, // a slip no list holds
        {2095, 2975, false, 595.3, 841.9}, // within 1 mm of A4: A4 itself
    };
    for (const auto& c : cases) {
        KxPrinterPage page;
        page.nPaperWidth = c.width;
        page.nPaperLength = c.length;
        page.bLandscape = c.landscape;
        ASSERT_TRUE(KxApp().CreatePrinterDC(page)) << c.width << "x" << c.length;
        EXPECT_GT(page.nDpiX, 0);
        // The record comes back with the paper as it lies and no unprintable border on a file.
        EXPECT_NEAR(page.nPaperWidth, (c.landscape ? c.length : c.width), 10);
        EXPECT_EQ(page.nLeft, 0);
        CTestPrintSeam seam(QStringLiteral("paper.pdf"));
        CountingJob job(1);
        // The job's own paper request is the default; print through the loop with this paper.
        QPainter painter;
        QPrinter* printer = KxApp().GetPrinter();
        printer->setOutputFileName(seam.File());
        ASSERT_TRUE(painter.begin(printer));
        painter.drawText(QPoint(100, 100), QStringLiteral("x"));
        painter.end();
        const PdfFacts facts = ReadPdfInfo(seam.File());
        EXPECT_NEAR(facts.size.width(), c.ptWidth, 0.6) << c.width << "x" << c.length;
        EXPECT_NEAR(facts.size.height(), c.ptLength, 0.6) << c.width << "x" << c.length;
    }
    EXPECT_EQ(FindListedPaper(GetPaperList(*KxApp().GetPrinter()), 2089, 2970), -1);

    // A margin must be larger than the printer's border; -1 is not checked.
    CScriptedPrompt prompt;
    KxPrinterPage margins;
    margins.nLeft = 0;
    margins.nTop = 100;
    margins.nRight = 100;
    margins.nBottom = 100;
    prompt.ExpectMessage(QStringLiteral("左边距太小！"), IDOK, MB_ICONERROR);
    EXPECT_FALSE(KxApp().CreatePrinterDC(margins));
    KxPrinterPage unchecked;
    EXPECT_TRUE(KxApp().CreatePrinterDC(unchecked));

    // Width and length -1 list the papers.
    KxPrinterPage list;
    list.nPaperWidth = -1;
    list.nPaperLength = -1;
    prompt.ExpectMessage(QStringLiteral("宽×长(mm)\t名称\n210.0×297.0\t"));
    EXPECT_FALSE(KxApp().CreatePrinterDC(list));
}

} // namespace
