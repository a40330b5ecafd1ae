/*
 * Lays payslips out in a grid on pages and draws them on the screen or the printer. ComputeGrid
 * measures fonts and paper for one device, SlipRect places a payslip, and DrawSlipPage and
 * DrawSlip paint from that grid, so both outputs share the drawing code. The view keeps the
 * screen's grid and current page, while a print job keeps a grid of its own. UpdateSlipLayout must
 * run after a change to the settings or the number of payslips. Input handlers bypass the base
 * view's editing.
 */
#include "GzSheetView.h"

#include "BusyWindow.h"
#include "ColorPickDlg.h"
#include "FormViewPrinting.h"
#include "GzSheetDoc.h"
#include "KxApp.h"
#include "KxPrompt.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>
#include <QScrollBar>

namespace {

// Device units a tenth of a millimetre on the screen.
constexpr double kScreenScaleX = 0.38;
// The two scales differ, so a page of 2100 by 2970 tenths of a millimetre becomes 798 by 905
// units.
constexpr double kScreenScaleY = 0.305;

// The editing commands of the grid views, which payslips do not have.
bool IsEditingCommand(int id)
{
    switch (id) {
    case 57636: case 57640: case 57641: case 57634: case 57642: case 57635: case 57637: case 57643: case 57644:
    case 43007: case 43401: case 43402: case 43403: case 43404: case 43408:
        return true;
    default:
        return false;
    }
}

// Gives the horizontal part only; callers add the vertical one. Any text other than MID or RIGHT
// means left.
Qt::Alignment AlignmentOf(const QString& align)
{
    if (align == QLatin1String("MID"))
        return Qt::AlignHCenter;
    if (align == QLatin1String("RIGHT"))
        return Qt::AlignRight;
    return Qt::AlignLeft;
}

// Prints the view's payslips with a separate grid, so the one used for the screen isn't
// overwritten. The view is borrowed and must outlive the job.
class CGzSlipPrintJob : public CPrintJobBase
{
public:
    explicit CGzSlipPrintJob(CGzSheetView* view) : m_view(view) {}

    bool OnPreparePrinting(KxPrintInfo& info) override
    {
        CBusyWindow busy;
        if (!KxCreatePrinterForSettings(m_view->m_settings))
            return false;
        QPrinter* printer = KxApp().GetPrinter();
        // The scales have to be set before ComputeGrid, which measures margins, page and fonts in
        // printer units. At 600 dpi the font scale is 6.
        m_view->m_dPrinterScaleX = KxPixelsPerTenthMm(printer->logicalDpiX());
        m_view->m_dPrinterScaleY = KxPixelsPerTenthMm(printer->logicalDpiY());
        m_view->m_dPrinterFontScale = printer->logicalDpiY() * 0.01;
        m_grid = m_view->ComputeGrid(true, printer);
        // The page count stays 0 both when there are no payslips and when not even one fits, hence
        // the double message.
        if (m_grid.nPages <= 0) {
            KxError(QStringLiteral("纸张太小，或无打印内容！"));
            return false;
        }
        info.nMinPage = 1;
        info.nMaxPage = m_grid.nPages;
        return PreparePrinting(info);
    }
    void OnPrint(QPainter& painter, KxPrintInfo& info) override
    {
        // Print pages count from 1, DrawSlipPage counts from 0.
        m_view->DrawSlipPage(painter, m_grid, info.nCurPage - 1, true);
    }

    CGzSlipGrid m_grid;

private:
    CGzSheetView* m_view;
};

} // namespace

// Payslips run across first, then down. The free room is shared out between them: three slips of
// 300 in a width of 1000 leave gaps of 50 and start at 0, 350 and 700. A single column or row has
// no gap and sits at the left or top edge.
QRect CGzSlipGrid::SlipRect(int k) const
{
    if (nAcross <= 0 || nDown <= 0)
        return QRect();
    const int column = k % nAcross, row = k / nAcross;
    const int gapX = nAcross > 1 ? (area.width() - nAcross * slip.width()) / (nAcross - 1) : 0;
    const int gapY = nDown > 1 ? (area.height() - nDown * slip.height()) / (nDown - 1) : 0;
    return QRect(area.left() + column * (slip.width() + gapX), area.top() + row * (slip.height() + gapY), slip.width(),
                 slip.height());
}

CGzSheetView::CGzSheetView(QWidget* parent) : CForthView(parent) {}

CGzSheetView::~CGzSheetView() = default;

CGzSheetDoc* CGzSheetView::GetSheetDoc() const
{
    return dynamic_cast<CGzSheetDoc*>(GetKxDoc());
}

