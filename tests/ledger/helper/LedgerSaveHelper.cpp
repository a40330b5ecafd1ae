// A second program that writes vouchers into a book over and over, so that the ledger tests
// can kill it in the middle of a write.
//
//   kx_ledger_save_helper <kind> <database> <server> <user>   (password in KX_HELPER_PASSWORD)
//
// Each round, in one transaction, writes a directory row and twenty lines, reviews an earlier
// voucher and deletes another; after each commit it prints "saved <n>". It runs until killed.

#include "CancellingPrompt.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxTabState.h"
#include "VoucherBook.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 5)
        return 2;
    CCancellingPrompt prompt; // nobody is there to ask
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
    CKxTabState state;
    SetKxTabState(&state);
    CLedgerBookContext ctx(&db, 1);
    const char* accounts[] = {"100201", "100202", "113101"};
    // Numbers go on after those of an earlier run: the directory holds each number once.
    bool counted = false;
    const int held = db.QueryInt(QStringLiteral("Select Count(*) From CWDIR1"), QString(), QVariantList(), &counted);
    if (!counted) {
        std::printf("not counted\n");
        return 1;
    }
    for (int n = held + 1;; ++n) {
        if (!db.BeginTrans())
            return 1;
        ctx.m_header.Clear();
        ctx.m_header.HDO = n % 2 ? QStringLiteral("01") : QStringLiteral("02");
        ctx.m_header.TT = QStringLiteral("2005%1").arg(1 + n % 12, 2, 10, QLatin1Char('0'));
        ctx.m_header.T = ctx.m_header.TT + QStringLiteral("15");
        ctx.m_header.CER = QStringLiteral("记%1").arg(n % 10000, 4, 10, QLatin1Char('0'));
        bool ok = ctx.InsertHeader();
        for (int i = 0; ok && i < 20; ++i) {
            ctx.m_line.Clear();
            ctx.m_line.KNO = QString::fromLatin1(accounts[i % 3]);
            ctx.m_line.F = i % 2 ? -1 : 1;
            ctx.m_line.MY = 10 + n % 7 + i;
            ctx.m_line.NU = i;
            ctx.m_line.DZ = 3;
            ok = ctx.InsertLine(i, 1, 0, false);
        }
        ok = ok && db.Execute(QStringLiteral("Update CWBOOK1 Set MK='4' Where CER=?"), QString(),
                              QVariantList{QStringLiteral("记%1").arg((n / 2) % 10000, 4, 10, QLatin1Char('0'))});
        ok = ok && db.Execute(QStringLiteral("Delete From CWBOOK1 Where CER=? And RN<5"), QString(),
                              QVariantList{QStringLiteral("记%1").arg((n / 3) % 10000, 4, 10, QLatin1Char('0'))});
        if (!ok || !db.CommitTrans()) {
            std::printf("not saved\n");
            return 1;
        }
        std::printf("saved %d\n", n);
        std::fflush(stdout);
    }
}
