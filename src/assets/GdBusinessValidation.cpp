// The checks of the values of a business and of its place among the others before it is saved.

#include "GdBusinessRecord.h"
#include "GdParams.h"

#include "KxDatabase.h"
#include "KxDate.h"
#include "KxNumber.h"

#include <cmath>

namespace {

// A field of 0 leaves the control as it was; CheckNumber and CheckBeforeSave use that, having no
// input field to point at.
bool Refuse(QString* message, int* control, int field, const QString& text)
{
    if (control && field)
        *control = field;
    if (message)
        *message = text;
    return false;
}

// Marks the field about to be checked. After a successful check the control still holds the last
// field marked, so it tells something only after a refusal.
void SetControl(int* control, int field)
{
    if (control)
        *control = field;
}

// A failing lookup counts as a code that is not there.
bool CodeExists(CKxDatabase* db, const char* table, const QString& code)
{
    bool ok = false;
    // The table name becomes part of the statement, so callers pass fixed literals; the code
    // itself is bound.
    const int n = db->QueryInt(QStringLiteral("Select Count(*) From ") + QLatin1String(table) +
                                   QStringLiteral(" Where KNO=?"),
                               QString(), {code}, &ok);
    return ok && n > 0;
}

} // namespace

// Gives the wording for a life measured in time or in work. Fields 0 and 1 name UY0 and UY1 in the
// checks below; a field outside 0 to 2 gives an empty text.
QString GetLifeFieldLabel(bool workload, int field)
{
    static const char* const time[] = {"使用年限", "已提折旧期", "折旧期"};
    static const char* const work[] = {"总工作量", "已提折旧量", "本期工作量"};
    if (field < 0 || field > 2)
        return QString();
    return QString::fromUtf8(workload ? work[field] : time[field]);
}

// Checks the card's values and also corrects them, so the record must be saved as it stands after
// the call. Parameter 0 decides how strict it is: switched on, a bad residual rate or used life is
// refused; switched off, it is set to 0.
bool CGdBusinessRecord::CheckCardValues(CKxDatabase* db, int kind, int method, QString* message, int* control)
{
    const bool on = GetFixedAssetParamInt(0, db) != 0;
    const bool workload = method == 1;
    SetControl(control, 1171);
    if (kind == gdRetirement) {
        if (REMV.isEmpty())
            return Refuse(message, control, 1171, QStringLiteral("没有选择退役原因"));
        if (!CodeExists(db, "GDOUT", REMV))
            return Refuse(message, control, 1171, QStringLiteral("退役原因不存在"));
    } else {
        // Clears a reason left from an earlier choice of kind, so that it is not saved with a
        // business that isn't a retirement.
        REMV.clear();
    }
    if (NU < 1e-7)
        return Refuse(message, control, 1156, QStringLiteral("数量应为一正数！"));
    // The small margins let 0 and 90 pass despite rounding in a double. A rate of 95 is refused
    // when the parameter is on and becomes 0 when it is off.
    if (CZ < -1e-7 || CZ > 90.0000001) {
        if (on)
            return Refuse(message, control, 1159, QStringLiteral("残值率应在0～90％之间"));
        CZ = 0;
    }
    if (UY0 < 1)
        return Refuse(message, control, 1162, GetLifeFieldLabel(workload, 0) + QStringLiteral("应为一正数！"));
    if (UY1 < 0) {
        if (on)
            return Refuse(message, control, 1166, GetLifeFieldLabel(workload, 1) + QStringLiteral("应为一正数！"));
        UY1 = 0;
    }
    // A retirement takes out an asset past its life too.
    if (on && UY0 < UY1 && kind != gdRetirement)
        return Refuse(message, control, 1166,
                      GetLifeFieldLabel(workload, 1) + QStringLiteral("不能超过") + GetLifeFieldLabel(workload, 0));
    // The validation works on a copy, and T takes it over only once the date is accepted.
    QString date = T;
    if (ValidateDateText(date) != 0)
        return Refuse(message, control, 1184, QStringLiteral("业务时间不正确！"));
    T = date;
    return true;
}

// Checks one way of acquisition with its amounts. Accumulated depreciation is compared with the
// original value with a margin of 0.001: 1000.0005 against 1000 passes, 1000.01 does not.
bool CGdBusinessRecord::CheckAcquisitionLine(CKxDatabase* db, int, QString* message, int* control)
{
    const bool on = GetFixedAssetParamInt(0, db) != 0;
    SetControl(control, 1148);
    if (BULD.isEmpty())
        return Refuse(message, control, 1148, QStringLiteral("没有选择取得方式"));
    if (!CodeExists(db, "GDBIS", BULD))
        return Refuse(message, control, 1148, QStringLiteral("取得方式不存在"));
    // With the parameter off depreciation is not kept on the line, so an entered amount is reset
    // instead of being checked.
    if (!on)
        MY1 = 0;
    if (MY0 < -1e-7)
        return Refuse(message, control, 1087, QStringLiteral("原值不能为负数"));
    if (on && MY1 < -1e-7)
        return Refuse(message, control, 1092, QStringLiteral("累计折旧不能为负数"));
    if (on && MY0 + 0.001 < MY1)
        return Refuse(message, control, 1092, QStringLiteral("累计折旧不能超过原值"));
    return true;
}

