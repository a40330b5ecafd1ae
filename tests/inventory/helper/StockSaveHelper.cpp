// A second program that saves purchases into one number series, each under the next free
// number as the document window proposes it, asking again when another saver took the number.
//
//   kx_stock_save_helper <kind> <database> <server> <user> <count>
//   (password in KX_HELPER_PASSWORD)
//
// Prints "saved <count>" when done, "failed <message>" when a save is refused otherwise.

#include "CancellingPrompt.h"
#include "HelperProgram.h"
#include "StockDocEngine.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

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
    KxHelperProgram::SetUpOperator(env, db, QString::fromLocal8Bit(argv[2]), 2005,
                                   QStringLiteral("0710 0750 0740"));
    env.m_nMM = 0;
    const int count = std::atoi(argv[5]);
    for (int saved = 0; saved < count;) {
        CStockDocEngine head;
        head.YW = 0;
        head.F = 1;
        head.T = QStringLiteral("20050305");
        head.TT = QStringLiteral("200503");
        head.LNO = QStringLiteral("01");
        head.OPR[0] = QStringLiteral("101");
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
