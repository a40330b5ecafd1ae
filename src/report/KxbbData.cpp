/*
 * Holds one report sheet in memory and gives the basic operations on it: defaults, copying,
 * comparing, cell texts and passwords. The cell and vertex arrays are flat lists whose meaning
 * depends on nRowNum and nColNum, so a change of the counts must be followed by ResizeArrays
 * before they are indexed. A cell's parts share one string; GetPart takes one out and
 * MergeCellPart puts one back without moving the others. Block writing and block comparing use the
 * same tab and line format, so the result of either can be given to WriteBlockText.
 */
#include "KxbbData.h"

#include "KxGbk.h"
#include "KxPasswordHash.h"
#include "KxText.h"

namespace {
const QChar kEsc(char16_t(27));
const QChar kFs(char16_t(28));
const QChar kKeep(char16_t(3));
} // namespace

CKxbbData::CKxbbData() : varList(3, 0)
{
    SetDefaults();
}

// The copy starts with its own variable list, not the other sheet's. IsSameVariables may therefore
// differ between a sheet and its copy until the variables are copied separately.
CKxbbData::CKxbbData(const CKxbbData& other) : varList(3, 0)
{
    CopyFrom(other);
}

CKxbbData& CKxbbData::operator=(const CKxbbData& other)
{
    // Assignment leaves the variables already held by this sheet in place.
    if (this != &other)
        CopyFrom(other);
    return *this;
}

CKxbbData::~CKxbbData() = default;

void CKxbbData::CopyFrom(const CKxbbData& o)
{
    // The variables are the document's to copy where it needs them.
    strCaption = o.strCaption;
    srptNo = o.srptNo;
    strConsolidation = o.strConsolidation;
    sNa = o.sNa;
    sCopyRight = o.sCopyRight;
    sWritePsd = o.sWritePsd;
    sReadPsd = o.sReadPsd;
    nRowNum = o.nRowNum;
    nColNum = o.nColNum;
    arrRowHeight = o.arrRowHeight;
    arrColWidth = o.arrColWidth;
    arrLineStyle = o.arrLineStyle;
    arrLineColor = o.arrLineColor;
    arrBkColor = o.arrBkColor;
    arrAlign = o.arrAlign;
    arrSpanStart = o.arrSpanStart;
    arrSpanEnd = o.arrSpanEnd;
    arrNumFormat = o.arrNumFormat;
    arrCellText = o.arrCellText;
    rectBound = o.rectBound;
    rectStatic = o.rectStatic;
    sizePaper = o.sizePaper;
    arrColBreak = o.arrColBreak;
    arrRowBreak = o.arrRowBreak;
    bIsRowFirst = o.bIsRowFirst;
    nScrFact = o.nScrFact;
    nLpFact = o.nLpFact;
    nCurCol = o.nCurCol;
    nCurRow = o.nCurRow;
    nTextScroll = o.nTextScroll;
    nCaret = o.nCaret;
    nInputState = o.nInputState;
    arrSelRanges = o.arrSelRanges;
    ptSelAnchor = o.ptSelAnchor;
    ptSelEnd = o.ptSelEnd;
    nTextSelStart = o.nTextSelStart;
    nTextSelEnd = o.nTextSelEnd;
}

void CKxbbData::ResetEditingState()
{
    nCurCol = nCurRow = 0;
    nTextScroll = nCaret = nInputState = 0;
    ptSelAnchor = KxIntPair();
    ptSelEnd = KxIntPair();
    nTextSelStart = nTextSelEnd = 0;
}

void CKxbbData::SetDefaults()
{
    strCaption.clear();
    srptNo.clear();
    strConsolidation.clear();
    sNa.clear();
    sCopyRight = CopyRightMark();
    sWritePsd.clear();
    sReadPsd.clear();
    nScrFact = nLpFact = 100;
    ResetEditingState();
    rectBound = {200, 250, 200, 200};
    rectStatic = {1, 2, 1, 1};
    sizePaper = {2100, 2970};
    bIsRowFirst = 0;
    // Without rows and columns there are no cells, yet VertexCount() is still 1 (1 × 1). That is
    // why a new sheet gets one line style and one line colour below.
    nRowNum = nColNum = 0;
    arrLineStyle.prepend(KxIntPair{1, 1});
    arrLineColor.prepend(KxIntPair{0xC0C0C0, 0xC0C0C0});
    varList.Clear();
    varList.m_nSoft = 0;
    varList.m_nNo = 0;
}

