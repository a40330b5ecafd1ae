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

namespace {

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

bool Say(QString* message, const QString& text)
{
    if (message)
        *message = text;
    return false;
}

bool CheckRight(int kind, QString* message)
{
    if (HasModuleRight(kCashierModule, QString::number(50 + 2 * kind)))
        return true;
    return Say(message, QStringLiteral("你没有%1操作权限！").arg(GetSlipTypeName(kind, -1)));
}

// The first line of a shown number's document; 0 not found, -1 unreadable.
int LoadShown(CKxDatabase* db, int kind, const QString& year, const QString& shown, CYsMoneyRecord& doc)
{
    QString number = shown;
    int way = 0;
    if (!doc.ParseDisplayNumber(kind, &way, number))
        return 0;
    const QString everyUnit;
    return doc.LoadSlipLines(&everyUnit, kind, way, year, number, nullptr, db);
}

bool MonthClosed(CKxDatabase* db, const CYsMoneyRecord& doc, bool* ok)
{
    const int closed = db->QueryInt(QStringLiteral("Select MM From SysTab"), QString(), QVariantList(), ok);
    return doc.TT.left(4).toInt() <= GetAppEnvironment().m_nPY && doc.TT.mid(4, 2).toInt() <= closed;
}

// The rows of one document of any unit and its journal rows; joins the transaction.
bool DeleteRows(CKxDatabase* db, const QString& unit, const CYsMoneyRecord& doc)
{
    const QString everyUnit;
    QVariantList params;
    const QString where = CYsMoneyRecord::DocumentWhere(doc.LB, doc.Fs, &everyUnit, doc.TT, doc.DH, params);
    CVoucherBook journal(db, 2);
    return db->Execute(QStringLiteral("Delete From YsMoney") + where, QString(), BoundValues(params), 1, false)
           && journal.DeleteDocumentVouchers(unit, doc.TT.left(4), doc.LB, doc.Fs, doc.DH);
}

} // namespace

bool DeleteYsNotes(CKxDatabase* db, const QString& unit, int kind, const QString& year,
                   const QStringList& shownNumbers, QString* message)
{
    if (message)
        message->clear();
    if (!CheckRight(kind, message))
        return false;
    const QString kindName = GetSlipTypeName(kind, -1);
    if (KxMessageBox(QStringLiteral("真的要删除所选择%1吗？").arg(kindName), MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES)
        return false;
    Lock lock{db, db->LockExclusiveWrite(QStringLiteral("YsMoney"), QStringLiteral("删除") + kindName)};
    if (!lock.held)
        return false;
    const QString operatorCode = KxContext().GetOperatorCode();
    QList<CYsMoneyRecord> docs;
    for (const QString& shown : shownNumbers) {
        CYsMoneyRecord doc;
        const int n = LoadShown(db, kind, year, shown, doc);
        if (n < 0)
            return Say(message, db->LastError());
        if (n == 0)
            return Say(message, shown + QStringLiteral("不存在！"));
        if (kind == 4 && GetDelimitedField(doc.PSD, 4, u'\n') == QStringLiteral("1"))
            return Say(message, shown
                                    + QStringLiteral("是由%1号支票生成的进账单，不能单独删除它！")
                                          .arg(GetDelimitedField(doc.PSD, 3, u'\n')));
        if (!doc.OPNO[1].isEmpty())
            return Say(message, shown + QStringLiteral("已复核！"));
        if (doc.OPNO[0] != operatorCode)
            return Say(message, shown + QStringLiteral("不是你开具的,不能由你来执行删除！"));
        bool ok = false;
        const bool closed = MonthClosed(db, doc, &ok);
        if (!ok)
            return Say(message, db->LastError());
        if (closed)
            return Say(message, shown + QStringLiteral("所在月份已经月结！"));
        docs.append(doc);
    }
    CKxTransaction tx(db);
    if (!tx.IsActive())
        return Say(message, db->LastError());
    for (int i = 0; i < docs.size(); ++i) {
        const CYsMoneyRecord& doc = docs[i];
        if (!DeleteRows(db, unit, doc))
            return Say(message, db->LastError());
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
    if (!CheckRight(kind, message))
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
    for (const QString& shown : shownNumbers) {
        CYsMoneyRecord doc;
        const int n = LoadShown(db, kind, year, shown, doc);
        if (n < 0)
            return Say(message, db->LastError());
        if (n == 0)
            return Say(message, shown + QStringLiteral("不存在！"));
        if (!cancel && !doc.OPNO[1].isEmpty())
            return Say(message, shown + QStringLiteral("已复核！"));
        if (!cancel && !doc.Cer.isEmpty())
            return Say(message, shown + QStringLiteral("已生成记账凭证！"));
        if (cancel) {
            if (doc.OPNO[1].isEmpty())
                return Say(message, shown + QStringLiteral("还未复核！"));
            if (doc.OPNO[1] != operatorCode)
                return Say(message, shown + QStringLiteral("不是你复核的,不能由你来取消复核！"));
            bool ok = false;
            const bool closed = MonthClosed(db, doc, &ok);
            if (!ok)
                return Say(message, db->LastError());
            if (closed)
                return Say(message, shown + QStringLiteral("所在月份已经月结！"));
        }
        docs.append(doc);
    }
    CKxTransaction tx(db);
    if (!tx.IsActive())
        return Say(message, db->LastError());
    const QString everyUnit;
    for (int i = 0; i < docs.size(); ++i) {
        const CYsMoneyRecord& doc = docs[i];
        QVariantList params{cancel ? QStringLiteral("") : operatorCode};
        const QString where = CYsMoneyRecord::DocumentWhere(doc.LB, doc.Fs, &everyUnit, doc.TT, doc.DH, params);
        if (!db->Execute(QStringLiteral("Update YsMoney Set OPNO1=?") + where, QString(), BoundValues(params), 1, false))
            return Say(message, db->LastError());
        CKxLogTask(kCashierModule, 50 + 2 * kind,
                   cancel ? QStringLiteral("取消%1复核：%2").arg(kindName, shownNumbers[i])
                          : QStringLiteral("复核%1：%2").arg(kindName, shownNumbers[i]));
    }
    return tx.Commit() || Say(message, db->LastError());
}
