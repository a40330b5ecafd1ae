/*
 * Draws and edits a form with a title, note lines above and below, and a ruled grid of body rows,
 * both on screen and on paper. Cell contents are not kept here: GetCellInfo and SetCellText, hooks
 * for a derived view, read and write them, and further hooks report changes and moves. Keys and
 * mouse meet in PlaceCaret, which keeps m_cur (the caret), m_anchor (the other end of a selection)
 * and m_edit (the cell whose starting text is remembered) in step. Positions come from two
 * layouts: m_screen, refreshed by PrepareLayout, and m_print, which PreparePrintLayout must fill
 * before DrawPage. Caret positions count GBK bytes rather than QChars, so the Gbk helpers convert
 * in both directions.
 */
#include "KxFormView.h"

#include "CalculatorDlg.h"
#include "InterestCalcDlg.h"
#include "KxApp.h"
#include "KxClipboard.h"
#include "KxCommandEvent.h"
#include "KxGbk.h"
#include "KxNumber.h"
#include "KxPlatform.h"
#include "KxText.h"
#include "KxTypedValue.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintDevice>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

namespace {

// Areas are passed around as strings. HitTest adds a letter for borders and edges ("TEXTH",
// "TEXTV", "TEXTL"), so a name exactly equal to one of these three means the inside of a cell that
// can hold the caret.
const QString kText = QStringLiteral("TEXT");
const QString kHead = QStringLiteral("HEAD");
const QString kFoot = QStringLiteral("FOOT");

// The lowest byte is red, then green, then blue: 0xFF8000 gives red 0, green 128, blue 255.
// Passing the number straight to QColor would swap red and blue.
QColor FromColorRef(unsigned c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// Heading rows and total rows (FORMHEAD, FORMFOOT) take no caret. PlaceCaret drops calls for such
// areas, which is why the mouse handlers can hand it whatever name HitTest returned.
bool IsCaretArea(const QString& area)
{
    return area == kText || area == kHead || area == kFoot;
}

// The caret moved onto a character boundary (a caret inside a character goes behind it).
int RoundCaret(const QString& text, int caret)
{
    // The two early returns also keep text.at(index) below inside the string. With "a中" (one byte
    // plus two) a caret of 2 falls inside the second character: that one starts at 1, which is
    // less than 2, so the caret moves behind it to 3.
    if (caret <= 0)
        return 0;
    const int length = GbkLength(text);
    if (caret >= length)
        return length;
    const int index = GbkIndexAt(text, caret);
    int offset = GbkOffsetOf(text, index);
    // A character outside the basic plane takes two QChars, so both are stepped over; stopping
    // between them would split the pair.
    if (offset < caret)
        offset = GbkOffsetOf(text, index + (text.at(index).isHighSurrogate() ? 2 : 1));
    return offset;
}

// The caret one character further (forward) or back.
int NextCaret(const QString& text, int caret, bool forward)
{
    // Works on character indexes and converts back, so a two-byte character is crossed in one
    // step: in "a中b" forward from 1 gives 3, and back from 3 gives 1. At either end the caret
    // stays at 0 or at the full length.
    const int index = GbkIndexAt(text, caret);
    if (forward) {
        if (index >= text.size())
            return GbkLength(text);
        return GbkOffsetOf(text, index + (text.at(index).isHighSurrogate() ? 2 : 1));
    }
    if (index <= 0)
        return 0;
    const int back = index >= 2 && text.at(index - 1).isLowSurrogate() ? 2 : 1;
    return GbkOffsetOf(text, index - back);
}

// TextBefore and TextFrom cut at the same index, so joined for one caret they give the whole text
// again. The delete methods rely on this: they join TextBefore at the start of the removed part
// with TextFrom at its end.
QString TextBefore(const QString& text, int caret)
{
    return text.left(GbkIndexAt(text, caret));
}

QString TextFrom(const QString& text, int caret)
{
    return text.mid(GbkIndexAt(text, caret));
}

// Clipboard text as rows of fields, read once: "\r\n", "\n\r" and "\r" end lines like "\n",
// and a last line feed ends the last row rather than opening an empty one.
QList<QStringList> SplitTabRows(const QString& text)
{
    QString s = text;
    // The two-character endings must go first; replacing a lone "\r" earlier would turn "\r\n"
    // into two line feeds and put an empty row between the lines. "1\t2\r\n3\r\n" ends up as the
    // rows {1, 2} and {3}, so rows may differ in length.
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    s.replace(QLatin1String("\n\r"), QLatin1String("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = s.split(QLatin1Char('\n'));
    // The size test keeps the one empty line of an empty text, which becomes one row with one
    // empty field.
    if (lines.size() > 1 && lines.back().isEmpty())
        lines.removeLast();
    QList<QStringList> rows;
    rows.reserve(lines.size());
    for (const QString& line : lines)
        rows.append(line.split(QLatin1Char('\t')));
    return rows;
}

// Fonts of the four regions measured on one device: the heights are the stored ones (scaled
// for the printer), the widths measured.
class CQtFormMetrics : public IKxFormMetrics
{
public:
    CQtFormMetrics(const CKxFormView& view, bool printing, QPaintDevice* device)
    {
        // The order of these names is the region number that FontHeight and TextWidth are called
        // with, so it has to agree with KxAreaRegion. The fonts are asked for row 0, column 0, so
        // one font per region decides the measures whatever a single cell is drawn with.
        static const char* const areas[4] = {"TOPIC", "HEAD", "TEXT", "FOOT"};
        for (int r = 0; r < 4; ++r) {
            const KxLogFont font = view.GetAreaFont(0, 0, QString::fromLatin1(areas[r]), printing);
            m_heights[r] = std::abs(font.lfHeight);
            m_fonts[r] = view.MakeFont(font, printing);
        }
        m_device = device;
    }
    int FontHeight(int region) const override { return m_heights[region]; }
    int TextWidth(const QString& text, int region) const override
    {
        // With a device the widths are in its own pixels, which a printed layout needs; without
        // one the screen is measured.
        const QFontMetrics metrics = m_device ? QFontMetrics(m_fonts[region], m_device) : QFontMetrics(m_fonts[region]);
        return metrics.horizontalAdvance(text);
    }

private:
    int m_heights[4] = {0, 0, 0, 0};
    QFont m_fonts[4];
    QPaintDevice* m_device = nullptr;
};

} // namespace

CKxFormView::CKxFormView(QWidget* parent) : QAbstractScrollArea(parent)
{
    // ResetView is not called from here, because it reads the current cell through GetCellInfo,
    // and while this constructor runs a derived view's override is not yet in effect.
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    // Without tracking, Qt sends moves only while a button is down, and mouseMoveEvent could not
    // change the cursor shape over borders and cells.
    viewport()->setMouseTracking(true);
    // Qt no longer clears the viewport before a paint, so DrawScreen has to fill the whole of it
    // first, and does.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    InitMembers();
}

CKxFormView::~CKxFormView() = default;

void CKxFormView::InitMembers()
{
    m_nMouseState = 0;
    m_strDragName.clear();
    m_bDirectPrint = 0;
    m_bOverprint = 0;
    m_bEditable = m_bModified = m_bSelectMode = 0;
    m_bHasFocus = false;
    m_cur = KxFormCell();
    m_anchor = KxFormCell();
    m_edit = KxFormCell();
    m_nHeadLines = m_nHeadRows = m_nFootRows = m_nFootLines = 0;
    // A form has at least one body row; SetAreaSizes, FillLayout and OnDelete hold to the same
    // minimum, so m_nBodyRows - 1 is a usable row number.
    m_nBodyRows = 1;
    m_widths.clear();
    m_nEditWidth = m_nEditDecimals = 0;
    // Starting values until PreparePrintLayout works them out from the device. They are close to
    // what its formulas give at 180 dpi: 180 * 0.003937824 is about 0.709, and 180 * 0.01 is 1.8.
    m_dPrinterScaleX = m_dPrinterScaleY = 0.7085;
    m_dScreenSpacingScale = 0.2;
    m_dPrinterFontScale = 1.8;
    m_settings.FieldMode = QStringLiteral("0");
}

void CKxFormView::Reinitialize()
{
    InitMembers();
    ResetView();
}

void CKxFormView::ClearLayout()
{
    m_widths.clear();
    ClearNoteLayout();
}

// The order matters: LoadLayout runs before the current cell is read again, and SyncColumnWidths
// comes last because it writes the widths in use into m_settings, which Load has just filled.
void CKxFormView::ResetView()
{
    m_merged.clear();
    LoadLayout();
    UpdateCellState();
    // Without a readable database the view keeps the settings it has.
    if (CKxDatabase* db = KxApp().GetDatabase())
        (void)m_settings.Load(db, m_nSettingsKey, m_settings.FieldMode);
    SyncColumnWidths();
}

// ===== Hooks of the base =======================================================================

void CKxFormView::DrawCell(KxFormPaint&, int, int, const QString&) {}

void CKxFormView::GetCellInfo(int, int, const QString&, QString& text, QString& spec, int& width, int& decimals)
{
    text = QStringLiteral("派生类无值提供");
    spec = QStringLiteral("STRING");
    width = 20;
    decimals = 0;
}

void CKxFormView::SetCellText(int, int, const QString&, const QString&) {}
// This is the answer for a single cell; m_bEditable is the switch for the whole view, and the
// editing methods ask for both.
bool CKxFormView::IsCellEditable(int, int, const QString&) { return true; }
// Called with the new text when the caret leaves a cell whose text differs from what it was on
// arrival, and at once by the block operations (clear, paste, fill), which write to cells the
// caret does not visit.
void CKxFormView::OnCellChanged(const QString&, int, int, const QString&) {}
// Takes the first row, the last row and the distance, negative for up: inserting three lines at
// row 2 of five rows calls it with 2, 4, 3. The base moves nothing, so a view that keeps its own
// rows has to shift them here. The last row can be smaller than the first, which means no rows.
void CKxFormView::MoveRows(int, int, int) {}
void CKxFormView::OnCurrentCellChanged(int, int, const QString&) {}
// PlaceCaret calls this while m_cur still names the old cell, and OnCurrentCellChanged once m_cur
// names the new one.
void CKxFormView::OnLeaveCell(int, int, const QString&) {}
void CKxFormView::OnMouseMoveCell(int, int, int, int, int, const QString&) {}

// The stored height may be negative, so its size is taken before scaling: -16 becomes 16 on screen
// and 48 on a 300 dpi printer, where the font scale is 3. Width 0 leaves the letter width to the
// font.
KxLogFont CKxFormView::GetAreaFont(int, int, const QString& area, bool printing) const
{
    KxLogFont font = m_settings.Fonts[KxAreaRegion(area)];
    font.lfHeight = std::abs(font.lfHeight);
    if (printing)
        font.lfHeight = int(font.lfHeight * m_dPrinterFontScale);
    font.lfWidth = 0;
    return font;
}

QFont CKxFormView::MakeFont(const KxLogFont& font, bool) const
{
    QFont f(font.lfFaceName.isEmpty() ? QStringLiteral("宋体") : font.lfFaceName);
    // The size is set in pixels, not points, so it agrees with the heights CQtFormMetrics gives
    // the layout. Qt accepts no pixel size below 1, hence the lower bound.
    f.setPixelSize(std::max(1, std::abs(font.lfHeight)));
    // A weight of 0 leaves the font's default; from 600 upwards it is bold, and what lies between
    // is normal.
    if (font.lfWeight > 0)
        f.setWeight(font.lfWeight >= 600 ? QFont::Bold : QFont::Normal);
    f.setItalic(font.lfItalic != 0);
    f.setUnderline(font.lfUnderline != 0);
    f.setStrikeOut(font.lfStrikeOut != 0);
    return f;
}

// Gives the colour that text of the area is drawn in, not a rectangle; the drawing methods use it
// as pen. A region other than title, head and text gets the tail colour.
QColor CKxFormView::GetArea(const QString& area) const
{
    switch (KxAreaRegion(area)) {
    case KxRegionTitle:
        return FromColorRef(m_settings.TopicColor);
    case KxRegionHead:
        return FromColorRef(m_settings.HeadColor);
    case KxRegionText:
        return FromColorRef(m_settings.TextColor);
    default:
        return FromColorRef(m_settings.TailColor);
    }
}

// Mind the order of the arguments: the drawing code passes the column first and the row second,
// the reverse of GetCellInfo and IsCellEditable.
QColor CKxFormView::GetCellTextColor(int, int, const QString& area)
{
    return GetArea(area);
}

// ===== Layout ==================================================================================

int CKxFormView::ScaleLength(bool printing) const
{
    // Turns the stored row spacing into whole pixels, cut off rather than rounded: a PageRow of 40
    // gives 8 pixels at the screen scale of 0.2.
    return int(m_settings.PageRow * (printing ? m_dPrinterScaleY : m_dScreenSpacingScale));
}

// The QRect is only a holder for four margins: x is left, y is top, width is right and height is
// bottom. FillLayout takes it apart again, so geometry calls such as right() or contains() make no
// sense on it.
QRect CKxFormView::GetMargins(bool printing) const
{
    if (!printing)
        return m_screenMargins;
    const int ox = KxApp().GetPrinterOffsetX();
    const int oy = KxApp().GetPrinterOffsetY();
    // The printer offset comes off before scaling, so the margins are measured from where the
    // device starts to print. At 300 dpi, with a scale of about 1.181, a left margin of 200 and an
    // offset of 50 give 150 * 1.181, cut to 177 pixels.
    return QRect(int((m_settings.PageLeft - ox) * m_dPrinterScaleX), int((m_settings.PageTop - oy) * m_dPrinterScaleY),
                 int((m_settings.PageRight - ox) * m_dPrinterScaleX),
                 int((m_settings.PageBottom - oy) * m_dPrinterScaleY));
}

QSize CKxFormView::GetPageSize(bool printing) const
{
    if (printing) {
        const int ox = KxApp().GetPrinterOffsetX();
        const int oy = KxApp().GetPrinterOffsetY();
        // The offset comes off twice, once for each side: a width of 2100 with an offset of 50
        // leaves 2000 units, 2362 pixels at 300 dpi.
        return QSize(int((m_settings.PageWidth - 2 * ox) * m_dPrinterScaleX),
                     int((m_settings.PageLength - 2 * oy) * m_dPrinterScaleY));
    }
    // On screen the width is that of the last prepared m_screen, so PrepareLayout has to have run.
    return QSize(m_screen.PageWidth(), viewport()->height());
}

// Copies everything the geometry depends on into `layout` and lets it work out the positions. It
// is done afresh before drawing and hit testing, so a change to the sizes, widths or settings
// needs no further notice to the layout.
void CKxFormView::FillLayout(CKxFormLayout& layout, bool printing, QPaintDevice* device) const
{
    layout.bPrinting = printing;
    layout.nHeadLines = m_nHeadLines;
    layout.nHeadRows = m_nHeadRows;
    layout.nBodyRows = std::max(1, m_nBodyRows);
    layout.nFootRows = m_nFootRows;
    layout.nFootLines = m_nFootLines;
    layout.widths = m_widths;
    layout.headCells = m_headCells;
    layout.footCells = m_footCells;
    const QRect margins = GetMargins(printing);
    layout.nMarginLeft = margins.x();
    layout.nMarginTop = margins.y();
    layout.nMarginRight = margins.width();
    layout.nMarginBottom = margins.height();
    layout.nSpacing = ScaleLength(printing);
    // The first row is set only for the screen. A printed layout gets its own from
    // PreparePrintLayout and DrawPage, so the scroll position does not reach the paper.
    if (printing) {
        const QSize page = GetPageSize(true);
        layout.nPageWidth = page.width();
        layout.nPageHeight = page.height();
        layout.nClientWidth = page.width();
    } else {
        layout.nPageHeight = viewport()->height();
        layout.nClientWidth = viewport()->width();
        layout.nFirstRow = m_nFirstRow;
    }
    const CQtFormMetrics metrics(*this, printing, device);
    layout.Prepare(metrics);
    // On screen the page is as wide as the columns make it, which is known only after Prepare; on
    // paper the width is given beforehand.
    if (!printing)
        layout.nPageWidth = layout.PageWidth();
}

QSize CKxFormView::sizeHint() const
{
    // A local layout is used so that asking for the hint leaves m_screen as it is. The height has
    // room for every body row without scrolling: the fixed parts plus the row count times the
    // pitch.
    CKxFormLayout layout;
    FillLayout(layout, false, nullptr);
    // No client width: the columns keep their own widths.
    layout.nClientWidth = 0;
    layout.Prepare(CQtFormMetrics(*this, false, nullptr));
    const int frame = 2 * frameWidth();
    return QSize(layout.PageWidth() + verticalScrollBar()->sizeHint().width() + frame,
                 layout.FixedHeight() + layout.nBodyRows * layout.Pitch() + frame);
}

void CKxFormView::PrepareLayout()
{
    FillLayout(m_screen, false, nullptr);
}

// Has to succeed before DrawPage is used. It returns false without a device, and also when not a
// single body row fits on the page with the present margins and spacing.
bool CKxFormView::PreparePrintLayout(QPaintDevice* device)
{
    if (!device)
        return false;
    // Scales follow the device's resolution: at 300 dpi one settings unit becomes about 1.18
    // pixels, and a font height is multiplied by 3. They must be set before FillLayout, which
    // takes margins, spacing and fonts through them.
    m_dPrinterScaleX = device->logicalDpiX() * 0.003937824;
    m_dPrinterScaleY = device->logicalDpiY() * 0.003937824;
    m_dPrinterFontScale = device->logicalDpiY() * 0.01;
    // Called between the scales and FillLayout, so whatever it changes in the view's sizes or
    // cells is still taken into the printed layout.
    BeforePrint();
    FillLayout(m_print, true, device);
    m_print.nFirstRow = 0;
    return m_print.RowsPerPage() > 0;
}

int CKxFormView::GetTextWidth(const QString& text, const QString& area, bool printing) const
{
    const QFont font = MakeFont(GetAreaFont(m_cur.nRow, m_cur.nColumn, area, printing), printing);
    return QFontMetrics(font).horizontalAdvance(text);
}

int CKxFormView::PenWidth(bool printing) const
{
    if (!printing)
        return 1;
    // Line width grows with the resolution but does not drop below one pixel: at 300 dpi 1.181 *
    // 2.5 + 0.5 is 3.45, cut to 3.
    return std::max(1, int(m_dPrinterScaleX * 2.5 + 0.5));
}

// Sets the number of rows and note lines and empties the note cells. Afterwards both cell lists
// hold one empty list per line, so a line can be addressed at once but has no cells until they are
// filled in; cells set before this call are lost.
void CKxFormView::SetAreaSizes(int bodyRows, int headRows, int footRows, int headLines, int footLines)
{
    ClearNoteLayout();
    m_nBodyRows = std::max(1, bodyRows);
    m_nHeadRows = std::max(0, headRows);
    m_nFootRows = std::max(0, footRows);
    m_nHeadLines = std::max(0, headLines);
    m_nFootLines = std::max(0, footLines);
    m_headCells = QList<QList<KxNoteCell>>(m_nHeadLines);
    m_footCells = QList<QList<KxNoteCell>>(m_nFootLines);
}

void CKxFormView::ClearNoteLayout()
{
    m_headCells.clear();
    m_footCells.clear();
}

// A width of zero or less is replaced by 14, so {10, 0, -3} becomes {10, 14, 14}. With no columns
// at all the widths already in the settings are left alone.
void CKxFormView::SyncColumnWidths()
{
    for (int& w : m_widths) {
        if (w <= 0)
            w = 14;
    }
    if (!m_widths.isEmpty())
        m_settings.SetColumnWidths(m_widths);
}

// Makes the current cell the starting point of a new edit: its present text is what PlaceCaret
// later compares with, and the selection collapses. Code that moves m_cur directly calls this,
// otherwise the text of the old cell would be compared under the wrong cell.
void CKxFormView::UpdateCellState()
{
    m_edit = m_cur;
    GetCellInfo(m_edit.nRow, m_edit.nColumn, m_edit.sArea, m_strEditText, m_strEditSpec, m_nEditWidth, m_nEditDecimals);
    m_anchor = m_cur;
}

// The horizontal bar counts pixels while the vertical one counts rows. Mouse positions have this
// added to get page coordinates, and drawing shifts the painter back by the same amount.
int CKxFormView::ScrollX() const
{
    return horizontalScrollBar()->value();
}

// Call after anything that changes the row count, the widths or the spacing. The layout is
// prepared first because both ranges are taken from it. With `redraw` false no repaint is asked
// for here, though pulling back the first row still causes one.
void CKxFormView::UpdateScrollSizes(bool redraw)
{
    PrepareLayout();
    QScrollBar* v = verticalScrollBar();
    v->setRange(0, m_screen.ScrollMax());
    v->setPageStep(std::max(1, m_screen.RowsPerPage()));
    v->setSingleStep(1);
    // After rows are removed the old first row can lie past the new end, which would leave the
    // page showing rows that do not exist.
    if (m_nFirstRow > m_screen.ScrollMax())
        SetFirstRow(m_screen.ScrollMax());
    QScrollBar* h = horizontalScrollBar();
    const int w = viewport()->width();
    // The range is the part that does not fit: a page 1200 wide in a viewport of 800 scrolls from
    // 0 to 400, and one that fits has the range 0 to 0.
    h->setRange(0, std::max(0, m_screen.PageWidth() - w));
    h->setPageStep(std::max(1, w / 4));
    h->setSingleStep(std::max(1, w * 3 / 4));
    if (redraw)
        viewport()->update();
}

void CKxFormView::SetFirstRow(int row)
{
    // Callers may pass any number and rely on this clamp: with 100 rows and 20 on a page the last
    // first row is 80, so paging past the end or MoveHomeEnd passing the row count itself stops
    // there.
    row = std::clamp(row, 0, std::max(0, m_nBodyRows - m_screen.RowsPerPage()));
    m_nFirstRow = row;
    m_screen.nFirstRow = row;
    if (verticalScrollBar()->value() != row) {
        // The move has already been made here, so the bar's signal is blocked; it would come back
        // through scrollContentsBy.
        const QSignalBlocker block(verticalScrollBar());
        verticalScrollBar()->setValue(row);
    }
    viewport()->update();
}

void CKxFormView::ScrollToRow(int row)
{
    SetFirstRow(row);
}

// Runs when a bar is moved. The distances are of no use, since the vertical one is in rows, so the
// value is read from the bar. A horizontal move needs only the repaint, because ScrollX is read
// while drawing.
void CKxFormView::scrollContentsBy(int, int)
{
    const int row = verticalScrollBar()->value();
    if (row != m_nFirstRow) {
        m_nFirstRow = row;
        m_screen.nFirstRow = row;
    }
    viewport()->update();
}

void CKxFormView::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    UpdateScrollSizes(true);
}

// ===== Drawing =================================================================================

void CKxFormView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    DrawScreen(painter);
}

// Paints in layers: background, lines, headings, notes, cells, selected block, then the current
// cell and the guide line of a border drag. Later layers cover earlier ones, since cells fill
// their own background, so the order cannot be changed freely.
void CKxFormView::DrawScreen(QPainter& painter)
{
    PrepareLayout();
    painter.fillRect(QRect(QPoint(0, 0), viewport()->size()), FromColorRef(m_settings.GetBackColor(false)));
    painter.save();
    // From here on everything is in page coordinates. The background was filled before the shift,
    // so it covers the viewport whatever the scroll position.
    painter.translate(-ScrollX(), 0);
    KxFormPaint dc{&painter, false};
    // ExpandPrintVariables works on m_def itself, so the definition is kept and put back after
    // drawing; otherwise the next paint would find expanded text in place of the variables.
    const CFormDefinition saved = m_def;
    ExpandPrintVariables(dc);
    if (m_screen.RowsPerPage() > 0) {
        DrawGridLines(dc);
        DrawHeadingBlocks(dc);
        DrawTitleAndNotes(dc);
        for (int line = 0; line < m_nHeadLines; ++line)
            for (int cell = 0; cell < m_screen.CellCount(line, kHead); ++cell)
                DrawCell(dc, line, cell, kHead);
        DrawTextArea(dc);
        for (int line = 0; line < m_nFootLines; ++line)
            for (int cell = 0; cell < m_screen.CellCount(line, kFoot); ++cell)
                DrawCell(dc, line, cell, kFoot);
        // The current cell shows like an edit field: left-aligned on one line, with its caret
        // and the selected characters.
        if (IsCaretArea(m_cur.sArea)
            && (m_cur.sArea != kText
                || (m_cur.nRow >= m_nFirstRow && m_cur.nRow < m_nFirstRow + m_screen.RowsPerPage()))) {
            QString text, spec;
            int width = 0, decimals = 0;
            GetCellInfo(m_cur.nRow, m_cur.nColumn, m_cur.sArea, text, spec, width, decimals);
            const QRect cell = m_screen.CellRect(m_cur.nRow, m_cur.nColumn, m_cur.sArea);
            const int room = m_screen.CellWidth(m_cur.nColumn, m_cur.sArea, m_cur.nRow);
            const QFont font = MakeFont(GetAreaFont(m_cur.nRow, m_cur.nColumn, m_cur.sArea, false), false);
            const QFontMetrics fm(font);
            // Whole characters are cut from the left until the caret fits, then from the right.
            const int caret = RoundCaret(text, m_cur.nCaret);
            // Counts the bytes cut from the left, so that caret and selection can be shifted to
            // positions in `visible`. If "中文abc" (7 bytes, caret at 7) loses its first character,
            // cutBytes is 2 and the caret stands at 5 in what is left.
            int cutBytes = 0;
            QString visible = text;
            while (fm.horizontalAdvance(TextBefore(visible, caret - cutBytes)) > room && !visible.isEmpty()) {
                const int w = GbkCharWidth(visible.at(0).unicode());
                visible.remove(0, 1);
                cutBytes += w;
            }
            while (fm.horizontalAdvance(visible) > room && !visible.isEmpty())
                visible.chop(1);
            const int x = m_screen.ColumnX(m_cur.nColumn, m_cur.sArea, m_cur.nRow, true);
            // Wipes what DrawCell has just drawn in this cell, as the edit form of the text may be
            // aligned and cut differently.
            painter.fillRect(cell, FromColorRef(m_settings.GetBackColor(false)));
            painter.setFont(font);
            painter.setPen(GetCellTextColor(m_cur.nColumn, m_cur.nRow, m_cur.sArea));
            const int top = m_screen.RowY(m_cur.nRow, m_cur.sArea);
            painter.drawText(QRect(x, top, std::max(room, 1) + 2, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                             visible);
            if (m_anchor.SameCell(m_cur) && m_anchor.nCaret != m_cur.nCaret) {
                // The clamps keep a selection that starts in the cut part inside the visible text:
                // bytes 1 to 7 with 2 cut and 5 left become 0 to 5.
                const int a = std::clamp(std::min(m_anchor.nCaret, caret) - cutBytes, 0, GbkLength(visible));
                const int b = std::clamp(std::max(m_anchor.nCaret, caret) - cutBytes, 0, GbkLength(visible));
                const int xa = x + fm.horizontalAdvance(TextBefore(visible, a));
                const int xb = x + fm.horizontalAdvance(TextBefore(visible, b));
                painter.save();
                // Combining with white by exclusive-or inverts the pixels, so selected text stays
                // readable on any background without being drawn again in other colours.
                painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
                painter.fillRect(QRect(xa, top, xb - xa, fm.height()), Qt::white);
                painter.restore();
            }
            FrameCell(dc, m_cur.nRow, m_cur.nColumn, m_cur.sArea, true);
            if (m_bEditable && m_bHasFocus) {
                const int cx = x + fm.horizontalAdvance(TextBefore(visible, std::max(0, caret - cutBytes)));
                painter.fillRect(QRect(cx, top, 2, fm.height()), GetArea(m_cur.sArea));
            }
        }
    }
    m_def = saved;
    // The guide point is null while no border is being dragged. It is in page coordinates, which
    // the painter is still shifted for, and is drawn last so that it lies over the cells.
    if (m_nMouseState == 2 && !m_guide.isNull()) {
        painter.save();
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        if (m_strDragName == QLatin1String("TEXTH"))
            painter.fillRect(QRect(m_guide.x(), m_screen.FormHeadTop(), 1, m_screen.FootTop() - m_screen.FormHeadTop()),
                             Qt::white);
        else
            painter.fillRect(QRect(m_screen.GridLeft(), m_guide.y(), m_screen.GridRight() - m_screen.GridLeft(), 1),
                             Qt::white);
        painter.restore();
    }
    painter.restore();
}

// Pages count from 1: page 3 with 20 rows per page starts at row 40. It draws from m_print, so
// PreparePrintLayout must have succeeded for the same device.
void CKxFormView::DrawPage(QPainter& painter, int page)
{
    const int rows = m_print.RowsPerPage();
    if (rows <= 0)
        return;
    m_print.nFirstRow = std::max(0, (page - 1) * rows);
    KxFormPaint dc{&painter, true};
    const CFormDefinition saved = m_def;
    ExpandPrintVariables(dc);
    // An overprint leaves out lines and heading blocks, and the cell methods leave out their
    // background fill, so only text goes onto the paper.
    if (!m_bOverprint) {
        DrawGridLines(dc);
        DrawHeadingBlocks(dc);
    }
    DrawTitleAndNotes(dc);
    for (int line = 0; line < m_nHeadLines; ++line)
        for (int cell = 0; cell < m_print.CellCount(line, kHead); ++cell)
            DrawCell(dc, line, cell, kHead);
    DrawTextArea(dc);
    for (int line = 0; line < m_nFootLines; ++line)
        for (int cell = 0; cell < m_print.CellCount(line, kFoot); ++cell)
            DrawCell(dc, line, cell, kFoot);
    m_def = saved;
}

void CKxFormView::DrawTextArea(KxFormPaint& dc)
{
    const CKxFormLayout& L = Layout(dc.printing);
    const int f = L.nFirstRow;
    const int n = L.RowsPerPage();
    if (n <= 0)
        return;
    int first = 0;
    if (!dc.printing) {
        // Columns wholly left of the visible part are skipped.
        const int left = ScrollX();
        // Stops at the column that contains the left edge: with columns at 10, 90 and 170 and a
        // scroll of 100, drawing starts at the second one. The bound on `first` means the last
        // column is drawn in any case.
        while (first + 1 < L.ColumnCount() && L.columnX.value(first + 1) <= left)
            ++first;
    }
    for (int row = f; row < m_nBodyRows && row < f + n; ++row)
        for (int column = first; column < L.ColumnCount(); ++column)
            DrawCell(dc, row, column, kText);
    // The lines are drawn a second time on paper, because the backgrounds filled by the cells may
    // have covered parts of them.
    if (dc.printing) {
        if (!m_bOverprint)
            DrawGridLines(dc);
        return;
    }
    int c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    if (m_anchor.sArea == kText && m_cur.sArea == kText && GetSelectedBlock(c1, r1, c2, r2)) {
        // The block is cut to the visible body, so a selection reaching past the page does not
        // invert headings or totals. If it lies wholly outside, the rectangle comes out invalid
        // and nothing is drawn.
        const int top = std::max(L.RowLineY(r1, kText), L.TextTop() - (L.nSpacing + 1) / 2);
        const int bottom = std::min(L.RowLineY(r2 + 1, kText), L.FormFootTop() - (L.nSpacing + 1) / 2);
        const QRect block(QPoint(L.ColumnLineX(c1, kText) + 1, top + 1),
                          QPoint(L.ColumnLineX(c2 + 1, kText) - 1, bottom - 1));
        if (block.isValid()) {
            dc.painter->save();
            dc.painter->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            dc.painter->fillRect(block, Qt::white);
            dc.painter->restore();
        }
    }
}

// Draws row lines, column lines, the outer frame and then the merged blocks. Merging works by
// painting over inner lines, so it has to come after them.
void CKxFormView::DrawGridLines(KxFormPaint& dc)
{
    const CKxFormLayout& L = Layout(dc.printing);
    const int n = L.RowsPerPage();
    if (n < 1)
        return;
    QPainter& p = *dc.painter;
    const int w = PenWidth(dc.printing);
    const int f = L.nFirstRow;
    const int left = L.GridLeft();
    const int right = L.GridRight();
    const QColor grid = FromColorRef(m_settings.FormLine);
    // Both helpers extend the line by its own width, so that lines meeting in a corner leave no
    // notch there with a pen wider than one pixel.
    auto hline = [&](int x1, int x2, int y, int width, const QColor& c) { p.fillRect(QRect(x1, y, x2 - x1 + width, width), c); };
    auto vline = [&](int x, int y1, int y2, int width, const QColor& c) { p.fillRect(QRect(x, y1, width, y2 - y1 + width), c); };
    // Every row line of the page, also under rows that do not exist, so a page shows a full grid.
    for (int r = f; r <= f + n; ++r)
        hline(left, right, L.RowLineY(r, kText), w, grid);
    const int formHeadTop = L.RowLineY(0, QStringLiteral("FORMHEAD"));
    const int footTop = L.FootTop() - (L.nSpacing + 1) / 2;
    const int formFootTop = L.RowLineY(0, QStringLiteral("FORMFOOT"));
    for (int c = 0; c <= L.ColumnCount(); ++c) {
        const int x = L.ColumnLineX(c, kText);
        // With long column lines they run from the headings down to the foot of the grid;
        // otherwise they cover only the body rows. The left and right edges below are drawn at
        // full height in both cases.
        if (m_bLongColumnLines)
            vline(x, formHeadTop, footTop, w, grid);
        else
            vline(x, L.RowLineY(f, kText), formFootTop, w, grid);
    }
    vline(left, formHeadTop, footTop, w, grid);
    vline(right, formHeadTop, footTop, w, grid);
    hline(left, right, footTop, w, grid);
    const QColor frame = FromColorRef(m_settings.OutBox);
    const int fw = 3 * w;
    p.fillRect(QRect(left - fw, formHeadTop - fw, fw, footTop - formHeadTop + 2 * fw + 1), frame);
    p.fillRect(QRect(right + 1, formHeadTop - fw, fw, footTop - formHeadTop + 2 * fw + 1), frame);
    p.fillRect(QRect(left - fw, formHeadTop - fw, right - left + 2 * fw + 1, fw), frame);
    p.fillRect(QRect(left - fw, footTop + 1, right - left + 2 * fw + 1, fw), frame);
    // Merged blocks lose their inner lines.
    const QColor white(Qt::white);
    // A block is first cut to the rows on this page. For rows 2 to 4 on a page starting at row 3
    // only the line between rows 3 and 4 is painted out. Starting one pen width inside keeps the
    // block's own border.
    for (const KxMergedBlock& b : m_merged) {
        const int c1 = std::max(0, b.nCol1), c2 = std::min(L.ColumnCount() - 1, b.nCol2);
        const int r1 = std::max(f, b.nRow1), r2 = std::min(f + n - 1, b.nRow2);
        if (c1 > c2 || r1 > r2)
            continue;
        const int top = L.RowLineY(r1, kText);
        const int bottom = L.RowLineY(r2 + 1, kText);
        const int bl = L.ColumnLineX(c1, kText);
        const int br = L.ColumnLineX(c2 + 1, kText);
        for (int c = c1 + 1; c <= c2; ++c)
            p.fillRect(QRect(L.ColumnLineX(c, kText), top + w, w, bottom - top - w), white);
        for (int r = r1 + 1; r <= r2; ++r)
            p.fillRect(QRect(bl + w, L.RowLineY(r, kText), br - bl - w, w), white);
    }
}

// Places one line of text across the width between the margins. Anything other than LEFT or MID
// goes to the right: with 500 pixels of room and a text of 200 the offsets are 0, 150 and 300.
void CKxFormView::DrawTextLine(int line, KxFormPaint& dc, const QString& text, const QString& align,
                               const QString& area)
{
    const CKxFormLayout& L = Layout(dc.printing);
    QPainter& p = *dc.painter;
    const QFont font = MakeFont(GetAreaFont(line, 0, area, dc.printing), dc.printing);
    p.setFont(font);
    p.setPen(GetArea(area));
    // Measured on the painter's own device, as printer pixels differ from screen pixels. drawText
    // takes the baseline, hence the ascent added below.
    const QFontMetrics fm(font, p.device());
    const int width = fm.horizontalAdvance(text);
    int offset = L.TextAreaWidth() - width;
    if (align == QLatin1String("LEFT"))
        offset = 0;
    else if (align == QLatin1String("MID"))
        offset = (L.TextAreaWidth() - width) / 2;
    const int y = L.RowY(line, area);
    p.drawText(QPoint(L.nMarginLeft + offset, y + fm.ascent()), text);
}

// Draws the text of a cell with its background, split into lines at line feeds and, with `wrap`,
// where the width runs out. It also carries merged blocks: their first cell draws for the whole
// block and the others draw nothing.
void CKxFormView::DrawCellText(int row, int column, KxFormPaint& dc, const QString& text, const QString& align,
                               const QString& area, int yOffset, bool wrap)
{
    const CKxFormLayout& L = Layout(dc.printing);
    QPainter& p = *dc.painter;
    const bool percent = align == QLatin1String("PERCENT");
    const QFont font = MakeFont(GetAreaFont(row, column, area, dc.printing), dc.printing);
    p.setFont(font);
    p.setPen(percent ? GetArea(area) : GetCellTextColor(column, row, area));
    const QFontMetrics fm(font, p.device());
    // PERCENT text is simply set at the column's start, moved by yOffset, in the area's colour; it
    // gets no background, clipping or wrapping.
    if (percent) {
        p.drawText(QPoint(L.ColumnX(column, area, 0, false), L.RowY(row, area) + yOffset + fm.ascent()), text);
        return;
    }
    const int c = L.charWidth[KxAreaRegion(area)];
    QRect r = L.CellRect(row, column, area);
    if (area == kText) {
        const int f = L.nFirstRow, n = L.RowsPerPage();
        for (const KxMergedBlock& b : m_merged) {
            const int c1 = std::max(0, b.nCol1), c2 = std::min(L.ColumnCount() - 1, b.nCol2);
            const int r1 = std::max(f, b.nRow1), r2 = std::min(f + n - 1, b.nRow2);
            if (c1 > c2 || r1 > r2 || column < c1 || column > c2 || row < r1 || row > r2)
                continue;
            // The remaining cells of a merged block leave without painting, since their background
            // would wipe the text of the first cell, whose rectangle is stretched over the block
            // below.
            if (column != b.nCol1 || row != b.nRow1)
                return;
            r.setBottomRight(L.CellRect(r2, c2, area).bottomRight());
        }
    }
    QStringList lines;
    QString line;
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('\n')) {
            lines << line;
            line.clear();
            continue;
        }
        QString ch = text.at(i);
        if (ch.at(0).isHighSurrogate() && i + 1 < text.size())
            ch += text.at(++i);
        // One character width is kept free, half on either side. A line takes at least one
        // character even if that is too wide; otherwise a very narrow column would produce empty
        // lines.
        if (wrap && !line.isEmpty() && fm.horizontalAdvance(line + ch) > r.width() - c) {
            lines << line;
            line.clear();
        }
        line += ch;
    }
    // The last line is added even when empty, so there is at least one: the divisions by k are
    // sound, and an empty cell still gets its background.
    lines << line;
    const int k = int(lines.size());
    const QColor back = FromColorRef(m_settings.GetBackColor(dc.printing));
    for (int i = 0; i < k; ++i) {
        // Each band is worked out from the full height, so rounding does not add up: 50 pixels for
        // 3 lines give 0 to 16, 16 to 33 and 33 to 50, with no strip left unpainted.
        const int top = r.top() + r.height() * i / k;
        const int bottom = r.top() + r.height() * (i + 1) / k;
        const QRect band(r.left(), top, r.width(), bottom - top);
        if (!dc.printing || !m_bOverprint)
            p.fillRect(band, back);
        const int tw = fm.horizontalAdvance(lines[i]);
        // Half a character of space is kept at the sides. For a cell at 100, 80 wide, with a
        // character width of 8 and a text of 30, the text starts at 104 for left, 125 for MID and
        // 146 for RIGHT, where it ends 4 pixels before the edge.
        int x = r.left() + c / 2;
        if (align == QLatin1String("MID"))
            x = r.left() + c / 2 + (r.width() - tw - c) / 2;
        else if (align == QLatin1String("RIGHT"))
            x = c / 2 + r.right() + 1 - tw - c;
        const int y = top + (band.height() - fm.height()) / 2;
        p.save();
        p.setClipRect(band);
        p.drawText(QPoint(x, y + fm.ascent()), lines[i]);
        p.restore();
    }
}

