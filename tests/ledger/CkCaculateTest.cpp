// The auxiliary-report calculator's y, f and n over a small set of sum records: the figures
// and directions, the year flag, the row's item codes, code-list tuples, measures and books,
// the origin and carry-over filters, the amount units, and nesting inside other functions.

#include "CkCaculate.h"

#include <gtest/gtest.h>

namespace {

// The figures are, in order, the balance, the period's debit and credit and the year's debit and
// credit. Kind 0 is an amount and 1 a quantity. Only the first item code is filled.
CAuxLedgerSum CkSum(const char* kno, const char* k0, double b0, double b1, double b2, double b3, double b4,
                    int kind = 0, int book = 1, const char* jc = "0", const char* bz = "0")
{
    CAuxLedgerSum s;
    s.KNO = QString::fromLatin1(kno);
    s.K[0] = QString::fromLatin1(k0);
    s.jc = QString::fromLatin1(jc);
    s.bz = QString::fromLatin1(bz);
    s.kind = kind;
    s.book = book;
    s.balance = b0;
    s.periodDebit = b1;
    s.periodCredit = b2;
    s.yearDebit = b3;
    s.yearCredit = b4;
    return s;
}

QString Evaluate(CCkCaculate& calc, const QString& formula)
{
    // A failure comes back as text with the error number, so it shows up in the comparison of the
    // case concerned. The result type is not looked at.
    QString result;
    int type = 0;
    if (!calc.Calculate(formula, result, type))
        return QStringLiteral("(failed %1)").arg(calc.GetError());
    return result;
}

} // namespace

