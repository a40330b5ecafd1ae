// A second program that saves receipts and settles sales in a data file over and over, so that
// the inventory tests can kill it in the middle of a save: for n = <first>, <first> + 1, ...
// the receipt settlement n of 10.00 from customer C1 on account J1, then 100.00 of the
// three-line sale n (a part of its 300.00, spread over its lines).
//
//   kx_settlement_save_helper <data file> <first>
//
// After each pair it prints "done <n>". It runs until killed or the sales run out.

#include "ChCodeTables.h"
#include "StockHelperSession.h"
#include "StockDocEngine.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    CStockHelperSession session;
    if (!session.Open(argv[1], AllStockDocRights())) {
        std::printf("refused\n");
        return 1;
    }
    CKxDatabase& db = session.db;
    CChKh customer(1);
    customer.CodeValue() = QStringLiteral("C1");
    for (int n = QString::fromLocal8Bit(argv[2]).toInt();; ++n) {
        CStockDocEngine receipt;
        receipt.YW = 7;
        receipt.F = -1;
        receipt.T = QStringLiteral("20050305");
        receipt.TT = QStringLiteral("200503");
        receipt.DH = QString::asprintf("%04d", n);
        receipt.FNO = QStringLiteral("C1");
        receipt.JNO = QStringLiteral("J1");
        receipt.MRY = QStringLiteral("收取货款");
        receipt.WLK = 10;
        QString message;
        if (receipt.SaveSettlement(&db, true, nullptr, &message) != 1) {
            std::printf("failed %s\n", qPrintable(message));
            std::fflush(stdout);
            return 1;
        }
        CStockDocEngine sale;
        sale.YW = 0;
        sale.F = -1;
        sale.TT = QStringLiteral("200503");
        sale.DH = QString::asprintf("%04d", n);
        sale.LNO = QStringLiteral("01");
        sale.FNO = QStringLiteral("C1");
        sale.JNO = QStringLiteral("J1");
        sale.WLK = 100;
        if (sale.LoadDocumentHeader(&db, 0, true) <= 0) {
            std::printf("end\n");
            return 0;
        }
        sale.JNO = QStringLiteral("J1");
        sale.WLK = 100;
        if (sale.SettlePayment(&db, customer, &message) != 1) {
            std::printf("failed %s\n", qPrintable(message));
            std::fflush(stdout);
            return 1;
        }
        std::printf("done %d\n", n);
        std::fflush(stdout);
    }
}
