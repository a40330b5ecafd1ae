// Units of a summary set and the checks before their data is merged; account entries with
// auxiliary codes; the one-text description of an account.

#include "CwPrj.h"

#include "AccountingPeriods.h"
#include "AppVersion.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxMDBBak.h"
#include "KxPrompt.h"
#include "KxSqlText.h"
#include "KxNumber.h"
#include "KxTabArray.h"
#include "KxTransaction.h"
#include "KxUnitServices.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>

namespace {

// The backup writer and the backup finder both take the name part from here, so the two file names
// agree. Without a database, or when the query yields no row, value(0) gives an empty text and the
// backup name begins with its date.
QString UnitAccountSetName(CKxDatabase* unitDb)
{
    QStringList names;
    if (unitDb)
        unitDb->QueryStringColumns(QStringLiteral("Select max(NA) From SysTab"), QString(), QVariantList(), &names, 1);
    return CCwPrj::SafeFileNamePart(names.value(0).trimmed());
}

// Year and extension are read at each call, so a backup made under another accounting year has
// another ending and FindLatestUnitBackup does not match it. Year 2024 and extension X give
// "_2024_X.bak".
QString UnitBackupSuffix()
{
    return QStringLiteral("_%1_%2.bak").arg(CAccountingPeriods::GetCurrentAccountingYear()).arg(GetDataFileExt());
}

// An empty text does not count as digits, so callers need no separate test for a blank one.
bool UnitAllDigits(const QString& text)
{
    for (QChar c : text) {
        if (!c.isDigit())
            return false;
    }
    return !text.isEmpty();
}

} // namespace

// Characters are replaced one for one, so the length stays: "A/B:C" becomes "A_B_C". Two different
// names can therefore give the same part, as "A/B" and "A_B" do.
QString CCwPrj::SafeFileNamePart(const QString& name)
{
    QString safe = name;
    for (QChar& c : safe) {
        if (c == u'/' || c == u'\\' || c == u':' || c == u'*' || c == u'?' || c == u'"' || c == u'<' || c == u'>'
            || c == u'|' || c.unicode() < 32)
            c = u'_';
    }
    // These two pass the loop unchanged but name directories; a longer name that merely contains
    // dots is kept.
    if (safe == QStringLiteral(".") || safe == QStringLiteral(".."))
        safe = QStringLiteral("_");
    return safe;
}

// Collects the leaves code by code, in the order listed and without merging, so an account reached
// through two codes is counted twice. An empty `codes` still splits into one empty code and runs
// one load. `records` may be null when just the count is wanted; otherwise its old contents are
// replaced.
int CCwPrj::LoadLeafAccounts(CKxDatabase* db, int book, const QString& codes, CKxTabArray* records)
{
    CKxTabArray all;
    const QString unit = GetCurrentUnitCode();
    for (const QString& code : codes.split(u';')) {
        CCwPrj reader(book);
        CKxTabArray leaves;
        reader.LoadByKey(db, book, code.trimmed(), &leaves, MATCH_LEAVES, &unit, 0);
        for (int i = 0; i < leaves.GetSize(); ++i)
            all.Add(leaves[i]);
    }
    if (records)
        *records = all;
    return all.GetSize();
}

