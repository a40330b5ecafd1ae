// Ledger vouchers of reviewed stock documents: the lines of each document line through the
// inventory link kinds 700-716 in twenty fixed positions, equal lines merged over all
// documents, and the saved voucher recorded on the documents inside the voucher's
// transaction.

#include "StockDocEngine.h"

#include "InventoryParams.h"
#include "KxDatabase.h"
#include "KxNumber.h"
#include "KxPrompt.h"
#include "KxRecordset.h"
#include "KxRights.h"
#include "KxSqlText.h"
#include "KxText.h"
#include "KxTransaction.h"
#include "OperatingEnvironment.h"
#include "ToZwLink.h"
#include "VoucherBook.h"
#include "VoucherRows.h"

#include <QHash>

#include <cmath>

namespace {

// Valid positions are 0 to 19. ComposePositions puts debits in 0-9 and credits in 10-19, except
// for YW 7, which has a credit at 1 and a debit at 11. Any position added beyond 19 needs a larger
// value here.
constexpr int kVoucherPositions = 20;
constexpr double kVoucherZero = 0.0000001;
// Documents per statement: their conditions are joined by "Or".
constexpr int kVoucherDocsPerRead = 100;

QString VText(const char* text) { return QString::fromUtf8(text); }

// The constant 0 lets int functions return the refusal in one statement; bool functions compare it
// with 0 to get false. A null message is allowed and drops the text.
int VoucherFail(QString* message, const QString& text)
{
    if (message)
        *message = text;
    return 0;
}

// What one run of lookups shares: each kind's links read once per unit, the tax-rate codes of
// the items, the two parameters, and the texts of the missing links whose line was dropped.
struct VoucherRun
{
    CToZwLinkRun links;
    QHash<QString, QString> taxCodes;
    bool generalTaxpayer = false;
    bool outputTaxPerDocument = false;
    QStringList missing;
};

QList<CToZwLinkSet> AllLinkSets(CKxDatabase* db)
{
    QList<CToZwLinkSet> sets;
    // Both ends are included, which gives seventeen sets. A kind used in ComposePositions must lie
    // in this range to have its set in the run.
    for (int kind = 700; kind <= 716; ++kind)
        sets.append(CStockDocEngine::BuildLinkSet(kind, db));
    return sets;
}

// The code of the tax-rate row of each item's sales tax rate (the first by code when several
// carry it). FALSE when the tables could not be read; a book without them has no codes.
bool LoadTaxCodes(CKxDatabase* db, QHash<QString, QString>* codes, QString* message)
{
    codes->clear();
    bool ok = true;
    const bool items = db->TableExists(QStringLiteral("CH"), &ok);
    // The second check is skipped when the first one failed, so it cannot overwrite that failure
    // in ok.
    const bool rates = ok && db->TableExists(QStringLiteral("ChTaxRate"), &ok);
    if (!ok)
        return VoucherFail(message, db->LastError()) != 0;
    // Success with an empty map: every later lookup of a rate code then gives an empty key, and
    // the links are searched without a tax rate.
    if (!items || !rates)
        return true;
    CKxRecordset rs(0, 0, 2, db);
    // Rates are compared with a tolerance because equal rates held as floating point may differ in
    // their last digits. The order by item and then code is what makes the first row of an item
    // the one with its lowest code.
    if (!rs.Open(QStringLiteral("Select rtrim(C.KNO),rtrim(T.KNO) From CH C,ChTaxRate T "
                                "Where abs(T.R-C.TaxsRate)<.0000001 Order By 1,2")))
        return VoucherFail(message, db->LastError()) != 0;
    // Only the first row of an item is kept: with rows (A,01) and (A,02), A maps to 01.
    for (; !rs.IsEOF(); rs.MoveNext())
        if (!codes->contains(rs.GetString(0)))
            codes->insert(rs.GetString(0), rs.GetString(1));
    return true;
}

// Must succeed before any line is composed, since the two parameters decide how tax is split off
// and the map supplies the rate keys. Using one run for several documents reuses the links already
// read and gathers their missing texts together.
bool StartRun(CKxDatabase* db, VoucherRun* run, QString* message)
{
    run->links = CToZwLinkRun(AllLinkSets(db));
    run->generalTaxpayer = GetInventoryParamInt(0, db) == 1;
    run->outputTaxPerDocument = GetInventoryParamInt(11, db) == 1;
    run->missing.clear();
    return LoadTaxCodes(db, &run->taxCodes, message);
}

// Fills one position; FALSE only when the link is missing and `required`. A missing link that
// is not required leaves the position empty and, when its amount is not nil, its text in the run.
bool PutVoucherLine(CKxDatabase* db, VoucherRun& run, const CStockDocEngine& r, QList<CVoucherLine>& positions, int position,
         int kind, const QString& unit, std::initializer_list<QString> keys, int direction, double amount,
         bool required, QString* message)
{
    // Room for four keys at most, so no call may pass more. Keys not given stay empty strings.
    // Their order matters: kind 702 takes the rate last, while 701 and 704 take it before CHZ.
    QString codes[4];
    int i = 0;
    for (const QString& k : keys)
        codes[i++] = k;
    CVoucherLine line;
    QString text;
    if (run.links.For(db, kind, unit).LookupAccount(db, &text, &line, 2, unit, codes) == 0) {
        if (required) {
            VoucherFail(message, text);
            return false;
        }
        // The same missing link met on many lines is reported once. A nil amount is not reported,
        // because leaving it out cannot upset the balance.
        if (std::fabs(amount) > kVoucherZero && !run.missing.contains(text))
            run.missing.append(text);
        // The position keeps its default line with an empty KNO, which is how AppendDocumentLines
        // recognises it as unused.
        return true;
    }
    line.MRY = r.MRY;
    line.F = direction;
    // Each amount is rounded to cents on its own, which is the precision IsBalanced later compares
    // in. A line whose link is found is placed even when its amount is nil.
    line.MY = RoundDouble(amount, 2);
    positions[position] = line;
    return true;
}

// Turns one record into its twenty positions. F <= 0 selects the outgoing cases and F > 0 the
// incoming ones, then YW picks the accounts. Only the outgoing YW 0 looks at the step: 7 gives the
// cost lines, 8 the revenue lines and 9 both. The other cases give the same lines for any step,
// and an unknown YW leaves all positions empty and still succeeds.
int ComposePositions(CKxDatabase* db, VoucherRun& run, const CStockDocEngine& r, int step, QList<CVoucherLine>* out,
            QString* message)
{
    QList<CVoucherLine>& p = *out;
    p = QList<CVoucherLine>(kVoucherPositions);
    // With MY 113 and TAX 13, a general taxpayer has a cost of 100 and the tax gets its own line
    // on receipt; otherwise the cost is the full 113 and there is no tax line.
    const double cost = run.generalTaxpayer ? r.MY - r.TAX : r.MY;
    // When output tax is posted per document it is taken out here and credited at position 13. MYS
    // 226 with TAXS 26 gives 200 at position 10 and 26 at 13, together the 226 debited at
    // positions 1 and 2.
    const double revenue = run.outputTaxPerDocument ? r.MYS - r.TAXS : r.MYS;
    const QString rate = r.KNO.isEmpty() ? QString() : run.taxCodes.value(r.KNO);
    const QString& u = r.HDO;
    const bool revenueStep = step == 8 || step == 9, costStep = step == 7 || step == 9;
    const bool sameUnit = r.HDO == r.FDO;
    // Binds what stays the same for the record. Calls are chained with &&, so the first missing
    // required link stops the rest and its text remains in message.
    auto put = [&](int position, int kind, std::initializer_list<QString> keys, int direction, double amount,
                   bool required, const QString& unit) {
        return PutVoucherLine(db, run, r, p, position, kind, unit, keys, direction, amount, required, message);
    };
    bool ok = true;
    if (r.F <= 0) {
        switch (r.YW) {
        case 0:
            if (revenueStep) {
                // WLK is the part of MYS debited through JNO, and FNO takes the remainder: MYS 226
                // with WLK 50 gives 50 at position 2 and 176 at position 1. An empty code gives no
                // line and no missing-link text.
                if (!r.JNO.isEmpty())
                    ok = ok && put(2, 707, {r.JNO}, 1, r.WLK, false, u);
                if (!r.FNO.isEmpty())
                    ok = ok && put(1, 706, {r.FNO}, 1, r.MYS - r.WLK, false, u);
                ok = ok && put(10, 702, {r.FNO2, r.CHD, r.CHZ, rate}, -1, revenue, false, u);
                if (run.outputTaxPerDocument)
                    ok = ok && put(13, 704, {r.FNO2, r.CHD, rate, r.CHZ}, -1, r.TAXS, false, u);
            }
            if (costStep) {
                ok = ok && put(4, 703, {r.FNO2, r.CHD, r.CHZ, rate}, 1, cost, false, u);
                // The stock account is required, so a missing link here fails the whole
                // composition, while the cost account at position 4 may be left out and noted in
                // the run.
                ok = ok && put(14, 700, {r.LNO, r.CHD, r.CHZ}, -1, cost, true, u);
            }
            break;
        case 1:
            ok = put(9, 715, {r.FNO}, 1, cost, false, u) && put(14, 700, {r.LNO, r.CHD, r.CHZ}, -1, cost, true, u);
            break;
        case 2:
            // The debit is MYS, the stock leaves at cost, and position 15 takes the difference:
            // MYS 120 and cost 100 give 120 against 100 and 20. When MYS is below cost the
            // difference is a negative credit, which keeps the sum right.
            ok = put(5, 708, {r.FNO, r.CHD, r.CHZ}, 1, r.MYS, false, u)
                 && put(14, 700, {r.LNO, r.CHD, r.CHZ}, -1, cost, true, u)
                 && put(15, 709, {r.FNO, r.CHD, r.CHZ}, -1, r.MYS - cost, false, u);
            break;
        case 3:
        case 4: {
            const double debit = r.YW == 3 ? cost : r.MYS;
            // Within one unit the receiving stock account is debited directly, with FNO in the
            // place LNO has on the credit side. Between units the debit goes through kind 712
            // instead, as the other unit's stock is posted by its own transfer-in.
            if (sameUnit)
                ok = put(0, 700, {r.FNO, r.CHD, r.CHZ}, 1, debit, true, r.FDO);
            else
                ok = put(8, 712, {r.LNO, r.FDO, r.FNO}, 1, debit, false, u);
            ok = ok && put(14, 700, {r.LNO, r.CHD, r.CHZ}, -1, cost, true, u);
            // Between units YW 4 debits MYS but releases stock at cost, so the difference is
            // credited here. YW 3 debits cost and has no difference.
            if (r.YW == 4 && !sameUnit)
                ok = ok && put(18, 713, {r.LNO, r.FDO, r.FNO}, -1, r.MYS - cost, false, u);
            break;
        }
        case 5:
            ok = put(6, 710, {r.FNO2, r.FNO}, 1, r.MY, false, u) && put(14, 700, {r.LNO, r.CHD, r.CHZ}, -1, r.MY, true, u);
            break;
        case 7:
            ok = put(2, 707, {r.JNO}, 1, r.WLK, false, u) && put(1, 706, {r.FNO}, -1, r.WLK, false, u);
            break;
        default:
            break;
        }
    } else {
        switch (r.YW) {
        case 0:
            // Cost and tax on the debit side meet WLK and the remainder of MY on the credit side.
            // For a general taxpayer with MY 113, TAX 13 and WLK 30, that is 100 and 13 against 30
            // and 83.
            ok = put(0, 700, {r.LNO, r.CHD, r.CHZ}, 1, cost, true, u);
            if (run.generalTaxpayer)
                ok = ok && put(3, 701, {r.LNO, r.CHD, rate, r.CHZ}, 1, r.TAX, false, u);
            if (!r.JNO.isEmpty())
                ok = ok && put(12, 707, {r.JNO}, -1, r.WLK, false, u);
            if (!r.FNO.isEmpty())
                ok = ok && put(11, 705, {r.FNO}, -1, r.MY - r.WLK, false, u);
            break;
        case 1:
        case 5:
            // The stock link is required for YW 5 only; for YW 1 a missing one is noted in the run
            // and its position stays empty.
            ok = put(0, 700, {r.LNO, r.CHD, r.CHZ}, 1, cost, r.YW == 5, u) && put(19, 716, {r.FNO}, -1, cost, false, u);
            break;
        case 3:
        case 4:
            // Within one unit the transfer-out carries both sides.
            if (!sameUnit)
                ok = put(0, 700, {r.LNO, r.CHD, r.CHZ}, 1, cost, true, u)
                     && put(17, 711, {r.LNO, r.FDO, r.FNO}, -1, cost, false, u);
            break;
        case 6:
            // The sign of MY chooses the sides and the amounts are posted without sign: a cost of
            // -50 becomes a credit of 50 to stock at 14 and a debit of 50 at 7. The tolerance
            // keeps a tiny negative rounding remainder on the gain side.
            if (r.MY >= -kVoucherZero)
                ok = put(0, 700, {r.LNO, r.CHD, r.CHZ}, 1, std::fabs(cost), true, u)
                     && put(16, 714, {r.LNO, r.CHD, r.CHZ}, -1, std::fabs(cost), false, u);
            else
                ok = put(14, 700, {r.LNO, r.CHD, r.CHZ}, -1, std::fabs(cost), true, u)
                     && put(7, 714, {r.LNO, r.CHD, r.CHZ}, 1, std::fabs(cost), false, u);
            break;
        case 7:
            ok = put(11, 705, {r.FNO}, 1, r.WLK, false, u) && put(12, 707, {r.JNO}, -1, r.WLK, false, u);
            break;
        default:
            break;
        }
    }
    return ok ? 1 : 0;
}

// The records of one document, its line rows in line order (a receipt or payment is its own
// row, or its rows when it has several).
int AppendDocumentLines(CKxDatabase* db, VoucherRun& run, int step, const CStockDocEngineArray& records,
                        QList<CVoucherLine>* lines, QString* message)
{
    for (const CStockDocEngine& r : records) {
        QList<CVoucherLine> positions;
        if (!ComposePositions(db, run, r, step, &positions, message))
            return 0;
        for (const CVoucherLine& l : std::as_const(positions))
            if (!l.KNO.isEmpty())
                lines->append(l);
    }
    // Merging runs over the whole list, including lines already there from earlier calls. That is
    // how equal lines of different documents come together when GenerateVoucherLines passes one
    // list for all of them.
    MergeDuplicateVoucherLines(*lines);
    return 1;
}

// The condition of several documents' keys joined by "Or".
QString KeysCondition(CKxDatabase* db, const QList<CStockDocEngine>& docs, qsizetype from, qsizetype count)
{
    QStringList parts;
    // The last batch may be shorter than count. An empty batch would give empty parentheses and
    // invalid SQL, so callers ask only for a start below the size of the list.
    for (qsizetype i = from; i < from + count && i < docs.size(); ++i) {
        CStockDocEngine key(docs[i]);
        parts.append(u'(' + key.GetDocNumberScope(0, true, 0, db) + u')');
    }
    // The parentheses around the joined keys are needed: And binds tighter than Or, so without
    // them the DOCASE filter would apply to the first key only.
    return QStringLiteral(" Where DOCASE<>'4' And (") + parts.join(QStringLiteral(" Or ")) + u')';
}

// For each key the stored rows of the table (directory rows or lines in line order) of that
// document, in a few statements; FALSE when they could not be read.
bool LoadKeyed(CKxDatabase* db, bool directory, const QList<CStockDocEngine>& keys,
               QList<CStockDocEngineArray>* perKey)
{
    // The result has one entry per key at the same index, empty when nothing was found. No keys
    // means no statement and success.
    perKey->clear();
    perKey->resize(keys.size());
    // 250 keys take three statements, starting at 0, 100 and 200.
    for (qsizetype at = 0; at < keys.size(); at += kVoucherDocsPerRead) {
        CStockDocEngine reader;
        CStockDocEngineArray rows;
        bool ok = true;
        reader.LoadRecords(db, 0, directory, KeysCondition(db, keys, at, kVoucherDocsPerRead),
                           QStringLiteral("Order By RN"), &rows, QVariantList(), &ok);
        if (!ok)
            return false;
        // One statement returns rows of many documents mixed by RN, so each row is handed to its
        // key within the same batch, and RN order survives inside each document. A row goes to the
        // first matching key only, so the keys of a batch have to be distinct.
        for (const CStockDocEngine& row : std::as_const(rows))
            for (qsizetype i = at; i < at + kVoucherDocsPerRead && i < keys.size(); ++i)
                if (row.HDO == keys[i].HDO && keys[i].IsSameDocument(row, 0)) {
                    (*perKey)[i].append(row);
                    break;
                }
    }
    return true;
}

bool IsTransferWithinUnit(const CStockDocEngine& doc) { return (doc.YW == 3 || doc.YW == 4) && doc.HDO == doc.FDO; }

// A document to post: its stored header, its lines, and for a transfer-out within one unit
// its transfer-in (the key alone while it is not found).
struct VoucherDoc
{
    CStockDocEngine doc;
    CStockDocEngineArray lines;
    CStockDocEngine partner;
    bool partnerFound = false;
};

// The documents of the keys as stored (voided ones count as gone), with their lines when
// `withLines`; the first refusal in `message`.
int LoadVoucherDocuments(CKxDatabase* db, int kind, int sign, const QStringList& keyTexts, bool withLines,
                         QList<VoucherDoc>* docs, QString* message)
{
    QList<CStockDocEngine> keys;
    for (const QString& text : keyTexts) {
        CStockDocEngine key;
        key.SetKeyFromKeyText(0, kind, sign, text);
        keys.append(key);
    }
    QList<CStockDocEngineArray> heads;
    // Receipts and payments are rows of the line table only.
    if (!LoadKeyed(db, kind != 7, keys, &heads))
        return VoucherFail(message, db->LastError());
    docs->clear();
    QList<CStockDocEngine> partnerKeys;
    QList<qsizetype> partnerOf;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        // One document that is not found refuses the whole request. It also ensures that each key
        // adds exactly one entry, so docs and keys share their indexes below.
        if (heads[i].isEmpty())
            return VoucherFail(message, FormatString(VText("%s不存在！"), keys[i].DescribeDoc(0)));
        VoucherDoc d;
        d.doc = heads[i].first();
        // The partner key is kept in the document before it is looked up, so that a refusal can
        // still name the transfer-in when it is not found.
        if (IsTransferWithinUnit(d.doc) && d.doc.F < 0 && !d.doc.fDH.isEmpty()) {
            d.partner.MakeSourceKey(d.doc);
            partnerKeys.append(d.partner);
            // Only some documents have a partner, so this maps the position in partnerKeys back to
            // the document's index.
            partnerOf.append(i);
        }
        docs->append(d);
    }
    QList<CStockDocEngineArray> found;
    if (!LoadKeyed(db, true, partnerKeys, &found))
        return VoucherFail(message, db->LastError());
    for (qsizetype j = 0; j < partnerKeys.size(); ++j)
        if (!found[j].isEmpty()) {
            (*docs)[partnerOf[j]].partner = found[j].first();
            (*docs)[partnerOf[j]].partnerFound = true;
        }
    // For kind 7 the rows already read are the lines as well, so they are handed over whatever
    // withLines says.
    if (kind == 7) {
        for (qsizetype i = 0; i < keys.size(); ++i)
            (*docs)[i].lines = heads[i];
        return 1;
    }
    if (!withLines)
        return 1;
    QList<CStockDocEngineArray> lines;
    if (!LoadKeyed(db, false, keys, &lines))
        return VoucherFail(message, db->LastError());
    for (qsizetype i = 0; i < keys.size(); ++i)
        (*docs)[i].lines = lines[i];
    return 1;
}

