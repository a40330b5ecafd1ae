// Formatting, trimming, fields, splitting and the small text rules.

#include "KxText.h"
#include "ScriptedPrompt.h"

#include <gtest/gtest.h>

namespace {

// Checks the text helpers by feeding them short literals and comparing the results, often from a
// table of cases run in a loop. Most tests need no set-up; the last one scripts the answers of the
// prompt service before it asks. Several helpers hand results back through reference arguments or
// change the text given to them, so the loops start from a fresh copy for each case. Where lengths
// are counted in bytes, a Chinese character counts as two.
TEST(Text, FormatStringTakesTextsNumbersAndCStrings)
{
    const QString name = QStringLiteral("现金");
    EXPECT_EQ(FormatString("%s科目%d：%.2f", name, 1001, 12.5), QStringLiteral("现金科目1001：12.50"));
    EXPECT_EQ(FormatString("%s-%s", "abc", QByteArray("xyz")), QStringLiteral("abc-xyz"));
    EXPECT_EQ(FormatString(QStringLiteral("%s年%02d月"), QStringLiteral("2024"), 3), QStringLiteral("2024年03月"));
    EXPECT_EQ(FormatString("CwBook%d", 2), QStringLiteral("CwBook2"));
    EXPECT_EQ(FormatString("100%%"), QStringLiteral("100%"));
}

TEST(Text, ReplaceAllGoesLeftToRightWithoutOverlaps)
{
    EXPECT_EQ(ReplaceAll(QStringLiteral("aaaa"), QStringLiteral("aa"), QStringLiteral("b")), QStringLiteral("bb"));
    // The replaced part is not searched again. The first "aa" becomes "a", the last "a" is copied,
    // and the result stays "aa" although it matches once more.
    EXPECT_EQ(ReplaceAll(QStringLiteral("aaa"), QStringLiteral("aa"), QStringLiteral("a")), QStringLiteral("aa"));
    EXPECT_EQ(ReplaceAll(QStringLiteral("1,234,567.8"), QStringLiteral(","), QString()), QStringLiteral("1234567.8"));
    EXPECT_EQ(ReplaceAll(QStringLiteral("a/b/c"), QStringLiteral("/"), QStringLiteral("\\")), QStringLiteral("a\\b\\c"));
    // An empty search text leaves the input as it is.
    EXPECT_EQ(ReplaceAll(QStringLiteral("abc"), QString(), QStringLiteral("x")), QStringLiteral("abc"));
}

TEST(Text, TrimmingAndRemovingCharacters)
{
    EXPECT_EQ(TrimChars(QStringLiteral(" \t\r\n 现金 \n")), QStringLiteral("现金"));
    EXPECT_EQ(TrimChars(QStringLiteral(" \n\t")), QString());
    EXPECT_EQ(TrimChars(QStringLiteral("__a_b__"), QStringLiteral("_")), QStringLiteral("a_b"));
    EXPECT_EQ(TrimTrailingChars(QStringLiteral("摘要___"), QStringLiteral("_")), QStringLiteral("摘要"));
    // The second argument is a set of characters, not a suffix: the three trailing separators go,
    // in whatever order they stand.
    EXPECT_EQ(TrimTrailingChars(QStringLiteral("/data/a/\\/"), QStringLiteral("/\\")), QStringLiteral("/data/a"));
    EXPECT_EQ(RemoveChars(QStringLiteral("1,2 3;4"), QStringLiteral(", ;")), QStringLiteral("1234"));
    EXPECT_EQ(CutAtBlank(QStringLiteral("1001 现金")), QStringLiteral("1001"));
    EXPECT_EQ(CutAtBlank(QStringLiteral("1001\t现金")), QStringLiteral("1001"));
    EXPECT_EQ(CutAtBlank(QStringLiteral("1001")), QStringLiteral("1001"));
    // A blank at the very start leaves nothing before the cut.
    EXPECT_EQ(CutAtBlank(QStringLiteral(" x")), QString());
    EXPECT_EQ(LeftOfLastChar(QStringLiteral("a\\b\\c"), QLatin1Char('\\')), QStringLiteral("a\\b"));
    // When the character is missing the result is empty, not the whole text.
    EXPECT_EQ(LeftOfLastChar(QStringLiteral("abc"), QLatin1Char('\\')), QString());
    // Only zeros in front are left out: 6 characters less 3 leaves 3, and the last zero still
    // counts.
    EXPECT_EQ(LengthWithoutLeadingZeros(QStringLiteral("000120")), 3);
    EXPECT_EQ(LengthWithoutLeadingZeros(QStringLiteral("000")), 0);
    EXPECT_TRUE(AllCharsIn(QStringLiteral("1221"), QStringLiteral("12")));
    EXPECT_FALSE(AllCharsIn(QStringLiteral("123"), QStringLiteral("12")));
    // Empty text passes as digits, so a caller that needs a number must check for emptiness
    // itself.
    EXPECT_TRUE(IsDigitsOnly(QString()));
    EXPECT_TRUE(IsDigitsOnly(QStringLiteral("0123")));
    EXPECT_FALSE(IsDigitsOnly(QStringLiteral("12a")));
    EXPECT_FALSE(IsDigitsOnly(QStringLiteral("１２"))); // full-width digits are not digits here
}

TEST(Text, TrimByModeTellsBlankAndTrimsInPlace)
{
    struct Case
    {
        int mode;
        const char* in;
        const char* out;
        bool blank;
    };
    // Mode 0 changes nothing, 1 trims the left, 2 the right, and 3 takes out blanks inside the
    // text as well. The result is true when nothing is left.
    const Case cases[] = {
        {0, "  a b  ", "  a b  ", false}, {1, "  a b  ", "a b  ", false}, {2, "  a b  ", "  a b", false},
        {3, "  a b  ", "ab", false},       {0, "", "", true},               {2, " \t ", "", true},
    };
    for (const Case& c : cases) {
        QString text = QString::fromUtf8(c.in);
        EXPECT_EQ(TrimByMode(text, c.mode), c.blank) << c.mode << c.in;
        EXPECT_EQ(text, QString::fromUtf8(c.out)) << c.mode << c.in;
    }
}

TEST(Text, CharacterClassesFullWidthAndNames)
{
    // The blank and the hyphen belong to none of the classes tried here. The full-width ｘ counts
    // as a double character, not as a letter.
    const QString text = QStringLiteral("Ab1 中-ｘ");
    EXPECT_EQ(KeepCharClasses(text, KX_CHARS_DIGITS | KX_CHARS_LETTERS), QStringLiteral("Ab1"));
    EXPECT_EQ(KeepCharClasses(text, KX_CHARS_UPPER), QStringLiteral("A"));
    EXPECT_EQ(KeepCharClasses(text, KX_CHARS_LOWER), QStringLiteral("b"));
    EXPECT_EQ(KeepCharClasses(text, KX_CHARS_DOUBLE), QStringLiteral("中ｘ"));
    EXPECT_EQ(KeepCharClasses(text, 0), QString());

    // Only digits and capitals are widened; small letters and the full stop stay narrow.
    EXPECT_EQ(GetFullWidthText(QStringLiteral("￥1234AZaz中.")), QStringLiteral("￥１２３４ＡＺaz中."));
    // Blanks and the backslash are dropped, and full-width brackets become plain ones.
    EXPECT_EQ(CleanNameText(QStringLiteral(" 账户 （一）\\x")), QStringLiteral("账户(一)x"));
}

TEST(Text, DelimitedFieldsRespectQuotes)
{
    struct Case
    {
        const char* text;
        char quote;
        int count;
        const char* fields[4];
    };
    // The count is the number of separators outside quotes plus one, so empty text still has one
    // field and ";" has two. Quotes only hide separators and stay in the field.
    const Case cases[] = {
        {"", 0, 1, {""}},
        {"a;b;;c", 0, 4, {"a", "b", "", "c"}},
        {";", 0, 2, {"", ""}},
        {"sum(\"a;b\");x", '"', 2, {"sum(\"a;b\")", "x"}},
        {"sum(\"a;b\");x", 0, 3, {"sum(\"a", "b\")", "x"}},
        {"\"a;b", '"', 1, {"\"a;b"}}, // an unclosed quote runs to the end
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        // A zero in the table becomes a null QChar, which turns quoting off.
        const QChar quote = c.quote ? QChar(QLatin1Char(c.quote)) : QChar();
        ASSERT_EQ(CountDelimitedFields(text, QLatin1Char(';'), quote), c.count) << c.text;
        for (int i = 0; i < c.count; ++i)
            EXPECT_EQ(GetDelimitedField(text, i, QLatin1Char(';'), quote), QString::fromUtf8(c.fields[i])) << c.text << i;
        // An index past either end gives an empty string, the same as an empty field does. Only
        // the count tells them apart.
        EXPECT_EQ(GetDelimitedField(text, c.count, QLatin1Char(';'), quote), QString()) << c.text;
        EXPECT_EQ(GetDelimitedField(text, -1, QLatin1Char(';'), quote), QString()) << c.text;
    }
}

TEST(Text, SplitAndJoinWithTheirFlags)
{
    QStringList fields;
    // The text has five fields, two of them empty; empty ones are dropped unless the next flag
    // keeps them, hence 3 here and 5 below.
    EXPECT_EQ(SplitText(QStringLiteral("01;;02;01;"), fields, QLatin1Char(';')), 3);
    EXPECT_EQ(fields, (QStringList{"01", "02", "01"}));
    EXPECT_EQ(SplitText(QStringLiteral("01;;02;01;"), fields, QLatin1Char(';'), QChar(), true), 5);
    EXPECT_EQ(SplitText(QStringLiteral("a;A;b;a"), fields, QLatin1Char(';'), QChar(), false, true), 3);
    EXPECT_EQ(fields, (QStringList{"a", "A", "b"}));
    // When repeats are dropped without regard to case, the spelling met first stays: "a" is kept
    // and "A" goes.
    EXPECT_EQ(SplitText(QStringLiteral("a;A;b;a"), fields, QLatin1Char(';'), QChar(), false, true, true), 2);
    EXPECT_EQ(fields, (QStringList{"a", "b"}));
    // Empty text splits into no fields, while CountDelimitedFields counts one for it. The list
    // from the call before is cleared.
    EXPECT_EQ(SplitText(QString(), fields, QLatin1Char(';')), 0);
    EXPECT_TRUE(fields.isEmpty());

    QStringList list{"a", "", "b", "a"};
    EXPECT_EQ(JoinStringArray(list, QStringLiteral(";")), QStringLiteral("a;b;a"));
    EXPECT_EQ(JoinStringArray(list, QStringLiteral(";"), true), QStringLiteral("a;;b;a"));
    EXPECT_EQ(list.size(), 4);
    // Dropping repeats takes them out of the list itself.
    EXPECT_EQ(JoinStringArray(list, QStringLiteral(";"), false, true), QStringLiteral("a;b"));
    // Only the repeat has left the list. The empty entry is still there, although the joined text
    // skipped it.
    EXPECT_EQ(list, (QStringList{"a", "", "b"}));
    // A const list cannot be changed, so here repeats are missing from the result alone.
    const QStringList fixed{"x", "x"};
    EXPECT_EQ(JoinStringArray(fixed, QStringLiteral(";"), false, true), QStringLiteral("x"));
    EXPECT_EQ(fixed.size(), 2);
}

TEST(Text, TabTextsFromTheClipboard)
{
    int lines = 0, fields = 0;
    // The field count is that of the widest line, 3 against 2, and the final line break does not
    // open another line.
    GetTabTextSize(QStringLiteral("a\tb\tc\r\nd\te\r\n"), lines, fields);
    EXPECT_EQ(lines, 2);
    EXPECT_EQ(fields, 3);
    // A lone CR and an LF-CR pair each count as one break, which makes three lines.
    GetTabTextSize(QStringLiteral("a\rb\n\rc"), lines, fields);
    EXPECT_EQ(lines, 3);
    EXPECT_EQ(fields, 1);
    // Empty text still counts as one line with one field.
    GetTabTextSize(QString(), lines, fields);
    EXPECT_EQ(lines, 1);
    EXPECT_EQ(fields, 1);

    const QString text = QStringLiteral("a\tb\r\nc\r\n");
    // Row comes before column and both start at 0. A cell outside the text gives an empty string,
    // as in the two last checks.
    EXPECT_EQ(NormalizeTabText(text, 0, 1), QStringLiteral("b"));
    EXPECT_EQ(NormalizeTabText(text, 1, 0), QStringLiteral("c"));
    EXPECT_EQ(NormalizeTabText(text, 1, 1), QString());
    EXPECT_EQ(NormalizeTabText(text, 2, 0), QString());
}

TEST(Text, SplitEvenlyKeepsCharactersWholeAndPiecesWithinTheMaximum)
{
    struct Case
    {
        int max;
        const char* text;
        const char* joined;
    };
    // A text within the maximum, or a maximum of 0, stays whole. Otherwise a piece ends once it
    // reaches the target or when the next character would pass the maximum. For "abc中def", 8 bytes
    // with target 4: "abc" has 3 and 中 would make 5, so it is cut; "中de" reaches 4, and "f"
    // remains. The number of pieces can thus exceed the planned one.
    const Case cases[] = {
        {10, "短文本", "短文本"},
        {0, "不切分", "不切分"},
        {4, "abcdefghij", "abc\\def\\ghi\\j"},   // 10 bytes: 3 pieces, target 3
        {6, "中华人民共和国", "中华\\人民\\共和\\国"}, // 14 bytes: 3 pieces, target 4
        {4, "a中文字", "a中\\文字"},                 // 7 bytes: 2 pieces, target 3
        {4, "abc中def", "abc\\中de\\f"},          // a piece never passes the maximum
        {1, "中文", "中\\文"},                    // a character wider than the maximum still moves on
    };
    for (const Case& c : cases) {
        QStringList pieces;
        EXPECT_EQ(SplitTextEvenly(c.max, QString::fromUtf8(c.text), &pieces), QString::fromUtf8(c.joined)) << c.text;
        // The list and the joined text must describe the same cuts.
        EXPECT_EQ(pieces.join(QLatin1Char('\\')), QString::fromUtf8(c.joined));
    }
    // This overload takes the text first and needs no list.
    EXPECT_EQ(SplitTextEvenly(QStringLiteral("abcdefghij"), 4), QStringLiteral("abc\\def\\ghi\\j"));
}

TEST(Text, LetterTaggedParts)
{
    struct Case
    {
        const char* text;
        QList<int> letters;
        QStringList parts;
    };
    // Parts end at a backslash or a blank, and their letter is reported as a capital. A part
    // without a letter gets 0, a letter alone gets an empty part, and a trailing backslash opens
    // no further part.
    const Case cases[] = {
        {"L01;02\\B01;05", {'L', 'B'}, {"01;02", "01;05"}},
        {"l01;02 b01;05", {'L', 'B'}, {"01;02", "01;05"}},
        {"001;002\\B01", {0, 'B'}, {"001;002", "01"}},
        {"L01\\02\\", {'L', 0}, {"01", "02"}},
        {"X", {'X'}, {""}},
        {"", {}, {}},
    };
    for (const Case& c : cases) {
        QList<int> letters;
        QStringList parts;
        EXPECT_EQ(SplitLetterTaggedParts(QString::fromUtf8(c.text), letters, parts), c.parts.size()) << c.text;
        EXPECT_EQ(letters, c.letters) << c.text;
        EXPECT_EQ(parts, c.parts) << c.text;
    }
}

TEST(Text, StripTextCodesCountsVisibleBytes)
{
    // ESC and a letter start a code; the font code runs on to FS, so its text is not visible.
    const QString esc(QChar(0x1B));
    const QString fs(QChar(0x1C));
    // ESC-A "a" ESC-B "中" ESC-O "font" FS "b" ESC "Z": the last ESC stands alone, "Z" is text
    const QString rich = esc + QStringLiteral("Aa") + esc + QStringLiteral("B中") + esc + QStringLiteral("Ofont") + fs
                         + QStringLiteral("b") + esc + QStringLiteral("Z");
    struct Case
    {
        int count;
        const char* plain;
        int kept;
        int raw;
    };
    // The limit counts visible bytes, and -1 means no limit. With 2, "a" takes one byte and 中
    // needs two more, so 1 is kept. The last number is a position in the raw text: for 3 it is
    // ESC, A, a, ESC, B, 中, which makes 6.
    const Case cases[] = {
        {-1, "a中bZ", 5, int(rich.size())},
        {0, "", 0, 2},   // after the codes in front
        {1, "a", 1, 3},  // before the codes that follow
        {2, "a", 1, 3},  // 中 does not fit whole
        {3, "a中", 3, 6},
        {4, "a中b", 4, 14},
        {9, "a中bZ", 5, int(rich.size())},
    };
    for (const Case& c : cases) {
        QString text = rich;
        // The count goes in as the limit and comes back as the visible bytes kept, so it needs a
        // variable of its own.
        int count = c.count;
        EXPECT_EQ(StripTextCodes(text, count), c.raw) << c.count;
        EXPECT_EQ(text, QString::fromUtf8(c.plain)) << c.count;
        EXPECT_EQ(count, c.kept) << c.count;
    }
}

TEST(Text, ComposeInputCharWaitsForTheSecondHalfOfAPair)
{
    QString out;
    // This carries the first half of a surrogate pair from one call to the next, so the caller
    // must keep it between calls.
    char16_t pending = 0;
    ComposeInputChar(out, pending, U'中');
    EXPECT_EQ(out, QStringLiteral("中"));
    ComposeInputChar(out, pending, 0x08); // backspace
    EXPECT_TRUE(out.isEmpty());
    ComposeInputChar(out, pending, 0xD83D);
    EXPECT_TRUE(out.isEmpty());
    EXPECT_EQ(pending, 0xD83D);
    // The halves join as 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600, and the pending half is
    // cleared.
    ComposeInputChar(out, pending, 0xDE00);
    EXPECT_EQ(out, QString::fromUtf8("😀"));
    EXPECT_EQ(pending, 0);
    // A whole code point needs no second call. The output already held the same character and
    // still ends with just one, so each call here replaces the output instead of adding to it.
    ComposeInputChar(out, pending, U'😀');
    EXPECT_EQ(out, QString::fromUtf8("😀"));
}

TEST(Text, ChooseOptionTextAsksThePromptService)
{
    CScriptedPrompt prompt;
    // The answers are used in the order they are scripted: 1 for the first question, -1 for the
    // second.
    prompt.ExpectChoice(QStringLiteral("请选择"), 1).ExpectChoice(QStringLiteral("请选择"), -1);
    EXPECT_EQ(ChooseOptionText(QStringLiteral("甲;乙;丙"), QStringLiteral("请选择对象"), QStringLiteral("对象")), 1);
    // A negative answer comes back negative even when a 2 is passed as the last argument.
    EXPECT_LT(ChooseOptionText(QStringLiteral("甲;乙;丙"), QStringLiteral("请选择对象"), QStringLiteral("对象"), 2), 0);
}

} // namespace
