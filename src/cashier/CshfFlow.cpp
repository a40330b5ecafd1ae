// The cash-flow rows of vouchers: which item each non-cash line of a receipt or payment voucher
// belongs to, for one voucher, for chosen vouchers, and for the whole book (CWBOOKC).

#include "Cshf.h"

#include "CwPrj.h"
#include "KxDatabase.h"
#include "KxLogTask.h"
#include "KxPrompt.h"
#include "KxRecordset.h"
#include "KxTransaction.h"
#include "KxUnitServices.h"
#include "VoucherRows.h"

#include <QHash>
#include <QSet>

#include <cmath>

namespace {

QString LineMessage(const CVoucherLine& line)
{
    QStringList aux;
    for (const QString& k : line.K)
        aux.append(k);
    return QStringLiteral("凭证中的科目：") + CCwPrj::MakeAccountText(line.KNO, aux) + QStringLiteral("的")
           + (line.F == 1 ? QStringLiteral("借") : QStringLiteral("贷")) + QStringLiteral("方\n")
           + QStringLiteral("没有被设置成现金流量项目，") + QStringLiteral("或者此科目不能在收款、付款凭证中使用。");
}

// 1 both sets filled, 0 one is empty (the message says which), -1 the links could not be read.
int ReadLinkSets(CKxDatabase* db, QList<CVoucherLine> sets[2], QString* message)
{
    QList<CVoucherLine> links;
    if (CCshf::LoadItemLinks(db, QString(), QString(), links) < 0) {
        *message = db->LastError();
        return -1;
    }
    // Links outside both branches are dropped here, so the tests below can find a set empty
    // although links were read.
    SplitLinksByBranch(links, sets);
    if (sets[0].isEmpty()) {
        *message = QStringLiteral("没有设置现金和现金等价物对应的会计科目！");
        return 0;
    }
    if (sets[1].isEmpty()) {
        *message = QStringLiteral("没有设置现金流量项目对应的会计科目！");
        return 0;
    }
    return 1;
}

// A null `message` selects interactive use: the text is shown at once instead of being handed
// back.
void Report(const QString& text, QString* message)
{
    if (message)
        *message = text;
    else
        KxError(text);
}

// Appends a voucher to the list of those that failed.
void AddFailed(QString& list, int& count, const CVoucherHeader& h)
{
    // Three vouchers go on a line: counts 0, 3 and 6 start a new line, the others follow a tab.
    // The list therefore begins with a line break and can be appended straight to a heading.
    list += (count % 3 == 0) ? QStringLiteral("\n") : QStringLiteral("\t");
    if (!h.HDO.isEmpty())
        list += u'(' + h.HDO + u')';
    list += h.TT + u'_' + h.CER;
    ++count;
}

// The voucher lines of book 1 (no year-begin or carry-over rows), read in
// one ordered query and handed over voucher by voucher. FALSE when the query failed.
struct BookVoucher
{
    CVoucherHeader header;
    QList<CVoucherLine> lines;
};

// `wanted` (optional) tells from a voucher's unit, period and number whether its lines are
// wanted at all; the others are passed over unread.
bool ReadBookVouchers(CKxDatabase* db, const std::function<bool(BookVoucher&)>& take,
                      const std::function<bool(const QString&, const QString&, const QString&)>& wanted = nullptr)
{
    // The recordset is declared with 1 integer, 3 double and 16 string columns, and each type is
    // indexed from 0 on its own. In the query F is integer 0, MY to WB are doubles 0 to 2, and HDO
    // is string 0. A column added to the query shifts the later indexes of its type.
    CKxRecordset rs(1, 3, 16, db);
    // Voucher lines carry their header's columns, and the maker in OPNO.
    const QString sql = QStringLiteral(
        "Select F,MY,NU,WB,rtrim(HDO),rtrim(T),rtrim(TT),rtrim(CER),rtrim(DH),rtrim(MRY),rtrim(KNO),rtrim(K0),"
        "rtrim(K1),rtrim(K2),rtrim(K3),rtrim(K4),rtrim(OPNO),rtrim(MK),rtrim(LY),rtrim(bz) "
        "From CWBOOK1 Where jc='0' And ye='1' Order By HDO,TT,CER,RN");
    if (!rs.Open(sql))
        return false;
    BookVoucher current;
    // `open` says that `current` holds a voucher already begun, `skipping` that its lines are not
    // wanted.
    bool open = false;
    bool skipping = false;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        const QString& hdo = rs.GetString(0);
        const QString& tt = rs.GetString(2);
        const QString& cer = rs.GetString(3);
        // A voucher ends where HDO, TT or CER changes. This works because the query sorts by these
        // three columns first; in another order one voucher would be handed over in several
        // pieces.
        const bool same = hdo == current.header.HDO && tt == current.header.TT && cer == current.header.CER;
        if (open && !same) {
            // When `take` returns false the reading stops, yet the result is true, because false
            // is kept for a failed query. A caller that stops on an error of its own must remember
            // it, as RebuildCashFlowRows does with `ok`.
            if (!skipping && !take(current))
                return true;
            current.lines.clear();
            open = false;
        }
        if (!open) {
            // `wanted` is asked once per voucher, at its first line. The header is filled even for
            // a skipped voucher, since the next row is compared with it.
            skipping = wanted && !wanted(hdo, tt, cer);
            current.header.Clear();
            current.header.HDO = hdo;
            current.header.T = rs.GetString(1);
            current.header.TT = tt;
            current.header.CER = cer;
            current.header.DH = rs.GetString(4);
            current.header.OPP = rs.GetString(12);
            current.header.MK = rs.GetString(13).toInt();
            current.header.LY = rs.GetString(14).toInt();
            current.header.bz = rs.GetString(15).toInt();
            open = true;
        }
        if (skipping)
            continue;
        CVoucherLine line;
        line.F = rs.GetInt(0);
        line.MY = rs.GetDouble(0);
        line.NU = rs.GetDouble(1);
        line.WB = rs.GetDouble(2);
        line.MRY = rs.GetString(5);
        line.KNO = rs.GetString(6);
        for (int i = 0; i < 5; ++i)
            line.K[i] = rs.GetString(7 + i);
        current.lines.append(line);
    }
    // No later row closes the last voucher, so it is handed over here. Its answer does not matter,
    // as nothing is left to read.
    if (open && !skipping)
        take(current);
    return true;
}

