/*
 * Recomputes the cost amounts MY and TAX of outbound stock documents, either for one document or
 * for a whole run of months. CostDocument works straight on the database: it costs the lines,
 * copies the result to the matching transfer-in and rewrites both. CostOutboundDocumentsFromMonth
 * loads the affected records into pages in memory and walks the documents in order, so that each
 * one sees the costs set before it. It hands the results to StoreCosts in one batch at the end.
 * Both take the cost methods from ReadItemCostMethods and rebuild the directory totals with
 * SumCosts.
 */
#include "StockCosting.h"

#include "InventoryParams.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxDate.h"
#include "KxLogTask.h"
#include "KxNumber.h"
#include "KxPrompt.h"
#include "KxRights.h"
#include "KxSqlText.h"
#include "KxTransaction.h"
#include "StockLedgerPages.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

// YW 3 and 4 are used in both directions: a negative F is the sending side tested here, a positive
// F the receiving side whose cost follows it.
bool IsTransferOut(const CStockDocEngine& d) { return (d.YW == 3 || d.YW == 4) && d.F < 0; }

// The document a line or directory row belongs to, as a hash key.
QString DocKey(const CStockDocEngine& r)
{
    // These are the same eight fields that StoreCosts matches in SQL, so the two must change
    // together. A key begins like -1|3|202401|, followed by the number and the other fields.
    return QString::number(r.F) + u'|' + QString::number(r.YW) + u'|' + r.TT + u'|' + r.DH + u'|' + r.HDO + u'|'
           + r.LNO + u'|' + r.FNO + u'|' + r.JNO;
}

// Records with equal keys share one running balance, so every field that separates balances
// belongs in the key.
QString PageKey(const CStockDocEngine& r)
{
    // The separator keeps neighbouring fields apart: without it, "A" followed by "BC" would give
    // the same key as "AB" followed by "C".
    return r.HDO + u'\x1f' + r.LNO + u'\x1f' + r.KNO + u'\x1f' + r.PNO + u'\x1f' + r.QNO + u'\x1f' + r.MNO;
}

// The stored rows of a document: its lines in line order.
bool LoadDocLines(CKxDatabase* db, CStockDocEngine doc, CStockDocEngineArray* lines)
{
    // The flag tells a failed read from a document without lines, since both leave the array
    // empty.
    bool ok = true;
    CStockDocEngine loader;
    loader.LoadRecords(db, 0, false, doc.GetDocNumberScope(0, true, 1, db) + QStringLiteral(" And DOCASE<>'4'"),
                       QStringLiteral("Order By RN"), lines, QVariantList(), &ok);
    return ok;
}

// Replaces the stored lines of `doc` (found by `key`) with `lines`.
bool RewriteLines(CKxDatabase* db, CStockDocEngine key, const CStockDocEngineArray& lines)
{
    // Between the delete and the insert the document has no lines, so this must run inside the
    // caller's transaction, and a false result must keep the caller from committing.
    return db->Execute(QStringLiteral("Delete From PCH0") + key.GetDocNumberScope(0, true, 1, db))
           && CStockDocEngine::InsertRecords(db, 0, false, lines);
}

// Rebuilds the directory totals from nothing rather than adjusting them, so they equal the sum of
// the lines passed in; with no lines they become 0.
void SumCosts(CStockDocEngine& header, const CStockDocEngineArray& lines)
{
    header.MY = 0;
    header.TAX = 0;
    for (const CStockDocEngine& l : lines) {
        header.MY += l.MY;
        header.TAX += l.TAX;
    }
}

} // namespace

bool ReadItemCostMethods(CKxDatabase* db, const QStringList& codes, QHash<QString, int>* methods)
{
    // The codes are trimmed on the right, and callers look items up by the same trimmed form.
    QString sql = QStringLiteral("Select rtrim(KNO),rtrim(Ben) From CH");
    if (!codes.isEmpty())
        sql += QStringLiteral(" Where KNO In ") + KxSqlInList(codes, db);
    QStringList lists[2];
    bool ok = true;
    db->QueryStringColumns(sql, QString(), QVariantList(), lists, 2, &ok);
    if (!ok)
        return false;
    // A method text that is blank or not a number converts to 0, the same value the callers use
    // for an item missing from the catalogue.
    for (int i = 0; i < lists[0].size(); ++i)
        methods->insert(lists[0][i], lists[1].value(i).toInt());
    return true;
}