// Draws heading blocks that may span several columns and rows. Only the left and top line of a
// block are drawn here; the other two sides are left to the neighbouring blocks and the grid.
void CKxFormView::DrawHeadingBlockGrid(KxFormPaint& dc, const CFormDefinition& def, const QString& area,
                                       const QString& align)
{
    const CKxFormLayout& L = Layout(dc.printing);
    QPainter& p = *dc.painter;
    const int w = PenWidth(dc.printing);
    const QColor grid = FromColorRef(m_settings.FormLine);
    const int h = std::abs(GetAreaFont(0, 0, area, dc.printing).lfHeight);
    for (const CFormItem& block : def.aBlocks) {
        const int xl = L.ColumnLineX(block.Col1() - 1, kText);
        const int xr = L.ColumnLineX(block.Col2(), kText);
        const int yt = L.RowLineY(block.Row1() - 1, area);
        const int yb = L.RowLineY(block.Row2(), area);
        if (xl > 0)
            p.fillRect(QRect(xl, yt, w, yb - yt + w), grid);
        if (yt > 0)
            p.fillRect(QRect(xl, yt, xr - xl + w, w), grid);
        DrawHeadingText(dc, QRect(QPoint(xl, yt), QPoint(xr, yb)), block.sFormula, h, area, align);
    }
}