// The refusals of one document before its voucher is made or recorded.
int CheckVoucherDocument(int step, const VoucherDoc& d, QString* message)
{
    const CStockDocEngine& doc = d.doc;
    const QString label = doc.DescribeDoc(0);
    if (doc.OPR[6].isEmpty())
        return VoucherFail(message, FormatString(VText("%s还未复核！"), label));
    // Step 9 makes both vouchers at once, so it is refused when either exists. A document with
    // only its cost voucher can still pass this check for step 8.
    if ((step == 7 || step == 9) && !doc.OPR[7].isEmpty())
        return VoucherFail(message, FormatString(VText("%s已生成了成本凭证！"), label));
    if ((step == 8 || step == 9) && !doc.OPR[8].isEmpty())
        return VoucherFail(message, FormatString(VText("%s已生成了收入凭证！"), label));
    QString year;
    if (!CanEditYearData(doc.TT.left(4), &year))
        return VoucherFail(message, year);
    // One voucher, made from the transfer-out, covers both documents. The transfer-in is therefore
    // refused on its own, and the transfer-out needs a partner that exists and is reviewed too.
    if (IsTransferWithinUnit(doc)) {
        if (doc.F > 0)
            return VoucherFail(message,
                        FormatString(VText("%s：同单位调入单不能单独生成记账凭证，在它对应的调出单生成时生成！"), label));
        if (doc.fDH.isEmpty())
            return VoucherFail(message, FormatString(VText("%s：对方仓库还未作入库处理！"), label));
        const QString other = d.partner.DescribeDoc(0);
        if (!d.partnerFound)
            return VoucherFail(message, FormatString(VText("%s，对方仓库作入库单据%s不存在！"), label, other));
        if (d.partner.OPR[6].isEmpty())
            return VoucherFail(message, FormatString(VText("%s，对方仓库作入库单据%s还未复核！"), label, other));
    }
    return 1;
}

