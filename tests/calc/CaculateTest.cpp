// The expression calculator: grammar, types, built-in functions, errors, comments and
// passes, argument handling and the hooks that subclasses use.

#include "Caculate.h"
#include "KxClock.h"

#include <gtest/gtest.h>

#include <QMap>

namespace {

// In the tables type 4 goes with number results and 5 with texts. The result is compared as text,
// so its exact formatting is part of what is tested.
struct Expect
{
    const char* expression;
    const char* result;
    int type;
};

// One calculator runs through the whole table, so anything left over from one formula would
// disturb the next. The checks are EXPECT, which lets the remaining rows run after a failure.
void CheckTable(CCaculate& calc, std::initializer_list<Expect> cases)
{
    for (const Expect& c : cases) {
        QString result;
        int type = 0;
        const bool ok = calc.Calculate(QString::fromUtf8(c.expression), result, type);
        // Fetched before the checks so that a formula that fails unexpectedly shows the
        // calculator's own message.
        QString error;
        calc.GetErrorText(error);
        EXPECT_TRUE(ok) << c.expression << ": " << error.toStdString();
        EXPECT_EQ(result, QString::fromUtf8(c.result)) << c.expression;
        EXPECT_EQ(type, c.type) << c.expression;
    }
}

struct ExpectError
{
    const char* expression;
    int error;
};

void CheckErrors(CCaculate& calc, std::initializer_list<ExpectError> cases)
{
    for (const ExpectError& c : cases) {
        // Filled beforehand to prove that a failing Calculate empties the result; a caller must
        // not be left with an old value.
        QString result = QStringLiteral("stale");
        int type = 0;
        EXPECT_FALSE(calc.Calculate(QString::fromUtf8(c.expression), result, type)) << c.expression;
        EXPECT_EQ(calc.GetError(), c.error) << c.expression;
        EXPECT_TRUE(result.isEmpty()) << c.expression;
    }
}

TEST(Caculate, ArithmeticPrecedenceAndTypes)
{
    CCaculate calc;
    // A few rows fix less obvious rules. A number is shown with six decimals but carried on in
    // full, so 1/3 prints 0.333333 while 1/3*3 is 1. The equality of 0.1+0.2 and 0.3 holds, so
    // comparison has to tolerate binary rounding. The colon binds more weakly than arithmetic:
    // 3*1+1:3*2 works out both sides and joins them as 4:6. Codes such as 0101 keep their leading
    // zeros.
    CheckTable(calc, {
        {"1+2*3", "7", 4},
        {"(1+2)*3", "9", 4},
        {"10-4-3", "3", 4},
        {"2*3/4", "1.5", 4},
        {"-2*-3", "6", 4},
        {"+5", "5", 4},
        {"7%3", "1", 4},
        {"1/3", "0.333333", 4},
        {"1/3*3", "1", 4},             // no rounding between steps
        {"0.1+0.2=0.3", "1", 4},
        {"007", "007", 4},              // a literal keeps its text
        {" 1 +\t2\r\n", "3", 4},
        {"\"abc\"", "abc", 5},
        {"\"a\"\"b\"", "a\"b", 5},      // doubled quote inside a text
        {"\"a\"+\"b\"", "ab", 5},
        {"\"A\"+3", "A3", 5},           // a text on either side joins
        {"\"12\"+1", "121", 5},
        {"\"12\"*2", "24", 4},          // other operators read the number in a text
        {"\"\"-1", "-1", 4},            // a blank text reads as 0
        {"A1", "A1", 5},                // a bare word is its own text
        {"A1:B2", "A1:B2", 5},
        {"1:3", "1:3", 5},
        {"3*1+1:3*2", "4:6", 5},
        {"0101;0102", "0101;0102", 5},
        {"1001\\01", "1001\\01", 5},
        {"中文", "中文", 5},
    });
}

TEST(Caculate, ComparisonsAndLogic)
{
    CCaculate calc;
    // Two texts are compared character by character, so "9" is not below "10" because 9 sorts
    // after 1. With a number on one side the text is read as a number, making "01"=1 true; a text
    // that is no number is just unequal, not an error. Comparisons bind tighter than &&, and &&
    // tighter than ||.
    CheckTable(calc, {
        {"1<2", "1", 4},
        {"2<=2", "1", 4},
        {"3>4", "0", 4},
        {"3<>3", "0", 4},
        {"3!=4", "1", 4},
        {"2==2", "1", 4},
        {"\"12\"<10", "0", 4},          // a number on one side: numeric
        {"\"9\"<\"10\"", "0", 4},       // two texts compare as texts
        {"\"abc\"=\"abc\"", "1", 4},
        {"\"01\"=1", "1", 4},
        {"\"a\"=1", "0", 4},
        {"1<2 && 2<3", "1", 4},
        {"1<2 && 3<2", "0", 4},
        {"0 || 5", "1", 4},
        {"0 || 0", "0", 4},
        {"1 || 1/0", "1", 4},           // the side that cannot count is not evaluated
        {"0 && 1/0", "0", 4},
        {"1+1=2 && \"x\"=\"x\" || 0", "1", 4},
    });
}

TEST(Caculate, BuiltInFunctions)
{
    // today() reads the clock, so its row needs a fixed date.
    KxClock::Scoped fixed(QDateTime(QDate(2024, 3, 15), QTime(10, 0)));
    CCaculate calc;
    // Lengths and positions count GBK bytes, two for a Chinese character, with positions starting
    // at 1: mid("a中b文",2,3) takes bytes 2 to 4, which are 中b. left(...,3) would split the second
    // character and drops it. Halves round away from zero, so round(-2.5) is -3, while int goes
    // down to -2. str(1.005,2) gives 1.01 although the stored double lies slightly below 1.005.
    // days is the plain difference, 31+29 = 60, and a reversed pair gives -1 rather than a
    // negative count.
    CheckTable(calc, {
        {"iif(1>0,\"yes\",\"no\")", "yes", 5},
        {"iif(0,1/0,2)", "2", 4},       // only the branch taken is evaluated
        {"IIF(1,2,3)", "2", 4},         // names without regard to case
        {"len(\"中文a\")", "5", 4},      // GBK bytes
        {"left(\"中文a\",3)", "中", 5},   // never half a character
        {"left(\"abc\",-1)", "", 5},
        {"right(\"中文a\",3)", "文a", 5},
        {"right(num(11),2)", "一", 5},
        {"mid(\"a中b文\",2,3)", "中b", 5},
        {"mid(\"abcdef\",3)", "cdef", 5},
        {"trim(\"  a b \")", "a b", 5},
        {"ltrim(\" a \")", "a ", 5},
        {"rtrim(\" a \")", " a", 5},
        {"str(3*2)", "6", 5},
        {"str(2.5,2)", "2.50", 5},
        {"str(1.005,2)", "1.01", 5},
        {"val(\" 12.5 \")+1", "13.5", 4},
        {"val(\"abc\")", "0", 4},
        {"num(2024)", "二○二四", 5},
        {"abs(-3)", "3", 4},
        {"int(-1.5)", "-2", 4},
        {"round(2.345,2)", "2.35", 4},
        {"round(-2.5)", "-3", 4},
        {"max(3,9,-1)", "9", 4},
        {"min(3,9,-1)", "-1", 4},
        {"sqrt(16)", "4", 4},
        {"power(2,10)", "1024", 4},
        {"today()", "20240315", 5},
        {"year(\"20240315\")+month(\"202403\")+day(20240315)", "2042", 4},
        {"days(\"20240101\",\"20240301\")", "60", 4},
        {"days(\"20240101\",\"20240301\",1)", "60", 4},
        {"days(\"20240301\",\"20240101\")", "-1", 4},
        {"changeday(\"20241231\")", "2024年12月31日", 5},
        {"changeday(\"20241231\",\".\")", "2024.12.31", 5},
        {"iif(12<10,num(12),iif(12=10,\"十\",\"十\"+right(num(12),2)))", "十二", 5},
    });
}

TEST(Caculate, CaseIfSumsTaxBracketsAndCaseOnePicksOne)
{
    // The payroll tax formula: the tax base, -10000000 and the bracket starts, then 0 and the
    // rates of the brackets.
    const char* brackets = "-10000000,5000,8000,17000,0,0.03,0.1,0.2";
    struct Case
    {
        double income;
        const char* tax;
        const char* rate;
    };
    // caseif adds up, for each bracket reached, the part of the income inside it times its rate:
    // 10000 gives 3000*0.03 + 2000*0.1 = 290. caseone returns the rate of the highest start that
    // lies strictly below the income, hence 0.03 and not 0.1 at exactly 8000. The very low first
    // start with rate 0 makes sure that small incomes fall into a bracket too.
    const Case cases[] = {
        {4000, "0.000000", "0.000000"},
        {5000, "0.000000", "0.000000"},     // exactly at a start: nothing above it
        {6000, "30.000000", "0.030000"},
        {8000, "90.000000", "0.030000"},
        {10000, "290.000000", "0.100000"},
        {20000, "1590.000000", "0.200000"}, // 3000*3% + 9000*10% + 3000*20%
    };
    CCaculate calc;
    for (const Case& c : cases) {
        QString result;
        int type = 0;
        const QString income = QString::number(c.income);
        // The income, four starts and four rates make nine arguments. The starts and rates must
        // pair up, so a valid count is odd.
        ASSERT_TRUE(calc.Calculate(QStringLiteral("caseif(%1,%2)").arg(income, QLatin1String(brackets)), result, type));
        // Both functions give six decimals, unlike ordinary arithmetic, which prints 90 without
        // any. A formula that joins the result to a text would show them.
        EXPECT_EQ(result, QLatin1String(c.tax)) << c.income;
        EXPECT_EQ(type, KX_TYPE_NUMBER);
        ASSERT_TRUE(calc.Calculate(QStringLiteral("caseone(%1,%2)").arg(income, QLatin1String(brackets)), result, type));
        EXPECT_EQ(result, QLatin1String(c.rate)) << c.income;
    }
    // An even argument count, or too few, is the argument-count error.
    CheckErrors(calc, {{"caseif(1,2,3,4)", KXCALC_TOO_FEW_ARGUMENTS}, {"caseone(1)", KXCALC_TOO_FEW_ARGUMENTS}});
}

TEST(Caculate, ErrorsHaveTheirNumbersAndTexts)
{
    CCaculate calc;
    // Unclosed, surplus and mismatched brackets share one error, but a matched pair with nothing
    // inside is a syntax error. year("2024") is refused because the date functions want at least a
    // month with the year, while month("202403") in the function table passes. sqrt(-1) and
    // power(-8,0.5) have no real result and count as bad arguments.
    CheckErrors(calc, {
        {"1+", KXCALC_SYNTAX},
        {"1 2", KXCALC_SYNTAX},
        {"*3", KXCALC_SYNTAX},
        {"()", KXCALC_SYNTAX},
        {"1 & 2", KXCALC_SYNTAX},
        {"(1+2", KXCALC_BRACKETS},
        {"1+2)", KXCALC_BRACKETS},
        {"len(\"a\"", KXCALC_BRACKETS},
        {"(1]", KXCALC_BRACKETS},
        {"1/0", KXCALC_DIVIDE_BY_ZERO},
        {"5%0", KXCALC_DIVIDE_BY_ZERO},
        {"1e", KXCALC_SYNTAX},
        {"#x", KXCALC_BAD_VARIABLE},
        {"nosuch(1)", KXCALC_BAD_FUNCTION},
        {"len()", KXCALC_TOO_FEW_ARGUMENTS},
        {"len(1,2)", KXCALC_TOO_MANY_ARGUMENTS},
        {"iif(1,2)", KXCALC_TOO_FEW_ARGUMENTS},
        {"\"abc", KXCALC_QUOTES},
        {"len(\"abc)", KXCALC_QUOTES},
        {"\"a\"*2", KXCALC_TYPE_MISMATCH},
        {"-\"a\"", KXCALC_TYPE_MISMATCH},
        {"\"a\" && 1", KXCALC_TYPE_MISMATCH},
        {"sqrt(-1)", KXCALC_BAD_ARGUMENT},
        {"power(-8,0.5)", KXCALC_BAD_ARGUMENT},
        {"year(\"2024\")", KXCALC_BAD_ARGUMENT},
    });

    struct Text
    {
        const char* expression;
        const char* text;
    };
    // Where a variable or function is to blame its name comes first, followed by a full-width
    // colon; otherwise the message stands alone.
    const Text texts[] = {
        {"#abc", "#abc：变量名出错！"},
        {"len()", "len：函数参数数目过少！"},
        {"left(1,2,3)", "left：函数参数数目过多！"},
        {"\"x", "引号不配对！"},
        {"\"x\"-1", "数据类型不匹配！"},
        {"nosuch()", "nosuch：函数名出错！"},
    };
    for (const Text& t : texts) {
        QString result;
        int type = 0;
        // Stops the test if a formula succeeds, because there would be no message to compare.
        ASSERT_FALSE(calc.Calculate(QString::fromUtf8(t.expression), result, type));
        QString text;
        calc.GetErrorText(text);
        EXPECT_EQ(text, QString::fromUtf8(t.text)) << t.expression;
    }
    // The position points at the offending token.
    QString result;
    int type = 0;
    int position = -1;
    calc.Calculate(QStringLiteral("1+2+#bad"), result, type);
    // The second argument is optional and receives the position, counted from 0: in 1+2+#bad the #
    // is at 4. The result string is reused here to take the message.
    calc.GetErrorText(result, &position);
    EXPECT_EQ(position, 4);
    // Every number has a text; an unknown number has none.
    for (int error : {-1, -2, -3, -4, -5, -6, -7, -8, -9, -10, -11, -12, -13, -14, -200, -201, -203, -206, -207})
        EXPECT_FALSE(CCaculate::ErrorMessage(error).isEmpty()) << error;
    // An unknown number gives an empty text, which lets a caller recognise it and choose wording
    // of its own.
    EXPECT_EQ(CCaculate::ErrorMessage(-999), QString());
    EXPECT_EQ(CCaculate::ErrorMessage(-206), QStringLiteral("打开数据库失败！"));
}

TEST(Caculate, HostileInputFailsWithItsErrorNotACrash)
{
    CCaculate calc;
    // Brackets, signs and function calls nest in different ways, so each needs its own check that
    // the depth limit stops it before the stack runs out.
    const QString deep = QString(5000, u'(') + QLatin1Char('1') + QString(5000, u')');
    const QString signs = QString(100000, u'-') + QLatin1Char('1');
    // Builds 500 nested calls by replacing each x with the opening of an abs call, followed by as
    // many closing brackets.
    const QString calls = QString(500, u'x').replace(u'x', QStringLiteral("abs(")) + QLatin1Char('1') + QString(500, u')');
    // A literal of 400 digits is beyond the largest double, about 1.8e308, so reading the number
    // must fail before any operator is applied.
    QString huge(400, u'9');
    QString result;
    int type = 0;
    EXPECT_FALSE(calc.Calculate(deep, result, type));
    EXPECT_EQ(calc.GetError(), KXCALC_TOO_DEEP);
    EXPECT_FALSE(calc.Calculate(signs, result, type));
    EXPECT_EQ(calc.GetError(), KXCALC_TOO_DEEP);
    EXPECT_FALSE(calc.Calculate(calls, result, type));
    EXPECT_EQ(calc.GetError(), KXCALC_TOO_DEEP);
    EXPECT_FALSE(calc.Calculate(huge, result, type));
    EXPECT_EQ(calc.GetError(), KXCALC_OVERFLOW);
    // It is enough here that the formula fails; which error it gives is left open.
    EXPECT_FALSE(calc.Calculate(QStringLiteral("1e308*10"), result, type));
    // The first row multiplies sixteen factors of about 1e20, roughly 1e320 in all: each factor
    // fits a double and only the product overflows. The last row asks for a length beyond 32 bits,
    // which must be refused and not cut down to some smaller number.
    CheckErrors(calc, {
        {"99999999999999999999*99999999999999999999*99999999999999999999*99999999999999999999"
         "*99999999999999999999*99999999999999999999*99999999999999999999*99999999999999999999"
         "*99999999999999999999*99999999999999999999*99999999999999999999*99999999999999999999"
         "*99999999999999999999*99999999999999999999*99999999999999999999*99999999999999999999",
         KXCALC_OVERFLOW},
        {"power(10,400)", KXCALC_OVERFLOW},
        {"str(1,99)", KXCALC_BAD_ARGUMENT},
        {"left(\"a\",99999999999)", KXCALC_BAD_ARGUMENT},
    });
    // A long flat expression is no problem.
    QString sum = QStringLiteral("0");
    for (int i = 0; i < 20000; ++i)
        sum += QStringLiteral("+1");
    // The 20000 additions all stand at one level, so they must not count towards the depth limit,
    // however many there are.
    ASSERT_TRUE(calc.Calculate(sum, result, type));
    EXPECT_EQ(result, QStringLiteral("20000"));
}

TEST(Caculate, CommentsAndPasses)
{
    CCaculate calc;
    // The quote after the slashes belongs to the comment and must not count as an opening one. The
    // blank before the slashes stays in the text.
    QString text = QStringLiteral("1+2 // note \"x");
    EXPECT_TRUE(calc.StripLineComment(text));
    EXPECT_EQ(text, QStringLiteral("1+2 "));
    text = QStringLiteral("\"a//b\"+1");
    EXPECT_TRUE(calc.StripLineComment(text));
    EXPECT_EQ(text, QStringLiteral("\"a//b\"+1"));
    text = QStringLiteral("\"a//b");
    // The quote opens before the slashes and is never closed, so they cannot be taken as a
    // comment; the call fails with the quotes error instead of cutting the text.
    EXPECT_FALSE(calc.StripLineComment(text));
    EXPECT_EQ(calc.GetError(), KXCALC_QUOTES);

    // Covers three cases at once: closed comments vanish, the one inside quotes is text and stays,
    // and one left open runs to the end.
    text = QStringLiteral("1/*a*/+2/*b*/+\"/*c*/\"/*open");
    EXPECT_TRUE(calc.StripBlockComments(text, false));
    EXPECT_EQ(text, QStringLiteral("1+2+\"/*c*/\""));
    // With the flag set, braces mark the comments instead. Their content is kept in m_strComment,
    // where the later one replaces the earlier, so second remains.
    text = QStringLiteral("{first}1+{second}2");
    EXPECT_TRUE(calc.StripBlockComments(text, true));
    EXPECT_EQ(text, QStringLiteral("1+2"));
    EXPECT_EQ(calc.m_strComment, QStringLiteral("second"));

    struct Prefix
    {
        const char* text;
        int order;
        const char* rest;
    };
    // A prefix is one or two digits directly followed by a colon, with blanks allowed in front.
    // Anything else, such as three digits or a blank before the colon, returns 0 and leaves the
    // text untouched.
    const Prefix prefixes[] = {
        {"2:1+1", 2, "1+1"}, {"  12:x", 12, "x"}, {"123:x", 0, "123:x"}, {"a:1", 0, "a:1"}, {"3 :1", 0, "3 :1"}, {"", 0, ""},
    };
    for (const Prefix& p : prefixes) {
        QString t = QString::fromUtf8(p.text);
        EXPECT_EQ(CCaculate::TakeOrderPrefix(t), p.order) << p.text;
        EXPECT_EQ(t, QString::fromUtf8(p.rest)) << p.text;
    }

    // Without the decoration flag nothing is taken away.
    QString result;
    int type = 0;
    EXPECT_FALSE(calc.Calculate(QStringLiteral("1+1 // c"), result, type));

    // With the flag on, one call removes the order prefix and the three kinds of comment. With it
    // off a leading 1:3 stays a range, as the arithmetic table expects, so the flag has to match
    // the kind of formula.
    calc.m_bStrip = 1;
    ASSERT_TRUE(calc.Calculate(QStringLiteral(" 2: 1 + 1 /* two */ {说明} // done"), result, type));
    EXPECT_EQ(result, QStringLiteral("2"));
    EXPECT_EQ(calc.m_nOrder, 2);
    EXPECT_EQ(calc.m_strComment, QStringLiteral("说明"));

    // Pass selection: a formula of another pass is left for its own pass.
    calc.m_bPass = 1;
    calc.m_nPass = 0;
    // A skipped formula succeeds with an empty result and type KX_TYPE_ANY. 1/0 would fail if it
    // were evaluated, which proves that it was not; pass 2 below does evaluate it and fails.
    ASSERT_TRUE(calc.Calculate(QStringLiteral("2:1/0"), result, type));
    EXPECT_TRUE(result.isEmpty());
    EXPECT_EQ(type, KX_TYPE_ANY);
    calc.m_nPass = 2;
    EXPECT_FALSE(calc.Calculate(QStringLiteral("2:1/0"), result, type));
    ASSERT_TRUE(calc.Calculate(QStringLiteral("2:5"), result, type));
    EXPECT_EQ(result, QStringLiteral("5"));
    // A formula without a prefix has order 0 and so belongs to pass 0.
    calc.m_nPass = 0;
    ASSERT_TRUE(calc.Calculate(QStringLiteral("7"), result, type));
    EXPECT_EQ(result, QStringLiteral("7"));

    // An empty expression is no error and no number.
    CCaculate plain;
    ASSERT_TRUE(plain.Calculate(QString(), result, type));
    EXPECT_EQ(type, KX_TYPE_ANY);
    // Starts at 1 to show that a failing CalculateNumber sets the value to 0 and does not leave
    // the old one.
    double value = 1;
    EXPECT_FALSE(plain.CalculateNumber(QStringLiteral("\"x\""), value));
    EXPECT_EQ(plain.GetError(), KXCALC_TYPE_MISMATCH);
    EXPECT_EQ(value, 0);
    ASSERT_TRUE(plain.CalculateNumber(QStringLiteral("1.5*2"), value));
    EXPECT_DOUBLE_EQ(value, 3);
}

TEST(Caculate, ArgumentsSplitAtTopLevelCommasOnly)
{
    struct Case
    {
        const char* text;
        int count;
        int n;
        const char* argument;
    };
    // An empty or blank text has no arguments, but a trailing comma does add an empty one: "a,"
    // has two. Commas inside round or square brackets or quotes do not separate. Arguments keep
    // their blanks, and an index past the end gives an empty text, so the count has to be checked
    // to tell a missing argument from an empty one.
    const Case cases[] = {
        {"", 0, 0, ""},
        {"  ", 0, 0, ""},
        {"a", 1, 0, "a"},
        {"a,b", 2, 1, "b"},
        {"a,", 2, 1, ""},
        {"f(1,2),3", 2, 0, "f(1,2)"},
        {"\"x,y\",3", 2, 0, "\"x,y\""},
        {"[1,2],3", 2, 0, "[1,2]"},
        {"a, b ,c", 3, 1, " b "},
        {"a,b", 2, 5, ""},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(CCaculate::CountArguments(text), c.count) << c.text;
        EXPECT_EQ(CCaculate::GetArgument(text, c.n), QString::fromUtf8(c.argument)) << c.text;
    }
    int start = 0;
    int end = 0;
    // The range is half open: in ab,cd the second argument starts at 3 and ends at 5, just past
    // its last character.
    EXPECT_EQ(CCaculate::GetArgument(QStringLiteral("ab,cd"), 1, &start, &end), QStringLiteral("cd"));
    EXPECT_EQ(start, 3);
    EXPECT_EQ(end, 5);

    CCaculate calc;
    EXPECT_TRUE(calc.CheckArgumentCount(QStringLiteral("1,2"), 1, 2));
    EXPECT_FALSE(calc.CheckArgumentCount(QStringLiteral("1,2,3"), 1, 2));
    EXPECT_EQ(calc.GetError(), KXCALC_TOO_MANY_ARGUMENTS);
    EXPECT_FALSE(calc.CheckArgumentCountIs(QString(), 1));
    EXPECT_EQ(calc.GetError(), KXCALC_TOO_FEW_ARGUMENTS);
}

// A calculator with row variables "#c<n>" and a function of its own, as the form and payroll
// calculators are made.
class CRowCaculate : public CCaculate
{
    // Declares the class to the base, so that nested evaluation can create a copy of this type;
    // CForgetfulCaculate shows what happens without it.
    KX_CACULATE_CLASS(CRowCaculate)

public:
    // Keys must be in lower case, since the lookup converts the name first; that is how #C1 finds
    // #c1.
    QMap<QString, QString> m_values;

