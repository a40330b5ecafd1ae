#pragma once
// Month-end closing: SysTab's MM counts the closed months of the year (0 none, 12 all).
// Closing and its undo move MM by one from the value the operator saw, so that two closings
// started at once advance it once: the other finds MM changed and is refused.

#include <QString>

class CKxDatabase;

enum class KxMonthEnd
{
    Done,    // MM moved and the step was logged
    Changed, // MM no longer read as the caller saw it; nothing changed
    Refused, // no right, or nothing to close or undo; nothing changed
    Failed,  // the database refused; nothing changed
};

// The closed months as stored; -1 (and `ok` false) when SysTab could not be read.
int ReadClosedMonths(CKxDatabase* db, bool* ok = nullptr);
// Closes month `closedMonths` + 1 of `year` (right 14 of module 0), logged as "%s 月份月结"
// with the period (year and month). The reason of a refusal goes to `reason`.
KxMonthEnd CloseAccountingMonth(CKxDatabase* db, int year, int closedMonths, QString* reason = nullptr);
// Takes back the last closed month `closedMonths` (right 14), logged as "取消 %d 月份的月结".
KxMonthEnd UndoAccountingMonth(CKxDatabase* db, int closedMonths, QString* reason = nullptr);

// The message of a closing or undo that found MM changed.
QString MonthEndChangedMessage();
