// Payslips (template 172) offscreen and printed to PDF: the open step asks again while the
// choice has no rows, the values follow the style's items (a text item as text, an employee
// with rows only outside the style gets empty values), 7 items at 3 pairs a line make three
// lines, ten payslips at 2 across and 3 down make two pages, a paper too small prints
// nothing, and keys change nothing.

#include "PayrollFixture.h"

#include "FormDefinition.h"
#include "FormViewKeys.h"
#include "GzSheetDoc.h"
#include "GzSheetView.h"
#include "PrintTestSupport.h"
#include "SystemTables.h"
#include "UiTestSupport.h"

#include <QPrinter>
#include <QTest>

#include <cmath>

// Builds a month of payslips for ten employees and checks them in the document, in the view and in
// the printed PDF. Open creates the document, loads style 1 and shows the view; SetPaper then
// measures a real payslip and sizes the paper from it, so the expected page counts do not depend
// on the fonts installed. SetPaper needs the view, so Open has to come first.
class GzSheetViewTest : public PayrollTest
{
protected:
    void SetUp() override
    {
        PayrollTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(CSystemTables::CreateTables(Db()));
        ASSERT_TRUE(CreateFormTables(Db()));
        StoreItem(Item("01", "基本工资", 10));
        StoreItem(Item("02", "奖金", 10));
        StoreItem(Item("03", "补贴", 10));
        StoreItem(Item("04", "扣款", 20));
        StoreItem(Item("05", "备注", 10, 1));
        StoreItem(Item("30", "应发合计", 30));
        StoreItem(Item("70", "实发合计", 70));
        // Item 08 exists but is left out of style 1 below, which gives employee 10 a row that no
        // payslip line shows.
        StoreItem(Item("08", "福利", 10));
        StoreStyle("1", "01;02;03;04;05;30;70");
        for (int e = 1; e <= 10; ++e) {
            // Pads the number to two digits, 1 to "01", so that the codes sort as text in the same
            // order as the numbers.
            const QByteArray code = QByteArray::number(e).rightJustified(2, '0');
            StoreEmployee(code.constData());
            if (e == 10) {
                Put("200503", "10", "08", 77, "", "1");
                continue;
            }
            // The amount carries the employee's number, 1001 for 01 and 1009 for 09, so a value on
            // the wrong payslip would show.
            Put("200503", code.constData(), "01", 1000 + e, "", "1");
            Put("200503", code.constData(), "04", 50, "", "1");
        }
        Put("200503", "01", "05", 0, "", "1", "", "", "病假");
        // The same employee, month and item again, but under style 2. If the styles were mixed,
        // the 1001 expected for employee 01 would come out differently.
        Put("200503", "01", "01", 500, "", "2");
    }
    void TearDown() override
    {
        // The view works on the document and the document holds the database, so they are released
        // in that order, before the base closes down.
        view.reset();
        doc.reset();
        PayrollTest::TearDown();
    }
    void Open(int repeat = 3)
    {
        // The database and template are set before InitDocument, and the style's items and the
        // repeat count before AcceptSelection. The repeat count is the number of item and amount
        // pairs on a line.
        doc = std::make_unique<CGzSheetDoc>();
        doc->m_pDb = Db();
        doc->m_nTemplate = 172;
        doc->InitDocument();
        QString error;
        ASSERT_TRUE(doc->m_xmc.LoadStyleItems(Db(), false, QStringLiteral("1"), &error));
        doc->m_nRepeat = repeat;
        doc->AcceptSelection(QStringLiteral("2005"), QStringLiteral("03"), QStringLiteral("03"), false);
        view = std::make_unique<CGzSheetView>();
        ASSERT_TRUE(KxTest::ShowFormDocument(*doc, *view, 900, 600));
    }
    // The printable size of one payslip in tenths of a millimetre on the PDF printer.
    QSize SlipTenths()
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        const double scale = KxPixelsPerTenthMm(printer.logicalDpiX());
        // The view's printer scales are set here because the grid is then computed for the
        // printer. Dividing by the same scale turns pixels back into tenths of a millimetre,
        // rounded up: 1001 pixels at a scale of 4 would give 251, so the paper is never cut short.
        view->m_dPrinterScaleX = view->m_dPrinterScaleY = scale;
        view->m_dPrinterFontScale = printer.logicalDpiY() * 0.01;
        const CGzSlipGrid grid = view->ComputeGrid(true, &printer);
        return QSize(int(std::ceil(grid.slip.width() / scale)), int(std::ceil(grid.slip.height() / scale)));
    }
    // A paper of margins 10 mm holding `across` × `down` payslips with half a payslip to spare.
    void SetPaper(double across, double down)
    {
        const QSize slip = SlipTenths();
        CPrintSettings& s = view->m_settings;
        // The margins are 100 tenths each, hence the 200 added to both sizes. With a payslip 900
        // wide, 2.5 across gives 2450: the 2250 between the margins hold two payslips and leave
        // 450 over.
        s.PageLeft = s.PageTop = s.PageRight = s.PageBottom = 100;
        s.PageWidth = 200 + int(slip.width() * across);
        s.PageLength = 200 + int(slip.height() * down);
        s.Portrait = 1;
        // The grid does not follow the settings by itself here; it is laid out again for the new
        // paper before a test reads it.
        view->UpdateSlipLayout();
    }

    // Members are destroyed in reverse order, so the view declared after the document also goes
    // first without TearDown.
    std::unique_ptr<CGzSheetDoc> doc;
    std::unique_ptr<CGzSheetView> view;
};

