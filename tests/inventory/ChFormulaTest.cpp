// The inventory functions of report formulas on every back end: balances before and at the end
// of a period and turnovers beside what the lines hold, tagged object parts (category, order
// lines, direction, target warehouse and unit), object names, the cost right, the picker's
// argument text, and what is refused or left to other modules.

#include "StockDocFixture.h"

#include "BbDataType.h"
#include "CaculateChild.h"
#include "ChFormula.h"
#include "KxNumber.h"
#include "KxbbData.h"
#include "ReportCalc.h"

class ChFormulaTest : public StockDocTest
{
protected:
    void SetUp() override
    {
        StockDocTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(CChd().CreateTable(Db(), 0));
        ASSERT_TRUE(CChLb(0).CreateTable(Db(), 0));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into Chd(KNO,NA) Values('01','食品')")));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into ChLb(HDO,KNO,NA) Values('02','01','南库')")));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into ChLb(HDO,KNO,NA) Values('03','01','北库')")));
        struct L
        {
            int docClass, kind, sign;
            const char* date;
            const char* item;
            const char* category;
            double nu, my, tax, mys, taxs, wlk;
            const char* fno;
            const char* fdo;
            bool reviewed;
            int state;
        } lines[] = {
            {0, -1, 1, "20050101", "1001", "01", 10, 100, 0, 0, 0, 0, "", "", true, 0},      // opening
            {0, 0, 1, "20050210", "1001", "01", 5, 60, 10, 0, 0, 20, "S1", "", true, 0},     // bought
            {0, 0, -1, "20050305", "1001", "01", 3, 36, 0, 50, 7, 0, "01", "", true, 0},     // sold
            {0, 0, 1, "20050306", "1002", "02", 7, 70, 0, 0, 0, 0, "", "", true, 0},         // bought
            {0, 0, 1, "20050307", "1001", "01", 100, 1, 0, 0, 0, 0, "", "", false, 0},       // unreviewed
            {0, 0, 1, "20050308", "1001", "01", 1000, 1, 0, 0, 0, 0, "", "", true, 4},       // voided
            {0, 3, -1, "20050309", "1001", "01", 2, 24, 0, 0, 0, 0, "01", "02", true, 0},    // transfer
            {0, 7, 1, "20050310", "", "", 0, 0, 0, 0, 0, 30, "S1", "", true, 0},          // payment
            {1, 0, 1, "20050311", "1001", "01", 40, 400, 0, 0, 0, 0, "", "", true, 0},       // ordered
        };
        int n = 0;
        for (const L& l : lines) {
            CStockDocEngine r = Doc(l.kind, l.sign, "0001", l.date);
            r.YW = l.kind;
            r.RN = ++n;
            r.KNO = QString::fromLatin1(l.item);
            r.CHD = QString::fromLatin1(l.category);
            r.NU = l.nu;
            r.MY = l.my;
            r.TAX = l.tax;
            r.MYS = l.mys;
            r.TAXS = l.taxs;
            r.WLK = l.wlk;
            r.FNO = QString::fromLatin1(l.fno);
            r.FDO = QString::fromLatin1(l.fdo);
            r.OPR[6] = l.reviewed ? QStringLiteral("101") : QString();
            r.DOCASE = l.state;
            ASSERT_TRUE(r.InsertRecord(Db(), l.docClass, false));
        }
    }
    // The function's answer (1 done, -1 refused, 0 not this module's), its result and type.
    int Call(const char* name, const char* arguments, QString* value = nullptr, int* type = nullptr,
             QString* error = nullptr)
    {
        CCaculateChild calc;
        calc.m_nBookYear = 2005;
        calc.m_varList.SetVariable(QStringLiteral("#y"), QStringLiteral("\"200503\""), KX_TYPE_TEXT, QString());
        calc.m_varList.SetVariable(QStringLiteral("#z"), QStringLiteral("\"\""), KX_TYPE_TEXT, QString());
        calc.m_varList.SetVariable(QStringLiteral("#q"), QStringLiteral("\"\""), KX_TYPE_TEXT, QString());
        QString result;
        int t = 0;
        const int answer = CallChFormulaFunction(calc, QString::fromLatin1(name), QString::fromUtf8(arguments), result, t);
        if (value)
            *value = result;
        if (type)
            *type = t;
        if (error) {
            calc.GetErrorText(*error);
            if (answer == -1 && calc.GetError() == KXCALC_REFUSED)
                error->prepend(QStringLiteral("refused "));
        }
        return answer;
    }
    double Value(const char* name, const char* arguments)
    {
        QString value, error;
        int type = 0;
        EXPECT_EQ(Call(name, arguments, &value, &type, &error), 1) << qPrintable(error);
        EXPECT_EQ(type, KX_TYPE_NUMBER);
        return value.toDouble();
    }
};

