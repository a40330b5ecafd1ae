/*
 * Writes, deletes and reviews kind 0 slips. Saving works on a copy of the typed slip: a chain of
 * checks stops at the first refusal, then the row and, where one is due, its journal entry are
 * written, and the caller's edit changes only after the commit. Deleting checks the closed month
 * and asks the user before it writes; reviewing reads the chosen slips, picks those that may
 * change and updates them in batches. The three share one order: take the lock, arrange its
 * release, then open the transaction, so that the transaction has ended before the lock is let go.
 */
#include "YsSlipSave.h"

#include "Bk.h"
#include "CwDataType.h"
#include "CwPrj.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxLogTask.h"
#include "KxNumber.h"
#include "KxPrompt.h"
#include "KxRights.h"
#include "KxSqlText.h"
#include "KxTransaction.h"
#include "OperatingEnvironment.h"
#include "SlipKind.h"
#include "VoucherBook.h"
#include "YsNoteSave.h"

namespace {

// Returns false in each case, so that a check can fill the result and leave in one return
// statement. `position` matters for YsSlipField::Aux; other refusals leave it at -1.
bool RefuseSlip(CYsSlipResult& saved, const QString& message, YsSlipField field, int position = -1)
{
    saved.message = message;
    saved.field = field;
    saved.auxPosition = position;
    return false;
}

} // namespace