TEST_P(GzSheetViewTest, OpeningAsksAgainUntilTheChoiceHasRows)
{
    int asked = 0;
    const QStringList months = {QStringLiteral("04"), QStringLiteral("03")};
    // The runner stands in for the dialog and is shared by all documents. It refers to locals of
    // this test, so the previous one is put back at the end.
    const auto previous = CGzDoc::SetOpenDialogRunner([&](CGzDoc* d) {
        // Once both months are used up the runner answers as cancelled, so a document that kept
        // asking would still come to an end.
        if (asked >= months.size())
            return false;
        QString error;
        d->m_xmc.LoadStyleItems(Db(), false, QStringLiteral("1"), &error);
        d->AcceptSelection(QStringLiteral("2005"), months[asked], months[asked], false);
        ++asked;
        return true;
    });
    CGzSheetDoc sheet;
    sheet.m_pDb = Db();
    sheet.m_nTemplate = 172;
    sheet.InitDocument();
    Prompt().ExpectMessage(QStringLiteral("没有适合条件的工资数据！"), IDOK, MB_ICONHAND);
    EXPECT_TRUE(sheet.CanOpen(0));
    EXPECT_EQ(asked, 2);
    // All ten count, including employee 10, whose only row is for an item outside the style.
    EXPECT_EQ(sheet.m_employees.GetSize(), 10);

    // Cancelled after a month without rows: not opened.
    asked = 0;
    const QStringList april = {QStringLiteral("04")};
    CGzDoc::SetOpenDialogRunner([&](CGzDoc* d) {
        // The first call sees 0 and accepts April; the second sees 1 and cancels.
        if (asked++ > 0)
            return false;
        d->AcceptSelection(QStringLiteral("2005"), april[0], april[0], false);
        return true;
    });
    Prompt().ExpectMessage(QStringLiteral("没有适合条件的工资数据！"), IDOK, MB_ICONHAND);
    EXPECT_FALSE(sheet.CanOpen(0));
    CGzDoc::SetOpenDialogRunner(previous);
}

TEST_P(GzSheetViewTest, ValuesFollowTheStylesItems)
{
    Open();
    ASSERT_EQ(doc->m_slipItems.size(), 7);
    EXPECT_EQ(doc->m_slipItems[4].NameValue(), QStringLiteral("备注"));
    // Seven items at three pairs a line need two full lines and a third holding one item.
    EXPECT_EQ(doc->LinesPerSlip(), 3);
    EXPECT_EQ(doc->m_def.nTopNum, 1);
    EXPECT_EQ(doc->m_itemColumn.nWidth, 8);
    EXPECT_EQ(doc->m_amountColumn.nWidth, 6);
    ASSERT_EQ(doc->m_slips.size(), 10);
    const CGzSlip& first = doc->m_slips[0];
    EXPECT_EQ(first.code, QStringLiteral("01"));
    // Only style 1's rows: the 500 of style 2 stays out; the text item is text.
    EXPECT_EQ(first.values.join(u'|'), QStringLiteral("1001|||50|病假||"));
    // Six separators mean seven empty values: the payslip keeps a place for each item of the style
    // even when it has no amount.
    EXPECT_EQ(doc->m_slips[9].values.join(u'|'), QStringLiteral("||||||")) << "rows only outside the style";
    EXPECT_EQ(doc->SlipTitle(), QStringLiteral("2005年03月工资单"));
}

