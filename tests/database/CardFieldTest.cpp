// Card field definitions and date conditions.

#include "BookCardField.h"
#include "DbFixture.h"
#include "KxDatabase.h"
#include "MakeDateCondition.h"

// Exercises card field storage, the SQL text of date conditions, and the digit, format and input
// rules that follow from a field's lb and dot. The TEST_P bodies run against the fixture's Db()
// for the backends instantiated below and create the tables they need. The plain TEST bodies touch
// no database: they compare returned strings and numbers with tables of expected results, so a
// rule changed in CBookCardField or MakeDateCondition shows up there first.
class CardFieldTest : public KxDbTest
{
};

TEST_P(CardFieldTest, DefinitionsAreStoredAndReadInPositionOrder)
{
    // Each set has its own table, BookCardTop1_ for -1 and BookCardTop7 for 7, so the second pass
    // starts empty and the same counts hold again.
    for (int set : {-1, 7}) {
        ASSERT_TRUE(CBookCardField::CreateTable(Db(), set));
        ASSERT_TRUE(CBookCardField::CreateTable(Db(), set)); // a second time changes nothing
        ASSERT_TRUE(Db()->TableExists(GetCardTableName(set)));
        // Positions go in as 3, 0, 1 so that insertion order cannot pass for sorted order. The row
        // of card 1122 must stay out of the result for 1002, and the quotes in one name must
        // survive storage.
        struct
        {
            const char* card;
            int rn;
            const char* na;
            int lb;
            int dot;
        } rows[] = {{"1002", 3, "开户日期", 3, 0}, {"1002", 0, "联系人'甲'", 2, 20}, {"1002", 1, "信用额度", 1, 2},
                    {"1122", 0, "其它", 0, 4}};
        for (const auto& r : rows) {
            CBookCardField f;
            f.KNO = QString::fromUtf8(r.card);
            f.rn = r.rn;
            f.NA = QString::fromUtf8(r.na);
            f.lb = r.lb;
            f.dot = r.dot;
            ASSERT_TRUE(f.Insert(Db(), set));
        }
        // The list starts with one default element, so a size of 3 proves that LoadCard replaces
        // the contents instead of appending.
        QList<CBookCardField> fields{CBookCardField()};
        ASSERT_EQ(CBookCardField::LoadCard(Db(), set, QStringLiteral("1002"), &fields), 3);
        ASSERT_EQ(fields.size(), 3);
        EXPECT_EQ(fields[0].NA, QStringLiteral("联系人'甲'"));
        EXPECT_EQ(fields[0].lb, 2);
        EXPECT_EQ(fields[0].dot, 20);
        // Position 2 was never stored: rn keeps its gap, and the list index is not the rn.
        EXPECT_EQ(fields[1].rn, 1);
        EXPECT_EQ(fields[2].rn, 3);
        EXPECT_EQ(fields[2].lb, 3);

        QList<CBookCardField> again;
        CBookCardField::LoadCard(Db(), set, QStringLiteral("1002"), &again);
        EXPECT_FALSE(again[1].Differs(fields[1]));
        again[1].NA += u'x';
        EXPECT_TRUE(again[1].Differs(fields[1]));
        EXPECT_EQ(CBookCardField::LoadCard(Db(), set, QStringLiteral("9999"), &again), 0);
        EXPECT_TRUE(again.isEmpty());
        // Just the 1122 row has lb 0, hence one match. The value for the placeholder is passed as
        // text.
        EXPECT_EQ(CBookCardField::LoadWhere(Db(), set, QStringLiteral("Where lb=?"), QString(), nullptr,
                                            {QStringLiteral("0")}),
                  1);
    }
    EXPECT_EQ(GetCardTableName(-1), QStringLiteral("BookCardTop1_"));
    EXPECT_EQ(GetCardTableName(7), QStringLiteral("BookCardTop7"));
}

TEST_P(CardFieldTest, DateConditionsSelectByDayOrByMonth)
{
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table D(T Char(8),TT Char(6))")));
    for (const char* day : {"20231231", "20240105", "20240131", "20240201"})
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into D(T,TT) Values(?,?)"), QString(),
                                  {QString::fromUtf8(day), QString::fromUtf8(day).left(6)}));
    // Counts follow from the four days: "<=" with 202401 takes December and both January days, 3
    // rows, while "<>" leaves 20231231 and 20240201, 2 rows.
    struct
    {
        const char* op;
        const char* date;
        int rows;
    } cases[] = {{">=", "20240105", 3}, {"<=", "202401", 3}, {"=", "2024", 3}, {"<", "2024", 1},
                 {"<>", "202401", 2},   {"=", "2024'--", 0}};
    for (const auto& c : cases) {
        const QString where = MakeDateCondition(QString::fromUtf8(c.op), QString::fromUtf8(c.date));
        EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From D Where ") + where), c.rows) << where.toStdString();
    }
}