// Draws heading text of one or more lines inside `box`, spread evenly over its height. Used for
// the blocks of the definition as well as for single heading cells.
void CKxFormView::DrawHeadingText(KxFormPaint& dc, const QRect& box, const QString& text, int lineHeight,
                                  const QString& area, const QString& align)
{
    QPainter& p = *dc.painter;
    // "\\" stands for one backslash; a single one breaks the line.
    QStringList lines(QString{});
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('\\')) {
            // Looking one character ahead tells the two cases apart, and the extra ++i consumes
            // the second backslash so that it does not break the line as well.
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\\')) {
                lines.last() += QLatin1Char('\\');
                ++i;
            } else {
                lines << QString();
            }
            continue;
        }
        lines.last() += text.at(i);
    }
    const QFont font = MakeFont(GetAreaFont(0, 0, area, dc.printing), dc.printing);
    p.setFont(font);
    p.setPen(GetArea(area));
    const QFontMetrics fm(font, p.device());
    const int k = int(lines.size());
    const int h = lineHeight;
    const int height = box.bottom() - box.top();
    const int width = box.right() - box.left();
    // The spare height is shared out as equal space above and below each line: a box 60 high with
    // two lines of 20 gives 5, so the lines start at 0 and 30 plus 5. If the lines do not fit, it
    // is 0 and the clip cuts off the rest.
    const int e = height >= k * h ? (height - k * h) / (2 * k) : 0;
    for (int i = 0; i < k; ++i) {
        const int top = box.top() + i * (h + 2 * e);
        const QRect band(QPoint(box.left(), top), QPoint(box.right(), top + h + 2 * e));
        const int tw = fm.horizontalAdvance(lines[i]);
        int x = box.right() - 2 - tw;
        // When the text nearly fills the box or is wider, it starts at the left edge whatever the
        // alignment, so its beginning stays visible.
        if (width - tw < 5)
            x = box.left();
        else if (align == QLatin1String("MID"))
            x = box.left() + (width - tw) / 2;
        else if (align == QLatin1String("LEFT"))
            x = box.left() + 2;
        p.save();
        p.setClipRect(band.intersected(QRect(box.left(), box.top(), width, height + 1)));
        p.drawText(QPoint(x, top + e + fm.ascent()), lines[i]);
        p.restore();
    }
}

