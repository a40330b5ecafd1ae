#include "StockLedgerPages.h"

#include "KxRecordset.h"

#include "InventoryParams.h"
#include "KxDate.h"
#include "KxDatabase.h"
#include "KxNumber.h"
#include "KxSqlText.h"
#include "KxUnitServices.h"

#include <QHash>
#include <QtGlobal>

#include <algorithm>
#include <numeric>
#include <vector>

namespace {

constexpr double kTol = 1e-7;

// Adds a record to a balance kept in the direction `sign`, as CStockDocEngine::Add does for
// these fields.
void Accrue(CStockBalance& balance, const CStockDocEngine& r, int sign = 1)
{
    const double k = double(r.F * sign);
    balance.NU += k * r.NU;
    balance.MY += k * r.MY;
    balance.TAX += k * r.TAX;
}

bool IsTransfer(const CStockDocEngine& r) { return r.YW == 3 || r.YW == 4; }

// Whether `link`'s source link names the document of `r`.
bool LinkNames(const CStockDocEngine& link, const CStockDocEngine& r)
{
    if (link.fDH.isEmpty())
        return false;
    CStockDocEngine key;
    key.MakeSourceKey(link);
    return key.F == r.F && key.YW == r.YW && key.TT == r.TT && key.DH == r.DH;
}

QString ChangeText(int code)
{
    switch (code) {
    case kLineAdded: return QStringLiteral("新增");
    case kLineChanged: return QStringLiteral("修改");
    case kLineDeleted: return QStringLiteral("删除");
    default: return QString();
    }
}

void Append(QString* msg, const QString& text)
{
    if (msg)
        *msg += text;
}

} // namespace

QString DescribePageRecord(const CStockDocEngine& r, const QString& unit)
{
    // Page messages name no key value.
    return r.DescribeDocWithFlags(GetInventoryParamInt(r.F > 0 ? 6 : 7) & 1, 0, &unit);
}

QString BuildStockLineFilterRange(QVariantList* params, int mode, const QString& unit, const QString& warehouse,
                                  const QString& itemClass, const QString& category, const QString& item,
                                  const QString& batch, const QString& expiryFrom, const QString& expiryTo,
                                  const QString& identity, CKxDatabase* db)
{
    QString out = QStringLiteral("Where DOCASE<>'4' And KNO<>''");
    int step = 0;
    if (mode == 1)
        step = GetInventoryParamInt(5, db) != 0 ? 2 : 0;
    else if (mode == 2)
        step = 6;
    else if (mode >= 3)
        step = 7;
    if (step)
        out += QStringLiteral(" And OPR") + QString::number(step) + QStringLiteral("<>''");
    if (!unit.isEmpty())
        out += AppendUnitTreeCondition(2, &unit);
    const auto prefix = [&](const char* column, const QString& value) {
        if (!value.isEmpty())
            out += QStringLiteral(" And ") + QLatin1String(column) + QStringLiteral(" Like ") + KxLikePrefix(value, db);
    };
    prefix("LNO", warehouse);
    prefix("KNO", item);
    // The codes that begin with the item lie between it and the item with its last character
    // raised (the engines compare codes by code point): a range the item-led index can seek,
    // where the LIKE, which still decides, cannot be used by it. Quoted like the LIKE, so that
    // the filter's bound values stay those of the other columns.
    const QChar last = item.isEmpty() ? QChar() : item.back();
    if (!item.isEmpty() && !last.isSurrogate() && last.unicode() != 0xFFFF) {
        out += QStringLiteral(" And KNO>=") + KxSqlLiteral(item, db) + QStringLiteral(" And KNO<")
               + KxSqlLiteral(item.left(item.size() - 1) + QChar(char16_t(last.unicode() + 1)), db);
    }
    prefix("PNO", batch);
    if (expiryFrom == expiryTo) {
        prefix("QNO", expiryFrom);
    } else if (!expiryFrom.isEmpty()) {
        out += QStringLiteral(" And QNO>=?");
        params->append(expiryFrom);
    } else if (!expiryTo.isEmpty()) {
        out += QStringLiteral(" And QNO<>'' And QNO<=?");
        params->append(expiryTo);
    }
    prefix("MNO", identity);
    if (!itemClass.isEmpty()) {
        out += QStringLiteral(" And CHZ=?");
        params->append(itemClass);
    }
    prefix("CHD", category);
    return out;
}

