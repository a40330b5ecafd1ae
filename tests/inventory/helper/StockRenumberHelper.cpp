// A second program that renumbers the stock documents of a data file over and over, with
// inbound series by year and by month in turn, and lengthens and shortens their numbers in
// between, so that the inventory tests can kill it in the middle of a step.
//
//   kx_stock_renumber_helper <data file>
//
// After each step it prints "done <n>". It runs until killed.

#include "CancellingPrompt.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxTabState.h"
#include "StockDocEngine.h"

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
    KxContext().SetOperator(QStringLiteral("101"), QString());
    CKxDatabase db(0);
    if (!db.Open(QString::fromLocal8Bit(argv[1]))) {
        std::printf("refused\n");
        return 1;
    }
    KxContext().SetDatabase(&db);
    for (int n = 1;; ++n) {
        QString message;
        bool ok = true;
        if (n % 3 == 0) {
            ok = CStockDocEngine::ChangeDocNumberWidth(&db, (n / 3) % 2, &message);
        } else {
            const int layouts[2] = {n % 2, -1};
            ok = CStockDocEngine::RenumberSides(&db, layouts, 3, &message);
        }
        if (!ok) {
            std::printf("failed %s\n", qPrintable(message));
            std::fflush(stdout);
            return 1;
        }
        std::printf("done %d\n", n);
        std::fflush(stdout);
    }
}