// Columns and rows count from 0 here and both ends belong to the cell, unlike the blocks of the
// definition, which count from 1.
void CKxFormView::DrawHeadingCell(KxFormPaint& dc, const QString& text, int col1, int row1, int col2, int row2,
                                  const QString& area, const QString& align)
{
    const CKxFormLayout& L = Layout(dc.printing);
    const int w = PenWidth(dc.printing);
    // The box stays one pen width inside the lines around it, so filling the background does not
    // erase them.
    const QRect box(QPoint(L.ColumnLineX(col1, kText) + w, L.RowLineY(row1, area) + w),
                    QPoint(L.ColumnLineX(col2 + 1, kText) - w, L.RowLineY(row2 + 1, area) - w));
    if (!dc.printing || !m_bOverprint)
        dc.painter->fillRect(box, FromColorRef(m_settings.GetBackColor(dc.printing)));
    DrawHeadingText(dc, box, text, std::abs(GetAreaFont(row1, col1, area, dc.printing).lfHeight), area, align);
}

// Without `focus` the frame is drawn in the background colour, which removes an earlier one.
// Nothing is drawn on paper or for a body row scrolled out of view.
void CKxFormView::FrameCell(KxFormPaint& dc, int row, int column, const QString& area, bool focus)
{
    if (dc.printing)
        return;
    const CKxFormLayout& L = m_screen;
    if (area == kText && (row < L.nFirstRow || row >= L.nFirstRow + L.RowsPerPage()))
        return;
    const QRect r = L.CellRect(row, column, area);
    dc.painter->setPen(focus ? FromColorRef(m_settings.OutBox) : FromColorRef(m_settings.GetBackColor(false)));
    dc.painter->setBrush(Qt::NoBrush);
    // drawRect with a thin pen reaches one pixel past the rectangle on the right and bottom, so it
    // is made smaller by that much.
    dc.painter->drawRect(r.adjusted(0, 0, -1, -1));
}

// ===== Current cell, selection ================================================================

bool CKxFormView::HasTextSelection() const
{
    // A selection is either characters within one cell or a block of cells, never both: this test
    // needs anchor and caret in the same cell, HasBlock needs two different cells of one area. If
    // they lie in different areas, neither holds.
    return m_anchor.SameCell(m_cur) && m_anchor.nCaret != m_cur.nCaret;
}

bool CKxFormView::HasBlock() const
{
    return !m_anchor.SameCell(m_cur) && m_anchor.sArea == m_cur.sArea;
}

// Without a block in the body this returns false but still fills in the whole body, so a caller
// that wants "the selection, or else everything" can use the four numbers and ignore the result.
bool CKxFormView::GetSelectedBlock(int& col1, int& row1, int& col2, int& row2) const
{
    if (HasBlock() && m_cur.sArea == kText) {
        col1 = std::min(m_anchor.nColumn, m_cur.nColumn);
        col2 = std::max(m_anchor.nColumn, m_cur.nColumn);
        row1 = std::min(m_anchor.nRow, m_cur.nRow);
        row2 = std::max(m_anchor.nRow, m_cur.nRow);
        return true;
    }
    col1 = 0;
    row1 = 0;
    col2 = int(m_widths.size()) - 1;
    row2 = m_nBodyRows - 1;
    return false;
}

bool CKxFormView::IsExtending() const
{
    // Three things keep the anchor in place: Shift held for the present key or click, a drag with
    // the mouse, and the selecting mode that SelectRowColumnOrAll switches on for its second step.
    return m_bShiftHeld || m_nMouseState == 1 || m_bSelectMode;
}

// Gives the caret in front of the character that contains x: with the text starting at 100 and
// characters 10 wide, x = 125 gives the caret after two characters. Right of the text it gives the
// end.
int CKxFormView::CaretAtX(int row, int column, const QString& area, int x)
{
    QString text, spec;
    int width = 0, decimals = 0;
    GetCellInfo(row, column, area, text, spec, width, decimals);
    const QFont font = MakeFont(GetAreaFont(row, column, area, false), false);
    const QFontMetrics fm(font);
    const int start = m_screen.ColumnX(column, area, row, true);
    int index = 0;
    while (index < text.size()) {
        const int step = text.at(index).isHighSurrogate() ? 2 : 1;
        if (start + fm.horizontalAdvance(text.left(index + step)) > x)
            break;
        index += step;
    }
    return GbkOffsetOf(text, index);
}

// Moves the caret and reports what the move means. An x of 0 or more takes precedence over `caret`
// and finds the character by position. With `update` the anchor follows unless a selection is
// being extended; without it the anchor is left to the caller.
void CKxFormView::PlaceCaret(int row, int column, int caret, const QString& area, int x, int y, bool update)
{
    Q_UNUSED(y);
    if (!IsCaretArea(area))
        return;
    KxFormCell target;
    target.nRow = row;
    target.nColumn = column;
    target.sArea = area;
    if (m_bEditable && !target.SameCell(m_edit)) {
        QString present, spec;
        int width = 0, decimals = 0;
        // The text is read again and compared with what it was on arrival, so OnCellChanged comes
        // once for the whole edit of a cell, not for each key. Moving within the cell does not
        // trigger it.
        GetCellInfo(m_edit.nRow, m_edit.nColumn, m_edit.sArea, present, spec, width, decimals);
        if (present != m_strEditText)
            OnCellChanged(present, m_edit.nRow, m_edit.nColumn, m_edit.sArea);
        m_edit = target;
        GetCellInfo(row, column, area, m_strEditText, m_strEditSpec, m_nEditWidth, m_nEditDecimals);
    }
    const bool moved = !target.SameCell(m_cur);
    if (moved)
        OnLeaveCell(m_cur.nRow, m_cur.nColumn, m_cur.sArea);
    QString text, spec;
    int width = 0, decimals = 0;
    // Read only after the hooks above have run, as they may have changed the contents; rounding
    // the caret needs the text as it is now.
    GetCellInfo(row, column, area, text, spec, width, decimals);
    if (x >= 0)
        caret = CaretAtX(row, column, area, x);
    target.nCaret = RoundCaret(text, caret);
    if (update) {
        // While extending, the anchor stays and only the caret moves, which is what makes the
        // selection grow.
        if (!IsExtending())
            m_anchor = target;
    }
    m_cur = target;
    if (moved) {
        OnCurrentCellChanged(row, column, area);
        // Specs for numbers and plain strings pass false to SwitchImeMode and the others pass
        // true; this is done only on entering another cell.
        if (KxApp().m_nImeAutoChange) {
            const QString upper = spec.toUpper();
            const bool plain = upper.startsWith(QLatin1String("NUMBER")) || upper.startsWith(QLatin1String("STRING"))
                               || upper.startsWith(QLatin1String("CLASSNOSTRING"))
                               || upper.startsWith(QLatin1String("TIMESTRING"));
            SwitchImeMode(this, !plain);
        }
    }
    viewport()->update();
}

// Puts the caret in a cell from code rather than by the user. UpdateCellState starts a fresh edit,
// so neither OnCellChanged nor OnLeaveCell is called for the cell left behind.
void CKxFormView::SetCurrentCell(int row, int column, const QString& area)
{
    m_cur.nRow = row;
    m_cur.nColumn = column;
    m_cur.sArea = area;
    UpdateCellState();
    ScrollToCurrentCell();
    OnCurrentCellChanged(row, column, area);
    UpdateScrollSizes(true);
}

void CKxFormView::ScrollToCurrentCell()
{
    const CKxFormLayout& L = m_screen;
    const int n = L.RowsPerPage();
    if (m_cur.sArea == kText && n > 0 && (m_cur.nRow < m_nFirstRow || m_cur.nRow >= m_nFirstRow + n)) {
        // Keeps two rows below the current one in view if more than three fit: for row 25 with 10
        // per page the first row becomes 18, so rows 18 to 27 show. The lines after it hold the
        // result between 0 and the last full page.
        int first = m_cur.nRow - n + 1 + (n > 3 ? 2 : 0);
        first = std::min(first, m_nBodyRows - n);
        SetFirstRow(std::max(0, first));
    }
    if (!IsCaretArea(m_cur.sArea))
        return;
    QScrollBar* h = horizontalScrollBar();
    const int visibleLeft = h->value();
    const int visibleRight = visibleLeft + viewport()->width();
    const int c = L.charWidth[KxRegionText];
    // The last column scrolls fully to the right and the first fully to the left, so that the page
    // margins beside them come into view as well.
    if (m_cur.sArea == kText && m_cur.nColumn == L.ColumnCount() - 1 && L.PageWidth() > viewport()->width()) {
        h->setValue(h->maximum());
        return;
    }
    if (m_cur.sArea == kText && m_cur.nColumn == 0) {
        h->setValue(0);
        return;
    }
    const QRect cell = L.CellRect(m_cur.nRow, m_cur.nColumn, m_cur.sArea);
    if (cell.left() < visibleLeft) {
        const int to = cell.left() - c - L.nMarginLeft;
        if (to >= 0)
            h->setValue(to);
    } else if (cell.right() > visibleRight) {
        // A cell right of the view (after a search, say) comes in with its right edge at the edge.
        h->setValue(std::min(h->maximum(), cell.right() + 1 - viewport()->width()));
    }
}

