/*
 * Paints report cells on a QPainter from the sheet's sizes and a paint context that carries scale,
 * first cell, closing edges and selection. Sizes become device pixels one column or row at a time,
 * and cell positions are sums of those. A cell's text goes through the run painter twice, first to
 * measure it and then to draw it at the aligned position; spans take the same path once per cell,
 * clipped to that cell. Borders are separate calls, and each cell leaves its right and bottom
 * edges to its neighbours unless it lies in the closing column or row.
 */
#include "ReportPainter.h"

#include "KxGbk.h"
#include "KxPlatform.h"
#include "KxText.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QPen>

#include <cmath>

namespace {

// A process with only a QCoreApplication, or no application object at all, gives false; callers
// then use fixed black or white instead of the palette.
bool PaintHasGui()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

// ESC opens a code inside a text, followed by one letter; FS ends the argument of the codes O, P
// and Q, which are the ones with an argument.
const QChar kPaintEsc(char16_t(0x1B));
const QChar kPaintFs(char16_t(0x1C));

// The height's sign is dropped, so a height of -16 and one of 16 give the same font; with factor
// 1.5 both give 24 pixels.
QFont PaintMakeFont(const KxLogFont& lf, double factor)
{
    QFont f;
    QStringList families;
    if (!lf.lfFaceName.isEmpty())
        families << lf.lfFaceName;
    // "宋体" and other faces the machine lacks fall back to an installed CJK face.
    families << QStringLiteral("SimSun") << QStringLiteral("Noto Sans CJK SC") << QStringLiteral("Noto Serif CJK SC")
             << QStringLiteral("WenQuanYi Zen Hei") << QStringLiteral("AR PL UMing CN");
    f.setFamilies(families);
    // Qt wants a pixel size above zero, so a zero height or a tiny factor ends at 1.
    f.setPixelSize(qMax(1, int(std::abs(lf.lfHeight) * factor)));
    f.setBold(lf.lfWeight >= 700);
    f.setItalic(lf.lfItalic != 0);
    f.setUnderline(lf.lfUnderline != 0);
    f.setStrikeOut(lf.lfStrikeOut != 0);
    return f;
}

QColor PaintWindowText()
{
    return PaintHasGui() ? QGuiApplication::palette().color(QPalette::WindowText) : QColor(Qt::black);
}

// Works through the COLORREF form, because GetContrastColor takes and returns that byte order (red
// lowest).
QColor PaintContrast(const QColor& c, bool printing)
{
    return KxColorFromRef(int(GetContrastColor(KxColorRef(KxRefFromColor(c)), printing)));
}

// Paper never shows a selection. The callback is tested before the call because calling an empty
// std::function throws.
bool PaintSelected(const KxReportPaintContext& ctx, int col, int row)
{
    return !ctx.printing && ctx.isSelected && ctx.isSelected(col, row);
}

int PaintLengthX(const KxReportPaintContext& ctx, int size) { return ReportDeviceLength(size, ctx.zoom, ctx.scaleX); }
int PaintLengthY(const KxReportPaintContext& ctx, int size) { return ReportDeviceLength(size, ctx.zoom, ctx.scaleY); }

} // namespace

int ReportDeviceLength(int size, int zoom, double scale)
{
    // The cast truncates: at zoom 100 on screen a column of 200 is 75.83 and becomes 75 pixels.
    // Two such columns take 150 pixels, while one of 400 takes 151, so a group's size must be
    // summed column by column and not computed from its total.
    return int(double(size) * zoom * scale * 0.01);
}

