// Settling a purchase or sales document: in full through its receipt or payment step, or in
// part with the amount spread over its lines; a receipt that would leave the customer owing
// more than the credit limit is refused unless the operator may settle beyond it.

#include "StockDocEngine.h"

#include "ChCodeTables.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxNumber.h"
#include "KxRights.h"
#include "KxTransaction.h"

#include <cmath>

namespace {

constexpr double kAmountTolerance = 1e-7;

QString Money(double value) { return FormatNumber(value, 0, 2, 2); }

} // namespace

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
    const double entered = WLK;
    CStockDocEngineArray lines;
    if (SumDocumentLines(db, &lines) < 0) {
        m = failed;
        return 0;
    }
    WLK = entered;
    const CStockDocEngine asEntered(*this);
    const double a = F > 0 ? MY : MYS;
    const double s = WLK;

    if (F < 0 && !HasModuleRight(7, QStringLiteral("86"))) {
        // What the customer owes besides this document: its own stored amount is the one
        // being settled now.
        bool ok = false;
        const double p = QueryAccountOpenAmount(db, F, HDO, FNO, this, &ok);
        if (!ok) {
            m = failed;
            return 0;
        }
        const double b = a - s + p;
        const double limit = customer.IntValue(CChKh::kCreditLimit);
        m = QStringLiteral("本单前欠款：") + Money(p) + QStringLiteral("\n本单货款：") + Money(a)
            + QStringLiteral("\n本单实") + word + QStringLiteral("款：") + Money(s) + u'\n' + word
            + QStringLiteral("款后余额：") + Money(b) + QStringLiteral("\n信用额度：") + Money(limit)
            + QStringLiteral("\n结算后该客户应") + word + QStringLiteral("货款余额超过信用额度！");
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
    const double ratio = s / a;
    QList<double> settled(lines.size(), 0.0);
    double sum = 0;
    for (int i = 1; i < lines.size(); ++i) {
        const CStockDocEngine& l = lines[i];
        settled[i] = RoundDouble(ratio * (F > 0 ? l.MY : l.MYS), 2);
        sum = RoundDouble(sum + settled[i], 2);
    }
    settled[0] = RoundDouble(s - sum, 2);

    const bool locked = db->HoldsWriteLock();
    if (!locked && !db->LockExclusiveWrite(QStringLiteral("DCH0"), QStringLiteral("保存") + word + QStringLiteral("款单据")))
        return 0;
    bool done = false;
    {
        CKxTransaction tx(db);
        const QString operatorCode = KxContext().GetOperatorCode();
        CStockDocEngine key(asEntered);
        const QString where = key.GetDocNumberScope(0, true, 1, db);
        // The header once, only while the step is not done; then every line in one statement.
        QString spread = QStringLiteral("case RN");
        QVariantList params{operatorCode, asEntered.JNO};
        for (int i = 0; i < lines.size(); ++i) {
            spread += QStringLiteral(" when ") + QString::number(lines[i].RN) + QStringLiteral(" then ?");
            params.append(settled[i]);
        }
        spread += QStringLiteral(" else WLK end");
        done = tx.IsActive()
               && db->Execute(QStringLiteral("Update DCH0 Set OPR5=?,JNO=?,WLK=? ") + where
                                  + QStringLiteral(" And DOCASE<>'4' And (OPR5='' Or OPR5 Is NULL)"),
                              QString(), {operatorCode, asEntered.JNO, RoundDouble(s, 2)}, 128, true)
               && db->GetRecordsAffected() == 1
               && db->Execute(QStringLiteral("Update PCH0 Set OPR5=?,JNO=?,WLK=") + spread + u' ' + where, QString(),
                              params, 128, true)
               && tx.Commit();
    }
    if (!locked)
        db->UnlockExclusiveWrite();
    if (!done)
        return 0;
    OPR[5] = KxContext().GetOperatorCode();
    JNO = asEntered.JNO;
    WLK = RoundDouble(s, 2);
    return 1;
}
