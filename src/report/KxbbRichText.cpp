// Rich cell texts: formatting codes inside a cell's text (ESC and a letter; "O", "P" and "Q"
// carry a face, a height or a colour up to FS). Positions count visible GBK bytes; a code
// counts nothing and a character is never split.

#include "KxbbDoc.h"

#include "KxGbk.h"
#include "KxText.h"

namespace {

// Splits a cell text into codes and visible characters, and edits or restyles it by visible
// position. The edits cut the raw string at such positions, add the codes that give the text
// behind the cut its former style, and pass the result through NormalizeCodes. StyleAt and
// BuildStyleDiffCodes carry this: one tells the style at a position, the other writes the codes
// that lead from one style to another. Both start from DefaultStyle, so codes mean something only
// relative to it. The selection methods at the end run these steps over cells and keep the old
// texts for undo.
const QChar kRichEsc(char16_t(0x1B));
const QChar kRichFs(char16_t(0x1C));

// Start and length count QChars in the raw string, while bytes counts GBK bytes. The two measures
// must not be mixed: a double-byte character has length 1 and bytes 2.
struct RichToken
{
    int start = 0;
    int length = 0;
    int bytes = 0;     // visible GBK bytes; 0 for a code
    bool code = false;
    bool cut = false;  // a code that runs off the end of the text
};

// The tokens cover the text without gaps, and each is at least one QChar long, so the loop ends.
// ESC, G, A, 中 gives a code of length 2, then characters of 1 and 2 bytes.
QList<RichToken> RichTokenize(const QString& text)
{
    QList<RichToken> out;
    const int n = int(text.size());
    for (int i = 0; i < n;) {
        RichToken t;
        t.start = i;
        if (text.at(i) == kRichEsc) {
            t.code = true;
            const QChar l = i + 1 < n ? text.at(i + 1) : QChar();
            if (l >= QLatin1Char('A') && l <= QLatin1Char('I')) {
                t.length = 2;
            } else if (l == QLatin1Char('O') || l == QLatin1Char('P') || l == QLatin1Char('Q')) {
                const qsizetype end = text.indexOf(kRichFs, i + 2);
                t.cut = end < 0;
                // ESC P 1 6 FS has length 5, the FS included. Without an FS the code swallows the
                // rest of the text and is marked cut.
                t.length = end < 0 ? n - i : int(end) - i + 1;
            } else {
                // Before an unknown letter the ESC alone is the code, and the letter then counts
                // as a visible character.
                t.length = 1;
                t.cut = i + 1 >= n;
            }
        } else {
            const QChar c = text.at(i);
            // A surrogate pair is kept as one token, so no edit can separate its halves.
            t.length = (c.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate()) ? 2 : 1;
            t.bytes = GbkLength(text.mid(i, t.length));
        }
        out.append(t);
        i += t.length;
    }
    return out;
}

// Expects a complete code. The argument is what lies between the letter and the last character, so
// for a cut code its final character would be lost as if it were the FS; callers leave cut codes
// out.
void ApplyRichCode(KxTextStyle& s, const QString& code)
{
    if (code.size() < 2 || code.at(0) != kRichEsc)
        return;
    const char16_t l = code.at(1).unicode();
    const QString arg = code.mid(2, code.size() - 3);
    switch (l) {
    case 'A': s.font.lfItalic = 1; break;
    case 'B': s.font.lfItalic = 0; break;
    case 'C': s.font.lfUnderline = 1; break;
    case 'D': s.font.lfUnderline = 0; break;
    case 'E': s.font.lfStrikeOut = 1; break;
    case 'F': s.font.lfStrikeOut = 0; break;
    case 'G': s.font.lfWeight = 700; break;
    case 'H': s.font.lfWeight = 400; break;
    case 'O': s.font.lfFaceName = arg; break;
    // A height that is not a number becomes 0, as toInt gives 0 on failure. The colour below
    // behaves alike.
    case 'P': s.font.lfHeight = arg.trimmed().toInt(); break;
    case 'Q': s.colour = arg.trimmed().toInt(); break;
    default: break;
    }
}

KxTextStyle RichStyleAfter(const QString& text, KxTextStyle s)
{
    for (const RichToken& t : RichTokenize(text))
        if (t.code && !t.cut)
            ApplyRichCode(s, text.mid(t.start, t.length));
    return s;
}

// On and off letters stand side by side in the list, so flipping the lowest bit of the index finds
// the partner: G at 6 gives H at 7, and F at 5 gives E at 4. O, P and Q have no partner and come
// back unchanged.
QChar RichTwin(QChar l)
{
    static const QString a = QStringLiteral("ABCDEFGH");
    const qsizetype i = a.indexOf(l);
    if (i < 0)
        return l;
    return a.at(i ^ 1);
}

// The text up to the first visible character; `end` receives its raw length and may be null. With
// nothing visible this is the whole text.
QString RichLeadingCodes(const QString& text, int* end)
{
    int i = 0;
    for (const RichToken& t : RichTokenize(text)) {
        if (!t.code)
            break;
        i = t.start + t.length;
    }
    if (end)
        *end = i;
    return text.left(i);
}

bool RichHasVisible(const QString& text)
{
    for (const RichToken& t : RichTokenize(text))
        if (!t.code)
            return true;
    return false;
}

} // namespace

