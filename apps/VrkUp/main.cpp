// The upgrader: started by the main program with one argument text that says what is
// installed; offers a newer version from the download server and puts it in place.

#include "KxPrompt.h"
#include "UpgradeArguments.h"
#include "UpgradeDlg.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication qtApp(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("zuzedad"));
    QApplication::setApplicationName(QStringLiteral("VrkUp"));
    CUpgradeArguments args;
    if (argc < 2 || !args.Parse(QString::fromLocal8Bit(argv[1]))) {
        KxMessageBox(QStringLiteral("不能单独执行此程序！"), MB_OK | MB_ICONERROR);
        return 0;
    }
    CUpgradeDlg dlg(args);
    // The window shows only when there is something to offer.
    if (!dlg.CheckVersion())
        return 0;
    dlg.DoModal();
    return 0;
}
