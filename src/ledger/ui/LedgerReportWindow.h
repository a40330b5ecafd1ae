#pragma once
// Start-up of the ledger's report windows: the cash-flow statement, the balance summary, the
// interest calculation table and the auxiliary-ledger detail report join their templates.

void InitLedgerReportWindows();
