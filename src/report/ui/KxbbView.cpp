/*
 * Shows one pane of a report sheet and turns key, mouse, menu and input method events into edits.
 * Cursor cell, caret, selection and zoom sit in the document's sheet data, so the panes of a frame
 * share them, while a pane keeps its own first shown column and row and its drag state.
 * nInputState steers the code: 0 is a plain caret, 1 is text selected inside the cursor cell, 2 is
 * a block of cells. Commands pass through OnCommand, which asks IsCommandEnabled first, then
 * change the document and redraw the panes. Painting and hit testing both add up pixel sizes from
 * the first shown index, so the two must measure alike.
 */
#include "KxbbView.h"

#include "BbDataType.h"
#include "CalculatorDlg.h"
#include "ReportCalcDlg.h"
#include "FormulaVarDlg.h"
#include "FunctionWizardDlg.h"
#include "InterestCalcDlg.h"
#include "KxGbk.h"
#include "KxApp.h"
#include "KxHelp.h"
#include "KxNumber.h"
#include "KxPlatform.h"
#include "KxTabState.h"
#include "KxText.h"
#include "KxbbChildFrm.h"
#include "KxbbDoc.h"
#include "ReportCellDlg.h"
#include "CaculateChild.h"
// --- report printing ---
#include "ReportPageSetupDlg.h"
#include "ReportPrintJob.h"
// --- end report printing ---

#include <QToolBar>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTimerEvent>

namespace {

// Read from the application palette on the spot rather than kept, so a changed palette shows at
// the next paint.
QColor Sys(QPalette::ColorRole role)
{
    return QApplication::palette().color(role);
}

// Converts to the colour reference that GetContrastColor takes and back again. Selected headers
// and the edit cell get their look by sending their normal colours through here, so one rule
// covers faces, text and frames.
QColor ContrastOf(const QColor& c)
{
    return KxColorFromRef(int(GetContrastColor(KxColorRef(KxRefFromColor(c)), false)));
}

} // namespace

// The document must already be set and non-null, because the last line of the constructor reads
// its sheet to set up the scroll bars.
CKxbbView::CKxbbView(CKxbbDoc* doc, CKxbbChildFrm* frame, int paneRow, int paneCol, QWidget* parent)
    : QAbstractScrollArea(parent), m_pDoc(doc), m_pFrame(frame), m_nPaneRow(paneRow), m_nPaneCol(paneCol)
{
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAttribute(Qt::WA_InputMethodEnabled);
    setAttribute(Qt::WA_InputMethodEnabled);
    // Without tracking, Qt sends move events only while a button is held, and mouseMoveEvent could
    // not change the cursor shape over a header boundary or the edit cell.
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(true);
    QPalette pal = viewport()->palette();
    pal.setColor(QPalette::Window, Qt::white);
    viewport()->setPalette(pal);
    horizontalScrollBar()->setSingleStep(1);
    verticalScrollBar()->setSingleStep(1);
    // A page of the scroll bar is as many whole columns or rows as the pane shows.
    for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()})
        connect(bar, &QScrollBar::actionTriggered, this, [this, bar](int action) {
            // Qt emits actionTriggered after it has worked out the new slider position but before
            // the bar takes that value, so setting the position here replaces the fixed page step.
            // Other actions, such as single steps, keep the position Qt chose.
            if (action == QAbstractSlider::SliderPageStepAdd || action == QAbstractSlider::SliderPageStepSub)
                bar->setSliderPosition(PageScrollTarget(bar == horizontalScrollBar(),
                                                        action == QAbstractSlider::SliderPageStepAdd));
        });
    UpdateScrollSizes();
}

CKxbbView::~CKxbbView() = default;

// Code that clamps an index to nColNum - 1 or nRowNum - 1 asks this first: with no rows or columns
// the upper bound would be -1, below the lower bound of 0.
bool CKxbbView::HasSheet() const
{
    return m_pDoc->sheet.nRowNum > 0 && m_pDoc->sheet.nColNum > 0;
}

// ----- Geometry -------------------------------------------------------------------------------------

QPoint CKxbbView::GetHeaderOffset() const
{
    // The zoom is a percentage, so the row header is 30 pixels wide and the column header 20 high
    // at 100, 45 and 30 at 150, and 22 and 15 at 75 by whole-number division. Panes away from the
    // left or top edge have no header on that side and get 0.
    const int zoom = m_pDoc->sheet.nScrFact;
    return {m_nPaneCol == 0 ? zoom * 30 / 100 : 0, m_nPaneRow == 0 ? zoom * 20 / 100 : 0};
}

// Gathers the pane's present state for the shared report drawing functions. It is built anew for
// each use, so a context held across a scroll, a zoom or a selection change would be out of date.
KxReportPaintContext CKxbbView::PaintContext() const
{
    KxReportPaintContext ctx;
    ctx.doc = m_pDoc;
    ctx.zoom = m_pDoc->sheet.nScrFact;
    ctx.fontFactor = ctx.zoom * 0.01;
    ctx.firstCol = nFirstCol;
    ctx.firstRow = nFirstRow;
    ctx.closeCol = m_pDoc->sheet.nColNum - 1;
    ctx.closeRow = m_pDoc->sheet.nRowNum - 1;
    ctx.origin = GetHeaderOffset();
    ctx.area = GetSheetArea();
    const CKxbbDoc* doc = m_pDoc;
    // The lambda captures the document and not the view, so selection is asked for live. The
    // context must not outlive the document.
    ctx.isSelected = [doc](int c, int r) { return doc->IsCellSelected(c, r); };
    // The text range has a meaning only in state 1. In the other states the selection fields keep
    // the defaults of the context, so no part of a cell's text is marked.
    if (m_pDoc->sheet.nInputState == 1) {
        ctx.selCol = m_pDoc->sheet.nCurCol;
        ctx.selRow = m_pDoc->sheet.nCurRow;
        ctx.selFrom = m_pDoc->sheet.nTextSelStart;
        ctx.selTo = m_pDoc->sheet.nTextSelEnd;
    }
    return ctx;
}

// Header hits carry -1 for the axis they do not address. Such an index is raised to 0 here, so
// callers can ask for the position of a row or column without naming a real cell.
QPoint CKxbbView::GetScreenCellPos(int col, int row) const
{
    const KxReportPaintContext ctx = PaintContext();
    return GetCellOrigin(ctx, qMax(col, 0), qMax(row, 0));
}

QRect CKxbbView::GetScreenCellRect(int col, int row) const
{
    return GetReportCellRect(PaintContext(), col, row);
}

// Measures the whole sheet from index 0, whatever the pane is scrolled to, and adds room for
// headers, scroll bars and frame.
QSize CKxbbView::sizeHint() const
{
    if (!m_pDoc)
        return QAbstractScrollArea::sizeHint();
    const CKxbbData& s = m_pDoc->sheet;
    const QPoint h = GetHeaderOffset();
    QSize size(h.x(), h.y());
    // Sizes are turned into pixels one by one and then added, as in painting. Converting the sum
    // in one go could differ from the drawn width through rounding.
    for (int c = 0; c < s.nColNum; ++c)
        size.rwidth() += ReportDeviceLength(s.arrColWidth.value(c), s.nScrFact, kReportScreenScale);
    for (int r = 0; r < s.nRowNum; ++r)
        size.rheight() += ReportDeviceLength(s.arrRowHeight.value(r), s.nScrFact, kReportScreenScale);
    const int frame = 2 * frameWidth();
    return size + QSize(verticalScrollBar()->sizeHint().width() + frame, horizontalScrollBar()->sizeHint().height() + frame);
}

// The part of the viewport right of and below the headers, in viewport coordinates. Clipping, hit
// testing and page scrolling measure against it, so a change to the header size carries through to
// them.
QRect CKxbbView::GetSheetArea() const
{
    const QPoint h = GetHeaderOffset();
    return QRect(h, viewport()->size() - QSize(h.x(), h.y()));
}

// Being hidden is a matter of pixels at the present zoom, not of a flag: a size that comes to less
// than one pixel counts as hidden. A very thin row may therefore be skipped at a small zoom and
// reachable at a larger one.
bool CKxbbView::IsShown(bool column, int index) const
{
    const CKxbbData& s = m_pDoc->sheet;
    const int size = column ? s.arrColWidth.value(index) : s.arrRowHeight.value(index);
    return ReportDeviceLength(size, s.nScrFact, kReportScreenScale) >= 1;
}

void CKxbbView::UpdateScrollSizes()
{
    const CKxbbData& s = m_pDoc->sheet;
    // After rows or columns went (a deletion, an undone insertion) the pane starts inside the sheet.
    nFirstCol = qBound(0, nFirstCol, qMax(0, s.nColNum - 1));
    nFirstRow = qBound(0, nFirstRow, qMax(0, s.nRowNum - 1));
    // The bars count columns and rows, not pixels. With 12 columns the range is 0 to 11, which
    // lets the last column be scrolled to the left edge; an empty sheet gets 0 to 0.
    horizontalScrollBar()->setRange(0, qMax(0, s.nColNum - 1));
    verticalScrollBar()->setRange(0, qMax(0, s.nRowNum - 1));
    // The handler set in the constructor decides where a page click lands, so these values chiefly
    // give the slider handles their length.
    horizontalScrollBar()->setPageStep(3);
    verticalScrollBar()->setPageStep(10);
    // Setting a bar's value would otherwise signal and come back through scrollContentsBy, which
    // scrolls the other panes too. The blockers keep this a purely local update.
    QSignalBlocker bh(horizontalScrollBar()), bv(verticalScrollBar());
    horizontalScrollBar()->setValue(nFirstCol);
    verticalScrollBar()->setValue(nFirstRow);
}

// The pixel deltas Qt passes are of no use, since the bar values are cell indexes. The comparison
// with the stored first index keeps an unchanged axis from being scrolled again.
void CKxbbView::scrollContentsBy(int, int)
{
    const int col = horizontalScrollBar()->value(), row = verticalScrollBar()->value();
    if (col != nFirstCol)
        ScrollPanesHorz(col);
    if (row != nFirstRow)
        ScrollPanesVert(row);
}

// Panes one above the other show the same columns, so the new first column goes to each pane with
// this pane's column number. An index out of range is clamped, which lets callers pass one step
// beyond the edge.
void CKxbbView::ScrollPanesHorz(int firstCol)
{
    const CKxbbData& s = m_pDoc->sheet;
    if (!HasSheet())
        return;
    firstCol = qBound(0, firstCol, s.nColNum - 1);
    for (CKxbbView* v : m_pFrame->Views())
        if (v->m_nPaneCol == m_nPaneCol) {
            v->nFirstCol = firstCol;
            // The bar of the other pane is moved silently; its signal would start the same scroll
            // again from that pane.
            QSignalBlocker b(v->horizontalScrollBar());
            v->horizontalScrollBar()->setValue(firstCol);
        }
    RedrawAllPanes();
}

// The counterpart for rows: panes side by side move together. In a split of two by two, scrolling
// pane row 0 moves both upper panes and leaves the lower ones where they are.
void CKxbbView::ScrollPanesVert(int firstRow)
{
    const CKxbbData& s = m_pDoc->sheet;
    if (!HasSheet())
        return;
    firstRow = qBound(0, firstRow, s.nRowNum - 1);
    for (CKxbbView* v : m_pFrame->Views())
        if (v->m_nPaneRow == m_nPaneRow) {
            v->nFirstRow = firstRow;
            QSignalBlocker b(v->verticalScrollBar());
            v->verticalScrollBar()->setValue(firstRow);
        }
    RedrawAllPanes();
}

