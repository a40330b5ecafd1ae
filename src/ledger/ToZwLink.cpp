/*
 * Stores and finds the links that lead from up to four item codes to a ledger account. BuildWhere
 * turns a match mode into the condition that Find, UpdateAccount and Delete share. LookupAccount
 * answers from such a query or, while a run is open, from a CToZwLinkIndex filled once by
 * BeginLookupRun; both ways must pick the same link, so a change to the matching or the order
 * belongs in both. CToZwLinkRun holds one set per kind and reopens its run when the unit changes.
 */
#include "ToZwLink.h"

#include "KxDatabase.h"
#include "KxDatabaseState.h"
#include "KxSqlText.h"
#include "KxUnitServices.h"
#include "VoucherBook.h"

#include <algorithm>

void CToZwLink::Clear()
{
    HDO.clear();
    for (QString& k : KNO)
        k.clear();
    ZNO.clear();
    for (QString& z : Z)
        z.clear();
}

// The key is the unit and the four codes; the kind is not held in the link, so only links of the
// same kind can be compared meaningfully.
bool CToZwLink::IsSameKey(const CToZwLink& other) const
{
    if (HDO != other.HDO)
        return false;
    for (int i = 0; i < 4; ++i) {
        if (KNO[i] != other.KNO[i])
            return false;
    }
    return true;
}

bool CToZwLink::IsSameLink(const CToZwLink& other) const
{
    if (!IsSameKey(other) || ZNO != other.ZNO)
        return false;
    for (int i = 0; i < 5; ++i) {
        if (Z[i] != other.Z[i])
            return false;
    }
    return true;
}

// A result of 0 means none or failed, and only `ok` tells them apart. This link changes only when
// a row arrives, so after an empty result it still holds what it held before.
int CToZwLink::Load(CKxDatabase* db, const QString& where, const QString& order, QList<CToZwLink>* links, bool* ok)
{
    if (ok)
        *ok = true;
    if (links)
        links->clear();
    const QString keys = QStringLiteral("HDO,KNO0,KNO1,KNO2,KNO3");
    // The column order decides which link wins when several match, because callers use the first
    // row. An empty text sorts before a filled one and a prefix before the longer code.
    const QString orderText = order.isEmpty() ? QStringLiteral("Order By ") + keys : order;
    const QString sql = QStringLiteral("Select ") + keys + QStringLiteral(",ZNO,Z0,Z1,Z2,Z3,Z4 From ToZw ") + where
                        + u' ' + orderText;
    // Texts without their trailing blanks, as a recordset gives them.
    auto text = [](QStringView v) { return KxRightTrimmed(v.toString()); };
    int n = 0;
    const bool read = db->ReadRows(db->TranslateSql(sql), QVariantList(), [&](const CKxRowValues& v) {
        CToZwLink row;
        row.HDO = text(v.Text(0));
        for (int i = 0; i < 4; ++i)
            row.KNO[i] = text(v.Text(1 + i));
        row.ZNO = text(v.Text(5));
        for (int i = 0; i < 5; ++i)
            row.Z[i] = text(v.Text(6 + i));
        if (n == 0)
            *this = row;
        ++n;
        // Without a list the second row is enough to know that there are several, so reading stops
        // there and the result is at most 2.
        if (!links)
            return n < 2;
        links->append(std::move(row));
        return true;
    }, true);
    if (!read) {
        if (ok)
            *ok = false;
        return 0;
    }
    return n;
}

namespace {

// The code and each of its prefixes down to the empty text, quoted and comma-separated.
QString CodePrefixList(const QString& code, CKxDatabase* db)
{
    // For the code 0102 this gives five texts: empty, 0, 01, 010 and 0102. A cut right after a
    // high surrogate is left out, as it would end in half a character.
    QStringList texts;
    for (qsizetype k = 0; k <= code.size(); ++k) {
        if (k > 0 && code.at(k - 1).isHighSurrogate())
            continue;
        texts.append(KxSqlLiteral(code.left(k), db));
    }
    return texts.join(u',');
}

// The in-memory counterpart of CodePrefixList. It compares characters, not code levels, so a
// stored 010 also covers 0102.
bool IsCodeOrPrefix(const QString& stored, const QString& code)
{
    // Empty covers every code, a null one too (a null text starts with no empty one).
    return stored.isEmpty() || code.startsWith(stored);
}

} // namespace