// The step's marks on the documents of `targets`, a few statements per table.
bool WriteMarks(CKxDatabase* db, int step, bool directory, const QList<CStockDocEngine>& targets,
                const CVoucherHeader& header)
{
    QString set;
    QVariantList values;
    // Steps 7 and 9 fill the first set of marks, 8 and 9 the second. The values must be appended
    // in the order of the question marks; step 9 has six. Another step would leave the Set clause
    // empty, so callers check the range first.
    if (step == 7 || step == 9) {
        set += QStringLiteral("TT0=?,CER0=?,OPR7=?");
        values << header.TT << header.CER << header.OPP;
    }
    if (step == 9)
        set += u',';
    if (step == 8 || step == 9) {
        set += QStringLiteral("TT1=?,CER1=?,OPR8=?");
        values << header.TT << header.CER << header.OPP;
    }
    for (qsizetype at = 0; at < targets.size(); at += kVoucherDocsPerRead)
        if (!db->Execute(QStringLiteral("Update ") + GetStockDocTableName(0, directory) + QStringLiteral(" Set ") + set
                             + KeysCondition(db, targets, at, kVoucherDocsPerRead),
                         QString(), values, 128, true))
            return false;
    return true;
}

// A balanced voucher: debits and credits equal in cents.
bool IsBalanced(const QList<CVoucherLine>& lines)
{
    qint64 cents = 0;
    for (const CVoucherLine& l : lines)
        cents += (l.F >= 0 ? 1 : -1) * qint64(std::llround(l.MY * 100));
    // Whole cents are summed because adding doubles can leave a small remainder that is not zero.
    // Rounding matters as well: 0.29 * 100 is slightly below 29 as a double, and cutting it off
    // would give 28.
    return cents == 0;
}

} // namespace

