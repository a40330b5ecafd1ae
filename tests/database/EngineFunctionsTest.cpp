// The functions the texts call keep their meaning on each engine.

#include "DbFixture.h"
#include "KxDatabase.h"

// Checks SQL functions by evaluating expressions against KxOne, a table with a single row, and
// comparing each result with a listed value. The expressions go through Db(), so what is tested is
// the text after any translation for the engine. The shared fixture holds the helpers; two derived
// fixtures separate the cases of the file engine from those of the server engine, and each is
// instantiated only for its own back ends.
struct NumberCase
{
    const char* expression;
    double value;
};

struct TextCase
{
    const char* expression;
    const char* text;
};

class EngineFunctionsTest : public KxDbTest
{
protected:
    // Taking the array by reference lets N be deduced, so a new case needs no count. The
    // expression is streamed into the failure message because the line number is the same for all
    // cases.
    template <size_t N>
    void ExpectNumbers(const NumberCase (&cases)[N])
    {
        for (const NumberCase& c : cases)
            EXPECT_DOUBLE_EQ(Number(QString::fromUtf8(c.expression)), c.value) << c.expression;
    }
    template <size_t N>
    void ExpectTexts(const TextCase (&cases)[N])
    {
        for (const TextCase& c : cases)
            EXPECT_EQ(Text(QString::fromUtf8(c.expression) + QStringLiteral(" From KxOne")), QString::fromUtf8(c.text))
                << c.expression;
    }
    // A query that yields no row gives "<failed>", which keeps it apart from a valid empty result
    // such as that of Mid(NA,9,2).
    QString Text(const QString& expression)
    {
        QStringList v[1];
        Db()->QueryStringColumns(QStringLiteral("Select ") + expression, v, 1);
        return v[0].value(0, QStringLiteral("<failed>"));
    }
    // The helper's text starts after the word Select. Max over the only row is the value itself,
    // so 7/2 is sent as Max(7/2) From KxOne and gives 3.5.
    double Number(const QString& expression)
    {
        return Db()->QueryDoubleAndCount(QStringLiteral("Max(") + expression + QStringLiteral(") From KxOne"));
    }
    void PrepareDatabase() override
    {
        // The values are shorter than their columns, so Len(NA) = 4 also shows that padding is not
        // counted.
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table KxOne(KNO Char(10),NA Char(20),N Long,MY Double)")));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into KxOne(KNO,NA,N,MY) Values('100102','账务处理',7,2.5)")));
    }
};

// The desktop functions are the file engine's; the support schema is the server engine's.
class FileEngineFunctionsTest : public EngineFunctionsTest
{
};
class ServerEngineFunctionsTest : public EngineFunctionsTest
{
};

TEST_P(FileEngineFunctionsTest, HasTheDesktopFunctions)
{
    // Val skips blanks and stops at the first character that cannot continue the number, so
    // '12abc' gives 12. Int rounds down (-2.5 to -3), Fix towards zero (-2), and CInt rounds a
    // half to the even neighbour: 2.5 to 2, 3.5 to 4.
    const NumberCase numbers[] = {
        {"Val(' 1 2')", 12}, {"Val('12abc')", 12}, {"Val('-3.5e1x')", -35}, {"Val('abc')", 0}, {"Val('&H1F')", 31},
        {"Int(-2.5)", -3},   {"Int(2.5)", 2},      {"Fix(-2.5)", -2},       {"CInt(2.5)", 2},  {"CInt(3.5)", 4},
        {"Len(NA)", 4},      {"Len('')", 0},       {"7/2", 3.5},            {"N/2", 3.5},      {"CDbl('1.25')", 1.25},
    };
    ExpectNumbers(numbers);

    // Str keeps a place for the sign and drops the zero before the point. Mid counts characters
    // from 1, not bytes, and a start past the end gives an empty text.
    const TextCase texts[] = {
        {"Str(5)", " 5"},          {"Str(-5)", "-5"},         {"Str(0.5)", " .5"},     {"Mid(NA,2,2)", "务处"},
        {"Mid(NA,3)", "处理"},     {"Mid(NA,9,2)", ""},       {"Left(NA,1)", "账"},    {"Right(NA,2)", "处理"},
        {"UCase('abc')", "ABC"},   {"LCase('ABC')", "abc"},   {"'9'+KNO", "9100102"},  {"KNO+NA", "100102账务处理"},
        {"CStr(N)", "7"},          {"Space(2)+'x'", "  x"},
    };
    ExpectTexts(texts);
    // Between numbers + adds, 7 + 2.5 = 9.5, while between the texts above it joins.
    EXPECT_DOUBLE_EQ(Number(QStringLiteral("N+MY")), 9.5);
    // What makes no sense is refused rather than guessed at.
    EXPECT_FALSE(Db()->ExecuteWithOptions(QStringLiteral("Update KxOne Set NA=Mid(NA,0,1)"), QString(), 128, false));
}

TEST_P(ServerEngineFunctionsTest, HasTheServerFunctions)
{
    // Cast to Int cuts towards zero, -2.7 to -2, unlike Int, which takes -2.5 down to -3.
    const NumberCase numbers[] = {
        {"Cast('12' As Int)", 12}, {"Cast(2.7 As Int)", 2}, {"Cast(-2.7 As INT)", -2}, {"Cast(MY As Int)", 2},
        {"Val(' 1 2')", 12},       {"Len(NA)", 4},          {"Len('ab  ')", 2},        {"Int(-2.5)", -3},
    };
    ExpectNumbers(numbers);
    // Here Str right-aligns the number in ten characters, unlike the file engine's single sign
    // place.
    const TextCase texts[] = {
        {"Str(5)", "         5"}, {"SubString(NA,2,2)", "务处"}, {"Mid(NA,2,2)", "务处"}, {"Left(NA,1)", "账"},
        {"'9'+KNO", "9100102"},   {"KNO+NA", "100102账务处理"},  {"UCase('abc')", "ABC"},
        {"iif(N>5,'big','small')", "big"},
    };
    ExpectTexts(texts);

    // The support schema is there once, made again only when it is missing.
    CKxDatabase* second = OpenSecond();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->QueryInt(QStringLiteral("Select kx.version()")), Db()->QueryInt(QStringLiteral("Select kx.version()")));
    QStringList tables;
    Db()->ListTables(&tables);
    // The support schema's own objects must not appear among the user's tables.
    EXPECT_EQ(tables, QStringList({QStringLiteral("kxone")}));
}

// Server texts compare fixed-width texts with their padding, as their engine always did, so
// the patterns that must match exactly trim the column.
TEST_P(EngineFunctionsTest, LikeMatchesBackslashesLiterally)
{
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into KxOne(KNO) Values('a\\b')")));
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From KxOne Where rtrim(KNO) Like 'a\\\a*\b'")), 1);
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From KxOne Where rtrim(KNO) Like 'a\a?\bb'")), 1);
    // The column is not trimmed here: the closing * also covers any padding after 100102.
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From KxOne Where KNO Like '1001\a*\b'")), 1);
}

KX_INSTANTIATE_BACKENDS(EngineFunctionsTest);
KX_INSTANTIATE_FILE_BACKEND(FileEngineFunctionsTest);
KX_INSTANTIATE_SERVER_BACKENDS(ServerEngineFunctionsTest);
