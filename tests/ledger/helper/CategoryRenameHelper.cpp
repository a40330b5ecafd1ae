// A second program that switches the voucher category "A" on and off again and again (every
// voucher number gains the word, then loses it), so that the category test can kill it in the
// middle of a rename.
//
//   kx_category_rename_helper <kind> <database> <server> <user>   (password in KX_HELPER_PASSWORD)
//
// It prints "done" after each add and each delete.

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
    KxHelperProgram::SetUpOperator(env, db, QString(), 2008, QStringLiteral("0101 0114"));
    for (;;) {
        QString message;
        QString notice;
        CVoucherCategory a;
        a.CNO = QStringLiteral("A");
        a.NA = QStringLiteral("A");
        // After a killed run the category may be there already: the add is refused, the delete goes on.
        if (a.Add(&db, &message, &notice))
            std::printf("done\n");
        std::fflush(stdout);
        message.clear();
        if (CVoucherCategory().Delete(QStringLiteral("A"), &db, &message, &notice))
            std::printf("done\n");
        std::fflush(stdout);
    }
}
