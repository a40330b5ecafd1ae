#pragma once
// Start-up of the cash-flow items: the ledger's cash-flow seam gets the real items, the
// seam's dialogs (the item chooser, the item amounts) open the cash-flow item dialog, and
// template 103 opens the item window.

void InitCashierWindows();