void CGzSheetView::OnInitialUpdate()
{
    CForthView::OnInitialUpdate();
    m_bEditable = 0;
    UpdateSlipLayout();
}

// Without a document, or when nothing fits, the result has nPages 0, which callers take as nothing
// to draw.
CGzSlipGrid CGzSheetView::ComputeGrid(bool printing, QPaintDevice* device) const
{
    CGzSlipGrid grid;
    const CGzSheetDoc* doc = GetSheetDoc();
    if (!doc)
        return grid;
    QRect paper;
    if (printing) {
        // This rectangle carries four margins, not an area: x and y are left and top, width and
        // height are right and bottom.
        const QRect margins = GetMargins(true);
        const QSize page = GetPageSize(true);
        paper = QRect(margins.x(), margins.y(), page.width() - margins.x() - margins.width(),
                      page.height() - margins.y() - margins.height());
    } else {
        const CPrintSettings& s = m_settings;
        paper = QRect(int(s.PageLeft * kScreenScaleX), int(s.PageTop * kScreenScaleY),
                      int((s.PageWidth - s.PageLeft - s.PageRight) * kScreenScaleX),
                      int((s.PageLength - s.PageTop - s.PageBottom) * kScreenScaleY));
    }
    grid.area = paper;
    const KxLogFont title = GetAreaFont(0, 0, QStringLiteral("TOPIC"), printing);
    const KxLogFont head = GetAreaFont(0, 0, QStringLiteral("HEAD"), printing);
    const KxLogFont body = GetAreaFont(0, 0, QStringLiteral("TEXT"), printing);
    grid.titleFont = MakeFont(title, printing);
    grid.headFont = MakeFont(head, printing);
    grid.bodyFont = MakeFont(body, printing);
    // As in a Windows LOGFONT, the height may be negative, so its absolute value is used.
    grid.nTitleHeight = std::abs(title.lfHeight);
    grid.nHeadHeight = std::abs(head.lfHeight);
    grid.nBodyHeight = std::abs(body.lfHeight);
    grid.nSpacing = ScaleLength(printing);
    // The width of a T in the body font on the target device is the unit for column widths, which
    // are given in characters.
    const QFontMetrics metrics = device ? QFontMetrics(grid.bodyFont, device) : QFontMetrics(grid.bodyFont);
    grid.nCharWidth = metrics.horizontalAdvance(QLatin1Char('T'));
    const int pairs = doc->PairsPerLine(), lines = doc->LinesPerSlip();
    // Each pair needs its two columns plus one character of padding per column, and the slip half
    // a character at either side. Columns of 10 and 8 in two pairs give (20 * 2) + 1 = 41
    // characters. The height is the title, the heading and lines + 1 table rows, with one spacing
    // under the title and one per row. DrawSlip relies on the same sums.
    grid.slip = QSize(((doc->m_itemColumn.nWidth + doc->m_amountColumn.nWidth + 2) * pairs + 1) * grid.nCharWidth,
                      grid.nBodyHeight * (lines + 1) + grid.nHeadHeight + grid.nTitleHeight
                          + (lines + 2) * grid.nSpacing);
    if (grid.slip.width() > 0 && grid.slip.height() > 0) {
        grid.nAcross = paper.width() / grid.slip.width();
        grid.nDown = paper.height() / grid.slip.height();
    }
    const int slips = int(doc->m_slips.size());
    // Rounds up: with 6 slips a page, 6 slips give 5 / 6 + 1 = 1 page and 7 give 2.
    if (grid.nAcross > 0 && grid.nDown > 0 && slips > 0)
        grid.nPages = (slips - 1) / (grid.nAcross * grid.nDown) + 1;
    return grid;
}

void CGzSheetView::UpdateSlipLayout()
{
    m_grid = ComputeGrid(false, viewport());
    // With no pages the upper bound would be -1; std::clamp needs it not to be below the lower
    // one, so it is held at 0.
    m_nPage = std::clamp(m_nPage, 0, std::max(0, m_grid.nPages - 1));
    UpdateScrollSizes(true);
}