// Grows or cuts each list at its end only. Added or removed rows keep the other cells in place,
// but a new column count shifts them: index 3 is column 0 of row 1 with three columns, and column
// 3 of row 0 with four. A caller that changes the columns has to rearrange the entries itself.
void CKxbbData::ResizeArrays()
{
    const int cells = qMax(0, CellCount());
    // Lines belong to vertices, one more than the cells in each direction: 2 rows by 3 columns
    // give 6 cells but 3 × 4 = 12 vertices.
    const int vertices = qMax(0, VertexCount());
    auto fit = [](auto& list, int n, auto value) {
        while (list.size() > n)
            list.removeLast();
        while (list.size() < n)
            list.append(value);
    };
    fit(arrLineStyle, vertices, KxIntPair{1, 1});
    fit(arrLineColor, vertices, KxIntPair{0, 0});
    fit(arrBkColor, cells, 0xFFFFFF);
    fit(arrAlign, cells, KxIntPair{0, 0});
    fit(arrSpanStart, cells, KxIntPair{0, 0});
    fit(arrSpanEnd, cells, KxIntPair{0, 0});
    fit(arrNumFormat, cells, KxIntPair{2, 2});
    fit(arrCellText, cells, QString());
    // New rows and columns get size 0, so their real sizes must be filled in afterwards.
    fit(arrRowHeight, qMax(0, nRowNum), 0);
    fit(arrColWidth, qMax(0, nColNum), 0);
}

// ----- Comparisons -----------------------------------------------------------------------------

bool CKxbbData::IsSameHeader(const CKxbbData& o) const
{
    // The caption is not compared here or in the other comparisons, nor is the editing position.
    return sNa == o.sNa && srptNo == o.srptNo && sCopyRight == o.sCopyRight && sWritePsd == o.sWritePsd
           && sReadPsd == o.sReadPsd && nRowNum == o.nRowNum && nColNum == o.nColNum;
}

bool CKxbbData::IsSamePageSetup(const CKxbbData& o) const
{
    return bIsRowFirst == o.bIsRowFirst && nScrFact == o.nScrFact && nLpFact == o.nLpFact && rectBound == o.rectBound
           && rectStatic == o.rectStatic && sizePaper == o.sizePaper;
}

bool CKxbbData::IsSameBreaks(const CKxbbData& o) const
{
    return arrColBreak == o.arrColBreak && arrRowBreak == o.arrRowBreak;
}

bool CKxbbData::IsSameSizes(const CKxbbData& o) const
{
    return arrRowHeight == o.arrRowHeight && arrColWidth == o.arrColWidth;
}

bool CKxbbData::IsSameLook(const CKxbbData& o) const
{
    // The consolidation script counts as part of the look, so a changed script alone makes this
    // FALSE.
    return nRowNum == o.nRowNum && nColNum == o.nColNum && arrLineStyle == o.arrLineStyle
           && arrLineColor == o.arrLineColor && arrBkColor == o.arrBkColor && arrAlign == o.arrAlign
           && arrSpanStart == o.arrSpanStart && arrSpanEnd == o.arrSpanEnd && arrNumFormat == o.arrNumFormat
           && strConsolidation == o.strConsolidation;
}

bool CKxbbData::IsSameTexts(const CKxbbData& o) const
{
    // The counts are compared too, because the flat list does not show its shape: 2 × 3 and 3 × 2
    // sheets both have six texts.
    return nRowNum == o.nRowNum && nColNum == o.nColNum && arrCellText == o.arrCellText;
}

bool CKxbbData::IsSameVariables(const CKxbbData& o) const
{
    return varList.IsEqual(o.varList);
}

// ----- Cell texts ------------------------------------------------------------------------------

QString CKxbbData::GetPart(const QString& text, int n)
{
    // A part number past the last separator gives an empty text, and a text without separators is
    // wholly part 0.
    return text.section(kPartSeparator, n, n);
}

QString CKxbbData::GetPlainText(const QString& text)
{
    QString plain = text;
    int count = -1;
    StripTextCodes(plain, count);
    return plain;
}

QString CKxbbData::GetPartPlainText(const QString& text, int n)
{
    if (text.count(kPartSeparator) < n)
        return QString();
    return GetPlainText(GetPart(text, n));
}

// Puts b behind the formatting codes that a starts with. Stripping changes its argument, so it
// runs on a copy, and the position it returns is used to cut the untouched a.
QString CKxbbData::PrefixLeadingCodes(const QString& a, const QString& b)
{
    QString copy = a;
    int count = 0;
    const int end = StripTextCodes(copy, count);
    return a.left(end) + b;
}