int CKxbbDoc::RawPosition(const QString& text, int visible)
{
    // StripTextCodes is given copies of both values, so the caller's text and position stay as
    // they are.
    QString copy = text;
    int count = qMax(0, visible);
    return StripTextCodes(copy, count);
}

int CKxbbDoc::VisibleLength(const QString& text)
{
    int bytes = 0;
    for (const RichToken& t : RichTokenize(text))
        bytes += t.bytes;
    return bytes;
}

KxTextStyle CKxbbDoc::DefaultStyle()
{
    KxTextStyle s;
    CReportHelper::GetDefaultLogFont(s.font);
    s.colour = 0;
    return s;
}

// Codes that stand exactly at the position are included, because the walk stops only at a
// character that would go beyond it. In A, ESC G, B, position 1 gives bold: A brings the count to
// 1, G is applied, and B would make 2.
KxTextStyle CKxbbDoc::StyleAt(const QString& text, int visible)
{
    KxTextStyle s = DefaultStyle();
    int seen = 0;
    for (const RichToken& t : RichTokenize(text)) {
        if (t.code) {
            if (!t.cut)
                ApplyRichCode(s, text.mid(t.start, t.length));
            continue;
        }
        if (seen + t.bytes > visible)
            break;
        seen += t.bytes;
    }
    return s;
}

void CKxbbDoc::InsertTextAtCaret(QString& text, const QString& insertion, int& caret)
{
    caret = qBound(0, caret, VisibleLength(text));
    text.insert(RawPosition(text, caret), insertion);
    // Only the visible bytes of the insertion move the caret, so inserted codes do not shift it: 中
    // at caret 1 leads to 3.
    caret += VisibleLength(insertion);
}

// The count is in GBK bytes, negative for backward and positive for forward, but whole characters
// go. With A中, caret 3 and count -1, 中 is removed, its 2 bytes meet the wanted 1, and the caret
// ends at 1.
void CKxbbDoc::DeleteTextAtCaret(QString& text, int& caret, int count)
{
    caret = qBound(0, caret, VisibleLength(text));
    int removed = 0;
    const int wanted = std::abs(count);
    while (removed < wanted) {
        // The visible character that ends at the caret (backward) or starts there (forward).
        const QList<RichToken> tokens = RichTokenize(text);
        int pos = 0;
        int found = -1;
        for (int i = 0; i < tokens.size(); ++i) {
            const RichToken& t = tokens.at(i);
            if (t.code)
                continue;
            // A caret inside a double-byte character also matches here, and that character is
            // removed whole.
            if (count < 0 && pos < caret && pos + t.bytes >= caret) {
                found = i;
                break;
            }
            if (count > 0 && pos >= caret) {
                found = i;
                break;
            }
            pos += t.bytes;
        }
        if (found < 0)
            break;
        const RichToken& t = tokens.at(found);
        text.remove(t.start, t.length);
        removed += t.bytes;
        if (count < 0)
            caret = pos;
    }
    // Codes left behind the last character are dropped, but when nothing visible remains they
    // stay, so that an emptied cell keeps its style for what is typed next.
    if (caret >= VisibleLength(text) && RichHasVisible(text))
        text.truncate(RawPosition(text, caret));
    text = NormalizeCodes(text);
}

