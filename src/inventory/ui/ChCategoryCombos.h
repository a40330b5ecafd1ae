#pragma once
// The class combo (2002) and the category tree (1047) of the inventory dialogs: "全部" and the
// accounting classes (within a production-class restriction), "全部" and the item categories,
// the filters' codes selected. A dialog without 1047 keeps no category filter; a category tree
// without entries is hidden and the class combo takes its place.

#include <QString>

class CKxDatabase;
class QWidget;

void InitItemClassCombos(CKxDatabase* db, QWidget* dialog, const QString& itemClass, QString& category, int mode = -1,
                         int kind = -1, int subset = 0);