int CostDocument(CStockDocEngine& doc, CKxDatabase* db, bool reload, QString* msg)
{
    // Fills in the database error only when no message is there yet, so a more specific text set
    // earlier survives.
    const auto fail = [&]() {
        if (msg && msg->isEmpty())
            *msg = db->LastError();
        return -1;
    };
    if (!doc.TestDocTypeRule(2, 0))
        return 0;
    QString refusal;
    if (!CStockDocEngine::CheckFlowStepRights(0, doc.YW, doc.F, 4, false, &refusal)) {
        if (msg)
            *msg = refusal;
        return -1;
    }
    // The reload comes before the voucher and void checks so that they judge the stored state;
    // without it the caller answers for `doc` being current.
    if (reload) {
        bool ok = true;
        const int n = doc.LoadRecords(db, 0, true, doc.GetDocNumberScope(0, true, 1, db), QString(), nullptr,
                                      QVariantList(), &ok);
        if (!ok)
            return fail();
        if (n == 0)
            return 0;
    }
    // A document with a cost voucher keeps its amounts, because new ones would no longer agree
    // with what was posted.
    if (!doc.CER0.isEmpty() || doc.DOCASE == 4)
        return 0;
    CKxTransaction tx(db);
    if (!tx.IsActive())
        return fail();
    CStockDocEngineArray lines;
    // Read inside the transaction, so the lines costed here are the ones replaced further down.
    if (!LoadDocLines(db, doc, &lines))
        return fail();
    QStringList codes;
    for (const CStockDocEngine& l : std::as_const(lines))
        codes.append(l.KNO);
    QHash<QString, int> byItem;
    if (!ReadItemCostMethods(db, codes, &byItem))
        return fail();
    // Runs parallel to `lines`, one method for each line by position; several lines of one item
    // repeat its method.
    QList<int> methods;
    for (const CStockDocEngine& l : std::as_const(lines))
        methods.append(byItem.value(l.KNO, 0));
    // Taken before any amount changes: it is passed to the costing as the former state and is the
    // key by which the rows are found when they are stored.
    const CStockDocEngine old = doc;
    QString local;
    // What could not be costed keeps what it had; the run names such documents.
    if (CostDocumentLines(doc, db, lines, methods, false, &old, nullptr, nullptr, &local) == 0 && msg)
        *msg = local;

    CStockDocEngine in;
    CStockDocEngineArray inLines;
    // A transfer-out naming its counterpart in fDH must pass its cost on, so the receiving
    // document is loaded and checked before the first update. Returning 0 here therefore leaves
    // both documents as they were.
    if (IsTransferOut(doc) && !doc.fDH.isEmpty()) {
        in.MakeSourceKey(doc);
        bool ok = true;
        const int n = in.LoadRecords(db, 0, true, in.GetDocNumberScope(0, true, 1, db), QString(), nullptr,
                                     QVariantList(), &ok);
        if (!ok)
            return fail();
        if (n == 0 || !in.CER0.isEmpty())
            return 0;
        if (!LoadDocLines(db, in, &inLines))
            return fail();
    }
    SumCosts(doc, lines);
    doc.OPR[4] = KxContext().GetOperatorCode();
    if (!doc.UpdateRecordByKey(db, 0, true, old) || !RewriteLines(db, old, lines))
        return fail();
    if (!inLines.isEmpty()) {
        // Lines are paired by position, both lists being in RN order. If the counts differ, the
        // surplus receiving lines keep their amounts: with 3 lines sent and 4 received, the fourth
        // is untouched.
        for (int i = 0; i < inLines.size() && i < lines.size(); ++i) {
            inLines[i].MY = lines[i].MY;
            inLines[i].TAX = lines[i].TAX;
        }
        // The key is copied before the totals change, as was done for the outbound document.
        const CStockDocEngine inKey = in;
        SumCosts(in, inLines);
        if (!in.UpdateRecordByKey(db, 0, true, inKey) || !RewriteLines(db, inKey, inLines))
            return fail();
    }
    CKxLogTask(7, 70, QStringLiteral("计算") + DescribePageRecord(doc, doc.HDO) + QStringLiteral("的成本"));
    if (!tx.Commit())
        return fail();
    return 1;
}

