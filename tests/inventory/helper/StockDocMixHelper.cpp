// A second program that keeps a stock book busy with every kind of save the document and
// settlement windows make, so that the inventory tests can kill it anywhere. Each round:
//
//   purchase      2 A and 2 B at 10.00 into warehouse 01 (next number)
//   order         a sales order of 2 A and 1 B for customer C1
//   sale          1 A and 1 B drawn from that order (the order partly executed), costed
//   transfer      1 A from 01 to 02, costed
//   transfer-in   its transfer-in, the transfer-out's lines and costs
//   change        the transfer-out changed to 1 A and 1 B, costed again: the transfer-in follows
//   renumber      the round's purchase moved to the next number of its series
//   receipt       a receipt of 10.00 from C1 on account J1 (next number)
//   settle        30.00 of the sale's 60.00 settled
//
// Documents are saved as the document window saves them: one transaction under the book's
// save lock holding the checks, the costs and the engine's save.
//
//   kx_stock_doc_mix_helper <data file>
//
// Prints "begin <step>" before and "done <step>" after each step; "failed <step> <message>"
// and exits when one is refused. Runs until killed.

#include "ChCodeTables.h"
#include "StockDocEngine.h"
#include "StockHelperSession.h"
#include "StockLedgerPages.h"
#include "KxTransaction.h"

#include <QCoreApplication>

#include <cstdio>
#include <functional>

