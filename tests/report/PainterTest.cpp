// The window-free cell painters on an image: what printing relies on.

#include "KxTabState.h"
#include "KxbbDoc.h"
#include "ReportPainter.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// Paints cell borders and text runs of a 3 × 3 sheet without a window and checks the result by
// counting dark pixels or by the text handed back. Each test takes a context from Context, asks
// GetReportCellRect where a cell lies and passes both to the painter. The printing flag also sets
// the pen unit, so the same sheet can be compared on screen and on paper.
class ReportPainting : public ::testing::Test
{
protected:
    void SetUp() override
    {
        doc.OnNewDocument();
        doc.InsertRowsCols(0, 0, 3, 3);
        for (KxIntPair& c : doc.sheet.arrLineColor)
            c = {0, 0};
    }
    KxReportPaintContext Context(bool printing) const
    {
        KxReportPaintContext ctx;
        ctx.doc = &doc;
        ctx.printing = printing;
        ctx.penUnit = printing ? 4 : 1;
        // The last column and row close the table: with three columns, column 2 also draws the
        // line at its right edge.
        ctx.closeCol = doc.sheet.nColNum - 1;
        ctx.closeRow = doc.sheet.nRowNum - 1;
        ctx.origin = QPoint(10, 10);
        ctx.area = QRect(0, 0, 400, 200);
        ctx.page = 7;
        ctx.pages = 9;
        return ctx;
    }
    // How many pixels wide the dark vertical line through row y is near x.
    static int DarkRun(const QImage& img, int x, int y)
    {
        // Looks at 17 pixels, x - 8 to x + 8, enough for the 12-pixel line. Just the left border
        // is guarded, so x + 8 must stay inside the image.
        int n = 0;
        for (int i = x - 8; i <= x + 8; ++i)
            if (i >= 0 && qGray(img.pixel(i, y)) < 100)
                ++n;
        return n;
    }
    CKxbbDoc doc;
};

TEST_F(ReportPainting, AThickLineAlongTheFirstShownColumnIsThinOnScreenAndThickOnPaper)
{
    doc.sheet.arrLineStyle[doc.sheet.VertexIndex(0, 1)].a = 2;
    for (bool printing : {false, true}) {
        QImage img(400, 200, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        const KxReportPaintContext ctx = Context(printing);
        const QRect r = GetReportCellRect(ctx, 0, 1);
        DrawCellBorders(&p, ctx, 0, 1, r, doc.GetCellLayout(0, 1));
        // The painter has to finish before the image's pixels are read.
        p.end();
        const int width = DarkRun(img, r.left(), r.center().y());
        // On paper the thick line is three pen units of 4 pixels, 12 in all; on screen it is cut
        // to 1.
        EXPECT_EQ(width, printing ? 12 : 1) << printing;
    }
}

TEST_F(ReportPainting, InnerLinesOfASpanAreNotDrawnAndEveryInteriorLineOnce)
{
    // B1:C1 spans; the line between them belongs to C1, which does not draw it.
    for (int c = 1; c <= 2; ++c) {
        // Both cells of the span carry the same start (1, 0) and end (2, 0).
        const int n = doc.sheet.CellIndex(c, 0);
        doc.sheet.arrAlign[n] = {6, 0};
        doc.sheet.arrSpanStart[n] = {1, 0};
        doc.sheet.arrSpanEnd[n] = {2, 0};
    }
    QImage img(400, 200, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    const KxReportPaintContext ctx = Context(false);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            DrawCellBorders(&p, ctx, c, r, GetReportCellRect(ctx, c, r), doc.GetCellLayout(c, r));
    p.end();
    const QRect c1 = GetReportCellRect(ctx, 2, 0);
    const QRect c2 = GetReportCellRect(ctx, 2, 1);
    EXPECT_EQ(DarkRun(img, c1.left(), c1.center().y()), 0) << "inside the span";
    EXPECT_EQ(DarkRun(img, c2.left(), c2.center().y()), 1) << "below it";
    const QRect last = GetReportCellRect(ctx, 2, 2);
    // QRect::right() is left + width - 1, so the closing line lies one pixel beyond it.
    EXPECT_EQ(DarkRun(img, last.left() + last.width(), last.center().y()), 1) << "the closing edge";
}

TEST_F(ReportPainting, PageMarksShowNothingOnScreenAndTheNumbersOnPaper)
{
    const QString text = QStringLiteral("p") + QChar(20) + QStringLiteral("/") + QChar(21);
    for (bool printing : {false, true}) {
        QString measured = text;
        // Without a painter the call just measures, but it still replaces the marks in the text
        // passed to it.
        DrawTextRuns(nullptr, Context(printing), 0, 0, nullptr, nullptr, measured);
        EXPECT_EQ(measured, printing ? QStringLiteral("p7/9") : QStringLiteral("p/")) << printing;
    }
    // The column lengths add up truncated one by one.
    EXPECT_EQ(ReportDeviceLength(300, 100, kReportScreenScale), 113);
    // Column 2 starts after two columns of 113: 10 + 113 + 113 = 236.
    EXPECT_EQ(GetCellOrigin(Context(false), 2, 0).x(), 10 + 226);
}

} // namespace
