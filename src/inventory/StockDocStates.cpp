// The life of a stored stock document: orders stopped and resumed, documents deleted,
// voided and restored together with their partners (transfer-out and transfer-in,
// stocktaking order and loss document, order and the goods documents executing it), and the
// small loaders those steps share with saving.

#include "StockDocEngine.h"

#include "InventoryParams.h"
#include "StockLedgerPages.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxLogTask.h"
#include "KxText.h"
#include "KxTransaction.h"

namespace {

QString StateText(const char* text) { return QString::fromUtf8(text); }

// Adds to the message where RefuseSave replaces it. LoadForChange writes the head naming the
// document, and the reason is appended, which gives one sentence such as "<...>单据，已经作废！". The 0 is
// the refusal code of the callers.
int StateFail(QString& msg, const QString& text)
{
    msg += text;
    return 0;
}

// The workflow steps of the type; the first is the one that owns the document.
QList<int> FlowSteps(int docClass, int kind, int sign)
{
    // The result has at least one entry, 0 when the type has no steps, so callers take first()
    // without testing for an empty list.
    QList<int> steps;
    CStockDocEngine::ListFlowSteps(2, docClass, kind, sign, &steps);
    if (steps.isEmpty())
        steps.append(0);
    return steps;
}

// Of the steps 2, 3, 4, 6 and 7, for example, 2, 3 and 6 block, while 4 and 7 do not. The first
// step is not meant for this test; callers start their loops at index 1.
bool IsLaterStepThatBlocks(int step) { return step != 4 && step < 7; }

} // namespace

bool MayRunFirstFlowStep(int docClass, int kind, int sign, QString* msg);

// Shared with SaveDocument, which asks the same question before it opens a transaction. The reason
// is appended, so text already in the message stays, and a general sentence is used if the rights
// check gives none.
bool MayRunFirstFlowStep(int docClass, int kind, int sign, QString* msg)
{
    const int first = FlowSteps(docClass, kind, sign).first();
    QString reason;
    if (CStockDocEngine::CheckFlowStepRights(docClass, kind, sign, first, false, &reason))
        return true;
    if (reason.isEmpty())
        reason = FormatString("你无“%s”流程操作权", CStockDocEngine::GetFlowStepName(docClass, kind, sign, first, 2));
    if (msg)
        *msg += reason;
    return false;
}

// ----- Loaders -----------------------------------------------------------------------------------------

int CStockDocEngine::LoadDocumentHeader(CKxDatabase* db, int docClass, bool directory)
{
    // Separates a failed read from a missing document: -1 is an error, 0 means nothing is stored
    // under this number. Callers depend on the difference, as some of them treat 0 as nothing left
    // to do.
    bool ok = true;
    const int n = LoadRecords(db, docClass, directory, GetDocNumberScope(docClass, true, 1, db), QString(), nullptr,
                              QVariantList(), &ok);
    return ok ? n : -1;
}

int CStockDocEngine::LoadDocumentLines(CKxDatabase* db, int docClass, CStockDocEngineArray* lines) const
{
    // The read goes through a scratch copy, which leaves this header untouched and lets the method
    // be const. Sorting by RN returns the lines in the order PrepareLines numbered them.
    CStockDocEngine scratch(*this);
    bool ok = true;
    const int n = scratch.LoadRecords(db, docClass, false, scratch.GetDocNumberScope(docClass, true, 1, db),
                                      QStringLiteral("Order By RN"), lines, QVariantList(), &ok);
    return ok ? n : -1;
}

// Deletes by this object's own number, from the header table if `directory` is true and from the
// line table otherwise. A complete removal therefore takes two calls. Operator and workflow steps
// are not looked at here; DeleteDocument puts those conditions into its own statement.
bool CStockDocEngine::DeleteDocumentRows(CKxDatabase* db, int docClass, bool directory)
{
    return db->Execute(QStringLiteral("Delete From ") + GetStockDocTableName(docClass, directory)
                           + GetDocNumberScope(docClass, true, 1, db),
                       QString(), QVariantList(), 128, true);
}

int CStockDocEngine::MoveSalesAmountsToAmounts(CStockDocEngineArray& lines) const
{
    // Only kind 4 is changed. A line with MYS 120 and TAXS 13 ends with MY 120, TAX 13 and both
    // sales fields 0. Run it once per set of lines, since a second pass would copy the zeros over
    // the cost.
    if (YW == 4) {
        for (CStockDocEngine& line : lines) {
            line.MY = line.MYS;
            line.TAX = line.TAXS;
            line.MYS = line.TAXS = 0;
        }
    }
    return lines.size();
}