// Selects a row from its left edge (TEXTL), a column from its heading (FORMHEAD) or the whole body
// from the corner (FORMHEADL). For other names it returns false, and the mouse handlers then place
// the caret as usual.
bool CKxFormView::SelectRowColumnOrAll(int row, int column, const QString& name)
{
    const int lastColumn = std::max(0, int(m_widths.size()) - 1);
    const int lastRow = m_nBodyRows - 1;
    int farRow = 0, farColumn = 0, nearRow = 0, nearColumn = 0;
    if (name == QLatin1String("TEXTL")) {
        farRow = nearRow = row;
        farColumn = lastColumn;
        nearColumn = 0;
    } else if (name == QLatin1String("FORMHEAD")) {
        farRow = lastRow;
        nearRow = 0;
        farColumn = nearColumn = column;
    } else if (name == QLatin1String("FORMHEADL")) {
        farRow = lastRow;
        farColumn = lastColumn;
    } else {
        return false;
    }
    // The far end becomes the anchor first. During a drag or with Shift that step is left out, so
    // the earlier anchor remains and the selection grows by whole rows or columns.
    if (m_nMouseState != 1 && !m_bShiftHeld) {
        const bool shift = m_bShiftHeld;
        m_bShiftHeld = false;
        PlaceCaret(farRow, farColumn, 0, kText, -1, -1, true);
        m_bShiftHeld = shift;
    }
    // With the mode on, this second move leaves the anchor where it is. For row 3 of a grid with
    // five columns the anchor ends in column 4 and the caret in column 0. The mode has to be
    // switched off again, or later moves would go on selecting.
    m_bSelectMode = 1;
    PlaceCaret(nearRow, nearColumn, 0, kText, -1, -1, true);
    ScrollToCurrentCell();
    m_bSelectMode = 0;
    if (name == QLatin1String("FORMHEAD") && m_nFirstRow > 0)
        UpdateScrollSizes(true);
    return true;
}

// Names what lies under a point and gives its row and column. Here x must include the horizontal
// scroll. A plain area name means inside a cell; an added L means left of the first column, H a
// vertical border or the space right of the last column, V just above a cell.
QString CKxFormView::HitTest(int x, int y, int& row, int& column)
{
    row = column = 0;
    const QString out = QStringLiteral("OUTCLIENT");
    PrepareLayout();
    const CKxFormLayout& L = m_screen;
    const int n = L.RowsPerPage();
    if (n <= 0 || y < L.HeadTop() - (L.nSpacing + 1) / 2 || y >= L.FootBottom())
        return out;
    // Note lines have cells of their own, so they are searched by rectangle instead of through the
    // grid's columns; a point between two of them counts as outside.
    auto noteHit = [&](const QString& area, int lines) -> QString {
        for (int line = 0; line < lines; ++line) {
            const int top = L.RowLineY(line, area);
            const int bottom = L.RowLineY(line + 1, area);
            if (y < top || y >= bottom)
                continue;
            for (int cell = 0; cell < L.CellCount(line, area); ++cell) {
                if (L.CellRect(line, cell, area).contains(x, y)) {
                    row = line;
                    column = cell;
                    return area;
                }
            }
            return out;
        }
        return out;
    };
    if (y < L.RowLineY(0, QStringLiteral("FORMHEAD")))
        return noteHit(kHead, m_nHeadLines);
    if (y >= L.FootTop() - (L.nSpacing + 1) / 2)
        return noteHit(kFoot, m_nFootLines);
    // Pointing under a filled last row, inside the page, gives a new empty row.
    if (m_bEditable && m_nBodyRows < m_nFirstRow + n && y >= L.RowLineY(m_nBodyRows, kText)
        && y < L.RowLineY(m_nFirstRow + n, kText))
        AppendRowIfFilled();
    // Rows in order: headings, the visible body rows, the totals.
    struct Candidate
    {
        QString area;
        int row;
    };
    QList<Candidate> rows;
    for (int r = 0; r < m_nHeadRows; ++r)
        rows.append({QStringLiteral("FORMHEAD"), r});
    for (int r = m_nFirstRow; r < m_nFirstRow + n && r < m_nBodyRows; ++r)
        rows.append({kText, r});
    for (int r = 0; r < m_nFootRows; ++r)
        rows.append({QStringLiteral("FORMFOOT"), r});
    // The rows are listed from top to bottom, so the first one whose lower line is below y is the
    // row that was hit.
    for (const Candidate& cand : rows) {
        if (L.RowLineY(cand.row + 1, cand.area) <= y)
            continue;
        // Under the last body row but above the totals.
        if (cand.area == QLatin1String("FORMFOOT") && cand.row == 0 && y < L.RowLineY(0, cand.area))
            return out;
        row = cand.row;
        for (int c = 0; c < L.ColumnCount(); ++c) {
            const QRect r = L.CellRect(cand.row, c, cand.area);
            column = c;
            // Cell rectangles leave the border free, so a point before column c but after the
            // previous one is on the line between them. The column returned is the one to the
            // right of that line, which is why TrackBorderDrag subtracts 1.
            if (x < r.left())
                return cand.area + (c == 0 ? QStringLiteral("L") : QStringLiteral("H"));
            if (x > r.right())
                continue;
            if (y < r.top())
                return cand.area + QStringLiteral("V");
            return cand.area;
        }
        column = L.ColumnCount();
        return cand.area + QStringLiteral("H");
    }
    return out;
}

// ===== Keys and mouse ==========================================================================

bool CKxFormView::event(QEvent* e)
{
    if (KxDispatchCommand(e, [this](int id) { return OnCommand(id); }))
        return true;
    // Accepting the override makes Qt deliver the key as an ordinary key press, so it arrives in
    // keyPressEvent instead of setting off a shortcut.
    if (e->type() == QEvent::ShortcutOverride) {
        // The view's own editing keys are not taken by shortcuts of other windows.
        auto* key = static_cast<QKeyEvent*>(e);
        if (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::Paste) || key->matches(QKeySequence::Cut)
            || key->matches(QKeySequence::Undo) || key->matches(QKeySequence::SelectAll)) {
            e->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(e);
}

void CKxFormView::keyPressEvent(QKeyEvent* e)
{
    // A key can arrive before the first paint has prepared the layout, so it is prepared here; if
    // no row fits even then, keys are ignored.
    if (m_screen.RowsPerPage() <= 0) {
        PrepareLayout();
        if (m_screen.RowsPerPage() <= 0)
            return;
    }
    const Qt::KeyboardModifiers mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const int key = e->key();
    // IsExtending reads this during the moves below. It is cleared after the key, because
    // PlaceCaret is also called from places where Shift has no meaning.
    m_bShiftHeld = (mods & Qt::ShiftModifier) != 0;
    const bool ctrl = mods == Qt::ControlModifier;
    const bool shift = mods == Qt::ShiftModifier;
    // Editing keys become command numbers first, so keyboard and menus go through the same
    // OnCommand.
    int command = 0;
    if (ctrl && (key == Qt::Key_C || key == Qt::Key_Insert))
        command = 57634;
    else if ((ctrl && key == Qt::Key_X) || (shift && key == Qt::Key_Delete))
        command = 57635;
    else if ((ctrl && key == Qt::Key_V) || (shift && key == Qt::Key_Insert))
        command = 57637;
    else if ((ctrl && key == Qt::Key_Z) || (mods == Qt::AltModifier && key == Qt::Key_Backspace))
        command = 57643;
    else if (ctrl && key == Qt::Key_Y)
        command = 57644;
    else if (ctrl && key == Qt::Key_A)
        command = 57642;
    else if (ctrl && key == Qt::Key_B)
        command = 43401;
    else if (ctrl && key == Qt::Key_L)
        command = 43402;
    else if (shift && (key == Qt::Key_Return || key == Qt::Key_Enter))
        command = 43403;
    else if (ctrl && (key == Qt::Key_Return || key == Qt::Key_Enter))
        command = 43404;
    else if (key == Qt::Key_F12 && mods == Qt::NoModifier)
        command = 43002;
    else if (key == Qt::Key_F12 && ctrl)
        command = 43001;
    else if (key == Qt::Key_F12 && shift)
        command = 43039;
    else if (key == Qt::Key_Delete && mods == Qt::NoModifier)
        command = 43007;
    if (command) {
        // Cleared before the command runs, since commands move the caret too: with Shift+Delete or
        // Shift+Insert the flag would leave the anchor behind and create a selection.
        m_bShiftHeld = false;
        // A command that is not available still uses up the key. Delete is passed on regardless,
        // because OnDelete makes its own checks.
        if (IsCommandEnabled(command) || command == 43007)
            OnCommand(command);
        e->accept();
        return;
    }
    bool handled = true;
    switch (key) {
    case Qt::Key_Backspace:
        DeleteCharAtCaret(true);
        break;
    case Qt::Key_Tab:
        MoveRight(key, mods);
        break;
    case Qt::Key_Backtab:
        // Shift is part of this key and not a wish to select, so going back a cell does not extend
        // the selection.
        m_bShiftHeld = false;
        MoveLeft(key);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_bEnterMovesDown)
            MoveDown();
        else
            MoveRight(Qt::Key_Return, mods);
        break;
    case Qt::Key_Shift:
    case Qt::Key_Control:
        e->accept();
        return;
    case Qt::Key_PageUp:
        if (m_cur.sArea == kText) {
            // The page is scrolled first and the caret moved by the same number of rows, so it
            // stays at about the same height in the window.
            SetFirstRow(m_nFirstRow - m_screen.RowsPerPage());
            PlaceCaret(std::max(0, m_cur.nRow - m_screen.RowsPerPage()), m_cur.nColumn, m_cur.nCaret, kText, -1, -1,
                       true);
        }
        break;
    case Qt::Key_PageDown:
        if (m_cur.sArea == kText) {
            SetFirstRow(m_nFirstRow + m_screen.RowsPerPage());
            PlaceCaret(std::min(m_nBodyRows - 1, m_cur.nRow + m_screen.RowsPerPage()), m_cur.nColumn, m_cur.nCaret,
                       kText, -1, -1, true);
        }
        break;
    case Qt::Key_Home:
    case Qt::Key_End:
        MoveHomeEnd(key, mods);
        break;
    case Qt::Key_Left:
        MoveLeft(key);
        break;
    case Qt::Key_Up:
        MoveUp();
        break;
    case Qt::Key_Right:
        MoveRight(key, mods);
        break;
    case Qt::Key_Down:
        MoveDown();
        break;
    default:
        handled = false;
        break;
    }
    // Shift extends only the move of this key.
    m_bShiftHeld = false;
    if (handled) {
        ScrollToCurrentCell();
        viewport()->update();
        e->accept();
        return;
    }
    const QString text = e->text();
    // Ctrl and Alt combinations and control characters are not text; they go on to the base class.
    if (!text.isEmpty() && !(mods & (Qt::ControlModifier | Qt::AltModifier)) && text.at(0).isPrint()) {
        m_bShiftHeld = false;
        TypeText(text);
        e->accept();
        return;
    }
    QAbstractScrollArea::keyPressEvent(e);
}

void CKxFormView::inputMethodEvent(QInputMethodEvent* e)
{
    // Text committed by the input method is typed like keys.
    if (!e->commitString().isEmpty())
        TypeText(e->commitString());
    e->accept();
}

// In an editable form the Right key walks through the text first and changes cell only at its end;
// Tab and Enter go to the next cell directly. After the last cell Enter continues at the start of
// the line below, while Tab and Right stay put.
void CKxFormView::MoveRight(int key, Qt::KeyboardModifiers)
{
    QString text, spec;
    int width = 0, decimals = 0;
    GetCellInfo(m_cur.nRow, m_cur.nColumn, m_cur.sArea, text, spec, width, decimals);
    if (m_bEditable && key == Qt::Key_Right && m_cur.nCaret < GbkLength(text)) {
        PlaceCaret(m_cur.nRow, m_cur.nColumn, NextCaret(text, m_cur.nCaret, true), m_cur.sArea, -1, -1, true);
        return;
    }
    const int count = m_screen.CellCount(m_cur.nRow, m_cur.sArea);
    if (m_cur.nColumn + 1 < count) {
        PlaceCaret(m_cur.nRow, m_cur.nColumn + 1, 0, m_cur.sArea, -1, -1, true);
        return;
    }
    if (key == Qt::Key_Return) {
        // Column 0 is taken before going down, because MoveDown keeps the column.
        PlaceCaret(m_cur.nRow, 0, 0, m_cur.sArea, -1, -1, true);
        MoveDown();
    }
}