QString BuildStockLineFilter(QVariantList* params, int mode, const QString& unit, const QString& warehouse,
                             const QString& itemClass, const QString& category, const QString& item,
                             const QString& batch, const QString& expiry, const QString& identity, CKxDatabase* db)
{
    return BuildStockLineFilterRange(params, mode, unit, warehouse, itemClass, category, item, batch, expiry, expiry,
                                     identity, db);
}

int CStockDocEngine::LoadLinesByFilter(CKxDatabase* db, int docClass, const QString& unit, const QString& warehouse,
                                       const QString& item, const QString& batch, const QString& expiry,
                                       const QString& identity, CStockDocEngineArray* records)
{
    QVariantList params;
    const QString where = BuildStockLineFilter(&params, 0, unit, warehouse, QString(), QString(), item, batch, expiry,
                                               identity, db);
    CStockDocEngineArray lines;
    bool ok = true;
    CStockDocEngine loader;
    loader.LoadRecords(db, docClass, false, where, QStringLiteral("Order By T,RD,DH,RN"), &lines, params, &ok);
    if (!ok)
        return -1;
    // The engines differ in how they sort texts; the lines follow the program's order.
    std::stable_sort(lines.begin(), lines.end(), [](const CStockDocEngine& a, const CStockDocEngine& b) {
        return a.CompareDocPosition(b, false) < 0;
    });
    if (records)
        *records = std::move(lines);
    return records ? int(records->size()) : int(lines.size());
}

QString PageItemText(const CStockDocEngine& line)
{
    return line.MNO.isEmpty() ? line.KNO : line.KNO + u' ' + line.MNO;
}

bool IsOnPage(const CStockDocEngine& r, const CStockDocEngine& key, bool identityPage)
{
    if (r.KNO != key.KNO || r.PNO != key.PNO || r.QNO != key.QNO || r.MNO != key.MNO)
        return false;
    return identityPage || (r.HDO == key.HDO && r.LNO == key.LNO);
}

