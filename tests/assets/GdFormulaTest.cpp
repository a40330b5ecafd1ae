// The fixed-asset functions of report formulas on every back end: turnover and balances of
// value, quantity and depreciation beside what the lines hold, tagged classification parts,
// the item-name function, and what is refused or left to other modules.

#include "AssetsFixture.h"

#include "CaculateChild.h"
#include "GdDataType.h"
#include "GdFormula.h"
#include "KxDep.h"

class GdFormulaTest : public AssetsTest
{
protected:
    void SetUp() override
    {
        AssetsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_previousDb = KxContext().GetDatabase();
        KxContext().SetDatabase(Db());
        ASSERT_TRUE(CKxDep().CreateTable(Db(), 21));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into GdDep(HDO,KNO,NA,FNO) Values('','0203','装配车间','02')")));
        // Asset 1 (category 01, department 0203) held at the start, asset 2 (0102, department
        // 0101) bought in February; depreciation each month, March's unreviewed, April's after
        // the period.
        Reviewed(Business("01", "1", gdOpening, "20040101", "", 1000), "01", "0203");
        Reviewed(Business("01", "2", gdAcquisition, "20040215", "0001", 500), "0102", "0101");
        const struct
        {
            const char* asset;
            const char* date;
            const char* number;
            double amount;
            bool reviewed;
        } months[] = {
            {"1", "20040131", "0002", 10, true}, {"1", "20040229", "0003", 10, true}, {"2", "20040229", "0003", 5, true},
            {"1", "20040331", "0004", 10, false}, {"1", "20040430", "0005", 10, true},
        };
        for (const auto& m : months) {
            CGdBusinessRecord dep = Business("01", m.asset, gdDepreciation, m.date, m.number, 0);
            dep.MY1 = m.amount;
            if (m.reviewed)
                dep.OPR1 = QStringLiteral("101");
            dep.LB = QString::fromLatin1(*m.asset == '1' ? "01" : "0102");
            Save(dep, {Line("01", 0, m.amount)}, {Dep(*m.asset == '1' ? "0203" : "0101", 100)});
        }
    }
    void TearDown() override
    {
        if (m_previousDb != reinterpret_cast<CKxDatabase*>(-1))
            KxContext().SetDatabase(m_previousDb);
        AssetsTest::TearDown();
    }
    void Reviewed(CGdBusinessRecord b, const char* lb, const char* dep)
    {
        b.OPR1 = QStringLiteral("101");
        b.LB = QString::fromLatin1(lb);
        Save(b, {}, {Dep(dep, 100)});
    }
    // The function's answer (1 done, -1 refused, 0 not this module's), its result and type.
    int Call(const char* name, const char* arguments, QString* value = nullptr, int* type = nullptr)
    {
        CCaculateChild calc;
        calc.m_varList.SetVariable(QStringLiteral("#y"), QStringLiteral("\"200412\""), KX_TYPE_TEXT, QString());
        calc.m_varList.SetVariable(QStringLiteral("#z"), QStringLiteral("\"\""), KX_TYPE_TEXT, QString());
        calc.m_varList.SetVariable(QStringLiteral("#q"), QStringLiteral("\"\""), KX_TYPE_TEXT, QString());
        QString result;
        int t = 0;
        const int answer = CallGdFormulaFunction(calc, QString::fromLatin1(name), QString::fromUtf8(arguments), result, t);
        if (value)
            *value = result;
        if (type)
            *type = t;
        return answer;
    }
    double Value(const char* name, const char* arguments)
    {
        QString value;
        int type = 0;
        EXPECT_EQ(Call(name, arguments, &value, &type), 1) << name << " " << arguments;
        EXPECT_EQ(type, KX_TYPE_NUMBER);
        return value.toDouble();
    }

private:
    CKxDatabase* m_previousDb = reinterpret_cast<CKxDatabase*>(-1);
};

