// Review, moving and deletion of businesses: every row of a business at once, one transaction
// each, the right checked here.

#include "GdBusinessRecord.h"
#include "GdRunLock.h"

#include "KxContext.h"
#include "KxDatabase.h"
#include "KxLogTask.h"
#include "KxPrompt.h"
#include "KxRights.h"
#include "KxSqlText.h"
#include "KxTransaction.h"

namespace {

// Stores the text only if the caller gave a place for it. The result is false in either case, so a
// check can set its message and leave in one return statement.
bool RefuseWith(QString* message, const QString& text)
{
    if (message)
        *message = text;
    return false;
}

// One business: its unit and number exact, its year.
QString BusinessCondition(CKxDatabase* db, const QString& unit, const QString& date, const QString& number)
{
    // Only the year of the date takes part: 20240315 with number 0007 matches the rows numbered
    // 0007 in 2024, whatever their day. The flag 1 makes the condition start its own Where, as it
    // is appended straight after a table name; 0 is used for conditions nested in And Not(...).
    return CGdBusinessRecord::BuildCondition(db, 1, {{gdExactUnit, unit}, {2085, date.left(4)}, {gdExactNumber, number}});
}

} // namespace

// Removes the rows of this business from both tables, or commits nothing: the && chain stops at
// the first failing statement, before Commit. The key comes from the record's own HDO, T and DH,
// so the record must be loaded first, as DeleteBusiness does.
bool CGdBusinessRecord::DeleteRows(CKxDatabase* db)
{
    const QString cond = BusinessCondition(db, HDO, T, DH);
    CKxTransaction tx(db);
    return tx.IsActive() && db->Execute(QStringLiteral("Delete From GdBk0") + cond) &&
           db->Execute(QStringLiteral("Delete From GdBk1") + cond) && tx.Commit();
}

// Loads the business into this record, checks it, removes its rows and, when nothing else is left
// of the asset, the asset's card. The record is overwritten by the load, even if the deletion is
// refused afterwards.
bool CGdBusinessRecord::DeleteBusiness(CKxDatabase* db, const QString& unit, const QString& date,
                                       const QString& number, QString* message)
{
    QString text;
    // The work sits in a lambda so that the transaction and the lock guard are destroyed before
    // the message is shown below. Otherwise both would last for as long as the error box stays
    // open.
    const bool done = [&] {
        if (!RequireRight(21, QStringLiteral("10"), &text))
            return false;
        // A caller may already hold the write lock. It is then neither taken nor released here, so
        // the caller keeps it after the call.
        const bool ownLock = !db->HoldsWriteLock();
        if (ownLock && !db->LockExclusiveWrite(QStringLiteral("GdBk0"), QStringLiteral("删除固定资产业务")))
            return RefuseWith(&text, QStringLiteral("不能锁定数据"));
        struct Unlock
        {
            CKxDatabase* db;
            bool own;
            ~Unlock()
            {
                if (own)
                    db->UnlockExclusiveWrite();
            }
        } unlock{db, ownLock};
        // Declared after the lock guard and therefore destroyed before it: the transaction has
        // ended by the time the lock is released.
        CKxTransaction tx(db);
        if (!tx.IsActive())
            return RefuseWith(&text, db->LastError());
        bool ok = false;
        // Zero rows can mean a missing business or a failed query; ok tells them apart, and each
        // gets its own message.
        if (LoadByNumber(db, 0, unit, date, number, nullptr, &ok) == 0) {
            if (!ok)
                return RefuseWith(&text, db->LastError());
            // A kind of -1 makes Describe leave the kind out, since nothing was loaded that could
            // supply one.
            const int none = -1;
            return RefuseWith(&text, Describe(&none, &unit, &date, &number) + QStringLiteral("已不存在！"));
        }
        // These checks read the fields just loaded, so they must follow LoadByNumber. The first
        // one to refuse leaves its text and the others are not run.
        if (!CheckYear(&text) || !CheckOwner(&text) || !CheckDepreciationOrder(db, false, *this, &text))
            return false;
        CGdBusinessArray rows;
        CGdBusinessRecord reader;
        if (reader.LoadAssetRows(db, 0, unit, KNO, nullptr, &rows, &ok) == 0 || !ok)
            return RefuseWith(&text, ok ? Describe() + QStringLiteral("已不存在！") : db->LastError());
        // Depreciation and workload rows share one number across assets: the latest row of
        // this asset must be one of this business's.
        const CGdBusinessRecord& last = rows.last();
        // Year and number together identify a business, so the day is not compared. This relies on
        // LoadAssetRows returning the rows with the latest at the end; the array is not empty
        // here, because zero rows were refused above.
        if (last.T.left(4) != T.left(4) || last.DH != DH)
            return RefuseWith(&text, Describe() + QStringLiteral("之后，该固定资产还发生过业务：") + last.Describe());
        // Counts the asset's rows that belong to other businesses. With rows 2023/0005 and
        // 2024/0002, deleting 2024/0002 gives 1 and the card stays; with 2024/0002 alone it gives
        // 0 and the card goes too.
        int others = 0;
        for (const CGdBusinessRecord& r : rows)
            if (!(r.T.left(4) == T.left(4) && r.DH == DH))
                ++others;
        if (!DeleteRows(db))
            return RefuseWith(&text, db->LastError());
        // The asset's only business goes with its card.
        if (others == 0 && !KNO.isEmpty() &&
            !db->Execute(QStringLiteral("Delete From Gd Where HDO=? And KNO=?"), QString(), {HDO, KNO}))
            return RefuseWith(&text, db->LastError());
        CKxLogTask(21, 10, QStringLiteral("删除：") + Describe());
        if (!tx.Commit())
            return RefuseWith(&text, db->LastError());
        return true;
    }();
    if (!done) {
        if (message)
            *message = text;
        else
            KxError(text);
    }
    return done;
}

