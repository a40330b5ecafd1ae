// A second program that makes one ledger voucher from reviewed asset businesses through the
// voucher dialog, so that the tests can kill it in the middle of the generation:
//
//   kx_gd_voucher_helper <kind> <database> <server> <user> <count>
//
// The businesses are numbers 0001 to <count> of 2004-03-10 of the unit without code. After the
// voucher is written and every business is marked, inside the generation's transaction, it
// prints "marked" and waits to be killed. It prints "refused <message>" when it cannot start.

#include "GdVoucherDlg.h"
#include "GdHelperBook.h"
#include "KxConnectInfo.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxLayout.h"
#include "KxTabState.h"
#include "OperatingEnvironment.h"
#include "UnattendedPrompt.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QThread>

#include <cstdio>

namespace {

class CQuietPrompt final : public KxHelperProgram::CUnattendedPrompt
{
public:
    int MessageBox(const QString& text, const QString&, unsigned) override
    {
        std::printf("refused %s\n", text.toUtf8().constData());
        std::fflush(stdout);
        return IDCANCEL;
    }
};

// Stops inside the generation's transaction, once the marks are written.
class CStoppingVoucherDlg : public CGdVoucherDlg
{
public:
    using CGdVoucherDlg::CGdVoucherDlg;
    bool AfterWrite(int lineCount) override
    {
        const bool marked = CGdVoucherDlg::AfterWrite(lineCount);
        std::printf(marked ? "marked\n" : "refused marks\n");
        std::fflush(stdout);
        // Waits for the test to kill it; the transaction stays open.
        QThread::sleep(600);
        return marked;
    }
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tavq"));
    if (argc < 6)
        return 2;
    CQuietPrompt prompt;
    CKxDatabase db(std::atoi(argv[1]));
    CKxTabState state;
    if (!OpenGdHelperBook(argv, db, state, QStringLiteral("0112 2109 2110 2112")))
        return 1;
    QStringList dates, numbers;
    for (int n = 1; n <= std::atoi(argv[5]); ++n) {
        dates << QStringLiteral("20040310");
        numbers << QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'));
    }
    CStoppingVoucherDlg dlg(&db, dates, numbers);
    dlg.show();
    QCoreApplication::processEvents();
    if (auto* number = qobject_cast<QLineEdit*>(KxFindControl(&dlg, 1004)))
        number->setText(QStringLiteral("0001"));
    if (auto* ok = qobject_cast<QAbstractButton*>(KxFindControl(&dlg, IDOK)))
        ok->click();
    std::printf("refused nothing generated\n");
    std::fflush(stdout);
    SetKxTabState(nullptr);
    return 0;
}
