// Settling a purchase or sales document: in full through its receipt or payment step, or in
// part with the amount spread over its lines; a receipt that would leave the customer owing
// more than the credit limit is refused unless the operator may settle beyond it.

#include "StockDocEngine.h"

#include "ChCodeTables.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxNumber.h"
#include "KxRights.h"
#include "InventoryParams.h"
#include "KxLogTask.h"
#include "KxText.h"
#include "KxTransaction.h"
#include "StockDocHeadNote.h"
#include "VoucherBook.h"

#include <cmath>

namespace {

constexpr double kAmountTolerance = 1e-7;

QString Money(double value) { return FormatNumber(value, 0, 2, 2); }

// The 0 it returns also serves as false, so one return statement sets the message, points to the
// control and fails in the int and bool methods alike.
int Refuse(QString& message, int* focus, const QString& text, int control)
{
    message = text;
    if (focus)
        *focus = control;
    return 0;
}

} // namespace

// Replaces this record's amounts by the totals of its stored lines and returns the number of
// lines. On -1 the amounts are untouched, because the adding is done in a copy.
int CStockDocEngine::SumDocumentLines(CKxDatabase* db, CStockDocEngineArray* lines)
{
    CStockDocEngineArray local;
    CStockDocEngineArray& l = lines ? *lines : local;
    const int n = LoadDocumentLines(db, 0, &l);
    if (n < 0)
        return -1;
    CStockDocEngine sum(*this);
    sum.ResetAmounts();
    for (const CStockDocEngine& line : std::as_const(l))
        sum.Add(line);
    CopyAmounts(sum);
    return n;
}

int CStockDocEngine::SettlePayment(CKxDatabase* db, const CChKh& customer, QString* message)
{
    QString local;
    QString& m = message ? *message : local;
    const QString word = GetOwnPayReceiveChar();
    const QString failed = QStringLiteral("执行") + word + QStringLiteral("款业务失败！");
    // The whole confirmation under the write lock and the book's save lock, in one transaction:
    // what the window read (the document, its customer, the fund account) is read again here.
    const bool locked = db->HoldsWriteLock();
    // The lock is taken just when the caller does not hold it already, and given back below under
    // the same condition, so a caller's own lock survives this call.
    if (!locked && !db->LockExclusiveWrite(QStringLiteral("DCH0"), QStringLiteral("保存") + word + QStringLiteral("款单据"))) {
        m = failed;
        return 0;
    }
    const CStockDocEngine before(*this);
    int done = 0;
    {
        // The inner block ends the transaction before the write lock is released.
        CKxTransaction tx(db);
        if (!tx.IsActive() || !LockStockBookForSave(db)) {
            m = db->LastError().isEmpty() ? failed : db->LastError();
        } else {
            // The customer as the window read it only names the party; its record is read again.
            Q_UNUSED(customer);
            done = SettlePaymentLocked(db, F > 0 ? 0 : 1, m);
            if (done && !tx.Commit()) {
                done = 0;
                m = db->LastError().isEmpty() ? failed : db->LastError();
            }
        }
    }
    if (!locked)
        db->UnlockExclusiveWrite();
    if (!done) {
        // Marks set by a step whose transaction did not hold are not the stored ones.
        OPR[5] = before.OPR[5];
        JNO = before.JNO;
    }
    return done;
}