namespace {

// The cost page a record stands on (IsOnPage of a warehouse page) as one text.
QString CostPageKey(const CStockDocEngine& r)
{
    const QChar sep(0x1f);
    return r.KNO + sep + r.PNO + sep + r.QNO + sep + r.MNO + sep + r.HDO + sep + r.LNO;
}

// The cost pages of the stored lines under a condition, with what costing reads of them: their
// place in time, their page and their amounts (the other columns stay empty). A document of
// many items reads tens of thousands of lines: each goes straight onto its page (the rows come
// mostly page after page, so the page of the row before is tried first), and each page is put
// in the program's order once.
class CStockPageSet
{
public:
    bool Load(CKxDatabase* db, const QString& where, const QVariantList& params);
    // The page of `key` (CostPageKey), taken out; empty when no stored line stands on it.
    CStockDocEngineArray Take(const QString& key)
    {
        const int i = m_index.value(key, -1);
        return i < 0 ? CStockDocEngineArray() : std::move(m_pages[size_t(i)]);
    }

private:
    std::vector<CStockDocEngineArray> m_pages;
    QHash<QString, int> m_index;
};

bool CStockPageSet::Load(CKxDatabase* db, const QString& where, const QVariantList& params)
{
    m_pages.clear();
    m_index.clear();
    const QString sql = db->TranslateSql(QStringLiteral("Select F,RD,RN,NU,MY,TAX,rtrim(T),rtrim(DH),rtrim(KNO),rtrim(PNO),"
                                                        "rtrim(QNO),rtrim(MNO),rtrim(HDO),rtrim(LNO) From ")
                                         + GetStockDocTableName(0, false) + u' ' + where);
    // Neighbouring lines mostly repeat a text (the warehouse, the date, empty batches): the
    // text of the line before is shared rather than made again.
    QString last[8];
    CStockDocEngineArray* page = nullptr;
    const bool read = db->ReadRows(sql, params, [&](const CKxRowValues& row) {
        // Texts 2-7 name the page.
        bool samePage = page != nullptr;
        for (int i = 0; i < 8; ++i) {
            const QStringView text = row.Text(6 + i);
            if (text != last[i]) {
                last[i] = text.toString();
                samePage = samePage && i < 2;
            }
        }
        if (!samePage) {
            CStockDocEngine key;
            key.KNO = last[2];
            key.PNO = last[3];
            key.QNO = last[4];
            key.MNO = last[5];
            key.HDO = last[6];
            key.LNO = last[7];
            const QString text = CostPageKey(key);
            const auto found = m_index.constFind(text);
            if (found != m_index.constEnd()) {
                page = &m_pages[size_t(found.value())];
            } else {
                m_index.insert(text, int(m_pages.size()));
                page = &m_pages.emplace_back();
            }
        }
        CStockDocEngine& r = page->emplaceBack();
        r.F = row.Int(0);
        r.RD = row.Int(1);
        r.RN = row.Int(2);
        r.NU = row.Double(3);
        r.MY = row.Double(4);
        r.TAX = row.Double(5);
        QString* texts[] = {&r.T, &r.DH, &r.KNO, &r.PNO, &r.QNO, &r.MNO, &r.HDO, &r.LNO};
        for (int i = 0; i < 8; ++i)
            *texts[i] = last[i];
        return true;
    }, true);
    if (!read)
        return false;
    for (CStockDocEngineArray& p : m_pages)
        std::stable_sort(p.begin(), p.end(), [](const CStockDocEngine& a, const CStockDocEngine& b) {
            return a.CompareDocPosition(b, false) < 0;
        });
    return true;
}

// The condition and values that read every stored line of the items of `lines` (empty: no
// item): cost pages of one warehouse's lines through the warehouse's index, identity pages
// only with the units of the lines. A document's pages are cut from one read.
QString ItemLinesCondition(CKxDatabase* db, const CStockDocEngineArray& lines, bool identityPage, QVariantList* params)
{
    QStringList items, identities;
    bool oneWarehouse = true;
    for (const CStockDocEngine& l : lines) {
        if (!items.contains(l.KNO))
            items.append(l.KNO);
        if (!identities.contains(l.MNO))
            identities.append(l.MNO);
        oneWarehouse = oneWarehouse && l.HDO == lines.first().HDO && l.LNO == lines.first().LNO;
    }
    if (items.isEmpty())
        return QString();
    QString where = QStringLiteral("Where DOCASE<>'4'");
    if (!identityPage && oneWarehouse) {
        where += QStringLiteral(" And HDO=? And LNO=?");
        *params << lines.first().HDO << lines.first().LNO;
    }
    if (identityPage) {
        // An identity page holds one unit's records only: the item's other units are not read.
        // Quoted, not bound: a document of many units stays below the engines' bound-value limit.
        where += QStringLiteral(" And KNO In ") + KxSqlInList(items, db) + QStringLiteral(" And MNO In ")
                 + KxSqlInList(identities, db);
    } else {
        where += QStringLiteral(" And KNO In (");
        for (int i = 0; i < items.size(); ++i) {
            where += i ? QStringLiteral(",?") : QStringLiteral("?");
            params->append(items[i]);
        }
        where += u')';
    }
    return where;
}

// Every stored line of the items of `lines` on identity pages, in page order.
bool LoadIdentityLines(CKxDatabase* db, const CStockDocEngineArray& lines, CStockDocEngineArray* all)
{
    all->clear();
    QVariantList params;
    const QString where = ItemLinesCondition(db, lines, true, &params);
    if (where.isEmpty())
        return true;
    bool ok = true;
    CStockDocEngine loader;
    loader.LoadRecords(db, 0, false, where, QStringLiteral("Order By T,RD,DH,RN"), all, params, &ok);
    if (!ok)
        return false;
    std::stable_sort(all->begin(), all->end(), [](const CStockDocEngine& a, const CStockDocEngine& b) {
        return a.CompareDocPosition(b, false) < 0;
    });
    return true;
}

CStockDocEngineArray CutPage(const CStockDocEngineArray& all, const CStockDocEngine& key, bool identityPage)
{
    CStockDocEngineArray page;
    for (const CStockDocEngine& r : all) {
        if (IsOnPage(r, key, identityPage))
            page.append(r);
    }
    return page;
}

} // namespace

