// A second program that carries the stock books of one data file into another over and over,
// emptying the new file's stock tables before each carry, so that the inventory tests can kill
// it in the middle of one.
//
//   kx_stock_carry_helper <old data file> <new data file>
//
// After each carry it prints "carried <n>". It runs until killed.

#include "CancellingPrompt.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxTabState.h"
#include "KxTransaction.h"
#include "NewDataFile.h"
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
    CKxDatabase old(0), next(0);
    if (!old.Open(QString::fromLocal8Bit(argv[1])) || !next.Open(QString::fromLocal8Bit(argv[2]))) {
        std::printf("refused\n");
        return 1;
    }
    KxContext().SetDatabase(&old);
    for (int n = 1;; ++n) {
        bool emptied = false;
        {
            CKxTransaction tx(&next);
            emptied = tx.IsActive();
            for (int c = 0; c < 3 && emptied; ++c)
                for (bool d : {false, true})
                    emptied = emptied && next.Execute(QStringLiteral("Delete From ") + GetStockDocTableName(c, d));
            emptied = emptied && tx.Commit();
        }
        QString message;
        QStringList notices;
        const bool carried = emptied && CStockDocEngine::CarryForwardToNewYear(&old, &next, &message, &notices);
        ClearCarryForwardFinishers();
        if (!carried) {
            std::printf("failed %s\n", qPrintable(message));
            std::fflush(stdout);
            return 1;
        }
        std::printf("carried %d\n", n);
        std::fflush(stdout);
    }
}