int CStockDocEngine::LookupLinkedAccount(CKxDatabase* db, QString* message, CVoucherLine* line, int kind,
                                         const QString& unit, const QString& key0, const QString& key1,
                                         const QString& key2, const QString& key3)
{
    // Builds the set of the one kind for this single lookup, without the caching of a run; use a
    // VoucherRun when many lines are looked up.
    CToZwLinkSet set = BuildLinkSet(kind, db);
    const QString codes[4] = {key0, key1, key2, key3};
    return set.LookupAccount(db, message, line, 2, unit, codes) > 0 ? 1 : 0;
}

int CStockDocEngine::ComposeVoucherLines(CKxDatabase* db, int step, QList<CVoucherLine>* positions, QString* message)
{
    VoucherRun run;
    if (!StartRun(db, &run, message))
        return 0;
    if (message)
        message->clear();
    const int result = ComposePositions(db, run, *this, step, positions, message);
    // A missing link that is not required does not fail the call: the result stays 1 and message
    // holds the text of the last one. A caller therefore has to look at message on success too.
    // All twenty positions are returned, the empty ones included.
    if (result && message && !run.missing.isEmpty())
        *message = run.missing.last();
    return result;
}

// Appends to lines without clearing them and merges with what is already there. It does not check
// review state or existing vouchers, as GenerateVoucherLines does.
int CStockDocEngine::BuildDocumentVoucherLines(CKxDatabase* db, int step, QList<CVoucherLine>* lines, QString* message)
{
    VoucherRun run;
    if (!StartRun(db, &run, message))
        return 0;
    CStockDocEngineArray records;
    if (LoadDocumentLines(db, 0, &records) < 0)
        return VoucherFail(message, db->LastError());
    return AppendDocumentLines(db, run, step, records, lines, message);
}

