// Saving a stock document: the checks the document window runs first (number, day
// sequence, the stored version, the source document, the edit lock), then the save itself
// with its lines and partner documents in one transaction.

#include "StockDocEngine.h"

#include "StockLedgerPages.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxLogTask.h"
#include "KxText.h"
#include "KxTransaction.h"
#include "OperatingEnvironment.h"
#include "VoucherBook.h"
#include "ChCodeTables.h"
#include "KxRecordset.h"
#include "KxRights.h"
#include "KxSqlText.h"
#include "KxTabArray.h"
#include "KxNumber.h"

// Decides whether a stock document may be stored, then stores it. ValidateBeforeSave runs ahead of
// the save, settling the number and day sequence, linking the source document through
// CheckAndLinkSource and testing the locks. SaveDocument rebuilds the header from the lines, opens
// a transaction, takes the stock books' lock and repeats the checks that another operator could
// have upset meanwhile. After that it writes the header, replaces the line rows and carries the
// change to partner documents. PrepareLines must come early, because it sets RN, and later steps
// take RN <= 0 for an empty document that is to be removed.
bool MayRunFirstFlowStep(int docClass, int kind, int sign, QString* msg);

namespace {

QString SaveText(const char* text) { return QString::fromUtf8(text); }

// One save lock for the stock books; beside the voucher books' keys.
constexpr qint64 kStockSaveLockKey = 7308170;

// Both kinds move goods by a pair of documents: F < 0 marks the transfer-out, F > 0 the
// transfer-in. Kind 4 also changes the price, so MoveSalesAmountsToAmounts acts on that kind
// alone.
bool IsTransfer(int kind) { return kind == 3 || kind == 4; }

// Replaces the message instead of adding to it, and accepts a null pointer. The false becomes 0 in
// callers that return int, which is their code for a refusal.
bool RefuseSave(QString* message, const QString& text)
{
    if (message)
        *message = text;
    return false;
}

int FirstFlowStep(int docClass, int kind, int sign)
{
    QList<int> steps;
    CStockDocEngine::ListFlowSteps(2, docClass, kind, sign, &steps);
    // With no steps the result is 0, so SaveDocument logs under 30 + 0.
    return steps.isEmpty() ? 0 : steps.first();
}

// Whether saving `doc` rewrites the transfer-in `source` from it: a transfer-out with lines
// whose transfer-in exists.
bool RewritesTransferIn(const CStockDocEngine& doc, const CStockDocEngine& source)
{
    // RN is read as the line count here, so PrepareLines must have run on `doc` before this answer
    // counts.
    return doc.RN > 0 && IsTransfer(doc.YW) && doc.F < 0 && !source.DH.isEmpty();
}

// The transfer-in `in` as the transfer-out `out` rewrites it: header, warehouses, units and
// lines; a price-changing transfer-in takes the sales amounts as its cost. Its new lines.
CStockDocEngineArray RewriteTransferIn(const CStockDocEngine& out, const CStockDocEngineArray& lines,
                                       CStockDocEngine& in)
{
    in.CopyLineFromSource(out);
    // A copy is needed because moving the sales amounts also clears them: a second run over the
    // same lines would put zeros in MY and TAX. The page check and the real write both call this
    // function, each starting from the transfer-out's own lines. PrepareLines comes last so that
    // the header is summed from the moved amounts.
    CStockDocEngineArray copies = lines;
    in.MoveSalesAmountsToAmounts(copies);
    in.PrepareLines(copies);
    return copies;
}

// The identity pages with the saved version in place of the stored one (and a rewritten
// transfer-in in place of its stored version); the check's text on refusal.
bool CheckIdentityPagesForSave(CKxDatabase* db, const CStockDocEngine& doc, const CStockDocEngineArray& lines,
                               const CStockDocEngine& source, bool isNew, const CStockDocEngine& old, QString& m)
{
    // Both stay empty unless the transfer-in is going to be rewritten; then `partner` holds the
    // stored version and `partnerLines` the lines that will replace it.
    CStockDocEngine partner;
    CStockDocEngineArray partnerLines;
    if (RewritesTransferIn(doc, source)) {
        partner = source;
        // The rewrite is only rehearsed on this copy. UpdateLinkedDocuments does it again for the
        // database once the header and lines are written.
        CStockDocEngine in(source);
        partnerLines = RewriteTransferIn(doc, lines, in);
    }
    QString reason;
    if (CheckIdentityPages(doc, db, &lines, nullptr, isNew, &old, partner, nullptr, &reason, &partnerLines))
        return true;
    m = reason;
    return false;
}

// A sale of an item with list prices carries one of the prices the operator may use, unless
// the operator may price freely (right "84"). The price lines of all the lines' items are read
// at once; the refusal names the line.
bool CheckListPrices(CKxDatabase* db, const CStockDocEngine& doc, const CStockDocEngineArray& lines, QString& m)
{
    // Kind 0 with F < 0 is the sale. Other documents, a document without lines and an operator
    // holding the right pass before any price table is read.
    if (doc.YW != 0 || doc.F >= 0 || lines.isEmpty() || HasModuleRight(7, QStringLiteral("84")))
        return true;
    QStringList codes;
    for (const CStockDocEngine& line : lines)
        if (!line.KNO.isEmpty() && !codes.contains(line.KNO))
            codes.append(line.KNO);
    if (codes.isEmpty())
        return true;
    // A book without price tables has no list prices.
    bool ok = true;
    // False can mean a missing table or a failed query, and `ok` tells them apart: the first
    // passes, the second refuses with the database's text.
    if (!db->TableExists(QStringLiteral("Chxj"), &ok)) {
        if (!ok)
            m = db->LastError();
        return ok;
    }
    // The price in force of each kind: the latest row per item and kind (one read for all).
    struct ListRate
    {
        QString item, kind;
        double price;
    };
    QList<ListRate> rows;
    {
        CKxRecordset rs(0, 1, 2, db);
        // The sort puts the newest row first within each item and kind; the loop over `rows`
        // relies on this to find the price in force.
        if (!rs.Open(QStringLiteral("Select PR,rtrim(KNO),rtrim(CHX) From Chxj Where KNO In ") + KxSqlInList(codes, db)
                     + QStringLiteral(" And DW=") + KxSqlLiteral(QStringLiteral("0"), db)
                     + QStringLiteral(" Order By KNO,CHX,T DESC"))) {
            m = db->LastError();
            return false;
        }
        // The getters count columns by type: KNO is the second column of the Select but string 0,
        // and PR is double 0.
        for (; !rs.IsEOF(); rs.MoveNext())
            rows.append({rs.GetString(0), rs.GetString(1), rs.GetDouble(0)});
    }
    if (rows.isEmpty())
        return true;
    // The price kinds the operator may use.
    CKxTabArray kinds;
    CChx reader;
    // A kind list or operator table that cannot be read refuses with the database's reason, not
    // as if the operator held no price kind.
    bool kindsTable = db->TableExists(QStringLiteral("Chx"), &ok);
    if (!ok) {
        m = db->LastError();
        return false;
    }
    // Without a Chx table `kinds` stays empty, so no price is allowed and a line whose item has
    // list prices is refused.
    if (kindsTable) {
        if (CChx::LoadKinds(db, false, &kinds) < 0) {
            m = db->LastError();
            return false;
        }
        const bool operators = db->TableExists(QStringLiteral("TABOPR"), &ok);
        if (!ok) {
            m = db->LastError();
            return false;
        }
        if (operators)
            reader.LoadRecordOperators(db, 0, doc.HDO, kinds);
        reader.FilterAuthorisedRecords(0, kinds);
    }
    QStringList allowed;
    for (int i = 0; i < kinds.GetSize(); ++i)
        allowed.append(kinds[i].CodeValue());
    QHash<QString, QList<double>> prices;
    QHash<QString, bool> priced;
    QString lastItem, lastKind;
    for (const ListRate& r : std::as_const(rows)) {
        // Only the first row of an item and kind counts. With rows (A, 1, 12.00), (A, 1, 10.00),
        // (A, 2, 9.00) the prices in force are 12.00 and 9.00; the 10.00 is an older price and is
        // skipped.
        if (r.item == lastItem && r.kind == lastKind)
            continue;
        lastItem = r.item;
        lastKind = r.kind;
        // Marked before the kind is tested: an item priced only in kinds closed to the operator
        // must be refused below, not pass as an item without list prices.
        priced.insert(r.item, true);
        if (allowed.contains(r.kind))
            prices[r.item].append(r.price);
    }
    for (int j = 0; j < lines.size(); ++j) {
        const CStockDocEngine& line = lines[j];
        // Items without list prices are not bound to a list, and a quantity within 1e-7 of zero
        // counts as no quantity.
        if (!priced.contains(line.KNO) || qAbs(line.NU) <= 1e-7)
            continue;
        bool listed = false;
        // Compares the line amount, not the unit price. Three pieces at 9.99 give 29.97: an MYM of
        // 29.97 passes, while 29.98 is off by 0.01 and matches nothing. The tolerance absorbs
        // floating-point noise but stays below a difference of 0.01. One matching price is enough.
        for (double price : prices.value(line.KNO))
            listed = listed || qAbs(RoundDouble(line.NU * price, 2) - line.MYM) <= 0.0051;
        if (!listed) {
            m = FormatString("第%d行：没有“自由定价开单”权限(84)，单价应取自价格表！", j + 1);
            return false;
        }
    }
    return true;
}

} // namespace

