#pragma once
// The inventory functions of report formulas: "ch…y[c|m]" balances and "ch…f" turnovers of the
// stock lines (quantity, costs, taxes, sales, settled and open amounts), filtered by tagged
// object parts ("L01;02\C01", an untagged part for items) and units, and "cha…" the name of
// one inventory object. The cost figures (含税成本, 进项税, 不含税成本) need right "39".

#include <QString>

class CCaculateChild;

// 0 when the name is no inventory function (another module may answer), 1 when evaluated
// (`result` and `type` set), -1 when refused with the calculator's error set: a wrong argument
// count, an argument that does not evaluate, a data file that is not one of the suite's, a
// letter that names no object, an unreadable period or part, a cost figure without right
// "39" (error KXCALC_REFUSED, whose text names the right).
int CallChFormulaFunction(CCaculateChild& calc, const QString& name, const QString& arguments, QString& result,
                          int& type);

// The picker's new argument text: the picked object (`letter` 0 for items, then `code`) as
// the only part, or with `multiple` replacing the last part when it has the same letter or no
// text, else added after it, the parts joined with "\".
QString ComposePickedObject(bool multiple, const QString& text, int letter, const QString& code);