// Modes 0, 2 and 4 restrict all four columns, empty codes included. Modes 1 and 3 pass over empty
// codes, so four empty codes give an empty condition.
QString CToZwLink::BuildKeyCondition(CKxDatabase* db, int mode, const QString codes[4])
{
    QString text;
    for (int i = 0; i < 4; ++i) {
        const QString column = QStringLiteral("KNO") + QString::number(i);
        if (mode == 0)
            text += QStringLiteral(" And ") + column + u'=' + KxSqlLiteral(codes[i], db);
        else if (mode == 2 || mode == 4)
            // The stored code is the code or one of its prefixes: an equality an index can serve.
            text += QStringLiteral(" And ") + column + QStringLiteral(" In (") + CodePrefixList(codes[i], db) + u')';
        else if (!codes[i].isEmpty())
            text += QStringLiteral(" And ") + column + QStringLiteral(" Like ") + KxLikePrefix(codes[i], db);
    }
    // Each part begins with " And ", five characters, and the first of them is cut off here; an
    // empty text stays empty.
    return text.mid(5);
}

QString CToZwLink::BuildWhere(CKxDatabase* db, int kind, int mode, const QString& unit, const QString codes[4])
{
    QString where = QStringLiteral("Where LB=") + QString::number(kind);
    where += (mode == 1 || mode == 3) ? AppendUnitTreeCondition(2, &unit) : AppendUnitCondition(2, &unit);
    // The key may be empty in modes 1 and 3; the And is added only when something follows it, or
    // the statement would be malformed.
    const QString key = BuildKeyCondition(db, mode, codes);
    if (!key.isEmpty())
        where += QStringLiteral(" And ") + key;
    // The exclusion compares the four codes but not the unit, so a link with exactly these codes
    // is left out whichever unit it belongs to.
    if (mode == 3 || mode == 4)
        where += QStringLiteral(" And Not (") + BuildKeyCondition(db, 0, codes) + u')';
    return where;
}

int CToZwLink::Find(CKxDatabase* db, int kind, int mode, const QString& unit, const QString codes[4],
                    QList<CToZwLink>* links, bool* ok)
{
    return Load(db, BuildWhere(db, kind, mode, unit, codes), QString(), links, ok);
}

bool CToZwLink::Insert(CKxDatabase* db, int kind, int options) const
{
    return db->Execute(QStringLiteral("Insert Into ToZw(LB,HDO,KNO0,KNO1,KNO2,KNO3,ZNO,Z0,Z1,Z2,Z3,Z4) "
                                      "Values(?,?,?,?,?,?,?,?,?,?,?,?)"),
                       QString(), BoundValues({kind, HDO, KNO[0], KNO[1], KNO[2], KNO[3], ZNO, Z[0], Z[1], Z[2], Z[3], Z[4]}),
                       options, true);
}

// Changes only the account columns; unit and codes of the stored link stay. The exact key in
// `codes` chooses the row, not this object's own KNO.
bool CToZwLink::UpdateAccount(CKxDatabase* db, int kind, const QString& unit, const QString codes[4],
                              int options) const
{
    return db->Execute(QStringLiteral("Update ToZw Set ZNO=?,Z0=?,Z1=?,Z2=?,Z3=?,Z4=? ")
                           + BuildWhere(db, kind, 0, unit, codes),
                       QString(), BoundValues({ZNO, Z[0], Z[1], Z[2], Z[3], Z[4]}), options, true);
}

bool CToZwLink::Delete(CKxDatabase* db, int kind, const QString& unit, const QString codes[4], int options) const
{
    return db->Execute(QStringLiteral("Delete From ToZw ") + BuildWhere(db, kind, 0, unit, codes), QString(),
                       QVariantList(), options, true);
}

