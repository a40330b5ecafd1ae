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

    // Where a dialog of placement kind `kind` goes against the reference window's rectangle
    // (both on the screen, frames included), given the dialog frame's widths and the caption's
    // height: kind 10 in the reference's bottom-right corner inside its frame, kind 11 centred
    // below it past a frame and caption, lifted to end at the screen's bottom `screenBottom`
    // (one past its last row) when it would run past it; any other kind where it is.
    static QRect PlaceDialogRect(int kind, const QRect& dialog, const QRect& reference, int frameX, int frameY,
                                 int caption, int screenBottom);

private:
    QList<int> m_ids;
    QList<QRect> m_rects;
};