// Runs under the locks and the transaction of SettlePayment, which does the final commit. An
// amount of zero or the full amount goes through flow step 5; another amount is spread over the
// lines here. Returns 1 when done, 0 with the reason in m.
int CStockDocEngine::SettlePaymentLocked(CKxDatabase* db, int customerKind, QString& m)
{
    const QString word = GetOwnPayReceiveChar();
    const QString failed = QStringLiteral("执行") + word + QStringLiteral("款业务失败！");
    // SumDocumentLines overwrites WLK with the stored total, so the entered amount is kept aside
    // and put back.
    const double entered = WLK;
    CStockDocEngineArray lines;
    if (SumDocumentLines(db, &lines) < 0) {
        m = failed;
        return 0;
    }
    WLK = entered;
    // The month as stored decides: nothing is settled in a closed month.
    if (!lines.isEmpty() && IsInventoryMonthClosed(lines.first().TT)) {
        m = QStringLiteral("单据所在月份已经月结！");
        return 0;
    }
    const CStockDocEngine asEntered(*this);
    const double a = F > 0 ? MY : MYS;
    const double s = WLK;
    // The customer and the fund account as they are now, in the document's unit.
    CChKh party(customerKind);
    // Without an entered amount no fund account is needed, so the account is looked up just for a
    // non-zero one.
    if (!LoadSettlementParties(db, &party, std::fabs(s) >= kAmountTolerance, &m, nullptr))
        return 0;

    if (F < 0 && !HasModuleRight(7, QStringLiteral("86"))) {
        // What the customer owes besides this document: its own stored amount is the one
        // being settled now.
        bool ok = false;
        const double p = QueryAccountOpenAmount(db, F, HDO, FNO, this, &ok);
        if (!ok) {
            m = failed;
            return 0;
        }
        // What the customer would owe afterwards. Goods of 1000, a receipt of 300 and 500 owed
        // from before give 1200, which a limit of 1000 refuses; a receipt of 500 gives exactly
        // 1000 and passes.
        const double b = a - s + p;
        const double limit = party.IntValue(CChKh::kCreditLimit);
        m = QStringLiteral("本单前欠款：") + Money(p) + QStringLiteral("\n本单货款：") + Money(a)
            + QStringLiteral("\n本单实") + word + QStringLiteral("款：") + Money(s) + u'\n' + word
            + QStringLiteral("款后余额：") + Money(b) + QStringLiteral("\n信用额度：") + Money(limit)
            + QStringLiteral("\n结算后该客户应") + word + QStringLiteral("货款余额超过信用额度！");
        // Exceeding the limit refuses a receipt only when it falls short of this document's
        // amount. One of 1000 for goods of 1000 passes even with 5000 owed from before, as it adds
        // no debt. The text prepared above is replaced when the check passes.
        if (b > limit + kAmountTolerance && a + kAmountTolerance > s)
            return 0;
    }
    m = failed;

    if (std::fabs(s) < kAmountTolerance || std::fabs(s - a) < kAmountTolerance) {
        const bool settle = std::fabs(s) >= kAmountTolerance;
        QString reason;
        if (!ExecuteFlowStep(db, 0, true, 5, JNO, 1, settle, &reason)) {
            if (!reason.isEmpty())
                m = reason;
            return 0;
        }
        return 1;
    }

    // A part of the amount, spread over the lines in proportion to their amounts.
    if (std::fabs(a) < kAmountTolerance || lines.isEmpty())
        return 0;
    QString reason;
    if (!CheckFlowStepRights(0, YW, F, 5, false, &reason)) {
        m = reason;
        return 0;
    }
    // The division and settled[0] below need a non-zero amount and at least one line, which the
    // test above has made sure of.
    const double ratio = s / a;
    QList<double> settled(lines.size(), 0.0);
    double sum = 0;
    // The loop leaves out the first line, which takes the remainder so that the parts add up
    // exactly. Spreading 100 over three lines of 100 gives 33.33 for the second and third and 100
    // - 66.66 = 33.34 for the first.
    for (int i = 1; i < lines.size(); ++i) {
        const CStockDocEngine& l = lines[i];
        settled[i] = RoundDouble(ratio * (F > 0 ? l.MY : l.MYS), 2);
        sum = RoundDouble(sum + settled[i], 2);
    }
    settled[0] = RoundDouble(s - sum, 2);

    CKxTransaction tx(db);
    const QString operatorCode = KxContext().GetOperatorCode();
    CStockDocEngine key(asEntered);
    const QString where = key.GetDocNumberScope(0, true, 1, db);
    // The header once, only while the step is not done; then every line in one statement.
    QString spread = QStringLiteral("case RN");
    // The values must follow the placeholders in the statement: operator, account, then the line
    // amounts in the order of the when branches.
    QVariantList params{operatorCode, asEntered.JNO};
    for (int i = 0; i < lines.size(); ++i) {
        spread += QStringLiteral(" when ") + QString::number(lines[i].RN) + QStringLiteral(" then ?");
        params.append(settled[i]);
    }
    // Without the else, SQL would set WLK to NULL on a line whose RN is not in the list.
    spread += QStringLiteral(" else WLK end");
    // The chain stops at the first failure. If step 5 is already done, the header update finds no
    // row, the count is not 1 and the lines are not touched. The members below are set once this
    // commit has succeeded.
    const bool done = tx.IsActive()
                      && db->Execute(QStringLiteral("Update DCH0 Set OPR5=?,JNO=?,WLK=? ") + where
                                         + QStringLiteral(" And DOCASE<>'4' And (OPR5='' Or OPR5 Is NULL)"),
                                     QString(), {operatorCode, asEntered.JNO, RoundDouble(s, 2)}, 128, true)
                      && db->GetRecordsAffected() == 1
                      && db->Execute(QStringLiteral("Update PCH0 Set OPR5=?,JNO=?,WLK=") + spread + u' ' + where,
                                     QString(), params, 128, true)
                      && tx.Commit();
    if (!done)
        return 0;
    OPR[5] = operatorCode;
    JNO = asEntered.JNO;
    WLK = RoundDouble(s, 2);
    return 1;
}