bool LoadStockPage(CKxDatabase* db, const CStockDocEngine& line, bool identityPage, CStockDocEngineArray* page)
{
    QString where = QStringLiteral("Where DOCASE<>'4' And KNO=? And PNO=? And QNO=? And MNO=?");
    QVariantList params{line.KNO, line.PNO, line.QNO, line.MNO};
    if (!identityPage) {
        where += QStringLiteral(" And HDO=? And LNO=?");
        params << line.HDO << line.LNO;
    }
    bool ok = true;
    CStockDocEngine loader;
    loader.LoadRecords(db, 0, false, where, QStringLiteral("Order By T,RD,DH,RN"), page, params, &ok);
    if (!ok)
        return false;
    // The engines differ in how they sort texts; the page follows the program's order.
    std::stable_sort(page->begin(), page->end(), [](const CStockDocEngine& a, const CStockDocEngine& b) {
        return a.CompareDocPosition(b, false) < 0;
    });
    return true;
}

int FindPagePosition(const CStockDocEngine& line, const CStockDocEngineArray& page)
{
    const auto it = std::lower_bound(page.begin(), page.end(), line, [](const CStockDocEngine& r, const CStockDocEngine& l) {
        return r.CompareDocPosition(l, false) < 0;
    });
    return int(it - page.begin());
}

int RemoveDocumentFromPage(const CStockDocEngine& doc, CStockDocEngineArray& page)
{
    return int(page.removeIf([&doc](const CStockDocEngine& r) { return doc.CompareDocPosition(r, true) == 0; }));
}

int InsertDocumentLinesIntoPage(const CStockDocEngineArray& lines, const CStockDocEngine& key, bool identityPage,
                                CStockDocEngineArray& page)
{
    if (lines.isEmpty())
        return 0;
    int pos = FindPagePosition(lines.first(), page);
    int count = 0;
    for (const CStockDocEngine& l : lines) {
        if (IsOnPage(l, key, identityPage)) {
            page.insert(pos++, l);
            ++count;
        }
    }
    return count;
}