// Derives the unit's database name from the open database and the unit's address, then opens it in
// `target`. On the server the address is an account-set number, otherwise a folder. Returns 1 when
// opened and 0 on each failure; without `open` the context's database serves as the model.
int CCwPrj::FindUnitDataFile(CKxDatabase* target, bool report, const CCwPrj& unitItem, CKxDatabase* open)
{
    if (!open)
        open = KxContext().GetDatabase();
    const QString address = unitItem.Text(kAddress).trimmed();
    if (address.isEmpty()) {
        if (report)
            KxMessageBox(QStringLiteral("<%1>未指定地址！").arg(unitItem.NameValue()), MB_OK | MB_ICONHAND);
        return 0;
    }
    if (!open || !target)
        return 0;
    QString name;
    if (open->IsServer()) {
        // The unit's database differs from the open one only in its account-set number.
        const QString current = open->GetDatabaseName();
        // The name is cut by position below, so both lengths must be exact. With address 0002,
        // "ABC00012024" becomes "ABC00022024".
        if (address.size() != 4 || !UnitAllDigits(address) || current.size() != 11)
            return 0;
        name = current.left(3) + address + current.right(4);
    } else {
        QString folder = address;
        folder.replace(u'\\', u'/');
        // Trailing slashes go first. An address of just "\" ends up empty and then stands for the
        // open file's own folder, through "." below.
        while (folder.endsWith(u'/'))
            folder.chop(1);
        const QFileInfo openFile(open->GetDatabaseName());
        // A relative address is resolved against the folder of the open file, not the working
        // directory; an absolute one is taken as it is.
        const QDir base(openFile.absolutePath());
        const QString dir = base.absoluteFilePath(folder.isEmpty() ? QStringLiteral(".") : folder);
        name = QDir(dir).absoluteFilePath(openFile.fileName());
        // The unit's file sits in an existing folder under the open file's own name.
        if (!QFileInfo(dir).isDir() || !QFileInfo(name).isFile()) {
            if (report)
                KxMessageBox(QStringLiteral("文件“%1”不存在！").arg(QDir::toNativeSeparators(name)), MB_OK | MB_ICONHAND);
            return 0;
        }
    }
    // The unit's data is opened read-only with the open database's connection data. This failure
    // is shown even when `report` is false, which silences the messages about the address and the
    // missing file.
    if (!target->OpenReadOnly(name, open->GetConnectInfo())) {
        KxMessageBox(QStringLiteral("打开数据文件“%1”失败！").arg(name), MB_OK | MB_ICONHAND);
        return 0;
    }
    return 1;
}

// Gives the full path of the backup with the highest date in its name, or an empty text when none
// matches. The date comes from the name, not from the file's time stamp, so copying a backup does
// not change which one is chosen.
QString CCwPrj::FindLatestUnitBackup(CKxDatabase* unitDb, const QString& folder)
{
    const QString name = UnitAccountSetName(unitDb);
    const QString suffix = UnitBackupSuffix();
    QDir dir(folder);
    QString best;
    QString bestDate;
    // Name order: the later of two files of one date replaces the earlier.
    const QStringList files = dir.entryList({name + QStringLiteral("????????") + suffix}, QDir::Files, QDir::Name);
    for (const QString& file : files) {
        const QString date = file.mid(name.size(), 8);
        // The eight "?" match any characters, so a name with letters in the date's place is still
        // listed and must be dropped here.
        if (!UnitAllDigits(date) || date.size() != 8)
            continue;
        // Dates written yyyymmdd sort as text in calendar order: "20240131" is below "20240201".
        if (best.isEmpty() || date >= bestDate) {
            best = dir.absoluteFilePath(file);
            bestDate = date;
        }
    }
    return best;
}

bool CCwPrj::BackupUnitDataFile(CKxDatabase* unitDb, const QString& folder)
{
    if (!unitDb)
        return false;
    // Name, eight-digit date and ending must keep the form FindLatestUnitBackup searches for. A
    // second backup on the same day gets the same path.
    const QString path = QDir(folder).absoluteFilePath(UnitAccountSetName(unitDb)
                                                       + QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))
                                                       + UnitBackupSuffix());
    CKxMDBBak bak(unitDb);
    return bak.SaveToFile(path);
}

// The unit's database must still answer queries when this starts, because the account-set name in
// it selects the backup. A result of 0 means either that no backup was found or that the restore
// failed.
int CCwPrj::RestoreUnitDataFile(CKxDatabase* unitDb, const QString& folder)
{
    const QString path = FindLatestUnitBackup(unitDb, folder);
    if (path.isEmpty())
        return 0;
    // The checked restore: the file is replaced only by a complete copy.
    CKxMDBBak bak(unitDb);
    return bak.RestoreFromFile(path, CKxMDBBak::ModeRestore) ? 1 : 0;
}

