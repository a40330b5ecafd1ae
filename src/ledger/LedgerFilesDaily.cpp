// The once-a-day balance check of the double-entry books at log-in.

#include "LedgerUpgrade.h"

#include "KxDatabase.h"
#include "KxDate.h"
#include "KxPrompt.h"
#include "KxTransaction.h"
#include "LedgerSeams.h"
#include "OperatingEnvironment.h"
#include "SysCsParam.h"

// Returns -1 when the date cannot be read or saved, 0 when today's check is already recorded, 1
// when no imbalance is found or there is no book context, 2 after showing the message.
int RunDailyBalanceCheck(CKxDatabase* db)
{
    bool read = true;
    const QString last = db->QueryStringAndCount(QStringLiteral("rtrim(CsVal) From SysCsTab Where Cs=4012 And CsN=2"),
                                                 QString(), QVariantList(), nullptr, 255, &read);
    if (!read)
        return -1;
    const QString today = FormatCurrentTime(QStringLiteral("%Y%m%d"));
    if (last == today)
        return 0;
    {
        // The date is committed before the check runs, so an imbalance is reported once a day, not
        // at each log-in. Delete and insert share one transaction to keep the old row if either
        // fails.
        CKxTransaction tx(db);
        CSysCsParam row(db);
        row.Set(4012, 2, QStringLiteral("最近一次余额平衡检测时间"), today);
        if (!tx.IsActive() || !row.Delete(4012, 2) || !row.Insert() || !tx.Commit())
            return -1;
    }
    auto book = MakeLedgerBookContext(db, 1);
    if (!book)
        return 1;
    QString message;
    const QString opening = QString::number(GetAppEnvironment().GetCurrentYear()) + QStringLiteral("01");
    if (book->FindUnbalancedUnits(opening, true, &message) && book->FindUnbalancedUnits(QString(), false, &message))
        return 1;
    KxMessageBox(message, MB_OK | MB_ICONHAND);
    return 2;
}
