#pragma once
// The class combo (2002) and the category tree (1047) of the inventory dialogs.

#include <QString>

class CDropDownTree;
class CKxDatabase;
class QWidget;

// Fills the class combo 2002 and the category drop-down tree 1047 of `dialog` (either may be
// missing; its filter text is then emptied): an empty entry standing for every class, then the
// accounting classes that `mode`, `kind` and `subset` allow (-1, -1, 0: all five; mode 0 with
// kind 1 the production subset), the class filter selected; the current unit's categories under
// "全部", the category filter's codes selected. Without any category the tree is hidden and the
// class combo takes its width. Returns the tree, null when there is none.
CDropDownTree* InitItemClassCombos(CKxDatabase* db, QWidget* dialog, QString& itemClass, QString& category,
                                   int mode = -1, int kind = -1, int subset = 0);