// Compares the unit's leaf accounts that carry auxiliary groups with the summary set's leaves.
// Accounts without a counterpart lead to a question the user may accept; differing groups end the
// check with false. `usedGroups` receives the group digits in use, such as "13" for groups 1 and
// 3, and is the input of CheckConsolidationSubAccounts, so this check has to run first.
bool CCwPrj::CheckConsolidationAux(int book, const QString& unitName, QString* usedGroups, CKxDatabase* summary,
                                   CKxDatabase* unitDb)
{
    CCwPrj reader(book);
    CKxTabArray unitAccounts;
    reader.SelectRecords(unitDb, book, QString(), QStringLiteral("Order By KNO"), &unitAccounts);
    CKxTabArray summaryLeaves;
    const QString unit = GetCurrentUnitCode();
    reader.LoadByKey(summary, book, QString(), &summaryLeaves, MATCH_LEAVES, &unit, 0);
    if (usedGroups)
        usedGroups->clear();
    QString undefined;
    QString incompatible;
    for (int i = 0; i < unitAccounts.GetSize(); ++i) {
        const CCwPrj account(unitAccounts[i]);
        // Relies on the order by KNO, where descendants directly follow their ancestor: 1001
        // followed by 100101 is no leaf, and the last account is one.
        const bool leaf = i + 1 >= unitAccounts.GetSize()
                          || !unitAccounts[i + 1].CodeValue().startsWith(account.CodeValue());
        if (!leaf || account.GetAuxGroupCount() == 0)
            continue;
        // An account mapped to a summary account is compared under that code; without a mapping
        // its own code must exist in the summary set.
        const QString mapped = account.Text(kSummaryAccount).trimmed();
        const QString code = mapped.isEmpty() ? account.CodeValue() : mapped;
        const CCwPrj* target = nullptr;
        // Declared outside the search loop because `target` points to it after the loop ends.
        CCwPrj found(book);
        for (int j = 0; j < summaryLeaves.GetSize(); ++j) {
            if (summaryLeaves[j].CodeValue() == code) {
                found = CCwPrj(summaryLeaves[j]);
                target = &found;
                break;
            }
        }
        const QString line = QStringLiteral("  (%1)%2\n").arg(code, account.NameValue());
        if (!target) {
            undefined += line;
            continue;
        }
        for (int p = 0; p < 4; ++p) {
            // The summary account sets the demand: a position where it has no group is skipped,
            // whatever the unit's account has there.
            const int g = target->GetAuxGroup(p);
            if (g < 0)
                continue;
            // Groups must agree position by position. Group 3 in the summary against 5 in the unit
            // lists the account once, and the break leaves its other positions unread.
            if (account.GetAuxGroup(p) != g) {
                incompatible += line;
                break;
            }
            // Each digit is kept once, since the text serves as a set of groups.
            if (usedGroups && !usedGroups->contains(QString::number(g)))
                *usedGroups += QString::number(g);
        }
    }
    if (undefined.isEmpty() && incompatible.isEmpty())
        return true;
    QString message = QStringLiteral("  %1\n").arg(unitName);
    if (!undefined.isEmpty())
        message += QStringLiteral("在汇总账中未被定义辅助核算的科目：\n") + undefined;
    if (!incompatible.isEmpty()) {
        message += QStringLiteral("与汇总账中辅助核算模式不相容的科目：\n") + incompatible;
        KxMessageBox(message, MB_OK | MB_ICONHAND);
        return false;
    }
    return KxMessageBox(message + QStringLiteral("\n\t继续吗？"), MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// Checks that the auxiliary items of the used groups exist in the summary set at a level that can
// take the unit's data. Any item found wanting is listed and ends the check with false; there is
// no choice to continue.
bool CCwPrj::CheckConsolidationSubAccounts(const QString& unitName, const QString& usedGroups, CKxDatabase* summary,
                                           CKxDatabase* unitDb)
{
    if (usedGroups.isEmpty())
        return true;
    // Items of the used groups: the group digit of each code must be among them.
    const QString where = QStringLiteral("Where ? Like '\a*\b'+Left(KNO,1)+'\a*\b'");
    QStringList unitRows[2];
    QStringList summaryRows[2];
    // The comparison is reversed: the bound group digits are the text and each row builds the
    // pattern from its first character. With "13", item 1001 is selected and 2001 is not.
    unitDb->QueryStringColumns(QStringLiteral("Select rtrim(KNO),NA From CWPRG11 ") + where
                                   + QStringLiteral(" Order By KNO"),
                               QString(), {usedGroups}, unitRows, 2);
    const QString unit = GetCurrentUnitCode();
    summary->QueryStringColumns(QStringLiteral("Select rtrim(KNO),NA From CWPRG11 ") + where
                                    + AppendUnitCondition(2, &unit) + QStringLiteral(" Order By KNO"),
                                QString(), {usedGroups}, summaryRows, 2);
    QString lines;
    for (int i = 0; i < unitRows[0].size(); ++i) {
        const QString code = unitRows[0][i];
        const int at = int(summaryRows[0].indexOf(code));
        const bool unitLeaf = i + 1 >= unitRows[0].size() || !unitRows[0][i + 1].startsWith(code);
        // Both lists are sorted by code, so looking at the next row is enough to see whether an
        // item has subitems.
        const bool summaryHasSubs = at >= 0 && at + 1 < summaryRows[0].size()
                                    && summaryRows[0][at + 1].startsWith(code);
        // A unit leaf 3001 is refused when the summary set divides 3001 further. The opposite case
        // needs no test here: the unit's own subitems come up in later rows and are reported if
        // the summary set lacks them.
        if (at < 0 || (unitLeaf && summaryHasSubs))
            lines += QStringLiteral("  %1(%2)%3\n").arg(code.left(1), code.mid(1), unitRows[1][i]);
    }
    if (lines.isEmpty())
        return true;
    KxMessageBox(QStringLiteral("  %1\n%2").arg(unitName, QStringLiteral("下列多维子目在汇总账中未被定义或非末级：\n") + lines),
                 MB_OK | MB_ICONHAND);
    return false;
}

// Sets used[g] to 1 for each group g that an account of the current unit carries, and to 0 for the
// rest. The caller's array must hold ten elements.
void CCwPrj::GetUsedAuxGroups(CKxDatabase* db, int book, int used[10])
{
    for (int g = 0; g < 10; ++g)
        used[g] = 0;
    CCwPrj reader(book);
    CKxTabArray records;
    const QString unit = GetCurrentUnitCode();
    reader.SelectRecords(db, book, QStringLiteral("Where CK<>''") + AppendUnitCondition(2, &unit), QString(), &records);
    for (int i = 0; i < records.GetSize(); ++i) {
        const CCwPrj account(records[i]);
        for (int p = 0; p < 5; ++p) {
            const int g = account.GetAuxGroup(p);
            // The range test keeps the -1 of an empty position from indexing the array.
            if (g >= 0 && g < 10)
                used[g] = 1;
        }
    }
}

// Checks an entry of an account code with up to five auxiliary texts and loads the account into
// this object. With `leaf` the entry must be complete and at the lowest level; without it, blank
// auxiliary texts and higher levels pass. A failure at an auxiliary position comes after the load,
// so this object then already holds the account.
bool CCwPrj::CheckAccountEntry(CKxDatabase* db, int book, bool leaf, const QString& entry, const QString& unit,
                               QString* message)
{
    QString code;
    QStringList aux;
    SplitAccountText(entry, &code, &aux);
    const auto fail = [message](const QString& text) {
        if (message)
            *message = text;
        return false;
    };
    if (code.isEmpty()) {
        ClearValues();
    } else {
        const int found = CheckLeafAccount(db, book, &code, &unit, true);
        if (found == 0)
            return fail(QStringLiteral("科目“%1”不存在！").arg(code));
        if (leaf && found == 2)
            return fail(QStringLiteral("科目“%1”非末级科目！").arg(code));
        CKxTabArray records;
        LoadByKey(db, book, code, &records, MATCH_KEY, &unit, 0);
        if (records.GetSize() > 0)
            CopyValuesFrom(records[0]);
    }
    for (int i = 0; i < 5; ++i) {
        const QString typed = aux.value(i);
        const QString label = QStringLiteral("科目“%1”第%2辅助核算项").arg(code).arg(i + 1);
        const int group = code.isEmpty() ? -1 : GetAuxGroup(i);
        if (leaf || !typed.isEmpty()) {
            // The first character of an auxiliary text is its group digit and must equal the
            // account's group at that position. For group 3, "3001" passes and "2001" does not; a
            // blank text where no group is set compares -1 with -1.
            const int digit = !typed.isEmpty() && typed[0].isDigit() ? typed[0].digitValue() : -1;
            if (digit != group)
                return fail(label + QStringLiteral("不匹配！"));
        }
        if (group < 0)
            continue;
        // A group digit alone, such as "3", names no item, so it counts as empty when `leaf` is
        // set.
        if (typed.size() > 1) {
            // Items are looked up in book -1 through a separate object, which keeps the account
            // loaded above.
            CCwPrj item(-1);
            const int found = item.CheckLeafAccount(db, -1, &typed, &unit, true);
            if (found == 0)
                return fail(label + QStringLiteral("不存在！"));
            if (leaf && found == 2)
                return fail(label + QStringLiteral("非末级！"));
        } else if (leaf) {
            return fail(label + QStringLiteral("不能为空"));
        }
    }
    return true;
}

// Builds one "caption：value" line per filled field and leaves blank fields out. An empty or
// unknown code gives an empty text.
QString CCwPrj::DescribeAccount(CKxDatabase* db, int book, const QString& unit, const QString& code)
{
    if (code.isEmpty())
        return QString();
    CCwPrj account(book);
    CKxTabArray records;
    if (account.LoadByKey(db, book, code, &records, MATCH_KEY, &unit, 0) < 1)
        return QString();
    account = CCwPrj(records[0]);
    QList<CCwPrj> groups;
    if (book != -1)
        GetAuxGroups(db, groups);
    // The order of this list is the order of the lines; the book decides which fields join it.
    QList<std::pair<QString, int>> items{{QStringLiteral("代码"), kCode}, {QStringLiteral("名称"), kName}};
    if (book == 1)
        items.append({QStringLiteral("类别"), kProperties});
    if (book != -1) {
        items.append({QStringLiteral("方向"), kDirection});
        items.append({QStringLiteral("账页"), 2082});
    }
    items.append({QStringLiteral("单位"), kQuantityUnit});
    items.append({QStringLiteral("外币"), kCurrency});
    if (book != -1)
        items.append({QStringLiteral("辅助核算项"), kGroups});
    if (book == 1) {
        items.append({QStringLiteral("在汇总账套中对应的科目"), kSummaryAccount});
        items.append({QStringLiteral("数据接口"), 2080});
    }
    if (book != -1) {
        items.append({QStringLiteral("特定科目"), 2081});
        items.append({QStringLiteral("其他属性"), 2083});
    }
    items.append({QStringLiteral("备注"), kNote});
    QStringList lines;
    for (const auto& [caption, id] : items) {
        QString text;
        if (id == kGroups)
            text = account.GetAuxGroupText(groups);
        else if (id == kSummaryAccount)
            text = account.Text(kSummaryAccount);
        else
            account.GetValueText(text, db, book, id, true);
        if (!text.isEmpty())
            lines.append(caption + QStringLiteral("：") + text);
    }
    return lines.join(u'\n');
}

// Writes into each row a code whose parts are padded to the widest part of their level. This takes
// two passes, as a level's width is known after the last row. For 1001, 10012 and 100131 the
// widths are 4 and 2, so the part "2" is padded to two places. `records` may be null when just the
// widths are wanted.
void CCwPrj::BuildPaddedCodes(CKxDatabase* db, int book, const QString& prefixSource, CKxTabArray* records,
                              QList<int>* widths)
{
    // Book -1 is limited to one group, named by the first character of `prefixSource`; other books
    // ignore that argument.
    const QString prefix = book == -1 ? prefixSource.left(1) : QString();
    CKxTabArray local;
    CKxTabArray& rows = records ? *records : local;
    CCwPrj reader(book);
    const QString unit = GetCurrentUnitCode();
    reader.LoadByKey(db, book, prefix, &rows, prefix.isEmpty() ? MATCH_BRANCH : MATCH_DESCENDANTS, &unit, 0);
    // Depth of each record among the loaded ones (in code order), and each level's widest part.
    QList<int> depth;
    QList<int> levelWidths;
    QStringList stack;
    QList<int> own;
    for (int i = 0; i < rows.GetSize(); ++i) {
        const QString code = rows[i].CodeValue();
        // The stack holds the chain of loaded ancestors. Dropping codes that do not begin this one
        // leaves the nearest ancestor on top, and the stack's size is the depth.
        while (!stack.isEmpty() && !code.startsWith(stack.last()))
            stack.removeLast();
        const QString parent = stack.isEmpty() ? (rows[i].ParentValue().isEmpty() ? prefix : rows[i].ParentValue())
                                               : stack.last();
        const int width = int(code.size() - parent.size());
        const int d = int(stack.size());
        depth.append(d);
        own.append(width);
        // Depth grows by at most one from row to row, so a new level is always the next index and
        // append puts it there.
        if (d >= levelWidths.size())
            levelWidths.append(width);
        else
            levelWidths[d] = qMax(levelWidths[d], width);
        stack.append(code);
    }
    QStringList texts;
    for (int i = 0; i < rows.GetSize(); ++i) {
        // Cutting back to this row's depth leaves the padded text of its parent last.
        while (texts.size() > depth[i])
            texts.removeLast();
        const QString start = texts.isEmpty() ? prefix : texts.last();
        const QString part = rows[i].CodeValue().right(own[i]);
        const QString padded = start + PadNumberTextCopy(part, levelWidths.value(depth[i]));
        // The padded code takes the place of the loaded remark in these rows, and LookupPaddedCode
        // reads it from there.
        rows[i].TextValue(kNote) = padded;
        texts.append(padded);
    }
    if (widths)
        *widths = levelWidths;
}

// Expects rows prepared by BuildPaddedCodes. On an exact match it copies the row into this object,
// turns `code` into its padded form and returns the index; with -1 both stay as they were.
int CCwPrj::LookupPaddedCode(QString& code, const CKxTabArray& records)
{
    for (int i = 0; i < records.GetSize(); ++i) {
        if (records[i].CodeValue() == code) {
            CopyValuesFrom(records[i]);
            code = records[i].TextValue(kNote);
            return i;
        }
    }
    return -1;
}

// Gives each code its nearest existing ancestor as FNO by letting each record write itself into
// all longer codes below it. With 1001, 100101 and 10010101, the last first receives 1001 and then
// 100101. An error returns before Commit.
bool CCwPrj::RebuildParentCodes(CKxDatabase* db, int book)
{
    CCwPrj reader(book);
    CKxTabArray all;
    reader.SelectRecords(db, book, QString(), QStringLiteral("Order By KNO,HDO"), &all);
    const QString table = reader.GetTableName(book);
    CKxTransaction tx(db);
    if (!tx.IsActive())
        return false;
    // In code order: a longer ancestor, written later, wins.
    for (int i = 0; i < all.GetSize(); ++i) {
        const QString code = all[i].CodeValue();
        const QString unit = all[i].UnitValue();
        // The added "?" asks for at least one more character, so a record never becomes its own
        // parent.
        const QString below = KxLikePrefix(code, db).replace(QStringLiteral("\a*\b'"), QStringLiteral("\a?\b\a*\b'"));
        if (!db->Execute(QStringLiteral("Update ") + table + QStringLiteral(" Set FNO=? Where rtrim(KNO) Like ") + below
                             + AppendUnitTreeCondition(2, &unit),
                         QString(), {code}))
            return false;
    }
    return tx.Commit();
}
