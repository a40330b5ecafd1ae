#pragma once
// The combo boxes of the template and flag dialogs: "%d %s" per value, an empty entry first
// when asked.

class QComboBox;
class CLedgerBookContext;

void FillTemplateKindCombo(QComboBox* box, bool emptyFirst);
void FillTemplateTimeCombo(QComboBox* box, bool emptyFirst);
// Never with an empty entry.
void FillTemplateBasisCombo(QComboBox* box);
// The stored flags; their number.
int FillCarryOverFlagCombo(CLedgerBookContext& context, QComboBox* box, bool emptyFirst);
