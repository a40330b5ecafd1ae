#pragma once
// The payroll pickers of the formula wizard: an item argument (flag 1) is chosen in the items
// dialog; an object argument (any other flag) by its kind ("请选择对象") and then in the kind's
// table dialog, the chosen code replacing the text's last part of that kind or following it.

#include <QString>

class CKxDatabase;

// The new argument text; `text` unchanged when the user chose nothing.
QString PickGzFormulaArgument(CKxDatabase* db, int flag, const QString& text);
