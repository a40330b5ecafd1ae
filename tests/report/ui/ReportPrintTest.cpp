// Report printing: the page grid with fixed bands, breaks and the two special modes, the page
// set-up check, and a sheet printed into a PDF and read back.

#include "PrintTestSupport.h"
#include "KxbbDoc.h"
#include "ReportFixture.h"
#include "ReportPagination.h"
#include "ReportPageSetupDlg.h"
#include "ReportPrintJob.h"
#include "ScriptedPrompt.h"
#include "UiTestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QImage>
#include <QListWidget>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace {

// A sheet of `rows` × `cols` cells of the given sizes, fixed counts (left, top, right, bottom).
void Shape(CKxbbDoc& doc, const QList<int>& widths, const QList<int>& heights, KxIntRect fixed)
{
    doc.sheet.nColNum = int(widths.size());
    doc.sheet.nRowNum = int(heights.size());
    doc.sheet.ResizeArrays();
    doc.sheet.arrColWidth = widths;
    doc.sheet.arrRowHeight = heights;
    doc.sheet.rectStatic = fixed;
    doc.sheet.rectBound = {200, 250, 200, 200};
    doc.sheet.sizePaper = {2100, 2970};
    doc.sheet.nLpFact = 100;
}

TEST(ReportPagination, BodySpaceOfAnA4PageAtEachScale)
{
    CKxbbDoc doc;
    Shape(doc, {100, 300, 300, 50}, {80, 70, 100, 100, 60}, {1, 2, 1, 1});
    KxIntPair size;
    ASSERT_TRUE(doc.GetPrintableBodySize(100, size));
    EXPECT_EQ(size.a, 1700 - 150);
    EXPECT_EQ(size.b, 2520 - 210);
    ASSERT_TRUE(doc.GetPrintableBodySize(50, size));
    EXPECT_EQ(size.a, 3400 - 150);
    ASSERT_TRUE(doc.GetPrintableBodySize(200, size));
    EXPECT_EQ(size.b, 1260 - 210);
    // Fixed parts that take the whole page leave no body space and no pages.
    doc.sheet.arrColWidth[0] = 1700;
    EXPECT_FALSE(doc.GetPrintableBodySize(100, size));
    EXPECT_EQ(doc.CountPages(100), (KxIntPair{0, 0}));
    // A sheet all fixed has no body.
    Shape(doc, {100, 100}, {100, 100}, {1, 1, 1, 1});
    EXPECT_FALSE(doc.GetPrintableBodySize(100, size));
}

TEST(ReportPagination, PageEndsAcrossAndDown)
{
    // No fixed parts: the body space is the page inside its margins, 1700 across.
    struct Case
    {
        const char* what;
        QList<int> widths;
        QList<int> breaks;
        int pages;
        QList<int> ends; // end column of each page
    } cases[] = {
        {"fits", {500, 500, 500}, {}, 1, {3}},
        {"the next column would exactly fill the space", {500, 500, 700, 100}, {}, 2, {2, 4}},
        {"a column as wide as the space has a page of its own", {100, 1700, 100}, {}, 3, {1, 2, 3}},
        {"a last column wider than the space adds no page", {100, 2000}, {}, 2, {1, 2}},
        {"a break on column 1 ends the page after column 2", {100, 100, 100, 100, 100}, {1}, 2, {3, 5}},
        {"a break on the last but one column adds no page", {100, 100, 100}, {1}, 1, {3}},
    };
    for (const Case& c : cases) {
        CKxbbDoc doc;
        Shape(doc, c.widths, {100}, {0, 0, 0, 0});
        doc.sheet.arrColBreak = c.breaks;
        EXPECT_EQ(doc.CountPages(100), (KxIntPair{c.pages, 1})) << c.what;
        for (int p = 0; p < c.pages; ++p)
            EXPECT_EQ(doc.GetPageRange(p, 0).right, c.ends.at(p)) << c.what << " page " << p;
    }
    // A row break on row 5 (list entry "6") ends the page after row 6 (entry "7").
    CKxbbDoc doc;
    Shape(doc, {100}, QList<int>(12, 100), {0, 0, 0, 0});
    doc.sheet.arrRowBreak = {5};
    EXPECT_EQ(doc.CountPages(100), (KxIntPair{1, 2}));
    const KxIntRect first = doc.GetPageRange(0, 0);
    EXPECT_EQ(first.top, 0);
    EXPECT_EQ(first.bottom, 7);
    EXPECT_EQ(doc.GetPageRange(0, 1).top, 7);
    // Row by row the break is ignored, and each row carries the fixed rows' height.
    doc.bPrintByRow = 1;
    EXPECT_EQ(doc.CountPages(100), (KxIntPair{1, 1}));
}

