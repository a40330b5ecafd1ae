#pragma once
// The cashier's slips, banks and fund accounts as the single-entry ledger reaches them
// through its cashier seam.

#include "LedgerSeams.h"

class CLedgerCashier final : public ILedgerCashier
{
public:
    [[nodiscard]] bool CreateTables(CKxDatabase* db) override;
    [[nodiscard]] bool InsertDefaultBanks(CKxDatabase* db) override;
    [[nodiscard]] bool SetYsMoneyNumberLength(CKxDatabase* db, int slipType, int digits, QString* message) override;
};

// The one object, installed into the seam; the object it replaced is returned.
ILedgerCashier* InstallLedgerCashier();
