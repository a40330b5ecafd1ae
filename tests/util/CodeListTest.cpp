// Code lists, level paths, wildcard patterns, code-list conditions and typed values.

#include "KxCodeList.h"
#include "KxTypedValue.h"
#include "ScriptedPrompt.h"

#include <gtest/gtest.h>

namespace {

// Checks that a code list is sorted, free of repeats, made of digits, and that brothers under one
// parent have the same length. Only one message is expected for a faulty list, and none for a good
// one.
TEST(CodeList, CheckCodeListShowsTheFirstFault)
{
    struct Case
    {
        QStringList codes;
        const char* message; // empty: the list passes
    };
    // A code's parent is the nearest listed code that begins it. In 01, 0101, 0102, 01103 the last
    // has five digits while 01's children have four, and the message names the first child, 0101.
    // Lengths may differ between parents: 010201 under 0102 is fine. 01010201 is a brother of
    // 010101, because 010102 is not in the list. Full-width digits do not count as digits.
    const Case cases[] = {
        {{"01", "0101", "0102", "02", "0201"}, ""},
        {{}, ""},
        {{"01", " ", "02"}, "有空代码！"},
        {{"01", "0a", ""}, "有空代码！"}, // every code is looked at for emptiness first
        {{"01", "0a"}, "代码<0a>中，有非数字字符！"},
        {{"01", "０２"}, "代码<０２>中，有非数字字符！"},
        {{"01", "01"}, "代码<01>，出现重码！"},
        {{"02", "01"}, "代码<02>之后，出现降序排列！"},
        {{"01", "0101", "0102", "01103"}, "0101与01103是同父兄弟关系，但他们的级长不一致！"},
        {{"1", "22"}, "1与22是同父兄弟关系，但他们的级长不一致！"},
        {{"01", "0101", "010101", "0102", "02"}, ""},
        {{"01", "0101", "010101", "01010201"}, "010101与01010201是同父兄弟关系，但他们的级长不一致！"},
        {{"01", "0101", "0102", "010201", "02", "0201"}, ""},
    };
    for (const Case& c : cases) {
        CScriptedPrompt prompt;
        const bool ok = *c.message == 0;
        if (!ok)
            prompt.ExpectMessage(QString::fromUtf8(c.message), IDOK, MB_ICONERROR);
        // CheckCodeList edits its argument, so it gets a copy and the table row stays as it was
        // for the failure text.
        QStringList codes = c.codes;
        EXPECT_EQ(CheckCodeList(codes), ok) << c.codes.join(QLatin1Char(',')).toStdString();
        prompt.Verify();
    }
    // Blanks, tabs and line breaks go from the codes in place.
    CScriptedPrompt prompt;
    // Blanks inside a code go as well as those around it: the tab in the second code vanishes and
    // its halves join to 0102.
    QStringList codes{" 01 ", "01\t02\r\n"};
    EXPECT_TRUE(CheckCodeList(codes));
    EXPECT_EQ(codes, (QStringList{"01", "0102"}));
}

TEST(CodeList, LevelPaths)
{
    struct Case
    {
        const char* text;
        int maxLevels;
        bool ok;
    };
    // A path is a row of numbers joined by the separator, with no empty level at the start, middle
    // or end. A leading zero is allowed in the first level, as in 01, but not in a later one, as
    // in 02 after 1. A maximum of 0 sets no limit; with 2, a path of three levels fails.
    const Case cases[] = {
        {"1", 0, true},      {"01\\2\\3", 0, true}, {"", 0, false},     {"\\1", 0, false},
        {"1\\", 0, false},   {"1\\\\2", 0, false},  {"1\\a", 0, false}, {"1\\02", 0, false},
        {"1\\2\\3", 2, false}, {"1\\2", 2, true},   {"0", 0, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsLevelPath(QString::fromUtf8(c.text), QLatin1Char('\\'), c.maxLevels), c.ok) << c.text;
}

TEST(CodeList, PatternsInBothWildcardStyles)
{
    struct Case
    {
        int mode;
        const char* text;
        const char* pattern;
        bool append;
        bool match;
    };
    // Mode 0 uses ? and * as wildcards, mode 1 uses _ and %; the other mode's signs are plain
    // characters. The append flag acts like a wildcard at the pattern's end, so 1001 then also
    // matches 100101. Letter case is ignored. For 1222 against *2*2, the first star takes 1, the
    // second takes the middle 2, and the last 2 ends the text; 12 has just one 2 and fails.
    const Case cases[] = {
        {0, "1001", "1001", false, true},  {0, "100101", "1001", false, false}, {0, "100101", "1001", true, true},
        {0, "1001", "10?1", false, true},  {0, "1001", "1*", false, true},      {0, "abc", "A?C", false, true},
        {0, "1001", "10%1", false, false}, {1, "1001", "10_1", false, true},    {1, "1001", "1%", false, true},
        {1, "1001", "1*", false, false},   {0, "", "", false, true},            {0, "", "*", false, true},
        {0, "1", "", true, true},          {0, "12", "*2*2", false, false},     {0, "1222", "*2*2", false, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchPattern(c.mode, QString::fromUtf8(c.text), QString::fromUtf8(c.pattern), c.append), c.match)
            << c.mode << " " << c.text << " " << c.pattern;

    // No pattern means no restriction: an empty list, or one with just blanks and separators,
    // matches any text.
    EXPECT_TRUE(MatchAnyPattern(QStringLiteral("1002"), QString(), 0));
    EXPECT_TRUE(MatchAnyPattern(QStringLiteral("1002"), QStringLiteral(" ; "), 0));
    // Patterns in a list also match longer codes that begin with them, so 1002 covers 100201.
    EXPECT_TRUE(MatchAnyPattern(QStringLiteral("100201"), QStringLiteral("1001;1002"), 0));
    EXPECT_FALSE(MatchAnyPattern(QStringLiteral("1003"), QStringLiteral("1001;1002"), 0));
    EXPECT_TRUE(MatchAnyPattern(QStringLiteral("1003"), QStringLiteral("10_3"), 1));

    // Here the text is a list too, and each of its codes must match some pattern: 2001 matches
    // neither, so the second list fails. An empty text has no code that could fail.
    EXPECT_TRUE(MatchPatternList(0, QStringLiteral("1001;100201"), QStringLiteral("1001;1002")));
    EXPECT_FALSE(MatchPatternList(0, QStringLiteral("1001;2001"), QStringLiteral("1001;1002")));
    EXPECT_TRUE(MatchPatternList(0, QString(), QStringLiteral("1001")));
}

TEST(CodeList, PatternListsOverlapWhenOneTextCanMatchBoth)
{
    struct Case
    {
        const char* first;
        const char* second;
        int mode;
        bool overlap;
    };
    // Two lists overlap when some text could match a pattern from each, with every pattern open at
    // its end. 1*9 and 12 overlap because 129 fits both; 1?01 and 1202 do not, since their fourth
    // characters differ. One shared pair is enough, as with 3 in the lists 2;3 and 4;1;3. An empty
    // list overlaps nothing, unlike in MatchAnyPattern, where it matches everything.
    const Case cases[] = {
        {"1001", "1002", 0, false},   {"1001", "100101", 0, true}, {"10", "1001", 0, true},
        {"1?01", "1201", 0, true},    {"1?01", "1202", 0, false},  {"1*9", "12", 0, true},
        {"2;3", "4;1;3", 0, true},    {"", "1001", 0, false},      {"1_01", "1201", 1, true},
        {"1_01", "1202", 1, false},   {"1*01", "1202", 0, true},   // "1*01" with its wildcard is any text beginning with 1
        {"a", "A", 0, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PatternListsOverlap(QString::fromUtf8(c.first), QString::fromUtf8(c.second), c.mode), c.overlap)
            << c.first << " / " << c.second;
        // The answer must not depend on the order of the lists, so each row is tried both ways
        // round.
        EXPECT_EQ(PatternListsOverlap(QString::fromUtf8(c.second), QString::fromUtf8(c.first), c.mode), c.overlap)
            << c.second << " / " << c.first;
    }
}

TEST(CodeList, ConditionsFromCodeListsQuoteWhatUsersTypedThroughTheGivenSeam)
{
    // The quoter marks what it was given, so the table shows that every text code reaches it
    // exactly as typed (no quoting of its own before it, no "%N" substitution after it) and
    // that numbers never do.
    const KxSqlQuoter mark = [](const QString& value) { return QStringLiteral("<") + value + QStringLiteral(">"); };
    struct Case
    {
        const char* text;
        bool numeric;
        int width;
        bool ok;
        const char* condition;
    };
    // A semicolon separates codes and a colon joins the ends of a range. With width 3, the text
    // 1;3:5 is padded to 001, 003 and 005 before quoting. Numbers go into the condition bare, so
    // anything that is not a plain number, such as 2 Or 1=1, makes the whole list fail, and so
    // does a range without its end.
    const Case cases[] = {
        {"", false, 0, true, ""},
        {" ; ", false, 0, true, ""},
        {"01", false, 0, true, "(XM=<01>)"},
        {"01;03:05", false, 0, true, "(XM=<01> Or (XM>=<03> And XM<=<05>))"},
        {"1;3:5", false, 3, true, "(XM=<001> Or (XM>=<003> And XM<=<005>))"},
        {"1;3:5", true, 0, true, "(XM=1 Or (XM>=3 And XM<=5))"},
        {"O'Brien", false, 0, true, "(XM=<O'Brien>)"},
        {"%1:%2", false, 0, true, "((XM>=<%1> And XM<=<%2>))"},
        {"1;2 Or 1=1", true, 0, false, ""},
        {"1:", true, 0, false, ""},
    };
    for (const Case& c : cases) {
        // Starting from a non-empty text shows that the output is cleared for a blank or refused
        // list and does not keep its old value.
        QString condition = QStringLiteral("old");
        EXPECT_EQ(BuildCodeListCondition(QString::fromUtf8(c.text), QStringLiteral("XM"), c.numeric, c.width, mark,
                                         condition),
                  c.ok)
            << c.text;
        EXPECT_EQ(condition, QString::fromUtf8(c.condition)) << c.text;
    }
    // Without a quoter a text code cannot be put into SQL at all; numbers still can.
    QString condition;
    EXPECT_FALSE(BuildCodeListCondition(QStringLiteral("01"), QStringLiteral("XM"), false, 0, {}, condition));
    EXPECT_TRUE(condition.isEmpty());
    EXPECT_TRUE(BuildCodeListCondition(QStringLiteral("7"), QStringLiteral("XM"), true, 0, {}, condition));
    EXPECT_EQ(condition, QStringLiteral("(XM=7)"));
}

TEST(CodeList, SplitsCodeLists)
{
    QStringList codes;
    // Empty parts are skipped but repeats are counted, giving 01, 02, 01. With the leading
    // argument 1 the repeat is dropped too, which leaves two; the list is refilled and not added
    // to.
    EXPECT_EQ(SplitCodeList(QStringLiteral("01;;02;01;"), codes), 3);
    EXPECT_EQ(SplitCodeList(1, QStringLiteral("01;;02;01;"), codes), 2);
    EXPECT_EQ(codes, (QStringList{"01", "02"}));
}

TEST(TypedValue, ValueTypesTable)
{
    struct Case
    {
        const char* value;
        const char* spec;
        int width;
        int decimals;
        bool ok;
    };
    // A width or decimals of -1 sets no limit. Text still being typed has to pass: an empty value,
    // a lone minus, and 9 for the range 100 to 900, which can still grow into 900, while 950 is
    // already too large. STRING followed by characters lists the allowed ones, and STRING NOT the
    // forbidden ones. In GBK a Chinese character takes two bytes, so four of them fill a width of
    // 8 and one more letter is too much.
    const Case cases[] = {
        // numbers
        {"1234.56", "NUMBER", 16, 2, true},   {"1234.567", "NUMBER", 16, 2, false}, {"-12", "NUMBER", 16, 2, true},
        {"-12", "NUMBER 0", 16, 2, false},    {"12.", "NUMBER 0", 16, 0, false},   {"12", "NUMBER 0", 16, 0, true},
        {"12345", "NUMBER", 4, -1, false},    {"", "NUMBER", 4, 2, true},          {"-", "NUMBER", 4, 2, true},
        {"1a", "NUMBER", -1, -1, false},      {"950", "NUMBER 100 900", 3, 0, false}, {"9", "NUMBER 100 900", 3, 0, true},
        {"99", "NUMBER 0 99", 4, 2, true},    {"99.5", "NUMBER 0 99", 4, 2, false}, {"1.5", "DOUBLE", -1, -1, true},
        {"1,000", "NUMBER", -1, -1, false},
        // texts
        {"任意文字", "STRING", -1, -1, true},  {"2024", "STRING DIGIT", 4, -1, true}, {"20241", "STRING DIGIT", 4, -1, false},
        {"2a", "STRING DIGIT", 4, -1, false}, {"a|b", "STRING NOT |[]'\"", 100, -1, false},
        {"a\"b", "STRING NOT |[]'\"", 100, -1, false}, {"a/b", "STRING NOT |[]'\"", 100, -1, true},
        {"12\\3", "STRING 0123456789\\", 15, -1, true}, {"12/3", "STRING 0123456789\\", 15, -1, false},
        {"中文名称", "MDBSTRING", 8, -1, true}, {"中文名称A", "MDBSTRING", 8, -1, false}, // widths count GBK bytes
        {"a'b", "MDBSTRING", 0, -1, false},   {"[x]", "MDBSTRING", -1, -1, false}, {"长长长长长", "MDBSTRING", 0, -1, true},
        {"1001\\01", "CLASSNOSTRING", -1, -1, true}, {"现金", "CLASSNOSTRING", -1, -1, false},
        {"10'01", "CLASSNOSTRING", -1, -1, false},   {"ok", "TIMESTRING", 2, -1, true}, {"long", "TIMESTRING", 2, -1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckTypedValue(QString::fromUtf8(c.value), QString::fromUtf8(c.spec), c.width, c.decimals), c.ok)
            << c.value << " / " << c.spec;
}

TEST(TypedValue, TypingChecksTheTextAsItWouldBecome)
{
    // "12.5" with the caret after "12": typing "3" gives "123.5".
    EXPECT_TRUE(CheckTypedValue(QStringLiteral("3"), QStringLiteral("12.5"), 2, QStringLiteral("NUMBER"), 3, 2));
    // The width limits the digits before the point: 123.5 has three of them, which fit a width of
    // 3 in the check above but not 2 here.
    EXPECT_FALSE(CheckTypedValue(QStringLiteral("3"), QStringLiteral("12.5"), 2, QStringLiteral("NUMBER"), 2, 2));
    // The result would be 1.2.5, with two points.
    EXPECT_FALSE(CheckTypedValue(QStringLiteral("."), QStringLiteral("12.5"), 1, QStringLiteral("NUMBER"), -1, 2));
    // The result would be 12.59, with two decimals where one is allowed.
    EXPECT_FALSE(CheckTypedValue(QStringLiteral("9"), QStringLiteral("12.5"), 4, QStringLiteral("NUMBER"), -1, 1));
    // The character takes two bytes in GBK, so a, b and it make exactly 4.
    EXPECT_TRUE(CheckTypedValue(QStringLiteral("中"), QStringLiteral("ab"), 1, QStringLiteral("MDBSTRING"), 4, -1));
    // Three letters and two bytes make 5, over the width of 4, and the caret lies past the end of
    // the text.
    EXPECT_FALSE(CheckTypedValue(QStringLiteral("中"), QStringLiteral("abc"), 9, QStringLiteral("MDBSTRING"), 4, -1));
}

} // namespace