void CGzSheetView::UpdateScrollSizes(bool redraw)
{
    const CPrintSettings& s = m_settings;
    // The range covers the whole sheet with its margins, not just the printable area. A sheet
    // smaller than the window gets a range of 0.
    const QSize page(int(s.PageWidth * kScreenScaleX), int(s.PageLength * kScreenScaleY));
    horizontalScrollBar()->setRange(0, std::max(0, page.width() - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    verticalScrollBar()->setRange(0, std::max(0, page.height() - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    if (redraw)
        viewport()->update();
}

void CGzSheetView::DrawSlipPage(QPainter& painter, const CGzSlipGrid& grid, int page, bool printing) const
{
    Q_UNUSED(printing);
    const CGzSheetDoc* doc = GetSheetDoc();
    const int perPage = grid.nAcross * grid.nDown;
    if (!doc || perPage <= 0 || page < 0)
        return;
    for (int k = 0; k < perPage; ++k) {
        // Page 1 with 6 slips a page starts at slip 6. The last page may be partly filled, so the
        // loop stops at the end of the list.
        const int slip = page * perPage + k;
        if (slip >= doc->m_slips.size())
            break;
        DrawSlip(painter, grid, grid.SlipRect(k), slip);
    }
}

// Expects a document and a valid index, both of which DrawSlipPage has checked. The painter's
// state is saved and restored, so one slip's fonts and pens don't reach the next.
void CGzSheetView::DrawSlip(QPainter& painter, const CGzSlipGrid& grid, const QRect& box, int n) const
{
    const CGzSheetDoc* doc = GetSheetDoc();
    const CGzSlip& slip = doc->m_slips[n];
    const int pairs = doc->PairsPerLine(), lines = doc->LinesPerSlip();
    const int t = grid.nCharWidth;
    painter.save();
    // Title and heading line above the table.
    int y = box.top();
    painter.setFont(grid.titleFont);
    painter.setPen(KxColorFromRef(m_settings.TopicColor));
    painter.drawText(QRect(box.left(), y, box.width(), grid.nTitleHeight), Qt::AlignCenter, doc->SlipTitle());
    y += grid.nTitleHeight + grid.nSpacing;
    painter.setFont(grid.headFont);
    painter.setPen(KxColorFromRef(m_settings.HeadColor));
    // Code and name share one rectangle, aligned to opposite sides, and would overlap if both were
    // long.
    const QRect heading(box.left() + t / 2, y, box.width() - t, grid.nHeadHeight);
    painter.drawText(heading, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("代码：") + slip.code);
    painter.drawText(heading, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("姓名：") + slip.name);
    y += grid.nHeadHeight;

    // The table: the column heading line and the body lines.
    const int pitch = grid.nBodyHeight + grid.nSpacing;
    const int left = box.left() + t / 2;
    const int itemWidth = (doc->m_itemColumn.nWidth + 1) * t, amountWidth = (doc->m_amountColumn.nWidth + 1) * t;
    const QRect table(left, y, pairs * (itemWidth + amountWidth), (lines + 1) * pitch);
    QPen line(KxColorFromRef(m_settings.FormLine));
    // A cosmetic pen keeps its width in device pixels whatever the painter's transformation.
    line.setCosmetic(true);
    line.setWidth(1);
    painter.setPen(line);
    // Only inner lines are drawn here and in the next loop; the frame, drawn afterwards, supplies
    // the outer edges.
    for (int l = 1; l <= lines; ++l)
        painter.drawLine(table.left(), table.top() + l * pitch, table.right(), table.top() + l * pitch);
    for (int p = 0; p < pairs; ++p) {
        const int x = table.left() + p * (itemWidth + amountWidth);
        if (p > 0)
            painter.drawLine(x, table.top(), x, table.bottom());
        painter.drawLine(x + itemWidth, table.top(), x + itemWidth, table.bottom());
    }
    QPen frame(KxColorFromRef(m_settings.OutBox));
    frame.setCosmetic(true);
    frame.setWidth(2);
    painter.setPen(frame);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(table);

    painter.setFont(grid.bodyFont);
    painter.setPen(KxColorFromRef(m_settings.TextColor));
    // Row 0 holds the column titles. Half a character is taken off at each side, which uses up the
    // extra character in the column widths.
    const auto cell = [&](int lineNo, int pair, bool amount) {
        const int x = table.left() + pair * (itemWidth + amountWidth) + (amount ? itemWidth : 0);
        const int width = amount ? amountWidth : itemWidth;
        return QRect(x + t / 2, table.top() + lineNo * pitch, width - t, pitch);
    };
    for (int p = 0; p < pairs; ++p) {
        painter.drawText(cell(0, p, false), Qt::AlignCenter, doc->m_itemColumn.sTitle);
        painter.drawText(cell(0, p, true), Qt::AlignCenter, doc->m_amountColumn.sTitle);
    }
    for (int i = 0; i < doc->m_slipItems.size(); ++i) {
        // Items fill a row before going down: with two pairs, item 3 lands in row 3 / 2 + 1 = 2,
        // pair 1.
        const int lineNo = i / pairs + 1, pair = i % pairs;
        painter.drawText(cell(lineNo, pair, false), AlignmentOf(doc->m_itemColumn.sAlign) | Qt::AlignVCenter,
                         doc->m_slipItems[i].NameValue());
        // If the slip has fewer values than there are items, value(i) gives an empty text and the
        // amount stays blank.
        painter.drawText(cell(lineNo, pair, true), AlignmentOf(doc->m_amountColumn.sAlign) | Qt::AlignVCenter,
                         slip.values.value(i));
    }
    painter.restore();
}

void CGzSheetView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), Qt::white);
    // Shifting by the scroll positions lets the drawing code work in page coordinates. The
    // background is filled before the shift, so it covers the window itself.
    painter.translate(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    if (m_grid.nPages > 0)
        DrawSlipPage(painter, m_grid, m_nPage, false);
}

bool CGzSheetView::PrintSlips(int command)
{
    CGzSlipPrintJob job(this);
    const bool done = command == ID_FILE_PRINT_PREVIEW ? job.PrintPreview() : job.PrintPages(command);
    // The screen's grid is worked out again whether or not the job printed, since preparing it
    // changed the view's printer scales.
    UpdateSlipLayout();
    return done;
}

bool CGzSheetView::OnCommand(int id)
{
    // Editing commands are reported as handled without doing anything, so they never reach the
    // base view.
    if (IsEditingCommand(id))
        return true;
    switch (id) {
    case 43012:
    case 43013:
        // The limits are checked here too, which keeps m_nPage in range even if the command
        // arrives while disabled.
        if (IsCommandEnabled(id)) {
            m_nPage += id == 43012 ? -1 : 1;
            viewport()->update();
        }
        return true;
    case ID_FILE_PRINT:
    case ID_FILE_PRINT_DIRECT:
    case ID_FILE_PRINT_PREVIEW:
        PrintSlips(id);
        return true;
    case ID_FILE_PAGE_SETUP:
        if (KxFormViewPageSetup(this))
            UpdateSlipLayout();
        return true;
    default:
        return CForthView::OnCommand(id);
    }
}

bool CGzSheetView::IsCommandEnabled(int id)
{
    if (IsEditingCommand(id))
        return false;
    if (id == 43012)
        return m_nPage > 0;
    // With no pages this compares 0 with -1, so both paging commands are disabled.
    if (id == 43013)
        return m_nPage < m_grid.nPages - 1;
    return CForthView::IsCommandEnabled(id);
}

// This handler and those down to the wheel call QAbstractScrollArea directly, skipping CForthView.
// Calling the direct base instead would bring the grid's own handling back.
void CGzSheetView::keyPressEvent(QKeyEvent* e)
{
    QAbstractScrollArea::keyPressEvent(e);
}

void CGzSheetView::mousePressEvent(QMouseEvent* e)
{
    QAbstractScrollArea::mousePressEvent(e);
}

void CGzSheetView::mouseMoveEvent(QMouseEvent* e)
{
    QAbstractScrollArea::mouseMoveEvent(e);
}

void CGzSheetView::mouseReleaseEvent(QMouseEvent* e)
{
    QAbstractScrollArea::mouseReleaseEvent(e);
}

void CGzSheetView::mouseDoubleClickEvent(QMouseEvent* e)
{
    QAbstractScrollArea::mouseDoubleClickEvent(e);
}

void CGzSheetView::contextMenuEvent(QContextMenuEvent* e)
{
    QAbstractScrollArea::contextMenuEvent(e);
}

void CGzSheetView::focusInEvent(QFocusEvent* e)
{
    QAbstractScrollArea::focusInEvent(e);
}

void CGzSheetView::focusOutEvent(QFocusEvent* e)
{
    QAbstractScrollArea::focusOutEvent(e);
}

void CGzSheetView::inputMethodEvent(QInputMethodEvent* e)
{
    QAbstractScrollArea::inputMethodEvent(e);
}

void CGzSheetView::wheelEvent(QWheelEvent* e)
{
    QAbstractScrollArea::wheelEvent(e);
}

void CGzSheetView::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    // The grid depends on paper and fonts, not on the window's size, so only the scroll ranges
    // need renewing.
    UpdateScrollSizes(true);
}

void CGzSheetView::scrollContentsBy(int, int)
{
    // Repaints the whole viewport instead of moving its pixels, as paintEvent reads the scroll
    // positions itself.
    viewport()->update();
}
