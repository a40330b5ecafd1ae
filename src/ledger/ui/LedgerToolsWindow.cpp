/*
 * Connects the ledger's tool dialogs to the rest of the program in two ways. RunLedgerToolEntry
 * opens a dialog by its function key, while InstallLedgerTools registers an object through which
 * other code gets exchange rates and runs the template dialogs.
 */
#include "LedgerToolsWindow.h"

#include "CarryFlagDlg.h"
#include "ExchangeRateDlg.h"
#include "KxContext.h"
#include "LedgerTools.h"
#include "VoucherCategoryDlg.h"
#include "VoucherTemplateDlg.h"

#include <QDate>

// The result says whether the key was known, not how the dialog ended: closing it without a change
// still gives true.
bool RunLedgerToolEntry(CCwDataType* module, int key)
{
    Q_UNUSED(module);
    switch (key) {
    case 10114: {
        CExchangeRateDlg dlg(KxContext().GetDatabase());
        dlg.DoModal();
        return true;
    }
    case 10131: {
        CVoucherCategoryDlg dlg(KxContext().GetDatabase());
        dlg.DoModal();
        return true;
    }
    case 10132: {
        CCarryFlagDlg dlg(KxContext().GetDatabase());
        dlg.DoModal();
        return true;
    }
    case 10133: {
        CVoucherTemplateDlg dlg(KxContext().GetDatabase(), 0);
        dlg.DoModal();
        return true;
    }
    default:
        return false;
    }
}

namespace {

class CLedgerToolsOfBook : public ILedgerTools
{
public:
    // An account of book 1 with foreign-currency accounting, else a currency code.
    double GetExchangeRate(CKxDatabase* db, const QString& code, const QString& date) override
    {
        // A rate of 0 means none was found for an account, and the code is then tried as a
        // currency. The `::` is required because the method's own name hides the global function.
        const double rate = ::GetExchangeRate(1, date, code, db);
        return rate != 0 ? rate : GetCurrencyRate(code, date, db);
    }
    bool HasTemplateDialogs() const override { return true; }
    bool RunTemplateDialog(CKxDatabase* db, int mode, const QString& date, const QString& period, int position,
                           CTemplateChoice* choice, QWidget* parent) override
    {
        CVoucherTemplateDlg dlg(db, mode == 1 ? 1 : 0, parent);
        if (mode == 1) {
            // A date such as "20240315" sets year, month and day; an invalid one leaves the
            // dialog's own values. Date and period count only in mode 1, and the position only in
            // the other modes.
            const QDate day = QDate::fromString(date, QStringLiteral("yyyyMMdd"));
            if (day.isValid()) {
                dlg.m_nYear = day.year();
                dlg.m_nMonth = day.month();
                dlg.m_nDay = day.day();
            }
            dlg.m_strMonth = period;
        } else if (position > 0) {
            dlg.m_current.N = position;
        }
        if (dlg.DoModal() != IDOK)
            return false;
        // The choice is filled only after OK, and both it and its line list may be null when the
        // caller does not need them.
        if (choice) {
            choice->nTemplate = dlg.m_current.N;
            choice->nCarryFlag = dlg.m_current.bz;
            if (choice->pLines)
                *choice->pLines = dlg.m_lines;
        }
        return true;
    }
    bool RunNewTemplateEditor(CKxDatabase* db, int* templateNumber, QWidget* parent) override
    {
        CVoucherTemplateEditDlg editor(db, 0, true, parent);
        editor.m_nPresetKind = 1;
        if (editor.DoModal() != IDOK)
            return false;
        if (templateNumber)
            *templateNumber = editor.m_record.N;
        return true;
    }
};

} // namespace

void InstallLedgerTools()
{
    // The object is static because its address is handed over and must stay valid after this
    // function returns.
    static CLedgerToolsOfBook tools;
    SetLedgerTools(&tools);
}