// Takes the range out of the text and returns it after StripTextCodes. The limits may come in
// either order and are clamped to the text; an empty range changes nothing.
QString CKxbbDoc::ExtractSelectedText(QString& text, int from, int to)
{
    const int len = VisibleLength(text);
    from = qBound(0, from, len);
    to = qBound(0, to, len);
    if (from > to)
        std::swap(from, to);
    if (from == to)
        return QString();
    const int rawFrom = from == 0 ? 0 : RawPosition(text, from);
    const int rawTo = RawPosition(text, to);
    QString part = text.mid(rawFrom, rawTo - rawFrom);
    // Both styles must be read before the text is replaced below.
    const KxTextStyle before = StyleAt(text, from);
    const KxTextStyle after = StyleAt(text, to);
    QString rest = text.mid(rawTo);
    int lead = 0;
    RichLeadingCodes(rest, &lead);
    QString head = text.left(rawFrom);
    // With the range at the very start, the leading codes lie inside the removed piece, so they
    // are put back to keep the cell's starting style.
    if (from == 0)
        head = RichLeadingCodes(text, nullptr);
    QString result = head;
    if (RichHasVisible(rest.mid(lead))) {
        const KxTextStyle headEnd = RichStyleAfter(head, DefaultStyle());
        // The codes in front of the rest are already part of `after`, so they are dropped and
        // replaced by the difference from the end of the head. Taking 1 to 2 out of ESC G, A, B,
        // ESC H, C leaves a bold A, and ESC H is written again before C.
        result += BuildStyleDiffCodes(headEnd, after) + rest.mid(lead);
    }
    (void)before;
    text = NormalizeCodes(result);
    int count = -1;
    StripTextCodes(part, count);
    return part;
}

// Gives an empty text for equal styles. From height 16, not bold, to height 20, bold, the result
// is ESC P 20 FS ESC G.
QString CKxbbDoc::BuildStyleDiffCodes(const KxTextStyle& a, const KxTextStyle& b)
{
    QString out;
    auto code = [&out](char l, const QString& arg = QString(), bool fs = false) {
        out += kRichEsc;
        out += QLatin1Char(l);
        out += arg;
        if (fs)
            out += kRichFs;
    };
    if (a.colour != b.colour)
        code('Q', QString::number(b.colour), true);
    if (a.font.lfHeight != b.font.lfHeight)
        code('P', QString::number(b.font.lfHeight), true);
    if (a.font.lfFaceName != b.font.lfFaceName)
        code('O', b.font.lfFaceName, true);
    if (bool(a.font.lfItalic) != bool(b.font.lfItalic))
        code(b.font.lfItalic ? 'A' : 'B');
    if (bool(a.font.lfUnderline) != bool(b.font.lfUnderline))
        code(b.font.lfUnderline ? 'C' : 'D');
    if (bool(a.font.lfStrikeOut) != bool(b.font.lfStrikeOut))
        code(b.font.lfStrikeOut ? 'E' : 'F');
    // Only 700 counts as bold, so weights 400 and 500 give no code between them.
    const bool boldA = a.font.lfWeight == 700, boldB = b.font.lfWeight == 700;
    if (boldA != boldB)
        code(boldB ? 'G' : 'H');
    return out;
}

