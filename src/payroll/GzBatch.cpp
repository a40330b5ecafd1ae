/*
 * Applies one update or delete to the payroll rows of chosen employees in one month and logs it
 * per employee. The three public operations differ in the statement head, its bound values and the
 * log wording; RunBatch does the rest. It checks the month and the write lock before building any
 * SQL, then runs statement and log in one transaction.
 */
#include "GzBatch.h"

#include "GzBook.h"
#include "KxDatabase.h"
#include "KxDate.h"
#include "KxLogTask.h"
#include "KxNumber.h"
#include "KxRights.h"
#include "KxSqlText.h"
#include "KxTransaction.h"
#include "KxUnitServices.h"
#include "OperatingEnvironment.h"
#include "VoucherBook.h"

namespace {

// The entry's code: the text before its first blank ("001 张三").
QString CodeOf(const QString& entry)
{
    const int blank = int(entry.indexOf(u' '));
    return blank < 0 ? entry : entry.left(blank);
}

bool Refuse(QString* message, const QString& text)
{
    if (message)
        *message = text;
    return false;
}

// One statement for every chosen employee, and the log rows, in one transaction.
bool RunBatch(CKxDatabase* db, const QString& month, const QString& style, const QStringList& employees,
              const QString& head, const QVariantList& headValues, const QString& verb, const QString& logText,
              QString* message)
{
    if (!CanChangeGzMonth(month, message))
        return false;
    if (!db->HoldsWriteLock())
        return Refuse(message, QStringLiteral("没有取得“GzBook”的独占写入！"));
    // Tested after the month and lock checks, so an empty choice in a closed month is still
    // refused. Returning here also keeps an empty In list out of the SQL and writes no log.
    if (employees.isEmpty())
        return true;
    QStringList codes;
    for (const QString& e : employees)
        codes.append(CodeOf(e));
    const QString unit = GetCurrentUnitCode();
    // The month supplies a first condition and with it the Where, which the appended And relies
    // on. These conditions carry their values as literals, so headValues has to match just the
    // placeholders in the head.
    const QString where = BuildGzBookWhere(false, month, unit, QString(), QString(), QString(), style, QString(), db)
                          + QStringLiteral(" And KNO In ") + KxSqlInList(codes, db);
    CKxTransaction tx(db);
    if (!tx.IsActive() || !db->Execute(head + where, QString(), headValues, CKxDatabase::dbFailOnError, false))
        return Refuse(message, db->LastError());
    const QString styleText = style.isEmpty() ? QString() : QStringLiteral("，%1格式").arg(style);
    // One entry per chosen employee, whether or not the statement matched rows of that employee.
    for (const QString& e : employees)
        CKxLogTask(6, 4, verb + QStringLiteral("%1，%2").arg(FormatDateText(month), e) + styleText + logText);
    if (!tx.Commit())
        return Refuse(message, db->LastError());
    return true;
}

} // namespace

bool CanChangeGzMonth(const QString& month, QString* reason)
{
    if (!RequireRight(6, QStringLiteral("04"), reason))
        return false;
    QString yearReason;
    if (!CanEditYearData(month.left(4), &yearReason))
        return Refuse(reason, yearReason);
    const COperatingEnvironment& env = GetAppEnvironment();
    // With m_nPY 2024 and m_nMM 3, 202403 is refused and 202404 passes. A month of another year is
    // decided by CanEditYearData alone.
    if (TextToInt(month.left(4)) == env.m_nPY && TextToInt(month.mid(4, 2)) <= env.m_nMM)
        return Refuse(reason, QStringLiteral("本月已经月结"));
    return true;
}

bool ChangeGzDepartment(CKxDatabase* db, const QString& month, const QString& style, const QStringList& employees,
                        const QString& department, const QString& label, QString* message)
{
    return RunBatch(db, month, style, employees, QStringLiteral("Update GzBook Set DW=? "), {department}, QStringLiteral("修改"),
                    QStringLiteral("的工资数据的工资部门为：") + label, message);
}

bool ChangeGzAgency(CKxDatabase* db, const QString& month, const QString& style, const QStringList& employees,
                    const QString& agency, const QString& label, QString* message)
{
    return RunBatch(db, month, style, employees, QStringLiteral("Update GzBook Set BANK=? "), {agency}, QStringLiteral("修改"),
                    QStringLiteral("的工资数据的工资代发机构为：") + label, message);
}

bool DeleteGzEmployeeRows(CKxDatabase* db, const QString& month, const QString& style, const QStringList& employees,
                          QString* message)
{
    return RunBatch(db, month, style, employees, QStringLiteral("Delete From GzBook "), {}, QStringLiteral("删除"),
                    QStringLiteral("的工资数据"), message);
}
