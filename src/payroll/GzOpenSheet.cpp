/*
 * Decides which employees a payroll sheet opens with, going from the narrowest question to the
 * widest: rows that meet every condition, the right to create rows, rows of the month under other
 * conditions, and last the empty month. Each stage returns once it has an answer, so a later one
 * relies on what the earlier ones ruled out. The employees go out through the caller's list, while
 * the return value says whether to open. After a copied month the decision runs again from the
 * top.
 */
#include "GzOpenSheet.h"

#include "GzBook.h"
#include "GzEmpl.h"
#include "KxDatabase.h"
#include "KxDate.h"
#include "KxNumber.h"
#include "KxPrompt.h"
#include "KxRights.h"
#include "KxUnitServices.h"
#include "OperatingEnvironment.h"
#include "VoucherBook.h"

#include <QSet>

namespace {

// Common ending of the two messages for an empty month; each puts its own reason in front.
const QString kBlankSheet = QStringLiteral("系统以全部员工名单生成一张空工资表，") + QStringLiteral("打开工资表后，请删除不适合条件的员工工资行，")
                            + QStringLiteral("然后录入适合条件的员工工资数据！");

int LoadPaidEmployees(CKxDatabase* db, const QString& month, CKxTabArray* employees)
{
    CGzEmpl empl;
    return empl.SelectRecords(db, 0, CGzEmpl::PaidInMonthClause(db, month), QString(), employees);
}

} // namespace

