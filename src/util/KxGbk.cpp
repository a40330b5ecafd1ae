/*
 * Measures and cuts texts by the bytes they take in GB18030. The position helpers walk a text from
 * its start, one whole character at a time, adding widths from a table taken from the encoder. The
 * helpers for byte strings walk the same way but judge each length from the byte values. Cuts from
 * the right, middle cuts and padding are built on the same walk, so they agree on where a
 * character begins.
 */
#include "KxGbk.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <array>
#include <cstdint>

namespace {

// Widths of the BMP characters, worked out once from the encoder itself so that they agree
// with what ToGbk writes.
const std::array<std::uint8_t, 0x10000>& GbkBmpWidths()
{
    // The table is filled on the first call and shared afterwards; C++ runs the initialiser of a
    // local static once even when several threads arrive together.
    static const std::array<std::uint8_t, 0x10000> widths = [] {
        std::array<std::uint8_t, 0x10000> w{};
        QStringEncoder encoder("GB18030", QStringConverter::Flag::Stateless);
        for (char32_t c = 0; c < 0x10000; ++c) {
            if (c < 0x80) {
                w[c] = 1;
            } else if (c >= 0xD800 && c < 0xE000) {
                w[c] = 1; // a lone surrogate is written as one replacement byte
            } else {
                const char16_t unit = char16_t(c);
                w[c] = std::uint8_t(QByteArray(encoder.encode(QStringView(&unit, 1))).size());
                // No width may be 0, or the character would hold no byte offset and GbkIndexAt
                // could never return it.
                if (w[c] == 0)
                    w[c] = 1;
            }
        }
        return w;
    }();
    return widths;
}

// Walks the characters of a text: `units` is 2 for a surrogate pair, else 1.
struct GbkChar
{
    char32_t code;
    int units;
};

inline GbkChar GbkCharAt(const QString& text, int i)
{
    const QChar c = text.at(i);
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
        return {QChar::surrogateToUcs4(c, text.at(i + 1)), 2};
    return {c.unicode(), 1};
}

// Length of the GBK character that starts at `i` of a byte string (1, 2 or 4); 1 also for a
// lead byte whose following bytes are missing or wrong.
int GbkSequenceLength(const QByteArray& gbk, int i)
{
    const auto b = [&](int k) { return std::uint8_t(gbk.at(k)); };
    const int n = int(gbk.size());
    if (b(i) < 0x81 || b(i) == 0xFF)
        return 1;
    if (i + 1 >= n)
        return 1;
    // A digit as second byte marks the four-byte form, since second bytes of two-byte characters
    // start at 0x40. D6 D0 gives 2, 81 30 81 30 gives 4, and 81 30 at the end of the string gives
    // 1.
    if (b(i + 1) >= 0x30 && b(i + 1) <= 0x39) {
        if (i + 3 < n && b(i + 2) >= 0x81 && b(i + 2) <= 0xFE && b(i + 3) >= 0x30 && b(i + 3) <= 0x39)
            return 4;
        return 1;
    }
    if (b(i + 1) >= 0x40 && b(i + 1) <= 0xFE && b(i + 1) != 0x7F)
        return 2;
    return 1;
}

} // namespace

int GbkCharWidth(char32_t ch)
{
    if (ch < 0x80)
        return 1;
    if (ch < 0x10000)
        return GbkBmpWidths()[ch];
    return 4;
}

int GbkLength(const QString& text)
{
    int n = 0;
    for (int i = 0; i < text.size();) {
        const GbkChar c = GbkCharAt(text, i);
        n += GbkCharWidth(c.code);
        i += c.units;
    }
    return n;
}

QString GbkLeft(const QString& text, int bytes)
{
    int used = 0;
    int i = 0;
    while (i < text.size()) {
        const GbkChar c = GbkCharAt(text, i);
        const int w = GbkCharWidth(c.code);
        // In "A中B" (1, 2 and 1 bytes) a limit of 2 stops before 中 and gives "A". A limit of 0 or
        // less gives an empty text, as each width is at least 1.
        if (used + w > bytes)
            break;
        used += w;
        i += c.units;
    }
    return text.left(i);
}

QString GbkRight(const QString& text, int bytes)
{
    const int total = GbkLength(text);
    if (bytes >= total)
        return text;
    if (bytes <= 0)
        return QString();
    // Every character that starts at or after byte total - bytes.
    return GbkMid(text, total - bytes);
}

