/*
 * Reads and selects list rows by cell text through the list's own row methods, keeping no state
 * between calls. Matching comes in two kinds: the search for one row goes through CompareRowTexts,
 * where numbers compare by value, while selecting by several keys needs exactly equal strings. The
 * exported functions accept a null list and then do nothing or return 0, -1 or false.
 */
#include "KxListHelpers.h"

#include "KxListCtrl.h"
#include "KxNumber.h"

namespace {

// -1, 0 or 1 as `a` is below, equal to or above `b`; two numbers compare as numbers.
int CompareCellTexts(const QString& a, const QString& b)
{
    // Both texts must be numbers: "10" against "9" gives 1 here, but as plain text it would give
    // -1.
    if (IsNumberText(a.trimmed()) && IsNumberText(b.trimmed())) {
        const double x = TextToDouble(a.trimmed()), y = TextToDouble(b.trimmed());
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int CompareRowTexts(const CKxListCtrl* list, int row, const QStringList& texts, const QList<int>& columns)
{
    // The first differing column decides; surplus columns or texts are ignored, and with no pairs
    // at all every row compares equal.
    for (int i = 0; i < columns.size() && i < texts.size(); ++i) {
        const int c = CompareCellTexts(list->GetItemText(row, columns[i]), texts[i]);
        if (c != 0)
            return c;
    }
    return 0;
}

} // namespace

int GetListColumnCount(const QTreeWidget* list)
{
    return list ? list->columnCount() : 0;
}

int GetListItemImage(const CKxListCtrl* list, int row)
{
    return list ? list->GetRowImage(row) : -1;
}

void SetListItemCheck(CKxListCtrl* list, int row, bool checked)
{
    if (QTreeWidgetItem* item = list ? list->topLevelItem(row) : nullptr)
        item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

bool GetListItemCheck(const CKxListCtrl* list, int row)
{
    const QTreeWidgetItem* item = list ? list->topLevelItem(row) : nullptr;
    // A partially checked row reads as unchecked.
    return item && item->checkState(0) == Qt::Checked;
}

int GetSelectedCommonText(const CKxListCtrl* list, int column, QString* text)
{
    if (text)
        text->clear();
    const QList<int> rows = list ? list->GetSelectedRows() : QList<int>();
    if (rows.isEmpty())
        return -1;
    QString common;
    for (int i = 0; i < rows.size(); ++i) {
        const QString t = column < 0 ? QString::number(list->GetRowImage(rows[i])) : list->GetItemText(rows[i], column);
        if (i == 0) {
            common = t;
        } else if (t != common) {
            // The caller's text was cleared at the start, so it stays empty here.
            return 0;
        }
    }
    if (text)
        *text = common;
    return 1;
}

int GetSelectedColumnTexts(const CKxListCtrl* list, const QList<QStringList*>& arrays, const QList<int>& columns)
{
    const QList<int> rows = list ? list->GetSelectedRows() : QList<int>();
    for (int row : rows) {
        // A null array skips its column, and entries already in the arrays are kept.
        for (int i = 0; i < arrays.size() && i < columns.size(); ++i) {
            if (arrays[i])
                arrays[i]->append(list->GetItemText(row, columns[i]));
        }
    }
    return int(rows.size());
}

int SelectRowAtOrAfter(CKxListCtrl* list, bool ordered, const QStringList& texts, const QList<int>& columns)
{
    if (!list)
        return -1;
    int found = -1;
    for (int row = 0; row < list->GetRowCount() && found < 0; ++row) {
        const int c = CompareRowTexts(list, row, texts, columns);
        // The ordered search relies on rows ascending by these columns: with 2, 9, 10 and key 5,
        // row 1 (the 9) is taken; key 20 finds none and falls back to row 2.
        if (c == 0 || (ordered && c > 0))
            found = row;
    }
    if (found < 0 && ordered && list->GetRowCount() > 0)
        found = list->GetRowCount() - 1;
    if (found >= 0)
        list->SelectRow(found);
    return found;
}

int SelectRowsByColumnTexts(CKxListCtrl* list, const QList<QStringList>& arrays, const QList<int>& columns)
{
    if (!list)
        return 0;
    // SelectRow below only adds to the selection, so the old one is dropped first, even when there
    // are no keys.
    list->clearSelection();
    int selected = 0;
    const int keys = arrays.isEmpty() ? 0 : int(arrays.first().size());
    for (int row = 0; row < list->GetRowCount(); ++row) {
        for (int k = 0; k < keys; ++k) {
            bool equal = true;
            // A key that a shorter array lacks matches no row.
            for (int i = 0; i < columns.size() && i < arrays.size() && equal; ++i)
                equal = k < arrays[i].size() && list->GetItemText(row, columns[i]) == arrays[i][k];
            if (equal) {
                list->SelectRow(row, false);
                ++selected;
                // One match is enough, so duplicate keys do not count a row twice.
                break;
            }
        }
    }
    return selected;
}