int CostOutboundLine(CStockDocEngine& line, int method, CStockDocEngineArray& page, bool* changed, QString* msg,
                     CStockPageCursor* cursor)
{
    if (changed)
        *changed = false;
    if (!line.TestDocTypeRule(2, 0))
        return 1;
    const int pos = FindPagePosition(line, page);
    if (pos >= page.size()) {
        Append(msg, QStringLiteral("在账页中找不到存货<") + PageItemText(line) + QStringLiteral(">的记录\n"));
        return 0;
    }
    if (page[pos].CompareDocPosition(line, false) != 0) {
        Append(msg, QStringLiteral("在账页中找到的记录不是存货<") + PageItemText(line) + QStringLiteral(">的记录\n"));
        return 0;
    }
    if (pos == 0) {
        if (qAbs(line.MY) < kTol) {
            Append(msg, QStringLiteral("请人工录入存货<") + PageItemText(line) + QStringLiteral(">的成本金额\n"));
            return 2;
        }
        return 1;
    }

    // The balance before the line, carried on from the cursor or summed from the start.
    CStockPageCursor local;
    CStockPageCursor& c = cursor ? *cursor : local;
    if (c.next > pos)
        c = CStockPageCursor();
    for (; c.next < pos; ++c.next) {
        Accrue(c.balance, page[c.next]);
        const CStockBalance& b = c.balance;
        if (qAbs(b.NU) > kTol && b.MY * b.NU > kTol) {
            c.unitCost = b.MY / b.NU;
            c.unitTax = b.TAX / b.NU;
        }
    }
    const CStockBalance before = c.balance;

    if (method == 1) {
        CStockBalance issued;
        for (int i = 0; i < pos; ++i) {
            if (page[i].F == -1)
                Accrue(issued, page[i], -1);
        }
        CStockBalance in;
        double u = 0, t = 0;
        for (int i = 0; i < pos; ++i) {
            const CStockDocEngine& r = page[i];
            if (r.F == -1)
                continue;
            Accrue(in, r);
            if (qAbs(r.NU) > kTol && r.NU * r.MY > kTol) {
                u = r.MY / r.NU;
                t = r.TAX / r.NU;
            }
            if (issued.NU + line.NU + kTol < in.NU)
                break;
        }
        const double d = issued.NU + line.NU - in.NU;
        in.MY += d * u;
        in.TAX += d * t;
        line.MY = in.MY - issued.MY;
        line.TAX = in.TAX - issued.TAX;
    } else if (method == 2) {
        if (before.NU > kTol) {
            if (qAbs(line.NU) > kTol) {
                line.MY = before.MY;
                line.TAX = before.TAX;
            }
        } else {
            line.MY = -page[pos - 1].MY;
            line.TAX = -page[pos - 1].TAX;
        }
    } else {
        line.MY = c.unitCost * line.NU;
        line.TAX = c.unitTax * line.NU;
    }

    // The line that empties the stock takes exactly what is left.
    CStockBalance after = before;
    Accrue(after, line);
    if (after.MY * after.NU < kTol)
        line.MY = before.MY;
    if (after.TAX * after.NU < kTol)
        line.TAX = before.TAX;
    line.MY = RoundDouble(line.MY, 2);
    line.TAX = RoundDouble(line.TAX, 2);

    // The page record is this line's copy; only its cost moved.
    CStockDocEngine& stored = page[pos];
    if (changed && (qAbs(stored.MY - line.MY) > kTol || qAbs(stored.TAX - line.TAX) > kTol))
        *changed = true;
    stored.MY = line.MY;
    stored.TAX = line.TAX;

    if (after.NU < -kTol) {
        Append(msg, QStringLiteral("存货<") + PageItemText(line) + QStringLiteral(">库存余额不足\n"));
        return GetInventoryParamInt(14) == 1 ? 2 : 0;
    }
    return 1;
}

int CostDocumentLines(const CStockDocEngine& doc, CKxDatabase* db, CStockDocEngineArray& lines,
                      const QList<int>& methods, bool isNew, const CStockDocEngine* oldDoc, int* failedIndex,
                      bool* changed, QString* msg)
{
    if (changed)
        *changed = false;
    for (int i = 0; i < lines.size(); ++i) {
        lines[i].CopyHeader(doc);
        lines[i].RN = i;
    }
    int result = 1;
    QList<bool> done(lines.size(), false);
    CStockPageSet pages;
    {
        QVariantList params;
        const QString where = ItemLinesCondition(db, lines, false, &params);
        if (!where.isEmpty() && !pages.Load(db, where, params)) {
            Append(msg, db->LastError());
            return 0;
        }
    }
    QHash<QString, QList<int>> linesOnPage;
    for (int k = 0; k < lines.size(); ++k)
        linesOnPage[CostPageKey(lines[k])].append(k);
    for (int k = 0; k < lines.size(); ++k) {
        if (done[k])
            continue;
        if (failedIndex)
            *failedIndex = k;
        const QString key = CostPageKey(lines[k]);
        // Each page is costed once, with all its lines: taken, not copied.
        CStockDocEngineArray page = pages.Take(key);
        if (!isNew && oldDoc)
            RemoveDocumentFromPage(*oldDoc, page);
        const QList<int> onPage = linesOnPage.value(key);
        int pos = FindPagePosition(lines.first(), page);
        for (int m : onPage)
            page.insert(pos++, lines[m]);
        for (int m : onPage) {
            if (done[m])
                continue;
            bool moved = false;
            const int r = CostOutboundLine(lines[m], methods.value(m), page, &moved, msg);
            if (r == 0)
                return 0;
            if (r == 2)
                result = 2;
            if (moved && changed)
                *changed = true;
            done[m] = true;
        }
    }
    return result;
}