// Cursor and selection are shared through the document, so a change made in one pane must be
// repainted in the others. Pass true for recomputeScroll after the number of rows or columns,
// their sizes or the zoom changed: ranges are then set again and first indexes brought back inside
// the sheet.
void CKxbbView::RedrawAllPanes(bool recomputeScroll)
{
    for (CKxbbView* v : m_pFrame->Views()) {
        if (recomputeScroll)
            v->UpdateScrollSizes();
        v->viewport()->update();
    }
    m_pFrame->UpdateBar();
}

// Scrolls no further than needed to show a cell, rows first and then columns. A negative col
// stands for the cursor cell, and row is then ignored.
void CKxbbView::EnsureCellVisible(int col, int row)
{
    if (!HasSheet())
        return;
    if (col < 0) {
        col = m_pDoc->sheet.nCurCol;
        row = m_pDoc->sheet.nCurRow;
    }
    const QRect area = GetSheetArea();
    if (row < nFirstRow)
        ScrollPanesVert(row);
    else {
        QRect cell = GetScreenCellRect(col, row);
        int first = nFirstRow;
        // The first row moves down until the cell's bottom edge lies inside. With rows of 30
        // pixels, an area from 0 to 99 and row 0 first, row 4 ends at 149; leaving out one row
        // gives 119, a second gives 89, so the pane starts at row 2. The test first < row ends the
        // walk for a row taller than the pane, which then starts at the top.
        while (cell.bottom() >= area.bottom() && first < row) {
            ++first;
            cell.translate(0, -ReportDeviceLength(m_pDoc->sheet.arrRowHeight.value(first - 1), m_pDoc->sheet.nScrFact,
                                                  kReportScreenScale));
        }
        if (first != nFirstRow)
            ScrollPanesVert(first);
    }
    if (col < nFirstCol)
        ScrollPanesHorz(col);
    else {
        QRect cell = GetScreenCellRect(col, row);
        int first = nFirstCol;
        // The same walk sideways: one column is dropped from the left at a time until the right
        // edge fits or the wanted column is itself the first.
        while (cell.right() >= area.right() && first < col) {
            ++first;
            cell.translate(-ReportDeviceLength(m_pDoc->sheet.arrColWidth.value(first - 1), m_pDoc->sheet.nScrFact,
                                               kReportScreenScale),
                           0);
        }
        if (first != nFirstCol)
            ScrollPanesHorz(first);
    }
    RedrawAllPanes();
}

// Moves the cursor and clamps it to the sheet, but does not scroll; callers add EnsureCellVisible
// where that is wanted. The caret offset is taken as it stands, so a caller that wants the new
// cell to start at its beginning sets nCaret to 0 beforehand.
void CKxbbView::SetCurrentCell(int col, int row)
{
    if (!HasSheet())
        return;
    CKxbbData& s = m_pDoc->sheet;
    s.nCurCol = qBound(0, col, s.nColNum - 1);
    s.nCurRow = qBound(0, row, s.nRowNum - 1);
    // In states 1 and 2 the selection is left standing. In state 0 the text range collapses onto
    // the caret, which is why nCaret has to be right before this call.
    if (s.nInputState == 0) {
        s.nTextSelStart = s.nTextSelEnd = s.nCaret;
        // A block that Shift starts next grows from the cell the user is on.
        s.ptSelAnchor = s.ptSelEnd = {s.nCurCol, s.nCurRow};
    }
    RedrawAllPanes();
    UpdateFormatBar();
}

// ----- Painting -----------------------------------------------------------------------------------

void CKxbbView::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), Qt::white);
    if (!HasSheet())
        return;
    // The sheet clips itself to its own area, and the headers fill the strips beside it.
    DrawSheet(p);
    DrawHeaders(p);
    // The boundary being dragged: a line across the pane over the sheet, gone on release.
    if (bSelecting && (nDragKind == 2 || nDragKind == 3)) {
        // An x of -1 in ptHitCell means the drag began in the row header, so the line runs across;
        // a y of -1 means the column header and a line from top to bottom. The comparison with the
        // area keeps the line from being drawn over the header strip.
        const QRect area = GetSheetArea();
        p.setPen(QPen(Qt::black, 1, Qt::DashLine));
        if (ptHitCell.x() == -1 && ptSizingPos.y() >= area.top())
            p.drawLine(0, ptSizingPos.y(), viewport()->width(), ptSizingPos.y());
        else if (ptHitCell.y() == -1 && ptSizingPos.x() >= area.left())
            p.drawLine(ptSizingPos.x(), 0, ptSizingPos.x(), viewport()->height());
    }
}

// The corner belongs to the top left pane, column labels to the top panes and row labels to the
// left ones. Positions start at the first shown index and add up the same pixel widths as
// DrawSheet, which keeps labels in line with their cells.
void CKxbbView::DrawHeaders(QPainter& p)
{
    const QPoint h = GetHeaderOffset();
    const CKxbbData& s = m_pDoc->sheet;
    if (m_nPaneRow == 0 && m_nPaneCol == 0)
        DrawHeaderCell(p, -1, -1, QRect(0, 0, h.x(), h.y()));
    if (m_nPaneRow == 0) {
        int x = h.x();
        for (int c = nFirstCol; c < s.nColNum && x < viewport()->width(); ++c) {
            const int w = ReportDeviceLength(s.arrColWidth.value(c), s.nScrFact, kReportScreenScale);
            DrawHeaderCell(p, c, -1, QRect(x, 0, w, h.y()));
            x += w;
        }
    }
    if (m_nPaneCol == 0) {
        int y = h.y();
        for (int r = nFirstRow; r < s.nRowNum && y < viewport()->height(); ++r) {
            const int ht = ReportDeviceLength(s.arrRowHeight.value(r), s.nScrFact, kReportScreenScale);
            DrawHeaderCell(p, -1, r, QRect(0, y, h.x(), ht));
            y += ht;
        }
    }
}

// An index of -1 marks the missing axis: (-1, row) is a row label, (col, -1) a column label and
// (-1, -1) the blank corner. A hidden row or column has no extent and draws nothing.
void CKxbbView::DrawHeaderCell(QPainter& p, int col, int row, const QRect& r)
{
    if (r.width() <= 0 || r.height() <= 0)
        return;
    QColor face = Sys(QPalette::Button), text = Sys(QPalette::WindowText), light = Sys(QPalette::Base);
    if (m_pDoc->IsCellSelected(col, row)) {
        face = ContrastOf(face);
        text = ContrastOf(text);
        light = ContrastOf(light);
    }
    p.fillRect(r, face);
    p.fillRect(QRect(r.left(), r.top(), 2, r.height()), light);
    p.fillRect(QRect(r.left(), r.top(), r.width(), 2), light);
    const QString label = col == -1 && row == -1 ? QString()
                          : col == -1            ? QString::number(row + 1)
                                                 : GetColumnName(col);
    if (!label.isEmpty()) {
        QFont f;
        f.setFamilies({QStringLiteral("SimSun"), QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Zen Hei")});
        // At zoom 100 this gives 16 pixels, at 50 it gives 6. At 20 it would come to 0, and
        // setPixelSize needs a positive size, hence the lower limit of 1.
        f.setPixelSize(qMax(1, m_pDoc->sheet.nScrFact * 20 / 100 - 4));
        f.setWeight(QFont::DemiBold);
        p.save();
        p.setFont(f);
        p.setPen(text);
        // Leaves out the two light lines at the left and top and the dark line at the right and
        // bottom, so clipped text cannot cover the edges.
        const QRect box = r.adjusted(2, 2, -1, -1);
        p.setClipRect(box);
        const QFontMetrics fm(f);
        // drawText takes the baseline, so the y value lies a little above the bottom of the box. A
        // label wider than the box starts left of it and is cut by the clip on both sides.
        p.drawText(QPoint(box.center().x() - fm.horizontalAdvance(label) / 2, box.bottom() - 4 + 1), label);
        p.restore();
    }
    p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), text);
    p.fillRect(QRect(r.right(), r.top(), 1, r.height()), text);
}

// Walks rows and columns from the first shown ones until the pane is full. The cursor cell of an
// editable report is left for DrawEditCell, which comes after the grid so that its frame and caret
// lie over the neighbours' borders.
void CKxbbView::DrawSheet(QPainter& p)
{
    const CKxbbData& s = m_pDoc->sheet;
    const KxReportPaintContext ctx = PaintContext();
    const QRect area = GetSheetArea();
    p.save();
    p.setClipRect(area);
    int y = area.top();
    int lastRow = nFirstRow - 1, lastCol = nFirstCol - 1;
    for (int r = nFirstRow; r < s.nRowNum && y < viewport()->height(); ++r) {
        int x = area.left();
        const int ht = ReportDeviceLength(s.arrRowHeight.value(r), s.nScrFact, kReportScreenScale);
        for (int c = nFirstCol; c < s.nColNum && x < viewport()->width(); ++c) {
            const int w = ReportDeviceLength(s.arrColWidth.value(c), s.nScrFact, kReportScreenScale);
            const QRect rect(x, y, w, ht);
            // x moves on before the cursor cell is skipped; otherwise the cells to its right would
            // shift left by its width.
            x += w;
            lastCol = qMax(lastCol, c);
            if (c == s.nCurCol && r == s.nCurRow && !m_pDoc->bReadOnly)
                continue;
            const CKxbbDoc::CellLayout layout = m_pDoc->GetCellLayout(c, r);
            // A cell without width or height has no box for text, so its text is not even fetched,
            // yet its borders are still drawn.
            if (w > 0 && ht > 0)
                DrawCellText(&p, ctx, c, r, rect, layout, m_pDoc->GetDisplayText(c, r, true, true));
            DrawCellBorders(&p, ctx, c, r, rect, layout);
        }
        y += ht;
        lastRow = r;
    }
    // The clip is dropped before DrawEditCell, which saves the painter and sets a clip of its own.
    p.restore();
    if (!m_pDoc->bReadOnly)
        DrawEditCell(p);
    (void)lastRow;
    (void)lastCol;
}