// Works in two passes within one transaction: first each listed business is loaded and checked,
// then all of them are marked. A refusal anywhere in the list therefore leaves none of them
// marked. lists[0] holds the days and lists[1] the numbers, paired by index.
bool CGdBusinessRecord::ReviewBusinesses(CKxDatabase* db, bool review, const QString& unit, const QString& year,
                                         const QStringList lists[2], QString* message)
{
    if (!RequireRight(21, QStringLiteral("12"), message))
        return false;
    // The lists are read with the same index, so unequal lengths would run past the end of the
    // shorter one. This refusal sets no message.
    if (lists[0].size() != lists[1].size())
        return false;
    CKxTransaction tx(db);
    if (!tx.IsActive())
        return RefuseWith(message, db->LastError());
    CGdBusinessArray kept;
    const QString me = KxContext().GetOperatorCode();
    for (int i = 0; i < lists[0].size(); ++i) {
        const QString day = lists[0][i];
        // The day text has two digits, a separator and two digits; the third character is dropped.
        // Year 2024 and 03-15 give 20240315.
        const QString date = year + day.left(2) + day.mid(3);
        CGdBusinessRecord b;
        bool ok = false;
        if (b.LoadByNumber(db, 0, unit, date, lists[1][i], nullptr, &ok) == 0) {
            if (!ok)
                return RefuseWith(message, db->LastError());
            const int none = -1;
            return RefuseWith(message, QStringLiteral("业务：") + Describe(&none, &unit, &day, &lists[1][i]) +
                                     QStringLiteral("不存在！"));
        }
        if (review && !b.OPR1.isEmpty())
            return RefuseWith(message, QStringLiteral("业务：") + b.Describe() + QStringLiteral("已经被复核了！"));
        // The order of these tests matters for the message: an unreviewed business has an empty
        // OPR1, which would also differ from the current operator and be reported as reviewed by
        // somebody else.
        if (!review) {
            if (b.OPR1.isEmpty())
                return RefuseWith(message, QStringLiteral("业务：") + b.Describe() + QStringLiteral("没有被复核！"));
            if (b.OPR1 != me)
                return RefuseWith(message, QStringLiteral("业务：") + b.Describe() + QStringLiteral("不是你复核的！"));
            // Withdrawing blanks CER in SetReviewed, so a business that already has a voucher is
            // refused here first.
            if (!b.CER.isEmpty())
                return RefuseWith(message, QStringLiteral("业务：") + b.Describe() + QStringLiteral("已做记账凭证！"));
        }
        // Kept for the second pass, so that no write starts before the whole list has been
        // checked.
        kept.append(b);
    }
    for (CGdBusinessRecord& b : kept)
        if (!b.SetReviewed(db, review))
            return RefuseWith(message, db->LastError());
    if (!tx.Commit())
        return RefuseWith(message, db->LastError());
    return true;
}

