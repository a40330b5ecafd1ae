/*
 * Three database repairs with a common course: check the right, open a transaction, read the rows
 * concerned, change them, commit and return a count. A refusal goes through Refuse or comes from
 * RequireRight, and gives -1. The two repairs that may touch many accounts or dates also hold a
 * CRepairLock, built before the transaction so that it outlives it. Rows are read inside the same
 * transaction that changes them.
 */
#include "LedgerRepairs.h"

#include "AccountingPeriods.h"
#include "CwPrj.h"
#include "KxDatabase.h"
#include "KxLogTask.h"
#include "KxNumber.h"
#include "KxRights.h"
#include "KxSqlText.h"
#include "KxTransaction.h"
#include "KxUnitServices.h"

#include <QStringList>

namespace {

// Returns -1 so that a caller can refuse in one statement; with a null `message` only the reason
// is lost.
int Refuse(QString* message, const QString& text)
{
    if (message)
        *message = text;
    return -1;
}

// The write lock for one repair: taken unless the caller holds it, freed only when taken here.
class CRepairLock
{
public:
    CRepairLock(CKxDatabase* db, const QString& table, const QString& operation) : m_db(db)
    {
        // Asked first, so that m_taken is set only by a lock obtained here and a repair run inside
        // another never frees its caller's lock.
        m_held = db->HoldsWriteLock();
        if (!m_held)
            m_taken = db->LockExclusiveWrite(table, operation);
    }
    ~CRepairLock()
    {
        if (m_taken)
            m_db->UnlockExclusiveWrite();
    }
    bool IsHeld() const { return m_held || m_taken; }

private:
    CKxDatabase* m_db;
    bool m_held = false;
    bool m_taken = false;
};

} // namespace

int AlignChildDirections(CKxDatabase* db, int book, QString* message)
{
    if (!db || book == -1)
        return Refuse(message, QStringLiteral("没有打开账套！"));
    CCwPrj chart(book);
    // RequireRight is handed `message` itself, hence the plain -1 instead of Refuse.
    if (!RequireRight(chart.GetModule(), QStringLiteral("02"), message))
        return -1;
    if (!CheckUnitAccess(QString(), false))
        return Refuse(message, QStringLiteral("当前操作员不能使用所有单位的数据，不能修改子目方向！"));
    const QString table = chart.GetTableName(book);
    // Declared before the transaction: C++ destroys locals in reverse order, so the transaction
    // ends before the lock is freed.
    CRepairLock lock(db, table, QStringLiteral("修改子目方向"));
    if (!lock.IsHeld())
        return Refuse(message, QStringLiteral("不能锁定数据文件，未修改子目方向！"));
    CKxTransaction tx(db);
    if (!tx.IsActive())
        return Refuse(message, db->LastError());
    // The first-level accounts of every unit, read in the transaction that changes their families.
    QStringList rows[3];
    bool ok = true;
    const int n = db->QueryStringColumns(QStringLiteral("Select rtrim(KNO),F,rtrim(HDO) From ") + table
                                             + QStringLiteral(" Where FNO='' Order By KNO"),
                                         QString(), QVariantList(), rows, 3, &ok);
    if (!ok)
        return Refuse(message, db->LastError());
    int changed = 0;
    for (int i = 0; i < n; ++i) {
        const QString code = rows[0].at(i);
        const QString unit = rows[2].at(i);
        // Zero counts as positive: an F of 0 gives 1, an F of -1 gives -1.
        const int f = TextToInt(rows[1].at(i)) >= 0 ? 1 : -1;
        // F<>? leaves out accounts that are already right, so the count holds real changes only.
        // With 1001 at F 1, its sub-account 100101 at -1 is set to 1 and counted, while 100102 at
        // 1 is not touched; KNO<>? keeps 1001 itself out.
        const QString sql = QStringLiteral("Update ") + table + QStringLiteral(" Set F=? Where F<>? And KNO<>? And KNO Like ")
                            + KxLikePrefix(code, db) + AppendUnitTreeCondition(2, &unit);
        if (!db->Execute(sql, QString(), {f, f, code}))
            return Refuse(message, db->LastError());
        changed += db->GetRecordsAffected();
    }
    if (!tx.Commit())
        return Refuse(message, db->LastError());
    return changed;
}