TEST(ReportPagination, PageOrderAndBandsOfOnePage)
{
    CKxbbDoc doc;
    Shape(doc, {100, 800, 700, 800, 50}, {100, 100, 1000, 1000, 1000, 60}, {1, 2, 1, 1});
    const KxIntPair grid = doc.CountPages(100);
    ASSERT_EQ(grid, (KxIntPair{2, 2}));
    const KxIntRect range{0, 0, 1, 1};
    // Down first, also with the landscape bit alone; across first with bit 0.
    for (int flags : {0, 2}) {
        doc.sheet.bIsRowFirst = flags;
        EXPECT_EQ(GetReportPageCell(doc.sheet, range, 2), (KxIntPair{0, 1})) << flags;
        EXPECT_EQ(GetReportPageCell(doc.sheet, range, 3), (KxIntPair{1, 0})) << flags;
    }
    doc.sheet.bIsRowFirst = 1;
    EXPECT_EQ(GetReportPageCell(doc.sheet, range, 2), (KxIntPair{1, 0}));

    // Page (1, 1): fixed bands around the body piece; scale 1 pixel per tenth of a millimetre.
    const QList<KxReportPrintBlock> blocks = ComposeReportPage(doc, 1.0, 1.0, QRect(10, 20, 1700, 2520), 1, 1);
    ASSERT_EQ(blocks.size(), 9);
    const KxReportPrintBlock& body = blocks[4];
    EXPECT_EQ(body.col0, 3);
    EXPECT_EQ(body.col1, 4);
    EXPECT_EQ(body.row0, 4);
    EXPECT_EQ(body.row1, 5);
    EXPECT_EQ(body.x, 10 + 100);
    EXPECT_EQ(body.y, 20 + 200);
    EXPECT_FALSE(body.closeRight);
    EXPECT_FALSE(body.closeBottom);
    const KxReportPrintBlock& corner = blocks[8];
    EXPECT_EQ(corner.col0, 4);
    EXPECT_EQ(corner.x, 10 + 100 + 800);
    EXPECT_EQ(corner.y, 20 + 200 + 1000);
    EXPECT_TRUE(corner.closeRight);
    EXPECT_TRUE(corner.closeBottom);

    // Without fixed parts the body block closes its own right and bottom edges.
    Shape(doc, {100, 100}, {100, 100}, {0, 0, 0, 0});
    const QList<KxReportPrintBlock> alone = ComposeReportPage(doc, 1.0, 1.0, QRect(0, 0, 1700, 2520), 0, 0);
    ASSERT_EQ(alone.size(), 1);
    EXPECT_TRUE(alone[0].closeRight);
    EXPECT_TRUE(alone[0].closeBottom);
}

TEST(ReportPagination, RowByRowPrintsStackedCopiesWithTheFixedRows)
{
    CKxbbDoc doc;
    Shape(doc, {100, 200}, {30, 40, 50, 60, 70}, {0, 1, 0, 1});
    doc.bPrintByRow = 1;
    const QList<KxReportPrintBlock> blocks = ComposeReportPage(doc, 1.0, 1.0, QRect(0, 0, 1700, 2520), 0, 0);
    // Three body rows, each with its top and bottom fixed rows, in the one column band.
    ASSERT_EQ(blocks.size(), 9);
    const int ys[] = {0, 30, 70, 140, 170, 220, 290, 320, 380};
    const int rows[] = {0, 1, 4, 0, 2, 4, 0, 3, 4};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(blocks[i].y, ys[i]) << i;
        EXPECT_EQ(blocks[i].row0, rows[i]) << i;
        EXPECT_EQ(blocks[i].x, 0);
    }
}