// The mirror of MoveRight, except that the previous cell is entered at caret 0 and there is no
// step to the line above.
void CKxFormView::MoveLeft(int key)
{
    if (m_bEditable && key == Qt::Key_Left && m_cur.nCaret > 0) {
        QString text, spec;
        int width = 0, decimals = 0;
        GetCellInfo(m_cur.nRow, m_cur.nColumn, m_cur.sArea, text, spec, width, decimals);
        PlaceCaret(m_cur.nRow, m_cur.nColumn, NextCaret(text, m_cur.nCaret, false), m_cur.sArea, -1, -1, true);
        return;
    }
    if (m_cur.nColumn > 0)
        PlaceCaret(m_cur.nRow, m_cur.nColumn - 1, 0, m_cur.sArea, -1, -1, true);
}

// With Ctrl it goes to the first or last body cell; without it, to the start or end of the text in
// an editable form, or to the first or last cell of the line in a read-only one.
void CKxFormView::MoveHomeEnd(int key, Qt::KeyboardModifiers mods)
{
    if (mods & Qt::ControlModifier) {
        m_bShiftHeld = (mods & Qt::ShiftModifier) != 0;
        if (key == Qt::Key_Home) {
            horizontalScrollBar()->setValue(0);
            SetFirstRow(0);
            PlaceCaret(0, 0, 0, kText, -1, -1, true);
        } else {
            horizontalScrollBar()->setValue(horizontalScrollBar()->maximum());
            SetFirstRow(m_nBodyRows);
            PlaceCaret(m_nBodyRows - 1, std::max(0, int(m_widths.size()) - 1), 0, kText, -1, -1, true);
        }
        return;
    }
    if (!m_bEditable) {
        const int last = std::max(0, m_screen.CellCount(m_cur.nRow, m_cur.sArea) - 1);
        PlaceCaret(m_cur.nRow, key == Qt::Key_Home ? 0 : last, 0, m_cur.sArea, -1, -1, true);
        return;
    }
    QString text, spec;
    int width = 0, decimals = 0;
    GetCellInfo(m_cur.nRow, m_cur.nColumn, m_cur.sArea, text, spec, width, decimals);
    PlaceCaret(m_cur.nRow, m_cur.nColumn, key == Qt::Key_Home ? 0 : GbkLength(text), m_cur.sArea, -1, -1, true);
}

// The areas form one path from the head notes through the body to the foot notes. The caret
// position is carried along and PlaceCaret fits it to the new text; the column is limited to the
// cells the new line has, and note lines without cells are passed over.
void CKxFormView::MoveUp()
{
    const int caret = m_cur.nCaret;
    if (m_cur.sArea == kText) {
        if (m_cur.nRow > 0) {
            PlaceCaret(m_cur.nRow - 1, m_cur.nColumn, caret, kText, -1, -1, true);
            return;
        }
        for (int line = m_nHeadLines - 1; line >= 0; --line) {
            const int count = m_screen.CellCount(line, kHead);
            if (count > 0) {
                PlaceCaret(line, std::min(m_cur.nColumn, count - 1), caret, kHead, -1, -1, true);
                return;
            }
        }
        return;
    }
    for (int line = m_cur.nRow - 1; line >= 0; --line) {
        const int count = m_screen.CellCount(line, m_cur.sArea);
        if (count > 0) {
            PlaceCaret(line, std::min(m_cur.nColumn, count - 1), caret, m_cur.sArea, -1, -1, true);
            return;
        }
    }
    if (m_cur.sArea == kFoot) {
        // Coming up from the foot notes leads to the last row in view, not the last of the form:
        // with first row 20 and 10 per page of 100 rows that is row 29, so the page does not jump.
        const int last = std::min(m_nBodyRows, m_nFirstRow + m_screen.RowsPerPage()) - 1;
        PlaceCaret(std::max(0, last), std::min(m_cur.nColumn, std::max(0, int(m_widths.size()) - 1)), caret, kText, -1,
                   -1, true);
    }
}

void CKxFormView::MoveDown()
{
    const int caret = m_cur.nCaret;
    if (m_cur.sArea == kText) {
        // On the last row a new one is added if this one holds something. The test below then
        // finds it; otherwise the caret goes on to the foot notes.
        if (m_cur.nRow == m_nBodyRows - 1)
            AppendRowIfFilled();
        if (m_cur.nRow + 1 < m_nBodyRows) {
            PlaceCaret(m_cur.nRow + 1, m_cur.nColumn, caret, kText, -1, -1, true);
            return;
        }
        for (int line = 0; line < m_nFootLines; ++line) {
            const int count = m_screen.CellCount(line, kFoot);
            if (count > 0) {
                PlaceCaret(line, std::min(m_cur.nColumn, count - 1), caret, kFoot, -1, -1, true);
                return;
            }
        }
        return;
    }
    const int lines = m_cur.sArea == kHead ? m_nHeadLines : m_nFootLines;
    for (int line = m_cur.nRow + 1; line < lines; ++line) {
        const int count = m_screen.CellCount(line, m_cur.sArea);
        if (count > 0) {
            PlaceCaret(line, std::min(m_cur.nColumn, count - 1), caret, m_cur.sArea, -1, -1, true);
            return;
        }
    }
    if (m_cur.sArea == kHead)
        PlaceCaret(m_nFirstRow, std::min(m_cur.nColumn, std::max(0, int(m_widths.size()) - 1)), caret, kText, -1, -1,
                   true);
}

void CKxFormView::mousePressEvent(QMouseEvent* e)
{
    setFocus(Qt::MouseFocusReason);
    PrepareLayout();
    if (m_screen.RowsPerPage() <= 0)
        return;
    const int x = int(e->position().x()) + ScrollX();
    const int y = int(e->position().y());
    m_bShiftHeld = (e->modifiers() & Qt::ShiftModifier) != 0;
    int row = 0, column = 0;
    if (e->button() == Qt::RightButton) {
        // A right click leaves an existing selection alone, so that commands chosen afterwards
        // still apply to it.
        if (!m_anchor.SameCell(m_cur) || m_anchor.nCaret != m_cur.nCaret) {
            if (m_anchor.sArea == m_cur.sArea)
                return;
        }
    }
    const QString name = HitTest(x, y, row, column);
    if (!SelectRowColumnOrAll(row, column, name))
        PlaceCaret(row, column, 0, name, x, y, true);
    if (e->button() == Qt::LeftButton) {
        // Set only after the caret is placed: state 1 counts as extending, so setting it earlier
        // would stretch the old selection to the clicked cell. TrackBorderDrag turns it into 2 if
        // the press was on a border of the body.
        m_nMouseState = 1;
        TrackBorderDrag(x, y, 0, column, name);
    }
    m_bShiftHeld = false;
}

void CKxFormView::mouseMoveEvent(QMouseEvent* e)
{
    const int x = int(e->position().x()) + ScrollX();
    const int y = int(e->position().y());
    int row = 0, column = 0;
    const QString name = HitTest(x, y, row, column);
    // State 0 is no button, 1 selecting with the mouse and 2 dragging a border. Only in state 0
    // does the cursor shape follow what lies underneath.
    if (m_nMouseState == 0) {
        Qt::CursorShape shape = Qt::ArrowCursor;
        if (name == kText || name == kHead || name == kFoot)
            shape = Qt::IBeamCursor;
        else if (name == QLatin1String("FORMHEAD") || name == QLatin1String("FORMHEADL") || name == QLatin1String("TEXTL"))
            shape = Qt::PointingHandCursor;
        else if (name == QLatin1String("TEXTH"))
            shape = Qt::SplitHCursor;
        else if (name == QLatin1String("TEXTV"))
            shape = Qt::SplitVCursor;
        viewport()->setCursor(shape);
    } else if (m_nMouseState == 2) {
        TrackBorderDrag(x, y, 1, column, name);
    } else if (m_nMouseState == 1) {
        if (!SelectRowColumnOrAll(row, column, name))
            PlaceCaret(row, column, 0, name, x, y, true);
    }
    int caret = 0;
    if (IsCaretArea(name))
        caret = CaretAtX(row, column, name, x);
    OnMouseMoveCell(x, y, row, column, caret, name);
}

void CKxFormView::mouseReleaseEvent(QMouseEvent* e)
{
    if (m_nMouseState == 2) {
        TrackBorderDrag(int(e->position().x()) + ScrollX(), int(e->position().y()), 2, m_nDragColumn, m_strDragName);
    }
    m_nMouseState = 0;
}

// Phase 0 starts a drag if the press was on a column or row border, 1 moves the guide line and 2
// applies the change. Until then widths and spacing stay as they are, so the grid does not move
// during the drag.
void CKxFormView::TrackBorderDrag(int x, int y, int phase, int column, const QString& name)
{
    const CKxFormLayout& L = m_screen;
    if (phase == 0) {
        if (name != QLatin1String("TEXTH") && name != QLatin1String("TEXTV"))
            return;
        m_dragStart = QPoint(x, y);
        m_strDragName = name;
        m_nDragColumn = column;
        m_nMouseState = 2;
    }
    x = std::max(x, L.GridLeft() + 1);
    y = std::clamp(y, L.FormHeadTop(), L.FootTop());
    if (phase != 2) {
        m_guide = QPoint(x, y);
        viewport()->update();
        return;
    }
    m_guide = QPoint();
    if (m_strDragName == QLatin1String("TEXTH")) {
        const int c = L.charWidth[KxRegionText];
        const int col = std::clamp(m_nDragColumn - 1, 0, std::max(0, int(m_widths.size()) - 1));
        if (col < m_widths.size()) {
            // Widths are stored in characters, so the distance in pixels is converted: with 8
            // pixels per character, a width of 10 and a drag from 200 to 230 it is (230 + 80 -
            // 200) / 8, which gives 13. Dragging too far to the left ends at 0.
            m_widths[col] = std::max(0, (x + c * m_widths[col] - m_dragStart.x()) / c);
            m_settings.SetColumnWidths(m_widths);
        }
        UpdateScrollSizes(true);
    } else if (m_strDragName == QLatin1String("TEXTV") && y != m_dragStart.y()) {
        const int s = ScaleLength(false);
        const int d = y - m_dragStart.y();
        const int before = m_settings.PageRow;
        // The distance is added to the spacing of all rows and converted back to the stored unit:
        // 8 pixels and 4 more give 12 / 0.2 = 60. The next line keeps it from falling below 15.
        m_settings.PageRow = s + d > 2 ? int((s + d) / m_dScreenSpacingScale) : int(3 / m_dScreenSpacingScale);
        m_settings.PageRow = std::max(15, m_settings.PageRow);
        PrepareLayout();
        // If the spacing has grown until no row fits in the window, it is taken back one unit at a
        // time until one does. The test on ScaleLength ends the loop in a window too small for a
        // row.
        while (ScaleLength(false) > 2 && m_screen.RowsPerPage() <= 0) {
            --m_settings.PageRow;
            PrepareLayout();
        }
        if (m_settings.PageRow != before) {
            UpdateScrollSizes(true);
            SetFirstRow(0);
            UpdateScrollSizes(true);
        }
    }
    m_strDragName.clear();
    viewport()->update();
}

// One row for each wheel event, however large its delta; SetFirstRow stops at both ends.
void CKxFormView::wheelEvent(QWheelEvent* e)
{
    const int delta = e->angleDelta().y();
    SetFirstRow(m_nFirstRow + (delta <= 0 ? 1 : -1));
    e->accept();
}

void CKxFormView::focusInEvent(QFocusEvent* e)
{
    // The caret bar is drawn only with the focus, so gaining or losing it needs a repaint.
    m_bHasFocus = true;
    QAbstractScrollArea::focusInEvent(e);
    viewport()->update();
}

void CKxFormView::focusOutEvent(QFocusEvent* e)
{
    m_bHasFocus = false;
    QAbstractScrollArea::focusOutEvent(e);
    viewport()->update();
}

// ===== Editing =================================================================================

bool CKxFormView::IsWritable(int row, int column, const QString& area)
{
    return m_bEditable && IsCellEditable(row, column, area) && m_screen.RowsPerPage() > 0;
}

CKxUndoRecord CKxFormView::CurrentRecord(int caret, int row, int column, const QString& area)
{
    QString text, spec;
    int width = 0, decimals = 0;
    GetCellInfo(row, column, area, text, spec, width, decimals);
    return CKxUndoRecord(caret, row, column, area, text);
}