// Paints the cursor cell with the raw text of the current edit mode instead of the display text,
// then places the caret. Painting also writes nTextScroll, the offset at which the shown text
// begins, so this method changes shared sheet data and later hit tests depend on it.
void CKxbbView::DrawEditCell(QPainter& p)
{
    CKxbbData& s = m_pDoc->sheet;
    const int col = s.nCurCol, row = s.nCurRow;
    // A cell above or left of the first shown one is not in this pane, although another pane of
    // the frame may show it.
    if (col < nFirstCol || row < nFirstRow || !s.IsCell(col, row))
        return;
    const KxReportPaintContext ctx = PaintContext();
    const QRect r = GetScreenCellRect(col, row);
    if (r.width() <= 0 || r.height() <= 0)
        return;
    p.save();
    p.setClipRect(GetSheetArea());
    const CKxbbDoc::CellLayout layout = m_pDoc->GetCellLayout(col, row);
    QColor back = KxColorFromRef(layout.background);
    const bool sel = m_pDoc->IsCellSelected(col, row);
    if (sel)
        back = ContrastOf(back);
    // The frame colour tells the user which pane has the keyboard, as the cursor cell can be
    // visible in several panes at once.
    QColor frame = hasFocus() ? Sys(QPalette::Highlight) : Sys(QPalette::Base);
    if (sel)
        frame = ContrastOf(frame);
    p.fillRect(r, back);
    DrawCellBorders(&p, ctx, col, row, r, layout);
    p.setPen(frame);
    p.drawRect(r.adjusted(2, 2, -3, -3));
    const QRect box = r.adjusted(3, 3, -3, -3);
    QString text = m_pDoc->GetCellText(col, row, m_pDoc->nEditMode);
    int caretX = box.left();
    // The measuring passes get their own copies, so text is still whole for the final drawing. The
    // result of this pass gives the text height, which sets the height of the caret.
    QString m = text;
    const QSize full = DrawTextRuns(&p, ctx, col, row, nullptr, nullptr, m);
    const int h = full.height();
    if (!text.isEmpty()) {
        // A caret left of the shown part cannot be displayed, so the text starts from 0 again. If
        // the caret then lies too far right, the next step scrolls forward to it.
        if (s.nCaret < s.nTextScroll)
            s.nTextScroll = 0;
        QString t = text;
        QSize upTo = DrawTextRuns(&p, ctx, col, row, nullptr, nullptr, t, 0, s.nTextScroll, s.nCaret);
        // The text from the scroll offset to the caret does not fit. If it measures 130 pixels in
        // a box of 100, the character 30 pixels in is looked up and the text is made to start
        // after it, which brings the caret inside the right edge.
        if (upTo.width() >= box.width()) {
            int hit = 0;
            QString t2 = text;
            DrawTextRuns(&p, ctx, col, row, nullptr, nullptr, t2, 0, s.nTextScroll, -1, upTo.width() - box.width(), &hit);
            QString plain = text;
            int count = -1;
            StripTextCodes(plain, count);
            int next = hit;
            // Offsets count GBK bytes, so the start moves on by the full width of the character
            // that was hit. Moving on by one could leave it in the middle of a two-byte character.
            if (hit < s.nCaret) {
                const int idx = GbkIndexAt(plain, hit);
                next = hit + GbkCharWidth(plain.at(qMin(idx, int(plain.size()) - 1)).unicode());
            }
            s.nTextScroll = next;
            t = text;
            upTo = DrawTextRuns(&p, ctx, col, row, nullptr, nullptr, t, 0, s.nTextScroll, s.nCaret);
        }
        caretX = box.left() + upTo.width();
        const QPoint at(box.left(), box.bottom());
        DrawTextRuns(&p, ctx, col, row, &at, &box, text, 0, s.nTextScroll, -1, -1, nullptr, &back);
    }
    // The caret grows with the text: a height of 30 gives a width of 3, a height of 14 a width of
    // 1. The rectangle is kept because inputMethodQuery reports it to the input method.
    m_caretRect = QRect(caretX, r.bottom() - h - 3 + 1, h / 15 + 1, h);
    // A caret whose top left corner lies outside the cell or the sheet area is not painted, and
    // neither is one in a pane without focus.
    if (hasFocus() && GetSheetArea().contains(m_caretRect.topLeft()) && r.contains(m_caretRect.topLeft()))
        p.fillRect(m_caretRect, Qt::black);
    p.restore();
}

// ----- Keyboard -----------------------------------------------------------------------------------

void CKxbbView::PrepareKey(int key, Qt::KeyboardModifiers mods)
{
    // Settles the selection around a navigation or character key. These keys are exempt, since a
    // bare Shift or Control must not drop a selection that is about to be extended and the
    // deleting keys need it intact.
    if (key == Qt::Key_Backspace || key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Delete)
        return;
    // During a mouse drag the drag owns the selection, and keys extend it instead of resetting it.
    if (bSelecting)
        return;
    CKxbbData& s = m_pDoc->sheet;
    const bool shift = mods & Qt::ShiftModifier, ctrl = mods & Qt::ControlModifier;
    m_pDoc->BeginCtrlSelection(ptHitCell.x(), ptHitCell.y(), shift, ctrl);
    // Worked out before the state is cleared below, because afterwards there would be no sign that
    // a selection had been showing.
    const bool redraw = !shift && s.nInputState > 0;
    // Without Shift the old selection ends. With Shift but nothing selected yet, anchor and text
    // start are set to the present cell and caret, so that the coming move extends from there.
    // With Shift and a selection, the old anchor stays.
    if (!shift || s.nInputState == 0) {
        s.nTextSelStart = s.nTextSelEnd = s.nCaret;
        s.ptSelAnchor = s.ptSelEnd = {s.nCurCol, s.nCurRow};
        s.nInputState = 0;
    }
    if (shift) {
        // With these keys the moving end of the block is what should be visible, and the move
        // methods scroll to it. Going on would pull the pane back to the cursor cell.
        switch (key) {
        case Qt::Key_Tab: case Qt::Key_Backtab: case Qt::Key_Return: case Qt::Key_Enter: case Qt::Key_PageUp:
        case Qt::Key_PageDown: case Qt::Key_End: case Qt::Key_Home: case Qt::Key_Left: case Qt::Key_Right:
        case Qt::Key_Up: case Qt::Key_Down:
            return;
        default: break;
        }
    }
    EnsureCellVisible();
    if (redraw)
        RedrawAllPanes();
}

// Hidden rows and columns are passed over, so the cursor cannot land on one. From index 3 of 10
// going forward it tries 4, 5 and so on, or with toEnd 9, 8 and so on down to 4, and takes the
// first one shown. If none is, index keeps its value and the result is false.
bool CKxbbView::StepShown(bool columns, bool forward, bool toEnd, int count, int& index) const
{
    // The next shown row or column in the direction, or with `toEnd` the farthest one.
    const int start = index;
    if (forward) {
        for (int i = toEnd ? count - 1 : start + 1; toEnd ? i > start : i < count; i += toEnd ? -1 : 1)
            if (IsShown(columns, i)) {
                index = i;
                break;
            }
    } else {
        for (int i = toEnd ? 0 : start - 1; toEnd ? i < start : i >= 0; i += toEnd ? 1 : -1)
            if (IsShown(columns, i)) {
                index = i;
                break;
            }
    }
    return index != start;
}

// Down, Return and Enter go forward and other keys go back, which is how Up is served. Ctrl turns
// the step into a jump to the farthest shown row.
bool CKxbbView::StepRow(int key, bool ctrl, int& row) const
{
    const bool forward = key == Qt::Key_Down || key == Qt::Key_Return || key == Qt::Key_Enter;
    return StepShown(false, forward, ctrl, m_pDoc->sheet.nRowNum, row);
}

bool CKxbbView::StepColumn(int key, bool ctrl, int& col) const
{
    const bool forward = key == Qt::Key_Right || key == Qt::Key_Tab;
    return StepShown(true, forward, ctrl, m_pDoc->sheet.nColNum, col);
}

// Moves the far end of the block when Shift is held or a mouse drag is running, and the cursor
// cell otherwise. The cursor stays put while a block is extended, so the anchor and the edited
// cell do not change.
void CKxbbView::MoveVertical(int key, Qt::KeyboardModifiers mods)
{
    CKxbbData& s = m_pDoc->sheet;
    const bool extend = (mods & Qt::ShiftModifier) || bSelecting;
    const bool ctrl = mods & Qt::ControlModifier;
    int col = extend ? s.ptSelEnd.a : s.nCurCol;
    int row = extend ? s.ptSelEnd.b : s.nCurRow;
    if (!StepRow(key, ctrl, row))
        return;
    if (extend) {
        s.nInputState = 2;
        s.ptSelEnd = {col, row};
        EnsureCellVisible(col, row);
        RedrawAllPanes();
        return;
    }
    // Enter begins the next cell at its start. The arrow keys keep the caret offset, which may be
    // longer than the new text; CaretRight and CaretLeft clamp it when they next run.
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        s.nCaret = 0;
    // The scroll offset belonged to the text of the cell being left.
    s.nTextScroll = 0;
    SetCurrentCell(col, row);
    EnsureCellVisible();
}

void CKxbbView::MoveHorizontal(int key, Qt::KeyboardModifiers mods)
{
    // Left and Right first try to move the caret inside the cell. Once it stands at the end of the
    // text, or the caret methods decline for another reason, the key moves to the neighbouring
    // cell. Tab skips this and changes cell directly.
    if (key == Qt::Key_Right && CaretRight(mods))
        return;
    if (key == Qt::Key_Left && CaretLeft(mods))
        return;
    CKxbbData& s = m_pDoc->sheet;
    const bool extend = (mods & Qt::ShiftModifier) || bSelecting;
    const bool ctrl = mods & Qt::ControlModifier;
    int col = extend ? s.ptSelEnd.a : s.nCurCol;
    int row = extend ? s.ptSelEnd.b : s.nCurRow;
    if (!StepColumn(key, ctrl, col))
        return;
    if (extend) {
        s.nInputState = 2;
        s.ptSelEnd = {col, row};
        EnsureCellVisible(col, row);
        RedrawAllPanes();
        return;
    }
    s.nTextScroll = 0;
    SetCurrentCell(col, row);
    EnsureCellVisible();
}

// Works out the first index after one page, for the scroll bars and for Page Up and Page Down.
// With room for 100 pixels and rows of 30, forward from row 5 passes 5, 6 and 7 and gives 8, the
// row that was cut off; backward from 8 takes 7, 6 and 5 and gives 5 again.
int CKxbbView::PageScrollTarget(bool column, bool forward) const
{
    const CKxbbData& s = m_pDoc->sheet;
    const int count = column ? s.nColNum : s.nRowNum;
    const int first = column ? nFirstCol : nFirstRow;
    const int room = column ? GetSheetArea().width() : GetSheetArea().height();
    auto size = [&](int i) {
        return ReportDeviceLength(column ? s.arrColWidth.value(i) : s.arrRowHeight.value(i), s.nScrFact,
                                  kReportScreenScale);
    };
    int target = first, moved = 0;
    if (forward) {
        // On over the first shown and the following ones while they fit; at least one.
        while (target < count - 1 && moved + size(target) < room) {
            moved += size(target);
            ++target;
        }
        // A row or column larger than the pane never fits, so the first test fails at once.
        // Stepping by one keeps paging from getting stuck on it.
        if (target == first && first < count - 1)
            ++target;
    } else {
        while (target > 0 && moved + size(target - 1) <= room) {
            moved += size(target - 1);
            --target;
        }
        if (target == first && first > 0)
            --target;
    }
    return target;
}

void CKxbbView::MovePage(int key, Qt::KeyboardModifiers mods)
{
    CKxbbData& s = m_pDoc->sheet;
    const bool shift = mods & Qt::ShiftModifier;
    int row = shift ? s.ptSelEnd.b : s.nCurRow;
    const int col = shift ? s.ptSelEnd.a : s.nCurCol;
    const int h = GetSheetArea().height();
    const int start = row;
    const bool down = key == Qt::Key_PageDown;
    // Nothing happens once the pane is scrolled as far as it goes in that direction, even if the
    // cursor could still move.
    if (down ? nFirstRow >= s.nRowNum - 1 : nFirstRow <= 0)
        return;
    int sum = 0;
    if (down) {
        // The cursor goes to the row where the added heights reach the pane height. With a height
        // of 100 and rows of 30, starting at row 5, the sums 30, 60, 90 and 120 end at row 8. The
        // test r > start makes sure that a single tall row does not hold the cursor in place.
        for (int r = start; r < s.nRowNum; ++r) {
            sum += ReportDeviceLength(s.arrRowHeight.value(r), s.nScrFact, kReportScreenScale);
            row = r;
            if (r > start && sum >= h)
                break;
        }
    } else {
        // Going up, the starting row is not counted, so from row 5 with the same sizes the sums
        // run over 4, 3, 2 and 1 and stop at row 1.
        for (int r = start - 1; r >= 0; --r) {
            sum += ReportDeviceLength(s.arrRowHeight.value(r), s.nScrFact, kReportScreenScale);
            row = r;
            if (sum > h)
                break;
        }
    }
    if (row == start)
        return;
    if (shift) {
        s.nInputState = 2;
        s.ptSelEnd = {col, row};
    } else {
        // The cursor row is written directly and the block anchor set by hand, since
        // SetCurrentCell would redraw before the scroll below does.
        s.nCurRow = row;
        s.ptSelAnchor = s.ptSelEnd = {s.nCurCol, s.nCurRow};
    }
    ScrollPanesVert(PageScrollTarget(false, down));
    UpdateFormatBar();
}

