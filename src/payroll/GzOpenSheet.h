#pragma once
// What a payroll month opens with: the employees that already have rows, or, for a month
// without rows, a copy of the latest earlier month (with the user's consent) or the
// employees paid in the month. Explains each situation in a message.

#include <QString>

class CKxDatabase;
class CKxTabArray;

// Nonzero: open the sheet for the employees left in `employees`; 0: do not open.
// `departmentState` is 1 for a leaf payroll department.
int OpenGzSheet(CKxDatabase* db, bool readOnly, int departmentState, const QString& from, const QString& to,
                const QString& unit, const QString& style, const QString& agency, const QString& department,
                CKxTabArray* employees);