// One key serves the whole stock book, not one per document, because the number check and the
// order totals look beyond the document being saved. SaveDocument takes the lock before it repeats
// its checks; taken later, their answers could be outdated by the time of writing.
bool LockStockBookForSave(CKxDatabase* db) { return db->LockForSave(kStockSaveLockKey); }

// ----- Checks before saving ---------------------------------------------------------------------------

bool CStockDocEngine::CheckEditLock(int docClass, int* headerFlag, int* costFlag, QString* message) const
{
    // A result of true means locked. The two flags tell which part, header or cost, is still open,
    // but they stay 1 on the early returns as well, so a caller has to look at the result before
    // the flags.
    int localHeader = 1, localCost = 1;
    QString localMessage;
    int& header = headerFlag ? *headerFlag : localHeader;
    int& cost = costFlag ? *costFlag : localCost;
    QString& m = message ? *message : localMessage;
    header = cost = 1;
    const COperatingEnvironment& env = GetAppEnvironment();
    // TT begins with year and month. With the closed period at year 2024 and month 3, a TT
    // starting 202403 is locked and one starting 202404 is not. Other years are not judged here;
    // SaveDocument asks CanEditYearData about the year.
    if (TT.left(4).toInt() == env.m_nPY && TT.mid(4, 2).toInt() <= env.m_nMM) {
        m = SaveText("已经月结");
        return true;
    }
    if (!OPR[5].isEmpty()) {
        m = SaveText("货款已经结算了");
        return true;
    }
    if (!OPR[6].isEmpty()) {
        m = SaveText("已经复核了");
        return true;
    }
    if (DOCASE == 4) {
        m = SaveText("已经作废了");
        return true;
    }
    QList<int> steps;
    ListFlowSteps(2, docClass, YW, F, &steps);
    if (!steps.isEmpty()) {
        // The first step belongs to whoever made the document. If another operator did it, or this
        // one lacks the right to it, header and cost both close.
        const int s = steps.first();
        if (!OPR[s].isEmpty() && OPR[s] != KxContext().GetOperatorCode()) {
            m = FormatString("“%s”流程非你所作", GetFlowStepName(docClass, YW, F, s, 2));
            header = cost = 0;
        } else if (!CheckFlowStepRights(docClass, YW, F, s, false)) {
            m = FormatString("你无“%s”流程操作权", GetFlowStepName(docClass, YW, F, s, 2));
            header = cost = 0;
        }
        // Starts at 1 because the first step was handled above. A finished step 2 or 3 closes the
        // header only, so the document counts as locked only if the type rule below closes the
        // cost too.
        for (int i = 1; header == 1 && i < steps.size(); ++i) {
            if ((steps[i] == 2 || steps[i] == 3) && !OPR[steps[i]].isEmpty()) {
                m = FormatString("“%s”流程已经操作", GetFlowStepName(docClass, YW, F, steps[i], 2));
                header = 0;
            }
        }
    }
    if (TestDocTypeRule(3, docClass)) {
        m = SaveText("不能操作成本");
        cost = 0;
    }
    return header == 0 && cost == 0;
}

