// The item exchange file: a data file with the tables CashFlow and CashFlowPrg. Export writes
// a file beside the target and puts it in place only when whole; import reads the file
// read-only, checks it completely, then replaces the book's items, links and cash-flow rows in
// one transaction.

#include "CshfExchange.h"

#include "Cshf.h"
#include "KxDatabase.h"
#include "KxLogTask.h"
#include "KxOperationBackup.h"
#include "KxPrompt.h"
#include "KxTransaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cstdio>

namespace {

QString Quoted(const char* before, const QString& path, const char* after)
{
    return QString::fromUtf8(before) + QStringLiteral("“") + path + QStringLiteral("”") + QString::fromUtf8(after);
}

// The items of a file: five levels of one character, every parent present and named in FNO.
QString CheckItemCodes(const CKxTabArray& items)
{
    QSet<QString> codes;
    // The codes are collected in a first pass, so the check below does not depend on parents
    // standing before their children.
    for (const CKxTab& item : items)
        codes.insert(item.CodeValue());
    for (const CKxTab& item : items) {
        const QString code = item.CodeValue();
        const QString parent = code.left(code.size() - 1);
        // For code "012" the parent is "01": FNO must say "01" and an item "01" must exist. A
        // one-character code has an empty parent, so its FNO must be empty and no parent is looked
        // up.
        bool bad = code.isEmpty() || code.size() > 5 || item.ParentValue() != parent
                   || (!parent.isEmpty() && !codes.contains(parent));
        for (const QChar c : code)
            bad = bad || c.isSpace() || c.unicode() < 0x20;
        if (bad)
            return QStringLiteral("现金流量项目“") + code + QStringLiteral("”的代码不正确！");
    }
    // Both roots are required because SplitLinksByBranch sorts the links by these two first
    // characters.
    if (!codes.contains(QStringLiteral("0")) || !codes.contains(QStringLiteral("1")))
        return QStringLiteral("缺少默认的现金流量项目！");
    return QString();
}

bool HasColumns(CKxDatabase& file, const QString& table, const QStringList& columns)
{
    for (const QString& column : columns) {
        if (!file.ColumnExists(table, column))
            return false;
    }
    return true;
}

} // namespace

bool ExportCashFlowItems(CKxDatabase* db, const QString& path, QString* message)
{
    if (!CCshf::CheckCashFlowRight(message))
        return false;
    const QString failed = Quoted("创建数据文件", path, "失败！");
    const QFileInfo target(path);
    // The temporary file lies in the target's own directory, so the rename stays within one
    // directory: "/a/items.dat" is built as "/a/.items.dat.tmp".
    const QString temp = target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".tmp");
    // A file left over from an interrupted export would otherwise be in the way of CreateDatabase.
    QFile::remove(temp);
    bool ok = false;
    {
        // The inner block ends the transaction and the database object before the rename touches
        // the file.
        CKxDatabase file(0);
        if (file.CreateDatabase(temp)) {
            CKxTabArray items;
            QList<CVoucherLine> links;
            CCshf table;
            table.SelectRecords(db, 0, QString(), QString(), &items);
            // A negative result from LoadItemLinks means failure; a book with no links at all
            // still exports.
            ok = CCshf::LoadItemLinks(db, QString(), QString(), links) >= 0 && table.CreateTable(&file, 0);
            CKxTransaction tx(&file);
            ok = ok && tx.IsActive();
            // From here on `ok` guards each step, so the first failed insert ends both loops and
            // skips the commit.
            for (int i = 0; ok && i < items.GetSize(); ++i)
                ok = items[i].InsertRecord(&file, 0);
            for (int i = 0; ok && i < links.size(); ++i) {
                CVoucherLine link = links.at(i);
                // A blank side reads as debit; the file says so.
                if (link.F < 0)
                    link.F = 0;
                ok = CCshf::InsertItemLink(&file, link);
            }
            ok = ok && tx.Commit();
            file.Close();
        }
    }
    // Reached only after a successful commit. On POSIX systems rename replaces an existing target
    // in one step, so a reader sees either the old file or the new one.
    if (ok)
        ok = std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target.absoluteFilePath()).constData()) == 0;
    // Whichever step failed, the target has not been written to; only the temporary file has to
    // go.
    if (!ok) {
        QFile::remove(temp);
        if (message)
            *message = failed;
        return false;
    }
    if (message)
        *message = QStringLiteral("现金流量表项目已导出到文件：") + path;
    return true;
}

