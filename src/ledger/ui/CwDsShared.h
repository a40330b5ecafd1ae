#pragma once
// What the single-entry ledger's journals (by account, CCwDsDoc, and by day, CCwDsByDayDoc) have
// in common: the span their open dialogs start from and hand back, the reconciliation mark and
// author of a row on its way to the engine, the prelude of a save under the write lock, and the
// small cell helpers of their views. Each journal keeps its own hidden-cell layout and passes
// the cell indexes in.

#include "KxDatabase.h"

#include <QColor>
#include <QString>
#include <QStringList>

class CKxDatabase;
class CKxDoc;
class CKxPeriodControls;
class CThirdView;
class KxFormPaint;
class CLedgerBookContext;
class CVoucherHeader;
class CVoucherLine;
class QCheckBox;
class QHBoxLayout;
class QWidget;

namespace cwds {

// The column id (last two digits) of a shown column; -1 when the column is not in the form.
int ColumnId(const CKxDoc* doc, int column);
// The widest voucher-category code, for the width of the number column.
int CategoryWidth(CKxDatabase* db);
// Pads a row with empty cells up to `count`.
void EnsureCells(QStringList& row, int count);
// Reloads the system table and answers how many months are closed.
int LoadClosedMonths(CKxDatabase* db);

// ----- Open parameters and the open dialogs' span ------------------------------------------------
// Replaces `parameters` that do not have `count` entries by `count` empty ones, the two dates
// being the current month.
void DefaultOpenParameters(QStringList& parameters, int count);
// The span an open dialog starts with: typed months stand for their first and last day.
void DialogSpan(const QString typed[2], QString* from, QString* to);
// Puts from/to into the dialog's period texts.
void SetPeriodTexts(CKxPeriodControls& controls, const QString& from, const QString& to);
// The dates as typed in the dialog, for the open parameters.
void TypedDates(const CKxPeriodControls& controls, QString typed[2]);
// The span chosen in the dialog: a single date unless the range box is ticked.
void ChosenDates(const CKxPeriodControls& controls, QString dates[2]);
// A journal takes what its open dialog chose: the mode, the span and the dates as typed.
template <class Journal, class Dialog>
void TakeDialogSpan(Journal& journal, const Dialog& dialog)
{
    journal.m_bExternal = dialog.m_bExternal;
    for (int i = 0; i < 2; ++i) {
        journal.m_periods[i] = dialog.m_periods[i];
        journal.m_dates[i] = dialog.m_dates[i];
    }
    TypedDates(dialog, journal.m_typedDates);
    journal.m_bRangeFlag = dialog.m_bRange;
}
// The row of period boxes (2007-2009, the range box 2013, 2010-2012).
QHBoxLayout* MakePeriodRow(QWidget* parent);
// The check box 1102 of the external-reconciliation mode.
QCheckBox* MakeExternalModeBox(QWidget* parent);

// ----- Rows to the engine ------------------------------------------------------------------------
// Records the refused cell and its message; always FALSE, for `return Fault(...)`.
bool Fault(int* row, int* column, QString* message, int faultRow, int faultColumn, const QString& text);
// The row's reconciliation mark (empty or "0" stands for 3) and author (empty: the current
// operator) into the line and header; FALSE when the mark is not 1-3.
bool TakeMarkAndAuthor(const QString& markText, const QString& author, CVoucherHeader& header, CVoucherLine& line);
// The header cells a row shows: month, day, number, bill and mark (columns -1 when not shown).
void FillRowStamp(QStringList& row, CVoucherHeader& header, const CVoucherLine& line, int month, int day,
                  int number, int bill, int mark);

// ----- Saving --------------------------------------------------------------------------------------
// Takes the write lock of the book's lines and refuses when someone closed a month since the
// journal was opened. On FALSE the lock is not held and the user has been told.
bool LockForSave(CKxDatabase* db, CLedgerBookContext& engine, int closedMonths);
// Puts every grid view of `doc` on the refused cell and shows the message (none after a
// declined question).
void ShowFault(CKxDoc* doc, int row, int column, const QString& message);
// The journal's rows into the engine under the save's write lock; on a refused row the lock is
// given up and the refused cell reported.
template <class Journal>
bool BuildLinesForSave(Journal& journal, CLedgerBookContext& engine)
{
    int row = 0;
    int column = 0;
    QString message;
    if (journal.BuildLines(engine, &row, &column, &message))
        return true;
    journal.m_pDb->UnlockExclusiveWrite();
    ShowFault(&journal, row, column, message);
    return false;
}

// ----- Views -------------------------------------------------------------------------------------
// A row typed here (source 0) may be edited by its author; an empty author is anyone's.
bool EditableByAuthor(const QStringList& cells, int sourceCell, int authorCell);
// Grey for a locked cell, blue for a flagged one; an invalid colour leaves it to the base.
QColor CellTextColor(bool editable, const QString& flags, int column);
// Stores a typed mark in the hidden mark cells (the value and the text drawn for it).
void StoreMark(QStringList& cells, int cellCount, int markCell, int markTextCell, const QString& text);
// Draws a mark cell with the text kept in hidden cell `markTextCell` (a row's offset).
void DrawMarkCell(CThirdView& view, const CKxDoc* doc, KxFormPaint& dc, int row, int column, int markTextCell);

} // namespace cwds
