// A second program that shifts and renumbers the vouchers of March 2008 over and over, so that
// the renumbering test can kill it in the middle of a renumbering.
//
//   kx_voucher_renumber_helper <kind> <database> <server> <user>
//   (password in KX_HELPER_PASSWORD)
//
// Numbers that start at 0001 are shifted one place back (0001.. become 0002..), shifted ones
// renumbered back to 0001... Before each operation it prints "begin <S|R>", after its commit
// "done"; it runs until it is killed.

#include "CancellingPrompt.h"
#include "HelperProgram.h"
#include "VoucherBook.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 5)
        return 2;
    CCancellingPrompt prompt;
    CKxDatabase db(KxHelperProgram::KindArg(argv));
    if (!KxHelperProgram::OpenFromArgs(db, argv))
        return 1;
    COperatingEnvironment env;
    KxHelperProgram::SetUpOperator(env, db, QString::fromLocal8Bit(argv[2]), 2008, QStringLiteral("0138"));

    const QString period = QStringLiteral("200803");
    const QString word = QString::fromUtf8("记");
    for (;;) {
        // Numbers from 0001 are shifted, shifted ones renumbered.
        bool ok = true;
        const int first = db.QueryInt(QStringLiteral("Select Count(*) From CWDIR1 Where TT=? And CER=?"), QString(),
                                      {period, word + QStringLiteral("0001")}, &ok);
        if (!ok) {
            std::printf("unreadable\n");
            return 1;
        }
        const bool shift = first > 0;
        CLedgerBookContext ctx(&db, 1);
        QString message;
        QString report;
        int changed = -1;
        std::printf("begin %s\n", shift ? "S" : "R");
        std::fflush(stdout);
        if (shift)
            changed = ctx.ChangeVoucherNumbers(false, period, word + QStringLiteral("0001"), QString(), 1, &report,
                                               &message);
        else
            changed = ctx.RenumberVoucherClass(period, word, QString(), &report, &message);
        if (changed < 0) {
            std::printf("failed %s %s\n", qPrintable(message), qPrintable(prompt.shown.join(u'|')));
            return 1;
        }
        std::printf("done\n");
        std::fflush(stdout);
    }
}
