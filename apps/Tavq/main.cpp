// The main program of the suite: the log-in, then the main window until it is closed.

#include "AccountingApp.h"
#include "AppCommandLine.h"

#ifndef KX_NO_FORMS
#include "FormLayer.h"
#include "FormTreeCtrl.h"
#endif
#ifndef KX_NO_REPORT
#include "KxbbChildFrm.h"
#endif

#ifndef KX_NO_LEDGER
#include "LedgerWindow.h"
#endif
#ifndef KX_NO_PAYROLL
#include "PayrollWindow.h"
#endif
#ifndef KX_NO_CASHIER
#include "CashierWindow.h"
#endif
#ifndef KX_NO_INVENTORY
#include "InventoryWindow.h"
#endif
#ifndef KX_NO_ASSETS
#include "GdWindow.h"
#endif

#ifndef KX_NO_UPGRADE
#include "CloseRequest.h"
#include "KxPath.h"

#include <QDir>
#include <QMainWindow>
#endif

#include <QApplication>
#include <QStringList>

int main(int argc, char** argv)
{
    QApplication qtApp(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("zuzedad"));
    QApplication::setApplicationName(QStringLiteral("Tavq"));

    // Data files prepared from here on get the form and print-setting tables.
#ifndef KX_NO_FORMS
    InitFormLayer();
    InitFormWindows();
#endif
    // The ledgers join the modules after system management, the report designer after them.
#ifndef KX_NO_LEDGER
    InitLedgerWindows();
#endif
    // The cash-flow items serve the ledger's cash-flow seam.
#ifndef KX_NO_CASHIER
    InitCashierWindows();
#endif
    // Inventory joins the modules after the ledgers, whose links it uses.
#ifndef KX_NO_INVENTORY
    InitInventoryWindows();
#endif
    // The report designer joins the modules, with 报表 in the function box.
#ifndef KX_NO_REPORT
    InitReportWindows();
#endif
    // Payroll (工资) after the report designer.
#ifndef KX_NO_PAYROLL
    InitPayrollWindows();
#endif
    // Fixed assets (固定资产) after payroll.
#ifndef KX_NO_ASSETS
    InitAssetsWindows();
#endif

    // One optional data file on the command line, preselected for the log-in; the program
    // prints nothing and serves no DDE, so such a request ends it.
    const KxCommandLine line = ParseCommandLine(QApplication::arguments());
    if (line.printOrDde)
        return 0;
    CTavqApp app;
    if (!app.InitInstance(line.dataFile))
        return 0;
#ifndef KX_NO_UPGRADE
    // The upgrader asks before it replaces the program: the main window's own close, which
    // asks about unsaved work.
    CCloseListener closeListener;
    closeListener.CloseHandler = []() {
        bool closing = true;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (qobject_cast<QMainWindow*>(w) && w->isVisible())
                closing = w->close() && closing;
        }
        return closing;
    };
    if (!closeListener.Listen(QDir(GetParentPath(GetExePath())).absolutePath()))
        qWarning("the upgrader's close request cannot be heard");
#endif
    const int result = qtApp.exec();
    app.ExitInstance();
    return result;
}
