// A second program that changes the inventory parameter "单号长度" (number 8) back and forth
// (4 digits, 6 digits, 4 digits, ...) as dialog 822 does, each change with its side action, the
// width change of every document number of the six stock tables, so that the inventory tests
// can kill it in the middle of a change.
//
//   kx_inventory_param_helper <data file> [<n>]
//
// After each change it prints "changed <n> <value>". With <n> given, change n stops after its
// side action has rewritten the numbers and before the parameter row and the log row are
// written: it prints "inside <n>" and waits there until killed. Otherwise it runs until killed.

#include "CancellingPrompt.h"
#include "HelperProgram.h"
#include "InventoryParams.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxLogTask.h"
#include "KxTabState.h"
#include "StockDocEngine.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const int stopIn = argc > 2 ? std::atoi(argv[2]) : 0;
    CCancellingPrompt prompt; // nobody is there to ask
    CKxTabState state;
    CKxDatabase db(0);
    if (!KxHelperProgram::OpenDataFileForOperator(state, db, argv[1], QStringLiteral("0702")))
        return 1;
    if (!BeginWorkSession(&db)) {
        std::printf("refused\n");
        return 1;
    }
    int n = 1;
    // The stock engine's side action of the number length, run inside the change.
    SetInventoryParamSideAction([&](CKxDatabase* target, int index, int, int value) {
        if (index != 8)
            return true;
        QString message;
        if (!CStockDocEngine::ChangeDocNumberWidth(target, value, &message)) {
            std::printf("failed %s\n", qPrintable(message));
            std::fflush(stdout);
            return false;
        }
        if (n == stopIn) {
            KxHelperProgram::StopAndWait(QByteArray("inside " + QByteArray::number(n)).constData());
            std::_Exit(3); // standard input closed before the kill: end with nothing committed
        }
        return true;
    });
    for (;; ++n) {
        const int value = GetInventoryParamInt(8, &db) == 0 ? 2 : 0;
        QString message;
        if (!SetInventoryParam(&db, 8, value, &message)) {
            std::printf("failed %s %s\n", qPrintable(message), qPrintable(prompt.shown.join(u' ')));
            std::fflush(stdout);
            return 1;
        }
        std::printf("changed %d %d\n", n, value);
        std::fflush(stdout);
    }
}