TEST(ReportPagination, ALandscapePageIsShownAndStoredTurned)
{
    CKxbbDoc doc;
    Shape(doc, {1000, 1000, 1000}, {100}, {0, 0, 0, 0});
    doc.sheet.sizePaper = {2970, 2100};
    doc.sheet.bIsRowFirst = 2;
    // Pagination uses the long side across: 2570 inside the margins holds two of the three
    // columns.
    EXPECT_EQ(doc.CountPages(100), (KxIntPair{2, 1}));
    KxReportPageSetup setup = GetReportPageSetup(doc);
    EXPECT_TRUE(setup.landscape);
    EXPECT_FALSE(setup.columnsFirst);
    EXPECT_EQ(setup.paperWidth, 2100);
    EXPECT_EQ(setup.paperHeight, 2970);
    const int changes = doc.ChangeCount(8);
    setup.columnsFirst = true;
    setup.scale = 50;
    ApplyReportPageSetup(doc, setup);
    EXPECT_EQ(doc.sheet.bIsRowFirst, 3);
    EXPECT_EQ(doc.sheet.sizePaper, (KxIntPair{2970, 2100}));
    EXPECT_EQ(doc.ChangeCount(8), changes + 1);
    EXPECT_EQ(doc.CountPages(50), (KxIntPair{1, 1}));
    setup.landscape = false;
    ApplyReportPageSetup(doc, setup);
    EXPECT_EQ(doc.sheet.sizePaper, (KxIntPair{2100, 2970}));
}

TEST(ReportPagination, PageSetupCheckNamesTheFirstFailingRuleAndItsControl)
{
    auto setup = [] {
        KxReportPageSetup s;
        s.rows = 10;
        s.cols = 6;
        return s;
    };
    struct Case
    {
        std::function<void(KxReportPageSetup&)> change;
        const char* message;
        int control;
    } cases[] = {
        {[](KxReportPageSetup& s) { s.paperWidth = 0; }, "纸张宽度不合理！", 1005},
        {[](KxReportPageSetup& s) { s.paperHeight = -1; }, "纸张长度不合理！", 1007},
        {[](KxReportPageSetup& s) { s.margins[1] = -1; }, "页面上边距不合理！", 1008},
        {[](KxReportPageSetup& s) { s.margins[3] = -1; }, "页面下边距不合理！", 1009},
        {[](KxReportPageSetup& s) { s.margins[0] = -1; }, "页面左边距不合理！", 1010},
        {[](KxReportPageSetup& s) { s.margins[2] = -1; }, "页面右边距不合理！", 1011},
        {[](KxReportPageSetup& s) { s.margins[0] = 2000; }, "纸张宽、页面左边距、右边距三个数字互相矛盾！", 1005},
        {[](KxReportPageSetup& s) { s.margins[3] = 2800; }, "纸张长、页面上边距、下边距三个数字互相矛盾！", 1007},
        {[](KxReportPageSetup& s) { s.fixed[1] = 11; }, "上边固定行数不合理！", 1017},
        {[](KxReportPageSetup& s) { s.fixed[3] = -1; }, "下边固定行数不合理！", 1018},
        {[](KxReportPageSetup& s) { s.fixed[1] = s.fixed[3] = 6; }, "上边固定行数、下边固定行数、总行数三个数字互相矛盾！", 1017},
        {[](KxReportPageSetup& s) { s.fixed[0] = 7; }, "左边固定栏数不合理！", 1019},
        {[](KxReportPageSetup& s) { s.fixed[2] = -1; }, "右边固定栏数不合理！", 1020},
        {[](KxReportPageSetup& s) { s.fixed[0] = s.fixed[2] = 4; }, "左边固定栏数、右边固定栏数、总栏数三个数字互相矛盾！", 1019},
        {[](KxReportPageSetup& s) { s.rowBreaks = {5, 4}; }, "行分页线不能连续！", 1032},
        {[](KxReportPageSetup& s) { s.colBreaks = {2, 3}; }, "栏分页线不能连续！", 1033},
        {[](KxReportPageSetup& s) { s.rowBreaks = {1}; }, "上边固定参照行不能选为行分页线！", 1032},
        {[](KxReportPageSetup& s) { s.rowBreaks = {9}; }, "下边固定参照行不能选为行分页线！", 1032},
        {[](KxReportPageSetup& s) { s.colBreaks = {0}; }, "左边固定参照栏不能选为栏分页线！", 1033},
        {[](KxReportPageSetup& s) { s.colBreaks = {5}; }, "右边固定参照栏不能选为栏分页线！", 1033},
    };
    QString message;
    int control = 0;
    KxReportPageSetup good = setup();
    good.rowBreaks = {3, 5};
    good.colBreaks = {2};
    EXPECT_TRUE(CheckReportPageSetup(good, message, control));
    for (const Case& c : cases) {
        KxReportPageSetup s = setup();
        c.change(s);
        message.clear();
        EXPECT_FALSE(CheckReportPageSetup(s, message, control)) << c.message;
        EXPECT_EQ(message, QString::fromUtf8(c.message));
        EXPECT_EQ(control, c.control) << c.message;
    }
}

