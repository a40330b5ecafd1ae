// Byte widths, cuts and byte positions in GB18030 (GBK) bytes.

#include "KxGbk.h"

#include <gtest/gtest.h>

namespace {

// Six bytes hold these four characters, so byte offsets and character indexes part after 中. The
// cut, offset and kind tests take their numbers from this layout: a change to the text changes
// those too.
const QString kMixed = QStringLiteral("A中b文"); // bytes: A=0, 中=1-2, b=3, 文=4-5

TEST(Gbk, WidthsCountAsciiOneChineseTwoAndTheRestFour)
{
    EXPECT_EQ(GbkLength(QString()), 0);
    EXPECT_EQ(GbkLength(QStringLiteral("abc")), 3);
    EXPECT_EQ(GbkLength(QStringLiteral("中文")), 4);
    EXPECT_EQ(GbkLength(QStringLiteral("（）￥")), 6);     // full-width forms are GBK too
    EXPECT_EQ(GbkLength(QStringLiteral("€")), 2);           // GB18030 two-byte
    EXPECT_EQ(GbkLength(QString::fromUtf8("😀")), 4);       // outside the BMP
    EXPECT_EQ(GbkLength(QStringLiteral("é")), 2);           // pinyin letters are in GBK
    EXPECT_EQ(GbkLength(QStringLiteral("한")), 4);          // Hangul is not
    EXPECT_EQ(GbkLength(kMixed), 6);
    // Ties the counted width to what the encoder gives, so the two cannot drift apart unnoticed.
    EXPECT_EQ(ToGbk(kMixed).size(), GbkLength(kMixed));
    EXPECT_EQ(FromGbk(ToGbk(kMixed)), kMixed);
}

TEST(Gbk, CutsNeverSplitACharacter)
{
    struct Case
    {
        int from;
        int bytes;
        const char* mid;
    };
    // A cut keeps whole characters within the byte range: {0, 5} covers A, 中, b and half of 文, so
    // 文 is left out. A count of -1 runs to the end.
    const Case cases[] = {
        {0, 0, ""}, {0, 1, "A"}, {0, 2, "A"}, {0, 3, "A中"}, {0, 5, "A中b"}, {0, 99, "A中b文"},
        {1, 2, "中"}, {2, 3, "b文"}, // byte 2 is inside 中: it is left out
        {4, -1, "文"}, {6, 5, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GbkMid(kMixed, c.from, c.bytes), QString::fromUtf8(c.mid)) << c.from << "," << c.bytes;

    EXPECT_EQ(GbkLeft(kMixed, 2), QStringLiteral("A"));
    EXPECT_EQ(GbkLeft(kMixed, -1), QString());
    // The last byte is the second half of 文, so nothing whole fits in one byte.
    EXPECT_EQ(GbkRight(kMixed, 1), QString());
    EXPECT_EQ(GbkRight(kMixed, 2), QStringLiteral("文"));
    EXPECT_EQ(GbkRight(kMixed, 4), QStringLiteral("b文"));
    EXPECT_EQ(GbkRight(kMixed, 5), QStringLiteral("中b文"));
    EXPECT_EQ(GbkRight(kMixed, 6), kMixed);
    // A surrogate pair stays whole.
    const QString emoji = QString::fromUtf8("a😀");
    // The emoji takes four bytes after the one for "a": four bytes leave three for it, five hold
    // both.
    EXPECT_EQ(GbkLeft(emoji, 4), QStringLiteral("a"));
    EXPECT_EQ(GbkLeft(emoji, 5), emoji);
}

TEST(Gbk, PaddingGivesTheExactWidth)
{
    EXPECT_EQ(GbkPadRight(QStringLiteral("中文"), 6), QStringLiteral("中文  "));
    // Three bytes have room for 中 and one byte of 文; a blank replaces that half, so the width
    // stays exact.
    EXPECT_EQ(GbkPadRight(QStringLiteral("中文"), 3), QStringLiteral("中 "));
    EXPECT_EQ(GbkPadLeft(QStringLiteral("中文"), 5), QStringLiteral(" 中文"));
    EXPECT_EQ(GbkLength(GbkPadRight(QStringLiteral("A中b文"), 4)), 4);
    EXPECT_EQ(GbkPadRight(QStringLiteral("x"), 0), QString());
}

TEST(Gbk, BytePositionsAndCharacterKinds)
{
    EXPECT_EQ(GbkOffsetOf(kMixed, 0), 0);
    EXPECT_EQ(GbkOffsetOf(kMixed, 2), 3);
    EXPECT_EQ(GbkOffsetOf(kMixed, 9), 6);
    EXPECT_EQ(GbkIndexAt(kMixed, 0), 0);
    // Offset 2 is the second byte of 中 and maps back to that character's index.
    EXPECT_EQ(GbkIndexAt(kMixed, 2), 1);
    EXPECT_EQ(GbkIndexAt(kMixed, 3), 2);
    EXPECT_EQ(GbkIndexAt(kMixed, 6), 4);

    // 0 is a single byte, 1 a first half, 2 a second half and -1 no character. Offset 6 is one
    // past the end.
    const int kinds[] = {0, 1, 2, 0, 1, 2, -1};
    for (int offset = 0; offset < 7; ++offset) {
        EXPECT_EQ(GetDbcsCharKind(kMixed, offset), kinds[offset]) << offset;
        EXPECT_EQ(GetDbcsCharKind(ToGbk(kMixed), offset), kinds[offset]) << offset;
    }
    EXPECT_EQ(GetDbcsCharKind(kMixed, -1), -1);
}

TEST(Gbk, APartialCharacterAtTheEndIsDropped)
{
    const QByteArray whole = ToGbk(QStringLiteral("ab中"));
    EXPECT_EQ(DropPartialDbcsChar(whole), whole);
    EXPECT_EQ(DropPartialDbcsChar(whole.left(3)), QByteArray("ab"));
    EXPECT_EQ(DropPartialDbcsChar(QByteArray()), QByteArray());
    // A trail byte that looks like a lead byte belongs to the character before it.
    const QByteArray twoChinese = ToGbk(QStringLiteral("中中"));
    EXPECT_EQ(DropPartialDbcsChar(twoChinese), twoChinese);
    // 中 is D6 D0, and D0 could also begin a character, so the last byte alone cannot tell a half
    // from a whole.
    EXPECT_EQ(DropPartialDbcsChar(twoChinese.left(3)), twoChinese.left(2));

    const QString emoji = QString::fromUtf8("a😀");
    // The cut leaves a high surrogate without its partner, the QString form of half a character.
    EXPECT_EQ(DropPartialDbcsChar(emoji.left(2)), QStringLiteral("a"));
    EXPECT_EQ(DropPartialDbcsChar(emoji), emoji);
}

} // namespace
