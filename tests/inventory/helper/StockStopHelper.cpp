// A second program that stops the sales orders 0001 to <last> of March 2005 in a data file,
// one after the other, as a second workstation would while the tests' own program stops the
// same orders.
//
//   kx_stock_stop_helper <data file> <last>
//
// It prints "stopped <number>" or "refused <number>" for each order, then "end".

#include "CancellingPrompt.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxTabState.h"
#include "OperatingEnvironment.h"
#include "StockDocEngine.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    CCancellingPrompt prompt; // nobody is there to ask
    CKxTabState state;
    SetKxTabState(&state);
    KxContext().SetOperator(QStringLiteral("101"), QString());
    GetAppEnvironment().m_nPY = 2005;
    GetAppEnvironment().m_nMM = 0;
    CKxDatabase db(0);
    if (!db.Open(QString::fromLocal8Bit(argv[1]))) {
        std::printf("refused\n");
        return 1;
    }
    KxContext().SetDatabase(&db);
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