// Succeeds without a change when the table already has the current layout, so it can be called
// repeatedly. Column FNO marks the old layout.
bool CreateToZwTable(CKxDatabase* db, const QString& table, QString* message)
{
    bool ok = true;
    const bool exists = db->TableExists(table, &ok);
    if (!ok)
        return false;
    if (exists) {
        if (!db->ColumnExists(table, QStringLiteral("FNO")))
            return true;
        // The old layout's links are kept aside, not dropped.
        const QString old = table + QStringLiteral("_old");
        // A copy kept earlier is not overwritten: if the _old table exists, or the check itself
        // fails, the function stops before renaming.
        if (db->TableExists(old, &ok) || !ok || !db->RenameObject(table, old))
            return false;
        if (message)
            *message = QStringLiteral("旧的会计连接表已改名为") + old + QStringLiteral("，请重新设置会计连接。");
    }
    QString sql = QStringLiteral("Create Table ") + table + QStringLiteral("(LB ")
                  + (db->IsServer() ? QStringLiteral("INT") : QStringLiteral("Long")) + QStringLiteral(",HDO Char(14)");
    for (int i = 0; i < 4; ++i)
        sql += QStringLiteral(",KNO") + QString::number(i) + QStringLiteral(" Char(30)");
    sql += QStringLiteral(",ZNO Char(30)");
    for (int i = 0; i < 5; ++i)
        sql += QStringLiteral(",Z") + QString::number(i) + QStringLiteral(" Char(30)");
    // The index on kind and unit matches the start of the conditions that BuildWhere produces.
    sql += u')';
    return db->Execute(sql)
           && db->Execute(QStringLiteral("Create Index ") + table + QStringLiteral(" On ") + table + QStringLiteral("(LB,HDO)"));
}

void CToZwLinkSet::Clear()
{
    // The run's index belongs to the kind being cleared, so it must go before the set is given
    // another one.
    EndLookupRun();
    LB = -1;
    name.clear();
    for (CToZwElement& e : elements)
        e = CToZwElement();
    propertyPosition = 9;
    propertyValue = 0;
    link.Clear();
    module = 7;
    moduleText = QStringLiteral("01");
    rightCode.clear();
    logItem = 1;
    documentTable.clear();
    amountExpression.clear();
    periodColumn.clear();
    documentTextExpression.clear();
    voucherPeriodColumn.clear();
    voucherNumberColumn.clear();
    openingCondition.clear();
    documentFilter.clear();
}

QString CToZwLinkSet::GetElementNames() const
{
    QStringList names;
    for (const CToZwElement& e : elements) {
        if (e.inUse)
            names.append(e.name);
    }
    return names.join(QStringLiteral("×"));
}

QString CToZwLinkSet::GetKeysText(const QString codes[4]) const
{
    QStringList parts;
    for (int i = 0; i < 4; ++i) {
        const CToZwElement& e = elements[i];
        // An element in use without a code appears by its bare name; one neither in use nor given
        // a code is left out. Codes 01 and empty, both elements in use, give "name(01)×name".
        if (!e.hasItems || (codes[i].isEmpty() && !e.inUse))
            continue;
        parts.append(codes[i].isEmpty() ? e.name : e.name + u'(' + codes[i] + u')');
    }
    if (parts.isEmpty())
        return name;
    return name + QStringLiteral("：") + parts.join(QStringLiteral("×"));
}

// Reads with the default order of CToZwLink::Load, so a row's position in m_links is also its
// rank. Find relies on this when it takes the lowest position.
bool CToZwLinkIndex::Load(CKxDatabase* db, int kind, const QString& unit)
{
    m_loaded = false;
    m_links.clear();
    m_byFirstCode.clear();
    const QString where = QStringLiteral("Where LB=") + QString::number(kind) + AppendUnitCondition(2, &unit);
    bool ok = true;
    CToZwLink probe;
    probe.Load(db, where, QString(), &m_links, &ok);
    if (!ok) {
        // The failed read may already have delivered some rows; they are dropped so that no lookup
        // is answered from part of the links.
        m_links.clear();
        return false;
    }
    for (int i = 0; i < m_links.size(); ++i)
        m_byFirstCode.insert(m_links.at(i).KNO[0], i);
    m_loaded = true;
    return true;
}