int CStockDocEngine::GetOrderRemainingLines(CKxDatabase* db, CStockDocEngineArray* remaining,
                                            CStockDocEngine* firstExecuted)
{
    // Cleared first, so that an empty DH afterwards tells the caller that no document executes the
    // order.
    if (firstExecuted)
        firstExecuted->Reset();
    // `remaining` starts as the ordered lines and must not be null, since it is dereferenced
    // below.
    if (LoadDocumentLines(db, 1, remaining) < 0)
        return -1;
    // The lines of every document executing this order, in one read; the rows repeat their
    // header, so the link condition selects them directly.
    CStockDocEngineArray executed;
    CStockDocEngine loader;
    bool ok = true;
    // Voided documents are left out, so their quantities count as not delivered. The sort by T, RD
    // and DH makes the first row belong to the earliest executing document.
    loader.LoadRecords(db, 0, false,
                       QStringLiteral("Where DOCASE<>'4' And ") + BuildReferencingCondition(db),
                       QStringLiteral("Order By T,RD,DH,RN"), &executed, QVariantList(), &ok);
    if (!ok)
        return -1;
    if (firstExecuted && !executed.isEmpty()) {
        *firstExecuted = executed.first();
        // The row is a line, but it serves as the header of the document, so its line position is
        // cleared.
        firstExecuted->RN = 0;
    }
    // The -1 takes the executed quantities off the ordered ones. With 10 ordered and deliveries of
    // 4 and 3, a line of 3 remains; after another 3 the line is empty and is dropped, and an order
    // with nothing left gives 0.
    MergeLinesByItem(*remaining, executed, -1);
    return RemoveEmptyLines(*remaining);
}

int CStockDocEngine::CountOpenOrders(CKxDatabase* db, int sign)
{
    // States 0 and 1 are the orders with nothing or only a part executed, as RefreshOrderState
    // assigns them; completed, stopped and voided orders do not count.
    return db->QueryInt(QStringLiteral("Select Count(*) From DCH1 Where YW='0' And F=? And (DOCASE='0' Or DOCASE='1')"),
                        QString(), {sign});
}

int CStockDocEngine::CountUnsettledStocktakings(CKxDatabase* db)
{
    // An empty fDH means that no loss document is linked yet. DeleteDocument clears that link when
    // the loss document goes, which brings the stocktaking back into this count.
    return db->QueryInt(QStringLiteral("Select Count(*) From DCH1 Where YW='6' And F>0 And DOCASE<>'4' And fDH=''"));
}

void CStockDocEngine::NormalizeDisplayOptions(int docClass, int kind, int sign, int* o)
{
    const int param0 = GetInventoryParamInt(0);
    // Entries 0 and 1 are settled first because others hang on them: at the end, 5 is dropped
    // without 0, and 2 and 6 are dropped without 1. Moving these tests down would let dependent
    // options survive.
    if (!(sign <= 0 && (kind == 0 || kind == 2 || kind == 4)))
        o[1] = 0;
    if (!TestDocTypeRule(0, docClass, kind, sign) || !CheckFlowStepRights(docClass, kind, sign, -1, false))
        o[0] = 0;
    // Classes other than 0 lose options 2, 5 and 6 and finish here. One of 3 and 4 is forced on
    // according to the sign, or both if parameter 0 is 0.
    if (docClass != 0) {
        o[5] = o[6] = o[2] = 0;
        if (param0 == 0)
            o[3] = o[4] = 1;
        if (sign > 0)
            o[4] = 1;
        else
            o[3] = 1;
        return;
    }
    if (param0 == 0) {
        o[3] = o[4] = 1;
        o[5] = o[6] = 0;
    }
    if (sign > 0 || kind != 0) {
        o[4] = 1;
        o[6] = o[2] = 0;
    }
    // Together with the step above, an incoming document of kind 1 ends with 3 and 4 on and with
    // 2, 5 and 6 off.
    if (sign > 0 && kind == 1) {
        o[3] = 1;
        o[5] = 0;
    }
    if (o[0] == 0)
        o[5] = 0;
    if (o[1] == 0)
        o[2] = o[6] = 0;
}

