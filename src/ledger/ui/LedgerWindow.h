#pragma once
// Start-up of the ledger: its two module descriptors join the program's makers, and the
// function-tree items that are dialogs open their windows.

void InitLedgerWindows();