bool SaveYsSlip(CKxDatabase* db, const QString& unit, CYsSlipEdit& edit, CYsSlipResult& saved)
{
    saved = CYsSlipResult();
    // The checks trim, pad and clear fields in this copy, so a refusal leaves `edit` exactly as
    // typed.
    CYsMoneyRecord doc = edit.doc;
    const CYsMoneyRecord& stored = edit.stored;
    doc.LB = 0;

    // ----- Date, period and months ---------------------------------------------------------
    {
        QString periodMessage;
        // For a changed slip the old period is checked along with the new one, so a slip can't be
        // moved out of a closed month. Success fills doc.TT, which the writing below needs.
        const int refused = CheckSavePeriod(db, doc.T, edit.change ? &stored.TT : nullptr, doc.TT, periodMessage);
        if (refused != 0)
            return RefuseSlip(saved, periodMessage, refused == 1 ? YsSlipField::Year : YsSlipField::Month);
    }

    // ----- Number, amount, purpose -----------------------------------------------------------
    doc.DH = doc.DH.trimmed();
    if (doc.DH.isEmpty())
        return RefuseSlip(saved, QStringLiteral("未录单号！"), YsSlipField::Number);
    // Numbers follow kind 0's configured length, as numbering does.
    if (TextToInt(doc.DH) < 1 || !PadNumberText(doc.DH, CYsMoneyRecord::NumberLength(0, db)))
        return RefuseSlip(saved, QStringLiteral("单号应大于0！"), YsSlipField::Number);
    // The amount is a floating value, so it is held against a small threshold instead of zero:
    // 0.00 and negative amounts are refused, 0.01 passes.
    if (doc.My < 0.001)
        return RefuseSlip(saved, QStringLiteral("未录入有效的金额！"), YsSlipField::Amount);
    if (doc.Mry.isEmpty())
        return RefuseSlip(saved, QStringLiteral("未指明款项用途！"), YsSlipField::Purpose);

    // ----- Receiving account and auxiliary accounts ------------------------------------------
    CCwPrj account(doc.typ < 0 ? 2 : doc.typ);
    // A slip with `typ` below 0 carries no ledger account. Its KNO is dropped, and the auxiliary
    // positions then depend on the ledger parameter alone.
    if (doc.typ < 0) {
        doc.KNO.clear();
    } else {
        if (doc.KNO.isEmpty())
            return RefuseSlip(saved, QStringLiteral("未录入会计科目！"), YsSlipField::Account);
        const int n = account.LoadByKey(db, doc.typ, doc.KNO, nullptr, CKxTab::MATCH_KEY, &unit, 0);
        if (n < 0)
            return RefuseSlip(saved, db->LastError(), YsSlipField::Account);
        if (n == 0)
            return RefuseSlip(saved, QStringLiteral("会计科目不存在！"), YsSlipField::Account);
        if (account.GetProperty(0) != 0)
            return RefuseSlip(saved, QStringLiteral("会计科目已作它用！"), YsSlipField::Account);
        QString leafMessage;
        // 0 means the check failed, with the reason in leafMessage; 2 means the account exists but
        // has accounts below it, which can't be posted to.
        const int leaf = account.CheckLeafAccount(db, doc.typ, &doc.KNO, &unit, true, &leafMessage);
        if (leaf == 0)
            return RefuseSlip(saved, leafMessage, YsSlipField::Account);
        if (leaf == 2)
            return RefuseSlip(saved, QStringLiteral("会计科目不是末级科目！"), YsSlipField::Account);
    }
    // A bit mask: bit p opens auxiliary position p even when the account asks for no group there.
    // With 17 (1 + 16), positions 0 and 4 are open.
    const int openPositions = GetLedgerParam(2, 3, db);
    QList<CCwPrj> groups;
    CCwPrj::GetAuxGroups(db, groups);
    for (int p = 0; p < 5; ++p) {
        QString& k = doc.K[p];
        const int g = doc.typ < 0 ? -1 : account.GetAuxGroup(p);
        // Without a group from the account, a code survives only in an open position and with more
        // than its group digit. With a group, the account's digit replaces the typed one: group 3
        // turns "0125" into "3125". An empty code becomes just "3", which the length check below
        // refuses, so a group the account demands can't be left blank.
        if (g < 0) {
            if (!(openPositions & (1 << p)) || k.size() <= 1)
                k.clear();
        } else {
            k = QString::number(g) + k.mid(1);
        }
        if (k.isEmpty())
            continue;
        const int group = k.left(1).toInt();
        const QString caption = group >= 0 && group < groups.size() ? groups[group].NameValue() + QStringLiteral("：")
                                                                    : QString();
        // Reading k[0] relies on the empty codes having been skipped above. The test also applies
        // to a digit the account has just set, so an account with another group in the fifth
        // position is refused here.
        if (p == 4 && k[0] != u'9')
            return RefuseSlip(saved, QStringLiteral("第五组科目应该是单位或部门！"), YsSlipField::Aux, p);
        if (k.size() <= 1)
            return RefuseSlip(saved, QStringLiteral("未录入%1科目！").arg(caption), YsSlipField::Aux, p);
        CCwPrj item(-1);
        QString leafMessage;
        const int leaf = item.CheckLeafAccount(db, -1, &k, &unit, true, &leafMessage);
        // The leaf check's own text is shown only when it is the database's error; otherwise the
        // user gets a message that names the auxiliary group.
        if (leaf == 0)
            return RefuseSlip(saved,
                          leafMessage == db->LastError() && !leafMessage.isEmpty()
                              ? leafMessage
                              : QStringLiteral("%1科目不存在！").arg(caption),
                          YsSlipField::Aux, p);
        if (leaf == 2)
            return RefuseSlip(saved, QStringLiteral("%1科目不是末级科目！").arg(caption), YsSlipField::Aux, p);
    }

    // ----- Fund accounts ---------------------------------------------------------------------
    CBk funds[2];
    const YsSlipField fundFields[2] = {YsSlipField::Payer, YsSlipField::Payee};
    const QString sides[2] = {QStringLiteral("付"), QStringLiteral("收")};
    // Index 0 is the paying side and 1 the receiving side in MNO, funds, fundFields and sides
    // alike.
    for (int s = 0; s < 2; ++s) {
        doc.MNO[s] = doc.MNO[s].trimmed();
        if (doc.MNO[s].isEmpty())
            return RefuseSlip(saved, QStringLiteral("未选择有效的%1款账户！").arg(sides[s]), fundFields[s]);
        const int n = funds[s].LoadByKeyDefault(db, doc.MNO[s], nullptr, CKxTab::MATCH_KEY, &unit, 0);
        if (n < 0)
            return RefuseSlip(saved, db->LastError(), fundFields[s]);
        if (n == 0)
            return RefuseSlip(saved, QStringLiteral("%1款账户不存在！").arg(sides[s]), fundFields[s]);
    }
    // The payer must be of category 2 and the payee must not, which also rules out the same
    // account on both sides.
    if (funds[0].Category() != 2)
        return RefuseSlip(saved, QStringLiteral("付款账户不是拨款账户！"), YsSlipField::Payer);
    if (funds[1].Category() == 2)
        return RefuseSlip(saved, QStringLiteral("收款账户是拨款账户！"), YsSlipField::Payee);
    // K[4] and the owner unit both carry the group digit 9, so they compare directly: "9012"
    // matches "9012". The test is skipped when the slip names no unit.
    if ((funds[1].Category() == 0 || funds[1].Category() == 1) && doc.K[4].size() > 1
        && funds[1].TextValue(CBk::kOwnerUnit).trimmed() != doc.K[4])
        return RefuseSlip(saved, QStringLiteral("不是指定单位的收款账户！"), YsSlipField::Payee);

    // ----- Writing: one transaction under the lock --------------------------------------------
    doc.Fs = funds[1].Way();
    doc.OPNO[0] = KxContext().GetOperatorCode();
    if (!edit.change) {
        // A new slip starts without the review, voucher link and print count of any slip shown before.
        doc.OPNO[1].clear();
        doc.KTT.clear();
        doc.Cer.clear();
        doc.PR = 0;
    }
    if (!db->LockExclusiveWrite(QStringLiteral("YsMoney"), QStringLiteral("操作拨款单")))
        return RefuseSlip(saved, db->LastError(), YsSlipField::None);
    // Releases the lock on each return below. It is declared before the transaction and so
    // destroyed after it: a rollback finishes while the lock is still held.
    struct Unlock
    {
        CKxDatabase* db;
        ~Unlock() { (void)db->UnlockExclusiveWrite(); }
    } unlock{db};
    const QString single = funds[0].TextValue(CBk::kSingleAccount).trimmed();
    CVoucherBook journal(db, 2);
    // When this is false there is nothing to post, and the save calls get a null journal instead
    // of an unfilled one.
    const bool posts = doc.FillJournalEntry(unit, single, journal);
    CKxTransaction tx(db);
    if (!tx.IsActive())
        return RefuseSlip(saved, db->LastError(), YsSlipField::None);
    QString message;
    const QList<CYsMoneyRecord> lines{doc};
    const bool written = edit.change ? doc.SaveChangedSlip(unit, stored, lines, db, &message, posts ? &journal : nullptr)
                                     : doc.SaveNewSlip(unit, lines, db, &message, posts ? &journal : nullptr);
    if (!written)
        return RefuseSlip(saved, message.isEmpty() ? db->LastError() : message, YsSlipField::Number);
    // The note for a change names both period and number, before and after, since either may have
    // changed: №202403-0005～№202404-0001.
    const QString note = edit.change ? QStringLiteral("修改：№%1-%2～№%3-%4").arg(stored.TT, stored.DH, doc.TT, doc.DH)
                                     : QStringLiteral("新增：№%1-%2").arg(doc.TT, doc.DH);
    CKxLogTask(kCashierModule, 25, note);
    if (!tx.Commit())
        return RefuseSlip(saved, db->LastError(), YsSlipField::None);
    // Reached only after the commit. `stored` must follow, because the next change of this slip
    // takes its old period and number from it.
    edit.doc = doc;
    edit.stored = doc;
    return true;
}

