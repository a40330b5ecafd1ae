// Saving accounting links: which elements a kind uses, the checks of one link against the
// stored ones, and the save of a link with several codes per element as one link per
// combination, with the tags of the ledger accounts and the year-begin refresh, in one
// transaction. The kind-wide operations (caption, deletion of all links, tagging) are here too.

#include "ToZwLink.h"

#include "CwPrj.h"
#include "KxContext.h"
#include "KxDataType.h"
#include "KxDatabase.h"
#include "KxDw.h"
#include "KxLogTask.h"
#include "KxPrompt.h"
#include "KxRights.h"
#include "KxSqlText.h"
#include "KxTabArray.h"
#include "KxText.h"
#include "KxTransaction.h"
#include "KxUnitServices.h"
#include "OperatingEnvironment.h"
#include "VoucherBook.h"

#include <memory>

namespace {

QStringList LinkAuxCodes(const CToZwLink& link)
{
    QStringList aux;
    for (const QString& z : link.Z)
        aux.append(z);
    return aux;
}

// Two links are on the same account when these texts are equal; the checks and the log notes of
// SaveLink use it.
QString LinkAccountText(const CToZwLink& link)
{
    return CCwPrj::MakeAccountText(link.ZNO, LinkAuxCodes(link));
}

// Stores the text if the caller wants one and returns 0, so that a check can refuse in a single
// return statement.
int RefuseLink(QString* message, const QString& text)
{
    if (message)
        *message = text;
    return 0;
}

} // namespace

QString CToZwLinkSet::GetCaption(CKxDatabase* db) const
{
    // Only a link with an account and no item code at all is captioned by its account. One filled
    // KNO is enough to fall back to the element names.
    bool allItems = !link.ZNO.isEmpty();
    for (const QString& k : link.KNO)
        allItems = allItems && k.isEmpty();
    if (!allItems)
        return GetElementNames();
    CCwPrj account(1);
    int stored = 0;
    account.CheckCode(db, 1, &link.ZNO, &link.HDO, false, false, &stored);
    return link.ZNO + u' ' + (stored ? account.NameValue() : QString());
}

// Removes the kind's links and its account tags together. Each failure returns before Commit, so
// links are not committed as deleted while tags remain.
bool CToZwLinkSet::DeleteAllLinks(CKxDatabase* db)
{
    if (!rightCode.isEmpty() && !RequireRight(module, rightCode))
        return false;
    CKxTransaction tx(db);
    if (!tx.IsActive()
        || !db->Execute(QStringLiteral("Delete From ToZw Where LB=?"), QString(), QVariantList{LB}, 128, true))
        return false;
    // The kind's tag comes off every account of the chart that carries it.
    CKxTabArray accounts;
    CCwPrj reader(1);
    bool ok = true;
    // The number of accounts read is compared with a separate count. A chart read only in part
    // would otherwise leave tags on the accounts that were missed.
    const int total = db->QueryInt(QStringLiteral("Select Count(*) From CWPRG10"), QString(), QVariantList(), &ok);
    if (!ok || reader.SelectRecords(db, 1, QString(), QString(), &accounts) != total)
        return false;
    for (int i = 0; i < accounts.GetSize(); ++i) {
        CCwPrj account(accounts[i]);
        account.m_nBook = 1;
        // Accounts with another value at this position are left as they are.
        if (account.GetProperty(propertyPosition) != propertyValue)
            continue;
        // UpdateRecord needs the record as it was before the change, so the copy is taken before
        // SetProperty.
        const CCwPrj old = account;
        account.SetProperty(propertyPosition, 0);
        if (!account.UpdateRecord(db, 1, old))
            return false;
    }
    return tx.Commit();
}

