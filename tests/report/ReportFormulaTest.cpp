// Report formulas: the report functions and variables, the pass order of a calculation with
// its cycle errors, the cell formats of results, audit, the batch commands of the catalogue
// with consolidation by unit, the consolidation program and the ledger-figure cache.

#include "CaculateChild.h"
#include "KxDw.h"
#include "KxNumber.h"
#include "KxTabArray.h"
#include "ReportCalc.h"
#include "ReportConsolidate.h"
#include "ReportFigures.h"
#include "ReportFixture.h"
#include "ReportFunctions.h"
#include "SysCsParam.h"

#include <QFile>

namespace {

// Runs report formulas against a test database and checks results, messages and stored values.
// Eval takes a single formula through a fresh calculator; CReportCalculation is driven cell by
// cell for passes, cycles and audit; the module's batch commands are answered by scripted prompts
// and checked through StoredValue. Units and catalogue rows have to be stored before the commands
// that use them. Ledger figures come from a fake source that records each load, and a second
// fixture runs the source-report program over real data files in a temporary folder.
class ReportFormulaTest : public ReportDbTest
{
protected:
    void SetUp() override
    {
        ReportDbTest::SetUp();
        // A failed or skipped base set-up leaves no environment to work with, so the module is not
        // registered then.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_module.m_nType = kReportModule;
        KxContext().AddModule(&m_module);
    }
    // A report's variables: the calculator's built-ins and the report module's.
    static CFormulaVarList ReportVariables()
    {
        CFormulaVarList list(kReportModule, 0);
        list.RemoveAll();
        return list;
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown after a skipped SetUp too, so this can run for a module that
        // was not added.
        KxContext().RemoveModule(&m_module);
        ReportDbTest::TearDown();
    }
    // A report path is the database name, the report number and the parts of the sub-report
    // number, joined by backslashes. A master report's path ends after the report number.
    QString Path(const QString& rest) const { return Db()->GetDatabaseName() + QLatin1Char('\\') + rest; }
    void AddCatalogue(int no, const QString& subNo, const char* name)
    {
        // An ASSERT in a helper returns from the helper alone; the calling test goes on.
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into bbInfo7(nNo,sSubNo,sNa,srptNo) Values(?,?,?,'')"),
                                  QString(), {no, subNo, QString::fromUtf8(name)}));
    }
    // Evaluates `formula` for the report at `path`; the result, or "ERR:" and the error text.
    QString Eval(const QString& path, const QString& formula)
    {
        // A new calculator for each formula keeps errors and results from carrying over. What must
        // outlive one formula, such as loaded ledger rows, has to be held by the test.
        CCaculateChild calc;
        calc.m_varList = ReportVariables();
        calc.m_strReportPath = path;
        // An empty path means that there is no default report, which is how the tests reach the
        // error for a cell range without one.
        calc.m_bDefaultReport = path.isEmpty() ? 0 : 1;
        QString result;
        int type = 0;
        if (calc.Calculate(formula, result, type))
            return result;
        QString error;
        calc.GetErrorText(error);
        return QStringLiteral("ERR:") + error;
    }
    void AddUnit(const char* code, const char* name)
    {
        CKxDw unit;
        unit.CodeValue() = QString::fromUtf8(code);
        unit.NameValue() = QString::fromUtf8(name);
        // The name goes into column JA as well as the name value.
        unit.TextValue(unit.FindColumn(QStringLiteral("JA"))) = QString::fromUtf8(name);
        ASSERT_TRUE(unit.InsertRecord(Db(), 0));
        CSysCsParam grant(Db());
        // The grant is for operator 101, the one the fixture logs in.
        grant.Set(4000, 1, QString::fromUtf8(code), QStringLiteral("101"));
        ASSERT_TRUE(grant.Insert());
    }
    QString StoredValue(int no, const QString& subNo, const QString& unit, int x, int y)
    {
        // nx and ny count from 1, while CellIndex counts from 0: (2, 1) here is B1, which is cell
        // (1, 0) of a sheet. An empty unit stands for the whole book.
        return Db()->QueryStringAndCount(
                       QStringLiteral("rtrim(sValue) From bbInfo6 Where nNo=? And sSubNo=? And HDO=? And nx=? And ny=?"),
                       QString(), KxBind({no, subNo, unit, x, y}))
            .trimmed();
    }

    CBbDataType m_module;
};

