#pragma once
// What the asset-card dialog works out from the card and the business it edits: whether a
// line may take its place among the business's lines, and the change log of a change (what it
// alters in the asset). Nothing here reads or writes the data file.

#include "GdBusinessRecord.h"

class CGd;

// List 0 the acquisition lines (one per way, BULD), 1 the use lines (one per department, DEP).
// Whether `line` may take place `target` of `lines` (lines.size(): appended): no other line of
// the same way or department, and the departments' shares at most 100 %. FALSE with the
// message (without "！") and the control to focus.
bool CheckGdLinePlace(int list, const CGdBusinessArray& lines, int target, const CGdBusinessRecord& line,
                      QString* message, int* control);

// The lines a change alters, each ending in CR LF: the card's text columns, life and
// depreciated periods (captions by `workload`), quantity, residual rate, the composition of
// both line lists and their totals of original value and depreciation. `business` and `prior`
// carry the life (UY0) and the periods (UY1) as the dialog compares them. Empty when the
// card has no code.
QString BuildGdChangeLog(const CGd& card, const CGd& priorCard, const CGdBusinessRecord& business,
                         const CGdBusinessRecord& prior, const CGdBusinessArray lines[2],
                         const CGdBusinessArray priorLines[2], bool workload);

// A refusal as the dialogs show it: "！" after it unless it ends in one already.
QString GdMessageText(const QString& message);
