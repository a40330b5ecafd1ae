// A second program that posts cheques into ledger vouchers through 798, as another machine would.
//
//   kx_slip_voucher_helper <kind> <database> <server> <user> <batch> [<first> <last>]
//
// With <first> and <last> it posts the cash cheques of those numbers (8 digits) as one voucher
// and prints "posted <documents>" or "refused <message>"; while another holds the lock it waits
// its turn. Without them it posts the first <batch> cheques not yet posted, over and over,
// printing "posted <documents>" after each voucher, so that a test can kill it in the middle
// of one; "done" when none is left.

#include "HelperProgram.h"
#include "WaitingPrompt.h"
#include "SlipVoucherDlg.h"

#include <QApplication>

#include <cstdio>

namespace {

// Posts the cash cheques `numbers` of 2005 as one voucher; the documents posted, -1 with
// `message` when refused.
int Post(CKxDatabase& db, const QStringList& numbers, QString& message)
{
    const QStringList periods(numbers.size(), QStringLiteral("2005"));
    const QList<int> ways(numbers.size(), 0);
    CSlipVoucherDlg dlg(&db, QString(), periods, numbers, 1, ways);
    dlg.show();
    QApplication::processEvents();
    dlg.OnMaxNumber();
    const bool posted = dlg.Generate();
    message = dlg.m_strMessage;
    dlg.hide();
    return posted && message.isEmpty() ? int(dlg.m_docs.numbers.size()) : -1;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 6)
        return 2;
    CWaitingPrompt prompt;
    CKxDatabase db(KxHelperProgram::KindArg(argv));
    if (!KxHelperProgram::OpenFromArgs(db, argv))
        return 1;
    COperatingEnvironment env;
    KxHelperProgram::SetUpOperator(env, db, QString(), 2005, QStringLiteral("0101 0112 0201 0249 0250 0251 0252"));
    QString message;
    if (argc > 7) {
        QStringList numbers;
        for (int n = std::atoi(argv[6]), last = std::atoi(argv[7]); n <= last; ++n)
            numbers.append(QString::number(n).rightJustified(8, u'0'));
        const int posted = Post(db, numbers, message);
        if (posted >= 0)
            std::printf("posted %d\n", posted);
        else
            std::printf("refused %s\n", message.toUtf8().constData());
        return 0;
    }
    const int batch = std::atoi(argv[5]);
    for (;;) {
        QStringList numbers[1];
        if (!db.QueryStringColumns(QStringLiteral("Select Rtrim(DH) From YsMoney Where LB='1' And Fs='0' And KTT='' "
                                                  "Order By DH"),
                                   QString(), QVariantList(), numbers, 1)) {
            std::printf("failed %s\n", db.LastError().toUtf8().constData());
            return 1;
        }
        if (numbers[0].isEmpty()) {
            std::printf("done\n");
            return 0;
        }
        const int posted = Post(db, numbers[0].mid(0, batch), message);
        if (posted < 0) {
            std::printf("failed %s\n", message.toUtf8().constData());
            std::fflush(stdout);
            return 1;
        }
        std::printf("posted %d\n", posted);
        std::fflush(stdout);
    }
}