bool DeleteYsSlip(CKxDatabase* db, const QString& unit, const QString& period, const QString& number,
                  QString* message)
{
    // Sets the message if the caller wants one and returns false, so that a failure is a single
    // return. The call with an empty text below clears an old message, which lets the caller tell
    // a declined question from a failure.
    const auto say = [message](const QString& text) {
        if (message)
            *message = text;
        return false;
    };
    say(QString());
    const int closed = ReadClosedMonth(db);
    if (closed < 0)
        return say(db->LastError());
    if (InClosedMonth(period, closed))
        return say(QStringLiteral("本月已作月结，不能执行删除！"));
    // Asked before the lock is taken, so other workstations aren't kept waiting while the question
    // is open.
    if (KxMessageBox(QStringLiteral("真的要删除%1月份第%2号单据吗？").arg(period, number), MB_YESNOCANCEL | MB_ICONQUESTION)
        != IDYES)
        return false;
    if (!db->LockExclusiveWrite(QStringLiteral("YsMoney"), QStringLiteral("删除拨款单")))
        return say(db->LastError());
    struct Unlock
    {
        CKxDatabase* db;
        ~Unlock() { (void)db->UnlockExclusiveWrite(); }
    } unlock{db};
    CKxTransaction tx(db);
    if (!tx.IsActive())
        return say(db->LastError());
    QString refusal;
    // Only the year of the period goes in ("2024" from "202403"), as the number is looked up
    // within the year.
    if (!CYsMoneyRecord::DeleteSlip(unit, 0, -1, period.left(4), number, db, &refusal))
        return say(refusal.isEmpty() ? db->LastError() : refusal);
    CKxLogTask(kCashierModule, 25, QStringLiteral("删除第%1号单据").arg(number));
    // say() runs only when the commit fails, and its false becomes the result.
    return tx.Commit() || say(db->LastError());
}