bool CStockDocEngine::CanToggleDisplayOption(int index, int docClass, int kind, int sign, const int* options)
{
    // Flips the option on a copy, normalises the copy and looks whether the flip survived. With
    // sign 1, switching option 1 from 0 to 1 is undone by the rules, so the answer is false.
    // `options` must hold 11 entries, as all of them are copied.
    if (index < 0 || index >= 11)
        return false;
    int copy[11];
    for (int i = 0; i < 11; ++i)
        copy[i] = options[i];
    copy[index] = copy[index] ? 0 : 1;
    const int flipped = copy[index];
    NormalizeDisplayOptions(docClass, kind, sign, copy);
    return copy[index] == flipped;
}

// ----- Order state --------------------------------------------------------------------------------------

bool CStockDocEngine::RefreshOrderState(CKxDatabase* db, bool force)
{
    CStockDocEngineArray remaining;
    CStockDocEngine first;
    const int open = GetOrderRemainingLines(db, &remaining, &first);
    if (open < 0)
        return false;
    // The order's link names its earliest executing document. It is written before the state is
    // compared, so it follows a change of documents even where the state stays the same.
    if (!first.DH.isEmpty()) {
        SetSourceDocument(first);
        if (!UpdateSourceLinkByKey(db, 1, true) || !UpdateSourceLinkByKey(db, 1, false))
            return false;
    }
    // 0 is nothing executed, 1 partly, 2 completely. An order for 10 with 4 delivered gets 1, and
    // with 10 delivered it gets 2.
    const int state = first.DH.isEmpty() ? 0 : open > 0 ? 1 : 2;
    // A stopped order stays stopped through ordinary refreshes, unless it turns out to be
    // completely executed; an unchanged state is not written again. `force` skips both tests,
    // which resuming needs.
    if (!force && ((DOCASE == 3 && state != 2) || state == DOCASE))
        return true;
    if (!SetDocState(db, 1, true, state) || !SetDocState(db, 1, false, state))
        return false;
    // Set after both tables have taken the state, so the object does not run ahead of the database
    // on a failure.
    DOCASE = state;
    return true;
}

int CStockDocEngine::StopOrResumeOrder(CKxDatabase* db, bool stop, QString* msg)
{
    QString local;
    QString& m = msg ? *msg : local;
    // Stopping or resuming an order needs the rights of the first step of its goods documents,
    // whoever asks: the list only asks first.
    QList<int> steps;
    ListFlowSteps(2, 0, YW, F, &steps);
    if (steps.isEmpty())
        return StateFail(m, StateText("没有权限！"));
    if (!CheckFlowStepRights(0, YW, F, steps.first(), false, &m))
        return 0;
    CKxTransaction tx(db);
    if (!tx.IsActive())
        return StateFail(m, db->LastError());
    // The order as stored now: another program may have stopped or resumed it meanwhile, and
    // an order is stopped or resumed once.
    CStockDocEngine stored(*this);
    const int found = stored.LoadDocumentHeader(db, 1, true);
    if (found < 0)
        return StateFail(m, db->LastError());
    // Stopping an order that is not stored passes this test and is refused further down, where the
    // update touches no row.
    if (found > 0 && stop && stored.DOCASE == 3)
        return StateFail(m, StateText("<") + DescribeDoc(1) + StateText(">单据，已经中止！"));
    if (!stop && (found == 0 || stored.DOCASE != 3))
        return StateFail(m, StateText("<") + DescribeDoc(1) + StateText(">单据，没有中止或不存在！"));
    if (stop) {
        // The state condition sits in the update itself, so a completed order is not stopped and
        // the row count tells whether anything was. The line rows are updated without that
        // condition, which is right only because the header has matched first.
        if (!db->Execute(QStringLiteral("Update DCH1 Set DOCASE='3'") + GetDocNumberScope(1, true, 1, db)
                             + QStringLiteral(" And DOCASE<>'2' And DOCASE<>'3'"),
                         QString(), QVariantList(), 128, true))
            return StateFail(m, db->LastError());
        if (db->GetRecordsAffected() < 1)
            return StateFail(m, StateText("<") + DescribeDoc(1) + StateText(">单据，已经全部执行或不存在！"));
        if (!db->Execute(QStringLiteral("Update PCH1 Set DOCASE='3'") + GetDocNumberScope(1, true, 1, db), QString(),
                         QVariantList(), 128, true))
            return StateFail(m, db->LastError());
        DOCASE = 3;
    } else if (!RefreshOrderState(db, true)) {
        return StateFail(m, db->LastError());
    }
    CKxLogTask(7, 30, FormatString("%s执行订单：%s", stop ? StateText("中止") : StateText("恢复"), DescribeDoc(1)));
    if (!tx.Commit())
        return StateFail(m, db->LastError());
    return 1;
}