void CKxbbView::MoveHomeEnd(int key, Qt::KeyboardModifiers mods)
{
    CKxbbData& s = m_pDoc->sheet;
    const bool ctrl = mods & Qt::ControlModifier;
    // Home and End move the caret in an editable cell. In a read-only report, with Ctrl or with a
    // block selected they move between cells instead, by way of the arrow key methods.
    if (m_pDoc->bReadOnly || ctrl || s.nInputState == 2) {
        const Qt::KeyboardModifiers keep = mods;
        if (!ctrl) {
            MoveHorizontal(key == Qt::Key_Home ? Qt::Key_Left : Qt::Key_Right, keep & ~Qt::ControlModifier);
        } else if (key == Qt::Key_Home) {
            // Ctrl stays in the modifiers on purpose. It makes both steps jump to the farthest
            // shown row and column, and it makes CaretLeft decline, so the second step changes
            // cell instead of moving the caret.
            MoveVertical(Qt::Key_Up, keep);
            MoveHorizontal(Qt::Key_Left, keep);
        } else {
            MoveVertical(Qt::Key_Down, keep);
            MoveHorizontal(Qt::Key_Right, keep);
        }
        return;
    }
    const bool shift = mods & Qt::ShiftModifier;
    if (shift)
        s.nInputState = 1;
    if (key == Qt::Key_Home) {
        s.nCaret = 0;
        s.nTextScroll = 0;
        if (shift)
            s.nTextSelEnd = 0;
    } else {
        // nTextScroll need not be touched here: DrawEditCell scrolls forward by itself when the
        // caret lies beyond the box. Home has to reset it along with the caret.
        s.nCaret = CKxbbDoc::VisibleLength(m_pDoc->GetCellText(s.nCurCol, s.nCurRow, m_pDoc->nEditMode));
        if (shift)
            s.nTextSelEnd = s.nCaret;
    }
    RedrawAllPanes();
}

// Moves the caret over one character and returns false when it stands at the end or when the cell
// is locked, Ctrl is held or a block is selected. MoveHorizontal takes false as leave to go on to
// the next cell.
bool CKxbbView::CaretRight(Qt::KeyboardModifiers mods)
{
    CKxbbData& s = m_pDoc->sheet;
    if (m_pDoc->IsEditLocked(0) || (mods & Qt::ControlModifier) || s.nInputState == 2)
        return false;
    QString text = m_pDoc->GetCellText(s.nCurCol, s.nCurRow, m_pDoc->nEditMode);
    int count = -1;
    // Formatting codes are taken out first, because nCaret does not count them.
    StripTextCodes(text, count);
    const int len = GbkLength(text);
    s.nCaret = qMin(s.nCaret, len);
    if (s.nCaret >= len)
        return false;
    const int idx = GbkIndexAt(text, s.nCaret);
    const QChar c = text.at(qMin(idx, int(text.size()) - 1));
    // Caret offsets count GBK bytes. In a text of a Latin letter, a Chinese character and another
    // letter the length is 4, and the caret goes from 1 straight to 3.
    s.nCaret = qMin(len, s.nCaret + (GbkCharWidth(c.unicode()) >= 2 ? 2 : 1));
    if (mods & Qt::ShiftModifier) {
        s.nInputState = 1;
        s.nTextSelEnd = s.nCaret;
    }
    RedrawAllPanes();
    return true;
}

// The mirror of CaretRight, with the same reasons for returning false and the caret clamped to the
// text of the cell first.
bool CKxbbView::CaretLeft(Qt::KeyboardModifiers mods)
{
    CKxbbData& s = m_pDoc->sheet;
    if (m_pDoc->IsEditLocked(0) || (mods & Qt::ControlModifier) || s.nInputState == 2)
        return false;
    QString text = m_pDoc->GetCellText(s.nCurCol, s.nCurRow, m_pDoc->nEditMode);
    int count = -1;
    StripTextCodes(text, count);
    s.nCaret = qMin(s.nCaret, GbkLength(text));
    if (s.nCaret <= 0)
        return false;
    // Walk from the start so that the caret never lands inside a two-byte character.
    int pos = 0, prev = 0;
    for (const QChar c : text) {
        if (pos >= s.nCaret)
            break;
        prev = pos;
        pos += GbkCharWidth(c.unicode()) >= 2 ? 2 : 1;
    }
    // prev is the start of the last character that began before the caret. For widths 1, 2, 1 and
    // a caret at 3 the walk notes 0 and then 1, so the caret goes to 1; a caret at 2 would end
    // there as well.
    s.nCaret = prev;
    if (mods & Qt::ShiftModifier) {
        s.nInputState = 1;
        s.nTextSelEnd = s.nCaret;
    }
    RedrawAllPanes();
    return true;
}

void CKxbbView::keyPressEvent(QKeyEvent* e)
{
    // The editing keys, also when the frame's shortcuts do not reach this window.
    if (e->modifiers() == Qt::ControlModifier) {
        const int id = e->key() == Qt::Key_Z ? KxbbCmd::Undo : e->key() == Qt::Key_Y ? KxbbCmd::Redo
                       : e->key() == Qt::Key_C ? KxbbCmd::Copy : e->key() == Qt::Key_X ? KxbbCmd::Cut
                       : e->key() == Qt::Key_V ? KxbbCmd::Paste : 0;
        if (id) {
            // This comes before the test for a sheet, so OnCommand's own check is what stops a
            // command that does not apply. The key counts as handled either way.
            OnCommand(id);
            m_pFrame->UpdateBar();
            return;
        }
    }
    if (!HasSheet())
        return;
    const int key = e->key();
    const Qt::KeyboardModifiers mods = e->modifiers();
    bool listed = true;
    switch (key) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        if (m_pDoc->DeleteChar(key == Qt::Key_Backspace ? -1 : 1))
            AfterChange();
        RedrawAllPanes();
        break;
    case Qt::Key_Tab:
        // Tab moves first and settles the selection afterwards, so that without Shift the anchor
        // ends up on the new cell. The arrow keys do it the other way round.
        MoveHorizontal(Qt::Key_Tab, mods);
        PrepareKey(key, mods);
        break;
    case Qt::Key_Backtab:
        // Qt reports Shift with Tab as Backtab, so it is handed on as Tab with Shift set.
        MoveHorizontal(Qt::Key_Tab, mods | Qt::ShiftModifier);
        PrepareKey(Qt::Key_Tab, mods | Qt::ShiftModifier);
        break;
    case Qt::Key_Escape:
        PrepareKey(key, mods);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (mods & Qt::ControlModifier) {
            OnCommand(KxbbCmd::EditFormula);
            return;
        }
        // Shift with Enter opens the wizard only from the plain caret. Once something is selected,
        // or during a drag, the same keys extend the selection downwards.
        if ((mods & Qt::ShiftModifier) && !bSelecting && m_pDoc->sheet.nInputState == 0) {
            OnCommand(KxbbCmd::FunctionWizard);
            return;
        }
        // Must come before the move: it sets the anchor to the present cell, from which a Shift
        // selection then grows.
        PrepareKey(key, mods);
        MoveVertical(key, mods);
        break;
    case Qt::Key_Up:
    case Qt::Key_Down:
        PrepareKey(key, mods);
        MoveVertical(key, mods);
        break;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        PrepareKey(key, mods);
        MovePage(key, mods);
        break;
    case Qt::Key_Home:
    case Qt::Key_End:
        PrepareKey(key, mods);
        MoveHomeEnd(key, mods);
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
        PrepareKey(key, mods);
        MoveHorizontal(key, mods);
        break;
    default:
        listed = false;
        break;
    }
    if (listed) {
        // Navigation and deleting keys end the running typing record, as a left mouse press does.
        // Typed characters go past this point and leave it open.
        m_pDoc->CloseTypingRecord();
        return;
    }
    if (key == Qt::Key_F1) {
        KxShowHelp(QString::fromUtf8("报表"));
        return;
    }
    if (key == Qt::Key_F12) {
        OnCommand(mods & Qt::ControlModifier ? KxbbCmd::InterestCalculator
                  : mods & Qt::ShiftModifier ? KxbbCmd::PayTaxCalculator
                                             : KxbbCmd::Calculator);
        return;
    }
    // Text that arrives with Ctrl or Alt belongs to a shortcut and is not entered into the cell.
    if (!e->text().isEmpty() && !(mods & (Qt::ControlModifier | Qt::AltModifier)))
        OnChar(e->text());
}

void CKxbbView::keyReleaseEvent(QKeyEvent* e)
{
    if (HasSheet() && m_pDoc->sheet.nInputState > 0)
        UpdateFormatBar();
    QAbstractScrollArea::keyReleaseEvent(e);
}

bool CKxbbView::focusNextPrevChild(bool)
{
    return false; // Tab moves between cells
}

void CKxbbView::inputMethodEvent(QInputMethodEvent* e)
{
    // Only committed text goes into the cell. Text still being composed is not drawn by this view.
    if (!e->commitString().isEmpty())
        OnChar(e->commitString());
    e->accept();
}

QVariant CKxbbView::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // The rectangle left by the last painting of the edit cell. Input methods use it to place
    // their candidate window next to the caret.
    if (query == Qt::ImCursorRectangle)
        return m_caretRect;
    return QAbstractScrollArea::inputMethodQuery(query);
}

void CKxbbView::OnChar(const QString& typed)
{
    if (!HasSheet() || m_pDoc->IsEditLocked(-1))
        return;
    // One character at a time, as a key or an input method commit brings them.
    for (const char32_t code : typed.toUcs4()) {
        // The loop runs over whole code points, so a character outside the basic plane, two units
        // in a QString, is judged once and as one character.
        QString text;
        char16_t pending = 0;
        ComposeInputChar(text, pending, code);
        if (text.isEmpty())
            continue;
        if (GbkCharWidth(code) > 2) {
            // Kept texts round-trip in GBK: a character it cannot hold in two bytes is refused.
            QApplication::beep();
            continue;
        }
        CKxbbData& s = m_pDoc->sheet;
        // Selected text is replaced by what is typed: the first character removes it, and the text
        // then goes in at the caret.
        if (s.nInputState == 1)
            m_pDoc->DeleteSelection();
        // The state has to be read before PrepareKey, which sets it back to 0. Shift is taken out
        // of the modifiers because a capital letter must end a selection, not extend it.
        const int state = s.nInputState;
        PrepareKey(0, QGuiApplication::keyboardModifiers() & ~Qt::ShiftModifier);
        // Typing onto a block of cells just drops the block. The character is not entered, and the
        // rest of an input method commit is left out with it.
        if (state == 2)
            break;
        m_pDoc->InsertTypedText(text);
        AfterChange();
    }
    RedrawAllPanes();
}

void CKxbbView::AfterChange()
{
    m_pFrame->Refresh();
}

// ----- Mouse --------------------------------------------------------------------------------------