TEST(CkCaculateTest, FiguresOfOneRecord)
{
    const QList<CAuxLedgerSum> sums = {CkSum("1002", "3001", 500, 300, 100, 800, 400)};
    // Entry 0 ties the row's first position to K[0]; -1 marks a position that is not in use.
    const int order[6] = {0, -1, -1, -1, -1, -1};
    CCkCaculate calc;
    calc.SetSums(&sums, order);
    calc.SetRowCodes({QStringLiteral("3001"), QString(), QString(), QString(), QString(), QString()});
    // yc goes back from the balance to the opening: 500 - 300 + 100 = 300 for the period, and 500
    // - 800 + 400 = 100 with the year flag. n is debit less credit, 300 - 100 = 200. A final d
    // turns the sign of y, yc and n, but for f it selects the credit side.
    const struct
    {
        const char* formula;
        const char* expected;
    } cases[] = {
        {"y()", "500"},       {"yd()", "-500"},     {"yc(\"\",0)", "300"}, {"yc(\"\",\"1\")", "100"},
        {"f()", "300"},       {"fd()", "100"},      {"f(\"\",\"1\")", "800"}, {"fd(\"\",1)", "400"},
        {"n()", "200"},       {"nd()", "-200"},     {"n(\"\",1)", "400"},  {"ycd()", "-300"},
        {"slyj()", "0"},      {"xmy()", "0"},       {"y(1002)", "500"},    {"y(\"1001\")", "0"},
        {"y()+f()*2", "1100"}, {"abs(yd())", "500"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Evaluate(calc, QString::fromLatin1(c.formula)), QString::fromLatin1(c.expected)) << c.formula;
    // Names that are not figures of this report, and too many arguments.
    QString result;
    int type = 0;
    EXPECT_FALSE(calc.Calculate(QStringLiteral("gdy()"), result, type));
    EXPECT_FALSE(calc.Calculate(QStringLiteral("zz()"), result, type));
    // Six arguments are in use, as the next test shows; a seventh makes the formula fail.
    EXPECT_FALSE(calc.Calculate(QStringLiteral("y(1,2,3,4,5,6,7)"), result, type));
}

TEST(CkCaculateTest, RecordsOfTheRowAndOfTheCodeList)
{
    // The amounts double from 10 to 320, so a wrong total tells which records were taken. 5 is the
    // only quantity and 7 the only record of book 2; the 320 alone has other values in jc and bz.
    const QList<CAuxLedgerSum> sums = {
        CkSum("1002", "3001", 10, 0, 0, 0, 0),     CkSum("100201", "300101", 20, 0, 0, 0, 0),
        CkSum("1012", "3001", 40, 0, 0, 0, 0),     CkSum("1012", "3002", 80, 0, 0, 0, 0),
        CkSum("1122", "3001", 160, 0, 0, 0, 0),    CkSum("1002", "3001", 5, 0, 0, 0, 0, 1),
        CkSum("1002", "3001", 7, 0, 0, 0, 0, 0, 2), CkSum("1002", "3001", 320, 0, 0, 0, 0, 0, 1, "1", "2"),
    };
    // Position 0 the customers (K0), position 1 the accounts.
    const int order[6] = {0, 5, -1, -1, -1, -1};
    CCkCaculate calc;
    calc.SetSums(&sums, order);
    // Codes match by prefix. Row 3001 also takes 300101, giving 10 + 20 + 40 + 160 + 320 = 550 and
    // leaving out the 80 of 3002. Accounts 1002 and 1012 give 10 + 20 + 320 + 40 = 390, and the
    // parent item 30 takes both records of 1012, 40 + 80 = 120. With the last argument "0" the 320
    // drops out and 30 remains.
    const struct
    {
        const char* what;
        const char* row0;
        const char* row1;
        const char* formula;
        const char* expected;
    } cases[] = {
        {"no code list: every amount record of the row", "3001", "", "y()", "550"},
        {"two accounts", "3001", "", "y(\"1002;1012\")", "390"},
        {"an auxiliary code only", "", "", "y(\"\\3001\")", "550"},
        {"account and auxiliary code", "", "", "y(\"1012\\3002\")", "80"},
        {"a wildcard", "", "", "y(\"1?12\")", "120"},
        {"the row's account", "3001", "1012", "y()", "40"},
        {"the row's account by prefix", "3001", "1002", "y()", "350"},
        {"a parent item of the row", "30", "", "y(1012)", "120"},
        {"quantities only", "3001", "", "sly()", "5"},
        {"single-entry only", "3001", "", "xmy()", "7"},
        {"origin filter", "3001", "1002", "y(\"\",0,0,0,\"1\")", "320"},
        {"carry-over flags in the name", "3001", "1002", "y2()", "320"},
        {"carry-over flags as argument 5", "3001", "1002", "y(\"\",0,0,0,\"\",\"0\")", "30"},
    };
    for (const auto& c : cases) {
        calc.SetRowCodes({QString::fromLatin1(c.row0), QString::fromLatin1(c.row1), QString(), QString(), QString(),
                          QString()});
        EXPECT_EQ(Evaluate(calc, QString::fromLatin1(c.formula)), QString::fromLatin1(c.expected)) << c.what;
    }
}

TEST(CkCaculateTest, AmountUnitsScaleEveryFigureAlsoWhenNested)
{
    const QList<CAuxLedgerSum> sums = {CkSum("1002", "", 123456.78, 0, 0, 0, 0), CkSum("1012", "", 4321, 0, 0, 0, 0)};
    const int order[6] = {5, -1, -1, -1, -1, -1};
    CCkCaculate calc;
    calc.SetSums(&sums, order);
    // Empty row codes restrict nothing, so y() adds up both accounts.
    calc.SetRowCodes(QStringList(6, QString()));
    // Units 0 and 1 leave the figure alone, 2 divides by 100 and 4 by 10000. The scaled figure is
    // rounded to two decimals before an outer function sees it: round gets 12.35 and gives 12.4,
    // where 12.345678 would give 12.3.
    const struct
    {
        int unit;
        const char* formula;
        const char* expected;
    } cases[] = {
        {0, "y(1002)", "123456.78"}, {1, "y(1002)", "123456.78"}, {2, "y(1002)", "1234.57"},
        {4, "y(1002)", "12.35"},     {6, "y(1002)", "0"},         {4, "y()", "12.78"},
        // Inside another function the figure is evaluated in a copy of the calculator.
        {4, "max(y(1002),1)", "12.35"}, {4, "round(y(1002),1)", "12.4"},
    };
    for (const auto& c : cases) {
        // The unit can be changed between two formulas without setting the sums again.
        calc.m_nAmountUnit = c.unit;
        EXPECT_EQ(Evaluate(calc, QString::fromLatin1(c.formula)), QString::fromLatin1(c.expected))
            << c.unit << " " << c.formula;
    }
    // Relies on unit 4 still being set by the last row of the table, so a row added at the end has
    // to keep that unit.
    EXPECT_DOUBLE_EQ(calc.ScaleToUnit(123456.78), 12.35);
}