// ----- Deleting, voiding, restoring -------------------------------------------------------------------------

namespace {

// Loads the partner named by the record's link; 1 loaded or none named, 0 refused.
int LoadPartner(CKxDatabase* db, int docClass, const CStockDocEngine& doc, CStockDocEngine* partner, int* linked,
                QString& m)
{
    partner->Reset();
    partner->MakeSourceKey(doc);
    *linked = GetLinkedDocClass(docClass, doc.YW);
    // A record that names no partner also gives 1, so callers test partner.DH before they use the
    // partner.
    if (partner->DH.isEmpty() || *linked < 0)
        return 1;
    // Taken before the read, so that the message can name the partner that was looked for.
    const QString text = partner->DescribeDoc(*linked);
    const int found = partner->LoadDocumentHeader(db, *linked, true);
    if (found < 0)
        return StateFail(m, db->LastError());
    if (found == 0)
        return StateFail(m, FormatString("找不到它的%s<%s>！", GetDocKindName(docClass, doc.YW, doc.F), text));
    return 1;
}

// Only the maker voids or restores, and only while no later step (but costing and vouchers)
// is done.
int CheckOwnerAndSteps(int docClass, const CStockDocEngine& doc, bool steps, QString& m)
{
    const QList<int> list = FlowSteps(docClass, doc.YW, doc.F);
    if (doc.OPR[list.first()].left(3) != KxContext().GetOperatorCode())
        return StateFail(m, StateText("单据非你所做！"));
    // Voiding asks for the later steps to be open; restoring passes false and is tested for the
    // owner alone.
    if (steps) {
        for (int i = 1; i < list.size(); ++i)
            if (IsLaterStepThatBlocks(list[i]) && !doc.OPR[list[i]].isEmpty())
                return StateFail(m, FormatString("“%s”流程，已经操作！",
                                            CStockDocEngine::GetFlowStepName(docClass, doc.YW, doc.F, list[i], 2)));
    }
    return 1;
}

// Whether the identity pages stay consistent once the stored document leaves them (a
// transfer-out with its transfer-in, which goes with it) or, when restoring, comes back. Only
// goods documents stand on pages. The check's text replaces the message.
int CheckIdentityPagesForChange(CKxDatabase* db, const CStockDocEngine& doc, int docClass, bool restoring,
                                const CStockDocEngine& partner, QString& m)
{
    if (docClass != 0 || doc.MNO.isEmpty())
        return 1;
    int failed = -1;
    // Leaving the pages: no new lines are given and the stored document is passed as the old
    // version, with the partner that goes along with it.
    if (!restoring)
        return CheckIdentityPages(doc, db, nullptr, nullptr, false, &doc, partner, &failed, &m);
    CStockDocEngineArray lines;
    if (doc.LoadDocumentLines(db, docClass, &lines) < 0) {
        m = db->LastError();
        return 0;
    }
    // A restored transfer-out brings its transfer-in back with it: both stand on the pages.
    CStockDocEngineArray partnerLines;
    if (doc.YW == 3 || doc.YW == 4) {
        // Only a transfer-out loads its partner's lines, since a transfer-in is not restored by
        // itself. An error in the read refuses, so the check does not run on half of the pair.
        if (doc.F < 0 && !partner.DH.isEmpty() && partner.LoadDocumentLines(db, docClass, &partnerLines) < 0) {
            m = db->LastError();
            return 0;
        }
        for (CStockDocEngine& l : partnerLines)
            l.CopyHeader(partner);
    }
    // Coming back is checked like a new document: the stored lines count as new ones and there is
    // no old version to take off.
    return CheckIdentityPages(doc, db, &lines, nullptr, true, nullptr, CStockDocEngine(), &failed, &m, &partnerLines);
}

bool SetStateOnBoth(CKxDatabase* db, CStockDocEngine& doc, int docClass, int state, bool requireOne)
{
    // The row count must be read before the line rows are updated, as the next statement replaces
    // it. `requireOne` is set for the document itself; for a partner the count is not enforced.
    if (!doc.SetDocState(db, docClass, true, state) || (requireOne && db->GetRecordsAffected() != 1))
        return false;
    // The line rows need the state too, because GetOrderRemainingLines leaves out voided documents
    // by the DOCASE of the lines.
    if (!doc.SetDocState(db, docClass, false, state))
        return false;
    doc.DOCASE = state;
    return true;
}

// The start of a change of a stored document: the message head, then its header read under
// the open transaction. 1 found, 0 nothing stored (nothing to do), -1 not read.
int LoadForChange(CKxDatabase* db, CStockDocEngine& doc, int docClass, bool directory, QString& m)
{
    // Assigns, so earlier text in the message is lost, and the head remains there after a success
    // as well. Callers have to judge by the return value, not by whether the message is empty.
    m = StateText("<") + doc.DescribeDoc(docClass) + StateText(">单据，");
    const int found = doc.LoadDocumentHeader(db, docClass, directory);
    if (found < 0) {
        m += db->LastError();
        return -1;
    }
    return found > 0 ? 1 : 0;
}

// Voiding or restoring a document: the refusals, then the state on the document and on its
// transfer-in, or the refresh of the order it executes, the log row and the commit.
int ChangeVoidState(CKxDatabase* db, CStockDocEngine& doc, int docClass, bool voiding, QString* msg)
{
    QString local;
    QString& m = msg ? *msg : local;
    CKxTransaction tx(db);
    if (!tx.IsActive())
        return StateFail(m, db->LastError());
    const int found = LoadForChange(db, doc, docClass, true, m);
    // A document that is no longer stored counts as done and gives 1; only a failed read refuses.
    if (found <= 0)
        return found == 0 ? 1 : 0;
    const bool transfer = doc.YW == 3 || doc.YW == 4;
    if (voiding) {
        if (doc.DOCASE == 4)
            return StateFail(m, StateText("已经作废！"));
        // A linked goods document would be left executing an order that no longer counts.
        if (doc.YW == 0 && docClass == 1 && !doc.fDH.isEmpty())
            return StateFail(m, StateText("已引用的订单不能作废！"));
        // A transfer-in goes with its transfer-out only.
        if (transfer && doc.F > 0)
            return StateFail(m, StateText("要作废调入单，请作废对应的调出单！"));
    } else {
        if (doc.DOCASE == 0)
            return StateFail(m, StateText("正常单据！"));
        if (transfer && doc.F > 0)
            return StateFail(m, StateText("要恢复作废的调入单，请恢复对应作废的调入单！"));
    }
    // `voiding` is handed on as the switch for testing the later steps.
    if (!MayRunFirstFlowStep(docClass, doc.YW, doc.F, &m) || !CheckOwnerAndSteps(docClass, doc, voiding, m))
        return 0;
    CStockDocEngine partner;
    int linked = -1;
    if (!LoadPartner(db, docClass, doc, &partner, &linked, m))
        return 0;
    const bool transferOut = transfer && doc.F < 0;
    // The transfer-in takes the same state as its transfer-out, so a blocking step done on it
    // stops the voiding too. Its first step is not examined, so its maker may be another operator.
    if (voiding && transferOut && !doc.fDH.isEmpty() && !partner.DH.isEmpty()) {
        const QList<int> steps = FlowSteps(linked, partner.YW, partner.F);
        for (int i = 1; i < steps.size(); ++i)
            if (IsLaterStepThatBlocks(steps[i]) && !partner.OPR[steps[i]].isEmpty())
                return StateFail(m, FormatString("%s<%s>的“%s”流程，已经操作！", GetDocKindName(docClass, doc.YW, doc.F),
                                                 partner.DescribeDoc(linked),
                                                 CStockDocEngine::GetFlowStepName(linked, partner.YW, partner.F,
                                                                                  steps[i], 2)));
    }
    // Runs before any state is written, so the pages are judged while the document still has its
    // stored state.
    if (!CheckIdentityPagesForChange(db, doc, docClass, !voiding, partner, m))
        return 0;
    const int state = voiding ? 4 : 0;
    if (!SetStateOnBoth(db, doc, docClass, state, true))
        return StateFail(m, voiding ? StateText("作废失败！") : StateText("恢复作废失败！"));
    CKxLogTask(7, 30 + FlowSteps(docClass, doc.YW, doc.F).first(),
               (voiding ? StateText("作废：") : StateText("恢复作废：")) + doc.DescribeDoc(docClass));
    bool ok = true;
    if (!doc.fDH.isEmpty() && !partner.DH.isEmpty()) {
        if (transferOut)
            ok = SetStateOnBoth(db, partner, linked, state, false);
        else if (docClass == 0 && doc.YW == 0)
            ok = partner.RefreshOrderState(db, false);
    }
    if (!ok || !tx.Commit())
        return StateFail(m, db->LastError());
    return 1;
}

} // namespace

