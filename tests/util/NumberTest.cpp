// Number texts, rounding, formatting, padding, column names and amounts in words.

#include "KxNumber.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(Number, IsNumberTextWithLimits)
{
    struct Case
    {
        const char* text;
        int intDigits;
        int decimals;
        bool ok;
    };
    // A limit of -1 is no limit. The sign does not count as a digit, so "-1234" fits four, but a
    // leading zero does, so "0.123456" fails with no integer digits allowed and ".123456" passes.
    // With no decimals allowed even a bare point is refused. The empty text, "-" and "." pass, so
    // a true result does not promise a value.
    const Case cases[] = {
        {"", -1, -1, true},     {"-", -1, -1, true},      {".", -1, -1, true},     {"123", -1, -1, true},
        {"-12.50", -1, -1, true}, {"1.2.3", -1, -1, false}, {"1-2", -1, -1, false}, {"+1", -1, -1, false},
        {" 1", -1, -1, false},  {"1,000", -1, -1, false}, {"１２", -1, -1, false}, {"1e5", -1, -1, false},
        {"12345", 4, -1, false}, {"1234.5", 4, 1, true},   {"1234.56", 4, 1, false}, {"-1234", 4, 0, true},
        {"12.", 4, 0, false},    {"0.123456", 0, 6, false}, {".123456", 0, 6, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsNumberText(QString::fromUtf8(c.text), c.intDigits, c.decimals), c.ok)
            << c.text << " " << c.intDigits << " " << c.decimals;
}

TEST(Number, TextToNumbersTrimBlanksAndRefuseNonNumbers)
{
    struct Case
    {
        const char* text;
        int asInt;
        double asDouble;
    };
    // The integer reading cuts decimals off towards zero, 12.9 to 12 and -0.5 to 0, and stops at
    // the int limits when the number is too large. The lowest int is written as a subtraction
    // because 2147483648 itself does not fit an int literal.
    const Case cases[] = {
        {"42", 42, 42},       {" \t-7\r\n", -7, -7}, {"12.9", 12, 12.9},   {"-0.5", 0, -0.5},
        {".5", 0, 0.5},       {"12.", 12, 12},       {"-", 0, 0},          {"abc", 0, 0},
        {"1,234", 0, 0},      {"00123", 123, 123},   {"99999999999", 2147483647, 99999999999.0},
        {"-99999999999", -2147483647 - 1, -99999999999.0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TextToInt(QString::fromUtf8(c.text)), c.asInt) << c.text;
        EXPECT_DOUBLE_EQ(TextToDouble(QString::fromUtf8(c.text)), c.asDouble) << c.text;
    }
    // A blank text gives the value asked for; a text that is not a number still gives 0.
    EXPECT_EQ(TextToInt(QStringLiteral("  \n"), 5), 5);
    EXPECT_EQ(TextToInt(QString(), -1), -1);
    EXPECT_EQ(TextToInt(QStringLiteral("x"), 5), 0);
    // Needs a long of 64 bits: the value is far above 2147483647, where the int reading stops.
    EXPECT_EQ(TextToLong(QStringLiteral("99999999999")), 99999999999L);
    EXPECT_EQ(TextToLong(QString(), 3L), 3L);
    EXPECT_DOUBLE_EQ(TextToDouble(QStringLiteral("  ")), 0);
}

// A text of plain digits is read directly; it must read as the same digits among blanks,
// which take the general reading, do.
TEST(Number, PlainDigitsReadAsTheTrimmedReadingDoes)
{
    // The lengths lie around nine digits, the longest run whose values all fit an int. Ten digits
    // may fit (2147483647) or not (2147483648), and leading zeros make a text long without making
    // its value large.
    const char* texts[] = {"0", "7", "09", "000000000", "123456789", "999999999", "1234567890", "2147483647",
                           "2147483648", "99999999999", "0000000000012"};
    for (const char* text : texts) {
        const QString plain = QString::fromUtf8(text);
        const QString padded = QStringLiteral(" ") + plain + QStringLiteral("\t");
        EXPECT_EQ(TextToInt(plain), TextToInt(padded)) << text;
        EXPECT_EQ(TextToLong(plain), TextToLong(padded)) << text;
    }
    // The loop shows only that both readings agree, which they would also do if both were wrong,
    // so these lines fix the values themselves.
    EXPECT_EQ(TextToInt(QStringLiteral("999999999")), 999999999);
    EXPECT_EQ(TextToInt(QStringLiteral("2147483648")), 2147483647);
    // Digits of other scripts are no number.
    EXPECT_EQ(TextToInt(QStringLiteral("１２")), 0);
    // U+0663 is the Arabic-Indic digit three. QChar::isDigit accepts it, so a check by that class
    // instead of by '0' to '9' would let it through.
    EXPECT_EQ(TextToInt(QString::fromUtf16(u"\u0663")), 0);
}

// Amounts read exactly as the locale-free reading of their plain form reads them, to the last bit,
// short texts and long ones alike.
TEST(Number, TextToDoubleReadsEveryAmountToTheNearestDouble)
{
    // Completes the short forms before Qt reads them. The sign comes off first so that a zero can
    // go between it and the point: "-.5" becomes ".5", "0.5" and then "-0.5". The point is added
    // before the check for a trailing one, so "-0" passes through "0." to "-0.0".
    const auto plainReading = [](const QString& t) {
        const bool negative = t.startsWith(u'-');
        QString body = negative ? t.mid(1) : t;
        if (!body.contains(u'.'))
            body += u'.';
        if (body.startsWith(u'.'))
            body.prepend(u'0');
        if (body.endsWith(u'.'))
            body += u'0';
        return (negative ? QStringLiteral("-") : QString()) + body;
    };
    // 9007199254740993 is 2^53 + 1, halfway between two doubles, so it tests the choice on a tie.
    // The long text beginning 0.1000 is the exact value of the double 0.1. The runs of nines and
    // sevens have more digits than a 64-bit integer holds.
    QStringList texts = {"0.1", "-0.1", "0.3", "-.5", "12.", "-0", "0.000001", "999999999.999999", "1234567.891",
                         "00012.500", "-123456789012345678.123456789", "9007199254740993",
                         "0.1000000000000000055511151231257827021181583404541015625",
                         QString(39, u'9') + u'.', QString(41, u'7') + QStringLiteral(".5")};
    for (int i = 0; i < 2000; ++i) {
        // Fixed factors scatter the amounts but give the same ones on each run. The cast comes
        // first so that the products are 64-bit: for i = 1 cents is 829348951, and a few steps
        // later it would overflow an int.
        const qint64 cents = (qint64(i) * 7919 * 104729) % 100000000000LL;
        // Two texts a pass: for i = 1 they are "8293489.51" and "-829348951.1". The cents are
        // padded to two digits, since 5 cents would otherwise read as .5 instead of .05.
        texts << QString::number(cents / 100) + u'.' + QString::number(cents % 100).rightJustified(2, u'0')
              << u'-' + QString::number(cents) + u'.' + QString::number(i % 1000);
    }
    for (const QString& t : texts) {
        const double expected = plainReading(t).toDouble();
        EXPECT_EQ(TextToDouble(t), expected) << t.toStdString();
        // -0.0 equals 0.0 in the comparison above, so a lost sign on "-0" shows only in the sign
        // bit.
        EXPECT_EQ(std::signbit(TextToDouble(t)), std::signbit(expected)) << t.toStdString();
    }
}

// Halves go away from zero on the decimal value the amount is written as, whatever its binary
// value (1.005 and 5000000.005 lie just below their halves in binary).
TEST(Number, RoundingGoesHalfAwayFromZero)
{
    struct Case
    {
        double value;
        int decimals;
        double rounded;
    };
    // The comparison is exact, so the result must be the very double that the decimal literal
    // gives. 0.125 and 1048576.125 are true halves in binary, while 2.675 is stored slightly below
    // its half and must still go up. 1.0049 guards the other side: a correction too generous would
    // lift it to 1.01. 1e300 and a negative count of decimals leave the value as it is.
    const Case cases[] = {
        {2.675, 2, 2.68},
        {-2.675, 2, -2.68},
        {1.005, 2, 1.01},
        {-1.005, 2, -1.01},
        {10.075, 2, 10.08},
        {0.125, 2, 0.13},
        {-0.125, 2, -0.13},
        {1048576.125, 2, 1048576.13},
        {5000000.005, 2, 5000000.01},
        {-5000000.005, 2, -5000000.01},
        {70368744177.665, 2, 70368744177.67},
        {0.145, 2, 0.15},
        {1.0049, 2, 1.0},
        {99.995, 2, 100.0},
        {-99.995, 2, -100.0},
        {1.2345675, 6, 1.234568},
        {2.5, 0, 3},
        {-2.5, 0, -3},
        {1234.5678, 3, 1234.568},
        {0.0, 2, 0},
        {1e300, 2, 1e300},
        {1.23456, -1, 1.23456},
    };
    // Seventeen digits tell any two doubles apart, so a failure shows which value was really
    // rounded.
    for (const Case& c : cases)
        EXPECT_EQ(RoundDouble(c.value, c.decimals), c.rounded) << QString::number(c.value, 'g', 17).toStdString() << " "
                                                               << c.decimals;
}

TEST(Number, ZeroAndEqualityTolerances)
{
    EXPECT_EQ(CompareToZero(0), 0);
    EXPECT_EQ(CompareToZero(1e-7), 0);
    EXPECT_EQ(CompareToZero(-1e-7), 0);
    EXPECT_EQ(CompareToZero(2e-7), 1);
    EXPECT_EQ(CompareToZero(-2e-7), -1);
    // The two tolerances differ: amounts 0.0000009 apart count as equal here, though CompareToZero
    // already tells 0.0000002 from zero.
    EXPECT_TRUE(IsAmountEqual(100.0, 100.0000009));
    EXPECT_FALSE(IsAmountEqual(100.0, 100.000002));
    EXPECT_EQ(MaxOf(3, -4), 3);
    EXPECT_EQ(MinOf(3, -4), -4);
    EXPECT_DOUBLE_EQ(MinDouble(0.1, 0.2), 0.1);
}

TEST(Number, DoubleToTextIsPlain)
{
    struct Case
    {
        double value;
        const char* text;
    };
    // 0.1 + 0.2 is a little above 0.3 in binary, and the six places hide it. -0.0000001 rounds to
    // a zero that must not keep its minus sign.
    const Case cases[] = {
        {0, "0"},          {-0.0, "0"},        {1, "1"},         {-12.5, "-12.5"},         {0.1 + 0.2, "0.3"},
        {1234567.891, "1234567.891"}, {1.23456789, "1.234568"}, {-0.0000001, "0"}, {100000000.05, "100000000.05"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DoubleToText(c.value), QString::fromUtf8(c.text)) << c.value;
    EXPECT_EQ(IntToText(-120), QStringLiteral("-120"));

    // The text is that of the value rounded to six places and written with six, trimmed, on
    // both sides of the range written in one step, at halves and at cents sums.
    const auto reference = [](double v) {
        QString s = QString::asprintf("%.6f", RoundDouble(v, 6));
        while (s.endsWith(u'0'))
            s.chop(1);
        if (s.endsWith(u'.'))
            s.chop(1);
        return s == QStringLiteral("-0") ? QStringLiteral("0") : s;
    };
    // Tiny halves on both sides of zero, then values just below, at and above 1e9 and its
    // negative.
    QList<double> values{0.0000005, -0.0000005, 0.0000015, 2.675, -2.675, 999999999.9999995, 999999999.999999,
                         1e9, -1e9, 1e9 + 0.25, 123456789012.5, 1e-12, -1e-12};
    double cents = 0;
    for (int i = 0; i < 20000; ++i) {
        // Adds between -1.00 and 0.99 a step, so the sum gathers the binary error that long
        // columns of cents have. A third of it gives endless decimals, and the product with
        // 1000.0007 reaches larger values of the opposite sign.
        cents += 0.01 * ((i * 7919) % 200 - 100);
        values << cents << cents / 3 << -cents * 1000.0007;
    }
    // ASSERT stops at the first difference; with some 60,000 values EXPECT could flood the log.
    for (double v : std::as_const(values))
        ASSERT_EQ(DoubleToText(v), reference(v)) << v;
}

TEST(Number, FormatNumberTable)
{
    struct Case
    {
        double value;
        int width, minDec, maxDec;
        bool blankZero;
        const char* unit;
        const char* text;
    };
    // Decimals run up to the maximum, but zeros past the minimum are dropped: 2.5005 with 2 to 6
    // stays as it is, and 2.5 with 0 to 6 gives "2.5". A width of 0 sets no width. A text too long
    // for its width becomes asterisks, as "1,234,567" does in six places, so that no cut number is
    // taken for a real one. Blanks around the unit are trimmed, and a blanked zero loses its unit
    // too.
    const Case cases[] = {
        {1234.5, 0, 2, 2, false, "", "1,234.50"},
        {1234.5, 0, 2, 2, false, " ￥ ", "￥1,234.50"},
        {-1234567.891, 0, 0, 2, false, "", "-1,234,567.89"},
        {2.5005, 0, 2, 6, false, "", "2.5005"},
        {2.5, 0, 0, 6, false, "", "2.5"},
        {3, 0, 0, 6, false, "", "3"},
        {0, 0, 2, 2, false, "", "0.00"},
        {0, 0, 0, 2, false, "", "0"},
        {0, 0, 2, 2, true, "￥", ""},
        {0.00000005, 0, 2, 2, true, "", ""},
        {-0.004, 0, 2, 2, false, "", "0.00"}, // rounds to zero: no sign
        {999.999, 0, 0, 2, false, "", "1,000"},
        {123, 6, 0, 0, false, "", "   123"},
        {1234567, 6, 0, 0, false, "", "******"},
        {12, 5, 0, 0, false, "￥", " ￥12"}, // the unit counts two bytes
        {1.5, 0, -1, 0, false, "", "2"},
        {123.456, 0, 3, 1, false, "", "123.456"}, // a maximum below the minimum rises to it
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatNumber(c.value, c.width, c.minDec, c.maxDec, c.blankZero, QString::fromUtf8(c.unit)),
                  QString::fromUtf8(c.text))
            << c.value;
    EXPECT_EQ(FormatIntNumber(1234567), QStringLiteral("1,234,567"));
    EXPECT_EQ(FormatIntNumber(0, 0, true), QString());
}

TEST(Number, PaddingCodesAndSteppingNumbers)
{
    EXPECT_EQ(ZeroPadInt(12, 5), QStringLiteral("00012"));
    EXPECT_EQ(ZeroPadInt(0, 3), QStringLiteral("000"));
    // Too many digits lose the leading ones, so a narrow width can make different numbers look
    // alike. A width of 0 neither pads nor cuts, and the minus sign stands outside the width.
    EXPECT_EQ(ZeroPadInt(123456, 3), QStringLiteral("456"));
    EXPECT_EQ(ZeroPadInt(7, 0), QStringLiteral("7"));
    EXPECT_EQ(ZeroPadInt(-7, 3), QStringLiteral("-007"));

    QString text;
    EXPECT_TRUE(FormatIntFixedWidth(42, text, 4, false));
    EXPECT_EQ(text, QStringLiteral("0042"));
    // The last argument says whether a zero is written. Without it the text must come back empty,
    // not with the "0042" of the call before.
    EXPECT_TRUE(FormatIntFixedWidth(0, text, 4, false));
    EXPECT_EQ(text, QString());
    EXPECT_TRUE(FormatIntFixedWidth(0, text, 2, true));
    EXPECT_EQ(text, QStringLiteral("00"));
    // A false result still changes the text: the last three digits remain and the sign is gone.
    EXPECT_FALSE(FormatIntFixedWidth(-12345, text, 3, false));
    EXPECT_EQ(text, QStringLiteral("345"));

    struct PadCase
    {
        const char* in;
        int width;
        bool ok;
        const char* out;
    };
    // False does not mean untouched: "123" is cut to "23", and "0" and "abc" become empty, while
    // "-5" stays. A caller that wants its old text after a failure must keep a copy.
    const PadCase pads[] = {
        {"12", 5, true, "00012"}, {"3", 2, true, "03"},   {"99", 2, true, "99"}, {"123", 2, false, "23"},
        {"0", 3, false, ""},      {"abc", 3, false, ""},  {"-5", 3, false, "-5"}, {" 7x", 3, true, "007"},
    };
    for (const PadCase& c : pads) {
        QString s = QString::fromUtf8(c.in);
        EXPECT_EQ(PadNumberText(s, c.width), c.ok) << c.in;
        EXPECT_EQ(s, QString::fromUtf8(c.out)) << c.in;
        EXPECT_EQ(PadNumberTextCopy(QString::fromUtf8(c.in), c.width), QString::fromUtf8(c.out)) << c.in;
    }

    struct StepCase
    {
        const char* in;
        int step;
        bool ok;
        const char* out;
    };
    // Only the digits at the end step, and their count stays fixed, so codes keep their length.
    // "2024-0199" steps its last four digits and leaves the year alone. When the carry or borrow
    // would need another digit, as with "A999" or "A000", the result is false and the text stays
    // as it was.
    const StepCase steps[] = {
        {"A009", 1, true, "A010"},  {"A999", 1, false, "A999"}, {"A010", -1, true, "A009"},
        {"A000", -1, false, "A000"}, {"ABC", 1, false, "ABC"},   {"", 1, false, ""},
        {"2024-0199", 1, true, "2024-0200"}, {"9", 1, false, "9"}, {"00000000000000000000009", 1, true, "00000000000000000000010"},
    };
    for (const StepCase& c : steps) {
        QString s = QString::fromUtf8(c.in);
        EXPECT_EQ(StepTrailingNumber(s, c.step), c.ok) << c.in;
        EXPECT_EQ(s, QString::fromUtf8(c.out)) << c.in;
    }
    // Digits are read one by one without place words, as years are.
    EXPECT_EQ(NumberToChineseDigits(2004), QStringLiteral("二○○四"));
    EXPECT_EQ(NumberToChineseDigits(0), QStringLiteral("○"));
    EXPECT_EQ(NumberToChineseDigits(-15), QStringLiteral("负一五"));
}

TEST(Number, ColumnNamesAndPatterns)
{
    // There is no letter for zero, so this is not plain base 26: after Z comes AA. The 26 single
    // letters take 0 to 25 and the 676 pairs take 26 to 701, so 702 is the first name of three
    // letters.
    const std::pair<int, const char*> names[] = {{0, "A"}, {25, "Z"}, {26, "AA"}, {51, "AZ"}, {52, "BA"}, {701, "ZZ"}, {702, "AAA"}};
    for (const auto& [index, name] : names) {
        EXPECT_EQ(GetColumnName(index), QString::fromUtf8(name));
        EXPECT_EQ(GetColumnLetters(index), QString::fromUtf8(name));
        EXPECT_EQ(GetColumnIndex(QString::fromUtf8(name)), index);
        EXPECT_EQ(GetColumnIndex(QString::fromUtf8(name).toLower()), index);
    }
    EXPECT_EQ(GetColumnName(-1), QString());
    EXPECT_EQ(GetColumnIndex(QString()), -1);
    EXPECT_EQ(GetColumnIndex(QStringLiteral("A1")), -1);
    // Ten letters stand for a number far beyond an int; the answer must be -1, not a wrapped
    // index.
    EXPECT_EQ(GetColumnIndex(QStringLiteral("ZZZZZZZZZZ")), -1);
    EXPECT_EQ(GetThousandsPattern(0), QStringLiteral("#,##0"));
    EXPECT_EQ(GetThousandsPattern(2), QStringLiteral("#,##0.00"));
    EXPECT_EQ(GetBalanceDirectionText(1), QStringLiteral("借"));
    EXPECT_EQ(GetBalanceDirectionText(-1), QStringLiteral("贷"));
    EXPECT_EQ(GetBalanceDirectionText(0), QStringLiteral("平"));
}

// Digits are read in groups of four under 万 and 亿, and a gap of zeros inside the number gives a
// single 零: 1005 is 壹仟零伍, and 100010000 is 壹亿零壹万. Zeros at the end of a group give none, so 107000
// is 壹拾万柒仟. A group that is empty leaves out its unit, as 万 is missing from 100000000.
TEST(Number, AmountInWordsFollowsTheChequeRules)
{
    struct Case
    {
        double amount;
        const char* words;
    };
    // The amount is rounded to cents before it is worded: 0.995 becomes one yuan, and -0.004
    // becomes a zero without 负. 整 closes a text that has no 分, so 0.5 ends in 整 and 0.05 does not.
    // Missing 角 between 元 and 分 are marked by 零, as in 16409.02, but below one yuan 0.05 is just
    // 伍分.
    const Case cases[] = {
        {0, "零元整"},
        {0.001, "零元整"},
        {-0.004, "零元整"},
        {0.05, "伍分"},
        {0.5, "伍角整"},
        {0.56, "伍角陆分"},
        {1, "壹元整"},
        {10, "壹拾元整"},
        {15, "壹拾伍元整"},
        {100, "壹佰元整"},
        {105, "壹佰零伍元整"},
        {1005, "壹仟零伍元整"},
        {1010, "壹仟零壹拾元整"},
        {1680.32, "壹仟陆佰捌拾元叁角贰分"},
        {16409.02, "壹万陆仟肆佰零玖元零贰分"},
        {325.04, "叁佰贰拾伍元零肆分"},
        {100000, "壹拾万元整"},
        {107000.53, "壹拾万柒仟元伍角叁分"},
        {1000100, "壹佰万零壹佰元整"},
        {10010000, "壹仟零壹万元整"},
        {100000000, "壹亿元整"},
        {100000000.05, "壹亿元零伍分"},
        {100010000, "壹亿零壹万元整"},
        {110000000, "壹亿壹仟万元整"},
        {1234567890.12, "壹拾贰亿叁仟肆佰伍拾陆万柒仟捌佰玖拾元壹角贰分"},
        {1000000000000.0, "壹万亿元整"},
        {-1234.5, "负壹仟贰佰叁拾肆元伍角整"},
        {-0.01, "负壹分"},
        {2.675, "贰元陆角捌分"},
        {0.995, "壹元整"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetAmountInWords(c.amount), QString::fromUtf8(c.words)) << c.amount;
}

} // namespace