int CheckIdentityPage(const CStockDocEngine& line, int code, const CStockDocEngineArray& page, QString* msg)
{
    // Built per record; handed over only when a record fails, so a passing check leaves
    // the caller's message as it was.
    QString text;
    const auto refuse = [&](const QString& reason) {
        if (msg)
            *msg = text + reason;
        return 0;
    };
    const int pos = FindPagePosition(line, page);
    CStockBalance b;
    const QString head = QStringLiteral("货物<") + line.KNO + QStringLiteral(">账页中,");
    for (int i = 0; i < page.size(); ++i) {
        const CStockDocEngine& r = page[i];
        text = head;
        if (i == pos && code != kLineDeleted)
            text += QStringLiteral("本单据");
        else
            text += DescribePageRecord(r, line.HDO);
        text += QStringLiteral("行，");
        if (qAbs(r.NU) > kTol && qAbs(qAbs(r.NU) - 1) > kTol)
            return refuse(QStringLiteral("数量为") + DoubleToText(r.NU) + QStringLiteral("不正确，")
                          + QStringLiteral("个别计价法下数量只能为1、-1、0！"));
        text = ChangeText(code) + QStringLiteral("后，") + text;
        const bool transferIn = IsTransfer(r) && r.F > 0;
        const CStockDocEngine* prev = i > 0 ? &page[i - 1] : nullptr;
        const bool afterTransferOut = prev && IsTransfer(*prev) && prev->F < 0;
        const bool paired = afterTransferOut && ((transferIn && LinkNames(r, *prev)) || LinkNames(*prev, r));
        if (afterTransferOut && !paired)
            return refuse(QStringLiteral("不是上个调出单") + DescribePageRecord(r, line.HDO) + QStringLiteral("对应的调入单！"));
        // A unit moves between warehouses only by a transfer-out and its own transfer-in: a
        // transfer-in of a unit its transfer-out did not send would bring it in from nowhere.
        if (transferIn && !paired)
            return refuse(QStringLiteral("之前没有它对应的调出单！"));
        if (prev && !transferIn && (r.HDO != prev->HDO || r.LNO != prev->LNO))
            return refuse(QStringLiteral("与上笔业务") + DescribePageRecord(*prev, line.HDO) + QStringLiteral("不同仓库！"));
        if (IsTransfer(r) && qAbs(r.NU) <= kTol)
            return refuse(QStringLiteral("数量不能为0，即不能为调价单！"));
        if (qAbs(b.NU) <= kTol && qAbs(r.NU - r.F) > kTol)
            return refuse(QStringLiteral("数量为") + DoubleToText(r.NU) + QStringLiteral("不正确，应为")
                          + QString::number(r.F) + QStringLiteral("！"));
        if (qAbs(b.NU - 1) <= kTol && qAbs(r.NU + r.F) > kTol && qAbs(r.NU) > kTol)
            return refuse(QStringLiteral("数量为") + DoubleToText(r.NU) + QStringLiteral("不正确，应为")
                          + QString::number(-r.F) + QStringLiteral("或0(调价)！"));
        Accrue(b, r);
        if (code == kLineChanged && qAbs(b.NU) < kTol && (qAbs(b.MY) > kTol || qAbs(b.TAX) > kTol)
            && !(i == pos && !r.TestDocTypeRule(1, 0)))
            return refuse(QStringLiteral("此笔业务后，数量余额平，但金额不平！"));
    }
    return 1;
}

