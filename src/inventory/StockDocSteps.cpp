// Workflow steps performed and cancelled on a stored stock document: the operator's code in
// the step's column, guarded in the update itself so that the order of the steps holds and
// two operators cannot both take one step.

#include "StockDocEngine.h"

#include "ChCodeTables.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxLogTask.h"
#include "KxPrompt.h"
#include "KxSqlText.h"
#include "KxTabArray.h"
#include "KxText.h"
#include "KxTransaction.h"
#include "KxUnitServices.h"
#include "OperatingEnvironment.h"

#include <QHash>

namespace {

// Stores the refusal text and returns false, so a caller can refuse in one return statement. A
// null message is allowed and the text is then dropped.
bool RefuseStep(QString* message, const QString& text)
{
    if (message)
        *message = text;
    return false;
}

// A step counts as open when its column is either empty or NULL. Both tests are needed, because in
// SQL a comparison of NULL with '' is not true and such rows would drop out.
QString NotDone(int step) { return QStringLiteral(" And (OPR%1='' Or OPR%1 is NULL)").arg(step); }

// The rows of several documents: those of one number scope (the same kind, period and unit) by
// their numbers together, so that a statement carries one condition a scope, not one a document,
// and all by their numbers first, which the number index serves.
QString DocumentsCondition(CStockDocEngineArray& docs, int docClass, CKxDatabase* db)
{
    // docs must hold at least one document, since with none the scope list at the end would be an
    // empty pair of brackets. Both callers see to that.
    QStringList numbers, scopes;
    QList<QStringList> scopeNumbers;
    QHash<QString, qsizetype> scopeAt;
    for (CStockDocEngine& doc : docs) {
        if (!numbers.contains(doc.DH))
            numbers.append(doc.DH);
        const QString scope = doc.GetDocNumberScope(docClass, false, 0, db);
        // A scope not met before gets the next free index, which equals scopes.size(), so the test
        // below recognises it as new. Documents of scopes A, B, A give the indexes 0, 1, 0, and
        // scopeNumbers stays parallel to scopes.
        const qsizetype at = scopeAt.value(scope, scopes.size());
        if (at == scopes.size()) {
            scopeAt.insert(scope, at);
            scopes.append(scope);
            scopeNumbers.append(QStringList());
        }
        if (!scopeNumbers[at].contains(doc.DH))
            scopeNumbers[at].append(doc.DH);
    }
    const QString all = QStringLiteral("DH In ") + KxSqlInList(numbers, db);
    // With a single scope the common number list is already exact, so no list per scope is needed.
    if (scopes.size() == 1)
        return all + QStringLiteral(" And ") + scopes.first();
    QStringList each;
    for (qsizetype i = 0; i < scopes.size(); ++i)
        each.append(u'(' + scopes[i] + QStringLiteral(" And DH In ") + KxSqlInList(scopeNumbers[i], db) + u')');
    // The common list alone would be too wide: with number 1 in scope A and number 2 in scope B it
    // also matches number 2 in A, which the bracketed pairs exclude. The outer brackets keep the
    // Or terms together when the callers append their guard with And.
    return all + QStringLiteral(" And (") + each.join(QStringLiteral(" Or ")) + u')';
}

} // namespace

// Takes the step on this one document through the method for several. That method returns true
// even when the guard passes over the row, so an empty done list is treated here as a refusal,
// with an empty reason.
bool CStockDocEngine::ExecuteFlowStep(CKxDatabase* db, int docClass, bool directory, int step,
                                      const QString& fundAccount, int mode, bool execute, QString* message)
{
    QStringList done;
    QString reason;
    if (!ExecuteFlowStepOnDocuments(db, docClass, directory, YW, F, {GetDocKeyText(docClass)}, step, fundAccount, mode,
                                    execute, &done, &reason)
        || done.isEmpty())
        return RefuseStep(message, reason);
    // The object follows the table only after success. The index is in range because the call
    // above refuses steps outside 0 to 6.
    OPR[step] = execute ? KxContext().GetOperatorCode() : QString();
    return true;
}