namespace {

CStockDocEngine Head(int kind, int sign, const char* date = "20050305")
{
    CStockDocEngine r;
    r.YW = kind;
    r.F = sign;
    r.T = QString::fromLatin1(date);
    r.TT = r.T.left(6);
    r.LNO = QStringLiteral("01");
    r.OPR[0] = QStringLiteral("101");
    return r;
}

CStockDocEngine Line(const char* item, double nu, double my, double mys = 0)
{
    CStockDocEngine r;
    r.KNO = QString::fromLatin1(item);
    r.NU = nu;
    r.MY = my;
    r.MYS = mys;
    return r;
}

CStockDocEngine KeyOf(const CStockDocEngine& doc)
{
    CStockDocEngine key;
    key.YW = doc.YW;
    key.F = doc.F;
    key.TT = doc.TT;
    key.DH = doc.DH;
    key.LNO = doc.LNO;
    key.FNO = doc.FNO;
    key.FNO2 = doc.FNO2;
    key.HDO = doc.HDO;
    return key;
}

// The window's save: the checks, the costs of an outbound document and the engine's save in
// one transaction under the book's save lock. `lines` come back costed.
bool SaveAsTheWindowDoes(CKxDatabase& db, int docClass, CStockDocEngine& head, CStockDocEngineArray& lines,
                         CStockDocEngine source, bool isNew, const CStockDocEngine& old, QString* message)
{
    if (!db.LockExclusiveWrite(GetStockDocTableName(docClass, true), QStringLiteral("保存存货单据"))) {
        *message = db.LastError();
        return false;
    }
    bool saved = false;
    {
        CKxTransaction tx(&db);
        if (!tx.IsActive() || !LockStockBookForSave(&db)) {
            *message = db.LastError();
        } else if (head.ValidateBeforeSave(&db, docClass, &source, isNew, old, message) != 0) {
            bool costed = true;
            if (docClass == 0 && head.F < 0) {
                CStockDocEngine doc(head);
                doc.PrepareLines(lines);
                const QList<int> methods(lines.size(), 0);
                costed = CostDocumentLines(doc, &db, lines, methods, isNew, isNew ? nullptr : &old, nullptr, nullptr,
                                           message)
                         != 0;
            }
            saved = costed && head.SaveDocument(&db, docClass, lines, source, isNew, old, message) != 0
                    && tx.Commit();
        }
    }
    db.UnlockExclusiveWrite();
    return saved;
}

bool Step(const char* name, const std::function<bool(QString*)>& run)
{
    std::printf("begin %s\n", name);
    std::fflush(stdout);
    QString message;
    if (!run(&message)) {
        std::printf("failed %s %s\n", name, qPrintable(message));
        std::fflush(stdout);
        return false;
    }
    std::printf("done %s\n", name);
    std::fflush(stdout);
    return true;
}

bool NewDocument(CKxDatabase& db, int docClass, CStockDocEngine& head, CStockDocEngineArray& lines,
                 const CStockDocEngine& source, QString* m)
{
    return head.AssignNextDocNumber(&db, docClass, true, m)
           && SaveAsTheWindowDoes(db, docClass, head, lines, source, true, CStockDocEngine(), m);
}

bool Reload(CKxDatabase& db, int docClass, CStockDocEngine& stored, QString* m)
{
    stored = KeyOf(stored);
    if (stored.LoadDocumentHeader(&db, docClass, true) > 0)
        return true;
    *m = QStringLiteral("not found ") + stored.DH;
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    CStockHelperSession session;
    if (!session.Open(argv[1], AllStockDocRights())) {
        std::printf("refused\n");
        return 1;
    }
    CKxDatabase& db = session.db;
    CChKh customer(1);
    customer.CodeValue() = QStringLiteral("C1");
    for (int round = 1;; ++round) {
        CStockDocEngine purchase = Head(0, 1), order = Head(0, -1, "20050301"), sale = Head(0, -1),
                        out = Head(3, -1), in = Head(3, 1);
        purchase.FNO = QStringLiteral("S1");
        order.LNO.clear();
        order.FNO = QStringLiteral("C1");
        sale.FNO = QStringLiteral("C1");
        sale.JNO = QStringLiteral("J1");
        out.FNO = QStringLiteral("02");
        // The transfer-in is numbered in the warehouse it receives into.
        in.LNO = QStringLiteral("02");
        in.FNO = QStringLiteral("01");
        // The purchase's first line names the round, so that a renumbered purchase is found once.
        const QString mark = QStringLiteral("%1-%2").arg(QCoreApplication::applicationPid()).arg(round);
        CStockDocEngineArray purchaseLines = {Line("A", 2, 20), Line("B", 2, 20)};
        purchaseLines[0].MRY = mark;
        CStockDocEngineArray outLines = {Line("A", 1, 0)};
        const bool ok =
            Step("purchase", [&](QString* m) { return NewDocument(db, 0, purchase, purchaseLines, {}, m); })
            && Step("order",
                    [&](QString* m) {
                        CStockDocEngineArray lines = {Line("A", 2, 0, 60), Line("B", 1, 0, 30)};
                        return NewDocument(db, 1, order, lines, {}, m);
                    })
            && Step("sale",
                    [&](QString* m) {
                        CStockDocEngineArray lines = {Line("A", 1, 0, 30), Line("B", 1, 0, 30)};
                        return NewDocument(db, 0, sale, lines, KeyOf(order), m);
                    })
            && Step("transfer", [&](QString* m) { return NewDocument(db, 0, out, outLines, {}, m); })
            && Step("transfer-in",
                    [&](QString* m) {
                        CStockDocEngineArray lines;
                        for (const CStockDocEngine& l : std::as_const(outLines))
                            lines.append(Line(qPrintable(l.KNO), l.NU, l.MY));
                        return NewDocument(db, 0, in, lines, KeyOf(out), m);
                    })
            && Step("change",
                    [&](QString* m) {
                        CStockDocEngine stored = out;
                        if (!Reload(db, 0, stored, m))
                            return false;
                        CStockDocEngine changed = stored;
                        CStockDocEngineArray lines = {Line("A", 1, 0), Line("B", 1, 0)};
                        return SaveAsTheWindowDoes(db, 0, changed, lines, {}, false, stored, m);
                    })
            && Step("renumber",
                    [&](QString* m) {
                        CStockDocEngine stored = purchase;
                        if (!Reload(db, 0, stored, m))
                            return false;
                        CStockDocEngine changed = stored;
                        CStockDocEngineArray lines = {Line("A", 2, 20), Line("B", 2, 20)};
                        lines[0].MRY = mark;
                        return changed.AssignNextDocNumber(&db, 0, true, m)
                               && SaveAsTheWindowDoes(db, 0, changed, lines, {}, false, stored, m);
                    })
            && Step("receipt",
                    [&](QString* m) {
                        CStockDocEngine receipt = Head(7, -1);
                        receipt.LNO.clear();
                        receipt.OPR[0].clear();
                        receipt.FNO = QStringLiteral("C1");
                        receipt.JNO = QStringLiteral("J1");
                        receipt.MRY = QStringLiteral("收取货款");
                        receipt.WLK = 10;
                        return receipt.AssignNextDocNumber(&db, 0, false, m)
                               && receipt.SaveSettlement(&db, true, nullptr, m) == 1;
                    })
            && Step("settle", [&](QString* m) {
                   CStockDocEngine stored = sale;
                   if (!Reload(db, 0, stored, m))
                       return false;
                   stored.JNO = QStringLiteral("J1");
                   stored.WLK = 30;
                   return stored.SettlePayment(&db, customer, m) == 1;
               });
        if (!ok)
            return 1;
    }
}
