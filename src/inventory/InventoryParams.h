#pragma once
// The sixteen inventory accounting parameters: rows of SYSCSTAB with Cs 4070 and CsN 10,
// CsNa the number, CsVal the index of the chosen entry. Read by number and cached until the
// module's caches are reset; a read with a database given always reads again.

#include "BookCardField.h"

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
// Marks the cache as not loaded (the module's cache reset after a data file was opened); the
// additional-field definitions are read again too.
void ResetInventoryParamCache();

// The additional-field definitions of one stock document type and part (1 the directory
// table D, 0 the lines table P), in field order: the rows of card table 7 whose card is "D"
// followed by class, kind, side (1 inbound, else 0) and part. All sets are read in one
// statement and cached; `db` given (or no set read yet) reads them again from it, null: the
// application's database. Empty for a type without fields or a database that is not open.
QList<CBookCardField> GetStockDocCardFields(int docClass, int kind, int sign, int part, CKxDatabase* db = nullptr);
// The same from the cache while it was read from `db` (null: the application's database):
// what the windows ask for row after row.
QList<CBookCardField> GetCachedStockDocCardFields(int docClass, int kind, int sign, int part, CKxDatabase* db);
// "D" and the four digits of a set: the card of its fields in card table 7.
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
