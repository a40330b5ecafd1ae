/*
 * Registers the payroll data type, its link view and sheet windows, and a runner that opens a
 * modal dialog for a function key. The runner returns true when it knew the key, false otherwise.
 */
#include "PayrollWindow.h"

#include "GzBookView.h"
#include "GzDataDlg.h"
#include "GzDataType.h"
#include "GzEmplDlg.h"
#include "GzPayDlg.h"
#include "GzToZwView.h"
#include "GzVoucherDlg.h"
#include "GzXmDlg.h"
#include "GzXmcDlg.h"
#include "KxContext.h"
#include "KxDepDlg.h"
#include "SystemModule.h"
#include "ToZwView.h"

void InitPayrollWindows()
{
    AddKxDataTypeMaker(QStringLiteral("GZ"), [] { return std::make_unique<CGzDataType>(); });
    // 会计连接: the payroll link kinds in the link window.
    InstallToZwWindow(146, [](CToZwDoc* doc, QWidget* parent) -> CToZwView* { return new CGzToZwView(doc, parent); });
    InstallGzSheetWindows();
    CGzDataType::SetEntryRunner([](int key) {
        // Fetched on each call, so a dialog gets the database that is current when it opens, not
        // the one at start-up.
        CKxDatabase* db = KxContext().GetDatabase();
        switch (key - CGzDataType::kBase) {
        case 2: CGzXmDlg(db, 0).exec(); return true;
        case 3: CGzXmcDlg(db, 0).exec(); return true;
        case 4: CKxDepDlg(db, 0, 6, 1, 0).exec(); return true;
        case 5: CGzPayDlg(db, 0).exec(); return true;
        case 6: CGzEmplDlg(db, 0).exec(); return true;
        case 7: CGzDataDlg(db).exec(); return true;
        default: break;
        }
        // Compared as a full key, not as an offset from kBase like the cases above.
        if (key == 10623) {
            CGzVoucherDlg(db).exec();
            return true;
        }
        return false;
    });
}
