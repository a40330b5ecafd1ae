// The geometry of a grid form without a window: bands, rows per page, pages and scroll end,
// column boundaries on the screen and on paper, note cells; and the pure rules of printing
// odd or even pages and of the total rows' ranges and labels.

#include "KxFormLayout.h"

#include <gtest/gtest.h>

namespace {

// Fixed fonts: every region 15 high, "T" 8 wide, any text 8 per character.
class CFixedMetrics : public IKxFormMetrics
{
public:
    int FontHeight(int region) const override { return region == KxRegionTitle ? 20 : 15; }
    int TextWidth(const QString& text, int) const override { return 8 * int(text.size()); }
};

CKxFormLayout Screen(int bodyRows, int pageHeight, QList<int> widths = {4, 4, 4}, int clientWidth = 0)
{
    CKxFormLayout L;
    L.nBodyRows = bodyRows;
    L.nSpacing = 5;
    L.nPageHeight = pageHeight;
    L.widths = widths;
    L.nClientWidth = clientWidth;
    L.Prepare(CFixedMetrics());
    return L;
}

TEST(FormLayout, RowsPerPagePagesAndScrollEnd)
{
    // Fixed part: title 20 + 2 spacings = 30; each body row 15 + 5.
    const struct
    {
        int rows, height, perPage, pages, scrollMax;
    } cases[] = {
        {25, 30 + 200, 10, 3, 15},  // the worked example
        {25, 30 + 219, 10, 3, 15},  // a part row does not count
        {10, 30 + 200, 10, 1, 0},   // exactly one page
        {25, 29, 0, -1, 25},        // no room: no row a page, no page
        {1, 30 + 20, 1, 1, 0},
    };
    for (const auto& c : cases) {
        const CKxFormLayout L = Screen(c.rows, c.height);
        EXPECT_EQ(L.RowsPerPage(), c.perPage) << c.rows << " rows, height " << c.height;
        EXPECT_EQ(L.PageCount(), c.pages) << c.rows << " rows, height " << c.height;
        EXPECT_EQ(L.ScrollMax(), c.scrollMax) << c.rows << " rows, height " << c.height;
    }
}

TEST(FormLayout, BandsAddUpToTheFixedHeight)
{
    CKxFormLayout L;
    L.nHeadLines = 2;
    L.nHeadRows = 2;
    L.nFootRows = 2;
    L.nFootLines = 1;
    L.nBodyRows = 40;
    L.nMarginTop = 7;
    L.nMarginBottom = 9;
    L.nSpacing = 5;
    L.nPageHeight = 600;
    L.widths = {3};
    L.Prepare(CFixedMetrics());
    EXPECT_EQ(L.FootBottom() + L.nMarginBottom, L.FixedHeight() + L.RowsPerPage() * L.Pitch());
    EXPECT_LE(L.FootBottom() + L.nMarginBottom, 600);
    EXPECT_GT(L.FootBottom() + L.nMarginBottom + L.Pitch(), 600);
    // A scrolled body keeps its band: the first visible row starts at the band's top.
    L.nFirstRow = 12;
    EXPECT_EQ(L.RowY(12, QStringLiteral("TEXT")), L.TextTop());
    EXPECT_EQ(L.RowY(0, QStringLiteral("FORMFOOT")), L.TextTop() + L.RowsPerPage() * L.Pitch());
    EXPECT_EQ(L.RowY(0, QStringLiteral("TAIL")), L.RowY(0, QStringLiteral("FOOT")));
    EXPECT_EQ(L.RowY(0, QStringLiteral("NONE")), 0);
}

TEST(FormLayout, TheScreenStretchGivesTheRemainderToTheLastColumn)
{
    // Natural width: strip 8 + 3 × (4 + 1) × 8 = 128.
    const CKxFormLayout wide = Screen(5, 300, {4, 4, 4}, 128 + 10);
    EXPECT_EQ(wide.columnX, QList<int>({8, 8 + 40 + 3, 8 + 80 + 6, 128 + 10}));
    const CKxFormLayout narrow = Screen(5, 300, {4, 4, 4}, 60);
    EXPECT_EQ(narrow.columnX, QList<int>({8, 48, 88, 128}));
    EXPECT_EQ(narrow.PageWidth(), 128);
}

TEST(FormLayout, PrintedColumnsFillTheWidthInWholeCharacters)
{
    const QList<QList<int>> widthSets = {{10, 7, 3}, {1, 1, 1, 1, 1, 1, 1}, {40}, {12, 0, 25, 6}};
    for (const QList<int>& widths : widthSets) {
        for (int page : {800, 1000, 1237}) {
            CKxFormLayout L;
            L.bPrinting = true;
            L.nPageWidth = page;
            L.nPageHeight = 1200;
            L.nMarginLeft = 50;
            L.nMarginRight = 37;
            L.widths = widths;
            L.Prepare(CFixedMetrics());
            ASSERT_EQ(L.columnX.size(), widths.size() + 1);
            EXPECT_EQ(L.columnX.first(), 50 + 8);
            EXPECT_EQ(L.columnX.last(), page - 37) << page;
            for (int i = 0; i + 1 < widths.size(); ++i) {
                EXPECT_EQ((L.columnX[i + 1] - L.columnX[i]) % 8, 0) << page << " column " << i;
                EXPECT_GT(L.columnX[i + 1], L.columnX[i]);
            }
        }
    }
}

TEST(FormLayout, NoteCellsArePlacedInThousandthsOfTheUsableWidth)
{
    CKxFormLayout L;
    L.bPrinting = true;
    L.nPageWidth = 1000;
    L.nPageHeight = 1000;
    L.nMarginLeft = 100;
    L.nMarginRight = 60;
    L.nHeadLines = 1;
    L.headCells = {{{0, 4}, {1000, 2}, {370, 4}}};
    L.widths = {5};
    L.Prepare(CFixedMetrics());
    const QString head = QStringLiteral("HEAD");
    EXPECT_EQ(L.ColumnX(0, head, 0, true), 100);
    EXPECT_EQ(L.ColumnX(1, head, 0, true), 940);
    EXPECT_EQ(L.ColumnX(2, head, 0, true), 100 + 840 * 370 / 1000);
    EXPECT_EQ(L.ColumnX(500, head, 0, false), 100 + 420);
    EXPECT_EQ(L.CellWidth(2, head, 0), 4 * 8);
    EXPECT_EQ(L.CellCount(0, head), 3);
    EXPECT_EQ(L.CellCount(0, QStringLiteral("FORMHEAD")), 0);
}

TEST(FormLayout, OddAndEvenPagesOfARange)
{
    const struct
    {
        int from, to, parity;
        QList<int> printed;
    } cases[] = {
        {1, 5, 1, {1, 3, 5}}, {1, 5, 2, {2, 4}}, {2, 6, 1, {3, 5}},
        {2, 6, 2, {2, 4, 6}}, {1, 5, 0, {1, 2, 3, 4, 5}}, {3, 3, 2, {}},
    };
    for (const auto& c : cases) {
        QList<int> printed;
        for (int current = c.from; current < c.from + 10; ++current) {
            int page = 0;
            if (!KxParityPage(current, c.from, c.to, 1, 9999, c.parity, page))
                break;
            if (c.parity == 0 && page > c.to)
                break;
            printed << page;
        }
        EXPECT_EQ(printed, c.printed) << c.from << ".." << c.to << " parity " << c.parity;
    }
}

TEST(FormLayout, TotalRowRangesPassesAndLabels)
{
    // rows R = 25, rows per page P = 10 unless said.
    const struct
    {
        bool printing;
        int rows, totals, first, flags;
        int passes;
        int start0, end0, end1;
        const char* label0;
        const char* label1;
    } cases[] = {
        {false, 25, 2, 0, 0, 1, 0, 25, 25, "合计", ""},        // the screen: all rows
        {true, 25, 2, 10, 0, 2, 10, 20, 20, "合计", "累计"},  // page 2, two total rows
        {true, 25, 2, 20, 0, 2, 20, 25, 25, "合计", "累计"},  // page 3
        {true, 25, 1, 10, 0, 1, 0, 20, 20, "累计", "累计"},   // one total row: the running total
        {true, 25, 1, 10, 2, 1, 0, 20, 20, "合计", ""},        // m = 2
        {true, 25, 1, 10, 1, 1, 10, 20, 20, "合计", ""},       // m = 1: the page alone
        {true, 8, 2, 0, 0, 1, 0, 8, 8, "合计", ""},            // one page, whatever m
        {true, 8, 1, 0, 1, 1, 0, 8, 8, "合计", ""},
    };
    for (const auto& c : cases) {
        const KxTotalsPlan plan = KxPlanTotals(c.printing, c.rows, c.totals, 10, c.first, c.flags);
        const QString where = QStringLiteral("%1 rows from %2, T %3, m %4").arg(c.rows).arg(c.first).arg(c.totals).arg(c.flags);
        EXPECT_EQ(plan.nPasses, c.passes) << where.toStdString();
        EXPECT_EQ(plan.nStart[0], c.start0) << where.toStdString();
        EXPECT_EQ(plan.nEnd[0], c.end0) << where.toStdString();
        EXPECT_EQ(plan.nEnd[1], c.end1) << where.toStdString();
        EXPECT_EQ(plan.nStart[1], 0);
        EXPECT_EQ(plan.sLabel[0], QString::fromUtf8(c.label0)) << where.toStdString();
        if (plan.bMultiPage) {
            EXPECT_EQ(plan.sLabel[1], QString::fromUtf8(c.label1)) << where.toStdString();
        }
    }
}

} // namespace