class ReportPrintTest : public ReportDbTest
{
};

TEST_P(ReportPrintTest, PagesRepeatTheFixedRowsAndNumberThemselves)
{
    CKxbbDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    doc.InsertRowsCols(0, 0, 2, 6);
    Shape(doc, {600, 600}, {100, 1000, 1000, 1000, 1000, 100}, {0, 1, 0, 1});
    for (KxIntPair& c : doc.sheet.arrLineColor)
        c = {0, 0};
    doc.SetCellText(0, 0, QStringLiteral("标题"));
    for (int r = 1; r <= 4; ++r)
        doc.SetCellText(0, r, QStringLiteral("行%1").arg(r));
    // Page marks: byte 20 the page number, byte 21 the page count.
    doc.SetCellText(1, 5, QStringLiteral("第\x14页共\x15页"));

    CReportPrintJob job(doc);
    CTestPrintSeam seam(QStringLiteral("report.pdf"));
    ASSERT_TRUE(job.PrintPages(ID_FILE_PRINT_DIRECT));
    const PdfFacts facts = ReadPdfInfo(seam.File());
    ASSERT_EQ(facts.pages, 2);
    EXPECT_NEAR(facts.size.width(), 595.3, 0.6);
    const QList<PdfWord> words = ReadPdfWords(seam.File());
    for (int page : {1, 2}) {
        const PdfWord* title = FindWord(words, QStringLiteral("标题"), page);
        ASSERT_TRUE(title) << page;
        // The body starts at the 20 mm margin from the paper's edge, the text 5 pen units in.
        EXPECT_NEAR(title->xMin, 200 * kPointsPerTenthMm, 3 * kPointsPerTenthMm * 5);
        EXPECT_NEAR(title->yMin, 250 * kPointsPerTenthMm, 10 * kPointsPerTenthMm * 5);
        EXPECT_TRUE(PageText(words, page).contains(QStringLiteral("第%1页共2页").arg(page))) << PageText(words, page).toStdString();
    }
    EXPECT_TRUE(FindWord(words, QStringLiteral("行1"), 1));
    EXPECT_TRUE(FindWord(words, QStringLiteral("行3"), 2));
    EXPECT_FALSE(FindWord(words, QStringLiteral("行3"), 1));

    // Landscape: the printer gets the paper as it lies and turns it.
    doc.sheet.sizePaper = {2970, 2100};
    doc.sheet.bIsRowFirst = 2;
    CTestPrintSeam across(QStringLiteral("report_landscape.pdf"));
    ASSERT_TRUE(job.PrintPages(ID_FILE_PRINT_DIRECT));
    const PdfFacts turned = ReadPdfInfo(across.File());
    EXPECT_NEAR(turned.size.width(), 841.9, 0.6);
    EXPECT_NEAR(turned.size.height(), 595.3, 0.6);
    // A sheet without body prints nothing.
    doc.sheet.rectStatic = {2, 0, 0, 0};
    EXPECT_FALSE(job.PrintPages(ID_FILE_PRINT_DIRECT));
}

} // namespace

KX_INSTANTIATE_BACKENDS(ReportPrintTest);

