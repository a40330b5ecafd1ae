// The report-formula calculator without a database: its variables, own functions, module
// dispatch and the parsers it shares with the modules.

#include "CaculateChild.h"
#include "KxClock.h"
#include "KxContext.h"
#include "KxFormulaHost.h"
#include "ReportSource.h"

#include <gtest/gtest.h>

namespace {

// A host with one module function, mod(x) = x * 10, and one failing function.
class CTestHost : public IKxFormulaHost
{
public:
    // Installs itself on construction and keeps the host it replaced, which the destructor puts
    // back. Hosts must therefore end in the reverse order of their creation, as local objects in a
    // test do.
    CTestHost() { m_previous = SetKxFormulaHost(this); }
    ~CTestHost() override { SetKxFormulaHost(m_previous); }

    // The return value has three meanings: 1 is an answer in result and type, 0 means the name is
    // not known here, and -1 means the call failed. The dispatch test relies on the difference: 0
    // ends as the bad-function error, -1 as an argument error unless calc already holds a more
    // exact one.
    int CallModuleFormulaFunctions(CCaculateChild& calc, const QString& name, const QString& arguments,
                                   QString& result, int& type) override
    {
        ++m_calls;
        if (name == QLatin1String("mod")) {
            QString x;
            // A failed evaluation leaves its error in calc, so -1 is enough here: mod(1/0) is
            // reported as a division by zero.
            if (!calc.EvaluateArgument(arguments, 0, x))
                return -1;
            result = QString::number(x.toDouble() * 10);
            type = KX_TYPE_NUMBER;
            return 1;
        }
        if (name == QLatin1String("broken"))
            return -1;
        return 0;
    }
    void AddModuleVariables(int module, CFormulaVarList& list) override
    {
        // A variable's value is itself an expression, so the text carries its own quotes; without
        // them rep would be read as a bare word.
        if (module == 3)
            list.SetVariable(QStringLiteral("#d"), QStringLiteral("\"rep\""), KX_TYPE_TEXT, QStringLiteral("报表"));
    }
    bool LoadReportCells(const QString&, const QString& reference, const QString& unit, int& rows, int& columns,
                         QStringList& cells) override
    {
        // Counted before the reference is checked, so refused loads count as well.
        ++m_loads;
        if (reference != QLatin1String("D:\\账套\\2004.vuz\\3") && reference != QLatin1String("3"))
            return false;
        rows = 1;
        columns = 2;
        // The unit code goes into the second cell, so a test can see for which unit the sheet was
        // loaded.
        cells = {QStringLiteral("1"), unit};
        return true;
    }

