// What a payroll month opens with, in each of its situations, with the texts the user sees.

#include "PayrollFixture.h"

#include "GzOpenSheet.h"

// Calls OpenGzSheet with scripted answers to its messages. The result, 1 for opened and 0 for not,
// is checked together with the employees the sheet was given.
class GzOpenSheetTest : public PayrollTest
{
protected:
    int Open(const char* month, bool readOnly = false, int departmentState = 1, const char* to = nullptr,
             const char* style = "", const char* agency = "")
    {
        // The list outlives a call, so it is emptied to keep one opening's employees out of the
        // next check.
        m_employees.RemoveAll();
        const QString m = QString::fromLatin1(month);
        // Without `to` the period is the single month, the case in which a sheet can be edited.
        return OpenGzSheet(Db(), readOnly, departmentState, m, to ? QString::fromLatin1(to) : m, QString(),
                           QString::fromLatin1(style), QString::fromLatin1(agency), QString(), &m_employees);
    }
    QString Employees() const
    {
        QStringList codes;
        for (const CKxTab& e : m_employees)
            codes.append(e.CodeValue());
        return codes.join(u',');
    }
    CKxTabArray m_employees;
};

TEST_P(GzOpenSheetTest, NoEmployeesOrNonePaidThen)
{
    Prompt().ExpectMessage(QStringLiteral("未录入员工名单！"));
    EXPECT_EQ(Open("200503"), 0);
    // Employee 001 is paid from 200504 on, one month too late for 200503.
    StoreEmployee("001", "200504");
    Prompt().ExpectMessage(QStringLiteral("虽然已录入员工名单，但发薪时间没有适合于本月的员工！"));
    EXPECT_EQ(Open("200503"), 0);
    StoreEmployee("002", "200501", "200505");
    Prompt().ExpectMessage(QStringLiteral("目前数据文件中还没有工资数据，系统以全部员工名单生成一张空工资表，"));
    EXPECT_EQ(Open("200503"), 1);
    // Only 002, paid from 200501, is offered; 001 still starts too late.
    EXPECT_EQ(Employees(), QStringLiteral("002"));
}

TEST_P(GzOpenSheetTest, RowsThatExistOpen)
{
    StoreEmployee("001");
    StoreEmployee("002");
    Put("200503", "002", "01", 5, "", "1");
    EXPECT_EQ(Open("200503"), 1);
    // Employee 001 has no row in this month and is not added to a sheet that already has rows.
    EXPECT_EQ(Employees(), QStringLiteral("002"));
    Prompt().ExpectMessage(QStringLiteral("由于当前不是一个末级工资部门，打开工资表后，只能编辑工资项目数据，不能操作工资行的员工代码！"));
    EXPECT_EQ(Open("200503", false, 0), 1);
}

TEST_P(GzOpenSheetTest, TheExplanationNamesEveryReason)
{
    StoreEmployee("001");
    GetAppEnvironment().m_nMM = 3;
    Prompt().ExpectMessage(QStringLiteral("没有适合条件的工资数据！\n\n工资表编辑状态：不可编辑\n原因：\n不是单一月份\n本月已经月结\n"));
    EXPECT_EQ(Open("200503", true, 1, "200504"), 0);
    // Reset, or the closed month would be listed as a reason in the next explanations too.
    GetAppEnvironment().m_nMM = 0;
    Prompt().ExpectMessage(QStringLiteral("工资表编辑状态：可编辑，但不可以操作员工代码\n原因：\n不是一个末级工资部门\n"));
    EXPECT_EQ(Open("200503", false, 0), 0);
    GrantRights({"0601"});
    // The expected text starts at the heading, so the missing right has to be the first reason
    // given.
    Prompt().ExpectMessage(QStringLiteral("原因：\n当前操作员没有工资表操作权限\n"));
    EXPECT_EQ(Open("200503", true, 1), 0);
}

TEST_P(GzOpenSheetTest, APartlyFilledMonthOffersTheRest)
{
    StoreEmployee("001");
    StoreEmployee("002");
    // The last month is exclusive: with 200503 as its end, 003 is no longer offered in 200503.
    StoreEmployee("003", "", "200503");
    Put("200503", "001", "01", 5, "", "2", "01");
    // Paid through another agency: the style's rows of 001 exist, 002 is left.
    Prompt().ExpectMessage(QStringLiteral("本月已录入部份员工的工资数据，系统以未录入工资数据的员工生成一张空工资表，"));
    EXPECT_EQ(Open("200503", false, 1, nullptr, "2", "09"), 1);
    EXPECT_EQ(Employees(), QStringLiteral("002"));
    Put("200503", "002", "01", 5, "", "2", "01");
    // Now nobody is left to offer, so the user is asked. The two answers serve the two openings
    // below in order: No gives 0, Yes gives 1.
    Prompt().ExpectMessage(QStringLiteral("本月员工都已有工资数据，但没有适合当前打开条件的员工工资数据。若要打开，只能是新增员工或者是员工调动。\n打开吗？"),
                           IDNO);
    Prompt().ExpectMessage(QStringLiteral("打开吗？"), IDYES);
    EXPECT_EQ(Open("200503", false, 1, nullptr, "2", "09"), 0);
    EXPECT_EQ(Open("200503", false, 1, nullptr, "2", "09"), 1);
}

TEST_P(GzOpenSheetTest, AnEmptyMonthCopiesTheLatestOne)
{
    StoreItem(Item("01", "工资", 10));
    StoreEmployee("001");
    // Already gone in 200503, so 002 must be missing from the empty sheet and from the copy.
    StoreEmployee("002", "", "200503");
    Put("200501", "001", "01", 100);
    Put("200501", "002", "01", 90);
    Prompt().ExpectMessage(QStringLiteral("没有2005年03月的工资表，需要拷贝2005年01月的工资表吗？"), IDNO);
    Prompt().ExpectMessage(QStringLiteral("目前数据文件中还没有本月工资数据，系统以全部员工名单生成一张空工资表，"));
    EXPECT_EQ(Open("200503"), 1);
    EXPECT_EQ(Employees(), QStringLiteral("001"));
    // Declining the copy opens a list of employees only; nothing is stored for the month.
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("GzBook"), QString(), QStringLiteral("Where T='200503'")), 0);
    Prompt().ExpectMessage(QStringLiteral("需要拷贝2005年01月的工资表吗？"), IDYES);
    EXPECT_EQ(Open("200503"), 1);
    EXPECT_EQ(Employees(), QStringLiteral("001"));
    // One row and not two: the copy leaves out the January row of 002.
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("GzBook"), QString(), QStringLiteral("Where T='200503'")), 1);
}

KX_INSTANTIATE_BACKENDS(GzOpenSheetTest);
