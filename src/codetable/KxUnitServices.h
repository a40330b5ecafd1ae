#pragma once
// Accounting units: where clauses on a table's unit column, the application's current unit,
// leaf-unit checks and the logged-in operator's access to units. A row whose unit column is
// empty is public (every unit's); otherwise it is private to that unit. A unit's sub-units
// are the units whose code begins with its code.
//
// Where-clause builders: mode 1 prefixes " Where ", 2 " And ", any other value nothing; a
// null unit code means the current unit's.

#include <QString>

class CKxDw;
class CKxTabArray;
class QObject;

// The public rows and those of the unit: "(HDO='' Or HDO='0102')"; "HDO=''" for no unit.
QString AppendUnitCondition(int mode, const QString* unit, const QString& column = QStringLiteral("HDO"));
// The public rows and those of the unit and its sub-units; nothing at all for no unit.
QString AppendUnitTreeCondition(int mode, const QString* unit, const QString& column = QStringLiteral("HDO"));
// The rows of the listed units (";"-separated) and their sub-units; for an empty list nothing
// when `emptyMeansAll`, else the public rows.
QString AppendUnitListCondition(int mode, bool emptyMeansAll, const QString& units,
                                const QString& column = QStringLiteral("HDO"));
// The rows of exactly that unit.
QString AppendUnitExactCondition(int mode, const QString* unit, const QString& column = QStringLiteral("HDO"));

// The current unit (all values empty: all units) and its code.
CKxDw& GetCurrentUnit();
QString GetCurrentUnitCode();
// Makes the unit with that code current (cleared when empty or unknown), keeping the
// previous one first with `saveFirst`; `units` null: the application's unit list.
void SetCurrentUnit(const QString& code, bool saveFirst = false, const CKxTabArray* units = nullptr);
void RestoreCurrentUnit();

// TRUE for an existing leaf unit, and for no unit in a book without units. Otherwise, with a
// focus object, "应选择一个末级单位！" is shown and the focus goes to it; without one the
// check is silent.
bool CheckLeafUnit(const QString& code, QObject* focus);
bool CheckCurrentUnitIsLeaf(QObject* focus);
// TRUE when the logged-in operator may use every leaf unit of the unit (of all units for an
// empty code); otherwise, with `report`, says which data he lacks.
bool CheckUnitAccess(const QString& code, bool report);
// The column expression with which SQL compares a date code of that length: "T",
// "Left(T,7)", "Left(TT,n)" for n of 1 to 6, empty for an empty code.
QString DateCodeColumn(const QString& code);