int RemoveYearBeginOfFamily(CKxDatabase* db, int book, const QString& code, const QString& unit, QString* shown,
                            QString* message)
{
    // Without a database or an account there is no family: 0 and no reason, unlike the refusals
    // below.
    if (!db || code.isEmpty())
        return 0;
    if (!RequireRight(book, QStringLiteral("03"), message))
        return -1;
    // Rows whose code strictly extends the account's, or that the account's strictly extends.
    const QString where = QStringLiteral(" From CWBOOK") + QString::number(book)
                          + QStringLiteral(" Where ye='0' And jc='0' And KNO<>? And (KNO Like ") + KxLikePrefix(code, db)
                          + QStringLiteral(" Or ? Like rtrim(KNO)+'\a*\b')") + AppendUnitCondition(2, &unit);
    CKxTransaction tx(db);
    if (!tx.IsActive())
        return Refuse(message, db->LastError());
    QStringList rows[2];
    bool ok = true;
    // Select and Delete share `where`, so the rows listed and the rows deleted are picked by the
    // same condition; both bind `code` twice, once for each placeholder.
    const int n = db->QueryStringColumns(QStringLiteral("Select rtrim(KNO),MY") + where, QString(), {code, code}, rows,
                                         2, &ok);
    if (!ok)
        return Refuse(message, db->LastError());
    if (n == 0)
        return 0;
    // Written before the delete runs, so `shown` can hold the list even when the result is -1.
    if (shown) {
        QString text = QStringLiteral("只有末级科目才有年初余额，下列年初余额记录的科目不正常：\n");
        for (int r = 0; r < n; ++r)
            text += rows[0][r] + QStringLiteral("\t\t") + DoubleToText(TextToDouble(rows[1][r])) + u'\n';
        text += QStringLiteral("系统将强制删除他们，请记住上述科目，并视需要调整年初余额！");
        *shown = text;
    }
    // The || stops at a failed delete, so Commit runs only after a successful one.
    if (!db->Execute(QStringLiteral("Delete") + where, QString(), {code, code}) || !tx.Commit())
        return Refuse(message, db->LastError());
    return n;
}

int RepairLostPeriods(CKxDatabase* db, QString* report, QString* message)
{
    if (!db)
        return Refuse(message, QStringLiteral("没有打开账套！"));
    if (!RequireRight(2, QStringLiteral("12"), message))
        return -1;
    CRepairLock lock(db, QStringLiteral("CWBOOK2"), QStringLiteral("恢复会计月"));
    if (!lock.IsHeld())
        return Refuse(message, QStringLiteral("不能锁定数据文件，未恢复会计月！"));
    CKxTransaction tx(db);
    if (!tx.IsActive())
        return Refuse(message, db->LastError());
    QStringList lost[3];
    bool ok = true;
    const int found = db->QueryStringColumns(
        QStringLiteral("Select rtrim(KNO),rtrim(T),rtrim(MRY) From CWBOOK2 Where TT='' Or TT Is NULL Order By KNO,T"),
        QString(), QVariantList(), lost, 3, &ok);
    if (!ok)
        return Refuse(message, db->LastError());
    // When nothing is lost, `report` stays as the caller left it.
    if (found == 0)
        return 0;
    QString text;
    for (int i = 0; i < found; ++i)
        text += lost[0].value(i) + QLatin1Char('\t') + lost[1].value(i) + QLatin1Char('\t') + lost[2].value(i)
                + QLatin1Char('\n');
    // Added without a newline, as the last line of the text; the log call below relies on that.
    text += QStringLiteral("有%1条账簿记录的会计月被置空！系统把它们找了回来！").arg(found);
    // Months may close on another day than the last: the date's own month can be the wrong one.
    CAccountingPeriods periods(db, 2);
    // One update for each distinct date covers all lost rows of that date.
    QStringList dates = lost[1];
    dates.removeDuplicates();
    for (const QString& lostDate : std::as_const(dates)) {
        // GetMonthOfDate gets a copy, so the update still compares T with the date as it was read.
        QString date = lostDate;
        QString month;
        if (periods.GetMonthOfDate(date, month) != 0 || month.isEmpty())
            continue; // outside the accounting months: left for the operator
        // The test on TT is repeated because other rows of the same date may have their period and
        // must keep it.
        if (!db->Execute(QStringLiteral("Update CWBOOK2 Set TT=? Where (TT='' Or TT Is NULL) And T=?"), QString(),
                         QVariantList{month, lostDate}))
            return Refuse(message, db->LastError());
    }
    // Section -1 is the text after the last newline, so the closing sentence is logged without the
    // rows.
    CKxLogTask(2, 10, text.section(u'\n', -1));
    if (!tx.Commit())
        return Refuse(message, db->LastError());
    if (report)
        *report = text;
    // Counts the rows found, including those whose date gave no month.
    return found;
}
