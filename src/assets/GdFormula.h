#pragma once
// The fixed-asset functions of report formulas: "gd…" sums of value (原值), quantity (…sl…)
// or depreciation (…zj…) over the reviewed detail lines of a period — a balance ("y", at the
// start "c" or the end "m" of the period) or a turnover ("f") — filtered by classification
// parts ("L01\B0203") and units, and "gda…" the name of a classification item.

#include <QString>

class CCaculateChild;

// 0 when the name is no fixed-asset function (another module may answer), 1 when evaluated
// (`result` and `type` set), -1 when refused with the calculator's error set: a wrong argument
// count, an argument that does not evaluate, a data file that is not one of the suite's, a tag
// letter that names no kind, an unreadable period or part.
int CallGdFormulaFunction(CCaculateChild& calc, const QString& name, const QString& arguments, QString& result,
                          int& type);