QString VoucherKey(const QString& hdo, const QString& tt, const QString& cer)
{
    // The separator keeps the parts distinct: without it "1" + "23" and "12" + "3" would give the
    // same key.
    return hdo + u'\x1f' + tt + u'\x1f' + cer;
}

} // namespace

bool LinkAppliesToLine(const CVoucherLine& link, const CVoucherLine& line)
{
    // Links without a cash-flow item code fit a line on either side. For the others the side
    // counts, and it is written differently in the two records: F 0 in a link goes with F 1 in a
    // line, any other F in a link with F -1.
    if (!CCshf::IsCashFlowItemCode(link.OPNO))
        return true;
    return line.F == (link.F == 0 ? 1 : -1);
}

bool FindBestLink(const CVoucherLine& line, const QList<CVoucherLine>& links, CVoucherLine* out)
{
    const CVoucherLine* best = nullptr;
    for (const CVoucherLine& link : links) {
        if (!LinkAppliesToLine(link, line) || !line.MatchesKey(link))
            continue;
        // The test that fits a line to a link is used here between two links: a candidate that
        // itself matches the best one so far takes its place, so a narrower link wins over a wider
        // one. If neither matches the other, the earlier one stays.
        if (!best || link.MatchesKey(*best))
            best = &link;
    }
    if (out) {
        // `out` is cleared even when nothing fits, so no link from an earlier call remains in it.
        out->Clear();
        if (best)
            *out = *best;
    }
    return best != nullptr;
}