bool CStockDocEngine::CheckAndLinkSource(CKxDatabase* db, int docClass, CStockDocEngine* source, bool isNew,
                                         const CStockDocEngine& old, QString* message)
{
    // An edit keeps the partner it was stored with: the key comes from `old`, and whatever the
    // caller had put into `source` is dropped.
    if (!isNew) {
        source->Reset();
        source->MakeSourceKey(old);
    }
    const bool transferIn = IsTransfer(YW) && F > 0;
    const bool transferOut = IsTransfer(YW) && F < 0;
    // A transfer-in cannot exist without its transfer-out. For the other types a missing source is
    // normal and there is nothing to link.
    if (source->DH.isEmpty()) {
        if (transferIn)
            return RefuseSave(message, SaveText("没有指定移出源单据！"));
        return true;
    }
    const QString kindName = GetDocKindName(docClass, YW, F);
    const bool orderOrStock = YW == 0 || YW == 6;
    // A transfer-in may name a source at any time. A transfer-out may do so only when edited,
    // since its partner is made from it afterwards. Kinds 0 and 6 are free to in class 0, but in
    // other classes only when edited, where the link again points to a later document.
    const bool allowed = transferIn || (transferOut && !isNew) || (orderOrStock && docClass == 0)
                         || (orderOrStock && docClass != 0 && !isNew);
    const int linked = GetLinkedDocClass(docClass, YW);
    if (!allowed || linked < 0)
        return RefuseSave(message, FormatString("不能指定关联的%s！", kindName));
    // Described before the read, so the messages name the document that was asked for whatever the
    // read leaves in `source`.
    const QString sourceText = source->DescribeDoc(linked, &HDO);
    const int found = source->LoadDocumentHeader(db, linked, true);
    if (found < 0)
        return RefuseSave(message, db->LastError());
    if (found == 0)
        return RefuseSave(message, FormatString("%s<%s>不存在！", kindName, sourceText));
    // A voided source refuses the save: the document would point at nothing that counts.
    if (source->DOCASE == 4)
        return RefuseSave(message, FormatString("%s<%s>：已经作废了！", kindName, sourceText));
    // Saving an edited transfer-out rewrites its transfer-in, so a transfer-in that was already
    // reviewed blocks the edit.
    if (transferOut && !isNew && !source->OPR[6].isEmpty())
        return RefuseSave(message, FormatString("%s<%s>：已经复核！", kindName, sourceText));
    // The link is set before the order of the two documents is tested, so a refusal below leaves
    // this object already changed.
    if (transferIn)
        CopyLineFromSource(*source);
    else if (YW == 0 && docClass == 0)
        SetSourceWithCounterpart(*source);
    else
        SetSourceDocument(*source);
    // Negative means this document stands before its source. A transfer-in, or a class 0 document
    // naming a source, may not stand before it. A transfer-out, or a document of another class,
    // may not stand after its partner, which was made from it.
    const int c = CompareDocPosition(*source, true);
    const QString order = FormatString("此单不能在它的%s", kindName);
    if (transferIn && c < 0)
        return RefuseSave(message, order + SaveText("之前"));
    if (transferOut && c > 0)
        return RefuseSave(message, order + SaveText("之后"));
    if (!IsTransfer(YW) && docClass == 0 && c < 0)
        return RefuseSave(message, order + SaveText("之前"));
    if (docClass != 0 && c > 0)
        return RefuseSave(message, order + SaveText("之后"));
    // A transfer-out yields one transfer-in. Only a new one is tested, because for an edited
    // transfer-in the link on the source is expected to be its own.
    if (transferIn && isNew && !source->fDH.isEmpty()) {
        CStockDocEngine other;
        other.MakeSourceKey(*source);
        return RefuseSave(message, FormatString("此移入单对应的移出单<%s>已生成了别的移入单<%s>单！",
                                            source->DescribeDoc(linked, &HDO), other.DescribeDoc(linked, &HDO)));
    }
    return true;
}