TEST_P(ReportFormulaTest, PathCellAndPageFunctions)
{
    // Three levels below the file: report 3, then sub-report 01\02. dir(n) drops n levels from the
    // end and gives nothing when n is too large; bbpath(n) keeps n levels below the report and
    // stops at the full path.
    const QString path = Path(QStringLiteral("3\\01\\02"));
    // char counts columns from 1, so 26 is Z, 27 is AA and 28 is AB; 0 gives an empty text. page
    // and totalpage return the marks 20 and 21, which the painter turns into numbers when
    // printing.
    struct Case
    {
        const char* formula;
        QString expected;
    } cases[] = {
        {"dir()", path},
        {"dir(1)", Path(QStringLiteral("3\\01"))},
        {"dir(2)", Path(QStringLiteral("3"))},
        {"dir(9)", QString()},
        {"bbpath()", Path(QStringLiteral("3"))},
        {"bbpath(1)", Path(QStringLiteral("3\\01"))},
        {"bbpath(9)", path},
        {"bbxh()", QStringLiteral("3")},
        {"bbxh(1)", QStringLiteral("01")},
        {"bbxh(5)", QStringLiteral("3\\01\\02")},
        {"dirt(1)", QStringLiteral("01")},
        {"dirn()", QStringLiteral("02")},
        {"char(28)", QStringLiteral("AB")},
        {"char(1)", QStringLiteral("A")},
        {"char(0)", QString()},
        {"page()", QString(QChar(20))},
        {"totalpage()", QString(QChar(21))},
        {"bbna(1,2)", QString::fromUtf8("ERR:bbna：函数参数数目过多！")},
        {"col(1)", QString::fromUtf8("ERR:col：函数参数数目过多！")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval(path, QString::fromUtf8(c.formula)), c.expected) << c.formula;
    // With no sub-report the last level is the report number itself.
    EXPECT_EQ(Eval(Path(QStringLiteral("3")), QStringLiteral("dirn()")), QStringLiteral("3"));
    EXPECT_TRUE(Eval(QString(), QStringLiteral("sum(A1)")).contains(QString::fromUtf8("未设置默认报表！")));
    // 0A is not a number, so dirn fails instead of returning the text.
    EXPECT_TRUE(Eval(Path(QStringLiteral("3\\0A")), QStringLiteral("dirn()")).contains(QString::fromUtf8("数据类型不匹配！")));
    // bbna reads the name from the catalogue, so the row is added before the formula runs.
    AddCatalogue(3, QStringLiteral("01\\02"), "二月");
    EXPECT_EQ(Eval(path, QStringLiteral("bbna()")), QString::fromUtf8("二月"));
}

// The period functions follow the month sub-report's number; a master report has no period.
TEST_P(ReportFormulaTest, PeriodFunctionsOfAMonthSubReport)
{
    AddCatalogue(3, QString(), "资产负债表");
    // Sub-report 3, named as a month, gives March of the fixture's year 2026; the range of
    // periodlj therefore starts at 202601, and the last day is 31.
    AddCatalogue(3, QStringLiteral("3"), "月");
    Env().m_strNA = QString::fromUtf8("岚山公司");
    const QString march = Path(QStringLiteral("3\\3"));
    EXPECT_EQ(Eval(march, QStringLiteral("period()")), QStringLiteral("202603"));
    EXPECT_EQ(Eval(march, QStringLiteral("periodname()")), QString::fromUtf8("2026年3月"));
    EXPECT_EQ(Eval(march, QStringLiteral("periodlj()")), QStringLiteral("202601:202603"));
    EXPECT_EQ(Eval(march, QStringLiteral("periodd2()")), QStringLiteral("20260331"));
    EXPECT_EQ(Eval(march, QStringLiteral("fyear()")), QStringLiteral("2026"));
    EXPECT_EQ(Eval(march, QStringLiteral("co()")), QString::fromUtf8("岚山公司"));
    EXPECT_TRUE(Eval(Path(QStringLiteral("3")), QStringLiteral("period()")).startsWith(QStringLiteral("ERR:")));
    EXPECT_EQ(DataFileYear(QStringLiteral("/data/book/2004.vuz")), 2004);
    // Of a longer run of digits the last four are the year: 00012004 gives 2004. A name without
    // digits gives 0.
    EXPECT_EQ(DataFileYear(QStringLiteral("vuz00012004")), 2004);
    EXPECT_EQ(DataFileYear(QStringLiteral("/data/book/x.vuz")), 0);
}

// The variables come in their order and are evaluated through the report functions.
TEST_P(ReportFormulaTest, VariablesInOrderAndEvaluated)
{
    CFormulaVarList list(kReportModule, 0);
    m_module.AddOwnFormulaVariables(list);
    const QStringList expected = {"#d", "#d1", "#d2", "#d3", "#c", "#r", "#n", "#nn", "#y", "#yy", "#h", "#m",
                                  "#ymd", "#ym", "#u", "#t", "#tc", "#tr", "#sr", "#sc", "#v", "#k", "#y1", "#y2",
                                  "#y3", "#y4", "#y5", "#ty", "#jc"};
    QStringList names;
    for (int i = 0; i < list.GetCount(); ++i)
        names << list.GetAt(i).m_strName;
    // The tail of the list alone is compared, so variables placed before the module's own do not
    // matter here.
    EXPECT_EQ(names.mid(names.size() - expected.size()), expected);

    AddCatalogue(3, QString(), "资产负债表");
    AddCatalogue(3, QStringLiteral("3"), "月");
    CKxbbData sheet = MakeSheet(3, 3);
    sheet.varList = list;
    CReportCalculation run(sheet, 3, Path(QStringLiteral("3\\3")));
    // Setting the formula on the run leaves the sheet's texts alone. In B2 of sub-report 3, #u
    // gives B2, #y gives 202603 and #ym the same month in words.
    run.m_formulas[sheet.CellIndex(1, 1)] = QStringLiteral("#u+\"/\"+#y+\"/\"+#ym");
    // Restricts the run to B2, so a single EvaluateCell is enough.
    run.SetAreas({KxIntRect{1, 1, 1, 1}});
    ASSERT_TRUE(run.EvaluateCell()) << run.m_strHint.toStdString();
    EXPECT_EQ(run.m_strResult, QString::fromUtf8("B2/202603/2026年3月"));
}

// sum, count and get read the values of the run; a "1:" formula sees what pass 0 wrote;
// numbers take the cell's decimals without separators.
TEST_P(ReportFormulaTest, CalculationPassesGroupFunctionsAndFormats)
{
    CKxbbData sheet = MakeSheet(4, 3);
    // The digit before the colon is the pass and no prefix means pass 0. Pass 0 gives A1 = 10 and
    // B1 = 2.5; A2 sums them in pass 1 with the corners given in reverse order; C2 multiplies the
    // 12.5 by 100 in pass 2. The last argument of count is a condition tried on each cell, so B2
    // counts C1 alone.
    for (auto [c, r, f] : {std::tuple{0, 0, "10"}, std::tuple{1, 0, "2.5"},
                           std::tuple{0, 1, "1:sum(B1:A1)"},                          // A2: 12.5 after pass 0
                           std::tuple{1, 1, "1:count(A1:C1,,,len(trim(get(#v)))=0)"}, // B2: C1 is empty
                           std::tuple{2, 1, "2:get(A2)*100"},                         // C2 reads pass 1
                           std::tuple{0, 2, "get(\"A1;B1\")"}, std::tuple{1, 2, "get(A1:B1)"},
                           std::tuple{2, 2, "sum(A1:Z2)"}})                           // C3 clipped
        sheet.arrCellText[sheet.CellIndex(c, r)] = QString(QChar(1)) + QString::fromUtf8(f) + QChar(1);
    sheet.varList = ReportVariables();
    CReportCalculation run(sheet, 3, Path(QStringLiteral("7\\1")));
    QStringList failures;
    // A failing cell does not end the run: its hint is noted and NextCell moves on, returning
    // false after the last cell of the last pass.
    while (run.HasCell()) {
        if (!run.EvaluateCell())
            failures << GetColumnName(run.Column()) + QString::number(run.Row() + 1) + QLatin1Char('=') + run.m_strHint;
        if (!run.NextCell())
            break;
    }
    // Results are read from the run's values, not from the sheet's texts.
    auto value = [&](int c, int r) { return run.m_values.at(sheet.CellIndex(c, r)); };
    EXPECT_EQ(value(0, 1), QStringLiteral("12.50"));
    EXPECT_EQ(value(1, 1), QStringLiteral("1.00"));
    EXPECT_EQ(value(2, 1), QStringLiteral("1250.00"));
    EXPECT_EQ(value(2, 2), QStringLiteral("12.50")); // pass 0: only A1 and B1 hold values
    // get takes one cell, so both the list A1;B1 and the range A1:B1 fail.
    ASSERT_EQ(failures.size(), 2) << failures.join(u'|').toStdString();
    EXPECT_TRUE(failures.at(0).startsWith(QStringLiteral("A3=")) && failures.at(0).contains(QString::fromUtf8("报表区域参数出错！")));
    EXPECT_TRUE(failures.at(1).startsWith(QStringLiteral("B3=")) && failures.at(1).contains(QString::fromUtf8("报表区域参数出错！")));
}

// Cells that read each other in one pass, or a sum over its own cell, are errors naming the
// cells; the same reads across passes are fine.
TEST_P(ReportFormulaTest, CyclesWithinAPassAreErrors)
{
    CKxbbData sheet = MakeSheet(3, 3);
    // A1 and B1 read each other in pass 0, and C1 lies inside its own range. A2 and B2 also refer
    // to each other, but B2 belongs to pass 1, so A2 finds it empty.
    for (auto [c, r, f] : {std::tuple{0, 0, "get(B1)+1"}, std::tuple{1, 0, "get(A1)+1"}, std::tuple{2, 0, "sum(A1:C1)"},
                           std::tuple{0, 1, "get(B2)+1"}, std::tuple{1, 1, "1:get(A2)+1"}})
        sheet.arrCellText[sheet.CellIndex(c, r)] = QString(QChar(1)) + QString::fromUtf8(f) + QChar(1);
    CReportCalculation run(sheet, 3, Path(QStringLiteral("7\\1")));
    QMap<QString, QString> hints;
    while (run.HasCell()) {
        run.EvaluateCell();
        // The hint belongs to the current cell and has to be taken before NextCell.
        hints[GetColumnName(run.Column()) + QString::number(run.Row() + 1)] = run.m_strHint;
        if (!run.NextCell())
            break;
    }
    EXPECT_EQ(hints.value(QStringLiteral("A1")), QString::fromUtf8("单元格循环引用！A1,B1"));
    EXPECT_EQ(hints.value(QStringLiteral("B1")), QString::fromUtf8("单元格循环引用！A1,B1"));
    // The sum also covers the cycle of A1 and B1, yet the message names just C1.
    EXPECT_EQ(hints.value(QStringLiteral("C1")), QString::fromUtf8("单元格循环引用！C1"));
    EXPECT_EQ(hints.value(QStringLiteral("A2")), QString::fromUtf8("正确!"));
    EXPECT_EQ(hints.value(QStringLiteral("B2")), QString::fromUtf8("正确!"));
    // A2 is 0 + 1 = 1 in pass 0, then B2 is 1 + 1 = 2 in pass 1.
    EXPECT_EQ(run.m_values.at(sheet.CellIndex(1, 1)), QStringLiteral("2.00"));
}

// A result of 0.5 counts as failed, so being other than zero is not enough to pass. Text in braces
// before a formula is its description.
TEST_P(ReportFormulaTest, AuditResultsAndDescriptions)
{
    CKxbbData sheet = MakeSheet(1, 4);
    CReportCalculation audit(sheet, 3, Path(QStringLiteral("7\\1")), true);
    audit.m_formulas = {QStringLiteral("0.5"), QString::fromUtf8("{合计相符}1=1"), QStringLiteral("1:1"),
                        QStringLiteral("nofunc(1)")};
    // The rectangle is left, top, right, bottom: A1 to D1.
    audit.SetAreas({KxIntRect{0, 0, 3, 0}});
    QStringList rows;
    while (audit.HasCell()) {
        audit.EvaluateCell();
        if (audit.m_bAuditListed)
            rows << audit.m_strDescription + QLatin1Char('|') + audit.m_strResult;
        if (!audit.NextCell())
            break;
    }
    // Four formulas give three rows: 1:1 yields 1 in pass 1, has no description and is not listed.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows.at(0), QString::fromUtf8("|错误!"));
    EXPECT_EQ(rows.at(1), QString::fromUtf8("合计相符|正确!"));
    EXPECT_TRUE(rows.at(2).startsWith(QString::fromUtf8("|公式错误：")));
}

// The catalogue's calculation writes every sub-report; a cell with a master text takes no
// value; the whole book and the units each get their own values.
TEST_P(ReportFormulaTest, BatchCalculationAndConsolidationByUnit)
{
    AddUnit("01", "总部");
    AddUnit("0101", "一厂");
    AddUnit("0102", "二厂");
    // The batch commands go through the unit list of the tab state, so the stored units are loaded
    // into it first.
    CKxDw().SelectRecords(Db(), 0, QString(), QString(), &KxTabState().Units());
    CKxbbData sheet = MakeSheet(1, 3);
    sheet.arrCellText[0] = QString::fromUtf8("标题") + QChar(1) + QStringLiteral("7") + QChar(1);
    // The result depends on the length of the unit code: 5 for the whole book, 25 for 01 and 45
    // for 0101 and 0102.
    sheet.arrCellText[1] = QString(QChar(1)) + QStringLiteral("len(dwdm())*10+5") + QChar(1);
    sheet.arrCellText[2] = QString(QChar(1)) + QStringLiteral("get(B1)") + QChar(1);
    sheet.arrNumFormat[2] = {-1, -1}; // a text cell
    Store(sheet, 4);
    AddCatalogue(4, QStringLiteral("1"), "月");

    CScriptedPrompt prompt;
    prompt.ExpectMessage(QString::fromUtf8("你是要计算“表4\\1”吗？"), IDYES)
        .ExpectMessage(QString::fromUtf8("一共成功计算了4张报表。\n报表计算完毕！"));
    // Four reports are written: the whole book and three units.
    EXPECT_TRUE(m_module.CalculateReportsFor(4, QStringLiteral("1")));
    prompt.Verify();
    // The title in A1 is a master text, so the 7 of its formula is not stored.
    EXPECT_EQ(StoredValue(4, QStringLiteral("1"), QString(), 1, 1), QString());
    EXPECT_EQ(StoredValue(4, QStringLiteral("1"), QString(), 2, 1), QStringLiteral("5"));
    EXPECT_EQ(StoredValue(4, QStringLiteral("1"), QStringLiteral("0101"), 2, 1), QStringLiteral("45"));
    EXPECT_EQ(StoredValue(4, QStringLiteral("1"), QStringLiteral("0102"), 3, 1), QStringLiteral("45"));
    // The command changes the current unit as it goes and must put back the one it found.
    EXPECT_EQ(KxContext().GetUnitCode(), QString());

    prompt.ExpectMessage(QString::fromUtf8("你是要按核算单位汇总“表4\\1”吗？"), IDYES)
        .ExpectMessage(QString::fromUtf8("一共成功按核算单位汇总了2张报表。\n报表汇总完毕！"));
    // Two reports are written, for the parent unit 01 and for the whole book; the leaf units are
    // the sources.
    EXPECT_TRUE(m_module.ConsolidateByUnitFor(4, QStringLiteral("1")));
    prompt.Verify();
    // The sum 45 + 45 replaces the calculated 25, and in the whole book the 5; it is not added to
    // them.
    EXPECT_EQ(StoredValue(4, QStringLiteral("1"), QStringLiteral("01"), 2, 1), QStringLiteral("90"));
    EXPECT_EQ(StoredValue(4, QStringLiteral("1"), QString(), 2, 1), QStringLiteral("90"));
    // A text cell is not summed, and the text stored by the calculation before is gone as well.
    EXPECT_EQ(StoredValue(4, QStringLiteral("1"), QStringLiteral("01"), 3, 1), QString()); // text cell
}

// Closed months' sub-reports keep their values and are listed; a failing formula asks, and No
// stops the command with what was written so far.
TEST_P(ReportFormulaTest, BatchSkipsClosedMonthsAndStopsAtAFailingFormula)
{
    CKxbbData sheet = MakeSheet(1, 2);
    sheet.arrCellText[0] = QString(QChar(1)) + QStringLiteral("nosuch()") + QChar(1);
    Store(sheet, 8);
    AddCatalogue(8, QStringLiteral("1"), "月");
    AddCatalogue(8, QStringLiteral("2"), "月");
    StoreValues(8, QStringLiteral("1"), QString(), {{{1, 0}, QStringLiteral("old")}});
    // Month 1 is closed, so sub-report 1 is left out and sub-report 2 is the first one calculated.
    Env().m_nMM = 1;
    CScriptedPrompt prompt;
    // An empty sub-report number asks about all sub-reports of table 8. The answer No to the
    // failing formula ends the run with no report counted, and the closing message still lists the
    // month left out.
    prompt.ExpectMessage(QString::fromUtf8("你是要计算“表8”的所有子表吗？"), IDYES)
        .ExpectMessage(QString::fromUtf8("，A1单元格出借！\n公式：nosuch()\n错误："), IDNO)
        .ExpectMessage(QString::fromUtf8("一共成功计算了0张报表。\n报表未计算完！\n\n已经月结而未计算的子表：\n表8\\1"));
    EXPECT_FALSE(m_module.CalculateReportsFor(8, QString()));
    prompt.Verify();
    // The old value was in B1, which has no formula; it must survive because the closed month is
    // not written at all.
    EXPECT_EQ(StoredValue(8, QStringLiteral("1"), QString(), 2, 1), QStringLiteral("old"));

    // The question names the unit it was calculating for.
    AddUnit("0101", "单位");
    CKxDw().SelectRecords(Db(), 0, QString(), QString(), &KxTabState().Units());
    // The current unit now goes into the message in front of the cell name.
    KxContext().SetUnitCode(QStringLiteral("0101"));
    prompt.ExpectMessage(QString::fromUtf8("(0101)单位，A1单元格出借！\n"), IDNO);
    EXPECT_FALSE(sheet.CalculateAll(Path(QStringLiteral("8\\2"))));
    prompt.Verify();
}

// The open sub-report of a parent unit takes the sums of its leaf units; a leaf unit's report
// cannot be consolidated.
TEST_P(ReportFormulaTest, OpenSubReportConsolidatedOverLeafUnits)
{
    AddUnit("01", "总部");
    AddUnit("0101", "一厂");
    AddUnit("0102", "二厂");
    CKxDw().SelectRecords(Db(), 0, QString(), QString(), &KxTabState().Units());
    CKxbbData master = MakeSheet(1, 2);
    // Makes B1 a text cell, so the 9 stored for unit 0101 must not reach the sum.
    master.arrNumFormat[1] = {-1, -1};
    Store(master, 6);
    StoreValues(6, QStringLiteral("1"), QStringLiteral("0101"), {{{0, 0}, QStringLiteral("1.25")}, {{1, 0}, QStringLiteral("9")}});
    StoreValues(6, QStringLiteral("1"), QStringLiteral("0102"), {{{0, 0}, QStringLiteral("2")}});
    CKxbbDoc doc;
    doc.sheet = master;
    // The parts of a cell text are separated by character 1, and the value follows the third one.
    // The literals are kept apart because a hexadecimal escape would take the digits 100 as its
    // own.
    doc.sheet.arrCellText[0] += QStringLiteral("\x01") + QStringLiteral("100");
    // These fields make the document look like sub-report 1 of report 6 opened from the data file.
    doc.bInDataFile = 1;
    doc.bSubReport = 1;
    doc.nNo = 6;
    doc.sSubNo = QStringLiteral("1");

    CScriptedPrompt prompt;
    // Unit 0101 has no units below it, so the command refuses before it asks anything.
    KxContext().SetUnitCode(QStringLiteral("0101"));
    prompt.ExpectMessage(QString::fromUtf8("当前打开的是一个末级单位报表，不能汇总！"));
    EXPECT_FALSE(ConsolidateDocumentByUnits(doc));
    KxContext().SetUnitCode(QStringLiteral("01"));
    prompt.ExpectMessage(QString::fromUtf8("真的要将此表按(01)总部的所有子单位汇总吗？"), IDYES)
        .ExpectMessage(QString::fromUtf8("一共汇总了2个子单位的报表！"));
    EXPECT_TRUE(ConsolidateDocumentByUnits(doc));
    prompt.Verify();
    // The leaf units are read in turn, but the current unit must be 01 again afterwards.
    EXPECT_EQ(KxContext().GetUnitCode(), QStringLiteral("01"));
    // 1.25 + 2 = 3.25; with the old 100 kept it would be 103.25.
    EXPECT_EQ(CKxbbData::GetPart(doc.sheet.arrCellText[0], 3), QStringLiteral("3.25")); // the old 100 cleared
    EXPECT_EQ(CKxbbData::GetPart(doc.sheet.arrCellText[1], 3), QString());              // a text cell
    // The consolidation is undone in one step, and the refused attempt has left no record.
    EXPECT_EQ(doc.UndoRecords().size(), 1);
}

// Settings are stored as three digits, character 27 and the program. Reading an empty text gives
// the defaults, and settings equal to the defaults are written as an empty text again.
TEST_P(ReportFormulaTest, ConsolidationSettingsAndSources)
{
    const QString def = DefaultConsolidationProgram(QStringLiteral("vuz"));
    KxConsolidationSettings s = ReadConsolidationSettings(QString());
    EXPECT_EQ(s.scale, 0);
    EXPECT_EQ(s.decimals, 2);
    EXPECT_EQ(s.clear, 1);
    s.program = def;
    EXPECT_EQ(WriteConsolidationSettings(s, def), QString());
    s.scale = 4;
    s.clear = 0;
    const QString stored = WriteConsolidationSettings(s, def);
    // 420 is scale 4, decimals 2 and clear 0, one digit each; the program is trimmed before it is
    // stored.
    EXPECT_EQ(stored, QStringLiteral("420") + QChar(27) + def.trimmed());
    const KxConsolidationSettings back = ReadConsolidationSettings(stored);
    EXPECT_EQ(back.scale, 4);
    EXPECT_EQ(back.clear, 0);
    EXPECT_EQ(back.program, def.trimmed());
    // Carriage return and line feed both end an entry. Blanks around it and empty lines are
    // dropped, and A\3\1 is a repeat of a\3\1 because case is ignored; the first spelling stays.
    EXPECT_EQ(SplitSourceList(QStringLiteral("a\\3\\1\r\n\r\n  A\\3\\1 \rb\\3\\2\n")),
              (QStringList{QStringLiteral("a\\3\\1"), QStringLiteral("b\\3\\2")}));

    // Scale 4 with 2 decimals: 123456 adds 12.35; a text cell receives nothing.
    CKxbbData sheet = MakeSheet(1, 2);
    sheet.arrNumFormat[1] = {-1, -1};
    Store(sheet, 5);
    StoreValues(5, QStringLiteral("1"), QString(), {{{0, 0}, QStringLiteral("123456")}, {{1, 0}, QStringLiteral("99")}});
    // The first cell starts at 1, so the sum shows that the source is added to what is there:
    // 123456 / 10000 = 12.3456, rounded 12.35, plus 1 is 13.35.
    QStringList values = {QStringLiteral("1"), QString()};
    ASSERT_TRUE(AddConsolidationSources(sheet, QStringLiteral("目标"), {Path(QStringLiteral("5\\1"))}, 4, 2, false, values));
    EXPECT_EQ(values, (QStringList{QStringLiteral("13.35"), QString()}));
}

// A fake ledger: the figure functions load one scope once and answer from it.
class CFakeFigures : public IKxReportFigureSource
{
public:
    // Installs itself for its lifetime and keeps the source it replaced, so the destructor can put
    // that back at the end of the test.
    CFakeFigures() { m_previous = SetKxReportFigureSource(this); }
    ~CFakeFigures() override { SetKxReportFigureSource(m_previous); }
    // The same two rows are returned whatever the scope asks for, so filtering by account is left
    // to the figure functions. The recorded scopes show how often and for what they came here.
    bool LoadFigureRows(const KxFigureScope& scope, QList<KxFigureRow>& rows, QString*) override
    {
        scopes << scope;
        KxFigureRow cash;
        cash.codes[0] = QStringLiteral("1001");
        cash.opening = 100;
        cash.debit = 30;
        cash.credit = 10;
        cash.yearDebit = 60;
        cash.yearCredit = 15;
        KxFigureRow bank = cash;
        // The account is 100201, so a formula for 1002 has to find it by the beginning of its
        // code. Its auxiliary code is 07.
        bank.codes[0] = QStringLiteral("100201");
        bank.codes[1] = QStringLiteral("07");
        bank.opening = -40;
        rows = {cash, bank};
        return true;
    }
    QList<KxFigureScope> scopes;

private:
    IKxReportFigureSource* m_previous = nullptr;
};

TEST_P(ReportFormulaTest, LedgerFiguresShareOneQueryPerScope)
{
    CFakeFigures fake;
    const QString path = Path(QStringLiteral("3"));
    // Holds the loaded rows for as long as it lives; each Eval uses a new calculator, so without
    // this object the formulas would share nothing.
    CReportFigureRun run;
    // Account 1001 closes at 100 + 30 - 10 = 120, and yd gives that with the sign turned. Account
    // 1002 closes at -40 + 30 - 10 = -20, and ydc turns its opening -40 into 40. f adds the debits
    // of both accounts, 30 + 30 = 60. No row has the auxiliary code 08, so that figure is 0 and
    // not an error.
    struct Case
    {
        const char* formula;
        const char* expected;
    } cases[] = {
        {"y(\"1001\",\"202603\")", "120"},   {"yc(\"1001\",\"202603\")", "100"},
        {"yd(\"1001\",\"202603\")", "-120"}, {"ydc(\"1002\",\"202603\")", "40"},
        {"f(\"1001;1002\",\"202603\")", "60"}, {"fd(\"1001\",\"202603\")", "10"},
        {"n(\"1001\",\"202603\")", "60"},    {"xmy(\"1002\\07\",\"202603\")", "-20"},
        {"xmy(\"1002\\08\",\"202603\")", "0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval(path, QString::fromUtf8(c.formula)), QString::fromUtf8(c.expected)) << c.formula;
    // Each load reads the accounts its cell names; a later cell of an account already loaded
    // (or of finer rows of it) is answered from the run's rows.
    ASSERT_EQ(fake.scopes.size(), 4);
    EXPECT_EQ(fake.scopes.first().from, QStringLiteral("202603"));
    EXPECT_EQ(fake.scopes.first().units, QStringList{QString()});
    EXPECT_EQ(fake.scopes.at(0).accounts, QStringList{QStringLiteral("1001")});
    EXPECT_EQ(fake.scopes.at(1).accounts, QStringList{QStringLiteral("1002")});
    // A list of accounts in one formula is loaded as one scope, and the figures fd and n of 1001
    // that follow need no load of their own.
    EXPECT_EQ(fake.scopes.at(2).accounts, (QStringList{QStringLiteral("1001"), QStringLiteral("1002")}));
    EXPECT_EQ(fake.scopes.at(2).auxLevels, 0);
    EXPECT_EQ(fake.scopes.at(3).auxLevels, 1);
    EXPECT_EQ(Eval(path, QStringLiteral("sly(\"1001\",\"202603\")")), QStringLiteral("120"));
    EXPECT_EQ(Eval(path, QStringLiteral("y(\"1001\",\"202601:202603\")")), QStringLiteral("120"));
    EXPECT_EQ(fake.scopes.size(), 6); // a new measure and a new period each load once
    // Finer rows loaded first answer the account figures of the same period too.
    EXPECT_EQ(Eval(path, QStringLiteral("xmy(\"1002\\07\",\"202602\")")), QStringLiteral("-20"));
    // 1002 was loaded for this month with its auxiliary codes, so its debit of 30 comes from those
    // rows and the count rises by one for both formulas.
    EXPECT_EQ(Eval(path, QStringLiteral("f(\"1002\",\"202602\")")), QStringLiteral("30"));
    EXPECT_EQ(fake.scopes.size(), 7);
    // An empty account reads every account once; every account figure of the period follows.
    EXPECT_EQ(Eval(path, QStringLiteral("f(\"\",\"202601\")")), QStringLiteral("60"));
    EXPECT_EQ(Eval(path, QStringLiteral("f(\"1001\",\"202601\")")), QStringLiteral("30"));
    EXPECT_EQ(fake.scopes.size(), 8);
    // An empty list in the scope means no restriction by account, which is why 1001 is answered
    // afterwards without another load.
    EXPECT_TRUE(fake.scopes.last().accounts.isEmpty());
    // Seven code levels in one argument are more than the function accepts.
    EXPECT_TRUE(Eval(path, QStringLiteral("y(\"1\\2\\3\\4\\5\\6\\7\",\"202603\")")).startsWith(QStringLiteral("ERR:")));
}

// A figure without a period takes the report's own: a month sub-report's month, a new report
// not yet in the catalogue the ledger's open month; what goes wrong is told in Chinese.
TEST_P(ReportFormulaTest, AFigureWithoutAPeriodTakesTheReportsOwnPeriod)
{
    // No CReportFigureRun is alive in this test, so each formula goes to the source by itself.
    CFakeFigures fake;
    AddCatalogue(3, QString(), "资产负债表");
    AddCatalogue(3, QStringLiteral("3"), "月");
    // Month 4 is the last one closed, so the open month is 5 and a report without a number takes
    // 202605.
    Env().m_nMM = 4;
    struct Case
    {
        QString path;
        const char* formula;
        const char* period;
    } cases[] = {
        {Path(QStringLiteral("3\\3")), "y(\"1001\")", "202603"},
        {QString::fromUtf8("资产负债表"), "y(\"1001\")", "202605"},
        {QString(), "y(\"1001\")", "202605"},
        {QString::fromUtf8("资产负债表"), "y(\"1001\",\"202602\")", "202602"},
    };
    for (const Case& c : cases) {
        // Emptied for each case, so that the first scope belongs to the formula just evaluated.
        fake.scopes.clear();
        EXPECT_EQ(Eval(c.path, QString::fromUtf8(c.formula)), QStringLiteral("120")) << c.formula;
        ASSERT_EQ(fake.scopes.size(), 1) << c.formula;
        EXPECT_EQ(fake.scopes.first().from, QString::fromLatin1(c.period)) << c.formula;
        // Start and end are the same month, so a single period is passed on as a range of one.
        EXPECT_EQ(fake.scopes.first().to, QString::fromLatin1(c.period)) << c.formula;
    }
    // A master report has no period: the message names the argument in words.
    const QString error = Eval(Path(QStringLiteral("3")), QStringLiteral("y(\"1001\")"));
    EXPECT_EQ(error, QString::fromUtf8("ERR:期间：期间参数出错！"));
}

} // namespace

// Parameterised tests run only when their suite is instantiated, here once for each database
// backend in use.
KX_INSTANTIATE_BACKENDS(ReportFormulaTest);

namespace {

// The source-report program over data files of the file kind in a book folder and below.
class ConsolidationProgramTest : public ReportDbTest
{
protected:
    // Makes one data file with the report tables and a catalogue row for each pair of report and
    // sub-report number. The folder has to exist before the database is created in it, and kind 0
    // is the file kind.
    void MakeDataFile(const QString& path, const QList<std::pair<int, const char*>>& subs)
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        CKxDatabase db(0);
        ASSERT_TRUE(db.CreateDatabase(path));
        ASSERT_TRUE(CreateOrUpgradeReportTables(&db));
        for (const auto& [no, sub] : subs)
            ASSERT_TRUE(db.Execute(QStringLiteral("Insert Into bbInfo7(nNo,sSubNo,sNa,srptNo) Values(?,?,'x','')"),
                                   QString(), {no, QString::fromUtf8(sub)}));
        // Closed here because the program under test opens the file itself.
        db.Close();
    }
    QString Book(const QString& rest = QString()) const
    {
        // The temporary folder may be reached through a symbolic link. The results are compared as
        // plain text, so the path is made canonical first.
        return QFileInfo(m_dir.path()).canonicalFilePath() + QStringLiteral("/book") + rest;
    }
    QStringList Run(const QString& program, QString* error = nullptr)
    {
        // Number 9, sub-report 01\02 and the file 2026.vuz are the current report; a program that
        // leaves out the year, report or sub-report falls back on these.
        CConsolidationProgram p;
        p.m_nNo = 9;
        p.m_strSubNo = QStringLiteral("01\\02");
        p.m_strDataFile = Book(QStringLiteral("/2026.vuz"));
        QStringList refs;
        QString message;
        // The references are the return value, so success goes into m_ok, which the next Run
        // overwrites.
        m_ok = p.Run(program, refs, &message);
        if (error)
            *error = message;
        return refs;
    }
    QTemporaryDir m_dir;
    bool m_ok = false;
};

TEST_P(ConsolidationProgramTest, ProgramListsTheSourcesAndNamesItsErrors)
{
    MakeDataFile(Book(QStringLiteral("/2025.vuz")), {{9, "01\\02"}});
    // Sub-report 01\03 differs from the current number and report 11 lies outside the range 9:10,
    // so each shows whether a condition really filters.
    MakeDataFile(Book(QStringLiteral("/2026.vuz")), {{9, "01\\02"}, {9, "01\\03"}, {10, "02"}, {11, "01\\02"}});
    // Two folders down and with report 10 only: the default program asks for report 9 and must not
    // list this file, while the range 9:10 must find it.
    MakeDataFile(Book(QStringLiteral("/a/b/2026.vuz")), {{10, "01\\02"}});
    const QString y25 = Book(QStringLiteral("/2025.vuz"));
    const QString y26 = Book(QStringLiteral("/2026.vuz"));
    const QString deep = Book(QStringLiteral("/a/b/2026.vuz"));

    // The default program: the current year, report and sub-report, in the book and below.
    EXPECT_EQ(Run(DefaultConsolidationProgram(QStringLiteral("vuz"))),
              (QStringList{y26 + QStringLiteral("\\9\\01\\02")}));
    EXPECT_TRUE(m_ok);
    // Years and report numbers as ranges (9:10 covers 9 and 10), "." and "#XH", and a
    // reference made twice kept once.
    EXPECT_EQ(Run(QString::fromUtf8("开始 年度 2025:2026 母表号 9:10;9 子表号 #XH;.;01\\02 结束")),
              (QStringList{y25 + QStringLiteral("\\9\\01\\02"), y26 + QStringLiteral("\\9\\01\\02"),
                           y26 + QStringLiteral("\\10\\02"), deep + QStringLiteral("\\10\\01\\02")}));
    // A pattern is a bound value: a quote in it matches a quote; "%" matches the rest.
    EXPECT_EQ(Run(QString::fromUtf8("开始 子表号 01'%;01\\0% 结束")),
              (QStringList{y26 + QStringLiteral("\\9\\01\\02"), y26 + QStringLiteral("\\9\\01\\03")}));

    struct Case
    {
        const char* program;
        const char* error;
    } cases[] = {
        {"结束", "第1行错误：\n\n“结束”无“开始”配对！"},
        {"开始\n开始", "第2行错误：\n\n“开始”无“”配对！"},
        {"开始\n\n x", "第3行错误：\n\n无先导词！"},
        {"开始\n年度 26\n结束", "第2行错误：\n\n年度错误！"},
        {"开始\n//注释\n母表号\n 10:9\n结束", "第3行错误：\n\n母表号错误！"},
        {"/* 开始\n结束 */ 开始 年度 2026 结束 结束", "第2行错误：\n\n“结束”无“开始”配对！"},
    };
    for (const Case& c : cases) {
        QString error;
        Run(QString::fromUtf8(c.program), &error);
        // m_ok is still that of the Run just above, since each case runs its program once.
        EXPECT_FALSE(m_ok) << c.program;
        EXPECT_EQ(error, QString::fromUtf8(c.error)) << c.program;
    }
}

// A source file whose catalogue cannot be read stops the program with the database's message:
// it is not a file without sub-reports.
TEST_P(ConsolidationProgramTest, AnUnreadableCatalogueStopsTheProgram)
{
    const QString path = Book(QStringLiteral("/2026.vuz"));
    MakeDataFile(path, {{9, "01\\02"}});
    {
        CKxDatabase db(0);
        ASSERT_TRUE(db.Open(path, CKxConnectInfo()));
        // Dropping the catalogue table leaves a file that opens normally but fails when its
        // sub-reports are read.
        ASSERT_TRUE(db.DropTables(QStringLiteral("bbInfo7")));
        db.Close();
    }
    CScriptedPrompt prompt;
    // The database layer reports the failed statement itself, so that message box has to be
    // expected as well as the error text of the program.
    prompt.ExpectMessage(QStringLiteral("执行下列SQL语句时出错"), IDOK, MB_ICONHAND);
    QString error;
    EXPECT_EQ(Run(DefaultConsolidationProgram(QStringLiteral("vuz")), &error), QStringList());
    EXPECT_FALSE(m_ok);
    // The text begins with the path, which tells the user which of several source files failed.
    EXPECT_TRUE(error.startsWith(path)) << error.toStdString();
    prompt.Verify();
}

} // namespace

// The program looks for data files in folders, so this suite runs on the file backend alone.
KX_INSTANTIATE_FILE_BACKEND(ConsolidationProgramTest);