QColor KxColorFromRef(int ref)
{
    // The top byte is ignored. 0x00FF8000 gives red 0, green 128, blue 255.
    const unsigned v = unsigned(ref);
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

int KxRefFromColor(const QColor& c)
{
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

QPoint GetCellOrigin(const KxReportPaintContext& ctx, int col, int row)
{
    const CKxbbData& s = ctx.doc->sheet;
    int x = ctx.origin.x(), y = ctx.origin.y();
    // Of the two column loops at most one runs, and likewise for the rows: cells after the first
    // shown one add sizes, cells before it subtract them. The cost grows with the distance from
    // the first shown cell.
    for (int c = ctx.firstCol; c < col; ++c)
        x += PaintLengthX(ctx, s.arrColWidth.value(c));
    for (int c = col; c < ctx.firstCol; ++c)
        x -= PaintLengthX(ctx, s.arrColWidth.value(c));
    for (int r = ctx.firstRow; r < row; ++r)
        y += PaintLengthY(ctx, s.arrRowHeight.value(r));
    for (int r = row; r < ctx.firstRow; ++r)
        y -= PaintLengthY(ctx, s.arrRowHeight.value(r));
    return {x, y};
}

QRect GetReportCellRect(const KxReportPaintContext& ctx, int col, int row)
{
    const CKxbbData& s = ctx.doc->sheet;
    return QRect(GetCellOrigin(ctx, col, row),
                 QSize(PaintLengthX(ctx, s.arrColWidth.value(col)), PaintLengthY(ctx, s.arrRowHeight.value(row))));
}

QRect GetDrawingArea(const KxReportPaintContext& ctx)
{
    return ctx.area;
}

// Walks the text once, alternating between codes that change the style and runs of plain
// characters in one font. Positions (split, stop, selection, hit result) are counted in visible
// GBK bytes, so codes count nothing and a Chinese character counts two: in "中a" the "a" starts at
// 2. Without `pos` nothing is drawn and `text` loses its codes, so a caller that still has to draw
// must measure a copy.
QSize DrawTextRuns(QPainter* p, const KxReportPaintContext& ctx, int col, int row, const QPoint* pos,
                   const QRect* clip, QString& text, int gap, int split, int stop, int hitX, int* hitBytes,
                   const QColor* background)
{
    QString t = text;
    const QString page = ctx.printing ? QString::number(ctx.page) : QString();
    const QString pages = ctx.printing ? QString::number(ctx.pages) : QString();
    // Characters 20 and 21 stand for the page number and page count; off paper both strings are
    // empty and the characters vanish. Measuring and drawing substitute alike, so their widths
    // agree.
    t.replace(QChar(char16_t(20)), page);
    t.replace(QChar(char16_t(21)), pages);
    KxTextStyle style = CKxbbDoc::DefaultStyle();
    QColor textColour = PaintWindowText();
    const QColor back = background ? *background : QColor(Qt::white);
    const bool selectionHere = ctx.selCol == col && ctx.selRow == row && ctx.selFrom != ctx.selTo;
    const int selA = qMin(ctx.selFrom, ctx.selTo), selB = qMax(ctx.selFrom, ctx.selTo);
    QRect area = clip ? *clip : QRect();
    // Widens the clip by the pen unit (twice that on the right) and fills the part left of the
    // text. Together with the run boxes and the final fill, this covers the whole area with the
    // background.
    if (pos && p && clip) {
        const int w = ctx.penUnit;
        area.adjust(-w, -w, 2 * w, w);
        if (pos->x() > area.left())
            p->fillRect(QRect(area.left(), area.top(), pos->x() - area.left(), area.height()), back);
    }
    int x = pos ? pos->x() : 0;
    int width = 0, height = 0;
    int visible = 0;
    const int n = int(t.size());
    QString plain;
    QFont font = PaintMakeFont(style.font, ctx.fontFactor);
    // Measures against the painter's device when there is one, since font metrics depend on the
    // device's resolution.
    auto metrics = [&]() { return p ? QFontMetrics(font, p->device()) : QFontMetrics(font); };
    height = metrics().height();
    bool anyRun = false;
    for (int i = 0; i < n;) {
        if (t.at(i) == kPaintEsc) {
            const QChar l = i + 1 < n ? t.at(i + 1) : QChar();
            // An unknown letter leaves the length at 1, so only the ESC is skipped and the letter
            // shows as text.
            int len = 1;
            if (l >= QLatin1Char('A') && l <= QLatin1Char('I'))
                len = 2;
            else if (l == QLatin1Char('O') || l == QLatin1Char('P') || l == QLatin1Char('Q')) {
                const qsizetype e = t.indexOf(kPaintFs, i + 2);
                len = e < 0 ? n - i : int(e) - i + 1;
            }
            // The length covers ESC, letter and FS, hence the minus 3: for ESC P 2 4 FS it is 5
            // and the argument is the two characters "24". Just O, P and Q read it.
            const QString arg = t.mid(i + 2, len - 3);
            switch (l.unicode()) {
            case 'A': style.font.lfItalic = 1; break;
            case 'B': style.font.lfItalic = 0; break;
            case 'C': style.font.lfUnderline = 1; break;
            case 'D': style.font.lfUnderline = 0; break;
            case 'E': style.font.lfStrikeOut = 1; break;
            case 'F': style.font.lfStrikeOut = 0; break;
            case 'G': style.font.lfWeight = 700; break;
            case 'H': style.font.lfWeight = 400; break;
            case 'O': style.font.lfFaceName = arg; break;
            case 'P': style.font.lfHeight = arg.trimmed().toInt(); break;
            case 'Q': textColour = KxColorFromRef(arg.trimmed().toInt()); break;
            case 'I':
                if (pos && p && visible >= split)
                    p->fillRect(QRect(x, area.top(), gap, area.height()), back);
                if (visible >= split)
                    x += gap, width += gap;
                break;
            default: break;
            }
            font = PaintMakeFont(style.font, ctx.fontFactor);
            i += len;
            continue;
        }
        // A run up to the next code, cut at the split, the stop and the selection ends.
        int j = i, bytes = visible;
        while (j < n && t.at(j) != kPaintEsc) {
            // A surrogate pair is taken as one character, so a run never cuts it in half.
            const int units = (t.at(j).isHighSurrogate() && j + 1 < n) ? 2 : 1;
            const int w = GbkLength(t.mid(j, units));
            // The cuts are tested only after the first character. A run starting exactly at the
            // split or a selection end would otherwise be empty and the outer loop would not
            // advance.
            if (bytes > visible) {
                if (bytes == split || bytes == stop || (selectionHere && (bytes == selA || bytes == selB)))
                    break;
                // Hit-testing makes each character its own run, so the answer falls on a character
                // boundary.
                if (hitX >= 0)
                    break;
            }
            bytes += w;
            j += units;
        }
        const QString run = t.mid(i, j - i);
        plain += run;
        if (stop >= 0 && visible >= stop)
            break;
        const QFontMetrics fm = metrics();
        const int cx = fm.horizontalAdvance(run), cy = fm.height();
        if (hitX >= 0 && x + cx > hitX) {
            if (hitBytes)
                *hitBytes = visible;
            text = plain;
            return {width, height};
        }
        // Text before the split is counted in `visible` but neither drawn nor measured, so the
        // first run after the split lands at the start position.
        if (bytes > split) {
            // Runs were cut at the selection ends, so comparing the run's two ends decides for all
            // of its characters.
            const bool selected = selectionHere && visible >= selA && bytes <= selB;
            if (pos && p) {
                const QColor fg = selected ? PaintContrast(textColour, ctx.printing) : textColour;
                const QColor bg = selected ? PaintContrast(back, ctx.printing) : back;
                QRect box(x, area.isNull() ? pos->y() - cy : area.top(), cx, area.isNull() ? cy : area.height());
                if (clip)
                    box = box.intersected(area);
                p->save();
                if (clip)
                    p->setClipRect(area);
                p->fillRect(box, bg);
                p->setFont(font);
                p->setPen(fg);
                // `pos` gives the bottom of the line, not its baseline. Each run goes up by its
                // own descent, so runs in different fonts line up at their lower edge.
                p->drawText(QPoint(x, pos->y() - fm.descent()), run);
                p->restore();
            }
            x += cx;
            width += cx;
            // The first run replaces the default font's height, which stands only for a text
            // without runs; later runs can only raise it.
            height = anyRun ? qMax(height, cy) : cy;
            anyRun = true;
        }
        visible = bytes;
        i = j;
    }
    // A hit beyond the last character gives the full visible length.
    if (hitX >= 0 && hitBytes)
        *hitBytes = visible;
    // Clears the rest of the area right of the text, so remains of a longer earlier text do not
    // stay.
    if (pos && p && clip && x < area.right())
        p->fillRect(QRect(x, area.top(), area.right() - x + 1, area.height()), back);
    if (!pos)
        text = plain;
    return {width, height};
}

void DrawCellText(QPainter* p, const KxReportPaintContext& ctx, int col, int row, const QRect& cell,
                  const CKxbbDoc::CellLayout& layout, const QString& input)
{
    if (col < 0 || row < 0)
        return;
    // Spans ignore the text passed in; DrawSpanText fetches it from the span's first column
    // itself.
    if (layout.align.b == 4 || layout.align.a > 3) {
        DrawSpanText(p, ctx, col, row, cell, layout);
        return;
    }
    const bool sel = PaintSelected(ctx, col, row);
    QColor back = KxColorFromRef(layout.background);
    if (sel)
        back = PaintContrast(back, ctx.printing);
    // With a thick left or top edge (style 2) the background starts one pixel further in. The fill
    // comes before the empty-text return, so empty cells get their colour too.
    QRect r = cell;
    if (layout.styles[0] == 2)
        r.setLeft(r.left() + 1);
    if (layout.styles[1] == 2)
        r.setTop(r.top() + 1);
    p->fillRect(r, back);
    QString text = input;
    if (text.isEmpty())
        return;
    const int w = ctx.penUnit;
    const QRect box = r.adjusted(5 * w, w + 2, -5 * w, -(w + 2));
    int gaps = 0;
    if (layout.align.a == 3)
        gaps = CKxbbDoc::PrepareDistributedText(text);
    // Measured on a copy, because measuring strips the codes that the drawing call below still
    // needs.
    QString measure = text;
    const QSize size = DrawTextRuns(p, ctx, col, row, nullptr, nullptr, measure);
    // `y` is the bottom of the text line. The default is the box's bottom, 0 centres and 2 puts
    // the text at the top; text as tall as the box or taller stays at the bottom. For a box from
    // 10 to 49 and a text height of 16, centring gives 49 - 24 / 2 = 37.
    int y = box.bottom();
    if (layout.align.b == 0 && size.height() < box.height())
        y = box.bottom() - (box.height() - size.height()) / 2;
    else if (layout.align.b == 2 && size.height() < box.height())
        y = box.top() + size.height();
    int x = box.left(), gap = 0;
    switch (layout.align.a) {
    case 1:
        if (size.width() < box.width())
            x = box.right() - size.width();
        break;
    case 2:
        if (size.width() < box.width())
            x = box.left() + (box.width() - size.width()) / 2;
        break;
    case 3:
        if (size.width() < box.width()) {
            // The free width is divided among the gaps plus the two margins. With 120 pixels free
            // and 3 gaps each share is 120 / 5 = 24: the text starts 24 in and each stretch code
            // adds 24.
            x = box.left() + (box.width() - size.width()) / (gaps + 2);
            gap = x - box.left();
        }
        break;
    default: break;
    }
    const QPoint at(x, y);
    DrawTextRuns(p, ctx, col, row, &at, &box, text, gap, 0, -1, -1, nullptr, &back);
}

// Lays the text out over the whole span on every call and clips it to the calling cell, so the
// parts join only if each cell computes the same span box. That is why the box comes from the
// span's start and end, not from the cell.
void DrawSpanText(QPainter* p, const KxReportPaintContext& ctx, int col, int row, const QRect& cell,
                  const CKxbbDoc::CellLayout& layout)
{
    const CKxbbDoc* doc = ctx.doc;
    const CKxbbData& s = doc->sheet;
    const bool spanH = layout.align.a > 3, spanV = layout.align.b == 4;
    QRect own = cell;
    if (spanH && col == layout.spanStart.a && layout.styles[0] == 2)
        own.setLeft(own.left() + 1);
    if (spanV && row == layout.spanStart.b && layout.styles[1] == 2)
        own.setTop(own.top() + 1);
    // In a direction that is not spanned, the range shrinks to the cell itself.
    const int c0 = spanH ? layout.spanStart.a : col, c1 = spanH ? layout.spanEnd.a : col;
    const int r0 = spanV ? layout.spanStart.b : row, r1 = spanV ? layout.spanEnd.b : row;
    QRect span(GetCellOrigin(ctx, c0, r0), QSize());
    int w = 0, h = 0;
    for (int c = c0; c <= c1; ++c)
        w += PaintLengthX(ctx, s.arrColWidth.value(c));
    for (int r = r0; r <= r1; ++r)
        h += PaintLengthY(ctx, s.arrRowHeight.value(r));
    span.setSize(QSize(w, h));
    QRect clip = own.intersected(span);
    // A null drawing area means no further limit; intersecting with it would leave nothing to
    // paint.
    if (!GetDrawingArea(ctx).isNull())
        clip = clip.intersected(GetDrawingArea(ctx));
    const bool sel = PaintSelected(ctx, col, row);
    QColor back = KxColorFromRef(layout.background);
    if (sel)
        back = PaintContrast(back, ctx.printing);
    p->save();
    p->setClipRect(clip);
    p->fillRect(clip, back);
    const int W = ctx.penUnit;
    const QRect box = span.adjusted(5 * W, W + 2, -5 * W, -(W + 2));
    // Horizontal codes 4 to 7 are the spanned forms of 0 to 3, so 6 centres like 2.
    const int hcode = layout.align.a % 4;
    auto placeX = [&](int textW, int gaps, int& gap) {
        gap = 0;
        if (textW >= box.width())
            return box.left();
        switch (hcode) {
        case 1: return box.right() - textW;
        case 2: return box.left() + (box.width() - textW) / 2;
        case 3: {
            const int x = box.left() + (box.width() - textW) / (gaps + 2);
            gap = x - box.left();
            return x;
        }
        default: return box.left();
        }
    };
    // A horizontal span of one or two rows shows the first cell's text as a single line. Taller
    // spans, and spans that are only vertical, take one line from each row of the first column.
    if (spanH && r1 - r0 + 1 <= 2) {
        QString text = doc->GetDisplayText(c0, r0, true, true);
        int gaps = hcode == 3 ? CKxbbDoc::PrepareDistributedText(text) : 0;
        QString m = text;
        const QSize size = DrawTextRuns(p, ctx, c0, r0, nullptr, nullptr, m);
        int y = box.bottom();
        const int v = layout.align.b;
        if ((v == 0 || v == 4) && size.height() < box.height())
            y = box.bottom() - (box.height() - size.height()) / 2;
        else if (v == 2 && size.height() < box.height())
            y = box.top() + size.height();
        int gap = 0;
        const QPoint at(placeX(size.width(), gaps, gap), y);
        if (!text.isEmpty())
            DrawTextRuns(p, ctx, c0, r0, &at, &clip, text, gap, 0, -1, -1, nullptr, &back);
    } else {
        struct Line { QString text; QSize size; int gaps; };
        QList<Line> lines;
        int total = 0;
        for (int r = r0; r <= r1; ++r) {
            Line l;
            l.text = doc->GetDisplayText(c0, r, true, true);
            l.gaps = hcode == 3 ? CKxbbDoc::PrepareDistributedText(l.text) : 0;
            QString m = l.text;
            l.size = DrawTextRuns(p, ctx, c0, r, nullptr, nullptr, m);
            // Rows whose text is empty once its codes are gone take no line and no share of the
            // height.
            if (!m.isEmpty()) {
                lines.append(l);
                total += l.size.height();
            }
        }
        if (!lines.isEmpty()) {
            // The spare height is shared equally, half above and half below each line. Three lines
            // of 16 in a box of 100 give m = 17, so the line bottoms lie 24, 56 and 88 below the
            // box's top.
            const int m = (box.height() - total) / int(lines.size());
            int y = box.top();
            const bool fits = box.height() >= total;
            for (int i = 0; i < lines.size(); ++i) {
                const Line& l = lines.at(i);
                int baseline;
                if (fits) {
                    baseline = y + m / 2 + l.size.height();
                    y = baseline + m / 2;
                } else {
                    baseline = l.size.height() < box.height() ? box.bottom() - (box.height() - l.size.height()) / 2
                                                              : box.bottom();
                }
                int gap = 0;
                const QPoint at(placeX(l.size.width(), l.gaps, gap), baseline);
                // Limits each line to its own strip. DrawTextRuns fills its whole clip with the
                // background, so with the full cell as clip each line would wipe out the ones
                // before it.
                QRect lineBox(box.left() - 3, baseline - l.size.height() - (i == 0 ? 3 : 0), box.width() + 6,
                              l.size.height() + (i == 0 ? 3 : 0));
                lineBox = lineBox.intersected(clip);
                QString text = l.text;
                DrawTextRuns(p, ctx, c0, r0 + i, &at, &lineBox, text, gap, 0, -1, -1, nullptr, &back);
            }
        }
    }
    p->restore();
}

// The endpoints name the pixel the line is centred on. Style 0 or less draws nothing, 2 is three
// pen units wide, 3 is dotted, and others are one unit wide and solid.
void DrawBorderLine(QPainter* p, const KxReportPaintContext& ctx, int col, int row, QPoint from, QPoint to,
                    int style, int colour, int edge)
{
    if (style <= 0)
        return;
    QColor c = KxColorFromRef(colour);
    if (PaintSelected(ctx, col, row))
        c = PaintContrast(c, ctx.printing);
    const int W = ctx.penUnit;
    int width = style == 2 ? 3 * W : W;
    // On screen a line along the first shown column or row stays thin against the headers.
    if (!ctx.printing && ((edge == 0 && col == ctx.firstCol) || (edge == 1 && row == ctx.firstRow)))
        width = W;
    QPen pen(c);
    pen.setWidth(width);
    pen.setStyle(style == 3 ? Qt::DotLine : Qt::SolidLine);
    pen.setCapStyle(Qt::FlatCap);
    p->save();
    p->setPen(pen);
    const int shift = width / 2;
    // A pen of odd width centres on the pixel; the line covers [x - width/2, x + width/2].
    p->drawLine(QPointF(from.x() - shift + width / 2.0, from.y() - shift + width / 2.0),
                QPointF(to.x() - shift + width / 2.0, to.y() - shift + width / 2.0));
    p->restore();
}

void DrawCellBorders(QPainter* p, const KxReportPaintContext& ctx, int col, int row, const QRect& r,
                     const CKxbbDoc::CellLayout& layout)
{
    const QColor window = PaintHasGui() ? QGuiApplication::palette().color(QPalette::Base) : QColor(Qt::white);
    // Not QRect::right() and bottom(), which are one less: these are the positions where the next
    // column and row begin, so a closing edge falls where the neighbour's left or top edge would
    // be.
    const int right = r.left() + r.width(), bottom = r.top() + r.height();
    // Clears a strip of three pixels beyond the closing edge on screen. It has to come before the
    // lines, because a thick closing line reaches one pixel into the strip.
    if (!ctx.printing && col == ctx.closeCol)
        p->fillRect(QRect(right + 1, r.top(), 3, r.height() + 1), window);
    if (!ctx.printing && row == ctx.closeRow)
        p->fillRect(QRect(r.left(), bottom + 1, r.width() + 4, 3), window);
    // Cells of a span after its first column or row skip the left or top edge, so no line cuts
    // through the spanned text.
    const bool innerH = layout.align.a > 3 && col != layout.spanStart.a;
    const bool innerV = layout.align.b == 4 && row != layout.spanStart.b;
    if (!innerH)
        DrawBorderLine(p, ctx, col, row, {r.left(), r.top()}, {r.left(), bottom}, layout.styles[0], layout.colours[0], 0);
    if (!innerV)
        DrawBorderLine(p, ctx, col, row, {r.left(), r.top()}, {right, r.top()}, layout.styles[1], layout.colours[1], 1);
    if (col == ctx.closeCol)
        DrawBorderLine(p, ctx, col, row, {right, r.top()}, {right, bottom}, layout.styles[2], layout.colours[2], 2);
    if (row == ctx.closeRow)
        DrawBorderLine(p, ctx, col, row, {r.left(), bottom}, {right, bottom}, layout.styles[3], layout.colours[3], 3);
}

void RedrawSpanBorders(QPainter* p, const KxReportPaintContext& ctx, int col, int row,
                       const CKxbbDoc::CellLayout& layout)
{
    const CKxbbData& s = ctx.doc->sheet;
    // The range goes one column and row past the cell or span, because its right and bottom edges
    // are drawn as the left and top edges of the cells there. A span over columns 2 to 4 redraws
    // up to column 5.
    int c0 = col, c1 = col + 1, r0 = row, r1 = row + 1;
    if (layout.align.a > 3) {
        c0 = layout.spanStart.a;
        c1 = layout.spanEnd.a + 1;
    }
    if (layout.align.b == 4) {
        r0 = layout.spanStart.b;
        r1 = layout.spanEnd.b + 1;
    }
    // At the sheet's last column or row there is no such neighbour, and the range ends at the
    // sheet's edge.
    c1 = qMin(c1, s.nColNum - 1);
    r1 = qMin(r1, s.nRowNum - 1);
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) {
            if (c < ctx.firstCol || r < ctx.firstRow)
                continue;
            // Only the rim of the range is redrawn; cells strictly inside it are skipped.
            if (c != c0 && c != c1 && r != r0 && r != r1)
                continue;
            DrawCellBorders(p, ctx, c, r, GetReportCellRect(ctx, c, r), ctx.doc->GetCellLayout(c, r));
        }
}