// The caller must have set the customer's kind, and message must not be null; focus may be. A
// result other than 1 from either lookup is a refusal, with the lookup's own reason preferred to
// the general text.
bool CStockDocEngine::LoadSettlementParties(CKxDatabase* db, CChKh* customer, bool withAccount, QString* message,
                                            int* focus) const
{
    QString reason;
    if (customer->LoadByCode(db, customer->m_nKind, &HDO, FNO, false, &reason) != 1)
        return Refuse(*message, focus, reason.isEmpty() ? FormatString("客户<%s>不存在！", FNO) : reason, 1052);
    if (!withAccount)
        return true;
    CChDesh account;
    reason.clear();
    if (account.LoadByCodeText(db, &HDO, JNO, false, &reason) != 1)
        return Refuse(*message, focus, reason.isEmpty() ? FormatString("账户<%s>不存在！", JNO) : reason, 1050);
    return true;
}

// ----- Receipt and payment settlements -------------------------------------------------------------

bool CStockDocEngine::CheckSettlementEntry(CKxDatabase* db, QString* message, int* focus)
{
    QString local;
    QString& m = message ? *message : local;
    if (focus)
        *focus = 0;
    if (FNO.isEmpty())
        return Refuse(m, focus, QStringLiteral("未录入客户！"), 1052);
    const int width = GetInventoryParamInt(8, db) + 4;
    if (DH.isEmpty())
        return Refuse(m, focus, QStringLiteral("未录入单号！"), 1061);
    if (DH.size() != width)
        return Refuse(m, focus, FormatString("单据号长度应为%d位！", width), 1061);
    // A number too large for the conversion yields 0 and is refused here along with zero itself.
    if (DH.isEmpty() || !IsDigitsOnly(DH) || DH.toLongLong() < 1)
        return Refuse(m, focus, QStringLiteral("单据号应大于零！"), 1061);
    PadNumberText(DH, width);
    if (MRY.isEmpty())
        return Refuse(m, focus, QStringLiteral("未录入摘要！"), 1056);
    if (std::fabs(WLK) < kAmountTolerance)
        return Refuse(m, focus, QStringLiteral("未录入金额！"), 1058);
    return true;
}

