// A second program that converts an older inventory data file and stops inside the
// conversion, so that the inventory tests can kill it there.
//
//   kx_inventory_upgrade_helper <data file> <statement> [link]
//
// After the given statement of the conversion it prints "inside <n>" and waits to be killed;
// a conversion that ends first prints "done <statements>" or "failed". With "link" the
// operator may change the chart and answered Yes to both settlement questions.

#include "CancellingPrompt.h"
#include "InventoryUpgrade.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxTabState.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    CCancellingPrompt prompt; // nobody is there to ask
    CKxDatabase db(0);
    if (!db.Open(QString::fromLocal8Bit(argv[1]))) {
        std::printf("refused\n");
        return 1;
    }
    KxContext().SetDatabase(&db);
    const int stopAt = QString::fromLocal8Bit(argv[2]).toInt();
    static int statements = 0;
    CInventoryUpgrade::SetStatementHook([stopAt](int n) {
        statements = n;
        if (n != stopAt)
            return;
        std::printf("inside %d\n", n);
        std::fflush(stdout);
        // Waits for the kill: the test closes nothing before it.
        std::getchar();
        std::_Exit(3);
    });
    CInventoryUpgrade upgrade(&db);
    if (argc > 3 && QString::fromLocal8Bit(argv[3]) == QStringLiteral("link")) {
        KxTabState().SetRightsText(QStringLiteral("0102"));
        upgrade.SetSettlementLink(1, true);
        upgrade.SetSettlementLink(-1, true);
    }
    QString message;
    const bool done = upgrade.Upgrade(&message);
    if (done)
        std::printf("done %d\n", statements);
    else
        std::printf("failed %s\n", qPrintable(message));
    std::fflush(stdout);
    return done ? 0 : 1;
}
