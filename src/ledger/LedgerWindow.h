#pragma once
// Start-up of the ledger's windows: the function-tree items that are dialogs open them.

void InitLedgerWindows();
