#pragma once
// Picking a coded record in a window: a combo box of "code name" entries (all records, or the
// records the operator is authorised for), a drop-down tree of the code hierarchy that gives
// back the full code of the chosen item, and a choice list. The caller owns the controls;
// these fill them, select the current code and show or hide them. The table comes first: the
// table classes stay free of windows.
//
// Combo flags: 1 an empty first entry, 2 (FillCombo only) a keep-as-is entry "?? 保持原状".

#include <QString>

class CDropDownTree;
class CKxDatabase;
class CKxTab;
class CKxTabArray;
class QComboBox;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

// The records (the given array, else the unit's records by match mode) as entries; selects the
// entry beginning with `current` and gives its code back there. The number of records; 0
// without code or name column, the combo then untouched. A null unit: the current unit.
int FillCombo(CKxTab& tab, QComboBox* combo, QString* current, int flags, CKxDatabase* db, int variant,
              CKxTabArray* records, int matchMode, const QString* unit, int unitMode);
int FillComboDefault(CKxTab& tab, CKxDatabase* db, QComboBox* combo, QString* current, int flags);
// The records the operator may use; the combo and its label are shown only when some remain.
// The empty entry is offered only when the operator filter removed nothing.
int FillComboWithColumn(CKxTab& tab, CKxDatabase* db, int variant, QComboBox* combo, QWidget* label,
                        QString* current, int flags, const QString& operatorCode, const QString* unit);
// The key's branch (every record for an empty key, under a root item " caption") as a tree;
// selects the current code (falling back to the key) and reads the code back. Show mode 1
// always shown, 2 shown with more than one record, else hidden. TRUE with more than one record.
bool FillTreeCtrl(CKxTab& tab, CKxDatabase* db, int variant, CDropDownTree* control, QWidget* label,
                  const QString& rootCaption, const QString& key, QString* current, const QString* unit,
                  CKxTabArray* records, int showMode);
// Inserts the records from `position` on that lie below the record inserted last, recursively.
void InsertTreeLevel(CKxTab& tab, const CKxTabArray& records, QTreeWidget* tree, QTreeWidgetItem* parent,
                     int* position);
// The root item's text trimmed, empty without items.
QString GetDropDownTreeRootText(const CDropDownTree* control);
// 1 a record was chosen (it is current), 0 cancelled or nothing to choose (then the answer of
// OnlyLeavesUsable for an empty list). One record is taken without asking.
int ChooseRecord(CKxTab& tab, CKxDatabase* db, int variant, const QString* unit, const QString& current,
                 const QString& operatorCode, const QString& title, const QString& registryKey, int flags);
int ChooseFromRecords(CKxTab& tab, int variant, CKxTabArray& records, const QString& current, const QString& title,
                      const QString& registryKey);
