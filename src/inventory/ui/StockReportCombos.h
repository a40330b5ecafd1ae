#pragma once
// The combo boxes of the inventory reports' dialogs filled from the report vocabulary: the
// ledger kind, the tax mode and a column's value kind, each keeping a valid choice.

class CKxDatabase;
class QComboBox;

// The ledger kinds on offer; a kind not on offer becomes the one the vocabulary gives for
// it, and the entry beginning with the kind's digit is selected.
void FillLedgerKindCombo(QComboBox& combo, int& kind, bool allowWarehouse, CKxDatabase* db = nullptr);
// The three tax modes; a small-scale taxpayer's mode is 0, with the combo hidden and disabled.
void FillTaxModeCombo(QComboBox& combo, int& mode, CKxDatabase* db = nullptr);
// The value kinds' names; the entry of `selected` is chosen, or the first one (its id then
// into `selected`). The number of entries.
int FillValueKindCombo(QComboBox& combo, bool noCost, int kind, int sign, int* selected);
// The id at the selection, -1 when nothing is selected.
int GetSelectedValueKind(const QComboBox& combo, bool noCost, int kind, int sign);
