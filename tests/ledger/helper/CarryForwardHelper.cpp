// A second program that carries the book of one year into the next, slowly, so that the
// carry-over test can kill it half way through.
//
//   kx_carry_forward_helper <kind> <old database> <new database> <server> <user>
//   (password in KX_HELPER_PASSWORD)
//
// It prints "row <n>" before each year-begin row it writes (and waits a little there), then
// "done" after the new year's commit and again after the old year's.

#include "CancellingPrompt.h"
#include "CarryOver.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxTabState.h"
#include "KxTransaction.h"
#include "OperatingEnvironment.h"
#include "VoucherBook.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 6)
        return 2;
    CCancellingPrompt prompt;
    const int kind = std::atoi(argv[1]);
    CKxConnectInfo info(kind);
    info.server = QString::fromLocal8Bit(argv[4]);
    info.user = QString::fromLocal8Bit(argv[5]);
    info.password = qEnvironmentVariable("KX_HELPER_PASSWORD");
    CKxDatabase old(kind);
    CKxDatabase next(kind);
    if (!old.Open(QString::fromLocal8Bit(argv[2]), info) || !next.Open(QString::fromLocal8Bit(argv[3]), info)) {
        std::printf("refused\n");
        return 1;
    }
    KxContext().SetDatabase(&old);
    COperatingEnvironment env;
    env.AttachDatabase(&old);
    env.m_nPY = 2008;
    env.SetOperatorCode(QStringLiteral("101"));
    SetAppEnvironment(&env);
    KxContext().SetOperator(QStringLiteral("101"), QString());
    KxContext().SetUnitCode(QString());
    KxTabState().SetRightsText(QStringLiteral("0101 0102 0103 0105"));
    SetCarryForwardFaultHook([](const QString& step, int count) {
        if (step == QStringLiteral("row")) {
            std::printf("row %d\n", count);
            std::fflush(stdout);
            QThread::msleep(40);
        }
        return true;
    });
    QString message;
    CLedgerBookContext ctx(&next, 1);
    if (!ctx.CarryForwardToNewYear(&old, &message, false)) {
        std::printf("failed %s\n", qPrintable(message));
        return 1;
    }
    std::printf("done\n");
    std::fflush(stdout);
    CKxTransaction tx(&old);
    if (!tx.IsActive() || !ctx.FinishCarryForward(&old, 2009, &message) || !tx.Commit()) {
        std::printf("failed %s\n", qPrintable(message));
        return 1;
    }
    std::printf("done\n");
    std::fflush(stdout);
    return 0;
}