// Writes the review mark to both tables in one transaction. The tests for who may review or
// withdraw are in ReviewBusinesses, not here, and the OPR1 of this record in memory stays as it
// was.
bool CGdBusinessRecord::SetReviewed(CKxDatabase* db, bool review)
{
    const QString cond = BusinessCondition(db, HDO, T, DH);
    // Both variants have exactly one placeholder, so the same one-element value list fits either;
    // the condition carries its own values.
    const QString set = review ? QStringLiteral(" Set OPR1=?") : QStringLiteral(" Set OPR1=?,TT='',CER=''");
    const QVariantList values = {review ? KxContext().GetOperatorCode() : QString()};
    CKxTransaction tx(db);
    if (!tx.IsActive() || !db->Execute(QStringLiteral("Update GdBk0") + set + cond, QString(), values) ||
        !db->Execute(QStringLiteral("Update GdBk1") + set + cond, QString(), values))
        return false;
    CKxLogTask(21, 12, (review ? QString() : QStringLiteral("取消")) + QStringLiteral("复核：") + Describe());
    return tx.Commit();
}

// Gives the rows of a business a new date and number in both tables. Only the right and the length
// of the number are checked here; order, duplicates and month must be checked before, as
// RedateMonthEnd does through CheckBeforeSave.
bool CGdBusinessRecord::MoveBusiness(CKxDatabase* db, const CGdBusinessRecord& old, QString* message)
{
    if (!RequireRight(21, QStringLiteral("10"), message))
        return false;
    if (DH.size() > 4)
        return RefuseWith(message, QStringLiteral("业务号不正确"));
    // The rows are found by the old date and number but by this record's unit, so a business can't
    // be moved to another unit this way.
    const QString cond = BusinessCondition(db, HDO, old.T, old.DH);
    CKxTransaction tx(db);
    const QVariantList values = {T, DH};
    if (!tx.IsActive() || !db->Execute(QStringLiteral("Update GdBk0 Set T=?,DH=?") + cond, QString(), values) ||
        !db->Execute(QStringLiteral("Update GdBk1 Set T=?,DH=?") + cond, QString(), values) || !tx.Commit())
        return RefuseWith(message, db->LastError());
    return true;
}

// Changes the day or number of a depreciation or workload business. It takes the lock, reads the
// stored business, merges the requested date and number with it, checks the result and moves the
// rows. A change of month is refused by CheckBeforeSave.
bool CGdBusinessRecord::RedateMonthEnd(CKxDatabase* db, const CGdBusinessRecord& old, QString* message)
{
    if (!RequireRight(21, QStringLiteral("10"), message))
        return false;
    if ((yw != gdDepreciation && yw != gdWorkload) || old.yw != yw)
        return RefuseWith(message, QStringLiteral("不是折旧类业务"));
    CGdRunLock lock(db, QStringLiteral("修改折旧类业务"));
    if (!lock.Held())
        return RefuseWith(message, QStringLiteral("不能锁定数据"));
    // Read again under the lock: what the window showed may have changed meanwhile.
    CGdBusinessRecord stored;
    bool ok = false;
    if (stored.LoadByNumber(db, 0, old.HDO, old.T, old.DH, nullptr, &ok) < 1)
        return RefuseWith(message, ok ? old.Describe() + QStringLiteral("：不存在！") : db->LastError());
    // The requested record supplies the new date and number, while class and operators come from
    // the stored one. Stale values held by the caller thus don't enter the checks.
    CGdBusinessRecord moved = *this;
    moved.CopyParts(stored, gdPartClass);
    moved.OPR0 = stored.OPR0;
    moved.OPR1 = stored.OPR1;
    // Passing stored as the old business lets CheckNumber leave it out of its search; otherwise a
    // business keeping its number would be refused as its own duplicate. The start date may be
    // empty because it is not compared for these kinds.
    if (!stored.CheckOwner(message) || !moved.CheckBeforeSave(db, QString(), false, &stored, message))
        return false;
    if (!moved.MoveBusiness(db, stored, message))
        return false;
    // The checks may have rewritten both values, such as 7 to 0007, so the caller's record takes
    // them over. This happens only after the move succeeded; a refusal leaves its date and number
    // alone.
    T = moved.T;
    DH = moved.DH;
    return true;
}