int CKxbbView::HitTestCell(QPoint pt, QPoint& cell) const
{
    const CKxbbData& s = m_pDoc->sheet;
    const QRect area = GetSheetArea();
    // Outside a drag, a point off the sheet gives 0 and cell is left unset. During a drag the
    // point is still measured, so the caller can tell on which side the pointer has left.
    if (!bSelecting && !area.contains(pt))
        return 0;
    // A point before the area gives -1, one past the last column gives the column count. Both are
    // outside the sheet, and the selection is clamped or the value range-checked before use.
    int x = area.left(), col = pt.x() < x ? -1 : s.nColNum;
    if (pt.x() >= x)
        for (int c = nFirstCol; c < s.nColNum; ++c) {
            const int w = ReportDeviceLength(s.arrColWidth.value(c), s.nScrFact, kReportScreenScale);
            if (pt.x() < x + w) {
                col = c;
                break;
            }
            x += w;
        }
    int y = area.top(), row = pt.y() < y ? -1 : s.nRowNum;
    if (pt.y() >= y)
        for (int r = nFirstRow; r < s.nRowNum; ++r) {
            const int h = ReportDeviceLength(s.arrRowHeight.value(r), s.nScrFact, kReportScreenScale);
            if (pt.y() < y + h) {
                row = r;
                break;
            }
            y += h;
        }
    cell = {col, row};
    // 11 is the cursor cell, 10 another cell and 0 none. Callers rely on the order when they test
    // for 10 or more.
    if (col == s.nCurCol && row == s.nCurRow)
        return 11;
    if (!area.contains(pt) || col < 0 || row < 0 || col >= s.nColNum || row >= s.nRowNum)
        return 0;
    return 10;
}

// Returns 1 for a label, 2 for the boundary after a row or column, 3 for the boundary of a hidden
// one and 0 for neither. The axis that was not hit is -1 in cell, which is how later code tells a
// row from a column.
int CKxbbView::HitTestHeaders(QPoint pt, QPoint& cell, int* offset) const
{
    const CKxbbData& s = m_pDoc->sheet;
    const QPoint h = GetHeaderOffset();
    int kind = 0;
    if (pt.x() < h.x() && pt.y() < h.y()) {
        cell = {-1, -1};
        return 1;
    }
    if (pt.y() < h.y() && pt.x() >= h.x()) {
        int x = h.x();
        for (int c = nFirstCol; c < s.nColNum; ++c) {
            const int right = x + ReportDeviceLength(s.arrColWidth.value(c), s.nScrFact, kReportScreenScale);
            if (qAbs(pt.x() - right) <= 3) {
                // The grab zone is 3 pixels to either side. If a boundary lies at 100 and the next
                // column is hidden, 97 to 99 sizes the visible column and 100 to 103 takes the
                // hidden one, so it can be pulled open again. Both end at the same pixel, and
                // without this test the visible column would win.
                const bool hiddenNext = c + 1 < s.nColNum && !IsShown(true, c + 1) && pt.x() >= right;
                cell = {hiddenNext ? c + 1 : c, -1};
                kind = hiddenNext ? 3 : 2;
                // How far from the boundary the pointer took hold. The drag subtracts it, so the
                // boundary does not jump to the pointer on the first move.
                if (offset)
                    *offset = pt.x() - right;
                break;
            }
            if (pt.x() >= x && pt.x() < right - 3) {
                cell = {c, -1};
                kind = 1;
                break;
            }
            x = right;
        }
    } else if (pt.x() < h.x() && pt.y() >= h.y()) {
        int y = h.y();
        for (int r = nFirstRow; r < s.nRowNum; ++r) {
            const int bottom = y + ReportDeviceLength(s.arrRowHeight.value(r), s.nScrFact, kReportScreenScale);
            if (qAbs(pt.y() - bottom) <= 3) {
                const bool hiddenNext = r + 1 < s.nRowNum && !IsShown(false, r + 1) && pt.y() >= bottom;
                cell = {-1, hiddenNext ? r + 1 : r};
                kind = hiddenNext ? 3 : 2;
                if (offset)
                    *offset = pt.y() - bottom;
                break;
            }
            if (pt.y() >= y && pt.y() < bottom - 3) {
                cell = {-1, r};
                kind = 1;
                break;
            }
            y = bottom;
        }
    }
    // Where sizes may not be changed, a boundary acts as a plain label, so a click there selects
    // the row or column.
    if ((kind == 2 || kind == 3) && m_pDoc->IsEditLocked(0))
        kind = 1;
    return kind;
}

// Turns a pixel position into a caret offset by measuring the text without a painter. The 3 pixels
// match the inset of the text box in DrawEditCell, and points left of the text count as its start.
// The result is never before nTextScroll, the first offset on display.
int CKxbbView::CaretFromPoint(QPoint pt) const
{
    const CKxbbData& s = m_pDoc->sheet;
    const QRect r = GetScreenCellRect(s.nCurCol, s.nCurRow);
    QString text = m_pDoc->GetCellText(s.nCurCol, s.nCurRow, m_pDoc->nEditMode);
    int hit = 0;
    KxReportPaintContext ctx = PaintContext();
    QSize measured = DrawTextRuns(nullptr, ctx, s.nCurCol, s.nCurRow, nullptr, nullptr, text, 0, s.nTextScroll, -1,
                                  qMax(0, pt.x() - r.left() - 3), &hit);
    (void)measured;
    return qMax(hit, s.nTextScroll);
}

void CKxbbView::mousePressEvent(QMouseEvent* e)
{
    if (!HasSheet())
        return;
    setFocus();
    if (e->button() == Qt::RightButton) {
        // A right click moves the cursor to the cell beneath it when nothing is selected. An
        // existing selection stays, so that Copy and Cut in the context menu act on it.
        if (m_pDoc->sheet.nInputState == 0) {
            QPoint cell;
            if (HitTestCell(e->position().toPoint(), cell) >= 10)
                ClickSelect(HitTestCell(e->position().toPoint(), cell), cell, e->position().toPoint(), {});
        }
        return;
    }
    if (e->button() != Qt::LeftButton)
        return;
    m_pDoc->CloseTypingRecord();
    const QPoint pt = e->position().toPoint();
    QPoint cell;
    int kind = HitTestCell(pt, cell);
    // Headers are tried only where no cell was hit. The result is kept in nDragKind and ptHitCell,
    // which decide for the rest of the drag whether it selects cells, selects whole rows or
    // columns, or sizes them.
    if (kind == 0)
        kind = HitTestHeaders(pt, cell, &m_nDragOffset);
    nDragKind = kind;
    ptHitCell = cell;
    ptMouse = pt;
    if (kind == 0)
        return;
    if (kind == 2 || kind == 3) {
        // Grabbing a boundary leaves the selection alone, since EndBoundaryDrag applies the new
        // size to it.
        ptSizingPos = pt;
        ShowSizingStatus(0);
    } else {
        ClickSelect(kind, cell, pt, e->modifiers());
    }
    bSelecting = true;
    // Move events stop when the pointer rests. The timer repeats the drag step ten times a second,
    // so the pane goes on scrolling while the pointer is held outside it.
    nTimerId = startTimer(100);
}

// Applies a press to the selection. A plain click starts afresh; Shift or Ctrl extends what is
// there, after BeginCtrlSelection has been told about the click.
void CKxbbView::ClickSelect(int kind, QPoint cell, QPoint pt, Qt::KeyboardModifiers mods)
{
    CKxbbData& s = m_pDoc->sheet;
    const bool shift = mods & Qt::ShiftModifier, ctrl = mods & Qt::ControlModifier;
    m_pDoc->BeginCtrlSelection(cell.x(), cell.y(), shift, ctrl);
    if (!shift && !ctrl) {
        if (kind == 1) {
            s.nInputState = 2;
            // An x of -1 comes from the row header and spans the columns from first to last;
            // below, a y of -1 does the same for the rows. A click on the corner has both and so
            // selects the whole sheet. The cursor goes to the first cell of the range.
            if (cell.x() == -1) {
                s.ptSelAnchor.a = 0;
                s.ptSelEnd.a = s.nColNum - 1;
                s.nCurCol = 0;
            } else {
                s.ptSelAnchor.a = s.ptSelEnd.a = s.nCurCol = cell.x();
            }
            if (cell.y() == -1) {
                s.ptSelAnchor.b = 0;
                s.ptSelEnd.b = s.nRowNum - 1;
                s.nCurRow = 0;
            } else {
                s.ptSelAnchor.b = s.ptSelEnd.b = s.nCurRow = cell.y();
            }
            s.nCaret = 0;
            m_pDoc->ClampSelection();
            RedrawAllPanes();
            UpdateFormatBar();
            return;
        }
        s.ptSelAnchor = s.ptSelEnd = {cell.x(), cell.y()};
        m_pDoc->ClampSelection();
        const bool wasBlock = s.nInputState == 2;
        s.nInputState = 0;
        // A click that ends a block puts the caret at the start of the clicked cell, even if that
        // is the cursor cell. Finding the caret from the pointer takes a further click.
        if (wasBlock) {
            s.nCurCol = cell.x();
            s.nCurRow = cell.y();
            s.nCaret = 0;
            RedrawAllPanes();
            UpdateFormatBar();
            return;
        }
        if (kind == 11) {
            // The caret is set before SetCurrentCell, which copies it into the text range.
            s.nCaret = CaretFromPoint(pt);
            s.nTextSelStart = s.nTextSelEnd = s.nCaret;
        } else {
            s.nCaret = 0;
            s.nTextScroll = 0;
        }
        SetCurrentCell(cell.x(), cell.y());
        return;
    }
    if (kind == 1) {
        s.nInputState = 2;
        if (cell.x() == -1) {
            s.ptSelAnchor.a = 0;
            s.ptSelEnd.a = s.nColNum - 1;
        } else {
            s.ptSelEnd.a = cell.x();
        }
        if (cell.y() == -1) {
            s.ptSelAnchor.b = 0;
            s.ptSelEnd.b = s.nRowNum - 1;
        } else {
            s.ptSelEnd.b = cell.y();
        }
        s.nCaret = 0;
    } else if (kind == 11 && s.nInputState != 2) {
        s.nInputState = 1;
        s.nCaret = CaretFromPoint(pt);
        s.nTextSelEnd = s.nCaret;
    } else {
        s.nInputState = 2;
        s.ptSelEnd = {cell.x(), cell.y()};
    }
    m_pDoc->ClampSelection();
    RedrawAllPanes();
}

