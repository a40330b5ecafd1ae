#pragma once
// The sixteen inventory accounting parameters: rows of SYSCSTAB with Cs 4070 and CsN 10,
// CsNa the number, CsVal the index of the chosen entry. Read by number and cached until the
// module's caches are reset; a read with a database given always reads again.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class CBookCardField;
class CKxDatabase;

inline constexpr int kInventoryParamCount = 16;

// The value of parameter `index` (0-15); `db` null: the application's database. With no
// open database every value is empty and the cache does not count as loaded.
QString GetInventoryParam(int index, CKxDatabase* db = nullptr);
int GetInventoryParamInt(int index, CKxDatabase* db = nullptr);
// The sixteen values stored in `db` (defaults where no row is stored), without touching the
// cache of the open data file; FALSE (the defaults) when `db` is not open.
bool ReadInventoryParams(CKxDatabase* db, QStringList* values);
// The 16 pairs (name, choices) in parameter order, and the defaults into `values`.
void InitInventoryParamTexts(QStringList* names, QStringList* values);
QStringList InventoryParamDefaults();
// The choice text of `value` of parameter `index`; empty past the last choice.
QString InventoryParamChoiceText(int index, int value);
// Marks the caches of the values and of the additional fields as not loaded (the module's
// cache reset after a data file was opened).
void ResetInventoryParamCache();

// The additional-information fields of one stock document set: card table 7, key "D" with the
// document class (0-2), kind (0-6), sign (1 for a positive sign, else 0) and part (1 the
// directory table, 0 the line table); field n's values are column "NT<n>" of that table. In
// field order; cached like the values (a database given reads again; without an open one the
// cached set is answered and the cache stays unloaded).
const QList<CBookCardField>& GetStockDocCardFields(int docClass, int kind, int sign, int part,
                                                   CKxDatabase* db = nullptr);
// "D" and the four digits of a set.
QString StockDocFieldSetKey(int docClass, int kind, int sign, int part);
inline constexpr int kStockDocFieldCards = 7;

// The side action a change of parameters 1, 6-9 runs inside the change's transaction
// (renumbering, unlinking from the ledger); it answers FALSE when the user declined or a
// check refused, and the change is then not made.
using InventoryParamSideAction = std::function<bool(CKxDatabase* db, int index, int oldValue, int newValue)>;
InventoryParamSideAction SetInventoryParamSideAction(InventoryParamSideAction action);

// Changes parameter `index` to `value` (the stored value: nothing to do): right "02"
// of module 7, the backup and exclusive use of the data file, then the side action, the row
// and the log row (701, "设置核算参数(%s)：%s->%s") in one transaction. FALSE with the reason
// in `message` (empty when the user declined or a message was already shown).
[[nodiscard]] bool SetInventoryParam(CKxDatabase* db, int index, int value, QString* message = nullptr);