namespace {

// Dialog 731 driven as a user would: a bad margin is refused at its field, the unit switch
// rescales the lengths, and OK stores the page turned with one page set-up change.
TEST(ReportPageSetupDialog, ChecksOnOkAndStoresThePageTurned)
{
    CKxbbDoc doc;
    Shape(doc, {300, 300, 300}, {100, 100, 100, 100}, {1, 1, 0, 1});
    const int changes = doc.ChangeCount(8);
    CScriptedPrompt prompt;
    prompt.ExpectMessage(QStringLiteral("页面左边距不合理！"), IDOK);
    bool checked = false;
    KxTest::WhenModalShown([&](QWidget* dlg) {
        EXPECT_EQ(qobject_cast<QLineEdit*>(KxFindControl(dlg, 1005))->text(), QStringLiteral("210.00"));
        EXPECT_EQ(qobject_cast<QLabel*>(KxFindControl(dlg, 1048))->text(),
                  QStringLiteral("表宽+左右边距=13.0(厘米)"));
        KxTest::TypeInto(dlg, 1010, QStringLiteral("-1"));
        KxTest::ClickControl(dlg, IDOK);
        KxTest::Pump();
        EXPECT_TRUE(dlg->isVisible()) << "the dialog stays open";
        EXPECT_EQ(QApplication::focusWidget(), KxFindControl(dlg, 1010));
        KxTest::ClickControl(dlg, 1035);
        EXPECT_EQ(qobject_cast<QLineEdit*>(KxFindControl(dlg, 1005))->text(), QStringLiteral("21.00"));
        KxTest::TypeInto(dlg, 1010, QStringLiteral("2.5"));
        KxTest::ClickControl(dlg, 1038);
        KxTest::SaveScreenshot(dlg, QStringLiteral("report_page_setup"));
        checked = true;
        KxTest::ClickControl(dlg, IDOK);
    });
    EXPECT_TRUE(RunReportPageSetup(doc, nullptr));
    EXPECT_TRUE(checked);
    prompt.Verify();
    EXPECT_EQ(doc.sheet.rectBound.left, 250);
    EXPECT_EQ(doc.sheet.bIsRowFirst, 2);
    EXPECT_EQ(doc.sheet.sizePaper, (KxIntPair{2970, 2100}));
    EXPECT_EQ(doc.ChangeCount(8), changes + 1);
}

// The spin arrows of dialog 731: lengths step by 0.1 of the shown unit and stop (with a beep,
// the field unchanged) at nought, at 9999 and where the margins would take the whole paper;
// fixed counts stop at nought and where the opposite fixed count leaves no body.
TEST(ReportPageSetupDialog, SpinsStepWithinTheirLimits)
{
    CKxbbDoc doc;
    Shape(doc, {300, 300, 300}, {100, 100, 100, 100}, {1, 1, 0, 1});
    doc.sheet.rectBound = {1000, 0, 1100, 200}; // left and right fill the width exactly
    CReportPageSetupDlg dlg(GetReportPageSetup(doc), doc.sheet.arrColWidth, doc.sheet.arrRowHeight);
    dlg.show();
    KxTest::Pump();
    auto text = [&](int id) { return qobject_cast<QLineEdit*>(KxFindControl(&dlg, id))->text(); };
    auto click = [&](int id, bool up) {
        QWidget* spin = KxFindControl(&dlg, id);
        ASSERT_TRUE(spin);
        const QList<QToolButton*> arrows = spin->findChildren<QToolButton*>();
        ASSERT_EQ(arrows.size(), 2);
        QTest::mouseClick(arrows[up ? 0 : 1], Qt::LeftButton);
        KxTest::Pump(1);
    };
    const struct
    {
        int spin;
        bool up;
        int edit;
        const char* shown;
    } steps[] = {
        {1006, false, 1005, "210.00"}, // width down: the margins already take it all
        {1014, true, 1010, "100.00"},  // left up: likewise
        {1015, false, 1011, "109.90"}, // right down
        {1014, true, 1010, "100.10"},  // the room is taken again
        {1006, false, 1005, "210.00"},
        {1006, true, 1005, "210.10"},
        {1012, false, 1008, "0.00"}, // top at nought
        {1012, true, 1008, "0.10"},
        {1016, false, 1007, "296.90"},
        {1021, true, 1017, "2"}, // four rows, one fixed at the bottom: top stops at three
        {1021, true, 1017, "3"},
        {1021, true, 1017, "3"},
        {1022, false, 1018, "0"},
        {1022, false, 1018, "0"},
        {1024, true, 1020, "1"}, // three columns, one fixed at the left
        {1024, true, 1020, "2"},
        {1024, true, 1020, "2"},
        {1023, false, 1019, "0"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.spin);
        click(s.spin, s.up);
        EXPECT_EQ(text(s.edit), QString::fromLatin1(s.shown));
    }
    // In centimetres a step is a millimetre; 9999 is the top.
    KxTest::ClickControl(&dlg, 1035);
    click(1016, true);
    EXPECT_EQ(text(1007), QStringLiteral("29.79"));
    KxTest::TypeInto(&dlg, 1007, QStringLiteral("9999"));
    click(1016, true);
    EXPECT_EQ(text(1007), QStringLiteral("9999"));
    KxTest::SaveScreenshot(&dlg, QStringLiteral("report_page_setup_spins"));
    dlg.reject();
}

// The rest of dialog 731 as the user sees it: the page preview follows the paper and its
// margins, the order picture follows the order, a margin field left with margins wider than the
// paper keeps the old preview, and Ctrl with an arrow toggles the break under the caret.
TEST(ReportPageSetupDialog, PreviewOrderPictureAndBreakListKeys)
{
    CKxbbDoc doc;
    Shape(doc, {300, 300, 300}, {100, 100, 100, 100}, {1, 1, 0, 1});
    CReportPageSetupDlg dlg(GetReportPageSetup(doc), doc.sheet.arrColWidth, doc.sheet.arrRowHeight);
    dlg.resize(640, 620);
    dlg.show();
    KxTest::Pump();
    // Typed, then left with Tab as the user moves on.
    auto enter = [&](int id, const char* text) {
        KxTest::TypeInto(&dlg, id, QString::fromLatin1(text));
        QTest::keyClick(KxFindControl(&dlg, id), Qt::Key_Tab);
        KxTest::Pump();
    };
    auto* preview = qobject_cast<CReportPagePreview*>(KxFindControl(&dlg, 1043));
    ASSERT_TRUE(preview);
    // A4 upright: taller than wide, in its proportions.
    QRect paper = preview->PaperRect();
    ASSERT_FALSE(paper.isEmpty());
    EXPECT_NEAR(double(paper.height()) / paper.width(), 297.0 / 210.0, 0.02);
    QImage before = preview->grab().toImage();

    auto* picture = dlg.findChild<QLabel*>(QStringLiteral("orderPicture"));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->property("bitmap").toInt(), 410);
    KxTest::ClickControl(&dlg, 1026);
    EXPECT_EQ(picture->property("bitmap").toInt(), 409);
    EXPECT_EQ(picture->pixmap().size(), QSize(71, 47));

