// The payroll reports of one period, driven without a window: the department summary with
// its parents' sums and people, and the multi-column list folded into its column groups.

#include "PayrollFixture.h"

#include "FormDefinition.h"
#include "GzReportDoc.h"
#include "KxDep.h"
#include "KxNumber.h"

// Fills a document the way the report window would, but without one, and compares its rows as
// text. Two items, 01 and 30, are enough to tell an item's column from the others.
class GzReportDocTest : public PayrollTest
{
protected:
    void SetUp() override
    {
        PayrollTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(CreateFormTables(Db()));
        StoreItem(Item("01", "基本工资", 10));
        StoreItem(Item("30", "应发合计", 30));
    }
    void StoreDepartment(const char* code, const char* parent = "")
    {
        CKxDep dep;
        dep.CodeValue() = QString::fromLatin1(code);
        // The name repeats the code, so an expected text such as 部门0101 shows which department was
        // found.
        dep.NameValue() = QStringLiteral("部门") + dep.CodeValue();
        dep.ParentValue() = QString::fromLatin1(parent);
        ASSERT_TRUE(dep.InsertRecord(Db(), 6));
    }
    // The report of March 2005 over every sheet style.
    void Load(CGzDoc& doc, int repeat = 3, const char* item = "", const char* employee = "")
    {
        // Order matters. InitDocument comes before the choices of item and employee, and the
        // repeat count is set before LoadFormat because it decides how many columns there are.
        // LoadData comes last, when period and layout are known.
        doc.m_pDb = Db();
        doc.m_nTemplate = 148;
        doc.InitDocument();
        doc.m_xm.CodeValue() = QString::fromLatin1(item);
        doc.m_empl.CodeValue() = QString::fromLatin1(employee);
        QString error;
        ASSERT_TRUE(doc.m_xmc.LoadStyleItems(Db(), true, QString(), &error)) << error.toStdString();
        doc.m_nRepeat = repeat;
        doc.AcceptSelection(QStringLiteral("2005"), QStringLiteral("03"), QStringLiteral("03"), false);
        doc.LoadFormat();
        doc.RefreshReadOnly();
        doc.LoadData();
    }
    static QString Rows(const CGzDoc& doc)
    {
        QStringList rows;
        // Rows hold hidden cells behind the shown columns, so each one is cut to m_nShownColumns
        // before it is compared.
        for (const QStringList& row : doc.m_rows)
            rows.append(row.mid(0, doc.m_nShownColumns).join(u'|'));
        return rows.join(u' ');
    }
};

TEST_P(GzReportDocTest, ADepartmentHoldsItsSubDepartmentsAndIsLeftOutOfTheTotals)
{
    StoreDepartment("01");
    StoreDepartment("0101", "01");
    StoreDepartment("0102", "01");
    StoreDepartment("02");
    for (const char* e : {"1", "2", "3", "4"})
        StoreEmployee(e);
    Put("200503", "1", "01", 300, "0101", "1");
    Put("200503", "2", "01", 200, "0102", "1");
    Put("200503", "3", "01", 100, "02", "1");
    // A different style from the other rows: the report covers every style, so this amount has to
    // count.
    Put("200503", "4", "01", 50, "0101", "2");
    // A row of the month before, which must not reach the March report.
    Put("200502", "4", "01", 9, "02", "1");
    CGzDepDoc doc;
    Load(doc);
    const int amount = doc.FindItemColumn(QStringLiteral("01"));
    const int people = doc.FindValueColumn(3);
    // A column that is not found gives -1, which must not be used as an index below.
    ASSERT_GE(amount, 0);
    ASSERT_GE(people, 0);
    QStringList got;
    for (int r = 0; r < doc.m_rows.size(); ++r)
        got.append(doc.RowKey(r) + u'=' + doc.m_rows[r][amount] + u'/' + doc.m_rows[r][people]);
    // Department 01 has no rows of its own. 0101 has 300 + 50 = 350 from two people and 0102 has
    // 200 from one, so the parent shows 550 and three people.
    EXPECT_EQ(got.join(u' '), QStringLiteral("01=550/3 0101=350/2 0102=200/1 02=100/1"));
    QList<double> sums(doc.m_nShownColumns, 0.0);
    for (const QStringList& row : std::as_const(doc.m_rows))
        doc.AddRowToTotals(row, sums);
    // Only 350 + 200 + 100 = 650 may be added. Counting the parent as well would give 1200.
    EXPECT_DOUBLE_EQ(sums[amount], 650.0) << "the parent 01 is followed by its child";
    EXPECT_EQ(doc.m_def.sName, QStringLiteral("#co_name工资汇总表"));
}

