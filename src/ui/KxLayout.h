#pragma once
// Control numbers and the layout helpers of dialogs and form views.
//
// Every control of a dialog carries its number as its object name, so that code and tests
// find it as the numbers of the dialog's description name it. Dialog layouts are Qt layouts:
// hiding a row there closes its gap by itself. The placing helpers below move widgets by
// pixels; they serve children that are placed by hand (and whatever a layout does not
// manage).
//
// Anchor codes: the units digit picks the horizontal point (1 left, 2 centre, 3 right) and
// the tens digit the vertical one (1 top, 2 middle, 3 bottom); 0 or another digit leaves that
// direction alone.

#include <QList>
#include <QRect>

class QWidget;

constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOW = 5;

void KxSetControlId(QWidget* control, int id);
// The control's number, -1 when it has none.
int KxControlId(const QWidget* control);
// The control numbered `id` anywhere inside `parent`, null when none.
QWidget* KxFindControl(const QWidget* parent, int id);
// The largest control number among the window's children (0 when none has one).
int GetMaxChildId(const QWidget* window);

// The controls of a dialog or form: its children and those inside plain containers (group
// boxes, frames, plain widgets), but not the parts of a compound control.
QList<QWidget*> KxDialogControls(const QWidget* root);
bool KxIsStaticText(const QWidget* control);

// Shows (any code but SW_HIDE) or hides a control and, unless it is a static text, enables
// it (enable 1) or disables it (0); -1 enables exactly when it is shown.
void ShowControl(QWidget* control, int showCode, int enable = -1);
// The same for every control that intersects the rectangle spanned by controls `firstId` and
// `lastId` of `dialog`.
void ShowDlgItemRange(QWidget* dialog, int firstId, int lastId, int showCode, int enable = -1);
// Groups the siblings of `control` into rows by their top edges (5 pixels apart at most), and
// moves `rowCount` rows, beginning with the control's, up or down by one distance so that the
// control's row stands at the top of `reference`.
void AlignControlRows(QWidget* control, const QWidget* reference, int rowCount);

// Moves (flag 0) or stretches (flag 1: only the anchored edges move) `window` so that the
// anchor point `code` of it meets the anchor point `code2` (-1: the same) of `reference`.
// The new rectangle, in the window's parent, goes to `out`. False without reference.
bool PlaceWindowBy(int flag, QWidget* window, const QWidget* reference, int code, int code2 = -1, QRect* out = nullptr);
// The same against a rectangle on the screen.
bool PlaceWindowInRect(int flag, QWidget* window, const QRect& screenRect, int code, int code2 = -1, QRect* out = nullptr);
// Moves the right edge (units digit) and the bottom edge (tens digit) of `window` to that edge
// of `reference` plus `margin`.
void StretchWindowTo(QWidget* window, const QWidget* reference, int code, int margin);
// Moves `window` onto `nearRef` by the anchor codes, and every other sibling that lies between
// the window's old place and `farRef` by the same offset.
void PlaceWindowBeside(QWidget* window, const QWidget* farRef, const QWidget* nearRef, int code, int code2 = -1);
// Places `window` by PlaceWindowBy and moves `others` by the same vertical distance.
void PlaceWindowAndShift(QWidget* window, const QWidget* reference, int code, int code2, const QList<QWidget*>& others);

// A widget's rectangle on the screen (a window's frame included).
QRect KxScreenRect(const QWidget* widget);

// Labels with an access key ("&D.代码：") give it to the control that follows them in the
// focus order, so that the key shows underlined; a label with no such control loses the "&".
void KxSetLabelBuddies(QWidget* window);
// The labels of `window` that show a literal "&" (none after KxSetLabelBuddies).
QList<QWidget*> KxLabelsShowingAmpersand(const QWidget* window);
// From now on every window of the application gets KxSetLabelBuddies when it is shown.
void KxInstallLabelBuddies();