TEST_P(GzSheetViewTest, TenPayslipsTwoAcrossThreeDownPrintOnTwoPages)
{
    Open();
    SetPaper(2.5, 3.5);
    EXPECT_EQ(view->m_nPage, 0);
    KxTest::SaveScreenshot(view.get(), QStringLiteral("GzSheetView"));

    CTestPrintSeam seam(QStringLiteral("payslips.pdf"));
    ASSERT_TRUE(view->PrintSlips(ID_FILE_PRINT));
    EXPECT_EQ(seam.dialogs, 1);
    EXPECT_EQ(seam.lastMax, 2);
    ASSERT_EQ(ReadPdfInfo(seam.File()).pages, 2);
    const QList<PdfWord> words = ReadPdfWords(seam.File());
    const QString title = QStringLiteral("2005年03月工资单");
    // Each payslip prints its title once, so counting titles counts payslips: two across by three
    // down fill page 1 with six, and four are left for page 2.
    EXPECT_EQ(PageText(words, 1).count(title), 6) << PageText(words, 1).toStdString();
    EXPECT_EQ(PageText(words, 2).count(title), 4) << PageText(words, 2).toStdString();
    EXPECT_TRUE(PageText(words, 2).contains(QStringLiteral("代码：10"))) << PageText(words, 2).toStdString();
    EXPECT_TRUE(PageText(words, 1).contains(QStringLiteral("姓名：员工01")));

    // Seven items at three pairs a line: three lines under the column heading line.
    const PdfWord* heading = FindWord(words, QStringLiteral("项目"), 1);
    ASSERT_TRUE(heading);
    double lines[3] = {};
    const char* byLine[3][3] = {{"基本工资", "奖金", "补贴"}, {"扣款", "备注", "应发合计"}, {"实发合计", nullptr, nullptr}};
    for (int l = 0; l < 3; ++l) {
        const PdfWord* lead = FindWord(words, QString::fromUtf8(byLine[l][0]), 1);
        ASSERT_TRUE(lead) << byLine[l][0];
        lines[l] = lead->yMin;
        // The null entries end the last line after its single item. Words belong to one line when
        // their tops differ by no more than 1.0.
        for (int i = 1; i < 3 && byLine[l][i]; ++i) {
            const PdfWord* w = FindWord(words, QString::fromUtf8(byLine[l][i]), 1);
            ASSERT_TRUE(w) << byLine[l][i];
            EXPECT_NEAR(w->yMin, lead->yMin, 1.0) << byLine[l][i];
            EXPECT_GT(w->xMin, lead->xMin) << byLine[l][i];
        }
    }
    EXPECT_LT(heading->yMin, lines[0]);
    EXPECT_LT(lines[0], lines[1]);
    EXPECT_LT(lines[1], lines[2]);
    EXPECT_TRUE(FindWord(words, QStringLiteral("1001"), 1));
    EXPECT_TRUE(FindWord(words, QStringLiteral("病假"), 1));
}

TEST_P(GzSheetViewTest, PagesTurnWithinTheirRangeAndKeysChangeNothing)
{
    Open();
    SetPaper(2.5, 3.5);
    // At least two pages are needed, because the test steps back from the last one.
    ASSERT_GT(view->m_grid.nPages, 1);
    EXPECT_FALSE(view->IsCommandEnabled(43012));
    // The loop ends only when the command is disabled, so it also proves that the last page
    // disables it.
    while (view->IsCommandEnabled(43013))
        EXPECT_TRUE(view->OnCommand(43013));
    EXPECT_EQ(view->m_nPage, view->m_grid.nPages - 1);
    EXPECT_TRUE(view->OnCommand(43013));
    EXPECT_EQ(view->m_nPage, view->m_grid.nPages - 1) << "no page after the last";
    EXPECT_TRUE(view->OnCommand(43012));
    EXPECT_EQ(view->m_nPage, view->m_grid.nPages - 2);

    const QList<CGzSlip> before = doc->m_slips;
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(60, 60));
    QTest::keyClicks(view.get(), QStringLiteral("123"));
    QTest::keyClick(view.get(), Qt::Key_Delete);
    QTest::keyClick(view.get(), Qt::Key_V, Qt::ControlModifier);
    for (int command : {57637, 57635, 43007, 57643})
        EXPECT_FALSE(view->IsCommandEnabled(command)) << command;
    // Even when disabled, the command is reported as handled, and the comparison below shows that
    // it altered no value.
    EXPECT_TRUE(view->OnCommand(57637));
    KxTest::Pump();
    ASSERT_EQ(doc->m_slips.size(), before.size());
    for (int i = 0; i < before.size(); ++i)
        EXPECT_EQ(doc->m_slips[i].values, before[i].values);
    EXPECT_FALSE(view->IsModified());
}

TEST_P(GzSheetViewTest, APaperTooSmallPrintsNothing)
{
    Open();
    // Half a payslip across gives no column at all, so the room for three rows does not help and
    // the grid has no pages.
    SetPaper(0.5, 3.5);
    EXPECT_EQ(view->m_grid.nPages, 0);
    CTestPrintSeam seam(QStringLiteral("payslips_small.pdf"));
    Prompt().ExpectMessage(QStringLiteral("纸张太小，或无打印内容！"), IDOK, MB_ICONHAND);
    EXPECT_FALSE(view->PrintSlips(ID_FILE_PRINT_DIRECT));
    EXPECT_EQ(seam.dialogs, 0);
    // The refusal comes before any output, so not even an empty file is left behind.
    EXPECT_FALSE(QFile::exists(seam.File()));
}

KX_INSTANTIATE_BACKENDS(GzSheetViewTest);