    bool GetVariableValue(const QString& name, int& type, QString& text) override
    {
        // Names the row does not know go on to the base class, which handles its own variables and
        // sets the error for an unknown one such as #c9.
        if (!m_values.contains(name.toLower()))
            return CCaculate::GetVariableValue(name, type, text);
        type = KX_TYPE_NUMBER;
        text = m_values.value(name.toLower());
        return true;
    }

    // twice(x): x evaluated in a copy, doubled.
    bool CallExtraFunction(const QString& name, const QString& arguments, QString& result, int& type) override
    {
        if (name != QLatin1String("twice"))
            return CCaculate::CallExtraFunction(name, arguments, result, type);
        // The check records the error itself, so returning false is all that is left to do.
        if (!CheckArgumentCountIs(arguments, 1))
            return false;
        QString inner;
        // The argument is evaluated in a copy that received m_values through CopyContextTo. If it
        // fails, its error is already in this calculator and is passed up unchanged.
        if (!EvaluateArgument(arguments, 0, inner))
            return false;
        result = QString::number(inner.toDouble() * 2);
        type = KX_TYPE_NUMBER;
        return true;
    }

    void CopyContextTo(CCaculate& other) const override
    {
        // The cast holds because a copy has the class of its source, which KX_CACULATE_CLASS
        // provides. A field added to this class must be copied here too, or formulas inside
        // arguments would not see it.
        auto& copy = static_cast<CRowCaculate&>(other);
        copy.m_values = m_values;
    }
};

class CForgetfulCaculate : public CRowCaculate
{
    // No KX_CACULATE_CLASS: its copies would be of the parent class.
};

TEST(Caculate, NestedCopiesSeeTheSubclassVariables)
{
    CRowCaculate calc;
    calc.m_values[QStringLiteral("#c1")] = QStringLiteral("10");
    calc.m_values[QStringLiteral("#c2")] = QStringLiteral("2.5");
    // twice(#c1+#c2) is (10+2.5)*2 = 25. In twice(twice(#c2)) the inner call runs in a copy that
    // makes a further copy, so the values must be handed on at each step: 2.5, 5, 10.
    CheckTable(calc, {
        {"#c1*#c2", "25", 4},
        {"#C1+1", "11", 4},
        {"twice(#c1+#c2)", "25", 4},
        {"twice(twice(#c2))", "10", 4},
    });

    QString result;
    int type = 0;
    ASSERT_TRUE(calc.CalculateInCopy(QStringLiteral("#c1-#c2"), result, type));
    EXPECT_EQ(result, QStringLiteral("7.5"));
    // An error in the copy is the caller's error.
    EXPECT_FALSE(calc.CalculateInCopy(QStringLiteral("#c9"), result, type));
    EXPECT_EQ(calc.GetError(), KXCALC_BAD_VARIABLE);
    // The name travels back with the error number; without it the message could not say which
    // variable failed.
    EXPECT_EQ(calc.GetErrorName(), QStringLiteral("#c9"));
    EXPECT_FALSE(calc.Calculate(QStringLiteral("twice(1/0)"), result, type));
    EXPECT_EQ(calc.GetError(), KXCALC_DIVIDE_BY_ZERO);
    EXPECT_FALSE(calc.Calculate(QStringLiteral("twice(1,2)"), result, type));
    QString text;
    calc.GetErrorText(text);
    EXPECT_EQ(text, QStringLiteral("twice：函数参数数目过多！"));

    // Copies nest no deeper than the calculator allows.
    QString nested = QStringLiteral("1");
    // Wraps the formula 200 times, so each level would need another copy. The depth has to be
    // carried from copy to copy, because a count starting afresh in each would not reach the
    // limit.
    for (int i = 0; i < 200; ++i)
        nested = QStringLiteral("twice(%1)").arg(nested);
    EXPECT_FALSE(calc.Calculate(nested, result, type));
    EXPECT_EQ(calc.GetError(), KXCALC_TOO_DEEP);

    // A subclass that does not declare its class cannot be copied without losing what it
    // knows: that is an error, not a wrong value.
    CForgetfulCaculate forgetful;
    forgetful.m_values[QStringLiteral("#c1")] = QStringLiteral("1");
    // The value of #c1 is known to this object, so the failure comes from the attempt to make a
    // copy for the argument of twice, not from the variable.
    EXPECT_FALSE(forgetful.Calculate(QStringLiteral("twice(#c1)"), result, type));
    EXPECT_EQ(forgetful.GetError(), KXCALC_NO_COPY);
}

// A hook that refuses without saying why still fails the formula with the variable error.
class CSilentCaculate : public CCaculate
{
    KX_CACULATE_CLASS(CSilentCaculate)

public:
    // Returns false without setting an error, which leaves it to the calculator to notice that
    // none was given.
    bool GetVariableValue(const QString&, int&, QString&) override { return false; }
};

TEST(Caculate, HooksThatFailSilentlyStillFail)
{
    CSilentCaculate calc;
    QString result;
    int type = 0;
    EXPECT_FALSE(calc.Calculate(QStringLiteral("#c3x+1"), result, type));
    EXPECT_EQ(calc.GetError(), KXCALC_BAD_VARIABLE);
    // The whole of #c3x is taken as the name, including the letter after the digit, and is
    // reported although the hook did not set it.
    EXPECT_EQ(calc.GetErrorName(), QStringLiteral("#c3x"));
}

} // namespace