// Mode 0 shows the master text, a higher mode its own part, falling back to the master text when
// that part is missing or empty. For display the codes of the master text are kept and put before
// the other part, which is stored without codes by MergeCellPart.
QString CKxbbData::GetShownText(const QString& text, int mode, bool display)
{
    const QString part0 = GetPart(text, 0);
    const QString partM = mode > 0 && text.count(kPartSeparator) >= mode ? GetPart(text, mode) : QString();
    if (display) {
        if (mode == 0 || partM.isEmpty())
            return part0;
        return PrefixLeadingCodes(part0, partM);
    }
    if (mode == 0 || partM.isEmpty())
        return GetPlainText(part0);
    return partM;
}

// Replaces part `mode` and pads missing parts with empty ones. Writing | for the separator, "|B"
// with value 5 in mode 3 becomes "|B||5", while "A|B" becomes "A|B||" because its master text
// blocks the value.
QString CKxbbData::MergeCellPart(const QString& text, const QString& value, int mode)
{
    QString cell = text;
    QString val = value;
    if (mode == 0 || mode == 3) {
        QString master = GetPlainText(GetPart(cell, 0));
        // A master text made only of commas counts as empty and does not block a sub-report value.
        master.remove(QLatin1Char(','));
        if (!master.isEmpty()) {
            // A cell with master content takes no sub-report value.
            if (mode == 3)
                val.clear();
            else if (cell.count(kPartSeparator) >= 3)
                cell = cell.left(cell.lastIndexOf(kPartSeparator));
        }
    }
    // Only the master text may carry formatting codes; the other parts are stored plain.
    if (mode != 0)
        val = GetPlainText(val);
    const QStringList parts = cell.split(kPartSeparator);
    QString result;
    for (int i = 0; i < mode; ++i)
        result += parts.value(i) + kPartSeparator;
    result += val;
    for (int i = mode + 1; i < parts.size(); ++i)
        result += kPartSeparator + parts.at(i);
    return result;
}

void CKxbbData::GetFieldArray(QStringList& array, int n) const
{
    const int cells = nRowNum * nColNum;
    if (cells < 0)
        return;
    array.clear();
    array.reserve(cells);
    for (int i = 0; i < cells; ++i)
        array.append(GetPartPlainText(arrCellText.value(i), n));
}

// The array must hold exactly one entry per cell in row order; with any other size nothing is
// written.
void CKxbbData::SetFieldArray(const QStringList& array, int mode)
{
    if (array.size() != nRowNum * nColNum)
        return;
    ResizeArrays();
    for (int i = 0; i < array.size(); ++i) {
        QString value = array.at(i);
        // The incoming text replaces the master text but inherits the codes at its start, so a new
        // value does not lose the cell's font and colour.
        if (mode == 0)
            value = PrefixLeadingCodes(arrCellText.at(i), value);
        arrCellText[i] = MergeCellPart(arrCellText.at(i), value, mode);
    }
}

// Starts from the default font and colour, then applies the codes in order until the next
// character would pass maxLength. Codes standing before that character still count, which is why
// maxLength 0 yields the leading codes.
void CKxbbData::ApplyTextCodes(const QString& text, int maxLength, KxLogFont& font, int& colour,
                               const KxLogFont* defaultFont, int defaultColour)
{
    if (defaultFont)
        font = *defaultFont;
    else
        CReportHelper::GetDefaultLogFont(font);
    colour = defaultColour;
    int visible = 0;
    const int n = int(text.size());
    for (int i = 0; i < n;) {
        const QChar c = text.at(i);
        if (c != kEsc) {
            if (maxLength == 0)
                return;
            // A surrogate pair is measured and skipped as one character, never split. With 2
            // already counted and a limit of 3, a character of width 2 ends the scan, since 4 > 3.
            const int units = (c.isHighSurrogate() && i + 1 < n) ? 2 : 1;
            const int w = GbkLength(text.mid(i, units));
            if (visible + w > maxLength)
                return;
            visible += w;
            i += units;
            continue;
        }
        const QChar letter = i + 1 < n ? text.at(i + 1) : QChar();
        const char l = char(letter.unicode() < 128 ? letter.unicode() : 0);
        if (l >= 'A' && l <= 'I') {
            switch (l) {
            case 'A': font.lfItalic = 1; break;
            case 'B': font.lfItalic = 0; break;
            case 'C': font.lfUnderline = 1; break;
            case 'D': font.lfUnderline = 0; break;
            case 'E': font.lfStrikeOut = 1; break;
            case 'F': font.lfStrikeOut = 0; break;
            case 'G': font.lfWeight = 700; break;
            case 'H': font.lfWeight = 400; break;
            default: break;
            }
            i += 2;
        } else if (l == 'O' || l == 'P' || l == 'Q') {
            // These codes carry an argument closed by character 28: escape, P, 240, character 28
            // sets the height to 240. Without the closing character the argument runs to the end
            // of the text.
            qsizetype end = text.indexOf(kFs, i + 2);
            if (end < 0)
                end = n;
            const QString arg = text.mid(i + 2, end - i - 2);
            if (l == 'O')
                font.lfFaceName = arg;
            else if (l == 'P')
                font.lfHeight = arg.trimmed().toInt();
            else
                colour = arg.trimmed().toInt();
            i = int(end) + 1;
        } else {
            // Only the escape is skipped for an unknown letter; the letter itself is then measured
            // as visible text.
            i += 1;
        }
    }
}