// One step of a drag that selects, run on mouse moves and on timer ticks. It may therefore be
// called repeatedly with the same point, and boundary drags are turned away.
void CKxbbView::DragSelect(QPoint pt)
{
    if (!bSelecting || nDragKind == 2 || nDragKind == 3 || nDragKind == 0)
        return;
    CKxbbData& s = m_pDoc->sheet;
    QPoint cell;
    const int kind = HitTestCell(pt, cell);
    if (kind == 11 && nDragKind >= 10) {
        // The pointer has come back from other cells into the cursor cell, so the block shrinks to
        // that cell and text selection takes over. The caret is not placed until the next step.
        if (s.nInputState == 2) {
            s.ptSelEnd = {s.nCurCol, s.nCurRow};
            s.nInputState = 1;
            m_pDoc->ClampSelection();
            RedrawAllPanes();
            return;
        }
        const int before = s.nInputState;
        s.nInputState = 1;
        s.nCaret = CaretFromPoint(pt);
        s.nTextSelEnd = s.nCaret;
        // As long as the caret has not left its starting point nothing is selected, and the state
        // returns to 0 instead of holding an empty text selection.
        if (before == 0 && s.nTextSelStart == s.nTextSelEnd)
            s.nInputState = 0;
        RedrawAllPanes();
        return;
    }
    if (kind == 10 && nDragKind >= 10) {
        // Repeated ticks over the same cell change nothing, and this test spares a redraw of the
        // panes for them.
        if (KxIntPair{cell.x(), cell.y()} != s.ptSelEnd || s.nInputState != 2) {
            s.nInputState = 2;
            s.ptSelEnd = {cell.x(), cell.y()};
            m_pDoc->ClampSelection();
            RedrawAllPanes();
        }
        return;
    }
    s.nInputState = 2;
    // A drag that began on a row label changes the row end alone, and the columns stay fully
    // spanned. The branch after it does the same for column labels.
    if (nDragKind == 1 && ptHitCell.x() == -1 && cell.y() >= 0 && cell.y() < s.nRowNum) {
        if (s.ptSelEnd.b != cell.y()) {
            s.ptSelEnd.b = cell.y();
            m_pDoc->ClampSelection();
            RedrawAllPanes();
        }
        return;
    }
    if (nDragKind == 1 && ptHitCell.y() == -1 && cell.x() >= 0 && cell.x() < s.nColNum) {
        if (s.ptSelEnd.a != cell.x()) {
            s.ptSelEnd.a = cell.x();
            m_pDoc->ClampSelection();
            RedrawAllPanes();
        }
        return;
    }
    // The pointer is outside the cells, so the pane scrolls by one row or column in one direction.
    // Vertical movement is tried first, which means a pointer beyond a corner scrolls rows until
    // they run out and columns after that.
    const QRect area = GetSheetArea();
    if (pt.y() < area.top() && nFirstRow > 0)
        ScrollPanesVert(nFirstRow - 1);
    else if (pt.y() > area.bottom() && nFirstRow < s.nRowNum - 1)
        ScrollPanesVert(nFirstRow + 1);
    else if (pt.x() < area.left() && nFirstCol > 0)
        ScrollPanesHorz(nFirstCol - 1);
    else if (pt.x() > area.right() && nFirstCol < s.nColNum - 1)
        ScrollPanesHorz(nFirstCol + 1);
    const QRect big = viewport()->rect().adjusted(-100, -100, 100, 100);
    ptMouse = QPoint(qBound(big.left(), ptMouse.x(), big.right()), qBound(big.top(), ptMouse.y(), big.bottom()));
}

void CKxbbView::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint pt = e->position().toPoint();
    ptMouse = pt;
    if (!HasSheet())
        return;
    if (bSelecting) {
        if (nDragKind == 2 || nDragKind == 3) {
            // Takes off the distance at which the boundary was grabbed, on the axis being dragged.
            ptSizingPos = pt - (ptHitCell.x() == -1 ? QPoint(0, m_nDragOffset) : QPoint(m_nDragOffset, 0));
            ShowSizingStatus(1);
            viewport()->update();
        } else if (nDragKind != 0) {
            DragSelect(pt);
        }
        return;
    }
    QPoint cell;
    int kind = HitTestCell(pt, cell);
    if (kind == 0)
        kind = HitTestHeaders(pt, cell);
    if (kind == 11)
        viewport()->setCursor(Qt::IBeamCursor);
    else if (kind == 2 || kind == 3)
        viewport()->setCursor(cell.x() == -1 ? Qt::SplitVCursor : Qt::SplitHCursor);
    else
        viewport()->setCursor(Qt::ArrowCursor);
}

void CKxbbView::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    if (bSelecting && (nDragKind == 2 || nDragKind == 3)) {
        // Worked out again from the release point, which may differ from the last move event.
        ptSizingPos = e->position().toPoint()
                      - (ptHitCell.x() == -1 ? QPoint(0, m_nDragOffset) : QPoint(m_nDragOffset, 0));
        EndBoundaryDrag();
        ShowSizingStatus(2);
    }
    if (m_pDoc->sheet.nInputState > 0)
        UpdateFormatBar();
    if (nTimerId)
        killTimer(nTimerId);
    nTimerId = 0;
    bSelecting = false;
    nDragKind = 0;
}

void CKxbbView::mouseDoubleClickEvent(QMouseEvent* e)
{
    // Qt sends this event in place of the second press. Passing it on lets quick clicks act like
    // separate ones and start a drag as usual.
    mousePressEvent(e);
}

void CKxbbView::timerEvent(QTimerEvent* e)
{
    // The base class may have timers too, so the id is compared. The last known pointer position
    // stands in for a move event.
    if (e->timerId() == nTimerId && bSelecting)
        DragSelect(ptMouse);
}

void CKxbbView::wheelEvent(QWheelEvent* e)
{
    if (!HasSheet())
        return;
    // One row for each wheel event, however large its angle. At the top this asks for row -1,
    // which ScrollPanesVert clamps to 0.
    ScrollPanesVert(e->angleDelta().y() > 0 ? nFirstRow - 1 : nFirstRow + 1);
    e->accept();
}

// Sets the size given by the dragged boundary and, if it was pulled back past its own start,
// closes what it passed over. The changes then go to the document as a single undo record.
void CKxbbView::EndBoundaryDrag()
{
    CKxbbData& s = m_pDoc->sheet;
    // Sizes as they were before the drag. The walk below needs the old positions while sizes are
    // being changed, and the undo record is made from the difference.
    const QList<int> widths = s.arrColWidth, heights = s.arrRowHeight;
    const bool row = ptHitCell.x() == -1;
    int index = row ? ptHitCell.y() : ptHitCell.x();
    const QPoint origin = GetScreenCellPos(row ? 0 : index, row ? index : 0);
    int t = row ? origin.y() : origin.x();
    const int line = row ? ptSizingPos.y() : ptSizingPos.x();
    const int size = ReportDeviceLength(row ? s.arrRowHeight.value(index) : s.arrColWidth.value(index), s.nScrFact,
                                        kReportScreenScale);
    int px = line - t;
    // A press on a boundary without movement ends here, before an undo record or a change is made.
    if (px == size)
        return;
    int dragged = px;
    // Take four columns of 50 pixels and the right edge of the last one dragged from 200 to 70.
    // Column 3 starts at 150, so it would be -80 wide and becomes 0; column 2 starts at 100, gives
    // -30 and becomes 0; column 1 starts at 50 and is left with 20.
    while (true) {
        if (px >= 0) {
            if (row)
                m_pDoc->SetRowHeightPx(index, px);
            else
                m_pDoc->SetColumnWidthPx(index, px);
            break;
        }
        if (row)
            m_pDoc->SetRowHeightPx(index, 0);
        else
            m_pDoc->SetColumnWidthPx(index, 0);
        // The grabbed row or column itself ended at 0, so that is the size the selection gets, not
        // the width left over for an earlier neighbour.
        dragged = 0;
        if (--index < 0)
            break;
        t -= ReportDeviceLength(row ? heights.value(index) : widths.value(index), s.nScrFact, kReportScreenScale);
        px = line - t;
    }
    m_pDoc->ApplySizeToSelection(ptHitCell.x(), ptHitCell.y(), qMax(0, dragged));
    CUndoRecord record;
    if (m_pDoc->DiffSizes(widths, heights, record))
        m_pDoc->AddUndoRecord(record, true);
    RedrawAllPanes(true);
    EnsureCellVisible();
    AfterChange();
}

void CKxbbView::ShowSizingStatus(int kind)
{
    if (kind == 2) {
        m_pFrame->SetStatusText(0, QString());
        return;
    }
    const CKxbbData& s = m_pDoc->sheet;
    // Pixels per millimetre at the present zoom. Doubling the zoom doubles the divisor, so the
    // same row reads the same in the status bar while it takes up twice the pixels.
    const double div = s.nScrFact * kReportScreenScale * 0.01 * 10;
    if (ptHitCell.x() == -1) {
        const int top = GetScreenCellPos(0, ptHitCell.y()).y();
        m_pFrame->SetStatusText(0, QString::asprintf("%d ", ptHitCell.y() + 1) + QString::fromUtf8("行高：")
                                       + QString::asprintf("%.1f", (ptSizingPos.y() - top) / div)
                                       + QString::fromUtf8("毫米"));
    } else {
        const int left = GetScreenCellPos(ptHitCell.x(), 0).x();
        m_pFrame->SetStatusText(0, GetColumnName(ptHitCell.x()) + QString::fromUtf8(" 栏宽：")
                                       + QString::asprintf("%.1f", (ptSizingPos.x() - left) / div)
                                       + QString::fromUtf8("毫米"));
    }
}

void CKxbbView::contextMenuEvent(QContextMenuEvent* e)
{
    if (!HasSheet())
        return;
    QMenu* menu = BuildContextMenu();
    // popup returns at once, so the menu must outlive this function and deletes itself when it is
    // closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(e->globalPos());
}

// Builds the menu from a table in which a null text marks a separator. The view is the parent, and
// the caller decides when the menu goes.
QMenu* CKxbbView::BuildContextMenu()
{
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("305"));
    const struct { int id; const char* text; } items[] = {
        {KxbbCmd::EditFormula, "编辑公式"},  {KxbbCmd::Calculate, "报表计算"},
        {KxbbCmd::ConsolidateUnits, "按核算单位汇总报表"}, {0, nullptr},
        {KxbbCmd::Copy, "复制"},           {KxbbCmd::Cut, "剪切"},
        {KxbbCmd::Paste, "粘贴"},          {0, nullptr},
        {KxbbCmd::Undo, "撤消"},           {KxbbCmd::Redo, "恢复撤消"},
    };
    for (const auto& item : items) {
        if (!item.text) {
            menu->addSeparator();
            continue;
        }
        // Consolidating by unit needs a report of the data file and a book with units.
        if (item.id == KxbbCmd::ConsolidateUnits && (!m_pDoc->bInDataFile || KxTabState().Units().GetSize() <= 0))
            continue;
        QAction* a = menu->addAction(QString::fromUtf8(item.text));
        a->setData(item.id);
        // Shows the state at the time the menu is built. OnCommand checks again when the entry is
        // chosen.
        a->setEnabled(IsCommandEnabled(item.id));
        // The id is captured by value, because the loop variable is gone by the time the entry is
        // triggered.
        connect(a, &QAction::triggered, this, [this, id = item.id] { OnCommand(id); });
    }
    return menu;
}

void CKxbbView::focusInEvent(QFocusEvent* e)
{
    QAbstractScrollArea::focusInEvent(e);
    // The frame must know which pane has the focus. The repaint gives the edit cell its
    // highlighted frame and the caret.
    m_pFrame->SetActiveView(this);
    viewport()->update();
}

void CKxbbView::focusOutEvent(QFocusEvent* e)
{
    QAbstractScrollArea::focusOutEvent(e);
    ptCaretSaved = m_caretRect.topLeft();
    viewport()->update();
}

void CKxbbView::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    UpdateScrollSizes();
}

// ----- Format bar and status ---------------------------------------------------------------------

void CKxbbView::UpdateFormatBar()
{
    m_pFrame->UpdateBar();
    ShowCellStatus();
}

void CKxbbView::ShowCellStatus()
{
    if (!HasSheet())
        return;
    m_pFrame->SetStatusText(
        2, QString::fromUtf8("%1栏,%2行").arg(GetColumnName(m_pDoc->sheet.nCurCol)).arg(m_pDoc->sheet.nCurRow + 1));
}

// Supplies the starting text for the function wizard: the word at the caret, taken from the
// selected text if there is some. A block of cells has no caret word and gives an empty string.
QString CKxbbView::GetFormulaWordAtCaret() const
{
    const CKxbbData& s = m_pDoc->sheet;
    if (s.nInputState == 2)
        return QString();
    QString text = m_pDoc->GetCellText(s.nCurCol, s.nCurRow, m_pDoc->nEditMode);
    if (s.nInputState == 1) {
        QString copy = text;
        text = CKxbbDoc::ExtractSelectedText(copy, s.nTextSelStart, s.nTextSelEnd);
    }
    int count = -1;
    // The caret offset leaves out formatting codes and counts GBK bytes, so the codes are removed
    // before the offset is turned into a string index.
    StripTextCodes(text, count);
    return CCaculateChild::GetWordAtCaret(text, GbkIndexAt(text, s.nCaret));
}