// Sets the kind's tag on the accounts of its stored links. Returns how many accounts were changed,
// which may be 0, or -1 on failure. Links are read before the transaction starts, and a link whose
// account cannot be loaded is skipped.
int CToZwLinkSet::MarkLinkedAccounts(CKxDatabase* db)
{
    QList<CToZwLink> links;
    CToZwLink reader;
    bool ok = true;
    reader.Load(db, QStringLiteral("Where LB=") + QString::number(LB), QString(), &links, &ok);
    if (!ok)
        return -1;
    CKxTransaction tx(db);
    if (!tx.IsActive())
        return -1;
    int changed = 0;
    for (const CToZwLink& l : std::as_const(links)) {
        CCwPrj account(1);
        if (account.LoadByKey(db, 1, l.ZNO, nullptr, CKxTab::MATCH_KEY, &l.HDO, 0) < 1)
            continue;
        // The account is loaded anew for each link, so an account that already carries the tag is
        // neither written nor counted.
        if (account.GetProperty(propertyPosition) == propertyValue)
            continue;
        const CCwPrj old = account;
        account.SetProperty(propertyPosition, propertyValue);
        if (!account.UpdateRecord(db, 1, old))
            return -1;
        ++changed;
    }
    return tx.Commit() ? changed : -1;
}

// Describes where this kind of link refers to the given table. The four lists are filled in step,
// one entry for each matching element, so the same index must be used in all of them. Table names
// are compared without regard to case.
void CToZwLinkSet::AddWhereUsedEntries(const QString& table, QStringList& references, QStringList& columns,
                                       QStringList& captions, QStringList& conditions) const
{
    QString moduleName;
    for (CKxDataType* m : KxContext().GetModules()) {
        if (m->m_nType == module) {
            moduleName = m->m_strName;
            break;
        }
    }
    for (int i = 0; i < 4; ++i) {
        const CToZwElement& e = elements[i];
        if (!e.itemClass || e.itemClass->GetTableName(e.tableParameter).compare(table, Qt::CaseInsensitive) != 0)
            continue;
        references.append(QStringLiteral("ToZw\n%1\n%2\n%3\n%4\n%5\n%6")
                              .arg(QString::number(LB), QString::number(i), QString::number(e.elementNumber),
                                   QString::number(e.tableParameter), QString::number(propertyPosition),
                                   QString::number(propertyValue)));
        QString column = QStringLiteral("KNO") + QString::number(i);
        // A dependent element needs its master's code to be identified. For element 1 with master
        // 0 the text is KNO0:KNO1 when the master is a unit, and KNO1,KNO0 otherwise; both order
        // and separator differ.
        if (e.master >= 0 && e.master < 4) {
            const CToZwElement& m = elements[e.master];
            const bool units = m.itemClass && dynamic_cast<const CKxDw*>(m.itemClass.get());
            const QString masterColumn = QStringLiteral("KNO") + QString::number(e.master);
            column = units ? masterColumn + u':' + column : column + u',' + masterColumn;
        }
        columns.append(column);
        captions.append(moduleName + u'(' + name + QStringLiteral(")会计连接"));
        conditions.append(QStringLiteral("LB=") + QString::number(LB));
    }
}

// Prepares the elements for a new entry. At first each element with items is in use; if the kind
// already has a link for the unit, its filled codes decide instead. This matches
// CheckLinkBeforeSave, which refuses links that use other elements than the existing ones.
void CToZwLinkSet::LoadElementUsage(CKxDatabase* db)
{
    for (CToZwElement& e : elements)
        e.inUse = e.hasItems;
    link.ZNO.clear();
    for (QString& z : link.Z)
        z.clear();
    // Links belong to a leaf unit here; if the current unit is not one, HDO stays empty.
    link.HDO = CheckCurrentUnitIsLeaf(nullptr) ? GetCurrentUnitCode() : QString();
    const QString none[4];
    CToZwLink first;
    if (first.Find(db, LB, 1, link.HDO, none) > 0) {
        link = first;
        for (int i = 0; i < 4; ++i)
            elements[i].inUse = elements[i].hasItems && !first.KNO[i].isEmpty();
    }
}

