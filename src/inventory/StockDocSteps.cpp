// Workflow steps performed and cancelled on a stored stock document: the operator's code in
// the step's column, guarded in the update itself so that the order of the steps holds and
// two operators cannot both take one step.

#include "StockDocEngine.h"

#include "ChCodeTables.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxLogTask.h"
#include "KxPrompt.h"
#include "KxTabArray.h"
#include "KxText.h"
#include "KxTransaction.h"
#include "KxUnitServices.h"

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

// ----- Settlement confirmation -------------------------------------------------------------------

namespace {

StockSettlementDialogs& SettlementDialogs()
{
    static StockSettlementDialogs dialogs;
    return dialogs;
}

} // namespace

StockSettlementDialogs SetStockSettlementDialogs(StockSettlementDialogs dialogs)
{
    std::swap(SettlementDialogs(), dialogs);
    return dialogs;
}

bool CStockDocEngine::ChooseSettlement(CKxDatabase* db, int sign, const QString& accountFilter, QString* unitText,
                                       const CStockDocEngineArray& documents, int* mode, QString* fundAccount)
{
    if (!CheckFlowStepRights(0, 7, sign, 5, true))
        return false;
    *mode = 1;
    fundAccount->clear();
    if (documents.isEmpty())
        return false;
    // The documents as stored now, read together: all must still be there.
    QStringList keys;
    for (const CStockDocEngine& doc : documents) {
        CStockDocEngine key(doc);
        keys.append(u'(' + key.GetDocNumberScope(0, true, 0, db) + u')');
    }
    CStockDocEngineArray stored;
    CStockDocEngine loader;
    bool ok = true;
    if (loader.LoadRecords(db, 0, true, QStringLiteral("Where ") + keys.join(QStringLiteral(" Or ")), QString(), &stored,
                           QVariantList(), &ok)
            != documents.size()
        || !ok)
        return false;
    int withCounterpart = 0;
    for (const CStockDocEngine& doc : std::as_const(stored))
        if (!doc.FNO.isEmpty())
            ++withCounterpart;

    CChDesh accounts;
    CKxTabArray list;
    accounts.LoadByKeyDefault(db, accountFilter, &list, CKxTab::MATCH_BRANCH, nullptr, 0);
    if (!list.IsEmpty())
        *fundAccount = list[0].CodeValue();
    const QString side = GetPayReceiveChar(sign);

    if (withCounterpart == 0) {
        if (list.GetSize() <= 1)
            return KxAskYesNoCancel(FormatString("真的要做%s款确认吗？", side)) == IDYES;
        QStringList choices;
        for (int i = 0; i < list.GetSize(); ++i)
            choices.append(list[i].GetCodeNameText());
        const int chosen = KxPrompt().ChooseItem(choices, CChDesh().GetCaption(0), FormatString("请选择%s款账户", side), 0);
        if (chosen < 0)
            return false;
        *fundAccount = list[chosen].CodeValue();
        return true;
    }
    if (stored.size() == 1) {
        const StockSettlementDialogs& dialogs = SettlementDialogs();
        if (!dialogs.enter)
            return false;
        SetCurrentUnit(stored.first().HDO, true);
        if (unitText)
            *unitText = GetCurrentUnitCode();
        *mode = 2;
        CStockDocEngine copy = stored.first();
        copy.F = sign;
        const bool entered = dialogs.enter(db, copy);
        RestoreCurrentUnit();
        if (unitText)
            *unitText = GetCurrentUnitCode();
        return entered;
    }
    const QString prompt = withCounterpart == stored.size() ? QStringLiteral("请选择结算方式")
                                                            : QStringLiteral("未指定客户的现款现货，指定了的请选择");
    if (list.GetSize() <= 1) {
        const int chosen = ChooseOptionText(QStringLiteral("全额通过往来款结算;现款现货"), prompt, QString());
        if (chosen < 0)
            return false;
        *mode = chosen;
        return true;
    }
    const StockSettlementDialogs& dialogs = SettlementDialogs();
    return dialogs.chooseAccount && dialogs.chooseAccount(db, sign, prompt, mode, fundAccount);
}
