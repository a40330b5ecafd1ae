/*
 * Opens one of three modal dialogs on the application's database according to a command key, and
 * supplies exchange rates through the ledger tools interface once InstallLedgerTools has
 * registered the object.
 */
#include "LedgerToolsWindow.h"

#include "CarryFlagDlg.h"
#include "ExchangeRateDlg.h"
#include "KxContext.h"
#include "LedgerTools.h"
#include "VoucherCategoryDlg.h"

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
        // A rate of 0 counts as not found and leads to the currency lookup. The leading :: reaches
        // the free function, which this method's own name hides.
        const double rate = ::GetExchangeRate(1, date, code, db);
        return rate != 0 ? rate : GetCurrencyRate(code, date, db);
    }
};

} // namespace

void InstallLedgerTools()
{
    // Static, because SetLedgerTools receives its address and the object must outlive this call.
    static CLedgerToolsOfBook tools;
    SetLedgerTools(&tools);
}