// ----- Commands -------------------------------------------------------------------------------------

bool CKxbbView::IsCommandEnabled(int id) const
{
    // The single set of rules for what is allowed: the context menu greys its entries by it, and
    // OnCommand refuses by it. Changes of cell content ask IsEditLocked(-1), while formula, layout
    // and font commands ask IsEditLocked(0).
    const CKxbbData& s = m_pDoc->sheet;
    const bool sheet = HasSheet();
    const bool editable = !m_pDoc->IsEditLocked(-1);
    switch (id) {
    case KxbbCmd::Undo:
        return sheet && !m_pDoc->UndoRecords().isEmpty() && !m_pDoc->bReadOnly;
    case KxbbCmd::Redo:
        return !m_pDoc->RedoRecords().isEmpty() && !m_pDoc->bReadOnly;
    case KxbbCmd::Copy:
        // Copying needs one connected selection; with further ranges added to it, the command is
        // off.
        return sheet && s.nInputState > 0 && s.arrSelRanges.isEmpty();
    case KxbbCmd::Cut:
        return sheet && s.nInputState > 0 && s.arrSelRanges.isEmpty() && editable;
    case KxbbCmd::Paste: {
        const QMimeData* data = QApplication::clipboard()->mimeData();
        return sheet && editable && data && data->hasText();
    }
    case KxbbCmd::EditFormula:
    case KxbbCmd::FunctionWizard:
        return sheet && !m_pDoc->IsEditLocked(0) && s.nInputState == 0;
    case KxbbCmd::InsertRowsCols:
        // Both limits must leave room, because the dialog can insert rows as well as columns. No
        // sheet is required, so the command also works on an empty report.
        return s.nRowNum < CKxbbData::kMaxRows && s.nColNum < CKxbbData::kMaxColumns && !m_pDoc->IsEditLocked(0);
    case KxbbCmd::ModeMaster:
        return true;
    case KxbbCmd::ModeFetch:
    case KxbbCmd::ModeAudit:
        return sheet;
    case KxbbCmd::ModeSub:
        return sheet && m_pDoc->bSubReport;
    case KxbbCmd::Calculator:
    case KxbbCmd::InterestCalculator:
    case KxbbCmd::PayTaxCalculator:
    case KxbbCmd::PrintByRow:
    case KxbbCmd::PrintByCol:
        return true;
    // --- report calculation and printing ---
    case KxbbCmd::Calculate:
        // A new report is calculated before it is saved.
        if (sheet && !m_pDoc->bReadOnly && m_pDoc->nEditMode != 2 && !m_pDoc->bSubReport
            && (m_pDoc->bInDataFile ? m_pDoc->nNo < 0 : m_pDoc->strMasterPath.isEmpty()))
            return true;
        [[fallthrough]];
    case 43320:
    case 43323:
    // --- end report calculation and printing ---
    case KxbbCmd::ConsolidateUnits:
        // Calculation needs a sub-report outside edit mode 2. If the report is in the data file,
        // it must also have a number above 0 and a sub-number.
        return sheet && !m_pDoc->bReadOnly && m_pDoc->nEditMode != 2 && m_pDoc->bSubReport
               && (!m_pDoc->bInDataFile || (m_pDoc->nNo > 0 && !m_pDoc->sSubNo.isEmpty()));
    // --- report printing ---
    case ID_FILE_PRINT:
    case ID_FILE_PRINT_DIRECT:
    case ID_FILE_PRINT_PREVIEW:
        return s.nRowNum > 0 && s.nColNum > 0;
    // --- end report printing ---
    default:
        // Covers the commands not named above, among them fonts, alignment, lines, sizes, deletion
        // and page setup.
        return sheet && !m_pDoc->IsEditLocked(0);
    }
}

bool CKxbbView::IsCommandChecked(int id) const
{
    KxTextStyle style;
    QString mixed;
    switch (id) {
    case KxbbCmd::PrintByRow: return m_pDoc->bPrintByRow != 0;
    case KxbbCmd::PrintByCol: return m_pDoc->bPrintByCol != 0;
    case KxbbCmd::ModeMaster: return m_pDoc->nEditMode == 0;
    case KxbbCmd::ModeFetch: return m_pDoc->nEditMode == 1;
    case KxbbCmd::ModeAudit: return m_pDoc->nEditMode == 2;
    case KxbbCmd::ModeSub: return m_pDoc->nEditMode == 3;
    case KxbbCmd::Bold:
    case KxbbCmd::Italic:
    case KxbbCmd::Underline:
        if (!HasSheet())
            return false;
        // mixed holds the codes of attributes that differ within the selection. A style counts as
        // checked when it is on and its code is absent there, so a half-bold selection shows Bold
        // unchecked.
        m_pDoc->GetSelectionFontState(style, mixed);
        if (id == KxbbCmd::Bold)
            return style.font.lfWeight == 700 && !mixed.contains(QStringLiteral("\x1bG"));
        // The literal is split because A and C are hexadecimal digits and would be read as part of
        // the escape. G is not one, so the bold code can be written in one piece.
        if (id == KxbbCmd::Italic)
            return style.font.lfItalic && !mixed.contains(QStringLiteral("\x1b" "A"));
        return style.font.lfUnderline && !mixed.contains(QStringLiteral("\x1b" "C"));
    default: break;
    }
    // The position in the table is the alignment code of the document and matches the numbers
    // OnCommand passes to OnAlignCommand. Reordering the entries would tick the wrong button.
    static const int hcodes[] = {KxbbCmd::AlignLeft, KxbbCmd::AlignRight, KxbbCmd::AlignCentre,
                                 KxbbCmd::AlignDistributed, KxbbCmd::SpanLeft, KxbbCmd::SpanRight,
                                 KxbbCmd::SpanCentre, KxbbCmd::SpanDistributed};
    // Vertical codes go by position as well; OnCommand passes them with 10 added, so RowsCentre at
    // position 4 is 14. The 0 holds the place of code 3, which has no command here.
    static const int vcodes[] = {KxbbCmd::VCentre, KxbbCmd::RowsBottom, KxbbCmd::RowsTop, 0, KxbbCmd::RowsCentre};
    if (!HasSheet())
        return false;
    KxIntPair codes;
    bool kh = false, kv = false, ns = false;
    m_pDoc->GetAlignment(codes, kh, kv, ns);
    for (int i = 0; i < 8; ++i)
        if (hcodes[i] == id)
            return kh && codes.a == i;
    for (int i = 0; i < 5; ++i)
        if (vcodes[i] == id)
            return kv && codes.b == i;
    return false;
}

// Entry point for commands from keys and menu. False means the command was disabled or unknown;
// true means it was taken up, which includes a dialog that was cancelled. Copy instead reports
// whether there was text to copy.
bool CKxbbView::OnCommand(int id)
{
    if (!IsCommandEnabled(id))
        return false;
    switch (id) {
    case KxbbCmd::Undo:
    case KxbbCmd::Redo:
        setFocus();
        if (m_pDoc->UndoRedo(id == KxbbCmd::Undo)) {
            // Undo can bring back or remove rows and columns, so the scroll ranges are set anew
            // before the cursor cell is scrolled into view.
            RedrawAllPanes(true);
            EnsureCellVisible();
            AfterChange();
        }
        return true;
    case KxbbCmd::Copy:
        return OnEditCopy();
    case KxbbCmd::Cut:
        // The selection is deleted only after its text has reached the clipboard, so a copy that
        // yields nothing does not lose content.
        if (OnEditCopy() && !m_pDoc->IsEditLocked(-1)) {
            m_pDoc->DeleteSelection();
            RedrawAllPanes();
            AfterChange();
        }
        return true;
    case KxbbCmd::Paste:
        OnEditPaste();
        return true;
    case KxbbCmd::Bold:
    case KxbbCmd::Italic:
    case KxbbCmd::Underline:
        OnFontStyle(id);
        return true;
    case KxbbCmd::AlignLeft: OnAlignCommand(0); return true;
    case KxbbCmd::AlignRight: OnAlignCommand(1); return true;
    case KxbbCmd::AlignCentre: OnAlignCommand(2); return true;
    case KxbbCmd::AlignDistributed: OnAlignCommand(3); return true;
    case KxbbCmd::SpanLeft: OnAlignCommand(4); return true;
    case KxbbCmd::SpanRight: OnAlignCommand(5); return true;
    case KxbbCmd::SpanCentre: OnAlignCommand(6); return true;
    case KxbbCmd::SpanDistributed: OnAlignCommand(7); return true;
    case KxbbCmd::VCentre: OnAlignCommand(10); return true;
    case KxbbCmd::RowsBottom: OnAlignCommand(11); return true;
    case KxbbCmd::RowsTop: OnAlignCommand(12); return true;
    case KxbbCmd::RowsCentre: OnAlignCommand(14); return true;
    case KxbbCmd::AlignDialog: OnAlignCommand(-1); return true;
    case KxbbCmd::Lines: OnLineCommand(-1); return true;
    case KxbbCmd::NoFrame: OnLineCommand(8); return true;
    case KxbbCmd::InsertRowsCols: OnRowsColsDialog(true); return true;
    case KxbbCmd::DeleteRowsCols: OnRowsColsDialog(false); return true;
    case KxbbCmd::RowColSize: OnSetRowColSize(); return true;
    case KxbbCmd::NumberFormat: OnNumberFormat(); return true;
    case KxbbCmd::EditFormula: OnEditFormula(); return true;
    case KxbbCmd::FunctionWizard: OnFunctionWizard(); return true;
    case KxbbCmd::Calculator:
    case KxbbCmd::InterestCalculator:
    case KxbbCmd::PayTaxCalculator:
        OnCalculator(id);
        return true;
    case KxbbCmd::Variables: OnVariables(); return true;
    case KxbbCmd::PrintByRow:
        // The two print orders exclude each other, so turning one on clears the other. Both may be
        // off.
        m_pDoc->bPrintByRow = !m_pDoc->bPrintByRow;
        if (m_pDoc->bPrintByRow)
            m_pDoc->bPrintByCol = 0;
        return true;
    case KxbbCmd::PrintByCol:
        m_pDoc->bPrintByCol = !m_pDoc->bPrintByCol;
        if (m_pDoc->bPrintByCol)
            m_pDoc->bPrintByRow = 0;
        return true;
    case KxbbCmd::FontDialog: OnFontDialog(); return true;
    case KxbbCmd::ModeMaster:
    case KxbbCmd::ModeFetch:
    case KxbbCmd::ModeAudit:
    case KxbbCmd::ModeSub: {
        const int mode = id == KxbbCmd::ModeMaster ? 0 : id == KxbbCmd::ModeFetch ? 1 : id == KxbbCmd::ModeAudit ? 2 : 3;
        if (mode != m_pDoc->nEditMode) {
            m_pDoc->nEditMode = mode;
            RedrawAllPanes();
        }
        return true;
    }
    // --- report calculation ---
    case KxbbCmd::Calculate:
    case KxbbCmd::ConsolidateUnits:
    case 43320:
    case 43323:
        if (RunReportCalcCommand(m_pDoc, id, this)) {
            RedrawAllPanes();
            AfterChange();
        }
        return true;
    // --- end report calculation ---
    // --- report printing ---
    case ID_FILE_PRINT:
    case ID_FILE_PRINT_DIRECT: {
        CReportPrintJob job(*m_pDoc);
        job.PrintPages(id);
        return true;
    }
    case ID_FILE_PRINT_PREVIEW: {
        CReportPrintJob job(*m_pDoc);
        // The preview is given the frame's report bar if there is a frame, and a null pointer
        // otherwise.
        job.pReportBar = m_pFrame ? m_pFrame->ReportBar() : nullptr;
        job.PrintPreview();
        return true;
    }
    case ID_FILE_PAGE_SETUP:
        if (RunReportPageSetup(*m_pDoc, this)) {
            RedrawAllPanes();
            AfterChange();
        }
        return true;
    // --- end report printing ---
    default:
        // The line presets are reached by subtraction, so their command ids must stay consecutive
        // and in the order in which MakeLinePreset numbers them. NoFrame lies outside this and
        // passes its preset number directly.
        if (id >= KxbbCmd::FrameThickGridThin && id <= KxbbCmd::NoGrid) {
            OnLineCommand(id - KxbbCmd::FrameThickGridThin);
            return true;
        }
        return false;
    }
}

