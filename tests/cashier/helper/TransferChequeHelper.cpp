// A second program that saves transfer cheques and changes them, over and over, so that the
// slip tests can kill it in the middle of a save.
//
//   kx_transfer_cheque_helper <data file> <first number>
//
// After each save and change it prints "saved <n>". It runs until killed.

#include "CancellingPrompt.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxTabState.h"
#include "OperatingEnvironment.h"
#include "YsNoteSave.h"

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
    CKxTabState state;
    SetKxTabState(&state);
    state.SetRightsText(QStringLiteral("0250 0252 0258"));
    KxContext().SetOperator(QStringLiteral("101"), QString());
    GetAppEnvironment().m_nPY = 2005;
    const int length = CYsMoneyRecord::NumberLength(1, &db);
    for (int n = QString::fromLocal8Bit(argv[2]).toInt();; ++n) {
        // A new transfer cheque between own accounts, then a change of its amount.
        CYsNoteEdit edit;
        edit.doc.LB = 1;
        edit.doc.Fs = 1;
        edit.doc.DH = QString::number(n).rightJustified(length, u'0');
        edit.doc.T = QStringLiteral("20050315");
        edit.doc.My = n;
        edit.doc.Mry = QStringLiteral("调拨");
        edit.doc.MNA1 = QStringLiteral("本单位");
        edit.accountText = QStringLiteral("0001 基本户");
        edit.partyText = QStringLiteral("0006 一般户");
        CYsNoteResult saved;
        if (!SaveYsNote(&db, QString(), edit, saved)) {
            std::printf("failed %s\n", qPrintable(saved.message));
            std::fflush(stdout);
            return 1;
        }
        CYsNoteEdit changed = edit;
        changed.change = true;
        changed.stored = edit.doc;
        changed.doc.My = n + 0.5;
        if (!SaveYsNote(&db, QString(), changed, saved)) {
            std::printf("failed %s\n", qPrintable(saved.message));
            std::fflush(stdout);
            return 1;
        }
        std::printf("saved %d\n", n);
        std::fflush(stdout);
    }
}