bool ImportCashFlowItems(CKxDatabase* db, const QString& path, QString* message)
{
    QString local;
    // `text` stands for the caller's string or a local one, so the code below can set it without
    // testing for null.
    QString& text = message ? *message : local;
    if (!CCshf::CheckCashFlowRight(&text))
        return false;
    CKxDatabase file(0);
    if (!QFileInfo::exists(path) || !file.OpenReadOnly(path)) {
        text = Quoted("打开数据文件", path, "失败！");
        return false;
    }
    const QString noItems = Quoted("数据文件", path, "中没有现金流量表项目信息！");
    QStringList linkColumns{QStringLiteral("KNO"), QStringLiteral("IDX"), QStringLiteral("PNO")};
    for (int i = 0; i < 5; ++i)
        linkColumns.append(QStringLiteral("P") + QString::number(i));
    bool counted = true;
    // The order matters: columns are looked up once both tables are known to exist, and records
    // are counted once the columns are there. A count that could not be taken ends the same way as
    // an empty table.
    if (!file.TableExists(QStringLiteral("CashFlow")) || !file.TableExists(QStringLiteral("CashFlowPrg"))
        || !HasColumns(file, QStringLiteral("CashFlow"), {QStringLiteral("KNO"), QStringLiteral("NA"), QStringLiteral("FNO")})
        || !HasColumns(file, QStringLiteral("CashFlowPrg"), linkColumns)
        || file.CountRecords(QStringLiteral("CashFlow"), QString(), QString(), &counted) < 1 || !counted) {
        text = noItems;
        return false;
    }
    CKxTabArray items;
    QList<CVoucherLine> links;
    CCshf table;
    // Sorting by KNO puts a parent before its children ("0", "01", "012"), and the items are later
    // inserted in this order.
    table.SelectRecords(&file, 0, QString(), QStringLiteral("Order By KNO"), &items);
    if (items.IsEmpty() || CCshf::LoadItemLinks(&file, QString(), QString(), links) < 0) {
        text = noItems;
        return false;
    }
    if (const QString bad = CheckItemCodes(items); !bad.isEmpty()) {
        text = bad;
        return false;
    }
    // All that is needed now sits in `items` and `links`; the file is closed before the book is
    // touched.
    file.Close();

    bool read = true;
    const int present = db->CountRecords(QStringLiteral("CashFlow"), QString(), QString(), &read);
    // The second count is skipped when the first failed, so LastError still belongs to the failed
    // one.
    const int rows = read ? db->CountRecords(QStringLiteral("CWBOOKC"), QString(), QString(), &read) : 0;
    if (!read) {
        text = db->LastError();
        return false;
    }
    if (present > 0
        && KxAskYesNoCancel(QStringLiteral("当前数据文件中已经有现金流量表项目，")
                            + (rows > 0 ? QStringLiteral("还有现金流量账，") : QString())
                            + QStringLiteral("导入前必须将它清除，你愿意这么做吗？"))
               != IDYES) {
        text.clear();
        return false;
    }
    // The backup comes after the user's consent and before the lock and the clearing, while the
    // old data is still complete.
    if (!KxBackupBeforeOperation()) {
        text.clear();
        return false;
    }
    // The lock is taken before the transaction starts and released after its block has ended, on
    // success and on failure alike.
    if (!db->LockExclusiveWrite(QStringLiteral("CashFlowPrg"), QStringLiteral("导入现金流量项目"))) {
        text.clear();
        return false;
    }
    QStringList refused;
    bool ok = false;
    {
        CKxTransaction tx(db);
        ok = tx.IsActive() && db->ClearTables(QStringLiteral("CashFlowPrg CWBOOKC CashFlow"));
        for (int i = 0; ok && i < items.GetSize(); ++i)
            ok = items[i].InsertRecord(db, 0);
        QList<CVoucherLine> stored;
        for (int i = 0; ok && i < links.size(); ++i) {
            const CVoucherLine& link = links.at(i);
            QString reason;
            // Each link is checked against the book's accounts and against the links already
            // stored, so of two conflicting links the one read first stays. A refusal does not end
            // the import: the link is skipped and noted with the last line of its reason ("A\nB"
            // gives "B").
            if (!CCshf::CheckLinkAccount(db, link, &reason) || !CCshf::CheckLink(stored, items, link, nullptr, &reason)) {
                refused.append(CCshf::DescribeLink(link) + QStringLiteral("：") + reason.section(u'\n', -1));
                continue;
            }
            ok = CCshf::InsertItemLink(db, link);
            stored.append(link);
        }
        ok = ok && tx.Commit();
        // The error text is fetched while the transaction object still exists, before its end can
        // run further database work.
        if (!ok)
            text = db->LastError();
    }
    db->UnlockExclusiveWrite();
    if (!ok)
        return false;
    CKxLogTask(kCashFlowModule, kCashFlowLogOperation, QStringLiteral("导入现金流量项目：") + path);
    text = Quoted("已从", path, "中导入现金流量表项目！");
    // Refused links do not make the import fail; the result stays true and the text lists them.
    if (!refused.isEmpty())
        text += QStringLiteral("\n下列科目没有导入：\n") + refused.join(u'\n');
    return true;
}