// The zoom is part of the sheet, so it applies to the panes together. Header sizes and the share
// of the sheet that fits depend on it, which is why the scroll bars are set up again and the
// cursor cell brought back into view.
void CKxbbView::SetZoom(int percent)
{
    if (!HasSheet() || percent == m_pDoc->sheet.nScrFact)
        return;
    m_pDoc->sheet.nScrFact = percent;
    RedrawAllPanes(true);
    EnsureCellVisible();
    m_pDoc->AddChange(8);
}

// Common end of the font commands: style carries the values and codes names the attributes to be
// written. Callers start from the font state of the selection, change one value and pass its code.
void CKxbbView::ApplyFontChange(const KxTextStyle& style, const QString& codes)
{
    if (!HasSheet() || m_pDoc->IsEditLocked(0))
        return;
    m_pDoc->ApplyFontToSelection(style, codes);
    RedrawAllPanes();
    AfterChange();
}

void CKxbbView::SetFontFace(const QString& face)
{
    KxTextStyle style;
    QString mixed;
    m_pDoc->GetSelectionFontState(style, mixed);
    style.font.lfFaceName = face;
    ApplyFontChange(style, QStringLiteral("\x1bO"));
}

void CKxbbView::SetFontSize(int size)
{
    KxTextStyle style;
    QString mixed;
    m_pDoc->GetSelectionFontState(style, mixed);
    style.font.lfHeight = size;
    ApplyFontChange(style, QStringLiteral("\x1bP"));
}

void CKxbbView::OnFontStyle(int id)
{
    KxTextStyle style;
    QString mixed;
    m_pDoc->GetSelectionFontState(style, mixed);
    // The switch-on codes are G, A and C, and the next letter switches the same style off: H, B
    // and D.
    const char on = id == KxbbCmd::Bold ? 'G' : id == KxbbCmd::Italic ? 'A' : 'C';
    const char off = char(on + 1);
    bool state = true;
    // A selection with mixed styles is first made uniform: a half-bold one turns fully bold, and
    // the next use turns bold off. Only a selection that has the style throughout is switched off
    // at once.
    const bool uniform = !mixed.contains(QString(QChar(0x1B)) + QLatin1Char(on));
    if (id == KxbbCmd::Bold) {
        if (uniform && style.font.lfWeight == 700)
            state = false;
        style.font.lfWeight = state ? 700 : 400;
    } else if (id == KxbbCmd::Italic) {
        if (uniform && style.font.lfItalic)
            state = false;
        style.font.lfItalic = state;
    } else {
        if (uniform && style.font.lfUnderline)
            state = false;
        style.font.lfUnderline = state;
    }
    ApplyFontChange(style, QString(QChar(0x1B)) + QLatin1Char(state ? on : off));
}

void CKxbbView::OnFontDialog()
{
    KxTextStyle style;
    QString mixed;
    m_pDoc->GetSelectionFontState(style, mixed);
    QString codes;
    // Confirming the dialog without changing an attribute leaves codes empty, and then the
    // selection is left as it was.
    if (!RunReportFontDialog(this, style, mixed, codes) || codes.isEmpty())
        return;
    ApplyFontChange(style, codes);
}

void CKxbbView::OnLineCommand(int preset)
{
    KxLineState state;
    if (!m_pDoc->GetLineState(state))
        return;
    // A negative preset opens the dialog, filled with the present lines. Otherwise the preset
    // replaces the state that was read, which then served only to find out whether lines can be
    // set.
    if (preset < 0) {
        CLineSetDlg dlg(state, this);
        if (dlg.DoModal() != IDOK)
            return;
        dlg.GetLineState(state);
    } else {
        state = CKxbbDoc::MakeLinePreset(preset);
    }
    m_pDoc->ApplyLineCommand(state);
    RedrawAllPanes();
    AfterChange();
}

void CKxbbView::OnAlignCommand(int code)
{
    if (code == -1) {
        KxIntPair codes;
        bool kh = false, kv = false, ns = false;
        m_pDoc->GetAlignment(codes, kh, kv, ns);
        CAlignDlg dlg(codes.a, codes.b, kh, kv, ns, this);
        if (dlg.DoModal() != IDOK)
            return;
        // The known flags go into the dialog to say whether the selection shares one alignment,
        // and come back to say which directions have a value to apply.
        m_pDoc->AlignCommand(-1, dlg.m_nHAlign, dlg.m_nVAlign, dlg.m_bKnownH, dlg.m_bKnownV);
    } else {
        m_pDoc->AlignCommand(code);
    }
    RedrawAllPanes();
    AfterChange();
}

// Serves both insertion and deletion; the dialog is told which by its first argument and gets the
// sheet size and cursor as its starting point. The scroll ranges are recomputed because the counts
// change.
void CKxbbView::OnRowsColsDialog(bool insert)
{
    const CKxbbData& s = m_pDoc->sheet;
    CRowColDlg dlg(insert ? 1 : 0, this);
    dlg.m_nRows = s.nRowNum;
    dlg.m_nCols = s.nColNum;
    dlg.m_nCurRow = s.nCurRow;
    dlg.m_nCurCol = s.nCurCol;
    if (dlg.DoModal() != IDOK)
        return;
    if (insert)
        m_pDoc->InsertRowsCols(dlg.m_nStartCol, dlg.m_nStartRow, dlg.m_nColCount, dlg.m_nRowCount);
    else
        m_pDoc->DeleteRowsCols(dlg.m_nStartCol, dlg.m_nStartRow, dlg.m_nColCount, dlg.m_nRowCount);
    RedrawAllPanes(true);
    AfterChange();
}

// The dialog works on copies of the sizes, so cancelling leaves the sheet untouched. Width and
// height have separate apply flags, and one can be set without the other.
void CKxbbView::OnSetRowColSize()
{
    KxIntRect range;
    KxIntPair size;
    bool wu = false, hu = false;
    m_pDoc->GetSizeRange(range, size, wu, hu);
    CRowHeightDlg dlg(this);
    dlg.m_range = range;
    dlg.m_nWidth = size.a;
    dlg.m_nHeight = size.b;
    dlg.m_bWidthUniform = wu;
    dlg.m_bHeightUniform = hu;
    dlg.m_widths = m_pDoc->sheet.arrColWidth;
    dlg.m_heights = m_pDoc->sheet.arrRowHeight;
    dlg.m_nRows = m_pDoc->sheet.nRowNum;
    dlg.m_nCols = m_pDoc->sheet.nColNum;
    if (dlg.DoModal() != IDOK)
        return;
    m_pDoc->SetSizesCommand(dlg.m_range, dlg.m_nWidth, dlg.m_nHeight, dlg.m_bApplyWidth, dlg.m_bApplyHeight);
    RedrawAllPanes(true);
    EnsureCellVisible();
    AfterChange();
}

void CKxbbView::OnNumberFormat()
{
    KxIntPair pair;
    bool uniform = false;
    m_pDoc->GetSelectionNumberFormat(pair, uniform);
    CNumberFormatDlg dlg(pair.a, pair.b, uniform, this);
    if (dlg.DoModal() != IDOK || dlg.m_bKeep)
        return;
    if (m_pDoc->NumberFormatCommand(dlg.m_nMin, dlg.m_nMax)) {
        RedrawAllPanes();
        AfterChange();
    }
}

void CKxbbView::OnEditFormula()
{
    CCellFormulaDlg dlg(m_pDoc, nullptr);
    if (dlg.DoModal() != IDOK)
        return;
    // Formula and variable list go in with one call, since the formula may use variables that were
    // defined in the dialog.
    m_pDoc->SetCellTextFromDialog(dlg.m_strFormula, dlg.m_varList);
    RedrawAllPanes();
    AfterChange();
}

void CKxbbView::OnFunctionWizard()
{
    CFunctionWizardDlg dlg(&m_pDoc->sheet.varList, nullptr);
    dlg.m_strFormula = GetFormulaWordAtCaret();
    if (dlg.DoModal() != IDOK)
        return;
    m_pDoc->SetCellTextFromDialog(dlg.m_strFormula, dlg.m_varList);
    RedrawAllPanes();
    AfterChange();
}

void CKxbbView::OnVariables()
{
    CFormulaVarDlg dlg(m_pDoc->sheet.varList, this);
    if (dlg.DoModal() != IDOK)
        return;
    // An unchanged list is not reported as a change, even if the dialog was confirmed.
    if (!dlg.m_varList.IsEqual(m_pDoc->sheet.varList)) {
        m_pDoc->sheet.varList = dlg.m_varList;
        m_pDoc->AddChange(8);
        AfterChange();
    }
}

// Runs one of three calculators and writes its result into the sheet. They can be opened in a
// locked report too; the editable flag is passed on to them, and the result is then dropped.
void CKxbbView::OnCalculator(int id)
{
    setFocus();
    m_pDoc->ClampSelection();
    const bool editable = HasSheet() && !m_pDoc->IsEditLocked(-1);
    QString result;
    bool confirmed = false;
    if (id == KxbbCmd::Calculator) {
        // The sum of the selection is offered as the starting value, which is why the selection is
        // clamped to the sheet before this.
        CCalculatorDlg dlg(editable, m_pDoc->GetSelectionSumText(), nullptr);
        confirmed = dlg.DoModal() == IDOK;
        result = dlg.m_strResult;
    } else if (id == KxbbCmd::InterestCalculator) {
        CInterestCalcDlg dlg(editable, nullptr);
        confirmed = dlg.DoModal() == IDOK;
        result = dlg.m_strResult;
    } else {
        // The application's pay-tax calculator; false without an open data file.
        confirmed = KxApp().ShowIncomeTaxCalculator(editable, result);
    }
    if (!confirmed || !editable)
        return;
    m_pDoc->SetCellTextFromTool(result);
    RedrawAllPanes();
    AfterChange();
}

bool CKxbbView::OnEditCopy()
{
    setFocus();
    m_pDoc->ClampSelection();
    QString rich;
    bool block = false;
    // Returns the plain text and fills in the rich form. Only a block replaces the rich text kept
    // inside the application, so copying text within a cell leaves the earlier one in place.
    const QString plain = m_pDoc->CopySelectionText(&rich, &block);
    if (block)
        CBbDataType::ReportClipboardText() = rich;
    // With nothing to copy the clipboard keeps its content, and the false result stops Cut from
    // deleting.
    if (plain.isEmpty())
        return false;
    QApplication::clipboard()->setText(plain);
    return true;
}

void CKxbbView::OnEditPaste()
{
    setFocus();
    if (m_pDoc->IsEditLocked(-1))
        return;
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data || !data->hasText())
        return;
    // Both forms are handed over: the plain text now on the clipboard, which may come from another
    // program, and the rich text kept by the last block copy.
    m_pDoc->PasteText(data->text(), CBbDataType::ReportClipboardText());
    RedrawAllPanes();
    AfterChange();
}