bool ReviewYsSlips(CKxDatabase* db, const QString& unit, const QString& period, const QStringList& numbers,
                   bool cancel, QStringList* done)
{
    if (done)
        done->clear();
    // Without the right, or with nothing selected, this counts as success with an empty `done`.
    if (!HasModuleRight(kCashierModule, QStringLiteral("50")) || numbers.isEmpty())
        return true;
    if (!db->LockExclusiveWrite(QStringLiteral("YsMoney"), QStringLiteral("(取消)复核拨款单")))
        return false;
    struct Unlock
    {
        CKxDatabase* db;
        ~Unlock() { (void)db->UnlockExclusiveWrite(); }
    } unlock{db};
    const int closed = ReadClosedMonth(db);
    if (closed < 0)
        return false;
    const QString operatorCode = KxContext().GetOperatorCode();
    // The selection in one read per few hundred numbers; a slip that may not change is left out silently.
    const auto where = [&](const QStringList& part, QVariantList& params) {
        // BuildWhere adds its own values to `params`, and the number placeholders stand behind its
        // condition. Callers must therefore append the numbers after this call, one for each "?":
        // three numbers give "DH In (?,?,?)".
        return CYsMoneyRecord::BuildWhere(0, -1, &unit, period.left(4), nullptr, QString(), QString(), QString(),
                                          QString(), 1, params)
               + QStringLiteral(" And DH In (") + QStringList(QList<QString>(part.size(), QStringLiteral("?"))).join(u',')
               + u')';
    };
    QStringList eligible;
    for (qsizetype at = 0; at < numbers.size(); at += 400) {
        const QStringList part = numbers.mid(at, 400);
        QVariantList params;
        const QString condition = where(part, params);
        for (const QString& n : part)
            params.append(n);
        QList<CYsMoneyRecord> rows;
        CYsMoneyRecord reader;
        if (reader.LoadRows(condition, params, QStringLiteral("Order By DH,RN"), &rows, db) < 0)
            return false;
        for (const CYsMoneyRecord& r : std::as_const(rows)) {
            // Rows are read by number and row, so a slip with several rows may come up again; its
            // number is taken once.
            if (eligible.contains(r.DH))
                continue;
            // A review can be cancelled only by the operator who made it, while the slip has no
            // KTT and its month is open. A review is given only where none is recorded, so it
            // never replaces another operator's.
            const bool may = cancel ? r.OPNO[1] == operatorCode && !operatorCode.isEmpty() && r.KTT.isEmpty()
                                          && !InClosedMonth(r.TT, closed)
                                    : r.OPNO[1].isEmpty();
            if (may)
                eligible.append(r.DH);
        }
    }
    CKxTransaction tx(db);
    if (!tx.IsActive())
        return false;
    for (qsizetype at = 0; at < eligible.size(); at += 400) {
        const QStringList part = eligible.mid(at, 400);
        // The value for "Set OPNO1=?" must come first, ahead of those of the condition, because
        // the placeholders are filled in order.
        QVariantList params{cancel ? QStringLiteral("") : operatorCode};
        const QString condition = where(part, params);
        for (const QString& n : part)
            params.append(n);
        // A failing batch leaves without a commit, so batches already run are undone too: of 900
        // slips (400, 400, 100) either the whole set changes or none.
        if (!db->Execute(QStringLiteral("Update YsMoney Set OPNO1=?") + condition, QString(), BoundValues(params), 1,
                         false))
            return false;
    }
    if (!tx.Commit())
        return false;
    // Filled after the commit and in the order of the caller's selection, not in that of the
    // database.
    if (done)
        for (const QString& n : numbers)
            if (eligible.contains(n))
                done->append(n);
    return true;
}