namespace {

// One balance's records in document order, together with the reading position reached in them.
struct Page
{
    CStockDocEngineArray records;
    // Remembers how far the page has been summed, so costing the next line goes on from there. It
    // holds only while the records before `next` stay unchanged.
    CStockPageCursor cursor;
};

// Where a document's line stands: its page and its index there.
struct PageLine
{
    // Points into the hash of pages, so no page may be added or removed once these references
    // exist, and a page's records may not be reordered.
    Page* page = nullptr;
    int index = 0;
};

// Rows with an empty YW, such as opening balances, are left out, as are documents with a cost
// voucher. The text is used on both DCH0 and PCH0, so it may name only columns that both have.
const char* const kOutboundWhere = "YW<>'' And F<0 And CER0=''";

// Writes the new costs of `lines` (and of the directory rows in `headers`) through a scratch
// table and one update per table, inside the caller's transaction.
bool StoreCosts(CKxDatabase* db, const CStockDocEngineArray& lines, const CStockDocEngineArray& headers,
                const QSet<QString>& costed)
{
    if (!db->Execute(QStringLiteral("Create Table KxStockCost(F Long,YW CHAR(1),TT CHAR(6),DH CHAR(9),HDO CHAR(14),"
                                    "LNO CHAR(4),FNO CHAR(30),JNO CHAR(4),RN Long,K Long,MY Double,TAX Double)"),
                     QStringLiteral("Create Table KxStockCost(F INT,YW CHAR(1),TT CHAR(6),DH CHAR(9),HDO CHAR(14),"
                                    "LNO CHAR(4),FNO CHAR(30),JNO CHAR(4),RN INT,K INT,MY Numeric(16,2),"
                                    "TAX Numeric(16,2))"))
        || !db->Execute(QStringLiteral("Create Index KxStockCostKey On KxStockCost(TT,DH,RN)")))
        return false;
    // With 12 values a row, a full batch binds 1800 parameters in one statement.
    constexpr int kRowsPerInsert = 150;
    QString sql;
    QVariantList params;
    int rows = 0;
    const auto flush = [&]() {
        // With nothing pending this succeeds without a statement, so the closing call is harmless
        // when the last batch was exactly full.
        if (rows == 0)
            return true;
        const bool ok = db->Execute(QStringLiteral("Insert Into KxStockCost Values ") + sql, QString(), params);
        sql.clear();
        params.clear();
        rows = 0;
        return ok;
    };
    const auto add = [&](const CStockDocEngine& r, int rn, int k) {
        if (rows)
            sql += u',';
        sql += QStringLiteral("(?,?,?,?,?,?,?,?,?,?,?,?)");
        // A negative YW is written as empty text, the form the tables hold it in; otherwise the
        // join on YW would miss the row. Amounts are rounded to 2 decimals here because one form
        // of the scratch table has Double columns that would keep more.
        params << r.F << (r.YW < 0 ? QString() : QString::number(r.YW)) << r.TT << r.DH << r.HDO << r.LNO << r.FNO
               << r.JNO << rn << k << RoundDouble(r.MY, 2) << RoundDouble(r.TAX, 2);
        // Sends a batch as soon as it is full: 320 rows go out as 150 and 150 here and the last 20
        // in the closing flush.
        return ++rows < kRowsPerInsert || flush();
    };
    for (const CStockDocEngine& l : lines) {
        if (!add(l, l.RN, 0))
            return false;
    }
    for (const CStockDocEngine& h : headers) {
        // Directory rows carry RN -1 to tell them from lines. K is 1 only for documents costed in
        // their own right, so a transfer-in gets new totals but keeps its OPR4.
        if (!add(h, -1, costed.contains(DocKey(h)) ? 1 : 0))
            return false;
    }
    if (!flush())
        return false;
    const auto match = [](const char* table, bool line) {
        const QString t = QLatin1String(table);
        return QStringLiteral("C.F=") + t + QStringLiteral(".F And C.YW=") + t + QStringLiteral(".YW And C.TT=") + t
               + QStringLiteral(".TT And C.DH=") + t + QStringLiteral(".DH And C.HDO=") + t
               + QStringLiteral(".HDO And C.LNO=") + t + QStringLiteral(".LNO And C.FNO=") + t
               + QStringLiteral(".FNO And C.JNO=") + t + QStringLiteral(".JNO And C.RN=")
               + (line ? t + QStringLiteral(".RN") : QStringLiteral("-1"));
    };
    const QString p = match("PCH0", true), d = match("DCH0", false);
    // The closing bracket ends the subquery that each use opens, either "(Select C.MY" or
    // "Exists(Select 1".
    const QString pickP = QStringLiteral(" From KxStockCost C Where ") + p + u')';
    const QString pickD = QStringLiteral(" From KxStockCost C Where ") + d + u')';
    // The Exists condition limits the update to rows present in the scratch table; without it,
    // every other row would have its amounts set to null by the empty subquery.
    return db->Execute(QStringLiteral("Update PCH0 Set MY=(Select C.MY") + pickP + QStringLiteral(",TAX=(Select C.TAX")
                       + pickP + QStringLiteral(" Where DOCASE<>'4' And Exists(Select 1") + pickP)
           && db->Execute(QStringLiteral("Update DCH0 Set MY=(Select C.MY") + pickD
                              + QStringLiteral(",TAX=(Select C.TAX") + pickD
                              + QStringLiteral(" Where DOCASE<>'4' And Exists(Select 1") + pickD)
           && db->Execute(QStringLiteral("Update DCH0 Set OPR4=? Where DOCASE<>'4' And Exists(Select 1 From KxStockCost "
                                         "C Where C.K=1 And ")
                              + d + u')',
                          QString(), {KxContext().GetOperatorCode()})
           && db->Execute(QStringLiteral("Drop Table KxStockCost"));
}

} // namespace