TEST_P(GdFormulaTest, SumsOfThePeriod)
{
    const struct
    {
        const char* name;
        const char* arguments;
        double expected;
    } cases[] = {
        // Depreciation of January to March, reviewed lines, no opening balance.
        {"gdzjf", "\"\",\"200401:200403\"", 25},
        {"gdzjf", "\"\",\"200402:200402\"", 15},
        // Balances: at the end of the period everything up to it; at its start the openings
        // and what came before.
        {"gdy", "\"\",\"200401:200403\"", 1500},
        {"gdyc", "\"\",\"200402:200403\"", 1000},
        {"gdzjy", "\"\"", 35},
        {"gdsly", "\"\"", 2},
        // Tagged parts: category 01 with its sub-categories, a department.
        {"gdy", "\"L01\"", 1500},
        {"gdy", "\"L01\\B0203\"", 1000},
        {"gdy", "\"L0102\"", 500},
        {"gdzjy", "\"B0101\"", 5},
        {"gdy", "\"1\"", 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.arguments);
        EXPECT_DOUBLE_EQ(Value(c.name, c.arguments), c.expected);
    }
}

TEST_P(GdFormulaTest, ItemNamesAndRefusals)
{
    QString value;
    int type = 0;
    EXPECT_EQ(Call("gda", "\"B0203\"", &value, &type), 1);
    EXPECT_EQ(value, QStringLiteral("装配车间"));
    EXPECT_EQ(type, KX_TYPE_TEXT);
    EXPECT_EQ(Call("gda", "\"B9999\"", &value), 1);
    EXPECT_TRUE(value.isEmpty()) << "an unknown code names nothing";
    // Another module's function is left to it.
    EXPECT_EQ(Call("zwy", "\"1001\""), 0);
    // Refused: an unknown tag letter, too many arguments, a data file outside the suite, a
    // value that tries to be SQL.
    EXPECT_EQ(Call("gdy", "\"X01\""), -1);
    EXPECT_EQ(Call("gdy", "\"L01\",\"200412\",\"\",\"\",\"\""), -1);
    EXPECT_EQ(Call("gdy", "\"L01\",\"200412\",\"../../etc/passwd\""), -1);
    EXPECT_EQ(Call("gdy", "\"L01'' Or ''1''=''1\""), -1) << "its letters are tags";
    EXPECT_DOUBLE_EQ(Value("gdy", "\"L01''\""), 0) << "a quote is part of the code";
}

KX_INSTANTIATE_BACKENDS(GdFormulaTest);

// The wizard's picker: the part to replace is the last with several parts allowed, else the
// first; a part of another kind is appended, one of the same kind (or without code) replaced.
TEST(GdFormulaPick, ThePickedPartReplacesOrFollowsTheCurrentOnes)
{
    const struct
    {
        const char* text;
        int flag;
        int pickKind; // -1: cancelled
        const char* pickCode;
        int preselected;
        const char* preselectedCode;
        const char* result;
    } cases[] = {
        {"L01", 1, 3, "0203", 0, "01", "L01\\B0203"},
        {"L01", 1, 0, "02", 0, "01", "L02"},
        {"L01\\B0203", 1, 3, "0101", 3, "0203", "L01\\B0101"},
        {"L01\\B0203", 0, 3, "0101", 0, "01", "B0101"},
        {"", 1, 0, "01", 7, "", "L01"},
        {"7", 1, 7, "9", 7, "7", "9"},
        {"L", 1, 3, "0203", 0, "", "B0203"},
        {"L01", 1, -1, "", 0, "01", "L01"},
        {"X01", 1, 0, "01", -2, "", "X01"},
    };
    for (const auto& c : cases) {
        int seenKind = -2;
        QString seenCode;
        bool asked = false;
        const auto previous = CGdDataType::SetArgumentPicker([&](bool, int& kind, QString& code) {
            asked = true;
            seenKind = kind;
            seenCode = code;
            if (c.pickKind < 0)
                return false;
            kind = c.pickKind;
            code = QString::fromLatin1(c.pickCode);
            return true;
        });
        CGdDataType type;
        EXPECT_EQ(type.PickFormulaArgument(c.flag, QString::fromLatin1(c.text)), QString::fromLatin1(c.result))
            << c.text << " " << c.flag;
        EXPECT_EQ(asked, c.preselected != -2) << c.text;
        if (asked) {
            EXPECT_EQ(seenKind, c.preselected) << c.text;
            EXPECT_EQ(seenCode, QString::fromLatin1(c.preselectedCode)) << c.text;
        }
        CGdDataType::SetArgumentPicker(previous);
    }
}