QString CKxbbData::WriteBlockText(const QString& text, int col, int row)
{
    if (text.isEmpty())
        return QString();
    int lines = 0, fields = 0;
    GetTabTextSize(text, lines, fields);
    QString normal = text;
    // All line ends are brought to a single \n so that splitting gives one entry per line.
    normal.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    normal.replace(QLatin1String("\n\r"), QLatin1String("\n"));
    normal.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList rows = normal.split(QLatin1Char('\n'));
    ResizeArrays();
    QString old;
    for (int i = 0; i < lines && i < rows.size(); ++i) {
        const int r = row + i;
        // Lines and fields that fall outside the sheet are dropped and leave no entry in the
        // returned block.
        if (r < 0 || r >= nRowNum)
            continue;
        const int count = int(rows.at(i).split(QLatin1Char('\t')).size());
        bool any = false;
        for (int j = 0; j < count; ++j) {
            const int c = col + j;
            if (c < 0 || c >= nColNum)
                continue;
            const QString field = NormalizeTabText(text, i, j);
            // A kept cell also returns the keep mark, so undoing the block leaves that cell alone
            // too.
            QString back(kKeep);
            if (field != QString(kKeep)) {
                back = arrCellText.at(CellIndex(c, r));
                arrCellText[CellIndex(c, r)] = field;
            }
            any = true;
            old += back;
            // The returned line ends at the last field or at the last column, whichever comes
            // first, so a block cut off at the right edge still has well-formed lines.
            const bool last = j == count - 1 || c == nColNum - 1;
            old += last ? QLatin1Char('\n') : QLatin1Char('\t');
            if (c == nColNum - 1)
                break;
        }
        Q_UNUSED(any);
    }
    return old;
}

QString CKxbbData::CompareBlockText(const CKxbbData& other, KxIntRect& rect) const
{
    const int rows = qMin(nRowNum, other.nRowNum);
    const int cols = qMin(nColNum, other.nColNum);
    // The bounds start inverted, so r stays -1 when no cell differs. Only the area common to both
    // sheets is compared.
    int l = cols, t = rows, r = -1, b = -1;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x)
            if (arrCellText.value(CellIndex(x, y)) != other.arrCellText.value(other.CellIndex(x, y))) {
                l = qMin(l, x);
                t = qMin(t, y);
                r = qMax(r, x);
                b = qMax(b, y);
            }
    if (r < 0)
        return QString();
    // Right and bottom are inclusive. Differences at (1, 0) and (3, 2) give {1, 0, 3, 2}, a block
    // of 3 × 3 in which equal cells hold the keep mark. rect is untouched when nothing differs.
    rect = {l, t, r, b};
    QString out;
    for (int y = t; y <= b; ++y)
        for (int x = l; x <= r; ++x) {
            const QString mine = arrCellText.value(CellIndex(x, y));
            const QString theirs = other.arrCellText.value(other.CellIndex(x, y));
            out += mine == theirs ? QString(kKeep) : theirs;
            out += x == r ? QLatin1Char('\n') : QLatin1Char('\t');
        }
    return out;
}

// ----- Passwords -------------------------------------------------------------------------------

QString CKxbbData::HashPassword(const QString& typed)
{
    if (typed.isEmpty())
        return QString();
    // Folded to capitals before hashing, as a hash cannot be compared without case later;
    // CheckPassword must fold the same way.
    return KxHashPassword(typed.toUpper());
}

bool CKxbbData::CheckPassword(const QString& stored, const QString& typed)
{
    if (stored.isEmpty())
        return true;
    if (KxIsPasswordHash(stored))
        return KxVerifyPasswordHash(stored, typed.toUpper());
    return stored.compare(typed, Qt::CaseInsensitive) == 0;
}

bool CKxbbData::HashPlainPasswords()
{
    for (QString* p : {&sWritePsd, &sReadPsd}) {
        // Existing hashes are skipped, so repeated calls do not hash a hash and make the password
        // unusable.
        if (p->isEmpty() || KxIsPasswordHash(*p))
            continue;
        const QString hash = HashPassword(*p);
        // On failure the field keeps its plain text, and the caller must not go on to write the
        // report.
        if (hash.isEmpty())
            return false;
        *p = hash;
    }
    return true;
}