// The set is a row of two-character pairs, ESC and a letter. For O, P and Q the value is taken
// from the style; the other letters are copied as they are, so on or off is decided by the letter
// in the set and not by the style.
QString CKxbbDoc::FillStyleCodes(const KxTextStyle& style, const QString& set)
{
    QString out;
    for (int i = 0; i + 1 < set.size(); i += 2) {
        if (set.at(i) != kRichEsc)
            continue;
        const QChar l = set.at(i + 1);
        out += kRichEsc;
        out += l;
        if (l == QLatin1Char('O'))
            out += style.font.lfFaceName + kRichFs;
        else if (l == QLatin1Char('P'))
            out += QString::number(style.font.lfHeight) + kRichFs;
        else if (l == QLatin1Char('Q'))
            out += QString::number(style.colour) + kRichFs;
    }
    return out;
}

QString CKxbbDoc::RemoveStyleCodes(const QString& text, const QString& set)
{
    QString letters;
    for (int i = 0; i + 1 < set.size(); i += 2)
        if (set.at(i) == kRichEsc) {
            letters += set.at(i + 1);
            // The partner goes too: a set with ESC G must also clear ESC H, or an old H inside the
            // range would end the new bold early.
            letters += RichTwin(set.at(i + 1));
        }
    QString out;
    for (const RichToken& t : RichTokenize(text)) {
        // A cut code runs to the end of the text, so nothing follows it.
        if (t.code && t.cut)
            break;
        if (t.code && t.length >= 2 && letters.contains(text.at(t.start + 1)))
            continue;
        out += text.mid(t.start, t.length);
    }
    return out;
}

// Gives the range the attributes named in the set and leaves its other attributes alone. For ABC
// that is not bold, range 1 to 2 and a set of ESC G, the result is A, ESC G, B, ESC H, C.
QString CKxbbDoc::ApplyStyleToRange(const QString& text, int from, int to, const KxTextStyle& style,
                                    const QString& set)
{
    const int len = VisibleLength(text);
    from = qBound(0, from, len);
    to = qBound(0, to, len);
    if (from > to)
        std::swap(from, to);
    // The style behind the range is noted before anything changes, because the new codes would
    // otherwise run on into the text that follows.
    const KxTextStyle noted = StyleAt(text, to);
    const int rawFrom = from == 0 ? 0 : RawPosition(text, from);
    const int rawTo = qMax(rawFrom, RawPosition(text, to));
    const QString before = text.left(rawFrom);
    QString middle = text.mid(rawFrom, rawTo - rawFrom);
    const QString after = text.mid(rawTo);
    int lead = 0;
    RichLeadingCodes(after, &lead);
    middle = RemoveStyleCodes(middle, set);
    // Every code of the set written out gives the range exactly the new attributes.
    QString result = before + FillStyleCodes(style, set) + middle;
    // With no visible text behind the range there is nothing to restore. In an empty cell the new
    // codes thus remain, and NormalizeCodes keeps them for later typing.
    if (RichHasVisible(after.mid(lead))) {
        const KxTextStyle end = RichStyleAfter(result, DefaultStyle());
        result += BuildStyleDiffCodes(end, noted) + after.mid(lead);
    }
    return NormalizeCodes(result);
}

QString CKxbbDoc::NormalizeCodes(const QString& text)
{
    const QList<RichToken> tokens = RichTokenize(text);
    bool anyVisible = false;
    for (const RichToken& t : tokens)
        anyVisible = anyVisible || !t.code;
    // Without visible characters there is nothing to compare, so the complete codes are kept as
    // they stand.
    if (!anyVisible) {
        QString out;
        for (const RichToken& t : tokens)
            if (!t.cut)
                out += text.mid(t.start, t.length);
        return out;
    }
    QString out;
    KxTextStyle state = DefaultStyle();
    // `state` is the style the output has reached, `pending` the one the input has reached; they
    // meet again at the next visible character.
    KxTextStyle pending = state;
    bool inRun = false;
    for (const RichToken& t : tokens) {
        if (t.code) {
            if (!t.cut)
                ApplyRichCode(pending, text.mid(t.start, t.length));
            inRun = true;
            continue;
        }
        if (inRun) {
            out += BuildStyleDiffCodes(state, pending);
            state = pending;
            inRun = false;
        }
        out += text.mid(t.start, t.length);
    }
    return out;
}