// Inserts text at the caret, for keys and input methods alike. The record for undo is taken before
// the change and handed over after it, since RecordUndo compares the two states.
void CKxFormView::TypeText(const QString& input)
{
    if (!IsWritable(m_cur.nRow, m_cur.nColumn, m_cur.sArea))
        return;
    QString typed;
    for (const QChar ch : input) {
        // Half of a surrogate pair does not count as printable by itself, so it is let through
        // separately; otherwise characters outside the basic plane would be dropped.
        if (ch.isPrint() || ch.isSurrogate())
            typed += ch;
    }
    if (typed.isEmpty())
        return;
    // Typing over a block of cells is refused; the current cell is merely brought into view.
    if (HasBlock() || !m_anchor.SameCell(m_cur)) {
        ScrollToCurrentCell();
        return;
    }
    // The selected characters go first, as an undo step of their own, and the text is read again
    // afterwards so that the insertion starts from the shortened one.
    if (HasTextSelection())
        DeleteSelectedText();
    QString old, spec;
    int width = 0, decimals = 0;
    GetCellInfo(m_cur.nRow, m_cur.nColumn, m_cur.sArea, old, spec, width, decimals);
    const CKxUndoRecord before(m_cur.nCaret, m_cur.nRow, m_cur.nColumn, m_cur.sArea, old);
    // An input method in Chinese mode gives the full stop "。" for the point key, which in a number
    // cell can only mean a decimal point.
    if (spec.contains(QLatin1String("NUMBER")))
        typed.replace(QStringLiteral("。"), QStringLiteral("."));
    const int index = GbkIndexAt(old, m_cur.nCaret);
    if (!CheckTypedValue(typed, old, index, spec, width, decimals))
        return;
    const QString text = old.left(index) + typed + old.mid(index);
    // Counted in bytes: behind the "1" of "12" the caret is 1, and typing "中" puts it at 3.
    const int caret = m_cur.nCaret + GbkLength(typed);
    SetCellText(m_cur.nRow, m_cur.nColumn, m_cur.sArea, text);
    m_anchor.nCaret = caret;
    PlaceCaret(m_cur.nRow, m_cur.nColumn, caret, m_cur.sArea, -1, -1, false);
    // PlaceCaret was told not to touch the anchor, so it has to be brought to the caret by hand;
    // left behind, it would count as a selection, and the next key would replace what was just
    // typed.
    m_anchor.nCaret = caret;
    ScrollToCurrentCell();
    m_bModified = 1;
    RecordUndo(before);
}

// Removes one whole character, in front of the caret for Backspace and behind it otherwise. At the
// start or end of the text nothing happens, so Backspace does not join cells.
void CKxFormView::DeleteCharAtCaret(bool backspace)
{
    if (!m_bEditable || !IsCellEditable(m_cur.nRow, m_cur.nColumn, m_cur.sArea))
        return;
    QString text, spec;
    int width = 0, decimals = 0;
    GetCellInfo(m_cur.nRow, m_cur.nColumn, m_cur.sArea, text, spec, width, decimals);
    const CKxUndoRecord before(m_cur.nCaret, m_cur.nRow, m_cur.nColumn, m_cur.sArea, text);
    int caret = RoundCaret(text, m_cur.nCaret);
    if (backspace) {
        if (caret == 0)
            return;
        const int from = NextCaret(text, caret, false);
        text = TextBefore(text, from) + TextFrom(text, caret);
        caret = from;
    } else {
        if (caret >= GbkLength(text))
            return;
        const int to = NextCaret(text, caret, true);
        text = TextBefore(text, caret) + TextFrom(text, to);
    }
    SetCellText(m_cur.nRow, m_cur.nColumn, m_cur.sArea, text);
    PlaceCaret(m_cur.nRow, m_cur.nColumn, caret, m_cur.sArea, -1, -1, false);
    m_anchor = m_cur;
    m_bModified = 1;
    RecordUndo(before);
}

// Without selected characters this acts as the Delete key and removes the one behind the caret.
// The order of anchor and caret does not matter: in "abcdef" with one at 4 and the other at 1,
// "aef" remains and the caret is at 1.
void CKxFormView::DeleteSelectedText()
{
    if (!IsCellEditable(m_cur.nRow, m_cur.nColumn, m_cur.sArea))
        return;
    if (!HasTextSelection()) {
        DeleteCharAtCaret(false);
        return;
    }
    QString text, spec;
    int width = 0, decimals = 0;
    GetCellInfo(m_cur.nRow, m_cur.nColumn, m_cur.sArea, text, spec, width, decimals);
    const CKxUndoRecord before(m_cur.nCaret, m_cur.nRow, m_cur.nColumn, m_cur.sArea, text);
    const int a = std::min(m_anchor.nCaret, m_cur.nCaret);
    const int b = std::max(m_anchor.nCaret, m_cur.nCaret);
    text = TextBefore(text, a) + TextFrom(text, b);
    SetCellText(m_cur.nRow, m_cur.nColumn, m_cur.sArea, text);
    m_cur.nCaret = a;
    m_anchor = m_cur;
    m_bModified = 1;
    RecordUndo(before);
    viewport()->update();
}

// Three cases: characters within a cell, a block of cells that is emptied in place, and whole body
// rows that are taken out. The last applies only when the block covers every column.
void CKxFormView::OnDelete()
{
    if (!m_bEditable)
        return;
    if (m_anchor.SameCell(m_cur)) {
        DeleteSelectedText();
        return;
    }
    if (m_anchor.sArea != m_cur.sArea)
        return;
    // Set for as long as the block is cleared and put back on either way out, so the hooks called
    // in between can tell this from the editing of one cell.
    const QScopedValueRollback<int> clearing(m_bClearingBlock, 1);
    const QString area = m_cur.sArea;
    const int c1 = std::min(m_anchor.nColumn, m_cur.nColumn), c2 = std::max(m_anchor.nColumn, m_cur.nColumn);
    const int r1 = std::min(m_anchor.nRow, m_cur.nRow), r2 = std::max(m_anchor.nRow, m_cur.nRow);
    const int lastColumn = int(m_widths.size()) - 1;
    auto clear = [&](int r, int c) -> bool {
        if (!IsCellEditable(r, c, area))
            return false;
        SetCellText(r, c, area, QString());
        OnCellChanged(QString(), r, c, area);
        return true;
    };
    if (area != kText || c1 != 0 || c2 != lastColumn) {
        for (int r = r1; r <= r2; ++r)
            for (int c = c1; c <= c2 && c < std::max(c2 + 1, 0); ++c) {
                // Note lines can have different numbers of cells, so the rectangle of the block
                // may cover cells that a shorter line lacks.
                if (area != kText && c >= m_screen.CellCount(r, area))
                    continue;
                clear(r, c);
            }
        m_cur.nRow = m_anchor.nRow = r1;
        m_cur.nColumn = m_anchor.nColumn = c1;
        m_cur.nCaret = m_anchor.nCaret = 0;
        UpdateCellState();
        m_bModified = 1;
        viewport()->update();
        return;
    }
    // Whole body rows: a row goes only when every cell of it could be emptied; the rows after
    // it move up over it.
    m_bDeleteRowsQuestion = 1;
    int deleted = 0;
    const int rows = m_nBodyRows;
    for (int r = r1; r < rows; ++r) {
        if (r <= r2) {
            bool all = true;
            // clear must stand before `all`, so that the remaining cells are still emptied after
            // one has refused.
            for (int c = 0; c <= lastColumn; ++c)
                all = clear(r, c) && all;
            if (all) {
                ++deleted;
                continue;
            }
        }
        // Moves each row that stays up by the number removed so far. Deleting rows 2 to 4 of 8
        // with a protected cell in row 3: row 2 goes, row 3 moves to 2, row 4 goes, and rows 5 to
        // 7 move up by two, to 3 to 5. AddRows then drops the two rows left over at the end.
        if (deleted > 0)
            MoveRows(r, r, -deleted);
    }
    m_bDeleteRowsQuestion = 0;
    if (deleted > 0) {
        AddRows(-deleted);
        m_nBodyRows = std::max(1, m_nBodyRows - deleted);
    }
    // The caret lands behind the selected rows that could not be removed: in the same example 2 +
    // (3 - 2) = 3, the first row after the protected one.
    m_cur.nRow = std::clamp(r1 + (r2 - r1 + 1 - deleted), 0, m_nBodyRows - 1);
    m_cur.nColumn = 0;
    m_cur.nCaret = 0;
    UpdateCellState();
    UpdateScrollSizes(true);
    ScrollToCurrentCell();
    m_bModified = 1;
}

// Cells are joined by tabs and every row ends in a line feed, so two rows of two give
// "a\tb\nc\td\n", a form that SplitTabRows takes apart again without an extra row. It returns
// false if nothing is selected.
bool CKxFormView::CopySelection()
{
    if (!HasTextSelection() && !HasBlock())
        return false;
    if (m_anchor.sArea != m_cur.sArea)
        return false;
    QString out;
    if (HasTextSelection()) {
        QString text, spec;
        int width = 0, decimals = 0;
        GetCellInfo(m_cur.nRow, m_cur.nColumn, m_cur.sArea, text, spec, width, decimals);
        const int a = std::min(m_anchor.nCaret, m_cur.nCaret);
        const int b = std::max(m_anchor.nCaret, m_cur.nCaret);
        out = TextFrom(TextBefore(text, b), a);
    } else {
        const int c1 = std::min(m_anchor.nColumn, m_cur.nColumn), c2 = std::max(m_anchor.nColumn, m_cur.nColumn);
        const int r1 = std::min(m_anchor.nRow, m_cur.nRow), r2 = std::max(m_anchor.nRow, m_cur.nRow);
        for (int r = r1; r <= r2; ++r) {
            for (int c = c1; c <= c2; ++c) {
                QString text, spec;
                int width = 0, decimals = 0;
                GetCellInfo(r, c, m_cur.sArea, text, spec, width, decimals);
                if (c > c1)
                    out += QLatin1Char('\t');
                out += text;
            }
            out += QLatin1Char('\n');
        }
    }
    return PutTextOnClipboard(out, CF_TEXT, this);
}

bool CKxFormView::CutSelection()
{
    // Copying comes first, so if the clipboard cannot be filled nothing is deleted.
    if (!m_bEditable || !CopySelection())
        return false;
    OnCommand(43007);
    return true;
}

// There are three ways to paste: a single value is inserted at the caret like typed text, a
// smaller table overwrites cells from the current one on, and a table with full rows, pasted in
// the first column, is inserted as new rows.
void CKxFormView::PasteClipboard()
{
    QString clip;
    if (!m_bEditable || !GetClipboardText(clip))
        return;
    if (HasBlock()) {
        ScrollToCurrentCell();
        return;
    }
    if (HasTextSelection())
        DeleteSelectedText();
    int lines = 0, fields = 0;
    GetTabTextSize(clip, lines, fields);
    if (lines == 1 && fields == 1) {
        if (!IsCellEditable(m_cur.nRow, m_cur.nColumn, m_cur.sArea))
            return;
        const QString value = NormalizeTabText(clip, 0, 0);
        QString old, spec;
        int width = 0, decimals = 0;
        GetCellInfo(m_cur.nRow, m_cur.nColumn, m_cur.sArea, old, spec, width, decimals);
        const CKxUndoRecord before(m_cur.nCaret, m_cur.nRow, m_cur.nColumn, m_cur.sArea, old);
        const int index = GbkIndexAt(old, m_cur.nCaret);
        if (!CheckTypedValue(value, old, index, spec, width, decimals))
            return;
        SetCellText(m_cur.nRow, m_cur.nColumn, m_cur.sArea, old.left(index) + value + old.mid(index));
        const int caret = m_cur.nCaret + GbkLength(value);
        PlaceCaret(m_cur.nRow, m_cur.nColumn, caret, m_cur.sArea, -1, -1, false);
        m_anchor.nCaret = caret;
        m_bModified = 1;
        RecordUndo(before);
        return;
    }
    if (m_cur.sArea != kText)
        return;
    const QList<QStringList> cells = SplitTabRows(clip);
    // value() gives an empty text for a missing row or field, so lines of unequal length can be
    // read as a full table.
    auto field = [&](int line, int j) { return cells.value(line).value(j); };
    const int columns = int(m_widths.size());
    // Replaces a whole cell, so the value is checked against an empty text rather than the old
    // one. A cell that is protected or does not accept the value keeps its contents, and the rest
    // of the table still goes in.
    auto put = [&](int r, int c, const QString& value) {
        if (!IsCellEditable(r, c, kText))
            return;
        QString old, spec;
        int width = 0, decimals = 0;
        GetCellInfo(r, c, kText, old, spec, width, decimals);
        if (!CheckTypedValue(value, QString(), 0, spec, width, decimals))
            return;
        SetCellText(r, c, kText, value);
        OnCellChanged(value, r, c, kText);
    };
    if (m_cur.nColumn != 0 || fields < columns) {
        // Whatever reaches past the last row or column is dropped; this way of pasting adds no
        // rows.
        for (int i = 0; i < lines && m_cur.nRow + i < m_nBodyRows; ++i)
            for (int j = 0; j < fields && m_cur.nColumn + j < columns; ++j)
                put(m_cur.nRow + i, m_cur.nColumn + j, field(i, j));
        m_cur.nCaret = m_anchor.nCaret = 0;
        m_bModified = 1;
        viewport()->update();
        return;
    }
    // Full rows become new rows at the current row.
    if (!CanInsertRows())
        return;
    const int oldLast = m_nBodyRows - 1;
    const int at = m_cur.nRow;
    // Room is made first, then the old rows move down and last the new ones are written. Three
    // lines at row 2 of five rows: eight rows, rows 2 to 4 go to 5 to 7, the lines fill 2 to 4 and
    // the caret stands on row 5.
    AddRows(lines);
    m_nBodyRows += lines;
    MoveRows(at, oldLast, lines);
    for (int i = 0; i < lines; ++i)
        for (int j = 0; j < columns; ++j)
            put(at + i, j, field(i, j));
    m_cur.nRow = std::min(at + lines, m_nBodyRows - 1);
    m_cur.nColumn = 0;
    m_cur.nCaret = 0;
    UpdateCellState();
    UpdateScrollSizes(true);
    ScrollToCurrentCell();
    m_bModified = 1;
}