void CToZwLinkSet::PresetMasterColumn(int index, CKxTab& record)
{
    if (index < 0 || index > 3)
        return;
    if (record.IsUnitRestricted())
        record.UnitValue() = GetCurrentUnitCode();
    const CToZwElement& e = elements[index];
    if (e.master >= 0 && e.master < 4 && e.masterColumn >= 0)
        link.KNO[e.master] = record.TextValue(e.masterColumn % 1000);
}

// Checks the member link against the database without writing. Returns 1 if it may be saved, and 0
// if it is refused or the user declines. On success stored holds the existing link with the same
// key, or a copy of the new one without an account. SaveLink relies on that empty ZNO to tell an
// insert from a change, so stored must not be null.
int CToZwLinkSet::CheckLinkBeforeSave(CKxDatabase* db, CToZwLink* stored, QString* message)
{
    if (message)
        message->clear();
    for (int i = 0; i < 4; ++i) {
        const CToZwElement& e = elements[i];
        if (!e.inUse)
            continue;
        const QString& code = link.KNO[i];
        if (code.isEmpty())
            return RefuseLink(message, QStringLiteral("未指定连接中“") + e.name + QStringLiteral("”的值！"));
        if (!e.itemClass)
            continue;
        const std::unique_ptr<CKxTab> item(e.itemClass->CreateObject());
        // The unit has to be set before loading, because items of such a class belong to a unit.
        if (item->IsUnitRestricted())
            item->UnitValue() = link.HDO;
        if (item->LoadByKey(db, e.tableParameter, code, nullptr, CKxTab::MATCH_KEY, &link.HDO, 0) < 1)
            return RefuseLink(message, QStringLiteral("连接中“") + e.name + QStringLiteral("”的值“") + code
                                     + QStringLiteral("”不存在！"));
    }

    bool ok = true;
    CToZwLink found;
    // Find returns no positive number both when nothing exists and when the query fails. Only ok
    // separates the two, so it is tested before the link is taken as new.
    if (found.Find(db, LB, 0, link.HDO, link.KNO, nullptr, &ok) > 0) {
        *stored = found;
    } else {
        if (!ok)
            return RefuseLink(message, db->LastError());
        *stored = link;
        stored->ZNO.clear();
        for (QString& z : stored->Z)
            z.clear();
    }

    // The search can return a link whose key is not the same as the new one; changing that link by
    // mistake is ruled out here.
    if (!stored->IsSameKey(link)) {
        if (stored->HDO != link.HDO)
            return RefuseLink(message, QStringLiteral("新旧连接所属核算单位不一致！"));
        return RefuseLink(message, QStringLiteral("旧连接“") + GetKeysText(stored->KNO) + QStringLiteral("”\n新连接“")
                                 + GetKeysText(link.KNO) + QStringLiteral("”\n新旧连接不一致！"));
    }

    // No link of the kind below or above this one.
    for (const int mode : {3, 4}) {
        CToZwLink other;
        const int n = other.Find(db, LB, mode, link.HDO, link.KNO, nullptr, &ok);
        if (!ok)
            return RefuseLink(message, db->LastError());
        if (n > 0)
            return RefuseLink(message, QStringLiteral("已经存在") + (mode == 3 ? QStringLiteral("子") : QStringLiteral("父"))
                                     + QStringLiteral("连接“") + GetKeysText(other.KNO) + QStringLiteral("”！"));
    }

    // The same elements as the kind's other links.
    if (!link.ZNO.isEmpty()) {
        const QString none[4];
        CToZwLink other;
        const int n = other.Find(db, LB, 3, link.HDO, none, nullptr, &ok);
        if (!ok)
            return RefuseLink(message, db->LastError());
        if (n > 0) {
            for (int j = 0; j < 4; ++j) {
                const QString keep = QStringLiteral("为了和已有此类连接保持一致，");
                if (other.KNO[j].isEmpty() && elements[j].inUse)
                    return RefuseLink(message, keep + QStringLiteral("不能连接“") + elements[j].name + QStringLiteral("”！"));
                if (!other.KNO[j].isEmpty() && !elements[j].inUse)
                    return RefuseLink(message, keep + QStringLiteral("应该连接“") + elements[j].name + QStringLiteral("”！"));
            }
        }
    }

    // An account that documents were already posted through stays.
    if (LinkAccountText(link) == LinkAccountText(*stored))
        return 1;
    // The count runs on a copy that carries the stored link, so the member keeps the new one.
    CToZwLinkSet old(*this);
    old.link = *stored;
    const int posted = old.CountLinkedDocuments(db, true, &ok);
    if (!ok)
        return RefuseLink(message, db->LastError());
    if (posted == 0)
        return 1;
    const QString text = QStringLiteral("“") + GetKeysText(stored->KNO) + QStringLiteral("”连接已作记账凭证！");
    // With documents already posted, another account is refused outright, while removing the link
    // is left to the user. The question warns that the link cannot be set again, because a new
    // link on these items would be refused by this same check.
    if (!link.ZNO.isEmpty())
        return RefuseLink(message, text);
    const int answer = KxMessageBox(text + QStringLiteral("\n若删除此连接，则无法再重新设置。") + QStringLiteral("\n真的要删除此连接吗？"),
                                    MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2);
    // Declining returns 0 with an empty message, so a caller cannot expect a text for each
    // refusal. The No button is the default.
    return answer == IDYES ? 1 : 0;
}

