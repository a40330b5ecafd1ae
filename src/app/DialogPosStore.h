#pragma once
// Where dialogs that keep their place were last left, per user and per dialog template: loaded
// at start-up from "<application key>\DlgPos" (one value a dialog, named by its template number,
// "left top right bottom" on the screen), updated when such a dialog closes with OK and written
// back at exit. Only a changed top-left corner is written: a dialog that merely changed size
// keeps its stored value.

#include <QList>
#include <QRect>

class CDialogPosStore
{
public:
    // The number of entries read (0 without the key).
    int Load();
    // Writes the entries whose corner differs from what is stored; FALSE when a write failed.
    [[nodiscard]] bool Save();
    // The index of that dialog's entry with its rectangle, or -1.
    int Find(int id, QRect* rect = nullptr) const;
    // Remembers the rectangle of the dialog.
    void Set(int id, const QRect& rect);
    int Count() const { return int(m_ids.size()); }

private:
    QList<int> m_ids;
    QList<QRect> m_rects;
};