int CStockDocEngine::SaveSettlement(CKxDatabase* db, bool isNew, CStockDocEngine* stored, QString* message, int* focus)
{
    QString local;
    QString& m = message ? *message : local;
    if (focus)
        *focus = 0;
    CStockDocEngine none;
    CStockDocEngine& old = stored ? *stored : none;
    // An edit needs the record as it was opened; a new entry works with the empty one above.
    if (!isNew && !stored)
        return Refuse(m, focus, QStringLiteral("操作单据失败！"), 0);
    YW = 7;
    RN = 1;
    // Rounding comes before CheckSettlementEntry, so an entry of 0.004 becomes 0 and is refused as
    // missing.
    WLK = RoundDouble(WLK, 2);
    const QString operatorCode = KxContext().GetOperatorCode();
    if (!CheckFlowStepRights(0, YW, F, 5, false, &m))
        return 0;
    if (!CheckSettlementEntry(db, &m, focus))
        return 0;
    const QString refusal = CheckWidths(false);
    if (!refusal.isEmpty())
        return Refuse(m, focus, refusal, 0);

    CKxTransaction tx(db);
    if (!tx.IsActive() || !LockStockBookForSave(db))
        return Refuse(m, focus, db->LastError(), 0);
    // Everything below reads the books as they are now, under the lock.
    CChKh customer(F > 0 ? 0 : 1);
    if (!LoadSettlementParties(db, &customer, true, &m, focus))
        return 0;
    if (!CanEditYearData(TT.left(4), &m))
        return 0;
    if (!isNew) {
        // The load writes into old, so this copy keeps the document as the user opened it for the
        // message.
        const CStockDocEngine opened(old);
        const int found = old.LoadDocumentHeader(db, 0, false);
        if (found < 0)
            return Refuse(m, focus, db->LastError(), 0);
        if (found == 0 || old.YW != 7)
            return Refuse(m, focus, FormatString("原单据<%s>已不存在！", opened.DescribeDoc(0)), 0);
    }
    if (IsInventoryMonthClosed(TT))
        return Refuse(m, focus, QStringLiteral("单据所在月份已经月结！"), 0);
    // Both months are checked, so that an edit can move a settlement neither into a closed month
    // nor out of one.
    if (!isNew && IsInventoryMonthClosed(old.TT))
        return Refuse(m, focus, QStringLiteral("原单据所在月份已经月结！"), 0);
    if (!isNew && !old.OPR[6].isEmpty())
        return Refuse(m, focus, QStringLiteral("原单据已经被复核！"), 0);
    QString numberMessage;
    if (CheckDocNumber(db, 0, false, isNew, old, &numberMessage) == 0)
        return Refuse(m, focus, numberMessage, 1061);
    if (!AssignDaySequence(db, 0, isNew, old))
        return Refuse(m, focus, db->LastError(), 0);
    if (!isNew && old.OPR[5] != operatorCode)
        return Refuse(m, focus, QStringLiteral("原单据非你所做业务，不能由你执行修改！"), 0);
    // The settlement is this operator's; review and voucher come only through their own steps.
    OPR[5] = operatorCode;
    for (int step : {6, 7, 8})
        OPR[step].clear();
    TT0.clear();
    CER0.clear();
    TT1.clear();
    CER1.clear();
    DOCASE = 0;

    // An edit is written by the key of the old record, since the number or date may have been
    // changed in the entry.
    const bool written = isNew ? InsertRecord(db, 0, false) : UpdateRecordByKey(db, 0, false, old);
    const int affected = written ? db->GetRecordsAffected() : 0;
    // Exactly one row must be written. More than one means other documents matched the key;
    // returning here leaves the transaction uncommitted.
    if (!written || affected != 1)
        return Refuse(m, focus,
                      written && affected > 1 ? QStringLiteral("修改了其它无关的单据数据！")
                                              : QStringLiteral("操作单据失败！"),
                      0);
    const QString note = isNew                       ? QStringLiteral("新增：") + DescribeDoc(0)
                         : IsSameDocument(old, 0) ? QStringLiteral("修改：") + DescribeDoc(0)
                                                  : FormatString("修改：%s --> %s", old.DescribeDoc(0), DescribeDoc(0));
    CKxLogTask(7, 35, note);
    if (!tx.Commit())
        return Refuse(m, focus, db->LastError(), 0);
    // A successful save leaves no text behind, whatever the checks above have put into the
    // message.
    m.clear();
    return 1;
}
