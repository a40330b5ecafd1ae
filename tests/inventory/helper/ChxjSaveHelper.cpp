// A second program that saves the sales price table of 20050301 over and over, every item at
// 10 and then every item at 20, so that the inventory tests can kill it in the middle of a
// save.
//
//   kx_chxj_save_helper <data file> <items>
//
// After each save it prints "saved <n>". It runs until killed.

#include "CancellingPrompt.h"
#include "ChxjRecord.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxTabState.h"
#include "OperatingEnvironment.h"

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
    state.SetRightsText(QStringLiteral("0781"));
    KxContext().SetOperator(QStringLiteral("101"), QString());
    GetAppEnvironment().m_nPY = 2005;
    GetAppEnvironment().m_nMM = 0;
    CKxDatabase db(0);
    if (!db.Open(QString::fromLocal8Bit(argv[1]))) {
        std::printf("refused\n");
        return 1;
    }
    KxContext().SetDatabase(&db);
    const int items = QString::fromLocal8Bit(argv[2]).toInt();
    for (int n = 1;; ++n) {
        CChxjRecordArray rows;
        for (int i = 0; i < items; ++i) {
            CChxjRecord r;
            r.KNO = QString::asprintf("%05d", i);
            r.CHX = QStringLiteral("1");
            r.T = QStringLiteral("20050301");
            r.PR = n % 2 ? 10 : 20;
            r.OPR[0] = QStringLiteral("101");
            rows.append(r);
        }
        QString message;
        if (!CChxjRecord::SaveTable(&db, 0, QString(), QString(), QStringLiteral("20050301"), rows, &message)) {
            std::printf("failed %s\n", qPrintable(message));
            std::fflush(stdout);
            return 1;
        }
        std::printf("saved %d\n", n);
        std::fflush(stdout);
    }
}
