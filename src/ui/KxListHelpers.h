#pragma once
// Reading and selecting rows of a list by the texts of some of its columns.

#include <QList>
#include <QString>
#include <QStringList>

class CKxListCtrl;
class QTreeWidget;

int GetListColumnCount(const QTreeWidget* list);
// The row's image index, -1 when it has none.
int GetListItemImage(const CKxListCtrl* list, int row);
// Check marks of a list with check boxes.
void SetListItemCheck(CKxListCtrl* list, int row, bool checked);
bool GetListItemCheck(const CKxListCtrl* list, int row);

// Over the selected rows, the text of `column` (-1: the row image as "%d"): 1 and that text
// when every selected row has the same; 0 and an empty text when they differ; -1 when no row
// is selected.
int GetSelectedCommonText(const CKxListCtrl* list, int column, QString* text);
// Appends, for every selected row, the text of columns[i] to *arrays[i]; the number of
// selected rows.
int GetSelectedColumnTexts(const CKxListCtrl* list, const QList<QStringList*>& arrays, const QList<int>& columns);
// Selects the first row whose texts in `columns` equal `texts` (ordered: are not below them,
// numbers compared as numbers; else the last row); the row, or -1.
int SelectRowAtOrAfter(CKxListCtrl* list, bool ordered, const QStringList& texts, const QList<int>& columns);
// Selects every row whose texts in `columns` equal the entries at one index of `arrays`
// (arrays[i] holds the texts of columns[i]); the number of rows selected.
int SelectRowsByColumnTexts(CKxListCtrl* list, const QList<QStringList>& arrays, const QList<int>& columns);
