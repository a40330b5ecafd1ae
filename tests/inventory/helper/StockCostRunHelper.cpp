// A second program that reprices every receipt and runs the monthly outbound costing from
// 200503, over and over (receipts at 10, then at 20), so that the inventory tests can kill it
// in the middle of a run.
//
//   kx_stock_cost_helper <data file>
//
// After each run it prints "costed <n>". It runs until killed.

#include "CancellingPrompt.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxTabState.h"
#include "StockCosting.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    CCancellingPrompt prompt; // nobody is there to ask
    CKxTabState state;
    SetKxTabState(&state);
    state.SetRightsText(QStringLiteral("0770"));
    KxContext().SetOperator(QStringLiteral("101"), QString());
    CKxDatabase db(0);
    if (!db.Open(QString::fromLocal8Bit(argv[1]))) {
        std::printf("refused\n");
        return 1;
    }
    KxContext().SetDatabase(&db);
    for (int n = 1;; ++n) {
        QString message;
        if (!db.Execute(QStringLiteral("Update PCH0 Set MY=NU*") + QString::number(n % 2 ? 10 : 20)
                        + QStringLiteral(" Where F>0"))
            || CostOutboundDocumentsFromMonth(&db, QStringLiteral("200503"), &message) < 0) {
            std::printf("failed %s\n", qPrintable(message));
            std::fflush(stdout);
            return 1;
        }
        std::printf("costed %d\n", n);
        std::fflush(stdout);
    }
}