// Requires at least one line and a different way on each, then checks the lines singly. Repeated
// ways are refused because ExpandShares would produce a separate set of rows for each of them. For
// a duplicate, failedRow names the first of the pair, counted from 0.
bool CGdBusinessRecord::CheckAcquisitionLines(CKxDatabase* db, int kind, const QString&, CGdBusinessArray& lines,
                                              QString* message, int* failedRow, int* control)
{
    SetControl(control, 1135);
    if (lines.isEmpty())
        return Refuse(message, control, 1135, QStringLiteral("没有指定固定资产的原值和取得方式"));
    for (int i = 0; i < lines.size(); ++i)
        for (int j = i + 1; j < lines.size(); ++j)
            if (lines[i].BULD == lines[j].BULD) {
                if (failedRow)
                    *failedRow = i;
                return Refuse(message, control, 1135, QStringLiteral("存在重复的取得方式"));
            }
    for (int i = 0; i < lines.size(); ++i)
        if (!lines[i].CheckAcquisitionLine(db, kind, message, control)) {
            if (failedRow)
                *failedRow = i;
            return false;
        }
    return true;
}

// Runs the three codes of a line through the same tests, empty first and then missing, and finally
// checks the percentage. Department, use and state thus differ only in table, wording and control
// number.
bool CGdBusinessRecord::CheckDepartmentLine(CKxDatabase* db, int, const QString&, QString* message, int* control)
{
    const struct {
        const QString* code;
        const char* table;
        const char* word;
        int field;
    } codes[] = {{&DEP, "GdDep", "使用部门", 1151}, {&FUN, "GDFUN", "固定资产用途", 1150}, {&US, "GDUS", "固定资产使用状态", 1149}};
    for (const auto& c : codes) {
        const QString word = QString::fromUtf8(c.word);
        SetControl(control, c.field);
        if (c.code->isEmpty())
            return Refuse(message, control, c.field, word + QStringLiteral("不能为空"));
        if (!CodeExists(db, c.table, *c.code))
            return Refuse(message, control, c.field, word + QStringLiteral("不存在"));
        if (c.field == 1151) {
            // A department line names a leaf department.
            bool ok = false;
            // A department is a leaf if no other row names it in FNO. A failed count is refused as
            // well, so a database error can't let a parent department through.
            const int children =
                db->QueryInt(QStringLiteral("Select Count(*) From GdDep Where FNO=?"), QString(), {*c.code}, &ok);
            if (!ok || children > 0)
                return Refuse(message, control, c.field, word + QStringLiteral("非末级"));
        }
    }
    SetControl(control, 1084);
    if (USEP < 0.001 || USEP > 100.001)
        return Refuse(message, control, 1084, QStringLiteral("份额应该在0～100％之间，不含0"));
    return true;
}

// Requires distinct departments whose percentages add up to 100. ExpandShares depends on this: it
// gives the last department whatever remains, so a wrong sum would go unnoticed there.
bool CGdBusinessRecord::CheckDepartmentLines(CKxDatabase* db, int kind, const QString& unit, CGdBusinessArray& lines,
                                             QString* message, int* failedRow, int* control)
{
    SetControl(control, 1136);
    if (lines.isEmpty())
        return Refuse(message, control, 1136, QStringLiteral("没有指定固定资产的使用情况"));
    for (int i = 0; i < lines.size(); ++i)
        for (int j = i + 1; j < lines.size(); ++j)
            if (lines[i].DEP == lines[j].DEP) {
                if (failedRow)
                    *failedRow = i;
                return Refuse(message, control, 1136,
                              QStringLiteral("“") + lines[i].DEP + QStringLiteral("”存在重复的使用部门"));
            }
    for (int i = 0; i < lines.size(); ++i)
        if (!lines[i].CheckDepartmentLine(db, kind, unit, message, control)) {
            if (failedRow)
                *failedRow = i;
            return false;
        }
    SetControl(control, 1136);
    // A single department bears everything, so a share of 40 is raised to 100. The line check
    // above still had to accept the value first.
    if (lines.size() == 1) {
        lines[0].USEP = 100;
        return true;
    }
    CGdBusinessRecord sum;
    sum.SumParts(lines, gdPartAll);
    // The margin covers rounding in doubles, not rounded input: three times 33.33 makes 99.99 and
    // is refused, so one of them has to be 33.34.
    if (std::abs(sum.USEP - 100) > 1e-7)
        return Refuse(message, control, 1136, QStringLiteral("使用部门的份额之和不等于100％"));
    return true;
}

