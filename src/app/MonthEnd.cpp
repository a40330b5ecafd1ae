/*
 * Advances or takes back the count of closed months by an update that is conditional on the old
 * value. Both public actions only build their log text and pass a step of +1 or -1 to one shared
 * routine, which checks the database, the right and the range before it writes. The count handed
 * in should be the one read earlier with ReadClosedMonths, because it becomes the condition of the
 * update.
 */
#include "MonthEnd.h"

#include "KxDatabase.h"
#include "KxLogTask.h"
#include "KxNumber.h"
#include "KxRights.h"
#include "KxText.h"
#include "KxTransaction.h"

namespace {

constexpr int kSystemModule = 0;
constexpr int kMonthEndLog = 30;

// Moves MM from `from` by `step` in one transaction; Changed when another session moved it first.
KxMonthEnd MoveClosedMonths(CKxDatabase* db, int from, int step, const QString& note, QString* reason)
{
    if (!db || !db->IsOpen())
        return KxMonthEnd::Failed;
    if (!RequireRight(kSystemModule, QStringLiteral("14"), reason))
        return KxMonthEnd::Refused;
    const int to = from + step;
    // MM stays within 0 to 12: closing from 12 would give 13 and undoing from 0 would give -1, so
    // both are refused before any write.
    if (to < 0 || to > 12) {
        if (reason)
            *reason = step > 0 ? QString::fromUtf8("本年12月份已月结") : QString::fromUtf8("本年还未月结");
        return KxMonthEnd::Refused;
    }
    {
        CKxTransaction tx(db);
        if (!tx.IsActive())
            return KxMonthEnd::Failed;
        // The value seen by the operator is the condition: a second session waits for the
        // first and then matches no row.
        const QString sql = step > 0 ? QStringLiteral("Update SysTab Set MM=MM+1 Where MM=?")
                                     : QStringLiteral("Update SysTab Set MM=MM-1 Where MM=?");
        if (!db->Execute(sql, QString(), QVariantList{from}))
            return KxMonthEnd::Failed;
        if (db->GetRecordsAffected() != 1) {
            if (reason)
                *reason = MonthEndChangedMessage();
            return KxMonthEnd::Changed;
        }
        if (!tx.Commit())
            return KxMonthEnd::Failed;
    }
    // Logged after the transaction's block has ended, so only a committed move leaves an entry.
    CKxLogTask(kSystemModule, kMonthEndLog, note);
    return KxMonthEnd::Done;
}

} // namespace

QString MonthEndChangedMessage()
{
    return QString::fromUtf8("月结标记出现了变化，可能是有人操作过月结，不能结账!");
}

int ReadClosedMonths(CKxDatabase* db, bool* ok)
{
    bool read = false;
    QStringList mm;
    if (db && db->IsOpen())
        db->QueryStringColumns(QStringLiteral("Select MM From SysTab"), QString(), QVariantList(), &mm, 1, &read);
    // SysTab holds one row: anything else is no count.
    bool number = false;
    const int value = read && mm.size() == 1 ? mm[0].trimmed().toInt(&number) : -1;
    read = read && number;
    if (ok)
        *ok = read;
    return read ? value : -1;
}

KxMonthEnd CloseAccountingMonth(CKxDatabase* db, int year, int closedMonths, QString* reason)
{
    // With year 2025 and 4 closed months the period is 202505: the month being closed, not the
    // last closed one.
    const QString period = ZeroPadInt(year, 4) + ZeroPadInt(closedMonths + 1, 2);
    return MoveClosedMonths(db, closedMonths, 1, FormatString("%s 月份月结", period), reason);
}

KxMonthEnd UndoAccountingMonth(CKxDatabase* db, int closedMonths, QString* reason)
{
    // The note names the month that is reopened: with 5 closed months it says 5, and MM goes to 4.
    return MoveClosedMonths(db, closedMonths, -1, FormatString("取消 %d 月份的月结", closedMonths), reason);
}
