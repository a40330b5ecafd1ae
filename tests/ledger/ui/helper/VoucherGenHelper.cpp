// A second program that generates vouchers through the generator dialog, so that the tests can
// run two at once or kill one in the middle of a generation.
//
//   kx_voucher_gen_helper <kind> <database> <server> <user> <count|stall>
//   (password in KX_HELPER_PASSWORD)
//
// Each voucher of March 2008 debits 1001 and credits 5101 with 10, in class "记"; the generator
// marks its "document" in GENMARK inside the voucher's transaction. With a count it prints
// "done <number>" after each voucher and retries (a new number, the lock again) as an operator
// would; with "stall" it prints "stalling" from inside the transaction and waits to be killed.

#include "HelperProgram.h"
#include "KxEdit.h"
#include "KxPrompt.h"
#include "VoucherGenDlg.h"

#include <QApplication>
#include <QThread>

#include <cstdio>
#include <cstdlib>

namespace {

// Nobody answers: a held lock is tried again, every other message is acknowledged.
class RetryingPrompt final : public KxHelperProgram::CUnattendedPrompt
{
public:
    int MessageBox(const QString& text, const QString&, unsigned) override
    {
        if (text.contains(QStringLiteral("正在执行着下列操作"))) {
            QThread::msleep(20);
            return IDRETRY;
        }
        std::printf("message %s\n", text.toUtf8().constData());
        std::fflush(stdout);
        return IDOK;
    }
};

class HelperGenDlg final : public CVoucherGenDlg
{
public:
    explicit HelperGenDlg(CKxDatabase* db) : CVoucherGenDlg(798, 1, db, 0, nullptr) {}
    bool stall = false;

    bool BuildLines() override
    {
        CVoucherLine debit;
        debit.KNO = QStringLiteral("1001");
        debit.MRY = QStringLiteral("生成");
        debit.F = 1;
        debit.MY = 10;
        CVoucherLine credit = debit;
        credit.KNO = QStringLiteral("5101");
        credit.F = -1;
        m_lines = {debit, credit};
        return true;
    }
    bool AfterWrite(int lineCount) override
    {
        if (!m_pDatabase->Execute(QStringLiteral("Insert Into GENMARK(TT,CER) Values(?,?)"), QString(),
                                  {m_header.TT, lineCount ? m_header.CER : QString()}))
            return false;
        if (stall) {
            std::printf("stalling\n");
            std::fflush(stdout);
            for (;;)
                QThread::msleep(1000);
        }
        return true;
    }
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 6)
        return 2;
    RetryingPrompt prompt;
    CKxDatabase db(KxHelperProgram::KindArg(argv));
    if (!KxHelperProgram::OpenFromArgs(db, argv))
        return 1;
    COperatingEnvironment env;
    KxHelperProgram::SetUpOperator(env, db, QString::fromLocal8Bit(argv[2]), 2008, QStringLiteral("0112"));

    const bool stall = QByteArray(argv[5]) == "stall";
    const int count = stall ? 1 : std::atoi(argv[5]);
    HelperGenDlg dlg(&db);
    dlg.stall = stall;
    dlg.show();
    int made = 0;
    for (int attempt = 0; made < count && attempt < count * 50; ++attempt) {
        dlg.m_pYear->setText(QStringLiteral("2008"));
        dlg.m_pMonth->setText(QStringLiteral("03"));
        dlg.m_pDay->setText(QStringLiteral("10"));
        dlg.OnMaxNumber();
        if (!dlg.Generate())
            continue;
        ++made;
        std::printf("done %s\n", dlg.m_header.CER.toUtf8().constData());
        std::fflush(stdout);
    }
    return made == count ? 0 : 3;
}