// Performs or cancels one step on all keys in a single transaction. Documents whose stored state
// does not allow the step are passed over without an error, so true does not mean that every key
// was changed: done names those that were. done must not be null.
bool CStockDocEngine::ExecuteFlowStepOnDocuments(CKxDatabase* db, int docClass, bool directory, int kind, int sign,
                                                 const QStringList& keys, int step, const QString& fundAccount,
                                                 int mode, bool execute, QStringList* done, QString* message)
{
    done->clear();
    // Steps 7 and 8 have columns too, but they are not taken through this method; they only block
    // the cancelling of step 6 below.
    if (step >= 7 || step < 0)
        return RefuseStep(message, QString());
    QString reason;
    // Rights are checked once for the kind and sign, which is enough because each key below is
    // read with that same kind and sign.
    if (!CheckFlowStepRights(docClass, kind, sign, step, false, &reason))
        return RefuseStep(message, reason);
    if (keys.isEmpty())
        return true;
    const QString operatorCode = KxContext().GetOperatorCode();
    QString set = QStringLiteral(" Set OPR%1=?").arg(step);
    // The values stand in the order of the question marks in the set text: first the operator's
    // code, then for step 5 the account. Cancelling writes empty values.
    QVariantList setValues = {execute ? operatorCode : QString()};
    if (step == 5) {
        set += QStringLiteral(",JNO=?,WLK=");
        setValues.append(execute ? fundAccount : QString());
        // WLK receives the settled amount only when step 5 is performed with mode 1. Any other
        // mode, and every cancellation, sets it to 0.
        set += execute && mode == 1 ? GetSettledAmountExpression() : QStringLiteral("0");
    }
    // The stored row decides: not voided, the step's own state, the steps around it, and a month
    // still open (the month-end closes every month up to the one the environment names).
    const COperatingEnvironment& env = GetAppEnvironment();
    QString guard = QStringLiteral(" And DOCASE<>'4' And TT>?");
    // The bound is year and month as one number: year 2024 and month 3 give 202403, so a row of
    // 202404 passes and one of 202403 does not. A negative month counts as 0, giving 202400, which
    // leaves all of 2024 open.
    QVariantList guardValues = {QString::number(env.m_nPY * 100 + qMax(0, env.m_nMM))};
    if (execute) {
        guard += QStringLiteral(" And (OPR%1='' Or OPR%1 is NULL)").arg(step);
        if (step == 6) {
            // Step 6 closes the sequence: each listed step below 5 must be done first. If the list
            // holds 0, 2 and 5, the guard asks for OPR0 and OPR2 but not for OPR5.
            QList<int> steps;
            ListFlowSteps(2, docClass, kind, sign, &steps);
            for (int s : std::as_const(steps))
                if (s < 5)
                    guard += QStringLiteral(" And OPR%1<>'' And OPR%1 is not NULL").arg(s);
        }
    } else {
        // Cancelling asks for the current operator's own code in the column, so a step taken by
        // someone else stays as it is.
        guard += QStringLiteral(" And OPR%1=?").arg(step);
        guardValues.append(operatorCode);
        if (step == 6)
            guard += NotDone(7) + NotDone(8);
    }
    // Once step 6 is done, no other step can be performed or cancelled until step 6 itself is
    // cancelled. Step 6 is left out because its own column is tested above.
    if (step != 6)
        guard += NotDone(6);

    // With directory set, the step is stored twice: in the directory table, which decides, and in
    // the line table, which must agree with it.
    const QString table = GetStockDocTableName(docClass, directory);
    const QString lines = GetStockDocTableName(docClass, false);
    CKxTransaction tx(db);
    if (!tx.IsActive())
        return RefuseStep(message, db->LastError());
    // In slices, so that no statement grows without bound: the documents that may take the
    // step now, read under the lock, then their rows changed with the same guard.
    constexpr int kSlice = 200;
    CStockDocEngineArray changed;
    // With 450 keys the slices start at 0, 200 and 400, and the last one holds 50. All slices
    // share the one transaction, so a refusal in a later slice returns before anything is
    // committed.
    for (int first = 0; first < keys.size(); first += kSlice) {
        CStockDocEngineArray wanted;
        for (int i = first; i < keys.size() && i < first + kSlice; ++i) {
            wanted.append(CStockDocEngine());
            wanted.last().SetKeyFromKeyText(docClass, kind, sign, keys[i]);
        }
        const QString which = DocumentsCondition(wanted, docClass, db);
        CStockDocEngineArray slice;
        bool ok = true;
        CStockDocEngine loader;
        const int found = loader.LoadRecords(db, docClass, directory, QStringLiteral("Where ") + which + guard,
                                             QString(), &slice, guardValues, &ok);
        if (!ok)
            return RefuseStep(message, db->LastError());
        // No document of this slice may take the step, which is no error; the next slice is still
        // tried.
        if (found == 0)
            continue;
        // The update names only the documents just read, not all that were wanted, so its row
        // count can be compared with found.
        const QString readyWhich = QStringLiteral(" Where ") + DocumentsCondition(slice, docClass, db);
        // The set text stands before the guard in the statement, so its values must come first as
        // well.
        if (!db->Execute(QStringLiteral("Update ") + table + set + readyWhich + guard, QString(),
                         setValues + guardValues, 1, true))
            return RefuseStep(message, db->LastError());
        // Under the caller's write lock nobody else changes these rows between the read and the
        // update; a count that differs means someone did, and nothing is kept.
        if (db->GetRecordsAffected() != found)
            return RefuseStep(message, QStringLiteral("所选择单据已被他人改动，请重新操作！"));
        // The line rows carry no guard, as their documents have just passed it in the directory.
        // Without directory the first update already worked on the line table.
        if (directory
            && !db->Execute(QStringLiteral("Update ") + lines + set + readyWhich, QString(), setValues, 1, true))
            return RefuseStep(message, db->LastError());
        changed.append(slice);
    }
    QStringList notes;
    const QString action = FormatString("%s“%s”流程操作：", execute ? QStringLiteral("执行") : QStringLiteral("取消"),
                                        GetFlowStepName(docClass, kind, sign, step, 2));
    for (CStockDocEngine& doc : changed) {
        // Costing a same-price transfer-out costs its transfer-in with it.
        if (directory && step == 4 && kind == 3 && sign < 0) {
            const QString partners = QStringLiteral(" Where ") + doc.BuildReferencingCondition(db);
            // The partner's directory row and lines both get the same values as the document
            // itself, again without a guard.
            for (bool d : {true, false})
                if (!db->Execute(QStringLiteral("Update ") + GetStockDocTableName(docClass, d) + set + partners,
                                 QString(), setValues, 1, true))
                    return RefuseStep(message, db->LastError());
        }
        notes.append(action + doc.DescribeDoc(docClass));
    }
    // The log kind is 30 plus the step, so step 4 is logged as 34.
    WriteLogRows(7, 30 + step, notes);
    if (!tx.Commit())
        return RefuseStep(message, db->LastError());
    // done is filled only after the commit, so a refusal at any earlier point leaves it empty.
    for (const CStockDocEngine& doc : std::as_const(changed))
        done->append(doc.GetDocKeyText(docClass));
    return true;
}

