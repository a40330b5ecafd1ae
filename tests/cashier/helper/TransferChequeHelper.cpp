// A second program that saves transfer cheques through the engine, as another machine would.
//
//   kx_transfer_cheque_helper <kind> <database> <server> <user> <first number> [once]
//
// Without "once" it saves a cheque and changes it, over and over, printing "saved <n>" after
// each, so that a test can kill it in the middle of a save. With "once" it saves the one cheque
// and prints "stored" or "refused <message>"; while another holds the lock it waits its turn.

#include "HelperProgram.h"
#include "WaitingPrompt.h"
#include "YsNoteSave.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

CYsNoteEdit TransferCheque(int n, int length)
{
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
    return edit;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 6)
        return 2;
    CWaitingPrompt prompt;
    CKxDatabase db(KxHelperProgram::KindArg(argv));
    if (!KxHelperProgram::OpenFromArgs(db, argv))
        return 1;
    COperatingEnvironment env;
    KxHelperProgram::SetUpOperator(env, db, QString(), 2005, QStringLiteral("0250 0252 0258"));
    const int length = CYsMoneyRecord::NumberLength(1, &db);
    const int first = QString::fromLocal8Bit(argv[5]).toInt();
    if (argc > 6) {
        CYsNoteEdit edit = TransferCheque(first, length);
        CYsNoteResult saved;
        if (SaveYsNote(&db, QString(), edit, saved))
            std::printf("stored\n");
        else
            std::printf("refused %s\n", saved.message.toUtf8().constData());
        return 0;
    }
    for (int n = first;; ++n) {
        // A new transfer cheque between own accounts, then a change of its amount.
        CYsNoteEdit edit = TransferCheque(n, length);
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