int CStockDocEngine::DeleteDocument(CKxDatabase* db, int docClass, bool directory, QString* msg)
{
    QString local;
    QString& m = msg ? *msg : local;
    CKxTransaction tx(db);
    if (!tx.IsActive())
        return StateFail(m, db->LastError());
    // Reads the stored header into this object, so the tests below judge the link and steps in the
    // database, not those the caller had loaded.
    const int found = LoadForChange(db, *this, docClass, directory, m);
    if (found <= 0)
        return found == 0 ? 1 : 0;
    if (!MayRunFirstFlowStep(docClass, YW, F, &m))
        return 0;
    // The later document has to go first: deleting the transfer-in or the loss document clears the
    // link that refuses here.
    if ((YW == 3 || YW == 4) && F < 0 && !fDH.isEmpty())
        return StateFail(m, StateText("已生成调入单！"));
    if (docClass == 1 && YW == 6 && !fDH.isEmpty())
        return StateFail(m, StateText("已生成损溢单！"));
    CStockDocEngine partner;
    int linked = -1;
    if (!LoadPartner(db, docClass, *this, &partner, &linked, m))
        return 0;
    if (!CheckIdentityPagesForChange(db, *this, docClass, false, partner, m))
        return 0;

    const QList<int> steps = FlowSteps(docClass, YW, F);
    // Owner and open steps are made part of the Delete, so test and removal are one statement.
    // With steps 1, 3 and 4 the condition asks for OPR1 to be the operator and OPR3 to be empty or
    // NULL; step 4 does not block and adds nothing.
    QString who = QStringLiteral(" And OPR%1=?").arg(steps.first());
    for (int i = 1; i < steps.size(); ++i)
        if (IsLaterStepThatBlocks(steps[i]))
            who += QStringLiteral(" And (OPR%1='' Or OPR%1 is NULL)").arg(steps[i]);
    // Another owner or a finished later step shows up as no row deleted, which is refused like a
    // failed statement.
    if (!db->Execute(QStringLiteral("Delete From ") + GetStockDocTableName(docClass, directory)
                         + GetDocNumberScope(docClass, true, 1, db) + who,
                     QString(), {KxContext().GetOperatorCode()}, 128, true)
        || db->GetRecordsAffected() != 1)
        return StateFail(m, StateText("删除失败！"));
    if (directory && !DeleteDocumentRows(db, docClass, false))
        return StateFail(m, StateText("删除失败！"));
    CKxLogTask(7, 30 + steps.first(), StateText("删除：") + DescribeDoc(docClass));

    bool ok = true;
    if ((YW == 3 || YW == 4) && F > 0 && !partner.DH.isEmpty()) {
        // Frees the transfer-out in headers and lines. While its link is filled,
        // CheckAndLinkSource refuses a new transfer-in for it, and it cannot be deleted itself.
        partner.ResetSourceLink();
        partner.FDO.clear();
        ok = partner.UpdateSourceLinkByKey(db, linked, true) && partner.UpdateSourceLinkByKey(db, linked, false);
    } else if (docClass == 1 && YW == 0) {
        // The goods documents that executed the order stay and are given an empty link.
        ok = RelinkReferencingDocs(db, docClass, true, CStockDocEngine())
             && RelinkReferencingDocs(db, docClass, false, CStockDocEngine());
    } else if (docClass == 0 && YW == 0 && !fDH.isEmpty() && !partner.DH.isEmpty()) {
        // The deleted lines are already gone, so the refresh counts what the other documents of
        // the order still execute.
        ok = partner.RefreshOrderState(db, false);
    } else if (docClass == 0 && YW == 6 && !partner.DH.isEmpty()) {
        partner.ResetSourceLink();
        ok = partner.UpdateSourceLinkByKey(db, 1, true) && partner.UpdateSourceLinkByKey(db, 1, false);
    }
    // A partner that could not be updated refuses the whole deletion, since the commit is then not
    // reached.
    if (!ok || !tx.Commit())
        return StateFail(m, db->LastError());
    return 1;
}

int CStockDocEngine::VoidDocument(CKxDatabase* db, int docClass, QString* msg)
{
    return ChangeVoidState(db, *this, docClass, true, msg);
}

int CStockDocEngine::RestoreDocument(CKxDatabase* db, int docClass, QString* msg)
{
    return ChangeVoidState(db, *this, docClass, false, msg);
}