int CStockDocEngine::ValidateBeforeSave(CKxDatabase* db, int docClass, CStockDocEngine* source, bool isNew,
                                        const CStockDocEngine& old, QString* message)
{
    QString warning;
    // The number check gives 0 to refuse and 2 to go on with a warning. The 2 is held back until
    // the other checks have passed, so a refusal takes precedence and its text is the one shown.
    const int number = CheckDocNumber(db, docClass, true, isNew, old, &warning);
    if (number == 0)
        return RefuseSave(message, warning);
    if (!AssignDaySequence(db, docClass, isNew, old))
        return RefuseSave(message, SaveText("执行单号检测错误！"));
    // Loaded into a copy so that `old` keeps the key under which the document was opened; the
    // later messages and the link check still use it.
    CStockDocEngine stored(old);
    if (!isNew) {
        const int found = stored.LoadDocumentHeader(db, docClass, true);
        if (found < 0)
            return RefuseSave(message, db->LastError());
        if (found == 0)
            return RefuseSave(message, FormatString("原单据<%s>已不存在！", old.DescribeDoc(docClass)));
    }
    CStockDocEngine localSource;
    if (!CheckAndLinkSource(db, docClass, source ? source : &localSource, isNew, old, message))
        return 0;
    QString reason;
    // The stored version as it is now: another operator may have reviewed it since it was loaded.
    if (!isNew && stored.CheckEditLock(docClass, nullptr, nullptr, &reason))
        return RefuseSave(message, FormatString("原单据%s，%s！", old.DescribeDoc(docClass), reason));
    reason.clear();
    // The version being saved is tested as well: the stored one may be open while the new date
    // falls into a closed month.
    if (CheckEditLock(docClass, nullptr, nullptr, &reason))
        return RefuseSave(message, FormatString("%s，%s！", DescribeDoc(docClass), reason));
    if (number == 2) {
        if (message)
            *message = warning;
        return 2;
    }
    return 1;
}