// Checks the card first, then the ways, then the departments, and stops at the first refusal.
// failedList becomes 0 for ways or 1 for departments; it stays untouched when the card itself is
// refused, so the caller should preset it.
bool CGdBusinessRecord::CheckCardBusiness(CKxDatabase* db, int kind, const QString& unit, int method,
                                          CGdBusinessArray shares[2], QString* message, int* failedList,
                                          int* failedRow, int* control)
{
    if (!CheckCardValues(db, kind, method, message, control))
        return false;
    for (int list = 0; list < 2; ++list) {
        const bool ok = list == 0 ? CheckAcquisitionLines(db, kind, unit, shares[0], message, failedRow, control)
                                  : CheckDepartmentLines(db, kind, unit, shares[1], message, failedRow, control);
        if (!ok) {
            if (failedList)
                *failedList = list;
            return false;
        }
    }
    return true;
}

// Checks that the number is free within its unit and year and that numbers and dates rise
// together. It rewrites DH in its four-digit form, so the record must be saved after the call, not
// a copy made before it.
bool CGdBusinessRecord::CheckNumber(CKxDatabase* db, bool isNew, const CGdBusinessRecord* old, QString* message)
{
    bool isNumber = false;
    const long n = DH.trimmed().toLong(&isNumber);
    if (!isNumber || n < 1 || n > 9999)
        return Refuse(message, nullptr, 0, QStringLiteral("业务号不正确"));
    // Padding, as from 7 to 0007, makes the text comparisons below follow numeric order; unpadded,
    // 10 would sort before 9.
    DH = QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'));
    QString cond = BuildCondition(db, 1, {{2012, HDO}, {2085, T.left(4)}});
    // Leaves the stored version of an edited business out, or it would count as a duplicate of
    // itself.
    if (!isNew && old)
        cond += QStringLiteral(" And Not(") + BuildCondition(db, 0, {{2085, old->T.left(4)}, {gdExactNumber, old->DH}}) +
                u')';
    CGdBusinessArray numbers;
    CGdBusinessRecord reader;
    bool ok = false;
    reader.Query(db, 2048, cond, QString(), &numbers, &ok);
    if (!ok)
        return Refuse(message, nullptr, 0, db->LastError());
    int i = 0;
    // Stops at the first number not below DH. This needs the query to return the numbers in
    // ascending order; i - 1 and i are then the neighbours of the new place.
    while (i < numbers.size() && numbers[i].DH < DH)
        ++i;
    if (i < numbers.size() && numbers[i].DH == DH)
        return Refuse(message, nullptr, 0, QStringLiteral("业务号重复"));
    // With 0003 on 20240310 and 0005 on 20240320, number 0004 must be dated from the 10th to the
    // 20th, both included. At either end of the list there is just one neighbour to compare.
    if ((i > 0 && numbers[i - 1].T > T) || (i < numbers.size() && numbers[i].T < T))
        return Refuse(message, nullptr, 0, QStringLiteral("业务号大小顺序与时间先后顺序不一致"));
    // Depreciation and workload businesses share a number across assets, so the comparison with a
    // single asset's last row is left to the other kinds.
    if (yw != gdWorkload && yw != gdDepreciation) {
        CGdBusinessArray rows;
        reader.LoadAssetRows(db, 0, HDO, KNO, isNew ? nullptr : old, &rows, &ok);
        if (!ok)
            return Refuse(message, nullptr, 0, db->LastError());
        // Date and number are joined as text, so the date decides and the number settles
        // businesses of the same day: 202403150007 comes before 202403150008.
        if (!rows.isEmpty() && T + DH < rows.last().T + rows.last().DH)
            return Refuse(message, nullptr, 0,
                          Describe() + QStringLiteral("之后，该固定资产还发生过业务：") + rows.last().Describe());
    }
    return true;
}

// Runs the checks common to all kinds in order: date, start date, owner, year, number and place
// among the depreciation runs. It may rewrite T and DH, and stops at the first refusal. When isNew
// is false, old is the stored version being replaced.
bool CGdBusinessRecord::CheckBeforeSave(CKxDatabase* db, const QString& startDate, bool isNew,
                                        const CGdBusinessRecord* old, QString* message)
{
    // Comes first because the later checks cut year and month out of T by position.
    QString date = T;
    if (ValidateDateText(date) != 0)
        return Refuse(message, nullptr, 0, QStringLiteral("业务时间不正确！"));
    T = date;
    if (yw != gdWorkload && yw != gdDepreciation && startDate > T)
        return Refuse(message, nullptr, 0, QStringLiteral("业务时间不能在启用(取得)时间之前"));
    if (!isNew && !CheckOwner(message))
        return false;
    if (!CheckYear(message))
        return false;
    // Moving to another month touches two periods, so the old date must pass the year check too.
    // Depreciation and workload belong to their month and may change just the day within it.
    if (!isNew && old && T.left(6) != old->T.left(6)) {
        if (yw == gdWorkload || yw == gdDepreciation)
            return Refuse(message, nullptr, 0, QStringLiteral("不能修改此业务的月份！"));
        if (!old->CheckYear(message))
            return false;
    }
    // Opening balances skip the number check entirely, so their DH is neither padded nor compared.
    if (yw != gdOpening && !CheckNumber(db, isNew, old, message))
        return false;
    // An edited business is judged by its stored version, a new one by its own values.
    return CheckDepreciationOrder(db, isNew, old && !isNew ? *old : *this, message);
}