// A nonzero result is not always 1: after a copy it is the number of employees, so callers test it
// against zero.
int OpenGzSheet(CKxDatabase* db, bool readOnly, int departmentState, const QString& from, const QString& to,
                const QString& unit, const QString& style, const QString& agency, const QString& department,
                CKxTabArray* employees)
{
    const QString m = from;
    // 1. Rows exist.
    if (SelectEmployeesWithRows(db, from, to, unit, QString(), style, agency, department, employees) > 0) {
        // The limit concerns editing only, so a read-only opening shows no message.
        if (!readOnly && departmentState != 1)
            KxInfo(QStringLiteral("由于当前不是一个末级工资部门，打开工资表后，") + QStringLiteral("只能编辑工资项目数据，不能操作工资行的员工代码！"));
        return 1;
    }
    // 2. Nothing to open: say why.
    if (readOnly || departmentState != 1) {
        // The tests below are independent: several reasons can be listed together, and each
        // repeats a condition that keeps the month from being edited.
        QString text = QStringLiteral("没有适合条件的工资数据！\n\n") + QStringLiteral("工资表编辑状态：")
                       + (readOnly ? QStringLiteral("不可编辑") : QStringLiteral("可编辑，但不可以操作员工代码"))
                       + QStringLiteral("\n原因：\n");
        if (!HasModuleRight(6, QStringLiteral("04")))
            text += QStringLiteral("当前操作员没有工资表操作权限\n");
        if (!CheckCurrentUnitIsLeaf(nullptr))
            text += QStringLiteral("不是一个末级核算单位\n");
        if (from != to)
            text += QStringLiteral("不是单一月份\n");
        QString reason;
        if (!CanEditYearData(m.left(4), &reason))
            text += QStringLiteral("下年度数据文件已经生成\n");
        const COperatingEnvironment& env = GetAppEnvironment();
        // With m as "202503" the year is 2025 and the month 3, so the line is added when m_nPY is
        // 2025 and m_nMM is 3 or more.
        if (TextToInt(m.left(4)) == env.m_nPY && TextToInt(m.mid(4, 2)) <= env.m_nMM)
            text += QStringLiteral("本月已经月结\n");
        // Reaching this with readOnly false means that departmentState was not 1, as nothing else
        // leads into this block.
        if (!readOnly)
            text += QStringLiteral("不是一个末级工资部门\n");
        KxError(text);
        return 0;
    }
    // 3. Rows of the month in any unit and style.
    bool ok = true;
    // Unit, style, agency and department are left out on purpose: the count separates an empty
    // month from one whose rows lie outside the conditions. A failed count must stop here, or it
    // would pass for an empty month and lead to the offer of a copy.
    const int count = db->QueryInt(QStringLiteral("Select Count(*) From GzBook Where T=?"), QString(), {m}, &ok);
    if (!ok) {
        KxError(db->LastError());
        return 0;
    }
    if (count != 0) {
        // 4. Part of the month exists: the employees paid in it that have no rows here yet.
        QStringList have[1];
        // Only unit and style narrow this query. Department and agency are not passed, so an
        // employee whose rows stand under another department still counts as entered.
        db->QueryStringColumns(QStringLiteral("Select distinct rtrim(KNO) From GzBook")
                                   + BuildGzBookWhere(false, m, unit, QString(), QString(), QString(), style, QString(), db),
                               QString(), QVariantList(), have, 1, &ok);
        if (!ok) {
            KxError(db->LastError());
            return 0;
        }
        const QSet<QString> withRows(have[0].begin(), have[0].end());
        CKxTabArray paid;
        LoadPaidEmployees(db, m, &paid);
        employees->RemoveAll();
        for (const CKxTab& e : paid) {
            if (!withRows.contains(e.CodeValue()))
                employees->Add(e);
        }
        if (employees->GetSize() > 0) {
            KxInfo(QStringLiteral("本月已录入部份员工的工资数据，") + QStringLiteral("系统以未录入工资数据的员工生成一张空工资表，")
                   + QStringLiteral("打开工资表后，请删除不适合条件的员工工资行，") + QStringLiteral("然后录入适合条件的员工工资数据！"));
            return 1;
        }
        // The list is empty at this point, so a yes opens a sheet without employees, to be filled
        // by hand.
        return KxAskYesNoCancel(QStringLiteral("本月员工都已有工资数据，") + QStringLiteral("但没有适合当前打开条件的员工工资数据。")
                                + QStringLiteral("若要打开，只能是新增员工或者是员工调动。\n") + QStringLiteral("打开吗？"))
                       == IDYES
                   ? 1
                   : 0;
    }
    // 5. The month is empty.
    const QString p =
        db->QueryStringAndCount(QStringLiteral("max(T) From GzBook"), QString(), QVariantList(), nullptr, 255, &ok).trimmed();
    if (!ok) {
        KxError(db->LastError());
        return 0;
    }
    // Months are digit text and sort in time order, so max(T) is the latest one on file. An empty
    // p means that GzBook has no rows at all and there is nothing to copy.
    if (!p.isEmpty()) {
        const int answer = KxAskYesNoCancel(QStringLiteral("没有%1的工资表，").arg(FormatDateText(m.left(6)))
                                            + QStringLiteral("需要拷贝%1的工资表吗？").arg(FormatDateText(p.left(6))));
        if (answer == IDYES) {
            if (!CopyGzSheet(db, p, m))
                return 0;
            // The month now has rows, so the same conditions are tried again. The fixed false and
            // 1 change nothing, since stage 2 returned for other values. The size of the list left
            // behind decides whether to open.
            OpenGzSheet(db, false, 1, from, to, unit, style, agency, department, employees);
            return employees->GetSize();
        }
        // Any answer but yes starts a blank sheet instead of the copy.
        LoadPaidEmployees(db, m, employees);
        KxInfo(QStringLiteral("目前数据文件中还没有本月工资数据，") + kBlankSheet);
        return 1;
    }
    // With nobody paid in the month, the message depends on whether an employee list exists. A
    // failed count takes the first text, as it cannot prove the list empty.
    if (LoadPaidEmployees(db, m, employees) == 0) {
        const int all = db->CountRecords(QStringLiteral("GzEmpl"), QString(), QString(), &ok);
        KxError(all > 0 || !ok ? QStringLiteral("虽然已录入员工名单，但发薪时间没有适合于本月的员工！") : QStringLiteral("未录入员工名单！"));
        return 0;
    }
    KxInfo(QStringLiteral("目前数据文件中还没有工资数据，") + kBlankSheet);
    return 1;
}