TEST_P(GzReportDocTest, MultiColumnRowsRunDownEachGroupAndTheTotalsEndTheLast)
{
    const char* employees[] = {"01", "02", "03", "04", "05"};
    for (int i = 0; i < 5; ++i) {
        StoreEmployee(employees[i]);
        Put("200503", employees[i], "30", i + 1, "", "1");
    }
    CGzMultDoc doc;
    Load(doc, 2);
    // Per group: the name and 应发合计.
    ASSERT_EQ(doc.m_nShownColumns, 4);
    // Five employees and the totals make six entries, which two groups fold into three rows. They
    // are read down the first group and then down the second, so 04 stands beside 01 and the
    // totals, 1 + 2 + 3 + 4 + 5 = 15, come last.
    EXPECT_EQ(Rows(doc), QStringLiteral("员工01|1|员工04|4 员工02|2|员工05|5 员工03|3|合计|15"));

    CGzMultDoc single;
    Load(single, 1);
    EXPECT_EQ(Rows(single), QStringLiteral("员工01|1 员工02|2 员工03|3 员工04|4 员工05|5 合计|15"))
        << "one group: the totals row is appended and nothing is folded";
}

TEST_P(GzReportDocTest, AStoredMultiColumnLayoutFollowsTheRepeatCount)
{
    const char* employees[] = {"01", "02", "03", "04", "05"};
    for (int i = 0; i < 5; ++i) {
        StoreEmployee(employees[i]);
        Put("200503", employees[i], "30", i + 1, "", "1");
    }
    CFormDefinition layout;
    {
        // Stored with three groups and a wider name column.
        CGzMultDoc stored;
        Load(stored, 3);
        ASSERT_EQ(stored.m_nShownColumns, 6);
        // Changes every name column, one for each group, so that the stored layout differs visibly
        // from the default one.
        for (CFormItem& c : stored.m_def.aColumns)
            if (c.nType == 111)
                c.nFact = 1515;
        ASSERT_TRUE(stored.m_def.SaveFormulas());
        // Copied out because `stored` ends with this block, and the layout is changed and saved
        // again below.
        layout = stored.m_def;
    }
    CGzMultDoc doc;
    Load(doc, 2);
    ASSERT_EQ(doc.m_nShownColumns, 4) << "two groups, not the three stored";
    // Columns 0 and 2 are the name columns of the two groups. The changed setting has to come back
    // as a width of 15 in both.
    EXPECT_EQ(doc.m_displayWidths.value(0), 15);
    EXPECT_EQ(doc.m_displayWidths.value(2), 15) << "the later group takes the stored settings too";
    EXPECT_EQ(Rows(doc), QStringLiteral("员工01|1|员工04|4 员工02|2|员工05|5 员工03|3|合计|15"));

    // A stored layout without the item's column: no group shows it.
    layout.aColumns.removeIf([](const CFormItem& c) { return c.nType == 102; });
    // Saves the shortened layout over the one with three groups, so the next document loads it.
    ASSERT_TRUE(layout.SaveFormulas());
    CGzMultDoc without;
    Load(without, 2);
    EXPECT_EQ(without.m_nShownColumns, 2);
    EXPECT_EQ(without.FindItemColumn(QStringLiteral("30")), -1);
    // Without the item's column each group shrinks to the name. The folding stays the same, and
    // the totals entry keeps its place with only its label.
    EXPECT_EQ(Rows(without), QStringLiteral("员工01|员工04 员工02|员工05 员工03|合计"));
}

TEST_P(GzReportDocTest, UnpaidWagesMarkThePayrollMonthsWithoutRows)
{
    // Employee 01 is paid in all three months, 02 only in January, and 03 in February and March.
    for (const char* e : {"01", "02", "03"})
        StoreEmployee(e);
    // Payroll months of 2005: January, February, March; April nobody was paid.
    for (const char* month : {"200501", "200502", "200503"})
        Put(month, "01", "01", 10, "", "1");
    Put("200501", "02", "01", 10, "", "1");
    Put("200503", "03", "01", 10, "", "1");
    Put("200502", "03", "01", 10, "", "1");
    CGzNotDoc doc;
    Load(doc);
    // Although Load chose March, this report covers the whole year.
    EXPECT_EQ(doc.m_strFrom, QStringLiteral("2005"));
    EXPECT_EQ(doc.m_def.sName, QStringLiteral("#co_name未发工资情况表"));
    ASSERT_EQ(doc.m_rows.size(), 2) << "employees paid in every payroll month are not listed";
    QStringList rows;
    for (int r = 0; r < doc.m_rows.size(); ++r) {
        QStringList months;
        // Value columns 50 to 53 stand for January to April, and 62 holds the number of marked
        // months.
        for (int m = 1; m <= 4; ++m)
            months.append(doc.m_rows[r][doc.FindValueColumn(49 + m)]);
        rows.append(doc.RowKey(r) + u':' + months.join(u',') + u'=' + doc.m_rows[r][doc.FindValueColumn(62)]);
    }
    // April had no payroll at all: never marked.
    EXPECT_EQ(rows.join(u' '), QStringLiteral("02:,1,1,=2 03:1,,,=1"));
}

