// A second program that rebuilds the cash-flow rows of a data file over and over, so that the
// cash-flow tests can kill it in the middle of a rebuild.
//
//   kx_cashflow_regen_helper <data file>
//
// After each rebuild it prints "rebuilt <n>". It runs until killed.

#include "CancellingPrompt.h"
#include "Cshf.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxTabState.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    CCancellingPrompt prompt; // nobody is there to ask
    CKxDatabase db(0);
    if (!db.Open(QString::fromLocal8Bit(argv[1]))) {
        std::printf("refused\n");
        return 1;
    }
    KxContext().SetDatabase(&db);
    CKxTabState state;
    SetKxTabState(&state);
    state.SetRightsText(QStringLiteral("0140 0141"));
    KxContext().SetOperator(QStringLiteral("101"), QString());
    for (int n = 1;; ++n) {
        QString message;
        if (!CCshf::RebuildCashFlowRows(&db, &message)) {
            std::printf("failed %s\n", qPrintable(message));
            std::fflush(stdout);
            return 1;
        }
        std::printf("rebuilt %d\n", n);
        std::fflush(stdout);
    }
}