    int m_calls = 0;
    int m_loads = 0;

private:
    IKxFormulaHost* m_previous = nullptr;
};

// Evaluates and returns the result even after a failure. A caller that leaves out ok sees a
// failure merely as an unexpected text, so the tests of errors pass it.
QString Eval(CCaculate& calc, const QString& expression, int* type = nullptr, bool* ok = nullptr)
{
    QString result;
    int t = 0;
    const bool done = calc.Calculate(expression, result, t);
    if (type)
        *type = t;
    if (ok)
        *ok = done;
    return result;
}

TEST(CaculateChild, VariablesAreEvaluatedInCopiesWithTheirTypes)
{
    CCaculateChild calc;
    calc.m_varList.SetVariable(QStringLiteral("#a"), QStringLiteral("2+3"), KX_TYPE_NUMBER, QString());
    // #a is worked out as a whole before it is used: #b is 5*2 = 10 and #b+1 is 11. Pasting in the
    // text would give 2+3*2 = 8 instead.
    calc.m_varList.SetVariable(QStringLiteral("#b"), QStringLiteral("#a*2"), KX_TYPE_ANY, QString());
    calc.m_varList.SetVariable(QStringLiteral("#t"), QStringLiteral("\"x\"+#a"), KX_TYPE_TEXT, QString());
    calc.m_varList.SetVariable(QStringLiteral("#n"), QStringLiteral("12"), KX_TYPE_TEXT, QString());
    // Declared as a number but evaluating to a text, which must be refused rather than turned into
    // 0.
    calc.m_varList.SetVariable(QStringLiteral("#bad"), QStringLiteral("\"abc\""), KX_TYPE_NUMBER, QString());
    calc.m_varList.SetVariable(QStringLiteral("#self"), QStringLiteral("#self+1"), KX_TYPE_ANY, QString());
    // #p and #q2 refer to each other, so the loop shows up only after passing through a second
    // variable; #self is the direct case.
    calc.m_varList.SetVariable(QStringLiteral("#p"), QStringLiteral("#q2"), KX_TYPE_ANY, QString());
    calc.m_varList.SetVariable(QStringLiteral("#q2"), QStringLiteral("#p"), KX_TYPE_ANY, QString());

    int type = 0;
    bool ok = false;
    EXPECT_EQ(Eval(calc, QStringLiteral("#b+1"), &type, &ok), QStringLiteral("11"));
    EXPECT_TRUE(ok);
    EXPECT_EQ(type, KX_TYPE_NUMBER);
    EXPECT_EQ(Eval(calc, QStringLiteral("#t"), &type), QStringLiteral("x5"));
    EXPECT_EQ(type, KX_TYPE_TEXT);
    // A text variable holding a number still compares as one.
    EXPECT_EQ(Eval(calc, QStringLiteral("#n<10")), QStringLiteral("0"));

    EXPECT_EQ(Eval(calc, QStringLiteral("#bad"), &type, &ok), QString());
    EXPECT_FALSE(ok);
    EXPECT_EQ(calc.GetError(), KXCALC_TYPE_MISMATCH);
    QString text;
    calc.GetErrorText(text);
    // The message names the variable whose value has the wrong type, although the expression asked
    // for nothing but that variable.
    EXPECT_EQ(text, QStringLiteral("#bad：数据类型不匹配！"));

    Eval(calc, QStringLiteral("#self"), &type, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(calc.GetError(), KXCALC_VARIABLE_LOOP);
    Eval(calc, QStringLiteral("1+#p"), &type, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(calc.GetError(), KXCALC_VARIABLE_LOOP);

    Eval(calc, QStringLiteral("#missing"), &type, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(calc.GetError(), KXCALC_BAD_VARIABLE);
}

TEST(CaculateChild, OwnFunctionsAndModuleDispatch)
{
    // With an empty voucher pzt() falls back on the clock, so the time is fixed to make 202403 and
    // 2024 predictable.
    KxClock::Scoped fixed(QDateTime(QDate(2024, 3, 15), QTime(9, 0)));
    CTestHost host;
    CCaculateChild calc;
    CKxContext context;
    context.SetUnitCode(QStringLiteral("0101"));
    CKxContext* previous = SetKxContext(&context);

    EXPECT_EQ(Eval(calc, QStringLiteral("pzt()")), QStringLiteral("202403"));
    EXPECT_EQ(Eval(calc, QStringLiteral("pzt(0)")), QStringLiteral("2024"));
    // Once the voucher has a year and a month, they take precedence over the clock: the same two
    // calls now give 200311 and 2003.
    calc.m_voucher.nYear = 2003;
    calc.m_voucher.strMonth = QStringLiteral("200311");
    EXPECT_EQ(Eval(calc, QStringLiteral("pzt()+\"/\"+pzt(0)")), QStringLiteral("200311/2003"));
    calc.m_voucher.nMonth = 11;
    calc.m_voucher.nDay = 30;
    // The joined form pads to a full date: year 2003, month 11 and day 30 become 20031130.
    EXPECT_EQ(Eval(calc, QStringLiteral("pzt(1)+\"/\"+pzt(2)")), QStringLiteral("11/20031130"));
    // The three parts are added, 2003+11+30 = 2044, which shows that they come back as numbers;
    // texts would have been joined.
    EXPECT_EQ(Eval(calc, QStringLiteral("pzt(3)+pzt(4)+pzt(5)")), QStringLiteral("2044"));
    calc.m_voucher.strAccount = QStringLiteral("1131\\301");
    calc.m_voucher.strCodes[0] = QStringLiteral("1131");
    calc.m_voucher.strCodes[1] = QStringLiteral("301");
    // Without an argument pk gives the whole account, with one the code of that level counted from
    // 0. Level 5 is valid but unset, so it adds an empty text, while level 6 below is an error.
    EXPECT_EQ(Eval(calc, QStringLiteral("pk()+\";\"+pk(0)+\";\"+pk(1)+\";\"+pk(5)")), QStringLiteral("1131\\301;1131;301;"));
    {
        int type = 0;
        bool ok = true;
        Eval(calc, QStringLiteral("pk(6)"), &type, &ok);
        EXPECT_FALSE(ok);
        Eval(calc, QStringLiteral("pzt(6)"), &type, &ok);
        EXPECT_FALSE(ok);
    }
    EXPECT_EQ(Eval(calc, QStringLiteral("dwdm()")), QStringLiteral("0101"));
    EXPECT_EQ(Eval(calc, QStringLiteral("zw()")), QString());

    // Built-in variables of a fresh list.
    calc.m_varList.m_nSoft = 1;
    // RemoveAll does not leave the list bare: #y and #q can be used straight afterwards and take
    // their values from the voucher and the context.
    calc.m_varList.RemoveAll();
    EXPECT_EQ(Eval(calc, QStringLiteral("#y+\";\"+#q")), QStringLiteral("200311;0101"));

    // The modules answer what the calculator does not know, also inside arguments.
    int type = 0;
    bool ok = false;
    // mod(2) is 20 and the chosen branch of iif is mod(3) = 30, together 50. The second call sits
    // inside an argument, so nested evaluation must reach the host too.
    EXPECT_EQ(Eval(calc, QStringLiteral("mod(2)+iif(1,mod(3),0)"), &type, &ok), QStringLiteral("50"));
    EXPECT_TRUE(ok);
    EXPECT_EQ(type, KX_TYPE_NUMBER);
    Eval(calc, QStringLiteral("broken(1)"), &type, &ok);
    EXPECT_FALSE(ok);
    // The host gave no reason for its -1, so the calculator supplies the argument error and the
    // name of the function.
    EXPECT_EQ(calc.GetError(), KXCALC_BAD_ARGUMENT);
    EXPECT_EQ(calc.GetErrorName(), QStringLiteral("broken"));
    Eval(calc, QStringLiteral("unknown(1)"), &type, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(calc.GetError(), KXCALC_BAD_FUNCTION);
    Eval(calc, QStringLiteral("mod(1/0)"), &type, &ok);
    EXPECT_FALSE(ok);
    // Here the argument itself failed, and that first error must survive the -1 from the host
    // instead of being replaced by the general argument error.
    EXPECT_EQ(calc.GetError(), KXCALC_DIVIDE_BY_ZERO);
    // A copy keeps the subclass's context: the voucher and the variables.
    QString result;
    ASSERT_TRUE(calc.CalculateInCopy(QStringLiteral("#y"), result, type));
    EXPECT_EQ(result, QStringLiteral("200311"));

    // The context is a local object, so the global pointer has to go back to the earlier one
    // before this function ends.
    SetKxContext(previous);
}

TEST(CaculateChild, FigureFunctionNames)
{
    struct Case
    {
        const char* name;
        bool ok;
        const char* figure;
        char direction;
        char balance;
        const char* digits;
        int module;
        int measure;
    };
    // A name is read as an optional module prefix, an optional measure, the figure and then the
    // side letters. For gdslyc, gd gives module 3, sl measure 1, y the figure and c the balance
    // side; the direction stays at j. The two side letters may come in either order, as ydc and
    // YCD show, and case does not matter.
    const Case cases[] = {
        {"y", true, "y", 'j', 'm', "", 0, 0},
        {"ydc", true, "y", 'd', 'c', "", 0, 0},
        {"YCD", true, "y", 'd', 'c', "", 0, 0},
        {"fd", true, "f", 'd', 'm', "", 0, 0},
        {"n", true, "n", 'j', 'm', "", 0, 0},
        {"slyc", true, "y", 'j', 'c', "", 0, 1},
        {"wbf12", true, "f", 'j', 'm', "12", 0, 2},
        {"xmyd", true, "y", 'd', 'm', "", 1, 0},
        {"xjf", true, "f", 'j', 'm', "", 2, 0},
        {"gdslyc", true, "y", 'j', 'c', "", 3, 1},
        {"gdzjf", true, "f", 'j', 'm', "", 3, 2},
        {"gdy", true, "y", 'j', 'm', "", 3, 0},
        {"chy", true, "y", 'j', 'm', "", 4, 0},
        {"chslyc", true, "y", 'j', 'c', "", 4, 1},
        {"chwsf", true, "f", 'j', 'm', "", 4, 10},
        {"chxef", true, "f", 'j', 'm', "", 4, 5},
        {"chy1", false, "", 'j', 'm', "", 4, 0},   // no digits for inventory
        {"cha", false, "", 'j', 'm', "", 4, 0},
        {"char", false, "", 'j', 'm', "", 4, 0},
        {"fc", false, "", 'j', 'm', "", 0, 0},     // a balance side only after y
        {"yjj", false, "", 'j', 'm', "", 0, 0},
        {"sum", false, "", 'j', 'm', "", 0, 0},
        {"", false, "", 'j', 'm', "", 0, 0},
        {"12", false, "", 'j', 'm', "", 0, 0},
    };
    for (const Case& c : cases) {
        // The name goes in whole and comes back cut down to the figure, so it needs a fresh copy
        // for each case.
        QString name = QString::fromUtf8(c.name);
        QChar direction = u'j';
        QChar balance = u'm';
        QString digits;
        // Starts at -1, which no row expects, so a parser that forgot to set the module or the
        // measure would be noticed.
        int module = -1;
        int measure = -1;
        const bool ok = CCaculateChild::ParseFigureKind(name, direction, balance, digits, module, measure);
        EXPECT_EQ(ok, c.ok) << c.name;
        // For a refused name just the verdict counts; the other columns of those rows are fillers
        // and are not compared.
        if (!ok || !c.ok)
            continue;
        EXPECT_EQ(name, QString::fromUtf8(c.figure)) << c.name;
        EXPECT_EQ(direction, QChar(c.direction)) << c.name;
        EXPECT_EQ(balance, QChar(c.balance)) << c.name;
        EXPECT_EQ(digits, QString::fromUtf8(c.digits)) << c.name;
        EXPECT_EQ(module, c.module) << c.name;
        EXPECT_EQ(measure, c.measure) << c.name;
    }
}

TEST(CaculateChild, RangesPeriodsAndWords)
{
    struct Range
    {
        const char* text;
        bool ok;
        int c1, r1, c2, r2;
    };
    // Columns and rows count from 0 here: in AA10, AA is 1*26+1-1 = 26 and row 10 becomes 9. B2:A1
    // keeps its corners in the order written, so a caller that needs the top left corner first
    // must sort them. Row 0 and a row number that is far too large are refused.
    const Range ranges[] = {
        {"A1", true, 0, 0, 0, 0},      {" b3 ", true, 1, 2, 1, 2},   {"A1:C5", true, 0, 0, 2, 4},
        {"B2:A1", true, 1, 1, 0, 0},   {"AA10", true, 26, 9, 26, 9}, {"A0", false, 0, 0, 0, 0},
        {"1A", false, 0, 0, 0, 0},     {"A", false, 0, 0, 0, 0},     {"A1:B2:C3", false, 0, 0, 0, 0},
        {"A1;B1", false, 0, 0, 0, 0},  {"", false, 0, 0, 0, 0},      {"A99999999", false, 0, 0, 0, 0},
    };
    for (const Range& r : ranges) {
        QPoint first;
        QPoint second;
        const bool ok = CCaculateChild::ParseRange(QString::fromUtf8(r.text), first, second);
        EXPECT_EQ(ok, r.ok) << r.text;
        if (ok && r.ok) {
            EXPECT_EQ(first, QPoint(r.c1, r.r1)) << r.text;
            EXPECT_EQ(second, QPoint(r.c2, r.r2)) << r.text;
        }
    }

    struct Period
    {
        const char* text;
        bool ok;
        const char* from;
        const char* to;
    };
    // The number of digits decides the meaning. One or two are a month of the book year, with
    // anything above 12 taken as 12; 101 to 112 are the months of the following year; four are
    // month and day; six are year and month; eight are a full date. The two ends are read
    // separately, so 200311:2 runs from 200311 to 200402. 100 fails because it would be month 0,
    // and 20040230 because February has no such day.
    const Period periods[] = {
        {"3", true, "200403", "200403"},
        {"1:3", true, "200401", "200403"},
        {"13", true, "200412", "200412"},
        {"99", true, "200412", "200412"},
        {"101:112", true, "200501", "200512"},
        {"0315", true, "20040315", "20040315"},
        {"200311:2", true, "200311", "200402"},
        {"20040101:20040331", true, "20040101", "20040331"},
        {" 2 : 4 ", true, "200402", "200404"},
        {"0", false, "", ""},
        {"100", false, "", ""},
        {"200413", false, "", ""},
        {"20040230", false, "", ""},
        {"12345", false, "", ""},
        {"a", false, "", ""},
        {"", false, "", ""},
        {"1:2:3", false, "", ""},
        {"1:", false, "", ""},
    };
    CCaculateChild calc;
    // The short forms are completed from this year, so the expected values in the table depend on
    // it.
    calc.m_nBookYear = 2004;
    for (const Period& p : periods) {
        QString from;
        QString to;
        const bool ok = calc.ParsePeriodRange(QString::fromUtf8(p.text), from, to);
        EXPECT_EQ(ok, p.ok) << p.text;
        if (!ok) {
            EXPECT_EQ(calc.GetError(), KXCALC_BAD_PERIOD) << p.text;
        }
        // Compared for refused texts as well, where both ends must be empty.
        EXPECT_EQ(from, QString::fromUtf8(p.from)) << p.text;
        EXPECT_EQ(to, QString::fromUtf8(p.to)) << p.text;
    }

    const QString formula = QStringLiteral("1+sum(A1:B2)*#abc");
    EXPECT_EQ(CCaculateChild::GetWordAtCaret(formula, 4), QStringLiteral("sum"));
    // Position 2 lies just before the s, so a caret touching the start of a word counts as being
    // in it.
    EXPECT_EQ(CCaculateChild::GetWordAtCaret(formula, 2), QStringLiteral("sum"));
    EXPECT_EQ(CCaculateChild::GetWordAtCaret(formula, 15), QStringLiteral("#abc"));
    // A caret beyond the end is treated as standing at the end.
    EXPECT_EQ(CCaculateChild::GetWordAtCaret(formula, 99), QStringLiteral("#abc"));
    // The caret stands between 1 and the plus sign and takes the word on its left.
    EXPECT_EQ(CCaculateChild::GetWordAtCaret(QStringLiteral("1+2"), 1), QStringLiteral("1"));
}

TEST(CaculateChild, AuxConditionsQuoteTheCodes)
{
    CCaculateChild calc;
    // The index is the level of the code. The empty entry at level 2 stands for a level that has
    // no column.
    const QStringList columns{QStringLiteral("K0"), QStringLiteral("K1"), QString(), QStringLiteral("K3")};
    struct Case
    {
        const char* text;
        const char* condition;
    };
    // A backslash separates levels, joined with And; a semicolon separates alternatives, joined
    // with Or. Several alternatives get an outer pair of brackets, so that a further And applies
    // to the whole group. The \a and \b around the star are C++ escapes for the control characters
    // 7 and 8, not letters. Quotes in a code are doubled, which keeps the code within one SQL
    // literal.
    const Case cases[] = {
        {"01", "K0 Like '01\a*\b'"},
        {"01\\02", "K0 Like '01\a*\b' And K1 Like '02\a*\b'"},
        {"01;02", "((K0 Like '01\a*\b') Or (K0 Like '02\a*\b'))"},
        {"01\\02;03", "((K0 Like '01\a*\b' And K1 Like '02\a*\b') Or (K0 Like '03\a*\b'))"},
        {"\\ 05 \\x\\7", "K1 Like '05\a*\b' And K3 Like '7\a*\b'"},  // blank level, level without column
        {"", ""},
        {"x' Or '1'='1", "K0 Like 'x'' Or ''1''=''1\a*\b'"},
    };
    for (const Case& c : cases) {
        QString text = QString::fromUtf8(c.text);
        // The text is replaced in place by its condition; an empty one stays empty and still
        // counts as success.
        ASSERT_TRUE(calc.BuildAuxCondition(text, columns)) << c.text;
        EXPECT_EQ(text, QString::fromUtf8(c.condition)) << c.text;
    }
    // Seven levels are an error, whereas a level that merely lacks a column is passed over.
    QString tooDeep = QStringLiteral("1\\2\\3\\4\\5\\6\\7");
    EXPECT_FALSE(calc.BuildAuxCondition(tooDeep, columns));
    QString text;
    calc.GetErrorText(text);
    EXPECT_EQ(text, QStringLiteral("辅助科目级次太多"));
}

TEST(CaculateChild, ReadyLoadsTheDefaultReport)
{
    CTestHost host;
    CKxContext context;
    context.SetUnitCode(QStringLiteral("01"));
    CKxContext* previous = SetKxContext(&context);

    // Without a default report there is nothing to load.
    CCaculateChild plain;
    EXPECT_TRUE(plain.IsReady());
    EXPECT_EQ(plain.m_bDefaultReport, 0);

    // "#d" names the report; its sheet for "#q" is loaded once.
    CCaculateChild calc;
    calc.m_varList.m_nSoft = 3;
    calc.m_varList.RemoveAll();
    // The host above would accept this very path, so the refusal that follows comes from the
    // calculator itself.
    calc.m_varList.SetVariable(QStringLiteral("#d"), QStringLiteral("\"D:\\账套\\2004.vuz\\3\""), KX_TYPE_TEXT, QString());
    // A report in another data file may name only a data file of the suite.
    EXPECT_FALSE(calc.IsReady());
    EXPECT_EQ(calc.GetError(), KXCALC_DEFAULT_REPORT_NOT_LOADED);
    // Clears what the refused attempt may have left, so that the next IsReady takes the reference
    // from #d again.
    calc.m_strReportPath.clear();
    calc.m_varList.SetVariable(QStringLiteral("#d"), QStringLiteral("3"), KX_TYPE_TEXT, QString());
    // The report run switches decorations and pass selection on first; "#d" is still read.
    calc.m_bStrip = 1;
    calc.m_bPass = 1;
    // The value of #d has no order prefix and so does not belong to pass 2. If the selection
    // applied to it, it would come out empty and no report would be loaded.
    calc.m_nPass = 2;
    ASSERT_TRUE(calc.IsReady());
    EXPECT_EQ(calc.m_bDefaultReport, 1);
    EXPECT_EQ(calc.m_strReportPath, QStringLiteral("3"));
    // GetCell takes the column first. The second cell holds the unit the host was given, so 01
    // shows that the unit code of the context was passed on.
    EXPECT_EQ(calc.GetReportSource().GetCell(1, 0), QStringLiteral("01"));
    EXPECT_TRUE(calc.LoadReportSource(QStringLiteral("3"), QStringLiteral("01")));
    // One load covers the whole test so far: the refused path did not reach the host, and the
    // repeated request for sheet 3 was met from what was already loaded.
    EXPECT_EQ(host.m_loads, 1);
    EXPECT_FALSE(calc.LoadReportSource(QStringLiteral("4"), QStringLiteral("01")));
    // A report asked for directly has an error number of its own, different from that of a default
    // report that cannot be loaded.
    EXPECT_EQ(calc.GetError(), KXCALC_REPORT_NOT_LOADED);

    CCaculateChild broken;
    broken.m_varList.SetVariable(QStringLiteral("#d"), QStringLiteral("1/0"), KX_TYPE_TEXT, QString());
    EXPECT_FALSE(broken.IsReady());
    // The division by zero inside #d is reported as a bad default report, since that is what the
    // caller has to correct.
    EXPECT_EQ(broken.GetError(), KXCALC_BAD_DEFAULT_REPORT);

    SetKxContext(previous);
}

} // namespace
