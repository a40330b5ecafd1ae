// A second program that saves, changes and deletes whole vouchers over and over, so that the
// voucher tests can kill it in the middle of a save.
//
//   kx_voucher_save_helper <kind> <database> <server> <user> <seed>
//   (password in KX_HELPER_PASSWORD)
//
// Every voucher of March 2008 debits 1131 (split over two auxiliary items) and 1001 and credits
// 5101. Before each operation it prints "begin <N|C|D> <number> <1131 amount> <1001 amount>",
// after its commit "done"; it runs until it is killed.

#include "CancellingPrompt.h"
#include "HelperProgram.h"
#include "VoucherRows.h"

#include <QCoreApplication>
#include <QRandomGenerator>

#include <cstdio>
#include <cstdlib>

namespace {

CVoucherLine Line(const char* kno, int f, double my, const char* aux = "")
{
    CVoucherLine l;
    l.KNO = QString::fromLatin1(kno);
    l.F = f;
    l.MY = my;
    l.MRY = QStringLiteral("往来");
    l.K[0] = QString::fromLatin1(aux);
    if (*aux)
        l.K[2] = QStringLiteral("501"); // the account's second group: a whole detail line
    return l;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 6)
        return 2;
    CCancellingPrompt prompt;
    QRandomGenerator random(quint32(std::atoi(argv[5])));

    CKxDatabase db(KxHelperProgram::KindArg(argv));
    if (!KxHelperProgram::OpenFromArgs(db, argv))
        return 1;
    COperatingEnvironment env;
    KxHelperProgram::SetUpOperator(env, db, QString::fromLocal8Bit(argv[2]), 2008, QStringLiteral("0112"));

    const QString period = QStringLiteral("200803");
    for (;;) {
        QStringList lists[1];
        bool ok = true;
        db.QueryStringColumns(QStringLiteral("Select rtrim(CER) From CWDIR1 Order By CER"), QString(), QVariantList(),
                              lists, 1, &ok);
        if (!ok) {
            std::printf("unreadable\n");
            return 1;
        }
        const QStringList stored = lists[0];
        const int pick = int(random.bounded(10));
        CLedgerBookContext ctx(&db, 1);
        QString message;
        bool done = false;
        const double a = 10 + random.bounded(90);
        const double b = 1 + random.bounded(50);
        const double x = 1 + random.bounded(int(a) - 1);
        const QList<CVoucherLine> main{Line("1131", 1, a), Line("1001", 1, b), Line("5101", -1, a + b)};
        const QList<CVoucherLine> details{Line("1131", 1, x, "301"), Line("1131", 1, a - x, "302")};
        if (stored.size() < 4 || pick < 4) {
            ctx.m_header.Clear();
            ctx.m_header.TT = period;
            ctx.m_header.T = QStringLiteral("20080315");
            ctx.m_header.OPP = QStringLiteral("101");
            ctx.m_header.CER = ctx.GetNewVoucherNumber(true, QStringLiteral("记"), period);
            std::printf("begin N %s %.0f %.0f\n", qPrintable(ctx.m_header.CER), a, b);
            std::fflush(stdout);
            done = ctx.SaveVoucherWithLines(true, QString(), QString(), main, details, {}, &message);
        } else if (pick < 8) {
            const QString number = stored.at(int(random.bounded(int(stored.size()))));
            ctx.m_header.Clear();
            ctx.m_header.TT = period;
            ctx.m_header.T = QStringLiteral("20080315");
            ctx.m_header.OPP = QStringLiteral("101");
            ctx.m_header.CER = number;
            std::printf("begin C %s %.0f %.0f\n", qPrintable(number), a, b);
            std::fflush(stdout);
            done = ctx.SaveVoucherWithLines(false, period, number, main, details, {}, &message);
        } else {
            const QString number = stored.at(int(random.bounded(int(stored.size()))));
            std::printf("begin D %s 0 0\n", qPrintable(number));
            std::fflush(stdout);
            done = ctx.DeleteVoucher(nullptr, period, number, false, &message);
        }
        if (!done) {
            std::printf("failed %s %s\n", qPrintable(message), qPrintable(prompt.shown.join(u'|')));
            return 1;
        }
        std::printf("done\n");
        std::fflush(stdout);
    }
}