int CKxbbDoc::PrepareDistributedText(QString& text)
{
    const QList<RichToken> tokens = RichTokenize(text);
    QString out;
    // Starts as true so that no gap opens the line. It also makes a row of spaces, or a space next
    // to a double-byte character, yield a single gap.
    bool afterSeparator = true;
    int gaps = 0;
    const QString gap = QString(kRichEsc) + QLatin1Char('I');
    auto moreFollows = [&](int from) {
        for (int k = from + 1; k < tokens.size(); ++k)
            if (!tokens.at(k).code && text.mid(tokens.at(k).start, tokens.at(k).length) != QLatin1String(" "))
                return true;
        return false;
    };
    auto lastVisible = [&](int from) {
        for (int k = from + 1; k < tokens.size(); ++k)
            if (!tokens.at(k).code)
                return false;
        return true;
    };
    for (int i = 0; i < tokens.size(); ++i) {
        const RichToken& t = tokens.at(i);
        const QString piece = text.mid(t.start, t.length);
        if (t.code) {
            if (t.cut)
                break;
            out += piece;
            continue;
        }
        if (piece == QLatin1String(" ")) {
            if (!afterSeparator && moreFollows(i)) {
                out += gap;
                ++gaps;
                afterSeparator = true;
            }
            continue;
        }
        if (t.bytes >= 2) {
            if (!afterSeparator) {
                out += gap;
                ++gaps;
            }
            out += piece;
            if (!lastVisible(i)) {
                out += gap;
                ++gaps;
            }
            afterSeparator = true;
            continue;
        }
        out += piece;
        afterSeparator = false;
    }
    text = out;
    return gaps;
}

// Reads the texts from the sheet as it is now, so it must run while the old ones are still there.
void CKxbbDoc::RecordTextsForUndo()
{
    sheet.ResizeArrays();
    if (sheet.nInputState == 2) {
        KxIntRect r = CurrentBlock();
        // The record covers one rectangle around all the blocks, so cells between them are stored
        // as well. Blocks (1, 1) to (2, 2) and (4, 3) to (4, 3) give columns 1 to 4 and rows 1 to
        // 3, 12 cells.
        for (const KxIntRect& b : sheet.arrSelRanges)
            r = {qMin(r.left, b.left), qMin(r.top, b.top), qMax(r.right, b.right), qMax(r.bottom, b.bottom)};
        QString text;
        for (int y = r.top; y <= r.bottom; ++y)
            for (int x = r.left; x <= r.right; ++x) {
                text += sheet.arrCellText.value(sheet.CellIndex(x, y));
                // Tabs part the cells and each row ends with a line feed; the corner passed with
                // the record tells where the text belongs.
                text += x == r.right ? QLatin1Char('\n') : QLatin1Char('\t');
            }
        AddUndoRecord(CUndoRecord::Make(2, text, r.left, r.top, 0), false);
        return;
    }
    AddUndoRecord(CUndoRecord::Make(0, sheet.arrCellText.value(sheet.CellIndex(sheet.nCurCol, sheet.nCurRow))), true);
}

// Returns TRUE for a block selection, even when no text changed, and FALSE for work within a
// single cell.
bool CKxbbDoc::ApplyFontToSelection(const KxTextStyle& style, const QString& set)
{
    if (!sheet.IsCell(sheet.nCurCol, sheet.nCurRow))
        return false;
    sheet.ResizeArrays();
    const QStringList before = sheet.arrCellText;
    bool whole = false;
    if (sheet.nInputState == 2) {
        whole = true;
        const int mode = nEditMode;
        // The edit mode is 0 while the block's texts are fetched with mode 0 and set back, and the
        // user's mode returns after the loop.
        nEditMode = 0;
        for (const KxIntRect& b : SelectionBlocks())
            for (int r = b.top; r <= b.bottom; ++r)
                for (int c = b.left; c <= b.right; ++c) {
                    if (!sheet.IsCell(c, r))
                        continue;
                    const QString text = GetCellText(c, r, 0);
                    SetCellText(c, r, ApplyStyleToRange(text, 0, VisibleLength(text), style, set));
                }
        nEditMode = mode;
    } else {
        const QString text = GetCellText(sheet.nCurCol, sheet.nCurRow, nEditMode);
        SetCellText(sheet.nCurCol, sheet.nCurRow,
                    ApplyStyleToRange(text, sheet.nTextSelStart, sheet.nTextSelEnd, style, set));
    }
    // With no text changed, no undo record is added.
    if (sheet.arrCellText == before)
        return whole;
    // The record holds the texts as they were.
    const QStringList after = sheet.arrCellText;
    // RecordTextsForUndo looks at the sheet itself, so the old list is put in for the call and the
    // new one goes back right after.
    sheet.arrCellText = before;
    RecordTextsForUndo();
    sheet.arrCellText = after;
    return whole;
}

