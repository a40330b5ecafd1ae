// The payroll functions of report formulas: their sums beside the raw query, the object
// tags, the right and the argument checks.

#include "PayrollFixture.h"

#include "CaculateChild.h"
#include "GzFormula.h"

// Runs payroll formula functions against six fixed rows whose amounts have different magnitudes,
// so a wrong sum shows which row was wrongly taken or lost. Call returns the raw answer, value and
// error text; Value adds the demand that the call succeeded.
class GzFormulaTest : public PayrollTest
{
protected:
    void SetUp() override
    {
        // A skip or fatal failure in the base SetUp only returns from that function, so both are
        // checked before any row is stored.
        PayrollTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Put("200503", "001", "01", 100, "0101");
        Put("200503", "002", "01", 20, "0102");
        Put("200503", "003", "01", 3, "02");
        Put("200503", "0011", "01", 4000, "0101");
        Put("200503", "001", "02", 7, "0101", "1", "01");
        Put("200502", "001", "01", 50000, "0101");
    }
    // The function's answer (1 done, -1 failed, 0 not payroll) and its value.
    int Call(const char* name, const char* arguments, QString* value = nullptr, QString* error = nullptr)
    {
        CCaculateChild calc;
        // Calls without a third argument are expected to sum 200503, the month set here. The value
        // carries its own quotes.
        calc.m_varList.SetVariable(QStringLiteral("#y"), QStringLiteral("\"200503\""), KX_TYPE_TEXT, QString());
        calc.m_varList.SetVariable(QStringLiteral("#z"), QStringLiteral("\"\""), KX_TYPE_TEXT, QString());
        calc.m_varList.SetVariable(QStringLiteral("#q"), QStringLiteral("\"\""), KX_TYPE_TEXT, QString());
        QString result;
        int type = 0;
        const int answer = CallGzFormulaFunction(calc, QString::fromLatin1(name), QString::fromUtf8(arguments), result, type);
        if (value)
            *value = result;
        if (error)
            calc.GetErrorText(*error);
        return answer;
    }
    double Value(const char* name, const char* arguments)
    {
        QString value, error;
        EXPECT_EQ(Call(name, arguments, &value, &error), 1) << arguments << " " << error.toStdString();
        return value.toDouble();
    }
};

TEST_P(GzFormulaTest, SumsEqualTheRawQuery)
{
    EXPECT_DOUBLE_EQ(Value("gz", "\"001;002\\B01\",\"01\""),
                     Sum(QStringLiteral("Where Left(KNO,3) In ('001','002') And Left(DW,2)='01' And XM='01' And "
                                        "Left(T,6)='200503'")));
    // Codes match by prefix: 001 also takes 0011, so 100 + 4000 + 20 = 4120. Employee 003 and the
    // row of 200502 stay out.
    EXPECT_DOUBLE_EQ(Value("gz", "\"001;002\\B01\",\"01\""), 4120);
    EXPECT_DOUBLE_EQ(Value("gzb", "\"01\",\"X\""), Value("gz", "\"B01\",\"X\""));
    // The item range takes in the single row of item 02: 4120 + 7 = 4127.
    EXPECT_DOUBLE_EQ(Value("GZZ", "\"B01\",\"01:02\""), 4127);
    EXPECT_DOUBLE_EQ(Value("gz", "\"D01\",\"02\""), 7);
    EXPECT_DOUBLE_EQ(Value("gz", "\"Y1\",\"02\""), 7);
    // Both months count, again with 0011: 100 + 4000 + 50000 = 54100.
    EXPECT_DOUBLE_EQ(Value("gz", "\"001\",\"01\",\"200502:200503\""), 54100);
    EXPECT_DOUBLE_EQ(Value("gz", "\"001\",\"01\",\"200501\""), 0);
    // A quote in an argument is a value, not SQL.
    EXPECT_DOUBLE_EQ(Value("gz", "\"001'';--\",\"01\""), 0);
    // Letters are tags: an unknown one is refused.
    EXPECT_EQ(Call("gz", "\"001' Or ''='\",\"01\""), -1);
}

TEST_P(GzFormulaTest, ChecksComeFirst)
{
    EXPECT_EQ(Call("zw", "1"), 0);
    QString error;
    EXPECT_EQ(Call("gz", "\"001\"", nullptr, &error), -1);
    EXPECT_TRUE(error.contains(QStringLiteral("函数参数数目过少"))) << error.toStdString();
    EXPECT_EQ(Call("gz", "\"Q01\",\"01\"", nullptr, &error), -1);
    EXPECT_EQ(Call("gz", "\"001\",\"01\",\"200503\",\"../../etc/passwd\"", nullptr, &error), -1);
    // The rights change last, so the refusals above come from the arguments and not from a missing
    // right.
    GrantRights({"0604"});
    EXPECT_EQ(Call("gz", "\"001\",\"01\"", nullptr, &error), -1);
    EXPECT_TRUE(error.contains(QStringLiteral("当前操作员没有此项功能的操作权限！"))) << error.toStdString();
}

KX_INSTANTIATE_BACKENDS(GzFormulaTest);
