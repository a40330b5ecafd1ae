/*
 * Deletes selected cashier documents, and sets or clears their review mark. Both commands take the
 * same path: right, question, lock, then LoadShown turns the shown numbers into records in the
 * same order, and a loop refuses the whole selection at the first record that breaks a rule. Only
 * then does a transaction start, in which ExecuteOnDocuments changes the YsMoney rows in batches.
 * Deletion also takes away the journal rows and the deposit slip generated from a cheque. The
 * records must be read after the lock is taken, because they are not read again before the
 * writing.
 */
#include "YsNoteCommands.h"

#include "KxContext.h"
#include "KxDatabase.h"
#include "KxLogTask.h"
#include "KxPrompt.h"
#include "KxRights.h"
#include "KxSqlText.h"
#include "KxText.h"
#include "KxTransaction.h"
#include "OperatingEnvironment.h"
#include "SlipKind.h"
#include "VoucherBook.h"
#include "YsMoneyRecord.h"
#include "YsNoteSave.h"

#include <QHash>

namespace {

// A local of this type stands ahead of the transaction in each command, so it is destroyed after
// it, and the write lock outlives the transaction object on early returns too. With held false the
// destructor does nothing, so a lock that was not obtained is not released.
struct Lock
{
    CKxDatabase* db;
    bool held;
    ~Lock()
    {
        if (held)
            (void)db->UnlockExclusiveWrite();
    }
};

// The result is false in every case, so a refusal fits in one return statement and "Commit() ||
// Say(...)" yields false after a failed commit. A null message pointer drops the text.
bool Say(QString* message, const QString& text)
{
    if (message)
        *message = text;
    return false;
}

// The first line of every shown number's document (an empty record when it does not exist),
// read in a few statements; FALSE when a read failed.
bool LoadShown(CKxDatabase* db, int kind, const QString& year, const QStringList& shown, QList<CYsMoneyRecord>& docs)
{
    QList<int> ways;
    QStringList numbers;
    for (const QString& text : shown) {
        QString number = text;
        int way = 0;
        CYsMoneyRecord parser;
        // A number that does not parse stays in the list as an empty entry instead of being
        // skipped. That keeps ways, numbers and shown aligned by index, and the entry ends as an
        // empty record.
        if (!parser.ParseDisplayNumber(kind, &way, number))
            number.clear();
        ways.append(way);
        numbers.append(number);
    }
    QStringList distinct = numbers;
    distinct.removeAll(QString());
    distinct.removeDuplicates();
    QList<CYsMoneyRecord> rows;
    const QString everyUnit;
    // Batches keep the number of bound values per statement limited: 950 distinct numbers are read
    // as 400, 400 and 150. Because the list is distinct, the rows of one number never spread over
    // two batches.
    for (int at = 0; at < distinct.size(); at += 400) {
        const QStringList part = distinct.mid(at, 400);
        QVariantList params;
        // No single way is given here, since one batch can mix documents of several ways. The way
        // is matched afterwards through the key of the hash.
        QString where = CYsMoneyRecord::BuildWhere(kind, -1, &everyUnit, year, nullptr, QString(), QString(), QString(),
                                                   QString(), 1, params);
        where += QStringLiteral(" And DH In (") + QStringList(QList<QString>(part.size(), QStringLiteral("?"))).join(u',')
                 + u')';
        // The numbers are bound after the values BuildWhere put into params, in the order of the
        // question marks in the finished condition.
        for (const QString& n : part)
            params.append(n);
        QList<CYsMoneyRecord> read;
        CYsMoneyRecord reader;
        if (reader.LoadRows(where, params, QStringLiteral("Order By DH,RN"), &read, db) < 0)
            return false;
        rows += read;
    }
    // Maps way and number to the first row read; way 1 and number 0042 give the key "1|0042". Rows
    // come sorted by RN within a number, so a document of several lines is represented by its
    // first one, and the later rows are passed over.
    QHash<QString, int> first;
    for (int i = 0; i < rows.size(); ++i) {
        const QString key = QString::number(rows[i].Fs) + u'|' + rows[i].DH;
        if (!first.contains(key))
            first.insert(key, i);
    }
    docs.clear();
    for (int i = 0; i < numbers.size(); ++i) {
        // The result has one record per shown number, in the same order, so callers may use
        // docs[i] with shownNumbers[i]. Unparsed and unknown numbers both give -1 and so an empty
        // record, which callers recognise by its empty DH.
        const int at = numbers[i].isEmpty() ? -1 : first.value(QString::number(ways[i]) + u'|' + numbers[i], -1);
        docs.append(at < 0 ? CYsMoneyRecord() : rows[at]);
    }
    return true;
}

bool MonthClosed(const CYsMoneyRecord& doc, int closed)
{
    return doc.TT.left(4).toInt() <= GetAppEnvironment().m_nPY && doc.TT.mid(4, 2).toInt() <= closed;
}

// The rows of one document of any unit and its journal rows; joins the transaction.
bool DeleteRows(CKxDatabase* db, const QString& unit, const CYsMoneyRecord& doc)
{
    const QString everyUnit;
    QVariantList params;
    const QString where = CYsMoneyRecord::DocumentWhere(doc.LB, doc.Fs, &everyUnit, doc.TT, doc.DH, params);
    CVoucherBook journal(db, 2);
    // The journal is touched only when the first delete succeeded. On false the caller has to
    // leave its transaction uncommitted.
    return db->Execute(QStringLiteral("Delete From YsMoney") + where, QString(), BoundValues(params), 1, false)
           && journal.DeleteDocumentVouchers(unit, doc.TT.left(4), doc.LB, doc.Fs, doc.DH);
}

// Runs `statement` (an Update or Delete of YsMoney with its own values first) on the
// documents, one statement per way and year of them and per few hundred numbers.
bool ExecuteOnDocuments(CKxDatabase* db, const QString& statement, const QVariantList& values,
                        const QList<CYsMoneyRecord>& docs)
{
    QList<QPair<int, QString>> groups;
    QList<QStringList> numbers;
    for (const CYsMoneyRecord& doc : docs) {
        // Documents of the same way and year share a group: ways 1, 0, 1 in one year make two
        // groups and so two statements. groups and numbers are parallel lists and must grow
        // together.
        const QPair<int, QString> key(doc.Fs, doc.TT.left(4));
        qsizetype g = groups.indexOf(key);
        if (g < 0) {
            groups.append(key);
            numbers.append(QStringList());
            g = groups.size() - 1;
        }
        numbers[g].append(doc.DH);
    }
    const QString everyUnit;
    for (qsizetype g = 0; g < groups.size(); ++g)
        for (int at = 0; at < numbers[g].size(); at += 400) {
            const QStringList part = numbers[g].mid(at, 400);
            // The statement's own values go first, because its question marks (as in "Set
            // OPNO1=?") stand before those of the condition.
            QVariantList params = values;
            // The kind of the first document is used for every group, so all documents passed in
            // must be of one kind.
            QString where = CYsMoneyRecord::BuildWhere(docs.first().LB, groups[g].first, &everyUnit, groups[g].second,
                                                       nullptr, QString(), QString(), QString(), QString(), 1, params);
            where += QStringLiteral(" And DH In (")
                     + QStringList(QList<QString>(part.size(), QStringLiteral("?"))).join(u',') + u')';
            for (const QString& n : part)
                params.append(n);
            // The first failure ends the run, while batches already executed stay pending in the
            // caller's transaction.
            if (!db->Execute(statement + where, QString(), BoundValues(params), 1, false))
                return false;
        }
    return true;
}

} // namespace