bool MatchLinesToLinks(QList<CVoucherLine>& lines, const QList<CVoucherLine>& links, bool remove)
{
    // Without `remove` this is a plain test that stops at the first hit and leaves the lines
    // alone. With it the whole list is gone through and every matching line is taken out.
    bool any = false;
    for (int i = 0; i < lines.size();) {
        if (FindBestLink(lines.at(i), links, nullptr)) {
            any = true;
            if (!remove)
                return true;
            // The next line moves into position i, so i advances only when nothing was removed.
            lines.removeAt(i);
        } else {
            ++i;
        }
    }
    return any;
}

void SplitLinksByBranch(const QList<CVoucherLine>& links, QList<CVoucherLine> sets[2])
{
    sets[0].clear();
    sets[1].clear();
    for (const CVoucherLine& link : links) {
        if (link.OPNO.startsWith(u'0'))
            sets[0].append(link);
        else if (link.OPNO.startsWith(u'1'))
            sets[1].append(link);
    }
}

bool BuildCashFlowRows(bool keepCash, const QList<CVoucherLine> sets[2], QList<CVoucherLine> lines,
                       QList<CVoucherLine>& out, QString* message)
{
    if (message)
        message->clear();
    out.clear();
    // `lines` is a copy, so removing the cash lines does not reach the caller. A voucher without a
    // cash line is neither a receipt nor a payment: the result is true with `out` empty, and
    // callers tell this case from a failure by the empty list.
    if (!MatchLinesToLinks(lines, sets[0], !keepCash))
        return true;
    CVoucherLine link;
    for (const CVoucherLine& line : lines) {
        QString item;
        // The cash set is tried first when cash lines are kept. Without `keepCash` they are
        // already gone, and each remaining line must find an item in the second set.
        if (keepCash && FindBestLink(line, sets[0], &link)) {
            item = link.OPNO;
        } else if (FindBestLink(line, sets[1], &link)) {
            item = link.OPNO;
        } else {
            if (message)
                *message = LineMessage(line);
            // One line without an item voids the whole voucher; the rows built so far are dropped.
            out.clear();
            return false;
        }
        // Amounts and text come from the line, but the item code replaces the account, and the K
        // entries are emptied because they belonged to that account.
        CVoucherLine row = line;
        row.KNO = item;
        for (QString& k : row.K)
            k.clear();
        // The row takes the side opposite to its line. With cash debited 100 and income credited
        // 100, the income line has F -1 and its row gets F 1, the side of the cash line.
        if (CCshf::IsCashFlowItemCode(item))
            row.F = -row.F;
        out.append(row);
    }
    return true;
}

bool CCshf::LoadLinkSets(CKxDatabase* db, QList<CVoucherLine> sets[2], QString* message)
{
    QString text;
    // Both 0 (a set is empty) and -1 (read error) become false here; only the text tells them
    // apart.
    const bool ok = ReadLinkSets(db, sets, &text) > 0;
    if (message)
        *message = text;
    return ok;
}

int CCshf::BuildVoucherCashFlow(CKxDatabase* db, bool quiet, QList<CVoucherLine>& lines,
                                const QList<CVoucherLine>* extra, QString* message)
{
    // `lines` is input and output at once. It is copied and cleared first, so each early return
    // leaves it empty.
    QList<CVoucherLine> work = lines;
    lines.clear();
    QList<CVoucherLine> sets[2];
    QString text;
    const int read = ReadLinkSets(db, sets, &text);
    if (read <= 0) {
        // A book without links has no cash flow; one whose links cannot be read is no such book.
        if (quiet && read == 0)
            return 1;
        Report(text, message);
        return 0;
    }
    if (extra)
        work += *extra;
    DropPlainLinesOfDetailedAccounts(work);
    // `quiet` also decides about the cash lines: a quiet call gets item rows alone and accepts
    // having none, the other call keeps the cash lines too and treats an empty result as an error.
    if (BuildCashFlowRows(!quiet, sets, work, lines, &text)) {
        if (quiet || !lines.isEmpty())
            return 1;
        text = QStringLiteral("此凭证不是收、付款凭证！");
    }
    Report(text, message);
    return 0;
}