    // Wider margins redraw the preview; margins wider than the paper leave it as it was.
    enter(1010, "60");
    QImage wider = preview->grab().toImage();
    EXPECT_NE(wider, before);
    enter(1010, "300");
    EXPECT_EQ(preview->grab().toImage(), wider);

    // Turned: wider than tall.
    enter(1005, "297");
    enter(1007, "210");
    enter(1010, "20");
    paper = preview->PaperRect();
    EXPECT_GT(paper.width(), paper.height());

    auto* rows = qobject_cast<QListWidget*>(KxFindControl(&dlg, 1032));
    ASSERT_TRUE(rows);
    rows->setFocus();
    rows->setCurrentRow(0, QItemSelectionModel::NoUpdate);
    KxTest::Pump();
    QTest::keyClick(rows, Qt::Key_Down, Qt::ControlModifier);
    QTest::keyClick(rows, Qt::Key_Down, Qt::ControlModifier);
    QTest::keyClick(rows, Qt::Key_Up, Qt::ControlModifier);
    QTest::keyClick(rows, Qt::Key_Up, Qt::ControlModifier); // rows 1, 2, 3 on, then row 2 off again
    EXPECT_TRUE(rows->item(0)->isSelected());
    EXPECT_FALSE(rows->item(1)->isSelected());
    EXPECT_TRUE(rows->item(2)->isSelected());
    EXPECT_EQ(rows->currentRow(), 0);
    KxTest::SaveScreenshot(&dlg, QStringLiteral("report_page_setup_preview"));
    dlg.reject();
}

} // namespace