// Looks up each prefix of the first code in the hash and then checks the other three codes of
// every row found. A link stored for 01 with the rest empty thus covers 0102 combined with any
// other codes.
int CToZwLinkIndex::Find(int mode, const QString codes[4], CToZwLink* first) const
{
    int best = -1;
    int count = 0;
    const QString& code0 = codes[0];
    for (qsizetype k = 0; k <= code0.size(); ++k) {
        if (k > 0 && code0.at(k - 1).isHighSurrogate())
            continue;
        const auto range = m_byFirstCode.equal_range(code0.left(k));
        for (auto it = range.first; it != range.second; ++it) {
            const CToZwLink& candidate = m_links.at(it.value());
            bool covers = true;
            bool exact = candidate.KNO[0] == code0;
            for (int i = 1; i < 4 && covers; ++i) {
                covers = IsCodeOrPrefix(candidate.KNO[i], codes[i]);
                exact = exact && candidate.KNO[i] == codes[i];
            }
            // Mode 4 asks for parents only, so the link with exactly these codes is passed over.
            if (!covers || (mode == 4 && exact))
                continue;
            ++count;
            // Rows come by prefix and in no useful order within the hash, so the lowest position
            // is kept; it is the row a sorted query would return first.
            if (best < 0 || it.value() < best)
                best = it.value();
        }
    }
    if (best >= 0 && first)
        *first = m_links.at(best);
    // Capped at 2 to match what CToZwLink::Load returns without a list.
    return qMin(count, 2);
}

// The old run ends first and the new index is installed only after a complete read, so a failure
// leaves no run. The index is a snapshot: links changed in the table later are not seen until the
// next call. It is read for the current LB, which must therefore stay the same while the run is
// open.
bool CToZwLinkSet::BeginLookupRun(CKxDatabase* db, const QString& unit)
{
    EndLookupRun();
    auto index = std::make_shared<CToZwLinkIndex>();
    if (!index->Load(db, LB, unit))
        return false;
    m_runIndex = std::move(index);
    m_runDb = db;
    m_runUnit = unit;
    return true;
}

void CToZwLinkSet::EndLookupRun()
{
    m_runIndex.reset();
    m_runDb = nullptr;
    m_runUnit.clear();
}

int CToZwLinkSet::LookupAccount(CKxDatabase* db, QString* message, CVoucherLine* line, int mode, const QString& unit,
                                const QString codes[4])
{
    // The index serves only the database and unit it was read for, and only the covering modes;
    // anything else goes to a query.
    const bool fromRun = m_runIndex && m_runDb == db && m_runUnit == unit && (mode == 2 || mode == 4);
    const int found = fromRun ? m_runIndex->Find(mode, codes, &link) : link.Find(db, LB, mode, unit, codes);
    if (found > 0) {
        if (message)
            message->clear();
        // The account is copied only when a link is found; without one the line keeps the account
        // it had.
        line->KNO = link.ZNO;
        for (int i = 0; i < 5; ++i)
            line->K[i] = link.Z[i];
        return found;
    }
    if (message)
        *message = QStringLiteral("未定义") + name + QStringLiteral("的会计连接：") + GetKeysText(codes) + QStringLiteral("！");
    return 0;
}

// Copies the given sets, so lookups through the run change the copies and not the caller's own.
CToZwLinkRun::CToZwLinkRun(const QList<CToZwLinkSet>& sets)
{
    for (const CToZwLinkSet& set : sets)
        m_entries.append({set, false, QString()});
}

// The returned reference points into m_entries, and a later call for a new kind may move that
// list, so use it before calling again. Only the last unit is remembered per kind: units A, B, A
// read the links three times, so documents grouped by unit cost least.
CToZwLinkSet& CToZwLinkRun::For(CKxDatabase* db, int kind, const QString& unit)
{
    auto it = std::find_if(m_entries.begin(), m_entries.end(), [kind](const Entry& e) { return e.set.LB == kind; });
    if (it == m_entries.end()) {
        CToZwLinkSet empty;
        empty.LB = kind;
        m_entries.append({empty, false, QString()});
        // The append invalidates iterators, so the position of the new entry is taken afresh.
        it = m_entries.end() - 1;
    }
    if (!it->started || it->unit != unit) {
        // Marked before the read, so a failed read is not tried again for every document of the
        // same unit.
        it->started = true;
        it->unit = unit;
        // A run that could not read its links leaves the lookups to query one by one.
        if (!it->set.BeginLookupRun(db, unit))
            it->set.EndLookupRun();
    }
    return it->set;
}