int CCshf::BuildCashFlowForVouchers(CKxDatabase* db, const QList<CVoucherHeader>& headers, QList<CVoucherLine>& out,
                                    QString* message)
{
    out.clear();
    QList<CVoucherLine> sets[2];
    QString text;
    if (ReadLinkSets(db, sets, &text) <= 0) {
        Report(text, message);
        return 0;
    }
    // Few vouchers are read one by one; many in the one ordered read of the book.
    QHash<QString, QList<CVoucherLine>> byKey;
    // 50 vouchers are still read singly, 51 switch to the ordered read.
    const bool bulk = headers.size() > 50;
    if (bulk) {
        QSet<QString> wanted;
        for (const CVoucherHeader& h : headers)
            wanted.insert(VoucherKey(h.HDO, h.TT, h.CER));
        const bool read = ReadBookVouchers(
            db,
            [&](BookVoucher& v) {
                byKey.insert(VoucherKey(v.header.HDO, v.header.TT, v.header.CER), v.lines);
                return true;
            },
            [&](const QString& hdo, const QString& tt, const QString& cer) {
                return wanted.contains(VoucherKey(hdo, tt, cer));
            });
        if (!read) {
            Report(db->LastError(), message);
            return 0;
        }
    }
    QString failed;
    QString single;
    int failures = 0;
    CVoucherBook book(db, 1);
    for (const CVoucherHeader& h : headers) {
        QList<CVoucherLine> lines;
        if (bulk) {
            // A voucher not found in the book yields an empty list and is passed over below, like
            // one without lines.
            lines = byKey.value(VoucherKey(h.HDO, h.TT, h.CER));
        } else {
            bool ok = true;
            book.LoadVoucherLines(&h.HDO, h.TT, h.CER, &ok);
            if (!ok) {
                Report(db->LastError(), message);
                return 0;
            }
            lines = book.m_lines;
        }
        if (lines.isEmpty())
            continue;
        DropPlainLinesOfDetailedAccounts(lines);
        QList<CVoucherLine> rows;
        if (BuildCashFlowRows(true, sets, lines, rows, &text)) {
            out += rows;
        } else {
            // The loop goes on after a failure, so that the closing text can name all the vouchers
            // concerned.
            single = text;
            AddFailed(failed, failures, h);
        }
    }
    if (failures == 0) {
        if (!out.isEmpty())
            return 1;
        Report((headers.size() > 1 ? QStringLiteral("这些") : QString()) + QStringLiteral("凭证不是收、付款凭证！"),
               message);
        return 0;
    }
    // Rows of the vouchers that did succeed are discarded: the caller gets the rows of all or
    // none. A single requested voucher gets its exact reason instead of the list.
    out.clear();
    Report(headers.size() == 1 ? single : QStringLiteral("下列凭证无法生成现金流量表：") + failed, message);
    return 0;
}

int CCshf::RegenerateCashFlow(CKxDatabase* db, bool confirm, QString* message)
{
    if (!CheckCashFlowRight(message))
        return 0;
    // The rebuild replaces the rows of the whole book, so access to all units is needed. A text
    // already set by CheckUnitAccess is kept.
    if (!CheckUnitAccess(QString(), message == nullptr)) {
        if (message && message->isEmpty())
            *message = QStringLiteral("当前操作员没有全部单位的数据访问权！");
        return 0;
    }
    if (!CheckLinkTable(db, message))
        return 0;
    // The question comes after the checks, so the user is not asked about a rebuild that would be
    // refused anyway.
    if (confirm
        && KxAskYesNoCancel(QStringLiteral("重新生成现金流量表时，将首先删除已有的现金流量表，")
                            + QStringLiteral("然后再逐张从所有凭证中生成，继续吗？"))
               != IDYES)
        return 0;
    return RebuildCashFlowRows(db, message);
}