// ----- Saving ------------------------------------------------------------------------------------------------

int CStockDocEngine::PrepareLines(CStockDocEngineArray& lines)
{
    // Rebuilds what the header derives from its lines. Totals are cleared first, so running it
    // again does not add up twice, and KNO, MNO and MRY take the first non-empty value among the
    // lines. Three lines get RN 0, 1 and 2, and the header gets RN 3.
    ResetAmounts();
    KNO.clear();
    MNO.clear();
    MRY.clear();
    for (int j = 0; j < lines.size(); ++j) {
        CStockDocEngine& line = lines[j];
        line.CopyHeader(*this);
        // Set after CopyHeader, so that the line's position stands whatever the header carries.
        line.RN = j;
        if (KNO.isEmpty())
            KNO = line.KNO;
        if (MNO.isEmpty())
            MNO = line.MNO;
        if (MRY.isEmpty())
            MRY = line.MRY;
        Add(line);
    }
    RN = lines.size();
    return RN;
}

bool CStockDocEngine::WriteLines(CKxDatabase* db, int docClass, CStockDocEngineArray& lines, bool isNew,
                                 const CStockDocEngine& old)
{
    // The old rows go under the old key, because an edit may change the number; the full set is
    // then inserted anew. This must run inside the caller's transaction, or a failed insert would
    // leave the document without lines.
    if (!isNew) {
        CStockDocEngine stored(old);
        if (!stored.DeleteDocumentRows(db, docClass, false))
            return false;
    }
    for (int j = 0; j < lines.size(); ++j) {
        lines[j].CopyHeader(*this);
        lines[j].RN = j;
    }
    // A few multi-row statements, not one per line.
    return InsertRecords(db, docClass, false, lines);
}

