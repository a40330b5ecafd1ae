/*
 * Helpers for trimming, filtering, splitting, joining and measuring text, with widths counted in
 * GBK bytes where text has to fit a limit. Field access rests on two quote-aware scanners, one
 * counting and one extracting; they must treat separators and quotes alike, because the splitter
 * lets the first one's count drive the second. The tab-text readers share one line splitter, so
 * sizes and cell positions agree. Functions with non-const reference parameters change the
 * caller's objects.
 */
#include "KxText.h"

#include "KxGbk.h"
#include "KxPrompt.h"

#include <QSet>

#include <algorithm>

namespace {

inline bool TextIsBlankChar(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\n') || c == QLatin1Char('\t') || c == QLatin1Char('\r');
}

inline bool TextIsAsciiLetter(QChar c)
{
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
}

inline bool TextIsAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Unifies the line ends of a tab-separated text to "\n".
QString TextUnifyLineEnds(const QString& text)
{
    // The pairs must go first: replacing single carriage returns before them would turn one "\r\n"
    // into two line ends.
    QString s = text;
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    s.replace(QLatin1String("\n\r"), QLatin1String("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

// The lines of a unified tab text; a last line feed ends the last line rather than opening
// an empty one.
QStringList TextTabLines(const QString& text)
{
    // split gives one entry even for an empty text, and a single entry is never removed, so
    // callers may use front() without a check.
    QStringList lines = TextUnifyLineEnds(text).split(QLatin1Char('\n'));
    if (lines.size() > 1 && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

QString ReplaceAll(const QString& text, const QString& search, const QString& replacement)
{
    // An empty search text matches at every position, so replace would insert the replacement
    // throughout.
    if (search.isEmpty())
        return text;
    QString s = text;
    s.replace(search, replacement);
    return s;
}

QString TrimChars(const QString& text, const QString& set)
{
    int begin = 0;
    int end = int(text.size());
    while (begin < end && set.contains(text.at(begin)))
        ++begin;
    while (end > begin && set.contains(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

QString TrimTrailingChars(const QString& text, const QString& set)
{
    int end = int(text.size());
    while (end > 0 && set.contains(text.at(end - 1)))
        --end;
    return text.left(end);
}

QString RemoveChars(const QString& text, const QString& set)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (!set.contains(c))
            out += c;
    return out;
}

QString CutAtBlank(const QString& text)
{
    for (int i = 0; i < text.size(); ++i)
        if (TextIsBlankChar(text.at(i)))
            return text.left(i);
    return text;
}

QString MakeUpperCopy(const QString& text)
{
    return text.toUpper();
}

QString MakeLowerCopy(const QString& text)
{
    return text.toLower();
}

bool AllCharsIn(const QString& a, const QString& b)
{
    for (QChar c : a)
        if (!b.contains(c))
            return false;
    return true;
}

// An empty text gives true, so a caller that needs at least one digit must test for that itself.
// Full-width digits give false.
bool IsDigitsOnly(const QString& text)
{
    for (QChar c : text)
        if (!TextIsAsciiDigit(c))
            return false;
    return true;
}

int LengthWithoutLeadingZeros(const QString& text)
{
    int i = 0;
    while (i < text.size() && text.at(i) == QLatin1Char('0'))
        ++i;
    return int(text.size()) - i;
}

// Without the character the result is empty, not the whole text: cut at the dot, "a.b.c" gives
// "a.b" and "abc" gives nothing.
QString LeftOfLastChar(const QString& text, QChar ch)
{
    const qsizetype i = text.lastIndexOf(ch);
    return i < 0 ? QString() : text.left(i);
}

bool TrimByMode(QString& text, int mode)
{
    // Taken before the trimming, so the result describes the incoming text whatever the mode. Mode
    // 1 trims the start, 2 the end, and 3 removes spaces everywhere but leaves tabs and line ends.
    const bool blank = TrimChars(text).isEmpty();
    switch (mode) {
    case 1: {
        int i = 0;
        while (i < text.size() && TextIsBlankChar(text.at(i)))
            ++i;
        text = text.mid(i);
        break;
    }
    case 2:
        text = TrimTrailingChars(text, KxBlankChars());
        break;
    case 3:
        text.remove(QLatin1Char(' '));
        break;
    default:
        break;
    }
    return blank;
}

QString KeepCharClasses(const QString& text, int classes)
{
    QString out;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A letter carries two bits, so asking for letters or just for its case keeps it. Other
        // ASCII characters have no bit and are dropped, while both halves of a surrogate pair get
        // the same bit and stay together.
        int kind = 0;
        if (c.unicode() >= 0x80) {
            kind = KX_CHARS_DOUBLE;
        } else if (TextIsAsciiDigit(c)) {
            kind = KX_CHARS_DIGITS;
        } else if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) {
            kind = KX_CHARS_LETTERS | KX_CHARS_UPPER;
        } else if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) {
            kind = KX_CHARS_LETTERS | KX_CHARS_LOWER;
        }
        if (kind & classes)
            out += c;
    }
    return out;
}

QString GetFullWidthText(const QString& text)
{
    QString out = text;
    for (int i = 0; i < out.size(); ++i) {
        const QChar c = out.at(i);
        if (TextIsAsciiDigit(c))
            out[i] = QChar(char16_t(0xFF10 + (c.unicode() - '0')));
        else if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            out[i] = QChar(char16_t(0xFF21 + (c.unicode() - 'A')));
    }
    return out;
}

QString CleanNameText(const QString& text)
{
    QString out = RemoveChars(text, QStringLiteral(" \\"));
    out.replace(QStringLiteral("（"), QStringLiteral("("));
    out.replace(QStringLiteral("）"), QStringLiteral(")"));
    return out;
}

// A quote switches separators off until the next quote, so a,"b,c",d has three fields; a null
// quote disables this. An empty text is one field.
int CountDelimitedFields(const QString& text, QChar separator, QChar quote)
{
    int count = 1;
    bool quoted = false;
    for (QChar c : text) {
        if (!quote.isNull() && c == quote)
            quoted = !quoted;
        else if (c == separator && !quoted)
            ++count;
    }
    return count;
}

// Quotes stay in the returned field. An index past the end gives the same empty text as an empty
// field, so only the count tells them apart.
QString GetDelimitedField(const QString& text, int n, QChar separator, QChar quote)
{
    if (n < 0)
        return QString();
    int field = 0;
    int start = 0;
    bool quoted = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!quote.isNull() && c == quote) {
            quoted = !quoted;
        } else if (c == separator && !quoted) {
            if (field == n)
                return text.mid(start, i - start);
            ++field;
            start = i + 1;
        }
    }
    return field == n ? text.mid(start) : QString();
}

int SplitText(const QString& text, QStringList& fields, QChar separator, QChar quote, bool keepEmpty,
              bool dropRepeats, bool ignoreCase)
{
    fields.clear();
    const int n = CountDelimitedFields(text, separator, quote);
    for (int i = 0; i < n; ++i) {
        const QString f = GetDelimitedField(text, i, separator, quote);
        if (f.isEmpty() && !keepEmpty)
            continue;
        if (dropRepeats && fields.contains(f, ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive))
            continue;
        fields.append(f);
    }
    return int(fields.size());
}

QString JoinStringArray(QStringList& list, const QString& separator, bool keepEmpty, bool dropRepeats)
{
    if (dropRepeats)
        list.removeDuplicates();
    QString out;
    // A flag, not a test of out: a kept empty first entry leaves out empty but still needs its
    // separator, so "" and "a" give ";a".
    bool first = true;
    for (const QString& s : list) {
        if (s.isEmpty() && !keepEmpty)
            continue;
        if (!first)
            out += separator;
        out += s;
        first = false;
    }
    return out;
}

QString JoinStringArray(const QStringList& list, const QString& separator, bool keepEmpty, bool dropRepeats)
{
    // The copy spares the caller's list and, being non-const, selects the other overload; passing
    // list itself would recurse.
    QStringList copy = list;
    return JoinStringArray(copy, separator, keepEmpty, dropRepeats);
}

void GetTabTextSize(const QString& text, int& lines, int& fields)
{
    const QStringList all = TextTabLines(text);
    lines = std::max<int>(1, int(all.size()));
    fields = int(all.front().count(QLatin1Char('\t'))) + 1;
}

QString NormalizeTabText(const QString& text, int line, int field)
{
    const QStringList all = TextTabLines(text);
    if (line < 0 || line >= all.size() || field < 0)
        return QString();
    const QStringList cells = all.at(line).split(QLatin1Char('\t'));
    return field < cells.size() ? cells.at(field) : QString();
}

QString SplitTextEvenly(int maxBytes, const QString& text, QStringList* pieces)
{
    const int total = GbkLength(text);
    if (maxBytes <= 0)
        maxBytes = total;
    QStringList out;
    if (total <= maxBytes) {
        out << text;
    } else {
        // The count is rounded up and only sets the target: 24 bytes with a maximum of 10 give (24
        // + 9) / 10 = 3 and a target of 8. It cannot exceed the total, so the target is at least 1
        // and each round advances.
        const int count = (total + maxBytes - 1) / maxBytes;
        const int target = total / count;
        int i = 0;
        while (i < text.size()) {
            int len = 0;
            int j = i;
            // Characters go into the piece while it is shorter than the target, never past
            // the maximum and never less than one character.
            while (j < text.size() && len < target) {
                const int units = (text.at(j).isHighSurrogate() && j + 1 < text.size()) ? 2 : 1;
                const int w = GbkLength(text.mid(j, units));
                if (len > 0 && len + w > maxBytes)
                    break;
                len += w;
                j += units;
            }
            if (j == i)
                j = i + 1;
            out << text.mid(i, j - i);
            i = j;
        }
    }
    if (pieces)
        *pieces = out;
    return out.join(QLatin1Char('\\'));
}

int SplitLetterTaggedParts(const QString& text, QList<int>& letters, QStringList& parts)
{
    letters.clear();
    parts.clear();
    QString s;
    for (QChar c : text)
        if (!TextIsBlankChar(c))
            s += c;
    s = s.toUpper();

    QStringList raw;
    QString current;
    for (QChar c : s) {
        // A backslash ends a part and vanishes; a letter ends a part and starts the next. So
        // "a12\3b4" gives the parts 12, 3 and 4 with the letters 65, 0 and 66, where 0 marks a
        // part without a letter.
        if (c == QLatin1Char('\\') || TextIsAsciiLetter(c)) {
            if (!current.isEmpty())
                raw << current;
            current.clear();
            if (c == QLatin1Char('\\'))
                continue;
        }
        current += c;
    }
    if (!current.isEmpty())
        raw << current;

    for (const QString& part : raw) {
        if (TextIsAsciiLetter(part.front())) {
            letters << int(part.front().unicode());
            parts << part.mid(1);
        } else {
            letters << 0;
            parts << part;
        }
    }
    return int(parts.size());
}

// On entry count is the greatest width to keep, negative for no limit; on return it is the width
// kept. The result is the position in the old text where reading stopped. With count 3, "ab" and a
// two-byte character keep "ab", set count to 2 and return 2.
int StripTextCodes(QString& text, int& count)
{
    const QChar esc(char16_t(0x1B));
    const QChar fs(char16_t(0x1C));
    const int n = int(text.size());
    QString plain;
    int visible = 0;
    int i = 0;
    int afterVisible = 0; // just after the last visible character kept
    while (i < n) {
        // Stops before codes that follow a full piece, leaving them for the next one. With a count
        // of 0 nothing is visible yet, so leading codes are still passed over.
        if (count >= 0 && visible >= count && visible > 0)
            break;
        const QChar c = text.at(i);
        if (c == esc) {
            const QChar letter = i + 1 < n ? text.at(i + 1) : QChar();
            if (letter >= QLatin1Char('A') && letter <= QLatin1Char('I')) {
                i += 2;
            } else if (letter == QLatin1Char('O') || letter == QLatin1Char('P') || letter == QLatin1Char('Q')) {
                const qsizetype end = text.indexOf(fs, i + 2);
                i = end < 0 ? n : int(end) + 1;
            } else {
                i += 1;
            }
            continue;
        }
        const int units = (c.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate()) ? 2 : 1;
        const int w = GbkLength(text.mid(i, units));
        if (count >= 0 && visible + w > count) {
            // If even the first character is too wide, nothing is kept and i stays in front of it,
            // so a caller that loops must allow for that.
            if (visible > 0)
                i = afterVisible; // not past the codes that follow the last character kept
            break;
        }
        plain += text.mid(i, units);
        visible += w;
        i += units;
        afterVisible = i;
    }
    text = plain;
    count = visible;
    return i;
}

// pending starts at 0 and must be kept by the caller between calls. 0xD840 only fills it and gives
// empty text; 0xDC0B then completes U+2000B. A code that is no surrogate drops a waiting half, and
// a low half without one gives nothing.
void ComposeInputChar(QString& out, char16_t& pending, char32_t code)
{
    out.clear();
    if (QChar::isHighSurrogate(code)) {
        pending = char16_t(code);
        return;
    }
    if (QChar::isLowSurrogate(code)) {
        if (pending != 0)
            out = QString(QChar(pending)) + QChar(char16_t(code));
        pending = 0;
        return;
    }
    pending = 0;
    if (code < 0x20 || code == 0x7F || !QChar::isPrint(code))
        return;
    out = QString::fromUcs4(&code, 1);
}

int ChooseOptionText(const QString& options, const QString& prompt, const QString& title, int preselected)
{
    // Empty options keep their place, so the index returned is the position in the options text.
    const QStringList choices = options.split(QLatin1Char(';'));
    return KxPrompt().ChooseItem(choices, title, prompt, preselected);
}