int CStockDocEngine::GenerateVoucherLines(CKxDatabase* db, int step, int kind, int sign, const QStringList& keys,
                                          QList<CVoucherLine>* lines, QString* message)
{
    if (message)
        message->clear();
    lines->clear();
    if (keys.isEmpty())
        return 1;
    if (step < 7 || step > 9)
        return 0;
    if (!CheckFlowStepRights(0, kind, sign, step, false, message))
        return 0;
    QList<VoucherDoc> docs;
    if (!LoadVoucherDocuments(db, kind, sign, keys, true, &docs, message))
        return 0;
    VoucherRun run;
    if (!StartRun(db, &run, message))
        return 0;
    // Each document is checked before its lines are added, and a later refusal leaves the lines of
    // earlier documents in the list, so lines may be used only when the result is 1.
    for (const VoucherDoc& d : std::as_const(docs)) {
        if (!CheckVoucherDocument(step, d, message))
            return 0;
        if (!AppendDocumentLines(db, run, step, d.lines, lines, message))
            return 0;
    }
    // A line left out for want of its link would make a voucher that does not balance.
    if (!run.missing.isEmpty() && !IsBalanced(*lines))
        return VoucherFail(message, run.missing.join(u'\n'));
    return 1;
}

int CStockDocEngine::MarkDocumentsVouchered(CKxDatabase* db, int step, int kind, int sign, const QStringList& keys,
                                            CVoucherHeader header, QString* message)
{
    if (message)
        message->clear();
    if (step < 7 || step > 9)
        return 0;
    if (!CheckFlowStepRights(0, kind, sign, step, false, message))
        return 0;
    CKxTransaction tx(db);
    if (!tx.IsActive())
        return VoucherFail(message, db->LastError());
    // Read in the voucher's transaction: what another machine did meanwhile counts.
    QList<VoucherDoc> docs;
    // The same checks as in GenerateVoucherLines run again on freshly read headers, since a mark
    // or a review may have changed since the lines were made. Lines are not needed for marking.
    if (!LoadVoucherDocuments(db, kind, sign, keys, false, &docs, message))
        return 0;
    QList<CStockDocEngine> targets;
    for (const VoucherDoc& d : std::as_const(docs)) {
        if (!CheckVoucherDocument(step, d, message))
            return 0;
        // Both documents of a transfer within one unit are marked, because the single voucher
        // covers both and the transfer-in can never get its own.
        targets.append(d.doc);
        if (IsTransferWithinUnit(d.doc))
            targets.append(d.partner);
    }
    if ((kind != 7 && !WriteMarks(db, step, true, targets, header)) || !WriteMarks(db, step, false, targets, header))
        return VoucherFail(message, db->LastError());
    if (!tx.Commit())
        return VoucherFail(message, db->LastError());
    return 1;
}