QString GbkMid(const QString& text, int from, int bytes)
{
    if (from < 0)
        from = 0;
    int offset = 0;
    int i = 0;
    // Skip every character that starts before `from`.
    while (i < text.size() && offset < from) {
        const GbkChar c = GbkCharAt(text, i);
        offset += GbkCharWidth(c.code);
        i += c.units;
    }
    const QString rest = text.mid(i);
    // The limit counts from the first character kept, not from `from`: in "A中B", `from` 2 with 1
    // byte passes over 中 and gives "B", which starts at byte 3.
    return bytes < 0 ? rest : GbkLeft(rest, bytes);
}

QString GbkPadRight(const QString& text, int width)
{
    if (width <= 0)
        return QString();
    // The cut is never wider than `width`, so the count of blanks cannot be negative: "中中" at
    // width 3 gives 中 and one blank.
    const QString cut = GbkLeft(text, width);
    return cut + QString(width - GbkLength(cut), QLatin1Char(' '));
}

QString GbkPadLeft(const QString& text, int width)
{
    if (width <= 0)
        return QString();
    const QString cut = GbkLeft(text, width);
    return QString(width - GbkLength(cut), QLatin1Char(' ')) + cut;
}

int GbkOffsetOf(const QString& text, int index)
{
    int offset = 0;
    // An index that points into the middle of a surrogate pair gives the offset after the whole
    // pair.
    for (int i = 0; i < text.size() && i < index;) {
        const GbkChar c = GbkCharAt(text, i);
        offset += GbkCharWidth(c.code);
        i += c.units;
    }
    return offset;
}

int GbkIndexAt(const QString& text, int offset)
{
    if (offset < 0)
        return 0;
    int start = 0;
    for (int i = 0; i < text.size();) {
        const GbkChar c = GbkCharAt(text, i);
        const int w = GbkCharWidth(c.code);
        // In "A中B" bytes 1 and 2 both give index 1, and byte 3 gives index 2.
        if (offset < start + w)
            return i;
        start += w;
        i += c.units;
    }
    return int(text.size());
}

QByteArray ToGbk(const QString& text)
{
    QStringEncoder encoder("GB18030");
    return encoder.encode(text);
}

QString FromGbk(const QByteArray& bytes)
{
    // The decoder lives for one call, so a character split between two byte strings is not joined;
    // split the bytes at whole characters.
    QStringDecoder decoder("GB18030");
    return decoder.decode(bytes);
}

QByteArray DropPartialDbcsChar(const QByteArray& gbk)
{
    // The walk must begin at the first byte, because a second byte can have the value of a lead
    // byte: D6 D0 stays whole, while D6 D0 D6 loses its last byte.
    int i = 0;
    int lastStart = -1;
    int lastLength = 0;
    while (i < gbk.size()) {
        lastStart = i;
        lastLength = GbkSequenceLength(gbk, i);
        i += lastLength;
    }
    // A lead byte standing alone at the end is half of a character.
    if (lastStart >= 0 && lastLength == 1 && std::uint8_t(gbk.at(lastStart)) >= 0x81
        && std::uint8_t(gbk.at(lastStart)) != 0xFF)
        return gbk.left(lastStart);
    return gbk;
}

QString DropPartialDbcsChar(const QString& text)
{
    if (!text.isEmpty() && text.back().isHighSurrogate())
        return text.left(text.size() - 1);
    return text;
}

int GetDbcsCharKind(const QString& text, int offset)
{
    if (offset < 0)
        return -1;
    int start = 0;
    for (int i = 0; i < text.size();) {
        const GbkChar c = GbkCharAt(text, i);
        const int w = GbkCharWidth(c.code);
        if (offset < start + w)
            return w == 1 ? 0 : (offset == start ? 1 : 2);
        start += w;
        i += c.units;
    }
    return -1;
}

int GetDbcsCharKind(const QByteArray& gbk, int offset)
{
    if (offset < 0 || offset >= gbk.size())
        return -1;
    for (int i = 0; i < gbk.size();) {
        const int len = GbkSequenceLength(gbk, i);
        if (offset < i + len)
            return len == 1 ? 0 : (offset == i ? 1 : 2);
        i += len;
    }
    return -1;
}