int CheckIdentityPages(const CStockDocEngine& doc, CKxDatabase* db, const CStockDocEngineArray* lines,
                       const QList<int>* post, bool isNew, const CStockDocEngine* oldDoc,
                       const CStockDocEngine& partner, int* failedIndex, QString* msg,
                       const CStockDocEngineArray* partnerLines)
{
    CStockDocEngineArray work = lines ? *lines : CStockDocEngineArray();
    QList<int> codes(work.size(), kLineAdded);
    QList<bool> check(work.size(), false);
    for (int i = 0; i < work.size(); ++i) {
        work[i].CopyHeader(doc);
        work[i].RN = i;
        check[i] = post ? post->value(i) == 2 : !work[i].MNO.isEmpty();
    }
    const int newCount = work.size();
    const CStockDocEngineArray partnerNew = partnerLines ? *partnerLines : CStockDocEngineArray();
    for (const CStockDocEngine& l : partnerNew) {
        work.append(l);
        codes.append(kLineAdded);
        check.append(!l.MNO.isEmpty());
    }
    if (!isNew && oldDoc) {
        CStockDocEngineArray old;
        bool ok = true;
        CStockDocEngine loader;
        loader.LoadRecords(db, 0, false,
                           QStringLiteral("Where F=? And YW=? And TT=? And DH=? And HDO=? And LNO=? And FNO=? And JNO=?"),
                           QStringLiteral("Order By RN"), &old,
                           {oldDoc->F, oldDoc->YW < 0 ? QString() : QString::number(oldDoc->YW), oldDoc->TT, oldDoc->DH,
                            oldDoc->HDO, oldDoc->LNO, oldDoc->FNO, oldDoc->JNO},
                           &ok);
        if (!ok) {
            if (msg)
                *msg = db->LastError();
            return 0;
        }
        for (const CStockDocEngine& o : std::as_const(old)) {
            for (int i = 0; i < newCount; ++i) {
                if (work[i].KNO == o.KNO && work[i].PNO == o.PNO && work[i].QNO == o.QNO && work[i].MNO == o.MNO)
                    codes[i] = kLineChanged;
            }
            work.append(o);
            codes.append(kLineDeleted);
            check.append(!o.MNO.isEmpty());
        }
    }
    const CStockDocEngineArray newLines = work.mid(0, newCount);
    // Only the items of the lines checked are read: the pages of the others are not looked at.
    CStockDocEngineArray checked;
    for (int j = 0; j < work.size(); ++j) {
        if (check[j])
            checked.append(work[j]);
    }
    CStockDocEngineArray all;
    if (!LoadIdentityLines(db, checked, &all)) {
        if (msg)
            *msg = db->LastError();
        return 0;
    }
    for (int j = 0; j < work.size(); ++j) {
        if (!check[j])
            continue;
        if (failedIndex)
            *failedIndex = j;
        CStockDocEngineArray page = CutPage(all, work[j], true);
        if (codes[j] != kLineAdded && oldDoc)
            RemoveDocumentFromPage(*oldDoc, page);
        // The transfer-in leaves with its transfer-out, or is rewritten from it.
        if (IsTransfer(doc) && doc.F < 0 && !partner.DH.isEmpty())
            RemoveDocumentFromPage(partner, page);
        if (codes[j] != kLineDeleted) {
            InsertDocumentLinesIntoPage(newLines, work[j], true, page);
            InsertDocumentLinesIntoPage(partnerNew, work[j], true, page);
        }
        if (!CheckIdentityPage(work[j], codes[j], page, msg))
            return 0;
    }
    return 1;
}
