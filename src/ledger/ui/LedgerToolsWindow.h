#pragma once
// The ledger tools' entries of the function tree: 10114 exchange rates, 10131 voucher
// categories, 10132 carry-forward flags, 10133 entry templates. FALSE for another key.

class CCwDataType;

bool RunLedgerToolEntry(CCwDataType* module, int key);
// Installs the tools the voucher window asks for (LedgerTools.h): the exchange rates and the
// entry-template dialogs.
void InstallLedgerTools();