bool CStockDocEngine::UpdateLinkedDocuments(CKxDatabase* db, int docClass, const CStockDocEngineArray& lines,
                                            CStockDocEngine source, bool isNew, const CStockDocEngine& old)
{
    // A copy of the old key, from which documents still pointing at the former number can be found
    // after this object has taken the new one.
    CStockDocEngine stored(old);
    const bool keyChanged = !isNew && !IsSameDocument(old, docClass);
    const bool transfer = IsTransfer(YW) && !source.DH.isEmpty();
    // An emptied order has its header and lines deleted by now, so the documents pointing at it
    // are given an empty link. An emptied goods document goes on to the last lines, where the
    // order it executed is refreshed.
    if (RN <= 0) {
        if (!isNew && docClass == 1 && YW == 0)
            return stored.RelinkReferencingDocs(db, docClass, true, CStockDocEngine())
                   && stored.RelinkReferencingDocs(db, docClass, false, CStockDocEngine()) && RefreshOrderState(db, false);
        if (!isNew && docClass == 1)
            return true;
    } else if (transfer) {
        if (isNew || keyChanged) {
            // From here `source` names this document as its own partner. It was passed by value,
            // so the caller's object does not change.
            source.SetSourceDocument(*this);
            if (!source.UpdateSourceLinkByKey(db, docClass, true) || !source.UpdateSourceLinkByKey(db, docClass, false))
                return false;
        }
        if (RewritesTransferIn(*this, source)) {
            // The transfer-in follows its transfer-out.
            const CStockDocEngine oldKey(source);
            CStockDocEngineArray copies = RewriteTransferIn(*this, lines, source);
            if (!source.UpdateRecordByKey(db, docClass, true, oldKey) || db->GetRecordsAffected() != 1
                || !source.WriteLines(db, docClass, copies, false, oldKey))
                return false;
        }
    } else {
        // Documents that execute or refer to this one still hold the old number; they are pointed
        // to the new one, in headers and in lines.
        if ((docClass == 1 || docClass == 2) && YW == 0 && keyChanged
            && (!stored.RelinkReferencingDocs(db, docClass, true, *this)
                || !stored.RelinkReferencingDocs(db, docClass, false, *this)))
            return false;
        // A stocktaking order and its loss document point at each other, so a new or changed key
        // is written to the partner too.
        if (YW == 6 && !source.DH.isEmpty() && (isNew || keyChanged)) {
            const int linked = GetLinkedDocClass(docClass, YW);
            source.SetSourceDocument(*this);
            if (linked < 0 || !source.UpdateSourceLinkByKey(db, linked, true)
                || !source.UpdateSourceLinkByKey(db, linked, false))
                return false;
        }
    }
    // Edited quantities can open or complete an order, so its state is worked out again from what
    // has been executed.
    if (!isNew && docClass == 1 && YW == 0)
        return RefreshOrderState(db, false);
    // Runs once the lines are written, because the order's state is computed from the stored lines
    // of its goods documents.
    if (docClass == 0 && YW == 0 && !source.DH.isEmpty())
        return source.RefreshOrderState(db, false);
    return true;
}