TEST_P(GzReportDocTest, OneItemMonthByMonthForTheDepartments)
{
    StoreDepartment("01");
    StoreDepartment("0101", "01");
    StoreEmployee("1");
    StoreEmployee("2");
    Put("200501", "1", "01", 100, "0101", "1");
    Put("200503", "1", "01", 120, "0101", "1");
    Put("200503", "2", "01", 30, "01", "1");
    // Another item with a conspicuous amount: 999 in any cell would mean that the choice of item
    // 01 was ignored.
    Put("200503", "2", "30", 999, "01", "1");
    CGzYearDoc doc(2);
    Load(doc, 3, "01");
    EXPECT_EQ(doc.m_strFrom, QStringLiteral("2005"));
    ASSERT_EQ(doc.m_rows.size(), 2);
    const int january = doc.FindValueColumn(50), march = doc.FindValueColumn(52), total = doc.FindValueColumn(62);
    // The parent adds its own row to those of 0101: 100 in January, 120 + 30 = 150 in March, 250
    // in all.
    EXPECT_EQ(doc.m_rows[0][january] + u'|' + doc.m_rows[0][march] + u'|' + doc.m_rows[0][total],
              QStringLiteral("100|150|250"));
    // The child shows only its own rows: 100 + 120 = 220, without the 30 booked directly on 01.
    EXPECT_EQ(doc.m_rows[1][january] + u'|' + doc.m_rows[1][march] + u'|' + doc.m_rows[1][total],
              QStringLiteral("100|120|220"));
}

TEST_P(GzReportDocTest, TheEmployeesMonthsWithTheirDepartments)
{
    StoreDepartment("01");
    StoreDepartment("0101", "01");
    StoreEmployee("1");
    StoreEmployee("2");
    Put("200501", "1", "01", 100, "0101", "1");
    // The employee changes department between the months, so each row has to name the department
    // of its own month.
    Put("200503", "1", "01", 120, "01", "1");
    Put("200503", "1", "30", 120, "01", "1");
    Put("200502", "2", "01", 30, "01", "1");
    CGzTimeDoc doc(0);
    Load(doc, 3, "", "1");
    // All columns are checked first, because the loop below indexes the cells with these results.
    ASSERT_GE(doc.FindValueColumn(30), 0);
    ASSERT_GE(doc.FindValueColumn(21), 0);
    ASSERT_GE(doc.FindItemColumn(QStringLiteral("30")), 0);
    QStringList rows;
    for (int r = 0; r < doc.m_rows.size(); ++r) {
        const QStringList& cells = doc.m_rows[r];
        // The department code is a hidden column; the row keeps it beside the period.
        rows.append(cells[doc.FindValueColumn(30)] + u'/' + cells[doc.m_nShownColumns + 1] + u'/'
                    + cells[doc.FindValueColumn(21)] + u'/' + cells[doc.FindItemColumn(QStringLiteral("01"))] + u'/'
                    + cells[doc.FindItemColumn(QStringLiteral("30"))]);
    }
    // February has no rows of employee 1: no row.
    EXPECT_EQ(rows.join(u' '), QStringLiteral("01月/0101/部门0101/100/ 03月/01/部门01/120/120"));
}

TEST_P(GzReportDocTest, TheDepartmentsMonthsAreEveryEmployeesWhateverEmployeeWasLastChosen)
{
    StoreDepartment("01");
    StoreEmployee("1");
    StoreEmployee("2");
    Put("200501", "1", "01", 100, "01", "1");
    Put("200502", "2", "01", 30, "01", "1");
    Put("200503", "1", "01", 120, "01", "1");
    Put("200503", "2", "01", 5, "01", "1");
    CGzTimeDoc doc(2);
    // An employee is passed on purpose. This kind of report has to ignore the choice.
    Load(doc, 3, "", "1");
    const int amount = doc.FindItemColumn(QStringLiteral("01"));
    ASSERT_GE(amount, 0);
    QStringList rows;
    for (int r = 0; r < doc.m_rows.size(); ++r)
        rows.append(doc.m_rows[r][doc.FindValueColumn(30)] + u'=' + doc.m_rows[r][amount]);
    // March adds both employees, 120 + 5 = 125. Restricted to employee 1 it would show 120, and
    // February, paid to employee 2 alone, would be missing.
    EXPECT_EQ(rows.join(u' '), QStringLiteral("01月=100 02月=30 03月=125"));
}

KX_INSTANTIATE_BACKENDS(GzReportDocTest);