bool CheckYsNoteRight(int kind, QString* message)
{
    // Kind 3, for example, needs right 56. The same number is used as the task number when the
    // commands write their log.
    if (HasModuleRight(kCashierModule, QString::number(50 + 2 * kind)))
        return true;
    return Say(message, QStringLiteral("你没有%1操作权限！").arg(GetSlipTypeName(kind, -1)));
}

bool DeleteYsNotes(CKxDatabase* db, const QString& unit, int kind, const QString& year,
                   const QStringList& shownNumbers, QString* message)
{
    if (message)
        message->clear();
    if (!CheckYsNoteRight(kind, message))
        return false;
    const QString kindName = GetSlipTypeName(kind, -1);
    if (KxMessageBox(QStringLiteral("真的要删除所选择%1吗？").arg(kindName), MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES)
        return false;
    // The question is settled before this point, so the lock is not held while the dialog waits
    // for an answer.
    Lock lock{db, db->LockExclusiveWrite(QStringLiteral("YsMoney"), QStringLiteral("删除") + kindName)};
    if (!lock.held)
        return false;
    const QString operatorCode = KxContext().GetOperatorCode();
    QList<CYsMoneyRecord> docs;
    if (!LoadShown(db, kind, year, shownNumbers, docs))
        return Say(message, db->LastError());
    const int closed = ReadClosedMonth(db);
    if (closed < 0)
        return Say(message, db->LastError());
    for (int i = 0; i < docs.size(); ++i) {
        const CYsMoneyRecord& doc = docs[i];
        const QString& shown = shownNumbers[i];
        if (doc.DH.isEmpty())
            return Say(message, shown + QStringLiteral("不存在！"));
        // A deposit slip with "1" in this field of PSD was generated from a cheque, whose number
        // is in field 3. It is removed together with that cheque further down, not by itself.
        if (kind == 4 && GetDelimitedField(doc.PSD, 4, u'\n') == QStringLiteral("1"))
            return Say(message, shown
                                    + QStringLiteral("是由%1号支票生成的进账单，不能单独删除它！")
                                          .arg(GetDelimitedField(doc.PSD, 3, u'\n')));
        // OPNO[1] holds the reviewer and OPNO[0] the issuer. A reviewed document must first have
        // its review cancelled, and only the issuer may delete it.
        if (!doc.OPNO[1].isEmpty())
            return Say(message, shown + QStringLiteral("已复核！"));
        if (doc.OPNO[0] != operatorCode)
            return Say(message, shown + QStringLiteral("不是你开具的,不能由你来执行删除！"));
        if (MonthClosed(doc, closed))
            return Say(message, shown + QStringLiteral("所在月份已经月结！"));
    }
    CKxTransaction tx(db);
    if (!tx.IsActive())
        return Say(message, db->LastError());
    CVoucherBook journal(db, 2);
    if (!docs.isEmpty() && !ExecuteOnDocuments(db, QStringLiteral("Delete From YsMoney"), QVariantList(), docs))
        return Say(message, db->LastError());
    // The journal keys come from the loaded records, not from the shown numbers, so year, way and
    // number are the stored ones.
    QList<CVoucherBook::CDocumentKey> keys;
    for (const CYsMoneyRecord& doc : docs)
        keys.append({doc.TT.left(4), doc.LB, doc.Fs, doc.DH});
    if (!journal.DeleteDocumentVouchers(unit, keys))
        return Say(message, db->LastError());
    // For kind 1, way 1 with a party account, the matching deposit slip goes too. The copy starts
    // as the cheque and is turned into the slip by FindTransferDepositSlip; when that returns
    // false nothing more is deleted and the loop goes on.
    for (int i = 0; i < docs.size(); ++i) {
        const CYsMoneyRecord& doc = docs[i];
        CYsMoneyRecord deposit = doc;
        if (doc.LB == 1 && doc.Fs == 1 && !doc.MNO[1].isEmpty() && deposit.FindTransferDepositSlip(db, unit)
            && !DeleteRows(db, unit, deposit))
            return Say(message, db->LastError());
        CKxLogTask(kCashierModule, 50 + 2 * kind, QStringLiteral("删除%1：%2").arg(kindName, shownNumbers[i]));
    }
    return tx.Commit() || Say(message, db->LastError());
}

bool ReviewYsNotes(CKxDatabase* db, int kind, const QString& year, const QStringList& shownNumbers, bool cancel,
                   QString* message)
{
    if (message)
        message->clear();
    if (!CheckYsNoteRight(kind, message))
        return false;
    const QString kindName = GetSlipTypeName(kind, -1);
    const QString question = cancel ? QStringLiteral("真的要取消所选择%1的复核吗？").arg(kindName)
                                     : QStringLiteral("真的要复核所选择%1吗？").arg(kindName);
    if (KxMessageBox(question, MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES)
        return false;
    Lock lock{db, db->LockExclusiveWrite(QStringLiteral("YsMoney"), QStringLiteral("(取消)复核") + kindName)};
    if (!lock.held)
        return false;
    const QString operatorCode = KxContext().GetOperatorCode();
    QList<CYsMoneyRecord> docs;
    if (!LoadShown(db, kind, year, shownNumbers, docs))
        return Say(message, db->LastError());
    const int closed = ReadClosedMonth(db);
    if (closed < 0)
        return Say(message, db->LastError());
    for (int i = 0; i < docs.size(); ++i) {
        const CYsMoneyRecord& doc = docs[i];
        const QString& shown = shownNumbers[i];
        if (doc.DH.isEmpty())
            return Say(message, shown + QStringLiteral("不存在！"));
        // A review needs a document that has neither a reviewer nor a voucher in Cer. Cancelling
        // needs the opposite state of OPNO[1], and that the current operator is the reviewer and
        // the month is still open.
        if (!cancel && !doc.OPNO[1].isEmpty())
            return Say(message, shown + QStringLiteral("已复核！"));
        if (!cancel && !doc.Cer.isEmpty())
            return Say(message, shown + QStringLiteral("已生成记账凭证！"));
        if (cancel) {
            if (doc.OPNO[1].isEmpty())
                return Say(message, shown + QStringLiteral("还未复核！"));
            if (doc.OPNO[1] != operatorCode)
                return Say(message, shown + QStringLiteral("不是你复核的,不能由你来取消复核！"));
            if (MonthClosed(doc, closed))
                return Say(message, shown + QStringLiteral("所在月份已经月结！"));
        }
    }
    CKxTransaction tx(db);
    if (!tx.IsActive())
        return Say(message, db->LastError());
    // One update covers all lines of each document, since the condition selects by number and not
    // by row. An empty selection skips the statement.
    if (!docs.isEmpty()
        && !ExecuteOnDocuments(db, QStringLiteral("Update YsMoney Set OPNO1=?"),
                               {cancel ? QStringLiteral("") : operatorCode}, docs))
        return Say(message, db->LastError());
    for (int i = 0; i < docs.size(); ++i) {
        CKxLogTask(kCashierModule, 50 + 2 * kind,
                   cancel ? QStringLiteral("取消%1复核：%2").arg(kindName, shownNumbers[i])
                          : QStringLiteral("复核%1：%2").arg(kindName, shownNumbers[i]));
    }
    return tx.Commit() || Say(message, db->LastError());
}
