// A second program that stops the sales orders 0001 to <last> of March 2005 in a data file,
// one after the other, as a second workstation would while the tests' own program stops the
// same orders.
//
//   kx_stock_stop_helper <data file> <last>
//
// It prints "stopped <number>" or "refused <number>" for each order, then "end".

#include "StockHelperSession.h"
#include "StockDocEngine.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    // The rights of the goods documents' steps: stopping an order needs those of the first.
    const QString rights = QStringLiteral("0702 0710 0711 0712 0713 0714 0715 0716 0717 0720 0721 0740 0741 0742 "
                                          "0743 0744 0745 0746 0750 0751 0739");
    CStockHelperSession session;
    if (!session.Open(argv[1], rights)) {
        std::printf("refused\n");
        return 1;
    }
    CKxDatabase& db = session.db;
    const int last = QString::fromLocal8Bit(argv[2]).toInt();
    for (int n = 1; n <= last; ++n) {
        CStockDocEngine order;
        order.YW = 0;
        order.F = -1;
        order.TT = QStringLiteral("200503");
        order.DH = QString::asprintf("%04d", n);
        const bool stopped = order.StopOrResumeOrder(&db, true) == 1;
        std::printf("%s %04d\n", stopped ? "stopped" : "refused", n);
        std::fflush(stdout);
    }
    std::printf("end\n");
    std::fflush(stdout);
    return 0;
}