// Works on every marked document in the database, not on this object's document. The order is
// fixed: find and check the vouchers through the marks, delete them, then clear the marks;
// clearing first would leave nothing to find them by.
int CStockDocEngine::UnlinkFromLedger(CKxDatabase* db)
{
    const auto refuse = [](const QString& text) {
        KxError(text);
        return 0;
    };
    CKxTransaction tx(db);
    if (!tx.IsActive())
        return 0;
    bool ok = true;
    // The vouchers first, while the marks still name them: a voucher of the ledger is the one
    // of the document's unit (or a public one) with the marked period and number.
    const QString docTables[2] = {GetStockDocTableName(0, true), GetStockDocTableName(0, false)};
    // Builds four conditions joined by Or, one for each document table and each pair of marks, for
    // the ledger table named by v. The test for a non-empty number keeps unmarked documents from
    // matching.
    const auto marked = [&docTables](const QString& v) {
        QStringList conditions;
        for (const QString& t : docTables)
            for (const auto& [period, number] : {std::pair{"TT0", "CER0"}, std::pair{"TT1", "CER1"}})
                conditions.append(QStringLiteral("Exists(Select 1 From ") + t + QStringLiteral(" S Where S.")
                                  + QLatin1String(number) + QStringLiteral("<>'' And S.") + QLatin1String(period)
                                  + u'=' + v + QStringLiteral(".TT And S.") + QLatin1String(number) + u'=' + v
                                  + QStringLiteral(".CER And (") + v + QStringLiteral(".HDO=S.HDO Or ") + v
                                  + QStringLiteral(".HDO=''))"));
        return conditions.join(QStringLiteral(" Or "));
    };
    QStringList present;
    for (const char* name : {"CWDIR1", "CWBOOK1", "CWBOOKC"}) {
        const QString v = QLatin1String(name);
        const bool exists = db->TableExists(v, &ok);
        if (!ok)
            return 0;
        if (exists)
            present.append(v);
    }
    // The vouchers go only where the ledger would delete them itself: with its deletion right,
    // none reviewed and none in a closed month.
    if (present.contains(QStringLiteral("CWDIR1"))) {
        QStringList found[3];
        const int n = db->QueryStringColumns(QStringLiteral("Select rtrim(TT),rtrim(CER),rtrim(OPN) From CWDIR1 Where ")
                                                 + marked(QStringLiteral("CWDIR1")) + QStringLiteral(" Order By TT,CER"),
                                             QString(), QVariantList(), found, 3, &ok);
        if (!ok)
            return 0;
        QString reason;
        // The right is asked for only when there are vouchers to delete, so a database without any
        // can be unlinked without it.
        if (n > 0 && !RequireRight(1, QStringLiteral("12"), &reason))
            return refuse(reason);
        const auto named = [&found](int i, const char* text) {
            return QStringLiteral("凭证：") + found[0][i] + u'_' + found[1][i] + u'\n' + QString::fromUtf8(text);
        };
        for (int i = 0; i < n; ++i)
            if (!found[2][i].isEmpty())
                return refuse(named(i, "已经被复核，不能删除！"));
        const QString year = QString::number(GetAppEnvironment().m_nPY);
        int closed = -1;
        for (int i = 0; i < n; ++i) {
            // MM is compared only with vouchers of the current year, and it is read at most once,
            // when the first of them is met; -1 means not read yet.
            if (found[0][i].left(4) != year)
                continue;
            if (closed < 0) {
                closed = db->QueryInt(QStringLiteral("Select MM From SysTab"), QString(), QVariantList(), &ok);
                if (!ok)
                    return refuse(db->LastError().isEmpty() ? QStringLiteral("读取月结标志失败！") : db->LastError());
            }
            // Characters five and six of TT are the month: 20240315 gives 3, which is refused when
            // MM is 3 or more.
            if (TextToInt(found[0][i].mid(4, 2)) <= closed)
                return refuse(named(i, "本月已作月结！"));
        }
    }
    // The condition depends only on the documents' marks and the row's own columns, so deleting
    // from one ledger table does not change what is found in the next.
    for (const QString& v : std::as_const(present))
        if (!db->Execute(QStringLiteral("Delete From ") + v + QStringLiteral(" Where ") + marked(v)))
            return 0;
    for (const QString& t : docTables)
        if (!db->Execute(QStringLiteral("Update ") + t
                         + QStringLiteral(" Set TT0='',CER0='',OPR7='',TT1='',CER1='',OPR8=''")
                         + QStringLiteral(" Where CER0<>'' Or CER1<>''")))
            return 0;
    return tx.Commit() ? 1 : 0;
}
