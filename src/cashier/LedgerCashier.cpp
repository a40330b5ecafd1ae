/*
 * Passes the ledger's cashier calls on to the bank, fund account and slip code through one static
 * object; table creation stops at the first step that fails.
 */
#include "LedgerCashier.h"

#include "Bk.h"
#include "XmBank.h"
#include "YsMoneyRecord.h"

bool CLedgerCashier::CreateTables(CKxDatabase* db)
{
    CXmBank banks;
    CBk accounts;
    return banks.CreateTable(db, 0) && accounts.CreateTable(db, 0) && UpgradeYsMoneyTable(db);
}

bool CLedgerCashier::InsertDefaultBanks(CKxDatabase* db)
{
    return CXmBank::InsertDefaultBanks(db);
}

bool CLedgerCashier::SetYsMoneyNumberLength(CKxDatabase* db, int slipType, int digits, QString* message)
{
    // The leading `::` selects the free function; without it the method would call itself.
    return ::SetYsMoneyNumberLength(db, slipType, digits, message);
}

ILedgerCashier* InstallLedgerCashier()
{
    static CLedgerCashier cashier;
    return SetLedgerCashier(&cashier);
}