TEST_P(ChFormulaTest, BalancesAndTurnovers)
{
    const struct
    {
        const char* name;
        const char* arguments;
        double expected;
    } cases[] = {
        // Before the period, with the opening lines; at its end; moved within it, no openings.
        {"chslyc", "\"L01\"", 15},
        {"chsly", "\"L01\"", 10},
        {"chslym", "\"L01\"", 10},
        {"chslf", "\"L01\"", -5},
        {"chslf", "\"\",\"200501:200503\"", 7},
        // Dates filter T, months TT; equal ends one day.
        {"chslyc", "\"L01\",\"20050301:20050331\"", 15},
        {"chslf", "\"L01\",\"20050210:20050210\"", 5},
        {"chslf", "\"L01\",\"20050301:20050308\"", -3},
        // Costs, taxes and sales; a balance of the output tax the wizard does not offer.
        {"chy", "\"1001\"", 100},
        {"chjxf", "\"\",\"200502\"", 10},
        {"chnby", "\"1001\"", 90},
        {"chxxy", "\"\"", 7},
        {"chxef", "\"\"", 50},
        {"chnxf", "\"\"", 43},
        // Settled and open amounts of the payable side.
        {"chyff", "\"\"", 30},
        {"chwfy", "\"\"", 10},
        // Order lines under T1; T2 and T9 the documents.
        {"chslf", "\"T1\"", 40},
        {"chslf", "\"T2\"", 2},
        {"chslf", "\"T9\"", 2},
        // Directions: R0 inbound, R1 outbound, anything else both.
        {"chslf", "\"R0\"", 7},
        {"chslf", "\"R1\"", -5},
        {"chslf", "\"R2\"", 2},
        // A target warehouse and its unit; items as an untagged part, prefixes of codes.
        {"chslf", "\"E01-02\"", -2},
        {"chslf", "\"E01-03\"", 0},
        {"chslf", "\"E01\"", -5},
        {"chslf", "\"1002\"", 7},
        {"chsly", "\"10\"", 17},
        {"chsly", "\"L0\"", 17},
        // Quotes and wildcards are part of the code, never SQL.
        {"chsly", "\"L01''\"", 0},
        {"chsly", "\"L01%\"", 0},
        {"chsly", "\"L0_\"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.arguments);
        EXPECT_DOUBLE_EQ(Value(c.name, c.arguments), c.expected);
    }
}

TEST_P(ChFormulaTest, NamesRefusalsAndOtherModules)
{
    const struct
    {
        const char* name;
        const char* arguments;
        int answer;
        const char* value;
    } cases[] = {
        {"cha", "\"L01\"", 1, "食品"},
        {"chars", "\"L01\"", 1, "食品"},
        {"cha", "\"E01-02\"", 1, "南库"},
        {"cha", "\"E01-03\"", 1, "北库"},
        {"cha", "\"P0101\"", 1, "0101"},
        {"cha", "\"\"", 1, ""},
        {"cha", "\"L99\"", 1, ""},
        // Not this module's.
        {"char", "\"L01\"", 0, ""},
        {"Char", "65", 0, ""},
        {"CHAR", "65", 0, ""},
        {"gdy", "\"L01\"", 0, ""},
        {"chsl1f", "\"L01\"", 0, ""},
        {"chsln", "\"L01\"", 0, ""},
        // Refused: a letter naming nothing, too many arguments, a data file outside the suite.
        {"chslf", "\"H01\"", -1, ""},
        {"cha", "\"H01\"", -1, ""},
        {"chslf", "\"L01\",\"200503\",\"\",\"\",\"\"", -1, ""},
        {"cha", "\"L01\",\"\",\"\",\"\"", -1, ""},
        {"chslf", "\"L01\",\"200503\",\"../../etc/passwd\"", -1, ""},
        {"chslf", "\"L01\",\"2005x\"", -1, ""},
        {"chsly", "\"L01'' Or ''1''=''1\"", -1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.arguments);
        QString value;
        int type = 0;
        EXPECT_EQ(Call(c.name, c.arguments, &value, &type), c.answer);
        if (c.answer == 1) {
            EXPECT_EQ(value, QString::fromUtf8(c.value));
            EXPECT_EQ(type, KX_TYPE_TEXT);
        }
    }
}

TEST_P(ChFormulaTest, CostFiguresNeedTheCostRight)
{
    GrantRights({"0702"});
    QString value, error;
    for (const char* name : {"chf", "chy", "chjxf", "chnby"}) {
        EXPECT_EQ(Call(name, "\"\"", &value, nullptr, &error), -1) << name;
        EXPECT_EQ(error, QStringLiteral("refused ") + QString::fromLatin1(name)
                             + QStringLiteral("：没有存货“成本查询”权限(39)，不能取成本数！"))
            << name;
    }
    // Quantities, sales and settlements are no cost figures.
    EXPECT_DOUBLE_EQ(Value("chslf", "\"\""), 2);
    EXPECT_DOUBLE_EQ(Value("chxef", "\"\""), 50);
    EXPECT_DOUBLE_EQ(Value("chyff", "\"\""), 30);
}

// A report calculated by an operator without the cost right: the quantity computes, each cost
// cell shows why it has no figure, and the run names both.
TEST_P(ChFormulaTest, RefusedCostCellsShowTheirReasonAndAreNamed)
{
    GrantRights({"0702"});
    InitReportLayer();
    CChDataType module;
    KxContext().AddModule(&module);
    CKxbbData sheet;
    sheet.sNa = QStringLiteral("存货表");
    sheet.nRowNum = 1;
    sheet.nColNum = 3;
    sheet.ResizeArrays();
    const char* formulas[] = {"chf(\"\",\"200503\",\"\",\"\")", "chslf(\"\",\"200503\",\"\",\"\")",
                              "chjxf(\"\",\"200503\",\"\",\"\")"};
    for (int c = 0; c < 3; ++c)
        sheet.arrCellText[sheet.CellIndex(c, 0)] = QString(QChar(1)) + QString::fromLatin1(formulas[c]) + QChar(1);
    CReportCalculation run(sheet, 3, Db()->GetDatabaseName() + QStringLiteral("\\7\\1"));
    QStringList failed;
    while (run.HasCell()) {
        if (!run.EvaluateCell())
            failed << GetColumnName(run.Column());
        if (!run.NextCell())
            break;
    }
    KxContext().RemoveModule(&module);
    const QString refusal = QStringLiteral("没有存货“成本查询”权限(39)，不能取成本数！");
    EXPECT_EQ(failed, QStringList({"A", "C"}));
    EXPECT_TRUE(run.m_values.value(0).endsWith(refusal)) << qPrintable(run.m_values.value(0));
    EXPECT_EQ(run.m_values.value(1), QStringLiteral("2.00"));
    EXPECT_TRUE(run.m_values.value(2).endsWith(refusal)) << qPrintable(run.m_values.value(2));
    EXPECT_EQ(run.m_refusedCells, QStringList({"A1", "C1"}));
    EXPECT_EQ(run.RefusedCellsText(), QStringLiteral("没有取数权限的单元格：A1、C1"));
}

TEST(ChFormulaPick, PickedObjectsReplaceOrFollowTheLastPart)
{
    const struct
    {
        bool multiple;
        const char* text;
        char letter;
        const char* code;
        const char* expected;
    } cases[] = {
        {true, "L01\\C02", 'C', "03", "L01\\C03"},
        {true, "L01", 'C', "03", "L01\\C03"},
        {false, "L01\\C02", 'C', "03", "C03"},
        {true, "", 0, "0101", "0101"},
        {true, "0101\\C02", 0, "02", "0101\\C02\\02"},
        {true, "C02", 'C', "0301", "C0301"},
        {false, "", 'L', "01", "L01"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ComposePickedObject(c.multiple, QString::fromLatin1(c.text), c.letter, QString::fromLatin1(c.code)),
                  QString::fromLatin1(c.expected))
            << c.text;
}

KX_INSTANTIATE_BACKENDS(ChFormulaTest);