KX_INSTANTIATE_BACKENDS(CardFieldTest);

TEST(MakeDateConditionTest, BuildsTheConditionOfADateCode)
{
    // The length of the code picks the column: 8 characters compare T, 6 or 4 compare that many
    // leading characters of TT. An unknown operator becomes "=", an empty date gives no condition,
    // and the quote in 20'40105 counts as one of its 8 characters before it is doubled.
    struct
    {
        const char* a;
        const char* b;
        const char* expected;
    } cases[] = {
        {">=", "20240105", "T>='20240105'"},
        {"<=", "202401", "Left(TT,6)<='202401'"},
        {"<=", "2024", "Left(TT,4)<='2024'"},
        {"20240105", "<=", "T<='20240105'"}, // either order
        {"<=", "", ""},
        {"; Drop Table D", "2024", "Left(TT,4)='2024'"},
        {"=", "20'40105", "T='20''40105'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MakeDateCondition(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), QString::fromUtf8(c.expected))
            << c.a << " " << c.b;
}

TEST(BookCardFieldTest, DigitsFormatsAndInputChecksFollowTheType)
{
    auto field = [](int lb, int dot) {
        CBookCardField f;
        f.lb = lb;
        f.dot = dot;
        return f;
    };
    EXPECT_EQ(field(0, 3).GetDigits(), 3);
    // A dot of 7 is out of range for lb 0 and falls back to 0 digits; lb 1 has 2 digits whatever
    // its dot.
    EXPECT_EQ(field(0, 7).GetDigits(), 0);
    EXPECT_EQ(field(1, 5).GetDigits(), 2);
    EXPECT_EQ(field(2, 0).GetDigits(), 2);
    EXPECT_EQ(field(2, 30).GetDigits(), 30);
    // Arguments take precedence over the field's own lb and dot: type 3 gives 8, the length of a
    // yyyymmdd code, and type 4 gives 6.
    EXPECT_EQ(field(0, 3).GetDigits(3, -1), 8);
    EXPECT_EQ(field(0, 3).GetDigits(4, -1), 6);
    EXPECT_EQ(field(0, 3).GetDigits(0, 5), 5);

    EXPECT_EQ(field(0, 3).FormatValue(QStringLiteral("1.23456")), QStringLiteral("1.235"));
    EXPECT_EQ(field(1, 0).FormatValue(QStringLiteral("12")), QStringLiteral("12.00"));
    // An empty value stays empty and does not turn into 0.00.
    EXPECT_EQ(field(1, 0).FormatValue(QString()), QString());
    EXPECT_EQ(field(2, 10).FormatValue(QStringLiteral(" a b ")), QStringLiteral(" a b "));
    EXPECT_EQ(field(3, 0).FormatValue(QStringLiteral("20240301")), QStringLiteral("2024年03月01日"));
    EXPECT_EQ(field(4, 0).FormatValue(QStringLiteral("202403")), QStringLiteral("2024年03月"));

    // ParseInput rewrites the value in place when it accepts it and leaves it as typed when it
    // refuses. Five bytes hold two Chinese characters of 2 bytes each, and a dot of 0 sets no
    // limit for text. The result -2.01 needs decimal rounding, since the double nearest to 2.005
    // lies slightly below it.
    struct
    {
        int lb;
        int dot;
        const char* input;
        bool ok;
        const char* value;
    } inputs[] = {
        {2, 5, "账务软件", true, "账务"},  // cut to 5 bytes, no half character
        {2, 0, "任意长的文字", true, "任意长的文字"},
        {0, 2, " 3.14159 ", true, "3.14"},
        {1, 0, "-2.005", true, "-2.01"},
        {0, 2, "12a", false, "12a"},
        {1, 2, "-", false, "-"},
        {0, 2, "", true, ""},
        {3, 0, "20240229", true, "20240229"},
        {3, 0, "20230229", false, "20230229"},
        {3, 0, "2024031", false, "2024031"},
        {4, 0, "202412", true, "202412"},
        {4, 0, "202413", false, "202413"},
        {5, 0, "2024", true, "2024"},
        {5, 0, "24", false, "24"},
    };
    for (const auto& c : inputs) {
        QString value = QString::fromUtf8(c.input);
        QString message;
        EXPECT_EQ(field(c.lb, c.dot).ParseInput(value, &message), c.ok) << c.lb << " " << c.input;
        EXPECT_EQ(value, QString::fromUtf8(c.value)) << c.lb << " " << c.input;
        if (!c.ok) {
            EXPECT_FALSE(message.isEmpty());
        }
        // The exact wording is fixed for the numeric types 0 and 1; other types just need some
        // message.
        if (!c.ok && c.lb <= 1) {
            EXPECT_EQ(message, QStringLiteral("不是数值型！"));
        }
    }
}
