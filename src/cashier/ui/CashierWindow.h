#pragma once
// Start-up of the cashier's windows: the ledger's cash-flow seam gets the real items and its
// dialogs, template 103 opens the cash-flow item window, 201 the appropriation slips and 202
// the registers of cheques and deposit slips, and the single-entry ledger's tree opens the
// fund accounts and banks.

void InitCashierWindows();