// Saves the member link, whose KNO fields may each hold several codes separated by semicolons. An
// empty account deletes the links. All checks and the question to the user come before the
// transaction, which then covers links, tags and year-begin balances. Returns 1 on success and 0
// on refusal or failure.
int CToZwLinkSet::SaveLink(CKxDatabase* db, QString* message)
{
    if (message)
        message->clear();
    if (!rightCode.isEmpty() && !RequireRight(module, rightCode, message))
        return 0;
    CToZwLink base = link;
    const QString accountText = LinkAccountText(base);
    CCwPrj account(1);
    int taggedBefore = 0;
    if (!accountText.isEmpty()) {
        if (!account.CheckLeafAccountEntry(db, 1, accountText, base.HDO, message))
            return 0;
        taggedBefore = account.GetProperty(propertyPosition);
        // The change of the tag is tried out before anything is written, so an account that may
        // not be modified refuses the save early.
        if (taggedBefore != propertyValue) {
            CCwPrj changed(account);
            CCwPrj old(account);
            changed.SetProperty(propertyPosition, propertyValue);
            if (!changed.PrepareAndCheckModify(db, 1, 0, &old, message))
                return 0;
        }
    }

    for (int i = 0; i < 4; ++i) {
        CToZwElement& e = elements[i];
        if (!e.hasItems)
            e.inUse = false;
        // Codes left over in an unused element are cleared; they would otherwise become part of
        // the key.
        if (!e.inUse) {
            base.KNO[i].clear();
            continue;
        }
        // A master must stand before its dependent element and have items itself. For element 1
        // only master 0 passes; 1, 2 or 3 is refused.
        if (e.master >= 0 && (e.master >= i || !elements[e.master].hasItems))
            return RefuseLink(message, QStringLiteral("“") + e.name + QStringLiteral("”要素的主控要素定义错误！"));
    }

    QStringList codes[4];
    for (int i = 0; i < 4; ++i) {
        SplitText(base.KNO[i], codes[i], u';', QChar(), false, true);
        // An empty element contributes one empty code, because an empty list would stop the nested
        // loops from running. With 01;02 in the first element, three codes in the second and none
        // in the others, 2 x 3 x 1 x 1 = 6 links result.
        if (codes[i].isEmpty())
            codes[i].append(QString());
    }

    // Every combination is checked before anything is written.
    QList<CToZwLink> storedLinks;
    QList<CToZwLink> newLinks;
    for (const QString& c0 : std::as_const(codes[0])) {
        for (const QString& c1 : std::as_const(codes[1])) {
            for (const QString& c2 : std::as_const(codes[2])) {
                for (const QString& c3 : std::as_const(codes[3])) {
                    // CheckLinkBeforeSave reads the member, so each combination is placed there.
                    // The member ends on the last combination; the refresh further down can still
                    // use it, since the combinations differ only in KNO and share one account.
                    link = base;
                    link.KNO[0] = c0;
                    link.KNO[1] = c1;
                    link.KNO[2] = c2;
                    link.KNO[3] = c3;
                    CToZwLink stored;
                    if (!CheckLinkBeforeSave(db, &stored, message))
                        return 0;
                    storedLinks.append(stored);
                    newLinks.append(link);
                }
            }
        }
    }

    CKxTransaction tx(db);
    if (!tx.IsActive())
        return RefuseLink(message, db->LastError());
    const auto failed = [&]() { return RefuseLink(message, db->LastError()); };
    QStringList notes;
    // The two lists were filled together, so index k gives the old and the new state of the same
    // combination.
    for (int k = 0; k < storedLinks.size(); ++k) {
        const CToZwLink& s = storedLinks.at(k);
        const CToZwLink& n = newLinks.at(k);
        if (s.IsSameLink(n))
            continue;
        const QString keys = GetKeysText(n.KNO);
        // The accounts decide the action: none stored means insert, both present means change, and
        // only a stored one means delete.
        if (s.ZNO.isEmpty()) {
            if (!n.Insert(db, LB))
                return failed();
            notes.append(QStringLiteral("新增连接") + keys + QStringLiteral("：") + LinkAccountText(n));
        } else if (!n.ZNO.isEmpty()) {
            if (!n.UpdateAccount(db, LB, s.HDO, s.KNO))
                return failed();
            notes.append(QStringLiteral("修改连接") + keys + QStringLiteral("：") + LinkAccountText(s) + QStringLiteral("->")
                         + LinkAccountText(n));
        } else {
            if (!s.Delete(db, LB, s.HDO, s.KNO))
                return failed();
            notes.append(QStringLiteral("删除连接") + keys + QStringLiteral("：") + LinkAccountText(s));
        }
        if (!s.ZNO.isEmpty() && s.ZNO != n.ZNO) {
            // The old account loses the tag when no link of any kind uses it any more.
            bool ok = true;
            // Counted after the link was written, so the link just changed or deleted no longer
            // holds the old account.
            const int remaining = CountLinksOnAccount(db, s.ZNO, &ok);
            if (!ok)
                return failed();
            if (remaining == 0) {
                CCwPrj old(1);
                if (old.LoadByKey(db, 1, s.ZNO, nullptr, CKxTab::MATCH_KEY, &s.HDO, 0) > 0
                    && old.GetProperty(propertyPosition) != 0) {
                    CCwPrj untagged(old);
                    untagged.SetProperty(propertyPosition, 0);
                    if (!untagged.DoModify(db, 1, old, false, message))
                        return 0;
                }
            }
            // The old account's balance is computed again from the links that remain on it. A copy
            // carries the old link, because the member must keep the new account for the refresh
            // after the loop.
            CToZwLinkSet previous(*this);
            previous.link = s;
            if (!previous.RefreshYearBeginBalances(db, base.HDO))
                return failed();
        }
    }

    if (!accountText.isEmpty()) {
        if (taggedBefore == 0 && propertyValue != 0) {
            // The account is read again inside the transaction, and this state, not the one from
            // the check, is the basis of the change.
            CCwPrj old(1);
            if (old.LoadByKey(db, 1, account.CodeValue(), nullptr, CKxTab::MATCH_KEY, &base.HDO, 0) < 1)
                return failed();
            CCwPrj tagged(old);
            tagged.SetProperty(propertyPosition, propertyValue);
            if (!tagged.DoModify(db, 1, old, false, message))
                return 0;
        }
        if (!RefreshYearBeginBalances(db, base.HDO))
            return failed();
    }
    if (!tx.Commit())
        return failed();
    // The log speaks of what was committed.
    for (const QString& note : std::as_const(notes))
        CKxLogTask(module, logItem, note);
    return 1;
}