// Puts one single value into every selected cell that accepts it, or into the current cell when
// there is no block. A clipboard with several fields is refused, as it would not be clear which
// belongs where.
void CKxFormView::OnPasteIntoCells()
{
    QString clip;
    if (!m_bEditable || !GetClipboardText(clip) || m_anchor.sArea != m_cur.sArea)
        return;
    int lines = 0, fields = 0;
    GetTabTextSize(clip, lines, fields);
    if (lines != 1 || fields != 1)
        return;
    const QString value = NormalizeTabText(clip, 0, 0);
    const QString area = m_cur.sArea;
    const int c1 = std::min(m_anchor.nColumn, m_cur.nColumn), c2 = std::max(m_anchor.nColumn, m_cur.nColumn);
    const int r1 = std::min(m_anchor.nRow, m_cur.nRow), r2 = std::max(m_anchor.nRow, m_cur.nRow);
    for (int r = r1; r <= r2; ++r)
        for (int c = c1; c <= c2; ++c) {
            if (area != kText && c >= m_screen.CellCount(r, area))
                continue;
            if (!IsCellEditable(r, c, area))
                continue;
            QString old, spec;
            int width = 0, decimals = 0;
            GetCellInfo(r, c, area, old, spec, width, decimals);
            if (!CheckTypedValue(value, QString(), 0, spec, width, decimals))
                continue;
            SetCellText(r, c, area, value);
            OnCellChanged(value, r, c, area);
        }
    m_cur.nCaret = m_anchor.nCaret = 0;
    m_bModified = 1;
    viewport()->update();
}

// Copies the current cell's value to the same column of the other rows.
void CKxFormView::OnFillColumn()
{
    if (!m_bEditable || m_cur.sArea != kText || m_nBodyRows <= 1)
        return;
    QString value, spec;
    int width = 0, decimals = 0;
    GetCellInfo(m_cur.nRow, m_cur.nColumn, kText, value, spec, width, decimals);
    for (int r = 0; r < m_nBodyRows; ++r) {
        if (!IsCellEditable(r, m_cur.nColumn, kText))
            continue;
        // Rows without any text are passed over, so an empty row kept at the end for new entries
        // stays empty.
        bool filled = false;
        for (int c = 0; c < m_widths.size() && !filled; ++c) {
            QString text, s;
            int w = 0, d = 0;
            GetCellInfo(r, c, kText, text, s, w, d);
            filled = !text.isEmpty();
        }
        if (!filled || !CheckTypedValue(value, QString(), 0, spec, width, decimals))
            continue;
        SetCellText(r, m_cur.nColumn, kText, value);
        OnCellChanged(value, r, m_cur.nColumn, kText);
    }
    m_cur.nCaret = m_anchor.nCaret = 0;
    m_bModified = 1;
    viewport()->update();
}

void CKxFormView::InsertEmptyRow(bool after)
{
    if (!CanInsertRows() || !m_bEditable || m_cur.sArea != kText)
        return;
    const int oldLast = m_nBodyRows - 1;
    AddRows(1);
    // Inserting after the last row passes a first row greater than the last one, an empty range in
    // which nothing moves. AddRows has to come first, so that the bottom row has somewhere to go.
    MoveRows(after ? m_cur.nRow + 1 : m_cur.nRow, oldLast, 1);
    ++m_nBodyRows;
    if (after)
        ++m_cur.nRow;
    UpdateCellState();
    UpdateScrollSizes(true);
    m_bModified = 1;
}

// Adds a row at the end only if the last one holds something, so moving down or pointing below
// repeatedly does not pile up empty rows.
void CKxFormView::AppendRowIfFilled()
{
    if (!CanInsertRows() || !m_bEditable)
        return;
    const int row = m_nBodyRows - 1;
    bool filled = false;
    for (int c = 0; c < m_widths.size() && !filled; ++c) {
        QString text, spec;
        int width = 0, decimals = 0;
        GetCellInfo(row, c, kText, text, spec, width, decimals);
        // Number cells count only when they are not zero, so a row showing nothing but "0.00" is
        // still empty. Cells whose spec names neither a number nor a string do not count.
        if (spec.contains(QLatin1String("NUMBER")))
            filled = CompareToZero(TextToDouble(text)) != 0;
        else if (spec.contains(QLatin1String("STRING")))
            filled = !text.isEmpty();
    }
    if (!filled)
        return;
    AddRows(1);
    ++m_nBodyRows;
    UpdateScrollSizes(false);
}

// Takes the state before a change and must be called after it. Nothing is kept if the cell is
// unchanged or the last record is the same. A new change empties the redo list, whose states would
// no longer follow from the present one.
void CKxFormView::RecordUndo(const CKxUndoRecord& before)
{
    const CKxUndoRecord now = CurrentRecord(m_cur.nCaret, m_cur.nRow, m_cur.nColumn, m_cur.sArea);
    if (now == before)
        return;
    if (!m_undo.isEmpty() && m_undo.last() == before)
        return;
    m_undo.append(before);
    m_redo.clear();
}

// Undo and redo are the same step with the lists exchanged: the cell's present state goes to one
// list and the record from the other is written back. After "ab" became "abc", undo writes "ab"
// and keeps "abc" for redo.
void CKxFormView::UndoRedo(bool undo)
{
    QList<CKxUndoRecord>& from = undo ? m_undo : m_redo;
    QList<CKxUndoRecord>& to = undo ? m_redo : m_undo;
    if (from.isEmpty())
        return;
    const CKxUndoRecord record = from.takeLast();
    // The row may have been deleted since; then the record is used up without effect, instead of
    // writing to a cell that is no longer there.
    bool exists = false;
    if (record.sArea == kText)
        exists = record.nRow >= 0 && record.nRow < m_nBodyRows && record.nColumn >= 0 && record.nColumn < m_widths.size();
    else if (record.sArea == kHead || record.sArea == kFoot)
        exists = record.nColumn >= 0 && record.nColumn < m_screen.CellCount(record.nRow, record.sArea);
    if (!exists)
        return;
    KxFormCell cell;
    cell.nRow = record.nRow;
    cell.nColumn = record.nColumn;
    cell.sArea = record.sArea;
    const int caret = cell.SameCell(m_cur) ? m_cur.nCaret : 0;
    const CKxUndoRecord now = CurrentRecord(caret, record.nRow, record.nColumn, record.sArea);
    if (now == record)
        return;
    to.append(now);
    SetCellText(record.nRow, record.nColumn, record.sArea, record.sText);
    PlaceCaret(record.nRow, record.nColumn, record.nCaret, record.sArea, -1, -1, true);
    ScrollToCurrentCell();
    m_bModified = 1;
}

// ===== Calculators =============================================================================

void CKxFormView::WriteCalculatorResult(const QString& text, const CKxUndoRecord& before)
{
    SetCellText(m_cur.nRow, m_cur.nColumn, m_cur.sArea, text);
    PlaceCaret(m_cur.nRow, m_cur.nColumn, 0, m_cur.sArea, -1, -1, true);
    ScrollToCurrentCell();
    m_bModified = 1;
    RecordUndo(before);
}

// Opens the calculator with the number of the current cell, or with the sum of the selected block,
// as its expression. The result is written back only if the dialog was confirmed and the current
// cell is a writable number cell.
void CKxFormView::OnCalculator()
{
    QString text, spec;
    int width = 0, decimals = 0;
    GetCellInfo(m_cur.nRow, m_cur.nColumn, m_cur.sArea, text, spec, width, decimals);
    const CKxUndoRecord before(m_cur.nCaret, m_cur.nRow, m_cur.nColumn, m_cur.sArea, text);
    const bool writable = IsWritable(m_cur.nRow, m_cur.nColumn, m_cur.sArea) && spec.contains(QLatin1String("NUMBER"));
    QString expression;
    if (HasTextSelection() && spec.contains(QLatin1String("NUMBER"))) {
        expression = text;
    } else if (HasBlock()) {
        const int c1 = std::min(m_anchor.nColumn, m_cur.nColumn), c2 = std::max(m_anchor.nColumn, m_cur.nColumn);
        const int r1 = std::min(m_anchor.nRow, m_cur.nRow), r2 = std::max(m_anchor.nRow, m_cur.nRow);
        for (int r = r1; r <= r2; ++r)
            for (int c = c1; c <= c2; ++c) {
                QString cell, s;
                int w = 0, d = 0;
                GetCellInfo(r, c, m_cur.sArea, cell, s, w, d);
                // Thousands commas are removed before the conversion. Values of practically zero
                // are skipped.
                const double value = TextToDouble(QString(cell).remove(QLatin1Char(',')));
                if (std::abs(value) <= 1e-7)
                    continue;
                // A negative value brings its own sign, so only positive ones need a plus: 3, -2,
                // 0 and 5 build 3-2+5.
                if (!expression.isEmpty() && value > 1e-7)
                    expression += QLatin1Char('+');
                expression += DoubleToText(value);
            }
        if (expression.endsWith(QLatin1Char('+')))
            expression.chop(1);
    }
    CCalculatorDlg dlg(writable ? 1 : 0, expression, this);
    if (dlg.DoModal() == IDOK && writable)
        WriteCalculatorResult(dlg.m_strResult, before);
}

void CKxFormView::OnInterestCalculator()
{
    QString text, spec;
    int width = 0, decimals = 0;
    GetCellInfo(m_cur.nRow, m_cur.nColumn, m_cur.sArea, text, spec, width, decimals);
    // Recorded before the dialog opens, so that undo leads back to the value from before the
    // calculation.
    const CKxUndoRecord before(m_cur.nCaret, m_cur.nRow, m_cur.nColumn, m_cur.sArea, text);
    const bool writable = IsWritable(m_cur.nRow, m_cur.nColumn, m_cur.sArea) && spec.contains(QLatin1String("NUMBER"));
    CInterestCalcDlg dlg(writable ? 1 : 0, this);
    if (dlg.DoModal() == IDOK && writable)
        WriteCalculatorResult(dlg.m_strResult, before);
}

void CKxFormView::OnSalaryTaxCalculator()
{
    QString text, spec;
    int width = 0, decimals = 0;
    GetCellInfo(m_cur.nRow, m_cur.nColumn, m_cur.sArea, text, spec, width, decimals);
    const CKxUndoRecord before(m_cur.nCaret, m_cur.nRow, m_cur.nColumn, m_cur.sArea, text);
    const bool writable = IsWritable(m_cur.nRow, m_cur.nColumn, m_cur.sArea) && spec.contains(QLatin1String("NUMBER"));
    QString result;
    // Like the other two, the result goes only into a writable number cell.
    if (KxApp().ShowIncomeTaxCalculator(writable, result) && writable)
        WriteCalculatorResult(result, before);
}

// ===== Commands ================================================================================

bool CKxFormView::IsCommandEnabled(int id)
{
    QString clip;
    switch (id) {
    case 57634:
        return HasTextSelection() || HasBlock();
    case 57635:
        return m_bEditable && (HasTextSelection() || HasBlock());
    case 57637:
        return m_bEditable && GetClipboardText(clip);
    case 43007:
    case 57632:
        return m_bEditable && m_anchor.sArea == m_cur.sArea;
    case 57643:
        return m_bEditable && !m_undo.isEmpty();
    case 57644:
        return m_bEditable && !m_redo.isEmpty();
    case 43401:
        return m_bEditable && GetClipboardText(clip) && m_anchor.sArea == m_cur.sArea;
    case 43402:
        return m_bEditable && m_cur.sArea == kText && m_nBodyRows > 1;
    case 43403:
    case 43404:
        return m_bEditable && m_cur.sArea == kText;
    default:
        return true;
    }
}

// Returns true for the numbers handled here, even if there was nothing to do, and false for
// others, so that the caller can pass them on.
bool CKxFormView::OnCommand(int id)
{
    switch (id) {
    case 57634:
        // The result of copying is dropped on purpose by the `|| true`: the command counts as
        // handled even without a selection.
        return CopySelection() || true;
    case 57635:
        return CutSelection() || true;
    case 57637:
        PasteClipboard();
        return true;
    case 43007:
    case 57632:
        OnDelete();
        return true;
    case 57643:
        UndoRedo(true);
        return true;
    case 57644:
        UndoRedo(false);
        return true;
    case 57642:
        // Selecting everything is the same as a click on the corner of the grid, hence the area
        // name.
        SelectRowColumnOrAll(0, 0, QStringLiteral("FORMHEADL"));
        return true;
    case 43401:
        OnPasteIntoCells();
        return true;
    case 43402:
        OnFillColumn();
        return true;
    case 43403:
        InsertEmptyRow(false);
        return true;
    case 43404:
        InsertEmptyRow(true);
        return true;
    case 43002:
        OnCalculator();
        return true;
    case 43001:
        OnInterestCalculator();
        return true;
    case 43039:
        OnSalaryTaxCalculator();
        return true;
    default:
        return false;
    }
}