// Gives the style at a reference point and, in `mixed`, the attributes that differ from it
// elsewhere in the selection. The reference is the caret, the start of the selected text, or the
// start of the anchor cell of a block. `mixed` holds pairs of ESC and a letter without values, the
// form that FillStyleCodes and RemoveStyleCodes take as a set.
void CKxbbDoc::GetSelectionFontState(KxTextStyle& style, QString& mixed) const
{
    mixed.clear();
    const bool block = sheet.nInputState == 2;
    const int col = block ? sheet.ptSelAnchor.a : sheet.nCurCol;
    const int row = block ? sheet.ptSelAnchor.b : sheet.nCurRow;
    const QString text = GetDisplayText(col, row, true, false);
    const int start = sheet.nInputState == 0 ? sheet.nCaret
                      : sheet.nInputState == 1 ? qMin(sheet.nTextSelStart, sheet.nTextSelEnd)
                                               : 0;
    style = StyleAt(text, start);
    auto collect = [&mixed, &style](const QString& t, int from, int to) {
        KxTextStyle s = style;
        int seen = 0;
        for (const RichToken& tk : RichTokenize(t)) {
            if (tk.code) {
                // Codes at the start already belong to the reference style, and those at the end
                // affect nothing selected. In A, ESC G, B, ESC H, C with 0 to 2 selected, G is met
                // at 1 and counts, H at 2 does not.
                if (seen > from && seen < to && !tk.cut) {
                    KxTextStyle n = s;
                    ApplyRichCode(n, t.mid(tk.start, tk.length));
                    // Compared with the reference and not with the previous style, so a code that
                    // leads back to the reference adds nothing.
                    const QString diff = BuildStyleDiffCodes(style, n);
                    for (const RichToken& d : RichTokenize(diff))
                        if (d.code) {
                            const QString prefix = diff.mid(d.start, 2);
                            if (!mixed.contains(prefix))
                                mixed += prefix;
                        }
                    s = n;
                }
                continue;
            }
            seen += tk.bytes;
        }
    };
    if (block) {
        for (const KxIntRect& b : SelectionBlocks())
            for (int r = b.top; r <= b.bottom; ++r)
                for (int c = b.left; c <= b.right; ++c) {
                    if (!sheet.IsCell(c, r))
                        continue;
                    const QString t = GetDisplayText(c, r, true, false);
                    // A cell that starts in another style differs as a whole.
                    const QString lead = BuildStyleDiffCodes(style, StyleAt(t, 0));
                    // Steps one character at a time, because values of O, P and Q stand between
                    // the codes.
                    for (int i = 0; i + 1 < lead.size(); ++i)
                        if (lead.at(i) == kRichEsc && !mixed.contains(lead.mid(i, 2)))
                            mixed += lead.mid(i, 2);
                    collect(t, 0, VisibleLength(t));
                }
    } else if (sheet.nInputState == 1 && sheet.nTextSelStart != sheet.nTextSelEnd) {
        // Reached only for a selection that is not empty; a mere caret leaves `mixed` empty.
        collect(text, start, qMax(sheet.nTextSelStart, sheet.nTextSelEnd));
    }
}
