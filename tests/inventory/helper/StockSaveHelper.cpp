// A second program that saves purchases into one number series, each under the next free
// number as the document window proposes it, asking again when another saver took the number.
//
//   kx_stock_save_helper <kind> <database> <server> <user> <count>
//   (password in KX_HELPER_PASSWORD)
//
// Prints "saved <count>" when done, "failed <message>" when a save is refused otherwise.
// With "receipts" after the count it also saves <count> receipts of 10.00 from customer C1 on
// account J1 into their series, one after each purchase, each under the next free number.
//
// With "transfer" for the count it changes the stored transfer-out 0001 of March 2005 over
// and over, one line and forty lines in turn (each line's amount the round's number), printing
// "saved <n>" after each save, until killed.
//
// With "lines" it saves purchases of 1,000 lines each under the next number, printing
// "saved <n>" after each, until killed.

#include "CancellingPrompt.h"
#include "HelperProgram.h"
#include "StockHelperSession.h"
#include "StockDocEngine.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

namespace {

int ChangeTransferForever(CKxDatabase& db)
{
    for (int n = 1;; ++n) {
        CStockDocEngine stored;
        stored.YW = 3;
        stored.F = -1;
        stored.TT = QStringLiteral("200503");
        stored.DH = QStringLiteral("0001");
        stored.LNO = QStringLiteral("01");
        if (stored.LoadDocumentHeader(&db, 0, true) != 1) {
            std::printf("failed to load\n");
            return 1;
        }
        CStockDocEngineArray lines;
        for (int k = 0; k < (n % 2 ? 40 : 1); ++k) {
            CStockDocEngine line;
            line.KNO = QStringLiteral("I%1").arg(k);
            line.NU = 1;
            line.MY = n;
            lines.append(line);
        }
        CStockDocEngine changed = stored, source;
        QString message;
        if (changed.ValidateBeforeSave(&db, 0, &source, false, stored, &message) == 0
            || changed.SaveDocument(&db, 0, lines, source, false, stored, &message) != 1) {
            std::printf("failed %s\n", qPrintable(message));
            return 1;
        }
        std::printf("saved %d\n", n);
        std::fflush(stdout);
    }
}

// A purchase of 5 March 2005 into warehouse 01 by operator 101, without a number yet.
CStockDocEngine PurchaseHeader()
{
    CStockDocEngine head;
    head.YW = 0;
    head.F = 1;
    head.T = QStringLiteral("20050305");
    head.TT = QStringLiteral("200503");
    head.LNO = QStringLiteral("01");
    head.OPR[0] = QStringLiteral("101");
    return head;
}

// Saves a receipt under the next free number, asking again while another saver takes the
// number or holds the save lock; FALSE (the message printed) when refused otherwise.
bool SaveReceipt(CKxDatabase& db)
{
    for (;;) {
        CStockDocEngine receipt;
        receipt.YW = 7;
        receipt.F = -1;
        receipt.T = QStringLiteral("20050305");
        receipt.TT = QStringLiteral("200503");
        receipt.FNO = QStringLiteral("C1");
        receipt.JNO = QStringLiteral("J1");
        receipt.MRY = QStringLiteral("收取货款");
        receipt.WLK = 10;
        QString message;
        if (receipt.AssignNextDocNumber(&db, 0, false, &message)
            && receipt.SaveSettlement(&db, true, nullptr, &message) == 1)
            return true;
        if (message == QStringLiteral("单号重复！") || message == CKxDatabase::SaveLockBusyMessage())
            continue;
        std::printf("failed %s\n", qPrintable(message));
        return false;
    }
}

int SaveLongDocumentsForever(CKxDatabase& db)
{
    for (int n = 1;; ++n) {
        CStockDocEngine head = PurchaseHeader();
        QString message;
        CStockDocEngineArray lines;
        for (int k = 0; k < 1000; ++k) {
            CStockDocEngine line;
            line.KNO = QStringLiteral("I%1").arg(k % 50);
            line.NU = 1;
            line.MY = n;
            lines.append(line);
        }
        CStockDocEngine source;
        if (!head.AssignNextDocNumber(&db, 0, true, &message)
            || head.ValidateBeforeSave(&db, 0, &source, true, CStockDocEngine(), &message) == 0
            || head.SaveDocument(&db, 0, lines, source, true, CStockDocEngine(), &message) != 1) {
            std::printf("failed %s\n", qPrintable(message));
            return 1;
        }
        std::printf("saved %d\n", n);
        std::fflush(stdout);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 6)
        return 2;
    CCancellingPrompt prompt;
    CKxDatabase db(KxHelperProgram::KindArg(argv));
    if (!KxHelperProgram::OpenFromArgs(db, argv))
        return 1;
    COperatingEnvironment env;
    const bool receipts = argc > 6 && QByteArray(argv[6]) == "receipts";
    const bool transfer = QByteArray(argv[5]) == "transfer" || QByteArray(argv[5]) == "lines";
    KxHelperProgram::SetUpOperator(env, db, QString::fromLocal8Bit(argv[2]), 2005,
                                   transfer || receipts ? AllStockDocRights() : QStringLiteral("0710 0750 0740"));
    env.m_nMM = 0;
    if (QByteArray(argv[5]) == "lines")
        return SaveLongDocumentsForever(db);
    if (transfer)
        return ChangeTransferForever(db);
    const int count = std::atoi(argv[5]);
    for (int saved = 0; saved < count;) {
        CStockDocEngine head = PurchaseHeader();
        QString message;
        if (!head.AssignNextDocNumber(&db, 0, true, &message)) {
            std::printf("failed %s\n", qPrintable(message));
            return 1;
        }
        CStockDocEngine line;
        line.KNO = QStringLiteral("A");
        line.NU = 1;
        line.MY = 10;
        CStockDocEngineArray lines = {line};
        CStockDocEngine source;
        const int checked = head.ValidateBeforeSave(&db, 0, &source, true, CStockDocEngine(), &message);
        const int result = checked == 0 ? 0 : head.SaveDocument(&db, 0, lines, source, true, CStockDocEngine(), &message);
        if (result == 1) {
            ++saved;
            if (receipts && !SaveReceipt(db))
                return 1;
            continue;
        }
        // Another saver took the number or holds the book's save lock: ask again.
        if (message == QStringLiteral("单号重复！") || message == CKxDatabase::SaveLockBusyMessage())
            continue;
        std::printf("failed %s\n", qPrintable(message));
        return 1;
    }
    std::printf("saved %d\n", count);
    return 0;
}