// Counts the links of all kinds on an account, those on its sub-accounts included, since codes are
// compared by their beginning. SaveLink removes the tag only when this gives 0. A failed count is
// reported through ok and must not be taken for 0, or a tag still in use would be lost.
int CToZwLinkSet::CountLinksOnAccount(CKxDatabase* db, const QString& accountText, bool* ok)
{
    if (ok)
        *ok = true;
    if (accountText.isEmpty())
        return 0;
    QString code;
    QStringList aux;
    CCwPrj::SplitAccountText(accountText, &code, &aux);
    CCwPrj account(1);
    account.CodeValue() = code;
    if (account.LoadByKey(db, 1, code, nullptr, CKxTab::MATCH_KEY, nullptr, -1) < 1)
        return 0;
    QString where = QStringLiteral("Where ZNO Like ") + KxLikePrefix(code, db);
    for (int i = 0; i < aux.size() && i < 5; ++i) {
        // As in CoverCondition, an auxiliary code of a single character or none does not narrow
        // the search.
        if (aux.at(i).size() > 1)
            where += QStringLiteral(" And Z") + QString::number(i) + QStringLiteral(" Like ") + KxLikePrefix(aux.at(i), db);
    }
    // The account's own unit, not the current one, limits which links are counted.
    const QString unit = account.UnitValue();
    where += AppendUnitTreeCondition(2, &unit);
    return db->QueryInt(QStringLiteral("Select Count(*) From ToZw ") + where, QString(), QVariantList(), ok);
}

