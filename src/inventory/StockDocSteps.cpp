// Workflow steps performed and cancelled on a stored stock document: the operator's code in
// the step's column, guarded in the update itself so that the order of the steps holds and
// two operators cannot both take one step.

#include "StockDocEngine.h"

#include "KxContext.h"
#include "KxDatabase.h"
#include "KxLogTask.h"
#include "KxText.h"
#include "KxTransaction.h"

namespace {

bool RefuseStep(QString* message, const QString& text)
{
    if (message)
        *message = text;
    return false;
}

QString NotDone(int step) { return QStringLiteral(" And (OPR%1='' Or OPR%1 is NULL)").arg(step); }

} // namespace

bool CStockDocEngine::ExecuteFlowStep(CKxDatabase* db, int docClass, bool directory, int step,
                                      const QString& fundAccount, int mode, bool execute, QString* message)
{
    if (step >= 7 || step < 0)
        return RefuseStep(message, QString());
    QString reason;
    if (!CheckFlowStepRights(docClass, YW, F, step, false, &reason))
        return RefuseStep(message, reason);
    const QString operatorCode = KxContext().GetOperatorCode();
    QString set = QStringLiteral(" Set OPR%1=?").arg(step);
    QVariantList setValues = {execute ? operatorCode : QString()};
    if (step == 5) {
        set += QStringLiteral(",JNO=?,WLK=");
        setValues.append(execute ? fundAccount : QString());
        set += execute && mode == 1 ? GetSettledAmountExpression() : QStringLiteral("0");
    }
    const QString key = GetDocNumberScope(docClass, true, 1, db);
    QString guard = QStringLiteral(" And DOCASE<>'4'");
    QVariantList guardValues;
    if (execute) {
        guard += QStringLiteral(" And (OPR%1='' Or OPR%1 is NULL)").arg(step);
        if (step == 6) {
            QList<int> steps;
            ListFlowSteps(2, docClass, YW, F, &steps);
            for (int s : std::as_const(steps))
                if (s < 5)
                    guard += QStringLiteral(" And OPR%1<>'' And OPR%1 is not NULL").arg(s);
        }
    } else {
        guard += QStringLiteral(" And OPR%1=?").arg(step);
        guardValues.append(operatorCode);
        if (step == 6)
            guard += NotDone(7) + NotDone(8);
    }
    if (step != 6)
        guard += NotDone(6);

    CKxTransaction tx(db);
    if (!tx.IsActive())
        return RefuseStep(message, db->LastError());
    if (!db->Execute(QStringLiteral("Update ") + GetStockDocTableName(docClass, directory) + set + key + guard, QString(),
                     setValues + guardValues, 1, true)
        || db->GetRecordsAffected() != 1)
        return RefuseStep(message, QString());
    if (directory && !db->Execute(QStringLiteral("Update ") + GetStockDocTableName(docClass, false) + set + key,
                                  QString(), setValues, 1, true))
        return RefuseStep(message, db->LastError());
    // Costing a same-price transfer-out costs its transfer-in with it.
    if (step == 4 && YW == 3 && F < 0) {
        CStockDocEngine stored(*this);
        if (stored.LoadDocumentHeader(db, docClass, true) <= 0)
            return RefuseStep(message, db->LastError());
        const QString partners = QStringLiteral(" Where ") + stored.BuildReferencingCondition(db);
        for (bool d : {true, false})
            if (!db->Execute(QStringLiteral("Update ") + GetStockDocTableName(docClass, d) + set + partners, QString(),
                             setValues, 1, true))
                return RefuseStep(message, db->LastError());
    }
    CKxLogTask(7, 30 + step,
               FormatString("%s“%s”流程操作：%s", execute ? QStringLiteral("执行") : QStringLiteral("取消"),
                            GetFlowStepName(docClass, YW, F, step, 2), DescribeDoc(docClass)));
    if (!tx.Commit())
        return RefuseStep(message, db->LastError());
    OPR[step] = execute ? operatorCode : QString();
    return true;
}
