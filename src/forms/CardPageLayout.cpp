/*
 * Lays a card out in design units, scales it to the window or the paper, paints it and keeps its
 * page settings in the print parameter table. AddCell and SetTitle fill the layout; FitToScreen or
 * SetPrintScales then works out `bounds` and the scales, and Draw turns them into device
 * rectangles for CCardCell::Draw. The scales must be worked out again after cells, margins, paper
 * or screen size change, because Draw reads the stored results. LoadSettings and SaveSettings
 * share one numbering of codes and one set of default values, so the two have to change together.
 */
#include "CardPageLayout.h"

#include "KxGbk.h"
#include "KxNumber.h"
#include "KxTransaction.h"
#include "PrintSettings.h"
#include "SysCsParam.h"

#include <QFont>
#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>

namespace {

QColor CardColor(unsigned c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// The fields not set here come from CReportHelper. SaveSettings compares with these fonts and
// stores no row for an equal field, so changing a default also changes saved cards that relied on
// it.
KxLogFont DefaultCardFont(int height, const char* face)
{
    KxLogFont f;
    CReportHelper::GetDefaultLogFont(f);
    f.lfHeight = height;
    f.lfFaceName = QString::fromUtf8(face);
    return f;
}

// The field numbers are part of the stored codes (100 + n for the title, 200 + n for the body) and
// must match SetFontField; renumbering would load existing rows into the wrong fields.
QString FontField(const KxLogFont& f, int n)
{
    switch (n) {
    case 0: return QString::number(f.lfHeight);
    case 1: return QString::number(f.lfWidth);
    case 2: return QString::number(f.lfEscapement);
    case 3: return QString::number(f.lfOrientation);
    case 4: return QString::number(f.lfWeight);
    case 5: return QString::number(f.lfItalic);
    case 6: return QString::number(f.lfUnderline);
    case 7: return QString::number(f.lfStrikeOut);
    case 8: return QString::number(f.lfCharSet);
    case 9: return QString::number(f.lfOutPrecision);
    case 10: return QString::number(f.lfClipPrecision);
    case 11: return QString::number(f.lfQuality);
    case 12: return QString::number(f.lfPitchAndFamily);
    default: return f.lfFaceName;
    }
}

void SetFontField(KxLogFont& f, int n, const QString& v)
{
    const int i = TextToInt(v);
    const auto b = static_cast<unsigned char>(i);
    switch (n) {
    case 0: f.lfHeight = i; break;
    case 1: f.lfWidth = i; break;
    case 2: f.lfEscapement = i; break;
    case 3: f.lfOrientation = i; break;
    case 4: f.lfWeight = i; break;
    case 5: f.lfItalic = b; break;
    case 6: f.lfUnderline = b; break;
    case 7: f.lfStrikeOut = b; break;
    case 8: f.lfCharSet = b; break;
    case 9: f.lfOutPrecision = b; break;
    case 10: f.lfClipPrecision = b; break;
    case 11: f.lfQuality = b; break;
    case 12: f.lfPitchAndFamily = b; break;
    case 13: f.lfFaceName = v.left(31); break;
    default: break;
    }
}

QFont CardFont(const KxLogFont& f, double scale)
{
    QFont font(f.lfFaceName);
    // The sign of the height is dropped, as a LOGFONT may carry a negative one. Height 24 at scale
    // 6.0 gives 144 pixels; the floor of 1 is there because Qt refuses a pixel size of 0.
    font.setPixelSize(qMax(1, int(qAbs(f.lfHeight) * scale)));
    if (f.lfWeight > 0)
        font.setWeight(QFont::Weight(qBound(1, f.lfWeight, 1000)));
    font.setItalic(f.lfItalic != 0);
    font.setUnderline(f.lfUnderline != 0);
    font.setStrikeOut(f.lfStrikeOut != 0);
    return font;
}

} // namespace

void CCardCell::Set(const QString& t, int l, int tp, int r, int b, int lb, int tb, int rb, int bb, int ov, int s1, int s2,
                    int al, int s3, int s4, int s5, int plain)
{
    text = t;
    left = l;
    top = tp;
    right = r;
    bottom = b;
    borders[0] = lb;
    borders[1] = tb;
    borders[2] = rb;
    borders[3] = bb;
    overprint = ov;
    settings[0] = s1;
    settings[1] = s2;
    align = al;
    settings[2] = s3;
    settings[3] = s4;
    settings[4] = s5;
    plainText = plain;
}

// The cell is reset first, so `top` is 0 and `bottom` equals the height; the layout uses their
// difference as the title's share of the page. With `overprint` 0 the title is left out when a
// card is overprinted.
void CCardCell::SetTitle(int height, const QString& t)
{
    *this = CCardCell();
    text = t;
    bottom = top + height;
    for (int& b : borders)
        b = 0;
    overprint = 0;
    settings[0] = 0;
}

void CCardCell::Draw(QPainter& painter, const QRect& area, const QFont& font, unsigned color, bool printing,
                     bool overprintMode, int penStyle) const
{
    const QPaintDevice* device = painter.device();
    // The pen is a quarter of a millimetre wide in printer dots, cut to whole dots: 600 dpi gives
    // 5.9, so 5. On the screen it is one pixel.
    const int w = printing ? qMax(1, int(device->logicalDpiX() * 0.25 / 25.4)) : 1;
    const bool over = overprintMode && printing;
    QRect textArea = area;
    if (!over) {
        QPen pen(Qt::black, w, penStyle == 0 ? Qt::SolidLine : Qt::DashLine);
        painter.setPen(pen);
        // The order left, top, right, bottom is that of `borders`. Border 1 draws one line, 2 a
        // second one beside it, shifted right or down by the pen's width.
        const QLine sides[4] = {QLine(area.topLeft(), area.bottomLeft()), QLine(area.topLeft(), area.topRight()),
                                QLine(area.topRight(), area.bottomRight()), QLine(area.bottomLeft(), area.bottomRight())};
        const QPoint outward[4] = {QPoint(w, 0), QPoint(0, w), QPoint(w, 0), QPoint(0, w)};
        for (int i = 0; i < 4; ++i) {
            if (borders[i] >= 1)
                painter.drawLine(sides[i]);
            if (borders[i] == 2)
                painter.drawLine(sides[i].translated(outward[i]));
            if (borders[i] >= 1 && (i == 0 || i == 1))
                textArea.adjust(i == 0 ? 1 : 0, i == 1 ? 1 : 0, 0, 0);
        }
    }
    if (over && overprint == 0)
        return;
    QStringList lines = text.split(QLatin1Char('\\'));
    if (plainText == 0) {
        const QFontMetrics m(font, painter.device());
        const int ratio = m.horizontalAdvance(QLatin1Char('T')) > 0 ? textArea.width() / m.horizontalAdvance(QLatin1Char('T')) : 0;
        // The wrap width is counted in T widths less 4: an area 200 wide with a T of 10 gives 20,
        // so 16 per line. Below 6 it falls to 2, still room for one two-byte GBK character.
        const int n = ratio >= 6 ? ratio - 4 : 2;
        QStringList wrapped;
        for (QString line : lines) {
            if (!line.startsWith(QStringLiteral("    ")))
                line.prepend(QStringLiteral("    "));
            while (GbkLength(line) > n) {
                const QString part = GbkLeft(line, n);
                wrapped << part;
                line = line.mid(part.size());
            }
            wrapped << line;
        }
        lines = wrapped;
    }
    painter.setFont(font);
    painter.setPen(CardColor(color));
    const int count = int(lines.size());
    // Lines share the height equally and the division's remainder stays empty below: 100 for 3
    // lines gives bands of 33. An empty text still counts as one line, since split returns one
    // empty part.
    const int band = count > 0 ? textArea.height() / count : textArea.height();
    for (int i = 0; i < count; ++i) {
        const QRect r(textArea.left() + 2 * w - 2, textArea.top() + i * band, textArea.width() - 2 * (2 * w - 2), band);
        const Qt::Alignment h = align == 0 ? Qt::AlignLeft : align == 2 ? Qt::AlignRight : Qt::AlignHCenter;
        painter.save();
        painter.setClipRect(r);
        const QRect textRect = align == 0 ? r.adjusted(2 * w + 3 - (2 * w - 2), 0, 0, 0)
                               : align == 2 ? r.adjusted(0, 0, -5 + (2 * w - 2), 0)
                                            : r;
        painter.drawText(textRect, h | Qt::AlignVCenter, lines[i]);
        painter.restore();
    }
}

CCardPageLayout::CCardPageLayout()
    : titleFont(DefaultCardFont(24, "黑体")), bodyFont(DefaultCardFont(16, "宋体"))
{
}

void CCardPageLayout::SetMargins(int l, int t, int r, int b, int which)
{
    // Screen margins are pixels, print margins tenths of a millimetre, so a print margin of 200 is
    // 20 mm.
    int* m = which == 0 ? screenMargins : printMargins;
    m[0] = l;
    m[1] = t;
    m[2] = r;
    m[3] = b;
}

void CCardPageLayout::AddCell(const QString& text, int left, int top, int right, int bottom, int lb, int tb, int rb, int bb,
                              int overprint, int align, int plain)
{
    CCardCell cell;
    cell.Set(text, left, top, right, bottom, lb, tb, rb, bb, overprint, 1, 1, align, 0, 2, 2, plain);
    cells.append(cell);
}

QRect CCardPageLayout::GetCellBounds() const
{
    if (cells.isEmpty())
        return QRect();
    int l = cells[0].left, t = cells[0].top, r = cells[0].right, b = cells[0].bottom;
    for (const CCardCell& c : cells) {
        l = qMin(l, c.left);
        t = qMin(t, c.top);
        r = qMax(r, c.right);
        b = qMax(b, c.bottom);
    }
    return QRect(QPoint(l, t), QPoint(r, b));
}

void CCardPageLayout::SetTitle(int k, int height, const QString& text, CKxDatabase* db)
{
    title.SetTitle(height, text);
    // The key has to be set before loading, because LoadSettings looks for rows under it. A stored
    // title then replaces the one given here.
    key = k;
    LoadSettings(db);
}

bool CCardPageLayout::LoadSettings(CKxDatabase* db)
{
    CSysCsParam param(db, 1);
    QList<CSysCsParam> rows;
    const int count = param.LoadSorted(Group, key, &rows, GetCurrentPrinterName());
    // Loading again must not turn a landscape page twice: start from the portrait size, since
    // a portrait page and the default paper store no rows.
    if (landscape)
        std::swap(paperWidth, paperLength);
    landscape = 0;
    // A code without a row leaves its field as it is. Codes 100 to 199 and 200 to 299 hold font
    // fields in their last two digits, so 213 is the body font's face name. Colours are read as
    // 64-bit numbers because an unsigned value may exceed an int.
    for (const CSysCsParam& row : rows) {
        const int code = TextToInt(row.CsNa);
        const QString& v = row.CsVal;
        if (code >= 100 && code < 200)
            SetFontField(titleFont, code % 100, v);
        else if (code >= 200 && code < 300)
            SetFontField(bodyFont, code % 100, v);
        else if (code == 10)
            title.text = v;
        else if (code >= 20 && code <= 23)
            printMargins[code - 20] = TextToInt(v);
        else if (code == 30)
            paperWidth = TextToInt(v);
        else if (code == 31)
            paperLength = TextToInt(v);
        else if (code == 40)
            titleColor = unsigned(v.toLongLong());
        else if (code == 41)
            bodyColor = unsigned(v.toLongLong());
        else if (code == 50)
            landscape = TextToInt(v);
        else if (code == 60)
            screenSize.setWidth(TextToInt(v));
        else if (code == 61)
            screenSize.setHeight(TextToInt(v));
    }
    // Stored as in portrait; held as the page lies.
    if (landscape)
        std::swap(paperWidth, paperLength);
    return count >= 0;
}

bool CCardPageLayout::SaveSettings(CKxDatabase* db) const
{
    const QString printer = GetCurrentPrinterName();
    QList<CSysCsParam> rows;
    auto add = [&](int code, const QString& value) {
        CSysCsParam row(db, 1);
        row.Set(Group, key, QString::number(code), value, printer);
        rows.append(row);
    };
    add(10, title.text);
    for (int i = 0; i < 4; ++i)
        if (printMargins[i] != 200)
            add(20 + i, QString::number(printMargins[i]));
    // The paper as in portrait; the layout holds it as it lies.
    const int portraitWidth = landscape ? paperLength : paperWidth;
    // A landscape page held as 2970 by 2100 turns back into 2100 by 2970 here, which equals the
    // default, so neither 30 nor 31 is stored.
    const int portraitLength = landscape ? paperWidth : paperLength;
    if (portraitWidth != 2100)
        add(30, QString::number(portraitWidth));
    if (portraitLength != 2970)
        add(31, QString::number(portraitLength));
    if (titleColor)
        add(40, QString::number(titleColor));
    if (bodyColor)
        add(41, QString::number(bodyColor));
    if (landscape)
        add(50, QString::number(landscape));
    add(60, QString::number(screenSize.width()));
    add(61, QString::number(screenSize.height()));
    const KxLogFont defaults[2] = {DefaultCardFont(24, "黑体"), DefaultCardFont(16, "宋体")};
    const KxLogFont* fonts[2] = {&titleFont, &bodyFont};
    for (int k = 0; k < 2; ++k)
        for (int n = 0; n <= 13; ++n) {
            const QString value = FontField(*fonts[k], n);
            if (value != FontField(defaults[k], n))
                add((k + 1) * 100 + n, value);
        }
    CKxTransaction tx(db);
    CSysCsParam param(db, 1);
    // Deleting this printer's old rows first is what lets a value set back to its default lose its
    // row. Other printers' rows stay. Commit is reached when both steps have succeeded.
    if (!tx.IsActive() || !param.Delete(Group, key, printer) || !CSysCsParam::InsertAll(rows, db))
        return false;
    return tx.Commit();
}

void CCardPageLayout::FitToScreen()
{
    bounds = GetCellBounds();
    scales.screenX = scales.screenY = 0;
    // Across and down are scaled separately, so the card fills the window and may be stretched.
    // With 800 pixels, margins of 10 and 10 and cells 390 units wide the scale is 780 / 390 = 2.
    if (bounds.width() > 0)
        scales.screenX = double(screenSize.width() - screenMargins[0] - screenMargins[2]) / (bounds.right() - bounds.left());
    const int h = bounds.bottom() - bounds.top() + (title.bottom - title.top);
    if (h != 0)
        scales.screenY = double(screenSize.height() - screenMargins[1] - screenMargins[3]) / h;
}

void CCardPageLayout::SetPrintScales(int dpiX, int dpiY)
{
    bounds = GetCellBounds();
    const int printableWidth = paperWidth - printMargins[0] - printMargins[2];
    const int printableHeight = paperLength - printMargins[1] - printMargins[3];
    // The device turns with the paper: across and down are the page as it lies.
    scales.pixelsAcross = dpiX * 0.003937824;
    scales.pixelsDown = dpiY * 0.003937824;
    // The factors above are pixels per tenth of a millimetre: 600 dpi gives about 2.363. Paper
    // 2100 wide with margins of 200 leaves 1700, and cells 850 units wide then get printX = 2 *
    // 2.363, about 4.73.
    const int w = bounds.right() - bounds.left();
    const int h = bounds.bottom() - bounds.top() + (title.bottom - title.top);
    scales.printX = w > 0 ? double(printableWidth) / w * scales.pixelsAcross : 0;
    scales.printY = h > 0 ? double(printableHeight) / h * scales.pixelsDown : 0;
    scales.fontScale = dpiY * 0.01;
}

QRect CCardPageLayout::CellRect(const CCardCell& c, double sx, double sy, int ox, int oy) const
{
    const int titleHeight = int((title.bottom - title.top) * sy);
    // Both edges are scaled from the same origin instead of adding a scaled width, so neighbours
    // that share an edge in design units share it in pixels too and rounding leaves no gap.
    const int l = ox + int((c.left - bounds.left()) * sx);
    const int t = oy + titleHeight + int((c.top - bounds.top()) * sy);
    const int r = ox + int((c.right - bounds.left()) * sx);
    const int b = oy + titleHeight + int((c.bottom - bounds.top()) * sy);
    return QRect(QPoint(l, t), QPoint(r, b));
}

void CCardPageLayout::Draw(QPainter& painter, bool printing, bool overprintMode, int penStyle, int offsetX, int offsetY) const
{
    const double sx = printing ? scales.printX : scales.screenX;
    const double sy = printing ? scales.printY : scales.screenY;
    // The printer's own border is taken off the margin, since the painter starts inside it: 200
    // less 50 leaves 150 tenths of a millimetre to move.
    const int ox = printing ? int((printMargins[0] - offsetX) * scales.pixelsAcross) : screenMargins[0];
    const int oy = printing ? int((printMargins[1] - offsetY) * scales.pixelsDown) : screenMargins[1];
    // Font heights are 1/100 inch on paper and pixels on the screen.
    const double fontScale = printing ? scales.fontScale : 1.0;
    const QRect titleRect(ox, oy, int((bounds.right() - bounds.left()) * sx), int((title.bottom - title.top) * sy));
    title.Draw(painter, titleRect, CardFont(titleFont, fontScale), titleColor, printing, overprintMode, penStyle);
    for (const CCardCell& cell : cells)
        cell.Draw(painter, CellRect(cell, sx, sy, ox, oy), CardFont(bodyFont, fontScale), bodyColor, printing,
                  overprintMode, penStyle);
}

QRect CCardPageLayout::GetCellScreenRect(int index, bool titleFlag) const
{
    // These are the rectangles Draw uses on the screen, valid after FitToScreen. `index` is
    // ignored for the title, and an index out of range gives a null rectangle.
    if (titleFlag)
        return QRect(screenMargins[0], screenMargins[1], int((bounds.right() - bounds.left()) * scales.screenX),
                     int((title.bottom - title.top) * scales.screenY));
    if (index < 0 || index >= cells.size())
        return QRect();
    return CellRect(cells[index], scales.screenX, scales.screenY, screenMargins[0], screenMargins[1]);
}