// Counts this year's documents that fall under the member link's item codes, optionally only those
// with a voucher. Unlike the sums, it goes by the item codes and not by the account. A kind with
// another propertyPosition gives 0.
int CToZwLinkSet::CountLinkedDocuments(CKxDatabase* db, bool withVoucher, bool* ok)
{
    if (ok)
        *ok = true;
    if (propertyPosition != 0)
        return 0;
    // Each condition is added with a leading And of five characters, spaces included. At the end
    // the first one is replaced by Where; this holds because the year condition is added in every
    // case.
    QString where;
    for (int i = 0; i < 4; ++i) {
        const CToZwElement& e = elements[i];
        if (e.hasItems && e.inUse && !e.documentColumn.isEmpty() && !link.KNO[i].isEmpty())
            where += QStringLiteral(" And ") + e.documentColumn + QStringLiteral(" Like ") + KxLikePrefix(link.KNO[i], db);
    }
    if (!documentFilter.isEmpty())
        where += QStringLiteral(" And (") + documentFilter + u')';
    // Periods are compared as text. With m_nPY 2024, 202312 is less than 2024 and is left out,
    // while 202401 is longer than 2024, therefore greater, and is counted. Opening documents are
    // left out as well, whatever their period.
    const QString year = periodColumn + QStringLiteral("<'") + QString::number(GetAppEnvironment().m_nPY) + u'\'';
    where += QStringLiteral(" And Not (")
             + (openingCondition.isEmpty() ? year : QStringLiteral("(") + openingCondition + QStringLiteral(") Or ") + year)
             + u')';
    if (withVoucher)
        where += QStringLiteral(" And ") + voucherPeriodColumn + QStringLiteral("<>''");
    where += AppendUnitTreeCondition(2, &link.HDO);
    where.replace(0, 5, QStringLiteral(" Where "));
    return db->QueryInt(QStringLiteral("Select Count(*) From ") + documentTable + where, QString(), QVariantList(), ok);
}