int CStockDocEngine::SaveDocument(CKxDatabase* db, int docClass, CStockDocEngineArray& lines, CStockDocEngine source,
                                  bool isNew, const CStockDocEngine& old, QString* message, QString* changeLog)
{
    QString localMessage, localLog;
    QString& m = message ? *message : localMessage;
    QString& log = changeLog ? *changeLog : localLog;
    // Year, rights and widths are settled before the transaction opens, so these refusals never
    // take the lock. PrepareLines has to precede the width check, which reads the header and lines
    // it fills.
    if (!CanEditYearData(TT.left(4), &m))
        return 0;
    if (!MayRunFirstFlowStep(docClass, YW, F, &m))
        return 0;
    PrepareLines(lines);
    QString refusal = CheckWidths(true);
    for (int j = 0; refusal.isEmpty() && j < lines.size(); ++j)
        refusal = lines[j].CheckWidths(false);
    if (!refusal.isEmpty())
        return RefuseSave(&m, refusal);

    CKxTransaction tx(db);
    // From here until Commit, a return leaves the work uncommitted, header and lines included.
    if (!tx.IsActive() || !LockStockBookForSave(db))
        return RefuseSave(&m, db->LastError());
    // Checked again under the book's save lock: the window's check ran before it.
    QString numberMessage;
    if (CheckDocNumber(db, docClass, true, isNew, old, &numberMessage) == 0)
        return RefuseSave(&m, numberMessage);
    // The stored version as it is now, and this version: a review, a settlement, a void or a
    // closed month since the window checked locks the document.
    if (!isNew) {
        CStockDocEngine stored(old);
        const int found = stored.LoadDocumentHeader(db, docClass, true);
        if (found < 0)
            return RefuseSave(&m, db->LastError());
        if (found == 0)
            return RefuseSave(&m, FormatString("原单据<%s>已不存在！", old.DescribeDoc(docClass)));
        QString reason;
        if (stored.CheckEditLock(docClass, nullptr, nullptr, &reason))
            return RefuseSave(&m, FormatString("原单据%s，%s！", old.DescribeDoc(docClass), reason));
    }
    {
        QString reason;
        if (CheckEditLock(docClass, nullptr, nullptr, &reason))
            return RefuseSave(&m, FormatString("%s，%s！", DescribeDoc(docClass), reason));
    }
    if (!CheckListPrices(db, *this, lines, m))
        return 0;
    // Goods documents stand on the identity pages: a unit comes in once, leaves once and moves
    // only by a transfer-out and its own transfer-in.
    if (docClass == 0 && !CheckIdentityPagesForSave(db, *this, lines, source, isNew, old, m))
        return 0;
    // The update finds the row by the old key, so a renumbered document replaces its old row and
    // does not add a second one.
    const bool written = isNew ? InsertRecord(db, docClass, true) : UpdateRecordByKey(db, docClass, true, old);
    const int affected = written ? db->GetRecordsAffected() : 0;
    // Exactly one header row must be touched. None means that nothing was stored or the row is
    // gone; two or more mean that the key also matched other documents, and going on would
    // overwrite them.
    if (!written || affected != 1)
        return RefuseSave(&m, written && affected > 1 ? SaveText("修改了其它无关的单据目录！") : SaveText("操作单据目录失败！"));
    if (!WriteLines(db, docClass, lines, isNew, old))
        return RefuseSave(&m, SaveText("单据行保存失败！") + db->LastError());
    int result = 1;
    // Saving without lines amounts to deleting: the header just written is removed again and the
    // result is 2. This 2 differs from the one of ValidateBeforeSave, which stands for a warning.
    if (RN <= 0) {
        result = 2;
        if (!DeleteDocumentRows(db, docClass, true))
            return RefuseSave(&m, db->LastError());
        log += isNew ? SaveText("空单据，未被保存！\n") : SaveText("空单据，原单据被删除！\n");
    }
    // Last of the writes, since refreshing an order reads back the lines stored above.
    if (!UpdateLinkedDocuments(db, docClass, lines, source, isNew, old))
        return RefuseSave(&m, SaveText("关联单据更新失败！") + db->LastError());
    const QString noUnit;
    QString text;
    if (RN > 0 && isNew)
        text = SaveText("新增：") + DescribeDoc(docClass, &noUnit);
    else if (RN > 0 && IsSameDocument(old, docClass))
        text = SaveText("修改：") + DescribeDoc(docClass, &noUnit);
    else if (RN > 0)
        text = FormatString("修改：%s --> %s", old.DescribeDoc(docClass, &noUnit), DescribeDoc(docClass, &noUnit));
    else if (!isNew)
        text = SaveText("删除：") + old.DescribeDoc(docClass, &noUnit);
    CKxLogTask(7, 30 + FirstFlowStep(docClass, YW, F), text);
    if (!tx.Commit())
        return RefuseSave(&m, db->LastError());
    return result;
}
