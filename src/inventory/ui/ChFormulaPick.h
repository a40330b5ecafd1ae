#pragma once
// The function wizard's picker of an inventory object argument: the kind of object first
// ("请选择对象"), then a code of that kind in its table's dialog (accounting classes from their
// fixed list), the text rewritten with the picked part.

#include <QString>

// `multiple` 1 for an argument of several objects; the text unchanged when cancelled.
QString PickChFormulaObject(int multiple, const QString& text);