// ----- Settlement confirmation -------------------------------------------------------------------

namespace {

// Holds the one set of dialogs for the whole program. As a local static it is created on first use
// and does not depend on the order in which source files are initialised.
StockSettlementDialogs& SettlementDialogs()
{
    static StockSettlementDialogs dialogs;
    return dialogs;
}

} // namespace

// Installs new dialogs and returns the previous set, which the swap leaves in the parameter, so a
// caller can put them back later.
StockSettlementDialogs SetStockSettlementDialogs(StockSettlementDialogs dialogs)
{
    std::swap(SettlementDialogs(), dialogs);
    return dialogs;
}

// Asks how the documents are to be settled and returns the answer in mode and fundAccount,
// changing no document itself. False means that the choice was refused, abandoned or not possible,
// and the outputs must then not be used.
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
    // The count must match exactly: if three documents are given and two are found, nothing is
    // asked. A document listed twice also fails here, since the query returns its row once.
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
    // The first account is the default. Without any account fundAccount stays empty.
    if (!list.IsEmpty())
        *fundAccount = list[0].CodeValue();
    const QString side = GetPayReceiveChar(sign);

    // No document names a counterpart in FNO, so settling through an account with one is not
    // offered and mode stays 1.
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
        // The dialog runs in the unit of the document. The current unit and the caller's unit text
        // are changed together and both put back afterwards, whatever the dialog answers.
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
        // The position of the chosen option is the mode: 0 settles in full through the current
        // account, 1 is cash on delivery. The account found above, if there is one, is kept.
        const int chosen = ChooseOptionText(QStringLiteral("全额通过往来款结算;现款现货"), prompt, QString());
        if (chosen < 0)
            return false;
        *mode = chosen;
        return true;
    }
    const StockSettlementDialogs& dialogs = SettlementDialogs();
    // With several accounts, mode and account are chosen in one dialog. If none is installed, the
    // result is false.
    return dialogs.chooseAccount && dialogs.chooseAccount(db, sign, prompt, mode, fundAccount);
}
