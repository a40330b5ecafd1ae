// A second program that switches the voucher category "A" on and off again and again (every
// voucher number gains the word, then loses it), so that the category test can kill it in the
// middle of a rename.
//
//   kx_category_rename_helper <kind> <database> <server> <user>   (password in KX_HELPER_PASSWORD)
//
// It prints "done" after each add and each delete.

#include "CancellingPrompt.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxTabState.h"
#include "OperatingEnvironment.h"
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
    const int kind = std::atoi(argv[1]);
    CKxConnectInfo info(kind);
    info.server = QString::fromLocal8Bit(argv[3]);
    info.user = QString::fromLocal8Bit(argv[4]);
    info.password = qEnvironmentVariable("KX_HELPER_PASSWORD");
    CKxDatabase db(kind);
    if (!db.Open(QString::fromLocal8Bit(argv[2]), info)) {
        std::printf("refused\n");
        return 1;
    }
    KxContext().SetDatabase(&db);
    COperatingEnvironment env;
    env.AttachDatabase(&db);
    env.m_nPY = 2008;
    env.SetOperatorCode(QStringLiteral("101"));
    SetAppEnvironment(&env);
    KxContext().SetOperator(QStringLiteral("101"), QString());
    KxContext().SetUnitCode(QString());
    KxTabState().SetRightsText(QStringLiteral("0101 0114"));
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
