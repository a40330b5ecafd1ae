#pragma once
// Start-up of the ledger: its two module descriptors join the program's makers, and the
// function-tree items that are dialogs open their windows.

#include <QString>

class CCwDataType;

void InitLedgerWindows();

// The function wizard's chooser of a ledger argument (flags as CCwDataType::SetArgumentPicker):
// the chart for an account, the accounting units, or the months of the accounting year. The
// chosen code replaces the last ";"-separated piece of `text`; cancelled, `text` comes back.
QString PickLedgerFormulaArgument(CCwDataType* module, int flag, const QString& text);