int CostOutboundDocumentsFromMonth(CKxDatabase* db, const QString& fromMonth, QString* msg)
{
    QString local;
    // Gives the rest of the function one text to write to, whether or not the caller passed `msg`.
    QString& text = msg ? *msg : local;
    text.clear();
    if (!RequireRight(7, QStringLiteral("70"), &text))
        return -1;
    const auto fail = [&]() {
        if (text.isEmpty())
            text = db->LastError();
        return -1;
    };
    // Documents of the period that already have a cost voucher are left alone; ask first.
    CStockDocEngine loader;
    CStockDocEngineArray vouchered;
    bool ok = true;
    loader.LoadRecords(db, 0, true, QStringLiteral("Where YW<>'' And TT>=? And F<0 And CER0<>'' And DOCASE<>'4'"),
                       QStringLiteral("Order By T,RD,DH"), &vouchered, {fromMonth}, &ok);
    if (!ok)
        return fail();
    if (!vouchered.isEmpty()) {
        QString list;
        for (const CStockDocEngine& d : std::as_const(vouchered))
            list += DescribePageRecord(d, d.HDO) + QStringLiteral("\r\n");
        const QString sentence = FormatDateText(fromMonth, QString()) + QStringLiteral("及其后,一共有")
                                 + QString::number(vouchered.size()) + QStringLiteral("张出库单据已经生成了成本会计凭证。");
        // The full list goes to the caller's text while the question shows only the count; after
        // No or Cancel the list stays there to tell which documents are concerned.
        text = sentence + QStringLiteral("\r\n") + list;
        const int answer = KxMessageBox(sentence + QStringLiteral("建议先删除这些单据的成本会计凭证，然后再执行成本计算，")
                                            + QStringLiteral("你还要继续执行成本计算吗？"),
                                        MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2);
        if (answer != IDYES)
            return -1;
        // Must be emptied, since `fail` adds the database error only to an empty text and would
        // otherwise report this list instead.
        text.clear();
    }

    // A lock the caller already holds is used as it is and left in place; only a lock taken here
    // is released here.
    const bool locked = db->HoldsWriteLock();
    if (!locked && !db->LockExclusiveWrite(QStringLiteral("DCH0"), QStringLiteral("按月计算出库存货成本"))) {
        text = QStringLiteral("不能锁定数据文件，未计算出库成本！");
        return -1;
    }
    const auto unlock = [&]() {
        if (!locked)
            db->UnlockExclusiveWrite();
    };
    CKxTransaction tx(db);
    if (!tx.IsActive()) {
        unlock();
        return fail();
    }
    // The documents: those of every date on which an outbound document of the period waits.
    const QString dates = QStringLiteral("Select T From DCH0 Where ") + QLatin1String(kOutboundWhere)
                          + QStringLiteral(" And TT>=? And DOCASE<>'4'");
    CStockDocEngineArray docs;
    // Whole dates are taken, so a document on such a date is included even if its own TT lies
    // before `fromMonth`. TT compares correctly as text because it has a fixed width: "202312"
    // sorts before "202401". The month is bound once, inside `dates`.
    loader.LoadRecords(db, 0, true,
                       QStringLiteral("Where ") + QLatin1String(kOutboundWhere) + QStringLiteral(" And T In (") + dates + u')',
                       QStringLiteral("Order By T,RD,DH"), &docs, {fromMonth}, &ok);
    if (!ok) {
        unlock();
        return fail();
    }
    if (docs.isEmpty()) {
        unlock();
        text = QStringLiteral("此时段内没有适合条件的出库单据！");
        return 0;
    }
    // Every page those documents stand on, read in one statement; and the transfer-ins.
    CStockDocEngineArray all;
    // Selected by item without a date limit, because a balance needs the item's earlier records
    // too. This also brings in the lines of transfer-ins for these items.
    loader.LoadRecords(db, 0, false,
                       QStringLiteral("Where DOCASE<>'4' And KNO<>'' And KNO In (Select KNO From PCH0 Where ")
                           + QLatin1String(kOutboundWhere) + QStringLiteral(" And T In (") + dates + QStringLiteral("))"),
                       QStringLiteral("Order By T,RD,DH,RN"), &all, {fromMonth}, &ok);
    CStockDocEngineArray ins;
    if (ok)
        loader.LoadRecords(db, 0, true, QStringLiteral("Where (YW='3' Or YW='4') And F>0 And DOCASE<>'4'"), QString(),
                           &ins, QVariantList(), &ok);
    QHash<QString, int> methods;
    if (!ok || !ReadItemCostMethods(db, QStringList(), &methods)) {
        unlock();
        return fail();
    }
    // Splits the rows by balance; appending keeps the order in which they were read.
    QHash<QString, Page> pages;
    pages.reserve(all.size() / 8 + 1);
    for (CStockDocEngine& r : all)
        pages[PageKey(r)].records.append(std::move(r));
    all.clear();
    QHash<QString, QList<PageLine>> linesOf;
    const auto before = [](const CStockDocEngine& a, const CStockDocEngine& b) {
        return a.CompareDocPosition(b, false) < 0;
    };
    // Sorting comes before the references are collected, because they hold index positions that a
    // later sort would make wrong.
    for (Page& page : pages) {
        // Already in order unless the engine sorts texts its own way.
        if (!std::is_sorted(page.records.cbegin(), page.records.cend(), before))
            std::stable_sort(page.records.begin(), page.records.end(), before);
        // Only issues are costed and only transfer-ins follow them.
        for (int i = 0; i < page.records.size(); ++i) {
            const CStockDocEngine& r = page.records[i];
            if (r.F < 0 || r.YW == 3 || r.YW == 4)
                linesOf[DocKey(r)].append(PageLine{&page, i});
        }
    }
    // The pages were visited in hash order, so a document's lines arrive in no useful order. RN
    // order is restored because the pairing with the transfer-in goes by position.
    for (QList<PageLine>& refs : linesOf) {
        std::sort(refs.begin(), refs.end(), [](const PageLine& a, const PageLine& b) {
            return a.page->records[a.index].RN < b.page->records[b.index].RN;
        });
    }
    QHash<QString, int> inIndex;
    for (int i = 0; i < ins.size(); ++i)
        inIndex.insert(DocKey(ins[i]), i);

    // Results are collected here and stored after the loop; until then, later documents find the
    // new costs in the pages, not in the database.
    CStockDocEngineArray changedLines, headers;
    QSet<QString> costed;
    QStringList changedTexts, failedTexts;
    int changedCount = 0;
    for (CStockDocEngine& doc : docs) {
        if (!doc.TestDocTypeRule(2, 0) || doc.DOCASE == 4)
            continue;
        const QString key = DocKey(doc);
        CStockDocEngine* in = nullptr;
        if (IsTransferOut(doc) && !doc.fDH.isEmpty()) {
            CStockDocEngine inKey;
            inKey.MakeSourceKey(doc);
            const auto found = inIndex.constFind(DocKey(inKey));
            // Without a receiving document, or with one that has a cost voucher, the transfer is
            // skipped whole, so its two sides cannot come to differ.
            if (found == inIndex.constEnd() || !ins[*found].CER0.isEmpty())
                continue;
            in = &ins[*found];
        }
        const QList<PageLine> refs = linesOf.value(key);
        // The lines of one page are costed together, pages in the order of their first line.
        QList<Page*> order;
        // Lines standing on pages A, B, A are costed as A, A, B, so each page is read forward in
        // one go.
        for (const PageLine& ref : refs) {
            if (!order.contains(ref.page))
                order.append(ref.page);
        }
        bool stopped = false;
        for (Page* page : std::as_const(order)) {
            for (const PageLine& ref : refs) {
                if (ref.page != page || stopped)
                    continue;
                // A working copy: the costs are picked up below from the page's records, not from
                // this variable.
                CStockDocEngine line = page->records[ref.index];
                QString dropped;
                // A result of 0 ends the costing of this document on all its pages. Its remaining
                // lines keep their former amounts, and the document is still totalled and stored,
                // but named among the failures.
                if (CostOutboundLine(line, methods.value(line.KNO, 0), page->records, nullptr, &dropped, &page->cursor) == 0)
                    stopped = true;
            }
        }
        if (stopped)
            failedTexts.append(DescribePageRecord(doc, doc.HDO));
        CStockDocEngineArray lines;
        for (const PageLine& ref : refs)
            lines.append(ref.page->records[ref.index]);
        SumCosts(doc, lines);
        changedLines.append(lines);
        headers.append(doc);
        costed.insert(key);
        ++changedCount;
        changedTexts.append(DescribePageRecord(doc, doc.HDO));
        // The receiving lines are changed in their pages as well, so issues costed later from that
        // stock use the new amounts.
        if (in) {
            QList<PageLine> inRefs = linesOf.value(DocKey(*in));
            CStockDocEngineArray inLines;
            for (int i = 0; i < inRefs.size(); ++i) {
                Page* page = inRefs[i].page;
                CStockDocEngine& r = page->records[inRefs[i].index];
                if (i < lines.size()) {
                    r.MY = lines[i].MY;
                    r.TAX = lines[i].TAX;
                }
                // A changed record behind the page's cursor: its balance is summed again.
                if (inRefs[i].index < page->cursor.next)
                    page->cursor = CStockPageCursor();
                inLines.append(r);
            }
            SumCosts(*in, inLines);
            changedLines.append(inLines);
            headers.append(*in);
        }
    }
    // One batch for all documents, inside the transaction opened above, so the run is stored as a
    // whole or not at all.
    if (!StoreCosts(db, changedLines, headers, costed)) {
        unlock();
        return fail();
    }
    CKxLogTask(7, 70, QStringLiteral("按月计算出库存货成本：") + FormatDateText(fromMonth, QString()) + QStringLiteral("及其后"));
    if (!tx.Commit()) {
        unlock();
        return fail();
    }
    unlock();
    const QString s = QStringLiteral("一共计算了") + QString::number(docs.size()) + QStringLiteral("张单据的成本，");
    if (changedCount == 0)
        text = s + QStringLiteral("但没有任何一张单据的成本被改变过！");
    else if (changedCount == docs.size())
        text = s + QStringLiteral("所有单据的成本被改变了！");
    else
        text = s + QStringLiteral("但只有以下") + QString::number(changedCount) + QStringLiteral("张单据的成本发生了改变：\r\n")
               + changedTexts.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    // Added after any of the three result texts, since a run can succeed as a whole and still have
    // documents whose costing stopped part way.
    if (!failedTexts.isEmpty())
        text += QStringLiteral("\r\n以下单据的成本未能算出：\r\n") + failedTexts.join(QStringLiteral("\r\n"))
                + QStringLiteral("\r\n");
    return changedCount;
}