int CCshf::RebuildCashFlowRows(CKxDatabase* db, QString* message)
{
    QString text;
    // Every return after this point has to release the lock first.
    if (!db->LockExclusiveWrite(QStringLiteral("CWBOOKC"), QStringLiteral("重新生成现金流量表")))
        return 0;
    QList<CVoucherLine> sets[2];
    if (ReadLinkSets(db, sets, &text) <= 0) {
        db->UnlockExclusiveWrite();
        Report(text, message);
        return 0;
    }

    int vouchers = 0;
    int failures = 0;
    QString failed;
    QString single;
    bool ok = false;
    {
        // Deleting and refilling share one transaction, and its block ends before the lock is
        // released. Without the commit the new rows do not take effect.
        CKxTransaction tx(db);
        bool counted = true;
        ok = tx.IsActive();
        if (ok)
            vouchers = db->QueryInt(QStringLiteral("Select Count(*) From CWDIR1"), QString(), QVariantList(), &counted);
        ok = ok && counted && db->Execute(QStringLiteral("Delete From CWBOOKC"));
        const QString insert = QStringLiteral(
            "Insert Into CWBOOKC(HDO,T,TT,CER,DZ,DH,MRY,KNO,K0,K1,K2,K3,K4,OPNO,MK,LY,bz,jc,ye,RN,F,MY,NU,WB) "
            "Values(?,?,?,?,'3',?,?,?,'','','','','',?,?,?,?,'0','1',?,?,?,?,?)");
        if (ok) {
            ok = ReadBookVouchers(db, [&](BookVoucher& v) {
                DropPlainLinesOfDetailedAccounts(v.lines);
                QList<CVoucherLine> rows;
                // A voucher that cannot be converted is noted and the read continues; the others
                // are still stored and committed.
                if (!BuildCashFlowRows(false, sets, v.lines, rows, &text)) {
                    single = text;
                    AddFailed(failed, failures, v.header);
                    return true;
                }
                const CVoucherHeader& h = v.header;
                for (int i = 0; i < rows.size(); ++i) {
                    const CVoucherLine& r = rows.at(i);
                    // The values follow the question marks of the statement in order. RN restarts
                    // at 0 in each voucher. MY and WB are rounded to two decimals, NU to six: an
                    // MY of 1234.5678 is stored as 1234.57.
                    const QVariantList values{h.HDO, h.T, h.TT, h.CER, h.DH, r.MRY, r.KNO, h.OPP,
                                              QString::number(h.MK), QString::number(h.LY), QString::number(h.bz),
                                              i, r.F, std::round(r.MY * 100) / 100, std::round(r.NU * 1e6) / 1e6,
                                              std::round(r.WB * 100) / 100};
                    if (!db->Execute(insert, QString(), BoundValues(values))) {
                        // Returning false only stops the read, which still reports true; the `&&
                        // ok` after the call brings this failure into the result.
                        ok = false;
                        return false;
                    }
                }
                return true;
            }) && ok;
        }
        if (ok)
            ok = tx.Commit();
        if (!ok)
            text = db->LastError();
    }
    if (ok)
        CKxLogTask(kCashFlowModule, kCashFlowLogOperation, QStringLiteral("重新生成现金流量表"));
    db->UnlockExclusiveWrite();
    if (!ok) {
        Report(text, message);
        return 0;
    }
    if (failures == 0) {
        const QString done = vouchers > 0 ? QStringLiteral("一共为%1张凭证生成了现金流量表！").arg(vouchers)
                                          : QStringLiteral("当前数据文件中没有记账凭证！");
        if (message)
            *message = done;
        else
            KxInfo(done);
        return 1;
    }
    // The new rows are already committed here; 0 tells the caller that some vouchers are not among
    // them.
    Report(vouchers == 1 ? single : QStringLiteral("下列凭证无法生成现金流量表：") + failed, message);
    return 0;
}
